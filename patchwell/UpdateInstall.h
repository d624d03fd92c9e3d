#pragma once
// Putting verified files in place, all or nothing: each staged file is checked against its
// "sha256" and copied beside its target under a temporary name; then all are renamed over their
// targets (safe while the program runs), the old ones kept aside until the manifest and its
// signature are in; any failure puts the old files back. Shared by the dialog and "Update.exe".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"

struct InstallItem
{
    CString name;
    CString dir; // relative to the program folder; empty for the folder itself
    CString sha256;
};

enum InstallResult
{
    INSTALL_OK = 0,
    INSTALL_FILES_FAILED = 1,    // a file could not be verified or put in place; nothing changed
    INSTALL_MANIFEST_FAILED = 2, // the files were ready but the manifest could not be put in; nothing changed
};

// The installed manifest to write after an install: the server's text, except that a section
// that was due (its sequence above the installed one) but is not among the items keeps its
// installed sequence (or none), so it is not counted as installed.
PATCHWELL_API std::string InstalledManifestText(const std::string& serverText, const std::string& installedText,
                                                const std::vector<InstallItem>& items);

// Native paths. The staged files lie in updateFolder/dir/name, the server manifest and its
// signature in updateFolder. onFile(i) is called before file i is put in place, and with
// items.size() before the manifest.
PATCHWELL_API InstallResult InstallUpdate(const std::string& programFolder, const std::string& updateFolder,
                                          const std::vector<InstallItem>& items, uint64_t maxBytes, int& failedIndex,
                                          const std::function<void(size_t)>& onFile = {});
