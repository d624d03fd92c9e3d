#pragma once
// What the K-line chart needs of the rest of the program, in one place: the data engine and the
// stores, the session flags, the main frame's shared chart state (drawing tool, value popup),
// the value popup's call point and the readers of the unit's parameter keys.
#include <functional>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"
#include "quotaris/services/UnitServices.h"

class CDataMng;
class CQuoteMng;
class CKeyboardDispatch;
class CATTLineView;
struct _ReqDataMsg;

namespace kline {

CDataMng* Store();
CQuoteMng* Quotes();
// The program's main frame: its parts, and its keyboard dispatcher (null without the frame).
UnitFrame Frame();
CKeyboardDispatch* MainFrame();
bool Connected();
bool LoggedOn();
// The application's latest trade date (YYYYMMDD), today's local date when none is known yet.
int TradeDate();

// Sends a request to the data engine; the ask index, or -1. Tests may watch the requests.
int Request(_ReqDataMsg* msg);
using RequestSink = std::function<int(const _ReqDataMsg&)>;
void SetRequestSink(RequestSink sink);

// The main frame's drawing tool (m_nCurTool, m_bToolDrawing) and value-popup flag
// (m_bDetailShown): read and written on the frame; without a frame (a unit on its own) on a
// stand-in with the frame's starting values.
UINT CurrentTool();
int DrawingMode();
void SetCurrentTool(UINT id, int drawing);
int DetailShown();
void SetDetailShown(int shown);

// Views of those frame members under the names the panes use: they hold nothing themselves.
struct FrameToolView
{
    operator UINT() const { return CurrentTool(); }
    FrameToolView& operator=(UINT id)
    {
        SetCurrentTool(id, DrawingMode());
        return *this;
    }
};
struct FrameDrawingView
{
    operator int() const { return DrawingMode(); }
    FrameDrawingView& operator=(int drawing)
    {
        SetCurrentTool(CurrentTool(), drawing);
        return *this;
    }
};
struct FrameDetailView
{
    operator int() const { return DetailShown(); }
    FrameDetailView& operator=(int shown)
    {
        SetDetailShown(shown);
        return *this;
    }
};

// The chart state the panes and the unit share: the frame's members, and one flag of its own.
struct SharedState
{
    FrameToolView nToolId;        // current drawing tool command (the frame's m_nCurTool)
    FrameDrawingView nDrawMode;   // 1 while a tool is to be placed (m_bToolDrawing)
    FrameDetailView nDetailShown; // 1 while the cursor mode shows the value popup (m_bDetailShown)
    bool bHisminMerged = false;   // today's minute bars were merged once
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

// The value of a whole key up to the next ";"; false when absent or without ";".
bool ReadKey(const CString& param, const WCHAR* key, CString& value);

// Copies at most `room` - 1 characters of a narrow field of `size` bytes, stopping at its end.
CString NarrowField(const char* field, int size);

} // namespace kline
