/*
 * Opens host files for the handle layer and enforces Win32 share modes among the files this
 * process has open. OpenFile maps the path, tests the disposition against what exists, opens a
 * descriptor and then enters it in g_open. That table is keyed by device and inode, so different
 * paths to one file meet in the same list, and g_shareMutex guards it. FileObject::Close takes the
 * entry out again, while OpenWithoutDeleteShare only reads the table.
 */
#include "platform/files/FileObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/LastError.h"
#include "platform/files/PathMap.h"

namespace qv::files {

namespace {

// One entry per open. The pointer serves only to recognise the entry in Close and owns nothing; an
// owning one would keep the file open for as long as it was listed.
struct OpenEntry
{
    const FileObject* file;
    DWORD access;
    DWORD share;
};

std::mutex g_shareMutex;
std::map<std::pair<dev_t, ino_t>, std::vector<OpenEntry>> g_open;

// The test runs both ways: the new access must be allowed by the earlier open's share mode, and
// the earlier access by the new one. A reader that shares only reading thus blocks a later writer,
// whatever that writer shares.
bool Conflicts(const OpenEntry& e, DWORD access, DWORD share)
{
    bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
    bool eRead = e.access & GENERIC_READ, eWrite = e.access & GENERIC_WRITE;
    return (read && !(e.share & FILE_SHARE_READ)) || (write && !(e.share & FILE_SHARE_WRITE)) ||
           (eRead && !(share & FILE_SHARE_READ)) || (eWrite && !(share & FILE_SHARE_WRITE));
}

} // namespace

FileObject::~FileObject() { Close(); }

void FileObject::Close()
{
    // An explicit Close followed by the destructor closes the descriptor once, because the first
    // call leaves fd at -1.
    if (fd < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_shareMutex);
        auto it = g_open.find({dev, ino});
        if (it != g_open.end()) {
            auto& list = it->second;
            // Matched by object, since the same file may be listed several times with equal modes.
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].file == this) {
                    list.erase(list.begin() + i);
                    break;
                }
            if (list.empty())
                g_open.erase(it);
        }
    }
    ::close(fd);
    fd = -1;
}

DWORD ErrorForMissing(const std::string& host)
{
    size_t cut = host.find_last_of('/');
    if (cut == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    // For `/a.txt` the cut is at 0 and the substring would be empty, so the root is named
    // outright.
    std::string parent = cut == 0 ? "/" : host.substr(0, cut);
    struct stat st;
    if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

std::shared_ptr<FileObject> OpenFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition)
{
    if (path.empty() || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host = MapPath(path);
    struct stat st;
    bool existed = stat(host.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (existed && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return nullptr;
    }
    if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetLastError(ErrorForMissing(host));
        return nullptr;
    }
    // Dispositions that empty the file count as writing even if the access does not ask for it.
    bool wantsWrite = (access & GENERIC_WRITE) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    // The read-only attribute holds even for a process that the host would let through.
    if (existed && wantsWrite && !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int flags = O_CLOEXEC;
    bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
    // Access with neither right still opens for reading, but ReadFile refuses it by the recorded
    // access.
    flags |= (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
    // O_EXCL catches a file that appeared after the stat above. O_TRUNC is left out on purpose:
    // the share check comes later, and a refused open must not have emptied the file.
    if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            SetLastError(ErrorForMissing(host));
        else if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastErrorFromErrno(err);
        return nullptr;
    }
    // Asked again of the descriptor, because the file may be new or have been replaced since the
    // first stat, and the table key must belong to the file really opened.
    fstat(fd, &st);
    auto file = std::make_shared<FileObject>();
    {
        // Checking and entering under one lock keeps two conflicting opens from both passing.
        std::lock_guard<std::mutex> lock(g_shareMutex);
        auto& list = g_open[{st.st_dev, st.st_ino}];
        for (const auto& e : list)
            if (Conflicts(e, access, share)) {
                ::close(fd);
                // The object's fd is still -1 here, so its destructor does not close the
                // descriptor a second time.
                SetLastError(ERROR_SHARING_VIOLATION);
                return nullptr;
            }
        list.push_back({file.get(), access, share});
    }
    // From here the object owns the descriptor. If the truncation below fails, dropping the object
    // closes it and removes the table entry, for which Close needs dev and ino.
    file->fd = fd;
    file->path = std::u16string(path);
    file->host = host;
    file->access = access;
    file->share = share;
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
        if (ftruncate(fd, 0) != 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
    }
    // A success too can carry ERROR_ALREADY_EXISTS, which is how the caller learns that the file
    // was there before.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return file;
}

bool OpenWithoutDeleteShare(dev_t dev, ino_t ino)
{
    std::lock_guard<std::mutex> lock(g_shareMutex);
    auto it = g_open.find({dev, ino});
    if (it == g_open.end())
        return false;
    // One open without FILE_SHARE_DELETE is enough, and CFile::Open does not pass that flag.
    for (const auto& e : it->second)
        if (!(e.share & FILE_SHARE_DELETE))
            return true;
    return false;
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE h)
{
    auto file = HandleTable::Instance().GetAs<FileObject>(h);
    // An object can outlive its Close while someone still holds a pointer to it, so the descriptor
    // is tested as well.
    if (!file || file->fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return file;
}

FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds)
{
    // 1601-01-01 to 1970-01-01 is 11644473600 seconds.
    uint64_t t = uint64_t(seconds + 11644473600LL) * 10000000ULL + uint64_t(nanoseconds / 100);
    // The count is split into low and high halves, in that order. One second and 250 ns after the
    // Unix epoch adds 10000002 units to the epoch's own 116444736000000000.
    return FILETIME {DWORD(t & 0xFFFFFFFFu), DWORD(t >> 32)};
}

} // namespace qv::files
