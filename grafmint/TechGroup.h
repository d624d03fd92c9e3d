#pragma once
// Named arrangements of indicators over the panes of a K-line unit: for each pane, its
// indicators with their parameters and colours. One process-wide object, read from
// TechGroup.dat in the program folder when the library is attached and written back at detach
// when a dialog marked it changed.
#include "grafmint/GrafmintApi.h"
#include "grafmint/LineParam.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Time.h"

class CArchive;

class GRAFMINT_API CTechGroup : public CObject
{
    DECLARE_SERIAL(CTechGroup)

public:
    struct TECH_ITEM
    {
        LINE_PARAM param;  // the code in param.dwATT
        DWORD dwColor[21]; // the 20 line colours and dwColorExtra
        DWORD dwReserved;  // not stored; 0 when read
    };
    struct TECH_GROUP_ITEM
    {
        CTime time; // of the last change
        CString strName;
        CString strNote;
        CArray<CArray<TECH_ITEM, TECH_ITEM>*, CArray<TECH_ITEM, TECH_ITEM>*> arrPanes; // owned
        int nReserved = 0;                                                             // not stored
        ~TECH_GROUP_ITEM();
    };

    CTechGroup();
    ~CTechGroup() override;

    void SetChangeFlag(bool changed) { m_bChanged = changed; }
    bool GetChangeFlag() { return m_bChanged; }
    // Loading appends the groups read; a damaged archive throws the archive's exception after
    // dropping what it read of the broken group.
    void Serialize(CArchive& ar) override;

    // The file's operations: Load keeps no group from a file it cannot read whole; Save writes
    // through a temporary file and a rename, so a failed save keeps the old groups.
    bool Load(const CString& path);
    bool Save(const CString& path);
    void RemoveAll();
    // TechGroup.dat in the folder of the running program.
    static CString DefaultPath();

    CArray<TECH_GROUP_ITEM*, TECH_GROUP_ITEM*> m_arrGroups; // owned
    int m_nCurGroup;
    bool m_bChanged;
};

// The process-wide groups; never null while the library is loaded.
GRAFMINT_API CTechGroup* GetGlobalTechGroup();

// The library's attach and detach work, run when the library is loaded and unloaded (and by the
// tests): read the groups; save them when changed. Detach does file work only.
GRAFMINT_API void GrafmintProcessAttach();
GRAFMINT_API void GrafmintProcessDetach();
