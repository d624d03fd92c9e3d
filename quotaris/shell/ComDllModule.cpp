/*
 * Answers the communication library's questions out of the application object and writes the
 * library's news back into it. The server address and port fall back to a setting or a built-in
 * value when unset, and the fallback is stored in theApp, so later readers find the same value.
 * The address and the host and name lists are read here under theApp.m_csServers, which the
 * settings dialog takes as well.
 */
#include "quotaris/shell/ComDllModule.h"

#include "platform/Crt.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/Profile.h"

namespace {

struct TypeName
{
    int type;
    const char16_t* name;
};

const TypeName kTypeNames[] = {
    {0x2000, u"WX_LOGON"},
    {0x2001, u"WX_INIT"},
    {0x2002, u"WX_LOGOFF"},
    {0x2003, u"WX_KICKOUT"},
    {0x2101, u"WX_CLEAR_PREVREQ"},
    {0x2131, u"WX_MARKET"},
    {0x2201, u"WX_NOWDATA"},
    {0x2202, u"WX_NOWDATA_SHORT"},
    {0x2203, u"WX_INITDATA"},
    {0x2301, u"WX_PANKOU"},
    {0x2302, u"WX_RLINE"},
    {0x2401, u"WX_IMTYPELIST"},
    {0x2402, u"WX_IMTITLE"},
    {0x2403, u"WX_IMCONTENT"},
    {0x2501, u"WX_KLINE"},
    {0x2502, u"WX_ZJL"},
    {0x2601, u"WX_CQ"},
};

} // namespace

void CComDllModule::GetParam(CComHandlerSetting* setting)
{
    // The base class goes first, so the values set below have the last word.
    CWirelink::GetParam(setting);
    setting->m_nProxyType = (UINT)theApp.m_nProxyType;
    setting->m_nProxyPort = (UINT)theApp.m_nProxyPort;
    setting->m_strProxyHost = theApp.m_strProxyServer;
    setting->m_strProxyPassword = theApp.m_strProxyAcctPwd;
    setting->m_strProxyUser = theApp.m_strProxyAcctName;
    setting->m_bSwitchOnFailure = theApp.m_nAutoWX != 0;
    {
        // Both lists are copied under one hold, because a name and its host belong together by
        // index.
        std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
        setting->m_arrServerHosts.Copy(theApp.m_arrServerHosts);
        setting->m_arrServerNames.Copy(theApp.m_arrServerNames);
    }
    setting->m_strAlternateHost = CQuotarisApp::GetSetting(u"AlternateHost", builtin::kAlternateHost);
    setting->m_nLargestPacket = 0x100000;
    setting->m_nStatusMsg = WM_COM_STATUS;
}

CString CComDllModule::GetServerHost()
{
    std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
    if (theApp.m_strServerIp.IsEmpty())
        theApp.m_strServerIp = CQuotarisApp::GetSetting(u"DefaultServerHost", builtin::kDefaultServerHost);
    return theApp.m_strServerIp;
}

int CComDllModule::GetServerPort()
{
    // Zero means not set yet. A stored -15536 comes back as 50000.
    if (theApp.m_nPort == 0)
        theApp.m_nPort = builtin::kDefaultPort;
    // The port is a 16-bit field wherever it is stored; the sign is not part of it.
    return (int)(uint16_t)theApp.m_nPort;
}

HANDLE CComDllModule::GetStopEvent() { return theApp.m_hExitEvent; }

WORD CComDllModule::GetLogonType() { return 0x2000; }

// A known type returns the table's own text and leaves the buffer alone: 0x2201 gives WX_NOWDATA.
// Another type is printed in decimal into the buffer, which must hold 16 characters: 0x2999 gives
// 10649. With a null buffer an unknown type returns null, so callers must use the result, not the
// buffer.
const WCHAR* CComDllModule::GetMsgTypeName(WCHAR* buffer, int type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.name;
    if (buffer != nullptr)
        swprintf(buffer, 16, u"%d", type);
    return buffer;
}

void CComDllModule::HostChange(CString host)
{
    // The application object is told first; a profile that cannot be opened costs only the saved
    // copy.
    theApp.SetServerIp(host);
    // The worker's own settings object: the GUI thread may hold another one open.
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") != 0)
        return;
    profile.Write(u"ServerIp", host);
    profile.Close();
}

void CComDllModule::Logoff() { theApp.m_bConnected = 0; }

void CComDllModule::Offline() { theApp.m_bLoggedOn = 0; }
