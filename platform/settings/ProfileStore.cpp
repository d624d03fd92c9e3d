#include "platform/settings/ProfileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/files/FileObject.h"
#include "platform/files/FileReplace.h"
#include "platform/files/PathMap.h"

namespace qv::settings {

namespace {

struct Stamp
{
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime {};
    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct CachedFile
{
    std::mutex mutex;
    bool loaded = false;
    Stamp stamp;
    IniDocument doc;
};

std::mutex g_cacheMutex;
std::unordered_map<std::string, std::shared_ptr<CachedFile>> g_cache;

std::shared_ptr<CachedFile> Entry(const std::string& host)
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto& e = g_cache[files::AbsoluteHostPath(host)];
    if (!e)
        e = std::make_shared<CachedFile>();
    return e;
}

Stamp StampOf(const struct stat& st)
{
    Stamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

// Brings the cached document up to date with the disk; the entry's lock is held.
bool Refresh(CachedFile& f, const std::string& host)
{
    struct stat st;
    Stamp now;
    if (stat(host.c_str(), &st) == 0)
        now = StampOf(st);
    if (f.loaded && now == f.stamp)
        return true;
    if (!now.exists) {
        f.doc = IniDocument();
        f.stamp = now;
        f.loaded = true;
        return true;
    }
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qv::SetLastErrorFromErrno(errno);
        return false;
    }
    fstat(fd, &st);
    std::string bytes;
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    f.doc = IniDocument();
    f.doc.Parse(bytes);
    // The stamp of what was read: a file replaced meanwhile is read again next time.
    f.stamp = StampOf(st);
    f.loaded = true;
    return true;
}

bool WriteWhole(const std::string& host, const std::string& bytes, Stamp& stamp)
{
    // Settings hold the user's servers and protected password: readable and writable by the
    // user alone, also when an older file was left open to others.
    mode_t mode = 0600;
    struct stat st;
    if (stat(host.c_str(), &st) == 0)
        mode = st.st_mode & 07777 & ~mode_t(022);
    const files::Piece piece {bytes.data(), bytes.size()};
    const int err = files::ReplaceHostFile(host, &piece, 1, mode, true);
    if (err) {
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            qv::SetLastErrorFromErrno(err);
        QvLog("settings: cannot write %s (errno %d); the old file stays", host.c_str(), err);
        return false;
    }
    if (stat(host.c_str(), &st) == 0)
        stamp = StampOf(st);
    return true;
}

} // namespace

bool ReadProfile(const std::u16string& path, const std::function<void(const IniDocument&, bool exists)>& read)
{
    std::string host = files::MapPath(path);
    auto f = Entry(host);
    std::lock_guard<std::mutex> lock(f->mutex);
    if (!Refresh(*f, host))
        return false;
    read(f->doc, f->stamp.exists);
    return true;
}

bool ChangeProfile(const std::u16string& path, const std::function<bool(IniDocument&)>& change)
{
    std::string host = files::MapPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    auto f = Entry(host);
    std::lock_guard<std::mutex> lock(f->mutex);
    if (!Refresh(*f, host))
        return false;
    IniDocument doc = f->doc;
    if (!change(doc))
        return true;
    std::string bytes = doc.Serialize();
    // A write that changes nothing leaves the file as it is: every replace waits for the disk
    // twice (the file and its folder), and the program writes the same values at each start.
    // A file still writable by others is written, which takes those bits away.
    if (f->stamp.exists && stat(host.c_str(), &st) == 0 && (st.st_mode & 022) == 0 && bytes == f->doc.Serialize())
        return true;
    Stamp stamp;
    if (!WriteWhole(host, bytes, stamp))
        return false;
    f->doc = std::move(doc);
    f->stamp = stamp;
    return true;
}

} // namespace qv::settings
