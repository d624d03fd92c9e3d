/*
 * Fills the units of a page with consecutive stocks of the main frame's list and keeps one engine
 * request for them. OnStyleInitial and the paging keys lead to ShowPage, which asks the frame for
 * a run of stocks, hands one to each unit, stores them in m_stocks and has RenewRequest replace
 * the request. The position and the fresh flag decide where the next page starts. The start
 * position is shared by all helpers and stays in force until it is set again.
 */
#include "quotaris/quotes/MultiHelper.h"

#include <cstring>

#include "panehost/PanehostDoc.h"
#include "platform/Guid.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "tickvault/EngineKinds.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"

IMPLEMENT_DYNCREATE(CMultiHelper, CPanehostHelper)

namespace {

// The ANSI style name of a multi-stock grid ("3x3股同列").
const UINT kChangeStyle = 1154;

const char16_t kIntradayGuid[] = u"{E6E7F97F-7979-4265-ACDD-4DAFE67190A8}";

CMultiUnitAccess g_defaultAccess;
CMultiUnitAccess* g_access = nullptr;
int g_startPosition = 0;

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

// The main frame's parts (all null while the main window is not the program's frame).
UnitFrame Frame() { return UnitServices().FrameOf(AfxGetMainWnd()); }

} // namespace

bool CMultiUnitAccess::IsIntraday(CBaseUnitWnd* unit)
{
    // The text is parsed once, on the first call, and the result is kept for later comparisons.
    static GUID intraday = [] {
        GUID g {};
        QvGuidFromString(kIntradayGuid, &g);
        return g;
    }();
    if (unit == nullptr)
        return false;
    const GUID g = unit->GetGUID();
    return std::memcmp(&g, &intraday, sizeof g) == 0;
}

void CMultiUnitAccess::SetCompact(CBaseUnitWnd* unit)
{
    // The unit's own set-up keys: the title line of the grid form.
    unit->Init(u"TITLE=1;");
}

void CMultiUnitAccess::SetStock(CBaseUnitWnd* unit, const CString& code, int market)
{
    UNIT_SETSTOCK record;
    record.strCode = code;
    record.nMarket = market;
    // The record lives on this stack frame, so the unit may use the pointer only during the call.
    unit->ProcessCommand(UCMD_SETSTOCK, (LPARAM)&record);
}

CMultiHelper::CMultiHelper() = default;

CMultiHelper::~CMultiHelper()
{
    // An index of -1 means that no request stands. DelReq gets true where the page goes away and
    // false where RenewRequest puts a new request in its place.
    if (m_nAskIndex != -1)
        if (CRecvDataEngine* engine = Engine())
            engine->DelReq(m_nAskIndex, true);
}

void CMultiHelper::SetStartPosition(int position) { g_startPosition = position > 0 ? position : 0; }

int CMultiHelper::StartPosition() { return g_startPosition; }

CMultiUnitAccess& CMultiHelper::Units() { return g_access != nullptr ? *g_access : g_defaultAccess; }

GUID CMultiHelper::GetGUID()
{
    GUID g {};
    QvGuidFromString(u"{609D3186-D4BD-471B-A536-0C9401F32FD7}", &g);
    return g;
}

void CMultiHelper::ProcessActivate2(bool activate)
{
    if (!activate && m_nAskIndex != -1)
        if (CRecvDataEngine* engine = Engine())
            engine->DelReq(m_nAskIndex, true);
}

void CMultiHelper::BuildRequest(const stockDefine* stocks, int count, _ReqDataMsg& msg)
{
    msg = _ReqDataMsg();
    // The bound keeps the two tables apart: 16 market words of two bytes fill offsets 32 to 63,
    // and the indices start at 64. A 17th market word would overwrite the first index. Stock 3 has
    // its market at 38 and its index at 70.
    if (count > MULTI_MAX_STOCKS)
        count = MULTI_MAX_STOCKS;
    if (count < 0)
        count = 0;
    msg.nType = REQTYPE_LISTPUSH;
    msg.nKind = REQKIND_STANDING;
    msg.hWnd = 0;
    msg.SetInt(20, 60);
    msg.SetInt(24, 10);
    msg.SetInt(28, count);
    for (int i = 0; i < count; ++i) {
        msg.SetWord(32 + 2 * i, stocks[i].market);
        msg.SetWord(64 + 2 * i, (uint16_t)stocks[i].index);
    }
}

void CMultiHelper::RenewRequest()
{
    CRecvDataEngine* engine = Engine();
    // The old request is withdrawn while its index is still known. The index then goes to -1, so
    // that without an engine the helper does not hold on to a dead one. The message is built in
    // either case.
    if (m_nAskIndex != -1 && engine != nullptr)
        engine->DelReq(m_nAskIndex, false);
    m_nAskIndex = -1;
    BuildRequest(m_stocks, m_nCount, m_lastRequest);
    if (engine != nullptr)
        m_nAskIndex = engine->Request(&m_lastRequest, nullptr, true);
}

int CMultiHelper::PageSize() const
{
    const int units = m_pDoc != nullptr ? m_pDoc->GetBaseUnitWndCount() : 0;
    // The limit is the size of m_stocks, which ShowPage fills.
    return units < MULTI_MAX_STOCKS ? units : MULTI_MAX_STOCKS;
}

bool CMultiHelper::ShowPage(int start)
{
    const UnitFrame frame = Frame();
    const int n = PageSize();
    if (frame.keys == nullptr || n <= 0)
        return false;
    CArray<stockDefine> list;
    const int last =
        frame.quotes->GetStockListByType(frame.keys->m_nListKind, frame.keys->m_nListParam, start, n, list);
    // Nothing has been changed up to here, so a failed call leaves units, request, position and
    // fresh flag as they were.
    if (last < 0)
        return false;
    int shown = 0;
    for (int i = 0; i < n && i < list.GetSize(); ++i) {
        CBaseUnitWnd* unit = m_pDoc->GetBaseUnitWnd(i);
        if (unit == nullptr)
            continue;
        const stockDefine& s = list[i];
        // The code may fill its field without a terminator, so its length is bounded by the field.
        // Units beyond the end of a short list keep the stock they had.
        Units().SetStock(unit, CString(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code)))), s.market);
        m_stocks[shown++] = s;
    }
    m_nCount = shown;
    RenewRequest();
    m_nPosition = last;
    m_bFresh = false;
    return true;
}

LRESULT CMultiHelper::ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_KEYDOWN && (wParam == VK_NEXT || wParam == VK_PRIOR)) {
        // The position is the last stock shown; after a restart the first page starts at it.
        // Pages follow one another without overlap and wrap at the list's ends.
        const int n = PageSize();
        // With nine units and stocks 0 to 8 shown, the position is 8 and Page Down starts at 9.
        // From stocks 9 to 17, Page Up starts at 17 - 8 - 9 = 0. A start below zero is left to the
        // list call to wrap.
        if (wParam == VK_NEXT)
            ShowPage(m_bFresh ? m_nPosition : m_nPosition + 1);
        else
            ShowPage(m_nPosition - (m_bFresh ? 0 : m_nCount - 1) - n);
        return 1;
    }
    if (id == WM_LBUTTONDBLCLK) {
        // The casts to short keep the sign of negative coordinates.
        const CPoint point((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        CBaseUnitWnd* unit = m_pDoc != nullptr ? m_pDoc->GetBaseUnitWnd(point) : nullptr;
        if (unit == nullptr || !Units().IsIntraday(unit))
            return CPanehostHelper::ProcessMessage(id, wParam, lParam);
        // The unit shows the stock the helper gave it, in unit order.
        for (int i = 0; i < m_pDoc->GetBaseUnitWndCount() && i < m_nCount; ++i)
            if (m_pDoc->GetBaseUnitWnd(i) == unit) {
                const stockDefine& s = m_stocks[i];
                if (CKeyboardDispatch* frame = Frame().keys)
                    frame->ExecuteKeyboardCommand(
                        2, s.market, CString(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code)))), nullptr);
                break;
            }
        return 1;
    }
    if (id == kChangeStyle) {
        if (m_pDoc != nullptr && wParam != 0)
            m_pDoc->ChangeStyle(CString(CStringA(reinterpret_cast<const char*>(wParam))));
        return 1;
    }
    if (id == WM_HELPER_RESTARTPAGING) {
        // Only the state is reset; the stocks on screen stay until the next paging key, and Page
        // Down then starts at 0.
        m_nPosition = 0;
        m_bFresh = true;
        return 1;
    }
    return CPanehostHelper::ProcessMessage(id, wParam, lParam);
}

void CMultiHelper::OnStyleInitial()
{
    CPanehostHelper::OnStyleInitial();
    m_nPosition = g_startPosition;
    if (m_pDoc == nullptr)
        return;
    const int n = m_pDoc->GetBaseUnitWndCount();
    for (int i = 0; i < n; ++i)
        if (CBaseUnitWnd* unit = m_pDoc->GetBaseUnitWnd(i); unit != nullptr && Units().IsIntraday(unit))
            Units().SetCompact(unit);
    // Set before ShowPage, which clears it on success. If the list gives nothing yet, the next
    // Page Down tries the same start again instead of skipping a stock.
    m_bFresh = true;
    ShowPage(m_nPosition);
}
