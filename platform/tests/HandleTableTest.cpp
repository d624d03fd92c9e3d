/*
 * Closes a probe through its handle, then checks that closing it again, or closing made-up, zero
 * and invalid handles, fails.
 */
#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "platform/core/HandleTable.h"

namespace {
struct Probe : qv::HandleObject
{
    // The flag lives in the test, so it stays readable whatever becomes of the probe.
    bool* closed;
    explicit Probe(bool* c) : closed(c) {}
    void Close() override { *closed = true; }
};
}

TEST(HandleTable, StaleAndForgedHandlesFindNothing)
{
    bool closed = false;
    HANDLE h = qv::HandleTable::Instance().Add(std::make_shared<Probe>(&closed));
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(CloseHandle(h));          // stale
    EXPECT_FALSE(CloseHandle(0x7FFFFFF1)); // forged
    EXPECT_FALSE(CloseHandle(0));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}
