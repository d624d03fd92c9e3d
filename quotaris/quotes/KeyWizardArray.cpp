/*
 * Keeps fixed-size records in one heap block that grows by realloc, with a recursive mutex held
 * while records are read or changed. Add and Append put records at the end and Assign replaces
 * them; they grow the block through Reserve, which expects the lock to be held. The forms taking
 * another array lock both and then call the pointer form, which locks again, so the mutex has to
 * be recursive. A pointer from Lock holds good until Unlock, or until the same thread grows or
 * clears the array.
 */
#include "quotaris/quotes/KeyWizardArray.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

void WizardPutText(WCHAR* field, size_t room, const WCHAR* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (n + 1 < room && text[n] != 0)
            ++n;
    std::memcpy(field, text, n * sizeof(WCHAR));
    // The whole tail is zeroed, not one character, because SameSecurity compares entire fields:
    // leftovers behind the terminator would make equal texts differ.
    std::memset(field + n, 0, (room - n) * sizeof(WCHAR));
}

CKeyWizardArray::~CKeyWizardArray() { std::free(m_pData); }

bool CKeyWizardArray::Reserve(int capacity)
{
    if (capacity <= m_nCapacity)
        return true;
    auto* grown = static_cast<KEYWIZARDREC*>(std::realloc(m_pData, sizeof(KEYWIZARDREC) * (size_t)capacity));
    if (grown == nullptr)
        return false; // the array keeps its former contents
    m_pData = grown;
    m_nCapacity = capacity;
    return true;
}

bool CKeyWizardArray::Add(const KEYWIZARDREC& rec)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Capacity starts at 32 and doubles, while Append reserves just what it needs: 30 records plus
    // 10 give 40, and the next Add on a full block 80.
    if (m_nCount == m_nCapacity && !Reserve(m_nCapacity == 0 ? 32 : m_nCapacity * 2))
        return false;
    m_pData[m_nCount++] = rec;
    return true;
}

bool CKeyWizardArray::Append(const KEYWIZARDREC* recs, int n)
{
    if (n <= 0)
        return true;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount + n > m_nCapacity && !Reserve(m_nCount + n))
        return false;
    // The source must not lie in this array, since Reserve may have moved the block; appending an
    // array to itself therefore goes through a copy.
    std::memcpy(m_pData + m_nCount, recs, sizeof(KEYWIZARDREC) * (size_t)n);
    m_nCount += n;
    return true;
}

bool CKeyWizardArray::Append(CKeyWizardArray& other)
{
    if (&other == this) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        std::vector<KEYWIZARDREC> copy(m_pData, m_pData + m_nCount);
        return Append(copy.data(), (int)copy.size());
    }
    // Both mutexes are taken together without deadlock, even if another thread appends the other
    // way round.
    std::scoped_lock hold(m_lock, other.m_lock);
    return Append(other.m_pData, other.m_nCount);
}

bool CKeyWizardArray::Assign(const KEYWIZARDREC* recs, int n)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (n > m_nCapacity && !Reserve(n))
        return false;
    if (n > 0)
        std::memmove(m_pData, recs, sizeof(KEYWIZARDREC) * (size_t)n);
    m_nCount = n > 0 ? n : 0;
    return true;
}

bool CKeyWizardArray::Assign(CKeyWizardArray& other)
{
    if (&other == this)
        return true;
    std::scoped_lock hold(m_lock, other.m_lock);
    return Assign(other.m_pData, other.m_nCount);
}

void CKeyWizardArray::Clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::free(m_pData);
    m_pData = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
}

namespace {

uint64_t HashOf(const KEYWIZARDREC& r)
{
    uint64_t h = 1469598103934665603ull;
    for (const WCHAR* p : {r.szCode, r.szName}) {
        for (int i = 0; i < 20 && p[i] != 0; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        // The separator keeps code "ab" with name "c" apart from code "a" with name "bc". A
        // collision costs only one more comparison.
        h = (h ^ 0xFFFF) * 1099511628211ull;
    }
    return h;
}

bool SameSecurity(const KEYWIZARDREC& a, const KEYWIZARDREC& b)
{
    return std::memcmp(a.szCode, b.szCode, sizeof(a.szCode)) == 0 &&
           std::memcmp(a.szName, b.szName, sizeof(a.szName)) == 0;
}

} // namespace

void CKeyWizardArray::RemoveDuplicates()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount < 2)
        return;
    // One pass with an open-addressed table of kept records: thousands of matches stay linear.
    size_t size = 64;
    // At most half the slots fill, so probing always meets an empty one; 100 records get 256
    // slots.
    while (size < (size_t)m_nCount * 2)
        size *= 2;
    static thread_local std::vector<int> table;
    table.assign(size, -1);
    int kept = 0;
    for (int i = 0; i < m_nCount; ++i) {
        const KEYWIZARDREC& r = m_pData[i];
        size_t slot = (size_t)HashOf(r) & (size - 1);
        bool duplicate = false;
        while (table[slot] >= 0) {
            if (SameSecurity(m_pData[table[slot]], r)) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
        if (duplicate)
            continue;
        if (kept != i)
            m_pData[kept] = r;
        // The table holds positions in the compacted front part, which later moves do not
        // overwrite.
        table[slot] = kept++;
    }
    m_nCount = kept;
}

bool CKeyWizardArray::FindByKey(const WCHAR* key, KEYWIZARDREC& out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const size_t n = std::char_traits<WCHAR>::length(key);
    if (n >= 11)
        return false;
    for (int i = 0; i < m_nCount; ++i)
        if (std::char_traits<WCHAR>::compare(m_pData[i].szKey, key, n + 1) == 0) {
            out = m_pData[i];
            return true;
        }
    return false;
}

KEYWIZARDREC* CKeyWizardArray::Lock()
{
    m_lock.lock();
    return m_pData;
}

void CKeyWizardArray::Unlock() { m_lock.unlock(); }

bool CKeyWizardArray::GetAt(int i, KEYWIZARDREC& out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (i < 0 || i >= m_nCount)
        return false;
    out = m_pData[i];
    return true;
}
