// The list's tip: placed by screen coordinates as a top-level tool window of its own.
#include "listora/ListTipWnd.h"

#include <algorithm>

#include "platform/Exceptions.h"

namespace {
const UINT_PTR kShowTimer = 1;
const WCHAR kClassName[] = u"ListTipWnd";

// Runs from every constructor, so the class exists before Create needs it. The flag ends repeat
// calls early, and the GetClassInfoW probe accepts a class that is already registered. A failed
// registration throws out of the constructor.
void RegisterTipClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc {};
    WNDCLASSW existing {};
    if (GetClassInfoW(AfxGetInstanceHandle(), kClassName, &existing)) {
        done = true;
        return;
    }
    // Lets the system keep the screen image under the tip, so hiding it need not make the windows
    // below repaint.
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc))
        AfxThrowResourceException();
    done = true;
}
} // namespace

BEGIN_MESSAGE_MAP(CListTipWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CListTipWnd::CListTipWnd() { RegisterTipClass(); }

CListTipWnd::~CListTipWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CListTipWnd::Create(CWnd*, bool layered)
{
    // A CFont holds one font at a time, so the previous one goes before CreateFont attaches
    // another.
    m_font.DeleteObject();
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    m_bLayered = layered;
    DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | (layered ? WS_EX_LAYERED : 0);
    if (!CreateEx(ex, kClassName, u"", WS_POPUP, 0, 0, 0, 0, 0, 0))
        return FALSE;
    if (layered)
        SetLayeredWindowAttributes(0, 224, LWA_ALPHA);
    return TRUE;
}

void CListTipWnd::Place()
{
    SetWindowPos(&CWnd::wndTopMost, m_rcWindow.left, m_rcWindow.top, m_rcWindow.Width(), m_rcWindow.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate(FALSE);
}

void CListTipWnd::Show(int x, int y, const CString& line1, const CString& line2, int delay)
{
    m_strLine1 = line1;
    m_strLine2 = line2;
    int w = 0, h = 0;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_font);
        CSize s = dc.GetTextExtent(line1);
        dc.SelectObject(old);
        w = s.cx;
        h = s.cy;
    }
    // Text width in units of 190 pixels, rounded up: 190 gives 1, 191 gives 2, an empty text 0.
    // With k = 2 and h = 12, the first area ends at 34 and the second at 56, which is also the
    // window's height.
    int k = (w + 189) / 190;
    int c = k * h;
    m_rcLine1.bottom = m_rcLine2.top = c + 10;
    m_rcLine2.bottom = c + h + 20;
    m_rcWindow = CRect(x + 20, y + 10, x + 20 + 200, y + 10 + c + h + 20);
    RECT desk {};
    ::GetWindowRect(::GetDesktopWindow(), &desk);
    // Past the right or bottom edge of the desktop window, the tip goes to the upper left of the
    // point at the same size.
    if (m_rcWindow.right > desk.right || m_rcWindow.bottom > desk.bottom)
        m_rcWindow = CRect(x - 220, y - c - h - 30, x - 20, y - 10);
    // A tip already on screen follows at once. Otherwise the timer starts, and another Show before
    // it fires restarts it under the same id.
    if (delay < 1 || m_bPlaced) {
        Place();
        m_bPlaced = true;
    } else {
        SetTimer(kShowTimer, (UINT)delay);
    }
    m_bShown = true;
}

void CListTipWnd::Hide()
{
    if (!m_hWnd || !m_bShown)
        return;
    m_bShown = m_bPlaced = false;
    KillTimer(kShowTimer);
    ShowWindow(SW_HIDE);
}

void CListTipWnd::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer)
        return;
    // KillTimer does not remove a WM_TIMER already queued, so one can still arrive after Hide; the
    // flag keeps it from bringing the tip back.
    if (m_bShown) {
        m_bPlaced = true;
        KillTimer(kShowTimer);
        Place();
    }
}

void CListTipWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(60, 60, 0));
    CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&rc);
    dc.SelectObject(oldPen);
    if (oldBrush)
        dc.SelectObject(oldBrush);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(&m_font);
    // Offsets a copy, since OnPaint runs many times over the same stored rectangle.
    CRect r1 = m_rcLine1;
    r1.OffsetRect(5, 10);
    dc.SetTextColor(RGB(255, 255, 0));
    dc.DrawText(m_strLine1, &r1, DT_SINGLELINE | DT_VCENTER);
    CRect r2 = m_rcLine2;
    r2.OffsetRect(5, 0);
    dc.SetTextColor(m_strLine2.Find(u'-') >= 0 ? RGB(0, 255, 0) : RGB(255, 0, 0));
    dc.DrawText(m_strLine2, &r2, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(oldFont);
}
