// Building the object tree from the context's batches, and finishing it for the writers.

#include "export/context/ExportContext.h"

#include "eye/EyeDisplayObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <stack>

namespace
{
// The child belongs to its parent, whose Reset deletes it. The list holds pointers, so the
// returned address stays good when later children make the list grow.
SExportHierarchy* AppendChild(SExportHierarchy& rParent, const std::string& strName)
{
    SExportHierarchy* pChild = new SExportHierarchy;
    pChild->m_strName = strName;
    rParent.m_vChildren.push_back(pChild);
    return pChild;
}

// A child's material: the first key of its polygons, else of its leaf references, else -1.
int32_t ObjectMaterial(const SExportHierarchy& rObject)
{
    // The map is ordered, so the first key is the lowest material id in the object.
    if (!rObject.m_mapPolygons.empty())
        return rObject.m_mapPolygons.begin()->first;
    if (!rObject.m_mapLeafReferences.empty())
        return rObject.m_mapLeafReferences.begin()->first;
    return -1;
}

// Engine groups by row (the wind mode) and geometry type; S marks the smooth-LOD leaf group.
constexpr int c_nSmooth = -1;
// The row must lie in 0 to 5 and the column in 0 to 6; BuildObjectHierarchy sees to both before it
// reads the table. Row 5 with type 0 gives 1, "Fronds"; row 0 with type 5 gives 3,
// "CameraFacingLeaves".
constexpr int c_aanEngineGroups[6][7] = {{0, 0, 0, 0, c_nSmooth, 3, 0}, {0, 0, 0, 0, c_nSmooth, 3, 0},
                                         {0, 0, 0, 0, 2, 3, 0},         {0, 0, 0, 0, 2, 3, 0},
                                         {0, 0, 0, 0, 2, 3, 0},         {1, 1, 1, 1, 2, 3, 1}};
// Indexed by the numbers of the table above, so a c_nSmooth entry has to be resolved to 2 or 0
// first.
const char* const c_aszEngineGroupNames[4] = {"Branches", "Fronds", "Leaves", "CameraFacingLeaves"};

// Rejects a box that has a limit still at plus or minus FLT_MAX on some axis, or a minimum above
// its maximum. Equal limits pass, so the box of a single point is valid.
bool IsValidBox(const EyeBounds& cBox)
{
    for (int i = 0; i < 3; ++i)
    {
        // Reads x, y and z by index from the address of x, which needs the three floats to lie one
        // after another in EyeVec3.
        const float fMin = (&cBox.vMin.x)[i];
        const float fMax = (&cBox.vMax.x)[i];
        if (fMin == FLT_MAX || fMin == -FLT_MAX || fMax == FLT_MAX || fMax == -FLT_MAX || fMin > fMax)
            return false;
    }
    return true;
}
} // namespace

// Decides whether a batch is recorded as a reference to a mesh or has its geometry copied into the
// object. The material grouping asks the same question before the batch is stored, so both places
// must go on using this one test.
bool CExportContext::IsLeafReference(const SExportBatch& b) const
{
    // Mesh asset ids start at 1; 0 and below are cards and the built-in leaf.
    return m_sOptions.m_bIncludeLeafReferences &&
           (b.m_eGeometryType == eExportLeaves || b.m_eGeometryType == eExportCameraFacingLeaves) &&
           b.m_nMeshId > 0;
}

// Every batch starts at the root and walks down through the levels the options ask for, creating
// objects where none matches, and is stored in the object where the walk ends. The objects keep
// pointers to elements of m_vBatches, so that vector must not grow or be reordered while the tree
// is in use.
void CExportContext::BuildObjectHierarchy()
{
    // Shared by all batches, so generator, scene object and material names are unique over the
    // whole tree. Level, engine group and geometry type names do not go through it and may repeat
    // under different parents.
    std::set<std::string> setUsedNames;
    const SExportOptions& o = m_sOptions;
    int nRow = 0;
    // Modes 1 to 4 run against the rows (row = 5 - mode, so mode 1 reads row 4), while mode 5
    // reads row 5 and anything else row 0.
    switch (m_nWindMode)
    {
    case 1:
        nRow = 4;
        break;
    case 2:
        nRow = 3;
        break;
    case 3:
        nRow = 2;
        break;
    case 4:
        nRow = 1;
        break;
    case 5:
        nRow = 5;
        break;
    default:
        nRow = 0;
        break;
    }
    // Settles what c_nSmooth means for this build: group 2 when smooth levels of detail are in use
    // and the model has at least two levels, otherwise group 0.
    const bool bSmoothLod = !o.m_bIgnoreSmoothLod && (o.m_eLodMode == 1 || o.m_eLodMode == 2) &&
                            m_pModel != nullptr && m_pModel->m_nLodCount >= 2;

    for (SExportBatch& b : m_vBatches)
    {
        SExportHierarchy* a = &m_sRoot;
        // Level of detail.
        if (o.m_bGame)
        {
            // A negative level is placed with level 0. The loop fills gaps as well: if the first
            // batch has level 2, LOD0, LOD1 and LOD2 are all made, which keeps a child's index in
            // the root equal to its level.
            const size_t uiLod = static_cast<size_t>(std::max(b.m_nLod, 0));
            while (m_sRoot.m_vChildren.size() <= uiLod)
                AppendChild(m_sRoot, "LOD" + std::to_string(m_sRoot.m_vChildren.size()));
            a = m_sRoot.m_vChildren[uiLod];
        }
        // Engine grouping.
        if (o.m_eGrouping == 3 && o.m_nGroupHierarchyLevel == 0 && b.m_eGeometryType >= 0 &&
            b.m_eGeometryType < 7)
        {
            int nGroup = c_aanEngineGroups[nRow][b.m_eGeometryType];
            // Must come before the name lookup below, because c_nSmooth is -1 and no valid index.
            if (nGroup == c_nSmooth)
                nGroup = bSmoothLod ? 2 : 0;
            SExportHierarchy* pFound = nullptr;
            // The search covers only the children of the current object, so in a game export each
            // level of detail has engine groups of its own.
            for (SExportHierarchy* pChild : a->m_vChildren)
                if (pChild->m_nEngineGroup == nGroup)
                {
                    pFound = pChild;
                    break;
                }
            if (pFound == nullptr)
            {
                pFound = AppendChild(*a, c_aszEngineGroupNames[nGroup]);
                // The search above compares this number. Left at its default of 5, which no table
                // entry uses, the group would not be found again and the next batch would open a
                // second one.
                pFound->m_nEngineGroup = nGroup;
            }
            a = pFound;
        }
        // Generator hierarchy.
        if (o.m_eGrouping == 0 || (o.m_bGame && o.m_nGroupHierarchyLevel > 0))
        {
            if (b.m_pGenerator != nullptr && b.m_pNode != nullptr)
            {
                // The chain runs from the outermost node down to the batch's own. For node C under
                // B under A under start node S it grows from [B, C] to [S, A, B, C]; S is then
                // dropped, which leaves [A, B, C].
                std::vector<CNode*> vChain;
                // A hierarchy parent set on the batch takes the place of the node's real parent;
                // from there upwards the ordinary parents are followed.
                vChain.push_back(b.m_pHierarchyParent != nullptr ? b.m_pHierarchyParent
                                                                 : b.m_pNode->GetParentNode());
                vChain.push_back(b.m_pNode);
                while (vChain.front() != nullptr && !vChain.front()->IsStartNode())
                    vChain.insert(vChain.begin(), vChain.front()->GetParentNode());
                // The loop stops with either a start node or null in front, and neither gets an
                // object, so the front entry is removed in both cases.
                vChain.erase(vChain.begin());
                // Cuts from the inner end: with a level of 2, [A, B, C] becomes [A, B] and the
                // geometry of C lands in the object of B. A level of 0 or below empties the chain,
                // and the batch stays in the current object.
                while (vChain.size() > static_cast<size_t>(std::max(o.m_nGroupHierarchyLevel, 0)))
                    vChain.pop_back();
                for (size_t k = 0; k < vChain.size(); ++k)
                {
                    const void* pOwner = vChain[k];
                    // With m_nVertexBlends at 2, blend copies get an object apart from the other
                    // batches of the same node. This concerns the last link alone, as that is
                    // where the batch is stored.
                    const bool bSplit = o.m_nVertexBlends == 2 && k + 1 == vChain.size();
                    SExportHierarchy* pMatch = nullptr;
                    std::string strLentName;
                    for (SExportHierarchy* pChild : a->m_vChildren)
                    {
                        if (pChild->m_pOwner != pOwner)
                            continue;
                        // The first batch of an object tells which kind it holds. An object
                        // without batches, made as an inner link so far, accepts either kind.
                        if (!bSplit || pChild->m_vBatches.empty() ||
                            pChild->m_vBatches.front()->m_bBlendCopy == b.m_bBlendCopy)
                        {
                            pMatch = pChild;
                            break;
                        }
                        // The node's object holds the other kind of batch, so the new one borrows
                        // its name: beside "Trunk" the object for the blend copies starts out as
                        // "Trunk_Blend".
                        strLentName = pChild->m_strName;
                    }
                    if (pMatch == nullptr)
                    {
                        std::string strName = !strLentName.empty() ? strLentName : b.m_pGenerator->GetName();
                        if (bSplit && b.m_bBlendCopy)
                            strName += "_Blend";
                        // The unique name is taken from strName itself, which is passed by
                        // reference; the return value is not used.
                        MakeUniqueName(strName, setUsedNames);
                        pMatch = AppendChild(*a, strName);
                    }
                    // The owner is what the search above compares. Without it the next batch of
                    // the same node would not find this object.
                    if (pMatch->m_pOwner == nullptr)
                        pMatch->m_pOwner = pOwner;
                    a = pMatch;
                }
                // Takes effect when the chain was cut to nothing: the root or level object then
                // takes the node of the first batch that reaches it, and later batches leave it
                // alone.
                if (a->m_pOwner == nullptr)
                    a->m_pOwner = b.m_pNode;
            }
            else if (o.m_nGroupHierarchyLevel > 0)
            {
                // No search is made here, so each batch without a generator or node gets an object
                // of its own.
                std::string strName =
                    b.m_pSceneObject != nullptr ? b.m_pSceneObject->GetName() : std::string();
                MakeUniqueName(strName, setUsedNames);
                a = AppendChild(*a, strName);
            }
        }
        // Material grouping.
        if (o.m_eGrouping == 1)
        {
            // Materials missing from the map are gathered under -1. Testing with count first also
            // keeps the operator[] lookup of the name further down from inserting an empty
            // material.
            const int32_t nMaterial = m_mapMaterials.count(b.m_nMaterial) != 0 ? b.m_nMaterial : -1;
            const bool bReference = IsLeafReference(b);
            SExportHierarchy* pMatch = nullptr;
            for (SExportHierarchy* pChild : a->m_vChildren)
            {
                // A child's material is read back from the polygons or references it already
                // holds, so a batch has to be stored before the next one is placed.
                if (ObjectMaterial(*pChild) != nMaterial)
                    continue;
                // Keeps blend copies and other batches of one material in separate objects. Leaf
                // references are exempt and join the first object of their material.
                if (o.m_nVertexBlends == 2 && !bReference && !pChild->m_vBatches.empty() &&
                    pChild->m_vBatches.front()->m_bBlendCopy != b.m_bBlendCopy)
                    continue;
                pMatch = pChild;
                break;
            }
            if (pMatch == nullptr)
            {
                std::string strName;
                if (nMaterial != -1)
                {
                    strName = m_mapMaterials[nMaterial].m_strName;
                    // Drops the last four characters of the material name, so "Bark_Mat" gives
                    // "Bark". A name of four characters or fewer gives an empty one.
                    strName = strName.size() >= 4 ? strName.substr(0, strName.size() - 4) : std::string();
                }
                if (o.m_nVertexBlends == 2 && b.m_bBlendCopy)
                    strName += "_Blend";
                MakeUniqueName(strName, setUsedNames);
                pMatch = AppendChild(*a, strName);
            }
            a = pMatch;
        }
        // Geometry-type grouping.
        if (o.m_eGrouping == 2)
        {
            std::string strName = GetExportGeometryTypeName(b.m_eGeometryType);
            if (o.m_nVertexBlends == 2 && b.m_bBlendCopy)
                strName += "_Blend";
            SExportHierarchy* pMatch = nullptr;
            // These objects are found again by name, so the name must stay exactly as built above.
            // MakeUniqueName could change it, and is therefore not called here.
            for (SExportHierarchy* pChild : a->m_vChildren)
                if (pChild->m_strName == strName)
                {
                    pMatch = pChild;
                    break;
                }
            a = pMatch != nullptr ? pMatch : AppendChild(*a, strName);
        }
        // Spines.
        if (o.m_bIncludeBranchSpines && o.m_eGrouping == 0 &&
            (b.m_eGeometryType == eExportBranches || b.m_eGeometryType == eExportSubDivBranches))
            a->CopySpinePoints(b.m_pLodGeometry);
        // Geometry, or a leaf reference.
        if (IsLeafReference(b))
        {
            ++a->m_nNumLeafReferences;
            // The key under which the reference is filed: an unknown material becomes -1, and in a
            // game export a material that was unwrapped is replaced by the one it was remapped to.
            int32_t nMaterial = m_mapMaterials.count(b.m_nMaterial) != 0 ? b.m_nMaterial : -1;
            if (o.m_bGame && m_mapUnwrapMaterials.count(nMaterial) != 0)
                nMaterial = m_mapMaterialRemap[nMaterial];
            a->m_mapLeafReferences[nMaterial].push_back(&b);
        }
        else
            a->AddBatchGeometry(b, *this);
        // Comes after the placing, so the checks on m_vBatches.front() see earlier batches only.
        // Leaf references are listed here too, although they added no vertices.
        a->m_vBatches.push_back(&b);
    }
}

// Finishes an object and then, by recursion, its children. It changes data in place: occlusion is
// adjusted, V coordinates and windings are flipped, and positions are appended to m_vIndices. It
// must therefore run just once for each built tree.
void CExportContext::FinishObject(SExportHierarchy& rObject, const EyeVec3& vParentPivot)
{
    SExportHierarchy& o = rObject;
    // Ids follow the walk, a parent before its children, and continue from the counter's value at
    // the start. The counter has to be zeroed beforehand if the root is to be 0.
    o.m_nId = m_nNumObjects++;
    // A pure group takes the pivot of its first child. This has to happen before the children are
    // finished, since their relative positions are measured from it.
    if (o.m_nNumPolygons == 0 && !o.m_vChildren.empty())
        o.m_vPosition = o.m_vChildren.front()->m_vPosition;
    // Gives an object without vertices a valid box at the origin, which the subtree boxes above it
    // then take in.
    if (o.m_vVertices.empty())
        o.m_sBounds.Include(EyeVec3(0.0f, 0.0f, 0.0f));

    // Ambient occlusion and the distinct positions.
    const std::array<float, 4>& A = m_afAmbientOcclusionAdjust;
    const std::array<float, 4>& G = m_afGroundEffect;
    // The ground effect divides by the height G[3], so a height of zero or less, or a value that
    // is not finite, turns the effect off.
    const bool bGround = std::isfinite(G[2]) && std::isfinite(G[3]) && G[3] > 0.0f;
    // Vertices of subdivision branches share a position with every vertex there: the refined surface
    // is one across its sources. Other vertices share it only with their own source's, or with a
    // subdivision vertex's entry at the same place. Each position knows its first entry and its
    // entry without source, so a lookup never depends on the order of the source addresses.
    using TPosition = std::array<float, 3>;
    struct SAtPosition
    {
        // Index of the first entry at this place, whichever vertex made it. Subdivision vertices
        // always take this one.
        uint32_t m_uiFirst = SExportPolygon::c_uiNone;
        // Set only when a subdivision vertex made the first entry; vertices of any source may then
        // join it.
        uint32_t m_uiShared = SExportPolygon::c_uiNone;
    };
    // The keys are compared as exact floats without a tolerance, so two points one rounding step
    // apart remain two positions.
    std::map<TPosition, SAtPosition> mapPositions;
    std::map<std::pair<uintptr_t, TPosition>, uint32_t> mapSourcePositions;
    // Without subdivision vertices a position is only ever its own source's.
    const bool bSubdivision =
        std::any_of(o.m_vVertices.begin(), o.m_vVertices.end(),
                    [](const SExportVertex& v) { return v.m_eGeometryType == eExportSubDivBranches; });
    std::vector<uint32_t> vPositionOfVertex(o.m_vVertices.size(), SExportPolygon::c_uiNone);
    for (size_t i = 0; i < o.m_vVertices.size(); ++i)
    {
        SExportVertex& v = o.m_vVertices[i];
        // Shifts by A[0], scales by A[1] around 0.5, clamps, and maps the result to the range A[2]
        // to A[3]. With A = {0, 2, 0.2, 1}, an occlusion of 0.6 gives a = 0.7 and f = 0.2 + 0.8 *
        // 0.7 = 0.76.
        const float a = std::clamp((v.m_fAmbientOcclusion + A[0] - 0.5f) * A[1] + 0.5f, 0.0f, 1.0f);
        const float f = A[2] + (A[3] - A[2]) * a;
        float fGround = 1.0f;
        if (bGround)
        {
            const float z = v.m_vAnchor.z + v.m_vPosition.z;
            const float g = std::clamp((z - G[2]) / G[3], 0.0f, 1.0f);
            // An S-curve over the height: about 0.0025 at the bottom, 0.5 halfway and 0.9975 at
            // the top. With G[0] = 0.4 the factor halfway up is 0.4 + 0.6 * 0.5 = 0.7.
            const float h = 1.0f / (1.0f + std::exp(-(12.0f * g - 6.0f)));
            fGround = G[0] + (1.0f - G[0]) * h;
        }
        v.m_fAmbientOcclusion = fGround * f;

        const EyeVec3 p = v.m_vAnchor + v.m_vPosition;
        // Leaf vertices are not merged: each gets a position of its own, even where two coincide.
        if (v.m_eGeometryType == eExportLeaves || v.m_eGeometryType == eExportCameraFacingLeaves)
        {
            vPositionOfVertex[i] = static_cast<uint32_t>(o.m_vIndices.size());
            o.m_vIndices.push_back(static_cast<uint32_t>(i));
            if (v.m_eGeometryType == eExportLeaves)
                o.m_sBounds.Include(p);
            else
            {
                // The card can turn about its anchor, so the box takes in the vertex's distance
                // from the anchor along every axis. An offset of (3, 4, 0) has length 5 and widens
                // the box to the anchor plus and minus 5.
                const float t = v.m_vPosition.Length();
                for (int nAxis = 0; nAxis < 3; ++nAxis)
                {
                    EyeVec3 vOffset;
                    (&vOffset.x)[nAxis] = t;
                    o.m_sBounds.Include(v.m_vAnchor + vOffset);
                    o.m_sBounds.Include(v.m_vAnchor - vOffset);
                }
            }
            continue;
        }
        // The index a new position would get. It becomes real only if the vertex reaches the
        // push_back at the end of the loop.
        const uint32_t uiNew = static_cast<uint32_t>(o.m_vIndices.size());
        uint32_t uiPosition = uiNew;
        // A position that is not a point is never one of another vertex.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            const TPosition aPosition{p.x, p.y, p.z};
            if (v.m_eGeometryType == eExportSubDivBranches)
            {
                SAtPosition& rAt = mapPositions[aPosition];
                // At an untouched place the subdivision vertex opens an entry that every source
                // may share. Where another source came first, it joins that entry, which stays
                // closed to further sources.
                if (rAt.m_uiFirst == SExportPolygon::c_uiNone)
                    rAt.m_uiFirst = rAt.m_uiShared = uiNew;
                uiPosition = rAt.m_uiFirst;
            }
            else
            {
                // Enters uiNew on trial. If this source already has an entry here, its index is
                // used; otherwise the value may still have to be corrected to a shared one.
                const auto [itOwn, bNewOwn] =
                    mapSourcePositions.try_emplace({v.m_pInstance, aPosition}, uiNew);
                if (!bNewOwn)
                    uiPosition = itOwn->second;
                else if (bSubdivision)
                {
                    SAtPosition& rAt = mapPositions[aPosition];
                    // The source's own entry is rewritten along with uiPosition. Left at uiNew, it
                    // would send the source's next vertex here to an index that a different
                    // position receives.
                    if (rAt.m_uiShared != SExportPolygon::c_uiNone)
                        uiPosition = itOwn->second = rAt.m_uiShared;
                    else if (rAt.m_uiFirst == SExportPolygon::c_uiNone)
                        rAt.m_uiFirst = uiNew;
                }
            }
        }
        vPositionOfVertex[i] = uiPosition;
        // An entry found in the maps is always lower than uiNew, so a difference means the vertex
        // joined an existing position whose point is already in the box.
        if (uiPosition != uiNew)
            continue;
        // Stores, for each distinct position, the first vertex that has it; writers reach the
        // coordinates through that vertex.
        o.m_vIndices.push_back(static_cast<uint32_t>(i));
        o.m_sBounds.Include(p);
    }

    // Position indices of the polygons.
    for (auto& [nMaterial, vPolygons] : o.m_mapPolygons)
    {
        // This is the context's total over all objects, not the object's own counter of the same
        // name.
        m_nNumPolygons += static_cast<int32_t>(vPolygons.size());
        // The unused fourth corner of a triangle has all bits set and so fails the size test,
        // which leaves its point unset too and keeps IsQuad false.
        for (SExportPolygon& sPolygon : vPolygons)
            for (int k = 0; k < 4; ++k)
                sPolygon.m_anPoints[k] = sPolygon.m_anVertices[k] < vPositionOfVertex.size()
                                             ? vPositionOfVertex[sPolygon.m_anVertices[k]]
                                             : SExportPolygon::c_uiNone;
    }

    if (m_sOptions.m_bTextureFlipV)
    {
        const int nCount = static_cast<int>(o.m_vVertices.size());
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nCount; ++i)
        {
            SExportVertex& v = o.m_vVertices[static_cast<size_t>(i)];
            v.m_vLightmapUV.y = 1.0f - v.m_vLightmapUV.y;
            v.m_vTexCoord.y = 1.0f - v.m_vTexCoord.y;
        }
    }

    // An odd number of flips mirrors the geometry: reverse the windings, keeping the first corner.
    const int nFlips = (m_sOptions.m_bTransformFlipX ? 1 : 0) + (m_sOptions.m_bTransformFlipY ? 1 : 0) +
                       (m_sOptions.m_bTransformFlipZ ? 1 : 0);
    for (auto& [nMaterial, vPolygons] : o.m_mapPolygons)
    {
        // Two flips together amount to a rotation, so the windings stay as they are.
        if (nFlips % 2 == 1)
        {
            // A plain reference: OpenMP regions may not name a structured binding.
            std::vector<SExportPolygon>& rPolygons = vPolygons;
            const int nCount = static_cast<int>(rPolygons.size());
#pragma omp parallel for schedule(static)
            for (int i = 0; i < nCount; ++i)
            {
                SExportPolygon& s = rPolygons[static_cast<size_t>(i)];
                // A triangle 0, 1, 2 becomes 0, 2, 1 and a quad 0, 1, 2, 3 becomes 0, 3, 2, 1.
                // Points and vertices are swapped alike so that the corners still match.
                const int nOther = s.IsQuad() ? 3 : 2;
                std::swap(s.m_anPoints[1], s.m_anPoints[nOther]);
                std::swap(s.m_anVertices[1], s.m_anVertices[nOther]);
            }
        }
        // Triangles before quads; within each, polygons with all corners fully blended first.
        auto Rank = [&o](const SExportPolygon& s)
        {
            bool bBlended = true;
            const int nCorners = s.IsQuad() ? 4 : 3;
            // A corner whose vertex index is out of range counts as not blended.
            for (int k = 0; k < nCorners; ++k)
                if (s.m_anVertices[k] >= o.m_vVertices.size() ||
                    o.m_vVertices[s.m_anVertices[k]].m_fBlend < 1.0f)
                    bBlended = false;
            // Gives 0 for blended triangles, 1 for other triangles, 2 for blended quads and 3 for
            // other quads.
            return (s.IsQuad() ? 2 : 0) + (bBlended ? 0 : 1);
        };
        // Each polygon's rank is found once, beside it: the sort compares the same ranks in the same
        // order as with the rank found at every comparison, and so leaves the polygons in the same order.
        struct SRanked
        {
            int m_nRank;
            SExportPolygon m_sPolygon;
        };
        std::vector<SRanked> vRanked(vPolygons.size());
        std::vector<SExportPolygon>& rPolygons = vPolygons;
        const int nCount = static_cast<int>(rPolygons.size());
#pragma omp parallel for schedule(static) if (nCount >= 4096)
        for (int i = 0; i < nCount; ++i)
            vRanked[static_cast<size_t>(i)] = {Rank(rPolygons[static_cast<size_t>(i)]),
                                               rPolygons[static_cast<size_t>(i)]};
        // Only the rank is compared, and std::sort promises no order among polygons of equal rank.
        std::sort(vRanked.begin(), vRanked.end(),
                  [](const SRanked& a, const SRanked& b) { return a.m_nRank < b.m_nRank; });
        for (size_t i = 0; i < vRanked.size(); ++i)
            rPolygons[i] = vRanked[i].m_sPolygon;
    }

    o.m_vRelativePosition = o.m_vPosition - vParentPivot;
    // Starts from the object's own box; the children's boxes are added once each child has been
    // finished and its subtree box is complete.
    o.m_sSubtreeBounds = o.m_sBounds;
    for (SExportHierarchy* pChild : o.m_vChildren)
    {
        FinishObject(*pChild, o.m_vPosition);
        // A box still at its FLT_MAX limits would stretch the union without bound, so it is left
        // out.
        if (IsValidBox(pChild->m_sSubtreeBounds))
            o.m_sSubtreeBounds.Include(pChild->m_sSubtreeBounds);
    }
}

// Counts the root and everything below it with a stack of its own instead of recursion. It uses
// the same counter that FinishObject numbers objects with, so the counter must be zeroed between
// the two if ids are to start at 0.
void CExportContext::CountHierarchyNodes()
{
    m_nNumObjects = 0;
    std::stack<const SExportHierarchy*> stackObjects;
    stackObjects.push(&m_sRoot);
    while (!stackObjects.empty())
    {
        const SExportHierarchy* pObject = stackObjects.top();
        stackObjects.pop();
        ++m_nNumObjects;
        for (const SExportHierarchy* pChild : pObject->m_vChildren)
            stackObjects.push(pChild);
    }
}
