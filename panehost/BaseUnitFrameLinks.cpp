// What a unit reaches through its frame: the helper, the document's units, other frames, and the
// broadcast of commands.
#include "panehost/BaseUnitWnd.h"

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostHelper.h"
#include "panehost/PanehostWnd.h"

namespace {
// For a unit inside a layout frame the parent frame is that frame itself. For a global unit it is
// the main window, whose active frame is the layout child in front. Null when that frame is of
// another class.
CPanehostChildWnd* ActiveLayoutChild(const CWnd* unit)
{
    CFrameWnd* frame = unit->GetParentFrame();
    return frame ? DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->GetActiveFrame()) : nullptr;
}
} // namespace

// Static, so it starts from the main window, not from a unit's parent frame. Without an active
// layout frame the command is dropped silently.
void CBaseUnitWnd::BroadcastCommand(UINT id, LPARAM param)
{
    CWnd* main = AfxGetMainWnd();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, main);
    if (!frame)
        return;
    if (auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->GetActiveFrame()))
        child->ProcessCommand(id, param);
}

LRESULT CBaseUnitWnd::ProcessHelperMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    CPanehostChildWnd* child = ActiveLayoutChild(this);
    return child ? child->ProcessHelperMessage(id, wParam, lParam) : -1;
}

bool CBaseUnitWnd::ReplaceBaseUnit(CString unit, CString replaced)
{
    CPanehostChildWnd* child = ActiveLayoutChild(this);
    // Tested here because the -1 that ProcessHelperMessage of this class gives without a frame
    // would pass the != 0 test as success.
    if (!child)
        return false;
    // The helper gets the addresses of this call's own string copies, so they are valid only until
    // it returns.
    return child->ProcessHelperMessage(HM_REPLACEUNIT, (WPARAM)&replaced, (LPARAM)&unit) != 0;
}

bool CBaseUnitWnd::ReplaceBaseUnit(CString unit, CString split, bool first)
{
    CPanehostChildWnd* child = ActiveLayoutChild(this);
    if (!child)
        return false;
    CString side;
    // Name and side travel as one text: split "A" with first true gives "A,1".
    side.Format(u"%s,%d", (LPCWSTR)split, first ? 1 : 0);
    return child->ProcessHelperMessage(HM_REPLACEUNITSIDE, (WPARAM)&side, (LPARAM)&unit) != 0;
}

// Swaps the node in the split tree directly, without the helper. Everything but old is checked
// before the tree is touched, and the windows are laid out only after the swap succeeded.
bool CBaseUnitWnd::ReplaceBaseUnit(CString unit, CBaseUnitWnd* old)
{
    CPanehostChildWnd* child = ActiveLayoutChild(this);
    CPanehostDoc* doc = child ? child->GetPanehostDoc() : nullptr;
    CBaseUnitWnd* replacement = child ? FindBaseUnitWnd(unit) : nullptr;
    if (!doc || !replacement || !doc->GetSplitRoot())
        return false;
    if (!doc->GetSplitRoot()->Replace(old, replacement))
        return false;
    doc->GetSplitRoot()->ModifyWindow();
    return true;
}

CBaseUnitWnd* CBaseUnitWnd::FindBaseUnitWnd(CString name)
{
    CFrameWnd* frame = GetParentFrame();
    auto* doc = frame ? DYNAMIC_DOWNCAST(CPanehostDoc, frame->GetActiveDocument()) : nullptr;
    return doc ? doc->GetBaseUnitWnd(name) : nullptr;
}

CBaseUnitWnd* CBaseUnitWnd::FindBaseUnitWnd2(CString frame, CString unit)
{
    // A unit inside a layout frame has that child frame as its parent, so the cast fails and the
    // result is null.
    auto* main = DYNAMIC_DOWNCAST(CPanehostWnd, GetParentFrame());
    CPanehostDoc* doc = main ? main->FindPanehostDoc(frame) : nullptr;
    return doc ? doc->CreateBaseUnitWnd(unit) : nullptr;
}

void CBaseUnitWnd::OpenPanehost(CString name)
{
    if (auto* main = DYNAMIC_DOWNCAST(CPanehostWnd, AfxGetMainWnd()))
        main->OnPanehostOpen((LPCWSTR)name);
}
