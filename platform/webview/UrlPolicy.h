#pragma once
// Internal to the web view: which addresses the browser opens, and how. Web content is outside
// input, so a page can reach only the web (http, https), the program's built-in pages, its local
// pages under Data\html and about:blank; mailto: goes to the desktop's mail handler.
#include <string>

#include "platform/webview/WebViewApi.h"

namespace qv::web {

enum class Target
{
    Web,
    BuiltIn,
    LocalFile,
    Blank,
    Mail,
    Refused
};

struct Destination
{
    Target target = Target::Refused;
    std::string engineUrl; // what the engine loads (UTF-8)
};

// The scheme of the built-in pages, and the host the engine addresses them under.
inline constexpr const char* kBuiltInScheme = "res";
inline constexpr const char* kBuiltInHost = "app";

// An address the program navigates to: a URL, or a local file as a system path ("C:\...\x.html",
// "\opt\q\Data\html\x.html"). programFolder: the program folder on disk (UTF-8, slashes).
WEBVIEW_API Destination ForProgram(const std::u16string& address, const std::string& programFolder);
// An address the engine is about to open (a link, a frame, a redirect), as the engine writes it.
WEBVIEW_API Target ForEngine(const std::string& engineUrl, const std::string& programFolder);
// Whether a file on disk lies inside the program folder's Data\html (links resolved).
WEBVIEW_API bool IsLocalPage(const std::string& hostPath, const std::string& programFolder);
// The address as the before-navigate event gives it: brackets and "!" the engine
// percent-encoded are given back as written.
WEBVIEW_API std::u16string EventUrl(const std::string& engineUrl);
// The built-in page's name in an engine address "res://app/<name>", percent-decoded.
WEBVIEW_API std::u16string BuiltInName(const std::string& engineUrl);

} // namespace qv::web
