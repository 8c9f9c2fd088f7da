#pragma once
// CCapNode: branch end caps, node kind "Cap". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CCapNode : public TPlainNodeKind<CCapNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
