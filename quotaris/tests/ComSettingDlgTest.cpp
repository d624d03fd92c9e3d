// The communication settings dialog: the checks of OnOK in their order, what is stored after
// each, and the server list kept by index.
#include <algorithm>

#include "platform/Conversions.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/ComSettingDlg.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "quotaris/shell/SavedSecret.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// Every group box of a dialog as it shows: its frame's top line runs above the controls in the
// box (the template puts the first row a caption's height below the box's top), not through
// them, and its caption shows on that line.
void ExpectGroupBoxesAboveTheirControls(CWnd& dlg)
{
    const qvtest::ShownImage shown = qvtest::ShownPixels(dlg.m_hWnd);
    CRect window, client(0, 0, 0, 0);
    dlg.GetWindowRect(&window);
    dlg.ClientToScreen(&client);
    // The picture is the client area, or the whole window with its frame.
    const CPoint origin =
        shown.width == window.Width() ? CPoint(client.left - window.left, client.top - window.top) : CPoint(0, 0);
    // Maps a window's screen rectangle into picture coordinates: to the client area first, then
    // shifted by the frame when the picture includes it. With a client area that starts at (8, 31)
    // in the window, a control at client (10, 20) is looked up at pixel (18, 51).
    auto rectOf = [&](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        dlg.ScreenToClient(&r);
        r.OffsetRect(origin);
        return r;
    };
    // A group box is a Button window, and its style is a value in the low type bits, not a flag of
    // its own. The bits must be masked and compared whole, or check boxes and radio buttons that
    // share some of them would match.
    auto isGroupBox = [](HWND h) {
        WCHAR cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        return CString(cls).CompareNoCase(u"Button") == 0 &&
               (::GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    };
    int boxes = 0;
    for (HWND box = ::GetWindow(dlg.m_hWnd, GW_CHILD); box; box = ::GetWindow(box, GW_HWNDNEXT)) {
        if (!isGroupBox(box))
            continue;
        ++boxes;
        const CRect g = rectOf(box);
        // Group boxes are siblings of the controls they surround, not their parents, so membership
        // is decided by position: a visible control belongs to the box when its top left corner
        // lies inside. The bottom edge stands for no control found.
        int firstRow = g.bottom;
        for (HWND c = ::GetWindow(dlg.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            const CRect r = rectOf(c);
            if (!isGroupBox(c) && ::IsWindowVisible(c) && g.PtInRect(r.TopLeft()))
                firstRow = std::min(firstRow, int(r.top));
        }
        // Right of every control, inside the frame's right edge: the first row not of the
        // dialog's face is the top line.
        const int x = g.right - 4;
        // The frame's line runs through the middle of the caption's height, so the pixel at the
        // box's very top still has the dialog's face colour.
        const uint32_t face = shown.At(x, g.top);
        // The bottom edge also means that no line was found. As firstRow is at most that edge, a
        // frame that isn't drawn fails the comparison below.
        int line = g.bottom;
        for (int y = g.top; y < g.bottom && line == g.bottom; ++y)
            if (shown.At(x, y) != face)
                line = y;
        CString caption;
        CWnd::FromHandle(box)->GetWindowText(caption);
        SCOPED_TRACE(QvToUtf8(caption));
        EXPECT_LT(line, firstRow) << "the top line at " << line - g.top << " below the box's top";
        int ink = 0;
        for (int y = g.top; y < firstRow; ++y)
            for (int xx = g.left + 8; xx < g.left + 30; ++xx)
                ink += shown.At(xx, y) != face;
        EXPECT_GT(ink, 10) << "the caption shows";
    }
    // Without this, a dialog with no group boxes would pass with nothing checked.
    EXPECT_GT(boxes, 0);
}

// Starts each test with two servers, the second one current, and port 1818 both in the settings
// file and in theApp. The tests change theApp directly, so these values have to be set again each
// time.
class ComSettingTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        WriteSys("Port=1818\r\n");
        theApp.m_strServerList = u"主站(一);10.0.0.1;备用站;10.0.0.2;";
        theApp.ParseServerList();
        theApp.m_strServerIp = u"10.0.0.2";
        theApp.m_nPort = 1818;
    }
};

// One press of OK. A null refusal selects the saving branch, where stored is checked; otherwise
// the message and the focused field are.
struct OkCase
{
    const char* name;
    int proxyType;
    const char16_t* proxyHost;
    const char16_t* proxyPort;
    // Ports are text, so that values such as 65536 can be typed as a user would.
    const char16_t* serverPort;
    bool account;
    const char16_t* refusal; // null: saved
    int field;               // the field focused on a refusal
    // Pieces of text looked for anywhere in the settings file after a save.
    std::vector<std::string> stored;
};

TEST_F(ComSettingTest, OkChecksInOrderAndStoresTheChoice)
{
    // Each refused row gets past the checks before its own: a blank host with good ports, then a
    // host with port 0, then no proxy, where the empty host and port 0 are ignored and the server
    // port is refused. 0 and 65536 lie just outside the range, 65535 is its top, and 32768 would
    // not fit a signed 16-bit number. The account row must stay last: settings carry over between
    // rows, and its password is read back after the loop.
    const OkCase cases[] = {
        {"proxy without host", 1, u"  ", u"8080", u"1818", false, u"请输入代理服务器地址 !", 1168, {}},
        {"proxy port 0", 2, u"proxy", u"0", u"1818", false, u"请输入正确的代理服务器端口 !", 1169, {}},
        {"server port 0", 0, u"", u"0", u"0", false, u"请输入正确的服务器端口 !", 1183, {}},
        {"server port 65536", 0, u"", u"0", u"65536", false, u"请输入正确的服务器端口 !", 1183, {}},
        {"no proxy, empty host",
         0,
         u"",
         u"0",
         u"32768",
         false,
         nullptr,
         0,
         {"UseProxyType=0", "ProxyPort=0", "Port=32768", "ServerIp=10.0.0.2", "ProxyAcctUsed=0"}},
        {"socks5 on a high port",
         3,
         u" socks.local ",
         u"65535",
         u"65535",
         true,
         nullptr,
         0,
         {"UseProxyType=3", "ProxyServer=socks.local", "ProxyPort=65535", "Port=65535", "ProxyAcctUsed=1",
          "ProxyAcctName=alice"}},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        CComSettingDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_COMSETTING));
        dlg.ShowWindow(SW_SHOW);
        EXPECT_EQ(dlg.m_boxServers.GetCurSel(), 1) << "the server of ServerIp is selected";
        dlg.m_boxProxyType.SetCurSel(c.proxyType);
        dlg.SetDlgItemText(1168, c.proxyHost);
        dlg.SetDlgItemText(1169, c.proxyPort);
        dlg.SetDlgItemText(1183, c.serverPort);
        if (c.account) {
            // The click toggles the box, so it switches the account on only because no earlier row
            // saved one.
            dlg.SendDlgItemMessage(1167, BM_CLICK);
            dlg.SetDlgItemText(1173, u" alice ");
            dlg.SetDlgItemText(1174, u"s3cret");
        }
        const std::string before = Sys();
        qvtest::MessageBoxAnswers boxes;
        // The answer must be waiting before OK is sent, since the message box opens inside that
        // SendMessage call.
        if (c.refusal)
            boxes.Queue(IDOK);
        dlg.SendMessage(WM_COMMAND, IDOK);
        qvtest::PumpMessages();
        if (c.refusal) {
            ASSERT_EQ(boxes.Texts().size(), 1u);
            EXPECT_EQ(boxes.Texts()[0], std::u16string(c.refusal));
            EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(c.field)->m_hWnd);
            EXPECT_EQ(Sys(), before) << "nothing is written";
        } else {
            EXPECT_TRUE(boxes.Texts().empty());
            const std::string ini = Sys();
            for (const std::string& line : c.stored)
                EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
            // Entry 0 is not the selected server, so this shows that the new port reaches the rest
            // of the list as well.
            EXPECT_EQ(theApp.m_arrServers[0].nPort, theApp.m_nPort) << "the speed test tries this port";
        }
        if (c.account && !c.refusal) {
            EXPECT_EQ(theApp.m_strProxyAcctPwd, CString(u"s3cret"));
            EXPECT_EQ(Sys().find("s3cret"), std::string::npos) << "the password is stored protected";
        }
        dlg.DestroyWindow();
    }
    // The stored password reads back.
    const std::string ini = Sys();
    const size_t at = ini.find("ProxyAcctPwd=");
    ASSERT_NE(at, std::string::npos);
    // "ProxyAcctPwd=" is 13 characters long, so the value starts at at + 13 and runs to the line's
    // end. With at = 100 and the line break at 145, 32 characters are taken.
    const std::string hex = ini.substr(at + 13, ini.find_first_of("\r\n", at) - at - 13);
    EXPECT_EQ(ReadSecretSetting(CString(hex.c_str())), CString(u"s3cret"));
}

TEST_F(ComSettingTest, UncheckingTheAccountEmptiesBothAndSavesEmptyValues)
{
    // Set before Create, because the dialog fills its fields from theApp as it opens.
    theApp.m_nProxyAcctUsed = 1;
    theApp.m_strProxyAcctName = u"bob";
    theApp.m_strProxyAcctPwd = u"pw";
    CComSettingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_COMSETTING));
    dlg.ShowWindow(SW_SHOW);
    CString text;
    dlg.GetDlgItemText(1173, text);
    EXPECT_EQ(text, CString(u"bob"));
    EXPECT_TRUE(dlg.GetDlgItem(1174)->IsWindowEnabled());
    // The box opens ticked, so this click clears it; both fields must be empty at once, before OK
    // is pressed.
    dlg.SendDlgItemMessage(1167, BM_CLICK);
    dlg.GetDlgItemText(1173, text);
    EXPECT_TRUE(text.IsEmpty());
    dlg.GetDlgItemText(1174, text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(dlg.GetDlgItem(1174)->IsWindowEnabled());
    // A "(" in a server's name does not change which host is chosen.
    dlg.m_boxServers.SetCurSel(0);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(dlg.m_hWnd, "comsetting_dialog");
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(theApp.m_strServerIp, CString(u"10.0.0.1"));
    EXPECT_EQ(theApp.m_nLastTestPos, 0);
    const std::string ini = Sys();
    EXPECT_NE(ini.find("ProxyAcctUsed=0"), std::string::npos) << ini;
    // The old name must be gone from the whole file, not just marked unused by ProxyAcctUsed=0.
    EXPECT_EQ(ini.find("bob"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ServerIp=10.0.0.1"), std::string::npos) << ini;
    dlg.DestroyWindow();
}

// The communication settings and the after-hours download as they open: the group boxes hold
// their first rows of controls inside their frames.
TEST_F(ComSettingTest, TheGroupBoxesOfTheSettingsAndTheDownloadDialogsFrameTheirFirstRow)
{
    CComSettingDlg settings;
    ASSERT_TRUE(settings.Create(IDD_COMSETTING));
    settings.ShowWindow(SW_SHOW);
    // Lets the dialog paint before its pixels are read.
    qvtest::PumpMessages();
    ExpectGroupBoxesAboveTheirControls(settings);
    qvtest::SaveWindowPng(settings.m_hWnd, "comsetting_groupboxes");
    settings.DestroyWindow();

    // A plain CDialog on the template is enough here: only the layout is checked, and no code of
    // the download dialog's own class runs.
    CDialog download;
    ASSERT_TRUE(download.Create(IDD_PHDOWNLOAD));
    download.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    ExpectGroupBoxesAboveTheirControls(download);
    qvtest::SaveWindowPng(download.m_hWnd, "phdownload_groupboxes");
    download.DestroyWindow();
}

} // namespace
