#include "generators/batched_leaf/BatchedLeafNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "BatchedLeaf",
    {0x70, 0x81, 0x8E, 0x6C, 0xE2, 0x9C, 0x89, 0x43, 0xBA, 0xD4, 0xD7, 0x31, 0x3A, 0x3D, 0xA3, 0xA8},
    {0x70, 0x81, 0x8E, 0x6C, 0xE2, 0x9C, 0x89, 0x43, 0xBA, 0xD4, 0xD7, 0x31, 0x3A, 0x3D, 0xA3, 0xA8}};

const SNodeKindRegistration s_cRegistration("BatchedLeaf", "CBatchedLeafNode",
                                            []() -> CNode* { return new CBatchedLeafNode; });
} // namespace

const SNodeKindIdentity& CBatchedLeafNode::GetIdentity() const
{
    return c_sIdentity;
}
