// UTF-8 and UTF-16 across pugixml, and its parse options in one place.
#include "panehost/XmlText.h"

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

std::string ToUtf8(LPCWSTR text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

CString FromUtf8(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        char32_t c;
        int more;
        if (*p < 0x80)
            c = *p, more = 0;
        else if ((*p & 0xE0) == 0xC0)
            c = *p & 0x1F, more = 1;
        else if ((*p & 0xF0) == 0xE0)
            c = *p & 0x0F, more = 2;
        else if ((*p & 0xF8) == 0xF0)
            c = *p & 0x07, more = 3;
        else
            c = 0xFFFD, more = 0;
        ++p;
        for (; more > 0; --more, ++p) {
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return CString(out.c_str());
}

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
