// The shared empty string is a static block that is never freed (its count is negative); GCC
// cannot see that through the count and warns on the free and realloc paths.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

#include <QChar>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "platform/AfxString.h"
#include "platform/Conversions.h"
#include "platform/strings/CodePages.h"
#include "platform/strings/TextChars.h"

namespace {

// Implements a reference-counted, copy-on-write string for char and char16_t. m_p points at the
// characters, with a Header holding count, length and capacity directly in front, so copies share
// one block and copying is cheap. Code that changes characters first goes through Writable, which
// returns a block this string alone owns, or builds a fresh block and swaps it in; SetLength then
// fixes the new length. Empty strings may share a static block whose count is -1, which never
// passes the sole-owner test and so is never written. Text of the other width is converted between
// GBK and UTF-16, and formatting is rendered into a separate buffer first.
QvLoadStringHook g_loadStringHook = nullptr;

// Has the layout of an allocated block, header first and characters after it, so Hdr finds a valid
// header for the empty string too and no null check on m_p is needed.
template <typename Ch> struct EmptyBlock
{
    typename CStringT<Ch>::Header h;
    Ch zero[2];
};

EmptyBlock<char> g_emptyA = {{{-1}, 0, 0}, {0, 0}};
EmptyBlock<char16_t> g_emptyW = {{{-1}, 0, 0}, {0, 0}};

template <typename Ch> int Len(const Ch* s)
{
    if (!s)
        return 0;
    const Ch* p = s;
    while (*p)
        ++p;
    return int(p - s);
}

template <typename Ch> bool InSet(Ch c, const Ch* set)
{
    if (!set)
        return false;
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

// The hook supplies the texts for LoadString. Passing null removes it, after which LoadString
// fails and empties the string.
void QvSetLoadStringHook(QvLoadStringHook hook) { g_loadStringHook = hook; }

template <typename Ch> Ch* CStringT<Ch>::EmptyChars() noexcept
{
    if constexpr (std::is_same_v<Ch, char>)
        return g_emptyA.zero;
    else
        return g_emptyW.zero;
}

template <typename Ch> void CStringT<Ch>::Release(Ch* p) noexcept { std::free(Hdr(p)); }

// Returns a block with count 1, length 0 and room for capacity characters plus a terminator. The
// caller owns it and must set the length once the characters are in.
template <typename Ch> Ch* CStringT<Ch>::Allocate(int capacity)
{
    // The bound keeps the byte size below INT_MAX and catches negative capacities, for instance
    // from a sum that went wrong.
    if (capacity < 0 || size_t(capacity) > (size_t(INT_MAX) - 64) / sizeof(Ch))
        throw std::bad_alloc();
    void* mem = std::malloc(sizeof(Header) + (size_t(capacity) + 1) * sizeof(Ch));
    if (!mem)
        throw std::bad_alloc();
    Header* h = static_cast<Header*>(mem);
    // malloc gives raw memory, so the atomic counter has to be constructed in place before it is
    // used.
    new (&h->refs) std::atomic<int>(1);
    h->length = 0;
    h->capacity = capacity;
    Ch* p = reinterpret_cast<Ch*>(h + 1);
    p[0] = 0;
    return p;
}

// Gives a block that may be written. For a sole owner the contents and length stay as they are and
// keep is not looked at; for a shared block only the first keep characters are copied. Pointers
// into the old block may be invalid afterwards, so callers use the returned one.
template <typename Ch> Ch* CStringT<Ch>::Writable(int capacity, int keep)
{
    Header* h = Hdr(m_p);
    if (h->refs.load(std::memory_order_acquire) == 1) {
        if (capacity <= h->capacity)
            return m_p;
        if (capacity < 0 || size_t(capacity) > (size_t(INT_MAX) - 64) / sizeof(Ch))
            throw std::bad_alloc();
        // Grows by half at least, so repeated small appends do not reallocate each time: from
        // capacity 100 a request for 101 gives 150, a request for 400 gives 400.
        int grown = h->capacity + h->capacity / 2;
        int cap = std::max(capacity, grown > 0 && size_t(grown) <= (size_t(INT_MAX) - 64) / sizeof(Ch) ? grown : 0);
        void* mem = std::realloc(h, sizeof(Header) + (size_t(cap) + 1) * sizeof(Ch));
        // realloc leaves the old block alone on failure, and m_p still points to it, so the string
        // is unchanged when this throws.
        if (!mem)
            throw std::bad_alloc();
        h = static_cast<Header*>(mem);
        h->capacity = cap;
        m_p = reinterpret_cast<Ch*>(h + 1);
        return m_p;
    }
    // Allocation comes first: if it throws, the string still holds its reference to the shared
    // block.
    Ch* p = Allocate(std::max(capacity, keep));
    std::memcpy(p, m_p, sizeof(Ch) * size_t(keep));
    Hdr(p)->length = keep;
    p[keep] = 0;
    Unref(m_p);
    m_p = p;
    return p;
}

// m_p must point to a valid block before SetString runs, since that reads the header of the
// current one. The other constructors start from the empty block for the same reason.
template <typename Ch> CStringT<Ch>::CStringT(PCXSTR s) : m_p(EmptyChars()) { SetString(s, Len(s)); }

template <typename Ch> CStringT<Ch>::CStringT(PCXSTR s, int length) : m_p(EmptyChars()) { SetString(s, length); }

template <typename Ch> CStringT<Ch>::CStringT(PCYSTR s) : m_p(EmptyChars()) { AssignConverted(s, Len(s)); }

template <typename Ch> CStringT<Ch>::CStringT(PCYSTR s, int length) : m_p(EmptyChars()) { AssignConverted(s, length); }

template <typename Ch> CStringT<Ch>::CStringT(const CStringT<YCHAR>& s) : m_p(EmptyChars())
{
    AssignConverted(s.GetString(), s.GetLength());
}

template <typename Ch> CStringT<Ch>::CStringT(Ch c, int repeat) : m_p(EmptyChars())
{
    if (repeat <= 0)
        return;
    Ch* p = Writable(repeat, 0);
    std::fill(p, p + repeat, c);
    SetLength(repeat);
}

template <typename Ch> void CStringT<Ch>::AssignConverted(PCYSTR s, int length)
{
    if (!s || length <= 0) {
        Empty();
        return;
    }
    if constexpr (std::is_same_v<Ch, char16_t>) {
        // GBK never takes more UTF-16 units than it has bytes.
        Ch* p = Writable(length, 0);
        SetLength(qvcp::GbkToUtf16(s, length, p, length, nullptr));
    } else {
        // Sized for the worst case of two GBK bytes per UTF-16 unit; the real length is known only
        // after the conversion.
        Ch* p = Writable(length * 2, 0);
        SetLength(qvcp::Utf16ToGbk(s, length, p, length * 2, "?", 1, nullptr));
    }
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(const CStringT& s) noexcept
{
    // Equal pointers cover both self-assignment and two strings that already share a block; the
    // count then needs no change.
    if (m_p != s.m_p) {
        Ref(s.m_p);
        Unref(m_p);
        m_p = s.m_p;
    }
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(CStringT&& s) noexcept
{
    if (this != &s) {
        Unref(m_p);
        m_p = s.m_p;
        // The source is left as a valid empty string, not with a null pointer, so it can be used
        // again.
        s.m_p = EmptyChars();
    }
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(PCXSTR s)
{
    SetString(s, Len(s));
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(PCYSTR s)
{
    AssignConverted(s, Len(s));
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(const CStringT<YCHAR>& s)
{
    AssignConverted(s.GetString(), s.GetLength());
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(Ch c)
{
    SetString(&c, 1);
    return *this;
}

template <typename Ch> void CStringT<Ch>::Empty() noexcept
{
    Header* h = Hdr(m_p);
    // A shared block must not be shortened, as its other owners would see it, so this string just
    // lets go of it. A large block is given up as well to free its memory.
    if (h->refs.load(std::memory_order_acquire) == 1 && h->capacity <= 256) {
        SetLength(0); // keeps a small buffer for reuse
        return;
    }
    Unref(m_p);
    m_p = EmptyChars();
}

template <typename Ch> void CStringT<Ch>::SetString(PCXSTR s, int length)
{
    if (!s || length <= 0) {
        Empty();
        return;
    }
    Header* h = Hdr(m_p);
    if (h->refs.load(std::memory_order_acquire) == 1 && length <= h->capacity) {
        std::memmove(m_p, s, sizeof(Ch) * size_t(length)); // s may lie inside this string
        SetLength(length);
        return;
    }
    // Copy before letting go of the old buffer: s may point into it.
    Ch* p = Allocate(length);
    std::memcpy(p, s, sizeof(Ch) * size_t(length));
    Unref(m_p);
    m_p = p;
    SetLength(length);
}

template <typename Ch> void CStringT<Ch>::SetAt(int i, Ch c)
{
    // An index outside the text is ignored, and so does not detach a shared block either.
    if (i < 0 || i >= GetLength())
        return;
    Writable()[i] = c;
}

template <typename Ch> void CStringT<Ch>::Append(PCXSTR s, int length)
{
    if (!s || length <= 0)
        return;
    int len = GetLength();
    Header* h = Hdr(m_p);
    // s may point into this string, and Writable may move or replace the block. The offset is
    // taken beforehand: appending two characters from offset 2 of abcd finds them again at p + 2
    // and gives abcdcd.
    bool inside = s >= m_p && s <= m_p + h->capacity;
    ptrdiff_t off = s - m_p;
    Ch* p = Writable(len + length, len);
    if (inside)
        s = p + off;
    std::memmove(p + len, s, sizeof(Ch) * size_t(length));
    SetLength(len + length);
}

template <typename Ch> void CStringT<Ch>::Append(PCXSTR s) { Append(s, Len(s)); }

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator+=(const CStringT& s)
{
    // Appending to an empty string takes over the other block by reference instead of copying its
    // characters.
    if (IsEmpty())
        return *this = s;
    Append(s.GetString(), s.GetLength());
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator+=(PCXSTR s)
{
    Append(s, Len(s));
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator+=(PCYSTR s)
{
    // Converts into a temporary of this width first and then uses the normal append.
    CStringT t(s);
    return *this += t;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator+=(const CStringT<YCHAR>& s)
{
    CStringT t(s);
    return *this += t;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator+=(Ch c)
{
    int len = GetLength();
    Ch* p = Writable(len + 1, len);
    p[len] = c;
    SetLength(len + 1);
    return *this;
}

template <typename Ch> void CStringT<Ch>::Truncate(int length)
{
    if (length < 0)
        length = 0;
    if (length >= GetLength())
        return;
    // Detaches first, since shortening a shared block would shorten the text of its other owners.
    // When nothing is to be cut, the return above avoids that copy.
    Writable();
    SetLength(length);
}

template <typename Ch> int CStringT<Ch>::Compare(PCXSTR s) const noexcept
{
    // A null pointer compares like an empty string. Characters are compared as unsigned values
    // below, so GBK bytes from 0x80 up sort after ASCII although char may be signed.
    if (!s)
        s = EmptyChars();
    using U = std::make_unsigned_t<Ch>;
    const Ch* a = m_p;
    const Ch* end = m_p + GetLength();
    for (;; ++a, ++s) {
        U x = a < end ? U(*a) : U(0);
        U y = U(*s);
        if (x != y)
            return x < y ? -1 : 1;
        if (a >= end)
            return 0;
    }
}

template <typename Ch> int CStringT<Ch>::CompareNoCase(PCXSTR s) const noexcept
{
    return qvtext::CompareNoCase(m_p, GetLength(), s);
}

template <typename Ch> int CStringT<Ch>::Find(Ch c, int start) const noexcept
{
    int len = GetLength();
    if (start < 0)
        start = 0;
    for (int i = start; i < len; ++i)
        if (m_p[i] == c)
            return i;
    return -1;
}

template <typename Ch> int CStringT<Ch>::Find(PCXSTR sub, int start) const noexcept
{
    int len = GetLength();
    if (start < 0)
        start = 0;
    if (start > len)
        return -1;
    int n = Len(sub);
    // An empty or null search text is found at the start position itself, which may equal the
    // length; a start beyond the length gives -1.
    if (n == 0)
        return start;
    if (n > len - start)
        return -1;
    for (int i = start; i <= len - n; ++i) {
        if (m_p[i] == sub[0] && std::memcmp(m_p + i, sub, sizeof(Ch) * size_t(n)) == 0)
            return i;
    }
    return -1;
}

template <typename Ch> int CStringT<Ch>::ReverseFind(Ch c) const noexcept
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_p[i] == c)
            return i;
    return -1;
}

template <typename Ch> int CStringT<Ch>::FindOneOf(PCXSTR set) const noexcept
{
    int len = GetLength();
    for (int i = 0; i < len; ++i)
        if (InSet(m_p[i], set))
            return i;
    return -1;
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Mid(int first) const
{
    return Mid(first, GetLength() - std::max(first, 0));
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Mid(int first, int count) const
{
    int len = GetLength();
    // A negative start moves to 0 without shortening count: Mid(-2, 3) of abcdef gives abc.
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first > len)
        return CStringT();
    // Compared by subtraction, because first + count could overflow for a very large count.
    if (count > len - first)
        count = len - first;
    // The whole string is returned as a shared copy, with no new allocation.
    if (first == 0 && count == len)
        return *this;
    return CStringT(m_p + first, count);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Left(int count) const
{
    if (count < 0)
        count = 0;
    if (count >= GetLength())
        return *this;
    return CStringT(m_p, count);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Right(int count) const
{
    int len = GetLength();
    if (count < 0)
        count = 0;
    if (count >= len)
        return *this;
    return CStringT(m_p + len - count, count);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::SpanIncluding(PCXSTR set) const
{
    int len = GetLength(), i = 0;
    // A null set contains nothing, so the result is empty here, whereas SpanExcluding returns the
    // whole string.
    while (i < len && InSet(m_p[i], set))
        ++i;
    return Left(i);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::SpanExcluding(PCXSTR set) const
{
    int len = GetLength(), i = 0;
    while (i < len && !InSet(m_p[i], set))
        ++i;
    return Left(i);
}

// pos carries the state between calls: start with 0 and stop when it becomes -1. For a,,b with a
// comma, the calls return a with pos 2, b with pos 5, then an empty string with pos -1; empty
// tokens between delimiters are skipped.
template <typename Ch> CStringT<Ch> CStringT<Ch>::Tokenize(PCXSTR delims, int& pos) const
{
    int len = GetLength();
    if (pos < 0 || pos >= len) {
        pos = -1;
        return CStringT();
    }
    if (!delims || !*delims) {
        // No delimiters: the rest is one token (the class library would hand it out forever).
        CStringT r(m_p + pos, len - pos);
        pos = len;
        return r;
    }
    int i = pos;
    while (i < len && InSet(m_p[i], delims))
        ++i;
    if (i >= len) {
        pos = -1;
        return CStringT();
    }
    int j = i;
    while (j < len && !InSet(m_p[j], delims))
        ++j;
    // Steps over the delimiter that ended the token. After the last token this is one past the
    // length, so the end is reported by the next call and the token itself is not lost.
    pos = j + 1;
    return CStringT(m_p + i, j - i);
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft()
{
    int len = GetLength(), i = 0;
    while (i < len && qvtext::IsSpace(m_p[i]))
        ++i;
    // All leading characters are removed in one move; without any, a shared block stays shared.
    if (i > 0)
        Delete(0, i);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft(Ch c)
{
    int len = GetLength(), i = 0;
    while (i < len && m_p[i] == c)
        ++i;
    if (i > 0)
        Delete(0, i);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft(PCXSTR set)
{
    int len = GetLength(), i = 0;
    while (i < len && InSet(m_p[i], set))
        ++i;
    if (i > 0)
        Delete(0, i);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight()
{
    int len = GetLength(), n = len;
    while (n > 0 && qvtext::IsSpace(m_p[n - 1]))
        --n;
    Truncate(n);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight(Ch c)
{
    int n = GetLength();
    while (n > 0 && m_p[n - 1] == c)
        --n;
    Truncate(n);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight(PCXSTR set)
{
    int n = GetLength();
    while (n > 0 && InSet(m_p[n - 1], set))
        --n;
    Truncate(n);
    return *this;
}

// The right end goes first, so the shift to the front moves fewer characters, and a string of
// nothing but spaces is already empty by then.
template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim() { return TrimRight().TrimLeft(); }

template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim(Ch c) { return TrimRight(c).TrimLeft(c); }

template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeUpper()
{
    int len = GetLength();
    // Returning early keeps an empty string on its present block instead of allocating one for no
    // text.
    if (len == 0)
        return *this;
    Ch* p = Writable();
    qvtext::ToUpper(p, len);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeLower()
{
    int len = GetLength();
    if (len == 0)
        return *this;
    Ch* p = Writable();
    qvtext::ToLower(p, len);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeReverse()
{
    int len = GetLength();
    if (len < 2)
        return *this;
    Ch* p = Writable();
    qvtext::Reverse(p, len);
    return *this;
}

template <typename Ch> int CStringT<Ch>::Replace(Ch from, Ch to)
{
    int len = GetLength(), count = 0;
    if (from == to)
        return 0;
    Ch* p = nullptr;
    for (int i = 0; i < len; ++i) {
        if (m_p[i] == from) {
            // The string is detached only at the first match, so a search without a hit costs no
            // copy. From then on m_p is the new block, and the loop reads and writes the same
            // text.
            if (!p)
                p = Writable();
            p[i] = to;
            ++count;
        }
    }
    return count;
}

template <typename Ch> int CStringT<Ch>::Replace(PCXSTR from, PCXSTR to)
{
    int n = Len(from);
    if (n == 0)
        return 0;
    int m = Len(to);
    int len = GetLength();
    int count = 0;
    // Counts the matches first so that the result can be allocated once. Matches do not overlap:
    // aa occurs once in aaa, because the search goes on at index 2.
    for (int i = Find(from); i >= 0; i = Find(from, i + n))
        ++count;
    if (count == 0)
        return 0;
    // Computed in 64 bits, as many matches with a long replacement can exceed int. Replacing - by
    // -- in a-b-c gives 5 + 2 * 1 = 7.
    int64_t newLen64 = int64_t(len) + int64_t(count) * (m - n);
    if (newLen64 > INT_MAX / 2)
        throw std::bad_alloc();
    int newLen = int(newLen64);
    // The result is built in a new block while the old one is still held, so from and to may point
    // into this string.
    Ch* q = Allocate(newLen);
    int o = 0, i = 0;
    for (int f = Find(from); f >= 0; f = Find(from, f + n)) {
        std::memcpy(q + o, m_p + i, sizeof(Ch) * size_t(f - i));
        o += f - i;
        if (m)
            std::memcpy(q + o, to, sizeof(Ch) * size_t(m));
        o += m;
        i = f + n;
    }
    std::memcpy(q + o, m_p + i, sizeof(Ch) * size_t(len - i));
    Unref(m_p);
    m_p = q;
    SetLength(newLen);
    return count;
}

template <typename Ch> int CStringT<Ch>::Remove(Ch c)
{
    int len = GetLength();
    if (Find(c) < 0)
        return 0;
    Ch* p = Writable();
    int o = 0;
    // Compacts in place: o is never ahead of i, so no character is overwritten before it has been
    // read.
    for (int i = 0; i < len; ++i)
        if (p[i] != c)
            p[o++] = p[i];
    SetLength(o);
    return len - o;
}

template <typename Ch> int CStringT<Ch>::Insert(int index, Ch c)
{
    Ch s[2] = {c, 0};
    int len = GetLength();
    index = std::clamp(index, 0, len);
    Ch* p = Writable(len + 1, len);
    std::memmove(p + index + 1, p + index, sizeof(Ch) * size_t(len - index));
    p[index] = s[0];
    SetLength(len + 1);
    return len + 1;
}

template <typename Ch> int CStringT<Ch>::Insert(int index, PCXSTR s)
{
    int n = Len(s);
    int len = GetLength();
    if (n == 0)
        return len;
    index = std::clamp(index, 0, len);
    // The copy is needed because Writable may move the block and the following memmove shifts the
    // text, either of which would spoil such an s.
    CStringT keep(s, n); // s may point into this string
    Ch* p = Writable(len + n, len);
    std::memmove(p + index + n, p + index, sizeof(Ch) * size_t(len - index));
    std::memcpy(p + index, keep.m_p, sizeof(Ch) * size_t(n));
    SetLength(len + n);
    return len + n;
}

template <typename Ch> int CStringT<Ch>::Delete(int index, int count)
{
    int len = GetLength();
    if (index < 0)
        index = 0;
    if (count <= 0 || index >= len)
        return len;
    // count is cut to what lies behind index, so a huge count simply deletes the rest. The new
    // length is returned.
    if (count > len - index)
        count = len - index;
    Ch* p = Writable();
    std::memmove(p + index, p + index + count, sizeof(Ch) * size_t(len - index - count));
    SetLength(len - count);
    return len - count;
}

template <typename Ch> Ch* CStringT<Ch>::GetBuffer() { return GetBuffer(0); }

template <typename Ch> Ch* CStringT<Ch>::GetBuffer(int minLength)
{
    int len = GetLength();
    // The pointer goes to a block owned by this string alone and holds the present text. The
    // recorded length does not follow what the caller writes; ReleaseBuffer has to set it.
    Ch* p = Writable(std::max(minLength, len), len);
    // A caller that fills all minLength characters and releases with -1 still finds an end.
    if (minLength > len)
        p[minLength] = 0;
    return p;
}

template <typename Ch> Ch* CStringT<Ch>::GetBufferSetLength(int length)
{
    if (length < 0)
        length = 0;
    int len = GetLength();
    Ch* p = Writable(length, std::min(len, length));
    // Added space holds indeterminate memory, and the length counts it at once, so it is cleared
    // first.
    if (length > len)
        std::fill(p + len, p + length, Ch(0));
    SetLength(length);
    return p;
}

template <typename Ch> void CStringT<Ch>::ReleaseBuffer(int newLength)
{
    Header* h = Hdr(m_p);
    if (h->refs.load(std::memory_order_relaxed) < 0)
        return; // the shared empty string: nothing written
    int cap = h->capacity;
    if (newLength < 0) {
        newLength = 0;
        // A negative length means the text ends at its first zero; the scan stops at the capacity
        // if there is none.
        while (newLength < cap && m_p[newLength])
            ++newLength;
    }
    if (newLength > cap)
        newLength = cap;
    SetLength(newLength);
}

template <typename Ch> void CStringT<Ch>::Preallocate(int length)
{
    int len = GetLength();
    // Reserves room without changing the text. A smaller request does not cut it, but a shared
    // block is detached even so.
    Writable(std::max(length, len), len);
}

template <typename Ch> void CStringT<Ch>::FormatV(PCXSTR fmt, va_list ap)
{
    qvfmt::Buffer<Ch> b;
    qvfmt::FormatVa(b, fmt, ap);
    // Assigned only after formatting has finished, so arguments may point into this string, as
    // when it is formatted into itself.
    SetString(b.data, b.len);
}

template <typename Ch> void CStringT<Ch>::AppendFormatV(PCXSTR fmt, va_list ap)
{
    qvfmt::Buffer<Ch> b;
    qvfmt::FormatVa(b, fmt, ap);
    Append(b.data, b.len);
}

template <typename Ch> void CStringT<Ch>::FormatList(PCXSTR fmt, const qvfmt::Arg* args, int count)
{
    qvfmt::Buffer<Ch> b;
    qvfmt::FormatArgs(b, fmt, args, count);
    SetString(b.data, b.len);
}

template <typename Ch> void CStringT<Ch>::AppendFormatList(PCXSTR fmt, const qvfmt::Arg* args, int count)
{
    qvfmt::Buffer<Ch> b;
    qvfmt::FormatArgs(b, fmt, args, count);
    Append(b.data, b.len);
}

template <typename Ch> BOOL CStringT<Ch>::LoadString(UINT id)
{
    CString text;
    // A missing hook and an unknown id are treated alike: the string is emptied, so no earlier
    // text remains behind a FALSE result.
    if (!g_loadStringHook || !g_loadStringHook(id, text)) {
        Empty();
        return FALSE;
    }
    *this = text;
    return TRUE;
}

// The member bodies are defined in this source file, so these two instantiations are what other
// code links against.
template class CStringT<char>;
template class CStringT<char16_t>;

// Narrow text is turned into a CString before the UTF-8 step, so GBK bytes do not reach the
// stream. The u prefix in the other overload shows which width was printed.
void PrintTo(const CStringT<char>& s, std::ostream* os) { *os << '"' << QvToUtf8(CString(s)) << '"'; }
void PrintTo(const CStringT<char16_t>& s, std::ostream* os) { *os << "u\"" << QvToUtf8(s) << '"'; }
