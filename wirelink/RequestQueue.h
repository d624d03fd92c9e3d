#pragma once
// Request records and the locked queues the worker moves them through: incoming (filled by
// callers), active (worked through by the worker) and finished (swept by the caller's ClearCmd).
#include <atomic>
#include <memory>

#include "platform/Sockets.h"
#include "platform/Sync.h"
#include "wirelink/WireFraming.h"

enum RequestState : int
{
    REQ_NEW = 0,
    REQ_CONNECTING = 1,
    REQ_SENDING = 2,
    REQ_RECEIVING = 3, // an HTTP response header may come first
    REQ_HEADER = 4,
    REQ_BODY = 5,
    REQ_WAIT_OWN_REPLY = 7,
    REQ_DELIVERING = 88,
    REQ_DELIVERED = 90,
    REQ_DECODED = 91,
    REQ_FAILED_KEPT = 92,
    REQ_FAILED = 99,
};

struct WIRELINK_API RequestRecord
{
    // The connection this request uses. A record that borrows the worker's kept connection does
    // not own it: freeing the record leaves it open, the worker alone closes it.
    SOCKET m_socket = INVALID_SOCKET;
    bool m_borrowed = false;
    DWORD m_sendStart = 0;
    DWORD m_lastProgress = 0;
    BYTE m_keepOnFailure = 0;
    std::atomic<BYTE> m_cancelled {0};
    WORD m_type = 0;
    HWND m_statusWindow = 0;
    char m_name[65] = {}; // up to 64 characters, always terminated
    int m_state = REQ_NEW;
    std::unique_ptr<CWireBuffer> m_send;
    std::unique_ptr<CWireBuffer> m_reply;
    const WCHAR* m_errorText = nullptr;
    RequestRecord* m_prev = nullptr;
    RequestRecord* m_next = nullptr;

    RequestRecord();
    ~RequestRecord(); // closes an owned socket
    RequestRecord(const RequestRecord&) = delete;
    RequestRecord& operator=(const RequestRecord&) = delete;

    // The frame's header fields, by which an equal request is found.
    DWORD FrameToken() const { return m_send ? m_send->Request()->token : 0; }
    WORD FrameType() const { return m_send ? m_send->Request()->type : 0; }
    DWORD FrameLength() const { return m_send ? m_send->m_length : 0; }
};

class WIRELINK_API RequestQueue
{
public:
    static constexpr int kCapacity = 256;

    RequestQueue();
    ~RequestQueue(); // frees every record still held
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    bool PushBack(RequestRecord* r);
    bool PushFront(RequestRecord* r);
    RequestRecord* PopFront();
    void CancelAll();
    void DropAll();
    // The incoming queue's put: a record with the same frame length, token and type is replaced
    // in place (and freed); otherwise the record is appended. False when full.
    bool PutReplacing(RequestRecord* r);
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

private:
    bool PushBackLocked(RequestRecord* r);
    mutable CRITICAL_SECTION m_lock;
    RequestRecord* m_head = nullptr;
    RequestRecord* m_tail = nullptr;
    int m_count = 0;
};
