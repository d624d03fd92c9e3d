/*
 * Checks the Win32 file calls on real files in a temporary folder: wildcard search, folders,
 * copying, moving and deleting, create dispositions, share modes, and reading and writing through
 * a handle. WriteBytes, ReadBytes and Exists go by the exact name on disk, while the calls under
 * test are often given another case. The tests thereby also fix which spelling a file keeps. Error
 * codes are read directly after the call that set them, because a later call may replace them.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "testing/TempFolder.h"

namespace {

class FileSystemTest : public TempWorkFolder
{};

// Returns the matching names in the order the search delivers them. A missing folder and a pattern
// without a match both give an empty list, so the test below checks their error codes separately.
std::vector<std::u16string> Find(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern, &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(d.cFileName);
    while (FindNextFileW(h, &d));
    // Read before FindClose, which could change the code. It proves that the loop ended because
    // the names ran out and not on another error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

} // namespace

TEST_F(FileSystemTest, FindFirstFileWildcards)
{
    for (const char* n : {"a.dat", "B.DAT", "abc.txt", "ab", "600000.dat", "600000_his.dat"})
        WriteBytes(PathOf(n), "x");
    CreateDirectoryW(u"Sh", nullptr);
    using V = std::vector<std::u16string>;
    // Vectors compare in order, so each row also fixes the sorting: case is ignored, which puts
    // a.dat before B.DAT, and '.' comes before '_'. The pattern *.* also finds names without a
    // dot, such as ab and Sh, and a?.* finds ab because a missing extension satisfies the ".*"
    // part.
    struct Case
    {
        const char16_t* pattern;
        V names;
    } cases[] = {
        {u"*.dat", V {u"600000.dat", u"600000_his.dat", u"a.dat", u"B.DAT"}},
        {u"*", V {u".", u"..", u"600000.dat", u"600000_his.dat", u"a.dat", u"ab", u"abc.txt", u"B.DAT", u"Sh"}},
        {u"*.*", V {u".", u"..", u"600000.dat", u"600000_his.dat", u"a.dat", u"ab", u"abc.txt", u"B.DAT", u"Sh"}},
        {u"a?.*", V {u"ab"}},
        {u"?.DAT", V {u"a.dat", u"B.DAT"}},
        {u"6*_his.dat", V {u"600000_his.dat"}},
        {u"AB", V {u"ab"}},
        {u"sh", V {u"Sh"}},
        {u"none*", V {}},
        {u"missing.dat", V {}},
        {u"nofolder\\*", V {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Find(cases[i].pattern), cases[i].names) << "case " << i;

    WIN32_FIND_DATAW d;
    EXPECT_EQ(FindFirstFileW(u"none*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"nofolder\\*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    HANDLE h = FindFirstFileW(u"sh", &d);
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(CloseHandle(h)); // a find handle is closed by FindClose only
    EXPECT_TRUE(FindClose(h));
    h = FindFirstFileW(u"a.dat", &d);
    EXPECT_EQ(d.nFileSizeLow, 1u);
    FindClose(h);
}

TEST_F(FileSystemTest, FolderErrors)
{
    // CreateDirectoryW makes one level only, and the parent folder a does not exist yet.
    EXPECT_FALSE(CreateDirectoryW(u"a\\b", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // This call makes the missing parents as well, and it returns its error code instead of
    // leaving it to GetLastError.
    EXPECT_EQ(SHCreateDirectoryExW(0, u"a\\b\\c", nullptr), ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesW(u"A\\B\\C"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(SHCreateDirectoryExW(0, u"a\\b\\c", nullptr), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(RemoveDirectoryW(u"a\\b"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(RemoveDirectoryW(u"A\\B\\C"));
    // The folder a\b still exists and only its last part c is gone, which gives
    // ERROR_FILE_NOT_FOUND. Below, the middle part x is missing, which gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesW(u"a\\b\\c"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"a\\x\\c"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // DeleteFileW refuses a folder, and the folder a is still there for the last check.
    EXPECT_FALSE(DeleteFileW(u"a"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(PathFileExistsW(u"zz"));
    EXPECT_TRUE(PathFileExistsW(u"A"));
}

TEST_F(FileSystemTest, CopyMoveDelete)
{
    WriteBytes(PathOf("src.dat"), "12345");
    // TRUE as the last argument forbids overwriting. No such file exists yet, so the copy
    // succeeds.
    EXPECT_TRUE(CopyFileW(u"SRC.dat", u"copy.dat", TRUE));
    EXPECT_EQ(ReadBytes(PathOf("copy.dat")), "12345");
    EXPECT_FALSE(CopyFileW(u"src.dat", u"COPY.DAT", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    WriteBytes(PathOf("src.dat"), "abc");
    EXPECT_TRUE(CopyFileW(u"src.dat", u"COPY.DAT", FALSE));
    EXPECT_EQ(ReadBytes(PathOf("copy.dat")), "abc");
    // Overwriting through another spelling keeps the name already on disk: the contents changed,
    // but the file is still copy.dat.
    EXPECT_FALSE(Exists(PathOf("COPY.DAT")));
    EXPECT_FALSE(CopyFileW(u"missing", u"x", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    EXPECT_FALSE(MoveFileW(u"src.dat", u"copy.dat"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    WriteBytes(PathOf("src.dat"), "new");
    // The replaced file keeps its old spelling here too, which is why the new contents are read
    // back as copy.dat.
    EXPECT_TRUE(MoveFileExW(u"src.dat", u"Copy.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadBytes(PathOf("copy.dat")), "new");
    EXPECT_FALSE(Exists(PathOf("src.dat")));
    EXPECT_TRUE(MoveFileW(u"copy.dat", u"COPY.dat")); // a change of case only
    EXPECT_TRUE(Exists(PathOf("COPY.dat")));

    // Files open in the process without delete sharing can be neither deleted nor replaced.
    HANDLE h = CreateFileW(u"copy.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle above shares reading only, so deletion is refused until it is closed.
    EXPECT_FALSE(DeleteFileW(u"copy.dat"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    WriteBytes(PathOf("other"), "o");
    EXPECT_FALSE(MoveFileExW(u"other", u"copy.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(CopyFileW(u"other", u"copy.dat", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileW(u"copy.dat"));
    EXPECT_FALSE(DeleteFileW(u"copy.dat"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(SetFileAttributesW(u"other", FILE_ATTRIBUTE_READONLY));
    // Setting only the read-only bit reads back with the archive bit added.
    EXPECT_EQ(GetFileAttributesW(u"other"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(DeleteFileW(u"other"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(u"other", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
    // Mode 2 asks for write permission and mode 0 only whether the file exists.
    EXPECT_EQ(_waccess(u"other", 2), -1);
    EXPECT_EQ(_waccess(u"other", 0), 0);
    // The read-only mark has to go first, because it made DeleteFileW fail above.
    EXPECT_TRUE(SetFileAttributesW(u"other", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"other"));
}

TEST_F(FileSystemTest, CreateFileDispositionsAndShareModes)
{
    struct Case
    {
        DWORD disposition;
        bool exists;
        bool ok;
        // Expected even when the open succeeds: CREATE_ALWAYS and OPEN_ALWAYS report
        // ERROR_ALREADY_EXISTS for a file that was there before.
        DWORD error;
        // Null where no file results, so there is nothing to read back.
        const char* after;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const auto& c : cases) {
        DeleteFileW(u"f.dat");
        if (c.exists)
            WriteBytes(PathOf("f.dat"), "old");
        HANDLE h = CreateFileW(u"F.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, 0);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.disposition << c.exists;
        // The DeleteFileW at the top of the loop may have left an error behind, so the rows with
        // ERROR_SUCCESS also require a successful open to reset it.
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << c.exists;
        CloseHandle(h);
        if (c.after) {
            // A file that existed keeps the spelling f.dat; a new one takes F.dat from the call.
            EXPECT_EQ(ReadBytes(PathOf(c.exists ? "f.dat" : "F.dat")), c.after) << c.disposition;
        }
        DeleteFileW(u"F.dat");
    }
    EXPECT_EQ(CreateFileW(u"no\\f.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // Share modes: a second open is refused when either side denies what the other does.
    struct Share
    {
        // Each side's access must be allowed by the other's share mode. In the third row the first
        // handle writes and the second shares only reading, so it is refused; the fourth row adds
        // FILE_SHARE_WRITE and passes.
        DWORD access1, share1, access2, share2;
        bool ok;
    } shares[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    WriteBytes(PathOf("s.dat"), "s");
    for (const auto& s : shares) {
        HANDLE a = CreateFileW(u"s.dat", s.access1, s.share1, nullptr, OPEN_EXISTING, 0, 0);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = CreateFileW(u"S.DAT", s.access2, s.share2, nullptr, OPEN_EXISTING, 0, 0);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, s.ok) << s.access1 << " " << s.share1 << " " << s.access2;
        if (!s.ok) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        }
        CloseHandle(b);
        CloseHandle(a);
    }
}

TEST_F(FileSystemTest, ReadWriteSeekAndSize)
{
    HANDLE h = CreateFileW(u"rw.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    // Sixteen bytes are asked for and five remain after position 6, so a short read counts as
    // success and n tells the amount.
    EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr)); // at the end: success with 0 bytes
    EXPECT_EQ(n, 0u);
    // Twenty back from the end of 11 bytes would be position -9.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // The high half makes this a 64-bit seek to 4 GiB + 5; the call returns the low half, 5, and
    // hands the high half back through the pointer.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    // Moves back before SetEndOfFile, which cuts the file at the current position and would
    // otherwise act on the one beyond 4 GiB.
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    FILETIME ft {};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &ft));
    EXPECT_GT(ft.dwHighDateTime, 0x01D00000u); // after 2015
    CloseHandle(h);
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    h = CreateFileW(u"rw.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}
