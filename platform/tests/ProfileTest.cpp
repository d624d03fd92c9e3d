/*
 * Checks reading and writing of ini files through the private profile functions, including the
 * exact bytes left on disk. SetUp writes a fresh GBK file for each test, and the tests read it
 * through the API, change it through the API or by hand, and compare raw bytes, file modes or the
 * inode. Later tests cover what has to hold between calls and threads: hand edits are seen at
 * once, an unchanged value causes no new file, and a reader gets either the old or the new file
 * whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "testing/TempFolder.h"

namespace {

class ProfileTest : public TempWorkFolder
{
protected:
    // The base class has to run first, as it provides the temporary folder that the relative name
    // and PathOf refer to. The bytes are written directly, not through the API, so spacing, quotes
    // and encoding are exactly those shown.
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        CreateDirectoryW(u"config", nullptr);
        // 中文 in GBK is D6 D0 CE C4.
        WriteBytes(PathOf("config/Sys.ini"), "[\\SysParam]\r\n"
                                             "Server = 1.2.3.4 \r\n"
                                             "Port=1818\r\n"
                                             "Quoted=\"  hi  \"\r\n"
                                             "Single='x'\r\n"
                                             "Half=\"abc\r\n"
                                             "Empty=\r\n"
                                             "Neg=-5\r\n"
                                             "Name=\xD6\xD0\xCE\xC4\r\n"
                                             "; a comment\r\n"
                                             "\r\n"
                                             "[Other]\r\n"
                                             "k=v\r\n");
    }
    // Spelled differently from config/Sys.ini on disk, so each use also depends on the lookup that
    // ignores case.
    static constexpr const char16_t* kFile = u"Config\\SYS.ini";
};

// Takes a counted range because the lists hold zeros between their items, where a string built
// from the pointer alone would stop.
std::u16string List(const WCHAR* p, DWORD n) { return std::u16string(p, n); }

} // namespace

TEST_F(ProfileTest, ReadsStringsWithTheSystemsRules)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        // Size of the buffer as told to the function, counting the terminating zero: 5 leaves room
        // for "1.2." and 1 only for the zero.
        DWORD size;
        // Outer spaces go, then one matching pair of quotes, so spaces inside quotes stay. A lone
        // quote is kept as text. Defaults lose trailing spaces, and a null default counts as
        // empty.
        std::u16string expected;
    } cases[] = {
        {u"\\SysParam", u"Server", u"d", 64, u"1.2.3.4"},
        {u"\\SYSPARAM", u"server", u"d", 64, u"1.2.3.4"},
        {u"\\SysParam", u"Quoted", u"d", 64, u"  hi  "},
        {u"\\SysParam", u"Single", u"d", 64, u"x"},
        {u"\\SysParam", u"Half", u"d", 64, u"\"abc"},
        {u"\\SysParam", u"Empty", u"d", 64, u""},
        {u"\\SysParam", u"Name", u"d", 64, u"中文"},
        {u"\\SysParam", u"; a comment", u"d", 64, u"d"},
        {u"\\SysParam", u"Missing", u"def  ", 64, u"def"},
        {u"\\SysParam", u"Missing", nullptr, 64, u""},
        {u"NoSection", u"Server", u"dflt", 64, u"dflt"},
        {u"Other", u"K", u"d", 64, u"v"},
        // Cut to size - 1.
        {u"\\SysParam", u"Server", u"d", 5, u"1.2."},
        {u"\\SysParam", u"Server", u"d", 1, u""},
        {u"\\SysParam", u"Missing", u"longdefault", 5, u"long"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        WCHAR buf[64];
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, c.size, kFile);
        // The returned count is the length copied, without the terminating zero.
        EXPECT_EQ(n, c.expected.size()) << "case " << i;
        EXPECT_EQ(std::u16string(buf), c.expected) << "case " << i;
    }
    WCHAR buf[64];
    // A missing file is no failure for a reader; the default "none" comes back with its length, 4.
    EXPECT_EQ(GetPrivateProfileStringW(u"a", u"b", u"none", buf, 64, u"config\\missing.ini"), 4u);
    EXPECT_EQ(std::u16string(buf), u"none");
}

TEST_F(ProfileTest, ListsAndTheirCuts)
{
    WCHAR buf[256];
    DWORD n = GetPrivateProfileSectionNamesW(buf, 256, kFile);
    // Each name ends with a zero and one more ends the list. The names take 10 + 6 = 16 places,
    // which is the returned count; n + 1 takes in the final zero.
    EXPECT_EQ(List(buf, n + 1), std::u16string(u"\\SysParam\0Other\0", 17));
    // A null section asks for the list of section names, and the key is ignored.
    n = GetPrivateProfileStringW(nullptr, u"ignored", u"d", buf, 256, kFile);
    EXPECT_EQ(n, 16u);
    // A list that does not fit answers size - 2, with two zeros at the end.
    n = GetPrivateProfileSectionNamesW(buf, 8, kFile);
    EXPECT_EQ(n, 6u);
    // Of 8 places 2 are kept for the closing zeros, so 6 characters of the first name fit.
    EXPECT_EQ(List(buf, 8), std::u16string(u"\\SysPa\0\0", 8));

    // A null key asks for the key names of the section. The comment line must not show up among
    // them.
    n = GetPrivateProfileStringW(u"\\sysparam", nullptr, u"d", buf, 256, kFile);
    EXPECT_EQ(List(buf, n + 1), std::u16string(u"Server\0Port\0Quoted\0Single\0Half\0Empty\0Neg\0Name\0\0", 47));

    n = GetPrivateProfileSectionW(u"Other", buf, 256, kFile);
    EXPECT_EQ(List(buf, n + 1), std::u16string(u"k=v\0\0", 5));
    n = GetPrivateProfileSectionW(u"\\SysParam", buf, 16, kFile);
    EXPECT_EQ(n, 14u);
    // The line has spaces around the equals sign on disk, but the list gives it without them. That
    // makes 14 characters, which just fill 16 places with the two zeros.
    EXPECT_EQ(List(buf, 16), std::u16string(u"Server=1.2.3.4\0\0", 16));
    n = GetPrivateProfileSectionW(u"None", buf, 16, kFile);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
    // An empty list also has two zeros, so a caller that walks it stops at once.
    EXPECT_EQ(buf[1], 0);
    n = GetPrivateProfileSectionNamesW(buf, 256, u"config\\missing.ini");
    EXPECT_EQ(n, 0u);
}

TEST_F(ProfileTest, Integers)
{
    struct Case
    {
        const char16_t* key;
        INT def;
        UINT expected;
    } cases[] = {
        {u"Port", 7, 1818},         {u"Neg", 7, UINT(-5)}, {u"Empty", 7, 7},
        {u"Missing", -1, UINT(-1)}, {u"Server", 7, 1},     {u"Single", 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"\\SysParam", c.key, c.def, kFile), c.expected);
}

TEST_F(ProfileTest, WritesKeepTheFileAndItsOtherLines)
{
    // The value is replaced in place and the key keeps its spelling from the file, Port and not
    // PORT.
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\sysparam", u"PORT", u"80", kFile));
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"New", u"中文值", kFile));
    // A null value removes the key; in the next line a null key removes the whole section.
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"Half", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Added", u"a", u"1", kFile));
    // The value ends at the line break, so text passed as a value can't start a section of its
    // own.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Added", u"b", u"two\r\n[Injected]", kFile));
    // Untouched lines stay byte for byte, with their spaces, quotes and comment. The new key goes
    // after the last filled line of its section, before the blank one, and its text is stored in
    // GBK like the rest of the file.
    EXPECT_EQ(ReadBytes(PathOf("config/Sys.ini")), "[\\SysParam]\r\n"
                                                   "Server = 1.2.3.4 \r\n"
                                                   "Port=80\r\n"
                                                   "Quoted=\"  hi  \"\r\n"
                                                   "Single='x'\r\n"
                                                   "Empty=\r\n"
                                                   "Neg=-5\r\n"
                                                   "Name=\xD6\xD0\xCE\xC4\r\n"
                                                   "; a comment\r\n"
                                                   "New=\xD6\xD0\xCE\xC4\xD6\xB5\r\n"
                                                   "\r\n"
                                                   "[Added]\r\n"
                                                   "a=1\r\n"
                                                   "b=two\r\n");
    WCHAR buf[64];
    GetPrivateProfileStringW(u"\\SysParam", u"new", u"", buf, 64, kFile);
    EXPECT_EQ(std::u16string(buf), u"中文值");

    // A new file is created; a missing folder is an error.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"fresh.ini"));
    EXPECT_EQ(ReadBytes(PathOf("fresh.ini")), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"nofolder\\x.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // Replaces all lines of the section with the given list, which ends with an empty item. The
    // name differs only in case, so the existing file is used.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"x=1\0y=2\0", u"FRESH.ini"));
    EXPECT_EQ(ReadBytes(PathOf("fresh.ini")), "[S]\r\nx=1\r\ny=2\r\n");
}

TEST_F(ProfileTest, AWriteThatChangesNothingLeavesTheFileAlone)
{
    // Each replace makes a new file (a new inode); a write of what the file says already makes none.
    auto inode = [this] {
        struct stat st
        {};
        EXPECT_EQ(0, stat(PathOf("config/Sys.ini").c_str(), &st));
        return st.st_ino;
    };
    chmod(PathOf("config/Sys.ini").c_str(), 0600);
    const ino_t before = inode();
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"port", u"1818", kFile));
    // Names are matched without case here too, so K with the value v is already present.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", u"K", u"v", kFile));
    // Removing a key that isn't there changes nothing, so this must not make a new file either.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", u"missing", nullptr, kFile));
    EXPECT_EQ(before, inode());
    // A value that differs, also only by its spaces, is written.
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"Server", u"1.2.3.4", kFile));
    EXPECT_NE(before, inode());
    EXPECT_NE(ReadBytes(PathOf("config/Sys.ini")).find("Server=1.2.3.4\r\n"), std::string::npos);
    // A file changed by hand meanwhile is compared as it is now.
    WriteBytes(PathOf("config/Sys.ini"), "[Other]\r\nk=by hand\r\n");
    chmod(PathOf("config/Sys.ini").c_str(), 0600);
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", u"k", u"v", kFile));
    // The hand-written value differs from v. Comparing with contents remembered from the earlier
    // calls would have taken this write for a repeat and left "by hand" in place.
    EXPECT_EQ(ReadBytes(PathOf("config/Sys.ini")), "[Other]\r\nk=v\r\n");
}

TEST_F(ProfileTest, ChangesMadeBehindItsBackAreSeen)
{
    WCHAR buf[64];
    // Reads once before the file is changed, so that contents kept from this call would show up as
    // a stale answer below.
    GetPrivateProfileStringW(u"Other", u"k", u"", buf, 64, kFile);
    EXPECT_EQ(std::u16string(buf), u"v");
    WriteBytes(PathOf("config/Sys.ini"), "[Other]\r\nk=changed by hand\r\n");
    GetPrivateProfileStringW(u"Other", u"k", u"", buf, 64, kFile);
    EXPECT_EQ(std::u16string(buf), u"changed by hand");
    // A UTF-16 file (with its mark) is read and written as UTF-16.
    WriteBytes(PathOf("u.ini"), std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x2D\x4E\r\0\n\0", 22));
    GetPrivateProfileStringW(u"s", u"k", u"", buf, 64, u"u.ini");
    EXPECT_EQ(std::u16string(buf), u"中");
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"x", u"u.ini"));
    // The explicit length is needed because the text holds zero bytes: 11 units of 2 bytes,
    // counting the mark. Only the unit of the value differs from the file written above.
    EXPECT_EQ(ReadBytes(PathOf("u.ini")), std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0x\0\r\0\n\0", 22));
}

TEST_F(ProfileTest, StructsCarryAChecksum)
{
    const BYTE data[4] = {0x01, 0xAB, 0xFF, 0x10};
    // Stored as two hex digits per byte, followed by the low byte of the sum of all bytes.
    EXPECT_TRUE(WritePrivateProfileStructW(u"\\SysParam", u"Bin", data, 4, kFile));
    WCHAR buf[64];
    GetPrivateProfileStringW(u"\\SysParam", u"Bin", u"", buf, 64, kFile);
    EXPECT_EQ(std::u16string(buf), u"01ABFF10BB"); // 0x01+0xAB+0xFF+0x10 = 0x1BB
    BYTE back[5] = {};
    EXPECT_TRUE(GetPrivateProfileStructW(u"\\sysparam", u"bin", back, 4, kFile));
    EXPECT_EQ(memcmp(back, data, 4), 0);
    // The size must match what is stored: the text holds 4 bytes and a checksum, so a request for
    // 5 fails.
    EXPECT_FALSE(GetPrivateProfileStructW(u"\\SysParam", u"Bin", back, 5, kFile));
    EXPECT_FALSE(GetPrivateProfileStructW(u"\\SysParam", u"Missing", back, 4, kFile));
    // The data is unchanged but the checksum is one too high, so the read is refused.
    WritePrivateProfileStringW(u"\\SysParam", u"Bin", u"01ABFF10BC", kFile);
    EXPECT_FALSE(GetPrivateProfileStructW(u"\\SysParam", u"Bin", back, 4, kFile));
    // Hex digits are accepted in lower case as well.
    WritePrivateProfileStringW(u"\\SysParam", u"Bin", u"01abff10bb", kFile);
    EXPECT_TRUE(GetPrivateProfileStructW(u"\\SysParam", u"Bin", back, 4, kFile));
    // G is not a hex digit, so the text is refused whatever its checksum says.
    WritePrivateProfileStringW(u"\\SysParam", u"Bin", u"01ABFG10BB", kFile);
    EXPECT_FALSE(GetPrivateProfileStructW(u"\\SysParam", u"Bin", back, 4, kFile));
}

TEST_F(ProfileTest, AReaderNeverSeesATornFile)
{
    // The writer replaces a section of 50 equal values again and again; a reader of the raw
    // file must always find all 50 lines with one value.
    std::atomic<bool> done {false};
    std::thread writer([&] {
        for (int round = 0; round < 150; ++round) {
            std::u16string lines;
            // The value changes in length and in its last letter: round 0 gives one character and
            // #A, round 8 gives two and #I. A mix of two rounds would thus show up as unequal
            // values or broken lines.
            std::u16string value =
                std::u16string(size_t(round % 7 + 1), u'值') + u"#" + std::u16string(1, char16_t(u'A' + round % 26));
            for (int k = 0; k < 50; ++k) {
                lines += u"key" + std::u16string(1, char16_t(u'0' + k / 10)) +
                         std::u16string(1, char16_t(u'0' + k % 10)) + u"=" + value;
                // A zero ends each line, and the extra one after the loop ends the list.
                lines += u'\0';
            }
            lines += u'\0';
            ASSERT_TRUE(WritePrivateProfileSectionW(u"Big", lines.c_str(), u"torn.ini"));
        }
        done = true;
    });
    int checked = 0;
    while (!done) {
        std::string bytes = ReadBytes(PathOf("torn.ini"));
        // Until the first write is finished there is nothing to check.
        if (bytes.empty())
            continue;
        size_t lines = 0, pos = 0;
        std::string first;
        while ((pos = bytes.find("key", pos)) != std::string::npos) {
            // Cuts out the text between the equals sign and the line end. A missing line end would
            // mean that the file was caught half written.
            size_t eq = bytes.find('=', pos), end = bytes.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos);
            std::string value = bytes.substr(eq + 1, end - eq - 1);
            if (lines == 0)
                first = value;
            ASSERT_EQ(value, first);
            ++lines;
            pos = end;
        }
        // Equal values alone don't prove a whole file, as one cut off between lines would pass
        // that check; the count catches it.
        ASSERT_EQ(lines, 50u);
        WCHAR buf[64];
        // Reads through the API as well, so its own reading runs alongside the writer's work.
        GetPrivateProfileStringW(u"Big", u"key49", u"", buf, 64, u"torn.ini");
        ++checked;
    }
    writer.join();
    // Guards against a run in which the writer finished before the reader had seen a single file.
    EXPECT_GT(checked, 0);
}

// Settings files hold the servers and the protected password: only their user may write them,
// whatever the umask.
TEST_F(ProfileTest, SettingsFilesAreTheUsersAlone)
{
    // With no mask the modes seen below come from the writing code alone. The mask belongs to the
    // whole process and is put back at the end.
    const mode_t oldMask = umask(0);
    auto modeOf = [this](const char* name) {
        struct stat st
        {};
        EXPECT_EQ(0, stat(PathOf(name).c_str(), &st)) << name;
        // Drops the file type bits and keeps the permissions with the special bits.
        return st.st_mode & 07777;
    };
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"k", u"v", u"config\\QuotarisSys.ini"));
    EXPECT_EQ(0600u, modeOf("config/QuotarisSys.ini"));

    HKEY key = 0;
    // Registry values are kept in config/Registry.ini, so setting one creates another settings
    // file that needs the same protection.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quotaris", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    DWORD one = 1;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"One", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
    RegCloseKey(key);
    EXPECT_EQ(0600u, modeOf("config/Registry.ini"));

    // A file left open to others by an older build keeps its reading bits, not their writing ones.
    chmod(PathOf("config/Sys.ini").c_str(), 0666);
    EXPECT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"Port", u"80", kFile));
    // 0666 without the write bits of group and others, 0022, leaves 0644.
    EXPECT_EQ(0644u, modeOf("config/Sys.ini"));
    umask(oldMask);
}
