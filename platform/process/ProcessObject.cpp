#include "platform/process/ProcessObject.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Log.h"

namespace qv {

namespace {
// Called directly: this C library's header for it lacks C linkage.
int OpenPidFd(pid_t pid) { return (int)syscall(SYS_pidfd_open, pid, 0); }
} // namespace

ProcessObject::ProcessObject(pid_t pid) : m_pid(pid), m_pidfd(OpenPidFd(pid)) {}

ProcessObject::~ProcessObject()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ended)
            TryReap();
    }
    if (m_pidfd >= 0)
        close(m_pidfd);
    if (!m_ended) {
        // Nobody waits for it any more; reap it when it ends so that it leaves no zombie.
        pid_t pid = m_pid;
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
}

bool ProcessObject::TryReap()
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    m_ended = true;
    if (r < 0) {
        // Someone else reaped it (a SIGCHLD set to be ignored): it ended, status unknown.
        QvLog("process %d: exit status lost (%d)", (int)m_pid, errno);
        m_exitCode = 0xFFFFFFFFu;
    } else if (WIFEXITED(status)) {
        m_exitCode = (DWORD)WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_exitCode = 128u + (DWORD)WTERMSIG(status);
    }
    return true;
}

bool ProcessObject::WaitExit(DWORD timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ended || TryReap())
                return true;
        }
        int64_t left = -1; // no limit
        if (timeoutMs != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (spent >= (int64_t)timeoutMs)
                return false;
            left = (int64_t)timeoutMs - spent;
        }
        if (m_pidfd >= 0) {
            struct pollfd p = {m_pidfd, POLLIN, 0};
            poll(&p, 1, left < 0 || left > 1000 ? 1000 : (int)left);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 || left > 5 ? 5 : left));
        }
    }
}

DWORD ProcessObject::ExitCode()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        TryReap();
    return m_exitCode;
}

} // namespace qv
