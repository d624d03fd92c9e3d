#pragma once
// Internal: the memory of large images (a window's retained image, a bitmap of a page's size).
#include <cstddef>

namespace qv::gdi {

// An image of a page's size is written a cell here and a row there, often after seconds left
// alone (a list's new minute writes most of its cells once a minute). In pages of 4 KB each
// first touch after such a pause costs a page-table walk of its own (a microsecond or more in a
// virtual machine, two thousand of them for a page of 1,900 x 1,000 pixels); in the system's
// large pages (2 MB, where it gives them) a handful. A large page is resident whole once any of
// its pixels is written: they are for a window's image that the window draws whole (its children
// do not cover it), kept while the window shows, not for a frame whose children cover most of
// it. Nor for a bitmap made and deleted at each paint: each would be fresh large pages, zeroed
// whole at the first write (under load a page switch took 214 ms once with them).
constexpr size_t kLargePixelBytes = size_t(2) << 20;

// Fresh zeroed pages of at least `bytes`, untouched until written; `mapped` receives the length
// to give back. With `large` and kLargePixelBytes or more, aligned to and asked for in large
// pages. Null when the system has none.
unsigned char* MapPixelPages(size_t bytes, size_t& mapped, bool large);
// Asks for large pages or plain ones from now on (pixels kept for another image).
void AdvisePixelPages(unsigned char* data, size_t mapped, bool large);
void UnmapPixelPages(unsigned char* data, size_t mapped);

} // namespace qv::gdi
