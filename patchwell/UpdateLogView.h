#pragma once
// What "UpdateLog.exe" shows: the release notes file named on its command line, read-only.
#include <string>

#include "patchwell/PatchwellApi.h"
#include "platform/Dialog.h"

enum
{
    UPDATE_LOG_SHOWN = 0,
    UPDATE_LOG_UNREADABLE = 3,
    UPDATE_LOG_TOO_LARGE = 4,
    UPDATE_LOG_LIMIT = 1 << 20, // bytes
    IDD_UPDATE_LOG = 103,
};

// Reads the notes (a path in either slash form): UTF-16 with a byte-order mark, UTF-8, or text of
// the ANSI code page, with line breaks made "\r\n". UPDATE_LOG_SHOWN, or why not.
PATCHWELL_API int ReadUpdateLog(const std::string& path, CString& text);

// The notes in a read-only edit box (1000) with an OK button.
class PATCHWELL_API CUpdateLogDlg : public CDialog
{
public:
    explicit CUpdateLogDlg(const CString& text);
    BOOL OnInitDialog() override;

private:
    CString m_text;
};
