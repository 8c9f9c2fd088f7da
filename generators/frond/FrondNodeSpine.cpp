// Placing a frond: the node step (the parent's start, the stretch of the parent's spine between the
// boundaries, the ribs of every spine point), the rib tracer and sampler, the flip decision and the
// geometry step of level 0.

#include "generators/frond/FrondNode.h"
#include "generators/branch/BranchNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr int32_t c_nMessageNoBranchParent = 57;
constexpr int32_t c_nMessageParentInvalid = 58;
constexpr int32_t c_nMessageParentTooShort = 59;
constexpr int32_t c_nMessageMeshNoWidth = 60;
constexpr int32_t c_nMessageMeshNotAlong = 61;
constexpr int32_t c_nMessageNoRibWindLevel = 63;
constexpr int32_t c_nMessageNoSeasonMaterial = 68;

// The point at percentage p of a spine: the first segment a <= p <= b with a < b, interpolated; false
// when no segment holds p.
bool PointAtPercent(const std::vector<SSpinePoint>& vSpine, float p, int nWindMode, SSpinePoint& rOut)
{
    // Asking for a < b skips segments of no length and keeps the division below from dividing by
    // zero. With points at 0, 0.5 and 1, p = 0.75 falls in the second segment at fraction 0.5. A p
    // that sits on a shared point is answered by the earlier segment.
    for (size_t k = 0; k + 1 < vSpine.size(); ++k)
    {
        const float a = vSpine[k].m_fPercent;
        const float b = vSpine[k + 1].m_fPercent;
        if (a <= p && p <= b && a < b)
        {
            SSpinePoint::Interpolate(rOut, vSpine[k], vSpine[k + 1], (p - a) / (b - a), nWindMode);
            return true;
        }
    }
    return false;
}

EyeVec3 SpineUnit(const EyeVec3& v)
{
    // A zero vector comes back unchanged instead of turning into NaN, so callers cannot count on
    // length 1.
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}
} // namespace

// ---- Compute pass -------------------------------------------------------------------------------------

void CFrondNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CFrondNode::HasRecordChangeEffects() const
{
    return true;
}

void CFrondNode::ClearFrondGeometry()
{
    // Used when the node has no parent or its spine fails, so that no surface from an earlier pass
    // stays behind. The lower levels go as well.
    m_sLevel0.m_cFront.Reset();
    m_sLevel0.m_cBack.Reset();
    m_vLowerLevels.clear();
}

// Runs before ComputeGeometry, which builds nothing unless m_bValidPosition is set and spine
// points exist. Both flags drop first, so every early way out leaves the frond marked as not
// placed.
void CFrondNode::ComputeNode()
{
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_vSpinePoints.clear();
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
    {
        ClearFrondGeometry();
        return;
    }
    m_vecStart = pParent->GetStartPosition();
    m_matStartFrame = pParent->m_matStartFrame;
    if (BuildFrondSpine(pParent, 0))
        m_bValidPosition = true;
    else
    {
        // A failed build can stop halfway with some points already holding ribs, so the points are
        // thrown away here.
        m_vSpinePoints.clear();
        ClearFrondGeometry();
    }
}

// The parent's spine at a level of detail: a branch keeps one per level; where a level has none, the
// next finer one serves, down to full detail, which every kind answers.
const std::vector<SSpinePoint>* CFrondNode::GetParentSpineAtLevel(CNode* pParent, int32_t nLevel)
{
    if (nLevel > 0 && pParent->IsBranchKind())
    {
        CBranchNode* pBranch = static_cast<CBranchNode*>(pParent);
        // Level 3 tries records 3, 2 and 1 in turn. Level 0 is not looked for among the records;
        // it comes from GetSpineAndSkin below. The returned spine belongs to the parent and is
        // only read.
        for (int32_t b = nLevel; b > 0; --b)
        {
            const SBranchLodData* pLevel = pBranch->GetLodRecord(b);
            if (pLevel != nullptr && !pLevel->m_vSpine.empty())
                return &pLevel->m_vSpine;
        }
    }
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    pParent->GetSpineAndSkin(pSpine, pSkin);
    return pSpine;
}

// Fills m_vSpinePoints with the cut parent spine and two ribs per point. Any false means no frond;
// the caller does the cleaning up. Empty boundaries, too few points and a rib stopped by a force
// return false without a message from here.
bool CFrondNode::BuildFrondSpine(CNode* pParent, int32_t nLevel)
{
    m_vSpinePoints.clear();
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const int nWindMode = CTreeModel::GetWindMode(pModel);

    // Material and mesh of the node's row of the material list.
    int32_t nMaterial = 0;
    int32_t nMeshChoice = 0;
    GetEditedSeasonMaterial(m_aDerived[eMaterial], this, eMaterial, m_vEdits, m_nAltOffset, nMaterial,
                            nMeshChoice, true);
    m_nMaterialId = nMaterial;
    if (m_nMaterialId == -9)
    {
        AddMessage(c_nMessageNoSeasonMaterial);
        return false;
    }
    // The draw depends only on the hierarchy and placement seeds, so the mesh choice survives
    // recomputation. It is handed on as a whole number: r = 0.375 gives 375.
    SRandomStream s = 0;
    ReduceSeed(s, GetHierarchySeed() + static_cast<uint32_t>(m_iPlacementSeed));
    const float r = NextRandom(s);
    int32_t nRunning = static_cast<int32_t>(r * 1000.0f);
    m_nMeshId = ResolveCutoutMesh(pAssets, m_nMaterialId, nMeshChoice, nRunning);
    // Every answer below 1 is stored as 0, so no negative mesh id is kept.
    if (m_nMeshId < 1)
        m_nMeshId = 0;

    // The parent's spine.
    const std::vector<SSpinePoint>* pParentSpine = GetParentSpineAtLevel(pParent, nLevel);
    if (pParentSpine == nullptr)
    {
        AddMessage(c_nMessageNoBranchParent);
        return false;
    }
    if (pParentSpine->empty())
    {
        AddMessage(c_nMessageParentInvalid);
        return false;
    }
    if (pParentSpine->size() == 1)
    {
        AddMessage(c_nMessageParentTooShort);
        return false;
    }

    // The stretch between the boundaries: the point at the start boundary, every parent point strictly
    // inside, the point at the end boundary.
    const float g = std::max(GetValueFloat(eBoundaryStart), 0.0f);
    const float h = std::min(GetValueFloat(eBoundaryEnd), 1.0f);
    // Written as a negated test so that NaN boundaries fail too. Start 0.6 with end 0.4 gives no
    // frond.
    if (!(g < h))
        return false;
    const std::vector<SSpinePoint>& vParent = *pParentSpine;
    // Two extra places for the cut points. Parent points at 0, 0.25, 0.5, 0.75 and 1 with
    // boundaries 0.3 and 0.8 give frond points at 0.3, 0.5, 0.75 and 0.8. The inner test is
    // strict, so a parent point lying on a boundary is not added twice.
    m_vSpinePoints.reserve(vParent.size() + 2);
    // Copies the parent's point and aligns its frame before storing it, because the unification
    // test and the ribs below both start from the aligned frame.
    auto Append = [this](const SSpinePoint& rPoint)
    {
        SFrondSpinePoint sPoint;
        static_cast<SSpinePoint&>(sPoint) = rPoint;
        AlignFrondSpinePoint(sPoint);
        m_vSpinePoints.push_back(std::move(sPoint));
    };
    SSpinePoint sCut;
    if (PointAtPercent(vParent, g, nWindMode, sCut))
        Append(sCut);
    for (const SSpinePoint& rPoint : vParent)
        if (rPoint.m_fPercent > g && rPoint.m_fPercent < h)
            Append(rPoint);
    if (PointAtPercent(vParent, h, nWindMode, sCut) && !m_vSpinePoints.empty())
        Append(sCut);
    // Two points are the least that have a length, and the loop below divides by N - 1.
    if (m_vSpinePoints.size() < 2)
    {
        m_vSpinePoints.clear();
        return false;
    }

    // Length and aspect (width over length of the frond's picture).
    const float m = m_vSpinePoints.front().m_fDistance;
    // Distances still run along the parent here, so a stretch from 2 to 6 has length 4.
    const float L = m_vSpinePoints.back().m_fDistance - m;
    float v = pAssets != nullptr ? pAssets->GetMaterialAspect(m_nMaterialId, -10) : 1.0f;
    if (const SMeshInfo* pMesh = GetFrondMesh(); pMesh != nullptr && !pMesh->m_vLods.empty())
    {
        const int32_t nLevel = ChooseMeshLevel(*pMesh, GetCurveValue(eLodMesh, 0.0f));
        if (nLevel >= 0)
        {
            // A mesh frond is as wide, for its length, as its mesh.
            const EyeBounds& cBox = pMesh->m_vLods[static_cast<size_t>(nLevel)].m_cExtents;
            // A mesh frond runs along its positive y axis, so a mesh with no extent there has no
            // length to divide by.
            if (!(cBox.vMax.y > 0.0f))
            {
                AddMessage(c_nMessageMeshNotAlong);
                return false;
            }
            // The wider side counts for both halves. With x from -1 to 3 and y up to 12, w is 3
            // and the aspect is 2 * 3 / 12 = 0.5.
            const float w = std::max(cBox.vMax.x, std::fabs(cBox.vMin.x));
            if (!(w > 0.0f))
            {
                AddMessage(c_nMessageMeshNoWidth);
                return false;
            }
            v = 2.0f * w / cBox.vMax.y;
        }
    }

    int32_t c = GetValueInt(eAccuracy);
    // c is the number of points on each side's rib. At least 2 keeps c - 1 from becoming zero.
    if (c < 3)
        c = 2;
    // These curves depend only on the place along the rib, so they are sampled once here and
    // reused by TraceRib for each rib with the same point count.
    m_vRibCurl.resize(static_cast<size_t>(c));
    m_vRibGravity.resize(static_cast<size_t>(c));
    for (int32_t i = 0; i < c; ++i)
    {
        const float h = static_cast<float>(i) / static_cast<float>(c - 1);
        m_vRibCurl[static_cast<size_t>(i)] = GetCurveValue(eCurl, h);
        m_vRibGravity[static_cast<size_t>(i)] = GetCurveValue(eGravity, h);
    }

    // Left-right variance of the two sides.
    float A = 0.0f;
    float B = 0.0f;
    const float A0 = GetValueFloat(eVarianceAmount);
    if (A0 != 0.0f)
    {
        SRandomStream t = 0;
        ReduceSeed(t, static_cast<uint32_t>(GetValueInt(eVarianceSeed)));
        const float r1 = NextRandom(t);
        const float r2 = NextRandom(t);
        // Maps a draw from 0 to 1 onto -A0 to A0: amount 0.2 with draws 0.75 and 0.25 gives A =
        // 0.1 and B = -0.1. A goes to the positive side and B to the negative.
        A = 2.0f * A0 * r1 - A0;
        B = 2.0f * A0 * r2 - A0;
    }

    // Unification: a frond whose first rib axis points back toward the chosen ancestor rolls half a
    // turn, so that the fronds of a crown agree on their sides.
    float fRoll = 0.0f;
    EyeVec3 vAncestor;
    if (FindAncestorByDepthFraction(m_aDerived[eUnification].GetChoice(m_vEdits, false), vAncestor, 0.0f,
                                    0.0f))
    {
        const EyeVec3 d = m_vecStart - vAncestor;
        const EyeVec3 vX = m_vSpinePoints.front().m_mOrientation.GetRow(0);
        if (d.Length() > 0.0f && vX.Length() > 0.0f)
        {
            const float fDot = SpineUnit(d).Dot(SpineUnit(vX));
            // Rounding can push the dot product slightly past -1 or 1, where acos gives NaN, so
            // both ends are settled without calling it. An angle of exactly 90 degrees does not
            // roll.
            if (fDot <= -1.0f || (fDot < 1.0f && std::acos(fDot) * 57.2957795f > 90.0f))
                fRoll = 180.0f;
        }
    }

    // Must come before the ribs are traced, since TraceRib reads the wind level set here.
    PrepareRibWind();
    m_fMaxWidth = 0.0f;
    const size_t N = m_vSpinePoints.size();
    const float fWidth = GetValueFloat(eScaleWidth);
    for (size_t i = 0; i < N; ++i)
    {
        SFrondSpinePoint& rPoint = m_vSpinePoints[i];
        // The place on the parent is saved before the percentage is rewritten to run from 0 to 1
        // over the frond's own length. On a stretch from 2 to 6, distance 3 becomes 0.25.
        rPoint.m_fParentPercent = rPoint.m_fPercent;
        rPoint.m_fPercent = L > 0.0f ? (rPoint.m_fDistance - m) / L : 0.0f;
        // F counts points, not distance, so unevenly spaced spine points still read the width
        // curve at even steps.
        const float F = static_cast<float>(i) / static_cast<float>(N - 1);
        const float H = v * L * fWidth * GetCurveValue(eScaleWidth, F);
        m_fMaxWidth = std::max(m_fMaxWidth, H);
        // H is the full width and each rib covers half of it. With aspect 0.5, length 4 and both
        // width factors 1, H is 2; three points per rib then make steps of 0.5.
        const float fStep = 0.5f * H / static_cast<float>(c - 1);
        EyeMatrix3 R = rPoint.m_mOrientation;
        if (fRoll != 0.0f)
            R.RotateZ(fRoll);
        // TraceRib runs along the third row of the frame it gets, so a quarter turn either way
        // about X sends the two ribs to opposite sides. The unification roll is already in R and
        // reaches both.
        EyeMatrix3 matNegative = R;
        matNegative.RotateX(-90.0f);
        if (!TraceRib(rPoint.m_vRibNegative, c, rPoint.m_vPosition, matNegative, fStep, false, F, B,
                      rPoint.m_sBranchWind, rPoint.m_vOffset))
            return false;
        EyeMatrix3 matPositive = R;
        matPositive.RotateX(90.0f);
        if (!TraceRib(rPoint.m_vRibPositive, c, rPoint.m_vPosition, matPositive, fStep, true, F, A,
                      rPoint.m_sBranchWind, rPoint.m_vOffset))
            return false;
    }
    return true;
}

// Adds up the pull of the active forces first and bends the frame once at the end. When no force
// is active the frame stays exactly as the parent had it.
void CFrondNode::AlignFrondSpinePoint(SSpinePoint& rPoint)
{
    const EyeVec3 x0 = rPoint.m_mOrientation.GetRow(0);
    const EyeVec3 z0 = rPoint.m_mOrientation.GetRow(2);
    EyeVec3 S;
    bool bAny = false;
    for (size_t j = 0; j < m_vForces.size(); ++j)
    {
        const SNodeForce& rBinding = m_vForces[j];
        if (rBinding.m_pForce == nullptr || !rBinding.IsActiveWithStrength(this, false))
            continue;
        EyeVec3 vOut;
        const EyeMatrix3 matPoint = rPoint.m_mOrientation;
        rBinding.m_pForce->ApplyForce(1, 0, rBinding.m_pForce->GetAlignStrength(), rPoint.m_vPosition,
                                      rPoint.m_mOrientation, rPoint.m_vPosition, matPoint, z0, z0, vOut,
                                      GetForceBehavior(j));
        S += vOut;
        bAny = true;
    }
    if (!bAny)
        return;
    // The length of the sum is the strength, so it is read before the sum is made a unit vector.
    // Length 0.5 with amount 0.6 moves the x axis 0.3 of the way; 1 is the most.
    const float k = std::clamp(S.Length() * GetValueFloat(eAlignAmount), 0.0f, 1.0f);
    S = SpineUnit(S);
    const EyeVec3 x1 = SpineUnit(x0 + (S - x0) * k);
    RollFrameTowardVector(x1, x0, z0, rPoint.m_mOrientation);
}

// ---- Ribs ---------------------------------------------------------------------------------------------

bool CFrondNode::TraceRib(std::vector<SSpinePoint>& vRib, int32_t n, const EyeVec3& vP0,
                          const EyeMatrix3& matM0, float a, bool bSide, float t, float v,
                          const float afWind[12], const EyeVec3& vGrowthOffset)
{
    // Walks the rib one step of length a at a time: forces turn the frame, the point is stored,
    // then curl, gravity and collisions decide where the next point lies. At least two points keep
    // n - 1 above zero.
    n = std::max(n, 2);
    vRib.assign(static_cast<size_t>(n), SSpinePoint());
    EyeVec3 P = vP0;
    EyeMatrix3 M = matM0;
    const EyeVec3 d0 = SpineUnit(matM0.GetRow(2));
    // The side's variance v scales gravity, fold, curl and, further down, force strength, but not
    // roll. With v = 0.1 a gravity of 0.5 becomes 0.55. The growth terms are added afterwards and
    // so stay unscaled.
    float G = GetValueFloat(eGravity) * (1.0f + v);
    float F = GetValueFloat(eFold) * (1.0f + v);
    float C = GetValueFloat(eCurl) * (1.0f + v);
    float R = GetValueFloat(eRoll);
    // While the growth playback builds the frond, the shape moves through its growth transitions and
    // the rib points are pushed out along the rib by the growth speed.
    float fGrowthAmount = 0.0f;
    if (m_bBuilding)
    {
        const SFrondGrowthTerms sTerms = ComputeFrondGrowthTerms();
        fGrowthAmount = sTerms.m_fAmount;
        G += sTerms.m_fGravity;
        C += sTerms.m_fCurl;
        F += sTerms.m_fFold;
        R += sTerms.m_fRoll;
    }
    // Roll changes sign with the side while fold does not. With R = 0.25 and a curve value of 1,
    // the positive side turns by 45 degrees and the negative by -45.
    if (R != 0.0f)
        M.RotateY(R * (bSide ? 180.0f : -180.0f) * GetCurveValue(eRoll, t));
    if (F != 0.0f)
        M.RotateY(F * 90.0f);
    const float fCurlParent = C != 0.0f ? GetParentCurveValue(eCurl, t) : 0.0f;
    const float fGravityParent = G != 0.0f ? GetParentCurveValue(eGravity, t) : 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const float h = static_cast<float>(i) / static_cast<float>(n - 1);
        SSpinePoint& rPoint = vRib[static_cast<size_t>(i)];
        rPoint.m_fPercent = h;
        std::copy(afWind, afWind + 12, rPoint.m_sBranchWind);
        rPoint.m_vPosition = P;
        rPoint.m_vOffset = vGrowthOffset;
        // The first point has no predecessor to take a direction from. The push grows with h: an
        // amount of 0.2 moves the middle point by 0.1 and the tip by 0.2.
        if (m_bBuilding && i > 0 && fGrowthAmount > 0.0f)
            rPoint.m_vOffset +=
                SpineUnit(P - vRib[static_cast<size_t>(i - 1)].m_vPosition) * (fGrowthAmount * h);
        // The scene's forces turn the rib's running direction.
        const EyeVec3 d = SpineUnit(M.GetRow(2));
        if (!m_vForces.empty())
        {
            EyeVec3 d2 = d;
            for (size_t j = 0; j < m_vForces.size(); ++j)
            {
                const SNodeForce& rBinding = m_vForces[j];
                if (rBinding.m_pForce == nullptr || !rBinding.IsActive(this, false))
                    continue;
                EyeVec3 vOut;
                rBinding.m_pForce->ApplyForce(0, 2, rBinding.GetStrength(h, this, -1.0f) * (1.0f + v), vP0,
                                              matM0, P, M, d0, d0, vOut, GetForceBehavior(j));
                d2 += vOut;
            }
            d2 = SpineUnit(d2);
            RotateByVectorToVector(d2, d, M);
            M.Orthonormalize();
        }
        // Stored after the forces but before this point's curl and gravity, which therefore first
        // show in the frame of the next point.
        rPoint.m_mOrientation = M;
        EyeVec3 u = SpineUnit(M.GetRow(2));
        // The tables fit only ribs with the point count they were built for; any other count
        // samples the curves directly.
        const bool bTabled = static_cast<size_t>(n) == m_vRibCurl.size();
        if (C != 0.0f)
        {
            // The turn is made at each point and stays in M, so bends add up along the rib. With C
            // = 0.5 and both curves at 1, each point adds 22.5 degrees.
            M.RotateY(fCurlParent * C * 45.0f *
                      (bTabled ? m_vRibCurl[static_cast<size_t>(i)] : GetCurveValue(eCurl, h)));
            u = SpineUnit(M.GetRow(2));
        }
        if (G != 0.0f)
        {
            // Gravity pulls against positive z, and a negative product lifts the rib instead. A
            // level direction (1, 0, 0) with product 0.5 becomes (1, 0, -0.5) before it is made a
            // unit vector.
            const EyeVec3 uDown = SpineUnit(
                u - EyeVec3(0.0f, 0.0f, 1.0f) *
                        (G * (bTabled ? m_vRibGravity[static_cast<size_t>(i)] : GetCurveValue(eGravity, h)) *
                         fGravityParent));
            RotateByVectorToVector(uDown, u, M);
            M.Orthonormalize();
            u = SpineUnit(M.GetRow(2));
        }
        EyeVec3 vNext = P + u * a;
        // Geometry forces deflect the rib or stop the frond.
        bool bDeflected = false;
        for (size_t j = 0; j < m_vForces.size(); ++j)
        {
            const SNodeForce& rBinding = m_vForces[j];
            if (rBinding.m_pForce == nullptr || !rBinding.IsActive(this, false))
                continue;
            EyeVec3 vDirection = u;
            bool bHit = false;
            bool bTested = false;
            // Code 0 changes nothing, 1 turns the rib, 2 to 4 stop it, and any other is reported
            // and ignored. Several deflections add up, since each one updates u for the force
            // after it.
            const int32_t nCode =
                rBinding.m_pForce->TestCollision(d, P, vDirection, a, 0.0f, 0.0f, static_cast<float>(i) * a,
                                                 GetForceBehavior(j), bHit, bTested);
            if (nCode == 1)
            {
                RotateByVectorToVector(SpineUnit(vDirection), u, M);
                M.Orthonormalize();
                u = SpineUnit(M.GetRow(2));
                bDeflected = true;
            }
            else if (nCode >= 2 && nCode <= 4)
            {
                // One stopped rib fails the whole frond: BuildFrondSpine passes the false on and
                // ComputeNode clears the points and the geometry.
                vRib.clear();
                return false;
            }
            else if (nCode != 0)
                EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type.\n",
                          GetName().c_str());
        }
        // The next position was worked out before the deflection and has to follow the new
        // direction.
        if (bDeflected)
            vNext = P + u * a;
        P = vNext;
    }

    // The rib sways on a branch-wind level of its own, pivoting at its start.
    if (m_nRibWindLevel > 0 && n > 1)
    {
        // Needs the finished rib, because the key comes from the direction between its first and
        // last points.
        const float K = QuantizeDirectionKey(SpineUnit(vRib.back().m_vPosition - vRib.front().m_vPosition));
        const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
        if (nWindMode == c_nWindModeSdk)
        {
            const float Wr = GetValueFloat(eGamesRibsWeight);
            const int32_t L = m_nRibWindLevel;
            for (int32_t i = 0; i < n; ++i)
            {
                const float h = static_cast<float>(i) / static_cast<float>(n - 1);
                float* pWind = vRib[static_cast<size_t>(i)].m_sBranchWind;
                // Level 1 writes slots 0 to 3 and 8, level 2 writes 4 to 7 and 9. The other slots
                // keep the branch's wind copied in above. The weight is scaled by h, so the rib
                // does not sway where it meets the spine.
                const int32_t nBase = L == 1 ? 0 : 4;
                pWind[nBase] = vP0.x;
                pWind[nBase + 1] = vP0.y;
                pWind[nBase + 2] = vP0.z;
                pWind[nBase + 3] = Wr * h * GetCurveValue(eGamesRibsWeight, h);
                pWind[L == 1 ? 8 : 9] = K;
            }
        }
        else if (nWindMode == c_nWindModeVfx)
        {
            const float Q = DirectionToSphericalKey(vP0);
            const float Wr = GetValueFloat(eVfxRibsWeight);
            // Three slots per level: level 2 starts at 3, and level 4, the highest PrepareRibWind
            // allows here, ends at 11, the last of the twelve.
            const size_t nBase = static_cast<size_t>(3 * (m_nRibWindLevel - 1));
            for (int32_t i = 0; i < n; ++i)
            {
                const float h = static_cast<float>(i) / static_cast<float>(n - 1);
                float* pWind = vRib[static_cast<size_t>(i)].m_sBranchWind;
                pWind[nBase] = Q;
                pWind[nBase + 1] = K;
                pWind[nBase + 2] = Wr * GetCurveValue(eVfxRibsWeight, h) * 0.5f * static_cast<float>(n) * a;
            }
        }
    }
    return true;
}

void CFrondNode::PrepareRibWind()
{
    // Zero means that the ribs have no wind level of their own, and it stays so on every early
    // return. TraceRib then leaves the branch's wind on the rib points unchanged.
    m_nRibWindLevel = 0;
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bGames = nWindMode == c_nWindModeSdk && GetValueBool(eGamesRibsApply);
    const bool bVfx = nWindMode == c_nWindModeVfx && GetValueBool(eVfxRibsApply);
    CNode* pParent = GetParentNode();
    if ((!bGames && !bVfx) || pParent == nullptr)
        return;
    SBranchWindBlock sBlock;
    int32_t nParentLevel = 0;
    pParent->GetBranchWind(sBlock, 0.5f, -1, nParentLevel);
    // The ribs take the level after the parent's, and a negative parent level counts as 0. In
    // Games mode a parent on level 1 gives 2, while a parent on level 2 would need 3 and gets the
    // message instead.
    const int32_t L = std::max(nParentLevel, 0) + 1;
    if (L > (bGames ? 2 : 4))
    {
        AddMessage(c_nMessageNoRibWindLevel);
        return;
    }
    m_nRibWindLevel = L;
}

int32_t CFrondNode::GetWindLevel()
{
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bGames = nWindMode == c_nWindModeSdk && GetValueBool(eGamesRibsApply);
    const bool bVfx = nWindMode == c_nWindModeVfx && GetValueBool(eVfxRibsApply);
    CNode* pParent = GetParentNode();
    if ((!bGames && !bVfx) || pParent == nullptr)
        return -1;
    const int32_t b = std::max(pParent->GetWindLevel(), 0);
    // Past the limit this reports the parent's level instead of failing: in Games mode, parent
    // level 1 gives 2 and parent level 2 also gives 2. Without rib wind the answer is -1.
    return b + 1 > (bGames ? 2 : 4) ? b : b + 1;
}

// rOut is left untouched when the rib has fewer than two points or x is negative, so the caller
// must start with a usable value. At exactly 0 and 1 the stored end points are copied without
// interpolation.
void CFrondNode::SampleFrondRib(SSpinePoint& rOut, const std::vector<SSpinePoint>& vRib, float x,
                                int nWindMode)
{
    if (vRib.size() < 2)
        return;
    if (x == 0.0f)
    {
        rOut = vRib.front();
        return;
    }
    if (x == 1.0f)
    {
        rOut = vRib.back();
        return;
    }
    if (x > 1.0f)
    {
        const SSpinePoint& p = vRib[vRib.size() - 2];
        const SSpinePoint& q = vRib.back();
        const float D = q.m_fDistance - p.m_fDistance;
        const float b = D > 0.0f ? ((x - 1.0f) * q.m_fDistance + D) / D : 1.0f;
        SSpinePoint::Interpolate(rOut, p, q, b, nWindMode);
        return;
    }
    for (size_t i = 0; i + 1 < vRib.size(); ++i)
    {
        const float a = vRib[i].m_fPercent;
        const float b = vRib[i + 1].m_fPercent;
        if (a <= x && x <= b && a < b)
        {
            SSpinePoint::Interpolate(rOut, vRib[i], vRib[i + 1], (x - a) / (b - a), nWindMode);
            return;
        }
    }
}

// The seed comes from the parent alone, so all fronds on one parent fall on the same side, and the
// choice holds when the frond is recomputed.
bool CFrondNode::RandomFrondFlip()
{
    CNode* pParent = GetParentNode();
    SRandomStream s = 0;
    ReduceSeed(s, (pParent != nullptr ? pParent->GetHierarchySeed() : 0u) * 21u);
    return NextRandom(s) < 0.5f;
}

void CFrondNode::ComputeGeometry()
{
    m_bHasSkin = false;
    if (m_vSpinePoints.empty() || !m_bValidPosition)
        return;
    // Cleared once the level is about to be rebuilt; ComputeLeafCollision ignores a level that is
    // still stale.
    m_sLevel0.SetStale(false);
    // The flip: the generator's switch picks a random side, unless the node's three-way edit says
    // "True" (1) or "False" (2); its "Generated" (0) always picks the random side.
    if (m_aDerived[eFlip].m_nEditIndex < 0)
        m_bFlipped = m_aDerived[eFlip].GetRawBool() && RandomFrondFlip();
    else
    {
        uint32_t uiWord = 0;
        const int32_t nCode = static_cast<int32_t>(m_aDerived[eFlip].GetEditOffset(uiWord, m_vEdits));
        m_bFlipped = nCode == 1 ? true : nCode == 2 ? false : RandomFrondFlip();
    }
    BuildFrondLevel(m_sLevel0, 0, 0.0f);
    // The build may yield no vertices, so the flag follows the front surface's count.
    m_bHasSkin = m_sLevel0.m_cFront.m_uiNumVertices > 0;
}
