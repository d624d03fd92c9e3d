// CBaseUnitWnd: creation, painting, key filtering, the edge strips of split dragging, commands.
#include "panehost/BaseUnitWnd.h"

#include "platform/Resources.h"

namespace {
// {6863074A-E996-4D17-A3AF-7FA2D093541B}
constexpr GUID kBaseUnitGuid = {0x6863074A, 0xE996, 0x4D17, {0xA3, 0xAF, 0x7F, 0xA2, 0xD0, 0x93, 0x54, 0x1B}};
constexpr int kEdge = 2; // depth of the strips whose mouse moves go to the view
} // namespace

IMPLEMENT_DYNCREATE(CBaseUnitWnd, CWnd)

BEGIN_MESSAGE_MAP(CBaseUnitWnd, CWnd)
ON_WM_PAINT()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_ENGINEDATA, &CBaseUnitWnd::OnEngineDataMessage)
ON_MESSAGE(WM_UPDATEMENUUI, &CBaseUnitWnd::OnUpdateMenuUI)
END_MESSAGE_MAP()

CBaseUnitWnd::CBaseUnitWnd() : CSplitLine(NODE_LEAF, false, nullptr) {}

// The derived part is already gone here, so messages sent while the window is destroyed reach only
// this class's handlers and virtuals. A derived class that needs its own at that time must destroy
// the window in its own destructor.
CBaseUnitWnd::~CBaseUnitWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

void CBaseUnitWnd::HandleStyle(CString) {}
void CBaseUnitWnd::ProcessActivate2(bool) {}

// OnProcessCommand tests this flag for UCMD_REACTIVATE, so an override has to call this version or
// keep the flag itself.
void CBaseUnitWnd::ProcessActivate(bool activate) { m_bActive = activate; }

LRESULT CBaseUnitWnd::ProcessCommand(UINT, LPARAM) { return 0; }

void CBaseUnitWnd::OnStyleChange(bool) {}
void CBaseUnitWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) {}

bool CBaseUnitWnd::IsKeyFilted(UINT key)
{
    // Typing (codes for the keyboard wizard) and the program's function keys go to the main window.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return false;
    // The keypad digits have key codes of their own, apart from '0' to '9'. Letters need no
    // lower-case test: key codes use the capitals, and the value of 'a' is already VK_NUMPAD1.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return false;
    if (key == VK_TAB || key == VK_ESCAPE || (key >= VK_F1 && key <= VK_F6) || key == VK_F10)
        return false;
    // Arrows, Enter and F7 to F9 end here.
    return true;
}

GUID CBaseUnitWnd::GetGUID() { return kBaseUnitGuid; }

// Works with or without a record: without one the unit has no name, gets a border and a 100 by 100
// rectangle. The record is kept by pointer, so it must outlive its use by the unit.
BOOL CBaseUnitWnd::Create(CWnd* parent, CBaseUnitInfo* info)
{
    m_bActive = false;
    m_pInfo = info;
    if (info) {
        m_strName = info->m_strName;
        m_bBorder = info->m_nBorderStyle != 0;
    } else {
        m_strName.Empty();
        m_bBorder = true;
    }
    // Releases the pen of an earlier Create, since a pen object must be empty before it takes a
    // new handle.
    m_penBorder.DeleteObject();
    m_penBorder.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    CRect rc;
    CString text;
    if (info) {
        rc.SetRect(info->m_nX, info->m_nY, info->m_nX + info->m_nCX, info->m_nY + info->m_nCY);
        text.Format(u"%s", (LPCWSTR)info->m_strName);
    } else {
        GUID g = GetGUID();
        // Packs the last four GUID bytes, highest first. The base GUID gives 0xD093541B, whose top
        // bit is set, so %d prints it as a negative number.
        int tail = (int)((DWORD)g.Data4[4] << 24 | (DWORD)g.Data4[5] << 16 | (DWORD)g.Data4[6] << 8 | g.Data4[7]);
        rc.SetRect(0, 0, 100, 100);
        text.Format(u"BaseUnit-%d-%d-%d-%d", (int)g.Data1, (int)g.Data2, (int)g.Data3, tail);
    }
    // The class has no background brush, so nothing is erased before OnPaint. The redraw styles
    // repaint the whole unit on a resize, which the border needs because its right line moves with
    // the edge.
    LPCWSTR cls =
        AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_PARENTDC, ::LoadCursorW(0, IDC_ARROW), 0, 0);
    m_pOwner = parent;
    // Created without WS_VISIBLE, so the unit stays hidden until it is shown.
    return CWnd::CreateEx(0, cls, text, WS_CHILD | WS_CLIPSIBLINGS, rc, parent, 0);
}

BOOL CBaseUnitWnd::Init(LPCWSTR param)
{
    m_strParam = param ? param : u"";
    // Code that compares the parameter must use capitals.
    m_strParam.MakeUpper();
    return TRUE;
}

BOOL CBaseUnitWnd::ProcessMouseWheel(short, CPoint) { return FALSE; }

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL CBaseUnitWnd::ShowWindowEx(int cmdShow) { return ShowWindow(cmdShow); }

CPen* CBaseUnitWnd::GetBorderPen() { return &m_penBorder; }

// The callback receives the parent window, not the unit that notifies.
void CBaseUnitWnd::Notify(UINT code, LPARAM param)
{
    if (m_pfnNotify)
        m_pfnNotify(GetParent(), code, param);
}

void CBaseUnitWnd::CustomDraw(CPaintDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc->FillRect(&rc, CBrush::FromHandle((HBRUSH)::GetStockObject(DKGRAY_BRUSH)));
}

LRESULT CBaseUnitWnd::UpdateMenu(CMenu*, CString) { return 0; }

LRESULT CBaseUnitWnd::OnEngineData(UINT, LPARAM) { return 0; }

// The flag is set before the hook runs, so an override already sees the new state. Nothing is
// invalidated here. MDIActivate writes the same flag, and the later call wins.
void CBaseUnitWnd::StyleChange(bool shown)
{
    m_bShowInFrame = shown;
    OnStyleChange(shown);
}

void CBaseUnitWnd::MDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    m_bShowInFrame = activate != 0;
    OnMDIActivate(activate, activated, deactivated);
}

// The framework's step does not use the command up: ProcessCommand still gets it, and its result
// is the answer. UCMD_ACTIVATE takes the focus only with param 1 and a visible window, while
// UCMD_SETFOCUS asks for neither.
LRESULT CBaseUnitWnd::OnProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_ACTIVATE && param == 1 && m_hWnd && IsWindowVisible())
        SetFocus();
    else if (id == UCMD_SETFOCUS && m_hWnd)
        SetFocus();
    else if (id == UCMD_REACTIVATE && m_bActive) {
        // Off and on again lets the hook run a full restart, while m_bActive stays true
        // throughout.
        ProcessActivate2(false);
        ProcessActivate2(true);
    }
    return ProcessCommand(id, param);
}

// ---- messages ----

void CBaseUnitWnd::OnPaint()
{
    // Needed even when nothing is drawn: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    if (m_bShowInFrame)
        CustomDraw(&dc);
    if (m_bBorder) {
        CRect rc;
        GetClientRect(&rc);
        CPen* old = dc.SelectObject(&m_penBorder);
        // Left, top and right edges; the unit below draws the line under this one.
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.left, rc.bottom);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
        // The right bound lies outside the client area: at a width of 100 the last visible column
        // is 99.
        dc.MoveTo(rc.right - 1, rc.top);
        dc.LineTo(rc.right - 1, rc.bottom);
        // The old pen goes back before the DC ends, so that m_penBorder is free to be deleted
        // later.
        dc.SelectObject(old);
    }
}

void CBaseUnitWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (IsKeyFilted(key))
        return;
    // Rebuilds the message's lParam from its parts: repeat 1 with flags 0x1C gives 0x001C0001.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
}

// F10 arrives as a system key: a unit takes it as the key it is (one that goes to the main
// window unless the unit has a use for it).
void CBaseUnitWnd::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F10 && !(flags & KF_ALTDOWN)) {
        // Sent to the unit itself, so a derived key handler sees F10 before it is passed on.
        // Default handling would open the menu bar instead.
        SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
        return;
    }
    Default();
}

void CBaseUnitWnd::OnClose() { Default(); }

void CBaseUnitWnd::OnDestroy() { Default(); }

void CBaseUnitWnd::OnMouseMove(UINT flags, CPoint point)
{
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return;
    CRect rc;
    GetClientRect(&rc);
    // Right and bottom bounds are exclusive: a unit 100 wide has its side strips at x 0 to 1 and
    // 98 to 99.
    const CRect strips[4] = {
        CRect(rc.left, rc.top, rc.left + kEdge, rc.bottom), CRect(rc.right - kEdge, rc.top, rc.right, rc.bottom),
        CRect(rc.left, rc.top, rc.right, rc.top + kEdge), CRect(rc.left, rc.bottom - kEdge, rc.right, rc.bottom)};
    bool onEdge = false;
    for (const CRect& s : strips)
        onEdge = onEdge || (point.x >= s.left && point.x < s.right && point.y >= s.top && point.y < s.bottom);
    if (!onEdge)
        return;
    MapWindowPoints(parent, &point, 1);
    // Posted, so the parent handles the move later, whereas button messages are sent and handled
    // before the call returns.
    parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

// Presses are forwarded from the whole client area, not just the edge strips, in the parent's
// coordinates. A derived class that handles the button itself must call this for the parent to see
// it.
void CBaseUnitWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        MapWindowPoints(parent, &point, 1);
        parent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    }
}

void CBaseUnitWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        MapWindowPoints(parent, &point, 1);
        parent->SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
    }
}

LRESULT CBaseUnitWnd::OnUpdateMenuUI(WPARAM wParam, LPARAM lParam)
{
    // The text is copied into a CString for the handler, while the menu is passed on as the
    // sender's own object.
    return UpdateMenu(reinterpret_cast<CMenu*>(wParam), CString(reinterpret_cast<LPCWSTR>(lParam)));
}

LRESULT CBaseUnitWnd::OnEngineDataMessage(WPARAM wParam, LPARAM lParam) { return OnEngineData((UINT)wParam, lParam); }
