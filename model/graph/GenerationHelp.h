#pragma once
// The help texts of the rows every generator has, whatever its kind (GenerationHelp.cpp).

class CGenerator;

// Gives the generator's "Random Seeds:" rows their help texts, once they exist.
void AddSeedHelp(CGenerator& rGenerator);
