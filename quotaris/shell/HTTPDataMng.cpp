/*
 * Runs HTTP downloads one after another on a worker thread. AddRequest puts a job into a bounded
 * queue; Work takes jobs out and RunJob fetches each over one shared connection, into a file if
 * the job names one. Progress is posted to the job's window as a text and a percentage, and the
 * job's callback runs on the worker at the end. The queue's list is guarded by a critical section,
 * while semaphores count the jobs and wake the waiting side. The manager's destructor signals the
 * stop event and waits for the worker before it closes that event.
 */
#include "quotaris/shell/HTTPDataMng.h"

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/WinInet.h"
#include "platform/Wnd.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/QuotarisApp.h"

namespace {

// Responses come from the server instead of the cache and are not written to it; the connection is
// kept for the next request.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
// Two minutes in milliseconds, used alike for connecting, sending and receiving.
constexpr DWORD kTimeout = 120000;
constexpr int kOpenRetries = 3;
constexpr DWORD kBlock = 1024;

// The message carries the address of a static text, so it is still valid when the post is handled,
// and the receiver must not free it. The stage must be 0 to 3. Without a window nothing is posted.
void PostStage(HWND hWnd, int stage)
{
    static const LPARAM percents[4] = {10, 40, 70, 90};
    if (hWnd)
        ::PostMessageW(hWnd, WM_COM_STATUS, reinterpret_cast<WPARAM>(CHTTPDataMng::kStageTexts[stage]),
                       percents[stage]);
}

// The head's count field of a resumed file, by job kind: where and from how many bytes per record.
struct HeadRule
{
    ULONGLONG offset, headSize, recordSize;
};

// For kind 1 a file of 2408 bytes holds (2408 - 8) / 24 = 100 records, and the count goes to
// offset 4. For kind 2 a file of 3204 bytes gives (3204 - 4) / 32 = 100 at offset 0. By default
// the count is the number of bytes behind a 4-byte head.
HeadRule HeadRuleOf(int kind)
{
    switch (kind) {
    case 1: return {4, 8, 24};
    case 2:
    case 3: return {0, 4, 32};
    case 5: return {0, 4, 24};
    default: return {0, 4, 1};
    }
}

} // namespace

const WCHAR* const CHTTPDataMng::kStageTexts[4] = {u"正在进行用户登陆", u"正在进行用户认证", u"正在获取认证信息",
                                                   u"正在处理认证信息"};

// Cuts the address at the first question mark, so the query's parameters stay out of the log.
CString HttpLogUrl(const CString& url)
{
    const int q = url.Find(u'?');
    return q < 0 ? url : url.Left(q);
}

// ---- the queue ----

CHTTPCmdQueue::CHTTPCmdQueue(int capacity) : m_nCapacity(capacity)
{
    InitializeCriticalSection(&m_cs);
    Init();
}

CHTTPCmdQueue::~CHTTPCmdQueue()
{
    if (m_hJobs)
        CloseHandle(m_hJobs);
    if (m_hSpace)
        CloseHandle(m_hSpace);
    m_list.RemoveAll();
    DeleteCriticalSection(&m_cs);
}

// Both semaphores start at 0 and stop at capacity - 1, which is 799 for the manager's queue.
// m_hSpace counts jobs taken out, not free places, and so starts at 0 although the list is empty.
int CHTTPCmdQueue::Init()
{
    m_hJobs = CreateSemaphoreW(nullptr, 0, m_nCapacity - 1, nullptr);
    m_hSpace = CreateSemaphoreW(nullptr, 0, m_nCapacity - 1, nullptr);
    return m_hJobs != 0 && m_hSpace != 0 ? 1 : 0;
}

int CHTTPCmdQueue::GetCount()
{
    EnterCriticalSection(&m_cs);
    const int n = (int)m_list.GetCount();
    LeaveCriticalSection(&m_cs);
    return n;
}

// A job of type 8 is queued only if none is waiting already. A list that holds capacity - 1 jobs
// takes no more, and the new job is dropped. Both checks and the append happen under one hold, so
// two callers cannot both add a type 8 job.
void CHTTPCmdQueue::PutCmd(const ssCmdUI& cmd)
{
    for (;;) {
        EnterCriticalSection(&m_cs);
        if (cmd.nType == 8) {
            for (POSITION pos = m_list.GetHeadPosition(); pos != nullptr;) {
                if (m_list.GetNext(pos).nType == 8) {
                    LeaveCriticalSection(&m_cs);
                    return;
                }
            }
        }
        if (m_list.GetCount() >= m_nCapacity - 1) {
            LeaveCriticalSection(&m_cs);
            return;
        }
        // The job is in the list before the semaphore is released, so a worker woken by the count
        // finds it.
        m_list.AddTail(cmd);
        LeaveCriticalSection(&m_cs);
        if (ReleaseSemaphore(m_hJobs, 1, nullptr))
            return;
        // The job count is at its bound: take the job back and wait for the worker to take one.
        EnterCriticalSection(&m_cs);
        m_list.RemoveTail();
        LeaveCriticalSection(&m_cs);
        // After the wait the loop starts again from the top, because the list may have changed and
        // both checks must be repeated.
        if (WaitForSingleObject(m_hSpace, INFINITE) != WAIT_OBJECT_0)
            return;
    }
}

int CHTTPCmdQueue::GetCmd(ssCmdUI& cmd)
{
    // The wait is limited to 200 ms so that the worker returns to its loop and looks at the stop
    // event even when no jobs come. A result of 0 means no job, and cmd is then left unchanged.
    if (WaitForSingleObject(m_hJobs, 200) != WAIT_OBJECT_0)
        return 0;
    EnterCriticalSection(&m_cs);
    if (m_list.IsEmpty()) {
        LeaveCriticalSection(&m_cs);
        return 0;
    }
    cmd = m_list.RemoveHead();
    LeaveCriticalSection(&m_cs);
    // Signalled after the job has left the list, so a caller waiting in PutCmd finds the place
    // free. At its bound the release fails and the count stays as it is.
    ReleaseSemaphore(m_hSpace, 1, nullptr);
    return 1;
}

// ---- the manager ----

CHTTPDataMng* CHTTPDataMng::s_pInstance = nullptr;

// Creates the manager, and with it the worker, on the first call; after Release the next call
// builds a new one. No lock is taken, so creation and Release must not overlap with other calls.
CHTTPDataMng* CHTTPDataMng::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new CHTTPDataMng;
    return s_pInstance;
}

void CHTTPDataMng::Release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CHTTPDataMng::CHTTPDataMng() : m_strHost(theApp.m_strHttpHost), m_queue(800)
{
    // The stop event must exist before the thread runs, since Work tests it on each turn.
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Started suspended so that m_bAutoDelete is cleared before the thread can end. Otherwise the
    // thread object could delete itself, and the destructor would wait on and delete an object
    // already gone.
    m_pThread = AfxBeginThread(&CHTTPDataMng::WorkThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pThread != nullptr) {
        m_pThread->m_bAutoDelete = FALSE;
        m_pThread->ResumeThread();
    } else
        QvLog("HTTP manager: the worker thread could not be started; downloads stay queued");
}

// The worker is joined in the body, before the members are destroyed, because it uses the queue
// until it ends. A running job must return first; the stop event is what cuts its request short.
CHTTPDataMng::~CHTTPDataMng()
{
    SetEvent(m_hStop);
    if (m_pThread != nullptr) {
        WaitForSingleObject(m_pThread->m_hThread, INFINITE);
        delete m_pThread;
    }
    CloseHandle(m_hStop);
}

CString CHTTPDataMng::GetHost() { return m_strHost; }

// Does not wait for the download; the progress reaches hWnd later as posts. No local file name is
// set here.
BOOL CHTTPDataMng::AddRequest(HWND hWnd, CString url, int type)
{
    ssCmdUI cmd;
    cmd.hWnd = hWnd;
    cmd.strURL = url;
    cmd.nType = type;
    cmd.bNewFile = 1;
    m_queue.PutCmd(cmd);
    return TRUE;
}

UINT CHTTPDataMng::WorkThread(LPVOID param)
{
    static_cast<CHTTPDataMng*>(param)->Work();
    return 0;
}

void CHTTPDataMng::Work()
{
    // A host that cannot be reached is shown once; every job still ends with its 90 post and its
    // callback, so no caller waits for a job that never ends.
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    HINTERNET session = 0, connect = 0;
    CString url = u"http://" + m_strHost;
    if (!AfxParseURL(url, service, server, object, port))
        MessageBoxW(0, u"AfxParseURL Failed!", u"", MB_OK);
    else if ((session = InternetOpenW(u"vlm_http_data_req", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) == 0)
        MessageBoxW(0, u"InternetOpen Failed!", u"", MB_OK);
    else if ((connect = InternetConnectW(session, server, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)) == 0) {
        // Closed and zeroed here, so that the cleanup after the loop does not close the session a
        // second time.
        InternetCloseHandle(session);
        session = 0;
        MessageBoxW(0, u"InternetConnect Failed!", u"", MB_OK);
    }
    const bool secure = service == AFX_INET_SERVICE_HTTPS;
    for (;;) {
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            break;
        ssCmdUI job;
        if (!m_queue.GetCmd(job))
            continue;
        RunJob(job, connect, secure);
    }
    // The connection was opened from the session, so it is closed first.
    if (connect)
        InternetCloseHandle(connect);
    if (session)
        InternetCloseHandle(session);
}

// The loop goes round again only when the local file cannot be opened; every other outcome leaves
// it. With connect at 0 it is never entered. All paths meet at the end, where the request is
// closed, the last stage is posted and the callback runs. A full fetch posts 10, 40, 70 and 90; a
// request that cannot be sent posts 10 and 90.
void CHTTPDataMng::RunJob(ssCmdUI& job, HANDLE connect, bool secure)
{
    // A window that is gone by now only silences the posts; the job itself still runs.
    const HWND notify = job.hWnd != 0 && ::IsWindow(job.hWnd) ? job.hWnd : 0;
    HINTERNET request = 0;
    CFile file;
    bool fileOpen = false;
    ULONGLONG length = 0;
    bool lengthKnown = false;
    PostStage(notify, 0);
    for (int attempt = 0; connect != 0; ++attempt) {
        LPCWSTR accept[] = {u"*/*", nullptr};
        request = HttpOpenRequestW(connect, u"GET", job.strURL, nullptr, nullptr, accept,
                                   kRequestFlags | (secure ? INTERNET_FLAG_SECURE : 0), 0);
        if (request == 0)
            break;
        DWORD timeout = kTimeout;
        if (!InternetSetOptionW(request, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout) ||
            !InternetSetOptionW(request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout) ||
            !InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout))
            break;
        // The stop event ends a job waiting on a silent server at once.
        QvInternetSetCancelEvent(request, m_hStop);
        if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
            QvLog("HTTP manager: %s could not be sent (error %u)", QvToUtf8(HttpLogUrl(job.strURL)).c_str(),
                  GetLastError());
            break;
        }
        PostStage(notify, 1);
        WCHAR text[16] = {};
        DWORD size = sizeof text;
        // A resumed download must answer 200 here too, because it starts as a plain request and is
        // moved to its offset only later.
        if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr) || CString(text) != u"200") {
            QvLog("HTTP manager: %s answered %s", QvToUtf8(HttpLogUrl(job.strURL)).c_str(), QvToUtf8(text).c_str());
            break;
        }
        memset(text, 0, sizeof text);
        size = sizeof text;
        // Digits are read up to the first other character. Without this field lengthKnown stays
        // false, which turns off both the test for a complete file and the rewriting of the head.
        if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) {
            lengthKnown = true;
            length = 0;
            for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
                length = length * 10 + ULONGLONG(*p - u'0');
        }
        // A job without a local file reads at most one block of 1024 bytes and drops it.
        if (job.strFile.IsEmpty()) {
            char block[kBlock];
            DWORD got = 0;
            InternetReadFile(request, block, kBlock, &got);
            break;
        }
        // modeCreate alone would empty an existing file; modeNoTruncate keeps the part already
        // there for resuming.
        UINT flags = CFile::modeReadWrite | CFile::modeCreate | CFile::shareDenyNone;
        if (!job.bNewFile)
            flags |= CFile::modeNoTruncate;
        if (file.Open(job.strFile, flags)) {
            fileOpen = true;
            break;
        }
        // The file may be held a moment by someone else: ask again, a few times, then give up.
        InternetCloseHandle(request);
        // Zeroed because the next attempt opens a new request, and after the last attempt the
        // cleanup must not close the old one again.
        request = 0;
        // With kOpenRetries at 3 the attempts are 0, 1 and 2, so the third failure ends the job.
        if (attempt + 1 >= kOpenRetries || WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0) {
            QvLog("HTTP manager: the local file of %s cannot be opened; the job ends",
                  QvToUtf8(HttpLogUrl(job.strURL)).c_str());
            break;
        }
        PostStage(notify, 0);
    }
    if (fileOpen) {
        bool fetch = true;
        if (!job.bNewFile) {
            // A file already as long as the response is complete and is not fetched. An empty one
            // is fetched from the start without moving the offset.
            const ULONGLONG have = file.GetLength();
            if (lengthKnown && have == length)
                fetch = false;
            else if (have > 0) {
                file.SeekToEnd();
                // The offset is passed in two halves: 5 GiB is 0x140000000, so high is 1 and low
                // is 0x40000000. The returned halves are joined again and must equal the offset
                // asked for.
                LONG high = LONG(have >> 32);
                const DWORD low = InternetSetFilePointer(request, LONG(have & 0xFFFFFFFFu), &high, FILE_BEGIN, 0);
                if ((ULONGLONG(DWORD(high)) << 32 | low) != have || GetLastError() != ERROR_SUCCESS) {
                    // Never append the whole response behind the part already there.
                    QvLog("HTTP manager: %s cannot be resumed at %llu; the job ends",
                          QvToUtf8(HttpLogUrl(job.strURL)).c_str(), (unsigned long long)have);
                    fetch = false;
                }
            }
        }
        if (fetch) {
            PostStage(notify, 2);
            char block[kBlock];
            memset(block, 0, sizeof block);
            DWORD got = 0;
            try {
                // Ends when no bytes are left, when a read fails or when a write throws. What was
                // written until then stays in the file, and a later job with bNewFile at 0 can go
                // on from there.
                while (InternetReadFile(request, block, kBlock, &got) && got > 0)
                    file.Write(block, got);
            } catch (CException* e) {
                e->Delete();
            }
            // The head's count is rewritten only for a whole resumed file of a known length.
            const HeadRule rule = HeadRuleOf(job.nType);
            if (!job.bNewFile && lengthKnown && length >= rule.headSize && file.GetLength() == length) {
                const uint32_t count = uint32_t((length - rule.headSize) / rule.recordSize);
                // The count is stored with its lowest byte first: 300 becomes 2C 01 00 00.
                BYTE le[4] = {BYTE(count), BYTE(count >> 8), BYTE(count >> 16), BYTE(count >> 24)};
                try {
                    file.Seek((LONGLONG)rule.offset, CFile::begin);
                    file.Write(le, 4);
                } catch (CException* e) {
                    e->Delete();
                }
            }
        }
        // Closed before the last post and the callback, so whoever reacts to them finds the file
        // released by this job.
        file.Close();
    }
    if (request)
        InternetCloseHandle(request);
    // The 90 says that the job has ended, not that it succeeded. The callback follows on the
    // worker thread, so the next job waits until it returns.
    PostStage(notify, 3);
    if (job.pfnCallback)
        job.pfnCallback();
}
