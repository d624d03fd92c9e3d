#pragma once
// CQuoteMng: everything the system knows about the securities of the day apart from history —
// the three quote caches, the system stock lists, boards, pools and favourite folders, the
// finance and ex-rights tables and the index summaries. The main frame derives from it and hands
// itself to the data engine, so there is one per process.
#include <climits>
#include <mutex>

#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Menu.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/QuoteCache.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

// List kinds of the navigation operations.
enum
{
    LISTKIND_SYSTEM = 0,
    LISTKIND_FAVORITE0 = 4,
    LISTKIND_BOARDTYPE = 6,
    LISTKIND_BOARD = 7,
    LISTKIND_DEFINED = 8,
    LISTKIND_FAVORITE = 9,
};

class TICKVAULT_API CQuoteMng
{
public:
    enum
    {
        SYS_LIST_COUNT = 41,
        POOL_COUNT = 6,
        MAX_ZIDING = 20
    };
    static const int s_poolIds[POOL_COUNT]; // 200, 201, 210, 211, 212, 215

    CQuoteMng();
    virtual ~CQuoteMng();
    CQuoteMng(const CQuoteMng&) = delete;
    CQuoteMng& operator=(const CQuoteMng&) = delete;

    static CString GetWorkPath();
    static CString m_strWorkPath;

    // --- Quote caches and records ---
    void LoadQuoteCache();
    void SaveQuoteCache();
    CQuoteCache* GetQuoteCache(unsigned short market);
    QUOTEREC* FindRecord(unsigned short market, int index);
    QUOTEREC* Find(const WCHAR* code, unsigned short market);
    bool GetRecord(unsigned short market, const WCHAR* code, QUOTEREC& out, bool needLive);
    bool UpdateRecord(QUOTEREC* rec);
    void HandleStockList(tagMarket* market);
    void ComputeWeiBi(CQuoteCache* cache);
    bool GetStockList(unsigned short market, STOCKREC*& out, int& count);
    // A system list, valid while the caller holds LockLists() when another thread may rebuild
    // the lists (the loading worker and the market-table reply both do).
    CArray<stockDefine>* GetSysStockList(int category);
    std::unique_lock<std::recursive_mutex> LockLists() { return std::unique_lock<std::recursive_mutex>(m_listLock); }
    CArray<stockDefine>* GetDefineList();
    void GetNextCode(int boardType, const WCHAR* code, int market, CString& outCode, int& outMarket, int kind, int id);
    void GetPrevCode(const WCHAR* code, int market, CString& outCode, int& outMarket, int kind, int id);
    int GetStockListByType(int kind, int id, int start, int count, CArray<stockDefine>& out);
    bool GetSysStockInfo(int code, Index_Info* info);

    // --- Boards and pools ---
    bool LoadBanKuaiList(bool loggedOn = false);
    bool LoadBanKuaiFile(CString path, bool pools);
    void LoadPoolData();
    void SaveBanKuaiList();
    void SavePoolList();
    void FreeBanKuaiList();
    void RefreshBanKuai();
    BANKUAIDATA* FindBkRecord(int id);
    BANKUAIDATA* FindBkRecord(CString name);
    bool InsertBkRecord(BANKUAIDATA* rec);
    bool DeleteBkRecord(BANKUAIDATA* rec);
    void FindBkSpRecord(CArray<BANKUAIDATA*>& out);
    // A popup "板块" holding the region, industry and concept boards (command baseId + board id);
    // every perColumn-th item of a popup starts a new column. Nothing when there are no boards.
    // Boards whose command would pass lastId are left out (logged): past it lie other commands.
    void LoadBankuaiMenu(CMenu* menu, int baseId, int perColumn, int lastId = INT_MAX);
    bool FormBanKuaiRec(unsigned short market, const WCHAR* code, QUOTEREC* out);
    bool UpdateBanKuai(QUOTEREC* rec);

    // --- Favourite folders ---
    bool LoadZiDingList();
    void SaveZiDingList();
    void FreeZiDingList();
    _ZIDING_STOCK_LIST_* FindZiDingList(int id);
    void RemoveZiDingList(int id);
    CArray<stockDefine>* GetFavoriteList(int id);
    int GetFavoriteID(CString name);
    bool AddSelfDefine(int id, int market, const WCHAR* code);
    bool RemoveSelfDefine(int id, int market, const WCHAR* code);
    void* FindFirstFavoriteList(CArray<stockDefine>& out);
    int FindNextFavoriteList(void* it, CArray<stockDefine>& out);
    CString GetFavoriteListName(void* it);
    void FindCloseFavoriteList(void* it);
    // One item per folder: command baseId + folder id, the folder's name.
    void GetFavoriteMenu(HMENU menu, int baseId);

    // --- Finance and ex-rights tables ---
    void LoadFinData();
    void SaveFinData();
    KEYFINANCEDATA* GetFinRecord(const WCHAR* code, int market);
    void LoadCqcxData();
    void SaveCqcxData();
    bool GetCqcxData(const WCHAR* code, int market, CArray<CQCXDATA>* out);
    void RemoveCqcxData(const WCHAR* code, int market);
    void SetCqcxData(tagRCV_POWER_STRUCTEx* recs, int count, tagStockID stock);

    // --- State, public as the main program's windows read it directly ---
    CQuoteCache m_cacheSH;
    CQuoteCache m_cacheSZ;
    CQuoteCache m_cacheHK;
    CArray<stockDefine> m_sysLists[SYS_LIST_COUNT]; // category c at c - 1
    CArray<StockPoolInfo> m_poolLists[POOL_COUNT];  // in the order of s_poolIds
    CArray<BANKUAIDATA*> m_arBanKuai;
    CArray<_ZIDING_STOCK_LIST_*> m_arZiDing;
    CArray<stockDefine> m_defineList;
    int m_nFinCount = 0;
    KEYFINANCEDATA* m_pFinData = nullptr;
    CArray<CQCXDATA> m_arCqcx;
    BYTE m_indexSummary[MARKET_SUMMARY_SLOTS * MARKET_SUMMARY_SIZE] = {}; // {i16 id, three i16, f64} each
    bool m_bZiDingLoaded = false;

private:
    void RebuildSysLists();
    CArray<StockPoolInfo>* PoolListOf(int id);
    CArray<stockDefine>* PickList(int kind, int id, bool& boards, int boardType);
    bool SaveBoardText(bool pools);

    // The finance and ex-rights tables are read by the daily signal thread (through the
    // history store's ex-rights adjustment) while the GUI thread may reload them.
    std::recursive_mutex m_tableLock;
    // The system lists and the favourite folders: the loading window's worker rebuilds and loads
    // them while the engine's market-table reply may rebuild and re-index them on the GUI thread.
    std::recursive_mutex m_listLock;
};
