// Welding a branch mesh into its parent: the triangles around the mesh's base are taken out of the mesh
// skin, the part of them between two planes across the mesh is cut into rings and pulled onto the
// parent's surface by rays along the weld direction, and becomes the level's weld skin.

#include "generators/branch_mesh/BranchMeshNode.h"

#include "eye/EyeBezierSpline.h"
#include "generators/common/KindRecords.h"
#include "model/geometry/MeshClip.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Takes the middle of the bounding box, not the mean, so repeated or unevenly spaced cut points do
// not pull the centre to one side. Points at x 0, 0, 0 and 4 give 2, not 1. No points give a
// default vector.
EyeVec3 BoxCentre(const std::vector<EyeVec3>& vPoints)
{
    if (vPoints.empty())
        return EyeVec3();
    EyeVec3 a = vPoints.front(), b = vPoints.front();
    for (const EyeVec3& p : vPoints)
    {
        a = EyeVec3(std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z));
        b = EyeVec3(std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z));
    }
    return (a + b) * 0.5f;
}

EyeVec3 ClosestOnSegment(const EyeVec3& a, const EyeVec3& b, const EyeVec3& p)
{
    const EyeVec3 d = b - a;
    const float l = d.Dot(d);
    // Ends that coincide leave nothing to project on, and the division below would be by zero.
    // Otherwise the clamp holds the result between the ends: for a segment from x 0 to 2, a point
    // at x 3 gives 6 / 4 = 1.5, clamped to 1, which is the far end.
    if (l <= 0.0f)
        return a;
    return a + d * std::clamp((p - a).Dot(d) / l, 0.0f, 1.0f);
}
} // namespace

// Works in a fixed order: lay the planes, move the base triangles out of the mesh, clip and slice
// the copy, then snap it. The mesh's indices are changed before it is known whether the weld
// succeeds, so each failure has to go through Fail.
void CBranchMeshNode::Weld(SBranchMeshLod& rLevel)
{
    m_bWeldComputed = true;
    m_bWeldFailed = false;
    rLevel.m_cWeld.Reset();
    CSkin& M = rLevel.m_cMesh;
    const float fStart = GetValueFloat(eWeldStart);
    const float s = m_fMeshScale;
    const EyeVec3 p = m_vecStart;
    const EyeVec3 w = m_matMesh.GetRow(1) * -1.0f;
    const float d1 = fStart * s * 0.1f;
    const float d2 = GetValueFloat(eWeldDistance) * s * 0.1f;
    const EyeVec3 a = p - w * d1;
    EyeVec3 b = a + w * d2;
    // The end plane may go at most nine tenths of the way from the start plane to the mesh's start
    // point. With the start plane 1.0 before that point and a weld distance of 2.0, the band ends
    // at 0.9.
    const EyeVec3 m = a + (p - a) * 0.9f;
    if ((b - a).Length() > (m - a).Length())
        b = m;
    SPlane sStart, sEnd;
    PlaneFromNormalAndPoint(sStart, w, a);
    PlaneFromNormalAndPoint(sEnd, w, b);
    m_vWeldStart = a;
    m_vWeldEnd = b;
    m_fClearanceRadius = GetValueFloat(eWeldClearance) * s;
    const float r = m_fClearanceRadius;
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bFollow = m_pFollowedBranch != nullptr;

    // The base triangles: any corner beyond the start plane, all three within the clearance of the axis.
    std::vector<int64_t> vMap(M.m_uiNumVertices, -1);
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    vIndices.reserve(1000);
    uint32_t uiRemoved = 0;
    for (uint32_t t = 0; t + 2 < M.m_uiNumIndices; t += 3)
    {
        uint32_t* pI = M.m_pIndices + t;
        // Three equal indices mark a triangle that is already taken out, as the loop itself does
        // below.
        if (pI[0] == pI[1] && pI[1] == pI[2])
            continue;
        bool bAnyBeyond = false, bAllBeyondEnd = true, bInside = true;
        for (int c = 0; c < 3; ++c)
        {
            const EyeVec3& q = M.m_pVertices[pI[c]].m_vPosition;
            const float e = sStart.SignedDistance(q);
            bAnyBeyond = bAnyBeyond || e > 0.0f;
            bAllBeyondEnd = bAllBeyondEnd && sEnd.SignedDistance(q) > 0.0f;
            // The corner is first projected onto the start plane, so the test measures its
            // distance from the axis only, however far along the axis it lies.
            bInside = bInside && ((q - sStart.m_vNormal * e) - a).Length() <= r;
        }
        if (!bAnyBeyond || !bInside)
            continue;
        const uint32_t aCorners[3] = {pI[0], pI[1], pI[2]};
        // The triangle collapses onto vertex 0 instead of being erased, so the index count and the
        // place of the other triangles stay as they are. The corners were copied just before
        // because this overwrites them.
        pI[0] = pI[1] = pI[2] = 0;
        ++uiRemoved;
        // Triangles wholly past the end plane leave the mesh but do not enter the band. One that
        // only crosses the plane is copied and clipped later.
        if (bAllBeyondEnd)
            continue;
        for (uint32_t c : aCorners)
        {
            // A mesh vertex is copied at its first use and shared after that, so neighbouring
            // triangles of the band stay joined and move together when snapped.
            if (vMap[c] < 0)
            {
                vMap[c] = static_cast<int64_t>(vVertices.size());
                SSkinVertex v = M.m_pVertices[c];
                v.m_fAmbientOcclusion = 1.0f;
                v.m_fLodDataW = 1.0f;
                const float* pRef = M.m_pVertexExtras[c].m_afGeneratorData0;
                // The anchor field carries the reference point through the clipping, which is
                // handed vertices but not their extras. It moves back into the extras at the end.
                v.m_vAnchor = bFollow ? EyeVec3(pRef[0], pRef[1], pRef[2]) : EyeVec3();
                vVertices.push_back(v);
            }
            vIndices.push_back(static_cast<uint32_t>(vMap[c]));
        }
    }
    m_uiWeldCutCount = uiRemoved;

    // The band: split at the start plane, cut off beyond the end plane, then the rings between.
    std::vector<EyeVec3> vStartCuts, vEndCuts;
    if (!vIndices.empty())
    {
        ClipTrianglesByPlane(sStart, vVertices, vIndices, nWindMode, false, false, &vStartCuts, nullptr);
        ClipTrianglesByPlane(sEnd, vVertices, vIndices, nWindMode, true, false, &vEndCuts, nullptr);
        const int32_t n = std::clamp(GetValueInt(eWeldSegments), 1, 15);
        if (n > 1)
        {
            std::vector<float> vT;
            const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, eWeldSegments);
            const EyeBezierSpline* pProfile = pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
            if (pProfile != nullptr)
                pProfile->GetSampleTable(static_cast<unsigned>(n), vT);
            for (int32_t k = 1; k < n; ++k)
            {
                const float t = k < static_cast<int32_t>(vT.size())
                                    ? vT[static_cast<size_t>(k)]
                                    : static_cast<float>(k) / static_cast<float>(n);
                SPlane sRing;
                // Without a curve the rings are evenly spaced, counted from the end plane back:
                // four segments give t 0.25, 0.5 and 0.75, so cuts at 0.75, 0.5 and 0.25 of the
                // way from start to end.
                PlaneFromNormalAndPoint(sRing, w, a + (b - a) * (1.0f - t));
                ClipTrianglesByPlane(sRing, vVertices, vIndices, nWindMode, false, false, nullptr, nullptr);
            }
        }
    }
    // Vertices the cuts left without a triangle go: the weld skin holds only the band.
    {
        std::vector<int64_t> vKeep(vVertices.size(), -1);
        std::vector<SSkinVertex> vUsed;
        for (uint32_t& i : vIndices)
        {
            // Vertices are renumbered in order of first use: indices 7, 3, 7 become 0, 1, 0. If no
            // triangle is left, the vertex list ends up empty and the check below fails the weld.
            if (vKeep[i] < 0)
            {
                vKeep[i] = static_cast<int64_t>(vUsed.size());
                vUsed.push_back(vVertices[i]);
            }
            i = static_cast<uint32_t>(vKeep[i]);
        }
        vVertices.swap(vUsed);
    }
    m_vStartRingCentre = BoxCentre(vStartCuts);
    m_vEndRingCentre = BoxCentre(vEndCuts);

    const bool bKeep = GetValueBool(eWeldKeep);
    // When the level is kept, only the message and the failed flag are set, and the missed rays
    // stay recorded. Otherwise the whole level is dropped. The caller must return straight after,
    // so the weld skin stays empty either way.
    auto Fail = [&](int32_t nKept, int32_t nRemoved)
    {
        m_bWeldFailed = true;
        if (bKeep)
        {
            AddMessage(nKept);
            return;
        }
        AddMessage(nRemoved);
        m_bWeldComputed = false;
        rLevel.m_cMesh.Reset();
        rLevel.m_cWeld.Reset();
        rLevel.m_bRemoved = true;
        m_vMissedRays.clear();
    };
    if (vVertices.empty() || vIndices.empty())
    {
        Fail(4, 6);
        return;
    }

    // Snapping the band onto the parent's surface.
    std::vector<float> vWeldValues(vVertices.size(), fStart * 0.1f);
    const float L = (a - b).Length();
    CNode* pParent = GetParentNode();
    CNode* pTarget = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    // Planes that coincide give no range to divide by, so the band is then left unsnapped.
    if (L > 0.0f)
    {
        const float fSpread = GetValueFloat(eWeldSpread);
        for (size_t i = 0; i < vVertices.size(); ++i)
        {
            SSkinVertex& v = vVertices[i];
            const float e = sStart.SignedDistance(v.m_vPosition);
            // Vertices on or before the start plane keep their place, so the band still meets the
            // triangles left in the mesh.
            if (e <= 0.0f)
                continue;
            // Runs from 0 at the start plane to 1 at the end plane. With the planes 2.0 apart, a
            // vertex 0.5 in gets 0.25 and reads the spread curve at 0.75.
            const float f = std::clamp(e / L, 0.0f, 1.0f);
            vWeldValues[i] = f * fStart * 0.1f;
            const EyeVec3 c = ClosestOnSegment(m_vStartRingCentre, m_vEndRingCentre, v.m_vPosition);
            bool bHit = false;
            // Up to ten rays start on the line from the band's axis through the vertex, from the
            // widest spread inwards, and the first hit wins. A spread of 0.45 gives factors 1.45,
            // 1.40 and so on down to 1.0, the vertex itself. Without a target each try misses.
            for (int k = 0; k < 10 && !bHit; ++k)
            {
                const EyeVec3 o =
                    c + (v.m_vPosition - c) * (1.0f + fSpread * (1.0f - static_cast<float>(k) / 9.0f));
                SRayHit sHit;
                if (pTarget != nullptr && pTarget->IntersectRayUnlimited(o, w, sHit))
                {
                    const float g = GetCurveValue(eWeldSpread, 1.0f - f);
                    v.m_vPosition = v.m_vPosition + (sHit.m_vPosition - v.m_vPosition) * g;
                    // A hit without a usable normal falls back to the vertex's own, which the
                    // blend then leaves unchanged.
                    const EyeVec3 n = sHit.m_vGeometricNormal.Length() > 0.0f
                                          ? sHit.m_vGeometricNormal.Normalized()
                                          : v.m_vNormal;
                    v.m_vNormal = v.m_vNormal + (n - v.m_vNormal) * g;
                    bHit = true;
                }
                else
                {
                    // Missed rays are stored as pairs of points, origin then origin plus
                    // direction, even when a later try hits.
                    m_vMissedRays.push_back(o);
                    m_vMissedRays.push_back(o + w);
                }
            }
            // A single vertex that misses with all its rays fails the whole weld.
            if (!bHit)
            {
                Fail(5, 7);
                return;
            }
        }
    }

    std::vector<SSkinVertexExtra> vExtras(vVertices.size());
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        SSkinVertexExtra& x = vExtras[i];
        x.Reset();
        x.m_afGeneratorData3[3] = vWeldValues[i];
        // The reference point has to be read out before the anchor is overwritten below.
        const EyeVec3& vAnchor = vVertices[i].m_vAnchor;
        x.m_afGeneratorData0[0] = vAnchor.x;
        x.m_afGeneratorData0[1] = vAnchor.y;
        x.m_afGeneratorData0[2] = vAnchor.z;
        vVertices[i].m_vAnchor = bFollow ? p : m_vecStart;
        vVertices[i].m_vLodPosition = vVertices[i].m_vPosition;
    }
    BuildSkinFromVertices(rLevel.m_cWeld, vVertices, vIndices, &vExtras);
}
