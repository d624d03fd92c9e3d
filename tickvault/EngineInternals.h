#pragma once
// Pieces of the data engine shared by its source files; not exported.
#include <cstring>

#include "tickvault/BodyBytes.h"
#include "tickvault/RecvDataEngine.h"

// One stock's order-book cache entry: a reference count and a whole order-book reply body with
// room for the most records a reply or a build from the trace store may put there.
struct CRecvDataEngine::PankouEntry
{
    int32_t refCount = 0;
    // The records run from the day's open: the server's whole day (asked since 0) or a stored
    // trace. An entry without it holds no more than live snapshots, and the day must still be asked.
    bool holdsDay = false;
    BYTE body[PANKOU_BODY_SIZE] = {};

    uint16_t Market() const { return tv::GetU16(body + 7); }
    int16_t Index() const { return (int16_t)tv::GetU16(body + 9); }
    int32_t Count() const { return tv::GetI32(body + 23); }
    void SetCount(int32_t n) { tv::PutI32(body + 23, n); }
    // Head and records as a receiver may read them.
    int Length() const { return PANKOU_HEAD_SIZE + 28 * (Count() > 0 ? Count() : 0); }
    int32_t TimeAt(int i) const { return tv::GetI32(body + PANKOU_HEAD_SIZE + 28 * i); }
};
