/*
 * Shows indicators in a list with check boxes and keeps the user's note of the selected one in a
 * text file. OnInitDialog fills the rows, from s_insertable in insert mode and otherwise from the
 * codes its creator put in m_pCodes and m_nCount beforehand. Selecting a row loads its note into
 * the edit box, and leaving the row saves the box. OnOK copies the check marks to m_pChecked by
 * row and saves the note of the row still selected. The file holds narrow text, so marker and note
 * are converted both ways.
 */
#include "quotaris/analysis/InsertTechDlg.h"

#include <vector>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/services/UnitServices.h"

namespace {

enum
{
    IDC_PROMPT = 1034,
    IDC_LIST = 1033,
    IDC_NOTE_GROUP = 1113,
    IDC_NOTE = 1018,
};

const WCHAR kMarker[] = u"【我的注释】\r\n";

// A short name becomes a file name: nothing that leaves the notes folder.
bool SafeName(const CString& name)
{
    return !name.IsEmpty() && name.FindOneOf(u"\\/:*?\"<>|") < 0 && name.Find(u"..") < 0;
}

CString NotesFile(const CString& name)
{
    CString path;
    path.Format(u"%s\\profile\\info\\%s.txt", (LPCWSTR)UnitServices().AppDir(), (LPCWSTR)name);
    return path;
}

bool ReadAll(const CString& path, std::vector<char>& out)
{
    CFile f;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try {
        const ULONGLONG n = f.GetLength();
        out.resize((size_t)n);
        if (n > 0 && f.Read(out.data(), (UINT)n) != (UINT)n)
            return false;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

} // namespace

CString LoadIndicatorNote(const CString& name)
{
    std::vector<char> bytes;
    if (!SafeName(name) || !ReadAll(NotesFile(name), bytes))
        return CString();
    const CString text(CStringA(bytes.data(), (int)bytes.size()));
    const int at = text.Find(kMarker);
    if (at < 0)
        return CString();
    // The marker is 8 UTF-16 units, six visible ones and the line break, so a marker at 0 gives
    // the note from index 8.
    return text.Mid(at + (int)std::char_traits<WCHAR>::length(kMarker));
}

bool SaveIndicatorNote(const CString& name, const CString& note)
{
    if (name.IsEmpty() || note.IsEmpty() || !SafeName(name))
        return false;
    CString folder;
    folder.Format(u"%s\\profile\\info", (LPCWSTR)UnitServices().AppDir());
    // Creates just the last level, so profile must exist already. The result is not checked
    // because an existing folder also counts as a failure; a folder that is really missing shows
    // up when the file is replaced.
    CreateDirectoryW(folder, nullptr);
    const CString path = NotesFile(name);
    std::vector<char> bytes;
    ReadAll(path, bytes);
    const CStringA marker(kMarker);
    const CStringA ansi(note);
    std::string content(bytes.begin(), bytes.end());
    const size_t at = content.find((const char*)marker);
    // Text before the marker and the marker itself stay, the old note after it goes: a 14-byte
    // marker found at 10 keeps 24 bytes.
    if (at != std::string::npos)
        content.resize(at + (size_t)marker.GetLength());
    else
        content += (const char*)marker;
    content.append((const char*)ansi, (size_t)ansi.GetLength());
    // Through a temporary file beside it: a failed write leaves the old notes whole.
    const qv::FilePiece piece {content.data(), content.size()};
    if (!qv::ReplaceFileContents(path, &piece, 1)) {
        QvLog("indicator notes: the notes file could not be written (error %u); the old one is kept",
              (unsigned)GetLastError());
        return false;
    }
    return true;
}

// Codes in the order of the rows. 0 is a real code here, so -1 ends the list and must stay last:
// OnInitDialog counts up to it.
const int CInsertTechDlg::s_insertable[] = {28, 30, 16, 6,  19, 25, 36, 18, 34, 20, 17, 7,  14, 31, 0,  1,  2,
                                            3,  12, 35, 37, 32, 26, 29, 27, 23, 24, 13, 8,  4,  22, 21, 15, 44,
                                            70, 69, 72, 81, 80, 82, 76, 78, 77, 79, 83, 84, 85, 86, 87, 88, -1};

BEGIN_MESSAGE_MAP(CInsertTechDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CInsertTechDlg::OnItemChanged)
END_MESSAGE_MAP()

CInsertTechDlg::CInsertTechDlg(int insertMode, CWnd* parent)
    : CDialog(IDD_INSERTTECH, parent), m_bInsertMode(insertMode)
{}

CInsertTechDlg::~CInsertTechDlg()
{
    // The dialog owns both arrays, also those a creator sets for the removal mode, so they must
    // come from new[] or be null.
    delete[] m_pCodes;
    delete[] m_pChecked;
}

void CInsertTechDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, m_wndList);
}

BOOL CInsertTechDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The group box carries the note's caption; the label of the same text stays hidden.
    if (CWnd* label = GetDlgItem(1126))
        label->ShowWindow(SW_HIDE);
    m_wndList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    const int width = m_bInsertMode ? 128 : 100;
    m_wndList.InsertColumn(0, u"名称", LVCFMT_LEFT, width);
    m_wndList.InsertColumn(1, u"说明", LVCFMT_LEFT, width);
    if (m_bInsertMode) {
        SetDlgItemText(IDC_PROMPT, u"请选择要插入的指标:");
        delete[] m_pCodes;
        delete[] m_pChecked;
        m_nCount = 0;
        while (s_insertable[m_nCount] != -1)
            ++m_nCount;
        m_pCodes = new int[(size_t)m_nCount];
        m_pChecked = new int[(size_t)m_nCount]();
        for (int i = 0; i < m_nCount; ++i)
            m_pCodes[i] = s_insertable[i];
    } else
        SetDlgItemText(IDC_PROMPT, u"请选择要删除的指标:");
    for (int i = 0; m_pCodes != nullptr && i < m_nCount; ++i) {
        const DWORD code = (DWORD)m_pCodes[i];
        m_wndList.InsertItem(i, GetATTShortName(code));
        m_wndList.SetItemText(i, 1, GetATTChineseName(code));
        // The code travels with its row, so the handlers can get from a row to its short name and
        // notes file.
        m_wndList.SetItemData(i, code);
    }
    return TRUE;
}

void CInsertTechDlg::OnItemChanged(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    if (nm->iItem < 0 || !(nm->uChanged & LVIF_STATE))
        return;
    // A click on a check box is a state change too; there the selected bit is the same before and
    // after, and neither branch runs.
    const bool now = (nm->uNewState & LVIS_SELECTED) != 0, before = (nm->uOldState & LVIS_SELECTED) != 0;
    const CString name = GetATTShortName((DWORD)m_wndList.GetItemData(nm->iItem));
    if (now && !before) {
        CString label;
        label.Format(u"我的注释(%s):", (LPCWSTR)name);
        SetDlgItemText(IDC_NOTE_GROUP, label);
        SetDlgItemText(IDC_NOTE, LoadIndicatorNote(name));
    } else if (before && !now) {
        // The box must still hold the old row's text here, so this relies on the deselection
        // arriving before the new row's selection fills the box.
        CString note;
        GetDlgItemText(IDC_NOTE, note);
        SaveIndicatorNote(name, note);
    }
}

void CInsertTechDlg::OnOK()
{
    for (int i = 0; m_pChecked != nullptr && i < m_nCount && i < m_wndList.GetItemCount(); ++i)
        m_pChecked[i] = m_wndList.GetCheck(i) ? 1 : 0;
    // The row still selected has had no deselection notice, so edits to its note would be lost
    // without this save.
    const int selected = m_wndList.GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
        CString note;
        GetDlgItemText(IDC_NOTE, note);
        SaveIndicatorNote(GetATTShortName((DWORD)m_wndList.GetItemData(selected)), note);
    }
    EndDialog(IDOK);
}
