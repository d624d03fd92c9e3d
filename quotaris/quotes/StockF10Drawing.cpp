// The F10 unit's screen side: layout, painting, keys, wheel, mouse and scroll bar.
#include <algorithm>
#include <cstring>

#include "platform/Input.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/WebHelpers.h"
#include "tickvault/CommonFun.h"

namespace {
// The two rows of tabs, 20 pixels each, fill this height. RecalcLayout has the 20 as a literal, so
// both must change together.
constexpr int kHeaderHeight = 40;
constexpr int kRowHeight = 22;
constexpr int kMaxRows = 50;
constexpr UINT_PTR kHoldTimer = 1;
} // namespace

// Turns a row height into the height given to CreateMatchFont, in steps from 13 to 23 and by nine
// tenths elsewhere, cut to a whole number: 22 gives 16, 28 gives 25, 12 gives 10.
int CStockF10Wnd::MapFontHeight(int x)
{
    if (x >= 19 && x <= 23)
        return 16;
    if (x == 17 || x == 18)
        return 14;
    if (x >= 13 && x <= 16)
        return 12;
    return x * 9 / 10;
}

int CStockF10Wnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_pScroll = new CVerticalScrollbar2;
    m_pScroll->Create(u"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_pScroll->SetTarget(this);
    m_penBorder.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    return 0;
}

void CStockF10Wnd::OnDestroy()
{
    // The child window goes before the object that wraps it. The null pointers matter afterwards:
    // layout and scroll bar updates test m_pScroll, and the destructor deletes the same three
    // pointers.
    if (m_pScroll != nullptr) {
        m_pScroll->DestroyWindow();
        delete m_pScroll;
        m_pScroll = nullptr;
    }
    delete m_pTextFont;
    m_pTextFont = nullptr;
    delete m_pHeaderFont;
    m_pHeaderFont = nullptr;
    CBaseUnitWnd::OnDestroy();
}

void CStockF10Wnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // A minimized window reports a size of zero; skipping it keeps the last usable rectangles,
    // rows and fonts.
    if (cx > 0 && cy > 0)
        RecalcLayout(cx, cy);
}

void CStockF10Wnd::RecalcLayout(int cx, int cy)
{
    const int L = 0, T = 0, R = cx, B = cy;
    m_rcName.SetRect(L, T, L + int(0.15 * (R - L)), T + kHeaderHeight);
    const double w = (R - L) * 0.85 / 8;
    // Two rows of eight tabs share the 85 percent of the width right of the name. With cx 1000 the
    // name ends at 150 and w is 106.25, so tab 0 spans 150 to 256, tab 1 spans 256 to 362, and tab
    // 8 lies under tab 0.
    for (int i = 0; i < F10_TABS; ++i) {
        const int col = i % 8;
        const int top = i < 8 ? T : T + 20;
        m_rcTabs[i].SetRect(int(m_rcName.right + w * col), top, int(m_rcName.right + w * (col + 1)), top + 20);
    }
    const int sw = m_pScroll != nullptr ? m_pScroll->GetWidth() : 12;
    m_rcScroll.SetRect(R - sw, T + kHeaderHeight, R, B);
    m_rcText.SetRect(L, T, R - sw, B);
    int rows = std::max((B - (T + kHeaderHeight)) / kRowHeight, 0);
    rows = std::min(rows, kMaxRows);
    m_pager.rows = rows;
    m_rows.clear();
    if (rows > 0) {
        const int h = B - T - 50;
        // Stores one rectangle more than the page has rows. With B at 490 there are 20 rows and h
        // is 440, so row 0 spans 50 to 72, row 19 ends at 490 and the extra row 20 starts below
        // the window. OnTimer counts on this extra entry.
        for (int i = 0; i <= rows; ++i)
            m_rows.emplace_back(L + m_nLeftMargin, T + 50 + h * i / rows, m_rcText.right, T + 50 + h * (i + 1) / rows);
    }
    if (m_pScroll != nullptr && m_pScroll->m_hWnd) {
        m_pScroll->SetHeight(m_rcScroll.Height());
        m_pScroll->MoveWindow(&m_rcScroll);
    }
    CClientDC dc(this);
    CRect textRect = rows > 0 ? m_rows[0] : CRect(L, T, R, T + kRowHeight);
    textRect.bottom = textRect.top + MapFontHeight(textRect.Height());
    CCommonFun::CreateMatchFont(&dc, &m_pTextFont, textRect, u"宋体", u"股票", false, false);
    CRect nameRect = m_rcName;
    nameRect.top = T + 6;
    nameRect.bottom = T + 6 + MapFontHeight(28);
    CCommonFun::CreateMatchFont(&dc, &m_pHeaderFont, nameRect, u"楷体_GB2312", u"股票名称", false, false);
    ResetLineCache(); // widths are of the old font
    UpdateScrollBar();
}

void CStockF10Wnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || !m_pScroll->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int track = client.Height() - 2 * m_pScroll->GetWidth();
    const int lines = m_lines.GetCount();
    if (lines == 0 || m_pager.rows <= 0) {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(lines == 0 ? 0 : lines);
        return;
    }
    const int pages = m_pager.Pages();
    m_pScroll->SetCount(lines);
    if (lines > pages) {
        m_pScroll->SetThumbLength(std::max(track * pages / lines, 10));
        m_pScroll->SetPageSize(pages);
    }
    m_pScroll->UpdateThumbPosition(m_pager.first);
}

void CStockF10Wnd::CustomDraw(CPaintDC* dc)
{
    CRect clip, meet;
    dc->GetClipBox(&clip);
    if (!meet.IntersectRect(&clip, &m_rcText))
        return;
    CRect client;
    GetClientRect(&client);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    if (m_bmpPaint.GetSafeHandle() == 0 || m_szPaint != client.Size()) {
        m_bmpPaint.DeleteObject();
        m_bmpPaint.CreateCompatibleBitmap(dc, client.Width(), client.Height());
        m_szPaint = client.Size();
    }
    CBitmap* oldBmp = mem.SelectObject(&m_bmpPaint);
    mem.FillSolidRect(&client, RGB(0, 0, 0));
    DrawHeader(&mem);
    // Rows outside the clip box stay black in the bitmap. Copying the whole picture does not blank
    // them on screen, because the paint DC limits output to the region being repainted.
    DrawLines(&mem, clip);
    // The tabs reach the right edge; below them the scroll bar paints itself.
    dc->BitBlt(0, 0, client.Width(), kHeaderHeight, &mem, 0, 0, SRCCOPY);
    dc->BitBlt(0, kHeaderHeight, m_rcText.Width(), client.Height() - kHeaderHeight, &mem, 0, kHeaderHeight, SRCCOPY);
    // The bitmap outlives mem, so it must be deselected: GDI cannot delete a bitmap that is still
    // selected into a DC, nor select it into a second one.
    mem.SelectObject(oldBmp);
}

void CStockF10Wnd::DrawHeader(CDC* dc)
{
    auto frame = [&](const CRect& rc) {
        CPen* oldPen = dc->SelectObject(&m_penBorder);
        CBrush* oldBrush = (CBrush*)dc->SelectStockObject(NULL_BRUSH);
        // Rectangle leaves out the right and bottom edges, so the extra pixel puts those lines on
        // the next tab's left and top edges and neighbours share one border. The null brush keeps
        // the background already filled.
        dc->Rectangle(rc.left, rc.top, rc.right + 1, rc.bottom + 1);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    };
    dc->FillSolidRect(&m_rcName, RGB(0, 0, 0));
    frame(m_rcName);
    // One byte longer than the field and zeroed, so the copy ends in a zero even when the name
    // fills all of m_quote.name.
    char name[sizeof m_quote.name + 1] = {};
    memcpy(name, m_quote.name, sizeof m_quote.name);
    CFont* oldFont = dc->SelectObject(m_pHeaderFont != nullptr ? m_pHeaderFont : &CCommonFun::m_fnWordHeight16);
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(RGB(255, 255, 0));
    dc->SetBkColor(RGB(0, 0, 0));
    CRect rc = m_rcName;
    dc->DrawText(GbkToWide(name), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(m_pTextFont != nullptr ? m_pTextFont : &CCommonFun::m_fnWordHeight14);
    if (!m_strCurCode.IsEmpty()) {
        const F10_TABLE& table = GetCategoryTable(m_wCurMarket, m_strCurCode);
        for (size_t i = 0; i < table.size() && i < F10_TABS; ++i) {
            const COLORREF back = table[i].nCategory == m_nCategory ? RGB(0, 0, 128) : RGB(48, 48, 48);
            dc->FillSolidRect(&m_rcTabs[i], back);
            frame(m_rcTabs[i]);
            dc->SetTextColor(RGB(0, 255, 255));
            dc->SetBkColor(back);
            CRect tab = m_rcTabs[i];
            dc->DrawText(GbkToWide(table[i].szTitle), &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    dc->SelectObject(oldFont);
}

void CStockF10Wnd::DrawLines(CDC* dc, const CRect& clip)
{
    CFont* oldFont = dc->SelectObject(m_pTextFont != nullptr ? m_pTextFont : &CCommonFun::m_fnWordHeight14);
    dc->SetTextColor(RGB(255, 255, 0));
    dc->SetBkColor(RGB(0, 0, 0));
    dc->SetBkMode(OPAQUE);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        CRect rc = m_rows[row], meet;
        if (row + 1 < m_rows.size() && !meet.IntersectRect(&rc, &clip))
            continue;
        const char* line = m_lines.GetLine(m_pager.first + (int)row);
        if (line == nullptr) {
            dc->FillSolidRect(&rc, RGB(0, 0, 0));
            continue;
        }
        const size_t at = (size_t)(m_pager.first + (int)row);
        if (m_lineText.size() != (size_t)m_lines.GetCount())
            ResetLineCache();
        // A width of -1 marks a line not yet converted. Converting and measuring wait until a line
        // is first painted, with the text font selected, so a long text costs only the lines
        // shown.
        if (m_lineWidth[at] < 0) {
            m_lineText[at] = GbkToWide(line);
            m_lineWidth[at] = (int)dc->GetTextExtent(m_lineText[at]).cx;
        }
        CRect draw = rc;
        draw.left -= m_nOffset;
        draw.right = std::max(draw.right, draw.left + 4096);
        dc->DrawText(m_lineText[at], &draw, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        m_nWidest = std::max(m_nWidest, m_lineWidth[at]);
    }
    dc->SelectObject(oldFont);
}

// Entries are found by line number and measured in the text font, so this must run after a change
// of m_lines or of that font.
void CStockF10Wnd::ResetLineCache()
{
    m_lineText.assign((size_t)m_lines.GetCount(), CString());
    m_lineWidth.assign((size_t)m_lines.GetCount(), -1);
}

void CStockF10Wnd::Moved()
{
    if (m_hWnd)
        Invalidate(FALSE);
    UpdateScrollBar();
}

void CStockF10Wnd::ScrollToLine(int line)
{
    if (m_pager.GoTo(line))
        Moved();
}

// Passes on the pager's result, and callers run Moved() only when it is true. Keyboard and custom
// scroll bar share these steps.
bool CStockF10Wnd::MoveByKey(UINT key)
{
    switch (key) {
    case VK_PRIOR: return m_pager.PageUp();
    case VK_NEXT: return m_pager.PageDown();
    case VK_HOME: return m_pager.Home();
    case VK_END: return m_pager.End();
    case VK_UP: return m_pager.Up(3);
    case VK_DOWN: return m_pager.Down(3);
    default: return false;
    }
}

void CStockF10Wnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ESCAPE) {
        m_nOffset = 0;
        if (CKeyboardDispatch* frame = WebMainFrame())
            frame->ReturnToPrevPage();
        return;
    }
    if (m_lines.GetCount() == 0)
        return;
    if (MoveByKey(key))
        Moved();
    switch (key) {
    case VK_RETURN:
        m_nOffset = 0;
        Invalidate(FALSE);
        break;
    case VK_LEFT:
        m_nOffset = std::max(m_nOffset - 10, 0);
        Invalidate(FALSE);
        break;
    case VK_RIGHT:
        m_nOffset = std::min(m_nOffset + 10, std::max(m_nWidest - m_rcText.Width(), 0));
        Invalidate(FALSE);
        break;
    case VK_F1:
    case VK_F2:
    case VK_F3:
    case VK_F4:
    case VK_F6: {
        // Indexed by distance from VK_F1, so F6 takes entry 5. The entry before it only holds F5's
        // place, as that key has its own case below.
        static const WCHAR* const codes[] = {u"01", u"02", u"03", u"04", u"", u"06"};
        if (CKeyboardDispatch* frame = WebMainFrame())
            frame->ExecuteKeyboardCommand(32, 0, codes[key - VK_F1], u"");
        break;
    }
    case VK_F5:
        if (CKeyboardDispatch* frame = WebMainFrame())
            frame->ExecuteKeyboardCommand(17, m_wCurMarket, m_strCurCode, u"");
        break;
    default: break;
    }
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

void CStockF10Wnd::OnSysKeyDown(UINT, UINT, UINT) {}

// A press on a tab ends with the tab. A press elsewhere starts a hold: capture makes the button
// release arrive even from outside the window, and the timer scrolls while the button is down.
void CStockF10Wnd::OnLButtonDown(UINT, CPoint point)
{
    for (int i = 0; i < F10_TABS; ++i) {
        if (!m_rcTabs[i].PtInRect(point))
            continue;
        if (m_strCurCode.IsEmpty())
            return;
        const F10_TABLE& table = GetCategoryTable(m_wCurMarket, m_strCurCode);
        if (i < (int)table.size() && table[(size_t)i].szTitle[0] != 0) {
            SelectCategory(table[(size_t)i].nCategory, m_wCurMarket, m_strCurCode);
            Invalidate(FALSE);
            UpdateWindow();
        }
        return;
    }
    SetCapture();
    SetFocus();
    m_bHeld = true;
    SetTimer(kHoldTimer, 100, nullptr);
}

void CStockF10Wnd::OnLButtonUp(UINT, CPoint)
{
    m_bHeld = false;
    ReleaseCapture();
    KillTimer(kHoldTimer);
}

void CStockF10Wnd::OnMouseMove(UINT, CPoint) {}

void CStockF10Wnd::OnRButtonDown(UINT, CPoint) {}

// While the button is held, each tick moves the text three lines if the cursor is above the first
// row or below the last full one. The position is read afresh, since a resting cursor sends no
// mouse messages.
void CStockF10Wnd::OnTimer(UINT_PTR id)
{
    if (id != kHoldTimer || !m_bHeld || m_rows.empty())
        return;
    CPoint p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    bool moved = false;
    // The last entry of m_rows lies below the page, so size minus 2 is the last full row.
    // RecalcLayout stores at least two entries or none, and the empty case has returned above.
    if (p.y < m_rows.front().top)
        moved = m_pager.Up(3);
    else if (p.y > m_rows[m_rows.size() - 2].bottom)
        moved = m_pager.Down(3);
    if (moved)
        Moved();
}

BOOL CStockF10Wnd::ProcessMouseWheel(short delta, CPoint)
{
    if (m_lines.GetCount() == 0)
        return TRUE;
    if (delta <= 0 ? m_pager.Down(3) : m_pager.Up(3))
        Moved();
    // The base class gets the matching arrow key, with a delta of 0 counted as down. Calling this
    // class's own OnKeyDown instead would move the text a second time.
    CBaseUnitWnd::OnKeyDown(delta <= 0 ? VK_DOWN : VK_UP, 1, 0);
    return TRUE;
}

BOOL CStockF10Wnd::OnMouseWheel(UINT, short delta, CPoint point) { return ProcessMouseWheel(delta, point); }

// Translates the custom bar's messages into keys: wParam 5 moves down and 4 up, by the arrow step
// when lParam is 1 and by a page otherwise. With 6, lParam is the line to go to, and the base
// class gets no key.
LRESULT CStockF10Wnd::OnVScrollBar2(WPARAM wParam, LPARAM lParam)
{
    UINT key = 0;
    if (wParam == 5)
        key = lParam == 1 ? VK_DOWN : VK_NEXT;
    else if (wParam == 4)
        key = lParam == 1 ? VK_UP : VK_PRIOR;
    else if (wParam == 6)
        ScrollToLine((int)lParam);
    if (key != 0) {
        if (MoveByKey(key))
            Moved();
        CBaseUnitWnd::OnKeyDown(key, 1, 0);
    }
    return 0;
}

void CStockF10Wnd::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    bool moved = false;
    switch (code) {
    // The standard line codes step one line, against three for the arrow keys and the wheel.
    case SB_LINEUP: moved = m_pager.Up(1); break;
    case SB_LINEDOWN: moved = m_pager.Down(1); break;
    case SB_PAGEUP: moved = m_pager.PageUp(); break;
    case SB_PAGEDOWN: moved = m_pager.PageDown(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: moved = m_pager.Set(std::max((int)pos, 0)); break;
    case SB_TOP: moved = m_pager.Home(); break;
    case SB_BOTTOM: moved = m_pager.End(); break;
    default: return;
    }
    if (moved)
        Moved();
}
