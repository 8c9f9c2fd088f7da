#pragma once
// CZoneNode: meshes placed in zones, node kind "Zone". The kind is registered with the node factory with its
// identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CZoneNode : public TPlainNodeKind<CZoneNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
