// CXmlAnalysis over pugixml: child-step paths in place of the DOM component's queries.
#include "panehost/XmlAnalysis.h"

#include <pugixml.hpp>

#include <functional>
#include <vector>

#include "panehost/XmlText.h"
#include "platform/Crt.h"
#include "platform/MessageBox.h"

// Reads texts, numbers and attributes out of a pugixml tree through opaque handles. A handle is
// pugixml's own node pointer under another type, so it needs no release, but loading again resets
// the tree and ends the handles taken before. The static readers turn a handle back into a node,
// let Select walk the path and act on its three results. Texts are UTF-16 outside and UTF-8
// inside, converted on the way.
struct CXmlAnalysis::Impl
{
    pugi::xml_document doc;
};

namespace {

// The pointer is only cast back, never dereferenced as an IXMLDOMNode.
pugi::xml_node NodeOf(IXMLDOMNode* node) { return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(node)); }

IXMLDOMNode* HandleOf(pugi::xml_node n) { return reinterpret_cast<IXMLDOMNode*>(n.internal_object()); }

// The first node at path from node: S_OK with it, S_FALSE when nothing matches, E_FAIL for a
// path outside the supported steps.
HRESULT Select(pugi::xml_node node, LPCWSTR path, pugi::xml_node& out)
{
    std::string p = qv::xml::ToUtf8(path);
    if (p.find_first_of("[]@()|=:\"' ") != std::string::npos || p.find("//") != std::string::npos)
        return E_FAIL;
    size_t i = 0;
    if (!p.empty() && p[0] == '/') {
        node = node.root();
        i = 1;
    }
    std::vector<std::string> steps;
    // The bound is <= so that an empty last step is kept: "a/b" gives "a" and "b", while "a/", "/"
    // and "" each end in an empty step, which fails below with E_FAIL.
    while (i <= p.size()) {
        size_t slash = p.find('/', i);
        if (slash == std::string::npos)
            slash = p.size();
        steps.push_back(p.substr(i, slash - i));
        i = slash + 1;
    }
    // Depth first over the steps: the first match in document order.
    std::function<bool(pugi::xml_node, size_t)> walk = [&](pugi::xml_node at, size_t s) {
        if (s == steps.size()) {
            out = at;
            return true;
        }
        const std::string& step = steps[s];
        if (step == ".")
            return walk(at, s + 1);
        // A child whose name fits but whose subtree lacks the remaining steps is passed over:
        // "a/b" finds the b in a second a when the first has none.
        for (pugi::xml_node c = at.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && (step == "*" || step == c.name()) && walk(c, s + 1))
                return true;
        return false;
    };
    for (const std::string& s : steps)
        if (s.empty())
            return E_FAIL;
    return walk(node, 0) ? S_OK : S_FALSE;
}

} // namespace

CXmlAnalysis::CXmlAnalysis() : m_p(new Impl) {}

CXmlAnalysis::~CXmlAnalysis() { delete m_p; }

void CXmlAnalysis::Load(LPCWSTR path)
{
    std::string bytes;
    m_p->doc.reset();
    if (!qv::xml::ReadFileBytes(path, bytes))
        throw(long) E_FAIL;
    qv::xml::ParseBytes(m_p->doc, bytes);
}

void CXmlAnalysis::LoadXml(LPCWSTR text)
{
    m_p->doc.reset();
    if (!text)
        throw(long) E_POINTER;
    // pugixml keeps the nodes it parsed before an error, so they are dropped here.
    if (!qv::xml::ParseUtf16(m_p->doc, text))
        m_p->doc.reset();
}

IXMLDOMNode* CXmlAnalysis::GetDocument() const { return m_p->doc.document_element() ? HandleOf(m_p->doc) : nullptr; }

IXMLDOMNode* CXmlAnalysis::GetDocumentElement() const
{
    pugi::xml_node e = m_p->doc.document_element();
    return e ? HandleOf(e) : nullptr;
}

void CXmlAnalysis::GetElementText(IXMLDOMNode* node, LPCWSTR path, CString& text)
{
    pugi::xml_node found;
    // A null node, and a null path too, end in the message box: the path becomes "", which Select
    // refuses.
    HRESULT hr = node ? Select(NodeOf(node), path ? path : u"", found) : E_POINTER;
    if (hr < 0) {
        ::MessageBoxW(0, u"Exception occurred", u"Error", MB_OK);
        return;
    }
    // The node's text is all the character data below it, as the DOM gives it.
    std::string all;
    // Nested text is joined in document order: <a>x<b>y</b>z</a> gives "xyz".
    std::function<void(pugi::xml_node)> collect = [&](pugi::xml_node n) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                all += c.value();
            else if (c.type() == pugi::node_element)
                collect(c);
        }
    };
    if (hr == S_OK)
        collect(found);
    text = qv::xml::FromUtf8(all.c_str());
}

void CXmlAnalysis::GetElementInt32(IXMLDOMNode* node, LPCWSTR path, int& value)
{
    CString text;
    // When nothing is found or the path fails, the local text stays empty and value becomes 0.
    GetElementText(node, path, text);
    value = _wtoi(text);
}

void CXmlAnalysis::GetElementDouble(IXMLDOMNode* node, LPCWSTR path, double& value)
{
    CString text;
    GetElementText(node, path, text);
    value = _wtof(text);
}

long CXmlAnalysis::GetElementAttribute(IXMLDOMNode* node, LPCWSTR path, LPCWSTR name, CString& text)
{
    if (!node || !name)
        return E_POINTER;
    pugi::xml_node target = NodeOf(node);
    // Select would refuse an empty path, so node itself is used without it.
    if (path && *path) {
        pugi::xml_node found;
        HRESULT hr = Select(target, path, found);
        if (hr != S_OK)
            return hr;
        target = found;
    }
    pugi::xml_attribute a = target.attribute(qv::xml::ToUtf8(name).c_str());
    // An attribute that is present but empty still gives S_OK; on S_FALSE text is left alone.
    if (!a)
        return S_FALSE;
    text = qv::xml::FromUtf8(a.value());
    return S_OK;
}
