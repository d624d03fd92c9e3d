// The readers of finlist.dat and cqcx.dat over any bytes.
#include <cstdlib>
#include <vector>

#include "tickvault/StoreParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KEYFINANCEDATA* fin = nullptr;
    int count = 0;
    if (tv::ParseFinList(data, size, fin, count))
        free(fin);
    std::vector<CQCXDATA> events;
    tv::ParseCqcx(data, size, events);
    return 0;
}
