#pragma once
// "local.log": every update run's texts as UTF-16 LE without a byte-order mark, each entry
// "[U][stamp]:\r\n text \r\n" with the stamp "%Y/%m/%d %H:%M:%S". Shared by the dialog and
// "Update.exe".
#include <string>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"

PATCHWELL_API CString LocalLogEntry(const CString& text);
// Appends bytes to a UTF-16 log on disk (native path); false when it cannot be written.
PATCHWELL_API bool AppendLocalLog(const std::string& path, const CString& text);
