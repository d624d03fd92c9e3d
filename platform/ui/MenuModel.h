#pragma once
// Internal: the items behind an HMENU.
#include <QString>

#include <vector>

#include "platform/Menu.h"
#include "platform/core/HandleTable.h"

namespace qv::ui {

struct MenuItem
{
    UINT flags = 0; // MF_ state and type bits, without MF_BYPOSITION
    UINT id = 0;
    QString text;
    HMENU sub = 0;
};

struct MenuObject : HandleObject
{
    bool popup = false;
    std::vector<MenuItem> items;
    int defaultItem = -1;
    bool ClosableByCloseHandle() const override { return false; }
};

std::shared_ptr<MenuObject> GetMenu(HMENU h);

} // namespace qv::ui
