#pragma once
// The texture bake a branch mesh asks for from its "Bake Stitch Tools:" buttons goes through the hook in
// the model's bake list, which the export layer registers.

#include "model/graph/NodeTextureBakes.h"
