/*
 * Shows one of two child units, chosen by the mode given at construction, in a popup that is
 * hidden rather than destroyed when closed. The web unit's window is made by the first page
 * request, the text unit's during dialog initialisation, because the text methods send their
 * command without making the unit first. Sizing goes one way, from the dialog's client area to the
 * unit. A show method called in the wrong mode returns without changing anything.
 */
#include "quotaris/shell/StockInfoDlg.h"

#include <string>

#include "platform/File.h"
#include "platform/Log.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/UnitCommands.h"

BEGIN_MESSAGE_MAP(CStockInfoDlg, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CStockInfoDlg::CStockInfoDlg(int mode, CWnd* parent) : CDialog(IDD_STOCKINFO, parent), m_nMode(mode) {}

CStockInfoDlg::~CStockInfoDlg() = default;

BOOL CStockInfoDlg::DestroyWindow()
{
    // Only a unit whose window was made is destroyed, and before its parent; the unit objects are
    // members and outlive their windows.
    if (m_html.m_hWnd)
        m_html.DestroyWindow();
    if (m_text.m_hWnd)
        m_text.DestroyWindow();
    return CDialog::DestroyWindow();
}

int CStockInfoDlg::OnCreate(LPCREATESTRUCT cs)
{
    ModifyStyle(WS_VISIBLE, WS_POPUP);
    ModifyStyleEx(0, WS_EX_TOPMOST);
    return CDialog::OnCreate(cs);
}

// Any mode other than 1 or 2 gives null, which MakeUnit and FillClient both test for.
CBaseUnitWnd* CStockInfoDlg::Unit()
{
    if (m_nMode == 1)
        return &m_html;
    if (m_nMode == 2)
        return &m_text;
    return nullptr;
}

BOOL CStockInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The dialog takes its size before the client area is read, since that area becomes the unit's
    // starting size in m_info.
    ResizeCentred(800, 700);
    CRect client;
    GetClientRect(&client);
    m_info.m_strName = u"MSG_HTML";
    m_info.m_nX = 0;
    m_info.m_nY = 0;
    m_info.m_nCX = client.Width();
    m_info.m_nCY = client.Height();
    m_info.m_nBorderStyle = 0;
    // The web engine starts only when a page is first shown.
    if (m_nMode == 2)
        MakeUnit();
    return TRUE;
}

// Can be called before every show: an existing window is kept, and after a failed creation the
// next call tries again.
bool CStockInfoDlg::MakeUnit()
{
    CBaseUnitWnd* unit = Unit();
    if (unit == nullptr)
        return false;
    if (unit->m_hWnd)
        return true;
    if (!unit->Create(this, &m_info)) {
        QvLog("information dialog: its unit could not be made");
        return false;
    }
    unit->StyleChange(true);
    unit->ShowWindow(SW_SHOW);
    FillClient();
    return true;
}

void CStockInfoDlg::FillClient()
{
    CBaseUnitWnd* unit = Unit();
    if (unit == nullptr || !unit->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    unit->MoveWindow(&client);
}

void CStockInfoDlg::ResizeCentred(int width, int height)
{
    // On a 1920-pixel-wide area a width of 800 gives x = 560.
    const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2;
    MoveWindow(x, y, width, height);
    FillClient();
}

void CStockInfoDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    FillClient();
}

void CStockInfoDlg::OnClose() { ShowWindow(SW_HIDE); }

void CStockInfoDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CStockInfoDlg::ShowPage(CString title, CString url, int tag, int width, int height)
{
    if (m_nMode != 1)
        return;
    ResizeCentred(width, height);
    m_strTitle = title;
    m_strURL = url;
    SetWindowText(title);
    m_nTag = tag;
    MakeUnit();
    // The unit gets a pointer into the member string, not the parameter, so the address stays
    // valid after this method returns, until the next page replaces it.
    m_html.ProcessCommand(UCMD_NAVIGATE, (LPARAM)(LPCWSTR)m_strURL);
    ShowWindow(SW_SHOW);
}

void CStockInfoDlg::ShowMessageRecord(CString title, const BYTE* record)
{
    if (m_nMode != 2 || record == nullptr)
        return;
    // Only the record's address is passed, so the caller must supply a complete record.
    m_text.ProcessCommand(UCMD_SHOWINFOTEXT, (LPARAM)record);
    SetWindowText(title + u"[按Esc关闭本窗口]");
    ShowWindow(SW_SHOW);
}

void CStockInfoDlg::ShowIndicatorNote(CString name)
{
    // An indicator's name becomes a file name: one component, nothing that leaves the folder.
    if (m_nMode != 2 || name.IsEmpty() || name.FindOneOf(u"\\/:") >= 0 || name.Find(u"..") >= 0)
        return;
    CString path;
    path.Format(u"%s\\profile\\info\\%s.txt", (LPCWSTR)theApp.m_strAppDir, (LPCWSTR)name);
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return;
    const ULONGLONG size = file.GetLength();
    if (size > 16u * 1024 * 1024)
        return;
    // The record is zero-filled, then holds the heading at offset 0, a four-byte length at
    // INFOTEXT_HEADER and the file's bytes from INFOTEXT_TEXT.
    std::string record(INFOTEXT_TEXT + (size_t)size, '\0');
    const UINT got = file.Read(&record[INFOTEXT_TEXT], (UINT)size);
    // A short read shrinks the record, so its end agrees with the length stored below.
    record.resize(INFOTEXT_TEXT + got);
    const CStringA title = WideToGbk(name + u"指标说明");
    memcpy(&record[0], (const char*)title, std::min(title.GetLength(), 63));
    const uint32_t n = got;
    memcpy(&record[INFOTEXT_HEADER], &n, 4);
    m_text.ProcessCommand(UCMD_SHOWINFOTEXT, (LPARAM)record.data());
    SetWindowText(u"[按Esc关闭本窗口]");
    ShowWindow(SW_SHOW);
}
