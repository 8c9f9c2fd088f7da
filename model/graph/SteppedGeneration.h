#pragma once
// Generation modes "Absolute steps" and "Proportional steps": step positions along the parent,
// distributed by the steps curve, each with a group of children spread evenly around the parent
// (like whorls), jittered, swept, rolled per step and optionally aligned toward world up. Absolute
// steps takes the number of steps as given; Proportional steps scales it by the parent's length over
// the template's nominal length.

#include "model/graph/GenerationAlgorithm.h"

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

// What Absolute steps and Proportional steps share: their nine properties (under szPrefix, the
// per-step spread named szSpreadName) and everything done with them; the two differ only in whether
// the number of steps is scaled.
class CGenAlgStepMode : public CGenerationAlgorithm
{
  public:
    CGenAlgStepMode(CGenerator* pGenerator, const char* szPrefix, const char* szSpreadName,
                    bool bProportional);
    ~CGenAlgStepMode() override;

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

  private:
    const char* m_szPrefix;
    const char* m_szSpreadName;
    bool m_bProportional;
};

// "Generation:Absolute Steps" (mode 4).
class CGenAlgAbsoluteSteps : public CGenAlgStepMode
{
  public:
    explicit CGenAlgAbsoluteSteps(CGenerator* pGenerator);
    ~CGenAlgAbsoluteSteps() override;

    // Its jumble and its per-step spread.
    EyeProperty* GetJumbleProperty() override;
    EyeProperty* GetSpreadProperty() override;
};

// "Generation:Proportional Steps" (mode 2).
class CGenAlgProportionalSteps : public CGenAlgStepMode
{
  public:
    explicit CGenAlgProportionalSteps(CGenerator* pGenerator);
    ~CGenAlgProportionalSteps() override;
};

CGenerationAlgorithm* CreateAbsoluteStepsAlgorithm(CGenerator* pGenerator);
CGenerationAlgorithm* CreateProportionalStepsAlgorithm(CGenerator* pGenerator);
