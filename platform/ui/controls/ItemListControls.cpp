// "ComboBox" over QComboBox and "ListBox" over QListWidget: lists of texts with item data.
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>

#include "platform/Log.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// Runs combo boxes and list boxes on toolkit item widgets, which hold the rows, their texts, the
// selection and, under this role, the caller's item data. The window procedures take the
// scroll-bar styles off the window, then pass each message to ControlProc with the function that
// makes the right control; its Message turns list messages into widget calls. Widget signals carry
// the user's choices back to the parent as notifications. Changes made by messages raise quiet
// around the widget call, so they are not reported as the user's. The extended combo box also
// keeps a record per item, which must stay in step with the rows.
constexpr int kDataRole = Qt::UserRole + 1;

// The position a sorted list gives a new text (the system compares without regard to case).
template <class Count, class At> int SortedPosition(const QString& text, Count count, At at)
{
    // Binary search for the first row that sorts after the text, so equal texts go behind those
    // already there. With "apple", "Bob", "cat" and the new text "bob", the middle row 1 compares
    // equal, lo becomes 2, "cat" is greater, and the answer is 2. The rows must already be in this
    // order.
    int lo = 0, hi = count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(at(mid), text, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Searches from the item after startAfter round to it: exact texts or prefixes, without case.
template <class Count, class At> int Find(const QString& text, int startAfter, bool exact, Count count, At at)
{
    int n = count();
    if (n == 0)
        return -1;
    // With 4 rows and startAfter 1 the rows are tried in the order 2, 3, 0, 1. A startAfter of -1,
    // or one outside the list, starts at row 0.
    int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        // The remainder wraps the search; it also covers startAfter being the last row, where
        // start equals n.
        int i = (start + k) % n;
        QString s = at(i);
        if (exact ? s.compare(text, Qt::CaseInsensitive) == 0 : s.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

class ComboControl : public Control
{
public:
    using Control::Control;
    QComboBox* box = nullptr;
    // Above zero while a message changes the box, which holds back CBN_SELCHANGE. Each increase
    // needs its decrease on every path, or the parent stops hearing of selections.
    int quiet = 0;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        box = new QComboBox(parent);
        // The low two bits hold the combo type as a number, not as separate flags:
        // CBS_DROPDOWNLIST is 3 and contains the bits of the other two, so the whole value is
        // compared.
        box->setEditable((cs.style & 3) == CBS_DROPDOWN || (cs.style & 3) == CBS_SIMPLE);
        box->setMaxVisibleItems(20);
        QObject::connect(box, &QComboBox::currentIndexChanged, this, [this](int) {
            if (!quiet)
                Command(CBN_SELCHANGE);
        });
        // Only an editable box has a line edit. textEdited is emitted for the user's typing and
        // not for setText, so WM_SETTEXT sends no CBN_EDITCHANGE.
        if (box->lineEdit())
            QObject::connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { Command(CBN_EDITCHANGE); });
        return box;
    }

    bool Sorted() const { return Style() & CBS_SORT; }
    UINT CtlColorMessage() const override { return WM_CTLCOLORLISTBOX; }

    // The window is as tall as the selection field; the height asked for is the dropped list's.
    int FieldHeight() const { return QFontMetrics(FontOf(font)).height() + 8; }
    bool Simple() const { return (Style() & 3) == CBS_SIMPLE; }
    // The field height follows the font, so this runs at creation and again on WM_SETFONT. A
    // simple combo box keeps its height, because its list is part of the window. The zero position
    // is ignored under SWP_NOMOVE.
    void FitField()
    {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        if (!Simple() && rc.bottom - rc.top != FieldHeight())
            SetWindowPos(hwnd, 0, 0, 0, rc.right - rc.left, FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    QWidget* KeyWidget() const override
    {
        // In an editable box the inner line edit does the editing, so keys have to go to it and
        // not to the box around it.
        return box && box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
    }
    bool Dropped() const { return box && box->view() && box->view()->isVisible(); }
    // The keys reach the control window (it has the focus); while its list is open they are the
    // list's: arrows move in it, Return takes the item and Esc closes it, as the system's list does.
    QWidget* KeyTarget() const override { return Dropped() ? box->view() : KeyWidget(); }
    UINT DlgCode(LPARAM lParam) const override
    {
        UINT code = Control::DlgCode(lParam);
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        // With the list closed, Return and Esc stay with the dialog; msg is null when the dialog
        // asks without a message.
        if (Dropped() && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE; // not the dialog's default button nor its Cancel
        return code;
    }

    int Insert(int index, const QString& text)
    {
        // Without a GUI there is no widget to hold items.
        if (!box)
            return CB_ERR;
        int n = box->count();
        if (Sorted())
            index = SortedPosition(
                text, [&] { return box->count(); }, [&](int i) { return box->itemText(i); });
        else if (index < 0 || index > n)
            index = n;
        ++quiet;
        // QComboBox makes the first item added to an empty box current by itself. The index from
        // before tells whether that happened; if an item was already current, QComboBox moves its
        // index along with it and nothing needs restoring.
        int cur = box->currentIndex();
        box->insertItem(index, text);
        if (cur < 0 && box->currentIndex() >= 0)
            box->setCurrentIndex(-1); // a new item is not selected by being added
        --quiet;
        return index;
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!box)
            return false;
        auto text = [&] { return ToQ(reinterpret_cast<LPCWSTR>(lParam)); };
        // The cast to int turns a WPARAM of -1 into a negative number, so it is refused like a row
        // past the end.
        auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < box->count(); };
        switch (message) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // The height asked for covers field and list. With a font height of 16 the field is 24
            // and a row 18, so a height of 200 gives 176 / 18 = 9 rows. A height with no room for
            // the list gives 1 row, a very large one 30.
            int rows = (cs->cy - FieldHeight()) / std::max(1, QFontMetrics(FontOf(font)).height() + 2);
            box->setMaxVisibleItems(std::clamp(rows, 1, 30));
            FitField();
            return false;
        }
        case WM_SETFONT: FitField(); return false;
        case WM_WINDOWPOSCHANGING:
            // Corrects the size before it takes effect, so later resizing by the program cannot
            // stretch the field; only the width gets through.
            if (auto* wp = reinterpret_cast<WINDOWPOS*>(lParam); wp && !(wp->flags & SWP_NOSIZE) && !Simple())
                wp->cy = FieldHeight();
            return false;
        case CB_ADDSTRING: result = Insert(-1, text()); return true;
        case CB_INSERTSTRING: result = Insert((int)wParam, text()); return true;
        case CB_DELETESTRING:
            if (!valid(wParam)) {
                result = CB_ERR;
                return true;
            }
            // Removing the current item changes the current index, which must not reach the parent
            // as a choice.
            ++quiet;
            box->removeItem((int)wParam);
            --quiet;
            result = box->count();
            return true;
        case CB_RESETCONTENT:
            ++quiet;
            box->clear();
            --quiet;
            result = 0;
            return true;
        case CB_GETCOUNT: result = box->count(); return true;
        case CB_GETCURSEL: result = box->currentIndex(); return true;
        case CB_SETCURSEL:
            ++quiet;
            // A row that does not exist, -1 included, clears the selection, and the answer is then
            // CB_ERR.
            box->setCurrentIndex(valid(wParam) ? (int)wParam : -1);
            --quiet;
            result = valid(wParam) ? (LRESULT)wParam : CB_ERR;
            return true;
        case CB_GETLBTEXT:
            if (!valid(wParam)) {
                result = CB_ERR;
                return true;
            }
            // The message carries no buffer size, so CopyOut gets a limit that never bites. The
            // caller must provide CB_GETLBTEXTLEN plus one characters.
            result = CopyOut(box->itemText((int)wParam), reinterpret_cast<LPWSTR>(lParam), 0x7FFFFFFF);
            return true;
        case CB_GETLBTEXTLEN: result = valid(wParam) ? box->itemText((int)wParam).size() : CB_ERR; return true;
        case CB_GETITEMDATA:
            // An item whose data was never set answers 0. A stored -1 looks the same as CB_ERR to
            // the caller.
            result = valid(wParam) ? (LRESULT)box->itemData((int)wParam, kDataRole).toLongLong() : CB_ERR;
            return true;
        case CB_SETITEMDATA:
            if (!valid(wParam)) {
                result = CB_ERR;
                return true;
            }
            // Stored as a 64-bit integer so that a pointer passed as item data comes back whole.
            box->setItemData((int)wParam, QVariant::fromValue<qlonglong>((qlonglong)lParam), kDataRole);
            result = 0;
            return true;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            int i = Find(
                text(), (int)wParam, message == CB_FINDSTRINGEXACT, [&] { return box->count(); },
                [&](int k) { return box->itemText(k); });
            // The find messages only report the row. CB_SELECTSTRING also selects it, and without
            // a match it leaves the selection as it was and answers -1, which is CB_ERR.
            if (message == CB_SELECTSTRING && i >= 0) {
                ++quiet;
                box->setCurrentIndex(i);
                --quiet;
            }
            result = i;
            return true;
        }
        case CB_SHOWDROPDOWN:
            if (wParam)
                box->showPopup();
            else
                box->hidePopup();
            result = TRUE;
            return true;
        case CB_GETDROPPEDSTATE: result = box->view() && box->view()->isVisible(); return true;
        case CB_LIMITTEXT:
            if (box->lineEdit())
                box->lineEdit()->setMaxLength(wParam ? (int)wParam : 32767);
            result = TRUE;
            return true;
        case WM_SETTEXT:
            if (box->lineEdit()) {
                box->lineEdit()->setText(text());
            } else {
                // A box without an edit field can only show one of its items, so the text picks
                // the matching one. findText compares the whole text with regard to case, unlike
                // Find.
                int i = box->findText(text());
                if (i < 0) {
                    result = CB_ERR;
                    return true;
                }
                ++quiet;
                box->setCurrentIndex(i);
                --quiet;
            }
            result = TRUE;
            return true;
        case WM_GETTEXT:
            result = CopyOut(box->currentText(), reinterpret_cast<LPWSTR>(lParam), (int)wParam);
            return true;
        case WM_GETTEXTLENGTH: result = box->currentText().size(); return true;
        case WM_SETFOCUS: Command(CBN_SETFOCUS); return false;
        case WM_KILLFOCUS:
            // The list does not stay open under a control that lost the keyboard.
            if (Dropped())
                box->hidePopup();
            Command(CBN_KILLFOCUS);
            return false;
        default: return false;
        }
    }
};

// "ComboBoxEx32": the combo box with a picture from an image list before each item.
class ComboExControl : public ComboControl
{
public:
    using ComboControl::ComboControl;
    // Only the handle is kept; CBEM_SETIMAGELIST gives the previous one back to the caller and
    // destroys nothing.
    HIMAGELIST images = 0;
    struct Extra
    {
        // These values stay for an item inserted without the matching mask bits.
        int image = -1, selectedImage = -1, overlay = 0, indent = 0;
    };
    // Indexed by row without a check, so whatever adds or removes a row has to do the same here.
    std::vector<Extra> extras; // parallel to the items

    // Needs the row's entry in extras to exist. An empty picture clears the icon. The icon size
    // belongs to the whole box, so the picture shown last sets it for every item.
    void ShowImage(int i)
    {
        QPixmap pm = ImageListPixmap(images, extras[size_t(i)].image);
        box->setItemIcon(i, pm.isNull() ? QIcon() : QIcon(pm));
        if (!pm.isNull())
            box->setIconSize(pm.size());
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!box)
            return false;
        switch (message) {
        case CBEM_SETIMAGELIST:
            result = (LRESULT)images;
            images = (HIMAGELIST)lParam;
            // The icons are pixmaps made from the old list, so each row is drawn again from the
            // new one.
            for (int i = 0; i < box->count(); ++i)
                ShowImage(i);
            return true;
        case CBEM_GETIMAGELIST: result = (LRESULT)images; return true;
        case CBEM_INSERTITEMW: {
            auto* it = reinterpret_cast<const COMBOBOXEXITEMW*>(lParam);
            if (!it) {
                result = -1;
                return true;
            }
            int n = box->count();
            // A negative or too large position adds the item at the end.
            int at = (it->iItem < 0 || it->iItem > n) ? n : (int)it->iItem;
            ++quiet;
            int cur = box->currentIndex();
            box->insertItem(at, (it->mask & CBEIF_TEXT) ? ToQ(it->pszText) : QString());
            // Undoes the selection QComboBox makes by itself when the box was empty, as in Insert.
            if (cur < 0)
                box->setCurrentIndex(-1);
            --quiet;
            Extra e;
            if (it->mask & CBEIF_IMAGE)
                e.image = it->iImage;
            if (it->mask & CBEIF_SELECTEDIMAGE)
                e.selectedImage = it->iSelectedImage;
            if (it->mask & CBEIF_OVERLAY)
                e.overlay = it->iOverlay;
            if (it->mask & CBEIF_INDENT)
                e.indent = it->iIndent;
            // Must come before ShowImage, which reads the entry at this row.
            extras.insert(extras.begin() + at, e);
            // The same role as kDataRole, so CB_GETITEMDATA also returns this lParam.
            if (it->mask & CBEIF_LPARAM)
                box->setItemData(at, QVariant::fromValue<qlonglong>((qlonglong)it->lParam), Qt::UserRole + 1);
            ShowImage(at);
            result = at;
            return true;
        }
        case CBEM_SETITEMW:
        case CBEM_GETITEMW: {
            auto* it = reinterpret_cast<COMBOBOXEXITEMW*>(lParam);
            int i = it ? (int)it->iItem : -1;
            // A null structure and a row outside the list both answer FALSE, before extras is
            // indexed.
            if (!it || i < 0 || i >= box->count()) {
                result = FALSE;
                return true;
            }
            // A reference, so the assignments further down change the stored entry itself.
            Extra& e = extras[size_t(i)];
            // The mask says which fields take part; the others are neither read nor written.
            if (message == CBEM_GETITEMW) {
                if (it->mask & CBEIF_TEXT)
                    CopyOut(box->itemText(i), it->pszText, it->cchTextMax);
                if (it->mask & CBEIF_IMAGE)
                    it->iImage = e.image;
                if (it->mask & CBEIF_SELECTEDIMAGE)
                    it->iSelectedImage = e.selectedImage;
                if (it->mask & CBEIF_OVERLAY)
                    it->iOverlay = e.overlay;
                if (it->mask & CBEIF_INDENT)
                    it->iIndent = e.indent;
                if (it->mask & CBEIF_LPARAM)
                    it->lParam = (LPARAM)box->itemData(i, Qt::UserRole + 1).toLongLong();
            } else {
                if (it->mask & CBEIF_TEXT)
                    box->setItemText(i, ToQ(it->pszText));
                if (it->mask & CBEIF_IMAGE)
                    e.image = it->iImage;
                if (it->mask & CBEIF_LPARAM)
                    box->setItemData(i, QVariant::fromValue<qlonglong>((qlonglong)it->lParam), Qt::UserRole + 1);
                ShowImage(i);
            }
            result = TRUE;
            return true;
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING:
            QvLog("ComboBoxEx %u: items come with CBEM_INSERTITEM", hwnd);
            // A plain string would add a row without an entry in extras and shift the entries of
            // the rows after it, so both messages are refused.
            result = CB_ERR;
            return true;
        case CB_DELETESTRING:
            // Accepts the same rows as the base class, so the entry and the item go together or
            // both stay.
            if ((int)wParam >= 0 && (size_t)wParam < extras.size())
                extras.erase(extras.begin() + (int)wParam);
            return ComboControl::Message(message, wParam, lParam, result);
        case CB_RESETCONTENT: extras.clear(); return ComboControl::Message(message, wParam, lParam, result);
        default: return ComboControl::Message(message, wParam, lParam, result);
        }
    }
};

// Works like the combo box, with rows held by a QListWidget, except that each notification is sent
// only if the window has LBS_NOTIFY at that moment.
class ListBoxControl : public Control
{
public:
    using Control::Control;
    QListWidget* list = nullptr;
    int quiet = 0;

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        list = new QListWidget(parent);
        list->setFrameShape(QFrame::NoFrame);
        list->setUniformItemSizes(true);
        // LBS_EXTENDEDSEL is tested first and wins when both multiple-selection styles are set.
        list->setSelectionMode((cs.style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                               : (cs.style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                              : QAbstractItemView::SingleSelection);
        // Taken from the creation style, because ListProc has the bar removed from the window
        // before the widget is made.
        list->setVerticalScrollBarPolicy((cs.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] {
            if (!quiet && (Style() & LBS_NOTIFY))
                Command(LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this] {
            if (Style() & LBS_NOTIFY)
                Command(LBN_DBLCLK);
        });
        return list;
    }

    UINT CtlColorMessage() const override { return WM_CTLCOLORLISTBOX; }

    int Insert(int index, const QString& text)
    {
        if (!list)
            return LB_ERR;
        int n = list->count();
        if (Style() & LBS_SORT)
            index = SortedPosition(
                text, [&] { return list->count(); }, [&](int i) { return list->item(i)->text(); });
        else if (index < 0 || index > n)
            index = n;
        ++quiet;
        list->insertItem(index, text);
        --quiet;
        return index;
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!list)
            return false;
        auto text = [&] { return ToQ(reinterpret_cast<LPCWSTR>(lParam)); };
        auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < list->count(); };
        switch (message) {
        case LB_ADDSTRING: result = Insert(-1, text()); return true;
        case LB_INSERTSTRING: result = Insert((int)wParam, text()); return true;
        case LB_DELETESTRING:
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            ++quiet;
            // takeItem removes the row and hands the item to the caller, so it has to be deleted
            // here.
            delete list->takeItem((int)wParam);
            --quiet;
            result = list->count();
            return true;
        case LB_RESETCONTENT:
            ++quiet;
            list->clear();
            --quiet;
            result = 0;
            return true;
        case LB_GETCOUNT: result = list->count(); return true;
        case LB_GETCURSEL:
            // A single-selection list answers its selected row; a multiple-selection one the row
            // with the caret, as the system's list box does.
            if (list->selectionMode() == QAbstractItemView::SingleSelection) {
                // The current row and the selected row are separate things in the toolkit; the
                // current one can be unselected, so the selection is asked.
                auto sel = list->selectedItems();
                result = sel.isEmpty() ? LB_ERR : list->row(sel.first());
            } else {
                result = list->currentRow();
            }
            return true;
        case LB_SETCURSEL:
            ++quiet;
            // Cleared first, so a row that does not exist leaves nothing selected and answers
            // LB_ERR.
            list->clearSelection();
            if (valid(wParam)) {
                list->setCurrentRow((int)wParam);
                // setCurrentRow affects the selection differently in each selection mode; this
                // makes sure the row ends up selected.
                list->item((int)wParam)->setSelected(true);
            }
            --quiet;
            result = valid(wParam) ? (LRESULT)wParam : LB_ERR;
            return true;
        case LB_GETSEL: result = valid(wParam) ? list->item((int)wParam)->isSelected() : LB_ERR; return true;
        case LB_SETSEL:
            ++quiet;
            // wParam is the new state and lParam the row. -1 means every row and has to be tested
            // first, since valid would refuse it.
            if ((int)lParam == -1) {
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setSelected(wParam != 0);
            } else if (valid((WPARAM)lParam)) {
                list->item((int)lParam)->setSelected(wParam != 0);
            }
            --quiet;
            result = 0;
            return true;
        case LB_GETSELCOUNT: result = list->selectedItems().size(); return true;
        case LB_GETSELITEMS: {
            auto* out = reinterpret_cast<int*>(lParam);
            int n = 0;
            // Fills the buffer in row order and stops after wParam entries, so the caller needs
            // room for that many ints. The answer is the number written.
            for (int i = 0; i < list->count() && n < (int)wParam; ++i)
                if (list->item(i)->isSelected())
                    out[n++] = i;
            result = n;
            return true;
        }
        case LB_GETTEXT:
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            // As with CB_GETLBTEXT, the caller must size the buffer from LB_GETTEXTLEN plus one.
            result = CopyOut(list->item((int)wParam)->text(), reinterpret_cast<LPWSTR>(lParam), 0x7FFFFFFF);
            return true;
        case LB_GETTEXTLEN: result = valid(wParam) ? list->item((int)wParam)->text().size() : LB_ERR; return true;
        case LB_GETITEMDATA:
            result = valid(wParam) ? (LRESULT)list->item((int)wParam)->data(kDataRole).toLongLong() : LB_ERR;
            return true;
        case LB_SETITEMDATA:
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            list->item((int)wParam)->setData(kDataRole, QVariant::fromValue<qlonglong>((qlonglong)lParam));
            result = 0;
            return true;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            int i = Find(
                text(), (int)wParam, message == LB_FINDSTRINGEXACT, [&] { return list->count(); },
                [&](int k) { return list->item(k)->text(); });
            if (message == LB_SELECTSTRING && i >= 0) {
                ++quiet;
                list->setCurrentRow(i);
                --quiet;
            }
            result = i;
            return true;
        }
        // Takes the row under a point just inside the top left corner. An empty list has none
        // there and gives -1, which becomes 0.
        case LB_GETTOPINDEX: result = std::max(0, list->indexAt(QPoint(1, 1)).row()); return true;
        case LB_SETTOPINDEX:
            if (valid(wParam))
                list->scrollToItem(list->item((int)wParam), QAbstractItemView::PositionAtTop);
            result = valid(wParam) ? 0 : LB_ERR;
            return true;
        // Nothing is reserved, as the widget grows by itself. The answer is the count that would
        // fit: 3 rows and a request for 100 give 103.
        case LB_INITSTORAGE: result = list->count() + (int)wParam; return true;
        case WM_SETFOCUS:
            if (Style() & LBS_NOTIFY)
                Command(LBN_SETFOCUS);
            return false;
        case WM_KILLFOCUS:
            if (Style() & LBS_NOTIFY)
                Command(LBN_KILLFOCUS);
            return false;
        default: return false;
        }
    }
};

Control* MakeCombo(HWND h) { return new ComboControl(h); }
Control* MakeComboEx(HWND h) { return new ComboExControl(h); }
// A combo box's scroll-bar styles belong to its drop-down list, never to its own field.
void KeepScrollBarsForTheList(HWND hwnd, UINT message)
{
    if (message != WM_NCCREATE)
        return;
    // WM_NCCREATE comes before the system works out the client area, so no room is set aside for
    // bars that will not show.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongW(hwnd, GWL_STYLE, style & ~LONG(WS_VSCROLL | WS_HSCROLL));
}

LRESULT ComboExProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Has to run before ControlProc, while the window is still being set up.
    KeepScrollBarsForTheList(hwnd, message);
    return ControlProc(hwnd, message, wParam, lParam, &MakeComboEx);
}
Control* MakeList(HWND h) { return new ListBoxControl(h); }
LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    KeepScrollBarsForTheList(hwnd, message);
    return ControlProc(hwnd, message, wParam, lParam, &MakeCombo);
}
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LeaveScrollBarsToTheWidget(hwnd, message);
    return ControlProc(hwnd, message, wParam, lParam, &MakeList);
}

// Shared by the three classes here, which differ only in name and procedure. CS_DBLCLKS is needed
// for the system to send double-click messages at all.
void Register(const char16_t* name, WNDPROC proc)
{
    WNDCLASSW wc {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    // The system reads a small number here as a system colour index plus one; the one keeps index
    // 0 apart from a null brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

} // namespace

void RegisterComboBoxClass()
{
    Register(WC_COMBOBOXW, &ComboProc);
    Register(WC_COMBOBOXEXW, &ComboExProc);
}

void RegisterListBoxClass() { Register(WC_LISTBOXW, &ListProc); }

} // namespace qv::ui
