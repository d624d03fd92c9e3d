// The trace store over a trace file of any bytes: count, load and save through the directory
// and blocks it claims to have.
#include <cstring>
#include <vector>

#include "tickvault/DataMng.h"
#include "tickvault/TraceStore.h"
#include "tickvault/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("Data/Trace/Sh/TraceData0.dat", data, size);
    CDataMng store;
    std::vector<tagWXPankou> buffer(TRACE_MAX_RECORDS);
    for (const char* code : {"600000", "000001", "1234567"}) {
        const int n = GetTraceCount(code, 0x4853);
        LoadTraceData(0x4853, code, buffer.data(), n);
    }
    tagWXPankou recs[600];
    memset(recs, 0, sizeof(recs));
    for (int i = 0; i < 600; ++i)
        recs[i].time = 1709515800 + i;
    SaveTraceData(0x4853, "600000", recs, 600);
    LoadTraceData(0x4853, "600000", buffer.data(), TRACE_MAX_RECORDS);
    return 0;
}
