/*
 * Does the window's pending paints, saves it as a PNG and reads that back as plain numbers. A
 * failed save gives a 0 by 0 image, for which At answers 0xFFFFFFFF everywhere.
 */
#include "testing/ShownPixels.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <unistd.h>

#include "platform/Wnd.h"
#include "testing/WindowSnapshot.h"

namespace qvtest {

ShownImage ShownPixels(HWND hwnd)
{
    ShownImage out;
    RedrawWindow(hwnd, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The process id keeps test processes running side by side off each other's picture.
    const std::string path = PngDir() + "/.shown-" + std::to_string(getpid()) + ".png";
    if (!QvSaveWindowPng(hwnd, path.c_str()))
        return out;
    QImage img(QString::fromStdString(path));
    std::remove(path.c_str());
    img = img.convertToFormat(QImage::Format_RGB32);
    out.width = img.width();
    out.height = img.height();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    // pixel() returns alpha in the top byte; the mask turns 0xFF102030 into 0x00102030.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = img.pixel(x, y) & 0xFFFFFFu;
    return out;
}

} // namespace qvtest
