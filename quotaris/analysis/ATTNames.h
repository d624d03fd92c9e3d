#pragma once
// The display names of the indicator codes: short (menus, titles), Chinese long name (the
// insertion dialog) and English long name. Each answer stays valid until the next call of the
// same function.
#include "platform/WinTypes.h"

const WCHAR* GetATTShortName(DWORD code);
const WCHAR* GetATTChineseName(DWORD code);
const WCHAR* GetATTEnglishName(DWORD code);
