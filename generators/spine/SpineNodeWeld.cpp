// The weld of a spine tube into its parent's surface and the junction of a forked spine: the web
// between the arms, the junction points, the arms' first rings shaped into the web and the zip of the
// three tubes.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fWeldPi = 3.14159265f;

// A zero vector comes back unchanged instead of being normalized.
EyeVec3 WeldUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

template <class T> T Mix(const T& a, const T& b, float t)
{
    return a + (b - a) * t;
}

// One ray against the parent's surface: a hit farther than fLimit from the origin counts as a miss;
// rnKind 1 or 2 for the left or right arm of a forked spine parent, 0 otherwise. A spine parent searches
// near the child's place, which it wrote into the child's attachment record while placing it. Every
// other kind answers through its own full surface query: the root's ground with its own normal and
// axes, a target with its parent's answer.
bool QuerySurface(CNode* pParent, const EyeVec3& vOrigin, const EyeVec3& vDirection, float fLimit,
                  SSkinVertex& rVertex, SSkinVertexExtra& rExtra, int32_t& rnKind, const SSpineAttachInfo* pInfo)
{
    if (const CSpineNode* pSpine = dynamic_cast<const CSpineNode*>(pParent))
    {
        // The limit only bounds the search near the child's place; the nearest hit may lie farther.
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        int32_t nKind = 0;
        // The distance test is written as a negated "<=", so a NaN distance counts as a miss as
        // well. On a miss rVertex and rExtra keep what they held.
        if (!pSpine->IntersectSurface(vOrigin, vDirection, sVertex, sExtra, fLimit, pInfo, nKind) ||
            !((sVertex.m_vPosition - vOrigin).Length() <= fLimit))
        {
            rnKind = 0;
            return false;
        }
        rVertex = sVertex;
        rExtra = sExtra;
        rnKind = nKind;
        return true;
    }
    rnKind = 0;
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    if (!pParent->IntersectRay(vOrigin, vDirection, sVertex, sExtra, fLimit, -1, 0.0f) ||
        !((sVertex.m_vPosition - vOrigin).Length() <= fLimit))
        return false;
    rVertex = sVertex;
    rExtra = sExtra;
    return true;
}

// The point of the line through vOrigin along vDirection closest to the point.
EyeVec3 ClosestOnLine(const EyeVec3& vPoint, const EyeVec3& vOrigin, const EyeVec3& vDirection)
{
    // Dividing by the squared length lets vDirection have any length. For the point (3,4,0),
    // origin 0 and direction (2,0,0) the factor is 6 / 4 = 1.5, which gives (3,0,0). The factor is
    // not clamped, so the result may lie behind the origin.
    const float fLength = vDirection.LengthSquared();
    if (fLength == 0.0f)
        return vOrigin;
    return vOrigin + vDirection * ((vPoint - vOrigin).Dot(vDirection) / fLength);
}
} // namespace

// Samples ring nRing of part 0, whichever ring that is, at a fraction of the way round. On a
// missing skin, a bad ring index or an empty ring the outputs stay untouched, so callers pass in
// freshly constructed ones. Fields not listed at the end, such as the LOD position, are not
// written either.
void CSpineNode::SampleBaseRing(const SSpineLod& rLevel, float fFraction, int32_t nRing, SSkinVertex& rVertex,
                                SSkinVertexExtra& rExtra) const
{
    const SSpinePart& rPart = *rLevel.m_apParts[0];
    if (rPart.m_pBranchSkin == nullptr || nRing < 0 || static_cast<size_t>(nRing) >= rPart.m_vPoints.size())
        return;
    const SSpinePoint& rPoint = rPart.m_vPoints[static_cast<size_t>(nRing)];
    const int32_t n = rPoint.m_nRingCount;
    if (n <= 0)
        return;
    // A fraction instead of an index lets rings of different vertex counts be matched. In a ring
    // of 9, fraction 0.3 gives x = 2.4, which mixes vertices 2 and 3 with f = 0.4; fraction 1
    // clamps both indices to 8.
    const float x = static_cast<float>(n - 1) * fFraction;
    const int32_t i0 = std::clamp(EyeTruncToInt(x), 0, n - 1);
    const int32_t i1 = std::min(i0 + 1, n - 1);
    const float f = x - static_cast<float>(i0);
    const SSkinVertex& a = rPart.m_pBranchSkin->m_pVertices[rPoint.m_nRingStart + i0];
    const SSkinVertex& b = rPart.m_pBranchSkin->m_pVertices[rPoint.m_nRingStart + i1];
    const SSkinVertexExtra& ea = rPart.m_pBranchSkin->m_pVertexExtras[rPoint.m_nRingStart + i0];
    const SSkinVertexExtra& eb = rPart.m_pBranchSkin->m_pVertexExtras[rPoint.m_nRingStart + i1];
    rVertex.m_vPosition = Mix(a.m_vPosition, b.m_vPosition, f);
    // The frame vectors are mixed linearly and not normalized again.
    rVertex.m_vNormal = Mix(a.m_vNormal, b.m_vNormal, f);
    rVertex.m_vBinormal = Mix(a.m_vBinormal, b.m_vBinormal, f);
    rVertex.m_vTangent = Mix(a.m_vTangent, b.m_vTangent, f);
    rVertex.m_vTexCoords = Mix(a.m_vTexCoords, b.m_vTexCoords, f);
    rVertex.m_vWindExtraXY = Mix(a.m_vWindExtraXY, b.m_vWindExtraXY, f);
    rVertex.m_fWindExtraZ = Mix(a.m_fWindExtraZ, b.m_fWindExtraZ, f);
    rExtra.m_vTexCoords2 = Mix(ea.m_vTexCoords2, eb.m_vTexCoords2, f);
    rExtra.m_vSpineRange = Mix(ea.m_vSpineRange, eb.m_vSpineRange, f);
}

// Looks for a ring of the tube from which every ray toward the base ring meets the parent, then
// moves the base ring onto those hits and reshapes the rings in between. After that come the
// texture pull, the blend weights and the removal of points inside the parent. The skin is not
// modified until a ring has passed, so a failed weld leaves the tube as it was.
void CSpineNode::WeldToParent(SSpineLod& rLevel, float /*fLodPosition*/)
{
    const bool bGrowthFriendly = GetValueChoice(eWeldingStyle) >= 1;
    CNode* pParent = GetParentNode();
    SSpinePart& rPart = *rLevel.m_apParts[0];
    std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    auto Fail = [&]()
    {
        // Both the node's own flag and the level's bit 8 are cleared, so they agree after a
        // failure. Only the classic style reports it with a message.
        m_bWelding = false;
        rLevel.m_uFlags &= static_cast<uint8_t>(~8u);
        if (!bGrowthFriendly)
            AddMessage(c_nMessageFailedWeld);
    };
    if (pParent == nullptr)
    {
        if (!bGrowthFriendly)
            Fail();
        return;
    }
    // The first ring to shoot from. The growth-friendly style tries this ring alone and refuses
    // ring 0, because that is the ring being welded.
    const int32_t nFirst = rLevel.m_nWeldPointCount;
    if (rPart.m_pBranchSkin == nullptr || vPoints.empty() || nFirst >= static_cast<int32_t>(vPoints.size()) ||
        (bGrowthFriendly && nFirst == 0))
    {
        Fail();
        return;
    }
    CSkin& rSkin = *rPart.m_pBranchSkin;
    const int32_t N = vPoints[0].m_nRingCount;
    SSkinVertex* pBase = rSkin.m_pVertices + vPoints[0].m_nRingStart;
    SSkinVertexExtra* pBaseExtras = rSkin.m_pVertexExtras + vPoints[0].m_nRingStart;
    // One hit per base vertex, kept apart from the skin because a ring can fail halfway through
    // its rays. Each call of TestRing starts filling them again from the front.
    std::vector<SSkinVertex> vHits(static_cast<size_t>(N));
    std::vector<SSkinVertexExtra> vHitExtras(static_cast<size_t>(N));
    // Where the parent placed this node, when the parent wrote it into the attachment record.
    SSpineAttachInfo sPlace;
    const SSpineAttachInfo* pInfo = nullptr;
    // Only a spine parent takes this record as a hint; for any other parent, or without a record,
    // pInfo stays null.
    if (m_pWeldAttachment != nullptr && dynamic_cast<CSpineNode*>(pParent) != nullptr)
    {
        sPlace.m_uiPart = static_cast<uint32_t>(m_pWeldAttachment->m_nPart);
        sPlace.m_uiPoint = static_cast<uint32_t>(m_pWeldAttachment->m_nIndex);
        sPlace.m_fDistance = m_pWeldAttachment->m_fDistance;
        pInfo = &sPlace;
    }
    bool bLeft = false;
    bool bRight = false;

    auto TestRing = [&](int32_t i)
    {
        // Reset for each ring, so that arms touched by a rejected ring don't count for the one
        // finally chosen.
        bLeft = false;
        bRight = false;
        for (int32_t k = 0; k < N; ++k)
        {
            SSkinVertex sOrigin;
            SSkinVertexExtra sOriginExtra;
            // The origin is sampled by fraction because ring i may have another vertex count than
            // the base. With N = 5, vertex 2 starts from fraction 0.5 of ring i.
            SampleBaseRing(rLevel, N > 1 ? static_cast<float>(k) / static_cast<float>(N - 1) : 0.0f, i,
                           sOrigin, sOriginExtra);
            const EyeVec3 vToward = pBase[k].m_vPosition - sOrigin.m_vPosition;
            const float L = vToward.Length();
            SSkinVertex sHit;
            SSkinVertexExtra sHitExtra;
            int32_t nKind = 0;
            // The limit lets the ray pass the base vertex by as much again as its distance from
            // the origin: with L = 0.3, hits up to 0.6 count. One miss rejects the whole ring.
            if (!QuerySurface(pParent, sOrigin.m_vPosition, WeldUnit(vToward), 2.0f * L, sHit, sHitExtra,
                              nKind, pInfo))
                return false;
            SSkinVertex& rOut = vHits[static_cast<size_t>(k)];
            SSkinVertexExtra& rOutExtra = vHitExtras[static_cast<size_t>(k)];
            rOut = SSkinVertex();
            rOutExtra = SSkinVertexExtra();
            rOut.m_vPosition = sHit.m_vPosition;
            rOut.m_vLodPosition = sHit.m_vPosition;
            // The texture coordinates stay those of the tube; position, frame and wind values come
            // from the parent's surface.
            rOut.m_vTexCoords = pBase[k].m_vTexCoords;
            rOut.m_fLodDataW = 0.0f;
            rOut.m_fBinormalW = 0.0f;
            rOut.m_vNormal = sHit.m_vNormal;
            rOut.m_vBinormal = sHit.m_vBinormal;
            rOut.m_vTangent = sHit.m_vTangent;
            rOut.m_vWindExtraXY = sHit.m_vWindExtraXY;
            rOut.m_fWindExtraZ = sHit.m_fWindExtraZ;
            rOutExtra.m_vAmbientOcclusion = sHitExtra.m_vAmbientOcclusion;
            // The parent's texture range travels with the hit because the seam test further down
            // measures against it.
            rOutExtra.m_vSpineRange = sHitExtra.m_vSpineRange;
            // Only the growth-friendly style carries the parent's texture coordinates over as the
            // side pair; the classic style keeps the default pair.
            if (bGrowthFriendly)
                rOutExtra.m_vTexCoords2 = sHit.m_vTexCoords;
            bLeft = bLeft || nKind == 1;
            bRight = bRight || nKind == 2;
        }
        return true;
    };

    int32_t e = -1;
    if (bGrowthFriendly)
    {
        if (TestRing(nFirst))
            e = nFirst;
    }
    else
        for (int32_t i = nFirst; i < static_cast<int32_t>(vPoints.size()); ++i)
        {
            if (TestRing(i))
            {
                e = i;
                break;
            }
            // Checked after the test, so the first ring past the limit still gets its try. With a
            // weld length of 1 and rings at 1.8, 2.3 and 2.9, the ring at 2.3 is tested and the
            // one at 2.9 is not.
            if (vPoints[static_cast<size_t>(i)].m_fDistance > 2.0f * m_fWeldLength)
                break;
        }
    if (e < 0)
    {
        Fail();
        return;
    }

    // Marks a base that touches both arms of a forked parent, or a parent with another branch
    // material. It matters only for blend style 0 below.
    bool bBlend = bLeft && bRight;
    if (const CSpineNode* pSpineParent = dynamic_cast<const CSpineNode*>(pParent))
        if (pSpineParent->m_nBranchMaterial != m_nBranchMaterial)
            bBlend = true;
    for (int32_t k = 0; k < N; ++k)
    {
        // Copied field by field, so whatever else the base vertex holds survives the weld.
        const SSkinVertex& rHit = vHits[static_cast<size_t>(k)];
        SSkinVertex& rVertex = pBase[k];
        rVertex.m_vPosition = rHit.m_vPosition;
        rVertex.m_vLodPosition = rHit.m_vLodPosition;
        rVertex.m_vTexCoords = rHit.m_vTexCoords;
        rVertex.m_fLodDataW = rHit.m_fLodDataW;
        rVertex.m_fBinormalW = rHit.m_fBinormalW;
        rVertex.m_vNormal = rHit.m_vNormal;
        rVertex.m_vBinormal = rHit.m_vBinormal;
        rVertex.m_vTangent = rHit.m_vTangent;
        rVertex.m_vWindExtraXY = rHit.m_vWindExtraXY;
        rVertex.m_fWindExtraZ = rHit.m_fWindExtraZ;
        pBaseExtras[k].m_vTexCoords2 = vHitExtras[static_cast<size_t>(k)].m_vTexCoords2;
        pBaseExtras[k].m_vAmbientOcclusion = vHitExtras[static_cast<size_t>(k)].m_vAmbientOcclusion;
        pBaseExtras[k].m_vSpineRange = vHitExtras[static_cast<size_t>(k)].m_vSpineRange;
        // The hits can lie outside the box computed for the unwelded tube.
        GrowBounds(rVertex.m_vPosition);
    }
    // The parent's texture seam: unwrap the pairs on the low side by one range.
    bool bHigh = false;
    bool bLow = false;
    for (int32_t k = 0; k < N; ++k)
    {
        const EyeVec2& r = pBaseExtras[k].m_vSpineRange;
        const float u = pBaseExtras[k].m_vTexCoords2.x;
        bHigh = bHigh || u > r.x + 0.85f * (r.y - r.x);
        bLow = bLow || u < r.x + 0.15f * (r.y - r.x);
    }
    // Vertices in both the top and the bottom 15 percent mean that the ring straddles the seam.
    // With a range of 0 to 1, values of 0.95 and 0.05 become 0.95 and 1.05, so interpolation
    // crosses the seam directly instead of running back over the whole texture.
    if (bHigh && bLow)
        for (int32_t k = 0; k < N; ++k)
        {
            const EyeVec2& r = pBaseExtras[k].m_vSpineRange;
            if (pBaseExtras[k].m_vTexCoords2.x < r.x + 0.5f * (r.y - r.x))
                pBaseExtras[k].m_vTexCoords2.x += r.y - r.x;
        }
    // Built after the unwrap, since a centre of unshifted pairs would fall in the middle of the
    // texture range. The box centre, unlike an average, does not lean toward crowded vertices.
    EyeBounds cRingBox;
    EyeBounds cPairBox;
    for (int32_t k = 0; k < N; ++k)
    {
        cRingBox.Include(pBase[k].m_vPosition);
        cPairBox.Include(EyeVec3(pBaseExtras[k].m_vTexCoords2.x, pBaseExtras[k].m_vTexCoords2.y, 0.0f));
    }
    const EyeVec3 C = cRingBox.IsValid() ? cRingBox.GetCenter() : EyeVec3();
    const EyeVec3 T3 = cPairBox.IsValid() ? cPairBox.GetCenter() : EyeVec3();
    const EyeVec2 T(T3.x, T3.y);

    // Rings between the base and the target ring.
    const EyeVec3 vAxis = vPoints[static_cast<size_t>(e)].m_mOrientation.GetRow(2) * -1.0f;
    // Rings 0 and e stay fixed because every ring in between is derived from them. With e = 4,
    // ring 1 uses t = 0.25; with e = 1 there is nothing to reshape.
    for (int32_t j = 1; j < e; ++j)
    {
        const SSpinePoint& rPoint = vPoints[static_cast<size_t>(j)];
        const float t = static_cast<float>(j) / static_cast<float>(e);
        const float w = GetCurveValue(bGrowthFriendly ? eWeldingRatio : eWeldingDistance, t);
        for (int32_t m = 0; m < rPoint.m_nRingCount; ++m)
        {
            const float f = rPoint.m_nRingCount > 1
                                ? static_cast<float>(m) / static_cast<float>(rPoint.m_nRingCount - 1)
                                : 0.0f;
            SSkinVertex sB;
            SSkinVertex sG;
            SSkinVertexExtra sExtra;
            SampleBaseRing(rLevel, f, 0, sB, sExtra);
            SampleBaseRing(rLevel, f, e, sG, sExtra);
            const EyeVec3 P = Mix(sB.m_vPosition, sG.m_vPosition, t);
            // Q lies on the straight extension of the tube back from the matching vertex of ring
            // e, and P on the direct line from base to ring e. A curve value of 0 therefore keeps
            // the tube's straight wall, and 1 gives a straight flare to the base.
            const EyeVec3 Q = ClosestOnLine(P, sG.m_vPosition, vAxis);
            SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + m];
            rVertex.m_vPosition = Q + (P - Q) * w;
            rVertex.m_vLodPosition = rVertex.m_vPosition;
        }
    }
    // Texture pull toward the centre of the parent's texture pairs.
    if (!bLeft)
    {
        const float p = GetValueFloat(eWeldingTexturePull);
        const float fOffset = GetValueFloat(eWeldingBlendOffset);
        for (size_t j = 1; j < vPoints.size(); ++j)
        {
            const SSpinePoint& rPoint = vPoints[j];
            for (int32_t m = 0; m < rPoint.m_nRingCount; ++m)
            {
                const float f = rPoint.m_nRingCount > 1
                                    ? static_cast<float>(m) / static_cast<float>(rPoint.m_nRingCount - 1)
                                    : 0.0f;
                SSkinVertex sB;
                SSkinVertexExtra sBExtra;
                SampleBaseRing(rLevel, f, 0, sB, sBExtra);
                SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + m];
                SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[rPoint.m_nRingStart + m];
                const float fSpread = (sB.m_vPosition - C).Length();
                // Measures the way from the base vertex in units of that vertex's distance to the
                // ring's centre. With p = 0.5, a vertex 0.4 away from a base vertex that is 0.2
                // off centre gets s = 0.4 * 0.5 / 0.2 = 1, so its pair lands on T. s is not
                // clamped, so farther vertices go past T. A pull of 1 keeps the base pair all
                // along the tube.
                const float s = fSpread == 0.0f
                                    ? 0.0f
                                    : (rVertex.m_vPosition - sB.m_vPosition).Length() * (1.0f - p) / fSpread;
                rExtra.m_vTexCoords2 = sBExtra.m_vTexCoords2 + (T - sBExtra.m_vTexCoords2) * s;
                // The weight grows with the same s: s = 0.2 with no offset gives 0.5. The base
                // ring keeps the 0 set in TestRing, because this loop starts at ring 1.
                rVertex.m_fLodDataW = s * 2.5f * (1.0f - fOffset);
            }
        }
    }
    // Style 2 sets every weight to 1. Style 0 does so only for a parent that is not a spine or
    // when bBlend is set. Other styles keep the weights computed above, so this has to come after
    // the texture pull.
    const int32_t nBlendStyle = GetValueChoice(eWeldingBlendStyle);
    if (nBlendStyle == 2 || (nBlendStyle == 0 && (dynamic_cast<CSpineNode*>(pParent) == nullptr || bBlend)))
        for (const SSpinePoint& rPoint : vPoints)
            for (int32_t m = 0; m < rPoint.m_nRingCount; ++m)
                rSkin.m_pVertices[rPoint.m_nRingStart + m].m_fLodDataW = 1.0f;

    // Points inside the parent are dropped once "Segments:Weld" points are kept; the rest are centred.
    const int32_t K = GetValueInt(eSegmentsWeld);
    int32_t nKept = 0;
    // There is no increment in the header: an erase brings the next point to index j, and e
    // shrinks with it. The last point of the tube is not visited, so at least one point remains.
    for (int32_t j = 0; j < e && j + 1 < static_cast<int32_t>(vPoints.size());)
    {
        SSpinePoint& rPoint = vPoints[static_cast<size_t>(j)];
        // m_fDistance is still the value from before the weld, because only kept points have it
        // rewritten. With K = 2, a parent radius of 0.5 and distances 0, 0.1, 0.2, 0.3 and 0.6,
        // the points at 0.2 and 0.3 go. A negative radius disables the removal.
        if (j > 0 && m_fParentRadius >= 0.0f && m_fParentRadius > rPoint.m_fDistance && nKept >= K)
        {
            // Frond indices at or behind the erased point move down by one with the points. The
            // test against 0 keeps the unsigned values from wrapping round.
            if (rPart.m_uiFrondStart >= static_cast<uint32_t>(j) && rPart.m_uiFrondStart > 0)
                --rPart.m_uiFrondStart;
            if (rPart.m_uiFrondEnd >= static_cast<uint32_t>(j) && rPart.m_uiFrondEnd > 0)
                --rPart.m_uiFrondEnd;
            // The vertices are blanked but stay in the skin, so the ring starts of the remaining
            // points still hold.
            for (int32_t m = 0; m < rPoint.m_nRingCount; ++m)
                rSkin.m_pVertices[rPoint.m_nRingStart + m] = SSkinVertex();
            vPoints.erase(vPoints.begin() + j);
            --e;
            continue;
        }
        EyeVec3 vCentre;
        // Leaves out the last vertex, which closes the ring on the first and would count that
        // place twice: a ring of 9 averages 8. The minimum of 1 avoids a division by zero.
        const int32_t nDistinct = std::max(1, rPoint.m_nRingCount - 1);
        for (int32_t m = 0; m < nDistinct; ++m)
            vCentre += rSkin.m_pVertices[rPoint.m_nRingStart + m].m_vPosition;
        rPoint.m_vPosition = vCentre * (1.0f / static_cast<float>(nDistinct));
        // Distance and percentage follow the new centre, measured straight from the spine's start
        // and not along the curve.
        rPoint.m_fDistance = (rPoint.m_vPosition - m_vecStart).Length();
        rPoint.m_fPercent = m_fSpineLength != 0.0f ? rPoint.m_fDistance / m_fSpineLength : 0.0f;
        ++nKept;
        ++j;
    }
    if (m_bWelding)
        rLevel.m_uFlags |= 8u;
    else
        rLevel.m_uFlags &= static_cast<uint8_t>(~8u);
}

// ---- Junction of a forked spine ---------------------------------------------------------------------------

void CSpineNode::AverageVertexFrames(SSkinVertex& rA, SSkinVertex& rB)
{
    // Both vertices receive the same unit vector. Two vectors that cancel out have no common
    // direction, so each keeps its own. The three axes are averaged separately, so they need not
    // stay exactly perpendicular.
    auto Average = [](EyeVec3& a, EyeVec3& b)
    {
        const EyeVec3 v = a + b;
        if (v.Length() == 0.0f)
            return;
        a = v.Normalized();
        b = a;
    };
    Average(rA.m_vNormal, rB.m_vNormal);
    Average(rA.m_vBinormal, rB.m_vBinormal);
    Average(rA.m_vTangent, rB.m_vTangent);
}

// Eases the main tube's last ring toward the fork by pulling its vertices to the midpoint between
// the ring before it and the second ring of the arm on their side. StitchBifurcation copies this
// ring onto the arms, so the pull has to happen before it to reach them.
void CSpineNode::BlendBifurcationWeb(SSpineLod& rLevel)
{
    SSpinePart& rMain = *rLevel.m_apParts[0];
    SSpinePart& rLeft = *rLevel.m_apParts[1];
    SSpinePart& rRight = *rLevel.m_apParts[2];
    if (rMain.m_vPoints.size() < 2 || rLeft.m_vPoints.size() < 2 || rRight.m_vPoints.size() < 2)
        return;
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const SSpinePoint& rBefore = rMain.m_vPoints[rMain.m_vPoints.size() - 2];
    const int32_t n = rLast.m_nRingCount;
    const int32_t h = n / 2;
    const float fSpread = GetValueFloat(eWebSpread);
    for (int32_t i = 1; i + 1 < n; ++i)
    {
        // Vertex h, like the two ends of the ring, belongs to both arms and stays in place.
        if (i == h || i >= rBefore.m_nRingCount)
            continue;
        const EyeVec3 P = rMain.m_pBranchSkin->m_pVertices[rBefore.m_nRingStart + i].m_vPosition;
        // The lower half of the ring faces the right arm and the upper half the left, the same
        // split that StitchBifurcation uses.
        const SSpinePart& rArm = i < h ? rRight : rLeft;
        const SSpinePoint& rSecond = rArm.m_vPoints[1];
        if (i >= rSecond.m_nRingCount)
            continue;
        const EyeVec3 Q = rArm.m_pBranchSkin->m_pVertices[rSecond.m_nRingStart + i].m_vPosition;
        // The sine is zero at the shared vertices and peaks midway between them. In a ring of 9,
        // vertex 2 has sine 1; with an arm dot of 0.5 and a spread of 0.5 it moves a quarter of
        // the way. An arm dot of 1 moves nothing.
        const float f =
            std::fabs(std::sin(static_cast<float>(i) / static_cast<float>(n - 1) * 2.0f * c_fWeldPi)) *
            (1.0f - m_afArmDot[0]) * fSpread;
        EyeVec3& rVertex = rMain.m_pBranchSkin->m_pVertices[rLast.m_nRingStart + i].m_vPosition;
        rVertex = rVertex + ((P + Q) * 0.5f - rVertex) * f;
    }
}

// Finds the line toward which both arm webs bend. ShapeLeftArmWeb and ShapeRightArmWeb read the
// two points stored here, so this has to run before them.
void CSpineNode::ComputeJunctionPoints(SSpineLod& rLevel)
{
    const EyeVec3 O = rLevel.m_vBifurcationPoint;
    const EyeVec3 D = rLevel.m_vBifurcationDirection;
    auto Closest = [&](const SSpinePart& rArm)
    {
        // An arm without a second ring or a skin answers with the bifurcation point itself.
        EyeVec3 vBest = O;
        float fBest = FLT_MAX;
        if (rArm.m_vPoints.size() < 2 || rArm.m_pBranchSkin == nullptr)
            return vBest;
        const SSpinePoint& rSecond = rArm.m_vPoints[1];
        for (int32_t k = 0; k < rSecond.m_nRingCount; ++k)
        {
            const EyeVec3 v = rArm.m_pBranchSkin->m_pVertices[rSecond.m_nRingStart + k].m_vPosition;
            // Keeps the projection on the line, not the ring vertex, so the result lies on the
            // bifurcation line. On equal distances the first vertex wins.
            const EyeVec3 vProjection = ClosestOnLine(v, O, D);
            const float fDistance = (v - vProjection).Length();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                vBest = vProjection;
            }
        }
        return vBest;
    };
    const EyeVec3 M = (Closest(*rLevel.m_apParts[1]) + Closest(*rLevel.m_apParts[2])) * 0.5f;
    const SSpinePart& rMain = *rLevel.m_apParts[0];
    if (rMain.m_vPoints.empty())
        return;
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const SSkinVertex* pRing = rMain.m_pBranchSkin->m_pVertices + rLast.m_nRingStart;
    // H runs across the main tube's last ring from vertex 0 to the one opposite. With these at x =
    // -1 and x = 1 and M at (0,0,3), the junction points are (-2,0,3) and (2,0,3).
    const EyeVec3 H = pRing[rLast.m_nRingCount / 2].m_vPosition - pRing[0].m_vPosition;
    rLevel.m_vJunctionA = M - H;
    rLevel.m_vJunctionB = M + H;
}

namespace
{
float Sigmoid(float x)
{
    // Steepens the range 0 to 1 around its middle: 0.5 stays 0.5, while 0 and 1 map to about
    // 0.0025 and 0.9975, not exactly to the ends.
    return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f)));
}

// Moves a first-ring vertex V toward the web point N, its texture coordinates following along U -> V.
void PlaceWebVertex(SSkinVertex& rV, const SSkinVertex& rU, const EyeVec3& N)
{
    // The span is taken before V moves, since it is the scale for the texture coordinates. If U
    // and V coincide there is no scale, and V stays where it is.
    const float fSpan = (rV.m_vPosition - rU.m_vPosition).Length();
    if (fSpan == 0.0f)
        return;
    // Only the distance from U counts, not the direction. With a span of 2 and N at distance 1,
    // coordinates of 0.4 at U and 0.8 at V give 0.6.
    rV.m_vTexCoords =
        rU.m_vTexCoords + (rV.m_vTexCoords - rU.m_vTexCoords) * ((N - rU.m_vPosition).Length() / fSpan);
    rV.m_vPosition = N;
}
} // namespace

// Lays the inner half of the left arm's first ring, vertices 1 to m - 1, as an arc across the main
// tube's last ring, bent toward the line through the junction points. The arm's second ring is
// only read, as the anchor for the texture coordinates. StitchBifurcation later joins this arc
// with the right arm's.
void CSpineNode::ShapeLeftArmWeb(SSpineLod& rLevel)
{
    SSpinePart& rMain = *rLevel.m_apParts[0];
    SSpinePart& rLeft = *rLevel.m_apParts[1];
    if (rMain.m_vPoints.empty() || rLeft.m_vPoints.size() < 2)
        return;
    const float T = GetValueFloat(eWebThickness);
    const float W = GetValueFloat(eWebAngle);
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const SSkinVertex* pR0 = rMain.m_pBranchSkin->m_pVertices + rLast.m_nRingStart;
    SSkinVertex* pL1 = rLeft.m_pBranchSkin->m_pVertices + rLeft.m_vPoints[0].m_nRingStart;
    const SSkinVertex* pL2 = rLeft.m_pBranchSkin->m_pVertices + rLeft.m_vPoints[1].m_nRingStart;
    // Below 2 there is no vertex between the ends; m also indexes the main ring, so it has to lie
    // inside it.
    const int32_t m = rLeft.m_vPoints[0].m_nRingCount / 2;
    if (m < 2 || m >= rLast.m_nRingCount)
        return;
    // The highest sine that a vertex actually reaches. With m = 3 both inner vertices have 0.866;
    // dividing by it gives them the full web angle instead of 87 percent of it.
    float E = 0.0f;
    for (int32_t j = 1; j < m; ++j)
        E = std::max(E, std::sin(static_cast<float>(j) / static_cast<float>(m) * c_fWeldPi));
    if (E == 0.0f)
        return;
    const EyeVec3 vAB = rLevel.m_vJunctionB - rLevel.m_vJunctionA;
    for (int32_t j = 1; j < m; ++j)
    {
        const float g = static_cast<float>(j) / static_cast<float>(m);
        // Thickness 0 spaces the vertices evenly and 1 follows the sigmoid, which crowds them
        // toward the ends. For g = 0.25 and T = 0.5 this gives about 0.149.
        const float l = (1.0f - T) * (g - Sigmoid(g)) + Sigmoid(g);
        const EyeVec3 P = pR0[0].m_vPosition + (pR0[m].m_vPosition - pR0[0].m_vPosition) * l;
        const EyeVec3 Pp = ClosestOnLine(P, rLevel.m_vJunctionA, vAB);
        // With W = 0 the vertex stays on the straight chord; with W = 1 the vertex of highest sine
        // reaches the junction line.
        const EyeVec3 N = P + (Pp - P) * (W * std::sin(g * c_fWeldPi) / E);
        PlaceWebVertex(pL1[j], pL2[j], N);
    }
}

// The counterpart of ShapeLeftArmWeb on the upper half of the right arm's first ring. It walks the
// chord the other way, from the opposite vertex c back to vertex 0, because the right arm's vertex
// n - 1 - i faces the left arm's vertex i. With matching ring counts both arcs follow the same
// course, so a change to one formula belongs in the other too.
void CSpineNode::ShapeRightArmWeb(SSpineLod& rLevel)
{
    SSpinePart& rMain = *rLevel.m_apParts[0];
    SSpinePart& rRight = *rLevel.m_apParts[2];
    if (rMain.m_vPoints.empty() || rRight.m_vPoints.size() < 2)
        return;
    const float T = GetValueFloat(eWebThickness);
    const float W = GetValueFloat(eWebAngle);
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const SSkinVertex* pR0 = rMain.m_pBranchSkin->m_pVertices + rLast.m_nRingStart;
    SSkinVertex* pQ1 = rRight.m_pBranchSkin->m_pVertices + rRight.m_vPoints[0].m_nRingStart;
    const SSkinVertex* pQ2 = rRight.m_pBranchSkin->m_pVertices + rRight.m_vPoints[1].m_nRingStart;
    const int32_t nCount = rRight.m_vPoints[0].m_nRingCount;
    const int32_t c = nCount / 2;
    // The number of steps from c to the closing vertex: a ring of 9 has c = 4 and F = 4, so
    // vertices 5 to 7 are shaped. The second ring is read at the same indices and must not be
    // shorter.
    const int32_t F = nCount - c - 1;
    if (F < 2 || c >= rLast.m_nRingCount || nCount > rRight.m_vPoints[1].m_nRingCount)
        return;
    float E = 0.0f;
    for (int32_t g = 1; g < F; ++g)
        E = std::max(E, std::sin(static_cast<float>(g) / static_cast<float>(F) * c_fWeldPi));
    if (E == 0.0f)
        return;
    const EyeVec3 vAB = rLevel.m_vJunctionB - rLevel.m_vJunctionA;
    int32_t m = 1;
    for (int32_t i = c + 1; i <= nCount - 2; ++i, ++m)
    {
        const float x = static_cast<float>(m) / static_cast<float>(F);
        const float l = (1.0f - T) * (x - Sigmoid(x)) + Sigmoid(x);
        const EyeVec3 P = pR0[c].m_vPosition + (pR0[0].m_vPosition - pR0[c].m_vPosition) * l;
        const EyeVec3 Pp = ClosestOnLine(P, rLevel.m_vJunctionA, vAB);
        const EyeVec3 N = P + (Pp - P) * (W * std::sin(x * c_fWeldPi) / E);
        PlaceWebVertex(pQ1[i], pQ2[i], N);
    }
}

// Zips the three tubes together after the web is shaped: each arm takes over its half of the main
// tube's last ring, and the free halves of the arms are joined to each other. All checks come
// before the first write, so a refused fork keeps its rings unjoined but intact.
void CSpineNode::StitchBifurcation(SSpineLod& rLevel)
{
    SSpinePart& rMain = *rLevel.m_apParts[0];
    SSpinePart& rLeft = *rLevel.m_apParts[1];
    SSpinePart& rRight = *rLevel.m_apParts[2];
    if (rMain.m_vPoints.empty() || rLeft.m_vPoints.empty() || rRight.m_vPoints.empty() ||
        rMain.m_pBranchSkin == nullptr || rLeft.m_pBranchSkin == nullptr || rRight.m_pBranchSkin == nullptr)
        return;
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const int32_t n = rLast.m_nRingCount;
    if (rLeft.m_vPoints[0].m_nRingCount != rRight.m_vPoints[0].m_nRingCount ||
        rLeft.m_vPoints[0].m_nRingCount != n)
    {
        EyePrintf(g_pSysApp,
                  "<warning> node '%s' failed to complete bifurcation due to mismatched segment counts.\n",
                  GetName().c_str());
        return;
    }
    // n counts the closing vertex too, so an odd n means an even number of segments. Only then
    // does h lie exactly opposite vertex 0: for n = 9, four segments on either side.
    if (n % 2 == 0)
    {
        EyePrintf(g_pSysApp,
                  "<warning> node '%s' failed to complete bifurcation due to an odd segment count at the "
                  "bifurcation "
                  "spot.\n",
                  GetName().c_str());
        return;
    }
    const int32_t h = n / 2;
    SSkinVertex* R0 = rMain.m_pBranchSkin->m_pVertices + rLast.m_nRingStart;
    SSkinVertex* L1 = rLeft.m_pBranchSkin->m_pVertices + rLeft.m_vPoints[0].m_nRingStart;
    SSkinVertex* Q1 = rRight.m_pBranchSkin->m_pVertices + rRight.m_vPoints[0].m_nRingStart;
    auto CopyFrom = [&](SSkinVertex* pArm, int32_t k)
    {
        pArm[k].m_vPosition = R0[k].m_vPosition;
        pArm[k].m_vTexCoords = R0[k].m_vTexCoords;
        // The averaging writes to the main ring as well, so the shading matches on both sides of
        // the joint.
        AverageVertexFrames(pArm[k], R0[k]);
        // With branch LOD positions on, the joint's vertices collapse to the centre of the main
        // tube's last point.
        pArm[k].m_vLodPosition = m_bBranchLodPositions ? rLast.m_vPosition : pArm[k].m_vPosition;
    };
    // For n = 9 the left arm takes vertices 4 to 8 and 0, and the right arm 0 to 4 and 8. That
    // leaves 1 to 3 on the left and 5 to 7 on the right for the web.
    for (int32_t k = h; k < n; ++k)
        CopyFrom(L1, k);
    CopyFrom(L1, 0);
    CopyFrom(Q1, n - 1);
    for (int32_t k = 0; k <= h; ++k)
        CopyFrom(Q1, k);
    for (int32_t i = 1; i < h; ++i)
    {
        SSkinVertex& rA = L1[i];
        // The two arms run round the web in opposite directions, so the indices mirror: for n = 9
        // the pairs are 1 and 7, 2 and 6, 3 and 5.
        SSkinVertex& rB = Q1[n - 1 - i];
        const EyeVec3 vMid = (rA.m_vPosition + rB.m_vPosition) * 0.5f;
        rA.m_vPosition = vMid;
        rB.m_vPosition = vMid;
        // With branch LOD positions on, the web keeps the LOD positions it had before.
        if (!m_bBranchLodPositions)
        {
            rA.m_vLodPosition = vMid;
            rB.m_vLodPosition = vMid;
        }
        AverageVertexFrames(rA, rB);
    }
    auto CopyFrame = [](SSkinVertex& rTo, const SSkinVertex& rFrom)
    {
        rTo.m_vNormal = rFrom.m_vNormal;
        rTo.m_vBinormal = rFrom.m_vBinormal;
        rTo.m_vTangent = rFrom.m_vTangent;
    };
    // Vertices 0 and n - 1 of all three rings share one place, and averaging in pairs leaves their
    // frames different. One frame is settled here and then copied to the other five, so this has
    // to follow the averaging above.
    AverageVertexFrames(L1[0], R0[0]);
    CopyFrame(Q1[0], L1[0]);
    CopyFrame(L1[n - 1], R0[0]);
    CopyFrame(Q1[n - 1], R0[0]);
    CopyFrame(R0[n - 1], R0[0]);
    // Likewise for the opposite vertex, where the three rings meet with one vertex each.
    AverageVertexFrames(L1[h], R0[h]);
    CopyFrame(Q1[h], L1[h]);
}
