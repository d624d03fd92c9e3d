#pragma once
// CBanKuaiEditDlg: "设置自选股" (dialog 206), the favourite-folder editor. It edits its own copy
// of the folders (new, rename, delete; add, remove, reorder, clear members) and hands the copy to
// the quote manager only on "确定". CNewBankuaiDlg (dialog 207) asks for a folder name.
#include <memory>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/ListCtrl.h"
#include "platform/TreeCtrl.h"
#include "tickvault/QuoteRecords.h"

struct _ZIDING_STOCK_LIST_;
class CSmartKeyboardWnd;

enum
{
    IDD_BANKUAI_EDIT = 206,
    IDD_NEW_BANKUAI = 207,
    IDC_FOLDER_TREE = 1026,
    IDC_MEMBER_LIST = 1054,
    IDC_CANDIDATES = 1056,
    IDC_CODE_INPUT = 1057,
    IDC_FOLDER_NAME = 1068,
    // The editor's buttons.
    IDC_ADD_MEMBER = 3,
    IDC_REMOVE_MEMBER = 4,
    IDC_CLEAR_MEMBERS = 5,
    IDC_NEW_FOLDER = 6,
    IDC_DELETE_FOLDER = 7,
    IDC_RENAME_FOLDER = 8,
    IDC_MOVE_UP = 9, // shown by the template, hidden by the dialog
    IDC_MOVE_DOWN = 10,
};

class CNewBankuaiDlg : public CDialog
{
public:
    explicit CNewBankuaiDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strName;

protected:
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

class CBanKuaiEditDlg : public CDialog
{
public:
    explicit CBanKuaiEditDlg(CWnd* parent = nullptr);
    ~CBanKuaiEditDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // A folder name as it is kept: trimmed and cut to 31 characters. Empty text in `error` when
    // it may be used, else the message that refuses it.
    static CString CleanFolderName(const CString& typed, CString& error);

    // The candidates of a typed text, as the keyboard wizard matches it (codes and pinyin
    // initials): its securities, at most `limit`.
    void MatchSecurities(const CString& text, std::vector<stockDefine>& out, size_t limit);

    int m_nListKind = 4;
    int m_nListId = 0;

    CTreeCtrl& Tree() { return m_tree; }
    CListCtrl& Members() { return m_members; }
    CListBox& Candidates() { return m_candidates; }
    bool IsChanged() const { return m_bChanged; }

protected:
    afx_msg void OnNewFolder();
    afx_msg void OnDeleteFolder();
    afx_msg void OnRenameFolder();
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnClear();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnCodeChange();
    afx_msg void OnCandidateDblClk();
    afx_msg void OnTreeSelChanged(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct Folder
    {
        int id = 0;
        CString name;
        std::vector<stockDefine> members;
    };

    Folder* FolderOf(HTREEITEM item);
    CString ItemText(const Folder& f) const;
    // The member list of a folder: the securities with a quote record shown in order; the others
    // wait in m_hidden and follow the shown ones when the folder is rebuilt.
    void ShowMembers(Folder* f);
    void RebuildMembers(Folder* f);
    void RefreshItemText(HTREEITEM item);
    void SetChanged();
    void Save();
    void MoveSelected(int delta);
    bool AskName(CString& name, const Folder* self);

    CTreeCtrl m_tree;
    CListCtrl m_members;
    CListBox m_candidates;
    CEdit m_code;
    CImageList m_treeImages, m_listImages;
    std::vector<std::unique_ptr<Folder>> m_folders;
    std::vector<stockDefine> m_shown;  // the member rows, in order
    std::vector<stockDefine> m_hidden; // members without a quote record
    HTREEITEM m_current = nullptr;
    // The wizard's index when the program has no wizard to lend its own.
    std::unique_ptr<CSmartKeyboardWnd> m_ownIndex;
    bool m_bChanged = false;
    CString m_strTitle;
};
