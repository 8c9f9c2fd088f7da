// Handing the leaf's skins to the GPU batches, the level-of-detail collection and the exporters.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeSysApp.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"

void CLeafMeshNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                   bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bExcluded || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown || !m_bValidPosition)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden() || m_sLod.m_bRemoved)
        return;
    const int32_t nKind = GetWindGroup(g_pSysApp != nullptr ? g_pSysApp->GetWindMode() : 9) == 1 ? 8 : 10;
    bool bAdded = false;
    if (m_sLod.m_cFront.m_uiNumVertices > 0)
    {
        m_sLod.m_cFront.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                         static_cast<uint32_t>(m_nMaterial), &m_sLod.m_cFront, 0, 0, 0);
        bAdded = true;
    }
    if ((m_uFlags & eFlagBackSide) != 0 && m_sLod.m_cBack.m_uiNumVertices > 0)
    {
        m_sLod.m_cBack.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                         static_cast<uint32_t>(m_nBackMaterial), &m_sLod.m_cBack, 0, 0, 0);
        bAdded = true;
    }
    if (bAdded)
        m_bGeometryUploaded = true;
}

void CLeafMeshNode::CollectGeometryBatches(int32_t /*nRow*/, std::vector<CSkin*>& vSkins)
{
    if (m_sLod.m_cFront.m_uiNumVertices > 0)
        vSkins.push_back(&m_sLod.m_cFront);
    if (m_sLod.m_cBack.m_uiNumVertices > 0)
        vSkins.push_back(&m_sLod.m_cBack);
}

void CLeafMeshNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins)
{
    if (m_bDeleted || m_bExcluded || nLod != 0 || m_sLod.m_bRemoved)
        return;
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    if (m_sLod.m_cFront.m_uiNumVertices > 0)
        vSkins.push_back(&m_sLod.m_cFront);
}

CSkin* CLeafMeshNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    if (nLod != 0)
        return nullptr;
    return nSkin == 0 ? &m_sLod.m_cFront : nSkin == 1 ? &m_sLod.m_cBack : nullptr;
}

int32_t CLeafMeshNode::GetWindGroup(int nWindMode) const
{
    return nWindMode == 7 ? 1 + GetValueChoice(eWindVfxGroup) : 1;
}

void CLeafMeshNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || m_bDeleted || m_bExcluded || !m_bValidPosition || m_sLod.m_bRemoved)
        return;
    // Hidden leaves and leaves of hidden generators stay out of the export.
    if (m_bCulled || IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    // Empty or unbuilt skins (first normal zero) give no batch.
    const CSkin& rFront = m_sLod.m_cFront;
    if (rFront.m_uiNumVertices == 0 || rFront.m_uiNumIndices == 0)
        return;
    const EyeVec3 vFirstNormal = rFront.m_pVertices[0].m_vNormal;
    if (vFirstNormal.x == 0.0f && vFirstNormal.y == 0.0f && vFirstNormal.z == 0.0f)
        return;
    const EyeAxisAngle cRotation = m_mFinalFrame.ToAxisAngle();
    SExportBatch sBatch;
    sBatch.m_nLod = 0;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportLeaves;
    sBatch.m_nMeshId = m_nMeshAsset;
    sBatch.m_nMeshLod = m_sLod.m_nMeshLevel;
    sBatch.m_nMaterial = m_nMaterial;
    sBatch.m_pSkin = &m_sLod.m_cFront;
    sBatch.m_bWindLeaf2 = GetWindGroup(g_pSysApp != nullptr ? g_pSysApp->GetWindMode() : 9) == 2 ? 1 : 0;
    sBatch.m_vLeafPosition = m_vLeafPosition;
    sBatch.m_vLeafRotationAxis = cRotation.vAxis;
    sBatch.m_fLeafRotationAngle = cRotation.fAngle;
    sBatch.m_fScale = m_fLeafSize;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve = const_cast<EyeBezierSpline*>(GetProfileCurve(eLightmapWeight));
    pContext->AddBatch(sBatch);
    if (m_sLod.m_cBack.m_uiNumIndices > 0)
    {
        SExportBatch sBack = sBatch;
        sBack.m_nPart = 1;
        sBack.m_nMaterial = m_nBackMaterial;
        sBack.m_pSkin = &m_sLod.m_cBack;
        pContext->AddBatch(sBack);
    }
}
