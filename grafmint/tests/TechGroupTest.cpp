// The indicator groups and TechGroup.dat: the file's bytes, round trips, files that end early or
// carry damaged counts (the program must still start with no group), and a save that fails
// without losing the groups saved before.
#include <gtest/gtest.h>

#include <filesystem>

#include "ChartFixtures.h"
#include "grafmint/TechGroup.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "testing/FileSizeLimit.h"

namespace {

// Saves CTechGroup objects to TechGroup.dat and checks the bytes, what Load makes of sound and
// damaged files, and what is left after a save that fails. A file nests groups, panes and items,
// with a count ahead of each level, and begins with the index of the current group. Load replaces
// the groups only when the whole file could be read. The last test drives the process hooks:
// attach loads the file into the global group object, and detach saves it only if its change flag
// is set.
class TechGroupTest : public TempWorkFolder
{
protected:
    // The reserved field gets a value other than 0 so that the round trip can show it is left out
    // of the file. Colour i is i in all three bytes, so the last one, 20, is 0x141414.
    static CTechGroup::TECH_ITEM Item(DWORD code, LONG p0)
    {
        CTechGroup::TECH_ITEM item {};
        item.param.dwATT = code;
        item.param.lParam[0] = p0;
        item.param.dValue[9] = 0.5;
        for (int i = 0; i < 21; ++i)
            item.dwColor[i] = 0x010101u * DWORD(i);
        item.dwReserved = 77;
        return item;
    }
    // Groups and pane lists are created with new and handed over as plain pointers. Note and time
    // are fixed, because the layout and damage tests count on their exact bytes.
    static void AddGroup(CTechGroup& g, const char16_t* name, std::vector<std::vector<CTechGroup::TECH_ITEM>> panes)
    {
        auto* group = new CTechGroup::TECH_GROUP_ITEM;
        group->strName = name;
        group->strNote = u"备注";
        group->time = CTime(1700000000);
        for (auto& items : panes) {
            auto* list = new CArray<CTechGroup::TECH_ITEM, CTechGroup::TECH_ITEM>;
            for (auto& it : items)
                list->Add(it);
            group->arrPanes.Add(list);
        }
        g.m_arrGroups.Add(group);
    }
    template <class T> static std::string Bytes(const T& v)
    {
        return std::string(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

TEST_F(TechGroupTest, GroupsRoundTripWithTheirPanesItemsAndEmptyPanes)
{
    CTechGroup g;
    g.m_nCurGroup = 1;
    AddGroup(g, u"短线", {{Item(10, 0), Item(2, 5)}, {Item(11, 5)}, {Item(12, 12)}});
    // A group without panes has to survive as a group of its own, with a pane count of 0.
    AddGroup(g, u"空组", {});
    ASSERT_TRUE(g.Save(WinPath() + u"\\TechGroup.dat"));
    // No file with the .tmp ending may be left once a save has succeeded.
    EXPECT_FALSE(Exists(PathOf("TechGroup.dat.tmp")));

    CTechGroup h;
    ASSERT_TRUE(h.Load(WinPath() + u"\\TechGroup.dat"));
    EXPECT_EQ(h.m_nCurGroup, 1);
    ASSERT_EQ(h.m_arrGroups.GetSize(), 2);
    CTechGroup::TECH_GROUP_ITEM* a = h.m_arrGroups[0];
    EXPECT_EQ(a->strName, CString(u"短线"));
    EXPECT_EQ(a->strNote, CString(u"备注"));
    EXPECT_EQ(a->time.GetTime(), 1700000000);
    ASSERT_EQ(a->arrPanes.GetSize(), 3);
    ASSERT_EQ(a->arrPanes[0]->GetSize(), 2);
    const CTechGroup::TECH_ITEM& it = (*a->arrPanes[0])[1];
    EXPECT_EQ(it.param.dwATT, 2u);
    EXPECT_EQ(it.param.lParam[0], 5);
    EXPECT_EQ(it.param.dValue[9], 0.5);
    EXPECT_EQ(it.dwColor[20], 0x141414u);
    EXPECT_EQ(it.dwReserved, 0u); // not stored
    EXPECT_EQ(h.m_arrGroups[1]->arrPanes.GetSize(), 0);
}

TEST_F(TechGroupTest, FileLayoutIsTheArchiveOfHeadGroupsPanesAndItems)
{
    CTechGroup g;
    g.m_nCurGroup = 3;
    AddGroup(g, u"A", {{Item(12, 12)}});
    ASSERT_TRUE(g.Save(u"TechGroup.dat"));
    std::string want = Bytes(int32_t(3)) + Bytes(int32_t(1));
    // A string is stored as FF FE FF, its length in characters and then UTF-16 with the low byte
    // first, as MFC archives do it. The lengths given to std::string are needed because the text
    // contains zero bytes.
    want += std::string("\xFF\xFE\xFF\x01", 4) + std::string("A\0", 2);              // name
    want += std::string("\xFF\xFE\xFF\x02", 4) + std::string("\x07\x59\xE8\x6C", 4); // "备注"
    // The time takes eight bytes; after it come the pane count and the item count of the only
    // pane.
    want += Bytes(int64_t(1700000000)) + Bytes(int32_t(1)) + Bytes(int32_t(1));
    want += Bytes(int32_t(12));
    for (int i = 0; i < 10; ++i)
        want += Bytes(int32_t(i == 0 ? 12 : 0)) + Bytes(i == 9 ? 0.5 : 0.0);
    // The item ends with its 21 colours, so it takes 4 + 10 x 12 + 84 = 208 bytes.
    for (int i = 0; i < 21; ++i)
        want += Bytes(uint32_t(0x010101u * i));
    EXPECT_EQ(ReadBytes(PathOf("TechGroup.dat")), want);
}

TEST_F(TechGroupTest, AHeadWithoutGroupsKeepsTheCurrentIndex)
{
    WriteBytes(PathOf("TechGroup.dat"), Bytes(int32_t(4)) + Bytes(int32_t(0)));
    CTechGroup g;
    ASSERT_TRUE(g.Load(u"TechGroup.dat"));
    // The index is kept as it stands, although there is no group it could point to.
    EXPECT_EQ(g.m_nCurGroup, 4);
    EXPECT_EQ(g.m_arrGroups.GetSize(), 0);
    // Saving after every group was deleted writes the head only.
    ASSERT_TRUE(g.Save(u"TechGroup.dat"));
    EXPECT_EQ(ReadBytes(PathOf("TechGroup.dat")), Bytes(int32_t(4)) + Bytes(int32_t(0)));
}

TEST_F(TechGroupTest, DamagedFilesLeaveNoGroupAndTheProgramStarts)
{
    CTechGroup g;
    AddGroup(g, u"短线", {{Item(10, 0), Item(2, 5)}, {Item(11, 5)}});
    ASSERT_TRUE(g.Save(u"TechGroup.dat"));
    const std::string good = ReadBytes(PathOf("TechGroup.dat"));
    // Returns a copy of the sound file with four bytes overwritten at the given offset, so every
    // case starts from the same bytes.
    auto with = [&](size_t at, int32_t v) {
        std::string s = good;
        memcpy(&s[at], &v, 4);
        return s;
    };
    // This comes to 32: each two-character string takes four bytes of marker and length and four
    // of text. The item count of the first pane follows at 36, and the group count lies at 4 in
    // the head.
    const size_t paneCountAt = 8 + 4 + 4 + 4 + 4 + 8; // head, "短线", "备注", time
    // The last row keeps the head and the string marker and then puts FF where the length was,
    // which in an MFC archive means that a 16-bit length follows: 7FFF, or 32767 characters.
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ends inside an item", good.substr(0, good.size() - 10)},
        {"ends after the head", good.substr(0, 8)},
        {"a billion groups", with(4, 1'000'000'000)},
        {"a million panes", with(paneCountAt, 1'000'000)},
        {"a million items", with(paneCountAt + 4, 1'000'000)},
        {"a string longer than the file", good.substr(0, 11) + std::string("\xFF\xFF\x7F", 3) + good.substr(14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(PathOf("TechGroup.dat"), c.bytes);
        CTechGroup h;
        // The object already has a group, so the checks can tell a refused file from one that was
        // loaded in part.
        AddGroup(h, u"kept", {});
        EXPECT_FALSE(h.Load(u"TechGroup.dat"));
        ASSERT_EQ(h.m_arrGroups.GetSize(), 1); // nothing half-read replaces what was there
        EXPECT_EQ(h.m_arrGroups[0]->strName, CString(u"kept"));
    }
}

TEST_F(TechGroupTest, AFailedSaveKeepsTheOldFile)
{
    CTechGroup g;
    AddGroup(g, u"旧", {{Item(12, 12)}});
    ASSERT_TRUE(g.Save(u"TechGroup.dat"));
    const std::string old = ReadBytes(PathOf("TechGroup.dat"));
    g.SetChangeFlag(true);
    AddGroup(g, u"新", {});
    {
        // The limit is the exact size of the old file. With a second group the new one is longer,
        // so the write fails before it is complete.
        qvtest::FileSizeLimit full(old.size()); // the new groups do not fit
        EXPECT_FALSE(g.Save(u"TechGroup.dat"));
    }
    // The flag has to survive the failure, because detach goes by it when deciding whether to
    // save.
    EXPECT_TRUE(g.GetChangeFlag());
    EXPECT_EQ(ReadBytes(PathOf("TechGroup.dat")), old);
}

TEST_F(TechGroupTest, AttachReadsAndDetachSavesOnlyChangedGroups)
{
    // The library attached itself when it was loaded; the test runs the hooks again with the
    // program file in this folder.
    qv::SetModuleFileNameForTests(WinPathU16() + u"\\quotaris");
    // Ends the attach made at loading, so that the one below starts afresh and reads the file
    // written here.
    GrafmintProcessDetach();
    CTechGroup g;
    AddGroup(g, u"组", {{Item(11, 5)}});
    ASSERT_TRUE(g.Save(u"TechGroup.dat"));
    const std::string stored = ReadBytes(PathOf("TechGroup.dat"));

    GrafmintProcessAttach();
    ASSERT_NE(GetGlobalTechGroup(), nullptr);
    // The chart base class must hand out the same object, not a second copy of the groups.
    EXPECT_EQ(CDayLineBase::GetTechGroup(), GetGlobalTechGroup());
    EXPECT_EQ(GetGlobalTechGroup()->m_arrGroups.GetSize(), 1);
    // With the file removed while attached, any write by detach would bring it back and be seen.
    std::filesystem::remove(PathOf("TechGroup.dat"));
    GrafmintProcessDetach(); // unchanged: nothing written
    EXPECT_FALSE(Exists(PathOf("TechGroup.dat")));

    WriteBytes(PathOf("TechGroup.dat"), stored);
    GrafmintProcessAttach();
    GetGlobalTechGroup()->SetChangeFlag(true);
    // The array holds plain pointers and RemoveAll only drops them, so the group has to be deleted
    // first.
    delete GetGlobalTechGroup()->m_arrGroups[0];
    GetGlobalTechGroup()->m_arrGroups.RemoveAll();
    GrafmintProcessDetach();
    // An emptied set is still saved because the flag was set: index 0 and count 0, the eight bytes
    // of the head.
    EXPECT_EQ(ReadBytes(PathOf("TechGroup.dat")), Bytes(int32_t(0)) + Bytes(int32_t(0)));

    qv::SetModuleFileNameForTests(u"");
    GrafmintProcessAttach(); // as the library is while it stays loaded
}

} // namespace
