#pragma once
// Generation modes "Absolute" and "Proportional": a number of children at positions drawn from a
// distribution curve along the parent (or preferring the parent's bends), with evenly stepped
// angles, jitter, a sweep, a roll and optional alignment toward world up. Absolute places the number
// given; Proportional scales it by the parent's length over the template's nominal length.

#include "model/graph/GenerationAlgorithm.h"

// The seven properties of either mode, in creation order.
struct SNumberModeProperties
{
    CSplineProperty* m_pNumber = nullptr;
    CSplineProperty* m_pJumble = nullptr;
    CSplineProperty* m_pSweep = nullptr;
    CSplineProperty* m_pRoll = nullptr;
    CSplineProperty* m_pFavorSplits = nullptr;
    EyeProperty* m_pAlignStyle = nullptr;
    EyeProperty* m_pAlign = nullptr;
};

// What Absolute and Proportional share: their seven properties (under szPrefix) and everything done
// with them; the two differ only in the default Number and whether the count is scaled.
class CGenAlgNumberMode : public CGenerationAlgorithm
{
  public:
    CGenAlgNumberMode(CGenerator* pGenerator, const char* szPrefix, float fDefaultNumber, bool bProportional);
    ~CGenAlgNumberMode() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    void ResetAlign() override;
    void DecreaseDensity() override;
    void IncreaseDensity() override;
    EyeProperty* GetCountProperty() override;

    SNumberModeProperties m_cProperties;

  private:
    const char* m_szPrefix;
    float m_fDefaultNumber;
    bool m_bProportional;
};

// "Generation:Absolute" (mode 3).
class CGenAlgAbsoluteNumber : public CGenAlgNumberMode
{
  public:
    explicit CGenAlgAbsoluteNumber(CGenerator* pGenerator);
    ~CGenAlgAbsoluteNumber() override;
};

// "Generation:Proportional" (mode 1).
class CGenAlgProportional : public CGenAlgNumberMode
{
  public:
    explicit CGenAlgProportional(CGenerator* pGenerator);
    ~CGenAlgProportional() override;
};

CGenerationAlgorithm* CreateAbsoluteNumberAlgorithm(CGenerator* pGenerator);
CGenerationAlgorithm* CreateProportionalAlgorithm(CGenerator* pGenerator);
