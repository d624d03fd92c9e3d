/*
 * Breaks raw text into zero-terminated display lines and converts between GBK and wide strings.
 * All lines share one buffer, and m_starts holds their offsets, which stay valid when the buffer
 * grows. Pointers from GetLine do not, so they must not be kept across Split, Append or Clear.
 */
#include "quotaris/services/TextLines.h"

#include <cstring>

#include "platform/Conversions.h"

void CTextLines::Clear()
{
    m_buffer.clear();
    m_starts.clear();
}

// "A\tB\nC" is stored as "A", four spaces, "B", zero, "C", zero, with starts 0 and 7. Carriage
// returns are dropped, and blank lines are kept.
void CTextLines::Split(const unsigned char* text, size_t length)
{
    Clear();
    if (text == nullptr)
        length = 0;
    m_buffer.reserve(length + length / 8 + 16);
    int column = 0;
    bool inCharacter = false;
    bool lineHasText = false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c == 0x09) {
            m_buffer.append(4, ' ');
            column += 4;
            lineHasText = true;
        } else if (c == 0x0A) {
            m_buffer.push_back('\0');
            column = 0;
            lineHasText = false;
        } else if (c == 0x0D) {
        } else {
            // Control bytes become dots, zero bytes included, so a zero in the buffer always marks
            // a line end.
            m_buffer.push_back(c < 0x20 ? '.' : char(c));
            ++column;
            lineHasText = true;
        }
        // A byte above 0xA0 opens (or closes) a double-byte character, which is never cut.
        inCharacter = c > 0xA0 ? !inCharacter : false;
        // A double-byte character begun in the last column is finished first, making that line one
        // byte longer than kColumns.
        if (!inCharacter && column >= kColumns) {
            m_buffer.push_back('\0');
            column = 0;
            lineHasText = false;
        }
    }
    // Closes an unfinished last line; text ending in a line feed gains no extra empty one.
    if (lineHasText)
        m_buffer.push_back('\0');
    uint32_t start = 0;
    for (uint32_t i = 0; i < m_buffer.size(); ++i) {
        if (m_buffer[i] == '\0') {
            m_starts.push_back(start);
            start = i + 1;
        }
    }
}

// Adds the text as a single line, without wrapping or replacing control bytes.
void CTextLines::Append(const char* line)
{
    m_starts.push_back((uint32_t)m_buffer.size());
    m_buffer.append(line);
    m_buffer.push_back('\0');
}

const char* CTextLines::GetLine(int i) const
{
    if (i < 0 || i >= (int)m_starts.size())
        return nullptr;
    return m_buffer.data() + m_starts[(size_t)i];
}

CString GbkToWide(const char* text, int length)
{
    if (text == nullptr)
        return CString();
    // A negative length means the text is zero-terminated.
    if (length < 0)
        length = (int)strlen(text);
    if (length == 0)
        return CString();
    // One wide unit per input byte is enough, as no GBK character yields more units than it has
    // bytes.
    std::u16string out((size_t)length + 1, u'\0');
    const int n = MultiByteToWideChar(936, 0, text, length, out.data(), length + 1);
    out.resize(n > 0 ? (size_t)n : 0);
    return CString(out.c_str());
}

CStringA WideToGbk(const CString& text)
{
    // The first call only measures. The explicit length keeps the terminator out of the count.
    const int n = WideCharToMultiByte(936, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return CStringA();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(936, 0, text, text.GetLength(), out.data(), n, nullptr, nullptr);
    return CStringA(out.c_str());
}
