/*
 * Checks how the history store turns stored bars into the bars a chart asks for. Each test writes
 * a binary bar file into the fixture's work folder, sets ex-rights events or a quote where needed,
 * and requests the result through Generate, which goes by way of GetData. Covered are calendar
 * groups, both directions of ex-rights adjustment, today's bar taken from the quote, and longer
 * minute bars built from five-minute ones. Prices in bars are integers in units of 1/10000, so
 * 100000 stands for 10.00.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// Open, high and low are fixed distances from the close, so an expected value can be written as a
// close plus or minus 100 or 200.
UNIKDATA Bar(int date, int close, int time = 0)
{
    return UNIKDATA {date, time, close - 100, close + 200, close - 200, close, 1000, 20000};
}

// Builds the file image: a four-byte count, then the bars as they lie in memory.
std::string BarFile(const std::vector<UNIKDATA>& bars)
{
    std::string bytes(4, '\0');
    const int32_t n = (int32_t)bars.size();
    memcpy(bytes.data(), &n, 4);
    bytes.append((const char*)bars.data(), bars.size() * sizeof(UNIKDATA));
    return bytes;
}

// Builds an event for Shanghai stock 600000, the one stock these tests use; ratios and amounts
// left out are zero and have no part in the adjustment.
CQCXDATA Event(int date, float dividend, float bonus = 0, float rightsRatio = 0, float rightsPrice = 0)
{
    CQCXDATA r;
    memset(&r, 0, sizeof(r));
    r.date = date;
    strcpy(r.code, "600000");
    r.market = MARKET_SH;
    r.dividend = dividend;
    r.bonusRatio = bonus;
    r.rightsRatio = rightsRatio;
    r.rightsPrice = rightsPrice;
    return r;
}

} // namespace

// Holds a store that is made after the base fixture is set up and destroyed before the base is
// torn down, so it never outlives what the fixture provides.
class BarGeneration : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        store = std::make_unique<CDataMng>();
        store->InitializeSystem();
        FillCache(MARKET_SH, {Quote(MARKET_SH, "600000", "Stock")});
    }
    void TearDown() override
    {
        store.reset();
        TickvaultTest::TearDown();
    }
    // Requests bars for 600000 and copies them into a vector before freeing the block and its
    // array. A null answer becomes an empty vector, so tests can check the size first.
    std::vector<UNIKDATA> Generate(DWORD type, int period, int exRights = 0, bool today = false)
    {
        _DM_REQ_DATA req {};
        req.market = MARKET_SH;
        memcpy(req.code, u"600000", 14);
        req.period = period;
        req.exRights = (uint32_t)exRights;
        req.includeToday = today;
        auto* ret = static_cast<DM_RET_UNIKDATA*>(store->GetData(type, 0, &req));
        std::vector<UNIKDATA> out;
        if (ret != nullptr) {
            out.assign(ret->data, ret->data + ret->count);
            delete[] ret->data;
            delete ret;
        }
        return out;
    }
    std::unique_ptr<CDataMng> store;
};

TEST_F(BarGeneration, WeekMonthQuarterAndYearGroups)
{
    // Monday 2024-03-04 to Friday 2024-03-08, then Monday 2024-03-11.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"),
               BarFile({Bar(20240304, 100000), Bar(20240305, 101000), Bar(20240306, 102000), Bar(20240307, 99000),
                        Bar(20240308, 98000), Bar(20240311, 97000)}));
    const auto weeks = Generate(DM_DAYDATA, 2);
    ASSERT_EQ(weeks.size(), 2u);
    // A group carries the date of its last bar, the open of its first, the close of its last and
    // the extremes of all five.
    EXPECT_EQ(weeks[0].date, 20240308);
    EXPECT_EQ(weeks[0].open, 100000 - 100);
    EXPECT_EQ(weeks[0].close, 98000);
    EXPECT_EQ(weeks[0].high, 102000 + 200);
    EXPECT_EQ(weeks[0].low, 98000 - 200);
    EXPECT_EQ(weeks[0].volume, 5000);
    EXPECT_EQ(weeks[0].amount, 5 * 2); // amounts come out in units of 10000
    EXPECT_EQ(Generate(DM_DAYDATA, 1).size(), 6u);
    EXPECT_EQ(Generate(DM_DAYDATA, 3).size(), 1u);

    // February 2010, February and March 2011, and April 2011 fall into three quarters but only two
    // years.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"),
               BarFile({Bar(20100226, 1), Bar(20110225, 2), Bar(20110331, 3), Bar(20110401, 4)}));
    EXPECT_EQ(Generate(DM_DAYDATA, 4).size(), 3u);
    EXPECT_EQ(Generate(DM_DAYDATA, 5).size(), 2u);

    // A bar whose date is no date is left out of the groups, never thrown at.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"), BarFile({Bar(20240304, 1), Bar(20241399, 2), Bar(20240305, 3)}));
    const auto skipped = Generate(DM_DAYDATA, 2);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].close, 3);
}

TEST_F(BarGeneration, ExRightsAdjustmentInBothModes)
{
    std::vector<UNIKDATA> bars;
    for (int i = 0; i < 20; ++i)
        bars.push_back(Bar(20240301 + i, 100000));
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"), BarFile(bars));
    mng->m_arCqcx.Add(Event(20240311, 0.5f)); // the date of bar 10

    // Mode 2 lowers the bars before the event and leaves the event's day as it is: the dividend of
    // 0.5 takes 5000 off bars 0 to 9. Mode 1 does the reverse, adding 5000 from bar 10 on.
    const auto down = Generate(DM_DAYDATA, 1, 2);
    EXPECT_EQ(down[9].close, 95000);
    EXPECT_EQ(down[0].open, 100000 - 100 - 5000);
    EXPECT_EQ(down[10].close, 100000);
    const auto up = Generate(DM_DAYDATA, 1, 1);
    EXPECT_EQ(up[9].close, 100000);
    EXPECT_EQ(up[10].close, 105000);
    EXPECT_EQ(up[19].high, 100000 + 200 + 5000);
    EXPECT_EQ(Generate(DM_DAYDATA, 1, 0)[9].close, 100000);

    // Bonus shares and a rights issue together, each step truncated.
    mng->m_arCqcx.RemoveAll();
    mng->m_arCqcx.Add(Event(20240311, 0, 0.5f, 0.3f, 5.0f));
    const auto both = Generate(DM_DAYDATA, 1, 2);
    // The rights issue comes first: 115000 / 1.3 is cut to 88461, and dividing that by 1.5 for the
    // bonus shares gives 58974.
    EXPECT_EQ(both[9].close, (int)((int)((100000 + 0.3 * 5.0 * 10000) / 1.3) / 1.5));

    // An event before the first bar or after the last changes nothing.
    mng->m_arCqcx.RemoveAll();
    mng->m_arCqcx.Add(Event(20200101, 1.0f));
    mng->m_arCqcx.Add(Event(20300101, 1.0f));
    EXPECT_EQ(Generate(DM_DAYDATA, 1, 2)[0].close, 100000);
    EXPECT_EQ(Generate(DM_DAYDATA, 1, 1)[19].close, 100000);

    // An event between two bars applies from the bar after it.
    UNIKDATA gap[3] = {Bar(20240301, 100000), Bar(20240305, 100000), Bar(20240306, 100000)};
    // The position is that of the first bar on or after the event's date: 3 March falls between
    // bars 0 and 1 and gives 1, while 6 March matches bar 2 itself.
    EXPECT_EQ(store->GetCqcxDatePos(gap, 3, Event(20240303, 1)), 1);
    EXPECT_EQ(store->GetCqcxDatePos(gap, 3, Event(20240306, 1)), 2);
    UNIKDATA one;
    mng->m_arCqcx.Add(Event(20240305, 1.0f));
    store->ReSplitOneDay(MARKET_SH, u"600000", gap, 3, 1, one);
    // The events of 2020 and 2030 are still in the list, yet only the dividend of 1.0 on 5 March
    // counts: 100000 less 10000.
    EXPECT_EQ(one.close, 90000);
}

TEST_F(BarGeneration, TodaysBarFromTheQuote)
{
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"), BarFile({Bar(20240304, 100000)}));
    QUOTEREC q = Quote(MARKET_SH, "600000", "Stock", 9.87f);
    q.open = 9.5f;
    q.high = 9.9f;
    q.low = 9.4f;
    q.volume = 123456;
    q.amount = 1.2e8;
    // The quote's own time and the helper's quote date are both set to 5 March, one day after the
    // last stored bar.
    q.time = (int32_t)tv::LocalSeconds(20240305, 100000);
    FillCache(MARKET_SH, {q});
    helper.quoteDate = 20240305;
    const auto bars = Generate(DM_DAYDATA, 1, 0, true);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].date, 20240305);
    // The quote is converted to the units of the bars: 9.87 becomes 98700, a volume of 123456
    // becomes 1234 hundreds with the rest cut off, and an amount of 1.2e8 becomes 12000 units of
    // 10000.
    EXPECT_EQ(bars[1].close, 98700);
    EXPECT_EQ(bars[1].volume, 1234);
    EXPECT_EQ(bars[1].amount, 12000);
    EXPECT_EQ(Generate(DM_DAYDATA, 1, 0, false).size(), 1u);

    // The file now ends on the quote's date, so the bar made from the quote takes the place of the
    // stored one and no second bar is added for that day.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"), BarFile({Bar(20240305, 100000)}));
    const auto replaced = Generate(DM_DAYDATA, 1, 0, true);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].close, 98700);

    q.low = 0; // a quote without every price is not a bar
    FillCache(MARKET_SH, {q});
    EXPECT_EQ(Generate(DM_DAYDATA, 1, 0, true)[0].close, 100000);
}

TEST_F(BarGeneration, MinuteBarsFromFiveMinuteBars)
{
    std::vector<UNIKDATA> bars;
    for (int i = 0; i < 100; ++i) {
        // A trading day has 48 five-minute bars, so 100 bars fill 4 and 5 March and leave four for
        // 6 March.
        const int day = 20240304 + i / 48;
        const int slot = i % 48;
        // Times mark the end of a bar, in minutes since midnight: slots 0 to 23 run from 9:35 to
        // 11:30, slots 24 to 47 from 13:05 to 15:00. Slot 0 gives 575, stored as 93500.
        const int minutes = slot < 24 ? 570 + 5 * (slot + 1) : 780 + 5 * (slot - 23);
        bars.push_back(Bar(day, 100000 + i, (minutes / 60) * 10000 + (minutes % 60) * 100));
    }
    WriteBytes(PathOf("Data/Hismin/Sh/600000_his.dat"), BarFile(bars));
    mng->m_arCqcx.Add(Event(20240305, 1.0f));
    const auto thirty = Generate(DM_HISMINDATA, 30, 1);
    // Six bars make one group, so two full days give eight groups each and the last four bars form
    // an unfinished seventeenth.
    ASSERT_EQ(thirty.size(), 17u);
    EXPECT_EQ(thirty[0].open, bars[0].open);
    EXPECT_EQ(thirty[0].close, bars[5].close);
    EXPECT_EQ(thirty[0].time, bars[5].time);
    EXPECT_EQ(thirty[0].volume, 6000);
    EXPECT_EQ(thirty[7].close, bars[47].close);          // before the event
    EXPECT_EQ(thirty[15].close, bars[95].close + 10000); // adjusted from 2024-03-05 on
    EXPECT_EQ(thirty[16].close, bars[99].close);         // the open last bar is not adjusted
    EXPECT_EQ(thirty[16].date, bars[99].date);
    LONG h = 0, m = 0;
    // The unfinished group keeps the date of its last bar, but its time is expected to be what
    // GetMinDayTimeBackword works out for the 30-minute period.
    CCommonFun::GetMinDayTimeBackword(MARKET_SH, 30, bars[99].time, h, m);
    EXPECT_EQ(thirty[16].time, h * 10000 + m * 100);
    EXPECT_EQ(Generate(DM_HISMINDATA, 5).size(), 100u);
    EXPECT_EQ(Generate(DM_HISMINDATA, 1).size(), 100u); // no period below five minutes
    EXPECT_EQ(Generate(DM_HISMINDATA, 0).size(), 100u);
}
