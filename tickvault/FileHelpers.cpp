/*
 * Creates folders, downloads small HTTP bodies into memory, starts programs, packs and unpacks
 * gzip files and computes an index's percentage change from stored bars. The download has curl
 * push data into a body record that checks the reply's status and length before keeping a byte;
 * the caller gets a heap buffer and one number holding either the HTTP status or an error code.
 * Packing and unpacking share the path rule for the work folder, work wholly in memory and write
 * their result in one replace at the end. The percentage reads the day store and turns to the live
 * quote only when the end day has no bar yet.
 */
#include <cstring>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <zlib.h>

#include "platform/Conversions.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Saturate.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/FileStore.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

// Returns 1 when the path is a folder at the end, whether it was there before or has just been
// made, otherwise 0.
int CCommonFun::WriteDirectory(CString& path)
{
    auto isFolder = [](const CString& p) { return GetFileAttributesW(p) == FILE_ATTRIBUTE_DIRECTORY; };
    if (isFolder(path))
        return 1;
    // CreateDirectoryW makes one level at a time, so parents come first: for C:\a\b the calls are
    // C:, C:\a, then the whole path. Failures on levels that already exist are ignored, because
    // the last test alone decides the result.
    for (int at = path.Find(u'\\'); at >= 0; at = path.Find(u'\\', at + 1)) {
        if (at > 0)
            CreateDirectoryW(path.Left(at), nullptr);
    }
    CreateDirectoryW(path, nullptr);
    return isFolder(path) ? 1 : 0;
}

bool CCommonFun::FileExist(CString& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    // This is a search handle, which FindClose must release; CloseHandle does not fit it.
    FindClose(find);
    return true;
}

void CCommonFun::BrowseHome(CString address)
{
    // The platform hands only http, https and mailto addresses to the desktop.
    ShellExecuteW(0, u"open", address, nullptr, nullptr, 1);
}

namespace {

const LONG kMaxHttpBody = 1048576;

// State of one transfer, shared by HttpGet and its write callback. declared stays -1 until the
// first chunk arrives, which tells the callback that the reply has not been checked yet.
struct HttpBody
{
    CURL* curl;
    std::vector<char> data;
    curl_off_t declared = -1;
    bool refused = false;
};

// Curl calls this for each piece of the body. Returning fewer bytes than were offered makes curl
// abort the transfer, so the 0 below stops an unwanted download at its first piece.
size_t CollectBody(char* ptr, size_t size, size_t nmemb, void* user)
{
    HttpBody* body = static_cast<HttpBody*>(user);
    const size_t n = size * nmemb;
    if (body->declared < 0) {
        curl_off_t length = -1;
        // The headers are complete by the time body data arrives, so length and status can be read
        // here. A reply without a declared length gives -1 and is refused by the test below.
        curl_easy_getinfo(body->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        body->declared = length;
        long status = 0;
        curl_easy_getinfo(body->curl, CURLINFO_RESPONSE_CODE, &status);
        // Only a 200 reply with a length of 1 to 1 MiB is read; anything else is not wanted.
        if (status != 200 || length < 1 || length > kMaxHttpBody) {
            body->refused = true;
            return 0;
        }
        body->data.reserve((size_t)length);
    }
    // Bytes beyond the declared length are dropped, yet n is returned so that curl does not take
    // it for a write error. The vector therefore never outgrows the buffer HttpGet allocates from
    // the same length.
    const size_t room = (size_t)body->declared - body->data.size();
    body->data.insert(body->data.end(), ptr, ptr + std::min(n, room));
    return n;
}

// The internet error codes the callers know, for the transfer failures that have one.
LONG InternetErrorOf(CURLcode code)
{
    // These codes lie far above HTTP status numbers, so a caller can tell them apart in HttpGet's
    // single return value.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007; // name not resolved
    case CURLE_COULDNT_CONNECT: return 12029;       // cannot connect
    case CURLE_OPERATION_TIMEDOUT: return 12002;    // timed out
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return 12006; // unrecognised scheme or bad address
    default: return -1;
    }
}

} // namespace

// buffer must come in as null or as a new[] array, since it is freed first; the caller later frees
// the result with delete[]. Test buffer rather than length for success: a 200 reply that breaks
// off midway leaves the declared length set and buffer null.
LONG CCommonFun::HttpGet(const WCHAR* address, char*& buffer, LONG& length)
{
    delete[] buffer;
    buffer = nullptr;
    length = 0;
    if (address == nullptr)
        return -1;
    static std::once_flag once;
    // Global set-up runs once per process even when several threads make their first download
    // together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return -1;
    const std::string url = QvToUtf8(address);
    HttpBody body;
    body.curl = curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Sw");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which would disturb a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
    // No caching between us and the server.
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t declared = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    // Curl keeps only a pointer to the header list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // No HTTP reply came at all, so the transfer error is returned. Once a status has arrived it
    // takes precedence, even if the transfer failed later.
    if (status == 0)
        return InternetErrorOf(rc);
    if (status == 200 && declared >= 1 && declared <= kMaxHttpBody)
        length = (LONG)declared;
    if (status == 200 && !body.refused && declared >= 1 && declared <= kMaxHttpBody && rc == CURLE_OK) {
        // The extra zeroed byte ends the body with a NUL, so text can be read as a C string;
        // length does not count it.
        buffer = new char[(size_t)declared + 1]();
        memcpy(buffer, body.data.data(), body.data.size());
    }
    if (status != 200)
        length = 0;
    return status;
}

// Returns 1 once the program has started, without waiting for it to end, and 0 for an empty path
// or a failed start. The program's own folder becomes its working folder.
int CCommonFun::StartProgram(const WCHAR* path, const WCHAR* arguments)
{
    if (path == nullptr || path[0] == 0)
        return 0;
    // The arguments are split into a vector (blanks separate, double quotes group); no shell
    // ever sees them.
    CStringArray args;
    if (arguments != nullptr) {
        CString current;
        bool quoted = false, any = false;
        for (const WCHAR* p = arguments; *p != 0; ++p) {
            if (*p == u'"') {
                quoted = !quoted;
                // A quote alone marks an argument as begun, so a pair of quotes with nothing
                // inside yields an empty argument. For example, a "b c" "" gives three: a, b c and
                // an empty one.
                any = true;
            } else if ((*p == u' ' || *p == u'\t') && !quoted) {
                if (any)
                    args.Add(current);
                current.Empty();
                any = false;
            } else {
                current += *p;
                any = true;
            }
        }
        // The last argument has no blank after it to close it; an unclosed quote also ends here.
        if (any)
            args.Add(current);
    }
    const CString program(path);
    const int cut = program.ReverseFind(u'\\');
    // A bare program name gets the current folder. A program directly under the root, such as
    // \prog, leaves an empty string here, which the call below turns into the root.
    const CString folder = cut >= 0 ? program.Left(cut) : CString(u".");
    PROCESS_INFORMATION pi {};
    if (!QvCreateProcess(program, args, folder.IsEmpty() ? CString(u"\\") : folder, 0, &pi)) {
        QvLog("StartProgram: %s could not be started (error %u)", QvToUtf8(program).c_str(), (unsigned)GetLastError());
        return 0;
    }
    CloseHandle(pi.hProcess);
    return 1;
}

namespace {

// A relative path is taken from the work folder, as the packing program was started there.
CString InWorkFolder(const CString& path)
{
    if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' || (path.GetLength() > 1 && path[1] == u':'))
        return path;
    return CQuoteMng::GetWorkPath() + u"\\" + path;
}

} // namespace

// Writes the packed copy beside the source under its name plus .gz and keeps the source, whereas
// UnZipFile removes its own.
bool CCommonFun::ZipFile(CString path)
{
    const CString source = InWorkFolder(path);
    std::vector<BYTE> input;
    if (!tv::ReadFileBytes(source, input, 1ull << 31)) {
        QvLog("ZipFile: %s cannot be read", QvToUtf8(source).c_str());
        return false;
    }
    z_stream zs {};
    // Window bits of 15 give the largest window, and the added 16 selects the gzip wrapper instead
    // of the zlib one.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The header names the file and its time, as the gzip program writes it.
    const int cut = source.ReverseFind(u'\\');
    std::string name = QvToUtf8(cut >= 0 ? source.Mid(cut + 1) : source);
    gz_header header {};
    // zlib stores only this pointer and reads the name while deflate writes the header, so the
    // string must live until then.
    header.name = (Bytef*)name.data();
    header.time = (uLong)time(nullptr);
    header.os = 3;
    deflateSetHeader(&zs, &header);
    // Everything is packed by a single Z_FINISH call, so the buffer must hold the worst case plus
    // the header with its name. If it did not fit, the result would not be Z_STREAM_END and no
    // file would be written.
    std::vector<BYTE> output(deflateBound(&zs, (uLong)input.size()) + 64 + name.size());
    zs.next_in = input.data();
    zs.avail_in = (uInt)input.size();
    zs.next_out = output.data();
    zs.avail_out = (uInt)output.size();
    const int rc = deflate(&zs, Z_FINISH);
    const size_t produced = output.size() - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    return tv::ReplaceFile(source + u".gz", output.data(), produced);
}

bool CCommonFun::UnZipFile(CString path)
{
    const CString source = InWorkFolder(path);
    // At least four characters are required so that a name remains once .gz is cut off.
    if (source.GetLength() < 4 || source.Right(3).CompareNoCase(u".gz") != 0) {
        QvLog("UnZipFile: %s does not end in .gz", QvToUtf8(source).c_str());
        return false;
    }
    std::vector<BYTE> input;
    if (!tv::ReadFileBytes(source, input, 1ull << 31)) {
        QvLog("UnZipFile: %s cannot be read", QvToUtf8(source).c_str());
        return false;
    }
    const CString target = source.Left(source.GetLength() - 3);
    // Unpacked whole in memory (the input is at most 2 GiB), then written by the one replace.
    std::vector<BYTE> output;
    bool ok = !input.empty();
    z_stream zs {};
    std::vector<BYTE> chunk(1 << 16);
    size_t offset = 0;
    // Every member of the file is unpacked, one after another, as the gzip program does.
    while (ok && offset < input.size()) {
        if (inflateInit2(&zs, 15 + 16) != Z_OK) {
            ok = false;
            break;
        }
        zs.next_in = input.data() + offset;
        zs.avail_in = qv::SaturateCast<uInt>(input.size() - offset);
        int rc = Z_OK;
        // Each round fills a fresh 64 KiB chunk until the member ends: 100000 unpacked bytes
        // arrive as 65536 and then 34464.
        while (rc == Z_OK) {
            zs.next_out = chunk.data();
            zs.avail_out = (uInt)chunk.size();
            rc = inflate(&zs, Z_NO_FLUSH);
            const size_t got = chunk.size() - zs.avail_out;
            if ((rc == Z_OK || rc == Z_STREAM_END) && got > 0)
                output.insert(output.end(), chunk.begin(), chunk.begin() + (ptrdiff_t)got);
            if (rc == Z_BUF_ERROR && zs.avail_in == 0)
                rc = Z_DATA_ERROR; // the file ends inside a member
        }
        // Input that inflate left unread belongs to the next member, so the next round starts
        // there. A failure in one member discards the output of them all.
        offset = input.size() - zs.avail_in;
        inflateEnd(&zs);
        ok = rc == Z_STREAM_END;
    }
    if (ok)
        ok = tv::ReplaceFile(target, output.data(), output.size());
    if (!ok) {
        QvLog("UnZipFile: %s could not be unpacked", QvToUtf8(source).c_str());
        return false;
    }
    // The packed file goes only after the target has been written, so a failure leaves it in
    // place.
    DeleteFileW(source);
    return true;
}

// Percentage change from the close of the first bar on or after beginDate to that of the first bar
// on or after endDate. The searches rely on bars in ascending date order. A result of 0 can also
// mean that no change could be formed.
double CCommonFun::CalcDapanPercent(int beginDate, int endDate, int market, const WCHAR* code)
{
    CDataMng* store = CTickvaultContext::GetDataMng();
    UNIKDATA* bars = nullptr;
    LONG count = 0;
    if (store == nullptr || !store->LoadDayData(bars, count, (uint16_t)market, code))
        return 0;
    int d = -1, e = -1;
    for (LONG i = 0; i < count; ++i) {
        if (bars[i].date >= beginDate) {
            d = (int)i;
            break;
        }
    }
    // The end search starts at the begin bar, so e never precedes d; without a begin bar it is
    // skipped.
    for (LONG i = d < 0 ? count : d; i < count; ++i) {
        if (bars[i].date >= endDate) {
            e = (int)i;
            break;
        }
    }
    double result = 0;
    const double base = d >= 0 ? bars[d].close : 0;
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    QUOTEREC quote;
    if (base == 0) {
        result = 0; // no base price: no change can be formed
    } else if (d >= 1 && e == -1) {
        // The live quote stands in for the missing end bar only if its local date is endDate.
        // Stored closes are 10000 times the quoted price: with a base of 30000000 and a latest
        // price of 3030, the result is 300000 * 100 / 30000000 = 1 percent.
        int today = 0, now = 0;
        if (mng != nullptr && mng->GetRecord((uint16_t)market, code, quote, false) && quote.open > 0 &&
            quote.high > 0 && quote.low > 0 && quote.latest > 0 && tv::LocalDateTime(quote.time, today, now) &&
            today == endDate)
            result = ((double)quote.latest * 10000 - base) * 100 / base;
    } else if (d >= 0 && e >= 0) {
        result = (bars[e].close - base) * 100 / base;
    }
    // LoadDayData hands over the array, so it is freed here on the common way out.
    delete[] bars;
    return result;
}

// Values that would round to 0.00 count as no data: 0.004 is refused, -0.01 is accepted.
bool CCommonFun::IsValideFinanceData(float value) { return !(value > -0.005f && value < 0.005f); }
