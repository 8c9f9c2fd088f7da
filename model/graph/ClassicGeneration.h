#pragma once
// Generation mode 0, "Classic": children by a frequency (a count, or a density per length of the
// parent, positions drawn from the frequency's distribution curve) or in steps (groups of children at
// step positions along the parent, like whorls), with balanced or random angles, a shaped angular
// sweep, roll, jitter and alignment toward world up.

#include "model/graph/GenerationAlgorithm.h"

class CGenAlgClassic : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgClassic(CGenerator* pGenerator);
    ~CGenAlgClassic() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    // Defaults, then Frequency = uiCount in the Absolute style without steps.
    void SetClassicCount(uint32_t uiCount) override;
    void ResetAlign() override;
    void DecreaseDensity() override;
    void IncreaseDensity() override;
    EyeProperty* GetCountProperty() override;

    // "Generation:Style" values.
    enum EStyle
    {
        eStyleAbsolute = 0,
        eStyleRelative = 1
    };
    // "Generation:Orientation:Alignment" values.
    enum EAlignment
    {
        eAlignNone = 0,
        eAlignAlign = 1,
        eAlignCentered = 2
    };

    EyeProperty* m_pStyleProperty = nullptr;
    CSplineProperty* m_pFrequencyProperty = nullptr;
    EyeProperty* m_pBalancedProperty = nullptr;
    EyeProperty* m_pAlignmentProperty = nullptr;
    CSplineProperty* m_pOffsetProperty = nullptr;
    CSplineProperty* m_pSweepProperty = nullptr;
    CSplineProperty* m_pRollProperty = nullptr;
    EyeProperty* m_pStepsEnabledProperty = nullptr;
    CSplineProperty* m_pStepsNumberProperty = nullptr;
    CSplineProperty* m_pStepsSpreadProperty = nullptr;
    CSplineProperty* m_pStepsRollProperty = nullptr;
    EyeProperty* m_pPerStepFrequencyProperty = nullptr;

  private:
    // The property that a density step changes and whether it counts whole children.
    CSplineProperty* GetDensityProperty() const;
    void StepDensity(bool bIncrease);
    // Prints the warning that a count was reduced to the per-parent limit, once per compute.
    void ReportCountCap() const;
};

CGenerationAlgorithm* CreateClassicAlgorithm(CGenerator* pGenerator);
