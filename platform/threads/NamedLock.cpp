#include "platform/threads/NamedLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace qv {

namespace {

// A private folder of the user: the runtime folder when there is one, else one under /tmp that
// must be a real folder owned by the user (never a link planted by someone else).
std::string LockFolder()
{
    std::string base;
    if (const char* rt = getenv("XDG_RUNTIME_DIR"); rt && *rt)
        base = std::string(rt) + "/quotaris-locks";
    else
        base = "/tmp/quotaris-locks-" + std::to_string(getuid());
    mkdir(base.c_str(), 0700);
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        QvLog("named objects: lock folder %s is not a private folder", base.c_str());
        return {};
    }
    return base;
}

// File names only from [0-9a-f]: the hex of the name's UTF-8 bytes, or a hash for long names.
std::string FileNameFor(const std::u16string& name)
{
    QByteArray utf8 = QString::fromUtf16(name.data(), (qsizetype)name.size()).toUtf8();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    if (utf8.size() <= 100) {
        for (unsigned char c : utf8) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    } else {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : utf8)
            h = (h ^ c) * 1099511628211ull;
        for (int i = 60; i >= 0; i -= 4)
            out += hex[(h >> i) & 15];
        out += '-';
        out += std::to_string(utf8.size());
    }
    return out + ".lock";
}

bool SetLock(int fd, short type, off_t start, bool wait)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

std::string PrivateObjectFolder() { return LockFolder(); }

bool NamedLock::Open(const std::u16string& name, bool& existed)
{
    existed = false;
    std::string folder = LockFolder();
    if (folder.empty())
        return false;
    std::string path = folder + "/" + FileNameFor(name);
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        QvLog("named objects: cannot open %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    // First holder: the exclusive try succeeds and is turned into a shared hold atomically.
    // Any other holder makes it fail; then wait for the shared hold (a first holder converts
    // at once).
    if (SetLock(m_fd, F_WRLCK, 0, false)) {
        existed = false;
    } else if (errno == EAGAIN || errno == EACCES) {
        existed = true;
    } else {
        QvLog("named objects: lock on %s failed: %s", path.c_str(), strerror(errno));
        CloseLock();
        return false;
    }
    if (!SetLock(m_fd, F_RDLCK, 0, true)) {
        QvLog("named objects: shared lock on %s failed: %s", path.c_str(), strerror(errno));
        CloseLock();
        return false;
    }
    return true;
}

void NamedLock::CloseLock()
{
    if (m_fd >= 0) {
        close(m_fd); // drops both byte locks
        m_fd = -1;
    }
    m_owned = false;
}

bool NamedLock::TryOwn()
{
    if (m_fd < 0)
        return false;
    if (m_owned)
        return true;
    m_owned = SetLock(m_fd, F_WRLCK, 1, false);
    return m_owned;
}

void NamedLock::Disown()
{
    if (m_fd >= 0 && m_owned)
        SetLock(m_fd, F_UNLCK, 1, false);
    m_owned = false;
}

} // namespace qv
