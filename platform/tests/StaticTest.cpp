// The static control: a notify-style static tells its parent of clicks and double clicks through
// WM_COMMAND, one without the style tells nothing; text is drawn on the parent's WM_CTLCOLORSTATIC
// brush; a bitmap static sizes itself to its image and shows it; CStatic is the same window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Static.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// One WM_COMMAND as the parent receives it: wParam carries the control's id in its low word and
// the notification code in its high word, and lParam carries the control's window.
struct Command
{
    int id;
    int code;
    HWND from;
};

// Other messages the parent got are skipped. The tests index the result, so it has to keep the
// order in which the messages were recorded.
std::vector<Command> CommandsOf(const MessageRecorder& rec, HWND parent)
{
    std::vector<Command> out;
    for (const auto& m : rec.MessagesOf(parent))
        if (m.message == WM_COMMAND)
            out.push_back({LOWORD(m.wParam), HIWORD(m.wParam), (HWND)m.lParam});
    return out;
}

HWND MakeParent(MessageRecorder& rec, COLORREF back = RGB(0, 0, 128))
{
    HWND parent = rec.Create(0, WS_POPUP | WS_VISIBLE);
    SetWindowPos(parent, 0, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
    // The brush is static because the handler below uses it long after this function has returned.
    // Each call deletes the brush of the call before, so only one parent from here can be in use
    // at a time.
    static HBRUSH brush = 0;
    if (brush)
        DeleteObject(brush);
    brush = CreateSolidBrush(back);
    // Only WM_CTLCOLORSTATIC is answered here. Its wParam is the static's DC, which gets yellow
    // text and a background colour equal to the brush, so that the cells behind the letters match
    // the rest of the field.
    rec.SetHandler([back](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_CTLCOLORSTATIC)
            return false;
        SetTextColor((HDC)wp, RGB(255, 255, 0));
        SetBkColor((HDC)wp, back);
        r = (LRESULT)brush;
        return true;
    });
    return parent;
}

} // namespace

TEST(Static, ClicksReachTheParentOnlyWithNotify)
{
    struct Case
    {
        DWORD style;
        bool dbl;
        std::vector<int> codes;
    } cases[] = {
        {SS_NOTIFY, false, {STN_CLICKED}},
        {SS_NOTIFY, true, {STN_CLICKED, STN_DBLCLK}},
        {0, false, {}},
        {0, true, {}},
    };
    // A double click is expected to give two commands, STN_CLICKED for the first press and then
    // STN_DBLCLK. Without SS_NOTIFY the expected list is empty.
    for (const auto& c : cases) {
        MessageRecorder rec;
        HWND parent = MakeParent(rec);
        HWND s = CreateWindowExW(0, WC_STATICW, u"价格", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 80, 20, parent,
                                 (HMENU)(UINT_PTR)42, 0, nullptr);
        ASSERT_TRUE(s);
        PumpMessages();
        // Whatever creating and showing the windows sent is dropped, so that only the click's
        // messages are counted.
        rec.Clear();
        if (c.dbl)
            DoubleClick(s, 5, 5);
        else
            Click(s, 5, 5);
        auto cmds = CommandsOf(rec, parent);
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(cmds.size(), c.codes.size()) << "style " << c.style << " dbl " << c.dbl;
        for (size_t i = 0; i < cmds.size(); ++i) {
            EXPECT_EQ(cmds[i].code, c.codes[i]);
            EXPECT_EQ(cmds[i].id, 42);
            EXPECT_EQ(cmds[i].from, s);
        }
        DestroyWindow(parent);
    }
}

TEST(Static, EnablingANotifyStaticTellsTheParent)
{
    MessageRecorder rec;
    HWND parent = MakeParent(rec);
    HWND s = CreateWindowExW(0, WC_STATICW, u"x", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 50, 20, parent, (HMENU)7, 0,
                             nullptr);
    rec.Clear();
    EnableWindow(s, FALSE);
    EnableWindow(s, TRUE);
    auto cmds = CommandsOf(rec, parent);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].code, STN_DISABLE);
    EXPECT_EQ(cmds[1].code, STN_ENABLE);
    DestroyWindow(parent);
}

TEST(Static, TextIsDrawnOnTheParentsBrushAndFollowsSetText)
{
    MessageRecorder rec;
    HWND parent = MakeParent(rec, RGB(0, 0, 128));
    CStatic st;
    ASSERT_TRUE(st.Create(u"", WS_VISIBLE | SS_CENTER, CRect(10, 10, 190, 40), CWnd::FromHandle(parent), 3));
    CFont font;
    font.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    st.SetFont(&font);
    EXPECT_EQ(st.GetFont()->GetSafeHandle(), font.GetSafeHandle());
    PumpMessages();
    // A COLORREF holds red in its lowest byte, the pixels hold it in the third, so the channels
    // are swapped before comparing: RGB(0, 0, 128) is 0x800000 as a COLORREF and 0x000080 as a
    // pixel.
    auto count = [&](COLORREF want) {
        auto px = ClientPixels(st);
        uint32_t rgb = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
        return std::count(px.begin(), px.end(), rgb);
    };
    // The static is 180 by 30, or 5400 pixels, and more than nine tenths of them, 4860, must show
    // the parent's brush while the text is empty.
    EXPECT_GT(count(RGB(0, 0, 128)), 180 * 30 * 9 / 10);
    EXPECT_EQ(count(RGB(255, 255, 0)), 0);
    st.SetWindowText(u"Quotaris 行情");
    PumpMessages();
    EXPECT_GT(count(RGB(255, 255, 0)), 20) << "the new text is drawn in the parent's text colour";
    SaveWindowPng(parent, "Static_text");
    DestroyWindow(parent);
}

TEST(Static, BitmapStaticTakesTheImageSizeAndShowsIt)
{
    MessageRecorder rec;
    HWND parent = MakeParent(rec);
    CBitmap bm;
    ASSERT_TRUE(bm.CreateBitmap(16, 8, 1, 32, nullptr));
    {
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap* old = mem.SelectObject(&bm);
        mem.FillSolidRect(0, 0, 16, 8, RGB(200, 30, 40));
        // The bitmap is selected out before the DC goes, since GDI lets a bitmap be in only one DC
        // at a time and the static has yet to draw it.
        mem.SelectObject(old);
    }
    CStatic st;
    ASSERT_TRUE(st.Create(nullptr, WS_VISIBLE | SS_BITMAP, CRect(5, 5, 100, 100), CWnd::FromHandle(parent)));
    // SetBitmap answers the image held before: none at first, and bm when it is taken away at the
    // end.
    EXPECT_EQ(st.SetBitmap(bm), (HBITMAP)0);
    EXPECT_EQ(st.GetBitmap(), (HBITMAP)bm);
    CRect rc;
    st.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 16);
    EXPECT_EQ(rc.Height(), 8);
    PumpMessages();
    auto px = ClientPixels(st);
    ASSERT_EQ(px.size(), 16u * 8u);
    // RGB(200, 30, 40) is C8, 1E, 28 in hex, with red highest in a pixel. The first and last
    // pixels together show that the image reaches both corners.
    EXPECT_EQ(px[0], 0xC81E28u);
    EXPECT_EQ(px.back(), 0xC81E28u);
    EXPECT_EQ(st.SetBitmap(0), (HBITMAP)bm);
    DestroyWindow(parent);
}
