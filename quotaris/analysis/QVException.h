#pragma once
// The program's exception for malformed saved state: thrown by the chart panes' restore and
// caught by the K-line unit, which then stops restoring.
#include "platform/Exceptions.h"

class CQVException : public CException
{
public:
    explicit CQVException(const CString& text) : CException(TRUE), m_strText(text) {}
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT = nullptr) const override
    {
        if (!error || maxError == 0)
            return FALSE;
        const int n = m_strText.GetLength() < int(maxError) - 1 ? m_strText.GetLength() : int(maxError) - 1;
        for (int i = 0; i < n; ++i)
            error[i] = m_strText[i];
        error[n] = 0;
        return TRUE;
    }
    CString m_strText;
};

// Throws a heap CQVException, as the class library's exceptions are thrown.
[[noreturn]] inline void ThrowQVException(const CString& text) { throw new CQVException(text); }
