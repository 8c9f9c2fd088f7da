// A frond's levels of detail (the lower levels rebuilt with fewer vertices across, and the finer level
// shrinking onto the spine when the frond leaves a level), its skins for the renderer and the level-of-
// detail pass, its GPU batches, its export batches and its overlays in the viewport.

#include "generators/frond/FrondNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "model/file/BoneRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

namespace
{
constexpr uint32_t c_uiFrondFramesFlag = 0x100;
// The draw flag that shows how pieces are constructed (anchors, ribs).
constexpr uint32_t c_uiFrondConstructionFlag = 0x80;
} // namespace

SFrondLodLevel* CFrondNode::GetLevel(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLevel0;
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLowerLevels.size())
        return nullptr;
    return m_vLowerLevels[static_cast<size_t>(nLod - 1)].get();
}

// A frond's size measure is its reach up the parent times its widest span: the last spine point's
// length along the parent times the maximum width.
float CFrondNode::GetLength()
{
    return m_vSpinePoints.empty() ? 0.0f : m_vSpinePoints.back().m_fDistance * m_fMaxWidth;
}

int32_t CFrondNode::GetLodStyle()
{
    return 3;
}

float CFrondNode::GetSurfaceArea()
{
    return m_sLevel0.m_cFront.ComputeSurfaceArea();
}

float CFrondNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}

void CFrondNode::SetLodCount(int32_t nCount)
{
    m_vLowerLevels.clear();
    for (int32_t i = 1; i < nCount; ++i)
        m_vLowerLevels.push_back(std::make_unique<SFrondLodLevel>());
    m_sLevel0.SetStale(false);
}

void CFrondNode::ComputeLod(int32_t nLod)
{
    SFrondLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    const float x = pState != nullptr ? pState->m_fPosition : 0.0f;
    const bool bCollapse = pState != nullptr && pState->m_bRemoved;

    // A frond knocked out by leaf collision has zero normals: it builds no lower levels.
    const CSkin& rFull = m_sLevel0.m_cFront;
    const bool bUsable = rFull.m_uiNumVertices > 0 && !(rFull.m_pVertices[0].m_vNormal == EyeVec3());
    if (!m_bValidPosition || !bUsable)
    {
        pLevel->SetStale(true);
        pLevel->m_cFront.Reset();
        pLevel->m_cBack.Reset();
        return;
    }
    // A lower level follows its parent's spine of the same level, so that the frond stays on the coarser
    // branch; a mesh frond on a parent that is reduced as a whole keeps to the full-detail spine. The
    // frond's own full-detail spine and bounds are put back afterwards for the handles and the picking.
    if (nLod > 0)
    {
        CNode* pParent = GetParentNode();
        const int32_t nParentLevel =
            m_nMeshId != 0 && pParent != nullptr && pParent->GetLodStyle() != 0 ? 0 : nLod;
        const EyeBounds cBox = GetBoundingBox();
        std::vector<SFrondSpinePoint> vFullSpine = m_vSpinePoints;
        const float fFullWidth = m_fMaxWidth;
        const int32_t nFullMesh = m_nMeshId;
        const bool bBuilt = pParent != nullptr && BuildFrondSpine(pParent, nParentLevel);
        if (bBuilt)
            BuildFrondLevel(*pLevel, nLod, x);
        m_vSpinePoints = std::move(vFullSpine);
        m_fMaxWidth = fFullWidth;
        // The node's mesh is its full level's (a coarser level may have fallen back on the built-in one).
        m_nMeshId = nFullMesh;
        SetBoundingBox(cBox);
        if (!bBuilt)
        {
            pLevel->SetStale(true);
            pLevel->m_cFront.Reset();
            pLevel->m_cBack.Reset();
            return;
        }
    }
    SFrondLodLevel* pFiner = nLod > 0 ? GetLevel(nLod - 1) : nullptr;
    if (bCollapse)
    {
        // The frond leaves this level: the finer level shrinks onto the spine as it fades.
        pLevel->SetStale(true);
        if (pFiner != nullptr)
            for (CSkin* pSkin : {&pFiner->m_cFront, &pFiner->m_cBack})
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    pSkin->m_pVertices[i].m_vLodPosition = pSkin->m_pVertices[i].m_vAnchor;
        return;
    }
    if (pFiner != nullptr)
    {
        pFiner->m_cFront.ResetLodPositions();
        pFiner->m_cBack.ResetLodPositions();
    }
    // Only the end of the range (x >= 1) clears a stale mark and settles the level's own targets: a
    // level marked stale before keeps out until SetLodCount makes the levels anew (fresh levels are
    // not stale).
    if (x >= 1.0f)
    {
        pLevel->SetStale(false);
        pLevel->m_cFront.ResetLodPositions();
        pLevel->m_cBack.ResetLodPositions();
    }
}

void CFrondNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    if (!bIncludeHidden && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    SFrondLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->IsStale())
        return;
    vSkins.push_back(&pLevel->m_cFront);
    if (m_bHasBackside)
        vSkins.push_back(&pLevel->m_cBack);
}

void CFrondNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    CollectSkins(nRow, vSkins, false);
}

CSkin* CFrondNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SFrondLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return nullptr;
    return nSkin == 0 ? &pLevel->m_cFront : nSkin == 1 ? &pLevel->m_cBack : nullptr;
}

void CFrondNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bCulled || m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown ||
        !m_bHasSkin)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SFrondLodLevel* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->IsStale() || pLevel->m_cFront.m_uiNumVertices == 0)
        return;
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    pLevel->m_cFront.SetBounds(GetBoundingBox());
    m_pGenerator->AddToGeometryBatch(eGeometryFrond, uiNode, eMaterial, nRow, nBucket,
                                     static_cast<uint32_t>(std::max(m_nMaterialId, 0)), &pLevel->m_cFront, 0,
                                     0, 0);
    if (m_bHasBackside && pLevel->m_cBack.m_uiNumVertices > 0)
    {
        pLevel->m_cBack.SetBounds(GetBoundingBox());
        m_pGenerator->AddToGeometryBatch(eGeometryFrond, uiNode, eMaterial, nRow, nBucket,
                                         static_cast<uint32_t>(m_nBackMaterialId), &pLevel->m_cBack, 0, 0, 0);
    }
    m_bGeometryUploaded = true;
}

void CFrondNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    if (m_bCulled || m_bDeleted || m_bRejected || !m_bHasSkin)
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SFrondLodLevel* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->IsStale())
        return;
    // The frond sways with the bone of its place on the parent; on a parent with bones of its own every
    // vertex takes the parent's bone where that vertex lies along it, and a vertex before the parent's
    // first bone keeps the frond's own (the parent would answer a bone of its own parent there).
    const uint32_t uiBoneId =
        static_cast<uint32_t>(std::max(FindSpinePointAt(m_fAbsoluteStartPercent, m_uiSeedId), 0));
    CNode* pParent = GetParentNode();
    std::vector<SBone> vParentBones;
    if (pParent != nullptr && pParent->GetBoneCount(0) > 0)
        pParent->CollectBones(0, vParentBones);
    std::vector<int32_t> vParentIds;
    for (const SBone& rBone : vParentBones)
        vParentIds.push_back(rBone.m_nId);
    std::sort(vParentIds.begin(), vParentIds.end());
    const auto AssignBones = [&](CSkin& rSkin)
    {
        if (vParentIds.empty() || rSkin.m_pVertexExtras == nullptr)
        {
            rSkin.SetBoneIds(uiBoneId);
            return;
        }
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
            const int32_t nBone = pParent->FindSpinePointAt(rExtra.m_fBoneParameter, m_uiSeedId);
            const bool bOwn = std::binary_search(vParentIds.begin(), vParentIds.end(), nBone);
            rExtra.m_uiBoneId = bOwn ? static_cast<uint32_t>(nBone) : uiBoneId;
        }
    };
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportFronds;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight) * GetCurveValue(eLightmapWeight, 0.0f);
    sBatch.m_pLightmapScalarValue = &m_aDerived[eLightmapWeight];
    if (pLevel->m_cFront.m_uiNumIndices > 0)
    {
        SExportBatch sFront = sBatch;
        sFront.m_nPart = 0;
        sFront.m_nMaterial = std::max(m_nMaterialId, 0);
        sFront.m_nMeshId = m_nMeshId;
        sFront.m_pSkin = &pLevel->m_cFront;
        AssignBones(pLevel->m_cFront);
        pContext->AddBatch(sFront);
    }
    if (m_bHasBackside && pLevel->m_cBack.m_uiNumIndices > 0)
    {
        SExportBatch sBack = sBatch;
        sBack.m_nPart = 1;
        sBack.m_nMaterial = m_nBackMaterialId;
        sBack.m_nMeshId = m_nMeshId;
        sBack.m_pSkin = &pLevel->m_cBack;
        AssignBones(pLevel->m_cBack);
        pContext->AddBatch(sBack);
    }
}

void CFrondNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    const bool bShown = !IsHidden() && m_pGenerator != nullptr && !m_pGenerator->IsHidden();
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    CTreeModel* pModel = GetTreeModel();
    SFrondLodLevel* pLevel = GetLevel(nLod);
    if (bShown && bSelected && nPass == 0 && pModel != nullptr)
    {
        // The mesh edges of the level.
        if ((pModel->m_uiDrawFlags & c_uiFrondFramesFlag) != 0 && pLevel != nullptr)
        {
            const EyeBounds cBox = GetBoundingBox();
            float fScale = 0.0f;
            if (cBox.IsValid() && cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y &&
                cBox.vMin.z <= cBox.vMax.z)
            {
                const EyeVec3 vSize = cBox.GetSize();
                fScale = 0.1f * std::max({vSize.x, vSize.y, vSize.z});
            }
            pLevel->m_cFront.DrawDebugLines(false, nullptr, false, fScale);
            if (m_bHasBackside)
                pLevel->m_cBack.DrawDebugLines(false, nullptr, false, fScale);
        }
        // The construction: the parent-puffiness anchor with the directions the normals bend along,
        // and both ribs of every spine point, on top of everything, for the selected or focused frond.
        const bool bFocused = IsSelected() || pModel->m_pRayCastTarget == this;
        if ((pModel->m_uiDrawFlags & c_uiFrondConstructionFlag) != 0 && bFocused)
        {
            glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
            glDepthRange(0.0, 0.0);
            EyeVec3 A;
            if (GetValueFloat(ePuffinessAmount) > 0.0f &&
                FindAncestorByDepthFraction(GetValueInt(ePuffinessAnchor), A, 0.0f, 0.0f))
            {
                glLineWidth(2.0f);
                glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
                const float h = 0.05f * m_fMaxWidth;
                glBegin(GL_LINES);
                for (const EyeVec3& vAxis :
                     {EyeVec3(h, 0.0f, 0.0f), EyeVec3(0.0f, h, 0.0f), EyeVec3(0.0f, 0.0f, h)})
                {
                    glVertex3f(A.x - vAxis.x, A.y - vAxis.y, A.z - vAxis.z);
                    glVertex3f(A.x + vAxis.x, A.y + vAxis.y, A.z + vAxis.z);
                }
                glEnd();
                glLineWidth(1.0f);
                if (pLevel != nullptr)
                {
                    glBegin(GL_LINES);
                    for (uint32_t i = 0; i < pLevel->m_cFront.m_uiNumVertices; ++i)
                    {
                        const EyeVec3 v = A + (pLevel->m_cFront.m_pVertices[i].m_vPosition - A) * 1.1f;
                        glVertex3f(A.x, A.y, A.z);
                        glVertex3f(v.x, v.y, v.z);
                    }
                    glEnd();
                }
            }
            glDisable(GL_DEPTH_TEST);
            glPointSize(8.0f);
            glColor4f(0.5f, 1.0f, 1.0f, 1.0f);
            for (const SFrondSpinePoint& rPoint : m_vSpinePoints)
                for (const std::vector<SSpinePoint>* pRib : {&rPoint.m_vRibPositive, &rPoint.m_vRibNegative})
                {
                    glBegin(GL_POINTS);
                    for (const SSpinePoint& rRib : *pRib)
                        glVertex3f(rRib.m_vPosition.x, rRib.m_vPosition.y, rRib.m_vPosition.z);
                    glEnd();
                    glLineWidth(1.0f);
                    glBegin(GL_LINE_STRIP);
                    for (const SSpinePoint& rRib : *pRib)
                        glVertex3f(rRib.m_vPosition.x, rRib.m_vPosition.y, rRib.m_vPosition.z);
                    glEnd();
                }
            glDepthRange(0.0, 1.0);
            glPopAttrib();
        }
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}
