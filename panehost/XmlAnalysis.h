#pragma once
// CXmlAnalysis: a small DOM document: load XML from a file or a text, then read element texts,
// numbers and attributes by path. Paths are child steps from a node: element names separated by
// "/", "*" for any element, "." for the node itself, a leading "/" starting at the document. Any
// other path syntax fails as an invalid query.
#include "panehost/PanehostApi.h"
#include "platform/AfxString.h"
#include "platform/Guid.h"
#include "platform/Object.h"

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif

// A node of a loaded document (valid while the document lives).
struct IXMLDOMNode;

class PANEHOST_API CXmlAnalysis : public CObject
{
public:
    CXmlAnalysis();
    ~CXmlAnalysis() override;

    // A text that is not well-formed leaves an empty document, as a failed parse does; an
    // unreadable file throws its HRESULT as a long.
    void Load(LPCWSTR path);
    void LoadXml(LPCWSTR text);
    // The document node (paths from it start with the root element's name), or null when empty.
    IXMLDOMNode* GetDocument() const;
    IXMLDOMNode* GetDocumentElement() const;

    // The text of the first node at path (empty when none). An invalid path shows "Exception
    // occurred" and leaves text as it was.
    static void GetElementText(IXMLDOMNode* node, LPCWSTR path, CString& text);
    static void GetElementInt32(IXMLDOMNode* node, LPCWSTR path, int& value);
    static void GetElementDouble(IXMLDOMNode* node, LPCWSTR path, double& value);
    // An attribute of the node at path (of node itself for an empty path): S_OK with the text,
    // S_FALSE when the node or the attribute is missing, E_FAIL for an invalid path.
    static long GetElementAttribute(IXMLDOMNode* node, LPCWSTR path, LPCWSTR name, CString& text);

private:
    struct Impl;
    Impl* m_p;
};
