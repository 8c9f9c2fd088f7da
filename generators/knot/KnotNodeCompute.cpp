// Computing a knot: its place on the parent, the shape record and noise of a pass, level 0, the lower
// levels of detail and the growth-playback step.

#include "generators/common/LevelCollection.h"
#include "generators/knot/KnotNode.h"

#include "eye/RandomTable.h"
#include "generators/common/KindRecords.h"
#include "model/geometry/GradientNoise.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265f;
// The knot's noise amplitude, multiplied into every sample.
constexpr float c_fNoiseAmplitude = 0.9f;

// The noise of one pass: one cubic value sample with the knot's seed, no fractal.
void SetUpKnotNoise(CGradientNoise& rNoise, int32_t nSeed)
{
    rNoise.m_nSeed = nSeed;
    rNoise.m_fFrequency = 1.4f;
    rNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
    rNoise.m_eRotationType3D = CGradientNoise::ROTATION_NONE;
    rNoise.m_eTransformType3D = CGradientNoise::TRANSFORM_NONE;
    rNoise.m_eFractalType = CGradientNoise::FRACTAL_NONE;
    rNoise.m_nOctaves = 3;
    rNoise.m_fLacunarity = 2.0f;
    rNoise.m_fGain = 0.5f;
    rNoise.m_fWeightedStrength = 0.0f;
    rNoise.m_fPingPongStrength = 2.0f;
    // Equals 1 / (1 + 0.5 + 0.25), the bounding for three octaves at gain 0.5. With the fractal
    // off it plays no part; a fractal type set here would need it to match the octaves and the
    // gain.
    rNoise.m_fFractalBounding = 0.5714286f;
    rNoise.m_eCellularDistance = CGradientNoise::CELLULAR_DISTANCE_EUCLIDEAN_SQ;
    rNoise.m_eCellularReturn = CGradientNoise::CELLULAR_RETURN_DISTANCE;
    rNoise.m_fCellularJitter = 1.0f;
    rNoise.m_eDomainWarpType = CGradientNoise::DOMAIN_WARP_OPENSIMPLEX2;
    rNoise.m_eWarpTransformType3D = CGradientNoise::TRANSFORM_DEFAULT_OPENSIMPLEX2;
    rNoise.m_fDomainWarpAmp = 1.0f;
    rNoise.m_fOutputScale = c_fNoiseAmplitude;
}

// Six draws from the stream of the seed, each mapped to -100..100: the first is not used, the 2D
// offset is (third, second), the 3D offset (sixth, fifth, fourth).
void DrawNoiseOffsets(int32_t nSeed, SKnotNoise& rNoise)
{
    SRandomStream stream = 0;
    // The offsets depend on the seed alone, so level 0 and the lower levels sample the same noise
    // field and a knot keeps its shape between levels.
    ReduceSeed(stream, static_cast<uint32_t>(nSeed));
    float d[6];
    for (float& f : d)
        f = 200.0f * NextRandom(stream) - 100.0f;
    rNoise.m_vOffset2 = EyeVec2(d[2], d[1]);
    rNoise.m_vOffset3 = EyeVec3(d[5], d[4], d[3]);
}
} // namespace

// m_bRemoved stays untouched as well, so a caller that drops or rebuilds a level sets that flag
// itself.
void SKnotLodGeometry::ResetSkins()
{
    m_cOuter.Reset();
    m_cInner.Reset();
    m_cCore.Reset();
}

// ---- Values ----------------------------------------------------------------------------------------------

int32_t CKnotNode::GetValueInt(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntPlusOffset(m_vEdits);
}

float CKnotNode::GetCurveValue(int32_t nRecord, float t) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    const EyeBezierSpline* pProfile = pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
    // A missing curve and a curve without a profile both end here, before the node's edits are
    // looked at.
    if (pProfile == nullptr)
        return 1.0f;
    return m_aNodeValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pProfile, m_vEdits);
}

float CKnotNode::GetKnotStartU() const
{
    // With a full-grown start of 0.8 and a growth fraction of 0.7 the result is 0.8 - 0.3 = 0.5,
    // before the position edit. The value is not clamped, so it turns negative while the parent
    // has not yet reached the knot's place.
    const float fStart = m_bGrowthStep && m_pGrowth
                             ? m_pGrowth->m_fStartPercent - (1.0f - m_pGrowth->m_fGrowthFraction)
                             : m_fAbsoluteStartPercent;
    return fStart + GetCommonEditFloat(eEditPosition);
}

void CKnotNode::ComputeShape(SKnotShape& rShape)
{
    const float r = std::max(m_fParentRadius, 0.0f);
    // A new growth record starts at fraction 0, which makes the outer size 0, so a geometry pass
    // lays no parts until a playback step has set the fraction.
    const float g = m_pGrowth ? m_pGrowth->m_fGrowthFraction : 1.0f;
    CNode* pParent = GetParentNode();
    const float Lp = pParent != nullptr ? pParent->GetLength() : 0.0f;
    auto v = [this](int32_t nRecord) { return GetValueFloat(nRecord); };

    SKnotShape& s = rShape;
    s.m_fOuterSize = v(eOuterSize) * 0.5f * 0.5f * g;
    // The floor of 1% of the parent's radius keeps the rim above the surface for zero or negative
    // values. With radius 10, value 0.5 and outer size 0.2 the offset is 0.5 * 0.2 * 10 = 1,
    // against a floor of 0.1.
    s.m_fOuterOffset = std::max(v(eOuterOffset) * s.m_fOuterSize * r, 0.01f * r) * g;
    s.m_fOuterScale = v(eOuterScale);
    s.m_fLip = v(eOuterLip) * r * 0.025f;
    s.m_fRotation = v(eOuterRotation) * 180.0f;
    s.m_afOuterNoise[0] = v(eOuterNoiseShapeAmount);
    s.m_afOuterNoise[1] = v(eOuterNoiseShapeScale);
    s.m_afOuterNoise[2] = v(eOuterNoiseOffsetAmount);
    s.m_afOuterNoise[3] = v(eOuterNoiseOffsetScale);
    // The inner size is a share of the outer size, so growth already reaches it and the core size
    // through m_fOuterSize.
    s.m_fInnerSize = v(eInnerSize) * s.m_fOuterSize;
    s.m_fInnerScale = std::clamp(v(eInnerScale), 0.0f, 1.0f);
    s.m_fInnerNoiseAmount = v(eInnerNoiseShapeAmount);
    s.m_fInnerNoiseScale = v(eInnerNoiseShapeScale);
    s.m_fOverlap = v(eInnerOverlap);
    s.m_fCoreSizeFactor = v(eCoreSize);
    s.m_fCoreSize = v(eInnerSize) * s.m_fOuterSize * s.m_fCoreSizeFactor;
    // The core value is added to the outer one, so 0 puts the core level with the rim and negative
    // values sink it. With radius 10, outer size 0.2, outer value 0.5 and core value -0.3 the
    // offset is 0.2 * 0.2 * 10 = 0.4, which lies 0.6 below a rim at 1.
    s.m_fCoreOffset = std::max((v(eCoreOffset) + v(eOuterOffset)) * s.m_fOuterSize * r, 0.01f * r) * g;
    s.m_afCoreNoise[0] = v(eCoreNoiseShapeAmount);
    s.m_afCoreNoise[1] = v(eCoreNoiseShapeScale);
    s.m_afCoreNoise[2] = v(eCoreNoiseOffsetAmount);
    s.m_afCoreNoise[3] = v(eCoreNoiseOffsetScale);
    const float fRise = s.m_fOuterOffset - s.m_fCoreOffset;
    // The sizes are fractions of the circumference, so 2 * pi * r turns their difference into a
    // length that can be combined with the rise. A rise of 0.6 and a run of 0.8 give a tunnel
    // length of 1.
    const float fRun = (s.m_fInnerSize - s.m_fCoreSize) * r * 2.0f * c_fPi * g;
    s.m_fTunnelLength = std::sqrt(fRise * fRise + fRun * fRun);
    s.m_fCurvature = v(eInnerCurvature) * s.m_fTunnelLength;
    // Without a parent, or with one of length 0, the ratio is 0 rather than a division by zero.
    s.m_fUvRatio = Lp > 0.0f ? r * 2.0f * c_fPi * 1.18f / Lp * g : 0.0f;
}

// ---- Placement and level 0
// ---------------------------------------------------------------------------------

void CKnotNode::ComputeNode()
{
    m_bValidPosition = false;
    // The lower levels belong to the old place. SetLodCount has to run again before ComputeLod can
    // find a level above 0.
    m_vLods.clear();
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->m_sTimelineData.m_bGrowth)
    {
        // An existing record is kept, so its growth fraction survives a recompute while growth
        // stays on.
        if (!m_pGrowth)
            m_pGrowth = std::make_unique<SKnotGrowthState>();
    }
    else
        m_pGrowth.reset();
    // m_bPlaced keeps the outcome of the placement alone, while m_bValidPosition can also be
    // cleared later when a part cannot be laid. ComputeGeometry needs the first to restore the
    // second.
    m_bPlaced = ComputeStartFrame(&m_sPlacementHint);
    if (!m_bPlaced)
    {
        m_bValidPosition = false;
        return;
    }
    if (m_pGrowth)
    {
        m_pGrowth->m_fStartPercent = m_fAbsoluteStartPercent;
        m_pGrowth->m_fAnglePercent = m_fAngleStartPercent;
    }
    m_bValidPosition = true;
}

void CKnotNode::BuildParts(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x)
{
    CGradientNoise cNoise;
    const int32_t nSeed = GetValueInt(eOuterNoiseSeed);
    SetUpKnotNoise(cNoise, nSeed);
    SKnotNoise sNoise;
    // The noise lives on this stack frame, so the pointer is good only while the part builders run
    // and must not be stored.
    sNoise.m_pNoise = &cNoise;
    DrawNoiseOffsets(nSeed, sNoise);

    SKnotOuterResult sOuter;
    // The outer part comes first because the inner part reads its result. The position flag is
    // tested besides the return value, since losing the place ends the build for the remaining
    // parts too.
    if (!BuildOuterRings(rShape, rLevel, nLod, x, sNoise, sOuter) || !m_bValidPosition)
        return;
    // The core size is the inner size times a factor, so without an inner part there is no core to
    // build either.
    if (rShape.m_fInnerSize <= 0.0f)
        return;
    if (!BuildInnerRings(rShape, rLevel, nLod, x, sNoise, sOuter) || !m_bValidPosition)
        return;
    if (rShape.m_fCoreSize > 0.0f)
        BuildCoreRings(rShape, rLevel, nLod, x, sNoise);
    CopyPositionsToLod(rLevel);
}

void CKnotNode::ComputeGeometry()
{
    // Set to true again only at the end, so a pass that returns early leaves the knot marked as
    // having no skin.
    m_bHasSkin = false;
    // A rebuild starts from the knot's place: parts that could not be laid last time (the knot was too
    // big for its parent, say) are tried again.
    if (m_bPlaced && !m_bGrowthStep)
        m_bValidPosition = true;
    if (GetParentNode() == nullptr)
    {
        m_sLod0.ResetSkins();
        m_bValidPosition = false;
    }
    if (!m_bValidPosition)
        return;
    SKnotShape sShape;
    ComputeShape(sShape);
    m_sLod0.ResetSkins();
    m_sLod0.m_bRemoved = false;
    if (sShape.m_fOuterSize > 0.0f)
        BuildParts(sShape, m_sLod0, 0, 0.0f);

    // The box starts inside out, so the first vertex sets both corners and the three skins then
    // widen the same box.
    EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    m_sLod0.m_cOuter.ComputeBounds(cBox);
    m_sLod0.m_cInner.ComputeBounds(cBox);
    m_sLod0.m_cCore.ComputeBounds(cBox);
    SetBoundingBox(cBox);
    m_bHasSkin = true;
    // Growth steps must not write this flag: ComputePrepass tests it before each step, and it has
    // to keep the answer of the full pass.
    if (m_pGrowth && !m_bGrowthStep)
        m_pGrowth->m_bShown = IsSelectable(false);
}

void CKnotNode::CopyPositionsToLod(SKnotLodGeometry& rLevel)
{
    if (!m_bValidPosition)
        return;
    // The core is left out here; ComputeLod resets its LOD positions together with the other two
    // when the knot stays in the level.
    rLevel.m_cInner.ResetLodPositions();
    rLevel.m_cOuter.ResetLodPositions();
}

float CKnotNode::GetLength()
{
    return m_fExtent;
}

// ---- Growth playback -----------------------------------------------------------------------------------

void CKnotNode::ComputePrepass(int32_t nPass)
{
    if (nPass != c_nGrowthPlaybackPass || !m_pGrowth || !m_pGrowth->m_bShown)
        return;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    SKnotGrowthState& rGrowth = *m_pGrowth;
    rGrowth.m_fGrowthFraction = pParent->GetOrientationDefaults().m_sGrowth.m_fFraction;
    // The knot keeps its full-grown place: a later placement must not start from the grown-down one.
    const float u = rGrowth.m_fStartPercent - (1.0f - rGrowth.m_fGrowthFraction);
    EyeMatrix3 matAttach;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    // This overwrites the start point and frame with those on the partly grown parent, which is
    // why the position edits are applied again further down.
    if (!pParent->AttachChild(u, rGrowth.m_fAnglePercent, -1, m_vecStart, m_matStartFrame, matAttach, fPath,
                              fRadius, &m_sPlacementHint, m_uiSeedId, nullptr, false))
    {
        // Its place has not grown yet: the knot shows nothing in this frame.
        m_sLod0.ResetSkins();
        return;
    }
    // The parent's motion at that place goes into every vertex of the step.
    EyeVec3 vPosition, vMotion;
    EyeMatrix3 matGrown;
    // The place can lie outside 0..1, so it is clamped for the motion lookup; if the lookup fails,
    // the step carries zero motion.
    if (!pParent->PlaceAlongPath(std::clamp(u, 0.0f, 1.0f), vPosition, matGrown, vMotion))
        vMotion = EyeVec3();
    rGrowth.m_afGrowthData[0] = vMotion.x;
    rGrowth.m_afGrowthData[1] = vMotion.y;
    rGrowth.m_afGrowthData[2] = vMotion.z;
    ApplyPositionEdits(m_vecStart, m_matStartFrame);
    m_bValidPosition = true;
    // While this is set, GetKnotStartU answers with the grown-down place, and ComputeGeometry
    // neither restores the position flag nor updates the shown flag. It must be cleared after the
    // rebuild, or later full passes would be treated as growth steps.
    m_bGrowthStep = true;
    ComputeGeometry();
    m_bGrowthStep = false;
}

// ---- Levels of detail ------------------------------------------------------------------------------------

SKnotLodGeometry* CKnotNode::GetLevel(int32_t nLod)
{
    return LevelAt(m_sLod0, m_vLods, nLod);
}

void CKnotNode::SetLodCount(int32_t nCount)
{
    ResetLevels(m_sLod0, m_vLods, nCount);
}

void CKnotNode::ComputeLod(int32_t nLod)
{
    SKnotLodGeometry* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    // Without a LOD state the knot is built at position 0 and counts as not culled.
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bCulled = pState != nullptr && pState->m_bRemoved;

    auto Remove = [pLevel]()
    {
        pLevel->m_bRemoved = true;
        pLevel->ResetSkins();
    };
    if (!m_bValidPosition)
    {
        Remove();
        return;
    }
    if (nLod > 0)
    {
        SKnotShape sShape;
        ComputeShape(sShape);
        pLevel->ResetSkins();
        if (sShape.m_fOuterSize > 0.0f)
        {
            BuildParts(sShape, *pLevel, nLod, x);
            CopyPositionsToLod(*pLevel);
        }
    }
    // Tested a second time because BuildParts can clear the flag. It belongs to the node, not to
    // the level, so further levels are then removed too until a geometry pass restores it.
    if (!m_bValidPosition)
    {
        Remove();
        return;
    }
    CNode* pParent = GetParentNode();
    // A knot cannot outlast its parent: where the parent is degenerate, the knot leaves the level
    // even if its own state keeps it.
    const bool bParentRemoved = pParent != nullptr && pParent->IsLodDegenerate(nLod);
    if (!bCulled && !bParentRemoved)
    {
        pLevel->m_bRemoved = false;
        for (CSkin* pSkin : {&pLevel->m_cCore, &pLevel->m_cOuter, &pLevel->m_cInner})
            pSkin->ResetLodPositions();
        return;
    }
    // The knot leaves this level: the finer level's knot shrinks into the anchor as it fades.
    pLevel->m_bRemoved = true;
    if (nLod == 0)
        return;
    SKnotLodGeometry* pPrevious = GetLevel(nLod - 1);
    if (pPrevious == nullptr || pPrevious->m_bRemoved)
        return;
    // If the knot leaves at level 2, the vertices of level 1 get the anchor as their LOD position.
    // This replaces what level 1 stored when it was computed, so levels must be computed in rising
    // order; computing level 1 afterwards would undo the shrinking.
    for (CSkin* pSkin : {&pPrevious->m_cCore, &pPrevious->m_cOuter, &pPrevious->m_cInner})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            pSkin->m_pVertices[i].m_vLodPosition = m_vAnchor;
}

float CKnotNode::GetSurfaceArea()
{
    // Only level 0 is counted, so the area does not change when the knot is thinned out of lower
    // levels.
    return m_sLod0.m_cOuter.ComputeSurfaceArea() + m_sLod0.m_cInner.ComputeSurfaceArea() +
           m_sLod0.m_cCore.ComputeSurfaceArea();
}
