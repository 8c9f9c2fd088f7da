// The branch node's compute pass: placement and spine (ComputeNode), the level-0 geometry step
// (ComputeGeometry), the start values, and clearing geometry.

#include "generators/branch/BranchNode.h"

#include "assets/Assets.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
constexpr float c_fRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

// The angle in degrees between two vectors: 0 when either is zero or the cosine is 1 or more, 180
// when it is -1 or less.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths <= 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fRadiansToDegrees;
}

// The frame turned about its own Z axis by fDegrees (the first two rows turn).
void TurnAboutOwnZ(EyeMatrix3& rFrame, float fDegrees)
{
    rFrame.RotateZ(fDegrees);
}

// The spine an extension continues and the skin around it: a reversed extension (placement code -5)
// continues its parent's spine from the tip down where the parent keeps one, an extension of a split
// parent the limb of its index, any other the spine itself.
void GetContinuedSpine(CNode* pParent, int32_t nPlacementCode, std::vector<SSpinePoint>*& rpSpine,
                       CSkin*& rpSkin)
{
    pParent->GetSpineAndSkin(rpSpine, rpSkin);
    if (nPlacementCode != -5 && (nPlacementCode < 0 || pParent->GetExtensionCount() < 2))
        return;
    std::vector<SSpinePoint>* pContinued = nullptr;
    bool bThin = false;
    bool bBroken = false;
    if (pParent->GetExtensionCandidate(nPlacementCode, pContinued, bThin, bBroken) && pContinued != nullptr &&
        !pContinued->empty())
        rpSpine = pContinued;
}

// Parents on which a branch starts from a flat frame: the root and zones, targets and mesh converters,
// stitches, and mesh branches when the node has no anchor. A cage places its children on its own
// parent, so the parent a cage stands for is asked instead.
bool StartsOnFlatParent(CNode* pParent, int32_t nAnchorIndex)
{
    while (pParent->GetCageNode() == pParent && pParent->GetParentNode() != nullptr)
        pParent = pParent->GetParentNode();
    return pParent->IsRootOrZoneKind() || pParent->IsConversionOrTargetKind() || pParent->IsStitchKind() ||
           (pParent->IsBranchMeshKind() && nAnchorIndex < 0);
}
} // namespace

// ---- Start values --------------------------------------------------------------------------------------

float CBranchNode::ComputeStartRadius()
{
    CNode* pParent = GetParentNode();
    if (IsExtensionNode() && pParent != nullptr)
    {
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        GetContinuedSpine(pParent, m_nPlacementCode, pSpine, pSkin);
        if (pSpine != nullptr && !pSpine->empty())
            return pSpine->back().m_fRadius;
    }
    const float fRelative = std::max(0.0f, GetValueFloat(eRadiusRelative));
    const float s = m_fLocalSizeScalar + GetCommonEditFloat(eEditSizeScalar);
    const float pr = m_fParentRadius;
    float fRelativePart = 0.0f;
    if (pr != -1.0f)
    {
        const float d = s * pr * fRelative;
        fRelativePart = pr >= 0.0f ? std::min(pr, d) : d;
    }
    else
    {
        const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
        fRelativePart = s * fRelative * fParentLength;
    }
    float r = fRelativePart + GetSizeScalar() * std::max(0.0f, GetValueFloat(eRadiusAbsolute));
    if (GetValueBool(eRadiusClampToParent) && pr >= 0.0f && pr < r)
        r = pr;
    return r;
}

float CBranchNode::ComputeBaseLength()
{
    CNode* pParent = GetParentNode();
    const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float fParentScale = pParent != nullptr ? pParent->GetSizeScalar() : 0.0f;
    float fLength = std::max(0.0f, std::fabs(GetValueFloat(eSpineLengthPercentParent)) * fParentLength);
    fLength = fParentScale != 0.0f ? fLength / fParentScale : 0.0f;
    fLength += GetValueFloat(eSpineLengthPercentRadius) * m_fStartRadius;
    fLength += std::max(0.0f, std::fabs(GetValueFloat(eSpineLengthAbsolute)));
    return fLength;
}

float CBranchNode::ComputeStartAngle()
{
    if (IsExtensionNode())
        return 0.0f;
    if (!IsHandDrawn())
        return GetValueFloat(eSpineStartAngle) * 180.0f;

    // A drawn branch leaves its start along the weighted direction of its first four drawn points,
    // carried out of the drawing's start frame; the angle is measured from the node frame's third axis.
    const std::vector<EyeVec3>& vLocal = m_pHandDrawn->m_vTransformedControlPoints;
    if (vLocal.size() < 4)
        return 90.0f;
    EyeVec3 d = vLocal[0] + vLocal[1] * 2.0f + vLocal[2] * 2.0f + vLocal[3];
    if (d.Length() > 0.0f)
        d.Normalize();
    const EyeVec3 w = m_pHandDrawn->m_matStart.TransformVector(d);
    const EyeVec3 z = m_matStartFrame.GetRow(2);
    const float fLengths = w.Length() * z.Length();
    if (!(fLengths > 0.0f))
        return 0.0f;
    const float c = w.Dot(z) / fLengths;
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fRadiansToDegrees;
}

float CBranchNode::ComputeSpineStart(EyeMatrix3& rmatFrame, float& rfRoll)
{
    rfRoll = 0.0f;
    CNode* pParent = GetParentNode();
    const bool bExtension = IsExtensionNode();
    const float R = m_fStartRadius;

    float L = GetSizeScalar() * ComputeBaseLength();
    if (GetValueBool(eSpineLengthMatchOneVTile))
    {
        SBranchUvSettings sSettings;
        GetWindSettings(sSettings);
        // One V tile spans the ring's circumference over the U tiles, stretched by the texture's aspect.
        CTreeModel* pModel = GetTreeModel();
        const float fAspect = pModel != nullptr && pModel->GetAssets() != nullptr
                                  ? pModel->GetAssets()->GetMaterialAspect(m_nMaterialId, -10)
                                  : 1.0f;
        float e = fAspect * sSettings.m_fUTileCount;
        if (e == 0.0f || !std::isfinite(e))
            e = 1.0f;
        L = 2.0f * std::numbers::pi_v<float> * R / e;
    }

    const EyeMatrix3 matPlacement = rmatFrame;
    if (!IsHandDrawn() && pParent != nullptr && StartsOnFlatParent(pParent, m_nAnchorIndex))
        rmatFrame.RotateX(90.0f);

    // Start angle: the second and third rows turn about the first.
    {
        const float a = ComputeStartAngle() / c_fRadiansToDegrees;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const EyeVec3 r1 = rmatFrame.GetRow(1);
        const EyeVec3 r2 = rmatFrame.GetRow(2);
        rmatFrame.SetRow(1, r1 * c - r2 * s);
        rmatFrame.SetRow(2, r1 * s + r2 * c);
    }
    m_uFlagsA &= static_cast<uint8_t>(~4u);

    if (!bExtension && GetValueBool(eSpineOrientationUnify))
    {
        const float x = m_fAngleStartPercent * 2.0f * std::numbers::pi_v<float>;
        const EyeVec3 c = matPlacement.GetRow(1) * std::cos(x) + matPlacement.GetRow(0) * std::sin(x);
        if (c.Dot(rmatFrame.GetRow(2)) < 0.0f)
        {
            m_uFlagsA |= 4u;
            TurnAboutOwnZ(rmatFrame, 180.0f);
        }
    }
    if (pParent == nullptr || !pParent->HasStitchSeams())
        TurnAboutOwnZ(rmatFrame, 180.0f);
    const float fSign = (m_uFlagsA & 4u) != 0 ? -1.0f : 1.0f;

    // Alignment: the cross-section's first axis turns toward the up-facing direction across the branch.
    const float al = bExtension ? 0.0f : GetValueFloat(eSpineAlignment);
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    const float fBeta = AngleBetween(rmatFrame.GetRow(0), vUp);
    if (al != 0.0f && fBeta > 0.001f)
    {
        EyeVec3 p = rmatFrame.GetRow(2).Cross(vUp);
        p.Normalize();
        EyeVec3 q = p.Cross(rmatFrame.GetRow(2));
        q.Normalize();
        const float b = AngleBetween(q, rmatFrame.GetRow(0)) * al * fSign;
        EyeMatrix3 matFirst = rmatFrame;
        TurnAboutOwnZ(matFirst, b);
        EyeMatrix3 matSecond = rmatFrame;
        TurnAboutOwnZ(matSecond, -b);
        const float d1 = AngleBetween(matFirst.GetRow(0), vUp);
        const float d2 = AngleBetween(matSecond.GetRow(0), vUp);
        if (d2 < d1)
        {
            rmatFrame = matSecond;
            rfRoll -= b;
        }
        else
        {
            rmatFrame = matFirst;
            rfRoll += b;
        }
    }

    float rho = GetValueFloat(eSpineRoll);
    bool bRoll = true;
    if (bExtension && pParent != nullptr && !pParent->IsStitchAttached())
    {
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        GetContinuedSpine(pParent, m_nPlacementCode, pSpine, pSkin);
        if (pSpine == nullptr || pSpine->empty() || pSkin == nullptr || pSkin->m_uiNumVertices == 0)
        {
            bRoll = false;
        }
        else
        {
            const SSpinePoint& rLast = pSpine->back();
            rmatFrame = rLast.m_mOrientation;
            rho = 0.0f;
            if (rLast.m_nRingStart >= 0 && static_cast<uint32_t>(rLast.m_nRingStart) < pSkin->m_uiNumVertices)
            {
                EyeVec3 d = pSkin->m_pVertices[rLast.m_nRingStart].m_vPosition - rLast.m_vPosition;
                d.Normalize();
                EyeVec3 r = rmatFrame.GetRow(0);
                r.Normalize();
                const float fTheta = AngleBetween(r, d);
                const float fSide = r.Cross(d).Dot(rmatFrame.GetRow(2)) > 0.0f ? -1.0f : 1.0f;
                rho = -(fSide * fTheta / 180.0f);
                // The growth state keeps rho itself, the roll as a fraction of half a turn (the frame
                // below turns by rho x 180 degrees); the growth frame hands that number to RotateZ.
                if (m_pGrowth != nullptr)
                    m_pGrowth->m_fExtensionRoll = rho;
            }
        }
    }
    if (bRoll && rho != 0.0f)
    {
        const float g = rho * 180.0f * fSign;
        rfRoll += g;
        TurnAboutOwnZ(rmatFrame, g);
    }

    // The length of a shape-controlled branch reaches from its start to the envelope of the nearest
    // ancestor with an active shape control; without an answer there is no spine, except that an
    // extension becomes a stub of twice its radius.
    CBranchNode* pOwner = nullptr;
    CNode* pChildOnPath = nullptr;
    int32_t nLevelsBelow = 0;
    if (FindShapeControlOwner(pOwner, pChildOnPath, nLevelsBelow))
    {
        L = pOwner->GetShapeControlDistance(m_vecStart, pChildOnPath->GetStartPosition(), rmatFrame.GetRow(2),
                                            GetValueFloat(eSpineLengthShapeScale), nLevelsBelow);
        if (!(L > 0.0f) && bExtension)
        {
            L = 2.0f * R;
            m_uFlagsA |= 32u;
        }
        if (!(L > 0.0f))
            L = -1.0f;
    }

    if (bExtension)
        return L * GetValueFloat(eExtensionLengthScale);
    return L;
}

// ---- Compute ---------------------------------------------------------------------------------------------

void CBranchNode::ComputeNode()
{
    m_uFlagsA &= static_cast<uint8_t>(~0xC0u);
    // Bit 0 (the node owns its wind level) is set again by the wind fill of this compute.
    m_uFlagsB &= static_cast<uint8_t>(~5u);
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_uFlagsA &= static_cast<uint8_t>(~0x2Fu);
    m_uFlagsB |= 2u;
    UpdateGrowthStateSwitch();

    if (GetValueBool(eDecoratorEnabled))
        return;

    const bool bExtension = IsExtensionNode();
    CNode* pParent = GetParentNode();
    const int32_t nMaterialRecord = bExtension && !(pParent != nullptr && pParent->IsStitchInFirstModes())
                                        ? eMaterialsExtension
                                        : eMaterialsBranch;
    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(m_aValues[nMaterialRecord], this, nMaterialRecord, m_vEdits, 0, nMaterial, nMesh,
                            true);
    if (m_bDeleted || m_bExcluded || nMaterial == -9)
    {
        ClearGeometry();
        return;
    }
    m_nMaterialId = nMaterial;
    m_fGrowthScale = 1.0f;

    // Children of a SubD branch whose own cage attachment failed stop here.
    if (pParent != nullptr && pParent->HasPrepassResult())
        return;

    if (bExtension)
    {
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        if (pParent != nullptr)
            GetContinuedSpine(pParent, m_nPlacementCode, pSpine, pSkin);
        if (pSpine == nullptr || pSpine->empty() || !(pSpine->back().m_fRadius > 0.0f))
            return;
    }

    // Welding: never for extensions; "Spine only" branches on branch meshes do not weld either.
    if (!bExtension && GetValueBool(eWeldingEnabled) && GetValueFloat(eWeldingAllow) > 0.5f &&
        !(GetValueChoice(eSkinType) == 3 && pParent != nullptr && pParent->IsBranchMeshKind()))
        m_uFlagsA |= 1u;

    if (!ComputeStartFrame(nullptr) || !PassesKnockoutForces())
    {
        m_bValidPosition = false;
        ResetGeometryCache();
        SetBoundingBox(EyeBounds());
        return;
    }

    // Start roll: about Z on flat parents, else about Y.
    const float fStartRoll = GetValueFloat(eSpineStartRoll) * 90.0f;
    if (fStartRoll != 0.0f)
    {
        if (pParent != nullptr && StartsOnFlatParent(pParent, m_nAnchorIndex) && !IsHandDrawn())
        {
            m_matStartFrame.RotateZ(fStartRoll);
            m_matAttachFrame.RotateZ(fStartRoll);
        }
        else
        {
            m_matStartFrame.RotateY(fStartRoll);
            m_matAttachFrame.RotateY(fStartRoll);
        }
    }

    m_fStartRadius = ComputeStartRadius();
    if (bExtension && pParent != nullptr)
    {
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        GetContinuedSpine(pParent, m_nPlacementCode, pSpine, pSkin);
        m_vecStart = pSpine->back().m_vPosition;
        m_matStartFrame = pSpine->back().m_mOrientation;
        // A root on the separate end was placed on the main spine's base; the frame it continues is the
        // separate spine's end, which growth compares with that spine's end frame as it grows.
        if (m_nPlacementCode == -5)
            m_matAttachFrame = m_matStartFrame;
    }
    const int32_t nSkinType = GetValueChoice(eSkinType);
    if (nSkinType == 1 || nSkinType == 2)
    {
        m_uFlagsA = static_cast<uint8_t>((m_uFlagsA | 8u) & ~1u);
        // The attachment of the last compute goes back to the parent; the record starts afresh.
        if (m_pSubD != nullptr)
        {
            ReleaseParentCageAttachment();
            std::lock_guard<std::mutex> cLock(m_pSubD->m_cMutex);
            m_pSubD->m_vCageVertices.clear();
            m_pSubD->m_vCageQuads.clear();
            m_pSubD->m_vAttachments.clear();
            m_pSubD->m_vVertexSums.clear();
            m_pSubD->m_vStart = EyeVec3();
            m_pSubD->m_fAttachAngle = 0.0f;
            m_pSubD->m_bAttachmentFailed = false;
            m_pSubD->m_bCageMarked = false;
            m_pSubD->m_bAttached = false;
        }
        else
            m_pSubD = std::make_unique<SBranchSubDData>();
    }

    m_fSpineLength = 0.0f;
    m_fSpineLength2 = 0.0f;
    m_fLod0Length = 0.0f;

    // A SubD branch takes its place on its SubD parent's cage.
    if ((m_uFlagsA & 8u) != 0 && !m_bDeleted)
    {
        m_bValidPosition = false;
        AttachToParentCage();
    }

    if (m_bValidPosition && IsHandDrawn())
        ComputeHandDrawnNode();
    else if (m_bValidPosition)
    {
        // "Weld start": the start moves onto the parent's surface along the frame's second axis.
        if (GetValueBool(eSpineOrientationWeldStart) && pParent != nullptr)
        {
            if (CNode* pSurface = pParent->GetSpineOwner())
            {
                EyeVec3 vDirection = m_matStartFrame.TransformVector(EyeVec3(0.0f, 1.0f, 0.0f));
                vDirection.Normalize();
                SSkinVertex sHit;
                SSkinVertexExtra sHitExtra;
                if (pSurface->IntersectSkin(m_vecStart, vDirection, sHit, sHitExtra, m_uiSeedId,
                                            m_fStartRadius, nullptr))
                    m_vecStart = sHit.m_vPosition;
            }
        }
        if ((m_uFlagsA & 1u) != 0)
        {
            ComputeWeld(pParent != nullptr && pParent->GetChildren().size() > 15);
            // A "Spine only" branch whose weld failed keeps its place.
            if ((m_uFlagsA & 1u) != 0 && !m_bValidPosition && nSkinType == 3)
            {
                m_uFlagsA &= static_cast<uint8_t>(~1u);
                m_bValidPosition = true;
            }
        }
        if (m_bValidPosition)
            ComputeSpine();
        if (m_bValidPosition)
            ComputeShapeControlAnchor();
    }
    // A SubD branch that found no place gives its quads back.
    if (!m_bValidPosition && (m_uFlagsA & 8u) != 0)
        ReleaseParentCageAttachment();

    if (m_bValidPosition)
        ApplyBends();
    EyeBounds cBox;
    for (const SSpinePoint& rPoint : m_vSpine)
        cBox.Include(rPoint.m_vPosition);
    SetBoundingBox(cBox);
}

void CBranchNode::ComputeGeometry()
{
    // The ray-cast scene shares the skin's arrays: children's welds build it anew.
    ReleaseRayCast();
    m_bHasSkin = false;
    m_uFlagsA &= static_cast<uint8_t>(~16u);

    if (GetValueBool(eDecoratorEnabled))
    {
        BuildDecoratorSkin(m_sLod0, 0);
        // A shell is never cut into patches: patches left from before the node became a decorator
        // would be drawn and exported in place of the shell.
        ClearPatchSkins();
        EyeBounds cBox;
        if (m_sLod0.m_cSkin0.m_uiNumVertices > 0)
            m_sLod0.m_cSkin0.ComputeBounds(cBox);
        SetBoundingBox(cBox);
        return;
    }
    if (m_vSpine.empty())
    {
        ClearGeometry();
        return;
    }

    // A branch without a material of its own shows its parent branch's: the one that branch answers for
    // its own materials record (the last patch material of a tiled branch, with that patch's UV area).
    m_nUvArea = -10;
    if (m_nMaterialId == 0)
    {
        CNode* pParent = GetParentNode();
        CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
        if (pSurface != nullptr && pSurface->IsBranchKind())
        {
            const int32_t nRecord = pSurface->GetReferenceRecord();
            m_nMaterialId = pSurface->QueryIntValue(nRecord);
            const CBranchNode* pSurfaceBranch = static_cast<const CBranchNode*>(pSurface);
            if (nRecord == eMaterialsBranch && pSurfaceBranch->m_pUvTiling != nullptr &&
                !pSurfaceBranch->m_pUvTiling->m_vAssignments.empty())
                m_nUvArea = pSurfaceBranch->m_pUvTiling->m_vAssignments.back().m_nUvArea;
        }
    }

    if (!m_bValidPosition)
    {
        ClearGeometry();
        return;
    }
    RefreshUvTiling();
    ComputeSpine(m_sLod0, 0.0f);
    if (!m_bValidPosition)
    {
        ClearGeometry();
        return;
    }
    m_fLod0Length = m_sLod0.m_fLength;
    if ((m_uFlagsA & 8u) != 0)
        ComputeSubDSpine();
    float fMeasure = IsHandDrawn() ? m_fLod0Length : ComputeBaseLength();
    if (m_bBroken)
        fMeasure *= m_fBreakSpot;
    const float fRadius = GetValueFloat(eRadiusRelative) + GetValueFloat(eRadiusAbsolute);
    m_fRadiusLengthMeasure = fRadius * fRadius * fMeasure;

    const bool bHidden = GetValueFloat(eSkinVisibility) < 0.5f;
    m_sLod0.m_uFlags = static_cast<uint8_t>((m_sLod0.m_uFlags & ~1u) | (bHidden ? 1u : 0u));
    if (bHidden)
    {
        m_sLod0.m_cSkin0.Reset();
        m_sLod0.m_cSkin1.Reset();
    }
    else
    {
        BuildSkin(m_sLod0, 0.0f);
        if ((m_uFlagsA & 8u) != 0)
        {
            BuildSubdCage();
            ReattachCageChildren();
        }
    }
    // The occlusion the model's pass stored for the skins (open where none was stored).
    CTreeModel* pModel = GetTreeModel();
    const bool bDiscard = pModel != nullptr && pModel->m_bDiscardAmbientOcclusion;
    m_sLod0.m_cSkin0.ApplyAmbientOcclusion(true, bDiscard);
    m_sLod0.m_cSkin1.ApplyAmbientOcclusion(true, bDiscard);
    SetBoundingBox(GetBoundingBox());
    CaptureGrowthState();
}

// ---- Geometry state
// ----------------------------------------------------------------------------------------

void CBranchNode::ClearGeometry()
{
    ReleaseRayCast();
    m_sLod0.m_vSpine.clear();
    m_sLod0.m_fLength = 0.0f;
    m_sLod0.m_cSkin0.Reset();
    m_sLod0.m_cSkin1.Reset();
    for (std::unique_ptr<SBranchLodData>& pLevel : m_vLods)
    {
        pLevel->m_vSpine.clear();
        pLevel->m_cSkin0.Reset();
        pLevel->m_cSkin1.Reset();
    }
    m_vSpine.clear();
    m_bHasSkin = false;
    ClearPatchSkins();
}

void CBranchNode::ClearPatchSkins()
{
    // The record itself stays: its dropped materials outlive a pass that cuts no patches.
    if (m_pUvTiling != nullptr)
        for (SBranchUvTilingLevel& rEntry : m_pUvTiling->m_vLevels)
        {
            rEntry.m_vPatchSkins.clear();
            rEntry.m_vBlendPatchSkins.clear();
            rEntry.m_vBlendAssignments.clear();
        }
}

void CBranchNode::ResetGeometryCache()
{
    // The branch is gone for this compute: no geometry, no weld, no place and no length, so that
    // nothing that asks after it (tree extents, children, welds of children) reads a stale answer.
    ClearGeometry();
    SetBoundingBox(EyeBounds());
    m_uFlagsA &= static_cast<uint8_t>(~1u);
    m_bValidPosition = false;
    m_fSpineLength = 0.0f;
    m_fSpineLength2 = 0.0f;
}
