#pragma once
// Shell services: the notification-area (tray) icon, the clipboard with movable global memory,
// the open-file dialog, beeps. Starting programs and opening addresses is in Process.h
// (ShellExecute answers every verb but "open", "runas" included, with SE_ERR_NOASSOC).
#include "platform/Dialog.h"

// ---- beeps ----
PLATFORM_API BOOL MessageBeep(UINT type);

// ---- movable global memory (the clipboard's blocks) ----
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
typedef HANDLE HGLOBAL;
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API LPVOID GlobalLock(HGLOBAL mem);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL mem);
PLATFORM_API SIZE_T GlobalSize(HGLOBAL mem);
// 0 when freed; the handle back when it cannot be (a block the clipboard owns).
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL mem);

// ---- the clipboard ----
// Texts only: CF_TEXT (bytes of the ANSI code page, GBK) and CF_UNICODETEXT, both ending with a
// terminator. The desktop's clipboard holds the text; other formats return failure and log.
#define CF_TEXT 1
#define CF_UNICODETEXT 13
PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL CloseClipboard();
PLATFORM_API BOOL EmptyClipboard();
// Takes the block (it belongs to the clipboard afterwards); 0 on failure.
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE mem);
// A block the clipboard owns, valid until the clipboard is closed.
PLATFORM_API HANDLE GetClipboardData(UINT format);
PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);

// ---- the notification-area icon ----
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
struct NOTIFYICONDATAW
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
};
typedef NOTIFYICONDATAW NOTIFYICONDATA;
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;
// A click on the icon reaches hWnd as uCallbackMessage with wParam uID and lParam the mouse
// message (WM_LBUTTONDOWN and WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN and WM_RBUTTONUP).
// Without a notification area on the desktop NIM_ADD returns FALSE and logs, so the caller does
// not hide a window that could not come back.
PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#define Shell_NotifyIcon Shell_NotifyIconW

namespace qv {
// For tests: whether the desktop has a notification area (-1: ask the desktop, the default).
PLATFORM_API void SetTrayAvailableForTests(int available);
// For tests: the icon (window, id) is clicked with the mouse message given; FALSE when absent.
PLATFORM_API BOOL ClickTrayIconForTests(HWND hwnd, UINT id, UINT mouseMessage);
} // namespace qv

// ---- the open-file dialog ----
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
struct OPENFILENAMEW
{
    DWORD lStructSize;
    HWND hwndOwner;
    LPCWSTR lpstrFilter;
    DWORD nFilterIndex;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    LPCWSTR lpstrDefExt;
};
typedef OPENFILENAMEW OPENFILENAME;

// The filter is the class library's: pairs "描述|*.a;*.b|" ending with "||". Paths come back in
// the system's form (backslashes). Only the open dialog exists: a save dialog returns IDCANCEL
// and logs.
class PLATFORM_API CFileDialog : public CObject
{
public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defExt = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr);
    ~CFileDialog() override;
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAMEW m_ofn {};

private:
    BOOL m_open;
    CString m_filter, m_fileName, m_defExt, m_path;
    CWnd* m_parent;
};

namespace qv {
// For tests: the answer of the next open-file dialogs, as a system path (empty: cancelled), in
// place of asking the user.
PLATFORM_API void SetFileDialogAnswerForTests(const char16_t* path);
PLATFORM_API void ClearFileDialogAnswerForTests();
} // namespace qv
