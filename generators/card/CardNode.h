#pragma once
// CCardNode: leaf cards, node kind "Card". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CCardNode : public TPlainNodeKind<CCardNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
