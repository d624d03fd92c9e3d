/*
 * Translates between system paths, with drive letters, backslashes and names without case, and
 * host paths. MapPath splits a path into parts, settles "." and "..", tries the spelling as given,
 * and only when that is absent searches folder by folder with FindNoCase. A path that does not
 * exist still gets a host path, so that callers can create it. UnmapPath goes the other way by
 * swapping slashes alone; no drive letter is put back.
 */
#include "platform/files/PathMap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/files/Utf.h"

namespace qv::files {

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

void Append(std::string& path, const std::string& name)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
}

// The name in folder `dir` that equals `name` but for case; empty when there is none.
std::string FindNoCase(const std::string& dir, const std::string& name)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string found;
    bool ascii = IsAscii(name);
    // Converted once, before the loop; an ASCII name is compared byte by byte and needs no
    // conversion.
    std::u16string wide = ascii ? std::u16string() : Utf16FromUtf8(name);
    while (dirent* e = readdir(d)) {
        if (ascii) {
            if (strlen(e->d_name) == name.size() && strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        } else if (EqualNoCase(Utf16FromUtf8(e->d_name), wide)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace

std::string MapPath(std::u16string_view p)
{
    bool absolute = false;
    size_t i = 0;
    if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')))
        i = 2; // a drive letter: "C:\x" is absolute, "C:x" relative to the current folder
    if (i < p.size() && IsSep(p[i]))
        absolute = true;

    std::vector<std::string> parts;
    while (i < p.size()) {
        while (i < p.size() && IsSep(p[i]))
            ++i;
        size_t start = i;
        while (i < p.size() && !IsSep(p[i]))
            ++i;
        std::u16string_view part = p.substr(start, i - start);
        if (part.empty() || part == u".")
            continue;
        // "a\..\b" becomes "b". A leading ".." is kept in a relative path and dropped in an
        // absolute one, since nothing lies above the root, so ".." can stand only at the front of
        // the list.
        if (part == u"..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.emplace_back("..");
            continue;
        }
        parts.push_back(Utf8FromUtf16(part));
    }
    if (parts.empty())
        return absolute ? "/" : ".";

    std::string direct = absolute ? "/" : "";
    for (const auto& part : parts)
        Append(direct, part);
    struct stat st;
    // The exact spelling wins over names in another case and saves reading the folders.
    if (lstat(direct.c_str(), &st) == 0)
        return direct;

    std::string cur = absolute ? "/" : "";
    bool missing = false;
    for (const auto& part : parts) {
        if (!missing && part != "..") {
            std::string candidate = cur;
            Append(candidate, part);
            if (lstat(candidate.c_str(), &st) != 0) {
                std::string other = FindNoCase(cur, part);
                if (other.empty()) {
                    // Below a missing part nothing can exist, so the rest is taken as spelled:
                    // with only "/data" there, "C:\Data\New\f" gives "/data/New/f".
                    missing = true;
                } else {
                    Append(cur, other);
                    continue;
                }
            }
        }
        Append(cur, part);
    }
    return cur;
}

std::u16string UnmapPath(std::string_view host)
{
    std::u16string out = Utf16FromUtf8(host);
    for (auto& c : out)
        if (c == u'/')
            c = u'\\';
    return out;
}

// The folder keeps its separator: "x\y" splits into "x\" and "y". Both views point into path,
// whose storage must outlive them.
void SplitLeaf(std::u16string_view path, std::u16string_view& folder, std::u16string_view& leaf)
{
    size_t cut = path.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) {
        // "C:name" keeps the drive as its folder.
        if (path.size() >= 2 && path[1] == u':') {
            folder = path.substr(0, 2);
            leaf = path.substr(2);
        } else {
            folder = {};
            leaf = path;
        }
        return;
    }
    folder = path.substr(0, cut + 1);
    leaf = path.substr(cut + 1);
}

std::string AbsoluteHostPath(const std::string& host)
{
    if (!host.empty() && host[0] == '/')
        return host;
    char buf[4096];
    // Without a readable current folder the path is returned as it came. ".." is not resolved:
    // "../x" in "/a" gives "/a/../x".
    if (!getcwd(buf, sizeof buf))
        return host;
    std::string out = buf;
    if (host != ".")
        Append(out, host);
    return out;
}

} // namespace qv::files
