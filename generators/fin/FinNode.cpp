#include "generators/fin/FinNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
// The generator identifier {ea637a32-8a07-4146-87e7-d784fde7632a} is the fin's own: the value fins
// shared with fronds in older files stays the frond's.
const SNodeKindIdentity c_sIdentity = {
    "Fin",
    {0xD9, 0xBD, 0x4F, 0xF6, 0x46, 0x82, 0xEB, 0x47, 0x98, 0x06, 0x4A, 0x0F, 0xC4, 0xFC, 0x80, 0xCF},
    {0x32, 0x7A, 0x63, 0xEA, 0x07, 0x8A, 0x46, 0x41, 0x87, 0xE7, 0xD7, 0x84, 0xFD, 0xE7, 0x63, 0x2A}};

const SNodeKindRegistration s_cRegistration("Fin", "CFinNode", []() -> CNode* { return new CFinNode; });
} // namespace

const SNodeKindIdentity& CFinNode::GetIdentity() const
{
    return c_sIdentity;
}
