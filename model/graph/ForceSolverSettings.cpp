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
        SRandomStream stream = m_auiNoiseStreams[i];
        BuildOctaveNoiseTable(m_aafNoiseTables[i], stream);
    }
}

void SForceSuperScene::Build(SBranchSolverSettings& rSettings)
{
    rSettings.m_pSuperScene.reset();
    if (rSettings.m_vObstructionForces.empty())
        return;
    auto pScene = std::make_shared<SForceSuperScene>();
    pScene->m_vForces = rSettings.m_vObstructionForces;
    rSettings.m_pSuperScene = std::move(pScene);
}

void SForceSuperScene::Release(SBranchSolverSettings& rSettings)
{
    rSettings.m_pSuperScene.reset();
}
