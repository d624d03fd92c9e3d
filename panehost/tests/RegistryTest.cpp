// The unit registry and the frame document's own rules: classes found by GUID (the first
// registration wins; a class of the test program is created by the library), unit ids in
// parameter texts, index errors, strict hit tests, the copy an opened frame takes, the archive
// form; and the default helper's placement by rates (a table).
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "testing/TempFolder.h"

using namespace unittest;

namespace {

// Adds nothing to TestUnit but a runtime class of its own, which lets the registry tests tell
// which of two classes with one GUID was found.
class OtherUnit : public TestUnit
{
    DECLARE_DYNCREATE(OtherUnit)
};
IMPLEMENT_DYNCREATE(OtherUnit, TestUnit)

TEST(UnitRegistry, FirstRegistrationWinsAndClassesCrossLibraries)
{
    RegisterTestClasses();
    OtherUnit other; // same GUID as TestUnit
    // The argument comes back even when its GUID is already taken, so the result doesn't tell
    // whether the registration counted; the lookup by GUID below does.
    EXPECT_EQ(CPanehostDoc::RegisterBaseWnd(&other), &other);
    EXPECT_EQ(CPanehostDoc::RegisterBaseWnd(nullptr), nullptr);
    EXPECT_EQ(CPanehostDoc::GetRCBaseUnit(kTestUnitGuid), RUNTIME_CLASS(TestUnit));
    EXPECT_EQ(CPanehostDoc::GetRCHelper(kRecordingHelperGuid), RUNTIME_CLASS(RecordingHelper));
    EXPECT_EQ(CPanehostDoc::GetRCBaseUnit(GUID_NULL), nullptr);
    EXPECT_EQ(CPanehostDoc::GetGuid(0), kTestUnitGuid);

    // The GUID is the key, not the class: OtherUnit lost under TestUnit's GUID but is found under
    // this new one.
    GUID g = {0x33333333, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    CRuntimeClass* cls = RUNTIME_CLASS(OtherUnit);
    EXPECT_EQ(CPanehostDoc::Initialize(&g, &cls, 1, nullptr, nullptr, 0), 1);
    EXPECT_EQ(CPanehostDoc::GetRCBaseUnit(g), RUNTIME_CLASS(OtherUnit));

    bool thrown = false;
    try {
        // An index far past the registered classes must throw. The exception arrives as a pointer,
        // and the catcher frees it with Delete.
        CPanehostDoc::GetGuid(100000);
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(UnitRegistry, UnitIdsInParameterTexts)
{
    // -1 means that no ID key is there, 0 that the key is there without a number, as in "ID=x" and
    // a bare "ID". The key is matched in capitals only, the closing semicolon may be missing, and
    // the first of two IDs wins.
    struct Case
    {
        const char16_t* param;
        int id;
    } cases[] = {{u"CODE=600000;ID=12;", 12},
                 {u"LOCKCODE=1;", -1},
                 {u"ID=x", 0},
                 {u"", -1},
                 {u"ID", 0},
                 {u"id=4;", -1},
                 {u"A=1;ID=7", 7},
                 {u"ID=3;ID=4;", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseUnitId(CString(c.param)), c.id) << (const char*)CStringA(c.param);
}

using DocumentTest = LayoutFixture;

TEST_F(DocumentTest, QueriesIndexErrorsAndStrictHits)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    CPanehostDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(std::string(CStringA(doc->GetCurrentStyleName())), "a");
    EXPECT_TRUE(doc->FindCaption(CString(u"A")));
    EXPECT_FALSE(doc->FindCaption(CString(u"x")));
    // True only for CInvalidArgException, which it also frees; any other exception passes through
    // and fails the test.
    auto throws = [](auto f) {
        try {
            f();
        } catch (CInvalidArgException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    // Frame A shows three units, so 3 is one past the last index. The cache is empty, so even 0 is
    // out of range there. The last check, with a valid index, shows that the lambda can also
    // answer false.
    EXPECT_TRUE(throws([&] { doc->GetBaseUnitWnd(3); }));
    EXPECT_TRUE(throws([&] { doc->GetBaseUnitInfo(-1); }));
    EXPECT_TRUE(throws([&] { doc->GetWndCache(0); }));
    EXPECT_TRUE(throws([&] { doc->ChangeStyle(5, false); }));
    EXPECT_FALSE(throws([&] { doc->GetBaseUnitWnd(0); }));

    const CBaseUnitInfo* r = Unit("Chart")->GetBaseUnitInfo();
    // One pixel inside the left and top edges hits the chart; a point with x equal to m_nX belongs
    // to no unit.
    EXPECT_EQ(doc->GetBaseUnitWnd(CPoint(r->m_nX + 1, r->m_nY + 1)), Unit("Chart"));
    EXPECT_EQ(doc->GetBaseUnitWnd(CPoint(r->m_nX, r->m_nY + 1)), nullptr); // on the left edge
    EXPECT_EQ(doc->GetBaseUnitWnd(u"Chart"), Unit("Chart"));
    // This lookup respects case, unlike FindBaseUnitWnd2 in the next test, which finds X when
    // asked for x.
    EXPECT_EQ(doc->GetBaseUnitWnd(u"chart"), nullptr);

    // An index error inside a message handler ends that message only.
    doc->SetCurrentStyleIndex(9);
    EXPECT_EQ(ActiveView()->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5)), 0);
    // A valid index again before the fixture takes the frame down.
    doc->SetCurrentStyleIndex(0);
}

TEST_F(DocumentTest, UnitsMadeForAFrameNotYetOpenMoveInWithIt)
{
    // A global unit asks for a unit of frame B before B is open.
    CBaseUnitWnd* ticker = main->FindGlobalBaseUnitWnd(u"Ticker");
    // The unit is created on request and waits in B's window cache, which is why the second
    // request returns the same pointer and the cache count is 1.
    CBaseUnitWnd* made = ticker->FindBaseUnitWnd2(CString(u"B"), CString(u"x"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), CString(u"X"));
    EXPECT_EQ(ticker->FindBaseUnitWnd2(CString(u"B"), CString(u"X")), made); // the same, from the cache
    EXPECT_EQ(ticker->FindBaseUnitWnd2(CString(u"Nope"), CString(u"x")), nullptr);
    EXPECT_EQ(main->FindPanehostDoc(CString(u"B"))->GetWndCacheCount(), 1);

    main->OnPanehostOpen(u"B");
    // Opening B takes the waiting window instead of creating a second X: it moves under the view,
    // is shown, and leaves the cache empty.
    EXPECT_EQ(Unit("X"), made);
    EXPECT_EQ(made->GetParent(), ActiveView());
    EXPECT_TRUE(made->IsWindowVisible());
    EXPECT_EQ(main->FindPanehostDoc(CString(u"B"))->GetWndCacheCount(), 0);
}

TEST_F(DocumentTest, NotificationsReachTheHelper)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    // Opening the frame writes entries of its own, so they are dropped before the notification.
    Journal().clear();
    Unit("List")->Notify(1, 42);
    EXPECT_EQ(Journal(), (std::vector<std::string> {"helper:notify1:42"}));
}

using DocumentArchive = TempWorkFolder;

TEST_F(DocumentArchive, NamesRecordsStylesAndTheCurrentStyle)
{
    RegisterTestClasses();
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    ASSERT_TRUE(CPanehostWnd::LoadDoc(CString {CStringA(StandardLayout().c_str())}, frames, globals));
    // Style 1 instead of the first one, so that the check after loading can tell a restored index
    // from a plain 0.
    frames[2]->SetCurrentStyleIndex(1);
    {
        CFile f(u"doc.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        frames[2]->Serialize(ar);
    }
    CPanehostDoc back;
    {
        CFile f(u"doc.bin", CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.GetName(), CString(u"B"));
    EXPECT_EQ(back.GetBaseUnitInfoCount(), 3);
    EXPECT_EQ(back.GetStyleCount(), 2);
    EXPECT_EQ(back.GetCurrentStyle(), 1);
    // Compares pointers: the loaded style must refer to the record in the document's own list, not
    // to an equal copy of it.
    EXPECT_EQ(back.GetStyle(1)->m_arrUnits[1], back.GetBaseUnitInfo(u"Z"));
    back.Clear();
    // The frames and global records that LoadDoc filled in are freed here by the test; back lives
    // on the stack and is only cleared.
    for (INT_PTR i = 0; i < frames.GetCount(); ++i) {
        frames[i]->Clear();
        delete frames[i];
    }
    for (INT_PTR i = 0; i < globals.GetCount(); ++i)
        delete globals[i];
}

// Makes the two placement methods callable from the test.
class RateHelper : public CPanehostHelper
{
public:
    using CPanehostHelper::CalcRectByRate;
    using CPanehostHelper::PlaceByRate;
};

TEST(HelperPlacement, UnitsByRatesAndLimits)
{
    // Edges are area origin plus rate times area size, cut to whole pixels: 0.5 of 1001 gives 500,
    // and 0.5 in the area from 10 to 210 gives 110. Limits then move the right or lower edge: a
    // width of 500 with maximum 300 ends at 300, and 100 with minimum 400 ends at 400. A maximum
    // of 0 sets no limit.
    struct Case
    {
        const char* what;
        double l, t, r, b;
        int border, wMin, wMax, hMin, hMax;
        CRect area, expected;
    } cases[] = {
        {"left half of 1001", 0, 0, 0.5, 1, 1, 0, 10000, 0, 10000, {0, 0, 1001, 600}, {0, 0, 500, 600}},
        {"offset area", 0.5, 0.5, 1, 1, 1, 0, 10000, 0, 10000, {10, 20, 210, 220}, {110, 120, 210, 220}},
        {"width max", 0, 0, 0.5, 1, 1, 0, 300, 0, 10000, {0, 0, 1000, 600}, {0, 0, 300, 600}},
        {"width min", 0, 0, 0.1, 1, 1, 400, 10000, 0, 10000, {0, 0, 1000, 600}, {0, 0, 400, 600}},
        {"height max and min", 0, 0, 1, 0.5, 1, 0, 10000, 0, 100, {0, 0, 400, 600}, {0, 0, 400, 100}},
        {"limits of 0 ignored", 0, 0, 0.5, 0.5, 1, 0, 0, 0, 0, {0, 0, 400, 600}, {0, 0, 200, 300}},
        {"border style 0 stays", 0, 0, 1, 1, 0, 0, 10000, 0, 10000, {0, 0, 400, 600}, {7, 8, 17, 18}},
        {"border style 2 stays", 0, 0, 1, 1, 2, 0, 10000, 0, 10000, {0, 0, 400, 600}, {7, 8, 17, 18}},
    };
    Host host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedUnit u(&host, u"U", c.wMin, c.wMax, c.hMin, c.hMax);
        CBaseUnitInfo* info = u.info.get();
        info->m_dLeftRate = c.l, info->m_dTopRate = c.t, info->m_dRightRate = c.r, info->m_dBottomRate = c.b;
        info->m_nBorderStyle = c.border;
        // Starts from a rectangle that no placed row expects; the rows with border styles 0 and 2
        // must still show it afterwards, as 7, 8, 17, 18.
        u.unit->MoveWindow(7, 8, 10, 10);
        RateHelper helper;
        RECT area = c.area;
        helper.PlaceByRate(u.unit, area);
        EXPECT_EQ(u.Rect(), c.expected);
    }
    // The calculation alone needs no window, just a record and an area: 0.333 of 1000 gives a
    // right edge of 333.
    CBaseUnitInfo info;
    info.m_dRightRate = 0.333;
    info.m_dBottomRate = 1;
    RECT area = {0, 0, 1000, 10};
    CRect out;
    RateHelper().CalcRectByRate(&info, &area, out);
    EXPECT_EQ(out, CRect(0, 0, 333, 10));
}

} // namespace
