/*
 * Drives an online update from a dialog, with m_nState deciding what the buttons and the timer may
 * do. OnOK fetches the manifest, checks its signature, builds the download list and starts the
 * download object, which all dialogs of the process share. OnTimer waits for the download to stop,
 * joins it, brings in a newer updater if one is due and then has OnFinishDownload install the
 * files. Cancelling sets one event that the downloads are given; OnDestroy sets it too and joins
 * the thread before the staged files are cleaned up.
 */
#include "patchwell/PatchwellDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "patchwell/LocalLog.h"
#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateDownload.h"
#include "patchwell/UpdateInstall.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/App.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/ShownOnScreen.h"
#include "platform/Sync.h"

extern const QvDialogTemplate kPatchwellUpdateTemplate;
extern const QvDialogTemplate kPatchwellLogTemplate;
extern const QvDialogTemplate kPatchwellAboutTemplate;

namespace {

const WCHAR kProductTitle[] = u"Velmar证券分析决策系统";
// Shown for a bad manifest signature, for a missing or malformed updater hash, and for an updater
// that no longer matches its hash just before it runs.
const WCHAR kVerifyFailed[] = u"非常抱歉，升级文件校验失败，升级中止!";

// The one download object of the process and the dialogs that use it.
CUpdateDownload* g_pSharedDownload = nullptr;
// Counts the dialogs that still hold the shared download; the one that brings it to zero deletes
// the object.
int g_nDialogs = 0;

// The result is ignored on purpose: a file that was never fetched needs no removing.
void Remove(const CString& path) { std::remove(CPatchwellHelper::Native(path).c_str()); }

} // namespace

// The library's load stands in for the class library's entry point: its templates join the
// resource search, and the update folder must exist or the program cannot update at all.
void PatchwellAddIcon(HINSTANCE module);

namespace {
HINSTANCE g_hModule = 0;
}

__attribute__((constructor)) static void PatchwellOnLoad()
{
    HINSTANCE module = QvRegisterResourceModule("patchwell", false);
    g_hModule = module;
    PatchwellAddIcon(module);
    QvAddDialogTemplate(module, 102, &kPatchwellUpdateTemplate);
    QvAddDialogTemplate(module, 103, &kPatchwellLogTemplate);
    QvAddDialogTemplate(module, 100, &kPatchwellAboutTemplate);
    // A helper of its own: the library's globals may not be constructed yet.
    CPatchwellHelper paths;
    std::string update = CPatchwellHelper::Native(paths.UpdatePath());
    // With an error code the call reports instead of throwing. Its result is not read, because the
    // directory test below also accepts a folder that already existed.
    std::error_code ec;
    std::filesystem::create_directories(update, ec);
    if (!std::filesystem::is_directory(update, ec)) {
        QvLog("patchwell: the update folder %s cannot be created; the program stops", update.c_str());
        std::fprintf(stderr, "无法创建升级文件夹 %s，程序无法启动。\n", update.c_str());
        // Ends the process without running destructors or exit handlers, as other globals may not
        // be constructed at this point.
        std::_Exit(1);
    }
}

BEGIN_MESSAGE_MAP(CPatchwellDlg, CDialog)
ON_MESSAGE(WM_UPDATE_SETRANGE, &CPatchwellDlg::OnProgressSetRange)
ON_MESSAGE(WM_UPDATE_SETPOS, &CPatchwellDlg::OnProgressSetPos)
ON_MESSAGE(WM_UPDATE_STEPIT, &CPatchwellDlg::OnProgressStepIt)
ON_MESSAGE(WM_UPDATE_ERROR, &CPatchwellDlg::OnProgressError)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_QUERYDRAGICON, &CPatchwellDlg::OnQueryDragIcon)
ON_BN_CLICKED(IDC_PATCHWELL_DETAIL, &CPatchwellDlg::OnBnClickedButtonDetail)
ON_BN_CLICKED(IDC_PATCHWELL_ABOUT, &CPatchwellDlg::OnBnClickedButtonAbout)
END_MESSAGE_MAP()

CPatchwellDlg::CPatchwellDlg(CWnd* parent) : CDialog(102, parent)
{
    // Unnamed: no other process can set or hold it.
    m_hCancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The first dialog creates the object and later ones reuse it, each adding one to the count.
    if (!g_pSharedDownload)
        g_pSharedDownload = new CUpdateDownload;
    ++g_nDialogs;
    m_pDownload = g_pSharedDownload;
    m_hIcon = ::LoadIconW(g_hModule, MAKEINTRESOURCEW(128));
}

CPatchwellDlg::~CPatchwellDlg()
{
    // A dialog whose window never existed still counts out.
    if (m_pDownload) {
        // OnDestroy does the same and clears m_pDownload, so each dialog is subtracted once,
        // whichever of the two comes first.
        if (--g_nDialogs == 0) {
            delete g_pSharedDownload;
            g_pSharedDownload = nullptr;
        }
        m_pDownload = nullptr;
    }
    // The event outlives the window: OnDestroy still sets it and joins the thread that was given
    // it.
    if (m_hCancelEvent) {
        CloseHandle(m_hCancelEvent);
        m_hCancelEvent = 0;
    }
}

// No control is bound to a member; the texts are set by control id instead.
void CPatchwellDlg::DoDataExchange(CDataExchange*) {}

void CPatchwellDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Minimised: the icon centred in the client area.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The extra 1 rounds an odd remainder up: a client 101 wide with a 32 wide icon gives (101 -
    // 32 + 1) / 2 = 35.
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc.m_hDC, (client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
}

LRESULT CPatchwellDlg::OnQueryDragIcon(WPARAM, LPARAM) { return LRESULT(m_hIcon); }

BOOL CPatchwellDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A hidden run keeps its window, because the timer and the progress messages need one.
    // Swapping the extended styles also takes it off the taskbar.
    if (m_bHidden) {
        ShowWindow(SW_HIDE);
        ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    }
    // 1 sets the large icon and 0 the small one.
    if (m_hIcon) {
        ::SendMessageW(m_hWnd, WM_SETICON, 1, LPARAM(m_hIcon));
        ::SendMessageW(m_hWnd, WM_SETICON, 0, LPARAM(m_hIcon));
    }
    CString caption, notice;
    caption.Format(u"%s--在线升级", kProductTitle);
    SetWindowText(caption);
    notice.Format(u"注意：在开始升级之前，请您确认已经关闭“%s”。如果您已经准备好，请按“立刻升级”……", kProductTitle);
    SetDlgItemText(1003, notice);

    // Opened for appending and kept open until OnDestroy. A failure is reported but does not stop
    // the update; WriteLocalLog then does nothing.
    m_hLocalLog = std::fopen(CPatchwellHelper::Native(g_UpdateHelper.LocalLogPath()).c_str(), "ab");
    if (!m_hLocalLog) {
        CString text, reason;
        // GetLastErrorString reads the platform's last error, so errno has to be carried over
        // first.
        qv::SetLastErrorFromErrno(errno);
        CPatchwellHelper::GetLastErrorString(reason);
        text.Format(u"非常抱歉，打开本地升级日志文件失败。\n%s", reason.GetString());
        MessageBox(text);
    }
    // An automatic run needs no OK button. The command is posted, not called, so this function
    // returns before the update begins.
    if (m_bAutoUpdate) {
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
        ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

void CPatchwellDlg::WriteLocalLog(LPCWSTR text)
{
    if (!m_hLocalLog)
        return;
    // The bytes match those of AppendLocalLog, but go to the handle this dialog holds open.
    CString entry = LocalLogEntry(text);
    std::string bytes;
    for (int i = 0; i < entry.GetLength(); ++i) {
        bytes.push_back(char(entry[i] & 0xff));
        bytes.push_back(char(entry[i] >> 8));
    }
    // Flushing after each entry keeps the log complete up to the last message if the program ends
    // abruptly.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_hLocalLog) != bytes.size() || std::fflush(m_hLocalLog) != 0) {
        CString reason;
        CPatchwellHelper::GetLastErrorString(reason);
        MessageBox(CString(u"非常抱歉，写入本地升级日志文件失败。\r\n") + reason);
    }
}

// Shows the text, holds it for the scaled time and then logs it. The caller is blocked for the
// whole hold; an ms that scales to 0 skips it.
void CPatchwellDlg::UpdateMessage(LPCWSTR text, unsigned ms)
{
    SetDlgItemText(1003, text);
    if (const unsigned held = CPatchwellHelper::Scaled(ms))
        HoldText(held);
    WriteLocalLog(text);
}

// The text stays for the user to read: no message is served meanwhile, but the dialog is painted
// and goes to the screen. The automatic check starts before the dialog's first paint, and a bare
// sleep left the screen without the dialog for the whole check.
void CPatchwellDlg::HoldText(unsigned ms)
{
    // The wait for the screen may end early and the rest is slept: with ms 1000 and 300 already
    // waited, 700 remain. The unsigned difference stays right when the tick counter wraps.
    const DWORD start = GetTickCount();
    ::QvWaitShownOnScreen(m_hWnd, ms);
    if (const DWORD waited = GetTickCount() - start; waited < ms)
        Sleep(ms - waited);
}

// Ends a run that failed during the check. In UPDATE_FAILED, OnOK ignores presses and OnCancel
// closes the dialog. An automatic run closes by itself once the text has been held.
void CPatchwellDlg::Fail(LPCWSTR text, unsigned ms)
{
    m_nState = UPDATE_FAILED;
    UpdateMessage(text, ms);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
    if (m_bAutoUpdate)
        EndDialog(IDOK);
}

// Each entry ends in a zero, so counting zeros counts entries: "a", 0, "b", 0 with length 4 gives
// 2. A last entry without its zero is not counted.
bool CPatchwellDlg::ParseUrlList(const WCHAR* text, int length, int& count)
{
    count = 0;
    for (int i = 0; i < length; ++i)
        if (text[i] == 0)
            ++count;
    return true;
}

// The button has two jobs: in UPDATE_IDLE it starts the update, in UPDATE_FINISHED it opens the
// release notes. In the other states a press does nothing.
void CPatchwellDlg::OnOK()
{
    if (m_nState == UPDATE_FINISHED) {
        OnBnClickedButtonDetail();
        return;
    }
    if (m_nState != UPDATE_IDLE)
        return;
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->SetWindowText(u"取消");
    // The check cannot be interrupted from the dialog; OnCancel refuses UPDATE_CHECKING as well.
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    m_nState = UPDATE_CHECKING;
    UpdateMessage(u"正在执行升级检查，请稍候……", 2000);
    UpdateMessage(u"正在执行升级检查，请稍候……", 1000);

    CPatchwellHelper& h = g_UpdateHelper;
    std::error_code ec;
    std::filesystem::create_directories(CPatchwellHelper::Native(h.UpdatePath()), ec);
    CString error, url;
    DWORD bytes = 0;
    url.Format(u"%s/%s", h.ServerURL().GetString(), CPatchwellHelper::UPDATE_INI);
    if (!DownloadUpdateFile(h.ServerIniPath(), error, m_hWnd, m_hCancelEvent, url, bytes, FALSE, nullptr)) {
        Fail(error, 3000);
        return;
    }
    // The manifest counts only with its signature: without it nothing is fetched or changed.
    CString sigUrl = url + u".sig", sigPath = h.ServerIniPath() + u".sig";
    std::string ini = CPatchwellHelper::Native(h.ServerIniPath());
    if (!DownloadUpdateFile(sigPath, error, 0, m_hCancelEvent, sigUrl, bytes, FALSE, nullptr) ||
        !VerifyManifestSignature(ini, ini + ".sig", CPatchwellHelper::PublicKey())) {
        QvLog("patchwell: the server's manifest is not signed by the update key");
        // Both files go, so that no later step can read a manifest that failed the check.
        Remove(h.ServerIniPath());
        Remove(sigPath);
        Fail(kVerifyFailed, 3000);
        return;
    }

    // Set afresh for each build. The same two variables then go to ParseUrlList and Start as the
    // lengths of the lists.
    m_nUrlLength = 2600;
    m_nDirLength = 2600;
    if (!BuildDownloadList(h.ServerIniPath(), h.LocalIniPath(), h.ServerURL(), m_urls, m_nUrlLength, m_dirs,
                           m_nDirLength)) {
        Fail(u"非常抱歉，生成下载列表的过程中出错。", 2000);
        return;
    }
    ParseUrlList(m_urls, m_nUrlLength, m_nFileCount);
    // Nothing to fetch counts as finished. An automatic run then closes without a word unless
    // m_bShowNoUpdate asks for the message.
    if (m_nFileCount == 0) {
        m_nState = UPDATE_FINISHED;
        if (m_bAutoUpdate && !m_bShowNoUpdate) {
            EndDialog(IDOK);
            return;
        }
        UpdateMessage(u"在线升级提示：您的计算机上已经安装最新版本的软件。", 3000);
        // In UPDATE_FINISHED the OK button leads to the release notes, hence the new label.
        GetDlgItem(IDOK)->SetWindowText(u"升级说明");
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        if (m_bAutoUpdate)
            EndDialog(IDOK);
        return;
    }
    CString count;
    count.Format(u"有%d个文件需要升级。", m_nFileCount);
    WriteLocalLog(count);
    UpdateMessage(u"正在下载升级说明文件……", 1000);
    url.Format(u"%s/%s", h.ServerURL().GetString(), CPatchwellHelper::UPDATE_LOG);
    // The release notes come before the files themselves, and failing to get them ends the update
    // while nothing has been installed.
    if (!DownloadUpdateFile(h.UpdateLogPath(), error, m_hWnd, m_hCancelEvent, url, bytes, FALSE, nullptr)) {
        Fail(error, 0);
        return;
    }

    SendDlgItemMessage(1000, PBM_SETSTEP, 1, 0);
    // One step per file until a range message sets other bounds.
    SendDlgItemMessage(1000, PBM_SETRANGE32, 0, m_nFileCount);
    m_nRangeLow = 0;
    m_nRangeHigh = m_nFileCount;
    // Set before the timer starts, because OnTimer ignores ticks in other states and OnCancel only
    // stops a download in this one.
    m_nState = UPDATE_DOWNLOADING;
    // Scaling can shrink the second to almost nothing; 20 ms is the floor.
    unsigned period = std::max(20u, CPatchwellHelper::Scaled(1000));
    SetTimer(1, period);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    CString first;
    // Index 0 relies on the return above for an empty list.
    first.Format(u"从服务器下载需要升级的文件[%s]……", g_UpdateFiles[0].GetString());
    UpdateMessage(first, 0);
    if (!m_pDownload->Start(m_hWnd, m_urls, m_dirs, m_hCancelEvent, h.UpdatePath(), m_nFileCount, m_nUrlLength,
                            m_nDirLength)) {
        MessageBox(u"failed to create download thread!\n");
        UpdateMessage(u"创建下载升级线程失败。", 0);
    }
}

LRESULT CPatchwellDlg::OnProgressSetRange(WPARAM wParam, LPARAM lParam)
{
    SendDlgItemMessage(1000, PBM_SETSTEP, 1, 0);
    m_nRangeLow = int(wParam);
    // The control takes an int, so a larger upper bound is cut to the largest one.
    m_nRangeHigh = int(std::min<LPARAM>(lParam, 0x7FFFFFFF));
    SendDlgItemMessage(1000, PBM_SETRANGE32, WPARAM(m_nRangeLow), m_nRangeHigh);
    return 0;
}

LRESULT CPatchwellDlg::OnProgressSetPos(WPARAM wParam, LPARAM)
{
    SendDlgItemMessage(1000, PBM_SETPOS, wParam, 0);
    long long d = (long long)m_nRangeHigh - m_nRangeLow;
    // An empty range leaves the label alone. With a range of 0 to 200, position 50 shows "25%"; a
    // position at or past the width of the range clears the label.
    if (d > 0) {
        CString text;
        if ((long long)wParam < d)
            text.Format(u"%d%%", int((long long)wParam * 100 / d));
        SetDlgItemText(1005, text);
    }
    return 0;
}

LRESULT CPatchwellDlg::OnProgressStepIt(WPARAM wParam, LPARAM)
{
    // wParam is an index into g_UpdateFiles; one past the end is ignored.
    if (wParam < g_UpdateFiles.size()) {
        CString text;
        text.Format(u"从服务器下载需要升级的文件[%s]……", g_UpdateFiles[wParam].GetString());
        UpdateMessage(text, 1000);
    }
    return 0;
}

LRESULT CPatchwellDlg::OnProgressError(WPARAM, LPARAM lParam)
{
    CString text;
    // An index outside the list still gives a message, with an empty name.
    const WCHAR* name = size_t(lParam) < g_UpdateFiles.size() ? g_UpdateFiles[size_t(lParam)].GetString() : u"";
    text.Format(u"从服务器下载需要升级的文件[%s]的过程中发生错误，升级中止!", name);
    // Only the text changes here. The state is settled by OnTimer once the thread has stopped.
    UpdateMessage(text, 1000);
    return 0;
}

// Fetches the new updater, checks it and runs it in replace mode. On false the state is
// UPDATE_FAILED with the reason on screen, and OnTimer goes no further.
bool CPatchwellDlg::FetchUpdater()
{
    CPatchwellHelper& h = g_UpdateHelper;
    UpdateMessage(u"正在下载在线升级工具……", 1000);
    CString zip, hash, url, error;
    // The manifest may name an archive. A name that cannot be read or fails IsSafeComponent is
    // dropped, and the plain LIVE_UPDATE file is fetched instead, since the name goes into both
    // the URL and a local path.
    if (!ReadZip(h.ServerIniPath(), CPatchwellHelper::LIVE_UPDATE, zip) || (!zip.IsEmpty() && !IsSafeComponent(zip)))
        zip.Empty();
    ReadSha256(h.ServerIniPath(), CPatchwellHelper::LIVE_UPDATE, hash);
    url.Format(u"%s/%s", h.ServerURL().GetString(), zip.IsEmpty() ? CPatchwellHelper::LIVE_UPDATE : zip.GetString());
    CString local = h.UpdatePatchwellPath(zip.IsEmpty() ? CString(CPatchwellHelper::LIVE_UPDATE) : zip);
    UpdateFileCheck check {CPatchwellHelper::LIVE_UPDATE, hash};
    DWORD bytes = 0;
    uint8_t digest[32];
    // Without a well-formed hash the download could not be checked, so it is not started.
    if (!ParseSha256(hash, digest)) {
        QvLog("patchwell: the manifest gives no valid sha256 for Update.exe; it is not fetched");
        error = kVerifyFailed;
    } else if (!DownloadUpdateFile(local, error, m_hWnd, m_hCancelEvent, url, bytes, !zip.IsEmpty(), nullptr, &check)) {
        // A failure that brings no text is shown as an aborted update.
        if (error.IsEmpty())
            error = u"升级已被中止。";
    } else {
        UpdateMessage(u"新的在线升级工具下载完毕，准备运行新的升级工具……", 5000);
        // The program's own path, which differs from the download target when an archive was
        // fetched.
        CString program = h.UpdatePatchwellPath(CString());
        std::string native = CPatchwellHelper::Native(program);
        // Checked once more just before it runs: the file may have changed since it arrived.
        if (!FileMatchesSha256(native, hash, CPatchwellHelper::MaxBytes())) {
            error = kVerifyFailed;
        } else {
            ::chmod(native.c_str(), 0755);
            CStringArray args;
            // The new updater is told whether this run was hidden, so that it can carry on the
            // same way.
            args.Add(m_bHidden ? u"-replaceHide" : u"-replace");
            DWORD code = 0;
            if (!QvRunProcess(program, args, h.WorkPath(), INFINITE, &code)) {
                CString reason;
                CPatchwellHelper::GetLastErrorString(reason);
                MessageBox(reason);
            }
            return true;
        }
    }
    // Every branch that did not run the updater ends up here.
    m_nState = UPDATE_FAILED;
    UpdateMessage(error, 0);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
    return false;
}

void CPatchwellDlg::OnTimer(UINT_PTR id)
{
    // g_hDownloadRunning is signalled while the thread works, so WAIT_OBJECT_0 means "not yet" and
    // the next tick looks again.
    if (id != 1 || m_nState != UPDATE_DOWNLOADING || WaitForSingleObject(g_hDownloadRunning, 100) == WAIT_OBJECT_0)
        return;
    // Stopped before the long steps below, so that no further tick finds the work half done.
    KillTimer(1);
    m_pDownload->Join();
    // The thread ended without completing its list: nothing is installed and only the exit button
    // stays usable.
    if (!m_pDownload->Done()) {
        m_nState = UPDATE_FINISHED;
        GetDlgItem(IDOK)->SetWindowText(u"升级说明");
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
        return;
    }
    // The updater is replaced before the program's files; if that fails, the installation is not
    // started.
    if (IsUpdaterOutdated(g_UpdateHelper.ServerIniPath(), g_UpdateHelper.LocalIniPath()) && !FetchUpdater())
        return;
    OnFinishDownload();
    // After a failed installation the dialog stays open with its message, even in an automatic
    // run.
    if (m_bAutoUpdate && !m_bNeedCopy && m_nState == UPDATE_FINISHED)
        EndDialog(IDOK);
}

void CPatchwellDlg::OnFinishDownload()
{
    CPatchwellHelper& h = g_UpdateHelper;
    std::vector<InstallItem> items;
    // The three global lists are read by one index, so the directories and hashes must be at least
    // as long as the file names.
    for (size_t i = 0; i < g_UpdateFiles.size(); ++i)
        items.push_back({g_UpdateFiles[i], g_UpdateDirs[i], g_UpdateHashes[i]});
    int failed = -1;
    InstallResult result =
        InstallUpdate(CPatchwellHelper::Native(h.WorkPath()), CPatchwellHelper::Native(h.UpdatePath()), items,
                      CPatchwellHelper::MaxBytes(), failed, [&](size_t i) {
                          // InstallUpdate reports each step by index; one past the last item
                          // stands for the configuration file.
                          if (i < items.size())
                              UpdateMessage(CString(u"升级本地程序文件[") + items[i].name + u"]……", 1000);
                          else
                              UpdateMessage(u"修改升级配置文件……", 1000);
                      });
    // OnDestroy reads m_bNeedCopy and then leaves out CleanTemp, which would delete just these
    // files.
    if (result == INSTALL_FILES_FAILED) {
        // The staged files and the flag file stay for the update program.
        m_bNeedCopy = true;
        EndDialog(IDCANCEL);
        return;
    }
    if (result == INSTALL_MANIFEST_FAILED) {
        m_nState = UPDATE_FAILED;
        CString reason;
        CPatchwellHelper::GetLastErrorString(reason);
        UpdateMessage(CString(u"非常抱歉，修改升级配置文件失败。\n\n") + reason, 0);
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
        return;
    }
    m_nState = UPDATE_FINISHED;
    UpdateMessage(u"本次升级已经完成。您可以按“升级说明”，了解版本升级的详细内容。\r\n或者按“退出”完成升级。", 0);
    GetDlgItem(IDOK)->SetWindowText(u"升级说明");
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    // An automatic run hid the button in OnInitDialog.
    GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
    GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    // With everything installed there is nothing left for the flag file to announce.
    Remove(h.WorkPath() + u"\\" + CPatchwellHelper::FLAG_FILE);
}

// A download is stopped, a running check is left alone, and in the other states the dialog closes.
// A second press while cancelling therefore closes it too, and OnDestroy then joins the thread.
void CPatchwellDlg::OnCancel()
{
    switch (m_nState) {
    case UPDATE_CHECKING: return;
    case UPDATE_DOWNLOADING: break;
    default: EndDialog(IDCANCEL); return;
    }
    // The state changes before the event is set: OnTimer now ignores its ticks and cannot take the
    // stopped thread for a completed download.
    m_nState = UPDATE_CANCELLING;
    SetEvent(m_hCancelEvent);
    UpdateMessage(u"正在中止升级……", 2000);
    // Looks up to 50 times, 100 ms apart, so the wait lasts about five seconds at most. The dialog
    // serves no messages meanwhile.
    for (int waited = 0; waited < 5000; waited += 100) {
        if (WaitForSingleObject(g_hDownloadRunning, 0) != WAIT_OBJECT_0) {
            m_pDownload->Join();
            UpdateMessage(u"升级已被中止。", 0);
            GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
            return;
        }
        Sleep(100);
    }
    // No thread is killed: it stops at its next look at the event, and closing joins it.
    UpdateMessage(u"下载线程没有响应，请直接结束程序。", 0);
    GetDlgItem(IDCANCEL)->SetWindowText(u"退出");
}

LRESULT CPatchwellDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low four bits of a system command are reserved for the system and masked off: 0x0013
    // becomes 0x0010, which is 16 and opens the about box.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) >= 16 && (wParam & 0xFFF0) <= 31) {
        OnBnClickedButtonAbout();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPatchwellDlg::CleanTemp()
{
    CPatchwellHelper& h = g_UpdateHelper;
    Remove(h.ServerIniPath());
    Remove(h.ServerIniPath() + u".sig");
    for (size_t i = 0; i < g_UpdateFiles.size(); ++i) {
        // The names come from the update lists and are about to be deleted by path, so an entry
        // that fails either check is skipped.
        if (!IsSafeComponent(g_UpdateFiles[i]) || !IsSafeDir(g_UpdateDirs[i]))
            continue;
        CString path;
        // An empty directory is left out of the path, which would otherwise contain two separators
        // in a row.
        if (g_UpdateDirs[i].IsEmpty())
            path.Format(u"%s\\%s", h.UpdatePath().GetString(), g_UpdateFiles[i].GetString());
        else
            path.Format(u"%s\\%s\\%s", h.UpdatePath().GetString(), g_UpdateDirs[i].GetString(),
                        g_UpdateFiles[i].GetString());
        Remove(path);
    }
    // The flag file names the staged files: it goes with them.
    Remove(h.WorkPath() + u"\\" + CPatchwellHelper::FLAG_FILE);
}

void CPatchwellDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (m_pDownload) {
        // The thread is stopped and joined before anything it uses goes away.
        SetEvent(m_hCancelEvent);
        m_pDownload->Join();
    }
    // Cleaning waits for the join above, as a running thread could still write the files being
    // removed.
    if (!m_bNeedCopy)
        CleanTemp();
    // Clearing the pointer keeps the destructor from counting this dialog out a second time.
    if (m_pDownload) {
        if (--g_nDialogs == 0) {
            delete g_pSharedDownload;
            g_pSharedDownload = nullptr;
        }
        m_pDownload = nullptr;
    }
    if (m_hLocalLog) {
        // A line of 66 equals signs closes the run's entries. It is written directly, without a
        // stamp, in the log's low-byte-first order.
        CString line(u'=', 66);
        line += u"\n";
        std::string bytes;
        for (int i = 0; i < line.GetLength(); ++i) {
            bytes.push_back(char(line[i] & 0xff));
            bytes.push_back(char(line[i] >> 8));
        }
        std::fwrite(bytes.data(), 1, bytes.size(), m_hLocalLog);
        std::fclose(m_hLocalLog);
        m_hLocalLog = nullptr;
    }
}

void CPatchwellDlg::OnBnClickedButtonDetail()
{
    CStringArray args;
    // Our own program: it gets the path as the disk knows it.
    args.Add(QvFromUtf8(CPatchwellHelper::Native(g_UpdateHelper.UpdateLogPath())));
    PROCESS_INFORMATION pi {};
    // The viewer runs on its own and is not waited for. Closing the handle only releases it and
    // does not end the viewer.
    if (QvCreateProcess(g_UpdateHelper.WorkPath() + u"\\UpdateLog.exe", args, g_UpdateHelper.WorkPath(), 0, &pi))
        CloseHandle(pi.hProcess);
}

namespace {

// The updater's own about box. Kept inside the library: the program has an about box of the same
// class name, and an exported one would be bound to the program's definitions.
class CAboutDlg : public CDialog
{
public:
    // 100 is the about template registered when the library loads.
    CAboutDlg() : CDialog(100) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CString line, caption;
        line.Format(u"%s 在线升级工具", kProductTitle);
        caption.Format(u"关于 %s 升级工具", kProductTitle);
        SetDlgItemText(1006, line);
        SetWindowText(caption);
        return TRUE;
    }
};

} // namespace

void CPatchwellDlg::OnBnClickedButtonAbout()
{
    CAboutDlg about;
    about.DoModal();
}

// Answers at once while a download runs; otherwise it takes up to 100 ms to say no.
bool CPatchwellDlg::IsDownloading() { return WaitForSingleObject(g_hDownloadRunning, 100) == WAIT_OBJECT_0; }
