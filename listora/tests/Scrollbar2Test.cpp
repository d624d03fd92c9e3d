// The skinned scroll bars: a held arrow sends nothing for 250 ms, then a step every 50 ms, and
// one more on release over the arrow; a drag of the thumb to the end sends the last row; a click
// in the horizontal track jumps to the column under the pointer; no rows put the thumb under the
// up arrow; the horizontal bar's held zones repeat with its own codes. Pictures of both bars at
// rest and dragged.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "listora/Scrollbar2.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

namespace {

struct Step
{
    UINT message;
    int code;
    int value;
    double ms; // after the press
};

class Bars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent = rec.Create(0, WS_POPUP | WS_VISIBLE);
        SetWindowPos(parent, 0, 0, 0, 320, 240, SWP_NOZORDER | SWP_NOMOVE);
        rec.SetHandler([this](HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
            if (h == parent && (msg == WM_VSCROLLBAR2 || msg == WM_HSCROLLBAR2))
                steps.push_back(
                    {msg, (int)wp, (int)lp, std::chrono::duration<double, std::milli>(Clock::now() - pressed).count()});
            return false;
        });
        CWnd* p = CWnd::FromHandle(parent);
        ASSERT_TRUE(v.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(300, 0, 312, 228), p, 0xFFFF));
        ASSERT_TRUE(h.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 228, 300, 240), p, 0xFFFF));
        v.SetTarget(p);
        h.SetTarget(p);
        v.SetCount(100);
        v.SetPageSize(10);
        v.SetThumbLength(40);
        v.UpdateThumbPosition(0);
        h.SetCount(20);
        h.SetThumbLength(50);
        h.UpdateThumbPosition(0);
        PumpMessages();
    }
    void TearDown() override { DestroyWindow(parent); }

    MessageRecorder rec;
    HWND parent = 0;
    CScrollbar2 v {SB_VERT};
    CScrollbar2 h {SB_HORZ};
    std::vector<Step> steps;
    Clock::time_point pressed;
};

} // namespace

TEST_F(Bars, AHeldArrowWaitsThenRepeatsAndStepsOnceMoreOnRelease)
{
    pressed = Clock::now();
    MouseDown(v, 6, 222);
    qvtest::PumpFor(200);
    EXPECT_TRUE(steps.empty()) << "nothing for 250 ms";
    qvtest::PumpFor(250);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_GE(steps[0].ms, 250.0);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].code, 5);
        EXPECT_EQ(steps[i].value, 1);
        if (i > 0) {
            EXPECT_GE(steps[i].ms - steps[i - 1].ms, 45.0) << "a step every 50 ms";
        }
    }
    size_t held = steps.size();
    MouseUp(v, 6, 222);
    ASSERT_EQ(steps.size(), held + 1);
    EXPECT_EQ(steps.back().code, 5);
    // A click is one step, on release; released elsewhere it is none.
    steps.clear();
    Click(v, 6, 5);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].code, 4);
    EXPECT_EQ(steps[0].value, 1);
    steps.clear();
    MouseDown(v, 6, 5);
    MouseMove(v, 6, 100, true);
    MouseUp(v, 6, 100);
    EXPECT_TRUE(steps.empty());
}

TEST_F(Bars, PageZonesStepByPagesAndStopWhenTheThumbArrives)
{
    // The target moves the thumb as a list would.
    int top = 0;
    rec.SetHandler([&](HWND hw, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
        if (hw == parent && msg == WM_VSCROLLBAR2) {
            steps.push_back({msg, (int)wp, (int)lp, 0});
            if (wp == 5 && lp == 2)
                v.UpdateThumbPosition(top = std::min(top + 9, 99));
        }
        return false;
    });
    pressed = Clock::now();
    MouseDown(v, 6, 120);
    qvtest::PumpFor(900);
    size_t atStop = steps.size();
    qvtest::PumpFor(200);
    EXPECT_EQ(steps.size(), atStop) << "the repeat stopped under the pointer";
    EXPECT_GE(atStop, 2u);
    MouseUp(v, 6, 120);
    for (auto& s : steps) {
        EXPECT_EQ(s.code, 5);
        EXPECT_EQ(s.value, 2);
    }
}

TEST_F(Bars, DraggingTheThumbToTheEndSendsTheLastRow)
{
    SaveWindowPng(parent, "Scrollbars_at_rest");
    Drag(v, 6, 20, 6, 400);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().code, 6);
    EXPECT_EQ(steps.back().value, 99);
    MouseDown(v, 6, 200);
    MouseMove(v, 6, 120, true);
    SaveWindowPng(parent, "Scrollbars_vertical_dragged");
    MouseUp(v, 6, 120);
    MouseDown(h, 30, 6);
    MouseMove(h, 150, 6, true);
    SaveWindowPng(parent, "Scrollbars_horizontal_dragged");
    MouseUp(h, 150, 6);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().message, (UINT)WM_HSCROLLBAR2);
    EXPECT_EQ(steps.back().code, 3);
}

// The horizontal bar's held zones repeat as the vertical bar's do, with its own codes: left 1,
// right 2, the value 1 from an arrow and 2 from the track; released in the track it jumps.
TEST_F(Bars, HeldHorizontalZonesRepeatWithTheirOwnCodes)
{
    struct Case
    {
        int x;
        int code, value;
    } cases[] = {{3, 1, 1}, {295, 2, 1}, {200, 2, 2}};
    for (const Case& c : cases) {
        steps.clear();
        pressed = Clock::now();
        MouseDown(h, c.x, 6);
        qvtest::PumpFor(400);
        MouseUp(h, c.x, 6);
        ASSERT_GE(steps.size(), 2u) << c.x;
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            EXPECT_EQ(steps[i].message, (UINT)WM_HSCROLLBAR2) << c.x;
            EXPECT_EQ(steps[i].code, c.code) << c.x;
            EXPECT_EQ(steps[i].value, c.value) << c.x;
            EXPECT_GE(steps[i].ms, 250.0) << c.x;
        }
        EXPECT_EQ(steps.back().code, c.value == 1 ? c.code : 3) << "the release at " << c.x;
    }
}

TEST_F(Bars, AClickInTheHorizontalTrackJumpsToTheColumnUnderThePointer)
{
    Click(h, 200, 6);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].code, 3);
    // Thumb middle at the pointer: left = 175, column = (175 - 12) * 19 / (300 - 24 - 50).
    EXPECT_EQ(steps[0].value, (175 - 12) * 19 / (300 - 24 - 50));
    steps.clear();
    Click(h, 295, 6);
    Click(h, 3, 6);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].code, 2);
    EXPECT_EQ(steps[1].code, 1);
}

TEST_F(Bars, NoRowsAndFullThumbsDivideByNothing)
{
    v.SetCount(0);
    v.UpdateThumbPosition(0);
    EXPECT_EQ(v.GetThumbStart(), 12) << "just below the up arrow";
    v.SetThumbLength(228 - 24);
    v.UpdateThumbPosition(5);
    EXPECT_EQ(v.GetThumbStart(), 12);
    Drag(v, 6, 50, 6, 100); // a thumb filling the track: row 0, no division by zero
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().value, 0);
    h.SetCount(0);
    h.UpdateThumbPosition(0);
    EXPECT_EQ(h.GetThumbStart(), 12);
}
