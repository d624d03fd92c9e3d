// The main frame's commands of the connection and the account, the system settings and the
// after-hours download, the outside programs, help, and the alert prompts of the signal thread.
#include <map>
#include <memory>
#include <string>

#include "platform/Conversions.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/webview/WebBrowser.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/SigPromptDlg.h"
#include "quotaris/shell/StockInfoDlg.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/DataDllModule.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/shell/MainFrame.h"

#include "quotaris/shell/SigPromptDlg.h"
#include "quotaris/shell/StockInfoDlg.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/SysParamDlg.h"
#include "tickvault/CommonFun.h"
#include "tickvault/Profile.h"
#include "tickvault/RecvDataEngine.h"

namespace {

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

bool FileThere(const CString& path)
{
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The desktop's own programs, each a setting of [\SysParam].
struct SystemTool
{
    const char16_t* setting;
    const char16_t* builtIn;
    const char16_t* failure;
};

const SystemTool kTools[3] = {
    {u"ExplorerProgram", builtin::kExplorerProgram, u"无法启动资源管理器!"},
    {u"CalculatorProgram", builtin::kCalculatorProgram, u"无法启动计算器!"},
    {u"EditorProgram", builtin::kEditorProgram, u"无法启动记事本程序!"},
};

// A program path from a setting, started with no arguments.
bool StartSetting(const CString& program)
{
    if (program.IsEmpty())
        return false;
    PROCESS_INFORMATION pi {};
    if (!QvCreateProcess(program, CStringArray(), nullptr, 0, &pi))
        return false;
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace

static CString HelpBookPage()
{
    return theApp.m_strAppDir + u"\\Data\\html\\" + CQuotarisApp::GetSetting(u"HelpBookPage", builtin::kHelpBookPage);
}

static CString KeyListPage()
{
    return theApp.m_strAppDir + u"\\Data\\html\\" + CQuotarisApp::GetSetting(u"KeyListPage", builtin::kKeyListPage);
}

void CMainFrame::OnLogonCommand()
{
    if (theApp.m_bLoggedOn) {
        AfxMessageBox(u"您已经登陆了服务器！");
        return;
    }
    RunLogonDialog();
}

void CMainFrame::RunLogonDialog()
{
    // The application's one logon dialog, as at start-up: a logon from here ends on the market
    // table like the first one, which renews the units' requests.
    if (theApp.m_pLogonDlg == nullptr)
        theApp.m_pLogonDlg = new CLogonDlg(nullptr);
    theApp.m_pLogonDlg->DoModal();
}

void CMainFrame::OnConnect()
{
    if (CRecvDataEngine* engine = Engine())
        engine->SetEngineConnect(theApp.m_strConnectArg1, theApp.m_strConnectArg2);
}

void CMainFrame::OnConnectCommand() { OnConnect(); }

bool CMainFrame::RunSysParamDialog(int& afterHours, int& minutes)
{
    CSysParamDlg dlg(this);
    dlg.m_bAfterHours = afterHours;
    dlg.m_nAfterMinutes = minutes;
    if (dlg.DoModal() != IDOK)
        return false;
    afterHours = dlg.m_bAfterHours;
    minutes = dlg.m_nAfterMinutes;
    return true;
}

void CMainFrame::OnSysParam()
{
    int afterHours = theApp.m_bPHXZAuto;
    int minutes = theApp.m_nPHXZMins;
    if (!RunSysParamDialog(afterHours, minutes))
        return;
    theApp.m_bPHXZAuto = afterHours != 0 ? 1 : 0;
    theApp.m_nPHXZMins = minutes;
    // No record: the settings changed, not the data.
    BroadcastUnitCommand(UCMD_HISTORYUPDATED, 0);
}

void CMainFrame::OnAfterHoursCommand()
{
    if (!theApp.m_bLoggedOn) {
        AfxMessageBox(u"用户尚未登陆，请先登陆！");
        return;
    }
    if (!theApp.m_bConnected) {
        AfxMessageBox(u"行情数据引擎处断开状态，请确保数据引擎已连机!");
        return;
    }
    StartAfterHoursDownload(0, FALSE, 0);
}

void CMainFrame::OnUserInfo()
{
    // The address carries the session token, as the web host expects; it is never logged.
    CString address;
    address.Format(u"http://%s/stock/profile/myprofile.do?params=%s", (LPCWSTR)theApp.m_strHttpHost,
                   (LPCWSTR)theApp.m_strSessionParams);
    ShowInfoPage(address, u"查看用户信息", 800, 700);
}

void CMainFrame::OnDistribution()
{
    AfxMessageBox(u"分润计划：订阅用户向朋友推荐本系统，朋友成为付费用户后，您可获得相应的分润。"
                  u"点击确定后查看您的分润信息。",
                  MB_OK | MB_ICONINFORMATION);
    CString address;
    address.Format(u"http://%s/enterorder.do?params=%s", (LPCWSTR)theApp.m_strHttpHost,
                   (LPCWSTR)theApp.m_strSessionParams);
    ShowInfoPage(address, u"我是VIP，获取分润！", 800, 700);
}

void CMainFrame::OnUpdateDistribution(CCmdUI* ui) { ui->Enable(TRUE); }

namespace {

bool IsWebAddress(const CString& address) { return address.Find(u"://") > 0; }

bool CanReadFile(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    file.Close();
    return true;
}

} // namespace

CString MissingPageHtml(const CString& title, const CString& file)
{
    // Only the program's own texts reach the page; the file name is one of its page names.
    CString text;
    text.Format(
        u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\"><title>%s</title>\n"
        u"<style>body{font-family:sans-serif;background:#000;color:#ddd;margin:16px}</style>\n</head>\n"
        u"<body>\n<p>无法打开页面“%s”：程序文件夹的 Data\\html 中没有 %s，或它不能读取。请重新安装本程序。</p>\n"
        u"</body>\n</html>\n",
        (LPCWSTR)title, (LPCWSTR)title, (LPCWSTR)file);
    return text;
}

CString MissingPageAddress(const CString& title, const CString& path)
{
    CString file = path.Mid(path.ReverseFind(u'\\') + 1);
    for (int i = 0; i < file.GetLength(); ++i) {
        const WCHAR c = file[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
              c == u'_'))
            file.SetAt(i, u'_');
    }
    const CString name = u"missing-" + file;
    // The browser reads a built-in page's bytes when it shows it: they are kept for the run, one
    // page per name.
    static std::map<std::u16string, std::string> pages;
    std::string& bytes = pages[std::u16string((LPCWSTR)name)];
    if (bytes.empty()) {
        bytes = QvToUtf8(MissingPageHtml(title, file));
        QvAddHtmlResource(name, bytes.data(), bytes.size());
    }
    return ResourceUrl() + name;
}

void CMainFrame::ShowLocalPage(const CString& path, const CString& title, int tag, int cx, int cy)
{
    (void)tag;
    if (!IsWebAddress(path) && !CanReadFile(path)) {
        // The browser would keep the page it showed before under the new title.
        QvLog("main frame: the local page %s cannot be read; its notice is shown", QvToUtf8(path).c_str());
        ShowInfoPage(MissingPageAddress(title, path), title, cx, cy);
        return;
    }
    ShowInfoPage(path, title, cx, cy);
}

void CMainFrame::ShowInfoPage(const CString& address, const CString& title, int cx, int cy)
{
    if (m_pInfoDlg == nullptr) {
        QvLog("main frame: no information dialog for \"%s\"", QvToUtf8(title).c_str());
        return;
    }
    m_pInfoDlg->ShowPage(title, address, 0, cx, cy);
}

void CMainFrame::OnSetTradeProgram() { SetTradeProgram(); }

void CMainFrame::OnRunTradeProgram() { RunTradeProgram(); }

void CMainFrame::OnSystemTool(UINT id) { StartSystemTool((int)id - ID_SYSTOOL_EXPLORER); }

bool CMainFrame::ChooseTradeProgram(CString& path)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, 6, nullptr, this);
    if (dlg.DoModal() != IDOK)
        return false;
    path = dlg.GetPathName();
    return true;
}

void CMainFrame::SetTradeProgram()
{
    CString path;
    if (!ChooseTradeProgram(path))
        return;
    theApp.m_strTradeProgram = path;
    CProfile profile;
    bool written = false;
    if (profile.Open(0, u"\\SysParam") == 0) {
        written = profile.Write(u"TradeProgram", path) == 0;
        profile.Close();
    }
    if (!written) {
        QvLog("main frame: the trade program setting could not be written");
        return;
    }
    if (AfxMessageBox(u"您已经成功设置了委托交易程序，需要立即启动该委托交易程序吗？", MB_OKCANCEL | MB_ICONQUESTION) ==
        IDOK)
        RunTradeProgram();
}

void CMainFrame::RunTradeProgram()
{
    // Started from an argument vector: the path is the program, nothing in it is interpreted.
    if (StartSetting(theApp.m_strTradeProgram))
        return;
    if (AfxMessageBox(u"无法启动委托交易程序，可能未设置委托交易程序，您要重新设置委托交易程序吗？",
                      MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        SetTradeProgram();
}

void CMainFrame::StartSystemTool(int tool)
{
    if (tool < 0 || tool > 2)
        return;
    const SystemTool& t = kTools[tool];
    if (!StartSetting(CQuotarisApp::GetSetting(t.setting, t.builtIn)))
        AfxMessageBox(t.failure);
}

void CMainFrame::OnHelpBook()
{
    const CString page = HelpBookPage();
    if (!FileThere(page)) {
        AfxMessageBox(u"无法找到帮助说明书文件！");
        return;
    }
    ShowInfoPage(page, u"帮助说明书", 800, 700);
}

void CMainFrame::OnKeyList()
{
    const CString page = KeyListPage();
    if (!FileThere(page)) {
        AfxMessageBox(u"无法找到帮助说明书文件！");
        return;
    }
    ShowInfoPage(page, u"快捷键一览", 800, 700);
}

void CMainFrame::OnWebSite()
{
    CCommonFun::BrowseHome(CQuotarisApp::GetSetting(u"ProductSite", builtin::kProductSite));
}

void CMainFrame::OnHotline()
{
    AfxMessageBox(u"软件技术服务热线 " + CQuotarisApp::GetSetting(u"Hotline", builtin::kHotline) +
                  u"\n工作时间: 周一至周五早9:00到晚8:00，周六周日早9:00到晚6:00 !");
}

CWnd* CMainFrame::CreateAlertPrompt(const CString& text, const CString& notice)
{
    // Without a text: the reusable prompt of the fund alerts, kept by the frame and only hidden.
    auto* prompt = new CSigPromptDlg;
    prompt->m_strPrompt = text;
    prompt->m_strNote = notice;
    if (!text.IsEmpty())
        prompt->m_pSelf = prompt; // a one-shot prompt deletes itself when confirmed
    if (!prompt->Create(IDD_SIGPROMPT, nullptr)) {
        delete prompt;
        QvLog("main frame: the alert prompt could not be made");
        return nullptr;
    }
    prompt->CenterWindow(CWnd::GetDesktopWindow());
    if (!text.IsEmpty()) {
        prompt->ShowWindow(SW_SHOW);
        return nullptr; // it owns itself
    }
    return prompt;
}

void CMainFrame::SetAlertPromptText(CWnd* prompt, const CString& text)
{
    if (auto* dlg = dynamic_cast<CSigPromptDlg*>(prompt))
        dlg->SetPromptText(text);
}

namespace {
const char16_t kAlertNotice[] = u"以上信息仅供参考，市场有风险，入市需谨慎!";
}

CMainFrame::CAlertPromptHolder::~CAlertPromptHolder()
{
    if (p == nullptr)
        return;
    if (::IsWindow(p->GetSafeHwnd()))
        p->DestroyWindow();
    delete p;
}

LRESULT CMainFrame::OnSignalAlert(WPARAM wParam, LPARAM)
{
    // The text belongs to the frame on receipt and is freed on every path.
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    MessageBeep(MB_ICONEXCLAMATION);
    if (text != nullptr)
        CreateAlertPrompt(*text, kAlertNotice); // lives as its own window
    return 0;
}

LRESULT CMainFrame::OnAlertPrompt(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    MessageBeep(MB_ICONEXCLAMATION);
    if (text == nullptr)
        return 0;
    // One prompt for every text: made (without a text, so the frame keeps it) on first use, then
    // handed each new text.
    if (m_alertPrompt.p == nullptr || !::IsWindow(m_alertPrompt.p->GetSafeHwnd())) {
        delete m_alertPrompt.p; // its window is gone
        m_alertPrompt.p = CreateAlertPrompt(CString(), kAlertNotice);
    }
    if (m_alertPrompt.p != nullptr) {
        SetAlertPromptText(m_alertPrompt.p, *text);
        m_alertPrompt.p->ShowWindow(SW_SHOW);
    }
    return 0;
}
