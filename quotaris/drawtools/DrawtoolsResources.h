#pragma once
// The drawing tools' own resources: their property-page templates and their bitmaps, registered
// once as a library module (the program's own resources are searched first).

enum : unsigned
{
    IDD_FIGURE_ARC = 310,
    IDD_FIGURE_ARROW = 318,
    IDD_FIGURE_GANNFAN = 319,
    IDD_FIGURE_SINGLELINE = 320,
    IDD_FIGURE_SRFAN = 321,
    IDD_FIGURE_STYLE = 322,
    IDD_FIGURE_SUPPORTLINE = 323,
    IDD_FIGURE_TEXT = 324,

    IDB_FIGURE_ARROWS = 137,
    IDB_FIGURE_TRADE = 138,
    IDB_FIGURE_SWATCHES = 170,
    IDB_FIGURE_PENSTYLES = 171,
    IDB_FIGURE_PENWIDTHS = 172,
    IDB_FIGURE_SPLITSIG = 196,
    IDB_FIGURE_MINSIG = 208,
    IDB_FIGURE_EXCHSIG = 245,

    // Controls whose changes the pages act on.
    IDC_FIGURE_COLOUR = 1010, // the colour combo of the style and arrow pages
    IDC_FIGURE_PENSTYLE = 1012,
    IDC_FIGURE_PENWIDTH = 1013,
    IDC_GANN_UP_LEFT = 1094, // the Gann fan's four directions, radio buttons in this order
    IDC_GANN_UP_RIGHT = 1165,
    IDC_GANN_DOWN_LEFT = 1095,
    IDC_GANN_DOWN_RIGHT = 1096,
};

// Idempotent; every tool and page calls it before it needs a resource.
void DrawtoolsAddResources();
