#pragma once
// Internal: icons and cursors behind HICON and HCURSOR.
#include <QImage>
#include <QPoint>

#include "platform/WinTypes.h"
#include "platform/core/HandleTable.h"

namespace qv::ui {

struct IconObject : HandleObject
{
    QImage image;   // ARGB32
    QPoint hotSpot; // cursors
    int shape = -1; // a Qt cursor shape for the system cursors, -1 for an image
    bool cursor = false;
    bool shared = false; // system and resource icons are never destroyed
    bool ClosableByCloseHandle() const override { return false; }
};

std::shared_ptr<IconObject> GetIcon(uint32_t h);

} // namespace qv::ui
