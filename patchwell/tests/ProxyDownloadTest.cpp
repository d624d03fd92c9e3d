// The updater's downloads through the HTTP proxy the environment names (tinyproxy on loopback):
// the manifest and a verified file arrive through it whole. Skipped when tinyproxy is not
// installed (scripts/setup installs it).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "patchwell/UpdateDownload.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/Conversions.h"

using namespace pwtest;

namespace {

// The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
// back. The socket is closed before returning so that tinyproxy can bind the same number.
uint16_t FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// A successful connect proves that something listens on the port; the connection is closed at once
// and carries no data.
bool Accepts(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool HaveTinyproxy() { return system("command -v tinyproxy >/dev/null 2>&1") == 0; }

class ProxyDownloadTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        // GTEST_SKIP returns from SetUp, but TearDown still runs. It then finds m_pid at -1 and
        // m_env empty, so it stops and restores nothing.
        if (!HaveTinyproxy())
            GTEST_SKIP() << "tinyproxy is not installed (scripts/setup installs it)";
        m_port = FreeLoopbackPort();
        WriteBytes(PathOf("tinyproxy.conf"), "Port " + std::to_string(m_port) +
                                                 "\nListen 127.0.0.1\nTimeout 10\nAllow 127.0.0.1\nMaxClients 8\n"
                                                 "LogLevel Connect\n");
        // Both paths are built before fork so that the child allocates no memory before exec. In a
        // process with several threads, the heap lock could be held by a thread the child does not
        // have.
        const std::string log = PathOf("tinyproxy.log"), conf = PathOf("tinyproxy.conf");
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            setpgid(0, 0);
            // tinyproxy -d logs to its standard output.
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execlp("tinyproxy", "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and stdio flushing the
            // child inherited from the test.
            _exit(127);
        }
        // Sleeps at most 200 times 10 ms, about two seconds, and stops as soon as the proxy
        // listens.
        for (int i = 0; i < 200 && !Accepts(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(Accepts(m_port)) << ReadBytes(log);
        // All three are saved before the first change. The no_proxy spellings are cleared because
        // an entry covering the test server would send the download around the proxy.
        SaveEnv("http_proxy");
        SaveEnv("no_proxy");
        SaveEnv("NO_PROXY");
        setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(m_port)).c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }
    void TearDown() override
    {
        // A variable that was unset is removed again, not set to an empty string; the saved flag
        // tells the two apart.
        for (auto& [name, value] : m_env) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        StopProxy();
        UpdateFixture::TearDown();
    }
    // Its log is written whole when it ends.
    void StopProxy()
    {
        // The test stops the proxy early and TearDown calls this again, so m_pid goes back to -1
        // to make the second call do nothing. waitpid returns once the process has ended.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    void SaveEnv(const char* name)
    {
        // The value is copied because a later setenv may invalidate the pointer getenv returned.
        const char* v = getenv(name);
        m_env.push_back({name, {v != nullptr, v != nullptr ? v : ""}});
    }

    uint16_t m_port = 0;
    pid_t m_pid = -1;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_env;
};

TEST_F(ProxyDownloadTest, TheManifestAndAVerifiedFileComeThroughTheProxy)
{
    const std::string body(200000, 'p');
    ServerFile("a.dll", body);
    UpdateFileCheck check {u"a.dll", QvFromUtf8(Sha256Hex(body))};
    CString error;
    DWORD bytes = 0;
    ASSERT_TRUE(DownloadUpdateFile(QvFromUtf8(PathOf("Update/a.dll")), error, 0, 0, QvFromUtf8(Url("a.dll")), bytes,
                                   false, nullptr, &check))
        << QvToUtf8(error);
    EXPECT_EQ(ReadBytes(PathOf("Update/a.dll")), body);
    // A cut transfer through the proxy is still a failure.
    m_http->SetFault("/Patchwell/a.dll", quotesim::HttpFault::Truncated);
    // Without this the good copy from the first download would still be there, and the Exists
    // check below would say nothing about the failed one.
    std::filesystem::remove(PathOf("Update/a.dll"));
    EXPECT_FALSE(DownloadUpdateFile(QvFromUtf8(PathOf("Update/a.dll")), error, 0, 0, QvFromUtf8(Url("a.dll")), bytes,
                                    false, nullptr, &check));
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    // The proxy carried the requests.
    StopProxy();
    const std::string log = ReadBytes(PathOf("tinyproxy.log"));
    // The server would see the same requests without a proxy, so only the proxy's own log proves
    // the route.
    EXPECT_NE(log.find("/Patchwell/a.dll"), std::string::npos) << log;
    // One request for the good download and one for the cut one, so the failure was not retried.
    EXPECT_EQ(2u, m_http->Requests().size());
}

} // namespace
