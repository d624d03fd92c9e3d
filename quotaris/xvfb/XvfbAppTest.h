// What the tests on this test program's own X server share: the program's application with its
// resources, and waits for the server to have done what the program sent.
#pragma once

#include <gtest/gtest.h>

#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "testing/XDisplay.h"

namespace qvtest {

// The server has done what came before: a round trip of another client after ours were sent.
// Nothing of the program's queue or the toolkit's events runs.
inline void ServerDone() { RunX(g_xDisplay, {"xdpyinfo"}); }

// Lets the server and the program settle: pending requests are answered, paints are flushed.
inline void Settle()
{
    for (int i = 0; i < 5; ++i) {
        PumpMessages();
        ServerDone();
    }
    PumpMessages();
}

} // namespace qvtest

class XvfbAppTest : public AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qvtest::g_xDisplay.empty()) << "the test main starts the X server";
        AppTest::SetUp();
        QuotarisRegisterResources();
    }
};
