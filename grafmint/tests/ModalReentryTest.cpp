// While SetData's message box about EXPMA's offset is up, its modal loop keeps serving timers and
// paints: those must not reach the figure whose data is being set.
#include <gtest/gtest.h>

#include "ChartFixtures.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "testing/UiInput.h"

namespace {

struct Reentry
{
    CATTFigure* figure = nullptr;
    std::vector<UNIKDATA>* other = nullptr;
    int barsSeen = -1;
    FENXIDATA* rowsSeen = nullptr;
    bool drewSomething = false;
    bool ran = false;
    bool boxUp = false;
} g_reentry;

void CALLBACK DuringTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    Reentry& r = g_reentry;
    r.ran = true;
    // A data arrival and a paint, as the loop could deliver them.
    LINE_PARAM p = r.figure->m_param;
    r.figure->SetData(r.other->data(), int(r.other->size()), 7, &p, 0x4853, u"600000", 9, 1);
    r.barsSeen = r.figure->m_nBarCount;
    r.rowsSeen = r.figure->m_pRows;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 100, 60);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 100, 60, 0);
    RECT area {0, 0, 100, 60};
    r.figure->Draw(nullptr, &dc, &area, &r.figure->m_axis);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            r.drewSomething = r.drewSomething || dc.GetPixel(x, y) != 0;
    dc.SelectObject(old);
    r.boxUp = false; // the user closes the box
}

// A box that runs its own message loop until it is closed, as the real one does on a screen.
int ModalBox(HWND, const char16_t*, const char16_t*, UINT, HICON)
{
    g_reentry.boxUp = true;
    MSG msg;
    while (g_reentry.boxUp && GetMessageW(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return IDOK;
}

// What the installed box does offscreen: the default answer at once.
int OffscreenBox(HWND, const char16_t*, const char16_t*, UINT type, HICON) { return qv::MessageBoxDefaultAnswer(type); }

class ModalReentryTest : public ChartWorkFolder
{};

TEST_F(ModalReentryTest, TheOffsetBoxDoesNotLetDataOrPaintIntoTheFigure)
{
    TestDayLine unit;
    std::vector<UNIKDATA> bars = MakeChartBars(50), other = MakeChartBars(20, 3);
    unit.SetAxis(bars);
    CATTFigure f(7, &unit);
    LINE_PARAM p = f.m_param;
    f.SetData(bars.data(), 50, 7, &p, 0x4853, u"600000", 9, 1);
    ASSERT_NE(f.m_pRows, nullptr);
    FENXIDATA* rows = f.m_pRows;
    f.m_property.nBegin[0] = 0;
    g_reentry = Reentry {&f, &other};
    SetTimer(0, 0, 50, &DuringTheBox);
    qv::SetMessageBoxHook(&ModalBox);
    p.lParam[1] = 80;
    f.SetData(bars.data(), 50, 7, &p, 0x4853, u"600000", 9, 1);
    qv::SetMessageBoxHook(&OffscreenBox);
    ASSERT_TRUE(g_reentry.ran);
    EXPECT_EQ(g_reentry.barsSeen, 50); // the arrival inside the box was not taken
    EXPECT_EQ(g_reentry.rowsSeen, rows);
    EXPECT_FALSE(g_reentry.drewSomething); // nor the paint
    EXPECT_EQ(f.m_param.lParam[1], 0);
    EXPECT_EQ(f.m_nBarCount, 50);
    // Afterwards the figure takes data again.
    f.SetData(other.data(), 20, 7, &p, 0x4853, u"600000", 9, 1);
    EXPECT_EQ(f.m_nBarCount, 20);
}

} // namespace
