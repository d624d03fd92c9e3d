// Window classes and window records: creation, destruction, window longs.
#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/messages/WindowRecord.h"
#include "platform/threads/ErrorCodes.h"

namespace qv {

// The defaults do nothing, so a subclass overrides only the events it cares about, and callers
// test just that an extension is attached before calling one.
WindowExtension::~WindowExtension() = default;
void WindowExtension::WindowDestroyed(WindowRecord&) {}
void WindowExtension::LongChanged(WindowRecord&, int, LONG_PTR) {}
void WindowExtension::TextChanged(WindowRecord&) {}

WindowHooks& GetWindowHooks()
{
    // Built on the first call with every hook null, which is why each caller in this file tests a
    // hook before using it. Without a visible layer, windows still get their messages and records.
    static WindowHooks hooks;
    return hooks;
}

namespace {

// Classes by atom, and the windows of each thread. Under SyncMutex().
std::unordered_map<ATOM, std::shared_ptr<WindowClass>>& Classes()
{
    // Allocated once and never deleted, so no destructor runs at process exit while another thread
    // may still be looking up a class. The window map below is kept the same way.
    static auto* m = new std::unordered_map<ATOM, std::shared_ptr<WindowClass>>;
    return *m;
}

// CreateWindowExW adds a handle here and Finalize takes it out. The set is ordered by handle
// value, not by creation, and code that destroys windows must copy it first, because each Finalize
// changes it.
std::unordered_map<DWORD, std::set<HWND>>& ThreadWindows()
{
    static auto* m = new std::unordered_map<DWORD, std::set<HWND>>;
    return *m;
}

// Class named by text or by atom. Lock held.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR className)
{
    if (!className)
        return nullptr;
    // The argument is either a pointer to text or an atom carried in the pointer's low bits. Text
    // is turned into its atom first, so both forms end in the same map lookup.
    ATOM atom = IS_INTRESOURCE(className) ? (ATOM)(ULONG_PTR)className : FindAtom(className);
    auto it = Classes().find(atom);
    if (it == Classes().end() || !it->second->registered)
        return nullptr;
    return it->second;
}

// Common path of RegisterClassW and RegisterClassExW. It returns the class atom, or 0 with the
// last error set.
ATOM Register(const WNDCLASSEXW& wc)
{
    // The class must be named by non-empty text, not by an atom, and needs a procedure. Each extra
    // size may run from 0 to 40000 inclusive. The signs are checked here because the sizes are
    // later cast to size_t, where -1 would become a huge allocation.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
        wc.cbWndExtra < 0 || wc.cbClsExtra < 0 || wc.cbWndExtra > 40000 || wc.cbClsExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name(wc.lpszClassName);
    ATOM atom = AddAtom(name);
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    // Indexing makes an empty slot when the atom is new. A slot that already holds a registered
    // class is left untouched, so a second registration fails without disturbing the first.
    auto& slot = Classes()[atom];
    if (slot && slot->registered) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->atom = atom;
    cls->name = name;
    // The copied struct still points at the caller's strings, which may go away after the call, so
    // the name pointer is moved to the record's own copy. For the same reason `name` and
    // `menuName` must not change, and the WindowClass must not be copied or moved, once these
    // pointers are set.
    cls->info = wc;
    cls->info.cbSize = sizeof(WNDCLASSEXW);
    cls->info.lpszClassName = cls->name.c_str();
    // A menu given by resource number has no text to copy, and its value is kept as it came with
    // the struct.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        cls->menuName = wc.lpszMenuName;
        cls->info.lpszMenuName = cls->menuName.c_str();
    }
    cls->classExtra.assign((size_t)wc.cbClsExtra, 0);
    slot = cls;
    return atom;
}

// Copies the whole struct but keeps the size the caller had put in. The string pointers handed out
// lead into the class record, so they are valid only as long as that record lives.
void FillClassInfo(const WindowClass& cls, WNDCLASSEXW& out)
{
    UINT size = out.cbSize;
    out = cls.info;
    out.cbSize = size;
}

// Forgets a window: children list, pending sends and posts, timers, class count; then the
// visible layer lets go and the handle leaves the table.
void Finalize(const std::shared_ptr<WindowRecord>& w)
{
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // From here GetWindowRecord returns null for the handle and CallWindowProcedure answers 0,
        // although the handle stays in the table until the end of this function. The caller's
        // shared_ptr keeps the record itself alive throughout.
        w->state = WindowRecord::State::Gone;
        NoteWindowGone();
        if (w->parent) {
            // The table is asked directly, since GetWindowRecord would lock SyncMutex() a second
            // time and a std::mutex is not recursive.
            if (auto p = std::dynamic_pointer_cast<WindowRecord>(HandleTable::Instance().Get(w->parent))) {
                auto& c = p->children;
                c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
            }
        }
        auto& q = *w->queue;
        // Sends not yet handled are completed with result 0 and their senders woken; otherwise a
        // thread waiting for the answer would be left waiting for a window that can no longer give
        // one.
        for (auto it = q.sent.begin(); it != q.sent.end();) {
            if ((*it)->hwnd == w->hwnd) {
                (*it)->done = true;
                (*it)->result = 0;
                if ((*it)->sender)
                    WakeQueueLocked(*(*it)->sender);
                it = q.sent.erase(it);
            } else {
                ++it;
            }
        }
        q.posted.erase(
            std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == w->hwnd; }),
            q.posted.end());
        q.timers.erase(
            std::remove_if(q.timers.begin(), q.timers.end(), [&](const TimerEntry& t) { return t.hwnd == w->hwnd; }),
            q.timers.end());
        // Undoes the increment in CreateWindowExW. UnregisterClassW refuses a class until this
        // count is back to 0.
        --w->cls->windows;
        auto tw = ThreadWindows().find(w->threadId);
        if (tw != ThreadWindows().end()) {
            tw->second.erase(w->hwnd);
            // A thread with no windows has no entry, which lets DropWindowsOfThread return early,
            // without logging, for a thread that destroyed everything itself.
            if (tw->second.empty())
                ThreadWindows().erase(tw);
        }
    }
    // Done after the lock is released, because the extension may call functions that take it. The
    // extension goes before the handle leaves the table, so WindowDestroyed still gets a complete
    // record.
    if (w->extension) {
        w->extension->WindowDestroyed(*w);
        w->extension.reset();
    }
    HandleTable::Instance().Remove(w->hwnd);
}

// Sends WM_DESTROY from the top down. With A holding B and C, and B holding D, the order is A, B,
// D, C. The children are read after the window's own handler has run, so those it destroyed or
// added are accounted for, and copied because no message may be sent with the lock held.
void SendDestroy(HWND hwnd)
{
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    if (auto w = GetWindowRecord(hwnd)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        children = w->children;
    }
    for (HWND c : children)
        SendDestroy(c);
}

// Sends WM_NCDESTROY from the bottom up and finalizes each window right after its message: for A
// holding B and C, and B holding D, the order is D, B, C, A. A handle that is already gone returns
// at once.
void SendNcDestroy(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return;
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // The copy is needed because finalizing a child erases it from this very list.
        children = w->children;
    }
    for (HWND c : children)
        SendNcDestroy(c);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    Finalize(w);
}

} // namespace

namespace {
std::atomic<uint64_t> g_windowsGone {0};
} // namespace

uint64_t WindowsGone() { return g_windowsGone.load(std::memory_order_acquire); }

// The count only grows. Finalize raises it after setting the state to Gone, and the release here
// pairs with the acquire in WindowsGone.
void NoteWindowGone() { g_windowsGone.fetch_add(1, std::memory_order_acq_rel); }

std::shared_ptr<WindowRecord> GetWindowRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto w = HandleTable::Instance().GetAs<WindowRecord>(hwnd);
    if (!w)
        return nullptr;
    // Takes the lock, so it must not be called with the lock held; code that holds it uses the
    // handle table's GetAs instead. The state test covers the stretch in Finalize where the window
    // is Gone but its handle is still in the table.
    std::lock_guard<std::mutex> lock(SyncMutex());
    return w->state == WindowRecord::State::Gone ? nullptr : w;
}

LRESULT CallProcedureGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    // A handler that throws counts as having answered 0. For WM_NCCREATE that reads as a refusal,
    // for WM_CREATE as success, since only -1 fails there.
    try {
        return proc(hwnd, message, wParam, lParam);
    } catch (const ThreadExit&) {
        // ThreadExit and the C++ runtime's forced unwind (thread cancellation or pthread_exit)
        // must pass through so that the thread can end; swallowing a forced unwind would abort the
        // process. Both handlers have to stand before the catch-all.
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        QvLog("window %u: exception in the procedure for message 0x%04x: %s", hwnd, message, e.what());
    } catch (...) {
        QvLog("window %u: exception in the procedure for message 0x%04x", hwnd, message);
    }
    return 0;
}

LRESULT CallWindowProcedure(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        // The procedure is read under the lock but called without it, because handlers call back
        // into functions that lock. If a handler replaces the procedure, the call under way
        // finishes with the old one and the next message gets the new one.
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (window.state == WindowRecord::State::Gone)
            return 0;
        proc = window.proc;
    }
    return CallProcedureGuarded(proc, window.hwnd, message, wParam, lParam);
}

bool IsSelfOrDescendant(HWND parent, HWND child)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    return IsSelfOrDescendantLocked(parent, child);
}

// Climbs from `child` by its `parent` links; owner links are not followed, so an owned top-level
// window does not count as a descendant. The lock must be held. The limit of 256 steps (the window
// itself and 255 ancestors) ends the walk even if the links form a ring.
bool IsSelfOrDescendantLocked(HWND parent, HWND child)
{
    for (int depth = 0; child && depth < 256; ++depth) {
        if (child == parent)
            return true;
        auto w = HandleTable::Instance().GetAs<WindowRecord>(child);
        if (!w)
            return false;
        child = w->parent;
    }
    return false;
}

// Unlinks first, then links, so a window is in at most one children list. Naming the present
// parent again moves the window to the end of that list. If the new parent is not in the table,
// the window is left with no parent. Style and owner are not touched.
void SetRecordParent(WindowRecord& window, HWND newParent)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto& table = HandleTable::Instance();
    if (window.parent) {
        if (auto p = table.GetAs<WindowRecord>(window.parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), window.hwnd), c.end());
        }
    }
    window.parent = 0;
    if (newParent) {
        if (auto p = table.GetAs<WindowRecord>(newParent)) {
            p->children.push_back(window.hwnd);
            window.parent = newParent;
        }
    }
}

// Clears up after a thread that ended without destroying its windows. The windows are finalized
// directly, with no WM_DESTROY or WM_NCDESTROY sent.
void DropWindowsOfThread(DWORD threadId)
{
    std::vector<HWND> hwnds;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        auto it = ThreadWindows().find(threadId);
        if (it == ThreadWindows().end())
            return;
        hwnds.assign(it->second.begin(), it->second.end());
    }
    QvLog("thread %u ended with %zu window(s) not destroyed; their handles are dropped", threadId, hwnds.size());
    // Children before their parents, as DestroyWindow goes: a parent's widget takes its child
    // widgets with it, and a child finalized after that would touch a deleted widget.
    std::vector<std::pair<int, HWND>> byDepth;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        auto& table = HandleTable::Instance();
        for (HWND h : hwnds) {
            int depth = 0;
            // Depth is the number of parent links above a window: 0 for a top-level window, 1 for
            // its child, 2 for a grandchild, which are then finalized in the order 2, 1, 0. The
            // limit stops the walk should the links form a ring.
            for (auto w = table.GetAs<WindowRecord>(h); w && w->parent && depth < 4096; ++depth)
                w = table.GetAs<WindowRecord>(w->parent);
            byDepth.emplace_back(depth, h);
        }
    }
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [depth, h] : byDepth)
        if (auto w = GetWindowRecord(h))
            Finalize(w);
}

} // namespace qv

using namespace qv;

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // WNDCLASSW has no size field and no small icon, so the size is filled in here and hIconSm
    // stays 0.
    WNDCLASSEXW ex {};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return Register(ex);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc);
}

// The instance is ignored: classes are found by atom alone, whichever module registered them. The
// same holds for GetClassInfoExW.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto cls = FindClassLocked(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The record may outlive its map entry through a shared_ptr, for example one CreateWindowExW
    // took just before; the flag marks it as no longer registered.
    cls->registered = false;
    Classes().erase(cls->atom);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto cls = FindClassLocked(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillClassInfo(*cls, *wc);
    // Success is the class atom, not plain TRUE, and GetClassInfoW passes it on.
    return cls->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXW ex {};
    ex.cbSize = sizeof ex;
    BOOL r = GetClassInfoExW(instance, className, &ex);
    if (!r)
        return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return r;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferChars)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!buffer || bufferChars <= 0)
        return 0;
    // One place is kept for the terminating zero: a name of 6 characters in a buffer of 4 gives 3
    // characters and returns 3. The name never changes after registration, so no lock is taken.
    int n = std::min<int>((int)w->cls->name.size(), bufferChars - 1);
    memcpy(buffer, w->cls->name.data(), (size_t)n * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    const auto& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return c.info.hbrBackground;
    case GCLP_HCURSOR: return c.info.hCursor;
    case GCLP_HICON: return c.info.hIcon;
    case GCLP_HICONSM: return c.info.hIconSm;
    case GCLP_WNDPROC: return (ULONG_PTR)c.info.lpfnWndProc;
    case GCL_STYLE: return c.info.style;
    case GCL_CBWNDEXTRA: return (ULONG_PTR)c.info.cbWndExtra;
    case GCL_CBCLSEXTRA: return (ULONG_PTR)c.info.cbClsExtra;
    default:
        // The whole value must fit. With 8-byte pointers and 16 extra bytes, index 8 is the last
        // one accepted, as 9 + 8 exceeds 16. The sign is tested before the cast, and memcpy is
        // used because the offset need not be aligned.
        if (index >= 0 && (size_t)index + sizeof(ULONG_PTR) <= c.classExtra.size()) {
            ULONG_PTR v;
            memcpy(&v, c.classExtra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto& c = *w->cls;
    ULONG_PTR old = 0;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        old = c.info.hbrBackground;
        c.info.hbrBackground = (HBRUSH)value;
        break;
    case GCLP_HCURSOR:
        old = c.info.hCursor;
        c.info.hCursor = (HCURSOR)value;
        break;
    case GCLP_HICON:
        old = c.info.hIcon;
        c.info.hIcon = (HICON)value;
        break;
    case GCLP_HICONSM:
        old = c.info.hIconSm;
        c.info.hIconSm = (HICON)value;
        break;
    // Affects only windows created later, since CreateWindowExW copies the procedure into each
    // record. The extra sizes have no case here and so cannot be changed.
    case GCLP_WNDPROC:
        old = (ULONG_PTR)c.info.lpfnWndProc;
        c.info.lpfnWndProc = (WNDPROC)value;
        break;
    case GCL_STYLE:
        old = c.info.style;
        c.info.style = (UINT)value;
        break;
    default:
        if (index >= 0 && (size_t)index + sizeof(ULONG_PTR) <= c.classExtra.size()) {
            memcpy(&old, c.classExtra.data() + index, sizeof old);
            memcpy(c.classExtra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

// Hooks and message handlers run between the steps and may destroy the new window, so the handle
// is looked up again after they return. The local shared_ptr keeps the record valid even then. The
// result is 0 whenever the window did not survive its own creation.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto w = std::make_shared<WindowRecord>();
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->cls = FindClassLocked(className);
    }
    if (!w->cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    // HWND_MESSAGE is a marker, not a real handle, so it is turned into a flag and no parent is
    // stored. A message-only window is never visible, and it may have WS_CHILD without a parent,
    // which is refused for others below.
    if (parent == HWND_MESSAGE) {
        w->messageOnly = true;
        parent = 0;
        style &= ~(DWORD)WS_VISIBLE;
    } else if (parent && !GetWindowRecord(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if ((style & WS_CHILD) && !parent && !w->messageOnly) {
        SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
        return 0;
    }
    w->queue = CurrentQueue();
    w->threadId = w->queue->threadId;
    w->instance = instance;
    w->x = x;
    w->y = y;
    w->cx = width;
    w->cy = height;
    w->style = style;
    w->exStyle = exStyle;
    w->extra.assign((size_t)w->cls->info.cbWndExtra, 0);
    {
        // The procedure is read under the lock because SetClassLongPtrW may change it. Once the
        // count is raised, a failed creation has to end in Finalize to lower it again.
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->proc = w->cls->info.lpfnWndProc;
        ++w->cls->windows;
    }
    w->hwnd = HandleTable::Instance().Add(w);
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // A child is entered in its parent's list and destroyed along with it. Without WS_CHILD
        // the same argument names an owner, which is only noted in the record; DestroyWindow finds
        // owned windows by searching for it.
        if (style & WS_CHILD) {
            w->id = (LONG_PTR)menu;
            if (parent) {
                w->parent = parent;
                if (auto p = HandleTable::Instance().GetAs<WindowRecord>(parent))
                    p->children.push_back(w->hwnd);
            }
        } else {
            w->ownerWindow = parent;
            w->id = (LONG_PTR)menu;
        }
        ThreadWindows()[w->threadId].insert(w->hwnd);
    }

    CREATESTRUCTW cs {};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = w->messageOnly ? HWND_MESSAGE : parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    const HWND hwnd = w->hwnd;
    auto& hooks = GetWindowHooks();
    if (hooks.attach)
        hooks.attach(*w, cs);
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        // A refused WM_NCCREATE gets WM_NCDESTROY but no WM_DESTROY. Nothing is left to do if the
        // handler already destroyed the window.
        if (GetWindowRecord(hwnd)) {
            SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
            Finalize(w);
        }
        return 0;
    }
    if (hooks.ncCreated && GetWindowRecord(hwnd))
        hooks.ncCreated(*w, cs);
    // After a failed WM_CREATE the window goes the full way through DestroyWindow, so its
    // procedure sees both WM_DESTROY and WM_NCDESTROY.
    if (!GetWindowRecord(hwnd) || SendMessageW(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!GetWindowRecord(hwnd)) // destroyed by its own WM_CREATE handler
        return 0;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // Only Creating is advanced, so a window that is being destroyed is never put back to
        // Alive.
        if (w->state == WindowRecord::State::Creating)
            w->state = WindowRecord::State::Alive;
    }
    if (hooks.created)
        hooks.created(*w, cs);
    return GetWindowRecord(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only the owner thread may destroy a window, since the handlers and the extension must run
    // there.
    if (w->queue != CurrentQueue()) {
        QvLog("DestroyWindow: window %u belongs to another thread", hwnd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // A handler may call DestroyWindow on its own window again. The state set here makes the
        // inner call report success without sending the messages twice.
        if (w->state == WindowRecord::State::Destroying)
            return TRUE; // already under way further up the stack
        w->state = WindowRecord::State::Destroying;
        auto it = ThreadWindows().find(w->threadId);
        if (it != ThreadWindows().end()) {
            // Collects windows of the same thread owned by this one. They are copied because
            // destroying them changes the set, and they are destroyed before this window gets its
            // WM_DESTROY.
            for (HWND h : it->second) {
                auto o = HandleTable::Instance().GetAs<WindowRecord>(h);
                if (o && o->ownerWindow == hwnd)
                    owned.push_back(h);
            }
        }
    }
    auto& hooks = GetWindowHooks();
    if (hooks.destroying)
        hooks.destroying(*w);
    for (HWND o : owned)
        DestroyWindow(o);
    SendDestroy(hwnd);
    SendNcDestroy(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return GetWindowRecord(hwnd) ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            w->text = cs->lpszName;
        }
        // CreateWindowExW gives up unless WM_NCCREATE is answered with a nonzero value. A
        // procedure that keeps this message to itself also leaves the caption from the creation
        // call unstored.
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETICON: {
        // The window keeps its big (1) and small (0) icons; the previous one is returned.
        std::lock_guard<std::mutex> lock(SyncMutex());
        HANDLE& slot = w->props[wParam == 1 ? u"\x1bBigIcon" : u"\x1bSmallIcon"];
        HANDLE old = slot;
        slot = (HANDLE)lParam;
        return (LRESULT)old;
    }
    case WM_GETICON: {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // Any wParam other than 1 means the small icon. An icon that was never set reads as 0.
        auto it = w->props.find(wParam == 1 ? u"\x1bBigIcon" : u"\x1bSmallIcon");
        return it != w->props.end() ? (LRESULT)it->second : 0;
    }
    case WM_SETTEXT: {
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            auto* s = reinterpret_cast<LPCWSTR>(lParam);
            // A null text clears the caption. The lock ends with this block, before TextChanged,
            // which may well read the text back through functions that lock.
            w->text = s ? std::u16string(s) : std::u16string();
        }
        if (w->extension)
            w->extension->TextChanged(*w);
        return TRUE;
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(SyncMutex());
        return (LRESULT)w->text.size();
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        std::lock_guard<std::mutex> lock(SyncMutex());
        // wParam is the buffer size including the terminating zero: the text "Hello" with wParam 3
        // stores "He" and returns 2. The test for 0 above keeps the subtraction from wrapping
        // around.
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
        buffer[n] = 0;
        return (LRESULT)n;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    default: break;
    }
    // The answer stays 0 when no hook is set or the hook leaves it unchanged.
    LRESULT result = 0;
    if (auto hook = GetWindowHooks().defProc)
        hook(*w, message, wParam, lParam, result);
    return result;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure unguarded, so an exception travels up to whichever guarded call
    // delivered the message.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->ownerWindow);
    case GWLP_ID: return w->id;
    // Going through LONG extends the sign: with a 32-bit LONG and 64-bit LONG_PTR, style
    // 0x80000000 comes back as 0xFFFFFFFF80000000. Mask or cast to DWORD before comparing.
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    default:
        if (index >= 0 && (size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(1413); // ERROR_INVALID_INDEX
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        switch (index) {
        case GWLP_WNDPROC:
            old = (LONG_PTR)w->proc;
            w->proc = (WNDPROC)value;
            break;
        case GWLP_HINSTANCE:
            old = (LONG_PTR)w->instance;
            w->instance = (HINSTANCE)value;
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE:
            old = (LONG_PTR)(LONG)w->style;
            w->style = (DWORD)value;
            break;
        case GWL_EXSTYLE:
            old = (LONG_PTR)(LONG)w->exStyle;
            w->exStyle = (DWORD)value;
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        // Changes only the owner. The parent of a child window moves through SetRecordParent,
        // which also keeps the children lists right.
        case GWLP_HWNDPARENT:
            old = (LONG_PTR)w->ownerWindow;
            w->ownerWindow = (HWND)value;
            break;
        default:
            if (index >= 0 && (size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
                memcpy(&old, w->extra.data() + index, sizeof old);
                memcpy(w->extra.data() + index, &value, sizeof value);
                // Changes to the extra bytes return here and are not reported to LongChanged.
                return old;
            }
            SetLastError(1413); // ERROR_INVALID_INDEX
            return 0;
        }
    }
    // The old value may itself be 0, so clearing the last error lets the caller tell success from
    // failure. LongChanged then runs outside the lock.
    SetLastError(0);
    if (w->extension)
        w->extension->LongChanged(*w, index, old);
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index)
{
    // Extra bytes are handled here because the pointer-sized version demands more room: with 4
    // extra bytes and a 4-byte LONG, index 0 fits here, while an 8-byte value would be refused
    // there. Negative indexes name fields and are passed on.
    if (index >= 0) {
        auto w = GetWindowRecord(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        std::lock_guard<std::mutex> lock(SyncMutex());
        if ((size_t)index + sizeof(LONG) > w->extra.size()) {
            SetLastError(1413);
            return 0;
        }
        LONG v;
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return (LONG)GetWindowLongPtrW(hwnd, index);
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    // Bounds as in GetWindowLongW. Exactly sizeof(LONG) bytes are written, so a neighbouring value
    // in the extra bytes is left alone.
    if (index >= 0) {
        auto w = GetWindowRecord(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        std::lock_guard<std::mutex> lock(SyncMutex());
        if ((size_t)index + sizeof(LONG) > w->extra.size()) {
            SetLastError(1413);
            return 0;
        }
        LONG old;
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return (LONG)SetWindowLongPtrW(hwnd, index, value);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The table holds only this process's windows, so its own id is the answer for each of them.
    // On a bad handle `processId` is left as it was.
    if (processId)
        *processId = (DWORD)getpid();
    return w->threadId;
}
