// Dialogs from templates: the controls a template makes, the keyboard of the dialog manager (tab
// order, arrow keys in a group, Enter and the default button, Escape), data exchange both ways
// with the range message, and the modal loop, which serves timers and messages sent from other
// threads while the dialog runs.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

enum : UINT
{
    kDlg = 9101,
    kBadDlg = 9102,
    kAfterHours = 1048,
    kMinutes = 1049,
    kAutoConnect = 1142,
    kSpeedTest = 1143,
    kWave = 1147,
    kShort = 1148,
    kKind = 1150,
    kApply = 1151,
    kName = 1152,
    kDisabled = 1153,
};

const QvDialogItem kItems[] = {
    {kAfterHours, u"Button", u"收盘后自动下载", 7, 7, 120, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0,
     nullptr},
    {kMinutes, u"Edit", u"", 130, 5, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, nullptr},
    {kAutoConnect, u"Button", u"断开后自动连接到服务器", 7, 22, 160, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     nullptr},
    {kDisabled, u"Edit", u"", 7, 36, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_DISABLED, 0, nullptr},
    {kSpeedTest, u"Button", u"登录服务器前自动测速", 80, 36, 120, 10, WS_VISIBLE | BS_AUTOCHECKBOX, 0, nullptr},
    {0xFFFF, u"Button", u"默认信号", 7, 52, 190, 30, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {kWave, u"Button", u"波段密码", 14, 64, 70, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
     nullptr},
    {kShort, u"Button", u"短线密码", 100, 64, 70, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, nullptr},
    {kKind, u"ComboBox", nullptr, 7, 90, 100, 60, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | WS_VSCROLL, 0,
     u"不使用代理\nHTTP 1.0/1.1\nSOCKS V4\nSOCKS V5"},
    {kName, u"Edit", u"", 115, 90, 80, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_UPPERCASE, 0, nullptr},
    {IDOK, u"Button", u"确定", 40, 112, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDCANCEL, u"Button", u"取消", 95, 112, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {kApply, u"Button", u"应用", 150, 112, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
};
const QvDialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                    0,
                                    0,
                                    0,
                                    205,
                                    132,
                                    u"系统设置",
                                    u"宋体",
                                    9,
                                    kItems,
                                    UINT(std::size(kItems))};

const QvDialogItem kBadItems[] = {
    {IDOK, u"Button", u"确定", 7, 7, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {1200, u"NoSuchClass", u"", 7, 30, 50, 14, WS_VISIBLE, 0, nullptr},
};
const QvDialogTemplate kBadTemplate = {WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 60, u"坏", nullptr, 0, kBadItems, 2};

void RegisterTemplates()
{
    static HINSTANCE module = [] {
        HINSTANCE m = QvRegisterResourceModule("dialogtest_prog", true);
        QvAddDialogTemplate(m, kDlg, &kTemplate);
        QvAddDialogTemplate(m, kBadDlg, &kBadTemplate);
        return m;
    }();
    (void)module;
}

constexpr UINT WM_SCRIPT = WM_APP + 7;

// The system-parameter dialog's shape: members exchanged with its controls, a range on the
// minutes, and a script that the test runs inside the modal loop.
class ParamDlg : public CDialog
{
public:
    ParamDlg() : CDialog(kDlg) {}
    int m_afterHours = 1;
    int m_minutes = 30;
    int m_autoConnect = 0;
    int m_signal = 1;
    int m_kind = 2;
    CString m_name = u"ab";
    std::function<void(ParamDlg&)> script;
    int applied = 0;
    int timers = 0;
    int sends = 0;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_SCRIPT);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Check(dx, kAfterHours, m_afterHours);
        DDX_Text(dx, kMinutes, m_minutes);
        DDV_MinMaxInt(dx, m_minutes, 30, 300);
        DDX_Check(dx, kAutoConnect, m_autoConnect);
        DDX_Radio(dx, kWave, m_signal);
        DDX_CBIndex(dx, kKind, m_kind);
        DDX_Text(dx, kName, m_name);
    }
    afx_msg LRESULT OnScript(WPARAM, LPARAM)
    {
        if (script)
            script(*this);
        return 0;
    }
    afx_msg void OnApply() { ++applied; }
    afx_msg void OnTimer(UINT_PTR) { ++timers; }
    afx_msg LRESULT OnWorker(WPARAM w, LPARAM)
    {
        ++sends;
        return LRESULT(w * 2);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParamDlg, CDialog)
ON_MESSAGE(WM_SCRIPT, &ParamDlg::OnScript)
ON_MESSAGE(WM_APP + 8, &ParamDlg::OnWorker)
ON_BN_CLICKED(kApply, &ParamDlg::OnApply)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Constructed before the test main starts the application: its windows are made when it runs.
ParamDlg g_early;

std::atomic<bool>* g_workerDone = nullptr;

void CloseWhenServed(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    auto* dlg = static_cast<ParamDlg*>(CWnd::FromHandlePermanent(hwnd));
    if (dlg && dlg->timers >= 3 && dlg->sends == 1 && g_workerDone && g_workerDone->load())
        dlg->EndDialog(IDOK);
}

HWND Item(const CDialog& d, int id) { return ::GetDlgItem(d.m_hWnd, id); }

// Replaces an edit's text as a user would: select all, then type.
void TypeInto(HWND edit, const char16_t* text)
{
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Key(edit, VK_DELETE);
    for (const char16_t* p = text; *p; ++p) {
        char16_t one[2] = {*p, 0};
        UINT vk = (*p >= u'a' && *p <= u'z') ? UINT(*p - u'a' + 'A') : UINT(*p);
        Key(edit, vk, one);
    }
}

CString TextOf(HWND h)
{
    WCHAR buffer[256];
    GetWindowTextW(h, buffer, 256);
    return CString(buffer);
}

} // namespace

TEST(Dialog, TemplateMakesItsControlsAndTheMembersFillThem)
{
    RegisterTemplates();
    ParamDlg d;
    d.script = [](ParamDlg& dlg) {
        EXPECT_EQ(dlg.IsDlgButtonChecked(kAfterHours), (UINT)BST_CHECKED);
        EXPECT_EQ(TextOf(Item(dlg, kMinutes)), CString(u"30"));
        EXPECT_EQ(dlg.IsDlgButtonChecked(kWave), (UINT)BST_UNCHECKED);
        EXPECT_EQ(dlg.IsDlgButtonChecked(kShort), (UINT)BST_CHECKED);
        EXPECT_EQ(SendMessageW(Item(dlg, kKind), CB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(SendMessageW(Item(dlg, kKind), CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(TextOf(Item(dlg, kKind)), CString(u"SOCKS V4"));
        // The first tab stop has the focus; the default button is the template's.
        EXPECT_EQ(GetFocus(), Item(dlg, kAfterHours));
        EXPECT_EQ(LOWORD(dlg.GetDefID()), IDOK);
        SaveWindowPng(dlg.m_hWnd, "dialog_from_template");
        dlg.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.m_hWnd, (HWND)0);
}

TEST(Dialog, TabAndShiftTabFollowTheTemplateAndSkipWhatCannotTakeTheFocus)
{
    RegisterTemplates();
    ParamDlg d;
    d.script = [](ParamDlg& dlg) {
        // Disabled controls and those without WS_TABSTOP are passed over; the group of radio
        // buttons is one stop (its first button); the order wraps.
        const int forward[] = {kMinutes, kAutoConnect, kWave, kKind, kName, IDOK, IDCANCEL, kApply, kAfterHours};
        for (int id : forward) {
            Key(GetFocus(), VK_TAB, u"\t");
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
        }
        const int back[] = {kApply, IDCANCEL, IDOK};
        for (int id : back) {
            Key(GetFocus(), VK_TAB, u"\t", true);
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
        }
        // Tabbing into an edit selects its text.
        dlg.GotoDlgCtrl(CWnd::FromHandle(Item(dlg, kAutoConnect)));
        Key(GetFocus(), VK_TAB, u"\t", true);
        DWORD s = 0, e = 0;
        SendMessageW(Item(dlg, kMinutes), EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        EXPECT_EQ(s, 0u);
        EXPECT_EQ(e, 2u);
        dlg.EndDialog(IDCANCEL);
    };
    d.DoModal();
}

TEST(Dialog, ArrowKeysMoveAndCheckWithinARadioGroup)
{
    RegisterTemplates();
    ParamDlg d;
    d.m_signal = 0;
    d.script = [](ParamDlg& dlg) {
        dlg.GotoDlgCtrl(CWnd::FromHandle(Item(dlg, kWave)));
        Key(GetFocus(), VK_RIGHT);
        EXPECT_EQ(GetFocus(), Item(dlg, kShort));
        EXPECT_EQ(dlg.GetCheckedRadioButton(kWave, kShort), (int)kShort);
        Key(GetFocus(), VK_DOWN); // the group wraps at its end
        EXPECT_EQ(GetFocus(), Item(dlg, kWave));
        EXPECT_EQ(dlg.GetCheckedRadioButton(kWave, kShort), (int)kWave);
        dlg.EndDialog(IDCANCEL);
    };
    d.DoModal();
}

TEST(Dialog, EnterPressesTheFocusedButtonOrTheDefaultOneAndEscapeCancels)
{
    RegisterTemplates();
    struct Case
    {
        const char* what;
        int focus;       // control that has the focus when Enter is pressed
        UINT newDefault; // DM_SETDEFID before, 0 for none
        UINT key;
        INT_PTR result; // DoModal's answer (-2: still open, ended by the test)
        int applied;
    };
    const Case cases[] = {
        {"Enter in an edit: the template's default button", kName, 0, VK_RETURN, IDOK, 0},
        {"Enter on a push button presses it", kApply, 0, VK_RETURN, -2, 1},
        {"Enter after DM_SETDEFID presses the new default", kName, kApply, VK_RETURN, -2, 1},
        {"Escape is Cancel wherever the focus is", kMinutes, 0, VK_ESCAPE, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamDlg d;
        d.m_minutes = 45;
        d.script = [&](ParamDlg& dlg) {
            if (c.newDefault)
                dlg.SetDefID(c.newDefault);
            dlg.GotoDlgCtrl(CWnd::FromHandle(Item(dlg, c.focus)));
            Key(GetFocus(), c.key, c.key == VK_RETURN ? u"\r" : u"\x1b");
            if (::IsWindow(dlg.m_hWnd) && ::IsWindowVisible(dlg.m_hWnd))
                dlg.EndDialog(-2);
        };
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(d.applied, c.applied);
    }
}

TEST(Dialog, DataExchangeReadsWhatTheUserTypedAndChecked)
{
    RegisterTemplates();
    ParamDlg d;
    d.script = [](ParamDlg& dlg) {
        TypeInto(Item(dlg, kMinutes), u"300");
        Click(Item(dlg, kAfterHours), 5, 5);  // off
        Click(Item(dlg, kAutoConnect), 5, 5); // on
        Click(Item(dlg, kWave), 5, 5);        // the other radio button
        TypeInto(Item(dlg, kName), u"sh600"); // upper-cased by the edit
        dlg.GotoDlgCtrl(CWnd::FromHandle(Item(dlg, kKind)));
        Key(GetFocus(), VK_DOWN); // the next proxy kind
        Click(Item(dlg, IDOK), 10, 5);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_minutes, 300);
    EXPECT_EQ(d.m_afterHours, 0);
    EXPECT_EQ(d.m_autoConnect, 1);
    EXPECT_EQ(d.m_signal, 0);
    EXPECT_EQ(d.m_kind, 3);
    EXPECT_EQ(d.m_name, CString(u"SH600"));
}

TEST(Dialog, AValueOutsideItsRangeIsRefusedWithTheRangeMessageAndTheDialogStays)
{
    RegisterTemplates();
    MessageBoxAnswers boxes({IDOK, IDOK});
    ParamDlg d;
    d.script = [](ParamDlg& dlg) {
        TypeInto(Item(dlg, kMinutes), u"20");
        Click(Item(dlg, IDOK), 10, 5);
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
        // The field is focused again with its text selected, for the user to retype.
        EXPECT_EQ(GetFocus(), Item(dlg, kMinutes));
        DWORD s = 0, e = 0;
        SendMessageW(Item(dlg, kMinutes), EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        EXPECT_EQ(e - s, 2u);
        TypeInto(Item(dlg, kMinutes), u"abc");
        Click(Item(dlg, IDOK), 10, 5);
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
        Key(GetFocus(), VK_ESCAPE, u"\x1b");
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    // As in the class library, a member read before its check failed keeps what was read; a text
    // that is no number is not read at all.
    EXPECT_EQ(d.m_minutes, 20);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], u"请输入一个介于 30 和 300 之间的整数。");
    EXPECT_EQ(boxes.Texts()[1], u"请输入一个整数。");
}

TEST(Dialog, TheModalLoopServesTimersAndSendsFromOtherThreads)
{
    RegisterTemplates();
    ParamDlg d;
    std::atomic<LRESULT> reply {0};
    std::atomic<bool> workerDone {false};
    CString seen;
    std::thread worker;
    d.script = [&](ParamDlg& dlg) {
        dlg.SetTimer(1, 10);
        HWND h = dlg.m_hWnd;
        HWND edit = Item(dlg, kName);
        // A worker talks to the dialog and to one of its controls while the dialog runs, as the
        // speed test's worker fills its list: each send waits for the dialog's own loop.
        worker = std::thread([&, h, edit] {
            reply = SendMessageW(h, WM_APP + 8, 21, 0);
            SetWindowTextW(edit, u"WORKER");
            WCHAR buffer[32];
            GetWindowTextW(edit, buffer, 32);
            seen = buffer;
            workerDone = true;
            PostMessageW(h, WM_NULL, 0, 0);
        });
        dlg.SetTimer(2, 5, nullptr);
    };
    // The test ends the dialog from a timer of its own once both have come through.
    g_workerDone = &workerDone;
    std::function<void(ParamDlg&)> start = d.script;
    d.script = [&](ParamDlg& dlg) {
        start(dlg);
        ::SetTimer(dlg.m_hWnd, 3, 5, &CloseWhenServed);
    };
    INT_PTR r = d.DoModal();
    worker.join();
    EXPECT_EQ(r, IDOK);
    EXPECT_GE(d.timers, 3);
    EXPECT_EQ(d.sends, 1);
    EXPECT_EQ(reply.load(), 42);
    EXPECT_EQ(seen, CString(u"WORKER"));
    EXPECT_EQ(d.m_name, CString(u"ab")); // ended with EndDialog: no exchange back
}

TEST(Dialog, AControlOfAMissingClassMakesTheDialogFail)
{
    RegisterTemplates();
    CDialog bad(kBadDlg);
    EXPECT_EQ(bad.DoModal(), -1);
    EXPECT_EQ(bad.m_hWnd, (HWND)0);
    CDialog none(4242);
    EXPECT_EQ(none.DoModal(), -1);
}

TEST(Dialog, ADialogMadeBeforeTheApplicationRunsCreatesItsWindowsWhenItRuns)
{
    RegisterTemplates();
    g_early.script = [](ParamDlg& dlg) {
        EXPECT_NE(QvWindowWidget(Item(dlg, kMinutes)), nullptr);
        dlg.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(g_early.DoModal(), IDCANCEL);
}

TEST(Dialog, ModelessDialogsKeepRunningInTheCallersLoopAndEndDialogHidesThem)
{
    RegisterTemplates();
    ParamDlg d;
    ASSERT_TRUE(d.Create(kDlg, nullptr));
    d.ShowWindow(SW_SHOW);
    PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
    Click(Item(d, kApply), 10, 5);
    EXPECT_EQ(d.applied, 1);
    Key(Item(d, kMinutes), VK_ESCAPE, u"\x1b"); // OnCancel: EndDialog hides a modeless dialog
    EXPECT_TRUE(::IsWindow(d.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(d.m_hWnd));
    d.DestroyWindow();
}

TEST(Dialog, AModalDialogOverItsDisabledOwnerTakesInputAndGivesTheOwnerBack)
{
    RegisterTemplates();
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"主窗口", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, 0, 0));
    ParamDlg d;
    d.m_pParentWnd = &owner;
    d.script = [&](ParamDlg& dlg) {
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_TRUE(dlg.IsWindowEnabled());
        Click(Item(dlg, kAutoConnect), 5, 5);
        EXPECT_EQ(dlg.IsDlgButtonChecked(kAutoConnect), (UINT)BST_CHECKED);
        Click(Item(dlg, IDOK), 10, 5);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_autoConnect, 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

namespace {

// A dialog that colours its name field: red text on yellow, as WM_CTLCOLOR answers it.
class ColourDlg : public ParamDlg
{
public:
    CBrush yellow;
    ColourDlg() { yellow.CreateSolidBrush(RGB(255, 255, 0)); }

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
    {
        if (wnd && wnd->GetDlgCtrlID() == (int)kName && ctlColor == CTLCOLOR_EDIT) {
            dc->SetTextColor(RGB(255, 0, 0));
            return (HBRUSH)yellow.GetSafeHandle();
        }
        return (HBRUSH)Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColourDlg, ParamDlg)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

} // namespace

TEST(Dialog, WmCtlColorAnswersColourTheControls)
{
    RegisterTemplates();
    ColourDlg d;
    d.script = [](ParamDlg& dlg) {
        PumpMessages();
        auto* host = static_cast<QWidget*>(QvWindowWidget(Item(dlg, kName)));
        ASSERT_NE(host, nullptr);
        QImage name = host->grab().toImage();
        EXPECT_EQ(QColor(name.pixel(name.width() - 3, name.height() / 2)), QColor(255, 255, 0));
        QImage minutes = static_cast<QWidget*>(QvWindowWidget(Item(dlg, kMinutes)))->grab().toImage();
        EXPECT_EQ(QColor(minutes.pixel(minutes.width() - 3, minutes.height() / 2)), QColor(255, 255, 255));
        SaveWindowPng(dlg.m_hWnd, "dialog_ctlcolor");
        dlg.EndDialog(IDCANCEL);
    };
    d.DoModal();
}
