/*
 * Writes timestamped lines to stderr and, when one is set, to a log file that is either plain or
 * rotating; an empty g_rotatePath marks the plain kind. One mutex guards the file, the path and
 * the sizes, and the setters close the previous file before they open another.
 */
#include "platform/Log.h"
#include "platform/LogFile.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
// Counts messages whether or not a file is open; atomic so that QvLogCount can read it without the
// mutex.
std::atomic<unsigned long> g_logCount {0};
// The rotating file: its path, the size it may reach, and what it holds now.
std::string g_rotatePath;
unsigned long g_rotateMax = 0;
unsigned long g_rotateSize = 0;

// Opened for appending, readable by the user alone (lines may name the user's servers and files).
FILE* OpenAppend(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "a");
    if (!f)
        ::close(fd);
    return f;
}

// The current file becomes the one previous file and a new one starts.
void Rotate()
{
    // Runs with g_logMutex held, so nothing here may call QvLog, which would lock it again.
    if (g_logFile)
        fclose(g_logFile);
    ::rename(g_rotatePath.c_str(), (g_rotatePath + ".1").c_str());
    // Null on failure; lines then go to stderr alone until a setter opens a file again.
    g_logFile = OpenAppend(g_rotatePath);
    g_rotateSize = 0;
}
}

void QvLog(const char* fmt, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
    // A message over 2047 bytes is cut here.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
             ts.tv_nsec / 1000000);
    std::lock_guard<std::mutex> lock(g_logMutex);
    ++g_logCount;
    fprintf(stderr, "[%s] %s\n", stamp, line);
    if (g_logFile) {
        if (!g_rotatePath.empty()) {
            // The file's lines carry the date too: it outlives the day.
            char full[80];
            snprintf(full, sizeof full, "%04d-%02d-%02d %s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     stamp);
            // The 4 are the two brackets, the space and the line feed.
            const unsigned long length = (unsigned long)(strlen(full) + strlen(line) + 4);
            // With a limit of 1000 and 950 bytes held, a 60-byte line would make 1010, so it
            // starts the new file. An empty file takes even a line over the limit, as rotating
            // would gain nothing.
            if (g_rotateSize > 0 && g_rotateSize + length > g_rotateMax)
                Rotate();
            if (g_logFile) {
                fprintf(g_logFile, "[%s] %s\n", full, line);
                fflush(g_logFile);
                g_rotateSize += length;
            }
        } else {
            fprintf(g_logFile, "[%s] %s\n", stamp, line);
            fflush(g_logFile);
        }
    }
}

void QvSetLogFile(const char* utf8Path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    g_logFile = (utf8Path && *utf8Path) ? fopen(utf8Path, "a") : nullptr;
    g_rotatePath.clear();
}

bool QvSetRotatingLogFile(const char* utf8Path, unsigned long maxBytes)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    // Cleared at once, because Rotate below would otherwise close the same file a second time.
    g_logFile = nullptr;
    g_rotatePath.clear();
    if (!utf8Path || !*utf8Path || maxBytes == 0)
        return false;
    g_rotatePath = utf8Path;
    g_rotateMax = maxBytes;
    struct stat st
    {};
    // What earlier runs left in the file counts towards the limit.
    g_rotateSize = stat(utf8Path, &st) == 0 ? (unsigned long)st.st_size : 0;
    if (g_rotateSize >= maxBytes)
        Rotate();
    else
        g_logFile = OpenAppend(g_rotatePath);
    if (!g_logFile)
        g_rotatePath.clear();
    return g_logFile != nullptr;
}

unsigned long QvLogCount() { return g_logCount.load(); }
