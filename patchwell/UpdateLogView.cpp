/*
 * Loads a text file of undeclared encoding and shows it in a dialog. ReadUpdateLog refuses
 * oversized files, has Decode turn the bytes into text and evens out the line breaks;
 * CUpdateLogDlg then puts the text into control 1000.
 */
#include "patchwell/UpdateLogView.h"

#include <fstream>
#include <sstream>

#include "platform/Conversions.h"
#include "platform/Log.h"

namespace {

CString Decode(const std::string& bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string text;
        // Low byte first: 41 00 gives "A". An odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        return CString(text.c_str(), int(text.size()));
    }
    CString utf8 = QvFromUtf8(bytes);
    // Bytes that do not survive the round trip are not valid UTF-8 and are read as ANSI.
    if (QvToUtf8(utf8) == bytes)
        return utf8;
    return CString(CStringA(bytes.c_str(), int(bytes.size())));
}

} // namespace

int ReadUpdateLog(const std::string& path, CString& text)
{
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return UPDATE_LOG_UNREADABLE;
    in.seekg(0, std::ios::end);
    if (in.tellg() > UPDATE_LOG_LIMIT) {
        QvLog("UpdateLog.exe: %s is over 1 MiB; not shown", native.c_str());
        return UPDATE_LOG_TOO_LARGE;
    }
    in.seekg(0);
    std::ostringstream all;
    all << in.rdbuf();
    text = Decode(all.str());
    // Reduced to "\n" first, so an existing "\r\n" does not gain a second "\r".
    text.Replace(u"\r\n", u"\n");
    text.Replace(u"\n", u"\r\n");
    return UPDATE_LOG_SHOWN;
}

CUpdateLogDlg::CUpdateLogDlg(const CString& text) : CDialog(IDD_UPDATE_LOG), m_text(text) {}

BOOL CUpdateLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(1000, m_text);
    return TRUE;
}
