/*
 * Provides header-only array, linked-list and hash-map templates, with the hashing and
 * element-lifetime helpers they build on. The array separates raw storage from live elements:
 * Reserve and Reallocate obtain slots, the qv helpers create, destroy and shift what is in them,
 * and the first m_nSize slots are the live ones. The list and the map allocate a node per entry,
 * and their POSITION values are node addresses in disguise, so a position dies with its node. A
 * map access goes from HashKey to a bucket chain and then to CompareElements, so keys that compare
 * equal must also hash equal. Pointer elements are stored as bare values, and removing them leaves
 * their targets alone.
 */
#pragma once
// The class library's containers: CArray, CList and CMap with their typed relatives.
//
// CArray keeps its elements contiguous (GetData() is the records as they are written to files).
// Elements are constructed and destroyed properly; trivially copyable ones are moved as bytes.
// An index outside the array, a null or empty position raise CInvalidArgException (thrown as a
// heap pointer, caught by pointer and Delete()d), which the layout and list code rely on.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/AfxString.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/WinTypes.h"

// An empty tag that gives positions a pointer type of their own; the containers cast node
// addresses to and from it and never read through it.
struct __POSITION
{};
typedef __POSITION* POSITION;
// The first position a map's GetNextAssoc starts from.
#define BEFORE_START_POSITION ((POSITION)-1L)

namespace qv {

// Hash of a key. Integers and enums are mixed (the class library's shift would put neighbouring
// small keys in one bucket); strings hash their characters; other plain records their bytes.
inline UINT HashMix(uint64_t v)
{
    // The result keeps just the low 32 bits, so the shifts fold the high half down before and
    // after the multiplication. Key 0 gives 0, and key 1 gives 0x92fd5b26.
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return (UINT)v;
}

inline UINT HashBytes(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    // FNV-1a: each byte is xored in before the multiplication, and the unsigned product wraps at
    // 32 bits. An empty range returns this starting value.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 16777619u;
    return h;
}

// Hashes up to the terminator, one character unit per round. The unsigned cast stops a negative
// char from being sign-extended. Null and the empty string hash alike.
template <class Ch> inline UINT HashText(const Ch* s)
{
    uint32_t h = 2166136261u;
    if (s) {
        for (; *s; ++s)
            h = (h ^ (uint32_t)(std::make_unsigned_t<Ch>)*s) * 16777619u;
    }
    return h;
}

// Chooses the hash at compile time from the decayed key type. Character pointers hash the text
// they point at, other pointers hash their address.
template <class K> inline UINT HashOf(const K& key)
{
    using D = std::decay_t<K>;
    if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        return HashMix((uint64_t)key);
    } else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<P, WCHAR> || std::is_same_v<P, char>)
            return HashText(key); // LPCTSTR / LPCSTR keys of string maps
        else
            return HashMix((uint64_t)(uintptr_t)key);
    } else if constexpr (std::is_same_v<D, CString> || std::is_same_v<D, CStringA>) {
        // Going through the character pointer makes a CString hash like an LPCTSTR with the same
        // text, which the string maps need because they store the first and look up by the second.
        return HashText(key.GetString());
    } else {
        // The raw bytes are hashed, padding included, so two keys that compare equal must also
        // match byte for byte.
        static_assert(std::is_trivially_copyable_v<D>, "specialise HashKey for this key type");
        return HashBytes(&key, sizeof(D));
    }
}

// Bulk element operations: plain records as bytes, classes one by one.
template <class T> inline void ConstructElements(T* p, INT_PTR n)
{
    // Zero bytes are used only for types without constructor work. A copyable record with default
    // member values fails the second test and takes the loop, where T() applies those defaults.
    if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>) {
        if (n > 0)
            std::memset((void*)p, 0, (size_t)n * sizeof(T));
    } else {
        for (INT_PTR i = 0; i < n; ++i)
            ::new ((void*)(p + i)) T();
    }
}

// Ends the lifetime of n elements but leaves the storage allocated. For trivially destructible
// types nothing is left to run.
template <class T> inline void DestructElements(T* p, INT_PTR n)
{
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (INT_PTR i = 0; i < n; ++i)
            p[i].~T();
    }
}

// Moves n elements from src into raw storage at dst (the ranges may overlap); src is left raw.
template <class T> inline void RelocateElements(T* dst, T* src, INT_PTR n)
{
    // Equal addresses must stop here: the loops below would construct an element over itself and
    // then destroy it.
    if (n <= 0 || dst == src)
        return;
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::memmove((void*)dst, (const void*)src, (size_t)n * sizeof(T));
    } else if (dst < src) {
        // Moving down runs upwards, so each target slot is already raw. Shifting slots 2 to 4 down
        // by one moves 2 to 1 first, which frees slot 2 for the element from 3.
        for (INT_PTR i = 0; i < n; ++i) {
            ::new ((void*)(dst + i)) T(std::move(src[i]));
            src[i].~T();
        }
    } else {
        // Moving up runs from the last element down. Shifting slots 1 to 3 up by two fills 5, then
        // 4, then 3, and slot 3 was emptied in the first round.
        for (INT_PTR i = n - 1; i >= 0; --i) {
            ::new ((void*)(dst + i)) T(std::move(src[i]));
            src[i].~T();
        }
    }
}

} // namespace qv

// The hash of a map key; specialise it for key types of your own.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key) { return qv::HashOf(key); }

// The two types may differ: string maps compare a stored CString with an LPCTSTR through the ==
// those types offer. A specialisation changes equality for both CList::Find and the maps.
template <class TYPE, class ARG_TYPE> inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

// ---------------------------------------------------------------------------------------------
// CArray

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject
{
public:
    CArray() = default;
    ~CArray() override { RemoveAll(); }

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    // -1 for an empty array, so a loop up to and including this bound does not run.
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // nGrowBy is the least the storage grows by when it must (-1 keeps the current setting).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        // Size zero also gives the storage back, whereas shrinking to any other size keeps the
        // capacity. The grow-by setting survives both.
        if (nNewSize == 0) {
            RemoveAll();
            return;
        }
        if (nNewSize > m_nMaxSize)
            Reserve(nNewSize, true);
        // New slots are raw and must be constructed before use; surplus ones are destroyed in
        // place. With an unchanged size the second branch gets a count of 0 and does nothing.
        if (nNewSize > m_nSize)
            qv::ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
        else
            qv::DestructElements(m_pData + nNewSize, m_nSize - nNewSize);
        m_nSize = nNewSize;
    }

    // Trims the capacity to the size. The block may move, so pointers and references into the
    // array must be fetched again.
    void FreeExtra()
    {
        if (m_nSize == m_nMaxSize)
            return;
        // An empty array is released instead, so Reallocate is not asked for zero bytes.
        if (m_nSize == 0) {
            RemoveAll();
            return;
        }
        Reallocate(m_nSize);
    }

    void RemoveAll()
    {
        qv::DestructElements(m_pData, m_nSize);
        Free(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }

    // The reference points into the array's storage and is good until a call that grows, trims,
    // shifts or clears the array.
    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Null before storage is first taken and after RemoveAll or SetSize(0). Taking out the last
    // element with RemoveAt keeps the block, so non-null does not mean non-empty.
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        // Growing to reach nIndex also default-constructs the slots in between: index 5 in an
        // array of 3 creates 3, 4 and 5.
        if (nIndex >= m_nSize) {
            // Covers calls such as Add(a[0]) on a full array: growing would leave the reference
            // pointing into the old block. With spare capacity nothing moves, and an argument
            // passed by value lies outside the storage, so both skip the copy.
            if (nIndex >= m_nMaxSize && PointsInside(&newElement)) {
                TYPE copy(newElement); // the argument lives in storage that is about to move
                SetSize(nIndex + 1);
                m_pData[nIndex] = std::move(copy);
                return;
            }
            SetSize(nIndex + 1);
        }
        m_pData[nIndex] = newElement;
    }

    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }

    INT_PTR Append(const CArray& src)
    {
        // Source and target sizes would be the same variable here. With 3 elements, SetSize makes
        // it 6, and the loop would then run to i = 5 and write at index 8.
        if (this == &src) {
            CArray copy;
            copy.Copy(src);
            return Append(copy);
        }
        INT_PTR nOldSize = m_nSize;
        SetSize(m_nSize + src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i)
            m_pData[nOldSize + i] = src.m_pData[i];
        return nOldSize;
    }

    void Copy(const CArray& src)
    {
        if (this == &src)
            return;
        // Existing elements are reused and assigned over; an empty source therefore frees this
        // array's storage.
        SetSize(src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i)
            m_pData[i] = src.m_pData[i];
    }

    // Inserts nCount copies at nIndex; an index past the end grows the array to reach it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            AfxThrowInvalidArgException();
        TYPE copy(newElement); // may refer into this array
        // Nothing has to shift at or past the end. InsertAt(5, x, 2) on 3 elements sets the size
        // to 7: slots 3 and 4 hold default values, 5 and 6 hold x.
        if (nIndex >= m_nSize) {
            SetSize(nIndex + nCount);
        } else {
            INT_PTR nOldSize = m_nSize;
            if (nOldSize + nCount > m_nMaxSize)
                Reserve(nOldSize + nCount, true);
            // Opens the gap by shifting the tail. With 5 elements, index 1 and count 2, slots 1 to
            // 4 move to 3 to 6. Slots 1 and 2 are then raw, so they are constructed before the
            // loop at the end assigns to them.
            qv::RelocateElements(m_pData + nIndex + nCount, m_pData + nIndex, nOldSize - nIndex);
            qv::ConstructElements(m_pData + nIndex, nCount);
            m_nSize = nOldSize + nCount;
        }
        for (INT_PTR i = 0; i < nCount; ++i)
            m_pData[nIndex + i] = copy;
    }

    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        // Returning here keeps GetAt(0) below from throwing on an empty source.
        if (pNewArray->GetSize() == 0)
            return;
        // Inserting an array into itself reads from a copy, because opening the gap would shift
        // the elements still to be read.
        if (pNewArray == this) {
            CArray copy;
            copy.Copy(*this);
            InsertAt(nStartIndex, &copy);
            return;
        }
        // Opens the whole gap at once, filled with copies of the first element, so the tail shifts
        // just once; the loop then writes the real values.
        InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->GetSize());
        for (INT_PTR i = 0; i < pNewArray->GetSize(); ++i)
            m_pData[nStartIndex + i] = pNewArray->m_pData[i];
    }

    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize)
            AfxThrowInvalidArgException();
        if (nCount == 0)
            return;
        // The removed elements must be destroyed first, since relocation builds into raw slots.
        // RemoveAt(1, 2) on 6 elements destroys slots 1 and 2 and moves 3 to 5 down to 1 to 3. The
        // capacity stays.
        qv::DestructElements(m_pData + nIndex, nCount);
        qv::RelocateElements(m_pData + nIndex, m_pData + nIndex + nCount, m_nSize - nIndex - nCount);
        m_nSize -= nCount;
    }

private:
    INT_PTR Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            AfxThrowInvalidArgException();
        return nIndex;
    }

    bool PointsInside(const void* p) const
    {
        // Compares addresses as integers, because ordering pointers to unrelated objects is
        // unspecified. The range spans the whole capacity, not just the live elements.
        auto a = (uintptr_t)p, lo = (uintptr_t)m_pData, hi = (uintptr_t)(m_pData + m_nMaxSize);
        return m_pData && a >= lo && a < hi;
    }

    // Grows geometrically (an eighth, at least 4 and at least the caller's grow-by), so that
    // Add stays amortised O(1) even for arrays of millions of bars.
    void Reserve(INT_PTR nNeeded, bool grow)
    {
        INT_PTR nNewMax = nNeeded;
        // The first allocation is exactly the size asked for. Later ones add slack: a full array
        // of 100 that needs 101 gets 100 / 8 = 12 more, so 112; a full array of 1 gets 4 more, so
        // 5.
        if (grow && m_nMaxSize > 0) {
            INT_PTR nGrowBy = m_nSize / 8;
            if (nGrowBy < 4)
                nGrowBy = 4;
            if (nGrowBy < m_nGrowBy)
                nGrowBy = m_nGrowBy;
            if (m_nMaxSize + nGrowBy > nNewMax)
                nNewMax = m_nMaxSize + nGrowBy;
        }
        // Keeps the byte count in Reallocate from overflowing. A negative count turns into a huge
        // unsigned value and is refused as well.
        if ((uint64_t)nNewMax > (uint64_t)(PTRDIFF_MAX / (INT_PTR)sizeof(TYPE)))
            AfxThrowMemoryException();
        Reallocate(nNewMax);
    }

    // Plain records grow with realloc, which moves large blocks by remapping their pages
    // instead of copying and faulting them in again.
    static constexpr bool kPlain = std::is_trivially_copyable_v<TYPE> && alignof(TYPE) <= alignof(std::max_align_t);

    // Must pair with Reallocate: plain records come from realloc, the others from operator new.
    // Both releases accept null.
    static void Free(TYPE* p)
    {
        if constexpr (kPlain)
            std::free((void*)p);
        else
            ::operator delete((void*)p);
    }

    void Reallocate(INT_PTR nNewMax)
    {
        if constexpr (kPlain) {
            // The result goes to a local first, because a failed realloc leaves the old block
            // valid and m_pData must keep pointing at it. Added slots have unspecified contents
            // until ConstructElements fills them.
            void* p = std::realloc((void*)m_pData, (size_t)nNewMax * sizeof(TYPE));
            if (!p)
                AfxThrowMemoryException();
            m_pData = static_cast<TYPE*>(p);
        } else {
            // The nothrow form returns null, so running out of memory raises the library's own
            // exception, with the old block still intact.
            TYPE* pNew = static_cast<TYPE*>(::operator new((size_t)nNewMax * sizeof(TYPE), std::nothrow));
            if (!pNew)
                AfxThrowMemoryException();
            // Relocation leaves the old slots raw, so the old block is released without running
            // destructors again.
            qv::RelocateElements(pNew, m_pData, m_nSize);
            ::operator delete((void*)m_pData);
            m_pData = pNew;
        }
        m_nMaxSize = nNewMax;
    }

    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    // Raises the minimum growth step in Reserve; 0 leaves the built-in rule alone.
    INT_PTR m_nGrowBy = 0;
};

class PLATFORM_API CByteArray : public CArray<BYTE, BYTE>
{};
class PLATFORM_API CWordArray : public CArray<WORD, WORD>
{};
class PLATFORM_API CDWordArray : public CArray<DWORD, DWORD>
{};
class PLATFORM_API CUIntArray : public CArray<UINT, UINT>
{};
class PLATFORM_API CPtrArray : public CArray<void*, void*>
{};
class PLATFORM_API CObArray : public CArray<CObject*, CObject*>
{};
class PLATFORM_API CStringArray : public CArray<CString, const CString&>
{
public:
    // Declaring Add here hides the inherited one, so the CString overload is restated next to the
    // one that converts character pointers.
    INT_PTR Add(LPCTSTR newElement) { return CArray::Add(CString(newElement)); }
    INT_PTR Add(const CString& newElement) { return CArray::Add(newElement); }
};

// ---------------------------------------------------------------------------------------------
// CList

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject
{
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    CList() = default;
    // The block size is accepted and ignored, as nodes are allocated singly.
    explicit CList(INT_PTR /*nBlockSize*/) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* pOld = NonEmpty(m_pNodeHead);
        // The value is moved out first because Unlink deletes the node.
        TYPE value(std::move(pOld->data));
        Unlink(pOld);
        return value;
    }

    TYPE RemoveTail()
    {
        CNode* pOld = NonEmpty(m_pNodeTail);
        TYPE value(std::move(pOld->data));
        Unlink(pOld);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement, true); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement, true); }

    void AddHead(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        // Walks the source backwards so that its order is kept: putting 1, 2 in front of 3 adds 2,
        // then 1, giving 1, 2, 3.
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
            AddHead(pNewList->GetPrev(pos));
    }

    void AddTail(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetHeadPosition(); pos;)
            AddTail(pNewList->GetNext(pos));
    }

    void RemoveAll()
    {
        CNode* p = m_pNodeHead;
        while (p) {
            CNode* pNext = p->pNext;
            delete p;
            p = pNext;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }

    // Moves the position on before returning, leaving null after the last element. The returned
    // element's node may then be removed by its old position without upsetting the walk.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = (POSITION)p->pNext;
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = (POSITION)p->pNext;
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = (POSITION)p->pPrev;
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = (POSITION)p->pPrev;
        return p->data;
    }

    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        return InsertBefore(position, newElement, position == nullptr);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        return InsertAfter(position, newElement, position == nullptr);
    }

    // The search begins after startAfter, so passing the previous hit finds the next match; null
    // starts at the head.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* p = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; p; p = p->pNext) {
            if (CompareElements(&p->data, &searchValue))
                return (POSITION)p;
        }
        return nullptr;
    }

    POSITION FindIndex(INT_PTR nIndex) const
    {
        // A bad index answers null here instead of throwing. A good one is reached by walking from
        // the head, at a cost that grows with the index.
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex--)
            p = p->pNext;
        return (POSITION)p;
    }

private:
    // Turns a position back into its node. Null and the map's start marker are refused; any other
    // value is taken as the address of a live node in this list.
    static CNode* Node(POSITION pos)
    {
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }

    static CNode* NonEmpty(CNode* p)
    {
        if (!p)
            AfxThrowInvalidArgException();
        return p;
    }

    POSITION InsertBefore(POSITION position, ARG_TYPE newElement, bool atHead)
    {
        // The position is checked before the node is allocated. At the head of an empty list pOld
        // is null, so the new node becomes head and tail at once.
        CNode* pOld = atHead ? m_pNodeHead : Node(position);
        CNode* pNew = new CNode {nullptr, nullptr, TYPE(newElement)};
        pNew->pNext = pOld;
        pNew->pPrev = pOld ? pOld->pPrev : nullptr;
        if (pNew->pPrev)
            pNew->pPrev->pNext = pNew;
        else
            m_pNodeHead = pNew;
        if (pOld)
            pOld->pPrev = pNew;
        else
            m_pNodeTail = pNew;
        ++m_nCount;
        return (POSITION)pNew;
    }

    POSITION InsertAfter(POSITION position, ARG_TYPE newElement, bool atTail)
    {
        CNode* pOld = atTail ? m_pNodeTail : Node(position);
        CNode* pNew = new CNode {nullptr, nullptr, TYPE(newElement)};
        pNew->pPrev = pOld;
        pNew->pNext = pOld ? pOld->pNext : nullptr;
        if (pNew->pNext)
            pNew->pNext->pPrev = pNew;
        else
            m_pNodeTail = pNew;
        if (pOld)
            pOld->pNext = pNew;
        else
            m_pNodeHead = pNew;
        ++m_nCount;
        return (POSITION)pNew;
    }

    // Joins the neighbours, or moves the list's ends where there is no neighbour, then deletes the
    // node. The node must belong to this list, or the wrong ends and count change.
    void Unlink(CNode* p)
    {
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pNodeHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pNodeTail = p->pPrev;
        delete p;
        --m_nCount;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

class PLATFORM_API CPtrList : public CList<void*, void*>
{
public:
    using CList::CList;
};
class PLATFORM_API CObList : public CList<CObject*, CObject*>
{
public:
    using CList::CList;
};
class PLATFORM_API CStringList : public CList<CString, const CString&>
{
public:
    using CList::CList;
};

// ---------------------------------------------------------------------------------------------
// CMap

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject
{
public:
    // The key is const because an entry's bucket follows from its hash. The value starts
    // value-initialised, so a new pointer entry holds null.
    class CPair
    {
    public:
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

private:
    class CAssoc : public CPair
    {
    public:
        explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
        CAssoc* pNext = nullptr;
        // The full hash, set by operator[] when the entry is linked in. It spares rehashing the
        // key during growth and iteration.
        UINT nHashValue = 0;
    };

public:
    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the number of buckets; only an empty map changes (as in the class library).
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        // A call on a filled map, or with size 0, does nothing: new buckets would no longer match
        // the linked entries, and 0 would break the modulo.
        if (m_nCount != 0 || hashSize == 0)
            return;
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
        m_nHashTableSize = hashSize;
        if (bAllocNow)
            m_pHashTable = new CAssoc*[hashSize]();
    }

    // Copies the value out on a hit and leaves rValue untouched on a miss.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT nHash;
        CAssoc* p = GetAssocAt(key, nHash);
        if (!p)
            return FALSE;
        rValue = p->value;
        return TRUE;
    }

    // Finds without inserting or copying. The pair stays at its address when the table grows, so
    // the pointer holds until the entry is removed.
    const CPair* PLookup(ARG_KEY key) const
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }
    CPair* PLookup(ARG_KEY key)
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }

    // Inserts a default value when the key is missing, so even reading an unknown key enlarges the
    // map; use Lookup or PLookup to test.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash;
        CAssoc* p = GetAssocAt(key, nHash);
        if (p)
            return p->value;
        // The table is allocated on first insertion and grows at two entries per bucket: with 17
        // buckets, adding to 34 entries first rehashes to 35.
        if (!m_pHashTable)
            InitHashTable(m_nHashTableSize);
        else if ((UINT)m_nCount >= m_nHashTableSize * 2)
            Rehash(m_nHashTableSize * 2 + 1);
        // The bucket is worked out after any growth, since the modulus may have changed; the hash
        // itself stays valid.
        UINT nBucket = nHash % m_nHashTableSize;
        p = new CAssoc(key);
        p->nHashValue = nHash;
        p->pNext = m_pHashTable[nBucket];
        m_pHashTable[nBucket] = p;
        ++m_nCount;
        return p->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (!m_pHashTable)
            return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key);
        // Points at the link that leads to the current entry, so the bucket head and a link within
        // the chain are unhooked the same way.
        CAssoc** ppPrev = &m_pHashTable[nHash % m_nHashTableSize];
        for (CAssoc* p = *ppPrev; p; p = p->pNext) {
            if (p->nHashValue == nHash && CompareElements(&p->key, &key)) {
                *ppPrev = p->pNext;
                delete p;
                --m_nCount;
                return TRUE;
            }
            ppPrev = &p->pNext;
        }
        return FALSE;
    }

    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                CAssoc* p = m_pHashTable[i];
                while (p) {
                    CAssoc* pNext = p->pNext;
                    delete p;
                    p = pNext;
                }
            }
            delete[] m_pHashTable;
            m_pHashTable = nullptr;
        }
        // The bucket count is kept, so a refilled map starts with the size it had grown to.
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }

    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        // Step has already moved the position past this entry, so the entry may be removed
        // afterwards. Adding keys can rehash and reorder the map, so a walk may then skip or
        // repeat entries.
        CAssoc* p = Step(rNextPosition);
        rKey = p->key;
        rValue = p->value;
    }

    const CPair* PGetFirstAssoc() const { return m_nCount ? First() : nullptr; }
    CPair* PGetFirstAssoc() { return m_nCount ? First() : nullptr; }
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const
    {
        // The successor is read from the given pair, so fetch it before removing that pair.
        return pAssocRet ? Next(static_cast<const CAssoc*>(pAssocRet)) : nullptr;
    }
    CPair* PGetNextAssoc(const CPair* pAssocRet)
    {
        return pAssocRet ? Next(static_cast<const CAssoc*>(pAssocRet)) : nullptr;
    }

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const
    {
        // Filled in before the table check because operator[] needs the hash even on a miss.
        nHash = HashKey<ARG_KEY>(key);
        if (!m_pHashTable)
            return nullptr;
        for (CAssoc* p = m_pHashTable[nHash % m_nHashTableSize]; p; p = p->pNext) {
            // The stored hash filters out most neighbours cheaply: hashes 5 and 22 share bucket 5
            // of 17, but the keys are not compared.
            if (p->nHashValue == nHash && CompareElements(&p->key, &key))
                return p;
        }
        return nullptr;
    }

    // Large maps would crawl through the class library's fixed 17 buckets; keep chains short.
    void Rehash(UINT nNewSize)
    {
        // Allocated before anything changes, so a failure leaves the map as it was. Entries are
        // then relinked, not copied: hash 40 goes from bucket 40 % 17 = 6 to 40 % 35 = 5.
        CAssoc** pNew = new CAssoc*[nNewSize]();
        for (UINT i = 0; i < m_nHashTableSize; ++i) {
            CAssoc* p = m_pHashTable[i];
            while (p) {
                CAssoc* pNext = p->pNext;
                UINT b = p->nHashValue % nNewSize;
                p->pNext = pNew[b];
                pNew[b] = p;
                p = pNext;
            }
        }
        delete[] m_pHashTable;
        m_pHashTable = pNew;
        m_nHashTableSize = nNewSize;
    }

    CAssoc* First() const
    {
        for (UINT i = 0; m_pHashTable && i < m_nHashTableSize; ++i) {
            if (m_pHashTable[i])
                return m_pHashTable[i];
        }
        return nullptr;
    }

    CAssoc* Next(const CAssoc* p) const
    {
        if (p->pNext)
            return p->pNext;
        // At the end of a chain the stored hash tells which bucket it was: hash 40 with 17 buckets
        // lies in 6, so the search goes on from 7.
        for (UINT i = p->nHashValue % m_nHashTableSize + 1; i < m_nHashTableSize; ++i) {
            if (m_pHashTable[i])
                return m_pHashTable[i];
        }
        return nullptr;
    }

    CAssoc* Step(POSITION& rNextPosition) const
    {
        // Stepping past the end throws, so callers loop while the position is non-null. The start
        // marker is resolved to the first entry only here.
        if (!rNextPosition)
            AfxThrowInvalidArgException();
        CAssoc* p = rNextPosition == BEFORE_START_POSITION ? First() : reinterpret_cast<CAssoc*>(rNextPosition);
        if (!p)
            AfxThrowInvalidArgException();
        rNextPosition = (POSITION)Next(p);
        return p;
    }

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

class PLATFORM_API CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
public:
    using CMap::CMap;
};
class PLATFORM_API CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
public:
    using CMap::CMap;
};
class PLATFORM_API CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
public:
    using CMap::CMap;
};
// Keys are passed as character pointers but stored as CString, so the entry keeps its own key and
// the caller's buffer need not outlive the call.
class PLATFORM_API CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*>
{
public:
    using CMap::CMap;
};
class PLATFORM_API CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*>
{
public:
    using CMap::CMap;
};
class PLATFORM_API CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR>
{
public:
    using CMap::CMap;
};
