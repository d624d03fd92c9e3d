#pragma once
// The trace store: every stock's trace records (tick-by-tick deals) of the current day, kept in
// one memory-mapped file per market as a small block file system — a directory of stocks and
// numbered blocks of 512 records that a stock claims as its records grow.
//
// File layout (little-endian): i32 entries in use; i32 blocks allocated; 24 bytes zero;
// a directory of 8168 entries of 28 bytes {char code[8]; i32 count; i16 blocks[8]} (0xFF where
// nothing was written); then block k of 512 records of 28 bytes at 228736 + 14336 k.
#include <memory>
#include <mutex>

#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/WinTypes.h"
#include "tickvault/TickvaultApi.h"

#pragma pack(push, 1)
// One trace record as the server sends it in order-book replies and trace pushes; the store
// reads only the time and keeps all 28 bytes as they came.
struct tagWXPankou
{
    int32_t time;    // seconds since 1970
    float bidVolume; // summed bid volume
    float askVolume; // summed ask volume
    float price;     // deal price
    float volume;    // traded volume of the day up to this deal
    float amount;    // traded amount of the day up to this deal
    uint16_t dealCount;
    uint8_t direction; // 1 active buy, 2 active sell
    uint8_t reserved;
};
static_assert(sizeof(tagWXPankou) == 28, "tagWXPankou is 28 bytes");
#pragma pack(pop)

enum
{
    TRACE_HEAD_SIZE = 32,
    TRACE_DIR_ENTRIES = 8168,
    TRACE_ENTRY_SIZE = 28,
    TRACE_DIR_END = TRACE_HEAD_SIZE + TRACE_DIR_ENTRIES * TRACE_ENTRY_SIZE, // 228736
    TRACE_BLOCK_RECORDS = 512,
    TRACE_BLOCK_SIZE = TRACE_BLOCK_RECORDS * 28, // 14336
    TRACE_MAX_BLOCKS_PER_STOCK = 8,
    TRACE_MAX_RECORDS = TRACE_BLOCK_RECORDS * TRACE_MAX_BLOCKS_PER_STOCK, // 4096
};

// A file over a memory-mapped view that grows as it is written.
class TICKVAULT_API CTechMemFile : public CObject
{
public:
    CTechMemFile();
    ~CTechMemFile() override;

    virtual void WriteCount(int32_t value);
    // The value at offset 0; a failed read or a negative value writes 0 there and gives 0.
    virtual int32_t ReadCount();
    virtual bool Open(const CString& path, UINT unused, DWORD extra, CFileException* error);
    virtual uint64_t GetLength();
    virtual UINT Read(void* buffer, UINT length);
    virtual void Write(const void* buffer, UINT length);
    // Throws CFileException* when the file handle could not be closed.
    virtual void Close();

    void SeekTo(uint64_t offset);
    bool IsOpen() const { return m_bOpen; }

protected:
    bool CloseQuietly();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    CString m_strPath;
    bool m_bOpen = false;
    HANDLE m_hMapping = 0;
    BYTE* m_pStart = nullptr;
    BYTE* m_pPos = nullptr;
    BYTE* m_pEnd = nullptr;
    uint64_t m_nMapped = 0;
    DWORD m_nGrowBy = 0;
    bool m_bFixedSize = false;
    bool m_bFlushWrites = false;
    CString m_strMappingName;
};

// The trace file of one market: CTechMemFile with the directory, the blocks and an index from
// code to directory entry.
class TICKVAULT_API CFileIOTrace : public CTechMemFile
{
public:
    CFileIOTrace();
    ~CFileIOTrace() override;

    // Directory entry of a stock, added when missing; -1 when the directory is full.
    int FindEntry(const char* code);
    int GetCount(const char* code);
    int Load(const char* code, tagWXPankou* dest, int count);
    int Save(const char* code, const tagWXPankou* records, int count);

    std::recursive_mutex m_lock;

private:
    struct Entry
    {
        char code[8];
        int32_t count;
        uint16_t blocks[8];
    };
    bool ReadEntry(int number, Entry& entry);
    void WriteEntry(int number, const Entry& entry);
    // Number of the first of `count` new blocks, -1 when the file has no room for them.
    int AllocateBlocks(int count);
    int32_t BlockCount();

    std::unique_ptr<CMapStringToPtr> m_pIndex;
};

// The store operations; markets other than Shanghai and Shenzhen, and a file that did not open,
// give 0.
TICKVAULT_API int GetTraceCount(const char* code, uint16_t market);
TICKVAULT_API int SaveTraceData(uint16_t market, const char* code, const tagWXPankou* records, int count);
TICKVAULT_API int LoadTraceData(uint16_t market, const char* code, tagWXPankou* dest, int count);

// Run by the history store's construction and destruction.
TICKVAULT_API void OpenTraceFiles();
TICKVAULT_API void CloseTraceFiles();
