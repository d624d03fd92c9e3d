#pragma once
// Message bodies and file contents as the protocol and the stored files lay them out, built in a
// chain: little-endian integers, floats, zeros, fixed-width texts and ready bytes.
//     Bytes b;
//     b.u16(0x2301).u8(1).i32(0).f32(10.5f).text("600000", 10);
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/WinTypes.h"

namespace qvtest {

struct Bytes
{
    std::string s;

    Bytes& u8(int v)
    {
        s.push_back((char)v);
        return *this;
    }
    Bytes& u16(int v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    // The low four bytes of v, so that signed and unsigned values alike fit.
    Bytes& i32(int64_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((int)(v >> (8 * i) & 0xFF));
        return *this;
    }
    Bytes& f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return i32(v);
    }
    Bytes& raw(const std::string& b)
    {
        s += b;
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    // A fixed-width text field: the text, cut or padded with zeros to `width` bytes.
    Bytes& text(const char* t, size_t width)
    {
        std::string f(t);
        f.resize(width, '\0');
        s += f;
        return *this;
    }

    const BYTE* data() const { return (const BYTE*)s.data(); }
    long long size() const { return (long long)s.size(); }
    // The bytes as a message's lParam.
    LPARAM lparam() const { return (LPARAM)s.data(); }
};

} // namespace qvtest
