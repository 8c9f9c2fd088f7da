#pragma once
// CStitchNode: joins between parent and child geometry, node kind "Stitch". The kind is registered with the
// node factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CStitchNode : public TPlainNodeKind<CStitchNode>
{
  public:
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
