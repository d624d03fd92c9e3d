#pragma once
// The program's resources: menus, string tables, dialog templates, bitmaps and the icon. Registered once, before the
// first window is made.
#define IDR_MAINFRAME 199
#define IDR_BOARDMENU 291
#define IDS_OLE_INIT_FAILED 132
#define IDS_APP_INIT_FAILED 133

void QuotarisRegisterResources();
