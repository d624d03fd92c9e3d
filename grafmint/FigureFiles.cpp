// The per-code colour and parameter files under <work>\profile\att. Both start with a
// use-defaults byte; the values behind it are written only when it is 0 and the files are opened
// without truncation, so switching to the defaults keeps the user's values for a later forced read.
#include <cstring>

#include "grafmint/ATTFigure.h"
#include "grafmint/CodeTable.h"
#include "platform/Archive.h"
#include "platform/Conversions.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "tickvault/QuoteMng.h"

using namespace grafmint;

namespace {

// Periods beyond this in a parameter file are damage, not a user's choice.
constexpr LONG kMaxFilePeriod = 10000;

// The file name is the code in decimal plus the extension, so code 12 with "pr" ends in \12.pr.
// Savers and loaders both build their paths here, which keeps them on the same file.
CString AttFilePath(DWORD att, const char16_t* ext)
{
    CString path;
    path.Format(u"%s\\profile\\att\\%d.%s", (LPCWSTR)CQuoteMng::GetWorkPath(), int(att), ext);
    return path;
}

// Checks only the parameters whose bit is set in the code's periodMask: a mask of 0x05 tests
// lParam[0] and lParam[2] and lets the others hold anything. Both ends are allowed, so 0 and 10000
// pass while -1 and 10001 fail.
bool PeriodsOk(DWORD att, const LINE_PARAM& p)
{
    const uint8_t mask = CodeEntryOf(att).periodMask;
    for (int i = 0; i < 8; ++i)
        if ((mask & (1u << i)) && (p.lParam[i] < 0 || p.lParam[i] > kMaxFilePeriod))
            return false;
    return true;
}

} // namespace

void CATTFigure::SaveSettings()
{
    CFile file;
    if (!file.Open(AttFilePath(m_dwATT, u"cr"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite))
        return;
    try {
        CArchive ar(&file, CArchive::store, 4096);
        ar << BYTE(m_bDefaultColor ? 1 : 0);
        if (!m_bDefaultColor) {
            // LoadSettings reads this block back as 21 consecutive words, the 20 colours and then
            // the extra one. A change in order or count has to be made on both sides.
            for (int i = 0; i < 20; ++i)
                ar << DWORD(m_property.crColor[i]);
            ar << m_property.dwColorExtra;
            if (m_dwATT == 10)
                ar << m_property.bHollowRise;
        }
        // Closing inside the try flushes the buffered bytes here, so a failed write ends in the
        // catch block and is logged.
        ar.Close();
    } catch (CException* e) {
        QvLog("grafmint: colour file of code %u not written", unsigned(m_dwATT));
        e->Delete();
    }
}

void CATTFigure::SaveParam()
{
    CFile file;
    if (!file.Open(AttFilePath(m_dwATT, u"pr"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite))
        return;
    try {
        CArchive ar(&file, CArchive::store, 4096);
        ar << BYTE(m_bDefaultParam ? 1 : 0);
        if (!m_bDefaultParam)
            SerializeLineParam(ar, m_param);
        ar.Close();
    } catch (CException* e) {
        QvLog("grafmint: parameter file of code %u not written", unsigned(m_dwATT));
        e->Delete();
    }
}

// A missing file, or a set first byte without force, gives the default colours. With force the
// stored values are read even behind a set byte, and m_bDefaultColor then stays true beside them.
void CATTFigure::LoadSettings(bool force)
{
    CFile file;
    if (!file.Open(AttFilePath(m_dwATT, u"cr"), CFile::modeRead)) {
        m_bDefaultColor = true;
        GetDefaultColor();
        return;
    }
    try {
        CArchive ar(&file, CArchive::load, 4096);
        BYTE useDefaults = 1;
        ar >> useDefaults;
        m_bDefaultColor = useDefaults != 0;
        if (m_bDefaultColor && !force) {
            GetDefaultColor();
            return;
        }
        // Everything is read into locals first; a file that ends early throws before a member has
        // been half overwritten.
        DWORD words[21];
        for (DWORD& w : words)
            ar >> w;
        // Starts from the current value because only code 10 has this field in its file; the other
        // codes get their own value back below.
        int hollow = m_property.bHollowRise;
        if (m_dwATT == 10)
            ar >> hollow;
        memcpy(m_property.crColor, words, sizeof m_property.crColor);
        m_property.dwColorExtra = words[20];
        m_property.bHollowRise = hollow;
    } catch (CException* e) {
        // Only the first byte (saved with defaults, never with values) or a damaged file.
        e->Delete();
        // With force, a file holding nothing but a set byte also ends here. That is a normal
        // state, so only a file that promised values is logged.
        if (!m_bDefaultColor)
            QvLog("grafmint: colour file %s is cut or damaged; dropped, the default colours are used",
                  QvToUtf8(AttFilePath(m_dwATT, u"cr")).c_str());
        m_bDefaultColor = true;
        GetDefaultColor();
    }
}

void CATTFigure::LoadParam(bool force)
{
    CFile file;
    if (!file.Open(AttFilePath(m_dwATT, u"pr"), CFile::modeRead)) {
        m_bDefaultParam = true;
        GetDefaultParam();
        return;
    }
    try {
        CArchive ar(&file, CArchive::load, 4096);
        BYTE useDefaults = 1;
        ar >> useDefaults;
        m_bDefaultParam = useDefaults != 0;
        if (m_bDefaultParam && !force) {
            GetDefaultParam();
            return;
        }
        // Read into a local and checked before the assignment below, so neither a short file nor a
        // bad period reaches m_param.
        LINE_PARAM p;
        SerializeLineParam(ar, p);
        if (!PeriodsOk(m_dwATT, p)) {
            QvLog("grafmint: parameter file %s holds a period out of range; dropped, the default parameters are used",
                  QvToUtf8(AttFilePath(m_dwATT, u"pr")).c_str());
            m_bDefaultParam = true;
            GetDefaultParam();
            return;
        }
        m_param = p;
    } catch (CException* e) {
        e->Delete();
        if (!m_bDefaultParam)
            QvLog("grafmint: parameter file %s is cut or damaged; dropped, the default parameters are used",
                  QvToUtf8(AttFilePath(m_dwATT, u"pr")).c_str());
        m_bDefaultParam = true;
        GetDefaultParam();
    }
}
