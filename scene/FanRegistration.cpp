// The wind object in the scene-object table: every tree model creates its own through it, and reaches
// its wind hand-off and its shader defines through the same table and the model's shader hooks.

#include "model/file/RepeatedPropertyNames.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "scene/Fan.h"

namespace
{
const bool s_bFanRegistered = []() {
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    // The games quality was a second "Main:Quality" in older files.
    RegisterRepeatedPropertyName("Main:Quality", 1, "Main:Games quality");
    rTable.m_pfnCreateFan = [](CTreeModel* pModel) -> CFan* { return new CFan(pModel); };
    rTable.m_pfnFanObject = [](CFan* pFan) -> EyeDisplayObject* { return pFan; };
    rTable.m_pfnApplyFanToWindState = [](CFan* pFan, SWindState& rState) { pFan->ApplyToWindState(rState); };
    rTable.m_pfnFanWindMode = [](CFan* pFan) { return pFan->GetWindMode(); };
    rTable.m_pfnFanIsGamesGrass = [](CFan* pFan) { return pFan->IsGamesGrass(); };
    rTable.m_pfnScaleFan = [](CFan* pFan, float fFactor) { pFan->ScaleObject(fFactor); };
    rTable.m_pfnPasteFanSettings = [](CFan* pFan, const std::string& strUndoName)
    { pFan->PasteWindSettings(strUndoName); };
    g_sModelShaderHooks.m_pfnWindModeDefines = [](CTreeModel* pModel) -> std::string
    { return pModel != nullptr && pModel->m_pFan != nullptr ? pModel->m_pFan->GetShaderModeDefines()
                                                            : FormatWindModeDefines(c_nWindModeOff); };
    g_sModelShaderHooks.m_pfnDisableVertexTextureFetch = [](CTreeModel* pModel)
    {
        if (pModel != nullptr && pModel->m_pFan != nullptr)
            pModel->m_pFan->DisableRolling();
    };
    return true;
}();
} // namespace
