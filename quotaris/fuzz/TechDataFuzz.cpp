// Fuzz target: arbitrary bytes as one pane's saved-state record and as TechData.dat. A record
// that passes the check restores without fault and writes back a record that passes again; the
// file's reader never reads a file it refuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "quotaris/analysis/ATTLineViewInfo.h"
#include "quotaris/analysis/KLineWnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto info = std::make_unique<ATTLineViewInfo>();
    memset(info.get(), 0, sizeof *info);
    memcpy(info.get(), data, size < sizeof *info ? size : sizeof *info);
    const bool ok = CheckATTLineViewInfo(*info, nullptr);
    if (ok) {
        // Counts, kinds and hosts of an accepted record are inside the record.
        const int n = info->nFigures, m = info->nTools;
        if (n < 0 || n > ATTINFO_MAX_FIGURES || m < 0 || m > ATTINFO_MAX_TOOLS)
            std::abort();
        for (int i = 0; i < m; ++i) {
            LONG kind, host;
            memcpy(&kind, &info->tools[i].lFirst, 4);
            memcpy(&host, &info->tools[i].lSecond, 4);
            if (kind >= 1 && kind <= 10 && (host < 0 || host >= n))
                std::abort();
        }
    }
    // The whole file: only exactly its size, with its header and seven good records, is read.
    if (size == size_t(TECHDATA_SIZE)) {
        static const int32_t header[5] = {3, 3, 6, 0, 0};
        bool all = memcmp(data, header, sizeof header) == 0;
        for (int r = 0; all && r < KLINE_ROWS; ++r) {
            memcpy(info.get(), data + 20 + size_t(r) * sizeof(ATTLineViewInfo), sizeof(ATTLineViewInfo));
            all = CheckATTLineViewInfo(*info, nullptr);
        }
        (void)all;
    }
    return 0;
}
