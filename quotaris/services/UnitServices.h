#pragma once
// What the units (the quote and analysis windows) and the services below them ask of the
// application around them: the session's latest quote date and time, its flags and folder, the
// favourite folders, the market-watch alert table and the main frame's parts the units reach.
// The application object implements it and registers itself when it is made; the units reach it
// through UnitServices() and never the application or its frame by their own types.
#include "platform/AfxString.h"
#include "platform/Time.h"
#include "platform/WinTypes.h"

class CKeyboardDispatch;
struct QuoteClock;
class CMainFrameQuotes;
class CPen;
class CWnd;
struct ALERTITEM;

// The program's main frame as the units see it; all null while the main window is not the frame.
struct UnitFrame
{
    CWnd* wnd = nullptr;
    // The keyboard dispatcher (current security and list, keyboard commands, pages).
    CKeyboardDispatch* keys = nullptr;
    // The frame's quote manager with its ranking tables.
    CMainFrameQuotes* quotes = nullptr;
    // The chart state the K-line panes share with the frame: the drawing tool's command, 1 while
    // a tool is to be placed, 1 while the cursor mode shows the value popup.
    int* curTool = nullptr;
    BYTE* toolDrawing = nullptr;
    int* detailShown = nullptr;
};

class CUnitServices
{
public:
    virtual ~CUnitServices() = default;

    // The latest quote's trade date (YYYYMMDD, 0 before the first) and time (HHMMSS); the
    // engine's data sets them.
    virtual int QuoteDate() const = 0;
    virtual int QuoteTime() const = 0;
    virtual void SetQuoteTime(int date, int time) = 0;
    // The same date and time as the quote batches move them.
    virtual QuoteClock Clock() = 0;
    // The trade date of the market tables held: 1 after start-up (held, day unknown), 0 while a
    // new table is asked for.
    virtual int& MarketPending() = 0;
    // The server's clock (the local one moved by the offset of the logon), its date YYYYMMDD.
    virtual __time64_t GetServerTime() = 0;
    virtual int GetServerDate() = 0;
    virtual bool Connected() const = 0;
    virtual bool LoggedOn() const = 0;
    // The options of [\SysParam]: market-watch alerts shown (1), daily buy/sell alerts, and the
    // variant of the trade signals (0 band, 1 short-term), which the K-line menu switches.
    virtual BYTE Alarm() const = 0;
    virtual BYTE BSAlert() const = 0;
    virtual BYTE SignalVariant() const = 0;
    virtual void SetSignalVariant(BYTE variant) = 0;
    // Set when the program ends: every worker thread waits on it.
    virtual HANDLE ExitEvent() const = 0;
    // A setting of [\SysParam] (trimmed), the built-in value when unset.
    virtual CString Setting(const WCHAR* name, const WCHAR* builtIn) = 0;
    // The program folder (without a closing backslash) and the logged-on user.
    virtual const CString& AppDir() const = 0;
    virtual const CString& UserName() const = 0;
    // The pen of the units' frames (no handle before start-up made it).
    virtual CPen& FramePen() = 0;
    // The application's main window (the GUI thread's: AfxGetMainWnd).
    virtual CWnd* MainWnd() const = 0;
    // The window's parts when it is the program's main frame (all null for any other window).
    virtual UnitFrame FrameOf(CWnd* wnd) = 0;
    // The frame's information popup shows the indicator's note; false without the popup.
    virtual bool ShowIndicatorNote(CWnd* frame, const CString& name) = 0;

    // A stock into a favourite folder (1 added, 0 already there, -1 refused) and out of it.
    virtual int AddFavorite(int market, CString code, int folder, bool checkLimit) = 0;
    virtual bool RemoveFavorite(int market, CString code, int folder) = 0;

    // The market-watch alert table: its records (null when empty) and count; cleared at a new day.
    virtual const ALERTITEM* MarketAlerts(int& count) const = 0;
    virtual void ClearMarketAlerts() = 0;
};

// The registered implementation (the application object registers itself when it is made).
CUnitServices& UnitServices();
void SetUnitServices(CUnitServices* services);
