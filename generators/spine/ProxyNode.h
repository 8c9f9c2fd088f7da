#pragma once
// CProxyNode: collision proxies, node kind "Proxy". The kind is registered with the node factory with its
// identity; its placement and geometry are not built yet.

#include "model/graph/PlainNodeKind.h"

class CProxyNode : public TPlainNodeKind<CProxyNode>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
