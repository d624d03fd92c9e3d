/*
 * Answers Windows-style file calls with POSIX ones. A call turns its system path into a host path
 * with MapPath, works on that, and translates errno into a system code for SetLastError; paths
 * given back pass through UnmapPath. Moves, deletes and copies first ask OpenFile or
 * OpenWithoutDeleteShare, so that sharing rules can refuse them. Copies and whole-file writes fill
 * a temporary file that is renamed into place. A search is read completely by FindFirstFileW and
 * then walked through its handle until FindClose.
 */
#include "platform/FileSystem.h"
#include "platform/ExecutablePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <mutex>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/files/FileObject.h"
#include "platform/files/FileReplace.h"
#include "platform/files/PathMap.h"
#include "platform/files/Utf.h"

using namespace qv::files;

namespace {

// A null path becomes an empty string, which MapPath turns into ".", the current folder.
std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

DWORD AttributesOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    DWORD a = FILE_ATTRIBUTE_ARCHIVE;
    // Read-only follows the owner's write bit alone: 0464 counts as read-only, 0644 does not.
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

// Copies a string result into a caller's buffer the way the system's path queries do: the length
// without the terminator when it fits, else the size needed with the terminator.
DWORD AnswerString(const std::u16string& s, DWORD size, LPWSTR buffer)
{
    // A string of three characters needs size 4: with size 3 the answer is 4 and the buffer stays
    // untouched, with size 4 the answer is 3.
    if (!buffer || size < s.size() + 1)
        return DWORD(s.size() + 1);
    std::copy(s.begin(), s.end(), buffer);
    buffer[s.size()] = 0;
    return DWORD(s.size());
}

// Returns false so that a caller can set the error and fail in one statement; ErrorForMissing
// picks the code from the host path.
bool SetMissingError(const std::string& host)
{
    SetLastError(ErrorForMissing(host));
    return false;
}

// "a" gives ".", "/a" gives "/" and "x/a" gives "x", so the result can take a slash and a new name
// and still mean the same folder.
std::string ParentOf(const std::string& host)
{
    size_t cut = host.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : host.substr(0, cut);
}

// The name at the end of a system path, spelled as given.
std::string LeafOf(const std::u16string& path)
{
    std::u16string_view folder, leaf;
    SplitLeaf(path, folder, leaf);
    return Utf8FromUtf16(leaf);
}

// Copies until the end of the input. On false, errno still holds the error of the failed call, so
// the caller must read it before calling anything else.
bool CopyContents(int in, int out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        // One read can take several writes: done counts the bytes of this buffer already written.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Varies the first number tried by GetTempFileNameW; TempBeside has a counter of its own.
std::atomic<unsigned> g_tempCounter {0};

// Copies the file at src onto dst through a temporary file beside dst.
bool CopyHost(const std::string& src, const std::string& dst)
{
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT)
            return SetMissingError(src);
        qv::SetLastErrorFromErrno(errno);
        return false;
    }
    struct stat st;
    fstat(in, &st);
    std::string tmp = TempBeside(dst);
    // The source's permission bits are given at creation, so the umask still applies to them.
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            qv::SetLastErrorFromErrno(err);
        return false;
    }
    bool ok = CopyContents(in, out);
    // Saved at once, since the close and unlink calls below may change errno.
    int err = errno;
    if (ok) {
        // The copy keeps the last-write time, as on the system.
        timespec times[2] = {st.st_atim, st.st_mtim};
        // Set after the last write, which would move the time again, and before CommitTemp closes
        // the descriptor.
        futimens(out, times);
    }
    ::close(in);
    if (!ok) {
        ::close(out);
        ::unlink(tmp.c_str());
        qv::SetLastErrorFromErrno(err);
        return false;
    }
    if ((err = qv::files::CommitTemp(out, tmp, dst)) != 0) {
        qv::SetLastErrorFromErrno(err);
        return false;
    }
    return true;
}

bool HasWildcards(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// On a mismatch only the latest star is widened by one character; earlier stars never need another
// try. For "a*b" against "aXbYb" the star first holds "X" and b meets b with the name unfinished,
// so the star grows to "XbY" and the last b completes the match.
bool MatchFolded(const char16_t* p, const char16_t* pe, const char16_t* n, const char16_t* ne)
{
    // Iterative * matching with one back-track point.
    const char16_t *starP = nullptr, *starN = nullptr;
    while (n < ne) {
        if (p < pe && *p == u'*') {
            starP = ++p;
            starN = n;
        } else if (p < pe && (*p == u'?' || FoldCase(*p) == FoldCase(*n))) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up: stars left in the pattern may stand for nothing, anything else left is
    // a failure.
    while (p < pe && *p == u'*')
        ++p;
    return p == pe;
}

bool MatchName(const std::u16string& pattern, const std::u16string& name)
{
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    if (MatchFolded(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size()))
        return true;
    // "name.*" also finds "name" without an extension, and "*." the names without one.
    if (pattern.size() >= 2 && name.find(u'.') == std::u16string::npos &&
        (pattern.compare(pattern.size() - 2, 2, u".*") == 0 || pattern.back() == u'.')) {
        // For "*." one character is dropped, leaving "*"; for "name.*" two are, leaving "name".
        // The name has no dot here, so "*." does not find "a.txt".
        size_t cut = pattern.back() == u'.' ? 1 : 2;
        return MatchFolded(pattern.data(), pattern.data() + pattern.size() - cut, name.data(),
                           name.data() + name.size());
    }
    return false;
}

bool FillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW& d)
{
    struct stat st;
    // The name must leave room for its terminator in cFileName. stat follows links, so a dangling
    // link gives no entry.
    if (stat(host.c_str(), &st) != 0 || name.size() >= MAX_PATH)
        return false;
    memset(&d, 0, sizeof d);
    d.dwFileAttributes = AttributesOf(st);
    d.ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (!S_ISDIR(st.st_mode)) {
        // The size is split into 32-bit halves: 5 GiB, 0x140000000, gives high 1 and low
        // 0x40000000.
        d.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        d.nFileSizeLow = DWORD(uint64_t(st.st_size) & 0xFFFFFFFFu);
    }
    // No terminator is written here: the memset left a zero behind the name.
    std::copy(name.begin(), name.end(), d.cFileName);
    return true;
}

// The state behind a search handle: the entries collected by FindFirstFileW and the index of the
// one that FindNextFileW gives next. It answers no to closing by CloseHandle; FindClose takes it
// out of the table.
struct FindObject : qv::HandleObject
{
    std::vector<WIN32_FIND_DATAW> found;
    size_t next = 0;
    bool ClosableByCloseHandle() const override { return false; }
};

// Guards g_moduleOverride, which SetModuleFileNameForTests writes and GetModuleFileNameW copies.
std::mutex g_moduleMutex;
std::u16string g_moduleOverride;

} // namespace

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string host = MapPath(Str(path));
    struct stat st;
    // MapPath has already matched existing entries without regard to case, so "Data" beside an
    // existing "data" is refused here, where mkdir alone would make a second folder. With lstat a
    // dangling link counts as taken too.
    if (lstat(host.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (mkdir(host.c_str(), 0777) != 0) {
        if (errno == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    std::string host = MapPath(Str(path));
    if (rmdir(host.c_str()) != 0) {
        int err = errno;
        if (err == ENOENT)
            return SetMissingError(host);
        // POSIX lets rmdir report a folder that is not empty by either of two codes, so both give
        // the same answer.
        SetLastError(err == ENOTDIR                      ? ERROR_DIRECTORY
                     : err == ENOTEMPTY || err == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                         : qv::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    std::u16string p = Str(path);
    std::string host = MapPath(p);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        int rc = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        SetLastError(rc);
        return rc;
    }
    // Stops at each separator and at the end, and makes the prefix up to there if it is missing:
    // "C:\a\b" skips "C:", then makes "C:\a" and "C:\a\b". Each prefix is mapped afresh, so it
    // finds parents just made or spelled in another case. Folders already made stay when a later
    // one fails.
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != u'\\' && p[i] != u'/')
            continue;
        std::u16string prefix = p.substr(0, i);
        if (prefix.empty() || (prefix.size() == 2 && prefix[1] == u':'))
            continue;
        std::string h = MapPath(prefix);
        if (stat(h.c_str(), &st) == 0)
            continue;
        // EEXIST is accepted because another process may have made the folder since the stat.
        if (mkdir(h.c_str(), 0777) != 0 && errno != EEXIST) {
            int rc = int(qv::ErrorFromErrno(errno));
            SetLastError(rc);
            return rc;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    std::string host = MapPath(Str(path));
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        // ENOTDIR, a file standing where the path needs a folder, is treated as missing as well.
        if (errno == ENOENT || errno == ENOTDIR)
            SetMissingError(host);
        else
            qv::SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    std::string host = MapPath(Str(path));
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return SetMissingError(host);
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return TRUE; // the system ignores read-only on folders too
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes the write bit from everyone, clearing it gives the bit back to the
    // owner alone: 0664 becomes 0444 and then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (chmod(host.c_str(), mode) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL PathFileExistsW(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    struct stat st;
    // A path that cannot be examined, for example below a folder without search permission, counts
    // as absent.
    return stat(MapPath(path).c_str(), &st) == 0;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    std::u16string p = Str(pattern);
    std::u16string_view folderView, leafView;
    SplitLeaf(p, folderView, leafView);
    std::u16string folder(folderView), leaf(leafView);
    if (leaf.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir = folder.empty() ? std::string(".") : MapPath(folder);
    struct stat st;
    // A missing folder is a path error, while an existing folder without a match ends as a file
    // error further down.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    WIN32_FIND_DATAW d;
    if (!HasWildcards(leaf)) {
        std::string host = MapPath(p);
        size_t cut = host.find_last_of('/');
        std::u16string name = Utf16FromUtf8(cut == std::string::npos ? host : host.substr(cut + 1));
        // The name is reported as stored on disk, not as asked for. The comparison stops a leaf
        // that MapPath has resolved away: "x\.." maps to ".", which is not the ".." asked for.
        if (EqualNoCase(name, leaf) && FillFindData(host, name, d))
            find->found.push_back(d);
    } else {
        DIR* dp = opendir(dir.c_str());
        if (!dp) {
            qv::SetLastErrorFromErrno(errno);
            return INVALID_HANDLE_VALUE;
        }
        // A listing of the root leaves out the dot entries. The folder is made absolute first, so
        // that "." counts as the root when the process stands there.
        bool root = AbsoluteHostPath(dir) == "/";
        std::vector<std::pair<std::u16string, std::string>> names;
        while (dirent* e = readdir(dp)) {
            std::string n = e->d_name;
            if (root && (n == "." || n == ".."))
                continue;
            std::u16string wide = Utf16FromUtf8(n);
            if (MatchName(leaf, wide))
                names.emplace_back(std::move(wide), std::move(n));
        }
        closedir(dp);
        // A listing in a stable order: the dot entries first, then by name without case.
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            bool ad = a.second == "." || a.second == "..", bd = b.second == "." || b.second == "..";
            if (ad != bd)
                return ad;
            std::u16string fa = a.first, fb = b.first;
            for (auto& c : fa)
                c = FoldCase(c);
            for (auto& c : fb)
                c = FoldCase(c);
            // Names equal but for case, such as "A" and "a", are ordered by their bytes, so the
            // result does not depend on the order of readdir.
            return fa != fb ? fa < fb : a.second < b.second;
        });
        for (const auto& [wide, n] : names) {
            // The current folder's entries keep their bare names, and "/" gets no second slash.
            std::string host = dir == "." ? n : dir + (dir.back() == '/' ? "" : "/") + n;
            // An entry that vanished since readdir, or whose name is too long, is left out.
            if (FillFindData(host, wide, d))
                find->found.push_back(d);
        }
    }
    if (find->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (data)
        *data = find->found[0];
    // Entry 0 has been handed out, so FindNextFileW starts at 1. The list is a snapshot: files
    // made or deleted later do not change it.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return qv::HandleTable::Instance().Add(find);
}

BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data)
{
    auto find = qv::HandleTable::Instance().GetAs<FindObject>(h);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // At the end next stays where it is, so further calls give the same error.
    if (find->next >= find->found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (data)
        *data = find->found[find->next];
    ++find->next;
    return TRUE;
}

BOOL FindClose(HANDLE h)
{
    auto& table = qv::HandleTable::Instance();
    // The typed lookup comes first, so that a valid handle of another kind is refused instead of
    // removed.
    if (!table.GetAs<FindObject>(h) || !table.Remove(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace qv {
BOOL ReplaceFileContents(LPCWSTR path, const FilePiece* pieces, size_t count)
{
    const std::string host = MapPath(Str(path));
    // A replaced file keeps its permissions; a new one is made under the umask.
    struct stat st;
    const bool exists = stat(host.c_str(), &st) == 0;
    // Only pointers and sizes are copied: the caller's bytes must stay valid until the call
    // returns.
    std::vector<files::Piece> parts(count);
    for (size_t i = 0; i < count; ++i)
        parts[i] = files::Piece {pieces[i].data, pieces[i].size};
    // An existing file's mode is passed as exact, so 0666 survives a umask of 022, while a new
    // file ends up with 0644 under it.
    const int err = files::ReplaceHostFile(host, parts.data(), count, exists ? st.st_mode & 07777 : 0666, exists);
    if (err != 0) {
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            qv::SetLastErrorFromErrno(err);
        return FALSE;
    }
    return TRUE;
}
} // namespace qv

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    std::u16string src = Str(from), dstPath = Str(to);
    // The source is read as the system reads it: shared for readers and writers.
    auto in = OpenFile(src, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (!in)
        return FALSE;
    // The open served to check access and to learn the host path; CopyHost opens the file again by
    // itself.
    std::string srcHost = in->host;
    in.reset();
    std::string dst = MapPath(dstPath);
    struct stat st;
    if (stat(dst.c_str(), &st) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        // Tested here because the rename in CopyHost would replace a read-only file: rename needs
        // write permission on the folder, not on the target.
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // The system opens the target exclusively: any open handle on it refuses the copy.
        auto probe = OpenFile(dstPath, GENERIC_WRITE, 0, OPEN_EXISTING);
        // The probe goes out of scope with this block, before the copy replaces the target.
        if (!probe)
            return FALSE;
    }
    return CopyHost(srcHost, dst) ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    std::u16string srcPath = Str(from), dstPath = Str(to);
    std::string src = MapPath(srcPath);
    struct stat ss;
    // lstat looks at a link itself, so the link is moved and not the file it points to.
    if (lstat(src.c_str(), &ss) != 0)
        return SetMissingError(src);
    // The question is put by device and inode, so it does not depend on how the path is spelled.
    if (OpenWithoutDeleteShare(ss.st_dev, ss.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    std::string dst = MapPath(dstPath);
    struct stat ds;
    bool exists = lstat(dst.c_str(), &ds) == 0;
    if (exists && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
        // A change of case only: the target resolved to the source itself.
        dst = ParentOf(dst) + "/" + LeafOf(dstPath);
        // For "a.txt" to "A.TXT" MapPath gave "a.txt" twice. With the asked spelling put back, the
        // new name counts as free and the no-replace rename below is used.
        exists = false;
    }
    if (exists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // Folders neither replace nor get replaced, and a read-only target must be tested here
        // because rename ignores its mode.
        if (S_ISDIR(ds.st_mode) || S_ISDIR(ss.st_mode) || !(ds.st_mode & S_IWUSR)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (OpenWithoutDeleteShare(ds.st_dev, ds.st_ino)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    // When no target was seen the rename must not replace: a file that another process made since
    // the lstat gives EEXIST instead of being lost.
    int rc = exists ? ::rename(src.c_str(), dst.c_str())
                    : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !exists && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without no-replace renames: a hard link fails when the target appeared.
        rc = ::link(src.c_str(), dst.c_str());
        // The link has made the new name, so removing the old one completes the move. Folders
        // cannot be hard-linked, which EPERM reports, and take a plain rename.
        if (rc == 0)
            ::unlink(src.c_str());
        else if (errno == EPERM && S_ISDIR(ss.st_mode))
            rc = ::rename(src.c_str(), dst.c_str());
    }
    if (rc == 0)
        return TRUE;
    int err = errno;
    if (err == EXDEV) {
        // Across file systems a move is a copy and a delete: the caller must allow it, and folders
        // are not copied.
        if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(ss.st_mode)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        // The source is removed only after the copy is in place, so a failed copy leaves it as it
        // was.
        if (!CopyHost(src, dst))
            return FALSE;
        ::unlink(src.c_str());
        return TRUE;
    }
    if (err == EEXIST)
        SetLastError(ERROR_ALREADY_EXISTS);
    else if (err == ENOENT)
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        qv::SetLastErrorFromErrno(err);
    return FALSE;
}

// The replace flag is not given, so an existing target is an error, while a move across file
// systems may copy.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL DeleteFileW(LPCWSTR path)
{
    std::string host = MapPath(Str(path));
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return SetMissingError(host);
    // unlink checks the folder's permissions, not the file's, so read-only is tested here. The
    // test covers regular files alone: a link can be deleted whatever its mode.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (OpenWithoutDeleteShare(st.st_dev, st.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size)
{
    std::u16string name;
    {
        std::lock_guard<std::mutex> lock(g_moduleMutex);
        name = g_moduleOverride;
    }
    if (name.empty()) {
        char buf[4096];
        // readlink adds no terminator, so the string is built from the length it returns.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) {
            qv::SetLastErrorFromErrno(errno);
            return 0;
        }
        std::string exe(buf, size_t(n));
        // The program folder may be elsewhere than the executable (QUOTARIS_HOME): the module
        // then answers as living there, so "cut at the last backslash" gives that folder.
        if (const char* home = getenv("QUOTARIS_HOME"); home && *home) {
            std::string folder = home;
            if (char* real = realpath(home, nullptr)) {
                folder = real;
                free(real);
            } else if (folder[0] != '/' && getcwd(buf, sizeof buf)) {
                // Reached when realpath failed, for instance on a folder that does not exist. buf
                // can be reused because exe holds its own copy.
                folder = std::string(buf) + "/" + folder;
            }
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            // "/opt/q" and "/bin/prog" give "/opt/q/prog". The leaf keeps its leading slash, so a
            // folder of "/" is left out to avoid two.
            exe = (folder == "/" ? "" : folder) + exe.substr(exe.rfind('/'));
        }
        name = UnmapPath(exe);
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() + 1 > size) {
        // The name is cut but still terminated: size 5 takes 4 characters and returns 5, while a
        // name that fits returns less than size.
        std::copy(name.begin(), name.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(name.size());
}

namespace qv {
// Unlike GetModuleFileNameW this looks at neither the override nor the environment. The result is
// empty when the link cannot be read.
std::u16string ExecutablePath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? UnmapPath(std::string(buf, size_t(n))) : std::u16string();
}
} // namespace qv

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) {
        qv::SetLastErrorFromErrno(errno);
        return 0;
    }
    return AnswerString(UnmapPath(buf), size, buffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    std::string host = MapPath(Str(path));
    // The current folder belongs to the whole process, so this changes what relative paths mean in
    // every thread.
    if (chdir(host.c_str()) != 0) {
        int err = errno;
        if (err == ENOENT)
            return SetMissingError(host);
        SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : qv::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    const char* env = getenv("TMPDIR");
    std::string dir = (env && *env) ? env : "/tmp";
    std::u16string s = UnmapPath(dir);
    // "/tmp" becomes "\tmp\" with five characters, so the caller needs a buffer of 6.
    if (s.empty() || s.back() != u'\\')
        s += u'\\';
    return AnswerString(s, size, buffer);
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR tempFile)
{
    std::u16string base = Str(folder);
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    // At most three characters of the prefix count, and nameFor uses the low 16 bits of the
    // number: "abcd" with 0x12345 gives "abc2345.TMP".
    std::u16string pre = Str(prefix).substr(0, 3);
    auto nameFor = [&](UINT n) {
        char hex[16];
        snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        std::u16string s = base + pre;
        for (const char* c = hex; *c; ++c)
            s += char16_t(*c);
        return s + u".TMP";
    };
    auto answer = [&](const std::u16string& s, UINT n) -> UINT {
        // The caller passes no buffer size, so MAX_PATH is the limit, terminator included.
        if (s.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::copy(s.begin(), s.end(), tempFile);
        tempFile[s.size()] = 0;
        return n;
    };
    if (!tempFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A number given by the caller only forms the name: no file is made and none is looked for.
    if (unique != 0)
        return answer(nameFor(unique), unique & 0xFFFFu);
    // The remainder is 0 to 0xFFFE, so start lies in 1 to 0xFFFF and no number tried equals 0, the
    // error result.
    UINT start = UINT((getpid() ^ (++g_tempCounter * 2654435761u)) % 0xFFFFu) + 1;
    for (UINT i = 0; i < 0xFFFFu; ++i) {
        // Goes round once: after 0xFFFF comes (0xFFFF + 1 - 1) % 0xFFFF + 1 = 1.
        UINT n = (start + i - 1) % 0xFFFFu + 1;
        std::u16string s = nameFor(n);
        std::string host = MapPath(s);
        // O_EXCL tests and claims the name in one step, and the empty file stays for the caller. A
        // taken name leads on to the next number; other errors end the search.
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return answer(s, n);
        }
        if (errno != EEXIST) {
            if (errno == ENOENT)
                SetLastError(ERROR_DIRECTORY);
            else
                qv::SetLastErrorFromErrno(errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

int _waccess(LPCWSTR path, int mode)
{
    std::string host = MapPath(Str(path));
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return -1;
    // Beyond existence only bit 2 of mode is tested, against the owner's write bit, and folders
    // pass. errno is set by hand here, while above it comes from stat.
    if ((mode & 2) && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

namespace qv {

std::string HostPath(LPCWSTR systemPath) { return MapPath(Str(systemPath)); }

std::string HostPath(const std::u16string& systemPath) { return MapPath(systemPath); }

std::u16string SystemPath(const std::string& hostPath) { return UnmapPath(hostPath); }

void SetModuleFileNameForTests(const std::u16string& systemPath)
{
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    // An empty string ends the override, since GetModuleFileNameW then works out the path itself.
    g_moduleOverride = systemPath;
}

} // namespace qv
