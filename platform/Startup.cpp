#include "platform/Startup.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/messages/GuiPump.h"

namespace {
std::unique_ptr<QApplication> g_app;
}

bool AfxPlatformStartup(int& argc, char** argv)
{
    // Exchange dates and times are China Standard Time wherever the user lives.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    if (!QApplication::instance())
        g_app = std::make_unique<QApplication>(argc, argv);
    // The toolkit takes the user's locale; numbers in files, INI values and wire texts are
    // always written and parsed with a decimal point, whatever the user's language.
    setlocale(LC_NUMERIC, "C");
    // The calling thread becomes the GUI thread: its message queue lives in the toolkit's loop.
    qv::StartGuiPump();
    return true;
}

void AfxPlatformShutdown()
{
    qv::StopGuiPump();
    g_app.reset();
}
