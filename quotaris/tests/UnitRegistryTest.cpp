// Every unit class and frame helper of the program registers under the GUID the layout
// description names it by.
#include <gtest/gtest.h>

#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/Guid.h"
#include "quotaris/shell/UnitRegistry.h"
#include "quotaris/tests/AppFixture.h"

namespace {

// The lookups go through the GUIDs as the layout spells them, so changing a class's registered
// GUID fails here before a page is left with an empty slot. A new unit class needs its own row in
// the table.
TEST(UnitRegistry, EveryClassOfTheLayoutIsRegisteredUnderItsGuid)
{
    // The registrations go again after the test: later tests register their own doubles.
    struct Restore
    {
        // The mark is taken when the object is built, so it has to stand before the registering
        // call. The destructor also runs when an ASSERT below leaves the test early.
        std::pair<INT_PTR, INT_PTR> mark = UnitRegistryMark::Now();
        ~Restore() { UnitRegistryMark::Restore(mark); }
    } restore;
    EXPECT_EQ(RegisterQuotarisUnits(), kSlotCount);
    const struct
    {
        const char16_t* name;
        const char16_t* guid;
    } units[] = {
        {u"CBoardWnd", u"261E099A-E1B4-4E49-BF09-E00E6312FB5A"},
        {u"CNewsUnitWnd", u"46816708-68DA-49D8-B21E-DB425DC008C6"},
        {u"CTotalTabWndUnit", u"C71E65B2-D55D-42F8-A1B9-F4D47604F9C2"},
        {u"CTotalTabWndUnitKLine", u"27B766CD-3E34-40B8-A94B-0ADC95247355"},
        {u"CGGFXTab", u"1E508887-E92D-45DD-8E05-97E460FE33EC"},
        {u"CKLineFunctionTab", u"FD128671-BCF0-4488-8411-D226191C4453"},
        {u"CStockBarTab", u"B45EAFA0-C461-4FFB-B210-C3CB83D731FD"},
        {u"CStockCoreTab", u"FD57C003-07BB-456D-B88D-387BCBBDE8A0"},
        {u"CRtLineWnd", u"E6E7F97F-7979-4265-ACDD-4DAFE67190A8"},
        {u"CStockQuoteWnd", u"FC9F61FE-C391-44C9-99CE-D02F4D7891B2"},
        {u"CKLineWnd", u"E5AA6055-DD65-4953-B87D-DDDF8CE1EB41"},
        {u"CStockListWnd", u"B15381BB-F0D3-4D61-A9CE-96F52EF0D889"},
        {u"CStockMingXiWnd", u"5A629CBE-4206-44E5-8A08-83E8C251D25E"},
        {u"CStockFenJiaWnd", u"FC759BC0-7BD5-4528-9856-02E245A5F905"},
        {u"CStockF10Wnd", u"5230F7B2-3D1B-403D-82E2-F73981DFEEC5"},
        {u"CStockRankWnd", u"B494C493-8FFE-457E-93B8-812052D9CECA"},
        {u"CHtmlBaseUnitWnd", u"81481ED4-9912-4F57-9308-BF40552D8A92"},
        {u"CStockFenshiWnd", u"0F8E0748-77E8-4852-ACA5-A5EEDFCDE5D2"},
        {u"CStockTitleWnd", u"21B226B1-3B8E-4E58-A94D-0FE501C8642A"},
        {u"CInfoDataWnd", u"A6B602BB-0714-4EDA-AB75-0000871A96F0"},
        {u"CStockCJFXWnd", u"2FC98C21-CC4F-4D32-B989-FE4B04E7B927"},
    };
    // The lookup uses the GUID alone; the name serves just to say in a failure message which class
    // was not found.
    for (const auto& u : units) {
        GUID guid {};
        // A text that does not parse stops the test, because the lookup after it would ask for a
        // meaningless GUID.
        ASSERT_TRUE(QvGuidFromString(u.guid, &guid));
        EXPECT_NE(CPanehostDoc::GetRCBaseUnit(guid), nullptr) << QvToUtf8(u.name);
    }
    // This GUID names a frame helper and not a unit, so it is looked up through GetRCHelper and
    // kept out of the table.
    GUID multi {};
    ASSERT_TRUE(QvGuidFromString(u"609D3186-D4BD-471B-A536-0C9401F32FD7", &multi));
    EXPECT_NE(CPanehostDoc::GetRCHelper(multi), nullptr);
}

} // namespace
