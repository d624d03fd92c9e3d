// The stock list's rows, cells and columns, and how each change reaches the list's own arrays.
#include "listora/StockListItems.h"

#include "listora/StockListBody.h"
#include "platform/Exceptions.h"

namespace {

// Keeps the columns, rows and cells in step with the list's parallel arrays of texts and colours,
// whose outer index is the display row. Adding a column or row first makes room through the list's
// InsertColumn or InsertItem, and a row then copies the texts of the cells it already has. Later
// text changes go through SetText, which finds the place from the row's display index and the
// column's visible index. The collections own what is added to them and delete it in their
// destructors. With hashing on, rows can also be found by their hash code.
std::u16string Key(const CString& s) { return std::u16string(s.GetString(), (size_t)s.GetLength()); }

} // namespace

// ---- columns ----

int CStockListBodyColumnHeader::GetFormat() const
{
    return m_nAlign == HorizontalAlignment::Center  ? LVCFMT_CENTER
           : m_nAlign == HorizontalAlignment::Right ? LVCFMT_RIGHT
                                                    : LVCFMT_LEFT;
}

// Works in two steps: take the column out and close the gap, then open a gap at v and fill it.
// Moving the column at 1 to 2 among four first shifts 2 and 3 down to 1 and 2, then shifts the one
// now at 2 back to 3. The target index thus counts positions after the removal.
void CStockListBodyColumnHeader::SetVIndex(int v)
{
    if (m_nIndex == 0 || v == m_nVIndex || !m_pOwner)
        return;
    CStockListBody* list = m_pOwner;
    auto& columns = list->m_pColumns->m_columns;
    if (m_nVIndex >= 0) {
        int old = m_nVIndex;
        list->DeleteColumn(old);
        for (auto* c : columns)
            if (c != this && c->m_nVIndex > old)
                --c->m_nVIndex;
        m_nVIndex = -1;
    }
    if (v < 0)
        return;
    // An index past the end appends the column. The limit is taken after the removal above.
    v = std::min(v, (int)list->m_titles.size());
    for (auto* c : columns)
        if (c != this && c->m_nVIndex >= v)
            ++c->m_nVIndex;
    list->InsertColumn(v, m_strTitle, GetFormat(), m_nWidth, v);
    m_nVIndex = v;
    // The text and both colour arrays get their new entry at v together, so that one column index
    // still addresses the same cell in all three.
    for (size_t r = 0; r < list->m_rowTexts.size(); ++r) {
        list->m_rowTexts[r].insert(list->m_rowTexts[r].begin() + v, CString());
        list->m_backColours[r].insert(list->m_backColours[r].begin() + v, list->m_crBack);
        list->m_textColours[r].insert(list->m_textColours[r].begin() + v, list->m_crText);
        // The index r is a display position, so the row comes from GetVItem; after a sort GetItem
        // could return another row's texts.
        CStockListBodyItem* row = list->m_pRows->GetVItem((int)r);
        // A row may have fewer cells than there are columns; its text then stays empty.
        if (row && m_nIndex < row->m_pSubItems->GetCount())
            list->m_rowTexts[r][v] = row->m_pSubItems->GetItem(m_nIndex)->m_strText;
    }
}

CStockListBodyColumnHeaderCollection::~CStockListBodyColumnHeaderCollection()
{
    for (auto* c : m_columns)
        delete c;
}

CStockListBodyColumnHeader* CStockListBodyColumnHeaderCollection::Add(const CString& title, int width, int alignment,
                                                                      int type)
{
    auto* c = new CStockListBodyColumnHeader;
    c->m_strTitle = title;
    c->m_nWidth = width;
    c->m_nAlign = alignment;
    c->m_nType = type;
    if (type == CStockListBodyColumnType::RowNumber)
        c->m_bSortable = false;
    return Add(c);
}

CStockListBodyColumnHeader* CStockListBodyColumnHeaderCollection::Add(const CString& title, int width, int alignment)
{
    auto* c = new CStockListBodyColumnHeader;
    c->m_strTitle = title;
    c->m_nWidth = width;
    c->m_nAlign = alignment;
    return Add(c);
}

// Takes ownership, so the column must come from new. m_nIndex is its insertion number and selects
// its cell within a row, while m_nVIndex is its place on screen and is what SetVIndex changes.
CStockListBodyColumnHeader* CStockListBodyColumnHeaderCollection::Add(CStockListBodyColumnHeader* column)
{
    if (!column)
        AfxThrowInvalidArgException();
    if (column->m_nType == CStockListBodyColumnType::RowNumber)
        column->m_bSortable = false;
    column->m_pOwner = m_pOwner;
    column->m_nIndex = column->m_nVIndex = (int)m_columns.size();
    m_columns.push_back(column);
    int n = (int)m_columns.size();
    if (m_pOwner)
        m_pOwner->InsertColumn(n - 1, column->m_strTitle, column->GetFormat(), column->m_nWidth, n - 1);
    return column;
}

CStockListBodyColumnHeader* CStockListBodyColumnHeaderCollection::GetAt(int index) const
{
    if (index < 0 || index >= (int)m_columns.size())
        AfxThrowInvalidArgException();
    return m_columns[(size_t)index];
}

// Returns null when no column has that visible index, where GetAt throws for a bad index, so
// callers have to test the result.
CStockListBodyColumnHeader* CStockListBodyColumnHeaderCollection::GetVAt(int visibleIndex) const
{
    // Columns keep their places almost always: try the same index first.
    if (visibleIndex >= 0 && visibleIndex < (int)m_columns.size() &&
        m_columns[(size_t)visibleIndex]->m_nVIndex == visibleIndex)
        return m_columns[(size_t)visibleIndex];
    for (auto* c : m_columns)
        if (c->m_nVIndex == visibleIndex)
            return c;
    return nullptr;
}

// ---- cells ----

CStockListBodySubItem::CStockListBodySubItem()
    : m_crBack(GetSysColor(COLOR_WINDOW)), m_crText(GetSysColor(COLOR_WINDOWTEXT))
{}

// Needs a row that is in a list and a column that is visible, and throws otherwise. The cell's own
// text is stored before these checks, so it has changed even when the call throws.
void CStockListBodySubItem::SetText(const CString& text)
{
    m_strText = text;
    CStockListBody* list = m_pOwner ? m_pOwner->m_pOwner : nullptr;
    if (!list)
        AfxThrowInvalidArgException();
    CStockListBodyColumnHeader* column = list->m_pColumns->GetAt(m_nIndex);
    // A hidden column has no place in the row texts.
    if (column->m_nVIndex < 0)
        AfxThrowInvalidArgException();
    // The row texts are kept by display position: the text goes with its row wherever a sort put it.
    list->CheckCell(m_pOwner->m_nDisplayIndex, column->m_nVIndex);
    list->m_rowTexts[(size_t)m_pOwner->m_nDisplayIndex][(size_t)column->m_nVIndex] = text;
    list->InvalidateCell(m_pOwner->m_nDisplayIndex, column->m_nVIndex);
}

// Unlike the one-argument form, this throws when the row is not in a list. The cell's text is not
// touched; a new text has to be set with SetText.
void CStockListBodySubItem::SetValue(double value, COLORREF colour)
{
    m_dValue = value;
    m_crText = colour;
    CStockListBody* list = m_pOwner ? m_pOwner->m_pOwner : nullptr;
    if (!list)
        AfxThrowInvalidArgException();
    list->CheckCell(m_pOwner->m_nDisplayIndex, m_nIndex);
    list->m_textColours[(size_t)m_pOwner->m_nDisplayIndex][(size_t)m_nIndex] = colour;
    // Only the cell shows the value: the rest of its row keeps its pixels.
    CStockListBodyColumnHeader* column =
        m_nIndex < list->m_pColumns->GetCount() ? list->m_pColumns->GetAt(m_nIndex) : nullptr;
    if (column && column->m_nVIndex >= 0)
        list->InvalidateCell(m_pOwner->m_nDisplayIndex, column->m_nVIndex);
    else
        list->InvalidateRow(m_pOwner->m_nDisplayIndex);
}

CStockListBodySubItemCollection::~CStockListBodySubItemCollection()
{
    for (auto* c : m_cells)
        delete c;
}

CStockListBodySubItem* CStockListBodySubItemCollection::Add(const CString& text, double value, COLORREF colour)
{
    auto* c = new CStockListBodySubItem;
    c->m_strText = text;
    c->m_dValue = value;
    c->m_crText = colour;
    return Add(c);
}

CStockListBodySubItem* CStockListBodySubItemCollection::Add(const CString& text, double value)
{
    auto* c = new CStockListBodySubItem;
    c->m_strText = text;
    c->m_dValue = value;
    return Add(c);
}

CStockListBodySubItem* CStockListBodySubItemCollection::Add(const CString& text) { return Add(text, 0.0); }

// The cell's index is its place in the row and must match the m_nIndex of its column, so cells are
// added in the order in which the columns were added. Nothing is written to the list here: a cell
// added after its row joined the list needs SetText for its text to appear.
CStockListBodySubItem* CStockListBodySubItemCollection::Add(CStockListBodySubItem* cell)
{
    if (!cell)
        AfxThrowInvalidArgException();
    cell->m_pOwner = m_pOwner;
    cell->m_nIndex = (int)m_cells.size();
    m_cells.push_back(cell);
    return cell;
}

CStockListBodySubItem* CStockListBodySubItemCollection::GetItem(int index) const
{
    if (index < 0 || index >= (int)m_cells.size())
        AfxThrowInvalidArgException();
    return m_cells[(size_t)index];
}

// ---- rows ----

CStockListBodyItem::CStockListBodyItem()
    : m_crBack(GetSysColor(COLOR_WINDOW)),
      m_crText(GetSysColor(COLOR_WINDOWTEXT)),
      m_pSubItems(new CStockListBodySubItemCollection(this))
{}

// The text becomes the first cell and also the hash code, so GetHashItem finds the row by it until
// SetHashCode sets another.
CStockListBodyItem::CStockListBodyItem(const CString& text) : CStockListBodyItem()
{
    m_strText = text;
    m_pSubItems->Add(text);
    m_strHashCode = text;
}

CStockListBodyItem::CStockListBodyItem(const CString& text, COLORREF colour) : CStockListBodyItem()
{
    m_strText = text;
    m_pSubItems->Add(text, 0, colour);
    m_strHashCode = text;
}

CStockListBodyItem::~CStockListBodyItem() { delete m_pSubItems; }

void CStockListBodyItem::SetHashCode(const CString& code)
{
    if (!m_pOwner)
        AfxThrowInvalidArgException();
    m_strHashCode = code;
    m_pOwner->m_pRows->UpdateHash(this);
}

CStockListBodyItemCollection::~CStockListBodyItemCollection()
{
    // Rows are deleted through m_items alone, because m_vitems points to the same objects.
    for (auto* r : m_items)
        delete r;
}

CStockListBodyItem* CStockListBodyItemCollection::Add(const CString& text) { return Add(new CStockListBodyItem(text)); }

CStockListBodyItem* CStockListBodyItemCollection::Add(CStockListBodyItem* row)
{
    if (!row)
        AfxThrowInvalidArgException();
    int n = (int)m_items.size();
    // InsertItem has to come first, since the code below writes into the list's row texts at n.
    // The two flags are packed as bits: m_bFlags[1] = 1 and m_bFlags[2] = 1 give 3.
    if (m_pOwner)
        m_pOwner->InsertItem(LVIF_TEXT | LVIF_PARAM, n, row->m_strText, row->m_bFlags[1] | (row->m_bFlags[2] << 1), 0,
                             0, (LPARAM)row);
    m_items.push_back(row);
    m_vitems.push_back(row);
    row->m_pOwner = m_pOwner;
    row->m_nIndex = row->m_nDisplayIndex = n;
    if (m_pOwner) {
        auto& texts = m_pOwner->m_rowTexts[(size_t)n];
        for (auto* c : m_pOwner->m_pColumns->m_columns)
            if (c->m_nVIndex >= 0 && c->m_nVIndex < (int)texts.size() && c->m_nIndex < row->m_pSubItems->GetCount())
                texts[(size_t)c->m_nVIndex] = row->m_pSubItems->GetItem(c->m_nIndex)->m_strText;
    }
    // When two rows share a hash code, the one added last is found.
    if (m_bHash)
        m_map[Key(row->m_strHashCode)] = row;
    return row;
}

CStockListBodyItem* CStockListBodyItemCollection::GetItem(int index) const
{
    if (index < 0 || index >= (int)m_items.size())
        AfxThrowInvalidArgException();
    return m_items[(size_t)index];
}

CStockListBodyItem* CStockListBodyItemCollection::GetVItem(int displayIndex) const
{
    if (displayIndex < 0 || displayIndex >= (int)m_vitems.size())
        AfxThrowInvalidArgException();
    return m_vitems[(size_t)displayIndex];
}

CStockListBodyItem* CStockListBodyItemCollection::GetHashItem(const CString& code) const
{
    auto it = m_map.find(Key(code));
    return it == m_map.end() ? nullptr : it->second;
}

// Overwrites one display position and tells the row where it now is. A reordering has to write
// every changed position, or one row stays listed twice and another not at all.
CStockListBodyItem* CStockListBodyItemCollection::SetVItem(int displayIndex, CStockListBodyItem* row)
{
    if (displayIndex < 0 || displayIndex >= (int)m_vitems.size() || !row)
        AfxThrowInvalidArgException();
    row->m_nDisplayIndex = displayIndex;
    m_vitems[(size_t)displayIndex] = row;
    return row;
}

CStockListBodyItem* CStockListBodyItemCollection::SetVItem(int displayIndex, int index)
{
    CStockListBodyItem* row = GetItem(index);
    if (displayIndex < 0 || displayIndex >= (int)m_vitems.size())
        AfxThrowInvalidArgException();
    m_vitems[(size_t)displayIndex] = row;
    return row;
}

void CStockListBodyItemCollection::RemoveAll()
{
    m_items.clear();
    m_vitems.clear();
}

// Rows added while hashing was off are not in the map, so switching it on builds the map anew.
void CStockListBodyItemCollection::EnableHash(bool on)
{
    m_bHash = on;
    if (on)
        RebuildHashTable();
}

// Also drops codes that rows no longer carry, which UpdateHash leaves in the map.
void CStockListBodyItemCollection::RebuildHashTable()
{
    m_map.clear();
    m_map.reserve(m_items.size());
    for (auto* r : m_items)
        m_map[Key(r->m_strHashCode)] = r;
}

void CStockListBodyItemCollection::UpdateHash(CStockListBodyItem* row)
{
    if (m_bHash && row)
        m_map[Key(row->m_strHashCode)] = row;
}
