// The scene light in the scene-object table: every tree model makes its light through it.

#include "model/tree/SceneObjectFactory.h"
#include "scene/EyeLight.h"

namespace
{
const bool s_bLightRegistered = []() {
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateLight = []() -> EyeLight* { return new EyeLight; };
    rTable.m_pfnLightObject = [](EyeLight* pLight) -> EyeDisplayObject* { return pLight; };
    return true;
}();
} // namespace
