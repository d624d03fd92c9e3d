/*
 * Edits the user's watchlist folders on a private copy, which reaches the quote manager only
 * through Save. Opening the dialog copies the manager's lists into m_folders and fills a tree
 * whose item data encodes the folder id. For the folder at m_current, m_shown mirrors the visible
 * rows one to one and m_hidden keeps members without a quote record. Edits change those two, and
 * RebuildMembers writes them back, which must happen before another folder is shown or anything is
 * saved. Typed text is matched against the keyboard wizard's index to offer candidates to add.
 */
#include "quotaris/quotes/BanKuaiEditDlg.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "platform/Conversions.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "quotaris/quotes/SmartKeyboardWnd.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

const int kFolderLimit = 300;
// Compared with the size of m_folders, so the built-in folder with id 0 counts too. It is also the
// highest id a new folder can get.
const int kMaxFolders = 20;
// In UTF-16 units. CleanFolderName cuts typed names to it and Save caps its copy with it.
const int kNameLength = 31;
const UINT_PTR kFocusTimer = 1;

CQuoteMng* Mng() { return CTickvaultContext::GetQuoteMng(); }

// The length is bounded by the array, so a code that fills it without a terminator is not read
// past its end. NameOf does the same.
CString CodeOf(const stockDefine& s) { return CString(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code)))); }

CString NameOf(const QUOTEREC& r) { return CString(CStringA(r.name, (int)strnlen(r.name, sizeof(r.name)))); }

// The market is part of the identity, since the same code, such as 000001, can exist in both
// Shanghai and Shenzhen. The index is ignored because it may still be -1.
bool SameSecurity(const stockDefine& a, const stockDefine& b)
{
    return a.market == b.market && strncmp(a.code, b.code, sizeof(a.code)) == 0;
}

// OnAdd reads the code back from the first six characters of this text, so the column width here
// and the Left(6) there must change together.
CString CandidateText(const QUOTEREC& r)
{
    CString text;
    text.Format(u"%-6s    %s", (LPCWSTR)CString(CStringA(r.code, (int)strnlen(r.code, sizeof(r.code)))),
                (LPCWSTR)NameOf(r));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The name dialog

BEGIN_MESSAGE_MAP(CNewBankuaiDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CNewBankuaiDlg::CNewBankuaiDlg(CWnd* parent) : CDialog(IDD_NEW_BANKUAI, parent) {}

BOOL CNewBankuaiDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_FOLDER_NAME, m_strName);
    // The focus is set half a second later by a timer, after the dialog has come up.
    SetTimer(kFocusTimer, 500, nullptr);
    return TRUE;
}

void CNewBankuaiDlg::OnTimer(UINT_PTR id)
{
    if (id != kFocusTimer)
        return;
    // Makes the timer fire once; otherwise it would pull the focus back to the edit box every half
    // second.
    KillTimer(kFocusTimer);
    if (CWnd* edit = GetDlgItem(IDC_FOLDER_NAME))
        edit->SetFocus();
}

void CNewBankuaiDlg::OnOK()
{
    // Read while the control still exists, and kept as typed: the callers clean and check it.
    GetDlgItemText(IDC_FOLDER_NAME, m_strName);
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------
// The editor

BEGIN_MESSAGE_MAP(CBanKuaiEditDlg, CDialog)
ON_BN_CLICKED(IDC_NEW_FOLDER, &CBanKuaiEditDlg::OnNewFolder)
ON_BN_CLICKED(IDC_DELETE_FOLDER, &CBanKuaiEditDlg::OnDeleteFolder)
ON_BN_CLICKED(IDC_RENAME_FOLDER, &CBanKuaiEditDlg::OnRenameFolder)
ON_BN_CLICKED(IDC_ADD_MEMBER, &CBanKuaiEditDlg::OnAdd)
ON_BN_CLICKED(IDC_REMOVE_MEMBER, &CBanKuaiEditDlg::OnRemove)
ON_BN_CLICKED(IDC_CLEAR_MEMBERS, &CBanKuaiEditDlg::OnClear)
ON_BN_CLICKED(IDC_MOVE_UP, &CBanKuaiEditDlg::OnMoveUp)
ON_BN_CLICKED(IDC_MOVE_DOWN, &CBanKuaiEditDlg::OnMoveDown)
ON_EN_CHANGE(IDC_CODE_INPUT, &CBanKuaiEditDlg::OnCodeChange)
ON_LBN_DBLCLK(IDC_CANDIDATES, &CBanKuaiEditDlg::OnCandidateDblClk)
ON_NOTIFY(TVN_SELCHANGED, IDC_FOLDER_TREE, &CBanKuaiEditDlg::OnTreeSelChanged)
END_MESSAGE_MAP()

CBanKuaiEditDlg::CBanKuaiEditDlg(CWnd* parent) : CDialog(IDD_BANKUAI_EDIT, parent)
{
    // Remembers which list the main window shows so that OnInitDialog can preselect its folder. If
    // the main window is of another type, both members keep their initial values.
    if (CKeyboardDispatch* frame = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd())) {
        m_nListKind = frame->m_nListKind;
        m_nListId = frame->m_nListParam;
    }
}

CBanKuaiEditDlg::~CBanKuaiEditDlg() = default;

// Returns the trimmed and shortened name and sets error when it cannot be used. Callers test for
// an empty name first, which they treat as a cancel, and then for the error.
CString CBanKuaiEditDlg::CleanFolderName(const CString& typed, CString& error)
{
    error.Empty();
    CString name = typed;
    name.Trim();
    if (name.GetLength() > kNameLength)
        name = name.Left(kNameLength);
    for (int i = 0; i < name.GetLength(); ++i) {
        const WCHAR c = name[i];
        // "id.name" is a key of the settings file: "=" or a line break would corrupt the members.
        if (c == u'=' || c < 0x20 || c == 0x7F) {
            error = u"文件夹名称不能包含“=”或控制字符，请重新命名文件夹!";
            return name;
        }
    }
    BOOL lossy = FALSE;
    // Called without an output buffer just to learn whether any character has no equivalent in the
    // ANSI code page; the returned length is not needed.
    const int n = WideCharToMultiByte(CP_ACP, 0, name, name.GetLength(), nullptr, 0, nullptr, &lossy);
    (void)n;
    if (lossy)
        error = u"文件夹名称含有无法保存的字符，请重新命名文件夹!";
    return name;
}

// Fills out with at most limit distinct Shanghai, Shenzhen and Hong Kong securities for the typed
// text, in the order the index returns them. Empty text gives an empty result.
void CBanKuaiEditDlg::MatchSecurities(const CString& typed, std::vector<stockDefine>& out, size_t limit)
{
    out.clear();
    if (typed.IsEmpty())
        return;
    CSmartKeyboardWnd* wizard = CSmartKeyboardWnd::GetProgramWizard();
    // Prefers the program's shared wizard. When that is absent or its index is empty, the dialog
    // builds its own on first use and keeps it, so later keystrokes do not pay for it again.
    if (wizard == nullptr || wizard->Index().GetCount() == 0) {
        if (!m_ownIndex) {
            m_ownIndex = std::make_unique<CSmartKeyboardWnd>();
            m_ownIndex->BuildIndex(Mng());
        }
        wizard = m_ownIndex.get();
    }
    CString lowered = typed;
    lowered.MakeLower();
    CKeyWizardArray found;
    CSmartKeyboardWnd::MatchIndex(wizard->Index(), lowered, found);
    // Only securities with a quote record: the wizard's short codes and commands are no members.
    CQuoteMng* mng = Mng();
    // Keyed by market and code, so 000001 of Shanghai and 000001 of Shenzhen both stay in the
    // list.
    std::set<std::pair<int, std::u16string>> seen;
    KEYWIZARDREC r;
    for (int i = 0; out.size() < limit && found.GetAt(i, r); ++i) {
        if (r.wMarket != MARKET_SH && r.wMarket != MARKET_SZ && r.wMarket != MARKET_HK)
            continue;
        size_t length = 0;
        // The code may fill all ten places without a terminator, hence the bound.
        while (length < 10 && r.szCode[length] != 0)
            ++length;
        const std::u16string code(r.szCode, length);
        QUOTEREC rec;
        if (mng == nullptr || !mng->GetRecord(r.wMarket, CString(code.c_str()), rec, false))
            continue;
        if (!seen.insert({r.wMarket, code}).second)
            continue; // another spelling or an extra name of one already listed
        stockDefine s = {};
        // No position known yet; OnAdd likewise starts from -1 and then takes the index of the
        // quote record.
        s.index = -1;
        s.market = r.wMarket;
        // Stops one short of the array, so the zeroed last byte ends the string.
        for (size_t k = 0; k < code.size() && k < sizeof(s.code) - 1; ++k)
            s.code[k] = (char)code[k];
        out.push_back(s);
    }
}

// Order matters: the controls are subclassed before they are filled, and every folder is in
// m_folders before one is selected, because the selection handler looks it up there.
BOOL CBanKuaiEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Kept without a marker so that SetChanged can append the star to it.
    GetWindowText(m_strTitle);
    // 上移 and 下移 exist but are not offered.
    for (int id : {IDC_MOVE_UP, IDC_MOVE_DOWN})
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    m_tree.SubclassDlgItem(IDC_FOLDER_TREE, this);
    m_members.SubclassDlgItem(IDC_MEMBER_LIST, this);
    m_candidates.SubclassDlgItem(IDC_CANDIDATES, this);
    m_code.SubclassDlgItem(IDC_CODE_INPUT, this);
    if (m_treeImages.Create(175, 16, 1, RGB(255, 0, 255)))
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    if (m_listImages.Create(175, 16, 1, RGB(255, 0, 255)))
        m_members.SetImageList(&m_listImages, LVSIL_SMALL);
    CRect rc;
    m_members.GetClientRect(&rc);
    // Four pixels narrower than the list but at least 40: a width of 200 gives 196, a width of 30
    // gives 40.
    m_members.InsertColumn(0, u"", LVCFMT_LEFT, std::max(40, (int)rc.Width() - 4));

    CQuoteMng* mng = Mng();
    HTREEITEM selected = nullptr;
    for (int i = 0; mng != nullptr && i < mng->m_arZiDing.GetSize(); ++i) {
        const _ZIDING_STOCK_LIST_* src = mng->m_arZiDing[i];
        // The members are copied one by one, so edits leave the manager's lists alone until Save.
        auto f = std::make_unique<Folder>();
        f->id = src->id;
        f->name = src->name;
        for (int k = 0; k < src->members.GetSize(); ++k)
            f->members.push_back(src->members[k]);
        HTREEITEM item = m_tree.InsertItem(ItemText(*f));
        // Same encoding as the main window's list kinds: 4 alone for the built-in folder,
        // otherwise the id above the low word 9. Id 3 becomes 3 x 65536 + 9 = 196617, and FolderOf
        // decodes it.
        m_tree.SetItemData(item, f->id == 0 ? 4 : ((DWORD_PTR)f->id << 16) + 9);
        if ((m_nListKind == 4 && f->id == 0) || (m_nListKind == 9 && f->id == m_nListId))
            selected = item;
        m_folders.push_back(std::move(f));
    }
    if (selected == nullptr)
        selected = m_tree.GetRootItem();
    if (selected != nullptr) {
        m_tree.SelectItem(selected);
        m_tree.EnsureVisible(selected);
        // SelectItem may already have run OnTreeSelChanged, which sets m_current and fills the
        // rows. The work is done here only if that did not happen.
        if (m_current != selected) {
            m_current = selected;
            ShowMembers(FolderOf(selected));
        }
    }

    // Reserves room up front, as every security of three markets is about to be added.
    m_candidates.InitStorage(2048, 40960);
    if (mng != nullptr)
        for (CQuoteCache* cache : {&mng->m_cacheSH, &mng->m_cacheSZ, &mng->m_cacheHK})
            for (int i = 0; i < cache->GetCount(); ++i) {
                const QUOTEREC& r = cache->GetData()[i];
                // The item data goes to the position AddString returns, which need not be the last
                // one if the list box sorts.
                const int at = m_candidates.AddString(CandidateText(r));
                m_candidates.SetItemData(at, r.market);
            }
    m_code.SetFocus();
    // FALSE tells the dialog manager to leave the focus on the code box set just above.
    return FALSE;
}

// Finds a tree item's folder by the id in its item data. Null comes back for a null item or an id
// no longer in m_folders, and callers rely on that to do nothing.
CBanKuaiEditDlg::Folder* CBanKuaiEditDlg::FolderOf(HTREEITEM item)
{
    if (item == nullptr)
        return nullptr;
    const DWORD_PTR data = m_tree.GetItemData(item);
    // 4 stands for id 0; otherwise the low word is dropped, so 196617 gives 3.
    const int id = data == 4 ? 0 : (int)(data >> 16);
    for (auto& f : m_folders)
        if (f->id == id)
            return f.get();
    return nullptr;
}

CString CBanKuaiEditDlg::ItemText(const Folder& f) const
{
    CString text;
    // The built-in folder shows a fixed title whatever its stored name. The count includes members
    // without a quote record, so it can exceed the number of visible rows.
    text.Format(u"%s(%d个)", f.id == 0 ? u"自选股" : (LPCWSTR)f.name, (int)f.members.size());
    return text;
}

void CBanKuaiEditDlg::RefreshItemText(HTREEITEM item)
{
    if (Folder* f = FolderOf(item))
        m_tree.SetItemText(item, ItemText(*f));
}

// Splits the folder's members into rows and m_hidden. Row i must stay the security m_shown[i],
// because removing and moving use the row number as the index. A null folder leaves everything
// empty.
void CBanKuaiEditDlg::ShowMembers(Folder* f)
{
    m_members.DeleteAllItems();
    m_shown.clear();
    m_hidden.clear();
    if (f == nullptr)
        return;
    CQuoteMng* mng = Mng();
    for (const stockDefine& s : f->members) {
        QUOTEREC r;
        if (mng != nullptr && mng->GetRecord(s.market, CodeOf(s), r, false)) {
            const int row = m_members.InsertItem(m_members.GetItemCount(), NameOf(r), 2);
            // Market in the low word, record index in the high word: market 0x4853 with index 2 is
            // 0x00024853. The cast to uint16_t keeps a negative index from spreading into other
            // bits.
            m_members.SetItemData(row, (DWORD_PTR)(uint32_t)(s.market | ((uint32_t)(uint16_t)r.index << 16)));
            m_shown.push_back(s);
        } else
            m_hidden.push_back(s);
    }
}

// Copies the edited rows back into the folder they came from, so it must run while m_shown and
// m_hidden still belong to that folder.
void CBanKuaiEditDlg::RebuildMembers(Folder* f)
{
    if (f == nullptr)
        return;
    // The rows carry their securities: a rebuild loses nothing, not even members without a
    // quote record, which follow the shown ones.
    f->members = m_shown;
    f->members.insert(f->members.end(), m_hidden.begin(), m_hidden.end());
}

void CBanKuaiEditDlg::SetChanged()
{
    // Returns after the first change; the flag also decides whether OnCancel asks about saving.
    if (m_bChanged)
        return;
    m_bChanged = true;
    SetWindowText(m_strTitle + u" *");
}

void CBanKuaiEditDlg::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    if (result != nullptr)
        *result = 0;
    HTREEITEM item = m_tree.GetSelectedItem();
    if (item == m_current)
        return;
    // The old folder takes its rows back first, because ShowMembers clears m_shown and m_hidden.
    RebuildMembers(FolderOf(m_current));
    m_current = item;
    ShowMembers(FolderOf(item));
}

// Rebuilds the candidates on each change of the text. OnAdd clears the box when done, which leads
// here with empty text and leaves the candidate list empty.
void CBanKuaiEditDlg::OnCodeChange()
{
    CString text;
    m_code.GetWindowText(text);
    m_candidates.ResetContent();
    std::vector<stockDefine> found;
    MatchSecurities(text, found, 2048);
    CQuoteMng* mng = Mng();
    for (const stockDefine& s : found) {
        QUOTEREC r;
        if (mng == nullptr || !mng->GetRecord(s.market, CodeOf(s), r, false))
            continue;
        // Keeps only stock types 0 to 11. The full list loaded when the dialog opens does not go
        // through this test.
        const char type = CCommonFun::GetStockType(s.market, CodeOf(s));
        if (type < 0 || type > 11)
            continue;
        const int at = m_candidates.AddString(CandidateText(r));
        m_candidates.SetItemData(at, s.market);
    }
    if (m_candidates.GetCount() > 0)
        m_candidates.SetCurSel(0);
}

void CBanKuaiEditDlg::OnCandidateDblClk() { OnAdd(); }

// Adds the selected candidate to the current folder. A full folder or a duplicate returns early
// and leaves the typed text in place.
void CBanKuaiEditDlg::OnAdd()
{
    Folder* f = FolderOf(m_current);
    if (f == nullptr)
        return;
    if (m_members.GetItemCount() >= kFolderLimit) {
        CString text;
        text.Format(u"每个自选股文件夹最多可容纳%d个股票，请放到另一个自选股文件夹！", kFolderLimit);
        AfxMessageBox(text);
        return;
    }
    const int sel = m_candidates.GetCurSel();
    if (sel < 0)
        return;
    CString entry;
    m_candidates.GetText(sel, entry);
    // Undoes the padding of CandidateText: "00700 " becomes "00700".
    CString code = entry.Left(6);
    code.Trim();
    const int market = (int)m_candidates.GetItemData(sel);
    stockDefine s = {};
    s.index = -1;
    s.market = (uint16_t)market;
    // The struct was zeroed and one byte is left over, so the code stays terminated.
    strncpy(s.code, CStringA(code), sizeof(s.code) - 1);
    // The same security once per folder (two securities may share a name).
    for (const stockDefine& m : m_shown)
        if (SameSecurity(m, s))
            return;
    // A member without a quote record has no row, so it has to be looked for separately.
    for (const stockDefine& m : m_hidden)
        if (SameSecurity(m, s))
            return;
    QUOTEREC r;
    CQuoteMng* mng = Mng();
    if (mng != nullptr && mng->GetRecord(s.market, code, r, false)) {
        s.index = r.index;
        const int row = m_members.InsertItem(m_members.GetItemCount(), NameOf(r), 2);
        m_members.SetItemData(row, (DWORD_PTR)(uint32_t)(s.market | ((uint32_t)(uint16_t)r.index << 16)));
        // The row and its security are appended together, keeping row numbers and m_shown in step.
        m_shown.push_back(s);
        RebuildMembers(f);
        // After RebuildMembers, since the count in the tree text comes from the folder's members.
        RefreshItemText(m_current);
        SetChanged();
    }
    m_code.SetWindowText(u"");
}

void CBanKuaiEditDlg::OnRemove()
{
    const int row = m_members.GetNextItem(-1, LVNI_SELECTED);
    Folder* f = FolderOf(m_current);
    // GetNextItem gives -1 when nothing is selected; the upper bound protects the erase below.
    if (row < 0 || f == nullptr || row >= (int)m_shown.size())
        return;
    m_members.DeleteItem(row);
    m_shown.erase(m_shown.begin() + row);
    RebuildMembers(f);
    RefreshItemText(m_current);
    SetChanged();
}

void CBanKuaiEditDlg::OnClear()
{
    Folder* f = FolderOf(m_current);
    if (f == nullptr)
        return;
    m_members.DeleteAllItems();
    m_shown.clear();
    // Clears the members without a quote record as well; otherwise RebuildMembers would put them
    // back.
    m_hidden.clear();
    RebuildMembers(f);
    RefreshItemText(m_current);
    SetChanged();
}

// Swaps the selected row with its neighbour, delta being -1 or 1. The count does not change, so
// the tree text is left alone.
void CBanKuaiEditDlg::MoveSelected(int delta)
{
    const int row = m_members.GetNextItem(-1, LVNI_SELECTED);
    const int other = row + delta;
    // Row must be tested itself: with no selection row is -1, and moving down would make other a
    // valid 0.
    if (row < 0 || other < 0 || other >= (int)m_shown.size())
        return;
    std::swap(m_shown[(size_t)row], m_shown[(size_t)other]);
    // Both texts and both data values are read before anything is written, or the second row would
    // receive its own values back.
    const CString a = m_members.GetItemText(row, 0), b = m_members.GetItemText(other, 0);
    const DWORD_PTR da = m_members.GetItemData(row), db = m_members.GetItemData(other);
    m_members.SetItemText(row, 0, b);
    m_members.SetItemData(row, db);
    m_members.SetItemText(other, 0, a);
    m_members.SetItemData(other, da);
    m_members.SetItemState(other, LVIS_SELECTED, LVIS_SELECTED);
    RebuildMembers(FolderOf(m_current));
    SetChanged();
}

void CBanKuaiEditDlg::OnMoveUp() { MoveSelected(-1); }

void CBanKuaiEditDlg::OnMoveDown() { MoveSelected(1); }

// Asks until the name is usable, returning false on cancel or an empty name. The caller's name
// changes only on success, so a refused entry reopens the dialog with the starting name.
bool CBanKuaiEditDlg::AskName(CString& name, const Folder* self)
{
    for (;;) {
        CNewBankuaiDlg dlg(this);
        dlg.m_strName = name;
        if (dlg.DoModal() != IDOK)
            return false;
        CString error;
        const CString clean = CleanFolderName(dlg.m_strName, error);
        if (clean.IsEmpty())
            return false;
        if (!error.IsEmpty()) {
            AfxMessageBox(error);
            continue;
        }
        const Folder* same = nullptr;
        // Skips the folder being renamed, so its own name, or a change of case only, is accepted.
        for (auto& f : m_folders)
            if (f.get() != self && f->name.CompareNoCase(clean) == 0)
                same = f.get();
        if (same != nullptr) {
            CString text;
            text.Format(u"自选股文件夹[%s]已经存在，请重新命名文件夹!", (LPCWSTR)same->name);
            AfxMessageBox(text);
            continue;
        }
        name = clean;
        return true;
    }
}

void CBanKuaiEditDlg::OnNewFolder()
{
    CString name;
    // Proposes a name from the folder count: with three folders it is 自选股3. It can already be
    // taken, which the check below catches.
    name.Format(u"自选股%d", (int)m_folders.size());
    for (;;) {
        CNewBankuaiDlg dlg(this);
        dlg.m_strName = name;
        if (dlg.DoModal() != IDOK)
            return;
        if ((int)m_folders.size() >= kMaxFolders) {
            CString text;
            text.Format(u"最多只能加%d个自选股文件夹!", kMaxFolders);
            AfxMessageBox(text);
            return;
        }
        CString error;
        const CString clean = CleanFolderName(dlg.m_strName, error);
        if (clean.IsEmpty())
            return;
        if (!error.IsEmpty()) {
            AfxMessageBox(error);
            continue;
        }
        const Folder* same = nullptr;
        for (auto& f : m_folders)
            if (f->name.CompareNoCase(clean) == 0)
                same = f.get();
        if (same != nullptr) {
            CString text;
            text.Format(u"自选股文件夹[%s]已经存在，请重新命名文件夹!", (LPCWSTR)same->name);
            AfxMessageBox(text);
            name.Format(u"自选股%d", (int)m_folders.size());
            continue;
        }
        // The lowest free id: the folder commands stop at 3001 + 20.
        int id = 1;
        // With ids 0, 1 and 3 in use this stops at 2. Fewer than twenty folders exist at this
        // point, so one of 1 to 20 is free.
        while (id <= kMaxFolders &&
               std::any_of(m_folders.begin(), m_folders.end(), [&](auto& f) { return f->id == id; }))
            ++id;
        auto f = std::make_unique<Folder>();
        f->id = id;
        f->name = clean;
        HTREEITEM item = m_tree.InsertItem(clean);
        m_tree.SetItemData(item, ((DWORD_PTR)id << 16) + 9);
        // The folder and its item data must be in place before SelectItem, because the selection
        // handler finds the folder through them.
        m_folders.push_back(std::move(f));
        m_tree.SelectItem(item);
        return;
    }
}

void CBanKuaiEditDlg::OnRenameFolder()
{
    Folder* f = FolderOf(m_current);
    if (f == nullptr)
        return;
    if (f->id == 0) {
        AfxMessageBox(u"不能重命名系统自选股！", MB_ICONWARNING);
        return;
    }
    CString name = f->name;
    // Passing the folder itself keeps its present name from counting as a duplicate. The id stays
    // the same, so the tree item still finds its folder.
    if (!AskName(name, f))
        return;
    f->name = name;
    RefreshItemText(m_current);
}

void CBanKuaiEditDlg::OnDeleteFolder()
{
    Folder* f = FolderOf(m_current);
    if (f == nullptr)
        return;
    if (f->id == 0) {
        AfxMessageBox(u"不能删除系统自选股！", MB_ICONWARNING);
        return;
    }
    CString text;
    text.Format(u"要删除自选股文件夹 %s 吗？", (LPCWSTR)m_tree.GetItemText(m_current));
    if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Copied because the erase below destroys the folder that f points to.
    const int id = f->id;
    HTREEITEM item = m_current;
    // Cleared before the tree item goes: deleting it can select another item and run
    // OnTreeSelChanged, which would otherwise look up the deleted folder through the old handle.
    m_current = nullptr;
    m_shown.clear();
    m_hidden.clear();
    m_folders.erase(std::remove_if(m_folders.begin(), m_folders.end(), [&](auto& x) { return x->id == id; }),
                    m_folders.end());
    m_tree.DeleteItem(item);
    HTREEITEM now = m_tree.GetSelectedItem();
    // If the deletion already moved the selection through the handler, m_current equals now and
    // nothing is left to do. With no item left, only the rows are cleared.
    if (now != nullptr && now != m_current) {
        m_current = now;
        ShowMembers(FolderOf(now));
    } else if (now == nullptr)
        m_members.DeleteAllItems();
}

// Replaces all the manager's lists with the edited folders and has them written out.
void CBanKuaiEditDlg::Save()
{
    // Brings the folder on screen up to date first, as the loop below reads only m_folders.
    RebuildMembers(FolderOf(m_current));
    CQuoteMng* mng = Mng();
    if (mng != nullptr) {
        // The old lists go before the new ones are added, or each folder would be in the array
        // twice.
        mng->FreeZiDingList();
        for (auto& f : m_folders) {
            // The pointer is handed to m_arZiDing and not deleted here.
            auto* rec = new _ZIDING_STOCK_LIST_;
            rec->id = f->id;
            const int n = std::min(f->name.GetLength(), kNameLength);
            // Zero-filled first, so the rest of the field after a short name holds no leftover
            // data.
            std::memset(rec->name, 0, sizeof(rec->name));
            std::memcpy(rec->name, (LPCWSTR)f->name, (size_t)n * sizeof(WCHAR));
            for (const stockDefine& s : f->members)
                rec->members.Add(s);
            mng->m_arZiDing.Add(rec);
        }
        mng->SaveZiDingList();
    }
    // The working copy is gone after this, so Save is meant for closing: OnOK and OnCancel both
    // end the dialog right after it.
    m_folders.clear();
    m_bChanged = false;
}

void CBanKuaiEditDlg::OnOK()
{
    Save();
    CDialog::OnOK();
}

void CBanKuaiEditDlg::OnCancel()
{
    // Asks only when the changed flag is set. Answering no drops the private copy and still closes
    // the dialog.
    if (m_bChanged && MessageBox(u"是否保存所作的修改", u"确认", MB_YESNO | MB_ICONQUESTION) == IDYES)
        Save();
    CDialog::OnCancel();
}

BOOL CBanKuaiEditDlg::PreTranslateMessage(MSG* msg)
{
    // Enter in the code box or the candidate list adds the selection. Returning TRUE stops the key
    // there; passed on, it would press the dialog's default button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        (msg->hwnd == m_code.GetSafeHwnd() || msg->hwnd == m_candidates.GetSafeHwnd())) {
        OnAdd();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
