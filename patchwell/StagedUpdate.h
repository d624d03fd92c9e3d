#pragma once
// What "Update.exe -copy" does once the program has ended: the flag file names what the dialog
// staged; the server manifest in the update folder must carry a valid signature, and every
// outdated file it lists must be staged, verified, and put in place all or nothing.
#include <vector>

#include "patchwell/PatchwellApi.h"
#include "patchwell/UpdateInstall.h"
#include "platform/AfxString.h"

// The files of a signed server manifest that an installation lacks (confined names, valid
// "sha256"), in manifest order. Native paths of the two manifests.
PATCHWELL_API std::vector<InstallItem> OutdatedItems(const CString& serverIni, const CString& localIni);

// Finishes a staged update in the program folder (system form). Logs to local.log; the result
// says whether the new set is in place (false: the old set is, whole).
PATCHWELL_API bool FinishStagedUpdate(const CString& programFolder);
