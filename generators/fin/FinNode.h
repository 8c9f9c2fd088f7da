#pragma once
// CFinNode: fins, node kind "Fin". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CFinNode : public TPlainNodeKind<CFinNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
