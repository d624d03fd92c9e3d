#pragma once
// Internal to the file layer: UTF-8 (names on disk) and UTF-16 (names in the system's code).
#include <string>
#include <string_view>

namespace qv::files {

std::string Utf8FromUtf16(std::u16string_view s);
// Invalid sequences become U+FFFD, so a stray byte in a file name never matches a real name.
std::u16string Utf16FromUtf8(std::string_view s);
// Case-insensitive comparison of names as the system's file system does it (ASCII, Latin-1,
// Greek, Cyrillic and full-width Latin letters; Chinese has no case).
char16_t FoldCase(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

} // namespace qv::files
