#pragma once
// Files and folders by name, as the system's code uses them.
//
// Paths are written as the system writes them: backslash-separated (a slash is accepted too),
// relative to the current folder (which the program sets to its own folder) or absolute: a
// leading backslash, or a drive letter "X:\" (the drive is ignored), names the root. At the disk
// each existing component is found case-insensitively ("Data\DPInfo" and "data\dpinfo" are one
// folder); new ones are created as spelled. Names are UTF-16 here and UTF-8 on disk.
//
// GetModuleFileName, GetCurrentDirectory and GetTempPath answer in the same backslash form
// ("/opt/q/quotaris" is "\opt\q\quotaris"), so cutting at the last backslash gives the folder
// and that folder maps back to the same place.
#include <string>

#include "platform/LastError.h"
#include "platform/WinTypes.h"

#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFFu)
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

typedef struct _WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAW LPWIN32_FIND_DATA;

PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa);
PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);
// Creates every missing folder of the path; ERROR_SUCCESS, ERROR_ALREADY_EXISTS or the error.
PLATFORM_API int SHCreateDirectoryExW(HWND hwnd, LPCWSTR path, LPSECURITY_ATTRIBUTES sa);
// A folder is FILE_ATTRIBUTE_DIRECTORY, a file FILE_ATTRIBUTE_ARCHIVE (as a new file on the
// system), plus FILE_ATTRIBUTE_READONLY when the owner may not write it.
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);
// Only the read-only attribute has a meaning here; the others are accepted and not kept.
PLATFORM_API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
PLATFORM_API BOOL PathFileExistsW(LPCWSTR path);
// Wildcards * and ? in the last component, matched case-insensitively; "*.*" matches every
// name. A listing of a folder's contents starts with "." and "..", except at the root.
PLATFORM_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
PLATFORM_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
PLATFORM_API BOOL FindClose(HANDLE find);
// The target appears whole or not at all (written beside it, then renamed).
PLATFORM_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
PLATFORM_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// An atomic rename on one file system; across file systems only with MOVEFILE_COPY_ALLOWED.
PLATFORM_API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
// The module is ignored: every module lives in the program's folder.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
PLATFORM_API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
PLATFORM_API BOOL SetCurrentDirectoryW(LPCWSTR path);
// $TMPDIR (or /tmp) with a trailing backslash.
PLATFORM_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// With unique 0 creates a new empty file "<prefix up to 3 chars><hex>.TMP" in the folder.
PLATFORM_API UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR tempFile);
PLATFORM_API int _waccess(LPCWSTR path, int mode);

inline BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryW(path, sa); }
inline BOOL RemoveDirectory(LPCWSTR path) { return RemoveDirectoryW(path); }
inline int SHCreateDirectoryEx(HWND hwnd, LPCWSTR path, LPSECURITY_ATTRIBUTES sa)
{
    return SHCreateDirectoryExW(hwnd, path, sa);
}
inline DWORD GetFileAttributes(LPCWSTR path) { return GetFileAttributesW(path); }
inline BOOL SetFileAttributes(LPCWSTR path, DWORD attributes) { return SetFileAttributesW(path, attributes); }
inline BOOL PathFileExists(LPCWSTR path) { return PathFileExistsW(path); }
inline HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW data) { return FindFirstFileW(pattern, data); }
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAW data) { return FindNextFileW(find, data); }
inline BOOL CopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists) { return CopyFileW(from, to, failIfExists); }
inline BOOL MoveFile(LPCWSTR from, LPCWSTR to) { return MoveFileW(from, to); }
inline BOOL MoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) { return MoveFileExW(from, to, flags); }
inline BOOL DeleteFile(LPCWSTR path) { return DeleteFileW(path); }
inline DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    return GetModuleFileNameW(module, buffer, size);
}
inline DWORD GetCurrentDirectory(DWORD size, LPWSTR buffer) { return GetCurrentDirectoryW(size, buffer); }
inline BOOL SetCurrentDirectory(LPCWSTR path) { return SetCurrentDirectoryW(path); }
inline DWORD GetTempPath(DWORD size, LPWSTR buffer) { return GetTempPathW(size, buffer); }
inline UINT GetTempFileName(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR tempFile)
{
    return GetTempFileNameW(folder, prefix, unique, tempFile);
}
inline int _taccess(LPCWSTR path, int mode) { return _waccess(path, mode); }

namespace qv {
// The path on disk (UTF-8, slashes) of a system path, for code that must hand a path to a host
// library (minizip, Qt): existing components resolved case-insensitively, new ones as spelled.
PLATFORM_API std::string HostPath(LPCWSTR systemPath);
PLATFORM_API std::string HostPath(const std::u16string& systemPath);
// The system's backslash form of a path on disk.
PLATFORM_API std::u16string SystemPath(const std::string& hostPath);
struct FilePiece
{
    const void* data;
    size_t size;
};
// Makes the pieces, one after another, the file's whole content: written to a temporary file
// beside it, flushed to the disk, renamed over it, and the folder flushed, so after a crash or a
// power loss the file is the old one or the new one whole. FALSE (last error set) on any failure,
// the old file untouched and no temporary file left. Every writer that replaces a file uses it.
PLATFORM_API BOOL ReplaceFileContents(LPCWSTR path, const FilePiece* pieces, size_t count);
// Makes GetModuleFileName answer this path (empty: the real executable again), so a test can put
// the program's folder where it likes.
PLATFORM_API void SetModuleFileNameForTests(const std::u16string& systemPath);
} // namespace qv
