// The main frame's side of the menus' page commands: a command id the menus carry runs through
// CMenuCommands before the frame's message map sees it.
#include "quotaris/shell/MainFrame.h"

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only menu and accelerator commands (no control notification code).
    if (HIWORD(wParam) <= 1 && RunMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CPanehostWnd::OnCommand(wParam, lParam);
}
