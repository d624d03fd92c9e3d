// The docking side of a frame: bars in docking order, each taking a strip along its side from
// what the bars before it left, the rest going to the frame's client.
#include <algorithm>
#include <map>

#include "platform/KitBars.h"
#include "platform/ui/kit/KitInternal.h"

namespace {

// Sites by frame window; GUI thread only, as the frames are.
std::map<HWND, CBarDockSite*>& Sites()
{
    // Built on the first call, so its readiness does not depend on the order in which static
    // objects are initialised.
    static std::map<HWND, CBarDockSite*> sites;
    return sites;
}

// Order of preference when several sides are allowed: a bar that may go to the top or the left
// goes to the top.
constexpr DWORD kSideOrder[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};

} // namespace

CBarDockSite::CBarDockSite() = default;

// Unregistering here keeps FromFrame from returning a site that no longer exists.
CBarDockSite::~CBarDockSite() { Detach(); }

void CBarDockSite::Attach(CWnd* frame)
{
    // Attaching anew drops the former frame together with its list of bars. A null frame or one
    // without a window leaves the site unregistered.
    Detach();
    m_pFrame = frame;
    m_hFrame = frame ? frame->GetSafeHwnd() : 0;
    if (m_hFrame)
        Sites()[m_hFrame] = this;
}

void CBarDockSite::Detach()
{
    if (m_hFrame) {
        auto it = Sites().find(m_hFrame);
        // Another site may have been attached to the same frame since and have replaced the entry;
        // that one has to stay.
        if (it != Sites().end() && it->second == this)
            Sites().erase(it);
    }
    // The bars are not owned here: they lose their side and their place in the list, but are not
    // deleted.
    for (CBCGPControlBar* bar : m_bars)
        bar->SetDockSide(0);
    m_bars.clear();
    m_pFrame = nullptr;
    m_hFrame = 0;
}

CBarDockSite* CBarDockSite::FromFrame(HWND hwnd)
{
    // Climbs from the given window until one has a site, so a bar nested inside the frame finds it
    // too. For a popup GetParent returns the owner, which leads from a mini frame to its frame.
    // The limit of 64 steps bounds the climb.
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        auto it = Sites().find(hwnd);
        if (it != Sites().end())
            return it->second;
        hwnd = ::GetParent(hwnd);
    }
    return nullptr;
}

void CBarDockSite::RecalcFrame()
{
    // Moving bars in Layout can lead back here; such nested requests are dropped while the pass is
    // running.
    if (m_inLayout)
        return;
    // A recalc callback replaces the default layout altogether. It is then up to the callback to
    // have the bars placed.
    if (m_recalc) {
        m_recalc();
        return;
    }
    if (!m_hFrame || !::IsWindow(m_hFrame))
        return;
    CRect rc;
    ::GetClientRect(m_hFrame, &rc);
    Layout(rc);
}

// A new bar goes to the end, and list order is layout order. Null and bars already listed are
// ignored.
void CBarDockSite::AddBar(CBCGPControlBar* bar)
{
    if (bar && std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.push_back(bar);
}

void CBarDockSite::RemoveBar(CBCGPControlBar* bar)
{
    // Only pointers are compared, so a bar may call this from its own destructor.
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}

CBCGPControlBar* CBarDockSite::GetBar(int index) const
{
    return index >= 0 && size_t(index) < m_bars.size() ? m_bars[size_t(index)] : nullptr;
}

CBCGPControlBar* CBarDockSite::GetControlBar(UINT id) const
{
    // Bars without a window have no control id to ask for and are passed over; the first match
    // wins.
    for (CBCGPControlBar* bar : m_bars)
        if (bar->GetSafeHwnd() && UINT(bar->GetDlgCtrlID()) == id)
            return bar;
    return nullptr;
}

CBCGPMenuBar* CBarDockSite::GetMenuBar() const
{
    for (CBCGPControlBar* bar : m_bars)
        if (auto* menuBar = dynamic_cast<CBCGPMenuBar*>(bar))
            return menuBar;
    return nullptr;
}

BOOL CBarDockSite::DockControlBar(CBCGPControlBar* bar, UINT side)
{
    if (!bar || !bar->GetSafeHwnd())
        return FALSE;
    // A side must be enabled both by the bar and by the site. A request with no side bits leaves
    // the choice to kSideOrder; otherwise it narrows the set, and an empty result fails before
    // anything has changed.
    DWORD allowed = bar->GetEnabledAlignment() & m_dwDockAlign;
    if (side & CBRS_ALIGN_ANY)
        allowed &= side;
    DWORD chosen = 0;
    for (DWORD s : kSideOrder)
        if (allowed & s) {
            chosen = s;
            break;
        }
    if (!chosen)
        return FALSE;
    // Release makes the bar a child of the frame again, which it must be before a strip in the
    // frame's client area is given to it.
    if (CBCGPMiniFrameWnd* mini = bar->GetMiniFrame())
        mini->Release();
    // Docking again puts the bar after the others, as the latest docked.
    RemoveBar(bar);
    m_bars.push_back(bar);
    bar->SetDockSide(chosen);
    bar->AdjustLayout();
    RecalcFrame();
    return TRUE;
}

void CBarDockSite::ShowControlBar(CBCGPControlBar* bar, BOOL show, BOOL, BOOL activate)
{
    if (!bar || !bar->GetSafeHwnd())
        return;
    if (CBCGPMiniFrameWnd* mini = bar->GetMiniFrame()) {
        mini->ShowWindow(show ? (activate ? SW_SHOW : SW_SHOWNA) : SW_HIDE);
        bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
        if (show)
            bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    // Layout skips hidden bars, so this pass gives the strip back on hiding and claims it on
    // showing.
    RecalcFrame();
}

// Shrinks client by each strip in turn and leaves the rest in it for the caller. From 800 by 600,
// a top bar 26 thick takes the full width, then a left bar 40 thick takes x 0 to 40 from y 26
// down, leaving (40, 26, 800, 600). Docked in the other order, the left bar would get the full
// height.
void CBarDockSite::Layout(CRect& client)
{
    m_inLayout = true;
    for (CBCGPControlBar* bar : m_bars) {
        DWORD side = bar->GetCurrentAlignment();
        if (!side || bar->IsFloating() || !bar->GetSafeHwnd() || !(bar->GetStyle() & WS_VISIBLE))
            continue;
        bool horz = qv::kit::IsHorizontalSide(side);
        CSize size = bar->CalcFixedLayout(TRUE, horz);
        CRect r = client;
        if (side == CBRS_ALIGN_TOP) {
            // A strip never exceeds what is left, and a negative size counts as 0: a bar 50 thick
            // with 30 left gets 30.
            r.bottom = std::min(client.bottom, client.top + std::max(0, int(size.cy)));
            client.top = r.bottom;
        } else if (side == CBRS_ALIGN_BOTTOM) {
            r.top = std::max(client.top, client.bottom - std::max(0, int(size.cy)));
            client.bottom = r.top;
        } else if (side == CBRS_ALIGN_LEFT) {
            r.right = std::min(client.right, client.left + std::max(0, int(size.cx)));
            client.left = r.right;
        } else {
            r.left = std::max(client.left, client.right - std::max(0, int(size.cx)));
            client.right = r.left;
        }
        CRect now;
        bar->GetWindowRect(&now);
        // GetWindowRect gives screen coordinates, while the strip is in the parent's client
        // coordinates.
        if (CWnd* parent = bar->GetParent())
            parent->ScreenToClient(&now);
        // Bars already in place are not moved, which spares them needless size messages and
        // repainting.
        if (now != r)
            bar->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_inLayout = false;
}
