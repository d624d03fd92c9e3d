/*
 * Fetches a URL on a worker thread and tells a list of windows how it goes. Start launches
 * ThreadProc, which runs Download, keeps its error text and then posts the final result. Download
 * moves data from the connection through a memory buffer into the file and polls the owner's stop
 * event between steps. No lock guards the members both threads use, so windows have to be added
 * before Start, and the error text read after the done message.
 */
#include "quotaris/shell/HTTPDownloader.h"

#include <memory>
#include <string>

#include "platform/ErrorText.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "platform/WinInet.h"
#include "platform/Wnd.h"
#include "quotaris/shell/HTTPDataMng.h"
#include "quotaris/shell/QuotarisApp.h"

namespace {
constexpr DWORD kBlock = 1024;
constexpr size_t kFlushSize = 64 * 1024;
// Without a known length progress goes out every this many bytes.
constexpr DWORD kUnknownLengthStep = 256 * 1024;
} // namespace

CHTTPDownloader::CHTTPDownloader(CString url, CString localFile, HANDLE stopEvent)
    : m_strURL(url), m_strLocalFile(localFile), m_hStop(stopEvent)
{
    m_hRunning = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CHTTPDownloader::~CHTTPDownloader()
{
    // The destructor does not raise the stop event: unless the owner has set it, this wait lasts
    // until the transfer ends by itself. The wait has to come first, because the thread uses this
    // object up to its last post.
    if (m_pThread != nullptr) {
        WaitForSingleObject(m_pThread->m_hThread, INFINITE);
        delete m_pThread;
    }
    if (m_hRunning)
        CloseHandle(m_hRunning);
}

void CHTTPDownloader::AddNotifyWnd(HWND hWnd) { m_arrNotify.Add(hWnd); }

CString CHTTPDownloader::GetLocalPath() const
{
    // The stored name is itself the format: "%s\a.dat" with the program folder C:\Q gives
    // C:\Q\a.dat.
    CString path;
    path.Format(m_strLocalFile, (LPCWSTR)theApp.m_strAppDir);
    return path;
}

bool CHTTPDownloader::Start()
{
    // One run per object: the pointer stays set after the thread has ended, so a second call
    // returns false.
    if (m_pThread != nullptr)
        return false;
    // Created suspended so that auto-delete is off before the thread can run. Otherwise a quick
    // end would free the thread object that the destructor still waits on and deletes.
    m_pThread = AfxBeginThread(&CHTTPDownloader::ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pThread == nullptr) {
        MessageBoxW(0, u"failed to create download thread!\n", u"", MB_OK);
        ResetEvent(m_hRunning);
        return false;
    }
    m_pThread->m_bAutoDelete = FALSE;
    m_pThread->ResumeThread();
    return true;
}

UINT CHTTPDownloader::ThreadProc(LPVOID param)
{
    auto* self = static_cast<CHTTPDownloader*>(param);
    SetEvent(self->m_hRunning);
    CString error;
    DWORD bytes = 0;
    const bool ok = self->Download(error, bytes);
    self->m_strError = error;
    if (!ok)
        QvLog("download of %s failed: %s", QvToUtf8(HttpLogUrl(self->m_strURL)).c_str(), QvToUtf8(error).c_str());
    // A stop outranks the return value, because Download returns true for it too. The error text
    // is stored before this post, so a window handling the message reads the final text.
    self->Post(WM_PHXZ_DONE, self->m_bStopped ? PHXZ_DONE_STOPPED : ok ? PHXZ_DONE_OK : PHXZ_DONE_FAILED);
    return 0;
}

void CHTTPDownloader::Post(UINT message, WPARAM wParam)
{
    for (INT_PTR i = 0; i < m_arrNotify.GetSize(); ++i)
        ::PostMessageW(m_arrNotify[i], message, wParam, 0);
}

// Without an event there is no stop. Once set, the event has to stay signalled (manual reset),
// since one abort is polled more than once: by the read loop and again after the file is closed.
bool CHTTPDownloader::Stopped() const { return m_hStop != 0 && WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

CString CHTTPDownloader::SystemErrorText(DWORD code)
{
    WCHAR text[512] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 512,
                       nullptr) == 0)
        return u"Cannot get last error string.";
    return text;
}

bool CHTTPDownloader::Download(CString& error, DWORD& bytes)
{
    error.Empty();
    bytes = 0;
    m_bStopped = false;
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(m_strURL, service, server, object, port) ||
        (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS)) {
        error.Format(u"非常抱歉，URL解析出错: %s。", (LPCWSTR)HttpLogUrl(m_strURL));
        return false;
    }
    // Closes whatever was opened on every return path, the request before its connection and the
    // connection before the session.
    struct Handles
    {
        HINTERNET session = 0, connect = 0, request = 0;
        ~Handles()
        {
            if (request)
                InternetCloseHandle(request);
            if (connect)
                InternetCloseHandle(connect);
            if (session)
                InternetCloseHandle(session);
        }
    } h;
    h.session = InternetOpenW(u"Velmar证券分析决策系统", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (h.session == 0) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    // The assignment is also the return value: a stop returns true with an empty error, and
    // m_bStopped tells it from success.
    if (Stopped())
        return m_bStopped = true;
    h.connect = InternetConnectW(h.session, server, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (h.connect == 0) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    if (Stopped())
        return m_bStopped = true;
    LPCWSTR accept[] = {u"*/*", nullptr};
    h.request = HttpOpenRequestW(h.connect, u"GET", object, nullptr, nullptr, accept,
                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                     (service == AFX_INET_SERVICE_HTTPS ? INTERNET_FLAG_SECURE : 0),
                                 0);
    if (h.request == 0) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    if (Stopped())
        return m_bStopped = true;
    // An abort ends a transfer waiting on the server at once.
    if (m_hStop)
        QvInternetSetCancelEvent(h.request, m_hStop);
    DWORD status = 0, size = sizeof status;
    if (!HttpSendRequestW(h.request, nullptr, 0, nullptr, 0)) {
        // An abort makes the send fail as well, so the stop is checked before the failure is taken
        // for an error.
        if (Stopped())
            return m_bStopped = true;
        error = SystemErrorText(GetLastError());
        return false;
    }
    // Checked before the file is opened: opening empties the file, so a refused request leaves an
    // earlier copy as it was.
    if (!HttpQueryInfoW(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != HTTP_STATUS_OK) {
        error.Format(u"HTTP %u", status);
        return false;
    }
    DWORD length = 0;
    size = sizeof length;
    const bool lengthKnown =
        HttpQueryInfoW(h.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr) != 0;
    if (lengthKnown)
        Post(WM_PHXZ_RANGE, length);
    CFile file;
    CFileException fe;
    const CString path = GetLocalPath();
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone, &fe)) {
        error.Format(u"非常抱歉，文件打开错误: %s\nErrCode=%d。", (LPCWSTR)path, (int)fe.m_lOsError);
        return false;
    }
    char block[kBlock];
    // Blocks are gathered before they go to the file: one write per 64 KiB, not per block.
    std::string pending;
    // Sixty-four full blocks reach the limit exactly; short reads can overshoot it by up to 1023
    // bytes, and the string then grows.
    pending.reserve(kFlushSize);
    auto flush = [&] {
        if (pending.empty())
            return true;
        try {
            file.Write(pending.data(), (UINT)pending.size());
        } catch (CException* e) {
            e->Delete();
            error = u"在写入文件的时候出错。";
            return false;
        }
        pending.clear();
        return true;
    };
    int lastPercent = -1;
    DWORD lastPosted = 0;
    bool ok = true;
    while (!Stopped()) {
        DWORD got = 0;
        if (!InternetReadFile(h.request, block, kBlock, &got)) {
            if (Stopped())
                break;
            error = SystemErrorText(GetLastError());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        pending.append(block, got);
        if (pending.size() >= kFlushSize && !flush()) {
            ok = false;
            break;
        }
        bytes += got;
        // Progress only when it shows: the done message always finds room in the queue.
        if (lengthKnown && length > 0) {
            // The product needs 64 bits: 45,000,000 of 50,000,000 bytes gives 4,500,000,000, too
            // much for a DWORD, and then 90. As lastPercent starts at -1, the first block is
            // posted even at 0 percent.
            const int percent = int(uint64_t(bytes) * 100 / length);
            if (percent != lastPercent) {
                lastPercent = percent;
                Post(WM_PHXZ_PROGRESS, bytes);
            }
        } else if (bytes - lastPosted >= kUnknownLengthStep) {
            lastPosted = bytes;
            Post(WM_PHXZ_PROGRESS, bytes);
        }
    }
    // A stop leaves ok true, so the bytes gathered so far are still written; after a read or write
    // error this step is skipped.
    if (ok && !flush())
        ok = false;
    file.Close();
    if (ok && Stopped())
        m_bStopped = true;
    return ok;
}
