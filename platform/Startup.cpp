#include "platform/Startup.h"

#include <QApplication>
#include <QFontDatabase>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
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

// A turn on the processor this short: under the scheduler's default turn on any machine
// (0.75 ms and more, longer the more processors), so a thread that wakes with work waiting
// takes the processor from a busy one at once rather than at the end of that one's turn.
constexpr uint64_t kShortTurnNs = 500'000;

// The kernel's struct sched_attr (its header clashes with the C library's), and the flag kept.
struct SchedAttr
{
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;
    uint64_t deadline;
    uint64_t period;
    uint32_t utilMin;
    uint32_t utilMax;
};
constexpr uint64_t kResetOnFork = 0x01;

// The GUI thread asks the scheduler for short turns: a key, a quote push or the display's
// answer is work for a thread that slept, and on a busy desktop it would wait for each busy
// neighbour's turn to end, at every hand-over (the connection's thread, the GUI thread, the
// toolkit's event reader). Its share of the processor stays what it was. Asked before the
// toolkit starts its threads and before the program starts its own: threads and processes
// started from here on take it with them. The user's niceness and scheduling class are kept; a
// kernel without turns of a thread's choosing (before 6.12) takes the ask and goes on as before.
void AskShortTurns()
{
    SchedAttr attr {};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) {
        QvLog("start-up: the scheduling attributes cannot be read (errno %d)", errno);
        return;
    }
    if (attr.policy != SCHED_OTHER)
        return; // a class the user chose (batch, idle, real time) is left as it is
    attr.size = sizeof attr;
    attr.flags &= kResetOnFork;
    attr.runtime = kShortTurnNs;
    if (syscall(SYS_sched_setattr, 0, &attr, 0) != 0)
        QvLog("start-up: short turns not granted (errno %d)", errno);
}
} // namespace

bool AfxPlatformStartup(int& argc, char** argv)
{
    // Exchange dates and times are China Standard Time wherever the user lives.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // No shared GL context here: the windows are raster, and asking for one now would map the GL
    // driver (and its renderer threads) at every start. The browser library makes it before it
    // loads the web engine.
    if (!QApplication::instance()) {
        AskShortTurns();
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
