/*
 * Converts between the ANSI code page and UTF-16 in one pass, into a buffer sized for the longest
 * result and then cut to the length returned, or to nothing on failure.
 */
#include "platform/files/Gbk.h"

#include "platform/Conversions.h"

namespace qv::files {

std::u16string Utf16FromGbk(std::string_view bytes)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    out.resize(bytes.size());
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), out.data(), int(out.size()));
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

std::string GbkFromUtf16(std::u16string_view text)
{
    std::string out;
    if (text.empty())
        return out;
    // A UTF-16 unit takes at most two bytes.
    out.resize(text.size() * 2);
    int n =
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()), nullptr, nullptr);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

} // namespace qv::files
