// Speed of dialogs and of the report list: opening and closing a dialog of 30 controls (goal under
// 30 ms) and filling a report list with 5,000 rows of five columns (goal under 100 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

namespace {

constexpr UINT kDlg = 9901;

// Builds the control list that Template() keeps. The texts are string literals, so the pointers
// stored in the items stay valid after this returns.
std::vector<QvDialogItem> MakeItems()
{
    // Ten rows of a label-like check box, an edit and a combo box: 30 controls.
    std::vector<QvDialogItem> items;
    for (int r = 0; r < 10; ++r) {
        // Rows are 16 units apart: y runs from 7 to 7 + 9 * 16 = 151, which leaves room for the
        // buttons at 170.
        short y = short(7 + r * 16);
        items.push_back({UINT(1000 + r * 3), u"Button", u"选项", 7, y, 60, 10,
                         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr});
        items.push_back(
            {UINT(1001 + r * 3), u"Edit", u"300", 70, y, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, nullptr});
        items.push_back({UINT(1002 + r * 3), u"ComboBox", nullptr, 135, y, 80, 60,
                         WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                         u"不使用代理\nHTTP 1.0/1.1\nSOCKS V4\nSOCKS V5"});
    }
    // OK and Cancel replace the last row's check box and edit (indexes 27 and 28) instead of being
    // appended, so the total stays 30; that row's combo box remains at index 29.
    items[items.size() - 3] = {IDOK, u"Button", u"确定", 7, 170, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                               0,    nullptr};
    items[items.size() - 2] = {IDCANCEL, u"Button", u"取消", 70, 170, 50, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr};
    return items;
}

// Builds and registers the template on the first call and returns the same object afterwards. It
// must run before a SelfClosing dialog is opened, because that class finds its template by kDlg
// alone.
const QvDialogTemplate& Template()
{
    // The order of these statics matters: t points into the vector's storage and the registration
    // passes the address of t, so both must outlive the call and items must not be resized later.
    static std::vector<QvDialogItem> items = MakeItems();
    static QvDialogTemplate t {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                               0,
                               0,
                               0,
                               230,
                               190,
                               u"设置",
                               u"宋体",
                               9,
                               items.data(),
                               UINT(items.size())};
    static bool registered = [] {
        QvAddDialogTemplate(QvRegisterResourceModule("dialogbench", true), kDlg, &t);
        return true;
    }();
    (void)registered;
    return t;
}

// Shows, then closes itself from its own loop, as a user's Escape would.
class SelfClosing : public CDialog
{
public:
    SelfClosing() : CDialog(kDlg) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posted rather than sent, so the command waits in the queue until initialisation has
        // finished and the modal loop fetches it; the run therefore covers a full open and close.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return TRUE;
    }
};

void BM_OpenAndCloseADialogOf30Controls(benchmark::State& state)
{
    // This call also registers the template before timing starts. A wrong count marks the run as
    // failed and the loop below does not execute.
    if (Template().count != 30)
        state.SkipWithError("the template should hold 30 controls");
    for (auto _ : state) {
        SelfClosing d;
        benchmark::DoNotOptimize(d.DoModal());
    }
}
BENCHMARK(BM_OpenAndCloseADialogOf30Controls)->Unit(benchmark::kMillisecond);

void BM_Fill5000RowsIntoAReportList(benchmark::State& state)
{
    CWnd top;
    top.CreateEx(0, AfxRegisterWndClass(0), u"list", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0);
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 800, 600), &top, 1);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char16_t* heads[] = {u"日期", u"交易提示", u"提示价格", u"本次收益率(%)", u"复合收益率(%)"};
    for (int c = 0; c < 5; ++c)
        list.InsertColumn(c, heads[c], c < 2 ? LVCFMT_LEFT : LVCFMT_CENTER, 150);
    // Built once outside the loop, so the timing covers the list's work and not the making of
    // these strings.
    CString texts[5] = {u"2012-07-18", u"买入", u"10.00", u"10.00", u"--"};
    for (auto _ : state) {
        for (int i = 0; i < 5000; ++i) {
            // Rows are appended in order, and the returned index is used for the other four
            // columns and the item data.
            int row = list.InsertItem(i, texts[0]);
            for (int c = 1; c < 5; ++c)
                list.SetItemText(row, c, texts[c]);
            list.SetItemData(row, DWORD_PTR(i));
        }
        // Emptying the list is left out of the time, yet each iteration still starts with no rows.
        state.PauseTiming();
        list.DeleteAllItems();
        state.ResumeTiming();
    }
    top.DestroyWindow();
}
BENCHMARK(BM_Fill5000RowsIntoAReportList)->Unit(benchmark::kMillisecond);

} // namespace
