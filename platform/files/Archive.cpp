/*
 * Moves values, strings and object graphs between memory and a CFile through one buffer, in a
 * direction fixed at construction. Storing fills the buffer and Flush writes it out; loading
 * refills it as Read drains it. On top of this lie strings and counts whose lengths widen by
 * escape values, and a numbering of classes and objects that writer and reader build up in the
 * same order, so that a repeated object is stored as a number. Once Close or Abort has dropped the
 * file, further reads and writes throw.
 */
#include "platform/Archive.h"

#include <cstring>
#include <string>

#include "platform/Log.h"
#include "platform/files/Gbk.h"

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Announces a DWORD tag, so index 0x7FFF itself must use the long form; as a class its short form
// would be 0xFFFF, the new-class tag.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
constexpr UINT kVersionableSchema = 0x80000000u;
constexpr WORD kMaxClassName = 64;

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf) : m_pFile(pFile), m_nMode(nMode)
{
    m_size = UINT(nBufSize < 128 ? 128 : nBufSize);
    // A caller's buffer is used in place and must outlive the archive; one under 128 bytes is
    // passed over for the archive's own.
    if (lpBuf && nBufSize >= 128) {
        m_start = static_cast<BYTE*>(lpBuf);
    } else {
        m_ownBuffer.resize(m_size);
        m_start = m_ownBuffer.data();
    }
    m_cur = m_start;
    // When loading, m_max ends the bytes read so far, here none; when storing, it ends the buffer.
    m_max = IsLoading() ? m_start : m_start + m_size;
    m_loaded.push_back({nullptr, nullptr, 0}); // number 0 is null
}

CArchive::~CArchive()
{
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        // An exception leaving a destructor would end the program. Code that must know whether the
        // last write worked has to call Close itself.
        try {
            Close();
        } catch (CException* e) {
            QvLog("archive: closing in the destructor failed");
            e->Delete();
        }
    }
}

void CArchive::Throw(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckStoring() const
{
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

// Read calls this with needed below m_size, so there is room for it. One file read may return less
// than asked, hence the loop; at the end of the file it stops and leaves Read to return short.
void CArchive::FillBuffer(UINT needed)
{
    // Keep what is left and read behind it.
    size_t left = size_t(m_max - m_cur);
    if (left && m_cur != m_start)
        memmove(m_start, m_cur, left);
    m_cur = m_start;
    m_max = m_start + left;
    while (size_t(m_max - m_start) < needed) {
        UINT got = m_pFile->Read(m_max, UINT(m_size - (m_max - m_start)));
        if (got == 0)
            break;
        m_max += got;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    if (nMax == 0)
        return 0;
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    UINT take = UINT(std::min<size_t>(nMax, size_t(m_max - m_cur)));
    memcpy(out, m_cur, take);
    m_cur += take;
    done += take;
    if (done == nMax)
        return done;
    // Large reads go straight to the file; small ones refill the buffer.
    UINT rest = nMax - done;
    // The buffer has just been drained, so the file stands exactly at the next byte wanted and can
    // be read directly.
    if (rest >= m_size) {
        while (done < nMax) {
            UINT got = m_pFile->Read(out + done, nMax - done);
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }
    FillBuffer(rest);
    take = UINT(std::min<size_t>(rest, size_t(m_max - m_cur)));
    memcpy(out + done, m_cur, take);
    m_cur += take;
    return done + take;
}

void CArchive::ReadExactly(void* p, UINT n)
{
    if (Read(p, n) != n)
        Throw(CArchiveException::endOfFile);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        UINT room = UINT(m_max - m_cur);
        if (room == 0) {
            Flush();
            room = UINT(m_max - m_cur);
            // Flushing first keeps the bytes in order. With a 4096-byte buffer of which 96 are
            // free, a write of 5000 copies 96, flushes, and sends 4904 straight to the file.
            if (nMax >= m_size) {
                m_pFile->Write(in, nMax);
                return;
            }
        }
        UINT take = std::min(room, nMax);
        memcpy(m_cur, in, take);
        m_cur += take;
        in += take;
        nMax -= take;
    }
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        if (m_cur != m_start)
            m_pFile->Write(m_start, UINT(m_cur - m_start));
        m_cur = m_start;
    } else if (m_cur != m_max) {
        // The buffer took more from the file than was used; stepping back by the unread bytes puts
        // the file where the archive's reader stands.
        m_pFile->Seek(-LONGLONG(m_max - m_cur), CFile::current);
        m_cur = m_max = m_start;
    }
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

// Drops unwritten bytes and, when loading, leaves the file position where the buffering put it.
void CArchive::Abort()
{
    m_cur = m_start;
    m_max = IsLoading() ? m_start : m_start + m_size;
    m_pFile = nullptr;
}

// Adds the bytes read ahead into the buffer to those left in the file. Needs an attached file.
ULONGLONG CArchive::Remaining() const
{
    ULONGLONG inFile = 0;
    ULONGLONG length = m_pFile->GetLength(), position = m_pFile->GetPosition();
    if (length > position)
        inFile = length - position;
    return inFile + ULONGLONG(m_max - m_cur);
}

void CArchive::CheckRemaining(ULONGLONG bytes) const
{
    if (bytes > Remaining())
        Throw(CArchiveException::endOfFile);
}

CArchive& CArchive::operator>>(bool& b)
{
    // Read as a byte, since a bool must not hold anything but 0 or 1; a non-zero value counts as
    // true.
    BYTE v;
    Get(v);
    b = v != 0;
    return *this;
}

CArchive& CArchive::operator>>(CTime& t)
{
    int64_t v;
    Get(v);
    t = CTime(__time64_t(v));
    return *this;
}

CArchive& CArchive::operator<<(const char16_t* s)
{
    WriteStringW(s ? s : u"", s ? std::char_traits<char16_t>::length(s) : 0);
    return *this;
}

CArchive& CArchive::operator<<(const char* s)
{
    WriteStringA(s ? s : "", s ? strlen(s) : 0);
    return *this;
}

// ---- strings ------------------------------------------------------------------------------------

namespace {

// Lengths up to 254 take one byte, and up to 65533 a WORD behind 0xFF: 300 goes out as 0xFF, 300.
// 0xFFFE is kept free because it marks a wide string, so 65534 already needs 0xFF, 0xFFFF and a
// DWORD.
void WriteLength(CArchive& ar, uint64_t n)
{
    if (n < 0xFF) {
        ar << BYTE(n);
    } else if (n < 0xFFFE) {
        ar << BYTE(0xFF) << WORD(n);
    } else if (n < 0xFFFFFFFFu) {
        ar << BYTE(0xFF) << WORD(0xFFFF) << DWORD(n);
    } else {
        ar << BYTE(0xFF) << WORD(0xFFFF) << DWORD(0xFFFFFFFFu) << ULONGLONG(n);
    }
}

} // namespace

// The wide marker comes first, then the length in characters, not bytes: two characters give the
// marker, 2, and four bytes of text.
void CArchive::WriteStringW(const char16_t* s, size_t length)
{
    *this << BYTE(0xFF) << WORD(0xFFFE);
    WriteLength(*this, length);
    Write(s, UINT(length * 2));
}

void CArchive::WriteStringA(const char* s, size_t length)
{
    WriteLength(*this, length);
    Write(s, UINT(length));
}

// Reads either kind of string and converts it to the kind asked for, so a CString can load what a
// CStringA stored and the reverse. A null target is skipped.
void CArchive::ReadAnyString(CString* wide, CStringA* narrow)
{
    size_t charSize = 1;
    uint64_t length;
    BYTE b;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        WORD w;
        *this >> w;
        bool done = false;
        if (w == 0xFFFE) {
            // The wide marker; the length follows in the same form.
            charSize = 2;
            *this >> b;
            if (b < 0xFF) {
                length = b;
                done = true;
            } else {
                *this >> w;
            }
        }
        if (!done) {
            if (w < 0xFFFF) {
                length = w;
            } else {
                DWORD d;
                *this >> d;
                if (d < 0xFFFFFFFFu) {
                    length = d;
                } else {
                    ULONGLONG q;
                    *this >> q;
                    length = q;
                }
            }
        }
    }
    // A length beyond the rest of the file is damage, not a reason to allocate.
    if (length > 0x7FFFFFFF / charSize)
        Throw(CArchiveException::endOfFile);
    // The cap above keeps this product within 31 bits, so it cannot overflow, and the length fits
    // the int that SetString takes.
    CheckRemaining(length * charSize);
    if (charSize == 2) {
        std::u16string text(size_t(length), u'\0');
        ReadExactly(text.data(), UINT(length * 2));
        if (wide)
            wide->SetString(text.data(), int(text.size()));
        if (narrow) {
            std::string bytes = qv::files::GbkFromUtf16(text);
            narrow->SetString(bytes.data(), int(bytes.size()));
        }
    } else {
        std::string bytes(size_t(length), '\0');
        ReadExactly(bytes.data(), UINT(length));
        if (narrow)
            narrow->SetString(bytes.data(), int(bytes.size()));
        if (wide) {
            std::u16string text = qv::files::Utf16FromGbk(bytes);
            wide->SetString(text.data(), int(text.size()));
        }
    }
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    ar.WriteStringW(s.GetString(), size_t(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    ar.ReadAnyString(&s, nullptr);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CStringA& s)
{
    ar.WriteStringA(s.GetString(), size_t(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CStringA& s)
{
    ar.ReadAnyString(nullptr, &s);
    return ar;
}

// Writes bare characters with neither length nor terminator; the caller supplies the line feed
// that ReadString looks for.
void CArchive::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
        Write(lpsz, UINT(std::char_traits<char16_t>::length(lpsz) * 2));
}

BOOL CArchive::ReadString(CString& rString)
{
    std::u16string line;
    char16_t c;
    bool any = false;
    while (Read(&c, 2) == 2) {
        any = true;
        if (c == u'\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    rString.SetString(line.data(), int(line.size()));
    // Tells an empty line (true, empty text) from the end of the data (false).
    return any;
}

LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    char16_t c;
    bool any = false;
    // nMax counts the terminator: with 4, the line abcdef arrives as abc and then def.
    while (n + 1 < nMax && Read(&c, 2) == 2) {
        any = true;
        if (c == u'\n')
            break;
        lpsz[n++] = c;
    }
    if (n > 0 && lpsz[n - 1] == u'\r')
        --n;
    lpsz[n] = 0;
    return any ? lpsz : nullptr;
}

// ---- counts, classes and objects ------------------------------------------------------------------

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 0xFFFF is the escape, so 65534 fits a WORD while 65535 is written as 0xFFFF and a DWORD.
    if (dwCount < 0xFFFF) {
        *this << WORD(dwCount);
    } else {
        *this << WORD(0xFFFF);
        if (dwCount < 0xFFFFFFFFu) {
            *this << DWORD(dwCount);
        } else {
            *this << DWORD(0xFFFFFFFFu) << ULONGLONG(dwCount);
        }
    }
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFFu)
        return d;
    ULONGLONG q;
    *this >> q;
    return DWORD_PTR(q);
}

// Yields the schema once: a second call with no class read in between gets UINT(-1).
UINT CArchive::GetObjectSchema()
{
    UINT s = m_nObjectSchema;
    m_nObjectSchema = UINT(-1);
    return s;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef || pClassRef->m_wSchema == 0xFFFF) {
        QvLog("archive: class %s is not serial", pClassRef ? pClassRef->m_lpszClassName : "(null)");
        Throw(CArchiveException::badClass);
    }
    auto it = m_stored.find(pClassRef);
    if (it != m_stored.end()) {
        DWORD index = it->second;
        if (index < kBigObjectTag) {
            *this << WORD(kClassTag | index);
        } else {
            *this << kBigObjectTag << DWORD(kBigClassTag | index);
        }
        return;
    }
    WORD len = WORD(strlen(pClassRef->m_lpszClassName));
    *this << kNewClassTag << WORD(pClassRef->m_wSchema) << len;
    Write(pClassRef->m_lpszClassName, len);
    // Classes and objects share one numbering from 1, as 0 is null. Two plain objects of one new
    // class give class 1, first object 2 and second object 3; the second writes 0x8001 for its
    // class, and storing the first again writes just 2.
    DWORD index = DWORD(m_stored.size() + 1);
    if (index > kMaxMapCount)
        Throw(CArchiveException::badIndex);
    m_stored.emplace(pClassRef, index);
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    auto it = m_stored.find(pOb);
    if (it != m_stored.end()) {
        DWORD index = it->second;
        if (index < kBigObjectTag) {
            *this << WORD(index);
        } else {
            *this << kBigObjectTag << DWORD(index);
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    DWORD index = DWORD(m_stored.size() + 1);
    if (index > kMaxMapCount)
        Throw(CArchiveException::badIndex);
    // Entered before Serialize, so that an object reaching itself through its members is stored as
    // a number instead of recursing without end. The address is the key, so the object must stay
    // alive while the archive is being written.
    m_stored.emplace(pOb, index);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::LoadClass(UINT* pSchema)
{
    WORD schema, len;
    *this >> schema >> len;
    if (len == 0 || len > kMaxClassName)
        Throw(CArchiveException::badClass);
    char name[kMaxClassName + 1] = {};
    ReadExactly(name, len);
    CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (!cls) {
        QvLog("archive: unknown class %s", name);
        Throw(CArchiveException::badClass);
    }
    // Schema 3 in the program and 2 in the archive throw, unless the class is versionable; its
    // Serialize can then branch on GetObjectSchema.
    if ((cls->m_wSchema & ~kVersionableSchema) != schema && !(cls->m_wSchema & kVersionableSchema)) {
        QvLog("archive: class %s has schema %u, the archive %u", name, cls->m_wSchema, schema);
        Throw(CArchiveException::badSchema);
    }
    *pSchema = schema;
    return cls;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    WORD tag;
    *this >> tag;
    DWORD obTag;
    if (tag == kBigObjectTag) {
        *this >> obTag;
    } else {
        // Widens the short form to the long one by moving the class bit to the top: 0x8001 becomes
        // 0x80000001, while object tag 2 stays 2.
        obTag = (DWORD(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    CRuntimeClass* cls;
    UINT schema;
    if (tag == kNewClassTag) {
        cls = LoadClass(&schema);
        if (m_loaded.size() > kMaxMapCount)
            Throw(CArchiveException::badIndex);
        m_loaded.push_back({cls, nullptr, schema});
    } else if (!(obTag & kBigClassTag)) {
        // Not a class: a reference to an object (or null).
        if (pObTag)
            *pObTag = obTag;
        return nullptr;
    } else {
        DWORD index = obTag & ~kBigClassTag;
        // The number must name a class entry already read; 0 or the number of an object is
        // refused.
        if (index == 0 || index >= m_loaded.size() || !m_loaded[index].cls || m_loaded[index].object)
            Throw(CArchiveException::badIndex);
        cls = m_loaded[index].cls;
        schema = m_loaded[index].schema;
    }
    if (pClassRefRequested && !cls->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    if (pSchema)
        *pSchema = schema;
    else
        m_nObjectSchema = schema;
    if (pObTag)
        *pObTag = obTag;
    return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef, &m_nObjectSchema);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    CheckLoading();
    UINT schema;
    DWORD obTag;
    CRuntimeClass* cls = ReadClass(pClassRefRequested, &schema, &obTag);
    if (!cls) {
        if (obTag == 0)
            return nullptr;
        // Also refuses an object whose reading failed, since its entry was set back to null.
        if (obTag >= m_loaded.size() || !m_loaded[obTag].object)
            Throw(CArchiveException::badIndex);
        CObject* pOb = m_loaded[obTag].object;
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        // This is the pointer handed out before, so a caller must not delete it once per
        // reference.
        return pOb;
    }
    CObject* pOb = cls->CreateObject();
    if (!pOb)
        Throw(CArchiveException::badClass);
    if (m_loaded.size() > kMaxMapCount) {
        delete pOb;
        Throw(CArchiveException::badIndex);
    }
    size_t mine = m_loaded.size();
    // Registered before Serialize, in the same order as WriteObject, so references from inside the
    // object find it while it is still partly read.
    m_loaded.push_back({nullptr, pOb, 0});
    // Nested objects come through here too and set their own schema, so the outer one's is put
    // back afterwards.
    UINT saved = m_nObjectSchema;
    m_nObjectSchema = schema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The half-read object is not handed out; references to it would dangle.
        m_loaded[mine].object = nullptr;
        delete pOb;
        throw;
    }
    m_nObjectSchema = saved;
    return pOb;
}
