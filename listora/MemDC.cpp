#include "listora/MemDC.h"

CMemDC::CMemDC(CDC* dc, const RECT& rect) : m_pDC(dc), m_rect(rect)
{
    CreateCompatibleDC(dc);
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(dc, m_rect.Width(), m_rect.Height());
    m_pOldBitmap = SelectObject(m_pBitmap);
    // The bitmap holds only the rectangle: the target's coordinates start at its corner, or a
    // paint of a part below or right of the target's origin would land outside the bitmap.
    SetWindowOrg(m_rect.left, m_rect.top);
}

CMemDC::~CMemDC()
{
    if (m_pDC)
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_pOldBitmap);
    delete m_pBitmap;
    DeleteDC();
}
