// The class library's window object: attaching objects to windows, the window procedure,
// message maps, command routing and pre-translation.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Frame.h"
#include "platform/Log.h"
#include "platform/Threads.h"
#include "platform/Wnd.h"
#include "platform/messages/WindowRecord.h"
#include "platform/ui/PopupMenu.h"

// Ties window handles to CWnd objects and carries each window's messages to its object. CreateEx
// leaves the object in t_creating, and AttachCreating, called from inside window creation, enters
// it in the permanent map and puts AfxWndProc in place of the window's procedure. From then on
// AfxWndProc finds the object by handle, OnWndMsg searches its message maps, and what no entry
// takes goes to the replaced procedure or the system default. WM_NCDESTROY undoes the tie and ends
// with PostNcDestroy. The handle maps are shared by all threads under g_mapMutex; the object being
// created and the messages in progress are kept per thread.
struct QvWndAccess
{
    static bool& Temporary(CWnd* w) { return w->m_temporary; }
    // A reference, because AttachCreating and AfxWndProc are not members of CWnd and write the
    // field through it.
    static WNDPROC& Super(CWnd* w) { return w->m_pfnSuper; }
};

namespace qv::ui {
namespace {

// Guards both handle maps. It is not recursive, so code holding it must not call
// FromHandlePermanent, FromHandle, AttachPermanent or DetachPermanent. Temporary wrappers may be
// deleted under it, because ~CWnd does no lookup for them.
std::mutex g_mapMutex;
std::unordered_map<HWND, CWnd*>& Permanent()
{
    // Never freed, so the map outlives static destruction: wndBottom, wndTopMost and wndNoTopMost
    // hold non-zero handles, and their destructors still look themselves up here at exit.
    static auto* m = new std::unordered_map<HWND, CWnd*>;
    return *m;
}
// Owns the wrappers FromHandle makes for windows that have no object of their own. A wrapper dies
// when its handle gets a permanent object, or in a later FromHandle call once its window is gone.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& Temporaries()
{
    static auto* m = new std::unordered_map<HWND, std::unique_ptr<CWnd>>;
    return *m;
}

// The object whose CreateWindowExW call is running on this thread and has not met its window yet;
// null otherwise. The first window to reach AttachCreating takes it.
thread_local CWnd* t_creating = nullptr;
// A stack, not a single message: a handler that sends another message starts a nested dispatch,
// and the outer message must be current again when that returns.
thread_local std::vector<MSG> t_current;

// A later object for the same handle replaces the earlier one in the map. The temporary wrapper is
// deleted here, so a pointer FromHandle returned for this window before is no longer valid.
void AttachPermanent(CWnd* wnd, HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_mapMutex);
    Permanent()[hwnd] = wnd;
    Temporaries().erase(hwnd);
}

void DetachPermanent(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_mapMutex);
    Permanent().erase(hwnd);
}

// The visible layer's attach hook runs first for every window; the object being created with
// CWnd::CreateEx takes the window there, before WM_NCCREATE, whatever the class's procedure.
void (*g_nextAttach)(WindowRecord&, CREATESTRUCTW&) = nullptr;

void AttachCreating(WindowRecord& w, CREATESTRUCTW& cs)
{
    if (CWnd* wnd = t_creating) {
        // Cleared before anything else runs, so that windows created during this one's creation,
        // such as children made in WM_CREATE, do not take the same object.
        t_creating = nullptr;
        wnd->m_hWnd = w.hwnd;
        AttachPermanent(wnd, w.hwnd);
        // Taken only after AttachPermanent has let go of g_mapMutex, and released before the next
        // hook runs, so neither lock is held across that call.
        std::lock_guard<std::mutex> lock(SyncMutex());
        // A class from AfxRegisterWndClass already has AfxWndProc as its procedure. Saving that as
        // the replaced one would make DefWindowProc lead back into AfxWndProc without end.
        if (w.proc != &AfxWndProc) {
            QvWndAccess::Super(wnd) = w.proc;
            w.proc = &AfxWndProc;
        }
    }
    if (g_nextAttach)
        g_nextAttach(w, cs);
}

// The thread object, when there is one, decides the whole pre-translation and may call the tree
// walk itself.
bool GuiPreTranslate(MSG* msg)
{
    CWinThread* t = AfxGetThread();
    if (t)
        return t->PreTranslateMessage(msg);
    // A stop of 0 matches no window, so the walk ends at the first window that is not a child.
    return CWnd::WalkPreTranslateTree(0, msg);
}

// Walks from the message's window up to the main window of the thread. Without a thread object or
// main window the stop stays 0 and only the end of the child chain ends the walk.
BOOL WalkFromMessage(MSG* msg)
{
    HWND stop = 0;
    if (CWinThread* t = AfxGetThread(); t && t->m_pMainWnd)
        stop = t->m_pMainWnd->m_hWnd;
    return CWnd::WalkPreTranslateTree(stop, msg);
}

// Must be built once only: a second run would find AttachCreating already in h.attach, store it in
// g_nextAttach, and the hook would then call itself forever. The static local in EnsureInstalled
// guarantees that.
struct Installer
{
    Installer()
    {
        auto& h = GetWindowHooks();
        g_nextAttach = h.attach;
        h.attach = &AttachCreating;
        h.preTranslate = &WalkFromMessage;
        SetGuiPreTranslate(&GuiPreTranslate);
    }
};

// After the visible layer's installer (same library, this file's object comes later only by
// chance), so install on first use as well.
void EnsureInstalled() { static Installer installer; }

// Puts the hooks in during static initialization, so they also serve programs that create windows
// before any CWnd. An object built even earlier installs them from its constructor.
struct EarlyInstall
{
    EarlyInstall() { EnsureInstalled(); }
} g_early;

// Keeps t_current in step with the dispatch. The pop is in the destructor so that it also happens
// when a handler throws; otherwise Default would go on using a message that is over.
struct CurrentScope
{
    CurrentScope(HWND h, UINT m, WPARAM w, LPARAM l) { t_current.push_back(MSG {h, m, w, l, 0, {}}); }
    ~CurrentScope() { t_current.pop_back(); }
};

// Message maps store every handler under one member-pointer type. The cast must restore the type
// the entry's signature code stands for, since nothing checks the arguments of the call.
template <class F> F As(AFX_PMSG p) { return reinterpret_cast<F>(p); }

// Goes through the map of the most derived class first and then through its bases, so a derived
// class's entry hides a base entry for the same message. Null means that no class in the chain
// handles it.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            // Command and notification entries are matched by id and code in OnCmdMsg and
            // OnNotify; found here by message number alone, they would be called for the wrong
            // control.
            if (e->nID != 0 || e->nMessage == WM_COMMAND || e->nMessage == WM_NOTIFY)
                continue;
            // An entry for a registered message cannot hold its number, which is known only at run
            // time. Its nSig is instead the address of the variable holding the number; a value
            // above 0xFFFF tells such an address from a signature code.
            if (e->nMessage == 0xC000 && e->nSig > 0xFFFF) {
                if (*reinterpret_cast<const UINT*>(e->nSig) == message)
                    return e;
                continue;
            }
            if (e->nMessage == message)
                return e;
        }
    }
    return nullptr;
}

} // namespace

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

// ---- CCmdTarget ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::~CCmdTarget() = default;

// No entries and no base map: a search that has found nothing in the classes above ends here.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the maps from derived to base for an entry with this code whose range nID to nLastID
// contains the id: an entry from 100 to 109 takes 104 but not 110. The first match settles the
// result, and later entries are not tried.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != WM_COMMAND || e->nCode != (UINT)code || id < e->nID || id > e->nLastID)
                continue;
            if (handlerInfo)
                return TRUE; // asked only whether a handler exists
            if (code == (int)CN_UPDATE_COMMAND_UI) {
                auto* ui = static_cast<CCmdUI*>(extra);
                if (!ui)
                    return FALSE;
                // Cleared before the call so that the handler can set it again to decline. The
                // command then counts as not handled, and the caller may ask another target.
                ui->m_bContinueRouting = FALSE;
                (this->*As<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
                return !ui->m_bContinueRouting;
            }
            if (e->nSig == AfxSig_cmdrange)
                (this->*As<void (CCmdTarget::*)(UINT)>(e->pfn))(id);
            else
                (this->*As<void (CCmdTarget::*)()>(e->pfn))();
            return TRUE;
        }
    }
    return FALSE;
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on)
{
    // Menu items are addressed by position, not by id, so m_nIndex must be the item's place in
    // m_pMenu when this is called.
    if (m_pMenu)
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther)
        m_pOther->EnableWindow(on);
    // Tells DoUpdate that a handler has decided the state, even if that handler then lets the
    // routing go on, so the automatic disabling does not override it.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    // Only menu items get a mark; when the object stands for a control in m_pOther, nothing
    // changes.
    if (m_pMenu)
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

// Shows the same mark as SetCheck and does not clear the other items of the group; each item's own
// handler must do that.
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCWSTR text)
{
    if (m_pMenu) {
        // ModifyMenuW sets the item's flags anew along with its text. The check and disabled bits
        // are read first and passed back, or a new caption would uncheck and enable the item.
        UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenuW(m_pMenu->m_hMenu, m_nIndex,
                      MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)), m_nID, text);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

// Asks the target for an update handler first. If none took it, none called Enable and
// disableIfNoHandler is set, the target is asked whether the command itself has a handler, and the
// item is disabled if it has not. So an item with a command handler but no update handler keeps
// its state.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        int info = 0;
        // Passing a non-null handlerInfo makes OnCmdMsg report whether a handler exists without
        // running the command. The value of info is not used.
        if (!target->OnCmdMsg(m_nID, CN_COMMAND, this, &info))
            Enable(FALSE);
    }
    return handled;
}

// ---- CWnd ----

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

// Makes sure AttachCreating is in place before this object can reach CreateEx, even for objects
// built during static initialization.
CWnd::CWnd() { EnsureInstalled(); }

// m_hWnd holds one of the HWND_ constants here, not a window, so such an object is good only as
// the insertAfter argument of SetWindowPos.
CWnd::CWnd(SpecialPosition, HWND position) noexcept { m_hWnd = position; }

const CWnd CWnd::wndTop(CWnd::SpecialPosition {}, HWND_TOP);
const CWnd CWnd::wndBottom(CWnd::SpecialPosition {}, HWND_BOTTOM);
const CWnd CWnd::wndTopMost(CWnd::SpecialPosition {}, HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(CWnd::SpecialPosition {}, HWND_NOTOPMOST);

// Does nothing for an object without a window or for a temporary wrapper, which does not own its
// window. Any other attached object takes its window down with it.
CWnd::~CWnd()
{
    if (m_hWnd && !m_temporary) {
        HWND h = m_hWnd;
        CWnd* attached = FromHandlePermanent(h);
        // The handle may have passed to another object since, and the special position objects are
        // never in the map. In both cases the handle is left alone.
        if (attached == this) {
            // Must come before DestroyWindow. The derived parts of the object are already gone,
            // and with the map entry removed the messages of destruction no longer reach it: they
            // go to the restored procedure, or through AfxWndProc to the system default.
            DetachPermanent(h);
            if (m_pfnSuper) {
                SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
            }
            if (IsWindow(h)) {
                QvLog("CWnd destroyed before its window %u; destroying the window", h);
                ::DestroyWindow(h);
            }
        }
    }
}

// Returns only objects that were created with or attached to the window, and never makes a
// wrapper. Callers use it where a plain wrapper would be of no use, as when calling overridden
// methods.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mapMutex);
    auto it = Permanent().find(hwnd);
    return it == Permanent().end() ? nullptr : it->second;
}

// Gives the window's own object if it has one, otherwise a shared temporary wrapper, and null for
// 0 or a handle that is no window. The wrapper belongs to the map, so callers should neither
// delete it nor keep it for later.
CWnd* PASCAL CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd))
        return w;
    if (!IsWindow(hwnd))
        return nullptr;
    // Taken only now because FromHandlePermanent above locks the same mutex.
    std::lock_guard<std::mutex> lock(g_mapMutex);
    auto& temps = Temporaries();
    auto it = temps.find(hwnd);
    if (it != temps.end())
        return it->second.get();
    // Wrappers of windows that are gone are dropped as new ones are made.
    for (auto i = temps.begin(); i != temps.end();) {
        if (!GetWindowRecord(i->first)) {
            i->second->m_hWnd = 0;
            i = temps.erase(i);
        } else {
            ++i;
        }
    }
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hwnd;
    // Makes ~CWnd leave the window alone when the wrapper is dropped.
    w->m_temporary = true;
    CWnd* raw = w.get();
    temps[hwnd] = std::move(w);
    return raw;
}

// Only ties the object to the handle. The window procedure stays as it is, so messages reach the
// object only if the window already runs AfxWndProc; SubclassWindow sees to that. Refused when the
// object already has a window.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || !IsWindow(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    m_temporary = false;
    AttachPermanent(this, hwnd);
    return TRUE;
}

// Leaves the window alive and its procedure unchanged. The map entry is removed only if it still
// names this object, so an object attached later is not cut off.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h && FromHandlePermanent(h) == this)
        DetachPermanent(h);
    m_hWnd = 0;
    return h;
}

// Attaches before it swaps the procedure, so AfxWndProc finds the object from its first message
// on. PreSubclassWindow runs in between: m_hWnd is already valid there, but messages still go to
// the old procedure.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // If the window already ran AfxWndProc there is nothing to save; storing it would make
    // DefWindowProc call back into this object endlessly.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND h = parent ? ::GetDlgItem(parent->m_hWnd, (int)id) : 0;
    return h ? SubclassWindow(h) : FALSE;
}

// The old procedure goes back while m_hWnd is still set, since Detach clears it. The returned
// handle is the still living window, or 0.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

// Overrides may change any field of cs, and CreateEx creates the window from the changed values.
// Returning FALSE calls the creation off. The default only supplies a class, with an arrow cursor
// and double clicks, when the caller named none.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(0, IDC_ARROW), 0, 0);
    return TRUE;
}

void CWnd::PreSubclassWindow() {}

// The last call an object gets for its window, so an override may delete the object. AfxWndProc
// and CreateEx do not touch the object after it.
void CWnd::PostNcDestroy() {}

// WS_CHILD is added whatever the caller's style says. The unnamed last parameter is not passed on.
BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    // The rectangle holds edges and the call below takes sizes: {10, 20, 110, 70} becomes position
    // 10, 20 and size 100 by 50. For a child window the menu argument carries the control id.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : 0, (HMENU)(UINT_PTR)id, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd) {
        QvLog("CWnd::CreateEx: the object already has window %u", m_hWnd);
        return FALSE;
    }
    CREATESTRUCT cs {};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = (LONG)style;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        // No window will ever send WM_NCDESTROY, so an object that deletes itself in PostNcDestroy
        // gets its chance here.
        PostNcDestroy();
        return FALSE;
    }
    // Creations can nest, so an object still waiting for its window on this thread is put back
    // afterwards.
    CWnd* saved = t_creating;
    t_creating = this;
    HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still set only if creation failed before the attach hook ran. Left in place, it would be
    // given to the next window made on this thread. Only the pointer is compared: after a failed
    // creation the object may already have deleted itself, so no member is read from here on.
    if (t_creating == this)
        t_creating = saved;
    if (!h) {
        // The window failed: the object was detached by WM_NCDESTROY if it was attached at all.
        return FALSE;
    }
    return TRUE;
}

// On return the object may no longer exist, if its PostNcDestroy deletes it.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// A subclassed window goes on to the procedure it had before, so a control keeps its own
// behaviour; any other goes to the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return CallProcedureGuarded(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message now being dispatched with its original parameters, so changes a handler made
// to its arguments have no effect here. Outside a dispatch it returns 0.
LRESULT CWnd::Default()
{
    if (t_current.empty())
        return 0;
    // A copy, because the call below can start nested dispatches that grow t_current and move its
    // elements.
    MSG m = t_current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// Points into t_current, so it holds good only until the next nested message is dispatched or the
// current one ends.
const MSG* PASCAL CWnd::GetCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command or control id, the high word the code. An accelerator with
    // wParam 0x00018003 and lParam 0 gives id 0x8003 and code 1, which becomes CN_COMMAND below.
    // Without a handler the result is FALSE, and WindowProc passes the message on to
    // DefWindowProc.
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    // Menus and accelerators (codes 0 and 1, no control window) are plain commands; a control's
    // code 1 is its own notification (CBN_SELCHANGE, LBN_SELCHANGE), for its ON_*_SELCHANGE entry.
    if (code == 1 && lParam == 0)
        code = CN_COMMAND;
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm)
        return FALSE;
    UINT id = (UINT)nm->idFrom;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != WM_NOTIFY || e->nCode != nm->code || id < e->nID || id > e->nLastID)
                continue;
            // Gives the handler a place to write its result even when the caller wants none.
            LRESULT dummy = 0;
            LRESULT* r = result ? result : &dummy;
            if (e->nSig == AfxSig_vwwNMHDRpl)
                (this->*As<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(id, nm, r);
            else
                (this->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(nm, r);
            return TRUE;
        }
    }
    return FALSE;
}

// TRUE means an entry took the message and *pResult is set; FALSE sends WindowProc to the default
// processing. Commands and notifications have their own searches; the rest is looked up by number,
// and the entry's signature decides how wParam and lParam are unpacked.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        if (pResult)
            *pResult = result;
        return TRUE;
    }
    UINT lookup = message;
    UINT ctlColor = 0;
    // The control colour messages share one map entry, stored under WM_CTLCOLORSTATIC; the handler
    // learns the kind from the offset. WM_CTLCOLORBTN is 0x0135 and WM_CTLCOLORMSGBOX 0x0132, so a
    // button arrives as 3, which is CTLCOLOR_BTN.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        lookup = WM_CTLCOLORSTATIC;
        ctlColor = message - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), lookup);
    if (!e)
        return FALSE;
    CCmdTarget* self = this;
    AFX_PMSG pfn = e->pfn;
    // The coordinates are signed words: 0xFFFF is -1, a point just left of or above the origin,
    // not 65535.
    auto pt = [&] { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); };
    // For a registered message nSig is the address FindEntry read, not a code; its handlers all
    // take wParam and lParam and return an LRESULT.
    UINT_PTR sig = e->nSig > 0xFFFF ? UINT_PTR(AfxSig_lwl) : e->nSig;
    // Handlers that return nothing leave result at 0, which is what the sender of the message then
    // gets.
    switch (sig) {
    case AfxSig_lwl: result = (self->*As<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam); break;
    case AfxSig_vv: (self->*As<void (CCmdTarget::*)()>(pfn))(); break;
    case AfxSig_bv: result = (self->*As<BOOL (CCmdTarget::*)()>(pfn))(); break;
    case AfxSig_uu: result = (self->*As<UINT (CCmdTarget::*)()>(pfn))(); break;
    case AfxSig_is:
        result = (self->*As<int (CCmdTarget::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_bD: result = (self->*As<BOOL (CCmdTarget::*)(CDC*)>(pfn))(CDC::FromHandle((HDC)wParam)); break;
    case AfxSig_vwii:
        (self->*As<void (CCmdTarget::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam),
                                                               (short)HIWORD(lParam));
        break;
    case AfxSig_vii:
        (self->*As<void (CCmdTarget::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case AfxSig_vwl: (self->*As<void (CCmdTarget::*)(UINT_PTR)>(pfn))((UINT_PTR)wParam); break;
    case AfxSig_vW: (self->*As<void (CCmdTarget::*)(CWnd*)>(pfn))(CWnd::FromHandle((HWND)wParam)); break;
    case AfxSig_vWl: (self->*As<void (CCmdTarget::*)(CWnd*)>(pfn))(CWnd::FromHandle((HWND)lParam)); break;
    // The parts come from both parameters: the low word of wParam first, the window in lParam
    // next, the high word of wParam as a flag last. The CWnd pointer is null when lParam names no
    // window.
    case AfxSig_vWww:
        (self->*As<void (CCmdTarget::*)(UINT, CWnd*, BOOL)>(pfn))(LOWORD(wParam), CWnd::FromHandle((HWND)lParam),
                                                                  HIWORD(wParam) != 0);
        break;
    case AfxSig_bWww:
        result = (self->*As<BOOL (CCmdTarget::*)(CWnd*, UINT, UINT)>(pfn))(CWnd::FromHandle((HWND)wParam),
                                                                           LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_iwWw:
        result = (self->*As<int (CCmdTarget::*)(CWnd*, UINT, UINT)>(pfn))(CWnd::FromHandle((HWND)wParam),
                                                                          LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vwp: (self->*As<void (CCmdTarget::*)(UINT, CPoint)>(pfn))((UINT)wParam, pt()); break;
    case AfxSig_lp: result = (self->*As<LRESULT (CCmdTarget::*)(CPoint)>(pfn))(pt()); break;
    // The high word of wParam is a signed distance: 0xFF88 is -120, one wheel step towards the
    // user.
    case AfxSig_bwsp:
        result =
            (self->*As<BOOL (CCmdTarget::*)(UINT, short, CPoint)>(pfn))(LOWORD(wParam), (short)HIWORD(wParam), pt());
        break;
    case AfxSig_vwww:
        (self->*As<void (CCmdTarget::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    // lParam is 0 when the window's own scroll bar sent the message, so the handler must expect a
    // null pointer; otherwise it names the scroll bar control.
    case AfxSig_vwwW:
        (self->*As<void (CCmdTarget::*)(UINT, UINT, CScrollBar*)>(pfn))(
            LOWORD(wParam), HIWORD(wParam),
            reinterpret_cast<CScrollBar*>(lParam ? CWnd::FromHandle((HWND)lParam) : nullptr));
        break;
    case AfxSig_vWp: (self->*As<void (CCmdTarget::*)(CWnd*, CPoint)>(pfn))(CWnd::FromHandle((HWND)wParam), pt()); break;
    case AfxSig_vb: (self->*As<void (CCmdTarget::*)(BOOL)>(pfn))((BOOL)wParam); break;
    case AfxSig_vbw: (self->*As<void (CCmdTarget::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam); break;
    case AfxSig_vPOS: (self->*As<void (CCmdTarget::*)(WINDOWPOS*)>(pfn))(reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case AfxSig_vMMI: (self->*As<void (CCmdTarget::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case AfxSig_hDWw:
        result = (LRESULT)(self->*As<HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)>(pfn))(
            CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), ctlColor);
        break;
    case AfxSig_vMwb:
        (self->*As<void (CCmdTarget::*)(CMenu*, UINT, BOOL)>(pfn))(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam),
                                                                   HIWORD(lParam));
        break;
    case AfxSig_vOWNER:
        (self->*As<void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT)>(pfn))((int)wParam,
                                                                         reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        // The handler returns nothing, so the sender is told here that the message was processed.
        result = TRUE;
        break;
    // Returns before *pResult is written, so the message gets the default processing as if it had
    // no entry.
    default: QvLog("message map: entry for message 0x%04x has an unknown signature", message); return FALSE;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a message to the objects from its target window upwards before it is dispatched, and
// stops at the first that returns TRUE, which means the message is used up. Windows without a
// permanent object are passed over; the stop window itself is still asked.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    if (!msg)
        return FALSE;
    // An open popup menu takes the keyboard, in whatever loop runs under it.
    if (qv::ui::MenuFilterMessage(msg))
        return TRUE;
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg))
                return TRUE;
        if (h == stop)
            break;
        // GetParent of a popup or dialog returns its owner. Without this check, keys typed in a
        // dialog would also be offered to the frame behind it.
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

// The procedure of windows that have an object. A handle with no permanent object, as after a
// Detach, gets the system default.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT r;
    {
        // In its own block so that the message has left t_current before the object is detached
        // and possibly deleted below.
        CurrentScope scope(hwnd, message, wParam, lParam);
        try {
            r = wnd->WindowProc(message, wParam, lParam);
        } catch (CException* e) {
            // As the class library's dispatcher: the exception ends the message, not the program.
            QvLog("window %u: class-library exception %s in message 0x%04x", hwnd,
                  e->GetRuntimeClass()->m_lpszClassName, message);
            // Class-library exceptions are thrown as pointers, so the catcher has to free them.
            // Exceptions of other types pass through this handler.
            e->Delete();
            r = 0;
        }
    }
    // Looked up again because a handler may have detached or deleted the object meanwhile. Both
    // take it out of the map, so wnd is touched only if the entry still names it.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // The handle is gone; the object lives on unless its PostNcDestroy deletes it.
        wnd->Detach();
        // The saved procedure belonged to the destroyed window. Cleared, it cannot be called for a
        // window the object gets later.
        QvWndAccess::Super(wnd) = nullptr;
        wnd->PostNcDestroy();
    }
    return r;
}

// ---- messages, timers ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

namespace {
// Sends to each child and, if deep, to its subtree before the next sibling. The sibling is asked
// of c after c has handled the message, so the walk relies on c keeping its place.
void SendToDescendants(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPerm)
{
    for (HWND c = ::GetWindow(hwnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // onlyPerm skips the sending only; with deep set, the children of a window without an
        // object are still visited.
        if (!onlyPerm || CWnd::FromHandlePermanent(c))
            ::SendMessageW(c, message, wParam, lParam);
        if (deep)
            SendToDescendants(c, message, wParam, lParam, deep, onlyPerm);
    }
}
} // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPerm)
{
    SendToDescendants(m_hWnd, message, wParam, lParam, deep, onlyPerm);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void (*timerProc)(HWND, UINT, UINT_PTR, DWORD))
{
    return ::SetTimer(m_hWnd, id, elapse, timerProc);
}

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---- state and geometry ----

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
void CWnd::GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
void CWnd::MoveWindow(LPCRECT rc, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}
void CWnd::CenterWindow(CWnd* alternate)
{
    // Without an alternate the parent counts, or the owner for a top-level window; with neither,
    // or with the desktop, the whole screen is used.
    HWND over = alternate != nullptr ? alternate->m_hWnd : ::GetParent(m_hWnd);
    RECT area {};
    if (over != 0 && over != ::GetDesktopWindow())
        ::GetWindowRect(over, &area);
    else
        area = RECT {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT rc {};
    ::GetWindowRect(m_hWnd, &rc);
    // Half the spare room goes on each side: over an area from 100 to 500, a window 200 wide lands
    // at 100 + (400 - 200) / 2 = 200. A window wider than the area sticks out on both sides.
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    ::SetWindowPos(m_hWnd, 0, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // The special positions are passed as fake objects, as in the class library.
    HWND after = (HWND)(UINT_PTR)insertAfter;
    // Values up to 0xFFFF and the topmost 16 of the address range are HWND_ constants cast to a
    // pointer, such as 1 or -1, and must not be dereferenced. Anything between is a real object,
    // wndTop and its like included, whose m_hWnd is used. Null stays 0, which is HWND_TOP.
    if (insertAfter && (UINT_PTR)insertAfter > 0xFFFF && (UINT_PTR)insertAfter < (UINT_PTR)-16)
        after = insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}
void CWnd::CalcWindowRect(LPRECT clientRect, UINT adjustType)
{
    DWORD exStyle = GetExStyle();
    if (adjustType == adjustBorder)
        exStyle &= ~(DWORD)WS_EX_CLIENTEDGE;
    ::AdjustWindowRectEx(clientRect, GetStyle(), FALSE, exStyle);
    // AdjustWindowRectEx leaves scroll bars out of its sum, so their width and height are added
    // here for the styles that have them.
    if (adjustType == adjustOutside) {
        DWORD style = GetStyle();
        if (style & WS_VSCROLL)
            clientRect->right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            clientRect->bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
}
BOOL CWnd::SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags)
{
    return ::SetLayeredWindowAttributes(m_hWnd, key, alpha, flags);
}
void CWnd::ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
// A RECT is passed as two points, its left-top and right-bottom corners, hence the count of 2.
void CWnd::ScreenToClient(LPRECT rc) const { ::MapWindowPoints(0, m_hWnd, reinterpret_cast<LPPOINT>(rc), 2); }
void CWnd::ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::ClientToScreen(LPRECT rc) const { ::MapWindowPoints(m_hWnd, 0, reinterpret_cast<LPPOINT>(rc), 2); }
void CWnd::MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : 0, pts, count);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT rc) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : 0, reinterpret_cast<LPPOINT>(rc), 2);
}
DWORD CWnd::GetStyle() const { return (DWORD)GetWindowLongW(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)GetWindowLongW(m_hWnd, GWL_EXSTYLE); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    // Removal comes first, so a bit given in both remove and add ends up set.
    DWORD n = (style & ~remove) | add;
    if (n == style)
        return FALSE;
    SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)n);
    // Skipped when the style did not change, as the function has returned by then. Callers pass
    // SWP_FRAMECHANGED here when the new style alters the frame.
    if (flags)
        ::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetExStyle();
    DWORD n = (style & ~remove) | add;
    if (n == style)
        return FALSE;
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, (LONG)n);
    if (flags)
        ::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int id) { return (int)SetWindowLongPtrW(m_hWnd, GWLP_ID, id); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* newParent) { return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : 0)); }
CWnd* CWnd::GetOwner() const
{
    // A child window has no owner, so its parent is returned instead.
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER) ? ::GetWindow(m_hWnd, GW_OWNER) : ::GetParent(m_hWnd));
}
void CWnd::SetOwner(CWnd* owner) { SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, (LONG_PTR)(owner ? owner->m_hWnd : 0)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }

// Starts at the parent, so a frame is never its own result. Only permanent objects count: a
// temporary wrapper is a plain CWnd, even when its window is a frame, and the cast would be wrong
// for it.
CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (CWnd* w = FromHandlePermanent(h); w && w->IsFrameWnd())
            return static_cast<CFrameWnd*>(w);
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPWSTR buffer, int max) const { return ::GetWindowTextW(m_hWnd, buffer, max); }

void CWnd::GetWindowText(CString& text) const
{
    int n = ::GetWindowTextLengthW(m_hWnd);
    // One more than the length, for the terminating zero: a text of 5 characters needs 6. The zero
    // fill leaves an empty string if nothing is copied.
    std::vector<WCHAR> buf((size_t)n + 1, 0);
    ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    text = buf.data();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetFont(CFont* font, BOOL redraw) { SendMessage(WM_SETFONT, (WPARAM)(font ? font->m_hObject : 0), redraw); }
CFont* CWnd::GetFont() const { return CFont::FromHandle((HFONT)SendMessage(WM_GETFONT)); }
CMenu* CWnd::GetMenu() const
{
    // The same slot holds the menu of a top-level window and the control id of a child, so a
    // child's value must not be taken for a menu.
    if (GetStyle() & WS_CHILD)
        return nullptr;
    return CMenu::FromHandle((HMENU)GetWindowLongPtrW(m_hWnd, GWLP_ID));
}

// The result is the window that had the focus before. Null can mean that none had it, but also
// that ::SetFocus refused because this window is disabled.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

CWnd* PASCAL CWnd::GetDesktopWindow()
{
    // The desktop has no handle of its own here; one object stands for it.
    static CWnd desktop;
    return &desktop;
}

CWnd* PASCAL CWnd::WindowFromPoint(POINT pt) { return FromHandle(::WindowFromPoint(pt)); }
CWnd* PASCAL CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    return FromHandle(::FindWindowW(className, windowName));
}

// ---- painting ----

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
void CWnd::EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rc, BOOL erase) { ::InvalidateRect(m_hWnd, rc, erase); }
// A null region is passed as 0, which marks the whole client area.
void CWnd::InvalidateRgn(CRgn* rgn, BOOL erase) { ::InvalidateRgn(m_hWnd, rgn ? (HRGN)rgn->m_hObject : 0, erase); }
void CWnd::ValidateRect(LPCRECT rc) { ::ValidateRect(m_hWnd, rc); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rc, CRgn* rgn, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rc, rgn ? (HRGN)rgn->m_hObject : 0, flags);
}
BOOL CWnd::GetUpdateRect(LPRECT rc, BOOL erase) { return ::GetUpdateRect(m_hWnd, rc, erase); }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw, 0); }

BOOL CWnd::SetProp(LPCWSTR name, HANDLE data) { return ::SetPropW(m_hWnd, name, data); }
HANDLE CWnd::GetProp(LPCWSTR name) const { return ::GetPropW(m_hWnd, name); }
HANDLE CWnd::RemoveProp(LPCWSTR name) { return ::RemovePropW(m_hWnd, name); }
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}
void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO si, BOOL redraw)
{
    // The system call returns the scroll position, so 0 is a valid result and must not be read as
    // failure.
    return ::SetScrollInfo(m_hWnd, bar, si, redraw) >= 0;
}
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO si, UINT mask)
{
    if (!si)
        return FALSE;
    // Overwrites whatever fMask the caller had put in the structure; the mask argument alone
    // decides which fields are read.
    si->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, si);
}
void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, (int)bar, show); }
int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) { return ::MessageBoxW(m_hWnd, text, caption, type); }

// ---- default handlers: the system's behaviour ----

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// The handlers from here on ignore their arguments and pass the message in progress to Default. A
// derived class that calls the base version therefore gets the system's behaviour for the original
// message, whatever values it passes, and only while that message is being dispatched.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }

// ---- class registration ----

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // Held through the registration as well, so that two threads asking for the same class cannot
    // both try to register it.
    static std::mutex m;
    // Never freed, and a set does not move its elements on insertion, so the returned name
    // pointers stay valid for the life of the program.
    static auto* names = new std::set<std::u16string>;
    char buf[96];
    // The name is made from the four parameters, so equal requests share one class: style 8 with
    // no cursor, brush or icon gives Afx:8:0:0:0. The longest possible name has 39 characters,
    // well within buf.
    snprintf(buf, sizeof buf, "Afx:%x:%x:%x:%x", classStyle, (unsigned)cursor, (unsigned)background, (unsigned)icon);
    std::u16string name(buf, buf + strlen(buf));
    std::lock_guard<std::mutex> lock(m);
    auto it = names->find(name);
    if (it != names->end())
        return it->c_str();
    it = names->insert(name).first;
    WNDCLASSW wc {};
    wc.style = classStyle;
    // Windows of these classes start out with AfxWndProc, so AttachCreating has no procedure to
    // save for them.
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = it->c_str();
    WNDCLASSW existing {};
    if (!GetClassInfoW(wc.hInstance, wc.lpszClassName, &existing))
        RegisterClassW(&wc);
    return it->c_str();
}

BOOL AfxRegisterClass(WNDCLASSW* wc)
{
    if (!wc)
        return FALSE;
    WNDCLASSW existing {};
    // A class already registered under this name counts as success and is left as it is, even if
    // wc describes it differently.
    if (GetClassInfoW(wc->hInstance, wc->lpszClassName, &existing))
        return TRUE;
    return RegisterClassW(wc) != 0;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* t = AfxGetThread();
    return t ? t->m_pMainWnd : nullptr;
}

// ---- window DCs of the class library ----

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : 0) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC()
{
    if (m_hDC) {
        // Detached first so that the CDC base no longer holds the DC once EndPaint has given it
        // back.
        HDC h = Detach();
        m_ps.hdc = h;
        ::EndPaint(m_hWnd, &m_ps);
    }
}

// A null window gives handle 0, for which GetDC returns a DC of the whole screen; m_hWnd keeps the
// same value for the matching release.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : 0) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

// Unlike CClientDC, this covers the whole window with its frame and caption, and its origin is the
// window's corner.
CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : 0) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

// Null for a DC that belongs to no window, such as a memory DC.
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }
