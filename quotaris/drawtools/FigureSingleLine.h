/*
 * Declares two line tools on the common CDrawFigure interface and the property page of the first.
 * The first reports two control points and can store both its settings and its style as defaults;
 * the second reports one point, adds no fields and stores just its style.
 */
#pragma once
// The trend line (kind 1), extended past either point at will, the horizontal line (kind 4) and
// the trend line's page (dialog 320).
#include "platform/PropertySheet.h"
#include "quotaris/drawtools/FigureCommon.h"

class CFigureSingleLine : public CDrawFigure
{
public:
    CFigureSingleLine(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    // Valid even when both points coincide, so a true result here does not promise a line with any
    // length.
    bool IsValid() override { return true; }
    void Serialize(CArchive& ar) override;
    void SaveSettingAsDefault() override;
    void SaveStyleAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 2; }

    // 0 the segment, 1 past the second point, 2 past the first, 3 both ways.
    BYTE m_byExtend;
};

class CFigurehorizline : public CDrawFigure
{
public:
    CFigurehorizline(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag);

    void Paint(CDC* dc, RECT* clip, LONG mode) override;
    void TrackNewPoint(CPoint start, CPoint current) override;
    bool HitTest(CPoint p) override;
    bool GetTipText(CPoint p, CString& text) override;
    bool IsValid() override { return true; }
    void Serialize(CArchive& ar) override;
    void SaveStyleAsDefault() override;
    void LoadDefault() override;
    int PointCount() const override { return 1; }
};

class CFigureSingleLineSettingDlg : public CPropertyPage
{
public:
    CFigureSingleLineSettingDlg();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    // The page has no pointer to a figure, so whoever opens it must carry the choices across
    // through these fields.
    BYTE m_bLeft = 1;
    BYTE m_bRight = 1;
    BYTE m_bInited = 0;
    BYTE m_bSaveDefault = 0;
};
