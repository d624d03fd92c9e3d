// CreateFile and the calls on a file handle.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileMapping.h"
#include "platform/files/FileObject.h"

using qv::files::FileFromHandle;

// The security attributes, the flags and the template handle are ignored. Failure gives
// INVALID_HANDLE_VALUE, not zero, with the last error set.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The later checks in ReadFile, WriteFile and the share table look at the read and write bits
    // alone, so the combined right is spelled out here.
    if (access & GENERIC_ALL)
        access |= GENERIC_READ | GENERIC_WRITE;
    auto file = qv::files::OpenFile(path, access, share, disposition);
    if (!file)
        return INVALID_HANDLE_VALUE;
    // OpenFile can succeed with ERROR_ALREADY_EXISTS as its message to the caller, so the value is
    // carried across the Add call.
    DWORD error = GetLastError();
    HANDLE h = qv::HandleTable::Instance().Add(file);
    SetLastError(error);
    return h;
}

// Loops until toRead bytes have arrived or the file ends, because one host read may return less.
// The count is zeroed first, so it is defined on the early failures too.
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED)
{
    if (read)
        *read = 0;
    auto file = FileFromHandle(h);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The descriptor has one shared position; holding the lock over the whole loop keeps another
    // thread's transfer on this object from landing between two partial reads.
    std::lock_guard<std::mutex> lock(file->mutex);
    DWORD total = 0;
    while (total < toRead) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + total, toRead - total);
        if (n < 0) {
            // A signal arrived before any data did, so the same read is simply tried again.
            if (errno == EINTR)
                continue;
            qv::SetLastErrorFromErrno(errno);
            // Bytes read before the error are already in the buffer and the position has moved
            // past them, so they are reported even though the call fails.
            if (read)
                *read = total;
            return FALSE;
        }
        // End of file is a success with a short count, possibly zero.
        if (n == 0)
            break;
        total += DWORD(n);
    }
    if (read)
        *read = total;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED)
{
    if (written)
        *written = 0;
    auto file = FileFromHandle(h);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(file->mutex);
    DWORD total = 0;
    // A host write may take only part of the data, so the rest is sent from where it stopped.
    // Success therefore means all toWrite bytes were taken; a disk that fills midway gives FALSE
    // with the partial count in *written.
    while (total < toWrite) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + total, toWrite - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            qv::SetLastErrorFromErrno(errno);
            if (written)
                *written = total;
            return FALSE;
        }
        total += DWORD(n);
    }
    if (written)
        *written = total;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method)
{
    auto file = FileFromHandle(h);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high half the two are joined, and the unsigned cast keeps a low half with its top bit
    // set from spilling into the high one: high 1, low 0 is 4294967296. Without it, distance is a
    // signed 32-bit move, so -10 goes back ten bytes.
    int64_t move =
        distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance)) : int64_t(distance);
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    std::lock_guard<std::mutex> lock(file->mutex);
    // The starting point is worked out here, not left to lseek, so that a target before the file's
    // start can be refused with its own error. At position 10 a move of -20 gives -10, and the
    // position stays at 10.
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? lseek(file->fd, 0, SEEK_CUR) : 0;
    if (whence == SEEK_END) {
        struct stat st;
        fstat(file->fd, &st);
        base = st.st_size;
    }
    if (base + move < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // A target beyond the end is accepted; the file does not grow until something is written there
    // or SetEndOfFile is called.
    off_t pos = lseek(file->fd, base + move, SEEK_SET);
    if (pos < 0) {
        qv::SetLastErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(pos) >> 32);
    // A low part that looks like the failure value is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(pos) & 0xFFFFFFFFu);
}

// Takes no lock, since fstat neither uses nor moves the file position. With a null sizeHigh the
// caller gets the low 32 bits alone.
DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh)
{
    auto file = FileFromHandle(h);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh)
        *sizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(st.st_size) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE h)
{
    auto file = FileFromHandle(h);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Keeps the position from moving between reading it and cutting the file there. If the
    // position lies past the end, the file is extended with zeros.
    std::lock_guard<std::mutex> lock(file->mutex);
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file->fd, pos) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h)
{
    auto file = FileFromHandle(h);
    if (!file)
        return FALSE;
    // EINVAL means the descriptor is of a kind that cannot be synchronised, which counts as
    // success.
    if (fdatasync(file->fd) != 0 && errno != EINVAL) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    auto file = FileFromHandle(h);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // No birth time here: the status change time stands in for the creation time.
    if (creation)
        *creation = qv::files::FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    if (lastAccess)
        *lastAccess = qv::files::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (lastWrite)
        *lastWrite = qv::files::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}
