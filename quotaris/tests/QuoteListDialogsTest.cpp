// The board picker and the favourite-folder editor by real input: OK on a root item keeps the
// picker open, the list shown selects its item, folder ids with gaps come back as they are; the
// editor refuses a 21st folder and a name with "=", keeps a member without a quote record
// through OK, and adds a security typed as its code with Enter.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/Conversions.h"
#include "platform/Input.h"
#include "quotaris/quotes/BanKuaiEditDlg.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

void ClickButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE((HWND)0, button);
    qvtest::Click(button, 5, 5);
}

// A button pressed with the space bar: the dialog it opens can then take mouse clicks (a nested
// click inside a mouse click's handler would go to the first button).
void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE((HWND)0, button);
    ::SetFocus(button);
    qvtest::Key(button, VK_SPACE, u" ");
}

void Type(HWND edit, const std::u16string& text)
{
    for (char16_t c : text) {
        const char16_t s[2] = {c, 0};
        const UINT vk = c == u'=' ? VK_OEM_PLUS : (c >= u'a' && c <= u'z') ? UINT(c - u'a' + u'A') : UINT(c);
        qvtest::Key(edit, vk, s);
    }
}

// In the open name dialog: replaces the name by typing, then clicks a button.
void AnswerName(const std::u16string& name, int button, std::function<void()> next = nullptr)
{
    qvtest::InNextModalLoop([name, button, next] {
        HWND dlg = FindWindowW(nullptr, u"请输入板块名称");
        if (dlg == 0 || !IsWindowVisible(dlg)) {
            // The click that opens it has not run yet.
            AnswerName(name, button, next);
            return;
        }
        HWND edit = GetDlgItem(dlg, IDC_FOLDER_NAME);
        // The toolkit's typed keys do not reach an edit of a dialog opened inside this timer's
        // loop: the name is put in as a paste would.
        SetWindowTextW(edit, CString(name.c_str()));
        if (next)
            qvtest::InNextModalLoop(next);
        // Enter goes through the dialog's own loop (the input helpers pump past it).
        PostMessageW(edit, WM_KEYDOWN, button == IDOK ? VK_RETURN : VK_ESCAPE, 0);
    });
}

stockDefine Member(uint16_t market, const char* code)
{
    stockDefine d {};
    d.index = -1;
    d.market = market;
    std::strncpy(d.code, code, sizeof(d.code) - 1);
    return d;
}

} // namespace

class QuoteListDialogsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        old = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&mng);
        std::vector<QUOTEREC> sh;
        for (const char* c : {"600000", "600001", "600002"}) {
            QUOTEREC r {};
            r.market = MARKET_SH;
            r.index = (int16_t)sh.size();
            std::strncpy(r.code, c, 9);
            std::snprintf(r.name, sizeof(r.name), "S%s", c + 3);
            sh.push_back(r);
        }
        mng.m_cacheSH.Assign((int)sh.size(), sh.data());
        AddFolder(0, u"自选股", {Member(MARKET_SH, "600000"), Member(MARKET_SH, "688888")});
    }
    void TearDown() override
    {
        mng.FreeZiDingList();
        mng.FreeBanKuaiList();
        CTickvaultContext::SetQuoteMng(old);
        AppTest::TearDown();
    }
    void AddFolder(int id, const char16_t* name, std::initializer_list<stockDefine> members)
    {
        auto* f = new _ZIDING_STOCK_LIST_;
        f->id = id;
        std::memset(f->name, 0, sizeof(f->name));
        std::memcpy(f->name, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
        for (const stockDefine& m : members)
            f->members.Add(m);
        mng.m_arZiDing.Add(f);
    }

    CQuoteMng mng;
    CQuoteMng* old = nullptr;
};

TEST_F(QuoteListDialogsTest, PickerKeepsARootAndReturnsTheChosenList)
{
    AddFolder(3, u"三号", {});
    auto* bk = new BANKUAIDATA;
    bk->id = 12;
    bk->type = 2;
    std::strcpy(bk->name, "\xD2\xF8\xD0\xD0"); // 银行
    bk->members.Add(Member(MARKET_SH, "600000"));
    mng.m_arBanKuai.Add(bk);

    CBanKuaiSelDlg dlg(22, 0);
    ASSERT_TRUE(dlg.Create(IDD_BANKUAI_SEL));
    dlg.ShowWindow(SW_SHOW);
    CTreeCtrl& tree = dlg.Tree();
    ASSERT_NE(nullptr, tree.GetSelectedItem());
    EXPECT_EQ(CString(u"深证ST股"), tree.GetItemText(tree.GetSelectedItem()));
    qvtest::SaveWindowPng(dlg.GetSafeHwnd(), "QuoteListDialogs_Picker");

    // OK on a root item: the message, the dialog stays.
    tree.SelectItem(tree.GetRootItem());
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        ClickButton(dlg.GetSafeHwnd(), IDOK);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(u"当前选择无效，请选择具体板块！", boxes.Texts()[0]);
    }
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(22, dlg.m_nListId);

    // Roots in their order; the board and the folder with its own id.
    HTREEITEM roots[5] = {tree.GetRootItem()};
    for (int i = 1; i < 5; ++i)
        roots[i] = tree.GetNextSiblingItem(roots[i - 1]);
    EXPECT_EQ(CString(u"行业板块"), tree.GetItemText(roots[3]));
    HTREEITEM board = tree.GetChildItem(roots[3]);
    ASSERT_NE(nullptr, board);
    EXPECT_EQ(CString(u"银行(1)"), tree.GetItemText(board));
    HTREEITEM folder = tree.GetNextSiblingItem(tree.GetChildItem(roots[4]));
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(CString(u"三号(0)"), tree.GetItemText(folder));
    tree.SelectItem(folder);
    ClickButton(dlg.GetSafeHwnd(), IDOK);
    EXPECT_EQ(9, dlg.m_nListKind);
    EXPECT_EQ(3, dlg.m_nListId);
    dlg.DestroyWindow();
}

TEST_F(QuoteListDialogsTest, TheTwentyFirstFolderIsRefusedAfterItsName)
{
    for (int id = 1; id < 20; ++id)
        AddFolder(id, (u"F" + std::u16string(1, char16_t(u'A' + id))).c_str(), {});
    CBanKuaiEditDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BANKUAI_EDIT));
    dlg.ShowWindow(SW_SHOW);
    qvtest::MessageBoxAnswers boxes({IDOK});
    AnswerName(u"more", IDOK);
    PressButton(dlg.GetSafeHwnd(), 6);
    qvtest::PumpMessages();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(u"最多只能加20个自选股文件夹!", boxes.Texts()[0]);
    EXPECT_EQ(20u, dlg.Tree().GetCount());
    dlg.DestroyWindow();
}

TEST_F(QuoteListDialogsTest, NamesWithAnEqualsSignAreAskedForAgainAndNewFoldersTakeTheLowestFreeId)
{
    AddFolder(2, u"Two", {});
    CBanKuaiEditDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BANKUAI_EDIT));
    dlg.ShowWindow(SW_SHOW);
    qvtest::MessageBoxAnswers boxes({IDOK, IDOK});
    // "a=b" is refused; " two " is the name of folder 2 (case ignored); "ab" is taken.
    AnswerName(u"a=b", IDOK, [] { AnswerName(u" two ", IDOK, [] { AnswerName(u"ab", IDOK); }); });
    PressButton(dlg.GetSafeHwnd(), 6);
    qvtest::PumpMessages();
    ASSERT_EQ(2u, boxes.Texts().size());
    EXPECT_EQ(u"文件夹名称不能包含“=”或控制字符，请重新命名文件夹!", boxes.Texts()[0]);
    EXPECT_EQ(u"自选股文件夹[Two]已经存在，请重新命名文件夹!", boxes.Texts()[1]);
    HTREEITEM item = dlg.Tree().GetSelectedItem();
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(CString(u"ab"), dlg.Tree().GetItemText(item));
    EXPECT_EQ((DWORD_PTR)((1 << 16) + 9), dlg.Tree().GetItemData(item)); // id 1 was free
    dlg.DestroyWindow();

    CString error;
    EXPECT_EQ(CString(u"x"), CBanKuaiEditDlg::CleanFolderName(u"  x  ", error));
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(31, CBanKuaiEditDlg::CleanFolderName(CString(u'名', 40), error).GetLength());
    CBanKuaiEditDlg::CleanFolderName(u"a\tb", error);
    EXPECT_FALSE(error.IsEmpty());
    CBanKuaiEditDlg::CleanFolderName(u"\U0001F600", error); // no GBK form
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(QuoteListDialogsTest, AMemberWithoutARecordSurvivesOkAndAddingByCodeAndEnter)
{
    CBanKuaiEditDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BANKUAI_EDIT));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(1, dlg.Members().GetItemCount()); // 688888 has no quote record: not shown
    EXPECT_EQ(CString(u"自选股(2个)"), dlg.Tree().GetItemText(dlg.Tree().GetRootItem()));
    HWND input = GetDlgItem(dlg.GetSafeHwnd(), IDC_CODE_INPUT);
    ::SetFocus(input);
    Type(input, u"600002");
    qvtest::PumpMessages();
    ASSERT_GE(dlg.Candidates().GetCount(), 1);
    qvtest::Key(input, VK_RETURN);
    qvtest::PumpMessages();
    EXPECT_EQ(2, dlg.Members().GetItemCount());
    EXPECT_TRUE(dlg.IsChanged());
    qvtest::SaveWindowPng(dlg.GetSafeHwnd(), "QuoteListDialogs_Editor");
    ClickButton(dlg.GetSafeHwnd(), IDOK);
    qvtest::PumpMessages();
    CArray<stockDefine>* members = mng.GetFavoriteList(0);
    ASSERT_NE(nullptr, members);
    ASSERT_EQ(3, members->GetSize());
    EXPECT_STREQ("600000", members->GetAt(0).code);
    EXPECT_STREQ("600002", members->GetAt(1).code);
    EXPECT_STREQ("688888", members->GetAt(2).code);
    dlg.DestroyWindow();
}

TEST_F(QuoteListDialogsTest, CandidatesAreMatchedAsTheKeyboardWizardMatches)
{
    // Names with pinyin: 招商银行 (行 hang or xing), 长城电脑 (长 chang or zhang) in Shenzhen.
    const struct
    {
        uint16_t market;
        const char* code;
        const char16_t* name;
    } secs[] = {{MARKET_SH, "600000", u"浦发银行"},
                {MARKET_SH, "600036", u"招商银行"},
                {MARKET_SH, "600100", u"同方股份"},
                {MARKET_SZ, "000001", u"平安银行"},
                {MARKET_SZ, "000066", u"长城电脑"}}; // in code order, as the caches are
    std::vector<QUOTEREC> sh, sz;
    for (const auto& s : secs) {
        std::vector<QUOTEREC>& to = s.market == MARKET_SH ? sh : sz;
        QUOTEREC r {};
        r.market = s.market;
        r.index = (int16_t)to.size();
        std::strncpy(r.code, s.code, 9);
        const CStringA gbk {CString(s.name)};
        std::strncpy(r.name, gbk, sizeof(r.name) - 1);
        to.push_back(r);
    }
    mng.m_cacheSH.Assign((int)sh.size(), sh.data());
    mng.m_cacheSZ.Assign((int)sz.size(), sz.data());

    CBanKuaiEditDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BANKUAI_EDIT));
    dlg.ShowWindow(SW_SHOW);
    HWND input = GetDlgItem(dlg.GetSafeHwnd(), IDC_CODE_INPUT);
    auto candidates = [&](const char16_t* typed) {
        ::SetWindowTextW(input, CString(typed));
        qvtest::PumpMessages();
        std::vector<std::string> codes;
        for (int i = 0; i < dlg.Candidates().GetCount(); ++i) {
            CString text;
            dlg.Candidates().GetText(i, text);
            codes.push_back(QvToUtf8(text.Left(6)));
        }
        return codes; // the list box keeps its items in text order
    };
    // Codes and initials that start with the text or hold it further in; the wizard's short
    // codes ("1" 沪Ａ股, "06" 自选股, "61" 沪Ａ涨跌) are no candidates; names are not searched.
    const struct
    {
        const char16_t* typed;
        std::vector<std::string> codes;
    } cases[] = {
        {u"6000", {"600000", "600036"}},
        {u"zsyx", {"600036"}},
        {u"ZSYH", {"600036"}},
        {u"zcdn", {"000066"}},
        {u"yh", {"000001", "600000", "600036"}},
        {u"6", {"000066", "600000", "600036", "600100"}},
        {u"61", {}},
        {u"06", {"000066"}},
        {u"1", {"000001", "600100"}},
        {u"银行", {}},
        {u"qq", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QvToUtf8(CString(c.typed)));
        EXPECT_EQ(c.codes, candidates(c.typed));
    }
    dlg.DestroyWindow();
}
