#pragma once
// What the platform layer exports. Every deliverable has one macro of this kind; with GCC the
// same attribute serves the library that defines a symbol and the ones that use it.
#define PLATFORM_API __attribute__((visibility("default")))
