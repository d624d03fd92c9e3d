// UTF-8 and UTF-16 across pugixml, and its parse options in one place.
#include "panehost/XmlText.h"

#include "platform/Conversions.h"
#include "platform/File.h"

namespace qv::xml {

namespace {
// Entities beyond the predefined ones are left as text; a DOCTYPE is skipped, never followed.
constexpr unsigned kParse = pugi::parse_default & ~pugi::parse_doctype;
} // namespace

pugi::xml_parse_result ParseUtf16(pugi::xml_document& doc, LPCWSTR text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return doc.load_buffer(text, n * sizeof(char16_t), kParse, pugi::encoding_utf16_le);
}

pugi::xml_parse_result ParseBytes(pugi::xml_document& doc, const std::string& bytes)
{
    return doc.load_buffer(bytes.data(), bytes.size(), kParse, pugi::encoding_auto);
}

bool ReadFileBytes(LPCWSTR path, std::string& bytes)
{
    if (!path)
        return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    ULONGLONG size = file.GetLength();
    // A layout or site file is small; anything huge is no such file.
    if (size > (64u << 20))
        return false;
    bytes.resize((size_t)size);
    try {
        if (size && file.Read(bytes.data(), (UINT)size) != size)
            return false;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

std::string ToUtf8(LPCWSTR text) { return text ? QvToUtf8(text) : std::string(); }

CString FromUtf8(const char* text) { return QvFromUtf8(text ? text : ""); }

CString TextOf(pugi::xml_node element)
{
    std::string text;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            return CString();
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += n.value();
    }
    return FromUtf8(text.c_str());
}

} // namespace qv::xml
