#pragma once
// The calculator's row block: reused from call to call and only grown, so that redrawing a
// chart with the same or fewer bars allocates nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

template <typename T, int nReserved, int nLocked> class CDataBuffer
{
public:
    CDataBuffer() : m_nCapacity(0), m_pRows(nullptr), m_bLock(nLocked != 0) {}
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
        if (rows && !fresh)
            std::memset((void*)rows, 0, (size_t)m_nCapacity * sizeof(T));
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
        Leave();
        return rows;
    }

    int GetCapacity() const { return m_nCapacity; }

    void Free()
    {
        Enter();
        std::free(m_pRows);
        m_pRows = nullptr;
        m_nCapacity = 0;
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
            // calloc checks the size product itself; the count is size_t from here on.
            T* p = static_cast<T*>(std::calloc((size_t)n, sizeof(T)));
            if (!p)
                return nullptr;
            std::free(m_pRows);
            m_pRows = p;
            m_nCapacity = n;
            fresh = true;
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
    T* m_pRows;
    std::recursive_mutex m_lock;
    bool m_bLock;
};
