#pragma once
// Where the library's helpers find the process's quote manager and the data-interface object.
// The data engine hands both over when it is created (its SetQuoteMng and construction); until
// then, and in tests that set them directly, these are what the helpers use.
#include "tickvault/TickvaultApi.h"

class CDataMng;
class CQuoteMng;
class CTickvaultHelper;

class TICKVAULT_API CTickvaultContext
{
public:
    static CQuoteMng* GetQuoteMng();
    static void SetQuoteMng(CQuoteMng* mng);
    // The history store the engine owns; the store registers itself when it is built.
    static CDataMng* GetDataMng();
    static void SetDataMng(CDataMng* store);
    static CTickvaultHelper* GetHelper();
    static void SetHelper(CTickvaultHelper* helper);

    // The data-interface object's latest quote date (YYYYMMDD) and time (HHMMSS); 0 without one.
    static int GetQuoteDate();
    static int GetQuoteTime();
    static void SetQuoteDate(int date);
    static void SetQuoteTime(int time);
};
