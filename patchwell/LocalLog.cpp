/*
 * Formats a stamped log entry and appends it to a file as UTF-16 LE bytes.
 */
#include "patchwell/LocalLog.h"

#include <cstdio>
#include <ctime>

CString LocalLogEntry(const CString& text)
{
    char stamp[128] = {};
    std::time_t now = std::time(nullptr);
    std::tm local {};
    // Without a usable time the stamp is empty and the entry starts with "[U][]:".
    if (!localtime_r(&now, &local) || std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local) == 0)
        stamp[0] = 0;
    CString entry;
    entry.Format(u"[U][%S]:\r\n%s\r\n", stamp, text.GetString());
    return entry;
}

bool AppendLocalLog(const std::string& path, const CString& text)
{
    CString entry = LocalLogEntry(text);
    std::string bytes;
    bytes.reserve(size_t(entry.GetLength()) * 2);
    for (int i = 0; i < entry.GetLength(); ++i) {
        // Low byte first: 0x5347 is written as 47 53.
        bytes.push_back(char(entry[i] & 0xff));
        bytes.push_back(char(entry[i] >> 8));
    }
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
