#pragma once
// Internal: the ANSI code page (CP936, GBK) on std strings, over the platform's conversions.
#include <string>
#include <string_view>

namespace qv::files {

// Bytes that are not GBK become '?', as the system's conversion does.
std::u16string Utf16FromGbk(std::string_view bytes);
// Characters that GBK lacks become '?'.
std::string GbkFromUtf16(std::u16string_view text);

} // namespace qv::files
