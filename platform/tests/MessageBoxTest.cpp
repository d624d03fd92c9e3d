/*
 * Checks what the message box calls return and record when no window is shown. Where a
 * MessageBoxAnswers object is alive, calls take its queued answers in order, and the test then
 * reads back the recorded text, caption, type or icon. The other tests do without it: one asks for
 * the default answer straight from the type flags, the other installs a hook and must clear it
 * again, as the hook is not tied to the test's scope.
 */
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "testing/MessageBoxAnswers.h"

namespace {

TEST(MessageBoxes, DefaultButtonTable)
{
    struct Case
    {
        // With no MB_DEFBUTTON flag the first button is the default, since MB_DEFBUTTON1 is 0.
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::MessageBoxDefaultAnswer(c.type), c.answer) << c.type;
}

TEST(MessageBoxes, TestModeAnswersInOrderAndRecordsTexts)
{
    qvtest::MessageBoxAnswers boxes({IDNO, IDYES});
    // AfxMessageBox takes no caption, so the second record must show this title; the first keeps
    // the caption it was given.
    qv::SetMessageBoxAppTitle(u"Velmar证券分析决策系统");
    EXPECT_EQ(MessageBoxW(0, u"该自选股文件夹中已经有此股票!", u"参数错误", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(u"初始化数据模块时失败!", MB_YESNO | MB_ICONSTOP), IDYES);
    auto records = boxes.Boxes();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, u"该自选股文件夹中已经有此股票!");
    EXPECT_EQ(records[0].caption, u"参数错误");
    EXPECT_EQ(records[1].caption, u"Velmar证券分析决策系统");
    EXPECT_EQ(records[1].type, (UINT)(MB_YESNO | MB_ICONSTOP));
}

TEST(MessageBoxes, PromptFromAStringResource)
{
    HINSTANCE module = QvRegisterResourceModule("messagebox-test", false);
    QvAddStringResource(module, 64132, u"OLE 初始化失败。请确认 OLE 库的版本是否正确。");
    qvtest::MessageBoxAnswers boxes({IDOK});
    EXPECT_EQ(AfxMessageBox(64132), IDOK);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"OLE 初始化失败。请确认 OLE 库的版本是否正确。");
}

TEST(MessageBoxes, IndirectBoxCarriesItsUserIcon)
{
    qvtest::MessageBoxAnswers boxes({IDOK, IDOK});
    MSGBOXPARAMSW p {sizeof p,
                     0,
                     0,
                     u"软件下载链接已复制成功",
                     u"Velmar证券分析决策系统",
                     MB_OK | MB_USERICON,
                     MAKEINTRESOURCEW(334),
                     0,
                     nullptr,
                     0};
    EXPECT_EQ(MessageBoxIndirectW(&p), IDOK);
    p.dwStyle = MB_OK; // without MB_USERICON the icon is not used
    EXPECT_EQ(MessageBoxIndirectW(&p), IDOK);
    auto records = boxes.Boxes();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].iconId, 334u);
    EXPECT_EQ(records[0].caption, u"Velmar证券分析决策系统");
    EXPECT_EQ(records[1].iconId, 0u);
    // A size other than sizeof p makes the call fail with 0. Both queued answers are used up by
    // now, and the refused call needs none.
    p.cbSize = 12;
    EXPECT_EQ(MessageBoxIndirectW(&p), 0);
}

TEST(MessageBoxes, UnexpectedBoxTakesTheDefaultButton)
{
    qvtest::MessageBoxAnswers boxes;
    // No answer is queued, so the box has to be allowed explicitly; its record is then marked
    // unexpected.
    boxes.AllowUnexpected();
    EXPECT_EQ(MessageBoxW(0, u"?", u"c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].unexpected);
}

int HookAnswer(HWND, const char16_t*, const char16_t*, UINT, HICON) { return IDRETRY; }

TEST(MessageBoxes, OutsideTestModeTheHookShowsTheBox)
{
    qv::SetMessageBoxHook(&HookAnswer);
    EXPECT_EQ(MessageBoxW(0, u"t", nullptr, MB_RETRYCANCEL), IDRETRY);
    qv::SetMessageBoxHook(nullptr);
    // With the hook cleared, the second of Yes and No is the answer.
    EXPECT_EQ(MessageBoxW(0, u"t", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO); // logged, default
}

} // namespace
