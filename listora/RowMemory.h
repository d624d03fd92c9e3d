#pragma once
// The memory of the lists' rows and cells. A quote push looks at a cell of every row (the
// sort column, at a new minute in all of some 1,700 rows): on the heap each row's objects lie on
// a page of their own among everything else allocated meanwhile, and every page costs a table
// walk at its first touch after the seconds between pushes. Here they lie together in blocks of
// large pages (see qv::MapPages): a row's item, its cell collection and its cells side by side, a
// long list in a few pages. A block goes back to the system when its last object is freed.
#include <cstddef>

#include "listora/ListoraApi.h"

namespace listora {

LISTORA_API void* AllocateRowMemory(size_t size);
// `size`: what was asked for (a class's sized operator delete passes it).
LISTORA_API void FreeRowMemory(void* p, size_t size);

// For the arrays that belong to a row (its cells' places).
template <class T> struct RowAllocator
{
    using value_type = T;
    RowAllocator() = default;
    template <class U> RowAllocator(const RowAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateRowMemory(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeRowMemory(p, n * sizeof(T)); }
    template <class U> bool operator==(const RowAllocator<U>&) const { return true; }
};

} // namespace listora

// The members of the row and cell classes that put them there.
#define LISTORA_ROW_MEMORY                                                              \
    static void* operator new(size_t size) { return listora::AllocateRowMemory(size); } \
    static void operator delete(void* p, size_t size) { listora::FreeRowMemory(p, size); }
