/*
 * Adds line reading and GBK text to CFile by holding bytes read ahead in m_buffer, where
 * m_bufferPos marks the first byte the program has not used yet. FillBuffer appends chunks,
 * ReadLineBytes cuts raw lines out of them, and both ReadString forms turn those lines into
 * UTF-16. After a line read the CFile position can lie beyond the program's, so seeking, writing,
 * resizing and position queries must account for the unread bytes.
 */
#include "platform/File.h"
#include "platform/files/Gbk.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kChunk = 4096;
}

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    // Open reports failure through e, which is rethrown here because a constructor has no result
    // to return.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    DropReadBuffer();
    // Text mode applies unless typeBinary is given. Both mode bits are masked off below, so
    // CFile::Open never sees them.
    m_text = !(nOpenFlags & typeBinary);
    return CFile::Open(lpszFileName, nOpenFlags & ~UINT(typeText | typeBinary), pError);
}

void CStdioFile::DropReadBuffer()
{
    // The file's position is ahead of the program's by what was read ahead and not used.
    if (m_bufferPos < m_buffer.size() && m_hFile != hFileNull)
        CFile::Seek(-LONGLONG(m_buffer.size() - m_bufferPos), current);
    m_buffer.clear();
    m_bufferPos = 0;
}

int CStdioFile::FillBuffer()
{
    // Used bytes are dropped and unread ones move to the front, so only unread data is carried
    // over. A result of 0 means the file gave nothing more.
    m_buffer.erase(0, m_bufferPos);
    m_bufferPos = 0;
    size_t old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    UINT n = CFile::Read(m_buffer.data() + old, UINT(kChunk));
    m_buffer.resize(old + n);
    return int(n);
}

// The newline is consumed but not stored; hadNewline reports it. Bytes past maxBytes stay buffered
// for the next call. The result is false only when the file ends with nothing gathered, so a last
// line without a newline still counts.
bool CStdioFile::ReadLineBytes(std::string& line, bool& hadNewline, size_t maxBytes)
{
    line.clear();
    hadNewline = false;
    for (;;) {
        size_t nl = m_buffer.find('\n', m_bufferPos);
        size_t avail = (nl == std::string::npos ? m_buffer.size() : nl) - m_bufferPos;
        if (avail >= maxBytes) {
            line.append(m_buffer, m_bufferPos, maxBytes);
            m_bufferPos += maxBytes;
            return true;
        }
        if (nl != std::string::npos) {
            line.append(m_buffer, m_bufferPos, avail);
            m_bufferPos = nl + 1;
            hadNewline = true;
            return true;
        }
        line.append(m_buffer, m_bufferPos, avail);
        maxBytes -= avail;
        m_bufferPos = m_buffer.size();
        if (FillBuffer() == 0)
            return !line.empty();
    }
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool newline = false;
    rString.Empty();
    // An empty line returns TRUE with an empty string; only the end of the file gives FALSE.
    if (!ReadLineBytes(line, newline, std::string::npos))
        return FALSE;
    if (m_text && !line.empty() && line.back() == '\r')
        line.pop_back();
    std::u16string wide = qv::files::Utf16FromGbk(line);
    rString.SetString(wide.data(), int(wide.size()));
    return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    std::string line;
    bool newline = false;
    // A GBK character is at most two bytes: 2 (nMax - 1) bytes give at least nMax - 1 characters
    // or the line's end; the surplus goes back to the buffer.
    if (!ReadLineBytes(line, newline, size_t(nMax - 1) * 2)) {
        lpsz[0] = 0;
        return nullptr;
    }
    if (m_text && newline && !line.empty() && line.back() == '\r')
        line.pop_back();
    std::u16string wide = qv::files::Utf16FromGbk(line);
    if (newline)
        wide += u'\n';
    // With nMax 4 and "abcdef" buffered, six bytes are read, "abc" is kept, and "def" is inserted
    // before the unread bytes for the next call.
    if (wide.size() > nMax - 1) {
        // Give back the bytes of the characters that do not fit.
        std::u16string keep = wide.substr(0, nMax - 1);
        std::string used = qv::files::GbkFromUtf16(keep);
        std::string rest = line.substr(std::min(used.size(), line.size()));
        if (newline)
            rest += m_text ? "\r\n" : "\n";
        m_buffer.insert(m_bufferPos, rest);
        wide = keep;
    }
    std::copy(wide.begin(), wide.end(), lpsz);
    lpsz[wide.size()] = 0;
    return lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    std::u16string text(lpsz);
    // In text mode "a\nb" goes out as "a\r\nb"; this happens before the GBK conversion, and binary
    // mode writes the characters unchanged.
    if (m_text) {
        std::u16string converted;
        converted.reserve(text.size() + 8);
        for (char16_t c : text) {
            if (c == u'\n')
                converted += u'\r';
            converted += c;
        }
        text.swap(converted);
    }
    std::string bytes = qv::files::GbkFromUtf16(text);
    Write(bytes.data(), UINT(bytes.size()));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    // Buffered bytes come first, since the file already stands behind them. With 100 unread and
    // 300 wanted, 100 are copied and 200 read directly.
    UINT done = 0;
    size_t avail = m_buffer.size() - m_bufferPos;
    if (avail) {
        done = UINT(std::min<size_t>(avail, nCount));
        m_buffer.copy(static_cast<char*>(lpBuf), done, m_bufferPos);
        m_bufferPos += done;
    }
    if (done < nCount)
        done += CFile::Read(static_cast<char*>(lpBuf) + done, nCount - done);
    return done;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    DropReadBuffer();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // A relative offset counts from the program's position. With 4096 bytes read and 100 used,
    // Seek(10, current) becomes -3986 and lands at 110.
    if (nFrom == current)
        lOff -= LONGLONG(m_buffer.size() - m_bufferPos);
    m_buffer.clear();
    m_bufferPos = 0;
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (m_buffer.size() - m_bufferPos); }

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    DropReadBuffer();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() { CFile::Flush(); }

void CStdioFile::Close()
{
    // No seek back is needed here, as the file is being closed; clearing keeps old bytes from
    // reaching a file opened later.
    m_buffer.clear();
    m_bufferPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_buffer.clear();
    m_bufferPos = 0;
    CFile::Abort();
}
