/*
 * Declares the drawing interface in two layers: free functions over handles, and classes that hold
 * such a handle and offer the same operations as methods. Drawing follows one path: make a pen,
 * brush, font, bitmap or region, select it into a device context, set colours and modes there,
 * then call the shape, text or raster functions, which read that state from the context. Selecting
 * hands back the object that was there before; it goes back in before the new one is deleted. The
 * numeric constants and the record layouts follow the system's, so code and stored data written
 * for it keep their meaning.
 */
#pragma once
// GDI over retained images: device contexts, pens, brushes, fonts, bitmaps, regions, text and
// raster operations, with the pixel rules of GDI (right and bottom edges exclusive, LineTo
// leaves out its end pixel, dashes at width 1 only, cell-height fonts, exact XOR).
#include "platform/AfxString.h"
#include "platform/Geometry.h"
#include "platform/Resources.h"
#include "platform/WinTypes.h"

// ---- constants -------------------------------------------------------------------------------

#define PS_SOLID 0
// The dash styles are alternatives and not flags: PS_DASHDOT (3) equals PS_DASH | PS_DOT bit for
// bit and still names a pattern of its own, so compare for equality.
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// The style of ExtCreatePen packs four fields, each read through its mask. For 0x00011201 the
// style is 1 (PS_DASH), the cap 0x200 (PS_ENDCAP_FLAT), the join 0x1000 (PS_JOIN_BEVEL) and the
// type 0x10000 (PS_GEOMETRIC).
#define PS_STYLE_MASK 0x0000000F
// Round caps, round joins and cosmetic pens are the zero values of their fields. A test with &
// cannot find them; mask the field first and compare it with 0.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
// Forward here means falling from left to right, and HS_BDIAGONAL rises from left to right; the
// two are easily swapped.
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Brushes, pens, fonts and the palette share one run of indices for GetStockObject, so the index
// alone decides which kind of handle comes back.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The colour of this brush lives in the device context (SetDCBrushColor), and that of DC_PEN
// likewise (SetDCPenColor), so one stock handle can draw in many colours without creating an
// object for each.
#define DC_BRUSH 18
#define DC_PEN 19

// Modes for SetBkMode. With OPAQUE the gaps of dashed pens and hatches and the cells behind text
// are filled with the background colour; with TRANSPARENT what was there shows through.
#define TRANSPARENT 1
#define OPAQUE 2

// Each code is one more than a truth table whose bit number is pen * 2 + destination. R2_COPYPEN
// is 13, so 12 or binary 1100: the result is 1 in the two cases where the pen is 1. R2_NOT is 6,
// so 0101: 1 where the destination is 0.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
// Drawing the same thing twice restores the pixels, which suits rubber bands and crosshairs:
// 0x00FF00 under a white pen becomes 0xFF00FF and then 0x00FF00 again. The second pass must use
// the same pen and coordinates.
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Bits 16 to 23 are a truth table whose bit number is pattern * 4 + source * 2 + destination.
// SRCCOPY has 0xCC, binary 11001100, which is 1 exactly where the source is 1; SRCINVERT has 0x66,
// 1 where source and destination differ. The low word belongs to the code too, so compare the
// whole value.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
// The first half of drawing a masked picture: a mask that is white where transparent keeps the
// destination there and blackens the rest. SRCPAINT then adds a picture that is black in the
// transparent part.
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
// Unlike PATCOPY and PATINVERT this one depends on the source: 0xFB is 0 in a single case, pattern
// 0, source 1 and destination 0. PatBlt has no source to give it.
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// DT_VCENTER and DT_BOTTOM work together with DT_SINGLELINE; text of several lines has to be
// measured with DT_CALCRECT and placed by the caller.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures and draws nothing: the rectangle is changed to fit the text. With DT_WORDBREAK the
// width passed in is what the lines are broken to, so it must be set before the call.
#define DT_CALCRECT 0x00000400
// Without this flag an ampersand is taken as the mark of an access key: "A&B" shows as AB with the
// B underlined. Text that comes from data needs the flag to keep its ampersands.
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Writes the shortened text with its ellipsis back into the caller's buffer, so it belongs with
// DrawTextEx, whose text is writable; DrawText takes a constant string.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#define TA_NOUPDATECP 0
// The current position replaces the x and y of the text calls and moves on past the text, so
// successive calls continue one line.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Horizontal alignment is a two-bit field: TA_CENTER (6) contains the bit of TA_RIGHT (2), so mask
// with TA_CENTER and compare. TA_BASELINE (24) contains TA_BOTTOM (8) in the same way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// Fills the rectangle with the background colour before the text is drawn. With an empty text this
// is a plain fill that needs no brush.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
// The default is 1 and not 0: a LOGFONT cleared to zeros asks for ANSI_CHARSET, so code that wants
// the default must set lfCharSet itself.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
// Separates the precision in the low four bits from the flags above it; CLIP_LH_ANGLES is 16 and
// CLIP_TT_ALWAYS 32.
#define CLIP_MASK 0xf
#define CLIP_LH_ANGLES (1 << 4)
#define CLIP_TT_ALWAYS (2 << 4)

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family occupies the high four bits of lfPitchAndFamily and the pitch the low two, so one of
// each is joined with |: FIXED_PITCH | FF_MODERN is 1 + 48 = 49.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The sense is the reverse of the name, as on the system: in tmPitchAndFamily this bit is set for
// a font of variable pitch and clear for a fixed one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// Counted in characters with the ending zero, so a face name has at most 31. The size of LOGFONTW
// rests on this number.
#define LF_FACESIZE 32

// Modes for CombineRgn and ExtSelectClipRgn. The order of the sources matters for RGN_DIFF, which
// takes the second from the first; RGN_COPY uses the first alone.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#ifndef ERROR
// Defined where no earlier header has claimed the name. As the result of a region call it means
// failure.
#define ERROR 0
#endif
// An empty region is a success with the value 1, and failure is 0. A test for zero therefore finds
// errors and not emptiness; compare with NULLREGION for that.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// Expands to whatever ERROR stands for at the place of use, since a macro's body is looked up
// late; a later redefinition of ERROR changes this name as well.
#define RGN_ERROR ERROR

// The two rules differ where an outline crosses itself. The middle of a five-pointed star drawn in
// one stroke is wound twice: ALTERNATE leaves it empty as an even count, WINDING fills it.
#define ALTERNATE 1
#define WINDING 2

// Chooses what the colour passed to ExtFloodFill means: the border at which filling stops, or with
// FLOODFILLSURFACE the colour that is replaced as far as it reaches.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// One logical unit is one pixel and y grows downwards, so converting to device coordinates is a
// shift: device = logical - window origin + viewport origin.
#define MM_TEXT 1

#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Drops the surplus rows and columns when shrinking, which keeps exact colours but can lose thin
// lines; HALFTONE averages them, which is smoother and slower.
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory DC has a type of its own, as does an extended pen (OBJ_EXTPEN), so a test for OBJ_DC or
// OBJ_PEN alone misses them.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// A COLORREF has the form 0x00BBGGRR, so a value with its top byte set cannot be a colour.
// CLR_INVALID and CLR_NONE are the same number: a failure from the DC functions, no colour for
// image lists.
#define CLR_INVALID 0xFFFFFFFFu
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
// Used to turn points into pixels: 9 points at 96 pixels per inch are 9 * 96 / 72 = 12 pixels.
#define LOGPIXELSY 90

// Indices for both GetSysColor and GetSysColorBrush. Several names share one number, so two of
// them, such as COLOR_BTNFACE and COLOR_3DFACE, cannot be separate cases of one switch.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CXFIXEDFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYFIXEDFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CXSIZEFRAME 32
#define SM_CYFRAME 33
#define SM_CYSIZEFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
// The origin of the area covering the monitors can be negative when one stands left of or above
// the main one, so a negative or zero answer is no error.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_SETFONTSMOOTHING 0x004B
#define SPI_GETFONTSMOOTHINGTYPE 0x200A
#define SPI_SETFONTSMOOTHINGTYPE 0x200B
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002
#define SPIF_SENDWININICHANGE SPIF_SENDCHANGE

// A flag to be joined with one colour depth. The depths are values and not flags: ILC_COLOR24
// (0x18) has the bits of ILC_COLOR16 and ILC_COLOR8 together.
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK 0x0010
// Blends with the highlight colour (DrawEx: its foreground colour); no effect without a mask.
#define ILD_BLEND25 0x0002
// The blend flags and the overlay number travel in the same style word; ILD_SELECTED and ILD_FOCUS
// are other names for the two blends.
#define ILD_BLEND50 0x0004
#define ILD_BLEND ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50
// The overlay (1-15, set by SetOverlayImage) drawn over the image.
#define ILD_OVERLAYMASK 0x0F00
// Moves the overlay number into the bits of ILD_OVERLAYMASK: 1 gives 0x100 and 15 gives 0xF00. A
// 16 would give 0x1000, outside the mask.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

// ---- records ---------------------------------------------------------------------------------

typedef struct tagLOGFONTW
{
    // The sign chooses the measure: a positive height is that of the whole character cell, a
    // negative one that of the characters without the internal leading. So 12 gives smaller
    // letters than -12; 0 asks for a default size.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counter-clockwise: 900 makes the text run upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, LOGFONT, *LPLOGFONTW, *LPLOGFONT, *PLOGFONT;
// Five LONGs, eight BYTEs and 32 WCHARs make 20 + 8 + 64 = 92. The sum holds only with a LONG of 4
// bytes and a WCHAR of 2, so a build with other sizes stops here instead of misreading stored
// fonts.
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is stored as raw bytes");

typedef struct tagTEXTMETRICW
{
    // The sum of ascent and descent; the internal leading is part of it and the external leading
    // is not. With ascent 12, descent 3 and external leading 1 the height is 15 and lines are
    // spaced 16 apart.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, TEXTMETRIC, *LPTEXTMETRICW, *LPTEXTMETRIC;

typedef struct tagLOGPEN
{
    UINT lopnStyle;
    // A point although a pen has a single width: x holds it and y is unused.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN,
    // ignored for a solid or null brush. It is wide enough for a pointer because of the handle.
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagBITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagRGBQUAD
{
    // Blue comes first in memory, so read as a little-endian number the record is 0x00RRGGBB,
    // while a COLORREF is 0x00BBGGRR. Pure red is 0x00FF0000 here and 0x000000FF there; copying
    // between them has to swap red and blue.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagPAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    // The part that needs painting, in client coordinates. Output outside the invalid area is
    // clipped, so drawing more costs time and does not show.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagDRAWTEXTPARAMS
{
    // Must hold the size of the record before the call, as that is how the system's interface
    // tells its versions apart.
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

// ---- objects ---------------------------------------------------------------------------------

PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* lp);
// The list of dash and gap lengths goes with PS_USERSTYLE; other styles pass a count of 0 and
// null. The pen takes its colour from the brush record.
PLATFORM_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
// The brush belongs to the system and is shared; the caller must not delete it.
PLATFORM_API HBRUSH GetSysColorBrush(int index);
PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* lf);
// The names without W are inline functions and not macros, so methods of the same name further
// down keep their spelling. Inside such a class the method hides the function, which then has to
// be called with a leading ::.
inline HFONT CreateFontIndirect(const LOGFONTW* lf) { return CreateFontIndirectW(lf); }
// The arguments stand in the order of the LOGFONTW fields, from lfHeight to lfFaceName. Most are
// plain numbers, so the compiler does not notice two of them swapped.
PLATFORM_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                               DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                               DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCWSTR face)
{
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, face);
}
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Bitmaps of 1 bit per pixel are monochrome (black and white); other depths are 32-bit colour.
PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
PLATFORM_API HGDIOBJ GetStockObject(int index);
// The object must not be selected in a DC at that moment: select the earlier object back first,
// then delete.
PLATFORM_API BOOL DeleteObject(HGDIOBJ obj);
// What is written depends on the kind of handle: LOGPEN, LOGBRUSH, LOGFONTW or BITMAP. The size
// limits the bytes written, so pass that of the record expected; 0 comes back on failure.
PLATFORM_API int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
inline int GetObject(HGDIOBJ obj, int size, LPVOID out) { return GetObjectW(obj, size, out); }
PLATFORM_API DWORD GetObjectType(HGDIOBJ obj);
// The pixels of a bitmap as 32-bit rows (0x00RRGGBB), top row first.
PLATFORM_API LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID out);
// The count is in bytes and not pixels: at 32 bits a 16 by 16 bitmap takes 16 * 16 * 4 = 1024.
PLATFORM_API LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits);
// Test support: writes a bitmap as a PNG file (UTF-8 path).
PLATFORM_API BOOL QvSaveBitmapPng(HBITMAP bitmap, const char* path);
PLATFORM_API BOOL UnrealizeObject(HGDIOBJ obj);

// Regions.
PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rc);
PLATFORM_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateEllipticRgnIndirect(const RECT* rc);
PLATFORM_API HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
// The last point is joined to the first by itself, so the first need not be repeated. The fill
// mode is fixed here and not taken from a DC.
PLATFORM_API HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
// The destination must be an existing region, whose old shape is replaced; it may also be one of
// the sources. The result is the complexity of the new shape or ERROR.
PLATFORM_API int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
PLATFORM_API BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
PLATFORM_API int OffsetRgn(HRGN rgn, int dx, int dy);
PLATFORM_API int GetRgnBox(HRGN rgn, RECT* rc);
PLATFORM_API BOOL PtInRegion(HRGN rgn, int x, int y);
PLATFORM_API BOOL RectInRegion(HRGN rgn, const RECT* rc);
PLATFORM_API BOOL EqualRgn(HRGN a, HRGN b);

// ---- device contexts -------------------------------------------------------------------------

PLATFORM_API HDC CreateCompatibleDC(HDC hdc);
// For contexts made by CreateCompatibleDC or CreateDC. One obtained from a window is released
// instead.
PLATFORM_API BOOL DeleteDC(HDC hdc);
// A DC for "DISPLAY" (or a null driver) draws on the screen overlay, like GetDC(NULL).
PLATFORM_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init);
inline HDC CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init)
{
    return CreateDCW(driver, device, output, init);
}
// Returns the object of the same kind that was selected before; keep it and select it back before
// deleting the new one. Selecting a region is the exception and answers a region code, not a
// handle.
PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// The region is in device coordinates, while IntersectClipRect takes logical ones. With the
// viewport origin at x = 100, a logical clip from 0 to 10 corresponds to a region from 100 to 110.
// The DC keeps a copy, so the caller still owns the region; null removes the clipping.
PLATFORM_API int SelectClipRgn(HDC hdc, HRGN rgn);
PLATFORM_API int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
PLATFORM_API int SaveDC(HDC hdc);
// A positive number is one that SaveDC returned, and later saves are dropped with it; a negative
// one counts back, -1 being the latest save. Objects selected at a save must live until it is
// restored.
PLATFORM_API BOOL RestoreDC(HDC hdc, int saved);
PLATFORM_API int GetDeviceCaps(HDC hdc, int index);

// Like the other setters of this group it returns the previous value, which the caller passes back
// in to leave the DC as it was found.
PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC hdc);
PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC hdc);
PLATFORM_API int SetBkMode(HDC hdc, int mode);
PLATFORM_API int GetBkMode(HDC hdc);
PLATFORM_API int SetROP2(HDC hdc, int rop2);
PLATFORM_API int GetROP2(HDC hdc);
PLATFORM_API UINT SetTextAlign(HDC hdc, UINT align);
PLATFORM_API UINT GetTextAlign(HDC hdc);
PLATFORM_API int SetStretchBltMode(HDC hdc, int mode);
PLATFORM_API int GetStretchBltMode(HDC hdc);
PLATFORM_API int SetPolyFillMode(HDC hdc, int mode);
PLATFORM_API int GetPolyFillMode(HDC hdc);
PLATFORM_API int SetMapMode(HDC hdc, int mode);
PLATFORM_API int GetMapMode(HDC hdc);
// The extra space is added to each character, so it widens measured text too: five characters with
// an extra of 2 come out 10 wider.
PLATFORM_API int SetTextCharacterExtra(HDC hdc, int extra);
PLATFORM_API int GetTextCharacterExtra(HDC hdc);
PLATFORM_API COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
PLATFORM_API COLORREF SetDCPenColor(HDC hdc, COLORREF color);
PLATFORM_API int SetArcDirection(HDC hdc, int dir);
PLATFORM_API int GetArcDirection(HDC hdc);
PLATFORM_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
PLATFORM_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
// Adds to the present origin, where SetViewportOrgEx replaces it: from x = 10, an offset of 5
// gives 15 and a set to 5 gives 5.
PLATFORM_API BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
PLATFORM_API BOOL GetViewportOrgEx(HDC hdc, POINT* org);
// Works against the viewport origin: with the window origin at x = 30 and the viewport at 0,
// logical 30 lands on device 0.
PLATFORM_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
PLATFORM_API BOOL GetWindowOrgEx(HDC hdc, POINT* org);
PLATFORM_API BOOL LPtoDP(HDC hdc, POINT* pts, int count);
PLATFORM_API BOOL DPtoLP(HDC hdc, POINT* pts, int count);

// Clipping (logical coordinates).
PLATFORM_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_API int OffsetClipRgn(HDC hdc, int dx, int dy);
PLATFORM_API int GetClipBox(HDC hdc, RECT* rc);
// Its answer is not a region code: 1 when there is a clip region, 0 when there is none, -1 on
// error. The region passed in must already exist and receives a copy.
PLATFORM_API int GetClipRgn(HDC hdc, HRGN rgn);
PLATFORM_API BOOL RectVisible(HDC hdc, const RECT* rc);
PLATFORM_API BOOL PtVisible(HDC hdc, int x, int y);

// Shapes.
PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
PLATFORM_API BOOL GetCurrentPositionEx(HDC hdc, POINT* pt);
// The current position moves to the given point even though that pixel is left out. From (0,0),
// LineTo(10,0) paints x 0 to 9 and the next line starts by painting 10, so joined lines touch no
// pixel twice, which matters with XOR.
PLATFORM_API BOOL LineTo(HDC hdc, int x, int y);
PLATFORM_API BOOL Polyline(HDC hdc, const POINT* pts, int count);
// Starts at the current position and leaves it at the last point; Polyline neither reads nor moves
// it.
PLATFORM_API BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count);
// The points of the lines lie one after another and counts says how many belong to each: counts of
// 2 and 3 use five points.
PLATFORM_API BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys);
PLATFORM_API BOOL Polygon(HDC hdc, const POINT* pts, int count);
PLATFORM_API BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys);
// Draws the outline with the selected pen and fills with the selected brush; for an outline alone
// select NULL_BRUSH. From 0 to 10 it covers pixels 0 to 9.
PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h);
PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The start and end points give directions from the centre and need not lie on the ellipse; the
// arc runs between those two rays in the DC's arc direction.
PLATFORM_API BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
PLATFORM_API BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
PLATFORM_API BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
PLATFORM_API BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// The first curve takes four points and each further one three more, starting at the end of the
// one before: 4, 7, 10 and so on.
PLATFORM_API BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count);
// Uses the brush passed in and leaves the selected one alone, so nothing has to be selected or
// restored.
PLATFORM_API int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
PLATFORM_API int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
PLATFORM_API BOOL InvertRect(HDC hdc, const RECT* rc);
// Drawn by XOR, so a second call with the same rectangle takes it away again; calls have to come
// in pairs.
PLATFORM_API BOOL DrawFocusRect(HDC hdc, const RECT* rc);
PLATFORM_API BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
PLATFORM_API BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h);
PLATFORM_API BOOL PaintRgn(HDC hdc, HRGN rgn);
PLATFORM_API BOOL InvertRgn(HDC hdc, HRGN rgn);
PLATFORM_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
PLATFORM_API BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
// Gives CLR_INVALID for a point outside the clipping area, so check for it before taking the
// colour apart.
PLATFORM_API COLORREF GetPixel(HDC hdc, int x, int y);
PLATFORM_API BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
PLATFORM_API BOOL FloodFill(HDC hdc, int x, int y, COLORREF border);

// Text.
PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
inline BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int count) { return TextOutW(hdc, x, y, text, count); }
// The dx array gives the distance from each character to the next and needs one entry per
// character; null uses the font's own widths. The rectangle matters for ETO_OPAQUE and
// ETO_CLIPPED.
PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                              const INT* dx);
inline BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx)
{
    return ExtTextOutW(hdc, x, y, options, rc, text, count, dx);
}
// count -1: the text is zero-terminated. Returns the text's height (see DT_VCENTER, DT_BOTTOM).
PLATFORM_API int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rc, UINT format);
inline int DrawText(HDC hdc, LPCWSTR text, int count, RECT* rc, UINT format)
{
    return DrawTextW(hdc, text, count, rc, format);
}
PLATFORM_API int DrawTextExW(HDC hdc, LPWSTR text, int count, RECT* rc, UINT format, LPDRAWTEXTPARAMS params);
inline int DrawTextEx(HDC hdc, LPWSTR text, int count, RECT* rc, UINT format, LPDRAWTEXTPARAMS params)
{
    return DrawTextExW(hdc, text, count, rc, format, params);
}
PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(hdc, text, count, size);
}
// The older name leads to the same function as GetTextExtentPoint32, so both measure alike.
inline BOOL GetTextExtentPoint(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(hdc, text, count, size);
}
inline BOOL GetTextExtentPointW(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(hdc, text, count, size);
}
// Tells how much text fits: three characters of 7 pixels with a maxExtent of 20 give a fit of 2,
// while size still covers the whole text, 21 wide. Each dx entry is the width from the start up to
// and including that character.
PLATFORM_API BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                                        SIZE* size);
inline BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, SIZE* size)
{
    return GetTextExtentExPointW(hdc, text, count, maxExtent, fit, dx, size);
}
PLATFORM_API BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
inline BOOL GetTextMetrics(HDC hdc, TEXTMETRICW* tm) { return GetTextMetricsW(hdc, tm); }
PLATFORM_API int GetTextFaceW(HDC hdc, int count, LPWSTR face);
inline int GetTextFace(HDC hdc, int count, LPWSTR face) { return GetTextFaceW(hdc, count, face); }
// The last character is included, so the array needs last - first + 1 entries: 3 for A to C.
PLATFORM_API BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths);
inline BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(hdc, first, last, widths);
}
inline BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(hdc, first, last, widths);
}
inline BOOL GetCharWidthW(HDC hdc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(hdc, first, last, widths);
}

// Raster.
PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop);
// Sizes of opposite sign in source and destination mirror the picture along that axis.
PLATFORM_API BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc, int cySrc,
                             DWORD rop);
PLATFORM_API BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop);
// Copies every source pixel except those of the key colour.
PLATFORM_API BOOL TransparentBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc,
                                 int cySrc, UINT transparent);

// ---- system colours and metrics --------------------------------------------------------------

PLATFORM_API DWORD GetSysColor(int index);
PLATFORM_API int GetSystemMetrics(int index);
// SPI_GETWORKAREA fills a RECT; font smoothing is accepted and ignored.
PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni);
inline BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT winIni)
{
    return SystemParametersInfoW(action, param, data, winIni);
}

// ---- class library ---------------------------------------------------------------------------

class CWnd;

// Holds one handle and owns it: destroying the wrapper deletes the object. Copying is forbidden
// because two wrappers with one handle would delete it twice. The wrapper must therefore outlive
// its selection into a DC.
class PLATFORM_API CGdiObject
{
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = 0;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The wrapper takes over the handle and will delete it, so do not attach one that somebody
    // else owns.
    BOOL Attach(HGDIOBJ obj);
    // Gives the handle up and leaves the wrapper empty; from then on the caller has to delete the
    // object.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID out) const;
    UINT GetObjectType() const;
    BOOL CreateStockObject(int index);
    BOOL UnrealizeObject();
    // A wrapper that lives until the handle is deleted; it never owns the handle.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ obj);
};

class PLATFORM_API CPen : public CGdiObject
{
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color);
    CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    // Hands out the general handle as a pen without any check of its kind, so a handle of another
    // kind that was attached by mistake shows up only when it is used.
    operator HPEN() const { return m_hObject; }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(LPLOGPEN lp);
    int GetLogPen(LOGPEN* lp);
    static CPen* PASCAL FromHandle(HPEN pen);
};

class PLATFORM_API CBrush : public CGdiObject
{
public:
    CBrush() = default;
    // Explicit because a COLORREF is a plain number: otherwise any integer passed where a brush is
    // expected could turn into a temporary one.
    explicit CBrush(COLORREF color);
    CBrush(int hatch, COLORREF color);
    operator HBRUSH() const { return m_hObject; }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    // Written with "class" because CBitmap is declared further down.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb);
    BOOL CreateSysColorBrush(int index);
    int GetLogBrush(LOGBRUSH* lb);
    static CBrush* PASCAL FromHandle(HBRUSH brush);
};

class PLATFORM_API CFont : public CGdiObject
{
public:
    operator HFONT() const { return m_hObject; }
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR face);
    // Size in tenths of a point; the height follows the DC's (or the screen's) pixels per inch.
    BOOL CreatePointFont(int pointSize, LPCWSTR face, class CDC* dc = nullptr);
    // Here lfHeight is in tenths of a point: 90 at 96 pixels per inch becomes 90 * 96 / 720 = 12
    // pixels. The record passed in is constant and keeps its value.
    BOOL CreatePointFontIndirect(const LOGFONTW* lf, class CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* lf);
    static CFont* PASCAL FromHandle(HFONT font);
};

class PLATFORM_API CBitmap : public CGdiObject
{
public:
    operator HBITMAP() const { return m_hObject; }
    // A bitmap resource by numeric id, the program's registry first, then the libraries'.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCWSTR name);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* bm);
    CSize GetBitmapDimension() const;
    static CBitmap* PASCAL FromHandle(HBITMAP bitmap);
};

class PLATFORM_API CRgn : public CGdiObject
{
public:
    operator HRGN() const { return m_hObject; }
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rc);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(LPCRECT rc);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
    BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
    // The result goes into this region, which must have been created before, for example as an
    // empty rectangle.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(LPCRECT rc);
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT pt);
    int GetRgnBox(LPRECT rc) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT pt) const;
    BOOL RectInRegion(LPCRECT rc) const;
    BOOL EqualRgn(const CRgn* other) const;
    static CRgn* PASCAL FromHandle(HRGN rgn);
};

// Wraps one device context and forwards to the functions above. It cannot be copied, for the same
// reason as CGdiObject. Only some methods are virtual; a subclass that redefines another one is
// bypassed by calls through a CDC pointer.
class PLATFORM_API CDC
{
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = 0;
    // In the class library output goes to m_hDC and questions about attributes go to this one; the
    // two are the same context except in cases such as a print preview.
    HDC m_hAttribDC = 0;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hdc);
    HDC Detach();
    // A new memory DC holds a bitmap of a single pixel, so a bitmap of the wanted size has to be
    // selected before drawing. Null makes one compatible with the screen.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init);
    BOOL DeleteDC();
    // A wrapper that lives until the DC is deleted or released; it never owns the DC.
    static CDC* PASCAL FromHandle(HDC hdc);
    CWnd* GetWindow() const;

    int SaveDC();
    BOOL RestoreDC(int saved);
    int GetDeviceCaps(int index) const;

    // The overloads return the earlier object as a pointer that does not own its handle; keep it
    // just long enough to select it back.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    virtual CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Sets the clipping and so answers a region code; there is no earlier object to put back.
    int SelectObject(CRgn* rgn);
    CGdiObject* SelectObject(CGdiObject* obj);
    HGDIOBJ SelectObject(HGDIOBJ obj);
    virtual CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    virtual COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    virtual COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int rop2);
    int GetROP2() const;
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    int SetMapMode(int mode);
    int GetMapMode() const;
    int SetArcDirection(int dir);
    int GetArcDirection() const;
    int SetTextCharacterExtra(int extra);
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT pt);
    virtual CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT pt);
    virtual CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT pt);
    CPoint GetWindowOrg() const;
    void LPtoDP(LPPOINT pts, int count = 1) const;
    // Treats the rectangle as its two corner points and converts both.
    void LPtoDP(LPRECT rc) const;
    void DPtoLP(LPPOINT pts, int count = 1) const;
    void DPtoLP(LPRECT rc) const;

    virtual int SelectClipRgn(CRgn* rgn);
    int SelectClipRgn(CRgn* rgn, int mode);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rc);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(LPCRECT rc);
    int OffsetClipRgn(int dx, int dy);
    virtual int GetClipBox(LPRECT rc) const;
    virtual BOOL RectVisible(LPCRECT rc) const;
    virtual BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT pt) const;

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT pt);
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT pt);
    BOOL Polyline(const POINT* pts, int count);
    BOOL PolylineTo(const POINT* pts, int count);
    BOOL PolyPolyline(const POINT* pts, const DWORD* counts, int polys);
    BOOL Polygon(const POINT* pts, int count);
    BOOL PolyPolygon(const POINT* pts, const INT* counts, int polys);
    BOOL PolyBezier(const POINT* pts, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rc);
    BOOL RoundRect(int left, int top, int right, int bottom, int w, int h);
    BOOL RoundRect(LPCRECT rc, POINT pt);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rc);
    BOOL Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT rc, POINT start, POINT end);
    BOOL ArcTo(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT rc, POINT start, POINT end);
    BOOL Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Chord(LPCRECT rc, POINT start, POINT end);
    void FillRect(LPCRECT rc, CBrush* brush);
    void FrameRect(LPCRECT rc, CBrush* brush);
    void InvertRect(LPCRECT rc);
    // Like the class library, this leaves the DC's background colour set to the fill colour.
    void FillSolidRect(LPCRECT rc, COLORREF color);
    // Takes a width and a height where Rectangle takes right and bottom: (10, 10, 5, 5) fills the
    // pixels 10 to 14 each way.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);
    // Light above and dark below looks raised; swapping the two colours makes the same frame look
    // sunken.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(LPCRECT rc);
    BOOL FillRgn(CRgn* rgn, CBrush* brush);
    BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h);
    BOOL PaintRgn(CRgn* rgn);
    BOOL InvertRgn(CRgn* rgn);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT pt, COLORREF color);
    BOOL SetPixelV(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT pt) const;
    BOOL ExtFloodFill(int x, int y, COLORREF color, UINT type);
    BOOL FloodFill(int x, int y, COLORREF border);

    virtual BOOL TextOut(int x, int y, LPCWSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    virtual BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCWSTR text, UINT count, LPINT dx);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& text, LPINT dx);
    virtual int DrawText(LPCWSTR text, int count, LPRECT rc, UINT format);
    int DrawText(const CString& text, LPRECT rc, UINT format);
    CSize GetTextExtent(LPCWSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    // Measures with the output context, where GetTextExtent asks the attribute context; they agree
    // as long as both handles name the same DC.
    CSize GetOutputTextExtent(LPCWSTR text, int count) const;
    CSize GetOutputTextExtent(const CString& text) const;
    BOOL GetTextMetrics(LPTEXTMETRICW tm) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRICW tm) const;
    int GetTextFace(int count, LPWSTR face) const;
    BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const;

    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD rop);
    BOOL PatBlt(int x, int y, int cx, int cy, DWORD rop);
    BOOL TransparentBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, int cxSrc, int cySrc,
                        UINT transparent);
};

// Paint, client and window DCs of a window (the window layer implements them).
class PLATFORM_API CPaintDC : public CDC
{
public:
    // Begins painting, and the destructor ends it, which also marks the area as painted. Make one
    // in a WM_PAINT handler and nowhere else.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    // Kept because the destructor needs the window again to end the painting.
    HWND m_hWnd;
};

// Gets the client area's DC on construction and releases it on destruction, for drawing outside
// WM_PAINT; keep it on the stack and short-lived.
class PLATFORM_API CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Covers the whole window with its caption and borders, so (0,0) is the window's corner and not
// that of the client area.
class PLATFORM_API CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};

// The list's own strips: hbmImage holds every image side by side, hbmMask (with ILC_MASK) is
// white where an image is transparent; rcImage is the image's place in them.
struct IMAGEINFO
{
    // Both bitmaps remain the list's property; the caller must not delete them. With images 16
    // wide, image 3 lies from x = 48 to 64.
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    RECT rcImage;
};

// An image list of equal-sized images; a mask colour marks the pixels left out when drawn.
class PLATFORM_API CImageList
{
public:
    CImageList();
    virtual ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = 0;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    // The last two numbers are the room reserved at the start and the step by which it grows; they
    // do not add images, so the count starts at 0.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cuts a bitmap resource into images of width cx; the mask colour marks transparency.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    // Cuts the bitmap into images of the list's width and returns the index of the first, or -1 on
    // failure: 64 pixels at width 16 add four images.
    int Add(CBitmap* bitmap, COLORREF mask);
    // A bare 0 as second argument fits this overload and the colour one equally and does not
    // compile; write RGB(0, 0, 0) for black.
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(HICON icon);
    // The images behind the removed one move down by one, so indices kept elsewhere must be
    // adjusted; remove several from the highest index down.
    BOOL Remove(int index);
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
    int GetImageCount() const;
    BOOL GetImageInfo(int index, IMAGEINFO* info) const;
    BOOL GetIconSize(int* cx, int* cy) const;
    // With CLR_NONE images are drawn through their mask; with a real colour the transparent parts
    // are filled with it unless ILD_TRANSPARENT is given.
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    BOOL Draw(CDC* dc, int image, POINT pt, UINT style);
    // A size of 0 by 0 means the whole image.
    BOOL DrawEx(CDC* dc, int image, POINT pt, SIZE sz, COLORREF bk, COLORREF fg, UINT style);
    // Makes an image overlay 1-15, drawn over another image with INDEXTOOVERLAYMASK(overlay).
    BOOL SetOverlayImage(int image, int overlay);
};

PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// Frees the list with its images; the handle must not be used afterwards, also not through a
// CImageList that still holds it.
PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
PLATFORM_API int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask);
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// fg: the blend colour of ILD_BLEND25/50; CLR_DEFAULT the highlight colour, CLR_NONE the destination.
PLATFORM_API BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk,
                                   COLORREF fg, UINT style);
PLATFORM_API BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
// index -1 removes every image.
PLATFORM_API BOOL ImageList_Remove(HIMAGELIST list, int index);
PLATFORM_API BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
PLATFORM_API COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
