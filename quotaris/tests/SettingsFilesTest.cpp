// Damaged settings files at start-up: each is named in the log with what was kept, kept beside as
// <name>.bad before anything saves over it, keeps its usable lines, and gives way to the defaults
// when nothing usable is left; an intact file is left as it is.
#include <filesystem>
#include <random>

#include "platform/Log.h"
#include "platform/Profile.h"
#include "quotaris/shell/SettingsFiles.h"
#include "quotaris/tests/AppFixture.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

class SettingsFilesTest : public AppTest
{
protected:
    void TearDown() override
    {
        QvSetLogFile(nullptr);
        AppTest::TearDown();
    }
    std::string Log() { return ReadBytes(PathOf("test.log")); }
};

} // namespace

TEST_F(SettingsFilesTest, DamagedFilesAreKeptBesideAndWhatIsUsableStays)
{
    const std::string favourites = "[\\SelfSelect]\r\n0.Mine=1.600000,0.000001,\r\n1.Long=1.600001,\r\n";
    struct Case
    {
        const char* file;
        std::string bytes;
        const char* logged; // the log's words after the file's name
        bool stays;         // the file is still there (its usable lines)
    } cases[] = {
        {"QuotarisSys.ini", std::string(4096, '\0'), "nothing usable was left, the defaults are used", false},
        {"QuotarisSelf.ini", favourites + RandomBytes(300, 1), "kept 2 values in 1 sections", true},
        {"QuotarisSelf.ini", RandomBytes(2000, 2), "nothing usable was left, the defaults are used", false},
        {"Registry.ini", std::string(1024, '\0') + "\r\n[Software]\r\nkey=1\r\n", "kept 1 values in 1 sections", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.logged);
        const std::string path = PathOf(std::string("config/") + c.file);
        std::filesystem::remove(path + ".bad");
        WriteBytes(path, c.bytes);
        QvSetLogFile(PathOf("test.log").c_str());
        CheckSettingsFiles(WinPath());
        QvSetLogFile(nullptr);
        EXPECT_EQ(c.bytes, ReadBytes(path + ".bad"));
        EXPECT_EQ(c.stays, std::filesystem::exists(path));
        const std::string line = std::string("config\\") + c.file + " is damaged";
        const std::string log = Log();
        const size_t at = log.rfind(line);
        ASSERT_NE(std::string::npos, at) << log;
        EXPECT_NE(std::string::npos, log.find(c.logged, at)) << log;
        std::filesystem::remove(PathOf("test.log"));
        // The next check finds a clean file, or none.
        CheckSettingsFiles(WinPath());
        EXPECT_FALSE(std::filesystem::exists(PathOf("test.log")));
    }
    // What was kept reads as before the damage.
    WCHAR value[256] = {};
    WriteBytes(PathOf("config/QuotarisSelf.ini"), favourites + RandomBytes(300, 1));
    CheckSettingsFiles(WinPath());
    GetPrivateProfileStringW(u"\\SelfSelect", u"1.Long", u"", value, 256, WinPath() + u"\\config\\QuotarisSelf.ini");
    EXPECT_EQ(CString(u"1.600001,"), CString(value));
}

TEST_F(SettingsFilesTest, IntactFilesAreLeftAlone)
{
    const std::string sys =
        "; the user's servers\r\n[\\SysParam]\r\nServerIp=127.0.0.1\r\nPort=7709\r\n\r\n[\\Other]\r\n";
    WriteBytes(PathOf("config/QuotarisSys.ini"), sys);
    CheckSettingsFiles(WinPath());
    EXPECT_EQ(sys, ReadBytes(PathOf("config/QuotarisSys.ini")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("config/QuotarisSys.ini.bad")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("config/QuotarisSelf.ini")));
}
