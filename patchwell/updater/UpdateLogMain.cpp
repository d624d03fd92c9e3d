// "UpdateLog.exe": shows the release notes file named by its argument, read-only, in a window
// of its own. Files over 1 MiB are not shown.
#include "patchwell/UpdateLogView.h"
#include "platform/Startup.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CString text;
    if (int result = ReadUpdateLog(argv[1], text); result != UPDATE_LOG_SHOWN)
        return result;
    if (!AfxPlatformStartup(argc, argv))
        return 1;
    CUpdateLogDlg dlg(text);
    dlg.DoModal();
    AfxPlatformShutdown();
    return 0;
}
