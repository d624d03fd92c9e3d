/*
 * Paints a bar column by column, outwards from its centre with falling brightness, and prints a
 * number through a copy of the caller's rectangle; neither routine keeps state between calls.
 */
#include "grafmint/ChartPaint.h"

#include <algorithm>

#include "platform/AfxString.h"

namespace grafmint {

void DrawShadedBar(CDC* dc, COLORREF colour, CPoint origin, int width, int height)
{
    if (width < 0 || height < 0)
        return;
    const int w = std::max(width, 2) / 2;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int top = origin.y - height, bottom = origin.y;
    const int centre = origin.x + width / 2;
    for (int i = 0; i < w; ++i) {
        const int k = w - i;
        // The colour range is split into w integer steps: c = 255 and w = 3 give 255, 187 and 119
        // outwards, since k never drops to 0.
        auto shade = [&](int c) { return c / 5 + k * ((c - c / 5) / w); };
        const COLORREF line = RGB(shade(r), shade(g), shade(b));
        for (int x : {centre - i - 1, centre + i}) {
            if (x < origin.x || x > origin.x + width - 1)
                continue;
            dc->FillSolidRect(x, top, 1, bottom - top + 1, line);
        }
    }
}

void DrawValueText(CDC* dc, const RECT& rect, double value, int decimals)
{
    CString text;
    text.Format(u"%.*f", decimals, value);
    RECT rc = rect;
    dc->DrawText(text, &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

} // namespace grafmint
