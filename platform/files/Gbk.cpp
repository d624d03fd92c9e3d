#include "platform/files/Gbk.h"

#include <iconv.h>

#include <cerrno>

namespace qv::files {

namespace {

struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

bool AllAscii(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

std::u16string Utf16FromGbk(std::string_view bytes)
{
    std::u16string out;
    if (AllAscii(bytes.data(), bytes.size())) {
        out.assign(bytes.begin(), bytes.end());
        return out;
    }
    thread_local Converter conv("UTF-16LE", "CP936");
    out.resize(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 2;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(conv.cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: one character per byte at most
        // EILSEQ or a lead byte at the end: one byte becomes '?'.
        *reinterpret_cast<char16_t*>(dst) = u'?';
        dst += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize((out.size() * 2 - outLeft) / 2);
    return out;
}

std::string GbkFromUtf16(std::u16string_view text)
{
    std::string out;
    bool ascii = true;
    for (char16_t c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.assign(text.begin(), text.end());
        return out;
    }
    thread_local Converter conv("CP936", "UTF-16LE");
    out.resize(text.size() * 2 + 4);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = text.size() * 2;
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(conv.cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;
        // A character GBK lacks (or half a surrogate pair): '?' in its place.
        size_t skip = 2;
        char16_t c = *reinterpret_cast<const char16_t*>(in);
        if (c >= 0xD800 && c <= 0xDBFF && inLeft >= 4)
            skip = 4;
        *dst++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace qv::files
