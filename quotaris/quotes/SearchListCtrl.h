#pragma once
// CSearchListCtrl: an owner-drawn report list over the interface kit's list control whose
// columns carry a type that decides how they sort (text, whole number), with one column coloured
// by sign and a watermark that scrolls with the rows. The owner may attach an array of its own
// that follows the rows when the user sorts.
#include <vector>

#include "platform/Collections.h"
#include "platform/ListCtrl.h"

enum COL_TYPE
{
    COL_TYPE_TEXT = 0,
    COL_TYPE_NUMBER = 1,
};

class CSearchListCtrl : public CBCGPListCtrl
{
    DECLARE_DYNCREATE(CSearchListCtrl)
public:
    CSearchListCtrl();

    // Report style with the selection always shown, grid lines and full-row select; one column
    // per name (at most 19 characters; the first two left-aligned, the others centred).
    void SetColumns(const CStringArray& names, const CArray<int>& widths, const CArray<COL_TYPE>* types);
    // The owner's array: entry i belongs to the row at position i, before and after a sort.
    void SetIndexArray(CArray<int>* indexes) { m_pIndexes = indexes; }
    // The column coloured by sign, -1 none.
    void SetSignColumn(int column) { m_nSignColumn = column; }
    // The first line of the watermark (the setting ListWatermark unless the owner sets one).
    void SetWatermarkText(const CString& text) { m_strWatermark = text; }

    void Sort(int column, BOOL ascending = TRUE, BOOL add = FALSE) override;
    int OnCompareItems(LPARAM data1, LPARAM data2, int column) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The colour of a cell's text in the sign-coloured column.
    static COLORREF SignColour(const CString& text);
    // A column's whole number as the C library's text-to-long reads it, held at the ends of the
    // 32-bit range.
    static long long LeadingNumber(const CString& text);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    CArray<COL_TYPE> m_types;
    int m_nSignColumn = -1;
    CArray<int>* m_pIndexes = nullptr;
    CString m_strWatermark;
    // The compared column's texts by the rows' old positions, while a sort runs.
    std::vector<CString> m_sortTexts;
};
