// The file scrambler: a running-key XOR that is its own inverse, started afresh for every file,
// with key and step from the settings; ReadScrambledText turns such a file back into text (UTF-16
// after a byte-order mark, else the ANSI code page) and says whether the whole file became text.
#include <filesystem>
#include <string>

#include "tickvault/FileScrambler.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

std::string Scrambled(std::string bytes, const uint8_t* key = nullptr, const uint8_t* step = nullptr)
{
    if (key != nullptr)
        CFileScrambler(key, step).Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    else
        CFileScrambler().Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

} // namespace

class FileScramblerTest : public TickvaultTest
{
protected:
    CString File(const char* name) { return WinPath() + u"\\" + CString(name); }
};

TEST_F(FileScramblerTest, ScramblingTwiceWithFreshKeysGivesTheBytesBack)
{
    const std::string text = "<ROOT><AppSite>127.0.0.1</AppSite></ROOT>\r\n" + std::string(300, 'x');
    const std::string once = Scrambled(text);
    EXPECT_NE(text, once);
    EXPECT_EQ(text, Scrambled(once));

    // Applied in pieces, the key runs on: the same as in one go.
    std::string pieces = text;
    CFileScrambler s;
    s.Apply(reinterpret_cast<uint8_t*>(pieces.data()), 5);
    s.Apply(reinterpret_cast<uint8_t*>(pieces.data()) + 5, pieces.size() - 5);
    EXPECT_EQ(once, pieces);

    // Each key byte steps by its own step byte, modulo 256.
    const uint8_t key[4] = {0xFF, 0, 0, 0}, step[4] = {2, 0, 0, 0};
    EXPECT_EQ(std::string("\xFF\0\0\0\x01", 5), Scrambled(std::string(5, '\0'), key, step));
}

TEST_F(FileScramblerTest, ReadsAnsiAndUtf16Texts)
{
    const std::string gbk = "\xB8\xF6\xB9\xC9\xB7\xD6\xCE\xF6 layout"; // 个股分析 layout
    WriteBytes(PathOf("ansi.dat"), Scrambled(gbk));
    CString text;
    EXPECT_TRUE(ReadScrambledText(File("ansi.dat"), text));
    EXPECT_EQ(CString(u"个股分析 layout"), text);

    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<AD>广告</AD>"))
        utf16 += std::string {char(c & 0xFF), char(c >> 8)};
    WriteBytes(PathOf("wide.dat"), Scrambled(utf16));
    EXPECT_TRUE(ReadScrambledText(File("wide.dat"), text));
    EXPECT_EQ(CString(u"<AD>广告</AD>"), text);
}

TEST_F(FileScramblerTest, MissingFilesAndWrongKeysFail)
{
    CString text = u"kept";
    EXPECT_FALSE(ReadScrambledText(File("none.dat"), text));
    EXPECT_EQ(CString(u"kept"), text);

    // A file that stops being text early (a zero byte) is not taken for a whole text.
    WriteBytes(PathOf("binary.dat"), Scrambled(std::string("ab\0", 3) + std::string(200, 'a')));
    EXPECT_FALSE(ReadScrambledText(File("binary.dat"), text));
    EXPECT_EQ(CString(u"ab"), text);

    // An empty file is an empty text.
    WriteBytes(PathOf("empty.dat"), "");
    EXPECT_TRUE(ReadScrambledText(File("empty.dat"), text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(FileScramblerTest, KeyAndStepComeFromTheSettings)
{
    std::filesystem::create_directories(PathOf("config"));
    WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParam]\r\nFileScrambleKey=0102030405060708\r\n");
    const uint8_t key[4] = {1, 2, 3, 4}, step[4] = {5, 6, 7, 8};
    WriteBytes(PathOf("set.dat"), Scrambled(std::string(100, 'q'), key, step));
    CString text;
    EXPECT_TRUE(ReadScrambledText(File("set.dat"), text));
    EXPECT_EQ(CString(std::string(100, 'q').c_str()), text);

    // A malformed setting falls back to the default key.
    WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParam]\r\nFileScrambleKey=xyz\r\n");
    WriteBytes(PathOf("def.dat"), Scrambled(std::string(100, 'q')));
    EXPECT_TRUE(ReadScrambledText(File("def.dat"), text));

    uint8_t k[4], s[4];
    EXPECT_FALSE(CFileScrambler::ParseKey(u"01020304050607", k, s));
    EXPECT_FALSE(CFileScrambler::ParseKey(u"01020304050607zz", k, s));
    EXPECT_TRUE(CFileScrambler::ParseKey(u" a1B2c3D4e5F60718 ", k, s));
    EXPECT_EQ(0xa1, k[0]);
    EXPECT_EQ(0x18, s[3]);
}
