/*
 * Keeps one indicator's bars, parameters and line properties, and turns them into calculated rows,
 * a vertical scale and index lookups. SetupCode fills the line and parameter lists from the code
 * table, and the two SetData overloads store bars and run the calculation. FindLimitY reads the
 * resulting rows, CalcAxisParam derives pixels per unit from the limits in m_axis, and XFromValueX
 * and YFromValueY place values with it. m_dwATT also decides who owns m_pBars, so old bars must be
 * released before the code changes. The lookups match bars to the owner's time axis by date and
 * time.
 */
#include "grafmint/ATTFigure.h"

#include <cmath>
#include <cstring>

#include "grafmint/ChartViewBase.h"
#include "grafmint/CodeTable.h"
#include "grafmint/DayLineBase.h"
#include "grafmint/FigureMath.h"
#include "grafmint/TechCall.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"

using namespace grafmint;

IMPLEMENT_SERIAL(CATTFigure, CObject, 1)

namespace {

// For these two codes the figure frees m_pBars itself; for other codes the array stays the
// caller's.
bool IsPriceChartCode(DWORD att) { return att == 10 || att == 43; }

// Orders by date first and uses the time just for equal dates: (5, 930) against (5, 1000) gives
// -1, and (6, 0) against (5, 1000) gives 1.
int CompareKey(int d1, int t1, int d2, int t2)
{
    if (d1 != d2)
        return d1 < d2 ? -1 : 1;
    if (t1 != t2)
        return t1 < t2 ? -1 : 1;
    return 0;
}

} // namespace

// m_pKLineParam must be null before the body runs, because SetFirstValue deletes it.
CATTFigure::CATTFigure(CDayLineBase* owner) : m_pKLineParam(nullptr)
{
    SetFirstValue();
    m_pOwner = owner;
}

CATTFigure::CATTFigure(DWORD att, CDayLineBase* owner) : m_pKLineParam(nullptr)
{
    // SetFirstValue resets the code to 10 and the owner to null, so both are assigned after it,
    // and SetupCode comes later still because it looks up m_dwATT.
    SetFirstValue();
    m_pOwner = owner;
    m_dwATT = att;
    SetupCode();
    LoadSettings(false);
    LoadParam(false);
}

CATTFigure::~CATTFigure()
{
    delete m_pKLineParam;
    if (IsPriceChartCode(m_dwATT))
        delete[] m_pBars;
}

// Clears m_pBars without freeing it, so it expects a figure that holds no bars of its own yet, as
// in the constructors.
void CATTFigure::SetFirstValue()
{
    m_bDefaultColor = true;
    m_bDefaultParam = true;
    memset(&m_property, 0, sizeof m_property);
    memset(&m_param, 0, sizeof m_param);
    for (int i = 0; i < 21; ++i) {
        m_property.byWidth[i] = 1;
        m_property.byPenStyle[i] = 0;
        m_bSelected[i] = false;
        m_nLineIndex[i] = 0;
    }
    memset(&m_cmp, 0, sizeof m_cmp);
    m_nParamCount = 0;
    memset(m_nParamExtra, 0, sizeof m_nParamExtra);
    m_nLineCount = 0;
    m_arrParamNames.RemoveAll();
    m_arrLineNames.RemoveAll();
    m_dwATT = 10;
    delete m_pKLineParam;
    m_pKLineParam = nullptr;
    m_pBars = nullptr;
    m_nBarCount = m_nBarCount2 = 0;
    m_pRows = nullptr;
    m_axis = AXISPARAM();
    m_nMarket = 0x4853;
    m_nCurAxisIndex = 0;
    m_pOwner = nullptr;
}

// Appends to the name arrays, so they must be empty on entry. A table entry without bSetup leaves
// the defaults of SetFirstValue in place.
void CATTFigure::SetupCode()
{
    const CodeEntry& e = CodeEntryOf(m_dwATT);
    if (!e.bSetup)
        return;
    m_nLineCount = e.nLines;
    for (int i = 0; i < e.nLines; ++i) {
        m_nLineIndex[i] = e.lines[i].line;
        // A nameless line still adds an empty string, which keeps m_arrLineNames in step with
        // m_nLineIndex.
        m_arrLineNames.Add(e.lines[i].name ? CString(e.lines[i].name) : CString());
    }
    m_nParamCount = e.nParams;
    // Nameless parameters are skipped, so this array can be shorter than m_nParamCount; Serialize
    // pads it when it stores the names.
    for (int i = 0; i < e.nDefaults; ++i)
        if (e.defaults[i].name)
            m_arrParamNames.Add(CString(e.defaults[i].name));
    m_property.bOverlay = (e.flags & F_OVERLAY) != 0;
    m_property.bPriceValue = (e.flags & F_PRICE) != 0;
    m_property.bVolume = (e.flags & F_VOLUME) != 0;
    if (e.flags & F_HOLLOW)
        m_property.bHollowRise = 1;
}

// Decides by the current m_dwATT, so call it while the code still describes the old array. For
// other codes it merely forgets the pointer.
void CATTFigure::FreeOwnedBars()
{
    if (IsPriceChartCode(m_dwATT))
        delete[] m_pBars;
    m_pBars = nullptr;
    m_nBarCount = m_nBarCount2 = 0;
}

// ---- parameters and colours ----

void CATTFigure::GetParam(LONG* out, int n, DWORD* colours)
{
    // n is just a gate: below 10 nothing is copied, and from 10 on the whole array goes out, so
    // the buffer must hold all of it.
    if (n >= 10 && out) {
        memcpy(out, m_param.lParam, sizeof m_param.lParam);
        m_param.dwATT = m_dwATT;
    }
    if (colours) {
        memcpy(colours, m_property.crColor, sizeof m_property.crColor);
        // The low byte follows directly after the 20 four-byte colours, at offset 80, so the
        // caller's buffer needs at least 81 bytes.
        reinterpret_cast<BYTE*>(colours)[sizeof m_property.crColor] = BYTE(m_property.dwColorExtra & 0xFF);
    }
}

void CATTFigure::SetParam(LONG* const in, int n, DWORD* const colours)
{
    // A count above 10 is ignored as a whole. A smaller one replaces the leading values and keeps
    // the rest: n = 3 changes lParam[0] to lParam[2].
    if (n <= 10 && in) {
        for (int i = 0; i < n; ++i)
            m_param.lParam[i] = in[i];
        m_param.dwATT = m_dwATT;
    }
    if (colours) {
        memcpy(m_property.crColor, colours, sizeof m_property.crColor);
        BYTE extra = reinterpret_cast<const BYTE*>(colours)[sizeof m_property.crColor];
        // The upper 24 bits survive: 0x00123456 with an incoming byte 0xAB becomes 0x001234AB.
        m_property.dwColorExtra = (m_property.dwColorExtra & ~DWORD(0xFF)) | extra;
    }
}

void CATTFigure::GetDefaultParam() { GetDefaultParam(m_dwATT, &m_param); }

// Writes just the slots that have a default in the table; the others keep what p held. The slot
// comes from the entry's index field, not from its position in the table.
void CATTFigure::GetDefaultParam(DWORD att, LINE_PARAM* p)
{
    if (!p)
        return;
    p->dwATT = att;
    const CodeEntry& e = CodeEntryOf(att);
    for (int i = 0; i < e.nDefaults; ++i)
        if (e.defaults[i].hasDefault)
            p->lParam[e.defaults[i].index] = e.defaults[i].value;
}

void CATTFigure::GetDefaultColor() { GetDefaultColor(m_dwATT, m_property); }

void CATTFigure::GetDefaultColor(DWORD att, FENXIDATA_PROPERTY& prop)
{
    const CodeEntry& e = CodeEntryOf(att);
    for (int i = 0; i < e.nColors; ++i) {
        int line = e.colors[i].line;
        if (line < 20)
            prop.crColor[line] = e.colors[i].color;
        else
            prop.dwColorExtra = e.colors[i].color;
    }
}

// ---- data ----

bool CATTFigure::Qualifies(int kind, int period) const
{
    // The stock rule reads m_nMarket and m_strCode, so SetData has to store both before it asks.
    switch (CodeEntryOf(m_dwATT).qualify) {
    case Q_ANY: return true;
    case Q_STOCK: {
        unsigned short market = (unsigned short)m_nMarket;
        const WCHAR* code = m_strCode;
        return CCommonFun::IsAGu(market, code) || CCommonFun::IsBGu(market, code) ||
               CCommonFun::IsQuanZheng(market, code);
    }
    case Q_MIN15: return kind == 8 && period == 15;
    case Q_DAY: return kind == 9 && period == 1;
    }
    return true;
}

// Takes the parameters, market and code first, then the bars, so a call without bars still updates
// those three. The calculation reads `bars` in place and the figure keeps the pointer, so the
// array must outlive its use here.
void CATTFigure::SetData(UNIKDATA* bars, int n, DWORD att, LINE_PARAM* param, LONG market, const WCHAR* code, int kind,
                         int period)
{
    if (m_bBusy)
        return;
    if (param)
        m_param = *param;
    m_nMarket = market;
    m_strCode = code ? CString(code) : CString();
    if (!bars || n <= 0) {
        FreeOwnedBars();
        return;
    }
    // Runs before m_dwATT changes, since ownership follows the old code. The pointer comparison
    // keeps the array that was just passed in from being freed.
    if (IsPriceChartCode(m_dwATT) && m_pBars != bars)
        FreeOwnedBars();
    const CodeEntry& e = CodeEntryOf(att);
    // Codes with no generator and the candle chart are not calculated here; the code and the bars
    // stay as they are at this point.
    if (e.gen == G_NONE || e.gen == G_KLINE)
        return;
    m_dwATT = att;
    // A security or period that does not qualify hides the figure but still stores the bars, so
    // the index lookups keep working; FindLimitY skips hidden figures.
    if (!Qualifies(kind, period)) {
        m_property.bHidden = true;
        m_pBars = bars;
        m_nBarCount = m_nBarCount2 = n;
        return;
    }
    // Shown again once a qualifying security comes.
    m_property.bHidden = false;
    // For code 7 the second parameter is an offset from 0 to 50 inclusive: 50 is kept, while 51 or
    // -1 is put back to 0 before the calculation reads it.
    if (att == 7 && (m_param.lParam[1] < 0 || m_param.lParam[1] > 50)) {
        m_param.lParam[1] = 0;
        // The box runs a modal loop: paints and data arriving meanwhile must not reach this figure.
        m_bBusy = true;
        AfxMessageBox(u"偏移量必须大于等于0且小于等于50！现将偏移量恢复为0！");
        m_bBusy = false;
    }
    // Rows are trusted only when this calculation produced them for these bars.
    m_pRows = nullptr;
    RunTechCall(m_calc, e, bars, m_pRows, n, m_param, &m_property, market);
    m_pBars = bars;
    m_nBarCount = m_nBarCount2 = n;
}

// Three cases by code: 43 takes over the caller's array, 10 stores the array that GenerateKLINE
// hands back, and other codes just note the caller's pointer without calculating.
void CATTFigure::SetData(UNIKDATA* bars, int n, DWORD att, void* klineParam)
{
    if (m_bBusy)
        return;
    if (!bars || n <= 0) {
        FreeOwnedBars();
        return;
    }
    // The old block goes for every code, so GetParam() returns null until code 10 creates a new
    // one below.
    delete m_pKLineParam;
    m_pKLineParam = nullptr;
    if (att == 43) {
        // The compare chart owns the bars it is given and frees them once.
        if (m_pBars != bars)
            FreeOwnedBars();
        m_dwATT = 43;
        m_pBars = bars;
        m_nBarCount = m_nBarCount2 = n;
        return;
    }
    if (att != 10) {
        // The old array has to go while m_dwATT still marks it as owned; after the code changes
        // nobody would free it.
        if (IsPriceChartCode(m_dwATT) && m_pBars != bars)
            FreeOwnedBars();
        m_pBars = bars;
        m_nBarCount = m_nBarCount2 = n;
        m_dwATT = att;
        return;
    }
    ATP_KLINE block;
    // A null klineParam gives an all-zero block; otherwise it must point to a complete ATP_KLINE,
    // since the whole size is copied.
    if (klineParam)
        memcpy(&block, klineParam, sizeof block);
    else
        memset(&block, 0, sizeof block);
    // A field filled to its last byte has no terminator, and the CString conversion below would
    // read past it.
    block.szCode[sizeof block.szCode - 1] = 0;
    block.szName[sizeof block.szName - 1] = 0;
    m_nMarket = LONG(block.wMarket);
    m_strCode = CString(block.szCode);
    UNIKDATA* copy = nullptr;
    int copyCount = 0;
    m_pRows = nullptr;
    m_calc.GenerateKLINE(bars, n, copy, copyCount, m_pRows, &m_property, &block, block.szCode, LONG(block.wMarket));
    // Copied after the call, so changes that GenerateKLINE makes to the block are kept with the
    // figure.
    m_pKLineParam = new ATP_KLINE(block);
    // The old bars are freed only now because `bars` may be that very array, and GenerateKLINE has
    // to read it first.
    FreeOwnedBars();
    m_dwATT = 10;
    m_pBars = copy;
    // Without a copy the count is 0, whatever copyCount holds.
    m_nBarCount = m_nBarCount2 = copy ? copyCount : 0;
    // A differing length means the shared axis no longer fits these bars, so it is rebuilt and the
    // visible range follows. With no bars and 100 axis points the last visible index becomes 99;
    // if nBlankBars is 3 the later assignment makes it 100.
    if (m_pOwner && m_nBarCount != int(m_pOwner->m_arrTimeAxis.GetSize())) {
        m_pOwner->RebuildTimeAxis();
        int points = int(m_pOwner->m_arrTimeAxis.GetSize());
        m_axis.nBarCount = points;
        if (m_nBarCount == 0 && points > 0)
            m_axis.nLastVisible = points - 1;
        if (m_axis.nBlankBars == 3)
            m_axis.nLastVisible = points;
    }
}

// ---- time matching ----

const _TIME_AXIS_PNT_* CATTFigure::AxisPoints(int& count) const
{
    // Without an owner the count is 0, so the range checks of the lookups fail and they return -1.
    if (!m_pOwner) {
        count = 0;
        return nullptr;
    }
    count = int(m_pOwner->m_arrTimeAxis.GetSize());
    return m_pOwner->m_arrTimeAxis.GetData();
}

// The compare chart goes by the kind and period in m_cmp, other codes by those of the owner's
// current view. Use period only when the result is true.
bool CATTFigure::MinuteBarsForMatching(int& period) const
{
    if (m_dwATT == 43) {
        period = m_cmp.nPeriod;
        return m_cmp.nDataKind == 8;
    }
    if (m_pOwner && m_pOwner->m_pCurView && m_pOwner->m_pCurView->m_nDataKind == 8) {
        period = m_pOwner->m_pCurView->m_nPeriod;
        return true;
    }
    return false;
}

// Changes the key just for minute bars. FormatMinute gets separate variables for its results, so
// its inputs stay intact during the call.
void CATTFigure::LastBarKey(int& date, int& time) const
{
    int period = 0;
    if (MinuteBarsForMatching(period)) {
        int d = date, t = time;
        CDataMng::FormatMinute(date, time, period, d, t);
        date = d;
        time = t;
    }
}

// Finds the bar with exactly the date and time of the axis point, or returns -1.
int CATTFigure::GetDataIdxOfAxisTime(int axisIndex)
{
    int count = 0;
    const _TIME_AXIS_PNT_* axis = AxisPoints(count);
    if (!m_pBars || m_nBarCount <= 0 || axisIndex < 0 || axisIndex >= count)
        return -1;
    const _TIME_AXIS_PNT_ key = axis[axisIndex];
    // Most figures hold the bars the axis was built from, or its newest part: try those places
    // before searching.
    for (int guess : {axisIndex, axisIndex - (count - m_nBarCount)}) {
        // With 500 axis points, 200 bars and axis index 450, the first guess is out of range and
        // the second gives 450 - 300 = 150.
        if (guess >= 0 && guess < m_nBarCount) {
            int d, t;
            BarKey(guess, d, t);
            if (d == key.date && t == key.time)
                return guess;
        }
    }
    // The binary search needs bars in ascending date and time order, without which it can miss an
    // existing bar.
    int lo = 0, hi = m_nBarCount - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int d, t;
        BarKey(mid, d, t);
        int c = CompareKey(d, t, key.date, key.time);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The reverse lookup: searches the ascending axis for the key of one bar. BarKey matters here,
// because the last minute bar must be compared under its mapped time.
int CATTFigure::GetTimeAxisIdxOfData(int dataIndex)
{
    int count = 0;
    const _TIME_AXIS_PNT_* axis = AxisPoints(count);
    if (!m_pBars || dataIndex < 0 || dataIndex >= m_nBarCount || count <= 0)
        return -1;
    int d, t;
    BarKey(dataIndex, d, t);
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareKey(axis[mid].date, axis[mid].time, d, t);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Finds the first bar at or after the axis point. With bars on days 3, 5 and 8, an axis point on
// day 4 gives index 1; a point later than every bar gives -1.
int CATTFigure::GetLeftEdgeDataIdx(int axisIndex)
{
    int count = 0;
    const _TIME_AXIS_PNT_* axis = AxisPoints(count);
    if (!m_pBars || axisIndex < 0 || axisIndex >= count)
        return -1;
    for (int i = 0; i < m_nBarCount; ++i) {
        int d, t;
        BarKey(i, d, t);
        if (CompareKey(d, t, axis[axisIndex].date, axis[axisIndex].time) >= 0)
            return i;
    }
    return -1;
}

// Finds the last bar at or before the axis point. With bars on days 3, 5 and 8, day 4 gives index
// 0. Together with the left edge it encloses the bars inside a visible range.
int CATTFigure::GetRightEdgeDataIdx(int axisIndex)
{
    int count = 0;
    const _TIME_AXIS_PNT_* axis = AxisPoints(count);
    if (!m_pBars || axisIndex < 0 || axisIndex >= count)
        return -1;
    for (int i = m_nBarCount - 1; i >= 0; --i) {
        int d, t;
        BarKey(i, d, t);
        if (CompareKey(d, t, axis[axisIndex].date, axis[axisIndex].time) <= 0)
            return i;
    }
    return -1;
}

// ---- scale ----

namespace {

// The vertical mode actually used: log and percent need a positive minimum; without one the
// figure falls back to the linear scale instead of taking the log of 0 or dividing by it.
int EffectiveMode(const AXISPARAM& a, bool price)
{
    if (!price)
        return 0;
    if ((a.nMode == 1 || a.nMode == 3) && a.nMinY <= 0)
        return 0;
    // The logarithm is taken of the maximum too, so a positive minimum alone is not enough.
    if (a.nMode == 1 && a.nMaxY <= 0)
        return 0;
    return a.nMode;
}

} // namespace

// Returns the middle of the bar's slot. With first visible 100, pitch 8, step 1 and left edge 50,
// index 110 gives 10 * 8 + 4 + 50 = 134. A step of 0 counts as 1.
int CATTFigure::XFromValueX(LONG axisIndex, RECT* area)
{
    const AXISPARAM& a = m_axis;
    double step = a.nStep ? a.nStep : 1;
    return qv::SaturateCast<int>((double(axisIndex) - a.nFirstVisible) * a.dPitch / step + a.dPitch * 0.5 + area->left);
}

// Sets the pixels per unit that YFromValueY and ValueYFromY use, so it must run again after the
// limits, the mode or the area height change. Equal limits keep the former scale, which avoids a
// division by 0.
void CATTFigure::CalcAxisParam(RECT* area)
{
    AXISPARAM& a = m_axis;
    float d = float(a.nMaxY) - float(a.nMinY);
    if (d == 0)
        return;
    float height = float(area->bottom - area->top);
    switch (EffectiveMode(a, IsPriceValue())) {
    // Linear: 300 pixels for 1000 to 1600 give 0.5 pixels per unit.
    case 0: a.fYScale = height / d; break;
    // Logarithmic: pixels per decade, so 300 pixels for 100 to 10000 give 150.
    case 1: a.fYScale = float(height / (std::log10(double(a.nMaxY)) - std::log10(double(a.nMinY)))); break;
    // This mode measures between nLower and nUpper instead of the limits, and keeps the old scale
    // when the two are equal.
    case 2:
        if (a.nUpper != a.nLower)
            a.fYScale = height / (float(a.nUpper) - float(a.nLower));
        break;
    // The range is taken as a fraction of the minimum: 1000 to 1500 is 0.5, so 300 pixels give a
    // scale of 600.
    case 3: a.fYScale = height / (d / float(a.nMinY)); break;
    default: break;
    }
}

// Measures upwards from the bottom edge with the same mode choice as CalcAxisParam. In mode 3 with
// minimum 1000 and scale 600, the value 1250 lies 0.25 * 600 = 150 pixels above the bottom.
int CATTFigure::YFromValueY(LONG value, RECT* area)
{
    const AXISPARAM& a = m_axis;
    const double bottom = area->bottom, scale = a.fYScale;
    double y;
    switch (EffectiveMode(a, IsPriceValue())) {
    case 0: y = bottom - (double(value) - a.nMinY) * scale; break;
    // A value of 0 or less has no logarithm and is placed at the bottom.
    case 1: y = value > 0 ? bottom - (std::log10(double(value)) - std::log10(double(a.nMinY))) * scale : bottom; break;
    case 2: y = bottom - (double(value) - a.nLower) * scale; break;
    case 3: y = bottom - (double(value) - a.nMinY) / a.nMinY * scale; break;
    default: return 0;
    }
    // Values outside the scale end up on the edge rows, so a clamped y does not convert back to
    // the original value.
    return Clamp(qv::SaturateCast<int>(y), area->top, area->bottom - 1);
}

// Inverts YFromValueY for each mode. Linear with minimum 1000 and scale 0.5, a point 100 pixels
// above the bottom is 100 / 0.5 + 1000 = 1200. A scale of 0 cannot be inverted and yields the
// minimum.
LONG CATTFigure::ValueYFromY(int y, RECT* area)
{
    const AXISPARAM& a = m_axis;
    const double up = double(area->bottom) - y, scale = a.fYScale;
    if (scale == 0)
        return a.nMinY;
    switch (EffectiveMode(a, IsPriceValue())) {
    case 0: return qv::SaturateCast<int>(up / scale + a.nMinY);
    case 1: return qv::SaturateCast<int>(std::pow(10.0, std::log10(double(a.nMinY)) + up / scale));
    case 2: return qv::SaturateCast<int>(up / scale + a.nLower);
    case 3: return qv::SaturateCast<int>((up / scale + 1) * a.nMinY);
    default: return 0;
    }
}

// Widens the caller's max and min to cover the visible rows and does not narrow them, so several
// figures can share one pair. Both stay untouched when the figure is hidden, has no rows or has no
// bar at either edge.
void CATTFigure::FindLimitY(LONG& max, LONG& min, int lastAxisIndex, int firstAxisIndex)
{
    const int r = GetRightEdgeDataIdx(lastAxisIndex);
    const int l = GetLeftEdgeDataIdx(firstAxisIndex);
    if (r < 0 || l < 0 || m_property.bHidden || !m_pRows)
        return;
    // The sentinels mark "no value seen yet" and are compared again at the end.
    const int kMaxSentinel = int(0x80000008u), kMinSentinel = 0x7FFFFFF8;
    int fmax = kMaxSentinel, fmin = kMinSentinel;
    auto take = [&](double v) {
        int x = qv::SaturateCast<int>(v);
        if (x > fmax)
            fmax = x;
        if (x < fmin)
            fmin = x;
    };
    for (int k = 0; k < 21; ++k) {
        const BYTE style = m_property.byStyle[k];
        if (style == 0 || style == 13 || style == 16)
            continue;
        // Style 4 contributes one value, from row 0, whatever range is visible.
        if (style == 4) {
            take(RowValue(0, k));
            continue;
        }
        const int end = style == 3 ? std::min(m_property.nEnd[k], m_nBarCount) : m_nBarCount;
        // Rows before the line's nBegin do not count: with nBegin 26 and left edge 10, reading
        // starts at 26.
        for (int i = std::max(m_property.nBegin[k], l); i < end && i <= r; ++i) {
            double v = RowValue(i, k);
            // On style 3 a zero stands for an empty row unless bZeroIsValue says otherwise;
            // counting it would pull the range to 0.
            if (style == 3 && v == 0 && !m_property.bZeroIsValue)
                continue;
            take(v);
        }
    }
    // Some codes have fixed limits that replace the ones found: a floor of 0, or a whole range of
    // 0 to 100 or 0 to 150.
    switch (m_dwATT) {
    case 11:
    case 42:
    case 46:
    case 47:
    case 48: fmin = 0; break;
    case 13:
    case 15:
        fmin = 0;
        fmax = 100;
        break;
    case 73:
        fmin = 0;
        fmax = 150;
        break;
    case 49:
    case 50:
    case 51: {
        // These codes keep 0 in the middle: values from -30 to 12 give -30 to 30. The absolute
        // value is taken in 64 bits because the lowest int has no positive counterpart.
        const int m = qv::SaturateCast<int>(std::max(std::llabs((long long)fmin), (long long)fmax));
        fmax = m;
        fmin = -m;
        break;
    }
    default: break;
    }
    if (fmax != kMaxSentinel && fmax > max)
        max = fmax;
    if (fmin != kMinSentinel && fmin < min)
        min = fmin;
}

// ---- selection and lookups ----

void CATTFigure::SetCurSel(int line)
{
    // Clearing first leaves at most one line selected; an index outside 0 to 20, such as -1,
    // simply removes the selection.
    for (bool& s : m_bSelected)
        s = false;
    if (line >= 0 && line < 21)
        m_bSelected[line] = true;
}

int CATTFigure::GetCurSel()
{
    for (int i = 0; i < 21; ++i)
        if (m_bSelected[i])
            return i;
    return -1;
}

int CATTFigure::FindStickOnLineBase(const char* styles)
{
    for (int i = 0; i < 21; ++i)
        if (styles[i] == 3)
            return i;
    return 0;
}

// ---- archive ----

namespace {

constexpr int kMaxNameChars = 256;

// Bounds names read from an archive; the exception ends the load before the figure is changed.
void ReadName(CArchive& ar, CString& s)
{
    ar >> s;
    if (s.GetLength() > kMaxNameChars)
        AfxThrowArchiveException(CArchiveException::badIndex);
}

// Narrow text back into a fixed field only when it fits with its terminator.
void CopyNarrow(const CString& s, char* field, size_t size)
{
    // The terminator needs a byte too, so a field of 32 bytes takes at most 31; longer text leaves
    // the field as it was.
    CStringA a(s);
    if (size_t(a.GetLength()) < size)
        memcpy(field, a.GetString(), size_t(a.GetLength()) + 1);
}

} // namespace

// The order and width of the values are the stored format, so both branches must change together.
void CATTFigure::Serialize(CArchive& ar)
{
    FENXIDATA_PROPERTY& p = m_property;
    if (ar.IsStoring()) {
        ar << BYTE(p.bPriceValue ? 1 : 0) << BYTE(p.bOverlay ? 1 : 0) << p.nScale;
        for (int i = 0; i < 21; ++i) {
            DWORD colour = i < 20 ? p.crColor[i] : p.dwColorExtra;
            ar << colour << p.byStyle[i] << p.byPenStyle[i] << p.byWidth[i] << p.nBegin[i];
        }
        // The zeroed buffer must be longer than the field, so that a completely filled field still
        // ends with a zero.
        char format[33] = {};
        memcpy(format, p.szFormat, sizeof p.szFormat);
        ar << CString(format);
        char name[65] = {}, code[21] = {};
        memcpy(name, m_cmp.szName, sizeof m_cmp.szName);
        memcpy(code, m_cmp.szCode, sizeof m_cmp.szCode);
        ar << m_cmp.nValue << m_cmp.nDataKind << m_cmp.nPeriod << m_cmp.wMarket << CString(name) << CString(code);
        ar << m_param.dwATT;
        for (int i = 0; i < 10; ++i)
            ar << m_param.dValue[i] << m_param.lParam[i];
        ar << m_nParamCount;
        for (int v : m_nParamExtra)
            ar << v;
        // Writes exactly m_nParamCount names, empty ones where the array is shorter, because the
        // reader expects that many.
        for (int i = 0; i < m_nParamCount; ++i)
            ar << (i < m_arrParamNames.GetSize() ? m_arrParamNames[i] : CString());
        ar << m_nLineCount;
        for (int v : m_nLineIndex)
            ar << v;
        for (int i = 0; i < m_nLineCount; ++i)
            ar << (i < m_arrLineNames.GetSize() ? m_arrLineNames[i] : CString());
        return;
    }
    // Loading: everything is read and checked before the figure changes, so a damaged archive
    // leaves the figure as it was (the exception goes on to the pane's reader).
    FENXIDATA_PROPERTY q = p;
    // q starts as a copy of the present properties, so fields that are not in the archive, such as
    // nEnd and bHidden, keep their values.
    BYTE price = 0, overlay = 0;
    ar >> price >> overlay >> q.nScale;
    for (int i = 0; i < 21; ++i) {
        DWORD colour = 0;
        ar >> colour >> q.byStyle[i] >> q.byPenStyle[i] >> q.byWidth[i] >> q.nBegin[i];
        (i < 20 ? q.crColor[i] : q.dwColorExtra) = colour;
    }
    q.bPriceValue = price != 0;
    q.bOverlay = overlay != 0;
    CString format, name, code;
    ReadName(ar, format);
    ATP_KLINE cmp = m_cmp;
    ar >> cmp.nValue >> cmp.nDataKind >> cmp.nPeriod >> cmp.wMarket;
    ReadName(ar, name);
    ReadName(ar, code);
    LINE_PARAM param {};
    // This is the code inside the parameter block; the figure's own m_dwATT is not changed by
    // loading.
    ar >> param.dwATT;
    for (int i = 0; i < 10; ++i)
        ar >> param.dValue[i] >> param.lParam[i];
    int paramCount = 0, extra[10], lineCount = 0, lineIndex[21];
    ar >> paramCount;
    // Ten is the size of the fixed parameter arrays, and the check must come before the loop that
    // reads that many names.
    if (paramCount < 0 || paramCount > 10)
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int& v : extra)
        ar >> v;
    CStringArray paramNames;
    for (int i = 0; i < paramCount; ++i) {
        CString s;
        ReadName(ar, s);
        paramNames.Add(s);
    }
    ar >> lineCount;
    if (lineCount < 0 || lineCount > 21)
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int& v : lineIndex) {
        ar >> v;
        // A line index addresses arrays of 21 entries, so 0 to 20 is the valid range.
        if (v < 0 || v > 20)
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
    CStringArray lineNames;
    for (int i = 0; i < lineCount; ++i) {
        CString s;
        ReadName(ar, s);
        lineNames.Add(s);
    }
    CopyNarrow(format, q.szFormat, sizeof q.szFormat);
    CopyNarrow(name, cmp.szName, sizeof cmp.szName);
    CopyNarrow(code, cmp.szCode, sizeof cmp.szCode);
    // Nothing is read from the archive after this point, so the new state is taken over as a
    // whole.
    p = q;
    m_cmp = cmp;
    m_param = param;
    m_nParamCount = paramCount;
    memcpy(m_nParamExtra, extra, sizeof extra);
    m_arrParamNames.RemoveAll();
    for (int i = 0; i < paramNames.GetSize(); ++i)
        m_arrParamNames.Add(paramNames[i]);
    m_nLineCount = lineCount;
    memcpy(m_nLineIndex, lineIndex, sizeof lineIndex);
    m_arrLineNames.RemoveAll();
    for (int i = 0; i < lineNames.GetSize(); ++i)
        m_arrLineNames.Add(lineNames[i]);
}
