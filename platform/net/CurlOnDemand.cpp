// libcurl loaded at its first use, not at the program's start.
//
// The transfer library pulls in some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, ...)
// whose loading and relocation cost each start about a third of the dynamic loader's work before
// main, while nothing transfers until well after the first window shows. The libraries call the
// functions below, which the platform library exports under libcurl's own names; the first call
// opens libcurl.so.4 and every function goes on to the library's own.
#define CURL_DISABLE_TYPECHECK 1 // the definitions below are the functions the checking macros call
// Seen outside the library (which hides everything else): libcurl's names, declared here.
#pragma GCC visibility push(default)
#include <curl/curl.h>
#pragma GCC visibility pop

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct Curl
{
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easy_pause)(CURL*, int) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLSH* (*share_init)() = nullptr;
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    CURLSHcode (*share_cleanup)(CURLSH*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    bool loaded = false;
};

template <typename F> void Take(void* lib, const char* name, F& f, bool& ok)
{
    f = reinterpret_cast<F>(dlsym(lib, name));
    ok = ok && f != nullptr;
}

const Curl& Lib()
{
    static Curl c;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "libcurl.so.4 cannot be loaded: %s\n", dlerror());
            return;
        }
        bool ok = true;
        Take(lib, "curl_global_init", c.global_init, ok);
        Take(lib, "curl_easy_init", c.easy_init, ok);
        Take(lib, "curl_easy_setopt", c.easy_setopt, ok);
        Take(lib, "curl_easy_perform", c.easy_perform, ok);
        Take(lib, "curl_easy_cleanup", c.easy_cleanup, ok);
        Take(lib, "curl_easy_getinfo", c.easy_getinfo, ok);
        Take(lib, "curl_easy_pause", c.easy_pause, ok);
        Take(lib, "curl_slist_append", c.slist_append, ok);
        Take(lib, "curl_slist_free_all", c.slist_free_all, ok);
        Take(lib, "curl_share_init", c.share_init, ok);
        Take(lib, "curl_share_setopt", c.share_setopt, ok);
        Take(lib, "curl_share_cleanup", c.share_cleanup, ok);
        Take(lib, "curl_multi_init", c.multi_init, ok);
        Take(lib, "curl_multi_add_handle", c.multi_add_handle, ok);
        Take(lib, "curl_multi_remove_handle", c.multi_remove_handle, ok);
        Take(lib, "curl_multi_poll", c.multi_poll, ok);
        Take(lib, "curl_multi_perform", c.multi_perform, ok);
        Take(lib, "curl_multi_cleanup", c.multi_cleanup, ok);
        Take(lib, "curl_multi_info_read", c.multi_info_read, ok);
        c.loaded = ok;
        if (!ok)
            std::fprintf(stderr, "libcurl.so.4 lacks a function this program calls\n");
    });
    return c;
}

// The one value after a setopt's option, passed on as it came: a long, an object or function
// pointer, or a curl_off_t, told apart by the option's number as libcurl itself does.
template <typename Call, typename Option> auto PassOption(Call call, Option option, va_list ap)
{
    const long kind = (long)option;
    if (kind < CURLOPTTYPE_OBJECTPOINT)
        return call(va_arg(ap, long));
    if (kind >= CURLOPTTYPE_OFF_T && kind < CURLOPTTYPE_BLOB)
        return call(va_arg(ap, curl_off_t));
    return call(va_arg(ap, void*));
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return Lib().loaded ? Lib().global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return Lib().loaded ? Lib().easy_init() : nullptr; }

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    if (!Lib().loaded)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    const CURLcode rc = PassOption([&](auto v) { return Lib().easy_setopt(curl, option, v); }, option, ap);
    va_end(ap);
    return rc;
}

CURLcode curl_easy_perform(CURL* curl) { return Lib().loaded ? Lib().easy_perform(curl) : CURLE_FAILED_INIT; }

void curl_easy_cleanup(CURL* curl)
{
    if (Lib().loaded)
        Lib().easy_cleanup(curl);
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    if (!Lib().loaded)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    void* out = va_arg(ap, void*); // every query writes through one pointer
    va_end(ap);
    return Lib().easy_getinfo(curl, info, out);
}

CURLcode curl_easy_pause(CURL* curl, int bitmask)
{
    return Lib().loaded ? Lib().easy_pause(curl, bitmask) : CURLE_FAILED_INIT;
}

curl_slist* curl_slist_append(curl_slist* list, const char* data)
{
    return Lib().loaded ? Lib().slist_append(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (Lib().loaded)
        Lib().slist_free_all(list);
}

CURLSH* curl_share_init() { return Lib().loaded ? Lib().share_init() : nullptr; }

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...)
{
    if (!Lib().loaded)
        return CURLSHE_NOT_BUILT_IN;
    va_list ap;
    va_start(ap, option);
    // Share options take a long (the data to share, the lock data) or a pointer (callbacks, user
    // data): both travel as one machine word.
    void* value = va_arg(ap, void*);
    va_end(ap);
    return Lib().share_setopt(share, option, value);
}

CURLSHcode curl_share_cleanup(CURLSH* share) { return Lib().loaded ? Lib().share_cleanup(share) : CURLSHE_INVALID; }

CURLM* curl_multi_init() { return Lib().loaded ? Lib().multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    return Lib().loaded ? Lib().multi_add_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    return Lib().loaded ? Lib().multi_remove_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ret)
{
    return Lib().loaded ? Lib().multi_poll(multi, extra, extraCount, timeoutMs, ret) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    return Lib().loaded ? Lib().multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) { return Lib().loaded ? Lib().multi_cleanup(multi) : CURLM_INTERNAL_ERROR; }

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued)
{
    if (queued)
        *queued = 0;
    return Lib().loaded ? Lib().multi_info_read(multi, queued) : nullptr;
}

} // extern "C"
