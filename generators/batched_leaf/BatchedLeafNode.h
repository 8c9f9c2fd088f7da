#pragma once
// CBatchedLeafNode: leaves drawn in one batch per generator, node kind "BatchedLeaf". The kind is registered
// with the node factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CBatchedLeafNode : public TPlainNodeKind<CBatchedLeafNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
