// Menu handles and their items.
#include <map>
#include <mutex>

#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/ui/MenuModel.h"

namespace qv::ui {

// A null handle gives nullptr without a lookup. The shared_ptr keeps the item list alive while the
// caller holds it, even once the handle has left the table; DestroyMenu depends on that.
std::shared_ptr<MenuObject> GetMenu(HMENU h) { return h ? HandleTable::Instance().GetAs<MenuObject>(h) : nullptr; }

namespace {

// Finds the item by position or, by command, searching submenus too.
MenuItem* FindItem(HMENU h, UINT position, UINT flags, std::shared_ptr<MenuObject>* owner = nullptr,
                   size_t* index = nullptr, int depth = 0)
{
    auto m = GetMenu(h);
    // The depth limit ends the recursion when a menu contains itself, directly or through a
    // submenu. The starting menu has depth 0, so at most 17 levels are searched.
    if (!m || depth > 16)
        return nullptr;
    // A position refers to this menu's own items only. Separators and popups count as positions
    // and can be returned.
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = position;
        // The pointer goes into the vector, so it holds only until items are inserted or erased.
        return &m->items[position];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // A popup's id is its submenu handle cut to UINT, which could equal a command by chance,
        // so popups and separators are passed over here.
        if (!(it.flags & MF_POPUP) && it.id == position && !(it.flags & MF_SEPARATOR)) {
            // The owner is the menu that directly holds the item, possibly a nested one, and the
            // index counts within that menu.
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &it;
        }
        // A submenu is searched before the items that follow it, so with duplicate ids the first
        // one in this order wins.
        if (it.sub)
            if (MenuItem* found = FindItem(it.sub, position, flags, owner, index, depth + 1))
                return found;
    }
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCWSTR text)
{
    MenuItem it;
    // These bits tell a call what to do or how to find the item; they are not part of the item's
    // stored state.
    it.flags = flags & ~UINT(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries the submenu's handle. The callers check that it is
        // a live menu before they get here.
        it.sub = HMENU(id);
        it.id = UINT(id);
    } else {
        it.id = UINT(id);
    }
    // For separators, bitmaps and owner-drawn items the text argument need not point to a string,
    // so it must not be read as one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        it.text = QString::fromUtf16(text);
    return it;
}

HMENU NewMenu(bool popup)
{
    auto m = std::make_shared<MenuObject>();
    m->popup = popup;
    return HandleTable::Instance().Add(m);
}

std::mutex g_tempMutex;
// Access needs g_tempMutex. The map is never deleted, so its wrappers are not destroyed at program
// exit, where ~CMenu would otherwise destroy their menus.
std::map<uint32_t, std::unique_ptr<CMenu>>& TempMenus()
{
    static auto* m = new std::map<uint32_t, std::unique_ptr<CMenu>>;
    return *m;
}

// Drops the wrapper that FromHandle made for this handle; pointers to it are dead afterwards. The
// wrapper is declared outside the locked block, so it is destroyed after the mutex is released.
// Detach must come first, or ~CMenu would call DestroyMenu on the handle again.
void ForgetMenu(HMENU h)
{
    std::unique_ptr<CMenu> w;
    {
        std::lock_guard<std::mutex> lock(g_tempMutex);
        auto it = TempMenus().find(h);
        if (it != TempMenus().end()) {
            w = std::move(it->second);
            TempMenus().erase(it);
        }
    }
    if (w)
        w->Detach();
}

} // namespace
} // namespace qv::ui

using namespace qv::ui;

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL IsMenu(HMENU menu) { return GetMenu(menu) != nullptr; }

BOOL DestroyMenu(HMENU menu)
{
    auto m = GetMenu(menu);
    if (!m)
        return FALSE;
    // The handle leaves the table before the submenus are visited. If a submenu leads back to this
    // menu, the nested call finds nothing and returns, so a cycle ends.
    qv::HandleTable::Instance().Remove(menu);
    ForgetMenu(menu);
    // A menu owns its submenus, so they go with it. A submenu listed twice is destroyed once; the
    // second call just returns FALSE.
    for (MenuItem& it : m->items)
        if (it.sub)
            DestroyMenu(it.sub);
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    auto m = GetMenu(menu);
    // A popup item is refused unless its id is the handle of an existing menu.
    if (!m || ((flags & MF_POPUP) && !GetMenu(HMENU(id))))
        return FALSE;
    m->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    auto m = GetMenu(menu);
    if (!m || ((flags & MF_POPUP) && !GetMenu(HMENU(id))))
        return FALSE;
    if (flags & MF_BYPOSITION) {
        // Past the end (-1 included) appends.
        size_t at = position >= m->items.size() ? m->items.size() : position;
        m->items.insert(m->items.begin() + long(at), MakeItem(flags, id, text));
        return TRUE;
    }
    std::shared_ptr<MenuObject> owner;
    size_t index = 0;
    // By command, the new item goes in front of the item found, in whichever submenu holds that
    // one. If there is no such command, nothing is inserted.
    if (!FindItem(menu, position, flags, &owner, &index))
        return FALSE;
    owner->items.insert(owner->items.begin() + long(index), MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    MenuItem* it = FindItem(menu, position, flags);
    if (!it || ((flags & MF_POPUP) && !GetMenu(HMENU(id))))
        return FALSE;
    // The old submenu must be read before the item is replaced. It is destroyed unless the same
    // handle is passed again. The replacement covers the state bits too, so a check mark survives
    // only if flags contains it.
    HMENU oldSub = it->sub;
    *it = MakeItem(flags, id, text);
    if (oldSub && oldSub != it->sub)
        DestroyMenu(oldSub);
    return TRUE;
}

namespace {
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroySub)
{
    std::shared_ptr<MenuObject> owner;
    size_t index = 0;
    MenuItem* it = FindItem(menu, position, flags, &owner, &index);
    if (!it)
        return FALSE;
    // The erase below invalidates the item pointer, so the submenu handle is copied first. Without
    // destroySub the submenu stays alive and the caller has to destroy it.
    HMENU sub = it->sub;
    owner->items.erase(owner->items.begin() + long(index));
    if (destroySub && sub)
        DestroyMenu(sub);
    return TRUE;
}
} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

HMENU GetSubMenu(HMENU menu, int position)
{
    auto m = GetMenu(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size())
        return 0;
    // An item without a submenu gives 0, the same as a bad position.
    return m->items[size_t(position)].sub;
}

int GetMenuItemCount(HMENU menu)
{
    auto m = GetMenu(menu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    auto m = GetMenu(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size())
        return 0xFFFFFFFFu;
    const MenuItem& it = m->items[size_t(position)];
    // A popup has no command id, so it gives the same value as a bad position, while a separator
    // gives 0.
    if (it.sub)
        return 0xFFFFFFFFu;
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    MenuItem* it = FindItem(menu, id, flags);
    if (!it)
        return 0xFFFFFFFFu;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                              MF_HILITE | MF_DEFAULT | MF_OWNERDRAW | MF_BITMAP);
    // For a popup the low byte keeps the state and the next bits hold the item count. A checked
    // popup with three items gives 0x300 | MF_POPUP | MF_CHECKED = 0x318. State bits above the low
    // byte are dropped to make room.
    if (it->sub)
        state = (state & 0xFF) | MF_POPUP | (UINT(GetMenuItemCount(it->sub)) << 8);
    return state;
}

int GetMenuStringW(HMENU menu, UINT id, LPWSTR buffer, int max, UINT flags)
{
    MenuItem* it = FindItem(menu, id, flags);
    if (!it)
        return 0;
    int n = int(it->text.size());
    // Without a usable buffer the result is the full length, not counting the terminator.
    if (!buffer || max <= 0)
        return n;
    // max includes the terminator: with max 4, "Open" is cut to "Ope" plus a zero, and 3 is
    // returned.
    n = std::min(n, max - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = it->text[i].unicode();
    buffer[n] = 0;
    return n;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check)
{
    // The check argument does two jobs: MF_BYPOSITION in it selects the lookup and MF_CHECKED is
    // the new state.
    MenuItem* it = FindItem(menu, id, check);
    if (!it)
        return 0xFFFFFFFFu;
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable)
{
    MenuItem* it = FindItem(menu, id, enable);
    // 0 already means that the item was enabled before, so a missing item needs -1.
    if (!it)
        return -1;
    BOOL old = BOOL(it->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither enables the item.
    it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    bool any = false;
    // With first 100, last 102 and check 101, item 101 gets the mark and the other two lose
    // theirs. Missing ids are skipped, and a check outside the range clears every item found.
    for (UINT i = first; i <= last; ++i) {
        MenuItem* it = FindItem(menu, i, flags);
        if (!it)
            continue;
        any = true;
        it->flags = (it->flags & ~UINT(MF_CHECKED)) | (i == check ? MF_CHECKED : 0);
        // When last is the largest UINT, ++i would wrap to 0 and the loop would not end.
        if (i == 0xFFFFFFFFu)
            break;
    }
    return any;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    auto m = GetMenu(menu);
    if (!m)
        return FALSE;
    // The old default is cleared before the lookup, so a failed lookup leaves none among this
    // menu's own items.
    for (MenuItem& it : m->items)
        it.flags &= ~UINT(MF_DEFAULT);
    if (item == 0xFFFFFFFFu)
        return TRUE;
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it)
        return FALSE;
    it->flags |= MF_DEFAULT;
    return TRUE;
}

// ---- CMenu ----

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id)
{
    return Attach(::LoadMenuW(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_MENU), MAKEINTRESOURCEW(id)));
}
BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name)); }
BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach empties the member before the menu is destroyed. If this object is the wrapper held
    // in TempMenus, ForgetMenu deletes it during the call, so no member may be used after it.
    return ::DestroyMenu(Detach());
}
BOOL CMenu::Attach(HMENU menu)
{
    // A failed create or load arrives here as 0 and leaves the held handle as it was.
    if (!menu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = 0;
    return h;
}
// Gives one shared wrapper per handle, made on first use. The map owns it, so callers must not
// delete it, and it lasts until the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!GetMenu(menu))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    auto& map = TempMenus();
    auto it = map.find(menu);
    if (it != map.end())
        return it->second.get();
    auto w = std::make_unique<CMenu>();
    w->m_hMenu = menu;
    return map.emplace(menu, std::move(w)).first->second.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
// An item without a submenu passes 0 to FromHandle, which gives nullptr.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, LPWSTR buffer, int max, UINT flags) const
{
    return ::GetMenuStringW(m_hMenu, id, buffer, max, flags);
}
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    MenuItem* it = FindItem(m_hMenu, id, flags);
    // Reads the item directly, so no buffer size cuts the text. A missing item gives an empty
    // string and length 0.
    text = it ? CString(reinterpret_cast<const char16_t*>(it->text.utf16()), int(it->text.size())) : CString();
    return text.GetLength();
}
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return UINT(::EnableMenuItem(m_hMenu, id, enable)); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags)
{
    return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}
BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) { return ::SetMenuDefaultItem(m_hMenu, item, UINT(byPosition)); }
