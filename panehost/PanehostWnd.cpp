// CPanehostWnd: the main window's layout part: global units, the frame menu, opening frames.
#include "panehost/PanehostWnd.h"

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "platform/Crt.h"
#include "platform/Exceptions.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

// Builds the main window's set of layout frames and opens them on demand. Initialisation registers
// the unit and helper classes when they are given and reads the description into layout documents
// and global records; InitializeLoaded then creates the global unit windows and the menu. Opening
// rests on one numbering: the menu gives each style an id in document order, and both
// OnPanehostOpen overloads count styles the same way to get back to a document and a style index.
// The layout documents serve as patterns only; an opened child frame gets a document of its own,
// matched to its pattern by name.
IMPLEMENT_DYNCREATE(CPanehostWnd, CBCGPMDIFrameWnd)

BEGIN_MESSAGE_MAP(CPanehostWnd, CBCGPMDIFrameWnd)
ON_WM_CREATE()
ON_WM_ACTIVATE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_COMMAND_RANGE(PANEHOST_FIRST_ID, PANEHOST_LAST_ID, &CPanehostWnd::OnPanehostOpen)
END_MESSAGE_MAP()

CPanehostWnd::CPanehostWnd() = default;

CPanehostWnd::~CPanehostWnd()
{
    // Every child frame is gone by now; what they shared goes last.
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
    // The documents go before the global units, because their trees may still refer to those
    // units.
    for (INT_PTR i = 0; i < m_arrDoc.GetCount(); ++i) {
        m_arrDoc[i]->Clear();
        delete m_arrDoc[i];
    }
    for (INT_PTR i = 0; i < m_arrGlobalWnd.GetCount(); ++i)
        CPanehostDoc::DeleteUnit(m_arrGlobalWnd[i]);
    // The records outlive the units, which were created with pointers to them.
    for (INT_PTR i = 0; i < m_arrGlobalInfo.GetCount(); ++i)
        delete m_arrGlobalInfo[i];
}

int CPanehostWnd::OnCreate(LPCREATESTRUCT cs) { return CBCGPMDIFrameWnd::OnCreate(cs); }

void CPanehostWnd::OnDestroy()
{
    // Set before the base handler runs, so everything torn down from here on already sees
    // IsClosing() answer true.
    m_bClosing = true;
    CBCGPMDIFrameWnd::OnDestroy();
}

BOOL CPanehostWnd::InitializeByDoc(CMultiDocTemplate* tpl, LPCWSTR text)
{
    LoadDoc(text, m_arrDoc, m_arrGlobalInfo);
    return InitializeLoaded(tpl);
}

BOOL CPanehostWnd::InitializeByDoc(CMultiDocTemplate* tpl, LPCWSTR text, GUID* units, CRuntimeClass** unitClasses,
                                   int n, GUID* helpers, CRuntimeClass** helperClasses, int m)
{
    // The classes must be known before InitializeLoaded runs, since it looks up each global unit's
    // class by its GUID.
    CPanehostDoc::Initialize(units, unitClasses, n, helpers, helperClasses, m);
    return InitializeByDoc(tpl, text);
}

BOOL CPanehostWnd::InitializeByFile(CMultiDocTemplate* tpl, LPCWSTR path, GUID* units, CRuntimeClass** unitClasses,
                                    int n, GUID* helpers, CRuntimeClass** helperClasses, int m)
{
    CPanehostDoc::Initialize(units, unitClasses, n, helpers, helperClasses, m);
    LoadFile(path, m_arrDoc, m_arrGlobalInfo);
    return InitializeLoaded(tpl);
}

BOOL CPanehostWnd::InitializeLoaded(CMultiDocTemplate* tpl)
{
    for (INT_PTR i = 0; i < m_arrGlobalInfo.GetCount(); ++i) {
        CBaseUnitInfo* info = m_arrGlobalInfo[i];
        CRuntimeClass* cls = CPanehostDoc::GetRCBaseUnit(info->m_guid);
        CObject* object = cls ? cls->CreateObject() : nullptr;
        // The downcast gives null both when no object was made and when the object is not a unit;
        // the delete below copes with either.
        auto* unit = DYNAMIC_DOWNCAST(CBaseUnitWnd, object);
        if (!unit) {
            QvLog("panehost: global unit %s has class %s, which is not registered; it is left out",
                  QvToUtf8(info->m_strName).c_str(), QvToUtf8(QvGuidToString(info->m_guid)).c_str());
            delete object;
            continue;
        }
        if (!unit->Create(this, info)) {
            QvLog("panehost: the window of global unit %s could not be created", QvToUtf8(info->m_strName).c_str());
            delete unit;
            continue;
        }
        // Init runs only once the window exists. Units that failed above never enter
        // m_arrGlobalWnd, so an index there need not match the one in m_arrGlobalInfo.
        unit->Init(u"");
        m_arrGlobalWnd.Add(unit);
    }
    // Menu ids number every style of every frame in order; a frame with fewer than two styles is
    // one item, and a frame without styles takes no id, so later items still open their styles.
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
    m_hMenu = ::CreatePopupMenu();
    // With frames of 1, 3, 0 and 2 styles the ids are 500, then 501 to 503, none, then 504 and
    // 505. Both OnPanehostOpen overloads repeat this count, so the loops must change together.
    UINT next = PANEHOST_FIRST_ID;
    for (INT_PTR i = 0; i < m_arrDoc.GetCount(); ++i) {
        CPanehostDoc* doc = m_arrDoc[i];
        int styles = doc->GetStyleCount();
        if (styles == 0) {
            QvLog("panehost: frame %s has no style; it cannot be opened", QvToUtf8(doc->GetName()).c_str());
            continue;
        }
        if (styles < 2) {
            ::AppendMenuW(m_hMenu, MF_STRING, next++, doc->GetName());
            continue;
        }
        // Once appended, the submenu belongs to m_hMenu and is destroyed with it.
        HMENU sub = ::CreatePopupMenu();
        for (int s = 0; s < styles; ++s)
            ::AppendMenuW(sub, MF_STRING, next++, doc->GetStyle(s)->m_strName);
        ::AppendMenuW(m_hMenu, MF_POPUP, (UINT_PTR)sub, doc->GetName());
    }
    m_pDocTemplate = tpl;
    return TRUE;
}

CPanehostDoc* CPanehostWnd::GetPanehostDoc(int index) const
{
    // A bad index throws, whereas the Find methods answer an unknown name with null.
    if (index < 0 || index >= m_arrDoc.GetCount())
        AfxThrowInvalidArgException();
    return m_arrDoc[index];
}

CBaseUnitWnd* CPanehostWnd::GetGlobalBaseUnitWnd(int index) const
{
    if (index < 0 || index >= m_arrGlobalWnd.GetCount())
        AfxThrowInvalidArgException();
    return m_arrGlobalWnd[index];
}

CPanehostDoc* CPanehostWnd::FindPanehostDoc(CString name)
{
    for (INT_PTR i = 0; i < m_arrDoc.GetCount(); ++i)
        if (m_arrDoc[i]->GetName() == name)
            return m_arrDoc[i];
    return nullptr;
}

CBaseUnitWnd* CPanehostWnd::FindGlobalBaseUnitWnd(CString name)
{
    for (INT_PTR i = 0; i < m_arrGlobalWnd.GetCount(); ++i) {
        CBaseUnitInfo* info = m_arrGlobalWnd[i]->GetBaseUnitInfo();
        if (info && info->m_strName == name)
            return m_arrGlobalWnd[i];
    }
    return nullptr;
}

LRESULT CPanehostWnd::ProcessCommand(UINT id, LPARAM param)
{
    LRESULT last = 0;
    // The command reaches every global unit, whatever the ones before it answered.
    for (INT_PTR i = 0; i < m_arrGlobalWnd.GetCount(); ++i)
        last = m_arrGlobalWnd[i]->OnProcessCommand(id, param);
    return last != 0;
}

void CPanehostWnd::OnPanehostOpen(UINT id)
{
    // The style the id numbers, its frame and its index there.
    CPanehostDoc* layout = nullptr;
    int index = -1;
    // With frames of 1, 3, 0 and 2 styles, id 502 gives target 2: the first frame covers 0 only,
    // the second covers 1 to 3, so index is 2 - 1 = 1. A frame without styles covers an empty
    // range and cannot match.
    int target = (int)id - PANEHOST_FIRST_ID;
    int count = 0;
    for (INT_PTR d = 0; d < m_arrDoc.GetCount(); ++d) {
        int styles = m_arrDoc[d]->GetStyleCount();
        if (target >= count && target < count + styles) {
            layout = m_arrDoc[d];
            index = target - count;
            break;
        }
        count += styles;
    }
    if (!layout) {
        QvLog("panehost: menu id %u names no style", id);
        return;
    }
    layout->SetCurrentStyleIndex(index);

    CFrameWnd* active = GetActiveFrame();
    bool first = true;
    // GetActiveFrame returns this window when no child is open, and the walk is then skipped.
    // Otherwise it starts at the active child and follows the sibling windows down the z-order.
    for (CWnd* w = active != this ? active : nullptr; w && w->IsFrameWnd(); w = w->GetWindow(GW_HWNDNEXT)) {
        auto* frame = static_cast<CFrameWnd*>(w);
        auto* doc = DYNAMIC_DOWNCAST(CPanehostDoc, frame->GetActiveDocument());
        if (doc && doc->GetName() == layout->GetName()) {
            doc->ChangeStyle(index, false);
            frame->ActivateFrame(-1);
            return;
        }
        // Only the document of the child that was active is told that it loses its place, and only
        // if it is not the wanted frame itself.
        if (first && doc)
            doc->UnActive();
        first = false;
    }

    if (!m_pDocTemplate) {
        QvLog("panehost: no document template to open frame %s", QvToUtf8(layout->GetName()).c_str());
        return;
    }
    CDocument* created = m_pDocTemplate->CreateNewDocument();
    auto* doc = DYNAMIC_DOWNCAST(CPanehostDoc, created);
    if (!doc) {
        QvLog("panehost: the template makes no frame documents");
        delete created;
        return;
    }
    // The new document takes over the layout before the frame is created, so the frame and its
    // view find it filled in.
    doc->Init(layout);
    CFrameWnd* frame = m_pDocTemplate->CreateNewFrame(doc, nullptr);
    if (!frame) {
        delete doc;
        return;
    }
    m_pDocTemplate->InitialUpdateFrame(frame, doc, TRUE);
}

void CPanehostWnd::OnPanehostOpen(LPCWSTR name)
{
    CString wanted(name ? name : u"");
    bool done = false;
    int count = 0;
    // Style names are tried first, so a name shared by a style and a frame opens the style. count
    // runs over the styles of all frames, which makes 500 + count the menu id.
    for (INT_PTR d = 0; d < m_arrDoc.GetCount() && !done; ++d)
        for (int s = 0; s < m_arrDoc[d]->GetStyleCount() && !done; ++s, ++count)
            if (m_arrDoc[d]->GetStyle(s)->m_strName == wanted) {
                OnPanehostOpen((UINT)(PANEHOST_FIRST_ID + count));
                done = true;
            }
    if (!done) {
        CFrameWnd* active = GetActiveFrame();
        for (CWnd* w = active != this ? active : nullptr; w && w->IsFrameWnd() && !done;
             w = w->GetWindow(GW_HWNDNEXT)) {
            auto* frame = static_cast<CFrameWnd*>(w);
            auto* doc = DYNAMIC_DOWNCAST(CPanehostDoc, frame->GetActiveDocument());
            if (doc && doc->GetName() == wanted) {
                // A frame that is already open keeps the style it shows; it is only laid out again
                // and brought to the front.
                doc->ChangeStyle(doc->GetCurrentStyle(), false);
                frame->ActivateFrame(-1);
                done = true;
            }
        }
    }
    if (!done) {
        count = 0;
        for (INT_PTR d = 0; d < m_arrDoc.GetCount() && !done; ++d) {
            // A frame that is not open starts with its first style: count holds the number of
            // styles before it, so the id is that of style 0.
            if (m_arrDoc[d]->GetName() == wanted && m_arrDoc[d]->GetStyleCount() > 0) {
                OnPanehostOpen((UINT)(PANEHOST_FIRST_ID + count));
                done = true;
            }
            count += m_arrDoc[d]->GetStyleCount();
        }
    }
    if (auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, GetActiveFrame()))
        child->RecalcLayout(TRUE);
}

void CPanehostWnd::GetCurrentPanehostName(WCHAR* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // The whole buffer is cleared first, so the caller reads an empty text when no frame is active
    // or the style has no name.
    for (int i = 0; i < size; ++i)
        buffer[i] = 0;
    auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, MDIGetActive());
    CPanehostDoc* doc = child ? child->GetPanehostDoc() : nullptr;
    LPCWSTR name = doc ? doc->GetCurrentStyleName() : nullptr;
    // size counts characters, not bytes. The limit of size - 1 cuts a long name instead of
    // failing: a buffer of 8 takes 7 characters and the terminator.
    if (name)
        wcsncpy_s(buffer, (size_t)size, name, (size_t)size - 1);
}

void CPanehostWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CBCGPMDIFrameWnd::OnActivate(state, other, minimized);
    if (auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, MDIGetActive()))
        child->ProcessCommand(UCMD_ACTIVATE, state);
}

void CPanehostWnd::OnSetFocus(CWnd*)
{
    // The focus stays where the units put it.
}
