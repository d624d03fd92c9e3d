#include "platform/Startup.h"

#include <QApplication>
#include <QFontDatabase>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/messages/GuiPump.h"
#include "platform/messages/MessageBoxRelay.h"

namespace {
// Not a static object: at the libraries' finalization the toolkit's platform plugin, loaded
// after this library, is already finalized, and the application cannot be destroyed then.
QApplication* g_app = nullptr;
// Reads the system's font configuration and lists its faces while the GUI thread goes on with the
// program's own start: the first window's first text would otherwise wait for it.
std::thread g_fontWarmUp;
}

bool AfxPlatformStartup(int& argc, char** argv)
{
    // Exchange dates and times are China Standard Time wherever the user lives.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // No shared GL context here: the windows are raster, and asking for one now would map the GL
    // driver (and its renderer threads) at every start. The browser library makes it before it
    // loads the web engine.
    if (!QApplication::instance()) {
        g_app = new QApplication(argc, argv);
        // A program that ends without the shutdown (a benchmark's main) still ends its windows
        // and the application at exit, before the libraries are finalized.
        std::atexit([] { AfxPlatformShutdown(); });
    }
    // The toolkit takes the user's locale; numbers in files, INI values and wire texts are
    // always written and parsed with a decimal point, whatever the user's language.
    setlocale(LC_NUMERIC, "C");
    // The calling thread becomes the GUI thread: its message queue lives in the toolkit's loop.
    qv::StartGuiPump();
    qv::CreateMessageBoxRelay();
    // The program's relative paths and its folder's paths are one place: its folder
    // (QUOTARIS_HOME, else the executable's) becomes the current folder.
    WCHAR module[4096];
    DWORD n = GetModuleFileNameW(0, module, 4096);
    std::u16string folder(module, n < 4096 ? n : 0);
    folder = folder.substr(0, folder.rfind(u'\\') == std::u16string::npos ? 0 : folder.rfind(u'\\'));
    if (!SetCurrentDirectoryW(folder.empty() ? u"\\" : folder.c_str())) {
        QvLog("start-up: the program folder %s cannot be entered", qv::HostPath(folder).c_str());
        return false;
    }
    return true;
}

void AfxPlatformWarmUpFonts()
{
    if (g_app == nullptr || g_fontWarmUp.joinable())
        return;
    // The toolkit's font database is shared between threads behind its own lock: a font the GUI
    // thread makes meanwhile waits for the listing, it does not do it twice.
    g_fontWarmUp = std::thread([] { QFontDatabase::families(); });
}

void AfxPlatformShutdown()
{
    qv::DestroyMessageBoxRelay();
    qv::StopGuiPump();
    if (g_fontWarmUp.joinable())
        g_fontWarmUp.join();
    delete g_app;
    g_app = nullptr;
}
