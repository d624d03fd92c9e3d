#include "tickvault/FileStore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <cstring>
#include <unistd.h>

#include "platform/Conversions.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"

namespace tv {

namespace {

bool ReadAll(HANDLE h, void* buffer, size_t size)
{
    BYTE* p = (BYTE*)buffer;
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : (DWORD)size;
        DWORD got = 0;
        if (!ReadFile(h, p, chunk, &got, nullptr) || got == 0)
            return false;
        p += got;
        size -= got;
    }
    return true;
}

uint64_t SizeOf(HANDLE h)
{
    DWORD high = 0;
    const DWORD low = GetFileSize(h, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return UINT64_MAX;
    return ((uint64_t)high << 32) | low;
}

bool ReplaceNow(const CString& path, std::initializer_list<Piece> pieces);

// Files handed to StoreFileLater and not yet on disk: the newest bytes of each, which the
// reads here see in the file's place, and the order they go out in (one writer thread).
struct LaterFiles
{
    std::mutex mutex;
    std::condition_variable wake, settled;
    std::map<std::u16string, std::shared_ptr<const std::vector<BYTE>>> held;
    std::deque<std::u16string> queue; // each held file at most once, until the writer takes it
    bool started = false;
    pid_t writerProcess = 0; // a forked child has no writer: it waits for none
};

LaterFiles& Later()
{
    static LaterFiles* later = new LaterFiles; // the writer may still wait on it at exit
    return *later;
}

std::u16string KeyOf(const CString& path) { return std::u16string((const char16_t*)(LPCWSTR)path, path.GetLength()); }

void WriteLaterFiles()
{
    LaterFiles& later = Later();
    std::unique_lock<std::mutex> lock(later.mutex);
    for (;;) {
        later.wake.wait(lock, [&] { return !later.queue.empty(); });
        const std::u16string key = later.queue.front();
        later.queue.pop_front();
        const std::shared_ptr<const std::vector<BYTE>> bytes = later.held[key];
        lock.unlock();
        ReplaceNow(CString(key.c_str(), (int)key.size()), {Piece {bytes->data(), bytes->size()}});
        lock.lock();
        // Newer bytes given meanwhile stay held: they are queued again.
        auto it = later.held.find(key);
        if (it != later.held.end() && it->second == bytes)
            later.held.erase(it);
        later.settled.notify_all();
    }
}

// The held bytes of a file given to StoreFileLater, when it is not on disk yet.
std::shared_ptr<const std::vector<BYTE>> HeldBytes(const CString& path)
{
    LaterFiles& later = Later();
    std::lock_guard<std::mutex> lock(later.mutex);
    if (later.held.empty())
        return nullptr;
    auto it = later.held.find(KeyOf(path));
    return it == later.held.end() ? nullptr : it->second;
}

// Waits until no bytes of the file are held: a write or read that goes to the disk itself must
// not be overtaken, or read what is about to be replaced.
void SettleLater(const CString& path)
{
    LaterFiles& later = Later();
    std::unique_lock<std::mutex> lock(later.mutex);
    if (later.held.empty())
        return;
    const std::u16string key = KeyOf(path);
    later.settled.wait(lock, [&] { return later.held.find(key) == later.held.end(); });
}

} // namespace

void FlushLaterFiles()
{
    LaterFiles& later = Later();
    std::unique_lock<std::mutex> lock(later.mutex);
    if (later.started && later.writerProcess != getpid())
        return;
    later.settled.wait(lock, [&] { return later.held.empty(); });
}

bool ReadFileBytes(const CString& path, std::vector<BYTE>& out, uint64_t maxSize)
{
    out.clear();
    if (const auto held = HeldBytes(path)) {
        if (held->size() > maxSize)
            return false;
        out = *held;
        return true;
    }
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const uint64_t size = SizeOf(h);
    bool ok = size != UINT64_MAX && size <= maxSize;
    if (ok) {
        out.resize((size_t)size);
        ok = ReadAll(h, out.data(), out.size());
    }
    CloseHandle(h);
    if (!ok)
        out.clear();
    return ok;
}

namespace {

// The folders of the bar files on disk, found once: the day and minute stores read thousands
// of files from a handful of folders, and resolving every component of every path again
// costs more than the read. A miss falls back to the full lookup.
std::mutex g_folderLock;
std::map<std::u16string, std::string> g_hostFolders;

int OpenByCachedFolder(const CString& path)
{
    const int cut = path.ReverseFind(u'\\');
    if (cut <= 0)
        return -1;
    const std::u16string folder((const char16_t*)(LPCWSTR)path, (size_t)cut);
    std::string host;
    {
        std::lock_guard<std::mutex> hold(g_folderLock);
        auto it = g_hostFolders.find(folder);
        if (it != g_hostFolders.end())
            host = it->second;
    }
    if (host.empty()) {
        if (!FolderExists(CString(folder.c_str(), (int)folder.size())))
            return -1;
        host = qv::HostPath(folder);
        std::lock_guard<std::mutex> hold(g_folderLock);
        if (g_hostFolders.size() > 256)
            g_hostFolders.clear();
        g_hostFolders[folder] = host;
    }
    const std::string file = host + "/" + QvToUtf8(path.Mid(cut + 1));
    return open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

bool ReadAllFd(int fd, void* buffer, size_t size)
{
    BYTE* p = (BYTE*)buffer;
    while (size > 0) {
        const ssize_t got = read(fd, p, size);
        if (got <= 0)
            return false;
        p += got;
        size -= (size_t)got;
    }
    return true;
}

} // namespace

bool ReadBarFile(const CString& path, size_t head, void* headOut, UNIKDATA*& records, int32_t& count)
{
    const size_t barSize = sizeof(UNIKDATA);
    records = nullptr;
    count = 0;
    SettleLater(path);
    const int fd = OpenByCachedFolder(path);
    if (fd >= 0) {
        struct stat st;
        bool ok = fstat(fd, &st) == 0 && (uint64_t)st.st_size >= head && head >= 4 && ReadAllFd(fd, headOut, head);
        int32_t n = 0;
        if (ok) {
            memcpy(&n, headOut, 4);
            ok = n >= 1 && (uint64_t)st.st_size == head + (uint64_t)n * barSize;
        }
        if (ok) {
            records = new UNIKDATA[(size_t)n];
            ok = ReadAllFd(fd, records, (size_t)n * barSize);
            if (!ok) {
                delete[] records;
                records = nullptr;
            }
        }
        close(fd);
        if (ok)
            count = n;
        return ok;
    }
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const uint64_t size = SizeOf(h);
    bool ok = size != UINT64_MAX && size >= head && head >= 4 && ReadAll(h, headOut, head);
    int32_t n = 0;
    if (ok) {
        memcpy(&n, headOut, 4);
        // The count must match the bytes really there before it drives the allocation.
        ok = n >= 1 && size == head + (uint64_t)n * barSize;
    }
    if (ok) {
        records = new UNIKDATA[(size_t)n];
        ok = ReadAll(h, records, (size_t)n * barSize);
        if (!ok) {
            delete[] records;
            records = nullptr;
        }
    }
    CloseHandle(h);
    if (ok)
        count = n;
    return ok;
}

namespace {

bool ReplaceNow(const CString& path, std::initializer_list<Piece> pieces)
{
    if (!qv::ReplaceFileContents(path, pieces.begin(), pieces.size())) {
        QvLog("store: writing %s failed (error %u); the old file is kept", QvToUtf8(path).c_str(),
              (unsigned)GetLastError());
        return false;
    }
    return true;
}

} // namespace

bool ReplaceFile(const CString& path, std::initializer_list<Piece> pieces)
{
    SettleLater(path);
    return ReplaceNow(path, pieces);
}

namespace {

// Whether the file (or the bytes held for it) is exactly these pieces.
bool HoldsAlready(const CString& path, std::initializer_list<Piece> pieces)
{
    size_t total = 0;
    for (const Piece& p : pieces)
        total += p.size;
    std::vector<BYTE> read;
    const std::vector<BYTE>* held = nullptr;
    const auto later = HeldBytes(path);
    if (later) {
        held = later.get();
    } else if (const int fd = OpenByCachedFolder(path); fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && (uint64_t)st.st_size == total) {
            read.resize(total);
            if (ReadAllFd(fd, read.data(), total))
                held = &read;
        }
        close(fd);
    } else if (ReadFileBytes(path, read, total)) {
        held = &read;
    }
    if (held == nullptr || held->size() != total)
        return false;
    size_t at = 0;
    for (const Piece& p : pieces) {
        if (p.size != 0 && memcmp(held->data() + at, p.data, p.size) != 0)
            return false;
        at += p.size;
    }
    return true;
}

} // namespace

bool StoreFile(const CString& path, std::initializer_list<Piece> pieces)
{
    if (HoldsAlready(path, pieces))
        return true;
    return ReplaceFile(path, pieces);
}

void StoreFileLater(const CString& path, std::initializer_list<Piece> pieces)
{
    if (HoldsAlready(path, pieces))
        return;
    auto bytes = std::make_shared<std::vector<BYTE>>();
    for (const Piece& p : pieces)
        if (p.size != 0)
            bytes->insert(bytes->end(), (const BYTE*)p.data, (const BYTE*)p.data + p.size);
    LaterFiles& later = Later();
    std::unique_lock<std::mutex> lock(later.mutex);
    if (!later.started) {
        try {
            std::thread(WriteLaterFiles).detach();
            later.started = true;
            later.writerProcess = getpid();
            // What is still held at exit goes out before the process ends.
            std::atexit(FlushLaterFiles);
        } catch (const std::system_error& e) {
            QvLog("store: no writer thread (%s); %s is written now", e.what(), QvToUtf8(path).c_str());
            lock.unlock();
            ReplaceNow(path, {Piece {bytes->data(), bytes->size()}});
            return;
        }
    }
    const std::u16string key = KeyOf(path);
    later.held[key] = std::move(bytes);
    if (std::find(later.queue.begin(), later.queue.end(), key) == later.queue.end())
        later.queue.push_back(key);
    later.wake.notify_one();
}

bool FolderExists(const CString& path)
{
    const DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFolder(const CString& path)
{
    if (FolderExists(path))
        return true;
    CreateDirectoryW(path, nullptr);
    return FolderExists(path);
}

bool FileExists(const CString& path)
{
    const DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsSafeCode(const WCHAR* code)
{
    if (code == nullptr)
        return false;
    int n = 0;
    for (; code[n] != 0; ++n) {
        const WCHAR c = code[n];
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!ok || n >= 9)
            return false;
    }
    return n >= 1;
}

} // namespace tv
