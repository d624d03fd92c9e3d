/*
 * Grows and empties the application's alert table, a single array rebuilt at its exact new size by
 * an append, with a count and last sequence number kept in step.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Log.h"
#include "quotaris/shell/QuotarisApp.h"

void CQuotarisApp::AppendMarketAlerts(const ALERTITEM* records, int count)
{
    if (records == nullptr || count <= 0)
        return;
    // Summed in 64 bits so the limit test itself cannot wrap.
    const long long total = (long long)m_nMarketAlerts + count;
    if (total > 0x7FFFFFF) {
        QvLog("market alerts: %d more alerts would overflow the table; dropped", count);
        return;
    }
    std::unique_ptr<ALERTITEM[]> grown(new (std::nothrow) ALERTITEM[(size_t)total]);
    if (!grown)
        return;
    if (m_nMarketAlerts > 0)
        std::memcpy(grown.get(), m_pMarketAlerts.get(), sizeof(ALERTITEM) * (size_t)m_nMarketAlerts);
    std::memcpy(grown.get() + m_nMarketAlerts, records, sizeof(ALERTITEM) * (size_t)count);
    // Swapped in after both copies, so a failed allocation leaves the table intact.
    m_pMarketAlerts = std::move(grown);
    m_nMarketAlerts = (int)total;
    m_nLastAlertSeq = records[count - 1].seq;
}

void CQuotarisApp::ClearMarketAlerts()
{
    m_pMarketAlerts.reset();
    m_nMarketAlerts = 0;
    m_nLastAlertSeq = 0;
}
