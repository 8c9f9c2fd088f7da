// Growth playback of a branch: every ordinary compute keeps the full-grown branch in the growth state;
// a growth frame cuts that spine to the fraction grown at the timeline's time, hangs it on the
// parent's current geometry, realigns, wobbles and unfurls it, casts the weld rings again and builds
// the level-0 skins. The full-grown state is never changed, so every frame starts again from it.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/GrowthInfo.h"
#include "model/geometry/GradientNoise.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Apart from the message number and the two float constants at the end, these numbers select a
// property record. One record can supply two things: its plain value through GetValueFloat,
// GetValueInt or GetValueBool, and its curve through GetCurveValue. The speed scale, wobble amount
// and unfurl records are read both ways.
constexpr int32_t c_nMessageGrowthShell = 33;
constexpr int32_t c_nRecordSpeedScale = 75;
constexpr int32_t c_nRecordRadius = 76;
constexpr int32_t c_nRecordWobbleAmount = 77;
constexpr int32_t c_nRecordSmoothing = 78;
constexpr int32_t c_nRecordStartPercent = 85;
constexpr int32_t c_nRecordTimingStyle = 86;
constexpr int32_t c_nRecordTimingOffset = 87;
constexpr int32_t c_nRecordWobbleFrequency = 88;
constexpr int32_t c_nRecordNoiseSeed = 147;
constexpr int32_t c_nRecordSpeedNoiseAmount = 148;
constexpr int32_t c_nRecordSpeedNoiseFrequency = 149;
constexpr int32_t c_nRecordExtensionControl = 174;
constexpr int32_t c_nRecordAnimateTexture = 90;
constexpr int32_t c_nRecordUnfurl = 175;
constexpr int32_t c_nRecordRadiusStyle = 227;
constexpr float c_fGrowthRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
// Stands in as the arrival time of a branch without growth state: a timeline time so late that a
// child waiting for it does not start.
constexpr float c_fNeverReached = 5000000.0f;

// A rotation about a unit axis (right-handed), applied to vectors and to the rows of frames.
struct SGrowthRotation
{
    // The defaults are the identity rotation. Callers that find no turn between two directions
    // leave the object as it is, so their points are moved without being turned.
    EyeVec3 vAxis{0.0f, 0.0f, 1.0f};
    float fCos = 1.0f;
    float fSin = 0.0f;

    static SGrowthRotation About(const EyeVec3& vAxis, float fDegrees)
    {
        SGrowthRotation r;
        r.vAxis = vAxis;
        r.fCos = std::cos(fDegrees / c_fGrowthRadiansToDegrees);
        r.fSin = std::sin(fDegrees / c_fGrowthRadiansToDegrees);
        return r;
    }
    EyeVec3 Apply(const EyeVec3& v) const
    {
        // Rodrigues' formula; vAxis must have unit length or the result is scaled as well. With
        // axis (0, 0, 1), 90 degrees and v = (1, 0, 0), the first and last terms vanish and the
        // cross product gives (0, 1, 0).
        return v * fCos + vAxis.Cross(v) * fSin + vAxis * (vAxis.Dot(v) * (1.0f - fCos));
    }
    EyeMatrix3 Apply(const EyeMatrix3& m) const
    {
        return {Apply(m.GetRow(0)), Apply(m.GetRow(1)), Apply(m.GetRow(2))};
    }
    // The same rotation as a matrix for row vectors (v * M).
    EyeMatrix3 ToMatrix() const
    {
        return {Apply(EyeVec3(1.0f, 0.0f, 0.0f)), Apply(EyeVec3(0.0f, 1.0f, 0.0f)),
                Apply(EyeVec3(0.0f, 0.0f, 1.0f))};
    }
};

// The angle in degrees between two directions, and the unit axis that turns the first onto the
// second (false when they are parallel or one of them is zero).
bool AngleBetween(const EyeVec3& a, const EyeVec3& b, float& rfDegrees, EyeVec3& rvAxis)
{
    // The product of the lengths is tested before the division, so a zero vector ends here with
    // both outputs untouched. The clamp below keeps a cosine rounded slightly past 1 from turning
    // acos into NaN.
    const float fLengths = a.Length() * b.Length();
    if (!(fLengths > 0.0f))
        return false;
    rfDegrees = std::acos(std::clamp(a.Dot(b) / fLengths, -1.0f, 1.0f)) * c_fGrowthRadiansToDegrees;
    // Opposite directions have a zero cross product just like equal ones, so no axis exists for
    // them either. By then rfDegrees is already written; use it only when the result is true.
    rvAxis = a.Cross(b);
    return rvAxis.Normalize() > 0.0f;
}

// The coherent noise of the growth speed and the wobble: cubic value noise, no fractal sum.
CGradientNoise MakeBranchGrowthNoise(int32_t nSeed, float fFrequency, int32_t nOctaves)
{
    CGradientNoise cNoise;
    cNoise.m_nSeed = nSeed;
    cNoise.m_fFrequency = fFrequency;
    cNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
    cNoise.m_eFractalType = CGradientNoise::FRACTAL_NONE;
    cNoise.m_nOctaves = nOctaves;
    cNoise.m_fLacunarity = 2.0f;
    cNoise.m_fGain = 0.5f;
    cNoise.m_fPingPongStrength = 2.0f;
    cNoise.UpdateFractalBounding();
    return cNoise;
}

// Returns a reference in both cases. The static default lives until the program ends, so callers
// may hold the result without testing the model for null.
const STimelineData& TimelineOf(CTreeModel* pModel)
{
    static const STimelineData s_sNoTimeline;
    return pModel != nullptr ? pModel->m_sTimelineData : s_sNoTimeline;
}

// The kind test must come before the static_cast, which checks nothing itself. Null input and
// nodes of other kinds both give null.
CBranchNode* AsBranch(CNode* pNode)
{
    return pNode != nullptr && pNode->IsBranchKind() ? static_cast<CBranchNode*>(pNode) : nullptr;
}
} // namespace

// ---- Growth state
// ------------------------------------------------------------------------------------------

void CBranchNode::UpdateGrowthStateSwitch()
{
    CTreeModel* pModel = GetTreeModel();
    const bool bGrowth = pModel != nullptr && pModel->m_sTimelineData.m_bGrowth;
    if (!bGrowth)
    {
        // The existence of m_pGrowth is itself the switch: the other growth methods test the
        // pointer and not the timeline flag, so it has to be dropped when growth is turned off.
        m_pGrowth.reset();
        m_bNotGrown = false;
        return;
    }
    // An existing state object is reused, so its contents stay until the next capture overwrites
    // them.
    if (m_pGrowth == nullptr)
        m_pGrowth = std::make_unique<SBranchGrowthState>();
    // Only a geometry step that finishes makes the branch selectable for the growth frames.
    m_pGrowth->m_bSelectable = false;
    m_bNotGrown = false;
}

// Copies the finished level-0 spine and its start data into the growth state. It has to run after
// the spine and the weld are built. Bit 64 of m_uFlagsA marks a growth frame being built; without
// that test a spine already cut short would replace the full-grown one, and later frames could not
// grow past it.
void CBranchNode::CaptureGrowthState()
{
    // A shown growth frame builds its skins from the state; it never writes it back.
    if (m_pGrowth == nullptr || (m_uFlagsA & 64u) != 0)
        return;
    SBranchGrowthState& g = *m_pGrowth;
    g.m_vSpine = m_sLod0.m_vSpine;
    g.m_fStartPercent = GetEffectiveStartPercent();
    g.m_fAnglePercent = GetEffectiveAnglePercent();
    const bool bWelds = WeldsIntoParent();
    // The start before the weld lifted it off the parent.
    g.m_vStart = bWelds ? m_pWeld->m_vSavedStart : m_vecStart;
    g.m_vGrownStart = g.m_vStart;
    // The start and placement frames and the attach rotation were stored by the spine builder (walked
    // or drawn) of this compute.
    g.m_amatFrames[2] = m_matAttachFrame;
    // An extension has no attachment on the parent's side surface. Its reference is the frame at
    // the end of the spine it continues, as it is at full growth; a growth frame later compares
    // this with the same end's current frame to find the turn.
    if (IsExtensionNode() && !g.m_vSpine.empty())
    {
        CNode* pParent = GetParentNode();
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        if (pParent != nullptr && GetContinuedLevel(0, pSpine, pSkin))
            g.m_matAttach = pSpine->back().m_mOrientation;
    }
    // The weld snapshot and the direction to the end of the weld region.
    g.m_pSnapshot.reset();
    g.m_vAnchorDirection = EyeVec3();
    if (bWelds)
    {
        const SBranchWeldData& rWeld = *m_pWeld;
        g.m_pSnapshot = std::make_unique<SBranchGrowthSnapshot>();
        SBranchGrowthSnapshot& rSnap = *g.m_pSnapshot;
        // The centre and the three rings are stored as offsets from the unlifted start, not as
        // world positions, so a growth frame can turn them and hang them on whatever start the
        // parent offers at that time.
        rSnap.m_vCentreOffset = rWeld.m_vCentre - g.m_vStart;
        for (const SSkinVertex& rVertex : rWeld.m_vOuter)
            rSnap.m_vOuter.push_back(rVertex.m_vPosition - g.m_vStart);
        for (const SSkinVertex& rVertex : rWeld.m_vMiddle)
            rSnap.m_vMiddle.push_back(rVertex.m_vPosition - g.m_vStart);
        for (const SSkinVertex& rVertex : rWeld.m_vInner)
            rSnap.m_vInner.push_back(rVertex.m_vPosition - g.m_vStart);
        // A negative index counts as 0. When the index lies past the spine's end, the anchor
        // direction stays the zero vector set above.
        const size_t nIndex = static_cast<size_t>(std::max(rWeld.m_nSkinStartIndex, 0));
        if (nIndex < m_sLod0.m_vSpine.size())
            g.m_vAnchorDirection = m_sLod0.m_vSpine[nIndex].m_vPosition - g.m_vStart;
    }
    g.m_bSelectable = m_bHasSkin && m_bValidPosition && !m_bDeleted && !IsHidden();
}

// ---- Timing
// ------------------------------------------------------------------------------------------------

SNodeOrientationDefaults CBranchNode::GetOrientationDefaults()
{
    // This is how timing passes from parent to child: ComputePrepass and ReweldGrowingBranch of a
    // child read m_sGrowth from here. Without growth state the record keeps its defaults, and the
    // child then times itself by its own offset.
    SNodeOrientationDefaults sDefaults = CNode::GetOrientationDefaults();
    SGrowthInfo& rInfo = sDefaults.m_sGrowth;
    rInfo = SGrowthInfo();
    if (m_pGrowth == nullptr)
        return sDefaults;
    const SBranchGrowthState& g = *m_pGrowth;
    rInfo.m_bGrowing = true;
    rInfo.m_fFullLength = g.m_vSpine.empty() ? 0.0f : g.m_vSpine.back().m_fDistance;
    // Measured on the spine as it stands now, which a growth frame has cut. The parent's frame
    // must therefore be computed before its children's. With a full length of 10 and a cut at 4,
    // the fraction is 0.4.
    rInfo.m_fCurrentLength = m_sLod0.m_vSpine.empty() ? 0.0f : m_sLod0.m_vSpine.back().m_fDistance;
    rInfo.m_fFraction = rInfo.m_fFullLength > 0.0f ? rInfo.m_fCurrentLength / rInfo.m_fFullLength : 0.0f;
    // The bare property value without the timeline's branch rate; the child multiplies the rate in
    // itself.
    rInfo.m_fSpeed = GetValueFloat(c_nRecordSpeedScale);
    rInfo.m_fStartFrame = g.m_fStartTime;
    rInfo.m_fScale = IsExtensionNode() ? g.m_fExtensionScale : m_fGrowthScale;
    rInfo.m_fSpeedFromParent = g.m_fGrowthSpeed;
    return sDefaults;
}

// Returns a timeline time, not a radius: the moment this branch has grown to fLength. Children
// call it on their parent to learn when the tip has passed their attachment.
float CBranchNode::GetCapRadius(float fLength)
{
    if (m_pGrowth == nullptr)
        return c_fNeverReached;
    const SBranchGrowthState& g = *m_pGrowth;
    const float L = g.m_vSpine.empty() ? 0.0f : g.m_vSpine.back().m_fDistance;
    const float k = GetValueFloat(c_nRecordSpeedScale) * TimelineOf(GetTreeModel()).m_fBranchRate;
    // With no growth rate no length is ever reached. The -1 is a marker that callers must test
    // before using the result as a time.
    if (k == 0.0f)
        return -1.0f;
    if (!(L > 0.0f))
        return g.m_fStartTime;
    // The speed curve maps normalised time to grown fraction; its inverse (by bisection, the curve
    // rising) gives the time of a fraction.
    const float fTarget = std::clamp(fLength / L, 0.0f, 1.0f);
    // 24 halvings narrow the interval to about 0.00000006. With a straight curve, L = 10, k = 2
    // and fLength = 5, the target is 0.5 and the result 0.5 * 10 / 2 = 2.5 after the start time.
    // Lengths beyond the tip were clamped to 1 and give the time of full growth.
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < 24; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        if (GetCurveValue(c_nRecordSpeedScale, mid) < fTarget)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5f * (lo + hi) * L / k + g.m_fStartTime;
}

// Finds the fraction grown at the timeline's time, from 0 to 1, where 0 also stands for "not
// started". Along the way it stores the start time and growth speed in the state, which must
// exist. The timing style decides what the start depends on: the parent's arrival at the
// attachment (0), the distance to the parent's tip (1) or the parent's own fraction (2).
float CBranchNode::ComputeGrowthTiming(const SGrowthInfo& sParent, int32_t& rnStyle, bool& rbFollows)
{
    SBranchGrowthState& g = *m_pGrowth;
    const STimelineData& sTimeline = TimelineOf(GetTreeModel());
    const float T = sTimeline.m_fGrowthFrame;
    const float fRate = sTimeline.m_fBranchRate;
    const float L = g.m_vSpine.empty() ? 0.0f : g.m_vSpine.back().m_fDistance;
    const float k = GetValueFloat(c_nRecordSpeedScale) * fRate;
    const bool bExtension = IsExtensionNode();
    const float fOffset = static_cast<float>(GetValueInt(c_nRecordTimingOffset));
    int32_t nStyle = GetValueInt(c_nRecordTimingStyle);
    float fAttach = g.m_fStartPercent;
    // An extension without its own control ignores the timing style and starts once the parent is
    // practically complete. The 0.99 is also written to the state because ComputePrepass reads the
    // attachment from there.
    if (bExtension && !GetValueBool(c_nRecordExtensionControl))
    {
        nStyle = 0;
        fAttach = 0.99f;
        g.m_fStartPercent = fAttach;
    }
    rnStyle = nStyle;
    rbFollows = false;
    bool bOutOfRange = false;
    // The fraction grown since a start time, through the speed curve.
    auto Grown = [&](float fStart)
    {
        g.m_fStartTime = fStart;
        // With L = 10, k = 2, a start at 5 and T = 8, the raw value is 2 * 3 / 10 = 0.6, which the
        // speed curve then reshapes. A branch of zero length counts as complete at once, which
        // also avoids the division.
        const float fRaw = L > 0.0f ? k * (T - fStart) / L : 1.0f;
        const float f0 = std::clamp(fRaw, 0.0f, 1.0f);
        // A raw value that the clamp changed means that growth has ended, or not begun; the growth
        // speed is then set to 0 at the end.
        bOutOfRange = fRaw != f0;
        return GetCurveValue(c_nRecordSpeedScale, f0);
    };

    // Stays negative when no style below finds that growth has begun. The clamp near the end turns
    // it into 0, which ComputePrepass takes as not grown.
    float f = -1.0f;
    CNode* pParent = GetParentNode();
    const CBranchNode* pParentBranch = AsBranch(pParent);
    const bool bParentExtension = pParentBranch != nullptr && pParentBranch->IsExtensionNode();
    // Under a parent that does not grow, the offset is the start time itself on the timeline. In
    // the other styles it is at most a delay added to a start derived from the parent.
    if (!sParent.m_bGrowing)
    {
        // The start is kept before the branch starts too: its children time themselves by it.
        g.m_fStartTime = fOffset;
        f = T >= fOffset ? Grown(fOffset) : -1.0f;
    }
    else if (nStyle == 2)
    {
        // The branch grows in step with its parent: same fraction, same start. The speed is scaled
        // by the ratio of lengths, so a branch of length 2 on a parent of length 10 with speed 3
        // gets 0.6. rbFollows keeps ComputePrepass from applying this branch's own speed scale on
        // top.
        f = sParent.m_fFraction;
        g.m_fStartTime = sParent.m_fStartFrame;
        g.m_fGrowthSpeed = 0.0f;
        const float fParentLength = sParent.m_fFullLength;
        if (sParent.m_fSpeedFromParent > 0.0f && fParentLength > 0.0f)
            g.m_fGrowthSpeed = sParent.m_fSpeedFromParent * (L / fParentLength);
        rbFollows = true;
    }
    else if (nStyle == 1)
    {
        const float fParentRate = sParent.m_fSpeed * fRate;
        if (fParentRate > 0.0f)
        {
            // The time a parent growing at an even rate needs for the start fraction. With length
            // 10, fraction 0.5, rate 2 and a parent start at 5, this is 10 * 0.5 / 2 + 5 = 7.5.
            float fStart = sParent.m_fFullLength *
                               (bParentExtension ? 0.95f : GetValueFloat(c_nRecordStartPercent)) /
                               fParentRate +
                           sParent.m_fStartFrame;
            // A negative offset counts as 0 here, so it cannot start a branch ahead of its parent.
            if (!bExtension)
                fStart += std::max(fOffset, 0.0f);
            // In this style the branch keeps its distance from the parent's tip, so the parent
            // must first be that long. For a length of 10, an attachment at 0.7 and a start radius
            // of 0.2, it has to reach 10 + 0.2 - 7 = 3.2.
            if (pParent != nullptr)
                fStart = std::max(fStart, pParent->GetCapRadius(sParent.m_fFullLength + m_fStartRadius -
                                                                sParent.m_fFullLength * fAttach));
            g.m_fStartTime = fStart;
            f = T > fStart ? Grown(fStart) : -1.0f;
        }
    }
    else
    {
        // Waits until the parent has grown past the attachment by the branch's start radius,
        // scaled like the parent, so that there is enough parent for the base to sit on.
        float fStart =
            pParent != nullptr
                ? pParent->GetCapRadius(fAttach * sParent.m_fFullLength + m_fStartRadius * sParent.m_fScale)
                : 0.0f;
        // -1 is GetCapRadius's answer for a parent with no growth rate. Such a parent never
        // reaches the attachment, so the branch stays ungrown.
        if (fStart != -1.0f)
        {
            if (!bExtension)
                fStart += std::max(fOffset, 0.0f);
            g.m_fStartTime = fStart;
            f = fStart < T ? Grown(fStart) : -1.0f;
        }
    }

    // Speed noise along the start direction.
    const float fNoiseAmount = GetValueFloat(c_nRecordSpeedNoiseAmount);
    if (fNoiseAmount != 0.0f)
    {
        const CGradientNoise cNoise = MakeBranchGrowthNoise(
            GetValueInt(c_nRecordNoiseSeed) * 2, GetValueFloat(c_nRecordSpeedNoiseFrequency) * 1.75f, 2);
        // The sample point travels along the start direction as the branch grows, so the noise
        // changes smoothly from frame to frame and differs between branches that start at
        // different places.
        const EyeVec3 v = g.m_vStart + g.m_amatFrames[1].GetRow(2) * f;
        const float q = cNoise.GetNoise3D(v.x, v.y, v.z);
        // The last factor maps noise from -0.9 to 0.9 onto 0 to 1; noise of 0 gives 0.5. Because
        // the term is multiplied by f, a branch at 0 stays at 0.
        f += fNoiseAmount * f * GetCurveValue(c_nRecordSpeedNoiseAmount, f) * ((q * 0.9f + 0.81f) / 1.62f);
    }
    // Has to be read before the clamp, which would hide that the noise pushed the fraction past
    // full growth.
    const bool bAboveOne = f > 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    if (!rbFollows)
    {
        // The slope of the speed curve over a step of 0.001. It looks backward, except close to 0,
        // where it looks forward so as not to leave the curve's range.
        float fSlope = 0.0f;
        if (f > 0.001f)
            fSlope =
                (GetCurveValue(c_nRecordSpeedScale, f) - GetCurveValue(c_nRecordSpeedScale, f - 0.001f)) /
                0.001f;
        else if (f < 0.999f)
            fSlope =
                (GetCurveValue(c_nRecordSpeedScale, f + 0.001f) - GetCurveValue(c_nRecordSpeedScale, f)) /
                0.001f;
        g.m_fGrowthSpeed = bOutOfRange || bAboveOne ? 0.0f : fSlope;
    }
    return f;
}

// ---- The growth frame
// --------------------------------------------------------------------------------------

void CBranchNode::ComputePrepass(int32_t nPass)
{
    // Branches do their work in the model's growth walk only.
    if (nPass != c_nGrowthPlaybackPass)
        return;
    // Bit 1 says that the branch is welded. A failed weld clears it for the rest of this frame, so
    // its value is kept here and put back afterwards; otherwise one bad frame would unweld the
    // later ones too.
    const uint8_t uWeldBit = static_cast<uint8_t>(m_uFlagsA & 1u);
    auto NotGrown = [this]()
    {
        m_bNotGrown = true;
        ClearGeometry();
    };
    if (GetValueBool(eDecoratorEnabled))
    {
        AddMessage(c_nMessageGrowthShell);
        NotGrown();
        return;
    }
    // Without a state, or when the last ordinary compute did not end with a usable branch, there
    // is no full-grown spine to cut.
    if (m_pGrowth == nullptr || !m_pGrowth->m_bSelectable)
    {
        NotGrown();
        return;
    }
    SBranchGrowthState& g = *m_pGrowth;
    m_bNotGrown = false;
    // Frame values are reset first because the scale is multiplied further down and would
    // otherwise build up over successive frames.
    m_fGrowthScale = 1.0f;
    g.m_bExtensionRadii = false;
    CNode* pParent = GetParentNode();
    CBranchNode* pParentBranch = AsBranch(pParent);
    SGrowthInfo sParent;
    if (pParent != nullptr)
        sParent = pParent->GetOrientationDefaults().m_sGrowth;
    int32_t nStyle = 0;
    bool bFollows = false;
    // Needs the parent's growth record read just above, and sets the start time and speed that the
    // growth vectors and the wobble use later on.
    float f = ComputeGrowthTiming(sParent, nStyle, bFollows);
    if (f <= 0.0f)
        m_bNotGrown = true;
    // A child disappears with an ungrown parent branch whatever its own timing says, since it
    // would have nothing to hang on.
    const bool bParentNotGrown = pParentBranch != nullptr && pParentBranch->m_bNotGrown;
    if (m_bNotGrown || bParentNotGrown || g.m_vSpine.empty() || pParent == nullptr)
    {
        g.m_fShownFraction = 0.0f;
        NotGrown();
        return;
    }

    // Where the branch sits on the parent as grown so far.
    m_fGrowthScale = sParent.m_fScale;
    float a = g.m_fStartPercent;
    // Moves the attachment with the parent's growth. For an attachment at 0.7 and a parent half
    // grown, style 1 gives 0.7 - 0.5 = 0.2, a fixed distance behind the tip, while style 2 gives
    // 0.7 * 0.5 = 0.35. In style 0 it stays at 0.7.
    if (nStyle == 1)
    {
        a -= 1.0f - sParent.m_fFraction;
        if (pParentBranch != nullptr && pParentBranch->IsExtensionNode())
            f *= sParent.m_fFraction;
    }
    else if (nStyle == 2)
        a *= sParent.m_fFraction;
    g.m_fShownFraction = f;

    const bool bExtension = IsExtensionNode();
    EyeVec3 vPosition;
    EyeMatrix3 matStart;
    EyeMatrix3 matAttach;
    bool bPlaced = false;
    if (bExtension)
    {
        // An extension is placed on the last point of the spine it continues, and so goes along
        // with the parent's growing tip instead of using an attachment on its side.
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        if (GetContinuedLevel(0, pSpine, pSkin))
        {
            vPosition = pSpine->back().m_vPosition;
            matAttach = pSpine->back().m_mOrientation;
            matStart = matAttach;
            bPlaced = true;
        }
    }
    else
    {
        float fPath = 0.0f;
        float fRadius = 0.0f;
        bPlaced = pParent->AttachChild(a, g.m_fAnglePercent, m_nAnchorIndex, vPosition, matStart, matAttach,
                                       fPath, fRadius, nullptr, m_uiSeedId, m_pGenerator, true);
        if (bPlaced)
            ApplyPositionEdits(vPosition, matStart);
    }
    // When the parent offers no place, the geometry is cleared and the weld bit put back, because
    // this exit skips the restoring line at the end of the method.
    if (!bPlaced)
    {
        NotGrown();
        m_uFlagsA = static_cast<uint8_t>((m_uFlagsA & ~1u) | uWeldBit);
        return;
    }

    // The grown spine: the full-grown one cut at the grown fraction.
    std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    vSpine = g.m_vSpine;
    g.m_vGrownStart = vPosition;
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bCompressRadius = GetValueInt(c_nRecordRadiusStyle) == 1 && f > 0.0f;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        SSpinePoint& rPoint = vSpine[i];
        if (bCompressRadius)
        {
            // Squeezes the whole radius profile into the grown part: at f = 0.5, the point at 0.25
            // takes the profile value of 0.5 and the point at 0.5 that of the tip. A zero profile
            // value is left alone, as it cannot be divided by.
            const float fProfile = EvaluateProfileAt(rPoint.m_fPercent);
            if (fProfile != 0.0f)
                rPoint.m_fRadius *= EvaluateProfileAt(std::min(rPoint.m_fPercent / f, 1.0f)) / fProfile;
        }
        if (rPoint.m_fPercent <= f)
            continue;
        // Replaces the first point past the cut with one lying exactly on it. At f = 0.5 between
        // points at 0.4 and 0.6, the blend factor is 0.5. If the previous point already lies on
        // the cut, the rest is simply dropped. The result is built in a separate object because
        // both inputs are references into the vector.
        if (i > 0 && f > vSpine[i - 1].m_fPercent)
        {
            const SSpinePoint& rBefore = vSpine[i - 1];
            const float fSpan = rPoint.m_fPercent - rBefore.m_fPercent;
            SSpinePoint sCut;
            SSpinePoint::Interpolate(sCut, rBefore, rPoint,
                                     fSpan > 0.0f ? (f - rBefore.m_fPercent) / fSpan : 1.0f, nWindMode);
            vSpine[i] = sCut;
            vSpine.resize(i + 1);
        }
        else
            vSpine.resize(i);
        break;
    }

    // A welded branch keeps its weld rings: too few points get spread evenly between its ends.
    const bool bWelds = (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr;
    if (bWelds && vSpine.size() >= 2)
    {
        const int32_t W = m_pWeld->m_nSkinStartIndex;
        // The weld needs points up to index W and one more after it, so at least W + 2. The two
        // ends are copied by value first because the vector they live in is cleared.
        if (static_cast<int32_t>(vSpine.size()) <= W + 1)
        {
            const SSpinePoint sFirst = vSpine.front();
            const SSpinePoint sLast = vSpine.back();
            vSpine.clear();
            vSpine.push_back(sFirst);
            for (int32_t i = 1; i <= W; ++i)
            {
                SSpinePoint sPoint;
                // For W = 3, the inner points lie at 1/5, 2/5 and 3/5 between the ends, which
                // makes five points in all.
                SSpinePoint::Interpolate(sPoint, sFirst, sLast,
                                         static_cast<float>(i) / static_cast<float>(W + 2), nWindMode);
                vSpine.push_back(sPoint);
            }
            vSpine.push_back(sLast);
        }
    }

    // Growth vectors and the growth wind factors.
    if (!vSpine.empty())
    {
        EyeVec3 vParentEnd;
        std::vector<SSpinePoint>* pEndSpine = nullptr;
        CSkin* pEndSkin = nullptr;
        if (bExtension && pParentBranch != nullptr && GetContinuedLevel(0, pEndSpine, pEndSkin))
            vParentEnd = pEndSpine->back().m_vOffset;
        const float fFullLength = g.m_vSpine.back().m_fDistance;
        // The stored speed is a slope of the speed curve. The branch's own speed scale and the
        // timeline's rate turn it into a rate of growth, except when the speed was taken over from
        // the parent.
        float fSpeed = g.m_fGrowthSpeed;
        if (!bFollows)
            fSpeed *= GetValueFloat(c_nRecordSpeedScale) * TimelineOf(GetTreeModel()).m_fBranchRate;
        vSpine[0].m_vOffset = EyeVec3();
        for (size_t i = 1; i < vSpine.size(); ++i)
        {
            EyeVec3 vStep = vSpine[i].m_vPosition - vSpine[i - 1].m_vPosition;
            vStep.Normalize();
            // The growth vector points along the segment and gets longer towards the tip. At
            // distance 5 of a full length of 10 with speed 2, its length is 1. An extension adds
            // the motion of the end it continues, since that end carries it along.
            vSpine[i].m_vOffset = g.m_fShownFraction > 0.0f && fFullLength > 0.0f
                                      ? vStep * (vSpine[i].m_fDistance / fFullLength * fSpeed) + vParentEnd
                                      : vParentEnd;
        }
        // The parent's growth wind factors (zeros from a parent without growth state).
        if (pParent != nullptr)
            pParent->GetSpineSummary(g.m_afWindFactors, g.m_abWindFactorSet);
        else
            CNode::GetSpineSummary(g.m_afWindFactors, g.m_abWindFactorSet);
        // The first branch on a wind level sets that level's factor, and its descendants inherit
        // it. The eighth power holds the wind back until the branch is nearly complete: about
        // 0.004 at half growth and 0.43 at 0.9. The range test keeps the index within the four
        // levels.
        if (m_nWindLevel >= 1 && m_nWindLevel <= 4 && !g.m_abWindFactorSet[m_nWindLevel - 1])
        {
            g.m_afWindFactors[m_nWindLevel - 1] = std::pow(f, 8.0f);
            g.m_abWindFactorSet[m_nWindLevel - 1] = true;
        }
        // Scales entries 2, 5, 8 and 11 of the point's wind values, one for each of the four
        // levels.
        for (SSpinePoint& rPoint : vSpine)
            for (int i = 0; i < 4 && 3 * i + 2 < 12; ++i)
                rPoint.m_sBranchWind[3 * i + 2] *= g.m_afWindFactors[i];
    }

    // Realignment onto the new attachment.
    const int32_t nSkinType = GetValueChoice(eSkinType);
    const bool bExtensionSkin = bExtension && (nSkinType == 0 || nSkinType == 3);
    // The end an extension continues: the parent's tip, or its base for a reversed extension.
    std::vector<SSpinePoint>* pContinued = nullptr;
    CSkin* pContinuedSkin = nullptr;
    const bool bContinues =
        bExtensionSkin && pParentBranch != nullptr && GetContinuedLevel(0, pContinued, pContinuedSkin);
    if (!bExtensionSkin && !vSpine.empty())
    {
        m_fGrowthScale *= GetCurveValue(c_nRecordRadius, f);
        // The full-grown start direction carried along by the parent's turn at the attachment.
        const EyeVec3 d0 = g.m_amatFrames[0].GetRow(2);
        // The dot products express the old direction in the attachment frame of full growth; the
        // next statement rebuilds it from the rows of the current frame. This relies on the rows
        // being orthogonal unit vectors.
        const EyeVec3 vLocal(g.m_amatFrames[2].GetRow(0).Dot(d0), g.m_amatFrames[2].GetRow(1).Dot(d0),
                             g.m_amatFrames[2].GetRow(2).Dot(d0));
        const EyeVec3 d1 =
            matAttach.GetRow(0) * vLocal.x + matAttach.GetRow(1) * vLocal.y + matAttach.GetRow(2) * vLocal.z;
        float fAngle = 0.0f;
        EyeVec3 vAxis;
        SGrowthRotation R;
        // Smoothing is the share of the parent's turn that is ignored: a turn of 40 degrees with
        // smoothing 0.25 turns the branch by 30. At 1 the branch keeps its full-grown direction.
        if (AngleBetween(d0, d1, fAngle, vAxis) && fAngle > 0.001f)
            R = SGrowthRotation::About(vAxis, (1.0f - GetValueFloat(c_nRecordSmoothing)) * fAngle);
        EyeVec3 vMove = g.m_vGrownStart - g.m_vStart;
        // The first point of a welded spine was lifted off the parent at full size. This takes
        // back the part of the lift that a thinner branch does not need: at scale 0.25 a quarter
        // of it remains, at scale 1 all of it.
        if (bWelds)
            vMove = vMove + (g.m_vStart - g.m_vSpine.front().m_vPosition) * (1.0f - m_fGrowthScale);
        // Turning about the moved first point keeps the base in place. The pivot is a copy, since
        // the loop overwrites that point.
        const EyeVec3 vPivot = vSpine.front().m_vPosition + vMove;
        for (SSpinePoint& rPoint : vSpine)
        {
            rPoint.m_vPosition = vPivot + R.Apply(rPoint.m_vPosition + vMove - vPivot);
            rPoint.m_mOrientation = R.Apply(rPoint.m_mOrientation);
        }
        // If the rings cannot be cast on the parent as it is now, the weld bit is cleared and the
        // skin of this frame is built without it.
        if (bWelds && g.m_pSnapshot != nullptr && !ReweldGrowingBranch(R.ToMatrix(), pParent))
            m_uFlagsA &= static_cast<uint8_t>(~1u);
    }
    else if (bContinues && !vSpine.empty())
    {
        const SSpinePoint& rEnd = pContinued->back();
        g.m_fExtensionRadius = rEnd.m_fRadius;
        g.m_fExtensionScale = sParent.m_fScale;
        m_fGrowthScale = sParent.m_fScale;
        // The extension's radii follow the end of the parent as it is now (a parent grown part way ends
        // thinner than its full-grown tip), so the joint stays closed while both grow.
        m_uFlagsA |= 64u;
        FillSpineRadii(vSpine);
        m_uFlagsA &= static_cast<uint8_t>(~64u);
        g.m_bExtensionRadii = true;
        float fAngle = 0.0f;
        EyeVec3 vAxis;
        SGrowthRotation R;
        // Unlike a side branch, an extension takes the whole turn with no smoothing, so that its
        // direction stays in line with the end it continues.
        if (AngleBetween(g.m_matAttach.GetRow(2), rEnd.m_mOrientation.GetRow(2), fAngle, vAxis) &&
            fAngle > 0.0001f)
            R = SGrowthRotation::About(vAxis, fAngle);
        // Copied before the loop moves the first point. That point ends up exactly on the parent's
        // end, and the others keep their turned offsets from it.
        const EyeVec3 vBase = vSpine.front().m_vPosition;
        for (SSpinePoint& rPoint : vSpine)
        {
            rPoint.m_vPosition = rEnd.m_vPosition + R.Apply(rPoint.m_vPosition - vBase);
            // Each frame turns about its own third axis by the stored extension roll: the number kept
            // is the start roll as a fraction of half a turn, and RotateZ takes it as degrees.
            rPoint.m_mOrientation = R.Apply(rPoint.m_mOrientation);
            rPoint.m_mOrientation.RotateZ(g.m_fExtensionRoll);
        }
    }

    // Wobble and unfurl while the branch grows.
    const float fWobble = GetValueFloat(c_nRecordWobbleAmount);
    const float fUnfurl = GetValueFloat(c_nRecordUnfurl);
    const STimelineData& sTimeline = TimelineOf(GetTreeModel());
    const float fSpan = static_cast<float>(sTimeline.m_uiEndFrame) - g.m_fStartTime;
    if ((fWobble != 0.0f || fUnfurl != 0.0f) && fSpan > 0.0f && vSpine.size() >= 2)
    {
        // Runs from 0 at the branch's start to 1 at the timeline's last frame. With a start at 20,
        // an end at 120 and the time at 70, it is 0.5. The wobble curve is read by this age, the
        // unfurl curve by the grown fraction.
        const float fAge = (sTimeline.m_fGrowthFrame - g.m_fStartTime) / fSpan;
        if (fAge > 0.0f)
        {
            const CGradientNoise cNoise = MakeBranchGrowthNoise(
                GetValueInt(c_nRecordNoiseSeed), GetValueFloat(c_nRecordWobbleFrequency) * 1.75f, 3);
            // Time moves the sample point along the start direction, which makes the bend swing
            // smoothly. The same frame gives the same bend however often it is computed.
            const EyeVec3 v = g.m_vStart + g.m_amatFrames[1].GetRow(2) * (sTimeline.m_fGrowthFrame / 300.0f);
            const float n = cNoise.GetNoise3D(v.x, v.y, v.z);
            const float fCurve = GetCurveValue(c_nRecordWobbleAmount, fAge);
            // Angles in degrees at full length. With noise 0.4, curve 1 and amount 0.5, the first
            // bend is 0.4 * 0.9 / 0.6 * 0.5 * 20 = 6.
            const float fBend1 = n * 0.9f / 0.6f * fCurve * fWobble * 20.0f;
            const float fBend2 = fBend1 / 0.6f * fCurve * fWobble * 20.0f;
            float fUnfurlAngle = 0.0f;
            EyeVec3 vUnfurlAxis;
            // Unfurling turns the branch about the axis leading from its start direction to the
            // attachment's direction. Where the two are parallel there is no axis, so the angle is
            // set back to 0.
            if (fUnfurl != 0.0f && AngleBetween(vSpine.front().m_mOrientation.GetRow(2), matAttach.GetRow(2),
                                                fUnfurlAngle, vUnfurlAxis))
                fUnfurlAngle *= fUnfurl;
            else
                fUnfurlAngle = 0.0f;
            const float fUnfurlCurve = GetCurveValue(c_nRecordUnfurl, f);
            const float fFullLength = g.m_vSpine.back().m_fDistance;
            const EyeVec3 vFirst = vSpine.front().m_vPosition;
            for (SSpinePoint& rPoint : vSpine)
            {
                // Measured against the full length, not the grown one, and squared below. The tip
                // of a half-grown branch thus gets a quarter of the bend, and the base none.
                const float r = fFullLength > 0.0f ? rPoint.m_fDistance / fFullLength : 0.0f;
                EyeVec3 vRelative = rPoint.m_vPosition - vFirst;
                EyeMatrix3 m = rPoint.m_mOrientation;
                if (!bExtension && fUnfurlAngle != 0.0f)
                {
                    // The turn is angle * curve * (1 + percent). For 30 degrees and a curve value
                    // of 0.5, the base turns by 15 degrees and a point at 0.5 by 22.5.
                    const SGrowthRotation U =
                        SGrowthRotation::About(vUnfurlAxis, fUnfurlAngle * fUnfurlCurve * rPoint.m_fPercent +
                                                                fUnfurlCurve * fUnfurlAngle);
                    vRelative = U.Apply(vRelative);
                    m = U.Apply(m);
                }
                // Both bends use fixed axes from the stored frame, so neighbouring points differ
                // only in angle. Positions and frames must go through the same rotations in the
                // same order, or the frames would no longer match the spine's course.
                const SGrowthRotation B1 =
                    SGrowthRotation::About(g.m_amatFrames[1].GetRow(1), r * r * fBend1);
                const SGrowthRotation B2 =
                    SGrowthRotation::About(g.m_amatFrames[1].GetRow(0), r * r * fBend2);
                vRelative = B2.Apply(B1.Apply(vRelative));
                m = B2.Apply(B1.Apply(m));
                rPoint.m_vPosition = vFirst + vRelative;
                rPoint.m_mOrientation = m;
            }
        }
    }

    // Skins of the grown spine. The ray-cast scene shares the skin's arrays: children's welds build it
    // again over the grown skin.
    ReleaseRayCast();
    // A skin needs at least two spine points; a cut close to the base can leave fewer.
    if (vSpine.size() < 2)
    {
        NotGrown();
    }
    else
    {
        m_bNotGrown = false;
        m_sLod0.m_fLength = vSpine.back().m_fDistance;
        // Skin type 3 gets no skin, but its grown spine stays in place for children to read.
        if (nSkinType != 3)
        {
            // Bit 64 is up only while the skin is built. It tells CaptureGrowthState to leave the
            // full-grown state alone and ApplyGrowthTextureShift to shift the texture instead of
            // recording the tip.
            m_uFlagsA |= 64u;
            if (GetValueBool(eDecoratorEnabled))
                BuildDecoratorSkin(m_sLod0, 0);
            else
                BuildSkin(m_sLod0, 0.0f);
            m_uFlagsA &= static_cast<uint8_t>(~64u);
        }
    }
    m_uFlagsA = static_cast<uint8_t>((m_uFlagsA & ~1u) | uWeldBit);
}

// Casts the three weld rings again from the grown start onto the parent's current surface. It
// returns false on the first ray that misses; rings may then be partly overwritten, so the caller
// must not weld with them.
bool CBranchNode::ReweldGrowingBranch(const EyeMatrix3& matRotation, CNode* pParent)
{
    if (m_pGrowth == nullptr || m_pGrowth->m_pSnapshot == nullptr || m_pWeld == nullptr || pParent == nullptr)
        return false;
    SBranchGrowthState& g = *m_pGrowth;
    const SBranchGrowthSnapshot& rSnap = *g.m_pSnapshot;
    SBranchWeldData& rWeld = *m_pWeld;
    // The snapshot turns with the grown branch.
    auto Turn = [&matRotation](const EyeVec3& v) { return matRotation.TransformVector(v); };
    const SGrowthInfo sParent = pParent->GetOrientationDefaults().m_sGrowth;
    const float s = sParent.m_fScale;
    rWeld.m_vCentre = Turn(rSnap.m_vCentreOffset) * s + g.m_vGrownStart;
    // How far the ring directions lean towards the end of the weld region. The fourth power leaves
    // a thick branch nearly unaffected: 0.0625 at scale 0.5, but almost 1 near scale 0, where the
    // ring closes up around the branch's direction.
    const float t = std::pow(1.0f - m_fGrowthScale, 4.0f);
    EyeVec3 d = Turn(g.m_vAnchorDirection);
    d.Normalize();
    CNode* pSurface = pParent->GetSpineOwner();
    if (pSurface == nullptr)
        pSurface = pParent;
    auto Cast = [&](const std::vector<EyeVec3>& vSnap, std::vector<SSkinVertex>& vRing,
                    std::vector<SSkinVertexExtra>* pExtras)
    {
        // Ring and snapshot must have equal sizes, because entry i of one is cast along entry i of
        // the other.
        vRing.resize(vSnap.size());
        if (pExtras != nullptr)
            pExtras->resize(vSnap.size());
        for (size_t i = 0; i < vSnap.size(); ++i)
        {
            EyeVec3 vDirection = Turn(vSnap[i]);
            vDirection.Normalize();
            vDirection = vDirection + (d - vDirection) * t;
            vDirection.Normalize();
            EyeVec3 vHit;
            if (!QueryParentSurface(pSurface, g.m_vGrownStart, vDirection, &vRing[i],
                                    pExtras != nullptr ? &(*pExtras)[i] : nullptr, vHit))
                return false;
        }
        return true;
    };
    // The rings are cast in turn and the first failure skips the rest. The outer ring also fills
    // the extra vertex data; the other two pass null for it.
    return Cast(rSnap.m_vOuter, rWeld.m_vOuter, &rWeld.m_vOuterExtras) &&
           Cast(rSnap.m_vMiddle, rWeld.m_vMiddle, nullptr) && Cast(rSnap.m_vInner, rWeld.m_vInner, nullptr);
}

// Gives false for an empty spine, a length of zero and a fraction past the last sample; the
// outputs are then left untouched.
bool CBranchNode::PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                                 EyeVec3& rvMotion)
{
    // A fraction of the branch's first-level length (of the whole walked spine when it broke off). While
    // growth playback shows a spine cut short, the fractions count along the grown part only: that is
    // where growing children placed "in place" look for their anchor. Position, motion (the growth
    // vector) and frame are blended between the two samples around the fraction.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    float L = m_fLod0Length;
    if (m_bBroken && L > 0.0f)
        L = m_fSpineLength;
    // With a first-level length of 10 and a spine cut at 4, L becomes 4, so the fraction 0.5 means
    // distance 2. The spine's current end supplies the length, so this needs the frame's cut to be
    // done already.
    if (m_pGrowth != nullptr && m_fLod0Length > 0.0f)
        L *= vSpine.back().m_fDistance / m_fLod0Length;
    if (!(L > 0.0f))
        return false;
    size_t b = 0;
    // The small tolerance lets a fraction of 1 find the last sample despite rounding. The negated
    // test also sends a NaN off the end, where it is reported as a failure.
    while (b < vSpine.size() && !(vSpine[b].m_fDistance / L >= fPercent - 0.0000001f))
        ++b;
    if (b >= vSpine.size())
        return false;
    const SSpinePoint& rA = vSpine[b > 0 ? b - 1 : 0];
    const SSpinePoint& rB = vSpine[b];
    const float fA = rA.m_fDistance / L;
    const float fB = rB.m_fDistance / L;
    // When the first sample already matches, both references name the same point. The factor of 1
    // then avoids dividing by zero and returns that point.
    const float t = fB != fA ? (fPercent - fA) / (fB - fA) : 1.0f;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * t;
    rvMotion = rA.m_vOffset + (rB.m_vOffset - rA.m_vOffset) * t;
    // Blending element by element leaves rows that are neither of unit length nor at right angles,
    // hence the orthonormalising afterwards.
    for (int e = 0; e < 9; ++e)
        rmatFrame[e] = rA.m_mOrientation[e] + (rB.m_mOrientation[e] - rA.m_mOrientation[e]) * t;
    rmatFrame.Orthonormalize();
    return true;
}

// ---- Texture and relief of a growing branch
// -----------------------------------------------------------------

void CBranchNode::ApplyGrowthTextureShift(std::vector<SSpinePoint>& vSpine)
{
    if (m_pGrowth == nullptr)
        return;
    SBranchGrowthState& g = *m_pGrowth;
    // An ordinary compute only records the texture coordinate at the full-grown tip. Growth frames
    // need that number, so an ordinary compute has to come first.
    if ((m_uFlagsA & 64u) == 0)
    {
        g.m_fFullTipV = vSpine.empty() ? 0.0f : vSpine.back().m_fTexV;
        return;
    }
    if (IsExtensionNode() || !GetValueBool(c_nRecordAnimateTexture))
        return;
    // Slides the texture so that the moving tip shows what the full-grown tip shows. For a tip
    // value of 8 and a fraction of 0.25 the shift is 6: a cut at 2 then reads 8. At full growth
    // the shift is 0.
    const float fShift = (1.0f - g.m_fShownFraction) * g.m_fFullTipV;
    for (SSpinePoint& rPoint : vSpine)
    {
        rPoint.m_fTexV += fShift;
        rPoint.m_fTexVBase += fShift;
    }
}
