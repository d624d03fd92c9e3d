#include "quotaris/shell/QuotarisApp.h"

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "quotaris/shell/BuiltInSettings.h"
#include "quotaris/shell/SavedSecret.h"
#include "tickvault/Profile.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

CQuotarisApp theApp;

namespace {

// Ports are 16-bit fields: the low 16 bits, unsigned.
int Low16(DWORD value)
{
    return (int)(uint16_t)value;
}

}  // namespace

CQuotarisApp::CQuotarisApp() : CWinApp(builtin::kProductTitle)
{
    m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hSignalReplyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WCHAR module[1024] = {};
    const DWORD n = GetModuleFileNameW(0, module, 1023);
    const CString path(module, (int)n);
    const int cut = path.ReverseFind(u'\\');
    if (cut >= 0)
        m_strAppDir = path.Left(cut);
}

CQuotarisApp::~CQuotarisApp()
{
    if (m_hSignalReplyEvent != 0)
        CloseHandle(m_hSignalReplyEvent);
    if (m_hExitEvent != 0)
        CloseHandle(m_hExitEvent);
}

CString CQuotarisApp::GetSetting(const WCHAR* name, const WCHAR* builtIn)
{
    CProfile profile;
    CString value;
    if (profile.OpenReadOnly(0, u"\\SysParam") == 0)
    {
        profile.Read(name, value);
        profile.Close();
    }
    value.Trim();
    return value.IsEmpty() ? CString(builtIn) : value;
}

CString CQuotarisApp::GetDefaultServerList()
{
    CString list;
    list.Format(u"%s;%s;", u"备用服务器", (LPCWSTR)GetSetting(u"DefaultServerHost", builtin::kDefaultServerHost));
    return list;
}

CString CQuotarisApp::GetServerIp()
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    return m_strServerIp;
}

void CQuotarisApp::SetServerIp(const CString& host)
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    m_strServerIp = host;
}

bool CQuotarisApp::InitAppResources()
{
    if (!LoadSysParam())
        return false;
    m_penFrame.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    srand((unsigned)_time64(nullptr));
    return true;
}

bool CQuotarisApp::LoadSysParam()
{
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") != 0)
        return true;
    DWORD value = 0;
    profile.Read(u"QVMMDefault", value = 1);
    m_bQVMMDefault = value == 1;
    profile.Read(u"PHXZAuto", value = 0);
    m_bPHXZAuto = value == 1;
    profile.Read(u"PHXZMins", value = 30);
    m_nPHXZMins = (int)value;
    profile.Read(u"MinToTray", value = 0);
    m_bMinToTray = value == 1;
    profile.Read(u"Alarm", value = 0);
    m_bAlarm = value == 1;
    CString text;
    profile.Read(u"ProxyServer", text = CString());
    m_strProxyServer = text;

    {
        std::lock_guard<std::recursive_mutex> hold(m_csServers);
        const CString builtIn = GetDefaultServerList();
        profile.Read(u"ServerList", text = builtIn);
        m_strServerList = text;
        ParseServerList();
        if (m_arrServerHosts.GetSize() == 0)
        {
            m_strServerList = builtIn;
            ParseServerList();
        }
        const CString first = m_arrServerHosts.GetSize() > 0 ? m_arrServerHosts[0] : CString();
        profile.Read(u"ServerIp", text = first);
        m_strServerIp = text;
    }

    profile.Read(u"Port", value = builtin::kDefaultPort);
    m_nPort = Low16(value);
    profile.Read(u"ProxyPort", value = 0);
    m_nProxyPort = Low16(value);
    profile.Read(u"UseProxyType", value = (DWORD)m_nProxyType);
    m_nProxyType = (int)value;
    profile.Read(u"ProxyAcctUsed", value = (DWORD)m_nProxyAcctUsed);
    m_nProxyAcctUsed = (int)value;
    profile.Read(u"ProxyAcctName", text = CString());
    m_strProxyAcctName = text;
    profile.Read(u"ProxyAcctPwd", text = CString());
    m_strProxyAcctPwd = ReadSecretSetting(text);
    profile.Read(u"TradeProgram", text = CString());
    m_strTradeProgram = text;
    profile.Read(u"PHXZLastDate", value = (DWORD)m_nPHXZLastDate);
    m_nPHXZLastDate = (int)value;
    profile.Read(u"SpeedTest", value = (DWORD)m_nSpeedTest);
    m_nSpeedTest = (int)value;
    profile.Close();
    return true;
}

void CQuotarisApp::ParseServerList()
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    m_arrServerNames.RemoveAll();
    m_arrServerHosts.RemoveAll();
    int start = 0;
    bool name = true;
    for (int semi = m_strServerList.Find(u';'); semi >= 0; semi = m_strServerList.Find(u';', start))
    {
        const CString piece = m_strServerList.Mid(start, semi - start);
        if (name)
            m_arrServerNames.Add(piece);
        else
            m_arrServerHosts.Add(piece);
        name = !name;
        start = semi + 1;
    }
    m_arrServers.RemoveAll();
    for (int i = 0; i < (int)m_arrServerNames.GetSize() && i < (int)m_arrServerHosts.GetSize(); ++i)
    {
        STOCK_SERVER_INFO info;
        info.nNumber = i;
        info.strName = m_arrServerNames[i];
        info.strHost = m_arrServerHosts[i];
        info.nPort = builtin::kDefaultPort;
        m_arrServers.Add(info);
    }
}

void CQuotarisApp::SaveServerList()
{
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") != 0)
        return;
    profile.Write(u"ServerList", m_strServerList);
    profile.Close();
}

__time64_t CQuotarisApp::GetServerTime()
{
    if (m_bLoggedOn)
        return m_nServerTimeBase + (DWORD)(GetTickCount() - m_dwLogonTick) / 1000;
    return _time64(nullptr);
}

int CQuotarisApp::GetServerDate()
{
    const __time64_t now = GetServerTime();
    struct tm t = {};
    if (_localtime64_s(&t, &now) != 0)
        return 0;
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

int CQuotarisApp::AddFavorite(int market, CString code, int folder, bool checkLimit)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    CArray<stockDefine>* list = mng != nullptr ? mng->GetFavoriteList(folder) : nullptr;
    if (list == nullptr)
        return 3;
    const int length = code.GetLength();
    const bool valid = market == 3 ? length == 5 : (market == 0x4853 || market == 0x5A53) && length == 6;
    if (!valid)
        return 3;
    const int limit = 300;
    if (checkLimit && list->GetSize() >= limit)
    {
        CString text;
        text.Format(u"每个自选股文件夹最多可容纳%d个股票，请放到另一个自选股文件夹！", limit);
        AfxMessageBox(text);
        return 2;
    }
    const CStringA narrow(code);
    for (int i = 0; i < (int)list->GetSize(); ++i)
    {
        const stockDefine& s = list->GetAt(i);
        if (s.market == (uint16_t)market && narrow == CStringA(s.code, (int)strnlen(s.code, sizeof(s.code))))
            return 1;
    }
    stockDefine added = {};
    added.index = -1;
    added.market = (uint16_t)market;
    strncpy(added.code, narrow, sizeof(added.code) - 1);
    list->Add(added);
    mng->SaveZiDingList();
    return 0;
}

bool CQuotarisApp::RemoveFavorite(int market, CString code, int folder)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    CArray<stockDefine>* list = mng != nullptr ? mng->GetFavoriteList(folder) : nullptr;
    if (list == nullptr || list->GetSize() == 0)
        return false;
    const CStringA narrow(code);
    for (int i = 0; i < (int)list->GetSize(); ++i)
    {
        const stockDefine& s = list->GetAt(i);
        if (s.market == (uint16_t)market && narrow == CStringA(s.code, (int)strnlen(s.code, sizeof(s.code))))
        {
            list->RemoveAt(i);
            mng->SaveZiDingList();
            return true;
        }
    }
    return false;
}

void CQuotarisApp::AddPageHistory(CString name)
{
    if (name.Find(u"股同列") >= 0)
        name = u"多股同列";
    for (int i = 0; i < (int)m_arrPageHistory.GetSize(); ++i)
        if (m_arrPageHistory[i] == name)
        {
            m_arrPageHistory.RemoveAt(i);
            break;
        }
    m_arrPageHistory.Add(name);
    m_nPageHistoryPos = (int)m_arrPageHistory.GetSize() - 1;
}

CString CQuotarisApp::GetPrevPage()
{
    const int n = (int)m_arrPageHistory.GetSize();
    if (n < 2)
        return CString();
    --m_nPageHistoryPos;
    if (m_nPageHistoryPos < 0 || m_nPageHistoryPos >= n)
        m_nPageHistoryPos = n - 1;
    return m_arrPageHistory[m_nPageHistoryPos];
}

BOOL CQuotarisApp::InitInstance()
{
    return CWinApp::InitInstance();
}

int CQuotarisApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}
