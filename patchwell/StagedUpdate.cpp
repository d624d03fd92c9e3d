/*
 * Completes an update whose files already lie in the update folder. The flag file, the manifest's
 * signature and the list of outdated files are checked in that order, and the files are installed
 * only when all three agree. Staged files, manifest, signature and flag file are deleted only
 * after a successful install, so this code leaves them in place on failure. Each refusal is
 * written to the local log.
 */
#include "patchwell/StagedUpdate.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "patchwell/LocalLog.h"
#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

std::vector<InstallItem> OutdatedItems(const CString& serverIni, const CString& localIni)
{
    std::vector<InstallItem> items;
    std::vector<CString> names;
    ReadSectionNames(serverIni, names);
    for (const CString& n : names) {
        if (!IsFileOutdated(serverIni, localIni, n))
            continue;
        CString d, hash;
        uint8_t digest[32];
        // A section without a folder is no error: the file then belongs directly in the program
        // folder.
        if (!ReadDir(serverIni, n, d))
            d.Empty();
        // Name and folder become parts of disk paths, so both must pass before the item is listed.
        // The digest is parsed only to prove that the text is well formed; the item carries the
        // text.
        if (!IsSafeComponent(n) || !IsSafeDir(d) || !ReadSha256(serverIni, n, hash) || !ParseSha256(hash, digest)) {
            QvLog("patchwell: manifest section \"%s\" is refused; skipped", QvToUtf8(n).c_str());
            continue;
        }
        items.push_back({n, d, hash});
    }
    return items;
}

bool FinishStagedUpdate(const CString& programFolder)
{
    const CString update = programFolder + u"\\Update";
    const CString serverIni = update + u"\\Patchwell.ini";
    const CString localIni = programFolder + u"\\Patchwell.ini";
    const std::string log = CPatchwellHelper::Native(programFolder + u"\\local.log");
    const std::string flagPath = CPatchwellHelper::Native(programFolder + u"\\patchwellflag");
    auto say = [&](const CString& text) { AppendLocalLog(log, text); };

    std::ifstream in(flagPath, std::ios::binary);
    std::ostringstream all;
    if (in)
        all << in.rdbuf();
    std::vector<CString> entries;
    // The server manifest must be the last entry, so a flag file that lost its end is refused.
    if (!in || !ParseFlagFile(all.str(), update, entries) || entries.back().CompareNoCase(serverIni) != 0) {
        say(u"升级标志文件无效，升级中止!");
        return false;
    }
    const std::string serverNative = CPatchwellHelper::Native(serverIni);
    // This must come before OutdatedItems(), so that an unsigned manifest never decides what gets
    // installed.
    if (!VerifyManifestSignature(serverNative, serverNative + ".sig", CPatchwellHelper::PublicKey())) {
        say(u"非常抱歉，升级文件校验失败，升级中止!");
        return false;
    }
    std::vector<InstallItem> items = OutdatedItems(serverIni, localIni);
    for (const InstallItem& item : items) {
        // The flag file names a whole folder where an item has one: "a.dll" in "lib" needs the
        // entry "Update\lib", without a folder "Update\a.dll". Entries that match no item are
        // ignored.
        CString staged = update + u"\\" + (item.dir.IsEmpty() ? item.name : item.dir);
        bool named = false;
        for (const CString& e : entries)
            named = named || e.CompareNoCase(staged) == 0;
        if (!named) {
            say(u"升级标志文件与升级配置文件不符，升级中止!");
            return false;
        }
    }
    int failed = -1;
    InstallResult result =
        InstallUpdate(CPatchwellHelper::Native(programFolder), CPatchwellHelper::Native(update), items,
                      CPatchwellHelper::MaxBytes(), failed, [&](size_t i) {
                          say(i < items.size() ? CString(u"升级本地程序文件[") + items[i].name + u"]……"
                                               : CString(u"修改升级配置文件……"));
                      });
    if (result != INSTALL_OK) {
        say(result == INSTALL_MANIFEST_FAILED ? CString(u"非常抱歉，修改升级配置文件失败。")
                                              : CString(u"升级本地程序文件失败，已恢复原有文件。"));
        return false;
    }
    for (const InstallItem& item : items) {
        // Here the file itself is meant, so the folder and the name are joined, unlike in the
        // check above.
        CString staged = update + u"\\" + (item.dir.IsEmpty() ? item.name : item.dir + u"\\" + item.name);
        std::remove(CPatchwellHelper::Native(staged).c_str());
    }
    std::remove(serverNative.c_str());
    std::remove((serverNative + ".sig").c_str());
    std::remove(flagPath.c_str());
    say(u"本次升级已经完成。");
    return true;
}
