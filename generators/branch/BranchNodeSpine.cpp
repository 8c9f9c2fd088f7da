// The branch spine: the walk that grows the accurate spine segment by segment (prune, kill, ground and
// break outcomes, twist, path, noise, ancestor pull, zigzag, curls, gravity and forces), the
// level-of-detail resampling, the radii, and the answers children get about their place on it.

#include "generators/branch/BranchNode.h"
#include "generators/branch/BranchNodeObstruction.h"

#include "eye/RandomTable.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
constexpr float c_fDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float c_fSpineRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

// Messages of the walk (positions in the generation message table).
constexpr int32_t c_nMessageParentTooShort = 17;
constexpr int32_t c_nMessageExtensionLengthZero = 18;
constexpr int32_t c_nMessageKillRatio = 19;
constexpr int32_t c_nMessageGroundOnExtension = 20;
constexpr int32_t c_nMessageEmptySpine = 23;
constexpr int32_t c_nMessageLateNoiseDisabled = 21;
constexpr int32_t c_nMessageStrongForces = 47;
constexpr int32_t c_nMessageMeshCrawling = 39;
constexpr int32_t c_nMessageMeshCrawlingPossible = 41;

// The keep actions of "Forces:Obstruction:Keep action".
constexpr int32_t c_nKeepHits = 1;
// Checked once, after the walk: a branch whose segments were tested and hit a mesh is dropped,
// while a branch that was not tested at all is kept. The value above it is the mirror case.
constexpr int32_t c_nKeepMisses = 2;
// Handed to the walk state before the first segment as m_bRejectEscapees, then checked again after
// the walk against m_bInsideEveryMesh.
constexpr int32_t c_nRejectEscapees = 3;

const float c_afDestroyed[4] = {1.0f, 0.5f, 0.0f, 1.0f};

// Right-handed rotation of v about the unit axis a by fDegrees.
EyeVec3 RotateAbout(const EyeVec3& v, const EyeVec3& a, float fDegrees)
{
    // Rodrigues' formula: the part of v across the axis turns, the part along it stays. The axis
    // must have length one, otherwise the result is scaled as well as turned. For v = (1, 0, 0), a
    // = (0, 0, 1) and 90 degrees the cosine term vanishes and the cross product gives (0, 1, 0).
    const float t = fDegrees * c_fDegreesToRadians;
    const float c = std::cos(t);
    const float s = std::sin(t);
    return v * c + a.Cross(v) * s + a * (a.Dot(v) * (1.0f - c));
}

// World turn: every axis of the frame turns about a.
void WorldTurn(EyeMatrix3& rFrame, const EyeVec3& a, float fDegrees)
{
    // Each row depends on its own old value alone, so the frame can be rewritten in place. The
    // axis is given in the same space as the rows, unlike the axis of OwnCoordinatesTurn.
    for (int r = 0; r < 3; ++r)
        rFrame.SetRow(r, RotateAbout(rFrame.GetRow(r), a, fDegrees));
}

// Own turns of the frame about its first and second axes.
void OwnTurnX(EyeMatrix3& rFrame, float fDegrees)
{
    rFrame.RotateX(fDegrees);
}

void OwnTurnY(EyeMatrix3& rFrame, float fDegrees)
{
    rFrame.RotateY(fDegrees);
}

// Own-coordinates turn about a (components taken in the frame itself): F <- R^T(a, theta) * F.
void OwnCoordinatesTurn(EyeMatrix3& rFrame, const EyeVec3& a, float fDegrees)
{
    // The three unit vectors are turned first, which gives the mixing weights for the new rows.
    // With a = (1, 0, 0) the first row stays and the second becomes F1 * cos + F2 * sin, so the
    // frame turns about its own first axis wherever that axis points in the world.
    EyeVec3 aColumns[3];
    for (int j = 0; j < 3; ++j)
    {
        EyeVec3 e;
        (j == 0 ? e.x : j == 1 ? e.y : e.z) = 1.0f;
        aColumns[j] = RotateAbout(e, a, fDegrees);
    }
    // Each new row mixes all three old ones, so they are copied before the first SetRow overwrites
    // any.
    const EyeVec3 F0 = rFrame.GetRow(0), F1 = rFrame.GetRow(1), F2 = rFrame.GetRow(2);
    for (int i = 0; i < 3; ++i)
    {
        // New axis i = sum over j of R[j][i] * Fj, with column i of R the image of e_i.
        const EyeVec3& c = aColumns[i];
        rFrame.SetRow(i, F0 * c.x + F1 * c.y + F2 * c.z);
    }
}

// The sum of the four octaves of a periodic noise table at x (x >= 0; a value that is not finite reads
// the table at 0).
float PeriodicOctaveNoise(const float afTable[c_nOctaveNoiseTableSize], float x)
{
    // The four octaves lie one after another in a single table, and each offset is the sum of the
    // cell counts before it (5, 5 + 10, 5 + 10 + 20). The lookup therefore needs 75 entries, and
    // the two arrays must change together.
    static const int c_anCells[4] = {5, 10, 20, 40};
    static const int c_anOffsets[4] = {0, 5, 15, 35};
    // Dropping the whole part makes the noise repeat with period one. The finite test comes first
    // because NaN or infinity would otherwise reach the conversion to an integer index.
    float f = std::isfinite(x) ? x - std::trunc(x) : 0.0f;
    if (f < 0.0f)
        f += 1.0f;
    float fSum = 0.0f;
    for (int o = 0; o < 4; ++o)
    {
        const int N = c_anCells[o];
        int i = EyeTruncToInt(f * static_cast<float>(N));
        if (i >= N || i < 0)
            i = 0;
        // The last cell blends back into the first, which keeps the noise continuous where x
        // passes a whole number. For f = 0.97 in the octave of 5 cells, f * 5 = 4.85, so i = 4, j
        // = 0 and the blend weight is 0.85.
        const int j = i == N - 1 ? 0 : i + 1;
        const float a = afTable[c_anOffsets[o] + i];
        const float b = afTable[c_anOffsets[o] + j];
        fSum += a + (b - a) * (f * static_cast<float>(N) - static_cast<float>(i));
    }
    return fSum;
}
} // namespace

// Builds the turn that carries the direction of vFrom onto that of vTo; their lengths cancel out
// of the angle. A zero vector, or an angle of at most 0.001 degrees, gives the default matrix, as
// no usable axis could be formed.
EyeMatrix3 ComputeAttachRotation(const EyeVec3& vFrom, const EyeVec3& vTo)
{
    const float fLengths = vFrom.Length() * vTo.Length();
    if (fLengths <= 0.0f)
        return EyeMatrix3();
    const float c = vFrom.Dot(vTo) / fLengths;
    // Rounding can push the cosine of two parallel vectors slightly past 1 or -1, where acos
    // returns NaN, so both ends are answered without calling it.
    const float fTheta = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fSpineRadiansToDegrees;
    if (fTheta <= 0.001f)
        return EyeMatrix3();
    EyeVec3 a = vFrom.Cross(vTo);
    if (a.Length() > 0.0f)
        a.Normalize();
    // Row i is the turned world axis i, so that v * M turns v.
    return EyeMatrix3(RotateAbout(EyeVec3(1.0f, 0.0f, 0.0f), a, fTheta),
                      RotateAbout(EyeVec3(0.0f, 1.0f, 0.0f), a, fTheta),
                      RotateAbout(EyeVec3(0.0f, 0.0f, 1.0f), a, fTheta));
}

// Gives the radius at t as a multiple of the start radius, which FillSpineRadii multiplies in. It
// reads m_fLengthFactor, so the walk must have run first. With a curve value of 0.4, an extension
// value of 0.5 at full weight and a length factor of 0.5, b falls to 0.2 and the last line lifts
// it to 0.2 + 0.5 * 0.8 = 0.6.
float CBranchNode::EvaluateProfileAt(float t) const
{
    float b = GetCurveValue(eRadiusAbsolute, t);
    if (IsExtensionNode())
    {
        const float c = GetCurveValue(eExtensionSkinRadius, t);
        const float w = std::clamp(GetValueFloat(eExtensionSkinRadius), 0.0f, 1.0f);
        b = b + w * (c * b - b);
    }
    // A length factor of 0 leaves the profile as it is, and a factor of 1 flattens it to a
    // constant 1.
    return b + m_fLengthFactor * (1.0f - b);
}

// ---- The walk --------------------------------------------------------------------------------------------

bool CBranchNode::PassesInteriorPrune(float fThreshold, const EyeVec3& vStartDirection)
{
    // Climbs the ancestors and, at each level, averages the points that the siblings of that level
    // offer at the height where the branch line leaves them. That average stands for the centre of
    // the crown there. A start direction toward a close centre scores low, and a score under the
    // threshold at any level prunes the branch.
    if (IsExtensionNode())
        return true;
    CNode* pA = GetParentNode();
    CNode* pB = pA != nullptr ? pA->GetParentNode() : nullptr;
    if (pA == nullptr || pB == nullptr)
        return true;
    CGenerator* pG = pA->GetGenerator();
    // f is a place along the nodes of pA's generation: first where this branch sits on its parent,
    // later where each ancestor sits on the next one up.
    float f = GetEffectiveStartPercent();
    // A welded branch measures from just inside the weld centre.
    const EyeVec3 b = (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr
                          ? m_pWeld->m_vCentre - vStartDirection * m_fStartRadius
                          : m_vecStart;
    bool bSecondLevel = true;
    CNode* pPreviousB = nullptr;
    while (pB != nullptr)
    {
        EyeVec3 vSum;
        int nCount = 0;
        for (EyeDisplayObject* pChild : pB->GetChildren())
        {
            if (pChild == nullptr || !pChild->IsNode())
                continue;
            CNode* pC = static_cast<CNode*>(pChild);
            if (pC->GetGenerator() != pG)
                continue;
            EyeVec3 vPosition;
            EyeMatrix3 matStart, matAttach;
            float fPath = 0.0f, fRadius = 0.0f;
            // Asked with no generator and bFlag false, so a sibling branch answers with its spine
            // point without applying child masks. A sibling that has no valid spine returns false
            // and is left out of both the sum and the count.
            if (pC->AttachChild(f, 0.0f, -1, vPosition, matStart, matAttach, fPath, fRadius, nullptr, 0,
                                nullptr, false))
            {
                vSum += vPosition;
                ++nCount;
            }
        }
        // One sibling alone has no centre to lean toward. The branch passes at once, and the
        // levels above are not looked at.
        if (nCount < 2)
            return true;
        EyeVec3 v = vSum * (1.0f / static_cast<float>(nCount)) - b;
        const float D = v.Length();
        if (D > 0.0f)
            v = v * (1.0f / D);
        const float fLengthB = pB->GetLength();
        const float a = fLengthB > 0.0f ? D / fLengthB : 1.0f;
        // Pointing straight at the centre makes the second factor 0, pointing away makes it 1, and
        // a sideways direction gives 0.5. Distance is softened by the square root: with D = 2 and
        // a length of 8, a = 0.25 and a sideways branch scores 0.5 * 0.5 = 0.25, so a threshold of
        // 0.3 removes it.
        const float E = std::sqrt(a) * (1.0f - 0.5f * (v.Dot(vStartDirection) + 1.0f));
        if (fThreshold > E)
            return false;
        // The place of the present pA on its own parent has to be read before the lines below move
        // pA up a level, because the next round asks pA's generation for its points at that place.
        if (bSecondLevel)
            f = pA->GetEffectiveStartPercent();
        else if (pPreviousB != nullptr)
            f = pPreviousB->m_fAbsoluteStartPercent;
        bSecondLevel = false;
        pPreviousB = pB;
        pA = pB;
        pG = pB->GetGenerator();
        pB = pB->GetParentNode();
    }
    return true;
}

// Grows m_vSpine in N - 1 equal steps from the start frame. The cheap reasons to give up (parent
// too short, no length, kill ratio, prunes) come before any point is allocated. Afterwards the
// finished walk can still be rejected, marked as broken, or bent by the late passes. The
// level-of-detail overload below samples what this leaves behind.
void CBranchNode::ComputeSpine()
{
    int32_t nDebugSegment = -1;
    const bool bAnnotate = IsAnnotatingSpine(nDebugSegment);
    m_uFlagsA |= 2u;
    m_vSpine.clear();
    // -1 stands for no stop, which SampleSpine tests for exactly.
    m_fStopPercent = -1.0f;
    if (m_bExcluded)
        return;

    // Scales the spread, twist, path, early noise, ancestor and gravity terms below, and is handed
    // on to the forces. Curls and zigzag do not use it.
    const float k = GetValueFloat(eSegmentsInfluence);
    // At least two points are needed, because the step length and t both divide by N - 1.
    const int32_t N = std::max(GetValueInt(eSegmentsAccuracy), 2);
    const bool bExtension = IsExtensionNode();
    const float R0 = m_fStartRadius;
    const float Rp = m_fParentRadius;
    CNode* pParent = GetParentNode();

    // A parent shorter than three start radii cannot carry the branch: with R0 = 0.5 it must be at
    // least 1.5 long. Extensions and the node kinds listed here are exempt.
    if (!bExtension && pParent != nullptr &&
        !(pParent->IsStartNode() || pParent->IsZoneKind() || pParent->IsBranchMeshKind() ||
          pParent->GetCageNode() == pParent) &&
        pParent->GetLength() < 3.0f * R0)
    {
        AddMessage(c_nMessageParentTooShort);
        m_bValidPosition = false;
        ClearGeometry();
        return;
    }

    // Start frame and length; a SubD branch starts where it attached to its parent's cage.
    EyeVec3 p = (m_uFlagsA & 8u) != 0 && m_pSubD != nullptr ? m_pSubD->m_vStart : m_vecStart;
    EyeMatrix3 F = m_matStartFrame;
    // P keeps the placement frame, while F is handed to ComputeSpineStart and turned on from
    // there. The spread axis, the ancestor pull and the curl axes refer to P, so P must not follow
    // F.
    const EyeMatrix3 P = m_matStartFrame;
    float fRoll = 0.0f;
    float L = ComputeSpineStart(F, fRoll);
    m_fSpineLength = L;
    m_fSpineLength2 = L;
    const EyeMatrix3 matStart = F;
    // Written as a negation so that a NaN length fails here too, before it can enter the step
    // length and the ratios below.
    if (!(L > 0.0f))
    {
        if (bExtension)
            AddMessage(c_nMessageExtensionLengthZero);
        m_bValidPosition = false;
        ClearGeometry();
        return;
    }
    // N points enclose N - 1 segments: a length of 8 with 5 points gives steps of 2.
    const float h = L / static_cast<float>(N - 1);

    // Kill ratio ("Spine only" branches are exempt).
    const float fKillRatio = GetValueFloat(eRadiusLengthKillRatio);
    // Removes branches that are long for their thickness. With R0 = 0.1 and L = 5 the ratio is 50,
    // so a limit of 40 removes the branch. A start radius of zero counts as over the limit, and
    // testing it first keeps the division from running. A limit of 0 turns the test off.
    if (fKillRatio > 0.0f && GetValueChoice(eSkinType) != 3 && (R0 <= 0.0f || L / R0 > fKillRatio))
    {
        AddMessage(c_nMessageKillRatio);
        m_bValidPosition = false;
        ClearGeometry();
        m_vSpine.clear();
        return;
    }

    // Length compensation of the radius profile.
    const float c = 2.0f * R0 * GetValueFloat(eRadiusLengthCompensation);
    // The factor is 1 up to a length of c and falls linearly to 0 at 6 * c, so short branches keep
    // a nearly constant radius and long ones follow their profile. With R0 = 0.5 and a
    // compensation of 2, c = 2, and a length of 7 gives 1 - 5 / 10 = 0.5.
    m_fLengthFactor = c > 0.0f ? 1.0f - std::clamp((L - c) / (5.0f * c), 0.0f, 1.0f) : 0.0f;

    // Prune tests end the walk without a message.
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    if (!bExtension)
    {
        const EyeVec3 d = F.GetRow(2);
        const float fInterior = GetValueFloat(ePruneInterior);
        const float fUp = GetValueFloat(ePruneUp);
        const float fDown = GetValueFloat(ePruneDown);
        // A start direction across the vertical up to the rounding of the start-angle turn (the
        // cosine of a quarter turn is 4e-8 in floats) counts as horizontal: at 0.5 neither the up nor
        // the down prune removes it.
        float fRise = d.Dot(vUp);
        if (std::fabs(fRise) < 1e-6f)
            fRise = 0.0f;
        // The up test compares with 0 for a branch pointing straight up, 0.5 for a level one and 1
        // for one pointing straight down; the down test runs the other way. A rise of 0.5 gives
        // 0.25, so an up prune of 0.3 removes the branch. The interior test, which walks the
        // ancestors, runs only with a positive threshold.
        if ((fInterior > 0.0f && !PassesInteriorPrune(fInterior, d)) ||
            (fUp > 0.0f && fUp > 0.5f * (1.0f - fRise)) || (fDown > 0.0f && fDown > 0.5f * (1.0f + fRise)) ||
            GetValueFloat(ePruneGeneral) > 0.5f)
        {
            m_bValidPosition = false;
            return;
        }
    }

    // Shaping terms, computed once per walk.
    float A = 0.0f;
    // An extension adds up the lengths of the nodes beneath it, so its twist carries on from the
    // distance already covered instead of starting again at zero. A stitch parent adds nothing.
    if (bExtension && pParent != nullptr && !pParent->IsStitchKind())
        for (CNode* pAncestor = pParent; pAncestor != nullptr && !pAncestor->IsStartNode();
             pAncestor = pAncestor->GetParentNode())
            A += pAncestor->GetLength();
    const float w = GetValueFloat(eSpineTwist) * 0.1f * k;
    const float s = bExtension ? k * GetValueFloat(eExtensionSpread) : 0.0f;
    EyeVec3 vSpreadAxis;
    if (s > 0.0f)
    {
        // Each extension spreads about an axis of its own, the placement's first axis turned by
        // its share of the circle: a start percent of 0.25 turns it by 90 degrees.
        EyeMatrix3 matTurned = P;
        matTurned.RotateZ(360.0f * m_fAngleStartPercent);
        vSpreadAxis = matTurned.GetRow(0);
    }
    float pa = GetValueFloat(ePathAmount) * 180.0f * k;
    float pt = 0.0f;
    const float pl = GetValueFloat(ePathLength);
    const float po = GetValueFloat(ePathOffset);
    if (pa != 0.0f)
    {
        // A path length of zero sets pa to 0. The loop tests pa before it divides by pl, so this
        // also keeps that division from being reached.
        pa = pl <= 0.0f ? 0.0f : pa * pl / L;
        pt = GetValueFloat(ePathTwist) * 180.0f * pl / L;
    }
    const float na = GetValueFloat(eNoiseEarlyAmount) * 10.0f * k;
    const float nt = GetValueFloat(eNoiseEarlyTurbulence);
    const float nTheta = GetValueFloat(eNoiseEarlyThreshold) * 45.0f;
    float afNoise1[c_nOctaveNoiseTableSize];
    float afNoise2[c_nOctaveNoiseTableSize];
    {
        SRandomStream stream = 0;
        // Both tables come from one stream, so the order of the two builds is part of the result:
        // swapping them would change the shape that a given seed produces.
        ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eNoiseSeed)));
        BuildOctaveNoiseTable(afNoise1, stream);
        BuildOctaveNoiseTable(afNoise2, stream);
    }
    const float ap = GetValueFloat(eSpineAncestor) * k;
    const float gv = GetValueFloat(eSpineGravity) * k;
    const float cu = 10.0f * GetValueFloat(eCurlUp);
    const float cr = 10.0f * GetValueFloat(eCurlRight);
    const float co = 10.0f * GetValueFloat(eCurlOut);
    // The zigzag spacing is turned into a share of the spine so that it can be compared with t. An
    // absolute value of 1, a relative value of 0.5 and R0 = 0.5 make 1 + 4 * 0.5 * 0.5 = 2 units,
    // or 0.2 of a spine 10 long.
    const float zs =
        (GetValueFloat(eZigzagSegmentAbsolute) + 4.0f * R0 * GetValueFloat(eZigzagSegmentRelative)) / L;
    const float zi = 45.0f * GetValueFloat(eZigzagIntensity);
    const bool bPruneGround = GetValueBool(ePruneGround);
    const int32_t nKeepAction = GetValueChoice(eObstructionKeepAction);

    // The repeating continuation of a path curve past 1.
    auto Repeating = [this](int32_t nRecord, float u)
    {
        // Past the end the curve starts over, raised by its total rise for each full pass, so
        // there is no jump at the seam. For u = 2.3 the result is the value at 0.3 plus twice the
        // rise.
        const float fWhole = std::floor(u);
        const float fRise = GetCurveValue(nRecord, 1.0f) - GetCurveValue(nRecord, 0.0f);
        return GetCurveValue(nRecord, std::clamp(u - fWhole, 0.0f, 1.0f)) + fRise * fWhole;
    };

    float ny = 0.0f;
    float nx = 0.0f;
    // Starts below any t, so the first zigzag turn can happen at the very first point.
    float zn = -1.0f;
    int zc = 0;
    bool bGroundTouched = false;
    bool bGroundMessage = false;
    const bool bForces = m_bAllowForces && !m_vForces.empty();

    // The force and obstruction state of the walk; the solver only for a node with forces.
    SBranchForceWalk sWalk;
    // The points, step and frames must match those of the loop below, because the force code gets
    // them through this record. matStart is the frame after ComputeSpineStart, P the one before
    // it.
    sWalk.m_nPoints = N;
    sWalk.m_fStep = h;
    sWalk.m_fInfluence = k;
    sWalk.m_matStart = matStart;
    sWalk.m_matPlacement = P;
    sWalk.m_bAnnotate = bAnnotate;
    sWalk.m_nDebugSegment = nDebugSegment;
    sWalk.m_bRejectEscapees = nKeepAction == c_nRejectEscapees;
    if (bForces)
    {
        CTreeModel* pModel = GetTreeModel();
        sWalk.m_nForceSamples = pModel != nullptr ? pModel->m_sTimelineData.m_nForceIterations : 1;
        bool bNotReady = false;
        sWalk.m_pObstructionForce = FillGrowthSettings(sWalk.m_sSettings, bNotReady);
        if (bNotReady)
        {
            ResetGeometryCache();
            return;
        }
    }

    // The growth frames realign the grown branch from its start frame, take their wobble axes from
    // the placement frame and keep the rotation that carries the placement's direction onto the start
    // direction.
    if (m_pGrowth != nullptr)
    {
        m_pGrowth->m_amatFrames[0] = matStart;
        m_pGrowth->m_amatFrames[1] = P;
        m_pGrowth->m_matAttach = ComputeAttachRotation(P.GetRow(2), matStart.GetRow(2));
    }

    m_vSpine.resize(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(N - 1);
        SSpinePoint& rPoint = m_vSpine[static_cast<size_t>(i)];
        rPoint.m_vPosition = p;

        // Touching the ground merely sets a mark, and the walk goes on; the decision falls after
        // the loop. A height of exactly 0 counts, so a branch that starts at ground level is
        // caught at its first point. An extension gets the message once and is not removed for it.
        if (bPruneGround && p.z <= 0.0f)
        {
            if (bExtension && !bGroundMessage)
            {
                AddMessage(c_nMessageGroundOnExtension);
                bGroundMessage = true;
            }
            bGroundTouched = true;
        }

        // The turn at each point is proportional to the distance covered, so the twist speeds up
        // along the spine. With A = 0, h = 0.5 and w = 0.2, point 4 turns by 0.4 degrees and point
        // 8 by 0.8.
        F.RotateZ((A + static_cast<float>(i) * h) * w);

        // Forces deflect the entry direction of the segment.
        if (bForces && !sWalk.m_bPrunedByObstruction)
            ApplySpineForces(sWalk, F, p, i, t);
        // The stored frame is the one the point is entered with, after twist and forces. The turns
        // below steer the segment that leaves the point, and show up in the frame of the next
        // point.
        rPoint.m_mOrientation = F;

        // The factor 1 - t fades the spread, so it is strongest at the base and adds no turn at
        // the tip.
        if (s > 0.0f)
            OwnCoordinatesTurn(F, vSpreadAxis, s * GetCurveValue(eExtensionSpread, t) * (1.0f - t));
        // The second difference of the path curve is its change of slope, which is what a heading
        // has to turn by from one segment to the next. A straight stretch gives 0.2 - 2 * 0.3 +
        // 0.4 = 0 and leaves the spine alone. Two earlier points are needed, hence the start at i
        // = 2.
        if (pa != 0.0f && i >= 2)
        {
            float u[3];
            for (int j = 0; j < 3; ++j)
                u[j] = (po + m_fSpineLength * static_cast<float>(i - j) / static_cast<float>(N - 1)) / pl;
            OwnTurnY(F, pa * (Repeating(ePathAmount, u[0]) - 2.0f * Repeating(ePathAmount, u[1]) +
                              Repeating(ePathAmount, u[2])));
            if (pt != 0.0f)
                OwnTurnX(F, pt * (Repeating(ePathTwist, u[0]) - 2.0f * Repeating(ePathTwist, u[1]) +
                                  Repeating(ePathTwist, u[2])));
        }
        {
            const float fNoiseCurve = GetCurveValue(eNoiseEarlyAmount, t);
            const float x = t * nt;
            ny += PeriodicOctaveNoise(afNoise1, x) * na * fNoiseCurve;
            nx = PeriodicOctaveNoise(afNoise2, x) * na * fNoiseCurve;
            // Small turns are held back and released together, which makes the bends sparser and
            // sharper as the threshold rises. A setting of 0.2 means 9 degrees. Until that is
            // exceeded, ny keeps summing from point to point.
            if (std::fabs(nx) + std::fabs(ny) > nTheta)
            {
                OwnTurnY(F, ny);
                OwnTurnX(F, nx);
                ny = 0.0f;
                nx = 0.0f;
            }
        }
        // First proposal for the next point. Each step below that turns F has to work this out
        // again, otherwise the spine would still go where the frame pointed before the turn.
        EyeVec3 pNext = p + F.GetRow(2) * h;

        if (ap != 0.0f)
        {
            const EyeVec3 F2 = F.GetRow(2);
            const float fLength = F2.Length();
            if (fLength > 0.0f)
            {
                const EyeVec3 P2 = P.GetRow(2);
                const float fTheta = [&]()
                {
                    const float fLengths = P2.Length();
                    if (fLengths <= 0.0f)
                        return 0.0f;
                    const float fCos = (F2 * (1.0f / fLength)).Dot(P2) / fLengths;
                    return fCos >= 1.0f    ? 0.0f
                           : fCos <= -1.0f ? 180.0f
                                           : std::acos(fCos) * c_fSpineRadiansToDegrees;
                }();
                // When the two directions already agree, their cross product is too short to give
                // an axis, so the pull is skipped.
                if (fTheta > 0.0001f)
                {
                    EyeVec3 vAxis = F2.Cross(P2);
                    vAxis.Normalize();
                    // Turns by a share of the angle that is left: with ap = 0.1 and 40 degrees to
                    // go, the step turns 4 degrees. As the angle is measured afresh at each point,
                    // the pull weakens as the spine lines up with its placement direction, and a
                    // negative ap bends it away.
                    WorldTurn(F, vAxis, fTheta * ap * GetCurveValue(eSpineAncestor, t));
                    pNext = p + F.GetRow(2) * h;
                }
            }
        }
        if (zs > 0.0f && zi > 0.0f && t > zn)
        {
            zn = t + zs * GetCurveValue(eZigzagSegmentAbsolute, t);
            const float e = zi * GetCurveValue(eZigzagIntensity, t);
            // The first turn is half size, so that later full turns swing evenly about the
            // original heading: with e = 30 the turns are 15, -30 and 30, which puts the heading
            // at 15, -15 and 15 degrees.
            OwnTurnY(F, zc == 0 ? e / 2.0f : (zc % 2 == 1 ? -e : e));
            ++zc;
            pNext = p + F.GetRow(2) * h;
        }
        const int32_t anCurlRecords[3] = {eCurlUp, eCurlRight, eCurlOut};
        const float afCurls[3] = {cu, cr, co};
        // The curl axes come from the fixed placement frame, so the direction of a curl does not
        // drift as the spine bends. The turn is a number of degrees per point, so with the same
        // value more walked points give a larger curl in total.
        const EyeVec3 avCurlAxes[3] = {P.GetRow(2), P.GetRow(0), P.GetRow(1)};
        for (int j = 0; j < 3; ++j)
        {
            if (afCurls[j] == 0.0f)
                continue;
            EyeVec3 vAxis = avCurlAxes[j];
            vAxis.Normalize();
            WorldTurn(F, vAxis, afCurls[j] * GetCurveValue(anCurlRecords[j], t));
            pNext = p + F.GetRow(2) * h;
        }
        if (gv != 0.0f)
        {
            const EyeVec3 F2 = F.GetRow(2);
            // Gravity adds a downward vector to the heading and then turns the frame onto the sum.
            // A level heading with a strength of 0.1 aims at (1, 0, -0.1), a turn of about 5.7
            // degrees. A heading already straight down does not change, and a negative strength
            // lifts the branch.
            EyeVec3 n = F2 - vUp * (gv * GetCurveValue(eSpineGravity, t));
            n.Normalize();
            const float fLength = F2.Length();
            if (fLength > 0.0f)
            {
                const EyeVec3 d = F2 * (1.0f / fLength);
                const float fCos = d.Dot(n);
                const float fTheta = fCos >= 1.0f    ? 0.0f
                                     : fCos <= -1.0f ? 180.0f
                                                     : std::acos(fCos) * c_fSpineRadiansToDegrees;
                if (fTheta > 0.0001f)
                {
                    EyeVec3 vAxis = F2.Cross(n);
                    vAxis.Normalize();
                    WorldTurn(F, vAxis, fTheta);
                    pNext = p + F.GetRow(2) * h;
                }
            }
        }
        // Geometry forces test the proposed segment; a destroyed or nipped branch ends the walk.
        if (bForces && !sWalk.m_bPrunedByObstruction && !ApplySpineObstruction(sWalk, F, p, pNext, i, t))
            return;
        p = pNext;
    }

    if (sWalk.m_sSettings.m_bKept)
        AddMessage(c_nMessageMeshCrawling);
    if (sWalk.m_nStrongForces >= 1 && sWalk.m_nForceEvaluations >= 2)
        AddMessage(c_nMessageStrongForces);
    // Without a single tested segment neither keep action can reject the branch, since a missing
    // hit would then mean nothing.
    const bool bKeepRejects =
        sWalk.m_bObstructionTested && ((nKeepAction == c_nKeepHits && !sWalk.m_bHitSeen) ||
                                       (nKeepAction == c_nKeepMisses && sWalk.m_bHitSeen));
    if ((!bExtension && bGroundTouched) || bKeepRejects)
    {
        if (bAnnotate)
        {
            AddSpineDebugLine(m_vecStart, EyeVec3(-5.0f, 0.0f, 0.0f),
                              !bExtension && bGroundTouched ? " Destroyed (hit ground) "
                                                            : " Destroyed (keep action) ",
                              c_afDestroyed, c_afDestroyed, false);
            DebugDrawSpine(-1);
        }
        ResetGeometryCache();
        return;
    }
    if (nKeepAction == c_nRejectEscapees && !sWalk.m_bInsideEveryMesh)
    {
        if (bAnnotate)
        {
            EyeVec3 vArrow(2.0f, 0.0f, 0.0f);
            if (m_vSpine.size() >= 2)
            {
                vArrow = m_vSpine[1].m_vPosition - m_vSpine[0].m_vPosition;
                vArrow.Normalize();
                vArrow = vArrow * (5.0f * R0);
            }
            AddSpineDebugLine(m_vecStart, vArrow, " Rejected escapee ", c_afDestroyed, c_afDestroyed, false);
            DebugDrawSpine(-1);
        }
        ResetGeometryCache();
        return;
    }

    // Break decision: the "Broken" edit forces a break (1) or none (other codes); unedited, the
    // chance decides.
    m_bBroken = false;
    m_fBreakSpot = -1.0f;
    if (sWalk.m_nPrunePoint >= 0)
    {
        // A branch pruned by a geometry force breaks at the point after the pruning segment.
        m_bBroken = true;
        // Turns the point index into a share of the spine: point 6 of 13 points lies at 6 / 12 =
        // 0.5.
        m_fBreakSpot = static_cast<float>(sWalk.m_nPrunePoint) / static_cast<float>(m_vSpine.size() - 1);
    }
    else
    {
        SRandomStream stream = 0;
        // The break has a stream and seed of its own, so a change to the noise or jink seed does
        // not alter which branches break.
        ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eSpineBreakSeed)));
        uint32_t uBroken = 0;
        m_aValues[eSpineBreakBroken].GetEditOffset(uBroken, m_vEdits);
        bool bBreak = false;
        // A random number is drawn only when no edit has settled the matter.
        if (uBroken == 0)
            bBreak = NextRandom(stream) < GetValueFloat(eSpineBreakChance);
        else if (uBroken == 1)
            bBreak = true;
        if (bBreak)
        {
            float b = GetValueFloat(eSpineBreakSpot);
            // The break is moved out to at least one parent radius along the spine: with Rp = 0.5
            // and L = 5 the lowest spot is 0.1.
            if (Rp > 0.0f && Rp / L > b)
                b = Rp / L;
            // A spot of zero would leave no stump, so the branch counts as unbroken.
            if (b > 0.0f)
            {
                m_bBroken = true;
                m_fBreakSpot = b;
            }
        }
    }

    // Late noise bends the finished spine; forces that obstruct it switch it off.
    const float fLateNoise = m_fSpineLength * 0.1f * GetValueFloat(eNoiseLateAmount);
    if (fLateNoise > 0.0f)
    {
        if ((m_uFlagsA & 128u) != 0 || sWalk.m_bObstructionTested)
            AddMessage(c_nMessageLateNoiseDisabled);
        else
            ApplyLateNoise(fLateNoise);
    }
    if (sWalk.m_pObstructionForce != nullptr)
        SForceSuperScene::Release(sWalk.m_sSettings);
    // The order of the late passes matters. Straightening measures bends and moves points after
    // the noise has displaced them, and it aims the frames again from the new positions. Jink then
    // blends those finished points toward straight pieces.
    StraightenSpine();
    ApplyJink();

    // The force arrows of the debug segment follow its point to where the late passes left it.
    CTreeModel* pModel = GetTreeModel();
    if (bAnnotate && pModel != nullptr && nDebugSegment >= 0 &&
        static_cast<size_t>(nDebugSegment) < m_vSpine.size())
    {
        pModel->MoveFollowingDebugArrows(m_vSpine[static_cast<size_t>(nDebugSegment)].m_vPosition);
    }
}

// Indexes past either end give the end point. The spine must not be empty, as front and back have
// nothing to return then. The result is a reference, and SampleSpine compares addresses to see
// whether two indexes were clamped to the same point.
const SSpinePoint& GetSpinePointClamped(int64_t nIndex, const std::vector<SSpinePoint>& vSpine)
{
    if (nIndex <= 0)
        return vSpine.front();
    return static_cast<size_t>(nIndex) >= vSpine.size() ? vSpine.back() : vSpine[static_cast<size_t>(nIndex)];
}

namespace
{
// Turns the frame's rows so that its third row points from the point toward the target (nothing for
// a target on the point or straight ahead).
void AimFrame(SSpinePoint& rPoint, const EyeVec3& vTarget, bool bNormalizeFirst)
{
    EyeVec3 d = vTarget - rPoint.m_vPosition;
    if (d.Length() == 0.0f)
        return;
    if (bNormalizeFirst)
        d.Normalize();
    const EyeVec3 Z = rPoint.m_mOrientation.GetRow(2);
    // Without normalising, only the length of d is divided out, so the third axis must already
    // have length one for the cosine to be right.
    const float fLengths = bNormalizeFirst ? Z.Length() * d.Length() : d.Length();
    if (fLengths == 0.0f)
        return;
    // Parallel axes leave here or at the small-angle test below, before a cross product close to
    // zero is used as an axis.
    const float c = Z.Dot(d) / fLengths;
    if (c >= 1.0f)
        return;
    const float fAngle = c <= -1.0f ? 180.0f : std::acos(c) * 57.295776f;
    if (fAngle <= 0.0001f)
        return;
    EyeVec3 vAxis = Z.Cross(d);
    vAxis.Normalize();
    WorldTurn(rPoint.m_mOrientation, vAxis, fAngle);
}

// The sum of the four octaves of a table at x in [0, 1).
float OctaveLookup(const float afTable[c_nOctaveNoiseTableSize], float x)
{
    return PeriodicOctaveNoise(afTable, x);
}
} // namespace

void CBranchNode::ApplyLateNoise(float fAmount)
{
    LateNoiseSteps(fAmount, false, 0);
}

void CBranchNode::ApplyLateNoiseBeforeHits(float fAmount, const SBranchSolverSettings& rSettings)
{
    LateNoiseSteps(fAmount, true, rSettings.m_nLookAhead);
}

void CBranchNode::LateNoiseSteps(float fAmount, bool bBeforeHits, int32_t nLookAhead)
{
    const size_t N = m_vSpine.size();
    if (N < 2)
        return;
    float afA[c_nOctaveNoiseTableSize];
    float afB[c_nOctaveNoiseTableSize];
    SRandomStream stream = 0;
    // The shift by 1000 gives the late noise other tables than the early noise, although both read
    // the same seed setting.
    ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eNoiseSeed) + 1000));
    BuildOctaveNoiseTable(afA, stream);
    BuildOctaveNoiseTable(afB, stream);
    const float fTurbulence = GetValueFloat(eNoiseLateTurbulence);
    // Share of the previous offset that is carried on to the next point. At 0 each point takes its
    // own noise in full. At 1 the offset stays at its starting value of zero, so the noise
    // vanishes. A setting of 0.25 carries over half.
    const float k = std::sqrt(std::clamp(GetValueFloat(eNoiseLateSmooth), 0.0f, 1.0f));
    const float F = m_fStartRadius > 0.0f ? 3.0f * m_fStartRadius : 0.0f;
    const size_t Q = bBeforeHits && nLookAhead > 0 ? static_cast<size_t>(nLookAhead) : 0;
    EyeVec3 S;
    for (size_t i = 0; i < N; ++i)
    {
        SSpinePoint& rPoint = m_vSpine[i];
        // Before hits: the first point that hit a geometry force and everything after it stay.
        if (bBeforeHits && rPoint.m_bFlag1 != 0)
            break;
        const float p = static_cast<float>(i) / static_cast<float>(N - 1);
        const float x = p * fTurbulence - std::trunc(p * fTurbulence);
        const float a = OctaveLookup(afA, x);
        const float b = OctaveLookup(afB, x);
        float t = GetCurveValue(eNoiseLateAmount, p);
        if (F > 0.0f)
        {
            const float u = std::min(1.0f, p * m_fSpineLength / F);
            // An S-shaped ramp over the first three start radii: the noise is scaled by about
            // 0.002 at the base, by 0.5 halfway and by nearly 1 at the end. The base stays almost
            // where it was, so the branch does not pull away from its parent.
            t = t / (1.0f + std::exp(-(12.0f * u - 6.0f)));
        }
        // The offset lies across the spine, along the point's first two axes. Those are still its
        // old axes here, since a point is aimed again only after its successor has moved.
        const EyeVec3 D =
            (rPoint.m_mOrientation.GetRow(0) * a + rPoint.m_mOrientation.GetRow(1) * b) * (fAmount * t);
        S = (S - D) * k + D;
        // Within the look-ahead of a hit the offset fades toward the hit, so that the spine meets the
        // unmoved hit point without a kink.
        float w = 1.0f;
        // With a look-ahead of 4, a hit one point away leaves a quarter of the offset and a hit
        // three points away leaves three quarters. In the plain pass Q is 0, so the loop does not
        // run and the weight stays 1.
        for (size_t c = 0; c < Q && i + c < N; ++c)
            if (m_vSpine[i + c].m_bFlag1 != 0)
            {
                w = static_cast<float>(c) / static_cast<float>(Q);
                break;
            }
        rPoint.m_vPosition = rPoint.m_vPosition + S * w;
        // The point before can be aimed only now, when both ends of its segment have their new
        // places.
        if (i > 0)
            AimFrame(m_vSpine[i - 1], rPoint.m_vPosition, false);
        // The last point has no successor to aim at and takes the frame of the one before it. That
        // one exists because spines of fewer than two points returned at the top.
        if (i == N - 1)
            rPoint.m_mOrientation = m_vSpine[i - 1].m_mOrientation;
    }
}

void CBranchNode::StraightenSpine()
{
    // A setting of 1 allows 45 degrees between the first point of a run and any later point in it.
    const float fTheta = GetValueFloat(eSpineStraightness) * 45.0f;
    const size_t N = m_vSpine.size();
    if (fTheta <= 0.0f || N < 2)
        return;
    auto AngleOfRows = [](const EyeVec3& a, const EyeVec3& b)
    {
        const float fLengths = a.Length() * b.Length();
        if (fLengths == 0.0f)
            return 0.0f;
        const float c = a.Dot(b) / fLengths;
        return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fSpineRadiansToDegrees;
    };
    size_t j = 0;
    while (j + 1 < N)
    {
        size_t i = j + 1;
        while (i < N)
        {
            // A run is measured against its first point, not from neighbour to neighbour, so a
            // slow steady curve ends a run as well. It also ends at the last point, which keeps i
            // a valid index below.
            if (i == N - 1 || AngleOfRows(m_vSpine[i].m_mOrientation.GetRow(2),
                                          m_vSpine[j].m_mOrientation.GetRow(2)) > fTheta)
                break;
            ++i;
        }
        // The points inside the run move onto its chord; a run whose ends meet keeps its points.
        const EyeVec3 vStart = m_vSpine[j].m_vPosition;
        const EyeVec3 vChord = m_vSpine[i].m_vPosition - vStart;
        const float fChord = vChord.LengthSquared();
        if (fChord > 0.0f)
            for (size_t k = j + 2; k + 2 <= i; ++k)
            {
                // Projects the point onto the chord, so it keeps its place along the run and loses
                // the sideways part. The neighbours of both run ends stay where they are to soften
                // the joints: in a run from 0 to 6, points 2, 3 and 4 move.
                const float s = (m_vSpine[k].m_vPosition - vStart).Dot(vChord) / fChord;
                m_vSpine[k].m_vPosition = vStart + vChord * s;
            }
        // The next run starts two points further on, so the points around the bend that ended this
        // run keep their shape.
        j = i + 2;
    }
    // Frames are aimed after all runs are done, because aiming needs the final position of the
    // following point.
    for (size_t k = 0; k + 1 < N; ++k)
        AimFrame(m_vSpine[k], m_vSpine[k + 1].m_vPosition, true);
    m_vSpine[N - 1].m_mOrientation = m_vSpine[N - 2].m_mOrientation;
}

void CBranchNode::ApplyJink()
{
    const float a = GetValueFloat(eJinkAmount);
    const int32_t N = static_cast<int32_t>(m_vSpine.size());
    if (a <= 0.0f || N < 2)
        return;
    SRandomStream stream = 0;
    ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eJinkSeed)));
    // The number of straight pieces is the absolute count plus a rounded share of the length: a
    // length of 10 with a relative value of 1 adds 5. The sum is made in 64 bits and clamped, so
    // large settings cannot wrap round.
    const int32_t J = GenerationMode::ClampToInt(
        static_cast<long long>(GetValueInt(eJinkAbsolute)) +
        EyeTruncToInt(m_fSpineLength * 0.5f * GetValueFloat(eJinkRelative) + 0.5f));
    if (J <= 0)
        return;
    const float g = 1.0f / static_cast<float>(J);
    // Uniformity 1 makes the nominal shares equal, and lower values let them vary. With 4 pieces
    // and a uniformity of 0.5 the share is 0.25, the spread 0.125, and each piece draws between
    // 0.125 and 0.375 of the spine before the curve scales it.
    const float fSpread = (1.0f - GetValueFloat(eJinkUniformity)) * g;
    // Every blend carries the whole point, its wind data by the model's wind mode.
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    int32_t nPrevious = 0;
    int32_t i = 1;
    while (i < N)
    {
        const float fShare = g - fSpread + 2.0f * fSpread * NextRandom(stream);
        const float p = static_cast<float>(i) / static_cast<float>(N - 1);
        const float c = GetCurveValue(eJinkAbsolute, p);
        const float e =
            std::clamp(static_cast<float>(nPrevious) / static_cast<float>(N) + fShare * c, 0.0f, 1.0f);
        int32_t nEnd = EyeTruncToInt(e * static_cast<float>(N));
        // Each piece must advance by at least one point, otherwise a tiny share would keep the
        // loop in place for ever.
        if (nEnd <= nPrevious)
            nEnd = nPrevious + 1;
        if (nEnd >= N)
            nEnd = N - 1;
        // Both ends are copied, since the loop below writes to the end point while it still blends
        // toward it.
        const SSpinePoint sStart = m_vSpine[static_cast<size_t>(nPrevious)];
        const SSpinePoint sEnd = m_vSpine[static_cast<size_t>(nEnd)];
        const float m = GetCurveValue(eJinkAmount, p);
        // Starts one past the shared end of the previous piece, so that point is not blended a
        // second time.
        for (int32_t k = i; k <= nEnd; ++k)
        {
            SSpinePoint& rPoint = m_vSpine[static_cast<size_t>(k)];
            // The copy keeps the old point readable while rPoint is the output of the blend.
            const SSpinePoint sOld = rPoint;
            SSpinePoint sStraight;
            SSpinePoint::Interpolate(sStraight, sStart, sEnd,
                                     static_cast<float>(k - nPrevious) / static_cast<float>(nEnd - nPrevious),
                                     nWindMode);
            // A weight of 0 keeps the curve and 1 puts the point on the straight line between the
            // piece's ends.
            SSpinePoint::Interpolate(rPoint, sOld, sStraight, m * a, nWindMode);
        }
        nPrevious = nEnd;
        i = nEnd + 1;
    }
}

// ---- Level-of-detail spine
// ---------------------------------------------------------------------------------

size_t CBranchNode::GetSampleStartIndex() const
{
    // Hand-drawn branches may begin their sampled part further along the walked points; all others
    // start at 0. The result is held to the last index, so it can be used on a spine that is not
    // empty without another check.
    if (!IsHandDrawn() || m_pControlPoints == nullptr || m_vSpine.empty())
        return 0;
    const int32_t S = m_pControlPoints->m_nFitIndex;
    return S > 0 ? std::min(static_cast<size_t>(S), m_vSpine.size() - 1) : 0;
}

// Turns the walked points into the spine of one detail level: count the segments, spread their
// positions, cut them at a break or stop, interpolate, then measure distances and percents and
// turn the frames onto the path. Smoothing and point removal come last because they work on those
// frames and percents.
void CBranchNode::SampleSpine(SBranchLodData& rLevel, float fLodValue)
{
    rLevel.m_vSpine.clear();
    const size_t nAccurate = m_vSpine.size();
    const float fLodScale = GetCurveValue(eDynamicLodLengthSegments, fLodValue);
    // Counts from curve values are truncated inside the int range (NaN counts 0) and summed in 64 bits.
    int32_t w =
        EyeTruncToInt(static_cast<float>(GetValueInt(eSegmentsLengthAbsolute)) * fLodScale);
    const float fSizeScalar = GetSizeScalar();
    // Takes the size scalar out of the length, so scaling the whole tree does not change its
    // segment count.
    float d = fSizeScalar != 0.0f ? m_fSpineLength / fSizeScalar : 0.0f;
    if (GetValueChoice(eSegmentsRelativeBasis) == 1 && m_fStartRadius > 0.0f)
        d /= m_fStartRadius;
    w = GenerationMode::ClampToInt(
        static_cast<long long>(w) +
        EyeTruncToInt(GetValueFloat(eSegmentsLengthRelative) * d * fLodScale));
    // With the radius as basis, a tiny start radius can ask for a huge number of segments. More
    // than 100 times the walked points marks the level as failed before anything of that size is
    // allocated.
    if (GetValueChoice(eSegmentsRelativeBasis) == 1 && static_cast<size_t>(std::max(w, 0)) > 100 * nAccurate)
    {
        m_bValidPosition = false;
        return;
    }
    if (m_pGenerator == nullptr || !m_pGenerator->m_bChildDependsOnParentDetail)
        w = EyeTruncToInt(static_cast<float>(w) * GetCurveValue(eResolutionLength, 0.0f));

    // Segment positions spread by the length curve.
    std::vector<float> vPositions;
    // At least one segment, so the even spacing below yields both ends.
    const unsigned int uCount = static_cast<unsigned int>(std::max(w, 1));
    const EyeBezierSpline* pCurve = nullptr;
    if (m_pGenerator != nullptr)
    {
        // The curve is looked up by record number, so the list is used only when it holds exactly
        // one entry per record.
        const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
        if (vProperties.size() == static_cast<size_t>(c_nRecordCount) &&
            vProperties[eSegmentsLengthAbsolute] != nullptr &&
            vProperties[eSegmentsLengthAbsolute]->IsSplineProperty())
            pCurve = static_cast<CSplineProperty*>(vProperties[eSegmentsLengthAbsolute])->m_pProfileCurve;
    }
    if (pCurve != nullptr)
        m_aValues[eSegmentsLengthAbsolute].SampleCurve(uCount, vPositions, pCurve, m_vEdits,
                                                       GetValueChoice(eSegmentsLengthStyle) == 0);
    if (pCurve == nullptr)
        for (unsigned int i = 0; i <= uCount; ++i)
            vPositions.push_back(static_cast<float>(i) / static_cast<float>(uCount));
    if (vPositions.size() < 2)
        vPositions = {0.0f, 1.0f};
    // A spine bent around a geometry force and sampled much coarser than it was walked may cut
    // through the mesh between its samples.
    if ((m_uFlagsA & 128u) != 0 &&
        vPositions.size() < static_cast<size_t>(0.75f * static_cast<float>(nAccurate)))
        AddMessage(c_nMessageMeshCrawlingPossible);

    // The break cuts the positions at the break spot.
    auto CutAt = [&vPositions](float fSpot, size_t nMinimumIndex)
    {
        // The size is taken before the cut, so the average segment it stands for is that of the
        // uncut spine.
        const size_t n = vPositions.size();
        for (size_t j = 0; j < vPositions.size(); ++j)
        {
            if (vPositions[j] <= fSpot)
                continue;
            j = std::max(j, nMinimumIndex);
            vPositions.insert(vPositions.begin() + static_cast<std::ptrdiff_t>(j), fSpot);
            vPositions.resize(j + 1);
            // Drops the point just before the cut when the last piece would be shorter than half
            // an average segment. Positions 0, 0.25, 0.5, 0.75 and 1 cut at 0.55 leave a last
            // piece of 0.05, under 0.5 / 5 = 0.1, so the result is 0, 0.25 and 0.55.
            if (j > 2 && fSpot - vPositions[j - 1] < 0.5f / static_cast<float>(n))
                vPositions.erase(vPositions.begin() + static_cast<std::ptrdiff_t>(j - 1));
            return;
        }
    };
    if (m_bBroken)
        CutAt(m_fBreakSpot, 0);
    if (m_fStopPercent != -1.0f && m_fStopPercent < vPositions.back())
    {
        // A break beyond the stop is no longer on the spine, so the branch is not treated as
        // broken any more. m_fBreakSpot keeps its value, and the percent correction further down
        // relies on that.
        if (m_bBroken && m_fBreakSpot > m_fStopPercent)
            m_bBroken = false;
        // The minimum index of 1 keeps the first position, so even a stop below it leaves a start
        // and an end.
        CutAt(m_fStopPercent, 1);
    }
    if (nAccurate == 0)
        return;

    // The positions span the walked points from the start index S to the last one.
    const size_t S = GetSampleStartIndex();
    const float fS = static_cast<float>(S);
    const float fSpan = static_cast<float>(nAccurate - 1 - S);
    rLevel.m_vSpine.resize(vPositions.size());
    float v = 0.0f;
    EyeBounds cBox = GetBoundingBox();
    for (size_t i = 0; i < vPositions.size(); ++i)
    {
        SSpinePoint& rOut = rLevel.m_vSpine[i];
        if (i == 0)
        {
            rOut = m_vSpine[S];
        }
        else
        {
            const float f = fS + vPositions[i] * fSpan;
            // Clamped before the conversion, as casting a float that is not finite or too large to
            // an integer is undefined.
            const int64_t K = std::isfinite(f) ? static_cast<int64_t>(std::clamp(f, fS, fS + fSpan))
                                               : static_cast<int64_t>(S);
            const SSpinePoint& a = GetSpinePointClamped(K, m_vSpine);
            const SSpinePoint& b = GetSpinePointClamped(K + 1, m_vSpine);
            const float fK = (static_cast<float>(K) - fS) / fSpan;
            const float fD = (static_cast<float>(K + 1) - fS) / fSpan;
            // Places the position between its two walked neighbours. With 11 points, S = 0 and a
            // position of 0.25, f = 2.5 and K = 2, so u = (0.25 - 0.2) / (0.3 - 0.2) = 0.5. At the
            // last point both references are the same object, and u = 1 avoids a pointless or zero
            // division.
            const float u = &b != &a && fSpan > 0.0f ? (vPositions[i] - fK) / (fD - fK) : 1.0f;
            rOut = SSpinePoint();
            EyeMatrix3 m;
            for (int e = 0; e < 9; ++e)
                m[e] = a.m_mOrientation[e] + (b.m_mOrientation[e] - a.m_mOrientation[e]) * u;
            // Blending two frames element by element shortens and skews the axes, so they are made
            // square and of length one again.
            m.Orthonormalize();
            rOut.m_mOrientation = m;
            rOut.m_vPosition = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * u;
            // Distances run along the sampled points, not the walked ones, so a coarser level that
            // cuts corners comes out a little shorter.
            v += (rOut.m_vPosition - rLevel.m_vSpine[i - 1].m_vPosition).Length();
        }
        rOut.m_fDistance = v;
        if (&rLevel == &m_sLod0)
            cBox.Include(rOut.m_vPosition);
    }
    if (&rLevel == &m_sLod0)
        SetBoundingBox(cBox);
    v = AddWeldLeadIn(rLevel, fLodValue, v);
    rLevel.m_fLength = v;

    // Counted after the lead-in step, which works on the level's points and may change their
    // number.
    const size_t n = rLevel.m_vSpine.size();
    if (n < 2)
    {
        rLevel.m_vSpine.clear();
        m_bValidPosition = false;
        return;
    }
    // A broken branch measures percents against its full length, so the stump keeps the thickness
    // it had at each place: broken at 4 of 10, it ends near 0.4 rather than 1.
    const float fDivisor = m_bBroken ? m_fSpineLength : v;
    for (SSpinePoint& rPoint : rLevel.m_vSpine)
        rPoint.m_fPercent = fDivisor != 0.0f ? rPoint.m_fDistance / fDivisor : 0.0f;

    // Frames follow the path: each third axis turns onto the local tangent.
    for (size_t k = 0; k < n; ++k)
    {
        SSpinePoint& rPoint = rLevel.m_vSpine[k];
        // Inner points use the direction from their previous to their next neighbour, which halves
        // the bend at each joint; the two ends have just one neighbour.
        EyeVec3 vTangent = k == 0 ? rLevel.m_vSpine[1].m_vPosition - rLevel.m_vSpine[0].m_vPosition
                           : k == n - 1
                               ? rPoint.m_vPosition - rLevel.m_vSpine[k - 1].m_vPosition
                               : rLevel.m_vSpine[k + 1].m_vPosition - rLevel.m_vSpine[k - 1].m_vPosition;
        vTangent.Normalize();
        const EyeVec3 vAxis = rPoint.m_mOrientation.GetRow(2);
        const float fLengths = vAxis.Length() * vTangent.Length();
        if (fLengths <= 0.0f)
            continue;
        const float fCos = vAxis.Dot(vTangent) / fLengths;
        const float fAngle = fCos >= 1.0f    ? 0.0f
                             : fCos <= -1.0f ? 180.0f
                                             : std::acos(fCos) * c_fSpineRadiansToDegrees;
        if (fAngle == 0.0f)
            continue;
        EyeVec3 vTurn = vAxis.Cross(vTangent);
        if (vTurn.Normalize() <= 0.0f)
            continue;
        WorldTurn(rPoint.m_mOrientation, vTurn, fAngle);
    }
    // When the stop cuts the spine short of the break spot, percents run over the spine's own
    // length, so the last point reads 1.
    if (m_fStopPercent >= 0.0f && m_fStopPercent < m_fBreakSpot && rLevel.m_vSpine.back().m_fDistance > 0.0f)
        for (SSpinePoint& rPoint : rLevel.m_vSpine)
            rPoint.m_fPercent = rPoint.m_fDistance / rLevel.m_vSpine.back().m_fDistance;

    // "Skin:Smooth": three passes pull each inner point's third axis toward the mean direction of it and
    // its neighbours; each pass works from the axes of the one before, then turns the frames onto them.
    const float fSmooth = GetValueFloat(eSkinSmooth);
    if (fSmooth > 0.0f && n > 2)
    {
        std::vector<EyeVec3> vAxes(n);
        for (int nPass = 0; nPass < 3; ++nPass)
        {
            for (size_t k = 1; k + 1 < n; ++k)
            {
                const EyeVec3 vOwn = rLevel.m_vSpine[k].m_mOrientation.GetRow(2);
                const EyeVec3 vSum = rLevel.m_vSpine[k - 1].m_mOrientation.GetRow(2) + vOwn +
                                     rLevel.m_vSpine[k + 1].m_mOrientation.GetRow(2);
                const float fSum = vSum.Length();
                // Axes that nearly cancel have no meaningful mean direction, so the point keeps
                // its own.
                if (fSum < 0.1f)
                {
                    vAxes[k] = vOwn;
                    continue;
                }
                EyeVec3 vAxis = vOwn + (vSum * (1.0f / fSum) - vOwn) * fSmooth;
                vAxis.Normalize();
                vAxes[k] = vAxis;
            }
            for (size_t k = 1; k + 1 < n; ++k)
            {
                EyeMatrix3& rFrame = rLevel.m_vSpine[k].m_mOrientation;
                RotateByVectorToVector(vAxes[k], rFrame.GetRow(2), rFrame);
            }
        }
    }

    // Needs the finished percents and frames: the tolerance is read from a curve at each point's
    // percent, and the bends are measured between third axes.
    OptimizeSpineSegments(rLevel.m_vSpine, fLodValue);

    // A SubD branch on a SubD parent starts inside the parent's smoothed surface: the points nearer
    // its start than "Skin:Subdivision:Smooth" base radii go (the joint is the cage's to shape).
    if (NeedsPrepass() && !IsExtensionNode())
    {
        CNode* pParent = GetParentNode();
        if (pParent != nullptr && pParent->NeedsPrepass())
        {
            const float fTrim = GetValueFloat(eSubdivisionSmooth) * m_fStartRadius;
            size_t nDrop = 0;
            // Stops while two points are left, so a spine shorter than the trim distance still has
            // a segment.
            while (rLevel.m_vSpine.size() - nDrop > 2 && fTrim > rLevel.m_vSpine[nDrop].m_fDistance)
                ++nDrop;
            rLevel.m_vSpine.erase(rLevel.m_vSpine.begin(),
                                  rLevel.m_vSpine.begin() + static_cast<std::ptrdiff_t>(nDrop));
        }
    }

    // A first segment of no length adds nothing.
    if (rLevel.m_vSpine.size() > 1 && rLevel.m_vSpine[1].m_fPercent == 0.0f)
        rLevel.m_vSpine.erase(rLevel.m_vSpine.begin() + 1);
    if (rLevel.m_vSpine.size() < 2)
    {
        AddMessage(c_nMessageEmptySpine);
        m_bValidPosition = false;
    }
}

void CBranchNode::OptimizeSpineSegments(std::vector<SSpinePoint>& vSpine, float fLodValue)
{
    const float a = GetValueFloat(eSegmentsOptimization) * 15.0f;
    const float b =
        GetValueFloat(eDynamicLodOptimization) * 15.0f * GetCurveValue(eDynamicLodOptimization, fLodValue);
    // The stronger of the two settings wins. Each allows up to 15 degrees at a value of 1, and the
    // detail one is also scaled by its curve at this level.
    const float s = std::max(a, b);
    if (!(s > 0.0f) || vSpine.size() < 3)
        return;
    // The weld's lead-in points and the ends stay.
    size_t i = 1;
    if ((m_uFlagsA & 1u) != 0 && m_pWeld != nullptr)
        i = std::max<size_t>(1, static_cast<size_t>(std::max(m_pWeld->m_nSkinStartIndex, 0)) + 1);
    auto BendAngle = [](const EyeVec3& u, const EyeVec3& v)
    {
        const float fLengths = u.Length() * v.Length();
        if (fLengths == 0.0f)
            return 0.0f;
        const float c = u.Dot(v) / fLengths;
        return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fSpineRadiansToDegrees;
    };
    while (i + 1 < vSpine.size())
    {
        const float fAngle =
            BendAngle(vSpine[i - 1].m_mOrientation.GetRow(2), vSpine[i].m_mOrientation.GetRow(2));
        // After a removal i stays, so the next point is compared with the same kept one and small
        // bends add up. With a tolerance of 5 and bends of 2 degrees per point, the points at 2
        // and 4 degrees go and the one at 6 stays.
        if (fAngle < GetCurveValue(eSegmentsOptimization, vSpine[i].m_fPercent) * s)
            vSpine.erase(vSpine.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Reads the percents that SampleSpine leaves, so it must run after it. m_fMaxRadius starts from
// zero on each call and thus describes the spine filled last.
void CBranchNode::FillSpineRadii(std::vector<SSpinePoint>& vSpine)
{
    m_fMaxRadius = 0.0f;
    const float R = m_fStartRadius;
    // While a growth frame is shown an extension takes its radii from the parent's end radius now and
    // the parent's scale, both kept in the growth state; every other branch scales by its growth scale.
    const bool bGrowingExtension = IsExtensionNode() && m_pGrowth != nullptr && (m_uFlagsA & 64u) != 0;
    for (SSpinePoint& rPoint : vSpine)
    {
        float r = std::max(EvaluateProfileAt(rPoint.m_fPercent) * R, 0.0f);
        // With this flag the profile is ignored and the radius is the same all along, though a
        // growing extension replaces it just below.
        if ((m_uFlagsA & 32u) != 0)
            r = R;
        if (bGrowingExtension)
            r = std::max(EvaluateProfileAt(rPoint.m_fPercent) * m_pGrowth->m_fExtensionRadius *
                             m_pGrowth->m_fExtensionScale,
                         0.0f);
        else
            r *= m_fGrowthScale;
        // A point exactly at the world origin gets at least a ten-thousandth of the spine length
        // as radius, even where the profile gives zero.
        if (rPoint.m_vPosition.x == 0.0f && rPoint.m_vPosition.y == 0.0f && rPoint.m_vPosition.z == 0.0f)
            r = std::max(r, m_fSpineLength * 0.0001f);
        rPoint.m_fRadius = r;
        rPoint.m_fUnscaledRadius = r;
        m_fMaxRadius = std::max(m_fMaxRadius, r);
    }
}

void CBranchNode::ComputeSpine(SBranchLodData& rLevel, float fLodValue)
{
    // SampleSpine widens the existing box point by point, so it must start empty. The other levels
    // leave the box of m_sLod0 alone.
    if (&rLevel == &m_sLod0)
        SetBoundingBox(EyeBounds());
    // SampleSpine reports failure by clearing m_bValidPosition. For m_sLod0 that ends the branch.
    // For another level the old value is put back, so one failed level does not invalidate the
    // whole node.
    const bool bWasValid = m_bValidPosition;
    SampleSpine(rLevel, fLodValue);
    if (!m_bValidPosition)
    {
        if (&rLevel == &m_sLod0)
        {
            ResetGeometryCache();
            return;
        }
        m_bValidPosition = bWasValid;
    }
    FillSpineRadii(rLevel.m_vSpine);
    if (rLevel.m_vSpine.empty())
        AddMessage(c_nMessageEmptySpine);
    else
        FillSpineWind(rLevel.m_vSpine);
    ComputeSpineVertexColors(rLevel.m_vSpine);
}

// ---- Children on the spine
// -----------------------------------------------------------------------------------

bool CBranchNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                              EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                              float& rfRadius, void* pContext, uint32_t /*uiSeedId*/, CGenerator* pGenerator,
                              bool bFlag)
{
    // Children are placed on the spine of m_sLod0 whatever level they are built for, so that level
    // must have been computed before they ask.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty() || !m_bValidPosition)
        return false;
    // A welding child hands in its attachment record (at least an SSpineAttachment's size): it gets
    // the spine point before its place and the distance past it, the hint its weld ray searches from.
    const SSpinePoint* pA = nullptr;
    const SSpinePoint* pB = nullptr;
    float f = 0.0f;
    int32_t nPrevious = 0, nIndex = 0;
    if (!FindSpineSegmentAt(fPercent, pA, pB, f, static_cast<SSpineAttachment*>(pContext), vSpine, nPrevious,
                            nIndex))
        return false;
    const SSpinePoint& B = *pB;
    const SSpinePoint& A = *pA;
    EyeMatrix3 m;
    float fDistance = 0.0f;
    // The later point of the pair goes in first, then the earlier one; f is the place between them
    // that FindSpineSegmentAt worked out.
    SSpinePoint::PlaceChild(B, A, f, fAngle, rvPosition, m, fDistance, rfRadius);
    rmatStartFrame = m;
    rmatAttachFrame = m;
    // Adds this branch's own starting value, so the path value keeps growing from parent to child.
    // All the outputs are written by now, so a caller must not use them when the mask test below
    // returns false.
    rfPathValue = fDistance + m_fPathValue;
    // A child's placement (not a weld's surface query) must pass the masks of its generator.
    if (bFlag && pGenerator != nullptr && !PassesChildMasks(pGenerator, rvPosition, m))
        return false;
    return true;
}

// ---- Reversed spine ----------------------------------------------------------------------------------

void CBranchNode::BuildReversedSpine(SBranchLodData& rLevel)
{
    // Cleared before the parent is checked, so a branch that does not grow from a root or zone
    // ends up with an empty reversed spine and not an old one.
    rLevel.m_vReversedSpine.clear();
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || !pParent->IsRootOrZoneKind())
        return;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    rLevel.m_vReversedSpine.assign(vSpine.rbegin(), vSpine.rend());
    std::vector<SSpinePoint>& vReversed = rLevel.m_vReversedSpine;
    // The copied distances still count from the other end, so they are summed again from the tip.
    // For segments of 1 and 3 the tip gets 0, the middle point 3 and the base 4.
    float fLength = 0.0f;
    for (size_t i = 0; i < vReversed.size(); ++i)
    {
        SSpinePoint& rPoint = vReversed[i];
        // Half a turn about its own Z, then about Y: the forward axis points down the spine.
        rPoint.m_mOrientation.RotateZ(180.0f);
        rPoint.m_mOrientation.RotateY(180.0f);
        if (i > 0)
            fLength += (rPoint.m_vPosition - vReversed[i - 1].m_vPosition).Length();
        rPoint.m_fDistance = fLength;
    }
    // Needs the total length, hence a second loop. A spine of no length gets 0 everywhere instead
    // of a division by zero.
    for (SSpinePoint& rPoint : vReversed)
        rPoint.m_fPercent = fLength > 0.0f ? rPoint.m_fDistance / fLength : 0.0f;
}
