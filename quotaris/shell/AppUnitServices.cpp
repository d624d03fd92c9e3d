// The application object's answers to the units (CUnitServices): its own members, and the main
// frame's parts while the main window is the program's frame.
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/StockInfoDlg.h"

int CQuotarisApp::QuoteDate() const { return m_nQuoteDate; }
int CQuotarisApp::QuoteTime() const { return m_nQuoteTime; }

void CQuotarisApp::SetQuoteTime(int date, int time)
{
    // QuoteDate, QuoteTime and Clock all read these two members, so both are set together to keep
    // the date matched to its time.
    m_nQuoteDate = date;
    m_nQuoteTime = time;
}

QuoteClock CQuotarisApp::Clock() { return QuoteClock {m_nQuoteDate, m_nQuoteTime}; }
// Hands out the member itself: a caller that assigns to the result changes the application's
// state.
int& CQuotarisApp::MarketPending() { return m_nMarketPending; }
bool CQuotarisApp::Connected() const { return m_bConnected != 0; }
bool CQuotarisApp::LoggedOn() const { return m_bLoggedOn != 0; }
BYTE CQuotarisApp::Alarm() const { return m_bAlarm; }
BYTE CQuotarisApp::BSAlert() const { return m_bBSAlert; }
BYTE CQuotarisApp::SignalVariant() const { return m_bQVMMDefault; }
void CQuotarisApp::SetSignalVariant(BYTE variant) { m_bQVMMDefault = variant; }
HANDLE CQuotarisApp::ExitEvent() const { return m_hExitEvent; }
CString CQuotarisApp::Setting(const WCHAR* name, const WCHAR* builtIn) { return GetSetting(name, builtIn); }
const CString& CQuotarisApp::AppDir() const { return m_strAppDir; }
const CString& CQuotarisApp::UserName() const { return m_strUserName; }
CPen& CQuotarisApp::FramePen() { return m_penFrame; }
CWnd* CQuotarisApp::MainWnd() const { return m_pMainWnd; }

UnitFrame CQuotarisApp::FrameOf(CWnd* wnd)
{
    UnitFrame parts;
    // The cast yields null for a window of another class, so a different main window gets the
    // all-null parts.
    CMainFrame* frame = wnd ? DYNAMIC_DOWNCAST(CMainFrame, wnd) : nullptr;
    if (frame == nullptr)
        return parts;
    parts.wnd = frame;
    parts.keys = frame;
    parts.quotes = frame;
    // These point into the frame's own members: what a unit writes through them changes the frame
    // at once, and they are valid only as long as the frame lives.
    parts.curTool = &frame->m_nCurTool;
    parts.toolDrawing = &frame->m_bToolDrawing;
    parts.detailShown = &frame->m_bDetailShown;
    return parts;
}

bool CQuotarisApp::ShowIndicatorNote(CWnd* wnd, const CString& name)
{
    CMainFrame* frame = wnd ? DYNAMIC_DOWNCAST(CMainFrame, wnd) : nullptr;
    // The popup needs both its object and a live window; a dialog object whose window is not there
    // counts as no popup.
    if (!frame || !frame->m_pInfoDlg || !frame->m_pInfoDlg->GetSafeHwnd())
        return false;
    frame->m_pInfoDlg->ShowIndicatorNote(name);
    return true;
}

const ALERTITEM* CQuotarisApp::MarketAlerts(int& count) const
{
    // Without a table the count is forced to 0, so a null pointer never comes with a leftover
    // count. The table stays owned by the application, and callers must not free it.
    count = m_pMarketAlerts ? m_nMarketAlerts : 0;
    return m_pMarketAlerts.get();
}
