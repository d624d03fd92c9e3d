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
    return QvSaveWindowPng(hwnd, path.c_str()) ? path : std::string();
}

} // namespace qvtest
