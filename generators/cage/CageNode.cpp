#include "generators/cage/CageNode.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"

#include <algorithm>

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "Cage",
    {0xA5, 0xC6, 0x3C, 0xA6, 0x86, 0xA2, 0xAE, 0x48, 0x9E, 0xFD, 0x0B, 0x12, 0xE2, 0xB8, 0xB3, 0x0F},
    {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43, 0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3}};

const SNodeKindRegistration s_cRegistration("Cage", "CCageNode", []() -> CNode* { return new CCageNode; });
} // namespace

const SNodeKindIdentity& CCageNode::GetIdentity() const
{
    return c_sIdentity;
}

int32_t CCageNode::GetSubdivisionLevel()
{
    if (m_nLevelSource == 0 || m_pGenerator == nullptr)
        return 0;
    EyeProperty* pLevel = m_pGenerator->GetPropertyByIndex(static_cast<uint32_t>(m_nLevelSource));
    return pLevel != nullptr ? std::max(pLevel->GetInt(), 0) : 0;
}
