#pragma once
// Broadcast commands of the program and their parameter records.
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

enum
{
    UCMD_SETSTOCK = 1,
    UCMD_QUOTEUPDATE = 2,
    UCMD_SETPERIOD = 3,
    UCMD_SHOWINDICATOR = 4,
    UCMD_CLEARSELECT = 5,
    UCMD_QUERYSTATE = 6,
    UCMD_SHOWLIST = 7,
    UCMD_RANKUPDATE = 8,
    UCMD_SHOWBOARD = 9,
    UCMD_SELECTTAB = 11,
    UCMD_NAVIGATE = 14,
    UCMD_LISTREPAINT = 17,
    UCMD_LISTRELOAD = 20,
    UCMD_RESETSTOCK = 21,
    UCMD_INDEXSELECT = 36,
    UCMD_NEWSCHANNEL = 46,
    UCMD_NEXTDAYHINT = 48,
};

struct UNIT_SETSTOCK
{
    CString strCode;
    int nMarket = 0;
    int nReserved = 0;
};

// UCMD_QUOTEUPDATE: a security's quote changed; the sender skips itself.
struct UNIT_QUOTEUPDATE
{
    HWND hWnd = 0;
    CString strCode;
    int nMarket = 0;
};

// UCMD_RESETSTOCK: the security switched.
struct UNIT_RESETSTOCK
{
    int nMarket = 0;
    CString strCode;
};

// UCMD_INDEXSELECT: an index was picked in a chart.
struct UNIT_INDEXSELECT
{
    CString strCode;
    int nMarket = 0;
};

struct UNIT_SETPERIOD
{
    int nFamily = 0;  // 9 day-based, 8 minute-based
    int nLength = 0;
};

struct UNIT_SHOWINDICATOR
{
    int nReserved = 0;
    int nIndicator = 0;
};

struct UNIT_SHOWLIST
{
    int nKind = 0;
    int nListId = 0;
    int nSortField = 0;
    bool bOrder = false;
};

struct UNIT_SELECTTAB
{
    int nMode = 0;
    int nPageId = 0;  // -1: by the tab key in szName
    WCHAR szName[32] = {};
    bool bSelect = false;
};

// The state record of UCMD_QUERYSTATE that a unit fills.
#pragma pack(push, 1)
struct UNIT_QUERYSTATE
{
    BYTE bShowsStock;
    BYTE bOwnStock;
    int32_t nMarket;
    char szCode[14];
};
#pragma pack(pop)

// A broadcast command sent to one unit as a window message: wParam the command, lParam its record.
#define WM_UNITCOMMAND 1153

// Market words.
enum : int
{
    MARKET_WORD_SH = 0x4853,
    MARKET_WORD_SZ = 0x5A53,
};

// Commands and records of the quote windows (quote panel, rankings, tick details).
enum
{
    UCMD_RANKSELECT = 15,
};

// The cell a ranking unit hands the selection to: its grid place and row.
struct UNIT_RANKSELECT
{
    int nGridRow = 0;
    int nGridCol = 0;
    int nRow = 0;
    int nFlag = 0;
};

