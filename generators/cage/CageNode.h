#pragma once
// CCageNode: subdivision cages, node kind "Cage". The kind is registered with the node factory with its
// identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CCageNode : public TPlainNodeKind<CCageNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
