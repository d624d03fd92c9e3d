#include "patchwell/UpdateInstall.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

const char kNew[] = ".pwnew";
const char kOld[] = ".pwold";

struct Step {
    std::string source; // staged
    std::string target;
    bool hadOld = false;
    bool swapped = false;
};

bool IsExecutable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0111) != 0;
}

// Copies beside the target under the temporary name, flushed; the mode never setuid.
bool Stage(const std::string& source, const std::string& target)
{
    const std::string temp = target + kNew;
    std::error_code ec;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    mode_t mode = (IsExecutable(source) || IsExecutable(target)) ? 0755 : 0644;
    if (::chmod(temp.c_str(), mode) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool Swap(Step& s)
{
    std::error_code ec;
    s.hadOld = fs::exists(s.target, ec);
    if (s.hadOld && std::rename(s.target.c_str(), (s.target + kOld).c_str()) != 0)
        return false;
    if (std::rename((s.target + kNew).c_str(), s.target.c_str()) != 0) {
        if (s.hadOld)
            std::rename((s.target + kOld).c_str(), s.target.c_str());
        return false;
    }
    s.swapped = true;
    return true;
}

void Undo(std::vector<Step>& steps)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->swapped) {
            if (it->hadOld)
                std::rename((it->target + kOld).c_str(), it->target.c_str());
            else
                std::remove(it->target.c_str());
            it->swapped = false;
        }
        std::remove((it->target + kNew).c_str());
    }
}

} // namespace

InstallResult InstallUpdate(const std::string& programFolder, const std::string& updateFolder,
                            const std::vector<InstallItem>& items, uint64_t maxBytes, int& failedIndex,
                            const std::function<void(size_t)>& onFile)
{
    failedIndex = -1;
    std::vector<Step> steps;
    // The manifest and its signature go last, as two more steps.
    for (size_t i = 0; i < items.size(); ++i) {
        const InstallItem& item = items[i];
        if (!IsSafeComponent(item.name) || !IsSafeDir(item.dir)) {
            failedIndex = int(i);
            Undo(steps);
            return INSTALL_FILES_FAILED;
        }
        std::string rel = item.dir.IsEmpty() ? QvToUtf8(item.name)
                                             : CPatchwellHelper::Native(item.dir) + "/" + QvToUtf8(item.name);
        Step s{updateFolder + "/" + rel, programFolder + "/" + rel};
        if (onFile)
            onFile(i);
        std::error_code ec;
        // A staged file is checked again here: it may have changed since it arrived.
        bool ok = FileMatchesSha256(s.source, item.sha256, maxBytes);
        if (ok && !item.dir.IsEmpty())
            fs::create_directories(fs::path(s.target).parent_path(), ec);
        ok = ok && !ec && (!fs::exists(s.target, ec) || fs::is_regular_file(s.target, ec)) && Stage(s.source, s.target);
        if (!ok) {
            QvLog("patchwell: %s cannot be put in place; the update is left whole for later", rel.c_str());
            failedIndex = int(i);
            Undo(steps);
            return INSTALL_FILES_FAILED;
        }
        steps.push_back(s);
    }
    const size_t fileSteps = steps.size();
    for (const char* name : {"Patchwell.ini.sig", "Patchwell.ini"}) {
        Step s{updateFolder + "/" + name, programFolder + "/" + name};
        std::error_code ec;
        fs::copy_file(s.source, s.target + kNew, fs::copy_options::overwrite_existing, ec);
        if (ec || ::chmod((s.target + kNew).c_str(), 0644) != 0) {
            Undo(steps);
            std::remove((s.target + kNew).c_str());
            return INSTALL_MANIFEST_FAILED;
        }
        steps.push_back(s);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!Swap(steps[i])) {
            failedIndex = i < fileSteps ? int(i) : -1;
            Undo(steps);
            return i < fileSteps ? INSTALL_FILES_FAILED : INSTALL_MANIFEST_FAILED;
        }
    }
    for (Step& s : steps)
        if (s.hadOld)
            std::remove((s.target + kOld).c_str());
    return INSTALL_OK;
}
