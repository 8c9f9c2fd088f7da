#pragma once
// The growth record lives with the node base, whose growth slot answers it to children.
#include "model/graph/GrowthInfo.h"
