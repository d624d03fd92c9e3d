#pragma once
// The parameters of one indicator, keyed by its code; kept by figures, parameter files and groups.
#include "grafmint/GrafmintApi.h"
#include "platform/WinTypes.h"

class CArchive;

struct LINE_PARAM
{
    DWORD dwATT;       // the indicator code the parameters belong to
    LONG lParam[10];   // periods, offsets, thresholds, handed to the calculation by position
    double dValue[10]; // kept and archived; nothing here reads them
};
static_assert(sizeof(LINE_PARAM) == 128, "LINE_PARAM is 128 bytes");

// The record in the form of the parameter files and the groups: the code, then each parameter
// followed by its value. Archive faults reach the caller as the archive's exceptions.
GRAFMINT_API void SerializeLineParam(CArchive& ar, LINE_PARAM& param);
