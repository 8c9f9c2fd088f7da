#pragma once
// CMeshDetailNode: mesh details, node kind "MeshDetail". The kind is registered with the node factory with
// its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CMeshDetailNode : public TPlainNodeKind<CMeshDetailNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
