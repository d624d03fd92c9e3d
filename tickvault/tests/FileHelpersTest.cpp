/*
 * Checks the file, download, packing, program start and percent helpers of CCommonFun against real
 * files, processes and a local web server. The tests work in the fixture's folder, and paths with
 * backslashes given to the helpers must end up at the same files that PathOf names.
 * LocalHttpServer and Gunzip give an independent view, so that a helper is not checked only by its
 * own counterpart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// python3's http.server on an ephemeral loopback port, serving a folder.
class LocalHttpServer
{
public:
    // Starts the server as a child process and reads its output until the start line is complete,
    // which also means that it is ready for requests. If anything fails the port stays 0, which
    // the test has to check.
    explicit LocalHttpServer(const std::string& folder)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Both output streams go into the pipe, as the start line and the request log may use
            // different ones.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), (char*)nullptr);
            // Reached only if python3 could not be started; _exit leaves without running the test
            // program's exit handlers in the child.
            _exit(127);
        }
        // With the parent's write end closed, read reports the end when the child dies; otherwise
        // the loop would wait forever.
        close(out[1]);
        std::string text;
        char buf[256];
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        while (text.find(") ...") == std::string::npos) {
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, (size_t)n);
        }
        // The read end stays open for the server's lifetime, because the server goes on writing
        // its request log to it.
        m_log = out[0];
        const size_t at = text.find(" port ");
        // Skips the 6 characters of " port "; atoi then stops at the space after the number.
        if (at != std::string::npos)
            m_port = atoi(text.c_str() + at + 6);
    }
    ~LocalHttpServer()
    {
        if (m_pid > 0) {
            // The child is ended and then waited for, so that no zombie process remains.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_log >= 0)
            close(m_log);
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_log = -1;
    int m_port = 0;
};

// Unpacks a single gzip member in one call, into at most 1 MiB. Larger, cut off or damaged input
// gives "<bad>", which no expected content equals.
std::string Gunzip(const std::string& packed)
{
    z_stream zs {};
    // 15 is the largest window, and adding 16 makes zlib accept only the gzip format.
    inflateInit2(&zs, 15 + 16);
    std::string out(1 << 20, '\0');
    zs.next_in = (Bytef*)packed.data();
    zs.avail_in = (uInt)packed.size();
    zs.next_out = (Bytef*)out.data();
    zs.avail_out = (uInt)out.size();
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : std::string("<bad>");
}

} // namespace

class FileHelpers : public TickvaultTest
{};

TEST_F(FileHelpers, HttpGet)
{
    std::filesystem::create_directories(PathOf("www"));
    WriteBytes(PathOf("www/small.txt"), "hello, quotes");
    WriteBytes(PathOf("www/big.bin"), std::string(2000000, 'x'));
    LocalHttpServer server(PathOf("www"));
    ASSERT_GT(server.Port(), 0);
    // A proxy set in the environment could otherwise take over the requests to the loopback
    // server.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    const CString base = CString(u"http://127.0.0.1:") + CString(std::to_string(server.Port()).c_str());

    char* buffer = nullptr;
    // Starts at -1 so that the later checks prove the helper sets it.
    LONG length = -1;
    EXPECT_EQ(CCommonFun::HttpGet(base + u"/small.txt", buffer, length), 200);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 13);
    // The text is terminated by a zero that length does not count: 13 characters here. The caller
    // releases the buffer with delete[].
    EXPECT_STREQ(buffer, "hello, quotes");
    delete[] buffer;
    buffer = nullptr;

    // An error status delivers no body: the buffer stays null and the length becomes 0.
    EXPECT_EQ(CCommonFun::HttpGet(base + u"/missing.txt", buffer, length), 404);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0);

    EXPECT_EQ(CCommonFun::HttpGet(base + u"/big.bin", buffer, length), 200);
    EXPECT_EQ(buffer, nullptr); // more than 1 MiB is not read

    // A scheme other than HTTP is refused with an error number outside the range of HTTP statuses.
    EXPECT_EQ(CCommonFun::HttpGet(u"file:///etc/passwd", buffer, length), 12006);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(FileHelpers, HttpGetWithoutAServer)
{
    // Port 1 on loopback: nothing listens there.
    char* buffer = nullptr;
    LONG length = 0;
    // A failed connection also comes back as a number above the HTTP statuses, different from the
    // one for a refused scheme.
    EXPECT_EQ(CCommonFun::HttpGet(u"http://127.0.0.1:1/", buffer, length), 12029);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(FileHelpers, PackAndUnpack)
{
    std::filesystem::create_directories(PathOf("Data"));
    std::string content;
    // Gives 48890 bytes, well below the limit of Gunzip.
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + "\n";
    WriteBytes(PathOf("Data/file.txt"), content);
    ASSERT_TRUE(CCommonFun::ZipFile(u"Data\\file.txt")); // relative to the work folder
    // Packing keeps the source file, while unpacking further down removes the packed one.
    EXPECT_TRUE(Exists(PathOf("Data/file.txt")));
    const std::string packed = ReadBytes(PathOf("Data/file.txt.gz"));
    EXPECT_EQ((unsigned char)packed[0], 0x1F);
    EXPECT_EQ((unsigned char)packed[1], 0x8B);
    EXPECT_NE(packed.find("file.txt"), std::string::npos); // the name in the header, as gzip writes it
    EXPECT_EQ(Gunzip(packed), content);
    // -f: an older packed file is replaced.
    WriteBytes(PathOf("Data/file.txt"), "new");
    // A full path works as well as a relative one.
    ASSERT_TRUE(CCommonFun::ZipFile(CQuoteMng::GetWorkPath() + u"\\Data\\file.txt"));
    EXPECT_EQ(Gunzip(ReadBytes(PathOf("Data/file.txt.gz"))), "new");

    WriteBytes(PathOf("Data/file.txt"), "old content stays until unpacked");
    ASSERT_TRUE(CCommonFun::UnZipFile(u"Data\\file.txt.gz"));
    // Unpacking overwrites an existing target without asking.
    EXPECT_EQ(ReadBytes(PathOf("Data/file.txt")), "new");
    EXPECT_FALSE(Exists(PathOf("Data/file.txt.gz")));

    // Two members one after another unpack whole, as the gzip program does.
    ASSERT_TRUE(CCommonFun::ZipFile(u"Data\\file.txt"));
    const std::string one = ReadBytes(PathOf("Data/file.txt.gz"));
    WriteBytes(PathOf("Data/file.txt.gz"), one + one);
    ASSERT_TRUE(CCommonFun::UnZipFile(u"Data\\file.txt.gz"));
    EXPECT_EQ(ReadBytes(PathOf("Data/file.txt")), "newnew");

    // A broken packed file reports failure and leaves everything in place.
    WriteBytes(PathOf("Data/file.txt.gz"), one.substr(0, one.size() - 6));
    // The gzip trailer has 8 bytes, so cutting 6 leaves the packed data whole and damages only the
    // checksum and length. Failure here shows that the trailer is checked before the target is
    // replaced.
    EXPECT_FALSE(CCommonFun::UnZipFile(u"Data\\file.txt.gz"));
    EXPECT_EQ(ReadBytes(PathOf("Data/file.txt")), "newnew");
    EXPECT_TRUE(Exists(PathOf("Data/file.txt.gz")));
    EXPECT_FALSE(CCommonFun::UnZipFile(u"Data\\file.txt")); // not a .gz name
    EXPECT_FALSE(CCommonFun::ZipFile(u"Data\\missing.txt"));
}

TEST_F(FileHelpers, FoldersFilesAndPrograms)
{
    std::filesystem::create_directories(PathOf("x"));
    CString deep = CQuoteMng::GetWorkPath() + u"\\x\\y\\z";
    // Both y and z are missing, so the call has to create more than one level.
    EXPECT_EQ(CCommonFun::WriteDirectory(deep), 1);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("x/y/z")));
    // FileExist is true for folders too.
    EXPECT_TRUE(CCommonFun::FileExist(deep));
    WriteBytes(PathOf("x/file"), "f");
    CString file = CQuoteMng::GetWorkPath() + u"\\x\\file";
    // A plain file at the path is not accepted as a folder.
    EXPECT_EQ(CCommonFun::WriteDirectory(file), 0);
    CString missing = CQuoteMng::GetWorkPath() + u"\\nothing";
    EXPECT_FALSE(CCommonFun::FileExist(missing));

    const std::string marker = PathOf("started marker");
    // The double quotes keep the script one argument, and the single quotes protect the space in
    // the marker's name from the shell.
    const CString args = CString(u"-c \"echo ok > '") + CString(marker.c_str()) + u"'\"";
    EXPECT_EQ(CCommonFun::StartProgram(u"\\bin\\sh", args), 1);
    // The program runs on its own after the call returns, so the marker is awaited for up to 100 *
    // 20 ms = 2 s.
    for (int i = 0; i < 100 && !Exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Exists(marker));
    EXPECT_EQ(CCommonFun::StartProgram(u"true", nullptr), 1); // no backslash: started in "."
    EXPECT_EQ(CCommonFun::StartProgram(u"\\no\\such\\program", nullptr), 0);
}

TEST_F(FileHelpers, BrowseHomeOpensOnlyWebAndMailAddresses)
{
    // Static because a lambda without captures can still reach it; cleared since it outlives one
    // run of the test.
    static std::vector<std::string> opened;
    opened.clear();
    QvSetUrlLauncherForTests(
        [](const char* url, void*) {
            opened.push_back(url);
            return true;
        },
        nullptr);
    CCommonFun::BrowseHome(u"https://example.com/page");
    CCommonFun::BrowseHome(u"file:///etc/passwd");
    CCommonFun::BrowseHome(u"\\bin\\sh");
    // The launcher is put back before the checks, so a failed ASSERT cannot leave it replaced.
    QvSetUrlLauncherForTests(nullptr, nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.com/page");
}

TEST_F(FileHelpers, ChangePercentOverStoredDays)
{
    CDataMng store;
    store.InitializeSystem();
    FillCache(MARKET_SH, {Quote(MARKET_SH, "000001", "Index")});
    // The first price stays at 3000 while the other three rise, so the results show which one is
    // the base.
    const DAYDATA days[3] = {{20240304, 3000, 3000, 3000, 3000, 100, 1},
                             {20240305, 3000, 3030, 3030, 3030, 100, 1},
                             {20240306, 3000, 3060, 3060, 3060, 100, 1}};
    store.UpdateDayData(days, 3, MARKET_SH, u"000001");
    EXPECT_NEAR(CCommonFun::CalcDapanPercent(20240304, 20240306, MARKET_SH, u"000001"), 2.0, 1e-9);
    // From 3030 to 3060 is about 0.99 percent; a base of 3000 would give 2.0.
    EXPECT_NEAR(CCommonFun::CalcDapanPercent(20240305, 20240306, MARKET_SH, u"000001"), 100.0 * 30 / 3030, 1e-9);
    // Days that are not stored give 0.
    EXPECT_EQ(CCommonFun::CalcDapanPercent(20240310, 20240311, MARKET_SH, u"000001"), 0.0);

    QUOTEREC q = Quote(MARKET_SH, "000001", "Index", 3090.0f);
    q.open = q.high = q.low = 3080.0f;
    q.time = (int32_t)tv::LocalSeconds(20240307, 100000);
    FillCache(MARKET_SH, {q});
    helper.quoteDate = 20240307;
    // The end day has no stored record but is the current quote date, so the live price counts:
    // 3090 against 3030, about 1.98 percent. The 3080 in the other fields would give a different
    // result.
    EXPECT_NEAR(CCommonFun::CalcDapanPercent(20240305, 20240307, MARKET_SH, u"000001"), 100.0 * 60 / 3030, 1e-9);
    EXPECT_EQ(CCommonFun::CalcDapanPercent(20240305, 20240308, MARKET_SH, u"000001"), 0.0);
    // The sign does not matter, only the distance from zero: 0.004 is too small and 0.006 is
    // enough.
    EXPECT_FALSE(CCommonFun::IsValideFinanceData(0.004f));
    EXPECT_TRUE(CCommonFun::IsValideFinanceData(-0.006f));
}
