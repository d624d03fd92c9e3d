#pragma once
// The saved state of one chart pane, as the K-line unit keeps it in TechData.dat: 25,747 bytes,
// packed, little-endian.
#include <cstddef>

#include "grafmint/BaseFigure.h"
#include "grafmint/ChartRecords.h"
#include "platform/WinTypes.h"

enum
{
    ATTINFO_MAX_FIGURES = 10,
    ATTINFO_MAX_TOOLS = 32
};

#pragma pack(push, 1)
struct ATTINFO_FIGURE_SLOT
{
    DWORD dwATT;
    LONG lParam[10];    // CATTFigure::GetParam's parameters
    BYTE byColours[84]; // its 20 colours and the low byte of the extra colour word, then zeros
};
static_assert(sizeof(ATTINFO_FIGURE_SLOT) == 128, "an indicator slot is 128 bytes");

struct ATTLineViewInfo
{
    int nMainStyle;
    int nPeriodType;
    int nKeptInt;
    WORD wMarket;
    char szCode[20];
    int nPeriod;
    int nRangeMode;
    int nSpanUnit;
    int nMaxBars;
    int nSpan;
    int nLastDate;
    int nLastTime;
    BYTE bKeptFlag;
    BYTE bOption;
    int nRangeBegin;
    int nRangeEnd;
    BYTE bLeftAxis;
    BYTE bRightAxis;
    BYTE bRelative;
    int nRelativeBase;
    int nFigures;
    ATTINFO_FIGURE_SLOT figures[ATTINFO_MAX_FIGURES];
    int nTools;
    BaseFigure_Info tools[ATTINFO_MAX_TOOLS];
    DWORD crColours[7];
};
#pragma pack(pop)
static_assert(sizeof(ATTLineViewInfo) == ATTLINEVIEWINFO_SIZE, "ATTLineViewInfo is 25,747 bytes");
static_assert(offsetof(ATTLineViewInfo, wMarket) == 12 && offsetof(ATTLineViewInfo, nPeriod) == 34 &&
                  offsetof(ATTLineViewInfo, bKeptFlag) == 62 && offsetof(ATTLineViewInfo, bLeftAxis) == 72 &&
                  offsetof(ATTLineViewInfo, nRelativeBase) == 75 && offsetof(ATTLineViewInfo, figures) == 83 &&
                  offsetof(ATTLineViewInfo, nTools) == 1363 && offsetof(ATTLineViewInfo, tools) == 1367 &&
                  offsetof(ATTLineViewInfo, crColours) == 25719,
              "ATTLineViewInfo layout");

// The whole record checked before a pane changes: counts, kinds, hosts, codes, periods and
// parameters. False with the reason in `why`.
bool CheckATTLineViewInfo(const ATTLineViewInfo& info, CString* why);
// The parts of that check: the header with the indicator figures, and one tool snapshot of a
// record holding `figures` figures.
bool CheckATTLineViewHeader(const ATTLineViewInfo& info, CString* why);
bool CheckATTLineViewTool(const BaseFigure_Info& tool, int figures, CString* why);
// Periods as they may enter from settings, records and messages.
bool IsValidPeriod(int type, int length);
bool IsValidRange(int mode, int unit, int maxBars, int span);
// Indicator parameters within the bounds of the chart library's parameter files.
bool AttParamsOk(DWORD att, const LONG* params);
