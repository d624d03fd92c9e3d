/*
 * Checks how the quote manager keeps boards, stock pools and favourite folders on disk and in
 * memory. Board and pool files are written in scrambled form, loaded through mng, compared as
 * objects, then saved and unscrambled to compare the text. Favourite folders take another path,
 * through a plain ini file read and written with the profile functions. Boards made in memory
 * cover expiry, quote updates and menus. Steps inside a test build on each other: a save writes
 * what the load before it left, and the last counts depend on that save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/LogFile.h"
#include "platform/Profile.h"
#include "tickvault/BoardScrambler.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/Profile.h"
#include "tickvault/tests/TickvaultFixture.h"

// Adds the data directories and the scrambled file access to the common fixture, from which mng,
// helper and PathOf come.
class BoardStore : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        // The pool file and its backup go to Data/FinData, the favourites ini to config; the board
        // file BKData.dat lies directly in the work directory.
        std::filesystem::create_directories(PathOf("Data/FinData"));
        std::filesystem::create_directories(PathOf("config"));
    }
    // The text is taken by value because it is scrambled in place: the caller's string stays
    // readable, and the length does not change.
    void WriteScrambled(const std::string& relative, std::string text)
    {
        ScrambleBoardBytes((uint8_t*)text.data(), text.size(), kDefaultBoardScrambleKey);
        WriteBytes(PathOf(relative), text);
    }
    // Uses the same call as WriteScrambled, which works because scrambling twice with one key
    // gives the text back, as the first test below shows.
    std::string ReadUnscrambled(const std::string& relative)
    {
        std::string text = ReadBytes(PathOf(relative));
        ScrambleBoardBytes((uint8_t*)text.data(), text.size(), kDefaultBoardScrambleKey);
        return text;
    }
};

TEST(BoardScrambler, IsItsOwnInverse)
{
    std::string text = "12;2;0;name;18515.600000:23123.000001:;\r\n";
    const std::string original = text;
    ScrambleBoardBytes((uint8_t*)text.data(), text.size(), kDefaultBoardScrambleKey);
    // Without this check a scrambler that changes nothing would pass as its own inverse.
    EXPECT_NE(text, original);
    ScrambleBoardBytes((uint8_t*)text.data(), text.size(), kDefaultBoardScrambleKey);
    EXPECT_EQ(text, original);
}

TEST_F(BoardStore, BoardFileReadAndWritten)
{
    // Fields are separated by semicolons, and members inside the fifth field by colons, each as
    // market.code. Board 12 mixes the long market numbers with the short forms 1 and 0; board 13
    // has no members at all.
    WriteScrambled("BKData.dat",
                   "12;2;0;Bank;18515.600000:23123.000001:1.600001:0.000002:;\r\n"
                   "13;1;0;Region;;\r\n"
                   "10000;3;0;Screening;18515.600003:;\r\n"
                   "14;3;0;Lost"); // the last line has no line feed
    // Pool members carry two more numbers after the code, which become value1 and value2. The
    // third field, 20240304 for pool 201, is read into extra.
    WriteScrambled("Data/FinData/PoolData.dat", "201;7;20240304;Pool;18515.600000.1.2:23123.000001.3.4:;\r\n"
                                                "200;7;0;Main;18515.600005.5.6:;\r\n");
    ASSERT_TRUE(mng->LoadBanKuaiList(true));
    // Boards 12, 13 and 10000 plus pools 201 and 200 make five. Board 14 is not among them,
    // because its line is not ended.
    ASSERT_EQ(mng->m_arBanKuai.GetSize(), 5);
    EXPECT_EQ(mng->FindBkRecord(14), nullptr);
    const BANKUAIDATA* bank = mng->FindBkRecord(12);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->members.GetSize(), 4);
    EXPECT_EQ(bank->members[0].market, MARKET_SH);
    EXPECT_EQ(bank->members[1].market, MARKET_SZ);
    EXPECT_EQ(bank->members[2].market, MARKET_SH); // market 1 reads as SH
    EXPECT_EQ(bank->members[3].market, MARKET_SZ); // market 0 as SZ
    EXPECT_STREQ(bank->members[3].code, "000002");
    // This test fills no quote cache; the member is still kept, with index -1.
    EXPECT_EQ(bank->members[0].index, -1);
    EXPECT_EQ(bank->quote.id, 12);
    EXPECT_STREQ(bank->quote.name, "Bank");

    const BANKUAIDATA* pool = mng->FindBkRecord(201);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->extra, 20240304);
    // The list is chosen by pool id and not by place in the file: pool 201 is the first line but
    // lands in list 1, while pool 200 uses list 0.
    const CArray<StockPoolInfo>& entries = mng->m_poolLists[1];
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_STREQ(entries[1].stock.code, "000001");
    EXPECT_EQ(entries[1].value1, 3);
    EXPECT_EQ(entries[1].value2, 4);

    // A reload does not double the pool entries.
    ASSERT_TRUE(mng->LoadBanKuaiList(true));
    EXPECT_EQ(mng->m_poolLists[1].GetSize(), 2);
    EXPECT_EQ(mng->m_arBanKuai.GetSize(), 5);

    // Boards and pools share m_arBanKuai in memory but go to two files, so both saves are needed
    // before the reload below. The searches for "201;" and "12;" check that neither file takes the
    // other's records.
    mng->SaveBanKuaiList();
    mng->SavePoolList();
    const std::string boards = ReadUnscrambled("BKData.dat");
    // Short markets are written back in the long form: 1.600001 was read and 18515.600001 is
    // saved, 0.000002 becomes 23123.000002.
    EXPECT_NE(boards.find("12;2;0;Bank;18515.600000:23123.000001:18515.600001:23123.000002:;\r\n"), std::string::npos);
    EXPECT_NE(boards.find("13;1;0;Region;;\r\n"), std::string::npos);
    EXPECT_EQ(boards.find("10000;"), std::string::npos);
    EXPECT_EQ(boards.find("201;"), std::string::npos);
    const std::string pools = ReadUnscrambled("Data/FinData/PoolData.dat");
    EXPECT_NE(pools.find("201;7;20240304;Pool;18515.600000.1.2:23123.000001.3.4:;\r\n"), std::string::npos);
    EXPECT_NE(pools.find("200;7;0;Main;18515.600005.5.6:;\r\n"), std::string::npos);
    EXPECT_EQ(pools.find("12;"), std::string::npos);

    // What was written reads back the same.
    ASSERT_TRUE(mng->LoadBanKuaiList(true));
    EXPECT_EQ(mng->m_arBanKuai.GetSize(), 4); // board 10000 is never saved
    EXPECT_EQ(mng->FindBkRecord(12)->members.GetSize(), 4);
    EXPECT_EQ(mng->m_poolLists[1].GetSize(), 2);
}

TEST_F(BoardStore, MalformedLineEndsTheFile)
{
    // The second line stops after three fields. Reading ends there, so the well-formed board 3
    // behind it is not loaded and the count is 1, not 2.
    WriteScrambled("BKData.dat", "1;2;0;A;;\r\n2;2;0\r\n3;2;0;C;;\r\n");
    mng->LoadBanKuaiList(true);
    EXPECT_EQ(mng->m_arBanKuai.GetSize(), 1);
}

TEST_F(BoardStore, UnicodeBoardFile)
{
    const std::u16string text = u"\xFEFF"
                                u"21;2;0;银行;18515.600000:;\r\n";
    // The length is passed explicitly because the UTF-16 text is full of zero bytes ('2' is 32
    // 00); a copy up to the first zero would end after three bytes.
    std::string bytes((const char*)text.data(), text.size() * 2);
    WriteScrambled("BKData.dat", bytes);
    mng->LoadBanKuaiList(true);
    const BANKUAIDATA* bk = mng->FindBkRecord(21);
    ASSERT_NE(bk, nullptr);
    EXPECT_EQ(CString(bk->name), u"银行");
    // The lookup by name must give the same object as the lookup by id, not a copy.
    EXPECT_EQ(mng->FindBkRecord(CString(u"银行")), bk);
}

TEST_F(BoardStore, PoolFileFallsBackToItsBackup)
{
    // Both files are well formed, but the main one lacks pool 200. The result is the backup's
    // content alone: pool 200 is there and 210 from the main file is not.
    WriteScrambled("Data/FinData/PoolData.dat", "210;7;0;Other;18515.600000.1.2:;\r\n");
    WriteScrambled("Data/FinData/PoolData.datBk", "200;7;0;Main;18515.600000.1.2:;\r\n");
    mng->LoadPoolData();
    EXPECT_EQ(mng->m_poolLists[0].GetSize(), 1);
    EXPECT_NE(mng->FindBkRecord(200), nullptr);
    EXPECT_EQ(mng->FindBkRecord(210), nullptr);
    // The load uses the backup up, so a second load would no longer find it.
    EXPECT_FALSE(Exists(PathOf("Data/FinData/PoolData.datBk")));
}

TEST_F(BoardStore, ExpiringBoardsAndBoardQuotes)
{
    helper.quoteDate = 20240310;
    for (int id : {203, 204}) {
        BANKUAIDATA* bk = new BANKUAIDATA;
        bk->id = id;
        snprintf(bk->name, sizeof bk->name, "B%d", id);
        // For these boards extra acts as a date. Board 203 carries 20240306, before the quote date
        // 20240310, and is found neither by name nor by id; board 204 carries the quote date
        // itself and stays.
        bk->extra = id == 203 ? 20240306 : 20240310;
        mng->InsertBkRecord(bk);
    }
    EXPECT_EQ(mng->FindBkRecord(CString(u"B203")), nullptr);
    EXPECT_EQ(mng->FindBkRecord(203), nullptr);
    EXPECT_NE(mng->FindBkRecord(CString(u"B204")), nullptr);

    BANKUAIDATA* bk = new BANKUAIDATA;
    bk->id = 15;
    strcpy(bk->name, "ABCDEFGHIJ");
    ASSERT_TRUE(mng->InsertBkRecord(bk));
    // A record on the stack will do, since the insert is refused for the id already held and the
    // manager does not keep the pointer.
    BANKUAIDATA dup;
    dup.id = 15;
    EXPECT_FALSE(mng->InsertBkRecord(&dup));
    // The board is addressed by its code: "BK" and the id padded to four digits, so BK0015 reaches
    // the record with id 15.
    QUOTEREC q = Quote(MARKET_BK, "BK0015", "", 1234.5f);
    q.time = (int32_t)tv::LocalSeconds(20240310, 103000);
    q.volume = 777;
    q.open = 1200;
    ASSERT_TRUE(mng->UpdateRecord(&q));
    // The quote's time in seconds is split into a date and an hhmmss number; GetRecord joins them
    // again, which is why out.time equals q.time below.
    EXPECT_EQ(bk->quote.date, 20240310);
    EXPECT_EQ(bk->quote.time, 103000);
    const double volume = bk->quote.volume;
    EXPECT_EQ(volume, 777.0);

    QUOTEREC out;
    // Lower case is accepted in the request, while the answer carries the code in upper case. An
    // unknown id and a prefix other than BK are refused.
    ASSERT_TRUE(mng->GetRecord(MARKET_BK, u"bk0015", out, false));
    EXPECT_STREQ(out.code, "BK0015");
    // The ten-letter board name is cut to the eight characters that the quote record takes.
    EXPECT_EQ(std::string(out.name), "ABCDEFGH");
    EXPECT_EQ(out.latest, 1234.5f);
    EXPECT_EQ(out.ask[0].price, 1234.5f);
    EXPECT_EQ(out.volume, 777u);
    EXPECT_EQ(out.time, q.time);
    EXPECT_FALSE(mng->GetRecord(MARKET_BK, u"bk0016", out, false));
    EXPECT_FALSE(mng->GetRecord(MARKET_BK, u"xx0015", out, false));
    bk->quote.volume = 1e30; // from outside: the conversion stays defined
    // The unpadded BK15 finds the board too. Its volume of 1e30 does not fit 32 bits and is held
    // at UINT32_MAX; a plain cast of such a double would be undefined.
    ASSERT_TRUE(mng->FormBanKuaiRec(MARKET_BK, u"BK15", &out));
    EXPECT_EQ(out.volume, UINT32_MAX);

    CArray<BANKUAIDATA*> special;
    // Boards 203 and 204 never had their type set here, so this board is the one the search
    // returns.
    bk->type = BKTYPE_POOL;
    mng->FindBkSpRecord(special);
    ASSERT_EQ(special.GetSize(), 1);
    EXPECT_TRUE(mng->DeleteBkRecord(bk));
    EXPECT_FALSE(mng->DeleteBkRecord(&dup));
}

TEST_F(BoardStore, FavouriteFolders)
{
    FillCache(MARKET_SH, {Quote(MARKET_SH, "600000"), Quote(MARKET_SH, "600001")});
    // No folders stored: folder 0 is made.
    ASSERT_TRUE(mng->LoadZiDingList());
    ASSERT_EQ(mng->m_arZiDing.GetSize(), 1);
    EXPECT_EQ(CString(mng->m_arZiDing[0]->name), u"自选股");
    ASSERT_TRUE(mng->LoadZiDingList());
    EXPECT_EQ(mng->m_arZiDing.GetSize(), 1); // never a second folder 0

    EXPECT_TRUE(mng->AddSelfDefine(0, MARKET_SH, u"600001"));
    EXPECT_FALSE(mng->AddSelfDefine(0, MARKET_SH, u"600001")); // already there
    EXPECT_FALSE(mng->AddSelfDefine(0, MARKET_SH, u"60000"));  // nothing added
    EXPECT_FALSE(mng->AddSelfDefine(0, MARKET_SH, u"688888")); // no quote record
    EXPECT_FALSE(mng->AddSelfDefine(5, MARKET_SH, u"600000")); // no such folder
    // The cache holds 600000 at 0 and 600001 at 1, so the favourite's index is the place of its
    // quote record.
    EXPECT_EQ(mng->GetFavoriteList(0)->GetAt(0).index, 1);
    mng->SaveZiDingList();

    const CString ini = CQuoteMng::GetWorkPath() + u"\\config\\QuotarisSelf.ini";
    WCHAR value[256];
    // A folder is stored under the key "id.name", its securities as market.code, each followed by
    // a comma.
    GetPrivateProfileStringW(u"\\SelfSelect", u"0.自选股", u"", value, 256, ini);
    EXPECT_EQ(CString(value), u"18515.600001,");

    // Folders 1 and 2 only: folder 0 comes after them.
    CProfile profile;
    CStringArray names, values;
    names.Add(u"1.Tech");
    // Of the four entries "bad" has no market and the last has a ten-digit code, so two are
    // dropped. 23123.000001 is kept although the cache has no record for it, unlike in
    // AddSelfDefine, which refuses such a code.
    values.Add(u"18515.600000,23123.000001,bad,18515.1234567890,");
    names.Add(u"2.Empty");
    values.Add(u"");
    ASSERT_EQ(profile.ReplaceValues(0, u"\\SelfSelect", names, values), 0);
    // What was dropped is said once, naming the folder and what was kept.
    ASSERT_TRUE(QvSetRotatingLogFile(PathOf("test.log").c_str(), 1 << 20));
    ASSERT_TRUE(mng->LoadZiDingList());
    QvSetLogFile(nullptr);
    EXPECT_NE(ReadBytes(PathOf("test.log"))
                  .find("folder \"Tech\" of config\\QuotarisSelf.ini holds 2 malformed "
                        "entries; dropped, its 2 securities kept"),
              std::string::npos);
    ASSERT_EQ(mng->m_arZiDing.GetSize(), 3);
    EXPECT_EQ(mng->m_arZiDing[0]->id, 1);
    EXPECT_EQ(mng->m_arZiDing[2]->id, 0);
    const CArray<stockDefine>* tech = mng->GetFavoriteList(1);
    ASSERT_EQ(tech->GetSize(), 2);
    EXPECT_EQ(tech->GetAt(0).index, 0);
    EXPECT_EQ(tech->GetAt(1).market, MARKET_SZ);
    EXPECT_EQ(mng->GetFavoriteID(u"Empty"), 2);
    EXPECT_EQ(mng->GetFavoriteID(u"empty"), -1);

    CArray<stockDefine> out;
    // The walk starts with Tech in out, then steps to Empty and to folder 0. The 1 returned means
    // that a folder was found, not how many securities it holds, since Empty also gives 1. After
    // the 0 the iterator has no name but must still be closed.
    void* it = mng->FindFirstFavoriteList(out);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(out.GetSize(), 2);
    EXPECT_EQ(mng->GetFavoriteListName(it), u"Tech");
    EXPECT_EQ(mng->FindNextFavoriteList(it, out), 1);
    EXPECT_EQ(mng->GetFavoriteListName(it), u"Empty");
    EXPECT_EQ(mng->FindNextFavoriteList(it, out), 1);
    EXPECT_EQ(mng->FindNextFavoriteList(it, out), 0);
    EXPECT_TRUE(mng->GetFavoriteListName(it).IsEmpty());
    mng->FindCloseFavoriteList(it);

    EXPECT_TRUE(mng->RemoveSelfDefine(1, MARKET_SH, u"600000"));
    EXPECT_FALSE(mng->RemoveSelfDefine(1, MARKET_SH, u"600000"));
    mng->RemoveZiDingList(2);
    EXPECT_EQ(mng->FindZiDingList(2), nullptr);
    mng->SaveZiDingList();
    names.RemoveAll();
    // The save replaces the whole section: the key of the removed folder 2 is gone, and the rest
    // keep their order in memory, folder 0 last.
    profile.GetEnumValues(0, u"\\SelfSelect", names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], u"1.Tech");
    EXPECT_EQ(names[1], u"0.自选股");
}

TEST_F(BoardStore, Menus)
{
    CMenu empty;
    mng->LoadBankuaiMenu(&empty, 1000, 20);
    EXPECT_EQ(empty.GetSafeHmenu(), 0u); // no boards: nothing added

    for (int i = 0; i < 25; ++i) {
        BANKUAIDATA* bk = new BANKUAIDATA;
        bk->id = 100 + i;
        // Boards 0 to 21 are industry, 22 is region, 23 and 24 are pools.
        bk->type = i < 22 ? BKTYPE_INDUSTRY : (i == 22 ? BKTYPE_REGION : BKTYPE_POOL);
        snprintf(bk->name, sizeof bk->name, "B%d", i);
        mng->InsertBkRecord(bk);
    }
    CMenu menu;
    mng->LoadBankuaiMenu(&menu, 1000, 20);
    ASSERT_NE(menu.GetSafeHmenu(), 0u);
    const HMENU boards = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(boards), 3);
    WCHAR text[64];
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(CString(text), u"板块");
    const HMENU region = GetSubMenu(boards, 0), industry = GetSubMenu(boards, 1), conceptual = GetSubMenu(boards, 2);
    // The three submenus exist even when empty. They hold 1 + 22 + 0 boards; the two pools appear
    // in none of them.
    EXPECT_EQ(GetMenuItemCount(region), 1);
    EXPECT_EQ(GetMenuItemCount(conceptual), 0);
    ASSERT_EQ(GetMenuItemCount(industry), 22);
    // The command is the base plus the board id: 1000 + 100 = 1100 for B0, hence 1101 for B1
    // below.
    EXPECT_EQ(GetMenuItemID(industry, 0), 1100u);
    // With 20 rows to a column, position 20 is the first to open a new column and position 19
    // still ends the old one.
    EXPECT_EQ(GetMenuState(industry, 20, MF_BYPOSITION) & MF_MENUBARBREAK, (UINT)MF_MENUBARBREAK);
    EXPECT_EQ(GetMenuState(industry, 19, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
    GetMenuStringW(industry, 1101, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(CString(text), u"B1");

    mng->LoadZiDingList();
    const HMENU favourites = CreatePopupMenu();
    mng->GetFavoriteMenu(favourites, 500);
    ASSERT_EQ(GetMenuItemCount(favourites), 1);
    EXPECT_EQ(GetMenuItemID(favourites, 0), 500u);
    // The test made this popup itself and has no CMenu to release it.
    DestroyMenu(favourites);
}
