// Where the children of a frond go: on the anchors of the frond's mesh (one placement per anchor in the
// child generator's window), or with anchor -1 on the frond's parent; and what they read at their
// anchor while they build: the branch-wind block and the vertex colour there.

#include "generators/frond/FrondNode.h"

#include "generators/common/MeshAnchors.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>

// Three conditions must hold before there is a list: a mesh asset, a valid position and a level-0
// front skin with vertices. The callers below lean on this, since a non-null result also means the
// skin has a first vertex to read. The pointer refers to the mesh asset's own data, so it is not
// the caller's to free.
const std::vector<TMeshAnchorRecord>* CFrondNode::GetAnchorRecords() const
{
    const SMeshInfo* pMesh = GetFrondMesh();
    if (pMesh == nullptr || !m_bValidPosition || m_sLevel0.m_cFront.m_uiNumVertices == 0)
        return nullptr;
    // The LOD mesh curve is read at 0, the full-detail end, because children attach to the level-0
    // skin. Anchor triangles index into that skin, so the level picked here has to be the one it
    // was built from.
    const int32_t nLevel = ChooseMeshLevel(*pMesh, GetCurveValue(eLodMesh, 0.0f));
    // ChooseMeshLevel can give a negative level, for example when the parents are hidden, so both
    // ends of the range are checked before indexing.
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= pMesh->m_vLods.size())
        return nullptr;
    return &pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vAnchors;
}

// True even for a flat frond; GenerateChildPlacements then appends nothing, so such a frond ends
// up with no anchored children.
bool CFrondNode::ProvidesChildPlacements(size_t /*nCountSoFar*/)
{
    return true;
}

void CFrondNode::GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                         uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors)
{
    // A flat frond has no anchors.
    const std::vector<TMeshAnchorRecord>* pAnchors = GetAnchorRecords();
    if (pAnchors == nullptr || pChildGenerator == nullptr)
        return;
    AppendMeshAnchorPlacements(this, *pAnchors, pChildGenerator, nSeedAddend, fFirst, fLast, nAnchors,
                               vPlacements);
}

bool CFrondNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                             bool bFlag)
{
    // The index is passed on as -1, so when the parent is itself a frond the request climbs again
    // until another kind of node answers it. Without a parent the attachment fails.
    if (nAnchorIndex == -1)
    {
        CNode* pParent = GetParentNode();
        return pParent != nullptr && pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition,
                                                          rmatStartFrame, rmatAttachFrame, rfPathValue,
                                                          rfRadius, pContext, uiSeedId, pGenerator, bFlag);
    }
    const std::vector<TMeshAnchorRecord>* pAnchors = GetAnchorRecords();
    if (pAnchors == nullptr)
        return false;
    if (nAnchorIndex < 0 || static_cast<size_t>(nAnchorIndex) >= pAnchors->size())
    {
        AddMessage(62);
        return false;
    }
    // A mirrored frond's skin winds the other way (its mesh's x is negated).
    EyeVec3 P;
    EyeMatrix3 matFrame;
    // The frame is computed into locals, so the caller's position and frames stay untouched when
    // the anchor's triangle can't be used.
    if (!ComputeMeshAnchorFrame(m_sLevel0.m_cFront,
                                ReadMeshAnchor((*pAnchors)[static_cast<size_t>(nAnchorIndex)]), m_bFlipped,
                                m_bFlipped, fAngle, P, matFrame))
    {
        AddMessage(62);
        return false;
    }
    rvPosition = P;
    rmatStartFrame = matFrame;
    rmatAttachFrame = matFrame;
    // Straight-line distance from the frond's start, added to the frond's own path value: an
    // anchor 0.5 away on a frond starting at 2.0 gets 2.5.
    rfPathValue = (P - m_vecStart).Length() + m_fPathValue;
    rfRadius = 1.0f;
    return true;
}

void CFrondNode::GetBranchWind(SBranchWindBlock& rBlock, float /*fPosition*/, int32_t nAnchor,
                               int32_t& rnLevel)
{
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    // The mode's defaults go in first, so each early return below still leaves a usable block.
    DefaultBranchWind(rBlock, nWindMode);
    const CSkin& rSkin = m_sLevel0.m_cFront;
    const std::vector<TMeshAnchorRecord>* pAnchors = GetAnchorRecords();
    if (pAnchors == nullptr)
        return;
    if (nAnchor < 0)
    {
        // Vertex 0 exists here because GetAnchorRecords returns null for an empty skin.
        const SBranchWind& rFirst = rSkin.m_pVertices[0].m_sBranchWind;
        std::copy(std::begin(rFirst.m_afWords), std::end(rFirst.m_afWords), rBlock.m_afValues);
        return;
    }
    if (static_cast<size_t>(nAnchor) >= pAnchors->size())
    {
        AddMessage(62);
        return;
    }
    const SMeshAnchor a = ReadMeshAnchor((*pAnchors)[static_cast<size_t>(nAnchor)]);
    const uint32_t t = static_cast<uint32_t>(std::max(a.m_nTriangle, 0));
    // The anchor's triangle value is the position of its first index, not a triangle number. With
    // 9 indices, 6 passes and reads 6, 7 and 8, while 7 is rejected because 7 + 2 reaches the
    // count.
    if (t + 2 >= rSkin.m_uiNumIndices)
    {
        AddMessage(62);
        return;
    }
    uint32_t b = rSkin.m_pIndices[t + 1];
    uint32_t c = rSkin.m_pIndices[t + 2];
    // A mirrored frond's triangles are wound the other way, so the second and third corners are
    // exchanged to keep each anchor weight with its own corner.
    if (m_bFlipped)
        std::swap(b, c);
    CNode* pParent = GetParentNode();
    // GetWindLevel can return -1 for no level; it is raised to 0, as is a missing parent.
    rnLevel = pParent != nullptr ? std::max(pParent->GetWindLevel(), 0) : 0;
    SBranchWind sWind;
    InterpolateBranchWind(sWind, rSkin.m_pVertices[rSkin.m_pIndices[t]], rSkin.m_pVertices[b],
                          rSkin.m_pVertices[c], a.m_afPoint[0], a.m_afPoint[1], a.m_afPoint[2], nWindMode);
    std::copy(std::begin(sWind.m_afWords), std::end(sWind.m_afWords), rBlock.m_afValues);
}

EyeVec3 CFrondNode::GetReferencePoint(float /*fPosition*/, int32_t nAnchor, bool /*bFromExtension*/,
                                      const EyeVec3* /*pPoint*/)
{
    const std::vector<TMeshAnchorRecord>* pAnchors = GetAnchorRecords();
    // A negative anchor quietly gives black, whereas an index past the list also raises message
    // 62.
    if (pAnchors == nullptr || nAnchor < 0)
        return EyeVec3();
    if (static_cast<size_t>(nAnchor) >= pAnchors->size())
    {
        AddMessage(62);
        return EyeVec3();
    }
    EyeVec3 vColor;
    if (!ComputeMeshAnchorColor(m_sLevel0.m_cFront, ReadMeshAnchor((*pAnchors)[static_cast<size_t>(nAnchor)]),
                                m_bFlipped, vColor))
    {
        AddMessage(62);
        return EyeVec3();
    }
    return vColor;
}
