#pragma once
// File primitives of the stores: whole-file reads with a size limit, and rewrites that never
// destroy (a temporary file beside the target, then a rename over it). Not exported.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/AfxString.h"
#include "platform/FileSystem.h"
#include "platform/WinTypes.h"
#include "tickvault/BarRecords.h"

namespace tv {

// The whole file when it exists and is at most maxSize bytes long.
bool ReadFileBytes(const CString& path, std::vector<BYTE>& out, uint64_t maxSize);

// A bar file: `head` bytes of which the first i32 is the bar count n, then exactly n bars,
// nothing more. The bars are read straight into a new[] array; false (and nothing allocated)
// when the file is missing or breaks that rule.
bool ReadBarFile(const CString& path, size_t head, void* headOut, UNIKDATA*& bars, int32_t& count);

using Piece = qv::FilePiece;
// qv::ReplaceFileContents (a temporary file beside it, flushed, renamed over it) with the failure
// logged under the file's name; the old file then stays as it was.
bool ReplaceFile(const CString& path, std::initializer_list<Piece> pieces);
inline bool ReplaceFile(const CString& path, const void* data, size_t size)
{
    return ReplaceFile(path, {Piece {data, size}});
}
// ReplaceFile unless the file holds exactly these pieces already: a store that is sent the same
// records again (a chart's reply repeating what it keeps) reads them back and leaves the file,
// and the disk flush of its replacement, alone.
bool StoreFile(const CString& path, std::initializer_list<Piece> pieces);
// StoreFile with the writing and its disk flush on a thread of their own, for a copy of what a
// server sends again (a chart's minutes of the day), so a page switch does not wait on the disk.
// The pieces are copied; ReadFileBytes and StoreFile see them at once, and ReplaceFile and
// ReadBarFile of the same file wait for them; a failure is logged as ReplaceFile's, and the old
// file stays. FlushLaterFiles waits until every such file is on disk or its failure logged (also
// run at exit).
void StoreFileLater(const CString& path, std::initializer_list<Piece> pieces);
void FlushLaterFiles();

bool FolderExists(const CString& path);
// Creates the last level of `path` when it is missing; true when it is a folder afterwards.
bool MakeFolder(const CString& path);
bool FileExists(const CString& path);

// A stock code may become a path component only when it is 1 to 9 characters of [0-9A-Za-z].
bool IsSafeCode(const WCHAR* code);

} // namespace tv
