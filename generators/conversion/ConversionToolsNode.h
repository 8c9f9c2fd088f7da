#pragma once
// CConversionToolsNode: the mesh converter, node kind "Conversion-Tools". The kind is registered with the
// node factory with its identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CConversionToolsNode : public TPlainNodeKind<CConversionToolsNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
