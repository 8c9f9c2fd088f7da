#include "model/graph/ControlPoint.h"

#include "eye/EyeDisplaySystem.h"
#include "model/graph/Node.h"
#include "model/graph/NodeServices.h"

#include <cmath>

EyeGuid CControlPoint::GetClassGuid() const
{
    // Bytes in memory order: cc ff e6 5c 1e 9f 6d 4a bc ee 7f 8f cd a1 3c 2f.
    return EyeGuid{0x5ce6ffcc, 0x9f1e, 0x4a6d, {0xbc, 0xee, 0x7f, 0x8f, 0xcd, 0xa1, 0x3c, 0x2f}};
}

std::string CControlPoint::GetClassName() const
{
    return "Control Point";
}

void CControlPoint::SetSelected(bool bSelected)
{
    EyeDisplayObject::SetSelected(bSelected);
    if (m_eKind != eAnchor)
        return;
    // An anchor's handles are its neighbours in the chain.
    if (m_pPrevPoint != nullptr && m_pPrevPoint->m_eKind == eHandleBefore)
        m_pPrevPoint->EyeDisplayObject::SetSelected(bSelected);
    if (m_pNextPoint != nullptr && m_pNextPoint->m_eKind == eHandleAfter)
        m_pNextPoint->EyeDisplayObject::SetSelected(bSelected);
}

EyeMatrix4 CControlPoint::GetLocalMatrix()
{
    EyeMatrix4 m;
    m.SetTranslation(m_vPosition + m_vDrawOffset);
    return m;
}

CControlPoint::~CControlPoint()
{
    // A selected point is edited in the property bar; a refit or a new stroke length drops it.
    if (g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
        g_sNodeServices.m_pfnReleaseShownProperties(this, true);
    if (m_pDisplaySystem != nullptr)
        m_pDisplaySystem->ForgetObject(this);
}

void CControlPoint::SelectPartsInBox(const EyeBounds& cBox, int32_t /*nMode*/)
{
    if (IsHiddenOrIsolated())
        return;
    const EyeVec3 P = m_vPosition + m_vDrawOffset;
    for (int i = 0; i < 3; ++i)
        if (!(P[i] > cBox.vMin[i] && P[i] < cBox.vMax[i]))
            return;
    SetSelected(true);
}

bool CControlPoint::SetBasis(const EyeMatrix3& mOrientation, const EyeMatrix3& mBasis)
{
    m_mOrientation = mOrientation;
    m_mBasis = mBasis;
    EyeMatrix3 mInverse = mBasis;
    if (!mInverse.Invert())
        return false;
    m_mBasisInverse = mInverse;
    return true;
}

void CControlPoint::Place(const EyeVec3& vDrawnPoint, const EyeVec3& vPosition, const EyeVec3& vReference)
{
    m_vDrawnPoint = vDrawnPoint;
    m_vPlacedPosition = vPosition;
    m_vReferencePosition = vReference;
    m_vPosition = vPosition;
    // The placement is where the owner already has the point: a report of this very place is the
    // placement itself and is skipped, but the next real move (the first step of a drag that began
    // before the owner recomputed) must still reach the owner.
    m_vLastPosition = vPosition;
    m_bSkipMoveOnce = false;
}

EyeVec3 CControlPoint::OffsetOf(const EyeVec3& vPosition) const
{
    return m_mBasisInverse.TransformVector(vPosition - m_vReferencePosition);
}

bool CControlPoint::MoveTo(const EyeVec3& vPosition)
{
    m_vPosition = vPosition;
    if (m_pOwnerNode == nullptr || m_nIndex <= 0)
        return false;
    if (m_bSkipMoveOnce)
    {
        m_bSkipMoveOnce = false;
        return false;
    }
    // A move smaller than a tenth of a millionth of the distance to the linked point is noise.
    const CControlPoint* pLinked = m_pPrevPoint != nullptr ? m_pPrevPoint : m_pNextPoint;
    const float fTolerance =
        pLinked != nullptr ? 1e-7f * (pLinked->m_vPosition - vPosition).Length() : 0.001f;
    const EyeVec3 d = vPosition - m_vLastPosition;
    const bool bSame = fTolerance > 0.0f ? std::fabs(d.x) < fTolerance && std::fabs(d.y) < fTolerance &&
                                               std::fabs(d.z) < fTolerance
                                         : vPosition == m_vLastPosition;
    if (bSame)
        return false;
    m_vLastPosition = vPosition;
    m_pOwnerNode->SetControlPointOffset(m_nIndex, OffsetOf(vPosition));
    if (!m_bRegistered)
        m_pOwnerNode->Invalidate();
    m_bRegistered = false;
    return true;
}

void CControlPoint::ScaleHandles(float fAmount)
{
    if (m_eKind != eAnchor)
        return;
    const float f = 1.0f + fAmount / 10.0f;
    for (CControlPoint* pHandle : {m_pPrevPoint, m_pNextPoint})
        if (pHandle != nullptr && pHandle->m_eKind != eAnchor)
            pHandle->MoveTo(m_vPosition + (pHandle->m_vPosition - m_vPosition) * f);
}

void CControlPoint::LinkChain(const std::vector<CControlPoint*>& vChain)
{
    const int32_t n = static_cast<int32_t>(vChain.size());
    auto At = [&vChain, n](int32_t j) -> CControlPoint*
    { return j >= 0 && j < n ? vChain[static_cast<size_t>(j)] : nullptr; };
    for (int32_t j = 0; j < n; ++j)
    {
        CControlPoint* p = vChain[static_cast<size_t>(j)];
        if (p == nullptr)
            continue;
        const bool bLast = j == n - 1;
        p->m_pPrevPoint = p->m_pNextPoint = p->m_pPrevAnchor = p->m_pNextAnchor = nullptr;
        switch (j % 3)
        {
        case 0:
            p->m_eKind = eAnchor;
            p->m_pPrevPoint = j > 0 ? At(j - 1) : nullptr;
            p->m_pNextPoint = bLast ? nullptr : At(j + 1);
            p->m_pPrevAnchor = j > 0 ? At(j - 3) : nullptr;
            p->m_pNextAnchor = bLast ? nullptr : At(j + 3);
            break;
        case 1:
            p->m_eKind = eHandleAfter;
            p->m_pPrevPoint = At(j - 1);
            p->m_pPrevAnchor = j >= 4 ? At(j - 4) : nullptr;
            p->m_pNextAnchor = At(j + 2);
            break;
        default:
            p->m_eKind = eHandleBefore;
            p->m_pNextPoint = bLast ? nullptr : At(j + 1);
            p->m_pPrevAnchor = At(j - 2);
            p->m_pNextAnchor = j < n - 2 ? At(j + 4) : nullptr;
            break;
        }
    }
}
