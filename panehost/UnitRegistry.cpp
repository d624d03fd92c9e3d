// The registry of unit-window and helper classes by GUID (static members of CPanehostDoc).
#include "panehost/PanehostDoc.h"
#include "panehost/PanehostHelper.h"
#include "platform/Exceptions.h"

// Maps GUIDs to runtime classes, one table for unit windows and one for helpers. A table is an
// array of GUIDs in registration order beside a map that holds each class under its GUID's array
// index, so the two must grow together. Registration appends to both and lookup scans the array,
// then asks the map. The tables are static and so shared by all documents.
CArray<GUID, const GUID&> CPanehostDoc::m_arrGuid;
CMap<int, int, CRuntimeClass*, CRuntimeClass*> CPanehostDoc::m_mapGuidIndex2RCBaseUnit;
CArray<GUID, const GUID&> CPanehostDoc::m_arrGuidHelper;
CMap<int, int, CRuntimeClass*, CRuntimeClass*> CPanehostDoc::m_mapGuidIndex2RCHelper;

namespace {
void Append(CArray<GUID, const GUID&>& guids, CMap<int, int, CRuntimeClass*, CRuntimeClass*>& map, const GUID& g,
            CRuntimeClass* cls)
{
    int index = (int)guids.Add(g);
    map[index] = cls;
}

CRuntimeClass* Find(const CArray<GUID, const GUID&>& guids, const CMap<int, int, CRuntimeClass*, CRuntimeClass*>& map,
                    const GUID& g)
{
    // The first registration of a GUID wins.
    for (INT_PTR i = 0; i < guids.GetCount(); ++i) {
        if (guids[i] == g) {
            CRuntimeClass* cls = nullptr;
            // A GUID registered with a null class also answers null, just like an unknown one.
            map.Lookup((int)i, cls);
            return cls;
        }
    }
    return nullptr;
}
} // namespace

int CPanehostDoc::Initialize(GUID* units, CRuntimeClass** unitClasses, int unitCount, GUID* helpers,
                             CRuntimeClass** helperClasses, int helperCount)
{
    // A missing array skips its whole table, and the result is 1 even then.
    for (int i = 0; units && unitClasses && i < unitCount; ++i)
        Append(m_arrGuid, m_mapGuidIndex2RCBaseUnit, units[i], unitClasses[i]);
    for (int i = 0; helpers && helperClasses && i < helperCount; ++i)
        Append(m_arrGuidHelper, m_mapGuidIndex2RCHelper, helpers[i], helperClasses[i]);
    return 1;
}

CBaseUnitWnd* CPanehostDoc::RegisterBaseWnd(CBaseUnitWnd* prototype)
{
    // Only the prototype's GUID and class are recorded, not the pointer, so a local object will
    // do.
    if (prototype)
        Append(m_arrGuid, m_mapGuidIndex2RCBaseUnit, prototype->GetGUID(), prototype->GetRuntimeClass());
    return prototype;
}

CPanehostHelper* CPanehostDoc::RegisterBaseHelper(CPanehostHelper* prototype)
{
    if (prototype)
        Append(m_arrGuidHelper, m_mapGuidIndex2RCHelper, prototype->GetGUID(), prototype->GetRuntimeClass());
    return prototype;
}

CRuntimeClass* CPanehostDoc::GetRCBaseUnit(GUID guid) { return Find(m_arrGuid, m_mapGuidIndex2RCBaseUnit, guid); }

CRuntimeClass* CPanehostDoc::GetRCHelper(GUID guid) { return Find(m_arrGuidHelper, m_mapGuidIndex2RCHelper, guid); }

GUID CPanehostDoc::GetGuid(int index)
{
    // The index counts registrations, repeated GUIDs included.
    if (index < 0 || index >= m_arrGuid.GetCount())
        AfxThrowInvalidArgException();
    return m_arrGuid[index];
}
