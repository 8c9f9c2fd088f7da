#pragma once
// Generation mode "Interval": groups of children at regular intervals along the parent, walking down
// from its last boundary to its first. The interval follows a frequency per ten length units; each
// group holds a count of children spread evenly around the parent; groups can alternate by half an
// angle step (Balance), twist by a spiral increment and scatter along the parent.

#include "model/graph/GenerationAlgorithm.h"

class CGenAlgInterval : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgInterval(CGenerator* pGenerator);
    ~CGenAlgInterval() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    // Frequency times 0.9 or 1.1.
    void DecreaseDensity() override;
    void IncreaseDensity() override;
    EyeProperty* GetSpreadProperty() override;

    CSplineProperty* m_pFrequencyProperty = nullptr;
    CSplineProperty* m_pCountProperty = nullptr;
    CSplineProperty* m_pSweepProperty = nullptr;
    CSplineProperty* m_pSpreadProperty = nullptr;
    CSplineProperty* m_pSpiralProperty = nullptr;
    CSplineProperty* m_pLimitProperty = nullptr;
    EyeProperty* m_pAlignStyleProperty = nullptr;
    EyeProperty* m_pAlignProperty = nullptr;
    EyeProperty* m_pBalanceProperty = nullptr;
};

CGenerationAlgorithm* CreateIntervalAlgorithm(CGenerator* pGenerator);
