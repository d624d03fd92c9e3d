#include "platform/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace qv {

unsigned char* MapPages(size_t bytes, size_t& mapped, bool large)
{
    mapped = 0;
    if (!large || bytes < kLargePageBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        mapped = bytes;
        return static_cast<unsigned char*>(p);
    }
    // A large page needs its address aligned: a whole page more is mapped, and what lies before
    // the first aligned address and after the last large page is given back at once.
    const size_t length = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    void* p = mmap(nullptr, length + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(p);
    auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(raw) + kLargePageBytes - 1) &
                                                     ~uintptr_t(kLargePageBytes - 1));
    if (aligned > raw)
        munmap(raw, size_t(aligned - raw));
    if (unsigned char* tail = aligned + length; tail < raw + length + kLargePageBytes)
        munmap(tail, size_t(raw + length + kLargePageBytes - tail));
    // Only advice: without large pages (switched off, none free) the pages are the plain ones.
    madvise(aligned, length, MADV_HUGEPAGE);
    mapped = length;
    return aligned;
}

} // namespace qv
