/*
 * Gives a file a read and write position over a memory-mapped view. Open maps the file, SeekTo
 * moves the position, and Read and Write copy at it and move it on. m_pEnd marks the end of the
 * data, while m_nMapped counts the bytes the view covers, which can be more. Reads stop at m_pEnd;
 * a write past the view maps the file again at a larger size. Nothing here locks, so callers
 * sharing an object must keep each seek together with its read or write.
 */
#include <cstring>

#include "platform/Conversions.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "tickvault/TraceStore.h"

namespace {

// A mapping this large is not a trace file of ours; it is started over.
const uint64_t kMaxMapped = 300000000;

} // namespace

CTechMemFile::CTechMemFile() = default;

// m_bOpen alone covers an Open that got its file handle but no view.
CTechMemFile::~CTechMemFile()
{
    // A destructor never throws: a failed close is only logged.
    if (m_bOpen || m_pStart != nullptr)
        CloseQuietly();
}

// The offset is not checked here: Read refuses a range past the end of the data, and Write grows
// the view to reach it.
void CTechMemFile::SeekTo(uint64_t offset)
{
    if (m_pStart != nullptr)
        m_pPos = m_pStart + offset;
}

void CTechMemFile::WriteCount(int32_t value)
{
    SeekTo(0);
    Write(&value, 4);
}

// Leaves the position just after the count, so a caller must seek again before reading anything
// else.
int32_t CTechMemFile::ReadCount()
{
    SeekTo(0);
    int32_t value = 0;
    if (Read(&value, 4) != 4 || value < 0) {
        WriteCount(0);
        return 0;
    }
    return value;
}

// Needs a closed object, as old handles are overwritten without being released.
bool CTechMemFile::Open(const CString& path, UINT, DWORD extra, CFileException* error)
{
    m_bOpen = false;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strPath = path;
    const DWORD attr = GetFileAttributesW(path);
    bool isNew = attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_READONLY) != 0;
    m_hFile =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, 0);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        if (error != nullptr) {
            error->m_lOsError = (LONG)GetLastError();
            error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
            error->m_strFileName = path;
        }
        return false;
    }
    m_bOpen = true;
    DWORD high = 0;
    uint64_t size = GetFileSize(m_hFile, &high);
    size |= (uint64_t)high << 32;
    // An empty file cannot be mapped; it is treated as a new one.
    if (size == 0)
        isNew = true;
    if (size + (isNew ? 16 : 0) + extra > kMaxMapped) {
        QvLog("trace store: %s is larger than a trace file can be; it is started over", QvToUtf8(path).c_str());
        SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(m_hFile);
        size = 0;
        isNew = true;
    }
    // The mapping extends the file to this size. An empty file with no extra maps 16 bytes, while
    // m_pEnd still equals m_pStart and GetLength gives 0.
    const uint64_t mapped = size + (isNew ? 16 : 0) + extra;
    m_hMapping = CreateFileMappingW(m_hFile, nullptr, PAGE_READWRITE, (DWORD)(mapped >> 32), (DWORD)mapped,
                                    m_strMappingName.IsEmpty() ? nullptr : (LPCWSTR)m_strMappingName);
    if (m_hMapping == 0)
        return false;
    m_pStart = (BYTE*)MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (m_pStart == nullptr) {
        CloseHandle(m_hMapping);
        m_hMapping = 0;
        return false;
    }
    m_nMapped = mapped;
    m_pPos = m_pStart;
    m_pEnd = m_pStart + size;
    return true;
}

uint64_t CTechMemFile::GetLength() { return m_pStart != nullptr ? (uint64_t)(m_pEnd - m_pStart) : 0; }

UINT CTechMemFile::Read(void* buffer, UINT length)
{
    // All or nothing: with 10 bytes left, a read of 28 gives 0 and leaves the position where it
    // was.
    if (length == 0 || m_pStart == nullptr || m_pPos < m_pStart || m_pPos + length > m_pEnd)
        return 0;
    memcpy(buffer, m_pPos, length);
    m_pPos += length;
    return length;
}

void CTechMemFile::Write(const void* buffer, UINT length)
{
    if (length == 0 || m_pStart == nullptr || m_pPos < m_pStart)
        return;
    const uint64_t offset = (uint64_t)(m_pPos - m_pStart);
    const uint64_t needed = offset + length;
    // Remapping may move the view, so position and end are carried over as offsets. With 100 bytes
    // mapped, position 96, m_nGrowBy 0 and a write of 8, needed is 104: the view is mapped again
    // at 104 and the position goes back to 96 before the copy.
    if (!m_bFixedSize && needed > m_nMapped) {
        const uint64_t size = needed + m_nGrowBy;
        if (size > kMaxMapped) {
            QvLog("trace store: a write past %llu bytes is dropped", (unsigned long long)kMaxMapped);
            return;
        }
        const uint64_t endOffset = (uint64_t)(m_pEnd - m_pStart);
        UnmapViewOfFile(m_pStart);
        CloseHandle(m_hMapping);
        m_pStart = m_pPos = m_pEnd = nullptr;
        m_hMapping = CreateFileMappingW(m_hFile, nullptr, PAGE_READWRITE, (DWORD)(size >> 32), (DWORD)size,
                                        m_strMappingName.IsEmpty() ? nullptr : (LPCWSTR)m_strMappingName);
        if (m_hMapping != 0)
            m_pStart = (BYTE*)MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
        if (m_pStart == nullptr) {
            QvLog("trace store: growing %s failed; the write is dropped", QvToUtf8(m_strPath).c_str());
            if (m_hMapping != 0)
                CloseHandle(m_hMapping);
            // With the pointers null, later reads and writes do nothing and GetLength gives 0,
            // though IsOpen stays true.
            m_hMapping = 0;
            m_nMapped = 0;
            return;
        }
        m_nMapped = size;
        m_pPos = m_pStart + offset;
        m_pEnd = m_pStart + endOffset;
    } else if (needed > m_nMapped) {
        return;
    }
    memcpy(m_pPos, buffer, length);
    if (m_bFlushWrites)
        FlushViewOfFile(m_pPos, length);
    m_pPos += length;
    if (m_pPos > m_pEnd)
        m_pEnd = m_pPos;
}

// Each field is reset once released, so a second call finds nothing to do and gives true. Only the
// closing of the file handle decides the result.
bool CTechMemFile::CloseQuietly()
{
    bool ok = true;
    if (m_hFile != INVALID_HANDLE_VALUE)
        ok = CloseHandle(m_hFile) != FALSE;
    m_hFile = INVALID_HANDLE_VALUE;
    m_bOpen = false;
    m_strPath.Empty();
    if (m_pStart != nullptr)
        UnmapViewOfFile(m_pStart);
    m_pStart = m_pPos = m_pEnd = nullptr;
    if (m_hMapping != 0)
        CloseHandle(m_hMapping);
    m_hMapping = 0;
    m_nMapped = 0;
    if (!ok)
        QvLog("trace store: closing a trace file failed (error %u)", (unsigned)GetLastError());
    return ok;
}

void CTechMemFile::Close()
{
    // Copied first, because CloseQuietly empties m_strPath.
    const CString path = m_strPath;
    if (!CloseQuietly())
        CFileException::ThrowOsError((LONG)GetLastError(), path);
}
