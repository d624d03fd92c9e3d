/*
 * Fetches update files over HTTP into a ".part" file and lets one take its final name only after
 * the transfer and its checks have succeeded. DownloadUpdateFile drives one libcurl transfer on
 * the calling thread; OnHeader and OnBody share its Transfer and leave the reason for an abort in
 * flags read after the loop. CUpdateDownload runs that function on its own thread over packed URL
 * and folder lists, matched by index with the g_Update vectors, so these must be filled before
 * Start and left alone until the thread ends. Progress goes to the window as posted messages, and
 * a complete run writes a flag file.
 */
#include "patchwell/UpdateDownload.h"

#include <curl/curl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/WinInet.h"

HANDLE g_hDownloadRunning = 0;

namespace {

const WCHAR kNetworkError[] = u"下载时网络出现错误，升级中断!";
const WCHAR kVerifyError[] = u"非常抱歉，升级文件校验失败，升级中止!";

// The zero time-out makes this a poll, and a null handle counts as not set, so a caller without a
// cancel event can pass 0.
bool IsSet(HANDLE event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

using Clock = std::chrono::steady_clock;

// One transfer's state, shared with libcurl's callbacks.
struct Transfer
{
    FILE* file = nullptr;
    HWND progress = 0;
    uint64_t maxBytes = 0;
    uint64_t received = 0;
    // Together with lastPost, what PostPosition compares against to decide whether a new post is
    // due.
    uint64_t lastPosted = 0;
    Clock::time_point lastPost = Clock::now();
    bool tooLarge = false;
    bool writeFailed = false;
    // Stays 0 until a response arrives; that is how DownloadUpdateFile tells a failed connection
    // from a failed response.
    long status = 0;
    bool rangePosted = false;
    CURL* easy = nullptr;
};

// Posts are coalesced: a fast transfer must not fill the dialog's queue while it sleeps.
void PostPosition(Transfer& t, bool last)
{
    if (!t.progress)
        return;
    auto now = Clock::now();
    // A post is held back only while both limits hold: 10,000 new bytes after 40 ms wait, but the
    // same bytes after 120 ms are posted.
    if (!last && t.received - t.lastPosted < 65536 && now - t.lastPost < std::chrono::milliseconds(100))
        return;
    // The closing post is dropped if that position was already reported; an empty file still gets
    // its post of 0.
    if (last && t.received == t.lastPosted && t.received != 0)
        return;
    PostMessageW(t.progress, WM_UPDATE_SETPOS, WPARAM(t.received), 0);
    t.lastPosted = t.received;
    t.lastPost = now;
}

// libcurl calls this for each header line. Returning any count but the one received aborts the
// transfer, which is how an oversized file is stopped before its body is read.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Transfer& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    // A status line starts a new response, and one transfer can bring several (an interim 100
    // before the 200), so the range may be posted again.
    if (line.rfind("HTTP/", 0) == 0) {
        t.rangePosted = false;
        return n;
    }
    // Header names have no fixed case. 15 is the length of "content-length:", and strtoull skips
    // the blank after it.
    if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0) {
        uint64_t length = std::strtoull(line.c_str() + 15, nullptr, 10);
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
        if (t.status != 200)
            return n;
        // OnBody repeats this limit on the bytes themselves, because a response may come without a
        // Content-Length.
        if (length > t.maxBytes) {
            t.tooLarge = true;
            return 0;
        }
        if (t.progress && !t.rangePosted)
            PostMessageW(t.progress, WM_UPDATE_SETRANGE, 0, LPARAM(length));
        t.rangePosted = true;
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Transfer& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    // Claiming the bytes as consumed lets the transfer end normally, so the caller reports the
    // status and not a write error.
    if (t.status != 200)
        return n; // an error page is not kept
    // Tested before writing, so the file never grows past maxBytes; a body of exactly maxBytes
    // still passes.
    if (t.received + n > t.maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, t.file) != n) {
        t.writeFailed = true;
        return 0;
    }
    t.received += n;
    PostPosition(t, false);
    return n;
}

// Sets the last error as well as returning the text, because Run posts GetLastError() with
// WM_UPDATE_ERROR.
CString ConnectErrorText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
        return u"无法解析服务器的名称或地址";
    case CURLE_COULDNT_CONNECT: SetLastError(ERROR_INTERNET_CANNOT_CONNECT); return u"无法与服务器建立连接";
    case CURLE_OPERATION_TIMEDOUT: SetLastError(ERROR_INTERNET_TIMEOUT); return u"操作超时";
    default: SetLastError(ERROR_INTERNET_CONNECTION_ABORTED); return kNetworkError;
    }
}

// "/a/b.zip" gives "/a"; a bare "b.zip" gives ".".
std::string ParentOf(const std::string& path)
{
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

} // namespace

bool CreateFolderChain(const CString& base, const CString& relative)
{
    if (base.IsEmpty() || relative.IsEmpty() || !IsSafeDir(relative))
        return false;
    std::error_code ec;
    // The result is judged by ec alone: create_directories returns false without an error when the
    // folders already exist.
    std::filesystem::create_directories(CPatchwellHelper::Native(base) + "/" + CPatchwellHelper::Native(relative), ec);
    return !ec;
}

bool DownloadUpdateFile(LPCWSTR localPath, CString& error, HWND progress, HANDLE cancel, LPCWSTR url, DWORD& bytes,
                        BOOL unpack, LPCWSTR subFolder, const UpdateFileCheck* check)
{
    (void)subFolder; // the archive's entry lands beside the archive, which already sits in it
    error.Empty();
    bytes = 0;
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(url, service, server, object, port) ||
        (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS)) {
        error.Format(u"非常抱歉，URL解析出错: %s。", url);
        return false;
    }
    // Returns with error still empty, which is how a cancel looks to the caller.
    if (IsSet(cancel))
        return false;

    const std::string target = CPatchwellHelper::Native(localPath);
    // In the same folder as the target, so the later rename stays on one file system and replaces
    // the target in one step.
    const std::string part = target + ".part";
    const uint64_t maxBytes = CPatchwellHelper::MaxBytes();

    Transfer t;
    t.progress = progress;
    t.maxBytes = maxBytes;
    t.file = std::fopen(part.c_str(), "wb");
    if (!t.file) {
        error.Format(u"非常抱歉，文件打开错误: %s\nErrCode=%d。", localPath, errno);
        return false;
    }

    CURL* easy = curl_easy_init();
    t.easy = easy;
    std::string u8url = QvToUtf8(CString(url));
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // A header name without a value removes the "Expect" header that libcurl may add to a POST by
    // itself.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, u8url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quotaris");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 60000L);
    // The receive time-out: no byte for 60 s ends the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which is not sound in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

    // The multi interface gives control back between steps, so the cancel event can be polled;
    // curl_easy_perform would block to the end.
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    bool cancelled = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        if (!running) {
            int left = 0;
            // The transfer's own result comes only through this queue and must be read before the
            // handle is removed.
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE)
                    result = m->data.result;
            break;
        }
        // Short polls so a cancel ends a transfer within 100 ms, even one that is stalled.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        if (IsSet(cancel)) {
            cancelled = true;
            break;
        }
    }
    // Must come before the cleanup below, which ends the handle. The header list is freed after
    // it, since the handle refers to the list without copying it.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.status);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    // The file reaches the disk before it is renamed into place: a power loss leaves no empty file
    // under the final name.
    bool closed = std::fflush(t.file) == 0 && ::fsync(::fileno(t.file)) == 0;
    // fclose comes first in the expression so that the file is closed even when the flush failed.
    closed = std::fclose(t.file) == 0 && closed;
    // Clamped to 32 bits: 5 GiB received is reported as 0xFFFFFFFF and not as the remainder.
    bytes = DWORD(std::min<uint64_t>(t.received, 0xFFFFFFFFu));

    // Failing exits from here on go through this, so the part file is deleted with each of them.
    auto fail = [&](const CString& text) {
        std::remove(part.c_str());
        error = text;
        return false;
    };
    // The order of these tests matters. A callback that aborts also makes result an error, so the
    // flags are read before it; otherwise an oversized file or a full disk would be reported as a
    // network error.
    if (cancelled)
        return fail(CString());
    if (t.tooLarge) {
        QvLog("patchwell: %s is over the update size limit", u8url.c_str());
        return fail(u"升级文件超出允许的大小，升级中止!");
    }
    if (t.writeFailed || !closed)
        return fail(u"在写入文件的时候出错。");
    if (result != CURLE_OK && t.status == 0)
        return fail(ConnectErrorText(result));
    // Redirects are not followed, so a 301 ends here like a 404.
    if (t.status != 200)
        return fail(u"无法下载升级文件，升级中止!");
    if (result != CURLE_OK) // a cut body, a reset, a body shorter than its Content-Length
        return fail(kNetworkError);
    PostPosition(t, true);

    if (!unpack) {
        // The hash is taken from the part file, before the rename, so a file that fails never
        // carries the target's name.
        if (check && !check->sha256.IsEmpty() && !FileMatchesSha256(part, check->sha256, maxBytes)) {
            QvLog("patchwell: %s does not match its sha256", u8url.c_str());
            return fail(kVerifyError);
        }
        if (std::rename(part.c_str(), target.c_str()) != 0)
            return fail(u"在写入文件的时候出错。");
        return true;
    }
    CString entry = check ? check->name : CString();
    // Without a listed name there is no entry to take, and the archive counts as failing
    // verification.
    bool ok = !entry.IsEmpty() &&
              UnpackUpdateArchive(part, ParentOf(target), entry, check ? check->sha256 : CString(), maxBytes);
    std::remove(part.c_str());
    if (!ok)
        return fail(kVerifyError);
    return true;
}

// ---- the thread ----

CUpdateDownload::CUpdateDownload()
{
    // Manual reset and initially clear, so it stays set for all waiters from Start until Run ends.
    if (!g_hDownloadRunning)
        g_hDownloadRunning = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CUpdateDownload::~CUpdateDownload()
{
    // The cancel event is set before the join, which would otherwise last until the whole list is
    // fetched. The running event is closed after it, because Run resets that event last.
    if (m_thread.joinable()) {
        if (m_hCancel)
            SetEvent(m_hCancel);
        m_thread.join();
    }
    if (g_hDownloadRunning) {
        CloseHandle(g_hDownloadRunning);
        g_hDownloadRunning = 0;
    }
}

void CUpdateDownload::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CUpdateDownload::Start(HWND window, const WCHAR* urls, const WCHAR* dirs, HANDLE cancel, const CString& updatePath,
                            int fileCount, int urlLength, int dirLength)
{
    // An earlier thread must be finished first: it reads the members set below, and assigning to a
    // joinable std::thread terminates the program.
    Join();
    // Copied by length because the lists contain NULs between entries; a negative length counts as
    // an empty list.
    m_urls.assign(urls, size_t(std::max(urlLength, 0)));
    m_dirs.assign(dirs, size_t(std::max(dirLength, 0)));
    m_hWnd = window;
    m_hCancel = cancel;
    m_updatePath = updatePath;
    m_nFiles = fileCount;
    m_bDone = false;
    // Set before the thread exists, so a waiter never finds it clear between Start and the first
    // step of Run; a failed thread creation clears it again.
    SetEvent(g_hDownloadRunning);
    try {
        m_thread = std::thread(Run, this);
    } catch (...) {
        ResetEvent(g_hDownloadRunning);
        return false;
    }
    return true;
}

void CUpdateDownload::Run(CUpdateDownload* self)
{
    int c = 0;
    // The flag file lives beside the update folder, in the program folder.
    CString work = self->m_updatePath;
    int cut = work.ReverseFind(u'\\');
    work = cut >= 0 ? work.Left(cut) : CString(u".");
    if (WaitForSingleObject(self->m_hCancel, 100) != WAIT_OBJECT_0) {
        size_t u = 0, d = 0;
        // The URL, the folder and index c advance together. A file without a subfolder still has
        // an entry in the folder list, a lone NUL, so the lists stay in step.
        while (u < self->m_urls.size() && d < self->m_dirs.size() && size_t(c) < g_UpdateFiles.size()) {
            size_t ue = self->m_urls.find(u'\0', u), de = self->m_dirs.find(u'\0', d);
            if (ue == std::u16string::npos || de == std::u16string::npos)
                break;
            CString url(self->m_urls.data() + u, int(ue - u)), dir(self->m_dirs.data() + d, int(de - d));
            // Steps over the NUL: with "ab" and a NUL at the start, ue is 2 and the next URL
            // begins at 3.
            u = ue + 1;
            d = de + 1;
            // The local name is the URL's last part, so for an archive it is the archive's name;
            // the name of the entry inside travels in check.
            int slash = std::max(url.ReverseFind(u'/'), url.ReverseFind(u'\\'));
            CString local = url.Mid(slash + 1), path;
            if (!dir.IsEmpty()) {
                if (!CreateFolderChain(self->m_updatePath, dir))
                    break;
                path.Format(u"%s\\%s\\%s", self->m_updatePath.GetString(), dir.GetString(), local.GetString());
            } else {
                path.Format(u"%s\\%s", self->m_updatePath.GetString(), local.GetString());
            }
            UpdateFileCheck check {g_UpdateFiles[size_t(c)], g_UpdateHashes[size_t(c)]};
            CString error;
            DWORD bytes = 0;
            if (!DownloadUpdateFile(path, error, self->m_hWnd, self->m_hCancel, url, bytes, g_UpdateZipFlags[size_t(c)],
                                    dir.IsEmpty() ? nullptr : dir.GetString(), &check)) {
                // A cancel is no error: the dialog already says it stops.
                if (!IsSet(self->m_hCancel))
                    PostMessageW(self->m_hWnd, WM_UPDATE_ERROR, GetLastError(), c);
                // Leaves c below m_nFiles, so no flag file is written after a failure.
                break;
            }
            ++c;
            // c is already raised, so the first file posts 1; the error message above carries the
            // index counted from 0.
            PostMessageW(self->m_hWnd, WM_UPDATE_STEPIT, WPARAM(c), 0);
            CPatchwellHelper::Wait(500);
            if (WaitForSingleObject(self->m_hCancel, 100) == WAIT_OBJECT_0)
                break;
        }
    }
    if (c == self->m_nFiles && !IsSet(self->m_hCancel)) {
        self->m_bDone = true;
        std::string bytes = BuildFlagFile(self->m_updatePath, g_UpdateFiles, g_UpdateDirs,
                                          self->m_updatePath + u"\\" + CPatchwellHelper::UPDATE_INI);
        std::string flag = CPatchwellHelper::Native(work + u"\\" + CPatchwellHelper::FLAG_FILE);
        if (FILE* f = std::fopen(flag.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    // Comes last on every path through the loop, after the flag file has been dealt with, so
    // waiting for this event to clear also covers that write.
    ResetEvent(g_hDownloadRunning);
}
