// The indicator insertion dialog and the user's notes: a file without the marker keeps its text
// and gets the marker and the note; a shorter note leaves no trace of a longer one; an empty note
// saves nothing; moving the selection saves the old row's note and shows the new one's; OK
// hands back the ticked rows.
#include <filesystem>

#include "quotaris/analysis/InsertTechDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

class InsertTechTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        std::filesystem::create_directories(PathOf("profile/info"));
    }
    std::string Note(const char* name) { return ReadBytes(PathOf(std::string("profile/info/") + name + ".txt")); }
    static std::string Gbk(const char16_t* text) { return std::string((const char*)CStringA(CString(text))); }
};

TEST_F(InsertTechTest, NotesFollowTheMarkerAndAreRewrittenWhole)
{
    WriteBytes(PathOf("profile/info/MACD.txt"), Gbk(u"指标说明：平滑异同移动平均线\r\n"));
    EXPECT_TRUE(SaveIndicatorNote(u"MACD", u"金叉买入"));
    EXPECT_EQ(Gbk(u"指标说明：平滑异同移动平均线\r\n【我的注释】\r\n金叉买入"), Note("MACD"));
    EXPECT_EQ(CString(u"金叉买入"), LoadIndicatorNote(u"MACD"));
    EXPECT_TRUE(SaveIndicatorNote(u"MACD", u"短"));
    EXPECT_EQ(Gbk(u"指标说明：平滑异同移动平均线\r\n【我的注释】\r\n短"), Note("MACD"));
    // An empty note, an empty name or a name that leaves the folder write nothing.
    EXPECT_FALSE(SaveIndicatorNote(u"MACD", u""));
    EXPECT_FALSE(SaveIndicatorNote(u"", u"x"));
    EXPECT_FALSE(SaveIndicatorNote(u"..\\x", u"x"));
    EXPECT_EQ(CString(u"短"), LoadIndicatorNote(u"MACD"));
    // No file, or a file without the marker: no note.
    EXPECT_TRUE(LoadIndicatorNote(u"KDJ").IsEmpty());
    WriteBytes(PathOf("profile/info/RSI.txt"), "plain");
    EXPECT_TRUE(LoadIndicatorNote(u"RSI").IsEmpty());
}

TEST_F(InsertTechTest, TheSelectionSavesTheOldNoteAndShowsTheNewOne)
{
    SaveIndicatorNote(u"ADX", u"ADX的注释");
    CInsertTechDlg dlg(1);
    ASSERT_TRUE(dlg.Create(IDD_INSERTTECH));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_EQ(50, dlg.m_nCount);
    ASSERT_EQ(50, dlg.m_wndList.GetItemCount());
    EXPECT_EQ(28, dlg.m_pCodes[0]);
    EXPECT_EQ(CString(u"ADX"), dlg.m_wndList.GetItemText(0, 0));
    CString text;
    dlg.GetDlgItemText(1034, text);
    EXPECT_EQ(CString(u"请选择要插入的指标:"), text);

    // Row 1 (code 30) then row 0 (ADX): row 1's note is saved, ADX's shown.
    dlg.m_wndList.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    qvtest::PumpMessages();
    const CString first = dlg.m_wndList.GetItemText(1, 0);
    dlg.SetDlgItemText(1018, u"第二行的注释");
    dlg.m_wndList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    qvtest::PumpMessages();
    EXPECT_EQ(CString(u"第二行的注释"), LoadIndicatorNote(first));
    dlg.GetDlgItemText(1018, text);
    EXPECT_EQ(CString(u"ADX的注释"), text);
    dlg.GetDlgItemText(1113, text);
    EXPECT_EQ(CString(u"我的注释(ADX):"), text);
    qvtest::SaveWindowPng(dlg.m_hWnd, "insert_indicator_dialog");

    // OK: the ticked rows and the selected row's note.
    dlg.m_wndList.SetCheck(2, TRUE);
    dlg.SetDlgItemText(1018, u"新的ADX注释");
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(1, dlg.m_pChecked[2]);
    EXPECT_EQ(0, dlg.m_pChecked[0]);
    EXPECT_EQ(CString(u"新的ADX注释"), LoadIndicatorNote(u"ADX"));
    dlg.DestroyWindow();
}
