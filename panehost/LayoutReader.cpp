// Reading the layout description: global units, frames with their helper, units and styles.
// The description is outside input: unknown names are skipped, malformed GUIDs refuse their
// record, split texts are cut to their fields and rates that are no numbers count as 0, each
// with a log line.
#include <cmath>

#include "panehost/Markup.h"
#include "panehost/PanehostWnd.h"
#include "platform/Crt.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

namespace {

// Turns the XML layout description into frame documents and global placement records. LoadDoc and
// LoadFile parse a text or a file and pass the reader to ReadAll, which reads the global units
// first, then for each frame its records, its styles and last its document. The functions share
// one CMarkup cursor that moves only forward among siblings, so elements are found only in the
// order the code asks for them. Each IntoElem is paired with an OutOfElem, which leaves the cursor
// on the element just read, ready for the next search. Styles point to the records of the frame or
// global list and hold no copies.
CString g_defaultAppSite = u"127.0.0.1";

double ReadRate(const CString& text, const char* what, const CString& owner)
{
    double v = _wtof(text);
    // Infinity and NaN stop here. A NaN would pass the 0..1 check in ReadStyles unnoticed, because
    // both of its comparisons are false for NaN.
    if (!std::isfinite(v)) {
        QvLog("panehost: %s of %s is no number; 0 is taken", what, QvToUtf8(owner).c_str());
        return 0.0;
    }
    return v;
}

// A failed search leaves the cursor where it was, so a missing element costs nothing. A successful
// one moves it on: with GUID written before NAME, finding NAME passes GUID, the GUID text comes
// back empty and ReadUnits drops the record.
CString ChildText(CMarkup& xml, LPCWSTR name) { return xml.FindChildElem(name) ? xml.GetChildData() : CString(); }

// The BaseUnit record elements under the current element, appended to records.
void ReadUnits(CMarkup& xml, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records)
{
    while (xml.FindChildElem(u"BaseUnit")) {
        xml.IntoElem();
        auto* r = new CBaseUnitInfo;
        r->m_strName = ChildText(xml, u"NAME");
        CString guid = ChildText(xml, u"GUID");
        if (xml.FindChildElem(u"LOCATION")) {
            r->m_nX = _wtoi(xml.GetChildAttrib(u"X"));
            r->m_nY = _wtoi(xml.GetChildAttrib(u"Y"));
        }
        if (xml.FindChildElem(u"SIZE")) {
            r->m_nCX = _wtoi(xml.GetChildAttrib(u"CX"));
            r->m_nCY = _wtoi(xml.GetChildAttrib(u"CY"));
        }
        if (xml.FindChildElem(u"BORDERSTYLE"))
            r->m_nBorderStyle = _wtoi(xml.GetChildData());
        r->m_dLeftRate = ReadRate(ChildText(xml, u"LEFTRATE"), "LEFTRATE", r->m_strName);
        r->m_dTopRate = ReadRate(ChildText(xml, u"TOPRATE"), "TOPRATE", r->m_strName);
        r->m_dRightRate = ReadRate(ChildText(xml, u"RIGHTRATE"), "RIGHTRATE", r->m_strName);
        r->m_dBottomRate = ReadRate(ChildText(xml, u"BOTTOMRATE"), "BOTTOMRATE", r->m_strName);
        if (xml.FindChildElem(u"RATE")) {
            // An absent attribute reads as empty and keeps the default of the record, here 10.0.
            // The limits below work the same way, with 0 and 10000.
            if (CString w = xml.GetChildAttrib(u"WIDTH"); !w.IsEmpty())
                r->m_dRateWidth = ReadRate(w, "RATE WIDTH", r->m_strName);
            if (CString h = xml.GetChildAttrib(u"HEIGHT"); !h.IsEmpty())
                r->m_dRateHeight = ReadRate(h, "RATE HEIGHT", r->m_strName);
        }
        if (xml.FindChildElem(u"HEIGHT")) {
            if (CString v = xml.GetChildAttrib(u"MIN"); !v.IsEmpty())
                r->m_nHeightMin = _wtoi(v);
            if (CString v = xml.GetChildAttrib(u"MAX"); !v.IsEmpty())
                r->m_nHeightMax = _wtoi(v);
        }
        if (xml.FindChildElem(u"WIDTH")) {
            if (CString v = xml.GetChildAttrib(u"MIN"); !v.IsEmpty())
                r->m_nWidthMin = _wtoi(v);
            if (CString v = xml.GetChildAttrib(u"MAX"); !v.IsEmpty())
                r->m_nWidthMax = _wtoi(v);
        }
        xml.OutOfElem();
        // The GUID is checked only after OutOfElem, so that the continue leaves the cursor on this
        // BaseUnit and the loop goes on with the next one. A style that names the dropped unit
        // later finds no record for it.
        if (!StringToGUID(guid, r->m_guid)) {
            QvLog("panehost: unit %s has the malformed GUID \"%s\"; it is left out", QvToUtf8(r->m_strName).c_str(),
                  QvToUtf8(guid).c_str());
            delete r;
            continue;
        }
        records.Add(r);
    }
}

CBaseUnitInfo* FindRecord(CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records, const CString& name)
{
    // The first of several records with the same name wins.
    for (INT_PTR i = 0; i < records.GetCount(); ++i)
        if (records[i]->m_strName == name)
            return records[i];
    return nullptr;
}

void ReadStyles(CMarkup& xml, const CString& frame, CArray<CBaseUnitInfo*, CBaseUnitInfo*>& records,
                CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals, CArray<CPanehostStyle*, CPanehostStyle*>& styles)
{
    while (xml.FindChildElem(u"STYLE")) {
        xml.IntoElem();
        auto* style = new CPanehostStyle(ChildText(xml, u"NAME"));
        styles.Add(style);
        while (xml.FindChildElem(u"BaseUnit")) {
            CString name = xml.GetChildAttrib(u"NAME");
            CString param = xml.GetChildAttrib(u"PARAM");
            // The frame's own records come first, so a local unit hides a global one of the same
            // name. The global flag is set only here, when a style really falls back to the global
            // list, and CPanehostDoc::CreateBaseUnitWnd passes over records that carry it.
            CBaseUnitInfo* r = FindRecord(records, name);
            if (!r && (r = FindRecord(globals, name)))
                r->m_bGlobal = true;
            if (!r) {
                QvLog("panehost: style %s of frame %s names the unknown unit %s; it is left out",
                      QvToUtf8(style->m_strName).c_str(), QvToUtf8(frame).c_str(), QvToUtf8(name).c_str());
                continue;
            }
            // Unit and parameter text are added together, and an unknown unit skips both, so index
            // i means the same unit in both arrays.
            style->m_arrUnits.Add(r);
            style->m_arrParams.Add(param);
        }
        // The search goes on from the last BaseUnit found, so a SPLIT standing before it is not
        // seen.
        while (xml.FindChildElem(u"SPLIT")) {
            auto* s = new _SPLIT_INFO {};
            CopySplitText(s->szName, SPLIT_TEXT_LEN, xml.GetChildAttrib(u"NAME"));
            CopySplitText(s->szType, SPLIT_TEXT_LEN, xml.GetChildAttrib(u"TYPE"));
            CopySplitText(s->szLeft, SPLIT_TEXT_LEN, xml.GetChildAttrib(u"LEFT"));
            CopySplitText(s->szRight, SPLIT_TEXT_LEN, xml.GetChildAttrib(u"RIGHT"));
            // Any text but "0" counts as mobile, an absent attribute included.
            s->bMobile = xml.GetChildAttrib(u"MOBILE") != u"0";
            // An absent LRATE gives 0. A value of 1.5 is logged and becomes 1, and -0.2 becomes 0.
            double rate = ReadRate(xml.GetChildAttrib(u"LRATE"), "LRATE", CString(s->szName));
            // A share outside 0..1 would put a line outside its rectangle.
            if (rate < 0 || rate > 1) {
                QvLog("panehost: LRATE %g of split %s is outside 0..1; it is held there", rate,
                      QvToUtf8(s->szName).c_str());
                rate = rate < 0 ? 0.0 : 1.0;
            }
            s->dRate = rate;
            style->m_arrSplits.Add(s);
        }
        xml.OutOfElem();
    }
}

// Needs a reader whose cursor has not moved yet, since the first search makes the root element
// current. A document without any frame still gives TRUE.
BOOL ReadAll(CMarkup& xml, CArray<CPanehostDoc*, CPanehostDoc*>& frames,
             CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals)
{
    if (xml.FindChildElem(u"GLOBAL")) {
        xml.IntoElem();
        ReadUnits(xml, globals);
        xml.OutOfElem();
    }
    while (xml.FindChildElem(u"Panehost")) {
        xml.IntoElem();
        CString name = ChildText(xml, u"NAME");
        // Stays GUID_NULL when HELPER is absent or malformed. The frame is read all the same, and
        // Init looks the value up like any other.
        GUID helper = GUID_NULL;
        if (xml.FindChildElem(u"HELPER")) {
            xml.IntoElem();
            CString text = ChildText(xml, u"GUID");
            if (!StringToGUID(text, helper))
                QvLog("panehost: frame %s has the malformed helper GUID \"%s\"", QvToUtf8(name).c_str(),
                      QvToUtf8(text).c_str());
            xml.OutOfElem();
        }
        CArray<CBaseUnitInfo*, CBaseUnitInfo*> records;
        CArray<CPanehostStyle*, CPanehostStyle*> styles;
        ReadUnits(xml, records);
        ReadStyles(xml, name, records, globals, styles);
        auto* doc = new CPanehostDoc;
        // Init copies the pointers, not the objects. The local arrays end with this pass without
        // deleting anything, and the document's Clear frees the records and styles later.
        doc->Init(name, records, styles, helper);
        frames.Add(doc);
        xml.OutOfElem();
    }
    return TRUE;
}

} // namespace

// When parsing fails, both lists stay as the caller passed them; otherwise the results are
// appended.
BOOL CPanehostWnd::LoadDoc(LPCWSTR text, CArray<CPanehostDoc*, CPanehostDoc*>& frames,
                           CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals)
{
    CMarkup xml;
    if (!xml.SetDoc(text)) {
        QvLog("panehost: the layout description is not well-formed; no frame is read");
        return FALSE;
    }
    return ReadAll(xml, frames, globals);
}

BOOL CPanehostWnd::LoadFile(LPCWSTR path, CArray<CPanehostDoc*, CPanehostDoc*>& frames,
                            CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals)
{
    CMarkup xml;
    if (!xml.Load(path)) {
        QvLog("panehost: the layout file cannot be read; no frame is read");
        return FALSE;
    }
    return ReadAll(xml, frames, globals);
}

CString CPanehostWnd::GetAppSite(LPCWSTR text)
{
    CMarkup xml;
    // AppSite has to be a direct child of the root element. A null or malformed text, or one
    // without that element, gives the default.
    if (text && xml.SetDoc(text) && xml.FindChildElem(u"AppSite"))
        return xml.GetChildData();
    return g_defaultAppSite;
}
