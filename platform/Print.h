#pragma once
// The class library's printing of a view: the standard print, direct-print and print-preview
// commands, over the toolkit's printers. Pages are drawn by the view's OnPrint into a page-sized
// image (the printer is taken at screen resolution, so a view prints as it draws on screen) and
// the images go to the printer, or to the preview window.
#include "platform/Geometry.h"
#include "platform/AfxString.h"

#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109

// One print job's state, handed to the view's printing steps.
struct PLATFORM_API CPrintInfo
{
    CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    // 0xFFFF while the view has not said how many pages there are: then one page is printed.
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nFromPage; }
    UINT GetToPage() const { return m_nToPage; }

    BOOL m_bDirect = FALSE; // no print dialog: the default printer
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CRect m_rectDraw; // the page's printable area, in the DC's pixels
    CString m_strPageDesc;
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 1;
    UINT m_nToPage = 0xFFFF;
};

// Test support: print jobs write a PDF file at this path instead of asking for a printer (null
// ends it); the preview window of the thread, as a PNG; closing it.
PLATFORM_API void QvSetPrintOutputFile(const char* path);
PLATFORM_API BOOL QvSavePrintPreviewPng(const char* path);
PLATFORM_API BOOL QvClosePrintPreview();
