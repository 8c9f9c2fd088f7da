// The zone's geometry and what it hands on: the outline skins of a zone without meshes, the mesh skin of a
// zone covered by a mesh asset, the skins it draws and uploads, its edge overlay, its six viewport handles
// and its export batch.

#include "generators/zone/ZoneNode.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Bit tested in the model's draw flags by DrawNode; without it a selected mesh zone gets no edge
// lines.
constexpr uint32_t c_uiEdgeOverlayFlag = 0x100;
// Kinds passed to AddToGeometryBatch. The ring's indices are line pairs and the disc's are
// triangles, so the two outline skins can't share a kind; a mesh goes out under one of the other
// two, depending on eApplyWind.
constexpr int32_t c_nRingKind = 16;
constexpr int32_t c_nDiscKind = 17;
constexpr int32_t c_nWindMeshKind = 0;
constexpr int32_t c_nMeshKind = 15;

// True during an image or beauty render, when the outline skins must stay out of the picture.
// Without an application object the answer is false.
bool ImageOnly()
{
    return g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender());
}
} // namespace

// Wind mode 8 gives 0xFFFF0000 and other modes white. The colour is written into the vertices
// while a skin is built, so skins built earlier keep their old colour until they are built again.
uint32_t CZoneNode::GetZoneColor() const
{
    return CTreeModel::GetWindMode(GetTreeModel()) == 8 ? 0xFFFF0000u : 0xFFFFFFFFu;
}

// ---- Outline
// ------------------------------------------------------------------------------------------------------

void CZoneNode::BuildOutlineSkins()
{
    // The segment count grows by ten per unit of radius and has a floor of 256. Radius 5 gives 32
    // + 50 = 82, raised to 256; radius 30 gives 32 + 300 = 332.
    const uint32_t N = static_cast<uint32_t>(std::max(32 - static_cast<int32_t>(m_fRadius * -10.0f), 256));
    // The ring has N + 1 vertices on the circle plus the centre, and its index buffer holds line
    // pairs: N segments and one radius line. With N = 256 that is 258 vertices and 514 indices.
    m_cRingSkin.ResizeVertices(N + 2);
    m_cRingSkin.ResizeTriangleIndices(2 * N + 2);
    m_cRingSkin.ClearQuadIndices(false);
    // The disc does without the centre vertex: N + 1 circle vertices and a fan of N - 1 triangles,
    // so 257 vertices and 765 indices for N = 256.
    m_cDiscSkin.ResizeVertices(N + 1);
    m_cDiscSkin.ResizeTriangleIndices(3 * (N - 1));
    m_cDiscSkin.ClearQuadIndices(false);
    const EyeVec3 X = m_matStartFrame.GetRow(0), Y = m_matStartFrame.GetRow(1);
    const uint32_t uiColor = GetZoneColor();
    // Resets the whole vertex and its extra data before setting them, as resized buffers may hold
    // old values. Normal, binormal and tangent are the fixed world axes, even when the start frame
    // is tilted.
    auto Fill = [&](SSkinVertex& v, SSkinVertexExtra& e, const EyeVec3& p)
    {
        v = SSkinVertex();
        v.m_vPosition = p;
        v.m_fAmbientOcclusion = 1.0f;
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_fBinormalW = 0.0f;
        v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        v.m_vTexCoords = EyeVec2();
        v.m_vWindExtraXY = EyeVec2();
        v.m_vLodPosition = EyeVec3();
        v.m_fLodDataW = 1.0f;
        std::fill(std::begin(v.m_sBranchWind.m_afWords), std::end(v.m_sBranchWind.m_afWords), 0.0f);
        v.m_vAnchor = EyeVec3();
        v.m_uiColor = uiColor;
        e = SSkinVertexExtra();
    };
    // The loop includes j = N, which lands on the place of vertex 0 again. The segment and fan
    // loops can therefore use j + 1 without wrapping round.
    for (uint32_t j = 0; j <= N; ++j)
    {
        const float fTheta = static_cast<float>(j) / static_cast<float>(N) * 6.2831855f;
        Fill(m_cRingSkin.m_pVertices[j], m_cRingSkin.m_pVertexExtras[j],
             m_vCentre + X * (m_fRadius * std::cos(fTheta)) + Y * (m_fRadius * std::sin(fTheta)));
        // The disc copies the ring's vertices, so its rim lies exactly on the ring.
        m_cDiscSkin.m_pVertices[j] = m_cRingSkin.m_pVertices[j];
        m_cDiscSkin.m_pVertexExtras[j] = m_cRingSkin.m_pVertexExtras[j];
    }
    // The centre goes after the circle vertices, at N + 1, and serves just the radius line.
    Fill(m_cRingSkin.m_pVertices[N + 1], m_cRingSkin.m_pVertexExtras[N + 1], m_vCentre);
    for (uint32_t j = 0; j < N; ++j)
    {
        m_cRingSkin.m_pIndices[2 * j] = j;
        m_cRingSkin.m_pIndices[2 * j + 1] = j + 1;
    }
    // One radius line from the centre to the first ring vertex shows the frame's X axis.
    m_cRingSkin.m_pIndices[2 * N] = N + 1;
    m_cRingSkin.m_pIndices[2 * N + 1] = 0;
    // The fan pivots on vertex N, not on the centre. As that vertex coincides with vertex 0, the
    // first triangle (N, 0, 1) has no area and the other N - 2 fill the polygon, ending with (N, N
    // - 2, N - 1).
    for (uint32_t j = 0; j + 1 < N; ++j)
    {
        m_cDiscSkin.m_pIndices[3 * j] = N;
        m_cDiscSkin.m_pIndices[3 * j + 1] = j;
        m_cDiscSkin.m_pIndices[3 * j + 2] = j + 1;
    }
    // The vertices already include the zone's centre, so the anchor is zero; a non-zero one would
    // describe an offset they don't have.
    m_cRingSkin.SetAnchor(EyeVec3(), false);
    m_cDiscSkin.SetAnchor(EyeVec3(), false);
}

// ---- Mesh skin
// ----------------------------------------------------------------------------------------------------

void CZoneNode::BuildMeshSkin()
{
    // A mesh zone holds exactly one skin, so 0 is the one level index that CollectSkins, GetSkin,
    // DrawNode and the export accept. An existing single skin is kept and refilled, which is why
    // each buffer below has to be resized or cleared.
    if (m_vMeshSkins.size() != 1)
    {
        m_vMeshSkins.clear();
        m_vMeshSkins.resize(1);
    }
    // Set before the mesh is looked up: a zone whose mesh can't be found stays in mesh mode with
    // an empty skin and does not fall back to the outline.
    m_bMeshMode = true;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const int32_t nMesh = GetMeshId();
    SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(nMesh) : nullptr;
    if (pMesh == nullptr || pMesh->m_vLods.empty())
    {
        // The triangle lists describe the previous mesh, so they go together with its skin. One
        // fresh skin takes its place to keep the count at one.
        m_vTriangles.clear();
        m_mapMaskedTriangles.clear();
        m_vMeshSkins.clear();
        m_vMeshSkins.resize(1);
        return;
    }
    m_bMeshIsCollection = pAssets->IsMeshCollection(nMesh);
    CSkin& rSkin = m_vMeshSkins.front();

    // One wind block is fetched for the whole mesh, from the parent at the zone's start position
    // or, without a parent, from the model's wind mode. The vertex loop copies it into each
    // vertex.
    SBranchWindBlock sWind;
    int32_t nLevel = 0;
    if (CNode* pParent = GetParentNode())
        pParent->GetBranchWind(sWind, GetEffectiveStartPercent(), m_nAnchorIndex, nLevel);
    else
        DefaultBranchWind(sWind, CTreeModel::GetWindMode(pModel));

    // Applying wind also decides which of the model's quad settings counts: the one for branches
    // with wind, the one for meshes without.
    const bool bWind = GetValueBool(eApplyWind);
    const bool bQuads =
        pModel != nullptr && (bWind ? pModel->UseQuadsForBranches() : pModel->UseQuadsForMeshes());

    // The level of detail is read from the curve at position 0. Without a generator or a curve the
    // value is 1, which selects level 0.
    const EyeBezierSpline* pLodCurve =
        m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(eMeshLod) : nullptr;
    const float v =
        pLodCurve != nullptr ? m_aNodeValues[eMeshLod].EvaluateCurve(0.0f, pLodCurve, m_vEdits) : 1.0f;
    // True for a negative curve value, which stands for no mesh at all. The skin is emptied but
    // stays in the vector, and the export later skips it because it has no vertices.
    if (1.0f - v > 1.0f)
    {
        rSkin.Reset();
        m_vTriangles.clear();
        m_mapMaskedTriangles.clear();
        m_bHasSkin = GetValueBool(eIncludeInModel);
        return;
    }
    // Maps 1 to level 0, 0.5 to level 1 and 0 to level 2: for 0.5 the sum is 2 * 0.5 + 0.5 = 1.5,
    // cut to 1. Adding 0.5 before the cast rounds to the nearest level.
    int32_t k = std::clamp(static_cast<int32_t>(2.0f * (1.0f - v) + 0.5f), 0, 2);
    // A mesh may have fewer than three levels; with a single one this yields 0. The list is known
    // not to be empty here, so the result can't be negative.
    k = std::min(k, static_cast<int32_t>(pMesh->m_vLods.size()) - 1);
    // Empty levels are passed over towards level 0, which is taken even if it is empty too.
    while (k > 0 && pMesh->m_vLods[static_cast<size_t>(k)].m_vVertices.empty())
        --k;
    const SMeshData& rLevel = pMesh->m_vLods[static_cast<size_t>(k)];

    const uint32_t uiVertices = static_cast<uint32_t>(rLevel.m_vVertices.size());
    rSkin.ResizeVertices(uiVertices);
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(rLevel.m_vIndices.size()));
    std::copy(rLevel.m_vIndices.begin(), rLevel.m_vIndices.end(), rSkin.m_pIndices);
    // Quad indices come in addition to the triangle indices copied above. If they aren't wanted or
    // the level has none, those left from an earlier build must be cleared.
    if (bQuads && !rLevel.m_vQuadIndices.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(rLevel.m_vQuadIndices.size()));
        std::copy(rLevel.m_vQuadIndices.begin(), rLevel.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(false);

    const float fLevelScale = pMesh->GetLevelBase(k);
    // Applies to plain meshes: the level's own scale or the size property, times the size scalar.
    // Collection vertices use fLevelScale alone.
    const float s = (GetValueBool(eUseActualSize) ? fLevelScale : GetValueFloat(eMeshSize)) * GetSizeScalar();
    // Positions are stored where they are drawn: the batches and writers take skin positions as they
    // stand, so a zone mesh keeps the centre as its anchor point without holding positions relative to
    // it (a collection keeps its own coordinates about the origin).
    if (m_bMeshIsCollection)
        rSkin.SetAnchor(EyeVec3(), true);
    else if (bWind)
        rSkin.SetAnchor(EyeVec3(), false);
    else
        rSkin.SetAnchor(m_vCentre, false);
    // Inverted start values let the first vertex set both limits. A level without vertices leaves
    // the minimum above the maximum.
    m_fMeshMinZ = FLT_MAX;
    m_fMeshMaxZ = -FLT_MAX;
    const EyeMatrix3& F = m_matStartFrame;
    const uint32_t uiColor = GetZoneColor();
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        const SMeshVertex& m = rLevel.m_vVertices[i];
        SSkinVertex& rv = rSkin.m_pVertices[i];
        rv = SSkinVertex();
        if (m_bMeshIsCollection)
        {
            // A collection is neither turned by the start frame nor moved to the centre, so its
            // vectors are copied as they are.
            rv.m_vPosition = m.m_vPosition * fLevelScale;
            rv.m_vNormal = m.m_vNormal;
            rv.m_vBinormal = m.m_vBinormal;
            rv.m_vTangent = m.m_vTangent;
            m_fMeshMinZ = std::min(m_fMeshMinZ, rv.m_vPosition.z);
            m_fMeshMaxZ = std::max(m_fMeshMaxZ, rv.m_vPosition.z);
        }
        else
        {
            // The height limits are taken from the scaled position before it is turned and moved,
            // so they are heights in the mesh's own space and not in the scene.
            const EyeVec3 p = m.m_vPosition * s;
            m_fMeshMinZ = std::min(m_fMeshMinZ, p.z);
            m_fMeshMaxZ = std::max(m_fMeshMaxZ, p.z);
            // Turn first, then move: adding the centre before the turn would swing the mesh around
            // the scene origin. The three direction vectors are turned only.
            rv.m_vPosition = F.TransformVector(p) + m_vCentre;
            rv.m_vNormal = F.TransformVector(m.m_vNormal);
            rv.m_vBinormal = F.TransformVector(m.m_vBinormal);
            rv.m_vTangent = F.TransformVector(m.m_vTangent);
        }
        rv.m_vTexCoords = m.m_vTexCoords;
        rv.m_vWindExtraXY = EyeVec2();
        rv.m_fBinormalW = 0.0f;
        // Must follow the position above, since it repeats the final value for both kinds of mesh.
        rv.m_vLodPosition = rv.m_vPosition;
        rv.m_fLodDataW = 1.0f;
        std::copy(std::begin(sWind.m_afValues), std::end(sWind.m_afValues), rv.m_sBranchWind.m_afWords);
        rv.m_uiColor = uiColor;
        SSkinVertexExtra& re = rSkin.m_pVertexExtras[i];
        re = SSkinVertexExtra();
        re.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
        re.m_vTexCoords2 = m.m_vLightmapTexCoords;
    }
    // Has to come after the loop, which resets the occlusion of each vertex to (0, 0, 0, 1).
    rSkin.ApplyAmbientOcclusion(false, pModel != nullptr && pModel->m_bDiscardAmbientOcclusion);
    // Needs the finished skin. The early exits above clear the triangle lists instead, so the
    // lists don't outlive the mesh they were made from.
    BuildTriangleList();
    m_bHasSkin = GetValueBool(eIncludeInModel);
}

// ---- Skins
// --------------------------------------------------------------------------------------------------------

void CZoneNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    // A zone without a valid position may still hold skins from an earlier build, so this test
    // comes before any skin is handed out.
    if (m_bDeleted || m_bExcluded || !m_bValidPosition)
        return;
    CTreeModel* pModel = GetTreeModel();
    const bool bOcclusion = pModel != nullptr && pModel->m_bOcclusionRender;
    // Occlusion and image renders take just mesh zones that are included in the model; the outline
    // is an aid for the viewport.
    if ((bOcclusion || ImageOnly()) && !(m_bMeshMode && GetValueBool(eIncludeInModel)))
        return;
    // Hiding or isolating the generator hides its zones as well, whatever their own state.
    const bool bHidden =
        IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated());
    if (bHidden && !bIncludeHidden)
        return;
    if (m_bMeshMode)
    {
        // A level outside the vector adds nothing and is no error. The caller gets a pointer into
        // this node's vector, which stays valid until the skins are rebuilt or replaced.
        if (nLod >= 0 && static_cast<size_t>(nLod) < m_vMeshSkins.size())
            vSkins.push_back(&m_vMeshSkins[static_cast<size_t>(nLod)]);
        return;
    }
    // With bIncludeHidden the ring is left out, even for a visible zone, and the caller gets the
    // disc alone. The ring's indices are line pairs and would make no sense read as triangles.
    // Outlines have no levels, so nLod plays no part.
    if (!bIncludeHidden)
        vSkins.push_back(&m_cRingSkin);
    vSkins.push_back(&m_cDiscSkin);
}

// Gives out the mesh skin only: an outline zone, a skin number other than 0 or a level out of
// range returns null. Unlike CollectSkins it doesn't look at whether the zone is deleted or
// hidden.
CSkin* CZoneNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    if (nSkin != 0 || !m_bMeshMode || nLod < 0 || static_cast<size_t>(nLod) >= m_vMeshSkins.size())
        return nullptr;
    return &m_vMeshSkins[static_cast<size_t>(nLod)];
}

void CZoneNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                               bool bForce)
{
    // Geometry goes out once, until the flag is cleared or bForce is set. The early returns below
    // leave the flag as it is, so a node turned away while hidden or not yet computed can be taken
    // by a later call.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bExcluded || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown || !m_bValidPosition)
        return;
    const bool bInclude = GetValueBool(eIncludeInModel);
    if (ImageOnly() && !(m_bMeshMode && bInclude))
        return;
    // Spreads the nodes over buckets by index: with 3 buckets, node 7 belongs to bucket 1 and is
    // skipped for the others. A count of 0 or less turns the split off, which also avoids a
    // division by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (m_pGenerator == nullptr || IsHiddenOrIsolated() || m_pGenerator->IsHiddenOrIsolated())
        return;
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    if (m_bMeshMode)
    {
        if (!m_vMeshSkins.empty())
        {
            // A zone outside the model is sent with material 0. A negative value is raised to 0
            // below, because the cast to unsigned would turn -1 into 4294967295.
            const int32_t nMaterial = bInclude ? m_aNodeValues[eMeshes].GetIntOverride(m_vEdits) : 0;
            CSkin& rSkin = m_vMeshSkins.front();
            // Bounds are set before the skin is handed over, so the batch doesn't receive those of
            // an earlier build.
            rSkin.SetBounds(GetBoundingBox());
            m_pGenerator->AddToGeometryBatch(GetValueBool(eApplyWind) ? c_nWindMeshKind : c_nMeshKind, uiNode,
                                             eMeshes, nRow, nBucket,
                                             static_cast<uint32_t>(std::max(nMaterial, 0)), &rSkin, 0, 0, 0);
        }
    }
    else
    {
        // Ring and disc share the node's box and are sent as two entries of different kinds, with
        // -1 where a mesh passes its property.
        m_cRingSkin.SetBounds(GetBoundingBox());
        m_cDiscSkin.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(c_nRingKind, uiNode, -1, nRow, nBucket, 0, &m_cRingSkin, 0, 0, 0);
        m_pGenerator->AddToGeometryBatch(c_nDiscKind, uiNode, -1, nRow, nBucket, 0, &m_cDiscSkin, 0, 0, 0);
    }
    m_bGeometryUploaded = true;
}

void CZoneNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // The zone's surfaces go out through UploadGeometry; what this method draws itself is the edge
    // overlay. A deleted or excluded zone also stops the walk to its children.
    if (m_bDeleted || m_bExcluded)
        return;
    CTreeModel* pModel = GetTreeModel();
    const bool bShown =
        m_pGenerator != nullptr && !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    // The overlay needs a shown mesh zone, a selected node or generator, a level that exists and
    // the draw flag. The model pointer is tested before its flags are read.
    if (m_bMeshMode && bShown && bSelected && nLod >= 0 && static_cast<size_t>(nLod) < m_vMeshSkins.size() &&
        pModel != nullptr && (pModel->m_uiDrawFlags & c_uiEdgeOverlayFlag) != 0)
    {
        const EyeBounds& cBox = GetBoundingBox();
        // The longest side of the box sets the size passed for the lines: a box of 10 by 4 by 2
        // gives 0.075 * 10 = 0.75. An invalid box leaves it at 0.
        float s = 0.0f;
        if (cBox.IsValid())
            s = std::max({cBox.vMax.x - cBox.vMin.x, cBox.vMax.y - cBox.vMin.y, cBox.vMax.z - cBox.vMin.z});
        CSkin& rSkin = m_vMeshSkins[static_cast<size_t>(nLod)];
        rSkin.DrawDebugLines(rSkin.m_bAnchorOffset, nullptr, false, 0.075f * s);
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

// ---- Handles
// ------------------------------------------------------------------------------------------------------

void CZoneNode::AddManipulators(std::vector<void*>& vManipulators)
{
    // The base class adds its entries first, then the zone's slots follow as null pointers.
    // PlaceManipulators fills them later.
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CZoneNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    // Lends FillManipulators as the builder, which writes its entries from m_nFirstManipulator on.
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { FillManipulators(vList); });
}

void CZoneNode::FillManipulators(std::vector<SManipulator>& vList)
{
    // The six handles take the slots f to f + 5, first the three dials and then the three offsets.
    // A negative first slot means none were reserved, so nothing is written.
    const int32_t f = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    if (f < 0)
        return;
    const EyeMatrix3 F = m_matStartFrame;
    // The attachment frame: where the parent places the node, else the node's own frame.
    EyeMatrix3 A = F;
    CNode* pParent = GetParentNode();
    // A parent without length has no path to attach to, so the node's own frame stays in use.
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        EyeVec3 vScratch;
        EyeMatrix3 matFrame, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        // The edited position may leave the parent's range: 0.95 with an edit of 0.1 is held at 1.
        const float fPosition =
            std::clamp(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), 0.0f, 1.0f);
        // Just matFrame is used from the results; the other outputs are there to satisfy the call.
        // If the parent can't place the child, A keeps the node's own frame.
        if (pParent->AttachChild(fPosition, m_fAngleStartPercent + GetCommonEditFloat(eEditRotation),
                                 m_nAnchorIndex, vScratch, matFrame, matAttach, fPath, fRadius, nullptr,
                                 m_uiSeedId, m_pGenerator, true))
            A = matFrame;
    }
    // The rotate calls change a matrix in place, so each dial gets its own copy and F stays
    // untouched for the offset handles.
    EyeMatrix3 F1 = F;
    F1.RotateZ(-90.0f);
    EyeMatrix3 F2 = F;
    F2.RotateY(-90.0f);
    F2.RotateX(-90.0f);
    struct SDial
    {
        const char* m_szName;
        int32_t m_nRecord;
        EyeMatrix3 m_matFrame;
        float m_fScale;
    };
    // A dial turns by a five-hundredth of the pixels dragged along it; "Right rotation" turns the other way.
    const SDial aDials[3] = {{"Out rotation", eOutRotation, F, 1.0f / 500.0f},
                             {"Right rotation", eRightRotation, F1, -1.0f / 500.0f},
                             {"Up rotation", eUpRotation, F2, 1.0f / 500.0f}};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Checked for each slot, so a list that is too short is never written past its end.
        // Returning here keeps the handles already written and skips the last line, so the rebuild
        // request isn't cleared.
        if (f + i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n",
                      f + i, n);
            return;
        }
        // Another copy, since the table entry is const and the dial needs a further turn of 45
        // degrees.
        EyeMatrix3 M = aDials[i].m_matFrame;
        M.RotateX(45.0f);
        SManipulator r =
            MakeRingDial(this, aDials[i].m_szName, aDials[i].m_nRecord, m_vecStart, M, 1.5f, 0.0225f, 0.75f,
                         1.0875f, -0.6108652f, 0.6108652f, 69, aDials[i].m_fScale);
        // Ties the dial to the node value it edits, the same record that was passed to
        // MakeRingDial.
        r.m_nValueIndex = aDials[i].m_nRecord;
        r.m_uUseScreenAmount = 1;
        vList[static_cast<size_t>(f + i)] = r;
    }
    const char* const aszOffsets[3] = {"X offset", "Y offset", "Z offset"};
    const int32_t anProperties[3] = {ePropX, ePropY, ePropZ};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (f + 3 + i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), f + 3 + i);
            return;
        }
        SManipulator r;
        r.m_strName = aszOffsets[i];
        r.m_pOwner = this;
        r.m_nKind = 5;
        // Without a property array the handle is still made, but with no property behind it.
        r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[anProperties[i]] : nullptr;
        r.m_matFrame = F;
        // The handle sits 1.5 units from the start along row i of the attachment frame and its
        // label another 1.5 further, at 3. The orientation above comes from the node's own frame,
        // which can differ from A.
        r.m_vPosition = m_vecStart + A.GetRow(i) * 1.5f;
        r.m_vLabelPoint = r.m_vPosition + A.GetRow(i) * 1.5f;
        r.m_fSize = 0.375f;
        r.m_fHandleWidth = 0.0225f;
        // An offset moves by a fifteenth of the way dragged along the handle's line (a five-hundredth
        // across it), in scene units.
        r.m_afDragScale[0] = 1.0f / 15.0f;
        r.m_afDragScale[1] = 1.0f / 500.0f;
        r.m_uActive = 1;
        vList[static_cast<size_t>(f + 3 + i)] = r;
    }
    // Reached only when all six handles have been written.
    SetManipulatorRebuild(false);
}

// ---- Export
// -------------------------------------------------------------------------------------------------------

void CZoneNode::CollectExportBatches(CExportContext* pContext)
{
    // Outline zones are not exported; they have no mesh skin to give.
    if (pContext == nullptr || !m_bMeshMode)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if (pContext->m_sOptions.m_bSelectedOnly && !bSelected)
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vMeshSkins.size() || !IsVisibleInTree(false) ||
        !GetValueBool(eIncludeInModel))
        return;
    CSkin& rSkin = m_vMeshSkins[static_cast<size_t>(nLod)];
    // Happens when the mesh is missing or the detail curve went negative; BuildMeshSkin keeps an
    // empty skin in both cases.
    if (rSkin.m_uiNumVertices == 0)
        return;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportMeshes;
    sBatch.m_nMaterial = m_aNodeValues[eMeshes].GetIntOverride(m_vEdits);
    // The batch points at the node's skin and value and holds no copy, so neither may be rebuilt
    // or freed while the batch is in use.
    sBatch.m_pSkin = &rSkin;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    const float fPosition = m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition);
    CNode* pParent = GetParentNode();
    // The whole mesh follows one spine point of the parent, the one at the edited start position,
    // or 0 without a parent. The ids are set before the batch is handed to the context.
    rSkin.SetBoneIds(
        static_cast<uint32_t>(pParent != nullptr ? pParent->FindSpinePointAt(fPosition, m_uiSeedId) : 0));
    pContext->AddBatch(sBatch);
}
