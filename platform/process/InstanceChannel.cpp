/*
 * Carries window calls between two processes as single lines of text over a Unix domain socket. On
 * the owning side a Listener accepts connections from the event loop and sends back what Answer
 * returns. On the other side each call opens its own connection through Ask. EnumRemoteWindows has
 * to run first, since it makes the local handles that the other Remote calls turn back into a
 * socket and a window number. g_mutex guards the listeners, the known sockets and the handle map,
 * and is not held during Ask or a callback.
 */
#include "platform/process/InstanceChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/Conversions.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/core/HandleTable.h"
#include "platform/threads/NamedLock.h"

namespace qv {

namespace {

// Socket names stay short whatever the mutex is called: a hash of its name.
std::string SocketPathFor(const std::u16string& name)
{
    // An empty result means there is no channel, and the callers then do nothing.
    std::string folder = PrivateObjectFolder();
    if (folder.empty())
        return {};
    std::string utf8 = QvToUtf8(name.c_str(), int(name.size()));
    // Both processes work out the path on their own, so the constants and the byte order of this
    // loop must be the same in each, or they will not meet.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : utf8)
        h = (h ^ c) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    std::string path = folder + "/instance-" + hex + ".sock";
    // The limit includes the terminator, which Connect and Listener copy along with the path by
    // taking size() + 1 bytes.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        QvLog("instance hand-over: the socket path %s is too long", path.c_str());
        return {};
    }
    return path;
}

// The kernel supplies the peer's user id, so the peer cannot claim another. A failed query counts
// as a different user. Both ends make this check.
bool SameUser(int fd)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

void SetTimeOuts(int fd, int ms)
{
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. The limit
    // applies to each single read or send, not to the whole exchange.
    timeval tv {ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Reads one byte at a time, up to and without the newline. End of stream, an error, a time-out or
// 4096 characters without a newline give false, and line may then hold a partial text.
bool ReadLine(int fd, std::string& line)
{
    line.clear();
    char c;
    while (line.size() < 4096) {
        ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

bool WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Returns a descriptor that the caller must close, or -1. The path must have passed the length
// check in SocketPathFor.
int Connect(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    // Set before connect, because the send time-out also limits how long connect waits when the
    // listener's queue is full.
    SetTimeOuts(fd, 2000);
    if (connect(fd, (sockaddr*)&a, sizeof a) != 0 || !SameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request, one answer line; false when the other instance is gone or silent.
bool Ask(const std::string& path, const std::string& request, std::string& answer)
{
    int fd = Connect(path);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, request + "\n") && ReadLine(fd, answer);
    close(fd);
    return ok;
}

// Keeps spaces and newlines of a property name out of the request, where they would split a field
// or end the line. "ab" becomes "6162", and Unhex turns it back.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// ---- the first instance's side ----

std::vector<HWND> LocalTopLevels()
{
    std::vector<HWND> tops;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            if (!IsRemoteWindow(h))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        LPARAM(&tops));
    return tops;
}

// Runs one request and returns the answer without its newline. "PROP 7 6162" asks window 7 for the
// property "ab". An unknown verb, a missing field or an unknown window gives "0".
std::string Answer(const std::string& request)
{
    char verb[16] = {};
    unsigned long hwnd = 0;
    char arg[600] = {};
    // Each width is one less than its buffer, which leaves room for the terminator.
    int fields = sscanf(request.c_str(), "%15s %lu %599s", verb, &hwnd, arg);
    if (fields >= 1 && strcmp(verb, "LIST") == 0) {
        std::string out;
        for (HWND h : LocalTopLevels()) {
            if (!out.empty())
                out += ' ';
            out += std::to_string(h);
        }
        return out;
    }
    std::vector<HWND> tops = LocalTopLevels();
    // The number comes from another process, so it is used as a handle only if it is among our own
    // top-level windows now. Child windows fail this test too.
    bool known = fields >= 2 && std::find(tops.begin(), tops.end(), HWND(hwnd)) != tops.end();
    if (!known)
        return "0";
    if (strcmp(verb, "PROP") == 0 && fields == 3) {
        CString name = QvFromUtf8(Unhex(arg));
        return std::to_string(GetPropW(HWND(hwnd), name.GetString()));
    }
    if (strcmp(verb, "SHOW") == 0 && fields == 3) {
        // Only what raises a window: another process may not hide or close ours.
        int cmd = atoi(arg);
        if (cmd != SW_SHOWNORMAL && cmd != SW_MAXIMIZE && cmd != SW_SHOW && cmd != SW_RESTORE)
            return "0";
        // ShowWindow reports whether the window was visible before, so "0" here need not mean that
        // the call failed.
        return ShowWindow(HWND(hwnd), cmd) ? "1" : "0";
    }
    if (strcmp(verb, "FOREGROUND") == 0) {
        BOOL ok = SetForegroundWindow(HWND(hwnd));
        if (auto* w = static_cast<QWidget*>(QvWindowWidget(HWND(hwnd)))) {
            w->raise();
            w->activateWindow();
        }
        return ok ? "1" : "0";
    }
    return "0";
}

class Listener
{
public:
    explicit Listener(const std::string& path) : m_path(path)
    {
        // A socket left by an instance that died is in the way: the mutex said we are first.
        unlink(path.c_str());
        // Non-blocking, so that an accept with no connection left to take returns at once instead
        // of stalling the event loop.
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, path.c_str(), path.size() + 1);
        if (m_fd < 0 || bind(m_fd, (sockaddr*)&a, sizeof a) != 0 || listen(m_fd, 8) != 0) {
            QvLog("instance hand-over: cannot listen on %s: %s", path.c_str(), strerror(errno));
            if (m_fd >= 0)
                close(m_fd);
            // The object stays in g_listeners even after a failure, so a later offer of the same
            // path does not try again.
            m_fd = -1;
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, qApp);
        // The lambda keeps this, so the Listener must stay at its address while the notifier can
        // fire. The unique_ptr in g_listeners sees to that as the map grows.
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { Serve(); });
    }

private:
    void Serve()
    {
        // Without SOCK_NONBLOCK the accepted socket blocks, and the time-outs set below bound how
        // long a silent peer can hold up the event loop.
        int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        std::string request;
        SetTimeOuts(c, 1000);
        if (!SameUser(c)) {
            QvLog("instance hand-over: a peer of another user is refused");
        } else if (ReadLine(c, request)) {
            WriteAll(c, Answer(request) + "\n");
        }
        close(c);
    }

    std::string m_path;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

// ---- the second instance's side ----

struct RemoteWindow : HandleObject
{
    std::string socket;
    unsigned long remote = 0;
    // g_proxies hands out the same handle again at the next enumeration, so a caller must not be
    // able to close it.
    bool ClosableByCloseHandle() const override { return false; }
};

std::mutex g_mutex;
std::vector<std::string> g_elsewhere;
// Maps a socket path and the owner's window number to our handle, so one window keeps one HWND
// across enumerations.
std::map<std::pair<std::string, unsigned long>, HWND> g_proxies;
std::map<std::string, std::unique_ptr<Listener>> g_listeners;

std::shared_ptr<RemoteWindow> Remote(HWND h) { return HandleTable::Instance().GetAs<RemoteWindow>(h); }

} // namespace

void OfferInstanceChannel(const std::u16string& mutexName)
{
    std::string path = SocketPathFor(mutexName);
    if (path.empty())
        return;
    // Takes path by value, because a queued call runs after OfferInstanceChannel has returned. The
    // count test makes a repeated offer harmless.
    auto start = [path] {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_listeners.count(path))
            g_listeners[path] = std::make_unique<Listener>(path);
    };
    if (!QCoreApplication::instance()) {
        QvLog("instance hand-over: no application to serve other instances from");
        return;
    }
    // The notifier has to be created in the thread whose event loop will serve it, so other
    // threads queue the work to qApp.
    if (QThread::currentThread() == qApp->thread())
        start();
    else
        QMetaObject::invokeMethod(qApp, start, Qt::QueuedConnection);
}

void NoteInstanceElsewhere(const std::u16string& mutexName)
{
    std::string path = SocketPathFor(mutexName);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!path.empty() && std::find(g_elsewhere.begin(), g_elsewhere.end(), path) == g_elsewhere.end())
        g_elsewhere.push_back(path);
}

bool IsRemoteWindow(HWND hwnd) { return hwnd && Remote(hwnd) != nullptr; }

BOOL EnumRemoteWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<std::string> sockets;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Works on a copy, since Ask may wait for seconds and proc may start another enumeration,
        // which would lock the same mutex again.
        sockets = g_elsewhere;
    }
    for (const std::string& path : sockets) {
        std::string answer;
        if (!Ask(path, "LIST", answer))
            continue; // the other instance is gone (a stale socket) or does not answer
        std::vector<HWND> proxies;
        // Reads numbers separated by blanks: "12 34" gives 12, then 34. An empty answer gives no
        // windows, and text that is not a number ends the list.
        for (const char* p = answer.c_str(); *p;) {
            char* end;
            unsigned long remote = strtoul(p, &end, 10);
            if (end == p)
                break;
            p = end;
            std::lock_guard<std::mutex> lock(g_mutex);
            HWND& proxy = g_proxies[{path, remote}];
            // A new map entry starts as 0, which marks a window seen for the first time.
            if (!proxy) {
                auto r = std::make_shared<RemoteWindow>();
                r->socket = path;
                r->remote = remote;
                proxy = HandleTable::Instance().Add(r);
            }
            proxies.push_back(proxy);
        }
        for (HWND h : proxies)
            if (!proc(h, lParam))
                return FALSE;
    }
    return TRUE;
}

HANDLE RemoteGetProp(HWND hwnd, LPCWSTR name)
{
    auto r = Remote(hwnd);
    std::string answer;
    // A name that is really a small integer is no pointer to text, so it is refused before
    // QvToUtf8 would read it.
    if (!r || !name || IS_INTRESOURCE(name) ||
        !Ask(r->socket, "PROP " + std::to_string(r->remote) + " " + Hex(QvToUtf8(name)), answer))
        return 0;
    // The value belongs to the other process. It is useful as a number or a flag, but a pointer
    // stored there means nothing here.
    return HANDLE(strtoul(answer.c_str(), nullptr, 10));
}

BOOL RemoteShowWindow(HWND hwnd, int cmd)
{
    auto r = Remote(hwnd);
    std::string answer;
    if (!r || !Ask(r->socket, "SHOW " + std::to_string(r->remote) + " " + std::to_string(cmd), answer))
        return FALSE;
    return answer == "1";
}

BOOL RemoteSetForegroundWindow(HWND hwnd)
{
    auto r = Remote(hwnd);
    std::string answer;
    if (!r || !Ask(r->socket, "FOREGROUND " + std::to_string(r->remote), answer))
        return FALSE;
    return answer == "1";
}

} // namespace qv
