// "UpdateLog.exe": shows the release notes file named by its argument, read-only, in a window
// of its own. Files over 1 MiB are not shown.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Conversions.h"
#include "platform/Dialog.h"
#include "platform/Log.h"
#include "platform/Startup.h"

namespace {

const QvDialogItem kItems[] = {
    {1000, u"Edit", u"", 7, 7, 306, 180, WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, 0, nullptr},
    {IDOK, u"Button", u"确定", 261, 193, 52, 15, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, nullptr},
};
const QvDialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                    0, 0, 0, 320, 215, u"升级说明", u"宋体", 9, kItems, 2};

// Release notes are UTF-16 with a byte-order mark, UTF-8, or text of the ANSI code page.
CString Decode(const std::string& bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        return CString(text.c_str(), int(text.size()));
    }
    CString utf8 = QvFromUtf8(bytes);
    if (QvToUtf8(utf8) == bytes)
        return utf8;
    return CString(CStringA(bytes.c_str(), int(bytes.size())));
}

class CUpdateLogDlg : public CDialog
{
public:
    explicit CUpdateLogDlg(const CString& text) : CDialog(1), m_text(text) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(1000, m_text);
        return TRUE;
    }

private:
    CString m_text;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string path = argv[1];
    for (char& c : path)
        if (c == '\\')
            c = '/';
    in = std::ifstream(path, std::ios::binary);
    if (!in)
        return 3;
    in.seekg(0, std::ios::end);
    if (in.tellg() > (1 << 20)) {
        QvLog("UpdateLog.exe: %s is over 1 MiB; not shown", path.c_str());
        return 4;
    }
    in.seekg(0);
    std::ostringstream all;
    all << in.rdbuf();
    CString text = Decode(all.str());
    text.Replace(u"\r\n", u"\n");
    text.Replace(u"\n", u"\r\n");
    if (!AfxPlatformStartup(argc, argv))
        return 1;
    HINSTANCE module = QvRegisterResourceModule("UpdateLog", true);
    QvAddDialogTemplate(module, 1, &kTemplate);
    CUpdateLogDlg dlg(text);
    dlg.DoModal();
    AfxPlatformShutdown();
    return 0;
}
