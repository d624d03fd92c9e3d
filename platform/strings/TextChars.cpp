/*
 * Character classes, case folding, in-place case change, reversal and case-insensitive comparison
 * over raw buffers, with one overload for UTF-16 units and one for GBK bytes. The in-place
 * functions take a pointer and a count and never change the length. The wide side leaves
 * surrogates alone when it changes case. The narrow side has to scan from the start, because a
 * byte's value alone does not tell a trail byte from an ASCII letter.
 */
#include "platform/strings/TextChars.h"

#include <QChar>

#include <algorithm>
#include <vector>

#include "platform/strings/CodePages.h"

namespace qvtext {

bool IsSpace(char16_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

uint32_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32u : c;
    return QChar::toLower(char32_t(c));
}

void ToUpper(char16_t* p, int n)
{
    for (int i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z')
                p[i] = char16_t(c - 32);
        } else if (c < 0xD800 || c > 0xDFFF) {
            // The result has to fit the single unit it replaces, so a mapping above 0xFFFF leaves
            // the character as it was.
            char32_t u = QChar::toUpper(char32_t(c));
            if (u <= 0xFFFF)
                p[i] = char16_t(u);
        }
    }
}

void ToLower(char16_t* p, int n)
{
    for (int i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                p[i] = char16_t(c + 32);
        } else if (c < 0xD800 || c > 0xDFFF) {
            char32_t u = QChar::toLower(char32_t(c));
            if (u <= 0xFFFF)
                p[i] = char16_t(u);
        }
    }
}

void ToUpper(char* p, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned char b = (unsigned char)p[i];
        // A trail byte can have the value of an ASCII letter, so the pair is stepped over whole:
        // in 0x81 0x61 the 0x61 stays. A lead byte at the very end has no partner and matches
        // neither branch.
        if (qvcp::IsGbkLead(b) && i + 1 < n)
            ++i;
        else if (b >= 'a' && b <= 'z')
            p[i] = char(b - 32);
    }
}

void ToLower(char* p, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned char b = (unsigned char)p[i];
        if (qvcp::IsGbkLead(b) && i + 1 < n)
            ++i;
        else if (b >= 'A' && b <= 'Z')
            p[i] = char(b + 32);
    }
}

template <typename Ch, typename Width> static void ReverseUnits(Ch* p, int n, Width width)
{
    // The output is filled from the end while the input is read from the start, so the source must
    // be a copy. For A, high, low: A goes to p[2], then the pair, with its order kept, to p[0] and
    // p[1].
    std::vector<Ch> t(p, p + n);
    int o = n;
    for (int i = 0; i < n;) {
        int w = width(t.data(), i, n);
        o -= w;
        std::copy(t.begin() + i, t.begin() + i + w, p + o);
        i += w;
    }
}

void Reverse(char16_t* p, int n)
{
    ReverseUnits(p, n, [](const char16_t* s, int i, int len) {
        return (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ? 2 : 1;
    });
}

void Reverse(char* p, int n)
{
    ReverseUnits(p, n, [](const char* s, int i, int len) {
        return (qvcp::IsGbkLead((unsigned char)s[i]) && i + 1 < len) ? 2 : 1;
    });
}

int CompareNoCase(const char16_t* a, int n, const char16_t* b)
{
    static const char16_t kEmpty = 0;
    if (!b)
        b = &kEmpty;
    for (int i = 0;; ++i, ++b) {
        uint32_t x = i < n ? FoldCase(a[i]) : 0;
        uint32_t y = FoldCase(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (i >= n)
            return 0;
    }
}

int CompareNoCase(const char* a, int n, const char* b)
{
    static const char kEmpty = 0;
    if (!b)
        b = &kEmpty;
    // One flag serves both strings, since the loop goes on only while their bytes match. Thus 0x81
    // 0x41 and 0x81 0x61 differ, although 0x41 and 0x61 alone would fold together.
    bool trail = false; // the previous byte of a was a lead byte: compare this one exactly
    for (int i = 0;; ++i, ++b) {
        unsigned char ra = i < n ? (unsigned char)a[i] : 0, rb = (unsigned char)*b;
        uint32_t x = trail ? ra : FoldCase(char(ra));
        uint32_t y = trail ? rb : FoldCase(char(rb));
        if (x != y)
            return x < y ? -1 : 1;
        if (i >= n || rb == 0)
            return 0;
        trail = !trail && qvcp::IsGbkLead(ra);
    }
}

} // namespace qvtext
