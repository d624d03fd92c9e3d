/*
 * Decides from plain values, without reading a clock or application state, whether the day's
 * download is due.
 */
#include "quotaris/shell/FrameSchedule.h"

bool AfterHoursDownloadDue(bool autoDownload, bool connected, int lastDownloadDate, int tradeDate, int hhmm,
                           int minutes)
{
    if (!autoDownload || !connected || lastDownloadDate >= tradeDate)
        return false;
    // 150 minutes give 1500 + 150 + 2 * 40 = 1730, so 1731 is the first time that passes.
    const int due = 1500 + minutes + (minutes / 60) * 40;
    return hhmm > due;
}

bool AfterHoursOfferAtClose(bool connected, int lastDownloadDate, int tradeDate, int hhmm, int weekDay)
{
    return connected && lastDownloadDate < tradeDate && hhmm > 1530 && weekDay != 1 && weekDay != 7;
}
