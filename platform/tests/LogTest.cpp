// The log's file: every line with its date and time, a bounded size with one previous file kept,
// readable by the user alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <sys/stat.h>

#include "platform/Log.h"
#include "platform/LogFile.h"
#include "testing/TempFolder.h"

namespace {
class LogFileTest : public TempWorkFolder
{
protected:
    void TearDown() override
    {
        QvSetLogFile(nullptr);
        TempWorkFolder::TearDown();
    }
};
} // namespace

TEST_F(LogFileTest, LinesCarryTheirTimeAndTheFileTurnsOverAtItsBound)
{
    const std::string path = PathOf("quotaris.log");
    ASSERT_TRUE(QvSetRotatingLogFile(path.c_str(), 400));
    QvLog("first line %d", 1);
    const std::string first = ReadBytes(path);
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] first line 1\n)")))
        << first;
    struct stat st
    {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    for (int i = 0; i < 40; ++i)
        QvLog("line %02d of a run that passes the bound", i);
    ASSERT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    EXPECT_LE(std::filesystem::file_size(path), 400u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 400u);
    EXPECT_NE(std::string::npos, ReadBytes(path).find("line 39 of a run"));

    // A file already at its bound is turned over when the program opens it again.
    QvSetLogFile(nullptr);
    WriteBytes(path, std::string(500, 'x'));
    ASSERT_TRUE(QvSetRotatingLogFile(path.c_str(), 400));
    QvLog("after the restart");
    EXPECT_EQ(std::string(500, 'x'), ReadBytes(path + ".1"));
    EXPECT_NE(std::string::npos, ReadBytes(path).find("after the restart"));
    EXPECT_FALSE(QvSetRotatingLogFile(PathOf("missing/folder.log").c_str(), 400));
}
