#pragma once
// A long paint left in pieces: what each piece drew reaches the screen with the last one.
#include "platform/PlatformApi.h"
#include "platform/WinTypes.h"

// Called from a window's WM_PAINT that leaves the rest of its area invalid for a paint of its own
// (the loop answers input and the display's exposes between): what this paint drew reaches the
// screen with what the next paint draws, the window's pixels together, in one flush and without a
// paint cycle of the toolkit between. Held no longer than 50 ms, nor once no paint of the window is
// due, nor past a move of its pixels. FALSE outside the window's WM_PAINT.
PLATFORM_API BOOL QvShowWithNextPaint(HWND hwnd);
