/*
 * Runs a stock screening on a worker thread behind a progress dialog, and offers two dialogs that
 * collect screening conditions. CQVxgDlg copies its inputs into one XG_THREAD_PARAM, hands it to
 * XgThreadProc and then hears from the worker through posted messages; the result message stores
 * the found stocks in a pool board and closes the dialog. That record and the stop event are
 * shared with the worker, so StopWorker joins the thread before releasing either. CPoolSetDlg and
 * CBSXGDlg load their controls from members, write them back on OK, and give the caller a finished
 * condition structure on request.
 */
#include "quotaris/analysis/ScreeningDialogs.h"

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Sync.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

enum
{
    IDC_XG_PROGRESS = 1081,
    IDC_XG_TEXT = 1082,
    IDC_XG_LABEL = 1083,
};

// The length is bounded by the array, so a code that fills it without a terminating zero is still
// read correctly.
CString CodeOf(const stockDefine& s) { return CString(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code)))); }

} // namespace

// ---- CQVxgDlg ----

BEGIN_MESSAGE_MAP(CQVxgDlg, CDialog)
ON_MESSAGE(WM_XG_PROGRESS, &CQVxgDlg::OnProgress)
ON_MESSAGE(WM_XG_RESULT, &CQVxgDlg::OnResult)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CQVxgDlg::CQVxgDlg(CWnd* parent) : CDialog(IDD_QVXG, parent) {}

// OnDestroy normally has stopped the worker already; StopWorker clears what it releases, so this
// second call then finds nothing to do.
CQVxgDlg::~CQVxgDlg() { StopWorker(); }

void CQVxgDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_XG_PROGRESS, m_wndProgress);
    DDX_Control(dx, IDC_XG_TEXT, m_wndText);
}

// Prepares the display, then fills the whole parameter record before the worker may run, since
// both threads see it afterwards.
BOOL CQVxgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndProgress.SetRange(0, 100);
    m_wndProgress.SetPos(0);
    CString text;
    text.Format(u"进度: %%%d, 预计时间: %d分%d秒", 0, 0, 0);
    m_wndText.SetWindowText(text);
    // Start point for the remaining-time estimate in OnProgress.
    m_tmStart = _time64(nullptr);
    int board = 0;
    const WCHAR* name = nullptr;
    const WCHAR* label = nullptr;
    if (XgBoardOfKind(m_nKind, board, name, label)) {
        CString line;
        line.Format(u"正在执行<%s>操作，请稍候...", label);
        SetDlgItemText(IDC_XG_LABEL, line);
    } else
        SetDlgItemText(IDC_XG_LABEL, text);

    // An auto-reset event: the first wait that succeeds uses up the signal, so whoever sees it
    // must end the walk then. StopWorker signals again before it joins.
    m_hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto* p = new XG_THREAD_PARAM;
    p->nKind = m_nKind;
    p->hDlg = GetSafeHwnd();
    p->hStop = m_hStop;
    p->nProgressMsg = WM_XG_PROGRESS;
    p->nResultMsg = WM_XG_RESULT;
    p->nQuoteDate = UnitServices().QuoteDate();
    p->bVariant = UnitServices().SignalVariant();
    p->pfnStockHook = m_pfnStockHook;
    p->pHookContext = m_pHookContext;
    // The condition is copied as raw bytes, so the caller's object must be at least as large as
    // byCondition. The copy lets the worker run without touching the caller's object.
    if (m_pCondition != nullptr) {
        p->nCondition = 1;
        std::memcpy(p->byCondition, m_pCondition, sizeof(p->byCondition));
    }
    // A caller's list takes the place of the default universe, even when it is empty. Otherwise
    // system lists 25 and 26 are joined, and one that is absent is skipped.
    if (m_pStockList != nullptr)
        p->stocks.Copy(*m_pStockList);
    else if (CQuoteMng* mng = CTickvaultContext::GetQuoteMng()) {
        if (CArray<stockDefine>* a = mng->GetSysStockList(25))
            p->stocks.Append(*a);
        if (CArray<stockDefine>* b = mng->GetSysStockList(26))
            p->stocks.Append(*b);
    }
    // Set before the thread can run, because OnResult accepts only the record that m_pParam points
    // to.
    m_pParam = p;
    m_pWorker = AfxBeginThread(&XgThreadProc, p, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    // With no worker to report back, the dialog posts the result message itself, so it still
    // closes through OnResult. Posting rather than calling lets the dialog finish its
    // initialisation first.
    if (m_pWorker == nullptr) {
        QvLog("screening: the worker could not be started");
        PostMessage(WM_XG_RESULT, (WPARAM)p, 0);
        return TRUE;
    }
    // Done while the thread is still suspended: an auto-deleting thread object could vanish at the
    // thread's end, and StopWorker needs its handle for the join and then deletes it.
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();
    return TRUE;
}

// The base handler is not called, so the dialog stays open until the worker's result arrives. It
// then ends with IDOK, so the caller cannot tell a cancelled run by the return code.
void CQVxgDlg::OnCancel()
{
    // The walk stops at its next check; the dialog closes with the result of what was walked.
    if (m_hStop != 0)
        SetEvent(m_hStop);
}

// Projects the total time from the share done so far: 25 percent after 30 seconds gives a total of
// 120 and 90 remaining, shown as 1分30秒. At 0 percent the estimate is 0, which avoids the division.
LRESULT CQVxgDlg::OnProgress(WPARAM text, LPARAM percent)
{
    const long long p = (long long)percent;
    const long long elapsed = _time64(nullptr) - m_tmStart;
    const long long total = p != 0 ? elapsed * 100 / p : 0;
    const long long remaining = total * (100 - p) / 100;
    // A message with text replaces the progress line and leaves the bar where it is.
    if (text != 0) {
        m_wndText.SetWindowText(reinterpret_cast<const WCHAR*>(text));
        return 0;
    }
    CString line;
    line.Format(u"进度: %%%d, 预计时间: %d分%d秒", (int)p, (int)(remaining / 60), (int)(remaining % 60));
    m_wndText.SetWindowText(line);
    m_wndProgress.SetPos((int)p);
    return 0;
}

// Moves the worker's findings into the quote manager: the pool entries, for kind 9 also the ratios
// and the ordering, and last the board's members. Without a manager, or for a kind with no board,
// nothing is stored.
void CQVxgDlg::ApplyResult(XG_THREAD_PARAM& p)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return;
    int boardId = 0;
    const WCHAR* name = nullptr;
    const WCHAR* label = nullptr;
    if (!XgBoardOfKind(p.nKind, boardId, name, label))
        return;

    // Kinds 0, 1 and 9 have a pool list, at indexes 0, 1 and 3; for other kinds only the board is
    // updated.
    const int pool = p.nKind == 0 ? 0 : p.nKind == 1 ? 1 : p.nKind == 9 ? 3 : -1;
    if (pool >= 0) {
        mng->m_poolLists[pool].RemoveAll();
        mng->m_poolLists[pool].Append(p.poolEntries);
    }
    // Works on a copy, so the ordering below leaves the worker's results as they are.
    CArray<stockDefine> members;
    members.Copy(p.results);
    if (p.nKind == 9) {
        for (INT_PTR i = 0; i < p.redZone.GetSize(); ++i) {
            const XG_REDZONE& z = p.redZone[i];
            // A stock without a quote record is passed over here but stays among the members.
            if (QUOTEREC* rec = mng->Find(CodeOf(z.stock), z.stock.market)) {
                rec->gainRatio = z.fGain;
                rec->highRatio = z.fHigh;
            }
        }
        // By y, the lower half of it, then by x.
        auto* frame = dynamic_cast<CMainFrameQuotes*>(mng);
        // The sorted insert belongs to the main frame class, so the ordering needs a manager that
        // really is one.
        if (frame != nullptr) {
            CArray<stockDefine> byHigh;
            // The last two arguments bound the part already filled; for the first stock they are 0
            // and -1, an empty range.
            for (INT_PTR i = 0; i < members.GetSize(); ++i)
                frame->InsertSortedStock(members[i], &byHigh, 8, 0, (int)byHigh.GetSize() - 1);
            CArray<stockDefine> byGain;
            // Integer division drops the odd one: of five stocks two are kept, and a single stock
            // leaves the board empty.
            for (INT_PTR i = 0; i < byHigh.GetSize() / 2; ++i)
                frame->InsertSortedStock(byHigh[i], &byGain, 7, 0, (int)byGain.GetSize() - 1);
            members.Copy(byGain);
        } else
            QvLog("screening: no main frame to order the red zone; kept in screening order");
    }

    // The board is created on the first run and reused afterwards, so a later run replaces its
    // members and keeps its other fields.
    BANKUAIDATA* board = mng->FindBkRecord(boardId);
    if (board == nullptr) {
        board = new BANKUAIDATA;
        board->id = boardId;
        const CStringA ansi(name);
        std::memset(board->name, 0, sizeof(board->name));
        // Copies at most one byte less than the field, so the zeros set above always leave a
        // terminator.
        std::memcpy(board->name, (const char*)ansi, (size_t)std::min(ansi.GetLength(), (int)sizeof(board->name) - 1));
        board->type = BKTYPE_POOL;
        board->extra = UnitServices().GetServerDate();
        // A refused board is still owned here and must be deleted; an accepted one is filled
        // through the same pointer below.
        if (!mng->InsertBkRecord(board)) {
            delete board;
            return;
        }
    }
    board->members.Copy(members);
}

LRESULT CQVxgDlg::OnResult(WPARAM record, LPARAM)
{
    auto* p = reinterpret_cast<XG_THREAD_PARAM*>(record);
    // After StopWorker m_pParam is null, so a result message still in the queue is ignored and its
    // freed record is never read.
    if (p == nullptr || p != m_pParam)
        return 0;
    // The result must be applied before the dialog ends, as destroying the window frees the
    // record.
    ApplyResult(*p);
    m_bFinished = true;
    EndDialog(IDOK);
    return 0;
}

// Signals, joins, then frees. The order matters: the worker uses both the record and the event, so
// neither may go before the join returns. Calling it again is harmless, since each pointer and
// handle is cleared once released.
void CQVxgDlg::StopWorker()
{
    if (m_pWorker != nullptr) {
        if (m_hStop != 0)
            SetEvent(m_hStop);
        // The worker only posts to this dialog, so the join cannot wait on the GUI thread.
        WaitForSingleObject(m_pWorker->m_hThread, INFINITE);
        delete m_pWorker;
        m_pWorker = nullptr;
    }
    // The record is the dialog's: the worker has ended, whatever it posted.
    delete m_pParam;
    m_pParam = nullptr;
    if (m_hStop != 0) {
        CloseHandle(m_hStop);
        m_hStop = 0;
    }
}

// The worker posts to this window, so it is stopped while the window still exists.
void CQVxgDlg::OnDestroy()
{
    StopWorker();
    CDialog::OnDestroy();
}

// ---- CPoolSetDlg ----

namespace {
enum
{
    IDC_POOL_QSRANGE = 1134,
    IDC_POOL_DAYS = 1127,
    IDC_POOL_LOW = 1135,
    IDC_POOL_HIGH = 1136,
    IDC_POOL_MAINVALUE = 1129,
    IDC_POOL_MAINON = 1131,
    IDC_POOL_SUBVALUE = 1130,
    IDC_POOL_SUBON = 1133,
    IDC_POOL_COMPARE = 1128,
    IDC_POOL_MAINRANGE = 1137,
    IDC_POOL_SUBRANGE = 1138,
    IDC_POOL_LIFELINE = 1141,
    IDC_POOL_SHORTTERM = 1144,
    IDC_POOL_TODAYONLY = 1145,
    IDC_POOL_FUNDFLOW = 1146,
};
}

CPoolSetDlg::CPoolSetDlg(CWnd* parent) : CDialog(IDD_POOLSET, parent), m_cond(DefaultCondition()) {}

// Values of -100 in nMainQS and nSubQS mean that the test is switched off, and -1 in nCompare that
// no comparison is chosen.
POOL_CONDITION CPoolSetDlg::DefaultCondition()
{
    POOL_CONDITION c = {};
    c.nDays = 3;
    c.nRangeLow = 1;
    c.nRangeHigh = 100;
    c.nMainQS = -100;
    c.nSubQS = -100;
    c.nCompare = -1;
    return c;
}

BOOL CPoolSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_POOL_QSRANGE, m_cond.nQSRange ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_POOL_DAYS, (UINT)m_cond.nDays);
    SetDlgItemInt(IDC_POOL_LOW, (UINT)m_cond.nRangeLow, TRUE);
    SetDlgItemInt(IDC_POOL_HIGH, (UINT)m_cond.nRangeHigh, TRUE);
    m_bMainQS = m_cond.nMainQS != -100;
    m_bSubQS = m_cond.nSubQS != -100;
    // A switched-off threshold shows the value kept in its member instead of the -100 marker, with
    // its box left clear.
    SetDlgItemInt(IDC_POOL_MAINVALUE, (UINT)(m_bMainQS ? m_cond.nMainQS : m_nMainQSValue), TRUE);
    SetDlgItemInt(IDC_POOL_SUBVALUE, (UINT)(m_bSubQS ? m_cond.nSubQS : m_nSubQSValue), TRUE);
    CheckDlgButton(IDC_POOL_MAINON, m_bMainQS ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_POOL_SUBON, m_bSubQS ? BST_CHECKED : BST_UNCHECKED);
    // The combo box's first entry stands for -1, so the stored value is shifted up by one here and
    // down again in OnOK.
    SendDlgItemMessage(IDC_POOL_COMPARE, CB_SETCURSEL, (WPARAM)(m_cond.nCompare + 1));
    const struct
    {
        int id;
        BYTE value;
    } checks[] = {
        {IDC_POOL_MAINRANGE, m_cond.bMainUseRange},    {IDC_POOL_SUBRANGE, m_cond.bSubUseRange},
        {IDC_POOL_LIFELINE, m_cond.bLifeLineUp},       {IDC_POOL_SHORTTERM, m_cond.bShortTerm},
        {IDC_POOL_TODAYONLY, m_cond.bFirstWindowOnly}, {IDC_POOL_FUNDFLOW, m_cond.bSARCheck},
    };
    for (const auto& c : checks)
        CheckDlgButton(c.id, c.value ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Collects everything in a zeroed local and assigns it at the end. As m_cond is not touched before
// that, leaving the dialog without OK keeps the earlier condition.
void CPoolSetDlg::OnOK()
{
    POOL_CONDITION c = {};
    auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
    c.nQSRange = checked(IDC_POOL_QSRANGE);
    c.nDays = (int)GetDlgItemInt(IDC_POOL_DAYS, nullptr, TRUE);
    c.nRangeLow = (int)GetDlgItemInt(IDC_POOL_LOW, nullptr, TRUE);
    c.nRangeHigh = (int)GetDlgItemInt(IDC_POOL_HIGH, nullptr, TRUE);
    // A cleared box stores the marker -100 whatever number the field holds.
    c.nMainQS = checked(IDC_POOL_MAINON) ? (int)GetDlgItemInt(IDC_POOL_MAINVALUE, nullptr, TRUE) : -100;
    c.nSubQS = checked(IDC_POOL_SUBON) ? (int)GetDlgItemInt(IDC_POOL_SUBVALUE, nullptr, TRUE) : -100;
    c.nCompare = (int)SendDlgItemMessage(IDC_POOL_COMPARE, CB_GETCURSEL) - 1;
    // With nothing selected the combo box answers -1, which becomes -2 after the shift and is
    // brought back to "no comparison".
    if (c.nCompare < -1)
        c.nCompare = -1;
    c.bMainUseRange = checked(IDC_POOL_MAINRANGE);
    c.bSubUseRange = checked(IDC_POOL_SUBRANGE);
    c.bLifeLineUp = checked(IDC_POOL_LIFELINE);
    c.bShortTerm = checked(IDC_POOL_SHORTTERM);
    c.bFirstWindowOnly = checked(IDC_POOL_TODAYONLY);
    c.bSARCheck = checked(IDC_POOL_FUNDFLOW);
    m_cond = c;
    EndDialog(IDOK);
}

void CPoolSetDlg::GetCondition(POOL_CONDITION& out) const { out = m_cond; }

// ---- CBSXGDlg ----

namespace {
// 1141 also appears among the pool dialog's controls. That does not clash, since control ids need
// to be unique only within one dialog.
enum
{
    IDC_BS_NOTE = 1113,
    IDC_BS_RECENT = 1122,
    IDC_BS_FROMMODE = 1123,
    IDC_BS_FROM = 1120,
    IDC_BS_TO = 1121,
    IDC_BS_BCOND = 1116,
    IDC_BS_SCOND = 1117,
    IDC_BS_BEFORE = 1119,
    IDC_BS_DAYS = 1124,
    IDC_BS_BON = 1114,
    IDC_BS_SON = 1115,
    IDC_BS_BFIRST = 1118,
    IDC_BS_SFIRST = 1125,
    IDC_BS_LIFE = 1126,
    IDC_BS_LIFEON = 1141,
};

// Packs a date as yyyymmdd, so 5 March 2024 becomes 20240305 and dates compare in order as plain
// ints.
int DateOf(const CTime& t) { return t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay(); }
} // namespace

BEGIN_MESSAGE_MAP(CBSXGDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBSXGDlg::CBSXGDlg(CWnd* parent) : CDialog(IDD_BSXG, parent) { m_tmFrom = m_tmTo = CTime::GetCurrentTime(); }

// Covers only the range mode, dates and day count; the combo and check boxes are carried by hand
// in OnInitDialog and OnOK. The radio index is 0 for the button IDC_BS_RECENT, which
// BuildCondition relies on.
void CBSXGDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_BS_RECENT, m_nRangeMode);
    DDX_DateTimeCtrl(dx, IDC_BS_FROM, m_tmFrom);
    DDX_DateTimeCtrl(dx, IDC_BS_TO, m_tmTo);
    DDX_Text(dx, IDC_BS_DAYS, m_nDays);
}

BOOL CBSXGDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndNote.SubclassDlgItem(IDC_BS_NOTE, this);
    m_wndNote.SetWindowText(
        u"注：\n[发出]  表示是在指定时间范围的开始那天出现B点或S点\n[处于]  表示在指定时间范围一直处于B点或S点内");
    SendDlgItemMessage(IDC_BS_BCOND, CB_SETCURSEL, (WPARAM)m_nBIndex);
    SendDlgItemMessage(IDC_BS_SCOND, CB_SETCURSEL, (WPARAM)m_nSIndex);
    SendDlgItemMessage(IDC_BS_BEFORE, CB_SETCURSEL, (WPARAM)m_nBeforeIndex);
    SendDlgItemMessage(IDC_BS_LIFE, CB_SETCURSEL, (WPARAM)m_nLifeIndex);
    CheckDlgButton(IDC_BS_BON, m_bBOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BS_SON, m_bSOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BS_BFIRST, m_bBFirst ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BS_SFIRST, m_bSFirst ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BS_LIFEON, m_bLifeLine ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

HBRUSH CBSXGDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT)
{
    // Only the note gets its own colours; its text background is set to the same button-face
    // colour as the brush, so no box shows behind the letters.
    if (wnd != nullptr && wnd->GetDlgCtrlID() == IDC_BS_NOTE) {
        dc->SetTextColor(RGB(222, 0, 0));
        dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    return 0;
}

void CBSXGDlg::OnOK()
{
    // If the exchange rejects an entry the dialog stays open, and the combo and check box members
    // keep their values.
    if (!UpdateData(TRUE))
        return;
    // A combo box without a selection answers -1, which is stored as its first entry so that -1
    // can keep meaning "not used" in GetCondition.
    auto sel = [this](int id) {
        const int i = (int)SendDlgItemMessage(id, CB_GETCURSEL);
        return i < 0 ? 0 : i;
    };
    m_nBIndex = sel(IDC_BS_BCOND);
    m_nSIndex = sel(IDC_BS_SCOND);
    m_nBeforeIndex = sel(IDC_BS_BEFORE);
    m_nLifeIndex = sel(IDC_BS_LIFE);
    m_bBOn = IsDlgButtonChecked(IDC_BS_BON) == BST_CHECKED;
    m_bSOn = IsDlgButtonChecked(IDC_BS_SON) == BST_CHECKED;
    m_bBFirst = IsDlgButtonChecked(IDC_BS_BFIRST) == BST_CHECKED;
    m_bSFirst = IsDlgButtonChecked(IDC_BS_SFIRST) == BST_CHECKED;
    m_bLifeLine = IsDlgButtonChecked(IDC_BS_LIFEON) == BST_CHECKED;
    EndDialog(IDOK);
}

// Gives the chosen index for a key, or -1 when its box is clear or the key is unknown. Key 149
// covers two boxes at once: 0 if m_bBFirst is set, 1 if only m_bSFirst is, so the first wins when
// both are ticked.
int CBSXGDlg::GetCondition(int key) const
{
    switch (key) {
    case 'B': return m_bBOn ? m_nBIndex : -1;
    case 'S': return m_bSOn ? m_nSIndex : -1;
    case 149: return m_bBFirst ? 0 : m_bSFirst ? 1 : -1;
    case 'K': return m_bLifeLine ? m_nLifeIndex : -1;
    default: return -1;
    }
}

// Both the day count and the two dates are filled in whichever range mode is chosen; nRecent, 1
// for radio index 0, records the choice. It reads members only, so it reflects the last OK and not
// edits still in the controls.
void CBSXGDlg::BuildCondition(BS_CONDITION& out) const
{
    out = BS_CONDITION {};
    out.nRecent = m_nRangeMode == 0 ? 1 : 0;
    out.nDays = m_nDays;
    out.nFrom = DateOf(m_tmFrom);
    out.nTo = DateOf(m_tmTo);
    out.nB = GetCondition('B');
    out.nS = GetCondition('S');
    out.nOrder = GetCondition(149);
    out.nLifeLine = GetCondition('K');
}
