#pragma once
// The calculator's row block: reused from call to call and only grown, so that redrawing a
// chart with the same or fewer bars allocates nothing. A block grows with room for more rows
// than asked (a live chart gains a bar a day or a period), rows past those ever handed out are
// known to be zero, so that room costs neither zeroing nor resident pages until it is used.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

template <typename T, int nReserved, int nLocked> class CDataBuffer
{
public:
    CDataBuffer() : m_nCapacity(0), m_nDirty(0), m_pRows(nullptr), m_bLock(nLocked != 0) {}
    virtual ~CDataBuffer() { Free(); }

    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    // Room for n rows, every row of the block zeroed; null when memory is exhausted, in which
    // case the old block stays.
    T* GetRows(int n)
    {
        Enter();
        bool fresh = false;
        T* rows = Grow(n, fresh);
        if (rows) {
            // Rows past the mark are zero already.
            if (!fresh)
                std::memset((void*)rows, 0, (size_t)m_nDirty * sizeof(T));
            m_nDirty = n < 0 ? 0 : n;
        }
        Leave();
        return rows;
    }

    // Room for n rows left as they are: for callers that zero each row just before writing it,
    // so that a large block is written once rather than zeroed and then revisited.
    T* GetRowsUnzeroed(int n)
    {
        Enter();
        bool fresh = false;
        T* rows = Grow(n, fresh);
        if (rows && n > m_nDirty)
            m_nDirty = n;
        Leave();
        return rows;
    }

    // Rows [n, capacity) zeroed, for the generators that leave the whole block zeroed apart from
    // their lines: only the rows past n handed out since are written.
    void ZeroBeyond(int n)
    {
        Enter();
        if (n < 0)
            n = 0;
        if (m_pRows && m_nDirty > n)
            std::memset((void*)(m_pRows + n), 0, (size_t)(m_nDirty - n) * sizeof(T));
        if (m_nDirty > n)
            m_nDirty = n;
        Leave();
    }

    int GetCapacity() const { return m_nCapacity; }

    void Free()
    {
        Enter();
        std::free(m_pRows);
        m_pRows = nullptr;
        m_nCapacity = m_nDirty = 0;
        Leave();
    }

private:
    // Under the lock: the block, grown (zeroed, fresh) when it holds fewer than n rows; on
    // failure null, and the old block stays.
    T* Grow(int n, bool& fresh)
    {
        if (n < 0)
            n = 0;
        if (m_nCapacity < n) {
            // An eighth more (64 rows at least), as long as the count stays an int; calloc checks
            // the size product itself; the count is size_t from here on.
            const int64_t want = (int64_t)n + std::max<int64_t>(64, n / 8);
            int room = want > INT32_MAX ? n : (int)want;
            T* p = static_cast<T*>(std::calloc((size_t)room, sizeof(T)));
            if (!p && room > n)
                p = static_cast<T*>(std::calloc((size_t)(room = n), sizeof(T)));
            if (!p)
                return nullptr;
            std::free(m_pRows);
            m_pRows = p;
            m_nCapacity = room;
            fresh = true;
            m_nDirty = 0;
        }
        return m_pRows;
    }

    void Enter()
    {
        if (m_bLock)
            m_lock.lock();
    }
    void Leave()
    {
        if (m_bLock)
            m_lock.unlock();
    }

    int m_nCapacity;
    int m_nDirty; // rows [m_nDirty, m_nCapacity) are zero
    T* m_pRows;
    std::recursive_mutex m_lock;
    bool m_bLock;
};
