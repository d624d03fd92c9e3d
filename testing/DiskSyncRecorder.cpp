/*
 * Takes over fsync and rename for the process: each call is handed on to the real function, and
 * while recording is on, a line of text about it joins a shared list. A recorder's constructor
 * empties the list and starts recording; its destructor stops and empties it again. The state
 * belongs to the process and not to the object, so two recorders alive at once would reset each
 * other. EventsAbout turns the raw lines into ones a test can compare without knowing temporary
 * names.
 */
#include "testing/DiskSyncRecorder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_recording = false;
std::vector<std::string> g_events;

bool Recording()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recording;
}

void Record(std::string event)
{
    // The flag is checked again under the lock, since the recorder may have ended after the caller
    // asked Recording().
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_recording)
        g_events.push_back(std::move(event));
}

std::string PathOfFd(int fd)
{
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no closing zero, so the length it returns bounds the string.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string("?");
}

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    // Works for a path whose last part does not exist yet, such as the target of a first save.
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}
} // namespace

extern "C" int fsync(int fd)
{
    // RTLD_NEXT skips this definition; an ordinary lookup could find it again and recurse.
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const int rc = real(fd);
    if (Recording())
        Record("sync " + PathOfFd(fd));
    return rc;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (!Recording())
        return real(from, to);
    // Resolved before the call, while `from` still exists and `to` is still what the rename will
    // replace.
    const std::string a = Canonical(from), b = Canonical(to);
    const int rc = real(from, to);
    if (rc == 0)
        Record("rename " + a + " -> " + b);
    return rc;
}

namespace qvtest {

DiskSyncRecorder::DiskSyncRecorder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
    g_recording = true;
}

DiskSyncRecorder::~DiskSyncRecorder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = false;
    g_events.clear();
}

std::vector<std::string> DiskSyncRecorder::Events() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

std::vector<std::string> DiskSyncRecorder::EventsAbout(const std::string& path) const
{
    const std::filesystem::path file = Canonical(path);
    const std::string folder = file.parent_path().string();
    const std::string leaf = file.filename().string();
    std::vector<std::string> out;
    for (std::string e : Events()) {
        // Any other name in the folder that carries the file's name is one of its temporary files.
        std::string shown;
        bool about = false;
        size_t at = 0;
        while (at < e.size()) {
            const size_t start = e.find(folder, at);
            if (start == std::string::npos) {
                shown += e.substr(at);
                break;
            }
            shown += e.substr(at, start - at);
            size_t end = start + folder.size();
            if (end == e.size() || e.compare(end, 4, " -> ") == 0) {
                shown += "<folder>";
                // The folder by itself makes an event count only when it is flushed.
                about = about || e.compare(0, 5, "sync ") == 0;
                at = end;
                continue;
            }
            const size_t stop = e.find(" -> ", end);
            const std::string name = e.substr(end + 1, (stop == std::string::npos ? e.size() : stop) - end - 1);
            if (name == leaf) {
                shown += "<file>";
                about = true;
            } else if (name.find(leaf) != std::string::npos) {
                shown += "<tmp>";
                about = true;
            } else {
                shown += name;
            }
            // Goes on at the arrow, so that the second path of a rename is rewritten too.
            at = stop == std::string::npos ? e.size() : stop;
        }
        if (about)
            out.push_back(shown);
    }
    return out;
}

} // namespace qvtest
