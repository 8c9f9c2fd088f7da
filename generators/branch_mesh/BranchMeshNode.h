#pragma once
// CBranchMeshNode: branches made of mesh assets, node kind "BranchMesh". The kind is registered with the node
// factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CBranchMeshNode : public TPlainNodeKind<CBranchMeshNode>
{
  public:
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
