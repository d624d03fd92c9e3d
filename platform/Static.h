#pragma once
// The system's static control (window class "Static") and the class library's CStatic over it.
//
// Text, bitmaps, icons, filled and framed rectangles and etched lines are drawn with the
// platform's GDI in the control's own WM_PAINT, coloured by the parent's WM_CTLCOLORSTATIC
// answer. With SS_NOTIFY a click sends WM_COMMAND (STN_CLICKED) to the parent and a double click
// STN_DBLCLK; enabling and disabling send STN_ENABLE and STN_DISABLE. Dialog templates create it
// by the class name; code creates it with CStatic::Create.
#include "platform/Wnd.h"

// Types (the low five bits of the style)
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
// Flags
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_EDITCONTROL 0x00002000L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L
#define SS_REALSIZECONTROL 0x00000040L

// Messages and notifications
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

#ifndef DLGC_STATIC
#define DLGC_STATIC 0x0100
#endif

#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// The class name dialog templates and CreateWindowExW use.
#define WC_STATICW u"Static"
#define WC_STATIC WC_STATICW

class PLATFORM_API CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    ~CStatic() override;

    using CWnd::Create;
    // A "Static" window; WS_CHILD is the caller's to give, as on the system.
    virtual BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

    // The image shown by SS_BITMAP and SS_ICON controls; each returns the one it replaces. The
    // control never deletes them.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};
