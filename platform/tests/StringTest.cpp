/*
 * Checks the wide and narrow string classes: conversion between them through code page 936, shared
 * buffers, searching, cutting, editing, comparing and direct buffer access. Edge cases such as
 * negative or too large positions, empty search texts and null pointers have fixed answers, which
 * the tests pin down. Many checks run on one string that earlier lines have changed, so the order
 * of the lines within a test matters. The resource test also sets a hook outside any string and
 * has to remove it again.
 */
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/AfxString.h"
#include "platform/Conversions.h"

namespace {

std::string U8(const CString& s) { return QvToUtf8(s); }

TEST(String, ConstructionAndConversion)
{
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetString()[0], 0);
    CString w(u"浦发银行");
    EXPECT_EQ(w.GetLength(), 4);
    // Each of the four characters becomes two bytes, and converting those eight bytes back must
    // give the same text.
    CStringA a(w); // through CP936
    EXPECT_EQ(std::string(a), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
    CString back(a);
    EXPECT_EQ(back, w);
    CString fromNarrow("abc\xC9\xEE");
    EXPECT_EQ(U8(fromNarrow), "abc深");
    EXPECT_EQ(CString(u'x', 3), u"xxx");
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
    EXPECT_EQ(CString(static_cast<const char16_t*>(nullptr)).GetLength(), 0);
    CString fromNull = nullptr;
    EXPECT_TRUE(fromNull.IsEmpty());
    // The conversion to LPCTSTR hands out the characters themselves.
    const WCHAR* p = w;
    EXPECT_EQ(p, w.GetString());
    EXPECT_EQ((LPCTSTR)w, w.GetString());
}

TEST(String, CopiesShareUntilWritten)
{
    CString a(u"600000 浦发银行");
    CString b = a;
    // Equal pointers show that a copy shares its source's characters. The first write through
    // either string must give the writer a buffer of its own and leave the other unchanged.
    EXPECT_EQ(a.GetString(), b.GetString());
    b.SetAt(0, u'7');
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_EQ(a, u"600000 浦发银行");
    EXPECT_EQ(b, u"700000 浦发银行");
    CString c = a;
    c += u"!";
    EXPECT_EQ(a, u"600000 浦发银行");
    // Writing through the raw pointer skips the string's own members, so the buffer handed out
    // must already belong to c alone. Otherwise the 9 would show up in a.
    WCHAR* buf = c.GetBuffer(64);
    buf[0] = u'9';
    c.ReleaseBuffer();
    EXPECT_EQ(a[0], u'6');
}

TEST(String, CopiesAcrossThreads)
{
    CString shared(u"共享的文本 shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each round makes and drops a copy of the same string, 8000 times over four threads, so
        // the count of sharers must survive concurrent changes. The threads only read the shared
        // string itself and must be joined before it goes out of scope.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i) {
                CString mine = shared;
                mine += u'x';
                ASSERT_EQ(mine.GetLength(), shared.GetLength() + 1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, u"共享的文本 shared between threads");
}

TEST(String, FindAndExtractClampLikeTheClassLibrary)
{
    // The commas are at 8 and 13 and the length is 16. An empty search text is found at any start
    // up to and including 16, but not at 17.
    CString s(u"SH600000,浦发银行,SH");
    EXPECT_EQ(s.Find(u','), 8);
    EXPECT_EQ(s.Find(u',', 9), 13);
    EXPECT_EQ(s.Find(u',', 100), -1);
    EXPECT_EQ(s.Find(u"SH"), 0);
    EXPECT_EQ(s.Find(u"SH", 1), 14);
    EXPECT_EQ(s.Find(u"SH", -5), 0);
    EXPECT_EQ(s.Find(u"none"), -1);
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_EQ(s.Find(u"", 16), 16);
    EXPECT_EQ(s.Find(u"", 17), -1);
    EXPECT_EQ(s.ReverseFind(u','), 13);
    EXPECT_EQ(s.ReverseFind(u'#'), -1);
    // The earliest position of any listed character wins, whatever its place in the list: the
    // comma at 8 comes before 银 at 11.
    EXPECT_EQ(s.FindOneOf(u"银,"), 8);
    EXPECT_EQ(s.FindOneOf(u"#"), -1);

    struct Cut
    {
        CString got;
        const char16_t* want;
    };
    CString t(u"abcdef");
    // A negative start is moved to 0 without shortening the count, so Mid(-2, 3) gives three
    // characters. Negative counts give an empty string, and counts past the end stop there.
    const Cut cuts[] = {
        {t.Mid(2), u"cdef"},
        {t.Mid(2, 2), u"cd"},
        {t.Mid(4, 10), u"ef"},
        {t.Mid(6), u""},
        {t.Mid(7), u""},
        {t.Mid(7, 2), u""},
        {t.Mid(-2, 3), u"abc"},
        {t.Mid(1, -1), u""},
        {t.Left(2), u"ab"},
        {t.Left(-1), u""},
        {t.Left(99), u"abcdef"},
        {t.Right(2), u"ef"},
        {t.Right(-3), u""},
        {t.Right(99), u"abcdef"},
        {t.Mid(0), u"abcdef"},
        {t.SpanIncluding(u"cba"), u"abc"},
        {t.SpanIncluding(u"x"), u""},
        {t.SpanExcluding(u"dx"), u"abc"},
    };
    for (size_t i = 0; i < sizeof cuts / sizeof cuts[0]; ++i)
        EXPECT_EQ(cuts[i].got, cuts[i].want) << "case " << i;
}

TEST(String, Tokenize)
{
    CString s(u",,600000, 000001,,000002,");
    std::vector<std::u16string> got;
    int pos = 0;
    // The position carries the state between calls and becomes -1 only when no token is left, so
    // the last token is still added. Runs of delimiters give no empty tokens, and the space before
    // 000001 is kept.
    for (CString tok = s.Tokenize(u",", pos); pos != -1; tok = s.Tokenize(u",", pos))
        got.emplace_back(tok.GetString());
    EXPECT_EQ(got, (std::vector<std::u16string> {u"600000", u" 000001", u"000002"}));
    pos = 0;
    EXPECT_EQ(CString(u",,,").Tokenize(u",", pos), u"");
    EXPECT_EQ(pos, -1);
    pos = 2;
    // Without delimiters the rest of the text from the position is a single token, and the next
    // call ends the walk.
    CString rest = CString(u"abcd").Tokenize(u"", pos);
    EXPECT_EQ(rest, u"cd");
    EXPECT_NE(pos, 2); // no endless loop without delimiters
    CString more = CString(u"abcd").Tokenize(u"", pos);
    EXPECT_EQ(pos, -1);
}

TEST(String, EditingMembers)
{
    CString s(u"  \t浦发 银行\u3000 ");
    // Trimming without an argument also removes the ideographic space U+3000, but not the space
    // inside the text.
    s.Trim();
    EXPECT_EQ(s, u"浦发 银行");
    CString t(u"xxabcxx");
    EXPECT_EQ(CString(t).TrimLeft(u'x'), u"abcxx");
    // The argument is a set of characters, not a suffix: both x and then the c are cut, and the b
    // stops it.
    EXPECT_EQ(CString(t).TrimRight(u"xc"), u"xxab");
    EXPECT_EQ(CString(t).Trim(u"xa"), u"bc");

    CString r(u"a.b.c..");
    EXPECT_EQ(r.Replace(u'.', u'/'), 4);
    EXPECT_EQ(r, u"a/b/c//");
    EXPECT_EQ(r.Replace(u"//", u"\\"), 1);
    EXPECT_EQ(r, u"a/b/c\\");
    CString r2(u"aaaa");
    // The search goes on behind each match, so four letters hold two matches and not three.
    EXPECT_EQ(r2.Replace(u"aa", u"b"), 2);
    EXPECT_EQ(r2, u"bb");
    EXPECT_EQ(r2.Replace(u"", u"x"), 0);
    EXPECT_EQ(r2.Replace(u"b", u""), 2);
    EXPECT_TRUE(r2.IsEmpty());
    CString r3(u"%s\\%s");
    EXPECT_EQ(r3.Replace(u"%s", u"Data"), 2);
    EXPECT_EQ(r3, u"Data\\Data");

    CString d(u"abcdef");
    EXPECT_EQ(d.Remove(u'c'), 1);
    // Insert and Delete answer the new length. The text goes from abdef to aef, then ae. Deleting
    // past the end or with a negative count changes nothing. Inserting clamps the position to the
    // ends, giving aXe, aXeyz and then, with the string inserted into itself at the front, aXeyz
    // twice.
    EXPECT_EQ(d.Delete(1, 2), 3);
    EXPECT_EQ(d, u"aef");
    EXPECT_EQ(d.Delete(2, 99), 2);
    EXPECT_EQ(d.Delete(5), 2);
    EXPECT_EQ(d.Delete(0, -1), 2);
    EXPECT_EQ(d.Insert(1, u'X'), 3);
    EXPECT_EQ(d.Insert(99, u"yz"), 5);
    EXPECT_EQ(d.Insert(-1, d), 10);
    EXPECT_EQ(d, u"aXeyzaXeyz");
    EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");
    CString self(u"ab");
    self += self;
    self.Append(self.GetString() + 1, 2); // from its own buffer while it grows
    EXPECT_EQ(self, u"ababba");
    // The source lies inside the string's own buffer, so it must not be freed or overwritten
    // before it has been copied.
    self = self.GetString() + 2;
    EXPECT_EQ(self, u"abba");

    CString c(u"Abc ａｂｃ Ä");
    EXPECT_EQ(CString(c).MakeUpper(), u"ABC ＡＢＣ Ä");
    EXPECT_EQ(CString(c).MakeLower(), u"abc ａｂｃ ä");
    CStringA ga("a\x81"
                "a"); // the trail byte of a double-byte character is not a letter
    ga.MakeUpper();
    EXPECT_EQ(std::string(ga), "A\x81"
                               "a");
}

TEST(String, ComparisonAndOperators)
{
    CString a(u"SH600000"), b(u"sh600000");
    EXPECT_NE(a.Compare(b), 0);
    // Code units are compared, and the capital S (0x53) comes before the small s (0x73).
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_EQ(a.CompareNoCase(b), 0);
    EXPECT_EQ(CString(u"ＡＢ").CompareNoCase(u"ａｂ"), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
    EXPECT_GT(CString(u"abcd").CompareNoCase(u"ABC"), 0);
    // The second byte is the trail byte of a double-byte character, so A and a stand for different
    // characters here and must not be folded together.
    EXPECT_EQ(CStringA("\x81"
                       "A")
                      .CompareNoCase("\x81"
                                     "a") != 0,
              true);
    EXPECT_EQ(CStringA("ABC").CompareNoCase("abc"), 0);
    EXPECT_TRUE(a == u"SH600000");
    EXPECT_TRUE(u"SH600000" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > u"SH");
    EXPECT_TRUE(CString(u"x") == u'x');
    EXPECT_TRUE(CString(u"\uffff") > CString(u"a")); // unsigned code units
    CString s = a + u"." + b + u'!';
    EXPECT_EQ(s, u"SH600000.sh600000!");
    s = u"x";
    s += a;
    s += u'y';
    s += "z";
    EXPECT_EQ(s, u"xSH600000yz");
    // Two of the three strings have equal text in separate buffers. The set keeps one of them only
    // if hash and equality follow the contents and not the address.
    std::unordered_set<CString> set {a, b, CString(u"SH600000")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<CString>()(a), std::hash<CString>()(CString(u"SH600000")));
}

TEST(String, GetBufferAndRelease)
{
    CString s(u"old text that is long");
    WCHAR* p = s.GetBuffer(100);
    p[0] = u'n';
    p[1] = u'e';
    p[2] = u'w';
    p[3] = 0;
    // Without a length, the string ends at the first zero, here the one written at index 3. The
    // old text behind it is cut off.
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"new");
    EXPECT_EQ(s.GetLength(), 3);
    p = s.GetBuffer(10);
    p[0] = u'x';
    p[1] = u'y';
    // The length is given because no zero was written: the w of the former text still stands at
    // index 2.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"xy");
    p = s.GetBufferSetLength(4);
    p[2] = u'z';
    p[3] = u'w';
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"xyzw");
    WCHAR* full = s.GetBuffer(8);
    for (int i = 0; i < 8; ++i)
        full[i] = u'a' + i; // no terminator written
    // All eight characters asked for are in use and none is a zero, so the length must come out as
    // 8 without reading on past the buffer.
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abcdefgh");
    CString e;
    e.GetBuffer(0);
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());
    CString t(u"abc");
    t.Empty();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetAt(5), 0);
}

TEST(String, LoadStringGoesThroughTheHook)
{
    CString s(u"stale");
    // With no hook set, loading fails and also clears the old text.
    EXPECT_FALSE(s.LoadString(101));
    EXPECT_TRUE(s.IsEmpty());
    QvSetLoadStringHook([](UINT id, CString& out) {
        if (id != 101)
            return false;
        out = u"行情";
        return true;
    });
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, u"行情");
    EXPECT_FALSE(s.LoadString(102));
    // The hook is not tied to this string, so it is removed to keep later loads from finding the
    // test's text.
    QvSetLoadStringHook(nullptr);
}

} // namespace
