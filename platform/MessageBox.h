#pragma once
// Message boxes. The visible box is drawn by the window layer, which installs itself with
// qv::SetMessageBoxHook; the box is modal and runs the caller's message loop meanwhile.
// Test mode (qv::BeginMessageBoxTest, or testing/MessageBoxAnswers.h): no box is shown; each call
// takes the next queued answer and is recorded with its text, caption and type. Without a hook
// and outside test mode the text is logged and the default button's id returned.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
#define MessageBox MessageBoxW

typedef void (*MSGBOXCALLBACK)(void* helpInfo);
struct MSGBOXPARAMSW
{
    UINT cbSize;
    HWND hwndOwner;
    HINSTANCE hInstance; // where lpszIcon is looked up (MB_USERICON)
    LPCWSTR lpszText;
    LPCWSTR lpszCaption;
    DWORD dwStyle;
    LPCWSTR lpszIcon;
    DWORD_PTR dwContextHelpId;
    MSGBOXCALLBACK lpfnMsgBoxCallback;
    DWORD dwLanguageId;
};
typedef MSGBOXPARAMSW MSGBOXPARAMS;
// As MessageBoxW; with MB_USERICON the box shows the icon resource lpszIcon.
PLATFORM_API int MessageBoxIndirectW(const MSGBOXPARAMSW* params);
#define MessageBoxIndirect MessageBoxIndirectW
// Every box that names no caption (null or empty) carries the application's title
// (qv::SetMessageBoxAppTitle, else the application object's name).
// The application's box: always that caption.
PLATFORM_API int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is the string resource `promptId` (platform/Resources.h search order).
PLATFORM_API int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);

namespace qv {

// The visible box: (owner, text, caption, type, the icon of MB_USERICON or 0) -> the id of the
// button chosen.
typedef int (*MessageBoxHook)(HWND owner, const char16_t* text, const char16_t* caption, UINT type, HICON userIcon);
PLATFORM_API void SetMessageBoxHook(MessageBoxHook hook);
// The caption of the boxes that name none, in place of the application object's name.
PLATFORM_API void SetMessageBoxAppTitle(const char16_t* title);
// The id of the default button of a box type (MB_DEFBUTTONn over the type's buttons).
PLATFORM_API int MessageBoxDefaultAnswer(UINT type);

struct MessageBoxRecord
{
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    UINT iconId; // the numeric id of an MB_USERICON icon, else 0
    int answer;
    bool unexpected; // no queued answer was left: the default button was taken
};
// Test mode: every box is recorded and answered from the queue (default button when empty).
PLATFORM_API void BeginMessageBoxTest();
PLATFORM_API void QueueMessageBoxAnswer(int answer);
PLATFORM_API std::vector<MessageBoxRecord> MessageBoxRecords();
PLATFORM_API size_t PendingMessageBoxAnswers();
PLATFORM_API void EndMessageBoxTest();

} // namespace qv
