#pragma once
// What the online updater library exports.
#define PATCHWELL_API __attribute__((visibility("default")))
