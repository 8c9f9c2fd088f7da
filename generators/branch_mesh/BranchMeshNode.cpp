#include "generators/branch_mesh/BranchMeshNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "BranchMesh",
    {0x60, 0x6C, 0xF4, 0x1B, 0x96, 0xD2, 0x75, 0x42, 0x96, 0xE4, 0xAB, 0x9E, 0xE2, 0x83, 0x06, 0x65},
    {0x07, 0xE1, 0xD0, 0xEC, 0x1E, 0xA5, 0xCD, 0x4C, 0xBA, 0x06, 0x58, 0xBE, 0x5D, 0xE9, 0x48, 0x67}};

const SNodeKindRegistration s_cRegistration("BranchMesh", "CBranchMeshNode",
                                            []() -> CNode* { return new CBranchMeshNode; });
} // namespace

const SNodeKindIdentity& CBranchMeshNode::GetIdentity() const
{
    return c_sIdentity;
}
