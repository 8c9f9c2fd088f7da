#include "render/TransformManipulator.h"

#include <algorithm>

// The gizmo has no handles yet: building it keeps no targets, so it never takes the mouse and never
// draws.

void CTransformManipulator::Build(SViewState* /*pView*/, const std::vector<EyeDisplayObject*>& /*vSelection*/)
{
    m_vTargets.clear();
}

void CTransformManipulator::RefreshHandles(SViewState* /*pView*/) {}

int32_t CTransformManipulator::HitTest(float /*x*/, float /*y*/, bool /*bStoreDirection*/)
{
    m_nHoveredHandle = 0;
    return m_nHoveredHandle;
}

bool CTransformManipulator::BeginDrag(SViewState* /*pView*/, EyeMouseState* /*pMouse*/)
{
    m_nActiveHandle = 0;
    m_strRelativeText.clear();
    m_strAbsoluteText.clear();
    return false;
}

void CTransformManipulator::Drag(SViewState* /*pView*/, EyeMouseState* /*pMouse*/, float /*dx*/, float /*dy*/,
                                 const SSnapSettings& /*rSnap*/)
{
}

void CTransformManipulator::EndDrag()
{
    m_nActiveHandle = 0;
}

void CTransformManipulator::PlaceAtPoint(const EyeVec3& /*vPoint*/, const EyeVec3& /*vViewDirection*/,
                                         EyeDisplayObject* /*pPicked*/, const float* /*afRay*/)
{
}

void CTransformManipulator::Draw(SViewState* /*pView*/, bool /*bActiveView*/) {}

void CTransformManipulator::RemoveTarget(const EyeDisplayObject* pObject)
{
    std::erase_if(m_vTargets, [pObject](const STransformTarget& r) { return r.m_pObject == pObject; });
}
