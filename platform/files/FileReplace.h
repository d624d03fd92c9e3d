#pragma once
// Internal: the one way a file's whole content is replaced. The new bytes go to a temporary file
// beside it, which is flushed to the disk before it is renamed over the old name, and the folder
// is flushed after the rename: after a crash or a power loss the name holds the old content or
// the new content whole, never an empty or half-written file.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qv::files {

struct Piece
{
    const void* data;
    size_t size;
};

// 0, or the errno of the step that failed (the old file untouched, the temporary file removed).
// `mode` is the new file's permission bits: exactly so with `exact`, else under the umask.
int ReplaceHostFile(const std::string& host, const Piece* pieces, size_t count, mode_t mode, bool exact);
// A temporary file beside `host`, unique in this process.
std::string TempBeside(const std::string& host);
// Flushes a written temporary file and renames it over `host`, then flushes the folder; closes
// `fd` in every case. 0 or the errno of the failed step (the temporary file then removed).
int CommitTemp(int fd, const std::string& tmp, const std::string& host);

} // namespace qv::files
