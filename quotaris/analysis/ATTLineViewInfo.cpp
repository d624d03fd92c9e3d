// The check of a saved pane state, whole, before anything of a pane changes.
#include "quotaris/analysis/ATTLineViewInfo.h"

#include <cstring>

#include "grafmint/CodeTable.h"
#include "quotaris/analysis/DrawToolFactory.h"

// Tests a saved pane state field by field and changes nothing in it. CheckATTLineViewInfo runs the
// header check first, then bounds the tool count, then tests the tools against the figure count
// that the header check has already bounded. The first failure ends the run and leaves a short
// reason in why, if the caller gave one; on success why stays untouched.
bool IsValidPeriod(int type, int length)
{
    switch (type) {
    case 8: return length == 5 || length == 15 || length == 30 || length == 60 || length == 120;
    case 9: return length >= 1 && length <= 5;
    case 11: return true;
    default: return false;
    }
}

bool IsValidRange(int mode, int unit, int maxBars, int span)
{
    return mode >= 1 && mode <= 3 && unit >= 1 && unit <= 4 && maxBars >= 1 && maxBars <= 100000 && span >= 1 &&
           span <= 100;
}

// Bit i of the mask marks params[i] as a period, so a mask of 5 tests only params[0] and
// params[2]. Unmarked values pass whatever they hold, as do the caller's last two of ten.
bool AttParamsOk(DWORD att, const LONG* params)
{
    // Periods beyond this are damage, as the chart library rules for its parameter files.
    constexpr LONG kMaxParamPeriod = 10000;
    const uint8_t mask = grafmint::CodeEntryOf(att).periodMask;
    for (int i = 0; i < 8; ++i)
        if ((mask & (1u << i)) && (params[i] < 0 || params[i] > kMaxParamPeriod))
            return false;
    return true;
}

bool CheckATTLineViewHeader(const ATTLineViewInfo& info, CString* why)
{
    auto fail = [&](const char16_t* text) {
        if (why)
            *why = text;
        return false;
    };
    if (!IsValidPeriod(info.nPeriodType, info.nPeriod))
        return fail(u"period");
    if (!IsValidRange(info.nRangeMode, info.nSpanUnit, info.nMaxBars, info.nSpan))
        return fail(u"history range");
    if (info.nMainStyle < 0 || info.nMainStyle > 2)
        return fail(u"main style");
    // The terminator must lie inside the array, or a later string read would run past it.
    if (memchr(info.szCode, 0, sizeof info.szCode) == nullptr)
        return fail(u"code not terminated");
    if (info.nFigures < 0 || info.nFigures > ATTINFO_MAX_FIGURES)
        return fail(u"figure count");
    for (int i = 0; i < info.nFigures; ++i) {
        DWORD att;
        LONG params[10];
        memcpy(&att, &info.figures[i].dwATT, sizeof att);
        memcpy(params, info.figures[i].lParam, sizeof params);
        // att is unsigned, so a saved negative fails here too, before the code is used for the
        // table lookup.
        if (att > 88)
            return fail(u"indicator code");
        if (!AttParamsOk(att, params))
            return fail(u"indicator parameters");
    }
    return true;
}

bool CheckATTLineViewTool(const BaseFigure_Info& t, int figures, CString* why)
{
    auto fail = [&](const char16_t* text) {
        if (why)
            *why = text;
        return false;
    };
    LONG kind, host;
    int points;
    memcpy(&kind, &t.lFirst, 4);
    memcpy(&host, &t.lSecond, 4);
    memcpy(&points, &t.nPoints, 4);
    if (kind < 0 || kind > DRAWTOOL_KIND_MAX)
        return fail(u"tool kind");
    // These kinds pass with host and points unchecked, so neither value can be relied on for them.
    if (kind == 0 || kind >= 11)
        return true;
    // host is an index into the figures; with none saved, kinds 1 to 10 all fail.
    if (host < 0 || host >= figures)
        return fail(u"tool host");
    if (points < 0 || points > BaseFigure_Info::MAX_POINTS)
        return fail(u"tool points");
    return true;
}

bool CheckATTLineViewInfo(const ATTLineViewInfo& info, CString* why)
{
    if (!CheckATTLineViewHeader(info, why))
        return false;
    if (info.nTools < 0 || info.nTools > ATTINFO_MAX_TOOLS) {
        if (why)
            *why = u"tool count";
        return false;
    }
    for (int i = 0; i < info.nTools; ++i)
        if (!CheckATTLineViewTool(info.tools[i], info.nFigures, why))
            return false;
    return true;
}
