// File mappings and their views, over mmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/FileMapping.h"
#include "platform/files/FileObject.h"

namespace {

// Shared by the handle table and by each view made from it; the descriptor is closed when the last
// of these references goes.
struct MappingObject : qv::HandleObject
{
    int fd = -1; // its own descriptor: the mapping outlives the file handle's closing
    uint64_t size = 0;
    // Whether shared writable views are allowed; copy views do not need it.
    bool writable = false;
    std::u16string name;
    ~MappingObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The reference to the mapping lets a view outlive the mapping's handle, and the length is kept
// because munmap needs it.
struct View
{
    size_t length;
    std::shared_ptr<MappingObject> mapping;
};

// Guards both maps below.
std::mutex g_mutex;
// Weak references, so a name does not keep its mapping alive; a dead entry is removed when the
// same name is next asked for.
std::map<std::u16string, std::weak_ptr<MappingObject>> g_named;
// Keyed by start address and ordered, which lets FlushViewOfFile find the view around an inner
// address.
std::map<const char*, View> g_views;

} // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name)
{
    // Held for the whole call, so two threads asking for the same new name cannot both create it.
    // Failure returns 0 here, unlike CreateFileW.
    std::lock_guard<std::mutex> lock(g_mutex);
    std::u16string key = name ? std::u16string(name) : std::u16string();
    if (!key.empty()) {
        auto it = g_named.find(key);
        if (it != g_named.end()) {
            // The caller gets a new handle to the existing mapping with its original size and
            // protection; the other arguments are not looked at. ERROR_ALREADY_EXISTS is set after
            // Add so that it is what the caller sees.
            if (auto existing = it->second.lock()) {
                HANDLE h = qv::HandleTable::Instance().Add(existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return h;
            }
            g_named.erase(it);
        }
    }
    bool writable = protect == PAGE_READWRITE || protect == PAGE_WRITECOPY;
    if (!writable && protect != PAGE_READONLY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    uint64_t size = (uint64_t(maximumSizeHigh) << 32) | maximumSizeLow;
    auto mapping = std::make_shared<MappingObject>();
    // PAGE_WRITECOPY is accepted but leaves this false, so such a mapping gives read and copy
    // views, not shared writable ones.
    mapping->writable = protect == PAGE_READWRITE;
    mapping->name = key;
    // Without a file the mapping is backed by an in-memory file, so MapViewOfFile can treat both
    // kinds alike. There is no file to take a size from, hence the refusal of zero.
    if (file == INVALID_HANDLE_VALUE) {
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        mapping->fd = memfd_create("qv-mapping", MFD_CLOEXEC);
        if (mapping->fd < 0 || ftruncate(mapping->fd, off_t(size)) != 0) {
            qv::SetLastErrorFromErrno(errno);
            return 0;
        }
    } else {
        auto f = qv::files::FileFromHandle(file);
        if (!f)
            return 0;
        // Reading is needed for every mapping; writing only for PAGE_READWRITE, because
        // copy-on-write changes do not reach the file.
        if (!(f->access & GENERIC_READ) || (protect == PAGE_READWRITE && !(f->access & GENERIC_WRITE))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        struct stat st;
        if (fstat(f->fd, &st) != 0) {
            qv::SetLastErrorFromErrno(errno);
            return 0;
        }
        uint64_t fileSize = uint64_t(st.st_size);
        // Zero asks for the file's present size, and an empty file leaves nothing to map.
        if (size == 0) {
            if (fileSize == 0) {
                SetLastError(ERROR_FILE_INVALID);
                return 0;
            }
            size = fileSize;
        } else if (size > fileSize) {
            // A mapping larger than the file makes the file grow, which needs write protection:
            // with 1000 bytes and a size of 5000, 4000 bytes are added from offset 1000.
            if (protect != PAGE_READWRITE) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            // Grow with real blocks, so a full disk fails here and not later on a page fault.
            int rc = posix_fallocate(f->fd, off_t(fileSize), off_t(size - fileSize));
            // Some file systems cannot reserve blocks; then the file is merely lengthened.
            // posix_fallocate returns its error instead of setting errno, so rc takes the same
            // form in both cases.
            if (rc == EOPNOTSUPP || rc == EINVAL)
                rc = ftruncate(f->fd, off_t(size)) == 0 ? 0 : errno;
            if (rc != 0) {
                qv::SetLastErrorFromErrno(rc);
                return 0;
            }
        }
        mapping->fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
        if (mapping->fd < 0) {
            qv::SetLastErrorFromErrno(errno);
            return 0;
        }
    }
    mapping->size = size;
    // The name is entered after the steps above have succeeded, so a failed call leaves no entry
    // behind.
    if (!key.empty())
        g_named[key] = mapping;
    HANDLE h = qv::HandleTable::Instance().Add(mapping);
    SetLastError(ERROR_SUCCESS);
    return h;
}

LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T length)
{
    auto mapping = qv::HandleTable::Instance().GetAs<MappingObject>(h);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
    if (offset % QV_ALLOCATION_GRANULARITY) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= mapping->size || (length && offset + length > mapping->size)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero means up to the end of the mapping: size 100000 at offset 65536 gives 34464 bytes.
    if (length == 0)
        length = SIZE_T(mapping->size - offset);
    // Compared as a whole value because FILE_MAP_ALL_ACCESS contains the copy bit too and must
    // give a shared view.
    bool copy = access == FILE_MAP_COPY;
    bool write = !copy && (access & FILE_MAP_WRITE);
    if (write && !mapping->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A copy view is writable but MAP_PRIVATE, so its changes stay in this view, which is why it
    // passed the check above.
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd, off_t(offset));
    if (p == MAP_FAILED) {
        qv::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_views[static_cast<const char*>(p)] = View {length, mapping};
    SetLastError(ERROR_SUCCESS);
    return p;
}

BOOL UnmapViewOfFile(LPCVOID base)
{
    std::shared_ptr<MappingObject> keep; // released after the lock
    std::lock_guard<std::mutex> lock(g_mutex);
    // The exact start address is required; an address inside a view is refused.
    auto it = g_views.find(static_cast<const char*>(base));
    if (it == g_views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Unmapping and erasing share one lock: if another thread's mmap gets the same address at
    // once, its entry can go in only after the old one is gone.
    munmap(const_cast<void*>(base), it->second.length);
    keep = std::move(it->second.mapping);
    g_views.erase(it);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID address, SIZE_T length)
{
    const char* p = static_cast<const char*>(address);
    std::lock_guard<std::mutex> lock(g_mutex);
    // Finds the first view starting after p, so the one before it is the only view that can
    // contain p. If there is none before it, no view starts at or below p.
    auto it = g_views.upper_bound(p);
    if (it == g_views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    const char* start = it->first;
    const char* end = start + it->second.length;
    if (p >= end) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // A zero length, or one running past the view, flushes up to the view's end.
    if (length == 0 || p + length > end)
        length = SIZE_T(end - p);
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // msync wants a page-aligned start, so the range is widened downwards: with 4096-byte pages, p
    // at 0x12345 and length 100, it starts at 0x12000 and covers 837 + 100 = 937 bytes.
    uintptr_t from = uintptr_t(p) & ~(page - 1);
    if (msync(reinterpret_cast<void*>(from), uintptr_t(p) + length - from, MS_SYNC) != 0) {
        qv::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
