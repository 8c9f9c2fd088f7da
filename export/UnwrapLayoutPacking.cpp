// Packing of the unwrap groups of one atlas page into a square: the smallest square that holds the
// groups at their measured sizes, then the smaller groups enlarged as far as that square allows.

#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

static_assert(offsetof(SUnwrapGroup, m_vLayoutSize) == offsetof(SPackRect, m_fWidth));
static_assert(offsetof(SUnwrapGroup, m_vRelativeSize) == offsetof(SPackRect, m_afUser));
static_assert(offsetof(SUnwrapGroup, m_fPackPower) == offsetof(SPackRect, m_fPower));
static_assert(offsetof(SUnwrapGroup, m_bFullHeight) == offsetof(SPackRect, m_bStrip));
static_assert(offsetof(SUnwrapGroup, m_vPosition) == offsetof(SPackRect, m_fX));
static_assert(offsetof(SUnwrapGroup, m_vSize) == offsetof(SPackRect, m_fPackedWidth));

namespace
{
// Growth steps before a page is given up: the side then exceeds the largest rectangle by 1.25^200,
// which only sizes that are not finite reach.
constexpr int c_nMaxGrowthSteps = 200;
constexpr int c_nSideBisections = 5;
constexpr int c_nEqualisedRects = 20;
constexpr int c_nPowerBisections = 20;

bool PackTrial(std::vector<SPackRect>& vRects, float fSide)
{
    ClearPackNodes();
    SPackNode* pRoot = AllocatePackNode();
    pRoot->m_fWidth = pRoot->m_fHeight = fSide;
    for (SPackRect& r : vRects)
        if (!SPackNode::Insert(pRoot, r, fSide))
            return false;
    return true;
}

void SetPowerFrom(std::vector<SPackRect>& vRects, size_t uiFirst, float fPower)
{
    for (size_t i = uiFirst; i < vRects.size(); ++i)
        if (!vRects[i].m_bStrip)
            vRects[i].m_fPower = fPower;
}

// Snaps the sizes of a game page's boxes to twentieths of the largest side, so that near-equal groups
// pack alike.
void QuantiseSizes(std::vector<SUnwrapGroup*>& vGroups)
{
    float a = 0.0f, b = 0.0f;
    for (const SUnwrapGroup* p : vGroups)
        if (!p->m_bFullHeight)
            a = std::max(a, p->m_vLayoutSize.x), b = std::max(b, p->m_vLayoutSize.y);
    const float c = 0.05f * std::max(a, b);
    if (!(c > 0.0f) || !std::isfinite(c))
        return;
    const auto Snap = [c](float f)
    {
        int n = static_cast<int>(f / c + 0.5f);
        if (n < 2)
            n = 1;
        return static_cast<float>(n) * c;
    };
    for (SUnwrapGroup* p : vGroups)
        if (!p->m_bFullHeight)
            p->m_vLayoutSize = EyeVec2(Snap(p->m_vLayoutSize.x), Snap(p->m_vLayoutSize.y));
}
} // namespace

bool PackRectBefore(const SPackRect& a, const SPackRect& b)
{
    if ((a.m_bStrip != 0) != (b.m_bStrip != 0))
        return a.m_bStrip != 0;
    if (a.m_bStrip)
    {
        if (a.m_fWidth != b.m_fWidth)
            return a.m_fWidth > b.m_fWidth;
    }
    if (a.m_fHeight != b.m_fHeight)
        return a.m_fHeight > b.m_fHeight;
    return a.m_fWidth * a.m_fHeight > b.m_fWidth * b.m_fHeight;
}

bool PackRectBefore(const SUnwrapGroup& a, const SUnwrapGroup& b)
{
    SPackRect ra, rb;
    ToPackRect(a, ra);
    ToPackRect(b, rb);
    return PackRectBefore(ra, rb);
}

void ToPackRect(const SUnwrapGroup& rGroup, SPackRect& rRect)
{
    rRect.m_fWidth = rGroup.m_vLayoutSize.x;
    rRect.m_fHeight = rGroup.m_vLayoutSize.y;
    rRect.m_afUser[0] = rGroup.m_vRelativeSize.x;
    rRect.m_afUser[1] = rGroup.m_vRelativeSize.y;
    rRect.m_fPower = rGroup.m_fPackPower;
    rRect.m_bStrip = rGroup.m_bFullHeight;
    rRect.m_fX = rGroup.m_vPosition.x;
    rRect.m_fY = rGroup.m_vPosition.y;
    rRect.m_fPackedWidth = rGroup.m_vSize.x;
    rRect.m_fPackedHeight = rGroup.m_vSize.y;
}

void FromPackRect(const SPackRect& rRect, SUnwrapGroup& rGroup)
{
    rGroup.m_vLayoutSize = EyeVec2(rRect.m_fWidth, rRect.m_fHeight);
    rGroup.m_vRelativeSize = EyeVec2(rRect.m_afUser[0], rRect.m_afUser[1]);
    rGroup.m_fPackPower = rRect.m_fPower;
    rGroup.m_bFullHeight = rRect.m_bStrip;
    rGroup.m_vPosition = EyeVec2(rRect.m_fX, rRect.m_fY);
    rGroup.m_vSize = EyeVec2(rRect.m_fPackedWidth, rRect.m_fPackedHeight);
}

void PackUnwrapAtlas(CExportContext& rContext, EyeVec2& rPageSize, int nPage)
{
    rPageSize = EyeVec2(1.0f, 1.0f);
    std::vector<SUnwrapGroup*> vGroups;
    for (auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
        if (sKey.m_nAtlas == nPage)
            vGroups.push_back(&rGroup);
    // A size that is not finite cannot be placed: such a group packs with no size at the corner.
    for (SUnwrapGroup* p : vGroups)
        if (!std::isfinite(p->m_vLayoutSize.x) || !std::isfinite(p->m_vLayoutSize.y) ||
            p->m_vLayoutSize.x < 0.0f || p->m_vLayoutSize.y < 0.0f)
            p->m_vLayoutSize = EyeVec2(0.0f, 0.0f);
    if (rContext.m_sOptions.m_bGame)
        QuantiseSizes(vGroups);

    float B = 0.0f;
    for (const SUnwrapGroup* p : vGroups)
        if (!p->m_bFullHeight)
            B = std::max({B, p->m_vLayoutSize.x, p->m_vLayoutSize.y});
    if (B < 1e-5f || vGroups.empty())
        B = 1.0f;

    // The groups pack as rectangles, in the rectangle order; vOrder[i] is the group of rectangle i.
    std::vector<size_t> vOrder(vGroups.size());
    for (size_t i = 0; i < vOrder.size(); ++i)
        vOrder[i] = i;
    std::stable_sort(vOrder.begin(), vOrder.end(),
                     [&vGroups](size_t a, size_t b) { return PackRectBefore(*vGroups[a], *vGroups[b]); });
    std::vector<SPackRect> vRects(vGroups.size());
    for (size_t i = 0; i < vOrder.size(); ++i)
        ToPackRect(*vGroups[vOrder[i]], vRects[i]);

    g_fPackScalingBase = -1.0f;
    float fLow = B, fHigh = 1.25f * B;
    int nGrowth = 0;
    while (!PackTrial(vRects, fHigh))
    {
        if (++nGrowth > c_nMaxGrowthSteps || !std::isfinite(fHigh))
        {
            // Sizes no square holds (not finite): every group keeps the corner with no size.
            for (size_t i = 0; i < vOrder.size(); ++i)
                vGroups[vOrder[i]]->m_vPosition = vGroups[vOrder[i]]->m_vSize = EyeVec2(0.0f, 0.0f);
            ClearPackNodes();
            return;
        }
        fLow = fHigh;
        fHigh *= 1.25f;
    }
    bool bFits = true;
    for (int nStep = 0; nStep < c_nSideBisections; ++nStep)
    {
        const float fMiddle = 0.5f * (fLow + fHigh);
        bFits = PackTrial(vRects, fMiddle);
        if (bFits)
            fHigh = fMiddle;
        else
            fLow = fMiddle;
    }
    if (!bFits)
        PackTrial(vRects, fHigh);
    const float S = fHigh;

    // Enlarge the smaller boxes, one at a time from the first in order: the smallest exponent with
    // which this box and all after it still fit.
    g_fPackScalingBase = B;
    float fUpper = 1.0f;
    int nEqualised = 0;
    for (size_t i = 0; i < vRects.size() && nEqualised < c_nEqualisedRects; ++i)
    {
        if (vRects[i].m_bStrip)
            continue;
        ++nEqualised;
        float fLowPower = 0.0f, fHighPower = fUpper;
        bool bPowerFits = true;
        for (int nStep = 0; nStep < c_nPowerBisections; ++nStep)
        {
            const float p = 0.5f * (fLowPower + fHighPower);
            SetPowerFrom(vRects, i, p);
            bPowerFits = PackTrial(vRects, S);
            if (bPowerFits)
                fHighPower = p;
            else
                fLowPower = p;
        }
        if (!bPowerFits)
        {
            SetPowerFrom(vRects, i, fHighPower);
            PackTrial(vRects, S);
        }
        fUpper = fHighPower;
    }
    g_fPackScalingBase = -1.0f;
    ClearPackNodes();

    for (size_t i = 0; i < vOrder.size(); ++i)
    {
        FromPackRect(vRects[i], *vGroups[vOrder[i]]);
    }
}
