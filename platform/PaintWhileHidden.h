#pragma once
// Painting a window before it shows, for a start-up that shows a page made while hidden.
#include "platform/PlatformApi.h"
#include "platform/WinTypes.h"

// A hidden top-level window's tree takes its paints as if shown, into the windows' retained
// images, until the window is shown: its show then only puts those pixels on the screen. What is
// invalidated meanwhile is painted again as usual. FALSE for a child or a shown window.
PLATFORM_API BOOL QvPaintWhileHidden(HWND hwnd);
