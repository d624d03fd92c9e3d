#pragma once
// The unit registry and the frame document. Units and frame helpers are created only from their
// class GUIDs: the program registers one prototype of each class, the layout description names
// classes by GUID. A frame document holds one frame of the layout description (its placement
// records, named styles and helper) and, once opened in a child frame, the unit windows of the
// current style, its split tree, the cache of units kept across style switches and the unit with
// the keyboard focus.
//
// Index errors in the accessors throw the class library's CInvalidArgException.
#include <vector>

#include "panehost/BaseUnitWnd.h"
#include "platform/Collections.h"
#include "platform/DocView.h"

class CPanehostHelper;
class CPanehostView;

// One named arrangement of a frame: unit references (not owned), split records (owned) and the
// parameter text of each reference.
class PANEHOST_API CPanehostStyle : public CObject
{
    DECLARE_DYNAMIC(CPanehostStyle)
public:
    CPanehostStyle() = default;
    explicit CPanehostStyle(LPCWSTR name) : m_strName(name) {}
    ~CPanehostStyle() override;

    CString m_strName;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> m_arrUnits;
    CArray<_SPLIT_INFO*, _SPLIT_INFO*> m_arrSplits;
    CStringArray m_arrParams;
};

// A frame record: what one Init overload of the document takes.
struct CPanehost
{
    CString m_strName;
    GUID m_guidHelper = GUID_NULL;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> m_arrUnits;
    CArray<CPanehostStyle*, CPanehostStyle*> m_arrStyles;
};

// The number after the first "ID" in a parameter text (ID=12 gives 12), -1 without "ID".
PANEHOST_API int ParseUnitId(const CString& param);

class PANEHOST_API CPanehostDoc : public CDocument
{
    DECLARE_DYNCREATE(CPanehostDoc)
public:
    CPanehostDoc();
    ~CPanehostDoc() override;

    // ---- registry ----
    static int Initialize(GUID* units, CRuntimeClass** unitClasses, int unitCount, GUID* helpers,
                          CRuntimeClass** helperClasses, int helperCount);
    static CBaseUnitWnd* RegisterBaseWnd(CBaseUnitWnd* prototype);
    static CPanehostHelper* RegisterBaseHelper(CPanehostHelper* prototype);
    static CRuntimeClass* GetRCBaseUnit(GUID guid);
    static CRuntimeClass* GetRCHelper(GUID guid);
    static GUID GetGuid(int index);

    // ---- set-up ----
    void Init(LPCWSTR name, CBaseUnitInfo** records, int n, CPanehostStyle** styles, int m);
    void Init(LPCWSTR name, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records,
              CArray<CPanehostStyle*, CPanehostStyle*>& styles);
    // The reader's form: also creates and owns the helper of that class.
    void Init(LPCWSTR name, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records,
              CArray<CPanehostStyle*, CPanehostStyle*>& styles, GUID helper);
    void Init(CPanehost* record);
    // An opened frame's document takes the content of its layout document (helper not owned).
    void Init(CPanehostDoc* source);

    // ---- queries and actions ----
    virtual int GetBaseUnitInfoCount();
    virtual CBaseUnitInfo* GetBaseUnitInfo(int index);
    virtual CBaseUnitInfo* GetBaseUnitInfo(LPCWSTR name);
    virtual void SetTitle();
    virtual void Create(CPanehostView* view);
    virtual bool ChangeStyle(LPCWSTR name);
    virtual void ChangeStyle(int index, bool applyToGlobals);
    virtual int GetBaseUnitWndCount();
    virtual CBaseUnitWnd* GetBaseUnitWnd(LPCWSTR name);
    virtual CBaseUnitWnd* GetBaseUnitWnd(int index);
    virtual CBaseUnitWnd* GetBaseUnitWnd(CPoint point);
    virtual int GetCurrentBaseUnitWnd();
    virtual void SetCurrentBaseUnitWnd(int index);
    virtual int GetWndCacheCount();
    virtual CBaseUnitWnd* GetWndCache(int index);

    using CDocument::SetTitle;
    LPCWSTR GetCurrentStyleName();
    bool FindCaption(CString text);
    void SetRoot();
    void UnActive();
    // The frame is in front again: the units UnActive left (no style change has since) renew
    // their requests.
    void ReActivate();
    void Close();
    void Clear();
    void DestroyPanehostView();
    CBaseUnitWnd* CreateBaseUnitWnd(LPCWSTR name);
    // Takes a unit out of the current style's list (deleting it when asked), for the view's end.
    void RemoveBaseUnitWnd(int index, bool destroy);
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;

    const CString& GetName() const { return m_strName; }
    CPanehostHelper* GetHelper() const { return m_pHelper; }
    CSplitLine* GetSplitRoot() const { return m_pRoot; }
    CPanehostView* GetPanehostView() const { return m_pView; }
    // Destroys the window first, so the unit's own handlers see its end.
    static void DeleteUnit(CBaseUnitWnd* unit);
    // The view is going: nothing may reach it any more.
    void DetachView() { m_pView = nullptr; }
    int GetCurrentStyle() const { return m_nCurStyle; }
    void SetCurrentStyleIndex(int index) { m_nCurStyle = index; }
    int GetStyleCount() const { return (int)m_arrStyle.GetCount(); }
    CPanehostStyle* GetStyle(int index) const;
    // A style without splits has no tree to place its unit: its one unit (unless its record
    // places it by rates) fills the area the view gives the page.
    void PlaceLoneUnit(const CRect& area);
    bool IsActive() const { return m_bActive; }
    void SetActive(bool active) { m_bActive = active; }

protected:
    bool GetBaseUnitWndGlobalCache(CString name, CBaseUnitWnd** out, bool applyStyle);
    CBaseUnitWnd* GetBaseUnitWndCache(CString name);
    BOOL GetBaseUnitWndCache(int id, CBaseUnitWnd** out);
    void GetCurrentBaseUnitWndID(CBaseUnitWnd* unit, int& id);
    BOOL IsSameWnd(int style, int id);
    // A new unit of the record's class, created under parent; null (logged) when the class is
    // unknown or the window cannot be made.
    CBaseUnitWnd* NewBaseUnitWnd(CBaseUnitInfo* info, CWnd* parent);
    void DeleteSplitTree();
    void BuildSplitTree(CPanehostStyle* style);
    void CheckStyleIndex(int index) const;

    CString m_strName;
    bool m_bOwnHelper = false;
    CPanehostHelper* m_pHelper = nullptr;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> m_arrInfo;
    CArray<CPanehostStyle*, CPanehostStyle*> m_arrStyle;
    int m_nCurStyle = 0;
    bool m_bActive = false;
    CArray<CBaseUnitWnd*, CBaseUnitWnd*> m_arrWnd;
    CSplitLine* m_pRoot = nullptr;
    CPanehostView* m_pView = nullptr;
    int m_nCurWnd = 0;
    CArray<CBaseUnitWnd*, CBaseUnitWnd*> m_arrWndCache;
    CArray<int, int> m_arrWndCacheID;
    CArray<int, int> m_arrWndID;
    // The units UnActive took the requests of, not yet given them back (only compared, never
    // followed: one may have gone since).
    std::vector<CBaseUnitWnd*> m_unActive;
    bool m_bHelperUnActive = false;

    static CArray<GUID, const GUID&> m_arrGuid;
    static CMap<int, int, CRuntimeClass*, CRuntimeClass*> m_mapGuidIndex2RCBaseUnit;
    static CArray<GUID, const GUID&> m_arrGuidHelper;
    static CMap<int, int, CRuntimeClass*, CRuntimeClass*> m_mapGuidIndex2RCHelper;

    friend class CPanehostHelper;
};
