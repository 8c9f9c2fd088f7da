/*
 * Seeds a solver record's two noise streams and builds one octave table from each.
 */
#include "model/graph/ForceSolverSettings.h"

SBranchSolverSettings::SBranchSolverSettings()
{
    SeedNoise(0);
}

void SBranchSolverSettings::SeedNoise(uint32_t uiSeed)
{
    ReduceSeed(m_auiNoiseStreams[0], uiSeed);
    ReduceSeed(m_auiNoiseStreams[1], uiSeed + 44u);
    for (int i = 0; i < 2; ++i)
    {
        // Works on a copy, so the stored stream stays at its seeded start.
        SRandomStream stream = m_auiNoiseStreams[i];
        BuildOctaveNoiseTable(m_aafNoiseTables[i], stream);
    }
}
