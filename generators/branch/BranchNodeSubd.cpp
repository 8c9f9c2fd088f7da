// The subdivision cage of a SubD branch: the quads of its level-0 skin with the texture seam folded
// shut, offered to its SubD children, which attach to a patch of quads under their base and join
// their first ring to the patch's boundary loop. Every taking and giving back of quads runs under the
// cage's lock, so sibling children computed on parallel threads never write the free flags at once.

#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
float CageAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * 57.2957795f;
}

EyeVec3 CageUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

// One-sided ray and triangle test: only rays leaving through the side that (b - a) x (c - a) faces,
// as a child growing out of its parent meets the cage; the signed distance is not limited.
bool CageRayTriangle(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& a, const EyeVec3& b,
                     const EyeVec3& c, EyeVec3& rvHit)
{
    const EyeVec3 e1 = b - a;
    const EyeVec3 e2 = c - a;
    const EyeVec3 p = vDirection.Cross(e2);
    const float fDet = e1.Dot(p);
    if (fDet >= -1e-12f)
        return false;
    const EyeVec3 t = vOrigin - a;
    const float u = t.Dot(p) / fDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const EyeVec3 q = t.Cross(e1);
    const float v = vDirection.Dot(q) / fDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    rvHit = a + e1 * u + e2 * v;
    return true;
}

EyeVec3 ProjectOntoPlane(const EyeVec3& v, const EyeVec3& vOrigin, const EyeVec3& vNormal)
{
    return v - vNormal * (v - vOrigin).Dot(vNormal);
}
} // namespace

float DistanceToSegment(const EyeVec3& vPoint, const EyeVec3& a, const EyeVec3& b, EyeVec3& rvClosest)
{
    const EyeVec3 d = b - a;
    const float t = (vPoint - a).Dot(d);
    if (t <= 0.0f)
        rvClosest = a;
    else
    {
        const float l = d.Dot(d);
        rvClosest = t >= l ? b : a + d * (t / l);
    }
    return (vPoint - rvClosest).Length();
}

void CBranchNode::BuildSubdCage()
{
    if (m_pSubD == nullptr)
        m_pSubD = std::make_unique<SBranchSubDData>();
    SBranchSubDData& rSubD = *m_pSubD;
    std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
    rSubD.m_vCageVertices.clear();
    rSubD.m_vCageQuads.clear();
    ++rSubD.m_uCageBuild;
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (rSkin.m_uiNumVertices == 0 || rSkin.m_pQuadIndices == nullptr)
        return;
    // The seam: the last vertex of every ring folds onto the ring's first.
    std::vector<int32_t> vFold(rSkin.m_uiNumVertices);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        vFold[i] = static_cast<int32_t>(i);
    for (const SSpinePoint& rPoint : vSpine)
        if (rPoint.m_nRingCount > 1 && rPoint.m_nRingStart >= 0 &&
            static_cast<uint32_t>(rPoint.m_nRingStart + rPoint.m_nRingCount) <= rSkin.m_uiNumVertices)
            vFold[static_cast<size_t>(rPoint.m_nRingStart + rPoint.m_nRingCount - 1)] = rPoint.m_nRingStart;
    // The skin's relief, kept apart from a SubD skin's vertices, shapes the cage.
    const bool bSums = rSubD.m_vVertexSums.size() == rSkin.m_uiNumVertices;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        rSubD.m_vCageVertices.push_back(rSkin.m_pVertices[i].m_vPosition +
                                        (bSums ? rSubD.m_vVertexSums[i] : EyeVec3()));
    for (uint32_t q = 0; q + 3 < rSkin.m_uiNumQuadIndices; q += 4)
    {
        SBranchCageQuad sQuad;
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t uiVertex = rSkin.m_pQuadIndices[q + static_cast<uint32_t>(k)];
            if (uiVertex >= rSkin.m_uiNumVertices)
                return;
            sQuad.m_anCorners[k] = vFold[uiVertex];
        }
        rSubD.m_vCageQuads.push_back(sQuad);
    }
}

int32_t CBranchNode::FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity, const EyeMatrix3& matFrame,
                                        float fRadius, float fUpper, float fLower, std::vector<EyeVec3>& vLoop,
                                        std::vector<int32_t>& vQuads, bool bRectangular)
{
    vLoop.clear();
    vQuads.clear();
    if (m_pSubD == nullptr || m_pSubD->m_bAttachmentFailed)
        return 4;
    SBranchSubDData& rSubD = *m_pSubD;
    std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
    rfDensity = rSubD.m_fTextureDensity;
    const std::vector<EyeVec3>& V = rSubD.m_vCageVertices;
    std::vector<SBranchCageQuad>& vCage = rSubD.m_vCageQuads;
    auto Corner = [&](const SBranchCageQuad& rQuad, int k) { return V[static_cast<size_t>(rQuad.m_anCorners[k])]; };

    // The quad under the ray along the child's growth direction.
    const EyeVec3 Y = CageUnit(matFrame.GetRow(1));
    int32_t nHit = -1;
    EyeVec3 H;
    for (size_t j = 0; j < vCage.size() && nHit < 0; ++j)
    {
        const SBranchCageQuad& rQuad = vCage[j];
        if (!rQuad.m_bFree || !rQuad.m_bAttachable)
            continue;
        if (CageRayTriangle(rvPoint, Y, Corner(rQuad, 2), Corner(rQuad, 1), Corner(rQuad, 0), H) ||
            CageRayTriangle(rvPoint, Y, Corner(rQuad, 2), Corner(rQuad, 0), Corner(rQuad, 3), H))
            nHit = static_cast<int32_t>(j);
    }
    if (nHit < 0)
        return 3;
    rvPoint = H;
    const SBranchCageQuad& rHit = vCage[static_cast<size_t>(nHit)];
    const EyeVec3 a1 = CageUnit((Corner(rHit, 1) - Corner(rHit, 0)) + (Corner(rHit, 2) - Corner(rHit, 3)));
    const EyeVec3 a2 = CageUnit((Corner(rHit, 3) - Corner(rHit, 0)) + (Corner(rHit, 2) - Corner(rHit, 1)));

    // The footprint: quads facing the child with an edge within its (spread) radius.
    std::vector<int32_t> vPatch;
    for (size_t j = 0; j < vCage.size(); ++j)
    {
        const SBranchCageQuad& rQuad = vCage[j];
        const EyeVec3 c0 = Corner(rQuad, 0), c1 = Corner(rQuad, 1), c2 = Corner(rQuad, 2), c3 = Corner(rQuad, 3);
        const EyeVec3 n = CageUnit((c1 - c2).Cross(c0 - c2) + (c0 - c2).Cross(c3 - c2));
        if (n.Dot(Y) < 0.25f)
            continue;
        const EyeVec3 aP[4] = {ProjectOntoPlane(c0, H, Y), ProjectOntoPlane(c1, H, Y), ProjectOntoPlane(c2, H, Y),
                               ProjectOntoPlane(c3, H, Y)};
        bool bReach = false;
        for (int k = 0; k < 4 && !bReach; ++k)
        {
            EyeVec3 X;
            const float d = DistanceToSegment(H, aP[k], aP[(k + 1) % 4], X);
            const float s = a2.Dot(CageUnit(H - X));
            bReach = s > 0.0f ? d < fRadius * (1.0f + s * fUpper) : d < fRadius * (1.0f - s * fLower);
        }
        if (!bReach)
            continue;
        if (!rQuad.m_bFree || !rQuad.m_bAttachable)
            return 1;
        vPatch.push_back(static_cast<int32_t>(j));
    }
    if (vPatch.empty())
        vPatch.push_back(nHit);

    // Rectangular patches: quads sharing three corners with the patch join it.
    if (bRectangular)
    {
        for (bool bAdded = true; bAdded;)
        {
            bAdded = false;
            std::set<int32_t> setVertices;
            for (int32_t j : vPatch)
                for (int k = 0; k < 4; ++k)
                    setVertices.insert(vCage[static_cast<size_t>(j)].m_anCorners[k]);
            for (size_t j = 0; j < vCage.size(); ++j)
            {
                if (std::find(vPatch.begin(), vPatch.end(), static_cast<int32_t>(j)) != vPatch.end())
                    continue;
                int nShared = 0;
                for (int k = 0; k < 4; ++k)
                    nShared += setVertices.count(vCage[j].m_anCorners[k]) != 0 ? 1 : 0;
                if (nShared != 3)
                    continue;
                if (!vCage[j].m_bFree)
                    return 1;
                vPatch.push_back(static_cast<int32_t>(j));
                bAdded = true;
            }
        }
    }

    // The boundary of the patch: edges used once.
    std::map<int32_t, int32_t> mUses;
    std::set<std::pair<int32_t, int32_t>> setEdges;
    for (int32_t j : vPatch)
    {
        const SBranchCageQuad& rQuad = vCage[static_cast<size_t>(j)];
        for (int k = 0; k < 4; ++k)
        {
            ++mUses[rQuad.m_anCorners[k]];
            const int32_t a = rQuad.m_anCorners[k];
            const int32_t b = rQuad.m_anCorners[(k + 1) % 4];
            const std::pair<int32_t, int32_t> sEdge(std::min(a, b), std::max(a, b));
            if (!setEdges.erase(sEdge))
                setEdges.insert(sEdge);
        }
    }

    // The loop starts at the boundary vertex best aligned with a1.
    int32_t nStart = -1;
    float fBest = -2.0f;
    EyeVec3 vStart;
    for (const auto& [nVertex, nUses] : mUses)
    {
        if (nUses >= 4)
            continue;
        const EyeVec3 v = CageUnit(ProjectOntoPlane(V[static_cast<size_t>(nVertex)], H, Y) - H);
        if (a1.Dot(v) > fBest)
        {
            fBest = a1.Dot(v);
            nStart = nVertex;
            vStart = v;
        }
    }
    if (nStart < 0)
        return 1;
    rfAngle = CageAngle(a1, vStart);
    if (a1.Cross(vStart).Dot(Y) > 0.0f)
        rfAngle = -rfAngle;
    std::vector<int32_t> vNeighbours;
    for (const auto& rEdge : setEdges)
        if (rEdge.first == nStart || rEdge.second == nStart)
            vNeighbours.push_back(rEdge.first == nStart ? rEdge.second : rEdge.first);
    if (vNeighbours.size() != 2)
        return 1;
    const EyeVec3 vJ = V[static_cast<size_t>(nStart)];
    const int32_t nFirst = a2.Dot(CageUnit(V[static_cast<size_t>(vNeighbours[0])] - vJ)) >=
                                   a2.Dot(CageUnit(V[static_cast<size_t>(vNeighbours[1])] - vJ))
                               ? vNeighbours[0]
                               : vNeighbours[1];

    // Take the patch, then walk the boundary.
    for (int32_t j : vPatch)
    {
        vCage[static_cast<size_t>(j)].m_bFree = false;
        vQuads.push_back(j);
    }
    vLoop.push_back(vJ);
    int32_t nCurrent = nStart;
    int32_t nNext = nFirst;
    while (true)
    {
        setEdges.erase(std::make_pair(std::min(nCurrent, nNext), std::max(nCurrent, nNext)));
        if (nNext == nStart)
            break;
        vLoop.push_back(V[static_cast<size_t>(nNext)]);
        nCurrent = nNext;
        nNext = -1;
        for (const auto& rEdge : setEdges)
            if (rEdge.first == nCurrent || rEdge.second == nCurrent)
            {
                nNext = rEdge.first == nCurrent ? rEdge.second : rEdge.first;
                break;
            }
        // A boundary that is not one closed loop ends the walk here.
        if (nNext < 0)
            break;
    }
    return 0;
}

void CBranchNode::ReleaseCageAttachment(const std::vector<int32_t>& vQuads)
{
    if (m_pSubD == nullptr)
        return;
    std::lock_guard<std::mutex> cLock(m_pSubD->m_cMutex);
    for (int32_t j : vQuads)
        if (j >= 0 && static_cast<size_t>(j) < m_pSubD->m_vCageQuads.size())
            m_pSubD->m_vCageQuads[static_cast<size_t>(j)].m_bFree = true;
}
