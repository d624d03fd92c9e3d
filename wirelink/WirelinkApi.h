#pragma once
// What the communication library exports. The classes it exports to other deliverables are those
// of Wirelink.h and SocketHelpers.h; the few internal classes that also carry the macro are
// exported for the library's own tests, benchmarks and fuzz target only.
#define WIRELINK_API __attribute__((visibility("default")))
