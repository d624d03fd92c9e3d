#pragma once
// The stock list's object model: columns, rows and their cells. Adding a column or a row, and
// changing a cell, keeps the list's own per-row arrays in step (CStockListBody).
#include <string>
#include <unordered_map>
#include <vector>

#include "listora/ListoraApi.h"
#include "listora/RowMemory.h"
#include "platform/AfxString.h"
#include "platform/Gdi.h"

class CStockListBody;
class CStockListBodyItem;

// Owner-draw routine of a type-1 column: (DC, cell rectangle, list, display row, visible column).
typedef void (*STOCKLIST_DRAWPROC)(HDC, RECT*, CStockListBody*, int, int);

class LISTORA_API CStockListBodyColumnType
{
public:
    enum
    {
        RowNumber = 0,
        OwnerDraw = 1,
        Numeric = 2,
        Percentage = 3,
        Text = 4,
        SubTypeData = 5
    };
};

class LISTORA_API HorizontalAlignment
{
public:
    enum
    {
        Center = 0,
        Left = 1,
        Right = 2
    };
};

class LISTORA_API CStockListBodyColumnHeader
{
public:
    CStockListBodyColumnHeader() = default;
    CStockListBodyColumnHeader(const CStockListBodyColumnHeader&) = default;
    CStockListBodyColumnHeader& operator=(const CStockListBodyColumnHeader&) = default;
    virtual ~CStockListBodyColumnHeader() = default;

    // Moves the column to visible index v, or hides it (v < 0). Column 0 never moves.
    void SetVIndex(int v);
    // List-view format of the alignment: 0 centred, 2 right, anything else left.
    int GetFormat() const;

    CStockListBody* m_pOwner = nullptr;
    CString m_strTitle;
    int m_nAlign = 0;
    int m_nWidth = 64;
    int m_nType = CStockListBodyColumnType::Text;
    STOCKLIST_DRAWPROC m_pfnDraw = nullptr;
    bool m_bChangeMark = false;
    int m_nDecimals = 2;
    bool m_bSortable = false;
    bool m_bNextDescending = false;
    bool m_bShowZero = true;
    int m_nIndex = -1;
    int m_nVIndex = -1;
    bool m_bReserved = false;
};

class LISTORA_API CStockListBodySubItem
{
public:
    CStockListBodySubItem();
    virtual ~CStockListBodySubItem() = default;
    LISTORA_ROW_MEMORY

    // Stores the text and writes it into the list's row texts of this row's display position.
    void SetText(const CString& text);
    void SetValue(double value) { m_dValue = value; }
    // Also the cell's text colour, written into the list's cell text colours.
    void SetValue(double value, COLORREF colour);
    const CString& GetText() const { return m_strText; }
    double GetValue() const { return m_dValue; }

    CStockListBodyItem* m_pOwner = nullptr;
    DWORD m_dwReserved = 0;
    bool m_bOwnColors = false;
    COLORREF m_crBack;
    COLORREF m_crText;
    HFONT m_hFont = 0;                 // reserved
    int m_nDecimals = -1;              // -1: the column's
    double m_dExtra[4] = {0, 0, 0, 0}; // three period values and a reference, 10000 = 100 %
    int m_nIndex = -1;
    CString m_strText;
    double m_dValue = 0;
};

class LISTORA_API CStockListBodySubItemCollection
{
public:
    explicit CStockListBodySubItemCollection(CStockListBodyItem* owner) : m_pOwner(owner) {}
    virtual ~CStockListBodySubItemCollection();
    LISTORA_ROW_MEMORY
    CStockListBodySubItemCollection(const CStockListBodySubItemCollection&) = delete;
    CStockListBodySubItemCollection& operator=(const CStockListBodySubItemCollection&) = delete;

    virtual CStockListBodySubItem* Add(const CString& text, double value, COLORREF colour);
    virtual CStockListBodySubItem* Add(const CString& text, double value);
    virtual CStockListBodySubItem* Add(const CString& text);
    virtual CStockListBodySubItem* Add(CStockListBodySubItem* cell);
    virtual int GetCount() const { return (int)m_cells.size(); }
    virtual CStockListBodySubItem* GetItem(int index) const;

    CStockListBodyItem* m_pOwner;
    std::vector<CStockListBodySubItem*, listora::RowAllocator<CStockListBodySubItem*>> m_cells;
};

class LISTORA_API CStockListBodyItem
{
public:
    CStockListBodyItem();
    explicit CStockListBodyItem(const CString& text);
    CStockListBodyItem(const CString& text, COLORREF colour);
    virtual ~CStockListBodyItem();
    LISTORA_ROW_MEMORY
    CStockListBodyItem(const CStockListBodyItem&) = delete;
    CStockListBodyItem& operator=(const CStockListBodyItem&) = delete;

    int GetIndex() const { return m_nIndex; }
    const CString& GetHashCode() const { return m_strHashCode; }
    // Stores the code and maps it when the owning list's rows have hashing on (an old code stays mapped).
    void SetHashCode(const CString& code);

    CStockListBody* m_pOwner = nullptr;
    CString m_strText;
    DWORD m_dwAppData = 0;
    bool m_bOwnColors = false;
    COLORREF m_crBack;
    COLORREF m_crText;
    HFONT m_hFont = 0; // reserved
    BYTE m_bFlags[4] = {0, 0, 0, 0};
    DWORD m_dwReserved[2] = {0, 0};
    void* m_pImageList = nullptr; // reserved
    CStockListBodySubItemCollection* m_pSubItems;
    int m_nIndex = -1;
    int m_nDisplayIndex = -1;
    CString m_strHashCode;
};

class LISTORA_API CStockListBodyItemCollection
{
public:
    explicit CStockListBodyItemCollection(CStockListBody* owner) : m_pOwner(owner) {}
    virtual ~CStockListBodyItemCollection();
    CStockListBodyItemCollection(const CStockListBodyItemCollection&) = delete;
    CStockListBodyItemCollection& operator=(const CStockListBodyItemCollection&) = delete;

    virtual CStockListBodyItem* Add(const CString& text);
    virtual CStockListBodyItem* Add(CStockListBodyItem* row);
    virtual int GetCount() const { return (int)m_items.size(); }
    // By insertion index; outside the collection an invalid argument.
    virtual CStockListBodyItem* GetItem(int index) const;
    // By display position.
    virtual CStockListBodyItem* GetVItem(int displayIndex) const;
    virtual CStockListBodyItem* GetHashItem(const CString& code) const;
    virtual CStockListBodyItem* SetVItem(int displayIndex, CStockListBodyItem* row);
    virtual CStockListBodyItem* SetVItem(int displayIndex, int index);
    virtual void RemoveAll();

    void EnableHash(bool on);
    bool IsHashEnabled() const { return m_bHash; }
    void UpdateHash(CStockListBodyItem* row);
    void RebuildHashTable();

    CStockListBody* m_pOwner;
    std::vector<CStockListBodyItem*> m_items;  // insertion order, owned
    std::vector<CStockListBodyItem*> m_vitems; // display order
    bool m_bHash = false;
    std::unordered_map<std::u16string, CStockListBodyItem*> m_map;
};

class LISTORA_API CStockListBodyColumnHeaderCollection
{
public:
    explicit CStockListBodyColumnHeaderCollection(CStockListBody* owner) : m_pOwner(owner) {}
    virtual ~CStockListBodyColumnHeaderCollection();
    CStockListBodyColumnHeaderCollection(const CStockListBodyColumnHeaderCollection&) = delete;
    CStockListBodyColumnHeaderCollection& operator=(const CStockListBodyColumnHeaderCollection&) = delete;

    virtual CStockListBodyColumnHeader* Add(const CString& title, int width, int alignment, int type);
    virtual CStockListBodyColumnHeader* Add(const CString& title, int width, int alignment);
    virtual CStockListBodyColumnHeader* Add(CStockListBodyColumnHeader* column);
    virtual void Clear() { m_columns.clear(); }
    virtual int GetCount() const { return (int)m_columns.size(); }
    virtual CStockListBodyColumnHeader* GetAt(int index) const;
    virtual CStockListBodyColumnHeader* GetVAt(int visibleIndex) const;

    CStockListBody* m_pOwner;
    std::vector<CStockListBodyColumnHeader*> m_columns;
};
