// Property sheets built at run time: a page's window exists only once its tab was shown, a page
// can refuse to be left, OK reaches only the pages that were made, and the sheet has no Apply
// button when told so.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/PropertySheet.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

enum : UINT
{
    kParamPage = 9167,
    kColorPage = 9165,
    kNotePage = 9166,
    kValue = 1014,
    kDefault = 1011,
    kColor = 1010,
    kNote = 1018
};

const QvDialogItem kParamItems[] = {
    {0xFFFF, u"Button", u"调整参数:(&M)", 7, 7, 180, 40, WS_VISIBLE | BS_GROUPBOX, 0, nullptr},
    {kValue, u"Edit", u"", 14, 22, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, nullptr},
    {kDefault, u"Button", u"设置为缺省(&D)", 14, 55, 90, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
};
const QvDialogItem kColorItems[] = {
    {kColor, u"ComboBox", nullptr, 7, 7, 100, 80, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
     u"黑色      \n棕色      \n红色      "},
    {kDefault, u"Button", u"设置为缺省(&D)", 7, 30, 90, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
};
const QvDialogItem kNoteItems[] = {
    {kNote, u"Edit", u"", 7, 7, 186, 70, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0,
     nullptr},
};
const QvDialogTemplate kParam = {
    WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 80, u"参数", u"宋体", 9, kParamItems, 3};
const QvDialogTemplate kColorT = {
    WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 180, 60, u"颜色", u"宋体", 9, kColorItems, 2};
const QvDialogTemplate kNoteT = {
    WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 84, u"注释", u"宋体", 9, kNoteItems, 1};

void RegisterTemplates()
{
    static bool done = [] {
        HINSTANCE m = QvRegisterResourceModule("sheettest_prog", true);
        QvAddDialogTemplate(m, kParamPage, &kParam);
        QvAddDialogTemplate(m, kColorPage, &kColorT);
        QvAddDialogTemplate(m, kNotePage, &kNoteT);
        return true;
    }();
    (void)done;
}

// A page that counts its calls; the parameter page refuses to be left with an empty value.
class CountingPage : public CPropertyPage
{
public:
    explicit CountingPage(UINT id) : CPropertyPage(id) {}
    int inits = 0, activations = 0, kills = 0, oks = 0, cancels = 0;
    bool needsValue = false;
    CString value = u"12";

    BOOL OnInitDialog() override
    {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        ++kills;
        if (!CPropertyPage::OnKillActive())
            return FALSE;
        return !(needsValue && value.IsEmpty());
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        if (m_nIDTemplate == kParamPage)
            DDX_Text(dx, kValue, value);
    }
};

// The sheet of the indicator settings: three pages, no Apply button, a script run in its loop.
class Sheet : public CPropertySheet
{
public:
    Sheet() : CPropertySheet(u"设置技术分析曲线"), param(kParamPage), color(kColorPage), note(kNotePage)
    {
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
        AddPage(&param);
        AddPage(&color);
        AddPage(&note);
    }
    CountingPage param, color, note;
    std::function<void(Sheet&)> script;

    INT_PTR DoModal() override
    {
        // The script runs from a timer once the sheet's own loop runs.
        current = this;
        timer = ::SetTimer(0, 0, 1, &RunScript);
        return CPropertySheet::DoModal();
    }
    static void RunScript(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(0, id);
        Sheet* s = current;
        if (s && s->script && s->m_hWnd) {
            auto run = std::move(s->script);
            s->script = nullptr;
            run(*s);
        }
    }
    static inline Sheet* current = nullptr;
    UINT_PTR timer = 0;
};

HWND TabOf(const CPropertySheet& s) { return FindWindowExW(s.m_hWnd, 0, WC_TABCONTROLW, nullptr); }

// Chooses a tab as the user would: the tab control has the focus, the arrow keys move along.
void ChooseTab(const CPropertySheet& s, int index)
{
    HWND tab = TabOf(s);
    int cur = (int)SendMessageW(tab, TCM_GETCURSEL, 0, 0);
    while (cur != index) {
        SetFocus(tab);
        Key(tab, cur < index ? VK_RIGHT : VK_LEFT);
        int now = (int)SendMessageW(tab, TCM_GETCURSEL, 0, 0);
        if (now == cur)
            break;
        cur = now;
    }
}

} // namespace

TEST(PropertySheet, PagesAreMadeWhenTheirTabIsFirstShown)
{
    RegisterTemplates();
    Sheet sheet;
    sheet.script = [](Sheet& s) {
        EXPECT_NE(s.param.GetSafeHwnd(), (HWND)0);
        EXPECT_EQ(s.color.GetSafeHwnd(), (HWND)0);
        EXPECT_EQ(s.note.GetSafeHwnd(), (HWND)0);
        EXPECT_EQ(SendMessageW(TabOf(s), TCM_GETITEMCOUNT, 0, 0), 3);
        EXPECT_EQ(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW), (HWND)0); // PSH_NOAPPLYNOW
        EXPECT_NE(::GetDlgItem(s.m_hWnd, IDOK), (HWND)0);
        SaveWindowPng(s.m_hWnd, "property_sheet_first_page");
        ChooseTab(s, 1);
        EXPECT_NE(s.color.GetSafeHwnd(), (HWND)0);
        EXPECT_EQ(s.GetActiveIndex(), 1);
        EXPECT_FALSE(::IsWindowVisible(s.param.m_hWnd));
        EXPECT_EQ(SendMessageW(::GetDlgItem(s.color.m_hWnd, kColor), CB_GETCOUNT, 0, 0), 3);
        ChooseTab(s, 0);
        ChooseTab(s, 1);
        s.PressButton(IDOK);
    };
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.param.inits, 1);
    EXPECT_EQ(sheet.color.inits, 1); // shown twice, made once
    EXPECT_EQ(sheet.color.activations, 2);
    EXPECT_EQ(sheet.note.inits, 0);
    // OK reaches the pages that were made, never the one that was not.
    EXPECT_EQ(sheet.param.oks, 1);
    EXPECT_EQ(sheet.color.oks, 1);
    EXPECT_EQ(sheet.note.oks, 0);
    EXPECT_EQ(sheet.param.GetSafeHwnd(), (HWND)0); // the windows went with the sheet
}

TEST(PropertySheet, APageThatRefusesToBeLeftKeepsItsTabAndOk)
{
    RegisterTemplates();
    Sheet sheet;
    sheet.param.needsValue = true;
    sheet.script = [](Sheet& s) {
        HWND edit = ::GetDlgItem(s.param.m_hWnd, kValue);
        EXPECT_EQ(GetFocus(), edit); // the first page's first control
        SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)u"");
        ChooseTab(s, 1);
        EXPECT_EQ(s.GetActiveIndex(), 0);
        EXPECT_EQ(SendMessageW(TabOf(s), TCM_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(s.color.GetSafeHwnd(), (HWND)0);
        s.PressButton(IDOK);
        PumpMessages();
        EXPECT_TRUE(::IsWindowVisible(s.m_hWnd)); // OK asked the page, which said no
        SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)u"26");
        Key(edit, VK_RETURN, u"\r"); // Enter in a page is the sheet's OK
    };
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.param.value, CString(u"26"));
    EXPECT_EQ(sheet.param.oks, 1);
}

TEST(PropertySheet, CancelReachesTheMadePagesAndAppliesNothing)
{
    RegisterTemplates();
    Sheet sheet;
    sheet.script = [](Sheet& s) {
        EXPECT_TRUE(s.SetActivePage(2)); // straight there: the page between is never made
        HWND note = ::GetDlgItem(s.note.m_hWnd, kNote);
        EXPECT_NE(note, (HWND)0);
        Key(GetFocus(), VK_ESCAPE, u"\x1b");
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.param.cancels, 1);
    EXPECT_EQ(sheet.note.cancels, 1);
    EXPECT_EQ(sheet.color.cancels, 0);
    EXPECT_EQ(sheet.param.oks + sheet.color.oks + sheet.note.oks, 0);
}

TEST(PropertySheet, TabGoesFromTheTabRowThroughThePageToTheButtons)
{
    RegisterTemplates();
    Sheet sheet;
    std::vector<int> order;
    sheet.script = [&](Sheet& s) {
        for (int i = 0; i < 6; ++i) {
            order.push_back(GetDlgCtrlID(GetFocus()));
            Key(GetFocus(), VK_TAB, u"\t");
        }
        s.PressButton(IDCANCEL);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ASSERT_EQ(order.size(), 6u);
    // The page's edit, its check box, OK, Cancel, the tab row, the edit again.
    EXPECT_EQ(order[0], (int)kValue);
    EXPECT_EQ(order[1], (int)kDefault);
    EXPECT_EQ(order[2], IDOK);
    EXPECT_EQ(order[3], IDCANCEL);
    EXPECT_EQ(order[4], 0x3020); // the tab row
    EXPECT_EQ(order[5], (int)kValue);
}
