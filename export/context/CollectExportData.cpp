// The model's side of an export run: what every node, generator and scene object hands the context.

#include "export/context/ExportContext.h"

#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <deque>

void CTreeModel::CollectExportData(CExportContext& rContext)
{
    // One pass: the levels of detail of game exports come with the game writers.
    rContext.m_sOptions.m_nCurrentLod = 0;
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
