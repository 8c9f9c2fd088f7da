#pragma once
// CSubDivNode: subdivision-surface branches, node kind "SubDiv". The kind is registered with the node factory
// with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CSubDivNode : public TPlainNodeKind<CSubDivNode>
{
  public:
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
