#pragma once
// Generation modes that do not distribute children by count along the boundary range:
// "Bifurcation" puts a child at each point where the parent's spine splits or bends sharply,
// "Flood" scatters children over the whole parent, and "Parent" makes children that sit at the
// parent's start in the parent's place. All three depend on the parent's detail.

#include "model/graph/GenerationAlgorithm.h"

#include <utility>

// "Generation:Bifurcation" (mode 7).
class CGenAlgBifurcation : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgBifurcation(CGenerator* pGenerator);
    ~CGenAlgBifurcation() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    bool DependsOnParentDetail() override;
    // Clears the plain value of Align.
    void ResetAlign() override;
    // Threshold plus 0.1 (fewer points) or minus 0.1 (more points), never below 0.
    void DecreaseDensity() override;
    void IncreaseDensity() override;

    // "Generation:Bifurcation:Act" values.
    enum EAct
    {
        eActBeforeBendEdits = 0,
        eActAfterBendEdits = 1
    };

    CSplineProperty* m_pThresholdProperty = nullptr;
    CSplineProperty* m_pSpacingProperty = nullptr;
    CSplineProperty* m_pBalanceProperty = nullptr;
    CSplineProperty* m_pLocalityProperty = nullptr;
    CSplineProperty* m_pAlignProperty = nullptr;
    EyeProperty* m_pActProperty = nullptr;
};

// The two count properties of Flood and Parent: a count, plus a count per usable length.
struct SParentCountProperties
{
    CSplineProperty* m_pAbsolute = nullptr;
    CSplineProperty* m_pRelative = nullptr;
};

// What Flood and Parent share: their two count properties (under strPrefix) and how the properties
// are set up, watched and hidden. Both ignore the boundaries and depend on the parent's detail.
class CGenAlgCountMode : public CGenerationAlgorithm
{
  public:
    CGenAlgCountMode(CGenerator* pGenerator, const char* szPrefix);
    ~CGenAlgCountMode() override;

    void CreateProperties() override;
    void SetDefaults() override;
    void UpdateChangeFlags() override;
    // Also hides the generator's boundaries, clip, position and rotation while the mode is active.
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    bool DependsOnParentDetail() override;

    SParentCountProperties m_cProperties;

  protected:
    // The two count values for the parent, Absolute first.
    std::pair<float, float> EvaluateCounts(CNode* pParent, SRandomStream& stream) const;

  private:
    const char* m_szPrefix;
};

// "Generation:Flood" (mode 8): random positions and angles over the whole parent, boundaries ignored.
class CGenAlgFlood : public CGenAlgCountMode
{
  public:
    explicit CGenAlgFlood(CGenerator* pGenerator);
    ~CGenAlgFlood() override;

    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
};

// "Generation:Parent" (mode 9): children at the parent's start, flagged as made by this mode.
class CGenAlgParent : public CGenAlgCountMode
{
  public:
    explicit CGenAlgParent(CGenerator* pGenerator);
    ~CGenAlgParent() override;

    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
};

CGenerationAlgorithm* CreateBifurcationAlgorithm(CGenerator* pGenerator);
CGenerationAlgorithm* CreateFloodAlgorithm(CGenerator* pGenerator);
CGenerationAlgorithm* CreateParentAlgorithm(CGenerator* pGenerator);
