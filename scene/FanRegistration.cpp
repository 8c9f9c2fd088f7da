// The wind object in the scene-object table: every tree model creates its own through it.

#include "model/tree/SceneObjectFactory.h"
#include "scene/Fan.h"

namespace
{
const bool s_bFanRegistered = []() {
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateFan = [](CTreeModel* pModel) -> CFan* { return new CFan(pModel); };
    rTable.m_pfnFanObject = [](CFan* pFan) -> EyeDisplayObject* { return pFan; };
    return true;
}();
} // namespace
