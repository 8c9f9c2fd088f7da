// Growth playback of a leaf: the growth fraction at the timeline's current time, the leaf hung on
// its partly grown parent, sized and turned from its start frame toward its full-grown frame, with
// smoothing and a noise wobble, and the level-0 skins rebuilt. The full-grown state comes from the
// ordinary compute (SLeafGrowthState).

#include "generators/leaf/LeafMeshNode.h"

#include "model/geometry/GradientNoise.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The noise behind the growth speed and the wobble: cubic value noise, three octaves of settings
// that are carried but not summed (no fractal), output factor 0.9.
CGradientNoise MakeGrowthNoise(int32_t nSeed, float fFrequency)
{
    CGradientNoise cNoise;
    cNoise.m_nSeed = nSeed;
    cNoise.m_fFrequency = fFrequency;
    cNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
    cNoise.m_eRotationType3D = CGradientNoise::ROTATION_NONE;
    cNoise.m_eFractalType = CGradientNoise::FRACTAL_NONE;
    cNoise.m_nOctaves = 3;
    cNoise.m_fLacunarity = 2.0f;
    cNoise.m_fGain = 0.5f;
    cNoise.m_fWeightedStrength = 0.0f;
    cNoise.m_fPingPongStrength = 2.0f;
    cNoise.m_fFractalBounding = 1.0f / 1.75f;
    cNoise.m_eCellularDistance = CGradientNoise::CELLULAR_DISTANCE_EUCLIDEAN_SQ;
    cNoise.m_eCellularReturn = CGradientNoise::CELLULAR_RETURN_DISTANCE;
    cNoise.m_fCellularJitter = 1.0f;
    cNoise.m_eDomainWarpType = CGradientNoise::DOMAIN_WARP_OPENSIMPLEX2;
    cNoise.m_eWarpTransformType3D = CGradientNoise::TRANSFORM_DEFAULT_OPENSIMPLEX2;
    cNoise.m_fDomainWarpAmp = 1.0f;
    cNoise.m_fOutputScale = 0.9f;
    cNoise.UpdateTransformType3D();
    return cNoise;
}

float SampleNoise(const CGradientNoise& cNoise, const EyeVec3& v)
{
    return cNoise.GetNoise3D(v.x, v.y, v.z);
}

// a + (b - a) * t, element by element.
EyeMatrix3 Blend(const EyeMatrix3& a, const EyeMatrix3& b, float t)
{
    EyeMatrix3 m;
    for (int i = 0; i < 9; ++i)
        m[i] = a[i] + (b[i] - a[i]) * t;
    return m;
}

CLeafMeshNode* AsLeafMesh(CNode* pNode)
{
    return dynamic_cast<CLeafMeshNode*>(pNode);
}
} // namespace

SNodeOrientationDefaults CLeafMeshNode::GetOrientationDefaults()
{
    SNodeOrientationDefaults sDefaults = CNode::GetOrientationDefaults();
    SGrowthInfo& rInfo = sDefaults.m_sGrowth;
    rInfo = SGrowthInfo();
    if (!m_pGrowth)
        return sDefaults;
    rInfo.m_bGrowing = true;
    rInfo.m_fSpeed = GetValueFloat(eGrowthSpeedScale);
    rInfo.m_fScale = 1.0f;
    rInfo.m_fStartFrame = m_pGrowth->m_fStartFrame;
    rInfo.m_fSpeedFromParent = m_pGrowth->m_fSpeedFromParent;
    rInfo.m_fCurrentLength = m_fLeafSize;
    rInfo.m_fFullLength = m_pGrowth->m_fFullSize;
    rInfo.m_fFraction = rInfo.m_fFullLength != 0.0f ? rInfo.m_fCurrentLength / rInfo.m_fFullLength : 0.0f;
    return sDefaults;
}

bool CLeafMeshNode::PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, EyeVec3& rvMotion)
{
    rvMotion = EyeVec3();
    if (!IsSelectable(false))
        return false;
    CNode* pParent = GetParentNode();
    return pParent != nullptr && pParent->PlaceAlongPath(fPercent, rvPosition, rmatFrame, rvMotion);
}

float CLeafMeshNode::ComputeGrowthFraction(const STimelineData& sTimeline, float fTime,
                                           const SGrowthInfo& sParent, float fParentPathLength,
                                           float fParentFrameAtLength, bool& rbInPlace, bool& rbParentTiming)
{
    SLeafGrowthState& g = *m_pGrowth;
    g.m_bSpeedFromParent = false;
    const float c = GetValueFloat(eGrowthSpeedScale);
    if (g.m_fFullSize <= 0.0f)
        return 0.0f;

    float d = 0.0f;
    bool bTimed = false; // the leaf grows from its start frame at its own speed
    const float fOffset = static_cast<float>(GetValueInt(eGrowthTimingOffset));
    if (sParent.m_bGrowing)
    {
        switch (GetValueChoice(eGrowthTimingStyle))
        {
        case 2: // the parent's start and end
            d = sParent.m_fFraction;
            g.m_fStartFrame = sParent.m_fStartFrame;
            g.m_fSpeedFromParent = sParent.m_fSpeedFromParent;
            if (fParentPathLength > 0.0f)
                g.m_fSpeedFromParent *= GetLength() / fParentPathLength;
            g.m_bSpeedFromParent = true;
            break;
        case 1: // the parent: the leaf starts when the parent has grown to its start
        {
            rbParentTiming = true;
            const float fRate = sTimeline.m_fBranchRate * sParent.m_fSpeed;
            if (fRate <= 0.0f)
            {
                // A parent that does not advance never reaches the leaf.
                d = -1.0f;
                break;
            }
            g.m_fStartFrame =
                std::max(0.0f, GetValueFloat(eGrowthTimingStart) * sParent.m_fFullLength) / fRate +
                sParent.m_fStartFrame + fOffset;
            g.m_fStartFrame = std::max(g.m_fStartFrame, fParentFrameAtLength);
            bTimed = true;
            break;
        }
        case 0: // in place: the leaf starts when the parent's growth reaches its anchor
            rbInPlace = true;
            g.m_fStartFrame = fParentFrameAtLength + fOffset;
            if (g.m_fStartFrame == -1.0f)
                d = -1.0f;
            else
                bTimed = true;
            break;
        default:
            d = 0.0f;
            break;
        }
    }
    else
    {
        g.m_fStartFrame = fOffset;
        bTimed = true;
    }

    if (bTimed)
    {
        if (fTime > g.m_fStartFrame)
        {
            float e = c * sTimeline.m_fLeafRate * (fTime - g.m_fStartFrame) / g.m_fFullSize;
            if (!sParent.m_bGrowing)
                e = std::clamp(e, 0.0f, 1.0f);
            d = GetCurveValue(eGrowthSpeedScale, e);
        }
        else
            d = -1.0f;
    }

    // Speed noise around the leaf's start, moved along its start direction as it grows.
    const CGradientNoise cNoise =
        MakeGrowthNoise(2 * GetValueInt(eGrowthNoiseSeed), 1.75f * GetValueFloat(eGrowthSpeedFrequency));
    const float k = SampleNoise(cNoise, g.m_vStartPosition + g.m_mGrownStartFrame.GetRow(2) * d);
    float fResult = GetValueFloat(eGrowthSpeedAmount) * d * GetCurveValue(eGrowthSpeedAmount, d) *
                        ((0.9f * k + 0.81f) / 1.62f) +
                    d;
    fResult = std::clamp(fResult, 0.0f, 1.0f);

    g.m_fCurlTransition = GetValueFloat(eGrowthCurl) * GetCurveValue(eGrowthCurl, fResult);
    g.m_fFoldTransition = GetValueFloat(eGrowthFold) * GetCurveValue(eGrowthFold, fResult);
    return fResult;
}

void CLeafMeshNode::ComputePrepass(int32_t nPass)
{
    if (nPass != c_nGrowthPlaybackPass)
        return;
    m_bGrowthHidden = false;
    // A leaf the collision pass removed stays away while the growth plays back.
    if (!m_pGrowth || !m_pGrowth->m_bMayGrow || m_bCulled)
    {
        m_bGrowthHidden = true;
        m_sLod.Reset();
        return;
    }
    CTreeModel* pModel = GetTreeModel();
    static const STimelineData s_sNoTimeline;
    const STimelineData& sTimeline = pModel != nullptr ? pModel->m_sTimelineData : s_sNoTimeline;
    const float fTime = sTimeline.m_fGrowthFrame;
    CNode* pParent = GetParentNode();
    const SGrowthInfo sInfo =
        pParent != nullptr ? pParent->GetOrientationDefaults().m_sGrowth : SGrowthInfo();
    SLeafGrowthState& g = *m_pGrowth;

    // The time at which the parent's growth reaches the length the timing style asks for: the anchor's
    // place for "In place", the same place counted back from the growing end for "Parent".
    const float L = sInfo.m_fFullLength;
    const float fAskedLength = GetValueChoice(eGrowthTimingStyle) == 1 ? L - L * m_pGrowth->m_fAnchorPercent
                                                                       : L * m_pGrowth->m_fAnchorPercent;
    const float fParentFrameAtLength =
        pParent != nullptr && sInfo.m_bGrowing ? pParent->GetCapRadius(fAskedLength) : -1.0f;
    bool bInPlace = false;
    bool bParentTiming = false;
    const float f =
        ComputeGrowthFraction(sTimeline, fTime, sInfo, pParent != nullptr ? pParent->GetLength() : 0.0f,
                              fParentFrameAtLength, bInPlace, bParentTiming);
    g.m_fFraction = f;
    if (f <= 0.0f)
        m_bGrowthHidden = true;
    const CLeafMeshNode* pParentLeaf = AsLeafMesh(pParent);
    if (m_bGrowthHidden || (pParentLeaf != nullptr && pParentLeaf->m_bGrowthHidden) || pParent == nullptr)
    {
        m_bGrowthHidden = true;
        m_sLod.Reset();
        return;
    }

    // Where the anchor lies on the parent as grown so far.
    float a = g.m_fAnchorPercent;
    if (bInPlace)
    {
        if (sInfo.m_fFraction > 0.0f)
            a /= sInfo.m_fFraction;
    }
    else if (bParentTiming)
        a -= 1.0f - sInfo.m_fFraction;
    else
        a *= sInfo.m_fFraction;

    // The parent's grown point. On a mesh anchor the parent's child attachment reads the anchor on the
    // skin it built for this frame (the angle turns the frame there). Off the anchors a growing parent
    // answers its grown path point, unturned: the turn around the parent follows below. A parent that
    // does not grow is full grown, so its ordinary child attachment is its grown point. The grown path
    // follows the main spine: a leaf at the end of one limb of a full-grown split parent (or of its
    // separate spine) asks for that end instead.
    EyeVec3 p;
    EyeVec3 v;
    EyeMatrix3 T;
    bool bPlaced = false;
    const bool bOnOwnEnd = m_bAtParentEnd && !(sInfo.m_fFraction < 1.0f) &&
                           pParent->GetEndSpineOfExtension(m_nPlacementCode) != nullptr;
    if (m_nAnchorIndex < 0 && sInfo.m_bGrowing && !bOnOwnEnd)
        bPlaced = pParent->PlaceAlongPath(a, p, T, v);
    else
    {
        EyeMatrix3 matCopy;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        const float fAskAngle = m_nAnchorIndex >= 0 ? g.m_fAnglePercent : 0.0f;
        bPlaced = AttachToParent(a, fAskAngle, m_nAnchorIndex, p, T, matCopy, fPath, fRadius, nullptr);
    }
    if (!bPlaced)
    {
        m_bGrowthHidden = true;
        m_sLod.Reset();
        return;
    }

    ApplyPositionEdits(p, T);
    const bool bAnchored = m_nAnchorIndex >= 0;
    if (!bAnchored)
        T.RotateAxisAngle(EyeAxisAngle{EyeVec3(0.0f, 0.0f, 1.0f), g.m_fAnglePercent * 360.0f});
    m_vLeafPosition = p;
    m_fLeafSize = GetCurveValue(eGrowthSize, f) * g.m_fFullSize;

    // Target: the full-grown frame relative to the parent's frame here; start: the parent's frame
    // turned out by the orientation transition.
    const EyeMatrix3 A = T.Multiply(g.m_mRelativeFrame);
    if (bAnchored)
        T.RotateY(90.0f);
    T.RotateAxisAngle(EyeAxisAngle{EyeVec3(1.0f, 0.0f, 0.0f), GetValueFloat(eGrowthOrientation) * 90.0f});

    if ((m_uFlags & eFlagWelded) != 0)
    {
        const EyeVec3 w = g.m_vWeldDirection * (g.m_fWeldDistance * sInfo.m_fScale);
        m_vLeafPosition += A.TransformVector(g.m_mGrownFrameInverse.TransformVector(w));
    }

    EyeMatrix3 F = Blend(T, A, GetCurveValue(eGrowthOrientation, f));
    F.Orthonormalize();
    F = Blend(F, g.m_mGrownFrame, GetValueFloat(eGrowthSmoothing));

    const float fWobble = GetValueFloat(eGrowthWobbleAmount);
    const float fSpan = static_cast<float>(sTimeline.m_uiEndFrame) - g.m_fStartFrame;
    if (fWobble != 0.0f && fSpan > 0.0f)
    {
        const float u = (fTime - g.m_fStartFrame) / fSpan;
        if (u > 0.0f)
        {
            const CGradientNoise cNoise =
                MakeGrowthNoise(GetValueInt(eGrowthNoiseSeed), 1.75f * GetValueFloat(eGrowthWobbleFrequency));
            const float k =
                SampleNoise(cNoise, g.m_vStartPosition + g.m_mGrownStartFrame.GetRow(2) * (fTime / 300.0f));
            const float fScale = GetCurveValue(eGrowthWobbleAmount, u) * fWobble * 20.0f;
            const float fAngleX = (0.9f * k / 0.6f) * fScale;
            // The Y turn follows the same sample, linear in amount and curve like the X turn.
            const float fAngleY = (0.9f * k / 0.6f) / 0.6f * fScale;
            F.RotateX(fAngleX);
            F.RotateY(fAngleY);
        }
    }

    m_uFlags |= eFlagGrowthBuild;
    BuildLeafMesh(m_nMeshAsset, m_sLod, 0.0f, F, v);
    m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagGrowthBuild);
}
