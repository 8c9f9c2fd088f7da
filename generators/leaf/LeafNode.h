#pragma once
// CLeafNode: leaves of the older leaf generator, node kind "Leaf". The kind is registered with the node
// factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CLeafNode : public TPlainNodeKind<CLeafNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
