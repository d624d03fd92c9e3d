/*
 * Walks the unit slots in ascending order, asks the makers in turn for a prototype and registers
 * the first one offered; the frame helpers follow in the same way.
 */
#include "quotaris/shell/UnitRegistry.h"

#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostDoc.h"
#include "panehost/PanehostHelper.h"

int RegisterQuotarisUnits()
{
    using Maker = CBaseUnitWnd* (*)(int);
    static const Maker kMakers[] = {NewQuoteListUnit, NewIntradayUnit, NewPanelUnit,   NewWebUnit,
                                    NewFrameUnit,     NewTabUnit,      NewAnalysisUnit};
    int registered = 0;
    // The slot loop is the outer one, so registration follows the slot numbers and not the order
    // of the makers; a slot nobody claims is passed over uncounted.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (Maker make : kMakers) {
            if (CBaseUnitWnd* prototype = make(slot)) {
                CPanehostDoc::RegisterBaseWnd(prototype);
                delete prototype;
                ++registered;
                break;
            }
        }
    }

    // The base helper has no slot number and goes in ahead of the numbered ones.
    CPanehostHelper* base = new CPanehostHelper;
    CPanehostDoc::RegisterBaseHelper(base);
    delete base;
    using HelperMaker = CPanehostHelper* (*)(int);
    static const HelperMaker kHelperMakers[] = {NewFrameHelper, NewAnalysisHelper};
    for (int slot = kHelperMulti; slot <= kHelperGPFX; ++slot) {
        for (HelperMaker make : kHelperMakers) {
            if (CPanehostHelper* prototype = make(slot)) {
                CPanehostDoc::RegisterBaseHelper(prototype);
                delete prototype;
                break;
            }
        }
    }
    return registered;
}
