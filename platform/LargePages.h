#pragma once
// Memory mapped straight from the system for long-lived blocks that are read or written all over
// after seconds left alone (a window's image at a list's new minute, the rows of a long list). In
// pages of 4 KB each first touch after such a pause costs a page-table walk of its own (a
// microsecond or more in a virtual machine, thousands of them for a page-sized image); in the
// system's large pages (2 MB, where it gives them on request) a handful. A large page is resident
// whole once any byte of it is written.
#include <cstddef>

#include "platform/PlatformApi.h"

namespace qv {

constexpr size_t kLargePageBytes = size_t(2) << 20;

// `bytes` of zeroed pages, or null; `mapped` the length to unmap. With `large` and kLargePageBytes
// or more: aligned to and asked for in large pages (advice only: without them the pages are the
// plain ones).
PLATFORM_API unsigned char* MapPages(size_t bytes, size_t& mapped, bool large);

} // namespace qv
