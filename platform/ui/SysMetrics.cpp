// System colours, metrics and parameters, as the system's layouts expect them at 96 dpi.
#include <QGuiApplication>
#include <QScreen>

#include "platform/Log.h"
#include "platform/ui/GdiCore.h"

namespace {

// The default (classic-looking) scheme of the system the program was made for.
const COLORREF kSysColors[31] = {
    RGB(200, 200, 200), // COLOR_SCROLLBAR
    RGB(0, 0, 0),       // COLOR_BACKGROUND
    RGB(153, 180, 209), // COLOR_ACTIVECAPTION
    RGB(191, 205, 219), // COLOR_INACTIVECAPTION
    RGB(240, 240, 240), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(100, 100, 100), // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(180, 180, 180), // COLOR_ACTIVEBORDER
    RGB(244, 247, 252), // COLOR_INACTIVEBORDER
    RGB(171, 171, 171), // COLOR_APPWORKSPACE
    RGB(51, 153, 255),  // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240), // COLOR_BTNFACE
    RGB(160, 160, 160), // COLOR_BTNSHADOW
    RGB(109, 109, 109), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(67, 78, 84),    // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105), // COLOR_3DDKSHADOW
    RGB(227, 227, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(0, 0, 0),       // 25, unused
    RGB(0, 102, 204),   // COLOR_HOTLIGHT
    RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),  // COLOR_MENUHILIGHT
    RGB(240, 240, 240), // COLOR_MENUBAR
};

// Asks the primary screen anew at each call, so the metrics and the work area follow a change of
// resolution. With available true the space taken by panels is left out. The fixed rectangle keeps
// sizes above zero while there is no screen.
QRect ScreenRect(bool available)
{
    if (auto* s = QGuiApplication::primaryScreen())
        return available ? s->availableGeometry() : s->geometry();
    return QRect(0, 0, 1024, 768);
}

} // namespace

namespace qv::gdi {
// Index 15 (COLOR_BTNFACE) gives the pixel of RGB(240, 240, 240). BackgroundPixel gets there from
// a class brush of 16, as it takes one off first.
uint32_t SysColorPixel(int index) { return ToPixel(GetSysColor(index)); }
} // namespace qv::gdi

// The index is the position in kSysColors, so the table's order must stay that of the COLOR_
// constants. An index out of range gives 0, which a caller can't tell from a real black.
DWORD GetSysColor(int index)
{
    if (index < 0 || index > 30)
        return 0;
    return kSysColors[index];
}

// Only the entries that go through ScreenRect depend on the machine; the others are fixed sizes
// that must agree with each other, as the sums below use some of them as plain numbers.
int GetSystemMetrics(int index)
{
    switch (index) {
    // The virtual screen is the primary one here, in step with the single monitor reported by
    // SM_CMONITORS.
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return ScreenRect(false).width();
    // 16 is the frame of 8 (SM_CXFRAME) on both sides: a work area 1920 wide gives 1936.
    case SM_CXMAXIMIZED: return ScreenRect(true).width() + 16;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return ScreenRect(false).height();
    case SM_CYMAXIMIZED: return ScreenRect(true).height() + 16;
    case SM_XVIRTUALSCREEN: return ScreenRect(false).left();
    case SM_YVIRTUALSCREEN: return ScreenRect(false).top();
    case SM_CXFULLSCREEN: return ScreenRect(true).width();
    // 23 is the caption height, the value of SM_CYCAPTION: a work area 1040 high leaves 1017 for
    // the client. Change both together.
    case SM_CYFULLSCREEN: return ScreenRect(true).height() - 23;
    case SM_CMONITORS: return 1;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CYSMCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 8;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 22;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    case SM_SWAPBUTTON: return 0;
    // An unknown index gives 0 without a log line, the same answer as SM_SWAPBUTTON.
    default: return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni)
{
    (void)param;
    (void)winIni;
    switch (action) {
    case SPI_GETWORKAREA: {
        // The work area has no answer without a place to put it, so null fails here, while the
        // font smoothing queries below accept null and still return TRUE.
        if (!data)
            return FALSE;
        // RECT's right and bottom lie one past the last pixel, but QRect::right() is the last
        // pixel itself. They are therefore built from left plus width: 0 and 1920 give 1920, where
        // QRect::right() would give 1919.
        QRect r = ScreenRect(true);
        *static_cast<RECT*>(data) = RECT {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    case SPI_GETFONTSMOOTHING:
        if (data)
            *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    case SPI_SETFONTSMOOTHING:
    case SPI_SETFONTSMOOTHINGTYPE:
        return TRUE; // text is always smoothed here; the request is accepted and has no effect
    case SPI_GETFONTSMOOTHINGTYPE:
        if (data)
            *static_cast<UINT*>(data) = 1;
        return TRUE;
    default: QvLog("SystemParametersInfo: action 0x%x not available", action); return FALSE;
    }
}
