/*
 * Gives the quote units their access to the quote manager, main frame and data engine, and
 * converts server fields for display. The accessors look their object up on each call and keep no
 * pointer, and the two casts give null when the object is of another kind, so callers have to test
 * the result.
 */
#include "quotaris/quotes/PanelCommon.h"

#include <cstring>
#include <ctime>

#include "platform/Wnd.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

CQuoteMng* PanelQuotes() { return CTickvaultContext::GetQuoteMng(); }

CMainFrameQuotes* PanelFrameQuotes() { return dynamic_cast<CMainFrameQuotes*>(CTickvaultContext::GetQuoteMng()); }

CKeyboardDispatch* PanelDispatch() { return dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()); }

CRecvDataEngine* PanelEngine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

long long PanelNotifyLength()
{
    CRecvDataEngine* engine = PanelEngine();
    return engine != nullptr ? engine->GetNotifyLength() : -1;
}

CString PanelAnsiField(const char* field, int size)
{
    int n = 0;
    // Walks from the start because a trail byte can look like a plain character. In a field of
    // four bytes, A B0 A1 B0, the last byte is half a character and three bytes are kept.
    while (n < size && field[n] != 0) {
        const unsigned char c = (unsigned char)field[n];
        if (c >= 0x81 && c <= 0xFE) {
            // A lead byte needs its trail inside the field.
            if (n + 1 >= size || field[n + 1] == 0)
                break;
            n += 2;
        } else
            ++n;
    }
    return CString(CStringA(field, n));
}

bool PanelLocalTime(int32_t seconds, int& hour, int& minute, int& second)
{
    // The start of the last day converted; China keeps no daylight saving, so a day is 86,400 s.
    static long long dayStart = -1;
    if (seconds <= 0)
        return false;
    long long into = (long long)seconds - dayStart;
    if (dayStart < 0 || into < 0 || into >= 86400) {
        const time_t t = (time_t)seconds;
        struct tm local = {};
        if (localtime_r(&t, &local) == nullptr)
            return false;
        into = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        // With local time eight hours ahead of UTC, 1,700,000,000 is 06:13:20, 22,400 s into its
        // day. A later 1,700,010,000 is then 32,400 s into the same day, 09:00:00, with no library
        // call.
        dayStart = (long long)seconds - into;
    }
    hour = (int)(into / 3600);
    minute = (int)(into / 60 % 60);
    second = (int)(into % 60);
    return true;
}
