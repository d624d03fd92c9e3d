#pragma once
// The keyboard wizard's record and its growable, locked record array: the index of entries and
// the result lists share one layout, so results are plain copies of index entries.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct KEYWIZARDREC
{
    int32_t nType;     // 0: stock type of a security, command type of a fixed entry
    uint16_t wMarket;  // 4: market word; 99 for entries that name no market
    WCHAR szCode[10];  // 6
    WCHAR szName[20];  // 26
    WCHAR szSpell[10]; // 66: lower-case pinyin initials or alias
    WCHAR szKey[11];   // 86: matched first, handed to the frame
    int32_t nImage;    // 108: image index, -1 none
    int32_t nReserved; // 112
};
#pragma pack(pop)
static_assert(sizeof(KEYWIZARDREC) == 116, "KEYWIZARDREC is 116 bytes");
static_assert(offsetof(KEYWIZARDREC, szSpell) == 66 && offsetof(KEYWIZARDREC, szKey) == 86 &&
                  offsetof(KEYWIZARDREC, nImage) == 108,
              "KEYWIZARDREC layout");

// Copies text into a record field of `room` characters, cut to fit and NUL-terminated.
void WizardPutText(WCHAR* field, size_t room, const WCHAR* text);

class CKeyWizardArray
{
public:
    CKeyWizardArray() = default;
    ~CKeyWizardArray();
    CKeyWizardArray(const CKeyWizardArray&) = delete;
    CKeyWizardArray& operator=(const CKeyWizardArray&) = delete;

    bool Add(const KEYWIZARDREC& rec);
    bool Append(const KEYWIZARDREC* recs, int n);
    bool Append(CKeyWizardArray& other);
    bool Assign(const KEYWIZARDREC* recs, int n);
    bool Assign(CKeyWizardArray& other);
    void Clear();
    // Keeps, in order, the first of the records with the same code and name.
    void RemoveDuplicates();
    // A copy of the first record whose key is `key`; the array need not be sorted.
    bool FindByKey(const WCHAR* key, KEYWIZARDREC& out);

    // The records with the array's section entered; Unlock leaves it.
    KEYWIZARDREC* Lock();
    void Unlock();
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    // A copy of record i (false beyond the count).
    bool GetAt(int i, KEYWIZARDREC& out);

private:
    bool Reserve(int capacity);

    int m_nCount = 0;
    int m_nCapacity = 0;
    KEYWIZARDREC* m_pData = nullptr;
    std::recursive_mutex m_lock;
};
