/*
 * Unpacks a zip archive into its own folder in three passes over the same entries. The first reads
 * and checks every name, the second extracts into a staging folder below the target, and the third
 * renames the results into place. The entries list links the passes: it is filled in archive order
 * and indexed in that order again. A failure in one pass keeps the next from starting.
 */
#include "quotaris/shell/ArchiveUnpack.h"

#include <sys/stat.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// An entry name split at its separators. Parts may be empty only for a folder such as "./", which
// stands for the target itself.
struct Entry
{
    std::vector<std::string> parts; // UTF-8 components
    bool folder = false;
};

// The entry's name as components, or false when it would leave the target folder: an absolute
// name, a drive letter, a ".." component, or a link.
bool ReadEntryName(const std::string& raw, bool utf8, uLong madeBy, uLong external, Entry& entry)
{
    // The high byte of the "made by" field names the host system, 3 being Unix; only then do the
    // upper 16 bits of the external attributes hold a Unix file mode that can mark a link.
    if ((madeBy >> 8) == 3 && S_ISLNK((mode_t)(external >> 16)))
        return false;
    const std::string name = utf8 ? raw : QvToUtf8(CString(CStringA(raw.c_str())));
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    std::string part;
    // Runs one step past the end so that the last component is handled like the others. Empty and
    // "." components are dropped: "a//./b.htm" gives "a" and "b.htm".
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..")
                return false;
            if (!part.empty() && part != ".")
                entry.parts.push_back(part);
            part.clear();
        } else
            part += name[i];
    }
    entry.folder = name.back() == '/' || name.back() == '\\';
    return !entry.parts.empty() || entry.folder;
}

fs::path Join(const fs::path& root, const Entry& entry)
{
    fs::path p = root;
    for (const std::string& part : entry.parts)
        p /= part;
    return p;
}

bool ExtractCurrent(unzFile zip, const fs::path& target)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(64 * 1024);
    bool ok = (bool)out;
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), (unsigned)buffer.size());
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            ok = (bool)out.write(buffer.data(), n);
    }
    // The close checks the entry's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    // Closing flushes what the stream still buffers, so a late write error shows up only in the
    // fail() test after it.
    out.close();
    return ok && !out.fail();
}

} // namespace

bool UnpackArchive(const CString& folder, const CString& archiveName,
                   const std::function<void(const CString&)>& onEntry)
{
    CString systemPath;
    systemPath.Format(u"%s\\%s", (LPCWSTR)folder, (LPCWSTR)archiveName);
    const std::string archive = qv::HostPath(systemPath);
    const fs::path target = qv::HostPath(folder);

    unzFile zip = unzOpen64(archive.c_str());
    if (zip == nullptr)
        return false;

    // Every entry is checked before anything is written.
    std::vector<Entry> entries;
    bool listed = unzGoToFirstFile(zip) == UNZ_OK;
    bool refused = false;
    for (int rc = listed ? UNZ_OK : UNZ_END_OF_LIST_OF_FILE; rc == UNZ_OK && !refused; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info = {};
        // Zero-filled and read with one byte less than its size, so the name stays zero-terminated
        // even when it fills the buffer.
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            listed = false;
            break;
        }
        Entry entry;
        // Flag bit 0x800 is the zip format's mark for a UTF-8 name; names without it are converted
        // in ReadEntryName.
        if (!ReadEntryName(name, (info.flag & 0x800) != 0, info.version, info.external_fa, entry)) {
            QvLog("html archive: the entry %s would leave its folder; the archive is not unpacked", name);
            refused = true;
        }
        entries.push_back(entry);
    }
    if (!listed || refused) {
        unzClose(zip);
        return false;
    }

    // Into a staging folder first: the old pages stay until every entry came out whole.
    std::random_device random;
    // Staging lies inside the target, so the later renames normally stay on one file system and
    // need no copying. The random suffix keeps runs apart; should the folder already exist,
    // create_directories returns false and the unpacking fails instead of mixing files.
    const fs::path staging = target / (".unpack-" + std::to_string(random()));
    std::error_code ec;
    bool ok = fs::create_directories(staging, ec);
    size_t i = 0;
    // Walks the archive from its first file again, so entries[i] describes the entry that is
    // current in zip. Both must advance together, or data would land under another entry's name.
    for (int rc = ok ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; ok && rc == UNZ_OK && i < entries.size();
         rc = unzGoToNextFile(zip), ++i) {
        const fs::path out = Join(staging, entries[i]);
        // create_directories also returns false for a folder that exists already, for example one
        // made as a file's parent, hence the second test.
        if (entries[i].folder)
            ok = fs::create_directories(out, ec) || fs::is_directory(out);
        else {
            if (onEntry) {
                std::string shown;
                for (const std::string& part : entries[i].parts)
                    shown += (shown.empty() ? "" : "\\") + part;
                onEntry(QvFromUtf8(shown));
            }
            // The error code is not looked at here: if the parent is missing, ExtractCurrent
            // cannot open its output and reports the failure.
            fs::create_directories(out.parent_path(), ec);
            ok = ExtractCurrent(zip, out);
        }
        if (!ok)
            QvLog("html archive: an entry could not be unpacked; the old files stay");
    }
    const bool closed = unzClose(zip) == UNZ_OK;
    ok = ok && closed;

    // Reached with ok set only when every extraction and the closing of the archive succeeded. The
    // rename replaces a file of the same name.
    for (size_t n = 0; ok && n < entries.size(); ++n) {
        const fs::path from = Join(staging, entries[n]);
        const fs::path to = Join(target, entries[n]);
        if (entries[n].folder)
            fs::create_directories(to, ec);
        else {
            fs::create_directories(to.parent_path(), ec);
            fs::rename(from, to, ec);
            if (ec) {
                QvLog("html archive: %s could not be put in place", to.string().c_str());
                ok = false;
            }
        }
    }
    // Done on success and failure alike; after a success only the emptied folders are left in it.
    fs::remove_all(staging, ec);
    if (ok)
        DeleteFileW(systemPath);
    return ok;
}
