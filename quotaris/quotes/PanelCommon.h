#pragma once
// What the quote panel, rankings, tick details, trade list and alert list share: where they find
// the quote manager, the main frame's tables and keyboard operations and the data engine, the
// length of the body under delivery, and the conversion of the server's fixed ANSI fields.
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

class CKeyboardDispatch;
class CMainFrameQuotes;
class CQuoteMng;
class CRecvDataEngine;

CQuoteMng* PanelQuotes();
// The main frame as the holder of the ranking tables (null in a host without one).
CMainFrameQuotes* PanelFrameQuotes();
// The main frame as the keyboard dispatcher: current security, list kind, keyboard commands.
CKeyboardDispatch* PanelDispatch();
CRecvDataEngine* PanelEngine();
// How far the body of the message 1325 being handled reaches; -1 when nobody says (the unit then
// reads nothing from it).
long long PanelNotifyLength();

// A fixed ANSI (GBK) field, bounded by its length and cut before a half double-byte character.
CString PanelAnsiField(const char* field, int size);

// Hour, minute and second of a trade time (seconds since 1970) in the market's local time; false
// for a time that is not positive or cannot be converted. Times of the same day as the last one
// are split without asking the C library again (a day of trades is thousands of calls).
bool PanelLocalTime(int32_t seconds, int& hour, int& minute, int& second);
