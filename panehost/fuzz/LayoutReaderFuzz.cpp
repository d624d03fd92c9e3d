// Fuzz target: arbitrary bytes as a layout description (UTF-8 widened to UTF-16), read into frames;
// then each frame is opened in its first style and switched through every style and back, so each
// style's units and split tree are built from what was read (loops, doubly named children, splits
// that nothing places and splits that name themselves included).
#include <cstddef>
#include <cstdint>
#include <string>

#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostDoc.h"
#include "panehost/PanehostHelper.h"
#include "panehost/PanehostWnd.h"

namespace {
// The one unit class the corpus names (GUID 11111111-2222-3333-4444-555555555555).
class FuzzUnit : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(FuzzUnit)
public:
    GUID GetGUID() override { return {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}}; }
};
IMPLEMENT_DYNCREATE(FuzzUnit, CBaseUnitWnd)

void RegisterClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto* unit = new FuzzUnit;
    CPanehostDoc::RegisterBaseWnd(unit);
    delete unit;
    CPanehostHelper helper;
    CPanehostDoc::RegisterBaseHelper(&helper);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterClasses();
    std::u16string text(data, data + size);
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    CPanehostWnd::LoadDoc(text.c_str(), frames, globals);
    for (INT_PTR i = 0; i < frames.GetCount(); ++i) {
        CPanehostDoc* doc = frames[i];
        const int styles = doc->GetStyleCount();
        if (styles > 0) {
            doc->SetCurrentStyleIndex(0);
            doc->Create(nullptr); // no view: unit objects without windows, and the split lines
            for (int s = 1; s < styles; ++s)
                doc->ChangeStyle(s, s % 2 == 0);
            doc->ChangeStyle(0, true);
        }
        while (doc->GetBaseUnitWndCount() > 0)
            doc->RemoveBaseUnitWnd(0, true);
        doc->DestroyPanehostView();
        doc->Clear();
        delete doc;
    }
    for (INT_PTR i = 0; i < globals.GetCount(); ++i)
        delete globals[i];
    return 0;
}
