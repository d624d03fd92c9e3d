// "SysTreeView32" over QTreeWidget: items named by handles the control issues, TVN_SELCHANGED for
// every change of the selected item.
#include <QTreeWidget>

#include <unordered_map>

#include "platform/TreeCtrl.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// A QTreeWidget holds the tree, and callers refer to its items by number instead of by pointer.
// Each item carries its number, the caller's value and its image index in data roles, and the
// items map leads from the number back to the item, so both sides must change together. Selection
// changes made by the user or by a message pass through Changed, which notifies the parent with
// the cause noted in action. Inserting and clearing raise quiet to keep that path silent.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;

class TreeViewControl : public Control
{
public:
    using Control::Control;
    QTreeWidget* view = nullptr;
    // Handles are looked up here and never dereferenced, so one kept after its item was deleted is
    // simply not found.
    std::unordered_map<uintptr_t, QTreeWidgetItem*> items;
    // Starts at 1 because 0 means no item. Numbers are not reused, so an old handle cannot come to
    // name a newer item.
    uintptr_t nextId = 1;
    HIMAGELIST images = 0;
    int quiet = 0;
    // Must be set before the selection moves, since Changed runs inside that call; it keeps its
    // value until another message replaces it.
    UINT action = TVC_UNKNOWN; // how the next selection change came about

    QWidget* MakeWidget(QWidget* parent, const CREATESTRUCTW& cs) override
    {
        view = new QTreeWidget(parent);
        view->setFrameShape(QFrame::NoFrame);
        view->setHeaderHidden(true);
        view->setColumnCount(1);
        view->setUniformRowHeights(true);
        view->setRootIsDecorated(cs.style & (TVS_LINESATROOT | TVS_HASBUTTONS));
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        QObject::connect(view, &QTreeWidget::currentItemChanged, this,
                         [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) { Changed(cur, prev); });
        return view;
    }

    static HTREEITEM Handle(QTreeWidgetItem* item)
    {
        return item ? reinterpret_cast<HTREEITEM>((uintptr_t)item->data(0, kIdRole).toULongLong()) : nullptr;
    }
    // Gives null for an unknown handle, and for null and TVI_ROOT too, as neither is ever in the
    // map.
    QTreeWidgetItem* Item(HTREEITEM h) const
    {
        auto it = items.find(reinterpret_cast<uintptr_t>(h));
        return it == items.end() ? nullptr : it->second;
    }

    void Fill(TVITEMW& out, QTreeWidgetItem* item) const
    {
        // Cleared first, so when there is no old or new item the parent sees a null handle and
        // zero fields.
        out = TVITEMW {};
        if (!item)
            return;
        out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        out.hItem = Handle(item);
        out.lParam = (LPARAM)item->data(0, kDataRole).toLongLong();
        out.state = (item->isSelected() ? TVIS_SELECTED : 0) | (item->isExpanded() ? TVIS_EXPANDED : 0);
    }

    void Changed(QTreeWidgetItem* cur, QTreeWidgetItem* prev)
    {
        if (quiet)
            return;
        // Qt tracks the current item and the selected item separately; this brings them together
        // before Fill reads the selected state.
        if (cur && !cur->isSelected())
            cur->setSelected(true);
        NMTREEVIEWW nm {};
        nm.action = action;
        Fill(nm.itemOld, prev);
        Fill(nm.itemNew, cur);
        Notify(nm.hdr, TVN_SELCHANGED);
    }

    // Drops an item and everything below it from the map, without deleting them. Qt deletes the
    // children along with their parent, so any entry left behind would point to freed memory. Call
    // it before the delete, as it reads the numbers from the items.
    void Forget(QTreeWidgetItem* item)
    {
        for (int i = 0; i < item->childCount(); ++i)
            Forget(item->child(i));
        items.erase((uintptr_t)item->data(0, kIdRole).toULongLong());
    }

    // The index is stored even when no picture is found, so TVM_GETITEMW can return it. The icon
    // comes from the image list in force at this moment; setting another list later does not
    // revisit existing items.
    void SetImages(QTreeWidgetItem* item, int image)
    {
        item->setData(0, kImageRole, image);
        QPixmap pm = ImageListPixmap(images, image);
        item->setIcon(0, pm.isNull() ? QIcon() : QIcon(pm));
    }

    HTREEITEM Insert(const TVINSERTSTRUCTW& ins)
    {
        if (!view)
            return nullptr;
        QTreeWidgetItem* parent = (ins.hParent == TVI_ROOT || !ins.hParent) ? nullptr : Item(ins.hParent);
        // An unknown parent is refused before the new item is allocated, so nothing has to be
        // undone.
        if (ins.hParent && ins.hParent != TVI_ROOT && !parent)
            return nullptr;
        auto* item = new QTreeWidgetItem;
        QString text = (ins.item.mask & TVIF_TEXT) ? ToQ(ins.item.pszText) : QString();
        // Text, number, value and image are filled in while the item stands outside the tree, so
        // it is complete once the view learns of it.
        item->setText(0, text);
        uintptr_t id = nextId++;
        item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
        item->setData(0, kDataRole,
                      QVariant::fromValue<qlonglong>((ins.item.mask & TVIF_PARAM) ? (qlonglong)ins.item.lParam : 0));
        if (ins.item.mask & TVIF_IMAGE)
            SetImages(item, ins.item.iImage);
        int count = parent ? parent->childCount() : view->topLevelItemCount();
        auto at = [&](int i) { return parent ? parent->child(i) : view->topLevelItem(i); };
        // Appending is the default, and also what happens when the item to insert after is unknown
        // or has another parent.
        int pos = count;
        if (ins.hInsertAfter == TVI_FIRST) {
            pos = 0;
        } else if (ins.hInsertAfter == TVI_SORT) {
            pos = 0;
            // Expects siblings already in order. Equal texts count as smaller, so a new item goes
            // after them: "Beta" among "Apple", "beta" and "Delta" gets position 2.
            while (pos < count && QString::compare(at(pos)->text(0), text, Qt::CaseInsensitive) <= 0)
                ++pos;
        } else if (ins.hInsertAfter != TVI_LAST && ins.hInsertAfter) {
            if (QTreeWidgetItem* after = Item(ins.hInsertAfter))
                for (int i = 0; i < count; ++i)
                    if (at(i) == after)
                        pos = i + 1;
        }
        ++quiet;
        if (parent)
            parent->insertChild(pos, item);
        else
            view->insertTopLevelItem(pos, item);
        --quiet;
        items[id] = item;
        return reinterpret_cast<HTREEITEM>(id);
    }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!view)
            return false;
        // Only notes the cause; the switch below returns false for these messages, so they go on
        // to be handled as usual. Moves are left out because hovering selects nothing.
        if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) && message != WM_MOUSEMOVE)
            action = TVC_BYMOUSE;
        if (message == WM_KEYDOWN)
            action = TVC_BYKEYBOARD;
        switch (message) {
        case TVM_INSERTITEMW: {
            auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
            result = (LRESULT)(ins ? Insert(*ins) : nullptr);
            return true;
        }
        case TVM_DELETEITEM: {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            // Both the root handle and null empty the whole tree, with no notification to the
            // parent.
            if (h == TVI_ROOT || !h) {
                ++quiet;
                view->clear();
                items.clear();
                --quiet;
                result = TRUE;
                return true;
            }
            QTreeWidgetItem* item = Item(h);
            if (!item) {
                result = FALSE;
                return true;
            }
            // Ahead of the delete, so a parent that reacts to the resulting selection change can
            // no longer look up the removed handles.
            Forget(item);
            action = TVC_UNKNOWN;
            delete item; // a deleted selected item moves the selection, which is reported
            result = TRUE;
            return true;
        }
        // Counts the items at every level, whether or not their parents are expanded.
        case TVM_GETCOUNT: result = (LRESULT)items.size(); return true;
        case TVM_SETIMAGELIST:
            result = (LRESULT)images;
            images = (HIMAGELIST)lParam;
            return true;
        case TVM_GETNEXTITEM: {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            // Stays null for a null or root handle; the root and caret queries do not need it, and
            // the child query treats those handles as the top level.
            QTreeWidgetItem* item = Item(h);
            QTreeWidgetItem* out = nullptr;
            switch ((UINT)wParam) {
            case TVGN_ROOT: out = view->topLevelItem(0); break;
            case TVGN_CARET: out = view->currentItem(); break;
            case TVGN_CHILD:
                out = (!h || h == TVI_ROOT) ? view->topLevelItem(0)
                                            : (item && item->childCount() ? item->child(0) : nullptr);
                break;
            case TVGN_PARENT: out = item ? item->parent() : nullptr; break;
            case TVGN_NEXT:
            case TVGN_PREVIOUS:
                if (item) {
                    QTreeWidgetItem* p = item->parent();
                    int i = p ? p->indexOfChild(item) : view->indexOfTopLevelItem(item);
                    // Stepping back from the first sibling gives -1, caught below; past the last
                    // one Qt itself returns null.
                    i += wParam == TVGN_NEXT ? 1 : -1;
                    out = i < 0 ? nullptr : p ? p->child(i) : view->topLevelItem(i);
                }
                break;
            default: break;
            }
            result = (LRESULT)Handle(out);
            return true;
        }
        case TVM_SELECTITEM: {
            QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
            // A null handle is valid and clears the current item, whereas an unknown one is an
            // error.
            if (lParam && !item) {
                result = FALSE;
                return true;
            }
            action = TVC_UNKNOWN;
            // The parent is notified within this call if the current item changes, so its handler
            // finishes before the sender gets its result.
            view->setCurrentItem(item);
            result = TRUE;
            return true;
        }
        case TVM_EXPAND: {
            QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
            if (!item) {
                result = FALSE;
                return true;
            }
            // The low two bits hold the action and higher bits are extra flags, which are ignored:
            // 0x8001 is treated as a plain collapse.
            UINT code = (UINT)wParam & 3;
            item->setExpanded(code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !item->isExpanded());
            result = TRUE;
            return true;
        }
        case TVM_ENSUREVISIBLE: {
            QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
            // An item in a collapsed branch has no visible row, so all its ancestors are opened
            // before scrolling to it.
            for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
                p->setExpanded(true);
            if (item)
                view->scrollToItem(item);
            result = item != nullptr;
            return true;
        }
        case TVM_GETITEMW: {
            auto* it = reinterpret_cast<TVITEMW*>(lParam);
            QTreeWidgetItem* item = it ? Item(it->hItem) : nullptr;
            if (!item) {
                result = FALSE;
                return true;
            }
            // Only the fields named in the mask are written; the others keep what the caller put
            // there.
            if (it->mask & TVIF_TEXT)
                CopyOut(item->text(0), it->pszText, it->cchTextMax);
            if (it->mask & TVIF_PARAM)
                it->lParam = (LPARAM)item->data(0, kDataRole).toLongLong();
            // An item that never had an image set reports 0.
            if (it->mask & TVIF_IMAGE)
                it->iImage = item->data(0, kImageRole).isValid() ? item->data(0, kImageRole).toInt() : 0;
            // Bits outside stateMask are returned as zero, so a zero mask gives a zero state.
            if (it->mask & TVIF_STATE)
                it->state = ((item->isSelected() ? TVIS_SELECTED : 0) | (item->isExpanded() ? TVIS_EXPANDED : 0)) &
                            it->stateMask;
            result = TRUE;
            return true;
        }
        case TVM_SETITEMW: {
            auto* it = reinterpret_cast<const TVITEMW*>(lParam);
            QTreeWidgetItem* item = it ? Item(it->hItem) : nullptr;
            if (!item) {
                result = FALSE;
                return true;
            }
            // Fields not named in the mask keep their present values in the item.
            if (it->mask & TVIF_TEXT)
                item->setText(0, ToQ(it->pszText));
            if (it->mask & TVIF_PARAM)
                item->setData(0, kDataRole, QVariant::fromValue<qlonglong>((qlonglong)it->lParam));
            if (it->mask & TVIF_IMAGE)
                SetImages(item, it->iImage);
            result = TRUE;
            return true;
        }
        default: return false;
        }
    }
};

Control* Make(HWND h) { return new TreeViewControl(h); }

LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LeaveScrollBarsToTheWidget(hwnd, message);
    return ControlProc(hwnd, message, wParam, lParam, &Make);
}

} // namespace

// Has to run before the first tree view window is created. CS_GLOBALCLASS lets any module in the
// process create one by class name.
void RegisterTreeViewClass()
{
    WNDCLASSW wc {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &TreeViewProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = WC_TREEVIEWW;
    RegisterClassW(&wc);
}

} // namespace qv::ui
