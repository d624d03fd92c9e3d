// The indicator settings pages on a working figure: a cleared parameter gives one range message
// and changes nothing, a valid one replaces the cell and drops the default flag, leaving the page
// writes the values back; a dashed style forces width 1 and locks the width, solid unlocks it,
// each line keeps its own style and width; every colour swatch shows its colour (洋红 too); the
// note page shows the user's note.
#include <filesystem>

#include "quotaris/analysis/InsertTechDlg.h"
#include "quotaris/analysis/SetATTDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

class SetATTTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        std::filesystem::create_directories(PathOf("profile/info"));
        parent.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 320), nullptr, 0);
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        AppTest::TearDown();
    }
    CWnd parent;
};

TEST_F(SetATTTest, AClearedParameterGivesOneRangeMessageAndAValidOneIsKept)
{
    CATTFigure figure(12, nullptr); // MACD: three parameters
    ASSERT_GE(figure.m_nParamCount, 1);
    figure.m_bDefaultParam = true;
    const LONG first = figure.m_param.lParam[0];
    CSetATTParamPage page;
    page.m_pFigure = &figure;
    ASSERT_TRUE(page.Create(IDD_ATT_PARAM, &parent));
    page.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    EXPECT_EQ(figure.m_nParamCount, page.m_wndList.GetItemCount());
    EXPECT_EQ(BST_CHECKED, page.IsDlgButtonChecked(1011));
    CString text;
    page.GetDlgItemText(1014, text);
    EXPECT_EQ(page.m_wndList.GetItemText(0, 1), text);
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        page.SetDlgItemText(1014, u"");
        qvtest::PumpMessages();
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(CString(u"有效参数范围（1~999），请设置有效参数！"), CString(boxes.Texts()[0].c_str()));
    }
    EXPECT_EQ(BST_CHECKED, page.IsDlgButtonChecked(1011));
    page.SetDlgItemText(1014, u"7");
    qvtest::PumpMessages();
    EXPECT_EQ(CString(u"7"), page.m_wndList.GetItemText(0, 1));
    EXPECT_EQ(BST_UNCHECKED, page.IsDlgButtonChecked(1011));
    EXPECT_FALSE(figure.m_bDefaultParam);
    EXPECT_EQ(first, figure.m_param.lParam[0]);
    page.OnKillActive();
    EXPECT_EQ(7, figure.m_param.lParam[0]);
    qvtest::SaveWindowPng(page.m_hWnd, "indicator_parameters_page");
    page.DestroyWindow();
}

TEST_F(SetATTTest, ADashedStyleForcesWidthOneAndEachLineKeepsItsOwn)
{
    CATTFigure figure(12, nullptr);
    ASSERT_GE(figure.m_nLineCount, 2);
    CSetATTColorPage page;
    page.m_pFigure = &figure;
    ASSERT_TRUE(page.Create(IDD_ATT_COLOR, &parent));
    page.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    EXPECT_EQ(figure.m_nLineCount, page.m_wndLines.GetCount());
    const int line0 = figure.m_nLineIndex[0];

    // Width 4 on line 0, then a dash: back to width 1, the width locked.
    page.m_wndStyles.SetCurSel(0);
    page.m_wndWidths.SetCurSel(3);
    page.OnWidthChanged();
    EXPECT_EQ(4, figure.m_property.byWidth[line0]);
    page.m_wndStyles.SetCurSel(1);
    page.OnStyleChanged();
    EXPECT_EQ(1, figure.m_property.byPenStyle[line0]);
    EXPECT_EQ(1, figure.m_property.byWidth[line0]);
    EXPECT_EQ(0, page.m_wndWidths.GetCurSel());
    EXPECT_FALSE(page.m_wndWidths.IsWindowEnabled());
    page.m_wndStyles.SetCurSel(0);
    page.OnStyleChanged();
    EXPECT_TRUE(page.m_wndWidths.IsWindowEnabled());

    // Line 1 gets width 3; back on line 0 the page shows line 0's own style and width.
    page.m_wndLines.SetCurSel(1);
    page.OnLineSelected();
    page.m_wndWidths.SetCurSel(2);
    page.OnWidthChanged();
    page.m_wndColors.SetCurSel(9);
    page.OnColorChanged();
    EXPECT_EQ(RGB(255, 0, 0), figure.m_property.crColor[figure.m_nLineIndex[1]]);
    page.m_wndLines.SetCurSel(0);
    page.OnLineSelected();
    EXPECT_EQ(0, page.m_wndStyles.GetCurSel());
    EXPECT_EQ(0, page.m_wndWidths.GetCurSel());
    page.m_wndLines.SetCurSel(1);
    page.OnLineSelected();
    EXPECT_EQ(2, page.m_wndWidths.GetCurSel());
    EXPECT_EQ(9, page.m_wndColors.GetCurSel());
    EXPECT_FALSE(figure.m_bDefaultColor);
    EXPECT_EQ(BST_UNCHECKED, page.IsDlgButtonChecked(1011));
    qvtest::SaveWindowPng(page.m_hWnd, "indicator_colours_page");
    page.DestroyWindow();
}

TEST_F(SetATTTest, EveryColourSwatchShowsItsColourMagentaIncluded)
{
    CATTFigure figure(12, nullptr);
    CSetATTColorPage page;
    page.m_pFigure = &figure;
    ASSERT_TRUE(page.Create(IDD_ATT_COLOR, &parent));
    ASSERT_EQ(17, ImageList_GetImageCount(page.m_imgColors.m_hImageList));
    HDC dc = ::CreateCompatibleDC(0);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 10, 10);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // The strip's sixteen squares are the table's first sixteen colours (its 17th is a spare red).
    for (int i = 0; i < 16; ++i) {
        const RECT all = {0, 0, 10, 10};
        HBRUSH grey = ::CreateSolidBrush(RGB(1, 2, 3)); // in no swatch: a hole shows it
        ::FillRect(dc, &all, grey);
        ::DeleteObject(grey);
        ASSERT_TRUE(ImageList_Draw(page.m_imgColors.m_hImageList, i, dc, 0, 0, ILD_NORMAL));
        EXPECT_EQ(g_attColors[i].color, ::GetPixel(dc, 5, 5)) << i;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    page.DestroyWindow();
}

TEST_F(SetATTTest, TheNotePageShowsAndTakesTheUsersNote)
{
    ASSERT_TRUE(SaveIndicatorNote(u"MACD", u"背离时注意"));
    CATTFigure figure(12, nullptr);
    CSetATTNotePage page;
    page.m_pFigure = &figure;
    ASSERT_TRUE(page.Create(IDD_ATT_NOTE, &parent));
    CString text;
    page.GetDlgItemText(1113, text);
    EXPECT_EQ(CString(u"我的注释(MACD):"), text);
    EXPECT_EQ(CString(u"背离时注意"), figure.m_strNote);
    page.SetDlgItemText(1018, u"新注释");
    page.OnKillActive();
    EXPECT_EQ(CString(u"新注释"), figure.m_strNote);
    page.DestroyWindow();
}
