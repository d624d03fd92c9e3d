// The window calls the layout framework, the list controls and the charts make: stacking by the
// class library's special positions, window rectangles from client rectangles, the desktop's
// geometry, a paint that hands WM_PAINT to the default procedure between a paint DC and a memory
// buffer, the list-view records, WM_MEASUREITEM, the resource exception and moving the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Exceptions.h"
#include "platform/Wnd.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

} // namespace

TEST(UiAuditStacking, SpecialPositionsReorderSiblingsAndKeepTipsInactive)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND a = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1);
    HWND b = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)2);
    HWND c = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)3);
    CWnd* wa = CWnd::FromHandle(a);
    CWnd* wc = CWnd::FromHandle(c);
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

    // The list puts its header first; a sibling sent to the bottom comes last; a window put
    // after another follows it.
    ASSERT_TRUE(wa->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, keep));
    EXPECT_EQ(Children(top).front(), a);
    ASSERT_TRUE(wa->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, keep));
    EXPECT_EQ(Children(top).back(), a);
    EXPECT_EQ(GetWindow(top, GW_CHILD) ? GetWindow(GetWindow(top, GW_CHILD), GW_HWNDLAST) : 0, a);
    ASSERT_TRUE(wc->SetWindowPos(CWnd::FromHandle(a), 0, 0, 0, 0, keep));
    std::vector<HWND> order = Children(top);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], c);
    EXPECT_EQ(order[0], b);

    // The tip: a top-most tool window placed and shown without taking the activation.
    CWnd tip;
    ASSERT_TRUE(tip.CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED, AfxRegisterWndClass(CS_SAVEBITS),
                             nullptr, WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0));
    EXPECT_TRUE(tip.SetLayeredWindowAttributes(0, 224, LWA_ALPHA));
    HWND active = GetActiveWindow();
    ASSERT_TRUE(tip.SetWindowPos(&CWnd::wndTopMost, 30, 40, 200, 64, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOPMOST);
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(30, 40, 230, 104));
    ASSERT_TRUE(tip.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, keep));
    EXPECT_FALSE(tip.GetExStyle() & WS_EX_TOPMOST);
    tip.DestroyWindow();
    DestroyWindow(top);
}

TEST(UiAuditGeometry, WindowRectanglesFromClientRectangles)
{
    struct Case
    {
        const char* name;
        DWORD style, exStyle;
        UINT adjust;
        int grow; // on every side
        int extraRight, extraBottom;
    };
    int sb = GetSystemMetrics(SM_CXVSCROLL);
    const Case cases[] = {
        {"plain child view", WS_CHILD, 0, CWnd::adjustBorder, 0, 0, 0},
        {"bordered", WS_CHILD | WS_BORDER, 0, CWnd::adjustBorder, 1, 0, 0},
        {"client edge left out", WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, CWnd::adjustBorder, 1, 0, 0},
        {"client edge counted", WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, CWnd::adjustOutside, 3, 0, 0},
        {"scroll bars outside", WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, CWnd::adjustOutside, 0, sb,
         GetSystemMetrics(SM_CYHSCROLL)},
    };
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CWnd w;
        ASSERT_TRUE(w.CreateEx(k.exStyle, AfxRegisterWndClass(0), nullptr, k.style | WS_VISIBLE, CRect(0, 0, 50, 50),
                               CWnd::FromHandle(top), 9));
        CRect rc(10, 20, 110, 70);
        w.CalcWindowRect(&rc, k.adjust);
        EXPECT_EQ(rc, CRect(10 - k.grow, 20 - k.grow, 110 + k.grow + k.extraRight, 70 + k.grow + k.extraBottom));
        if (k.adjust == CWnd::adjustOutside) {
            // A window of that rectangle has the client area asked for.
            w.MoveWindow(&rc);
            CRect client;
            w.GetClientRect(&client);
            EXPECT_EQ(client.Size(), CSize(100, 50));
        }
        w.DestroyWindow();
    }
    RECT r {0, 0, 40, 30};
    EXPECT_TRUE(AdjustWindowRectEx(&r, WS_CHILD | WS_DLGFRAME, FALSE, WS_EX_STATICEDGE));
    EXPECT_EQ(CRect(r), CRect(-4, -4, 44, 34));
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
    DestroyWindow(top);
}

TEST(UiAuditGeometry, TheDesktopIsTheScreen)
{
    // The tip window flips at the desktop's right and bottom edges.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(cx, 0);
    ASSERT_GT(cy, 0);
    CRect client, window;
    CWnd* desktop = CWnd::GetDesktopWindow();
    ASSERT_TRUE(desktop);
    desktop->GetClientRect(&client);
    desktop->GetWindowRect(&window);
    EXPECT_EQ(client, CRect(0, 0, cx, cy));
    EXPECT_EQ(window.Size(), CSize(cx, cy));
    RECT r;
    EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &r));
    EXPECT_EQ(CRect(r), client);
}

namespace {

// A body that paints as the stock list does: a paint DC with the header strip excluded, a memory
// buffer, WM_PAINT handed to the default procedure with the buffer's DC, then the buffer copied.
class CBufferedBody : public CWnd
{
public:
    COLORREF fill = RGB(200, 30, 40);
    int paints = 0;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        CRect client;
        GetClientRect(&client);
        CRect box;
        dc.GetClipBox(&box);
        if (!box.IntersectRect(&box, &client))
            return;
        dc.ExcludeClipRect(0, 0, client.Width(), 10);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        CBitmap* old = mem.SelectObject(&bmp);
        mem.FillSolidRect(&client, fill);
        DefWindowProc(WM_PAINT, (WPARAM)mem.GetSafeHdc(), 0);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBufferedBody, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

} // namespace

TEST(UiAuditPaint, DefaultProcedureInsideAPaintLeavesThePaintDcWhole)
{
    for (UINT classStyle : {UINT(CS_DBLCLKS | CS_OWNDC), UINT(CS_DBLCLKS)}) {
        SCOPED_TRACE(classStyle);
        MessageRecorder rec;
        HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
        CBufferedBody body;
        ASSERT_TRUE(body.Create(AfxRegisterWndClass(classStyle, 0, (HBRUSH)GetStockObject(BLACK_BRUSH)), u"listctrl",
                                WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 30), CWnd::FromHandle(top), 1));
        for (COLORREF fill : {RGB(200, 30, 40), RGB(20, 180, 60)}) {
            body.fill = fill;
            body.Invalidate(FALSE);
            body.UpdateWindow();
            auto px = ClientPixels(body.m_hWnd);
            ASSERT_EQ(px.size(), 40u * 30u);
            uint32_t want = (uint32_t(GetRValue(fill)) << 16) | (uint32_t(GetGValue(fill)) << 8) | GetBValue(fill);
            EXPECT_EQ(px[20 * 40 + 5] & 0xFFFFFF, want);  // the rows area
            EXPECT_EQ(px[29 * 40 + 39] & 0xFFFFFF, want); // its last pixel
            EXPECT_NE(px[5 * 40 + 5] & 0xFFFFFF, want);   // the header strip was kept out
        }
        EXPECT_GE(body.paints, 2);
        // A later paint from the loop sees an empty update region again.
        PumpMessages();
        RECT upd;
        EXPECT_FALSE(body.GetUpdateRect(&upd));
        body.DestroyWindow();
        DestroyWindow(top);
    }
}

// A private DC keeps the clip its paints leave (the header strip excluded) from one paint to the
// next: once the window grows, a paint still reaches its whole client area less that strip.
TEST(UiAuditPaint, AnOwnDcExcludingAStripPaintsAllOfAWindowThatGrew)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    SetWindowPos(top, 0, 0, 0, 200, 200, SWP_NOZORDER | SWP_NOMOVE);
    CBufferedBody body;
    ASSERT_TRUE(body.Create(AfxRegisterWndClass(CS_DBLCLKS | CS_OWNDC, 0, (HBRUSH)GetStockObject(BLACK_BRUSH)),
                            u"listctrl", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 30), CWnd::FromHandle(top), 1));
    body.UpdateWindow();
    body.MoveWindow(0, 0, 120, 90);
    body.fill = RGB(20, 180, 60);
    body.Invalidate(FALSE);
    body.UpdateWindow();
    auto px = ClientPixels(body.m_hWnd);
    ASSERT_EQ(px.size(), 120u * 90u);
    const uint32_t want = 0x14B43C;
    EXPECT_EQ(px[20 * 120 + 5] & 0xFFFFFF, want);   // inside the old size
    EXPECT_EQ(px[60 * 120 + 100] & 0xFFFFFF, want); // beyond it
    EXPECT_EQ(px[89 * 120 + 119] & 0xFFFFFF, want); // the last pixel
    EXPECT_NE(px[5 * 120 + 100] & 0xFFFFFF, want);  // the strip, also where it grew
    body.DestroyWindow();
    DestroyWindow(top);
}

namespace {

// A parent as the list's owner sees it: list-view click notifications from a child of id 0,
// WM_MEASUREITEM, and a header that answers HDM_LAYOUT.
class CListOwner : public CWnd
{
public:
    int row = -2;
    UINT code = 0;
    UINT measuredFor = 0;

protected:
    afx_msg void OnClick(NMHDR* nm, LRESULT* result)
    {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
        row = lv->iItem;
        code = nm->code;
        *result = 0;
    }
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis)
    {
        measuredFor = UINT(id);
        mis->itemHeight = 20;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListOwner, CWnd)
ON_NOTIFY(NM_CLICK, 0, &CListOwner::OnClick)
ON_NOTIFY(NM_RCLICK, 0, &CListOwner::OnClick)
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

class CHeaderStrip : public CWnd
{
public:
    int height = 20;

protected:
    afx_msg LRESULT OnHdmLayout(WPARAM, LPARAM lParam)
    {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        RECT* rc = layout->prc;
        WINDOWPOS* wp = layout->pwpos;
        wp->hwnd = m_hWnd;
        wp->hwndInsertAfter = 0;
        wp->x = rc->left;
        wp->y = rc->top;
        wp->cx = rc->right - rc->left;
        wp->cy = height;
        wp->flags = SWP_NOZORDER | SWP_NOACTIVATE;
        rc->top += height;
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHeaderStrip, CWnd)
ON_MESSAGE(HDM_LAYOUT, &CHeaderStrip::OnHdmLayout)
END_MESSAGE_MAP()

} // namespace

TEST(UiAuditListRecords, NotificationsMeasureItemAndHeaderLayout)
{
    CListOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, 0, 0));
    CHeaderStrip header;
    ASSERT_TRUE(
        header.Create(AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(0, IDC_ARROW), (HBRUSH)GetStockObject(BLACK_BRUSH)),
                      u"headerctrl", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &owner, 1));

    for (auto [code, row] : {std::pair<UINT, int> {NM_CLICK, 3}, {NM_RCLICK, -1}}) {
        NMLISTVIEW nm {};
        nm.hdr.hwndFrom = header.m_hWnd;
        nm.hdr.idFrom = 0;
        nm.hdr.code = code;
        nm.iItem = row;
        owner.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
        EXPECT_EQ(owner.code, code);
        EXPECT_EQ(owner.row, row);
    }

    MEASUREITEMSTRUCT mis {};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = 1;
    EXPECT_EQ(owner.SendMessage(WM_MEASUREITEM, 1, (LPARAM)&mis), TRUE);
    EXPECT_EQ(owner.measuredFor, 1u);
    EXPECT_EQ(mis.itemHeight, 20u);

    // The list lays its header out through HDM_LAYOUT and places it where the answer says.
    CRect area(0, 0, 180, 120);
    WINDOWPOS wp {};
    HDLAYOUT layout {&area, &wp};
    ASSERT_EQ(header.SendMessage(HDM_LAYOUT, 0, (LPARAM)&layout), 1);
    EXPECT_EQ(area.top, 20);
    ASSERT_TRUE(header.SetWindowPos(CWnd::FromHandle(wp.hwndInsertAfter), wp.x, wp.y, wp.cx, wp.cy, wp.flags));
    CRect hr;
    header.GetClientRect(&hr);
    EXPECT_EQ(hr, CRect(0, 0, 180, 20));

    // A window whose class keeps no font answers WM_GETFONT with none.
    EXPECT_EQ(header.GetFont(), nullptr);
    owner.DestroyWindow();
}

TEST(UiAuditResources, TipClassRegistrationAndTheResourceException)
{
    // Registered once per process; a second registration of the same class is no failure.
    WNDCLASSW wc {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
    wc.lpszClassName = u"QvAuditTipWnd";
    EXPECT_TRUE(AfxRegisterClass(&wc));
    EXPECT_TRUE(AfxRegisterClass(&wc));
    WNDCLASSW found {};
    EXPECT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), u"QvAuditTipWnd", &found));
    EXPECT_EQ(found.style, UINT(CS_SAVEBITS));

    // The system background brush (colour index + 1) erases with the info colour.
    CWnd tip;
    ASSERT_TRUE(tip.CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"QvAuditTipWnd", nullptr, WS_POPUP, CRect(0, 0, 0, 0),
                             nullptr, 0));
    tip.SetWindowPos(&CWnd::wndTop, 0, 0, 20, 10, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    tip.UpdateWindow();
    auto px = ClientPixels(tip.m_hWnd);
    ASSERT_FALSE(px.empty());
    COLORREF info = GetSysColor(COLOR_INFOBK);
    EXPECT_EQ(px[5 * 20 + 5] & 0xFFFFFF,
              (uint32_t(GetRValue(info)) << 16) | (uint32_t(GetGValue(info)) << 8) | GetBValue(info));
    tip.DestroyWindow();

    // When registration fails the class library's resource exception is raised.
    bool caught = false;
    try {
        AfxThrowResourceException();
    } catch (CResourceException* e) {
        caught = true;
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSimpleException)));
        WCHAR text[80] = {};
        EXPECT_TRUE(e->GetErrorMessage(text, 80));
        EXPECT_NE(text[0], 0);
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

TEST(UiAuditInput, MovingThePointerMovesTheMouseOverAWindow)
{
    // The chart pane puts the pointer on the selected bar and expects the move that follows.
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    SetWindowPos(top, 0, 100, 80, 120, 90, SWP_NOZORDER);
    PumpMessages();
    POINT p {30, 20};
    ClientToScreen(top, &p);
    rec.Clear();
    ASSERT_TRUE(SetCursorPos(p.x, p.y));
    PumpMessages();
    POINT now {};
    GetCursorPos(&now);
    EXPECT_EQ(now.x, p.x);
    EXPECT_EQ(now.y, p.y);
    auto moves = rec.MessagesOf(top);
    int count = 0;
    LPARAM last = 0;
    for (const auto& m : moves)
        if (m.message == WM_MOUSEMOVE) {
            ++count;
            last = m.lParam;
        }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(last, MAKELPARAM(30, 20));
    DestroyWindow(top);
}
