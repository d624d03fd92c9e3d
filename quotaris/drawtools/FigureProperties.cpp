/*
 * Runs the property dialog of a drawing figure and creates new figures by kind. The editor
 * prepares the pages from the figure, shows those that belong to its kind, copies the page members
 * back after OK, saves defaults if asked, and repaints the pane. A settings page that stands
 * beside a style page is copied only if its m_bInited flag is set, since a tab never opened still
 * holds initial values. The kind number ties the steps together: it picks the title, the pages,
 * the casts and the class to create.
 */
#include "quotaris/drawtools/FigureProperties.h"

#include "grafmint/ChartViewBase.h"
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureFiboLine.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigurePages.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"

namespace {

const char16_t* SheetTitle(int kind)
{
    switch (kind) {
    case FIGURE_SINGLELINE: return u"趋势线参数配置对话框";
    case FIGURE_HORIZLINE: return u"水平线配置框";
    case FIGURE_ARC: return u"速度阻力圆参数配置对话框";
    case FIGURE_FIBOLINE: return u"费波那契数列配置框";
    case FIGURE_SUPPORTLINE: return u"支持阻力线参数配置对话框";
    case FIGURE_GANNFAN: return u"江恩角度线参数配置对话框";
    case FIGURE_SRFAN: return u"速度阻力扇参数配置对话框";
    case FIGURE_TEXT: return u"文字属性配置框";
    // The arrow kinds end up here, and the null title is what makes the editor refuse a kind.
    default: return nullptr;
    }
}

void ApplyStyle(CBaseFigure* f, const CFigureStyle& style)
{
    f->m_crColor = style.m_crColor;
    f->m_nPenWidth = style.m_nWidth;
    f->m_nPenStyle = style.m_nStyle;
}

// Saving works from the figure's own members, so this must run after the page values were copied
// in; otherwise the old settings would become the defaults. Settings and style are saved
// separately, each on its own flag.
void DefaultHooks(CBaseFigure* f, BYTE kindSave, const CFigureStyle& style)
{
    if (kindSave)
        f->SaveSettingAsDefault();
    if (style.m_bSaveDefault)
        f->SaveStyleAsDefault();
}

} // namespace

// Returns false for no figure or a kind without a dialog, and true once the dialog was run,
// whether it ended with OK or Cancel.
bool DrawtoolsEditFigureProperties(CChartViewBase* pane, CBaseFigure* figure)
{
    if (!figure)
        return false;
    // The static casts below rest on this number alone, so each figure class must set the m_nKind
    // that belongs to it.
    const int kind = figure->m_nKind;
    const char16_t* title = SheetTitle(kind);
    if (!title)
        return false;
    CPropertySheet sheet(title, pane);
    // Removes the Apply button, because the copying code below runs only after DoModal has
    // returned.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;

    CFigureStyle style;
    style.m_pFigure = figure;
    // A style page never shown hands back the figure's own values.
    style.m_crColor = figure->m_crColor;
    style.m_nWidth = BYTE(figure->m_nPenWidth);
    style.m_nStyle = figure->m_nPenStyle;
    // All pages are built whatever the kind, but only those passed to AddPage appear. The sheet
    // keeps pointers to them, so they must outlive DoModal.
    CFigureSingleLineSettingDlg linePage;
    CFigureArcSettingPage arcPage;
    FigureSupportLineSettingPage supportPage;
    CFigureGannFanSettingsPage gannPage;
    CFigureSRFanSettingsPage fanPage;
    CFigureTextSettingDlg textPage;

    switch (kind) {
    case FIGURE_SINGLELINE: {
        const BYTE ext = static_cast<CFigureSingleLine*>(figure)->m_byExtend;
        if (ext <= 3) {
            // Bit 0 stands for the right extension and bit 1 for the left: 2 is left only, 3 is
            // both. A value above 3 leaves the page's initial settings.
            linePage.m_bLeft = ext == 2 || ext == 3;
            linePage.m_bRight = ext == 1 || ext == 3;
        }
        sheet.AddPage(&linePage);
        sheet.AddPage(&style);
        break;
    }
    case FIGURE_HORIZLINE:
    case FIGURE_FIBOLINE: sheet.AddPage(&style); break;
    case FIGURE_ARC:
        arcPage.m_pFigure = static_cast<CFigureDrawArc*>(figure);
        sheet.AddPage(&style);
        sheet.AddPage(&arcPage);
        break;
    case FIGURE_SUPPORTLINE:
        supportPage.m_pFigure = static_cast<CFigureSupportLine*>(figure);
        sheet.AddPage(&style);
        sheet.AddPage(&supportPage);
        break;
    case FIGURE_GANNFAN:
        gannPage.m_pFigure = static_cast<CFigureGannFan*>(figure);
        sheet.AddPage(&style);
        sheet.AddPage(&gannPage);
        break;
    case FIGURE_SRFAN:
        fanPage.m_pFigure = static_cast<CFigureSRFan*>(figure);
        sheet.AddPage(&style);
        sheet.AddPage(&fanPage);
        break;
    case FIGURE_TEXT: {
        auto* note = static_cast<CFigureText*>(figure);
        textPage.m_crColor = note->m_crColor;
        textPage.m_nFontHeight = note->m_nFontHeight;
        sheet.AddPage(&textPage);
        break;
    }
    }

    // Any other result skips the copying and the saving of defaults, but the repaint below still
    // runs.
    if (sheet.DoModal() == IDOK) {
        switch (kind) {
        case FIGURE_SINGLELINE: {
            ApplyStyle(figure, style);
            if (linePage.m_bInited) {
                auto* line = static_cast<CFigureSingleLine*>(figure);
                line->m_byExtend = linePage.m_bLeft ? (linePage.m_bRight ? 3 : 2) : (linePage.m_bRight ? 1 : 0);
            }
            DefaultHooks(figure, linePage.m_bSaveDefault, style);
            break;
        }
        case FIGURE_HORIZLINE:
        case FIGURE_FIBOLINE:
            ApplyStyle(figure, style);
            if (style.m_bSaveDefault)
                figure->SaveStyleAsDefault();
            break;
        case FIGURE_ARC: {
            ApplyStyle(figure, style);
            auto* arc = static_cast<CFigureDrawArc*>(figure);
            // Without this check an arc page that was never opened would write its initial 0 into
            // m_nWhole and turn a whole circle into a half. The levels are not among the values
            // copied here.
            if (arcPage.m_bInited) {
                arc->m_nCenterLine = arcPage.m_bCenterLine;
                arc->m_nWhole = arcPage.m_bWhole;
                arc->m_nShape = arcPage.m_bShape;
            }
            DefaultHooks(figure, arcPage.m_bSaveDefault, style);
            break;
        }
        case FIGURE_SUPPORTLINE: {
            ApplyStyle(figure, style);
            auto* support = static_cast<CFigureSupportLine*>(figure);
            if (supportPage.m_bInited) {
                support->m_nSegment = supportPage.m_bSegment;
                support->m_nLeftExt = supportPage.m_bLeftExt;
                support->m_nRightExt = supportPage.m_bRightExt;
            }
            DefaultHooks(figure, supportPage.m_bSaveDefault, style);
            break;
        }
        case FIGURE_GANNFAN: {
            ApplyStyle(figure, style);
            auto* gann = static_cast<CFigureGannFan*>(figure);
            if (gannPage.m_bInited) {
                gann->m_nDirection = gannPage.m_nDirection;
                gann->m_dRatio = double(gannPage.m_nRatio);
                for (int k = 0; k < 9; ++k)
                    gann->m_nLines[k] = gannPage.m_nLines[k];
            }
            DefaultHooks(figure, gannPage.m_bSaveDefault, style);
            break;
        }
        case FIGURE_SRFAN: {
            ApplyStyle(figure, style);
            auto* fan = static_cast<CFigureSRFan*>(figure);
            if (fanPage.m_bInited) {
                fan->m_bSplitTime = fanPage.m_bSplitTime;
                fan->m_bSplitPrice = fanPage.m_bSplitPrice;
                fan->m_bSquare = fanPage.m_bSquare;
                fan->m_bDiagonal = fanPage.m_bDiagonal;
                fan->m_bHideTime = fanPage.m_bHideTime;
                fan->m_bHidePrice = fanPage.m_bHidePrice;
            }
            DefaultHooks(figure, fanPage.m_bSaveDefault, style);
            break;
        }
        case FIGURE_TEXT: {
            auto* note = static_cast<CFigureText*>(figure);
            note->m_crColor = textPage.m_crColor;
            note->SetFontSize(textPage.m_nFontHeight);
            if (textPage.m_bSaveDefault)
                note->SaveSettingAsDefault();
            break;
        }
        }
    }
    // UpdateWindow paints at once instead of waiting for the next paint message; a pane without a
    // window is left alone.
    if (pane && pane->GetSafeHwnd()) {
        pane->Invalidate(TRUE);
        pane->UpdateWindow();
    }
    return true;
}

// Each figure comes from plain new and no pointer to it is kept here, so the caller takes charge
// of it. An unknown kind gives null, which the caller has to check. The arrows take no tag.
CDrawFigure* NewDrawingFigure(int kind, int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    switch (kind) {
    case FIGURE_SINGLELINE: return new CFigureSingleLine(x, y, host, pane, tag);
    case FIGURE_UPARROW: return new CFigureUpArrow(x, y, host, pane);
    case FIGURE_DOWNARROW: return new CFigureDownArrow(x, y, host, pane);
    case FIGURE_HORIZLINE: return new CFigurehorizline(x, y, host, pane, tag);
    case FIGURE_ARC: return new CFigureDrawArc(x, y, host, pane, tag);
    case FIGURE_FIBOLINE: return new CFigureFiboLine(x, y, host, pane, tag);
    case FIGURE_SUPPORTLINE: return new CFigureSupportLine(x, y, host, pane, tag);
    case FIGURE_GANNFAN: return new CFigureGannFan(x, y, host, pane, tag);
    case FIGURE_SRFAN: return new CFigureSRFan(x, y, host, pane, tag);
    case FIGURE_TEXT: return new CFigureText(x, y, host, pane, tag);
    default: return nullptr;
    }
}
