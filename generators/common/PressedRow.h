#pragma once
// The generator a pressed generator row belongs to. A kind answers its generator rows through its
// shared template node (which has no generator) or through any of its nodes, and a generator may have
// no node at all: the pressed row itself tells which generator, and so which model, is meant.

class CGenerator;
class EyeProperty;

// The row's container when that is a generator, else pFallback (the asking node's own generator).
CGenerator* GeneratorOfPressedRow(EyeProperty* pProperty, CGenerator* pFallback);
