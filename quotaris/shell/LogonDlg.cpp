/*
 * Presents the logon dialog and leaves the exchange with the server to a CLogonSession.
 * OnInitDialog points the session's replies and the communication library's status at this window
 * and fills the fields from the saved profile; OnDestroy redirects both and frees what is still
 * queued. OnOK or OnGuestLogon starts the session, its answer comes back through OnServerReply,
 * and OnEngineData closes the dialog once the session is DONE. SetIdle switches between input and
 * a running logon, and the caption it gives the IDCANCEL button is what OnCancel goes by.
 */
#include "quotaris/shell/LogonDlg.h"

#include <iterator>

#include "panehost/Markup.h"
#include "platform/Crt.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Static.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/ComSettingDlg.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/SavedSecret.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/Profile.h"
#include "tickvault/RecvDataEngine.h"

namespace {

// IDOK and IDCANCEL are 1 and 2 and IDC_LOGON_GUEST is 4, so a new control must avoid those as
// well as the values here.
enum
{
    IDC_USER = 1000,
    IDC_PASSWORD = 1001,
    IDC_REMEMBER = 1005,
    IDC_STATUS = 1006,
    IDC_BANNER = 1007,
    IDC_PROGRESS = 1053,
    IDC_AUTOCONNECT = 1141,
    IDC_COMMSET = 3,
};

// SS_NOTIFY on the banner is what lets a static control report clicks and take part in cursor hit
// tests; OnBannerClick and OnSetCursor depend on it. Items numbered 0xFFFF are labels that no
// handler addresses.
const QvDialogItem kLogonItems[] = {
    {IDC_BANNER, u"Static", u"", 0, 0, 260, 60, WS_VISIBLE | SS_NOTIFY | SS_BITMAP, 0, nullptr},
    {0xFFFF, u"Static", u"用户名：", 40, 72, 40, 10, WS_VISIBLE, 0, nullptr},
    {IDC_USER, u"Edit", u"", 82, 70, 130, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, nullptr},
    {0xFFFF, u"Static", u"密  码：", 40, 90, 40, 10, WS_VISIBLE, 0, nullptr},
    {IDC_PASSWORD, u"Edit", u"", 82, 88, 130, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0,
     nullptr},
    {IDC_REMEMBER, u"Button", u"记住密码", 82, 105, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr},
    {IDC_AUTOCONNECT, u"Button", u"自动连接到行情服务器", 146, 105, 90, 10, WS_VISIBLE | BS_AUTOCHECKBOX, 0, nullptr},
    {IDOK, u"Button", u"VIP登录", 20, 122, 52, 16, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, nullptr},
    {IDC_LOGON_GUEST, u"Button", u"免费直接进入", 78, 122, 60, 16, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDCANCEL, u"Button", u"脱机使用", 144, 122, 46, 16, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDC_COMMSET, u"Button", u"通讯设置", 196, 122, 46, 16, WS_VISIBLE | WS_TABSTOP, 0, nullptr},
    {IDC_STATUS, u"Static", u"欢迎使用Velmar证券分析决策系统!", 8, 144, 244, 10, WS_VISIBLE, 0, nullptr},
    {IDC_PROGRESS, PROGRESS_CLASSW, u"", 8, 156, 244, 8, WS_VISIBLE, 0, nullptr},
};

// The item count follows the array, so adding a row needs no change here unless it goes below the
// height: the progress bar ends at 156 + 8 = 164 of 168.
const QvDialogTemplate kLogonTemplate = {DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                         0,
                                         0,
                                         0,
                                         260,
                                         168,
                                         u"用户登录",
                                         u"宋体",
                                         9,
                                         kLogonItems,
                                         (UINT)std::size(kLogonItems)};

} // namespace

void RegisterLogonTemplate(HINSTANCE module) { QvAddDialogTemplate(module, IDD_LOGON, &kLogonTemplate); }

// The first ITEM whose CHANNEL matches wins. _wtoi turns a text without a number into 0, so such
// an ITEM answers for channel 0, the one OnGuestLogon asks for.
CString GetAdText(int channel)
{
    CString text;
    if (!ReadScrambledText(theApp.m_strAppDir + u"\\ad.dat", text) && text.IsEmpty())
        return CString();
    CMarkup xml;
    if (!xml.SetDoc(text) || !xml.FindChildElem(u"AD") || !xml.IntoElem())
        return CString();
    while (xml.FindChildElem(u"ITEM"))
        if (_wtoi(xml.GetChildAttrib(u"CHANNEL")) == channel)
            return xml.GetChildData();
    return CString();
}

BEGIN_MESSAGE_MAP(CLogonDlg, CDialog)
ON_BN_CLICKED(IDC_LOGON_GUEST, &CLogonDlg::OnGuestLogon)
ON_BN_CLICKED(IDC_COMMSET, &CLogonDlg::OnCommSettings)
ON_EN_CHANGE(IDC_USER, &CLogonDlg::OnNameChange)
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_WM_SETCURSOR()
ON_STN_CLICKED(IDC_BANNER, &CLogonDlg::OnBannerClick)
ON_MESSAGE(WM_SERVERREPLY, &CLogonDlg::OnServerReply)
ON_MESSAGE(WM_COM_STATUS, &CLogonDlg::OnComStatus)
ON_MESSAGE(WM_DATA_NOTIFY, &CLogonDlg::OnEngineData)
END_MESSAGE_MAP()

CLogonDlg::CLogonDlg(CWnd* parent) : CDialog(IDD_LOGON, parent) { QuotarisRegisterResources(); }

BOOL CLogonDlg::OnInitDialog()
{
    // The base call comes first because the code below addresses the controls.
    CDialog::OnInitDialog();
    m_session.SetReplyWindow(m_hWnd);
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        if (CWirelink* com = engine->m_LoadDll.GetCom())
            com->SetStatusWindow(m_hWnd);

    // The banner: bitmap 269 with the 3-D colour mapping; the hand cursor over it, a click opens the
    // product's web site.
    if (HBITMAP banner = (HBITMAP)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(269), IMAGE_BITMAP, 0, 0,
                                               LR_LOADMAP3DCOLORS))
        ::SendDlgItemMessageW(m_hWnd, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)banner);
    else
        QvLog("logon: bitmap 269 (the banner) is missing");

    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_AUTOCONNECT), SW_HIDE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_AUTOCONNECT), FALSE);

    CProfile profile;
    CString name;
    DWORD saved = 0;
    std::vector<BYTE> kept;
    if (profile.OpenReadOnly(0, u"\\SysParam") == 0) {
        profile.Read(u"LastLogonName", name);
        // Each number is seeded with the application's current value, since the result of Read is
        // not checked: if Read writes nothing, that value stays.
        DWORD autoWX = (DWORD)theApp.m_nAutoWX;
        profile.Read(u"AutoWX", autoWX);
        theApp.m_nAutoWX = (int)autoWX;
        DWORD pos = (DWORD)theApp.m_nLastTestPos;
        profile.Read(u"LastTestPos", pos);
        theApp.m_nLastTestPos = (int)pos;
        DWORD last = (DWORD)theApp.m_nLastUpdate;
        profile.Read(u"LastUpdate", last);
        theApp.m_nLastUpdate = (int)last;
        profile.Read(u"SavePwd", saved);
        // SavePwd is both flag and size: SaveLogon stores the blob's byte count there, or 0 when
        // the password is not to be kept. The upper bound keeps a damaged count from driving the
        // allocation.
        if (saved > 0 && saved <= 4096) {
            kept.assign(saved, 0);
            DWORD size = saved;
            if (profile.Read(u"SavedEncrpt", kept.data(), size) != 0)
                kept.clear();
        }
        profile.Close();
    }
    SetDlgItemText(IDC_USER, name);
    CheckDlgButton(IDC_AUTOCONNECT, theApp.m_nAutoWX ? BST_CHECKED : BST_UNCHECKED);
    if (saved != 0) {
        CheckDlgButton(IDC_REMEMBER, BST_CHECKED);
        SetDlgItemText(IDC_PASSWORD, ReadSavedPassword(kept.data(), kept.size()));
    }
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, 0, 0);
    SetDlgItemText(IDC_STATUS, u"欢迎使用Velmar证券分析决策系统");
    // Brings the logon button in line with the name just filled in; without a saved name it starts
    // disabled.
    OnNameChange();
    // The dialog's first activation, when it is shown, gives the focus back to the first tab stop
    // (the name): with a name filled in, the password takes it again there.
    m_bPasswordFirst = !name.IsEmpty();
    if (m_bPasswordFirst) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_PASSWORD));
        // FALSE tells the dialog manager that the focus is already set; TRUE would make it choose
        // the first control itself.
        return FALSE;
    }
    return TRUE;
}

void CLogonDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE || !m_bPasswordFirst)
        return;
    // Cleared on first use, so coming back from another window later does not pull the focus to
    // the password.
    m_bPasswordFirst = false;
    GotoDlgCtrl(GetDlgItem(IDC_PASSWORD));
}

// Moves the dialog between input (true) and a running logon (false). While a logon runs the name,
// password and logon button are disabled, so focus and default button go to IDCANCEL and the Enter
// key cancels. The enabling comes before SetFocus because a disabled window cannot take the focus.
void CLogonDlg::SetIdle(bool idle)
{
    const HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    const HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    ::EnableWindow(ok, idle);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_USER), idle);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PASSWORD), idle);
    SetDefID(idle ? IDOK : IDCANCEL);
    ::SetFocus(idle ? ok : cancel);
    // OnCancel compares this caption with "取消" to tell a cancel from going offline, so the two
    // texts must change together.
    SetDlgItemText(IDCANCEL, idle ? u"脱机使用" : u"取消");
    UpdateWindow();
}

void CLogonDlg::ShowStatus()
{
    if (!m_session.GetStatus().IsEmpty())
        SetDlgItemText(IDC_STATUS, m_session.GetStatus());
}

void CLogonDlg::OnNameChange()
{
    CString name;
    GetDlgItemText(IDC_USER, name);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !name.IsEmpty());
    if (!name.IsEmpty())
        ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), TRUE);
}

// Does not call CDialog::OnOK, which would close the dialog at once; it stays open until
// OnEngineData sees the logon through. When Start returns false the controls stay as they were and
// the user can correct the input.
void CLogonDlg::OnOK()
{
    GetDlgItemText(IDC_USER, m_strUserName);
    GetDlgItemText(IDC_PASSWORD, m_strPassword);
    m_bRemember = IsDlgButtonChecked(IDC_REMEMBER) == BST_CHECKED;
    // The guest account has a button of its own.
    if (m_strUserName == CLogonSession::GuestUser() && m_strPassword == CLogonSession::GuestPassword()) {
        AfxMessageBox(u"非法用户名和密码，请检查用户名和密码是否正确！");
        return;
    }
    if (m_session.Start(m_strUserName, m_strPassword, m_bRemember != 0))
        SetIdle(false);
    // The session holds its own copy for saving, so the dialog's copy can go whether or not the
    // logon started.
    m_strPassword.Empty();
}

// Shows the welcome text, from channel 0 of the advert file or else from the settings, and starts
// the session only after the box is closed. The name and password typed in the fields are not
// used.
void CLogonDlg::OnGuestLogon()
{
    CString welcome = GetAdText(0);
    if (welcome.IsEmpty())
        welcome = CQuotarisApp::GetSetting(u"GuestWelcome", builtin::kGuestWelcome);
    ::MessageBoxW(0, welcome, builtin::kProductTitle, MB_OK | MB_ICONINFORMATION);
    m_strUserName = CLogonSession::GuestUser();
    m_bRemember = 0;
    if (m_session.StartGuest())
        SetIdle(false);
}

// Serves two cases, told apart by the button's caption: with "取消" the running logon is dropped and
// the dialog stays open, otherwise it ends for offline use. The engine is disconnected in both.
void CLogonDlg::OnCancel()
{
    CString label;
    GetDlgItemText(IDCANCEL, label);
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->Disconnect();
    // The text travels in a posted message and is read after this method has returned; string
    // literals live long enough, a local CString would not.
    if (CWnd* main = theApp.m_pMainWnd)
        main->PostMessage(WM_COM_STATUS, theApp.m_bConnected ? 3 : 0,
                          (LPARAM)(theApp.m_bConnected ? u"就绪" : u"未连机"));
    if (label == u"取消") {
        m_session.Cancel();
        SetIdle(true);
        SetDlgItemText(IDC_STATUS, u"提示信息：操作被取消！");
        return;
    }
    EndDialog(IDCANCEL);
}

BOOL CLogonDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (wnd != nullptr && wnd->GetSafeHwnd() == ::GetDlgItem(m_hWnd, IDC_BANNER))
        if (HCURSOR hand = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(136))) {
            ::SetCursor(hand);
            // TRUE stops further processing, which would otherwise put the default cursor back.
            return TRUE;
        }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

void CLogonDlg::OnBannerClick()
{
    CCommonFun::BrowseHome(CQuotarisApp::GetSetting(u"ProductSite", builtin::kProductSite));
}

void CLogonDlg::OnCommSettings()
{
    CComSettingDlg dlg(this);
    dlg.DoModal();
}

// Passes the reply to the session, which takes over and frees the buffer in wParam, so it must not
// be touched after that call. The session's state then tells the outcome: WAITING after a success,
// when the market table is still to come, or IDLE, when nothing more is expected and the bar is
// filled.
LRESULT CLogonDlg::OnServerReply(WPARAM wParam, LPARAM lParam)
{
    m_session.OnServerReply(reinterpret_cast<char*>(wParam), (int)lParam);
    SetIdle(true);
    ShowStatus();
    if (m_session.GetState() == CLogonSession::IDLE)
        SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, 100, 0);
    return 0;
}

LRESULT CLogonDlg::OnComStatus(WPARAM wParam, LPARAM lParam)
{
    // Code 7 carries the speed level as a number, the others a text or nothing.
    if (lParam != 0 && wParam != 7)
        SetDlgItemText(IDC_STATUS, reinterpret_cast<LPCWSTR>(lParam));
    // The status code itself is the bar's position, so code 3 puts it at 3.
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, wParam, 0);
    return 0;
}

// Only DONE closes the dialog; notices the session ignores leave its state and the dialog as they
// are.
LRESULT CLogonDlg::OnEngineData(WPARAM wParam, LPARAM lParam)
{
    m_session.OnEngineData(wParam, lParam);
    if (m_session.GetState() == CLogonSession::DONE)
        EndDialog(IDOK);
    return 0;
}

void CLogonDlg::OnDestroy()
{
    // Comes before the queue is emptied below: if an answer is still awaited, this also moves
    // theApp.m_hLogonWnd off the window that is going away.
    m_session.SetReplyWindow(0);
    // The static does not own the banner's bitmap.
    if (HGDIOBJ banner = (HGDIOBJ)::SendDlgItemMessageW(m_hWnd, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, 0))
        ::DeleteObject(banner);
    // Gives the status messages back to the main window, or to none when there is no main window
    // yet.
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        if (CWirelink* com = engine->m_LoadDll.GetCom())
            com->SetStatusWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0);
    // Replies posted to the dialog and not read yet go with it.
    MSG msg;
    // The window's destruction discards queued messages but not the heap copies that their wParam
    // points to.
    while (PeekMessageW(&msg, m_hWnd, WM_SERVERREPLY, WM_SERVERREPLY, PM_REMOVE))
        delete[] reinterpret_cast<char*>(msg.wParam);
    CDialog::OnDestroy();
}
