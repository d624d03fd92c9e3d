// The per-code colour (.cr) and parameter (.pr) files: their bytes, the use-defaults byte that
// keeps earlier values for a forced read, and what a damaged or hostile file does.
#include <gtest/gtest.h>

#include <cstring>

#include "ChartFixtures.h"
#include "platform/Log.h"
#include "platform/LogFile.h"

namespace {

// Checks what CATTFigure keeps on disk for each indicator code by comparing raw bytes with the
// figure's state. The constructor already reads both files of its code, so a test writes a file
// first and builds the figure afterwards. The first byte of each file says whether the defaults
// are in use: at 1 an ordinary read ignores the values stored behind it, while LoadSettings(true)
// and LoadParam(true) take them. SaveSettings and SaveParam write into profile/att under the work
// folder, which has to exist.
class ParameterFilesTest : public ChartWorkFolder
{
protected:
    std::string Cr(int code) { return PathOf("profile/att/" + std::to_string(code) + ".cr"); }
    std::string Pr(int code) { return PathOf("profile/att/" + std::to_string(code) + ".pr"); }
    // Copies the value as it lies in memory, so the type sets the width; callers write int32_t to
    // get exactly four bytes.
    template <class T> static std::string Bytes(const T& v)
    {
        return std::string(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

TEST_F(ParameterFilesTest, ColourFileBytesAndTheDefaultsSwitch)
{
    CATTFigure f(10, nullptr);
    f.m_bDefaultColor = false;
    f.m_property.crColor[0] = 0x010203;
    f.m_property.dwColorExtra = 0x0A0B0C;
    f.m_property.bHollowRise = 0;
    f.SaveSettings();
    std::string bytes = ReadBytes(Cr(10));
    // The switch byte, twenty colours of four bytes, the extra colour at 81 and the hollow flag at
    // 85 make 1 + 80 + 4 + 4 = 89.
    ASSERT_EQ(bytes.size(), 89u); // code 10 carries the hollow flag
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes.substr(1, 4), Bytes(int32_t(0x010203)));
    EXPECT_EQ(bytes.substr(81, 4), Bytes(int32_t(0x0A0B0C)));
    EXPECT_EQ(bytes.substr(85, 4), Bytes(int32_t(0)));

    // Back to the defaults: only the first byte changes.
    f.m_bDefaultColor = true;
    f.SaveSettings();
    bytes = ReadBytes(Cr(10));
    ASSERT_EQ(bytes.size(), 89u);
    EXPECT_EQ(bytes[0], 1);

    // The constructor finds the first byte at 1 and shows the default colours, although the user's
    // own are still in the file.
    CATTFigure plain(10, nullptr);
    EXPECT_TRUE(plain.m_bDefaultColor);
    EXPECT_EQ(plain.m_property.crColor[0], 0x403FFFu);
    EXPECT_EQ(plain.m_property.bHollowRise, 1);
    plain.LoadSettings(true); // the dialog's "use my colours again"
    EXPECT_EQ(plain.m_property.crColor[0], 0x010203u);
    EXPECT_EQ(plain.m_property.bHollowRise, 0);
    EXPECT_TRUE(plain.m_bDefaultColor); // the byte; the caller overrides it
}

TEST_F(ParameterFilesTest, OtherCodesWriteEightyFiveBytes)
{
    CATTFigure f(12, nullptr);
    f.m_bDefaultColor = false;
    f.SaveSettings();
    // The layout is the same without the hollow flag: 1 + 80 + 4.
    EXPECT_EQ(ReadBytes(Cr(12)).size(), 85u);
}

TEST_F(ParameterFilesTest, ForcedReadOfAFileWithOnlyItsFirstByteTakesTheDefaults)
{
    WriteBytes(Cr(12), std::string(1, '\x01'));
    WriteBytes(Pr(12), std::string(1, '\x01'));
    CATTFigure f(12, nullptr);
    // These two values are neither stored nor defaults, so the forced reads have to put the
    // defaults back rather than leave the figure as it is.
    f.m_property.crColor[5] = 7;
    f.m_param.lParam[0] = 99;
    f.LoadSettings(true);
    f.LoadParam(true);
    EXPECT_TRUE(f.m_bDefaultColor);
    EXPECT_TRUE(f.m_bDefaultParam);
    EXPECT_EQ(f.m_property.crColor[5], 0xFFFFFFu);
    EXPECT_EQ(f.m_param.lParam[0], 12);
}

TEST_F(ParameterFilesTest, ParameterFileIsReadAsItStandsWhenItsPeriodsAreSound)
{
    // use-defaults 0, code word 99, then (parameter, value) x 10.
    std::string pr = std::string(1, '\0') + Bytes(int32_t(99));
    // The file comes to 1 + 4 + 10 x 12 = 125 bytes. Quarters are exact in binary, so the doubles
    // can be compared for equality.
    for (int i = 0; i < 10; ++i)
        pr += Bytes(int32_t(i == 0 ? 30 : i == 1 ? 60 : i == 2 ? 7 : 0)) + Bytes(double(i) / 4);
    WriteBytes(Pr(12), pr);
    CATTFigure f(12, nullptr);
    EXPECT_FALSE(f.m_bDefaultParam);
    EXPECT_EQ(f.m_param.dwATT, 99u); // the code word as it stands
    EXPECT_EQ(f.m_param.lParam[0], 30);
    EXPECT_EQ(f.m_param.lParam[2], 7);
    EXPECT_EQ(f.m_param.dValue[9], 9 / 4.0);

    // Saving writes the same bytes back.
    f.SaveParam();
    // This includes the code word 99, which saving does not replace with the figure's own 12.
    EXPECT_EQ(ReadBytes(Pr(12)), pr);
}

TEST_F(ParameterFilesTest, DamagedParameterFilesFallBackToTheDefaults)
{
    struct Case
    {
        const char* what;
        int32_t p0;
        size_t cut; // bytes kept; 0 = all
    } cases[] = {
        {"negative period", -5, 0},
        {"absurd period", 50'000'000, 0},
        {"file ends inside the record", 12, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pr = std::string(1, '\0') + Bytes(int32_t(12));
        for (int i = 0; i < 10; ++i)
            pr += Bytes(int32_t(i == 0 ? c.p0 : 9)) + Bytes(0.0);
        // Forty bytes hold the switch, the code word, two whole pairs and 11 bytes of the third,
        // so the file ends inside that pair's value.
        if (c.cut)
            pr.resize(c.cut);
        WriteBytes(Pr(12), pr);
        CATTFigure f(12, nullptr);
        EXPECT_TRUE(f.m_bDefaultParam);
        EXPECT_EQ(f.m_param.lParam[0], 12);
        // The file has a sound 9 here, so the 26 shows that one bad period or a cut drops the
        // whole file, not just the bad entry.
        EXPECT_EQ(f.m_param.lParam[1], 26);
    }
    // Thresholds are not periods: a negative buy level is the user's.
    std::string pr = std::string(1, '\0') + Bytes(int32_t(78));
    // The range check depends on what a parameter means: -150 is accepted as the second value of
    // code 78, while -5 as the first of code 12 is not.
    for (int i = 0; i < 10; ++i)
        pr += Bytes(int32_t(i == 1 ? -150 : 14)) + Bytes(0.0);
    WriteBytes(Pr(78), pr);
    CATTFigure cci(78, nullptr);
    EXPECT_FALSE(cci.m_bDefaultParam);
    EXPECT_EQ(cci.m_param.lParam[1], -150);
}

// A file dropped for damage is named in the log, once, with what is used instead.
TEST_F(ParameterFilesTest, DroppedFilesAreNamedInTheLog)
{
    const std::string log = PathOf("test.log");
    ASSERT_TRUE(QvSetRotatingLogFile(log.c_str(), 1 << 20));
    // The first file stops after one parameter without its value; the second has 10 of the 84
    // bytes that should follow the switch.
    const struct
    {
        const char* file;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"12.pr", std::string(1, '\0') + Bytes(int32_t(12)) + Bytes(int32_t(5)), "12.pr is cut or damaged"},
        {"12.cr", std::string(1, '\0') + std::string(10, '\x7f'), "12.cr is cut or damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(PathOf(std::string("profile/att/") + c.file), c.bytes);
        // Building the figure is enough to read the file and write the log line, so the log has to
        // be set up before this.
        CATTFigure f(12, nullptr);
        const std::string text = ReadBytes(log);
        const size_t at = text.find(c.said);
        ASSERT_NE(std::string::npos, at) << text;
        // The search starts again just behind the first hit, so a second line about the same file
        // would be found.
        EXPECT_EQ(std::string::npos, text.find(c.said, at + 1)) << "one line";
        EXPECT_NE(std::string::npos, text.find("default", at));
        // The next case uses code 12 too, so this file must be gone before its figure is built.
        std::filesystem::remove(PathOf(std::string("profile/att/") + c.file));
    }
    QvSetLogFile(nullptr);
}

TEST_F(ParameterFilesTest, WithoutTheFolderNothingIsReadOrWritten)
{
    // Saving must not create the folder, and a missing file must leave the defaults in use.
    std::filesystem::remove_all(PathOf("profile"));
    CATTFigure f(12, nullptr);
    f.m_bDefaultColor = false;
    f.SaveSettings();
    f.SaveParam();
    EXPECT_FALSE(Exists(PathOf("profile")));
    EXPECT_TRUE(f.m_bDefaultParam);
}

} // namespace
