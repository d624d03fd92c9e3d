// Fuzz target: arbitrary bytes as a layout description (UTF-8 widened to UTF-16), read into frames
// and every style's split tree built, loops and doubly named children included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panehost/PanehostWnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(data, data + size);
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    CPanehostWnd::LoadDoc(text.c_str(), frames, globals);
    for (INT_PTR i = 0; i < frames.GetCount(); ++i) {
        for (int s = 0; s < frames[i]->GetStyleCount(); ++s) {
            frames[i]->SetCurrentStyleIndex(s);
            frames[i]->Create(nullptr); // no view: no unit windows, the split lines alone
        }
        frames[i]->Clear();
        delete frames[i];
    }
    for (INT_PTR i = 0; i < globals.GetCount(); ++i)
        delete globals[i];
    return 0;
}
