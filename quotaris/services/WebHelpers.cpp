/*
 * Gives the web units access to the main frame, the quote manager and the data engine. The frame
 * is looked up anew through UnitServices() on each call, and no pointer is kept here.
 */
#include "quotaris/services/WebHelpers.h"

#include "platform/Wnd.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

CKeyboardDispatch* WebMainFrame() { return UnitServices().FrameOf(AfxGetMainWnd()).keys; }

CRecvDataEngine* WebEngine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

CQuoteMng* WebQuoteMng()
{
    // The frame's own manager comes first; the engine's serves only without a frame, and the
    // result is null without either.
    if (CMainFrameQuotes* frame = UnitServices().FrameOf(AfxGetMainWnd()).quotes)
        return frame;
    CRecvDataEngine* engine = WebEngine();
    return engine != nullptr ? engine->GetQuoteMng() : nullptr;
}

bool WebCurrentStock(WORD& market, CString& code)
{
    CKeyboardDispatch* frame = WebMainFrame();
    if (frame == nullptr)
        return false;
    market = (WORD)frame->m_nCurMarket;
    code = frame->m_strCurCode;
    return true;
}
