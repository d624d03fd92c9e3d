// CMarkup over pugixml. Texts cross between UTF-16 (CString) and pugixml's UTF-8 here.
#include "panehost/Markup.h"

#include <pugixml.hpp>

#include <string>

#include "panehost/XmlText.h"
#include "platform/File.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

// Keeps a parsed pugixml document and a two-part cursor, the current element and the child last
// found under it. SetDoc and Load replace the document and clear the cursor, and the first
// FindChildElem places it on the root element. IntoElem and OutOfElem then move it down and up,
// while the getters read at its position without moving it. Both nodes are handles into the
// document and must be cleared whenever it is reset.
struct CMarkup::Impl
{
    pugi::xml_document doc;
    pugi::xml_node current; // null: the document level, before the first search
    pugi::xml_node child;
};

CMarkup::CMarkup() : m_p(new Impl) {}

CMarkup::~CMarkup() { delete m_p; }

bool CMarkup::SetDoc(LPCWSTR text)
{
    m_p->doc.reset();
    m_p->current = m_p->child = pugi::xml_node();
    if (!text)
        return false;
    pugi::xml_parse_result r = qv::xml::ParseUtf16(m_p->doc, text);
    if (!r) {
        QvLog("CMarkup: the XML text is not well-formed at offset %lld: %s", (long long)r.offset, r.description());
        // pugixml can keep the part it parsed before the error; the reset makes sure that no
        // search finds it.
        m_p->doc.reset();
        return false;
    }
    return true;
}

bool CMarkup::Load(LPCWSTR path)
{
    m_p->doc.reset();
    m_p->current = m_p->child = pugi::xml_node();
    std::string bytes;
    if (!qv::xml::ReadFileBytes(path, bytes)) {
        QvLog("CMarkup: %s cannot be read", QvToUtf8(path ? path : u"").c_str());
        return false;
    }
    pugi::xml_parse_result r = qv::xml::ParseBytes(m_p->doc, bytes);
    if (!r) {
        QvLog("CMarkup: %s is not well-formed XML: %s", QvToUtf8(path).c_str(), r.description());
        m_p->doc.reset();
        return false;
    }
    return true;
}

bool CMarkup::FindChildElem(LPCWSTR name)
{
    if (!m_p->current) {
        m_p->current = m_p->doc.document_element();
        m_p->child = pugi::xml_node();
        if (!m_p->current)
            return false;
    }
    std::string wanted = name ? qv::xml::ToUtf8(name) : std::string();
    // The search starts after the current child, so repeating a name walks through its matches:
    // among A, B, A the second search for A gives the third element. Without a match the child
    // stays put, and a search for another name starts from the same place.
    pugi::xml_node n = m_p->child ? m_p->child.next_sibling() : m_p->current.first_child();
    for (; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && (wanted.empty() || wanted == n.name())) {
            m_p->child = n;
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem()
{
    if (!m_p->child)
        return false;
    m_p->current = m_p->child;
    m_p->child = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem()
{
    if (!m_p->current)
        return false;
    pugi::xml_node parent = m_p->current.parent();
    // The parent of the root element is the document node, which is no element, so the cursor
    // cannot climb above the root.
    if (!parent || parent.type() != pugi::node_element)
        return false;
    // The element just left becomes the child, so the next search goes on behind it instead of
    // finding it again.
    m_p->child = m_p->current;
    m_p->current = parent;
    return true;
}

CString CMarkup::GetChildData() const { return m_p->child ? qv::xml::TextOf(m_p->child) : CString(); }

CString CMarkup::GetChildAttrib(LPCWSTR name) const
{
    if (!m_p->child || !name)
        return CString();
    return qv::xml::FromUtf8(m_p->child.attribute(qv::xml::ToUtf8(name).c_str()).value());
}

CString CMarkup::GetTagName() const { return m_p->current ? qv::xml::FromUtf8(m_p->current.name()) : CString(); }
