// The program: the platform's start-up, then the application object's start-up and loop.
#include "platform/Startup.h"
#include "quotaris/shell/QuotarisApp.h"

#include "platform/webview/EngineSanitizerOptions.h" // once: the program shows pages

int main(int argc, char** argv)
{
    if (!AfxPlatformStartup(argc, argv))
        return 1;
    // The loading window's first text does not wait for the system's font list.
    AfxPlatformWarmUpFonts();
    theApp.SetCommandLine(argc, argv);
    int rc = 0;
    if (theApp.InitInstance())
        rc = theApp.Run();
    else
        rc = theApp.ExitInstance();
    AfxPlatformShutdown();
    return rc;
}
