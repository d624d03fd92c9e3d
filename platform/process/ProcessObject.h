#pragma once
// Internal to the platform: the kernel object behind a process handle. Waits (WaitFor...Object)
// call WaitExit, or poll ExitFd() among other descriptors and then call WaitExit(0).
#include <sys/types.h>

#include <mutex>

#include "platform/WinTypes.h"
#include "platform/core/HandleTable.h"

namespace qv {

class PLATFORM_API ProcessObject : public HandleObject
{
public:
    explicit ProcessObject(pid_t pid);
    ~ProcessObject() override;

    pid_t Pid() const { return m_pid; }
    // Waits up to timeoutMs (INFINITE: no limit) for the end; true once the process has ended.
    bool WaitExit(DWORD timeoutMs);
    // The exit status once ended (128 + signal for a killed child), else STILL_ACTIVE (259).
    DWORD ExitCode();
    // A descriptor that becomes readable when the process ends; -1 when the kernel has none.
    int ExitFd() const { return m_pidfd; }

private:
    bool TryReap(); // with m_mutex held

    pid_t m_pid;
    int m_pidfd;
    std::mutex m_mutex;
    bool m_ended = false;
    DWORD m_exitCode = 259;
};

} // namespace qv
