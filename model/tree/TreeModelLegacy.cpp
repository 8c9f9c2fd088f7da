// Upgrades of models read from files of older versions that run once the whole file is read.

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

void CTreeModel::RecoverWindFromV8()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (CNode* pTemplate = pGenerator->GetTemplateNode())
            pTemplate->ConfigureGeneratorProperties(pGenerator);
    }
    // The wind object sits above the model: it is reached through its framework object.
    if (auto* pWind = dynamic_cast<CGrovixBaseObject*>(GetFanObject(m_pFan)))
        pWind->RecoverWindFromV8();
}

void CTreeModel::ConvertLegacyCollections()
{
    bool bChanged = false;
    for (CForceObject* pForce : m_vForces)
        bChanged |= pForce->ConvertLegacyCollection();
    bChanged |= RemoveModelCollectionMeshes(*this);
    if (!bChanged)
        return;
    EyePrintf(g_pSysApp, "\n");
    EyePrintf(g_pSysApp,
              "<note> Legacy Collections have been automatically converted to Geometry Forces. You may "
              "notice differences in the model due to algorithm improvements.\n");
    EyePrintf(g_pSysApp, "<note> Save the model to remove this notice in the future.\n");
}
