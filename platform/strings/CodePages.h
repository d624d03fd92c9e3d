#pragma once
// Internal: the converters behind Conversions.h and the string classes. Each returns the number of
// output units the whole input needs and writes at most outCap of them; bad, when given, is set
// when the input held something invalid or unmappable.
#include <cstdint>

namespace qvcp {

int GbkToUtf16(const char* s, int n, char16_t* out, int outCap, bool* bad);
// defaultChar: one or two bytes (a GBK character) put for what GBK cannot hold.
int Utf16ToGbk(const char16_t* s, int n, char* out, int outCap, const char* defaultChar, int defaultLen, bool* bad);
int Utf8ToUtf16(const char* s, int n, char16_t* out, int outCap, bool* bad);
int Utf16ToUtf8(const char16_t* s, int n, char* out, int outCap, bool* bad);

inline bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace qvcp
