#pragma once
// What the web view library exports: the browser control and the HTML view, apart from the
// platform so that programs and tests that show no pages do not load the web engine.
#define WEBVIEW_API __attribute__((visibility("default")))
