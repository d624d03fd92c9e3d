#pragma once
// The main frame's side of the quote manager: what the data engine sends the main window
// (market tables, whole-market quote batches, pushed minutes, ranking tables) handed to the quote
// records' writer (tickvault's CQuoteApplier) with the application's trade date and time, and
// the sorted insertion of the screening code. The main frame derives from it; every body is read
// only as far as the engine says it reaches.
#include "platform/Collections.h"
#include "tickvault/QuoteApplier.h"

class CMainFrameQuotes : public CQuoteApplier
{
public:
    // The handler of WM_DATA_NOTIFY to the main window; `length` is how far the body reaches.
    LRESULT OnEngineData(WPARAM type, const BYTE* body, long long length);
    void OnMarketTable(tagMarket* table);

    // Stocks by a key of their quote records: 1 change ratio, 2 five-minute speed, 3 amplitude,
    // 4 volume ratio, 5 order imbalance, 6 amount, 7 and 8 the screening's two figures.
    int CompareQuotes(const stockDefine& a, const stockDefine& b, int key);
    bool InsertSortedStock(stockDefine stock, CArray<stockDefine>* target, int key, int lo, int hi);

    // Timer 2's question: whether a new market table is to be asked for now (the market-table
    // date becomes 0 then); date 1 (held, day unknown) takes the first known trade date.
    bool MarketTableDue(bool connected);

    // Hooks of the frame around a batch; the quote lists and the wizard follow later.
    virtual void OnMarketTableApplied() {}
};
