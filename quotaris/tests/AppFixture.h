#pragma once
// A temporary program folder made the application's folder and the settings store's, with the
// application object's session and option members back at their defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "panehost/PanehostDoc.h"
#include "platform/Messages.h"
#include "quotaris/shell/QuotarisApp.h"
#include "testing/TempFolder.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"

// The process's unit and helper classes by GUID, where the first registration wins: a test's
// doubles, or a start's real classes, registered during a test are dropped again after it.
struct UnitRegistryMark : private CPanehostDoc
{
    static std::pair<INT_PTR, INT_PTR> Now() { return {m_arrGuid.GetCount(), m_arrGuidHelper.GetCount()}; }
    static void Restore(std::pair<INT_PTR, INT_PTR> mark)
    {
        m_arrGuid.SetSize(mark.first);
        m_arrGuidHelper.SetSize(mark.second);
    }
};

class AppTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories(PathOf("config"));
        // The per-user key of saved passwords lives in the test's folder, not the user's.
        const char* old = getenv("XDG_CONFIG_HOME");
        m_hadXdg = old != nullptr;
        m_oldXdg = old != nullptr ? old : "";
        setenv("XDG_CONFIG_HOME", PathOf("xdg").c_str(), 1);
        CQuoteMng::m_strWorkPath = WinPath();
        theApp.m_strAppDir = WinPath();
        ResetApp();
    }
    void TearDown() override
    {
        // What a start made (the ticker's list, the engine, the kit's images, the message
        // channel...) goes as at the program's exit, so the next test finds none of it.
        theApp.ExitInstance();
        ResetEvent(theApp.m_hExitEvent);
        UnitRegistryMark::Restore(m_registry);
        // A main window destroyed while it was still the application's posted WM_QUIT, which
        // would end the next test's loops and modal states at once.
        MSG quit;
        while (PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        ResetApp();
        CQuoteMng::m_strWorkPath.Empty();
        if (m_hadXdg)
            setenv("XDG_CONFIG_HOME", m_oldXdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        TempWorkFolder::TearDown();
    }

    std::pair<INT_PTR, INT_PTR> m_registry = UnitRegistryMark::Now();
    bool m_hadXdg = false;
    std::string m_oldXdg;

    static void ResetApp()
    {
        CQuotarisApp& a = theApp;
        a.m_bQVMMDefault = 0;
        a.m_bPHXZAuto = 1;
        a.m_nPHXZMins = 30;
        a.m_bMinToTray = 1;
        a.m_bAlarm = 0;
        a.m_strProxyServer.Empty();
        a.m_strServerList.Empty();
        a.m_arrServerNames.RemoveAll();
        a.m_arrServerHosts.RemoveAll();
        a.m_arrServers.RemoveAll();
        a.m_strServerIp.Empty();
        a.m_nPort = 0;
        a.m_nProxyPort = 0;
        a.m_nProxyType = 0;
        a.m_nProxyAcctUsed = 0;
        a.m_strProxyAcctName.Empty();
        a.m_strProxyAcctPwd.Empty();
        a.m_strTradeProgram.Empty();
        a.m_nPHXZLastDate = 0;
        a.m_nSpeedTest = 0;
        a.m_arrPageHistory.RemoveAll();
        a.m_nPageHistoryPos = 0;
        a.m_bConnected = 0;
        a.m_bLoggedOn = 0;
        a.m_strUserName.Empty();
        a.m_strUserKey.Empty();
        a.m_strSessionParams.Empty();
        a.m_hLogonWnd = 0;
        a.m_pSignalThread = nullptr;
        a.m_nAutoWX = 1;
    }

    void WriteSys(const std::string& lines)
    {
        WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParam]\r\n" + lines);
    }
    std::string Sys() { return ReadBytes(PathOf("config/QuotarisSys.ini")); }
};
