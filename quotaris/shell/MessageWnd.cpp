/*
 * Lists message titles in a scrolling window and fetches them, and the text of a chosen title,
 * through the data engine. SetChannel empties the list and signals a worker thread, whose posted
 * message makes the window's own thread send the request. OnEngineData receives the reply and
 * fills the frame, which then tells the window to reset its scroll position and repaint. A text
 * goes to the other units in mode 2 and to a shared dialog in mode 3. InitMode must have made a
 * frame before requests can go out, and MessageListLock guards the items.
 */
#include "quotaris/shell/MessageWnd.h"

#include <algorithm>
#include <cstring>

#include "platform/Handles.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "quotaris/shell/InfoDataWnd.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/StockInfoDlg.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/WebHelpers.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"

namespace {
// {4464B430-EC00-427A-B3C2-AFDF5D532098}
constexpr GUID kMessageGuid = {0x4464B430, 0xEC00, 0x427A, {0xB3, 0xC2, 0xAF, 0xDF, 0x5D, 0x53, 0x20, 0x98}};
// Posted by the worker to the window, so that requests are made on the window's thread.
constexpr UINT WM_MESSAGE_WAKE = WM_USER + 1170;
// A plain number that already lies above WM_USER (1024), so it does not collide with system
// messages.
constexpr UINT WM_MESSAGE_STORE = 1169;
// One dialog shared by the message windows: GetInfoDialog creates it on first use and
// ReleaseMessageChannel destroys it.
CStockInfoDlg* g_pInfoDlg = nullptr;

// Converts a fixed-size GBK field that may lack a terminator. The text ends at the first zero
// byte, or at the field's size when there is none, so the read stays inside the field.
CString Bounded(const char* text, size_t size)
{
    const void* end = memchr(text, 0, size);
    return GbkToWide(text, end ? int(static_cast<const char*>(end) - text) : (int)size);
}

// Both exchange channels share one request type and are told apart by the market from
// MarketOfChannel. A channel without its own case uses its distance from 6001, so 6005 gives type
// 4.
int TypeOfChannel(int channel)
{
    switch (channel) {
    case 6001:
    case 6002: return REQTYPE_INFO_TITLES;
    case 6003: return REQTYPE_INFO_TITLES_4;
    case 6004: return REQTYPE_INFO_TITLES_2;
    default: return channel - 6001;
    }
}

WORD MarketOfChannel(int channel)
{
    return channel == 6001 ? (WORD)MARKET_WORD_SH : channel == 6002 ? (WORD)MARKET_WORD_SZ : 0;
}
} // namespace

// Prefers the application's lock and falls back to one created on first use, so lists also work
// without it. m_pNewsLock should not change while lists are in use, or callers would no longer
// meet on the same lock.
CCriticalSection& MessageListLock()
{
    if (theApp.m_pNewsLock != nullptr)
        return *theApp.m_pNewsLock;
    static CCriticalSection fallback;
    return fallback;
}

// ---- one item ----

CMessage::CMessage() = default;
CMessage::~CMessage() = default;

void CMessage::SetRecord(const MSGTITLEREC& record, CWnd* owner)
{
    m_rec = record;
    m_pOwner = owner;
}

CString CMessage::GetTitle() const
{
    const CString title = Bounded(m_rec.szTitle, sizeof m_rec.szTitle);
    // A record without a title still gets a visible, clickable row under a general exchange notice
    // heading.
    return title.IsEmpty() ? CString(u"交易所公告") : title;
}

CString CMessage::GetTag() const { return Bounded(m_rec.szTag, sizeof m_rec.szTag); }

bool CMessage::HitTest(CPoint point) { return m_rcHit.PtInRect(point) != 0; }

// Draws one row: date column, bullet, title, then the tag in what space is left. The rectangles it
// stores are what hit testing and hover repainting use later.
void CMessage::Draw(CDC* dc, int x, int y, int right)
{
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight14);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crDate);
    CString date;
    // Dates are packed as yyyymmdd and times as hhmmss: 20240315 and 93005 print as 03-15 09:30.
    date.Format(u"%02d-%02d %02d:%02d", m_rec.nDate / 100 % 100, m_rec.nDate % 100, m_rec.nTime / 10000,
                m_rec.nTime / 100 % 100);
    CRect cell(x, y, x + 150, y + MSG_ROW_HEIGHT);
    dc->DrawText(date, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const CRect region(x + 151, y, x + 751, y + MSG_ROW_HEIGHT);
    // Has to run before the tag is placed, because it sets m_rcHit and the tag starts one pixel to
    // the right of it.
    DrawTitle(dc, region);
    DrawBullet(dc, region, y + MSG_ROW_HEIGHT);
    dc->SetTextColor(m_bHover ? m_crHover : m_crTitle);
    m_rcTag.SetRect(m_rcHit.right + 1, y, right - 16, y + MSG_ROW_HEIGHT);
    // A long title or a narrow window can leave no room, and the tag is then skipped.
    if (m_rcTag.right > m_rcTag.left)
        dc->DrawText(GetTag(), &m_rcTag, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(oldFont);
}

void CMessage::DrawTitle(CDC* dc, const CRect& region)
{
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnWordHeight14);
    const CString title = GetTitle();
    CRect rc = region;
    rc.left += MSG_ROW_HEIGHT / 2;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_bHover ? m_crHover : m_crTitle);
    dc->DrawText(title, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const CSize size = dc->GetTextExtent(title);
    // Negative when the text is lower than the row, which pulls the hit area in towards the text.
    // Text 14 high in a row of 20 gives -3, so the area starts 3 below the row's top and ends 3
    // above its bottom.
    const int shrink = (size.cy - MSG_ROW_HEIGHT) / 2;
    // The width is capped at the title column, so the cut-off part of a long title does not react
    // to the mouse.
    m_rcHit.SetRect(rc.left, region.top - shrink, rc.left + std::min<int>(size.cx, region.right - rc.left),
                    region.bottom + shrink);
    dc->SelectObject(oldFont);
}

void CMessage::DrawBullet(CDC* dc, const CRect& region, int rowBottom)
{
    const int top = rowBottom - MSG_ROW_HEIGHT / 2;
    dc->FillSolidRect(region.left, top, 4, 4, m_crBullet);
}

// ---- the list ----

CMessageFrame::CMessageFrame(CWnd* owner) : m_pOwner(owner) {}

CMessageFrame::~CMessageFrame() { Clear(); }

// The frame owns what this returns and frees it with delete in Clear and SetMessages, so items
// must come from new.
CMessage* CMessageFrame::CreateMessage() { return new CMessage; }

void CMessageFrame::Clear()
{
    CSingleLock lock(&MessageListLock(), TRUE);
    for (CMessage* m : m_items)
        delete m;
    m_items.clear();
}

int CMessageFrame::GetCount()
{
    CSingleLock lock(&MessageListLock(), TRUE);
    return (int)m_items.size();
}

void CMessageFrame::SetChannel(int channel)
{
    CSingleLock lock(&MessageListLock(), TRUE);
    m_nChannel = channel;
}

// Replaces the whole list with copies of the records. A count of zero empties it without notifying
// the window.
void CMessageFrame::SetMessages(const MSGTITLEREC* records, int count)
{
    // The new items are built before the lock is taken, which keeps other threads waiting just for
    // the exchange.
    std::vector<CMessage*> fresh;
    for (int i = 0; i < count; ++i) {
        CMessage* m = CreateMessage();
        m->SetRecord(records[i], m_pOwner);
        fresh.push_back(m);
    }
    {
        CSingleLock lock(&MessageListLock(), TRUE);
        for (CMessage* m : m_items)
            delete m;
        // After the swap, fresh holds the old pointers, already deleted; its destructor frees the
        // array and does not touch them.
        m_items.swap(fresh);
    }
    // Sent after the lock is released. SendMessage waits for the window's thread, whose handler
    // calls GetCount and needs the same lock, so sending from another thread with the lock held
    // could deadlock.
    if (count > 0 && m_pOwner != nullptr && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(WM_MESSAGELIST_CHANGED);
}

void CMessageFrame::Draw(CDC* dc, const CRect& rect, int start)
{
    CSingleLock lock(&MessageListLock(), TRUE);
    // Rows scrolled out of view are not drawn and would keep their old rectangles, so clearing
    // them first stops HitTest from finding invisible titles.
    for (CMessage* m : m_items)
        m->m_rcHit.SetRectEmpty();
    // Whole rows that fit, limited by the items left: a height of 200 with rows of 20 and 25 items
    // from start 20 gives min(10, 5) = 5. A start past the end gives 0.
    const int rows = std::min(rect.Height() / MSG_ROW_HEIGHT, std::max((int)m_items.size() - start, 0));
    for (int i = 0; i < rows; ++i)
        m_items[(size_t)(start + i)]->Draw(dc, rect.left, rect.top + i * MSG_ROW_HEIGHT, rect.right);
}

// The pointer belongs to the list and is good until the next Clear or SetMessages, so callers
// should copy what they need at once.
CMessage* CMessageFrame::HitTest(CPoint point)
{
    CSingleLock lock(&MessageListLock(), TRUE);
    for (CMessage* m : m_items)
        if (m->HitTest(point))
            return m;
    return nullptr;
}

// Updates the hover flags and collects the areas whose look changed, both the row left and the row
// entered. The result tells whether dirty holds something, so it should be passed in empty.
bool CMessageFrame::Hover(CPoint point, std::vector<CRect>& dirty)
{
    CSingleLock lock(&MessageListLock(), TRUE);
    for (CMessage* m : m_items) {
        const bool over = m->HitTest(point);
        if (over != m->IsHovered()) {
            m->SetHover(over);
            dirty.push_back(m->m_rcHit);
            dirty.push_back(m->m_rcTag);
        }
    }
    return !dirty.empty();
}

// ---- the window ----

IMPLEMENT_DYNAMIC(CMessageWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CMessageWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_MESSAGELIST_CHANGED, &CMessageWnd::OnListChanged)
ON_MESSAGE(WM_VSCROLLBAR2, &CMessageWnd::OnVScrollBar2)
ON_MESSAGE(WM_MESSAGE_STORE, &CMessageWnd::OnStoreValue)
ON_MESSAGE(WM_MESSAGE_WAKE, &CMessageWnd::OnWorkerWake)
END_MESSAGE_MAP()

CMessageWnd::CMessageWnd() { m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

CMessageWnd::~CMessageWnd()
{
    // The flag is cleared before the event is set, so the worker finds it false when it wakes and
    // leaves its loop.
    m_bRunning = false;
    if (m_pWorker != nullptr) {
        SetEvent(m_hWake);
        WaitForSingleObject(m_pWorker->m_hThread, 15000);
        delete m_pWorker;
    }
    // Closed after the wait, because the worker itself waits on this handle.
    CloseHandle(m_hWake);
    delete m_pFrame;
}

GUID CMessageWnd::GetGUID() { return kMessageGuid; }

// Returns null without a main window or when creation fails. A failure resets the pointer, so a
// later call tries again.
CStockInfoDlg* CMessageWnd::GetInfoDialog()
{
    if (g_pInfoDlg == nullptr && AfxGetMainWnd() != nullptr) {
        g_pInfoDlg = new CStockInfoDlg(2, nullptr);
        if (!g_pInfoDlg->Create(IDD_STOCKINFO, nullptr)) {
            delete g_pInfoDlg;
            g_pInfoDlg = nullptr;
        }
    }
    return g_pInfoDlg;
}

void ReleaseMessageChannel()
{
    if (g_pInfoDlg != nullptr) {
        g_pInfoDlg->DestroyWindow();
        delete g_pInfoDlg;
        g_pInfoDlg = nullptr;
    }
}

// Swaps the frame for one that suits the mode. Modes other than 2 and 3 leave the window without a
// frame, which the other methods check for, and return false.
bool CMessageWnd::InitMode(int mode)
{
    delete m_pFrame;
    m_pFrame = nullptr;
    m_nMode = mode;
    if (mode == 2)
        m_pFrame = MakeNewsFrame(this);
    else if (mode == 3)
        m_pFrame = new CMessageFrame(this);
    return m_pFrame != nullptr;
}

int CMessageWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    ShowWindow(SW_SHOW);
    // Started suspended so that auto-delete is off before the thread can end. Otherwise MFC could
    // free the thread object that the destructor still waits on and deletes.
    m_pWorker = AfxBeginThread(&CMessageWnd::WorkerProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pWorker != nullptr) {
        m_pWorker->m_bAutoDelete = FALSE;
        m_pWorker->ResumeThread();
    }
    return 0;
}

void CMessageWnd::OnDestroy()
{
    // Asks the worker to stop but does not wait for it; the destructor does the waiting.
    m_bRunning = false;
    SetEvent(m_hWake);
    CBaseUnitWnd::OnDestroy();
}

// The worker only wakes the window: the window's thread sends the request and keeps its index.
UINT CMessageWnd::WorkerProc(LPVOID param)
{
    auto* self = static_cast<CMessageWnd*>(param);
    // The handle is copied once at the start, so the loop does not read the window object for it
    // later.
    const HWND hwnd = self->m_hWnd;
    for (;;) {
        if (theApp.m_hExitEvent && WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0)
            break;
        // The 200 ms limit brings the loop back to the exit event check even when nobody calls
        // Wake.
        if (WaitForSingleObject(self->m_hWake, 200) != WAIT_OBJECT_0)
            continue;
        if (!self->m_bRunning)
            break;
        ::PostMessageW(hwnd, WM_MESSAGE_WAKE, 0, 0);
    }
    return 0;
}

// The event resets itself, so several calls before the worker runs merge into one list request.
void CMessageWnd::Wake() { SetEvent(m_hWake); }

LRESULT CMessageWnd::OnWorkerWake(WPARAM, LPARAM)
{
    RequestList();
    return 0;
}

LRESULT CMessageWnd::OnStoreValue(WPARAM wParam, LPARAM)
{
    m_nStored = (int)wParam;
    return 0;
}

// Choosing the current channel again just takes the focus. A new one clears the list first, so the
// change message finds no items and the old titles disappear before the request is made.
void CMessageWnd::SetChannel(int channel)
{
    if (channel != m_nChannel) {
        m_nChannel = channel;
        if (m_pFrame != nullptr) {
            m_pFrame->SetChannel(channel);
            m_pFrame->Clear();
        }
        if (m_hWnd)
            SendMessage(WM_MESSAGELIST_CHANGED);
        Wake();
    }
    if (m_hWnd)
        SetFocus();
}

// Stores the security without loading it. RefreshStock has to follow, to look up the quote that a
// mode 3 request depends on, and then Wake, to ask for the list.
void CMessageWnd::SetStock(const CString& code, WORD market)
{
    m_strStockCode = code;
    m_wStockMarket = market;
}

void CMessageWnd::RefreshStock()
{
    // Zeroed first, so without a quote manager the market stays 0, which RequestList takes as
    // nothing to ask for.
    memset(&m_quote, 0, sizeof m_quote);
    if (CQuoteMng* mng = WebQuoteMng())
        mng->GetRecord(m_wStockMarket, m_strStockCode, m_quote, false);
    if (m_pFrame != nullptr)
        m_pFrame->Clear();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Mode 3 names the security by its market and cache index. Otherwise the channel's market is used
// with index 0, and that market is 0 for channels tied to no exchange.
void CMessageWnd::ToStock(_ReqDataMsg& msg)
{
    if (m_nMode == 3) {
        msg.stock.market = m_quote.market;
        msg.stock.index = m_quote.index;
    } else {
        msg.stock.market = MarketOfChannel(m_nChannel);
        msg.stock.index = 0;
    }
}

void CMessageWnd::RequestList()
{
    CRecvDataEngine* engine = WebEngine();
    if (engine == nullptr || m_pFrame == nullptr)
        return;
    _ReqDataMsg msg;
    if (m_nMode == 2) {
        msg.nType = TypeOfChannel(m_nChannel);
        ToStock(msg);
    } else {
        // Only a security in the quote cache is asked for.
        if (m_quote.market == 0)
            return;
        // The earlier request is withdrawn, so changing securities quickly does not leave old ones
        // waiting in the engine.
        if (m_nAskIndex >= 0)
            engine->DelReq(m_nAskIndex, false);
        msg.nType = CCommonFun::IsZhiShu(m_wStockMarket, m_strStockCode) ? REQTYPE_INFO_TITLES : REQTYPE_INFO_TITLES_1;
        ToStock(msg);
    }
    const int last = theApp.m_nQuoteDate;
    // The request covers a date range that ends at the quote date, with its start at an offset of
    // -180.
    const int first = CCommonFun::GetAppointDate(last, -180, CTime(theApp.GetServerTime()));
    msg.nKind = REQKIND_ONCE;
    msg.hWnd = m_hWnd;
    msg.nTimeOut = 60;
    msg.SetInt(24, first);
    msg.SetInt(28, last);
    // OnEngineData accepts replies to this index alone, so an answer to an older request is
    // ignored.
    m_nAskIndex = engine->Request(&msg, nullptr, true);
}

// Asks for the text behind one title by sending the whole title record back. It also takes over
// m_nAskIndex, so a list reply that arrives later under the old index is turned away.
void CMessageWnd::RequestText(const CMessage& item, bool forStock)
{
    CRecvDataEngine* engine = WebEngine();
    if (engine == nullptr || m_pFrame == nullptr)
        return;
    _ReqDataMsg msg;
    msg.nType = REQTYPE_INFO_CONTENT;
    msg.nKind = REQKIND_ONCE;
    msg.hWnd = m_hWnd;
    msg.nTimeOut = 60;
    if (forStock)
        ToStock(msg);
    // The kind byte at 24 came with the list, and the record follows it directly at 25. That
    // address is unaligned, hence the memcpy.
    msg.SetByte(24, m_pFrame->m_bContentKind);
    memcpy(reinterpret_cast<BYTE*>(&msg) + 25, &item.GetRecord(), sizeof(MSGTITLEREC));
    m_nAskIndex = engine->Request(&msg, nullptr, true);
}

// Returns -1 for data that is not this window's, and 0 once a reply has been taken, even if its
// content is dropped.
LRESULT CMessageWnd::OnEngineData(UINT type, LPARAM data)
{
    const BYTE* body = reinterpret_cast<const BYTE*>(data);
    CRecvDataEngine* engine = WebEngine();
    // Reads stay within the body delivered; a negative length is none.
    const long long available = engine != nullptr ? engine->GetNotifyLength() : -1;
    // Checked before the head is read, so a body of fewer than 7 bytes is not touched.
    if (body == nullptr || available < 7)
        return -1;
    const tv::ReplyHead head {body};
    if (head.AskIndex() != m_nAskIndex)
        return -1;
    // Relies on the title request types having consecutive numbers.
    if (type >= REQTYPE_INFO_TITLES && type <= REQTYPE_INFO_TITLES_4) {
        tv::MessageTitleList list;
        const tv::ReplyFit fit = tv::ReadMessageTitles(body, available, list);
        if (head.Status() == REQSTATUS_TIMEOUT || fit == tv::ReplyFit::Short || m_pFrame == nullptr)
            return 0;
        const int count = list.count;
        // An empty reply keeps the current titles and skips the log line below.
        if (count <= 0)
            return 0;
        if (fit == tv::ReplyFit::Lying) {
            QvLog("message list: a title list longer than its body was dropped");
            return 0;
        }
        const std::vector<MSGTITLEREC>& records = list.titles;
        // Kept because RequestText sends this kind back with a title, so it must be set before the
        // first text is requested.
        m_pFrame->m_bContentKind = list.contentKind;
        m_pFrame->SetMessages(records.data(), count);
        // Lists of type REQTYPE_INFO_TITLES_1, asked for a single security that is not an index,
        // wait for a click before a text is fetched.
        if (type != REQTYPE_INFO_TITLES_1) {
            // The first text comes with the list, as on a click but for no security.
            CMessage first;
            first.SetRecord(records[0], this);
            RequestText(first, false);
        }
        return 0;
    }
    if (type == REQTYPE_INFO_CONTENT) {
        tv::MessageTextReply text;
        const tv::ReplyFit fit = tv::ReadMessageText(body, available, text);
        if (head.Status() == REQSTATUS_TIMEOUT || fit == tv::ReplyFit::Short)
            return 0;
        if (text.texts == 0)
            return 0;
        if (fit == tv::ReplyFit::Lying) {
            QvLog("message list: a text longer than its body was dropped");
            return 0;
        }
        if (m_nMode == 2)
            CBaseUnitWnd::BroadcastCommand(UCMD_SHOWINFOTEXT, (LPARAM)text.record);
        else if (m_nMode == 3) {
            // Without a main window there is no dialog, and the text is dropped.
            if (CStockInfoDlg* dlg = GetInfoDialog())
                dlg->ShowMessageRecord(u"", text.record);
        }
        return 0;
    }
    return 0;
}

LRESULT CMessageWnd::OnListChanged(WPARAM, LPARAM)
{
    // A start row from the old list could lie past the end of the new one.
    m_nStart = 0;
    UpdateScrollBar();
    Invalidate(FALSE);
    return 0;
}

void CMessageWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // A minimised window reports a size of zero; the old page size is kept then. Division counts
    // whole rows, so a height of 210 with rows of 20 gives 10.
    if (cx > 0 && cy > 0)
        m_nPage = cy / MSG_ROW_HEIGHT;
    UpdateScrollBar();
}

void CMessageWnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || !m_pScroll->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // The track is the client height less twice the bar's width.
    const int track = client.Height() - 2 * m_pScroll->GetWidth();
    const int n = m_pFrame != nullptr ? m_pFrame->GetCount() : 0;
    if (n > 0) {
        m_pScroll->SetCount(n);
        if (m_nPage < n) {
            // The thumb shows the visible share of the list: a track of 300 with 10 of 50 rows
            // gives 60. With 500 rows the share would be 6, so the minimum of 10 applies.
            m_pScroll->SetThumbLength(std::max(track * m_nPage / n, 10));
            m_pScroll->SetPageSize(m_nPage);
        }
        m_pScroll->UpdateThumbPosition(m_nStart);
    } else {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
    }
}

void CMessageWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client, meet;
    GetClientRect(&client);
    // Skips a paint that misses the client area, but an empty paint rectangle still draws the
    // whole window.
    if (!meet.IntersectRect(&dc.m_ps.rcPaint, &client) && !IsRectEmpty(&dc.m_ps.rcPaint))
        return;
    // Drawn to a memory bitmap and copied in one go, so the black background does not flicker
    // through.
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(&client, RGB(0, 0, 0));
    if (m_nMode == 2) {
        CBrush frame(RGB(132, 0, 0));
        mem.FrameRect(&client, &frame);
    }
    if (m_pFrame != nullptr)
        m_pFrame->Draw(&mem, client, m_nStart);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap has to be out of the device context before its destructor runs, which happens
    // ahead of the context's.
    mem.SelectObject(old);
}

void CMessageWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pFrame != nullptr) {
        std::vector<CRect> dirty;
        if (m_pFrame->Hover(point, dirty))
            for (const CRect& rc : dirty)
                InvalidateRect(&rc, FALSE);
        // Remembered for OnSetCursor, which picks the hand or the arrow from it.
        m_bOverTitle = m_pFrame->HitTest(point) != nullptr;
    }
    CBaseUnitWnd::OnMouseMove(flags, point);
}

BOOL CMessageWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(0, m_bOverTitle ? IDC_HAND : IDC_ARROW));
    // TRUE ends the cursor handling here, so the default does not put its own cursor back.
    return TRUE;
}

void CMessageWnd::OnLButtonDown(UINT, CPoint point)
{
    // Takes the focus so that the arrow and page keys reach the list.
    SetFocus();
    if (m_pFrame == nullptr)
        return;
    CMessage* item = m_pFrame->HitTest(point);
    if (item == nullptr)
        return;
    // Copied because a new list deletes its predecessor's items.
    const CMessage copy = *item;
    RequestText(copy);
}

// Common end of the scrolling commands: m_nStart must already be set and within range, as it is
// not checked here.
void CMessageWnd::Moved()
{
    if (m_pScroll != nullptr && m_pScroll->m_hWnd)
        m_pScroll->UpdateThumbPosition(m_nStart);
    Invalidate(FALSE);
}

void CMessageWnd::LineDown()
{
    const int count = m_pFrame != nullptr ? m_pFrame->GetCount() : 0;
    // Stops at the last full page: 25 items and a page of 10 allow a start of at most 15. A list
    // shorter than the page stays at 0.
    m_nStart = std::min(m_nStart + 1, std::max(count - m_nPage, 0));
    Moved();
}

void CMessageWnd::LineUp()
{
    m_nStart = std::max(m_nStart - 1, 0);
    Moved();
}

void CMessageWnd::PageDown()
{
    const int count = m_pFrame != nullptr ? m_pFrame->GetCount() : 0;
    // A whole page forward with the same limit: from row 12 of 25 with a page of 10 it goes to 15,
    // not 22.
    m_nStart = std::min(m_nStart + m_nPage, std::max(count - m_nPage, 0));
    Moved();
}

void CMessageWnd::PageUp()
{
    m_nStart = std::max(m_nStart - m_nPage, 0);
    Moved();
}

// Unlike the line and page steps, this accepts a start beyond the last full page, so the last item
// can stand alone at the top. Rows outside the list are ignored.
void CMessageWnd::GoToRow(int row)
{
    const int count = m_pFrame != nullptr ? m_pFrame->GetCount() : 0;
    if (row >= 0 && row < count) {
        m_nStart = row;
        Moved();
    }
}

void CMessageWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int count = m_pFrame != nullptr ? m_pFrame->GetCount() : 0;
    switch (key) {
    case VK_PRIOR: PageUp(); break;
    case VK_NEXT: PageDown(); break;
    case VK_END:
        m_nStart = std::max(count - m_nPage, 0);
        Moved();
        break;
    case VK_HOME:
        m_nStart = 0;
        Moved();
        break;
    case VK_UP: LineUp(); break;
    case VK_DOWN: LineDown(); break;
    default: break;
    }
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

BOOL CMessageWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    // Just the sign of the delta counts, so one wheel message moves one row however far the wheel
    // turned.
    if (delta <= 0)
        LineDown();
    else
        LineUp();
    return TRUE;
}

// Code 5 moves down and 4 moves up, by a line when lParam is 1 and by a page otherwise. With code
// 6, lParam is the row to put at the top.
LRESULT CMessageWnd::OnVScrollBar2(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 5)
        lParam == 1 ? LineDown() : PageDown();
    else if (wParam == 4)
        lParam == 1 ? LineUp() : PageUp();
    else if (wParam == 6)
        GoToRow((int)lParam);
    return 0;
}
