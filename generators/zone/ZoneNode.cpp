#include "generators/zone/ZoneNode.h"

#include "model/graph/NodeFactory.h"
#include "model/tree/WorldBuilding.h"

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "Zone",
    {0xC2, 0xEB, 0xB7, 0x0D, 0x1F, 0x32, 0x0F, 0x4A, 0x9B, 0xF7, 0xB1, 0xD4, 0x97, 0xC1, 0xD1, 0x6F},
    {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43, 0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3}};

const SNodeKindRegistration s_cRegistration("Zone", "CZoneNode", []() -> CNode* { return new CZoneNode; });
} // namespace

const SNodeKindIdentity& CZoneNode::GetIdentity() const
{
    return c_sIdentity;
}

void CZoneNode::CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                                     const std::string& strFolder)
{
    if (IsCollectedForWorldBuilding(*this) && m_cBounds.IsValid())
        rData.m_cBox.Include(m_cBounds);
    CNode::CollectWorldBuilding(rData, nNameSource, strFolder);
}
