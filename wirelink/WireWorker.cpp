/*
 * Runs one worker thread that keeps a connection to a server, sends queued requests over it and
 * hands the decoded replies to a window. Callers put records into m_incoming; Run repeats Pass,
 * which acts on the link state and gives one record at a time to Process, and from there a
 * finished reply goes through Deliver and DeliverRecord. A record that must wait for its socket
 * goes back into m_active with its own state stored, while Run sleeps in a poll. Callers and
 * worker meet in the queues, the atomic link state, and the settings and logon text behind their
 * mutexes. The thread is created suspended, started by Resume(), and leaves its loop once m_stop
 * is signalled.
 */
#include "wirelink/WireWorker.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "platform/Saturate.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "wirelink/ProxyHandshake.h"
#include "wirelink/SocketHelpers.h"

namespace {

// These texts are posted as bare pointers in LPARAM and read later by the window's thread, so they
// need static storage. Texts formatted at run time go through PostText instead.
const WCHAR kConnectFailedSwitching[] = u"连接失败，正在切换服务器";
const WCHAR kConnectFailedCheckNetwork[] = u"连接服务器失败，请检查网络";
const WCHAR kConnectTimeoutSwitching[] = u"连接超时，正在切换服务器";
const WCHAR kHttpProxyFailed[] = u"连接代理服务器失败";
const WCHAR kSocks4Failed[] = u"连接SOCKS V4代理服务器失败";
const WCHAR kSocks5Failed[] = u"连接SOCKS V5代理服务器失败";
const WCHAR kSocks4HandshakeFailed[] = u"和SOCKS V4代理服务器握手失败";
const WCHAR kSocks5HandshakeFailed[] = u"和SOCKS V5代理服务器握手失败";
const WCHAR kNoMemory[] = u"分配内存失败";
const WCHAR kSendFailed[] = u"发送数据失败";
const WCHAR kSendTimeout[] = u"发送数据超时";
const WCHAR kReceiveFailed[] = u"接收数据失败";
const WCHAR kReceiveTimeout[] = u"接收数据超时";
const WCHAR kBadPacket[] = u"接收数据包错误";
const WCHAR kDecompressFailed[] = u"解压缩数据失败";
const WCHAR kBadFormat[] = u"数据包格式错误";
const WCHAR kStartReceiving[] = u"开始接收数据";
const WCHAR kQuotesReady[] = u"行情就绪";

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
// gives 32 ms.
DWORD Since(DWORD then) { return GetTickCount() - then; }

// Sends what the socket takes now; bytes sent in this pass, failed on a socket error.
DWORD SendSome(SOCKET s, CWireBuffer& b, bool& failed)
{
    failed = false;
    DWORD sent = 0;
    fd_set ws;
    FD_ZERO(&ws);
    FD_SET(s, &ws);
    // A zero timeout makes select a mere test, so a full socket costs the worker no waiting;
    // Process arms the wait for POLLOUT instead.
    timeval tv {0, 0};
    int sel = select(0, nullptr, &ws, nullptr, &tv);
    if (sel == SOCKET_ERROR) {
        failed = true;
        return 0;
    }
    if (sel == 0)
        return 0;
    // m_count is the resume point: a frame of 1000 bytes of which 600 went out continues at offset
    // 600 on the next pass.
    while (b.m_count < b.m_length) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n =
            send(static_cast<int>(s), b.m_data.get() + b.m_count, b.m_length - b.m_count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            b.m_count += static_cast<DWORD>(n);
            sent += static_cast<DWORD>(n);
            continue;
        }
        // A full send buffer is no failure: the loop ends and the caller sees a partial send. A
        // result of 0 or another error sets failed.
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            break;
        failed = true;
        break;
    }
    return sent;
}

} // namespace

// ---- speed meter ----

void CSpeedMeter::AddSample(DWORD bytes, DWORD ms)
{
    // The last ten samples live in a ring. m_next is the slot to overwrite, while m_count goes on
    // counting past ten and Level() clamps it.
    m_bytes[m_next] = bytes;
    m_ms[m_next] = ms;
    m_next = (m_next + 1) % 10;
    ++m_count;
}

// Gives a level from 1 to 5 from the summed bytes per millisecond of up to ten samples. For
// example, 3000 bytes in 200 ms gives 3000 / 200.1, about 15, which is level 4. The 0.1 keeps the
// division defined with no samples, where the result is level 1.
int CSpeedMeter::Level() const
{
    unsigned n = std::min(m_count, 10u);
    double bytes = 0, ms = 0;
    for (unsigned i = 0; i < n; ++i) {
        // Walks back from the newest sample; the added 10 keeps the index from going negative.
        // With m_next at 0 and i at 0 this is slot 9.
        int at = (m_next + 10 - 1 - static_cast<int>(i)) % 10;
        bytes += m_bytes[at];
        ms += m_ms[at];
    }
    float r = static_cast<float>(bytes / (0.1 + ms));
    if (r < 1)
        return 1;
    if (r < 5)
        return 2;
    if (r < 10)
        return 3;
    if (r < 20)
        return 4;
    return 5;
}

// ---- life cycle ----

CComHandler::CComHandler() { m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

// Closing the thread handle doesn't stop the thread, which still uses this object, so m_stop must
// be signalled and WaitForEnd() must have returned before destruction.
CComHandler::~CComHandler()
{
    // The queues free their records; the kept connection is closed here.
    CloseKept();
    if (m_thread)
        CloseHandle(m_thread);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

// The thread gets this object's address but executes nothing until Resume(), so the owner can
// finish its setup in between.
bool CComHandler::CreateSuspended()
{
    DWORD id = 0;
    m_thread = CreateThread(nullptr, 0, &CComHandler::ThreadProc, this, CREATE_SUSPENDED, &id);
    return m_thread != 0;
}

// Starts the suspended thread. The overload that takes a record is unrelated: it puts that record
// back at the head of m_active.
void CComHandler::Resume() { ResumeThread(m_thread); }

void CComHandler::WaitForEnd()
{
    if (m_thread)
        WaitForSingleObject(m_thread, INFINITE);
}

DWORD CComHandler::ThreadProc(LPVOID self) { return static_cast<CComHandler*>(self)->Run(); }

DWORD CComHandler::Run()
{
    for (;;) {
        if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
            break;
        // The wait request is cleared before each pass, so a socket or time asked for by an
        // earlier pass can't carry over. A pass that sets m_again skips the wait altogether.
        m_waitSocket = INVALID_SOCKET;
        m_waitEvents = 0;
        m_waitMs = 0;
        m_again = false;
        RefreshSettings();
        Pass();
        if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
            break;
        if (!m_again)
            WaitBetweenPasses();
    }
    return 0;
}

// The eventfd keeps a counter, so a wake sent while the worker is busy isn't lost: the next poll
// returns at once. Several wakes add up and are cleared by one read.
void CComHandler::Wake()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t n = write(m_wakeFd, &one, sizeof(one));
        (void)n;
    }
}

void CComHandler::WaitBetweenPasses()
{
    // One wait of at most the pass wait, ended sooner by the socket the worker works on, a
    // caller's queued request or the stop (both wake the queue's event): an idle worker wakes
    // once a pass, not every few milliseconds.
    if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
        return;
    pollfd p[2];
    nfds_t n = 0;
    // The wake descriptor must stay at index 0, because the check after poll looks for it there.
    // The socket is added only if the pass asked for events on it.
    p[n++] = pollfd {m_wakeFd, POLLIN, 0};
    if (m_waitSocket != INVALID_SOCKET && m_waitEvents)
        p[n++] = pollfd {static_cast<int>(m_waitSocket), m_waitEvents, 0};
    // A m_waitMs of 0 stands for the ordinary pass wait. The value needs limiting because poll
    // takes a signed int and treats a negative one as a wait without end.
    int rc = poll(p, n, qv::SaturateCast<int>(m_waitMs ? m_waitMs : m_timings.passWaitMs));
    if (rc > 0 && (p[0].revents & POLLIN)) {
        // Reading resets the counter to 0; left unread, it would make each following poll return
        // immediately.
        uint64_t v;
        ssize_t r = read(m_wakeFd, &v, sizeof(v));
        (void)r;
    }
}

// The result tells only whether the worker may go on: false means stop, while true covers both
// arrived data and an expired wait. Callers therefore try their read again rather than rely on
// data being there.
bool CComHandler::WaitReadable(SOCKET s, DWORD ms)
{
    if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
        return false;
    pollfd p {static_cast<int>(s), POLLIN, 0};
    poll(&p, 1, static_cast<int>(ms));
    return WaitForSingleObject(m_stop, 0) != WAIT_OBJECT_0;
}

// ---- settings ----

CComHandlerSetting CComHandler::Settings() const
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    return m_settings;
}

void CComHandler::SetSettings(const CComHandlerSetting& s)
{
    {
        std::lock_guard<std::mutex> l(m_settingsLock);
        m_settings = s;
    }
    // The version rises only after the new settings are stored, so a worker that sees the new
    // number also copies the new values.
    ++m_settingsVersion;
    Wake(); // an idle worker takes them at once
}

void CComHandler::RefreshSettings()
{
    // The version is read before the copy. If SetSettings comes in between, the copy is newer than
    // the remembered number and is merely taken once more next pass; the other order could miss a
    // change. Pass works on m_cfg, so a caller can't change the settings halfway through a pass.
    unsigned v = m_settingsVersion;
    if (v != m_seenVersion) {
        m_cfg = Settings();
        m_seenVersion = v;
    }
    m_timings = WirelinkGetTimings();
}

// ---- the facade's side ----

bool CComHandler::QueueRequest(WORD type, const char* name, const BYTE* body, int length, HWND window, bool keepFailed,
                               bool cancelActive, bool dropPending)
{
    // A logon request renews the allowance of server switches that SwitchServer counts against the
    // number of listed hosts. This also applies to the saved logon when the worker queues it
    // itself.
    if (m_owner && type == m_owner->GetLogonType())
        m_switchCount = 0;
    auto* r = new (std::nothrow) RequestRecord;
    if (!r)
        return false;
    // The frame is built before anything is dropped or cancelled, so a failure here leaves the
    // requests already queued as they were.
    r->m_send = BuildRequestFrame(type, window, body, length);
    if (!r->m_send) {
        delete r;
        return false;
    }
    r->m_type = type;
    r->m_statusWindow = window;
    r->m_keepOnFailure = keepFailed ? 1 : 0;
    if (name) {
        // strncpy writes no terminator when the name fills all 64 characters, hence the explicit
        // one after it.
        std::strncpy(r->m_name, name, 64);
        r->m_name[64] = 0;
    }
    // Dropping has to come before the new record is put in, or it would be thrown away with the
    // old ones.
    if (dropPending)
        m_incoming.DropAll();
    if (cancelActive)
        m_active.CancelAll();
    // A refused record still belongs to this method and is freed here; an accepted one belongs to
    // the queue.
    if (!m_incoming.PutReplacing(r)) {
        delete r;
        return false;
    }
    Wake();
    return true;
}

void CComHandler::SaveLogonText(const BYTE* body, int length)
{
    // RetryLogon does nothing while this flag is clear, so newly saved text isn't repeated on its
    // own with the growing pauses.
    m_restorable = false;
    std::lock_guard<std::mutex> l(m_logonLock);
    // Zeroing the whole array supplies the terminator, as the copy below leaves it out. With a
    // null body or a length of 0 or less the saved text ends up empty, which the worker takes as
    // nothing to log on with.
    std::memset(m_savedLogon, 0, sizeof(m_savedLogon));
    if (body && length > 0) {
        // The logon body is a NUL-terminated text; at most 1023 characters are kept.
        size_t n = strnlen(reinterpret_cast<const char*>(body), std::min<size_t>(static_cast<size_t>(length), 1023));
        std::memcpy(m_savedLogon, body, n);
    }
}

void CComHandler::SweepFinished()
{
    // The count is taken once because kept records go back to the tail; looping until the queue is
    // empty would meet them again. Records being delivered, decoded or marked as kept failures
    // survive, others are freed.
    int n = m_finished.Count();
    for (int i = 0; i < n; ++i) {
        RequestRecord* r = m_finished.PopFront();
        if (!r)
            break;
        if (r->m_state == REQ_DELIVERING) {
            if (!m_finished.PushBack(r))
                delete r;
        } else if (r->m_state == REQ_DECODED || r->m_state == REQ_FAILED_KEPT) {
            if (!m_finished.PushBack(r)) {
                delete r;
                break;
            }
        } else {
            delete r;
        }
    }
}

// Only leaves the order: closing the connection and calling the listeners is done by the worker in
// Pass. The saved logon is erased first, so the worker can't read it again for a new logon after
// the link has gone down.
void CComHandler::RequestDisconnect()
{
    m_restorable = false;
    {
        std::lock_guard<std::mutex> l(m_logonLock);
        std::memset(m_savedLogon, 0, sizeof(m_savedLogon));
    }
    m_incoming.DropAll();
    m_active.CancelAll();
    // A plain store, unlike the worker's Transition: it replaces whatever state the link has, and
    // a worker change based on the former state then fails.
    m_state = LINK_DISCONNECT;
    Wake();
}

// ---- helpers of the worker ----

bool CComHandler::Transition(LONG from, LONG to)
{
    // A disconnect asked meanwhile by the facade wins over the worker's own change.
    return m_state.compare_exchange_strong(from, to);
}

void CComHandler::Post(HWND window, WPARAM code, LPARAM lParam)
{
    // Posting to no window would queue a message on the worker's own thread that nobody reads.
    if (window)
        PostMessageW(window, m_cfg.m_nStatusMsg, code, lParam);
}

void CComHandler::PostText(HWND window, WPARAM code, const CString& text)
{
    // A posted message is read after this call has returned, so the text must outlive the caller's
    // CString; the owner's KeepStatusText supplies the pointer to post. Without an owner nothing
    // is posted.
    if (window && m_owner)
        Post(window, code, reinterpret_cast<LPARAM>(m_owner->KeepStatusText(text)));
}

void CComHandler::FireOffline()
{
    // Listeners run on the worker's thread when called from Pass, and the worker does nothing else
    // until they return.
    for (auto& e : m_offline)
        e.fn(e.object);
}

void CComHandler::FireLoggedOff()
{
    for (auto& e : m_loggedOff)
        e.fn(e.object);
}

void CComHandler::Free(RequestRecord* r) { delete r; }

// Puts the record at the tail, so other active records get their turn first. If the queue refuses
// it, the record is freed and its request is gone.
void CComHandler::Requeue(RequestRecord* r)
{
    if (!m_active.PushBack(r))
        Free(r);
}

// Puts the record at the head, so a half-sent frame or half-read reply is continued before another
// request uses the same connection.
void CComHandler::Resume(RequestRecord* r)
{
    if (!m_active.PushFront(r))
        Free(r);
}

void CComHandler::CloseKept()
{
    if (m_kept != INVALID_SOCKET) {
        closesocket(m_kept);
        m_kept = INVALID_SOCKET;
    }
}

void CComHandler::CloseRecordSocket(RequestRecord* r)
{
    if (r->m_socket == INVALID_SOCKET)
        return;
    // A borrowed socket belongs to m_kept. If m_kept has changed since, the record only forgets
    // its number: closing it could hit an unrelated descriptor that has since received the same
    // number.
    if (r->m_borrowed) {
        if (r->m_socket == m_kept)
            CloseKept();
    } else {
        closesocket(r->m_socket);
    }
    r->m_socket = INVALID_SOCKET;
    r->m_borrowed = false;
}

// Moves ownership of the socket from the record to the handler; the record goes on using it as a
// borrower. A different connection kept before is closed, so at most one is held.
void CComHandler::MakeKept(RequestRecord* r)
{
    if (r->m_borrowed || r->m_socket == INVALID_SOCKET)
        return;
    if (m_kept != INVALID_SOCKET && m_kept != r->m_socket)
        CloseKept();
    m_kept = r->m_socket;
    r->m_borrowed = true;
}

// The status bar shows only the last failure's words; the log keeps why a connection went.
void CComHandler::LogCutReply(DWORD received)
{
    QvLog("wirelink: the connection ended in the middle of a reply (%u bytes of it received); the reply is lost",
          (unsigned)received);
}

void CComHandler::LogNoAnswer(DWORD received)
{
    QvLog("wirelink: no answer from the server for %u s (%u bytes of a reply received); the connection is dropped",
          (unsigned)(m_timings.transferTimeoutMs / 1000), (unsigned)received);
}

// Ends a record and returns false, so callers can write "return Fail(...)". postCode2 is true for
// failures while sending, receiving or decoding, which also take the link down; connect and proxy
// failures pass false and post their own text.
bool CComHandler::Fail(RequestRecord* r, const WCHAR* text, bool postCode2)
{
    CloseRecordSocket(r);
    r->m_errorText = text;
    r->m_state = r->m_keepOnFailure ? REQ_FAILED_KEPT : REQ_FAILED;
    // Here the record changes hands, or is freed if the queue refuses it; the lines below use only
    // the text parameter and the handler's own fields.
    if (!m_finished.PushBack(r))
        Free(r);
    if (postCode2) {
        Post(m_statusWindow, 2, reinterpret_cast<LPARAM>(text));
        if (m_state != LINK_NOT_CONNECTED)
            DropLink();
    }
    return false;
}

void CComHandler::DropLink()
{
    CloseKept();
    // A disconnect asked meanwhile stays for its own step, which also tells the program.
    LONG s = m_state;
    // If a disconnect is stored after the state was read, the exchange fails and the disconnect
    // still stands.
    if (s != LINK_DISCONNECT)
        Transition(s, LINK_NOT_CONNECTED);
}

// Chooses another host and returns false when none is left to try. With n listed hosts at most n
// switches are made until the next logon request resets the count, which bounds the retry loop in
// Process; an empty list gives false at once.
bool CComHandler::SwitchServer()
{
    const CStringArray& hosts = m_cfg.m_arrServerHosts;
    const int n = static_cast<int>(hosts.GetSize());
    if (m_switchCount >= n)
        return false;
    const CString current = m_cfg.m_strServerHost;
    CString next;
    bool fire = true;
    // With a single listed host A and the alternate B, being on A leads to B without telling the
    // listeners, and being on any other host leads back to A and tells them.
    if (n == 1) {
        if (current == hosts[0]) {
            next = m_cfg.m_strAlternateHost;
            fire = false;
        } else {
            next = hosts[0];
        }
    } else {
        // Without this check a list holding only copies of the current host would keep the draw
        // below looping forever.
        bool any = false;
        for (int i = 0; i < n; ++i)
            any = any || hosts[i] != current;
        if (!any)
            return false;
        std::uniform_int_distribution<int> pick(0, n - 1);
        int i;
        // Draws until the host differs. With A, B, C listed and B current, index 1 is drawn again
        // until 0 or 2 comes up.
        do {
            i = pick(m_random);
        } while (hosts[i] == current);
        next = hosts[i];
    }
    ++m_switchCount;
    {
        // The shared settings and the worker's copy both get the new host. The version isn't
        // raised here, so RefreshSettings would not bring it over, and the retry that follows
        // connects using m_cfg.
        std::lock_guard<std::mutex> l(m_settingsLock);
        m_settings.m_strServerHost = next;
    }
    m_cfg.m_strServerHost = next;
    // The listeners are called after the settings lock is released, so one that calls Settings()
    // doesn't deadlock on the mutex.
    if (fire)
        for (auto& e : m_hostChanged)
            e.fn(e.object, next);
    return true;
}

// ---- the run loop ----

void CComHandler::Pass()
{
    const WORD logonType = m_owner ? m_owner->GetLogonType() : 0;
    // Until logged on, only logon requests get through: others waiting in m_incoming are freed,
    // not held for later. With no active record left, this branch just completes a pending
    // disconnect or considers a repeated logon.
    if (!m_loggedOn) {
        while (RequestRecord* r = m_incoming.PopFront()) {
            if (r->m_type == logonType) {
                if (!m_active.PushBack(r))
                    Free(r);
            } else {
                Free(r);
            }
        }
        if (m_active.IsEmpty()) {
            if (m_state == LINK_DISCONNECT) {
                CloseKept();
                Transition(LINK_DISCONNECT, LINK_NOT_CONNECTED);
            } else if (m_state == LINK_NOT_CONNECTED) {
                RetryLogon(logonType);
            }
            return;
        }
    } else {
        // Once logged on, the pauses start over, so the next lost session begins with the shortest
        // one.
        m_relogonPause = 0;
        m_relogonWaiting = false;
    }
    switch (m_state.load()) {
    case LINK_NOT_CONNECTED: {
        // An empty m_active gets this far only while m_loggedOn is still set, that is, when a
        // session has just been lost. The saved logon is then queued at once, without the pause
        // RetryLogon applies to later attempts.
        if (m_active.IsEmpty()) {
            char text[1024];
            {
                std::lock_guard<std::mutex> l(m_logonLock);
                std::memcpy(text, m_savedLogon, sizeof(text));
            }
            if (text[0]) {
                // The length includes the terminating NUL. With no window given, status messages
                // addressed to this record are discarded by Post. The logon lock is already
                // released at this point.
                QueueRequest(logonType, "", reinterpret_cast<const BYTE*>(text),
                             static_cast<int>(std::strlen(text)) + 1, 0, false, false, false);
                m_again = true;
            }
        }
        // From the next pass on only logon requests are accepted. While a record is still
        // connecting the state stays LINK_NOT_CONNECTED, so the listeners below are called again
        // on each of those passes.
        m_loggedOn = 0;
        FireOffline();
        FireLoggedOff();
        if (RequestRecord* r = m_active.PopFront())
            Process(r);
        break;
    }
    case LINK_DISCONNECT: {
        m_loggedOn = 0;
        FireOffline();
        FireLoggedOff();
        CloseKept();
        int n = m_active.Count();
        for (int i = 0; i < n; ++i) {
            RequestRecord* r = m_active.PopFront();
            if (!r)
                break;
            // Logon records are marked instead of freed, so that Process later posts an empty
            // status to their window. The count is fixed beforehand because Requeue appends to the
            // same queue.
            if (r->m_type == logonType) {
                r->m_cancelled = 1;
                Requeue(r);
            } else {
                Free(r);
            }
        }
        Transition(LINK_DISCONNECT, LINK_NOT_CONNECTED);
        m_again = true;
        break;
    }
    case LINK_BUSY: {
        if (m_incoming.IsEmpty() && m_active.IsEmpty()) {
            Transition(LINK_BUSY, LINK_IDLE);
            m_again = true;
            break;
        }
        // Unfinished records come before new ones, since they may be in the middle of a frame or
        // reply on the connection.
        RequestRecord* r = m_active.PopFront();
        if (!r)
            r = m_incoming.PopFront();
        // If Fail has already taken the link down, this exchange finds another state and changes
        // nothing.
        if (r && !Process(r))
            Transition(LINK_BUSY, LINK_NOT_CONNECTED);
        break;
    }
    case LINK_IDLE: {
        if (!m_incoming.IsEmpty()) {
            Transition(LINK_IDLE, LINK_BUSY);
            m_again = true;
            break;
        }
        if (!ReadIdle()) {
            Transition(LINK_IDLE, LINK_NOT_CONNECTED);
        } else if (Since(m_lastActivity) > m_timings.idleLimitMs) {
            QvLog("wirelink: no reply for %u ms, the connection is closed", m_timings.idleLimitMs);
            CloseKept();
            Transition(LINK_IDLE, LINK_NOT_CONNECTED);
        } else {
            // Nothing happens on an idle link but a push on its socket, a request or the stop
            // (both wake the queue's event) or the idle limit: a pass before one of them would
            // find nothing to do, so the wait lasts until then rather than 20 ms at a time.
            m_waitSocket = m_kept;
            m_waitEvents = POLLIN;
            // With an idle limit of 60000 ms and 20000 ms gone, the wait is 40001 ms. The extra
            // millisecond matters because the test above needs more than the limit, not exactly
            // the limit.
            m_waitMs = std::max<DWORD>(m_timings.passWaitMs, m_timings.idleLimitMs - Since(m_lastActivity) + 1);
        }
        break;
    }
    }
}

void CComHandler::RetryLogon(WORD logonType)
{
    // A logon that never succeeded (a wrong password, a server that never answered) is the
    // caller's to repeat; a lost session is tried again with growing pauses until a server answers
    // (each attempt walks the listed servers when switching is on: a new logon request may switch
    // as often as servers are listed).
    if (!m_restorable)
        return;
    char text[1024];
    {
        std::lock_guard<std::mutex> l(m_logonLock);
        std::memcpy(text, m_savedLogon, sizeof(text));
    }
    if (!text[0])
        return;
    if (!m_relogonWaiting) {
        // The first call only arms the pause; later passes come back here until it is over. With a
        // first pause of 5000 ms and a longest of 60000 ms, the pauses are 5000, 10000, 20000,
        // 40000 and then 60000.
        m_relogonPause =
            m_relogonPause == 0 ? m_timings.relogonFirstMs : std::min(m_relogonPause * 2, m_timings.relogonLongestMs);
        m_relogonFrom = GetTickCount();
        m_relogonWaiting = true;
        QvLog("wirelink: not logged on; the saved logon goes again in %u ms", m_relogonPause);
        return;
    }
    if (Since(m_relogonFrom) < m_relogonPause)
        return;
    // Cleared before queueing, so that a failed attempt arms the next, doubled pause instead of
    // finding the old one already expired.
    m_relogonWaiting = false;
    QueueRequest(logonType, "", reinterpret_cast<const BYTE*>(text), static_cast<int>(std::strlen(text)) + 1, 0, false,
                 false, false);
    m_again = true;
}

// Carries one record as far as it will go now. The states are tested in sequence, not in a switch,
// so one call can connect, send and read a whole reply. A step that must wait names its socket in
// m_waitSocket, puts the record back and returns true; false means the request failed.
bool CComHandler::Process(RequestRecord* r)
{
    if (r->m_cancelled) {
        Post(r->m_statusWindow, 0, 0);
        Free(r);
        m_again = true;
        return true;
    }
    const CComHandlerSetting& cfg = m_cfg;
    const short serverPort = static_cast<short>(cfg.m_nServerPort);

    if (r->m_state == REQ_NEW) {
        // An existing connection is used straight away, with no connecting step and no proxy
        // handshake.
        if (m_kept != INVALID_SOCKET) {
            r->m_socket = m_kept;
            r->m_borrowed = true;
            r->m_state = REQ_SENDING;
            r->m_lastProgress = GetTickCount();
        } else {
            // Sequence numbers are followed per connection; those of the former one must not count
            // against the new one.
            m_sequence.Reset();
            SOCKET s = INVALID_SOCKET;
            CString text;
            // With a proxy the connection goes to the proxy's address; the server's own address is
            // passed on later, in the handshake or the HTTP wrapping.
            CString host = cfg.m_nProxyType == 0 ? cfg.m_strServerHost : cfg.m_strProxyHost;
            short port = cfg.m_nProxyType == 0 ? serverPort : static_cast<short>(cfg.m_nProxyPort);
            switch (cfg.m_nProxyType) {
            case 1:
                text.Format(u"正在连接HTTP代理服务器, 地址%s, 端口%d", host.GetString(),
                            static_cast<int>(cfg.m_nProxyPort));
                break;
            case 2:
                text.Format(u"正在连接SOCKS4代理服务器，地址%s，端口%d。", host.GetString(),
                            static_cast<int>(cfg.m_nProxyPort));
                break;
            case 3:
                text.Format(u"正在连接SOCKS5代理服务器，地址%s，端口%d。", host.GetString(),
                            static_cast<int>(cfg.m_nProxyPort));
                break;
            default:
                text.Format(u"正在连接服务器，地址%s，端口%d。", host.GetString(), static_cast<int>(cfg.m_nServerPort));
                break;
            }
            PostText(r->m_statusWindow, 0, text);
            if (!Connect(s, host, port)) {
                if (cfg.m_nProxyType == 0) {
                    Post(r->m_statusWindow, 0, reinterpret_cast<LPARAM>(kConnectFailedSwitching));
                    if (cfg.m_bSwitchOnFailure && SwitchServer()) {
                        // Back to REQ_NEW, the record connects on the next pass to the host
                        // SwitchServer has just put into m_cfg; m_again makes that pass follow
                        // without a wait.
                        r->m_state = REQ_NEW;
                        r->m_lastProgress = GetTickCount();
                        Requeue(r);
                        m_again = true;
                        return true;
                    }
                    Post(r->m_statusWindow, 0, reinterpret_cast<LPARAM>(kConnectFailedCheckNetwork));
                    return Fail(r, kConnectFailedCheckNetwork, false);
                }
                const WCHAR* failText = cfg.m_nProxyType == 1   ? kHttpProxyFailed
                                        : cfg.m_nProxyType == 2 ? kSocks4Failed
                                                                : kSocks5Failed;
                Post(r->m_statusWindow, 0, reinterpret_cast<LPARAM>(failText));
                return Fail(r, failText, false);
            }
            r->m_socket = s;
            r->m_borrowed = false;
            r->m_state = REQ_CONNECTING;
        }
    }

    if (r->m_state == REQ_CONNECTING) {
        int status = CheckConnectStatus(r->m_socket);
        // Status 0 means still pending and 1 connected; anything else is treated as a failure.
        if (status == 0) {
            DWORD elapsed = Since(r->m_lastProgress);
            if (elapsed < m_timings.connectTimeoutMs + 1) {
                // The percentage goes out as the message code: 3000 ms of 15000 ms gives 20. The
                // 64-bit product can't overflow, and the lower bound of 1 avoids dividing by a
                // zero timeout.
                DWORD position = static_cast<DWORD>(static_cast<unsigned long long>(elapsed) * 100 /
                                                    std::max<DWORD>(m_timings.connectTimeoutMs, 1));
                Post(r->m_statusWindow, std::min<DWORD>(position, 100), 0);
                m_waitSocket = r->m_socket;
                m_waitEvents = POLLOUT;
                Requeue(r);
                return true;
            }
        }
        if (status != 1) {
            // A pending connection still within its time has returned above, so status 0 here can
            // only mean that the time ran out.
            const bool timedOut = status == 0;
            Post(r->m_statusWindow, 0,
                 reinterpret_cast<LPARAM>(timedOut ? kConnectTimeoutSwitching : kConnectFailedSwitching));
            // The pending or refused socket is given up before another server is tried.
            CloseRecordSocket(r);
            if (cfg.m_bSwitchOnFailure && SwitchServer()) {
                r->m_state = REQ_NEW;
                r->m_lastProgress = GetTickCount();
                Requeue(r);
                m_again = true;
                return true;
            }
            if (cfg.m_bSwitchOnFailure)
                Post(r->m_statusWindow, 0, reinterpret_cast<LPARAM>(kConnectFailedCheckNetwork));
            return Fail(r, timedOut ? kConnectTimeoutSwitching : kConnectFailedCheckNetwork, false);
        }
        // Connected.
        if (cfg.m_nProxyType == 1) {
            // The frame is wrapped only once connected. The retries above return to REQ_NEW before
            // this point, so a record that tries several servers isn't wrapped more than once.
            CProxyHandshake::WrapHttp(r->m_send, cfg.m_strServerHost, cfg.m_nServerPort, cfg.m_strProxyUser,
                                      cfg.m_strProxyPassword);
        } else if (cfg.m_nProxyType == 2 || cfg.m_nProxyType == 3) {
            const bool v4 = cfg.m_nProxyType == 2;
            CString text;
            text.Format(v4 ? u"正在和SOCKS4代理握手，地址为%s，端口为%d。"
                           : u"正在和SOCKS5代理握手，地址为%s，端口为%d。",
                        cfg.m_strServerHost.GetString(), static_cast<int>(cfg.m_nServerPort));
            PostText(r->m_statusWindow, 0, text);
            bool ok =
                v4 ? CProxyHandshake::Socks4(r->m_socket, cfg.m_strServerHost, cfg.m_nServerPort, cfg.m_strProxyUser)
                   : CProxyHandshake::Socks5(r->m_socket, cfg.m_strServerHost, cfg.m_nServerPort, cfg.m_strProxyUser,
                                             cfg.m_strProxyPassword);
            if (!ok) {
                const WCHAR* failText = v4 ? kSocks4HandshakeFailed : kSocks5HandshakeFailed;
                Fail(r, failText, false);
                Post(r->m_statusWindow, 0, reinterpret_cast<LPARAM>(failText));
                return false;
            }
        }
        CString sending;
        sending.Format(u"正在发送数据，共%d字节。", static_cast<int>(r->m_send->m_length));
        PostText(m_statusWindow, 4, sending);
        r->m_state = REQ_SENDING;
        r->m_lastProgress = GetTickCount();
    }

    if (r->m_state == REQ_SENDING) {
        // Set again on each sending pass, so it ends up marking the last one. Deliver measures the
        // wait for the request's own reply from here.
        r->m_sendStart = GetTickCount();
        bool failed = false;
        DWORD sent = SendSome(r->m_socket, *r->m_send, failed);
        if (!failed && r->m_send->m_count >= r->m_send->m_length) {
            if (!r->m_reply) {
                r->m_reply = CWireBuffer::Create(REPLY_BUFFER_START);
                if (!r->m_reply)
                    return Fail(r, kNoMemory, true);
            }
            Post(m_statusWindow, 5, reinterpret_cast<LPARAM>(kStartReceiving));
            r->m_state = REQ_RECEIVING;
            r->m_lastProgress = GetTickCount();
        } else {
            if (failed)
                return Fail(r, kSendFailed, true);
            // The limit runs from the last progress, not from the start, so a large frame on a
            // slow line may take longer in total as long as bytes keep going out.
            if (Since(r->m_lastProgress) < m_timings.transferTimeoutMs + 1) {
                if (sent)
                    r->m_lastProgress = GetTickCount();
                m_waitSocket = r->m_socket;
                m_waitEvents = POLLOUT;
                Resume(r);
                return true;
            }
            return Fail(r, kSendTimeout, true);
        }
    }

    // Reached after Deliver has passed on a reply of another type. That delivery took the reply
    // buffer along, so a new one is needed before the next header can be read.
    if (r->m_state == REQ_WAIT_OWN_REPLY) {
        r->m_socket = m_kept;
        r->m_borrowed = true;
        r->m_lastProgress = GetTickCount();
        if (!r->m_reply)
            r->m_reply = CWireBuffer::Create(REPLY_BUFFER_START);
        if (!r->m_reply)
            return Fail(r, kNoMemory, true);
        r->m_state = REQ_RECEIVING;
    }

    // Reading: a step that is not complete ends the pass for this record.
    auto incomplete = [&](bool failed, int bytes) {
        if (failed) {
            // The cut is logged only if part of a reply had arrived; a connection that ends
            // between replies loses none.
            if (r->m_reply && r->m_reply->m_count > 0)
                LogCutReply(r->m_reply->m_count);
            return Fail(r, kReceiveFailed, true);
        }
        if (Since(r->m_lastProgress) < m_timings.transferTimeoutMs + 1) {
            if (bytes > 0)
                r->m_lastProgress = GetTickCount();
            m_waitSocket = r->m_socket;
            m_waitEvents = POLLIN;
            Resume(r);
            return true;
        }
        LogNoAnswer(r->m_reply ? r->m_reply->m_count : 0);
        return Fail(r, kReceiveTimeout, true);
    };

    if (r->m_state == REQ_RECEIVING) {
        // Replies through an HTTP proxy start with an HTTP header, which has to be consumed before
        // the binary header. Moving on to REQ_HEADER keeps a later pass from looking for it again.
        if (cfg.m_nProxyType == 1) {
            int bytes = 0;
            bool failed = false;
            if (!CReplyDecoder::SkipHttpHeader(r->m_socket, *r->m_reply, bytes, failed))
                return incomplete(failed, bytes);
        }
        r->m_state = REQ_HEADER;
    }

    if (r->m_state == REQ_HEADER) {
        int bytes = 0;
        bool failed = false;
        if (!CReplyDecoder::ReadHeader(r->m_socket, *r->m_reply, cfg.m_nLargestPacket, bytes, failed))
            return incomplete(failed, bytes);
        // The header is checked before the body is read, because its length decides how much is to
        // be read.
        if (!CReplyDecoder::CheckHeader(*r->m_reply, cfg.m_nLargestPacket))
            return Fail(r, kBadPacket, true);
        r->m_state = REQ_BODY;
    }

    if (r->m_state == REQ_BODY) {
        int bytes = 0;
        bool failed = false;
        bool done = CReplyDecoder::ReadBody(r->m_socket, *r->m_reply, bytes, failed);
        DWORD elapsed = Since(r->m_lastProgress);
        // Reads that took 0 ms by the tick counter are left out of the speed measurement, as are
        // failed ones.
        if (bytes > 0 && elapsed > 0 && !failed) {
            m_speed.AddSample(static_cast<DWORD>(bytes), elapsed);
            Post(m_statusWindow, 7, m_speed.Level());
        }
        if (!done) {
            if (!failed) {
                if (bytes > 0 && elapsed > 0)
                    r->m_lastProgress = GetTickCount();
                CString text;
                text.Format(u"正在接收数据，共%d字节，已接收%d字节。", static_cast<int>(r->m_reply->m_length),
                            static_cast<int>(r->m_reply->m_count));
                PostText(m_statusWindow, 5, text);
            }
            return incomplete(failed, bytes);
        }
        // Decompression comes before decryption, here as in ReadIdle; the order follows the wire
        // format and can't be swapped. Both steps get m_reply by reference.
        if (!CReplyDecoder::Decompress(r->m_reply, cfg.m_nLargestPacket, &m_replyBuffers))
            return Fail(r, kDecompressFailed, true);
        CReplyCipher cipher(WirelinkGetReplyCipher());
        if (!CReplyDecoder::Decrypt(r->m_reply, cfg.m_nLargestPacket, cipher, &m_replyBuffers))
            return Fail(r, kBadFormat, true);
        // Must come before Deliver, which looks at m_sequence.m_gap to decide whether the reply
        // stream is still whole.
        m_sequence.OnReply(r->m_reply->Reply()->sequence);
        Post(m_statusWindow, 1, reinterpret_cast<LPARAM>(kQuotesReady));
        r->m_state = REQ_DECODED;
        m_again = true;
        return Deliver(r);
    }
    return true;
}

// Decides whether the reply belongs to the request. A logon reply on an unconnected link turns the
// record's socket into the kept connection and the link busy. The state is read once, so that step
// doesn't also run the branch for established links.
bool CComHandler::Deliver(RequestRecord* r)
{
    m_lastActivity = GetTickCount();
    const WORD logonType = m_owner ? m_owner->GetLogonType() : 0;
    const SHORT replyType = static_cast<SHORT>(r->m_reply->Reply()->type);
    LONG link = m_state;
    if (link == LINK_NOT_CONNECTED && replyType == static_cast<SHORT>(logonType)) {
        MakeKept(r);
        Transition(LINK_NOT_CONNECTED, LINK_BUSY);
    }
    if (link != LINK_NOT_CONNECTED) {
        MakeKept(r);
        if (replyType != static_cast<SHORT>(r->m_type)) {
            if (m_sequence.m_gap)
                return Fail(r, kReceiveFailed, true);
            // Measured from the send, not from m_lastProgress, which starts anew after each pushed
            // reply: otherwise a server that keeps pushing other types could hold the request
            // forever.
            if (Since(r->m_sendStart) > m_timings.transferTimeoutMs) {
                LogNoAnswer(0);
                return Fail(r, kReceiveTimeout, true);
            }
            // A reply of another type came first (pushed by the server): it is delivered now
            // and the request waits for its own reply.
            auto* other = new (std::nothrow) RequestRecord;
            if (!other)
                return Fail(r, kNoMemory, true);
            other->m_type = static_cast<WORD>(replyType);
            other->m_reply = std::move(r->m_reply);
            other->m_state = REQ_DECODED;
            r->m_state = REQ_WAIT_OWN_REPLY;
            // The request is back in the queue before the receiver runs, so a disconnect or cancel
            // issued meanwhile finds it there.
            Resume(r);
            return DeliverRecord(other);
        }
    }
    return DeliverRecord(r);
}

// Hands the reply to the receiver and finishes the record, which it takes over. SendMessageW
// returns only after the window has handled the message, so the body pointer is valid just that
// long, and a receiver that needs the data later must copy it.
bool CComHandler::DeliverRecord(RequestRecord* r)
{
    CReplyDecoder::PatchToken(*r->m_reply);
    r->m_state = REQ_DELIVERING;
    const ReplyHeader* h = r->m_reply->Reply();
    // The receiver may ask how many decoded bytes it holds: the wire length of a compressed body
    // says less than that, of an enciphered one more.
    m_delivered = CReplyDecoder::BodyLength(*r->m_reply);
    SendMessageW(m_cfg.m_hReplyWnd, m_cfg.m_nReplyMsg, static_cast<WPARAM>(h->length),
                 reinterpret_cast<LPARAM>(CReplyDecoder::Body(*r->m_reply)));
    // Outside the message the length reads -1, which sets it apart from an empty body of 0 bytes.
    m_delivered = -1;
    r->m_state = REQ_DELIVERED;
    // The receiver has taken what it needs: the buffer serves the next reply.
    m_replyBuffers.Give(std::move(r->m_reply));
    // A full finished queue only means nobody swept lately; the reply is handed over, so the
    // record is freed at once instead of failing the connection.
    if (!m_finished.PushBack(r))
        Free(r);
    return true;
}

// Looks for a pushed reply on the idle link. True means the link stays, also when nothing arrived;
// false means it is gone. Once part of a reply has arrived the call keeps reading, because the
// record is local and a half-read one would lose its place in the stream.
bool CComHandler::ReadIdle()
{
    if (m_kept == INVALID_SOCKET)
        return false;
    auto r = std::make_unique<RequestRecord>();
    // The record is marked as a borrower, since the socket still belongs to m_kept when the record
    // goes away.
    r->m_socket = m_kept;
    r->m_borrowed = true;
    r->m_reply = CWireBuffer::Create(REPLY_BUFFER_START);
    // Without memory nothing has been read yet, so the data stays in the socket for a later pass.
    if (!r->m_reply)
        return true;
    const DWORD start = GetTickCount();
    const DWORD largest = m_cfg.m_nLargestPacket;
    auto giveUp = [&] {
        DropLink();
        return false;
    };
    int bytes = 0;
    bool failed = false;
    bool first = true;
    while (!CReplyDecoder::ReadHeader(m_kept, *r->m_reply, largest, bytes, failed)) {
        if (failed || Since(start) > m_timings.transferTimeoutMs) {
            if (r->m_reply->m_count > 0)
                LogCutReply(r->m_reply->m_count);
            return giveUp();
        }
        // Only the very first read may end this way; it is the ordinary case of an idle link with
        // nothing to read.
        if (first && r->m_reply->m_count == 0)
            return true; // nothing arrived
        first = false;
        // Waiting in slices of 1 ms lets the loop notice a stop soon and test the transfer limit
        // regularly.
        if (!WaitReadable(m_kept, 1))
            return true;
    }
    if (r->m_reply->Reply()->length < 0) {
        QvLog("wirelink: pushed reply with a negative length");
        return giveUp();
    }
    while (!CReplyDecoder::ReadBody(m_kept, *r->m_reply, bytes, failed)) {
        if (failed || (bytes > 0 && Since(start) > m_timings.transferTimeoutMs) || !WaitReadable(m_kept, 1)) {
            LogCutReply(r->m_reply->m_count);
            return giveUp();
        }
    }
    CReplyCipher cipher(WirelinkGetReplyCipher());
    if (!CReplyDecoder::Decompress(r->m_reply, largest, &m_replyBuffers) ||
        !CReplyDecoder::Decrypt(r->m_reply, largest, cipher, &m_replyBuffers))
        return giveUp();
    m_sequence.OnIdleReply(r->m_reply->Reply()->sequence);
    // A push counts as activity and starts the idle limit over; m_again then looks at once for
    // another one behind it.
    m_lastActivity = GetTickCount();
    r->m_type = r->m_reply->Reply()->type;
    m_again = true;
    // release() passes ownership on: DeliverRecord puts the record into m_finished or frees it.
    return DeliverRecord(r.release());
}
