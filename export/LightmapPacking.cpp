// Lightmap packing: the regions of the lightmap groups placed into the lightmap square with the
// billboard images' rectangle packer, their exponent found by a bounded search.

#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/context/LightmapUVs.h"
#include "eye/EyeSysApp.h"

#include <algorithm>
#include <cmath>

namespace
{
bool StepProgress()
{
    return g_pSysApp == nullptr || g_pSysApp->StepProgress(0, std::string());
}
} // namespace

bool TryPackLightmapGroups(std::vector<SUnwrapGroup*>& vRects, int32_t nResolution, float fExponent)
{
    ClearPackNodes();
    g_fPackScalingBase = -1.0f;
    const float R = static_cast<float>(nResolution);
    SPackNode* pRoot = AllocatePackNode();
    pRoot->m_fWidth = pRoot->m_fHeight = R;
    const int nRects = static_cast<int>(vRects.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nRects; ++i)
        vRects[static_cast<size_t>(i)]->m_vLayoutSize =
            LightmapPackingSize(*vRects[static_cast<size_t>(i)], fExponent);

    for (SUnwrapGroup* pGroup : vRects)
    {
        SPackRect sRect;
        ToPackRect(*pGroup, sRect);
        const bool bPlaced = SPackNode::Insert(pRoot, sRect, R);
        if (bPlaced)
            FromPackRect(sRect, *pGroup);
        if (!StepProgress() || !bPlaced)
            return false;
    }

    // A gap around every region: 0.1 texel before it and 1.1 texels after it in both directions.
    const float fShrink = 1.2f / R, fMove = 0.1f / R;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nRects; ++i)
    {
        SUnwrapGroup& r = *vRects[static_cast<size_t>(i)];
        r.m_vSize.x -= fShrink, r.m_vSize.y -= fShrink;
        r.m_vPosition.x += fMove, r.m_vPosition.y += fMove;
    }
    return true;
}

void PackLightmapGroups(CExportContext& rContext, int32_t& rnResolution, uint64_t uiSearchBudget)
{
    std::vector<SUnwrapGroup*> vRects = LightmapGroupsInBatchOrder(rContext);
    for (SUnwrapGroup* pGroup : vRects)
    {
        EyeVec2& r = pGroup->m_vRelativeSize;
        if (!std::isfinite(r.x))
            r.x = 0.0f;
        if (!std::isfinite(r.y))
            r.y = 0.0f;
        pGroup->m_vLayoutSize = r;
    }
    std::stable_sort(vRects.begin(), vRects.end(),
                     [](const SUnwrapGroup* a, const SUnwrapGroup* b) { return PackRectBefore(*a, *b); });

    rnResolution = LightmapStartResolution(rnResolution, vRects.size());
    if (vRects.empty())
        return;
    const int32_t R = rnResolution;
    const uint64_t uiPerTrial = vRects.size();
    uint64_t uiWork = 0;
    auto Try = [&](float e)
    {
        uiWork += uiPerTrial;
        return TryPackLightmapGroups(vRects, R, e);
    };

    // The first exponent: doubled while the regions' total area stays below the square's.
    float e = 1.0f;
    for (int k = 0; k < 9; ++k)
    {
        double dArea = 0.0;
        for (const SUnwrapGroup* pGroup : vRects)
        {
            const EyeVec2 s = LightmapPackingSize(*pGroup, e);
            dArea += static_cast<double>(s.x) * static_cast<double>(s.y);
        }
        if (static_cast<double>(R) * static_cast<double>(R) > dArea)
            e *= 2.0f;
        else
            break;
    }

    // An upper bound: the first exponent whose trial fails (doubling from a success while below 100).
    float fUpper = e;
    bool bLastFailed = !Try(e);
    if (!bLastFailed)
        while (fUpper < 100.0f)
        {
            fUpper *= 2.0f;
            if (!Try(fUpper))
            {
                bLastFailed = true;
                break;
            }
            bLastFailed = false;
        }
    float fLower = 0.0f;

    for (int k = 0; k < 5; ++k)
    {
        const float fMiddle = 0.5f * (fLower + fUpper);
        bLastFailed = !Try(fMiddle);
        if (bLastFailed)
            fUpper = fMiddle;
        else
        {
            fLower = fMiddle;
            if (uiWork > uiSearchBudget)
                break;
        }
    }
    // The kept packing is the last successful one's.
    if (bLastFailed)
        Try(fLower);
    ClearPackNodes();
}
