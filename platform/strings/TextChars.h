#pragma once
// Internal: character classes and case rules of the string classes. Wide text follows Unicode
// (the system's Chinese texts carry full-width letters and U+3000 spaces); narrow text is GBK, so
// only ASCII letters change case and the trail byte of a double-byte character is never touched.
#include <cstdint>

namespace qvtext {

bool IsSpace(char16_t c);
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

uint32_t FoldCase(char16_t c);
inline uint32_t FoldCase(char c)
{
    unsigned char b = (unsigned char)c;
    return (b >= 'A' && b <= 'Z') ? b + 32u : b;
}

void ToUpper(char16_t* p, int n);
void ToUpper(char* p, int n);
void ToLower(char16_t* p, int n);
void ToLower(char* p, int n);
// Reverses characters, keeping surrogate pairs and GBK double-byte characters whole.
void Reverse(char16_t* p, int n);
void Reverse(char* p, int n);
// Case-insensitive comparison; returns -1, 0 or 1. A null b is empty.
int CompareNoCase(const char16_t* a, int n, const char16_t* b);
int CompareNoCase(const char* a, int n, const char* b);

} // namespace qvtext
