/*
 * Shows one stock as a title: its code right-aligned on the left, its name left-aligned on the
 * right, on black. Init and the UCMD_SETSTOCK command both go through SetStock, which stores the
 * market and code, copies the quote record and asks for a repaint. Layout derives the two
 * rectangles and their fonts from the client area on creation and on each resize. CustomDraw only
 * reads what those two left behind, so it looks up no quote itself.
 */
#include "quotaris/shell/StockTitleWnd.h"

#include <algorithm>
#include <cstring>

#include "platform/Conversions.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

IMPLEMENT_DYNCREATE(CStockTitleWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockTitleWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Takes the pointer by reference and nulls it, so Layout can free and rebuild repeatedly and
// CustomDraw can test for a missing font.
void FreeFont(CFont*& font)
{
    if (font != nullptr) {
        font->DeleteObject();
        delete font;
        font = nullptr;
    }
}

} // namespace

CStockTitleWnd::CStockTitleWnd() = default;

CStockTitleWnd::~CStockTitleWnd()
{
    FreeFont(m_pCodeFont);
    FreeFont(m_pNameFont);
}

GUID CStockTitleWnd::GetGUID()
{
    return {0x21B226B1, 0x3B8E, 0x4E58, {0xA9, 0x4D, 0x0F, 0xE5, 0x01, 0xC8, 0x64, 0x2A}};
}

// The text is upper-cased first, so keys match in either case. The stock is set before the lock is
// read, so a lock given here does not block the stock given with it.
BOOL CStockTitleWnd::Init(LPCWSTR param)
{
    CString text(param);
    text.MakeUpper();
    m_strParam = text;
    int market = 0;
    CString code;
    if (ParseUnitCode(text, market, code) == UNIT_CODE_FIXED)
        SetStock(market, code);
    CString lock;
    // An empty value or one not starting with 0 locks: "LOCKCODE=1" locks, "LOCKCODE=0" unlocks.
    // Without the key m_bLock keeps its value.
    if (ReadUnitKey(text, u"LOCKCODE=", lock))
        m_bLock = lock.IsEmpty() || lock[0] != u'0';
    return 1;
}

void CStockTitleWnd::SetStock(int market, const CString& code)
{
    // A locked window still accepts its first stock, and its current one again, which reloads the
    // record.
    if (m_bLock && m_bHasStock && (market != m_nMarket || code != m_strStockCode))
        return;
    m_nMarket = market;
    m_strStockCode = code;
    m_strCode = code;
    m_wMarket = (WORD)market;
    // Cleared first so that without a quote source the previous stock's name does not stay beside
    // the new code.
    std::memset(&m_record, 0, sizeof(m_record));
    if (CQuoteMng* quotes = CTickvaultContext::GetQuoteMng())
        quotes->GetRecord((unsigned short)market, code, m_record, false);
    m_bHasStock = true;
    if (m_hWnd != 0)
        Invalidate();
}

LRESULT CStockTitleWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SETSTOCK && param != 0) {
        const UNIT_SETSTOCK* stock = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        SetStock(stock->nMarket, stock->strCode);
        if (m_hWnd != 0)
            RedrawWindow();
        // Reports the command as handled even when the lock kept the old stock.
        return 1;
    }
    if (id == UCMD_QUERYSTATE && param != 0) {
        // The market in the record's market field and at most 13 code bytes with their zero.
        UNIT_QUERYSTATE* state = reinterpret_cast<UNIT_QUERYSTATE*>(param);
        state->nMarket = m_nMarket;
        const CStringA narrow(m_strStockCode);
        // Leaves room for the terminating zero; a longer code is cut.
        const int n = std::min(narrow.GetLength(), (int)sizeof(state->szCode) - 1);
        std::memcpy(state->szCode, narrow.GetString(), (size_t)n);
        state->szCode[n] = 0;
        return 1;
    }
    return 0;
}

int CStockTitleWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    Layout();
    return 0;
}

void CStockTitleWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    Layout();
}

void CStockTitleWnd::Layout()
{
    GetClientRect(&m_rcClient);
    const int l = m_rcClient.left, t = m_rcClient.top, r = m_rcClient.right, b = m_rcClient.bottom;
    // Leaves a 30-pixel gap around the middle: a width of 400 gives code 0-170 and name 200-400.
    // At width 40 the split would be -10, so it is held at the left edge.
    const int split = std::max((r - l) / 2 + l - 30, l);
    m_rcCode = CRect(l, t, split, b);
    m_rcName = CRect(split + 30, t, r, b);
    FreeFont(m_pCodeFont);
    FreeFont(m_pNameFont);
    // With an empty client area both fonts stay null until a later resize.
    if (m_rcClient.Height() <= 0 || m_rcClient.Width() <= 0)
        return;
    CClientDC dc(this);
    CRect name = m_rcName;
    CCommonFun::CreateMatchFont(&dc, &m_pNameFont, name, u"楷体_GB2312", u"上证指数", false, false);
    CRect code(l, t - 1, split + 100, b + 1);
    CCommonFun::CreateMatchFont(&dc, &m_pCodeFont, code, u"Times New Roman", u"600000", false, true);
}

void CStockTitleWnd::CustomDraw(CPaintDC* paint)
{
    ::SystemParametersInfo(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
    CRect rc = m_rcClient;
    CDC mem;
    mem.CreateCompatibleDC(paint);
    CBitmap bitmap;
    // At least 1x1, so an empty client area still gets a valid bitmap.
    bitmap.CreateCompatibleBitmap(paint, std::max(1, rc.Width()), std::max(1, rc.Height()));
    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    mem.FillSolidRect(&rc, RGB(0, 0, 0));
    CPen* oldPen = mem.SelectObject(&theApp.m_penFrame);
    mem.MoveTo(rc.left, rc.bottom);
    mem.LineTo(rc.left, rc.top);
    // The right edge is exclusive, so its last visible column is right - 1. The bottom side stays
    // open.
    mem.LineTo(rc.right - 1, rc.top);
    mem.LineTo(rc.right - 1, rc.bottom);
    mem.SelectObject(oldPen);
    if (m_bHasStock) {
        mem.SetBkMode(TRANSPARENT);
        CFont* oldFont = m_pCodeFont != nullptr ? mem.SelectObject(m_pCodeFont) : nullptr;
        // COLORREF holds blue in the high byte, so this is cyan and the name's 0x00FFFF is yellow.
        mem.SetTextColor(0xFFFF00);
        CRect code = m_rcCode;
        mem.DrawText(m_strStockCode, &code, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (m_pNameFont != nullptr)
            mem.SelectObject(m_pNameFont);
        mem.SetTextColor(0x00FFFF);
        // The record's name, read within its field.
        const size_t n = strnlen(m_record.name, sizeof(m_record.name));
        const CString name(CStringA(m_record.name, (int)n));
        CRect nameRect = m_rcName;
        mem.DrawText(name, &nameRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (oldFont != nullptr)
            mem.SelectObject(oldFont);
    }
    paint->BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap is destroyed before mem, and GDI does not delete a bitmap still selected into a
    // DC.
    mem.SelectObject(oldBitmap);
}
