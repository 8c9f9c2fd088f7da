// Building a fin: placement on the parent, the material and mesh of the season, the flip, and the level
// builder that deforms the mesh in the fin's own space (scale, noise, fold, curl) and lays every vertex
// onto the parent's surface around the fin's place.

#include "generators/fin/FinNode.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "generators/common/LeafPuffiness.h"
#include "model/geometry/GradientNoise.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr float c_fPi = 3.14159265f;
constexpr float c_fDegrees = 57.295776f;

float FirstDraw(uint32_t uiSeed)
{
    SRandomStream stream = 0;
    ReduceSeed(stream, uiSeed);
    return NextRandom(stream);
}

EyeVec3 Unit(const EyeVec3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

// Turns about the axes, in degrees, right-handed.
EyeVec3 TurnX(const EyeVec3& v, float fDegrees)
{
    const float c = std::cos(fDegrees / c_fDegrees);
    const float s = std::sin(fDegrees / c_fDegrees);
    return EyeVec3(v.x, c * v.y - s * v.z, s * v.y + c * v.z);
}

EyeVec3 TurnY(const EyeVec3& v, float fDegrees)
{
    const float c = std::cos(fDegrees / c_fDegrees);
    const float s = std::sin(fDegrees / c_fDegrees);
    return EyeVec3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
}

bool IsUsableBox(const EyeBounds& cBox)
{
    const EyeVec3 a = cBox.vMin;
    const EyeVec3 b = cBox.vMax;
    for (float f : {a.x, a.y, a.z, b.x, b.y, b.z})
        if (!(std::fabs(f) < FLT_MAX))
            return false;
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}

// A flat plate across x in [-0.5, 0.5] and along y in [0, 1], facing +z, with nColumns x nRows vertices.
void FillPlate(SMeshData& rLevel, int nColumns, int nRows)
{
    rLevel.m_cExtents.SetEmpty();
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nColumns; ++c)
        {
            SMeshVertex v;
            const float u = static_cast<float>(c) / static_cast<float>(nColumns - 1);
            const float t = static_cast<float>(r) / static_cast<float>(nRows - 1);
            v.m_vPosition = EyeVec3(u - 0.5f, t, 0.0f);
            v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            v.m_vTexCoords = EyeVec2(u, t);
            v.m_vTexCoords2 = v.m_vTexCoords;
            rLevel.m_vVertices.push_back(v);
            rLevel.m_vVertexRadii.push_back(t);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    for (int r = 0; r + 1 < nRows; ++r)
        for (int c = 0; c + 1 < nColumns; ++c)
        {
            const uint32_t a = static_cast<uint32_t>(r * nColumns + c);
            const uint32_t n = static_cast<uint32_t>(nColumns);
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
            rLevel.m_vQuadIndices.insert(rLevel.m_vQuadIndices.end(), {a, a + 1, a + n + 1, a + n});
        }
    rLevel.m_cOrigExtents = rLevel.m_cExtents;
}

// The built-in fin mesh for fins without a mesh asset: a plate in three levels of detail.
const SMeshInfo& BuiltInFinMesh()
{
    static const SMeshInfo s_sMesh = []
    {
        SMeshInfo sMesh;
        sMesh.m_vLods.resize(3);
        FillPlate(sMesh.m_vLods[0], 5, 5);
        FillPlate(sMesh.m_vLods[1], 3, 3);
        FillPlate(sMesh.m_vLods[2], 2, 2);
        return sMesh;
    }();
    return s_sMesh;
}
} // namespace

// ---- Compute pass -------------------------------------------------------------------------------------

void CFinNode::Compute()
{
    ComputeWithRecordEffects();
}

void CFinNode::ComputeNode()
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->m_sTimelineData.m_bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SFinGrowthState>();
    m_bValidPosition = false;
    m_bTakenByGeometry = false;
    m_bHasSkin = false;
    m_bGrowthBuild = false;
    m_bGrowthHidden = false;
    m_vLowerLevels.clear();
    if (!m_pStartFrame)
        m_pStartFrame = std::make_unique<SSpineAttachment>();
    if (!ComputeStartFrame(m_pStartFrame.get()))
    {
        m_bValidPosition = false;
        m_sLevel0.m_cSkin.Reset();
        return;
    }
    if (m_pGrowth)
    {
        m_pGrowth->m_fPosition = m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition);
        m_pGrowth->m_fRotation = m_fAngleStartPercent;
        m_pGrowth->m_vNodePosition = m_vecStart;
    }
    m_vAttachPoint = m_vecStart;
}

void CFinNode::ComputeGeometry()
{
    m_bHasSkin = false;
    if (m_bTakenByGeometry)
        m_bValidPosition = true;
    const bool bPlaced = m_bValidPosition;
    // A rebuild starts from the place on the parent, as the compute does: a build that fails leaves the
    // node there, not at the middle of the fin it had before.
    if (bPlaced)
        m_vecStart = m_vAttachPoint;
    // A rebuilt fin is whole again: the next leaf-collision pass decides anew.
    m_bCulled = false;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;

    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(m_aDerived[eType], this, eType, m_vEdits, 0, nMaterial, nMesh, true);
    m_nSecondaryValue = nMesh;
    nMesh = ResolveIntOverride(nMesh, m_nAltOffset);
    if (nMesh != 0 && nMesh != c_nBuiltInMesh && nMesh != -1 && pAssets != nullptr)
    {
        const float fDraw = FirstDraw(GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed));
        nMesh = pAssets->ResolveCutoutMesh(nMaterial, nMesh, static_cast<int32_t>(fDraw * 1000.0f));
    }
    if (nMesh <= 0)
        nMesh = c_nBuiltInMesh;
    m_nMaterialId = nMaterial;
    m_nMeshId = nMesh;
    if (nMaterial == -9)
    {
        // The season took the fin away.
        m_bValidPosition = false;
        m_sLevel0.m_cSkin.Reset();
    }
    if (m_nRememberedMaterial == -4)
        m_nRememberedMaterial = nMaterial;

    const float fSeason = GetSeasonState().m_fSeasonPosition;
    if (m_pGrowth)
        m_pGrowth->m_fSeasonPosition = fSeason;

    if (m_bValidPosition)
    {
        // The flip: the generator's switch picks a random side; the node's three-way edit says "True" (1)
        // or "False" (2), anything else picks the random side.
        const bool bRandomFlip = FirstDraw(m_uiSeedId * 11u) < 0.5f;
        if (m_aDerived[eFlip].m_nEditIndex < 0)
            m_bFlipped = m_aDerived[eFlip].GetRawBool() && bRandomFlip;
        else
        {
            uint32_t uiWord = 0;
            const int32_t nCode = static_cast<int32_t>(m_aDerived[eFlip].GetEditOffset(uiWord, m_vEdits));
            m_bFlipped = nCode == 1 ? true : nCode == 2 ? false : bRandomFlip;
        }
        m_sLevel0.m_bSkipped = false;
        BuildFinSkin(m_nMeshId, m_sLevel0.m_cSkin, 0, 0.0f, fSeason);
    }
    m_bHasSkin = m_bValidPosition;
    m_bTakenByGeometry = bPlaced && !m_bValidPosition;
    // The node's own state: its ancestors are marked shown only after the pass, and the playback checks
    // the parent itself.
    if (m_pGrowth)
        m_pGrowth->m_bSelectable = IsSelectable(false);
}

// ---- Meshes and mesh levels ------------------------------------------------------------------------------

const SMeshInfo* CFinNode::FindMesh(int32_t nMeshId) const
{
    if (nMeshId == c_nBuiltInMesh)
        return &BuiltInFinMesh();
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    return pAssets != nullptr ? pAssets->GetMeshInfo(nMeshId) : nullptr;
}

int32_t CFinNode::ChooseFinMeshLevel(int32_t nLevels, float c, float p, int32_t k, bool bChildrenHidden)
{
    if (nLevels < 1)
        return -2;
    // Three levels (the usual fin mesh) take the built-in mesh at no resolution whatever the children;
    // other counts only while every child generator is hidden.
    if (c <= 0.0f && (nLevels == 3 || bChildrenHidden))
        return -2;
    // One rule for every level count: p falls from 1 (full detail) to 0 (the lowest); scaled by the
    // resolution it runs from level 0 to the last level, then the node's offset shifts it.
    const int32_t nLast = nLevels - 1;
    const float fCoarse = std::clamp(c, 0.0f, 1.0f) * (1.0f - std::clamp(p, 0.0f, 1.0f));
    const int32_t nIndex = static_cast<int32_t>(fCoarse * static_cast<float>(nLast) + 0.25f) + k;
    return std::clamp(nIndex, 0, nLast);
}

int32_t CFinNode::ChooseFinMeshLod(const SMeshInfo* pMesh, float p) const
{
    const bool bChildrenHidden = m_pGenerator == nullptr || m_pGenerator->m_bChildrenHidden;
    const float c = GetValueFloat(eMeshLod) * GetCurveValue(eMeshLod, 0.0f);
    const int32_t k = std::clamp(GetValueInt(eMeshLodOffset), 0, 2);
    const int32_t nLevels = pMesh != nullptr ? static_cast<int32_t>(pMesh->m_vLods.size()) : 3;
    int32_t nLevel = ChooseFinMeshLevel(nLevels, c, p, k, bChildrenHidden);
    // A level without vertices gives way to the next finer one.
    if (pMesh != nullptr)
        while (nLevel > 0 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
            --nLevel;
    return nLevel;
}

// ---- Level build
// -------------------------------------------------------------------------------------------

void CFinNode::FillVertexParams(SFinVertexParams& P, float fSeason)
{
    CTreeModel* pModel = GetTreeModel();
    P.m_fSize = GetValueFloat(eSize);
    P.m_bUseQuads = pModel != nullptr && pModel->UseQuadsForMeshes();
    P.m_fAlong = m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition);
    P.m_fAround = m_fAngleStartPercent + GetCommonEditFloat(eEditRotation);
    P.m_fStartAngle = GetValueFloat(eStartAngle);
    P.m_fRoll = GetValueFloat(eRoll);
    P.m_nNoiseSeed = GetValueInt(eVertexSeed);
    P.m_fNoiseAmount = GetValueFloat(eVertexAmount);
    P.m_fNoiseFrequency = GetValueFloat(eVertexNoise);
    P.m_fCurl = GetValueFloat(eCurl);
    P.m_fFold = GetValueFloat(eFold);
    P.m_bFlip = m_bFlipped;
    const int32_t nStyle = m_aDerived[eOrientationStyle].GetChoice(m_vEdits, false);
    P.m_bPeeling = nStyle != 0;
    P.m_bPeelingUp =
        nStyle == 1 ||
        (nStyle == 3 && FirstDraw(static_cast<uint32_t>(static_cast<float>(m_uiSeedId) * 17.6f)) < 0.5f);
    P.m_vScale = EyeVec3(GetValueFloat(eScaleX), GetValueFloat(eScaleY), GetValueFloat(eScaleZ));
    if (m_nMeshId == c_nBuiltInMesh && pModel != nullptr && pModel->GetAssets() != nullptr)
        P.m_vScale.x *= pModel->GetAssets()->GetMaterialAspect(m_nMaterialId, -10);
    SBranchWindBlock sBlock;
    int32_t nWindLevel = 0;
    if (CNode* pParent = GetParentNode())
        pParent->GetBranchWind(sBlock, P.m_fAlong, -1, nWindLevel);
    static_assert(sizeof(sBlock.m_afValues) == sizeof(P.m_sBranchWind.m_afWords));
    std::memcpy(P.m_sBranchWind.m_afWords, sBlock.m_afValues, sizeof(sBlock.m_afValues));
    P.m_fRippleScale = GetValueFloat(eRippleScale);
    P.m_fMatchSurface = GetValueFloat(eMatchSurface);
    P.m_fFinRandom = FirstDraw(static_cast<uint32_t>(GetValueInt(eVertexSeed)) + 47u * GetHierarchySeed());
    P.m_nWindMode = CTreeModel::GetWindMode(pModel);
    P.m_bVertexColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    if (P.m_bVertexColors)
    {
        const int32_t anStyles[3] = {eRedStyle, eGreenStyle, eBlueStyle};
        const int32_t anValues[3] = {eRedValue, eGreenValue, eBlueValue};
        for (int c = 0; c < 3; ++c)
        {
            P.m_abOffsetFromParent[c] = m_aDerived[anStyles[c]].GetChoice(m_vEdits, false) == 1;
            P.m_afColor[c] = GetValueFloat(anValues[c]);
        }
        P.m_fMeshContribution = GetValueFloat(eMeshContribution);
    }
    // The season bends the fin.
    const float fSeasonCurl = GetValueFloat(eSeasonCurl);
    const float fSeasonFold = GetValueFloat(eSeasonFold);
    if (fSeasonCurl != 0.0f || fSeasonFold != 0.0f)
    {
        P.m_fCurl += fSeasonCurl * GetCurveValue(eSeasonCurl, fSeason);
        P.m_fFold += fSeasonFold * GetCurveValue(eSeasonFold, fSeason);
    }
    if (m_bGrowthBuild && m_pGrowth)
    {
        const float g = m_pGrowth->m_fGrowthFraction;
        P.m_fAlong = m_pGrowth->m_fGrowthPosition;
        P.m_fSize *= GetCurveValue(eGrowthSize, g);
        const float X = GetValueFloat(eGrowthOrientation) + m_pGrowth->m_fFinalStartAngle;
        P.m_fStartAngle = X + (P.m_fStartAngle - X) * GetCurveValue(eGrowthOrientation, g);
        P.m_fCurl += m_pGrowth->m_fTransitionCurl;
        P.m_fFold += m_pGrowth->m_fTransitionFold;
        P.m_vGrowthPoint = m_pGrowth->m_vGrowthPoint;
        const float fLeafRate = pModel != nullptr ? pModel->m_sTimelineData.m_fLeafRate : 1.0f;
        P.m_fGrowthPush = m_pGrowth->m_bFollowsParent
                              ? m_pGrowth->m_fGrowthPush
                              : fLeafRate * GetValueFloat(eGrowthSpeed) * m_pGrowth->m_fGrowthPush;
        P.m_fGrowthValue = g;
    }
}

void CFinNode::BuildFinSkin(int32_t nMeshId, CSkin& rSkin, int32_t nLod, float x, float s)
{
    rSkin.Reset();
    if (!m_bValidPosition)
        return;
    const SMeshInfo* pMesh = FindMesh(nMeshId);
    CNode* pParent = GetParentNode();
    if (pMesh == nullptr || pParent == nullptr)
        return;
    SFinVertexParams P;
    FillVertexParams(P, s);
    int32_t nLevel = ChooseFinMeshLod(pMesh, GetCurveValue(eLodMeshIndex, x));
    if (nLevel == -2)
    {
        pMesh = &BuiltInFinMesh();
        nLevel = 0;
        CTreeModel* pModel = GetTreeModel();
        if (nMeshId != c_nBuiltInMesh && pModel != nullptr && pModel->GetAssets() != nullptr)
            P.m_vScale.x *= pModel->GetAssets()->GetMaterialAspect(m_nMaterialId, -10);
    }
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= pMesh->m_vLods.size())
        return;
    const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];

    const uint32_t v = static_cast<uint32_t>(rData.m_vVertices.size());
    const uint32_t m = static_cast<uint32_t>(rData.m_vIndices.size());
    const uint32_t q = static_cast<uint32_t>(rData.m_vQuadIndices.size());
    rSkin.SetAnchor(m_vAttachPoint, false);
    rSkin.m_bKeepVertexAnchors = true;
    rSkin.ResizeVertices(v);
    rSkin.ResizeTriangleIndices(m);
    std::copy(rData.m_vIndices.begin(), rData.m_vIndices.end(), rSkin.m_pIndices);
    if (P.m_bUseQuads && q > 0)
    {
        rSkin.ResizeQuadIndices(q);
        std::copy(rData.m_vQuadIndices.begin(), rData.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(true);
    if (m_bFlipped)
        rSkin.FlipWinding();

    float fParentLength = pParent->GetLength();
    const float fParentRadius = std::max(m_fParentRadius, 0.0f);
    if (m_pGrowth && !m_bGrowthBuild)
    {
        m_pGrowth->m_fFinalSize = P.m_fSize;
        m_pGrowth->m_fFinalStartAngle = P.m_fStartAngle;
        m_pGrowth->m_fFinalRoll = P.m_fRoll;
        m_pGrowth->m_fParentRadius = fParentRadius;
        m_pGrowth->m_fParentLength = fParentLength;
    }
    else if (m_pGrowth && m_bGrowthBuild)
        fParentLength = pParent->GetOrientationDefaults().m_sGrowth.m_fFraction * m_pGrowth->m_fParentLength;

    EyeBounds cBounds;
    if (BuildFinVertices(rData, pParent, fParentRadius, fParentLength, rSkin, nLod, P, cBounds))
    {
        AddMessage(56);
        rSkin.Reset();
        if (nLod == 0)
            m_bValidPosition = false;
        return;
    }
    if (nLod == 0 && IsUsableBox(cBounds))
    {
        // The node stands at the middle of its fin; an empty build leaves it where it was.
        m_vecStart = (cBounds.vMin + cBounds.vMax) * 0.5f;
        SetBoundingBox(cBounds);
    }
    const float fPuffiness = GetValueFloat(ePuffiness);
    if (fPuffiness > 0.0f && rSkin.m_uiNumVertices > 0)
        PuffNormalsFromCenter(fPuffiness, rSkin, 0, rSkin.m_uiNumVertices);
    if (SVertexEdits* pEdits = GetMeshEdits(0, nLod, true))
    {
        if (pEdits->BindToMesh(this, &rSkin, 0, static_cast<uint32_t>(nLod)))
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}

EyeVec3 CFinNode::CurlFinPoint(const EyeVec3& p, float d, float C, float& rfBendX)
{
    rfBendX = 0.0f;
    if (C == 0.0f)
        return p;
    const float s = p.y > 0.0f ? 1.0f : -1.0f;
    const float Lc = 1.0f / (2.0f * c_fPi * C);
    const float theta = 2.0f * c_fPi * C * std::fabs(p.y);
    const EyeVec3 vArc(p.x, s * Lc * std::sin(theta), Lc * (1.0f - std::cos(theta)));
    const float fTurn = s * theta * c_fDegrees - 45.0f * C;
    const EyeVec3 vThick = TurnX(EyeVec3(0.0f, 0.0f, p.z), fTurn);
    // The curl takes hold with the distance from the base, fully from one unit on: a longer mesh rolls
    // up on the circle instead of being thrown past it.
    const float w = std::min(std::fabs(d), 1.0f);
    rfBendX = fTurn * w;
    return p + (vArc + vThick - p) * w;
}

bool CFinNode::CastOntoParent(CNode* pParent, int32_t nLod, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                              float fAccept, SSkinVertex& rHit, SSkinVertexExtra& rHitExtra) const
{
    // A lower level sits on the parent's surface of the same level, so that a coarser branch does not
    // swallow or float its fins; the full level (and a parent without that level) uses the parent's
    // own query from where the fin stands.
    if (nLod > 0)
    {
        const CSkin* pLevel = pParent->GetSkin(nLod, 0);
        float fDistance = 0.0f;
        if (pLevel != nullptr && pLevel->m_pVertices != nullptr && pLevel->m_uiNumIndices > 0 &&
            pLevel->IntersectRayFrom(vOrigin, vDirection, rHit, rHitExtra, fDistance, 0.0f, 0u,
                                     pLevel->m_bAnchorOffset, false, 2.0f))
            return true;
    }
    const int32_t nHint = m_pStartFrame != nullptr ? m_pStartFrame->m_nIndex : -1;
    const float fHintDistance = m_pStartFrame != nullptr ? m_pStartFrame->m_fDistance : 0.0f;
    return pParent->IntersectRay(vOrigin, vDirection, rHit, rHitExtra, fAccept, nHint, fHintDistance);
}

bool CFinNode::BuildFinVertices(const SMeshData& rMesh, CNode* pParent, float r, float L, CSkin& rSkin,
                                int32_t nLod, const SFinVertexParams& P, EyeBounds& rBounds)
{
    rBounds.SetEmpty();
    const float h = P.m_fSize * 0.5f;
    const float fAlongScale = L > 0.0f ? 2.0f * c_fPi * r * 1.18f / L : 1.0f;
    const float fHeightScale = 2.0f * c_fPi * r * h;
    const float fRoll = P.m_fRoll * 180.0f;
    const float fCosZ = std::cos(fRoll / c_fDegrees);
    const float fSinZ = std::sin(fRoll / c_fDegrees);
    // The fin's orientation: peeling bark lies on the surface (turned about x by a quarter less), its
    // free end down the parent; a protrusion stands out of it. Peeling up turns the lying fin half round
    // about the surface normal, so that its free end points up the parent and its face still outward.
    auto Orient = [&P](EyeVec3 v)
    {
        if (P.m_bPeeling)
        {
            v = TurnX(v, P.m_fStartAngle * 180.0f - 90.0f);
            return P.m_bPeelingUp ? TurnY(v, 180.0f) : v;
        }
        return TurnX(v, P.m_fStartAngle * 180.0f);
    };
    const uint32_t n = static_cast<uint32_t>(rMesh.m_vVertices.size());
    if (n == 0)
        return false;

    CGradientNoise cNoise;
    const bool bNoise = P.m_fNoiseAmount != 0.0f;
    if (bNoise)
    {
        cNoise.m_nSeed = P.m_nNoiseSeed;
        cNoise.m_fFrequency = 1.304f;
        cNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
        cNoise.m_eRotationType3D = CGradientNoise::ROTATION_NONE;
        cNoise.m_eFractalType = CGradientNoise::FRACTAL_FBM;
        cNoise.m_nOctaves = 2;
        cNoise.m_fLacunarity = 2.0f;
        cNoise.m_fGain = 0.5f;
        cNoise.UpdateTransformType3D();
    }
    const bool bRadii = rMesh.m_vVertexRadii.size() == n;
    const float F = P.m_fFold;
    const float C = P.m_fCurl;
    const int nWindMode = P.m_nWindMode;
    bool bFailed = false;
    for (uint32_t i = 0; i < n && !bFailed; ++i)
    {
        const SMeshVertex& V = rMesh.m_vVertices[i];
        const float fParam = bRadii ? rMesh.m_vVertexRadii[i] : 0.0f;
        EyeVec3 p = V.m_vPosition;
        const float d = std::fabs(p.y);
        EyeVec3 vTangent = V.m_vTangent;
        if (P.m_bFlip)
        {
            p.x = -p.x;
            vTangent.x = -vTangent.x;
        }
        p = EyeVec3(p.x * P.m_vScale.x, p.y * P.m_vScale.y, p.z * P.m_vScale.z);
        if (bNoise)
        {
            const float f = P.m_fNoiseFrequency;
            const float fNoise =
                cNoise.GetNoise3D(f * p.x + 1000.0f, f * p.y + 1000.0f, f * p.z + 1000.0f) * 1.4f;
            p += V.m_vNormal * (fNoise * P.m_fNoiseAmount * GetCurveValue(eVertexAmount, fParam));
        }
        // The bend of the vertex frame: a turn about y from the fold, then about x from the curl.
        float fBendY = 0.0f;
        float fBendX = 0.0f;
        if (F != 0.0f)
        {
            const float s = p.x > 0.0f ? 1.0f : -1.0f;
            const float rho = 1.0f / (2.0f * c_fPi * F);
            const float theta = 2.0f * c_fPi * F * std::fabs(p.x);
            const float w = GetCurveValue(eFold, std::fabs(p.x));
            const EyeVec3 vArc(s * rho * std::sin(theta), p.y, rho * (1.0f - std::cos(theta)));
            const float phi = -s * theta * c_fDegrees * w;
            const EyeVec3 vThick = TurnY(EyeVec3(0.0f, 0.0f, (p.x > 0.0f ? 0.95f : 1.0f) * p.z), phi);
            p = p + (vArc + vThick - p) * w;
            fBendY = phi;
        }
        if (C != 0.0f)
            p = CurlFinPoint(p, d, C, fBendX);
        auto Bend = [fBendX, fBendY](const EyeVec3& v) { return TurnX(TurnY(v, fBendY), fBendX); };

        // Surface coordinates around and along the parent, and the height off its surface.
        const EyeVec3 o = Orient(p);
        const float a = -o.x * h;
        const float b = o.z * h;
        const float fHeight = o.y * fHeightScale;
        // The roll turns the footprint about the surface normal the way it turns the vertex frames.
        const float fAround = fCosZ * a - fSinZ * b + P.m_fAround;
        const float fAlong = (fSinZ * a + fCosZ * b) * fAlongScale * P.m_fGrowthValue + P.m_fAlong;

        EyeVec3 vSurface;
        EyeMatrix3 matFrame, matAttach;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        if (!pParent->AttachChild(fAlong, fAround, -1, vSurface, matFrame, matAttach, fPath, fRadius, nullptr,
                                  m_uiSeedId, nullptr, false))
        {
            bFailed = true;
            break;
        }
        const EyeVec3 vNormal = Unit(matFrame.GetRow(1));
        const float fReach = r > 0.0f ? 3.0f * r : 1.0f;
        SSkinVertex sHit;
        SSkinVertexExtra sHitExtra;
        // Any hit before the parent's axis is on the near side: it ends the search, which starts where
        // the fin sits on the parent.
        if (!CastOntoParent(pParent, nLod, vSurface + vNormal * fReach, vNormal * -1.0f, fReach, sHit,
                            sHitExtra))
        {
            bFailed = true;
            break;
        }
        SSkinVertex& rVertex = rSkin.m_pVertices[i];
        SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        rVertex = sHit;
        rVertex.m_vAnchor = vSurface;
        rVertex.m_vPosition = sHit.m_vPosition + vNormal * fHeight;

        // The vertex frame: the mesh frame bent, rolled, oriented, then carried by the surface frame.
        auto ToWorld = [&](const EyeVec3& vLocal)
        {
            const EyeVec3 w = Orient(TurnY(Bend(vLocal), fRoll));
            return matFrame.GetRow(0) * w.x + matFrame.GetRow(1) * w.y + matFrame.GetRow(2) * w.z;
        };
        rVertex.m_vNormal = Unit(ToWorld(V.m_vNormal));
        rVertex.m_vBinormal = Unit(ToWorld(V.m_vBinormal));
        rVertex.m_vTangent = Unit(ToWorld(vTangent));
        if (P.m_fMatchSurface != 0.0f)
        {
            const float w = P.m_fMatchSurface * GetCurveValue(eMatchSurface, d);
            rVertex.m_vNormal = Unit(rVertex.m_vNormal + (vNormal - rVertex.m_vNormal) * w);
            const float g = P.m_bFlip ? -1.0f : 1.0f;
            rVertex.m_vBinormal = Unit(rVertex.m_vNormal.Cross(rVertex.m_vTangent) * g);
            rVertex.m_vTangent = Unit(rVertex.m_vBinormal.Cross(rVertex.m_vNormal) * g);
        }
        rVertex.m_vTexCoords = V.m_vTexCoords;
        const float fRipple = GetCurveValue(eRippleScale, d) * P.m_fRippleScale;
        if (nWindMode == 6)
        {
            rVertex.m_vWindExtraXY = EyeVec2(std::clamp(fRipple, 0.0f, 1.0f), 0.0f);
            rVertex.m_fWindExtraZ = 0.0f;
        }
        else
        {
            const EyeVec3 c = Unit(matFrame.GetRow(2));
            const float fKey = std::floor(((c.y * 0.99f) + 1.0f) * 0.5f * 100.0f) / 100.0f +
                               std::floor((c.x + 1.0f) * 0.5f * 100.0f) +
                               std::floor(((c.z * 0.99f) + 1.0f) * 0.5f * 100.0f) / 10000.0f;
            rVertex.m_vWindExtraXY = EyeVec2(fKey, std::fabs(V.m_vTexCoords.x - 0.5f) * 2.0f * fRipple);
            rVertex.m_fWindExtraZ = d;
        }
        rVertex.m_fBinormalW = P.m_fFinRandom;
        rVertex.m_fLodDataW = 1.0f;
        rVertex.m_sBranchWind = P.m_sBranchWind;
        rVertex.m_fAmbientOcclusion = 1.0f;
        rVertex.m_uiPickIndex = 0;

        // Colour.
        const uint32_t uiParentColor = sHit.m_uiColor;
        auto ParentChannel = [uiParentColor](int c)
        { return static_cast<float>((uiParentColor >> (8 * c)) & 0xFFu) / 255.0f; };
        if (P.m_bVertexColors)
        {
            const int32_t anValues[3] = {eRedValue, eGreenValue, eBlueValue};
            const float afMesh[3] = {V.m_vColor.x, V.m_vColor.y, V.m_vColor.z};
            uint32_t uiColor = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
            {
                float fValue = P.m_afColor[c] * GetCurveValue(anValues[c], fParam);
                if (P.m_abOffsetFromParent[c])
                    fValue += ParentChannel(c);
                fValue = std::clamp(fValue, 0.0f, 1.0f);
                if (P.m_fMeshContribution > 0.0f)
                {
                    const float fTarget = GetCurveValue(eMeshContribution, fParam) * afMesh[c];
                    fValue += (fTarget - fValue) * P.m_fMeshContribution;
                }
                fValue = std::clamp(fValue, 0.0f, 1.0f);
                uiColor |= static_cast<uint32_t>(fValue * 255.0f + 0.5f) << (8 * c);
            }
            rVertex.m_uiColor = uiColor;
        }
        else if (nWindMode == 8)
        {
            const float fRed = std::clamp(GetCurveValue(eRippleScale, fParam) * P.m_fRippleScale, 0.0f, 1.0f);
            rVertex.m_uiColor = (uiParentColor & 0xFFFFFF00u) | static_cast<uint32_t>(fRed * 255.0f + 0.5f);
            rVertex.m_uiColor |= 0xFF000000u;
        }
        else
            rVertex.m_uiColor = 0xFFFFFFFFu;

        rExtra.Reset();
        rExtra.m_vTexCoords2 = V.m_vTexCoords2;
        rExtra.m_vAmbientOcclusion = {0.0f, 0.0f, 1.0f, 1.0f};
        // Mesh pieces carry the flag 1 beside their occlusion, as fronds do.
        rExtra.m_uiBoneId = 1;
        EyeVec3 vGrowthPoint = P.m_vGrowthPoint;
        if (P.m_fGrowthPush > 0.0f)
            vGrowthPoint += Unit(rVertex.m_vPosition - vSurface) * P.m_fGrowthPush;
        rExtra.m_afGeneratorData0[0] = vGrowthPoint.x;
        rExtra.m_afGeneratorData0[1] = vGrowthPoint.y;
        rExtra.m_afGeneratorData0[2] = vGrowthPoint.z;
        rExtra.m_fBoneParameter = 0.5f;
        rVertex.m_vLodPosition = rVertex.m_vPosition;
        rBounds.Include(rVertex.m_vPosition);
    }
    if (!bFailed)
        return false;
    // A fin that does not attach is no fin at all.
    rBounds.SetEmpty();
    for (uint32_t i = 0; i < n; ++i)
    {
        rSkin.m_pVertices[i] = SSkinVertex();
        rSkin.m_pVertexExtras[i] = SSkinVertexExtra();
    }
    return true;
}
