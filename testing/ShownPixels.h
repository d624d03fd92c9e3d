#pragma once
// What a window shows, its child controls composed over it as on screen, for pixel checks.
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace qvtest {

struct ShownImage
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row by row
    uint32_t At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y) * size_t(width) + size_t(x)]
                                                           : 0xFFFFFFFFu;
    }
};

// Pending paints are done first; the picture goes through a PNG in the pictures folder.
ShownImage ShownPixels(HWND hwnd);

} // namespace qvtest
