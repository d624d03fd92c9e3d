#pragma once
// The library's time constants. The program never changes them; tests shorten them so that a
// time-out or an idle limit is reached in milliseconds.
#include "platform/WinTypes.h"
#include "wirelink/WirelinkApi.h"

struct WirelinkTimings
{
    DWORD passWaitMs = 20;             // longest wait of the worker between passes
    DWORD connectTimeoutMs = 30000;    // a connect still pending after this fails or switches
    DWORD transferTimeoutMs = 600000;  // no progress sending or receiving for this long
    DWORD idleLimitMs = 1800000;       // a kept connection without a reply handed over
    DWORD blockingWaitUs = 8000888;    // each wait of SendBuffer and ReceiveBuffer (8 s and 888 us)
    DWORD httpHeaderWaitUs = 15000000; // each byte of a plain HTTP fetch's response header
    DWORD httpBodyWaitUs = 15000888;   // each byte of its body
    DWORD relogonFirstMs = 1000;       // first pause before the saved logon is sent again
    DWORD relogonLongestMs = 30000;    // the pause doubles after each failed attempt up to this
};

// For tests only.
WIRELINK_API void WirelinkSetTimingsForTests(const WirelinkTimings& timings);
WIRELINK_API WirelinkTimings WirelinkGetTimings();
