// Drawing speed of the GDI layer on full-screen images.
// This file also holds the benchmark program's main: text needs the GUI application that the
// platform's start-up creates.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cwchar>

#include "platform/Gdi.h"
#include "platform/Startup.h"
#include "platform/Wnd.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Surface
{
    HDC dc;
    HBITMAP bmp, old;
    Surface()
    {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(kW, kH, 1, 32, nullptr);
        old = SelectObject(dc, bmp);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// A chart-like repaint: background, 5,000 line segments and 500 text runs.
void BM_Repaint5000Lines500Texts(benchmark::State& state)
{
    Surface s;
    HPEN pens[3] = {CreatePen(PS_SOLID, 1, RGB(255, 63, 64)), CreatePen(PS_SOLID, 1, RGB(0, 255, 0)),
                    CreatePen(PS_DOT, 1, RGB(128, 0, 0))};
    HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT all {0, 0, kW, kH};
    SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(225, 225, 225));
    for (auto _ : state) {
        FillRect(s.dc, &all, black);
        for (int i = 0; i < 5000; ++i) {
            SelectObject(s.dc, pens[i % 3]);
            int x = (i * 37) % kW, y = (i * 53) % kH;
            MoveToEx(s.dc, x, y, nullptr);
            LineTo(s.dc, (x + 97 + i % 200) % kW, (y + 61 + i % 150) % kH);
        }
        for (int i = 0; i < 500; ++i)
            TextOutW(s.dc, (i * 131) % (kW - 80), (i * 29) % (kH - 16), u"上证 3086.25", 10);
        benchmark::DoNotOptimize(GetPixel(s.dc, 5, 5));
    }
    state.SetLabel("ms per repaint (Time column)");
    for (HPEN p : pens)
        DeleteObject(p);
    SelectObject(s.dc, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(font);
}
BENCHMARK(BM_Repaint5000Lines500Texts)->Unit(benchmark::kMillisecond);

// A list's page of short texts: 40 rows of 25 cells (row number, 6-digit code, a 2-4 character
// Chinese name, prices, percentages and volumes) in a few colours, numbers in the list's bold
// System font right-aligned in clipped cells, names in 宋体 centred by DrawText. With `fresh` the
// texts differ at every repaint, as after a PgDn or a new minute's push (the names from a market's
// few thousand characters); without, the same page is drawn again.
void TextPage(benchmark::State& state, bool fresh)
{
    Surface s;
    HFONT numbers = CreateFontW(16, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"System");
    HFONT names = CreateFontW(14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    const COLORREF colours[] = {RGB(255, 80, 80), RGB(0, 230, 0), RGB(192, 192, 192), RGB(255, 255, 0)};
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT all {0, 0, kW, kH};
    SetBkMode(s.dc, TRANSPARENT);
    constexpr int kRows = 40, kCols = 25, kCellW = 76, kRowH = 20;
    unsigned page = 0;
    wchar_t buf[32];
    char16_t text[32];
    auto put = [&](HDC dc, const RECT& cell, int n, bool centred) {
        for (int i = 0; i < n; ++i)
            text[i] = char16_t(buf[i]);
        if (centred)
            DrawTextW(dc, text, n, const_cast<RECT*>(&cell), DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        else {
            SIZE size {};
            GetTextExtentPoint32W(dc, text, n, &size);
            ExtTextOutW(dc, cell.right - size.cx, cell.top + (kRowH - size.cy) / 2, ETO_CLIPPED, &cell, text, UINT(n),
                        nullptr);
        }
    };
    for (auto _ : state) {
        if (fresh)
            ++page;
        FillRect(s.dc, &all, black);
        for (int row = 0; row < kRows; ++row) {
            const unsigned k = page * kRows + unsigned(row);
            for (int col = 0; col < kCols; ++col) {
                const RECT cell {col * kCellW + 1, row * kRowH + 30, (col + 1) * kCellW - 1, (row + 1) * kRowH + 30};
                SetTextColor(s.dc, colours[(k + unsigned(col)) % 4]);
                const unsigned v = k * 7919u + unsigned(col) * 104729u;
                if (col == 2) {
                    SelectObject(s.dc, names);
                    const int n = 2 + int(k % 3);
                    for (int i = 0; i < n; ++i)
                        text[i] = char16_t(0x4E00 + ((k * 37u + unsigned(i) * 1013u) % 3000u) * 5u);
                    DrawTextW(s.dc, text, n, const_cast<RECT*>(&cell), DT_SINGLELINE | DT_VCENTER | DT_CENTER);
                    continue;
                }
                SelectObject(s.dc, numbers);
                int n = 0;
                switch (col) {
                case 0: n = swprintf(buf, 32, L"%u", unsigned(row) + 1); break;
                case 1: n = swprintf(buf, 32, L"%06u", 600000u + k % 4000u); break;
                default:
                    switch (col % 4) {
                    case 0: n = swprintf(buf, 32, L"%u.%02u", v % 300u, v / 7u % 100u); break;
                    case 1: n = swprintf(buf, 32, L"%s%u.%02u%%", v % 2 ? L"-" : L"", v % 10u, v / 3u % 100u); break;
                    case 2: n = swprintf(buf, 32, L"%u", v % 9000000u); break;
                    default: n = swprintf(buf, 32, L"%u.%u", v % 100000u, v / 11u % 10u); break;
                    }
                }
                put(s.dc, cell, n, col == 0);
            }
        }
        benchmark::DoNotOptimize(GetPixel(s.dc, 5, 5));
    }
    state.SetLabel(fresh ? "ms per page of new texts" : "ms per page drawn again");
    SelectObject(s.dc, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(numbers);
    DeleteObject(names);
}

void BM_TextPageNew(benchmark::State& state) { TextPage(state, true); }
BENCHMARK(BM_TextPageNew)->Unit(benchmark::kMillisecond);

void BM_TextPageAgain(benchmark::State& state) { TextPage(state, false); }
BENCHMARK(BM_TextPageAgain)->Unit(benchmark::kMillisecond);

// A font's first text: the list's bold numbers drawn in a font made anew each time (a LOGFONT not
// seen before resolves and checks its glyphs afresh), as at the program's first pages.
void BM_FontFirstNumbers(benchmark::State& state)
{
    Surface s;
    SetBkMode(s.dc, TRANSPARENT);
    int made = 0;
    for (auto _ : state) {
        // The orientation is part of the LOGFONT a font is kept by, and changes nothing drawn.
        HFONT font = CreateFontW(16, 0, 0, ++made, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"System");
        HGDIOBJ old = SelectObject(s.dc, font);
        TextOutW(s.dc, 10, 10, u"-12.34%", 7);
        SelectObject(s.dc, old);
        DeleteObject(font);
    }
    state.SetLabel("ms per font's first text");
}
BENCHMARK(BM_FontFirstNumbers)->Unit(benchmark::kMillisecond);

void BM_BitBlt1920x1080(benchmark::State& state)
{
    Surface src, dst;
    for (auto _ : state)
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBlt1920x1080)->Unit(benchmark::kMillisecond);

void BM_XorLines(benchmark::State& state)
{
    Surface s;
    SetROP2(s.dc, R2_XORPEN);
    SelectObject(s.dc, GetStockObject(WHITE_PEN));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            MoveToEx(s.dc, 0, i, nullptr);
            LineTo(s.dc, kW, kH - i);
        }
    }
}
BENCHMARK(BM_XorLines)->Unit(benchmark::kMillisecond);

// A visible 1920x1080 window: the chart drawn through its window DC into the retained image, then
// the toolkit's events handled so the screen shows it.
HWND BenchWindow()
{
    static HWND w = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvBenchWindow";
        RegisterClassW(&wc);
        HWND h = CreateWindowExW(0, u"QvBenchWindow", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0, nullptr);
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        return h;
    }();
    return w;
}

void BM_WindowRepaintShown(benchmark::State& state)
{
    HWND w = BenchWindow();
    HPEN pens[3] = {CreatePen(PS_SOLID, 1, RGB(255, 63, 64)), CreatePen(PS_SOLID, 1, RGB(0, 255, 0)),
                    CreatePen(PS_DOT, 1, RGB(128, 0, 0))};
    HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT all {0, 0, kW, kH};
    for (auto _ : state) {
        HDC dc = GetDC(w);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(225, 225, 225));
        FillRect(dc, &all, black);
        for (int i = 0; i < 5000; ++i) {
            SelectObject(dc, pens[i % 3]);
            int x = (i * 37) % kW, y = (i * 53) % kH;
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, (x + 97 + i % 200) % kW, (y + 61 + i % 150) % kH);
        }
        for (int i = 0; i < 500; ++i)
            TextOutW(dc, (i * 131) % (kW - 80), (i * 29) % (kH - 16), u"上证 3086.25", 10);
        ReleaseDC(w, dc);
        MSG m;
        PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE); // the toolkit copies the image to the screen
    }
    state.SetLabel("ms per repaint shown (Time column)");
    for (HPEN p : pens)
        DeleteObject(p);
    DeleteObject(font);
}
BENCHMARK(BM_WindowRepaintShown)->Unit(benchmark::kMillisecond);

void BM_BitBltMemoryToWindow(benchmark::State& state)
{
    HWND w = BenchWindow();
    Surface src;
    for (auto _ : state) {
        HDC dc = GetDC(w);
        BitBlt(dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
        ReleaseDC(w, dc);
    }
}
BENCHMARK(BM_BitBltMemoryToWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxPlatformShutdown();
    return 0;
}
