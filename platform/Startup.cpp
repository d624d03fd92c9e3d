#include "platform/Startup.h"

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <memory>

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
    return true;
}

void AfxPlatformShutdown()
{
    g_app.reset();
}
