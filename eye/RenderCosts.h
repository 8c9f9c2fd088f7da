#pragma once
// Time spent building shader programs and uploading textures since the program started (GUI thread
// only): a tree's view reports how much of its first frame went to each.

struct SRenderCosts
{
    double m_dProgramSeconds = 0.0;
    double m_dTextureSeconds = 0.0;
    int m_nPrograms = 0;
    int m_nTextures = 0;
};

SRenderCosts& RenderCosts();

// Adds the time from its construction to its destruction to one of the sums.
class CRenderCostTimer
{
  public:
    explicit CRenderCostTimer(bool bProgram);
    ~CRenderCostTimer();
    CRenderCostTimer(const CRenderCostTimer&) = delete;
    CRenderCostTimer& operator=(const CRenderCostTimer&) = delete;

  private:
    bool m_bProgram;
    long long m_nStart;
};
