// Speed of the stock list: one full page of a 5,000-row list painted at 1920x1080 beside the
// drawing floor (the same texts put out by TextOut into a memory DC of the same size), a numeric
// sort of 5,000 rows beside std::sort of the same keys and a sort by a column of many equal keys,
// a quote batch of 500 changed codes written
// into the cells and repainted, the repaint of 1 to 500 changed rows and of 1 to 14 changed
// columns of every shown row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "listora/StockListBody.h"
#include "platform/Startup.h"

namespace {

struct Fixture
{
    HWND parent = 0;
    CWnd parentWnd;
    CStockListBody list;
    CFont font;

    Fixture()
    {
        static bool started = [] {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            static int argc = 1;
            static char name[] = "listora_bench";
            static char* argv[] = {name, nullptr};
            return AfxPlatformStartup(argc, argv);
        }();
        (void)started;
        LPCWSTR cls = AfxRegisterWndClass(0);
        parentWnd.CreateEx(0, cls, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0);
        font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &parentWnd, 1);
        for (int t = 0; t < 4; ++t)
            list.SetFontEx(t, &font);
        auto* cols = list.GetColumns();
        cols->Add(u"序号", 50, 0, 0);
        cols->Add(u"代码", 80, 1, 4)->m_bSortable = true;
        cols->Add(u"名称", 100, 1, 4)->m_bSortable = true;
        const char16_t* titles[] = {u"最新", u"涨跌", u"涨幅", u"买入", u"卖出", u"总量", u"现量",
                                    u"今开", u"最高", u"最低", u"昨收", u"金额", u"换手", u"量比"};
        for (int i = 0; i < 14; ++i) {
            auto* c = cols->Add(titles[i], 110, 2, i == 2 ? 3 : 2);
            c->m_bSortable = true;
            c->m_bChangeMark = i == 0;
            if (i == 5 || i == 6)
                c->m_nDecimals = 0;
        }
        list.GetRows()->EnableHash(true);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> price(2, 80);
        for (int i = 0; i < 5000; ++i) {
            auto* row = new CStockListBodyItem(u"");
            auto* cells = row->m_pSubItems;
            CString code;
            code.Format(u"%06d", 600000 + i);
            cells->Add(code, 0, RGB(255, 255, 0));
            CString name;
            name.Format(u"股票%d", i);
            cells->Add(name, 0, RGB(255, 255, 0));
            for (int k = 0; k < 14; ++k)
                cells->Add(u"", k == 5 ? double(rng() % 1000000) : price(rng) - (k == 1 || k == 2 ? 41 : 0),
                           RGB(255, 63, 64));
            for (auto* c : cells->m_cells)
                c->m_bOwnColors = true;
            list.GetRows()->Add(row);
            row->SetHashCode(code);
        }
        list.MoveWindow(0, 0, 1920, 1080);
        list.PositionScrollBars();
        list.UpdateWindow();
    }
    ~Fixture() { parentWnd.DestroyWindow(); }

    void Paint()
    {
        list.Invalidate(FALSE);
        list.UpdateWindow();
    }
};

Fixture& Shared()
{
    static Fixture* f = new Fixture;
    return *f;
}

void BM_PaintFullPage(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        f.Paint();
    state.counters["rows"] = f.list.GetPageRows();
}
BENCHMARK(BM_PaintFullPage)->Unit(benchmark::kMillisecond);

// A page on, as PgDn scrolls it: every row but one comes into view and its cells are texts the
// page before did not draw. After the last page the list is back at the top with its values moved
// on (outside the timing), so no lap repeats the texts of the one before.
void BM_PaintNextPage(benchmark::State& state)
{
    Fixture& f = Shared();
    f.list.SetTopIndex(0);
    f.list.UpdateWindow();
    double tick = 0;
    for (auto _ : state) {
        if (f.list.GetTopIndex() >= f.list.GetItemCount() - f.list.GetPageRows()) {
            state.PauseTiming();
            tick += 1.01;
            for (int r = 0; r < f.list.GetItemCount(); ++r)
                for (int k = 2; k < 16; ++k) {
                    CStockListBodySubItem* cell = f.list.GetRows()->GetItem(r)->m_pSubItems->GetItem(k);
                    cell->SetValue(cell->GetValue() + tick);
                }
            f.list.SetTopIndex(0);
            f.list.Invalidate(FALSE);
            f.list.UpdateWindow();
            state.ResumeTiming();
        }
        f.list.PageDown();
        f.list.UpdateWindow();
    }
    state.counters["rows"] = f.list.GetPageRows();
}
BENCHMARK(BM_PaintNextPage)->Unit(benchmark::kMillisecond);

// The floor: the texts one page shows, put out one by one into a 1920x1080 memory DC.
void BM_TextOutFloor(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<CString> texts;
    for (int r = 0; r < f.list.GetPageRows(); ++r) {
        auto* row = f.list.GetRows()->GetVItem(r);
        CString s;
        s.Format(u"%d", r + 1);
        texts.push_back(s);
        texts.push_back(row->m_pSubItems->GetItem(0)->GetText());
        texts.push_back(row->m_pSubItems->GetItem(1)->GetText());
        for (int k = 2; k < 16; ++k) {
            double v = row->m_pSubItems->GetItem(k)->GetValue();
            s.Format(u"%d", (int)v);
            texts.push_back(s);
            s.Format(u".%02d", std::abs((int)(v * 100)) % 100);
            texts.push_back(s);
        }
    }
    CClientDC screen(&f.list);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bm;
    bm.CreateCompatibleBitmap(&screen, 1920, 1080);
    CBitmap* old = mem.SelectObject(&bm);
    mem.SelectObject(&f.font);
    for (auto _ : state) {
        int y = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            mem.TextOut((int)(i % 31) * 60, y, texts[i]);
            if (i % 31 == 30)
                y += 20;
        }
    }
    mem.SelectObject(old);
    state.counters["texts"] = (double)texts.size();
}
BENCHMARK(BM_TextOutFloor)->Unit(benchmark::kMillisecond);

void BM_SortNumeric(benchmark::State& state)
{
    Fixture& f = Shared();
    bool descending = false;
    for (auto _ : state) {
        f.list.SortItems(3, descending, 0);
        descending = !descending;
    }
}
BENCHMARK(BM_SortNumeric)->Unit(benchmark::kMillisecond);

// The same sort by a column of which eight rows in ten share their value with others (percent
// changes to two decimals, as a list of shares shows them): ties fall to the names.
void BM_SortManyEqualKeys(benchmark::State& state)
{
    Fixture& f = Shared();
    const int column = 4;
    std::vector<double> kept;
    std::mt19937 rng(11);
    for (int i = 0; i < f.list.GetItemCount(); ++i) {
        CStockListBodySubItem* cell = f.list.GetRows()->GetItem(i)->m_pSubItems->GetItem(column);
        kept.push_back(cell->m_dValue);
        cell->m_dValue = double(int(rng() % 601) - 300) / 100;
    }
    bool descending = false;
    for (auto _ : state) {
        f.list.SortItems(column, descending, 0);
        descending = !descending;
    }
    for (int i = 0; i < f.list.GetItemCount(); ++i)
        f.list.GetRows()->GetItem(i)->m_pSubItems->GetItem(column)->m_dValue = kept[(size_t)i];
}
BENCHMARK(BM_SortManyEqualKeys)->Unit(benchmark::kMillisecond);

void BM_StdSortKeys(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<double> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back(f.list.GetRows()->GetItem(i)->m_pSubItems->GetItem(3)->GetValue());
    bool descending = false;
    for (auto _ : state) {
        std::vector<double> k = keys;
        if (descending)
            std::sort(k.begin(), k.end(), std::greater<double>());
        else
            std::sort(k.begin(), k.end());
        benchmark::DoNotOptimize(k.data());
        descending = !descending;
    }
}
BENCHMARK(BM_StdSortKeys)->Unit(benchmark::kMillisecond);

// The rows a batch changes, by code, with a fixed page on show: ordered by code from the top, so
// what is visible does not depend on the benchmarks run before (the sort leaves the list in its
// last order).
void ShowFirstPageByCode(Fixture& f)
{
    if (f.list.GetSortColumn() != 1 || f.list.IsSortDescending())
        f.list.SortItems(1, false, 0);
    f.list.SetTopIndex(0);
    f.list.UpdateWindow();
}

// Three cells of each row, value and colour; the list invalidates the rows that show.
void ChangeRows(Fixture& f, const std::vector<CString>& codes, double tick)
{
    for (const CString& code : codes) {
        CStockListBodyItem* row = f.list.GetRows()->GetHashItem(code);
        if (!row)
            continue;
        for (int k : {2, 3, 4}) {
            CStockListBodySubItem* cell = row->m_pSubItems->GetItem(k);
            double v = cell->GetValue() + tick;
            cell->SetValue(v, v > 0 ? RGB(255, 63, 64) : RGB(0, 255, 0));
        }
    }
}

// A pushed batch: 500 codes drawn from the 5,000, written into the cells, then the paint of what
// changed (about one row in ten of the page on show).
void BM_QuoteBatch500(benchmark::State& state)
{
    Fixture& f = Shared();
    ShowFirstPageByCode(f);
    std::vector<CString> codes;
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i) {
        CString c;
        c.Format(u"%06d", 600000 + (int)(rng() % 5000));
        codes.push_back(c);
    }
    int visible = 0;
    for (const CString& code : codes) {
        int at = f.list.GetRows()->GetHashItem(code)->m_nDisplayIndex;
        visible += at >= 0 && at < f.list.GetPageRows();
    }
    double tick = 0;
    for (auto _ : state) {
        tick += 0.01;
        ChangeRows(f, codes, tick);
        f.list.UpdateWindow();
    }
    state.counters["visible"] = visible;
}
BENCHMARK(BM_QuoteBatch500)->Unit(benchmark::kMillisecond);

// N changed rows: every other row from the top of the page, so each visible one is a rectangle of
// its own in the update region; past the page the changed rows are off screen. Beside a full page.
void BM_ChangedRows(benchmark::State& state)
{
    Fixture& f = Shared();
    ShowFirstPageByCode(f);
    const int n = (int)state.range(0);
    std::vector<CString> codes;
    int visible = 0;
    for (int i = 0; i < n; ++i) {
        int at = 2 * i;
        codes.push_back(f.list.GetRows()->GetVItem(at)->GetHashCode());
        visible += at < f.list.GetPageRows();
    }
    double tick = 0;
    for (auto _ : state) {
        tick += 0.01;
        ChangeRows(f, codes, tick);
        f.list.UpdateWindow();
    }
    state.counters["visible"] = visible;
}
BENCHMARK(BM_ChangedRows)->Arg(1)->Arg(10)->Arg(25)->Arg(100)->Arg(500)->ArgName("rows")->Unit(benchmark::kMillisecond);

// N numeric columns written in every row of the page, then the paint: at a new minute the list's
// own push moves most columns of every shown row. Beside a full page.
void BM_ChangedColumns(benchmark::State& state)
{
    Fixture& f = Shared();
    ShowFirstPageByCode(f);
    const int n = (int)state.range(0);
    double tick = 0;
    for (auto _ : state) {
        tick += 0.01;
        for (int r = 0; r < f.list.GetPageRows() && r < f.list.GetItemCount(); ++r) {
            CStockListBodyItem* row = f.list.GetRows()->GetVItem(r);
            for (int k = 3; k < 3 + n; ++k) {
                CStockListBodySubItem* cell = row->m_pSubItems->GetItem(k);
                double v = cell->GetValue() + tick;
                cell->SetValue(v, v > 0 ? RGB(255, 63, 64) : RGB(0, 255, 0));
            }
        }
        f.list.UpdateWindow();
    }
}
BENCHMARK(BM_ChangedColumns)->Arg(1)->Arg(5)->Arg(14)->ArgName("columns")->Unit(benchmark::kMillisecond);

} // namespace
