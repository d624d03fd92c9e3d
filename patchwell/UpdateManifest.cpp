/*
 * Compares the server's manifest with the installed one and turns the newer sections into work for
 * the downloader. BuildDownloadList vets each section, then fills two NUL-separated buffers and
 * four global vectors in which one index means the same file throughout. IsSafeComponent and
 * IsSafeDir decide which names may become part of a path or URL. BuildFlagFile and ParseFlagFile
 * are the two ends of a UTF-16 list of update paths, and the parser accepts only entries below the
 * given update folder.
 */
#include "patchwell/UpdateManifest.h"

#include "patchwell/PatchwellHelper.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Profile.h"

// These four vectors run in parallel: entry i of each describes one file, so they are cleared and
// extended together.
std::vector<CString> g_UpdateFiles;
std::vector<CString> g_UpdateDirs;
std::vector<int> g_UpdateZipFlags;
std::vector<CString> g_UpdateHashes;

namespace {

// Accepts up to 257 characters; anything longer returns false, as it may have been cut to fit the
// buffer. A missing key gives true with an empty value. value is set in either case, so callers
// that go on after false empty it themselves.
bool ReadValue(const CString& ini, const CString& section, LPCWSTR key, CString& value)
{
    WCHAR buffer[260] = {};
    DWORD n = GetPrivateProfileStringW(section, key, u"", buffer, 260, ini);
    value = CString(buffer, int(n));
    return n < 258;
}

long long LeadingNumber(const CString& text)
{
    long long n = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (n < (1LL << 56))
            n = n * 10 + (text[i] - u'0');
    return n;
}

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

} // namespace

bool ReadSequence(const CString& ini, const CString& section, CString& value)
{
    return ReadValue(ini, section, u"sequence", value);
}
bool ReadDir(const CString& ini, const CString& section, CString& value)
{
    return ReadValue(ini, section, u"dir", value);
}
bool ReadZip(const CString& ini, const CString& section, CString& value)
{
    return ReadValue(ini, section, u"zip", value);
}
bool ReadSha256(const CString& ini, const CString& section, CString& value)
{
    return ReadValue(ini, section, u"sha256", value);
}

// The API returns the names separated by NULs, and the buffer size minus 2 when they did not fit.
// So a result of 258 for 260 characters leads to another try with 520, until the buffer exceeds
// 2^20 characters.
void ReadSectionNames(const CString& ini, std::vector<CString>& names)
{
    names.clear();
    std::u16string buffer(260, u'\0');
    DWORD n;
    for (;;) {
        n = GetPrivateProfileSectionNamesW(buffer.data(), DWORD(buffer.size()), ini);
        if (n != buffer.size() - 2 || buffer.size() > (1u << 20))
            break;
        buffer.resize(buffer.size() + 260);
    }
    for (size_t at = 0; at < n;) {
        size_t end = buffer.find(u'\0', at);
        if (end == std::u16string::npos || end > n)
            end = n;
        CString name(buffer.data() + at, int(end - at));
        // The updater's own section is left out here; IsUpdaterOutdated compares it separately.
        if (!name.IsEmpty() && name.CompareNoCase(CPatchwellHelper::LIVE_UPDATE) != 0)
            names.push_back(name);
        at = end + 1;
    }
}

// An unreadable server sequence never causes a download, while an unreadable local one does. A
// section missing locally counts as 0, so server sequence 1 is newer and 0 is not.
bool IsFileOutdated(const CString& serverIni, const CString& localIni, const CString& section)
{
    CString server, local;
    if (!ReadSequence(serverIni, section, server))
        return false;
    if (!ReadSequence(localIni, section, local))
        return true;
    return LeadingNumber(local) < LeadingNumber(server);
}

bool IsUpdaterOutdated(const CString& serverIni, const CString& localIni)
{
    WCHAR server[260] = {}, local[260] = {};
    DWORD ns = GetPrivateProfileStringW(CPatchwellHelper::LIVE_UPDATE, u"sequence", u"0", server, 260, serverIni);
    DWORD nl = GetPrivateProfileStringW(CPatchwellHelper::LIVE_UPDATE, u"sequence", u"0", local, 260, localIni);
    if (ns == 258 || nl == 258)
        return false;
    return LeadingNumber(CString(local, int(nl))) < LeadingNumber(CString(server, int(ns)));
}

// Accepts one path part, never a whole path. The colon is refused along with the separators
// because on Windows it marks a drive or a stream.
bool IsSafeComponent(const CString& name)
{
    if (name.IsEmpty() || name.GetLength() > 255 || name == u"." || name == u"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        WCHAR c = name[i];
        if (c < 0x20 || c == 0x7f || c == u':' || IsSeparator(c))
            return false;
    }
    return true;
}

bool IsSafeDir(const CString& dir)
{
    // An empty folder is valid and stands for the base folder itself.
    if (dir.IsEmpty())
        return true;
    int start = 0;
    // Runs one past the end so that the last part is checked too. "res\img" is tested as "res" and
    // "img"; a leading, doubled or trailing separator yields an empty part and is refused, which
    // also rules out absolute paths.
    for (int i = 0; i <= dir.GetLength(); ++i) {
        if (i == dir.GetLength() || IsSeparator(dir[i])) {
            if (!IsSafeComponent(dir.Mid(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

// The first digit of each pair is the high half: "a3" stores 0xa0, then adds 0x03. On false, out
// may be partly written.
bool ParseSha256(const CString& hex, uint8_t out[32])
{
    if (hex.GetLength() != 64)
        return false;
    for (int i = 0; i < 64; ++i) {
        WCHAR c = hex[i];
        int v = (c >= u'0' && c <= u'9')   ? c - u'0'
                : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                           : -1;
        if (v < 0)
            return false;
        if (i % 2 == 0)
            out[i / 2] = uint8_t(v << 4);
        else
            out[i / 2] |= uint8_t(v);
    }
    return true;
}

// The two lengths carry the buffers' capacities in and the characters used, NULs included, out. On
// false a buffer was too small, and the buffers and vectors may hold only part of the list.
bool BuildDownloadList(const CString& serverIni, const CString& localIni, const CString& serverURL, WCHAR* urls,
                       int& urlLength, WCHAR* dirs, int& dirLength)
{
    const int urlCapacity = urlLength;
    const int dirCapacity = dirLength;
    urlLength = 0;
    g_UpdateFiles.clear();
    g_UpdateDirs.clear();
    g_UpdateZipFlags.clear();
    g_UpdateHashes.clear();

    std::vector<CString> names;
    ReadSectionNames(serverIni, names);
    for (const CString& n : names) {
        CString d, z, hash;
        if (!ReadDir(serverIni, n, d))
            d.Empty();
        bool outdated = IsFileOutdated(serverIni, localIni, n);
        if (!ReadZip(serverIni, n, z))
            z.Empty();
        if (!outdated)
            continue;
        // Names become paths and URLs: anything that could leave the folders is not fetched.
        uint8_t digest[32];
        if (!IsSafeComponent(n) || !IsSafeDir(d) || (!z.IsEmpty() && !IsSafeComponent(z))) {
            QvLog("patchwell: manifest section \"%s\" names a path outside the program folder; skipped",
                  QvToUtf8(n).c_str());
            continue;
        }
        // The digest is parsed only to test the format; the text form is what gets stored for
        // later checks.
        if (!ReadSha256(serverIni, n, hash) || !ParseSha256(hash, digest)) {
            QvLog("patchwell: manifest section \"%s\" has no valid sha256; skipped", QvToUtf8(n).c_str());
            continue;
        }
        CString url;
        // A zipped file is fetched by its archive's name but stays listed under its section name,
        // which is the entry to unpack.
        const CString& object = z.IsEmpty() ? n : z;
        if (!d.IsEmpty()) {
            CString webDir = d;
            webDir.Replace(u'\\', u'/');
            url.Format(u"%s/%s/%s", serverURL.GetString(), webDir.GetString(), object.GetString());
        } else {
            url.Format(u"%s/%s", serverURL.GetString(), object.GetString());
        }
        // The 1 is for the terminating NUL: a URL of 40 characters needs 41.
        if (urlLength + url.GetLength() + 1 > urlCapacity)
            return false;
        std::copy(url.GetString(), url.GetString() + url.GetLength(), urls + urlLength);
        urls[urlLength + url.GetLength()] = 0;
        urlLength += url.GetLength() + 1;
        g_UpdateFiles.push_back(n);
        g_UpdateDirs.push_back(d);
        g_UpdateZipFlags.push_back(z.IsEmpty() ? 0 : 1);
        g_UpdateHashes.push_back(hash);
    }

    dirLength = 0;
    // One entry per file, even when the folder is empty or repeated, because the download thread
    // walks this list in step with the URLs.
    for (const CString& d : g_UpdateDirs) {
        if (dirLength + d.GetLength() + 1 > dirCapacity)
            return false;
        std::copy(d.GetString(), d.GetString() + d.GetLength(), dirs + dirLength);
        dirs[dirLength + d.GetLength()] = 0;
        dirLength += d.GetLength() + 1;
    }
    return true;
}

namespace {

void AppendEntry(std::string& out, const CString& text)
{
    // Runs one past the text to write its terminating NUL. Each character is stored low byte
    // first, so "A" becomes 41 00.
    for (int i = 0; i <= text.GetLength(); ++i) {
        char16_t c = i < text.GetLength() ? text[i] : 0;
        out.push_back(char(c & 0xff));
        out.push_back(char(c >> 8));
    }
}

} // namespace

std::string BuildFlagFile(const CString& updatePath, const std::vector<CString>& files,
                          const std::vector<CString>& dirs, const CString& serverIni)
{
    std::string out;
    for (size_t i = 0; i < files.size(); ++i) {
        CString entry;
        const CString& d = i < dirs.size() ? dirs[i] : CString();
        // A file in a subfolder is represented by that folder and not by its own name, so several
        // files in one folder give the same entry several times.
        entry.Format(u"%s\\%s", updatePath.GetString(), d.IsEmpty() ? files[i].GetString() : d.GetString());
        AppendEntry(out, entry);
    }
    AppendEntry(out, serverIni);
    // These two bytes are one more NUL character; after the last entry's own NUL it marks the end
    // of the list.
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Reverses BuildFlagFile and rejects the whole list at the first entry that does not fit; entries
// may then already hold earlier ones, so use it only after true.
bool ParseFlagFile(const std::string& bytes, const CString& updatePath, std::vector<CString>& entries)
{
    entries.clear();
    if (bytes.size() > (1u << 20) || bytes.size() < 4 || bytes.size() % 2 != 0)
        return false;
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    // With two NULs at the end, the search below finds a terminator for each entry.
    if (text[text.size() - 1] != 0 || text[text.size() - 2] != 0)
        return false;
    CString prefix = updatePath + u"\\";
    size_t at = 0;
    // Stops before the final NUL, which closes the list and is no entry.
    while (at < text.size() - 1) {
        size_t end = text.find(u'\0', at);
        if (end == at)
            return false; // an empty entry before the end
        CString entry(text.data() + at, int(end - at));
        if (entry.GetLength() <= prefix.GetLength() || entry.Left(prefix.GetLength()).CompareNoCase(prefix) != 0 ||
            !IsSafeDir(entry.Mid(prefix.GetLength())))
            return false;
        entries.push_back(entry);
        at = end + 1;
    }
    return !entries.empty();
}
