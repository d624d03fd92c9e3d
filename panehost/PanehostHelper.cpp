// CPanehostHelper: the default frame helper.
#include "panehost/PanehostHelper.h"

#include "panehost/PanehostDoc.h"

namespace {
// {8B7ABE7C-D4E1-43B5-BC2E-A70713BCCAA9}
constexpr GUID kHelperGuid = {0x8B7ABE7C, 0xD4E1, 0x43B5, {0xBC, 0x2E, 0xA7, 0x07, 0x13, 0xBC, 0xCA, 0xA9}};

// The message carries a borrowed pointer, so the sender's CString must stay alive until
// ProcessMessage returns.
const CString* TextAt(WPARAM w) { return reinterpret_cast<const CString*>(w); }
const CString* TextAt(LPARAM l) { return reinterpret_cast<const CString*>(l); }

// "split,d": the split name and the side (first unless the digit is '0'); false when too short.
bool SplitSide(const CString& text, CString& split, bool& first)
{
    int n = text.GetLength();
    if (n < 2)
        return false;
    // Only the last character tells the side and the one before it is dropped unread: "main,0"
    // gives split "main" and first = false, "main,1" gives "main" and first = true.
    first = text[n - 1] != u'0';
    split = text.Left(n - 2);
    return true;
}
} // namespace

IMPLEMENT_DYNCREATE(CPanehostHelper, CObject)

CPanehostHelper::CPanehostHelper() = default;
CPanehostHelper::~CPanehostHelper() = default;

// The empty bodies here and below are hooks for derived helpers; the view and the document call
// them without asking which class they have.
void CPanehostHelper::ProcessActivate2(bool) {}

GUID CPanehostHelper::GetGUID() { return kHelperGuid; }

void CPanehostHelper::OnStyleInitial() {}
void CPanehostHelper::OnBaseUnitNotify(UINT, LPARAM) {}

CBaseUnitWnd* CPanehostHelper::GetBaseUnitWnd(LPCWSTR name) { return m_pDoc ? m_pDoc->GetBaseUnitWnd(name) : nullptr; }

LRESULT CPanehostHelper::ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    // The id is tested before the text is touched: for the view's key and double-click messages
    // wParam is a key or flags, not a pointer. Those get 0, which lets the view carry on with
    // them.
    if (id < HM_REPLACEUNIT || id > HM_ENABLEMOVESIDE || !m_pDoc || !wParam)
        return 0;
    CSplitLine* root = m_pDoc->GetSplitRoot();
    const CString& text = *TextAt(wParam);
    switch (id) {
    case HM_REPLACEUNIT:
        // lParam has two meanings here. The values 0 and 1 lock or free the named line and answer
        // 0 even when done; any other value is taken as a pointer to the new unit's name.
        if (lParam == 0 || lParam == 1) {
            if (root)
                root->EnableMove(text, lParam != 0);
            return 0;
        }
        // A successful swap changes only the tree, so the layout is run again to give the new unit
        // its place. The answer 1 tells the sender that the swap took place.
        if (root && root->Replace(text, GetBaseUnitWnd(*TextAt(lParam)))) {
            root->ModifyWindow();
            return 1;
        }
        return 0;
    case HM_ENABLEMOVE:
        if (root && (lParam == 0 || lParam == 1))
            root->EnableMove(text, lParam != 0);
        return 0;
    case HM_REPLACEUNITSIDE: {
        CString split;
        bool first = true;
        if (!root || !lParam || !SplitSide(text, split, first))
            return 0;
        if (root->Replace(split, first, GetBaseUnitWnd(*TextAt(lParam)))) {
            root->ModifyWindow();
            return 1;
        }
        return 0;
    }
    case HM_ENABLEMOVESIDE: {
        CString split;
        bool first = true;
        if (root && (lParam == 0 || lParam == 1) && SplitSide(text, split, first))
            root->EnableMove(split, first, lParam != 0);
        return 0;
    }
    default: return 0;
    }
}

void CPanehostHelper::CalcRectByRate(CBaseUnitInfo* r, RECT* rect, CRect& out)
{
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Edges are cut to whole pixels: left 10, width 200 and rates 0.25 and 0.75 give 60 and 160.
    // The record's size limits play no part here, unlike in PlaceByRate.
    out.SetRect(rect->left + (int)(w * r->m_dLeftRate), rect->top + (int)(h * r->m_dTopRate),
                rect->left + (int)(w * r->m_dRightRate), rect->top + (int)(h * r->m_dBottomRate));
}

void CPanehostHelper::PlaceByRate(CBaseUnitWnd* unit, const RECT& rect)
{
    CBaseUnitInfo* r = unit->GetBaseUnitInfo();
    if (!r || r->m_nBorderStyle != 1)
        return;
    // A unit in the split tree is placed by the tree right after; moving it here as well would
    // only resize it twice.
    if (m_pDoc && m_pDoc->GetSplitRoot() &&
        (unit->GetParentLine() || static_cast<CSplitLine*>(unit) == m_pDoc->GetSplitRoot()))
        return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    int y1 = rect.top + (int)(h * r->m_dTopRate), y2 = rect.top + (int)(h * r->m_dBottomRate);
    int x1 = rect.left + (int)(w * r->m_dLeftRate), x2 = rect.left + (int)(w * r->m_dRightRate);
    // Limits keep the top left corner and move the far edge; 0 means no limit. With y1 = 100, y2 =
    // 300 and a maximum of 150, y2 becomes 250. Both tests use the unlimited height, so for a
    // height of 100, maximum 80 and minimum 120, the minimum wins.
    int H = y2 - y1;
    if (r->m_nHeightMax > 0 && r->m_nHeightMax < H)
        y2 = y1 + r->m_nHeightMax;
    if (r->m_nHeightMin > 0 && H < r->m_nHeightMin)
        y2 = y1 + r->m_nHeightMin;
    int W = x2 - x1;
    if (r->m_nWidthMax > 0 && r->m_nWidthMax < W)
        x2 = x1 + r->m_nWidthMax;
    if (r->m_nWidthMin > 0 && W < r->m_nWidthMin)
        x2 = x1 + r->m_nWidthMin;
    if (unit->m_hWnd)
        unit->MoveWindow(x1, y1, x2 - x1, y2 - y1, TRUE);
    // The record keeps the limited rectangle, in the coordinates of rect, even while the unit has
    // no window.
    r->m_nX = x1;
    r->m_nY = y1;
    r->m_nCX = x2 - x1;
    r->m_nCY = y2 - y1;
}

void CPanehostHelper::OnCalcWindowRect(RECT* rect)
{
    if (!m_pDoc || !rect)
        return;
    for (int i = 0; i < m_pDoc->GetBaseUnitWndCount(); ++i)
        PlaceByRate(m_pDoc->GetBaseUnitWnd(i), *rect);
    for (int i = 0; i < m_pDoc->GetWndCacheCount(); ++i)
        PlaceByRate(m_pDoc->GetWndCache(i), *rect);
}
