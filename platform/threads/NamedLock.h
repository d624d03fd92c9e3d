#pragma once
// Internal: the part of a named mutex that other processes of the user see, over two byte locks
// of one file (open-file-description locks): byte 0 is held shared by every process that has the
// name open, so an exclusive try tells whether the name exists; byte 1 is held exclusively by
// the process that owns the mutex.
#include <string>

namespace qv {

// The user's private folder of named objects (empty, logged, when it is not safe to use).
std::string PrivateObjectFolder();

class NamedLock
{
public:
    // Opens the name; `existed` tells whether another process has it open. False on failure.
    bool Open(const std::u16string& name, bool& existed);
    void CloseLock();
    bool TryOwn();
    void Disown();
    ~NamedLock() { CloseLock(); }

private:
    int m_fd = -1;
    bool m_owned = false;
};

} // namespace qv
