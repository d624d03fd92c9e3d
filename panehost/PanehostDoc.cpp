// CPanehostDoc: one frame of the layout: set-up, queries, the units of a style and the cache.
#include "panehost/PanehostDoc.h"

#include <algorithm>

#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "panehost/PanehostWnd.h"
#include "platform/Archive.h"
#include "platform/Crt.h"
#include "platform/Exceptions.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

// Manages one frame of the layout: its placement records, styles, helper, unit windows and split
// tree. A layout document is filled by Init from the reader; a second document can be made from
// it, sharing its records, styles and helper and taking over its cached units. Units in use are in
// m_arrWnd, while units made ahead or set aside wait in m_arrWndCache, with their IDs at the same
// index in m_arrWndCacheID. Shared records and styles are freed by Clear, not by the destructor,
// so Clear must run for only one of the documents that share them.
IMPLEMENT_DYNAMIC(CPanehostStyle, CObject)

CPanehostStyle::~CPanehostStyle()
{
    // The style owns its splits alone; the records in m_arrUnits belong to the frame or to the
    // global list.
    for (INT_PTR i = 0; i < m_arrSplits.GetCount(); ++i)
        delete m_arrSplits[i];
}

// For "ID=3" the position is 0 and Mid(3) leaves "3", so the result is 3. Without "ID" it is -1,
// the mark for no ID, while "ID=" without a number gives 0, which counts as a real ID.
int ParseUnitId(const CString& param)
{
    int pos = param.Find(u"ID");
    if (pos < 0)
        return -1;
    // The character after "ID" is the separator (ID=3).
    return _wtoi(param.Mid(pos + 3));
}

IMPLEMENT_DYNCREATE(CPanehostDoc, CDocument)

CPanehostDoc::CPanehostDoc() = default;

CPanehostDoc::~CPanehostDoc()
{
    DeleteSplitTree();
    // A helper may already point to another document, so its back pointer is cleared only if it
    // still names this one.
    if (m_bOwnHelper)
        delete m_pHelper;
    else if (m_pHelper && m_pHelper->m_pDoc == this)
        m_pHelper->m_pDoc = nullptr; // the layout document's helper outlives this copy
}

// ---- set-up ----

void CPanehostDoc::Init(LPCWSTR name, CBaseUnitInfo** records, int n, CPanehostStyle** styles, int m)
{
    m_strName = name ? name : u"";
    for (int i = 0; records && i < n; ++i)
        m_arrInfo.Add(records[i]);
    for (int i = 0; styles && i < m; ++i)
        m_arrStyle.Add(styles[i]);
}

void CPanehostDoc::Init(LPCWSTR name, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records,
                        CArray<CPanehostStyle*, CPanehostStyle*>& styles)
{
    m_strName = name ? name : u"";
    // Append adds to what the document already has, whereas the variant with a helper replaces
    // both lists through Copy.
    m_arrInfo.Append(records);
    m_arrStyle.Append(styles);
}

void CPanehostDoc::Init(LPCWSTR name, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records,
                        CArray<CPanehostStyle*, CPanehostStyle*>& styles, GUID helper)
{
    m_strName = name ? name : u"";
    m_arrInfo.Copy(records);
    m_arrStyle.Copy(styles);
    CRuntimeClass* cls = GetRCHelper(helper);
    CObject* object = cls ? cls->CreateObject() : nullptr;
    // A null object and one of another class both end as null here. The object is kept apart from
    // the cast result so that one of the wrong class can still be deleted.
    auto* h = DYNAMIC_DOWNCAST(CPanehostHelper, object);
    if (!h) {
        QvLog("panehost: frame %s names helper %s, which is not registered; it has no helper",
              QvToUtf8(m_strName).c_str(), QvToUtf8(QvGuidToString(helper)).c_str());
        delete object;
        return;
    }
    m_pHelper = h;
    m_bOwnHelper = true;
    m_pHelper->m_pDoc = this;
}

void CPanehostDoc::Init(CPanehost* record)
{
    if (record)
        Init(record->m_strName, record->m_arrUnits, record->m_arrStyles, record->m_guidHelper);
}

void CPanehostDoc::Init(CPanehostDoc* source)
{
    if (!source)
        return;
    m_strName = source->m_strName;
    // Only pointers are copied, so both documents show the same records, and a position written
    // through one is seen by the other. The source keeps ownership of the helper and has to
    // outlive this document.
    m_arrInfo.Copy(source->m_arrInfo);
    m_arrStyle.Copy(source->m_arrStyle);
    m_nCurStyle = source->m_nCurStyle;
    m_pHelper = source->m_pHelper;
    m_bOwnHelper = false;
    // Units made for this frame before it was open move along with it.
    m_arrWndCache.Append(source->m_arrWndCache);
    m_arrWndCacheID.Append(source->m_arrWndCacheID);
    // Emptying the source leaves each cached unit with one holder; otherwise both documents would
    // delete it.
    source->m_arrWndCache.RemoveAll();
    source->m_arrWndCacheID.RemoveAll();
}

// ---- queries ----

void CPanehostDoc::CheckStyleIndex(int index) const
{
    if (index < 0 || index >= m_arrStyle.GetCount())
        AfxThrowInvalidArgException();
}

CPanehostStyle* CPanehostDoc::GetStyle(int index) const
{
    CheckStyleIndex(index);
    return m_arrStyle[index];
}

int CPanehostDoc::GetBaseUnitInfoCount() { return (int)m_arrInfo.GetCount(); }

CBaseUnitInfo* CPanehostDoc::GetBaseUnitInfo(int index)
{
    if (index < 0 || index >= m_arrInfo.GetCount())
        AfxThrowInvalidArgException();
    return m_arrInfo[index];
}

CBaseUnitInfo* CPanehostDoc::GetBaseUnitInfo(LPCWSTR name)
{
    for (INT_PTR i = 0; i < m_arrInfo.GetCount(); ++i)
        if (m_arrInfo[i] && m_arrInfo[i]->m_strName == name)
            return m_arrInfo[i];
    return nullptr;
}

int CPanehostDoc::GetBaseUnitWndCount() { return (int)m_arrWnd.GetCount(); }

CBaseUnitWnd* CPanehostDoc::GetBaseUnitWnd(LPCWSTR name)
{
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
        CBaseUnitInfo* info = m_arrWnd[i]->GetBaseUnitInfo();
        if (info && info->m_strName == name)
            return m_arrWnd[i];
    }
    return nullptr;
}

CBaseUnitWnd* CPanehostDoc::GetBaseUnitWnd(int index)
{
    if (index < 0 || index >= m_arrWnd.GetCount())
        AfxThrowInvalidArgException();
    return m_arrWnd[index];
}

CBaseUnitWnd* CPanehostDoc::GetBaseUnitWnd(CPoint p)
{
    CheckStyleIndex(m_nCurStyle);
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
        const CBaseUnitInfo* r = m_arrWnd[i]->GetBaseUnitInfo();
        // The edges do not count: with m_nX 10 and m_nCX 100, x hits from 11 to 109. If units
        // overlap, the first in the list wins.
        if (r && r->m_nX < p.x && p.x < r->m_nX + r->m_nCX && r->m_nY < p.y && p.y < r->m_nY + r->m_nCY)
            return m_arrWnd[i];
    }
    return nullptr;
}

int CPanehostDoc::GetCurrentBaseUnitWnd() { return m_nCurWnd; }

void CPanehostDoc::SetCurrentBaseUnitWnd(int index)
{
    m_nCurWnd = index;
    GetBaseUnitWnd(index)->OnProcessCommand(UCMD_SETFOCUS, 0);
}

int CPanehostDoc::GetWndCacheCount() { return (int)m_arrWndCache.GetCount(); }

CBaseUnitWnd* CPanehostDoc::GetWndCache(int index)
{
    if (index < 0 || index >= m_arrWndCache.GetCount())
        AfxThrowInvalidArgException();
    return m_arrWndCache[index];
}

// Gives null for an invalid style where GetStyle throws. The pointer leads into the style's own
// name and is good only while that style lives.
LPCWSTR CPanehostDoc::GetCurrentStyleName()
{
    if (m_nCurStyle < 0 || m_nCurStyle >= m_arrStyle.GetCount())
        return nullptr;
    return m_arrStyle[m_nCurStyle]->m_strName;
}

bool CPanehostDoc::FindCaption(CString text)
{
    if (m_strName == text)
        return true;
    for (INT_PTR i = 0; i < m_arrStyle.GetCount(); ++i)
        if (m_arrStyle[i]->m_strName == text)
            return true;
    return false;
}

// ---- actions ----

void CPanehostDoc::SetTitle() { CDocument::SetTitle(m_strName); }

// The root in CSplitLine is static, one for all frames, so it has to be set again when another
// frame's tree is to be used.
void CPanehostDoc::SetRoot() { CSplitLine::m_pRoot = m_pRoot; }

// Notes whom it deactivated, so that ReActivate wakes only these and not units added in the
// meantime.
void CPanehostDoc::UnActive()
{
    m_unActive.clear();
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
        m_arrWnd[i]->ProcessActivate2(false);
        m_unActive.push_back(m_arrWnd[i]);
    }
    if (m_pHelper)
        m_pHelper->ProcessActivate2(false);
    m_bHelperUnActive = m_pHelper != nullptr;
}

void CPanehostDoc::ReActivate()
{
    std::vector<CBaseUnitWnd*> left;
    // The notes are taken out before any unit is called, so a second activation without an
    // UnActive in between wakes nobody twice.
    left.swap(m_unActive);
    const bool helper = m_bHelperUnActive;
    m_bHelperUnActive = false;
    // The loop runs over the present units and only compares the noted pointers. A unit deleted
    // since then is therefore never called.
    for (INT_PTR i = 0; i < m_arrWnd.GetCount(); ++i) {
        CBaseUnitWnd* unit = m_arrWnd[i];
        if (unit->m_bActive && std::find(left.begin(), left.end(), unit) != left.end())
            unit->ProcessActivate2(true);
    }
    if (helper && m_pHelper)
        m_pHelper->ProcessActivate2(true);
}

void CPanehostDoc::Close()
{
    // Sending WM_CLOSE instead of destroying the window lets CPanehostChildWnd::OnClose ask the
    // helper, which can keep the frame open.
    if (m_pView)
        if (CFrameWnd* frame = m_pView->GetParentFrame())
            frame->SendMessage(WM_CLOSE);
}

// Deleting a style frees its splits but not the records it points to; these go with m_arrInfo.
// Records of global units are not in that list and survive.
void CPanehostDoc::Clear()
{
    for (INT_PTR i = 0; i < m_arrStyle.GetCount(); ++i)
        delete m_arrStyle[i];
    m_arrStyle.RemoveAll();
    for (INT_PTR i = 0; i < m_arrInfo.GetCount(); ++i)
        delete m_arrInfo[i];
    m_arrInfo.RemoveAll();
    // Units made for a frame that never opened go with their records.
    for (INT_PTR i = 0; i < m_arrWndCache.GetCount(); ++i)
        DeleteUnit(m_arrWndCache[i]);
    m_arrWndCache.RemoveAll();
    m_arrWndCacheID.RemoveAll();
}

void CPanehostDoc::DeleteUnit(CBaseUnitWnd* unit)
{
    // The window is destroyed while the object is still whole, so the handlers of the derived
    // class can run. In the destructor of the base class they would no longer be reached. Null is
    // accepted.
    if (unit && unit->m_hWnd)
        unit->DestroyWindow();
    delete unit;
}

void CPanehostDoc::DeleteSplitTree()
{
    // The view is told before the tree is deleted. With m_pRoot set to null afterwards, a second
    // call, as from the destructor after DestroyPanehostView, does no harm.
    if (m_pView)
        m_pView->ForgetSplitLine();
    delete m_pRoot; // the units survive
    m_pRoot = nullptr;
}

void CPanehostDoc::DestroyPanehostView()
{
    DeleteSplitTree();
    for (INT_PTR i = 0; i < m_arrWndCache.GetCount(); ++i)
        DeleteUnit(m_arrWndCache[i]);
    m_arrWndCache.RemoveAll();
    m_arrWndCacheID.RemoveAll();
}

// A bad index throws before anything is removed. With destroy false the unit lives on and the
// caller has to look after it.
void CPanehostDoc::RemoveBaseUnitWnd(int index, bool destroy)
{
    CBaseUnitWnd* unit = GetBaseUnitWnd(index);
    m_arrWnd.RemoveAt(index);
    if (index < m_arrWndID.GetCount())
        m_arrWndID.RemoveAt(index);
    if (destroy)
        DeleteUnit(unit);
}

BOOL CPanehostDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

// ---- look-ups of units ----

bool CPanehostDoc::GetBaseUnitWndGlobalCache(CString name, CBaseUnitWnd** out, bool applyStyle)
{
    *out = nullptr;
    auto* main = DYNAMIC_DOWNCAST(CPanehostWnd, AfxGetMainWnd());
    CBaseUnitWnd* unit = main ? main->FindGlobalBaseUnitWnd(name) : nullptr;
    if (!unit)
        return false;
    // A global unit has one window for all frames, so showing it here takes it away from the view
    // it was in. The unit stays registered with the main window and is not owned by this document.
    if (m_pView && unit->m_hWnd) {
        unit->SetParent(m_pView);
        unit->SetOwnerWnd(m_pView);
    }
    if (applyStyle)
        unit->HandleStyle(m_strName);
    *out = unit;
    return true;
}

// Takes the unit out of the cache, so the caller must put it somewhere or delete it. Both arrays
// lose the same index to stay in step.
CBaseUnitWnd* CPanehostDoc::GetBaseUnitWndCache(CString name)
{
    for (INT_PTR i = 0; i < m_arrWndCache.GetCount(); ++i) {
        CBaseUnitInfo* info = m_arrWndCache[i]->GetBaseUnitInfo();
        if (info && info->m_strName == name) {
            CBaseUnitWnd* unit = m_arrWndCache[i];
            m_arrWndCache.RemoveAt(i);
            m_arrWndCacheID.RemoveAt(i);
            return unit;
        }
    }
    return nullptr;
}

BOOL CPanehostDoc::GetBaseUnitWndCache(int id, CBaseUnitWnd** out)
{
    // Units without an ID are cached under -1, so a search for -1 would return an arbitrary one of
    // them.
    if (id == -1)
        return FALSE;
    for (INT_PTR i = 0; i < m_arrWndCacheID.GetCount(); ++i) {
        if (m_arrWndCacheID[i] != id)
            continue;
        CBaseUnitWnd* unit = m_arrWndCache[i];
        m_arrWndCache.RemoveAt(i);
        m_arrWndCacheID.RemoveAt(i);
        if (unit->m_hWnd && !unit->IsWindowVisible()) {
            unit->ShowWindowEx(SW_SHOW);
            // It was deactivated when its style was left: it renews its requests.
            unit->m_bActive = true;
            unit->ProcessActivate2(true);
            // The unit has just been activated; if it stayed noted, the next ReActivate would
            // activate it a second time.
            std::erase(m_unActive, unit);
        }
        unit->m_bActive = true;
        *out = unit;
        return TRUE;
    }
    return FALSE;
}

// Leaves id untouched when no entry matches, so the caller sets it to -1 beforehand. GUID and name
// must both fit, because one class can serve several units.
void CPanehostDoc::GetCurrentBaseUnitWndID(CBaseUnitWnd* unit, int& id)
{
    CheckStyleIndex(m_nCurStyle);
    CPanehostStyle* style = m_arrStyle[m_nCurStyle];
    GUID guid = unit->GetGUID();
    for (INT_PTR i = 0; i < style->m_arrUnits.GetCount(); ++i) {
        CBaseUnitInfo* info = style->m_arrUnits[i];
        const CString& param = i < style->m_arrParams.GetCount() ? style->m_arrParams[i] : CString();
        if (info && info->m_guid == guid && info->m_strName == unit->GetName() && param.Find(u"ID") >= 0) {
            id = ParseUnitId(param);
            return;
        }
    }
}

BOOL CPanehostDoc::IsSameWnd(int style, int id)
{
    // Parameters without an ID also parse to -1, so without this check -1 would match each of
    // them.
    if (id == -1 || style < 0 || style >= m_arrStyle.GetCount())
        return FALSE;
    const CPanehostStyle* s = m_arrStyle[style];
    for (INT_PTR i = 0; i < s->m_arrParams.GetCount(); ++i)
        if (ParseUnitId(s->m_arrParams[i]) == id)
            return TRUE;
    return FALSE;
}

// The caller owns the returned unit. On any failure the half-made object is deleted here and null
// comes back.
CBaseUnitWnd* CPanehostDoc::NewBaseUnitWnd(CBaseUnitInfo* info, CWnd* parent)
{
    CRuntimeClass* cls = GetRCBaseUnit(info->m_guid);
    if (!cls) {
        QvLog("panehost: unit %s of frame %s has class %s, which is not registered; it is left out",
              QvToUtf8(info->m_strName).c_str(), QvToUtf8(m_strName).c_str(),
              QvToUtf8(QvGuidToString(info->m_guid)).c_str());
        return nullptr;
    }
    CObject* object = cls->CreateObject();
    auto* unit = DYNAMIC_DOWNCAST(CBaseUnitWnd, object);
    if (!unit) {
        QvLog("panehost: class %s is no unit window", cls->m_lpszClassName);
        delete object;
        return nullptr;
    }
    if (!unit->Create(parent, info)) {
        QvLog("panehost: the window of unit %s could not be created", QvToUtf8(info->m_strName).c_str());
        delete unit;
        return nullptr;
    }
    return unit;
}

CBaseUnitWnd* CPanehostDoc::CreateBaseUnitWnd(LPCWSTR name)
{
    // Found or new, the unit ends up in the cache again below, so the document keeps ownership and
    // the caller gets a pointer to use, not to delete.
    CBaseUnitWnd* unit = GetBaseUnitWndCache(CString(name));
    if (!unit) {
        CBaseUnitInfo* found = nullptr;
        for (INT_PTR s = 0; s < m_arrStyle.GetCount() && !found; ++s)
            for (INT_PTR i = 0; i < m_arrStyle[s]->m_arrUnits.GetCount() && !found; ++i)
                if (CBaseUnitInfo* info = m_arrStyle[s]->m_arrUnits[i];
                    info && !info->m_bGlobal && info->m_strName.CompareNoCase(name) == 0)
                    found = info;
        if (!found)
            return nullptr;
        // The main window serves as parent because this frame may not have a view yet.
        unit = NewBaseUnitWnd(found, AfxGetMainWnd());
        if (!unit)
            return nullptr;
    }
    int id = -1;
    // GetCurrentBaseUnitWndID throws when no valid style is current, so the check keeps -1 as the
    // ID in that case. Such a unit can be fetched by name but not by ID.
    if (m_nCurStyle >= 0 && m_nCurStyle < m_arrStyle.GetCount())
        GetCurrentBaseUnitWndID(unit, id);
    m_arrWndCache.Add(unit);
    m_arrWndCacheID.Add(id);
    return unit;
}
