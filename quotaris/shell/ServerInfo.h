#pragma once
// One entry of the quote-server list.
#include "platform/AfxString.h"

struct STOCK_SERVER_INFO
{
    int nNumber = 0; // index in the list
    CString strName;
    CString strHost;
    int nPort = 1818;
    int nDelay = 99999; // measured round-trip time in ms; 99999 when no echo came back
};
