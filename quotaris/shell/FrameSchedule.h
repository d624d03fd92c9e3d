#pragma once
// When the main frame offers the after-hours download of the day's data: automatically by
// timer 1 once the configured minutes after the 15:00 close have passed, and when the user
// closes the program after 15:30 on a weekday. Times are HHMM of the server's clock.

// Timer 1: HHMM must be past 1500 + minutes, each full 60 minutes counted as 100
// (75 minutes give 1615).
bool AfterHoursDownloadDue(bool autoDownload, bool connected, int lastDownloadDate, int tradeDate, int hhmm,
                           int minutes);

// Closing: connected, today's data not downloaded yet, after 15:30, and the week day (1 Sunday
// ... 7 Saturday) neither Sunday nor Saturday.
bool AfterHoursOfferAtClose(bool connected, int lastDownloadDate, int tradeDate, int hhmm, int weekDay);
