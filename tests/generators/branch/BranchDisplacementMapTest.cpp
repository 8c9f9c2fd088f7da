// Skin displacement from a displacement map asset: fitted to the geometry (ring fraction and length
// fraction) or laid by the vertex texture coordinates, and the relief scale of an extension.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace BranchTest;

namespace
{
constexpr int32_t c_nMapId = 7;

// The trunk with round rings of one radius and relief from map c_nMapId, whose 4 x 4 texels are
// filled by fnTexel(column, row).
template <class TTexel> std::vector<float> MapRadii(float fAmount, int32_t nMapping, TTexel fnTexel)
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
            vRadii.push_back(
                (rSkin.m_pVertices[rPoint.m_nRingStart + j].m_vPosition - rPoint.m_vPosition).Length());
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

namespace
{
// The trunk's ring radii (distance of each LOD 0 vertex from its spine point), with round rings of
// one radius and no relief of its own.
std::vector<float> TrunkRingRadii(CBranchNode* pTrunk)
{
    std::vector<float> vRadii;
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
        for (int32_t j = 0; j < rPoint.m_nRingCount; ++j)
            vRadii.push_back(
                (rSkin.m_pVertices[rPoint.m_nRingStart + j].m_vPosition - rPoint.m_vPosition).Length());
    return vRadii;
}

// Painted displacement adds the map's value (ring fraction along the columns, length fraction along
// the rows) to the radius factor: a map painted 0.5 on its right half widens only that half of
// every ring, by half the radius; a map that is not square is read within its bounds.
TEST(BranchPaintedDisplacement, PaintedMapWidensWherePainted)
{
    for (int32_t nRows : {8, 3})
    {
        SBranchModel tree;
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<float> vPlain = TrunkRingRadii(pTrunk);
        ASSERT_FALSE(vPlain.empty());

        SFreeHandData* pHand = new SFreeHandData;
        SPaintLayer& rLayer = pHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement];
        rLayer.m_nWidth = 8;
        rLayer.m_nHeight = nRows;
        rLayer.m_vData.assign(static_cast<size_t>(8 * nRows), 0.0f);
        for (int32_t x = 4; x < 8; ++x)
            for (int32_t y = 0; y < nRows; ++y)
                rLayer.m_vData[static_cast<size_t>(x * nRows + y)] = 0.5f;
        pTrunk->m_pFreeHand = pHand;
        pTrunk->ComputeGeometry();
        const std::vector<float> vPainted = TrunkRingRadii(pTrunk);
        ASSERT_EQ(vPainted.size(), vPlain.size());
        size_t nVertex = 0;
        for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
            for (int32_t j = 0; j < rPoint.m_nRingCount; ++j, ++nVertex)
            {
                // The ring's last vertex is the seam copy of its first.
                const float u = j + 1 < rPoint.m_nRingCount
                                    ? static_cast<float>(j) / static_cast<float>(rPoint.m_nRingCount - 1)
                                    : 0.0f;
                const float fExpected = SamplePaintedMap(rLayer, u, rPoint.m_fPercent);
                EXPECT_NEAR(vPainted[nVertex], vPlain[nVertex] * (1.0f + fExpected), 1e-3f) << nVertex;
                if (u < 0.4f && j + 1 < rPoint.m_nRingCount)
                {
                    EXPECT_NEAR(vPainted[nVertex], vPlain[nVertex], 1e-3f) << nVertex;
                }
                if (u > 0.7f && j + 1 < rPoint.m_nRingCount)
                {
                    EXPECT_NEAR(vPainted[nVertex], 1.5f * vPlain[nVertex], 1e-3f) << nVertex;
                }
            }
    }
    // Bilinear between columns, clamped at the last row and column.
    SPaintLayer sMap;
    sMap.m_nWidth = 2;
    sMap.m_nHeight = 3;
    sMap.m_vData = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FLOAT_EQ(SamplePaintedMap(sMap, 0.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(SamplePaintedMap(sMap, 0.25f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(SamplePaintedMap(sMap, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(SamplePaintedMap(SPaintLayer(), 0.5f, 0.5f), 0.0f);
}
} // namespace

namespace
{
// An extension's first ring takes the radii of the last ring of the branch it continues (which has
// strong relief here), and from three start radii along it keeps its own round rings.
TEST(BranchExtensionDisplacement, ExtensionJoinsItsParentsLastRing)
{
    SBranchModel tree;
    tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.6f);
    CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extension");
    pExtensions->FindProperty("Generation:Shared:Extend parent")->SetInt(1);
    pExtensions->EyePropertyContainer::Update();
    SBranchModel::SetCurve(pExtensions, "Displacement:Amount", 0.0f);
    SBranchModel::SetCurve(pExtensions, "Displacement:Flares:Radius", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CBranchNode* pExtension = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
        if (pNode->IsExtensionNode())
            pExtension = pNode;
    ASSERT_NE(pExtension, nullptr);
    const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);

    const SSpinePoint& rEnd = pTrunk->m_sLod0.m_vSpine.back();
    const CSkin& rParentSkin = pTrunk->m_sLod0.m_cSkin0;
    const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
    auto Radius = [](const CSkin& rSkinOf, const SSpinePoint& rPoint, int32_t j)
    { return (rSkinOf.m_pVertices[rPoint.m_nRingStart + j].m_vPosition - rPoint.m_vPosition).Length(); };

    // First ring: the parent's last-ring radius at the same ring fraction.
    const SSpinePoint& rFirst = vSpine.front();
    float fSpread = 0.0f;
    for (int32_t j = 0; j + 1 < rFirst.m_nRingCount; ++j)
    {
        const float u = static_cast<float>(j) / static_cast<float>(rFirst.m_nRingCount - 1);
        const int32_t k = static_cast<int32_t>(static_cast<float>(rEnd.m_nRingCount - 1) * u + 0.5f);
        EXPECT_NEAR(Radius(rSkin, rFirst, j), Radius(rParentSkin, rEnd, k),
                    0.01f * Radius(rParentSkin, rEnd, k))
            << j;
        fSpread = std::max(fSpread, std::fabs(Radius(rSkin, rFirst, j) - Radius(rSkin, rFirst, 0)));
    }
    EXPECT_GT(fSpread, 0.01f);
    // Far along: round, but for what is left of the join (1 / (1 + e^6) of the parent's radius).
    float fParentRing = 0.0f;
    for (int32_t k = 0; k < rEnd.m_nRingCount; ++k)
        fParentRing = std::max(fParentRing, Radius(rParentSkin, rEnd, k));
    const float fFar = 3.0f * pExtension->m_fStartRadius;
    for (const SSpinePoint& rPoint : vSpine)
    {
        if (rPoint.m_fDistance < 1.5f * fFar)
            continue;
        for (int32_t j = 1; j < rPoint.m_nRingCount; ++j)
            EXPECT_NEAR(Radius(rSkin, rPoint, j), Radius(rSkin, rPoint, 0), 0.006f * fParentRing);
    }
}
} // namespace

namespace
{
// "Extensions:Skin:Normal smooth" turns an extension's normals (past its first ring) out from its
// start axis; a bent extension's normals then lean toward that direction, its first ring keeps its own.
TEST(BranchExtensionNormals, SmoothingTurnsNormalsOutFromTheStartAxis)
{
    auto Alignment = [](float fSmooth, std::vector<EyeVec3>& vFirstRing)
    {
        SBranchModel tree;
        // A trunk of one radius leaves an end an extension can continue.
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extension");
        pExtensions->FindProperty("Generation:Shared:Extend parent")->SetInt(1);
        pExtensions->EyePropertyContainer::Update();
        SBranchModel::SetCurve(pExtensions, "Spine:Shape:Gravity", 0.5f);
        SBranchModel::SetCurve(pExtensions, "Extensions:Skin:Normal smooth", fSmooth);
        SBranchModel::SetProfilePreset(pExtensions, "Extensions:Skin:Normal smooth", 1);
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        EXPECT_NE(pExtension, nullptr);
        if (pExtension == nullptr)
            return 0.0f;
        const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
        EyeVec3 vAxis = pExtension->m_matStartFrame.GetRow(2);
        vAxis.Normalize();
        float fSum = 0.0f;
        const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
        for (size_t i = 0; i < vSpine.size(); ++i)
            for (int32_t j = 0; j < vSpine[i].m_nRingCount; ++j)
            {
                const SSkinVertex& rVertex = rSkin.m_pVertices[vSpine[i].m_nRingStart + j];
                if (i == 0)
                {
                    vFirstRing.push_back(rVertex.m_vNormal);
                    continue;
                }
                const EyeVec3 v = rVertex.m_vPosition - pExtension->m_vecStart;
                EyeVec3 vOut = v - vAxis * v.Dot(vAxis);
                vOut.Normalize();
                fSum += rVertex.m_vNormal.Dot(vOut);
                EXPECT_NEAR(rVertex.m_vNormal.Length(), 1.0f, 1e-4f);
            }
        return fSum;
    };
    std::vector<EyeVec3> vPlainRing;
    std::vector<EyeVec3> vSmoothRing;
    const float fPlain = Alignment(0.0f, vPlainRing);
    const float fSmooth = Alignment(1.0f, vSmoothRing);
    EXPECT_GT(fSmooth, fPlain + 1.0f);
    ASSERT_EQ(vPlainRing.size(), vSmoothRing.size());
    for (size_t j = 0; j < vPlainRing.size(); ++j)
        EXPECT_LT((vPlainRing[j] - vSmoothRing[j]).Length(), 1e-5f);
}
} // namespace

namespace
{
// The geometry step applies the occlusion stored for the skin (then drops it), and leaves every vertex
// open where none was stored.
TEST(BranchAmbientOcclusion, StoredOcclusionReachesTheVertices)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const std::array<float, 4> aStored = {0.25f, 0.5f, 0.75f, 0.5f};
    rSkin.m_aAmbientOcclusion.assign(rSkin.m_uiNumVertices, aStored);
    pTrunk->ComputeGeometry();
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    EXPECT_TRUE(rSkin.m_aAmbientOcclusion.empty());
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(rSkin.m_pVertexExtras[i].m_vAmbientOcclusion, aStored) << i;
    pTrunk->ComputeGeometry();
    const std::array<float, 4> aOpen = {0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(rSkin.m_pVertexExtras[i].m_vAmbientOcclusion, aOpen) << i;
}
} // namespace

namespace
{
// A welded limb keeps its base ring where the weld put it: noise relief starts past the weld.
TEST(BranchWeldDisplacement, BaseRingOfAWeldedLimbIsNotDisplaced)
{
    auto Rings = [](float fAmount)
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetCurve(pLimbs, "Displacement:Amount", fAmount);
        SBranchModel::SetProfilePreset(pLimbs, "Displacement:Amount", 1);
        EXPECT_TRUE(tree.Compute());
        std::vector<std::vector<EyeVec3>> vRings;
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        {
            EXPECT_NE(pLimb->m_uFlagsA & 1u, 0u);
            const CSkin& rSkin = pLimb->m_sLod0.m_cSkin0;
            for (const SSpinePoint& rPoint : pLimb->m_sLod0.m_vSpine)
            {
                vRings.emplace_back();
                for (int32_t j = 0; j < rPoint.m_nRingCount; ++j)
                    vRings.back().push_back(rSkin.m_pVertices[rPoint.m_nRingStart + j].m_vPosition);
            }
        }
        return vRings;
    };
    const std::vector<std::vector<EyeVec3>> vPlain = Rings(0.0f);
    const std::vector<std::vector<EyeVec3>> vRelief = Rings(0.5f);
    ASSERT_EQ(vPlain.size(), vRelief.size());
    ASSERT_GE(vPlain.size(), 3u);
    float fBase = 0.0f;
    float fAbove = 0.0f;
    for (size_t i = 0; i < vPlain.size(); ++i)
    {
        ASSERT_EQ(vPlain[i].size(), vRelief[i].size());
        for (size_t j = 0; j < vPlain[i].size(); ++j)
            (i == 0 ? fBase : fAbove) =
                std::max(i == 0 ? fBase : fAbove, (vPlain[i][j] - vRelief[i][j]).Length());
    }
    EXPECT_LT(fBase, 1e-5f);
    EXPECT_GT(fAbove, 0.01f);
}
} // namespace
