#include "generators/conversion/ConversionToolsNode.h"

#include "model/graph/NodeFactory.h"

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "Conversion-Tools",
    {0xBF, 0x04, 0xF9, 0x8A, 0x88, 0x24, 0x4C, 0x4A, 0x98, 0x1C, 0x16, 0x11, 0x3B, 0x08, 0xFC, 0x9B},
    {0x1C, 0xC2, 0x1B, 0xF2, 0x63, 0x86, 0x61, 0x43, 0xA7, 0xC0, 0xDC, 0x43, 0xE5, 0x26, 0x8E, 0xB3}};

const SNodeKindRegistration s_cRegistration("Conversion-Tools", "CConversionToolsNode",
                                            []() -> CNode* { return new CConversionToolsNode; });
} // namespace

const SNodeKindIdentity& CConversionToolsNode::GetIdentity() const
{
    return c_sIdentity;
}
