// The main road's start-up pieces: the update program renewed only when a signed manifest vouches
// for it; when the after-hours download is due or offered; the built-in pages' address base; the
// news icons.
#include <filesystem>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/FileSystem.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/FrameSchedule.h"
#include "quotaris/tests/AppFixture.h"

namespace {

// Lays out a small installation for each test: an empty Update folder, a public key in the
// settings and a pretended module path. The update helper is a global that outlives a test, so it
// is reset both before and after.
class MainRoadTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qv::SetModuleFileNameForTests(std::u16string(WinPathU16()) + u"\\Quotaris");
        g_UpdateHelper.Reset();
        std::filesystem::create_directories(PathOf("Update"));
        // This is the public half of update.key, so a manifest signed with update.key verifies and
        // one signed with other.key does not.
        WriteSys("UpdatePublicKey=" + pwtest::Trimmed(pwtest::KeyFile("update.pub")) + "\r\n");
    }
    void TearDown() override
    {
        qv::SetModuleFileNameForTests(u"");
        g_UpdateHelper.Reset();
        AppTest::TearDown();
    }
    // The installed manifest naming the update program by its hash, signed with a key.
    void Manifest(const std::string& program, const char* key)
    {
        // The hash comes from the program passed in, not from the staged file, so a test can stage
        // bytes that differ from the ones the manifest lists.
        const std::string text = pwtest::ManifestText({{"a.dll", 1, "", "", "a"}, {"Update.exe", 2, "", "", program}});
        WriteBytes(PathOf("Patchwell.ini"), text);
        WriteBytes(PathOf("Patchwell.ini.sig"), pwtest::Sign(text, pwtest::KeyFile(key)));
    }
};

TEST_F(MainRoadTest, TheStagedUpdateProgramMovesOnlyWhenASignedManifestVouchesForIt)
{
    const std::string next = "#!/bin/sh\necho next\n";
    // Nothing staged: nothing moves.
    WriteBytes(PathOf("Update.exe"), "old");
    // The Update folder exists from SetUp but is empty, and no manifest has been written yet.
    EXPECT_FALSE(CQuotarisApp::MoveStagedUpdateProgram(WinPath()));
    EXPECT_EQ("old", ReadBytes(PathOf("Update.exe")));

    struct Case
    {
        const char* what;
        std::string staged;
        const char* key;
        bool moves;
    };
    // The accepted case has to stay last. The rename check after the loop writes no manifest of
    // its own and relies on the valid one left here; after a refused case it would return false
    // because of the manifest and no longer test the rename.
    const Case cases[] = {
        {"altered after signing", next + "rm -rf\n", "update.key", false},
        {"signed by another key", next, "other.key", false},
        {"vouched for", next, "update.key", true},
    };
    for (const Case& c : cases) {
        WriteBytes(PathOf("Update.exe"), "old");
        WriteBytes(PathOf("Update/Update.exe"), c.staged);
        Manifest(next, c.key);
        EXPECT_EQ(c.moves, CQuotarisApp::MoveStagedUpdateProgram(WinPath())) << c.what;
        EXPECT_EQ(c.moves ? c.staged : "old", ReadBytes(PathOf("Update.exe"))) << c.what;
        // A move takes the staged file away, while a refusal leaves it where it was.
        EXPECT_EQ(!c.moves, std::filesystem::exists(PathOf("Update/Update.exe"))) << c.what;
    }

    // Vouched for, but the rename fails (the installed copy may not be replaced): both stay.
    WriteBytes(PathOf("Update/Update.exe"), next);
    WriteBytes(PathOf("Update.exe"), "old");
    // On POSIX a plain rename succeeds over a read-only file, because only the directory's
    // permissions count, so the refusal has to come from the called code.
    std::filesystem::permissions(PathOf("Update.exe"), std::filesystem::perms::owner_read);
    EXPECT_FALSE(CQuotarisApp::MoveStagedUpdateProgram(WinPath()));
    std::filesystem::permissions(PathOf("Update.exe"), std::filesystem::perms::owner_all);
    EXPECT_EQ("old", ReadBytes(PathOf("Update.exe")));
    EXPECT_EQ(next, ReadBytes(PathOf("Update/Update.exe")));
}

// Clock times are HHMM numbers, so minutes cannot simply be added: every full hour among them
// needs 40 more. 75 minutes hold one hour, and 1575 becomes 1615; 30 minutes hold none, and 1530
// stands. The time must be strictly later than the result.
TEST(FrameSchedule, TheAutomaticDownloadWaitsForItsMinutesAfterTheClose)
{
    struct Case
    {
        bool autoOn, connected;
        // last and trade are dates as YYYYMMDD numbers; when they are equal the day's download is
        // done.
        int last, trade, hhmm, minutes;
        bool due;
    };
    const Case cases[] = {
        {true, true, 20261210, 20261211, 1616, 75, true},  // 1500 + 75 + 40 = 1615
        {true, true, 20261210, 20261211, 1615, 75, false}, // not later than 16:15
        {true, true, 20261210, 20261211, 1531, 30, true},   {true, true, 20261210, 20261211, 1530, 30, false},
        {true, true, 20261211, 20261211, 2300, 30, false},  // today's data are in
        {false, true, 20261210, 20261211, 2300, 30, false}, // automatic download off
        {true, false, 20261210, 20261211, 2300, 30, false}, // offline
        {true, true, 20261210, 20261211, 1741, 120, true},  // 1500 + 120 + 80 = 1700
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.due, AfterHoursDownloadDue(c.autoOn, c.connected, c.last, c.trade, c.hhmm, c.minutes))
            << c.hhmm << " " << c.minutes;
}

// Unlike the automatic download, the offer has no on/off switch and no adjustable delay: the limit
// is fixed at 1530, which itself is still too early.
TEST(FrameSchedule, ClosingOffersTheDownloadAfterHalfPastThreeOnWeekdays)
{
    struct Case
    {
        bool connected;
        // weekDay counts from 1 for Sunday to 7 for Saturday. It is passed separately and not
        // worked out from trade, which is why one date can appear with several weekdays.
        int last, trade, hhmm, weekDay;
        bool offered;
    };
    const Case cases[] = {
        {true, 20261210, 20261211, 1531, 6, true},   // Friday 15:31
        {true, 20261210, 20261211, 2359, 2, true},   // Monday before midnight
        {true, 20261210, 20261211, 1530, 6, false},  // 15:30 itself
        {true, 20261210, 20261211, 1700, 7, false},  // Saturday
        {true, 20261210, 20261211, 1700, 1, false},  // Sunday
        {true, 20261211, 20261211, 1700, 4, false},  // downloaded already
        {false, 20261210, 20261211, 1700, 4, false}, // offline
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offered, AfterHoursOfferAtClose(c.connected, c.last, c.trade, c.hhmm, c.weekDay))
            << c.hhmm << " day " << c.weekDay;
}

TEST_F(MainRoadTest, BuiltInPagesAreAddressedThroughTheProgramsModule)
{
    EXPECT_EQ(CString(u"res://") + WinPath() + u"\\Quotaris/", ResourceUrl());
}

TEST_F(MainRoadTest, TheNewsIconsAreTwelvePixelImagesOfBitmap130)
{
    // The resources have to be registered before InitAppResources loads the images from them.
    QuotarisRegisterResources();
    ASSERT_TRUE(theApp.InitAppResources());
    EXPECT_EQ(4, theApp.m_imgSmall.GetImageCount());
    // Starting from zero makes a failed GetIconSize show up as a wrong size.
    int cx = 0, cy = 0;
    theApp.m_imgSmall.GetIconSize(&cx, &cy);
    EXPECT_EQ(12, cx);
    EXPECT_EQ(12, cy);
}

} // namespace
