#include "quotaris/shell/SettingsFiles.h"

#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

namespace {

bool ReadWhole(const CString& path, std::string& bytes)
{
    FILE* f = fopen(qv::HostPath(path).c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, got);
    fclose(f);
    return true;
}

enum class LineKind
{
    Blank,
    Comment,
    Section,
    Value,
    Bad
};

// Code units of one line, GBK bytes or UTF-16 units alike: a settings line has no control
// characters but the tab, and is blank, a comment, a [section] or a key=value.
template <typename Unit> LineKind Classify(const Unit* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if ((unsigned)p[i] < 0x20 && p[i] != '\t')
            return LineKind::Bad;
    size_t a = 0, b = n;
    while (a < b && (p[a] == ' ' || p[a] == '\t'))
        ++a;
    while (b > a && (p[b - 1] == ' ' || p[b - 1] == '\t'))
        --b;
    if (a == b)
        return LineKind::Blank;
    if (p[a] == ';')
        return LineKind::Comment;
    if (p[a] == '[')
        return p[b - 1] == ']' && b - a > 2 ? LineKind::Section : LineKind::Bad;
    for (size_t i = a; i < b; ++i)
        if (p[i] == '=')
            return i > a ? LineKind::Value : LineKind::Bad;
    return LineKind::Bad;
}

// Splits at LF (a CR before it belongs to the line end); keeps the good lines with CR LF ends.
template <typename Unit> void Sift(const Unit* text, size_t n, std::basic_string<Unit>& kept, SettingsFileCheck& check)
{
    size_t start = 0;
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\n')
            ++end;
        size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r')
            --len;
        const LineKind kind = Classify(text + start, len);
        if (kind == LineKind::Bad) {
            ++check.badLines;
        } else if (kind != LineKind::Blank) {
            check.sections += kind == LineKind::Section;
            check.values += kind == LineKind::Value;
            kept.append(text + start, len);
            kept.push_back('\r');
            kept.push_back('\n');
        }
        start = end + 1;
    }
}

} // namespace

SettingsFileCheck CheckSettingsFile(const CString& path, const char* shownName)
{
    SettingsFileCheck check;
    std::string bytes;
    if (!ReadWhole(path, bytes) || bytes.empty())
        return check;
    std::string kept;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        // UTF-16 with its mark: checked by units, kept in the same form.
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = char16_t((unsigned char)bytes[2 + 2 * i] | (unsigned char)bytes[3 + 2 * i] << 8);
        std::u16string out;
        Sift(units.data(), units.size(), out, check);
        check.badLines += bytes.size() % 2; // a cut unit
        kept = "\xFF\xFE";
        for (char16_t u : out) {
            kept.push_back(char(u & 0xFF));
            kept.push_back(char(u >> 8));
        }
    } else {
        const size_t mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        kept = bytes.substr(0, mark);
        std::string out;
        Sift(bytes.data() + mark, bytes.size() - mark, out, check);
        kept += out;
    }
    if (check.badLines == 0)
        return check;
    check.damaged = true;

    // The damaged file is kept beside before anything saves over it.
    const bool aside = CopyFileW(path, path + u".bad", FALSE) != 0;
    const char* asideText = aside ? "; the file is kept beside as " : "; it could not be copied aside as ";
    if (check.values == 0) {
        // Nothing usable: as if there were no file, the defaults stand.
        if (aside)
            DeleteFileW(path);
        QvLog("settings: %s is damaged (%d lines unreadable)%s%s.bad; nothing usable was left%s", shownName,
              check.badLines, asideText, shownName, aside ? ", the defaults are used" : ", the file stays as it is");
        return check;
    }
    const qv::FilePiece piece {kept.data(), kept.size()};
    const bool rewritten = aside && qv::ReplaceFileContents(path, &piece, 1);
    QvLog("settings: %s is damaged (%d lines unreadable)%s%s.bad; %s %d values in %d sections", shownName,
          check.badLines, asideText, shownName, rewritten ? "kept" : "not rewritten, it still holds", check.values,
          check.sections);
    return check;
}

void CheckSettingsFiles(const CString& appDir)
{
    static const char* const kFiles[] = {"QuotarisSys.ini", "QuotarisSelf.ini", "QuotarisUser.ini", "Registry.ini"};
    for (const char* name : kFiles) {
        const std::string shown = std::string("config\\") + name;
        CheckSettingsFile(appDir + u"\\" + QvFromUtf8(shown.c_str()), shown.c_str());
    }
}
