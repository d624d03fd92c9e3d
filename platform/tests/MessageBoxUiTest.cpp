// The visible message box: shown offscreen, answered by a click or a key as a user would.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/Wnd.h"
#include "platform/ui/MessageBoxUi.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// Carries the function from WhenShown to the timer callback: a lambda used as a plain callback
// pointer can't capture it.
std::function<void(HWND)> g_user;
// Id of the pending guard timer, 0 when there is none.
UINT_PTR g_guard = 0;

// Finds a window by the system's dialog class alone, so it can't tell two open dialogs apart.
// Returns 0 when none is open.
HWND BoxWindow() { return FindWindowW(u"#32770", nullptr); }

// Runs `user` with the box once it is shown; a box left open ends by its close box later.
void WhenShown(std::function<void(HWND)> user)
{
    // Must be called before the box is asked for, because that call blocks until the answer. The 1
    // ms timer then fires inside the box's own loop.
    g_user = std::move(user);
    SetTimer(0, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(0, id);
        // Moved out and the global emptied before the call, so the slot is free while `user` runs;
        // a moved-from function isn't guaranteed to be empty.
        auto user = std::move(g_user);
        g_user = nullptr;
        if (user)
            user(BoxWindow());
        if (BoxWindow())
            g_guard = SetTimer(0, 0, 3000, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(0, id);
                g_guard = 0;
                // Looked up afresh, as the box may have closed in those three seconds. Destroying
                // it ends the wait, so a missed click shows as a wrong answer and not as a hang.
                if (HWND box = BoxWindow())
                    DestroyWindow(box);
            });
    });
}

// Puts the real box window behind MessageBoxW for the length of each test.
struct VisibleBox : ::testing::Test
{
    void SetUp() override { qv::SetMessageBoxHook(&QvMessageBoxWindow); }
    void TearDown() override
    {
        // A guard left running could fire during a later test and destroy that test's box.
        if (g_guard)
            KillTimer(0, g_guard);
        g_guard = 0;
        qv::SetMessageBoxHook(nullptr);
    }
};

// Clicks the middle of the button; a client rectangle starts at 0,0, so half of right and bottom
// is the centre. A failed ASSERT leaves only this function, and the box is then ended by the
// guard.
void ClickButton(HWND box, int id)
{
    HWND b = GetDlgItem(box, id);
    ASSERT_TRUE(b);
    RECT rc;
    GetClientRect(b, &rc);
    Click(b, rc.right / 2, rc.bottom / 2);
}

} // namespace

TEST_F(VisibleBox, AClickedButtonIsTheAnswer)
{
    struct Case
    {
        UINT type;
        int click;
        std::vector<int> buttons;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, {IDOK}},
        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, {IDOK, IDCANCEL}},
        {MB_YESNO | MB_ICONQUESTION, IDNO, {IDYES, IDNO}},
        {MB_YESNOCANCEL | MB_ICONERROR, IDYES, {IDYES, IDNO, IDCANCEL}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<int> shown;
        // Runs while MessageBoxW below is still blocked, so the locals captured by reference are
        // alive.
        WhenShown([&](HWND box) {
            ASSERT_TRUE(box);
            for (int id : {IDOK, IDCANCEL, IDYES, IDNO})
                if (GetDlgItem(box, id))
                    shown.push_back(id);
            PumpMessages();
            SaveWindowPng(box, "messagebox_" + std::to_string(n));
            ClickButton(box, c.click);
        });
        EXPECT_EQ(MessageBoxW(0, u"委托已提交，是否继续下单？\n第二行文字说明。", u"提示", c.type), c.click);
        // The buttons are found in probing order but listed in display order, so both are sorted.
        // For MB_YESNOCANCEL, {6, 7, 2} becomes {2, 6, 7}, the same as the ids found.
        std::sort(shown.begin(), shown.end());
        std::vector<int> want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shown, want) << c.type;
        EXPECT_FALSE(BoxWindow());
        ++n;
    }
}

TEST_F(VisibleBox, EnterTakesTheDefaultButtonAndEscapeCancels)
{
    struct Case
    {
        UINT type;
        UINT key;
        int expected;
    } cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_YESNOCANCEL, VK_RIGHT, 0}, // moves the focus; Enter then takes No
        {MB_YESNO, 'N', IDNO},         // the mnemonic
    };
    for (const Case& c : cases) {
        WhenShown([&](HWND box) {
            ASSERT_TRUE(box);
            if (c.key == 'N') {
                Key(box, 'N', u"n");
            } else {
                Key(box, c.key);
                if (c.key == VK_RIGHT)
                    Key(box, VK_RETURN);
            }
        });
        // The 0 of the arrow case stands for IDNO: Right goes from the default Yes to No, and
        // Enter takes it.
        int expected = c.expected ? c.expected : IDNO;
        EXPECT_EQ(MessageBoxW(0, u"text", u"caption", c.type), expected) << c.type << " key " << c.key;
    }
}

TEST_F(VisibleBox, AUserIconFromTheResourcesIsShown)
{
    // One solid colour, stored losslessly as PNG, so the icon can be found later by an exact pixel
    // match.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(qRgb(0, 160, 0));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    icon.save(&buf, "PNG");
    HINSTANCE prog = QvRegisterResourceModule("boxicon_prog", true);
    QvAddIconResource(prog, 334, reinterpret_cast<const unsigned char*>(png.data()), size_t(png.size()));
    // 0 means not found yet and also stops both loops below. It can't be mistaken for the icon's
    // colour, as qRgb sets full alpha.
    QRgb atIcon = 0;
    WhenShown([&](HWND box) {
        ASSERT_TRUE(box);
        PumpMessages();
        std::string path = SaveWindowPng(box, "messagebox_usericon");
        QImage shot(QString::fromStdString(path));
        // The icon sits at the left of the text, below the caption bar.
        for (int y = 0; y < shot.height() && !atIcon; ++y)
            for (int x = 0; x < 60 && !atIcon; ++x)
                if (shot.pixel(x, y) == qRgb(0, 160, 0))
                    atIcon = shot.pixel(x, y);
        Key(box, VK_RETURN);
    });
    // The module and id must be those the icon was registered under, prog and 334.
    MSGBOXPARAMSW p {sizeof p,
                     0,
                     prog,
                     u"软件下载链接已复制成功，请粘贴到MSN/微博/QQ等推荐给您的好友！",
                     u"Velmar证券分析决策系统",
                     MB_OK | MB_USERICON,
                     MAKEINTRESOURCEW(334),
                     0,
                     nullptr,
                     0};
    EXPECT_EQ(MessageBoxIndirectW(&p), IDOK);
    EXPECT_EQ(atIcon, qRgb(0, 160, 0));
}

TEST_F(VisibleBox, TheOwnerIsDisabledMeanwhileAndTestModeKeepsPrecedence)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"QvBoxOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, u"QvBoxOwner", u"", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0, nullptr);
    ASSERT_TRUE(owner);
    // Starts as TRUE so that the check fails if the function below never runs.
    BOOL enabledMeanwhile = TRUE;
    WhenShown([&](HWND box) {
        // Has to be read while the box is open, since the owner is enabled again by the time the
        // call returns.
        enabledMeanwhile = IsWindowEnabled(owner);
        Key(box, VK_RETURN);
    });
    EXPECT_EQ(MessageBoxW(owner, u"text", u"caption", MB_OKCANCEL), IDOK);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));

    // Test mode answers without a window even with the box installed.
    {
        // No WhenShown here: nobody would answer a visible box. The block limits test mode to this
        // one call.
        MessageBoxAnswers answers;
        answers.Queue(IDNO);
        EXPECT_EQ(MessageBoxW(owner, u"q", u"c", MB_YESNO), IDNO);
        EXPECT_EQ(answers.Boxes().size(), 1u);
    }
    DestroyWindow(owner);
}
