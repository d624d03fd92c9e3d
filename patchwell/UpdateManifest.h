#pragma once
// The update manifest (INI sections per file with "sequence", "dir", "zip" and "sha256"), the
// download list built from it, the names it may give, and the flag file for the update program.
#include <cstdint>
#include <string>
#include <vector>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"

// Per-file lists, entry i of each describing the same file in download-list order.
PATCHWELL_API extern std::vector<CString> g_UpdateFiles;
PATCHWELL_API extern std::vector<CString> g_UpdateDirs;
PATCHWELL_API extern std::vector<int> g_UpdateZipFlags;
PATCHWELL_API extern std::vector<CString> g_UpdateHashes; // "sha256" of each listed file

// Readers of one value: the value (default empty) and whether it was readable (under 258 chars).
PATCHWELL_API bool ReadSequence(const CString& ini, const CString& section, CString& value);
PATCHWELL_API bool ReadDir(const CString& ini, const CString& section, CString& value);
PATCHWELL_API bool ReadZip(const CString& ini, const CString& section, CString& value);
PATCHWELL_API bool ReadSha256(const CString& ini, const CString& section, CString& value);
// Every section but "Update.exe" (any case), in file order.
PATCHWELL_API void ReadSectionNames(const CString& ini, std::vector<CString>& names);

PATCHWELL_API bool IsFileOutdated(const CString& serverIni, const CString& localIni, const CString& section);
PATCHWELL_API bool IsUpdaterOutdated(const CString& serverIni, const CString& localIni);

// Names a manifest may give: one plain component (a section, a zip name), or several joined by
// "\" or "/" (a dir; empty is the program folder). No empty, ".", "..", drive, absolute or
// control-character part.
PATCHWELL_API bool IsSafeComponent(const CString& name);
PATCHWELL_API bool IsSafeDir(const CString& dir);
// 64 hexadecimal digits into 32 bytes.
PATCHWELL_API bool ParseSha256(const CString& hex, uint8_t out[32]);

// Fills the two zero-separated lists and the per-file lists from the server and installed
// manifests. Capacities in characters go in, the characters used come out. Sections with a
// refused name, dir or zip, or without a valid "sha256", are skipped with a log line.
PATCHWELL_API bool BuildDownloadList(const CString& serverIni, const CString& localIni, const CString& serverURL,
                                     WCHAR* urls, int& urlLength, WCHAR* dirs, int& dirLength);

// The flag file's bytes (UTF-16 LE, entries ended by a zero, one more zero at the end) for the
// listed files.
PATCHWELL_API std::string BuildFlagFile(const CString& updatePath, const std::vector<CString>& files,
                                        const std::vector<CString>& dirs, const CString& serverIni);
// Its entries; false for anything but that form (at most 1 MiB; each entry under updatePath).
PATCHWELL_API bool ParseFlagFile(const std::string& bytes, const CString& updatePath, std::vector<CString>& entries);
