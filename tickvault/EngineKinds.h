#pragma once
// What the data engine tells windows, by name: its message, the kinds of data it carries in
// wParam, the status byte of a reply block, the kinds of request, the blocks it hands the main
// program, and where the market block sits in the market-table reply. A window switches on these
// names; the numbers are those the requesting windows and the engine have always exchanged.
#include <cstddef>

#include "platform/WinTypes.h"
#include "tickvault/QuoteRecords.h"

// Message of the engine's notifications to windows (1325, 0x52D). wParam is a REQTYPE_* for the
// window that asked, a NOTIFY_* for the main window; lParam the reply body or a status block.
#define WM_DATA_NOTIFY (WM_USER + 301)

// Request types (_ReqDataMsg::nType), and the wParam of the notification the requester gets.
enum
{
    REQTYPE_PANKOU = 1,         // order book and trades of one security (tick panel, the minute pushes)
    REQTYPE_KLINE = 2,          // history bars (WX_KLINE): day bars, or minute bars of a day range
    REQTYPE_EXRIGHTS = 3,       // ex-rights records (WX_CQ)
    REQTYPE_TICKS = 4,          // the tick details' order book
    REQTYPE_PRICE_VOLUME = 5,   // volume by price: the day's trades
    REQTYPE_TRADE_LIST = 6,     // the intraday trade list's order book
    REQTYPE_RLINE = 7,          // the intraday chart: minutes, the minute-line push
    REQTYPE_F10 = 8,            // a security's F10 text (WX_IMCONTENT)
    REQTYPE_INFO_TITLES = 9,    // information titles (WX_IMTITLE) of sub-kinds 0, 1, 2 and 4:
    REQTYPE_INFO_TITLES_1 = 10, //   types 9 to 12
    REQTYPE_INFO_TITLES_2 = 11,
    REQTYPE_INFO_TITLES_4 = 12,
    REQTYPE_INFO_CONTENT = 13,  // one information text (WX_IMCONTENT)
    REQTYPE_LISTPUSH = 14,      // a standing quote-list subscription (WX_LISTPUSH)
    REQTYPE_QUOTE_CHANGES = 15, // a standing registration for a security's quote changes; sent to nobody
    REQTYPE_ZJL = 16,           // fund flow (WX_ZJL)
    REQTYPE_RANKDATA = 17,      // ranking tables (WX_RANKDATA)
    REQTYPE_QUOTE_PANEL = 18,   // the quote panel (WX_RLINE and the record's changes)
    REQTYPE_POOLLIST = 19,      // stock-pool members (WX_POOLLIST); lParam the board id
    REQTYPE_BKLIST = 20,        // board members (WX_BKLIST); lParam the board id
    REQTYPE_DATA_REPLY = 21,    // quote pushes of a favourite folder (WX_DATA_REPLY)
};

// wParam of the notifications to the main window.
enum
{
    NOTIFY_PANKOU = 1,          // order-book and trace pushes
    NOTIFY_RANKDATA = 17,       // ranking tables
    NOTIFY_MARKET = 100,        // a market table
    NOTIFY_NOWDATA = 101,       // the full quote batch
    NOTIFY_LISTDATA = 102,      // the standard batch of a list push
    NOTIFY_NOWDATA_SHORT = 103, // the short batch
};

// Status of a body head (byte 2) as windows see it.
enum
{
    REQSTATUS_DATA = 1,   // the server's reply
    REQSTATUS_CACHED = 3, // pushed or cached data: the quote cache changed
    REQSTATUS_TIMEOUT = 4,
    REQSTATUS_SINCE = 5, // an increment of the day's minutes
};

// Request kinds (_ReqDataMsg::nKind).
enum
{
    REQKIND_ONCE = 1,
    REQKIND_STANDING = 2,
    REQKIND_SERVER = 3, // one-shot from the server, not from the cache
    REQKIND_DELETE = 4,
};

// Kinds of the blocks a quote-panel reply hands the main program (CTickvaultHelper::OnQuoteBlock).
enum
{
    QUOTEBLOCK_PANEL = 1, // the reply from byte 7: the stock and its day so far
    QUOTEBLOCK_TAIL = 3,  // the reply from byte 223
};

// The market-table reply (WX_MARKET, WX_INIT; NOTIFY_MARKET to the main window): the body head,
// then the market block (tagMarket: a 56-byte head ending in its stock count), then the stocks.
enum
{
    MARKET_BLOCK_OFFSET = 7,
    MARKET_COUNT_OFFSET = 61,  // u16, tagMarket::count
    MARKET_STOCKS_OFFSET = 63, // the count's tagMarketStock entries
};
static_assert(MARKET_COUNT_OFFSET == MARKET_BLOCK_OFFSET + offsetof(tagMarket, count) &&
                  MARKET_STOCKS_OFFSET == MARKET_BLOCK_OFFSET + sizeof(tagMarket),
              "the market block's offsets follow tagMarket");

// The index summaries of a quote-panel reply about an index, as the quote manager keeps them:
// six slots of 16 bytes {i16 list type, rising, flat, falling; f64 amount, yuan}.
enum
{
    MARKET_SUMMARY_SLOTS = 6,
    MARKET_SUMMARY_SIZE = 16,
    MARKET_SUMMARY_COUNTS_OFFSET = 2,
    MARKET_SUMMARY_AMOUNT_OFFSET = 8,
};
