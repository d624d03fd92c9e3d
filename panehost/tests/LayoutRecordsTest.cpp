// Layout records: GUID texts (the form, any case, refusals), the partial assignment of placement
// records, their archive form, and bounded copies into split-record fields.
#include <gtest/gtest.h>

#include "panehost/LayoutRecords.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "testing/TempFolder.h"

namespace {

TEST(GuidText, ParsesTheDashedFormInAnyCase)
{
    const GUID expected = {0x6863074A, 0xE996, 0x4D17, {0xA3, 0xAF, 0x7F, 0xA2, 0xD0, 0x93, 0x54, 0x1B}};
    // The same GUID in capitals, in small letters and with blanks around it. g starts from
    // GUID_NULL on every pass, so a TRUE without a written value fails the comparison.
    for (LPCWSTR text : {u"6863074A-E996-4D17-A3AF-7FA2D093541B", u"6863074a-e996-4d17-a3af-7fa2d093541b",
                         u"\n  6863074A-E996-4D17-A3AF-7FA2D093541B  \n"}) {
        GUID g = GUID_NULL;
        EXPECT_TRUE(StringToGUID(text, g));
        EXPECT_EQ(g, expected);
    }
}

TEST(GuidText, RefusesMalformedTextsAndLeavesTheGuid)
{
    const GUID before = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // In turn: no text, a missing last group, braces, a digit too many in front or at the end, a
    // letter that is no hex digit, a blank for a dash, short groups, and more text after a blank.
    // Blanks may end a text, but nothing may follow them.
    for (LPCWSTR text : {u"", u"6863074A-E996-4D17-A3AF", u"{6863074A-E996-4D17-A3AF-7FA2D093541B}",
                         u"16863074A-E996-4D17-A3AF-7FA2D093541B", u"6863074A-E996-4D17-A3AF-7FA2D093541B0",
                         u"6863074G-E996-4D17-A3AF-7FA2D093541B", u"6863074A E996-4D17-A3AF-7FA2D093541B", u"1-2-3-4-5",
                         u"6863074A-E996-4D17-A3AF-7FA2D093541B x"}) {
        GUID g = before;
        EXPECT_FALSE(StringToGUID(text, g)) << (const char*)CStringA(text);
        EXPECT_EQ(g, before);
    }
    GUID g = before;
    EXPECT_FALSE(StringToGUID(nullptr, g));
}

// Uses values a new record doesn't have, such as border style 2 instead of 1 and limits 5 to 8
// instead of 0 and 10000, so that a field wrongly copied or skipped shows.
void Fill(CBaseUnitInfo& r)
{
    r.m_strName = u"行情";
    r.m_bGlobal = true;
    StringToGUID(u"8B7ABE7C-D4E1-43B5-BC2E-A70713BCCAA9", r.m_guid);
    r.m_nX = 1, r.m_nY = 2, r.m_nCX = 3, r.m_nCY = 4;
    r.m_dLeftRate = 0.1, r.m_dTopRate = 0.2, r.m_dRightRate = 0.3, r.m_dBottomRate = 0.4;
    r.m_nBorderStyle = 2;
    r.m_nHeightMin = 5, r.m_nHeightMax = 6, r.m_nWidthMin = 7, r.m_nWidthMax = 8;
    r.m_dRateHeight = 1.5, r.m_dRateWidth = 2.5;
}

TEST(PlacementRecord, AssignmentCopiesOnlyLimitsAndRates)
{
    CBaseUnitInfo src;
    Fill(src);
    CBaseUnitInfo dst;
    dst.m_strName = u"keep";
    dst.m_nX = 99;
    dst.m_dLeftRate = 0.9;
    dst = src;
    EXPECT_EQ(dst.m_strName, CString(u"keep"));
    EXPECT_EQ(dst.m_nX, 99);
    EXPECT_EQ(dst.m_dLeftRate, 0.9);
    // dst never set its GUID or border style, so GUID_NULL and 1 are what a new record starts
    // with.
    EXPECT_EQ(dst.m_guid, GUID_NULL);
    EXPECT_EQ(dst.m_nBorderStyle, 1);
    EXPECT_EQ(dst.m_nHeightMin, 5);
    EXPECT_EQ(dst.m_nHeightMax, 6);
    EXPECT_EQ(dst.m_nWidthMin, 7);
    EXPECT_EQ(dst.m_nWidthMax, 8);
    EXPECT_EQ(dst.m_dRateHeight, 1.5);
    EXPECT_EQ(dst.m_dRateWidth, 2.5);
}

using PlacementArchive = TempWorkFolder;

TEST_F(PlacementArchive, KeepsPlacementButNotLimits)
{
    CBaseUnitInfo src;
    Fill(src);
    {
        // ar is declared after file and so goes first at the end of the block, writing out its
        // buffer while the file is still open; the size is read only after that.
        CFile file(u"unit.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        src.Serialize(ar);
    }
    // name (0xFF, 0xFFFE marker, length byte, 2 characters) + GUID 16 + 4 ints + 4 doubles + border
    EXPECT_EQ(ReadBytes(PathOf("unit.bin")).size(), 1u + 2 + 1 + 4 + 16 + 16 + 32 + 4);
    CBaseUnitInfo back;
    {
        CFile file(u"unit.bin", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.m_strName, src.m_strName);
    EXPECT_EQ(back.m_guid, src.m_guid);
    EXPECT_EQ(back.m_nX, 1);
    EXPECT_EQ(back.m_nCY, 4);
    EXPECT_EQ(back.m_dBottomRate, 0.4);
    EXPECT_EQ(back.m_nBorderStyle, 2);
    // The global flag, the limits and the two size rates are not among the 76 bytes, so they come
    // back as in a new record.
    EXPECT_FALSE(back.m_bGlobal);
    EXPECT_EQ(back.m_nHeightMin, 0);
    EXPECT_EQ(back.m_nHeightMax, 10000);
    EXPECT_EQ(back.m_nWidthMin, 0);
    EXPECT_EQ(back.m_nWidthMax, 10000);
    EXPECT_EQ(back.m_dRateHeight, 10.0);
    EXPECT_EQ(back.m_dRateWidth, 10.0);
}

TEST(SplitRecord, TextsAreCutToTheirFields)
{
    _SPLIT_INFO s {};
    // 25 characters go in and 19 stay, followed by the zero that ends the text.
    CopySplitText(s.szName, SPLIT_TEXT_LEN, u"0123456789012345678901234");
    EXPECT_EQ(CString(s.szName), CString(u"0123456789012345678"));
    CopySplitText(s.szType, SPLIT_TEXT_LEN, u"H_LINE");
    EXPECT_EQ(CString(s.szType), CString(u"H_LINE"));
    CopySplitText(s.szLeft, SPLIT_TEXT_LEN, nullptr);
    EXPECT_EQ(s.szLeft[0], 0);
}

} // namespace
