#pragma once
// What the tools' property pages share: the figure colour table with its swatches, the style page
// CFigureStyle (dialog 322), and the twelve level rows of the arc, support-line and fan pages.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/PropertySheet.h"

class CBaseFigure;

namespace drawtools {

struct FigureColour
{
    COLORREF colour;
    const char16_t* name; // two characters and six blanks
};
extern const FigureColour kFigureColours[16];

// Fills an extended combo box with the sixteen colours (swatches of bitmap 170 into `swatches`)
// and selects the first entry of `colour`; none when the colour is not in the table.
void FillColourCombo(CComboBoxEx& combo, CImageList& swatches, COLORREF colour);
// The colour of the chosen entry; false when no entry is chosen.
bool ChosenItemData(CComboBoxEx& combo, DWORD_PTR& data);

// Text of a level edit box as a number: text that is no number (or not finite) reads as 0.
double ReadNumber(const CString& text);

// The level rows: check box firstCheck + 2k, edit box firstCheck + 2k + 1.
void ShowLevelRow(CDialog* page, UINT check, bool on, double level);
// OnKillActive's reading of the rows into the figure's levels: a negative number keeps the old
// level after "不能为负数"; an unchecked row turns the level off.
void ReadLevelRows(CDialog* page, UINT firstCheck, double* levels, double off);
// A click on a row's check box enables its edit box when checked; true when the id was a row's.
bool LevelRowClicked(CDialog* page, UINT firstCheck, WPARAM wParam);
// The page's own step: enable the control when the check box is checked.
void EnableByCheck(CDialog* page, UINT check, UINT control);

} // namespace drawtools

// The style page: colour, pen width and pen style of a line figure.
class CFigureStyle : public CPropertyPage
{
public:
    CFigureStyle();
    ~CFigureStyle() override;

    CBaseFigure* m_pFigure = nullptr;
    COLORREF m_crColor = 0;
    BYTE m_nWidth = 1;
    int m_nStyle = 0;
    BYTE m_bSaveDefault = 0;
    int m_nLastSel = -1;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnColourChange();
    void OnWidthChange();
    void OnStyleChange();

    CImageList m_styleImages, m_colourImages, m_widthImages;
    CComboBoxEx m_styleCombo, m_colourCombo, m_widthCombo;
};
