// Request records and queues: replacement of equal requests, capacity, the sweep.
#include <gtest/gtest.h>

#include "wirelink/RequestQueue.h"
#include "wirelink/WireWorker.h"

namespace {
// The caller owns the record until a queue accepts it. The frame is built from the body, so the
// body's size also sets the frame length by which requests are compared.
RequestRecord* Make(WORD type, DWORD token, const std::string& body, int state = REQ_NEW)
{
    auto* r = new RequestRecord;
    r->m_send =
        BuildRequestFrame(type, token, reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
    r->m_type = type;
    r->m_state = state;
    return r;
}

std::string BodyOf(const RequestRecord* r)
{
    // The body starts behind the 14-byte request header.
    return std::string(reinterpret_cast<const char*>(r->m_send->m_data.get()) + 14, r->m_send->m_length - 14);
}
}

TEST(RequestQueue, EqualRequestReplacesInPlaceWhateverTheBody)
{
    RequestQueue q;
    ASSERT_TRUE(q.PutReplacing(Make(0x2201, 7, "aaaa")));
    ASSERT_TRUE(q.PutReplacing(Make(0x2202, 7, "bbbb")));
    // Takes the place of "aaaa" at the head instead of joining the end, so five puts leave four
    // records.
    ASSERT_TRUE(q.PutReplacing(Make(0x2201, 7, "cccc")));  // same type, token, length
    ASSERT_TRUE(q.PutReplacing(Make(0x2201, 8, "dddd")));  // other token
    ASSERT_TRUE(q.PutReplacing(Make(0x2201, 7, "eeeee"))); // other length
    ASSERT_EQ(4, q.Count());
    const char* expect[] = {"cccc", "bbbb", "dddd", "eeeee"};
    for (const char* e : expect) {
        // Popping hands the record back to the caller, who has to delete it.
        RequestRecord* r = q.PopFront();
        EXPECT_EQ(e, BodyOf(r));
        delete r;
    }
    EXPECT_EQ(nullptr, q.PopFront());
}

TEST(RequestQueue, HoldsAt256)
{
    RequestQueue q;
    // Different tokens keep the records from replacing one another, so all 256 places fill up.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(q.PutReplacing(Make(0x2201, static_cast<DWORD>(i), "x")));
    RequestRecord* extra = Make(0x2201, 999, "x");
    // A refused record stays with the caller, which is why it can be offered again and is then
    // deleted here.
    EXPECT_FALSE(q.PutReplacing(extra));
    EXPECT_FALSE(q.PushFront(extra));
    delete extra;
    // Cancelling only marks the records; they stay queued until popped or dropped.
    q.CancelAll();
    RequestRecord* head = q.PopFront();
    EXPECT_EQ(1, head->m_cancelled.load());
    delete head;
    q.DropAll();
    EXPECT_EQ(0, q.Count());
}

TEST(SpeedMeter, LevelsFromTheLastTenSamples)
{
    // Levels follow bytes per millisecond: 2000 in 100 ms is 20 and still level 4, 2100 is 21 and
    // level 5. A time of 0 ms must not lead to a division by zero and counts as fastest.
    struct Case
    {
        DWORD bytes, ms;
        int level;
    } cases[] = {{0, 100, 1},    {400, 100, 2},  {900, 100, 3}, {1900, 100, 4},
                 {2000, 100, 4}, {2100, 100, 5}, {50000, 0, 5}};
    for (const Case& c : cases) {
        CSpeedMeter m;
        m.AddSample(c.bytes, c.ms);
        EXPECT_EQ(c.level, m.Level()) << c.bytes << "/" << c.ms;
    }
    CSpeedMeter m;
    for (int i = 0; i < 10; ++i)
        m.AddSample(0, 1000); // slow history
    for (int i = 0; i < 10; ++i)
        m.AddSample(100000, 10); // pushes it out of the ring
    EXPECT_EQ(5, m.Level());
}
