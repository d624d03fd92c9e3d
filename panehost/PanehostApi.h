#pragma once
// What the window-layout library exports.
#define PANEHOST_API __attribute__((visibility("default")))
