#pragma once
// Records shared by the chart pane, its figures, the day-line unit and the main program's pane.
#include <cstddef>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

// The scale of one figure, or of a pane that holds no figure.
struct AXISPARAM
{
    int nBarCount = 0;      // time-axis points the axis spans
    double dPitch = 4.0;    // pixels per step on the x axis
    float fYScale = 0;      // pixels per value unit (CATTFigure::CalcAxisParam)
    int nLastVisible = 100; // time-axis index of the last visible bar
    int nFirstVisible = 0;
    int nMaxY = 100; // value range shown, in scaled units
    int nMinY = 0;
    int nScrollSpan = 0; // bars the main program's pane keeps for scrolling to the newest bar
    int nStep = 1;       // bars per step on the x axis
    int nBlankBars = 0;  // empty places after the newest bar, 0 to 3
    int nMode = 0;       // price figures: 0 linear, 1 log10, 2 fixed nLower..nUpper, 3 percent of nMinY
    int nUpper = 100;
    int nLower = 0;
};

// One point of the day-line unit's common time axis.
struct _TIME_AXIS_PNT_
{
    int date; // YYYYMMDD
    int time; // HHMMSS; 0 for day bars
};

// The price-chart block the pane hands to the code-10 SetData, and the compared security of a
// code-43 figure. 120 bytes, natural alignment.
struct ATP_KLINE
{
    char szName[64]; // security name, narrow
    char szCode[20]; // security code, narrow
    short wMarket;   // market word
    int nDataKind;   // 8 minute bars, 9 day bars, 11 the flash line
    int nPeriod;     // period code (minutes for minute bars; 1 day to 5 year for day bars)
    int nValue;      // handed on by the pane with the bars (its main-chart style)
    int nReserved[5];
};
static_assert(sizeof(ATP_KLINE) == 120, "ATP_KLINE is 120 bytes");
static_assert(offsetof(ATP_KLINE, nDataKind) == 88, "ATP_KLINE layout");

// One axis label of the main program's pane.
struct CAV_AXIS_LABEL_ITEM
{
    enum
    {
        LABEL_PLAIN = 0x01,
        LABEL_DATE = 0x02,
        LABEL_WEEK = 0x10,
        LABEL_HIDDEN = 0x20,
        LABEL_NOGRID = 0x40,
        LABEL_CURSOR = 0x80,
        LABEL_HIGHLIGHT = 0x100,
    };
    CString strText;
    int x = 0;
    int y = 0;
    int nColor = 0; // COLORREF
    int nFlags = 0;
};

// The main program's saved state of one pane; its layout is the program's. The library only
// allocates the records (zero-filled, with operator new) and hands them over.
struct ATTLineViewInfo;
constexpr size_t ATTLINEVIEWINFO_SIZE = 25747;
