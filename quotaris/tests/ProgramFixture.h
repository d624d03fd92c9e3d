#pragma once
// The program's real start-up against quotesim on loopback: a program folder with the authored
// defaults, a quote server of seed 5 whose clock stands at minute 60, and the settings that point
// the program at it. The test starts the program (qvtest::StartAsGuest); the fixture ends it and the
// engine. The quote server and the program's end are also what the session tests and the tests
// on the X server build on (QuoteSimHost, qvtest::EndProgram).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/AppFixture.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"

// quotesim on loopback with a market of seed 5 whose clock stands at a fixed minute. A test may
// stop it under the running program and start it again on its old port.
class QuoteSimHost
{
protected:
    bool StartServer(uint16_t port, int minute)
    {
        quotesim::Options o;
        o.port = port;
        sim = std::make_unique<quotesim::QuoteSim>(o);
        quotesim::MarketOptions options;
        options.seed = 5;
        options.batchSlice = 5000;
        server = std::make_unique<quotesim::MarketServer>(*sim, options);
        server->FixMinute(minute);
        return sim->Start();
    }
    void StopServer()
    {
        if (sim)
            sim->Stop();
        server.reset();
        sim.reset();
    }

    std::unique_ptr<quotesim::QuoteSim> sim;
    std::unique_ptr<quotesim::MarketServer> server;
};

namespace qvtest {

// What the process keeps of the program's run let go: its frame, its engine, its single-instance
// and update handles, and the exit event back to unset.
inline void EndProgram()
{
    if (::IsWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0))
        theApp.m_pMainWnd->DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    SetEvent(theApp.m_hExitEvent);
    CRecvDataEngine::UnInstance();
    ResetEvent(theApp.m_hExitEvent);
    for (HANDLE* h : {&theApp.m_hSingleInstance, &theApp.m_hUpdateMutex})
        if (*h != 0) {
            CloseHandle(*h);
            *h = 0;
        }
}

// The layout and advert files as the program's installation holds them, copied into a test's
// program folder (`folder` ends with its slash).
inline void CopyShippedFiles(const std::string& folder)
{
    for (const char* f : {"StockBase.dat", "ad.dat"})
        std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, folder + f);
}

// The test's program folder (in the system's form) made the application's, and the application as a new process's start
// finds it: no exit asked for, no quote time yet.
inline void ReadyForStart(const std::u16string& folder)
{
    qv::SetModuleFileNameForTests(folder + u"\\Quotaris");
    ResetEvent(theApp.m_hExitEvent);
    theApp.m_bQuitRequested = 0;
    theApp.m_nQuoteDate = 0;
    theApp.m_nQuoteTime = 0;
}

// The program started as a guest, its frame then sized to width x height and laid out again when
// a size is given; nullptr when it did not start.
inline CMainFrame* StartAsGuest(int width = 0, int height = 0)
{
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    if (!theApp.InitInstance())
        return nullptr;
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    if (frame != nullptr && width > 0) {
        frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
        frame->RecalcLayout();
    }
    return frame;
}

} // namespace qvtest

class ProgramFixture : public AppTest, protected QuoteSimHost
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qvtest::CopyShippedFiles(PathOf(""));
        std::filesystem::create_directories(PathOf("Data"));
        ASSERT_TRUE(StartServer(0, 60));
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\n");
        qvtest::ReadyForStart(WinPathU16());
    }
    void TearDown() override
    {
        qvtest::EndProgram();
        qv::SetModuleFileNameForTests(u"");
        StopServer();
        AppTest::TearDown();
    }
};
