// The settings store over a settings file of any bytes: open, read, enumerate, replace, delete.
#include "tickvault/Profile.h"
#include "tickvault/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("config/QuotarisSys.ini", data, size);
    CProfile profile;
    // The typed reads run only when Open answers 0; the enumerations and changes further down run
    // for every input.
    if (profile.Open(0, u"\\SysParam") == 0) {
        DWORD number = 0;
        profile.Read(u"Port", number);
        CString text;
        profile.Read(u"ServerList", text);
        BYTE block[16];
        DWORD blockSize = 16;
        profile.Read(u"Block", block, blockSize);
    }
    CStringArray names, values;
    profile.GetEnumValues(0, u"\\SysParam", values, names);
    profile.GetEnumKeys(0, u"\\SysParam", names);
    // One pair is added to what was enumerated, so ReplaceValues has something to write even when
    // the file yields no entries.
    names.Add(u"1.A");
    values.Add(u"x");
    profile.ReplaceValues(0, u"\\List", names, values);
    profile.DeleteValue(0, u"\\SysParam", u"Port");
    return 0;
}
