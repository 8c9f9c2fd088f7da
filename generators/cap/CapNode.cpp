#include "generators/cap/CapNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
// The kind's generators report the class GUID until a generator GUID of their own is given.
const SNodeKindIdentity c_sIdentity = {
    "Cap",
    {0x24, 0x1B, 0x67, 0x67, 0x09, 0x38, 0x5E, 0x48, 0x96, 0x15, 0x36, 0xC8, 0x23, 0xC1, 0x15, 0x2B},
    {0x24, 0x1B, 0x67, 0x67, 0x09, 0x38, 0x5E, 0x48, 0x96, 0x15, 0x36, 0xC8, 0x23, 0xC1, 0x15, 0x2B}};

const SNodeKindRegistration s_cRegistration("Cap", "CCapNode", []() -> CNode* { return new CCapNode; });
} // namespace

const SNodeKindIdentity& CCapNode::GetIdentity() const
{
    return c_sIdentity;
}
