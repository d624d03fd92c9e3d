/*
 * Decides which addresses the web view may open and turns them into the URLs the engine loads.
 * ForProgram takes an address as the program writes it: it handles system paths and built-in pages
 * itself and leaves the rest to ForEngine, which judges a finished URL by its scheme. Both accept
 * a file only through IsLocalPage, so the folder rule lives in one place. EventUrl and BuiltInName
 * go the other way, from an engine URL to the text the program knows.
 */
#include "platform/webview/UrlPolicy.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include "platform/FileSystem.h"

namespace qv::web {

namespace {

QString Q(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// Changes ASCII letters only, so the bytes of UTF-8 characters and the process locale do not
// matter.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string SchemeOf(const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return {};
    }
    return Lower(url.substr(0, colon));
}

bool IsSystemPath(const std::u16string& a)
{
    // "X:\..." or "\..." (what the program formats from its folder); never "//host" shares.
    if (a.size() >= 3 && ((a[0] >= u'A' && a[0] <= u'Z') || (a[0] >= u'a' && a[0] <= u'z')) && a[1] == u':' &&
        (a[2] == u'\\' || a[2] == u'/'))
        return true;
    return !a.empty() && a[0] == u'\\' && (a.size() < 2 || a[1] != u'\\');
}

} // namespace

bool IsLocalPage(const std::string& hostPath, const std::string& programFolder)
{
    if (programFolder.empty() || hostPath.empty())
        return false;
    std::u16string base = qv::SystemPath(programFolder) + u"\\Data\\html";
    // The canonical form resolves links and ".." and is empty for a file that does not exist. A
    // path that climbs out of the folder is thus compared by where it really ends, and a missing
    // page is refused.
    QString root = QFileInfo(QString::fromStdString(qv::HostPath(base))).canonicalFilePath();
    QString file = QFileInfo(QString::fromStdString(hostPath)).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty())
        return false;
    // The slash keeps out siblings whose names merely begin alike: "/Data/html2/a.htm" does not
    // start with "/Data/html/".
    return file.startsWith(root + QLatin1Char('/'));
}

Destination ForProgram(const std::u16string& address, const std::string& programFolder)
{
    Destination d;
    std::u16string a = address;
    while (!a.empty() && (a.front() == u' ' || a.front() == u'\t'))
        a.erase(a.begin());
    while (!a.empty() && (a.back() == u' ' || a.back() == u'\t' || a.back() == u'\r' || a.back() == u'\n'))
        a.pop_back();
    if (IsSystemPath(a)) {
        // A local page by its path; a fragment or query stays on the URL.
        std::u16string path = a, rest;
        // The file check needs the bare path: "\Data\html\a.htm#top" is looked up without "#top",
        // which is put back on the URL afterwards.
        size_t cut = path.find_first_of(u"#?");
        if (cut != std::u16string::npos) {
            rest = path.substr(cut);
            path = path.substr(0, cut);
        }
        // The drive letter is dropped, so "C:\Data\html\a.htm" and "\Data\html\a.htm" name the
        // same page.
        if (path.size() >= 2 && path[1] == u':')
            path = path.substr(2);
        std::string host = qv::HostPath(path);
        if (!IsLocalPage(host, programFolder))
            return d;
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(host));
        d.engineUrl = url.toString(QUrl::FullyEncoded).toStdString() + Q(rest).toStdString();
        d.target = Target::LocalFile;
        return d;
    }
    std::string utf8 = Q(a).toStdString();
    std::string scheme = SchemeOf(utf8);
    if (scheme == kBuiltInScheme) {
        // "res://<module>/<name>": the module is the program's own, whatever path it names.
        std::string rest = utf8.substr(scheme.size() + 1);
        if (rest.rfind("//", 0) == 0)
            rest = rest.substr(2);
        size_t slash = rest.find('/');
        std::string name = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        // The percent sign is left as it is, so a name that is already encoded is not encoded
        // twice: both "a b.htm" and "a%20b.htm" end as "a%20b.htm".
        d.engineUrl = std::string(kBuiltInScheme) + "://" + kBuiltInHost + "/" +
                      QUrl::toPercentEncoding(QString::fromStdString(name), "/#?=&%").toStdString();
        d.target = Target::BuiltIn;
        return d;
    }
    d.target = ForEngine(utf8, programFolder);
    if (d.target == Target::Refused)
        return d;
    QUrl url(QString::fromStdString(utf8));
    // ForEngine accepts the blank page in any letter case; the engine always gets the one
    // spelling.
    d.engineUrl = d.target == Target::Blank ? "about:blank" : url.toString(QUrl::FullyEncoded).toStdString();
    return d;
}

// A list of what is allowed: a scheme not named here, or an address without one, falls through to
// Refused.
Target ForEngine(const std::string& engineUrl, const std::string& programFolder)
{
    std::string scheme = SchemeOf(engineUrl);
    if (scheme == "http" || scheme == "https") {
        QUrl url(QString::fromStdString(engineUrl));
        return url.isValid() && !url.host().isEmpty() ? Target::Web : Target::Refused;
    }
    if (scheme == kBuiltInScheme)
        return Target::BuiltIn;
    // "mailto:" itself is 7 characters long, so an address with nothing after the colon is
    // refused.
    if (scheme == "mailto")
        return engineUrl.size() > 7 ? Target::Mail : Target::Refused;
    if (scheme == "about")
        return Lower(engineUrl) == "about:blank" ? Target::Blank : Target::Refused;
    if (scheme == "file") {
        QUrl url(QString::fromStdString(engineUrl));
        if (!url.isLocalFile() || !url.host().isEmpty())
            return Target::Refused;
        return IsLocalPage(url.toLocalFile().toStdString(), programFolder) ? Target::LocalFile : Target::Refused;
    }
    return Target::Refused;
}

std::u16string EventUrl(const std::string& engineUrl)
{
    std::string s;
    s.reserve(engineUrl.size());
    for (size_t i = 0; i < engineUrl.size(); ++i) {
        if (engineUrl[i] == '%' && i + 2 < engineUrl.size()) {
            std::string hex = Lower(engineUrl.substr(i + 1, 2));
            // Only the two square brackets and the exclamation mark are decoded; other escapes
            // stay: "a%5B1%5D%20b" becomes "a[1]%20b".
            char c = hex == "5b" ? '[' : hex == "5d" ? ']' : hex == "21" ? '!' : 0;
            if (c) {
                s += c;
                i += 2;
                continue;
            }
        }
        s += engineUrl[i];
    }
    QString q = QString::fromStdString(s);
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

std::u16string BuiltInName(const std::string& engineUrl)
{
    QUrl url(QString::fromStdString(engineUrl));
    // Undoes the encoding from ForProgram: a path of "/pages/a%20b.htm" gives "pages/a b.htm". A
    // query or fragment is not part of the path and so drops out.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return std::u16string(reinterpret_cast<const char16_t*>(path.utf16()), size_t(path.size()));
}

} // namespace qv::web
