#pragma once
// The one splitter of the information texts (messages, announcements, F10 sections) into display
// lines: 8-bit GBK text broken at line feeds and after about 100 columns, never inside a
// double-byte character; tabs become four blanks, carriage returns go, other control bytes show
// as ".".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTextLines
{
public:
    void Split(const unsigned char* text, size_t length);
    void Clear();
    // A line added after the split ones (the F10 unit's end mark).
    void Append(const char* line);
    int GetCount() const { return (int)m_starts.size(); }
    // The line's bytes, zero-terminated; null outside 0 .. count - 1.
    const char* GetLine(int i) const;

    static constexpr int kColumns = 100;

private:
    std::string m_buffer; // lines, each followed by a zero byte
    std::vector<uint32_t> m_starts;
};

// GBK bytes to UTF-16 (invalid bytes become "?").
#include "platform/AfxString.h"
CString GbkToWide(const char* text, int length = -1);
CStringA WideToGbk(const CString& text);
