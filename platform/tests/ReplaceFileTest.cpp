// Every way the platform replaces a file's whole content (the replace helper itself, the settings
// files, a copy over a file) flushes the new bytes to the disk before the rename and the folder
// after it, so a power loss leaves the old file or the new one whole; a failed one keeps the old.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "testing/DiskSyncRecorder.h"
#include "testing/FileSizeLimit.h"
#include "testing/TempFolder.h"

namespace {

class ReplaceFileTest : public TempWorkFolder
{};

TEST_F(ReplaceFileTest, EveryReplaceFlushesTheFileBeforeTheRenameAndTheFolderAfter)
{
    WriteBytes(PathOf("source.dat"), "copied");
    struct Case
    {
        const char* what;
        const char* file;
        std::function<bool()> write;
    } cases[] = {
        {"the replace helper", "data.dat",
         [] {
             const qv::FilePiece pieces[2] = {{"new ", 4}, {"bytes", 5}};
             return qv::ReplaceFileContents(u"data.dat", pieces, 2) != FALSE;
         }},
        {"a settings file", "settings.ini",
         [] { return WritePrivateProfileStringW(u"S", u"k", u"v", u"settings.ini") != FALSE; }},
        {"a copy over a file", "copy.dat", [] { return CopyFileW(u"source.dat", u"copy.dat", FALSE) != FALSE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(PathOf(c.file), "old");
        qvtest::DiskSyncRecorder disk;
        ASSERT_TRUE(c.write());
        EXPECT_EQ(disk.EventsAbout(PathOf(c.file)),
                  (std::vector<std::string> {"sync <tmp>", "rename <tmp> -> <file>", "sync <folder>"}));
        EXPECT_NE(ReadBytes(PathOf(c.file)), "old");
    }
    EXPECT_EQ(ReadBytes(PathOf("data.dat")), "new bytes");
}

// A replace that cannot be written whole keeps the old file and leaves no temporary file; one into
// a missing folder fails as a missing path.
TEST_F(ReplaceFileTest, AFailedReplaceKeepsTheOldFile)
{
    WriteBytes(PathOf("data.dat"), "old");
    const std::string big(4096, 'x');
    const qv::FilePiece piece {big.data(), big.size()};
    {
        qvtest::FileSizeLimit full(1000);
        EXPECT_FALSE(qv::ReplaceFileContents(u"data.dat", &piece, 1));
    }
    EXPECT_EQ(ReadBytes(PathOf("data.dat")), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("")), {}), 1);
    EXPECT_FALSE(qv::ReplaceFileContents(u"missing\\data.dat", &piece, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
}

} // namespace
