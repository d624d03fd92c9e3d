#pragma once
// The unit-window classes of the program, registered with the layout framework in the fixed order
// the layout description's GUIDs expect. Each part of the program names its own classes in its own
// file: a maker returns a new prototype for the slots it owns, null for the others.
class CBaseUnitWnd;
class CPanehostHelper;

// The slots, in registration order.
enum QuotarisUnitSlot
{
    kSlotBoardWnd = 1,         // CBoardWnd
    kSlotNewsUnitWnd,          // CNewsUnitWnd
    kSlotTotalTabWndUnit,      // CTotalTabWndUnit
    kSlotTotalTabWndUnitKLine, // CTotalTabWndUnitKLine
    kSlotGGFXTab,              // CGGFXTab
    kSlotKLineFunctionTab,     // CKLineFunctionTab
    kSlotStockBarTab,          // CStockBarTab
    kSlotStockCoreTab,         // CStockCoreTab
    kSlotRtLineWnd,            // CRtLineWnd
    kSlotStockQuoteWnd,        // CStockQuoteWnd
    kSlotKLineWnd,             // CKLineWnd
    kSlotStockListWnd,         // CStockListWnd
    kSlotStockMingXiWnd,       // CStockMingXiWnd
    kSlotStockFenJiaWnd,       // CStockFenJiaWnd
    kSlotStockF10Wnd,          // CStockF10Wnd
    kSlotStockRankWnd,         // CStockRankWnd
    kSlotHtmlBaseUnitWnd,      // CHtmlBaseUnitWnd
    kSlotStockFenshiWnd,       // CStockFenshiWnd
    kSlotStockTitleWnd,        // CStockTitleWnd
    kSlotInfoDataWnd,          // CInfoDataWnd
    kSlotStockCJFXWnd,         // CStockCJFXWnd
    kSlotCount = kSlotStockCJFXWnd
};

// Frame-helper slots after CPanehostHelper.
enum QuotarisHelperSlot
{
    kHelperMulti = 1,
    kHelperGPFX
};

// The makers, one per part of the program (each in its own file).
CBaseUnitWnd* NewQuoteListUnit(int slot);     // quote lists (quotes/)
CBaseUnitWnd* NewIntradayUnit(int slot);      // intraday chart (quotes/)
CBaseUnitWnd* NewPanelUnit(int slot);         // quote panel, rankings, tick details (quotes/)
CBaseUnitWnd* NewWebUnit(int slot);           // news, texts, browser, F10 (shell/)
CBaseUnitWnd* NewFrameUnit(int slot);         // title, board strip, small units (shell/)
CBaseUnitWnd* NewTabUnit(int slot);           // tab bars (shell/)
CBaseUnitWnd* NewAnalysisUnit(int slot);      // K-line chart (analysis/)
CPanehostHelper* NewFrameHelper(int slot);    // multi-stock helper (shell/FrameHelpers.cpp)
CPanehostHelper* NewAnalysisHelper(int slot); // single-stock page helper (analysis/)

// Registers the frame helper and every unit class that has landed, in order; returns how many
// unit classes were registered.
int RegisterQuotarisUnits();
