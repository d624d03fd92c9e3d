// Shell services over the toolkit: beeps, global memory blocks, the clipboard, the tray icon and
// the open-file dialog.
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Shell.h"
#include "platform/Threads.h"
#include "platform/core/HandleTable.h"
#include "platform/ui/IconCursor.h"

namespace {

// ---- global memory ----

struct GlobalBlock : qv::HandleObject
{
    // Sized once in GlobalAlloc and not resized later, so the address GlobalLock returns stays
    // good until the handle is removed.
    std::vector<BYTE> bytes;
    int locks = 0;
    bool clipboard = false; // owned by the clipboard: GlobalFree leaves it alone
};

// The shared pointer keeps the block alive for the caller even if its handle is removed meanwhile.
std::shared_ptr<GlobalBlock> Block(HGLOBAL h)
{
    return h ? qv::HandleTable::Instance().GetAs<GlobalBlock>(h) : nullptr;
}

// ---- clipboard ----

std::mutex g_clipMutex;
// The open flag, the owning thread and the block map are read and written under g_clipMutex. The
// thread id means something only while the flag is set.
bool g_clipOpen = false;
DWORD g_clipThread = 0;
std::map<UINT, HGLOBAL> g_clipBlocks; // blocks handed out or taken while open

// The caller must hold g_clipMutex. Handles are removed from the table directly because GlobalFree
// refuses blocks marked as the clipboard's.
void FreeClipBlocks()
{
    for (auto& [format, h] : g_clipBlocks)
        qv::HandleTable::Instance().Remove(h);
    g_clipBlocks.clear();
}

// Null away from the GUI thread or before the application object exists; callers treat that as
// having no desktop clipboard.
QClipboard* Board()
{
    if (!qv::IsGuiThread() || !QApplication::instance())
        return nullptr;
    return QApplication::clipboard();
}

// ---- tray ----

int g_trayAvailable = -1;

// An entry is known by its window and id together. The icon pointer is null when a test has forced
// the tray to be available; such an entry still delivers messages. Copies share the pointer, and
// NIM_DELETE is the one place that deletes it.
struct TrayIcon
{
    HWND hwnd;
    UINT id;
    UINT message = 0;
    QSystemTrayIcon* icon = nullptr;
};
std::vector<TrayIcon>& Trays()
{
    // Allocated once and never destroyed, so the list stays usable while the process shuts down.
    static auto* v = new std::vector<TrayIcon>;
    return *v;
}

// Sends the owner window its callback message with the icon's id in wParam and the mouse message
// in lParam. The messages are posted, not sent, so a handler that deletes the icon cannot change
// the list while it is being walked. An entry without a callback message stays silent.
void Deliver(const TrayIcon& t, std::initializer_list<UINT> mouse)
{
    if (!t.message)
        return;
    for (UINT m : mouse)
        PostMessageW(t.hwnd, t.message, t.id, (LPARAM)m);
}

// Takes over only the fields whose flags are set, so NIM_MODIFY can change the tip and leave the
// picture alone. The callback message comes before the icon test because entries made under a
// forced tray need it too.
void Apply(TrayIcon& t, const NOTIFYICONDATAW& d)
{
    if (d.uFlags & NIF_MESSAGE)
        t.message = d.uCallbackMessage;
    if (!t.icon)
        return;
    if (d.uFlags & NIF_ICON) {
        auto ic = qv::ui::GetIcon(d.hIcon);
        t.icon->setIcon(ic ? QIcon(QPixmap::fromImage(ic->image)) : QIcon());
    }
    if (d.uFlags & NIF_TIP) {
        size_t n = 0;
        // The tip array holds 128 characters; stopping at 127 keeps an unterminated tip from being
        // read past its end.
        while (n < 127 && d.szTip[n])
            ++n;
        t.icon->setToolTip(QString::fromUtf16(d.szTip, qsizetype(n)));
    }
}

// Three states: no value shows the real dialog, an empty string answers as a cancel, and other
// text is returned as the chosen path.
std::optional<std::u16string> g_fileAnswer;

// The toolkit's own texts in the dialogs it draws (the file dialog's columns, tips and menus) in
// the program's language, Simplified Chinese, once; without the toolkit's translation they stay
// as they are.
void LoadToolkitTexts()
{
    static bool tried = false;
    if (tried)
        return;
    // Set before the load, so a missing translation is looked for and logged once, not at every
    // dialog.
    tried = true;
    // The application object owns the translator; only a failed load deletes it here.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        QvLog("file dialog: the toolkit's Chinese texts (qtbase_zh_CN) are not installed; its own texts stay");
        delete translator;
    }
}

} // namespace

// ---- beeps ----

BOOL MessageBeep(UINT)
{
    if (qv::IsGuiThread() && QApplication::instance())
        QApplication::beep();
    return TRUE;
}

// ---- global memory ----

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    // Exactly 1 GiB (1073741824 bytes) is still accepted; one byte more is refused.
    if (bytes > (SIZE_T(1) << 30)) {
        QvLog("GlobalAlloc: %zu bytes refused", size_t(bytes));
        return 0;
    }
    auto b = std::make_shared<GlobalBlock>();
    // A request for 0 bytes gets a block of 1, so GlobalLock has a real address to return;
    // GlobalSize then reports 1.
    b->bytes.assign(bytes ? bytes : 1, 0); // zeroed always, which GMEM_ZEROINIT asks for
    return qv::HandleTable::Instance().Add(b);
}

LPVOID GlobalLock(HGLOBAL mem)
{
    auto b = Block(mem);
    if (!b)
        return nullptr;
    ++b->locks;
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    auto b = Block(mem);
    if (!b || b->locks == 0)
        return FALSE;
    // TRUE means the block is still locked. After two locks the first unlock gives TRUE and the
    // second FALSE; a third finds the count at 0 and also gives FALSE.
    return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    auto b = Block(mem);
    return b ? b->bytes.size() : 0;
}

// Returns 0 on success and the handle itself when nothing was freed. Blocks given to or handed out
// by the clipboard end when it is emptied, closed, or given a new block of the same format.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    auto b = Block(mem);
    if (!b || b->clipboard)
        return mem;
    qv::HandleTable::Instance().Remove(mem);
    return 0;
}

// ---- clipboard ----

BOOL OpenClipboard(HWND)
{
    // Another thread is refused while the clipboard is open. The owning thread may open it again,
    // but opens are not counted: one CloseClipboard ends them all.
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_clipOpen && g_clipThread != GetCurrentThreadId())
        return FALSE;
    g_clipOpen = true;
    g_clipThread = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (!g_clipOpen || g_clipThread != GetCurrentThreadId())
        return FALSE;
    // Handles from both GetClipboardData and SetClipboardData stop working here. The text itself
    // stays on the desktop clipboard, which holds its own copy.
    FreeClipBlocks();
    g_clipOpen = false;
    g_clipThread = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    {
        // The lock is given up before the desktop clipboard is touched. Its change signal can run
        // other code at once, and a call from there back into these functions would block on this
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_clipMutex);
        if (!g_clipOpen || g_clipThread != GetCurrentThreadId())
            return FALSE;
        FreeClipBlocks();
    }
    if (QClipboard* c = Board())
        c->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem)
{
    {
        std::lock_guard<std::mutex> lock(g_clipMutex);
        if (!g_clipOpen || g_clipThread != GetCurrentThreadId()) {
            QvLog("SetClipboardData: the clipboard is not open");
            return 0;
        }
    }
    // On each failure up to here and below the block is not yet marked, so it still belongs to the
    // caller, who must free it.
    auto b = Block(mem);
    if (!b || (format != CF_TEXT && format != CF_UNICODETEXT)) {
        QvLog("SetClipboardData: format %u is not offered (texts only)", format);
        return 0;
    }
    QClipboard* c = Board();
    if (!c) {
        QvLog("SetClipboardData: no desktop clipboard on this thread");
        return 0;
    }
    QString text;
    if (format == CF_UNICODETEXT) {
        size_t n = 0;
        auto* p = reinterpret_cast<const char16_t*>(b->bytes.data());
        // Both bytes of unit n must lie inside the block. With 5 bytes the test passes for n = 0
        // and 1 and fails at n = 2, so the odd last byte is not read.
        while (n * 2 + 1 < b->bytes.size() && p[n])
            ++n;
        text = QString::fromUtf16(p, qsizetype(n));
    } else {
        // The block's bytes up to its terminator, in the ANSI code page (GBK).
        size_t n = strnlen(reinterpret_cast<const char*>(b->bytes.data()), b->bytes.size());
        CStringA bytes(reinterpret_cast<const char*>(b->bytes.data()), (int)n);
        CString wide(bytes);
        text = QString::fromUtf16(wide.GetString(), wide.GetLength());
    }
    // The desktop clipboard holds a single text whatever the format, so the last one set wins, and
    // GetClipboardData makes either format from it.
    c->setText(text);
    std::lock_guard<std::mutex> lock(g_clipMutex);
    // From here the clipboard owns the block, and GlobalFree hands it back unfreed.
    b->clipboard = true;
    // Setting the same handle again must not remove it, or the map and the caller would be left
    // with a dead handle.
    if (auto old = g_clipBlocks.find(format); old != g_clipBlocks.end() && old->second != mem)
        qv::HandleTable::Instance().Remove(old->second);
    g_clipBlocks[format] = mem;
    return mem;
}

// Copies the desktop's text into a new block at every call. The handle lasts until the clipboard
// is emptied or closed, or until the same format is read or set again, so callers should copy what
// they need first.
HANDLE GetClipboardData(UINT format)
{
    {
        std::lock_guard<std::mutex> lock(g_clipMutex);
        if (!g_clipOpen || g_clipThread != GetCurrentThreadId())
            return 0;
    }
    if (format != CF_TEXT && format != CF_UNICODETEXT)
        return 0;
    QClipboard* c = Board();
    if (!c || !c->mimeData() || !c->mimeData()->hasText())
        return 0;
    QString text = c->text();
    HGLOBAL h;
    if (format == CF_UNICODETEXT) {
        // GlobalAlloc zeroes the block, and the one extra unit serves as the terminator: 3 units
        // of text take 8 bytes, of which 6 are copied.
        h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(text.size() + 1) * 2);
        if (auto b = Block(h))
            std::memcpy(b->bytes.data(), text.utf16(), size_t(text.size()) * 2);
    } else {
        CStringA bytes(CString(reinterpret_cast<const char16_t*>(text.utf16()), (int)text.size()));
        // Sized from the converted bytes, not from the text, since one character can take more
        // than one byte.
        h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.GetLength()) + 1);
        if (auto b = Block(h))
            std::memcpy(b->bytes.data(), bytes.GetString(), size_t(bytes.GetLength()));
    }
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (auto b = Block(h))
        b->clipboard = true;
    if (auto old = g_clipBlocks.find(format); old != g_clipBlocks.end())
        qv::HandleTable::Instance().Remove(old->second);
    g_clipBlocks[format] = h;
    return h;
}

// Works without opening the clipboard. The answer is the same for both formats, as both are made
// from the one text.
BOOL IsClipboardFormatAvailable(UINT format)
{
    QClipboard* c = Board();
    return (format == CF_TEXT || format == CF_UNICODETEXT) && c && c->mimeData() && c->mimeData()->hasText();
}

// ---- tray ----

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data)
{
    if (!data)
        return FALSE;
    auto& trays = Trays();
    auto it = std::find_if(trays.begin(), trays.end(),
                           [&](const TrayIcon& t) { return t.hwnd == data->hWnd && t.id == data->uID; });
    switch (message) {
    case NIM_ADD: {
        if (it != trays.end() || !IsWindow(data->hWnd))
            return FALSE;
        // A negative setting asks the desktop; zero or more is a forced answer from a test, and
        // then no real icon is made below.
        bool available = g_trayAvailable >= 0 ? g_trayAvailable != 0
                                              : (qv::IsGuiThread() && QApplication::instance() &&
                                                 QSystemTrayIcon::isSystemTrayAvailable());
        if (!available) {
            QvLog("Shell_NotifyIcon: the desktop has no notification area; icon %u not added", data->uID);
            return FALSE;
        }
        TrayIcon t {data->hWnd, data->uID};
        if (g_trayAvailable < 0) {
            t.icon = new QSystemTrayIcon;
            // The handler gets copies of the window and id, since t is a local and entries move
            // when the vector grows.
            HWND hwnd = t.hwnd;
            UINT id = t.id;
            QObject::connect(t.icon, &QSystemTrayIcon::activated, [hwnd, id](QSystemTrayIcon::ActivationReason why) {
                UINT m = why == QSystemTrayIcon::Context       ? WM_RBUTTONDOWN
                         : why == QSystemTrayIcon::DoubleClick ? WM_LBUTTONDBLCLK
                         : why == QSystemTrayIcon::MiddleClick ? WM_MBUTTONDOWN
                                                               : WM_LBUTTONDOWN;
                // A real click takes the same path as a test's: it finds the entry again by window
                // and id, and so uses the callback message as last modified. An activation not
                // named above, such as a plain click, counts as the left button.
                qv::ClickTrayIconForTests(hwnd, id, m);
            });
        }
        Apply(t, *data);
        if (t.icon)
            t.icon->show();
        trays.push_back(t);
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == trays.end())
            return FALSE;
        Apply(*it, *data);
        return TRUE;
    case NIM_DELETE:
        if (it == trays.end())
            return FALSE;
        // Deleting the toolkit's icon takes it off the tray and drops its click handler, so no
        // click arrives for the erased entry.
        delete it->icon;
        trays.erase(it);
        return TRUE;
    default: QvLog("Shell_NotifyIcon: message %u is not offered", message); return FALSE;
    }
}

namespace qv {

void SetTrayAvailableForTests(int available) { g_trayAvailable = available; }

BOOL ClickTrayIconForTests(HWND hwnd, UINT id, UINT mouseMessage)
{
    for (const TrayIcon& t : Trays()) {
        if (t.hwnd != hwnd || t.id != id)
            continue;
        // A left or right press is followed by its release, for programs that act on button up;
        // other messages, such as a double click, go out alone.
        switch (mouseMessage) {
        case WM_LBUTTONDOWN: Deliver(t, {WM_LBUTTONDOWN, WM_LBUTTONUP}); break;
        case WM_RBUTTONDOWN: Deliver(t, {WM_RBUTTONDOWN, WM_RBUTTONUP}); break;
        default: Deliver(t, {mouseMessage}); break;
        }
        return TRUE;
    }
    return FALSE;
}

void SetFileDialogAnswerForTests(const char16_t* path) { g_fileAnswer = std::u16string(path ? path : u""); }

void ClearFileDialogAnswerForTests() { g_fileAnswer.reset(); }

} // namespace qv

// ---- the open-file dialog ----

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog), m_parent(parent)
{
    m_filter = filter ? filter : u"";
    m_fileName = fileName ? fileName : u"";
    m_defExt = defExt ? defExt : u"";
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defExt;
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal()
{
    if (!m_open) {
        QvLog("CFileDialog: the save dialog is not offered");
        return IDCANCEL;
    }
    // Tested before the desktop check, so a test can answer the dialog on a thread without a GUI.
    if (g_fileAnswer) {
        m_path = CString(g_fileAnswer->c_str());
        return m_path.IsEmpty() ? IDCANCEL : IDOK;
    }
    if (!qv::IsGuiThread() || !QApplication::instance()) {
        QvLog("CFileDialog: no desktop on this thread");
        return IDCANCEL;
    }
    // "描述|*.a;*.b|...||" becomes the toolkit's "描述 (*.a *.b);;...".
    QStringList filters;
    // "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log" and two empty parts. The first pair
    // becomes "Text (*.txt *.log)"; the empty pair that the closing bars leave is skipped.
    QStringList parts = QString::fromUtf16(m_filter.GetString(), m_filter.GetLength()).split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i] + QStringLiteral(" (") +
                           QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    QString dir;
    if (m_ofn.lpstrInitialDir)
        dir = QString::fromStdString(qv::HostPath(m_ofn.lpstrInitialDir));
    LoadToolkitTexts();
    QFileDialog dialog(nullptr, m_ofn.lpstrTitle ? QString::fromUtf16(m_ofn.lpstrTitle) : QStringLiteral("打开"), dir);
    // The toolkit draws the dialog itself; a native one would not take the labels and translations
    // set here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The dialog speaks the program's language, as the message boxes do, whatever translation of
    // the toolkit is installed.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开(&O)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    dialog.setNameFilters(filters);
    if (!m_fileName.IsEmpty())
        dialog.selectFile(QString::fromUtf16(m_fileName.GetString(), m_fileName.GetLength()));
    HWND owner = m_parent ? m_parent->m_hWnd : 0;
    // The dialog has no toolkit parent, so the owner is disabled by hand while it runs. Only an
    // owner that was enabled is touched, so one its caller had disabled stays disabled.
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled)
        EnableWindow(owner, FALSE);
    int r = dialog.exec();
    // The owner can be destroyed while the dialog runs its own message loop.
    if (disabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (r != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    std::string host = dialog.selectedFiles().first().toStdString();
    // Turned back into the program's path form; the getters below split it at backslashes.
    m_path = CString(qv::SystemPath(host).c_str());
    return IDOK;
}

CString CFileDialog::GetPathName() const { return m_path; }

CString CFileDialog::GetFileName() const
{
    int slash = m_path.ReverseFind(u'\\');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

// Searches the file name, not the whole path, so a dot in a folder name is not taken for an
// extension: "\a.b\file" gives an empty one.
CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Cuts at the last dot only: "report.tar.gz" has the title "report.tar" and the extension "gz".
CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

// The result has no trailing backslash: "\docs\a.txt" gives "\docs", and "\a.txt" gives an empty
// string.
CString CFileDialog::GetFolderPath() const
{
    int slash = m_path.ReverseFind(u'\\');
    return slash < 0 ? CString() : m_path.Left(slash);
}
