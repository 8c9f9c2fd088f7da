// The subdivision cage of a SubD branch: the quads of its level-0 skin with the texture seam folded
// shut, offered to its SubD children, which attach to a patch of quads under their base and join
// their first ring to the patch's boundary loop. Every taking and giving back of quads runs under the
// cage's lock, so sibling children computed on parallel threads never write the free flags at once.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/cap/CapNode.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <utility>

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

constexpr int32_t c_nRecordRelaxScale = 103;
constexpr int32_t c_nRecordTextureDensity = 104;

// Words 2, 5, 8 and 11 of a branch-wind block (alpha z, beta y, gamma x, gamma w); below wind mode 6
// each as trunc(w) / 1000.
void CageWindWords(const SSkinVertex& rVertex, bool bWhole, float (&afOut)[4])
{
    const float* w = rVertex.m_sBranchWind.m_afWords;
    const float afWords[4] = {w[2], w[5], w[8], w[11]};
    for (int k = 0; k < 4; ++k)
        afOut[k] = bWhole ? std::trunc(afWords[k]) / 1000.0f : afWords[k];
}

// A branch that tapers to a point ends in a ring whose vertices all lie at the tip: each quad of the
// band up to it would have two corners welded into one point, which no subdivision surface takes.
// Those quads are left out, and the ring before the tip is closed instead by faces that meet at the
// tip, two ring edges each, as a subdivision branch closes the centre of its end cap (an odd ring
// keeps its last edge open). A tip ring that has not closed, or a band of any other shape, is kept.
void CloseCollapsedTip(std::vector<SBranchCageQuad>& vQuads, const CSkin& rSkin,
                       const std::vector<SSpinePoint>& vSpine)
{
    if (vSpine.size() < 2)
        return;
    const SSpinePoint& rTip = vSpine.back();
    const int32_t nStart = rTip.m_nRingStart;
    const int32_t nCount = rTip.m_nRingCount;
    if (nStart < 0 || nCount < 2 || static_cast<uint32_t>(nStart + nCount) > rSkin.m_uiNumVertices)
        return;
    // The cage welds points closer than this in every coordinate.
    constexpr float c_fWeld = 1e-5f;
    const EyeVec3& vApex = rSkin.m_pVertices[nStart].m_vPosition;
    for (int32_t k = 1; k < nCount; ++k)
    {
        const EyeVec3 d = rSkin.m_pVertices[nStart + k].m_vPosition - vApex;
        if (!(std::fabs(d.x) <= c_fWeld && std::fabs(d.y) <= c_fWeld && std::fabs(d.z) <= c_fWeld))
            return;
    }
    // Each band quad runs along one edge of the ring before the tip, then to the tip and back: its
    // two ring corners in winding order give the ring's order.
    auto AtTip = [nStart, nCount](int32_t n) { return n >= nStart && n < nStart + nCount; };
    std::map<int32_t, int32_t> mapNext;
    std::vector<size_t> vBand;
    for (size_t q = 0; q < vQuads.size(); ++q)
    {
        const int32_t* c = vQuads[q].m_anCorners;
        const int nAtTip = static_cast<int>(std::count_if(c, c + 4, AtTip));
        if (nAtTip == 0)
            continue;
        if (nAtTip != 2)
            return;
        int j = 0;
        while (j < 4 && (AtTip(c[j]) || AtTip(c[(j + 1) % 4])))
            ++j;
        if (j == 4 || !mapNext.emplace(c[j], c[(j + 1) % 4]).second)
            return;
        vBand.push_back(q);
    }
    const size_t n = vBand.size();
    if (n < 3)
        return;
    std::vector<int32_t> vRing;
    vRing.reserve(n);
    int32_t nAt = mapNext.begin()->first;
    for (size_t i = 0; i < n; ++i)
    {
        vRing.push_back(nAt);
        const auto it = mapNext.find(nAt);
        if (it == mapNext.end())
            return;
        nAt = it->second;
    }
    if (nAt != vRing.front() || std::set<int32_t>(vRing.begin(), vRing.end()).size() != n)
        return;
    for (const size_t q : vBand)
    {
        vQuads[q].m_bCollapsed = true;
        vQuads[q].m_bAttachable = false;
    }
    for (size_t i = 0; i + 2 <= n; i += 2)
    {
        SBranchCageQuad sQuad;
        sQuad.m_anCorners[0] = vRing[i];
        sQuad.m_anCorners[1] = vRing[i + 1];
        sQuad.m_anCorners[2] = vRing[(i + 2) % n];
        sQuad.m_anCorners[3] = nStart;
        sQuad.m_bAttachable = false;
        sQuad.m_bTipClosing = true;
        vQuads.push_back(sQuad);
    }
}

EyeVec3 ProjectOntoPlane(const EyeVec3& v, const EyeVec3& vOrigin, const EyeVec3& vNormal)
{
    return v - vNormal * (v - vOrigin).Dot(vNormal);
}
} // namespace

int IntersectRayTriangle(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& p0,
                         const EyeVec3& p1, const EyeVec3& p2, float& rfT, float& rfU, float& rfV)
{
    constexpr float c_fTolerance = 0.000001f;
    const EyeVec3 e1 = p1 - p0;
    const EyeVec3 e2 = p2 - p0;
    const EyeVec3 P = vDirection.Cross(e2);
    const float fDet = e1.Dot(P);
    // Seen from behind or along its plane: no hit.
    if (fDet < c_fTolerance)
        return 0;
    const EyeVec3 T = vOrigin - p0;
    const float u = T.Dot(P);
    if (u < 0.0f || u > fDet + c_fTolerance)
        return 0;
    const EyeVec3 Q = T.Cross(e1);
    const float v = vDirection.Dot(Q);
    if (v < 0.0f || u + v > fDet + c_fTolerance)
        return 0;
    const float fScale = 1.0f / (fDet + c_fTolerance);
    rfT = e2.Dot(Q) * fScale;
    rfU = u * fScale;
    rfV = v * fScale;
    return 1;
}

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

SBranchSubDData::SBranchSubDData()
{
    SBranchWind sWind;
    DefaultBranchWind(sWind);
    std::copy(std::begin(sWind.m_afWords), std::end(sWind.m_afWords), m_afBaseWind);
}

void CBranchNode::GetPrepassWind(SBranchWindBlock& rBlock)
{
    if (m_pSubD == nullptr)
    {
        CNode::GetPrepassWind(rBlock);
        return;
    }
    std::copy(std::begin(m_pSubD->m_afBaseWind), std::end(m_pSubD->m_afBaseWind), rBlock.m_afValues);
}

void* CBranchNode::GetPrepassRecord()
{
    return m_pSubD.get();
}

void CBranchNode::MarkSubDCageQuadsUsed(std::vector<int32_t>& vQuads)
{
    if (m_pSubD != nullptr)
    {
        SBranchSubDData& rSubD = *m_pSubD;
        std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
        // The quad faces follow the attachment faces: quad q's subdivision face is entry c + q.
        const size_t Q = rSubD.m_vCageQuads.size();
        const size_t c = rSubD.m_vSubdFaces.size() >= Q ? rSubD.m_vSubdFaces.size() - Q : 0;
        const size_t nFaces = rSubD.m_vSubdFaces.size() - c;
        for (int32_t j : vQuads)
            if (j >= 0 && static_cast<size_t>(j) < Q && static_cast<size_t>(j) < nFaces)
            {
                rSubD.m_vCageQuads[static_cast<size_t>(j)].m_bFree = false;
                rSubD.m_vSubdFaces[c + static_cast<size_t>(j)].m_bEnabled = false;
            }
        vQuads.clear();
    }
}

void CBranchNode::BuildSubdCage()
{
    BuildSubdCageQuads();
    BuildSubdCageData();
}

void CBranchNode::BuildSubdCageQuads()
{
    if (m_pSubD == nullptr)
        m_pSubD = std::make_unique<SBranchSubDData>();
    SBranchSubDData& rSubD = *m_pSubD;
    std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
    rSubD.m_vCageVertices.clear();
    rSubD.m_vCageQuads.clear();
    ++rSubD.m_uCageBuild;
    // Handed to the children that attach to this cage.
    rSubD.m_fTextureDensity = GetValueFloat(c_nRecordTextureDensity);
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
    CloseCollapsedTip(rSubD.m_vCageQuads, rSkin, vSpine);
}

void CBranchNode::ComputeAttachmentV()
{
    if (m_pSubD == nullptr || m_pSubD->m_vAttachments.empty())
        return;
    SBranchSubDData& rSubD = *m_pSubD;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const size_t N = rSubD.m_vAttachments.size();
    rSubD.m_vAttachmentV.assign(N, 0.0f);
    if (vSpine.size() < 2 || rSkin.m_uiNumVertices == 0)
        return;
    const float fSpan = vSpine[1].m_fDistance - vSpine[0].m_fDistance;
    const float g = fSpan != 0.0f ? (vSpine[1].m_fTexV - vSpine[0].m_fTexV) / fSpan : 0.0f;
    const float d = GetValueFloat(c_nRecordTextureDensity);
    const int32_t s0 = vSpine[0].m_nRingStart;
    const size_t nValues = std::min(N, static_cast<size_t>(std::max(vSpine[0].m_nRingCount - 1, 0)));
    if (nValues == 0)
        return;
    float fSum = 0.0f;
    for (size_t i = 0; i < nValues; ++i)
    {
        const uint32_t uiVertex = static_cast<uint32_t>(s0) + static_cast<uint32_t>(i);
        const float fDistance =
            uiVertex < rSkin.m_uiNumVertices
                ? (rSubD.m_vAttachments[i].m_vPosition - rSkin.m_pVertices[uiVertex].m_vPosition).Length()
                : 0.0f;
        rSubD.m_vAttachmentV[i] = vSpine[0].m_fTexV - g * fDistance * d;
        fSum += rSubD.m_vAttachmentV[i];
    }
    // One V for the whole loop, so the texture does not shear around the base.
    const float fMean = fSum / static_cast<float>(nValues);
    for (size_t i = 0; i < nValues; ++i)
        rSubD.m_vAttachmentV[i] = fMean;
}

void CBranchNode::BuildSubdCageData()
{
    if (m_pSubD == nullptr)
        m_pSubD = std::make_unique<SBranchSubDData>();
    SBranchSubDData& rSubD = *m_pSubD;
    CNode* pCage = FindCageAncestor();
    rSubD.m_vFaces.clear();
    rSubD.m_vSubdFaces.clear();
    // A SubD skin is only shown through a cage: without one the branch has no geometry.
    if (pCage == nullptr)
    {
        std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
        rSubD.m_vCageVertices.clear();
        rSubD.m_vCageQuads.clear();
        rSubD.m_vCageRelax.clear();
        ClearGeometry();
        return;
    }
    rSubD.m_vCageRelax.assign(rSubD.m_vCageVertices.size(), 0.0f);
    if (rSubD.m_vCageVertices.empty())
        return;
    ComputeAttachmentV();
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const size_t S = rSubD.m_vCageVertices.size();
    const bool bAttached = !rSubD.m_vAttachments.empty();

    // Relax values ring by ring.
    const float fRelaxScale = GetValueFloat(c_nRecordRelaxScale);
    for (const SSpinePoint& rPoint : vSpine)
    {
        const float p = rPoint.m_fPercent;
        const float b = bAttached ? rPoint.m_fRadius : std::sqrt(std::max(p, 0.0f)) * rPoint.m_fRadius;
        const float fRelax = b * GetCurveValue(c_nRecordRelaxScale, p) * fRelaxScale;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const int64_t e = static_cast<int64_t>(rPoint.m_nRingStart) + k;
            if (e >= 0 && static_cast<size_t>(e) < S)
                rSubD.m_vCageRelax[static_cast<size_t>(e)] = fRelax;
        }
    }

    // Attachment faces only for a branch with its own attachment loop (not an extension, not failed).
    const size_t c =
        bAttached && !rSubD.m_bAttachmentFailed && !IsExtensionNode() ? rSubD.m_vAttachments.size() : 0;
    const size_t Q = rSubD.m_vCageQuads.size();
    rSubD.m_vFaces.resize(c + Q);
    rSubD.m_vSubdFaces.resize(c + Q);
    if (!vSpine.empty())
        std::copy(std::begin(vSpine[0].m_sBranchWind), std::end(vSpine[0].m_sBranchWind), rSubD.m_afBaseWind);
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bWholeWind = nWindMode < 6;
    auto Sums = [&rSubD](size_t i)
    { return i < rSubD.m_vVertexSums.size() ? rSubD.m_vVertexSums[i] : EyeVec3(); };

    for (size_t q = 0; q < Q; ++q)
    {
        const SBranchCageQuad& rQuad = rSubD.m_vCageQuads[q];
        SBranchCageFace& rFace = rSubD.m_vFaces[c + q];
        SSubdFace& rSubdFace = rSubD.m_vSubdFaces[c + q];
        rFace.m_pNode = this;
        rFace.m_aFlags[0] = 1;
        rFace.m_aFlags[1] = 1;
        rSubdFace = SSubdFace();
        // A quad a child's attachment holds stays out of the cage: the child's faces take its place.
        rSubdFace.m_bEnabled = rQuad.m_bFree && !rQuad.m_bCollapsed;
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = static_cast<size_t>(rQuad.m_anCorners[j]);
            rSubdFace.m_anCorners[j] = rQuad.m_anCorners[j];
            rSubdFace.m_afWeights[j] = 1.0f;
            SBranchCageCorner& rCorner = rFace.m_aCorners[j];
            if (i >= rSkin.m_uiNumVertices)
                continue;
            const SSkinVertex& rVertex = rSkin.m_pVertices[i];
            rCorner.m_vPosition = rVertex.m_vPosition;
            rCorner.m_vTexCoords = rVertex.m_vTexCoords;
            CageWindWords(rVertex, bWholeWind, rCorner.m_afWind);
            rCorner.m_fPercent =
                rSkin.m_pVertexExtras != nullptr ? rSkin.m_pVertexExtras[i].m_fBoneParameter : 0.0f;
            rCorner.m_fRelax = rSubD.m_vCageRelax[i];
            rCorner.m_vSums = Sums(i);
        }
        // A face closing the tip: the ring's first point takes the U of its seam copy where the face
        // crosses the seam, and the tip the mean U of the face's ring points.
        if (rQuad.m_bTipClosing && vSpine.size() >= 2)
        {
            const SSpinePoint& rRing = vSpine[vSpine.size() - 2];
            const int32_t nSeam = rRing.m_nRingStart + rRing.m_nRingCount - 1;
            const bool bCrosses = std::any_of(rQuad.m_anCorners, rQuad.m_anCorners + 3,
                                              [nSeam](int32_t n) { return n == nSeam - 1; });
            float fU = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                if (bCrosses && rQuad.m_anCorners[j] == rRing.m_nRingStart && nSeam > rRing.m_nRingStart &&
                    static_cast<uint32_t>(nSeam) < rSkin.m_uiNumVertices)
                    rFace.m_aCorners[j].m_vTexCoords = rSkin.m_pVertices[nSeam].m_vTexCoords;
                fU += rFace.m_aCorners[j].m_vTexCoords.x / 3.0f;
            }
            rFace.m_aCorners[3].m_vTexCoords.x = fU;
            continue;
        }
        // Across the texture seam the folded corners keep the U of the ring's seam copy (one tile on).
        const uint32_t uiQuad = static_cast<uint32_t>(4 * q);
        if (rSkin.m_pQuadIndices != nullptr && uiQuad + 3 < rSkin.m_uiNumQuadIndices)
        {
            const uint32_t uiFirst = rSkin.m_pQuadIndices[uiQuad];
            const uint32_t uiLast = rSkin.m_pQuadIndices[uiQuad + 3];
            if (rQuad.m_anCorners[0] < rQuad.m_anCorners[1] && uiFirst < rSkin.m_uiNumVertices)
                rFace.m_aCorners[0].m_vTexCoords = rSkin.m_pVertices[uiFirst].m_vTexCoords;
            if (rQuad.m_anCorners[3] < rQuad.m_anCorners[2] && uiLast < rSkin.m_uiNumVertices)
                rFace.m_aCorners[3].m_vTexCoords = rSkin.m_pVertices[uiLast].m_vTexCoords;
        }
    }

    // The ring of faces from the first ring to the attachment loop.
    if (c > 0 && !vSpine.empty())
    {
        const int32_t N = static_cast<int32_t>(c);
        const int32_t s0 = vSpine[0].m_nRingStart;
        const int32_t nS = static_cast<int32_t>(S);
        for (const SBranchCageAttachment& rAttachment : rSubD.m_vAttachments)
        {
            rSubD.m_vCageVertices.push_back(rAttachment.m_vPosition);
            rSubD.m_vCageRelax.push_back(0.0f);
        }
        for (int32_t k = 0; k < N; ++k)
        {
            const bool bLast = k == N - 1;
            SSubdFace& rSubdFace = rSubD.m_vSubdFaces[static_cast<size_t>(k)];
            rSubdFace = SSubdFace();
            rSubdFace.m_bEnabled = true;
            const int32_t aCorners[4] = {bLast ? s0 : s0 + k + 1, s0 + k, nS + k, bLast ? nS : nS + k + 1};
            std::copy(aCorners, aCorners + 4, rSubdFace.m_anCorners);
            std::fill(std::begin(rSubdFace.m_afWeights), std::end(rSubdFace.m_afWeights), 1.0f);

            SBranchCageFace& rFace = rSubD.m_vFaces[static_cast<size_t>(k)];
            rFace.m_pNode = this;
            rFace.m_aFlags[0] = 1;
            rFace.m_aFlags[1] = 0;
            if (c + static_cast<size_t>(k) < rSubD.m_vFaces.size())
            {
                const SBranchCageFace& rQuadFace = rSubD.m_vFaces[c + static_cast<size_t>(k)];
                rFace.m_aCorners[0] = rQuadFace.m_aCorners[3];
                rFace.m_aCorners[1] = rQuadFace.m_aCorners[2];
            }
            for (int j = 2; j < 4; ++j)
            {
                const size_t a = j == 2 ? static_cast<size_t>(k) : (bLast ? 0u : static_cast<size_t>(k) + 1);
                const SBranchCageAttachment& rAttachment = rSubD.m_vAttachments[a];
                SBranchCageCorner& rCorner = rFace.m_aCorners[j];
                const SBranchCageCorner& rBeside = rFace.m_aCorners[j == 2 ? 1 : 0];
                rCorner.m_vPosition = rAttachment.m_vPosition;
                rCorner.m_vSums =
                    rAttachment.m_vOffset +
                    (a < rSubD.m_vAttachmentSums.size() ? rSubD.m_vAttachmentSums[a] : EyeVec3());
                rCorner.m_vTexCoords = EyeVec2(
                    rBeside.m_vTexCoords.x, a < rSubD.m_vAttachmentV.size() ? rSubD.m_vAttachmentV[a] : 0.0f);
                rCorner.m_fRelax = rBeside.m_fRelax;
                for (int w = 0; w < 4; ++w)
                    rCorner.m_afWind[w] = rAttachment.m_afWind[w];
                for (int w = 0; w < 2 && bWholeWind; ++w)
                    rCorner.m_afWind[w] = std::trunc(rCorner.m_afWind[w]) / 1000.0f;
                rCorner.m_fPercent = 0.0f;
            }
        }
    }

    // The second ring relaxes only where the first ring joins an attachment loop.
    if (c > 0)
        RelaxCageRing();
    if (!rSubD.m_vFaces.empty() && !rSubD.m_bAttachmentFailed && g_pfnAddCageSource != nullptr)
        g_pfnAddCageSource(pCage, this);
}

void CBranchNode::RelaxCageRing()
{
    if (m_pSubD == nullptr || m_sLod0.m_vSpine.size() < 3)
        return;
    SBranchSubDData& rSubD = *m_pSubD;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    // The cage's first ring, its seam folded: n points and n quads to a row; the first two rows must be
    // plain rows of n quads (rings 0 to 2 of one count).
    const int32_t nRing = vSpine[0].m_nRingCount;
    if (nRing < 2 || vSpine[1].m_nRingCount != nRing || vSpine[2].m_nRingCount != nRing)
        return;
    const size_t n = static_cast<size_t>(nRing - 1);
    const size_t Q = rSubD.m_vCageQuads.size();
    if (Q < 2 * n || rSubD.m_vFaces.size() < Q)
        return;
    // The quad faces follow the attachment faces. A quad's corners: 0 and 1 on its upper ring (k + 1 and
    // k), 2 and 3 on its lower ring (k and k + 1).
    const size_t c = rSubD.m_vFaces.size() - Q;
    auto Face = [&](size_t q) -> SBranchCageFace& { return rSubD.m_vFaces[c + q]; };

    // Midpoints between the first ring and the third: where the second ring would lie if smooth. The
    // last ring point pairs with its quad's first corner (the third ring's point 0).
    std::vector<EyeVec3> M(n);
    for (size_t k = 0; k < n; ++k)
        M[k] = (Face(k).m_aCorners[2].m_vPosition + Face(n + k).m_aCorners[k + 1 < n ? 1 : 0].m_vPosition) *
               0.5f;
    EyeVec3 C;
    for (const EyeVec3& m : M)
        C = C + m;
    C = C / static_cast<float>(n);
    std::vector<float> d(n);
    float fLow = FLT_MAX, fHigh = -FLT_MAX;
    for (size_t k = 0; k < n; ++k)
    {
        d[k] = (M[k] - C).Length();
        fLow = std::min(fLow, d[k]);
        fHigh = std::max(fHigh, d[k]);
    }
    if (!(fHigh - fLow > 0.0f))
        return;
    // Points far from the mean distance move most toward their neighbours' middle.
    const float fMid = (fLow + fHigh) * 0.5f;
    std::vector<float> w(n);
    for (size_t k = 0; k < n; ++k)
        w[k] = std::fabs(d[k] - fMid) / fMid;
    for (int nPass = 0; nPass < 10; ++nPass)
    {
        const std::vector<EyeVec3> vOld = M;
        for (size_t k = 0; k < n; ++k)
        {
            const EyeVec3& a = vOld[(k + n - 1) % n];
            const EyeVec3& b = vOld[(k + 1) % n];
            M[k] = vOld[k] + ((a + b) * 0.5f - vOld[k]) * w[k];
        }
    }

    // The second ring's corners take offsets toward the relaxed points, their V following the move
    // between the first and second ring; the positions stay (the cage applies the offsets).
    const float s = GetValueFloat(c_nRecordRelaxScale);
    auto Share = [](const EyeVec3& vFrom, const EyeVec3& vTo, const EyeVec3& P, float fOtherwise)
    {
        const float a = (vFrom - P).Length();
        const float b = (vTo - P).Length();
        return a + b > 0.0f ? b / (a + b) : fOtherwise;
    };
    for (size_t k = 0; k < n; ++k)
    {
        SBranchCageFace& rQ = Face(k);
        SBranchCageFace& rNext = Face(k + n);
        const EyeVec3 c1 = rQ.m_aCorners[1].m_vPosition;
        const EyeVec3 c2 = rQ.m_aCorners[2].m_vPosition;
        const EyeVec3 P = c1 + (M[k] - c1) * s;
        const float g = Share(c1, c2, P, 1.0f);
        const float V1 = rQ.m_aCorners[2].m_vTexCoords.y +
                         (rQ.m_aCorners[1].m_vTexCoords.y - rQ.m_aCorners[2].m_vTexCoords.y) * g;
        rQ.m_aCorners[1].m_vSums = rQ.m_aCorners[1].m_vSums + (P - c1);
        rQ.m_aCorners[1].m_vTexCoords.y = V1;
        rNext.m_aCorners[2].m_vSums = rNext.m_aCorners[2].m_vSums + (P - rNext.m_aCorners[2].m_vPosition);
        rNext.m_aCorners[2].m_vTexCoords.y = V1;

        const EyeVec3 c0 = rQ.m_aCorners[0].m_vPosition;
        const EyeVec3 c3 = rQ.m_aCorners[3].m_vPosition;
        const EyeVec3 P2 = c0 + (M[(k + 1) % n] - c0) * s;
        const float h = Share(c0, c3, P2, g);
        const float V0 = rQ.m_aCorners[3].m_vTexCoords.y +
                         (rQ.m_aCorners[0].m_vTexCoords.y - rQ.m_aCorners[3].m_vTexCoords.y) * h;
        rQ.m_aCorners[0].m_vSums = rQ.m_aCorners[0].m_vSums + (P2 - c0);
        rQ.m_aCorners[0].m_vTexCoords.y = V0;
        rNext.m_aCorners[3].m_vSums = rNext.m_aCorners[3].m_vSums + (P2 - rNext.m_aCorners[3].m_vPosition);
        rNext.m_aCorners[3].m_vTexCoords.y = V0;
    }
}

int32_t CBranchNode::FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity,
                                        const EyeMatrix3& matFrame, float fRadius, float fUpper, float fLower,
                                        std::vector<SCageLoopVertex>& vLoop, std::vector<int32_t>& vQuads,
                                        bool bRectangular)
{
    vLoop.clear();
    vQuads.clear();
    // A cage is offered only while this branch is under a cage node and its own attachment holds.
    if (m_pSubD == nullptr || m_pSubD->m_bAttachmentFailed || FindCageAncestor() == nullptr)
        return 4;
    SBranchSubDData& rSubD = *m_pSubD;
    std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
    rfDensity = rSubD.m_fTextureDensity;
    const std::vector<EyeVec3>& V = rSubD.m_vCageVertices;
    std::vector<SBranchCageQuad>& vCage = rSubD.m_vCageQuads;
    // Quads and vertices are built together; a quad naming a vertex the cage does not hold (a cage
    // emptied without its quads) is never read.
    for (const SBranchCageQuad& rQuad : vCage)
        for (int32_t nCorner : rQuad.m_anCorners)
            if (nCorner < 0 || static_cast<size_t>(nCorner) >= V.size())
                return 3;
    auto Corner = [&](const SBranchCageQuad& rQuad, int k)
    { return V[static_cast<size_t>(rQuad.m_anCorners[k])]; };
    // A loop vertex: the cage vertex with the texture coordinates and wind words of its skin vertex.
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    // Its position is where this branch's own corners weld in the cage (the cage vertex without the
    // relief), and the relief goes along as the offset those corners carry, so that the child's
    // corners join them.
    auto LoopVertex = [&](int32_t nVertex)
    {
        SCageLoopVertex sVertex;
        sVertex.m_vPosition = V[static_cast<size_t>(nVertex)];
        if (static_cast<size_t>(nVertex) < rSubD.m_vVertexSums.size())
        {
            sVertex.m_vOffset = rSubD.m_vVertexSums[static_cast<size_t>(nVertex)];
            sVertex.m_vPosition = sVertex.m_vPosition - sVertex.m_vOffset;
        }
        if (static_cast<uint32_t>(nVertex) < rSkin.m_uiNumVertices && rSkin.m_pVertices != nullptr)
        {
            const SSkinVertex& rVertex = rSkin.m_pVertices[nVertex];
            sVertex.m_vTexCoords = rVertex.m_vTexCoords;
            CageWindWords(rVertex, false, sVertex.m_afWind);
        }
        return sVertex;
    };

    // The quad under the ray along the child's growth direction.
    const EyeVec3 Y = CageUnit(matFrame.GetRow(1));
    int32_t nHit = -1;
    EyeVec3 H;
    for (size_t j = 0; j < vCage.size() && nHit < 0; ++j)
    {
        const SBranchCageQuad& rQuad = vCage[j];
        if (!rQuad.m_bFree || !rQuad.m_bAttachable)
            continue;
        // The quad's two triangles, wound so that the side the child grows out of faces the ray.
        const EyeVec3 c2 = Corner(rQuad, 2);
        for (const auto& [a, b] :
             {std::pair(Corner(rQuad, 0), Corner(rQuad, 1)), std::pair(Corner(rQuad, 3), Corner(rQuad, 0))})
        {
            float t = 0.0f, u = 0.0f, v = 0.0f;
            if (IntersectRayTriangle(rvPoint, Y, c2, a, b, t, u, v) == 1)
            {
                H = c2 + (a - c2) * u + (b - c2) * v;
                nHit = static_cast<int32_t>(j);
                break;
            }
        }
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
        const EyeVec3 c0 = Corner(rQuad, 0), c1 = Corner(rQuad, 1), c2 = Corner(rQuad, 2),
                      c3 = Corner(rQuad, 3);
        const EyeVec3 n = CageUnit((c1 - c2).Cross(c0 - c2) + (c0 - c2).Cross(c3 - c2));
        if (n.Dot(Y) < 0.25f)
            continue;
        const EyeVec3 aP[4] = {ProjectOntoPlane(c0, H, Y), ProjectOntoPlane(c1, H, Y),
                               ProjectOntoPlane(c2, H, Y), ProjectOntoPlane(c3, H, Y)};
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
    vLoop.push_back(LoopVertex(nStart));
    int32_t nCurrent = nStart;
    int32_t nNext = nFirst;
    while (true)
    {
        setEdges.erase(std::make_pair(std::min(nCurrent, nNext), std::max(nCurrent, nNext)));
        if (nNext == nStart)
            break;
        vLoop.push_back(LoopVertex(nNext));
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
    SBranchSubDData& rSubD = *m_pSubD;
    std::lock_guard<std::mutex> cLock(rSubD.m_cMutex);
    const size_t Q = rSubD.m_vCageQuads.size();
    const size_t c = rSubD.m_vSubdFaces.size() >= Q ? rSubD.m_vSubdFaces.size() - Q : 0;
    for (int32_t j : vQuads)
        if (j >= 0 && static_cast<size_t>(j) < Q)
        {
            rSubD.m_vCageQuads[static_cast<size_t>(j)].m_bFree = true;
            if (c + static_cast<size_t>(j) < rSubD.m_vSubdFaces.size())
                rSubD.m_vSubdFaces[c + static_cast<size_t>(j)].m_bEnabled = true;
        }
}
