/*
 * Checks how backslash paths of the Windows kind map to paths of the host file system and back.
 * Existing parts are matched without regard to case and take their spelling from the disk, while
 * new parts keep the one they were given. The tests work in a temporary folder that is also the
 * current folder, which is why relative names and PathOf point to the same files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "testing/TempFolder.h"

namespace {

class PathMapTest : public TempWorkFolder
{};

std::u16string U(const char16_t* s) { return s; }

} // namespace

TEST_F(PathMapTest, ComponentsAreFoundWithoutCaseAndNewOnesKeepTheirSpelling)
{
    ASSERT_TRUE(CreateDirectoryW(u"Data", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"Data\\DPInfo", nullptr));
    // The host would allow a second folder that differs only in case; the mapping has to find the
    // first one and refuse.
    EXPECT_FALSE(CreateDirectoryW(u"data\\dpinfo", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));

    // Folder names in the wrong case lead to the existing folders, but X.dat is new and is stored
    // as written.
    HANDLE h = CreateFileW(u"data\\dpinfo\\X.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(Exists(PathOf("Data/DPInfo/X.dat")));
    EXPECT_EQ(GetFileAttributesW(u"DATA\\DPINFO\\x.DAT"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(u".\\Data/dpInfo\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));

    struct Case
    {
        const char16_t* system;
        // In the second case the first two parts exist and become Data/DPInfo, while
        // New/deeper.txt is kept as typed. Doubled, trailing and dot parts drop out, and a path
        // with no match at all only has its separators changed.
        std::string host; // relative to the folder
    } cases[] = {
        {u"data\\dpinfo\\x.dat", "Data/DPInfo/X.dat"},
        {u"DATA\\DPINFO\\New\\deeper.txt", "Data/DPInfo/New/deeper.txt"},
        {u"data\\..\\Data\\.\\dpinfo", "Data/DPInfo"},
        {u"Data\\\\DPInfo\\", "Data/DPInfo"},
        {u"nothing\\here", "nothing/here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::HostPath(c.system), c.host) << std::string(c.host);

    std::u16string abs = WinPathU16() + u"\\DATA\\dpinfo\\x.DAT";
    EXPECT_EQ(qv::HostPath(abs), PathOf("Data/DPInfo/X.dat"));
    // The drive prefix is dropped, so both forms name the same host file.
    EXPECT_EQ(qv::HostPath(U(u"C:") + abs), PathOf("Data/DPInfo/X.dat"));
}

TEST_F(PathMapTest, ChineseNamesRoundTrip)
{
    ASSERT_TRUE(CreateDirectoryW(u"自选股", nullptr));
    EXPECT_TRUE(Exists(PathOf("自选股")));
    EXPECT_EQ(qv::SystemPath(PathOf("自选股")), WinPathU16() + u"\\自选股");
}

TEST_F(PathMapTest, ModuleFileNameCutAtTheLastBackslashMapsBackToTheProgramFolder)
{
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(0, buf, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::u16string exe(buf, n);
    // A host path starts at the root, so its converted form starts with a backslash and has no
    // drive letter.
    ASSERT_EQ(exe[0], u'\\');
    std::u16string folder = exe.substr(0, exe.find_last_of(u'\\'));
    struct stat st;
    ASSERT_EQ(stat(qv::HostPath(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Going to the host path and back must give the same text, since callers cut the folder from
    // this name and build other paths on it.
    EXPECT_EQ(qv::SystemPath(qv::HostPath(folder)), folder);

    WCHAR small[4];
    // A buffer that is too small gets a cut name: the return value equals the size, the error is
    // set, and the last of the 4 places holds the terminating zero.
    EXPECT_EQ(GetModuleFileNameW(0, small, 4), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], 0);

    qv::SetModuleFileNameForTests(WinPathU16() + u"\\Quotaris.exe");
    n = GetModuleFileNameW(0, buf, MAX_PATH);
    EXPECT_EQ(std::u16string(buf, n), WinPathU16() + u"\\Quotaris.exe");
    // An empty name ends the override, so later tests see the real program again.
    qv::SetModuleFileNameForTests(u"");
}

TEST_F(PathMapTest, CurrentAndTempFolders)
{
    WCHAR buf[MAX_PATH];
    DWORD need = GetCurrentDirectoryW(2, buf);
    // With too little room the answer is the size needed, counting the terminating zero. With
    // enough room, as in the next call, it is the length without it.
    EXPECT_EQ(need, WinPathU16().size() + 1);
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf, n), WinPathU16());

    ASSERT_TRUE(CreateDirectoryW(u"Sub", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(u"sub"));
    n = GetCurrentDirectoryW(MAX_PATH, buf);
    // The folder is reported as it is spelled on disk, not as it was given to
    // SetCurrentDirectoryW.
    EXPECT_EQ(std::u16string(buf, n), WinPathU16() + u"\\Sub");
    EXPECT_FALSE(SetCurrentDirectoryW(u"missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    n = GetTempPathW(MAX_PATH, buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[n - 1], u'\\');

    WCHAR name[MAX_PATH];
    // With 0 as the number the function picks one itself and creates the file, so the attributes
    // can be read at once and the second call must choose another name.
    UINT u = GetTempFileNameW(WinPathU16().c_str(), u"qvx", 0, name);
    ASSERT_NE(u, 0u);
    EXPECT_EQ(GetFileAttributesW(name), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    UINT u2 = GetTempFileNameW(WinPathU16().c_str(), u"qvx", 0, buf);
    EXPECT_NE(std::u16string(name), std::u16string(buf));
    EXPECT_NE(u2, 0u);
}
