#pragma once
// Internal: one INI file in memory, line by line, with the private-profile rules for reading
// and editing it. Lines that are not touched are written back as they were read.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv::settings {

class IniDocument
{
public:
    enum class Encoding
    {
        Ansi,
        Utf16,
        Utf8
    };

    // Parses file bytes: GBK text, or UTF-16LE / UTF-8 when the file starts with their mark.
    void Parse(std::string_view bytes);
    // The file's bytes: the same encoding, CR LF line ends.
    std::string Serialize() const;

    std::vector<std::u16string> SectionNames() const;
    bool HasSection(std::u16string_view section) const;
    // Key names of a section, in file order.
    std::vector<std::u16string> KeyNames(std::u16string_view section) const;
    // The lines of a section as "key=value" (a line without "=" as it stands).
    std::vector<std::u16string> SectionLines(std::u16string_view section) const;
    // The trimmed value, quotes not yet stripped; nothing when the section or key is missing.
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    void DeleteSection(std::u16string_view section);
    // Replaces every line of the section (created when missing) by the given lines.
    void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

private:
    enum class Kind
    {
        Other,
        Section,
        Key
    };
    struct Line
    {
        Kind kind = Kind::Other;
        std::u16string text; // the line as written to the file
        std::u16string name; // section or key name
        std::u16string value;
        bool hasValue = false;
    };
    struct SectionIndex
    {
        size_t header;                                   // line of the first header of that name
        size_t end;                                      // one past its last line
        std::unordered_map<std::u16string, size_t> keys; // folded name -> first line
    };

    void AddLine(std::u16string text);
    void Reindex();
    const SectionIndex* Find(std::u16string_view section) const;
    // The place after the section's last non-blank line, where new keys go.
    size_t AppendPoint(const SectionIndex& s) const;

    Encoding m_encoding = Encoding::Ansi;
    std::vector<Line> m_lines;
    std::vector<std::u16string> m_sectionOrder; // folded names, first appearance
    std::unordered_map<std::u16string, SectionIndex> m_sections;
};

std::u16string Fold(std::u16string_view s);
std::u16string_view Trim(std::u16string_view s);

} // namespace qv::settings
