/*
 * Puts a live stock list into a recorded parent window and fills it with rows whose values follow
 * from their index, so a test can work out what to expect. A test calls Build first; the parent's
 * WM_NOTIFY messages then gather in clicks in order of arrival. Rows are found again through
 * Code(i), wherever a sort has put them.
 */
#pragma once
// A stock list in a parent window of the message recorder, with columns of every kind and rows
// named by code, as the quote-list unit builds it.
#include <gtest/gtest.h>

#include <vector>

#include "listora/StockListBody.h"
#include "platform/Exceptions.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"

namespace listtest {

struct Notice
{
    UINT code;
    // Display row from the notification's iItem; -1 when the click met no row.
    int row;
};

class ListFixture : public ::testing::Test
{
protected:
    // Columns: 0 row number, 1 code (text), 2 name (text), 3 price (numeric, change mark),
    // 4 change % (percentage), 5 volume (numeric, 0 decimals); rows get value v(i) in column 3.
    void Build(CStockListBody& list, int rows, int width = 600, int height = 400)
    {
        parent = rec.Create(0, WS_POPUP | WS_VISIBLE);
        SetWindowPos(parent, 0, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        rec.SetHandler([this](HWND h, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
            if (h == parent && msg == WM_NOTIFY) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                clicks.push_back({nm->hdr.code, nm->iItem});
            }
            return false;
        });
        font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        // A failed assertion returns from Build only: the test body still runs on, without columns
        // or rows.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), CWnd::FromHandle(parent), 1));
        for (int t = 0; t < 4; ++t)
            list.SetFontEx(t, &font);
        auto* cols = list.GetColumns();
        cols->Add(u"序号", 40, HorizontalAlignment::Center, CStockListBodyColumnType::RowNumber);
        cols->Add(u"代码", 70, HorizontalAlignment::Left, CStockListBodyColumnType::Text)->m_bSortable = true;
        cols->Add(u"名称", 80, HorizontalAlignment::Left, CStockListBodyColumnType::Text)->m_bSortable = true;
        auto* price = cols->Add(u"最新", 90, HorizontalAlignment::Right, CStockListBodyColumnType::Numeric);
        price->m_bSortable = true;
        price->m_bChangeMark = true;
        cols->Add(u"涨幅", 90, HorizontalAlignment::Right, CStockListBodyColumnType::Percentage)->m_bSortable = true;
        auto* vol = cols->Add(u"总量", 100, HorizontalAlignment::Right, CStockListBodyColumnType::Numeric);
        vol->m_nDecimals = 0;
        vol->m_bSortable = true;
        list.GetRows()->EnableHash(true);
        for (int i = 0; i < rows; ++i)
            AddRow(list, i);
        list.MoveWindow(0, 0, width, height);
        list.PositionScrollBars();
        // Handles the messages the setup queued before the test's own steps begin.
        qvtest::PumpMessages();
    }

    static CString Code(int i)
    {
        CString s;
        s.Format(u"%06d", 600000 + i);
        return s;
    }

    // A negative price asks for the derived one; 0 is taken as a real price.
    static void AddRow(CStockListBody& list, int i, double price = -1)
    {
        auto* row = new CStockListBodyItem(u"", RGB(255, 255, 255));
        auto* cells = row->m_pSubItems;
        // The cells are added in the order of Build's columns 1 to 5, so a new column needs its
        // cell at the same place.
        cells->Add(Code(i), 0, RGB(255, 255, 0));
        CString name;
        name.Format(u"股票%d", i);
        cells->Add(name, 0, RGB(255, 255, 0));
        // Row 3 gets 10 + 11 / 10.0 = 11.1. Prices differ within the first 100 rows, then repeat:
        // row 103 is 11.1 again.
        double p = price >= 0 ? price : 10 + (i * 37 % 100) / 10.0;
        cells->Add(u"", p, RGB(255, 63, 64));
        // Runs from -3 to 3 every seven rows; 0 (row 3) is green like the falls.
        cells->Add(u"", (i % 7) - 3.0, (i % 7) > 3 ? RGB(255, 63, 64) : RGB(0, 255, 0));
        cells->Add(u"", 1000.0 * i, RGB(255, 255, 0));
        for (auto* c : cells->m_cells)
            c->m_bOwnColors = true;
        list.GetRows()->Add(row);
        row->SetHashCode(Code(i));
    }

    void TearDown() override
    {
        // A test that destroys the parent itself must set it to 0.
        if (parent)
            DestroyWindow(parent);
    }

    qvtest::MessageRecorder rec;
    HWND parent = 0;
    CFont font;
    std::vector<Notice> clicks;
};

} // namespace listtest
