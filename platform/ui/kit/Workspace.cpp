// The workspace: where the kit keeps bar state (the registry store, config\Registry.ini), and
// the process-wide clean-up of the kit.
#include <cstring>
#include <vector>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/Registry.h"

namespace {

// The most recently constructed workspace, not owned; null when there is none.
CBCGPWorkspace* g_workspace = nullptr;

// The stored form of a floating bar's rectangle, written and read as raw bytes.
struct SavedFloatRect
{
    int32_t left, top, right, bottom;
};
// LoadState accepts only a value of exactly this size, so changing the struct would make
// rectangles saved earlier unreadable.
static_assert(sizeof(SavedFloatRect) == 16);

// Zero means no side. It passes here without a log line, but LoadState docks only for a non-zero
// side.
bool ValidSide(DWORD side)
{
    return side == 0 || side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM || side == CBRS_ALIGN_LEFT ||
           side == CBRS_ALIGN_RIGHT;
}

// Refuses empty or inverted rectangles and coordinates 100000 or more from the origin. It does not
// check that the place is on a screen.
bool ValidFloatRect(const SavedFloatRect& r)
{
    constexpr int32_t kFar = 100000;
    return r.right > r.left && r.bottom > r.top && r.left > -kFar && r.top > -kFar && r.right < kFar && r.bottom < kFar;
}

// A DWORD value; false when missing, with a log line when present but of another type or size.
bool ReadDword(HKEY key, LPCWSTR name, const CString& path, DWORD& out)
{
    // The size goes in as the room in the buffer and comes back as the bytes stored, so a value of
    // another length is caught by the result code or by the size test.
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) {
        QvLog("workspace: %s\\%s is not a number, ignored", CStringA(path).GetString(), CStringA(name).GetString());
        return false;
    }
    // Written only on success, so the caller's default survives a missing or bad value.
    out = value;
    return true;
}

} // namespace

CBCGPWorkspace::CBCGPWorkspace(BOOL resourceSmartUpdate)
    : m_bResourceSmartUpdate(resourceSmartUpdate), m_strRegBase(u"BCGPanehost")
{
    g_workspace = this;
}

CBCGPWorkspace::~CBCGPWorkspace()
{
    // An older workspace that goes away must not unregister a newer one.
    if (g_workspace == this)
        g_workspace = nullptr;
}

CBCGPWorkspace* CBCGPWorkspace::GetInstance() { return g_workspace; }

// Null or empty brings the default back. The returned pointer belongs to the member string and
// holds until that changes.
LPCWSTR CBCGPWorkspace::SetRegistryBase(LPCWSTR base)
{
    m_strRegBase = base && *base ? base : u"BCGPanehost";
    return m_strRegBase;
}

// Joins the parts with single backslashes and leaves out empty ones: key Software\App, base Bars
// and section ControlBar-5 give Software\App\Bars\ControlBar-5.
CString CBCGPWorkspace::GetRegSectionPath(LPCWSTR section) const
{
    CString path = m_strAppKey;
    if (!path.IsEmpty())
        path += u"\\";
    path += m_strRegBase;
    if (section && *section) {
        path += u"\\";
        path += section;
    }
    return path;
}

// Each bar has its own key, named by its control id, so ids must differ between bars and stay the
// same between runs. Bars without a window are skipped. A key that cannot be made turns the result
// to FALSE, but the other bars are still saved.
BOOL CBCGPWorkspace::SaveState(CBarDockSite* site)
{
    if (!site || m_strAppKey.IsEmpty())
        return FALSE;
    BOOL ok = TRUE;
    for (int i = 0; i < site->GetBarCount(); ++i) {
        CBCGPControlBar* bar = site->GetBar(i);
        if (!bar->GetSafeHwnd())
            continue;
        CString section;
        section.Format(u"ControlBar-%d", bar->GetDlgCtrlID());
        CString path = GetRegSectionPath(section);
        HKEY key = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            ok = FALSE;
            continue;
        }
        DWORD visible = bar->IsVisible() ? 1 : 0, floating = bar->IsFloating() ? 1 : 0,
              side = bar->GetCurrentAlignment();
        RegSetValueExW(key, u"Visible", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&visible), sizeof(DWORD));
        RegSetValueExW(key, u"Floating", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&floating), sizeof(DWORD));
        RegSetValueExW(key, u"Side", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&side), sizeof(DWORD));
        // A docked bar writes no rectangle, and an earlier one stays in the store; LoadState reads
        // it only when Floating is set.
        if (floating) {
            CRect r;
            bar->GetMiniFrame()->GetWindowRect(&r);
            SavedFloatRect saved {r.left, r.top, r.right, r.bottom};
            RegSetValueExW(key, u"FloatRect", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&saved), sizeof(saved));
        }
        RegCloseKey(key);
    }
    return ok;
}

// Values are checked one by one, so a bad one does not spoil the rest, and a bar without a key
// stays as it is. TRUE means that the pass was made, not that anything was found.
BOOL CBCGPWorkspace::LoadState(CBarDockSite* site)
{
    if (!site || m_strAppKey.IsEmpty())
        return FALSE;
    // Docking a bar again moves it to the end of the site's order: walk a copy.
    std::vector<CBCGPControlBar*> bars;
    for (int i = 0; i < site->GetBarCount(); ++i)
        bars.push_back(site->GetBar(i));
    for (CBCGPControlBar* bar : bars) {
        if (!bar->GetSafeHwnd())
            continue;
        CString section;
        section.Format(u"ControlBar-%d", bar->GetDlgCtrlID());
        CString path = GetRegSectionPath(section);
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        DWORD visible = 0, floating = 0, side = 0;
        bool hasVisible = ReadDword(key, u"Visible", path, visible);
        bool hasFloating = ReadDword(key, u"Floating", path, floating);
        bool hasSide = ReadDword(key, u"Side", path, side);
        if (hasSide && !ValidSide(side)) {
            QvLog("workspace: %s\\Side %u is no side, ignored", CStringA(path).GetString(), unsigned(side));
            hasSide = false;
        }
        SavedFloatRect saved {};
        bool hasRect = false;
        if (hasFloating && floating) {
            DWORD type = 0, size = sizeof(saved);
            LONG rc = RegQueryValueExW(key, u"FloatRect", nullptr, &type, reinterpret_cast<BYTE*>(&saved), &size);
            hasRect = rc == ERROR_SUCCESS && type == REG_BINARY && size == sizeof(saved) && ValidFloatRect(saved);
            if (!hasRect)
                QvLog("workspace: %s\\FloatRect is missing or no rectangle, the bar stays as made",
                      CStringA(path).GetString());
        }
        RegCloseKey(key);
        // Without a stored value the bar keeps its present visibility.
        bool show = hasVisible ? visible != 0 : bar->IsVisible() != FALSE;
        // A valid floating rectangle takes precedence over the side.
        if (hasRect)
            bar->FloatControlBar(CRect(saved.left, saved.top, saved.right, saved.bottom), 0, show);
        else if (hasSide && side)
            site->DockControlBar(bar, side);
        if (hasVisible)
            site->ShowControlBar(bar, show, FALSE, FALSE);
    }
    return TRUE;
}

// Drops the two process-wide objects of the kit, the visual manager and the shared button images.
// Either would be made again if GetInstance or LoadToolBar were called later, so this belongs
// after the last use of the bars.
void BCGCBProCleanUp()
{
    CBCGPVisualManager::DestroyInstance();
    CBCGPToolBar::CleanUpImages();
}
