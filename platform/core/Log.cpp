#include "platform/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
std::atomic<unsigned long> g_logCount{0};
}

void QvLog(const char* fmt, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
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
        fprintf(g_logFile, "[%s] %s\n", stamp, line);
        fflush(g_logFile);
    }
}

void QvSetLogFile(const char* utf8Path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    g_logFile = (utf8Path && *utf8Path) ? fopen(utf8Path, "a") : nullptr;
}

unsigned long QvLogCount()
{
    return g_logCount.load();
}
