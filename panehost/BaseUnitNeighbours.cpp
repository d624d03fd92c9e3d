// A unit's neighbours in the split tree: finding, hiding, showing and sharing space with them.
#include "panehost/BaseUnitWnd.h"

namespace {
bool ValidSide(int side) { return side >= DV_RIGHT && side <= DV_BOTTOM; }
// Sides where the unit is the first child of its line.
bool FirstSide(int side) { return side == DV_RIGHT || side == DV_BOTTOM; }

// The line above `from` on that side and the neighbour there, walking up the tree.
CSplitLine* WalkUp(CSplitLine* from, DIRECT_VALUE side, CSplitLine** neighbour)
{
    for (CSplitLine* cur = from; cur->GetParentLine(); cur = cur->GetParentLine()) {
        CSplitLine* p = cur->GetParentLine();
        bool first = p->GetFirst() == cur;
        if (p->GetNodeType() == NODE_VLINE) {
            if (first && side == DV_RIGHT)
                return *neighbour = p->GetSecond(), p;
            if (!first && side == DV_LEFT)
                return *neighbour = p->GetFirst(), p;
        } else if (p->GetNodeType() == NODE_HLINE) {
            if (first && side == DV_BOTTOM)
                return *neighbour = p->GetSecond(), p;
            if (!first && side == DV_TOP)
                return *neighbour = p->GetFirst(), p;
        }
    }
    *neighbour = nullptr;
    return nullptr;
}
} // namespace

CSplitLine* CBaseUnitWnd::GetSplitLine(DIRECT_VALUE side)
{
    CSplitLine* n = nullptr;
    WalkUp(this, side, &n);
    return n;
}

CString CBaseUnitWnd::GetSplitName(DIRECT_VALUE side)
{
    CSplitLine* n = nullptr;
    CSplitLine* line = WalkUp(this, side, &n);
    return line ? line->GetName() : CString();
}

CBaseUnitWnd* CBaseUnitWnd::FindBaseUnitWnd(CString split, bool first)
{
    return m_pRoot ? m_pRoot->FindBaseUnitWnd(split, first) : nullptr;
}

bool CBaseUnitWnd::ProcessModifyWindow(DIRECT_VALUE side, bool show)
{
    CSplitLine* n = GetSplitLine(side);
    if (!n)
        return !show;
    // The tree's rectangle is taken while the neighbour still counts: a neighbour on the tree's
    // outer edge, once hidden (or still hidden when shown), would leave it out of the rectangle.
    CRect area = m_pRoot ? m_pRoot->GetViewRect() : CRect();
    n->SetShown(show);
    if (m_pRoot)
        m_pRoot->ModifyWindow(area);
    if (m_hWnd)
        Invalidate(TRUE);
    return show;
}

bool CBaseUnitWnd::Hide(DIRECT_VALUE side) { return ValidSide(side) && ProcessModifyWindow(side, false); }

bool CBaseUnitWnd::Show(DIRECT_VALUE side) { return ValidSide(side) && ProcessModifyWindow(side, true); }

double CBaseUnitWnd::HideShow(DIRECT_VALUE side)
{
    if (!ValidSide(side))
        return 0.0;
    bool r = ProcessModifyWindow(side, !m_bNeighbourShown[side]);
    m_bNeighbourShown[side] = r;
    return r ? 1.0 : 0.0;
}

bool CBaseUnitWnd::GetHideShowState(DIRECT_VALUE side)
{
    CSplitLine* n = ValidSide(side) ? GetSplitLine(side) : nullptr;
    bool hidden = n && !n->IsShown();
    if (ValidSide(side))
        m_bNeighbourShown[side] = !hidden;
    return hidden;
}

double CBaseUnitWnd::ProcessModifyWindow(DIRECT_VALUE side, double share)
{
    CString name = GetSplitName(side);
    double rate = FirstSide(side) ? 1 - share : share;
    if (!m_pRoot)
        return share;
    // Without a neighbour there is no line to move (an unnamed node must not be taken for it).
    double r = name.IsEmpty() ? -1 : m_pRoot->ModifyWindow(name, rate);
    return FirstSide(side) ? 1 - r : r;
}
