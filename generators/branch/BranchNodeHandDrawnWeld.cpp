// The weld of a hand-drawn branch: its spine is drawn already, so the weld sits where the drawn spine
// leaves the parent's surface (or, on a mesh surface, where a ray down the branch's first axis meets
// it), with the three rings of the weld record sampled around that spot.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/GradientNoise.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
// Turns the meeting of a drawn spine and its parent's surface into a weld record of three vertex
// rings. ComputeHandDrawnNode lets the spine come first, since the weld reads its points and
// orientations, and the shape control anchor comes last. The weld takes one of two routes: it
// walks the spine segments to the first crossing, or, on a mesh parent, casts rays against the
// first spine axis. Both routes share m_pWeld and clear bit 0 of m_uFlagsA when they give up, so
// after the compute that bit tells whether the branch is welded.
constexpr int32_t c_nHandWeldTooLow = 28;
constexpr int32_t c_nHandWeldTooHigh = 29;
constexpr int32_t c_nHandWeldDeformed = 30;
constexpr int32_t c_nHandMeshWeldFailed = 34;
constexpr float c_fHandWeldPi = std::numbers::pi_v<float>;

// The ray-cast scene of the surface pays off only when many children of the parent share it.
bool HasManyChildren(CNode* pParent)
{
    // The limit is exclusive: 15 children still use the direct search, 16 switch to the scene.
    return pParent != nullptr && pParent->GetChildren().size() > 15;
}
} // namespace

// Finds a surface point through the scene or the surface's own skin search, so the weld code can
// treat both alike. A null surface counts as a miss.
bool CBranchNode::QueryParentSurfaceNearest(CNode* pSurface, bool bScene, const EyeVec3& vOrigin,
                                            const EyeVec3& vDirection, SSkinVertex* pVertex,
                                            SSkinVertexExtra* pExtra, EyeVec3& rvHit)
{
    if (pSurface == nullptr)
        return false;
    if (bScene)
        return QueryParentSurface(pSurface, vOrigin, vDirection, pVertex, pExtra, rvHit);
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    SSkinVertex& rVertex = pVertex != nullptr ? *pVertex : sVertex;
    if (!pSurface->IntersectSkin(vOrigin, vDirection, rVertex, pExtra != nullptr ? *pExtra : sExtra,
                                 m_uiSeedId, m_fStartRadius, nullptr))
        return false;
    rvHit = rVertex.m_vPosition;
    return true;
}

void CBranchNode::ComputeHandDrawnNode()
{
    ComputeHandDrawnSpine();
    // Without a valid position or any spine point there is nothing to weld or anchor, so both
    // later steps are skipped.
    if (!m_bValidPosition || m_vSpine.empty())
        return;
    if ((m_uFlagsA & 1u) != 0)
        ComputeHandDrawnWeld();
    else if (m_pControlPoints != nullptr)
        m_pControlPoints->m_nFitIndex = 0;
    ComputeShapeControlAnchor();
}

void CBranchNode::CheckHandDrawnOnLoad()
{
    if (m_pHandDrawn == nullptr)
        return;
    // The count is taken before validation, because the warning reports it next to the count that
    // is left afterwards.
    const size_t nRead = m_pHandDrawn->m_vTransformedControlPoints.size();
    if (ValidateHandDrawnControlPoints(*m_pHandDrawn))
        return;
    EyePrintf(
        g_pSysApp,
        "<warning>Node '%s': hand-drawn curve of %d control points is not whole Bezier spans; kept %d\n",
        GetName().c_str(), static_cast<int>(nRead),
        static_cast<int>(m_pHandDrawn->m_vTransformedControlPoints.size()));
}

// Finds the crossing, picks the spine point where the skin starts, builds the parent's frame, then
// casts three rays per ring vertex. The record becomes valid only after the last ray has hit.
void CBranchNode::ComputeHandDrawnWeld()
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    const float Rp = m_fParentRadius;
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones. These cases drop the weld without a message.
    if (pSurface == nullptr || !(Rp > 0.0f) || IsExtensionNode() || pSurface->IsStartNode())
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        return;
    }
    CNode* pSurfaceOwner = pSurface->GetSpineOwner();
    // A mesh parent is handed over before any record is created or reset here; the other method
    // does its own setup.
    if (pSurfaceOwner != nullptr && pSurfaceOwner->IsBranchMeshKind())
    {
        ComputeHandDrawnMeshWeld();
        return;
    }
    if (m_pControlPoints == nullptr)
        m_pControlPoints = std::make_unique<SBranchControlPoints>();
    if (m_pWeld == nullptr)
        m_pWeld = std::make_unique<SBranchWeldData>();
    SBranchWeldData& rWeld = *m_pWeld;
    // Marked invalid up front, so each early return below leaves a record that cannot pass for a
    // finished one.
    rWeld.m_bValid = false;
    rWeld.m_vCentre = EyeVec3();
    const bool bScene = HasManyChildren(pParent);
    const float u = std::clamp(m_fStartPercent, 0.0f, 1.0f);

    // No crossing or no attachment frame: the branch does not weld, the record stays.
    auto Stop = [&](int32_t nMessage)
    {
        AddMessage(nMessage);
        m_uFlagsA &= static_cast<uint8_t>(~1u);
    };
    // A ring that misses the parent takes the record with it; the branch keeps its drawn spine.
    auto Fail = [&](int32_t nMessage)
    {
        AddMessage(nMessage);
        m_pWeld.reset();
        m_uFlagsA &= static_cast<uint8_t>(~1u);
    };

    // The first spine segment that crosses the parent's surface.
    const int32_t m = static_cast<int32_t>(m_vSpine.size());
    if (m < 2)
    {
        Stop(c_nHandWeldDeformed);
        return;
    }
    // Zero doubles as "not found": a segment is named by its end point, so a real crossing has an
    // index of at least 1, and the loop stops at the first.
    int32_t b = 0;
    for (int32_t i = 1; i < m && b == 0; ++i)
    {
        const EyeVec3 vFrom = m_vSpine[static_cast<size_t>(i) - 1].m_vPosition;
        const EyeVec3 vSegment = m_vSpine[static_cast<size_t>(i)].m_vPosition - vFrom;
        const float fSegment = vSegment.Length();
        // Repeated spine points give a segment without direction, and dividing by its length would
        // spoil the ray.
        if (!(fSegment > 0.0f))
            continue;
        EyeVec3 vHit;
        // The ray has no end but the segment does, so the distance is checked as well. On a
        // segment of length 2, a hit at 1.5 is the crossing and a hit at 3 is left for a later
        // segment.
        if (QueryParentSurfaceNearest(pSurface, bScene, vFrom, vSegment * (1.0f / fSegment), nullptr, nullptr,
                                      vHit) &&
            (vHit - vFrom).Length() <= fSegment)
        {
            rWeld.m_vCentre = vHit;
            b = i;
        }
    }
    if (b == 0)
    {
        Stop(c_nHandWeldDeformed);
        return;
    }

    // The skin starts at the last point still within two offsets of the weld centre.
    const float R = m_fStartRadius;
    const float o = std::max(GetValueFloat(eWeldingOffset), 0.0001f);
    // Looks one point ahead and never advances past m - 2. With o = 0.5 and R = 2 the reach is 2,
    // so following points at distances 1.2, 1.9 and 2.6 move b forward by two.
    while (b + 1 <= m - 2 &&
           2.0f * o * R > (rWeld.m_vCentre - m_vSpine[static_cast<size_t>(b) + 1].m_vPosition).Length())
        ++b;
    m_pControlPoints->m_nFitIndex = b;

    // The parent's frame at the attachment, with the branch's start frame relative to it.
    EyeVec3 P;
    EyeMatrix3 matStart, G;
    float fPath = 0.0f, fRadius = 0.0f;
    // Only P and G are used below: P is the centre the rings are laid out around, G the frame they
    // are oriented by.
    if (!pSurface->AttachChild(u, 0.0f, m_nAnchorIndex, P, matStart, G, fPath, fRadius, nullptr, m_uiSeedId,
                               m_pGenerator, false))
    {
        Stop(c_nHandWeldDeformed);
        return;
    }
    // For a rotation the transpose is the inverse, so this strips the old attachment frame from
    // the start frame. If G equals m_matAttachFrame, H is m_matStartFrame again.
    EyeMatrix3 matAttachT = m_matAttachFrame;
    matAttachT.Transpose();
    const EyeMatrix3 matRelative = matAttachT.Multiply(m_matStartFrame);
    const EyeMatrix3 H = G.Multiply(matRelative);
    const EyeVec3 A = H.GetRow(2);

    rWeld.m_fLean = 1.0f;
    rWeld.m_bHasRadius = true;
    // The parent's radius caps the rings. With Rp = 10, R = 2 and a spread of 0.5 they are 3, 2
    // and 0.5; with R = 10 they are 10, about 8.47 and about 2.12.
    const float ro = std::min(Rp, (GetValueFloat(eWeldingSpreadAmount) + 1.0f) * R);
    const float rm = std::min(Rp / 1.18f, R);
    const float ri = rm / 4.0f;
    const float fUpper = GetValueFloat(eWeldingSpreadUpper);
    const float fLower = GetValueFloat(eWeldingSpreadLower);

    // At least two vertices, because the ring parameter below divides by n - 1.
    const int32_t n = std::max(ComputeRadialSegments(0.0f), 2);
    rWeld.m_vOuter.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vOuterExtras.assign(static_cast<size_t>(n), SSkinVertexExtra());
    rWeld.m_vMiddle.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vInner.assign(static_cast<size_t>(n), SSkinVertex());

    const EyeVec3 pb = m_vSpine[static_cast<size_t>(b)].m_vPosition;
    // One direction serves all rays, from the attachment toward the spine point where the skin
    // starts. If the two points coincide it stays zero rather than being normalised.
    EyeVec3 v = pb - P;
    if (v.Length() > 0.0f)
        v.Normalize();
    const float fSkinRoll = GetValueFloat(eSkinRoll) * 180.0f;
    for (int32_t k = 0; k < n; ++k)
    {
        // Both ends of the ring are included: n = 5 gives 0, 90, 180, 270 and 360 degrees before
        // the roll, so the last vertex repeats the first one's angle as the seam.
        const float t = static_cast<float>(k) / static_cast<float>(n - 1);
        EyeMatrix3 Fk = m_vSpine[static_cast<size_t>(b)].m_mOrientation;
        Fk.RotateZ(360.0f * t + fSkinRoll);
        const EyeVec3 r0 = Fk.GetRow(0);
        // At most one of the two weights is above zero, so a vertex is pushed along A or against
        // it. Squaring softens the sides: with ro = 4, an upper spread of 1 and a dot product of
        // 0.5, the push is 1.
        const float fUp = std::clamp(r0.Dot(A), 0.0f, 1.0f);
        const float fDown = std::clamp(-r0.Dot(A), 0.0f, 1.0f);
        const float hs = ro * fUpper * fUp * fUp;
        const float ls = ro * fLower * fDown * fDown;
        SSkinVertexExtra sScratch;
        EyeVec3 vHit;
        // The chain stops at the first miss. The record keeps extras for the outer ring only, so
        // the other two rays write theirs to scratch.
        const bool bHit =
            QueryParentSurfaceNearest(pSurface, bScene, P + r0 * ro + A * hs - A * ls, v,
                                      &rWeld.m_vOuter[static_cast<size_t>(k)],
                                      &rWeld.m_vOuterExtras[static_cast<size_t>(k)], vHit) &&
            QueryParentSurfaceNearest(pSurface, bScene, P + r0 * rm, v,
                                      &rWeld.m_vMiddle[static_cast<size_t>(k)], &sScratch, vHit) &&
            QueryParentSurfaceNearest(pSurface, bScene, P + r0 * ri, v,
                                      &rWeld.m_vInner[static_cast<size_t>(k)], &sScratch, vHit);
        if (!bHit)
        {
            m_pControlPoints->m_nFitIndex = 0;
            // The place on the parent picks the message: 0.95 reports too high, 0.05 too low, and
            // anything from 0.1 to 0.9 deformed.
            Fail(u > 0.9f ? c_nHandWeldTooHigh : u < 0.1f ? c_nHandWeldTooLow : c_nHandWeldDeformed);
            return;
        }
    }
    // Runs once all three rings are filled, since the seam joins the first and last vertices.
    RepairWeldSeam(rWeld);
    rWeld.m_bValid = true;
}

// Centres the weld on a ray hit instead of a spine crossing, moves the branch start to just above
// it, and samples the rings from there. A failed ring puts the old start back.
void CBranchNode::ComputeHandDrawnMeshWeld()
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (m_pWeld == nullptr)
        m_pWeld = std::make_unique<SBranchWeldData>();
    SBranchWeldData& rWeld = *m_pWeld;
    const float R = m_fStartRadius;
    const float Rmax = 10.0f * R;
    rWeld.m_bHasRadius = Rmax > 0.0f;
    const float a = std::clamp(ComputeStartAngle(), 0.0f, 180.0f);
    // Zero for a branch at right angles, rising with the square of the tilt: 45 degrees gives
    // 0.25, and 0 or 180 degrees give 1.
    rWeld.m_fLean = (std::fabs(a - 90.0f) / 90.0f) * (std::fabs(a - 90.0f) / 90.0f);
    rWeld.m_bValid = true;
    // A failed weld leaves an empty, invalid record: no rings of an earlier compute stay to be read.
    auto Fail = [&]()
    {
        AddMessage(c_nHandMeshWeldFailed);
        rWeld.m_bValid = false;
        rWeld.m_vOuter.clear();
        rWeld.m_vOuterExtras.clear();
        rWeld.m_vMiddle.clear();
        rWeld.m_vInner.clear();
        m_uFlagsA &= static_cast<uint8_t>(~1u);
    };
    if (pSurface == nullptr || m_vSpine.empty())
    {
        Fail();
        return;
    }

    const float sp = R * GetValueFloat(eWeldingSpreadAmount);
    // With R = 1 and a spread amount of 2, the outer, middle and inner radii are 3, 2 and 1.2.
    // None goes past ten start radii.
    const float ro = std::min(Rmax, R + sp);
    const float rm = std::min(Rmax, R + sp / 2.0f);
    const float ri = std::min(Rmax, R + sp / 10.0f);
    const EyeMatrix3 F0 = m_vSpine.front().m_mOrientation;
    const EyeVec3 Z0 = F0.GetRow(2);

    // A ray along -Z0 on the parent's skin: the surface's own search within 1.5 Rmax, or the ray-cast
    // scene for a parent of many children. The rings' own limit is their distance from C.
    const bool bScene = HasManyChildren(pParent);
    auto Cast = [&](const EyeVec3& vOrigin, SSkinVertex* pVertex, SSkinVertexExtra* pExtra, EyeVec3& rvHit)
    {
        // Stored before the cast, so that after a failure the record holds the very ray that
        // failed.
        rWeld.m_vFailedRayOrigin = vOrigin;
        rWeld.m_vFailedRayDirection = Z0 * -1.0f;
        return QueryParentSurface(pSurface, bScene, 1.5f * Rmax, vOrigin, Z0 * -1.0f, pVertex, pExtra, rvHit);
    };

    rWeld.m_vSavedStart = m_vecStart;
    EyeVec3 C;
    if (!Cast(m_vecStart + Z0 * (5.0f * Rmax), nullptr, nullptr, C))
    {
        Fail();
        return;
    }
    rWeld.m_vCentre = C;
    // The lift scales with the branch: an offset of 0.1 and R = 2 give 0.4. The floor keeps the
    // start off the surface when the offset is zero.
    const float e = std::max(2.0f * GetValueFloat(eWeldingOffset), 0.0001f) * R;
    m_vecStart = C + Z0 * e;

    const float fTheta0 = GetValueFloat(eSkinRoll) * 180.0f * c_fHandWeldPi / 180.0f;
    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    ChooseSplitMode(sSettings);
    int32_t n = ComputeRadialSegments(0.0f);
    // The split mode has to be chosen before this test, as it decides whether the segment count is
    // adjusted.
    if (m_nSplitMode == 2)
        n = ApplySplitCount(n, sSettings);
    n = std::max(n, 2);
    rWeld.m_vOuter.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vOuterExtras.assign(static_cast<size_t>(n), SSkinVertexExtra());
    rWeld.m_vMiddle.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vInner.assign(static_cast<size_t>(n), SSkinVertex());

    const float fr = GetValueFloat(eFlaresRadius);
    const bool bFlares = fr > 0.0f && GetValueFloat(eFlaresHeight) != 0.0f;
    CGradientNoise cNoise = MakeRingNoise(bFlares ? GetValueInt(eFlaresSeed) : 1337);
    const float ns = GetValueFloat(eFlaresNoiseScale);
    const float fFlareAngle = GetValueFloat(eFlaresAngle);
    const float fUpper = GetValueFloat(eWeldingSpreadUpper);
    const float fLower = GetValueFloat(eWeldingSpreadLower);
    const float fSquashRotate = GetValueFloat(eSquashRotate) * 180.0f;

    bool bFailed = false;
    for (int32_t k = 0; k < n && !bFailed; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(n - 1);
        float f = 1.0f;
        if (bFlares)
        {
            // The noise is read along a circle, so t = 0 and t = 1 land on the same spot and the
            // flared ring closes without a step.
            const float phi = 2.0f * c_fHandWeldPi * (t + fFlareAngle);
            f = 1.0f + 0.9f * cNoise.GetNoise2D(std::cos(phi) * ns * 1.4f, std::sin(phi) * ns * 1.4f) * fr;
        }
        const float c = std::cos(2.0f * c_fHandWeldPi * t + fTheta0);
        // The cube concentrates the widening around the two extremes: a cosine of 0.5 with an
        // upper spread of 0.8 widens by 0.1. Negative cosines take the lower spread.
        const float fStretch = std::fabs(c) * std::fabs(c) * std::fabs(c) * (c < 0.0f ? fLower : fUpper);
        EyeMatrix3 Fk = F0;
        Fk.RotateZ(360.0f * t + fSquashRotate);
        const EyeVec3 r0 = Fk.GetRow(0);
        const struct
        {
            float fRadius;
            SSkinVertex* pVertex;
            SSkinVertexExtra* pExtra;
        } aRings[3] = {{(1.0f + fStretch) * f * ro, &rWeld.m_vOuter[static_cast<size_t>(k)],
                        &rWeld.m_vOuterExtras[static_cast<size_t>(k)]},
                       {f * rm, &rWeld.m_vMiddle[static_cast<size_t>(k)], nullptr},
                       {f * ri, &rWeld.m_vInner[static_cast<size_t>(k)], nullptr}};
        for (const auto& rRing : aRings)
        {
            SSkinVertexExtra sScratch;
            EyeVec3 vHit;
            const EyeVec3 vOrigin = C + r0 * rRing.fRadius + Z0 * e;
            // A hit far from C lies on some other part of the surface and counts as a miss. With e
            // = 0.4 and ro = 3 the limit is 3.4.
            if (!Cast(vOrigin, rRing.pVertex, rRing.pExtra != nullptr ? rRing.pExtra : &sScratch, vHit) ||
                (vHit - C).Length() > e + ro)
            {
                bFailed = true;
                break;
            }
        }
    }
    if (bFailed)
    {
        // The start was lifted before the rings were cast, so it must be restored once the weld is
        // dropped.
        m_vecStart = rWeld.m_vSavedStart;
        Fail();
    }
}
