#pragma once
// Colours of changes and the shaded bar, as the market-data library's shared drawing helpers
// define them; kept here for the figures' drawing.
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

namespace grafmint {

// Rise red, fall green, no change light grey; changes within 0.0001 count as none.
inline COLORREF ChangeColor(double change)
{
    return change > 0.0001 ? RGB(255, 63, 64) : change < -0.0001 ? RGB(0, 255, 0) : RGB(225, 225, 225);
}
inline COLORREF ChangeColorNew(double change)
{
    return change > 0 ? RGB(255, 0, 0) : change < 0 ? RGB(0, 192, 0) : RGB(225, 225, 225);
}
inline COLORREF ChangeColorEx(double change)
{
    return change > 0 ? RGB(255, 0, 0) : change < 0 ? RGB(0, 192, 0) : RGB(0, 0, 0);
}

// An upright bar from origin (bottom-left) `width` wide and `height` tall, shaded from its
// brightest centre lines to a little above a fifth of the colour at its edges.
void DrawShadedBar(CDC* dc, COLORREF colour, CPoint origin, int width, int height);

// A number right-aligned in rect with `decimals` decimals, in the selected font and text colour.
void DrawValueText(CDC* dc, const RECT& rect, double value, int decimals);

} // namespace grafmint
