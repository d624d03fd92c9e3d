// The logon dialog on the X server, keys typed through the server: with the last logon's name
// filled in, what the user types first goes into the password, as the dialog opens with the
// focus there.
#include <gtest/gtest.h>

#include "quotaris/shell/LogonDlg.h"
#include "quotaris/xvfb/XvfbAppTest.h"

using qvtest::g_xDisplay;

namespace {

CString g_name, g_password;
int g_focus = 0;
HWND g_dialog = 0;

void CALLBACK TypeThenRead(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    g_focus = ::GetDlgCtrlID(::GetFocus());
    qvtest::XType(g_xDisplay, "demo");
    qvtest::Settle();
    WCHAR text[64] = {};
    ::GetDlgItemTextW(g_dialog, 1000, text, 64);
    g_name = text;
    ::GetDlgItemTextW(g_dialog, 1001, text, 64);
    g_password = text;
    ::PostMessageW(g_dialog, WM_COMMAND, IDCANCEL, 0);
}

class LogonDlgXvfbTest : public XvfbAppTest
{};

class OpenedLogonDlg : public CLogonDlg
{
    BOOL OnInitDialog() override
    {
        const BOOL result = CLogonDlg::OnInitDialog();
        g_dialog = m_hWnd;
        // Once the dialog is on the screen.
        ::SetTimer(0, 0, 300, &TypeThenRead);
        return result;
    }
};

} // namespace

TEST_F(LogonDlgXvfbTest, WithTheLastNameFilledInTheTypedPasswordGoesIntoThePassword)
{
    WriteSys("LastLogonName=demo\r\n");
    OpenedLogonDlg logon;
    EXPECT_EQ(IDCANCEL, logon.DoModal());
    EXPECT_EQ(1001, g_focus);
    EXPECT_EQ(CString(u"demo"), g_name);
    EXPECT_EQ(CString(u"demo"), g_password);
}
