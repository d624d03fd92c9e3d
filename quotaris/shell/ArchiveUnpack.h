#pragma once
// The built-in pages' archive (html.zip) unpacked in-process. Both "\" and "/" separate names;
// an entry that would leave the folder (an absolute name, a drive letter, "..", a link) refuses
// the whole archive. Entries go to a staging folder and into the folder only when all came out
// whole; the archive is deleted then, and kept (with the old files) on any failure.
#include "platform/AfxString.h"

bool UnpackArchive(const CString& folder, const CString& archiveName);
