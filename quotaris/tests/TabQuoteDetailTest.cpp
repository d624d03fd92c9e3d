// The trade list under the intraday chart, in a small host as its unit would hold it: the day
// starts at the first priced trade, the time column shows ":ss" below a trade of the same minute
// (never on the first visible row, nor for the same second), pushes follow the end only, an index
// shows no deals column or marks and counts its volumes differently, and the alarm beeps four
// times, on a timer, only in trading hours when no trade came since the last tick.
#include <gtest/gtest.h>

#include "listora/Scrollbar2.h"
#include "quotaris/quotes/TabQuoteDetail.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/PanelFixture.h"

using namespace panel;

namespace {

// The list with a clock, options and a sound of the test's own.
class ClockedList : public CTabQuoteDetail
{
public:
    DWORD now = 1000;
    int serverHms = 100000;
    int serverDate = kDay;
    bool alarm = true;
    int beeps = 0;

protected:
    DWORD TickNow() override { return now; }
    __time64_t ServerTime() override { return tv::LocalSeconds(serverDate, serverHms); }
    int ServerDate() override { return serverDate; }
    int QuoteDate() override { return kDay; }
    bool AlarmOn() override { return alarm; }
    void Beep() override { ++beeps; }
};

// The host: a scroll bar handed over before the list's window is made.
class DetailHost : public PanelHost
{
public:
    DetailHost() : PanelHost(320, 330)
    {
        bar.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(306, 0, 320, 330), this, 0xFFFF);
        list.SetScrollBar(&bar);
        list.Create(AfxRegisterWndClass(CS_DBLCLKS), u"Detail", WS_CHILD | WS_VISIBLE, CRect(0, 0, 306, 330), this, 1);
    }
    ~DetailHost() override
    {
        list.DestroyWindow();
        bar.DestroyWindow();
    }
    CVerticalScrollbar2 bar;
    ClockedList list;
};

} // namespace

class TradeListTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        FillShare(Rec(SH, u"600000"));
        FillShare(Rec(SH, u"000001"), 3000.0f);
        host = std::make_unique<DetailHost>();
        host->list.SetCountColumn(true);
        host->list.SetStock(u"600000", SH);
    }
    void TearDown() override
    {
        host.reset();
        PanelTest::TearDown();
    }
    void Feed(const Bytes& b) { host->list.OnTradeData(b.data(), b.size()); }
    void Push(float latest, int volume, int hhmmss)
    {
        QUOTEREC& r = Rec(SH, host->list.ShowsCountColumn() ? u"600000" : u"000001");
        r.latest = latest;
        r.curVolume = volume;
        r.time = At(hhmmss);
        Feed(Notice(3));
    }
    CTabQuoteDetail& List() { return host->list; }

    std::unique_ptr<DetailHost> host;
};

TEST_F(TradeListTest, TheDayFromItsFirstPriceAndTheTimeColumn)
{
    Feed(TradeBlock({{92500, 0, 0, 0},
                     {93000, 0, 1, 0},
                     {93005, 10.05f, 3, 2},
                     {93009, 10.02f, 5, 1},
                     {93009, 10.03f, 6, 1},
                     {93010, 10.03f, 7, 1},
                     {0, 10.04f, 8, 1},
                     {93100, 10.04f, 9, 4}},
                    10.0f));
    ASSERT_TRUE(List().HasData());
    ASSERT_EQ(5, List().GetCount()) << "the zero-price start and the record without a time are left out";
    ASSERT_GE(List().GetRows(), 5);
    EXPECT_EQ(0, List().GetTop());
    const char* times[5] = {"09:30", ":09", "09:30", ":10", "09:31"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(times[r], QvToUtf8(List().TimeText(r))) << r;
    EXPECT_EQ(3, (int)List().GetItem(0).direction) << "the first compares with a price of 0";
    EXPECT_EQ(200, (int)List().GetItem(0).volume);
    EXPECT_EQ(1, (int)List().GetItem(1).direction);
    EXPECT_EQ(2, (int)List().GetItem(2).direction);
    EXPECT_EQ(4, (int)List().GetItem(4).deals);

    // On the first visible row a trade shows its hour and minute.
    List().SendMessage(WM_VSCROLLBAR2, 6, 1);
    EXPECT_EQ(1, List().GetTop());
    EXPECT_EQ("09:30", QvToUtf8(List().TimeText(0)));
    EXPECT_EQ("09:30", QvToUtf8(List().TimeText(1)));

    // A block with no records leaves the list; a time-out is ignored.
    Feed(TradeBlock({}, 10.0f));
    Feed(Notice(4));
    EXPECT_EQ(5, List().GetCount());
    EXPECT_FALSE(qvtest::SaveWindowPng(host->GetSafeHwnd(), "TradeList_day").empty());
}

TEST_F(TradeListTest, PushesFollowTheEndOnly)
{
    std::vector<Trade> day;
    for (int i = 0; i < 60; ++i)
        day.push_back({93000 + i / 60 * 100 + i % 60, 10.0f + (i % 5) * 0.01f, (float)(i + 1) * 3, 1});
    Feed(TradeBlock(day, 10.0f));
    const int rows = List().GetRows();
    ASSERT_LT(rows, 60);
    EXPECT_EQ(60 - rows, List().GetTop()) << "a loaded day shows its end";

    Push(10.1f, 0, 100000);
    EXPECT_EQ(60, List().GetCount()) << "no current volume, no entry";
    Push(10.1f, 700, 100000);
    EXPECT_EQ(61, List().GetCount());
    EXPECT_EQ(61 - rows, List().GetTop());
    EXPECT_EQ(700, (int)List().GetItem(60).volume);

    List().SendMessage(WM_KEYDOWN, VK_HOME, 1);
    Push(10.2f, 300, 100001);
    EXPECT_EQ(62, List().GetCount());
    EXPECT_EQ(0, List().GetTop());
    List().SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(rows, List().GetTop());
    List().SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(62 - rows, List().GetTop());
}

TEST_F(TradeListTest, AnIndexHasNoDealsColumnAndCountsItsVolumes)
{
    EXPECT_TRUE(List().ShowsCountColumn());
    List().SetStock(u"000001", SH);
    EXPECT_FALSE(List().ShowsCountColumn());
    Feed(TradeBlock({{93000, 3001.5f, 120, 9}}, 3000.0f));
    Push(3002.0f, 4500, 93001);
    ASSERT_EQ(2, List().GetCount());
    EXPECT_EQ(12000, (int)List().GetItem(0).volume);
    EXPECT_EQ(45000, (int)List().GetItem(1).volume) << "pushed index volumes count ten times";
    EXPECT_FALSE(qvtest::SaveWindowPng(host->GetSafeHwnd(), "TradeList_index").empty());
    // Back to a share: the host's wish comes back.
    List().SetStock(u"600000", SH);
    EXPECT_TRUE(List().ShowsCountColumn());
    // Commands of the host: 1 switches, 2, 18 and 21 are taken, others not.
    UNIT_SETSTOCK set {u"600036", SH};
    EXPECT_EQ(1, List().SendMessage(WM_UNITCOMMAND, UCMD_SETSTOCK, (LPARAM)&set));
    EXPECT_EQ(0, List().GetCount());
    EXPECT_EQ(1, List().SendMessage(WM_UNITCOMMAND, UCMD_REACTIVATE_ID, 0));
    EXPECT_EQ(0, List().SendMessage(WM_UNITCOMMAND, UCMD_RANKUPDATE, 0));
}

TEST_F(TradeListTest, TheAlarmBeepsFourTimesInTradingHoursWhenTradesStop)
{
    struct Case
    {
        const char* what;
        int hms;
        int date;
        bool alarm;
        bool dataSince;
        bool twoTicks;
        int beeps;
    } cases[] = {
        {"trades stopped at 10:00", 100000, kDay, true, false, true, 4},
        {"trades stopped at 14:59", 145900, kDay, true, false, true, 4},
        {"a trade came since the last tick", 100000, kDay, true, true, true, 0},
        {"the first tick only remembers", 100000, kDay, true, false, false, 0},
        {"at noon", 120000, kDay, true, false, true, 0},
        {"before the open", 92900, kDay, true, false, true, 0},
        {"after the close", 150100, kDay, true, false, true, 0},
        {"another day than the quotes'", 100000, kDay + 1, true, false, true, 0},
        {"the option off", 100000, kDay, false, false, true, 0},
    };
    for (const Case& c : cases) {
        host = std::make_unique<DetailHost>();
        ClockedList& l = host->list;
        l.SetStock(u"600000", SH);
        l.serverHms = c.hms;
        l.serverDate = c.date;
        l.alarm = c.alarm;
        l.now = 1000;
        Feed(TradeBlock({{93000, 10.0f, 1, 1}}, 10.0f));
        if (c.twoTicks)
            l.SendMessage(WM_TIMER, 1);
        if (c.dataSince) {
            l.now = 16000;
            Feed(Notice(1));
        }
        l.SendMessage(WM_TIMER, 1);
        for (int i = 0; i < 5; ++i)
            l.SendMessage(WM_TIMER, 2);
        EXPECT_EQ(c.beeps, l.beeps) << c.what;
        EXPECT_FALSE(l.IsBeeping()) << c.what;
    }
}
