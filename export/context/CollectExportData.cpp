// The model's side of an export run: what every node, generator and scene object hands the context.

#include "export/context/ExportContext.h"

#include "assets/Assets.h"
#include "model/geometry/Skin.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/OcclusionSampling.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <deque>
#include <set>

namespace
{
// The exported skins carry the occlusion the model's volume gives them, as its batches do: every skin
// of the collected batches is sampled once, with the two-sided setting of its batch's material.
void SampleExportOcclusion(const CTreeModel& rModel, CExportContext& rContext)
{
    if (rModel.m_nOcclusionGridSize < 2)
        return;
    CAssets* pAssets = rModel.GetAssets();
    std::set<CSkin*> setSampled;
    auto Sample = [&](CSkin* pSkin, int32_t nMaterial)
    {
        if (pSkin == nullptr || !setSampled.insert(pSkin).second)
            return;
        const CAssets::SMaterial* pMaterial =
            pAssets != nullptr && nMaterial >= 0 ? pAssets->GetMaterial(nMaterial % 1000) : nullptr;
        SampleSkinAmbientOcclusion(rModel, *pSkin, pMaterial == nullptr || pMaterial->m_bTwoSided);
    };
    for (const SExportBatch& rBatch : rContext.m_vBatches)
    {
        Sample(rBatch.m_pSkin, rBatch.m_nMaterial);
        Sample(rBatch.m_pBlendSkin, rBatch.m_nBlendMaterial);
    }
}
} // namespace

void CTreeModel::CollectExportData(CExportContext& rContext)
{
    // A leaf-collision pass still running ends (and is completed) before the geometry is read.
    if (m_pCollisionThread != nullptr)
        m_pCollisionThread->Wait();
    // The wind inputs follow the tree as it is exported.
    if (m_bWindUpdateDue)
        UpdateWind();
    // Game exports of several levels of detail make one pass per level; every node adds the batches
    // of the level being collected.
    int nPasses = 1;
    if (rContext.m_sOptions.m_bGame && rContext.m_sOptions.m_eLodMode != 0)
    {
        nPasses = m_bLodEnabled ? std::max(m_nLodCount, 1) : 1;
        if (m_pOcclusion != nullptr)
        {
            m_pOcclusion->BuildOcclusionVolume(GetLightAmbientOcclusionQuality(m_pLight));
            ComputeVertexAmbientOcclusion();
        }
        if (nPasses > 1)
            ComputeLods();
    }
    for (int nLod = 0; nLod < nPasses; ++nLod)
    {
        rContext.m_sOptions.m_nCurrentLod = nLod;
        std::deque<EyeDisplayObject*> dequeObjects;
        if (m_pRootNode != nullptr)
            dequeObjects.push_back(m_pRootNode);
        while (!dequeObjects.empty())
        {
            EyeDisplayObject* pObject = dequeObjects.front();
            dequeObjects.pop_front();
            if (CNode* pNode = dynamic_cast<CNode*>(pObject))
                pNode->CollectExportBatches(&rContext);
            for (EyeDisplayObject* pChild : pObject->GetChildren())
                if (pChild != nullptr && pChild->IsNode())
                    dequeObjects.push_back(pChild);
        }
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->CollectExportBatches(&rContext);
        // Geometry forces included in the model add their meshes.
        for (CForceObject* pForce : m_vForces)
        {
            SForceExportMesh sMesh;
            if ((rContext.m_sOptions.m_bSelectedOnly && !pForce->IsSelected()) ||
                !pForce->GetExportMesh(nLod, sMesh))
                continue;
            SExportBatch sBatch;
            sBatch.m_pSceneObject = pForce;
            sBatch.m_eGeometryType = eExportMeshes;
            sBatch.m_nMaterial = sMesh.m_nMaterial;
            sBatch.m_pSkin = sMesh.m_pSkin;
            sBatch.m_fLightmapScalar = sMesh.m_fLightmapScalar;
            rContext.AddBatch(sBatch);
        }
    }
    rContext.m_sOptions.m_nCurrentLod = 0;
    SampleExportOcclusion(*this, rContext);

    for (CCollisionObject* pCollision : m_vCollisionObjects)
    {
        EyeVec3 vCentre;
        EyeVec3 vCentre2;
        float fRadius = 0.0f;
        bool bCapsule = false;
        std::string strUserData;
        if (!GetCollisionCoreData(pCollision, vCentre, fRadius, bCapsule, vCentre2, strUserData))
            continue;
        SExportCollisionObject sObject;
        sObject.m_vPos1 = vCentre;
        sObject.m_vPos2 = bCapsule ? vCentre2 : vCentre;
        sObject.m_fRadius = fRadius;
        sObject.m_strName = strUserData;
        rContext.AddCollisionObject(sObject);
    }
}
