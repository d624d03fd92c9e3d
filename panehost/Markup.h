#pragma once
// CMarkup: the XML reader with a cursor, as the layout reader, the advert file and the updater's
// site file use it. The cursor is a current element and a current child under it: FindChildElem
// searches the current element's children forward from the current child (a fresh reader takes
// the root element as current), IntoElem makes the found child current, OutOfElem goes back to
// the parent with the left element as current child.
//
// Documents are parsed without DTD processing: no external entity or DTD is ever loaded.
#include "panehost/PanehostApi.h"
#include "platform/AfxString.h"

class PANEHOST_API CMarkup
{
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // A well-formed text (or file) replaces the document and resets the cursor; false otherwise,
    // and the reader is then empty.
    bool SetDoc(LPCWSTR text);
    bool Load(LPCWSTR path);
    // The next child of the current element with that name (any child for null or empty).
    bool FindChildElem(LPCWSTR name = nullptr);
    bool IntoElem();
    bool OutOfElem();
    // The text of the current child (empty when it has element children or there is none).
    CString GetChildData() const;
    // An attribute of the current child, empty when absent.
    CString GetChildAttrib(LPCWSTR name) const;
    // The current element's tag name.
    CString GetTagName() const;

private:
    struct Impl;
    Impl* m_p;
};
