#pragma once
// Generation mode "Phyllotaxy": children at nodes spaced by an internode length, walking down the
// parent from its last boundary to its first, in one of six arrangements (opposite pairs in one
// plane or crossed, alternating, whorls), with a spiral twist from node to node, a scatter around
// each node and optional alignment toward world up. The second child of a pair is marked mirrored.

#include "model/graph/GenerationAlgorithm.h"

class CGenAlgPhyllotaxy : public CGenerationAlgorithm
{
  public:
    explicit CGenAlgPhyllotaxy(CGenerator* pGenerator);
    ~CGenAlgPhyllotaxy() override;

    void CreateProperties() override;
    void SetDefaults() override;
    // Also: Children per node is editable only in the "Whorled" style.
    void UpdateChangeFlags() override;
    bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                  float* pFirst, float* pLast) override;
    bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) override;
    // Internode length times 1.1 (fewer nodes) or 0.9 (more nodes).
    void DecreaseDensity() override;
    void IncreaseDensity() override;
    EyeProperty* GetSpreadProperty() override;

    // "Generation:Phyllotaxy:Arrangement:Style" values.
    enum EStyle
    {
        eStyleOppositeDistichous = 0,
        eStyleOppositeDecussate = 1,
        eStyleOpposite = 2,
        eStyleAlternatingDistichous = 3,
        eStyleAlternating = 4,
        eStyleWhorled = 5
    };

    EyeProperty* m_pStyleProperty = nullptr;
    CSplineProperty* m_pChildrenPerNodeProperty = nullptr;
    EyeProperty* m_pAlignStyleProperty = nullptr;
    EyeProperty* m_pAlignProperty = nullptr;
    CSplineProperty* m_pInternodeLengthProperty = nullptr;
    CSplineProperty* m_pSpreadProperty = nullptr;
    CSplineProperty* m_pSpiralProperty = nullptr;
    CSplineProperty* m_pLimitProperty = nullptr;
};

CGenerationAlgorithm* CreatePhyllotaxyAlgorithm(CGenerator* pGenerator);
