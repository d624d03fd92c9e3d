// The web part: a 20 MB file from quotesim's HTTP side through CHTTPDownloader beside libcurl
// writing the same file directly (goal: at least 0.8 of its rate); cutting a 256 KB F10 text into
// its 16 files and showing a category (goal < 5 ms); painting the F10 unit full at 1920x1080
// (goal < 8 ms); UCMD_NAVIGATE to the loaded page of a Data\html page in a warm view (goal < 200 ms).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/shell/HTTPDownloader.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tools/quotesim/HttpSide.h"

#include "platform/webview/EngineSanitizerOptions.h" // once for the benchmark program

namespace {

namespace fs = std::filesystem;

// Owns a temporary folder with the served file and the local page. The constructor writes both and
// the destructor removes the whole tree, including the downloads the benchmarks leave there.
struct WebFolder
{
    std::string path;
    WebFolder()
    {
        char pattern[] = "/tmp/qvwebbench-XXXXXX";
        path = mkdtemp(pattern);
        fs::create_directories(path + "/www");
        fs::create_directories(path + "/Data/html");
        // 20 << 20 is 20,971,520 bytes, the size that the download check and both rate
        // calculations repeat; they must change together.
        std::string big(20u << 20, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 + i / 4093);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement.
        std::ofstream(path + "/www/big.dat", std::ios::binary).write(big.data(), (std::streamsize)big.size());
        std::ofstream(path + "/Data/html/page.html")
            << "<!DOCTYPE html><html><body "
               "style='background:#102040;color:#fff'><h1>资讯</h1><p>page</p></body></html>";
    }
    ~WebFolder() { fs::remove_all(path); }
    CString Win() const
    {
        CString w = QvFromUtf8(path);
        w.Replace(u'/', u'\\');
        return w;
    }
};

// Created on first use and shared by the benchmarks, so the 20 MB file is written once, outside
// the timed loops. Being static, it is removed at normal program exit.
WebFolder& Folder()
{
    static WebFolder f;
    return f;
}

// libcurl expects the number of bytes handled. fwrite returns whole items, hence the
// multiplication; a short write gives a smaller number, which makes the transfer fail instead of
// passing as complete.
size_t WriteToFile(char* data, size_t size, size_t n, void* file)
{
    return fwrite(data, size, n, static_cast<FILE*>(file)) * size;
}

void BM_DownloaderFromQuotesim(benchmark::State& state)
{
    quotesim::HttpSide http(Folder().path + "/www");
    http.Start();
    theApp.m_strAppDir = Folder().Win();
    CString url;
    url.Format(u"http://%s/big.dat", (LPCWSTR)QvFromUtf8(http.HostPort()));
    for (auto _ : state) {
        CHTTPDownloader d(url, u"%s\\out.dat", 0);
        CString error;
        DWORD bytes = 0;
        // The byte count is checked as well as the result, so that a truncated file is not counted
        // as a full 20 MB transfer.
        if (!d.Download(error, bytes) || bytes != (20u << 20))
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (20 << 20));
}
BENCHMARK(BM_DownloaderFromQuotesim)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibcurlFromQuotesim(benchmark::State& state)
{
    quotesim::HttpSide http(Folder().path + "/www");
    http.Start();
    const std::string url = "http://" + http.HostPort() + "/big.dat";
    const std::string out = Folder().path + "/curl.dat";
    for (auto _ : state) {
        FILE* f = fopen(out.c_str(), "wb");
        // A new handle for each iteration means a new connection each time, instead of one kept
        // open from the round before. Its setup and cleanup, like opening and closing the file,
        // are inside the measured time.
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToFile);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        if (curl_easy_perform(c) != CURLE_OK)
            state.SkipWithError("curl failed");
        curl_easy_cleanup(c);
        fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (20 << 20));
}
BENCHMARK(BM_LibcurlFromQuotesim)->Unit(benchmark::kMillisecond)->UseRealTime();

// The std::string copies the bytes while the temporary conversion result still exists; keeping
// only the pointer would leave it dangling after the statement.
std::string Gbk(const char16_t* s) { return std::string((const char*)WideToGbk(s)); }

// A stock's F10 text of about 256 KB in sixteen numbered sections.
std::string F10Text()
{
    const char16_t* const numerals[] = {u"一", u"二", u"三",   u"四",   u"五",   u"六",   u"七",   u"八",
                                        u"九", u"十", u"十一", u"十二", u"十三", u"十四", u"十五", u"十六"};
    const char16_t* const titles[] = {u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素",
                                      u"公司报道", u"行业分析", u"公司大事", u"港澳分析", u"经营分析", u"主力追踪",
                                      u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};
    const std::string line =
        Gbk(u"\t公司主营业务稳定，营业收入同比增长百分之十二，净利润同比增长百分之九，现金流充裕。\r\n");
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += Gbk(numerals[i]) + Gbk(u"、========`") + Gbk(titles[i]) + Gbk(u"`========\r\n");
        // The limit counts from the start of the text, so a section that overshoots by part of a
        // line shortens the next one instead of adding up. After section 16 the text has reached
        // 16 x 16,384 = 262,144 bytes, plus less than one line.
        while (text.size() < (size_t)(i + 1) * 16384)
            text += line;
    }
    return text;
}

class F10Bench : public CStockF10Wnd
{
public:
    using CStockF10Wnd::m_quote;
};

void BM_F10CutAndShowCategory(benchmark::State& state)
{
    theApp.m_strAppDir = Folder().Win();
    // The shared fonts are made only if no earlier benchmark has made them, so each benchmark can
    // also run alone through a filter.
    if (CCommonFun::m_fnWordHeight14.GetSafeHandle() == 0)
        CCommonFun::InitCommonFun();
    const std::string text = F10Text();
    QUOTEREC r {};
    r.market = 0x4853;
    // The record and SetStock must name the same market and code, so that the text stored is that
    // of the stock the unit shows.
    memcpy(r.code, "600000", 6);
    F10Bench unit;
    unit.ProcessActivate2(true);
    unit.SetStock(u"600000", 0x4853);
    // The unit has no window here, so the loop covers storing the text and selecting the category
    // without any painting.
    for (auto _ : state) {
        CStockF10Wnd::StoreText(text.data(), text.size(), r, 1, true);
        unit.SelectCategory(3, 0x4853, u"600000");
    }
    // Shows how many lines the selected category holds; a zero would reveal that the loop had
    // timed an empty page.
    state.counters["lines"] = unit.GetLineCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t)text.size());
}
BENCHMARK(BM_F10CutAndShowCategory)->Unit(benchmark::kMillisecond);

class BenchHost : public CWnd
{
public:
    bool Make(int cx, int cy)
    {
        LPCWSTR cls = AfxRegisterWndClass(0, ::LoadCursorW(0, IDC_ARROW), 0, 0);
        return CreateEx(0, cls, u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, 0) != 0;
    }
};

// Handles what is queued and returns at once when nothing is left, so callers that wait have to
// call it repeatedly.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

void BM_F10PaintFull1920x1080(benchmark::State& state)
{
    theApp.m_strAppDir = Folder().Win();
    if (CCommonFun::m_fnWordHeight14.GetSafeHandle() == 0)
        CCommonFun::InitCommonFun();
    const std::string text = F10Text();
    QUOTEREC r {};
    r.market = 0x4853;
    memcpy(r.code, "600000", 6);
    CStockF10Wnd::StoreText(text.data(), text.size(), r, 1, true);
    BenchHost host;
    host.Make(1920, 1080);
    CBaseUnitInfo info;
    info.m_nCX = 1920;
    info.m_nCY = 1080;
    info.m_nBorderStyle = 0;
    F10Bench unit;
    unit.Create(&host, &info);
    unit.StyleChange(true);
    unit.ShowWindow(SW_SHOW);
    unit.ProcessActivate2(true);
    unit.SetStock(u"600000", 0x4853);
    // Handles the messages left by creating and activating the windows, so that they do not fall
    // into the first timed repaint.
    Pump();
    for (auto _ : state) {
        // RDW_UPDATENOW paints before the call returns. With RDW_INVALIDATE alone the loop would
        // time only the marking of the area, as nothing here pumps messages.
        unit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    state.counters["lines"] = unit.GetLineCount();
    unit.DestroyWindow();
    host.DestroyWindow();
}
BENCHMARK(BM_F10PaintFull1920x1080)->Unit(benchmark::kMillisecond);

void BM_NavigateLocalPageWarm(benchmark::State& state)
{
    qv::SetModuleFileNameForTests((std::u16string)(LPCWSTR)(Folder().Win() + u"\\Quotaris"));
    BenchHost host;
    host.Make(1000, 700);
    CBaseUnitInfo info;
    info.m_nCX = 1000;
    info.m_nCY = 700;
    CHtmlBaseUnitWnd unit;
    unit.Create(&host, &info);
    unit.StyleChange(true);
    unit.ShowWindow(SW_SHOW);
    const CString page = Folder().Win() + u"\\Data\\html\\page.html";
    // Sends the command and pumps until the document count rises or 20 seconds pass, returning
    // whether it rose. The count is taken before the command, so a load that finishes inside
    // ProcessCommand is seen too. The 1 ms sleep limits how finely the load time can be resolved.
    auto navigate = [&] {
        const int before = unit.GetDocumentCount();
        // Only a raw pointer to the path travels in the LPARAM; page outlives the waiting, so the
        // pointer stays valid throughout.
        unit.ProcessCommand(UCMD_NAVIGATE, (LPARAM)(LPCWSTR)page);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (unit.GetDocumentCount() == before && std::chrono::steady_clock::now() < until) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return unit.GetDocumentCount() > before;
    };
    navigate(); // warm: the renderer runs
    for (auto _ : state)
        if (!navigate())
            state.SkipWithError("the page did not load");
    unit.DestroyWindow();
    host.DestroyWindow();
    Pump();
    qv::SetModuleFileNameForTests(u"");
}
// Much of the wait is spent asleep in the polling loop, so wall time is measured; the iteration
// count is fixed at ten.
BENCHMARK(BM_NavigateLocalPageWarm)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
