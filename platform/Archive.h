#pragma once
// The class library's archive: typed little-endian values over a CFile, through a buffer.
//
// Widths: BYTE, char, bool and signed char 1 byte; WORD, short and WCHAR 2; int, UINT, LONG, DWORD
// and float 4; double, LONGLONG and ULONGLONG 8 (here `long` is 64-bit and is LONGLONG, so stored
// 32-bit fields are written as LONG or int); CTime 8 (seconds since 1970).
//
// CString: a length prefix (one byte below 0xFF, else 0xFF and a WORD below 0xFFFE, else 0xFF,
// 0xFFFF and a DWORD) and the characters. A CString goes out wide, announced by 0xFF and the WORD
// 0xFFFE before the prefix; a string without that marker is narrow (GBK) and read back converted.
// CStringA goes out narrow.
//
// Objects: null is WORD 0; a new class is WORD 0xFFFF, WORD schema, WORD name length and the
// name; a class or object met before is its index (WORD, classes with 0x8000 set; 0x7FFF and a
// DWORD beyond), classes and objects numbered together from 1.
//
// A short read of a typed value throws CArchiveException*(endOfFile); so does a string or count
// longer than what is left in the file. File errors come as CFileException*.
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/AfxString.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/Object.h"
#include "platform/Time.h"

class CDocument;

class PLATFORM_API CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_cur == m_max; }
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes: Read answers how many it got (fewer only at the end of the file).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: writes the buffer to the file. Loading: gives the file back what was read ahead.
    void Flush();
    void Close();
    void Abort();

    // Lines of UTF-16 text without a length ("\r\n" ended when written by the program).
    void WriteString(LPCTSTR lpsz);
    BOOL ReadString(CString& rString);
    LPTSTR ReadString(LPTSTR lpsz, UINT nMax);

    void WriteObject(const CObject* pOb);
    // Throws CArchiveException* badClass when the object is not of the requested class (or a
    // class derived from it), badIndex for a reference to nothing read.
    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // The schema of the class of the object being read (then (UINT)-1 until the next object).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // WORD below 0xFFFF, else 0xFFFF and a DWORD (and 0xFFFFFFFF and a QWORD beyond).
    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    CArchive& operator<<(BYTE b) { return Put(b); }
    CArchive& operator<<(WORD w) { return Put(w); }
    CArchive& operator<<(int i) { return Put(i); }
    CArchive& operator<<(UINT u) { return Put(u); }
    CArchive& operator<<(LONGLONG l) { return Put(l); }
    CArchive& operator<<(ULONGLONG u) { return Put(u); }
    CArchive& operator<<(long long l) { return Put(int64_t(l)); }
    CArchive& operator<<(unsigned long long u) { return Put(uint64_t(u)); }
    CArchive& operator<<(short s) { return Put(s); }
    CArchive& operator<<(char c) { return Put(c); }
    CArchive& operator<<(signed char c) { return Put(c); }
    CArchive& operator<<(bool b) { return Put(BYTE(b ? 1 : 0)); }
    CArchive& operator<<(char16_t c) { return Put(c); }
    CArchive& operator<<(float f) { return Put(f); }
    CArchive& operator<<(double d) { return Put(d); }
    CArchive& operator<<(const CTime& t) { return Put(int64_t(t.GetTime())); }
    // A literal goes out as a CString (wide) or a CStringA (narrow) would.
    CArchive& operator<<(const char16_t* s);
    CArchive& operator<<(const char* s);
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }

    CArchive& operator>>(BYTE& b) { return Get(b); }
    CArchive& operator>>(WORD& w) { return Get(w); }
    CArchive& operator>>(int& i) { return Get(i); }
    CArchive& operator>>(UINT& u) { return Get(u); }
    CArchive& operator>>(LONGLONG& l) { return Get(l); }
    CArchive& operator>>(ULONGLONG& u) { return Get(u); }
    CArchive& operator>>(long long& l) { return Get(l); }
    CArchive& operator>>(unsigned long long& u) { return Get(u); }
    CArchive& operator>>(short& s) { return Get(s); }
    CArchive& operator>>(char& c) { return Get(c); }
    CArchive& operator>>(signed char& c) { return Get(c); }
    CArchive& operator>>(bool& b);
    CArchive& operator>>(char16_t& c) { return Get(c); }
    CArchive& operator>>(float& f) { return Get(f); }
    CArchive& operator>>(double& d) { return Get(d); }
    CArchive& operator>>(CTime& t);
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }

    // The string forms (the header's comment); used by the CString operators.
    void WriteStringW(const char16_t* s, size_t length);
    void WriteStringA(const char* s, size_t length);
    // Reads either form into the wide or the narrow string, converting as needed.
    void ReadAnyString(CString* wide, CStringA* narrow);

    CDocument* m_pDocument = nullptr;

private:
    template <class T> CArchive& Put(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (size_t(m_max - m_cur) >= sizeof v && IsStoring()) {
            memcpy(m_cur, &v, sizeof v);
            m_cur += sizeof v;
        } else {
            Write(&v, sizeof v);
        }
        return *this;
    }
    template <class T> CArchive& Get(T& v)
    {
        if (size_t(m_max - m_cur) >= sizeof v && IsLoading()) {
            memcpy(&v, m_cur, sizeof v);
            m_cur += sizeof v;
        } else {
            ReadExactly(&v, sizeof v);
        }
        return *this;
    }
    void ReadExactly(void* p, UINT n);
    void FillBuffer(UINT needed);
    void CheckStoring() const;
    void CheckLoading() const;
    // The bytes still to come: the buffer's and the file's.
    ULONGLONG Remaining() const;
    void CheckRemaining(ULONGLONG bytes) const;
    CRuntimeClass* LoadClass(UINT* pSchema);
    [[noreturn]] void Throw(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_ownBuffer;
    BYTE* m_start;
    BYTE* m_cur;
    BYTE* m_max;
    UINT m_size;
    UINT m_nObjectSchema = UINT(-1);
    // Storing: what was written and its number. Loading: what each number stands for.
    std::unordered_map<const void*, DWORD> m_stored;
    struct Loaded
    {
        CRuntimeClass* cls;
        CObject* object;
        UINT schema;
    };
    std::vector<Loaded> m_loaded;
};

PLATFORM_API CArchive& operator<<(CArchive& ar, const CString& s);
PLATFORM_API CArchive& operator>>(CArchive& ar, CString& s);
PLATFORM_API CArchive& operator<<(CArchive& ar, const CStringA& s);
PLATFORM_API CArchive& operator>>(CArchive& ar, CStringA& s);

// Objects of a serial class: read back checking the class.
template <class T>
requires(std::is_base_of_v<CObject, T> && !std::is_same_v<T, CObject>) CArchive& operator>>(CArchive& ar, T*& pOb)
{
    pOb = static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
    return ar;
}

// Elements of the containers: raw bytes for plain records, each string by its own form.
template <class TYPE> void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    static_assert(std::is_trivially_copyable_v<TYPE>, "records with members of their own need their own form");
    if (nCount <= 0)
        return;
    size_t bytes = size_t(nCount) * sizeof(TYPE);
    if (ar.IsStoring()) {
        ar.Write(pElements, UINT(bytes));
    } else if (ar.Read(pElements, UINT(bytes)) != bytes) {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
}

template <> inline void SerializeElements<CString>(CArchive& ar, CString* pElements, INT_PTR nCount)
{
    for (INT_PTR i = 0; i < nCount; ++i) {
        if (ar.IsStoring())
            ar << pElements[i];
        else
            ar >> pElements[i];
    }
}
