#pragma once
// Peers of the library's tests, all on loopback: real proxies started as child processes
// (microsocks, danted), small fakes written here, and ports picked by the system.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A loopback port that was free a moment ago.
uint16_t FreePort();
// Whether something accepts connections on the loopback port within the time given.
bool WaitForPort(uint16_t port, int timeoutMs);
// A loopback port whose connects stay pending: its listener never accepts and its queue is full.
class BlackholePort
{
public:
    BlackholePort();
    ~BlackholePort();
    uint16_t Port() const { return m_port; }

private:
    int m_listen = -1;
    std::vector<int> m_fillers;
    uint16_t m_port = 0;
};

// A child process with its own process group, ended with it.
class PeerProcess
{
public:
    ~PeerProcess() { Stop(); }
    bool Start(const std::vector<std::string>& argv);
    void Stop();
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// microsocks on loopback with a user name and password.
class Socks5Proxy
{
public:
    bool Start(const std::string& user, const std::string& password);
    uint16_t Port() const { return m_port; }

private:
    PeerProcess m_proc;
    uint16_t m_port = 0;
};

// danted on loopback (SOCKS4 and SOCKS5 without authentication) with a configuration file
// written into the folder given.
class DanteProxy
{
public:
    bool Start(const std::string& folder);
    uint16_t Port() const { return m_port; }

private:
    PeerProcess m_proc;
    uint16_t m_port = 0;
};

// A scripted fake proxy: for each connection, greet() reads what the client says first on the
// blocking socket, answers it and says what to pass on upstream (false drops the connection);
// then the connection is relayed to the target port, the first bytes from the target optionally
// preceded by a text.
class FakeProxy
{
public:
    using Greet = std::function<bool(int fd, std::string& seen, std::string& forward)>;
    FakeProxy(uint16_t targetPort, Greet greet, std::string beforeFirstReply = std::string());
    ~FakeProxy();
    uint16_t Port() const { return m_port; }
    // Everything greet() recorded, per connection.
    std::vector<std::string> Seen();

private:
    void Serve(int fd);
    uint16_t m_target;
    Greet m_greet;
    std::string m_before;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};

// Blocking helpers for fakes.
bool ReadExactly(int fd, std::string& out, size_t n);
bool ReadUntil(int fd, std::string& out, const std::string& end, size_t limit = 65536);
bool WriteAll(int fd, const std::string& bytes);

// Greeting of an HTTP proxy: the POST header and the framed request it announces, all passed on.
bool GreetHttpProxy(int fd, std::string& seen, std::string& forward);
