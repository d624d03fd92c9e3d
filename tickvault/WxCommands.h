#pragma once
// Message types of the quote-server protocol; a command body and its reply begin with the same
// 16-bit code.
#include <cstdint>

enum : uint16_t
{
    WX_LOGON = 0x2000,
    WX_INIT = 0x2001,
    WX_LOGOFF = 0x2002,
    WX_KICKOUT = 0x2003,
    WX_DISCONNECT = 0x2004,
    WX_CLEAR_PREVREQ = 0x2101,
    WX_MARKET = 0x2131,
    WX_NOWDATA = 0x2201,
    WX_NOWDATA_SHORT = 0x2202,
    WX_INITDATA = 0x2203,
    WX_PANKOU = 0x2301,
    WX_RLINE = 0x2302,
    WX_LISTPUSH = 0x2303,
    WX_RANKDATA = 0x2304,
    WX_DATA_REPLY = 0x2305,
    WX_IMTYPELIST = 0x2401,
    WX_IMTITLE = 0x2402,
    WX_IMCONTENT = 0x2403,
    WX_KLINE = 0x2501,
    WX_ZJL = 0x2502,
    WX_CQ = 0x2601,
    WX_POOLLIST = 0x2602,
    WX_BKLIST = 0x2603,
    WX_DAYDATA = 0x2701,
    WX_CQDATA = 0x2702,
    WX_DOWNINFO = 0x2703,
    WX_TRACEDATA = 0x2704,
    WX_MINDATA = 0x2705,
};
