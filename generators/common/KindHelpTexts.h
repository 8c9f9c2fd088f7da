#pragma once
// What the properties of the common node kinds mean, for the property bar's tool tips: each kind's
// schema gives its records these texts once it is built.

#include "model/graph/NodeValue.h"

#include <vector>

// Gives the records of the kind named szKindClass ("BranchNode", "SpineNode", "LeafMeshNode",
// "BatchedLeafNode", "LeafNode", "FrondNode", "CapNode", "TargetNode", "ProxyNode" ...) their help
// texts; other kinds keep theirs empty.
void AddKindHelpTexts(const char* szKindClass, TPropertyRecords& vRecords);
// The help texts of that kind by record name (empty for a kind without them).
std::vector<SPropertyHelp> KindHelpTexts(const char* szKindClass);
