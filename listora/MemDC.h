#pragma once
// CMemDC: the double buffer of every control of the library. Created over the rectangle a paint
// routine will fill, drawn into at the target's own coordinates, and copied to the target when
// it goes out of scope, so no control ever shows a half-drawn state.
#include "listora/ListoraApi.h"
#include "platform/Gdi.h"

class LISTORA_API CMemDC : public CDC
{
public:
    CMemDC(CDC* dc, const RECT& rect);
    ~CMemDC() override;

private:
    CBitmap* m_pBitmap = nullptr;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC = nullptr;
    CRect m_rect;
};
