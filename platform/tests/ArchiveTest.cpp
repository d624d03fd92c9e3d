/*
 * Tests CArchive through a real file: the bytes each type is stored as, the way back, object
 * graphs with shared and cyclic pointers, the exception cause for damaged input, and the file
 * position after loading. The fixture's Store runs a callback on a storing archive and returns the
 * bytes of a.bin; Load writes given bytes to a.bin and runs a callback on a loading archive.
 * Comparing with literal bytes catches a format change made alike on both sides, which a round
 * trip alone would miss.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Archive.h"
#include "testing/TempFolder.h"

namespace {

// A serializable node whose next pointer lets a test build shared and cyclic graphs. Serialize
// must read the members in the order it wrote them, as the stored form has no member names. The
// node does not own next, so a test deletes each loaded node itself.
class CTestPoint : public CObject
{
    DECLARE_SERIAL(CTestPoint)
public:
    int x = 0;
    CTestPoint* next = nullptr;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << x;
            ar << next;
        } else {
            ar >> x;
            ar >> next;
        }
    }
};
// The class name and the schema number 1 are part of the stored bytes, so changing either breaks
// the literals in ObjectsClassesAndReferences and the "wrong schema" case.
IMPLEMENT_SERIAL(CTestPoint, CObject, 1)

class ArchiveTest : public TempWorkFolder
{
protected:
    std::string Hex(const std::string& bytes)
    {
        std::string out;
        // Room for two digits, a space and the terminator. The loop variable is unsigned so that
        // bytes from 0x80 up are not sign-extended and printed with extra digits.
        char buf[4];
        for (unsigned char c : bytes) {
            snprintf(buf, sizeof buf, "%02X ", c);
            out += buf;
        }
        if (!out.empty())
            out.pop_back();
        return out;
    }
    std::string Store(const std::function<void(CArchive&)>& write, int bufSize = 4096)
    {
        CFile f(u"a.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, bufSize);
        write(ar);
        // The archive is buffered and writes through f, so it has to be closed before the file,
        // and both before the bytes are read back.
        ar.Close();
        f.Close();
        return ReadBytes(PathOf("a.bin"));
    }
    void Load(const std::string& bytes, const std::function<void(CArchive&)>& read, int bufSize = 4096)
    {
        WriteBytes(PathOf("a.bin"), bytes);
        CFile f(u"a.bin", CFile::modeRead);
        CArchive ar(&f, CArchive::load, bufSize);
        read(ar);
        ar.Close();
    }
    // Returns the cause of the CArchiveException thrown while loading, or -1 if nothing was
    // thrown. The cause is copied first because the exception object must not be used after
    // Delete.
    int LoadFails(const std::string& bytes, const std::function<void(CArchive&)>& read)
    {
        try {
            Load(bytes, read);
        } catch (CArchiveException* e) {
            int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    }
};

} // namespace

TEST_F(ArchiveTest, ExactBytesOfEachType)
{
    struct Case
    {
        const char* what;
        std::function<void(CArchive&)> write;
        // The expected file content, low byte first. A wide string is the marker FF FE FF, a count
        // of characters and two bytes for each, so u"a中" has count 02 and four bytes of text; a
        // narrow string has no marker. WriteCount stores a WORD, but 0x10000 becomes FF FF
        // followed by a DWORD.
        const char* hex;
    } cases[] = {
        {"BYTE", [](CArchive& ar) { ar << BYTE(0x12); }, "12"},
        {"WORD", [](CArchive& ar) { ar << WORD(0x1234); }, "34 12"},
        {"int", [](CArchive& ar) { ar << int(-2); }, "FE FF FF FF"},
        {"LONG", [](CArchive& ar) { ar << LONG(0x01020304); }, "04 03 02 01"},
        {"DWORD", [](CArchive& ar) { ar << DWORD(0xA1B2C3D4); }, "D4 C3 B2 A1"},
        {"LONGLONG", [](CArchive& ar) { ar << LONGLONG(-1); }, "FF FF FF FF FF FF FF FF"},
        {"ULONGLONG", [](CArchive& ar) { ar << ULONGLONG(0x0102030405060708); }, "08 07 06 05 04 03 02 01"},
        {"short", [](CArchive& ar) { ar << short(-2); }, "FE FF"},
        {"char", [](CArchive& ar) { ar << char('A'); }, "41"},
        {"bool", [](CArchive& ar) { ar << true << false; }, "01 00"},
        {"WCHAR", [](CArchive& ar) { ar << char16_t(u'中'); }, "2D 4E"},
        {"float", [](CArchive& ar) { ar << 1.0f; }, "00 00 80 3F"},
        {"double", [](CArchive& ar) { ar << 1.0; }, "00 00 00 00 00 00 F0 3F"},
        {"CTime", [](CArchive& ar) { ar << CTime(0x0102030405); }, "05 04 03 02 01 00 00 00"},
        {"CString", [](CArchive& ar) { ar << CString(u"a中"); }, "FF FE FF 02 61 00 2D 4E"},
        {"empty CString", [](CArchive& ar) { ar << CString(); }, "FF FE FF 00"},
        {"literal", [](CArchive& ar) { ar << u"ab"; }, "FF FE FF 02 61 00 62 00"},
        {"CStringA", [](CArchive& ar) { ar << CStringA("ab"); }, "02 61 62"},
        {"count", [](CArchive& ar) { ar.WriteCount(5); }, "05 00"},
        {"big count", [](CArchive& ar) { ar.WriteCount(0x10000); }, "FF FF 00 00 01 00"},
        {"null object", [](CArchive& ar) { ar << static_cast<CObject*>(nullptr); }, "00 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Store(c.write)), c.hex) << c.what;

    // Long lengths: a WORD after 0xFF from 255 characters, a DWORD after 0xFFFF from 0xFFFE.
    std::string s = Store([](CArchive& ar) { ar << CString(u'x', 300); });
    // 300 is 0x012C, stored as 2C 01. The header is the 3-byte marker, one FF and the WORD, 6
    // bytes in all, and 300 characters take 600 bytes.
    EXPECT_EQ(Hex(s.substr(0, 6)), "FF FE FF FF 2C 01");
    EXPECT_EQ(s.size(), 6u + 600u);
    s = Store([](CArchive& ar) { ar << CString(u'y', 0xFFFE); });
    // 0xFFFE is the first length in the DWORD form: 3 marker bytes, FF, FF FF and 4 length bytes
    // make 10.
    EXPECT_EQ(Hex(s.substr(0, 10)), "FF FE FF FF FF FF FE FF 00 00");
    EXPECT_EQ(s.size(), 10u + 2u * 0xFFFE);
    s = Store([](CArchive& ar) { ar << CStringA(std::string(0xFFFD, 'z').c_str()); });
    // 0xFFFD is the last length that still fits the WORD form, so just FF and FD FF come before
    // the text.
    EXPECT_EQ(Hex(s.substr(0, 3)), "FF FD FF");
}

TEST_F(ArchiveTest, RoundTripsAndNarrowStrings)
{
    // 70000 characters need the DWORD length form, and their 140000 bytes have to pass through the
    // 128-byte buffer used below in many pieces.
    CString longText(u'长', 70000);
    std::string bytes = Store(
        [&](CArchive& ar) {
            ar << BYTE(1) << WORD(2) << int(-3) << DWORD(4) << LONGLONG(-5) << ULONGLONG(6) << short(-7) << char('8')
               << true << 9.5f << 10.25 << CTime(1700000000) << CString(u"文字") << longText << CStringA("gbk");
            ar.WriteCount(70000);
            ar.Write("raw", 3);
        },
        128);
    Load(
        bytes,
        [&](CArchive& ar) {
            BYTE b;
            WORD w;
            int i;
            DWORD d;
            LONGLONG ll;
            ULONGLONG ull;
            short sh;
            char c;
            bool flag;
            float f;
            double db;
            CTime t;
            CString s1, s2;
            CStringA a;
            // The values carry no type tags, so the order and types here must match the writing
            // callback exactly.
            ar >> b >> w >> i >> d >> ll >> ull >> sh >> c >> flag >> f >> db >> t >> s1 >> s2 >> a;
            EXPECT_EQ(b, 1);
            EXPECT_EQ(w, 2);
            EXPECT_EQ(i, -3);
            EXPECT_EQ(d, 4u);
            EXPECT_EQ(ll, -5);
            EXPECT_EQ(ull, 6u);
            EXPECT_EQ(sh, -7);
            EXPECT_EQ(c, '8');
            EXPECT_TRUE(flag);
            EXPECT_EQ(f, 9.5f);
            EXPECT_EQ(db, 10.25);
            EXPECT_EQ(t.GetTime(), 1700000000);
            EXPECT_EQ(s1, CString(u"文字"));
            EXPECT_EQ(s2, longText);
            EXPECT_EQ(a, CStringA("gbk"));
            EXPECT_EQ(ar.ReadCount(), 70000u);
            char raw[8] = {};
            // Only 3 bytes are left, and Read reports a short count instead of throwing as >>
            // does. The zeroed buffer supplies the terminator for the string comparison.
            EXPECT_EQ(ar.Read(raw, 8), 3u);
            EXPECT_STREQ(raw, "raw");
        },
        128);

    // A narrow string (no marker, GBK bytes) read into a CString, and a wide one into a CStringA.
    Load("\x04\xD6\xD0\xCE\xC4" + std::string("\xFF\x2C\x01") + std::string(300, 'x') +
             std::string("\xFF\xFE\xFF\x01\x2D\x4E", 6),
         [](CArchive& ar) {
             // The first string has the byte count 4, which gives two characters after conversion
             // from GBK. The second has 300 as FF 2C 01. The third is wide, one character 2D 4E,
             // and becomes the two GBK bytes D6 D0.
             CString s, longNarrow;
             CStringA a;
             ar >> s >> longNarrow >> a;
             EXPECT_EQ(s, CString(u"中文"));
             EXPECT_EQ(longNarrow, CString(u'x', 300));
             EXPECT_EQ(a, CStringA("\xD6\xD0"));
         });
}

TEST_F(ArchiveTest, ObjectsClassesAndReferences)
{
    CTestPoint a, b;
    a.x = 7;
    b.x = 8;
    a.next = &b;
    b.next = &a; // a cycle: the second meeting is a reference
    std::string bytes = Store([&](CArchive& ar) {
        ar << &a;
        ar << &b;
        ar << static_cast<CObject*>(nullptr);
    });
    // a: new class (schema 1, "CTestPoint"), x, then b: class index 1, x, then a by index 2;
    // then b again by its index 3, then null.
    EXPECT_EQ(Hex(bytes), "FF FF 01 00 0A 00 43 54 65 73 74 50 6F 69 6E 74 07 00 00 00 "
                          "01 80 08 00 00 00 02 00 03 00 00 00");
    Load(bytes, [](CArchive& ar) {
        CTestPoint* p = nullptr;
        CTestPoint* q = nullptr;
        // Starts as a non-null value, so the check below passes only if loading really writes the
        // null.
        CObject* n = reinterpret_cast<CObject*>(1);
        ar >> p >> q >> n;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, 7);
        EXPECT_EQ(q, p->next);
        EXPECT_EQ(q->x, 8);
        // While b is being read, its reference to a is met before a's own Serialize has returned.
        // Loading therefore has to give an object its index before reading its members.
        EXPECT_EQ(q->next, p);
        EXPECT_EQ(n, nullptr);
        delete p;
        delete q;
    });
}

TEST_F(ArchiveTest, DamagedInputThrows)
{
    struct Case
    {
        const char* what;
        // Strings with zero bytes are built with an explicit length, since construction from a
        // plain literal would stop at the first zero.
        std::string bytes;
        std::function<void(CArchive&)> read;
        int cause;
    } cases[] = {
        {"short int", "\x01\x02",
         [](CArchive& ar) {
             int i;
             ar >> i;
         },
         CArchiveException::endOfFile},
        {"string longer than the file", std::string("\xFF\xFE\xFF\xFF\xFF\xFF\x00\x00\x00\x10", 10),
         [](CArchive& ar) {
             // The DWORD length claims 0x10000000 characters, but the file ends right after it.
             CString s;
             ar >> s;
         },
         CArchiveException::endOfFile},
        {"narrow string cut",
         "\x05"
         "ab",
         [](CArchive& ar) {
             CString s;
             ar >> s;
         },
         CArchiveException::endOfFile},
        {"unknown class",
         std::string("\xFF\xFF\x01\x00\x03\x00"
                     "CXx",
                     9),
         [](CArchive& ar) {
             CObject* p;
             ar >> p;
         },
         CArchiveException::badClass},
        {"wrong schema",
         std::string("\xFF\xFF\x02\x00\x0A\x00"
                     "CTestPoint",
                     16),
         [](CArchive& ar) {
             // The name is that of a known class, but the stored schema is 2 while the class was
             // declared with 1.
             CObject* p;
             ar >> p;
         },
         CArchiveException::badSchema},
        {"reference to nothing", std::string("\x05\x00", 2),
         [](CArchive& ar) {
             // Index 5 is asked for before anything has been loaded.
             CObject* p;
             ar >> p;
         },
         CArchiveException::badIndex},
        {"class reference to nothing", std::string("\x03\x80", 2),
         [](CArchive& ar) {
             // The WORD is 0x8003: the high bit marks a class reference, here to index 3, and no
             // class has been read.
             CObject* p;
             ar >> p;
         },
         CArchiveException::badIndex},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadFails(c.bytes, c.read), c.cause) << c.what;

    // A loading archive refuses to store.
    EXPECT_EQ(LoadFails("", [](CArchive& ar) { ar << 1; }), CArchiveException::readOnly);
}

TEST_F(ArchiveTest, LoadingGivesBackWhatItReadAhead)
{
    WriteBytes(PathOf("a.bin"), std::string("\x01\x00\x00\x00tail", 8));
    CFile f(u"a.bin", CFile::modeRead);
    {
        // The buffer is larger than the 8-byte file, so the archive can read past the int. There
        // is no Close call here: leaving the block must be enough to move f back to position 4,
        // just after the value used.
        CArchive ar(&f, CArchive::load, 512);
        int i;
        ar >> i;
        EXPECT_EQ(i, 1);
    }
    EXPECT_EQ(f.GetPosition(), 4u);
    char tail[5] = {};
    EXPECT_EQ(f.Read(tail, 4), 4u);
    EXPECT_STREQ(tail, "tail");
}

TEST_F(ArchiveTest, ElementsOfContainers)
{
    DWORD values[3] = {1, 2, 0xFFFFFFFF};
    CString texts[2] = {u"a", u"中"};
    std::string bytes = Store([&](CArchive& ar) {
        SerializeElements(ar, values, 3);
        SerializeElements(ar, texts, 2);
    });
    // SerializeElements writes no count: three DWORDs take 12 bytes and the strings follow at
    // once. The reader must pass the same counts.
    EXPECT_EQ(Hex(bytes), "01 00 00 00 02 00 00 00 FF FF FF FF FF FE FF 01 61 00 FF FE FF 01 2D 4E");
    Load(bytes, [](CArchive& ar) {
        DWORD v[3];
        CString t[2];
        SerializeElements(ar, v, 3);
        SerializeElements(ar, t, 2);
        EXPECT_EQ(v[2], 0xFFFFFFFFu);
        EXPECT_EQ(t[1], CString(u"中"));
    });
}
