#pragma once
// CPatchwellHelper: the updater's paths, its server address and its settings. Paths are the
// system's (backslashes) for the Part's callers; Native() gives the disk form for our own file work.
#include <cstdint>
#include <string>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"

class PATCHWELL_API CPatchwellHelper
{
public:
    static const WCHAR LIVE_UPDATE[];
    static const WCHAR LOCAL_LOG[];
    static const WCHAR UPDATE_DIR[];
    static const WCHAR UPDATE_INI[];
    static const WCHAR UPDATE_LOG[];
    static const WCHAR UPDATE_PRE_FILE[];
    static const WCHAR UPDATE_SERVER[];
    static const WCHAR UPDATE_SIG[]; // "Patchwell.ini.sig", the manifest's signature
    static const WCHAR FLAG_FILE[];

    CString WorkPath();
    CString UpdatePath();
    CString ServerIniPath();
    CString LocalIniPath();
    CString UpdateLogPath();
    CString LocalLogPath();
    CString UpdatePatchwellPath(CString name);
    CString UpdateServer();
    CString ServerURL();
    static void GetLastErrorString(CString& text);

    // Forgets what was computed (tests move the program folder between cases).
    void Reset();

    // The disk form of a system path.
    static std::string Native(const CString& path);

    // Settings of [\SysParam]: UpdateServer (a host[:port], else UPDATE_SERVER), UpdatePublicKey
    // (base64 of the Ed25519 public key; empty: nothing verifies), UpdateMaxBytes (256 MiB).
    static CString PublicKey();
    static uint64_t MaxBytes();

    // The flow's waits are multiplied by percent/100 (tests: 0); not a user setting.
    static void SetWaitPercentForTests(int percent);
    static void Wait(unsigned milliseconds);
    static unsigned Scaled(unsigned milliseconds);

private:
    CString m_host, m_work, m_update, m_serverIni, m_localIni, m_updateLog, m_localLog, m_lastPath, m_url;
};

PATCHWELL_API extern CPatchwellHelper g_UpdateHelper;
