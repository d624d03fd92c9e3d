/*
 * Checks CArray with plain ints, packed records, life-counted objects and strings, then the
 * ready-made typed arrays. Fill and Items convert between an array and literal values, so a table
 * case needs just a start, one operation and the expected contents. Bad indexes and counts must
 * raise a CInvalidArgException thrown by pointer, which ThrowsInvalidArg catches and frees. The
 * live counter in Tracked is static and shared by the whole process, so a test using it has to
 * bring it back to zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Collections.h"

namespace {

// Copies the range from GetData to GetData plus GetSize. An empty array may return a null pointer,
// and null plus zero is still a valid empty range.
std::vector<int> Items(const CArray<int, int>& a) { return std::vector<int>(a.GetData(), a.GetData() + a.GetSize()); }

void Fill(CArray<int, int>& a, std::initializer_list<int> values)
{
    a.RemoveAll();
    for (int v : values)
        a.Add(v);
}

// Counts live objects so that every construction is matched by one destruction.
struct Tracked
{
    static int live;
    int value = 0;
    Tracked() { ++live; }
    Tracked(int v) : value(v) { ++live; }
    // The copy constructor has to count as well: a defaulted one would make objects that only the
    // destructor sees, and live would drop below zero. Assignment creates no object, so it can
    // stay defaulted.
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

#pragma pack(push, 1)
// Packed to one byte the record takes 4 + 4 + 1 = 9 bytes, so from the second element on its
// integers can lie at unaligned addresses.
struct Bar
{
    int32_t date;
    int32_t close;
    BYTE flag;
};
#pragma pack(pop)

// Any other exception type passes through and fails the calling test, so true means exactly this
// exception.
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

TEST(CArray, AddGrowsAndKeepsRecordsContiguous)
{
    CArray<Bar> bars;
    for (int i = 0; i < 10000; ++i)
        bars.Add(Bar {20240101 + i, i * 10, (BYTE)i});
    ASSERT_EQ(bars.GetSize(), 10000);
    EXPECT_EQ(bars.GetUpperBound(), 9999);
    // Valid only until a call that can move the buffer; it is not used after the SetSize below.
    const Bar* raw = bars.GetData();
    for (int i = 0; i < 10000; i += 997) {
        int32_t date = raw[i].date, close = raw[i].close; // packed fields: no references
        EXPECT_EQ(date, 20240101 + i);
        EXPECT_EQ(close, i * 10);
    }
    // New elements of SetSize are zeroed, as the stored-record code expects.
    bars.SetSize(10002);
    Bar added = bars[10001];
    EXPECT_EQ(added.date + added.close + added.flag, 0);
    // Shrinking keeps the front of the array: index 2 still holds close = 2 * 10 = 20. The second
    // argument is the grow-by amount.
    bars.SetSize(3, 64);
    EXPECT_EQ(bars.GetSize(), 3);
    Bar kept = bars[2];
    EXPECT_EQ(kept.close, 20);
    bars.FreeExtra();
    kept = bars[1];
    EXPECT_EQ(kept.date, 20240102);
    bars.SetSize(0);
    EXPECT_TRUE(bars.IsEmpty());
    EXPECT_EQ(bars.GetData(), nullptr);
}

TEST(CArray, InsertAndRemove)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> start;
        // A plain function pointer, so the lambdas in the table cannot capture and build any
        // second array themselves.
        void (*op)(CArray<int, int>&);
        std::vector<int> expected;
    } cases[] = {
        {"insert front", {1, 2, 3}, [](CArray<int, int>& a) { a.InsertAt(0, 9); }, {9, 1, 2, 3}},
        {"insert middle n", {1, 2, 3}, [](CArray<int, int>& a) { a.InsertAt(1, 7, 3); }, {1, 7, 7, 7, 2, 3}},
        {"insert at end", {1, 2}, [](CArray<int, int>& a) { a.InsertAt(2, 5); }, {1, 2, 5}},
        {"insert past end grows", {1}, [](CArray<int, int>& a) { a.InsertAt(3, 4); }, {1, 0, 0, 4}},
        {"remove first", {1, 2, 3}, [](CArray<int, int>& a) { a.RemoveAt(0); }, {2, 3}},
        {"remove run", {1, 2, 3, 4, 5}, [](CArray<int, int>& a) { a.RemoveAt(1, 3); }, {1, 5}},
        {"remove zero", {1, 2}, [](CArray<int, int>& a) { a.RemoveAt(2, 0); }, {1, 2}},
        {"set at grow", {1}, [](CArray<int, int>& a) { a.SetAtGrow(2, 8); }, {1, 0, 8}},
        {"insert array",
         {1, 4},
         [](CArray<int, int>& a) {
             CArray<int, int> b;
             b.Add(2);
             b.Add(3);
             a.InsertAt(1, &b);
         },
         {1, 2, 3, 4}},
        {"insert self", {1, 2}, [](CArray<int, int>& a) { a.InsertAt(1, &a); }, {1, 1, 2, 2}},
        {"append self", {1, 2}, [](CArray<int, int>& a) { a.Append(a); }, {1, 2, 1, 2}},
        {"copy",
         {1, 2, 3},
         [](CArray<int, int>& a) {
             // b is gone before the contents are compared, so Copy must leave a with elements of
             // its own.
             CArray<int, int> b;
             b.Add(6);
             a.Copy(b);
         },
         {6}},
    };
    for (const Case& c : cases) {
        CArray<int, int> a;
        Fill(a, c.start);
        c.op(a);
        EXPECT_EQ(Items(a), c.expected) << c.name;
    }
}

TEST(CArray, OutOfRangeThrowsInvalidArg)
{
    CArray<int, int> a;
    Fill(a, {1, 2, 3});
    const CArray<int, int>& ca = a;
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(3); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)ca[3]; }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a[5] = 1; }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.ElementAt(3); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(3, 0); }));
    // The start index is valid, but 2 + 2 = 4 runs past the size of 3.
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(2, 2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(-1, 0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(0, 0, 0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAtGrow(-1, 0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
    EXPECT_FALSE(ThrowsInvalidArg([&] { a.GetAt(2); }));
    EXPECT_EQ(Items(a), (std::vector<int> {1, 2, 3})); // failed calls changed nothing
    // Also caught through the base class, as a frame's restore does.
    bool caught = false;
    try {
        a.GetAt(9);
    } catch (CException* e) {
        caught = true;
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

TEST(CArray, ElementLifetime)
{
    {
        CArray<Tracked> a;
        for (int i = 0; i < 100; ++i)
            a.Add(Tracked(i));
        // The size runs 100, 105, 85, 50, 61 and finally 62, and live must match it whatever spare
        // capacity was allocated.
        a.InsertAt(10, Tracked(-1), 5);
        a.RemoveAt(0, 20);
        a.SetSize(50);
        a.SetAtGrow(60, a[0]); // the argument lives inside the array that grows
        EXPECT_EQ(a[60].value, a[0].value);
        a.InsertAt(0, a[59]);
        a.FreeExtra();
        EXPECT_EQ(Tracked::live, a.GetSize());
    }
    EXPECT_EQ(Tracked::live, 0);

    // CString elements under ASan: moves, copies and removals neither leak nor double-free.
    CStringArray s;
    for (int i = 0; i < 200; ++i)
        s.Add(CString(u"item ") + CString(i % 2 ? u"odd" : u"even"));
    s.Add(s[0]);
    // The source string sits in the array being shifted, so its value must survive the move. The
    // size goes from 201 to 205, then 105, then 301.
    s.InsertAt(1, s[3], 4);
    s.RemoveAt(50, 100);
    s.SetAtGrow(300, s[1]);
    EXPECT_EQ(s[0], CString(u"item even"));
    EXPECT_EQ(s[1], CString(u"item odd"));
    EXPECT_EQ(s[300], CString(u"item odd"));
    EXPECT_TRUE(s[299].IsEmpty());
    CStringArray t;
    t.Copy(s);
    t.Append(s);
    EXPECT_EQ(t.GetSize(), 2 * s.GetSize());
    s.Add(u"plain text");
    EXPECT_EQ(s[s.GetUpperBound()], CString(u"plain text"));
}

TEST(CArray, TypedArrays)
{
    CDWordArray d;
    d.Add(0xFFFFFFFFu);
    CByteArray b;
    b.SetSize(4);
    b[3] = 200;
    CPtrArray p;
    p.Add(&d);
    CObArray o;
    o.Add(&d);
    EXPECT_EQ(d[0], 0xFFFFFFFFu);
    EXPECT_EQ(b.GetData()[3], 200);
    EXPECT_EQ(p[0], (void*)&d);
    EXPECT_EQ(o[0], (CObject*)&d);
    CArray<CArray<int, int>*, CArray<int, int>*> nested;
    nested.Add(new CArray<int, int>);
    nested[0]->Add(5);
    EXPECT_EQ(nested[0]->GetAt(0), 5);
    // The array stores bare pointers and does not delete what they point to.
    delete nested[0];
}
