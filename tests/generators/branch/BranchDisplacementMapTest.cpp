// Skin displacement from a displacement map asset: fitted to the geometry (ring fraction and length
// fraction) or laid by the vertex texture coordinates, and the relief scale of an extension.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"

#include <cmath>
#include <vector>

using namespace BranchTest;

namespace
{
constexpr int32_t c_nMapId = 7;

// The trunk with round rings of one radius and relief from map c_nMapId, whose 4 x 4 texels are
// filled by fnTexel(column, row).
template <class TTexel>
std::vector<float> MapRadii(float fAmount, int32_t nMapping, TTexel fnTexel)
{
    SBranchModel tree;
    tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", 0.0f);
    CAssets* pAssets = tree.model.GetAssets();
    EXPECT_NE(pAssets, nullptr);
    if (pAssets == nullptr)
        return {};
    const unsigned nIndex = pAssets->AddDisplacement("Relief", c_nMapId);
    CAssets::SRoughness& rMap = pAssets->GetDisplacements()[nIndex];
    rMap.m_nImageWidth = 4;
    rMap.m_nImageHeight = 4;
    rMap.m_pfImage = new float[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rMap.m_pfImage[y * 4 + x] = fnTexel(x, y);
    tree.model.RefreshDisplacementChoices(true, true);
    SBranchModel::SetInt(tree.pTrunks, "Displacement:Source", c_nMapId);
    SBranchModel::SetInt(tree.pTrunks, "Displacement:Mapping", nMapping);
    SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", fAmount);
    EXPECT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    EXPECT_NE(pTrunk, nullptr);
    if (pTrunk == nullptr)
        return {};
    EXPECT_EQ(pTrunk->GetValueInt(CBranchNode::eDisplacementSource), c_nMapId);
    std::vector<float> vRadii;
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        for (int32_t j = 0; j < rPoint.m_nRingCount; ++j)
            vRadii.push_back((rSkin.m_pVertices[rPoint.m_nRingStart + j].m_vPosition - rPoint.m_vPosition).Length());
    return vRadii;
}

// Fitted to the geometry, a map brighter than middle grey pushes every vertex out, a darker one pulls
// it in by as much, and middle grey leaves the rings round.
TEST(BranchDisplacementMap, FittedMapMovesVerticesByItsValue)
{
    auto Flat = [](float fValue) { return [fValue](int, int) { return fValue; }; };
    const std::vector<float> vPlain = MapRadii(0.0f, 1, Flat(1.0f));
    const std::vector<float> vGrey = MapRadii(0.4f, 1, Flat(0.5f));
    const std::vector<float> vBright = MapRadii(0.4f, 1, Flat(1.0f));
    const std::vector<float> vDark = MapRadii(0.4f, 1, Flat(0.0f));
    ASSERT_FALSE(vPlain.empty());
    ASSERT_EQ(vGrey.size(), vPlain.size());
    ASSERT_EQ(vBright.size(), vPlain.size());
    ASSERT_EQ(vDark.size(), vPlain.size());
    for (size_t i = 0; i < vPlain.size(); ++i)
    {
        ASSERT_GT(vPlain[i], 0.0f);
        EXPECT_NEAR(vGrey[i], vPlain[i], 1e-4f) << i;
        EXPECT_GT(vBright[i], vPlain[i] * 1.01f) << i;
        EXPECT_NEAR(vBright[i] - vPlain[i], vPlain[i] - vDark[i], 1e-3f) << i;
    }
}

// Laid by the texture coordinates, a map whose left half is dark and right half bright moves the
// vertices of the ring's first half (texture U below 0.5) in and those of its second half out.
TEST(BranchDisplacementMap, TextureMappedMapFollowsTextureU)
{
    auto Halves = [](int x, int) { return x < 2 ? 0.0f : 1.0f; };
    const std::vector<float> vPlain = MapRadii(0.0f, 0, Halves);
    const std::vector<float> vRelief = MapRadii(0.4f, 0, Halves);
    ASSERT_FALSE(vPlain.empty());
    ASSERT_EQ(vRelief.size(), vPlain.size());
    int nIn = 0;
    int nOut = 0;
    for (size_t i = 0; i < vPlain.size(); ++i)
    {
        nIn += vRelief[i] < vPlain[i] - 1e-3f ? 1 : 0;
        nOut += vRelief[i] > vPlain[i] + 1e-3f ? 1 : 0;
    }
    EXPECT_GT(nIn, static_cast<int>(vPlain.size()) / 4);
    EXPECT_GT(nOut, static_cast<int>(vPlain.size()) / 4);
}
} // namespace
