#pragma once
// Internal to the file layer: an open file as the handle table holds it. CreateFile, CFile and
// the file mappings all work on these, so a CFile's m_hFile is a real file handle.
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/core/HandleTable.h"

namespace qv::files {

struct FileObject : HandleObject
{
    int fd = -1;
    std::u16string path; // as the caller named it
    std::string host;
    DWORD access = 0; // GENERIC_READ / GENERIC_WRITE
    DWORD share = 0;  // FILE_SHARE_*
    dev_t dev = 0;
    ino_t ino = 0;
    std::mutex mutex; // one ReadFile/WriteFile at a time, as on the system's synchronous handles

    ~FileObject() override;
    void Close() override;
};

// Opens with the system's dispositions and share modes; null with the last error set on failure.
// The share modes are enforced among the files this process has open (a table by device and
// inode); other processes are not locked out.
std::shared_ptr<FileObject> OpenFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition);
// Whether an open handle of this process stands against deleting or replacing the file.
bool OpenWithoutDeleteShare(dev_t dev, ino_t ino);
// The file object behind a handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<FileObject> FileFromHandle(HANDLE h);

// Win32 times: 100 ns since 1601 against a Unix timespec.
FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds);
// The last error for a failed open of `host` (a missing folder is ERROR_PATH_NOT_FOUND).
DWORD ErrorForMissing(const std::string& host);

} // namespace qv::files
