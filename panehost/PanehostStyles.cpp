// CPanehostDoc: building a style's units and split tree, switching styles, the archive form.
#include "panehost/PanehostDoc.h"

#include <algorithm>
#include <vector>

#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "panehost/PanehostWnd.h"
#include "platform/Archive.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

namespace {
CString ParamOf(const CPanehostStyle* style, INT_PTR i)
{
    // The parameter list may be shorter than the unit list. A missing text counts as empty, which
    // ParseUnitId turns into -1, a unit without an id.
    return i < style->m_arrParams.GetCount() ? style->m_arrParams[i] : CString();
}

bool IsAncestor(CSplitLine* candidate, CSplitLine* node)
{
    // The walk starts at the node itself, so a split that names itself as its child is caught as
    // well.
    for (CSplitLine* p = node; p; p = p->GetParentLine())
        if (p == candidate)
            return true;
    return false;
}
} // namespace

// Makes the current style's units before its split tree, because the tree finds its leaves by name
// among units that exist already. A unit kept in the cache is used again before a new one is made.
void CPanehostDoc::Create(CPanehostView* view)
{
    m_pView = view;
    // Serialize loads this index as it stands in the archive, so it is checked before the array is
    // read with it.
    CheckStyleIndex(m_nCurStyle);
    CPanehostStyle* style = m_arrStyle[m_nCurStyle];
    for (INT_PTR i = 0; i < style->m_arrUnits.GetCount(); ++i) {
        CBaseUnitInfo* info = style->m_arrUnits[i];
        if (!info)
            continue;
        // Global units get their notify function but do not enter m_arrWnd, so a style switch
        // neither hides nor deletes them through that list.
        if (info->m_bGlobal) {
            CBaseUnitWnd* global = nullptr;
            if (GetBaseUnitWndGlobalCache(info->m_strName, &global, false))
                global->SetNotifyFunc(&CPanehostView::OnBaseUnitNotify);
            continue;
        }
        CBaseUnitWnd* unit = GetBaseUnitWndCache(info->m_strName);
        // A cached unit already has a window, possibly under another parent, so it is moved to
        // this view instead of being created.
        if (unit) {
            unit->SetParent(view);
            unit->SetOwnerWnd(view);
        } else if (!(unit = NewBaseUnitWnd(info, view))) {
            continue;
        }
        unit->Init(ParamOf(style, i));
        unit->SetNotifyFunc(&CPanehostView::OnBaseUnitNotify);
        m_arrWnd.Add(unit);
        // m_arrWnd and m_arrWndID run in parallel: entry i of both describes the same unit. Each
        // addition or removal must touch both, or ChangeStyle would cache units under the wrong
        // id.
        int id = -1;
        GetCurrentBaseUnitWndID(unit, id);
        m_arrWndID.Add(id);
    }
    if (!m_arrWnd.IsEmpty())
        m_arrWnd[0]->OnProcessCommand(UCMD_SETFOCUS, 0);
    // The helper may be shared with the layout document. It must point to this one, since its
    // placing and its replace requests work on m_pDoc.
    if (m_pHelper)
        m_pHelper->m_pDoc = this;
    BuildSplitTree(style);
    // Without splits no tree lays out and shows the units, so they are placed, shown and marked
    // active here.
    if (style->m_arrSplits.IsEmpty()) {
        if (view && view->m_hWnd) {
            CRect client;
            view->GetClientRect(&client);
            PlaceLoneUnit(client);
        }
        for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
            m_arrWnd[i]->ShowWindow(SW_SHOW);
            m_arrWnd[i]->m_bActive = true;
        }
    }
}

void CPanehostDoc::PlaceLoneUnit(const CRect& area)
{
    // With a tree, several units or an empty area there is nothing to fill. Border style 1, tested
    // below, is left to the helper's PlaceByRate.
    if (m_pRoot || m_arrWnd.GetCount() != 1 || area.IsRectEmpty())
        return;
    CBaseUnitWnd* unit = m_arrWnd[0];
    const CBaseUnitInfo* record = unit->GetBaseUnitInfo();
    if (!unit->m_hWnd || (record && record->m_nBorderStyle == 1))
        return;
    // GetWindowRect answers in screen coordinates while area is in the parent's client
    // coordinates, so the rectangle is converted before the two are compared. An equal one saves a
    // needless move and repaint.
    CRect now;
    unit->GetWindowRect(&now);
    unit->GetParent()->ScreenToClient(&now);
    if (now != area)
        unit->MoveWindow(area, TRUE);
}

// Works in two passes: every record first becomes a node, then the nodes are linked by name, so a
// split may name one that comes later in the list. The first record is the root.
void CPanehostDoc::BuildSplitTree(CPanehostStyle* style)
{
    DeleteSplitTree();
    INT_PTR n = style->m_arrSplits.GetCount();
    if (n == 0) {
        // This static root is one for all frames, so it is cleared rather than left on the tree
        // just deleted.
        CSplitLine::m_pRoot = nullptr;
        return;
    }
    std::vector<CSplitLine*> nodes;
    for (INT_PTR i = 0; i < n; ++i) {
        const _SPLIT_INFO* rec = style->m_arrSplits[i];
        // Any type text other than H_LINE gives a vertical line.
        auto* node = new CSplitLine(CString(rec->szType) == u"H_LINE" ? NODE_HLINE : NODE_VLINE, rec->bMobile, m_pView);
        node->SetName(rec->szName);
        node->SetRate(rec->dRate);
        nodes.push_back(node);
    }
    // Splits are searched before the document's units, and those before the global units, so a
    // split hides a unit of the same name. Of two splits with one name the first is found. An
    // unknown name leaves that side of the line empty.
    auto find = [&](LPCWSTR name) -> CSplitLine* {
        for (INT_PTR j = 0; j < n; ++j)
            if (CString(style->m_arrSplits[j]->szName) == name)
                return nodes[j];
        if (CBaseUnitWnd* unit = GetBaseUnitWnd(name))
            return unit;
        CBaseUnitWnd* global = nullptr;
        if (GetBaseUnitWndGlobalCache(name, &global, false))
            return global;
        return nullptr;
    };
    for (INT_PTR i = 0; i < n; ++i) {
        const _SPLIT_INFO* rec = style->m_arrSplits[i];
        CSplitLine* node = nodes[i];
        CSplitLine* children[2] = {nullptr, nullptr};
        LPCWSTR names[2] = {rec->szLeft, rec->szRight};
        for (int side = 0; side < 2; ++side) {
            CSplitLine* child = find(names[side]);
            // The description is outside input: a node placed twice, or a loop, would be freed
            // twice or walked forever.
            // A global unit may still hang in another frame's tree; it moves to this one.
            bool placedHere = child && std::find(nodes.begin(), nodes.end(), child->GetParentLine()) != nodes.end();
            // Take first split A with child B, and B naming A as its own child: A is above B, and
            // it is the root, so that side stays empty. The test against children[0] is needed
            // because neither child is linked until both are known, so a name used for both sides
            // shows no parent yet.
            if (child &&
                (placedHere || IsAncestor(child, node) || (side == 1 && child == children[0]) || child == nodes[0])) {
                QvLog("panehost: split %s of frame %s names %s, which is placed already; it is left out",
                      QvToUtf8(rec->szName).c_str(), QvToUtf8(m_strName).c_str(), QvToUtf8(names[side]).c_str());
                child = nullptr;
            }
            children[side] = child;
        }
        node->SetChildren(children[0], children[1]);
    }
    m_pRoot = nodes[0];
    // Lines that hang nowhere under the root are dropped (their units live on). Dropping one also
    // drops the lines under it, so all are found before any goes.
    std::vector<INT_PTR> unplaced;
    // The root is skipped, as it rightly has no parent. Since loops were refused above, each stray
    // group has one top line without a parent, and deleting that line takes the group with it.
    for (INT_PTR i = 1; i < n; ++i)
        if (!nodes[i]->GetParentLine())
            unplaced.push_back(i);
    for (INT_PTR i : unplaced) {
        QvLog("panehost: split %s of frame %s is not under the first split; it is left out with the splits under it",
              QvToUtf8(style->m_arrSplits[i]->szName).c_str(), QvToUtf8(m_strName).c_str());
        delete nodes[i];
    }
    CSplitLine::m_pRoot = m_pRoot;
}

// Old units go first, to the cache, or to deletion when they have no id; then the new style's
// units are gathered, the helper is told, and the tree is built and laid out last.
void CPanehostDoc::ChangeStyle(int index, bool applyToGlobals)
{
    CheckStyleIndex(index);
    CPanehostStyle* next = m_arrStyle[index];
    // Done before the test for an unchanged style, so applyToGlobals reaches the global units even
    // when index is the current style.
    for (INT_PTR i = 0; i < next->m_arrUnits.GetCount(); ++i) {
        CBaseUnitInfo* info = next->m_arrUnits[i];
        CBaseUnitWnd* global = nullptr;
        if (info && info->m_bGlobal && GetBaseUnitWndGlobalCache(info->m_strName, &global, applyToGlobals))
            global->SetNotifyFunc(&CPanehostView::OnBaseUnitNotify);
    }
    CSplitLine::m_pRoot = m_pRoot;
    if (index == m_nCurStyle)
        return;

    // Units with an id wait in the cache; those the new style shares stay visible.
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i)
        if (m_arrWndID[i] != -1) {
            m_arrWndCache.Add(m_arrWnd[i]);
            m_arrWndCacheID.Add(m_arrWndID[i]);
        }
    std::vector<CBaseUnitWnd*> leaving;
    while (!m_arrWnd.IsEmpty()) {
        // The unit leaves both lists before its handlers run, so a handler that asks the document
        // finds only the units still to be dealt with.
        CBaseUnitWnd* unit = m_arrWnd[0];
        int id = m_arrWndID[0];
        m_arrWnd.RemoveAt(0);
        m_arrWndID.RemoveAt(0);
        // A unit with the same id in the new style stays visible and active, but is still told of
        // the change, here with false and below with true.
        bool same = IsSameWnd(index, id);
        if (!same)
            unit->ShowWindowEx(SW_HIDE);
        unit->StyleChange(false);
        if (!same) {
            // Hidden units drop their standing requests.
            unit->ProcessActivate2(false);
            unit->m_bActive = false;
            std::erase(m_unActive, unit); // given them back when shown again
        }
        if (id == -1)
            leaving.push_back(unit);
    }
    // Units without an id are made anew for every style: the old ones go now rather than pile up.
    for (CBaseUnitWnd* unit : leaving)
        DeleteUnit(unit);
    m_nCurWnd = 0;
    m_nCurStyle = index;

    for (INT_PTR i = 0; i < next->m_arrUnits.GetCount(); ++i) {
        CBaseUnitInfo* info = next->m_arrUnits[i];
        if (!info)
            continue;
        CString param = ParamOf(next, i);
        int id = ParseUnitId(param);
        CBaseUnitWnd* unit = nullptr;
        // With ID=12 in both styles, the unit cached above is found again under 12 and keeps its
        // state. Id -1 is not looked up, because it stands for every unit without an id.
        if (id != -1 && GetBaseUnitWndCache(id, &unit)) {
            m_arrWnd.Add(unit);
            m_arrWndID.Add(id);
        } else if (GetBaseUnitWndGlobalCache(info->m_strName, &unit, false)) {
            unit->SetNotifyFunc(&CPanehostView::OnBaseUnitNotify);
        } else if ((unit = NewBaseUnitWnd(info, m_pView))) {
            unit->Init(param);
            unit->SetNotifyFunc(&CPanehostView::OnBaseUnitNotify);
            m_arrWnd.Add(unit);
            m_arrWndID.Add(id);
        }
    }
    // Without a view window the area stays empty, and PlaceLoneUnit then does nothing.
    CRect client(0, 0, 0, 0);
    if (m_pView && m_pView->m_hWnd)
        m_pView->GetClientRect(&client);
    if (m_pHelper) {
        m_pHelper->m_pDoc = this;
        m_pHelper->OnStyleInitial();
        m_pHelper->OnCalcWindowRect(&client);
    }
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
        m_arrWnd[i]->StyleChange(true);
        if (i == 0)
            m_arrWnd[i]->OnProcessCommand(UCMD_SETFOCUS, 0);
    }
    // The tree comes after m_arrWnd is filled, since it looks its units up there.
    BuildSplitTree(next);
    if (m_pRoot && m_pView)
        m_pRoot->ModifyWindow(client);
    PlaceLoneUnit(client);
    // A style without splits shows its units itself, as when the frame was opened.
    if (next->m_arrSplits.IsEmpty())
        for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i)
            if (!m_arrWnd[i]->IsWindowVisible()) {
                m_arrWnd[i]->ShowWindow(SW_SHOW);
                // Balances the ProcessActivate2(false) sent when the unit was hidden. Taking it
                // out of m_unActive keeps ReActivate from renewing the same requests again.
                if (!m_arrWnd[i]->m_bActive) {
                    m_arrWnd[i]->m_bActive = true;
                    m_arrWnd[i]->ProcessActivate2(true);
                    std::erase(m_unActive, m_arrWnd[i]);
                }
            }
}

bool CPanehostDoc::ChangeStyle(LPCWSTR name)
{
    for (INT_PTR i = 0; i < m_arrStyle.GetCount(); ++i) {
        if (m_arrStyle[i]->m_strName.CompareNoCase(name) == 0) {
            // Naming the current style counts as success but does no work.
            if (i != m_nCurStyle)
                ChangeStyle((int)i, false);
            return true;
        }
    }
    return false;
}

// Both directions must keep the same order: name, unit records, styles, current index. The records
// come before the styles because a style stores its units by name, and loading looks those names
// up. Splits and parameter texts are not part of this form.
void CPanehostDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strName;
        ar << (int)m_arrInfo.GetCount();
        for (INT_PTR i = 0; i < m_arrInfo.GetCount(); ++i)
            m_arrInfo[i]->Serialize(ar);
        ar << (int)m_arrStyle.GetCount();
        for (INT_PTR s = 0; s < m_arrStyle.GetCount(); ++s) {
            const CPanehostStyle* style = m_arrStyle[s];
            ar << style->m_strName;
            ar << (int)style->m_arrUnits.GetCount();
            for (INT_PTR i = 0; i < style->m_arrUnits.GetCount(); ++i)
                ar << (style->m_arrUnits[i] ? style->m_arrUnits[i]->m_strName : CString());
        }
        ar << m_nCurStyle;
        return;
    }
    int count = 0;
    ar >> m_strName;
    ar >> count;
    for (int i = 0; i < count; ++i) {
        auto* info = new CBaseUnitInfo;
        try {
            info->Serialize(ar);
        } catch (...) {
            // The record is not in m_arrInfo yet, so nothing else would free it when reading
            // throws.
            delete info;
            throw;
        }
        m_arrInfo.Add(info);
    }
    ar >> count;
    for (int s = 0; s < count; ++s) {
        auto* style = new CPanehostStyle;
        // Listed before it is read, so a throw part way leaves the style with the document instead
        // of losing it.
        m_arrStyle.Add(style);
        int refs = 0;
        ar >> style->m_strName;
        ar >> refs;
        for (int i = 0; i < refs; ++i) {
            CString name;
            ar >> name;
            style->m_arrUnits.Add(GetBaseUnitInfo(name));
            // One empty text per unit keeps the parameters in step with the references, so loaded
            // units have no id.
            style->m_arrParams.Add(CString());
        }
    }
    ar >> m_nCurStyle;
}
