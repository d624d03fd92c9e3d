/*
 * Starts child processes and opens web and mail addresses. QvRunProcess and QvCreateProcess lead
 * to QvCreateProcessWithEnvironment, which turns the UTF-16 input into UTF-8 argument and
 * environment arrays for Spawn and wraps the pid in a ProcessObject behind a handle. Arguments
 * travel as an array, so no shell splits or expands them. ShellExecuteW checks the verb and the
 * address before it calls the launcher, which by default runs xdg-open through the same Spawn. The
 * launcher and its context are shared state under g_launcherMutex.
 */
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Conversions.h"
#include "platform/process/ProcessObject.h"

extern char** environ;

namespace {

// Both slashes count, so "bin\\tool" is a path while "tool" is a bare name to look up in PATH.
bool HasSeparator(const std::u16string& s) { return s.find_first_of(u"\\/") != std::u16string::npos; }

// Spawns argv[0] with argv; the child gets default signal handling, an empty signal mask and
// none of our descriptors beyond 0-2. Returns the pid or -1 with errno.
pid_t Spawn(const std::vector<std::string>& argv, const std::string* dir, bool searchPath, char* const* envp = nullptr)
{
    // Holds pointers into argv, so argv must not change before the spawn call returns. The null at
    // the end marks the end of the list.
    std::vector<char*> cargv;
    for (const std::string& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The change of folder happens in the child, so our own current folder and other threads are
    // not affected.
    if (dir)
        posix_spawn_file_actions_addchdir_np(&actions, dir->c_str());
    sigset_t all, none;
    sigfillset(&all);
    // The action of SIGKILL and SIGSTOP cannot be changed, so they are taken out of the set to
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // The signal set and the mask stored above take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    char* const* env = envp != nullptr ? envp : environ;
    int rc = searchPath ? posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(), env)
                        : posix_spawn(&pid, cargv[0], &actions, &attr, cargv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns its error instead of setting errno. It is stored after the two
        // destroy calls, so they cannot overwrite it.
        errno = rc;
        return -1;
    }
    return pid;
}

std::mutex g_launcherMutex;
QvUrlLauncher g_launcher = nullptr;
void* g_launcherContext = nullptr;

// Returns true once xdg-open has started, which does not tell whether a browser opened the
// address.
bool LaunchWithDesktop(const char* url, void*)
{
    std::vector<std::string> argv = {"xdg-open", url};
    pid_t pid = Spawn(argv, nullptr, true);
    if (pid < 0) {
        QvLog("ShellExecute: xdg-open could not start (%s)", std::strerror(errno));
        return false;
    }
    // xdg-open hands over to the browser and ends; nobody waits for it but the reaper.
    auto object = std::make_shared<qv::ProcessObject>(pid);
    (void)object;
    return true;
}

// Outside text in a log line: control characters become '?', and it is cut at 200 bytes.
std::string Printable(std::string s)
{
    if (s.size() > 200)
        s.resize(200);
    for (char& c : s) {
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    }
    return s;
}

// Folds only the ASCII capitals of s, so prefix must be given in lower case.
bool StartsWithNoCase(const std::u16string& s, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        if (c != (char16_t)prefix[i])
            return false;
    }
    return true;
}

} // namespace

BOOL QvCreateProcess(LPCWSTR program, const CStringArray& args, LPCWSTR currentDirectory, DWORD flags,
                     LPPROCESS_INFORMATION pi)
{
    return QvCreateProcessWithEnvironment(program, args, CStringArray(), currentDirectory, flags, pi);
}

BOOL QvCreateProcessWithEnvironment(LPCWSTR program, const CStringArray& args, const CStringArray& environment,
                                    LPCWSTR currentDirectory, DWORD, LPPROCESS_INFORMATION pi)
{
    // Cleared first, so a caller sees zeros rather than old handles after a failure.
    if (pi)
        *pi = PROCESS_INFORMATION {0, 0, 0, 0};
    if (!program || !*program) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string prog(program);
    bool bare = !HasSeparator(prog);
    std::vector<std::string> argv;
    // A bare name is passed as it is and searched for in PATH by Spawn; anything with a separator
    // goes through HostPath and is run directly.
    argv.push_back(bare ? QvToUtf8(prog.c_str(), (int)prog.size()) : qv::HostPath(prog));
    for (INT_PTR i = 0; i < args.GetSize(); ++i)
        argv.push_back(QvToUtf8(args[i]));
    std::string dir;
    if (currentDirectory && *currentDirectory)
        dir = qv::HostPath(currentDirectory);

    // The child's environment: ours, with the added entries replacing ours of the same name.
    std::vector<std::string> added;
    for (INT_PTR i = 0; i < environment.GetSize(); ++i) {
        std::string entry = QvToUtf8(environment[i]);
        const size_t eq = entry.find('=');
        // Refuses "=x" and "x", but accepts "A=", which sets an empty value. One bad entry stops
        // the whole call before anything is started.
        if (eq == 0 || eq == std::string::npos) {
            QvLog("CreateProcess: environment entry without a name refused");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        added.push_back(std::move(entry));
    }
    std::vector<char*> envp;
    if (!added.empty()) {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            const char* eq = std::strchr(*e, '=');
            const size_t n = eq != nullptr ? (size_t)(eq - *e) : std::strlen(*e);
            bool replaced = false;
            // An entry replaces ours when its name has the same length and bytes. For our
            // PATH=/bin n is 4: "PATH=/x" has '=' at index 4 and replaces it, while "PATHS=1" has
            // 'S' there and does not.
            for (const std::string& a : added)
                replaced = replaced || (a.size() > n && a[n] == '=' && a.compare(0, n, *e, n) == 0);
            if (!replaced)
                envp.push_back(*e);
        }
        // These pointers lead into the strings of added, which must not grow or change from here
        // until the spawn is done.
        for (std::string& a : added)
            envp.push_back(a.data());
        envp.push_back(nullptr);
    }

    // An empty envp is passed as null, and Spawn then uses our own environment unchanged.
    pid_t pid = Spawn(argv, dir.empty() ? nullptr : &dir, bare, envp.empty() ? nullptr : envp.data());
    if (pid < 0) {
        // Saved at once, because logging may change errno before it is translated.
        int err = errno;
        QvLog("CreateProcess: %s did not start (%s)", Printable(argv[0]).c_str(), std::strerror(err));
        qv::SetLastErrorFromErrno(err);
        return FALSE;
    }
    HANDLE h = qv::HandleTable::Instance().Add(std::make_shared<qv::ProcessObject>(pid));
    if (pi) {
        pi->hProcess = h;
        pi->dwProcessId = (DWORD)pid;
    } else {
        // Without pi nobody could ever close the handle, so it is given up here; the child itself
        // runs on.
        CloseHandle(h);
    }
    return TRUE;
}

// Starts the program and waits for it. TRUE means that it ended in time, whatever its exit code; a
// time-out returns FALSE with ERROR_TIMEOUT and does not end the child here.
BOOL QvRunProcess(LPCWSTR program, const CStringArray& args, LPCWSTR currentDirectory, DWORD timeoutMs, DWORD* exitCode)
{
    PROCESS_INFORMATION pi;
    if (!QvCreateProcess(program, args, currentDirectory, 0, &pi))
        return FALSE;
    auto process = qv::HandleTable::Instance().GetAs<qv::ProcessObject>(pi.hProcess);
    // The shared pointer taken above keeps the process object alive, so the handle can be closed
    // before the wait and no return path leaks it.
    CloseHandle(pi.hProcess);
    if (!process->WaitExit(timeoutMs)) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    if (exitCode)
        *exitCode = process->ExitCode();
    return TRUE;
}

// Splits at blanks and tabs outside quotes, replacing what args held. A pair of quotes with
// nothing between them gives an empty argument, and a quote left open runs to the end of the text.
void QvSplitCommandLine(LPCWSTR commandLine, CStringArray& args)
{
    args.RemoveAll();
    if (!commandLine)
        return;
    const WCHAR* p = commandLine;
    for (;;) {
        while (*p == u' ' || *p == u'\t')
            ++p;
        if (!*p)
            return;
        std::u16string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
            if (*p == u'\\') {
                size_t n = 0;
                while (*p == u'\\') {
                    ++n;
                    ++p;
                }
                // Backslashes are special only before a quote: each pair gives one, and an odd one
                // left over makes the quote literal. Three and a quote give one backslash and a
                // quote. After an even number the quote is left for the next round, which opens or
                // closes quoting.
                if (*p == u'"') {
                    arg.append(n / 2, u'\\');
                    if (n % 2) {
                        arg.push_back(u'"');
                        ++p;
                    }
                } else {
                    arg.append(n, u'\\');
                }
            } else if (*p == u'"') {
                // Inside quotes, a doubled quote stands for one literal quote and the quoting goes
                // on.
                if (quoted && p[1] == u'"') {
                    arg.push_back(u'"');
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg.push_back(*p++);
            }
        }
        args.Add(arg.c_str());
    }
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto process = qv::HandleTable::Instance().GetAs<qv::ProcessObject>(hProcess);
    // A null result pointer is reported with the same error as a handle that is no process.
    if (!process || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = process->ExitCode();
    return TRUE;
}

DWORD GetCurrentProcessId() { return (DWORD)getpid(); }

BOOL QvIsOpenableUrl(LPCWSTR url)
{
    if (!url)
        return FALSE;
    std::u16string s(url);
    // Control characters are refused anywhere in the address, not only at its start.
    for (char16_t c : s) {
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    }
    size_t rest;
    if (StartsWithNoCase(s, "http://"))
        rest = 7;
    else if (StartsWithNoCase(s, "https://"))
        rest = 8;
    else if (StartsWithNoCase(s, "mailto:"))
        rest = 7;
    else
        return FALSE;
    // Something must follow: a host, or an address.
    return s.size() > rest && s[rest] != u'/' && s[rest] != u' ';
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR, INT)
{
    std::string url = lpFile ? QvToUtf8(lpFile) : std::string();
    std::string what = Printable(url);
    // Null, an empty verb and "open" in any case are accepted. The length test is needed because
    // the prefix test alone would also let "opens" through.
    if (lpOperation && *lpOperation &&
        !(StartsWithNoCase(lpOperation, "open") && std::u16string(lpOperation).size() == 4)) {
        QvLog("ShellExecute: verb refused for %s", what.c_str());
        return SE_ERR_NOASSOC;
    }
    if (!QvIsOpenableUrl(lpFile)) {
        QvLog("ShellExecute: refused to open %s (only http, https and mailto addresses)", what.c_str());
        return SE_ERR_NOASSOC;
    }
    QvUrlLauncher launcher;
    void* context;
    {
        // The pair is copied under the lock and called outside it, so a slow launcher holds nobody
        // up and may itself replace the launcher.
        std::lock_guard<std::mutex> lock(g_launcherMutex);
        launcher = g_launcher ? g_launcher : &LaunchWithDesktop;
        context = g_launcherContext;
    }
    // Callers of ShellExecute take a value above 32 as success, so 42 only has to be greater than
    // that.
    return launcher(url.c_str(), context) ? 42 : SE_ERR_FNF;
}

void QvSetUrlLauncherForTests(QvUrlLauncher launcher, void* context)
{
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    g_launcher = launcher;
    // A null launcher brings back LaunchWithDesktop and drops the context along with it.
    g_launcherContext = launcher ? context : nullptr;
}
