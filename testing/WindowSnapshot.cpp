#include "testing/WindowSnapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Wnd.h"

namespace qvtest {

std::string PngDir()
{
    static std::string dir = [] {
        std::string d;
        if (const char* env = std::getenv("QV_PNG_DIR"); env && *env) {
            d = env;
        } else {
            // The test program lives in <build>/<library>/; pictures go to <build>/png.
            char exe[4096];
            ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            std::string path = n > 0 ? std::string(exe, size_t(n)) : std::string("./x");
            path = path.substr(0, path.rfind('/'));
            path = path.substr(0, path.rfind('/'));
            d = path + "/png";
        }
        mkdir(d.c_str(), 0755);
        return d;
    }();
    return dir;
}

std::string SaveBitmapPng(HBITMAP bitmap, const std::string& name)
{
    std::string path = PngDir() + "/" + name + ".png";
    return QvSaveBitmapPng(bitmap, path.c_str()) ? path : std::string();
}

} // namespace qvtest

namespace qvtest {

std::string SaveWindowPng(HWND hwnd, const std::string& name)
{
    std::string path = PngDir() + "/" + name + ".png";
    // Paints still pending (a control made a moment ago) are done first, as the screen would show
    // them; nothing is invalidated, so what was drawn outside painting stays in the picture.
    RedrawWindow(hwnd, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return QvSaveWindowPng(hwnd, path.c_str()) ? path : std::string();
}

} // namespace qvtest

namespace qvtest {

std::vector<uint32_t> ClientPixels(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC wdc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, rc.right, rc.bottom, wdc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    std::vector<uint32_t> px(size_t(rc.right * rc.bottom));
    GetBitmapBits(bmp, LONG(px.size() * 4), px.data());
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, wdc);
    return px;
}

} // namespace qvtest
