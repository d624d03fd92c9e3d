/*
 * Starts the unit without a current pane or signal colours, and hands out the global group.
 */
#include "grafmint/DayLineBase.h"

#include "grafmint/TechGroup.h"

IMPLEMENT_DYNAMIC(CDayLineBase, CBaseUnitWnd)

CDayLineBase::CDayLineBase() : m_pCurView(nullptr), m_bSignalColor(false) {}

CDayLineBase::~CDayLineBase() = default;

CTechGroup* CDayLineBase::GetTechGroup() { return GetGlobalTechGroup(); }
