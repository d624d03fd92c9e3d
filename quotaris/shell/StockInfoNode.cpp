/*
 * Runs a scrolling ticker over a circular, doubly linked list of text and stock nodes, each drawn
 * once into a bitmap of its own. A timer tick or a paint enters ScrollStep, which moves the offset
 * into the current node by one pixel, places the node pictures along the strip and then either
 * scrolls the window or redraws it whole. The list and its current node are held by the
 * application object and used under the list's recursive lock. A node must be measured before it
 * is rendered, because its width and height size the bitmap. Nodes keep plain pointers to the
 * window's fonts, so new fonts must be followed by a new measuring.
 */
#include "quotaris/shell/StockInfoNode.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "panehost/Markup.h"
#include "platform/Crt.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "platform/Saturate.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

namespace {

const COLORREF kBack = RGB(39, 36, 47);

enum
{
    TIMER_FAVORITES = 1,
    TIMER_SCROLL = 2,
    TIMER_IDLE = 3,
};

// Switches the system's font smoothing on for a drawing and restores it.
class SmoothFonts
{
public:
    SmoothFonts()
    {
        ::SystemParametersInfo(SPI_GETFONTSMOOTHING, 0, &m_old, 0);
        if (!m_old)
            ::SystemParametersInfo(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
    }
    ~SmoothFonts()
    {
        if (!m_old)
            ::SystemParametersInfo(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0);
    }

private:
    // Starts as TRUE so that a failed query leaves the setting alone, both here and in the
    // destructor. The setting is system-wide, not per device context.
    BOOL m_old = TRUE;
};

// A missing font or empty text counts as 0, the same rule the drawing in Render follows, so the
// two agree on the layout.
int TextWidth(CDC* dc, CFont* font, const CString& text)
{
    if (font == nullptr || text.IsEmpty())
        return 0;
    CFont* old = dc->SelectObject(font);
    const int cx = dc->GetTextExtent(text).cx;
    dc->SelectObject(old);
    return cx;
}

// The parts of a stock node's line, as measured and drawn.
struct StockLine
{
    bool cached = false;
    CString name;        // the record's name, or the code when not cached
    int asciiPrefix = 0; // leading name characters below 0x7F (at most 8)
    CString price, percent, volume;
    float changeRatio = 0;
};

// Measure and Render each read the quote afresh: the picture shows the figures of its rendering,
// while its width stays as last measured.
StockLine ReadStockLine(const STOCKINFONODE& node)
{
    StockLine line;
    QUOTEREC rec {};
    CQuoteMng* quotes = GetTickerQuotes();
    line.cached = quotes != nullptr && quotes->GetRecord(node.m_wMarket, node.m_szCode, rec, false);
    if (!line.cached) {
        line.name = node.m_szCode;
        line.price = line.percent = line.volume = u"----";
        return line;
    }
    // The name is read within its field, never cutting a double-byte character.
    int n = 0;
    while (n < (int)sizeof(rec.name) && rec.name[n] != 0)
        ++n;
    int bytes = 0;
    for (int i = 0; i < n;) {
        // A byte from 0x81 up starts a two-byte character; as the last byte of the field it gives
        // step 0 and ends the name. For one ASCII byte, one pair and a lone lead byte, bytes goes
        // 1, then 3, and stops there.
        const int step = (BYTE)rec.name[i] >= 0x81 && i + 1 < n ? 2 : ((BYTE)rec.name[i] >= 0x81 ? 0 : 1);
        if (step == 0)
            break;
        i += step;
        bytes = i;
    }
    line.name = CString(CStringA(rec.name, bytes));
    // These are single-byte characters, so the byte count also serves as a character count when
    // Render splits the wide string.
    while (line.asciiPrefix < std::min(8, bytes) && (BYTE)rec.name[line.asciiPrefix] < 0x7F)
        ++line.asciiPrefix;
    line.price.Format(u"%.2f", rec.latest);
    // The ratio is a fraction: 0.0123 is shown as 1.23%.
    line.percent.Format(u"%.2f%%", rec.changeRatio * 100.0);
    const bool whole =
        CCommonFun::IsZhiShu(node.m_wMarket, node.m_szCode) || CCommonFun::IsZhaiQuan(node.m_wMarket, node.m_szCode);
    // Codes that IsZhiShu or IsZhaiQuan accepts show the stored volume; for others it is divided
    // by 100 with the remainder dropped, so 12345 becomes 123.
    const uint32_t volume = whole ? rec.volume : rec.volume / 100;
    line.volume.Format(u"%d", qv::SaturateCast<int>(volume));
    line.changeRatio = rec.changeRatio;
    return line;
}

} // namespace

CQuoteMng* GetTickerQuotes() { return CTickvaultContext::GetQuoteMng(); }

// ---- nodes ----

STOCKINFONODE::~STOCKINFONODE() { Release(); }

// Sets the size only. A picture already rendered keeps its old dimensions until it is released,
// which is why ResizeAll releases and renders visible nodes again.
void STOCKINFONODE::Measure(CDC* dc, int height)
{
    m_nHeight = height;
    if (IsStock()) {
        const StockLine line = ReadStockLine(*this);
        const int name = line.cached ? TextWidth(dc, m_pMainFont, line.name) : TextWidth(dc, m_pValueFont, line.name);
        // The fixed parts add up to height + 52. Render starts the figures at height + name + 12
        // and adds five gaps of 4, so with the name as wide as measured here, 20 pixels stay free
        // before the next node.
        m_nWidth = height + 28 + name + TextWidth(dc, m_pMainFont, u"最新") + 8 +
                   TextWidth(dc, m_pValueFont, line.price) + TextWidth(dc, m_pMainFont, u"涨跌") + 8 +
                   TextWidth(dc, m_pValueFont, line.percent) + TextWidth(dc, m_pMainFont, u"总手") + 8 +
                   TextWidth(dc, m_pValueFont, line.volume);
        return;
    }
    // Every other kind is measured as text; kinds outside 1-6 are never drawn.
    m_nWidth = IsText() ? height + TextWidth(dc, m_pMainFont, m_strText) + 24 : 0;
}

void STOCKINFONODE::Release()
{
    // The device context goes first, because a bitmap cannot be deleted while it is selected into
    // one.
    if (m_pDC != nullptr) {
        m_pDC->DeleteDC();
        delete m_pDC;
        m_pDC = nullptr;
    }
    if (m_pBitmap != nullptr) {
        m_pBitmap->DeleteObject();
        delete m_pBitmap;
        m_pBitmap = nullptr;
    }
    m_bRendered = 0;
    m_bVisible = 0;
}

void STOCKINFONODE::Render(CDC* dc)
{
    // A finished picture is reused until Release, so a stock's figures stand still while it
    // crosses the strip.
    if (m_bRendered && m_pDC != nullptr)
        return;
    Release();
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    m_pDC = new CDC;
    m_pDC->CreateCompatibleDC(dc);
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(dc, m_nWidth, m_nHeight);
    m_pDC->SelectObject(m_pBitmap);
    static std::atomic<unsigned> pictures {0};
    // Each rendering gets a new number, which the strip's pieces carry, so a node drawn again can
    // be told from the picture already on screen.
    m_nPicture = ++pictures;
    SmoothFonts smooth;
    m_pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, kBack);
    m_pDC->SetBkMode(TRANSPARENT);
    CImageList& bullets = theApp.m_ilInfoBullets;
    const int h = m_nHeight;
    if (IsText()) {
        if (bullets.GetSafeHandle() != 0)
            bullets.Draw(m_pDC, 1, CPoint(4, 4), ILD_TRANSPARENT);
        CFont* old = m_pMainFont != nullptr ? m_pDC->SelectObject(m_pMainFont) : nullptr;
        m_pDC->SetTextColor(m_crText);
        CRect rc(h + 8, 0, m_nWidth, h);
        m_pDC->DrawText(m_strText, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old != nullptr)
            m_pDC->SelectObject(old);
    } else if (IsStock()) {
        if (bullets.GetSafeHandle() != 0)
            bullets.Draw(m_pDC, 0, CPoint(4, 4), ILD_TRANSPARENT);
        const StockLine line = ReadStockLine(*this);
        int x = h + 8;
        // Draws at the current x, which it captures by reference, and returns the width used
        // without advancing; the caller moves x on.
        auto part = [&](CFont* font, const CString& text, COLORREF colour) {
            if (font == nullptr || text.IsEmpty())
                return 0;
            CFont* old = m_pDC->SelectObject(font);
            const int w = m_pDC->GetTextExtent(text).cx;
            m_pDC->SetTextColor(colour);
            CRect rc(x, 0, x + w, h);
            m_pDC->DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            m_pDC->SelectObject(old);
            return w;
        };
        const COLORREF yellow = RGB(255, 255, 0);
        int nameWidth = 0;
        if (line.cached) {
            const int w1 = part(m_pPrefixFont, line.name.Left(line.asciiPrefix), yellow);
            x += w1;
            nameWidth = w1 + part(m_pMainFont, line.name.Mid(line.asciiPrefix), yellow);
        } else {
            nameWidth = part(m_pValueFont, line.name, yellow);
        }
        // Counted afresh from the left edge, not from the x the prefix moved: the name begins at h
        // + 8, so the figures follow it after 4 pixels.
        x = h + nameWidth + 12;
        const COLORREF rise = CCommonFun::GetColor(line.changeRatio);
        const COLORREF cyan = RGB(0, 255, 255);
        x += part(m_pMainFont, u"最新", rise) + 4;
        x += part(m_pValueFont, line.price, rise) + 4;
        x += part(m_pMainFont, u"涨跌", rise) + 4;
        x += part(m_pValueFont, line.percent, rise) + 4;
        x += part(m_pMainFont, u"总手", cyan) + 4;
        part(m_pValueFont, line.volume, cyan);
    }
    m_bRendered = 1;
}

// ---- the ring ----

CStockInfoNodeList::~CStockInfoNodeList()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pTail != nullptr)
        m_pTail->m_pNext = nullptr; // open the ring at the tail
    for (STOCKINFONODE* node = m_pHead; node != nullptr;) {
        STOCKINFONODE* next = node->m_pNext;
        delete node;
        node = next;
    }
    m_pHead = m_pTail = nullptr;
    // The pointer would otherwise keep the address of a deleted node; when it is null, ScrollStep
    // starts from the list's head.
    if (theApp.m_pCurInfoNode != nullptr)
        theApp.m_pCurInfoNode = nullptr;
}

// Position -1 appends; position p inserts after the p-th node counted from 0, so the head is never
// displaced. In a ring A, B, C, position 0 gives A, N, B, C, and position 2 puts N after C and
// makes it the tail. An empty ring ignores the position. The ring owns the node from here on and
// deletes it in its destructor.
void CStockInfoNodeList::InsertAt(STOCKINFONODE* node, int position)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pHead == nullptr) {
        m_pHead = m_pTail = node;
        node->m_pNext = node->m_pPrev = node;
        return;
    }
    STOCKINFONODE* after = m_pTail;
    if (position != -1) {
        after = m_pHead;
        for (int i = 0; i < position; ++i)
            after = after->m_pNext;
    }
    // The new node's links are set first and after->m_pNext is overwritten last, since the old
    // successor is still needed until then. With a single node, that successor is the node itself.
    node->m_pPrev = after;
    node->m_pNext = after->m_pNext;
    after->m_pNext->m_pPrev = node;
    after->m_pNext = node;
    if (after == m_pTail)
        m_pTail = node;
}

STOCKINFONODE* CStockInfoNodeList::AddTextNode(CDC* dc, CFont* font, int height, int kind, int channel, COLORREF colour,
                                               const CString& text, const CString& link, int position)
{
    STOCKINFONODE* node = new STOCKINFONODE;
    node->m_nKind = kind;
    node->m_nChannel = channel;
    node->m_crText = colour;
    node->m_strText = text;
    node->m_strLink = link;
    node->m_pMainFont = font;
    // Measured before it joins the ring, so no one walking the ring meets it without its width.
    node->Measure(dc, height);
    InsertAt(node, position);
    return node;
}

STOCKINFONODE* CStockInfoNodeList::AddStockNode(CDC* dc, CFont* main, CFont* prefix, CFont* value, CFont* small,
                                                int height, WORD market, const CString& code)
{
    STOCKINFONODE* node = new STOCKINFONODE;
    node->m_nKind = INFONODE_STOCK;
    node->m_wMarket = market;
    // At most six characters are kept, so the closing zero lands at index 6 at the furthest.
    const int n = std::min(code.GetLength(), 6);
    for (int i = 0; i < n; ++i)
        node->m_szCode[i] = code[i];
    node->m_szCode[n] = 0;
    node->m_pMainFont = main;
    node->m_pPrefixFont = prefix;
    node->m_pValueFont = value;
    node->m_pSmallFont = small;
    node->Measure(dc, height);
    InsertAt(node, -1);
    return node;
}

// Walks the whole ring on each call. The lock is recursive, so LoadAdText can call this while
// holding it.
int CStockInfoNodeList::GetCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pHead == nullptr)
        return 0;
    int n = 1;
    for (STOCKINFONODE* node = m_pHead->m_pNext; node != m_pHead; node = node->m_pNext)
        ++n;
    return n;
}

void CStockInfoNodeList::ResizeAll(CDC* dc, CFont* main, CFont* prefix, CFont* value, CFont* small, int height)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pHead == nullptr)
        return;
    STOCKINFONODE* node = m_pHead;
    // The ring has no null end, so the walk stops on coming back to the head.
    do {
        node->m_pMainFont = main;
        node->m_pPrefixFont = prefix;
        node->m_pValueFont = value;
        node->m_pSmallFont = small;
        node->Measure(dc, height);
        if (node->m_bVisible) {
            // Release also clears m_bVisible, so the flag is set again after the new rendering.
            node->Release();
            node->Render(dc);
            node->m_bVisible = 1;
        }
        node = node->m_pNext;
    } while (node != m_pHead);
}

bool CStockInfoNodeList::LoadAdFile(CDC* dc, CFont* font, int height)
{
    CString text;
    const CString path = theApp.m_strAppDir + u"\\ad.dat";
    if (!ReadScrambledText(path, text) || text.IsEmpty())
        return false;
    return LoadAdText(text, dc, font, height);
}

// Returns false only for empty text; an unreadable document, or one with no AD element, counts as
// handled.
bool CStockInfoNodeList::LoadAdText(const CString& text, CDC* dc, CFont* font, int height)
{
    if (text.IsEmpty())
        return false;
    CMarkup xml;
    if (!xml.SetDoc(text)) {
        // A file that is no document adds nothing, as one without adverts.
        QvLog("ticker: the advert file is not a readable document; no adverts");
        return true;
    }
    if (!xml.FindChildElem(u"AD"))
        return true;
    // Held for the whole load, so the count n stays right while positions are drawn from it.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int n = GetCount();
    // Taken from the count before any advert is added. With 20 nodes it is 4, and a line of kind 5
    // appears four times: once below and three times in the loop. With fewer than 10 nodes it
    // appears once.
    const int extra = n / 5;
    srand((unsigned)::GetTickCount());
    xml.IntoElem();
    int taken = 0;
    int dropped = 0;
    while (xml.FindChildElem(u"ITEM")) {
        CString itemText = xml.GetChildData();
        const int channel = _wtoi(xml.GetChildAttrib(u"CHANNEL"));
        // Lines of other channels are passed over before the limit is tested, so they use none of
        // it.
        if (channel != m_nChannel)
            continue;
        if (taken >= kMaxAdItems) {
            ++dropped;
            continue;
        }
        if (itemText.GetLength() > kMaxAdText) {
            QvLog("ticker: an advert line of %d characters is cut to %d", itemText.GetLength(), kMaxAdText);
            itemText = itemText.Left(kMaxAdText);
        }
        // Counts advert lines, not nodes: the repeats of a kind 5 line are not included.
        ++taken;
        const COLORREF colour = RGB(_wtoi(xml.GetChildAttrib(u"R")) & 0xFF, _wtoi(xml.GetChildAttrib(u"G")) & 0xFF,
                                    _wtoi(xml.GetChildAttrib(u"B")) & 0xFF);
        const int kind = _wtoi(xml.GetChildAttrib(u"TYPE"));
        const CString link = xml.GetChildAttrib(u"URI");
        // An empty ring takes the first line at its end.
        AddTextNode(dc, font, height, kind, channel, colour, itemText, link, n > 0 ? rand() % n : -1);
        ++n;
        if (kind == 5)
            for (int i = 1; i < extra; ++i) {
                AddTextNode(dc, font, height, kind, channel, colour, itemText, link, rand() % n);
                ++n;
            }
    }
    xml.OutOfElem();
    if (dropped > 0)
        QvLog("ticker: %d advert lines past the first %d are left out", dropped, kMaxAdItems);
    return true;
}

// ---- the ticker window ----

BEGIN_MESSAGE_MAP(CStockInfoNodeWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEACTIVATE()
ON_WM_SETFOCUS()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CStockInfoNodeWnd::CStockInfoNodeWnd() = default;

CStockInfoNodeWnd::~CStockInfoNodeWnd()
{
    // The window is destroyed while this object is still a CStockInfoNodeWnd, so its own OnDestroy
    // runs. FreeFonts can follow a second time, because it sets each pointer to null.
    if (m_hWnd != 0)
        DestroyWindow();
    FreeFonts();
}

int CStockInfoNodeWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    MakeFonts();
    MakeBuffer();
    SetTimer(TIMER_FAVORITES, 60000, nullptr);
    RestartScroll();
    SetTimer(TIMER_IDLE, 180000, nullptr);
    return 0;
}

void CStockInfoNodeWnd::OnDestroy()
{
    KillTimer(TIMER_FAVORITES);
    StopScroll();
    KillTimer(TIMER_IDLE);
    FreeFonts();
    if (m_dcBuffer.GetSafeHdc() != 0) {
        // The original bitmap is selected back so that the buffer bitmap is free to be deleted.
        m_dcBuffer.SelectObject(m_pOldBitmap);
        m_dcBuffer.DeleteDC();
    }
    m_bmpBuffer.DeleteObject();
    CWnd::OnDestroy();
}

void CStockInfoNodeWnd::FreeFonts()
{
    for (CFont** font : {&m_pNameFont, &m_pDigitFont, &m_pNumberFont, &m_pSmallFont}) {
        if (*font != nullptr) {
            (*font)->DeleteObject();
            delete *font;
            *font = nullptr;
        }
    }
}

void CStockInfoNodeWnd::MakeFonts()
{
    FreeFonts();
    CRect rc;
    GetClientRect(&rc);
    // At this height the fonts stay null, and text then measures as 0 and is not drawn.
    if (rc.Height() <= 4)
        return;
    CClientDC dc(this);
    CRect inner(rc.left, rc.top + 2, rc.right, rc.bottom - 2);
    CCommonFun::CreateMatchFont(&dc, &m_pNameFont, inner, u"宋体", u"上证", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pDigitFont, inner, u"System", u"888888", false, true);
    CRect number(rc.left, rc.top + 1, rc.right, rc.bottom);
    CCommonFun::CreateMatchFont(&dc, &m_pNumberFont, number, u"Arial", u"88888888", false, true);
    if (m_pNumberFont != nullptr) {
        CFont* old = dc.SelectObject(m_pNumberFont);
        TEXTMETRICW tm {};
        dc.GetTextMetrics(&tm);
        dc.SelectObject(old);
        // The box comes from the number font's ascent: an ascent of 13 gives 924 by 14 pixels.
        CRect small(0, 0, 66 * (tm.tmAscent + 1), tm.tmAscent + 1);
        CCommonFun::CreateMatchFont(&dc, &m_pSmallFont, small, u"Arial", u"88", true, true);
    }
}

void CStockInfoNodeWnd::MakeBuffer()
{
    CRect rc;
    GetClientRect(&rc);
    if (m_dcBuffer.GetSafeHdc() != 0) {
        m_dcBuffer.SelectObject(m_pOldBitmap);
        m_dcBuffer.DeleteDC();
    }
    m_bmpBuffer.DeleteObject();
    // At least 1 by 1, so the bitmap can be made even for an empty client area.
    m_szBuffer = CSize(std::max(1, rc.Width()), std::max(1, rc.Height()));
    // The new buffer holds nothing of what is on screen, so the next step must draw the whole
    // strip.
    m_bShownValid = false;
    CClientDC dc(this);
    m_dcBuffer.CreateCompatibleDC(&dc);
    m_bmpBuffer.CreateCompatibleBitmap(&dc, m_szBuffer.cx, m_szBuffer.cy);
    m_pOldBitmap = m_dcBuffer.SelectObject(&m_bmpBuffer);
    m_dcBuffer.FillSolidRect(0, 0, m_szBuffer.cx, m_szBuffer.cy, kBack);
}

void CStockInfoNodeWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0)
        return;
    // MakeFonts deletes the fonts the nodes point to, so Remeasure has to follow, handing them the
    // new ones and rendering the visible pictures again.
    MakeFonts();
    MakeBuffer();
    Remeasure();
}

void CStockInfoNodeWnd::Remeasure()
{
    CStockInfoNodeList* list = theApp.m_pInfoNodeList;
    CRect rc;
    GetClientRect(&rc);
    if (list == nullptr || rc.Height() <= 0)
        return;
    CClientDC dc(this);
    // The digit font serves as both prefix and value font.
    list->ResizeAll(&dc, m_pNameFont, m_pDigitFont, m_pDigitFont, m_pSmallFont, rc.Height());
}

// The sign is the direction: positive moves the strip left, zero or negative moves it right. A
// value of -3 gives direction 0 and speed 3.
void CStockInfoNodeWnd::SetSpeed(int speed)
{
    if (speed <= 0) {
        m_nDirection = 0;
        m_nSpeed = speed == 0 ? 1 : -speed; // the speed is never 0
    } else {
        m_nDirection = 1;
        m_nSpeed = speed;
    }
    RestartScroll();
}

void CStockInfoNodeWnd::RestartScroll()
{
    // A speed may be set before the window exists; OnCreate then starts the timer.
    if (m_hWnd == 0)
        return;
    KillTimer(TIMER_SCROLL);
    SetTimer(TIMER_SCROLL, GetScrollPeriod(), nullptr);
    m_bTimer2 = true;
}

void CStockInfoNodeWnd::StopScroll()
{
    if (m_hWnd != 0)
        KillTimer(TIMER_SCROLL);
    m_bTimer2 = false;
}

void CStockInfoNodeWnd::RegisterFavorites()
{
    CQuoteMng* quotes = GetTickerQuotes();
    CArray<stockDefine>* folder = quotes != nullptr ? quotes->GetFavoriteList(0) : nullptr;
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    if (folder == nullptr || folder->GetSize() == 0 || engine == nullptr)
        return;
    _ReqDataMsg msg;
    msg.nType = REQTYPE_DATA_REPLY;
    msg.nKind = REQKIND_ONCE;
    // The reply is addressed to the parent window when there is one, not to the ticker.
    msg.hWnd = GetParent() != nullptr ? GetParent()->m_hWnd : m_hWnd;
    msg.nTimeOut = 60;
    msg.SetInt(24, 5);
    msg.SetInt(28, 0);
    engine->Request(&msg, nullptr, true);
}

void CStockInfoNodeWnd::OnTimer(UINT_PTR id)
{
    // While disabled, the timers keep running but their ticks do nothing.
    if (!m_bEnabled)
        return;
    if (id == TIMER_FAVORITES)
        RegisterFavorites();
    else if (id == TIMER_SCROLL)
        ScrollStep();
}

// Each call advances the strip by one pixel, a call from OnPaint included.
void CStockInfoNodeWnd::ScrollStep()
{
    CStockInfoNodeList* list = theApp.m_pInfoNodeList;
    if (list == nullptr || m_hWnd == 0 || m_dcBuffer.GetSafeHdc() == 0)
        return;
    CClientDC dc(this);
    // Held to the end of the step, because the drawing copies from the nodes' own device contexts.
    std::lock_guard<std::recursive_mutex> hold(list->Lock());
    // A reference to the application's pointer, so moving it here also moves the starting point
    // NodeAt uses.
    STOCKINFONODE*& current = theApp.m_pCurInfoNode;
    if (current == nullptr)
        current = list->GetHead();
    if (current == nullptr)
        return;
    // A ring whose nodes are all empty has nothing to move through.
    bool anyWidth = false;
    for (STOCKINFONODE* n = current;;) {
        if (n->m_nWidth > 0) {
            anyWidth = true;
            break;
        }
        n = n->m_pNext;
        if (n == current)
            break;
    }
    // With no node of positive width, the two loops below would circle the ring forever, since
    // adding or subtracting 0 never ends them.
    if (anyWidth) {
        if (m_nDirection == 1) {
            ++m_nOffset;
            // A loop, because empty nodes are skipped and a resize may have left the offset far
            // beyond the width. At width 100, offset 99 becomes 100 and the next node starts at 0.
            while (m_nOffset >= current->m_nWidth) {
                const int width = current->m_nWidth;
                current->Release();
                current = current->m_pNext;
                m_nOffset -= width;
            }
        } else {
            --m_nOffset;
            // Moving right, the offset runs from 1 to the node's width. From 1 it drops to 0, and
            // a previous node 80 wide takes over at 80. The node released here comes next on the
            // strip, so it is rendered again under a new picture number.
            while (m_nOffset <= 0) {
                current->Release();
                current = current->m_pPrev;
                m_nOffset += current->m_nWidth;
            }
        }
    }
    // Where each node's picture lies on the strip.
    const int cx = m_szBuffer.cx, cy = m_szBuffer.cy;
    m_step.clear();
    int x = 0;
    STOCKINFONODE* node = current;
    bool first = true;
    int emptyRun = 0;
    // A ring shorter than the strip comes round again, so one node can be placed several times.
    while (x < cx && anyWidth) {
        node->Render(&dc);
        node->m_bVisible = 1;
        // Only the first node starts partly off the strip; the clamp covers an offset left larger
        // than the width by a resize.
        const int from = first ? std::clamp(m_nOffset, 0, node->m_nWidth) : 0;
        const int width = node->m_nWidth - from;
        // The origin is where the picture's left edge would lie, so it can be negative: width 100
        // at offset 30 gives origin -30, and the next node starts at x = 70.
        if (width > 0 && node->m_pDC != nullptr)
            m_step.push_back(Piece {node, node->m_nPicture, x - from, node->m_nWidth, std::min(node->m_nHeight, cy)});
        x += std::max(width, 0);
        emptyRun = width > 0 ? 0 : emptyRun + 1;
        if (emptyRun > 10000)
            break;
        first = false;
        node = node->m_pNext;
    }
    // Most steps place the same pictures one pixel over: the window scrolls what it shows and
    // only the column that came in is drawn (what reaches the screen is that column, not the
    // strip). Any other change, or a window that lost what it showed, draws the whole strip.
    const int dx = m_nDirection == 1 ? -1 : 1;
    if (m_bShownValid && cx > 1 && OnlyMoved(dx)) {
        const CRect strip(0, 0, cx, cy);
        ::ScrollDC(dc.GetSafeHdc(), dx, 0, &strip, &strip, 0, nullptr);
        DrawColumn(dc, dx < 0 ? cx - 1 : 0);
    } else {
        m_dcBuffer.FillSolidRect(0, 0, cx, cy, kBack);
        for (const Piece& p : m_step) {
            // A picture starting at -30 with width 100 is copied from its column 30, 70 columns
            // wide, to the strip's left edge.
            const int left = std::max(p.origin, 0);
            m_dcBuffer.BitBlt(left, 0, p.origin + p.width - left, p.height, p.node->m_pDC, left - p.origin, 0, SRCCOPY);
        }
        dc.BitBlt(0, 0, cx, cy, &m_dcBuffer, 0, 0, SRCCOPY);
    }
    // The placed pieces become the record of what is on screen, which OnlyMoved compares in the
    // next step.
    m_shown.swap(m_step);
    m_bShownValid = true;
}

bool CStockInfoNodeWnd::OnlyMoved(int dx) const
{
    // The columns both strips show: all but the one that came in.
    const int lo = dx < 0 ? 0 : 1, hi = dx < 0 ? m_szBuffer.cx - 1 : m_szBuffer.cx;
    auto inside = [&](const Piece& p, int shift) { return p.origin + shift < hi && p.origin + shift + p.width > lo; };
    // Both lists run from left to right, so they are walked side by side, skipping pieces that lie
    // wholly outside the shared columns. For cx = 200 and dx = -1 these are columns 0 to 198: a
    // piece just arriving at 199 is skipped and does not count as a difference.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < m_step.size() && !inside(m_step[i], 0))
            ++i;
        while (j < m_shown.size() && !inside(m_shown[j], dx))
            ++j;
        // They match only if both run out together; a piece left over in either means the strip
        // changed.
        if (i == m_step.size() || j == m_shown.size())
            return i == m_step.size() && j == m_shown.size();
        Piece moved = m_shown[j];
        moved.origin += dx;
        if (!(m_step[i] == moved))
            return false;
        ++i;
        ++j;
    }
}

// Pieces do not overlap, so the first hit is the only one. The background fills what lies below a
// lower picture, or the full column when no piece covers it.
void CStockInfoNodeWnd::DrawColumn(CDC& dc, int column)
{
    int drawn = 0;
    for (const Piece& p : m_step)
        if (column >= p.origin && column < p.origin + p.width) {
            dc.BitBlt(column, 0, 1, p.height, p.node->m_pDC, column - p.origin, 0, SRCCOPY);
            drawn = p.height;
            break;
        }
    if (drawn < m_szBuffer.cy)
        dc.FillSolidRect(column, drawn, 1, m_szBuffer.cy - drawn, kBack);
}

// The node stays valid only under the list's lock, so a caller that reads it must hold the lock
// itself; the mouse move handler merely tests for null.
STOCKINFONODE* CStockInfoNodeWnd::NodeAt(int x)
{
    CStockInfoNodeList* list = theApp.m_pInfoNodeList;
    if (list == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(list->Lock());
    STOCKINFONODE* node = theApp.m_pCurInfoNode;
    if (node == nullptr || x <= 0)
        return node;
    // The right edge of the current node on the strip: width 100 at offset 30 gives 70, so x = 50
    // finds this node and x = 90 goes on to the next. The guard ends the walk in a ring of empty
    // nodes.
    int sum = node->m_nWidth - m_nOffset;
    int guard = 0;
    while (sum < x && guard++ < 100000) {
        node = node->m_pNext;
        sum += node->m_nWidth;
    }
    return node;
}

void CStockInfoNodeWnd::OnPaint()
{
    // Marks the window as painted, without which the paint message would keep coming back; the
    // step draws through a device context of its own.
    CPaintDC dc(this);
    // What the window showed may be gone (it was hidden, or covered): the step draws it whole.
    m_bShownValid = false;
    ScrollStep();
}

// Reports the background as erased, since erasing before each drawing would flicker.
BOOL CStockInfoNodeWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Resting the pointer on a node holds the strip still, so that it can be read and clicked.
void CStockInfoNodeWnd::OnMouseMove(UINT flags, CPoint point)
{
    CWnd::OnMouseMove(flags, point);
    if (NodeAt(point.x) != nullptr) {
        StopScroll();
    } else {
        ::ReleaseCapture();
        RestartScroll();
    }
    // A leave request is used up once it fires, so it is renewed on each move; without the leave
    // message the strip would stay stopped.
    TRACKMOUSEEVENT tme {};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&tme);
}

void CStockInfoNodeWnd::OnMouseLeave()
{
    ::ReleaseCapture();
    RestartScroll();
}

void CStockInfoNodeWnd::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd::OnLButtonDown(flags, point);
    // The target is copied out under the lock and acted on after its release, so the ring is not
    // held while a browser or a command runs.
    CString link;
    bool stock = false;
    WORD market = 0;
    CString code;
    if (CStockInfoNodeList* list = theApp.m_pInfoNodeList) {
        std::lock_guard<std::recursive_mutex> hold(list->Lock());
        STOCKINFONODE* node = NodeAt(point.x);
        if (node != nullptr && node->IsText())
            link = node->m_strLink;
        else if (node != nullptr && node->IsStock()) {
            QUOTEREC rec {};
            CQuoteMng* quotes = GetTickerQuotes();
            // A stock with no cached record does nothing when clicked.
            if (quotes != nullptr && quotes->GetRecord(node->m_wMarket, node->m_szCode, rec, false)) {
                stock = true;
                market = node->m_wMarket;
                code = node->m_szCode;
            }
        }
    }
    // The link is an advert file's address: the shell opens http, https and mailto only.
    if (!link.IsEmpty())
        CCommonFun::BrowseHome(link);
    else if (stock) {
        if (auto* dispatch = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()))
            dispatch->ExecuteKeyboardCommand(0, market, code, nullptr);
    }
    // The strip moves on even with the pointer still over it; the next mouse move stops it again.
    RestartScroll();
}

void CStockInfoNodeWnd::OnLButtonUp(UINT, CPoint) {}

// The second press of a double click arrives here and is swallowed, so the target is not opened
// twice.
void CStockInfoNodeWnd::OnLButtonDblClk(UINT, CPoint) {}

// A click is still delivered, but does not activate the window.
int CStockInfoNodeWnd::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

void CStockInfoNodeWnd::OnSetFocus(CWnd* old)
{
    CWnd::OnSetFocus(old);
    // The keyboard belongs to the wizard: the focus goes back to the main window, which hands
    // typed keys to it.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this)
        main->SetFocus();
}
