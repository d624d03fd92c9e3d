// The after-hours download against quotesim's HTTP side: a finance table and the board list
// downloaded, inflated and put in place with their log lines; a 404, a cut transfer and a corrupt
// archive keep the old files and say so; an abort while the server stalls; day bars refused one
// second before the close and started at it; a run with nothing ticked; the automatic run writes
// PHXZLastDate and closes.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/Conversions.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/BoardScrambler.h"
#include "tools/quotesim/HttpSide.h"

namespace {

// Builds a finance table as the program stores it: a four-byte count, then the records back to
// back. Fields that are not set stay zero, so two calls with the same n give equal bytes and a
// test can compare a whole file with a fresh FinList(3).
std::string FinList(int n)
{
    std::string s(4 + (size_t)n * sizeof(KEYFINANCEDATA), '\0');
    memcpy(&s[0], &n, 4);
    for (int i = 0; i < n; ++i) {
        KEYFINANCEDATA r {};
        // The same number as the 18515 before the dot in the board text below.
        r.market = 0x4853;
        snprintf(r.code, sizeof r.code, "%d", (600000 + i) % 1000000);
        r.reportDate = 20260930;
        // Copied as bytes because a record that starts at offset 4 need not be aligned for the
        // struct.
        memcpy(&s[4 + (size_t)i * sizeof r], &r, sizeof r);
    }
    return s;
}

// A board file as stored: the text scrambled with the default key.
std::string Scrambled(std::string text)
{
    // Scrambles in place; text is a copy, so the caller's string keeps its plain form.
    ScrambleBoardBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), kDefaultBoardScrambleKey);
    return text;
}

// Each line has five fields, each ended by a semicolon. The last holds the members, each a market,
// a dot, a code and a closing colon. It may be empty, as on the second line, but its semicolon
// must be there.
const char kGoodBoards[] = "12;2;0;name;18515.600000:23123.000001:;\r\n13;1;20261231;other;;\r\n";

// The texts a control was given, in order.
std::vector<CString> g_texts;
// A window procedure is a plain function without an object, so the recorder keeps its state in
// globals.
WNDPROC g_oldProc = nullptr;

LRESULT CALLBACK RecordText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && lParam != 0)
        g_texts.push_back(CString(reinterpret_cast<LPCWSTR>(lParam)));
    // Passing the message on keeps the control working while it is being recorded.
    return CallWindowProcW(g_oldProc, hwnd, message, wParam, lParam);
}

// Runs the real dialog against a local HTTP server. The test folder holds both sides: www is what
// the server offers, Data and BKData.dat are what the program has installed. A test opens the
// dialog, ticks rows, presses the button and pumps messages until the state changes.
class PHDownloadTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        WriteSys("AutoWX=1\r\n");
        std::filesystem::create_directories(PathOf("www/stockd/App/Quotaris/Data/FinData"));
        std::filesystem::create_directories(PathOf("Data/FinData"));
        // The served files, packed as the server packs them.
        Pack("www/stockd/App/Quotaris/Data/FinData/finlist.dat.gz", FinList(3));
        Pack("www/stockd/App/Quotaris/BKData.dat.gz", Scrambled(kGoodBoards));
        // Deliberately no archive, so the ex-rights row downloads but cannot be unpacked in any
        // test that ticks it.
        WriteBytes(PathOf("www/stockd/App/Quotaris/Data/FinData/cqcx.dat.gz"), "not a gzip file");
        // Recognisable old contents let a test tell a kept file from a replaced one.
        WriteBytes(PathOf("Data/FinData/finlist.dat"), "OLD FIN");
        WriteBytes(PathOf("Data/FinData/cqcx.dat"), "OLD CQCX");
        http = std::make_unique<quotesim::HttpSide>(PathOf("www"));
        ASSERT_TRUE(http->Start());
        theApp.m_strHttpHost = QvFromUtf8(http->HostPort());
        theApp.m_strSessionParams = u"TOKEN";
        // Later than the 150000 close, so day bars are not refused unless a test turns the time
        // back.
        theApp.m_nQuoteTime = 160000;
        theApp.m_nQuoteDate = 20261214;
    }
    void TearDown() override
    {
        // The dialog goes before the server it may still be downloading from.
        dlg.reset();
        http.reset();
        theApp.m_strHttpHost.Empty();
        AppTest::TearDown();
    }
    void Pack(const std::string& to, const std::string& bytes)
    {
        WriteBytes(PathOf("pack.tmp"), bytes);
        // ZipFile leaves its result beside the source as pack.tmp.gz, and the rename then puts it
        // where the server looks, replacing an earlier one. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(CCommonFun::ZipFile(WinPath() + u"\\pack.tmp"));
        std::filesystem::rename(PathOf("pack.tmp.gz"), PathOf(to));
    }
    void Open(bool autoMode = false)
    {
        // Tests reset dlg before opening again, as the assignment would otherwise build the new
        // dialog while the old one still exists.
        dlg = std::make_unique<CPHDownloadDlg>(nullptr, autoMode);
        dlg->m_bModeless = true;
        ASSERT_TRUE(dlg->Create(IDD_PHDOWNLOAD, nullptr));
    }
    void Tick(std::initializer_list<int> ids)
    {
        // BM_SETCHECK sends no click notification, so the run has to read the boxes itself when it
        // starts.
        for (int id : ids)
            dlg->SendDlgItemMessage(id, BM_SETCHECK, BST_CHECKED, 0);
    }
    void Press(int id)
    {
        // SendMessage returns only after the handler has finished, so a test can check what the
        // press did at once, without pumping.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)dlg->GetDlgItem(id)->m_hWnd);
    }

    std::unique_ptr<quotesim::HttpSide> http;
    std::unique_ptr<CPHDownloadDlg> dlg;
};

} // namespace

TEST_F(PHDownloadTest, TablesDownloadAndGoInPlaceFailuresKeepTheOldOnes)
{
    Open();
    Tick({1032, 1033, 1035});
    Press(IDOK);
    // State 2 means the run has ended, even if a row failed, as the ex-rights row does here. State
    // 1 is a run under way; 0 follows an abort or a refused start.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }));
    const CString log = dlg->GetLog();
    EXPECT_GE(log.Find(u"[财务指标]下载完成。"), 0);
    EXPECT_GE(log.Find(u"[财务指标]更新完成。"), 0);
    EXPECT_EQ(ReadBytes(PathOf("Data/FinData/finlist.dat")), FinList(3));
    // A corrupt archive is downloaded but not put in place.
    EXPECT_GE(log.Find(u"[除权除息]更新失败"), 0);
    EXPECT_EQ(ReadBytes(PathOf("Data/FinData/cqcx.dat")), "OLD CQCX");
    EXPECT_GE(log.Find(u"[板块列表]更新完成。"), 0);
    // The board file is unpacked but stays scrambled on disk.
    EXPECT_EQ(ReadBytes(PathOf("BKData.dat")), Scrambled(kGoodBoards));
    // The token goes in the query.
    bool withToken = false;
    for (const std::string& r : http->Requests())
        withToken |= r == "GET /stockd/App/Quotaris/Data/FinData/finlist.dat.gz?params=TOKEN";
    EXPECT_TRUE(withToken);
    CString first;
    dlg->GetDlgItemText(IDOK, first);
    EXPECT_EQ(first, CString(u"完成"));

    // A 404 and a cut transfer are failures: logged with their reason, nothing replaced.
    dlg.reset();
    // The first run replaced this file, so the old contents are put back before the failures.
    WriteBytes(PathOf("Data/FinData/finlist.dat"), "OLD FIN");
    for (auto fault : {quotesim::HttpFault::NotFound, quotesim::HttpFault::Truncated}) {
        http->SetFault("/stockd/App/Quotaris/Data/FinData/finlist.dat.gz", fault);
        Open();
        Tick({1032});
        Press(IDOK);
        ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }));
        EXPECT_GE(dlg->GetLog().Find(u"[财务指标]下载失败："), 0) << QvToUtf8(dlg->GetLog());
        EXPECT_LT(dlg->GetLog().Find(u"\r\n\r\n"), 0) << QvToUtf8(dlg->GetLog()); // no blank line after it
        EXPECT_LT(dlg->GetLog().Find(u"[财务指标]更新完成。"), 0);
        EXPECT_EQ(ReadBytes(PathOf("Data/FinData/finlist.dat")), "OLD FIN");
        dlg.reset();
    }
}

TEST_F(PHDownloadTest, ABoardFileThatIsNotWholeLeavesTheOldOneInPlace)
{
    // All of these are packed properly, so the transfer works and it is the check of the contents
    // that must refuse them. The last needs its explicit length of 16: without it the string would
    // stop at the NUL after 9 characters.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain text, not scrambled", "[BOARDS]\r\n"},
        {"nothing", ""},
        {"the last line cut", Scrambled("12;2;0;name;18515.600000:;\r\n13;2;0;x;18515.6")},
        {"a letter in the id", Scrambled("1x;2;0;name;;\r\n")},
        {"four fields", Scrambled("12;2;0;name;\r\n")},
        {"a member without its market", Scrambled("12;2;0;name;600000:;\r\n")},
        {"a member not ended", Scrambled("12;2;0;name;18515.600000;\r\n")},
        {"a NUL byte", Scrambled(std::string("12;2;0;na\0me;;\r\n", 16))},
    };
    for (const auto& c : cases) {
        // Written anew each time, so one case cannot affect the next.
        WriteBytes(PathOf("BKData.dat"), Scrambled(kGoodBoards));
        Pack("www/stockd/App/Quotaris/BKData.dat.gz", c.bytes);
        Open();
        Tick({1035});
        Press(IDOK);
        ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; })) << c.what;
        EXPECT_GE(dlg->GetLog().Find(u"[板块列表]更新失败，原有数据保留。"), 0) << c.what;
        EXPECT_LT(dlg->GetLog().Find(u"[板块列表]更新完成。"), 0) << c.what;
        EXPECT_EQ(ReadBytes(PathOf("BKData.dat")), Scrambled(kGoodBoards)) << c.what;
        dlg.reset();
    }
}

TEST_F(PHDownloadTest, TheExRightsRowStartsWithItsLineAndItsStockCount)
{
    Open();
    Tick({1033});
    Press(IDOK);
    // Said and counted before its file is fetched (no quote manager here: no stocks).
    EXPECT_GE(dlg->GetLog().Find(u"<除权除息>开始下载。"), 0) << QvToUtf8(dlg->GetLog());
    CString progress;
    dlg->GetDlgItemText(1037, progress);
    EXPECT_EQ(CString(u"0 %"), progress);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }));
    // The download counts as complete although the file then fails to unpack; the two steps are
    // logged separately.
    EXPECT_GE(dlg->GetLog().Find(u"[除权除息]下载完成。"), 0);
}

TEST_F(PHDownloadTest, EachUnpackedMinuteFileIsNamedWhileItGoesInPlace)
{
    zipFile zip = zipOpen64(PathOf("fenshi.dat").c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    for (const char* entry : {"600000.min", "600001.min"}) {
        zip_fileinfo info = {};
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, entry, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6));
        zipWriteInFileInZip(zip, "m", 1);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    Open();
    HWND text = dlg->GetDlgItem(1037)->m_hWnd;
    g_texts.clear();
    g_oldProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordText)));
    // Called directly on an archive made by hand, so no download is involved.
    EXPECT_TRUE(CPHDownloadDlg::AfterPankou(dlg.get()));
    // The control gets its own procedure back before the dialog is destroyed.
    SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldProc));
    const std::vector<CString> expected = {u"正在更新本地文件600000.min，请稍候...",
                                           u"正在更新本地文件600001.min，请稍候...", u"更新本地文件结束"};
    EXPECT_EQ(expected, g_texts);
}

TEST_F(PHDownloadTest, AnAbortWhileTheServerStallsEndsTheRun)
{
    WriteBytes(PathOf("www/stockd/App/Quotaris/BKData.dat.gz"), std::string(1 << 20, 'x'));
    http->SetFault("/stockd/App/Quotaris/BKData.dat.gz", quotesim::HttpFault::Stalled);
    Open();
    Tick({1035});
    Press(IDOK);
    EXPECT_EQ(dlg->GetState(), 1);
    // The condition is never true, so this just pumps for 200 ms and lets the transfer get under
    // way before the abort.
    qvtest::PumpUntil([] { return false; }, 200);
    Press(IDCANCEL); // 中止
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetLog().Find(u"[板块列表]下载中断。") >= 0; }, 2000));
    EXPECT_EQ(dlg->GetState(), 0);
}

TEST_F(PHDownloadTest, DayBarsWaitForTheCloseAndNothingTickedFinishesAtOnce)
{
    Open();
    Press(IDOK);
    // With nothing ticked the run ends inside the press itself, so no pumping is needed.
    EXPECT_EQ(dlg->GetState(), 2);
    dlg.reset();

    qvtest::MessageBoxAnswers boxes({IDOK});
    Open();
    Tick({1059});
    theApp.m_nQuoteTime = 145959;
    Press(IDOK);
    EXPECT_EQ(dlg->GetState(), 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"请在收盘以后，再开始数据下载！");
    // The refusal left the dialog open with its tick, so the same one can be started again.
    theApp.m_nQuoteTime = 150000;
    Press(IDOK);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }));
    EXPECT_GE(dlg->GetLog().Find(u"<日K数据>开始下载。"), 0);
}

TEST_F(PHDownloadTest, TheAutomaticRunWritesTheDateAndCloses)
{
    Open(true);
    // The run starts without a press and closes only the window; the object stays with dlg.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return !::IsWindow(dlg->m_hWnd); }));
    EXPECT_EQ(theApp.m_nPHXZLastDate, 20261214);
    EXPECT_NE(ReadBytes(PathOf("config/QuotarisSys.ini")).find("PHXZLastDate=20261214"), std::string::npos);
}

// The intraday task's archive: unpacked confined to Data\\Min; one with an entry leaving the folder
// writes nothing.
TEST_F(PHDownloadTest, FenshiArchivesStayInsideDataMin)
{
    auto makeZip = [&](const char* entry, const std::string& data) {
        // Creating the archive anew drops the entry of the previous call.
        zipFile zip = zipOpen64(PathOf("fenshi.dat").c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(nullptr, zip);
        zip_fileinfo info = {};
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, entry, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6));
        zipWriteInFileInZip(zip, data.data(), (unsigned)data.size());
        zipCloseFileInZip(zip);
        zipClose(zip, nullptr);
    };
    makeZip("../x", "escaped");
    EXPECT_FALSE(CPHDownloadDlg::AfterPankou(nullptr));
    // From Data/Min the entry would land in Data/x; the next check covers a folder one level
    // higher.
    EXPECT_FALSE(Exists(PathOf("Data/x")));
    EXPECT_FALSE(Exists(PathOf("x")));
    makeZip("600000.min", "minutes");
    EXPECT_TRUE(CPHDownloadDlg::AfterPankou(nullptr));
    EXPECT_EQ(ReadBytes(PathOf("Data/Min/600000.min")), "minutes");
}
