#pragma once
// The program's real start-up against quotesim on loopback: a program folder with the authored
// defaults, a quote server of seed 5 whose clock stands at minute 60, and the settings that point
// the program at it. The test starts the program; the fixture ends it and the engine.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Process.h"
#include "quotaris/tests/AppFixture.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"

class ProgramFixture : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        for (const char* f : {"StockBase.dat", "ad.dat"})
            std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, PathOf(f));
        std::filesystem::create_directories(PathOf("Data"));
        quotesim::MarketOptions options;
        options.seed = 5;
        options.batchSlice = 5000;
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        server->FixMinute(60);
        ASSERT_TRUE(sim.Start());
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim.Port()) +
                 "\r\n");
        qv::SetModuleFileNameForTests(std::u16string(WinPathU16()) + u"\\Quotaris");
        ResetEvent(theApp.m_hExitEvent);
        theApp.m_bQuitRequested = 0;
        theApp.m_nQuoteDate = 0;
        theApp.m_nQuoteTime = 0;
    }
    void TearDown() override
    {
        if (::IsWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0))
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        if (theApp.m_hSingleInstance != 0)
        {
            CloseHandle(theApp.m_hSingleInstance);
            theApp.m_hSingleInstance = 0;
        }
        qv::SetModuleFileNameForTests(u"");
        sim.Stop();
        server.reset();
        AppTest::TearDown();
    }

    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
};
