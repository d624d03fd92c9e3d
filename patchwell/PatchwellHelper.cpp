/*
 * Works out where the updater's files lie, which host it asks and which limits bind it. Paths
 * start from the folder of the running program and, like the host and the URL, are computed on
 * first use and kept until Reset(). The public key and the size limit are read afresh from the
 * settings at each call. Host and size limit are checked character by character, and a value that
 * fails gives way to the next source or the built-in one. A process-wide percentage, kept outside
 * the class, scales the waits.
 */
#include "patchwell/PatchwellHelper.h"

#include <atomic>
#include <cstring>

#include "panehost/Markup.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Threads.h"
#include "tickvault/FileScrambler.h"
#include "platform/Profile.h"

const WCHAR CPatchwellHelper::LIVE_UPDATE[] = u"Update.exe";
const WCHAR CPatchwellHelper::LOCAL_LOG[] = u"local.log";
const WCHAR CPatchwellHelper::UPDATE_DIR[] = u"Update";
const WCHAR CPatchwellHelper::UPDATE_INI[] = u"Patchwell.ini";
const WCHAR CPatchwellHelper::UPDATE_LOG[] = u"Patchwell.log";
const WCHAR CPatchwellHelper::UPDATE_PRE_FILE[] = u"Patchwell";
const WCHAR CPatchwellHelper::UPDATE_SERVER[] = u"update.quotaris.invalid";
const WCHAR CPatchwellHelper::UPDATE_SIG[] = u"Patchwell.ini.sig";
const WCHAR CPatchwellHelper::FLAG_FILE[] = u"patchwellflag";

// ReadSysParam() goes through this instance, so settings come from its program folder even when
// another CPatchwellHelper asks for them.
CPatchwellHelper g_UpdateHelper;

namespace {

std::atomic<int> g_waitPercent {100};

// Settings of [\SysParam] in the program folder's system settings file.
CString ReadSysParam(LPCWSTR name)
{
    WCHAR buffer[512] = {};
    CString file = g_UpdateHelper.WorkPath() + u"\\config\\QuotarisSys.ini";
    DWORD n = GetPrivateProfileStringW(u"\\SysParam", name, u"", buffer, 512, file);
    return CString(buffer, int(n));
}

// A host goes into the URL as it stands, so it may only be a host name or address with a port.
bool IsHostText(const CString& host)
{
    if (host.IsEmpty() || host.GetLength() > 253)
        return false;
    // A slash, '@', '?' or blank would change what the URL means, so one such character refuses
    // the whole text: "host:8080" passes, "host/path" does not.
    for (int i = 0; i < host.GetLength(); ++i) {
        WCHAR c = host[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'-' || c == u':'))
            return false;
    }
    return true;
}

} // namespace

CString CPatchwellHelper::WorkPath()
{
    if (m_work.IsEmpty()) {
        WCHAR path[MAX_PATH] = {};
        GetModuleFileNameW(0, path, MAX_PATH);
        m_work = path;
        // The cut drops the last backslash too: "C:\Q\app.exe" gives "C:\Q", so callers put their
        // own separator before a name.
        int cut = m_work.ReverseFind(u'\\');
        if (cut >= 0)
            m_work = m_work.Left(cut);
    }
    return m_work;
}

CString CPatchwellHelper::UpdatePath()
{
    if (m_update.IsEmpty())
        m_update.Format(u"%s\\%s", WorkPath().GetString(), UPDATE_DIR);
    return m_update;
}

// The server's manifest has the same file name as the installed one; only the update folder keeps
// the two apart.
CString CPatchwellHelper::ServerIniPath()
{
    if (m_serverIni.IsEmpty())
        m_serverIni.Format(u"%s\\%s\\%s", WorkPath().GetString(), UPDATE_DIR, UPDATE_INI);
    return m_serverIni;
}

CString CPatchwellHelper::LocalIniPath()
{
    if (m_localIni.IsEmpty())
        m_localIni.Format(u"%s\\%s", WorkPath().GetString(), UPDATE_INI);
    return m_localIni;
}

CString CPatchwellHelper::UpdateLogPath()
{
    if (m_updateLog.IsEmpty())
        m_updateLog.Format(u"%s\\%s", WorkPath().GetString(), UPDATE_LOG);
    return m_updateLog;
}

CString CPatchwellHelper::LocalLogPath()
{
    if (m_localLog.IsEmpty())
        m_localLog.Format(u"%s\\%s", WorkPath().GetString(), LOCAL_LOG);
    return m_localLog;
}

CString CPatchwellHelper::UpdatePatchwellPath(CString name)
{
    if (name.IsEmpty())
        name = LIVE_UPDATE;
    // Unlike the cached paths, this one is rebuilt at each call, since it depends on the name
    // passed in.
    m_lastPath.Format(u"%s\\%s\\%s", WorkPath().GetString(), UPDATE_DIR, name.GetString());
    return m_lastPath;
}

// Tries three sources in order: AppSite in StockBase.dat, the setting UpdateServer, then the
// built-in host. A source that is missing, empty or not a host name passes the turn to the next.
// The result is cached, so a changed setting shows only after Reset().
CString CPatchwellHelper::UpdateServer()
{
    if (!m_host.IsEmpty())
        return m_host;
    CString text;
    CString site;
    if (ReadScrambledText(WorkPath() + u"\\StockBase.dat", text)) {
        CMarkup xml;
        if (xml.SetDoc(text) && xml.FindChildElem(u"AppSite"))
            site = xml.GetChildData().Trim();
    }
    if (!site.IsEmpty() && !IsHostText(site)) {
        QvLog("patchwell: the layout's AppSite is not a host name; the configured update host is used");
        site.Empty();
    }
    if (site.IsEmpty()) {
        site = ReadSysParam(u"UpdateServer");
        if (!site.IsEmpty() && !IsHostText(site)) {
            QvLog("patchwell: the setting UpdateServer is not a host name; the built-in host is used");
            site.Empty();
        }
    }
    m_host = site.IsEmpty() ? CString(UPDATE_SERVER) : site;
    return m_host;
}

CString CPatchwellHelper::ServerURL()
{
    if (m_url.IsEmpty())
        m_url.Format(u"http://%s/%s", UpdateServer().GetString(), UPDATE_PRE_FILE);
    return m_url;
}

void CPatchwellHelper::GetLastErrorString(CString& text)
{
    // The platform's codes this library meets, in the user's language.
    struct Known
    {
        DWORD code;
        const WCHAR* text;
    };
    static const Known known[] = {
        {ERROR_FILE_NOT_FOUND, u"系统找不到指定的文件。"},
        {ERROR_PATH_NOT_FOUND, u"系统找不到指定的路径。"},
        {ERROR_ACCESS_DENIED, u"拒绝访问。"},
        {ERROR_SHARING_VIOLATION, u"另一个程序正在使用此文件，进程无法访问。"},
        {ERROR_WRITE_FAULT, u"系统无法写入指定的设备。"},
        {ERROR_READ_FAULT, u"系统无法从指定的设备上读取。"},
    };
    DWORD code = GetLastError();
    for (const Known& k : known)
        if (k.code == code) {
            text = k.text;
            return;
        }
    // Any other code: the system's own text, without its line break.
    WCHAR buffer[512] = {};
    // No arguments are passed, so inserts such as %1 in the system's text must be left unexpanded.
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512,
                       nullptr) != 0) {
        text = buffer;
        text.TrimRight();
        return;
    }
    text = u"Cannot get last error string.";
}

// A fresh object empties every cached path, the host and the URL together; the wait percentage
// stays as set.
void CPatchwellHelper::Reset() { *this = CPatchwellHelper(); }

std::string CPatchwellHelper::Native(const CString& path)
{
    std::string s = QvToUtf8(path);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

CString CPatchwellHelper::PublicKey() { return ReadSysParam(u"UpdatePublicKey").Trim(); }

uint64_t CPatchwellHelper::MaxBytes()
{
    CString text = ReadSysParam(u"UpdateMaxBytes").Trim();
    uint64_t value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        // The bound is tested before the multiplication, so the value never exceeds ten times 2^50
        // plus 9, which fits in 64 bits. A stray character discards the whole number: "10MB" stops
        // at the M and yields the default, not 10. Empty text and "0" also end as the default.
        if (text[i] < u'0' || text[i] > u'9' || value > (uint64_t(1) << 50)) {
            value = 0;
            break;
        }
        value = value * 10 + unsigned(text[i] - u'0');
    }
    return value ? value : uint64_t(256) << 20;
}

void CPatchwellHelper::SetWaitPercentForTests(int percent) { g_waitPercent = percent < 0 ? 0 : percent; }

unsigned CPatchwellHelper::Scaled(unsigned milliseconds)
{
    // The product is formed in 64 bits, so a long wait cannot overflow before the division; 3000
    // ms at 50 percent gives 1500.
    return unsigned(uint64_t(milliseconds) * unsigned(g_waitPercent.load()) / 100);
}

void CPatchwellHelper::Wait(unsigned milliseconds)
{
    unsigned ms = Scaled(milliseconds);
    // At zero the call is skipped altogether, because Sleep(0) could still give up the time slice.
    if (ms)
        Sleep(ms);
}
