#include "quotaris/shell/WebHelpers.h"

#include "platform/Wnd.h"
#include "quotaris/shell/MainFrame.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

CMainFrame* WebMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CRecvDataEngine* WebEngine()
{
    return CRecvDataEngine::Instance(nullptr, nullptr);
}

CQuoteMng* WebQuoteMng()
{
    if (CMainFrame* frame = WebMainFrame())
        return frame;
    CRecvDataEngine* engine = WebEngine();
    return engine != nullptr ? engine->GetQuoteMng() : nullptr;
}

bool WebCurrentStock(WORD& market, CString& code)
{
    CMainFrame* frame = WebMainFrame();
    if (frame == nullptr)
        return false;
    market = (WORD)frame->m_nCurMarket;
    code = frame->m_strCurCode;
    return true;
}
