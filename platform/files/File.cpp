/*
 * Wraps a Win32 style file handle in CFile: reads, writes, seeks and size changes go to the handle
 * calls, and a failed call becomes a thrown CFileException carrying the last error. Open is the
 * exception, reporting failure through its return value and an optional exception object. Open
 * takes ownership of the handle it makes and marks it with m_bCloseOnDelete, which the destructor
 * consults; Close and Abort reset handle, flag and name together. The status functions work from a
 * path through the host's stat and need no open handle.
 */
#include "platform/File.h"

#include <sys/stat.h>

#include "platform/files/PathMap.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The length tests come first so that no character past the end is read: `\dir\a.txt` passes on
// its first character, `C:\a.txt` on its second.
bool IsAbsolute(const CString& s)
{
    return s.GetLength() > 0 && (s[0] == u'\\' || s[0] == u'/' || (s.GetLength() > 1 && s[1] == u':'));
}

// Joins a relative name to the current directory, so `a.txt` in `C:\work` gives `C:\work\a.txt`.
// Parts such as `..` are left in place, and the name comes back unchanged if the directory can't
// be had.
CString FullPath(LPCTSTR name)
{
    CString path(name);
    if (IsAbsolute(path))
        return path;
    WCHAR cwd[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryW(DWORD(std::size(cwd)), cwd);
    // Zero means the call failed; a value at or above the buffer size means the directory did not
    // fit.
    if (n == 0 || n >= std::size(cwd))
        return path;
    CString full(cwd, int(n));
    // A drive root such as `C:\` already ends in a separator and must not get a second one.
    if (full.IsEmpty() || full[full.GetLength() - 1] != u'\\')
        full += u'\\';
    return full + path;
}

[[noreturn]] void ThrowLastError(const CString& name) { CFileException::ThrowOsError(LONG(GetLastError()), name); }

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle is borrowed: the destructor leaves it open, but an explicit Close or Abort still
// closes it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Uses Abort rather than Close because Close can throw, and an exception leaving a destructor ends
// the program.
CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Reopening drops the current handle first, a borrowed one included.
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName ? FullPath(lpszFileName) : CString();
    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    // Access stays zero here, which makes the test below skip CreateFileW and fail with this
    // error.
    default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break; // shareCompat and shareExclusive
    }
    // modeCreate alone asks for an empty file, modeNoTruncate with it keeps existing contents, and
    // without modeCreate the file must already exist.
    DWORD disposition =
        (nOpenFlags & modeCreate) ? ((nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS) : OPEN_EXISTING;
    HANDLE h = access && lpszFileName ? CreateFileW(lpszFileName, access, share, nullptr, disposition, 0, 0)
                                      : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
        if (!lpszFileName)
            SetLastError(ERROR_INVALID_PARAMETER);
        if (pError) {
            pError->m_lOsError = LONG(GetLastError());
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName ? lpszFileName : u"";
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// A count below nCount means the end of the file was reached, since ReadFile keeps reading until
// then; that is no error.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError(m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError(m_strFileName);
    // The call itself succeeded, so there is no system error to pass on and -1 stands in its
    // place.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// The offset travels as two 32-bit halves: -1 becomes high -1 and low 0xFFFFFFFF, which
// SetFilePointer joins again. Any nFrom other than begin or current counts from the end.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONG high = LONG(uint64_t(lOff) >> 32);
    DWORD low = SetFilePointer(m_hFile, LONG(uint64_t(lOff) & 0xFFFFFFFFu), &high,
                               nFrom == begin     ? FILE_BEGIN
                               : nFrom == current ? FILE_CURRENT
                                                  : FILE_END);
    // Position 0x1FFFFFFFF has the same low half as the failure value, so the last error has to
    // decide.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        ThrowLastError(m_strFileName);
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    LONG high = 0;
    DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        ThrowLastError(m_strFileName);
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        ThrowLastError(m_strFileName);
    return (ULONGLONG(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the current position, so the seek must come first; the
    // position is left at the new end. The qualified call bypasses an override of Seek in a
    // derived class.
    CFile::Seek(LONGLONG(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError(m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError(m_strFileName);
}

void CFile::Close()
{
    bool failed = false;
    if (m_hFile != hFileNull)
        failed = !CloseHandle(m_hFile);
    // The object is reset before any throw, so after a failed close the destructor does not try
    // the same handle again. The name is copied first for the exception.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (failed)
        ThrowLastError(name);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    // ReverseFind gives -1 when nothing is found, so the larger value is the last separator of
    // either kind: `C:\dir/a.txt` has them at 2 and 6, and Mid(7) gives `a.txt`.
    int cut = std::max(m_strFileName.ReverseFind(u'\\'), m_strFileName.ReverseFind(u'/'));
    return cut < 0 ? m_strFileName : m_strFileName.Mid(cut + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    // Only the last extension goes: `a.tar.gz` gives `a.tar`.
    return dot < 0 ? name : name.Left(dot);
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    if (m_strFileName.IsEmpty())
        return FALSE;
    return GetStatus(m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    if (!lpszFileName)
        return FALSE;
    std::string host = qv::HostPath(lpszFileName);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        rStatus.m_szFullName[0] = 0;
        return FALSE;
    }
    CString full = FullPath(lpszFileName);
    // Longer paths are cut so that the terminating zero still fits the array.
    int n = std::min(full.GetLength(), MAX_PATH - 1);
    std::copy(full.GetString(), full.GetString() + n, rStatus.m_szFullName);
    rStatus.m_szFullName[n] = 0;
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : ULONGLONG(st.st_size);
    // Read-only follows the owner's write bit alone; group and other permissions play no part.
    rStatus.m_attribute =
        S_ISDIR(st.st_mode) ? BYTE(directory) : BYTE(archive | ((st.st_mode & S_IWUSR) ? 0 : readOnly));
    rStatus.m_mtime = CTime(__time64_t(st.st_mtim.tv_sec));
    rStatus.m_atime = CTime(__time64_t(st.st_atim.tv_sec));
    rStatus.m_ctime = CTime(__time64_t(st.st_ctim.tv_sec));
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFileW(lpszOldName, lpszNewName))
        ThrowLastError(lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFileW(lpszFileName))
        ThrowLastError(lpszFileName);
}
