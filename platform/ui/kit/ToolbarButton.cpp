// Tool-bar buttons and menu buttons. A menu button keeps its own copy of the popup it drops
// down, because the program builds the popup from a menu it frees right after.
#include "platform/KitBars.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/kit/KitInternal.h"

namespace qv::kit {

// Copies the menu with its submenus, and the caller must destroy the result. A handle without a
// menu, or nesting deeper than 16, gives 0, and an item whose submenu gives 0 is left out of the
// copy.
HMENU DuplicateMenu(HMENU source, bool popup, int depth)
{
    auto m = qv::ui::GetMenu(source);
    if (!m || depth > 16)
        return 0;
    HMENU copy = popup ? ::CreatePopupMenu() : ::CreateMenu();
    for (const qv::ui::MenuItem& it : m->items) {
        std::u16string text(reinterpret_cast<const char16_t*>(it.text.utf16()), size_t(it.text.size()));
        // The popup flag makes AppendMenuW read the id as a menu handle, so it is put back only
        // together with a copied submenu.
        UINT flags = it.flags & ~UINT(MF_POPUP);
        if (it.sub) {
            HMENU sub = DuplicateMenu(it.sub, true, depth + 1);
            if (!sub)
                continue;
            AppendMenuW(copy, flags | MF_POPUP, UINT_PTR(sub), text.c_str());
        } else {
            AppendMenuW(copy, flags, it.id, (flags & MF_SEPARATOR) ? nullptr : text.c_str());
        }
    }
    return copy;
}

} // namespace qv::kit

IMPLEMENT_DYNCREATE(CBCGPToolbarButton, CObject)
IMPLEMENT_DYNCREATE(CBCGPToolbarMenuButton, CBCGPToolbarButton)

CBCGPToolbarButton::CBCGPToolbarButton() = default;

// Id 0 makes a separator. Null or empty text turns the caption off.
CBCGPToolbarButton::CBCGPToolbarButton(UINT id, int image, LPCWSTR text, BOOL userImage, BOOL locked)
    : m_nID(id),
      m_strText(text ? text : u""),
      m_bText(text && *text),
      m_bUserButton(userImage),
      m_bLocked(locked),
      m_iImage(image)
{
    if (id == 0)
        m_nStyle = TBBS_SEPARATOR;
}

// Each field is copied by hand, so a new one must be added here or Clone loses it.
CBCGPToolbarButton::CBCGPToolbarButton(const CBCGPToolbarButton& o)
    : CObject(),
      m_nID(o.m_nID),
      m_nStyle(o.m_nStyle),
      m_strText(o.m_strText),
      m_bText(o.m_bText),
      m_bImage(o.m_bImage),
      m_bUserButton(o.m_bUserButton),
      m_bLocked(o.m_bLocked),
      m_rect(o.m_rect),
      m_iImage(o.m_iImage)
{}

CBCGPToolbarButton::~CBCGPToolbarButton() = default;

// The caller owns the new button; InsertButton hands it to a unique_ptr.
CBCGPToolbarButton* CBCGPToolbarButton::Clone() const { return new CBCGPToolbarButton(*this); }

CBCGPToolbarMenuButton::CBCGPToolbarMenuButton() = default;

CBCGPToolbarMenuButton::CBCGPToolbarMenuButton(UINT id, HMENU menu, int image, LPCWSTR text, BOOL userImage)
    : CBCGPToolbarButton(id, image, text, userImage)
{
    // Undoes the separator style that the base constructor gives id 0: a menu button may have no
    // command of its own.
    m_nStyle = TBBS_BUTTON;
    m_bText = TRUE;
    if (menu)
        m_hMenu = qv::kit::DuplicateMenu(menu, true, 0);
}

// A deep copy, because both destructors destroy their menu.
CBCGPToolbarMenuButton::CBCGPToolbarMenuButton(const CBCGPToolbarMenuButton& other) : CBCGPToolbarButton(other)
{
    m_hMenu = other.m_hMenu ? qv::kit::DuplicateMenu(other.m_hMenu, true, 0) : 0;
}

CBCGPToolbarMenuButton::~CBCGPToolbarMenuButton()
{
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
}

CBCGPToolbarButton* CBCGPToolbarMenuButton::Clone() const { return new CBCGPToolbarMenuButton(*this); }

// Hands out another copy, which the caller must destroy; the button's own menu stays with it.
HMENU CBCGPToolbarMenuButton::CreateMenu() const { return m_hMenu ? qv::kit::DuplicateMenu(m_hMenu, true, 0) : 0; }
