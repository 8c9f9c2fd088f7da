// Placement of a node on its parent: start position and frame, the per-node position and anchor edits,
// hierarchy seeds and the size scalar inherited down the node tree.

#include "model/graph/Node.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPlacementRadiansToDegrees = 57.29577951308232f;
constexpr float c_fMinimumTurnDegrees = 0.001f;

// Turns every row of the frame by the rotation about the unit axis.
void RotateRows(EyeMatrix3& rmatFrame, const EyeVec3& vAxis, float fDegrees)
{
    EyeMatrix3 matRotation;
    matRotation.RotateAxisAngle({vAxis, fDegrees});
    rmatFrame = matRotation.Multiply(rmatFrame);
}
} // namespace

// ---- Frame helpers ------------------------------------------------------------------------------------

void DefaultBranchWind(SBranchWindBlock& rBlock, int nWindMode)
{
    if (g_sNodeServices.m_pfnDefaultBranchWind)
    {
        rBlock = SBranchWindBlock();
        g_sNodeServices.m_pfnDefaultBranchWind(rBlock);
        return;
    }
    // The render vertex's defaults of the wind mode: one rule for every block.
    SBranchWind sWind;
    DefaultBranchWind(sWind, nWindMode);
    std::copy(std::begin(sWind.m_afWords), std::end(sWind.m_afWords), rBlock.m_afValues);
}

void RollFrameTowardVector(const EyeVec3& vTarget, const EyeVec3& vTurn, const EyeVec3& vAxis,
                           EyeMatrix3& rmatFrame)
{
    const EyeVec3 n = vAxis.Normalized();
    if (n.LengthSquared() == 0.0f)
        return;
    EyeVec3 p = vTarget - n * vTarget.Dot(n);
    EyeVec3 r = vTurn - n * vTurn.Dot(n);
    if (p.Normalize() == 0.0f || r.Normalize() == 0.0f)
        return;
    // The signed angle from r to p about n: the smaller of the two turns.
    const float fDegrees =
        std::atan2(r.Cross(p).Dot(n), std::clamp(r.Dot(p), -1.0f, 1.0f)) * c_fPlacementRadiansToDegrees;
    if (std::fabs(fDegrees) <= c_fMinimumTurnDegrees)
        return;
    RotateRows(rmatFrame, n, fDegrees);
}

void RotateByVectorToVector(const EyeVec3& vTarget, const EyeVec3& vSource, EyeMatrix3& rmatFrame)
{
    const EyeVec3 d = vTarget.Normalized();
    const EyeVec3 a = vSource.Normalized();
    if (d.LengthSquared() == 0.0f || a.LengthSquared() == 0.0f)
        return;
    const float fCosine = a.Dot(d);
    if (fCosine >= 1.0f)
        return;
    float fDegrees = fCosine <= -1.0f ? 180.0f : std::acos(fCosine) * c_fPlacementRadiansToDegrees;
    if (fDegrees <= c_fMinimumTurnDegrees)
        return;
    EyeVec3 vAxis = a.Cross(d);
    if (vAxis.Normalize() == 0.0f)
    {
        // Opposite vectors: any axis normal to the source turns it onto the target.
        vAxis =
            std::fabs(a.x) < 0.9f ? a.Cross(EyeVec3(1.0f, 0.0f, 0.0f)) : a.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
        vAxis.Normalize();
        fDegrees = 180.0f;
    }
    RotateRows(rmatFrame, vAxis, fDegrees);
}

void RotateVectorTowards(const EyeVec3& vTarget, const EyeVec3& vSource, float fFraction,
                         EyeMatrix3& rmatFrame)
{
    const EyeVec3 v = rmatFrame.TransformVector(vSource);
    const float fLengths = v.Length() * vTarget.Length();
    if (fLengths == 0.0f)
        return;
    const float c = v.Dot(vTarget) / fLengths;
    if (c >= 1.0f)
        return;
    const float fDegrees = c <= -1.0f ? 180.0f : std::acos(c) * c_fPlacementRadiansToDegrees;
    if (fDegrees <= c_fMinimumTurnDegrees)
        return;
    EyeVec3 vAxis = v.Cross(vTarget);
    if (vAxis.Normalize() == 0.0f)
    {
        // Opposite vectors: no axis follows from them; any axis normal to the source turns it over
        // (a zero axis would scale the frame instead of turning it).
        const EyeVec3 a = v / v.Length();
        vAxis =
            std::fabs(a.x) < 0.9f ? a.Cross(EyeVec3(1.0f, 0.0f, 0.0f)) : a.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
        vAxis.Normalize();
    }
    RotateRows(rmatFrame, vAxis, fDegrees * fFraction);
}

// ---- Children at a node's end ----------------------------------------------------------------------------

std::vector<SSpinePoint>* CNode::GetEndSpineOfExtension(int32_t nExtensionIndex)
{
    // Only the limbs of a node with several ends differ from the main spine (a child on the separate
    // end, -5, sits at the base of the main spine: see AttachChildAtEnd).
    if (nExtensionIndex < 0 || GetExtensionCount() < 2)
        return nullptr;
    std::vector<SSpinePoint>* pSpine = nullptr;
    bool bThin = false;
    bool bBroken = false;
    if (!GetExtensionCandidate(nExtensionIndex, pSpine, bThin, bBroken) || pSpine == nullptr ||
        pSpine->empty())
        return nullptr;
    std::vector<SSpinePoint>* pMain = nullptr;
    CSkin* pSkin = nullptr;
    GetSpineAndSkin(pMain, pSkin);
    return pSpine == pMain ? nullptr : pSpine;
}

bool CNode::AttachChildAtEnd(int32_t nExtensionIndex, float fPercent, float fAngle, int32_t nAnchorIndex,
                             EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame,
                             float& rfPathValue, float& rfRadius, void* pContext, uint32_t uiSeedId,
                             CGenerator* pGenerator)
{
    // The separate end (-5) is the node's base: the main spine at the mirrored fraction, so that the
    // child's path value, frame and weld record read the main spine from its base on every node kind
    // (a trunk's reversed spine ends at the same point).
    if (nExtensionIndex == -5)
        return AttachChild(std::clamp(1.0f - fPercent, 0.0f, 1.0f), fAngle, nAnchorIndex, rvPosition,
                           rmatStartFrame, rmatAttachFrame, rfPathValue, rfRadius, pContext, uiSeedId,
                           pGenerator, true);
    const std::vector<SSpinePoint>* pSpine = GetEndSpineOfExtension(nExtensionIndex);
    if (pSpine == nullptr)
        return AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition, rmatStartFrame, rmatAttachFrame,
                           rfPathValue, rfRadius, pContext, uiSeedId, pGenerator, true);
    if (!m_bValidPosition)
        return false;
    // The limb's points keep the main spine's length fractions: interpolate between the first point at
    // or past the fraction and the one before it, as along the main spine.
    const std::vector<SSpinePoint>& vSpine = *pSpine;
    size_t i = 0;
    while (i < vSpine.size() && vSpine[i].m_fPercent < fPercent - 0.0000001f)
        ++i;
    if (i == vSpine.size())
        i = vSpine.size() - 1;
    const SSpinePoint& A = vSpine[i];
    const SSpinePoint& B = vSpine[i > 0 ? i - 1 : 0];
    const float f = A.m_fPercent != B.m_fPercent
                        ? std::clamp((fPercent - B.m_fPercent) / (A.m_fPercent - B.m_fPercent), 0.0f, 1.0f)
                        : 1.0f;
    EyeMatrix3 m;
    float fDistance = 0.0f;
    SSpinePoint::PlaceChild(B, A, f, fAngle, rvPosition, m, fDistance, rfRadius);
    rmatStartFrame = m;
    rmatAttachFrame = m;
    rfPathValue = fDistance + m_fPathValue;
    // A welding child's record: the point before its place and the distance past it (the limb's points
    // share the main spine's numbering).
    if (pContext != nullptr)
    {
        SSpineAttachment* pAttachment = static_cast<SSpineAttachment*>(pContext);
        pAttachment->m_nIndex = static_cast<int32_t>(i > 0 ? i - 1 : 0);
        pAttachment->m_fDistance = (A.m_fDistance - B.m_fDistance) * f;
    }
    return pGenerator == nullptr || PassesChildMasks(pGenerator, rvPosition, m);
}

bool CNode::AttachToParent(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                           EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                           float& rfRadius, void* pContext)
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    if (m_bAtParentEnd)
        return pParent->AttachChildAtEnd(m_nPlacementCode, fPercent, fAngle, nAnchorIndex, rvPosition,
                                         rmatStartFrame, rmatAttachFrame, rfPathValue, rfRadius, pContext,
                                         m_uiSeedId, m_pGenerator);
    return pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition, rmatStartFrame, rmatAttachFrame,
                                rfPathValue, rfRadius, pContext, m_uiSeedId, m_pGenerator, true);
}

// ---- Placing a node on its parent -------------------------------------------------------------------------

float CNode::ParentObjectRadius(CNode& rParent)
{
    const EyeBounds cBox = rParent.GetBoundingBox();
    for (int i = 0; i < 3; ++i)
        if (cBox.vMin[i] == FLT_MAX || cBox.vMax[i] == -FLT_MAX || cBox.vMax[i] < cBox.vMin[i])
            return 0.0f;
    float fExtent = 0.0f;
    for (int i = 0; i < 3; ++i)
        fExtent = std::max(fExtent, cBox.vMax[i] - cBox.vMin[i]);
    return 0.2f * fExtent;
}

bool CNode::ComputeStartFrame(void* pContext)
{
    CNode* pParent = GetParentNode();
    if (!pParent)
    {
        EyePrintf(g_pSysApp, "<error>Attempting to compute node with no parent\n");
        m_bValidPosition = false;
        return false;
    }
    if (m_pHandDrawn)
        m_nAnchorIndex = -1;

    // A geometry force made from this generator's nodes cannot shape them yet.
    if (m_bAllowForces)
        for (const SNodeForce& rBinding : m_vForces)
        {
            if (!rBinding.IsOn(m_vEdits) || !rBinding.m_pForce ||
                !rBinding.m_pForce->UsesNodeAsGeometry(m_pGenerator))
                continue;
            bool bDescendant = false;
            std::vector<CGenerator*> vForceGenerators;
            rBinding.m_pForce->GetGenerators(vForceGenerators);
            std::vector<CGenerator*> vAncestors;
            if (CTreeModel* pModel = GetTreeModel())
                pModel->GetAncestors(m_pGenerator, vAncestors);
            for (CGenerator* pForceGenerator : vForceGenerators)
                if (std::find(vAncestors.begin(), vAncestors.end(), pForceGenerator) != vAncestors.end())
                {
                    bDescendant = true;
                    break;
                }
            if (m_pGenerator)
                AddMessage(bDescendant ? 101 : 100);
            return false;
        }

    const float fEditX = GetCommonEditFloat(eEditX);
    const float fEditY = GetCommonEditFloat(eEditY);
    const float fEditZ = GetCommonEditFloat(eEditZ);
    const bool bPositionEdits = fEditX != 0.0f || fEditY != 0.0f || fEditZ != 0.0f;
    auto AddPositionEdits = [&]()
    {
        if (bPositionEdits)
            m_vecStart += m_matStartFrame.TransformVector(EyeVec3(fEditX, fEditY, fEditZ));
    };

    if (m_bParentGeneration)
    {
        m_vecStart = pParent->GetStartPosition();
        m_matStartFrame = pParent->m_matStartFrame;
        AddPositionEdits();
        m_bValidPosition = true;
        return true;
    }

    m_bExtensionChain = m_bAtParentEnd && (pParent->m_bExtensionChain || m_nPlacementCode == -5);
    if (!(pParent->GetLength() > 0.0f))
    {
        m_bValidPosition = false;
        return false;
    }

    m_fStartPercent = std::clamp(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), 0.0f, 1.0f);
    const float fAngle = m_fAngleStartPercent + GetCommonEditFloat(eEditRotation);
    bool bResult = false;

    auto Finish = [&]()
    {
        m_fChainOffset = pParent->GetChainOffset() + GetOwnChainOffset();
        m_bValidPosition = bResult;
        return bResult;
    };

    if (!NeedsPrepass() && pParent->NeedsPrepass() && pParent->HasPrepassChildPlacement())
    {
        if (pParent->AttachChildInPrepass(m_fStartPercent, fAngle, m_vecStart, m_matStartFrame, m_fPathValue,
                                          m_uiSeedId, m_pGenerator))
        {
            m_fParentRadius = pParent->GetRadiusAt(m_fStartPercent, m_uiSeedId, m_fParentRadius2);
            bResult = true;
            AddPositionEdits();
        }
        return Finish();
    }

    if (m_bAtParentEnd)
    {
        bResult = true;
        m_fAbsoluteStartPercent = 1.0f;
        m_fRelativeStartPercent = 1.0f;
        m_fRelativeStartPercentForParentCurve = 1.0f;
        // The start follows the end fraction just set: a placement record may carry another one (the
        // separate spine's placement is made at 0), which would put the node at the far end.
        m_fStartPercent = std::clamp(1.0f + GetCommonEditFloat(eEditPosition), 0.0f, 1.0f);
        if (PlacesItselfAtParentEnd())
            return Finish();
    }

    if (PlacesOnParentObject())
    {
        m_vecStart = pParent->GetStartPosition();
        m_matStartFrame = pParent->m_matStartFrame;
        m_matAttachFrame = m_matStartFrame;
        m_fParentRadius = ParentObjectRadius(*pParent);
        m_vecStart += m_matStartFrame.TransformVector(GetParentObjectOffset());
    }
    else if (m_bOnParentMesh)
    {
        CSkin* pSkin = pParent->GetSkin(0, 0);
        const uint32_t uiFirst = static_cast<uint32_t>(m_nAnchorIndex);
        if (!pSkin || !pSkin->m_pIndices || pSkin->m_uiNumIndices < 3 || uiFirst >= pSkin->m_uiNumIndices - 2)
        {
            bResult = false;
            return Finish();
        }
        uint32_t auiVertex[3];
        for (uint32_t k = 0; k < 3; ++k)
        {
            auiVertex[k] = pSkin->m_pIndices[uiFirst + k];
            // Vertex numbers read from the index list are checked before use.
            if (auiVertex[k] >= pSkin->m_uiNumVertices)
            {
                bResult = false;
                return Finish();
            }
        }
        const float u = m_fAbsoluteStartPercent;
        const float v = m_fRelativeStartPercent;
        const float w = 1.0f - u - v;
        const SSkinVertex& a = pSkin->m_pVertices[auiVertex[0]];
        const SSkinVertex& b = pSkin->m_pVertices[auiVertex[1]];
        const SSkinVertex& c = pSkin->m_pVertices[auiVertex[2]];
        m_vecStart = a.m_vPosition * w + b.m_vPosition * u + c.m_vPosition * v;
        const EyeVec3 vNormal = a.m_vNormal * w + b.m_vNormal * u + c.m_vNormal * v;
        const EyeVec3 vBinormal = a.m_vBinormal * w + b.m_vBinormal * u + c.m_vBinormal * v;
        const EyeVec3 vTangent = a.m_vTangent * w + b.m_vTangent * u + c.m_vTangent * v;
        m_matStartFrame = EyeMatrix3(vBinormal, vNormal, vTangent);
        EyeVec3 vAlignment;
        if (m_pGenerator && m_pGenerator->GetMeshAlignmentVector(vAlignment, vNormal, vBinormal, vTangent,
                                                                 pParent->m_matStartFrame))
            RollFrameTowardVector(vAlignment, m_matStartFrame.GetRow(2), m_matStartFrame.GetRow(1),
                                  m_matStartFrame);
        m_matAttachFrame = m_matStartFrame;
        m_fParentRadius = pParent->GetMeshAttachRadius();
        bResult = true;
        return Finish();
    }
    else
    {
        // A node at its parent's end sits on the end its extension index names (one limb of a split
        // parent each), any other along the parent's main spine.
        if (!AttachToParent(m_fStartPercent, fAngle, m_nAnchorIndex, m_vecStart, m_matStartFrame,
                            m_matAttachFrame, m_fPathValue, m_fParentRadius, pContext))
            return Finish();
        if (pParent->ChildrenInheritStartFrame())
            m_matStartFrame = pParent->m_matStartFrame;
        const int32_t nMode = GetForceAlignMode();
        const float fStrength = GetForceAlignStrength();
        if (nMode != 0 && fStrength > 0.0f)
        {
            if (nMode == 2)
            {
                EyeVec3 vScratch;
                EyeMatrix3 matReference, matScratch;
                float fPathScratch = 0.0f, fRadiusScratch = 0.0f;
                if (!AttachToParent(m_fStartPercent, 0.0f, m_nAnchorIndex, vScratch, matReference, matScratch,
                                    fPathScratch, fRadiusScratch, pContext))
                    return Finish();
                AlignStartFrameToForces(true, fStrength, pParent, m_matStartFrame, matReference);
            }
            else if (nMode == 1)
            {
                EyeMatrix3 matReference = m_matStartFrame;
                AlignStartFrameToForces(false, fStrength, pParent, m_matStartFrame, matReference);
            }
        }
    }

    // Edits after placing on the parent object or along the parent.
    m_fParentRadius2 = m_fParentRadius;
    bResult = true;
    ApplyPositionEdits(m_vecStart, m_matStartFrame);

    CTreeModel* pModel = GetTreeModel();
    if (pModel && pModel->m_sTimelineData.m_bGrowth && m_nComputeMarker == c_nNeverComputed)
        bResult = false;
    return Finish();
}

// ---- Hierarchy seed and size scalar ---------------------------------------------------------------------

uint32_t CNode::GetHierarchySeed() const
{
    uint32_t uiSum = 0;
    uint32_t uiWeight = 100000;
    for (const CNode* pNode = this; pNode; pNode = pNode->GetParentNode())
    {
        uiSum += uiWeight * (pNode->m_uiSeedId + 1u);
        uiWeight = uiWeight / 3u;
        if (uiWeight == 0)
            uiWeight = 1;
    }
    return uiSum;
}

void CNode::SetSizeScalar(float fValue)
{
    m_fLocalSizeScalar = fValue;
    PropagateSizeScalar(GetSizeScalar());
}

float CNode::GetBaseSizeScalar()
{
    return m_fLocalSizeScalar;
}

void CNode::SetInheritedSizeScalar(float fValue)
{
    if (fValue == m_fInheritedSizeScalar)
        return;
    m_fInheritedSizeScalar = fValue;
    PropagateSizeScalar(GetSizeScalar());
}

float CNode::GetSizeScalar()
{
    return m_fInheritedSizeScalar * (m_fLocalSizeScalar + GetCommonEditFloat(eEditSizeScalar));
}

void CNode::PropagateSizeScalar(float fValue)
{
    Invalidate();
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->SetInheritedSizeScalar(fValue);
}
