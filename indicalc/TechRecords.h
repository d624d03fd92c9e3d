#pragma once
// The records the indicator calculator hands to its callers: output rows, the description of
// their lines, and the trade-signal row.
#include "platform/WinTypes.h"

// One output row per bar: 53 doubles, of which doubles 10 to 30 are the output lines 0 to 20.
// The calculations write only the lines; the head and tail stay as the buffer left them (zero).
struct FENXIDATA
{
    double dHead[10];
    double dLine[21];
    double dTail[22];
};
static_assert(sizeof(FENXIDATA) == 424, "FENXIDATA is 53 doubles");
static_assert(offsetof(FENXIDATA, dLine) == 80, "line 0 is double 10");

// How the output lines are to be drawn. The calculation fills ranges, styles, scale, format and
// flags; the chart's figure owns the record and adds colours, widths and pen styles.
struct FENXIDATA_PROPERTY
{
    int nBegin[21]; // first row holding a valid value
    int nEnd[21];   // one past the last valid row
    COLORREF crColor[20];
    DWORD dwColorExtra; // 21st word of the colour block
    BYTE byStyle[21];   // drawing style code; 0 = not drawn
    BYTE byWidth[21];
    BYTE byPenStyle[21];
    int nScale; // 10000 for prices, 100 or 1 for others
    char szFormat[32];
    bool bOverlay;
    bool bPriceValue;
    bool bVolume;
    bool bHidden;
    bool bZeroIsValue;
    int bHollowRise;
};

// One row of the trade-advice system: a buy or sell signal, or the state of one bar.
// Prices are at the bar scale (currency x 10000).
struct _SIG_TABLE
{
    int32_t nIndex;    // bar index
    int32_t nKind;     // 0 buy, 1 sell, 3 stay out, 4 stay in
    int32_t nPrice;    // price level (0x7fffffff: no level while in)
    int32_t nPrice1;   // buy: 1.05 x level; sell: 0.95 x level
    int32_t nPrice2;   // buy: 0.95 x level; sell: 1.05 x level
    int32_t nDate;     // YYYYMMDD
    int32_t nTime;     // HHMMSS
    int32_t nTrade;    // signal rows: trade number; other rows: bar of the latest signal, -1 before
    int32_t nBar;      // bar index again
    int32_t nPosition; // after this row: 1 out, 2 in
    int32_t nQS;       // trend now, -1000 to 1000
    int32_t nDays;     // period chosen by the trend now
    double dMA;        // that period's average at this bar; -1.0 on a bar without a usable close
    int32_t nPrevQS;   // trend at the bar before
    int32_t nEvalDays; // period of the average the entry or exit evaluation looked at
    double dRef;       // that average at the evaluation's bar; -1.0 on a bar without a usable close
    BYTE byQS[4];      // strength of the long average, of the middle average (low 8 bits);
                       // flat-trend flag; unused
    int32_t nReserved;
};
static_assert(sizeof(_SIG_TABLE) == 80, "_SIG_TABLE is 80 bytes");
static_assert(offsetof(_SIG_TABLE, dMA) == 48 && offsetof(_SIG_TABLE, dRef) == 64 && offsetof(_SIG_TABLE, byQS) == 72,
              "_SIG_TABLE layout");
