#include "platform/ui/PixelPages.h"

#include <sys/mman.h>

#include <cstdint>

namespace qv::gdi {

unsigned char* MapPixelPages(size_t bytes, size_t& mapped, bool large)
{
    mapped = 0;
    if (bytes == 0)
        return nullptr;
    if (!large || bytes < kLargePixelBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        mapped = bytes;
        return static_cast<unsigned char*>(p);
    }
    // A large page needs its address aligned: a whole page more is mapped, and what lies before
    // the first aligned address and after the last large page is given back at once.
    const size_t length = (bytes + kLargePixelBytes - 1) & ~(kLargePixelBytes - 1);
    void* p = mmap(nullptr, length + kLargePixelBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(p);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kLargePixelBytes - 1) & ~uintptr_t(kLargePixelBytes - 1);
    auto* aligned = reinterpret_cast<unsigned char*>(at);
    if (aligned > raw)
        munmap(raw, size_t(aligned - raw));
    if (unsigned char* tail = aligned + length; tail < raw + length + kLargePixelBytes)
        munmap(tail, size_t(raw + length + kLargePixelBytes - tail));
    // Only advice: without large pages (switched off, none free) the pages are the plain ones.
    madvise(aligned, length, MADV_HUGEPAGE);
    mapped = length;
    return aligned;
}

void AdvisePixelPages(unsigned char* data, size_t mapped, bool large)
{
    if (data && mapped >= kLargePixelBytes)
        madvise(data, mapped, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

void UnmapPixelPages(unsigned char* data, size_t mapped)
{
    if (data && mapped)
        munmap(data, mapped);
}

} // namespace qv::gdi
