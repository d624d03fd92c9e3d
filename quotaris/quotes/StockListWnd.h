#pragma once
// CStockListWnd: the quote-list unit. One CStockListBody showing one stock list (a system
// category, a favourite folder, a board or pool, or the boards of one board type) as a sortable
// quote table, kept current by a standing list subscription and the pushes that follow it. Its
// clicks, keys, right-button menu and folder commands are here too.
#include <chrono>
#include <unordered_map>
#include <vector>

#include "listora/StockListBody.h"
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"

class CQuoteMng;
class CKeyboardDispatch;

// The program-wide option "在列表中显示主力": quote lists show the main-force state in 现手.
extern int g_nShowZLInList;

enum
{
    IDR_LIST_MENU = 181,
    IDR_LIST_FAVORITE_MENU = 191,
    IDR_LIST_BOARD_MENU = 198,
};

class CStockListWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockListWnd)
public:
    CStockListWnd();
    ~CStockListWnd() override;

    void ProcessActivate2(bool activate) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void ShowList(int kind, int id, int sortColumn, int order, bool renew);
    // The time a piece of a refresh in the loop's turns takes (a millisecond).
    static void SetRefreshPiece(std::chrono::microseconds piece);
    static int SortColumnOfField(int field);
    bool ShowWatermark();
    void SaveToFolder(int folder);
    void RemoveFromFolder();
    void RemoveFromCustomList();
    void FillPagingList();
    void OpenRowSecurity(int row);

    CStockListBody& GetList() { return m_list; }
    int GetListKind() const { return m_nListKind; }
    int GetListId() const { return m_nListId; }
    int GetColumnSet() const { return m_nColumnSet; }
    // The row last right-clicked, by its key; empty when none.
    const CString& GetSelectedKey() const { return m_strSelectedKey; }
    int GetMenuId() const;
    void SetScreeningResult(bool on) { m_bScreening = on; }
    bool IsScreeningResult() const { return m_bScreening; }
    void SetShown(bool shown, bool tabActive)
    {
        m_bShown = shown;
        m_bTabActive = tabActive;
    }
    int GetSubscription() const { return m_nReqIndex; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    void OnStyleChange(bool shown) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    afx_msg LRESULT OnTabActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUnitCommand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshRows(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetupColumns();
    void SetColumnSet(int set);
    void ClearRows(bool deleteItems);
    CStockListBodyItem* AddQuoteRow(const CString& code, const QUOTEREC& rec);
    // `before`: the record the row's cells were last written from, when known.
    bool UpdateQuoteRow(const QUOTEREC& rec, CStockListBodyItem* row, const QUOTEREC* before = nullptr);
    void AddBoardRow(const CString& name, const BANKUAIDATA& board);
    void UpdateBoardRow(const BANKUAIDATA& board, CStockListBodyItem* row);
    CStockListBodyItem* FindQuoteRow(int market, const CString& code);
    CStockListBodyItem* FindBoardRow(const BANKUAIDATA& board);
    void FindPoolEntry(int market, const CString& code, int listId, int& date, int& price);
    void WriteQuoteCells(const QUOTEREC& rec, CStockListBodyItem* row, bool adding, int date, int price,
                         const QUOTEREC* before = nullptr);
    void WriteBoardCells(const BANKUAIDATA& board, CStockListBodyItem* row, bool adding);
    void Subscribe();
    void Unsubscribe(bool cancelStanding);
    void ShowContextMenu(CPoint screen);
    void SwitchFixedList(UINT id);
    void RunFolderCommand(UINT id);
    void OnMultiStock();
    void OnSelectBoard();
    void OnRemoveFavorite();
    // The row of a key through the hash (display position), -1 when gone.
    int RowOfKey(const CString& key);
    CString KeyOfRow(int row);
    static bool ParseKey(const CString& key, int& market, CString& code);
    static bool PagingEntryOfKey(const CString& key, stockDefine& s);
    void ReloadKeepingSelection(int row);
    // A push or a quote update: the rows are refreshed now when the unit is in sight, else when
    // its page or style shows it again.
    void RefreshRows();
    void SetInSight(bool inSight);

    CStockListBody m_list;
    CFont m_fontSystem, m_fontArial, m_fontSong;
    int m_nListKind = 0;
    int m_nListId = 2;
    int m_nColumnSet = 0;
    bool m_bAcceptBoard = false;
    bool m_bTabActive = false;
    bool m_bShown = false;
    bool m_bScreening = false;
    bool m_bCreated = false;
    // Out of sight: its page is not the active one or its style left it. It takes no refresh then
    // (no cell writes, no invalidation, no paint) and refreshes once when it is shown again.
    bool m_bOutOfSight = false;
    bool m_bRefreshDue = false;
    // A refresh posted to the window (after the push that asked for it was applied).
    bool m_bRefreshPosted = false;
    // A refresh the loop asked for goes over the members in pieces of about a millisecond, each
    // in a turn of its own, and sorts the rows in the last: what the pieces before wrote is kept
    // here. Another push meanwhile starts the members over (the ones written since are the
    // same). Dropped with the rows.
    struct RefreshPass
    {
        bool open = false;
        int next = 0; // the first member the next piece looks at
        bool rowsWritten = false;
        bool writesKnown = true;
        std::vector<CStockListBodyItem*> writtenRows;
        std::vector<int> pageMembers; // members whose rows were on the page, left to the last piece
    };
    RefreshPass m_pass;
    bool m_bResuming = false; // in the refresh a piece before posted
    bool PostRefresh();
    bool m_bRepaintDue = false;
    // A market batch's notice came and the list's own push, which follows it in the same round,
    // is awaited: the rows are refreshed once, at the push (or when the wait ends without it).
    bool m_bPushAwaited = false;
    // Rows added or removed since the last load: the load repaints the whole list, not only the
    // rows whose cells it wrote.
    bool m_bRowsReshaped = false;
    // The record each member's row was last written from, in the members' order. Each quote
    // batch and the list's own push reach the list (three notices a round, most of them about
    // another market or nothing the list holds): a member whose record is the same needs neither
    // its row looked up nor its cells compared. Forgotten when the rows are removed.
    struct WrittenRow
    {
        bool shown = false;                // the member has a row holding this record
        CStockListBodyItem* row = nullptr; // that row while it is shown
        QUOTEREC rec;
    };
    // A member's record in the cache against the one written last: the same, copied into `out`,
    // or to be read by its code (a record the cache's place does not hold, or one a new quote day
    // may have to clear).
    enum class Live
    {
        Same,
        Copied,
        Read
    };
    static Live ReadLive(CQuoteMng& mng, const stockDefine& member, const WrittenRow& written, QUOTEREC& out);
    std::vector<WrittenRow> m_written;
    // Rows off the page whose cells, but for the sort column's, lag behind their member's written
    // record (by member index): a push writes the rows on the page and the sort column of the
    // others; the rest of a row is written when it comes into view or the rows are sorted by
    // another column.
    std::unordered_map<CStockListBodyItem*, size_t> m_lagging;
    void WriteLaggingRows(int from, int to);
    void WriteSortCell(const QUOTEREC& rec, CStockListBodyItem* row);
    bool RowsStayInOrder(const std::vector<CStockListBodyItem*>& written, bool writesKnown) const;
    // The sort column's place among a quote row's numeric cells, or -1 where the list is not
    // sorted by one of them (no quote moves its order then).
    int SortQuoteCell() const;
    const void* m_pWrittenMembers = nullptr;
    int m_nWrittenShowZL = 0;
    int m_nWrittenQuoteDate = 0;
    // The right-clicked row, kept by its key: pushes re-sort the rows while the menu is open.
    CString m_strSelectedKey;
    int m_nMenuId = IDR_LIST_MENU;
};

// The unit's class GUID, {B15381BB-F0D3-4D61-A9CE-96F52EF0D889}.
GUID StockListWndGuid();
