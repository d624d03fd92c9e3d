/*
 * Fills a tree with system lists, boards and favourite folders and turns the chosen node into a
 * list kind and id. OnInitDialog packs both numbers into each node's item data, with 0 on the
 * headings, and OnOK unpacks them. m_nListId and m_nListKind first name the node to preselect and
 * hold the user's choice only once OnOK has accepted one.
 */
#include "quotaris/quotes/BanKuaiSelDlg.h"

#include <cstring>

#include "platform/MessageBox.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

struct SystemList
{
    int id;
    const char16_t* name;
};

// The ids are explicit because they have gaps (19, 39 and 40), so a row's position can't stand in
// for its id. None is 0, since id 0 with kind 0 would pack to the value that marks a heading.
const SystemList kSystemLists[] = {
    {1, u"上证指数"},  {2, u"上证A股"},     {3, u"上证B股"},     {4, u"上证基金"},  {5, u"上证权证"},
    {6, u"上证债券"},  {7, u"上证转债"},    {8, u"上证回购"},    {9, u"上证N股"},   {10, u"上证ST股"},
    {11, u"上证S股"},  {12, u"深证指数"},   {13, u"深证A股"},    {14, u"深证B股"},  {15, u"深证基金"},
    {16, u"深证权证"}, {17, u"深证债券"},   {18, u"深证转债"},   {20, u"深证回购"}, {21, u"深证N股"},
    {22, u"深证ST股"}, {23, u"深证S股"},    {24, u"沪深指数"},   {25, u"沪深A股"},  {26, u"沪深B股"},
    {27, u"沪深基金"}, {28, u"沪深权证"},   {29, u"沪深债券"},   {30, u"沪深转债"}, {31, u"沪深回购"},
    {32, u"沪深N股"},  {33, u"沪深ST股"},   {34, u"沪深S股"},    {35, u"深证全部"}, {36, u"上证全部"},
    {37, u"全部证券"}, {38, u"深证中小板"}, {41, u"深证创业板"},
};

// The id goes above the low 16 bits and the kind into them: id 25 of kind 0 gives 0x190000, folder
// 3 of kind 9 gives 0x30009. OnOK reads back 16 bits of each, so both must fit in that range.
DWORD_PTR Data(int id, int kind) { return ((DWORD_PTR)(DWORD)id << 16) + (DWORD_PTR)(DWORD)kind; }

} // namespace

CBanKuaiSelDlg::CBanKuaiSelDlg(int listId, int listKind, CWnd* parent)
    : CDialog(IDD_BANKUAI_SEL, parent), m_nListId(listId), m_nListKind(listKind)
{
    // Without a main frame of the expected type both become 0, which matches no system list, so
    // nothing is preselected.
    if (listId == -1 && listKind == -1) {
        CKeyboardDispatch* frame = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd());
        m_nListId = frame != nullptr ? frame->m_nListParam : 0;
        m_nListKind = frame != nullptr ? frame->m_nListKind : 0;
    }
}

CString CBanKuaiSelDlg::KindName(int kind)
{
    static const char16_t* const names[] = {u"系统板块",     u"地区板块", u"行业板块",
                                            u"概念热点板块", u"自选股",   u"自选股推送"};
    return kind >= 0 && kind <= 5 ? CString(names[kind]) : CString(u"N/A");
}

BOOL CBanKuaiSelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(u"请选择板块");
    m_tree.SubclassDlgItem(IDC_BANKUAI_TREE, this);
    if (m_images.Create(IDB_BANKUAI_TREE, 16, 1, RGB(255, 0, 255)))
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);

    HTREEITEM chosen = nullptr;
    HTREEITEM root = m_tree.InsertItem(u"系统板块");
    m_tree.SetItemData(root, 0);
    for (const SystemList& s : kSystemLists) {
        HTREEITEM item = m_tree.InsertItem(s.name, root);
        m_tree.SetItemData(item, Data(s.id, 0));
        if (m_nListKind == 0 && m_nListId == s.id)
            chosen = item;
    }
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    for (int type : {3, 1, 2}) {
        HTREEITEM boards = m_tree.InsertItem(KindName(type));
        m_tree.SetItemData(boards, 0);
        // Without a quote manager the headings still appear, just with no children.
        for (int i = 0; mng != nullptr && i < mng->m_arBanKuai.GetSize(); ++i) {
            const BANKUAIDATA* bk = mng->m_arBanKuai[i];
            if (bk == nullptr || bk->type != type)
                continue;
            CString text;
            // The name's length is bounded by its array, so a name that fills it without a
            // terminator is not read past the end.
            text.Format(u"%s(%d)", (LPCWSTR)CString(CStringA(bk->name, (int)strnlen(bk->name, sizeof(bk->name)))),
                        (int)bk->members.GetSize());
            HTREEITEM item = m_tree.InsertItem(text, boards);
            m_tree.SetItemData(item, Data(bk->id, type));
            if (m_nListKind == type && m_nListId == bk->id)
                chosen = item;
        }
    }
    HTREEITEM folders = m_tree.InsertItem(u"我的自选股");
    m_tree.SetItemData(folders, 0);
    for (int i = 0; mng != nullptr && i < mng->m_arZiDing.GetSize(); ++i) {
        const _ZIDING_STOCK_LIST_* f = mng->m_arZiDing[i];
        CString text;
        text.Format(u"%s(%d)", f->name, (int)f->members.GetSize());
        HTREEITEM item = m_tree.InsertItem(text, folders);
        // Folders carry kind 9 here, a value KindName has no caption for.
        m_tree.SetItemData(item, Data(f->id, 9));
        if (m_nListKind == 9 && m_nListId == f->id)
            chosen = item;
    }
    if (chosen != nullptr) {
        m_tree.SelectItem(chosen);
        m_tree.EnsureVisible(chosen);
    }
    return TRUE;
}

void CBanKuaiSelDlg::OnOK()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    const DWORD_PTR data = item != nullptr ? m_tree.GetItemData(item) : 0;
    // A heading or an empty selection gives 0; the dialog then stays open and the list members
    // keep their values.
    if (data == 0) {
        AfxMessageBox(u"当前选择无效，请选择具体板块！");
        return;
    }
    m_nListKind = (int)(data & 0xFFFF);
    m_nListId = (int)((data >> 16) & 0xFFFF);
    CDialog::OnOK();
}
