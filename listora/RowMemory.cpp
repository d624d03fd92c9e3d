#include "listora/RowMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/LargePages.h"

namespace listora {

namespace {

// Sizes are kept in steps of 16 bytes up to kLargest; a larger object (a derived class of its own)
// goes to the heap.
constexpr size_t kStep = 16;
constexpr size_t kLargest = 512;
constexpr size_t kClasses = kLargest / kStep;

size_t SizeClass(size_t size) { return (size + kStep - 1) / kStep - 1; }

struct Block
{
    unsigned char* base = nullptr;
    size_t mapped = 0;
    size_t used = 0;           // bytes handed out from the start, freed or not
    size_t live = 0;           // objects not freed
    void* free[kClasses] = {}; // freed objects of each size, linked through their first bytes
};

struct RowMemory
{
    std::mutex mutex;
    std::vector<Block> blocks; // by base address
};

RowMemory& Memory()
{
    // Never destroyed: rows freed by static destructors of other libraries still find it.
    static auto* memory = new RowMemory;
    return *memory;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnMemory = false; // the sanitizer's heap checks each object
#else
constexpr bool kOwnMemory = true;
#endif

} // namespace

void* AllocateRowMemory(size_t size)
{
    if (!kOwnMemory || size == 0 || size > kLargest)
        return ::operator new(size);
    const size_t c = SizeClass(size);
    const size_t bytes = (c + 1) * kStep;
    RowMemory& m = Memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    for (Block& b : m.blocks) {
        if (void* p = b.free[c]) {
            b.free[c] = *static_cast<void**>(p);
            ++b.live;
            return p;
        }
        if (b.used + bytes <= b.mapped) {
            void* p = b.base + b.used;
            b.used += bytes;
            ++b.live;
            return p;
        }
    }
    Block b;
    b.base = qv::MapPages(qv::kLargePageBytes, b.mapped, true);
    if (b.base == nullptr)
        return ::operator new(size);
    b.used = bytes;
    b.live = 1;
    void* p = b.base;
    m.blocks.insert(std::upper_bound(m.blocks.begin(), m.blocks.end(), b.base,
                                     [](const unsigned char* at, const Block& x) { return at < x.base; }),
                    b);
    return p;
}

void FreeRowMemory(void* p, size_t size)
{
    if (p == nullptr)
        return;
    if (kOwnMemory && size > 0 && size <= kLargest) {
        RowMemory& m = Memory();
        std::lock_guard<std::mutex> lock(m.mutex);
        auto* at = static_cast<unsigned char*>(p);
        auto it = std::upper_bound(m.blocks.begin(), m.blocks.end(), at,
                                   [](const unsigned char* a, const Block& x) { return a < x.base; });
        if (it != m.blocks.begin() && at < (it - 1)->base + (it - 1)->used) {
            Block& b = *(it - 1);
            if (--b.live == 0) {
                munmap(b.base, b.mapped);
                m.blocks.erase(it - 1);
                return;
            }
            void*& head = b.free[SizeClass(size)];
            *static_cast<void**>(p) = head;
            head = p;
            return;
        }
    }
    ::operator delete(p);
}

} // namespace listora
