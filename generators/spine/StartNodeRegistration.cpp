// The root node kind "Tree" in the node factory: the tree model makes its template and every model's
// root node through it.

#include "generators/spine/StartNode.h"
#include "model/NodeFactory.h"

namespace
{
const SNodeKindRegistration s_cRegistration("Tree", "CStartNode", []() -> CNode* { return new CStartNode; });
} // namespace
