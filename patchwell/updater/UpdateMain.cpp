// "Update.exe": the outside update program, with no window.
//   -replace, -replaceHide  renames itself (verified by the dialog before it ran this) over the
//                           program folder's copy;
//   -copy [PROGRAM]         waits for the program to end, finishes the staged update all or
//                           nothing, and starts the program again with "restart" (PROGRAM, the
//                           program's own path, else "Quotaris" in the program folder).
// It takes no secret on its command line and never asks for elevation.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "patchwell/LocalLog.h"
#include "patchwell/PatchwellHelper.h"
#include "patchwell/StagedUpdate.h"
#include "platform/Collections.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Sync.h"

namespace {

// The program folder: QUOTARIS_HOME, else this program's folder, or its parent when this copy
// runs from the update folder.
CString ProgramFolder()
{
    CString work = g_UpdateHelper.WorkPath();
    if (!getenv("QUOTARIS_HOME") || !*getenv("QUOTARIS_HOME")) {
        int cut = work.ReverseFind(u'\\');
        if (cut >= 0 && work.Mid(cut + 1).CompareNoCase(CPatchwellHelper::UPDATE_DIR) == 0)
            work = work.Left(cut);
    }
    return work;
}

int Replace()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = 0;
    std::string target = CPatchwellHelper::Native(ProgramFolder()) + "/Update.exe";
    if (target == self)
        return 0;
    if (std::rename(self, target.c_str()) != 0) {
        QvLog("Update.exe: cannot move itself over %s", target.c_str());
        return 3;
    }
    return 0;
}

int Copy(const char* programPath)
{
    const CString work = ProgramFolder();
    const std::string log = CPatchwellHelper::Native(work + u"\\local.log");
    // The program holds the update check's mutex for as long as it runs.
    HANDLE mutex = 0;
    for (int i = 0; i < 600; ++i) {
        mutex = CreateMutexW(nullptr, FALSE, u"zembra_Quotaris_all");
        if (mutex && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
        if (mutex)
            CloseHandle(mutex);
        mutex = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!mutex) {
        AppendLocalLog(log, u"程序没有在60秒内退出，升级中止!");
        return 4;
    }
    bool ok = FinishStagedUpdate(work);
    // The program starts again whichever set is in place: the new one, or the old one restored.
    CStringArray args;
    args.Add(u"restart");
    PROCESS_INFORMATION pi {};
    CString program = programPath != nullptr && *programPath ? QvFromUtf8(programPath) : work + u"\\Quotaris";
    if (QvCreateProcess(program, args, work, 0, &pi)) {
        CloseHandle(pi.hProcess);
    } else {
        AppendLocalLog(log, u"无法重新启动程序。");
    }
    CloseHandle(mutex);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "-replace") == 0 || std::strcmp(argv[1], "-replaceHide") == 0))
        return Replace();
    if (argc >= 2 && std::strcmp(argv[1], "-copy") == 0)
        return Copy(argc >= 3 ? argv[2] : nullptr);
    std::fprintf(stderr, "usage: Update.exe -copy | -replace | -replaceHide\n");
    return 2;
}
