#pragma once
// What the K-line chart needs of the rest of the program, in one place: the data engine and the
// stores, the session flags, the main frame's shared chart state (drawing tool, value popup),
// the value popup's call point and the one reader of the "CODE=" parameter.
#include <functional>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

class CDataMng;
class CQuoteMng;
class CMainFrame;
class CATTLineView;
struct _ReqDataMsg;

namespace kline {

CDataMng* Store();
CQuoteMng* Quotes();
CMainFrame* MainFrame();
bool Connected();
bool LoggedOn();
// The application's latest trade date (YYYYMMDD), today's local date when none is known yet.
int TradeDate();

// Sends a request to the data engine; the ask index, or -1. Tests may watch the requests.
int Request(_ReqDataMsg* msg);
using RequestSink = std::function<int(const _ReqDataMsg&)>;
void SetRequestSink(RequestSink sink);

// The main frame's chart state the panes and the unit share.
struct SharedState
{
    UINT nToolId = 32774;     // current drawing tool command
    int nDrawMode = 0;        // 1 while a tool is to be placed
    int nDetailShown = 0;     // 1 while the cursor mode shows the value popup
    bool bHisminMerged = false;  // today's minute bars were merged once
};
SharedState& Shared();

// The value popup's call point: shown, hidden and fed with the bar under the cursor. The popup
// itself is the main frame's; until it is wired these only record the last call.
struct DetailSink
{
    std::function<void(bool show)> show;
    std::function<void(CATTLineView* pane, int bar)> feed;
};
void SetDetailSink(DetailSink sink);
void ShowDetail(bool show);
void FeedDetail(CATTLineView* pane, int bar);

// The "CODE=" key of a unit's parameter text (upper-cased): whole keys only ("LOCKCODE=" is not
// "CODE="); several digits before the separator are a decimal market word, one digit d is the
// server's market number; "CURCODE" the main frame's current security. False when absent or
// when the market gives no security (99).
bool ReadCodeParam(const CString& param, CString& code, int& market);
// The value of a whole key up to the next ";"; false when absent or without ";".
bool ReadKey(const CString& param, const WCHAR* key, CString& value);

// Copies at most `room` - 1 characters of a narrow field of `size` bytes, stopping at its end.
CString NarrowField(const char* field, int size);

} // namespace kline
