/*
 * Gives network tests something to talk to on loopback: child processes run as real proxies, a
 * listener whose queue is kept full, and a relay whose greeting the test scripts. Servers here
 * bind port 0 and read back the kernel's choice; child processes get a port picked beforehand and
 * are probed until they accept. FakeProxy runs one acceptor thread and one relay thread per
 * connection; they share the stop flag, and the lock guards the thread list and the recorded
 * greetings. A relay thread greets the client, connects to the target, forwards what the greeting
 * yielded, then copies bytes both ways until one side ends or the stop flag is set.
 */
#include "wirelink/tests/TestPeers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Takes the port in host byte order; port 0 makes bind choose a free one.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Returns a blocking descriptor that the caller must close, or -1.
int ConnectLoopback(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
}

// The port is released before returning, so another process can take it first; the proxies' Start
// methods therefore retry with a new one.
uint16_t FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Each probe is a real connection that the peer sees open and close at once.
bool WaitForPort(uint16_t port, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int fd = ConnectLoopback(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        usleep(10000);
    }
    return false;
}

BlackholePort::BlackholePort()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(m_listen, 0);
    socklen_t len = sizeof(a);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Fill the accept queue; later handshakes are then ignored and their connects stay pending.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect that finds the queue full stays pending and would
        // otherwise hold up the constructor.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        m_fillers.push_back(fd);
    }
    usleep(20000);
}

BlackholePort::~BlackholePort()
{
    for (int fd : m_fillers)
        close(fd);
    close(m_listen);
}

// True means only that the fork succeeded. A program that cannot be run shows up as a child
// exiting with 127, so callers also wait for its port.
bool PeerProcess::Start(const std::vector<std::string>& argv)
{
    // The pointers refer to argv's own strings, and execvp needs the closing null entry.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setpgid(0, 0);
        // The child keeps none of the test's sockets: a connection the test closes must close.
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        if (!getenv("WIRELINK_PEER_LOG"))
            dup2(devnull, 2);
        for (int fd = 3; fd < 4096; ++fd)
            close(fd);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    // Set in the parent as well as in the child, so the group exists whichever runs first; Stop
    // signals the group by its number.
    setpgid(pid, pid);
    m_pid = pid;
    return true;
}

// Asks with SIGTERM, polls for up to 200 x 5 ms = 1 s, then kills and reaps. Once m_pid is -1, a
// further call does nothing.
void PeerProcess::Stop()
{
    if (m_pid > 0) {
        kill(-m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            usleep(5000);
        }
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
}

bool Socks5Proxy::Start(const std::string& user, const std::string& password)
{
    // Each try takes a fresh port, in case the last one was taken before the proxy could bind it.
    // A failed fork ends the tries at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreePort();
        if (!m_proc.Start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(m_port), "-u", user, "-P", password}))
            return false;
        if (WaitForPort(m_port, 3000))
            return true;
        m_proc.Stop();
    }
    return false;
}

bool DanteProxy::Start(const std::string& folder)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreePort();
        std::string conf = folder + "/danted.conf";
        std::ofstream f(conf);
        f << "logoutput: stderr\n"
          << "internal: 127.0.0.1 port = " << m_port << "\n"
          << "external: 127.0.0.1\n"
          << "socksmethod: none\n"
          << "clientmethod: none\n";
        // danted insists on switching users when it starts as root.
        if (geteuid() == 0)
            f << "user.privileged: root\nuser.unprivileged: nobody\n";
        f << "client pass { from: 127.0.0.1/32 to: 0.0.0.0/0 }\n"
          << "socks pass { from: 127.0.0.1/32 to: 0.0.0.0/0 command: connect }\n";
        // Closed first so that the buffered text is in the file when danted reads it.
        f.close();
        if (!m_proc.Start({"danted", "-f", conf, "-N", "1", "-p", folder + "/danted.pid"}))
            return false;
        if (WaitForPort(m_port, 5000))
            return true;
        m_proc.Stop();
    }
    return false;
}

// Appends to out and never takes more than n bytes from the socket. On false, the bytes that did
// arrive stay in out.
bool ReadExactly(int fd, std::string& out, size_t n)
{
    while (n > 0) {
        char buf[4096];
        ssize_t r = recv(fd, buf, std::min(n, sizeof(buf)), 0);
        if (r <= 0)
            return false;
        out.append(buf, static_cast<size_t>(r));
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Reads byte by byte so that nothing after the end marker is consumed. The limit and the marker
// search cover only bytes added by this call, not what out held before.
bool ReadUntil(int fd, std::string& out, const std::string& end, size_t limit)
{
    size_t start = out.size();
    while (out.size() - start < limit) {
        char c;
        if (recv(fd, &c, 1, 0) != 1)
            return false;
        out.push_back(c);
        if (out.size() - start >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

// send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into an
// error instead of a signal that ends the test process.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool GreetHttpProxy(int fd, std::string& seen, std::string& forward)
{
    if (!ReadUntil(fd, seen, "\r\n\r\n"))
        return false;
    size_t at = seen.find("Content-Length: ");
    if (at == std::string::npos)
        return false;
    // 16 is the length of "Content-Length: ". ReadUntil stopped right after the blank line, so
    // this count starts at the first body byte.
    size_t length = std::strtoul(seen.c_str() + at + 16, nullptr, 10);
    if (!ReadExactly(fd, seen, length))
        return false;
    forward = seen;
    return true;
}

FakeProxy::FakeProxy(uint16_t targetPort, Greet greet, std::string beforeFirstReply)
    : m_target(targetPort), m_greet(std::move(greet)), m_before(std::move(beforeFirstReply))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(m_listen, 16);
    socklen_t len = sizeof(a);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started in the constructor body because the thread uses members declared after m_acceptor.
    // The 20 ms poll lets it notice m_stop, where a plain accept could block the destructor's
    // join.
    m_acceptor = std::thread([this] {
        while (!m_stop) {
            pollfd p {m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> l(m_lock);
            m_relays.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

FakeProxy::~FakeProxy()
{
    m_stop = true;
    // With the acceptor gone no relay can be added. The relays are then joined outside the lock,
    // since Serve takes it to record its greeting and would otherwise deadlock.
    m_acceptor.join();
    std::vector<std::thread> relays;
    {
        std::lock_guard<std::mutex> l(m_lock);
        relays.swap(m_relays);
    }
    for (auto& t : relays)
        t.join();
    close(m_listen);
}

std::vector<std::string> FakeProxy::Seen()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_seen;
}

void FakeProxy::Serve(int fd)
{
    std::string seen, forward;
    bool ok = m_greet(fd, seen, forward);
    {
        std::lock_guard<std::mutex> l(m_lock);
        // Recorded even when the greeting failed, and before anything is forwarded, so a client
        // that has its reply finds the entry in Seen().
        m_seen.push_back(seen);
    }
    int up = ok ? ConnectLoopback(m_target) : -1;
    if (up < 0 || !WriteAll(up, forward)) {
        close(fd);
        if (up >= 0)
            close(up);
        return;
    }
    bool first = true;
    pollfd p[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
    while (!m_stop) {
        if (poll(p, 2, 20) <= 0)
            continue;
        char buf[65536];
        // Hang-ups and errors are read too: recv then reports the end and stops the loop, which
        // would otherwise spin on poll.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0 || !WriteAll(up, std::string(buf, static_cast<size_t>(n))))
                break;
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = recv(up, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            std::string out(buf, static_cast<size_t>(n));
            // The text goes in front of the first chunk from the target, in the same write.
            if (first && !m_before.empty())
                out.insert(0, m_before);
            first = false;
            if (!WriteAll(fd, out))
                break;
        }
    }
    close(fd);
    close(up);
}

#include "platform/Sockets.h"

namespace {
// The program starts Windows Sockets before the library is used; so do the tests.
const int g_wsaStarted = [] {
    // Runs during static initialization, so no test has to call it.
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d);
}();
}
