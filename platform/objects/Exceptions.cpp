/*
 * Builds the exception classes, the texts they report and the AfxThrow functions that raise them.
 * Each throw hands a pointer to the catcher, who ends its life with Delete(). Operating-system
 * failures enter through ThrowOsError or ThrowErrno, which map the number to a cause before
 * throwing. The GetErrorMessage overrides choose a text and let CopyText deal with the caller's
 * buffer. COleException::Process goes the other way and turns a caught exception into a status
 * code, relying on the runtime class links set up by the macros.
 */
#include "platform/Exceptions.h"

#include <cerrno>
#include <new>

// The second argument is the direct base, and IsKindOf walks these links. A wrong base here would
// make COleException::Process pick another code.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

// Returns whether there is a text at all, not whether it fitted: a text cut short still gives
// TRUE. A null or empty text gives FALSE and, if there is a buffer, leaves an empty string in it.
BOOL CopyText(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext, const WCHAR* text)
{
    // Done before the buffer check, so the caller's help context is set on each path.
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return text && *text;
    UINT i = 0;
    // i + 1 keeps one place free for the terminator. With nMaxError 4, "Disk" is stored as "Dis"
    // plus the zero; with nMaxError 1 only the zero is written.
    for (; text && text[i] && i + 1 < nMaxError; ++i)
        lpszError[i] = text[i];
    lpszError[i] = 0;
    return text && *text;
}

// Gives "what: name", or "what" alone when the name is empty, so that no colon is left hanging.
CString WithName(const WCHAR* what, const CString& name)
{
    CString s(what);
    if (!name.IsEmpty()) {
        s += u": ";
        s += name;
    }
    return s;
}

} // namespace

// Self-deletion is the default, which fits objects made with new. A static or stack object must be
// built with FALSE, or Delete() would free memory that did not come from the heap.
CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() = default;

// The catcher calls this instead of delete, because it cannot tell a heap object from a shared
// one. The pointer must not be used afterwards.
void CException::Delete()
{
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // The base class has no text, but the buffer still ends up as a terminated empty string.
    CopyText(lpszError, nMaxError, pnHelpContext, u"");
    return FALSE;
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyText(lpszError, nMaxError, pnHelpContext, Text());
}

LPCTSTR CSimpleException::Text() const { return u"An unknown error occurred."; }
LPCTSTR CMemoryException::Text() const { return u"Out of memory."; }
LPCTSTR CInvalidArgException::Text() const { return u"An invalid argument was encountered."; }
LPCTSTR CNotSupportedException::Text() const { return u"The operation is not supported."; }

// A null name is stored as an empty string, which WithName later reads as "no name to show".
CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName ? lpszArchiveName : u"")
{}

// Reduces a Win32 error code to one of the causes. Several codes share a cause, for example 39 and
// 112 both become diskFull, so the exact code survives only in m_lOsError. A code not listed
// becomes genericException.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case 0: return none;
    case 2: return fileNotFound;      // ERROR_FILE_NOT_FOUND
    case 3: return badPath;           // ERROR_PATH_NOT_FOUND
    case 4: return tooManyOpenFiles;  // ERROR_TOO_MANY_OPEN_FILES
    case 5: return accessDenied;      // ERROR_ACCESS_DENIED
    case 6: return invalidFile;       // ERROR_INVALID_HANDLE
    case 12: return accessDenied;     // ERROR_INVALID_ACCESS
    case 15: return badPath;          // ERROR_INVALID_DRIVE
    case 16: return removeCurrentDir; // ERROR_CURRENT_DIRECTORY
    case 19: return accessDenied;     // ERROR_WRITE_PROTECT
    case 25: return badSeek;          // ERROR_SEEK
    case 29:
    case 30:
    case 31: return hardIO;           // ERROR_WRITE_FAULT, READ_FAULT, GEN_FAILURE
    case 32: return sharingViolation; // ERROR_SHARING_VIOLATION
    case 33: return lockViolation;    // ERROR_LOCK_VIOLATION
    case 36: return sharingViolation; // ERROR_SHARING_BUFFER_EXCEEDED
    case 38: return endOfFile;        // ERROR_HANDLE_EOF
    case 39:
    case 112: return diskFull; // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL
    case 80:
    case 183: return accessDenied; // ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS
    case 82: return directoryFull; // ERROR_CANNOT_MAKE
    case 123:
    case 161:
    case 206: return badPath;          // INVALID_NAME, BAD_PATHNAME, FILENAME_EXCED_RANGE
    case 131: return badSeek;          // ERROR_NEGATIVE_SEEK
    case 145: return removeCurrentDir; // ERROR_DIR_NOT_EMPTY
    case 158: return lockViolation;    // ERROR_NOT_LOCKED
    default: return genericException;
    }
}

// The errno counterpart of OsErrorToException. It keeps the same grouping where both sides have
// the case: EEXIST is accessDenied like codes 80 and 183, and ENOTEMPTY is removeCurrentDir like
// 145.
int CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY:
    case EBUSY: return removeCurrentDir;
    case EMLINK: return directoryFull;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY: return sharingViolation;
    // EAGAIN is what a non-blocking lock request returns when another process holds the lock,
    // hence its place beside the lock errors.
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The exception then carries the errno value in m_lOsError, so that number must not be read as a
// Win32 code.
void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Indexed by m_cause, so the order must follow the numeric values of the causes. Cause 2 with
    // the name a.txt gives "The file could not be found: a.txt".
    static const WCHAR* const texts[] = {
        u"No error occurred",
        u"An unspecified error occurred while accessing a file",
        u"The file could not be found",
        u"All or part of the path is invalid",
        u"Too many files are open",
        u"Access to the file was denied",
        u"An invalid file handle was used",
        u"The current working folder cannot be removed",
        u"There are no more entries in the folder",
        u"An error occurred while setting the file pointer",
        u"A hardware error occurred while accessing the file",
        u"A sharing violation occurred while accessing the file",
        u"A locking violation occurred while accessing the file",
        u"The disk is full",
        u"The end of the file was reached unexpectedly",
    };
    // A cause outside the table, negative ones included, gets the unspecified text at index 1
    // instead of reading past the array.
    const WCHAR* what = (m_cause >= 0 && m_cause < (int)_countof(texts)) ? texts[m_cause] : texts[1];
    // The string made by WithName lives until the end of this statement, long enough for CopyText
    // to copy from it.
    return CopyText(lpszError, nMaxError, pnHelpContext, WithName(what, m_strFileName).GetString());
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName ? lpszArchiveName : u"")
{}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Also indexed by the cause, with the unspecified text at index 1 as the fallback.
    static const WCHAR* const texts[] = {
        u"No error occurred",
        u"An unexpected error occurred while reading or writing an archive",
        u"An attempt was made to write to an archive opened for loading",
        u"The end of the archive was reached unexpectedly",
        u"An attempt was made to read from an archive opened for storing",
        u"The archive has an invalid format",
        u"The archive holds an object of an unexpected class",
        u"The archive holds an object of an incompatible version",
        u"The archive buffer is full",
    };
    const WCHAR* what = (m_cause >= 0 && m_cause < (int)_countof(texts)) ? texts[m_cause] : texts[1];
    return CopyText(lpszError, nMaxError, pnHelpContext, WithName(what, m_strFileName).GetString());
}

COleException::COleException(SCODE sc) : m_sc(sc) {}

// An OLE exception passes on its own code; the other known classes map to a fixed one. Anything
// else, such as a CFileException, and a null pointer give E_UNEXPECTED.
SCODE COleException::Process(const CException* pAnyException)
{
    if (!pAnyException)
        return E_UNEXPECTED;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
        return static_cast<const COleException*>(pAnyException)->m_sc;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return E_OUTOFMEMORY;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException)))
        return E_INVALIDARG;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException)))
        return E_NOTIMPL;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    const WCHAR* what;
    // The case labels have the top bit set, so the code is compared as an unsigned value.
    switch ((uint32_t)m_sc) {
    case 0x80004005u: what = u"Unspecified error"; break;
    case 0x80070057u: what = u"One or more arguments are invalid"; break;
    case 0x8007000Eu: what = u"Out of memory"; break;
    case 0x80004001u: what = u"Not implemented"; break;
    default: what = u"An OLE error occurred"; break;
    }
    CString s(what);
    static const char hex[] = "0123456789ABCDEF";
    s += u" (0x";
    // Goes from the highest four bits to the lowest, so eight digits are written and leading zeros
    // stay. 0x80004005 gives "Unspecified error (0x80004005)".
    for (int shift = 28; shift >= 0; shift -= 4)
        s += (WCHAR)hex[((uint32_t)m_sc >> shift) & 0xF];
    s += u")";
    return CopyText(lpszError, nMaxError, pnHelpContext, s.GetString());
}

void AfxThrowMemoryException()
{
    // Allocating while memory runs out may itself fail: fall back to a shared instance that
    // Delete() leaves alone.
    static CMemoryException shared(FALSE);
    // The nothrow form returns null on failure instead of raising std::bad_alloc from within this
    // function.
    CMemoryException* e = new (std::nothrow) CMemoryException;
    throw e ? e : &shared;
}

// Thrown by pointer, so a handler catches CException* or a derived pointer and must call Delete()
// once done.
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }
