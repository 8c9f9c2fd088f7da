// The spine node's share of the tree's skeleton and of an export run: its spine cut into physics bones by
// the "Physics:" properties, children handed the bone at their place, and the branch, frond and cap
// batches of a level with the bone ids on their vertices.

#include "generators/spine/SpineNode.h"

#include "generators/common/KindRecords.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Index of the last bone whose start is not above the fraction, -1 for none.
int32_t LastBoneStartingBy(const SSpinePart& rPart, float fFraction)
{
    // The scan stops at the first start above the fraction, so the starts must be in rising order.
    // With starts 0, 0.4 and 0.7 a fraction of 0.5 gives bone 1.
    int32_t nFound = -1;
    for (size_t i = 0; i < rPart.m_vBones.size() && i < rPart.m_vBoneStarts.size(); ++i)
    {
        if (rPart.m_vBoneStarts[i] > fFraction)
            break;
        nFound = static_cast<int32_t>(i);
    }
    return nFound;
}

// Whether a skin exists and has triangles.
bool HasTriangles(const std::unique_ptr<CSkin>& rpSkin)
{
    return rpSkin != nullptr && rpSkin->m_uiNumIndices > 0;
}

// Sets the bone id of nCount vertices of the skin from nFirst (those inside the skin).
void SetVertexBoneIds(CSkin& rSkin, int64_t nFirst, int64_t nCount, uint32_t uiId)
{
    // Clips at both ends: nFirst -2 with a count of 5 writes vertices 0 to 2. CollectExportBatches
    // leans on the upper clip when it names a border ring that PrepareCap has already removed.
    for (int64_t i = std::max<int64_t>(nFirst, 0); i < nFirst + nCount && i < rSkin.m_uiNumVertices; ++i)
        rSkin.m_pVertexExtras[i].m_uiBoneId = uiId;
}
} // namespace

// Hangs a chain of bones, stored in the first level's parts, from the bone passed as
// pGrowthContext, then calls the children with the bone they sit on. The context must therefore be
// an SBone* or null; null leaves the step to the base class.
void CSpineNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    // A hidden generator ends the walk here, for the node and for its children.
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    SBone* pParentBone = static_cast<SBone*>(pGrowthContext);
    if (m_vLods.empty() || m_vLods.front() == nullptr || !IsVisibleInTree(false) || pParentBone == nullptr)
    {
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }
    SSpineLod& rLevel = *m_vLods.front();
    const int nParts = m_bBifurcated ? 3 : 1;
    auto ClearBones = [&]()
    {
        for (int k = 0; k < nParts; ++k)
            if (SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get())
            {
                pPart->m_vBones.clear();
                pPart->m_vBoneStarts.clear();
            }
    };

    int32_t n = 0;
    // Under choice 1 the count grows with the spine's length relative to the size scalar, and the
    // 0.5 rounds to nearest. A value of 10, a ratio of 50 and a curve value of 1 give 10 * 50 *
    // 0.04 + 0.5 = 20.5, so 20 bones.
    if (GetValueChoice(ePhysicsBoneStyle) == 1)
    {
        const float s = GetSizeScalar();
        const float fRatio = s != 0.0f ? m_fSpineLength / s : 0.0f;
        n = GenerationMode::TruncateToCount(
            GetValueFloat(ePhysicsBones) * fRatio * 0.04f * GetCurveValue(eLodBones, 0.0f) + 0.5f);
    }
    else
        n = std::max(GetValueInt(ePhysicsBones), 0);
    n = std::min(n, c_nMostBonesPerNode);

    // Which geometry carries mass: the branch tube and, when asked, the fronds.
    const bool bUseFronds = GetValueBool(ePhysicsUseFrondGeometry);
    // Flag bits 1 and 4 switch off the level's branches and fronds. CollectExportBatches tests the
    // same bits, so geometry left out of the export adds no mass.
    auto BranchCounts = [&](const SSpinePart& rPart)
    { return HasTriangles(rPart.m_pBranchSkin) && (rLevel.m_uFlags & 1u) == 0; };
    auto FrondCounts = [&](const SSpinePart& rPart)
    {
        return (HasTriangles(rPart.m_pFrondSkin) || HasTriangles(rPart.m_pFrondMeshSkin)) &&
               (rLevel.m_uFlags & 4u) == 0 && bUseFronds;
    };
    const SSpinePart* pMain = rLevel.m_apParts[0].get();
    // The main part decides for the arms too. Lists from an earlier run are emptied, or later
    // lookups would still find their ids.
    if (n == 0 || pMain == nullptr || (!BranchCounts(*pMain) && !FrondCounts(*pMain)))
    {
        ClearBones();
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }

    // Bone boundaries along the spine, spread by the bones curve and scaled by the length scalar.
    std::vector<float> vBoundaries;
    const CSplineProperty* pBonesCurve = GetGeneratorCurve(ePhysicsBones);
    m_aDerivedValues[ePhysicsBones].SampleCurve(
        static_cast<unsigned int>(n), vBoundaries,
        pBonesCurve != nullptr ? pBonesCurve->m_pProfileCurve.Get() : nullptr, m_vEdits, false);
    const float fLengthScalar = GetValueFloat(ePhysicsLengthScalar);
    // A scalar of 0.5 turns boundaries 0.5 and 1 into 0.25 and 0.5. Children above that still hang
    // from the last bone below them.
    for (float& rfBoundary : vBoundaries)
        rfBoundary *= fLengthScalar;
    EyeVec3 vSinkOffset;
    // The bones are shifted back along the spine by the sink. The arms use the main part's offset
    // as well, so the chain stays joined at the fork.
    if (pMain->m_vPoints.size() > 1)
        vSinkOffset = pMain->m_vPoints[1].m_mOrientation.GetRow(2) * -GetEffectiveSink();
    const float fRadiusScalar = GetValueFloat(ePhysicsRadiusScalar);
    const float fDensity = GetValueFloat(ePhysicsDensity);
    const float fForkSpot = m_fBifurcationSpot;

    // The main part has to come first: the arms attach to its last bone and work with the
    // boundaries it leaves over.
    for (int k = 0; k < nParts; ++k)
    {
        SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        pPart->m_vBones.clear();
        pPart->m_vBoneStarts.clear();
        SBone* pCurrent = pParentBone;
        if (k > 0 && !pMain->m_vBones.empty())
            pCurrent = &rLevel.m_apParts[0]->m_vBones.back();
        const std::vector<SSpinePoint>& vPoints = pPart->m_vPoints;
        const bool bBranch = BranchCounts(*pPart);
        const bool bFrond = FrondCounts(*pPart);
        // An arm of a one-bone spine gets no bone; its children hang from the main part's bone.
        const bool bMakesBones = !(k > 0 && n == 1) && vPoints.size() >= 2 && (bBranch || bFrond);
        if (bMakesBones)
        {
            // Children keep their bones by address: the list must not move while it fills.
            pPart->m_vBones.reserve(vBoundaries.size());
            size_t f = 0;
            // f is the point where the next bone starts, e the one where it ends. A boundary that
            // reaches no further point is skipped, so fewer than n bones can result. With points
            // at 0, 0.25, 0.5, 0.75 and 1, boundaries 0.5, 0.6 and 1 give two bones: 0 to 0.5 and
            // 0.5 to 1.
            for (float& rfBoundary : vBoundaries)
            {
                size_t e = f;
                while (e + 1 < vPoints.size() && vPoints[e + 1].m_fPercent <= rfBoundary)
                    ++e;
                if (e <= f)
                    continue;
                // Marks the boundary as used, so that the arms skip it. With main part points up
                // to 0.5 and boundaries 0.25, 0.5, 0.75 and 1, the arms are left with 0.75 and 1.
                if (k == 0)
                    rfBoundary = 0.0f;
                // Moves the end past points flagged as skipped, but no further than the part's
                // last point.
                while (e + 1 < vPoints.size() && vPoints[e].m_bFrondSkipped)
                    ++e;
                float fMass = 0.0f;
                for (size_t i = f + 1; i <= e; ++i)
                {
                    // The curves are read at the segment's lower point, while the radius is the
                    // mean of both ends: 0.4 and 0.2 count as 0.3.
                    const float t = vPoints[i - 1].m_fPercent;
                    const float r = (vPoints[i].m_fRadius + vPoints[i - 1].m_fRadius) * 0.5f *
                                    GetCurveValue(ePhysicsRadiusScalar, t) * fRadiusScalar;
                    const float fFrond = (bFrond ? fDensity : 0.0f) * rLevel.m_fFrondHalfWidth *
                                         pPart->m_fFrondLength * (vPoints[i].m_fPercent - t);
                    // Wood is weighed as a cylinder. As r already holds the radius scalar,
                    // doubling that scalar makes the wood four times as heavy.
                    const float fWood = (bBranch ? fDensity : 0.0f) * std::numbers::pi_v<float> * r * r *
                                        (vPoints[i].m_vPosition - vPoints[i - 1].m_vPosition).Length();
                    fMass += GetCurveValue(ePhysicsDensity, t) * (fFrond + fWood);
                }
                // The thicker end sets the radius unless the frond is wider. If both are 0, a
                // twentieth of the part's length is used, so a part of length 10 gets 0.5 before
                // scaling.
                float q = bBranch ? std::max(vPoints[f].m_fRadius, vPoints[e].m_fRadius) : 0.0f;
                if (bFrond)
                    q = std::max(q, rLevel.m_fFrondHalfWidth);
                if (q == 0.0f)
                    q = pPart->m_fLength * 0.05f;
                SBone& rBone = pPart->m_vBones.emplace_back();
                // The counter is global and not reset here, so ids run on from node to node. A
                // bone is numbered before the one that hangs from it, which m_nParentId needs.
                rBone.m_nId = g_nNextBoneId++;
                rBone.m_nParentId = pCurrent->m_nId;
                rBone.m_vStart = vPoints[f].m_vPosition + vSinkOffset;
                rBone.m_vEnd = vPoints[e].m_vPosition + vSinkOffset;
                rBone.m_fRadius = q * GetCurveValue(ePhysicsRadiusScalar, vPoints[f].m_fPercent) * fRadiusScalar;
                // Keeps the mass above zero even where the density or its curve is 0.
                rBone.m_fMass = std::max(fMass, 0.0001f);
                rBone.m_fEndParameter = vPoints[e].m_fPercent;
                rBone.m_bBreakable = false;
                // Starts and bones share their index; LastBoneStartingBy depends on that.
                pPart->m_vBoneStarts.push_back(vPoints[f].m_fPercent);
                // The parent holds a plain address into this part's list, which dangles once the
                // list is cleared or grows beyond its reserve.
                pCurrent->m_aChildren.push_back(&rBone);
                pCurrent = &rBone;
                f = e;
            }
        }
        else if (!(k > 0 && n == 1))
            continue;

        // Children of this part: all on an unforked spine; on a forked one, up to the fork on the main part
        // and beyond it on the arm of their seed's parity (on the main part when the arms have no bones).
        for (EyeDisplayObject* pChild : GetChildren())
        {
            if (pChild == nullptr || !pChild->IsNode())
                continue;
            CNode* pNode = static_cast<CNode*>(pChild);
            const float p = pNode->GetEffectiveStartPercent();
            const int nSide = (pNode->m_uiSeedId & 1u) != 0 ? 2 : 1;
            // With the fork at 0.6, a child at 0.8 with seed 7 goes to arm 2, one with seed 8 to
            // arm 1.
            int nPart = 0;
            if (m_bBifurcated && p > fForkSpot && n != 1)
                nPart = nSide;
            if (nPart != k)
                continue;
            // A child below the first bone falls back to the bone this node hangs from or, on an
            // arm, to the main part's last bone if there is one.
            const int32_t nBone = LastBoneStartingBy(*pPart, p);
            SBone* pBone = nBone >= 0 ? &pPart->m_vBones[static_cast<size_t>(nBone)] : pParentBone;
            if (k > 0 && nBone < 0 && !pMain->m_vBones.empty())
                pBone = &rLevel.m_apParts[0]->m_vBones.back();
            pNode->PropagateGrowthStep(pBone, fTime, bFlag);
        }
    }
}

int32_t CSpineNode::GetBoneCount(int32_t nRow)
{
    if (m_bDeleted || m_bRejected || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return 0;
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_vLods.size() || m_vLods[static_cast<size_t>(nRow)] == nullptr)
        return 0;
    int32_t nCount = 0;
    const SSpineLod& rLevel = *m_vLods[static_cast<size_t>(nRow)];
    for (int p = 0; p < DrawnParts(); ++p)
        if (const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get())
            nCount += static_cast<int32_t>(pPart->m_vBones.size());
    return nCount;
}

// Returns a bone's id, not a point index, and 0 for none. uiSeedId is the asking child's seed and
// picks the arm by the parity rule of PropagateGrowthStep.
int32_t CSpineNode::FindSpinePointAt(float fPosition, uint32_t uiSeedId)
{
    auto ParentBone = [this]()
    {
        CNode* pParent = GetParentNode();
        // The question goes up with this node's own place and seed, so the parent looks on the arm
        // that carries this node.
        return pParent != nullptr
                   ? pParent->FindSpinePointAt(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), m_uiSeedId)
                   : 0;
    };
    if (m_vLods.empty() || m_vLods.front() == nullptr)
        return ParentBone();
    int nPart = 0;
    if (m_bBifurcated && fPosition > m_fBifurcationSpot)
        nPart = (uiSeedId & 1u) != 0 ? 2 : 1;
    const SSpinePart* pPart = m_vLods.front()->m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || pPart->m_vBones.empty())
        return ParentBone();
    const int32_t nBone = LastBoneStartingBy(*pPart, fPosition);
    const int32_t nId = nBone >= 0 ? pPart->m_vBones[static_cast<size_t>(nBone)].m_nId : 0;
    return nId != 0 ? nId : ParentBone();
}

void CSpineNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || nLod < 0 ||
        static_cast<size_t>(nLod) >= m_vLods.size() || m_vLods[static_cast<size_t>(nLod)] == nullptr ||
        !IsVisibleInTree(false))
        return;
    SSpineLod& rLevel = *m_vLods[static_cast<size_t>(nLod)];
    // One record serves all the batches. What is set here holds throughout; the loop overwrites
    // type, material, skin and part number before AddBatch.
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aDerivedValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve = m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(eLightmapWeight) : nullptr;
    const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
    const bool bSecondGroup = GetValueChoice(eWindGroup) == 1;

    CNode* pParent = GetParentNode();
    const int32_t nAttachedBone =
        pParent != nullptr
            ? pParent->FindSpinePointAt(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), m_uiSeedId)
            : 0;
    // The arms' slots are read only while the node is forked.
    for (int i = 0; i < DrawnParts(); ++i)
    {
        SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(i)].get();
        if (pPart == nullptr)
            continue;
        sBatch.m_nMeshId = 0;
        // Further levels carry the bones of the first.
        if (nLod > 0 && m_vLods.front() != nullptr)
        {
            const SSpinePart* pFirst = m_vLods.front()->m_apParts[static_cast<size_t>(i)].get();
            if (pFirst != nullptr && pFirst != pPart)
            {
                pPart->m_vBones = pFirst->m_vBones;
                pPart->m_vBoneStarts = pFirst->m_vBoneStarts;
                // The copied child addresses still point into the first level's lists, so they are
                // dropped. Ids and parent ids stay, and both levels name the same bones.
                for (SBone& rBone : pPart->m_vBones)
                    rBone.m_aChildren.clear();
            }
        }
        // The fallback id for vertices below the part's first bone: the attached bone or, on an
        // arm, the main part's last one.
        int32_t b = nAttachedBone;
        const SSpinePart* pMain = rLevel.m_apParts[0].get();
        if (i > 0 && pMain != nullptr && !pMain->m_vBones.empty())
            b = pMain->m_vBones.back().m_nId;

        // Bone ids on the vertices.
        CSkin* apSkins[4] = {pPart->m_pBranchSkin.get(), pPart->m_pFrondSkin.get(), pPart->m_pFrondMeshSkin.get(),
                             pPart->m_pCap != nullptr ? &pPart->m_pCap->m_cSkin : nullptr};
        if (pPart->m_vBones.empty())
        {
            for (CSkin* pSkin : apSkins)
                if (pSkin != nullptr)
                    pSkin->SetBoneIds(static_cast<uint32_t>(b));
        }
        else
        {
            auto IdAt = [&](float fFraction)
            {
                const int32_t nBone = LastBoneStartingBy(*pPart, fFraction);
                return nBone >= 0 ? pPart->m_vBones[static_cast<size_t>(nBone)].m_nId : b;
            };
            const std::vector<SSpinePoint>& vPoints = pPart->m_vPoints;
            for (size_t j = 0; j < vPoints.size(); ++j)
            {
                const SSpinePoint& rPoint = vPoints[j];
                // The main part's first ring keeps the attached bone's id, so the base moves with
                // what it grows from.
                const uint32_t uiId = static_cast<uint32_t>(i == 0 && j == 0 ? b : IdAt(rPoint.m_fPercent));
                if (pPart->m_pBranchSkin != nullptr)
                    SetVertexBoneIds(*pPart->m_pBranchSkin, rPoint.m_nRingStart, rPoint.m_nRingCount, uiId);
                if (pPart->m_pFrondSkin != nullptr && pPart->m_uiFrondCount > 0)
                {
                    // The frond copies lie one after another with equal vertex counts. 600
                    // vertices in 3 copies make 200 each, so a point starting at 10 also has
                    // vertices at 210 and 410.
                    const int64_t nCopy = pPart->m_pFrondSkin->m_uiNumVertices / pPart->m_uiFrondCount;
                    for (uint32_t c = 0; c < pPart->m_uiFrondCount; ++c)
                        SetVertexBoneIds(*pPart->m_pFrondSkin, rPoint.m_nFrondStart + c * nCopy, rPoint.m_nFrondCount,
                                         uiId);
                }
            }
            if (pPart->m_pFrondMeshSkin != nullptr)
                for (uint32_t v = 0; v < pPart->m_pFrondMeshSkin->m_uiNumVertices; ++v)
                {
                    // Mesh vertices belong to no spine point and bring their own fraction; one
                    // without an entry is looked up at 0.
                    const float fFraction = v < pPart->m_vFrondMeshFractions.size() ? pPart->m_vFrondMeshFractions[v] : 0.0f;
                    pPart->m_pFrondMeshSkin->m_pVertexExtras[v].m_uiBoneId = static_cast<uint32_t>(IdAt(fFraction));
                }
            if (pPart->m_pCap != nullptr)
            {
                // The cap and the border ring behind the tube's last ring follow the last bone as
                // one rigid piece.
                const uint32_t uiLast = static_cast<uint32_t>(pPart->m_vBones.back().m_nId);
                pPart->m_pCap->m_cSkin.SetBoneIds(uiLast);
                if (pPart->m_pBranchSkin != nullptr && !vPoints.empty())
                {
                    const SSpinePoint& rLast = vPoints.back();
                    SetVertexBoneIds(*pPart->m_pBranchSkin, rLast.m_nRingStart + rLast.m_nRingCount,
                                     rLast.m_nRingCount, uiLast);
                }
            }
        }

        if ((rLevel.m_uFlags & 1u) == 0 && HasTriangles(pPart->m_pBranchSkin))
        {
            sBatch.m_eGeometryType = eExportBranches;
            sBatch.m_nMaterial = m_nBranchMaterial;
            sBatch.m_pSkin = pPart->m_pBranchSkin.get();
            sBatch.m_pLodGeometry = pPart;
            // Part numbers step by five: +0 for the tube, +1 for a mesh frond, +2 for a plain
            // frond, +3 for the cap. Arm 2's cap is 5 * 2 + 3 = 13.
            sBatch.m_nPart = 5 * i;
            pContext->AddBatch(sBatch);
            // Cleared so that the frond and cap batches don't carry the branch part.
            sBatch.m_pLodGeometry = nullptr;
        }
        if ((rLevel.m_uFlags & 4u) == 0)
        {
            sBatch.m_eGeometryType = bLeafStyle ? eExportLeaves : eExportFronds;
            sBatch.m_nMaterial = m_nFrondMaterial;
            sBatch.m_bWindLeaf2 = bSecondGroup ? 1 : 0;
            CSkin* pFrond = nullptr;
            // A frond mesh takes precedence; the plain frond is exported only when the mesh has no
            // triangles.
            if (HasTriangles(pPart->m_pFrondMeshSkin))
            {
                pFrond = pPart->m_pFrondMeshSkin.get();
                sBatch.m_nPart = 5 * i + 1;
                sBatch.m_nMeshId = GetMaterialSetIndex(0);
            }
            else if (HasTriangles(pPart->m_pFrondSkin))
            {
                pFrond = pPart->m_pFrondSkin.get();
                sBatch.m_nPart = 5 * i + 2;
            }
            if (pFrond != nullptr)
            {
                sBatch.m_pSkin = pFrond;
                pContext->AddBatch(sBatch);
            }
            sBatch.m_bWindLeaf2 = 0;
        }
        if ((rLevel.m_uFlags & 2u) == 0 && pPart->m_pCap != nullptr && pPart->m_pCap->m_cSkin.m_uiNumIndices > 0)
        {
            sBatch.m_eGeometryType = eExportCaps;
            sBatch.m_nMaterial = m_nCapMaterial;
            sBatch.m_pSkin = &pPart->m_pCap->m_cSkin;
            sBatch.m_nPart = 5 * i + 3;
            pContext->AddBatch(sBatch);
        }
    }
    // The level's bones, as every kind hands them over.
    std::vector<SBone> vBones;
    // Has to follow the loop, which is where a further level receives its bones.
    CollectBones(nLod, vBones);
    for (const SBone& rBone : vBones)
        pContext->AddBone(rBone, this);
}

int32_t CSpineNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    return ResolveIntOverride(m_aiAssetSlots[0], m_nMeshOffset);
}
