// The scene's force class in the scene-object table: every force a tree model creates is a
// CGeometryForce, whatever its type, so that a force whose type becomes Geometry has its scenes.

#include "model/tree/SceneObjectFactory.h"
#include "scene/GeometryForce.h"

namespace
{
const bool s_bForceRegistered = []()
{
    GetSceneObjectFactories().m_pfnCreateForce = [](CTreeModel* pModel) -> CForceObject*
    { return new CGeometryForce(pModel); };
    return true;
}();
} // namespace
