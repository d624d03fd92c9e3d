#pragma once
// The download worker: one file over HTTP (a POST without body, as the update server wants),
// checked against its "sha256" and, for an archive, unpacked in-process and confined; and the
// thread that fetches every file of the download list, reporting to the dialog by posted messages.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

#define WM_UPDATE_SETRANGE (WM_USER + 101)
#define WM_UPDATE_SETPOS (WM_USER + 102)
#define WM_UPDATE_STEPIT (WM_USER + 103)
#define WM_UPDATE_ERROR (WM_USER + 104)

// Set while a download thread runs (manual reset).
PATCHWELL_API extern HANDLE g_hDownloadRunning;

// What a downloaded file must be before it takes its name: the listed file's name (the entry
// taken from an archive) and its "sha256". Without a hash (the manifest, the release notes) the
// bytes are taken as they come.
struct UpdateFileCheck
{
    CString name;
    CString sha256;
};

// Downloads url into localPath (system form). On false, error says why (empty after a cancel).
// The file appears under its name only complete and verified; a partial one is deleted. With
// unpack, localPath is the archive's place; the listed entry lands in the update folder's
// subFolder and the archive is deleted.
PATCHWELL_API bool DownloadUpdateFile(LPCWSTR localPath, CString& error, HWND progress, HANDLE cancel, LPCWSTR url,
                                      DWORD& bytes, BOOL unpack, LPCWSTR subFolder,
                                      const UpdateFileCheck* check = nullptr);
// Every level of relative under base exists or was made; false for a refused relative path.
PATCHWELL_API bool CreateFolderChain(const CString& base, const CString& relative);
// Unpacks the entry named entryName of a ZIP archive (native paths) into folder, checked
// against sha256 (may be empty); every entry is vetted first. False with a log line otherwise.
PATCHWELL_API bool UnpackUpdateArchive(const std::string& archive, const std::string& folder, const CString& entryName,
                                       const CString& sha256, uint64_t maxBytes);
// The same check of an entry's stored name as the unpacker makes (fuzzed).
PATCHWELL_API bool IsSafeEntryName(const std::string& name);

class PATCHWELL_API CUpdateDownload
{
public:
    CUpdateDownload();
    ~CUpdateDownload(); // asks a running thread to stop (its cancel event) and joins it

    bool Start(HWND window, const WCHAR* urls, const WCHAR* dirs, HANDLE cancel, const CString& updatePath,
               int fileCount, int urlLength, int dirLength);
    void Join();
    bool Done() const { return m_bDone; }

private:
    static void Run(CUpdateDownload* self);

    std::thread m_thread;
    std::atomic<bool> m_bDone {false};
    int m_nFiles = 0;
    HWND m_hWnd = 0;
    HANDLE m_hCancel = 0;
    std::u16string m_urls, m_dirs;
    CString m_updatePath;
};
