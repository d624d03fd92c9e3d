#pragma once
// The settings files checked at start-up, before anything reads or saves them:
// config\QuotarisSys.ini, QuotarisSelf.ini, QuotarisUser.ini and Registry.ini. A damaged file (bytes
// that are no settings line: zeros, control bytes, text without section or "=") is copied beside
// as <name>.bad, keeps its usable lines, and is removed when none is left, so the defaults stand.
// One log line names the file and what was kept.
#include "platform/AfxString.h"

// What one settings file's check found.
struct SettingsFileCheck
{
    bool damaged = false;
    int badLines = 0;
    int sections = 0; // section headers kept
    int values = 0;   // key lines kept
};

SettingsFileCheck CheckSettingsFile(const CString& path, const char* shownName);
void CheckSettingsFiles(const CString& appDir);
