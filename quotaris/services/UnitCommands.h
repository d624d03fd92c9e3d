#pragma once
// Broadcast commands of the program and their parameter records: the one place a command's
// record is defined. Senders fill these types and receivers read them; no unit reads a
// command's parameter as a record of its own making. The framework's own commands (10, 16, 18)
// carry no record and live with CBaseUnitWnd.
#include <cstdint>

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
    UCMD_REACTIVATE_ID = 18, // logged on (again): the units ask for their data anew
    UCMD_LISTRELOAD = 20,
    UCMD_RESETSTOCK = 21,
    UCMD_CURSORBAR = 22,
    UCMD_INDICATORLAYOUT = 24,
    UCMD_HISTORYUPDATED = 25,
    UCMD_SELECTDATE = 35,
    UCMD_INDEXSELECT = 36,
    UCMD_NEWSCHANNEL = 46,
    UCMD_SHOWINFOTEXT = 47,
    UCMD_NEXTDAYHINT = 48,
};

// Records that are plain values: UCMD_RANKUPDATE {int stock type}, UCMD_SHOWBOARD {int board id},
// UCMD_NEWSCHANNEL {int channel}, UCMD_NAVIGATE {wide address text}, UCMD_CLEARSELECT {the
// sending unit as CBaseUnitWnd*}.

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

// UCMD_RESETSTOCK: paging through a list reached another security; the receivers follow it
// without a new request. {16-bit market word; 2 zero bytes; up to 6 code characters in a
// zero-filled field of 8}.
struct UNIT_RESETSTOCK
{
    int32_t nMarket = 0;
    WCHAR szCode[8] = {};

    static UNIT_RESETSTOCK Make(int market, const CString& code)
    {
        UNIT_RESETSTOCK r;
        r.nMarket = int32_t(WORD(market));
        const int n = code.GetLength() < 6 ? code.GetLength() : 6;
        for (int i = 0; i < n; ++i)
            r.szCode[i] = code[i];
        return r;
    }
    // The code, never past the field.
    CString Code() const
    {
        int n = 0;
        while (n < 8 && szCode[n] != 0)
            ++n;
        return CString(szCode, n);
    }
};
static_assert(sizeof(UNIT_RESETSTOCK) == 20);

// UCMD_CURSORBAR: the K-line cursor moved: its x, the selected bar and the visible bars.
struct UNIT_CURSORBAR
{
    int32_t nCursorX = 0;
    int32_t nSelectedBar = 0;
    int32_t nFirstVisible = 0;
    int32_t nLastVisible = 0;
};

// UCMD_SELECTDATE: a K-line pane announces its selected bar (the later end; the earlier end is the
// bar before it) or the range selected; 72 bytes, zero-filled before use.
#pragma pack(push, 1)
struct UNIT_SELECTDATE
{
    BYTE bValid = 1;
    BYTE bRightToLeft = 0; // the range was dragged from right to left
    BYTE reserved[9] = {};
    char szCode[9] = {}; // narrow, zero-ended
    int32_t nMarket = 0;
    int32_t nLater[5] = {}; // year, month, day, hour, minute
    int32_t nEarlier[5] = {};
    int32_t nPeriodType = 0; // 8 minute, 9 day, 11 tick
    int32_t nPeriod = 0;

    void SetCode(const char* code, int length)
    {
        for (int i = 0; i < length && i < 8; ++i)
            szCode[i] = code[i];
    }
    void SetEnds(const int32_t (&later)[5], const int32_t (&earlier)[5])
    {
        for (int i = 0; i < 5; ++i) {
            nLater[i] = later[i];
            nEarlier[i] = earlier[i];
        }
    }
};
#pragma pack(pop)
static_assert(sizeof(UNIT_SELECTDATE) == 72);

// UCMD_INDICATORLAYOUT: the K-line unit shows the indicators given.
struct KLINE_INDICATOR_LAYOUT
{
    bool bListOnly = false;
    bool bUseGroup = false;
    const int* pCodes = nullptr;
    int nCount = 0;
};

// UCMD_HISTORYUPDATED: a security's stored bars changed.
#pragma pack(push, 1)
struct HISTORYUPDATED
{
    int32_t nMarket;
    WCHAR szCode[8];
    int32_t nKind; // 8 minute bars, 9 day bars
};
#pragma pack(pop)
static_assert(sizeof(HISTORYUPDATED) == 24);

// UCMD_SHOWINFOTEXT: a text for the information units: a 128-byte header (its heading up to the
// first zero), a 32-bit length and the GBK text; passed as a pointer to its first byte.
enum
{
    INFOTEXT_HEADER = 128,
    INFOTEXT_TEXT = 132,
};

// UCMD_INDEXSELECT: an index was picked in a chart.
struct UNIT_INDEXSELECT
{
    CString strCode;
    int nMarket = 0;
};

struct UNIT_SETPERIOD
{
    int nFamily = 0; // 9 day-based, 8 minute-based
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
    int nPageId = 0; // -1: by the tab key in szName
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
