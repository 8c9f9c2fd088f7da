#pragma once
// CTargetNode: targets that hand-drawn branches grow towards, node kind "Target". The kind is registered with
// the node factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CTargetNode : public TPlainNodeKind<CTargetNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
