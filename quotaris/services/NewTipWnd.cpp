/*
 * Shows a delayed text tip near the pointer and hides it again as the mouse moves on. The owner
 * sets the item id and text and then relays its messages; RelayEvent starts the rest timer,
 * OnTimer checks that the pointer has stayed put, and ShowTip sizes and places the window. OnPaint
 * records which item has been shown, and RelayEvent compares that with the current item to decide
 * whether a new wait begins.
 */
#include "quotaris/services/NewTipWnd.h"

#include <algorithm>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"

namespace {

constexpr UINT_PTR kRestTimer = 1;
constexpr UINT kRestMs = 500;
const WCHAR kTipClass[] = u"CPPTooltip";

} // namespace

BEGIN_MESSAGE_MAP(CNewTipWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CNewTipWnd::CNewTipWnd()
{
    // The class is looked up first because only the first tip in the process has to register it; a
    // second registration of the same name would fail.
    WNDCLASSW wc {};
    if (!::GetClassInfoW(AfxGetInstanceHandle(), kTipClass, &wc)) {
        wc = WNDCLASSW {};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorW(0, IDC_ARROW);
        // No background brush means no erasing by the system, so OnPaint has to cover the whole
        // client area.
        wc.hbrBackground = 0;
        wc.lpszClassName = kTipClass;
        if (!AfxRegisterClass(&wc))
            AfxThrowResourceException();
    }
}

CNewTipWnd::~CNewTipWnd()
{
    m_strText.Empty();
    // The window goes before the font it paints with.
    if (m_hWnd != 0)
        DestroyWindow();
    m_font.DeleteObject();
}

BOOL CNewTipWnd::Create(CWnd* owner)
{
    m_pOwner = owner;
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Arial");
    // Created hidden and without size; ShowTip gives it its place on each showing.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, u"", WS_POPUP, CRect(0, 0, 0, 0), owner, 0);
}

int CNewTipWnd::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs); }

// Leaves m_nShownItem alone, so hiding by itself does not make the same item due for another tip.
void CNewTipWnd::HideTip()
{
    KillTimer(kRestTimer);
    m_bTimer = false;
    ShowWindow(SW_HIDE);
    m_bShown = false;
}

void CNewTipWnd::RelayEvent(const MSG* msg, bool overItem)
{
    if (m_hWnd == 0 || msg == nullptr)
        return;
    if (msg->message != WM_MOUSEMOVE) {
        HideTip();
        return;
    }
    // The move's own point, on the screen; the pointer's place when the message names no window.
    CPoint point((short)(msg->lParam & 0xFFFF), (short)((msg->lParam >> 16) & 0xFFFF));
    if (msg->hwnd != 0)
        ::ClientToScreen(msg->hwnd, &point);
    else
        ::GetCursorPos(&point);
    // Windows also sends mouse moves when the pointer has not moved, for instance after a window
    // appears or disappears. Without this test such a move could hide the tip.
    if (point == m_ptLast)
        return;
    m_ptLast = point;
    if (!overItem) {
        HideTip();
        return;
    }
    // Until OnPaint sets m_nShownItem, every real move over the item comes through here, and
    // setting the timer again restarts the full half second.
    if (m_nCurItem != m_nShownItem) {
        m_nShownItem = -1;
        HideTip();
        SetTimer(kRestTimer, kRestMs, nullptr);
        m_bTimer = true;
        return;
    }
    if (m_bShown) {
        // The first move after the tip came keeps it.
        m_bShown = false;
        return;
    }
    // A second move over an item already shown takes the tip down. The item stays marked as shown,
    // so no new wait starts for it until a different item has been relayed.
    KillTimer(kRestTimer);
    m_bTimer = false;
    ShowWindow(SW_HIDE);
}

void CNewTipWnd::OnTimer(UINT_PTR id)
{
    if (id != kRestTimer)
        return;
    // The pointer still rests where the last move left it.
    CPoint point;
    ::GetCursorPos(&point);
    // The timer keeps running either way: a tick with the pointer elsewhere shows nothing and
    // leaves the decision to the next tick.
    if (point == m_ptLast)
        ShowTip();
}

void CNewTipWnd::ShowTip()
{
    m_bShown = true;
    if (m_strText.IsEmpty())
        return;

    // Lines are counted by their line feeds; a tail after the last one adds none. The longest
    // line is measured in bytes of the ANSI text, its line feed included.
    int lines = 0;
    int longest = 0;
    int start = 0;
    const int length = m_strText.GetLength();
    for (int i = 0; i < length; ++i) {
        if (m_strText[i] != u'\n')
            continue;
        ++lines;
        // With no output buffer the call only returns the byte count. Under a double-byte code
        // page a wide character counts as two, which suits a width computed from the average
        // character.
        const int bytes = ::WideCharToMultiByte(CP_ACP, 0, m_strText.GetString() + start, i - start + 1, nullptr, 0,
                                                nullptr, nullptr);
        longest = std::max(longest, bytes);
        start = i + 1;
    }

    CClientDC dc(this);
    // The font has to be selected before the metrics are read, or they would describe the default
    // font.
    CFont* old = dc.SelectObject(&m_font);
    TEXTMETRICW tm {};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    const int c = tm.tmAveCharWidth;
    const int h = tm.tmHeight;

    const CPoint p = m_ptLast;
    // For "AB\nCDE\n" there are 2 lines and the longest has 4 bytes. With c = 6, h = 14 and the
    // pointer at (100, 200), the tip spans 120 to 164 across and 210 to 246 down.
    m_rcTip = CRect(p.x + 20, p.y + 10, p.x + c * longest + 40, p.y + h * lines + 18);
    CRect owner;
    if (m_pOwner != nullptr && m_pOwner->m_hWnd != 0) {
        m_pOwner->GetClientRect(&owner);
        m_pOwner->ClientToScreen(&owner);
        // Moves the tip to the left of the pointer at the same width; in the example above it
        // would span 56 to 100.
        if (m_rcTip.right > owner.right) {
            m_rcTip.right = p.x;
            m_rcTip.left = p.x - c * longest - 20;
        }
    }
    // SWP_NOACTIVATE leaves the keyboard focus where it was.
    SetWindowPos(&CWnd::wndTopMost, m_rcTip.left, m_rcTip.top, m_rcTip.Width(), m_rcTip.Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CNewTipWnd::OnPaint()
{
    CPaintDC dc(this);
    // Set at painting, not when the timer fires, so an item counts as shown once its tip has
    // really been drawn.
    m_nShownItem = m_nCurItem;
    CRect rc;
    GetClientRect(&rc);
    CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    dc.Rectangle(&rc);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    rc.DeflateRect(1, 1);
    dc.FillSolidRect(&rc, RGB(8, 8, 8));
    // Shifts the text clear of the border: after the deflation the rectangle starts at (1, 1), so
    // the text starts at (3, 3).
    rc.OffsetRect(2, 2);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_strText, &rc, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | DT_VCENTER);
    dc.SelectObject(oldFont);
}
