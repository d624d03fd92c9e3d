// The board and pool files' reader over any text, both as board and as pool file, and the
// whole load (unscrambling, UTF-16 detection) through the quote manager.
#include <string>
#include <vector>

#include "tickvault/QuoteMng.h"
#include "tickvault/StoreParsers.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    std::vector<tv::ParsedBoard> boards;
    tv::ParseBoardText(text, false, boards);
    tv::ParseBoardText(text, true, boards);
    FuzzWriteFile("BKData.dat", data, size);
    FuzzWriteFile("Data/FinData/PoolData.dat", data, size);
    CQuoteMng mng;
    CTickvaultContext::SetQuoteMng(&mng);
    mng.LoadBanKuaiList(true);
    mng.RefreshBanKuai();
    mng.SaveBanKuaiList();
    mng.SavePoolList();
    mng.LoadBanKuaiList(true);
    CTickvaultContext::SetQuoteMng(nullptr);
    return 0;
}
