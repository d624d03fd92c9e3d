// The K-line unit's rows: which rows are shown, what indicators they hold, their heights, the
// merged time axis and the saved layout TechData.dat.
#include <cstring>
#include <memory>
#include <vector>

#include "grafmint/BaseFigure.h"
#include "grafmint/TechGroup.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/ATTLineViewInfo.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/analysis/QVException.h"

namespace {
// Written at the start of each saved layout and compared byte for byte on loading, so a change
// here makes existing files unreadable. Its 20 bytes are the offset at which the row records
// begin.
const int32_t kTechDataHeader[5] = {3, 3, 6, 0, 0};
const char16_t* const kNoMoreRows = u"当前窗口不能再插入更多分析指标, 请先删除一些指标曲线!";
} // namespace

// Tells codes laid over the price chart from those that need a row. The price chart's own code,
// 10, is not among them, and callers treat it separately.
bool CKLineWnd::IsMainChartCode(DWORD code) { return code <= 9 || code == 45 || (code >= 76 && code <= 88); }

int CKLineWnd::FirstHiddenRow() const
{
    // Starts at 1 because row 0 is never hidden. As long as the shown rows lie together, the
    // result less one is the last shown row; KLINE_ROWS means that no row is free.
    for (int i = 1; i < KLINE_ROWS; ++i)
        if (m_byHidden[i])
            return i;
    return KLINE_ROWS;
}

void CKLineWnd::ShowRow(int row)
{
    // A row already shown is left alone, which keeps the splitter and the flags in step; the same
    // holds in HideRow.
    if (row <= 0 || row >= KLINE_ROWS || !m_byHidden[row])
        return;
    m_splitter.ShowRow(row);
    m_byHidden[row] = 0;
}

void CKLineWnd::HideRow(int row)
{
    // Row 0 carries the price chart and is refused. Hiding does not delete the pane's figures;
    // FillRow empties the pane when the row is used again.
    if (row <= 0 || row >= KLINE_ROWS || m_byHidden[row])
        return;
    m_splitter.HideRow(row);
    m_byHidden[row] = 1;
}

void CKLineWnd::EmptyPane(CATTLineView* pane)
{
    pane->DeleteAllFigures();
    // An index left over from the old list would point at nothing; -1 stands for no selection.
    pane->m_nSelFigure = -1;
}

// Makes `row` hold the single indicator `code`, whether the row was hidden or already in use.
// Heights are not updated, so the caller must run RecalcPaneHeights afterwards.
void CKLineWnd::FillRow(int row, DWORD code)
{
    CATTLineView* pane = Pane(row);
    CATTLineView* cur = GetCurView();
    if (!pane || !cur)
        return;
    ShowRow(row);
    EmptyPane(pane);
    pane->m_nRow = row;
    pane->AddAnalysisTechnique(code);
    pane->CopyViewSettings(cur);
    pane->SetFiguresData();
    pane->CopyAxis(cur);
}

// Shares the height among the rows and stores the shares in m_fRowRates, from which OnSize later
// rebuilds the heights. Callers run it after rows have been shown, hidden or filled.
void CKLineWnd::RecalcPaneHeights()
{
    SyncPanes();
    if (!m_splitter.GetSafeHwnd())
        return;
    CRect rc;
    m_splitter.GetClientRect(&rc);
    const int H = rc.Height() - 20;
    const int n = m_splitter.GetRowCount();
    if (n >= 3) {
        // The price chart weighs four parts and the parts number n + 4. With three rows it gets
        // 4/7 and the other two 3/14 each: of 700 pixels about 400, 150 and 150.
        const double c = 4.0 / (n + 4);
        m_splitter.SetRowInfo(0, int(H * c), 30);
        m_splitter.m_fRowRates[0] = float(c);
        for (int i = 1; i < n; ++i) {
            m_splitter.SetRowInfo(i, int(H * (1 - c) / (n - 1)), 30);
            m_splitter.m_fRowRates[i] = float((1 - c) / (n - 1));
        }
    } else if (n == 2) {
        m_splitter.SetRowInfo(0, int(H * 0.7), 30);
        m_splitter.SetRowInfo(1, int(H * 0.3), 30);
        m_splitter.m_fRowRates[0] = 0.7f;
        m_splitter.m_fRowRates[1] = 0.3f;
    }
    // The splitter places its panes first, since each pane's Relayout has to work with the new
    // size.
    m_splitter.RecalcLayout();
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->Relayout();
}

// Keeps the proportions last set by RecalcPaneHeights while the window changes size.
void CKLineWnd::OnSize(UINT type, int cx, int cy)
{
    CDayLineBase::OnSize(type, cx, cy);
    // A size message can arrive before the panes exist.
    if (!m_bCreated)
        return;
    const int b = HasBorder() ? 1 : 0;
    // One pixel is left on each side for a border, and the size is held at zero when the window is
    // smaller than that.
    m_splitter.MoveWindow(b, b, std::max(0, cx - 2 * b), std::max(0, cy - 2 * b));
    if (CATTLineView* p = Pane(0))
        p->SendMessage(WM_PANE_AFTERDATA);
    CRect rc;
    m_splitter.GetClientRect(&rc);
    const int F = rc.Height(), H = std::max(0, F - 20);
    const int n = m_splitter.GetRowCount();
    for (int i = 0; i < n; ++i) {
        const float rate = m_splitter.m_fRowRates[i];
        int cur = 0, minimum = 30;
        m_splitter.GetRowInfo(i, cur, minimum);
        // The 20 pixels held back from the shares go to the last row. With a height of 620 and
        // rates 0.7 and 0.3 the rows get 420 and 200.
        int ideal = int(H * rate) + (i == n - 1 ? 20 : 0);
        // A row whose share falls under its minimum gets the minimum: 0.3 of 90 is 27, so 30 is
        // used.
        if (minimum > F * rate)
            ideal = minimum;
        if (rate > 0)
            m_splitter.SetRowInfo(i, ideal, 30);
    }
    m_splitter.RecalcLayout();
    for (INT_PTR i = 0; i < m_arrPanes.GetSize(); ++i)
        m_arrPanes[i]->Relayout();
}

// A code for the price chart replaces the overlays there. Any other code replaces the content of
// the selected lower pane, or opens a new row when no lower row is shown or the target holds code
// 11.
void CKLineWnd::ShowIndicator(DWORD code)
{
    CATTLineView* cur = GetCurView();
    if (!cur || code > 88)
        return;
    if (IsMainChartCode(code)) {
        // Backwards, so a removal does not shift entries still to be visited; only the price
        // chart, code 10, is kept.
        for (INT_PTR i = cur->m_arrFigures.GetSize() - 1; i >= 0; --i)
            if (cur->m_arrFigures[i]->GetATT() != 10) {
                delete cur->m_arrFigures[i];
                cur->m_arrFigures.RemoveAt(i);
            }
        cur->AddAnalysisTechnique(code);
        cur->SetFiguresData();
    } else {
        const int hidden = FirstHiddenRow();
        CATTLineView* target = nullptr;
        if (hidden > 1) {
            target = static_cast<CATTLineView*>(m_pSelView);
            // With no selection, or with the price chart selected, the last shown row is taken.
            if (!target || target == cur)
                target = Pane(hidden - 1);
        }
        // A pane with code 11, the one IsVolumeShown looks for, is not overwritten. If no row is
        // free either, the layout stays as it is.
        if (target && !target->FindAnalysisTechnique(11)) {
            EmptyPane(target);
            target->AddAnalysisTechnique(code);
            target->CopyViewSettings(cur);
            target->CopyAxis(cur);
            target->SetFiguresData();
        } else {
            ShowIndicatorInNewRow(code);
        }
    }
    RecalcPaneHeights();
}

// Returns 0 when the indicator was placed and 1 when every row is in use.
int CKLineWnd::ShowIndicatorInNewRow(DWORD code)
{
    const int row = FirstHiddenRow();
    if (row >= KLINE_ROWS)
        return 1;
    FillRow(row, code);
    RecalcPaneHeights();
    return 0;
}

// Replaces all rows under the price chart: the first code goes to row 1, the second to row 2, and
// codes beyond the last row are ignored. An empty list keeps the present rows. The codes are not
// range-checked here, so callers pass valid ones.
void CKLineWnd::SetTechList(const CArray<DWORD, DWORD>& codes)
{
    if (codes.GetSize() == 0)
        return;
    for (int i = KLINE_ROWS - 1; i >= 1; --i)
        HideRow(i);
    for (int i = 1; i <= std::min<int>(int(codes.GetSize()), KLINE_ROWS - 1); ++i)
        FillRow(i, codes[i - 1]);
    RecalcPaneHeights();
}

// Applies the current indicator group if one is asked for and its index is valid; otherwise it
// falls back to the plain code list.
void CKLineWnd::ApplyIndicatorLayout(const KLINE_INDICATOR_LAYOUT& layout)
{
    CATTLineView* cur = GetCurView();
    if (!cur || (layout.bListOnly && layout.nCount <= 0))
        return;
    CTechGroup* groups = GetTechGroup();
    if (layout.bUseGroup && groups && groups->m_nCurGroup >= 0 && groups->m_nCurGroup < groups->m_arrGroups.GetSize()) {
        // All lower rows are hidden first, so those the group has no list for stay hidden.
        for (int i = KLINE_ROWS - 1; i >= 1; --i)
            HideRow(i);
        const CTechGroup::TECH_GROUP_ITEM* g = groups->m_arrGroups[groups->m_nCurGroup];
        // A group is saved from a unit of seven rows: further lists are not applied.
        const int lists = std::min<int>(int(g->arrPanes.GetSize()), KLINE_ROWS);
        for (int p = 0; p < lists; ++p) {
            CATTLineView* pane = Pane(p);
            const auto* items = g->arrPanes[p];
            if (p == 0) {
                // The group's first list goes over the price chart, so codes 10 and 43 survive and
                // the other overlays are deleted.
                for (INT_PTR k = pane->m_arrFigures.GetSize() - 1; k >= 0; --k)
                    if (pane->m_arrFigures[k]->GetATT() != 10 && pane->m_arrFigures[k]->GetATT() != 43) {
                        delete pane->m_arrFigures[k];
                        pane->m_arrFigures.RemoveAt(k);
                    }
            } else {
                ShowRow(p);
                EmptyPane(pane);
                pane->m_nRow = p;
            }
            for (INT_PTR k = 0; items && k < items->GetSize(); ++k) {
                CTechGroup::TECH_ITEM item = (*items)[k];
                if (item.param.dwATT > 88 || !AttParamsOk(item.param.dwATT, item.param.lParam))
                    continue; // a group file is outside input
                auto* f = new CATTFigure(item.param.dwATT, this);
                f->SetParam(item.param.lParam, 10, item.dwColor);
                // The pane owns the figure from here on and deletes it with its others.
                pane->m_arrFigures.Add(f);
            }
            pane->CopyViewSettings(cur);
            pane->CopyAxis(cur);
            pane->SetFiguresData();
        }
        RecalcPaneHeights();
        return;
    }
    if (layout.nCount >= 1 && layout.pCodes) {
        CArray<DWORD, DWORD> codes;
        // Codes out of range are dropped without leaving a gap: 12, -1, 14 puts 12 in row 1 and 14
        // in row 2. If none is valid, SetTechList gets an empty list and changes nothing.
        for (int i = 0; i < layout.nCount && i < KLINE_ROWS - 1; ++i)
            if (layout.pCodes[i] >= 0 && layout.pCodes[i] <= 88)
                codes.Add(DWORD(layout.pCodes[i]));
        SetTechList(codes);
    }
}

// Closes row s by moving each shown row beneath it up by one and hiding the last. With rows 1 to 4
// shown, removing 2 moves 3 to 2 and 4 to 3 and hides 4, so the shown rows stay together as
// FirstHiddenRow's callers expect.
int CKLineWnd::RemoveRow(int s)
{
    if (s <= 0 || s >= KLINE_ROWS)
        return s;
    // Must come first: the copying below overwrites the lists and would lose figures still in
    // them.
    EmptyPane(Pane(s));
    int last = s;
    while (last + 1 < KLINE_ROWS && !m_byHidden[last + 1]) {
        CATTLineView* to = Pane(last);
        CATTLineView* from = Pane(last + 1);
        to->m_arrFigures.Copy(from->m_arrFigures);
        to->m_arrDrawFigures.Copy(from->m_arrDrawFigures);
        for (INT_PTR k = 0; k < to->m_arrDrawFigures.GetSize(); ++k)
            to->m_arrDrawFigures[k]->m_pView = to;
        // Clears pointers only; the figures live on in the row above.
        from->m_arrFigures.RemoveAll();
        from->m_arrDrawFigures.RemoveAll();
        from->m_nSelFigure = -1;
        to->SetFiguresData();
        ++last;
    }
    HideRow(last);
    return s;
}

// Steps the selected lower pane, or the last shown one, to the next or previous code in a ring
// from 11 to 41. Nothing happens when only the price chart is shown.
void CKLineWnd::CycleSubIndicator(bool up)
{
    const int hidden = FirstHiddenRow();
    if (hidden <= 1)
        return;
    CATTLineView* cur = GetCurView();
    auto* target = static_cast<CATTLineView*>(m_pSelView);
    if (!target || target == cur)
        target = Pane(hidden - 1);
    DWORD next = 11;
    if (target->m_arrFigures.GetSize() > 0) {
        const int c = int(target->m_arrFigures[0]->GetATT());
        // Up turns 11 into 12 and 41 into 11; down turns 12 into 11 and 11 into 41.
        next = DWORD(up ? (c - 10) % 31 + 11 : (c + 19) % 31 + 11);
        if (c < 11 || c > 42)
            next = up ? 12 : 41; // outside the ring: back into 11 to 41
    }
    EmptyPane(target);
    target->AddAnalysisTechnique(next);
    target->CopyViewSettings(cur);
    target->CopyAxis(cur);
    target->SetFiguresData();
    RecalcPaneHeights();
}

// Leaves just the price chart in the current pane. ToggleLifeLine and ResetToSingleRow build on
// it, and it recalculates the heights itself.
void CKLineWnd::StripToPriceChart()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    for (INT_PTR i = cur->m_arrFigures.GetSize() - 1; i >= 0; --i)
        if (cur->m_arrFigures[i]->GetATT() != 10) {
            delete cur->m_arrFigures[i];
            cur->m_arrFigures.RemoveAt(i);
        }
    cur->m_nSelFigure = -1;
    cur->SetFiguresData();
    RecalcPaneHeights();
}

bool CKLineWnd::IsVolumeShown()
{
    // The answer is also stored, and ToggleVolumeRow goes by the stored flag without looking at
    // the rows again.
    m_bVolumeRow = false;
    for (int i = 0; i < KLINE_ROWS; ++i)
        if (!m_byHidden[i] && Pane(i) && Pane(i)->FindAnalysisTechnique(11))
            m_bVolumeRow = true;
    return m_bVolumeRow;
}

void CKLineWnd::ToggleVolumeRow()
{
    if (m_bVolumeRow) {
        for (int i = 0; i < KLINE_ROWS; ++i) {
            CATTLineView* p = Pane(i);
            if (m_byHidden[i] || !p)
                continue;
            for (INT_PTR k = 0; k < p->m_arrFigures.GetSize(); ++k)
                if (p->m_arrFigures[k]->GetATT() == 11) {
                    delete p->m_arrFigures[k];
                    p->m_arrFigures.RemoveAt(k);
                    // A row emptied by the removal is closed; one with other indicators left only
                    // has its data set again.
                    if (p->m_arrFigures.GetSize() == 0)
                        RemoveRow(i);
                    else
                        p->SetFiguresData();
                    // Ends the outer loop as well, so one figure is removed per call; RemoveRow
                    // may also have moved other rows into this place.
                    i = KLINE_ROWS;
                    break;
                }
        }
        m_bVolumeRow = false;
    } else {
        // Tested before the flag is set, so a refusal leaves the flag false.
        if (FirstHiddenRow() >= KLINE_ROWS) {
            AfxMessageBox(kNoMoreRows, MB_OK);
            return;
        }
        m_bVolumeRow = true;
        FillRow(FirstHiddenRow(), 11);
    }
    RecalcPaneHeights();
}

// n includes the price chart: 3 means rows 0, 1 and 2. Missing rows are added with default codes;
// only when none was missing are the surplus ones removed.
void CKLineWnd::SetSubRowCount(int n)
{
    if (n < 1 || n > KLINE_ROWS)
        return;
    bool added = false;
    for (int i = 1; i < n; ++i)
        if (m_byHidden[i]) {
            // Row 1 gets code 11, row 2 code 12 and so on. The rows before i are shown by now, so
            // the first hidden row is i itself.
            ShowIndicatorInNewRow(DWORD(i + 10));
            added = true;
        }
    if (added)
        return;
    // From the bottom up, so no surplus row is moved up just to be removed next.
    for (int i = KLINE_ROWS - 1; i >= n; --i)
        if (!m_byHidden[i])
            RemoveRow(i);
    RecalcPaneHeights();
}

// Acts on the first row with a valid selection. The result is true once a deletable indicator was
// found, even if the user answers no, and false for the price chart or when nothing is selected.
bool CKLineWnd::DeleteSelectedIndicator()
{
    for (int row = 0; row < KLINE_ROWS; ++row) {
        CATTLineView* p = Pane(row);
        if (!p || !p->GetSafeHwnd() || p->m_nSelFigure < 0 || p->m_nSelFigure >= p->m_arrFigures.GetSize())
            continue;
        CATTFigure* f = p->m_arrFigures[p->m_nSelFigure];
        if (f->GetATT() == 10) {
            AfxMessageBox(u"您不能删除最基本的k线。", MB_OK);
            return false;
        }
        CString question;
        question.Format(u"您要删除当前技术曲线“%s”吗？", GetATTShortName(f->GetATT()));
        if (AfxMessageBox(question, MB_YESNO) != IDYES)
            return true;
        // Both facts are read from the figure and must be taken before it is deleted.
        const bool onlyMike = p->m_arrFigures.GetSize() == 1 && f->GetATT() == 32;
        const bool comparison = f->GetATT() == 43;
        delete f;
        p->m_arrFigures.RemoveAt(p->m_nSelFigure);
        if (!onlyMike)
            p->m_nSelFigure = -1;
        if (p->m_arrFigures.GetSize() == 0)
            RemoveRow(row);
        else
            p->SetFiguresData();
        // For code 43 the shared time axis is rebuilt first, then the bars are shared out again
        // and the panes refreshed.
        if (comparison) {
            RebuildTimeAxis();
            ShareBars();
            RefreshAllPanes();
        }
        RecalcPaneHeights();
        return true;
    }
    return false;
}

// TechData.dat: the five header ints, one record per row, the seven row-hidden flags. A short
// file leaves zeros; a malformed record stops the restore with the rows before it kept. A file
// not read whole is kept beside as TechData.dat.bad before the next save can replace it.
int CKLineWnd::LoadTechData(const CString& path)
{
    CFile file;
    // A file that cannot be opened, such as on a first start, gives 0 without a log line or a
    // copy.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    std::vector<BYTE> bytes;
    try {
        const ULONGLONG size = file.GetLength();
        if (size == 0)
            return 0;
        // Never more than the file's own size is read.
        bytes.assign(size_t(std::min<ULONGLONG>(size, TECHDATA_SIZE)), 0);
        if (file.Read(bytes.data(), UINT(bytes.size())) != UINT(bytes.size())) {
            KeepDamagedTechData(path, "could not be read; nothing restored");
            return 0;
        }
        if (size > TECHDATA_SIZE)
            KeepDamagedTechData(path, "is longer than a layout; its layout part is restored");
        file.Close();
    } catch (CException* e) {
        e->Delete();
        KeepDamagedTechData(path, "could not be read; nothing restored");
        return 0;
    }
    // The length is tested first, so the comparison cannot read past a very short file.
    if (bytes.size() < sizeof kTechDataHeader || memcmp(bytes.data(), kTechDataHeader, sizeof kTechDataHeader) != 0) {
        KeepDamagedTechData(path, "has another header; nothing restored");
        return 0;
    }
    // Kept for the log message, because the buffer is padded to full size next; after that the
    // fixed offsets below all lie inside it.
    const size_t whole = bytes.size();
    if (whole < size_t(TECHDATA_SIZE)) {
        CStringA what;
        what.Format("is cut at %zu of %d bytes; the missing part restores as zeros", whole, int(TECHDATA_SIZE));
        KeepDamagedTechData(path, what.GetString());
        bytes.resize(TECHDATA_SIZE, 0);
    }
    int restored = 0;
    try {
        for (int i = 0; i < KLINE_ROWS && i < m_arrPanes.GetSize(); ++i) {
            auto r = std::make_unique<ATTLineViewInfo>();
            // Byte 20 need not suit the struct's alignment, so the record is copied out before it
            // is used.
            memcpy(r.get(), bytes.data() + 20 + size_t(i) * sizeof(ATTLineViewInfo), sizeof(ATTLineViewInfo));
            m_arrPanes[i]->PutATTLineViewInfo(r.get());
            // Counted only after the pane has accepted its record, so after an exception
            // `restored` is the index of the row that failed.
            ++restored;
        }
    } catch (CException* e) {
        WCHAR why[160] = {};
        e->GetErrorMessage(why, 160);
        e->Delete();
        CStringA what;
        what.Format("stopped at row %d (%s); the %d rows before it are kept", restored, QvToUtf8(CString(why)).c_str(),
                    restored);
        KeepDamagedTechData(path, what.GetString());
    }
    // Rows take their flags (1 hidden, anything else shown) as far as the restore reached: the
    // row it stopped in shows when its indicators were placed before the fault.
    const BYTE* flags = bytes.data() + 20 + KLINE_ROWS * sizeof(ATTLineViewInfo);
    for (int i = 1; i < KLINE_ROWS; ++i) {
        // After a fault in row 3, rows 1 and 2 follow their flags, row 3 shows only if it already
        // holds figures, and the rows after it are hidden. A flag lost from a cut file reads 0,
        // which means shown.
        const bool reached = i < restored || (i == restored && Pane(i)->m_arrFigures.GetSize() > 0);
        if (reached && flags[i] != 1) {
            ShowRow(i);
            Pane(i)->CopyAxis(Pane(0));
        } else {
            HideRow(i);
        }
    }
    RecalcPaneHeights();
    return 1;
}

// One log line naming the file and what was kept; the damaged file is copied beside (the newest
// only), so the save at the close never takes the user's drawings with it.
void CKLineWnd::KeepDamagedTechData(const CString& path, const char* what)
{
    const bool kept = CopyFileW(path, path + u".bad", FALSE) != 0;
    QvLog("kline: %s %s%s", QvToUtf8(path).c_str(), what,
          kept ? "; the file is kept as TechData.dat.bad" : "; it could not be copied aside");
}

bool CKLineWnd::SaveTechData(const CString& path)
{
    // Starts as zeros, so a row without a pane is saved as an empty record.
    std::vector<BYTE> bytes(TECHDATA_SIZE, 0);
    memcpy(bytes.data(), kTechDataHeader, sizeof kTechDataHeader);
    for (int i = 0; i < KLINE_ROWS; ++i) {
        ATTLineViewInfo* r =
            reinterpret_cast<ATTLineViewInfo*>(bytes.data() + 20 + size_t(i) * sizeof(ATTLineViewInfo));
        if (i < m_arrPanes.GetSize()) {
            auto tmp = std::make_unique<ATTLineViewInfo>();
            m_arrPanes[i]->GetATTLineViewInfo(tmp.get());
            memcpy(r, tmp.get(), sizeof *tmp);
        }
    }
    // The flags follow the last record directly, at the same offset LoadTechData reads them from.
    memcpy(bytes.data() + 20 + KLINE_ROWS * sizeof(ATTLineViewInfo), m_byHidden, KLINE_ROWS);
    // Written beside the old file and renamed over it: a failed write keeps the old layout.
    const qv::FilePiece piece {bytes.data(), bytes.size()};
    if (!qv::ReplaceFileContents(path, &piece, 1)) {
        // The save at exit has nobody to tell but the log.
        QvLog("kline: %s could not be saved (error %u); the old file is kept", QvToUtf8(path).c_str(),
              (unsigned)GetLastError());
        return false;
    }
    return true;
}

void CKLineWnd::RelayoutRows(bool cursorX)
{
    for (int row = 0; row < KLINE_ROWS; ++row) {
        CATTLineView* p = Pane(row);
        if (!p || !p->GetSafeHwnd())
            continue;
        p->Relayout();
        // The cursor's x is found again from its bar, after Relayout, because the old pixel
        // position belongs to the former layout.
        if (cursorX && p->m_nSelectedBar >= 0)
            p->m_nCursorX = p->BarToX(p->m_nSelectedBar);
        p->UpdateWindow();
    }
}

bool CKLineWnd::DeleteFirstSelectedTool()
{
    // Stops at the first row that deletes something, so one call affects one pane at most.
    for (int row = 0; row < KLINE_ROWS; ++row)
        if (CATTLineView* p = Pane(row); p && p->DeleteSelectedFigure()) {
            p->Invalidate(FALSE);
            return true;
        }
    return false;
}

// Changes the first matching point in place and returns its index, or -1 when there is none. The
// axis is not sorted again.
int CKLineWnd::ReplaceTimePoint(int oldDate, int oldTime, int newDate, int newTime)
{
    for (INT_PTR i = 0; i < m_arrTimeAxis.GetSize(); ++i)
        if (m_arrTimeAxis[i].date == oldDate && m_arrTimeAxis[i].time == oldTime) {
            m_arrTimeAxis[i] = _TIME_AXIS_PNT_ {newDate, newTime};
            return int(i);
        }
    return -1;
}

bool CKLineWnd::GetRowsHoverText(CPoint point, CString& text)
{
    for (int row = 0; row < KLINE_ROWS; ++row) {
        CATTLineView* p = Pane(row);
        if (!p || !p->GetSafeHwnd() || m_byHidden[row])
            continue;
        // A fresh copy for each row, since the mapping overwrites the point and the next row needs
        // the unit's own coordinates.
        CPoint at = point;
        MapWindowPoints(p, &at, 1);
        if (p->GetHoverText(at.x, at.y, text))
            return true;
    }
    return false;
}

void CKLineWnd::ResetToSingleRow()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // From the last row up, so no row moves over the current pane.
    for (int row = KLINE_ROWS - 1; row >= 1; --row)
        if (!m_byHidden[row] && Pane(row) != cur)
            RemoveRow(row);
    // Also recalculates the heights, so the closed rows need no further call.
    StripToPriceChart();
}
