#pragma once
// CKnotNode: knots, node kind "Knot". The kind is registered with the node factory with its identity;
// its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CKnotNode : public TPlainNodeKind<CKnotNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
