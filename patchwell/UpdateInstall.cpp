/*
 * Replaces program files with staged ones in two phases, so that a failure midway can be rolled
 * back. InstallUpdate first verifies each file and copies it beside its target under a temporary
 * name, recording a Step for each; only when all are ready does Swap rename them into place. Undo
 * works from the same list of steps, whether they are merely staged or already swapped. The
 * manifest goes in last, rewritten by InstalledManifestText so that a section left out of the
 * install does not count as installed.
 */
#include "patchwell/UpdateInstall.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// Both suffixes are added to the target's full path, so each rename stays within one folder and no
// data is copied during the swap.
const char kNew[] = ".pwnew";
const char kOld[] = ".pwold";

struct Step
{
    std::string source; // staged
    std::string target;
    // Set by Swap: tells Undo whether to bring back an old file or just delete the new one.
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
    // Overwrites a temporary file left behind by an interrupted run.
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    // The executable bit is taken from either side: a staged 0644 file that replaces an installed
    // 0755 one still becomes 0755.
    mode_t mode = (IsExecutable(source) || IsExecutable(target)) ? 0755 : 0644;
    if (::chmod(temp.c_str(), mode) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Moves the old file aside, then the new one in. If the second rename fails, the old file is
// renamed back here, since swapped stays false and Undo will not restore it.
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

// Goes backwards through the steps. For a swapped step, renaming the old file back also overwrites
// the new one; for a step that was only staged, just the temporary copy is removed and the target
// is left alone.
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

// Changes only ASCII letters, so the bytes of other UTF-8 characters stay intact.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s)
{
    // The carriage return is in the set so that values from "\r\n" lines compare equal to those
    // from "\n" lines.
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "12a" gives 12 and an empty string 0. Digits stop being taken once the value reaches 2^40, so it
// cannot overflow.
long long LeadingNumber(const std::string& s)
{
    long long v = 0;
    for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < (1LL << 40); ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Lines of an INI text with the section each belongs to (lower case; "" before the first) and,
// for a "key=value" line, its key (lower case) and value.
struct IniLine
{
    std::string text; // as read, with its line end
    std::string section;
    std::string key;
    std::string value;
};

// Every byte of the input ends up in exactly one line's text, so joining the texts gives the input
// back; InstalledManifestText relies on this to copy lines unchanged.
std::vector<IniLine> ReadIni(const std::string& text)
{
    std::vector<IniLine> lines;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        IniLine line {text.substr(pos, end - pos), "", "", ""};
        pos = end;
        const std::string body = Trim(line.text.substr(0, line.text.find('\n')));
        if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
            section = Lower(Trim(body.substr(1, body.size() - 2)));
        } else if (size_t eq = body.find('='); eq != std::string::npos && body[0] != ';') {
            // Split at the first "=": "Sequence = 7" gives key "sequence" and value "7". Lines
            // starting with ";" get no key.
            line.key = Lower(Trim(body.substr(0, eq)));
            line.value = Trim(body.substr(eq + 1));
        }
        // Assigned after the header test, so a header line belongs to the section it opens.
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

// A file that cannot be opened reads as empty, so without an installed manifest no section has an
// installed sequence.
std::string ReadWhole(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::string();
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

} // namespace

std::string InstalledManifestText(const std::string& serverText, const std::string& installedText,
                                  const std::vector<InstallItem>& items)
{
    std::map<std::string, std::string> installed; // section -> its sequence
    // The first sequence in a section wins over later duplicates.
    for (const IniLine& l : ReadIni(installedText))
        if (l.key == "sequence" && !installed.count(l.section))
            installed[l.section] = l.value;
    std::set<std::string> put;
    for (const InstallItem& item : items)
        put.insert(Lower(QvToUtf8(item.name)));
    std::string out;
    for (const IniLine& l : ReadIni(serverText)) {
        // Due means newer on the server but not among the items. With server 7 and installed 5 the
        // line becomes "sequence=5"; with nothing installed the line is dropped. The "update.exe"
        // section is copied as it stands.
        const bool due = l.key == "sequence" && !l.section.empty() && l.section != "update.exe" &&
                         !put.count(l.section) &&
                         LeadingNumber(l.value) > LeadingNumber(installed.count(l.section) ? installed[l.section] : "");
        if (!due) {
            out += l.text;
            continue;
        }
        // Refused this time: it stays as installed, and is due again at the next check.
        if (installed.count(l.section)) {
            // The replaced line keeps the line end of the server's line.
            const bool crlf = l.text.size() >= 2 && l.text.compare(l.text.size() - 2, 2, "\r\n") == 0;
            out += "sequence=" + installed[l.section] + (crlf ? "\r\n" : "\n");
        }
    }
    return out;
}

InstallResult InstallUpdate(const std::string& programFolder, const std::string& updateFolder,
                            const std::vector<InstallItem>& items, uint64_t maxBytes, int& failedIndex,
                            const std::function<void(size_t)>& onFile)
{
    failedIndex = -1;
    std::vector<Step> steps;
    // The manifest and its signature go last, as two more steps.
    for (size_t i = 0; i < items.size(); ++i) {
        const InstallItem& item = items[i];
        // Checked before the names are joined into paths; an empty dir passes and means the
        // program folder itself.
        if (!IsSafeComponent(item.name) || !IsSafeDir(item.dir)) {
            failedIndex = int(i);
            Undo(steps);
            return INSTALL_FILES_FAILED;
        }
        std::string rel =
            item.dir.IsEmpty() ? QvToUtf8(item.name) : CPatchwellHelper::Native(item.dir) + "/" + QvToUtf8(item.name);
        Step s {updateFolder + "/" + rel, programFolder + "/" + rel};
        if (onFile)
            onFile(i);
        std::error_code ec;
        // A staged file is checked again here: it may have changed since it arrived.
        bool ok = FileMatchesSha256(s.source, item.sha256, maxBytes);
        if (ok && !item.dir.IsEmpty())
            fs::create_directories(fs::path(s.target).parent_path(), ec);
        // An existing target must be a regular file, so a folder of the same name is never moved
        // aside. Stage comes last because it is the first to write a copy.
        ok = ok && !ec && (!fs::exists(s.target, ec) || fs::is_regular_file(s.target, ec)) && Stage(s.source, s.target);
        if (!ok) {
            QvLog("patchwell: %s cannot be put in place; the update is left whole for later", rel.c_str());
            failedIndex = int(i);
            Undo(steps);
            return INSTALL_FILES_FAILED;
        }
        steps.push_back(s);
    }
    // Marks where files end: with 3 items, steps 0 to 2 are files, 3 is the signature and 4 the
    // manifest.
    const size_t fileSteps = steps.size();
    if (onFile)
        onFile(items.size());
    // The manifest is last, so the installed sequences advance only after everything else has been
    // renamed.
    for (const char* name : {"Patchwell.ini.sig", "Patchwell.ini"}) {
        Step s {updateFolder + "/" + name, programFolder + "/" + name};
        std::error_code ec;
        if (std::strcmp(name, "Patchwell.ini") == 0) {
            // Only what was put in place advances: a section refused (unsafe, no sha256) keeps
            // its installed sequence.
            const std::string text = InstalledManifestText(ReadWhole(s.source), ReadWhole(s.target), items);
            std::FILE* f = std::fopen((s.target + kNew).c_str(), "wb");
            bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
            // A failing fclose counts as a failed write, since buffered data may only be written
            // then.
            written = f != nullptr && std::fclose(f) == 0 && written;
            if (!written)
                ec = std::make_error_code(std::errc::io_error);
        } else {
            fs::copy_file(s.source, s.target + kNew, fs::copy_options::overwrite_existing, ec);
        }
        if (ec || ::chmod((s.target + kNew).c_str(), 0644) != 0) {
            Undo(steps);
            // This step is not in the list yet, so Undo does not know its temporary file.
            std::remove((s.target + kNew).c_str());
            return INSTALL_MANIFEST_FAILED;
        }
        steps.push_back(s);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        // Swap has already restored its own target when it fails; Undo then reverts the steps
        // before it.
        if (!Swap(steps[i])) {
            failedIndex = i < fileSteps ? int(i) : -1;
            Undo(steps);
            return i < fileSteps ? INSTALL_FILES_FAILED : INSTALL_MANIFEST_FAILED;
        }
    }
    // The old files are deleted only once every swap has succeeded, because until then Undo needs
    // them.
    for (Step& s : steps)
        if (s.hadOld)
            std::remove((s.target + kOld).c_str());
    return INSTALL_OK;
}
