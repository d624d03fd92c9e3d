// The updater's speed: a 20 MB file over loopback with its verification, beside a plain libcurl
// download of the same bytes and one SHA-256 pass over them (goal: within 1.2x of that sum); and
// the whole flow with the waits at zero, from OK to the installed file (goal: under 1 s).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nettle/sha2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "patchwell/PatchwellDlg.h"
#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateDownload.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Startup.h"
#include "tools/quotesim/HttpSide.h"

namespace {

namespace fs = std::filesystem;

// Writes the high half of each byte first, so 0x3f becomes "3f" and 32 bytes give the 64 digits a
// manifest's sha256 needs.
std::string HexOf(const uint8_t* d)
{
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        s.push_back(hex[d[i] >> 4]);
        s.push_back(hex[d[i] & 15]);
    }
    return s;
}

// A program folder and a server folder under /tmp for the whole run.
struct Site
{
    // Must stay declared before http, whose initialiser uses it: members are built in the order of
    // their declaration.
    std::string root = fs::temp_directory_path().string() + "/patchwell-bench";
    std::string body;
    std::string hash;
    quotesim::HttpSide http {root + "/server"};
    Site()
    {
        fs::remove_all(root);
        fs::create_directories(root + "/server/Patchwell");
        fs::create_directories(root + "/prog/Update");
        fs::create_directories(root + "/prog/config");
        body.assign(20 << 20, '\0');
        // A fixed formula gives varied bytes that are the same in every run. For i = 1, 2654435761
        // >> 13 is 324027, whose low eight bits are 187.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char((i * 2654435761u) >> 13);
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before it is hashed below.
        std::ofstream(root + "/server/Patchwell/big.dll", std::ios::binary) << body;
        uint8_t d[32];
        Sha256OfFile(root + "/server/Patchwell/big.dll", ~0ull, d);
        hash = HexOf(d);
        http.Start();
        setenv("QUOTARIS_HOME", (root + "/prog").c_str(), 1);
        g_UpdateHelper.Reset();
        CPatchwellHelper::SetWaitPercentForTests(0);
    }
    std::string Url(const std::string& rel) { return "http://" + http.HostPort() + "/Patchwell/" + rel; }
};

// Built at the first call and shared by the benchmarks. Each one calls it before its timed loop,
// so starting the server and writing the 20 MB stay out of the measurement.
Site& TheSite()
{
    static Site site;
    return site;
}

void BM_DownloadUpdateFileVerified(benchmark::State& state)
{
    Site& s = TheSite();
    CString url = QvFromUtf8(s.Url("big.dll")), local = QvFromUtf8(s.root + "/prog/Update/big.dll");
    // Passing this check is what adds the hash comparison to the measured download.
    UpdateFileCheck check {u"big.dll", QvFromUtf8(s.hash)};
    for (auto _ : state) {
        CString error;
        DWORD bytes = 0;
        if (!DownloadUpdateFile(local, error, 0, 0, url, bytes, FALSE, nullptr, &check))
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.body.size()));
}
// Wall-clock time is used because the transfer spends part of its time waiting for the server,
// which this thread's CPU time would leave out.
BENCHMARK(BM_DownloadUpdateFileVerified)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl expects a count of bytes while fwrite returns items, hence the product. A short write
// returns less than was offered, which makes libcurl end the transfer with an error.
size_t WriteToFile(char* data, size_t size, size_t n, void* f) { return std::fwrite(data, size, n, (FILE*)f) * size; }

void BM_PlainCurlThenOneSha256(benchmark::State& state)
{
    Site& s = TheSite();
    std::string url = s.Url("big.dll"), local = s.root + "/prog/Update/plain.dll";
    for (auto _ : state) {
        FILE* f = std::fopen(local.c_str(), "wb");
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        // Setting this option turns the request into a POST, here with an empty body.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
        curl_easy_perform(c);
        curl_easy_cleanup(c);
        // Closing flushes the buffered tail; hashing before it could miss the last bytes.
        std::fclose(f);
        uint8_t d[32];
        Sha256OfFile(local, ~0ull, d);
        // Keeps the optimiser from dropping a hash whose result is otherwise unused.
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.body.size()));
}
BENCHMARK(BM_PlainCurlThenOneSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeFlowToInstalled(benchmark::State& state)
{
    Site& s = TheSite();
    // The library may enter this function more than once, but the platform is started once per
    // process. The arguments are static so that they outlive the lambda, and the offscreen setting
    // comes before the start so that no display is needed.
    static bool started = [] {
        static int argc = 1;
        static char name[] = "patchwell_bench";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return AfxPlatformStartup(argc, argv);
    }();
    (void)started;
    const std::string prog = s.root + "/prog";
    std::ifstream key(std::string(PATCHWELL_BENCH_KEYS) + "/update.pub");
    std::string pub;
    std::getline(key, pub);
    std::ofstream(prog + "/config/QuotarisSys.ini", std::ios::binary)
        << "[\\SysParam]\r\nUpdateServer=" << s.http.HostPort() << "\r\nUpdatePublicKey=" << pub << "\r\n";
    std::ofstream(s.root + "/server/Patchwell/small.dll", std::ios::binary) << "new small";
    std::ofstream(s.root + "/server/Patchwell/Patchwell.log", std::ios::binary) << "notes";
    uint8_t d[32];
    Sha256OfFile(s.root + "/server/Patchwell/small.dll", ~0ull, d);
    // Sequence 2 here against 1 in the installed manifest makes the file outdated.
    std::string manifest = "[small.dll]\r\nsequence=2\r\nsha256=" + HexOf(d) + "\r\n";
    std::ofstream(s.root + "/server/Patchwell/Patchwell.ini", std::ios::binary) << manifest;
    // Signed by the tool the server uses.
    std::string sign = std::string(PATCHWELL_BENCH_SIGN) + " sign " + s.root + "/server/Patchwell/Patchwell.ini " +
                       PATCHWELL_BENCH_KEYS + "/update.key";
    // Signing comes after the manifest is written, because the signature covers its exact bytes.
    if (std::system(sign.c_str()) != 0)
        state.SkipWithError("cannot sign");
    // The settings file was written after Site's own reset, so the helper is reset again before
    // the flow runs.
    g_UpdateHelper.Reset();
    for (auto _ : state) {
        state.PauseTiming();
        // Restores sequence 1 outside the timing, so each pass has something to install whatever
        // the last one left behind.
        std::ofstream(prog + "/Patchwell.ini", std::ios::binary) << "[small.dll]\r\nsequence=1\r\n";
        state.ResumeTiming();
        CPatchwellDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        dlg.DoModal();
        if (dlg.m_nState != UPDATE_FINISHED)
            state.SkipWithError("flow did not finish");
    }
}
// A fixed count of five replaces the library's own choice of how often to repeat the flow.
BENCHMARK(BM_WholeFlowToInstalled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
