/*
 * Turns the index ranges of skins into the vertices, the polygon lists per material and the counts
 * of one export object. AddBatchGeometry picks the range to read, filters out degenerate faces and
 * calls AddVertex for the corners of those it keeps, so a skin vertex is copied only once a kept
 * face needs it. Calls add up in the same object, and their order matters: outside game exports
 * with grouping 0, the first geometry fixes the object's position. CopySpinePoints likewise keeps
 * the first spine it is given until Reset empties the object. MakeUniqueName stands apart and
 * works only on the set of names its caller passes in.
 */
#include "export/context/ExportHierarchy.h"

#include "export/context/ExportContext.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeTransform.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace
{
// A triangle is kept when the squared cross product of its two unit edge vectors exceeds 1e-9.
bool IsGoodTriangle(const EyeVec3& vEdgeA, const EyeVec3& vEdgeB)
{
    // Unit edges make the test independent of the triangle's size: the squared cross product is
    // then the squared sine of the angle between them, so 1e-9 rejects angles whose sine is below
    // about 0.00003. A zero-length edge is left as it is, gives a zero cross product and is
    // rejected too.
    const EyeVec3 vA = vEdgeA.LengthSquared() > 0.0f ? vEdgeA * (1.0f / vEdgeA.Length()) : vEdgeA;
    const EyeVec3 vB = vEdgeB.LengthSquared() > 0.0f ? vEdgeB * (1.0f / vEdgeB.Length()) : vEdgeB;
    return vA.Cross(vB).LengthSquared() > 1e-9f;
}

EyeVec3 Normalized(const EyeVec3& v)
{
    // A zero vector comes back unchanged, which avoids a division by zero.
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

// v turned by a radians about the axis n (Rodrigues), renormalised.
EyeVec3 TurnAboutAxis(const EyeVec3& v, const EyeVec3& vAxis, float a)
{
    // The formula holds only for a unit axis.
    const EyeVec3 n = Normalized(vAxis);
    const float c = std::cos(a), s = std::sin(a);
    const EyeVec3 r = v * c + n.Cross(v) * s + n * (n.Dot(v) * (1.0f - c));
    return Normalized(r);
}

// The two-sided flag of the library material with the id (variants count as their base).
bool IsTwoSidedMaterial(CExportContext& rContext, int32_t nMaterial)
{
    // Negative ids must leave here, since their remainder below could be negative as well.
    if (rContext.m_pModel == nullptr || rContext.m_pModel->GetAssets() == nullptr || nMaterial < 0)
        return false;
    // The remainder strips the variant part of the id: 2005 % 1000 looks up material 5.
    const CAssets::SMaterial* pMaterial = rContext.m_pModel->GetAssets()->GetMaterial(nMaterial % 1000);
    return pMaterial != nullptr && pMaterial->m_bTwoSided;
}
} // namespace

// The object owns its children, so deleting one object deletes its whole subtree.
SExportHierarchy::~SExportHierarchy()
{
    for (SExportHierarchy* pChild : m_vChildren)
        delete pChild;
}

// Deletes the whole subtree, so pointers to former children must not be used afterwards. The
// object also forgets its owner, and its empty spine list lets CopySpinePoints fill it again.
void SExportHierarchy::Reset()
{
    for (SExportHierarchy* pChild : m_vChildren)
        delete pChild;
    m_vChildren.clear();
    m_vBatches.clear();
    m_vVertices.clear();
    m_vIndices.clear();
    m_mapPolygons.clear();
    m_mapLeafReferences.clear();
    m_vSpinePoints.clear();
    m_nNumQuads = m_nNumTriangles = m_nNumPolygons = m_nNumLeafReferences = 0;
    m_vPosition = EyeVec3();
    m_vRelativePosition = EyeVec3();
    m_pOwner = nullptr;
    m_sBounds.SetEmpty();
    m_sSubtreeBounds.SetEmpty();
}

// Counts this object's polygons over its materials, without those of its children.
// AddBatchGeometry uses a result of 0 to recognise the object's first geometry.
size_t SExportHierarchy::CountPolygons() const
{
    size_t nCount = 0;
    for (const auto& [nMaterial, vPolygons] : m_mapPolygons)
        nCount += vPolygons.size();
    return nCount;
}

uint32_t SExportHierarchy::AddVertex(uint32_t i, CSkin& rSkin, const SExportBatch& sBatch,
                                     std::map<uint32_t, uint32_t>& rMap, const SUnwrapGroup* pGroup,
                                     int nWindMode, bool bTwoSided, bool bNoLightmap)
{
    // rMap takes a skin index to its exported vertex, so faces that share a corner share one
    // export vertex. The caller must have checked i against the skin's vertex count; it is not
    // checked here.
    const auto it = rMap.find(i);
    if (it != rMap.end())
        return it->second;
    const uint32_t uiIndex = static_cast<uint32_t>(m_vVertices.size());
    rMap[i] = uiIndex;

    const SSkinVertex& v = rSkin.m_pVertices[i];
    const SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
    SExportVertex s;
    // Positions are stored relative to the vertex's anchor and the anchor is kept beside them:
    // position 5 with anchor 3 is stored as 2, and the sum gives the place back.
    s.m_vLodPosition = v.m_vLodPosition - v.m_vAnchor;
    s.m_vAnchor = v.m_vAnchor;
    s.m_vPosition = v.m_vPosition - v.m_vAnchor;
    s.m_vNormal = v.m_vNormal;
    s.m_vBinormal = v.m_vBinormal;
    s.m_vTangent = v.m_vTangent;
    s.m_fAmbientOcclusion = v.m_fAmbientOcclusion;
    if (!bNoLightmap)
        s.m_vLightmapUV = e.m_vTexCoords2;
    // With an unwrap group the coordinates are mapped into the group's region; without one they
    // only get the batch's offset.
    if (pGroup != nullptr)
    {
        s.m_vTexCoord = MapUnwrappedUV(*pGroup, sBatch, v.m_vTexCoords, UnwrapSideOffset(e));
        if (pGroup->m_fAngle != 0.0f)
        {
            // The texture turned in its space: the frame turns the other way about the normal.
            const float a = -(pGroup->m_fAngle + pGroup->m_fAdjustAngle);
            s.m_vBinormal = TurnAboutAxis(s.m_vBinormal, s.m_vNormal, a);
            s.m_vTangent = TurnAboutAxis(s.m_vTangent, s.m_vNormal, a);
        }
    }
    else
        s.m_vTexCoord = v.m_vTexCoords + sBatch.m_vTexCoordOffset;

    const float* f = v.m_sBranchWind.m_afWords;
    const float ex = v.m_vWindExtraXY.x;
    const float ey = v.m_vWindExtraXY.y;
    const float ez = v.m_fWindExtraZ;
    float* w = s.m_afWind;
    // The layout of the sixteen floats depends on the wind mode, so whoever reads m_afWind must go
    // by the same mode. Mode 7 regroups the twelve branch words from four groups of three into
    // three runs of four: words 0, 3, 6, 9 come first.
    if (nWindMode == 7)
    {
        const float afWind[16] = {f[0], f[3], f[6], f[9],  f[1], f[4], f[7], f[10],
                                  f[2], f[5], f[8], f[11], ex,   ey,   ez,   v.m_fBinormalW};
        std::copy(afWind, afWind + 16, w);
    }
    else if (nWindMode == 6)
    {
        // Words 8 and 9 each hold a whole direction in one float and are unpacked to three. That
        // fills fifteen places, and the last is set to 0.
        const EyeVec3 vA = UnpackDirection(f[8]);
        const EyeVec3 vB = UnpackDirection(f[9]);
        const float afWind[16] = {f[0], f[1], f[2], vA.x, vA.y, vA.z, f[3], f[4],
                                  f[5], f[6], vB.x, vB.y, vB.z, f[7], ex,   0.0f};
        std::copy(afWind, afWind + 16, w);
    }
    else
    {
        // The three extra floats are written twice, unpacked as directions and as they are, the
        // raw ones in the order z, y, x.
        const EyeVec3 vX = UnpackDirection(ex);
        const EyeVec3 vY = UnpackDirection(ey);
        const EyeVec3 vZ = UnpackDirection(ez);
        const float afWind[16] = {f[0], f[1], f[2], f[3], vX.x, vX.y, vX.z, ez,
                                  ey,   ex,   vY.x, vY.y, vY.z, vZ.x, vZ.y, vZ.z};
        std::copy(afWind, afWind + 16, w);
    }
    s.m_fBlend = std::clamp(v.m_fLodDataW, 0.0f, 1.0f);
    // The lowest byte becomes x, so 0x0000FF gives (1, 0, 0). The top byte is not read, and alpha
    // is set to 1.
    s.m_vColor = EyeVec3(static_cast<float>(v.m_uiColor & 0xFFu) / 255.0f,
                         static_cast<float>((v.m_uiColor >> 8) & 0xFFu) / 255.0f,
                         static_cast<float>((v.m_uiColor >> 16) & 0xFFu) / 255.0f);
    s.m_fColorAlpha = 1.0f;
    // The address serves as a number that tells instances apart. Without a scene object the part
    // number is added to the node's address, so that different parts of one node get different
    // values.
    s.m_pInstance = sBatch.m_pSceneObject != nullptr ? reinterpret_cast<uintptr_t>(sBatch.m_pSceneObject)
                                                     : reinterpret_cast<uintptr_t>(sBatch.m_pNode) +
                                                           static_cast<uintptr_t>(sBatch.m_nPart);
    s.m_eGeometryType = static_cast<uint8_t>(sBatch.m_eGeometryType);
    s.m_bWindLeaf2 = sBatch.m_bWindLeaf2;
    // Set only for mesh batches that come from a node and not from a scene object.
    s.m_bNodeMesh = sBatch.m_eGeometryType == eExportMeshes && sBatch.m_pSceneObject == nullptr &&
                            sBatch.m_pNode != nullptr
                        ? 1
                        : 0;
    s.m_nBoneId = static_cast<int32_t>(e.m_uiBoneId);
    s.m_bTwoSided = bTwoSided ? 1 : 0;
    m_vVertices.push_back(s);
    return uiIndex;
}

// Appends the batch's faces to m_mapPolygons and their corners to m_vVertices, in one pass over
// its skin and, when vertex blends are on for a branch batch, a second over its blend skin. A pass
// whose skin is null or has no vertices is skipped.
void SExportHierarchy::AddBatchGeometry(SExportBatch& sBatch, CExportContext& rContext)
{
    const SExportOptions& o = rContext.m_sOptions;
    const SUnwrapGroup* pGroup = nullptr;
    if (o.m_bTextureUnwrapUVs && !rContext.m_mapUnwrapGroups.empty())
    {
        SUnwrapGroupKey sKey;
        ComputeUnwrappedUVs(rContext, sKey, sBatch, false, o.m_bGame, 0);
        // When no group lies under the key, pGroup stays null and the texture coordinates take the
        // batch's plain offset.
        const auto it = rContext.m_mapUnwrapGroups.find(sKey);
        if (it != rContext.m_mapUnwrapGroups.end())
            pGroup = &it->second;
    }
    // A per-node group draws the blend geometry into its own region: no second pass.
    const int nPasses = (o.m_nVertexBlends != 0 && sBatch.m_eGeometryType == eExportBranches &&
                         sBatch.m_pBlendSkin != nullptr && (pGroup == nullptr || !pGroup->m_bUnwrapped))
                            ? 2
                            : 1;
    // Marks where this batch's vertices begin, so that the scene-object move at the end leaves
    // those of earlier batches alone.
    const size_t uiFirstNewVertex = m_vVertices.size();
    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        CSkin* pSkin = nPass == 0 ? sBatch.m_pSkin : sBatch.m_pBlendSkin;
        if (pSkin == nullptr || pSkin->m_pVertices == nullptr)
            continue;
        CSkin& s = *pSkin;
        // Has to come before any vertex is read, because AddVertex subtracts each vertex's anchor
        // from its positions.
        s.CopyAnchorToVertices();

        // The range: the batch's quads when the skin has any, else its triangles; the blend pass takes
        // the whole skin.
        bool bQuads = false;
        uint32_t uiFirst = 0;
        uint32_t uiEnd = 0;
        if (nPass == 0)
        {
            if (s.m_pQuadIndices != nullptr && s.m_uiNumQuadIndices > 0 &&
                sBatch.m_nEndQuadIndex > sBatch.m_nFirstQuadIndex)
            {
                bQuads = true;
                uiFirst = static_cast<uint32_t>(std::max(sBatch.m_nFirstQuadIndex, 0));
                uiEnd = std::min(static_cast<uint32_t>(sBatch.m_nEndQuadIndex), s.m_uiNumQuadIndices);
            }
            else
            {
                uiFirst = static_cast<uint32_t>(std::max(sBatch.m_nFirstTriangleIndex, 0));
                // A negative end is raised to 0 before the cast; as an unsigned number -1 would
                // become 4294967295 and the limit would then select the whole skin.
                uiEnd = std::min(static_cast<uint32_t>(std::max(sBatch.m_nEndTriangleIndex, 0)),
                                 s.m_uiNumIndices);
            }
        }
        else if (s.m_pQuadIndices != nullptr && s.m_uiNumQuadIndices > 0)
        {
            bQuads = true;
            uiEnd = s.m_uiNumQuadIndices;
        }
        else
            uiEnd = s.m_uiNumIndices;

        int32_t nMaterial = nPass == 0 ? sBatch.m_nMaterial : sBatch.m_nBlendMaterial;
        // Looked up before the remapping below replaces the id, so the flag is that of the batch's
        // own material.
        const bool bTwoSided = IsTwoSidedMaterial(rContext, nMaterial);
        const uint32_t* pIndices = bQuads ? s.m_pQuadIndices : s.m_pIndices;
        // CountPolygons is 0 only until a face has been kept, so later batches do not move the
        // object's position.
        if (nPass == 0 && o.m_eGrouping == 0 && CountPolygons() == 0 && !o.m_bGame)
        {
            m_vPosition = s.m_vAnchor;
            // Leaves add the anchor of the first vertex their range uses. The range and index
            // checks keep an empty range or a bad index from being read.
            if ((sBatch.m_eGeometryType == eExportLeaves ||
                 sBatch.m_eGeometryType == eExportCameraFacingLeaves) &&
                uiEnd > uiFirst && pIndices[uiFirst] < s.m_uiNumVertices)
                m_vPosition += s.m_pVertices[pIndices[uiFirst]].m_vAnchor;
        }
        if (o.m_bGame && rContext.m_mapUnwrapMaterials.count(nMaterial) != 0)
            nMaterial = rContext.m_mapMaterialRemap[nMaterial];

        // Made anew for each pass, because an index has a meaning only within its own skin.
        // Vertices are therefore not shared between batches or between the two passes.
        std::map<uint32_t, uint32_t> mapVertices;
        std::vector<SExportPolygon>& vPolygons = m_mapPolygons[nMaterial];
        const bool bNoLightmap = !o.m_bIncludeLightmapUVs;
        const int nWindMode = rContext.GetWindMode();
        auto Position = [&s](uint32_t i) { return s.m_pVertices[i].m_vPosition; };
        // The blend pass gets no group, so its coordinates are not mapped into an unwrap region.
        auto Add = [&](uint32_t i)
        {
            return AddVertex(i, s, sBatch, mapVertices, nPass == 0 ? pGroup : nullptr, nWindMode, bTwoSided,
                             bNoLightmap);
        };
        auto Valid = [&s](uint32_t i) { return i < s.m_uiNumVertices; };
        if (!bQuads)
        {
            // Indices left over at the end are ignored: a range from 0 to 8 gives triangles at 0
            // and 3, and indices 6 and 7 are dropped.
            for (uint32_t t = uiFirst; t + 3 <= uiEnd; t += 3)
            {
                const uint32_t i0 = pIndices[t], i1 = pIndices[t + 1], i2 = pIndices[t + 2];
                if (!Valid(i0) || !Valid(i1) || !Valid(i2))
                    continue;
                // Tested before the corners are added, so a rejected triangle leaves no unused
                // vertices behind.
                if (!IsGoodTriangle(Position(i0) - Position(i1), Position(i0) - Position(i2)))
                    continue;
                SExportPolygon sPolygon;
                sPolygon.m_anVertices[0] = Add(i0);
                sPolygon.m_anVertices[1] = Add(i1);
                sPolygon.m_anVertices[2] = Add(i2);
                vPolygons.push_back(sPolygon);
                ++m_nNumTriangles;
                ++m_nNumPolygons;
            }
        }
        else
        {
            for (uint32_t q = uiFirst; q + 4 <= uiEnd; q += 4)
            {
                const uint32_t i0 = pIndices[q], i1 = pIndices[q + 1], i2 = pIndices[q + 2],
                               i3 = pIndices[q + 3];
                if (!Valid(i0) || !Valid(i1) || !Valid(i2) || !Valid(i3))
                    continue;
                // The quad is judged as two halves along the diagonal from i0 to i2. If just one
                // half is good it is kept as a triangle, and if neither is, the quad adds nothing.
                const bool bA = IsGoodTriangle(Position(i1) - Position(i0), Position(i2) - Position(i0));
                const bool bB = IsGoodTriangle(Position(i2) - Position(i0), Position(i3) - Position(i0));
                auto AddTriangle = [&](uint32_t a, uint32_t b, uint32_t c)
                {
                    SExportPolygon sPolygon;
                    sPolygon.m_anVertices[0] = Add(a);
                    sPolygon.m_anVertices[1] = Add(b);
                    sPolygon.m_anVertices[2] = Add(c);
                    vPolygons.push_back(sPolygon);
                    ++m_nNumTriangles;
                    ++m_nNumPolygons;
                };
                if (bA && bB)
                {
                    // Game exports get triangles only: a good quad counts as two triangles and two
                    // polygons there, elsewhere as one quad and one polygon. The halves share i0
                    // and i2 through mapVertices, so four vertices suffice either way.
                    if (o.m_bGame)
                    {
                        AddTriangle(i0, i1, i2);
                        AddTriangle(i0, i2, i3);
                    }
                    else
                    {
                        SExportPolygon sPolygon;
                        sPolygon.m_anVertices[0] = Add(i0);
                        sPolygon.m_anVertices[1] = Add(i1);
                        sPolygon.m_anVertices[2] = Add(i2);
                        sPolygon.m_anVertices[3] = Add(i3);
                        vPolygons.push_back(sPolygon);
                        ++m_nNumQuads;
                        ++m_nNumPolygons;
                    }
                }
                else if (bA)
                    AddTriangle(i0, i1, i2);
                else if (bB)
                    AddTriangle(i0, i2, i3);
            }
        }
        // Taking the reference above created the entry, so a material without a kept face is
        // removed again. Polygons an earlier batch stored under the same material keep the entry
        // alive.
        if (vPolygons.empty())
            m_mapPolygons.erase(nMaterial);
    }

    // Scene-object meshes move into the object's frame.
    if (sBatch.m_eGeometryType == eExportMeshes && sBatch.m_pSceneObject != nullptr)
    {
        const EyeMatrix4 mLocal = sBatch.m_pSceneObject->GetLocalMatrix();
        EyeMatrix3 mRotation;
        EyeVec3 vScale(1.0f, 1.0f, 1.0f);
        if (EyeTransform* pTransform = dynamic_cast<EyeTransform*>(sBatch.m_pSceneObject))
        {
            mRotation.RotateAxisAngle(pTransform->GetRotation());
            vScale = pTransform->GetScale();
        }
        // Multiplies v as a row vector, so the columns of the matrix give the components of the
        // result.
        auto Rotate = [&mRotation](const EyeVec3& v)
        {
            return EyeVec3(v.x * mRotation(0, 0) + v.y * mRotation(1, 0) + v.z * mRotation(2, 0),
                           v.x * mRotation(0, 1) + v.y * mRotation(1, 1) + v.z * mRotation(2, 1),
                           v.x * mRotation(0, 2) + v.y * mRotation(1, 2) + v.z * mRotation(2, 2));
        };
        for (size_t i = uiFirstNewVertex; i < m_vVertices.size(); ++i)
        {
            SExportVertex& v = m_vVertices[i];
            // The anchor takes the full matrix, translation included. The position is relative to
            // the anchor and so gets only scale and rotation; translating it as well would count
            // the move twice.
            v.m_vAnchor = mLocal.TransformPoint(v.m_vAnchor);
            v.m_vPosition = Rotate(
                EyeVec3(v.m_vPosition.x * vScale.x, v.m_vPosition.y * vScale.y, v.m_vPosition.z * vScale.z));
            v.m_vNormal = Normalized(Rotate(v.m_vNormal));
            v.m_vBinormal = Normalized(Rotate(v.m_vBinormal));
            v.m_vTangent = Normalized(Rotate(v.m_vTangent));
        }
    }
}

// The pointer must lead to a std::vector of SSpinePoint, as the cast cannot check it. A null
// pointer, or a spine already held, leaves the object unchanged.
void SExportHierarchy::CopySpinePoints(const void* pSpinePoints)
{
    if (pSpinePoints == nullptr || !m_vSpinePoints.empty())
        return;
    const std::vector<SSpinePoint>& vSpine = *static_cast<const std::vector<SSpinePoint>*>(pSpinePoints);
    // Sized before the parallel loop, so that each step writes only its own element and nothing is
    // reallocated meanwhile.
    m_vSpinePoints.resize(vSpine.size());
    const int nCount = static_cast<int>(vSpine.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nCount; ++i)
    {
        const SSpinePoint& p = vSpine[static_cast<size_t>(i)];
        float* r = m_vSpinePoints[static_cast<size_t>(i)].m_af;
        r[0] = p.m_vPosition.x;
        r[1] = p.m_vPosition.y;
        r[2] = p.m_vPosition.z;
        r[3] = r[4] = r[5] = 0.0f;
        r[6] = p.m_fRadius;
        // The same regrouping as wind mode 7 in AddVertex: r[8] takes word 3. With position, three
        // zeros and radius before them, the twelve words end at r[18].
        static const int s_anOrder[12] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};
        for (int k = 0; k < 12; ++k)
            r[7 + k] = p.m_sBranchWind[s_anOrder[k]];
    }
}

// Changes rstrName in place and also returns it. Spaces become underscores before the lookup, so
// "Bark 1" and "Bark_1" count as the same name.
std::string MakeUniqueName(std::string& rstrName, std::set<std::string>& rsetUsed)
{
    std::replace(rstrName.begin(), rstrName.end(), ' ', '_');
    if (rsetUsed.insert(rstrName).second)
        return rstrName;
    std::string strStem = rstrName;
    // Strips an old number so that counting goes on instead of stacking: with "Bark_2" taken, the
    // stem is "Bark" and the next free name may be "Bark_3", not "Bark_2_2". A name of digits
    // alone leaves an empty stem and becomes "_2" or higher. The cast is needed because isdigit is
    // undefined for negative char values.
    while (!strStem.empty() &&
           (std::isdigit(static_cast<unsigned char>(strStem.back())) || strStem.back() == '_'))
        strStem.pop_back();
    for (int n = 2;; ++n)
    {
        const std::string strCandidate = strStem + "_" + std::to_string(n);
        // The insertion tests and reserves the name in one step. The set is finite, so the count
        // reaches a free name.
        if (rsetUsed.insert(strCandidate).second)
        {
            rstrName = strCandidate;
            return rstrName;
        }
    }
}
