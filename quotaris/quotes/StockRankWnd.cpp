/*
 * Copies one ranking table into m_items, paints it as rows and turns keys and mouse into a
 * selection shared by the units of a page. Init reads the parameters, then loads and shows the
 * cache file. Units whose role is not 0 can hold a standing request; its notices reach
 * OnEngineData, which saves the frame's tables and broadcasts UCMD_RANKUPDATE, and that makes a
 * unit copy its own table. Selection travels by broadcast too: the unit taking it tells the others
 * to drop theirs. Row numbers include the title row, so ItemOfRow has to translate them before
 * m_items is read.
 */
#include "quotaris/quotes/StockRankWnd.h"

#include <algorithm>
#include <cstring>

#include "listora/MemDC.h"
#include <vector>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

IMPLEMENT_DYNCREATE(CStockRankWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockRankWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

const COLORREF kYellow = RGB(255, 255, 0);

// Indexed by kind, 0 to 10; kinds 0 and 10 have no caption, so their title shows the stock type's
// name alone.
const char16_t* const kTitles[11] = {u"",           u"涨幅排名",   u"跌幅排名", u"5分钟涨幅",
                                     u"5分钟跌幅",  u"振幅排名",   u"量比排名", u"总金额排名",
                                     u"委比前几名", u"委比后几名", u""};

// The statistics-ranking command of a title double click, by stock type and kind; 0 for none.
int StatisticsCommand(int stockType, int kind)
{
    static const int kTypes[6] = {2, 3, 4, 5, 6, 7};
    static const int kKinds[5] = {1, 2, 5, 10, 7};
    // Rows follow kTypes and columns follow kKinds, so the three tables must change together. Type
    // 5 with kind 10 is row 3, column 3: ID_RANK_VOLUME_SZ_A. Kind 3 is in no column and gives 0.
    static const int kCommands[6][5] = {
        {ID_RANK_RISE_SH_A, ID_RANK_FALL_SH_A, ID_RANK_AMPLITUDE_SH_A, ID_RANK_VOLUME_SH_A, ID_RANK_AMOUNT_SH_A},
        {ID_RANK_RISE_SH_B, ID_RANK_FALL_SH_B, ID_RANK_AMPLITUDE_SH_B, ID_RANK_VOLUME_SH_B, ID_RANK_AMOUNT_SH_B},
        {ID_RANK_RISE_SH_BONDS, ID_RANK_FALL_SH_BONDS, ID_RANK_AMPLITUDE_SH_BONDS, ID_RANK_VOLUME_SH_BONDS,
         ID_RANK_AMOUNT_SH_BONDS},
        {ID_RANK_RISE_SZ_A, ID_RANK_FALL_SZ_A, ID_RANK_AMPLITUDE_SZ_A, ID_RANK_VOLUME_SZ_A, ID_RANK_AMOUNT_SZ_A},
        {ID_RANK_RISE_SZ_B, ID_RANK_FALL_SZ_B, ID_RANK_AMPLITUDE_SZ_B, ID_RANK_VOLUME_SZ_B, ID_RANK_AMOUNT_SZ_B},
        {ID_RANK_RISE_SZ_BONDS, ID_RANK_FALL_SZ_BONDS, ID_RANK_AMPLITUDE_SZ_BONDS, ID_RANK_VOLUME_SZ_BONDS,
         ID_RANK_AMOUNT_SZ_BONDS},
    };
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 5; ++k)
            if (kTypes[t] == stockType && kKinds[k] == kind)
                return kCommands[t][k];
    return 0;
}

// The work path stands in while the application folder is not set; reading and writing both go
// through here, so they agree on the place.
CString ProgramFolder()
{
    return !UnitServices().AppDir().IsEmpty() ? UnitServices().AppDir() : CQuoteMng::GetWorkPath();
}

// Reads a cache file of exactly `size` bytes; any other length leaves the image untouched.
bool ReadCacheFile(const CString& path, BYTE* image, UINT size)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    try {
        if (file.GetLength() != size) {
            QvLog("rankings: %s is %llu bytes, not %u; ignored", QvToUtf8(path).c_str(),
                  (unsigned long long)file.GetLength(), size);
            return false;
        }
        // Read into a buffer first: a short read or an exception halfway then leaves the caller's
        // image as it was.
        std::vector<BYTE> bytes(size);
        if (file.Read(bytes.data(), size) != size)
            return false;
        std::memcpy(image, bytes.data(), size);
        return true;
    } catch (CException* e) {
        // MFC throws its exceptions by pointer, and the handler that ends one has to delete it.
        e->Delete();
        return false;
    }
}

// Writes through a temporary file and a rename, so a failed write leaves the old cache whole.
bool WriteCacheFile(const CString& path, const BYTE* image, UINT size)
{
    CString folder = ProgramFolder() + u"\\Data";
    // CreateDirectoryW makes one level at a time, hence two calls, parent first. The results are
    // ignored because the call also fails when the folder exists; a folder that is really absent
    // shows up as a failed write below.
    CreateDirectoryW(folder, nullptr);
    CreateDirectoryW(folder + u"\\DpInfo", nullptr);
    const qv::FilePiece piece {image, size};
    return qv::ReplaceFileContents(path, &piece, 1) != FALSE;
}

} // namespace

CStockRankWnd::CStockRankWnd() = default;

// Drops a request still held, so the engine keeps none for a window that is going away, and frees
// the three fonts, which belong to this unit.
CStockRankWnd::~CStockRankWnd()
{
    if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    delete m_pNameFont;
    delete m_pValueFont;
    delete m_pAsciiFont;
}

GUID CStockRankWnd::GetGUID() { return {0xB494C493, 0x8FFE, 0x457E, {0x93, 0xB8, 0x81, 0x20, 0x52, 0xD9, 0xCE, 0xCA}}; }

int CStockRankWnd::TableOfKind(int kind) { return kind >= 1 && kind <= 10 ? kind - 1 : -1; }

// Kinds 1 and 2 carry a fraction, so 0.0523 becomes "5.23%"; kinds 3, 4, 5, 8 and 9 are already in
// percent and 5.23 gives the same text. The colour follows the value's sign except for kinds 6, 7
// and 10, which are plain quantities in yellow. An unknown kind gives an empty text.
CString CStockRankWnd::ValueText(int kind, float value, COLORREF& colour)
{
    CString s;
    colour = CCommonFun::GetColor(value);
    switch (kind) {
    case 1:
    case 2: s.Format(u"%.02f%%", value * 100.0); break;
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: s.Format(u"%.02f%%", (double)value); break;
    case 6:
        s.Format(u"%.02f", (double)value);
        colour = kYellow;
        break;
    case 7:
        // 亿 is a hundred million, so dividing by 10,000 means the value comes in units of ten
        // thousand: 25000 is shown as "2.50亿".
        s.Format(u"%.02f亿", value / 10000.0);
        colour = kYellow;
        break;
    case 10:
        s.Format(u"%.0f", (double)value);
        colour = kYellow;
        break;
    default: break;
    }
    return s;
}

// One file per stock type: units of the same type in roles 0 and 1 read the same file.
CString CStockRankWnd::CachePath() const
{
    CString p;
    p.Format(u"%s\\%s\\rk%d.dat", (LPCWSTR)ProgramFolder(), u"Data\\DpInfo", (int)m_nStockType);
    return p;
}

CString CStockRankWnd::ExtraCachePath() const
{
    // Roles 4 and 5 share the files of roles 2 and 3, so role 4 reads rkpd_2.dat.
    const int n = m_nMainRole == 4 ? 2 : m_nMainRole == 5 ? 3 : m_nMainRole;
    CString p;
    p.Format(u"%s\\%s\\rkpd_%d.dat", (LPCWSTR)ProgramFolder(), u"Data\\DpInfo", n);
    return p;
}

// The parameters come first because the cache path depends on role and stock type, and the table
// shown on the kind as well. A key that is absent leaves its member as it was. The window need not
// exist yet; ShowCache paints when there is one.
BOOL CStockRankWnd::Init(LPCWSTR text)
{
    CBaseUnitWnd::Init(text);
    int v = 0;
    if (ReadUnitNumber(m_strParam, u"STOCKTYPE=", v))
        m_nStockType = (BYTE)v;
    CString role;
    // The first character alone counts, so the role is a single digit from 0 to 9.
    if (ReadUnitKey(m_strParam, u"MAINROLE=", role) && !role.IsEmpty() && role[0] >= u'0' && role[0] <= u'9')
        m_nMainRole = role[0] - u'0';
    if (ReadUnitNumber(m_strParam, u"COLUMN=", v))
        m_nKind = (BYTE)v;
    if (ReadUnitNumber(m_strParam, u"TITLE=", v))
        m_bTitle = v > 0;
    ReadUnitNumber(m_strParam, u"ROW=", m_nGridRow);
    ReadUnitNumber(m_strParam, u"COL=", m_nGridCol);
    ReadUnitNumber(m_strParam, u"COLNUM=", m_nGridCols);
    ReadUnitNumber(m_strParam, u"ROWNUM=", m_nGridRows);
    LoadCache();
    ShowCache();
    return TRUE;
}

// Leaving the page ends the request. Activation does nothing here: UCMD_SHOWLIST or
// UCMD_REACTIVATE makes the next one.
void CStockRankWnd::ProcessActivate2(bool active)
{
    if (!active && m_nReqIndex >= 0) {
        if (CRecvDataEngine* engine = PanelEngine())
            engine->DelReq(m_nReqIndex, true);
        // Forgotten even without an engine, so a stale index is never deleted later.
        m_nReqIndex = -1;
    }
}

// Switches the unit to a stock type and, unless kind is negative, to another kind, replacing the
// standing request. The type and kind are stored before the early return, so a unit of role 0,
// which requests nothing, still copies the right table at the next UCMD_RANKUPDATE.
void CStockRankWnd::RequestRanking(int stockType, int kind)
{
    m_nStockType = (BYTE)stockType;
    if (kind >= 0)
        m_nKind = (BYTE)kind;
    CRecvDataEngine* engine = PanelEngine();
    if (m_nReqIndex >= 0 && engine != nullptr)
        engine->DelReq(m_nReqIndex, m_nMainRole == 0);
    // Reset before the early return, so the index of the deleted request can't be used again.
    m_nReqIndex = -1;
    if (m_nMainRole == 0 || engine == nullptr || m_hWnd == 0)
        return;
    _ReqDataMsg req;
    req.nType = REQTYPE_RANKDATA;
    req.nKind = REQKIND_STANDING;
    req.hWnd = m_hWnd;
    req.SetInt(24, m_nMainRole);
    req.SetInt(28, m_nStockType);
    m_nReqIndex = engine->Request(&req, nullptr, true);
}

// Picks the table for the unit's role, kind and stock type, from the main frame or from the cache
// images; null when the kind has none or the frame is missing. Pass fromFrame as false only with
// real images: the two pointers are not checked. The result points into the source, so callers
// copy it at once.
const RANKITEM* CStockRankWnd::SourceTable(const BYTE* cache, const BYTE* extra, bool fromFrame)
{
    CMainFrameQuotes* frame = fromFrame ? PanelFrameQuotes() : nullptr;
    if (fromFrame && frame == nullptr)
        return nullptr;
    if (m_nMainRole <= 1) {
        const int table = TableOfKind(m_nKind);
        if (table < 0)
            return nullptr;
        if (frame != nullptr)
            return frame->m_RankTables[table];
        // Twelve header bytes, then blocks of 600: kind 7 is table 6, at offset 12 + 6 * 600 =
        // 3612.
        return reinterpret_cast<const RANKITEM*>(cache + 12 + table * RANK_BLOCK_BYTES);
    }
    // Roles above 1 know rise and fall alone; other kinds have no table here.
    if (m_nKind != 1 && m_nKind != 2)
        return nullptr;
    // Extra tables: A rise, B fall for stock types up to 4; C rise, D fall for the others.
    const int table = (m_nStockType > 4 ? 2 : 0) + (m_nKind == 2 ? 1 : 0);
    if (frame != nullptr)
        return frame->m_RankTablesMore[table];
    // Stock type 5 with kind 2 is table 2 + 1 = 3, at offset 8 + 3 * 600 = 1808.
    return reinterpret_cast<const RANKITEM*>(extra + 8 + table * RANK_BLOCK_BYTES);
}

// Takes this unit's rows from the main frame and paints at once. Without a table the old rows
// stay, and the flag is cleared so that the next copy is not skipped.
void CStockRankWnd::CopyFromMainFrame()
{
    const RANKITEM* table = SourceTable(nullptr, nullptr, true);
    // Every ranking notice reaches every ranking unit, most of them about tables that did not
    // change: the same rows of the same ranking draw the same pixels.
    const bool same = table != nullptr && m_bCopiedShown && m_nCopiedType == m_nStockType && m_nCopiedKind == m_nKind &&
                      std::memcmp(m_items, table, sizeof(m_items)) == 0;
    if (same)
        return;
    if (table != nullptr)
        std::memcpy(m_items, table, sizeof(m_items));
    // Set only when a window exists to paint; a copy made before that must not let a later one be
    // skipped.
    m_bCopiedShown = table != nullptr && m_hWnd != 0;
    m_nCopiedType = m_nStockType;
    m_nCopiedKind = m_nKind;
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

bool CStockRankWnd::LoadCache()
{
    // Until this unit has written the file itself, the next save must go through even if the bytes
    // are equal.
    m_bCacheSaved = false;
    if (m_nMainRole <= 1)
        return ReadCacheFile(CachePath(), m_cache, RANK_CACHE_BYTES);
    return ReadCacheFile(ExtraCachePath(), m_extra, RANK_EXTRA_BYTES);
}

// Shows the rows of the loaded image. If the file could not be read, the image keeps its earlier
// content, at first all zeros, whose empty codes are painted as blank rows.
void CStockRankWnd::ShowCache()
{
    if (const RANKITEM* table = SourceTable(m_cache, m_extra, false))
        std::memcpy(m_items, table, sizeof(m_items));
    // These rows come from the cache, so the next copy from the frame has to repaint even when the
    // ranking is the same.
    m_bCopiedShown = false;
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

// Builds the file image from the frame's tables under a header of three 32-bit numbers, 12 bytes,
// and writes it when it has changed. Returns true also when nothing needed writing.
bool CStockRankWnd::SaveRankCache()
{
    CMainFrameQuotes* frame = PanelFrameQuotes();
    const int32_t head[3] = {UnitServices().QuoteDate(), 5, m_nStockType};
    BYTE image[RANK_CACHE_BYTES];
    // Starting from the previous image keeps the blocks that the loop below does not replace, and
    // all of them when there is no frame. The header is part of the comparison, so a new quote
    // date alone causes a write.
    std::memcpy(image, m_cache, sizeof(image));
    std::memcpy(image, head, sizeof(head));
    if (frame != nullptr)
        for (int t = 0; t < 9; ++t)
            std::memcpy(image + 12 + t * RANK_BLOCK_BYTES, frame->m_RankTables[t], RANK_BLOCK_BYTES);
    // Each ranking notice brings the tables again, most times as they were: the file (flushed to
    // the disk at each write) is written when they differ from what this unit last wrote there.
    if (m_bCacheSaved && std::memcmp(image, m_cache, sizeof(image)) == 0)
        return true;
    // The image is kept even if the write fails; m_bCacheSaved is then false, so the next notice
    // tries again instead of taking the file as current.
    std::memcpy(m_cache, image, sizeof(image));
    m_bCacheSaved = WriteCacheFile(CachePath(), m_cache, RANK_CACHE_BYTES);
    return m_bCacheSaved;
}

// The notice is just a signal: the rows are read from the main frame's tables, not from the
// message. The broadcast passes the address of a local, valid only until this method returns.
LRESULT CStockRankWnd::OnEngineData(UINT type, LPARAM)
{
    if (type != REQTYPE_RANKDATA)
        return 0;
    SaveRankCache();
    int stockType = m_nStockType;
    BroadcastCommand(UCMD_RANKUPDATE, (LPARAM)&stockType);
    return 0;
}

LRESULT CStockRankWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_CLEARSELECT:
        // NotifySelection sends its own CBaseUnitWnd pointer, so the unit that has just taken the
        // selection recognises itself here and keeps it. Both sides must cast to that same base
        // for the comparison to hold.
        if ((CBaseUnitWnd*)param == this)
            return 0;
        m_nSelRow = -1;
        m_bDragging = 0;
        if (m_hWnd) {
            Invalidate(FALSE);
            UpdateWindow();
        }
        return 1;
    case UCMD_SHOWLIST: {
        const auto* r = reinterpret_cast<const UNIT_SHOWLIST*>(param);
        if (r != nullptr)
            RequestRanking(CCommonFun::TranslateFenLeiType(r->nListId), -1);
        return 1;
    }
    case UCMD_RANKUPDATE: CopyFromMainFrame(); return 1;
    case UCMD_RANKSELECT: {
        const auto* r = reinterpret_cast<const UNIT_RANKSELECT*>(param);
        // The selection is addressed by grid position; units elsewhere in the grid ignore it.
        if (r == nullptr || r->nGridRow != m_nGridRow || r->nGridCol != m_nGridCol)
            return 0;
        m_bDragging = 1;
        m_nSelRow = r->nRow;
        if (m_hWnd) {
            SetFocus();
            // Needs m_nSelRow already set, since it looks up the selected item; its clear
            // broadcast also takes the selection from the unit that handed it over.
            NotifySelection();
            Invalidate(FALSE);
        }
        return 1;
    }
    case UCMD_SETFOCUS:
        if (m_hWnd)
            SetFocus();
        return 1;
    case UCMD_REACTIVATE:
        if (m_bShowInFrame) {
            if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
                engine->DelReq(m_nReqIndex, true);
            // With the index reset, RequestRanking finds nothing to delete and goes straight to
            // the new request.
            m_nReqIndex = -1;
            if (m_nMainRole != 0)
                RequestRanking(m_nStockType, -1);
        }
        return 0;
    default: return 0;
    }
}

// With a title, row 1 is item 0. The title row, a row of -1 and rows beyond those laid out give
// null, which callers use as "nothing selected".
const RANKITEM* CStockRankWnd::ItemOfRow(int row) const
{
    const int i = row - FirstItemRow();
    return i >= 0 && i < RANK_ROWS && row < m_nRowCount ? &m_items[i] : nullptr;
}

// True for the title as well as for an item row; the title leaves row at -1. Neighbouring rows
// overlap by one pixel line, and the first match wins, so that line belongs to the upper row.
bool CStockRankWnd::HitTest(CPoint pt, int& row, bool& title)
{
    title = false;
    row = -1;
    for (int i = 0; i < m_nRowCount; ++i)
        if (m_rcRows[i].PtInRect(pt)) {
            if (m_bTitle && i == 0)
                title = true;
            else
                row = i;
            return true;
        }
    return false;
}

// Call after m_nSelRow is set. The other units clear first; then, for Shanghai stock types alone,
// the selected code is announced.
void CStockRankWnd::NotifySelection()
{
    BroadcastCommand(UCMD_CLEARSELECT, (LPARAM)(CBaseUnitWnd*)this);
    if (CCommonFun::GetMarket((char)m_nStockType) != MARKET_SH)
        return;
    const RANKITEM* item = ItemOfRow(m_nSelRow);
    if (item == nullptr)
        return;
    UNIT_INDEXSELECT r;
    r.strCode = PanelAnsiField(item->code, sizeof(item->code));
    r.nMarket = MARKET_SH;
    BroadcastCommand(UCMD_INDEXSELECT, (LPARAM)&r);
}

// Replaces the shared list of defined securities with the rows on display, then has the keyboard
// dispatch open the selected one. The list and its kind must be in place before the command runs.
// A blank row opens nothing and leaves the list alone.
void CStockRankWnd::OpenSelected()
{
    const RANKITEM* selected = ItemOfRow(m_nSelRow);
    if (selected == nullptr || selected->code[0] == 0)
        return;
    CKeyboardDispatch* dispatch = PanelDispatch();
    CQuoteMng* mng = PanelQuotes();
    const int market = CCommonFun::GetMarket((char)m_nStockType);
    if (mng != nullptr) {
        CArray<stockDefine>* list = mng->GetDefineList();
        list->RemoveAll();
        for (int row = FirstItemRow(); row < m_nRowCount; ++row) {
            const RANKITEM* item = ItemOfRow(row);
            stockDefine s = {};
            s.index = -1;
            s.market = (uint16_t)market;
            std::memcpy(s.code, item->code, sizeof(s.code));
            // Ends the code even when the field is full.
            s.code[sizeof(s.code) - 1] = 0;
            list->Add(s);
        }
    }
    if (dispatch != nullptr) {
        dispatch->m_nListKind = LISTKIND_DEFINED;
        dispatch->ExecuteKeyboardCommand(m_nStockType, market, PanelAnsiField(selected->code, sizeof(selected->code)),
                                         nullptr);
    }
}

// Fits up to ten rows into the client area and remakes the fonts. Without room for one row the
// count is 0 and the fonts stay as they are; CustomDraw checks the count before it uses them.
void CStockRankWnd::RecalcLayout()
{
    GetClientRect(&m_rcClient);
    const int H = m_rcClient.Height();
    const int n = m_nRowHeight > 0 ? std::min(10, H / m_nRowHeight) : 0;
    for (CRect& r : m_rcRows)
        r.SetRectEmpty();
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the spare pixels: at height 200 and row height 22
        // there are 9 rows, row 4 running from 88 to 111, and the last ends exactly at 200.
        m_rcRows[i].SetRect(m_rcClient.left, m_rcClient.top + i * H / n, m_rcClient.right,
                            m_rcClient.top + (i + 1) * H / n);
        // Each row starts on the last pixel line of the one above, so adjoining rows share their
        // border.
        if (i > 0)
            m_rcRows[i].top -= 1;
        if (i == n - 1)
            m_rcRows[i].bottom += 1;
    }
    m_nRowCount = n;
    if (n == 0)
        return;
    CClientDC dc(this);
    const int c = m_nRowHeight;
    // A row height of 22 gives 16; heights outside 13 to 23 take nine tenths, so 30 gives 27.
    const int h = c >= 19 && c <= 23 ? 16 : c >= 17 && c <= 18 ? 14 : c >= 13 && c <= 16 ? 12 : 9 * c / 10;
    CRect rect(m_rcRows[0].left, m_rcRows[0].top, m_rcRows[0].right, m_rcRows[0].top + h);
    CCommonFun::CreateMatchFont(&dc, &m_pNameFont, rect, u"宋体", u"上证指数", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pAsciiFont, rect, u"System", u"aaaaaa", false, true);
    // For a row height of 22 this is 19, cut to 18 below; from 29 on it reaches 26 and is left
    // alone.
    int g = 90 * c / 100;
    if (g < 26)
        g = std::min(g, 18);
    CRect value(m_rcRows[0].left, m_rcRows[0].top, m_rcRows[0].left + 66 * g, m_rcRows[0].top + g);
    CCommonFun::CreateMatchFont(&dc, &m_pValueFont, value, u"Arial", u"888888", false, false);
}

int CStockRankWnd::OnCreate(LPCREATESTRUCT cs) { return CBaseUnitWnd::OnCreate(cs); }

void CStockRankWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // A minimised window reports zero size; the old layout is kept then.
    if (cx > 0 && cy > 0)
        RecalcLayout();
}

void CStockRankWnd::CustomDraw(CPaintDC* paint)
{
    if (m_nRowCount == 0)
        return;
    CRect clip;
    paint->GetClipBox(&clip);
    const CRect area(m_rcRows[0].TopLeft(), m_rcRows[m_nRowCount - 1].BottomRight());
    CRect hit;
    if (!hit.IntersectRect(&area, &clip))
        return;
    CMemDC mem(paint, clip);
    CDC* dc = &mem;
    dc->FillSolidRect(&area, RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(m_pNameFont);
    if (m_bTitle) {
        dc->FillSolidRect(&m_rcRows[0], RGB(48, 48, 48));
        CString title = CString(CStringA(CCommonFun::GetStockTypeName(m_nStockType)));
        // The kind is a byte taken from the parameters, so it can exceed the 11 captions.
        if (m_nKind <= 10)
            title += kTitles[m_nKind];
        dc->SetTextColor(kYellow);
        CRect r = m_rcRows[0];
        dc->DrawText(title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    const int decimalsMarket = CCommonFun::GetMarket((char)m_nStockType);
    for (int row = FirstItemRow(); row < m_nRowCount; ++row) {
        const CRect& r = m_rcRows[row];
        if (row == m_nSelRow) {
            dc->FillSolidRect(&r, RGB(0, 0, 128));
            CRect f = r;
            f.DeflateRect(1, 1);
            dc->DrawFocusRect(&f);
        } else if (!m_bTitle)
            dc->FillSolidRect(&r, RGB(0, 0, 0));
        const RANKITEM* item = ItemOfRow(row);
        if (item == nullptr || item->code[0] == 0)
            continue;
        const int w = r.Width();
        // Name: the leading ASCII bytes (at most eight) in the ASCII font, the rest after them.
        CRect name(r.left + 6, r.top, r.left + (int)(0.38 * w), r.bottom);
        dc->SetTextColor(kYellow);
        // The name may fill its field without a closing zero, so its length is bounded by the
        // field.
        const int nameLen = (int)strnlen(item->name, sizeof(item->name));
        int ascii = 0;
        // The scan stops at the first high byte, which in a double-byte code page begins a
        // character, so the split never cuts one in half.
        while (ascii < nameLen && ascii < 8 && (unsigned char)item->name[ascii] < 127)
            ++ascii;
        if (ascii > 0) {
            const CString head(CStringA(item->name, ascii));
            dc->SelectObject(m_pAsciiFont);
            CRect n = name;
            dc->DrawText(head, &n, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            // The rest of the name starts where the ASCII part ends, as measured in the font just
            // used.
            name.left += dc->GetTextExtent(head).cx;
        }
        // After eight ASCII bytes the name counts as complete and any further bytes are not drawn.
        if (ascii < 8 && ascii < nameLen) {
            dc->SelectObject(m_pNameFont);
            CRect n = name;
            dc->DrawText(PanelAnsiField(item->name + ascii, (int)sizeof(item->name) - ascii), &n,
                         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        const CString code = PanelAnsiField(item->code, sizeof(item->code));
        CRect price(r.left + (int)(0.38 * w), r.top + 1, r.left + (int)(0.62 * w), r.bottom - 1);
        dc->SetTextColor(CCommonFun::GetColor(item->latest - item->prevClose));
        CCommonFun::DrawNumber(dc, m_pValueFont, nullptr, price, 0, 0, false, item->latest,
                               CCommonFun::GetDecimal((unsigned short)decimalsMarket, code), false, false, false, false,
                               nullptr);
        COLORREF colour = 0;
        const CString value = ValueText(m_nKind, item->value, colour);
        CRect cell(r.left + (int)(0.62 * w), r.top, r.right - 2, r.bottom);
        dc->SelectObject(m_pValueFont);
        dc->SetTextColor(colour);
        dc->DrawText(value, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen frame(PS_SOLID, 1, RGB(132, 0, 0));
    // The shared frame pen is used once it has been created; until then the local dark red one
    // serves.
    CPen* titled = UnitServices().FramePen().GetSafeHandle() != 0 ? &UnitServices().FramePen() : &frame;
    CPen* oldPen = dc->SelectObject(m_bTitle ? titled : &white);
    // Rectangle also fills with the current brush; the null brush keeps it from painting over the
    // rows.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&area);
    if (m_bTitle)
        dc->Rectangle(&m_rcRows[0]);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    // The two local pens are destroyed before the memory DC, and GDI can't delete a pen that is
    // still selected, so the old one goes back first.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

// Accepts -1 and other rows outside the layout, so callers can pass an empty selection.
void CStockRankWnd::InvalidateRow(int row)
{
    if (row >= 0 && row < m_nRowCount && m_hWnd)
        InvalidateRect(&m_rcRows[row], FALSE);
}

// The clear broadcast skips this unit, so the old row has to be repainted here along with the new
// one.
void CStockRankWnd::Move(int row)
{
    const int old = m_nSelRow;
    m_nSelRow = row;
    NotifySelection();
    InvalidateRow(old);
    InvalidateRow(row);
}

// Passes the selection to the unit at a grid position by broadcast, then gives up its own.
void CStockRankWnd::HandOver(int gridRow, int gridCol, int row)
{
    UNIT_RANKSELECT r;
    r.nGridRow = gridRow;
    r.nGridCol = gridCol;
    r.nRow = row;
    BroadcastCommand(UCMD_RANKSELECT, (LPARAM)&r);
    // A grid of one row or column hands the selection to this unit itself: it keeps it.
    if (gridRow == m_nGridRow && gridCol == m_nGridCol)
        return;
    m_bDragging = 0;
    m_nSelRow = -1;
    Invalidate(FALSE);
    UpdateWindow();
}

// Up and down walk the rows and cross to the neighbouring unit at either end; left and right cross
// at the same row. With no selection, down takes the first item while up goes to the unit above.
// GridReady guards the modulo against a zero grid size.
void CStockRankWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int s = m_nSelRow;
    const int first = FirstItemRow();
    const int last = m_nRowCount - 1;
    switch (key) {
    case VK_RETURN: OpenSelected(); break;
    case VK_ESCAPE:
        if (CKeyboardDispatch* d = PanelDispatch())
            d->ReturnToPrevPage();
        return;
    case VK_UP:
        if (s > first)
            Move(s - 1);
        else if (GridReady())
            HandOver((m_nGridRow + m_nGridRows - 1) % m_nGridRows, m_nGridCol, last);
        break;
    case VK_DOWN:
        if (s < last)
            Move(s < first ? first : s + 1);
        else if (GridReady())
            HandOver((m_nGridRow + 1) % m_nGridRows, m_nGridCol, first);
        break;
    case VK_LEFT:
        if (GridReady())
            HandOver(m_nGridRow, (m_nGridCol + m_nGridCols - 1) % m_nGridCols, s);
        break;
    case VK_RIGHT:
        if (GridReady())
            HandOver(m_nGridRow, (m_nGridCol + 1) % m_nGridCols, s);
        break;
    default: break;
    }
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

// Windows delivers F10 as a system key; it is passed to the main window as an ordinary key press,
// with lParam rebuilt from the repeat count in the low word and the flags in the high word.
void CStockRankWnd::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_F10)
        return;
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd)
        main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
}

// Each wheel message counts as one arrow key whatever its delta, so the wheel crosses the grid as
// the keys do.
BOOL CStockRankWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    SendMessage(WM_KEYDOWN, delta < 0 ? VK_DOWN : VK_UP, 1);
    return TRUE;
}

void CStockRankWnd::OnLButtonDown(UINT, CPoint pt)
{
    int row = -1;
    bool title = false;
    HitTest(pt, row, title);
    // The old row is marked for repainting while m_nSelRow still names it.
    if (m_nSelRow != row)
        InvalidateRow(m_nSelRow);
    // A press on the title or outside the rows keeps the selection and starts no drag.
    if (row < 0)
        return;
    InvalidateRow(row);
    m_nSelRow = row;
    m_bDragging = 1;
    SetFocus();
    NotifySelection();
}

void CStockRankWnd::OnLButtonUp(UINT, CPoint) { m_bDragging = 0; }

// While the button is down the selection follows the pointer within this unit. NotifySelection is
// not called, so other units hear of the row first pressed, not of those passed over.
void CStockRankWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bDragging)
        return;
    int row = -1;
    bool title = false;
    HitTest(pt, row, title);
    if (row < 0 || row == m_nSelRow)
        return;
    InvalidateRow(m_nSelRow);
    InvalidateRow(row);
    m_nSelRow = row;
}

void CStockRankWnd::OnLButtonDblClk(UINT, CPoint pt)
{
    int row = -1;
    bool title = false;
    HitTest(pt, row, title);
    // The title opens the matching statistics ranking; a type and kind without a command do
    // nothing.
    if (title) {
        if (const int command = StatisticsCommand(m_nStockType, m_nKind))
            if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd)
                main->SendMessage(WM_COMMAND, (WPARAM)command, 0);
        return;
    }
    if (row < 0)
        return;
    InvalidateRow(m_nSelRow);
    InvalidateRow(row);
    // OpenSelected works from m_nSelRow, so the row is selected first.
    m_nSelRow = row;
    OpenSelected();
}
