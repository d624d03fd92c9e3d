#pragma once
// PNG pictures of drawings and windows for a person to look at. They go to <build>/png/
// (or $QV_PNG_DIR), named by the test.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace qvtest {

// The folder for pictures, created on first use.
std::string PngDir();
// Writes a bitmap as <PngDir>/<name>.png; returns the path, empty on failure.
std::string SaveBitmapPng(HBITMAP bitmap, const std::string& name);
// Renders a window with its children (as shown on screen) to <PngDir>/<name>.png.
std::string SaveWindowPng(HWND hwnd, const std::string& name);
// The window's retained client pixels (0x00RRGGBB, row by row), read back through a window DC.
std::vector<uint32_t> ClientPixels(HWND hwnd);

} // namespace qvtest
