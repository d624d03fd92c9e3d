// The indicator group dialogs over a group object of their own: a new group named like another
// but for letter case is saved with the ticked indicators of each pane (never the price chart)
// and becomes the default; an existing name or no indicator is refused; deleting the default
// group leaves none and the combo shows "<Blank>"; a rename to an empty name is accepted.
#include "quotaris/analysis/TechGroupDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

struct Panes : CTechGroupPanes
{
    CATTFigure kline {10, nullptr};
    CATTFigure ma {0, nullptr};
    CATTFigure macd {12, nullptr};
    CATTFigure kdj {14, nullptr};
    int GetPaneCount() const override { return 2; }
    int GetFigureCount(int pane) const override { return pane == 0 ? 2 : 2; }
    CATTFigure* GetFigure(int pane, int i) const override
    {
        auto* self = const_cast<Panes*>(this);
        return pane == 0 ? (i == 0 ? &self->kline : &self->ma) : (i == 0 ? &self->macd : &self->kdj);
    }
};

CTechGroup::TECH_GROUP_ITEM* Group(const char16_t* name)
{
    auto* g = new CTechGroup::TECH_GROUP_ITEM;
    g->strName = name;
    g->time = CTime(2026, 12, 1, 9, 30, 0);
    return g;
}

} // namespace

class TechGroupTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
    }
};

TEST_F(TechGroupTest, SavingANewGroupAndItsRefusals)
{
    CTechGroup groups;
    groups.m_nCurGroup = -1;
    groups.m_arrGroups.Add(Group(u"Trend"));
    Panes panes;
    CSaveTechGroupDlg dlg(&groups, &panes);
    ASSERT_TRUE(dlg.Create(IDD_SAVETECHGROUP));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_EQ(3, dlg.m_wndIndicators.GetItemCount()); // MA1, MACD, KDJ: not the price chart
    EXPECT_EQ(1, dlg.m_wndGroups.GetItemCount());
    {
        qvtest::MessageBoxAnswers boxes({IDOK, IDOK});
        dlg.SendMessage(WM_COMMAND, IDOK);
        dlg.SetDlgItemText(1021, u"Trend");
        dlg.SendMessage(WM_COMMAND, IDOK);
        ASSERT_EQ(2u, boxes.Texts().size());
        EXPECT_EQ(u"请输入技术分析组的名称。", boxes.Texts()[0]);
        EXPECT_EQ(u"技术组名已经存在，请重新设定名字。", boxes.Texts()[1]);
    }
    dlg.SetDlgItemText(1021, u"trend");
    dlg.SetDlgItemText(1018, u"日线");
    dlg.m_wndIndicators.SetCheck(2, FALSE);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(dlg.m_hWnd, "save_indicator_group_dialog");
    dlg.SendMessage(WM_COMMAND, IDOK);
    ASSERT_EQ(2, (int)groups.m_arrGroups.GetSize());
    const CTechGroup::TECH_GROUP_ITEM* g = groups.m_arrGroups[1];
    EXPECT_EQ(CString(u"trend"), g->strName);
    EXPECT_EQ(CString(u"日线"), g->strNote);
    ASSERT_EQ(2, (int)g->arrPanes.GetSize());
    ASSERT_EQ(1, (int)g->arrPanes[0]->GetSize());
    EXPECT_EQ(0u, (*g->arrPanes[0])[0].param.dwATT);
    ASSERT_EQ(1, (int)g->arrPanes[1]->GetSize());
    EXPECT_EQ(12u, (*g->arrPanes[1])[0].param.dwATT);
    EXPECT_EQ(1, groups.m_nCurGroup);
    EXPECT_TRUE(groups.GetChangeFlag());
    dlg.DestroyWindow();
}

TEST_F(TechGroupTest, DeletingTheDefaultLeavesNoneAndAnEmptyRenameIsKept)
{
    CTechGroup groups;
    groups.m_arrGroups.Add(Group(u"A"));
    groups.m_arrGroups.Add(Group(u"B"));
    groups.m_arrGroups.Add(Group(u"C"));
    groups.m_nCurGroup = 1;
    CManageTechGroupDlg dlg(&groups, 0);
    dlg.m_pfnRunRename = [](CRenameTechGroupDlg& r) -> INT_PTR {
        r.m_strName.Empty();
        r.m_strNote = u"n";
        return IDOK;
    };
    ASSERT_TRUE(dlg.Create(IDD_MANAGETECHGROUP));
    EXPECT_EQ(2, dlg.m_wndDefault.GetCurSel());
    EXPECT_FALSE(dlg.GetDlgItem(1023)->IsWindowEnabled());
    dlg.m_wndGroups.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    qvtest::PumpMessages();
    EXPECT_TRUE(dlg.GetDlgItem(1023)->IsWindowEnabled());
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        dlg.OnDelete();
    }
    EXPECT_EQ(2, (int)groups.m_arrGroups.GetSize());
    EXPECT_EQ(-1, groups.m_nCurGroup);
    EXPECT_EQ(0, dlg.m_wndDefault.GetCurSel());
    CString text;
    dlg.m_wndDefault.GetLBText(0, text);
    EXPECT_EQ(CString(u"<Blank>"), text);

    dlg.m_wndGroups.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    qvtest::PumpMessages();
    dlg.OnRename();
    EXPECT_TRUE(groups.m_arrGroups[0]->strName.IsEmpty());
    EXPECT_EQ(CString(u"n"), groups.m_arrGroups[0]->strNote);
    // The default chosen in the combo: "C" is now the second group.
    dlg.m_wndDefault.SetCurSel(2);
    groups.SetChangeFlag(false);
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(1, groups.m_nCurGroup);
    EXPECT_TRUE(groups.GetChangeFlag());
    dlg.DestroyWindow();
}
