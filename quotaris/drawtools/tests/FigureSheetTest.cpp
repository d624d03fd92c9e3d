// The property sheet of a figure, driven as a user drives it, and the stored defaults: a colour
// outside the table, a dash forcing width 1 and a width forcing solid, a page never shown left
// unapplied, "不能为负数" keeping the old level, Cancel keeping level edits, and the defaults with
// and without their section in the system settings, binary values of the wrong size included.
#include <functional>
#include <memory>

#include "DrawPane.h"
#include "DrawtoolsFixture.h"
#include "platform/Controls.h"
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

std::function<void(HWND)> g_script;
const char16_t* g_title = nullptr;

void RunScript(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND sheet = FindWindowW(nullptr, g_title);
    if (!sheet)
        return; // not up yet: the timer comes again
    ::KillTimer(0, id);
    auto run = std::move(g_script);
    g_script = nullptr;
    if (run)
        run(sheet);
}

// Runs the figure's sheet with a script played inside its modal loop.
bool RunSheet(CChartViewBase* pane, CBaseFigure* f, const char16_t* title, std::function<void(HWND)> script)
{
    g_title = title;
    g_script = std::move(script);
    ::SetTimer(0, 0, 1, &RunScript);
    return DrawtoolsEditFigureProperties(pane, f);
}

// The visible control of an id on the sheet's current page (every page has a 1011).
HWND Ctrl(HWND sheet, int id)
{
    struct Find
    {
        int id;
        HWND found;
    } find {id, 0};
    EnumChildWindows(
        sheet,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Find*>(lp);
            if (GetDlgCtrlID(h) == f->id && IsWindowVisible(h)) {
                f->found = h;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&find));
    return find.found;
}

void ClickCtrl(HWND c)
{
    RECT r;
    GetClientRect(c, &r);
    Click(c, 6, r.bottom / 2);
}

// A choice in a combo box as the box reports it to its page.
void Choose(HWND combo, int index)
{
    SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
    PumpMessages();
}

void ChooseTab(HWND sheet, int index)
{
    HWND tab = FindWindowExW(sheet, 0, WC_TABCONTROLW, nullptr);
    int cur = int(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    while (cur != index) {
        SetFocus(tab);
        Key(tab, cur < index ? VK_RIGHT : VK_LEFT);
        const int now = int(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
        if (now == cur)
            break;
        cur = now;
    }
}

void Press(HWND sheet, int button) { ClickCtrl(::GetDlgItem(sheet, button)); }

CString Text(HWND c)
{
    WCHAR buf[64] = {};
    GetWindowTextW(c, buf, 64);
    return CString(buf);
}

class FigureSheetTest : public DrawtoolsFolder
{
protected:
    template <class F> F* New(int kind)
    {
        auto* f = static_cast<F*>(NewDrawingFigure(kind, 200, 200, chart.pane.Host(), &chart.pane, 1));
        chart.Add(f);
        return f;
    }
    DrawChart chart;
};

} // namespace

TEST_F(FigureSheetTest, StylePageColourWidthAndDash)
{
    auto* h = New<CFigurehorizline>(4);
    h->m_crColor = 0x123456; // not in the table
    EXPECT_TRUE(RunSheet(&chart.pane, h, u"水平线配置框", [](HWND sheet) {
        EXPECT_EQ(SendMessageW(Ctrl(sheet, IDC_FIGURE_COLOUR), CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(SendMessageW(Ctrl(sheet, IDC_FIGURE_COLOUR), CB_GETCOUNT, 0, 0), 16);
        EXPECT_TRUE(IsWindowEnabled(Ctrl(sheet, IDC_FIGURE_PENWIDTH)));
        EXPECT_EQ(SendMessageW(Ctrl(sheet, IDC_FIGURE_PENWIDTH), CB_GETCURSEL, 0, 0), 0);
        SaveWindowPng(sheet, "drawtools_style_page");
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(h->m_crColor, 0x123456u); // OK without a choice keeps it

    // A width above 1 makes the pen solid; a dash then forces width 1 and disables the widths.
    h->m_nPenStyle = PS_DOT;
    EXPECT_TRUE(RunSheet(&chart.pane, h, u"水平线配置框", [](HWND sheet) {
        EXPECT_FALSE(IsWindowEnabled(Ctrl(sheet, IDC_FIGURE_PENWIDTH)));
        Choose(Ctrl(sheet, IDC_FIGURE_COLOUR), 9); // 红色
        Choose(Ctrl(sheet, IDC_FIGURE_PENSTYLE), 0);
        EXPECT_TRUE(IsWindowEnabled(Ctrl(sheet, IDC_FIGURE_PENWIDTH)));
        Choose(Ctrl(sheet, IDC_FIGURE_PENWIDTH), 3);
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(h->m_crColor, 0x0000FFu);
    EXPECT_EQ(h->m_nPenWidth, 4);
    EXPECT_EQ(h->m_nPenStyle, PS_SOLID);
    EXPECT_TRUE(RunSheet(&chart.pane, h, u"水平线配置框", [](HWND sheet) {
        Choose(Ctrl(sheet, IDC_FIGURE_PENSTYLE), 1);
        EXPECT_FALSE(IsWindowEnabled(Ctrl(sheet, IDC_FIGURE_PENWIDTH)));
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(h->m_nPenStyle, PS_DASH);
    EXPECT_EQ(h->m_nPenWidth, 1);

    // Kinds without a sheet show nothing.
    std::unique_ptr<CDrawFigure> arrow(NewDrawingFigure(2, 100, 100, chart.pane.Host(), &chart.pane, 1));
    EXPECT_FALSE(DrawtoolsEditFigureProperties(&chart.pane, arrow.get()));
}

TEST_F(FigureSheetTest, KindPagesApplyOnlyWhenShown)
{
    // The trend line's page comes first: its extension is applied.
    auto* line = New<CFigureSingleLine>(1);
    EXPECT_EQ(line->m_byExtend, 1);
    EXPECT_TRUE(RunSheet(&chart.pane, line, u"趋势线参数配置对话框", [](HWND sheet) {
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1098), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1099), BM_GETCHECK, 0, 0), BST_CHECKED);
        ClickCtrl(Ctrl(sheet, 1098));
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(line->m_byExtend, 3);
    EXPECT_EQ(line->m_crColor, 0xFFFFu); // the style page never shown keeps the figure's style

    // The arc's page second and never shown: its switches stay, the style applies.
    auto* arc = New<CFigureDrawArc>(5);
    arc->m_nWhole = 1;
    EXPECT_TRUE(RunSheet(&chart.pane, arc, u"速度阻力圆参数配置对话框", [](HWND sheet) {
        Choose(Ctrl(sheet, IDC_FIGURE_COLOUR), 10); // 绿色
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(arc->m_nWhole, 1);
    EXPECT_EQ(arc->m_crColor, 0x00FF00u);
    // Shown: the switches come back from the page as they were, or as clicked.
    EXPECT_TRUE(RunSheet(&chart.pane, arc, u"速度阻力圆参数配置对话框", [](HWND sheet) {
        ChooseTab(sheet, 1);
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1079), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(Text(Ctrl(sheet, 1057)), CString(u"38.20"));
        EXPECT_FALSE(IsWindowEnabled(Ctrl(sheet, 1065))); // level 5 is off
        ClickCtrl(Ctrl(sheet, 1080));                     // ellipses
        SaveWindowPng(sheet, "drawtools_arc_page");
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(arc->m_nShape, 0);
    EXPECT_EQ(arc->m_nWhole, 1);

    // The Gann page: direction and ratio.
    auto* gann = New<CFigureGannFan>(8);
    EXPECT_TRUE(RunSheet(&chart.pane, gann, u"江恩角度线参数配置对话框", [](HWND sheet) {
        ChooseTab(sheet, 1);
        ClickCtrl(Ctrl(sheet, IDC_GANN_DOWN_RIGHT));
        SetWindowTextW(Ctrl(sheet, 1166), u"250");
        ClickCtrl(Ctrl(sheet, 1087)); // line 1, "4) 4x1", hidden
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(gann->m_nDirection, 3);
    EXPECT_EQ(gann->m_dRatio, 250.0);
    EXPECT_EQ(gann->m_nLines[1], 9);
    EXPECT_EQ(gann->m_nLines[0], 0);
}

TEST_F(FigureSheetTest, LevelEditsNegativeEntriesAndCancel)
{
    auto* fan = New<CFigureSRFan>(9);
    MessageBoxAnswers boxes({IDOK});
    EXPECT_TRUE(RunSheet(&chart.pane, fan, u"速度阻力扇参数配置对话框", [](HWND sheet) {
        ChooseTab(sheet, 1);
        SetWindowTextW(Ctrl(sheet, 1102), u"-5"); // level 0: refused
        SetWindowTextW(Ctrl(sheet, 1104), u"25"); // level 1
        ClickCtrl(Ctrl(sheet, 1105));             // level 2 off
        ClickCtrl(Ctrl(sheet, 1107));             // level 3 on, its edit enabled
        EXPECT_TRUE(IsWindowEnabled(Ctrl(sheet, 1108)));
        SetWindowTextW(Ctrl(sheet, 1108), u"abc"); // no number: 0
        ClickCtrl(Ctrl(sheet, 1125));              // split the time axis
        Press(sheet, IDOK);
    }));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], std::u16string(u"不能为负数"));
    EXPECT_EQ(fan->m_dLevels[0], 0.25);
    EXPECT_EQ(fan->m_dLevels[1], 0.25);
    EXPECT_EQ(fan->m_dLevels[2], 0);
    EXPECT_EQ(fan->m_dLevels[3], 0);
    EXPECT_EQ(fan->m_bSplitTime, 1);

    // Cancel after leaving the page keeps the level edits, not the switches.
    auto* support = New<CFigureSupportLine>(7);
    EXPECT_TRUE(RunSheet(&chart.pane, support, u"支持阻力线参数配置对话框", [](HWND sheet) {
        ChooseTab(sheet, 1);
        EXPECT_EQ(Text(Ctrl(sheet, 1135)), CString(u"0.00")); // level 0 is a real line
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1146), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        SetWindowTextW(Ctrl(sheet, 1137), u"50");
        ClickCtrl(Ctrl(sheet, 1160));
        ClickCtrl(Ctrl(sheet, 1134)); // row 0 off: -1
        ChooseTab(sheet, 0);
        Press(sheet, IDCANCEL);
    }));
    EXPECT_EQ(support->m_dLevels[1], 0.5);
    EXPECT_EQ(support->m_dLevels[0], -1.0);
    EXPECT_EQ(support->m_nSegment, 1);
}

TEST_F(FigureSheetTest, DefaultsNeedTheirSection)
{
    // Without the section the save box does nothing and new figures keep the built-in defaults.
    auto* line = New<CFigureSingleLine>(1);
    EXPECT_TRUE(RunSheet(&chart.pane, line, u"趋势线参数配置对话框", [](HWND sheet) {
        ClickCtrl(Ctrl(sheet, 1099));
        ClickCtrl(Ctrl(sheet, 1011));
        ChooseTab(sheet, 1);
        Choose(Ctrl(sheet, IDC_FIGURE_COLOUR), 9);
        ClickCtrl(Ctrl(sheet, 1011));
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(line->m_byExtend, 0);
    EXPECT_FALSE(Exists(PathOf("config/QuotarisSys.ini")));
    std::unique_ptr<CDrawFigure> fresh(NewDrawingFigure(1, 100, 100, chart.pane.Host(), &chart.pane, 2));
    EXPECT_EQ(static_cast<CFigureSingleLine*>(fresh.get())->m_byExtend, 1);
    EXPECT_EQ(fresh->m_crColor, 0xFFFFu);

    // With the section the same choices are stored and read back by new figures.
    WriteSysIni(
        "[\\Figureic\\SingleLine]\r\n[\\Figureic\\Arc]\r\nSetting=0000\r\n[\\Figureic\\Text]\r\nFontSize=15\r\n");
    EXPECT_TRUE(RunSheet(&chart.pane, line, u"趋势线参数配置对话框", [](HWND sheet) {
        ClickCtrl(Ctrl(sheet, 1011));
        ChooseTab(sheet, 1);
        Choose(Ctrl(sheet, IDC_FIGURE_PENWIDTH), 2);
        ClickCtrl(Ctrl(sheet, 1011));
        Press(sheet, IDOK);
    }));
    const std::string ini = SysIni();
    EXPECT_NE(ini.find("Ext=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Width=3"), std::string::npos) << ini;
    std::unique_ptr<CDrawFigure> next(NewDrawingFigure(1, 100, 100, chart.pane.Host(), &chart.pane, 3));
    EXPECT_EQ(static_cast<CFigureSingleLine*>(next.get())->m_byExtend, 0);
    EXPECT_EQ(next->m_nPenWidth, 3);
    EXPECT_EQ(next->m_crColor, 0x0000FFu); // red, chosen in the first sheet

    // A binary value of the wrong size is left aside; the arc keeps its built-in switches.
    std::unique_ptr<CDrawFigure> arc(NewDrawingFigure(5, 100, 100, chart.pane.Host(), &chart.pane, 4));
    EXPECT_EQ(static_cast<CFigureDrawArc*>(arc.get())->m_nShape, 1);
    EXPECT_EQ(static_cast<CFigureDrawArc*>(arc.get())->m_nCenterLine, 1);
    static_cast<CFigureDrawArc*>(arc.get())->m_nShape = 0;
    arc->SaveSettingAsDefault();
    std::unique_ptr<CDrawFigure> arc2(NewDrawingFigure(5, 100, 100, chart.pane.Host(), &chart.pane, 5));
    EXPECT_EQ(static_cast<CFigureDrawArc*>(arc2.get())->m_nShape, 0);

    // A stored font height outside the list opens the page with no choice; OK keeps it.
    auto* note = New<CFigureText>(10);
    EXPECT_EQ(note->m_nFontHeight, 15);
    EXPECT_TRUE(RunSheet(&chart.pane, note, u"文字属性配置框", [](HWND sheet) {
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1164), CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(SendMessageW(Ctrl(sheet, 1164), CB_GETCOUNT, 0, 0), 9);
        Choose(Ctrl(sheet, 1163), 14);
        SaveWindowPng(sheet, "drawtools_text_page");
        Press(sheet, IDOK);
    }));
    EXPECT_EQ(note->m_nFontHeight, 15);
    EXPECT_EQ(note->m_crColor, 0xFFFF00u);
}
