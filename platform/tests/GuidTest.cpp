/*
 * Turns a fixed GUID into text and back, once through the Qv functions and once through
 * StringFromGUID2 and CLSIDFromString, and checks which spellings are taken. A second test makes a
 * hundred new GUIDs and puts them in a hash set and an ordered set, so that both hashing and
 * ordering must tell them apart.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "platform/Conversions.h"
#include "platform/Guid.h"

namespace {

const GUID kBaseUnit = {0x6863074A, 0xE996, 0x4D17, {0xA3, 0xAF, 0x7F, 0xA2, 0xD0, 0x93, 0x54, 0x1B}};

TEST(Guid, TextRoundTrip)
{
    EXPECT_EQ(QvGuidToString(kBaseUnit), u"6863074A-E996-4D17-A3AF-7FA2D093541B");
    EXPECT_EQ(QvGuidToString(kBaseUnit, true), u"{6863074A-E996-4D17-A3AF-7FA2D093541B}");
    const char16_t* accepted[] = {u"6863074A-E996-4D17-A3AF-7FA2D093541B", u"6863074a-e996-4d17-a3af-7fa2d093541b",
                                  u"{6863074A-E996-4D17-A3AF-7FA2D093541B}"};
    for (const char16_t* t : accepted) {
        GUID g = GUID_NULL;
        EXPECT_TRUE(QvGuidFromString(t, &g)) << QvToUtf8(t);
        EXPECT_EQ(g, kBaseUnit);
    }
    const char16_t* refused[] = {u"6863074A-E996-4D17-A3AF-7FA2D093541",
                                 u"6863074A-E996-4D17-A3AF-7FA2D093541BX",
                                 u"6863074AE996-4D17-A3AF-7FA2D093541B0",
                                 u"{6863074A-E996-4D17-A3AF-7FA2D093541B",
                                 u"6863074G-E996-4D17-A3AF-7FA2D093541B",
                                 u"",
                                 u"{}"};
    for (const char16_t* t : refused) {
        // Starts as a real value, so the check below shows that a refused text leaves the output
        // untouched.
        GUID g = kBaseUnit;
        EXPECT_FALSE(QvGuidFromString(t, &g)) << QvToUtf8(t);
        EXPECT_EQ(g, kBaseUnit);
    }
    // 36 characters, two braces and the terminator make 39; with room for 38 the call returns 0.
    WCHAR buf[39];
    EXPECT_EQ(StringFromGUID2(kBaseUnit, buf, 39), 39);
    GUID back;
    EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
    EXPECT_EQ(back, kBaseUnit);
    EXPECT_EQ(StringFromGUID2(kBaseUnit, buf, 38), 0);
    // CLSIDFromString needs the braces, while QvGuidFromString takes the text with or without
    // them.
    EXPECT_EQ(CLSIDFromString(u"6863074A-E996-4D17-A3AF-7FA2D093541B", &back), CO_E_CLASSSTRING);
}

TEST(Guid, NewGuidsAreDistinctVersion4)
{
    std::unordered_set<GUID> seen;
    std::set<GUID> ordered;
    for (int i = 0; i < 100; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(g);
        ordered.insert(g);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(ordered.size(), 100u);
    EXPECT_TRUE(IsEqualGUID(kBaseUnit, kBaseUnit));
    EXPECT_FALSE(IsEqualGUID(kBaseUnit, GUID_NULL));
}

} // namespace
