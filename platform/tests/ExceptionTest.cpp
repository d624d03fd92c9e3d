/*
 * Checks the exception classes: what is thrown, how a handler for the base pointer identifies and
 * frees it, and how Win32 and errno codes become CFileException causes. Exceptions travel as heap
 * pointers, so each handler here ends by calling Delete() on what it caught. Objects built as
 * locals are passed by address or queried directly, and the one that does receive Delete() has its
 * auto-delete flag cleared first. Message() fetches texts through the same GetErrorMessage call
 * that another test tries with tiny buffers.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Exceptions.h"

namespace {

// The program's own exception class is a plain derived class thrown the same way.
class CMyException : public CException
{};

// nMax must not exceed the 256 characters of the local buffer, because GetErrorMessage is told
// nMax and not the real size.
CString Message(const CException* e, UINT nMax = 256)
{
    // The question mark makes a call that writes nothing visible: the result would be "?" instead
    // of an empty string.
    WCHAR buf[256] = {u'?'};
    e->GetErrorMessage(buf, nMax);
    return CString(buf);
}

} // namespace

TEST(Exceptions, ThrownAsPointersAndCaughtByBase)
{
    struct Case
    {
        // Lambdas without captures convert to this plain function pointer.
        void (*thrower)();
        CRuntimeClass* cls;
    } cases[] = {
        {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
        {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
        {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
        {[] { AfxThrowFileException(CFileException::diskFull, 112, u"a.dat"); }, RUNTIME_CLASS(CFileException)},
        {[] { AfxThrowArchiveException(CArchiveException::endOfFile); }, RUNTIME_CLASS(CArchiveException)},
        {[] { AfxThrowOleException(E_FAIL); }, RUNTIME_CLASS(COleException)},
    };
    for (const Case& c : cases) {
        bool caught = false;
        try {
            c.thrower();
        } catch (CException* e) {
            caught = true;
            // Comparing the class pointers demands the exact class; a base or derived class would
            // fail here, although the handler would catch it.
            EXPECT_EQ(e->GetRuntimeClass(), c.cls);
            e->Delete(); // ASan reports a leak or a double free here
        }
        // Checked outside the handler, so a thrower that simply returns fails the test instead of
        // passing unnoticed.
        EXPECT_TRUE(caught) << c.cls->m_lpszClassName;
    }

    try {
        throw new CMyException;
    } catch (CException* e) {
        // Starts non-empty so that the check for a zero first character proves the call ended the
        // string itself.
        WCHAR buf[8] = {u'x'};
        EXPECT_FALSE(e->GetErrorMessage(buf, 8)); // the base class has no text
        EXPECT_EQ(buf[0], 0);
        e->Delete();
    }
}

TEST(Exceptions, StackExceptionSurvivesDelete)
{
    CFileException onStack(CFileException::badPath);
    // With the flag set, Delete() would free memory that belongs to the stack.
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete();
    EXPECT_EQ(onStack.m_cause, CFileException::badPath);
}

TEST(Exceptions, FileCausesFromOsErrorsAndErrno)
{
    struct Case
    {
        LONG win32;
        // A value of -1 means the Win32 code has no errno counterpart in this table, so only the
        // first conversion is checked. The 9999 row stands for codes unknown to both conversions,
        // which fall back to genericException.
        int errnoValue;
        int cause;
    } cases[] = {
        {2, ENOENT, CFileException::fileNotFound},     {3, ENOTDIR, CFileException::badPath},
        {4, EMFILE, CFileException::tooManyOpenFiles}, {5, EACCES, CFileException::accessDenied},
        {6, EBADF, CFileException::invalidFile},       {32, ETXTBSY, CFileException::sharingViolation},
        {33, EAGAIN, CFileException::lockViolation},   {112, ENOSPC, CFileException::diskFull},
        {38, -1, CFileException::endOfFile},           {9999, 9999, CFileException::genericException},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileException::OsErrorToException(c.win32), c.cause) << c.win32;
        if (c.errnoValue >= 0) {
            EXPECT_EQ(CFileException::ErrnoToException(c.errnoValue), c.cause) << c.errnoValue;
        }
    }

    try {
        CFileException::ThrowErrno(ENOENT, u"Data\\List\\sh.dat");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ENOENT);
        EXPECT_EQ(e->m_strFileName, CString(u"Data\\List\\sh.dat"));
        CString text = Message(e);
        EXPECT_NE(text.Find(u"sh.dat"), -1);
        e->Delete();
    }
}

TEST(Exceptions, ErrorMessageIsCutToTheBuffer)
{
    CInvalidArgException e(FALSE);
    WCHAR buf[6];
    // Starts at a value other than 0 so that the check below shows the help context was written.
    UINT help = 77;
    EXPECT_TRUE(e.GetErrorMessage(buf, 6, &help));
    EXPECT_EQ(help, 0u);
    // Six characters of room hold five of text and the terminator.
    EXPECT_EQ(CString(buf).GetLength(), 5);
    EXPECT_TRUE(e.GetErrorMessage(nullptr, 0)); // nothing written, still an error with a text
}

TEST(Exceptions, OleProcessMapsKinds)
{
    COleException ole(E_INVALIDARG);
    CMemoryException mem(FALSE);
    CInvalidArgException arg(FALSE);
    CFileException file;
    EXPECT_EQ(COleException::Process(&ole), E_INVALIDARG);
    EXPECT_EQ(COleException::Process(&mem), E_OUTOFMEMORY);
    EXPECT_EQ(COleException::Process(&arg), E_INVALIDARG);
    // A file exception has no code of its own in this mapping and ends as E_UNEXPECTED.
    EXPECT_EQ(COleException::Process(&file), E_UNEXPECTED);
    // E_INVALIDARG is 0x80070057, and the text carries the code as hex digits.
    EXPECT_NE(Message(&ole).Find(u"80070057"), -1);
}
