/*
 * Shows one text record as a heading bar over rows of text with a scroll bar at the right. A
 * command delivers the record; SetText takes its heading, cuts a leading banner and splits the
 * rest into m_lines. m_pager holds the position that keys, wheel and scroll bar move, and Moved
 * then repaints and brings the bar into line. CalcLayout derives the number of rows from the
 * window size, and painting maps each row to the pager's first line plus the row index.
 */
#include "quotaris/shell/InfoDataWnd.h"

#include <algorithm>
#include <cstring>

#include "platform/Input.h"
#include "platform/Log.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/CommonFun.h"

namespace {
// {A6B602BB-0714-4EDA-AB75-0000871A96F0}
constexpr GUID kInfoDataGuid = {0xA6B602BB, 0x0714, 0x4EDA, {0xAB, 0x75, 0x00, 0x00, 0x87, 0x1A, 0x96, 0xF0}};
constexpr int kTitleHeight = 22;
constexpr int kRowHeight = 22;
constexpr int kTextTop = 32;

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
} // namespace

IMPLEMENT_DYNCREATE(CInfoDataWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CInfoDataWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_VSCROLLBAR2, &CInfoDataWnd::OnVScrollBar2)
END_MESSAGE_MAP()

CInfoDataWnd::CInfoDataWnd()
{
    // A wide screen shows 30 rows until the first layout says otherwise.
    m_pager.rows = GetSystemMetrics(SM_CXSCREEN) >= 1280 ? 30 : 1;
}

// After OnDestroy the pointer is null and this does nothing; it frees the bar only if that handler
// has not run.
CInfoDataWnd::~CInfoDataWnd() { delete m_pScroll; }

GUID CInfoDataWnd::GetGUID() { return kInfoDataGuid; }

CStringA CInfoDataWnd::GetBanner() { return WideToGbk(CQuotarisApp::GetSetting(u"InfoBanner", builtin::kInfoBanner)); }

// The heading may fill its field without a terminating zero, so the search is bounded by the field
// and the length is passed on explicitly.
CString CInfoDataWnd::GetHeading() const
{
    const void* end = memchr(m_header, 0, sizeof m_header);
    const int n = end ? int(static_cast<const BYTE*>(end) - m_header) : (int)sizeof m_header;
    return GbkToWide(reinterpret_cast<const char*>(m_header), n);
}

LRESULT CInfoDataWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SETFOCUS && m_hWnd)
        SetFocus();
    else if (id == UCMD_SHOWINFOTEXT)
        SetText(reinterpret_cast<const BYTE*>(param));
    return 0;
}

// The record is a heading, a 4-byte text length and the text. The caller must supply as many text
// bytes as the length says. memcpy reads the length without asking for alignment.
void CInfoDataWnd::SetText(const BYTE* record)
{
    if (record == nullptr)
        return;
    memcpy(m_header, record, INFOTEXT_HEADER);
    uint32_t length = 0;
    memcpy(&length, record + INFOTEXT_HEADER, 4);
    const BYTE* text = record + INFOTEXT_TEXT;
    // An outside service's banner: only what follows it is the text.
    const CStringA banner = GetBanner();
    const size_t bannerLength = (size_t)banner.GetLength();
    if (bannerLength > 0 && length >= bannerLength) {
        const BYTE* b = reinterpret_cast<const BYTE*>((const char*)banner);
        const BYTE* at = std::search(text, text + length, b, b + bannerLength);
        if (at != text + length) {
            // Whatever stands before the banner goes with it: a 20-byte banner at offset 30 of a
            // 500-byte text skips 50 bytes and leaves 450.
            const size_t skip = size_t(at - text) + bannerLength;
            text += skip;
            length -= (uint32_t)skip;
        }
    }
    SplitLines(text, length);
    // A record may arrive before the window exists; the lines are then ready for its first paint.
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CInfoDataWnd::SplitLines(const BYTE* text, size_t length)
{
    m_lines.Split(text, length);
    // The pager is set before the scroll bar, which takes its position from it. A new text starts
    // at its first line.
    m_pager.count = m_lines.GetCount();
    m_pager.first = 0;
    UpdateScrollBar();
}

int CInfoDataWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_pScroll = new CVerticalScrollbar2;
    // Created with an empty rectangle; CalcLayout gives the bar its place once the window has a
    // size.
    m_pScroll->Create(u"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_pScroll->SetTarget(this);
    m_penFrame.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    return 0;
}

void CInfoDataWnd::OnDestroy()
{
    if (m_pScroll != nullptr) {
        m_pScroll->DestroyWindow();
        delete m_pScroll;
        // Cleared so that a later layout or scroll bar update skips the bar and the destructor
        // does not free it twice.
        m_pScroll = nullptr;
    }
    CBaseUnitWnd::OnDestroy();
}

void CInfoDataWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0)
        CalcLayout(cx, cy);
}

void CInfoDataWnd::CalcLayout(int cx, int cy)
{
    const int L = 0, T = 0, R = cx, B = cy;
    const int w = m_pScroll != nullptr ? m_pScroll->GetWidth() : 12;
    m_rcTitle.SetRect(L, T, R, T + kTitleHeight);
    m_rcScroll.SetRect(R - w, T + kTitleHeight, R, B);
    m_rcText.SetRect(L, T + kTitleHeight, R - w, B);
    const int n = std::max((B - T - kTitleHeight) / kRowHeight, 0);
    m_pager.rows = n;
    m_rows.clear();
    // The table grows with the window; a window too low for a row has none.
    if (n > 0) {
        const int d = B - T - kTextTop;
        // Multiplying before dividing spreads the spare pixels and leaves no gaps between rows. A
        // height of 300 gives n = 278 / 22 = 12 and d = 268, so the rows start at 32, 54, 76, 99
        // and so on. The loop adds one row more than n, which starts exactly at the bottom edge,
        // here 300.
        for (int i = 0; i <= n; ++i)
            m_rows.emplace_back(L + m_nLeftMargin, T + kTextTop + i * d / n, R - w, T + kTextTop + (i + 1) * d / n);
    }
    if (m_pScroll != nullptr && m_pScroll->m_hWnd) {
        m_pScroll->SetHeight(m_rcScroll.Height());
        m_pScroll->MoveWindow(&m_rcScroll);
    }
    UpdateScrollBar();
}

void CInfoDataWnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || !m_pScroll->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int track = client.Height() - 2 * m_pScroll->GetWidth();
    const int n = m_lines.GetCount();
    if (n > 0 && m_pager.rows > 0) {
        const int p = m_pager.Pages();
        m_pScroll->SetCount(n);
        if (p < n) {
            // The thumb takes the visible share of the track, but at least 10 pixels: 20 of 100
            // lines on a track of 400 give 80, while 20 of 1000 would give 8 and are raised to 10.
            m_pScroll->SetThumbLength(std::max(p * track / n, 10));
            m_pScroll->SetPageSize(p);
        }
        m_pScroll->UpdateThumbPosition(m_pager.first);
    } else {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
    }
}

void CInfoDataWnd::CustomDraw(CPaintDC* dc)
{
    CRect client, clip;
    GetClientRect(&client);
    dc->GetClipBox(&clip);
    CRect meet;
    if (!meet.IntersectRect(&clip, &client))
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(dc, client.Width(), client.Height());
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    mem.FillSolidRect(&client, RGB(0, 0, 0));
    DrawTitle(&mem);
    // Rows outside the clip box are left black in the bitmap. Copying the whole bitmap is still
    // right, because the paint DC's own clipping keeps those parts off the screen.
    DrawLines(&mem, clip);
    dc->BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before both are destroyed at the end of the function.
    mem.SelectObject(oldBmp);
}

void CInfoDataWnd::DrawTitle(CDC* dc)
{
    dc->FillSolidRect(&m_rcTitle, RGB(48, 48, 48));
    CPen* oldPen = dc->SelectObject(&m_penFrame);
    CBrush* oldBrush = (CBrush*)dc->SelectStockObject(NULL_BRUSH);
    // Rectangle leaves out its right and bottom edges. With the added 1 the lower line falls on y
    // = 22, just under the bar, and the right one just outside the window. The null brush keeps
    // the grey fill.
    dc->Rectangle(m_rcTitle.left, m_rcTitle.top, m_rcTitle.right + 1, m_rcTitle.bottom + 1);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight14Blod);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkColor(RGB(48, 48, 48));
    dc->SetBkMode(OPAQUE);
    CRect rc = m_rcTitle;
    dc->DrawText(GetHeading(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(oldFont);
}

void CInfoDataWnd::DrawLines(CDC* dc, const CRect& clip)
{
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight14);
    dc->SetTextColor(RGB(255, 255, 0));
    dc->SetBkColor(RGB(0, 0, 0));
    dc->SetBkMode(OPAQUE);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        CRect rc = m_rows[row];
        CRect meet;
        // The last row is exempt from the clip test, so its line is measured even though it lies
        // below the window.
        if (row + 1 < m_rows.size() && !meet.IntersectRect(&rc, &clip))
            continue;
        const char* line = m_lines.GetLine(m_pager.first + (int)row);
        if (line == nullptr) {
            dc->FillSolidRect(&rc, RGB(0, 0, 0));
            continue;
        }
        const CString text = GbkToWide(line);
        CRect draw = rc;
        draw.left -= m_nOffset;
        // Shifting left for horizontal scrolling must not narrow the drawing area, so it is kept
        // at least 4096 pixels wide.
        draw.right = std::max(draw.right, draw.left + 4096);
        dc->DrawText(text, &draw, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        const int width = dc->GetTextExtent(text).cx;
        // Only lines that were drawn count here, so the limit for scrolling right grows as longer
        // lines come into view.
        m_nWidest = std::max(m_nWidest, width);
    }
    dc->SelectObject(oldFont);
}

void CInfoDataWnd::Moved()
{
    Invalidate(FALSE);
    UpdateScrollBar();
}

// Calls the base handler directly: going through this class's OnKeyDown would move the pager a
// second time.
void CInfoDataWnd::PassKey(UINT key) { CBaseUnitWnd::OnKeyDown(key, 1, 0); }

void CInfoDataWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ESCAPE) {
        m_nOffset = 0;
        if (CMainFrame* frame = Frame())
            frame->ReturnToPrevPage();
        return;
    }
    // Without text, keys other than Escape stop here and do not reach the base class either.
    if (m_lines.GetCount() == 0)
        return;
    bool moved = false;
    switch (key) {
    case VK_PRIOR: moved = m_pager.PageUp(); break;
    case VK_NEXT: moved = m_pager.PageDown(); break;
    case VK_HOME: moved = m_pager.Home(); break;
    case VK_END: moved = m_pager.End(); break;
    case VK_UP: moved = m_pager.Up(3); break;
    case VK_DOWN: moved = m_pager.Down(3); break;
    case VK_LEFT:
        m_nOffset = std::max(m_nOffset - 10, 0);
        Invalidate(FALSE);
        break;
    case VK_RIGHT: {
        CRect client;
        GetClientRect(&client);
        // Stops when the end of the widest line is in view: a width of 900 in a client of 800
        // allows an offset of 100, and a narrower text allows 0.
        m_nOffset = std::min(m_nOffset + 10, std::max(m_nWidest - client.Width(), 0));
        Invalidate(FALSE);
        break;
    }
    case VK_RETURN:
        m_nOffset = 0;
        Invalidate(FALSE);
        break;
    case VK_F1:
    case VK_F2:
    case VK_F3:
    case VK_F4:
    case VK_F6: {
        // Indexed by distance from F1; the fifth entry only keeps the place of F5, which has no
        // case here, so that F6 finds its own.
        static const WCHAR* const codes[] = {u"01", u"02", u"03", u"04", u"", u"06"};
        if (CMainFrame* frame = Frame())
            frame->ExecuteKeyboardCommand(32, 0, codes[key - VK_F1], u"");
        break;
    }
    default: break;
    }
    if (moved)
        Moved();
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

// These empty handlers end their messages here: neither the base class nor default processing gets
// them.
void CInfoDataWnd::OnSysKeyDown(UINT, UINT, UINT) {}

void CInfoDataWnd::OnLButtonDown(UINT, CPoint) {}

void CInfoDataWnd::OnLButtonUp(UINT, CPoint) {}

BOOL CInfoDataWnd::ProcessMouseWheel(short delta, CPoint)
{
    if (m_lines.GetCount() == 0)
        return TRUE;
    // Only the sign of delta counts, and 0 moves down. The key is passed on below even when the
    // text was already at its end.
    if (delta <= 0 ? m_pager.Down(3) : m_pager.Up(3))
        Moved();
    PassKey(delta <= 0 ? VK_DOWN : VK_UP);
    return TRUE;
}

BOOL CInfoDataWnd::OnMouseWheel(UINT, short delta, CPoint point) { return ProcessMouseWheel(delta, point); }

LRESULT CInfoDataWnd::OnVScrollBar2(WPARAM wParam, LPARAM lParam)
{
    bool moved = false;
    UINT key = 0;
    if (wParam == 5) {
        // With lParam 1 the step is three lines, otherwise a page. Both directions also pass the
        // matching key to the base class, while the jump to a position passes none.
        moved = lParam == 1 ? m_pager.Down(3) : m_pager.PageDown();
        key = lParam == 1 ? VK_DOWN : VK_NEXT;
    } else if (wParam == 4) {
        moved = lParam == 1 ? m_pager.Up(3) : m_pager.PageUp();
        key = lParam == 1 ? VK_UP : VK_PRIOR;
    } else if (wParam == 6)
        moved = m_pager.GoTo((int)lParam);
    if (moved)
        Moved();
    if (key != 0)
        PassKey(key);
    return 0;
}

void CInfoDataWnd::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    bool moved = false;
    switch (code) {
    // Unlike the unit's own bar, these standard codes move by single lines and pass no key on.
    case SB_LINEUP: moved = m_pager.Up(1); break;
    case SB_LINEDOWN: moved = m_pager.Down(1); break;
    case SB_PAGEUP: moved = m_pager.PageUp(); break;
    case SB_PAGEDOWN: moved = m_pager.PageDown(); break;
    case SB_THUMBTRACK: moved = m_pager.Set(std::max((int)pos, 0)); break;
    case SB_TOP: moved = m_pager.Home(); break;
    case SB_BOTTOM: moved = m_pager.End(); break;
    default: break;
    }
    if (moved)
        Moved();
}
