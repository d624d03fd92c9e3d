#pragma once
// The built-in pages' archive (html.zip) unpacked in-process. Both "\" and "/" separate names;
// an entry that would leave the folder (an absolute name, a drive letter, "..", a link) refuses
// the whole archive. Entries go to a staging folder and into the folder only when all came out
// whole; the archive is deleted then, and kept (with the old files) on any failure.
#include <functional>

#include "platform/AfxString.h"

// onEntry is told each file entry's name (its components joined by "\\") before it is unpacked.
bool UnpackArchive(const CString& folder, const CString& archiveName,
                   const std::function<void(const CString&)>& onEntry = {});
