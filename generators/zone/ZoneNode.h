#pragma once
// CZoneNode: meshes placed in zones, node kind "Zone". The kind is registered with the node factory with its
// identity and bounds the world-building export's tiles; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CZoneNode : public TPlainNodeKind<CZoneNode>
{
  public:
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }
    // Extends the collection's box by the zone's box (when the zone is collected and its box is valid),
    // then passes the call on to its children.
    void CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                              const std::string& strFolder) override;

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
