// The history store's readers over any bytes: the day, minute, intraday-history, five-minute and
// tick files, through GetData and the loaders, and a received update spliced into them.
#include <cstring>

#include "tickvault/DataMng.h"
#include "tickvault/fuzz/FuzzSupport.h"

namespace {

// Frees a block from GetData. The request type alone tells which structure is behind the pointer:
// the two intraday types carry a second array, ext, so the type passed must be the one requested.
void Free(DWORD type, void* block)
{
    if (block == nullptr)
        return;
    if (type == DM_MINDATA || type == DM_HISRTDATA) {
        auto* r = static_cast<DM_RET_RTMINDATA*>(block);
        delete[] r->data;
        delete[] r->ext;
        delete r;
    } else {
        auto* r = static_cast<DM_RET_UNIKDATA*>(block);
        delete[] r->data;
        delete r;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One store serves all inputs and is never deleted. The work folder has to be set before the
    // store is initialised.
    static CDataMng* store = [] {
        FuzzWorkFolder();
        CDataMng* s = new CDataMng;
        s->InitializeSystem();
        return s;
    }();
    FuzzWriteFile("Data/Day/Sh/600000.dat", data, size);
    FuzzWriteFile("Data/Min/Sh/600000.dat", data, size);
    FuzzWriteFile("Data/Hismin/Sh/600000_his.dat", data, size);
    FuzzWriteFile("Data/Tick/Sh/600000.dat", data, size);
    FuzzWriteFile("Data/Hisrt/Sh/600000/20240304.dat", data, size);
    _DM_REQ_DATA req {};
    req.market = 0x4853;
    memcpy(req.code, u"600000", 14);
    req.date = 20240304;
    // The other fields are derived from the period to vary the combinations cheaply: period 5
    // gives exRights 2, tickMode 1, spanKind 0 and count 50.
    for (int period : {1, 2, 3, 4, 5, 30}) {
        req.period = period;
        req.exRights = (uint32_t)(period % 3);
        for (DWORD type = 1; type <= 5; ++type) {
            req.tickMode = period % 4;
            req.spanKind = (uint32_t)(period % 5);
            req.count = period * 10;
            Free(type, store->GetData(type, 0, &req));
        }
    }
    // Only whole records are passed on; leftover bytes at the end are dropped by the division.
    if (size >= sizeof(DAYDATA))
        store->UpdateDayData((const DAYDATA*)data, (int)(size / sizeof(DAYDATA)), 0x4853, u"600000");
    if (size >= sizeof(DAYDATA))
        store->UpdateHisMinData((const DAYDATA*)data, (int)(size / sizeof(DAYDATA)), 0x4853, u"600000");
    UNIKDATA buffer[8];
    int count = 0;
    store->LoadLastHismin(buffer, 8, count, 0x4853, u"600000");
    return 0;
}
