/*
 * Defines the service destructors out of line and holds the one shared factory table.
 */
#include "model/ModelServices.h"

CModelCollisionThread::~CModelCollisionThread() = default;
CModelRuleScript::~CModelRuleScript() = default;
CModelOcclusion::~CModelOcclusion() = default;

SModelServiceFactories& GetModelServiceFactories()
{
    static SModelServiceFactories s_sFactories;
    return s_sFactories;
}
