/*
 * Shows one DETAIL_DATA record as a column of label and value rows in a small popup that the user
 * can drag. SetDetailData copies the record into strings and m_values, has RecalcLayout rebuild
 * the rows, fonts and back buffer when the kind of display changes, then forces a repaint. OnPaint
 * lets Paint draw into the buffer and copies the result to the screen. RecalcLayout and Paint both
 * go by m_nMode, so the row count chosen for a mode must match the rows Paint fills.
 */
#include "quotaris/analysis/DetailWnd.h"

#include <algorithm>
#include <cstring>

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "tickvault/CommonFun.h"

CDetailWnd* CDetailWnd::s_pProgram = nullptr;

BEGIN_MESSAGE_MAP(CDetailWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_ACTIVATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

const COLORREF kWhiteValue = 0xFFFFFF;

// The length is bounded by the field size because a completely filled field has no terminating
// zero.
CString Narrow(const char* text, size_t size) { return CString(CStringA(text, (int)strnlen(text, size))); }

COLORREF Against(double value, double reference)
{
    if (value - reference >= 0.001)
        return 0xFF;
    if (reference - value >= 0.001)
        return 0xFF00;
    return kWhiteValue;
}

} // namespace

CDetailWnd::CDetailWnd() = default;

CDetailWnd::~CDetailWnd()
{
    // Without this GetProgramPopup would go on returning a deleted window.
    if (s_pProgram == this)
        s_pProgram = nullptr;
    DeleteFonts();
    if (m_memDC.GetSafeHdc() != 0) {
        // Members are destroyed in reverse order, m_memBitmap before m_memDC, and GDI does not
        // delete a bitmap that is still selected, so the DC has to give it up first.
        m_memDC.SelectObject(m_pOldBitmap);
        m_memDC.DeleteDC();
    }
}

// Runs before new fonts are made, in OnDestroy and again in the destructor; the pointers are
// nulled so that a repeated call does nothing.
void CDetailWnd::DeleteFonts()
{
    for (CFont** font : {&m_pLabelFont, &m_pValueFont, &m_pSmallFont}) {
        delete *font;
        *font = nullptr;
    }
}

BOOL CDetailWnd::Create(CWnd* owner)
{
    LPCWSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, ::LoadCursorW(0, IDC_ARROW),
                                      (HBRUSH)::GetStockObject(BLACK_BRUSH));
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_STATICEDGE, cls, u"DetailWnd", WS_POPUP | WS_BORDER | WS_SYSMENU, 20, 80, 70,
                  280, owner != nullptr ? owner->GetSafeHwnd() : 0, 0))
        return FALSE;
    // With no record set yet m_nMode is 0, which gives 14 rows and keeps the height the window was
    // created with.
    RecalcLayout(12, 12, 12, false);
    return TRUE;
}

int CDetailWnd::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs) == -1 ? -1 : 0; }

void CDetailWnd::OnDestroy()
{
    DeleteFonts();
    CWnd::OnDestroy();
}

// Reads m_nMode and m_bMinuteBar, so the caller stores them first. The old fonts and back buffer
// are replaced as a whole.
void CDetailWnd::RecalcLayout(int labelHeight, int valueHeight, int, bool indexRow)
{
    if (m_hWnd == 0)
        return;
    int height = -1;
    // Two rows per value, one for the label and one below it for the figure. An intraday stock has
    // seven values, so 14 rows, or 16 with the index; a daily bar has nine, so 18, and a minute
    // bar's time makes 20, the full size of m_rcRows.
    switch (m_nMode) {
    case DETAIL_MODE_MINUTE:
        m_nRows = indexRow ? 16 : 14;
        height = 280;
        break;
    case DETAIL_MODE_MINUTE_INDEX:
        m_nRows = 12;
        height = 280;
        break;
    case DETAIL_MODE_BAR:
        m_nRows = m_bMinuteBar ? 20 : 18;
        height = m_bMinuteBar ? 325 : 310;
        break;
    case DETAIL_MODE_BAR_INDEX:
        m_nRows = m_bMinuteBar ? 18 : 16;
        height = m_bMinuteBar ? 310 : 295;
        break;
    default: m_nRows = 14; break;
    }
    // Keeps the position the user dragged the popup to. The client area is measured afterwards
    // because it depends on the new height.
    if (height > 0)
        SetWindowPos(nullptr, 0, 0, 70, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(&m_rcClient);
    CClientDC dc(this);
    if (m_memDC.GetSafeHdc() != 0) {
        m_memDC.SelectObject(m_pOldBitmap);
        m_memDC.DeleteDC();
        m_memBitmap.DeleteObject();
    }
    m_memDC.CreateCompatibleDC(&dc);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with that would lose the colours.
    m_memBitmap.CreateCompatibleBitmap(&dc, std::max(1, m_rcClient.Width()), std::max(1, m_rcClient.Height()));
    m_pOldBitmap = m_memDC.SelectObject(&m_memBitmap);
    m_memDC.SetBkMode(TRANSPARENT);

    // Whole pixels per row, the remainder staying empty at the bottom: a client height of 269 with
    // 14 rows gives (269 - 3) / 14 = 19.
    const int h = std::max(1, (m_rcClient.Height() - 3) / m_nRows);
    for (int i = 0; i < m_nRows && i < 20; ++i)
        m_rcRows[i].SetRect(m_rcClient.left + 2, m_rcClient.top + 2 + h * i, m_rcClient.right - 2,
                            m_rcClient.top + 2 + h * (i + 1));
    DeleteFonts();
    CRect label(0, 0, m_rcClient.Width(), std::min(labelHeight, h));
    CCommonFun::CreateMatchFont(&dc, &m_pLabelFont, label, u"宋体", u"时　　间", false, false);
    // Four pixels narrower than the client area, like the row rectangles with their inset of 2 on
    // both sides.
    CRect value(0, 0, std::max(1, m_rcClient.Width() - 4), valueHeight);
    CCommonFun::CreateMatchFont(&dc, &m_pValueFont, value, u"Arial", u"8888 8888", false, false);
    TEXTMETRICW tm {};
    CFont* old = dc.SelectObject(m_pValueFont);
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // The small font is fitted to the value font's height above the baseline, so the value font
    // must exist and be measured first.
    CRect small(0, 0, std::max(1, m_rcClient.Width() - 4), std::max(1, (int)(tm.tmHeight - tm.tmDescent)));
    CCommonFun::CreateMatchFont(&dc, &m_pSmallFont, small, u"Arial", u"8888", false, true);
}

// Returns FALSE for a null record, which changes nothing, and also when there is no window; in
// that case the values are kept all the same.
BOOL CDetailWnd::SetDetailData(int mode, const DETAIL_DATA* data, bool indexRow)
{
    if (data == nullptr)
        return FALSE;
    m_strName = Narrow(data->szName, sizeof(data->szName));
    m_strCode = Narrow(data->szCode, sizeof(data->szCode));
    m_nMarket = data->nMarket;
    m_nYear = data->nYear;
    m_nMonth = data->nMonth;
    m_nDay = data->nDay;
    m_nHour = data->nHour;
    m_nMinute = data->nMinute;
    m_nDecimals = data->nDecimals;
    m_strVolumeUnit.Empty();
    m_strAmountUnit.Empty();
    if (m_hWnd != 0)
        SetWindowText(m_strName);
    // Slots that the mode does not fill read as 0 instead of showing the previous record's
    // figures.
    std::fill(std::begin(m_values), std::end(m_values), 0.0);
    if (mode == DETAIL_MODE_MINUTE || mode == DETAIL_MODE_MINUTE_INDEX) {
        m_values[DV_INDEX] = data->dIndex;
        m_values[DV_INDEX_PREV] = data->dIndexPrevClose;
        m_values[DV_CHANGE_RATIO] = data->dChangeRatio;
        m_values[DV_POINT_VOLUME] = data->dPointVolume;
        m_values[DV_PRICE] = data->dPrice;
        m_values[DV_PREV_CLOSE] = data->dPrevClose;
        m_values[DV_AVERAGE] = data->dAverage;
        m_values[DV_VOLUME] = data->dVolume;
        if (mode == DETAIL_MODE_MINUTE)
            m_values[DV_TURNOVER] = data->dTurnover;
        else
            m_values[DV_EXTRA] = data->dExtra;
    } else if (mode == DETAIL_MODE_BAR || mode == DETAIL_MODE_BAR_INDEX) {
        m_values[DV_OPEN] = data->dOpen;
        m_values[DV_HIGH] = data->dHigh;
        m_values[DV_LOW] = data->dLow;
        m_values[DV_CLOSE] = data->dClose;
        m_values[DV_VOLUME] = data->dVolume;
        m_values[DV_AMOUNT] = data->dAmount;
        // For an index bar the turnover slot stays 0, and Paint leaves its row out.
        if (mode == DETAIL_MODE_BAR)
            m_values[DV_TURNOVER] = data->dTurnover;
        m_values[DV_CHANGE_RATIO] = data->dChangeRatio;
        m_values[DV_PREV_CLOSE] = data->dPrevClose;
        m_strVolumeUnit = Narrow(data->szVolumeUnit, sizeof(data->szVolumeUnit));
        m_strAmountUnit = Narrow(data->szAmountUnit, sizeof(data->szAmountUnit));
    }
    const bool minuteBar = data->bMinuteBar != 0;
    // Fonts and bitmap are rebuilt just when the set of rows can change, not for each new record
    // of the same kind.
    if (mode != m_nMode || indexRow != m_bIndexRow || minuteBar != m_bMinuteBar) {
        m_nMode = mode;
        m_bIndexRow = indexRow;
        m_bMinuteBar = minuteBar;
        RecalcLayout(14, 16, 16, indexRow);
    }
    if (m_hWnd == 0)
        return FALSE;
    // No background erase is needed, as OnPaint covers the whole client area. UpdateWindow paints
    // at once rather than when the message queue runs empty.
    Invalidate(FALSE);
    UpdateWindow();
    return TRUE;
}

void CDetailWnd::Paint(CDC* dc)
{
    dc->FillSolidRect(&m_rcClient, RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // Yellow labels for bars, cyan for intraday points.
    const COLORREF labelColour = m_nMode == DETAIL_MODE_BAR || m_nMode == DETAIL_MODE_BAR_INDEX ? 0xFFFF : 0xFFFF00;
    // Shared by the three lambdas below: each call takes the next row, so the order of calls is
    // the order on screen. Calls past the last row draw nothing.
    int row = 0;
    auto label = [&](const char16_t* text) {
        if (row >= m_nRows || row >= 20)
            return;
        CFont* old = dc->SelectObject(m_pLabelFont);
        dc->SetTextColor(labelColour);
        CRect r = m_rcRows[row++];
        dc->DrawText(text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
    };
    auto text = [&](const CString& value, COLORREF colour) {
        if (row >= m_nRows || row >= 20)
            return;
        CFont* old = dc->SelectObject(m_pValueFont);
        dc->SetTextColor(colour);
        CRect r = m_rcRows[row++];
        dc->DrawText(value, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
    };
    auto number = [&](double value, COLORREF colour, int decimals, bool sign) {
        if (row >= m_nRows || row >= 20)
            return;
        dc->SetTextColor(colour);
        CRect r = m_rcRows[row++];
        CCommonFun::DrawNumber(dc, m_pValueFont, m_pSmallFont, r, r.Height(), 0, true, value, (short)decimals, false,
                               sign, false, false, nullptr);
    };
    CString t;
    const double prev = m_values[DV_PREV_CLOSE];
    switch (m_nMode) {
    case DETAIL_MODE_MINUTE:
        label(u"时  间");
        t.Format(u"%02d:%02d", m_nHour, m_nMinute);
        text(t, kWhiteValue);
        label(u"价  格");
        number(m_values[DV_PRICE], Against(m_values[DV_PRICE], prev), m_nDecimals, false);
        // The index is coloured against its own previous close, not the stock's, and has two
        // decimals whatever the stock uses.
        if (m_bIndexRow) {
            label(u"指  数");
            number(m_values[DV_INDEX], Against(m_values[DV_INDEX], m_values[DV_INDEX_PREV]), 2, false);
        }
        label(u"涨  跌");
        number(m_values[DV_PRICE] - prev, Against(m_values[DV_PRICE], prev), m_nDecimals, true);
        label(u"均  价");
        number(m_values[DV_AVERAGE], Against(m_values[DV_AVERAGE], prev), m_nDecimals, false);
        label(u"现  手");
        number(m_values[DV_POINT_VOLUME], 0xFFFF, 0, false);
        label(u"总  手");
        number(m_values[DV_VOLUME], 0xFFFF, 0, false);
        label(u"换手率");
        t.Format(u"%.2f%%", m_values[DV_TURNOVER]);
        text(m_bNoTurnover ? CString(u"----") : t, 0xFFFF);
        break;
    case DETAIL_MODE_MINUTE_INDEX:
        label(u"时  间");
        t.Format(u"%02d:%02d", m_nHour, m_nMinute);
        text(t, kWhiteValue);
        label(u"指  数");
        // The index's own value arrives in the price slot here; DV_INDEX serves the overlay row of
        // a stock.
        number(m_values[DV_PRICE], Against(m_values[DV_PRICE], prev), m_nDecimals, false);
        label(u"涨  跌");
        number(m_values[DV_PRICE] - prev, Against(m_values[DV_PRICE], prev), m_nDecimals, true);
        label(u"涨跌幅");
        t.Format(u"%.2f%%", m_values[DV_CHANGE_RATIO]);
        // The sign gives the colour, tested before rounding: -0.004 prints as -0.00% but is green.
        text(t, Against(m_values[DV_CHANGE_RATIO], 0));
        label(u"现  手");
        number(m_values[DV_POINT_VOLUME], 0xFFFF, 0, false);
        label(u"总  手");
        number(m_values[DV_VOLUME], 0xFFFF, 0, false);
        break;
    case DETAIL_MODE_BAR:
    case DETAIL_MODE_BAR_INDEX:
        label(u"日  期");
        // A year below 1 means the bar has no date.
        if (m_nYear < 1)
            t = u"--------";
        else
            t.Format(u"%04d%02d%02d", m_nYear, m_nMonth, m_nDay);
        text(t, kWhiteValue);
        if (m_bMinuteBar) {
            label(u"时  间");
            t.Format(u"%02d%02d", m_nHour, m_nMinute);
            text(t, kWhiteValue);
        }
        label(u"开  盘");
        number(m_values[DV_OPEN], Against(m_values[DV_OPEN], prev), m_nDecimals, false);
        label(u"最  高");
        number(m_values[DV_HIGH], Against(m_values[DV_HIGH], prev), m_nDecimals, false);
        label(u"最  低");
        number(m_values[DV_LOW], Against(m_values[DV_LOW], prev), m_nDecimals, false);
        label(u"收  盘");
        number(m_values[DV_CLOSE], Against(m_values[DV_CLOSE], prev), m_nDecimals, false);
        label(u"涨跌幅");
        t.Format(u"%.2f%%", m_values[DV_CHANGE_RATIO]);
        text(t, Against(m_values[DV_CHANGE_RATIO], 0));
        label(u"成交(手)");
        // Stock volumes are rounded to whole numbers, index volumes keep one decimal: 123.46 gives
        // 123 or 123.5, followed by the unit.
        t.Format(m_nMode == DETAIL_MODE_BAR ? u"%.0f%s" : u"%.1f%s", m_values[DV_VOLUME], (LPCWSTR)m_strVolumeUnit);
        text(t, 0xFFFF00);
        label(u"金额(元)");
        // The cap keeps the conversion within a 64-bit integer, whose maximum is about 9.22e18.
        // The fraction is cut off.
        if (m_values[DV_AMOUNT] > 0)
            t.Format(u"%lld%s", (long long)std::min(m_values[DV_AMOUNT], 9.0e18), (LPCWSTR)m_strAmountUnit);
        else
            t = u"----";
        text(t, kWhiteValue);
        if (m_nMode == DETAIL_MODE_BAR) {
            label(u"换手率");
            // Depends on the amount, not on the turnover itself: a bar without an amount shows
            // dashes in both rows.
            if (m_values[DV_AMOUNT] > 0)
                t.Format(u"%.2f%%", m_values[DV_TURNOVER]);
            else
                t = u"----";
            text(t, 0xFFFF);
        }
        break;
    default: break;
    }
}

void CDetailWnd::OnPaint()
{
    // Constructed before the early return because it validates the update region; without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_bPainting || m_memDC.GetSafeHdc() == 0)
        return;
    CPen pen(PS_SOLID, 1, 0x84);
    CPen* oldPen = m_memDC.SelectObject(&pen);
    m_memDC.SelectStockObject(NULL_BRUSH);
    Paint(&m_memDC);
    // The pen is a local object and must be out of the DC before it is destroyed.
    m_memDC.SelectObject(oldPen);
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_memDC, 0, 0, SRCCOPY);
}

void CDetailWnd::OnLButtonDown(UINT, CPoint point)
{
    // Capture keeps the moves coming when a quick drag leaves the narrow window.
    SetCapture();
    HCURSOR drag = AfxGetApp() != nullptr ? AfxGetApp()->LoadCursor(284) : 0;
    ::SetCursor(drag != 0 ? drag : ::LoadCursorW(0, IDC_ARROW));
    // Screen coordinates, because client coordinates shift along with the window being dragged.
    ClientToScreen(&point);
    m_ptLast = point;
    m_bDragging = true;
}

void CDetailWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    ClientToScreen(&point);
    CRect r;
    GetWindowRect(&r);
    // Moves by the distance since the last event: from (300, 200) to (305, 198) shifts the window
    // 5 right and 2 up.
    r.OffsetRect(point.x - m_ptLast.x, point.y - m_ptLast.y);
    m_ptLast = point;
    SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDetailWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    ::SetCursor(::LoadCursorW(0, IDC_ARROW));
    ReleaseCapture();
    // The popup never keeps the activation.
    if (m_hWndBefore != 0 && ::IsWindow(m_hWndBefore))
        ::SetActiveWindow(m_hWndBefore);
}

// Remembers which window lost the activation to the popup, so that OnLButtonUp can hand it back
// after a drag. It is 0 when no such window is given.
void CDetailWnd::OnActivate(UINT state, CWnd* other, BOOL)
{
    if (state != WA_INACTIVE)
        m_hWndBefore = other != nullptr ? other->GetSafeHwnd() : 0;
    else
        m_hWndBefore = 0;
}

// Hides the window instead of destroying it as the default handling would, so a chart can show the
// same popup again.
void CDetailWnd::OnClose()
{
    m_bShown = false;
    ShowWindow(SW_HIDE);
}

void CopyDetailField(char* field, size_t room, const char* text, size_t size)
{
    size_t n = 0;
    while (n < size && text[n] != 0) {
        size_t step = 1;
        // Bytes from 0x81 up are taken as the first half of a two-byte character.
        if (BYTE(text[n]) >= 0x81) {
            // A lead byte whose second byte is missing is half a character: it stays out.
            if (n + 1 >= size || text[n + 1] == 0)
                break;
            step = 2;
        }
        // With room 8, seven ASCII bytes followed by a two-byte character stop at 7, since 7 + 2
        // exceeds 8.
        if (n + step > room)
            break;
        n += step;
    }
    std::memcpy(field, text, n);
}
