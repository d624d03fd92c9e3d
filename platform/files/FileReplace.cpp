/*
 * Replaces a file's whole content by filling a hidden temporary file and renaming it over the
 * name. ReplaceHostFile creates and writes the temporary file, then hands its descriptor to
 * CommitTemp, which flushes, closes, renames and syncs the folder. A failed write, flush, close or
 * rename unlinks the temporary file. It lies in the target's own folder because a rename cannot
 * cross file systems.
 */
#include "platform/files/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qv::files {

namespace {
std::atomic<unsigned> g_counter {0};

int SyncFolderOf(const std::string& host)
{
    const size_t cut = host.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string(".")
                               : cut == 0               ? std::string("/")
                                                        : host.substr(0, cut);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is taken before the close, which could overwrite it.
    const int rc = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno; // some file systems cannot sync a folder
    ::close(fd);
    return rc;
}
} // namespace

std::string TempBeside(const std::string& host)
{
    const size_t cut = host.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : host.substr(0, cut + 1);
    const std::string leaf = cut == std::string::npos ? host : host.substr(cut + 1);
    // For "dir/a.txt" in process 42 the first name is "dir/.a.txt.qvtmp42_1": the process id keeps
    // processes apart, the atomic counter keeps threads apart.
    return folder + "." + leaf + ".qvtmp" + std::to_string(getpid()) + "_" + std::to_string(++g_counter);
}

int CommitTemp(int fd, const std::string& tmp, const std::string& host)
{
    int err = ::fsync(fd) == 0 ? 0 : errno;
    // The descriptor is closed even when the flush failed, and the first error is the one kept.
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(tmp.c_str(), host.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename itself is in the folder: without this the old name can come back after a power loss.
    return SyncFolderOf(host);
}

int ReplaceHostFile(const std::string& host, const Piece* pieces, size_t count, mode_t mode, bool exact)
{
    const std::string tmp = TempBeside(host);
    // O_EXCL turns a name already taken into an error instead of writing into that file.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int err = 0;
    for (size_t i = 0; i < count && !err; ++i) {
        const char* p = static_cast<const char*>(pieces[i].data);
        size_t left = pieces[i].size;
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            // write may take fewer bytes than asked, so the loop goes on from the first unwritten
            // one.
            p += n;
            left -= size_t(n);
        }
    }
    // The creation mode passed the umask; an exact mode is set again past it.
    if (!err && exact && ::fchmod(fd, mode) != 0)
        err = errno;
    if (err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return err;
    }
    return CommitTemp(fd, tmp, host);
}

} // namespace qv::files
