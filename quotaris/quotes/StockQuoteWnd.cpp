/*
 * Draws one security's quote panel as a title band and up to five bands of cells, laid out for a
 * share, an index or a plain security. SetStock loads the record, subscribes with the engine and,
 * once there is a window, lays out the bands. IndexCells and ShareCells turn the record into
 * cells, and both the paint and the change comparison collect them the same way. An engine notice
 * posts one comparison, which repaints only the rows that differ from m_shown. m_bRecordValid says
 * that m_quote may be drawn, and m_bShownKnown that m_shown matches the screen.
 */
#include "quotaris/quotes/StockQuoteWnd.h"

#include <algorithm>
#include <cstring>

#include "listora/MemDC.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

IMPLEMENT_DYNCREATE(CStockQuoteWnd, CBaseUnitWnd)

namespace {
// A notice's comparison, posted: it runs once the notice's whole delivery has written the record.
constexpr UINT kCompareShown = WM_APP + 0x51;
} // namespace

BEGIN_MESSAGE_MAP(CStockQuoteWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(kCompareShown, &CStockQuoteWnd::OnCompareShown)
END_MESSAGE_MAP()

namespace {

const COLORREF kBack = RGB(0, 0, 0);
const COLORREF kLabel = RGB(225, 225, 225);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kCyan = RGB(0, 255, 255);
const COLORREF kRise = RGB(255, 63, 64);
const COLORREF kFall = RGB(0, 255, 0);

// Indexes into m_pFonts, also stored in Cell::font. RecalcLayout makes these fonts once the window
// exists.
enum
{
    FONT_CODE,
    FONT_NAME,
    FONT_LABEL,
    FONT_DIGITS
};

// Sets neither font nor alignment, so a label keeps the defaults of Cell. The index table's heads
// override the alignment afterwards.
CStockQuoteWnd::Cell Label(const CRect& r, LPCWSTR text)
{
    CStockQuoteWnd::Cell c;
    c.rect = r;
    c.text = text;
    c.colour = kLabel;
    return c;
}

CStockQuoteWnd::Cell Text(const CRect& r, const CString& text, COLORREF colour, int font = FONT_LABEL)
{
    CStockQuoteWnd::Cell c;
    c.rect = r;
    c.text = text;
    c.colour = colour;
    c.font = font;
    c.align = DT_RIGHT;
    return c;
}

// The number forms of the panel.
CStockQuoteWnd::Cell Number(const CRect& r, double value, int decimals, COLORREF colour, bool showZero,
                            bool percent = false, bool withSign = false, bool arrow = false, bool plus = false)
{
    // The raw value and its format flags travel in the cell and are formatted only when CustomDraw
    // hands them to DrawNumber. The text stays empty.
    CStockQuoteWnd::Cell c;
    c.rect = r;
    c.number = true;
    c.value = value;
    c.decimals = (short)decimals;
    c.showZero = showZero;
    c.percent = percent;
    c.withSign = withSign;
    c.arrow = arrow;
    c.plus = plus;
    c.colour = colour;
    // CustomDraw draws number cells with FONT_DIGITS directly, so another font set here would not
    // change the paint.
    c.font = FONT_DIGITS;
    c.align = DT_RIGHT;
    return c;
}

// Row i of n equal rows of the band. Multiplying before dividing spreads the remainder: a height
// of 101 in 5 rows gives edges at 0, 20, 40, 60, 80 and 101, so rows meet without gaps and the
// last one ends at the band's bottom.
CRect Row(const CRect& band, int i, int n)
{
    const int h = band.Height();
    return CRect(band.left, band.top + h * i / n, band.right, band.top + h * (i + 1) / n);
}

} // namespace

CStockQuoteWnd::CStockQuoteWnd()
{
    // Same order as m_summaries is read in IndexCells: the two markets at 0 and 1, then the four
    // classes at 2 to 5.
    static const char16_t* const kLabels[6] = {u"沪市", u"深市", u"A股", u"B股", u"债券", u"基金"};
    for (int i = 0; i < 6; ++i)
        m_strSummaryLabels[i] = kLabels[i];
}

CStockQuoteWnd::~CStockQuoteWnd()
{
    // A panel that goes away takes its subscription with it.
    if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    // The panel owns the fonts that RecalcLayout has made. Slots still null, as when no window was
    // ever created, pass through delete harmlessly.
    for (CFont*& f : m_pFonts) {
        delete f;
        f = nullptr;
    }
}

GUID CStockQuoteWnd::GetGUID()
{
    return {0xFC9F61FE, 0xC391, 0x44C9, {0x99, 0xCE, 0xD0, 0x2F, 0x4D, 0x78, 0x91, 0xB2}};
}

// Only the low byte of the type decides, so flags in higher bits do not matter. A share gets the
// layout with five order levels on each side.
bool CStockQuoteWnd::IsShareType(int type)
{
    switch (type & 0xFF) {
    case STOCKTYPE_SH_A:
    case STOCKTYPE_SH_B:
    case STOCKTYPE_SZ_A:
    case STOCKTYPE_SZ_B:
    case STOCKTYPE_SZ_GROWTH: return true;
    default: return false;
    }
}

BOOL CStockQuoteWnd::Init(LPCWSTR text)
{
    CBaseUnitWnd::Init(text);
    int market = 0;
    CString code;
    // A fixed code comes from the unit's own parameter, a current one from the main frame's
    // security at this moment. With neither, the panel starts without a security and Init still
    // returns TRUE.
    switch (ParseUnitCode(m_strParam, market, code)) {
    case UNIT_CODE_FIXED: SetStock(code, market); break;
    case UNIT_CODE_CURRENT:
        if (CKeyboardDispatch* d = PanelDispatch())
            SetStock(d->m_strCurCode, d->m_nCurMarket);
        break;
    default: break;
    }
    // Read after SetStock on purpose: a lock set earlier would make SetStock refuse the very
    // security the unit is to be locked to. Any value not starting with 0 locks, and a missing or
    // empty key leaves the lock as it was.
    CString lock;
    if (ReadUnitKey(m_strParam, u"LOCKCODE=", lock) && !lock.IsEmpty())
        m_bLocked = lock[0] != u'0';
    return TRUE;
}

// Keeps one standing request at most: activation subscribes only when none is held, and
// deactivation drops the one held. m_nReqIndex below zero means none. A security set before the
// window existed gets its request here.
void CStockQuoteWnd::ProcessActivate2(bool active)
{
    if (active && m_nReqIndex < 0)
        Subscribe();
    else if (!active && m_nReqIndex >= 0) {
        if (CRecvDataEngine* engine = PanelEngine())
            engine->DelReq(m_nReqIndex, true);
        m_nReqIndex = -1;
    }
}

void CStockQuoteWnd::Subscribe()
{
    CRecvDataEngine* engine = PanelEngine();
    // A request names the window, so without one nothing is asked and the index says that none is
    // held.
    if (engine == nullptr || m_hWnd == 0) {
        m_nReqIndex = -1;
        return;
    }
    _ReqDataMsg req;
    req.nType = REQTYPE_QUOTE_PANEL;
    req.nKind = REQKIND_STANDING;
    req.hWnd = m_hWnd;
    req.nAskIndex = 0;
    req.stock.market = (uint16_t)m_nMarket;
    // Taken from the record, so m_quote must be loaded before subscribing, as SetStock does. After
    // a failed load it is 0, because SetStock cleared the record first.
    req.stock.index = m_quote.index;
    m_nReqIndex = engine->Request(&req, nullptr, true);
}

// Returns 1 for the commands handled here, even when the parameter is null or names another
// security, and 0 for the rest.
LRESULT CStockQuoteWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_SETSTOCK: {
        const auto* r = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        if (r != nullptr)
            SetStock(r->strCode, r->nMarket);
        if (m_hWnd)
            Invalidate(FALSE);
        return 1;
    }
    case UCMD_QUOTEUPDATE: {
        const auto* r = reinterpret_cast<const UNIT_QUOTEUPDATE*>(param);
        // Updates for other securities are ignored. For its own, the panel marks its copy stale
        // and repaints whole, and DrawTitle then fetches the record again.
        if (r != nullptr && r->nMarket == m_nMarket && r->strCode == m_strCode) {
            m_bRecordValid = 0;
            m_bShownKnown = false;
            if (m_hWnd)
                Invalidate(FALSE);
        }
        return 1;
    }
    case UCMD_RESETSTOCK: {
        const auto* r = reinterpret_cast<const UNIT_RESETSTOCK*>(param);
        if (r != nullptr)
            SetStock(r->Code(), WORD(r->nMarket));
        if (m_hWnd)
            Invalidate(FALSE);
        return 1;
    }
    default: return 0;
    }
}

LRESULT CStockQuoteWnd::OnEngineData(UINT type, LPARAM)
{
    if (type != REQTYPE_QUOTE_PANEL)
        return 0;
    // The summaries are copies and are cells of bands 1 and 4, so they are renewed before the
    // comparison collects them.
    if (m_bIsIndex)
        RefreshSummaries();
    // Without a window nothing can be posted or painted, so the copy is only marked stale.
    if (m_hWnd == 0) {
        m_bRecordValid = 0;
        m_bShownKnown = false;
        return 0;
    }
    // The engine writes the reply's fields into the record after this notice: what the notice
    // changed is known once its delivery ends. Notices meanwhile make one comparison.
    if (!m_bComparePosted && PostMessage(kCompareShown))
        m_bComparePosted = true;
    else if (!m_bComparePosted) {
        m_bRecordValid = 0;
        m_bShownKnown = false;
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CStockQuoteWnd::OnCompareShown(WPARAM, LPARAM)
{
    // Cleared before comparing, so a notice that arrives from here on posts a new comparison.
    m_bComparePosted = false;
    InvalidateChanged();
    return 0;
}

// Gathers what a paint would draw now, without drawing. Both callers rely on m_bRecordValid being
// set beforehand, since the cells hold values only then.
void CStockQuoteWnd::CollectShown(std::vector<Cell> (&bands)[6], CString& title)
{
    // Code and name joined into one string, so a change in either one repaints the title band.
    title =
        PanelAnsiField(m_quote.code, sizeof(m_quote.code)) + u"|" + PanelAnsiField(m_quote.name, sizeof(m_quote.name));
    // Starts at 1 because band 0 is the title, which has no cells.
    for (int band = 1; band < 6; ++band) {
        bands[band].clear();
        CollectCells(band, bands[band]);
    }
}

void CStockQuoteWnd::InvalidateChanged()
{
    // Reads straight into m_quote. If that fails there is nothing to compare with, so the whole
    // panel is repainted and the paint tries again.
    if (!FetchRecord()) {
        m_bRecordValid = 0;
        m_bShownKnown = false;
        Invalidate(FALSE);
        return;
    }
    // The paint draws this copy: it is what the comparison below was made with.
    m_bRecordValid = 1;
    std::vector<Cell> now[6];
    CString title;
    CollectShown(now, title);
    // Without a known earlier state, after a new layout or a stale record for example, no
    // difference can be trusted and everything is repainted.
    if (!m_bShownKnown) {
        Invalidate(FALSE);
    } else {
        if (title != m_strShownTitle)
            InvalidateRect(&m_rcBands[0], FALSE);
        for (int band = 1; band < 6; ++band) {
            const CRect& b = m_rcBands[band];
            const std::vector<Cell>& was = m_shown[band];
            const std::vector<Cell>& is = now[band];
            // Cells are matched by position, which works only for lists of equal length. A band
            // going from labels alone to labels with values, 5 cells to 15 in an order band, is
            // repainted whole.
            if (was.size() != is.size()) {
                InvalidateRect(&b, FALSE);
                continue;
            }
            // A changed cell repaints its row across the band, a little above and below: a text
            // wider than its cell, or a glyph over its edge, is drawn again with it.
            for (size_t i = 0; i < is.size(); ++i)
                if (!(is[i] == was[i]))
                    for (const CRect* r : {&is[i].rect, &was[i].rect}) {
                        // A cell from 40 to 60 repaints 37 to 63 over the band's full width.
                        // Cutting the row to the band keeps the neighbours out of it.
                        CRect row(b.left, r->top - 3, b.right, r->bottom + 3);
                        row.IntersectRect(&row, &b);
                        InvalidateRect(&row, FALSE);
                    }
        }
    }
    // Stored now although the paint comes later: the next comparison must start from what this one
    // has already invalidated. The swap leaves the old lists in now, which ends with the call.
    for (int band = 1; band < 6; ++band)
        m_shown[band].swap(now[band]);
    m_strShownTitle = title;
    m_bShownKnown = true;
}

// Fills all six summaries. When there is no quote manager the earlier figures stay.
void CStockQuoteWnd::RefreshSummaries()
{
    CQuoteMng* mng = PanelQuotes();
    if (mng == nullptr)
        return;
    for (int i = 0; i < 6; ++i)
        mng->GetSysStockInfo(m_nListTypes[i], &m_summaries[i]);
}

// Says whether exactly one of the new and the current security is a share. It reads the current
// one from the members, so SetStock must call it before overwriting them. An unknown type on
// either side counts as no change, and SetStock's comparison with m_nLayoutClass still catches a
// real one.
bool CStockQuoteWnd::IsLayoutClassChanged(int market, LPCWSTR code)
{
    const int t1 = CCommonFun::GetStockType((unsigned short)market, code);
    const int t2 = CCommonFun::GetStockType((unsigned short)m_nMarket, m_strCode);
    if (t1 == STOCKTYPE_OTHER || t2 == STOCKTYPE_OTHER)
        return false;
    return IsShareType(t1) != IsShareType(t2);
}

void CStockQuoteWnd::SetStock(LPCWSTR code, int market)
{
    const CString newCode(code != nullptr ? code : u"");
    // A locked panel refuses another security but accepts its own again, which reloads the record
    // and renews the request.
    if (m_bLocked && (market != m_nMarket || newCode != m_strCode))
        return;
    const bool relayout = IsLayoutClassChanged(market, newCode);
    m_nMarket = market;
    m_strCode = newCode;
    m_nDecimals = CCommonFun::GetDecimal((unsigned short)market, newCode);
    m_bRecordValid = 0;
    m_bShownKnown = false;
    // Cleared first, so a failed read leaves zeros and not the previous security's prices or
    // index.
    std::memset(&m_quote, 0, sizeof(m_quote));
    if (CQuoteMng* mng = PanelQuotes())
        mng->GetRecord((unsigned short)market, newCode, m_quote, false);
    // Set before the layout below, because RecalcLayout and CollectCells both choose the index
    // form by m_bIsIndex.
    m_bIsIndex = CCommonFun::IsZhiShu((unsigned short)market, newCode);
    m_bIsBond = CCommonFun::IsZhaiQuan((unsigned short)market, newCode);
    if (m_bIsIndex)
        RefreshSummaries();
    // The old request goes before the new one is made, because Subscribe overwrites the only index
    // by which it could be dropped.
    if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, false);
    m_nReqIndex = -1;
    Subscribe();
    if (m_hWnd == 0)
        return;
    // A change of layout class (share, plain, index) moves the bands.
    const int type = CCommonFun::GetStockType((unsigned short)market, newCode);
    const int wanted = m_bIsIndex ? LAYOUT_INDEX : IsShareType(type) ? LAYOUT_SHARE : LAYOUT_PLAIN;
    if (relayout || wanted != m_nLayoutClass) {
        CRect rc;
        GetClientRect(&rc);
        RecalcLayout(rc.left, rc.top, rc.right, rc.bottom);
    }
    Invalidate(FALSE);
}

// Places the six bands and, once there is a window, makes the fonts to fit them. Neighbouring
// bands overlap by one pixel so that their frames share a line.
void CStockQuoteWnd::RecalcLayout(int left, int top, int right, int bottom)
{
    // The remembered cells hold the old rectangles, so the next notice must not compare against
    // them.
    m_bShownKnown = false;
    right -= m_nRightMargin;
    const int H = bottom - top;
    // The panel's own security decides; before it has one, the main frame's current security.
    int market = m_nMarket;
    CString code = m_strCode;
    if (code.IsEmpty())
        if (CKeyboardDispatch* d = PanelDispatch()) {
            market = d->m_nCurMarket;
            code = d->m_strCurCode;
        }
    const int type = CCommonFun::GetStockType((unsigned short)market, code);
    m_nLayoutClass = m_bIsIndex ? LAYOUT_INDEX : IsShareType(type) ? LAYOUT_SHARE : LAYOUT_PLAIN;
    const double* ratios = m_nLayoutClass == LAYOUT_SHARE   ? m_dShareRatios
                           : m_nLayoutClass == LAYOUT_INDEX ? m_dIndexRatios
                                                            : m_dPlainRatios;
    // The band that takes the remaining height is number fixed + 1. A share sizes bands 1 to 4 by
    // ratio and ends with band 5. The other classes size 1 to 3, end with band 4 and leave band 5
    // empty, which collecting and painting skip.
    const int fixed = m_nLayoutClass == LAYOUT_SHARE ? 4 : 3;

    m_rcBands[0].SetRect(left, top, right, top + 23);
    m_rcBands[1].SetRect(left, top + 22, right, top + 22 + (int)(H * ratios[0]));
    for (int i = 2; i < 6; ++i) {
        const int from = m_rcBands[i - 1].bottom - 1;
        if (i < fixed + 1)
            m_rcBands[i].SetRect(left, from, right, from + (int)(H * ratios[i - 1]));
        else if (i == fixed + 1)
            m_rcBands[i].SetRect(left, from, right, bottom);
        else
            m_rcBands[i].SetRectEmpty();
    }

    // The bands alone can be set without a window, but the fonts need its device context. OnCreate
    // lays out again once it exists.
    if (m_hWnd == 0)
        return;
    CClientDC dc(this);
    CRect title = m_rcBands[0];
    title.DeflateRect(1, 2, 1, 2);
    CCommonFun::CreateMatchFont(&dc, &m_pFonts[FONT_CODE], title, u"Arial", u"600000", false, true);
    CCommonFun::CreateMatchFont(&dc, &m_pFonts[FONT_NAME], title, u"宋体", u"上证指数", false, true);

    // Heights above a 25-pixel summary band stay at that band's sizes: a tall panel would
    // otherwise draw its labels and values over each other.
    const int h = m_rcBands[1].Height();
    // The label height is stepped for small bands: 13 to 15 pixels give 12, and 16 to 19 give 14.
    // Elsewhere it is nine tenths of the band, at most 16, so 12 gives 10 and 25 gives 16.
    const int lh = h >= 16 && h <= 19 ? 14 : h >= 13 && h <= 15 ? 12 : std::min(9 * h / 10, 16);
    CRect label(m_rcBands[1].left, m_rcBands[1].top, m_rcBands[1].right, m_rcBands[1].top + lh);
    // For an index the sample is fourteen characters across the whole band, so width can limit the
    // font as well as height. Otherwise the rectangle is 66 heights wide for two characters, which
    // leaves the height to decide.
    if (m_bIsIndex)
        CCommonFun::CreateMatchFont(&dc, &m_pFonts[FONT_LABEL], label, u"宋体", u"委比委比委比委比委比委比委比", false,
                                    false);
    else {
        label.right = label.left + 66 * lh;
        CCommonFun::CreateMatchFont(&dc, &m_pFonts[FONT_LABEL], label, u"宋体", u"委比", false, false);
    }
    const int dh = std::min(h, 20);
    CRect digits(m_rcBands[1].left, m_rcBands[1].top, m_rcBands[1].left + 66 * dh, m_rcBands[1].top + dh);
    CCommonFun::CreateMatchFont(&dc, &m_pFonts[FONT_DIGITS], digits, u"Arial", u"8888", false, false);
}

int CStockQuoteWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    // Made before the first layout and paint, as CustomDraw selects this pen for the band frames.
    m_penFrame.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    CRect rc;
    GetClientRect(&rc);
    RecalcLayout(rc.left, rc.top, rc.right, rc.bottom);
    return 0;
}

void CStockQuoteWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // A minimized or collapsed window has no area, so the last layout and its fonts are kept.
    if (cx > 0 && cy > 0) {
        CRect rc;
        GetClientRect(&rc);
        RecalcLayout(rc.left, rc.top, rc.right, rc.bottom);
    }
}

bool CStockQuoteWnd::FetchRecord()
{
    CQuoteMng* mng = PanelQuotes();
    return mng != nullptr && mng->GetRecord((unsigned short)m_nMarket, m_strCode, m_quote, false);
}

// Besides drawing, it renews a stale record: on success it sets m_bRecordValid, and the bands
// painted after it then have their values. If the fetch fails the title stays blank and the others
// show labels only.
void CStockQuoteWnd::DrawTitle(CDC* dc)
{
    if (!m_bRecordValid && !FetchRecord())
        return;
    const CRect& b = m_rcBands[0];
    CRect area(b.left + b.Width() / 8, b.top + 1, b.right, b.bottom - 1);
    CString code;
    // The two trailing spaces are measured with the code and so become the gap before the name.
    code.Format(u"%s  ", (LPCWSTR)PanelAnsiField(m_quote.code, sizeof(m_quote.code)));
    CFont* old = dc->SelectObject(m_pFonts[FONT_CODE]);
    dc->SetTextColor(kCyan);
    // Measured with the code's font still selected, because the name starts where this width ends.
    const int w = dc->GetTextExtent(code).cx;
    dc->DrawText(code, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    area.left += w;
    dc->SelectObject(m_pFonts[FONT_NAME]);
    dc->SetTextColor(kYellow);
    dc->DrawText(PanelAnsiField(m_quote.name, sizeof(m_quote.name)), &area,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(old);
    m_bRecordValid = 1;
}

// Adds nothing for the title, an out-of-range band or one the layout left empty. The caller clears
// the list.
void CStockQuoteWnd::CollectCells(int band, std::vector<Cell>& out)
{
    if (band < 1 || band > 5 || m_rcBands[band].IsRectEmpty())
        return;
    if (m_bIsIndex)
        IndexCells(band, out);
    else
        ShareCells(band, out);
}

void CStockQuoteWnd::IndexCells(int band, std::vector<Cell>& out)
{
    const CRect& b = m_rcBands[band];
    const bool v = m_bRecordValid != 0;
    const QUOTEREC& q = m_quote;
    const double P = q.prevClose, L = q.latest;
    const int d = m_nDecimals;
    const int w = b.Width();
    CString s;
    if (band == 1) {
        // Summary 0 is used for MARKET_SH and 1 for every other market.
        const Index_Info& sum = m_summaries[m_nMarket == MARKET_SH ? 0 : 1];
        static const char16_t* const kHeads[4] = {nullptr, u"涨", u"平", u"跌"};
        const COLORREF colours[4] = {0, kRise, kLabel, kFall};
        for (int k = 0; k < 4; ++k) {
            // A quarter of the width each, ending 5 pixels early: in a band 240 wide the second
            // runs from 60 to 115. The last one ends 2 pixels before the band's edge.
            CRect c(b.left + k * w / 4, b.top, b.left + (k + 1) * w / 4 - 5, b.bottom);
            if (k == 0)
                c.left += 2;
            if (k == 3)
                c.right = b.right - 2;
            out.push_back(Label(c, k == 0 ? (LPCWSTR)m_strSummaryLabels[m_nMarket == MARKET_SH ? 0 : 1] : kHeads[k]));
            // The count goes into the same cell as its head, the text on the right. The first
            // column has a head only, hence the k - 1.
            if (k > 0 && v) {
                s.Format(u"%d", (int)sum.values[k - 1]);
                out.push_back(Text(c, s, colours[k]));
            }
        }
        return;
    }
    const CRect inner(b.left + 2, b.top, b.right - 2, b.bottom);
    if (band == 2) {
        static const char16_t* const kLabels[5] = {u"现价", u"涨跌", u"涨幅", u"总额", u"总量"};
        for (int i = 0; i < 5; ++i) {
            const CRect r = Row(inner, i, 5);
            out.push_back(Label(r, kLabels[i]));
            if (!v)
                continue;
            switch (i) {
            case 0: out.push_back(Number(r, L, d, CCommonFun::GetColor(L - P), true)); break;
            case 1:
                out.push_back(Number(r, q.change, d, CCommonFun::GetColor(q.change), true, false, false, true));
                break;
            case 2:
                // The ratio is a fraction and is shown as a percentage: 0.0125 becomes 1.25.
                out.push_back(
                    Number(r, q.changeRatio * 100.0, d, CCommonFun::GetColor(L - P), true, true, true, false, true));
                break;
            case 3:
                // The unit is a hundred million: an amount of 3.5e11 reads 3500.00.
                s.Format(u"%.2f亿元", q.amount / 1e8);
                out.push_back(Text(r, s, kYellow));
                break;
            case 4:
                s.Format(u"%.2f万手", q.volume / 100000.0);
                out.push_back(Text(r, s, kYellow));
                break;
            }
        }
        return;
    }
    if (band == 3) {
        static const char16_t* const kLabels[3] = {u"开盘", u"最高", u"最低"};
        const float values[3] = {q.open, q.high, q.low};
        for (int i = 0; i < 3; ++i) {
            const CRect r = Row(inner, i, 3);
            out.push_back(Label(r, kLabels[i]));
            if (v)
                out.push_back(Number(r, values[i], d, CCommonFun::GetColor(L - P), true));
        }
        return;
    }
    if (band == 4) {
        static const char16_t* const kHeads[5] = {u"分类", u"涨", u"平", u"跌", u"总额(亿)"};
        static const char16_t* const kRows[4] = {u"A股", u"B股", u"债券", u"基金"};
        // The band is cut into sixths, and the fifth column takes the last two because totals need
        // more room. With a width of 300, column 1 runs from 52 to 98 and column 4 from 202 to
        // 298.
        auto column = [&](const CRect& row, int k) {
            CRect c(b.left + k * w / 6 + 2, row.top, b.left + (k + 1) * w / 6 - 2, row.bottom);
            if (k == 4)
                c.SetRect(b.left + 4 * w / 6 + 2, row.top, b.right - 2, row.bottom);
            return c;
        };
        const CRect head = Row(b, 0, 5);
        for (int k = 0; k < 5; ++k) {
            Cell c = Label(column(head, k), kHeads[k]);
            if (k > 0)
                c.align = DT_RIGHT;
            out.push_back(c);
        }
        for (int i = 0; i < 4; ++i) {
            const CRect row = Row(b, i + 1, 5);
            // The first two summaries are the markets of band 1, so the table's rows start at the
            // third.
            const Index_Info& sum = m_summaries[i + 2];
            out.push_back(Label(column(row, 0), kRows[i]));
            if (!v)
                continue;
            out.push_back(Number(column(row, 1), sum.values[0], 0, kRise, true));
            out.push_back(Number(column(row, 2), sum.values[1], 0, kLabel, true));
            out.push_back(Number(column(row, 3), sum.values[2], 0, kFall, true));
            out.push_back(Number(column(row, 4), sum.amount / 1e8, d, kYellow, true));
        }
    }
}

void CStockQuoteWnd::ShareCells(int band, std::vector<Cell>& out)
{
    const CRect& b = m_rcBands[band];
    const bool v = m_bRecordValid != 0;
    const QUOTEREC& q = m_quote;
    const double P = q.prevClose, L = q.latest;
    const int d = m_nDecimals;
    const int mid = b.left + b.Width() / 2;
    const unsigned short market = (unsigned short)m_nMarket;
    CString s;
    if (band == 1) {
        out.push_back(Label(CRect(b.left + 2, b.top, mid, b.bottom), u"委比"));
        if (!v)
            return;
        // Sums of five volumes are kept in 64 bits so that large orders cannot overflow. Bids of
        // 6000 and asks of 4000 give D = 2000, a ratio of 20.00 and a difference of 20 hundreds.
        // With no orders at all the ratio is 0, which avoids dividing by zero.
        long long B = 0, A = 0;
        for (int i = 0; i < 5; ++i) {
            B += q.bid[i].volume;
            A += q.ask[i].volume;
        }
        const long long D = B - A;
        // DrawNumber rounds two decimals itself: a second 0.005 here would show 3.00% as 3.01%.
        const double R = B + A == 0 ? 0.0 : (double)D / (double)(B + A) * 100.0;
        const COLORREF c = CCommonFun::GetColor((double)D);
        out.push_back(Number(CRect(b.left, b.top, mid, b.bottom), R, 2, c, true, true, true));
        out.push_back(Number(CRect(mid, b.top, b.right - 2, b.bottom), (double)(D / 100), 0, c, true));
        return;
    }
    if (band == 2 || band == 3) {
        // Asks from the fifth down to the best, then bids from the best down to the fifth.
        static const char16_t* const kAsk[5] = {u"卖五", u"卖四", u"卖三", u"卖二", u"卖一"};
        static const char16_t* const kBid[5] = {u"买一", u"买二", u"买三", u"买四", u"买五"};
        // Repurchases and bonds show the volume as it is, other securities in hundreds with the
        // rest cut off: 250 shows as 2.
        const bool whole = CCommonFun::IsHuiGouType(market, m_strCode) || m_bIsBond;
        for (int i = 0; i < 5; ++i) {
            const CRect r = Row(b, i, 5);
            // The ask array starts at the best price while the band starts at the fifth, so row 0
            // reads ask[4] and row 4 reads ask[0]. Bids are read in order.
            const QUOTEPRICE& level = band == 2 ? q.ask[4 - i] : q.bid[i];
            out.push_back(Label(CRect(r.left + 2, r.top, mid, r.bottom), band == 2 ? kAsk[i] : kBid[i]));
            if (!v)
                continue;
            // A level without volume has no order, so any price left in it is replaced by zero.
            const double price = level.volume == 0 ? 0.0 : level.price;
            out.push_back(
                Number(CRect(r.left, r.top, mid, r.bottom), price, d, CCommonFun::GetColor(price - P), false));
            const int volume = whole ? level.volume : level.volume / 100;
            out.push_back(Number(CRect(mid, r.top, r.right - 2, r.bottom), volume, 0, kYellow, true));
        }
        return;
    }
    if (band == 4) {
        static const char16_t* const kLeft[5] = {u"现价", u"涨跌", u"涨幅", u"总手", u"外盘"};
        static const char16_t* const kRight[5] = {u"今开", u"最高", u"最低", u"量比", u"内盘"};
        for (int i = 0; i < 5; ++i) {
            const CRect r = Row(b, i, 5);
            const CRect leftValue(r.left, r.top, mid, r.bottom);
            const CRect rightValue(mid, r.top, r.right - 2, r.bottom);
            out.push_back(Label(CRect(r.left + 2, r.top, mid, r.bottom), kLeft[i]));
            out.push_back(Label(CRect(mid + 2, r.top, r.right - 2, r.bottom), kRight[i]));
            if (!v)
                continue;
            switch (i) {
            case 0:
                out.push_back(Number(leftValue, L, d, CCommonFun::GetColor(L - P), false));
                out.push_back(Number(rightValue, q.open, d, CCommonFun::GetColor(q.open - P), false));
                break;
            case 1:
                // Without a previous close (a first listing, or before the first full quote)
                // there is no change: never the whole price as one.
                if (L <= 0 || P <= 0)
                    out.push_back(Text(leftValue, u"----", kLabel, FONT_DIGITS));
                else
                    out.push_back(Number(leftValue, L - P, d, CCommonFun::GetColor(L - P), true, false, false, true));
                out.push_back(Number(rightValue, q.high, d, CCommonFun::GetColor(q.high - P), false));
                break;
            case 2: {
                if (L <= 0)
                    out.push_back(Text(leftValue, u"----", kLabel, FONT_DIGITS));
                else {
                    // A latest price of 10.50 on a previous close of 10.00 gives 5.00. A previous
                    // close of 0.01 or less gives 0 and keeps a zero out of the division.
                    const double X = P > 0.01 ? (L - P) / P * 100.0 : 0.0;
                    out.push_back(Number(leftValue, X, d, CCommonFun::GetColor(X), true, true, true, false, true));
                }
                out.push_back(Number(rightValue, q.low, d, CCommonFun::GetColor(q.low - P), false));
                break;
            }
            case 3:
                out.push_back(Number(leftValue, (double)(q.volume / 100u), 0, kCyan, false));
                out.push_back(Number(rightValue, q.volumeRatio, 2, kYellow, true));
                break;
            case 4:
                out.push_back(Number(leftValue, (double)(q.outerVolume / 100), 0, kRise, false));
                out.push_back(Number(rightValue, (double)(q.innerVolume / 100), 0, kFall, false));
                break;
            }
        }
        return;
    }
    // Band 6: finance figures of A and B shares and funds.
    if (!(CCommonFun::IsAGu(market, m_strCode) || CCommonFun::IsBGu(market, m_strCode) ||
          CCommonFun::IsJiJin(market, m_strCode)))
        return;
    CQuoteMng* mng = PanelQuotes();
    const KEYFINANCEDATA* F = mng != nullptr ? mng->GetFinRecord(m_strCode, m_nMarket) : nullptr;
    // Without finance data the season is 4, so the earnings label still has an index. The clamp
    // below keeps any other result within the four labels: season 2 picks the second.
    const int season = F != nullptr ? CCommonFun::GetFinanceSeason(F->reportDate) : 4;
    static const char16_t* const kEarnings[4] = {u"收益①", u"收益②", u"收益③", u"收益④"};
    static const char16_t* const kLeft[3] = {u"市盈率", u"换手率", u"市净率"};
    const char16_t* const right[3] = {u"总股本", u"流通股", kEarnings[std::clamp(season, 1, 4) - 1]};
    // The figures count thousands of shares. From 100000 on they read in hundred millions, so
    // 250000 gives 2.50亿, and below that in ten thousands, so 5000 gives 500万.
    auto shares = [](float s) {
        CString t;
        if (s >= 100000)
            t.Format(u"%.02f亿", s / 100000.0);
        else
            t.Format(u"%d万", (int)(s / 10));
        return t;
    };
    for (int i = 0; i < 3; ++i) {
        const CRect r = Row(b, i, 3);
        const CRect leftCell(r.left + 2, r.top, mid - 2, r.bottom);
        const CRect rightLabel(mid + 2, r.top, r.right - 2, r.bottom);
        const CRect rightValue(mid, r.top, r.right - 2, r.bottom);
        out.push_back(Label(leftCell, kLeft[i]));
        out.push_back(Label(rightLabel, right[i]));
        // The labels stand without a record. With one, the turnover needs only the quote, while
        // the other figures also wait for the finance data.
        if (!v)
            continue;
        if (i == 0 && F != nullptr) {
            out.push_back(Number(leftCell, q.peRatio, 2, kYellow, false));
            out.push_back(Text(rightValue, shares(F->totalShares), kYellow, FONT_DIGITS));
        }
        if (i == 1) {
            out.push_back(Number(leftCell, q.turnover, 2, kYellow, false, true));
            if (F != nullptr)
                out.push_back(Text(rightValue, shares(F->floatShares), kYellow, FONT_DIGITS));
        }
        if (i == 2 && F != nullptr) {
            out.push_back(Number(leftCell, q.pbRatio, 2, kYellow, false));
            out.push_back(Number(rightValue, F->eps, 2, kYellow, false, false, true));
        }
    }
}

// Paints the bands that the clip touches, in order from the title, because DrawTitle may fetch the
// record that the later bands draw.
void CStockQuoteWnd::CustomDraw(CPaintDC* paint)
{
    CRect clip;
    paint->GetClipBox(&clip);
    CRect client;
    GetClientRect(&client);
    if (!CRect().IntersectRect(&clip, &client))
        return;
    CMemDC mem(paint, clip);
    CDC* dc = &mem;
    CPen* oldPen = dc->SelectObject(&m_penFrame);
    // With the null brush, Rectangle draws only the frame and leaves the fill beneath it.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CFont* oldFont = dc->SelectObject(m_pFonts[FONT_DIGITS]);
    dc->SetBkMode(TRANSPARENT);
    std::vector<Cell> cells;
    for (int band = 0; band < 6; ++band) {
        const CRect& b = m_rcBands[band];
        CRect hit;
        if (b.IsRectEmpty() || !hit.IntersectRect(&b, &clip))
            continue;
        dc->FillSolidRect(&b, kBack);
        dc->Rectangle(&b);
        if (band == 0) {
            DrawTitle(dc);
            continue;
        }
        cells.clear();
        CollectCells(band, cells);
        for (Cell& c : cells) {
            dc->SetTextColor(c.colour);
            if (c.number) {
                CRect r = c.rect;
                CCommonFun::DrawNumber(dc, m_pFonts[FONT_DIGITS], nullptr, r, 0, 0, c.showZero, c.value, c.decimals,
                                       c.percent, c.withSign, c.arrow, c.plus, nullptr);
            } else {
                // Selected for each text cell, since the cells of a band differ in font and
                // DrawTitle or DrawNumber may have run in between.
                dc->SelectObject(m_pFonts[c.font]);
                CRect r = c.rect;
                dc->DrawText(c.text, &r, c.align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
        }
    }
    // The panel's fonts and pen are taken out of the context before it goes away, so that they can
    // be deleted later.
    dc->SelectObject(oldFont);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    // A whole paint of a valid record: the notices from here on repaint only what they change.
    CRect whole;
    // The union equals the clip only when the clip covers the whole client area. After a partial
    // paint the other bands may still show older values, so the state is not recorded from it.
    whole.UnionRect(&clip, &client);
    if (m_bRecordValid && whole == clip) {
        CollectShown(m_shown, m_strShownTitle);
        m_bShownKnown = true;
    } else if (m_bShownKnown && !m_bRecordValid) {
        m_bShownKnown = false;
    }
}
