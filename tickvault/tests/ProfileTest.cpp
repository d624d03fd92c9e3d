/*
 * Checks the settings kept in the INI files under config. The key path picks the file, Open looks
 * for a matching section, and Read and Write then work on single values there, while other calls
 * replace, delete or list values by key path without an Open. The tests write raw file contents
 * first and compare the bytes afterwards, down to the line ends, so writes must have reached the
 * disk when the call returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tickvault/Profile.h"
#include "tickvault/tests/TickvaultFixture.h"

class ProfileStore : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        std::filesystem::create_directories(PathOf("config"));
    }
    std::string Sys() { return ReadBytes(PathOf("config/QuotarisSys.ini")); }
};

TEST_F(ProfileStore, FileByKeyPath)
{
    CProfile p;
    // The first part of the path decides: SelfSelect has a file of its own at the top, but below
    // Custom it goes to the user file.
    struct Case
    {
        const char16_t* key;
        const char16_t* file;
    } cases[] = {
        {u"\\SysParam", u"\\config\\QuotarisSys.ini"},
        {u"\\Custom\\Colors", u"\\config\\QuotarisUser.ini"},
        {u"\\SelfSelect", u"\\config\\QuotarisSelf.ini"},
        {u"\\Custom\\SelfSelect", u"\\config\\QuotarisUser.ini"},
    };
    for (const auto& c : cases) {
        p.GetFileName(c.key);
        EXPECT_EQ(p.m_strFileName, CQuoteMng::GetWorkPath() + c.file) << (const char*)CStringA(c.key);
    }
}

TEST_F(ProfileStore, OpenFindsSectionsContainingTheKeyPath)
{
    WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParamOld]\r\nPort=1\r\n[\\SysParam]\r\nPort=1818\r\n");
    CProfile p;
    // [\SysParamOld] comes first and contains the path too, yet reads and writes must go to the
    // section with exactly this name. The old port stays 1.
    ASSERT_EQ(p.Open(0, u"\\SysParam"), 0);
    EXPECT_EQ(p.Write(u"Port", 1819), 0);
    DWORD port = 0;
    p.Read(u"Port", port);
    EXPECT_EQ(port, 1819u);
    CProfile old;
    ASSERT_EQ(old.Open(0, u"\\SysParamOld"), 0);
    DWORD oldPort = 5;
    old.Read(u"Port", oldPort);
    EXPECT_EQ(oldPort, 1u);

    CProfile bare;
    // Without the backslash Open still succeeds, because a section name contains the text, but
    // Write uses the path as given and starts a section [SysParam].
    ASSERT_EQ(bare.Open(0, u"SysParam"), 0);
    EXPECT_EQ(bare.Write(u"Port", 7), 0);
    EXPECT_NE(Sys().find("[SysParam]\r\nPort=7\r\n"), std::string::npos);

    CProfile none;
    EXPECT_EQ(none.Open(0, u"\\Nowhere"), -1);
    // After a failed Open, writing fails too.
    EXPECT_EQ(none.Write(u"X", 1), -1);
}

TEST_F(ProfileStore, ReadsKeepDefaults)
{
    WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParam]\r\nEmpty=\r\nName=abc\r\n");
    CProfile p;
    ASSERT_EQ(p.Open(0, u"\\SysParam"), 0);
    DWORD number = 42;
    EXPECT_EQ(p.Read(u"Missing", number), 0);
    EXPECT_EQ(number, 42u);
    CString text = u"default";
    EXPECT_EQ(p.Read(u"Missing", text), 0);
    EXPECT_EQ(text, u"default");
    CString none;
    // 1 means that the text ends up empty: a missing value with an empty default, or a value
    // present but empty, which clears the default. A missing value with a default to keep gives 0.
    EXPECT_EQ(p.Read(u"Missing", none), 1);
    EXPECT_EQ(p.Read(u"Empty", text), 1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(p.Read(u"Name", text), 0);
    EXPECT_EQ(text, u"abc");
    EXPECT_EQ(p.Write(u"Neg", (DWORD)0xFFFFFFFF), 0);
    EXPECT_NE(Sys().find("Neg=-1\r\n"), std::string::npos); // "%d", as the system writes numbers
}

TEST_F(ProfileStore, BinaryBlocksWithChecksum)
{
    WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\Figureic]\r\n");
    CProfile p;
    ASSERT_EQ(p.Open(0, u"\\Figureic"), 0);
    const BYTE data[4] = {1, 2, 0xAB, 0xFF};
    ASSERT_EQ(p.Write(u"Block", data, 4), 0);
    // Two hex digits a byte, then a checksum, the low byte of the sum: 1 + 2 + 0xAB + 0xFF is
    // 0x1AD, so AD.
    EXPECT_NE(Sys().find("Block=0102ABFFAD\r\n"), std::string::npos);
    BYTE back[5] = {9, 9, 9, 9, 9};
    DWORD size = 4;
    EXPECT_EQ(p.Read(u"Block", back, size), 0);
    EXPECT_EQ(memcmp(back, data, 4), 0);
    BYTE five[5] = {9, 9, 9, 9, 9};
    size = 5;
    // The line does hold five bytes, but the fifth is the checksum: the size asked for must be
    // that of the data.
    EXPECT_EQ(p.Read(u"Block", five, size), -1);
    EXPECT_EQ(five[0], 9); // untouched on failure
}

TEST_F(ProfileStore, ReplaceAndDeleteValues)
{
    WriteBytes(PathOf("config/QuotarisSys.ini"),
               "[\\Other]\r\nKeep=1\r\n[\\List]\r\n3.C=old\r\n1.A=old\r\n11.B=x\r\n[\\After]\r\nZ=2\r\n");
    CProfile p;
    CStringArray names, values;
    names.Add(u"1.A");
    values.Add(u"a");
    names.Add(u"");
    values.Add(u"skipped");
    names.Add(u"2.B");
    values.Add(u"b\r\nInjected=1");
    // The section is rewritten as a whole: old names not in the list, 3.C and 11.B, disappear, the
    // entry without a name is skipped, and the sections before and after keep their lines.
    ASSERT_EQ(p.ReplaceValues(0, u"\\List", names, values), 0);
    CStringArray gotNames, gotValues;
    p.GetEnumValues(0, u"\\List", gotValues, gotNames);
    ASSERT_EQ(gotNames.GetSize(), 2);
    EXPECT_EQ(gotNames[0], u"1.A");
    EXPECT_EQ(gotValues[0], u"a");
    EXPECT_EQ(gotNames[1], u"2.B");
    EXPECT_EQ(gotValues[1], u"b"); // a value cannot start lines of its own
    const std::string ini = Sys();
    EXPECT_NE(ini.find("[\\Other]\r\nKeep=1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[\\After]\r\nZ=2\r\n"), std::string::npos);
    EXPECT_EQ(ini.find("3.C"), std::string::npos);
    EXPECT_FALSE(Exists(PathOf("temp.ini")));

    // Only the lines whose name equals the given one go, whatever their case.
    names.RemoveAll();
    values.RemoveAll();
    // 1. is the beginning of 1.A, so deleting by prefix would take one value too many.
    for (const char16_t* n : {u"1.", u"1.A", u"11.B", u"X"}) {
        names.Add(n);
        values.Add(u"v");
    }
    p.ReplaceValues(0, u"\\List", names, values);
    EXPECT_EQ(p.DeleteValue(0, u"\\List", u"1.a"), 0);
    gotNames.RemoveAll();
    p.GetEnumValues(0, u"\\List", gotNames);
    ASSERT_EQ(gotNames.GetSize(), 3);
    EXPECT_EQ(gotNames[0], u"1.");
    EXPECT_EQ(gotNames[1], u"11.B");
    EXPECT_EQ(p.DeleteKey(0, u"\\Missing", u"X"), -1);

    // ReplaceValues makes a missing section and a missing config folder.
    std::filesystem::remove_all(PathOf("config"));
    names.RemoveAll();
    values.RemoveAll();
    names.Add(u"0.自选股");
    values.Add(u"18515.600000,");
    EXPECT_EQ(p.ReplaceValues(0, u"\\SelfSelect", names, values), 0);
    // The name is stored in the ANSI code page, two bytes for each Chinese character.
    EXPECT_EQ(ReadBytes(PathOf("config/QuotarisSelf.ini")),
              "[\\SelfSelect]\r\n0.\xD7\xD4\xD1\xA1\xB9\xC9=18515.600000,\r\n");
}

TEST_F(ProfileStore, EnumerationOfLargeSections)
{
    std::string text = "[\\Big]\r\n";
    for (int i = 0; i < 500; ++i)
        text += "Name" + std::to_string(i) + "=" + std::string(40, 'v') + "\r\n";
    for (int i = 0; i < 600; ++i)
        text += "[\\Section" + std::to_string(i) + std::string(20, 's') + "]\r\n";
    text += "[\\Last]\r\nA=1\r\n";
    // \Big alone holds some 24900 characters, and \Last stands at the very end, so a list cut off
    // at a fixed buffer size would lose it.
    WriteBytes(PathOf("config/QuotarisSys.ini"), text);
    CProfile p;
    CStringArray names;
    p.GetEnumValues(0, u"\\Big", names);
    EXPECT_EQ(names.GetSize(), 500);
    EXPECT_EQ(p.Open(0, u"\\Last"), 0); // more section names than 16383 characters
    CStringArray keys;
    p.GetEnumKeys(0, u"\\Last", keys);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(keys[0], u"A");
}
