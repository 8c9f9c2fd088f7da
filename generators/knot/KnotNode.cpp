#include "generators/knot/KnotNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
// The kind's generators report the class GUID until a generator GUID of their own is given.
const SNodeKindIdentity c_sIdentity = {
    "Knot",
    {0xDA, 0x97, 0x71, 0x02, 0x77, 0x9B, 0x71, 0x4D, 0xBD, 0x30, 0x4E, 0xEF, 0xE1, 0xDB, 0x11, 0x3F},
    {0xDA, 0x97, 0x71, 0x02, 0x77, 0x9B, 0x71, 0x4D, 0xBD, 0x30, 0x4E, 0xEF, 0xE1, 0xDB, 0x11, 0x3F}};

const SNodeKindRegistration s_cRegistration("Knot", "CKnotNode", []() -> CNode* { return new CKnotNode; });
} // namespace

const SNodeKindIdentity& CKnotNode::GetIdentity() const
{
    return c_sIdentity;
}
