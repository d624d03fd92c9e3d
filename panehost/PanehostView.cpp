// CPanehostView: layout of the units, dragging split lines, input to units and the helper.
#include "panehost/PanehostView.h"

#include "panehost/PanehostHelper.h"
#include "panehost/PanehostWnd.h"
#include "platform/App.h"

IMPLEMENT_DYNCREATE(CPanehostView, CView)

BEGIN_MESSAGE_MAP(CPanehostView, CView)
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_CAPTURECHANGED()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPanehostView::CPanehostView() = default;
CPanehostView::~CPanehostView()
{
    // The document may have let go of this view already or hold another one, so only its own entry
    // is cleared.
    if (CPanehostDoc* doc = GetDocument(); doc && doc->GetPanehostView() == this)
        doc->DetachView();
}

CPanehostDoc* CPanehostView::GetDocument() const { return DYNAMIC_DOWNCAST(CPanehostDoc, m_pDocument); }

void CPanehostView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CPanehostDoc* doc = GetDocument()) {
        // The units and the tree must exist before the helper hears of the style, as it may look
        // them up.
        doc->Create(this);
        if (CPanehostHelper* helper = doc->GetHelper())
            helper->OnStyleInitial();
    }
}

void CPanehostView::CalcWindowRect(LPRECT rect, UINT adjustType)
{
    CView::CalcWindowRect(rect, adjustType);
    // The units are laid out in a copy, so the caller's rect keeps what the base class computed.
    // An area of 800 by 600 leaves 798 by 597 for them.
    CRect r(*rect);
    r.right -= 2;
    r.bottom -= 3;
    CPanehostDoc* doc = GetDocument();
    if (!doc || !doc->IsActive() || doc->GetBaseUnitWndCount() == 0)
        return;
    // The helper places units by rate first and skips those in the tree; the tree then places its
    // own.
    if (CPanehostHelper* helper = doc->GetHelper())
        helper->OnCalcWindowRect(&r);
    if (CSplitLine* root = doc->GetSplitRoot())
        root->ModifyWindow(r);
    else
        doc->PlaceLoneUnit(r);
}

void CPanehostView::OnDraw(CDC*) {}

void CPanehostView::OnBaseUnitNotify(void* window, UINT code, LPARAM param)
{
    // Units get this static function as a plain callback, so the window arrives untyped. It must
    // point to a CWnd; one that is not a CPanehostView is ignored.
    auto* view = DYNAMIC_DOWNCAST(CPanehostView, static_cast<CWnd*>(window));
    CPanehostDoc* doc = view ? view->GetDocument() : nullptr;
    if (doc && doc->GetHelper())
        doc->GetHelper()->OnBaseUnitNotify(code, param);
}

// Needed before the split tree goes, because m_pSplit points into it without owning the line.
void CPanehostView::ForgetSplitLine()
{
    if (m_bDragging && m_pSplit)
        m_pSplit->DrawSplitLineByPos(CPoint(-1, -1));
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
    // OnCaptureChanged would otherwise treat it as a cancelled drag.
    m_bDragging = false;
    m_pSplit = nullptr;
    if (m_hWnd && CWnd::GetCapture() == this)
        ::ReleaseCapture();
}

void CPanehostView::OnMouseMove(UINT, CPoint point)
{
    // During a drag only the indicator follows the mouse; the units are resized once, in
    // OnLButtonUp.
    if (m_bDragging && m_pSplit) {
        m_pSplit->DrawSplitLineByPos(point);
        return;
    }
    CPanehostDoc* doc = GetDocument();
    CSplitLine* root = doc ? doc->GetSplitRoot() : nullptr;
    CSplitLine* hit = root ? root->HitTest(point) : nullptr;
    CWinApp* app = AfxGetApp();
    if (hit) {
        m_pSplit = hit;
        // Captured already while hovering, so the view still hears the mouse once it leaves the
        // line for a unit's window, and can then drop the line and the capture.
        SetCapture();
        LPCWSTR cursor = hit->GetNodeType() == NODE_VLINE ? IDC_SIZEWE : IDC_SIZENS;
        ::SetCursor(app ? app->LoadStandardCursor(cursor) : ::LoadCursorW(0, cursor));
    } else {
        m_pSplit = nullptr;
        if (CWnd::GetCapture() == this)
            ::ReleaseCapture();
        ::SetCursor(app ? app->LoadStandardCursor(IDC_ARROW) : ::LoadCursorW(0, IDC_ARROW));
    }
}

void CPanehostView::OnLButtonDown(UINT, CPoint)
{
    // Relies on the last mouse move having set m_pSplit; a press away from a line starts nothing.
    if (m_pSplit)
        m_bDragging = true;
}

void CPanehostView::OnLButtonUp(UINT, CPoint point)
{
    bool dragging = m_bDragging;
    m_bDragging = false; // before the capture goes, so that is no cancelled drag
    if (CWnd::GetCapture() == this)
        ::ReleaseCapture();
    if (!dragging || !m_pSplit)
        return;
    // The line moves first, and then the rates of the whole tree are worked out again from the
    // root.
    m_pSplit->ModifyWindow(point);
    if (CPanehostDoc* doc = GetDocument(); doc && doc->GetSplitRoot())
        doc->GetSplitRoot()->ReCalRate();
}

void CPanehostView::OnCaptureChanged(CWnd*)
{
    // The mouse was taken away mid-drag: the indicator goes, the line stays where it was.
    if (m_bDragging && m_pSplit)
        m_pSplit->DrawSplitLineByPos(CPoint(-1, -1));
    m_bDragging = false;
}

void CPanehostView::OnRButtonDown(UINT flags, CPoint point)
{
    CPanehostDoc* doc = GetDocument();
    CBaseUnitWnd* unit = doc ? doc->GetBaseUnitWnd(point) : nullptr;
    if (!unit) {
        Default();
        return;
    }
    // The unit expects its own client coordinates, so the point is mapped from the view's.
    MapWindowPoints(unit, &point, 1);
    unit->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CPanehostView::OnLButtonDblClk(UINT flags, CPoint point)
{
    CPanehostDoc* doc = GetDocument();
    if (!doc) {
        Default();
        return;
    }
    if (CBaseUnitWnd* unit = doc->GetBaseUnitWnd(point)) {
        // A copy is mapped, because the helper below needs the point in view coordinates.
        CPoint p = point;
        MapWindowPoints(unit, &p, 1);
        // A non-zero answer from the unit leads to the default handling and passes the helper by.
        // With zero the helper is asked, and its non-zero answer stops the default handling.
        if (unit->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(p.x, p.y)) != 0) {
            Default();
            return;
        }
    }
    CPanehostHelper* helper = doc->GetHelper();
    if (helper && helper->ProcessMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y)) != 0)
        return;
    Default();
}

void CPanehostView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CPanehostDoc* doc = GetDocument();
    if (!doc)
        return;
    int count = doc->GetBaseUnitWndCount();
    if (key == VK_TAB) {
        // Tab goes round: with three units, index 2 is followed by (2 + 1) % 3 = 0. The test for
        // count keeps the remainder from dividing by zero.
        if (count > 0)
            doc->SetCurrentBaseUnitWnd((doc->GetCurrentBaseUnitWnd() + 1) % count);
        return;
    }
    // Rebuilds the message's lParam from its split parts: repeat 1 and flags 0x1E give 0x001E0001.
    LPARAM data = (LPARAM)((flags << 16) | (repeat & 0xFFFF));
    CPanehostHelper* helper = doc->GetHelper();
    if (helper && helper->ProcessMessage(WM_KEYDOWN, key, data) != 0)
        return;
    int cur = doc->GetCurrentBaseUnitWnd();
    if (cur >= 0 && cur < count)
        doc->GetBaseUnitWnd(cur)->SendMessage(WM_KEYDOWN, key, data);
}

void CPanehostView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    CPanehostDoc* doc = GetDocument();
    // The Tab press was used up by OnKeyDown to move the focus, so its release is not passed on
    // either.
    if (!doc || key == VK_TAB)
        return;
    LPARAM data = (LPARAM)((flags << 16) | (repeat & 0xFFFF));
    CPanehostHelper* helper = doc->GetHelper();
    if (helper && helper->ProcessMessage(WM_KEYUP, key, data) != 0)
        return;
    int cur = doc->GetCurrentBaseUnitWnd();
    if (cur >= 0 && cur < doc->GetBaseUnitWndCount())
        doc->GetBaseUnitWnd(cur)->SendMessage(WM_KEYUP, key, data);
}

void CPanehostView::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    CPanehostDoc* doc = GetDocument();
    if (!doc)
        return;
    int cur = doc->GetCurrentBaseUnitWnd();
    // Goes to the unit as a plain WM_KEYDOWN without asking the helper. Bit 29 of the rebuilt
    // lParam still tells the unit that Alt was down.
    if (cur >= 0 && cur < doc->GetBaseUnitWndCount())
        doc->GetBaseUnitWnd(cur)->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
}

void CPanehostView::OnDestroy()
{
    // First of all, while the line that m_pSplit points to still exists.
    ForgetSplitLine();
    // Global units belong to the main window: they leave with the view rather than die with it.
    if (auto* main = DYNAMIC_DOWNCAST(CPanehostWnd, AfxGetMainWnd()); main && !main->IsClosing())
        for (int i = 0; i < main->GetGlobalBaseUnitWndCount(); ++i)
            if (CBaseUnitWnd* g = main->GetGlobalBaseUnitWnd(i); g && g->m_hWnd && ::GetParent(g->m_hWnd) == m_hWnd) {
                g->ShowWindow(SW_HIDE);
                g->SetParent(main);
                g->SetOwnerWnd(main);
            }
    if (CPanehostDoc* doc = GetDocument()) {
        doc->DestroyPanehostView();
        // Index 0 is removed each time because the list closes up behind it.
        while (doc->GetBaseUnitWndCount() > 0)
            doc->RemoveBaseUnitWnd(0, true);
        doc->DetachView();
    }
    CView::OnDestroy();
}
