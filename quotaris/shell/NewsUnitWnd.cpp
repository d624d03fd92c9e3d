/*
 * Hosts a message list beside a vertical scroll bar and lays out its rows with fixed news columns.
 * Init reads the list mode from the unit's parameter, and ProcessCommand passes a changed security
 * or channel on to the list. The list and the scroll bar hold pointers to each other, linked in
 * OnCreate, and OnSize divides the client area between them. The frame draws the visible rows
 * under the program-wide list lock.
 */
#include "quotaris/shell/NewsUnitWnd.h"

#include <algorithm>

#include "platform/Crt.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"

namespace {
// {46816708-68DA-49D8-B21E-DB425DC008C6}
constexpr GUID kNewsGuid = {0x46816708, 0x68DA, 0x49D8, {0xB2, 0x1E, 0xDB, 0x42, 0x5D, 0xC0, 0x08, 0xC6}};
} // namespace

CMessageFrame* MakeNewsFrame(CWnd* owner) { return new CNewsMsgFrame(owner); }

// ---- rows ----

CNewsMessage::CNewsMessage()
{
    m_crBullet = RGB(225, 225, 225);
    m_crHover = RGB(225, 225, 225);
}

// The title gets a 500-pixel column starting 151 pixels into the row. The packed date 20240315 and
// time 93005 print as "2024-03-15 09:30", right-aligned to end 150 pixels before the row's right
// end.
void CNewsMessage::Draw(CDC* dc, int x, int y, int right)
{
    const CRect region(x + 151, y, x + 651, y + MSG_ROW_HEIGHT);
    DrawTitle(dc, region);
    DrawBullet(dc, region, y + MSG_ROW_HEIGHT);
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight14);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crDate);
    CString date;
    date.Format(u"%d-%02d-%02d %02d:%02d", m_rec.nDate / 10000, m_rec.nDate / 100 % 100, m_rec.nDate % 100,
                m_rec.nTime / 10000, m_rec.nTime / 100 % 100);
    m_rcTag.SetRect(x, y, right - 150, y + MSG_ROW_HEIGHT);
    dc->DrawText(date, &m_rcTag, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(oldFont);
}

CMessage* CNewsMsgFrame::CreateMessage() { return new CNewsMessage; }

// The row ends 100 pixels before the rectangle's right edge but is at least 850 from its left:
// from left 0, a right edge of 1200 gives 1100, and 900 gives 850.
int CNewsMsgFrame::RowRight(const CRect& rect)
{
    return rect.right - rect.left - 100 > 850 ? rect.right - 100 : rect.left + 850;
}

void CNewsMsgFrame::Draw(CDC* dc, const CRect& rect, int start)
{
    CSingleLock lock(&MessageListLock(), TRUE);
    // Every hit rectangle is emptied first, so a row scrolled out of view keeps no stale one.
    for (CMessage* m : m_items)
        m->m_rcHit.SetRectEmpty();
    // A height of 212 has room for 10 rows; with 25 items and start 20, 5 are drawn. A start past
    // the end gives 0.
    const int rows = std::min((rect.Height() - 2) / MSG_ROW_HEIGHT, std::max((int)m_items.size() - start, 0));
    const int right = RowRight(rect);
    for (int i = 0; i < rows; ++i)
        m_items[(size_t)(start + i)]->Draw(dc, rect.left + 100, rect.top + 2 + i * MSG_ROW_HEIGHT, right);
}

// ---- the unit ----

IMPLEMENT_DYNCREATE(CNewsUnitWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CNewsUnitWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CNewsUnitWnd::CNewsUnitWnd() = default;
CNewsUnitWnd::~CNewsUnitWnd() = default;

GUID CNewsUnitWnd::GetGUID() { return kNewsGuid; }

BOOL CNewsUnitWnd::Init(LPCWSTR param)
{
    CBaseUnitWnd::Init(param);
    const int key = m_strParam.Find(u"MSGTYPE=");
    if (key >= 0) {
        // The value needs its closing semicolon: "MSGTYPE=3;" gives 3, while without one the
        // default mode stays.
        const int end = m_strParam.Find(u';', key + 8);
        if (end >= 0)
            m_nMode = _wtoi(m_strParam.Mid(key + 8, end - key - 8));
    }
    m_list.InitMode(m_nMode);
    return TRUE;
}

LRESULT CNewsUnitWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_SETSTOCK) {
        const auto* s = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        if (s == nullptr || (s->strCode == m_list.GetCode() && (WORD)s->nMarket == m_list.GetStockMarket()))
            return 0;
        m_list.SetStock(s->strCode, (WORD)s->nMarket);
        // An inactive unit just remembers the new security and sends no refresh.
        if (m_bActive) {
            m_list.RefreshStock();
            m_list.Wake();
        }
        return 1;
    }
    if (id == UCMD_NEWSCHANNEL && param != 0) {
        m_list.SetChannel(*reinterpret_cast<const int*>(param));
        return 1;
    }
    return 0;
}

void CNewsUnitWnd::CustomDraw(CPaintDC*) {}

int CNewsUnitWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(0, IDC_ARROW), 0, 0);
    m_list.CreateEx(0, cls, u"MessageList", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);
    m_list.StyleChange(true);
    m_list.ProcessActivate(true);
    m_scroll.Create(u"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_scroll.SetTarget(&m_list);
    m_list.m_pScroll = &m_scroll;
    return 0;
}

void CNewsUnitWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    GetClientRect(&m_rcClient);
    if (m_rcClient.IsRectEmpty())
        return;
    const int w = m_scroll.GetWidth();
    if (m_list.m_hWnd)
        m_list.MoveWindow(m_rcClient.left, m_rcClient.top, m_rcClient.Width() - w, m_rcClient.Height());
    // Both windows are checked because a size message can arrive before OnCreate has made them.
    if (m_scroll.m_hWnd) {
        m_scroll.SetHeight(m_rcClient.Height());
        m_scroll.MoveWindow(m_rcClient.right - w, m_rcClient.top, w, m_rcClient.Height());
    }
    // The scroll bar is updated last, once the list has its new height.
    m_list.UpdateScrollBar();
}
