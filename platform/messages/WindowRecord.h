#pragma once
// Internal to the platform: what a window handle names, and where the visible-window layer
// extends it.
//
// Extension points for visible windows (a visible window = this record + a widget):
//   - WindowHooks::attach runs after the record has its handle and before WM_NCCREATE: attach a
//     widget by setting `extension` (any WindowExtension subclass) for kinds that are shown;
//     message-only windows (messageOnly) never get one.
//   - WindowHooks::ncCreated runs between WM_NCCREATE and WM_CREATE (WM_NCCALCSIZE goes there),
//     WindowHooks::created after WM_CREATE succeeded (WM_SIZE/WM_MOVE, showing WS_VISIBLE).
//   - WindowHooks::destroying runs when DestroyWindow starts, before any message (hide, drop
//     focus and capture); WindowExtension::WindowDestroyed after WM_NCDESTROY, just before the
//     handle leaves the table (delete the widget there). Never delete the C++ window object.
//   - WindowHooks::defProc gets every message DefWindowProcW does not handle itself.
//   - WindowExtension::LongChanged after SetWindowLongPtrW changed GWL_STYLE/GWL_EXSTYLE etc.,
//     WindowExtension::TextChanged after DefWindowProcW's WM_SETTEXT.
// Fields marked (lock) are read and written under SyncMutex(); the others are fixed at creation.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/core/HandleTable.h"
#include "platform/threads/ThreadQueue.h"

namespace qv {

struct WindowClass
{
    ATOM atom = 0;
    std::u16string name;
    WNDCLASSEXW info {};          // lpszClassName points into `name`, lpszMenuName into `menuName`
    std::u16string menuName;      // when the menu is named by text
    std::vector<BYTE> classExtra; // (lock)
    int windows = 0;              // (lock) windows of the class alive
    bool registered = true;       // (lock)
};

class WindowRecord;

class PLATFORM_API WindowExtension
{
public:
    virtual ~WindowExtension();
    // After WM_NCDESTROY: calls on the handle already fail (IsWindow is FALSE); the record stays
    // valid for the call and leaves the handle table right after.
    virtual void WindowDestroyed(WindowRecord& window);
    // After SetWindowLongPtrW changed a field (GWL_STYLE, GWL_EXSTYLE, GWLP_ID...).
    virtual void LongChanged(WindowRecord& window, int index, LONG_PTR oldValue);
    // After DefWindowProcW stored a new text (WM_SETTEXT): a top-level window's caption.
    virtual void TextChanged(WindowRecord& window);
};

class PLATFORM_API WindowRecord : public HandleObject
{
public:
    enum class State
    {
        Creating,
        Alive,
        Destroying,
        Gone
    };

    HWND hwnd = 0;
    std::shared_ptr<WindowClass> cls;
    std::shared_ptr<ThreadQueue> queue; // owner thread's queue
    DWORD threadId = 0;
    HINSTANCE instance = 0;
    bool messageOnly = false;
    int x = 0, y = 0, cx = 0, cy = 0; // as asked at creation

    WNDPROC proc = nullptr;                     // (lock)
    HWND parent = 0;                            // (lock) WS_CHILD windows: the parent; else 0
    HWND ownerWindow = 0;                       // (lock) top-level windows: the owner named at creation
    std::vector<HWND> children;                 // (lock) in creation order
    DWORD style = 0;                            // (lock)
    DWORD exStyle = 0;                          // (lock)
    LONG_PTR id = 0;                            // (lock) child windows' id; top-level windows' menu
    LONG_PTR userData = 0;                      // (lock)
    std::vector<BYTE> extra;                    // (lock) cbWndExtra bytes
    std::u16string text;                        // (lock)
    std::map<std::u16string, HANDLE> props;     // (lock) window properties of the visible layer
    State state = State::Creating;              // (lock)
    std::unique_ptr<WindowExtension> extension; // owner thread only

    bool ClosableByCloseHandle() const override { return false; }
};

struct WindowHooks
{
    void (*attach)(WindowRecord& window, CREATESTRUCTW& cs) = nullptr;
    void (*ncCreated)(WindowRecord& window, CREATESTRUCTW& cs) = nullptr;
    void (*created)(WindowRecord& window, CREATESTRUCTW& cs) = nullptr;
    void (*destroying)(WindowRecord& window) = nullptr;
    bool (*defProc)(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = nullptr;
    // TranslateMessage (keyboard input made into characters).
    BOOL (*translate)(const MSG* msg) = nullptr;
    // CWinThread::PreTranslateMessage: the class library's walk from the message's window up.
    BOOL (*preTranslate)(MSG* msg) = nullptr;
    // A keyboard message leaves the queue (lock held: the hook only updates the input layer's
    // key state to the one the message was made with).
    void (*keyRetrieved)(const MSG& msg) = nullptr;
};
// Filled in once at start-up by the visible-window layer.
PLATFORM_API WindowHooks& GetWindowHooks();

// The record of a live window (Creating, Alive or Destroying), or null for a stale, forged or
// destroyed handle.
PLATFORM_API std::shared_ptr<WindowRecord> GetWindowRecord(HWND hwnd);
// How many windows have gone (or lost their visible part) since start: what was looked up by a
// handle before the count moved may be gone.
uint64_t WindowsGone();
void NoteWindowGone();
// Calls the window's procedure on the calling thread (the owner), catching and logging any
// exception so none crosses into the toolkit. Use it for every message the platform delivers.
PLATFORM_API LRESULT CallWindowProcedure(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT CallProcedureGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Whether `child` is `parent` or lies below it.
PLATFORM_API bool IsSelfOrDescendant(HWND parent, HWND child);
bool IsSelfOrDescendantLocked(HWND parent, HWND child);
// Moves a window under another parent (0: none), keeping the children lists right.
PLATFORM_API void SetRecordParent(WindowRecord& window, HWND newParent);

// The atom table shared by class names and registered messages (case-insensitive).
ATOM AddAtom(const std::u16string& name);
ATOM FindAtom(const std::u16string& name);

} // namespace qv
