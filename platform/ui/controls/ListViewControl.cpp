// "SysListView32" in report view over QTreeWidget: rows with texts per column, item data, state
// and check boxes; LVN_ITEMCHANGED for every change of a row's state.
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "platform/ListCtrl.h"
#include "platform/Log.h"
#include "platform/ui/GdiCore.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

constexpr int kDataRole = Qt::UserRole + 1;  // the row's item data
constexpr int kStateRole = Qt::UserRole + 2; // the state last reported (selected, focused, check)
// Holds the image index; it stays unset until SetImage runs, and LVM_GETITEMW then reports -1.
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kKeptStateRole = Qt::UserRole + 4; // overlay, and the state image without check boxes

class ListViewControl;

// LVS_OWNERDRAWFIXED: each row is drawn by the program into an image with GDI (WM_DRAWITEM), then
// shown cell by cell.
class OwnerDrawDelegate : public QStyledItemDelegate
{
public:
    explicit OwnerDrawDelegate(ListViewControl* c) : control(c) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void Render(int row, const QStyleOptionViewItem& option) const;
    ListViewControl* control;
    // The last rendered row is kept between calls to paint, so the program draws a row once and
    // the remaining cells are cut from the same image. The members are mutable because paint is
    // const.
    mutable QImage image;
    mutable int row = -1;
    mutable QRect rowRect; // viewport coordinates
};

// Translates between list view messages and a QTreeWidget. Message turns requests into calls on
// the tree, and the tree's signals come back as notifications. State changes all pass through
// Report, which compares the live state from StateOf with the one stored in the row under
// kStateRole and notifies only on a difference. Two counters steer this: quiet drops signals
// caused by the control's own work, and batching gathers rows in pending until Flush reports them
// together. An owner-drawn list adds a background made by Erase and rows drawn by
// OwnerDrawDelegate.
class ListViewControl : public Control
{
public:
    using Control::Control;
    QTreeWidget* view = nullptr;
    DWORD exStyle = 0;
    // A depth counter and not a flag, because quiet sections nest. While it is above zero, state
    // changes and column resizes send nothing, so each increment needs its decrement on every
    // path.
    int quiet = 0;
    // Kept in step with the columns by LVM_INSERTCOLUMNW and LVM_DELETECOLUMN; SetText reads it to
    // align the cells.
    std::vector<int> formats; // LVCFMT_* per column
    // Indexed by the LVSIL_* value. The handles are only stored and handed back here, not
    // destroyed.
    HIMAGELIST images[3] {};

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        if ((cs.style & LVS_TYPEMASK) != LVS_REPORT)
            QvLog("list view %u: only the report view is offered; shown as a report", hwnd);
        view = new QTreeWidget(parent);
        view->setFrameShape(QFrame::NoFrame);
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setItemsExpandable(false);
        // Focus belongs to a whole row in a report list, so the focus mark spans all columns.
        view->setAllColumnsShowFocus(true);
        view->setColumnCount(0);
        view->header()->setStretchLastSection(false);
        view->header()->setSectionsMovable(false);
        view->header()->setSectionsClickable(!(cs.style & LVS_NOSORTHEADER));
        view->setHeaderHidden(cs.style & LVS_NOCOLUMNHEADER);
        view->setSelectionMode((cs.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The view must exist by now, because MakeOwnerDrawn sets its delegate and its event
        // filter.
        if (cs.style & LVS_OWNERDRAWFIXED)
            MakeOwnerDrawn();
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this](const QItemSelection& sel, const QItemSelection& desel) { StateChanged(sel, desel); });
        QObject::connect(view, &QTreeWidget::currentItemChanged, this,
                         [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) { FocusChanged(cur, prev); });
        QObject::connect(view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { Report(item); });
        QObject::connect(view->header(), &QHeaderView::sectionClicked, this, [this](int col) {
            // The header tells the list, its parent, first (the kit's list sorts there).
            NMHEADERW hn {};
            hn.hdr.hwndFrom = hwnd;
            hn.hdr.code = HDN_ITEMCLICK;
            hn.iItem = col;
            // The message goes to the list's own window, where CBCGPListCtrl::OnNotify recognises
            // it by hwndFrom being the list itself.
            SendMessageW(hwnd, WM_NOTIFY, 0, (LPARAM)&hn);
            // A handler may have destroyed the window during the call, and then nothing more may
            // be sent from it.
            if (!IsWindow(hwnd))
                return;
            NMLISTVIEW nm {};
            // No row is involved in a header click, so iItem is -1 and iSubItem carries the
            // column.
            nm.iItem = -1;
            nm.iSubItem = col;
            Notify(nm.hdr, LVN_COLUMNCLICK);
        });
        QObject::connect(view->header(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
            // Inserting or deleting a column resizes sections as it shifts them; those steps are
            // no change the program should hear of.
            if (quiet)
                return;
            // Remembered until the left button comes up, when EndInput sends HDN_ENDTRACK for this
            // column.
            tracked = col;
            HDITEMW item {};
            item.mask = HDI_WIDTH;
            item.cxy = width;
            NMHEADERW nm {};
            nm.iItem = col;
            // The item lives on this stack frame, so a receiver can use the pointer only during
            // the call.
            nm.pitem = &item;
            // The header's notifications go to the list, its parent, as on the system.
            nm.hdr.hwndFrom = hwnd;
            nm.hdr.code = HDN_ITEMCHANGING;
            SendMessageW(hwnd, WM_NOTIFY, 0, (LPARAM)&nm);
            nm.hdr.code = HDN_ITEMCHANGED;
            SendMessageW(hwnd, WM_NOTIFY, 0, (LPARAM)&nm);
        });
        QObject::connect(view, &QTreeWidget::itemClicked, this,
                         [this](QTreeWidgetItem* item, int col) { Activate(item, col, NM_CLICK); });
        QObject::connect(view, &QTreeWidget::itemDoubleClicked, this,
                         [this](QTreeWidgetItem* item, int col) { Activate(item, col, NM_DBLCLK); });
        return view;
    }

    UINT DlgCode(LPARAM) const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    bool ownerDrawn = false;
    // Also when LVS_OWNERDRAWFIXED comes after creation (the program's lists set it with their columns).
    void MakeOwnerDrawn()
    {
        // Message tests this flag before calling here, so a style set later installs the delegate
        // and the filter once.
        ownerDrawn = true;
        view->setItemDelegate(new OwnerDrawDelegate(this));
        // The program erases an owner-drawn list's background (WM_ERASEBKGND) under the rows.
        view->viewport()->installEventFilter(this);
    }

    // The viewport as WM_ERASEBKGND left it, in viewport coordinates, for the paint under way.
    QImage background;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (view && watched == view->viewport() && e->type() == QEvent::Paint) {
            // Only the part being repainted is copied. The background has the viewport's size and
            // origin, so the same rectangle serves as source and target.
            const QRect area = static_cast<QPaintEvent*>(e)->rect();
            Erase();
            if (!background.isNull()) {
                // The painter ends with this block, before the event goes on, because a widget can
                // have only one active painter at a time. Drawing first also puts the background
                // beneath the rows.
                QPainter p(view->viewport());
                p.drawImage(area.topLeft(), background, area);
            }
        }
        return Control::eventFilter(watched, e);
    }

    // The window colour first, then the program's erasing, in the list's client coordinates.
    void Erase()
    {
        const QSize size = view->viewport()->size();
        // Cleared first, so an empty viewport leaves a null image, which both eventFilter and
        // Render test for.
        background = QImage();
        if (size.isEmpty())
            return;
        const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
        HDC dc = CreateCompatibleDC(0);
        HBITMAP bmp = CreateBitmap(size.width(), size.height(), 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all {0, 0, size.width(), size.height()};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        // The program draws in client coordinates, which include the header, while the bitmap
        // starts at the viewport. With a header 20 pixels high the origin is (0, -20), and client
        // y 25 lands on bitmap row 5.
        SetViewportOrgEx(dc, -origin.x(), -origin.y(), nullptr);
        HWND self = hwnd;
        SendMessageW(self, WM_ERASEBKGND, (WPARAM)dc, 0);
        // The bitmap must leave the device context before it can be deleted.
        SelectObject(dc, old);
        // A deep copy, because the bitmap holding the pixels is deleted next.
        if (auto b = gdi::Get<gdi::Bitmap>(bmp))
            background = b->image.copy();
        DeleteObject(bmp);
        DeleteDC(dc);
    }

    int Count() const { return view ? view->topLevelItemCount() : 0; }
    // The common range check for rows: a negative index, one past the end or a missing view gives
    // null, and callers answer failure from that.
    QTreeWidgetItem* Row(int i) const { return (view && i >= 0 && i < Count()) ? view->topLevelItem(i) : nullptr; }
    bool Checkable() const { return exStyle & LVS_EX_CHECKBOXES; }

    // Builds the state from the live widget, not from what was last reported. A selected, focused
    // and checked row gives 0x2000 | 0x2 | 0x1 = 0x2003. With check boxes on, the state image is 1
    // for unchecked and 2 for checked; without them it is the value ApplyState stored.
    UINT StateOf(QTreeWidgetItem* item) const
    {
        UINT s = 0;
        if (item->isSelected())
            s |= LVIS_SELECTED;
        if (view->currentItem() == item)
            s |= LVIS_FOCUSED;
        UINT kept = item->data(0, kKeptStateRole).toUInt();
        s |= kept & LVIS_OVERLAYMASK;
        if (Checkable())
            s |= INDEXTOSTATEIMAGEMASK(item->checkState(0) == Qt::Checked ? 2 : 1);
        else
            s |= kept & LVIS_STATEIMAGEMASK;
        return s;
    }

    // Depth of open batches, raised by BeginInput and by SetState. Report only collects while it
    // is above zero.
    int batching = 0;
    // Borrowed pointers to rows of the tree. A row can be removed before the batch ends, so Flush
    // looks each one up before reading it.
    std::vector<QTreeWidgetItem*> pending;
    int tracked = -1;      // a column whose divider the user is dragging
    bool buttonUp = false; // the input being handed on is the left button's release

    void BeginInput() override { ++batching; }
    void EndInput() override
    {
        // Only the outermost end flushes, so a SetState made during input is reported together
        // with the rest of that input.
        if (--batching == 0)
            Flush();
        // The end of a divider drag: the button came up after the width changed.
        bool up = buttonUp;
        // Cleared for each finished input, so an old release cannot end a later drag.
        buttonUp = false;
        // Both are needed: a width change recorded in tracked and the release of the button. A
        // plain click has no tracked column, and a drag still under way has no release.
        if (tracked >= 0 && up) {
            HDITEMW item {};
            item.mask = HDI_WIDTH;
            item.cxy = view->columnWidth(tracked);
            NMHEADERW nm {};
            nm.hdr.hwndFrom = hwnd;
            nm.hdr.code = HDN_ENDTRACK;
            nm.iItem = tracked;
            nm.pitem = &item;
            // Reset before sending, so that input handled inside the notification does not report
            // the same drag again.
            tracked = -1;
            SendMessageW(hwnd, WM_NOTIFY, 0, (LPARAM)&nm);
        }
    }

    // Rows that lose their selection are reported before rows that gain it.
    void Flush()
    {
        std::vector<QTreeWidgetItem*> rows;
        // The list is emptied before any notification goes out. Rows changed by a handler are
        // therefore not added to the vector being walked.
        rows.swap(pending);
        // True when the row was last reported as selected but is not selected now.
        auto lost = [&](QTreeWidgetItem* item) {
            return (item->data(0, kStateRole).toUInt() & LVIS_SELECTED) && !(StateOf(item) & LVIS_SELECTED);
        };
        // First pass, deselected rows only. If the selection moves from row 5 to row 2, row 5 is
        // reported first whatever the order in pending.
        for (QTreeWidgetItem* item : rows)
            if (view->indexOfTopLevelItem(item) >= 0 && lost(item))
                Report(item);
        // Second pass for everything else. Rows reported above, and rows listed twice, now match
        // their stored state, so Report sends nothing for them. The lookup is repeated because a
        // handler in between may have removed rows.
        for (QTreeWidgetItem* item : rows)
            if (view->indexOfTopLevelItem(item) >= 0)
                Report(item);
    }

    // Sends LVN_ITEMCHANGED when the row's state differs from the one last reported.
    void Report(QTreeWidgetItem* item)
    {
        if (!item || quiet)
            return;
        // Only the row is noted, not its state. A row deselected and selected again within one
        // batch ends with its old state and sends no notification.
        if (batching) {
            if (std::find(pending.begin(), pending.end(), item) == pending.end())
                pending.push_back(item);
            return;
        }
        UINT now = StateOf(item);
        UINT old = item->data(0, kStateRole).toUInt();
        if (now == old)
            return;
        {
            ++quiet; // setData raises itemChanged again
            // Stored before notifying, so a handler that changes the row again is compared with
            // the state it is just being told about.
            item->setData(0, kStateRole, now);
            --quiet;
        }
        NMLISTVIEW nm {};
        nm.iItem = view->indexOfTopLevelItem(item);
        nm.uNewState = now;
        nm.uOldState = old;
        nm.uChanged = LVIF_STATE;
        // The row's item data travels along, so the receiver can find its object without asking
        // for the item.
        nm.lParam = (LPARAM)item->data(0, kDataRole).toLongLong();
        Notify(nm.hdr, LVN_ITEMCHANGED);
    }

    void StateChanged(const QItemSelection& sel, const QItemSelection& desel)
    {
        if (quiet)
            return;
        // Rows that lose the selection are reported before those that gain it.
        for (const QModelIndex& i : desel.indexes())
            if (i.column() == 0)
                Report(view->topLevelItem(i.row()));
        for (const QModelIndex& i : sel.indexes())
            if (i.column() == 0)
                Report(view->topLevelItem(i.row()));
    }

    void FocusChanged(QTreeWidgetItem* cur, QTreeWidgetItem* prev)
    {
        if (quiet)
            return;
        // Either row may be null, when focus is gained for the first time or given up; Report
        // ignores null.
        Report(prev);
        Report(cur);
    }

    void Activate(QTreeWidgetItem* item, int col, UINT code)
    {
        NMITEMACTIVATE nm {};
        // The row is looked up at the time of the click, since sorting and deleting change row
        // numbers.
        nm.iItem = item ? view->indexOfTopLevelItem(item) : -1;
        nm.iSubItem = col;
        Notify(nm.hdr, code);
    }

    void SetText(QTreeWidgetItem* item, int col, const QString& text)
    {
        // Text for a column the view does not have is dropped, so columns must be inserted before
        // their texts.
        if (col >= view->columnCount())
            return;
        // Setting text or alignment raises itemChanged, which is no change of state.
        ++quiet;
        item->setText(col, text);
        // Alignment is a property of the column in the list view but of each cell in the tree, so
        // it is applied with every text.
        int fmt = col < (int)formats.size() ? formats[size_t(col)] : LVCFMT_LEFT;
        if (fmt != LVCFMT_LEFT)
            item->setTextAlignment(col, (fmt & 3) == LVCFMT_RIGHT ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                  : (Qt::AlignHCenter | Qt::AlignVCenter));
        --quiet;
    }

    void SetImage(QTreeWidgetItem* item, int image)
    {
        ++quiet;
        item->setData(0, kImageRole, image);
        // The picture is taken from the small image list at this moment, so that list must be set
        // before the rows' images.
        QPixmap pm = ImageListPixmap(images[LVSIL_SMALL], image);
        // An index that yields no picture clears the icon, so no earlier one stays behind.
        item->setIcon(0, pm.isNull() ? QIcon() : QIcon(pm));
        --quiet;
    }

    int Insert(const LVITEMW& it)
    {
        if (!view)
            return -1;
        int n = Count();
        // A position past the end appends and a negative one goes to the front: with 5 rows, 1000
        // becomes 5 and -3 becomes 0. The clamped position is what the caller gets back.
        int at = std::clamp(it.iItem, 0, n);
        auto* item = new QTreeWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Checkable())
            flags |= Qt::ItemIsUserCheckable;
        // The flags and data are set before the row joins the tree, while its changes raise no
        // signals there.
        item->setFlags(flags);
        if (Checkable())
            item->setCheckState(0, Qt::Unchecked);
        // Put on the item directly, because SetText ignores column 0 while the view has no
        // columns. The later call to SetText adds the column's alignment.
        if (it.mask & LVIF_TEXT)
            item->setText(0, ToQ(it.pszText));
        // Without LVIF_PARAM the item data is 0, so reading it back or sorting by it finds a
        // defined value.
        item->setData(0, kDataRole, QVariant::fromValue<qlonglong>((it.mask & LVIF_PARAM) ? (qlonglong)it.lParam : 0));
        ++quiet;
        view->insertTopLevelItem(at, item);
        --quiet;
        if (it.mask & LVIF_TEXT)
            SetText(item, 0, ToQ(it.pszText));
        if (it.mask & LVIF_IMAGE)
            SetImage(item, it.iImage);
        // Sets the baseline for Report: the insertion itself is not announced as a state change.
        // An initial state given by the caller goes through SetState afterwards and is announced.
        item->setData(0, kStateRole, StateOf(item));
        if ((it.mask & LVIF_STATE) && it.stateMask)
            SetState(at, it.state, it.stateMask);
        return at;
    }

    bool SetState(int row, UINT state, UINT mask)
    {
        // One change of the program is one set of notifications, rows that lose state included.
        ++batching;
        // Rows selected or focused beforehand may lose that state through this change, so they are
        // queued as well. Duplicates do no harm, since a second Report finds nothing new.
        for (QTreeWidgetItem* item : view->selectedItems())
            pending.push_back(item);
        if (view->currentItem())
            pending.push_back(view->currentItem());
        bool ok = ApplyState(row, state, mask);
        // Within an outer batch, such as user input being handled, the flush is left to that
        // batch.
        if (--batching == 0)
            Flush();
        return ok;
    }

    bool ApplyState(int row, UINT state, UINT mask)
    {
        auto apply = [&](QTreeWidgetItem* item) {
            if (mask & LVIS_STATEIMAGEMASK) {
                // The state image index sits in bits 12 to 15: 0x2000 >> 12 is 2, which checks the
                // box, while 1 unchecks it. Index 0 leaves the box as it is.
                int idx = int((state & LVIS_STATEIMAGEMASK) >> 12);
                if (Checkable() && idx > 0)
                    item->setCheckState(0, idx == 2 ? Qt::Checked : Qt::Unchecked);
            }
            // With check boxes the state image follows from the box and is not stored; otherwise
            // it is kept beside the overlay bits.
            UINT keptMask = (mask & LVIS_OVERLAYMASK) | (Checkable() ? 0 : (mask & LVIS_STATEIMAGEMASK));
            if (keptMask) {
                UINT kept = item->data(0, kKeptStateRole).toUInt();
                ++quiet; // the change is reported below, with the others
                // Only the masked bits are replaced. With 0x0100 kept, mask 0x0F00 and state
                // 0x0200, the result is 0x0200, and bits outside the mask survive.
                item->setData(0, kKeptStateRole, (kept & ~keptMask) | (state & keptMask));
                --quiet;
            }
            if (mask & LVIS_FOCUSED) {
                // NoUpdate moves the focus alone; the default would change the selection too.
                // Clearing focus acts only if this row has it.
                if (state & LVIS_FOCUSED)
                    view->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
                else if (view->currentItem() == item)
                    view->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
            }
            if (mask & LVIS_SELECTED) {
                // In a single-selection list the new row replaces the old one in one step, and
                // Rows extends the selection to all columns.
                if ((state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
                    view->selectionModel()->select(view->indexFromItem(item, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                else
                    item->setSelected(state & LVIS_SELECTED);
            }
            // The kept bits were changed quietly, so the row must be queued here; SetState's batch
            // holds the report back until everything is applied.
            Report(item);
        };
        // Row -1 addresses every row. That succeeds even for an empty list, whereas any other
        // index outside the list fails.
        if (row == -1) {
            for (int i = 0; i < Count(); ++i)
                apply(view->topLevelItem(i));
            return true;
        }
        QTreeWidgetItem* item = Row(row);
        if (!item)
            return false;
        apply(item);
        return true;
    }

    // Returns true when the message is answered, with the answer in result. False leaves the
    // message to further processing, also for messages that are only observed here.
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!view)
            return false;
        // Tested at each message because the style can change after creation and nothing else
        // tells the control of it.
        if (!ownerDrawn && (Style() & LVS_OWNERDRAWFIXED))
            MakeOwnerDrawn();
        switch (message) {
        // Only noted here; the message goes on, and EndInput uses the flag once the input is
        // finished.
        case WM_LBUTTONUP: buttonUp = true; return false;
        case WM_PAINT: {
            // What the program invalidated in an owner-drawn list is painted again (with erasing).
            RECT r;
            // FALSE asks for the rectangle without erasing; the background is rebuilt by Erase
            // when the viewport repaints.
            if (ownerDrawn && GetUpdateRect(hwnd, &r, FALSE)) {
                const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
                // The update rectangle is in client coordinates, so the viewport's offset below
                // the header is taken off.
                view->viewport()->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(-origin));
            }
            return false;
        }
        case LVM_INSERTCOLUMNW: {
            auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
            int n = view->columnCount();
            int at = std::clamp((int)wParam, 0, n);
            ++quiet;
            view->setColumnCount(n + 1);
            QTreeWidgetItem* head = view->headerItem();
            // Columns move right from the last one down, so none is overwritten before it is
            // copied. Inserting at 1 among three columns copies 2 to 3, then 1 to 2, and leaves 1
            // free.
            for (int k = n; k > at; --k) {
                head->setText(k, head->text(k - 1));
                view->setColumnWidth(k, view->columnWidth(k - 1));
                for (int r = 0; r < Count(); ++r)
                    view->topLevelItem(r)->setText(k, view->topLevelItem(r)->text(k - 1));
            }
            // The inserted position still holds the text just copied to its right. When the column
            // is appended there is no such text.
            for (int r = 0; r < Count() && at < n; ++r)
                view->topLevelItem(r)->setText(at, QString());
            int fmt = (c && (c->mask & LVCF_FMT)) ? c->fmt : LVCFMT_LEFT;
            // The position is limited to the vector's size, because inserting past its end is
            // undefined.
            formats.insert(formats.begin() + std::min<size_t>(size_t(at), formats.size()), fmt);
            head->setText(at, (c && (c->mask & LVCF_TEXT)) ? ToQ(c->pszText) : QString());
            // The low two bits of the format hold the alignment; other flags in the same value
            // must not affect the comparison.
            head->setTextAlignment(at, (fmt & 3) == LVCFMT_RIGHT    ? (Qt::AlignRight | Qt::AlignVCenter)
                                       : (fmt & 3) == LVCFMT_CENTER ? (Qt::AlignHCenter | Qt::AlignVCenter)
                                                                    : (Qt::AlignLeft | Qt::AlignVCenter));
            // A column without a usable width starts 60 pixels wide.
            view->setColumnWidth(at, (c && (c->mask & LVCF_WIDTH) && c->cx >= 0) ? c->cx : 60);
            --quiet;
            result = at;
            return true;
        }
        case LVM_DELETECOLUMN: {
            int n = view->columnCount(), col = (int)wParam;
            if (col < 0 || col >= n) {
                result = FALSE;
                return true;
            }
            ++quiet;
            QTreeWidgetItem* head = view->headerItem();
            // Here columns move left from the deleted one up, each taking its right neighbour's
            // content. The last is then a duplicate and goes with the smaller column count.
            for (int k = col; k + 1 < n; ++k) {
                head->setText(k, head->text(k + 1));
                view->setColumnWidth(k, view->columnWidth(k + 1));
                for (int r = 0; r < Count(); ++r)
                    view->topLevelItem(r)->setText(k, view->topLevelItem(r)->text(k + 1));
            }
            view->setColumnCount(n - 1);
            if (size_t(col) < formats.size())
                formats.erase(formats.begin() + col);
            --quiet;
            result = TRUE;
            return true;
        }
        case LVM_GETCOLUMNCOUNT_QV: result = view->columnCount(); return true;
        case LVM_GETCOLUMNWIDTH:
            result = (int)wParam < view->columnCount() ? view->columnWidth((int)wParam) : 0;
            return true;
        case LVM_SETCOLUMNWIDTH: {
            // The width is the signed low word, so 0xFFFF reads as -1, the value of
            // LVSCW_AUTOSIZE.
            int col = (int)wParam, w = (short)LOWORD(lParam);
            if (col < 0 || col >= view->columnCount()) {
                result = FALSE;
                return true;
            }
            // Both automatic widths are handled alike, by fitting the column to its contents.
            if (w == LVSCW_AUTOSIZE || w == LVSCW_AUTOSIZE_USEHEADER)
                view->resizeColumnToContents(col);
            else
                view->setColumnWidth(col, w);
            result = TRUE;
            return true;
        }
        case LVM_INSERTITEMW: {
            auto* it = reinterpret_cast<const LVITEMW*>(lParam);
            result = it ? Insert(*it) : -1;
            return true;
        }
        case LVM_SETITEMTEXTW: {
            auto* it = reinterpret_cast<const LVITEMW*>(lParam);
            QTreeWidgetItem* item = Row((int)wParam);
            if (!it || !item) {
                result = FALSE;
                return true;
            }
            SetText(item, it->iSubItem, ToQ(it->pszText));
            result = TRUE;
            return true;
        }
        case LVM_GETITEMTEXTW: {
            auto* it = reinterpret_cast<LVITEMW*>(lParam);
            QTreeWidgetItem* item = Row((int)wParam);
            // If the row does not exist, a buffer with room still receives an empty string, so the
            // caller does not read old text.
            result = (it && item) ? CopyOut(item->text(it->iSubItem), it->pszText, it->cchTextMax)
                                  : (it && it->pszText && it->cchTextMax > 0 ? (it->pszText[0] = 0, 0) : 0);
            return true;
        }
        case LVM_SETITEMW: {
            auto* it = reinterpret_cast<const LVITEMW*>(lParam);
            QTreeWidgetItem* item = it ? Row(it->iItem) : nullptr;
            if (!item) {
                result = FALSE;
                return true;
            }
            if (it->mask & LVIF_TEXT)
                SetText(item, it->iSubItem, ToQ(it->pszText));
            if (it->mask & LVIF_PARAM)
                item->setData(0, kDataRole, QVariant::fromValue<qlonglong>((qlonglong)it->lParam));
            if (it->mask & LVIF_IMAGE)
                SetImage(item, it->iImage);
            // Last, so that the notifications find the new text, data and image already in place.
            if (it->mask & LVIF_STATE)
                SetState(it->iItem, it->state, it->stateMask);
            result = TRUE;
            return true;
        }
        case LVM_GETITEMW: {
            auto* it = reinterpret_cast<LVITEMW*>(lParam);
            QTreeWidgetItem* item = it ? Row(it->iItem) : nullptr;
            if (!item) {
                result = FALSE;
                return true;
            }
            // Only the fields named in the mask are filled; the others keep what the caller had in
            // them.
            if (it->mask & LVIF_TEXT)
                CopyOut(item->text(it->iSubItem), it->pszText, it->cchTextMax);
            if (it->mask & LVIF_PARAM)
                it->lParam = (LPARAM)item->data(0, kDataRole).toLongLong();
            if (it->mask & LVIF_IMAGE)
                it->iImage = item->data(0, kImageRole).isValid() ? item->data(0, kImageRole).toInt() : -1;
            // The caller's stateMask picks the bits, so a bit not asked for reads as 0.
            if (it->mask & LVIF_STATE)
                it->state = StateOf(item) & it->stateMask;
            result = TRUE;
            return true;
        }
        case LVM_SETITEMSTATE: {
            auto* it = reinterpret_cast<const LVITEMW*>(lParam);
            result = it ? SetState((int)wParam, it->state, it->stateMask) : FALSE;
            return true;
        }
        case LVM_GETITEMSTATE: {
            QTreeWidgetItem* item = Row((int)wParam);
            result = item ? (StateOf(item) & (UINT)lParam) : 0;
            return true;
        }
        case LVM_DELETEITEM: {
            QTreeWidgetItem* item = Row((int)wParam);
            if (!item) {
                result = FALSE;
                return true;
            }
            // Removing a row can move the tree's focus and selection; those side effects are not
            // reported.
            ++quiet;
            // Taking the item out passes its ownership to the caller, so it must be deleted here.
            delete view->takeTopLevelItem((int)wParam);
            --quiet;
            result = TRUE;
            return true;
        }
        case LVM_DELETEALLITEMS:
            ++quiet;
            view->clear();
            --quiet;
            result = TRUE;
            return true;
        case LVM_GETITEMCOUNT: result = Count(); return true;
        // The count is merely a hint for reserving room; nothing is allocated and the number of
        // rows stays the same.
        case LVM_SETITEMCOUNT: result = TRUE; return true;
        case LVM_GETNEXTITEM: {
            int flags = (int)lParam;
            result = -1;
            // The search begins after the given row, so -1 starts at row 0. With rows 2 and 5
            // selected, asking for LVNI_SELECTED from -1 gives 2, from 2 gives 5 and from 5 gives
            // -1.
            for (int i = (int)wParam + 1; i < Count(); ++i) {
                QTreeWidgetItem* item = view->topLevelItem(i);
                // If both flags are given, a row must satisfy both.
                if (((flags & LVNI_SELECTED) && !item->isSelected()) ||
                    ((flags & LVNI_FOCUSED) && view->currentItem() != item))
                    continue;
                result = i;
                break;
            }
            return true;
        }
        case LVM_GETSELECTEDCOUNT: result = view->selectionModel()->selectedRows().size(); return true;
        case LVM_ENSUREVISIBLE:
            if (QTreeWidgetItem* item = Row((int)wParam))
                view->scrollToItem(item);
            result = TRUE;
            return true;
        case LVM_GETTOPINDEX: {
            // A point just inside the viewport's corner hits the first visible row. An empty list
            // has none there and answers 0.
            QTreeWidgetItem* top = view->itemAt(QPoint(1, 1));
            result = top ? view->indexOfTopLevelItem(top) : 0;
            return true;
        }
        case LVM_GETCOUNTPERPAGE: {
            // Rows have uniform height, so the first one stands for all. An empty list has no
            // positive hint and gives 0, which also avoids dividing by zero. A viewport of 205
            // pixels with rows of 20 gives 10 whole rows.
            int h = view->sizeHintForRow(0);
            result = h > 0 ? view->viewport()->height() / h : 0;
            return true;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // A mask of 0 means that all style bits are replaced.
            DWORD mask = wParam ? (DWORD)wParam : 0xFFFFFFFFu;
            DWORD old = exStyle;
            // Bits outside the mask survive: from 0x20, mask 0x4 and value 0x4 give 0x24. The
            // exclusive or below is then 0x4, so the check boxes are switched on.
            exStyle = (exStyle & ~mask) | ((DWORD)lParam & mask);
            if ((old ^ exStyle) & LVS_EX_CHECKBOXES) {
                ++quiet;
                for (int i = 0; i < Count(); ++i) {
                    QTreeWidgetItem* item = view->topLevelItem(i);
                    item->setFlags(Checkable() ? item->flags() | Qt::ItemIsUserCheckable
                                               : item->flags() & ~Qt::ItemIsUserCheckable);
                    if (Checkable())
                        item->setCheckState(0, Qt::Unchecked);
                    else
                        item->setData(0, Qt::CheckStateRole, QVariant());
                    // The state image changes with the style, so the baseline is renewed;
                    // otherwise the next Report would announce this as a change of the row.
                    item->setData(0, kStateRole, StateOf(item));
                }
                --quiet;
            }
            result = old;
            return true;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE: result = exStyle; return true;
        case LVM_SETIMAGELIST: {
            int which = std::clamp((int)wParam, 0, 2);
            // The caller gets the previous list back, and it is not destroyed here.
            result = (LRESULT)images[which];
            images[which] = (HIMAGELIST)lParam;
            if (which == LVSIL_SMALL)
                view->setIconSize(QSize(16, 16));
            return true;
        }
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (!compare) {
                result = FALSE;
                return true;
            }
            // The order is found while the rows are still in place, so the comparison may read
            // them; then the rows move.
            std::vector<QTreeWidgetItem*> order;
            for (int i = 0; i < Count(); ++i)
                order.push_back(view->topLevelItem(i));
            // Rows that compare equal keep their order, so sorting by one column and then another
            // leaves ties in the first order. The program's function sees the item data of both
            // rows, with wParam as its third argument.
            std::stable_sort(order.begin(), order.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
                return compare((LPARAM)a->data(0, kDataRole).toLongLong(), (LPARAM)b->data(0, kDataRole).toLongLong(),
                               (LPARAM)wParam) < 0;
            });
            ++quiet;
            // Taking rows out of the tree loses focus and selection, so both are recorded first
            // and restored afterwards, all without notifications.
            QTreeWidgetItem* current = view->currentItem();
            std::vector<bool> selected;
            for (QTreeWidgetItem* item : order)
                selected.push_back(item->isSelected());
            // Rows are taken from the end, so the remaining indexes stay valid. They are not
            // deleted: order holds them until they are added again.
            while (view->topLevelItemCount() > 0)
                view->takeTopLevelItem(view->topLevelItemCount() - 1);
            for (QTreeWidgetItem* item : order)
                view->addTopLevelItem(item);
            for (size_t i = 0; i < order.size(); ++i)
                order[i]->setSelected(selected[i]);
            // NoUpdate keeps the selection just restored from being changed by the focus.
            if (current)
                view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
            --quiet;
            result = TRUE;
            return true;
        }
        case LVM_SETSORTMARK_QV:
            // A negative column hides the mark, which is how the kit's list shows that no sort
            // column is left.
            view->header()->setSortIndicatorShown((int)wParam >= 0);
            if ((int)wParam >= 0)
                view->header()->setSortIndicator((int)wParam, lParam ? Qt::AscendingOrder : Qt::DescendingOrder);
            result = TRUE;
            return true;
        case LVM_GETHEADERITEMRECT_QV: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            int col = (int)wParam;
            if (!r || col < 0 || col >= view->columnCount()) {
                result = FALSE;
                return true;
            }
            QHeaderView* h = view->header();
            // The position already accounts for scrolling: with columns 60 and 100 wide, scrolled
            // by 30, column 1 starts at 30 and ends at 130. A column scrolled out to the left gets
            // a negative x.
            int x = h->sectionViewportPosition(col) + h->x();
            *r = RECT {x, 0, x + h->sectionSize(col), view->isHeaderHidden() ? 0 : h->height()};
            result = TRUE;
            return true;
        }
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            QTreeWidgetItem* item = Row((int)wParam);
            if (!r || !item) {
                result = FALSE;
                return true;
            }
            QRect vr = view->visualItemRect(item);
            QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
            int right = 0;
            // The rectangle reaches to the right edge of the furthest column, so it covers the
            // whole row and not only its first cell.
            for (int c = 0; c < view->columnCount(); ++c)
                right = std::max(right, view->header()->sectionViewportPosition(c) + view->columnWidth(c));
            *r = RECT {origin.x(), vr.top() + origin.y(), origin.x() + right, vr.bottom() + 1 + origin.y()};
            result = TRUE;
            return true;
        }
        default: return false;
        }
    }
};

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Column 0 starts a fresh drawing, so changed state is picked up at each repaint. If only
    // later columns are repainted, the change of row triggers it instead.
    if (index.column() == 0 || index.row() != row)
        Render(index.row(), option);
    // The cell's viewport rectangle is moved into the row image. Scrolled by 30, the row starts at
    // -30, so a cell at x 70 is taken from image x 100.
    if (!image.isNull())
        painter->drawImage(option.rect, image, option.rect.translated(-rowRect.topLeft()));
}

void OwnerDrawDelegate::Render(int r, const QStyleOptionViewItem& option) const
{
    QTreeWidget* view = control->view;
    QTreeWidgetItem* item = control->Row(r);
    // Remembered even if the row is missing; the image is then null and paint draws nothing for
    // it.
    row = r;
    image = QImage();
    if (!item)
        return;
    int width = 0;
    for (int c = 0; c < view->columnCount(); ++c)
        width += view->columnWidth(c);
    // The row starts left of the viewport by the scroll offset and spans all columns. Both sizes
    // are at least 1, as a bitmap needs a real extent.
    rowRect =
        QRect(-view->header()->offset(), option.rect.top(), std::max(1, width), std::max(1, option.rect.height()));
    QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0)); // viewport in the list's client area
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmap(rowRect.width(), rowRect.height(), 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all {0, 0, rowRect.width(), rowRect.height()};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    if (!control->background.isNull()) {
        // The row starts from the erased background, so what the program leaves unfilled shows it.
        if (auto b = gdi::Get<gdi::Bitmap>(bmp)) {
            QPainter p(&b->image);
            // Shifted so that the part of the background lying under this row falls on the row's
            // own bitmap.
            p.drawImage(-rowRect.topLeft(), control->background);
        }
    }
    QRect client = rowRect.translated(origin);
    // Client coordinates are mapped to the bitmap, so rcItem can give the row's real place in the
    // list while the drawing starts at bitmap (0, 0).
    SetViewportOrgEx(dc, -client.left(), -client.top(), nullptr);
    DRAWITEMSTRUCT ds {};
    ds.CtlType = ODT_LISTVIEW;
    ds.CtlID = (UINT)control->Id();
    ds.itemID = (UINT)r;
    ds.itemAction = ODA_DRAWENTIRE;
    // Focus is shown only while the list window has the keyboard focus, whereas selection is shown
    // regardless.
    ds.itemState = (item->isSelected() ? ODS_SELECTED : 0) |
                   (view->currentItem() == item && GetFocus() == control->hwnd ? ODS_FOCUS : 0);
    ds.hwndItem = control->hwnd;
    ds.hDC = dc;
    ds.rcItem = RECT {client.left(), client.top(), client.left() + client.width(), client.top() + client.height()};
    ds.itemData = (ULONG_PTR)item->data(0, kDataRole).toLongLong();
    // Copied beforehand, because the parent's handler may destroy the list and the handle is still
    // needed for the test after it.
    HWND hwnd = control->hwnd;
    // The parent is asked first. Only if it answers 0 does the list get the reflected message,
    // which CListCtrl::WindowProc passes to DrawItem.
    if (!SendMessageW(control->Parent(), WM_DRAWITEM, ds.CtlID, (LPARAM)&ds) && IsWindow(hwnd))
        SendMessageW(hwnd, OCM_DRAWITEM, ds.CtlID, (LPARAM)&ds);
    SelectObject(dc, old);
    // Copied before the bitmap is deleted, since paint uses the image for the row's other cells
    // later.
    if (auto b = gdi::Get<gdi::Bitmap>(bmp))
        image = b->image.copy();
    DeleteObject(bmp);
    DeleteDC(dc);
}

Control* Make(HWND h) { return new ListViewControl(h); }

// Hands every message to the common control procedure, with Make as the factory that supplies this
// kind of control for a window.
LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

// Must run before the first list view window is created, because windows are created by this class
// name. The extra window bytes give room for one pointer.
void RegisterListViewClass()
{
    WNDCLASSW wc {};
    // CS_DBLCLKS is what makes the system send double-click messages to a window of this class.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &ListViewProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    // A system colour used in place of a brush is given as its index plus one.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = WC_LISTVIEWW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
