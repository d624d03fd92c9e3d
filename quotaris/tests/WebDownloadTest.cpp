// The HTTP request manager and the downloader against quotesim's HTTP side: the queue's bounds,
// the four stage posts of every job (failures included), storing and resuming files with the
// head count rewritten by kind, and a host that cannot be reached still ending every job.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Handles.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/HTTPDataMng.h"
#include "quotaris/shell/HTTPDownloader.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "tickvault/EngineKinds.h"
#include "tools/quotesim/HttpSide.h"

namespace {

struct Post
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// RecordProc fills this on the thread that made the window and pumps its messages, so it needs no
// lock. The counter is atomic because a job's callback may run on another thread.
std::vector<Post> g_posts;
std::atomic<int> g_callbacks {0};

LRESULT CALLBACK RecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range test takes in the downloader's progress posts too, so their message numbers must
    // lie between WM_PHXZ_RANGE and WM_PHXZ_DONE.
    if (message == WM_COM_STATUS || (message >= WM_PHXZ_RANGE && message <= WM_PHXZ_DONE)) {
        g_posts.push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Callback() { ++g_callbacks; }

HWND MakeRecorder()
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = &RecordProc;
    wc.lpszClassName = u"WebDownloadRecorder";
    // The result is ignored on purpose of reuse: from the second test on the class exists already,
    // registering fails, and the window is made from the first registration.
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"WebDownloadRecorder", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
}

// Pumps until `done` holds, then once more for what its last step left queued.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    if (!qvtest::PumpUntil(done, ms))
        return false;
    qvtest::PumpMessages();
    return true;
}

std::string Records(uint32_t head, size_t headSize, size_t count, size_t recordSize)
{
    // The filler depends on the position and repeats every 23 bytes, which fits neither the
    // 24-byte nor the 32-byte records, so a resume at a wrong offset shows up in the comparison.
    std::string s(headSize + count * recordSize, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char('a' + i % 23);
    // The count takes the last four bytes of the head: offset 4 for a head of 8, offset 0 for a
    // head of 4. A shorter head would write before the buffer.
    memcpy(&s[headSize - 4], &head, 4);
    return s;
}

class WebDownloadTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        std::filesystem::create_directories(PathOf("www/d"));
        m_http = std::make_unique<quotesim::HttpSide>(PathOf("www"));
        ASSERT_TRUE(m_http->Start());
        m_hWnd = MakeRecorder();
        g_posts.clear();
        g_callbacks = 0;
    }
    void TearDown() override
    {
        // The manager stops first, while the recorder window and the server that its running job
        // may still use exist.
        CHTTPDataMng::Release();
        DestroyWindow(m_hWnd);
        m_http.reset();
        AppTest::TearDown();
    }
    CString Local(const char* name) { return WinPath() + u"\\" + QvFromUtf8(name); }
    ssCmdUI Job(const char* path, const char* file, int kind, int newFile)
    {
        ssCmdUI job;
        job.hWnd = m_hWnd;
        job.nType = kind;
        job.strURL = QvFromUtf8(path);
        // A null file name becomes an empty path, which means a job without a local file.
        job.strFile = file ? Local(file) : CString();
        job.bNewFile = newFile;
        job.pfnCallback = &Callback;
        return job;
    }
    std::vector<LPARAM> Stages()
    {
        std::vector<LPARAM> out;
        for (const Post& p : g_posts)
            if (p.message == WM_COM_STATUS)
                out.push_back(p.lParam);
        return out;
    }

    std::unique_ptr<quotesim::HttpSide> m_http;
    HWND m_hWnd = 0;
};

} // namespace

TEST(HTTPCmdQueue, HoldsCapacityLessOneAndOneJobOfKindEight)
{
    CHTTPCmdQueue q(800);
    ssCmdUI eight;
    eight.nType = REQTYPE_F10;
    q.PutCmd(eight);
    q.PutCmd(eight); // dropped: one of kind 8 waits already
    EXPECT_EQ(q.GetCount(), 1);
    ssCmdUI got;
    ASSERT_EQ(q.GetCmd(got), 1);
    EXPECT_EQ(got.nType, 8);
    q.PutCmd(eight); // the first was taken: this one is queued
    EXPECT_EQ(q.GetCount(), 1);
    ssCmdUI other;
    // One job of kind 8 is waiting, so the loop's own job 8 is dropped and the rest fill up behind
    // it. The queue reaches 799 at i = 798; the last 101 jobs are dropped without blocking the
    // caller.
    for (int i = 0; i < 900; ++i) {
        other.nType = i;
        q.PutCmd(other);
    }
    EXPECT_EQ(q.GetCount(), 799);
    ASSERT_EQ(q.GetCmd(got), 1);
    EXPECT_EQ(got.nType, 8); // first in, first out
    ASSERT_EQ(q.GetCmd(got), 1);
    EXPECT_EQ(got.nType, 0);
    // Empty: GetCmd gives up after its 200 ms.
    CHTTPCmdQueue empty;
    EXPECT_EQ(empty.GetCmd(got), 0);
}

TEST_F(WebDownloadTest, JobsPostTheirStagesStoreAndResumeFiles)
{
    // The files are 8 + 100 * 24 = 2408, 4 + 50 * 32 = 1604 and 4 + 70 * 24 = 1684 bytes. Their
    // head count is all ones, so a rewritten count cannot be mistaken for the served one.
    const std::string whole = Records(0xFFFFFFFFu, 8, 100, 24); // kind 1: count at 4
    const std::string two = Records(0xFFFFFFFFu, 4, 50, 32);    // kind 2: count at 0
    const std::string five = Records(0xFFFFFFFFu, 4, 70, 24);   // kind 5
    WriteBytes(PathOf("www/d/k1.dat"), whole);
    WriteBytes(PathOf("www/d/k2.dat"), two);
    WriteBytes(PathOf("www/d/k5.dat"), five);
    WriteBytes(PathOf("www/d/nolen.dat"), whole);
    WriteBytes(PathOf("www/d/big.html"), std::string(5000, 'x'));
    m_http->SetFault("/d/nolen.dat", quotesim::HttpFault::NoLength);
    m_http->SetFault("/d/k5.dat", quotesim::HttpFault::Truncated);
    m_http->SetRedirect("/d/moved", "/d/k2.dat");
    // Partial local files to resume; one already whole, with other bytes of the same length.
    WriteBytes(PathOf("r1.dat"), whole.substr(0, 500));
    WriteBytes(PathOf("r2.dat"), two.substr(0, 100));
    WriteBytes(PathOf("same.dat"), std::string(two.size(), 'z'));
    WriteBytes(PathOf("r5.dat"), five.substr(0, 10));
    WriteBytes(PathOf("empty.dat"), "");

    // Set before the first Instance call, because the manager takes its host from here when it is
    // made.
    theApp.m_strHttpHost = QvFromUtf8(m_http->HostPort());
    CHTTPDataMng* mng = CHTTPDataMng::Instance();
    ASSERT_EQ(mng->GetHost(), theApp.m_strHttpHost);

    struct Row
    {
        const char* path;
        const char* file;
        int kind, newFile;
        std::vector<LPARAM> stages;
        std::string expected; // the local file afterwards ("" : not there)
    };
    // The expected files after a resume differ from the served ones in the count alone, which is
    // worked out from the length: (2408 - 8) / 24 = 100 and (1604 - 4) / 32 = 50.
    std::string k1 = whole;
    uint32_t n = 100;
    memcpy(&k1[4], &n, 4);
    std::string k2 = two;
    n = 50;
    memcpy(&k2[0], &n, 4);
    const std::vector<Row> rows = {
        {"/d/k1.dat", "new1.dat", 1, 1, {10, 40, 70, 90}, whole},                         // anew: no head rewrite
        {"/d/k1.dat", "r1.dat", 1, 0, {10, 40, 70, 90}, k1},                              // resumed: n at offset 4
        {"/d/k2.dat", "r2.dat", 2, 0, {10, 40, 70, 90}, k2},                              // n at offset 0
        {"/d/k2.dat", "same.dat", 2, 0, {10, 40, 90}, std::string(two.size(), 'z')},      // N == L: nothing read
        {"/d/k2.dat", "empty.dat", 2, 0, {10, 40, 70, 90}, k2},                           // empty: from the start
        {"/d/nolen.dat", "nolen.dat", 1, 0, {10, 40, 70, 90}, whole},                     // no length: no rewrite
        {"/d/k5.dat", "r5.dat", 5, 0, {10, 40, 70, 90}, five.substr(0, five.size() / 2)}, // short: no rewrite
        {"/d/missing", "missing.dat", 1, 1, {10, 40, 90}, ""},                            // 404: no file
        {"/d/moved", "moved.dat", 2, 1, {10, 40, 70, 90}, two},                           // a redirect is followed
    };
    // Jobs run one at a time, so the posts gathered since the clear belong to the current row.
    for (const Row& row : rows) {
        g_posts.clear();
        const int before = g_callbacks;
        mng->PutCmd(Job(row.path, row.file, row.kind, row.newFile));
        // Waits for both the callback and the posts, as they reach the test by different ways and
        // either may come last.
        ASSERT_TRUE(PumpUntil([&] { return g_callbacks == before + 1 && Stages().size() == row.stages.size(); }))
            << row.path << " " << row.file;
        EXPECT_EQ(Stages(), row.stages) << row.file;
        // The text is read through the pointer after the post was handled, so the sender must keep
        // it in storage that outlives the job.
        for (const Post& p : g_posts)
            if (p.lParam == 90) {
                EXPECT_EQ(CString(reinterpret_cast<LPCWSTR>(p.wParam)), CString(u"正在处理认证信息"));
            }
        if (row.expected.empty())
            EXPECT_FALSE(Exists(PathOf(row.file))) << row.file;
        else {
            const std::string got = ReadBytes(PathOf(row.file));
            EXPECT_EQ(got.size(), row.expected.size()) << row.file;
            EXPECT_TRUE(got == row.expected) << row.file;
        }
    }
    // No local file: only the first block is read; AddRequest builds such a job.
    g_posts.clear();
    // AddRequest is given no callback, so the end of the job is told by its third stage post.
    EXPECT_TRUE(mng->AddRequest(m_hWnd, u"/d/big.html", 3));
    ASSERT_TRUE(PumpUntil([&] { return Stages().size() == 3; }));
    EXPECT_EQ(Stages(), (std::vector<LPARAM> {10, 40, 90}));
    // A job whose window was closed still runs.
    const int before = g_callbacks;
    ssCmdUI gone = Job("/d/k2.dat", "gone.dat", 2, 1);
    // A handle that belongs to no window. The posts reach nobody, so the callback is the one sign
    // that the job ran to its end.
    gone.hWnd = (HWND)0x7FFF0001u;
    mng->PutCmd(gone);
    ASSERT_TRUE(PumpUntil([&] { return g_callbacks == before + 1; }));
    EXPECT_EQ(ReadBytes(PathOf("gone.dat")), two);
}

TEST_F(WebDownloadTest, AHostThatCannotBeReachedStillEndsEveryJob)
{
    qvtest::MessageBoxAnswers boxes({IDOK});
    for (const char* host : {"127.0.0.1:1", ""}) {
        theApp.m_strHttpHost = QvFromUtf8(host);
        CHTTPDataMng* mng = CHTTPDataMng::Instance();
        g_posts.clear();
        const int before = g_callbacks;
        // Three jobs are queued at once to show that a failed one does not hold up those behind
        // it.
        for (int i = 0; i < 3; ++i)
            mng->PutCmd(Job("/d/k1.dat", "x.dat", 1, 1));
        ASSERT_TRUE(PumpUntil([&] { return g_callbacks == before + 3; })) << host;
        // Stages 40 and 70 are left out when there is no connection, but the first and last still
        // come. The pairs do not mix, so the jobs run one after another.
        EXPECT_EQ(Stages(), (std::vector<LPARAM> {10, 90, 10, 90, 10, 90})) << host;
        // Without this the next round would get the same manager with the old host.
        CHTTPDataMng::Release();
    }
    // The unparsable host is shown once, not per job.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"AfxParseURL Failed!");
}

TEST_F(WebDownloadTest, StoppingTheManagerEndsAWaitingJobAtOnce)
{
    WriteBytes(PathOf("www/d/slow.dat"), std::string(1 << 20, 's'));
    m_http->SetFault("/d/slow.dat", quotesim::HttpFault::Stalled);
    theApp.m_strHttpHost = QvFromUtf8(m_http->HostPort());
    CHTTPDataMng::Instance()->PutCmd(Job("/d/slow.dat", "slow.dat", 1, 1));
    // The third stage means the job is past its answer's head and waiting for a body that does not
    // come, the state in which a stop could hang.
    ASSERT_TRUE(PumpUntil([&] { return Stages().size() >= 3; }));
    auto t0 = std::chrono::steady_clock::now();
    CHTTPDataMng::Release();
    // The limit is far above what a prompt stop needs and still shows a Release that waits for a
    // network timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
}

TEST_F(WebDownloadTest, TheDownloaderReportsRangeProgressAndItsResult)
{
    WriteBytes(PathOf("www/d/f.gz"), std::string(300000, 'f'));
    WriteBytes(PathOf("www/d/t.gz"), std::string(300000, 't'));
    m_http->SetFault("/d/t.gz", quotesim::HttpFault::Truncated);
    m_http->SetFault("/d/n.gz", quotesim::HttpFault::NoLength);
    WriteBytes(PathOf("www/d/n.gz"), std::string(1000, 'n'));
    // The target pattern's %s stands for the program's folder, so pointing that at the test folder
    // makes the file appear as out.gz there.
    theApp.m_strAppDir = WinPath();
    // A manual-reset event shared by the downloads below. Once set it stays set, so the aborted
    // download has to come last.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Row
    {
        const char* path;
        WPARAM result;
        bool range;
    };
    // The range post needs a length from the server: the truncated file announces one and fails
    // for being short, while the file without a length sends no range and still succeeds.
    for (Row row : {Row {"/d/f.gz", PHXZ_DONE_OK, true}, Row {"/d/t.gz", PHXZ_DONE_FAILED, true},
                    Row {"/d/missing.gz", PHXZ_DONE_FAILED, false}, Row {"/d/n.gz", PHXZ_DONE_OK, false}}) {
        g_posts.clear();
        CString url;
        url.Format(u"http://%s%s?params=SECRET", (LPCWSTR)QvFromUtf8(m_http->HostPort()),
                   (LPCWSTR)QvFromUtf8(row.path));
        CHTTPDownloader d(url, u"%s\\out.gz", stop);
        d.AddNotifyWnd(m_hWnd);
        ASSERT_TRUE(d.Start());
        ASSERT_TRUE(PumpUntil([&] { return !g_posts.empty() && g_posts.back().message == WM_PHXZ_DONE; })) << row.path;
        EXPECT_EQ(g_posts.back().wParam, row.result) << row.path;
        int ranges = 0, progress = 0;
        for (const Post& p : g_posts) {
            // A comparison adds 1 or 0, so these lines count the posts of each kind.
            ranges += p.message == WM_PHXZ_RANGE;
            progress += p.message == WM_PHXZ_PROGRESS;
        }
        EXPECT_EQ(ranges, row.range ? 1 : 0) << row.path;
        EXPECT_LE(progress, 101) << row.path; // once per percent at most
        if (row.result == PHXZ_DONE_FAILED)
            EXPECT_FALSE(d.GetError().IsEmpty());
        else
            EXPECT_EQ(ReadBytes(PathOf("out.gz")), ReadBytes(PathOf(std::string("www") + row.path)));
    }
    // An abort while the server stalls ends the download at once with "stopped".
    m_http->SetFault("/d/f.gz", quotesim::HttpFault::Stalled);
    g_posts.clear();
    CString url;
    url.Format(u"http://%s/d/f.gz", (LPCWSTR)QvFromUtf8(m_http->HostPort()));
    CHTTPDownloader d(url, u"%s\\out.gz", stop);
    d.AddNotifyWnd(m_hWnd);
    ASSERT_TRUE(d.Start());
    // Waits for a first post so that the stop meets a download under way and not one that has yet
    // to begin. It also makes the back() in the next wait valid.
    ASSERT_TRUE(PumpUntil([&] { return !g_posts.empty(); }));
    SetEvent(stop);
    // Two seconds instead of the usual ten: the event has to break the wait for data, not be
    // noticed after it.
    ASSERT_TRUE(PumpUntil([&] { return g_posts.back().message == WM_PHXZ_DONE; }, 2000));
    EXPECT_EQ(g_posts.back().wParam, WPARAM(PHXZ_DONE_STOPPED));
    CloseHandle(stop);
}
