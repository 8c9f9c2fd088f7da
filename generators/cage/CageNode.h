#pragma once
// CCageNode: subdivision cages, node kind "Cage". The kind is registered with the node factory with its
// identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CCageNode : public TPlainNodeKind<CCageNode>
{
  public:
    // The number of refinement levels the cage applies to its control mesh, never negative. A cage
    // that reads its level from a generator property (the Tree node's own cage: m_nLevelSource is the
    // index of that property) answers the property's value; the kind's own level record is not built
    // yet, so any other cage refines nothing (0).
    virtual int32_t GetSubdivisionLevel();
    int32_t m_nLevelSource = 0;

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
