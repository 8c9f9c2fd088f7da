// "Fit to mesh" of a hand-drawn branch: every drawn point moves to the centre of the parent's surface
// around it (a fan of 100 rays about the local spine axis must find the surface in all four quarters),
// and the branch generator's button rows.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/PressedRow.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>

namespace
{
// The centre of the surface around P: rays about F's third axis, hits within 7 r widening a box; a
// result only when every quarter of the fan found the surface.
bool CentreOnSurface(CBranchNode& rNode, CNode* pSurface, const EyeVec3& P, const EyeMatrix3& F, float r,
                     EyeVec3& rvCentre)
{
    EyeVec3 vMin(FLT_MAX, FLT_MAX, FLT_MAX);
    EyeVec3 vMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool abQuarters[4] = {false, false, false, false};
    for (int i = 0; i < 100; ++i)
    {
        const float t = static_cast<float>(i) / 100.0f;
        EyeMatrix3 Fi = F;
        Fi.RotateZ(t * 360.0f);
        EyeVec3 vDirection = Fi.GetRow(0);
        if (vDirection.Length() == 0.0f)
            continue;
        vDirection.Normalize();
        EyeVec3 vHit;
        if (!rNode.QueryParentSurface(pSurface, P, vDirection, nullptr, nullptr, vHit) ||
            !((vHit - P).Length() < 7.0f * r))
            continue;
        vMin = EyeVec3(std::min(vMin.x, vHit.x), std::min(vMin.y, vHit.y), std::min(vMin.z, vHit.z));
        vMax = EyeVec3(std::max(vMax.x, vHit.x), std::max(vMax.y, vHit.y), std::max(vMax.z, vHit.z));
        abQuarters[std::clamp(EyeTruncToInt(t * 4.0f), 0, 3)] = true;
    }
    if (!(abQuarters[0] && abQuarters[1] && abQuarters[2] && abQuarters[3]))
        return false;
    rvCentre = (vMin + vMax) * 0.5f;
    return true;
}
} // namespace

bool CBranchNode::FitPointToMesh(EyeVec3& rvPoint, const EyeMatrix3& matFrame, float fRadius)
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pSurface == nullptr)
        return false;
    const float r = fRadius < 0.0f ? m_fStartRadius : fRadius;
    EyeVec3 vCentre;
    if (!CentreOnSurface(*this, pSurface, rvPoint, matFrame, r, vCentre))
        return false;
    rvPoint = vCentre;
    return true;
}

void CBranchNode::FitToMesh()
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (m_pHandDrawn == nullptr || m_pControlPoints == nullptr || m_pControlPoints->m_vControlPoints.empty() ||
        pSurface == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "Fit to mesh", false);
    const std::vector<EyeVec3> vWorld = m_pControlPoints->m_vControlPoints;
    std::vector<EyeVec3> W = vWorld;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    float L = 0.0f;
    for (size_t j = 1; j < W.size(); ++j)
    {
        L += (W[j] - W[j - 1]).Length();
        for (size_t k = 1; k < vSpine.size(); ++k)
        {
            const float fSpan = vSpine[k].m_fDistance - vSpine[k - 1].m_fDistance;
            if (!(L < vSpine[k].m_fDistance) || !(fSpan > 0.0f))
                continue;
            const float g = (L - vSpine[k - 1].m_fDistance) / fSpan;
            EyeMatrix3 F;
            for (int e = 0; e < 9; ++e)
                F[e] = vSpine[k - 1].m_mOrientation[e] + (vSpine[k].m_mOrientation[e] - vSpine[k - 1].m_mOrientation[e]) * g;
            const float r = vSpine[k - 1].m_fRadius + (vSpine[k].m_fRadius - vSpine[k - 1].m_fRadius) * g;
            EyeVec3 vCentre;
            if (CentreOnSurface(*this, pSurface, W[j], F, r, vCentre))
                W[j] = vCentre;
            break;
        }
    }
    // The moves go back into the drawing's own frame.
    std::vector<EyeVec3>& vLocal = m_pHandDrawn->m_vTransformedControlPoints;
    for (size_t j = 1; j < W.size() && j < vLocal.size(); ++j)
        vLocal[j] += m_pHandDrawn->m_matStartInverse.TransformVector(W[j] - vWorld[j]);
    Invalidate();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CBranchNode::OnGeneratorPropertyChanged(EyeProperty* pProperty, const TGeneratorProperties& /*vGeneratorProperties*/)
{
    // A document being read or an undo step being restored sets the buttons' values back: they act
    // only when the user presses them.
    if (pProperty == nullptr || IsLoadingDocument() || IsRestoringUndo())
        return;
    // The template node that answers generator rows has no generator of its own: the pressed row
    // tells which generator, and so which model, is meant.
    CGenerator* pGenerator = GeneratorOfPressedRow(pProperty, m_pGenerator);
    CTreeModel* pModel = pGenerator != nullptr ? pGenerator->GetTreeModel() : GetTreeModel();
    const std::string& strName = pProperty->GetName();
    if (strName == "Wind:Edit global wind")
        SelectWindObject(pModel);
    else if (strName == "Hand Drawn:Convert to hand drawn")
    {
        if (pModel != nullptr && pGenerator != nullptr)
            pModel->ToggleHandDrawn(pGenerator);
    }
    else if (strName == "Hand Drawn:Fit to mesh")
        EyePrintf(g_pSysApp, "<warning>'Fit to mesh' should be done on a node by node basis.\n");
}
