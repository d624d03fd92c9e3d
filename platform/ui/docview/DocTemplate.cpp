// CDocTemplate / CMultiDocTemplate: documents, frames and views from their run-time classes.
#include "platform/DocView.h"
#include "platform/Log.h"

// Creates documents and frame windows from run-time class records and keeps a list of its
// documents. List and back pointer change together: AddDocument sets m_pDocTemplate, and
// RemoveDocument, which a dying document calls, clears it. The creation methods check the class
// first and return null on failure.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{}

// The documents are not deleted, only detached.
CDocTemplate::~CDocTemplate()
{
    // Documents still open forget the template rather than point at a dead one.
    for (POSITION pos = m_docList.GetHeadPosition(); pos;)
        m_docList.GetNext(pos)->m_pDocTemplate = nullptr;
    m_docList.RemoveAll();
}

POSITION CDocTemplate::GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }

CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const { return pos ? m_docList.GetNext(pos) : nullptr; }

// A document that is already here is ignored, so it is not listed twice.
void CDocTemplate::AddDocument(CDocument* doc)
{
    if (!doc || doc->m_pDocTemplate == this)
        return;
    m_docList.AddTail(doc);
    doc->m_pDocTemplate = this;
}

// Ignores documents of other templates, so their back pointer stays intact.
void CDocTemplate::RemoveDocument(CDocument* doc)
{
    if (!doc || doc->m_pDocTemplate != this)
        return;
    if (POSITION pos = m_docList.Find(doc))
        m_docList.RemoveAt(pos);
    doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    // The check makes the static_cast below valid, as CreateObject returns a plain CObject
    // pointer.
    if (!m_pDocClass || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument))) {
        QvLog("CDocTemplate: %s is no document class", m_pDocClass ? m_pDocClass->m_lpszClassName : "(none)");
        return nullptr;
    }
    auto* doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (doc)
        AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    if (!m_pFrameClass || !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd))) {
        QvLog("CDocTemplate: %s is no frame class", m_pFrameClass ? m_pFrameClass->m_lpszClassName : "(none)");
        return nullptr;
    }
    // Carries the document and view class to the frame's creation code. It lives on the stack, so
    // it must not be kept after LoadFrame returns.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    auto* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!frame)
        return nullptr;
    // A frame that fails after its window existed has deleted itself (PostNcDestroy).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // The frame pointer may be dangling here, so it is neither used nor deleted; the log takes
        // the name from the class record.
        QvLog("CDocTemplate: the frame %s could not be created", m_pFrameClass->m_lpszClassName);
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(doc, makeVisible);
}

CMultiDocTemplate::CMultiDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass)
    : CDocTemplate(idResource, docClass, frameClass, viewClass)
{}

CMultiDocTemplate::~CMultiDocTemplate() = default;
