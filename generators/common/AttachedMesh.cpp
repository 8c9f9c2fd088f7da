/*
 * Shared working code for nodes that carry a mesh on their parent's surface, from record values
 * through to drawing and export. A kind reads its scalars through the value getters, which combine
 * the generator's values with the node's own edits. To build one level it samples the parent's
 * colour and wind once, copies the indices, then writes the placed vertices into a skin that
 * already has its vertex storage. The resulting skin is then filtered for upload, outlined in the
 * view, or handed to the exporter as one batch. The free functions keep no state between calls:
 * everything they need comes from the node, the model and the skin passed in.
 */
#include "generators/common/AttachedMesh.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/common/KindRecords.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>

namespace
{
// The draw flag that shows the edges of selected meshes.
constexpr uint32_t c_uiMeshEdgesFlag = 0x100;

// Expects f in 0..1 and rounds to the nearest step by adding a half before the cast cuts the
// fraction off: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
uint32_t PackAttachedChannel(float f)
{
    // The cast goes through a signed integer first because turning a negative float straight into
    // an unsigned one is undefined in C++. The mask keeps the result in one byte, so a channel
    // cannot spill into its neighbours once it is shifted into place.
    return static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f + 0.5f)) & 0xFFu;
}

// Null covers two cases alike: the record has no curve property, or it has one without a profile.
// Callers must test the result before evaluating it. The pointer is only borrowed from the
// property.
const EyeBezierSpline* GeneratorProfile(const CNode& rNode, int32_t nRecord)
{
    const CSplineProperty* pCurve = KindRecordCurve(rNode.m_pGenerator, nRecord);
    return pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
}

// Selecting a generator counts as selecting each of its nodes. The edge drawing and the
// selected-only export both ask here, so what is outlined and what is exported follow the same
// rule.
bool IsNodeOrGeneratorSelected(const CNode& rNode)
{
    return rNode.IsSelected() || (rNode.m_pGenerator != nullptr && rNode.m_pGenerator->IsSelected());
}
} // namespace

// The record number indexes the derived values directly, with no range check, so those values must
// be set on the node and nRecord must be one of the kind's own records.
float CAttachedMeshNode::GetValueFloat(int32_t nRecord) const
{
    return m_pDerivedValues[nRecord].GetFloat(m_vEdits);
}

// The same unchecked lookup as the float getter, but the integer is read with its offset applied.
int32_t CAttachedMeshNode::GetValueInt(int32_t nRecord) const
{
    return m_pDerivedValues[nRecord].GetIntPlusOffset(m_vEdits);
}

// The profile is looked up on the generator while the value that evaluates it belongs to the node,
// which is how the node's edits come into the result.
float CAttachedMeshNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pProfile = GeneratorProfile(*this, nRecord);
    // Tested before the derived value is touched: without a generator profile the answer is 1 even
    // if the node has edits for this record.
    if (pProfile == nullptr)
        return 1.0f;
    // A t outside the curve takes the nearest end: -0.2 is evaluated at 0 and 1.3 at 1.
    return m_pDerivedValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pProfile, m_vEdits);
}

// Goes round the derived values and the edits altogether, so two nodes of one generator get the
// same answer for the same record and t. Use GetCurveValue where a node's own edit has to count.
float CAttachedMeshNode::GetGeneratorCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pProfile = GeneratorProfile(*this, nRecord);
    return pProfile != nullptr ? EvaluateCurve(pProfile, std::clamp(t, 0.0f, 1.0f)) : 1.0f;
}

// A negative stored radius means that the parent has none at the place; zero is a real radius and
// is returned as such. With 0.3 stored the basis is 0.3, with -1 it is the parent's length. The
// parent is tested first, so a node without one gets 0 whatever radius it still stores.
float CAttachedMeshNode::GetParentSizeBasis() const
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return 0.0f;
    // The placement stores the parent's radius at the place when the parent has one.
    return m_fParentRadius >= 0.0f ? m_fParentRadius : pParent->GetLength();
}

// Colour and wind are both read at the node's effective start on the parent, for the same anchor
// index, so they describe the same spot. Without a parent the default look is returned: opaque
// white and the wind block as it was constructed.
SAttachedLook SampleAttachedLook(CNode& rNode, CTreeModel* pModel)
{
    SAttachedLook sLook;
    CNode* pParent = rNode.GetParentNode();
    if (pParent == nullptr)
        return sLook;
    const float fAt = rNode.GetEffectiveStartPercent();
    // This wind mode needs the parent's colour even when the model does not compute vertex
    // colours, so it opens the colour branch below by itself.
    const bool bLumberyard = CTreeModel::GetWindMode(pModel) == 8;
    if (pModel != nullptr && (pModel->m_bComputeVertexColors || bLumberyard))
    {
        // The node's start position goes along with the fraction and the anchor index, so the
        // parent can answer for the exact place. The three components of the answer are used as
        // red, green and blue.
        EyeVec3 C = pParent->GetReferencePoint(fAt, rNode.m_nAnchorIndex, false, &rNode.m_vecStart);
        // On the route taken for the wind mode alone the components are limited to 0..1 before
        // packing: 1.2 becomes 1 and packs to 255, where the byte mask alone would have left 306 &
        // 0xFF = 50.
        if (!pModel->m_bComputeVertexColors)
            C = EyeVec3(std::clamp(C.x, 0.0f, 1.0f), std::clamp(C.y, 0.0f, 1.0f),
                        std::clamp(C.z, 0.0f, 1.0f));
        // Red takes the lowest byte and alpha is full. Red 1, green 0.5 and blue 0 pack to
        // 0xFF0080FF.
        sLook.m_uiColor = PackAttachedChannel(C.x) | (PackAttachedChannel(C.y) << 8) |
                          (PackAttachedChannel(C.z) << 16) | (0xFFu << 24);
    }
    // The call needs a level argument, but its value is not used afterwards. The wind is sampled
    // outside the colour condition, so a node with a parent gets it even when the colour stays
    // white.
    int32_t nLevel = 0;
    pParent->GetBranchWind(sLook.m_sWind, fAt, rNode.m_nAnchorIndex, nLevel);
    return sLook;
}

// The triangles are copied in either case, so a skin with quads carries both forms of the same
// level.
void CopyAttachedIndices(CSkin& rSkin, const SMeshData& rSource, const CTreeModel* pModel)
{
    // The resize must come before the copy, which writes through the skin's raw index pointer and
    // does no growing of its own.
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(rSource.m_vIndices.size()));
    std::copy(rSource.m_vIndices.begin(), rSource.m_vIndices.end(), rSkin.m_pIndices);
    // All three conditions are needed: a model, its setting for quads, and a level that has quads.
    // If one fails, the skin's quads are cleared, so a skin that is filled again does not keep the
    // quads of its earlier contents next to new triangles.
    if (pModel != nullptr && pModel->UseQuadsForMeshes() && !rSource.m_vQuadIndices.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(rSource.m_vQuadIndices.size()));
        std::copy(rSource.m_vQuadIndices.begin(), rSource.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(true);
}

// Writes into existing vertices and does not resize the skin. The vertex and its extra record
// share an index, so both arrays must hold at least as many entries as the skin's vertex count.
void FillAttachedVertices(CSkin& rSkin, const SMeshData& rSource, const EyeMatrix3& matFrame, float s,
                          const EyeVec3& vPlace, const EyeVec3& vOffset, const SAttachedLook& rLook,
                          EyeBounds& rBounds)
{
    // The smaller count bounds the loop, so neither array is read or written past its end. A skin
    // of 8 vertices with a source of 10 gets the first 8; in the opposite case the skin's surplus
    // vertices are left as they were.
    const uint32_t uiVertices =
        std::min<uint32_t>(rSkin.m_uiNumVertices, static_cast<uint32_t>(rSource.m_vVertices.size()));
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        const SMeshVertex& src = rSource.m_vVertices[i];
        SSkinVertex& v = rSkin.m_pVertices[i];
        SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
        // Comes before the other writes, so the fields set below replace what it puts there.
        v.InitWhite();
        // Scaling comes first, then the turn, then the two shifts. With an unturned frame, s = 2,
        // a source point (1, 0, 0), the place (5, 0, 0) and an offset (0, 0, 0.1), the vertex
        // lands at (7, 0, 0.1). The offset is not turned, so it must already be in the same space
        // as the place.
        v.m_vPosition = matFrame.TransformVector(src.m_vPosition * s) + vPlace + vOffset;
        v.m_fAmbientOcclusion = 1.0f;
        // The LOD position equals the real one, so moving between the two does not shift the
        // vertex.
        v.m_vLodPosition = v.m_vPosition;
        v.m_fLodDataW = 1.0f;
        // Directions are turned but neither scaled by s nor normalized again, so they keep their
        // length only if the frame's axes are of unit length and square to each other.
        v.m_vNormal = matFrame.TransformVector(src.m_vNormal);
        v.m_vBinormal = matFrame.TransformVector(src.m_vBinormal);
        v.m_fBinormalW = 0.0f;
        v.m_vTangent = matFrame.TransformVector(src.m_vTangent);
        v.m_vTexCoords = src.m_vTexCoords;
        v.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
        // The whole wind block is copied by the length of the source array, so the vertex's array
        // must hold at least that many values. Each vertex gets the same block, which makes the
        // mesh follow one wind sample instead of bending within itself.
        std::copy(std::begin(rLook.m_sWind.m_afValues), std::end(rLook.m_sWind.m_afValues),
                  v.m_sBranchWind.m_afWords);
        // The anchor is the place without the offset and is the same for the whole mesh.
        v.m_vAnchor = vPlace;
        v.m_fWindExtraZ = 0.0f;
        v.m_uiColor = rLook.m_uiColor;
        // The reset leaves the blend-band mark and ratio at 0.
        e.Reset();
        // The first texture set is stored twice, in the vertex and here; the source's second set
        // goes to the alternative coordinates. These writes have to follow the reset, which would
        // clear them.
        e.m_vTexCoords2 = src.m_vTexCoords;
        e.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
        e.m_vAltCoords = src.m_vTexCoords2;
        e.m_afGeneratorData3[3] = 1.0f;
        // The rest position and the reference vector (the place).
        for (int k = 0; k < 3; ++k)
        {
            // The rest position is the finished vertex position, offset included, while the
            // reference vector next to it is the bare place.
            e.m_afGeneratorData2[k] = v.m_vPosition[k];
            e.m_afGeneratorData0[k] = vPlace[k];
        }
        // The box is only ever enlarged here, so the caller has to start it fresh when it wants
        // the bounds of this level alone.
        rBounds.Include(v.m_vPosition);
    }
}

// Only answers the question: it does not mark the node as uploaded. Whoever uploads the level must
// set that flag, or the node qualifies again on the next call.
bool AttachedReadyForUpload(CNode& rNode, int32_t nNodeIndex, int32_t nBucket, int32_t nBucketCount,
                            bool bForce)
{
    // Forcing overrides this one test. A forced node still has to be computed, shown, placed and
    // in the right bucket.
    if (rNode.m_bGeometryUploaded && !bForce)
        return false;
    if (rNode.IsHidden() || rNode.m_bDeleted || rNode.m_bNeedsCompute || rNode.m_bNeedsGeometry ||
        !rNode.m_bShown || !rNode.m_bValidPosition)
        return false;
    // Spreads the nodes over several passes by index: with 4 buckets, node 7 belongs to bucket 3.
    // Running buckets 0 to 3 offers each non-negative index once. A count of 0 or less turns the
    // split off, which also keeps the remainder from dividing by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return false;
    return rNode.m_pGenerator != nullptr && !rNode.IsHiddenOrIsolated() &&
           !rNode.m_pGenerator->IsHiddenOrIsolated();
}

// There are two degrees of not drawing. A hidden, deleted or culled node returns at once and its
// children are skipped with it; a node that is merely isolated away, or whose generator is, loses
// its own edges but still passes the draw on to its children.
void DrawAttachedMesh(CNode& rNode, CSkin* pSkin, bool bChildren, int32_t nPass, int32_t nLod,
                      void* pDrawContext)
{
    if (rNode.IsHidden() || rNode.m_bDeleted || rNode.m_bCulled)
        return;
    const bool bShown = rNode.m_pGenerator != nullptr && !rNode.IsHiddenOrIsolated() &&
                        !rNode.m_pGenerator->IsHiddenOrIsolated();
    CTreeModel* pModel = rNode.GetTreeModel();
    // The skin and the model are tested before use, because a node may be drawn before it has
    // either; the children are still drawn then.
    if (bShown && IsNodeOrGeneratorSelected(rNode) && pModel != nullptr && pSkin != nullptr &&
        (pModel->m_uiDrawFlags & c_uiMeshEdgesFlag) != 0)
        pSkin->DrawDebugLines(false, nullptr, false, 1.0f);
    // The qualified name runs the base class's drawing directly, so a kind can call this function
    // from its own DrawNode without being entered again for the same node.
    if (bChildren)
        rNode.CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

// Changes the skin it exports: the bone ids are written into rSkin itself and remain there after
// the call.
void ExportAttachedMesh(CNode& rNode, CExportContext* pContext, CSkin& rSkin, int32_t nMaterial)
{
    if (pContext == nullptr)
        return;
    // Tests the index count of the triangles, so a skin that was never filled, or whose level was
    // empty, adds no batch.
    if ((pContext->m_sOptions.m_bSelectedOnly && !IsNodeOrGeneratorSelected(rNode)) ||
        !rNode.IsVisibleInTree(false) || !rNode.m_bValidPosition || rSkin.m_uiNumIndices == 0)
        return;
    // The mesh sways with the parent's bone at its place.
    CNode* pParent = rNode.GetParentNode();
    // The index of the parent's spine point nearest the request serves as the bone id for the
    // whole mesh, which therefore moves rigidly with one bone. The node's seed is passed along
    // with the fraction; without a parent the id is 0.
    const uint32_t uiBone = static_cast<uint32_t>(
        pParent != nullptr ? pParent->FindSpinePointAt(rNode.GetEffectiveStartPercent(), rNode.m_uiSeedId)
                           : 0);
    SExportBatch sBatch;
    sBatch.m_nLod = pContext->m_sOptions.m_nCurrentLod;
    sBatch.m_pNode = &rNode;
    sBatch.m_pGenerator = rNode.m_pGenerator;
    sBatch.m_fLightmapScalar = 1.0f;
    sBatch.m_eGeometryType = eExportBranches;
    sBatch.m_nPart = 1;
    sBatch.m_nMaterial = nMaterial;
    // The batch refers to the caller's skin by address and does not hold its own vertices.
    sBatch.m_pSkin = &rSkin;
    // Done before the batch is handed over, so the context receives a skin that already carries
    // its bone.
    rSkin.SetBoneIds(uiBone);
    pContext->AddBatch(sBatch);
}
