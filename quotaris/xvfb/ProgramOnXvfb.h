// The whole program on this test program's own X server, against quotesim on loopback: a program
// folder with the authored defaults and the local pages, a quote server of seed 5 that can be
// stopped and started again on its port, the program started in-process (as a guest, or through
// the logon dialog driven through the server) and ended by its own close. Input goes through the
// X server (xdotool), so keys arrive as the server delivers them (F10 as a system key) to the
// window that has the X input focus.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QWidget>

#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/tests/ProgramFixture.h"
#include "quotaris/xvfb/XvfbAppTest.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"
#include "wirelink/WirelinkTimings.h"

namespace qvtest {

// The program's windows and the page's units, as a user would name them.
inline std::string PageName(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

template <class U> U* FindUnit(CWnd* root)
{
    for (CWnd* w = root != nullptr ? root->GetWindow(GW_CHILD) : nullptr; w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if (auto* unit = dynamic_cast<U*>(CWnd::FromHandlePermanent(w->GetSafeHwnd())))
            if (unit->IsWindowVisible())
                return unit;
        if (U* inner = FindUnit<U>(w))
            return inner;
    }
    return nullptr;
}

inline unsigned long XIdOf(HWND hwnd)
{
    auto* w = static_cast<QWidget*>(QvWindowWidget(hwnd));
    return w != nullptr ? (unsigned long)w->winId() : 0;
}

// The window that has the X server's input focus (the root when none of the program's has it).
inline unsigned long XInputFocus() { return std::stoul("0" + RunX(g_xDisplay, {"xdotool", "getwindowfocus"})); }

inline CRect ScreenRectOf(HWND hwnd)
{
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

inline void XClickAt(HWND hwnd, int x, int y, int button = 1)
{
    const CRect r = ScreenRectOf(hwnd);
    XClick(g_xDisplay, r.left + x, r.top + y, button);
}

} // namespace qvtest

class ProgramOnXvfb : public XvfbAppTest, protected QuoteSimHost
{
protected:
    void SetUp() override
    {
        XvfbAppTest::SetUp();
        qvtest::CopyShippedFiles(PathOf(""));
        std::filesystem::create_directories(PathOf("Data/html"));
        for (const auto& page : std::filesystem::directory_iterator(std::string(QUOTARIS_RES_DIR) + "/html"))
            if (page.path().extension() == ".html")
                std::filesystem::copy_file(page.path(), PathOf("Data/html/" + page.path().filename().string()));
        ASSERT_TRUE(StartServer(0, m_minute));
        qvtest::ReadyForStart(WinPathU16());
        // Short pauses between the attempts to log on again.
        WirelinkTimings t;
        t.relogonFirstMs = 100;
        t.relogonLongestMs = 400;
        WirelinkSetTimingsForTests(t);
    }
    void TearDown() override
    {
        EndRun();
        qv::SetModuleFileNameForTests(u"");
        StopServer();
        WirelinkSetTimingsForTests(WirelinkTimings());
        theApp.m_nAutoWX = 0;
        XvfbAppTest::TearDown();
    }

    // The program's start, as a guest: the frame on the screen, the start page's first data in.
    CMainFrame* StartAsGuest()
    {
        WriteSettings();
        const char* argv[] = {"Quotaris", "--guest"};
        theApp.SetCommandLine(2, const_cast<char**>(argv));
        return Started(theApp.InitInstance());
    }
    // The settings the program reads at start: the one quote server, and today's update check
    // done (it would hold the start for its texts).
    void WriteSettings()
    {
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\nLastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n" + m_extraSettings);
    }
    CMainFrame* Started(BOOL initialised)
    {
        if (!initialised)
            return nullptr;
        auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
        if (frame == nullptr)
            return nullptr;
        // The frame has the X server's input focus, as a user's first click would leave it.
        qvtest::PumpUntil([&] { return qvtest::XIdOf(frame->m_hWnd) != 0 && ::IsWindowVisible(frame->m_hWnd); }, 5000);
        qvtest::Settle();
        return frame;
    }

    // The program's own close (系统服务 > 退出 does the same), waited for to its end.
    bool Exit(CMainFrame* frame)
    {
        theApp.m_bQuitRequested = 1;
        frame->PostMessage(WM_CLOSE);
        const bool ended =
            qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 15000);
        EndRun();
        return ended;
    }
    // What the process keeps of a run, let go so that the program can start again.
    void EndRun()
    {
        qvtest::EndProgram();
        delete theApp.m_pLogonDlg;
        theApp.m_pLogonDlg = nullptr;
        theApp.m_bQuitRequested = 0;
        // The next start is a new process's: the session and the options as it finds them, and
        // no quit left in the queue by the frame's end (it would end the next modal loop at once).
        ResetApp();
        qvtest::PumpMessages();
        MSG quit;
        while (PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }

    // Keys and text through the X server, then the program serves them until `done` holds.
    bool Keys(const std::string& keys, const std::function<bool()>& done, int timeoutMs = 5000)
    {
        qvtest::XKey(qvtest::g_xDisplay, keys);
        return qvtest::PumpUntil(done, timeoutMs);
    }
    bool Type(const std::string& text, const std::function<bool()>& done, int timeoutMs = 5000)
    {
        qvtest::XType(qvtest::g_xDisplay, text);
        return qvtest::PumpUntil(done, timeoutMs);
    }

    int m_minute = 60;
    std::string m_extraSettings;
};
