#include "quotaris/quotes/StockListWnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listora/ListoraMessages.h"
#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostDoc.h"
#include "panehost/PanehostHelper.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Saturate.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/quotes/MultiHelper.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteApplier.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

int g_nShowZLInList = 0;

IMPLEMENT_DYNCREATE(CStockListWnd, CBaseUnitWnd)

namespace {
// The rows shown again in a turn of their own (lParam, wParam unused).
constexpr UINT kMsgRefreshRows = WM_APP + 0x31;
} // namespace

BEGIN_MESSAGE_MAP(CStockListWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_TABACTIVATE, &CStockListWnd::OnTabActivate)
ON_MESSAGE(WM_UNITCOMMAND, &CStockListWnd::OnUnitCommand)
ON_MESSAGE(kMsgRefreshRows, &CStockListWnd::OnRefreshRows)
END_MESSAGE_MAP()

namespace {

const int kFolderLimit = 300;

// The wait for the list's own push after a market batch's notice, and its timer.
const UINT_PTR kTimerOwnPush = 1;
const UINT kOwnPushWaitMs = 200;
// A piece of a refresh taken in the loop's turns.
std::chrono::microseconds g_refreshPiece {1000};

// Colours (0x00BBGGRR).
const COLORREF kRowNumberColour = 0xE1E100;
const COLORREF kGrey = 0xE1E1E1;
const COLORREF kYellow = 0x00FFFF;
const COLORREF kPale = 0x00E0E0;
const COLORREF kBoardName = 0x00C8C8;

COLORREF SignColour(double x) { return (COLORREF)CCommonFun::GetColor(x); }

CQuoteMng* Mng() { return CTickvaultContext::GetQuoteMng(); }

CKeyboardDispatch* Dispatch() { return dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()); }

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

bool IsPool(int id)
{
    for (int p : CQuoteMng::s_poolIds)
        if (p == id)
            return true;
    return false;
}

// A float of the feed as a double, NaN as 0.
double F(float v) { return std::isfinite(v) ? (double)v : 0.0; }

// A decimal number of a parameter or key; unparsable text reads as 0, and it saturates.
int ParseInt(const CString& text)
{
    const std::string s = QvToUtf8(text);
    const long long v = strtoll(s.c_str(), nullptr, 10);
    return qv::SaturateCast<int>(v);
}

CString CodeOf(const char* code, size_t size) { return CString(CStringA(code, (int)strnlen(code, size))); }

struct ColumnDef
{
    const char16_t* title;
    int width;
    int type;
    int decimals; // -1: the default
    bool showZero;
    bool changeMark;
};

// Column set 0 after the first three columns.
const ColumnDef kQuoteColumns[] = {
    {u"现价", 70, 2, -1, false, false}, {u"涨幅", 70, 3, -1, true, false},  {u"涨跌", 70, 2, -1, true, true},
    {u"换手", 70, 3, -1, true, false},  {u"昨收", 70, 2, -1, true, false},  {u"今开", 70, 2, -1, false, false},
    {u"最高", 70, 2, -1, false, false}, {u"最低", 70, 2, -1, false, false}, {u"买一", 70, 2, -1, false, false},
    {u"卖一", 70, 2, -1, false, false}, {u"总手", 90, 2, 0, true, false},   {u"金额", 90, 2, 0, true, false},
    {u"现手", 60, 2, 0, true, false},   {u"振幅", 70, 3, -1, true, false},  {u"市盈", 70, 2, -1, true, false},
    {u"市净", 70, 2, -1, true, false},  {u"外盘", 80, 2, 0, true, false},   {u"内盘", 80, 2, 0, true, false},
};

} // namespace

GUID StockListWndGuid() { return GUID {0xB15381BB, 0xF0D3, 0x4D61, {0xA9, 0xCE, 0x96, 0xF5, 0x2E, 0xF0, 0xD8, 0x89}}; }

CStockListWnd::CStockListWnd() = default;

CStockListWnd::~CStockListWnd()
{
    m_list.SetRowsDue(nullptr);
    m_fontSystem.DeleteObject();
    m_fontArial.DeleteObject();
    m_fontSong.DeleteObject();
}

GUID CStockListWnd::GetGUID() { return StockListWndGuid(); }

int CStockListWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_fontSystem.CreateFont(16, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                            PROOF_QUALITY, DEFAULT_PITCH, u"System");
    m_fontArial.CreateFont(14, 0, 0, 0, 400, 0, 1, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, DEFAULT_PITCH, u"Arial");
    m_fontSong.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                          DEFAULT_PITCH, u"宋体");
    m_list.m_nFirstSubTypeColumn = 4;
    m_list.m_nSubTypeColumnCount = 3;
    m_list.m_nFixedColumns = 3;
    m_list.SetRowHeight(20);
    CRect client;
    GetClientRect(&client);
    if (!m_list.Create(WS_CHILD | WS_VISIBLE, client, this, 1))
        return -1;
    m_list.SetHeaderHeight(20);
    m_list.SetFontEx(CStockListBody::HeaderFont, &m_fontSong);
    m_list.SetFontEx(CStockListBody::BodyFont1, &m_fontSystem);
    m_list.SetFontEx(CStockListBody::BodyFont2, &m_fontArial);
    m_list.SetFontEx(CStockListBody::BodyFont3, &m_fontSong);
    m_list.SetRowsDue([this](int from, int to) { WriteLaggingRows(from, to); });
    m_bCreated = true;
    return 0;
}

void CStockListWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (!m_bCreated)
        return;
    const int inset = m_bBorder ? 1 : 0;
    m_list.MoveWindow(inset, inset, std::max(0, cx - 2 * inset), std::max(0, cy - 2 * inset));
    m_list.PositionScrollBars();
}

void CStockListWnd::OnSetFocus(CWnd*)
{
    if (m_bCreated)
        m_list.SetFocus();
}

void CStockListWnd::OnTimer(UINT_PTR id)
{
    if (id != kTimerOwnPush)
        return;
    KillTimer(kTimerOwnPush);
    if (!m_bPushAwaited)
        return;
    m_bPushAwaited = false;
    if (m_bShown && m_bTabActive)
        RefreshRows();
}

void CStockListWnd::CustomDraw(CPaintDC* dc)
{
    if (!m_bBorder || dc == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    dc->Draw3dRect(&client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
}

BOOL CStockListWnd::Init(LPCWSTR param)
{
    CString text(param != nullptr ? param : u"");
    text.MakeUpper();
    CBaseUnitWnd::Init(text);
    auto read = [&](const char16_t* key, int& out) {
        const int at = text.Find(key);
        if (at < 0)
            return false;
        const int from = at + (int)std::char_traits<char16_t>::length(key);
        const int end = text.Find(u';', from);
        if (end < 0)
            return false;
        out = (int)ParseInt(text.Mid(from, end - from));
        return true;
    };
    int v = 0;
    if (read(u"SEQTYPE=", v))
        m_nListKind = v;
    if (read(u"SEQIDX=", v))
        m_nListId = v;
    if (read(u"ACPTBKID=", v))
        m_bAcceptBoard = v != 0;
    if (read(u"ACTWND=", v))
        m_bShown = v != 0;
    if (read(u"ACTTAB=", v))
        m_bTabActive = v != 0;
    if (read(u"COLTYPE=", v))
        m_nColumnSet = v == 1 ? 1 : 0;
    SetupColumns();
    ShowList(m_nListKind, m_nListId, -1, 1, true);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Columns and rows

void CStockListWnd::SetupColumns()
{
    CStockListBodyColumnHeaderCollection* cols = m_list.GetColumns();
    auto add = [&](const char16_t* title, int width, int align, int type) {
        CStockListBodyColumnHeader* c = cols->Add(title, width, align, type);
        c->m_bSortable = true;
        return c;
    };
    add(u"序号", 50, 0, 0)->m_bSortable = false;
    add(u"代码", 70, 0, 4);
    add(u"名称", 70, 0, 4);
    if (m_nColumnSet == 1) {
        add(u"进入时间", 100, 2, 4);
        add(u"目前收益", 75, 2, 3);
    }
    for (const ColumnDef& d : kQuoteColumns) {
        CStockListBodyColumnHeader* c = add(d.title, d.width, 2, d.type);
        if (d.decimals >= 0)
            c->m_nDecimals = d.decimals;
        c->m_bShowZero = d.showZero;
        c->m_bChangeMark = d.changeMark;
    }
}

void CStockListWnd::SetColumnSet(int set)
{
    if (set == m_nColumnSet) {
        ClearRows(true);
        return;
    }
    m_nColumnSet = set;
    ClearRows(true);
    m_list.DeleteHeader();
    SetupColumns();
}

namespace {

// The numeric cells of a quote row, from 最新 on (a pool's 目前收益 first): value, text colour and,
// for prices, the decimals.
struct QuoteCell
{
    double value;
    COLORREF colour;
    int decimals;
};
constexpr int kQuoteCellsMax = 20;

// A quote row's numeric cell i from 最新 on (a pool's 目前收益 left out): a sort key is one cell of
// each of some 1,700 rows, worked out alone.
constexpr int kRecordCells = 18;
QuoteCell RecordCell(const QUOTEREC& r, int i, int decimals)
{
    const double prev = F(r.prevClose);
    switch (i) {
    case 0: return {F(r.latest), SignColour(F(r.latest) - prev), decimals};
    case 1: return {F(r.changeRatio) * 100, SignColour(F(r.changeRatio)), -1};
    case 2: return {F(r.change), SignColour(F(r.change)), decimals};
    case 3: return {F(r.turnover), kPale, -1};
    case 4: return {prev, kGrey, decimals};
    case 5: return {F(r.open), SignColour(F(r.open) - prev), decimals};
    case 6: return {F(r.high), SignColour(F(r.high) - prev), decimals};
    case 7: return {F(r.low), SignColour(F(r.low) - prev), decimals};
    case 8: {
        const double bid = F(r.bid[0].price);
        return {bid, bid < 0.001 ? SignColour(0) : SignColour(bid - prev), decimals};
    }
    case 9: {
        const double ask = F(r.ask[0].price);
        return {ask, ask < 0.001 ? SignColour(0) : SignColour(ask - prev), decimals};
    }
    case 10: return {(double)(r.volume / 100), kPale, -1};
    case 11: return {std::isfinite(r.amount) ? r.amount / 10000 : 0.0, kPale, -1};
    case 12:
        if (g_nShowZLInList != 0)
            return {(double)r.mainForceState, SignColour(r.mainForceState), -1};
        return {(double)(r.curVolume / 100), kPale, -1};
    // The record keeps a fraction; shown as a percentage, as 涨幅 is.
    case 13: return {F(r.amplitude) * 100, kPale, -1};
    case 14: return {F(r.peRatio), kPale, -1};
    case 15: return {F(r.pbRatio), kPale, -1};
    case 16: return {(double)(r.outerVolume / 100), SignColour(1), -1};
    default: return {(double)(r.innerVolume / 100), SignColour(-1), -1};
    }
}

int QuoteCells(const QUOTEREC& r, bool pool, int decimals, int price, QuoteCell* out)
{
    int n = 0;
    if (pool) {
        const double prev = F(r.prevClose);
        const double p = F(r.latest) != 0 ? F(r.latest) : prev;
        const double e = price / 10000.0;
        // No entry price: no profit to show (the ratio would divide by zero).
        const double gain = e > 0 ? (p - e) / e * 100 : 0;
        out[n++] = {gain, SignColour(gain), -1};
    }
    for (int i = 0; i < kRecordCells; ++i)
        out[n++] = RecordCell(r, i, decimals);
    return n;
}

bool SameCell(const QuoteCell& a, const QuoteCell& b) { return a.value == b.value && a.colour == b.colour; }

// Whether the numeric cell at i (a quote column's sort key) holds another value from the second
// record than from the first. The value is the record's alone (decimals only shape its text); a
// key that compares with nothing (NaN) counts as moved.
bool SortValueMoved(const QUOTEREC& was, const QUOTEREC& now, int i)
{
    return !(RecordCell(was, i, 0).value == RecordCell(now, i, 0).value);
}

} // namespace

void CStockListWnd::ClearRows(bool deleteItems)
{
    // Row keys live in the rows' hash codes: removing the rows frees them.
    if (deleteItems) {
        m_list.DeleteAllItem();
        m_bRowsReshaped = true;
        m_written.clear();
        m_lagging.clear();
        m_pass = RefreshPass {};
    }
}

int CStockListWnd::SortQuoteCell() const
{
    if (!m_list.IsSorted() || m_nColumnSet != 0)
        return -1;
    // The numeric cells from 最新 (cell 3) on; the columns before them hold texts no quote changes.
    const int i = m_list.GetSortColumn() - 3;
    return i >= 0 && i < kRecordCells ? i : -1;
}

void CStockListWnd::WriteLaggingRows(int from, int to)
{
    if (m_lagging.empty())
        return;
    std::vector<std::pair<CStockListBodyItem*, size_t>> due;
    if ((size_t)std::max(to - from, 0) < m_lagging.size()) {
        for (int r = std::max(from, 0); r < to && r < m_list.GetItemCount(); ++r) {
            CStockListBodyItem* row = m_list.GetRows()->GetVItem(r);
            auto it = m_lagging.find(row);
            if (it != m_lagging.end())
                due.push_back(*it);
        }
    } else {
        for (const auto& entry : m_lagging)
            if (entry.first->m_nDisplayIndex >= from && entry.first->m_nDisplayIndex < to)
                due.push_back(entry);
    }
    for (const auto& [row, member] : due) {
        m_lagging.erase(row);
        if (member < m_written.size())
            UpdateQuoteRow(m_written[member].rec, row);
    }
}

void CStockListWnd::WriteSortCell(const QUOTEREC& rec, CStockListBodyItem* row)
{
    const int i = SortQuoteCell();
    const int column = m_list.GetSortColumn();
    if (i < 0 || column >= row->m_pSubItems->GetCount())
        return;
    // A cell's value and colour are the record's alone (the decimals only shape its text, set
    // when the row is written whole).
    const QuoteCell cell = RecordCell(rec, i, 0);
    CStockListBodySubItem* c = row->m_pSubItems->m_cells[(size_t)column];
    if (c->GetValue() != cell.value || c->m_crText != cell.colour)
        c->SetValue(cell.value, cell.colour);
}

CStockListBodyItem* CStockListWnd::FindQuoteRow(int market, const CString& code)
{
    CString key;
    key.Format(u"%d.%s", market, (LPCWSTR)code);
    return m_list.GetRows()->GetHashItem(key);
}

CStockListBodyItem* CStockListWnd::FindBoardRow(const BANKUAIDATA& board)
{
    CString key;
    key.Format(u"%d.bk%04d", (int)MARKET_BK, board.quote.id);
    return m_list.GetRows()->GetHashItem(key);
}

void CStockListWnd::FindPoolEntry(int market, const CString& code, int listId, int& date, int& price)
{
    date = 0;
    price = 0;
    CQuoteMng* mng = Mng();
    if (mng == nullptr)
        return;
    for (int p = 0; p < CQuoteMng::POOL_COUNT; ++p) {
        if (CQuoteMng::s_poolIds[p] != listId)
            continue;
        const CStringA narrow(code);
        const CArray<StockPoolInfo>& table = mng->m_poolLists[p];
        for (int i = 0; i < table.GetSize(); ++i) {
            const StockPoolInfo& e = table[i];
            if (e.stock.market == (uint16_t)market &&
                narrow == CStringA(e.stock.code, (int)strnlen(e.stock.code, 10))) {
                date = e.value1;
                price = e.value2;
                return;
            }
        }
        return;
    }
}

void CStockListWnd::WriteQuoteCells(const QUOTEREC& r, CStockListBodyItem* row, bool adding, int date, int price,
                                    const QUOTEREC* before)
{
    const CString code = CodeOf(r.code, sizeof(r.code));
    const int decimals = CCommonFun::GetDecimal(r.market, code);
    const bool pool = m_nColumnSet == 1;
    QuoteCell now[kQuoteCellsMax];
    const int count = QuoteCells(r, pool, decimals, price, now);
    CStockListBodySubItemCollection* cells = row->m_pSubItems;
    // The first numeric cell: after the row number, 代码, 名称 (and a pool's 加入日期).
    const int first = pool ? 4 : 3;
    if (!adding) {
        // The cells hold what the record written before gave them: a cell whose value and colour
        // are the same from both records is not looked at (the cells lie apart in memory; the
        // records side by side).
        QuoteCell was[kQuoteCellsMax];
        const bool compare = before != nullptr && QuoteCells(*before, pool, decimals, price, was) == count;
        for (int i = 0; i < count && first + i < cells->GetCount(); ++i) {
            if (compare && SameCell(was[i], now[i]))
                continue;
            // Only changed cells are written: each write repaints its cell.
            CStockListBodySubItem* c = cells->m_cells[(size_t)(first + i)];
            if (compare || c->GetValue() != now[i].value || c->m_crText != now[i].colour)
                c->SetValue(now[i].value, now[i].colour);
        }
        return;
    }
    auto putText = [&](const CString& text, COLORREF colour) {
        CStockListBodySubItem* c = cells->Add(text, 0, colour);
        c->m_bOwnColors = true;
        c->m_crBack = 0;
    };
    // Cell 0 (the row number) came with the row.
    CStockListBodySubItem* rowNumber = cells->m_cells[0];
    rowNumber->m_bOwnColors = true;
    rowNumber->m_crBack = 0;
    putText(code, kGrey);
    CString name;
    name.Format(u"%s", (LPCWSTR)CString(CStringA(r.name, (int)strnlen(r.name, sizeof(r.name)))));
    putText(name, kYellow);
    if (pool) {
        CString when;
        when.Format(u"%d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
        putText(when, SignColour(0));
    }
    for (int i = 0; i < count; ++i) {
        CStockListBodySubItem* c = cells->Add(u"", now[i].value, now[i].colour);
        c->m_bOwnColors = true;
        c->m_crBack = 0;
        c->m_nDecimals = now[i].decimals;
    }
}

CStockListBodyItem* CStockListWnd::AddQuoteRow(const CString& code, const QUOTEREC& rec)
{
    auto* row = new CStockListBodyItem(CString(), kRowNumberColour);
    row->m_bOwnColors = true;
    int date = 0, price = 0;
    if (m_nColumnSet == 1)
        FindPoolEntry(rec.market, code, m_nListId, date, price);
    WriteQuoteCells(rec, row, true, date, price);
    CString key;
    key.Format(u"%d.%s", (int)rec.market, (LPCWSTR)code);
    m_list.GetRows()->Add(row);
    row->SetHashCode(key);
    m_bRowsReshaped = true;
    return row;
}

bool CStockListWnd::UpdateQuoteRow(const QUOTEREC& rec, CStockListBodyItem* row, const QUOTEREC* before)
{
    if (row == nullptr || row->m_nDisplayIndex < 0 || row->m_nDisplayIndex >= m_list.GetItemCount())
        return false;
    // 目前收益 is rewritten too: it needs the entry price again.
    int date = 0, price = 0;
    if (m_nColumnSet == 1)
        FindPoolEntry(rec.market, CodeOf(rec.code, sizeof(rec.code)), m_nListId, date, price);
    WriteQuoteCells(rec, row, false, date, price, before);
    return true;
}

void CStockListWnd::WriteBoardCells(const BANKUAIDATA& board, CStockListBodyItem* row, bool adding)
{
    const BANKUAIQUOTE& q = board.quote;
    const BYTE* block = reinterpret_cast<const BYTE*>(&q);
    auto fl = [&](int at) {
        float v;
        std::memcpy(&v, block + at, 4);
        return F(v);
    };
    auto db = [&](int at) {
        double v;
        std::memcpy(&v, block + at, 8);
        return std::isfinite(v) ? v : 0.0;
    };
    auto i32 = [&](int at) {
        int32_t v;
        std::memcpy(&v, block + at, 4);
        return (double)v;
    };
    CStockListBodySubItemCollection* cells = row->m_pSubItems;
    int at = 1;
    auto put = [&](double value, COLORREF colour) {
        if (adding) {
            CStockListBodySubItem* c = cells->Add(u"", value, colour);
            c->m_bOwnColors = true;
            c->m_crBack = 0;
        } else if (at < cells->GetCount()) {
            CStockListBodySubItem* c = cells->m_cells[(size_t)at];
            if (c->GetValue() != value || c->m_crText != colour)
                c->SetValue(value, colour);
        }
        ++at;
    };
    auto putText = [&](int offset, COLORREF colour) {
        // 14-byte texts: read within the field, never cutting a double-byte character.
        int n = (int)strnlen(reinterpret_cast<const char*>(block + offset), 14);
        int k = 0;
        while (k < n)
            k += (block[offset + k] & 0x80) != 0 ? 2 : 1;
        if (k > n)
            n = k - 2;
        const CString text(CStringA(reinterpret_cast<const char*>(block + offset), n));
        if (adding) {
            CStockListBodySubItem* c = cells->Add(text, 0, colour);
            c->m_bOwnColors = true;
            c->m_crBack = 0;
        } else if (at < cells->GetCount()) {
            cells->m_cells[(size_t)at]->SetText(text);
            cells->m_cells[(size_t)at]->SetValue(0, colour);
        }
        ++at;
    };
    put(fl(48), SignColour(fl(48) - fl(64)));
    put(fl(52), SignColour(fl(52) - fl(64)));
    put(fl(108), SignColour(fl(108)));
    put(fl(192), SignColour(fl(192)));
    put(fl(112) * 100, kPale);
    put(fl(116) * 100, kPale);
    put(db(68), 0xFFFF00);
    put(db(76) / 10000, kPale);
    put(fl(196), SignColour(fl(196)));
    putText(140, kPale);
    putText(154, kGrey);
    putText(168, kPale);
    putText(182, kGrey);
    const int floats[7] = {84, 88, 92, 96, 100, 104, 120};
    for (int k = 0; k < 7; ++k) {
        const double v = floats[k] == 84 || floats[k] == 92 ? fl(floats[k]) / 10000 : fl(floats[k]);
        put(v, k % 2 == 0 ? kPale : kGrey);
    }
    put(i32(124), kGrey);
    put(i32(128), SignColour(1));
    put(i32(132), SignColour(-1));
}

void CStockListWnd::AddBoardRow(const CString& name, const BANKUAIDATA& board)
{
    auto* row = new CStockListBodyItem(name, kBoardName);
    row->m_bOwnColors = true;
    CStockListBodySubItem* first = row->m_pSubItems->m_cells[0];
    first->m_bOwnColors = true;
    first->m_crBack = 0;
    WriteBoardCells(board, row, true);
    CString key;
    key.Format(u"%d.bk%04d", (int)MARKET_BK, board.quote.id);
    m_list.GetRows()->Add(row);
    row->SetHashCode(key);
    m_bRowsReshaped = true;
}

void CStockListWnd::UpdateBoardRow(const BANKUAIDATA& board, CStockListBodyItem* row)
{
    if (row == nullptr || row->m_nDisplayIndex < 0 || row->m_nDisplayIndex >= m_list.GetItemCount())
        return;
    WriteBoardCells(board, row, false);
}

// ---------------------------------------------------------------------------------------------
// Loading

CStockListWnd::Live CStockListWnd::ReadLive(CQuoteMng& mng, const stockDefine& member, const WrittenRow& written,
                                            QUOTEREC& out)
{
    CQuoteCache* cache = mng.GetQuoteCache(member.market);
    if (cache == nullptr)
        return Live::Read;
    cache->Lock();
    const QUOTEREC* live = mng.FindRecord(member.market, written.rec.index);
    Live result = Live::Read;
    // The written record holds the member's market and code: equal bytes are the member's record.
    if (live != nullptr && std::memcmp(live, &written.rec, sizeof(*live)) == 0) {
        result = Live::Same;
    } else if (live != nullptr && live->market == written.rec.market &&
               std::memcmp(live->code, written.rec.code, sizeof(live->code)) == 0 && written.rec.time > 0 &&
               live->time >= written.rec.time) {
        // Later than a record of the quote day (the written one, read on this day): of the quote
        // day too, nothing for the reading by code to clear.
        std::memcpy(&out, live, sizeof(out));
        result = Live::Copied;
    }
    cache->Unlock();
    return result;
}

void CStockListWnd::ShowList(int kind, int id, int sortColumn, int order, bool renew)
{
    if (!m_bShown || !m_bCreated)
        return;
    m_bRefreshDue = false;
    CQuoteMng* mng = Mng();
    const int keptColumn = m_list.IsSorted() ? m_list.GetSortColumn() : -1;
    const bool keptDescending = m_list.IsSortDescending();
    const int keptSet = m_nColumnSet;
    if (kind == m_nListKind && id == m_nListId) {
        if (renew)
            ClearRows(true);
    } else {
        SetColumnSet(IsPool(id) ? 1 : 0);
        ClearRows(true);
    }
    m_nListKind = kind;
    m_nListId = id;
    if (mng == nullptr)
        return;

    CArray<stockDefine>* members = nullptr;
    // A load that wrote no row leaves the sorted order as it was.
    bool rowsWritten = true;
    // The rows whose cells this load wrote, while each write is known: a re-sort that would move
    // none of them is left out (the list's own push comes every round, and on the way back to
    // the list the rows written meanwhile are a few of many).
    std::vector<CStockListBodyItem*> writtenRows;
    bool writesKnown = false;
    if (kind == LISTKIND_BOARDTYPE) {
        const bool append = m_list.GetItemCount() == 0;
        for (int i = 0; i < mng->m_arBanKuai.GetSize(); ++i) {
            const BANKUAIDATA* bk = mng->m_arBanKuai[i];
            if (bk == nullptr || bk->type != id)
                continue;
            const CString name(CStringA(bk->name, (int)strnlen(bk->name, sizeof(bk->name))));
            if (append)
                AddBoardRow(name, *bk);
            else if (CStockListBodyItem* row = FindBoardRow(*bk))
                UpdateBoardRow(*bk, row);
            else
                AddBoardRow(name, *bk);
        }
    } else {
        if (kind == LISTKIND_SYSTEM)
            members = mng->GetSysStockList(id);
        else if (kind == LISTKIND_FAVORITE0)
            members = mng->GetFavoriteList(0);
        else if (kind == LISTKIND_FAVORITE)
            members = mng->GetFavoriteList(id);
        else {
            BANKUAIDATA* bk = mng->FindBkRecord(id);
            members = bk != nullptr ? &bk->members : nullptr;
            if (bk != nullptr && bk->members.GetSize() == 0)
                return;
        }
        if (members == nullptr || members->GetSize() == 0) {
            ClearRows(true);
            return;
        }
        if (members->GetSize() < m_list.GetItemCount())
            ClearRows(true);
        const bool append = m_list.GetItemCount() == 0;
        // A pool's cells also hold its entry, read apart from the record: pools are rewritten.
        // A new quote day clears the records of the day before as they are read: all are read again.
        const int quoteDate = CTickvaultContext::GetQuoteDate();
        const bool reuse = !append && m_nColumnSet == 0 && m_pWrittenMembers == members &&
                           m_written.size() == (size_t)members->GetSize() && m_nWrittenShowZL == g_nShowZLInList &&
                           m_nWrittenQuoteDate == quoteDate;
        if (!reuse) {
            // Every row is written again, from its cells: none lags behind a record any more.
            WriteLaggingRows(0, m_list.GetItemCount());
            m_written.assign((size_t)members->GetSize(), WrittenRow {});
            m_pWrittenMembers = members;
            m_nWrittenShowZL = g_nShowZLInList;
            m_nWrittenQuoteDate = quoteDate;
        }
        QUOTEREC rec;
        std::memset(&rec, 0, sizeof(rec));
        rowsWritten = false;
        writesKnown = reuse;
        // The loop's own refresh of rows already written goes in pieces; any other load, or one
        // that writes every row again, goes over all members at once.
        const bool inPieces = reuse && sortColumn < 0 && !renew && m_hWnd != 0 && ::InLoopDelivery();
        int from = 0;
        if (m_pass.open && reuse) {
            // Only the refresh the piece before posted goes on where it stopped.
            from = m_bResuming ? std::min(m_pass.next, (int)members->GetSize()) : 0;
            rowsWritten = m_pass.rowsWritten;
            writesKnown = m_pass.writesKnown;
            writtenRows = std::move(m_pass.writtenRows);
        }
        const auto pieceStart = std::chrono::steady_clock::now();
        // The rest to a piece of its own: false when it cannot be posted (all is done now).
        auto leaveRest = [&](int next, std::vector<int>& pageMembers) {
            m_pass.open = true;
            m_pass.next = next;
            m_pass.rowsWritten = rowsWritten;
            m_pass.writesKnown = writesKnown;
            m_pass.writtenRows = std::move(writtenRows);
            m_pass.pageMembers = std::move(pageMembers);
            if (PostRefresh())
                return true;
            writtenRows = std::move(m_pass.writtenRows);
            pageMembers = std::move(m_pass.pageMembers);
            m_pass = RefreshPass {};
            return false;
        };
        // The rows on the page, known by their pointers: the rows off it are not looked at where
        // they lie (at a new minute every member's record changed, some 1,700 rows on 上证A股).
        std::vector<const CStockListBodyItem*> pageRows;
        const int sortCell = SortQuoteCell();
        if (reuse) {
            const int top = m_list.GetTopIndex();
            for (int r = std::max(top, 0); r < top + m_list.GetPageRows() && r < m_list.GetItemCount(); ++r)
                pageRows.push_back(m_list.GetRows()->GetVItem(r));
            std::sort(pageRows.begin(), pageRows.end());
        }
        // One member's record written into its row.
        auto visit = [&](int i) {
            const stockDefine& s = members->GetAt(i);
            WrittenRow& written = m_written[(size_t)i];
            // Most members' records are as they were written: compared where they lie in the
            // cache (the place checked by the code), without a copy, a code string or a row lookup;
            // a record that moved on is copied from there.
            Live live = Live::Read;
            if (reuse && written.row != nullptr && (live = ReadLive(*mng, s, written, rec)) == Live::Same)
                return;
            CString code;
            if (live == Live::Read) {
                code = CodeOf(s.code, sizeof(s.code));
                if (!mng->GetRecord(s.market, code, rec, false))
                    return;
            }
            if (reuse && written.shown && std::memcmp(&written.rec, &rec, sizeof(rec)) == 0)
                return;
            rowsWritten = true;
            CStockListBodyItem* row = append                   ? nullptr
                                      : written.row != nullptr ? written.row
                                                               : FindQuoteRow(s.market, code);
            // A row holding the written record whose sort key is as it was keeps its place: the
            // re-sort need not look at it.
            const bool holdsWritten = reuse && written.shown && written.row == row && row != nullptr;
            const bool keyMoved = !holdsWritten || (sortCell >= 0 && SortValueMoved(written.rec, rec, sortCell));
            if (row == nullptr) {
                row = AddQuoteRow(code, rec);
                written.shown = true;
            } else if (holdsWritten && !std::binary_search(pageRows.begin(), pageRows.end(), row)) {
                // Off the page only the sort column is written, and only where its value moved
                // (it holds the written record's); the row is written whole when it comes into
                // view (the page's rows are written after the sort, below).
                if (keyMoved)
                    WriteSortCell(rec, row);
                m_lagging.emplace(row, (size_t)i);
                written.row = row;
                std::memcpy(&written.rec, &rec, sizeof(rec));
                if (keyMoved)
                    writtenRows.push_back(row);
                return;
            } else {
                const bool lagging = m_lagging.erase(row) != 0;
                const bool known = reuse && written.shown && written.row == row && !lagging;
                written.shown = UpdateQuoteRow(rec, row, known ? &written.rec : nullptr);
            }
            written.row = written.shown ? row : nullptr;
            std::memcpy(&written.rec, &rec, sizeof(rec));
            if (writesKnown && (keyMoved || !written.shown))
                writtenRows.push_back(row);
        };
        // In pieces the rows on the page are written in the last, with the sort: a paint between
        // two pieces (the pieces' own turns give the display its turn) has nothing of theirs to
        // draw, and the rows are drawn once, where the sort puts them.
        std::vector<int> pageMembers = std::move(m_pass.pageMembers);
        if (from == 0)
            pageMembers.clear(); // met again below
        m_pass = RefreshPass {};
        for (int i = from; i < members->GetSize(); ++i) {
            if (inPieces && i > from && (i - from) % 64 == 0 &&
                std::chrono::steady_clock::now() - pieceStart >= g_refreshPiece && leaveRest(i, pageMembers))
                return;
            const WrittenRow& written = m_written[(size_t)i];
            if (inPieces && written.shown && written.row != nullptr &&
                std::binary_search(pageRows.begin(), pageRows.end(), written.row)) {
                pageMembers.push_back(i);
                continue;
            }
            visit(i);
        }
        // A piece that wrote members leaves the rest (the sort, a millisecond on some 1,700 rows)
        // to one of its own when it has taken half of its time.
        if (inPieces && from < members->GetSize() && rowsWritten && m_list.IsSorted() &&
            std::chrono::steady_clock::now() - pieceStart >= g_refreshPiece / 2 &&
            leaveRest(members->GetSize(), pageMembers))
            return;
        for (int i : pageMembers)
            visit(i);
    }

    // Rows added while hashing was on map themselves; a fresh row set is hashed once.
    CStockListBodyItemCollection* rows = m_list.GetRows();
    if (!rows->IsHashEnabled())
        rows->EnableHash(true);

    if (renew) {
        Unsubscribe(false);
        Subscribe();
        if (members != nullptr && members->GetSize() > 0) {
            const stockDefine& first = members->GetAt(0);
            UNIT_SETSTOCK record;
            record.strCode = CodeOf(first.code, sizeof(first.code));
            record.nMarket = first.market;
            BroadcastUnitCommand(UCMD_SETSTOCK, (LPARAM)&record);
        }
    }
    if (m_list.GetItemCount() > 0) {
        if (sortColumn >= 0)
            m_list.SortItems(sortColumn, order != 0, 0);
        else if (m_list.IsSorted() && (rowsWritten || m_bRowsReshaped) && !RowsStayInOrder(writtenRows, writesKnown))
            m_list.SortItems();
        else if (!m_list.IsSorted() && keptColumn >= 0 && keptSet == m_nColumnSet)
            m_list.SortItems(keptColumn, keptDescending, 0); // removing the rows forgot the order
    }
    // The rows the sort brought onto the page show their current records.
    if (!m_lagging.empty()) {
        const int top = m_list.GetTopIndex();
        WriteLaggingRows(top, top + m_list.GetPageRows());
    }
    m_list.PositionScrollBars();
    // A load that only rewrote cells has invalidated the rows it changed (and a re-sort the rows
    // it moved): the other rows keep their pixels.
    if (m_bRowsReshaped || sortColumn >= 0)
        m_list.Invalidate(FALSE);
    m_bRowsReshaped = false;
}

bool CStockListWnd::RowsStayInOrder(const std::vector<CStockListBodyItem*>& written, bool writesKnown) const
{
    if (!writesKnown || m_bRowsReshaped)
        return false;
    std::vector<int> at;
    at.reserve(written.size());
    for (const CStockListBodyItem* row : written)
        at.push_back(row->m_nDisplayIndex);
    return m_list.StaysInOrder(at);
}

int CStockListWnd::SortColumnOfField(int field)
{
    static const int columns[9] = {4, 5, 16, 13, 14, 17, 6, 1, 18};
    return field >= 0 && field < 9 ? columns[field] : -1;
}

void CStockListWnd::Subscribe()
{
    CRecvDataEngine* engine = Engine();
    if (engine == nullptr || m_hWnd == 0)
        return;
    _ReqDataMsg msg;
    msg.nType = REQTYPE_LISTPUSH;
    msg.nKind = REQKIND_STANDING;
    msg.hWnd = m_hWnd;
    msg.nTimeOut = 60;
    msg.SetInt(24, m_nListKind);
    msg.SetInt(28, m_nListId);
    m_nReqIndex = engine->Request(&msg, nullptr, true);
}

void CStockListWnd::Unsubscribe(bool cancelStanding)
{
    CRecvDataEngine* engine = Engine();
    if (m_nReqIndex < 0)
        return;
    if (engine != nullptr)
        engine->DelReq(m_nReqIndex, cancelStanding);
    m_nReqIndex = -1;
}

void CStockListWnd::ProcessActivate2(bool activate)
{
    if (activate) {
        if (m_nReqIndex < 0)
            Subscribe();
    } else
        Unsubscribe(true);
}

bool CStockListWnd::ShowWatermark()
{
    if (m_nListKind != LISTKIND_FAVORITE0 || !m_bCreated)
        return false;
    // The list keeps 19 characters of the account name.
    WCHAR text[20] = {};
    const CString& user = UnitServices().UserName();
    const int n = std::min(user.GetLength(), 19);
    std::memcpy(text, (LPCWSTR)user, (size_t)n * sizeof(WCHAR));
    m_list.SendMessage(WM_LISTWATERMARK, 1, (LPARAM)text);
    return true;
}

LRESULT CStockListWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_QUOTEUPDATE:
        if (m_bShown && m_bTabActive)
            RefreshRows();
        return 1;
    case UCMD_SHOWLIST: {
        const auto* r = reinterpret_cast<const UNIT_SHOWLIST*>(param);
        if (r != nullptr)
            ShowList(r->nKind, r->nListId, SortColumnOfField(r->nSortField), r->bOrder ? 1 : 0, true);
        return 1;
    }
    case UCMD_SHOWBOARD: {
        if (!m_bAcceptBoard || param == 0)
            return 1;
        const int board = *reinterpret_cast<const int*>(param);
        CQuoteMng* mng = Mng();
        BANKUAIDATA* bk = mng != nullptr && board != m_nListId ? mng->FindBkRecord(board) : nullptr;
        if (bk != nullptr) {
            m_nListId = board;
            m_nListKind = bk->type;
            ClearRows(true);
        }
        return 1;
    }
    case UCMD_LISTREPAINT:
        // Out of sight the unit repaints when it is shown again.
        if (m_bShown && m_bTabActive) {
            if (m_bOutOfSight)
                m_bRepaintDue = true;
            else
                Invalidate(TRUE);
        }
        return 1;
    case UCMD_LISTRELOAD:
        if (m_nListKind == LISTKIND_FAVORITE0) {
            ClearRows(true);
            ShowList(m_nListKind, m_nListId, -1, 1, false);
        }
        return 0;
    default: return 0;
    }
}

LRESULT CStockListWnd::OnEngineData(UINT type, LPARAM)
{
    // List pushes count, like quote updates, only for a list the user sees.
    if (type != REQTYPE_LISTPUSH || !m_bShown || !m_bTabActive)
        return 0;
    // Every quote batch is followed by this notice, and a round's market batches by the list's
    // own push, which writes the same rows again (at a new minute nearly every cell, 现手 back to
    // 0): refreshed at each, the page was drawn twice a round, the second time after the first
    // paint had held the push up. The rows wait for the push and are drawn once, as they stand
    // after it.
    const auto* applier = dynamic_cast<const CQuoteApplier*>(Mng());
    const WPARAM batch = applier != nullptr ? applier->m_nLastBatchType : 0;
    if (batch == NOTIFY_NOWDATA || batch == NOTIFY_NOWDATA_SHORT) {
        if (!m_bPushAwaited && SetTimer(kTimerOwnPush, kOwnPushWaitMs, nullptr) != 0)
            m_bPushAwaited = true;
        if (m_bPushAwaited)
            return 0;
    }
    if (m_bPushAwaited) {
        m_bPushAwaited = false;
        KillTimer(kTimerOwnPush);
    }
    RefreshRows();
    return 0;
}

void CStockListWnd::RefreshRows()
{
    // The members a refresh under way has looked at may have moved on: it starts them over.
    m_pass.next = 0;
    m_pass.pageMembers.clear();
    if (m_bOutOfSight) {
        m_bRefreshDue = true;
        return;
    }
    // A push the loop delivered (the engine's reply is sent by the connection's thread, a timer
    // is taken from the queue) is applied in its turn and the rows are shown again in turns of
    // their own: the loop answers what came meanwhile (keys, the display) between them.
    if (::InLoopDelivery() && m_hWnd != 0 && PostRefresh())
        return;
    ShowList(m_nListKind, m_nListId, -1, 1, false);
}

void CStockListWnd::SetRefreshPiece(std::chrono::microseconds piece) { g_refreshPiece = piece; }

bool CStockListWnd::PostRefresh()
{
    if (!m_bRefreshPosted)
        m_bRefreshPosted = PostMessage(kMsgRefreshRows) != FALSE;
    return m_bRefreshPosted;
}

LRESULT CStockListWnd::OnRefreshRows(WPARAM, LPARAM)
{
    m_bRefreshPosted = false;
    if (!m_bShown || !m_bTabActive)
        return 0;
    if (m_bOutOfSight) {
        m_bRefreshDue = true;
        return 0;
    }
    m_bResuming = true;
    ShowList(m_nListKind, m_nListId, -1, 1, false);
    m_bResuming = false;
    return 0;
}

void CStockListWnd::SetInSight(bool inSight)
{
    m_bOutOfSight = !inSight;
    if (!inSight)
        return;
    if (m_bRefreshDue && m_bShown && m_bTabActive)
        ShowList(m_nListKind, m_nListId, -1, 1, false);
    if (m_bRepaintDue) {
        m_bRepaintDue = false;
        Invalidate(TRUE);
    }
}

void CStockListWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*) { SetInSight(activate != 0); }

void CStockListWnd::OnStyleChange(bool shown) { SetInSight(shown); }

LRESULT CStockListWnd::OnTabActivate(WPARAM wParam, LPARAM)
{
    m_bTabActive = wParam != 0;
    if (m_bTabActive) {
        const bool wasShown = m_bShown;
        m_bShown = true;
        if (!wasShown)
            ShowList(m_nListKind, m_nListId, -1, 1, m_nReqIndex < 0);
        ShowWatermark();
    }
    return 1;
}

LRESULT CStockListWnd::OnUnitCommand(WPARAM wParam, LPARAM lParam) { return ProcessCommand((UINT)wParam, lParam); }

// ---------------------------------------------------------------------------------------------
// Rows, keys and the frame

bool CStockListWnd::ParseKey(const CString& key, int& market, CString& code)
{
    const int dot = key.Find(u'.');
    if (dot <= 0)
        return false;
    market = (int)ParseInt(key.Left(dot));
    code = key.Mid(dot + 1);
    return true;
}

CString CStockListWnd::KeyOfRow(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return CString();
    return m_list.GetRows()->GetVItem(row)->GetHashCode();
}

int CStockListWnd::RowOfKey(const CString& key)
{
    if (key.IsEmpty())
        return -1;
    CStockListBodyItem* item = m_list.GetRows()->GetHashItem(key);
    if (item == nullptr || item->m_nDisplayIndex < 0 || item->m_nDisplayIndex >= m_list.GetItemCount())
        return -1;
    return item->m_nDisplayIndex;
}

// A row's key "market.code" as a paging entry, read in place when it is plain ASCII (as the keys
// of stocks and boards are): Enter fills the entries of every row of the list, thousands of them.
// Others go through the general parse.
bool CStockListWnd::PagingEntryOfKey(const CString& key, stockDefine& s)
{
    const WCHAR* p = key;
    const int len = key.GetLength();
    int dot = 0;
    int market = 0;
    while (dot < len && dot < 6 && p[dot] >= u'0' && p[dot] <= u'9')
        market = market * 10 + (p[dot++] - u'0');
    bool plain = dot > 0 && dot < len && p[dot] == u'.';
    for (int i = dot + 1; plain && i < len; ++i)
        plain = p[i] != 0 && p[i] < 0x80;
    if (plain) {
        s.market = (uint16_t)market;
        for (int i = dot + 1, k = 0; i < len && k < 9; ++i, ++k)
            s.code[k] = (char)p[i];
        return true;
    }
    int parsedMarket = 0;
    CString code;
    if (!ParseKey(key, parsedMarket, code))
        return false;
    s.market = (uint16_t)parsedMarket;
    const CStringA narrow(code);
    strncpy(s.code, narrow, 9);
    return true;
}

void CStockListWnd::FillPagingList()
{
    CKeyboardDispatch* frame = Dispatch();
    CQuoteMng* mng = Mng();
    if (frame == nullptr || mng == nullptr)
        return;
    frame->m_nListKind = LISTKIND_DEFINED;
    frame->m_nListParam = 0;
    CArray<stockDefine>& list = mng->m_defineList;
    const int rows = m_list.GetItemCount();
    list.SetSize(rows);
    int n = 0;
    for (int i = 0; i < rows; ++i) {
        stockDefine s = {};
        if (!PagingEntryOfKey(m_list.GetRows()->GetVItem(i)->GetHashCode(), s))
            continue;
        CCommonFun::SetIndex(s);
        list[n++] = s;
    }
    list.SetSize(n);
}

void CStockListWnd::OpenRowSecurity(int row)
{
    int market = 0;
    CString code;
    if (!ParseKey(KeyOfRow(row), market, code))
        return;
    if (CKeyboardDispatch* frame = Dispatch())
        frame->ExecuteKeyboardCommand(17, market, code, nullptr);
}

BOOL CStockListWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (nm == nullptr || nm->hdr.hwndFrom != m_list.GetSafeHwnd())
        return CBaseUnitWnd::OnNotify(wParam, lParam, result);
    if (ProcessHelperMessage(WM_NOTIFY, wParam, lParam) > 0) {
        if (result != nullptr)
            *result = 1;
        return TRUE;
    }
    const int row = nm->iItem;
    switch (nm->hdr.code) {
    case NM_DBLCLK:
        if (row >= 0 && row < m_list.GetItemCount()) {
            FillPagingList();
            OpenRowSecurity(row);
        }
        break;
    case NM_RCLICK:
        if (!m_bScreening) {
            m_strSelectedKey = KeyOfRow(row);
            CPoint at;
            GetCursorPos(&at);
            ShowContextMenu(at);
        }
        break;
    case NM_CLICK: {
        UNIT_SETSTOCK record;
        record.nMarket = -1;
        int market = 0;
        CString code;
        if (ParseKey(KeyOfRow(row), market, code)) {
            record.strCode = code;
            record.nMarket = market;
        }
        BroadcastUnitCommand(UCMD_SETSTOCK, (LPARAM)&record);
        break;
    }
    default: break;
    }
    return CBaseUnitWnd::OnNotify(wParam, lParam, result);
}

int CStockListWnd::GetMenuId() const
{
    if (m_nListKind == LISTKIND_FAVORITE0 || m_nListKind == LISTKIND_FAVORITE)
        return IDR_LIST_FAVORITE_MENU;
    if (m_nListKind == LISTKIND_BOARDTYPE)
        return IDR_LIST_BOARD_MENU;
    return IDR_LIST_MENU;
}

void CStockListWnd::ShowContextMenu(CPoint screen)
{
    m_nMenuId = GetMenuId();
    CMenu menu;
    if (!menu.LoadMenu(m_nMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    if (m_nMenuId == IDR_LIST_MENU) {
        // "加入自选股" becomes a popup of the favourite folders.
        CMenu folders;
        folders.CreatePopupMenu();
        if (CQuoteMng* mng = Mng())
            mng->GetFavoriteMenu(folders.GetSafeHmenu(), ID_FAVORITE_FIRST);
        popup->DeleteMenu(0, MF_BYPOSITION);
        popup->InsertMenu(0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)folders.Detach(), u"加入自选股");
    }
    const bool selected = RowOfKey(m_strSelectedKey) >= 0;
    for (UINT id : {ID_LIST_OPENANALYSIS, ID_LIST_ADDFAVORITE, ID_LIST_MULTISTOCK, ID_LIST_REMOVEFAVORITE})
        popup->EnableMenuItem(id, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
    if (m_nListKind == LISTKIND_BOARDTYPE || m_bAcceptBoard)
        popup->EnableMenuItem(ID_LIST_SELECTBOARD, MF_BYCOMMAND | MF_GRAYED);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CStockListWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_RETURN: {
        const int row = m_list.GetFirstSelectedItem();
        if (row >= 0 && row < m_list.GetItemCount()) {
            FillPagingList();
            OpenRowSecurity(row);
        }
        return;
    }
    case VK_DELETE:
        if (m_nListKind == LISTKIND_FAVORITE0)
            RemoveFromFolder();
        else if (m_nListKind == LISTKIND_FAVORITE)
            RemoveFromCustomList();
        return;
    case VK_ESCAPE:
        if (CKeyboardDispatch* frame = Dispatch())
            frame->ReturnToPrevPage();
        return;
    default: CBaseUnitWnd::OnKeyDown(key, repeat, flags); return;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

BOOL CStockListWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= ID_FAVORITE_FIRST && id <= ID_FAVORITE_LAST) {
        SaveToFolder((int)id - ID_FAVORITE_FIRST);
        return TRUE;
    }
    if (id >= ID_LIST_BOARD_FIRST && id <= ID_LIST_BOARD_LAST) {
        CQuoteMng* mng = Mng();
        if (BANKUAIDATA* bk = mng != nullptr ? mng->FindBkRecord((int)id - ID_LIST_BOARD_FIRST) : nullptr)
            ShowList(bk->type, bk->id, -1, 1, true);
        return TRUE;
    }
    if (id >= ID_LIST_FOLDER_FIRST && id <= ID_LIST_FOLDER_LAST) {
        const int folder = (int)id - ID_LIST_FOLDER_FIRST;
        CQuoteMng* mng = Mng();
        if (mng != nullptr && mng->FindZiDingList(folder) != nullptr)
            ShowList(LISTKIND_FAVORITE, folder, -1, 1, true);
        return TRUE;
    }
    if ((id >= ID_LIST_SZ_INDEXES && id <= ID_LIST_SZ_SME) || id == ID_LIST_SH_WARRANTS || id == ID_LIST_SZ_WARRANTS) {
        SwitchFixedList(id);
        return TRUE;
    }
    switch (id) {
    case ID_LIST_OPENANALYSIS: {
        int market = 0;
        CString code;
        if (RowOfKey(m_strSelectedKey) >= 0 && ParseKey(m_strSelectedKey, market, code))
            if (CKeyboardDispatch* frame = Dispatch())
                frame->ExecuteKeyboardCommand(39, market, code, nullptr);
        return TRUE;
    }
    case ID_LIST_PAGEUP: m_list.PageUp(); return TRUE;
    case ID_LIST_PAGEDOWN: m_list.PageDown(); return TRUE;
    case ID_LIST_MULTISTOCK: OnMultiStock(); return TRUE;
    case ID_LIST_SELECTBOARD:
        if (m_nListKind != LISTKIND_BOARDTYPE)
            OnSelectBoard();
        return TRUE;
    case ID_LIST_REMOVEFAVORITE: OnRemoveFavorite(); return TRUE;
    case ID_LIST_NOTHING: return TRUE;
    default: return CBaseUnitWnd::OnCommand(wParam, lParam);
    }
}

void CStockListWnd::SwitchFixedList(UINT id)
{
    struct Fixed
    {
        UINT id;
        bool select; // select the tab of the name, else rename the unit's tab
        const char16_t* tab;
        int kind, list;
    };
    static const Fixed kFixed[] = {
        {ID_LIST_SH_INDEXES, true, u"上证指数", 0, 1},
        {ID_LIST_SH_A, true, u"上证A 股", 0, 2},
        {ID_LIST_SH_B, true, u"上证B 股", 0, 3},
        {ID_LIST_SH_FUNDS, true, u"上证基金", 0, 4},
        {ID_LIST_SH_WARRANTS, false, u"上证权证", 0, 5},
        {ID_LIST_SH_BONDS, true, u"上证债券", 0, 6},
        {ID_LIST_SH_N, false, u"上证N 股", 0, 9},
        {ID_LIST_SH_ST, true, u"上证ST股", 0, 10},
        {ID_LIST_SH_ALL, true, u"上证全部", 0, 36},
        {ID_LIST_SZ_INDEXES, true, u"深证指数", 0, 12},
        {ID_LIST_SZ_A, true, u"深证A 股", 0, 13},
        {ID_LIST_SZ_B, true, u"深证B 股", 0, 14},
        {ID_LIST_SZ_FUNDS, true, u"深证基金", 0, 15},
        {ID_LIST_SZ_WARRANTS, false, u"深证权证", 0, 16},
        {ID_LIST_WARRANT_BOARD, false, u"权证板块", 0, 16},
        {ID_LIST_SZ_BONDS, true, u"深证债券", 0, 17},
        {ID_LIST_SZ_ST, true, u"深证ST股", 0, 22},
        {ID_LIST_SZ_ALL, true, u"深证全部", 0, 35},
        {ID_LIST_SZ_SME, true, u"深证中小板", 0, 38},
        {ID_LIST_REGION_BOARDS, false, u"地区板块", 6, 1},
        {ID_LIST_INDUSTRY_BOARDS, false, u"行业板块", 6, 2},
        {ID_LIST_CONCEPT_BOARDS, false, u"概念板块", 6, 3},
    };
    for (const Fixed& f : kFixed) {
        if (f.id != id)
            continue;
        if (f.select) {
            UNIT_SELECTTAB record;
            record.nMode = 0;
            record.nPageId = -1;
            const size_t n = std::min<size_t>(std::char_traits<char16_t>::length(f.tab), 31);
            std::memcpy(record.szName, f.tab, n * sizeof(WCHAR));
            record.bSelect = false;
            BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&record);
        } else if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TABRENAME, (WPARAM)f.tab, (LPARAM)-1);
        ShowList(f.kind, f.list, -1, 1, true);
        return;
    }
}

void CStockListWnd::OnMultiStock()
{
    // The page pages through the rows as shown: a sorted list's row number means nothing in the
    // list's own (code) order.
    FillPagingList();
    const int row = m_list.GetFirstSelectedItem();
    CMultiHelper::SetStartPosition(row >= 0 && row < m_list.GetItemCount() ? row : 0);
    OpenPanehost(u"多股同列");
    // A page already open is only brought forward: its helper takes the new list and row again.
    CMDIFrameWnd* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CPanehostChildWnd* child = main != nullptr ? dynamic_cast<CPanehostChildWnd*>(main->MDIGetActive()) : nullptr;
    CPanehostDoc* doc = child != nullptr ? child->GetPanehostDoc() : nullptr;
    if (doc != nullptr && doc->GetHelper() != nullptr)
        doc->GetHelper()->OnStyleInitial();
    // The row counts for this opening only; other ways to the page start at the list's top.
    CMultiHelper::SetStartPosition(0);
}

void CStockListWnd::OnSelectBoard()
{
    CBanKuaiSelDlg dlg(m_nListId, m_nListKind, this);
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_nListKind != m_nListKind || dlg.m_nListId != m_nListId)
        ShowList(dlg.m_nListKind, dlg.m_nListId, -1, 1, true);
}

void CStockListWnd::OnRemoveFavorite()
{
    int market = 0;
    CString code;
    // The row is found again by its key: pushes may have re-sorted the list since the click.
    if (RowOfKey(m_strSelectedKey) < 0 || !ParseKey(m_strSelectedKey, market, code))
        return;
    UnitServices().RemoveFavorite(market, code, m_nListId);
    m_strSelectedKey.Empty();
    ClearRows(true);
    ShowList(m_nListKind, m_nListId, -1, 1, true);
}

void CStockListWnd::SaveToFolder(int folder)
{
    CQuoteMng* mng = Mng();
    if (m_bScreening) {
        if (m_nListKind == LISTKIND_BOARD && mng != nullptr)
            if (BANKUAIDATA* bk = mng->FindBkRecord(m_nListId))
                bk->flag = 0;
        const int n = m_list.GetItemCount();
        if (n == 0)
            return;
        for (int i = 0; i < n; ++i) {
            int market = 0;
            CString code;
            if (!ParseKey(KeyOfRow(i), market, code))
                continue;
            if (UnitServices().AddFavorite(market, code, folder, false) != 0) {
                ShowList(m_nListKind, m_nListId, -1, 1, false);
                return;
            }
        }
        _ZIDING_STOCK_LIST_* list = mng != nullptr ? mng->FindZiDingList(folder) : nullptr;
        const CString name = list != nullptr ? CString(list->name) : CString();
        CString text;
        if (n <= kFolderLimit)
            text.Format(u"您已成功把当前选股结果保存到[%s]中！", (LPCWSTR)name);
        else
            text.Format(u"您已成功把当前选股结果保存到[%s]中，但选股结果大于%d，\n您可以继续通过BS选股功能进一步精选！",
                        (LPCWSTR)name, kFolderLimit);
        AfxMessageBox(text);
        ShowList(m_nListKind, m_nListId, -1, 1, false);
        return;
    }
    int market = 0;
    CString code;
    if (RowOfKey(m_strSelectedKey) < 0 || !ParseKey(m_strSelectedKey, market, code))
        return;
    if (UnitServices().AddFavorite(market, code, folder, true) == 1)
        AfxMessageBox(u"该自选股文件夹中已经有此股票!");
}

void CStockListWnd::ReloadKeepingSelection(int row)
{
    ShowList(m_nListKind, m_nListId, -1, 1, false);
    const int n = m_list.GetItemCount();
    m_list.SetSelectedItem(n == 0 ? -1 : std::min(row, n - 1));
    Invalidate(TRUE);
    UpdateWindow();
}

void CStockListWnd::RemoveFromFolder()
{
    const int row = m_list.GetFirstSelectedItem();
    m_strSelectedKey = KeyOfRow(row);
    int market = 0;
    CString code;
    if (row < 0 || !ParseKey(m_strSelectedKey, market, code)) {
        if (m_list.GetItemCount() > 0)
            AfxMessageBox(u"请选择要删除的自选股!");
        return;
    }
    UnitServices().RemoveFavorite(market, code, m_nListId);
    // One row fewer: the reload rebuilds the rows.
    ClearRows(true);
    ReloadKeepingSelection(row);
}

void CStockListWnd::RemoveFromCustomList()
{
    const int row = m_list.GetFirstSelectedItem();
    m_strSelectedKey = KeyOfRow(row);
    int market = 0;
    CString code;
    if (row < 0 || !ParseKey(m_strSelectedKey, market, code)) {
        if (m_list.GetItemCount() > 0)
            AfxMessageBox(u"请选择要删除的自定股票!");
        return;
    }
    if (CQuoteMng* mng = Mng())
        mng->RemoveSelfDefine(m_nListId, market, code);
    ClearRows(true);
    ReloadKeepingSelection(row);
}
