#pragma once
// CSetATTDlg: the sheet in which the user edits one indicator of a chart pane on a working copy
// of its figure: the parameters, the colour, pen style and width of each line, and the user's
// note. The pages change only the figure they are given.
#include "grafmint/ATTFigure.h"
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/ListCtrl.h"
#include "platform/PropertySheet.h"

#define IDD_ATT_COLOR 165
#define IDD_ATT_NOTE 166
#define IDD_ATT_PARAM 167
#define IDB_ATT_COLORS 170
#define IDB_ATT_STYLES 171
#define IDB_ATT_WIDTHS 172

struct ATT_COLOR_ENTRY
{
    COLORREF color;
    WCHAR name[128];
};
extern const ATT_COLOR_ENTRY g_attColors[17];

class CSetATTColorPage : public CPropertyPage
{
public:
    CSetATTColorPage();
    BOOL OnInitDialog() override;

    void OnLineSelected();
    void OnColorChanged();
    void OnStyleChanged();
    void OnWidthChanged();
    void OnDefault();
    // The whole page from the figure.
    void Fill();

    CATTFigure* m_pFigure = nullptr;
    CByteArray m_arrStyles;
    CByteArray m_arrWidths;
    CImageList m_imgStyles;
    CImageList m_imgColors;
    CImageList m_imgWidths;
    CListBox m_wndLines;
    CComboBoxEx m_wndColors;
    CComboBoxEx m_wndStyles;
    CComboBoxEx m_wndWidths;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int LineIndex(int entry) const;
    void SelectLineSettings();
    DECLARE_MESSAGE_MAP()
};

class CSetATTParamPage : public CPropertyPage
{
public:
    CSetATTParamPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    void OnParamSelected(NMHDR* hdr, LRESULT* result);
    void OnValueChanged();
    void OnDefault();
    void Fill();

    CATTFigure* m_pFigure = nullptr;
    CListCtrl m_wndList;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool m_bFilling = false;
    DECLARE_MESSAGE_MAP()
};

class CSetATTNotePage : public CPropertyPage
{
public:
    CSetATTNotePage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    CATTFigure* m_pFigure = nullptr;
};

class CSetATTDlg : public CPropertySheet
{
public:
    CSetATTDlg(UINT captionId, CWnd* parent = nullptr, UINT firstPage = 0);
    CSetATTDlg(LPCWSTR caption, CWnd* parent = nullptr, UINT firstPage = 0);
    void SetFigure(CATTFigure* figure);

    CSetATTParamPage m_pageParam;
    CSetATTColorPage m_pageColor;
    CSetATTNotePage m_pageNote;

private:
    void AddPages();
};
