#pragma once
// Outside programs and the desktop's handlers.
//
// A program is always started from an argument vector, never through a shell and never from a
// command line that something would split: an argument reaches the child exactly as given,
// spaces, quotes and shell characters included. The process handle comes from the handle table:
// CloseHandle closes it (the child keeps running; it is reaped when it ends), and
// WaitForSingleObject waits for the child's end.
//
// ShellExecute opens web and mail addresses (http, https, mailto) with the desktop's handler;
// it starts no programs and opens no files. Start programs with QvCreateProcess.
#include "platform/Collections.h"
#include "platform/WinTypes.h"

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread; // always 0: the child's threads are not ours to name
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define STILL_ACTIVE 259
#define CREATE_NO_WINDOW 0x08000000
#define NORMAL_PRIORITY_CLASS 0x00000020
#define DETACHED_PROCESS 0x00000008

// Starts the program with the arguments (argv[1] onwards; argv[0] is the program path). The
// program path is a system path (backslashes, found case-insensitively, relative to the current
// folder); a bare name without any separator is looked up in PATH. currentDirectory (null: the
// caller's) becomes the child's current folder. Creation flags are accepted and have no effect
// (there are no console windows). The child inherits the environment, not our open files.
// On failure FALSE with the last error set (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED ...).
PLATFORM_API BOOL QvCreateProcess(LPCWSTR program, const CStringArray& args, LPCWSTR currentDirectory,
                                  DWORD creationFlags, LPPROCESS_INFORMATION processInformation);

// As QvCreateProcess, with entries "NAME=VALUE" added to the inherited environment (an entry
// replaces an inherited one of the same name). Values handed this way stay off the command line,
// which other users can read. An entry without a name fails with ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL QvCreateProcessWithEnvironment(LPCWSTR program, const CStringArray& args,
                                                 const CStringArray& environment, LPCWSTR currentDirectory,
                                                 DWORD creationFlags, LPPROCESS_INFORMATION processInformation);

// Starts the program as above and waits up to timeoutMs (INFINITE: no limit) for its end.
// TRUE when it ran and ended; exitCode (may be null) receives its exit status, 128 + the signal
// number for a child that was killed. On a time-out FALSE with ERROR_TIMEOUT; the child runs on.
PLATFORM_API BOOL QvRunProcess(LPCWSTR program, const CStringArray& args, LPCWSTR currentDirectory, DWORD timeoutMs,
                               DWORD* exitCode);

// Splits a parameter text into arguments by the system's C runtime rules (spaces and tabs
// separate; double quotes group and are removed; backslashes are literal except before a quote:
// 2n backslashes and a quote give n backslashes and a grouping quote, 2n+1 give n and a literal
// quote; "" inside a group is a literal quote). For code that receives its parameters as one
// text ("-copy %s"); nothing in the text is interpreted beyond this split.
PLATFORM_API void QvSplitCommandLine(LPCWSTR commandLine, CStringArray& args);

// STILL_ACTIVE while the process runs.
PLATFORM_API BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
PLATFORM_API DWORD GetCurrentProcessId();

// Shell results: above 32 is success.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Opens an http, https or mailto address with the desktop's handler (xdg-open), for the verbs
// "open" and null. Anything else (other schemes, files, programs, other verbs such as "runas")
// is refused with a log line and SE_ERR_NOASSOC. The handler's start failing gives SE_ERR_FNF.
// The window, parameters, folder and show state are not used.
PLATFORM_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                     LPCWSTR lpDirectory, INT nShowCmd);
inline HINSTANCE ShellExecute(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                              INT nShowCmd)
{
    return ShellExecuteW(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

// Whether ShellExecute would hand this address to the desktop (http://, https:// with a host,
// or mailto: with an address; no control characters).
PLATFORM_API BOOL QvIsOpenableUrl(LPCWSTR url);

// For tests: replaces the launcher that ShellExecute hands an accepted address to (UTF-8);
// null restores xdg-open. The launcher answers whether it started.
typedef bool (*QvUrlLauncher)(const char* utf8Url, void* context);
PLATFORM_API void QvSetUrlLauncherForTests(QvUrlLauncher launcher, void* context);
