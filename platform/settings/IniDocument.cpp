/*
 * Turns the bytes of an INI file into a list of classified lines, answers lookups from an index
 * over that list, and turns the list back into bytes. Parse hands each line to AddLine, which
 * keeps its full text beside the parsed name and value; Reindex then maps folded section and key
 * names to positions in m_lines. Those positions are plain line numbers, so an edit that adds or
 * removes lines must end with Reindex, and a pointer from Find must not be used after that.
 */
#include "platform/settings/IniDocument.h"

#include "platform/files/Gbk.h"
#include "platform/files/Utf.h"

namespace qv::settings {

// Works unit by unit, so the length stays the same. Index entries and looked-up names must both
// pass through here, or they would not match.
std::u16string Fold(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        c = files::FoldCase(c);
    return out;
}

// The result is a view into the caller's text and lives only as long as that text. A carriage
// return counts as a blank, a line feed does not.
std::u16string_view Trim(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r'))
        --e;
    return s.substr(b, e - b);
}

// "[section]", built by appending: GCC 12 warns falsely (-Wrestrict) on u"[" + std::u16string.
std::u16string SectionHead(std::u16string_view section)
{
    std::u16string head = u"[";
    head += Trim(section);
    head += u']';
    return head;
}

void IniDocument::Parse(std::string_view bytes)
{
    m_lines.clear();
    std::u16string text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        m_encoding = Encoding::Utf16;
        // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units, each read low byte
        // first.
        text.resize((bytes.size() - 2) / 2);
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(uint8_t(bytes[2 + 2 * i]) | (uint8_t(bytes[3 + 2 * i]) << 8));
    } else if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB &&
               uint8_t(bytes[2]) == 0xBF) {
        m_encoding = Encoding::Utf8;
        text = files::Utf16FromUtf8(bytes.substr(3));
    } else {
        m_encoding = Encoding::Ansi;
        text = files::Utf16FromGbk(bytes);
    }
    size_t start = 0;
    // A line feed at the very end starts no further line: "a" plus a line feed is one line, not
    // two.
    while (start < text.size()) {
        size_t nl = text.find(u'\n', start);
        size_t end = nl == std::u16string::npos ? text.size() : nl;
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        AddLine(std::move(line));
        start = nl == std::u16string::npos ? text.size() : nl + 1;
    }
    Reindex();
}

void IniDocument::AddLine(std::u16string text)
{
    Line line;
    std::u16string_view t = Trim(text);
    if (!t.empty() && t[0] == u'[') {
        line.kind = Kind::Section;
        // The last bracket closes the name, so "[a]b]" is named "a]b"; with no closing bracket the
        // rest of the line is the name.
        size_t close = t.rfind(u']');
        std::u16string_view name =
            close == std::u16string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
        line.name = std::u16string(Trim(name));
    } else if (!t.empty() && t[0] != u';') {
        // A line that is neither blank nor a comment is a key even without "="; hasValue then
        // stays false.
        line.kind = Kind::Key;
        // Only the first "=" splits: "a=b=c" is key "a" with value "b=c".
        size_t eq = t.find(u'=');
        if (eq == std::u16string_view::npos) {
            line.name = std::u16string(t);
        } else {
            line.name = std::u16string(Trim(t.substr(0, eq)));
            line.value = std::u16string(Trim(t.substr(eq + 1)));
            line.hasValue = true;
        }
    }
    // t looks into text, so this move must come after name and value were copied out.
    line.text = std::move(text);
    m_lines.push_back(std::move(line));
}

void IniDocument::Reindex()
{
    m_sections.clear();
    m_sectionOrder.clear();
    SectionIndex* current = nullptr;
    std::u16string currentName;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Kind::Section) {
            std::u16string folded = Fold(l.name);
            auto it = m_sections.find(folded);
            // A repeated header: the first section of that name is the one used, as on the system.
            if (it == m_sections.end()) {
                // std::unordered_map keeps its elements in place when it grows, so current stays
                // valid while more sections are added.
                current = &m_sections.emplace(folded, SectionIndex {i, i + 1, {}}).first->second;
                m_sectionOrder.push_back(folded);
            } else {
                // Lines under a repeated header belong to no indexed section: lookups skip them,
                // but Serialize still writes them.
                current = nullptr;
            }
        } else if (current) {
            // Blank and comment lines extend the section too. For keys, emplace leaves an existing
            // entry alone, so the first of two equal names counts.
            current->end = i + 1;
            if (l.kind == Kind::Key)
                current->keys.emplace(Fold(l.name), i);
        }
    }
}

const IniDocument::SectionIndex* IniDocument::Find(std::u16string_view section) const
{
    auto it = m_sections.find(Fold(Trim(section)));
    return it == m_sections.end() ? nullptr : &it->second;
}

size_t IniDocument::AppendPoint(const SectionIndex& s) const
{
    // With the header at 2, a key at 3 and blanks at 4 and 5, end is 6 and the result is 4. The
    // result never falls to the header itself.
    size_t at = s.end;
    while (at > s.header + 1 && Trim(m_lines[at - 1].text).empty())
        --at;
    return at;
}

std::string IniDocument::Serialize() const
{
    std::u16string text;
    for (const auto& l : m_lines) {
        text += l.text;
        text += u"\r\n";
    }
    // The mark that Parse skipped is put back, so that the next Parse picks the same encoding.
    switch (m_encoding) {
    case Encoding::Utf16: {
        std::string out = "\xFF\xFE";
        out.reserve(2 + text.size() * 2);
        for (char16_t c : text) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
        return out;
    }
    case Encoding::Utf8: return "\xEF\xBB\xBF" + files::Utf8FromUtf16(text);
    case Encoding::Ansi: break;
    }
    return files::GbkFromUtf16(text);
}

std::vector<std::u16string> IniDocument::SectionNames() const
{
    std::vector<std::u16string> names;
    // The map has no order, so m_sectionOrder supplies it; the spelling comes from the header
    // line, as the index holds folded names.
    for (const auto& folded : m_sectionOrder)
        names.push_back(m_lines[m_sections.at(folded).header].name);
    return names;
}

bool IniDocument::HasSection(std::u16string_view section) const { return Find(section) != nullptr; }

std::vector<std::u16string> IniDocument::KeyNames(std::u16string_view section) const
{
    // Walks the lines rather than the keys map, so a repeated key is listed each time it occurs.
    std::vector<std::u16string> names;
    if (const SectionIndex* s = Find(section))
        for (size_t i = s->header + 1; i < s->end; ++i)
            if (m_lines[i].kind == Kind::Key)
                names.push_back(m_lines[i].name);
    return names;
}

std::vector<std::u16string> IniDocument::SectionLines(std::u16string_view section) const
{
    std::vector<std::u16string> lines;
    if (const SectionIndex* s = Find(section))
        for (size_t i = s->header + 1; i < s->end; ++i) {
            const Line& l = m_lines[i];
            if (l.kind == Kind::Key)
                lines.push_back(l.hasValue ? l.name + u"=" + l.value : l.name);
        }
    return lines;
}

std::optional<std::u16string> IniDocument::Value(std::u16string_view section, std::u16string_view key) const
{
    const SectionIndex* s = Find(section);
    if (!s)
        return std::nullopt;
    auto it = s->keys.find(Fold(Trim(key)));
    if (it == s->keys.end())
        return std::nullopt;
    // A key line without "=" answers an empty string, which differs from the empty optional for a
    // missing key.
    return m_lines[it->second].value;
}

void IniDocument::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    std::u16string k(Trim(key));
    // The text keeps the value's outer blanks as given while the stored value is trimmed, just as
    // parsing this text would leave them.
    std::u16string text = k + u"=" + std::u16string(value);
    const SectionIndex* s = Find(section);
    if (!s) {
        AddLine(SectionHead(section));
        AddLine(std::move(text));
        Reindex();
        return;
    }
    auto it = s->keys.find(Fold(k));
    if (it != s->keys.end()) {
        Line& l = m_lines[it->second];
        // Keep the stored spelling of the name, as the system does.
        l.text = l.name + u"=" + std::u16string(value);
        l.value = std::u16string(Trim(value));
        l.hasValue = true;
        // No line moved and the name is unchanged, so the index still holds without Reindex.
        return;
    }
    size_t at = AppendPoint(*s);
    Line line;
    line.kind = Kind::Key;
    line.name = k;
    line.value = std::u16string(Trim(value));
    line.hasValue = true;
    line.text = std::move(text);
    m_lines.insert(m_lines.begin() + long(at), std::move(line));
    Reindex();
}

void IniDocument::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    const SectionIndex* s = Find(section);
    if (!s)
        return;
    std::u16string folded = Fold(Trim(key));
    size_t header = s->header, end = s->end;
    // Every line of that name in the section goes, not only the first.
    for (size_t i = end; i-- > header + 1;)
        if (m_lines[i].kind == Kind::Key && Fold(m_lines[i].name) == folded)
            m_lines.erase(m_lines.begin() + long(i));
    Reindex();
}

void IniDocument::DeleteSection(std::u16string_view section)
{
    const SectionIndex* s = Find(section);
    if (!s)
        return;
    // Comments and blank lines up to the next header go along with the keys.
    m_lines.erase(m_lines.begin() + long(s->header), m_lines.begin() + long(s->end));
    Reindex();
}

void IniDocument::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines)
{
    const SectionIndex* s = Find(section);
    size_t at;
    if (!s) {
        AddLine(SectionHead(section));
        at = m_lines.size();
    } else {
        // Blank lines at the section's end stay, as the gap before the next header.
        size_t keep = AppendPoint(*s);
        m_lines.erase(m_lines.begin() + long(s->header + 1), m_lines.begin() + long(keep));
        at = s->header + 1;
    }
    // Each line passes through AddLine at the end of m_lines and is moved off again, so it is
    // classified as Parse would do it. The list returns to its former length each time, which
    // keeps the insert position valid.
    std::vector<Line> added;
    for (const auto& text : lines) {
        size_t before = m_lines.size();
        AddLine(text);
        added.push_back(std::move(m_lines.back()));
        m_lines.resize(before);
    }
    m_lines.insert(m_lines.begin() + long(at), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    Reindex();
}

} // namespace qv::settings
