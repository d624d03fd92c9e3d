/*
 * Runs the ticked after-hours downloads one after another, either as HTTP table files or as engine
 * requests made security by security. Start records the ticks and RunNextTask launches the next
 * ticked row. Range, progress and done messages come back to the dialog's window, and OnDone runs
 * the row's install step before calling RunNextTask again, until the row with an empty name ends
 * the run. Engine tasks advance by replies: each one makes OnEngineData ask for the next security.
 * m_nState decides what the two buttons do, and m_bAbort carries a cancel over to the next done
 * message.
 */
#include "quotaris/shell/PHDownloadDlg.h"

#include <zlib.h>

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Saturate.h"
#include "platform/Sync.h"
#include "quotaris/shell/ArchiveUnpack.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/HTTPDownloader.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/WebHelpers.h"
#include "tickvault/DataMng.h"
#include "platform/File.h"
#include "tickvault/Profile.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/StoreParsers.h"
#include "tickvault/WindowReplies.h"

namespace {

// 64 MiB, applied both to the compressed file read into memory and to its inflated output.
constexpr size_t kInflateLimit = 64u << 20;
// The order must match m_tasks: one index addresses the control, the check box and the task, and 4
// and 5 are tested directly as the day and minute bars.
const UINT kCheckIds[6] = {1032, 1033, 1035, 1039, IDC_PHXZ_DAY_BARS, IDC_PHXZ_MINUTE_BARS};

// The texts are copied with their terminators into fixed arrays, so each must fit its field of
// PHXZ_TASK.
PHXZ_TASK Row(const char16_t* name, const char16_t* url, WORD params, const char16_t* file)
{
    PHXZ_TASK t {};
    std::u16string n(name), u(url), f(file);
    memcpy(t.szName, n.c_str(), (n.size() + 1) * 2);
    memcpy(t.szURL, u.c_str(), (u.size() + 1) * 2);
    memcpy(t.szLocalFile, f.c_str(), (f.size() + 1) * 2);
    t.bWithParams = params;
    return t;
}

bool ReadWhole(const CString& path, std::vector<BYTE>& out, size_t limit)
{
    CFile f;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // The size is checked before anything is allocated. An empty file succeeds with an empty
    // buffer; a short read fails.
    const ULONGLONG size = f.GetLength();
    if (size > limit)
        return false;
    out.resize((size_t)size);
    return size == 0 || f.Read(out.data(), (UINT)size) == size;
}

// Written beside the target and renamed over it: a failed write leaves the old file whole.
bool ReplaceWhole(const CString& path, const std::vector<BYTE>& bytes)
{
    const qv::FilePiece piece {bytes.data(), bytes.size()};
    return qv::ReplaceFileContents(path, &piece, 1) != FALSE;
}

CString FinFolder() { return theApp.m_strAppDir + u"\\Data\\FinData"; }

// A downloaded table goes in only when it inflates whole and its reader accepts it; the old
// one stays otherwise.
bool Install(const CString& gz, const CString& target, bool (*accepts)(const std::vector<BYTE>&))
{
    std::vector<BYTE> bytes;
    if (!CPHDownloadDlg::InflateGzip(gz, bytes)) {
        QvLog("after-hours: %s does not inflate whole; the old table stays", QvToUtf8(gz).c_str());
        return false;
    }
    if (!accepts(bytes)) {
        QvLog("after-hours: %s is not a table the program reads; the old one stays", QvToUtf8(gz).c_str());
        return false;
    }
    return ReplaceWhole(target, bytes);
}

} // namespace

BEGIN_MESSAGE_MAP(CPHDownloadDlg, CDialog)
ON_MESSAGE(WM_PHXZ_RANGE, &CPHDownloadDlg::OnRange)
ON_MESSAGE(WM_PHXZ_PROGRESS, &CPHDownloadDlg::OnProgress)
ON_MESSAGE(WM_PHXZ_DONE, &CPHDownloadDlg::OnDone)
ON_MESSAGE(WM_DATA_NOTIFY, &CPHDownloadDlg::OnEngineData)
ON_MESSAGE(WM_SERVERREPLY, &CPHDownloadDlg::OnServerReply)
ON_BN_CLICKED(IDC_PHXZ_DAY_BARS, &CPHDownloadDlg::OnDayOrMinute)
ON_BN_CLICKED(IDC_PHXZ_MINUTE_BARS, &CPHDownloadDlg::OnDayOrMinute)
ON_BN_CLICKED(IDC_PHXZ_INCREMENTAL, &CPHDownloadDlg::OnIncremental)
ON_BN_CLICKED(IDC_PHXZ_FULL, &CPHDownloadDlg::OnFull)
END_MESSAGE_MAP()

CPHDownloadDlg::CPHDownloadDlg(CWnd* parent, bool autoMode, bool screening)
    : CDialog(IDD_PHDOWNLOAD, parent), m_bAuto(autoMode), m_bScreening(screening)
{
    // A manual-reset event: once set it stays set until RunNextTask resets it for the next HTTP
    // download.
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The rows without a URL are served by the engine. RunNextTask recognises engine tasks by
    // these names, so a renamed row must be renamed there too. The last, empty row ends the run.
    m_tasks = {
        Row(u"财务指标", u"http://%s/stockd/App/Quotaris/Data/FinData/finlist.dat.gz?params=%s", 1,
            u"%s\\finlist.dat.gz"),
        Row(u"除权除息", u"http://%s/stockd/App/Quotaris/Data/FinData/cqcx.dat.gz?params=%s", 1, u"%s\\cqcx.dat.gz"),
        Row(u"板块列表", u"http://%s/stockd/App/Quotaris/BKData.dat.gz?params=%s", 1, u"%s\\BKData.dat.gz"),
        Row(u"盘口数据", u"", 0, u""),
        Row(u"日K数据", u"", 0, u""),
        Row(u"历史分钟数据", u"", 0, u""),
        Row(u"", u"", 0, u""),
    };
}

CPHDownloadDlg::~CPHDownloadDlg()
{
    // The stop event is set before the downloader is deleted and closed only afterwards, because
    // the downloader was given this handle.
    if (m_hStop)
        SetEvent(m_hStop);
    delete m_pDownloader;
    CloseHandle(m_hStop);
}

BOOL CPHDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The bar tasks have no install step: OnEngineData stores their records as the replies arrive.
    static bool (*const after[6])(CPHDownloadDlg*) = {&AfterFinList, &AfterCqcx, &AfterBKData,
                                                      &AfterPankou,  nullptr,    nullptr};
    for (int i = 0; i < 6; ++i) {
        m_checks[i].SubclassDlgItem(kCheckIds[i], this);
        m_checks[i].SetCheck(BST_UNCHECKED);
        m_tasks[(size_t)i].pCheck = &m_checks[i];
        m_tasks[(size_t)i].pfnAfter = after[i];
    }
    m_progress.SubclassDlgItem(1036, this);
    SetState(0);
    if (CWnd* main = AfxGetMainWnd()) {
        CRect owner, mine;
        main->GetWindowRect(&owner);
        GetWindowRect(&mine);
        SetWindowPos(nullptr, owner.left + (owner.Width() - mine.Width()) / 2,
                     owner.top + (owner.Height() - mine.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // Automatic mode ticks ex-rights and day bars. SetCheck sends no click notification, so
    // ApplyDayRule is called by hand to choose the incremental mode, which Start then reads.
    if (m_bAuto) {
        m_checks[1].SetCheck(BST_CHECKED);
        m_checks[4].SetCheck(BST_CHECKED);
        ApplyDayRule();
        Start();
    }
    return TRUE;
}

// The states are 0 idle, 1 running, 2 finished and 3 stopped by an unusable engine reply. In state
// 3 the start button is disabled and the dialog can just be closed. The state is recorded even
// when there is no window to update.
void CPHDownloadDlg::SetState(int state)
{
    static const struct
    {
        const WCHAR* first;
        BOOL firstOn;
        const WCHAR* second;
    } buttons[4] = {{u"开始下载", TRUE, u"关闭"},
                    {u"开始下载", FALSE, u"中止"},
                    {u"完成", TRUE, u"关闭"},
                    {u"开始下载", FALSE, u"关闭"}};
    m_nState = state;
    if (!m_hWnd)
        return;
    SetDlgItemText(IDOK, buttons[state].first);
    GetDlgItem(IDOK)->EnableWindow(buttons[state].firstOn);
    SetDlgItemText(IDCANCEL, buttons[state].second);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
}

// Runs on each click of either bar box and falls back to incremental, so a full download chosen
// earlier has to be chosen again. With neither box ticked, both modes are cleared and disabled.
void CPHDownloadDlg::ApplyDayRule()
{
    const bool on = m_checks[4].GetCheck() == BST_CHECKED || m_checks[5].GetCheck() == BST_CHECKED;
    GetDlgItem(IDC_PHXZ_INCREMENTAL)->EnableWindow(on);
    GetDlgItem(IDC_PHXZ_FULL)->EnableWindow(on);
    CheckDlgButton(IDC_PHXZ_INCREMENTAL, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PHXZ_FULL, BST_UNCHECKED);
}

void CPHDownloadDlg::OnDayOrMinute() { ApplyDayRule(); }

// The two mode boxes are kept exclusive by hand, as a radio pair: clicking the ticked one leaves
// it ticked.
void CPHDownloadDlg::OnIncremental()
{
    CheckDlgButton(IDC_PHXZ_INCREMENTAL, BST_CHECKED);
    CheckDlgButton(IDC_PHXZ_FULL, BST_UNCHECKED);
}

void CPHDownloadDlg::OnFull()
{
    CheckDlgButton(IDC_PHXZ_FULL, BST_CHECKED);
    CheckDlgButton(IDC_PHXZ_INCREMENTAL, BST_UNCHECKED);
}

// EndDialog belongs to a modal loop; a modeless dialog is destroyed instead, and its result is
// dropped.
void CPHDownloadDlg::Close(int result)
{
    if (m_bModeless)
        DestroyWindow();
    else
        EndDialog(result);
}

CString CPHDownloadDlg::GetLog()
{
    CString text;
    GetDlgItemText(1038, text);
    return text;
}

void CPHDownloadDlg::AddLog(const CString& line)
{
    // Added at the end of what is there, so the log keeps its newest line in view.
    CWnd* log = GetDlgItem(1038);
    if (log == nullptr)
        return;
    const int end = log->GetWindowTextLength();
    const CString added = u"\r\n" + line;
    log->SendMessage(EM_SETSEL, (WPARAM)end, (LPARAM)end);
    log->SendMessage(EM_REPLACESEL, FALSE, (LPARAM)(LPCWSTR)added);
}

void CPHDownloadDlg::Start()
{
    // The ticks are copied once, so changing a box during the run does not alter which tasks are
    // done.
    for (int i = 0; i < 6; ++i)
        m_tasks[(size_t)i].bSelected = m_checks[i].GetCheck() == BST_CHECKED;
    // The time is a packed number: 143000 is refused and 150000 passes. The refusal comes before
    // any state changes, so the dialog stays idle.
    if ((m_tasks[4].bSelected || m_tasks[5].bSelected) && theApp.m_nQuoteTime < 150000) {
        ::MessageBoxW(m_hWnd, u"请在收盘以后，再开始数据下载！", u"提示", MB_OK);
        return;
    }
    // RunNextTask increments before it looks, so -1 makes it begin with row 0.
    m_nTask = -1;
    m_bAbort = false;
    m_bIncremental = IsDlgButtonChecked(IDC_PHXZ_INCREMENTAL) == BST_CHECKED;
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    // Running before the first task: a run with nothing ticked ends finished at once.
    SetState(1);
    RunNextTask();
}

// Records the day of the last day-bar download, in the profile and in the application object. The
// copy in memory is updated even if the profile does not open. A run without day bars leaves both
// dates as they were.
void CPHDownloadDlg::Finish()
{
    if (m_tasks[4].bSelected) {
        CProfile profile;
        if (profile.Open(0, u"\\SysParam") == 0)
            profile.Write(u"PHXZLastDate", theApp.m_nQuoteDate);
        theApp.m_nPHXZLastDate = theApp.m_nQuoteDate;
    }
}

void CPHDownloadDlg::OnOK()
{
    if (m_nState == 0)
        Start();
    else if (m_nState == 2) {
        Finish();
        Close(IDOK);
    }
}

// Cancelling a run keeps the dialog open. HTTP tasks are told through the event. An engine task
// finds its list empty at the next reply and sends a done message, which OnDone logs as
// interrupted because m_bAbort is set.
void CPHDownloadDlg::OnCancel()
{
    if (m_nState == 1) {
        m_arrStocks.clear();
        m_bAbort = true;
        SetEvent(m_hStop);
        SetState(0);
        return;
    }
    Close(IDCANCEL);
}

// Loops past the unticked rows and returns once a task is launched. A task with nothing to request
// sends its done message synchronously, so OnDone can re-enter this method before the outer call
// returns; nothing after the launch may rely on m_nTask.
void CPHDownloadDlg::RunNextTask()
{
    for (;;) {
        ++m_nTask;
        m_bEngineTask = false;
        PHXZ_TASK& t = Task();
        if (t.szName[0] == 0) {
            SetState(2);
            if (m_bAuto) {
                Finish();
                Close(IDOK);
            }
            return;
        }
        if (!t.bSelected)
            continue;
        const CString name = t.szName;
        if (name == u"日K数据" || name == u"历史分钟数据" || name == u"盘口数据" || name == u"除权除息") {
            m_bEngineTask = true;
            m_nDone = 0;
            m_arrStocks.clear();
            CString line;
            line.Format(u"<%s>开始下载。", (LPCWSTR)name);
            AddLog(line);
            CQuoteMng* mng = WebQuoteMng();
            // Takes either kind of list pointer; a null list adds nothing.
            auto add = [&](const auto* list) {
                for (INT_PTR i = 0; list != nullptr && i < list->GetSize(); ++i)
                    m_arrStocks.push_back((*list)[i]);
            };
            if (mng != nullptr && m_bScreening) {
                for (int id : {200, 201})
                    if (BANKUAIDATA* b = mng->FindBkRecord(id))
                        add(&b->members);
            } else if (mng != nullptr) {
                add(mng->GetSysStockList(25));
                add(mng->GetSysStockList(26));
            }
            // The range goes out before the first request, because the progress messages are
            // measured against it.
            SendMessage(WM_PHXZ_RANGE, m_arrStocks.size());
            if (name == u"日K数据")
                RequestNextBars(true);
            else if (name == u"历史分钟数据")
                RequestNextBars(false);
            else if (name == u"盘口数据")
                RequestNextPankou();
            if (name != u"除权除息")
                return;
            // The ex-rights table itself comes over HTTP.
            m_bEngineTask = false;
        }
        // An HTTP task: the token goes in the query, as the peer asks.
        ResetEvent(m_hStop);
        // Just the URL is formatted here; the local file pattern is handed to the downloader with
        // its %s still in place.
        CString url;
        url.Format(t.szURL, (LPCWSTR)theApp.m_strHttpHost, t.bWithParams ? (LPCWSTR)theApp.m_strSessionParams : u"");
        // The previous downloader is kept until this point because OnDone reads its error text
        // after a failure.
        delete m_pDownloader;
        m_pDownloader = new CHTTPDownloader(url, t.szLocalFile, m_hStop);
        m_pDownloader->AddNotifyWnd(m_hWnd);
        m_pDownloader->Start();
        return;
    }
}

// Sends one request and returns; its reply brings control back here through OnEngineData. An empty
// list, or no engine, ends the task with a done message.
void CPHDownloadDlg::RequestNextPankou()
{
    CRecvDataEngine* engine = WebEngine();
    if (m_arrStocks.empty() || engine == nullptr) {
        SendMessage(WM_PHXZ_DONE, PHXZ_DONE_OK);
        return;
    }
    // The security leaves the list before the request, so each is asked for once. It is set before
    // the progress message because OnProgress prints its code.
    m_curStock = m_arrStocks.front();
    m_arrStocks.erase(m_arrStocks.begin());
    SendMessage(WM_PHXZ_PROGRESS, ++m_nDone);
    _ReqDataMsg msg;
    msg.nType = REQTYPE_PANKOU;
    msg.nKind = REQKIND_SERVER;
    msg.hWnd = m_hWnd;
    msg.stock.market = m_curStock.market;
    msg.stock.index = m_curStock.index;
    msg.nTimeOut = 10;
    engine->Request(&msg, nullptr, true);
}

// Works like RequestNextPankou, one security per reply, but first chooses the start of the range.
// A full download asks from 0. An incremental one asks from the last stored bar: with day bars up
// to 20240312 and quote date 20240315, the request carries those two dates.
void CPHDownloadDlg::RequestNextBars(bool day)
{
    CRecvDataEngine* engine = WebEngine();
    if (m_arrStocks.empty() || engine == nullptr) {
        SendMessage(WM_PHXZ_DONE, PHXZ_DONE_OK);
        return;
    }
    m_curStock = m_arrStocks.front();
    int from = 0;
    if (m_bIncremental && engine->GetDataMng() != nullptr) {
        UNIKDATA* bars = nullptr;
        LONG count = 0;
        // strnlen bounds the copy, since a code filling its whole array has no terminator.
        const CString code = QvFromUtf8(std::string(m_curStock.code, strnlen(m_curStock.code, sizeof m_curStock.code)));
        const bool loaded = day ? engine->GetDataMng()->LoadDayData(bars, count, m_curStock.market, code)
                                : engine->GetDataMng()->LoadHisMinData(bars, count, m_curStock.market, code, 0, 0);
        // When nothing is stored for the security, from stays 0 and the incremental request
        // becomes a full one.
        if (loaded && bars != nullptr && count > 0)
            from = (int)bars[count - 1].date;
        delete[] bars; // the loaders allocate with new[]
    }
    _ReqDataMsg msg;
    msg.nType = REQTYPE_KLINE;
    msg.nKind = REQKIND_ONCE;
    msg.hWnd = m_hWnd;
    msg.stock.market = m_curStock.market;
    msg.stock.index = m_curStock.index;
    msg.nTimeOut = 60;
    msg.SetWord(24, day ? 0 : 1);
    msg.SetInt(28, from);
    msg.SetInt(32, theApp.m_nQuoteDate);
    engine->Request(&msg, nullptr, true);
    ++m_nDone;
    m_arrStocks.erase(m_arrStocks.begin());
    SendMessage(WM_PHXZ_PROGRESS, m_nDone);
}

// The reply moves the task on even when it brings no usable bars. An order-book reply is just the
// cue for the next request. A bar reply that is missing or under 3 bytes stops the run in state 3,
// as does an unknown kind.
LRESULT CPHDownloadDlg::OnEngineData(WPARAM type, LPARAM data)
{
    const BYTE* body = reinterpret_cast<const BYTE*>(data);
    CRecvDataEngine* engine = WebEngine();
    const long long available = engine != nullptr ? engine->GetNotifyLength() : -1;
    if (type == REQTYPE_PANKOU) {
        RequestNextPankou();
        return 0;
    }
    if (type != REQTYPE_KLINE || body == nullptr || available < 3) {
        SetState(3);
        return 0;
    }
    // The task's name tells day from minute bars here, because a short reply may not carry its
    // kind.
    const bool dayTask = CString(Task().szName) == u"日K数据";
    const tv::ReplyHead head {body};
    tv::BarReply reply;
    const tv::ReplyFit fit = tv::ReadBarReply(body, available, reply);
    // A timeout or a cut-off reply skips this security without a retry; it has already left the
    // list.
    if (head.Status() == REQSTATUS_TIMEOUT || fit == tv::ReplyFit::Short) {
        RequestNextBars(dayTask);
        return 0;
    }
    const WORD sub = (WORD)reply.kind;
    if (sub > 1) {
        SetState(3);
        return 0;
    }
    // The next request is sent before these bars are stored. It may already have changed
    // m_curStock, so the storing below uses the security named in the reply.
    RequestNextBars(sub == 0);
    const long long count = reply.count;
    // The records are stored only when all of them are in the body.
    if (head.Status() == REQSTATUS_DATA && count > 0 && fit == tv::ReplyFit::Whole && engine->GetDataMng() != nullptr) {
        if (sub == 0)
            engine->GetDataMng()->UpdateEngineDayData(reply.bars.data(), (int)count, reply.stock);
        else
            engine->GetDataMng()->UpdateEngineMinData(reply.bars.data(), (int)count, reply.stock);
    }
    return 0;
}

LRESULT CPHDownloadDlg::OnRange(WPARAM wParam, LPARAM)
{
    // The percentage is worked out from m_nUpper, while the bar takes a value saturated to int.
    // For a 3,000,000,000-byte file the bar's range stops at 2147483647 and the percentage is
    // still right.
    m_nUpper = wParam;
    m_progress.SetStep(1);
    m_progress.SetRange32(0, qv::SaturateCast<int>(wParam));
    SetDlgItemText(1037, u"0 %");
    return 0;
}

// With an upper bound of 600, position 150 shows 25 %. A bound of 0 shows 100 % and avoids
// dividing by zero. Engine tasks add the code of the current security.
LRESULT CPHDownloadDlg::OnProgress(WPARAM wParam, LPARAM)
{
    m_progress.SetPos(qv::SaturateCast<int>(wParam));
    // In 64 bits: a large file's byte count times 100 overflows 32.
    const uint64_t percent = m_nUpper == 0 ? 100 : uint64_t(wParam) * 100 / m_nUpper;
    CString text;
    if (m_bEngineTask) {
        const CString code = QvFromUtf8(std::string(m_curStock.code, strnlen(m_curStock.code, sizeof m_curStock.code)));
        text.Format(u"进度: %d %%, %s", (int)percent, (LPCWSTR)code);
    } else
        text.Format(u"进度: %d %%", (int)percent);
    SetDlgItemText(1037, text);
    return 0;
}

LRESULT CPHDownloadDlg::OnDone(WPARAM result, LPARAM)
{
    // After an abort the dialog is idle already; the task's end still says so.
    if (m_nTask < 0 || (m_nState != 1 && !m_bAbort))
        return 0;
    PHXZ_TASK& t = Task();
    CString line;
    // Clearing m_bAbort here makes any later done message of the same task fall out at the check
    // above, so the interruption is logged once.
    if (m_bAbort || result == PHXZ_DONE_STOPPED) {
        line.Format(u"[%s]下载中断。", t.szName);
        AddLog(line);
        m_bAbort = false;
        SetState(0);
        return 0;
    }
    // A failed download is logged and the run goes on with the next task; it does not end the
    // others.
    if (result == PHXZ_DONE_FAILED) {
        // The system's error texts end with a line break of their own.
        CString why = m_pDownloader != nullptr ? m_pDownloader->GetError() : CString();
        why.TrimRight();
        line.Format(u"[%s]下载失败：%s", t.szName, (LPCWSTR)why);
        AddLog(line);
    } else {
        line.Format(u"[%s]下载完成。", t.szName);
        AddLog(line);
        // A task without an install step counts as installed. A refused install changes just the
        // log line, and the run continues.
        const bool installed = t.pfnAfter == nullptr || t.pfnAfter(this);
        line.Format(installed ? u"[%s]更新完成。" : u"[%s]更新失败，原有数据保留。", t.szName);
        AddLog(line);
    }
    RunNextTask();
    return 0;
}

// Reloads the ex-rights data first and then ends the current task, with wParam taken as the result
// code.
LRESULT CPHDownloadDlg::OnServerReply(WPARAM wParam, LPARAM lParam)
{
    if (CQuoteMng* mng = WebQuoteMng())
        mng->LoadCqcxData();
    return OnDone(wParam, lParam);
}

// Inflates a gzip file in memory and succeeds only for one complete stream with nothing after it.
// On failure out may hold a partial result, so callers must check the return value before using
// it.
bool CPHDownloadDlg::InflateGzip(const CString& path, std::vector<BYTE>& out)
{
    std::vector<BYTE> in;
    if (!ReadWhole(path, in, kInflateLimit))
        return false;
    z_stream z {};
    // 15 is zlib's largest window, and adding 16 makes it accept a gzip wrapper and no other.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    // The first guess is four times the input plus 1024 bytes: 1000 bytes get 5024, doubled to
    // 10048 if that fills up, and never more than the limit.
    out.assign(std::min<size_t>(in.size() * 4 + 1024, kInflateLimit), 0);
    z.next_in = in.data();
    z.avail_in = (uInt)in.size();
    size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            // At the limit the loop leaves with rc still Z_OK, so the final test rejects the file.
            if (out.size() >= kInflateLimit)
                break;
            out.resize(std::min(out.size() * 2, kInflateLimit));
        }
        z.next_out = out.data() + produced;
        z.avail_out = (uInt)(out.size() - produced);
        // Input that ends early leaves inflate unable to progress; it returns Z_BUF_ERROR, which
        // ends the loop and fails the final test.
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
    }
    inflateEnd(&z);
    out.resize(produced);
    return rc == Z_STREAM_END && z.avail_in == 0;
}

bool CPHDownloadDlg::AfterFinList(CPHDownloadDlg*)
{
    // The folders are made one level at a time, parent first. An existing folder makes the call
    // fail harmlessly, so the result is ignored.
    CreateDirectoryW(theApp.m_strAppDir + u"\\Data", nullptr);
    CreateDirectoryW(FinFolder(), nullptr);
    const bool ok = Install(theApp.m_strAppDir + u"\\finlist.dat.gz", FinFolder() + u"\\finlist.dat",
                            [](const std::vector<BYTE>& b) {
                                KEYFINANCEDATA* records = nullptr;
                                int count = 0;
                                const bool fits = tv::ParseFinList(b.data(), b.size(), records, count);
                                // The parsed records serve just for the check and are freed
                                // whether or not the table fits. A well-formed table with no
                                // records is refused too, so it cannot replace a filled one.
                                free(records);
                                return fits && count > 0;
                            });
    // The quote manager reloads only after the file was replaced; otherwise its data still belongs
    // to the old table.
    if (ok)
        if (CQuoteMng* mng = WebQuoteMng())
            mng->LoadFinData();
    return ok;
}

// Follows the same steps as AfterFinList for the ex-rights table. The check parses into a local
// vector, and a table without records is refused.
bool CPHDownloadDlg::AfterCqcx(CPHDownloadDlg*)
{
    CreateDirectoryW(theApp.m_strAppDir + u"\\Data", nullptr);
    CreateDirectoryW(FinFolder(), nullptr);
    const bool ok =
        Install(theApp.m_strAppDir + u"\\cqcx.dat.gz", FinFolder() + u"\\cqcx.dat", [](const std::vector<BYTE>& b) {
            std::vector<CQCXDATA> records;
            return tv::ParseCqcx(b.data(), b.size(), records) && !records.empty();
        });
    if (ok)
        if (CQuoteMng* mng = WebQuoteMng())
            mng->LoadCqcxData();
    return ok;
}

// The board file's target is the application folder itself, so no folder has to be created first.
bool CPHDownloadDlg::AfterBKData(CPHDownloadDlg*)
{
    const bool ok = Install(theApp.m_strAppDir + u"\\BKData.dat.gz", theApp.m_strAppDir + u"\\BKData.dat",
                            [](const std::vector<BYTE>& b) { return tv::IsWholeBoardFile(b.data(), b.size(), false); });
    if (ok)
        if (CQuoteMng* mng = WebQuoteMng())
            mng->LoadBanKuaiList(theApp.m_bLoggedOn != 0);
    return ok;
}

bool CPHDownloadDlg::AfterPankou(CPHDownloadDlg* dlg)
{
    // Nothing downloads fenshi.dat; one left in the folder goes through the confined unpacker.
    CreateDirectoryW(theApp.m_strAppDir + u"\\Data", nullptr);
    CreateDirectoryW(theApp.m_strAppDir + u"\\Data\\Min", nullptr);
    // Moved beside its target, then unpacked confined to it (an entry leaving the folder refuses
    // the archive, which stays there with the old files).
    const CString folder = theApp.m_strAppDir + u"\\Data\\Min";
    // With no archive to move, this stays false and OnDone logs that the existing data was kept.
    bool ok = false;
    if (MoveFileExW(theApp.m_strAppDir + u"\\fenshi.dat", folder + u"\\fenshi.dat", MOVEFILE_REPLACE_EXISTING))
        ok = UnpackArchive(folder, u"fenshi.dat", [dlg](const CString& entry) {
            // The unpacker names each entry as it goes, and the label follows it. The dialog may
            // be null or have no window, in which case the work runs without display.
            if (dlg != nullptr && dlg->m_hWnd) {
                CString text;
                text.Format(u"正在更新本地文件%s，请稍候...", (LPCWSTR)entry);
                dlg->SetDlgItemText(1037, text);
            }
        });
    if (dlg != nullptr && dlg->m_hWnd)
        dlg->SetDlgItemText(1037, u"更新本地文件结束");
    return ok;
}
