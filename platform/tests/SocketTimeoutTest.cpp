// Socket time-outs in the Windows Sockets form and the performance counter.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/Sockets.h"
#include "platform/Time.h"

// Sets time-outs through the Windows form of setsockopt and reads them back as a timeval, then
// checks the performance counter's unit, its progress and its answer to a null pointer.
TEST(SocketTimeouts, AreTakenAsMillisecondsOrAsATimeval)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    const DWORD ms = 1500;
    // The value is a 4-byte DWORD here, so 1500 is milliseconds and reads back as 1 s and 500000
    // µs.
    ASSERT_EQ(setsockopt((SOCKET)fd, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms), 0);
    struct timeval tv
    {};
    socklen_t length = sizeof tv;
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &length), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500000);
    // Zero means no time-out in both forms.
    const DWORD none = 0;
    ASSERT_EQ(setsockopt((SOCKET)fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none), 0);
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &length), 0);
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 0);
    // The POSIX form stands as it is.
    struct timeval posix
    {
        2, 500000
    };
    ASSERT_EQ(setsockopt((SOCKET)fd, SOL_SOCKET, SO_RCVTIMEO, &posix, sizeof posix), 0);
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &length), 0);
    EXPECT_EQ(tv.tv_sec, 2);
    EXPECT_EQ(tv.tv_usec, 500000);
    ::close(fd);
}

TEST(PerformanceCounter, RunsForwardAtItsFrequency)
{
    LARGE_INTEGER frequency {}, a {}, b {};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000LL);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    usleep(2000);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    // Multiplying before dividing keeps the milliseconds: 2000000 ticks * 1000 / 1000000000 = 2.
    // Only a lower bound is checked, because usleep may sleep longer than asked.
    EXPECT_GE((b.QuadPart - a.QuadPart) * 1000 / frequency.QuadPart, 2);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
