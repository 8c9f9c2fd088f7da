#pragma once
// CBranchNode: branches, node kind "Branch". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CBranchNode : public TPlainNodeKind<CBranchNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
