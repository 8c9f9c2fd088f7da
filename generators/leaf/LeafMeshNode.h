#pragma once
// CLeafMeshNode: leaves made of meshes, node kind "Leaf Mesh". The kind is registered with the node factory
// with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CLeafMeshNode : public TPlainNodeKind<CLeafMeshNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
