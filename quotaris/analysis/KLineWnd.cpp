// The K-line unit: creation of its seven panes, its options, the broadcast commands and the
// operations that keep the panes on one security, period and time axis.
#include "quotaris/analysis/KLineWnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "grafmint/BaseFigure.h"
#include "indicalc/TechAnalysis.h"
#include "platform/Conversions.h"
#include "platform/Crt.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"

// Lets the framework create the unit from its runtime class, and lets DYNAMIC_DOWNCAST recognise
// it in the window searches at the end of this file.
IMPLEMENT_DYNCREATE(CKLineWnd, CDayLineBase)

BEGIN_MESSAGE_MAP(CKLineWnd, CDayLineBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(WM_DATA_NOTIFY, &CKLineWnd::OnEngineDataMsg)
ON_MESSAGE(WM_KLINE_LOADSETTLED, &CKLineWnd::OnLoadSettled)
ON_COMMAND_RANGE(ID_TOOL_POINTER, ID_TOOL_DELETEALL, &CKLineWnd::OnToolCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_POINTER, ID_TOOL_TEXT, &CKLineWnd::OnUpdateTool)
ON_COMMAND(ID_ZOOM_SELECTION, &CKLineWnd::OnZoomSelection)
ON_COMMAND(ID_SELECTION_DETAIL, &CKLineWnd::RequestSelectionDetail)
ON_COMMAND(ID_RANGE_STATS, &CKLineWnd::OnRangeStatistics)
ON_COMMAND_RANGE(ID_TRADESYS_FIRST, ID_TRADESYS_LAST, &CKLineWnd::OnTradingSystem)
ON_UPDATE_COMMAND_UI_RANGE(ID_TRADESYS_FIRST, ID_TRADESYS_LAST, &CKLineWnd::OnUpdateTradingSystem)
END_MESSAGE_MAP()

GUID KLineUnitGuid() { return GUID {0xE5AA6055, 0xDD65, 0x4953, {0xB8, 0x7D, 0xDD, 0xDF, 0x8C, 0xE1, 0xEB, 0x41}}; }

// Builds no windows: panes, tips and splitter come with OnCreate, so the current pane is null
// until then and methods check for that. The calculator exists from here on, which lets
// ClearSignalMarks use it without a check.
CKLineWnd::CKLineWnd()
    : m_bSignalMarks(false),
      m_nNavMarket(0),
      m_pNote(nullptr),
      m_bCreated(false),
      m_bAcptCode(false),
      m_bZsOnly(false),
      m_bStockOnly(false),
      m_bTrackMouse(true),
      m_bBkChart(false),
      m_nCursorMode(0),
      m_bButtonDown(false),
      m_hPressPane(0),
      m_nPressFirst(0),
      m_bSelectMode(true),
      m_bRangeSelect(false),
      m_pRangePane(nullptr),
      m_bVolumeRow(true),
      m_nExRights(2),
      m_dwLastSignalRun(0),
      m_pCalc(new CTechAnalysis),
      m_pSelView(nullptr),
      m_bSkipMove(false),
      m_nAutoScroll(0),
      m_dwLastScroll(0),
      m_nMoreBars(0)
{
    m_pTips[0] = m_pTips[1] = nullptr;
    memset(m_rcSelect, 0, sizeof m_rcSelect);
    m_bSpecial[0] = m_bSpecial[1] = m_bSpecial[2] = false;
    memset(m_byHidden, 0, sizeof m_byHidden);
    memset(m_hPanes, 0, sizeof m_hPanes);
}

CKLineWnd::~CKLineWnd()
{
    // The window goes first, while the object is still whole: OnDestroy saves the chart's record
    // and needs the panes for it.
    if (m_hWnd)
        DestroyWindow();
    delete m_pTips[0];
    delete m_pTips[1];
    delete m_pCalc;
    // A note still being written belongs to the unit together with its figure.
    if (m_pNote) {
        delete m_pNote->pFigure;
        delete m_pNote;
    }
    // The lent bars are cleared before the main pane frees them.
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        if (m_arrPanes[i] != (CChartViewBase*)m_pCurView) {
            m_arrPanes[i]->m_pBars = nullptr;
            m_arrPanes[i]->m_nBarCount = 0;
        }
    // The main pane is deleted last, in a pass of its own, because the bars the other panes were
    // lent are its property.
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        if (m_arrPanes[i] != (CChartViewBase*)m_pCurView)
            delete m_arrPanes[i];
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        if (m_arrPanes[i] == (CChartViewBase*)m_pCurView)
            delete m_arrPanes[i];
    m_arrPanes.RemoveAll();
    m_pCurView = nullptr;
}

GUID CKLineWnd::GetGUID() { return KLineUnitGuid(); }

// m_strTechFile is chosen in Init, so the path is meaningful only after that.
CString CKLineWnd::TechDataPath() const { return CQuoteMng::GetWorkPath() + u"\\" + m_strTechFile; }

// The cast holds because SetCurView accepts only a CATTLineView. The result is null before
// OnCreate has made row 0.
CATTLineView* CKLineWnd::GetCurView() const { return static_cast<CATTLineView*>(m_pCurView); }

void CKLineWnd::SetCurView(CATTLineView* pane)
{
    m_pCurView = pane;
    m_pSelView = pane;
}

// Before the splitter exists the unit counts as one row.
int CKLineWnd::GetRowCount() const { return m_splitter.GetSafeHwnd() ? m_splitter.GetRowCount() : 1; }

int CKLineWnd::GetShownRowCount() const
{
    // Row 0, the price chart, is counted without asking its flag: two visible indicator rows give
    // 3.
    int n = 1;
    for (int i = 1; i < KLINE_ROWS; ++i)
        n += m_byHidden[i] == 0;
    return n;
}

int CKLineWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CDayLineBase::OnCreate(cs) == -1)
        return -1;
    m_pNote = nullptr;
    // Two tips for the unit's life: index 0 is the layered one, index 1 the plain one.
    m_pTips[0] = new CKLineTipWnd;
    m_pTips[0]->Create(this, true);
    m_pTips[1] = new CKLineTipWnd;
    m_pTips[1]->Create(this, false);
    if (!m_splitter.CreateStatic(this, KLINE_ROWS, 1, WS_CHILD | WS_VISIBLE, 0xE900))
        return -1;
    for (int i = 0; i < KLINE_ROWS; ++i) {
        if (!m_splitter.CreateView(i, 0, RUNTIME_CLASS(CATTLineView), CSize(100, 100), nullptr))
            return -1;
        auto* pane = static_cast<CATTLineView*>(m_splitter.GetPane(i, 0));
        m_hPanes[i] = pane->GetSafeHwnd();
        // The pane gets its row and its way back to the unit before anything is loaded into it.
        pane->m_nRow = i;
        pane->m_pDayLine = this;
        pane->m_bPaintEnabled = 1;
        m_arrPanes.Add(pane);
        // Only row 0 starts with a figure, number 10, the one RebuildTimeAxis reads the main bars
        // through. It also becomes the current pane.
        if (i == 0) {
            pane->AddAnalysisTechnique(10);
            SetCurView(pane);
        }
        m_splitter.SetRowInfo(i, 250, 30);
    }
    // The indicator rows start hidden. m_byHidden repeats the splitter's state and must change
    // with it, since the row counts and the view checks read only the array.
    for (int i = KLINE_ROWS - 1; i >= 1; --i) {
        m_splitter.HideRow(i);
        m_byHidden[i] = 1;
    }
    m_bCreated = true;
    RefreshAllPanes();
    // A chart opened while the frame already has a security takes that one over.
    if (CKeyboardDispatch* frame = kline::MainFrame(); frame && !frame->m_strCurCode.IsEmpty())
        SetStock(frame->m_strCurCode, frame->m_nCurMarket);
    // Auto-scroll's timer 101 starts with a speed to scroll at (KLineInput.cpp).
    SetTimer(102, 500, nullptr);
    SetTimer(1, 6000, nullptr);
    return 0;
}

// Claiming the background as erased keeps Windows from filling it, which would flash before the
// panes paint.
BOOL CKLineWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CKLineWnd::CustomDraw(CPaintDC*) {}

LRESULT CKLineWnd::UpdateMenu(CMenu*, CString) { return 0; }

LRESULT CKLineWnd::OnEngineData(UINT, LPARAM) { return 0; }

LRESULT CKLineWnd::OnEngineDataMsg(WPARAM, LPARAM) { return 0; }

// F6 is the main pane's own key (the frame's "06"): not sent on a second time.
bool CKLineWnd::IsKeyFilted(UINT key) { return key == VK_F5 || key == VK_F6 || CDayLineBase::IsKeyFilted(key); }

void CKLineWnd::ProcessActivate2(bool activate)
{
    CDayLineBase::ProcessActivate2(activate);
    // An activation load counts only while the unit is active; leaving clears the mark, so the
    // next activation starts fresh.
    if (!activate)
        m_bActivationLoad = false;
    if (activate && m_bActive && !m_strCode.IsEmpty()) {
        // While the unit was inactive SetStock only noted the security, so this call does the
        // load. The flag below is raised only if the message could be posted, since OnLoadSettled
        // is what lowers it again.
        SetStock(m_strCode, m_wMarket);
        // A page switch sends the security to its units right after it shows them: the same
        // security in this turn of the loop is the one just loaded (bars, indicators, signals
        // and requests alike), not loaded a second time.
        if (!m_bActivationLoad && GetCurView() && m_hWnd && PostMessage(WM_KLINE_LOADSETTLED))
            m_bActivationLoad = true;
    }
}

LRESULT CKLineWnd::OnLoadSettled(WPARAM, LPARAM)
{
    m_bActivationLoad = false;
    return 0;
}

void CKLineWnd::OnStyleChange(bool shown)
{
    // The tips are topmost windows without a parent, so they would stay on screen when the unit's
    // page goes.
    if (!shown)
        for (CKLineTipWnd* t : m_pTips)
            if (t)
                t->HideTip();
}

void CKLineWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    // Read by PanesShown: while it is set, pushes only mark the panes stale.
    m_bOutOfSight = !activate;
    if (activate) {
        // Back on top: what pushes changed while the page was covered is computed and drawn.
        RefreshStalePanes();
        return;
    }
    // Tips and the detail window float above the frame and would otherwise cover the page that is
    // now on top.
    for (CKLineTipWnd* t : m_pTips)
        if (t && t->GetSafeHwnd())
            t->HideTip();
    kline::ShowDetail(false);
}

BOOL CKLineWnd::Init(LPCWSTR param)
{
    CDayLineBase::Init(param);
    const CString text = m_strParam;
    CString value;
    // A page's own record: TECHDATA=<letters and digits> names TechData<tag>.dat.
    m_strTechFile = u"TechData.dat";
    if (kline::ReadKey(text, u"TECHDATA=", value)) {
        // The value becomes part of a file name, so only 1 to 16 capitals and digits are taken:
        // IDX2 gives TechDataIDX2.dat. Anything else keeps the default name and is logged.
        bool plain = value.GetLength() > 0 && value.GetLength() <= 16;
        for (int i = 0; plain && i < value.GetLength(); ++i)
            plain = (value[i] >= u'A' && value[i] <= u'Z') || (value[i] >= u'0' && value[i] <= u'9');
        if (plain)
            m_strTechFile = u"TechData" + value + u".dat";
        else
            QvLog("kline: TECHDATA name %s ignored", QvToUtf8(value).c_str());
    }
    bool restored = false;
    if (m_bBkChart) {
        if (CATTLineView* cur = GetCurView()) {
            cur->AddAnalysisTechnique(45);
            cur->SetFiguresData();
        }
    } else if (kline::LoggedOn()) {
        // Only a result of 1 counts as restored; otherwise the layout's TECHLIST below still
        // applies.
        restored = LoadTechData(TechDataPath()) == 1;
    }
    CString code;
    int market = 0;
    // A fixed code is loaded as it stands, and the current one is taken from the frame if it has
    // one. With other results the unit waits for a UCMD_SETSTOCK.
    switch (ParseUnitCode(text, market, code)) {
    case UNIT_CODE_FIXED: SetStock(code, market); break;
    case UNIT_CODE_CURRENT:
        if (CKeyboardDispatch* frame = kline::MainFrame(); frame && !frame->m_strCurCode.IsEmpty())
            SetStock(frame->m_strCurCode, frame->m_nCurMarket);
        break;
    default: break;
    }
    if (kline::ReadKey(text, u"ACPTCODE=", value))
        m_bAcptCode = _wtoi(value) > 0;
    if (kline::ReadKey(text, u"ZSONLY=", value))
        m_bZsOnly = _wtoi(value) > 0;
    if (kline::ReadKey(text, u"STOCKONLY=", value))
        m_bStockOnly = _wtoi(value) > 0;
    if (kline::ReadKey(text, u"BKCHART=", value))
        m_bBkChart = _wtoi(value) > 0;
    // Allows SaveOwnRecord to write. It is decided only here, so a chart that never went through
    // Init leaves no record.
    m_bPageChart = !m_bBkChart;
    // The layout's rows are the first start's: rows the user saved win over them.
    if (kline::ReadKey(text, u"TECHLIST=", value) && !restored) {
        m_strTechList = value;
        CArray<DWORD, DWORD> codes;
        int at = 0;
        // Each code must end with a bar: "46|47|" gives both, "46|47" only 46. An empty entry ends
        // the list, while a code outside 0 to 88 is logged and skipped.
        while (at < value.GetLength()) {
            const int bar = value.Find(u'|', at);
            if (bar < 0 || bar == at)
                break;
            const int v = _wtoi(value.Mid(at, bar - at));
            if (v >= 0 && v <= 88)
                codes.Add(DWORD(v));
            else
                QvLog("kline: TECHLIST code %d ignored", v);
            at = bar + 1;
        }
        // A list without a usable code leaves the rows as they are.
        if (codes.GetSize() > 0)
            SetTechList(codes);
    }
    return TRUE;
}

void CKLineWnd::SetStock(const CString& code, int market)
{
    if (code.IsEmpty())
        return;
    // The security is noted even when it can't be shown yet; ProcessActivate2 loads it from here
    // once the unit is active.
    m_wMarket = WORD(market);
    m_strCode = code;
    if (!m_bActive || !GetCurView())
        return;
    CATTLineView* cur = GetCurView();
    // The exchange mark belonged to the security before.
    cur->PlaceExchangeMark(-1, CString(), CString(), CString(), false);
    if (cur->ShowsStoredBars(code, WORD(market))) {
        // The same security with the bars the store holds: its figures and signals stand.
        cur->ShowSecurityAgain();
        // The other panes only borrow the main pane's bars, so they get pointer and count again
        // here.
        ShareBars();
        ScrollToNewest(cur);
        SyncPanes();
        return;
    }
    // The order matters: the old signals go before the bars they were computed on, OnBarsChanged
    // works on the new bars, and SyncPanes comes last because it hands the main pane's final axis
    // position to the others.
    ClearSignalMarks();
    cur->SetSecurity(code, WORD(market));
    OnBarsChanged();
    ScrollToNewest(cur);
    SyncPanes();
}

void CKLineWnd::ScrollToNewest(CATTLineView* pane)
{
    const AXISPARAM& a = pane->AxisParam();
    // Painted with the rest of the unit's change (the security's reply repaints it again): a
    // paint now would never reach the screen.
    pane->m_bDeferScrollPaint = true;
    // With 300 bars, the first visible at 100 and a span of 120, the pane moves 300 - 100 - 120 +
    // 9 = 89, which leaves room behind the newest bar.
    pane->MoveRight(a.nBarCount - a.nFirstVisible - a.nScrollSpan + 9);
    // Held only for this one move, so other scrolling paints as usual.
    pane->m_bDeferScrollPaint = false;
}

// The id decides which structure param points to, so each case casts it for itself, and the cases
// that need one check it for null first.
LRESULT CKLineWnd::ProcessCommand(UINT id, LPARAM param)
{
    CATTLineView* cur = GetCurView();
    switch (id) {
    case UCMD_SETSTOCK: {
        auto* p = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        if (!p)
            return 1;
        const bool index = CCommonFun::IsZhiShu(WORD(p->nMarket), p->strCode);
        // Refused before anything changes, so a chart limited to stocks or to indexes keeps what
        // it shows.
        if ((m_bStockOnly && index) || (m_bZsOnly && !index))
            return 1;
        // True only when activation has just loaded this very security and the pane really carries
        // it. Then the load is skipped, and only the focus and the repaint remain.
        const bool loaded = m_bActivationLoad && cur && WORD(p->nMarket) == m_wMarket && p->strCode == m_strCode &&
                            cur->m_strCode == m_strCode;
        if (!loaded)
            SetStock(p->strCode, p->nMarket);
        else if (cur->GetSafeHwnd())
            cur->SetFocus(); // as loading the security does

        Invalidate(FALSE);
        if (cur) {
            cur->FeedDetailWnd();
            cur->Invalidate(FALSE);
        }
        return 1;
    }
    case UCMD_QUOTEUPDATE: {
        auto* p = reinterpret_cast<const UNIT_QUOTEUPDATE*>(param);
        // A quote for another security, or one this unit sent itself, is passed over. A match
        // updates the newest bar without reloading, and the signals follow at their own slower
        // pace.
        if (p && cur && p->hWnd != GetSafeHwnd() && p->strCode == cur->m_strCode && p->nMarket == cur->m_nMarket) {
            cur->UpdateLiveBar();
            OnQuoteForSignals();
            Invalidate(FALSE);
        }
        return 1;
    }
    case UCMD_SETPERIOD: {
        auto* p = reinterpret_cast<const UNIT_SETPERIOD*>(param);
        if (p && cur)
            ChangePeriod(p->nFamily, p->nLength, false);
        return 1;
    }
    case UCMD_SHOWINDICATOR: {
        auto* p = reinterpret_cast<const UNIT_SHOWINDICATOR*>(param);
        // The same range of indicator numbers as in TECHLIST; others are dropped silently.
        if (p && p->nIndicator >= 0 && p->nIndicator <= 88)
            ShowIndicator(DWORD(p->nIndicator));
        return 1;
    }
    case UCMD_NEXTDAYHINT: ShowNextDayHint(); return 1;
    case UCMD_QUERYSTATE:
        if (param)
            reinterpret_cast<UNIT_QUERYSTATE*>(param)->bShowsStock = m_bAcptCode ? 1 : 0;
        return 1;
    case 10:
        for (CKLineTipWnd* t : m_pTips)
            if (t)
                t->HideTip();
        kline::ShowDetail(false);
        return 1;
    case 16:
        if (!cur)
            return 0;
        cur->SetFocus();
        return 1;
    case UCMD_RESETSTOCK: {
        if (!param || !cur)
            return 1;
        const auto* rec = reinterpret_cast<const UNIT_RESETSTOCK*>(param);
        cur->m_strCode = rec->Code();
        cur->m_nMarket = short(WORD(rec->nMarket));
        // The bars follow with the security's set-up; the old signals go now.
        ClearSignalMarks();
        SyncPanes();
        Invalidate(FALSE);
        return 1;
    }
    case UCMD_INDICATORLAYOUT:
        if (param)
            ApplyIndicatorLayout(*reinterpret_cast<const KLINE_INDICATOR_LAYOUT*>(param));
        return 0;
    case UCMD_HISTORYUPDATED: {
        if (!cur)
            return 0;
        // Without a record the update applies to whatever is shown. With one, code, market and
        // data kind must all match the main pane, or its bars are not reloaded.
        if (param) {
            const auto* rec = reinterpret_cast<const HISTORYUPDATED*>(param);
            // One element longer than the record's eight characters and zeroed, so a code that
            // fills the field is still terminated.
            WCHAR code[9] = {};
            for (int i = 0; i < 8 && rec->szCode[i] != 0; ++i)
                code[i] = rec->szCode[i];
            if (CString(code) != cur->m_strCode || rec->nMarket != cur->m_nMarket || rec->nKind != cur->m_nDataKind)
                return 0;
        }
        cur->SetFocus();
        cur->FeedDetailWnd();
        // The signals are dropped before Reload replaces the bars they refer to, and computed
        // again by OnBarsChanged afterwards.
        ClearSignalMarks();
        cur->Reload(false, true);
        OnBarsChanged();
        // The selected indexes counted in the old bars and may mean another day in the new ones.
        ResetSelectedBars();
        cur->Relayout();
        ScrollToNewest(cur);
        SyncPanes();
        return 0;
    }
    default: return 0;
    }
}

void CKLineWnd::ChangePeriod(int type, int length, bool withSpan)
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // The main pane reloads, and its signals follow the new bars (SetPeriod, SetPeriodAndSpan).
    cur->SendMessage(withSpan ? WM_PANE_SETPERIODSPAN : WM_PANE_SETPERIOD, WPARAM(type), LPARAM(length));
    // SendMessage returns only after the pane has handled the change, so the heights are computed
    // for the new state.
    RecalcPaneHeights();
}

void CKLineWnd::SetRelativeDisplay(bool on)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        p->m_bRelative = on;
        // Each pane measures from its own selected bar as it stands at this moment; a later
        // selection does not move it.
        p->m_nRelativeBar = p->m_nSelectedBar;
    }
    RefreshAllPanes();
}

void CKLineWnd::SetRelativeBase(int base)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        // Choosing a base also switches the relative display on.
        p->m_bRelative = 1;
        p->m_nRelativeBase = base;
        p->m_nRelativeBar = p->m_nSelectedBar;
    }
    RefreshAllPanes();
}

void CKLineWnd::OnUpdateRelativeDisplay(CCmdUI* ui)
{
    CATTLineView* cur = GetCurView();
    ui->SetCheck(cur && cur->m_bRelative ? 1 : 0);
}

void CKLineWnd::OnUpdateRelativeBase(CCmdUI* ui)
{
    CATTLineView* cur = GetCurView();
    // The base can be chosen from the menu only while the relative display is on.
    ui->Enable(cur && cur->m_bRelative);
}

// Gives the panes the main pane's settings and axis, so that one x position means the same time in
// each row. Call it after the main pane has its final scroll position; the painting itself waits
// for the next paint message.
void CKLineWnd::SyncPanes()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        m_arrPanes[i]->CopyViewSettings(cur);
        m_arrPanes[i]->CopyAxis(cur);
        m_arrPanes[i]->Invalidate(FALSE);
    }
}

// Lends the main pane's bars to the others: the pointer is copied, not the data. It has to run
// again whenever the main pane gets another array or count, or the others would go on reading the
// old one.
void CKLineWnd::ShareBars()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // The axis length is that of the shared time axis, which can exceed the bar count when
    // comparison figures added points. The axis must therefore be up to date before this call.
    const int points = int(m_arrTimeAxis.GetSize());
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        if (p == cur || !p->GetSafeHwnd())
            continue;
        // Read before the count is overwritten below: it tells a pane receiving its first bars
        // from one that already has a scroll position to keep.
        const bool had = p->m_nBarCount > 0;
        p->m_nMarket = cur->m_nMarket;
        p->m_strCode = cur->m_strCode;
        p->m_pBars = cur->m_pBars;
        p->m_nBarCount = cur->m_nBarCount;
        p->m_nBarCapacity = cur->m_nBarCapacity;
        p->m_nDataState = cur->m_nDataState;
        p->m_nDataKind = cur->m_nDataKind;
        p->m_nPeriod = cur->m_nPeriod;
        AXISPARAM& a = p->AxisParam();
        a.nBarCount = points;
        // A pane's first bars show up to the newest point: with 300 points the last visible index
        // is 299.
        if (!had && points > 0)
            a.nLastVisible = points - 1;
        // This setting overrides the position in either case: 300 points give 301.
        if (a.nBlankBars == 3)
            a.nLastVisible = points + 1;
    }
    cur->BindLateBindFigure();
}

void CKLineWnd::RefreshAllPanes()
{
    // Computing the panes here settles whatever RefreshShownPanes had put off.
    m_bPanesStale = false;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->SetFiguresData();
    // A second loop on purpose: the figures of one pane may still use bars retired by another, so
    // nothing is freed until all panes have bound their figures again.
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->FreeRetiredBars();
}

// A unit without a window counts as shown, so its figures are computed at once. Otherwise it must
// be neither covered by another page nor hidden.
bool CKLineWnd::PanesShown() const { return !GetSafeHwnd() || (!m_bOutOfSight && IsWindowVisible()); }

void CKLineWnd::RefreshShownPanes()
{
    if (!PanesShown()) {
        // The panes keep their pixels while hidden or covered: invalidated, they paint again (the
        // figures computed first) once they show.
        if (!m_bPanesStale)
            for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
                if (m_arrPanes[i]->GetSafeHwnd())
                    m_arrPanes[i]->Invalidate(TRUE);
        // Stays set until the next RefreshAllPanes, so further pushes while hidden cost only this
        // check.
        m_bPanesStale = true;
        return;
    }
    RefreshAllPanes();
}

// Takes one description per pane, in the order of m_arrPanes, of how it looks apart from the
// newest bar. It must be taken before the quote is merged and passed to RefreshPanesAtMergedQuote.
// While the panes are not shown the list is empty.
std::vector<std::string> CKLineWnd::PaneLooks()
{
    std::vector<std::string> looks;
    if (!PanesShown())
        return looks;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        looks.push_back(m_arrPanes[i]->LookBesideNewestBar());
    return looks;
}

void CKLineWnd::RefreshPanesAtMergedQuote(const std::vector<std::string>& before)
{
    const INT_PTR n = m_arrPanes.GetSize();
    // A list of another length can't be matched pane by pane, and the empty one from hidden panes
    // falls here too; both take the plain refresh.
    if (!PanesShown() || before.size() != size_t(n)) {
        RefreshShownPanes();
        return;
    }
    // Held back so that computing the figures doesn't already repaint whole panes; the loop
    // further down decides how much each pane needs.
    for (INT_PTR i = 0; i < n; ++i)
        m_arrPanes[i]->m_bHoldRepaint = true;
    RefreshAllPanes();
    for (INT_PTR i = 0; i < n; ++i)
        m_arrPanes[i]->m_bHoldRepaint = false;
    for (INT_PTR i = 0; i < n; ++i) {
        CATTLineView* p = m_arrPanes[i];
        if (!p->GetSafeHwnd())
            continue;
        // If the rest of the pane looks as before, painting the newest bar is enough. An empty
        // description counts as unknown and repaints the whole pane.
        if (!before[size_t(i)].empty() && p->LookBesideNewestBar() == before[size_t(i)])
            p->InvalidateNewestBar();
        else
            p->Invalidate(TRUE);
    }
}

void CKLineWnd::RefreshStalePanes()
{
    if (m_bPanesStale)
        RefreshAllPanes();
}

void CKLineWnd::ResetSelectedBars()
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        // -1 stands for no selected bar.
        m_arrPanes[i]->m_nSelectedBar = -1;
        m_arrPanes[i]->m_nCursorX = 0;
    }
}

void CKLineWnd::MoveAllLeft(int n)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->MoveLeft(n);
}

void CKLineWnd::MoveAllRight(int n)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->MoveRight(n);
}

void CKLineWnd::ClearSelections()
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        // Chart figures are deselected through their method, drawn tools through their flag; both
        // lists have to be cleared for nothing to stay marked.
        for (INT_PTR k = 0; k < p->m_arrFigures.GetSize(); ++k)
            p->m_arrFigures[k]->SetCurSel(-1);
        for (INT_PTR k = 0; k < p->m_arrDrawFigures.GetSize(); ++k)
            p->m_arrDrawFigures[k]->m_bSelected = 0;
        p->m_nSelFigure = -1;
        p->Invalidate(FALSE);
    }
}

void CKLineWnd::SetCursorMode(int mode)
{
    m_nCursorMode = mode;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        m_arrPanes[i]->m_nCursorMode = mode;
        // Mode 0 is the only one without the cross.
        m_arrPanes[i]->m_bCrossShown = mode != 0;
    }
}

void CKLineWnd::ScrollAllTo(int first)
{
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->SetFirstVisibleBar(first);
    // The panes have all moved to the same bar, so the last row's pane alone announces the date
    // and listeners get it once.
    const int last = GetRowCount() - 1;
    if (last >= 0 && last < m_arrPanes.GetSize())
        m_arrPanes[last]->BroadcastSelectedDate();
}

void CKLineWnd::RedrawCursorAll()
{
    CATTLineView* cur = GetCurView();
    if (!cur || !cur->GetSafeHwnd())
        return;
    // Tells a real move from a mere removal: the cross is erased in either case, but the panes
    // repaint only if the point changed.
    const bool moved = m_ptCursor != m_ptCursorPrev;
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        if (!p->GetSafeHwnd())
            continue;
        {
            CClientDC dc(p);
            p->EraseCrossHair(&dc);
        }
        if (moved)
            p->Invalidate(FALSE);
    }
}

int CKLineWnd::AddTimePoint(int date, int time)
{
    // Keeps the axis ascending and free of duplicates. The search starts at the end, where a new
    // point usually belongs: adding 25 to 10, 20, 30 stops at 20, inserts at index 2 and returns
    // 2. A point already there only returns its index.
    for (INT_PTR i = m_arrTimeAxis.GetSize() - 1; i >= 0; --i) {
        const _TIME_AXIS_PNT_& p = m_arrTimeAxis[i];
        if (p.date == date && p.time == time)
            return int(i);
        if (p.date < date || (p.date == date && p.time < time)) {
            m_arrTimeAxis.InsertAt(i + 1, _TIME_AXIS_PNT_ {date, time});
            return int(i + 1);
        }
    }
    // Reached when the list is empty or the point is older than those in it.
    m_arrTimeAxis.InsertAt(0, _TIME_AXIS_PNT_ {date, time});
    return 0;
}

void CKLineWnd::SetExRightsMode(int mode)
{
    const bool changed = mode != m_nExRights;
    m_nExRights = mode;
    if (CATTLineView* cur = GetCurView()) {
        // The bars are requested again for the new mode first; the other panes then borrow them,
        // and only after that are figures and signals computed from them.
        cur->RequestData(true, true);
        ShareBars();
        RefreshAllPanes();
        if (changed && m_bSignalMarks) {
            ClearSignalMarks();
            RunSignals(true);
        }
    }
}

void CKLineWnd::RebuildTimeAxis()
{
    // Built from nothing by merging the series into one ascending list, so points of a comparison
    // figure since removed disappear.
    m_arrTimeAxis.RemoveAll();
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
        CATTLineView* p = m_arrPanes[i];
        if (!p->GetSafeHwnd())
            continue;
        for (INT_PTR k = 0; k < p->m_arrFigures.GetSize(); ++k) {
            CATTFigure* f = p->m_arrFigures[k];
            const DWORD att = f->GetATT();
            // Other indicators are computed from the main bars and bring no times of their own.
            if (att != 10 && att != 43)
                continue;
            // Only the main pane's own bars and comparison figures add points.
            const UNIKDATA* bars = att == 10 ? p->m_pBars : f->m_pBars;
            const int count = att == 10 ? p->m_nBarCount : f->m_nBarCount;
            const int type = att == 10 ? p->m_nDataKind : f->m_cmp.nDataKind;
            const int length = att == 10 ? p->m_nPeriod : f->m_cmp.nPeriod;
            if (!bars || count <= 0)
                continue;
            // The insertion point moves only forward, because both the series and the axis ascend.
            // Merging 2, 3 into 1, 2, 4 passes 1, finds 2 present and puts 3 before 4. A series
            // out of order would break the axis.
            INT_PTR cursor = 0;
            for (int b = 0; b < count; ++b) {
                int date = bars[b].date, time = bars[b].time;
                if (b == count - 1 && type == 8)
                    CDataMng::FormatMinute(bars[b].date, bars[b].time, length, date, time);
                while (cursor < m_arrTimeAxis.GetSize() &&
                       (m_arrTimeAxis[cursor].date < date ||
                        (m_arrTimeAxis[cursor].date == date && m_arrTimeAxis[cursor].time < time)))
                    ++cursor;
                // A time already on the axis is shared, so both series are drawn at the same x.
                if (cursor < m_arrTimeAxis.GetSize() && m_arrTimeAxis[cursor].date == date &&
                    m_arrTimeAxis[cursor].time == time)
                    continue;
                m_arrTimeAxis.InsertAt(cursor, _TIME_AXIS_PNT_ {date, time});
                ++cursor;
            }
        }
    }
}

void CKLineWnd::OnToolCommand(UINT id)
{
    // Choosing something other than the text tool completes a note still open; choosing the text
    // tool again lets it continue.
    if (id != ID_TOOL_TEXT)
        FinishTextNote();
    kline::SharedState& s = kline::Shared();
    // Deleting is an action and not a tool, so it returns before the shared tool id changes and
    // the chosen tool stays active.
    if (id == ID_TOOL_DELETEALL) {
        for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i) {
            m_arrPanes[i]->DeleteFigures();
        }
        return;
    }
    // The tool is kept in the shared state, so the choice holds for other charts too, and
    // OnUpdateTool checks the same button in each of them.
    s.nToolId = id;
    s.nDrawMode = id == ID_TOOL_POINTER ? 0 : 1;
    if (id == ID_TOOL_TEXT && GetCurView() && !m_pNote) {
        m_pNote = new KLINE_TEXTNOTE;
        m_pNote->pPane = GetCurView();
    }
}

void CKLineWnd::OnUpdateTool(CCmdUI* ui) { ui->SetCheck(ui->m_nID == kline::Shared().nToolId); }

void CKLineWnd::OnZoomSelection() { ZoomToSelection(); }

namespace {
BOOL CALLBACK FindKLineUnit(HWND hwnd, LPARAM found)
{
    // FromHandlePermanent gives null for windows without a lasting object of their own, and the
    // cast passes null on, so foreign windows are simply skipped.
    auto* unit = DYNAMIC_DOWNCAST(CKLineWnd, CWnd::FromHandlePermanent(hwnd));
    if (!unit)
        return TRUE;
    *reinterpret_cast<CKLineWnd**>(found) = unit;
    // Returning FALSE ends the enumeration, so the first unit found is the result.
    return FALSE;
}
} // namespace

// Searches the frame's child windows at any depth; null when the frame has no window or contains
// no unit.
CKLineWnd* FindKLineUnit(CWnd* frame)
{
    CKLineWnd* found = nullptr;
    if (frame && frame->GetSafeHwnd())
        EnumChildWindows(frame->GetSafeHwnd(), &FindKLineUnit, LPARAM(&found));
    return found;
}

namespace {
BOOL CALLBACK CollectKLineUnit(HWND hwnd, LPARAM units)
{
    if (auto* unit = DYNAMIC_DOWNCAST(CKLineWnd, CWnd::FromHandlePermanent(hwnd)))
        reinterpret_cast<std::vector<CKLineWnd*>*>(units)->push_back(unit);
    // Unlike the search above this goes on to the end, to collect the units of the other pages
    // too.
    return TRUE;
}
} // namespace

bool SaveKLineLayout(CWnd* frame, bool loggedOn)
{
    if (!loggedOn || !frame || !frame->GetSafeHwnd())
        return false;
    // Every chart page (the stock's, the index's) keeps its own record: each unit saves its own.
    std::vector<CKLineWnd*> units;
    EnumChildWindows(frame->GetSafeHwnd(), &CollectKLineUnit, LPARAM(&units));
    bool saved = false, failed = false;
    for (CKLineWnd* unit : units) {
        // A special view's rows are temporary; saving them would replace the rows the user
        // arranged.
        if (unit->m_bSpecial[0] || unit->m_bSpecial[1] || unit->m_bSpecial[2])
            continue;
        if (unit->SaveTechData(unit->TechDataPath()))
            saved = true;
        else
            failed = true;
    }
    // True needs at least one record written and none failed, so a frame whose charts are all in
    // special views returns false.
    return saved && !failed;
}

bool CKLineWnd::SaveOwnRecord()
{
    // The same rule about special views as in SaveKLineLayout, and in addition only a page's own
    // chart with a window may write.
    if (!m_bPageChart || !m_hWnd || !kline::LoggedOn() || m_bSpecial[0] || m_bSpecial[1] || m_bSpecial[2])
        return false;
    return SaveTechData(TechDataPath());
}

void CKLineWnd::OnDestroy()
{
    // 大盘分析 and 个股分析 are styles of one frame: a style change deletes the chart of the style
    // left, and its rows, drawings and parameters would be gone before the close saves charts.
    SaveOwnRecord();
    // The base's clean-up comes after the save, which still needs the unit's rows and drawings.
    CDayLineBase::OnDestroy();
}
