#pragma once
// Generation modes "Absolute steps" and "Proportional steps": step positions along the parent,
// distributed by the steps curve, each with a group of children spread evenly around the parent
// (like whorls), jittered, swept, rolled per step and optionally aligned toward world up. Absolute
// steps takes the number of steps as given; Proportional steps scales it by the parent's length over
// the template's nominal length.

#include "model/GenerationAlgorithm.h"

// The nine properties of either mode, in creation order.
struct SStepModeProperties
{
    CSplineProperty* m_pSteps = nullptr;
    CSplineProperty* m_pPerStepNumber = nullptr;
    CSplineProperty* m_pPerStepSpread = nullptr;
    CSplineProperty* m_pPerStepRoll = nullptr;
    CSplineProperty* m_pJumble = nullptr;
    CSplineProperty* m_pSweep = nullptr;
    CSplineProperty* m_pRoll = nullptr;
    EyeProperty* m_pAlignStyle = nullptr;
    EyeProperty* m_pAlign = nullptr;
};

// "Generation:Absolute Steps" (mode 4).
class CGenAlgAbsoluteSteps : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgAbsoluteSteps(CGenerator* pGenerator);
    ~CGenAlgAbsoluteSteps() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    void ResetAlign() override;
    void DecreaseDensity() override;
    void IncreaseDensity() override;
    // Its jumble and its per-step spread.
    EyeProperty* GetJumbleProperty() override;
    EyeProperty* GetSpreadProperty() override;

    SStepModeProperties m_cProperties;
};

// "Generation:Proportional Steps" (mode 2).
class CGenAlgProportionalSteps : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgProportionalSteps(CGenerator* pGenerator);
    ~CGenAlgProportionalSteps() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    void ResetAlign() override;
    void DecreaseDensity() override;
    void IncreaseDensity() override;

    SStepModeProperties m_cProperties;
};

CGenerationAlgorithm* CreateAbsoluteStepsAlgorithm(CGenerator* pGenerator);
CGenerationAlgorithm* CreateProportionalStepsAlgorithm(CGenerator* pGenerator);
