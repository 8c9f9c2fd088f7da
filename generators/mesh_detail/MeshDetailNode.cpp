#include "generators/mesh_detail/MeshDetailNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "MeshDetail",
    {0x4B, 0xD3, 0xC1, 0x19, 0x74, 0x13, 0xAD, 0x49, 0xAB, 0x35, 0x5C, 0xE7, 0x9B, 0x15, 0x02, 0xB6},
    {0xB3, 0x8A, 0xD7, 0x88, 0x22, 0xF9, 0xEF, 0x4C, 0x9B, 0x5C, 0x71, 0xB6, 0xDA, 0x4F, 0xA3, 0x70}};

const SNodeKindRegistration s_cRegistration("MeshDetail", "CMeshDetailNode",
                                            []() -> CNode* { return new CMeshDetailNode; });
} // namespace

const SNodeKindIdentity& CMeshDetailNode::GetIdentity() const
{
    return c_sIdentity;
}
