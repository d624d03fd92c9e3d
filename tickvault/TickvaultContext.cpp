/*
 * Keeps three process-wide pointers and passes quote date and time requests on to the registered
 * helper. Each pointer is atomic, but the objects behind them are neither owned nor locked here.
 * Without a helper, reads give 0 and sets are dropped.
 */
#include "tickvault/TickvaultContext.h"

#include <atomic>

#include "tickvault/TickvaultHelper.h"

namespace {

std::atomic<CQuoteMng*> g_quoteMng {nullptr};
std::atomic<CDataMng*> g_dataMng {nullptr};
std::atomic<CTickvaultHelper*> g_helper {nullptr};

} // namespace

CQuoteMng* CTickvaultContext::GetQuoteMng() { return g_quoteMng.load(); }

void CTickvaultContext::SetQuoteMng(CQuoteMng* mng) { g_quoteMng.store(mng); }

CDataMng* CTickvaultContext::GetDataMng() { return g_dataMng.load(); }

void CTickvaultContext::SetDataMng(CDataMng* store) { g_dataMng.store(store); }

CTickvaultHelper* CTickvaultContext::GetHelper() { return g_helper.load(); }

void CTickvaultContext::SetHelper(CTickvaultHelper* helper) { g_helper.store(helper); }

int CTickvaultContext::GetQuoteDate()
{
    // One load serves both the test and the call, so a SetHelper in between cannot turn the
    // pointer null.
    CTickvaultHelper* helper = g_helper.load();
    return helper != nullptr ? helper->GetQuoteDate() : 0;
}

int CTickvaultContext::GetQuoteTime()
{
    CTickvaultHelper* helper = g_helper.load();
    return helper != nullptr ? helper->GetQuoteTime() : 0;
}

void CTickvaultContext::SetQuoteDate(int date)
{
    if (CTickvaultHelper* helper = g_helper.load())
        helper->SetQuoteDate(date);
}

void CTickvaultContext::SetQuoteTime(int time)
{
    if (CTickvaultHelper* helper = g_helper.load())
        helper->SetQuoteTime(time);
}
