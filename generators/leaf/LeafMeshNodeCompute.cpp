// Computing one leaf: placement on the parent, material and mesh choice, season, orientation and the
// level-0 skins built by the shared leaf instancer.

#include "generators/leaf/LeafMeshNode.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/card/CardNode.h"
#include "generators/common/ForceLanding.h"
#include "generators/common/LeafFrame.h"
#include "generators/common/LeafLighting.h"
#include "generators/common/LeafMeshInstancer.h"
#include "generators/common/LeafPuffiness.h"
#include "generators/common/SeasonLight.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/FreehandData.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265f;
constexpr float c_fRadiansToDegrees = 57.295776f;
// Force type of the season light, which advances the season of the leaves it faces.
constexpr int32_t c_nSeasonLightForce = 8;
// Force type of the season wind, which carries falling leaves.
constexpr int32_t c_nSeasonWindForce = 9;
// Force type of the geometry force, a mesh that leaves land on and that removes leaves reaching into it.
constexpr int32_t c_nGeometryForce = 6;

float FirstDraw(uint32_t uiSeed)
{
    SRandomStream stream = 0;
    ReduceSeed(stream, uiSeed);
    return NextRandom(stream);
}

// A box with no coordinate at +-FLT_MAX and its minimum at or below its maximum on every axis.
bool IsUsableBox(const EyeBounds& cBox)
{
    const EyeVec3 a = cBox.vMin;
    const EyeVec3 b = cBox.vMax;
    for (float f : {a.x, a.y, a.z, b.x, b.y, b.z})
        if (std::fabs(f) >= FLT_MAX)
            return false;
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}
} // namespace

// ---- Compute pass
// ------------------------------------------------------------------------------------------

void CLeafMeshNode::ComputeNode()
{
    // The full-grown state is recorded only while the timeline animates growth.
    CTreeModel* pTimelineModel = GetTreeModel();
    if (pTimelineModel == nullptr || !pTimelineModel->m_sTimelineData.m_bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SLeafGrowthState>();
    m_bGrowthHidden = false;
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_uFlags = static_cast<uint8_t>(m_uFlags & 0x80u);
    m_vExtraLods.clear();
    if (GetValueBool(eWeld))
    {
        m_uFlags |= eFlagWelded;
        if (!m_pAttachment)
            m_pAttachment = std::make_unique<SSpineAttachment>();
    }
    if (!ComputeStartFrame(m_pAttachment.get()))
        m_sLod.Reset();
    else if (m_pGrowth)
    {
        m_pGrowth->m_fAnchorPercent = GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent;
        m_pGrowth->m_fAnglePercent = m_fAngleStartPercent;
        m_pGrowth->m_vStartPosition = m_vecStart;
    }
    m_bTakenByGeometry = false;
    UpdateBounds();
}

bool CLeafMeshNode::FollowsParentGeometry()
{
    return GetValueBool(eWeld) && !m_bAtParentEnd;
}

void CLeafMeshNode::ComputeGeometry()
{
    m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagWindingFixed);
    // A weld that missed the surface its last build met tries the surface as it is now.
    if (GetValueBool(eWeld))
        m_uFlags |= eFlagWelded;
    m_bHasSkin = false;
    // Whether the leaf was there after the last step: its children follow when that changes.
    const bool bWasThere = m_bValidPosition;
    if (m_bTakenByGeometry)
        m_bValidPosition = true;
    const bool bPlaced = m_bValidPosition;
    // The rebuilt leaf is whole again: the next leaf-collision pass decides anew.
    m_bCulled = false;

    int32_t nMaterial = 0;
    int32_t nMeshChoice = 0;
    GetEditedSeasonMaterial(m_aNodeValues[eType], this, eType, m_vEdits, m_nLeafTypeOverride, nMaterial,
                            nMeshChoice, true);
    m_nMaterial = nMaterial;
    if (m_nMaterial == -9)
    {
        // The season blew the leaf away.
        m_sLod.Reset();
        m_bValidPosition = false;
    }

    CTreeModel* pModel = GetTreeModel();
    int32_t nRunning = static_cast<int32_t>(
        FirstDraw(GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed)) * 1000.0f);
    m_nMeshAsset = ResolveCutoutMesh(pModel != nullptr ? pModel->GetAssets() : nullptr, m_nMaterial,
                                     nMeshChoice, nRunning);
    if (m_nMeshAsset < 1)
        m_nMeshAsset = -3;

    bool bFallen = false;
    bool bGone = false;
    m_fSeasonValue = ComputeLeafSeason(bFallen, bGone);
    // The season of this step alone says whether the leaf has fallen.
    m_uFlags = static_cast<uint8_t>(bFallen ? m_uFlags | eFlagFallen : m_uFlags & ~eFlagFallen);
    if (bGone)
    {
        m_bValidPosition = false;
        m_sLod.Reset();
    }
    m_vParentColor = EyeVec3();

    if (m_bValidPosition && !PlaceLeaf(m_mFrame, m_fSeasonValue, m_vGroundNormal))
    {
        m_bValidPosition = false;
        m_sLod.Reset();
    }
    if (m_bValidPosition)
    {
        m_sLod.m_bRemoved = false;
        BuildLeafMesh(m_nMeshAsset, m_sLod, 0.0f, m_mFrame);
        // Accurate test: the built leaf's edges against the geometry forces.
        if (GetValueChoice(eGeometryKillAction) == 2 && CrossesGeometryForce())
        {
            m_sLod.Reset();
            m_bValidPosition = false;
        }
        UpdateBounds();
    }
    m_bTakenByGeometry = bPlaced && !m_bValidPosition;
    // A leaf this step took away or brought back has its children placed again in this same update (a
    // leaf that is not there places none), as its placement would have them.
    if (m_bValidPosition != bWasThere)
        m_bNeedsChildren = true;
    // A leaf that was not placed claims no skin.
    m_bHasSkin = m_bValidPosition && m_sLod.m_cFront.m_uiNumVertices > 0;
    if (m_pGrowth)
        m_pGrowth->m_bMayGrow = IsSelectable(false);
}

float CLeafMeshNode::ComputeLeafSeason(bool& rbFallen, bool& rbGone)
{
    CTreeModel* pModel = GetTreeModel();
    const float fSeason = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    const bool bShowDropped = pModel != nullptr && pModel->m_sTimelineData.m_bSeasonShowDroppedLeaves;
    float a = GetValueFloat(eSeasonStartOffset) + GetChainOffset();
    a += GetSeasonLightShift();
    const float fValue = std::clamp(GetValueFloat(eSeasonTimeScale) * fSeason + a, 0.0f, 1.0f);
    const float fDrop = GetValueFloat(eSeasonDropTime);
    if (fDrop < fValue)
        rbFallen = true;
    rbGone = fValue > fDrop + GetValueFloat(eSeasonGroundDuration);
    if (rbFallen && !bShowDropped)
        rbGone = true;
    return fValue;
}

SNodeSeasonState CLeafMeshNode::GetSeasonState()
{
    bool bFallen = false;
    bool bGone = false;
    SNodeSeasonState sState;
    sState.m_fSeasonPosition = ComputeLeafSeason(bFallen, bGone);
    sState.m_bBlownAway = bGone;
    return sState;
}

bool CLeafMeshNode::CountsAsPlaced()
{
    return m_bValidPosition && !m_bGrowthHidden;
}

bool CLeafMeshNode::CrossesGeometryForce()
{
    const bool bAny = std::any_of(m_vForces.begin(), m_vForces.end(),
                                  [this](const SNodeForce& r) {
                                      return r.m_pForce != nullptr && r.IsActive(this, false) &&
                                             r.GetForceType() == c_nGeometryForce;
                                  });
    const CSkin& rSkin = m_sLod.m_cFront;
    if (!bAny || rSkin.m_uiNumIndices < 3)
        return false;
    const float fLimit = GetValueFloat(eGeometryTolerance) * (m_fLeafSize * 1.01f);
    for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
    {
        const EyeVec3 P0 = rSkin.m_pVertices[rSkin.m_pIndices[t]].m_vPosition;
        const EyeVec3 P1 = rSkin.m_pVertices[rSkin.m_pIndices[t + 1]].m_vPosition;
        const EyeVec3 P2 = rSkin.m_pVertices[rSkin.m_pIndices[t + 2]].m_vPosition;
        EyeVec3 A = P0 - P1;
        EyeVec3 B = P0 - P2;
        EyeVec3 C = P1 - P2;
        const float fA = A.Length();
        const float fB = B.Length();
        const float fC = C.Length();
        if (fA > 0.0f)
            A = A * (1.0f / fA);
        if (fB > 0.0f)
            B = B * (1.0f / fB);
        if (fC > 0.0f)
            C = C * (1.0f / fC);
        // Each edge, from its second corner toward its first: a crossing away from the leaf's base.
        const struct
        {
            const EyeVec3& P;
            const EyeVec3& D;
            float f;
        } aEdges[3] = {{P1, A, fA}, {P2, B, fB}, {P2, C, fC}};
        for (const SNodeForce& rBinding : m_vForces)
        {
            if (rBinding.m_pForce == nullptr || !rBinding.IsActive(this, false) ||
                rBinding.GetForceType() != c_nGeometryForce)
                continue;
            for (const auto& e : aEdges)
            {
                EyeVec3 vHit;
                if (rBinding.m_pForce->IsNearGeometry(e.P, e.D, e.f, 0.0f, false, vHit) &&
                    (vHit - m_vLeafPosition).Length() > fLimit)
                    return true;
            }
        }
    }
    return false;
}

float CLeafMeshNode::GetSeasonLightShift()
{
    return ComputeSeasonLightShift(this, GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent, false);
}

bool CLeafMeshNode::PlaceLeaf(EyeMatrix3& rmatFrame, float fSeasonValue, EyeVec3& rvGroundNormal)
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    m_vLeafPosition = m_vecStart;

    // Size: the node's size, the resolution increase and a share of the parent's length.
    m_fLeafSize = GetValueFloat(eSize) * GetSizeScalar();
    if (const EyeBezierSpline* pIncrease = GetProfileCurve(eSizeIncrease))
        m_fLeafSize *= 1.0f + EvaluateCurve(pIncrease, 0.0f);
    m_fLeafSize += GetValueFloat(ePercentOfParent) * pParent->GetLength();

    // Flip: half of the leaves are mirrored when "Leaves:Flip" is on; a node edit decides alone.
    const int16_t nFlipEdit = m_aNodeValues[eFlip].m_nEditIndex;
    const bool bDraw = FirstDraw(m_uiSeedId * 11u) < 0.5f;
    bool bFlipped = GetValueBool(eFlip) && bDraw;
    if (nFlipEdit >= 0)
    {
        const int32_t nCode = m_aNodeValues[eFlip].GetIntReplace(m_vEdits);
        bFlipped = nCode == 1 ? true : nCode == 2 ? false : bDraw;
    }
    if (bFlipped)
        m_uFlags |= eFlagFlipped;
    rvGroundNormal = EyeVec3(0.0f, 0.0f, 1.0f);

    const bool bFallen = (m_uFlags & eFlagFallen) != 0;
    if (bFallen)
    {
        // Falling onto the ground plane z = 0, spread by the season's fall settings.
        SRandomStream stream = 0;
        ReduceSeed(stream, GetHierarchySeed() * 44u);
        EyeVec3 D(0.0f, 0.0f, -1.0f);
        // Season wind carries the falling leaf.
        for (const SNodeForce& rBinding : m_vForces)
        {
            if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr ||
                rBinding.GetForceType() != c_nSeasonWindForce)
                continue;
            EyeVec3 vPush;
            const EyeVec3 z = m_matStartFrame.GetRow(2);
            rBinding.m_pForce->ApplyForce(0, 0, rBinding.GetStrength(1.0f, this, -1.0f), m_vecStart,
                                          m_matStartFrame, m_vecStart, m_matStartFrame, z, z, vPush, -1);
            D += vPush;
        }
        const float fAngle = (2.0f * NextRandom(stream) - 1.0f) * c_fPi;
        const float h = GetValueFloat(eSeasonSpread) * NextRandom(stream);
        D += EyeVec3(std::cos(fAngle) * h, std::sin(fAngle) * h, 0.0f);
        D.Normalize();
        // The leaf lands on the nearest geometry force below it, or on the ground plane without one.
        const SForceLanding sLanding = FindForceLanding(
            m_vForces,
            [this](const SNodeForce& rBinding) -> CForceObject*
            {
                return rBinding.m_pForce != nullptr && rBinding.IsEnabled(this, false) &&
                               rBinding.GetForceType() == c_nGeometryForce
                           ? rBinding.m_pForce
                           : nullptr;
            },
            m_vLeafPosition, D);
        if (sLanding.m_bGeometry)
        {
            if (!sLanding.m_bHit)
                return false;
            m_vLeafPosition = sLanding.m_vPoint;
            rvGroundNormal = sLanding.m_vNormal;
            if (GetValueFloat(eSeasonSlopeLimit) > sLanding.m_vNormal.z)
                return false;
        }
        else
        {
            if (D.z > -0.5f || m_vLeafPosition.z < 0.0f)
                return false;
            m_vLeafPosition += D * (-m_vLeafPosition.z / D.z);
            m_vLeafPosition.z = 0.0f;
        }
    }

    rmatFrame = m_matStartFrame;
    // Legacy anchor style: a parent with frame records turns the frame of a leaf on one of them.
    if (GetValueChoice(eAnchorStyle) == 0 && m_nAnchorIndex >= 0)
    {
        EyeVec3 vAnchorPoint = m_vecStart;
        pParent->GetMeshAnchorFrame(m_nAnchorIndex, vAnchorPoint, rmatFrame);
    }
    const float fPhi =
        -360.0f * (GetCommonEditFloat(eEditRotation) + m_fAngleStartPercent) / c_fRadiansToDegrees;
    const EyeVec3 vOut =
        m_matStartFrame.GetRow(0) * std::cos(fPhi) + m_matStartFrame.GetRow(1) * std::sin(fPhi);
    rmatFrame.RotateY(90.0f);

    // Side: upright, upside down, or upside down when the leaf's Y row points away from the out direction.
    const bool bUpsideDown = m_nFlip == 0   ? false
                             : m_nFlip == 1 ? true
                                            : rmatFrame.GetRow(1).Dot(vOut) < 0.0f;
    if (bUpsideDown)
    {
        m_uFlags |= eFlagUpsideDown;
        if (m_nAnchorIndex < 0)
            rmatFrame.RotateY(180.0f);
    }
    bool bFacing = bUpsideDown;

    EyeVec3 vAnchor;
    const bool bHasAnchor =
        GetValueFloat(eSensitivityParent) != 0.0f &&
        FindAncestorByDepthFraction(GetValueChoice(eSensitivityAnchor), vAnchor, 0.0f, 0.0f);

    const float fSky = GetValueFloat(eLocalSky);
    const float fFold = GetValueFloat(eLocalFold);
    const float fAlign = m_bAtParentEnd ? 1.0f : GetValueFloat(eLocalAlign);
    const float fFace = GetValueFloat(eLocalFace);
    float fUp = GetValueFloat(eFinalUp);
    float fRight = GetValueFloat(eFinalRight);
    float fOutTurn = GetValueFloat(eFinalOut);
    float fDroop = GetValueFloat(eSeasonDroop);
    if (fDroop != 0.0f)
        fDroop *= GetCurveValue(eSeasonDroop, fSeasonValue);

    EyeVec3 vUnify;
    if (FindAncestorByDepthFraction(GetValueChoice(eLocalUnification), vUnify, 0.0f, 0.0f) &&
        (m_vecStart - vUnify).LengthSquared() > 0.0f)
    {
        const EyeVec3 d = m_vecStart - vUnify;
        const float c = rmatFrame.GetRow(2).Normalized().Dot(d.Normalized());
        if (c < 0.0f)
        {
            rmatFrame.RotateY(180.0f);
            bFacing = !bFacing;
        }
    }

    ApplyLocalOrientation(rmatFrame, fSky, fFold, fAlign, fFace, bFacing, vOut);
    if (!bFallen)
        ApplyParentSensitivity(rmatFrame, GetValueFloat(eSensitivitySky),
                               bHasAnchor ? GetValueFloat(eSensitivityParent) : 0.0f, m_vecStart, vAnchor);
    else
    {
        const float J = GetValueFloat(eSeasonJumble);
        SRandomStream stream = 0;
        ReduceSeed(stream, GetHierarchySeed() * 444u);
        const float j1 = (2.0f * NextRandom(stream) - 1.0f) * J;
        const float j2 = (2.0f * NextRandom(stream) - 1.0f) * J;
        const float j3 = (2.0f * NextRandom(stream) - 1.0f) * J;
        fDroop = 0.0f;
        rmatFrame.RotateY(-90.0f);
        RotateByVectorToVector(rvGroundNormal, rmatFrame.GetRow(2), rmatFrame);
        fUp = j1;
        fOutTurn = j2;
        fRight = j3;
    }
    OrientLeafFrame(rmatFrame, fUp, fRight, fOutTurn, fDroop, bFacing, false);

    // Forces (other than the season's) bend the leaf's Y axis toward their deflection.
    if (!m_vForces.empty())
    {
        const EyeVec3 D = rmatFrame.GetRow(1);
        EyeVec3 S = D;
        for (size_t i = 0; i < m_vForces.size(); ++i)
        {
            const SNodeForce& rBinding = m_vForces[i];
            const int32_t nType = rBinding.GetForceType();
            if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr ||
                nType == c_nSeasonLightForce || nType == c_nSeasonWindForce)
                continue;
            EyeVec3 vDeflection;
            rBinding.m_pForce->ApplyForce(0, 0, rBinding.GetStrength(1.0f, this, -1.0f), m_vecStart,
                                          rmatFrame, m_vecStart, m_matStartFrame, D,
                                          m_matStartFrame.GetRow(1), vDeflection, GetForceBehavior(i));
            S += vDeflection;
        }
        S.Normalize();
        TurnFrameOntoDirection(rmatFrame, D, S);
        rmatFrame.Orthonormalize();
    }

    // Weld: the leaf moves onto its parent's surface along its Y axis.
    bool bWeldColor = false;
    if ((m_uFlags & eFlagWelded) != 0 && !bFallen && !m_bAtParentEnd)
    {
        // The nearest hit on the parent surface's skin, with the surface vertex (and its colour) there.
        CNode* pSurface = pParent->GetSpineOwner();
        const CSkin* pSurfaceSkin = pSurface != nullptr ? pSurface->GetSkin(0, 0) : nullptr;
        EyeVec3 vDirection = rmatFrame.GetRow(1);
        vDirection.Normalize();
        SSkinVertex sHit;
        SSkinVertexExtra sHitExtra;
        if (pSurfaceSkin != nullptr && pSurfaceSkin->m_uiNumIndices > 0 &&
            pSurfaceSkin->IntersectRay(m_vLeafPosition, vDirection, sHit, sHitExtra, false))
        {
            m_vLeafPosition = sHit.m_vPosition;
            const uint32_t c = sHit.m_uiColor;
            m_vParentColor =
                EyeVec3(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
            bWeldColor = true;
        }
        else
        {
            m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagWelded);
            if (!GetValueBool(eKeepFailedWelds))
                return false;
        }
    }

    // Geometry forces remove leaves that grow into them. A fallen leaf rests on the geometry it landed
    // on, so it is not tested.
    bool bKilled = false;
    const EyeVec3 vDown = rmatFrame.GetRow(1) * -1.0f;
    for (const SNodeForce& rBinding : m_vForces)
    {
        EyeVec3 vHit;
        if (!bKilled && !bFallen && rBinding.m_pForce != nullptr && rBinding.IsActive(this, false) &&
            rBinding.GetForceType() == c_nGeometryForce &&
            rBinding.m_pForce->IsNearGeometry(m_vLeafPosition, vDown, 0.1f * m_fLeafSize, 0.0f, false, vHit))
            bKilled = true;
    }
    if (!bKilled && !bFallen && GetValueChoice(eGeometryKillAction) == 1)
    {
        // Quick test: a leaf whose tip reaches the geometry farther from its base than the tolerance.
        const EyeVec3 vTip = m_vLeafPosition + rmatFrame.GetRow(1) * m_fLeafSize;
        const float fLimit = GetValueFloat(eGeometryTolerance) * m_fLeafSize * 1.01f;
        for (const SNodeForce& rBinding : m_vForces)
        {
            EyeVec3 vClosest;
            if (!bKilled && rBinding.m_pForce != nullptr && rBinding.IsActive(this, false) &&
                rBinding.GetForceType() == c_nGeometryForce &&
                rBinding.m_pForce->IsNearGeometry(vTip, vDown, m_fLeafSize, 0.0f, false, vClosest) &&
                (vClosest - m_vLeafPosition).Length() > fLimit)
                bKilled = true;
        }
    }
    if (bKilled)
        return false;

    // The colour of the parent's surface under the leaf, for vertex colours and the Lumberyard wind.
    CTreeModel* pModel = GetTreeModel();
    // Every parent answers through its colour slot at the leaf's place (a card at the leaf's anchor).
    if (!bWeldColor && ((pModel != nullptr && pModel->m_bComputeVertexColors) ||
                        CTreeModel::GetWindMode(GetTreeModel()) == 8))
    {
        // The parent's colour at the leaf's place: a branch along its length, a leaf mesh or card at the
        // anchor.
        m_vParentColor =
            pParent->GetReferencePoint(GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent,
                                       m_nAnchorIndex, m_bAtParentEnd, &m_vLeafPosition);
    }

    m_vLeafPosition -= rmatFrame.GetRow(1) * GetEffectiveSink();

    if (m_pGrowth)
    {
        // The full-grown state that growth playback animates toward.
        SLeafGrowthState& g = *m_pGrowth;
        g.m_mGrownFrame = rmatFrame;
        g.m_mGrownStartFrame = m_matStartFrame;
        g.m_mRelativeFrame = m_matStartFrame.GetInverse().Multiply(rmatFrame);
        g.m_fFullSize = m_fLeafSize;
        const EyeVec3 vWeld = m_vLeafPosition - m_vecStart;
        g.m_fWeldDistance = vWeld.Length();
        g.m_vWeldDirection = g.m_fWeldDistance > 0.0f ? vWeld * (1.0f / g.m_fWeldDistance) : EyeVec3();
        g.m_mGrownFrameInverse = rmatFrame.GetInverse();
    }
    m_mFinalFrame = rmatFrame;
    return true;
}

// ---- Mesh ------------------------------------------------------------------------------------------------

const SMeshInfo* CLeafMeshNode::FindMesh(int32_t nMeshAsset) const
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return nullptr;
    if (nMeshAsset == -3)
        return &pModel->m_sLeafMeshUp;
    CAssets* pAssets = pModel->GetAssets();
    return pAssets != nullptr ? pAssets->GetMeshInfo(nMeshAsset) : nullptr;
}

bool CLeafMeshNode::AreParentGeneratorsHidden() const
{
    CTreeModel* pModel = m_pGenerator != nullptr ? m_pGenerator->GetTreeModel() : nullptr;
    if (pModel == nullptr)
        return true;
    std::vector<CGenerator*> vParents;
    pModel->GetParents(m_pGenerator, vParents);
    return std::all_of(vParents.begin(), vParents.end(),
                       [](CGenerator* pParent) { return pParent == nullptr || pParent->IsHidden(); });
}

int32_t CLeafMeshNode::ChooseMeshLevel(const SMeshInfo* pMesh, bool bLevelSwitch, float x)
{
    const int32_t n = pMesh != nullptr ? static_cast<int32_t>(pMesh->m_vLods.size()) : 0;
    const EyeBezierSpline* pLod = GetProfileCurve(eMeshLod);
    const float b = pLod != nullptr ? EvaluateCurve(pLod, 0.0f) : 1.0f;
    // Without a resolution the level switch hands the leaf to the built-in mesh while nothing it grows
    // on is shown.
    if (b <= 0.0f && bLevelSwitch && AreParentGeneratorsHidden())
        return -2;
    const int32_t c = GetValueInt(eMeshLodOffset);
    auto StepDown = [pMesh](int32_t i)
    {
        while (i >= 1 && pMesh->m_vLods[static_cast<size_t>(i)].m_vVertices.empty())
            --i;
        return std::max(i, 0);
    };
    if (pMesh != nullptr && n != 3)
    {
        int32_t d = static_cast<int32_t>(std::trunc(static_cast<float>(n - 1) * (1.0f - b * x) + 0.5f)) + c;
        d = std::min(d, n - 1);
        if (d <= 0)
            return 0;
        return StepDown(d);
    }
    const int32_t e = static_cast<int32_t>(std::trunc(2.75f - 2.0f * b * x));
    if (pMesh != nullptr && e + c > 0)
        return StepDown(std::min(e + c, 2));
    return std::clamp(e + c, 0, 2);
}

bool CLeafMeshNode::MirrorsMesh() const
{
    // The upside-down leaf without an anchor was turned half about Y; with synchronised orientation its
    // mesh is mirrored as well so that it shows the same side as its upright siblings.
    return (m_uFlags & eFlagFlipped) != 0 ||
           ((m_uFlags & eFlagUpsideDown) != 0 && GetValueChoice(eInitialOrientation) == 1 &&
            m_nAnchorIndex == -1);
}

void CLeafMeshNode::BuildLeafMesh(int32_t nMeshAsset, SLeafMeshLod& rLevel, float x,
                                  const EyeMatrix3& matFrame, const EyeVec3& vMotion)
{
    rLevel.m_cFront.Reset();
    rLevel.m_cBack.Reset();
    // Every build decides the back side anew; a level-0 build also whether it reversed the winding.
    m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagBackSide);
    if (x == 0.0f)
        m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagWindingFixed);
    const SMeshInfo* pMesh = FindMesh(nMeshAsset);
    if (pMesh == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());

    SLeafState s;
    s.m_bQuads = pModel != nullptr && pModel->UseQuadsForMeshes();
    // The leaf sways with its parent where it sits on it (during growth, where the parent has grown to).
    if (CNode* pParent = GetParentNode())
    {
        float fPosition = GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent;
        if ((m_uFlags & eFlagGrowthBuild) != 0)
            fPosition *= pParent->GetOrientationDefaults().m_sGrowth.m_fFraction;
        SBranchWindBlock sBlock;
        int32_t nWindLevel = 0;
        pParent->GetBranchWind(sBlock, fPosition, m_nAnchorIndex, nWindLevel);
        std::copy(std::begin(sBlock.m_afValues), std::end(sBlock.m_afValues), s.m_aBranchWind);
        // Games wind: the weights of the branches owning levels 1 and 2 above the leaf.
        if (nWindMode == 6)
        {
            pParent->GetWindPoint(1, s.m_fWindLevel1);
            pParent->GetWindPoint(2, s.m_fWindLevel2);
        }
    }
    else
    {
        SBranchWind sWind;
        DefaultBranchWind(sWind, CTreeModel::GetWindMode(GetTreeModel()));
        std::copy(std::begin(sWind.m_afWords), std::end(sWind.m_afWords), s.m_aBranchWind);
    }
    // With "Leaves:Fix winding" the leaf takes the asset's own scale factor.
    s.m_fSize = GetValueBool(eFixWinding) ? m_fLeafSize * pMesh->m_fScale : m_fLeafSize;
    s.m_bUseActualSize = GetValueBool(eUseActualSize);
    s.m_vPosition = m_vLeafPosition;

    // Wind weight and cross curve of the active mode's rows; the mesh's wind direction in the leaf frame.
    const int32_t nWeight = nWindMode == 6                    ? eWindGamesWeight
                            : nWindMode == 7                  ? eWindVfxWeight
                            : nWindMode == 8 || nWindMode < 0 ? eWindLumberyardWeight
                                                              : eWindLegacyWeight;
    const int32_t nCross = nWeight + 1;
    s.m_fWindWeight = GetValueFloat(nWeight);
    s.m_pWindWeightCurve = GetProfileCurve(nWeight);
    s.m_pWindWeightProfile = GetEditProfile(nWeight);
    s.m_pWindCrossCurve = GetProfileCurve(nCross);
    s.m_pWindCrossProfile = GetEditProfile(nCross);
    s.m_fWindDirection = QuantizeDirectionKey(matFrame.TransformVector(pMesh->m_vWind).Normalized());
    // The wind's random values of the leaf: two scaled draws and a third of the "Wind:Seed" stream.
    SRandomStream sWindStream = 0;
    ReduceSeed(sWindStream, static_cast<uint32_t>(GetValueInt(eWindSeed)));
    s.m_fRandom1 = 100.0f * NextRandom(sWindStream);
    s.m_fRandom2 = 100.0f * NextRandom(sWindStream);
    s.m_fRandom = NextRandom(sWindStream);

    // Wind lock: a leaf on a leaf mesh may sway with the leaf it sits on (its position, weight and key).
    const bool bLock = nWindMode >= 0 && nWindMode <= 5 ? GetValueBool(eWindLegacyLock)
                       : nWindMode == 6                 ? GetValueBool(eWindGamesLock)
                       : nWindMode == 7                 ? GetValueBool(eWindVfxLock)
                                                        : false;
    if (CLeafMeshNode* pParentLeaf = bLock ? dynamic_cast<CLeafMeshNode*>(GetParentNode()) : nullptr)
    {
        float fLockIndex = -1.0f;
        float fLockKey = s.m_fWindDirection;
        // The lock moves the state's position to the locking leaf's; the offset puts the vertices back
        // around this leaf's own position while the anchor (and so the sway) follows the locking leaf.
        const EyeVec3 vOwnPosition = s.m_vPosition;
        pParentLeaf->GetChildWindLock(m_nAnchorIndex, true, s.m_vPosition, fLockIndex, fLockKey, s.m_fRandom);
        s.m_vPositionOffset = vOwnPosition - s.m_vPosition;
        if (fLockIndex >= 0.0f && nWindMode != 8)
        {
            s.m_fWindWeight = fLockIndex;
            s.m_pWindWeightCurve = nullptr;
            s.m_pWindWeightProfile = nullptr;
            s.m_pWindCrossCurve = nullptr;
            s.m_pWindCrossProfile = nullptr;
            s.m_fWindDirection = fLockKey;
        }
    }

    // Deformation with the season's curl and fold; a fallen leaf flattens.
    float fTwist = GetValueFloat(eDeformTwist);
    float fCurl = GetValueFloat(eDeformCurl);
    float fFold = GetValueFloat(eDeformFold);
    const float fSeasonCurl = GetValueFloat(eSeasonCurl);
    const float fSeasonFold = GetValueFloat(eSeasonFold);
    if (fSeasonCurl != 0.0f || fSeasonFold != 0.0f || fFold != 0.0f || fCurl != 0.0f)
    {
        fCurl += GetCurveValue(eSeasonCurl, m_fSeasonValue) * fSeasonCurl;
        fFold += GetCurveValue(eSeasonFold, m_fSeasonValue) * fSeasonFold;
        if ((m_uFlags & eFlagFallen) != 0)
        {
            const float f = GetValueFloat(eSeasonFlatten);
            fCurl -= fCurl * f;
            fFold -= fFold * f;
            fTwist -= fTwist * f;
        }
    }
    if ((m_uFlags & eFlagGrowthBuild) != 0 && m_pGrowth)
    {
        // A growth step adds the growing leaf's curl and fold, and its speed along the growth curve.
        fCurl += m_pGrowth->m_fCurlTransition;
        fFold += m_pGrowth->m_fFoldTransition;
        if (m_pGrowth->m_bSpeedFromParent)
            s.m_fGrowthSpeed = m_pGrowth->m_fSpeedFromParent;
        else
        {
            const float g = m_pGrowth->m_fFraction;
            float fSlope = 0.0f;
            if (g > 0.001f)
                fSlope =
                    (GetCurveValue(eGrowthSpeedScale, g) - GetCurveValue(eGrowthSpeedScale, g - 0.001f)) /
                    0.001f;
            else if (g < 0.999f)
                fSlope =
                    (GetCurveValue(eGrowthSpeedScale, g + 0.001f) - GetCurveValue(eGrowthSpeedScale, g)) /
                    0.001f;
            const float fLeafRate = pModel != nullptr ? pModel->m_sTimelineData.m_fLeafRate : 0.0f;
            s.m_fGrowthSpeed = GetValueFloat(eGrowthSpeedScale) * fLeafRate * fSlope;
        }
    }
    s.m_vMotion = vMotion;
    s.m_fCurl = fCurl;
    s.m_fFold = fFold;
    s.m_pFoldCurve = GetProfileCurve(eDeformFold);
    s.m_pFoldProfile = GetEditProfile(eDeformFold);
    s.m_fTwist = fTwist;
    s.m_pTwistCurve = GetProfileCurve(eDeformTwist);
    s.m_pTwistProfile = GetEditProfile(eDeformTwist);
    // The noise amount is a fraction of the leaf's size.
    s.m_fNoiseAmount = GetValueFloat(eVertexAmount) * m_fLeafSize;
    s.m_pNoiseCurve = GetProfileCurve(eVertexAmount);
    s.m_pNoiseProfile = GetEditProfile(eVertexAmount);
    s.m_fNoiseFrequency = GetValueFloat(eVertexNoise);
    s.m_nNoiseSeed = GetValueInt(eVertexSeed);
    s.m_vScale = EyeVec3(GetValueFloat(eScaleX), GetValueFloat(eScaleY), GetValueFloat(eScaleZ));
    s.m_bMirror = MirrorsMesh();
    s.m_bCross = GetValueBool(eCross);
    // The leaf's vertices carry half weight for the collision pass.
    s.m_fCollisionWeight = 0.5f;
    s.m_pNode = this;

    const bool bVertexColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    if (bVertexColors)
    {
        const int32_t aStyles[3] = {eColorRedStyle, eColorGreenStyle, eColorBlueStyle};
        const int32_t aValues[3] = {eColorRedValue, eColorGreenValue, eColorBlueValue};
        const float afParent[3] = {m_vParentColor.x, m_vParentColor.y, m_vParentColor.z};
        float afOffset[3];
        float afValue[3];
        for (int c = 0; c < 3; ++c)
        {
            afOffset[c] = GetValueInt(aStyles[c]) == 1 ? afParent[c] : 0.0f;
            afValue[c] = GetValueFloat(aValues[c]);
            s.m_pColorCurves[c] = GetProfileCurve(aValues[c]);
            s.m_pColorProfiles[c] = GetEditProfile(aValues[c]);
        }
        s.m_vParentColor = EyeVec3(afOffset[0], afOffset[1], afOffset[2]);
        s.m_vColorValue = EyeVec3(afValue[0], afValue[1], afValue[2]);
        s.m_fAssetColorContribution = GetValueFloat(eColorContribution);
        s.m_bAddAssetColor = GetValueChoice(eColorAssetStyle) == 1;
        s.m_pContributionCurve = GetProfileCurve(eColorContribution);
        s.m_pContributionProfile = GetEditProfile(eColorContribution);
    }
    else
        s.m_vParentColor = m_vParentColor;

    int32_t nLevel = ChooseMeshLevel(pMesh, pMesh != nullptr && pMesh->m_bDraftIsSimple,
                                     GetCurveValue(eDynamicLodMeshIndex, x));
    bool bBuiltIn = nMeshAsset == -3;
    if (nLevel == -2)
    {
        pMesh = FindMesh(-3);
        nLevel = 0;
        bBuiltIn = true;
    }
    if (pMesh == nullptr || nLevel < 0 || nLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return;
    rLevel.m_nMeshLevel = nLevel;
    // The built-in leaf is a unit quad: it takes the shape of the material's texture.
    if (bBuiltIn && pModel != nullptr && pModel->GetAssets() != nullptr)
        s.m_vScale.x *= pModel->GetAssets()->GetMaterialAspect(m_nMaterial, -10);
    const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];

    CSkin& rFront = rLevel.m_cFront;
    rFront.ResizeVertices(static_cast<uint32_t>(rData.m_vVertices.size()));
    rFront.ResizeTriangleIndices(static_cast<uint32_t>(rData.m_vIndices.size()));
    std::copy(rData.m_vIndices.begin(), rData.m_vIndices.end(), rFront.m_pIndices);
    if (pModel != nullptr && pModel->UseQuadsForMeshes() && !rData.m_vQuadIndices.empty())
    {
        rFront.ResizeQuadIndices(static_cast<uint32_t>(rData.m_vQuadIndices.size()));
        std::copy(rData.m_vQuadIndices.begin(), rData.m_vQuadIndices.end(), rFront.m_pQuadIndices);
    }
    else
        rFront.ClearQuadIndices(true);
    if ((m_uFlags & eFlagFlipped) != 0)
        rFront.FlipWinding();
    rFront.m_vAnchor = EyeVec3();
    rFront.m_bKeepVertexAnchors = true;
    InstanceLeafMesh(*pMesh, 0, rFront, nLevel, matFrame, s, bVertexColors, nWindMode);
    ApplyLighting(rFront, rData);

    if (GetValueBool(eFixWinding))
    {
        bool bFlipped = false;
        rFront.FixTriangleWinding(true, &bFlipped, 0, rFront.m_uiNumIndices);
        if (x == 0.0f && bFlipped)
            m_uFlags |= eFlagWindingFixed;
    }

    // Back side of a material that has one.
    float fSpacing = 0.0f;
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    m_nBackMaterial = pAssets != nullptr ? pAssets->GetBackMaterial(m_nMaterial, fSpacing) : -1;
    if (m_nBackMaterial > 0)
    {
        m_uFlags |= eFlagBackSide;
        rLevel.m_cBack.MakeBackside(rFront, fSpacing);
    }

    // A fallen leaf rests on its lowest point.
    if ((m_uFlags & eFlagFallen) != 0 && rFront.m_uiNumVertices > 0)
    {
        uint32_t uiLowest = 0;
        float fBest = -FLT_MAX;
        const EyeVec3 vDown = m_vGroundNormal * -1.0f;
        for (uint32_t i = 0; i < rFront.m_uiNumVertices; ++i)
        {
            const float d = rFront.m_pVertices[i].m_vPosition.Dot(vDown);
            if (d > fBest)
            {
                fBest = d;
                uiLowest = i;
            }
        }
        const EyeVec3 vShift = m_vLeafPosition - rFront.m_pVertices[uiLowest].m_vPosition;
        for (uint32_t i = 0; i < rFront.m_uiNumVertices; ++i)
        {
            rFront.m_pVertices[i].m_vPosition += vShift;
            rFront.m_pVertices[i].m_vAnchor += vShift;
        }
    }

    ApplyVertexEdits(rLevel);
}

void CLeafMeshNode::ApplyVertexEdits(SLeafMeshLod& rLevel)
{
    int32_t nLod = -1;
    if (&rLevel == &m_sLod)
        nLod = 0;
    for (size_t i = 0; nLod < 0 && i < m_vExtraLods.size(); ++i)
        if (m_vExtraLods[i].get() == &rLevel)
            nLod = static_cast<int32_t>(i) + 1;
    if (nLod < 0)
        return;
    for (int32_t nSide = 0; nSide < 2; ++nSide)
    {
        SVertexEdits* pEdits = GetMeshEdits(nSide, nLod, false);
        if (pEdits == nullptr)
            continue;
        CSkin* pSkin = nSide == 0 ? &rLevel.m_cFront : &rLevel.m_cBack;
        // A mesh whose vertex count changed under the edits resets them (the undo step keeps them).
        if (g_sVertexEditServices.m_pfnBindToMesh != nullptr &&
            g_sVertexEditServices.m_pfnBindToMesh(*pEdits, this, pSkin, nSide, nLod))
            AddMessage(102);
        if (g_sVertexEditServices.m_pfnApplyMoves != nullptr)
            g_sVertexEditServices.m_pfnApplyMoves(*pEdits);
        if (g_sVertexEditServices.m_pfnApplyRotations != nullptr)
            g_sVertexEditServices.m_pfnApplyRotations(*pEdits);
    }
}

void CLeafMeshNode::ApplyLighting(CSkin& rSkin, const SMeshData& rLevel)
{
    const uint32_t n = rSkin.m_uiNumVertices;
    const float fSmooth = GetValueFloat(eLightingSmooth);
    if (fSmooth != 0.0f)
        rSkin.RecomputeNormals(fSmooth, MirrorsMesh());
    const float fParentPuff = GetValueFloat(eLightingParentPuffiness);
    EyeVec3 vAnchor;
    if (fParentPuff > 0.0f && FindAncestorByDepthFraction(GetValueChoice(eLightingPuffinessAnchor), vAnchor,
                                                          GetValueFloat(eLightingShiftPosition),
                                                          GetValueFloat(eLightingShiftAmount)))
        PuffNormalsFromPoint(fParentPuff, m_vLeafPosition, vAnchor, m_fLeafSize, rSkin, 0, n);
    const float fPuff = GetValueFloat(eLightingPuffiness);
    if (fPuff > 0.0f)
        PuffNormalsFromCenter(fPuff, rSkin, 0, n);
    const float fUnify = GetValueFloat(eLightingUnify);
    if (fUnify > 0.0f)
        UnifyNormals(fUnify, rSkin, 0, n);
    const float fUp = GetValueFloat(eLightingAdjustUp);
    const float fRight = GetValueFloat(eLightingAdjustRight);
    const float fOut = GetValueFloat(eLightingAdjustOut);
    if (fUp != 0.0f || fRight != 0.0f || fOut != 0.0f)
    {
        EyeMatrix3 m;
        m.RotateX(fUp * 180.0f);
        const float fSign = (m_uFlags & eFlagUpsideDown) != 0 ? -1.0f : 1.0f;
        m.RotateZ(fSign * fOut * 180.0f);
        m.RotateY(-fSign * fRight * 180.0f);
        for (uint32_t i = 0; i < n; ++i)
        {
            SSkinVertex& v = rSkin.m_pVertices[i];
            v.m_vNormal = m.TransformVector(v.m_vNormal);
            v.m_vBinormal = m.TransformVector(v.m_vBinormal);
            v.m_vTangent = m.TransformVector(v.m_vTangent);
        }
    }
    // World up: each vertex turns toward (0, 0, 1) by its share of the curve over the mesh's vertex weights.
    const float fWorldUp = GetValueFloat(eLightingWorldUp);
    if (fWorldUp != 0.0f)
    {
        const bool bWeights = rLevel.m_vVertexRadii.size() >= n;
        std::vector<float> vFractions(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float w = bWeights ? rLevel.m_vVertexRadii[i] : 0.0f;
            vFractions[i] = fWorldUp * GetCurveValue(eLightingWorldUp, std::min(std::max(w, 0.0f), 1.0f));
        }
        TurnNormalsTowardWorldUp(vFractions.data(), rSkin, 0, n);
    }
}

void CLeafMeshNode::UpdateBounds()
{
    EyeBounds cBox;
    if (m_nMeshAsset == 0)
    {
        const float r = 0.5f * std::sqrt(2.0f * m_fLeafSize * m_fLeafSize);
        cBox = EyeBounds(EyeVec3(-r, -r, -r), EyeVec3(r, r, r));
    }
    else
    {
        const SMeshInfo* pMesh = FindMesh(m_nMeshAsset);
        if (pMesh != nullptr && !pMesh->m_vLods.empty() && IsUsableBox(pMesh->m_vLods[0].m_cExtents) &&
            !pMesh->m_vLods[0].m_vIndices.empty())
        {
            const EyeBounds& rExtents = pMesh->m_vLods[0].m_cExtents;
            const float r = std::max(rExtents.vMax.Length(), rExtents.vMin.Length()) * m_fLeafSize;
            cBox = EyeBounds(EyeVec3(-r, -r, -r), EyeVec3(r, r, r));
        }
        else
            cBox = EyeBounds(EyeVec3(), EyeVec3());
    }
    SetBoundingBox(EyeBounds(cBox.vMin + m_vLeafPosition, cBox.vMax + m_vLeafPosition));
}

void CLeafMeshNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                                          float& rfLeafExtent)
{
    if (!m_bValidPosition || m_bDeleted || m_bCulled)
        return;
    const EyeBounds cBox = GetBoundingBox();
    if (cBox.IsValid())
    {
        const EyeVec3 vSize = cBox.GetSize();
        rfLeafExtent = std::max(rfLeafExtent, std::max(vSize.x, std::max(vSize.y, vSize.z)));
    }
    CNode::AccumulateTreeExtents(afSum, rnCount, afExtents, rfLeafExtent);
}
