/*
 * Checks CList and CMap through the positions they hand out and through what lookups and removals
 * report. Forward and Backward walk a list from either end and return its values, so one
 * comparison covers the order and another the links the opposite way. The map tests run from
 * integer keys to strings and GUIDs, each needing its own hashing and comparison. Null positions
 * and reads from an empty list must raise CInvalidArgException, which ThrowsInvalidArg catches and
 * frees.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/Collections.h"
#include "platform/Guid.h"

namespace {

std::vector<int> Forward(const CList<int, int>& l)
{
    std::vector<int> v;
    // GetNext returns the element at pos and moves pos on, leaving it null after the tail. An
    // empty list starts with null, so the loop body never runs.
    for (POSITION pos = l.GetHeadPosition(); pos;)
        v.push_back(l.GetNext(pos));
    return v;
}

std::vector<int> Backward(const CList<int, int>& l)
{
    std::vector<int> v;
    for (POSITION pos = l.GetTailPosition(); pos;)
        v.push_back(l.GetPrev(pos));
    return v;
}

template <class F> bool ThrowsInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(CList, PositionsStayOnTheirElements)
{
    CList<int, int> l;
    POSITION p2 = l.AddTail(2);
    POSITION p1 = l.AddHead(1);
    POSITION p4 = l.AddTail(4);
    POSITION p3 = l.InsertBefore(p4, 3);
    l.InsertAfter(p4, 5);
    EXPECT_EQ(Forward(l), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(Backward(l), (std::vector<int> {5, 4, 3, 2, 1}));
    EXPECT_EQ(l.GetCount(), 5);

    l.RemoveAt(p2);
    EXPECT_EQ(l.GetAt(p3), 3);
    EXPECT_EQ(l.GetAt(p1), 1);
    l.SetAt(p3, 30);
    EXPECT_EQ(l.Find(30), p3);
    EXPECT_EQ(l.Find(30, p3), nullptr); // search starts after the position
    EXPECT_EQ(l.Find(99), nullptr);
    // The list is now 1, 30, 4, 5: p3 has moved up to index 1 without changing, and index 4 is one
    // past the end.
    EXPECT_EQ(l.FindIndex(1), p3);
    EXPECT_EQ(l.FindIndex(4), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);

    EXPECT_EQ(l.RemoveHead(), 1);
    EXPECT_EQ(l.RemoveTail(), 5);
    EXPECT_EQ(l.GetHead(), 30);
    EXPECT_EQ(l.GetTail(), 4);
    EXPECT_EQ(Forward(l), (std::vector<int> {30, 4}));

    // A null position puts the element at the head (before) or the tail (after).
    l.InsertBefore(nullptr, 0);
    l.InsertAfter(nullptr, 9);
    EXPECT_EQ(Forward(l), (std::vector<int> {0, 30, 4, 9}));
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
}

TEST(CList, EmptyAndNullPositionsThrow)
{
    CList<int, int> l;
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetAt(nullptr); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveAt(nullptr); }));
}

TEST(CList, QueueOfStringsAndObjects)
{
    // Appended at the tail, taken from the head.
    CStringList q;
    q.AddTail(CString(u"a"));
    q.AddTail(CString(u"b"));
    CStringList more;
    more.AddTail(CString(u"c"));
    // Given a list, AddTail appends its elements rather than the list itself: a, b, c makes three,
    // and two remain after RemoveHead.
    q.AddTail(&more);
    EXPECT_EQ(q.RemoveHead(), CString(u"a"));
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_NE(q.Find(CString(u"c")), nullptr);

    CPtrList ptrs;
    int x = 0;
    ptrs.AddTail(&x);
    EXPECT_EQ(ptrs.GetHead(), &x);
}

TEST(CMap, IntegerKeysWithSizedTable)
{
    CMap<int, int, CRuntimeClass*, CRuntimeClass*> m;
    // The table size has to be set while the map is empty; a later call has no effect.
    m.InitHashTable(257);
    EXPECT_EQ(m.GetHashTableSize(), 257u);
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    // Even keys store a null pointer, so only the return value of Lookup tells a missing key from
    // a null value.
    for (int i = 0; i < 5000; ++i)
        m.SetAt(i, i % 2 ? RUNTIME_CLASS(CObject) : nullptr);
    EXPECT_EQ(m.GetCount(), 5000);
    CRuntimeClass* rc = nullptr;
    EXPECT_TRUE(m.Lookup(4999, rc));
    EXPECT_EQ(rc, RUNTIME_CLASS(CObject));
    EXPECT_FALSE(m.Lookup(5000, rc));
    EXPECT_TRUE(m.RemoveKey(10));
    EXPECT_FALSE(m.RemoveKey(10));
    EXPECT_EQ(m.GetCount(), 4999);
    m.InitHashTable(17); // ignored while the map has entries
    EXPECT_NE(m.GetHashTableSize(), 17u);

    // Every entry is visited once.
    std::map<int, int> seen;
    int key;
    // The order of a hash map is unspecified, so the keys are gathered in a std::map instead of
    // being compared in sequence.
    for (POSITION pos = m.GetStartPosition(); pos;) {
        m.GetNextAssoc(pos, key, rc);
        seen[key]++;
    }
    EXPECT_EQ(seen.size(), 4999u);
    EXPECT_EQ(seen.count(10), 0u);

    // Key 77 is odd and held a class pointer; the assignment replaces it with null, yet the entry
    // must still be found.
    m[77] = nullptr;
    EXPECT_TRUE(m.Lookup(77, rc));
    EXPECT_EQ(rc, nullptr);
    EXPECT_NE(m.PLookup(77), nullptr);
    EXPECT_EQ(m.PLookup(-5), nullptr);
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.Lookup(1, rc));
}

TEST(CMap, StringKeys)
{
    CMapStringToString m;
    m.SetAt(u"沪深A股", u"25");
    m[u"ID"] = u"12";
    CString v;
    EXPECT_TRUE(m.Lookup(u"沪深A股", v));
    EXPECT_EQ(v, CString(u"25"));
    EXPECT_FALSE(m.Lookup(u"id", v)); // keys are case-sensitive
    EXPECT_TRUE(m.RemoveKey(u"ID"));

    CMap<CString, const CString&, int, int> byName;
    for (int i = 0; i < 100; ++i) {
        CString k(u"code");
        // The two letters make every key distinct: for i = 79, 79 % 26 = 1 gives B and 79 / 26 = 3
        // gives d, hence codeBd below.
        k += (WCHAR)(u'A' + i % 26);
        k += (WCHAR)(u'a' + i / 26);
        byName[k] = i;
    }
    EXPECT_EQ(byName.GetCount(), 100);
    int n = 0;
    EXPECT_TRUE(byName.Lookup(CString(u"codeBd"), n));
    EXPECT_EQ(n, 79);

    CMapStringToPtr ptrs;
    ptrs.SetAt(u"x", &n);
    void* p = nullptr;
    EXPECT_TRUE(ptrs.Lookup(u"x", p));
    EXPECT_EQ(p, &n);
}

TEST(CMap, GuidKeys)
{
    const GUID a = {0xC63B6919, 0xA38D, 0x4804, {0x83, 0x27, 0x3A, 0xFF, 0x6D, 0xD0, 0xCA, 0xC1}};
    GUID b = a;
    b.Data4[7] ^= 1; // differs in the last byte only
    CMap<GUID, const GUID&, int, int> m;
    m.SetAt(a, 1);
    m.SetAt(b, 2);
    // Setting an existing key replaces its value, so the count stays at 2 and a reads back as 3.
    m.SetAt(a, 3);
    EXPECT_EQ(m.GetCount(), 2);
    int v = 0;
    EXPECT_TRUE(m.Lookup(a, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(m.Lookup(b, v));
    EXPECT_EQ(v, 2);
}
