#pragma once
// The class library's strings. CString holds UTF-16 (WCHAR); CStringA holds bytes of the ANSI code
// page, which is always CP936 (GBK). Both share one implementation: a single pointer to a
// reference-counted buffer (header before the characters), so copies are cheap and a CString can
// be handed on as LPCTSTR without a copy. Writes copy the buffer first when it is shared.
// Lengths and positions are int, as the system's code uses them; out-of-range arguments clamp.
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iosfwd>
#include <string_view>
#include <type_traits>

#include "platform/WinTypes.h"

// The export attribute belongs on this first declaration: qvfmt::Arg names CStringT<char> before
// the definition, and clang gives a specialization named that early the default (hidden)
// visibility, so the explicit instantiations in String.cpp would not be exported.
template <typename Ch> class PLATFORM_API CStringT;

namespace qvfmt {

// One argument of Format, with its type: the system passes strings, numbers and pointers, and a
// typed list lets a CString argument reach %s without the varargs pitfalls of a class object.
struct Arg
{
    enum Kind : uint8_t
    {
        None,
        Int,
        UInt,
        Int64,
        UInt64,
        Double,
        StrA,
        StrW,
        Ptr
    };
    Kind kind = None;
    union
    {
        int64_t i;
        uint64_t u;
        double d;
        const char* sa;
        const char16_t* sw;
        const void* p;
    };
    int len = -1; // length of a string argument when known

    Arg() : i(0) {}
    Arg(bool v) : kind(Int), i(v) {}
    Arg(char v) : kind(Int), i(v) {}
    Arg(signed char v) : kind(Int), i(v) {}
    Arg(unsigned char v) : kind(Int), i(v) {}
    Arg(short v) : kind(Int), i(v) {}
    Arg(unsigned short v) : kind(Int), i(v) {}
    Arg(char16_t v) : kind(Int), i(v) {}
    Arg(char32_t v) : kind(UInt), u(v) {}
    Arg(wchar_t v) : kind(Int), i(v) {}
    Arg(int v) : kind(Int), i(v) {}
    Arg(unsigned v) : kind(UInt), u(v) {}
    Arg(long v) : kind(Int64), i(v) {}
    Arg(unsigned long v) : kind(UInt64), u(v) {}
    Arg(long long v) : kind(Int64), i(v) {}
    Arg(unsigned long long v) : kind(UInt64), u(v) {}
    Arg(float v) : kind(Double), d(v) {}
    Arg(double v) : kind(Double), d(v) {}
    Arg(long double v) : kind(Double), d(static_cast<double>(v)) {}
    Arg(const char* v) : kind(StrA), sa(v) {}
    Arg(const char16_t* v) : kind(StrW), sw(v) {}
    Arg(std::nullptr_t) : kind(Ptr), p(nullptr) {}
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>) Arg(T* v)
        : kind(Ptr), p(v)
    {}
    template <typename E>
    requires std::is_enum_v<E> Arg(E v) : Arg(static_cast<std::underlying_type_t<E>>(v)) {}
    Arg(const CStringT<char>& s);
    Arg(const CStringT<char16_t>& s);
};

// Growable output of the formatter: a stack block first, the heap only for long results.
template <typename Ch> struct Buffer
{
    Ch* data;
    int len = 0;
    int cap;
    Ch local[256];
    Buffer() : data(local), cap(256) {}
    ~Buffer()
    {
        if (data != local)
            std::free(data);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void Grow(int need)
    { // room for need more characters
        int want = cap * 2 > len + need ? cap * 2 : len + need + 256;
        Ch* p = static_cast<Ch*>(std::malloc(sizeof(Ch) * size_t(want)));
        if (!p)
            throw std::bad_alloc();
        std::memcpy(p, data, sizeof(Ch) * size_t(len));
        if (data != local)
            std::free(data);
        data = p;
        cap = want;
    }
    void Put(Ch c)
    {
        if (len == cap)
            Grow(1);
        data[len++] = c;
    }
};

// Formats with the Windows rules into out (appending). A typed argument list follows the
// argument's real type where it differs from the format (a narrow string under %s of a wide
// format is converted, not misread); a va_list follows the format letters as Windows does.
template <typename Ch> PLATFORM_API void FormatArgs(Buffer<Ch>& out, const Ch* fmt, const Arg* args, int count);
template <typename Ch> PLATFORM_API void FormatVa(Buffer<Ch>& out, const Ch* fmt, va_list ap);

} // namespace qvfmt

template <typename Ch> class PLATFORM_API CStringT
{
public:
    typedef Ch XCHAR;
    // The other width: CString <-> CStringA convert through CP936.
    typedef std::conditional_t<std::is_same_v<Ch, char>, char16_t, char> YCHAR;
    typedef Ch* PXSTR;
    typedef const Ch* PCXSTR;
    typedef const YCHAR* PCYSTR;

    CStringT() noexcept : m_p(EmptyChars()) {}
    CStringT(const CStringT& s) noexcept : m_p(s.m_p) { Ref(m_p); }
    CStringT(CStringT&& s) noexcept : m_p(s.m_p) { s.m_p = EmptyChars(); }
    CStringT(std::nullptr_t) noexcept : m_p(EmptyChars()) {}
    CStringT(PCXSTR s);
    CStringT(PCXSTR s, int length);
    CStringT(PCYSTR s);
    CStringT(PCYSTR s, int length);
    CStringT(const CStringT<YCHAR>& s);
    explicit CStringT(Ch c, int repeat = 1);
    CStringT(const unsigned char* s) : CStringT(reinterpret_cast<const char*>(s)) {}
    ~CStringT() { Unref(m_p); }

    CStringT& operator=(const CStringT& s) noexcept;
    CStringT& operator=(CStringT&& s) noexcept;
    CStringT& operator=(std::nullptr_t) noexcept
    {
        Empty();
        return *this;
    }
    CStringT& operator=(PCXSTR s);
    CStringT& operator=(PCYSTR s);
    CStringT& operator=(const CStringT<YCHAR>& s);
    CStringT& operator=(Ch c);

    int GetLength() const noexcept { return Hdr(m_p)->length; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    PCXSTR GetString() const noexcept { return m_p; }
    operator PCXSTR() const noexcept { return m_p; }
    Ch GetAt(int i) const noexcept { return (i >= 0 && i < GetLength()) ? m_p[i] : Ch(0); }
    Ch operator[](int i) const noexcept { return GetAt(i); }
    void SetAt(int i, Ch c);

    CStringT& operator+=(const CStringT& s);
    CStringT& operator+=(PCXSTR s);
    CStringT& operator+=(PCYSTR s);
    CStringT& operator+=(const CStringT<YCHAR>& s);
    CStringT& operator+=(Ch c);
    void Append(PCXSTR s, int length);
    void Append(PCXSTR s);
    void Append(const CStringT& s) { *this += s; }
    void AppendChar(Ch c) { *this += c; }
    void SetString(PCXSTR s, int length);
    void SetString(PCXSTR s) { *this = s; }
    void Truncate(int length);

    int Compare(PCXSTR s) const noexcept;
    int CompareNoCase(PCXSTR s) const noexcept;
    int Collate(PCXSTR s) const noexcept { return Compare(s); }
    int CollateNoCase(PCXSTR s) const noexcept { return CompareNoCase(s); }

    int Find(Ch c, int start = 0) const noexcept;
    int Find(PCXSTR sub, int start = 0) const noexcept;
    int ReverseFind(Ch c) const noexcept;
    int FindOneOf(PCXSTR set) const noexcept;

    CStringT Mid(int first) const;
    CStringT Mid(int first, int count) const;
    CStringT Left(int count) const;
    CStringT Right(int count) const;
    CStringT SpanIncluding(PCXSTR set) const;
    CStringT SpanExcluding(PCXSTR set) const;
    // Next token after pos, skipping leading delimiters; pos becomes -1 (and the result empty)
    // when no token is left.
    CStringT Tokenize(PCXSTR delims, int& pos) const;

    CStringT& Trim();
    CStringT& Trim(Ch c);
    CStringT& Trim(PCXSTR set);
    CStringT& TrimLeft();
    CStringT& TrimLeft(Ch c);
    CStringT& TrimLeft(PCXSTR set);
    CStringT& TrimRight();
    CStringT& TrimRight(Ch c);
    CStringT& TrimRight(PCXSTR set);

    CStringT& MakeUpper();
    CStringT& MakeLower();
    CStringT& MakeReverse();

    int Replace(Ch from, Ch to);
    int Replace(PCXSTR from, PCXSTR to);
    int Remove(Ch c);
    int Insert(int index, Ch c);
    int Insert(int index, PCXSTR s);
    int Delete(int index, int count = 1);

    // Room for at least minLength characters plus the terminator; the contents stay. After writing,
    // ReleaseBuffer(-1) takes the length from the first NUL, ReleaseBuffer(n) sets it to n.
    Ch* GetBuffer();
    Ch* GetBuffer(int minLength);
    Ch* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
    void Preallocate(int length);
    void FreeExtra() {}

    template <typename... A> void Format(PCXSTR fmt, const A&... a)
    {
        const qvfmt::Arg args[] = {qvfmt::Arg(a)..., qvfmt::Arg()};
        FormatList(fmt, args, int(sizeof...(A)));
    }
    template <typename... A> void AppendFormat(PCXSTR fmt, const A&... a)
    {
        const qvfmt::Arg args[] = {qvfmt::Arg(a)..., qvfmt::Arg()};
        AppendFormatList(fmt, args, int(sizeof...(A)));
    }
    void FormatV(PCXSTR fmt, va_list ap);
    void AppendFormatV(PCXSTR fmt, va_list ap);
    void FormatList(PCXSTR fmt, const qvfmt::Arg* args, int count);
    void AppendFormatList(PCXSTR fmt, const qvfmt::Arg* args, int count);

    // Text of a string-table entry from the resource registry; FALSE (and empty) when not found.
    BOOL LoadString(UINT id);

    // The underlying representation: a pointer to the first character. Header lies before it.
    struct Header
    {
        std::atomic<int> refs; // < 0: the shared empty string, never freed
        int length;
        int capacity; // characters, not counting the terminator
    };

private:
    template <typename> friend class CStringT;

    static Header* Hdr(const Ch* p) noexcept { return reinterpret_cast<Header*>(const_cast<Ch*>(p)) - 1; }
    static Ch* EmptyChars() noexcept;
    static void Ref(Ch* p) noexcept
    {
        Header* h = Hdr(p);
        if (h->refs.load(std::memory_order_relaxed) >= 0)
            h->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void Unref(Ch* p) noexcept
    {
        Header* h = Hdr(p);
        if (h->refs.load(std::memory_order_relaxed) >= 0 && h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Release(p);
    }
    static void Release(Ch* p) noexcept;
    static Ch* Allocate(int capacity);
    // Makes the buffer unshared with room for capacity characters; keeps the first keep characters.
    Ch* Writable(int capacity, int keep);
    Ch* Writable() { return Writable(GetLength(), GetLength()); }
    void SetLength(int length) noexcept
    {
        Hdr(m_p)->length = length;
        m_p[length] = 0;
    }
    void AssignConverted(PCYSTR s, int length);

    Ch* m_p;
};

typedef CStringT<char16_t> CString;
typedef CStringT<char16_t> CStringW;
typedef CStringT<char> CStringA;

extern template class CStringT<char>;
extern template class CStringT<char16_t>;

inline qvfmt::Arg::Arg(const CStringT<char>& s) : kind(StrA), sa(s.GetString()), len(s.GetLength()) {}
inline qvfmt::Arg::Arg(const CStringT<char16_t>& s) : kind(StrW), sw(s.GetString()), len(s.GetLength()) {}

// Concatenation.
template <typename Ch> CStringT<Ch> operator+(const CStringT<Ch>& a, const CStringT<Ch>& b)
{
    CStringT<Ch> r;
    r.Preallocate(a.GetLength() + b.GetLength());
    r.Append(a.GetString(), a.GetLength());
    r.Append(b.GetString(), b.GetLength());
    return r;
}
template <typename Ch> CStringT<Ch> operator+(CStringT<Ch>&& a, const CStringT<Ch>& b)
{
    a += b;
    return std::move(a);
}
template <typename Ch> CStringT<Ch> operator+(const CStringT<Ch>& a, const std::type_identity_t<Ch>* b)
{
    CStringT<Ch> r(a);
    r += b;
    return r;
}
template <typename Ch> CStringT<Ch> operator+(CStringT<Ch>&& a, const std::type_identity_t<Ch>* b)
{
    a += b;
    return std::move(a);
}
template <typename Ch> CStringT<Ch> operator+(const std::type_identity_t<Ch>* a, const CStringT<Ch>& b)
{
    CStringT<Ch> r(a);
    r += b;
    return r;
}
template <typename Ch> CStringT<Ch> operator+(const CStringT<Ch>& a, std::type_identity_t<Ch> c)
{
    CStringT<Ch> r(a);
    r += c;
    return r;
}
template <typename Ch> CStringT<Ch> operator+(CStringT<Ch>&& a, std::type_identity_t<Ch> c)
{
    a += c;
    return std::move(a);
}
template <typename Ch> CStringT<Ch> operator+(std::type_identity_t<Ch> c, const CStringT<Ch>& b)
{
    CStringT<Ch> r(c);
    r += b;
    return r;
}

// Comparison is by code unit, case-sensitive, as the class library's operators are.
template <typename Ch> bool operator==(const CStringT<Ch>& a, const CStringT<Ch>& b) noexcept
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), sizeof(Ch) * a.GetLength()) == 0;
}
template <typename Ch> bool operator==(const CStringT<Ch>& a, const std::type_identity_t<Ch>* b) noexcept
{
    return a.Compare(b) == 0;
}
template <typename Ch> bool operator==(const std::type_identity_t<Ch>* a, const CStringT<Ch>& b) noexcept
{
    return b.Compare(a) == 0;
}
template <typename Ch> bool operator==(const CStringT<Ch>& a, std::type_identity_t<Ch> c) noexcept
{
    return a.GetLength() == 1 && a.GetString()[0] == c;
}
template <typename Ch> bool operator==(std::type_identity_t<Ch> c, const CStringT<Ch>& a) noexcept { return a == c; }
template <typename Ch> bool operator!=(const CStringT<Ch>& a, const CStringT<Ch>& b) noexcept { return !(a == b); }
template <typename Ch> bool operator!=(const CStringT<Ch>& a, const std::type_identity_t<Ch>* b) noexcept
{
    return !(a == b);
}
template <typename Ch> bool operator!=(const std::type_identity_t<Ch>* a, const CStringT<Ch>& b) noexcept
{
    return !(b == a);
}
template <typename Ch> bool operator!=(const CStringT<Ch>& a, std::type_identity_t<Ch> c) noexcept { return !(a == c); }
template <typename Ch> bool operator!=(std::type_identity_t<Ch> c, const CStringT<Ch>& a) noexcept { return !(a == c); }

#define QV_STRING_ORDER(op)                                                                                    \
    template <typename Ch> bool operator op(const CStringT<Ch>& a, const CStringT<Ch>& b) noexcept             \
    {                                                                                                          \
        return a.Compare(b) op 0;                                                                              \
    }                                                                                                          \
    template <typename Ch> bool operator op(const CStringT<Ch>& a, const std::type_identity_t<Ch>* b) noexcept \
    {                                                                                                          \
        return a.Compare(b) op 0;                                                                              \
    }                                                                                                          \
    template <typename Ch> bool operator op(const std::type_identity_t<Ch>* a, const CStringT<Ch>& b) noexcept \
    {                                                                                                          \
        return 0 op b.Compare(a);                                                                              \
    }
QV_STRING_ORDER(<)
QV_STRING_ORDER(>)
QV_STRING_ORDER(<=)
QV_STRING_ORDER(>=)
#undef QV_STRING_ORDER

namespace std {
template <typename Ch> struct hash<CStringT<Ch>>
{
    size_t operator()(const CStringT<Ch>& s) const noexcept
    {
        return hash<basic_string_view<Ch>>()(basic_string_view<Ch>(s.GetString(), size_t(s.GetLength())));
    }
};
} // namespace std

// Test output shows strings as UTF-8.
PLATFORM_API void PrintTo(const CStringT<char>& s, std::ostream* os);
PLATFORM_API void PrintTo(const CStringT<char16_t>& s, std::ostream* os);

// The resource layer sets this to look up string tables; until then LoadString finds nothing.
typedef bool (*QvLoadStringHook)(UINT id, CString& out);
PLATFORM_API void QvSetLoadStringHook(QvLoadStringHook hook);
