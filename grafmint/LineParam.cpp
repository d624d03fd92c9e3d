/*
 * Stores or loads one parameter record; both branches must keep the same field order, because the
 * stream carries no tags.
 */
#include "grafmint/LineParam.h"

#include "platform/Archive.h"

void SerializeLineParam(CArchive& ar, LINE_PARAM& param)
{
    if (ar.IsStoring()) {
        ar << param.dwATT;
        for (int i = 0; i < 10; ++i)
            ar << param.lParam[i] << param.dValue[i];
    } else {
        ar >> param.dwATT;
        for (int i = 0; i < 10; ++i)
            ar >> param.lParam[i] >> param.dValue[i];
    }
}
