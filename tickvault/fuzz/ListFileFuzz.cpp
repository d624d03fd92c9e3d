// The list files' reader (Data\List\sh.dat, sz.dat) over any bytes.
#include <cstdlib>

#include "tickvault/StoreParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QUOTEREC* records = nullptr;
    int count = 0;
    if (tv::ParseListFile(data, size, records, count)) {
        volatile char sink = 0;
        for (int i = 0; i < count; ++i)
            sink = sink ^ records[i].code[9] ^ records[i].name[31];
        free(records);
    }
    return 0;
}
