// The chart pane's object: members and defaults, the settings it reads, its message map,
// creation and destruction.
#include "quotaris/analysis/ATTLineView.h"

#include <cstring>

#include "grafmint/BaseFigure.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "quotaris/analysis/ATTLineViewInfo.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/CommandIds.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/Profile.h"

// Sets up a chart pane's state and routes its window messages and menu commands. The constructor
// reads the stored period and range settings; axis sides and colours wait until OnCreate, where
// the fonts, pens and drop target are made too. Keys, the wheel, and period and ex-rights commands
// go to the owning unit when there is one, so its panes act together; without one the pane scrolls
// or changes period itself. The main pane owns the bar array and frees it on destruction, while
// each pane deletes its own figures. CalcWindowRect turns the client area into a chart area, then
// a scale, then labels, in that order.
IMPLEMENT_DYNCREATE(CATTLineView, CChartViewBase)

BEGIN_MESSAGE_MAP(CATTLineView, CChartViewBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_DATA_NOTIFY, &CATTLineView::OnEngineDataMessage)
ON_MESSAGE(WM_PANE_NOP, &CATTLineView::OnNop)
ON_MESSAGE(WM_PANE_AFTERDATA, &CATTLineView::OnAfterData)
ON_MESSAGE(WM_PANE_SETPERIOD, &CATTLineView::OnSetPeriodMsg)
ON_MESSAGE(WM_PANE_SETPERIODSPAN, &CATTLineView::OnSetPeriodSpanMsg)
ON_MESSAGE(WM_PANE_SETMAINSTYLE, &CATTLineView::OnSetMainStyleMsg)
ON_MESSAGE(WM_PANE_RELOAD, &CATTLineView::OnReloadMsg)
ON_MESSAGE(WM_PANE_QUERYSTOCK, &CATTLineView::OnQueryStock)
ON_MESSAGE(WM_PANE_TEXT, &CATTLineView::OnNop)
ON_MESSAGE(WM_IME_COMPOSITION, &CATTLineView::OnImeComposition)
ON_COMMAND_RANGE(ID_PERIOD_MIN5, ID_PERIOD_YEAR, &CATTLineView::OnPeriodCommand)
ON_COMMAND_RANGE(ID_PERIOD_MIN120, ID_PERIOD_MIN120, &CATTLineView::OnPeriodCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PERIOD_MIN5, ID_PERIOD_YEAR, &CATTLineView::OnUpdatePeriod)
ON_UPDATE_COMMAND_UI(ID_PERIOD_MIN120, &CATTLineView::OnUpdatePeriod)
ON_COMMAND_RANGE(ID_EXRIGHTS_NONE, ID_EXRIGHTS_DOWN, &CATTLineView::OnExRightsCommand)
ON_COMMAND_RANGE(ID_EXRIGHTS_UP, ID_EXRIGHTS_UP, &CATTLineView::OnExRightsCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_EXRIGHTS_NONE, ID_EXRIGHTS_DOWN, &CATTLineView::OnUpdateExRights)
ON_UPDATE_COMMAND_UI(ID_EXRIGHTS_UP, &CATTLineView::OnUpdateExRights)
ON_COMMAND(ID_ALL_INDICATORS, &CATTLineView::OnAllIndicators)
ON_COMMAND(ID_REFRESH_DATA, &CATTLineView::OnRefresh)
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_COMMAND_RANGE(ID_EDIT_PARAMS, ID_DELETE_INDICATOR, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_LAYOUT_1, ID_LAYOUT_7, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_STYLE_CANDLE, ID_STYLE_CLOSE, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_AXIS_NORMAL, ID_NOP_1, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_SAVE_GROUP, ID_MANAGE_GROUP, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_NOP_2, ID_NOP_2, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_QUOTE_PAGE, ID_QUOTE_PAGE, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_NEXTDAY_HINT, ID_NEXTDAY_HINT, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_TRACK_MOUSE, ID_TRACK_MOUSE, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_PANE_LIFE_LINE, ID_PANE_LIFE_LINE, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_BAND_SIGNALS, ID_SHORT_SIGNALS, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_STYLE_3, ID_STYLE_3, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_STYLE_4, ID_STYLE_4, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_AXIS_PERCENT, ID_AXIS_PERCENT, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_INDICATOR_ARBR, ID_INDICATOR_BOLL, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_DRAW_TOOLS, ID_STAT_RANGE, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_COMPANY_INFO, ID_COMPANY_INFO, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_PANE_CHIP_RADAR, ID_PANE_FUND_FLOW, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_VOLUME_ROW, ID_VOLUME_ROW, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_TRADESYS_BIAS, ID_TRADESYS_VR, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_PANE_ENERGY, ID_PANE_ENERGY, &CATTLineView::OnMenuCommand)
ON_COMMAND_RANGE(ID_PANE_BREAKOUT, ID_PANE_BREAKOUT, &CATTLineView::OnMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_PARAMS, ID_DELETE_INDICATOR, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_1, ID_LAYOUT_7, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_STYLE_CANDLE, ID_STYLE_CLOSE, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_AXIS_NORMAL, ID_NOP_1, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SAVE_GROUP, ID_MANAGE_GROUP, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_NOP_2, ID_NOP_2, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_QUOTE_PAGE, ID_QUOTE_PAGE, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_NEXTDAY_HINT, ID_NEXTDAY_HINT, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_TRACK_MOUSE, ID_TRACK_MOUSE, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_LIFE_LINE, ID_PANE_LIFE_LINE, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_BAND_SIGNALS, ID_SHORT_SIGNALS, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_STYLE_3, ID_STYLE_3, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_STYLE_4, ID_STYLE_4, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_AXIS_PERCENT, ID_AXIS_PERCENT, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_ARBR, ID_INDICATOR_BOLL, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_DRAW_TOOLS, ID_STAT_RANGE, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_COMPANY_INFO, ID_COMPANY_INFO, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_CHIP_RADAR, ID_PANE_FUND_FLOW, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_VOLUME_ROW, ID_VOLUME_ROW, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_TRADESYS_BIAS, ID_TRADESYS_VR, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_ENERGY, ID_PANE_ENERGY, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_BREAKOUT, ID_PANE_BREAKOUT, &CATTLineView::OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SIGNALS_OFF, ID_SIGNALS_OFF, &CATTLineView::OnUpdateMenuCommand)
ON_COMMAND_RANGE(ID_FAVORITE_FIRST, ID_PANE_FAVORITE_LAST, &CATTLineView::OnFavoriteCommand)
END_MESSAGE_MAP()

namespace {

// ReadColours and WriteColours pair these names by index with their own arrays of members, so a
// name added, removed or moved here needs the same change in both arrays and in the loop limits of
// 8.
const WCHAR* const kColourNames[8] = {u"clrBackground", u"clrTitleBK", u"clrTitle", u"clrAxisLabelBK",
                                      u"clrAxisLabel",  u"clrAxis",    u"clrScale", u"clrCandleBK"};

// One menu command and the period it selects. In the table, type 8 carries a length in minutes,
// while type 9 carries 1 to 5 for day, week, month, quarter and year.
struct PeriodCommand
{
    UINT id;
    int type, length;
};
// The order is the cycle NextPeriod steps through, so moving a row changes which period follows
// which. PeriodOfCommand searches by id and doesn't depend on the order.
const PeriodCommand kPeriodCommands[] = {
    {ID_PERIOD_MIN5, 8, 5},     {ID_PERIOD_MIN15, 8, 15}, {ID_PERIOD_MIN30, 8, 30}, {ID_PERIOD_MIN60, 8, 60},
    {ID_PERIOD_MIN120, 8, 120}, {ID_PERIOD_DAY, 9, 1},    {ID_PERIOD_WEEK, 9, 2},   {ID_PERIOD_MONTH, 9, 3},
    {ID_PERIOD_QUARTER, 9, 4},  {ID_PERIOD_YEAR, 9, 5},
};

} // namespace

// Linear search by command id. On false, type and length are left as the caller set them.
bool PeriodOfCommand(UINT id, int& type, int& length)
{
    for (const PeriodCommand& c : kPeriodCommands)
        if (c.id == id) {
            type = c.type;
            length = c.length;
            return true;
        }
    return false;
}

// Finds the pane's own period in the table and returns the row after it, wrapping at the end: from
// 8/60 it gives 8/120, and from 9/5, the last of the ten rows, (9 + 1) % 10 gives row 0, which is
// 8/5. The pane itself is not changed.
bool CATTLineView::NextPeriod(int& type, int& length) const
{
    const int n = int(sizeof kPeriodCommands / sizeof kPeriodCommands[0]);
    for (int i = 0; i < n; ++i)
        if (kPeriodCommands[i].type == m_nDataKind && kPeriodCommands[i].length == m_nPeriod) {
            type = kPeriodCommands[(i + 1) % n].type;
            length = kPeriodCommands[(i + 1) % n].length;
            return true;
        }
    return false;
}

// Gives the members their start values without needing a window. The -1 values mark "none" for
// indexes and positions, such as no selected figure and no cross-hair.
CATTLineView::CATTLineView()
    : m_nPushAsk(-1),
      m_bDragIndicator(0),
      m_nSelFigure(-1),
      m_crLabelTag(0xFF00),
      m_bPaintEnabled(0),
      m_bDrawState(0),
      m_nMainStyle(0),
      m_nKeptInt(-1),
      m_nRow(0),
      m_nLastDate(0),
      m_nLastTime(0),
      m_bOption(0),
      m_nRangeBegin(0),
      m_nRangeEnd(0),
      m_nRangeMode(2),
      m_nSpanUnit(1),
      m_nSpan(10),
      m_nMaxBars(500),
      m_bKeptFlag(1),
      m_bLeftAxis(0),
      m_bRightAxis(1),
      m_bRelative(0),
      m_nRelativeBase(0),
      m_nRelativeBar(0),
      m_nDataState(1),
      m_nKeyStep(1),
      m_nKeyRepeat(0),
      m_bNeedMore(0),
      m_bFitAll(0),
      m_nCrossX(-1),
      m_nCrossY(-1),
      m_bCrossShown(false),
      m_nCrossKind(0),
      m_nPanUpper(kUnsetMin),
      m_nPanLower(kUnsetMax),
      m_nPanFirst(0),
      m_nPanLast(0),
      m_nPanX(0),
      m_nPanY(0)
{
    memset(m_rcTitleHot, 0, sizeof m_rcTitleHot);
    m_nAxisLabelState[0] = m_nAxisLabelState[1] = 0;
    m_bMouseState[0] = m_bMouseState[1] = 0;
    memset(m_nDrag, 0, sizeof m_nDrag);
    m_nDataKind = 9;
    m_nPeriod = 1;
    m_axis = AXISPARAM {};
    m_nCursorX = -1;
    m_nCursorMode = 0;
    // Comes last because it overwrites the period, range, span, bar limit and main style set
    // above, with stored values or with its own defaults.
    ReadCASetting();
}

CATTLineView::~CATTLineView()
{
    // Only the main pane owns the bars. A pane that borrows them must not free them, or the same
    // array would be deleted twice.
    if (IsMainPane())
        FreeBars();
    DeleteAllFigures();
    // Must follow DeleteAllFigures: figures may still point into the arrays kept by GrowBars until
    // they are gone.
    FreeRetiredBars();
    // OnDestroy revokes as well, so for a pane whose window was destroyed first this is the second
    // call.
    m_dropTarget.Revoke();
}

// Resets pointer, count and capacity together, so the pane reads as empty and a second call
// deletes null, which does nothing.
void CATTLineView::FreeBars()
{
    delete[] m_pBars;
    m_pBars = nullptr;
    m_nBarCount = 0;
    m_nBarCapacity = 0;
}

// The array holds plain pointers, so RemoveAll alone would leak the figures; each one is deleted
// first.
void CATTLineView::DeleteDrawTools()
{
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i)
        delete m_arrDrawFigures[i];
    m_arrDrawFigures.RemoveAll();
}

void CATTLineView::DeleteAllFigures()
{
    DeleteDrawTools();
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        delete m_arrFigures[i];
    m_arrFigures.RemoveAll();
    // The selection is an index into the array just emptied, so it must not outlive it.
    m_nSelFigure = -1;
}

// Null for a pane that stands alone, so callers test the result before using it.
CKLineWnd* CATTLineView::Unit() const { return static_cast<CKLineWnd*>(m_pDayLine); }

// False without a unit as well as for a pane that is not the unit's current view.
bool CATTLineView::IsMainPane() const { return Unit() && Unit()->IsCurView(this); }

// The nine integers of CASetting: period type, period length, range begin, range end, flag,
// maximum bars, span, span unit, range mode. A bad field keeps its default.
void CATTLineView::ReadCASetting()
{
    // Defaults in the stored order: a day chart (9/1), at most 500 bars, span 10 in unit 1, range
    // mode 2. They apply whole when the profile or the value can't be read.
    int32_t v[9] = {9, 1, 0, 0, 0, 500, 10, 1, 2};
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam\\General") == 0) {
        // Nine 32-bit integers make 36 bytes. A value of another size is ignored as a whole, since
        // its fields could not be matched to positions.
        BYTE buffer[36];
        memcpy(buffer, v, sizeof buffer);
        DWORD size = sizeof buffer;
        if (profile.Read(u"CASetting", buffer, size) == 0 && size == sizeof buffer) {
            int32_t r[9];
            memcpy(r, buffer, sizeof r);
            // Type and length are accepted or refused as a pair, because a length only has meaning
            // with its type: 60 is a minute length under type 8, while the command table uses 1 to
            // 5 under type 9.
            if (IsValidPeriod(r[0], r[1])) {
                v[0] = r[0];
                v[1] = r[1];
            } else {
                QvLog("kline: CASetting period %d/%d refused", r[0], r[1]);
            }
            // Negative range ends become 0. The fields below keep their default when out of range:
            // a stored maximum of 200000 bars leaves 500, and a span unit of 5 leaves 1.
            v[2] = r[2] >= 0 ? r[2] : 0;
            v[3] = r[3] >= 0 ? r[3] : 0;
            v[4] = r[4];
            if (r[5] >= 1 && r[5] <= 100000)
                v[5] = r[5];
            if (r[6] >= 1 && r[6] <= 100)
                v[6] = r[6];
            if (r[7] >= 1 && r[7] <= 4)
                v[7] = r[7];
            if (r[8] >= 1 && r[8] <= 3)
                v[8] = r[8];
        }
        profile.Close();
    }
    m_nDataKind = v[0];
    m_nPeriod = v[1];
    m_nRangeBegin = v[2];
    m_nRangeEnd = v[3];
    m_bOption = v[4] != 0;
    m_nMaxBars = v[5];
    m_nSpan = v[6];
    m_nSpanUnit = v[7];
    m_nRangeMode = v[8];
    // The main style isn't stored; it follows from the period type, 1 for type 11 and 0 for the
    // others.
    m_nMainStyle = m_nDataKind == 11 ? 1 : 0;
}

// Replaces the pane's colours by the stored ones. If the key can't be opened, the present colours
// stay.
void CATTLineView::ReadColours()
{
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam\\Color") != 0)
        return;
    // Same order as kColourNames; a swapped entry would load one colour into another's member.
    COLORREF* targets[8] = {&m_crBack,      &m_crTitleBack, &m_crTitle, &m_crAxisLabelBack,
                            &m_crAxisLabel, &m_crAxis,      &m_crScale, &m_crCandleBack};
    for (int i = 0; i < 8; ++i) {
        // Starts from the present colour, so a name for which Read leaves v alone keeps it. The
        // mask then clears the top byte, as a COLORREF holds its colour in the low 24 bits:
        // 0xFF102030 becomes 0x00102030.
        DWORD v = *targets[i];
        profile.Read(kColourNames[i], v);
        *targets[i] = v & 0xFFFFFF;
    }
    profile.Close();
}

void CATTLineView::WriteColours()
{
    CProfile profile;
    if (profile.Open(0, u"\\SysParam\\Color") != 0)
        return;
    // Again in the order of kColourNames, so that ReadColours gets each colour back under its own
    // name.
    const COLORREF values[8] = {m_crBack,      m_crTitleBack, m_crTitle, m_crAxisLabelBack,
                                m_crAxisLabel, m_crAxis,      m_crScale, m_crCandleBack};
    for (int i = 0; i < 8; ++i)
        profile.Write(kColourNames[i], DWORD(values[i]));
    profile.Close();
}

// Stores each side as 0 or 1, whatever nonzero value the member holds; ReadAxisSides reads the
// same two names.
void CATTLineView::WriteAxisSides()
{
    CProfile profile;
    if (profile.Open(0, u"\\SysParam\\General") != 0)
        return;
    profile.Write(u"LeftAxis", DWORD(m_bLeftAxis != 0));
    profile.Write(u"RightAxis", DWORD(m_bRightAxis != 0));
    profile.Close();
}

// Only sets the flag; no repaint is requested here.
void CATTLineView::EnablePaint(bool enable) { m_bPaintEnabled = enable; }

void CATTLineView::ReadAxisSides()
{
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam\\General") != 0)
        return;
    // Preset with the present sides, so a name for which Read leaves the variable alone keeps its
    // side. Any nonzero stored value counts as on.
    DWORD left = m_bLeftAxis, right = m_bRightAxis;
    profile.Read(u"LeftAxis", left);
    profile.Read(u"RightAxis", right);
    m_bLeftAxis = left != 0;
    m_bRightAxis = right != 0;
    profile.Close();
}

// The base class goes first, and its -1 is passed on, which makes window creation fail. The
// results of the later steps are not checked, so they don't stop creation.
int CATTLineView::OnCreate(LPCREATESTRUCT cs)
{
    if (CChartViewBase::OnCreate(cs) == -1)
        return -1;
    ReadAxisSides();
    m_fontTitle.CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 1, 4, 0x20, 2, 0, u"Arial");
    m_fontLabel.CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 1, 4, 0x20, 2, 0, u"Arial");
    // A dotted pen needs width 1; GDI draws wider pens of this style solid.
    m_penGrid.CreatePen(PS_DOT, 1, RGB(128, 128, 128));
    m_penCross.CreatePen(PS_SOLID, 1, RGB(100, 100, 100));
    m_bmpHelp.LoadBitmap(285);
    ReadColours();
    // Done here and not in the constructor because a drop target is registered on an existing
    // window.
    m_dropTarget.Register(this);
    return 0;
}

void CATTLineView::OnDestroy()
{
    // Revoked before the base class handles the message, while the window the target was
    // registered on still exists.
    m_dropTarget.Revoke();
    CChartViewBase::OnDestroy();
}

// TRUE tells Windows the background is done, so it isn't filled before painting; the paint code
// has to cover the whole pane.
BOOL CATTLineView::OnEraseBkgnd(CDC*) { return TRUE; }

// Packs the message's lParam again from its parts: repeat count in the low word, flags in the high
// word. Repeat 1 with flags 0x14D gives 0x014D0001. Without a unit the key is dropped.
void CATTLineView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (CWnd* unit = Unit())
        unit->SendMessage(WM_KEYDOWN, key, LPARAM(repeat | (flags << 16)));
}

void CATTLineView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (CWnd* unit = Unit())
        unit->SendMessage(WM_KEYUP, key, LPARAM(repeat | (flags << 16)));
}

void CATTLineView::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Windows delivers F10 as a system key, so it is turned into an ordinary WM_KEYDOWN for the
    // unit to handle like the other function keys.
    if (key == VK_F10)
        if (CWnd* unit = Unit())
            unit->SendMessage(WM_KEYDOWN, key, LPARAM(repeat | (flags << 16)));
}

// Each message scrolls 4 whatever the size of delta; only its sign picks the direction. With a
// unit all its panes are moved, which keeps their shared time axis in step.
BOOL CATTLineView::OnMouseWheel(UINT, short delta, CPoint)
{
    if (CKLineWnd* unit = Unit()) {
        if (delta > 0)
            unit->MoveAllLeft(4);
        else
            unit->MoveAllRight(4);
    } else if (delta > 0) {
        MoveLeft(4);
    } else {
        MoveRight(4);
    }
    return FALSE;
}

// Converts the point from this pane's client area through screen coordinates to the unit's.
void CATTLineView::ForwardMouse(UINT message, UINT flags, CPoint pt)
{
    CWnd* unit = Unit();
    if (!unit || !unit->GetSafeHwnd())
        return;
    ClientToScreen(&pt);
    unit->ScreenToClient(&pt);
    // The casts keep the low 16 bits of each coordinate, so a negative one survives for a receiver
    // that reads it as signed: -5 travels as 0xFFFB.
    unit->SendMessage(message, flags, MAKELPARAM(WORD(short(pt.x)), WORD(short(pt.y))));
}

// Answers both WM_PANE_NOP and WM_PANE_TEXT with 0 and changes nothing.
LRESULT CATTLineView::OnNop(WPARAM, LPARAM) { return 0; }

// The after-data hook: nothing of its own.
LRESULT CATTLineView::OnAfterData(WPARAM, LPARAM) { return 0; }

// Takes the type in wParam and the length in lParam. The pair is checked before SetPeriod sees it;
// a refused pair is logged and also answers 0, so the sender can't tell from the result.
LRESULT CATTLineView::OnSetPeriodMsg(WPARAM wParam, LPARAM lParam)
{
    if (!IsValidPeriod(int(wParam), int(lParam))) {
        QvLog("kline: period %d/%d ignored", int(wParam), int(lParam));
        return 0;
    }
    SetPeriod(int(wParam), int(lParam));
    return 0;
}

// Same check as OnSetPeriodMsg, but applies the period through SetPeriodAndSpan. OnPeriodCommand
// sends this message when the pane has no unit.
LRESULT CATTLineView::OnSetPeriodSpanMsg(WPARAM wParam, LPARAM lParam)
{
    if (!IsValidPeriod(int(wParam), int(lParam))) {
        QvLog("kline: period %d/%d ignored", int(wParam), int(lParam));
        return 0;
    }
    SetPeriodAndSpan(int(wParam), int(lParam));
    return 0;
}

LRESULT CATTLineView::OnSetMainStyleMsg(WPARAM wParam, LPARAM)
{
    SetMainStyle(int(wParam));
    return 0;
}

LRESULT CATTLineView::OnReloadMsg(WPARAM, LPARAM)
{
    // The bars are requested first, because ShareBars then hands them to the borrowing panes and
    // the refresh works on them. A pane without a unit binds only its own figures.
    RequestData(true, true);
    if (CKLineWnd* unit = Unit()) {
        unit->ShareBars();
        unit->RefreshAllPanes();
    } else {
        SetFiguresData();
    }
    return 0;
}

// The market word and the code, copied bounded into the sender's buffer of
// PANE_QUERY_CODE_CHARS characters.
LRESULT CATTLineView::OnQueryStock(WPARAM wParam, LPARAM lParam)
{
    // Either pointer may be null when the sender wants only the other value. Both are raw
    // addresses, so the sender must be in the same process.
    if (wParam)
        *reinterpret_cast<WORD*>(wParam) = WORD(m_nMarket);
    if (lParam) {
        WCHAR* dst = reinterpret_cast<WCHAR*>(lParam);
        // Leaves room for the closing zero in the 20 characters: a code of 6 ends with dst[6] = 0,
        // and one of 25 is cut to 19 with dst[19] = 0.
        const int n =
            m_strCode.GetLength() < PANE_QUERY_CODE_CHARS - 1 ? m_strCode.GetLength() : PANE_QUERY_CODE_CHARS - 1;
        for (int i = 0; i < n; ++i)
            dst[i] = m_strCode[i];
        dst[n] = 0;
    }
    return 0;
}

LRESULT CATTLineView::OnImeComposition(WPARAM wParam, LPARAM lParam)
{
    CKLineWnd* unit = Unit();
    // 0x800 is GCS_RESULTSTR, the flag for finished input. The text is taken only while the unit
    // has a note open that belongs to this pane.
    if ((lParam & 0x800) && unit && unit->m_pNote && unit->m_pNote->pPane == this) {
        // The result string, read into its 260 bytes.
        WCHAR buffer[130] = {};
        HIMC imc = ImmGetContext(GetSafeHwnd());
        // The size is in bytes, less one character so that the zeroed buffer stays terminated. The
        // result is in bytes too: 6 bytes append 3 characters. Zero or a negative error code
        // appends nothing.
        const LONG bytes = ImmGetCompositionStringW(imc, 0x800, buffer, sizeof buffer - 2);
        ImmReleaseContext(GetSafeHwnd(), imc);
        if (bytes > 0) {
            unit->m_pNote->strText += CString(buffer, int(bytes / 2));
            Invalidate(FALSE);
        }
    }
    return DefWindowProc(WM_IME_COMPOSITION, wParam, lParam);
}

// An id in the mapped range but not in the table is ignored. The unit changes the period when
// there is one; otherwise the pane sends itself the message, which passes the validity check on
// the way.
void CATTLineView::OnPeriodCommand(UINT id)
{
    int type = 0, length = 0;
    if (!PeriodOfCommand(id, type, length))
        return;
    if (CKLineWnd* unit = Unit())
        unit->ChangePeriod(type, length, true);
    else
        SendMessage(WM_PANE_SETPERIODSPAN, WPARAM(type), LPARAM(length));
}

void CATTLineView::OnUpdatePeriod(CCmdUI* ui)
{
    int type = 0, length = 0;
    if (!PeriodOfCommand(ui->m_nID, type, length))
        return;
    CKLineWnd* unit = Unit();
    // The check mark follows the unit's current view, not the pane that got the menu, so the panes
    // of a unit show the same period checked.
    const CATTLineView* main = unit && unit->GetCurView() ? unit->GetCurView() : this;
    ui->SetCheck(main->m_nDataKind == type && main->m_nPeriod == length);
}

void CATTLineView::OnExRightsCommand(UINT id)
{
    // None is 0, up is 1, and any other id that reaches this handler is 2. OnUpdateExRights
    // repeats this mapping, and the two must agree or the wrong item is checked.
    const int mode = id == ID_EXRIGHTS_NONE ? 0 : id == ID_EXRIGHTS_UP ? 1 : 2;
    if (CKLineWnd* unit = Unit())
        unit->SetExRightsMode(mode);
}

void CATTLineView::OnUpdateExRights(CCmdUI* ui)
{
    const int mode = ui->m_nID == ID_EXRIGHTS_NONE ? 0 : ui->m_nID == ID_EXRIGHTS_UP ? 1 : 2;
    // Nothing is checked without a unit, since the mode is kept there.
    ui->SetCheck(Unit() && Unit()->m_nExRights == mode);
}

void CATTLineView::OnAllIndicators()
{
    if (CKLineWnd* unit = Unit())
        unit->InsertIndicators();
}

void CATTLineView::OnRefresh()
{
    // Replays an F11 key press with a repeat count of 1, so the menu command and the key share the
    // unit's one handler.
    if (CWnd* unit = Unit())
        unit->SendMessage(WM_KEYDOWN, VK_F11, 1);
}

void CATTLineView::AddTitleItem(CAV_TITLE_ITEM item) { m_TitleItems.Add(item); }

void CATTLineView::ClearTitleItems() { m_TitleItems.RemoveAll(); }

// Cuts the chart area out of the client area: 12 pixels on top and 60 for each axis side that is
// on. A client of 800 by 300 with only the right axis gives left 0, top 12, right 740, and bottom
// 280 in the lowest row or 299 in a higher one.
void CATTLineView::CalcChartRect(RECT* client)
{
    m_nAreaTop = client->top + 12;
    m_nAreaLeft = m_bLeftAxis ? client->left + 60 : client->left;
    m_nAreaRight = m_bRightAxis ? client->right - 60 : client->right;
    const CKLineWnd* unit = Unit();
    // Rows count from 0, so in a unit of three rows row 2 is the lowest. A pane without a unit
    // counts as lowest and keeps the 20 pixels below its chart.
    const bool lowest = !unit || m_nRow >= unit->GetRowCount() - 1;
    m_nAreaBottom = lowest ? client->bottom - 20 : client->bottom - 1;
    m_nPlotTop = m_nAreaTop;
}

// Uses the window library's virtual to lay out the chart and leaves the passed rectangle as it is.
// The area must be set before CalcScale, and the scale before the labels that are placed by it.
void CATTLineView::CalcWindowRect(LPRECT client, UINT)
{
    CalcChartRect(client);
    RECT chart {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    CalcScale(&chart);
    BuildTimeLabels();
    BuildRightLabels();
}

void CATTLineView::Relayout()
{
    // The title is rebuilt even when no window exists yet; the layout below needs a client
    // rectangle and is skipped then.
    BuildTitle();
    if (!GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CalcWindowRect(&client);
    if (!m_bHoldRepaint)
        Invalidate(TRUE);
}
