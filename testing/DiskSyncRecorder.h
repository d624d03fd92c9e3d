#pragma once
// What reaches the disk, in order, while a recorder lives: each fsync (by the path of the file or
// folder flushed) and each rename, as "sync <path>" and "rename <from> -> <to>". The program's
// libraries call fsync and rename through this test program, which passes every call on to the
// C library: a test can see whether a replaced file was flushed before its rename and its folder
// after it, which only a power loss would show otherwise.
#include <string>
#include <vector>

namespace qvtest {

class DiskSyncRecorder
{
public:
    DiskSyncRecorder();
    ~DiskSyncRecorder();
    DiskSyncRecorder(const DiskSyncRecorder&) = delete;
    DiskSyncRecorder& operator=(const DiskSyncRecorder&) = delete;

    std::vector<std::string> Events() const;
    // The events about `path` (a file, its temporary files beside it and its folder), paths as
    // given, with every temporary file's name replaced by "<tmp>".
    std::vector<std::string> EventsAbout(const std::string& path) const;
};

} // namespace qvtest
