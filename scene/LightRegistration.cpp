// The scene light in the scene-object table: every tree model makes its light through it, and its
// tone mapper reaches the model's shader prologue and its environment the model's frame constants
// through the model's shader hooks.

#include "model/tree/ModelShaders.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "scene/EyeLight.h"

namespace
{
const bool s_bLightRegistered = []()
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateLight = []() -> EyeLight* { return new EyeLight; };
    rTable.m_pfnLightObject = [](EyeLight* pLight) -> EyeDisplayObject* { return pLight; };
    rTable.m_pfnLightAmbientOcclusionQuality = [](EyeLight* pLight)
    { return pLight->GetAmbientOcclusionQuality(); };
    rTable.m_pfnLightAmbientOcclusionAdjustments = [](EyeLight* pLight)
    { return pLight->GetAmbientOcclusionAdjustments(); };
    rTable.m_pfnLightGroundEffectParams = [](EyeLight* pLight) { return pLight->GetGroundEffectParams(); };
    rTable.m_pfnPasteLightSettings = [](EyeLight* pLight, const std::string& strUndoName)
    { pLight->PasteProperties(strUndoName); };
    g_sModelShaderHooks.m_pfnTonemapperDefine = [](CTreeModel* pModel) -> std::string
    {
        return pModel != nullptr && pModel->m_pLight != nullptr ? pModel->m_pLight->GetTonemapperDefine()
                                                                : std::string("TONEMAP_NONE");
    };
    g_sModelShaderHooks.m_pfnBindLightEnvironment = [](CTreeModel* pModel)
    {
        if (pModel->m_pLight != nullptr)
            pModel->m_pLight->BindEnvironment();
    };
    return true;
}();
} // namespace
