// The tree model's built-in "Simple leaf" meshes: a unit-wide quad hanging down from the origin and
// its mirror standing up, used for leaf geometry when no mesh asset is chosen.

#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{

struct SLeafCorner
{
    EyeVec3 m_vPosition;
    EyeVec2 m_vTexCoords;
};

void BuildSimpleLeaf(SMeshInfo& sMesh, const SLeafCorner (&aCorners)[4], const EyeVec3& vUp)
{
    sMesh.m_strName = "Simple leaf";
    sMesh.m_vWind = vUp;
    sMesh.m_bRippleDirectionIsNormal = true;
    sMesh.m_vRippleDir = EyeVec3(0.0f, 0.0f, 1.0f);
    sMesh.m_nFlip = 0;
    sMesh.m_nOrient = 6;
    sMesh.m_nPivotStyle = 0;
    sMesh.m_fWeight = 1.0f;
    sMesh.m_fCollisionScale = 1.0f;
    sMesh.m_bUnitized = false;

    // One level beyond the three a mesh starts with; only the first holds geometry.
    sMesh.m_vLods.emplace_back();
    SMeshData& sLevel = sMesh.m_vLods[0];

    sLevel.m_vVertices.resize(4);
    sLevel.m_vVertexRadii.resize(4);
    EyeBounds cBounds;
    for (int i = 0; i < 4; ++i)
    {
        SMeshVertex& sVertex = sLevel.m_vVertices[i];
        sVertex.m_vPosition = aCorners[i].m_vPosition;
        sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        sVertex.m_vBinormal = vUp;
        sVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        sVertex.m_vTexCoords = aCorners[i].m_vTexCoords;
        sVertex.m_vTexCoords2 = aCorners[i].m_vTexCoords;
        sVertex.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        sVertex.m_vLightmapTexCoords = aCorners[i].m_vTexCoords;
        sLevel.m_vVertexRadii[i] = aCorners[i].m_vPosition.Length();
        cBounds.Include(aCorners[i].m_vPosition);
    }
    sLevel.m_vIndices = {0, 1, 2, 0, 2, 3};
    sLevel.m_vQuadIndices = {0, 1, 2, 3};
    sLevel.m_cExtents = cBounds;
    sLevel.m_cOrigExtents = cBounds;
}

} // namespace

void CTreeModel::CreateLeafMeshes()
{
    static const SLeafCorner s_aDown[4] = {
        {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f}},
        {{-0.5f, 0.0f, 0.0f}, {1.0f, 0.0f}},
        {{-0.5f, -1.0f, 0.0f}, {1.0f, 1.0f}},
        {{0.5f, -1.0f, 0.0f}, {0.0f, 1.0f}},
    };
    static const SLeafCorner s_aUp[4] = {
        {{-0.5f, 0.0f, 0.0f}, {1.0f, 0.0f}},
        {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f}},
        {{0.5f, 1.0f, 0.0f}, {0.0f, 1.0f}},
        {{-0.5f, 1.0f, 0.0f}, {1.0f, 1.0f}},
    };
    BuildSimpleLeaf(m_sLeafMeshDown, s_aDown, EyeVec3(0.0f, -1.0f, 0.0f));
    BuildSimpleLeaf(m_sLeafMeshUp, s_aUp, EyeVec3(0.0f, 1.0f, 0.0f));
}

void CTreeModel::SetQuadsForMeshes(bool bQuads)
{
    // Only the down mesh follows the choice; the up mesh keeps its quad.
    std::vector<uint32_t>& vQuads = m_sLeafMeshDown.m_vLods[0].m_vQuadIndices;
    if (bQuads)
        vQuads = {0, 1, 2, 3};
    else
        vQuads.clear();
    m_bUseQuadsForMeshes = bQuads;
    MarkAllDirty();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestMeshPaneRefresh(1);
    }
}
