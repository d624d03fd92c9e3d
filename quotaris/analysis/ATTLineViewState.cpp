// The chart pane's saved state: the fixed record of TechData.dat and the archive form. A record
// whose header or indicators are malformed throws CQVException and leaves the pane as it was; a
// malformed tool snapshot throws with the indicators and the tools before it placed. The archive
// is checked whole before the pane changes.
#include <cstring>
#include <memory>
#include <vector>

#include "grafmint/BaseFigure.h"
#include "grafmint/CodeTable.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/ATTLineViewInfo.h"
#include "quotaris/analysis/DrawToolFactory.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/analysis/QVException.h"

namespace {

// Tools the writers keep: the user's kinds whose host is among the written figures.
bool IsSavedKind(int kind) { return kind >= 1 && kind <= 10; }

} // namespace

// Writes the pane into the fixed record that PutATTLineViewInfo reads back. Figures and tools
// beyond the record's limits are dropped, and the seven colours go in an order that both methods
// must share.
void CATTLineView::GetATTLineViewInfo(ATTLineViewInfo* info)
{
    if (!info)
        return;
    // Zeroing first gives unused entries a defined value and ends szCode, since strncpy adds no
    // terminator when the code fills all 19 bytes.
    memset(info, 0, sizeof *info);
    info->nMainStyle = m_nMainStyle;
    info->nPeriodType = m_nDataKind;
    info->nKeptInt = m_nKeptInt;
    info->wMarket = WORD(m_nMarket);
    const CStringA code(m_strCode.Left(19));
    strncpy(info->szCode, code, 19);
    info->nPeriod = m_nPeriod;
    info->nRangeMode = m_nRangeMode;
    info->nSpanUnit = m_nSpanUnit;
    info->nMaxBars = m_nMaxBars;
    info->nSpan = m_nSpan;
    info->nLastDate = m_nLastDate;
    info->nLastTime = m_nLastTime;
    info->bKeptFlag = m_bKeptFlag;
    info->bOption = m_bOption;
    info->nRangeBegin = m_nRangeBegin;
    info->nRangeEnd = m_nRangeEnd;
    info->bLeftAxis = m_bLeftAxis ? 1 : 0;
    info->bRightAxis = m_bRightAxis ? 1 : 0;
    info->bRelative = m_bRelative;
    info->nRelativeBase = m_nRelativeBase;
    const int n = int(std::min<INT_PTR>(m_arrFigures.GetSize(), ATTINFO_MAX_FIGURES));
    info->nFigures = n;
    for (int i = 0; i < n; ++i) {
        // Aligned copies: the record is packed.
        const DWORD att = m_arrFigures[i]->GetATT();
        LONG params[10] = {};
        // 21 colours take 84 bytes and the record keeps 81. Loading copies the same 81 into a
        // zeroed array, so the last 3 bytes come back as 0.
        DWORD colours[21] = {};
        m_arrFigures[i]->GetParam(params, 10, colours);
        memcpy(&info->figures[i].dwATT, &att, sizeof att);
        memcpy(info->figures[i].lParam, params, sizeof params);
        memcpy(info->figures[i].byColours, colours, 81);
    }
    int m = 0;
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize() && m < ATTINFO_MAX_TOOLS; ++i) {
        CBaseFigure* t = m_arrDrawFigures[i];
        if (!IsSavedKind(t->m_nKind))
            continue;
        // A pointer cannot be saved, so the tool's scale figure is stored as its index among the n
        // written figures. A tool whose figure lies past n finds no index and is left out.
        int host = -1;
        for (int k = 0; k < n; ++k)
            if (m_arrFigures[k] == t->m_pScaleFigure)
                host = k;
        if (host < 0)
            continue;
        t->GetBaseFigureInfo(&info->tools[m], t->m_nKind, host);
        ++m;
    }
    info->nTools = m;
    const DWORD colours[7] = {m_crBack,      m_crTitleBack, m_crTitle, m_crAxisLabelBack,
                              m_crAxisLabel, m_crAxis,      m_crScale};
    memcpy(info->crColours, colours, sizeof colours);
}

// Restores in stages: header check, fields, figures, tools, colours. Nothing in the pane changes
// before the header passes. A throw over the tools comes after the old figures were replaced but
// before the colours are set, so those keep their former values.
void CATTLineView::PutATTLineViewInfo(ATTLineViewInfo* info)
{
    if (!info)
        return;
    CString why;
    if (!CheckATTLineViewHeader(*info, &why)) {
        QvLog("kline: saved pane state refused (%s)", CStringA(why).GetString());
        ThrowQVException(u"saved pane state: " + why);
    }
    m_nMainStyle = info->nMainStyle;
    m_nDataKind = info->nPeriodType;
    m_nKeptInt = info->nKeptInt;
    m_nMarket = short(info->wMarket);
    m_strCode = CString(info->szCode);
    m_nPeriod = info->nPeriod;
    m_nRangeMode = info->nRangeMode;
    m_nSpanUnit = info->nSpanUnit;
    m_nMaxBars = info->nMaxBars;
    m_nSpan = info->nSpan;
    m_nLastDate = info->nLastDate;
    m_nLastTime = info->nLastTime;
    m_bKeptFlag = info->bKeptFlag;
    m_bOption = info->bOption;
    m_nRangeBegin = info->nRangeBegin;
    m_nRangeEnd = info->nRangeEnd;
    m_bLeftAxis = info->bLeftAxis != 0;
    m_bRightAxis = info->bRightAxis != 0;
    m_bRelative = info->bRelative;
    m_nRelativeBase = info->nRelativeBase;
    DeleteAllFigures();
    // Notes whether code 10 was among the saved figures; the main pane has that one added after
    // the loop when it was not.
    bool price = false;
    for (int i = 0; i < info->nFigures; ++i) {
        DWORD att;
        LONG params[10];
        DWORD colours[21] = {};
        memcpy(&att, &info->figures[i].dwATT, sizeof att);
        memcpy(params, info->figures[i].lParam, sizeof params);
        memcpy(colours, info->figures[i].byColours, 81);
        auto* f = new CATTFigure(att, m_pDayLine);
        f->SetParam(params, 10, colours);
        m_arrFigures.Add(f);
        price = price || att == 10;
    }
    // Counted before the extra figure may be added, so a tool's host index can only name a figure
    // that came from the record.
    const int hosts = int(m_arrFigures.GetSize());
    if (!price && IsMainPane())
        AddAnalysisTechnique(10);
    // The record holds 32 snapshots: a larger count is malformed, past what is there to read.
    if (info->nTools < 0 || info->nTools > ATTINFO_MAX_TOOLS) {
        QvLog("kline: saved pane state: tool count %d refused; the indicators stay", info->nTools);
        ThrowQVException(u"saved pane state: tool count");
    }
    for (int i = 0; i < info->nTools; ++i) {
        BaseFigure_Info t;
        memcpy(&t, &info->tools[i], sizeof t);
        if (!CheckATTLineViewTool(t, info->nFigures, &why)) {
            QvLog("kline: saved pane state: tool %d refused (%s); the %d before it stay", i, CStringA(why).GetString(),
                  i);
            ThrowQVException(u"saved pane state: " + why);
        }
        const LONG kind = t.lFirst, host = t.lSecond;
        // Kinds outside 1 to 10 and hosts that do not exist are passed over without an error, as
        // is a kind for which CreateDrawTool returns null; the tools after them still load.
        if (!IsSavedKind(kind) || host < 0 || host >= hosts)
            continue;
        if (CBaseFigure* tool = CreateDrawTool(kind, m_arrFigures[host], this)) {
            tool->PutBaseFigureInfo(&t);
            m_arrDrawFigures.Add(tool);
        }
    }
    DWORD colours[7];
    memcpy(colours, info->crColours, sizeof colours);
    m_crBack = colours[0];
    m_crTitleBack = colours[1];
    m_crTitle = colours[2];
    m_crAxisLabelBack = colours[3];
    m_crAxisLabel = colours[4];
    m_crAxis = colours[5];
    m_crScale = colours[6];
}

// Writes or reads the archive form. The fields follow one another without tags, so their order is
// the format: a change to the storing half needs the same change at the same place in the loading
// half.
void CATTLineView::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nMainStyle << m_nDataKind << m_nKeptInt << WORD(m_nMarket) << m_strCode;
        ar << m_nPeriod << m_nRangeMode << m_nSpanUnit << m_nMaxBars << m_nSpan << m_nLastDate << m_nLastTime;
        ar << m_bKeptFlag << m_bOption << m_nRangeBegin << m_nRangeEnd << m_bLeftAxis << m_bRightAxis;
        ar << m_bRelative << m_nRelativeBase;
        const int n = int(std::min<INT_PTR>(m_arrFigures.GetSize(), ATTINFO_MAX_FIGURES));
        ar << n;
        for (int i = 0; i < n; ++i) {
            // The code goes ahead of the body because the reader needs it to build the figure
            // before that figure can load itself.
            ar << m_arrFigures[i]->GetATT();
            m_arrFigures[i]->Serialize(ar);
        }
        // The count is exactly the number of tools written.
        std::vector<std::pair<CBaseFigure*, int>> tools;
        // The tools are collected first because their count stands before them in the archive, and
        // unsaved kinds or tools without a written host must not be counted.
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize() && int(tools.size()) < ATTINFO_MAX_TOOLS; ++i) {
            CBaseFigure* t = m_arrDrawFigures[i];
            if (!IsSavedKind(t->m_nKind))
                continue;
            for (int k = 0; k < n; ++k)
                if (m_arrFigures[k] == t->m_pScaleFigure) {
                    tools.emplace_back(t, k);
                    break;
                }
        }
        ar << int(tools.size());
        for (auto& [t, host] : tools) {
            ar << t->m_nKind << host;
            t->Serialize(ar);
        }
        ar << int(m_crBack) << int(m_crTitleBack) << int(m_crTitle) << int(m_crAxisLabelBack) << int(m_crAxisLabel)
           << int(m_crAxis) << int(m_crScale);
        return;
    }
    // Everything is read into temporaries first; only a whole, checked state is applied.
    int mainStyle, type, kept, length, rangeMode, spanUnit, maxBars, span, lastDate, lastTime, rangeBegin, rangeEnd,
        left, right, relBase;
    WORD market;
    CString code;
    BYTE keptFlag, option, relative;
    ar >> mainStyle >> type >> kept >> market >> code;
    ar >> length >> rangeMode >> spanUnit >> maxBars >> span >> lastDate >> lastTime;
    ar >> keptFlag >> option >> rangeBegin >> rangeEnd >> left >> right >> relative >> relBase;
    // The header is refused before any figure is read. A main style must be 0 to 2, and a code may
    // have at most 19 characters, the length to which GetATTLineViewInfo also cuts it.
    if (!IsValidPeriod(type, length) || !IsValidRange(rangeMode, spanUnit, maxBars, span) || mainStyle < 0 ||
        mainStyle > 2 || code.GetLength() > 19)
        ThrowQVException(u"archived pane state: header");
    int n = 0;
    ar >> n;
    // The count is bounded before the loop, so a damaged number cannot drive the reading and
    // allocating below.
    if (n < 0 || n > ATTINFO_MAX_FIGURES)
        ThrowQVException(u"archived pane state: figure count");
    // The smart pointers free whatever was read when a later check throws. The tools vector is
    // declared after this one and so is destroyed first, before the figures its tools refer to.
    std::vector<std::unique_ptr<CATTFigure>> figures;
    for (int i = 0; i < n; ++i) {
        DWORD att = 0;
        ar >> att;
        if (att > 88)
            ThrowQVException(u"archived pane state: indicator code");
        auto f = std::make_unique<CATTFigure>(att, m_pDayLine);
        f->Serialize(ar);
        // After loading, the figure must still carry the code it was built for, and its parameters
        // must be ones that code accepts.
        if (f->GetATT() != att || !AttParamsOk(att, f->m_param.lParam))
            ThrowQVException(u"archived pane state: indicator parameters");
        figures.push_back(std::move(f));
    }
    int m = 0;
    ar >> m;
    if (m < 0 || m > ATTINFO_MAX_TOOLS)
        ThrowQVException(u"archived pane state: tool count");
    std::vector<std::pair<std::unique_ptr<CBaseFigure>, int>> tools;
    for (int i = 0; i < m; ++i) {
        int kind = 0, host = 0;
        ar >> kind >> host;
        if (kind < 0 || kind > DRAWTOOL_KIND_MAX)
            ThrowQVException(u"archived pane state: tool kind");
        if (!IsSavedKind(kind)) {
            // Kinds without a body here; a kind 14 would carry one the reader cannot skip.
            if (kind == 14)
                ThrowQVException(u"archived pane state: exchange mark");
            continue;
        }
        if (host < 0 || host >= n)
            ThrowQVException(u"archived pane state: tool host");
        // The tool is given a plain pointer to its host. That pointer stays valid when the figure
        // is handed to the pane below, because only ownership moves and the object stays where it
        // is.
        std::unique_ptr<CBaseFigure> tool(CreateDrawTool(kind, figures[size_t(host)].get(), this));
        if (!tool)
            ThrowQVException(u"archived pane state: no class for the tool");
        tool->Serialize(ar);
        tools.emplace_back(std::move(tool), host);
    }
    int colours[7];
    for (int& c : colours)
        ar >> c;
    m_nMainStyle = mainStyle;
    m_nDataKind = type;
    m_nKeptInt = kept;
    m_nMarket = short(market);
    m_strCode = code;
    m_nPeriod = length;
    m_nRangeMode = rangeMode;
    m_nSpanUnit = spanUnit;
    m_nMaxBars = maxBars;
    m_nSpan = span;
    m_nLastDate = lastDate;
    m_nLastTime = lastTime;
    m_bKeptFlag = keptFlag;
    m_bOption = option;
    m_nRangeBegin = rangeBegin;
    m_nRangeEnd = rangeEnd;
    m_bLeftAxis = left != 0;
    m_bRightAxis = right != 0;
    m_bRelative = relative;
    m_nRelativeBase = relBase;
    DeleteAllFigures();
    // release passes ownership to the pane's array; without it the vector would delete the figures
    // on return and leave the pane with dangling pointers.
    for (auto& f : figures)
        m_arrFigures.Add(f.release());
    for (auto& [t, host] : tools)
        m_arrDrawFigures.Add(t.release());
    // The targets stand in the same order in which the storing half writes the colours; the index
    // alone links them.
    COLORREF* targets[7] = {&m_crBack,      &m_crTitleBack, &m_crTitle, &m_crAxisLabelBack,
                            &m_crAxisLabel, &m_crAxis,      &m_crScale};
    for (int i = 0; i < 7; ++i)
        *targets[i] = COLORREF(colours[i]);
}

// The tests run left to right, so the file is written only with a unit and a login, and the
// message appears only after the save has succeeded.
bool CATTLineView::SaveUnitLayout()
{
    CKLineWnd* unit = Unit();
    if (!unit || !kline::LoggedOn() || !unit->SaveTechData(unit->TechDataPath()))
        return false;
    AfxMessageBox(u"技术指标组保存成功！", MB_OK);
    return true;
}
