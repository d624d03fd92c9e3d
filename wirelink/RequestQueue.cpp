/*
 * Bounded, doubly linked lists of request records, chained through the records' own m_prev and
 * m_next, so a record can sit in only one queue at a time. The operations take the queue's
 * critical section through Locked, while PushBackLocked expects its caller to hold it already. A
 * successful put hands the record to the queue, which deletes it in DropAll or on replacement;
 * PopFront hands it back to the caller. After a false result the record still belongs to the
 * caller.
 */
#include "wirelink/RequestQueue.h"

#include "platform/Time.h"

RequestRecord::RequestRecord() : m_lastProgress(GetTickCount()) {}

RequestRecord::~RequestRecord()
{
    if (!m_borrowed && m_socket != INVALID_SOCKET)
        closesocket(m_socket);
}

namespace {
class Locked
{
public:
    explicit Locked(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~Locked() { LeaveCriticalSection(m_cs); }

private:
    CRITICAL_SECTION* m_cs;
};
}

RequestQueue::RequestQueue() { InitializeCriticalSection(&m_lock); }

RequestQueue::~RequestQueue()
{
    DropAll();
    DeleteCriticalSection(&m_lock);
}

bool RequestQueue::PushBackLocked(RequestRecord* r)
{
    if (m_count >= kCapacity)
        return false;
    r->m_next = nullptr;
    r->m_prev = m_tail;
    if (m_tail)
        m_tail->m_next = r;
    else
        m_head = r;
    m_tail = r;
    ++m_count;
    return true;
}

bool RequestQueue::PushBack(RequestRecord* r)
{
    Locked l(&m_lock);
    return PushBackLocked(r);
}

bool RequestQueue::PushFront(RequestRecord* r)
{
    Locked l(&m_lock);
    if (m_count >= kCapacity)
        return false;
    r->m_prev = nullptr;
    r->m_next = m_head;
    if (m_head)
        m_head->m_prev = r;
    else
        m_tail = r;
    m_head = r;
    ++m_count;
    return true;
}

RequestRecord* RequestQueue::PopFront()
{
    Locked l(&m_lock);
    RequestRecord* r = m_head;
    if (!r)
        return nullptr;
    m_head = r->m_next;
    if (m_head)
        m_head->m_prev = nullptr;
    else
        m_tail = nullptr;
    r->m_next = r->m_prev = nullptr;
    --m_count;
    return r;
}

void RequestQueue::CancelAll()
{
    Locked l(&m_lock);
    // Records stay linked and are only marked; the flag is atomic, so it can be read without this
    // lock.
    for (RequestRecord* r = m_head; r; r = r->m_next)
        r->m_cancelled = 1;
}

void RequestQueue::DropAll()
{
    // Reading the count once keeps the loop finite even if another thread goes on pushing.
    int n = Count();
    for (int i = 0; i < n; ++i) {
        RequestRecord* r = PopFront();
        if (!r)
            break;
        delete r;
    }
}

bool RequestQueue::PutReplacing(RequestRecord* r)
{
    RequestRecord* old = nullptr;
    {
        Locked l(&m_lock);
        for (RequestRecord* p = m_head; p; p = p->m_next) {
            if (p->FrameLength() == r->FrameLength() && p->FrameToken() == r->FrameToken() &&
                p->FrameType() == r->FrameType()) {
                old = p;
                break;
            }
        }
        // Search and append share one lock, so two threads cannot both append equal requests. A
        // replacement leaves m_count alone and therefore works on a full queue too.
        if (!old)
            return PushBackLocked(r);
        r->m_prev = old->m_prev;
        r->m_next = old->m_next;
        if (old->m_prev)
            old->m_prev->m_next = r;
        else
            m_head = r;
        if (old->m_next)
            old->m_next->m_prev = r;
        else
            m_tail = r;
    }
    // Deleted after the lock is released, since the destructor may close a socket.
    delete old;
    return true;
}

int RequestQueue::Count() const
{
    Locked l(&m_lock);
    return m_count;
}
