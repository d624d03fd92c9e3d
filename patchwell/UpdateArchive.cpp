// Archives from the update server are unpacked here, in-process. Every entry is vetted before
// anything is written: a name that could leave the folder, a link or an encrypted entry refuses
// the whole archive; of the rest only the listed file is extracted, counted against the size
// limit as it inflates (a bomb stops at the limit), and checked against its "sha256".
#include <minizip/unzip.h>
#include <nettle/sha2.h>
#include <sys/stat.h>

#include <cstdio>
#include <unistd.h>
#include <cstring>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateDownload.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

// Splits the name at both kinds of slash and judges each part; the loop runs one step past the end
// so that the last part is judged too. "bin/../x" fails at "..", "a//b" at the empty part, while
// "lib/" passes as a folder. A colon is refused because it can mark a drive or a stream on
// Windows.
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.size() > 1024 || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            std::string part = name.substr(start, i - start);
            // A trailing separator names a folder entry: allowed, it is never extracted.
            if (part.empty() && i == name.size() && i > 0)
                break;
            if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos)
                return false;
            start = i + 1;
        } else if (uint8_t(name[i]) < 0x20 || name[i] == 0x7f) {
            return false;
        }
    }
    return true;
}

namespace {

// Owns the ZIP handle, so each early return in UnpackUpdateArchive() closes it; the handle is null
// when the file does not open as an archive.
struct Archive
{
    unzFile zip;
    explicit Archive(const std::string& path) : zip(unzOpen64(path.c_str())) {}
    ~Archive()
    {
        if (zip)
            unzClose(zip);
    }
};

bool EntryIsLink(const unz_file_info64& info)
{
    // In the ZIP format the high byte of this field tells the system that made the entry, 3 being
    // Unix. Only then do the upper 16 bits of the external attributes hold a Unix mode, such as
    // 0120777 for a link.
    const unsigned madeBy = unsigned(info.version >> 8);
    const unsigned mode = unsigned(info.external_fa >> 16);
    return madeBy == 3 && (mode & S_IFMT) == S_IFLNK;
}

bool EntryIsExecutable(const unz_file_info64& info)
{
    return (info.version >> 8) == 3 && ((info.external_fa >> 16) & 0111) != 0;
}

} // namespace

// Works in two passes: the first walks the directory, vets the entries and remembers the listed
// one; the second extracts that entry to a ".part" file, which takes the target's name only when
// every check has held.
bool UnpackUpdateArchive(const std::string& archive, const std::string& folder, const CString& entryName,
                         const CString& sha256, uint64_t maxBytes)
{
    Archive a(archive);
    if (!a.zip) {
        QvLog("patchwell: %s is not a ZIP archive", archive.c_str());
        return false;
    }
    const std::string wanted = QvToUtf8(entryName);
    bool found = false;
    unz_file_info64 chosen {};
    unz64_file_pos chosenPos {};
    for (int rc = unzGoToFirstFile(a.zip); rc == UNZ_OK; rc = unzGoToNextFile(a.zip)) {
        unz_file_info64 info {};
        char name[1025] = {};
        // One byte less than the buffer is offered, so the name stays zero-terminated; a name of
        // 1024 bytes or more is refused rather than compared in cut form.
        if (unzGetCurrentFileInfo64(a.zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name - 1) {
            QvLog("patchwell: %s has an unreadable entry", archive.c_str());
            return false;
        }
        if (!IsSafeEntryName(name) || EntryIsLink(info) || (info.flag & 1)) {
            QvLog("patchwell: %s holds a refused entry (escaping name, link or encrypted)", archive.c_str());
            return false;
        }
        // The comparison is exact, including case and folder: "lib/a.dll" does not count as
        // "a.dll".
        if (wanted == name) {
            if (found || info.uncompressed_size > maxBytes) {
                QvLog("patchwell: %s holds the listed file twice or over the size limit", archive.c_str());
                return false;
            }
            found = true;
            chosen = info;
            // The walk goes on to vet the remaining entries, so the position is kept for the
            // return to this one.
            unzGetFilePos64(a.zip, &chosenPos);
        }
    }
    if (!found) {
        QvLog("patchwell: %s does not hold the listed file %s", archive.c_str(), wanted.c_str());
        return false;
    }
    const std::string target = folder + "/" + wanted;
    const std::string part = target + ".part";
    if (unzGoToFilePos64(a.zip, &chosenPos) != UNZ_OK || unzOpenCurrentFile(a.zip) != UNZ_OK)
        return false;
    FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        unzCloseCurrentFile(a.zip);
        return false;
    }
    sha256_ctx ctx;
    sha256_init(&ctx);
    uint8_t buffer[65536];
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        int n = unzReadCurrentFile(a.zip, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A negative count is an error and is tested first, before it could be added as a huge
        // unsigned number. The total is tested before the write: with a limit of 100000 and full
        // blocks, the first 65536 bytes are written and the second block stops the loop at 131072.
        // The size declared in the directory is not relied on here.
        if (n < 0 || (total += uint64_t(n)) > maxBytes || std::fwrite(buffer, 1, size_t(n), out) != size_t(n)) {
            ok = false;
            break;
        }
        sha256_update(&ctx, size_t(n), buffer);
    }
    // A CRC mismatch shows at the close.
    if (unzCloseCurrentFile(a.zip) != UNZ_OK)
        ok = false;
    // Flushed to the disk before it is renamed into place.
    if (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0)
        ok = false;
    if (std::fclose(out) != 0)
        ok = false;
    uint8_t got[32], want[32];
    sha256_digest(&ctx, 32, got);
    // A "sha256" that does not parse counts as a mismatch.
    if (ok && !sha256.IsEmpty() && (!ParseSha256(sha256, want) || std::memcmp(got, want, 32) != 0)) {
        QvLog("patchwell: %s from %s does not match its sha256", wanted.c_str(), archive.c_str());
        ok = false;
    }
    // The mode is set before the rename, so the target never appears with the wrong one. Only the
    // executable bit is taken from the archive; the other permissions are fixed.
    if (ok)
        ok = ::chmod(part.c_str(), EntryIsExecutable(chosen) ? 0755 : 0644) == 0 &&
             std::rename(part.c_str(), target.c_str()) == 0;
    // This also covers a failed rename; a target from an earlier run is left as it was.
    if (!ok)
        std::remove(part.c_str());
    return ok;
}
