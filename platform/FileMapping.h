#pragma once
// Files by handle (CreateFile, ReadFile, WriteFile...) and memory-mapped files. The handles are
// closed with CloseHandle (platform/Handles.h); a view outlives the closing of its mapping's and
// its file's handles until it is unmapped, as on the system.
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/WinTypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFFu)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFFu)

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu
#define ERROR_MAPPED_ALIGNMENT 1132L
// Views start at multiples of this, as on the system.
#define QV_ALLOCATION_GRANULARITY 65536u

// Only synchronous use: callers pass null.
struct _OVERLAPPED;
typedef struct _OVERLAPPED* LPOVERLAPPED;

// The share modes are enforced among this process's open files; other processes are not
// locked out. Returns INVALID_HANDLE_VALUE with the last error on failure; on success the last
// error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file.
PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                                DWORD flags, HANDLE templateFile);
PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
PLATFORM_API BOOL SetEndOfFile(HANDLE file);
PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
PLATFORM_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);

// A mapping of a file (or, with INVALID_HANDLE_VALUE, of anonymous memory of the given size).
// A maximum size beyond the file's end grows the file; 0 means the file's size, and a file of
// size 0 cannot be mapped (ERROR_FILE_INVALID). A name is known within this process only; a
// second creation with the same name answers the first mapping with ERROR_ALREADY_EXISTS.
PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD maximumSizeHigh,
                                       DWORD maximumSizeLow, LPCWSTR name);
// Offsets are multiples of QV_ALLOCATION_GRANULARITY; a length of 0 maps up to the mapping's end.
PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T length);
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID base);
// Writes the range to the file now (length 0: to the end of the view).
PLATFORM_API BOOL FlushViewOfFile(LPCVOID address, SIZE_T length);

inline HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                         DWORD flags, HANDLE templateFile)
{
    return CreateFileW(path, access, share, sa, disposition, flags, templateFile);
}
inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD maximumSizeHigh,
                                DWORD maximumSizeLow, LPCWSTR name)
{
    return CreateFileMappingW(file, sa, protect, maximumSizeHigh, maximumSizeLow, name);
}
