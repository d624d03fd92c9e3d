/*
 * Shows a small text popup beside a point of its owner, at once or after a delay. ShowTip measures
 * the text into m_rcTip and then either places the window or starts timer 1, whose first tick
 * places it; HideTip undoes both. m_bShown and m_bPending record which of these states holds.
 * Create has to come first, since it makes the window and the font that measuring and painting
 * share; until then ShowTip and HideTip do nothing.
 */
#include "quotaris/analysis/KLineTipWnd.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "platform/Resources.h"

IMPLEMENT_DYNAMIC(CKLineTipWnd, CWnd)

BEGIN_MESSAGE_MAP(CKLineTipWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
const WCHAR kClassName[] = u"SWKLineTipWnd";
}

CKLineTipWnd::CKLineTipWnd() : m_pOwner(nullptr), m_rcTip {0, 0, 0, 0}, m_bLayered(0), m_bShown(0), m_bPending(0)
{
    WNDCLASSW wc {};
    // The window class is registered once for the program: later tips find it here and skip the
    // registration.
    if (!GetClassInfoW(AfxGetInstanceHandle(), kClassName, &wc)) {
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = LoadCursorW(0, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        wc.lpszClassName = kClassName;
        if (!AfxRegisterClass(&wc))
            AfxThrowResourceException();
    }
}

CKLineTipWnd::~CKLineTipWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CKLineTipWnd::Create(CWnd* owner, bool layered)
{
    m_pOwner = owner;
    m_font.CreateFont(layered ? 16 : 14, 0, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 4, u"Arial");
    m_bLayered = layered;
    // The tool window style keeps the popup off the taskbar.
    DWORD ex = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    if (layered)
        ex |= WS_EX_LAYERED;
    // Created empty and invisible; Place gives it a size and shows it.
    if (!CreateEx(ex, kClassName, u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0))
        return FALSE;
    // A layered window stays invisible until its attributes are set. Alpha 224 of 255 makes it
    // about 88 percent opaque.
    if (layered)
        return SetLayeredWindowAttributes(0, 224, LWA_ALPHA);
    return TRUE;
}

// The widest line and the text's height; the last line is measured too.
CRect CKLineTipWnd::MeasureTip(int x, int y, const CString& text)
{
    CPoint pt(x, y);
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->ClientToScreen(&pt);
    // A blank stands in for an empty text, so that there is still a line to measure.
    const CString shown = text.IsEmpty() ? CString(u" ") : text;
    CWnd* dcOwner = m_pOwner && m_pOwner->GetSafeHwnd() ? m_pOwner : this;
    CClientDC dc(dcOwner);
    CFont* old = dc.SelectObject(&m_font);
    int width = 0, at = 0;
    while (at <= shown.GetLength()) {
        int end = shown.Find(u'\n', at);
        if (end < 0)
            end = shown.GetLength();
        if (end > at)
            width = std::max(width, int(dc.GetTextExtent(shown.Mid(at, end - at)).cx));
        at = end + 1;
    }
    CRect calc(0, 0, 1000, 1000);
    // Only the height is taken from this call; the width comes from the loop above.
    dc.DrawText(shown, &calc, 0x2D10);
    TEXTMETRICW tm {};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // For a point at (100, 50), text 80 wide and 32 high, overhang 0 and average character width
    // 6, this gives left 120, top 60, right 210, bottom 100.
    CRect r(pt.x + 20, pt.y + 10, pt.x + width + tm.tmOverhang + tm.tmAveCharWidth + 24, pt.y + calc.Height() + 18);
    if (m_pOwner && m_pOwner->GetSafeHwnd()) {
        CRect owner;
        m_pOwner->GetClientRect(&owner);
        m_pOwner->ClientToScreen(&owner);
        if (r.right > owner.right) {
            // Mirrors the tip about the point and keeps its width: 120 to 210 around x = 100
            // becomes -10 to 80.
            const int l = 2 * pt.x - r.right, rr = 2 * pt.x - r.left;
            r.left = l;
            r.right = rr;
        }
    }
    return r;
}

void CKLineTipWnd::ShowTip(const KLINE_TIP& tip)
{
    if (!GetSafeHwnd())
        return;
    m_strText = tip.strText.IsEmpty() ? CString(u" ") : tip.strText;
    m_rcTip = MeasureTip(tip.x, tip.y, m_strText);
    // A tip already on screen moves at once, so it follows the mouse without waiting for the delay
    // again.
    if (tip.nDelay <= 0 || m_bShown) {
        m_bShown = 1;
        m_bPending = 0;
        Place();
    } else {
        m_bPending = 1;
        // Setting timer 1 again replaces the running one, so each new request starts the delay
        // afresh.
        SetTimer(1, UINT(tip.nDelay), nullptr);
    }
}

void CKLineTipWnd::Place()
{
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_rcTip.left, m_rcTip.top, m_rcTip.right - m_rcTip.left,
                   m_rcTip.bottom - m_rcTip.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The new text may have the same rectangle as the old, in which case the move alone would
    // cause no repaint.
    Invalidate(FALSE);
}

void CKLineTipWnd::HideTip()
{
    if (!GetSafeHwnd())
        return;
    m_bShown = 0;
    m_bPending = 0;
    // Without this a tip still waiting for its delay would appear after it was hidden.
    KillTimer(1);
    ShowWindow(SW_HIDE);
}

void CKLineTipWnd::OnTimer(UINT_PTR id)
{
    if (id != 1)
        return;
    // A window timer repeats until it is killed; the delay is meant to fire once.
    KillTimer(1);
    m_bShown = 1;
    m_bPending = 0;
    Place();
}

void CKLineTipWnd::OnPaint()
{
    // Constructed before the early return, because it is what validates the window; otherwise the
    // paint message would keep coming.
    CPaintDC dc(this);
    CRect clip;
    dc.GetClipBox(&clip);
    if (clip.IsRectEmpty())
        return;
    CRect rc;
    GetClientRect(&rc);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    if (m_bLayered) {
        dc.FillSolidRect(&rc, 0x444444);
        CPen pen(PS_SOLID, 1, 0xA8A8A8);
        CPen* oldPen = dc.SelectObject(&pen);
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&rc);
        // The pen must leave the device context before it is destroyed at the end of this block.
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        CRect text(rc.left + 1, rc.top + 3, rc.right - 1, rc.bottom - 1);
        const int nl = m_strText.Find(u'\n');
        dc.SetTextColor(0x00FFFF);
        dc.DrawText(nl < 0 ? m_strText : m_strText.Left(nl), &text, 0x2814);
        if (nl >= 0) {
            dc.SetTextColor(0xFFFFFF);
            // The rest keeps its leading line break, which moves it one line down in the same
            // rectangle, just under the yellow line.
            dc.DrawText(m_strText.Mid(nl), &text, 0x2814);
        }
    } else {
        dc.FillSolidRect(&rc, GetSysColor(COLOR_INFOBK));
        CRect text(rc.left + 3, rc.top + 3, rc.right - 1, rc.bottom - 1);
        dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
        dc.DrawText(m_strText, &text, 0x2814);
    }
    dc.SelectObject(old);
}
