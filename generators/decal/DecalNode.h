#pragma once
// CDecalNode: decals, node kind "Decal". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CDecalNode : public TPlainNodeKind<CDecalNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
