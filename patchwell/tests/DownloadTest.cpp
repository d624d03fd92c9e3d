// One download against quotesim's HTTP side: each fault gives its text and leaves no file under
// the final name; a verified file or archive entry takes its name only when whole and checked;
// a cancel ends even a stalled transfer and is not a success; archives are vetted entry by entry.
#include <gtest/gtest.h>

#include <thread>

#include "patchwell/UpdateDownload.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/Conversions.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "testing/DiskSyncRecorder.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"

using namespace pwtest;
using quotesim::HttpFault;

namespace {

class DownloadTest : public UpdateFixture
{
protected:
    // Takes the server name and the local path relative to the fixture's folders. It passes no
    // window, so these tests look at the result, the error text and the files alone.
    bool Fetch(const std::string& rel, const std::string& local, CString& error, bool unpack = false,
               const UpdateFileCheck* check = nullptr, HANDLE cancel = 0)
    {
        DWORD bytes = 0;
        return DownloadUpdateFile(QvFromUtf8(PathOf(local)), error, 0, cancel, QvFromUtf8(Url(rel)), bytes, unpack,
                                  nullptr, check);
    }
};

// One row of the fault table: ok is both the expected result and whether the final file may exist,
// and text is the exact error, empty on success.
struct FaultCase
{
    HttpFault fault;
    bool ok;
    const char16_t* text;
};

TEST_F(DownloadTest, ServerFaultsGiveTheirTextsAndNoFile)
{
    const std::string body(300000, 'q');
    ServerFile("a.dll", body);
    // A refused request and a transfer that breaks off have different texts, so the rows also pin
    // down which of the two was recognised. A missing length alone is no error.
    const FaultCase cases[] = {
        {HttpFault::None, true, u""},
        {HttpFault::NoLength, true, u""},
        {HttpFault::NotFound, false, u"无法下载升级文件，升级中止!"},
        {HttpFault::Truncated, false, u"下载时网络出现错误，升级中断!"},
        {HttpFault::CloseMidBody, false, u"下载时网络出现错误，升级中断!"},
    };
    for (const FaultCase& c : cases) {
        m_http->SetFault("/Patchwell/a.dll", c.fault);
        // The successful rows leave the file behind; without this removal the later checks that it
        // is absent would fail.
        std::filesystem::remove(PathOf("Update/a.dll"));
        CString error;
        EXPECT_EQ(Fetch("a.dll", "Update/a.dll", error), c.ok) << int(c.fault);
        EXPECT_EQ(error, CString(c.text)) << int(c.fault);
        EXPECT_EQ(Exists(PathOf("Update/a.dll")), c.ok) << int(c.fault);
        EXPECT_FALSE(Exists(PathOf("Update/a.dll.part"))) << int(c.fault);
        if (c.ok) {
            EXPECT_EQ(ReadBytes(PathOf("Update/a.dll")), body);
        }
    }
    // A file the server does not have, with no fault set, must give the same text as the NotFound
    // row.
    CString error;
    EXPECT_FALSE(Fetch("missing.dll", "Update/missing.dll", error));
    EXPECT_EQ(error, CString(u"无法下载升级文件，升级中止!"));
}

TEST_F(DownloadTest, AWrongHashOrAnOversizedFileIsRefused)
{
    ServerFile("a.dll", "real bytes");
    // The hash is well formed but belongs to other content, so the refusal comes from the
    // comparison and not from parsing.
    UpdateFileCheck wrong {u"a.dll", QvFromUtf8(Sha256Hex("other bytes"))};
    CString error;
    EXPECT_FALSE(Fetch("a.dll", "Update/a.dll", error, false, &wrong));
    EXPECT_EQ(error, CString(u"非常抱歉，升级文件校验失败，升级中止!"));
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));

    // Announced over the limit, and received over it without an announcement.
    WriteSettings(Trimmed(KeyFile("update.pub")), "UpdateMaxBytes=5\r\n");
    // The body is 10 bytes against a limit of 5. No check is passed here, so the refusal rests on
    // the size alone.
    for (HttpFault f : {HttpFault::None, HttpFault::NoLength}) {
        m_http->SetFault("/Patchwell/a.dll", f);
        EXPECT_FALSE(Fetch("a.dll", "Update/a.dll", error));
        EXPECT_EQ(error, CString(u"升级文件超出允许的大小，升级中止!"));
        EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    }
}

// A downloaded file and an unpacked entry are on the disk before they take their names: a power
// loss never leaves an empty file under the name of a verified one.
TEST_F(DownloadTest, AFileAndAnUnpackedEntryReachTheDiskBeforeTheyTakeTheirNames)
{
    // Returns at the first rename onto the target, with true only if a sync of the same ".part"
    // file came earlier in the list. A list without that rename gives false, so a file written
    // straight to its final name fails as well.
    auto syncedBeforeRename = [](const std::vector<std::string>& events, const std::string& target) {
        const std::string part = target + ".part";
        bool synced = false;
        for (const std::string& e : events) {
            if (e == "sync " + part)
                synced = true;
            if (e == "rename " + part + " -> " + target)
                return synced;
        }
        return false;
    };
    ServerFile("a.dll", "real bytes");
    CString error;
    {
        // The recorder lives only in this block and is gone before the second download starts its
        // own.
        qvtest::DiskSyncRecorder disk;
        ASSERT_TRUE(Fetch("a.dll", "Update/a.dll", error)) << QvToUtf8(error);
        EXPECT_TRUE(syncedBeforeRename(disk.Events(), PathOf("Update/a.dll")));
    }
    std::filesystem::create_directories(PathOf("Update/plug"));
    MakeZip(PathOf("server/Patchwell/plug/x.zip"), {{"x.dll", "the entry"}});
    // Name and hash are those of the entry inside the archive, not of the zip file that is
    // fetched.
    UpdateFileCheck check {u"x.dll", QvFromUtf8(Sha256Hex("the entry"))};
    {
        qvtest::DiskSyncRecorder disk;
        ASSERT_TRUE(Fetch("plug/x.zip", "Update/plug/x.zip", error, true, &check)) << QvToUtf8(error);
        EXPECT_TRUE(syncedBeforeRename(disk.Events(), PathOf("Update/plug/x.dll")));
    }
}

TEST_F(DownloadTest, CancelEndsASlowOrStalledTransferWithoutSuccess)
{
    ServerFile("big.dll", std::string(2 << 20, 'b'));
    for (HttpFault f : {HttpFault::Slow, HttpFault::Stalled}) {
        m_http->SetFault("/Patchwell/big.dll", f, 50);
        // A manual-reset event, initially unset: once signalled it stays so, and each later look
        // at it during the transfer still sees the cancel.
        HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Fetch blocks this thread, so the cancel has to come from another one, 300 ms into the
        // transfer.
        std::thread later([cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SetEvent(cancel);
        });
        // Starts non-empty to prove that the download clears it: a cancel is told from a fault by
        // a false result with an empty text.
        CString error = u"x";
        EXPECT_FALSE(Fetch("big.dll", "Update/big.dll", error, false, nullptr, cancel));
        // Joined before the handle is closed, so SetEvent cannot run on a closed handle.
        later.join();
        EXPECT_TRUE(error.IsEmpty());
        EXPECT_FALSE(Exists(PathOf("Update/big.dll")));
        EXPECT_FALSE(Exists(PathOf("Update/big.dll.part")));
        CloseHandle(cancel);
    }
}

// One archive and its expected outcome; what only labels the row in failure messages.
struct ZipCase
{
    const char* what;
    std::vector<ZipEntry> entries;
    bool ok;
};

TEST_F(DownloadTest, ArchivesYieldOnlyTheListedVerifiedEntry)
{
    const std::string want = "the listed file";
    // The three rows with a bad path also hold a valid x.dll, so they show that one bad name
    // refuses the whole archive. A ZipEntry's third value is a Unix mode, where 0120777 is a
    // symbolic link and 0100644 a regular file, and the fourth asks for encryption. The bomb
    // unpacks to 8 MiB, eight times the limit of 1048576 set below, while its zeros compress to
    // very little.
    const ZipCase cases[] = {
        {"several entries", {{"readme.txt", "r"}, {"x.dll", want}, {"y.dll", "y"}}, true},
        {"dot-dot", {{"../x.dll", want}, {"x.dll", want}}, false},
        {"absolute", {{"/tmp/x.dll", want}, {"x.dll", want}}, false},
        {"backslash escape", {{"a\\..\\..\\x.dll", want}, {"x.dll", want}}, false},
        {"a link", {{"x.dll", "/etc/passwd", 0120777}}, false},
        {"encrypted", {{"x.dll", want, 0100644, true}}, false},
        {"a bomb", {{"x.dll", std::string(8 << 20, '\0')}}, false},
        {"none", {}, false},
        {"listed one missing", {{"other.dll", want}}, false},
        {"wrong bytes", {{"x.dll", "not it"}}, false},
    };
    WriteSettings(Trimmed(KeyFile("update.pub")), "UpdateMaxBytes=1048576\r\n");
    std::filesystem::create_directories(PathOf("Update/plug"));
    for (const ZipCase& c : cases) {
        MakeZip(PathOf("server/Patchwell/plug/x.zip"), c.entries);
        // The first row succeeds and leaves x.dll, which would otherwise spoil the checks of the
        // rows after it.
        std::filesystem::remove(PathOf("Update/plug/x.dll"));
        // The expected hash is the same in every row; only the archive changes.
        UpdateFileCheck check {u"x.dll", QvFromUtf8(Sha256Hex(want))};
        CString error;
        EXPECT_EQ(Fetch("plug/x.zip", "Update/plug/x.zip", error, true, &check), c.ok)
            << c.what << " " << QvToUtf8(error);
        EXPECT_EQ(Exists(PathOf("Update/plug/x.dll")), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(ReadBytes(PathOf("Update/plug/x.dll")), want);
        }
        // Nothing else lands anywhere, and the archive is gone either way.
        EXPECT_FALSE(Exists(PathOf("Update/plug/x.zip"))) << c.what;
        EXPECT_FALSE(Exists(PathOf("Update/plug/readme.txt"))) << c.what;
        EXPECT_FALSE(Exists(PathOf("Update/x.dll"))) << c.what;
        EXPECT_FALSE(Exists(PathOf("x.dll"))) << c.what;
    }
}

} // namespace

namespace {

// Progress reaches the dialog as posts, coalesced so that a fast transfer cannot flood its queue
// while it sleeps: one range, positions at most every 64 KiB (or 100 ms), and the last one.
TEST_F(DownloadTest, ProgressPostsAreCoalescedAndEndAtTheLength)
{
    const size_t size = 4 << 20;
    ServerFile("a.dll", std::string(size, 'p'));
    qvtest::MessageRecorder recorder;
    HWND window = recorder.Create();
    CString error;
    DWORD bytes = 0;
    ASSERT_TRUE(DownloadUpdateFile(QvFromUtf8(PathOf("Update/a.dll")), error, window, 0, QvFromUtf8(Url("a.dll")),
                                   bytes, FALSE, nullptr));
    // Posted messages wait in the queue until it is pumped; without this the recorder would have
    // nothing to show for them.
    qvtest::PumpMessages();
    std::vector<WPARAM> positions;
    int ranges = 0;
    for (const qvtest::RecordedMsg& m : recorder.MessagesOf(window)) {
        // The range message carries the total in lParam, the position message its byte count in
        // wParam.
        if (m.message == WM_UPDATE_SETRANGE) {
            ++ranges;
            EXPECT_EQ(m.lParam, LPARAM(size));
        } else if (m.message == WM_UPDATE_SETPOS) {
            positions.push_back(m.wParam);
        }
    }
    EXPECT_EQ(ranges, 1);
    ASSERT_FALSE(positions.empty());
    // For 4 MiB this is 4194304 / 65536 + 2 = 66 positions at most.
    EXPECT_LE(positions.size(), size / 65536 + 2);
    // The last position must be the full size, even when the final piece is too small to earn a
    // post by the 64 KiB step.
    EXPECT_EQ(positions.back(), WPARAM(size));
    EXPECT_EQ(bytes, DWORD(size));
}

} // namespace
