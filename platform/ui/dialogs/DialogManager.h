#pragma once
// Internal: the dialog window class, its per-window state and the building of a dialog from its
// template.
#include "platform/Dialog.h"

namespace qv::ui {

struct DialogState
{
    UINT defId = IDOK;
    HFONT font = 0;
    bool ownFont = false;
    int baseX = 6, baseY = 13; // dialog base units of the font
    HWND lastFocus = 0;
    bool ended = false;
    INT_PTR result = 0;
};

// The state of a dialog window (created on first use), or null for other windows.
DialogState* DialogOf(HWND hwnd);
void RegisterDialogClass();
// The font and base units a template asks for.
void TemplateFont(const QvDialogTemplate& t, HFONT& font, bool& own, int& baseX, int& baseY);
// Creates the template's controls in the dialog window; false (logged) when one cannot be made.
bool BuildDialogControls(HWND dialog, UINT templateId, const QvDialogTemplate& t);
// The rectangle of a dialog for a template: size from its units; `child` places it at its own
// position, a top-level one is centred on `owner` (or the work area).
RECT DialogWindowRect(const QvDialogTemplate& t, DWORD style, DWORD exStyle, int baseX, int baseY, HWND owner,
                      bool child);

} // namespace qv::ui
