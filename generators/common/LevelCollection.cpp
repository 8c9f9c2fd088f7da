/*
 * Decides whether a node's geometry is collected: four node states always exclude it, while
 * isolation and the generator's visibility count only without bIncludeIsolated.
 */
#include "generators/common/LevelCollection.h"

#include "model/graph/Generator.h"
#include "model/graph/Node.h"

bool CollectsLevelGeometry(CNode& rNode, bool bIncludeIsolated)
{
    if (rNode.IsHidden() || rNode.m_bDeleted || rNode.m_bCulled || rNode.m_bRejected)
        return false;
    if (bIncludeIsolated)
        return true;
    return !rNode.IsHiddenOrIsolated() &&
           (rNode.m_pGenerator == nullptr || !rNode.m_pGenerator->IsHiddenOrIsolated());
}
