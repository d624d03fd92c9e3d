#pragma once
// CQuoteCache: one market's real-time quotes, an array of QUOTEREC in ascending code order,
// where a record's position is its index. Every read and write goes through the cache's own
// lock; pointers handed out stay valid until the next Assign, Load or Clear.
#include <mutex>

#include "platform/AfxString.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

class TICKVAULT_API CQuoteCache
{
public:
    CQuoteCache();
    ~CQuoteCache();
    CQuoteCache(const CQuoteCache&) = delete;
    CQuoteCache& operator=(const CQuoteCache&) = delete;

    // A list file (Data\List\sh.dat, sz.dat) in and out.
    bool Load(const CString& path);
    bool Save(const CString& path);

    bool Assign(int count, const QUOTEREC* records);
    bool Append(const QUOTEREC& record);
    // Binary search by code (ordinal, as wide text); takes no lock itself.
    QUOTEREC* Find(const WCHAR* code, unsigned short market);
    bool Get(const WCHAR* code, unsigned short market, QUOTEREC& out);
    bool Update(const QUOTEREC& record);
    // A new malloc'ed array of every record's market, code and name; the caller frees it.
    bool GetStockList(STOCKREC*& out, int& count);
    void Clear();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    int GetCount() const { return m_nCount; }
    QUOTEREC* GetData() { return m_pRecords; }

    int m_nCount = 0;
    int m_nCapacity = 0;
    QUOTEREC* m_pRecords = nullptr;

private:
    std::recursive_mutex m_lock;
};
