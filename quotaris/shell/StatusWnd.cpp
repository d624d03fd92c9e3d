#include "quotaris/shell/StatusWnd.h"

#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "quotaris/shell/ComDllModule.h"

IMPLEMENT_DYNAMIC(CStatusWnd, CBCGPControlBar)

BEGIN_MESSAGE_MAP(CStatusWnd, CBCGPControlBar)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_COM_STATUS, &CStatusWnd::OnComStatus)
END_MESSAGE_MAP()

BOOL CStatusWnd::CreateIn(CWnd* frame)
{
    CRect client;
    frame->GetClientRect(&client);
    client.top = client.bottom - kHeight;
    LPCWSTR cls = AfxRegisterWndClass(0x30AB, ::LoadCursorW(0, IDC_ARROW));
    if (!Create(cls, nullptr, 0x56008200, client, frame, 15))
        return FALSE;
    EnableDocking(CBRS_ALIGN_BOTTOM);
    return TRUE;
}

CSize CStatusWnd::CalcFixedLayout(BOOL, BOOL)
{
    CRect client;
    if (CWnd* parent = GetParent())
        parent->GetClientRect(&client);
    return CSize(client.Width(), kHeight);
}

BOOL CStatusWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CStatusWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(39, 36, 47));
    // The separator between the index row and the bottom row.
    CPen pen(PS_SOLID, 1, RGB(76, 76, 76));
    CPen* old = dc.SelectObject(&pen);
    const int middle = client.top + client.Height() / 2;
    dc.MoveTo(client.left, middle);
    dc.LineTo(client.right, middle);
    dc.SelectObject(old);
}

LRESULT CStatusWnd::OnComStatus(WPARAM, LPARAM)
{
    return 0;
}
