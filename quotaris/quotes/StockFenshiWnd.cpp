/*
 * Keeps the current security of a trade list and passes it to the detail window, which does the
 * listing. Init and the set-stock command both end in ApplyStock, which remembers the latest
 * security even while the unit is inactive; ProcessActivate2 applies it again on activation. The
 * child windows exist only after OnCreate, so Layout returns early until then. The unit itself
 * paints just the title strip.
 */
#include "quotaris/quotes/StockFenshiWnd.h"

#include "platform/Gdi.h"
#include "platform/Log.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"

IMPLEMENT_DYNCREATE(CStockFenshiWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockFenshiWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

const int kTitleHeight = 20;
const int kBarWidth = 12;

// A key's value up to its ";": a key without ";" behind it counts as absent.
bool ReadClosedKey(const CString& text, LPCWSTR key, CString& value)
{
    if (!ReadUnitKey(text, key, value))
        return false;
    // The pair is searched for again in the text and a semicolon must follow it somewhere:
    // "TYPE=level2;" is accepted, while the same text without the semicolon at its end is not.
    const int at = text.Find(CString(key) + value);
    return at >= 0 && text.Find(u';', at) >= 0;
}

} // namespace

GUID CStockFenshiWnd::GetGUID()
{
    return {0x0F8E0748, 0x77E8, 0x4852, {0xAC, 0xA5, 0xA5, 0xEE, 0xDF, 0xCD, 0xE5, 0xD2}};
}

// Reads the unit's settings, each of which keeps its earlier value when its key is missing or not
// closed.
BOOL CStockFenshiWnd::Init(LPCWSTR param)
{
    CBaseUnitWnd::Init(param);
    CString value;
    if (ReadClosedKey(m_strParam, u"TYPE=", value))
        m_strType = value;
    // Level 2 shows the number of deals of each trade in a column of its own.
    m_detail.SetCountColumn(m_strType.CompareNoCase(u"level2") == 0);
    if (ReadClosedKey(m_strParam, u"CODE=", value) && value.GetLength() >= 1) {
        // CURCODE is accepted alone or behind a two-character prefix.
        if (value.CompareNoCase(u"CURCODE") == 0 || value.Mid(2).CompareNoCase(u"CURCODE") == 0) {
            // The main frame's current security, as the other units follow it.
            if (CKeyboardDispatch* frame = PanelDispatch())
                if (!frame->m_strCurCode.IsEmpty())
                    ApplyStock(frame->m_strCurCode, frame->m_nCurMarket);
        } else {
            // The market as one digit, passed on unchanged; the code from the third character on.
            const WCHAR digit = value[0];
            // "1.600000" gives market 1 and code 600000; the second character is skipped unread. A
            // value that does not start with a digit sets no security.
            if (digit >= u'0' && digit <= u'9')
                ApplyStock(value.Mid(2), digit - u'0');
        }
    }
    if (ReadClosedKey(m_strParam, u"LOCKCODE=", value))
        m_bLock = value.IsEmpty() || value[0] != u'0';
    Layout();
    return 0;
}

// The security is noted before the m_bActive test, so one set while inactive is not lost. The
// shown pair changes only when the detail window gets the security too.
void CStockFenshiWnd::ApplyStock(const CString& code, int market)
{
    m_nLastMarket = market;
    m_strLastCode = code;
    if (!m_bActive)
        return;
    m_nShownMarket = market;
    m_strShownCode = code;
    m_strCode = code;
    m_wMarket = (WORD)market;
    m_detail.SetStock(code, market);
    if (m_detail.m_hWnd != 0)
        m_detail.Invalidate(FALSE);
}

LRESULT CStockFenshiWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SETSTOCK) {
        if (param == 0)
            return 1;
        const UNIT_SETSTOCK* s = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        // A locked unit still takes its first security and repeats of the one shown. A refused one
        // is not remembered either, so a later activation does not bring it up.
        if (m_bLock && !m_strShownCode.IsEmpty() && (s->nMarket != m_nShownMarket || s->strCode != m_strShownCode))
            return 1;
        ApplyStock(s->strCode, s->nMarket);
        return 1;
    }
    if (m_detail.m_hWnd != 0)
        m_detail.SendMessage(WM_UNITCOMMAND, id, param);
    return 1;
}

void CStockFenshiWnd::ProcessActivate2(bool active)
{
    if (active && m_bActive && !m_strLastCode.IsEmpty())
        ApplyStock(m_strLastCode, m_nLastMarket);
}

// The detail window receives its scroll bar before its own window is created. The closing Layout
// gives both their first real size, as they are created empty.
int CStockFenshiWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_scroll.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_detail.SetScrollBar(&m_scroll);
    m_detail.Create(AfxRegisterWndClass(CS_DBLCLKS, 0, (HBRUSH)::GetStockObject(BLACK_BRUSH)), u"Detail",
                    WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 1);
    Layout();
    return 0;
}

void CStockFenshiWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0)
        Layout();
}

void CStockFenshiWnd::Layout()
{
    if (m_hWnd == 0 || m_detail.m_hWnd == 0)
        return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    const int top = rc.top + kTitleHeight;
    // Heights are held at 0 or more for a client area lower than the title: a height of 300 leaves
    // 280 for the list.
    m_detail.MoveWindow(rc.left, top, std::max(0, rc.Width() - kBarWidth), std::max(0, rc.bottom - top));
    const int bar = m_scroll.GetWidth() > 0 ? m_scroll.GetWidth() : kBarWidth;
    m_scroll.SetHeight(std::max(0, rc.bottom - top));
    m_scroll.MoveWindow(rc.right - bar, top, bar, std::max(0, rc.bottom - top));
}

void CStockFenshiWnd::CustomDraw(CPaintDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    CRect title(rc.left, rc.top, rc.right, rc.top + kTitleHeight);
    dc->FillSolidRect(&title, RGB(48, 48, 48));
    CPen pen(PS_SOLID, 1, RGB(132, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&title);
    // The old brush and pen go back before the local pen is destroyed, since a pen must not be
    // deleted while selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight12);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(u"分时成交", &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(oldFont);
}
