#pragma once
// What the web part's units ask of the program around them: the quote manager (the main frame,
// or the data engine's in a program without one), the engine, and the frame's key commands.
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

class CKeyboardDispatch;
class CQuoteMng;
class CRecvDataEngine;

// The main frame's keyboard dispatcher; null while the main window is not the program's frame.
CKeyboardDispatch* WebMainFrame();
CQuoteMng* WebQuoteMng();
CRecvDataEngine* WebEngine();
// The frame's current security (market word, code); false without a frame.
bool WebCurrentStock(WORD& market, CString& code);
