// CDocument: the data behind one or more views.
#include "platform/DocView.h"

// Keeps the list of views on one document and ends the document's life. AddView and RemoveView
// keep the list and the view's m_pDocument in step, then call OnChangedViewList, which closes an
// auto-deleting document once no view is left.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

// Clears the list directly rather than through RemoveView, whose OnChangedViewList could start a
// second deletion.
CDocument::~CDocument()
{
    // Views outliving their document must not reach back into it.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos;)
        m_viewList.GetNext(pos)->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR title) { m_strTitle = title ? title : u""; }

void CDocument::SetPathName(LPCWSTR path, BOOL) { m_strPathName = path ? path : u""; }

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

CView* CDocument::GetNextView(POSITION& pos) const { return pos ? m_viewList.GetNext(pos) : nullptr; }

void CDocument::AddView(CView* view)
{
    if (!view || view->m_pDocument == this)
        return;
    m_viewList.AddTail(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

// The last step may delete this document, so nothing may touch its members afterwards, in here or
// in the caller.
void CDocument::RemoveView(CView* view)
{
    if (!view || view->m_pDocument != this)
        return;
    if (POSITION pos = m_viewList.Find(view))
        m_viewList.RemoveAt(pos);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

// A null sender updates every view. The position has already moved on when OnUpdate runs.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (CView* v = GetNextView(pos); v != sender)
            v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames removes the views; the last one deletes an auto-deleting document,
    // so that flag is held until the frames are gone.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // Starts from the head again because destroying one frame may remove several views.
    while (POSITION pos = GetFirstViewPosition()) {
        CView* view = GetNextView(pos);
        CFrameWnd* frame = view->GetParentFrame();
        size_t before = (size_t)m_viewList.GetCount();
        if (frame)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        // Without this the loop would meet the same view forever.
        if ((size_t)m_viewList.GetCount() == before)
            RemoveView(view); // a view without a window
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents() {}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return TRUE; }

void CDocument::OnChangedViewList()
{
    // OnCloseDocument finds no views left here and ends with `delete this`.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
}
