#pragma once
// CSpineNode: trunks and spines, node kind "Spine". The kind is registered with the node factory with its
// identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CSpineNode : public TPlainNodeKind<CSpineNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
