// The branch's "0-1 patches" tiling: V at patch rows and whole-V spine points, ring alignment to the U
// tiles, material drops (kept in step, replaced per patch or for the whole branch), the "UvDrops"
// block of the node record and its round trip through the model file.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/EyeXMLInterface.h"

#include <cmath>
#include <numbers>
#include <set>

namespace BranchTest
{
namespace
{
// A spine of points at the given lengths along a straight line, percentages from the last length.
std::vector<SSpinePoint> TilingSpine(const std::vector<float>& vLengths)
{
    std::vector<SSpinePoint> vSpine(vLengths.size());
    for (size_t i = 0; i < vLengths.size(); ++i)
    {
        vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, vLengths[i]);
        vSpine[i].m_fDistance = vLengths[i];
        vSpine[i].m_fPercent = vLengths.back() > 0.0f ? vLengths[i] / vLengths.back() : 0.0f;
        vSpine[i].m_fRadius = 0.5f;
    }
    return vSpine;
}

std::vector<float> TilingVs(const std::vector<SSpinePoint>& vSpine)
{
    std::vector<float> vVs;
    for (const SSpinePoint& rPoint : vSpine)
        vVs.push_back(rPoint.m_fTexV);
    return vVs;
}

// A computed trunk with the given tiling style ("UV Mapping:Tiling:Style").
struct STiledTrunk
{
    explicit STiledTrunk(int32_t nStyle)
    {
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", nStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};

TEST(BranchUvTiling, TheGeometryStepKeepsTheRecordOnlyForPatchStyles)
{
    struct SCase
    {
        int32_t m_nStyle;
        bool m_bRecord;
        bool m_bPerPatch;
    };
    for (const SCase& c : {SCase{0, false, false}, SCase{1, true, false}, SCase{2, true, true}})
    {
        STiledTrunk t(c.m_nStyle);
        ASSERT_NE(t.pTrunk, nullptr);
        EXPECT_EQ(t.pTrunk->m_pUvTiling != nullptr, c.m_bRecord) << c.m_nStyle;
        EXPECT_EQ(t.pTrunk->HasCutouts(), c.m_bRecord) << c.m_nStyle;
        if (t.pTrunk->m_pUvTiling != nullptr)
        {
            EXPECT_EQ(t.pTrunk->m_pUvTiling->m_bPerPatch, c.m_bPerPatch) << c.m_nStyle;
            // The skin is cut into patch skins that the GPU upload hands over in place of skin 0.
            ASSERT_FALSE(t.pTrunk->m_pUvTiling->m_vLevels.empty());
            EXPECT_FALSE(t.pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins.empty()) << c.m_nStyle;
        }
    }
    // Back to a repeating texture: the record goes, drops with it.
    STiledTrunk t(2);
    t.pTrunk->m_pUvTiling->m_nPickedPatch = 0;
    ASSERT_TRUE(t.pTrunk->IsCutoutAt(3));
    SBranchModel::SetInt(t.tree.pTrunks, "UV Mapping:Tiling:Style", 0);
    ASSERT_TRUE(t.tree.Compute());
    EXPECT_EQ(t.tree.Trunk()->m_pUvTiling, nullptr);
    EXPECT_FALSE(t.tree.Trunk()->IsCutoutAt(3));
}

TEST(BranchUvTiling, PerPatchRowsPutWholeVOnRowBoundaries)
{
    STiledTrunk t(2);
    ASSERT_NE(t.pTrunk, nullptr);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    // One U tile around and a start radius that makes one U tile (and a row of aspect 1) one unit long.
    SBranchUvSettings sSettings;
    sSettings.m_fUTileCount = 1.0f;
    sSettings.m_bAnchoredAtStart = true;
    t.pTrunk->m_fStartRadius = 1.0f / (2.0f * std::numbers::pi_v<float>);
    t.pTrunk->m_pWeld.reset();

    struct SCase
    {
        std::vector<float> m_vLengths;
        std::vector<float> m_vExpectedLengths;
        std::vector<float> m_vExpectedVs;
    };
    const SCase aCases[] = {
        // A point on the row boundary at length 1 gets V 1; nothing is inserted.
        {{0.0f, 0.5f, 1.0f, 2.0f}, {0.0f, 0.5f, 1.0f, 2.0f}, {0.0f, 0.5f, 1.0f, 2.0f}},
        // A segment across the boundary gets a point at V 1 strictly inside it.
        {{0.0f, 0.7f, 2.0f}, {0.0f, 0.7f, 1.0f, 2.0f}, {0.0f, 0.7f, 1.0f, 2.0f}},
        // The last row ends beyond the tip: V keeps rising at one per row length.
        {{0.0f, 1.5f, 2.5f}, {0.0f, 1.0f, 1.5f, 2.0f, 2.5f}, {0.0f, 1.0f, 1.5f, 2.0f, 2.5f}},
    };
    for (const SCase& c : aCases)
    {
        std::vector<SSpinePoint> vSpine = TilingSpine(c.m_vLengths);
        t.pTrunk->ResetUvTiling();
        t.pTrunk->ComputePatchRowVCoords(vSpine, 0, sSettings);
        std::vector<float> vLengths;
        for (const SSpinePoint& rPoint : vSpine)
            vLengths.push_back(rPoint.m_fDistance);
        ASSERT_EQ(vLengths.size(), c.m_vExpectedLengths.size()) << c.m_vLengths.size();
        for (size_t i = 0; i < vLengths.size(); ++i)
        {
            EXPECT_NEAR(vLengths[i], c.m_vExpectedLengths[i], 1e-5f) << i;
            EXPECT_NEAR(vSpine[i].m_fTexV, c.m_vExpectedVs[i], 1e-5f) << i;
        }
        // One assignment per row and patch around (one around here), one aspect per row.
        EXPECT_EQ(t.pTrunk->m_pUvTiling->m_vAssignments.size(), t.pTrunk->m_pUvTiling->m_vRowAspects.size());
    }

    // End anchor: V 1 at the tip, falling by one per row toward the base; rows laid out from the tip.
    sSettings.m_bAnchoredAtStart = false;
    std::vector<SSpinePoint> vSpine = TilingSpine({0.0f, 0.5f, 2.5f});
    t.pTrunk->ResetUvTiling();
    t.pTrunk->ComputePatchRowVCoords(vSpine, 0, sSettings);
    EXPECT_TRUE(t.pTrunk->m_pUvTiling->m_bDropFirst);
    EXPECT_NEAR(vSpine.back().m_fTexV, 1.0f, 1e-5f);
    EXPECT_NEAR(vSpine.front().m_fTexV, -1.5f, 1e-5f);
    const std::vector<float> vVs = TilingVs(vSpine);
    EXPECT_NE(std::find_if(vVs.begin(), vVs.end(), [](float v) { return std::fabs(v) < 1e-5f; }), vVs.end());
}

TEST(BranchUvTiling, AStartRadiusOfZeroEndsTheRowLayout)
{
    STiledTrunk t(2);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    SBranchUvSettings sSettings;
    sSettings.m_fUTileCount = 3.0f;
    for (bool bStart : {true, false})
    {
        sSettings.m_bAnchoredAtStart = bStart;
        t.pTrunk->m_fStartRadius = 0.0f;
        std::vector<SSpinePoint> vSpine = TilingSpine({0.0f, 1.0f, 4.0f});
        t.pTrunk->ResetUvTiling();
        t.pTrunk->ComputePatchRowVCoords(vSpine, 0, sSettings);
        for (const SSpinePoint& rPoint : vSpine)
            EXPECT_TRUE(std::isfinite(rPoint.m_fTexV)) << bStart;
        EXPECT_LE(t.pTrunk->m_pUvTiling->m_vRowAspects.size(), 4u) << bStart;
    }
}

TEST(BranchUvTiling, SingleModeInsertsPointsAtWholeVAndDropsCrowdingOnes)
{
    STiledTrunk t(1);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    // The insertion pass: a segment gets a point at the whole V nearest its start when that lies
    // inside it; nothing where V falls.
    struct SCase
    {
        float m_fFrom;
        float m_fTo;
        std::vector<float> m_vVs;
    };
    const SCase aCases[] = {
        {0.3f, 2.5f, {0.3f, 2.5f}},     {0.6f, 2.5f, {0.6f, 1.0f, 2.5f}},      {2.5f, 0.6f, {2.5f, 0.6f}},
        {-2.6f, -0.5f, {-2.6f, -0.5f}}, {-1.4f, -0.2f, {-1.4f, -1.0f, -0.2f}},
    };
    for (const SCase& c : aCases)
    {
        std::vector<SSpinePoint> vSpine = TilingSpine({0.0f, 1.0f});
        vSpine[0].m_fTexV = c.m_fFrom;
        vSpine[1].m_fTexV = c.m_fTo;
        t.pTrunk->InsertWholeVSpinePoints(vSpine);
        const std::vector<float> vVs = TilingVs(vSpine);
        ASSERT_EQ(vVs.size(), c.m_vVs.size()) << c.m_fFrom;
        for (size_t i = 0; i < vVs.size(); ++i)
            EXPECT_NEAR(vVs[i], c.m_vVs[i], 1e-6f) << c.m_fFrom;
        if (vSpine.size() == 3u)
        {
            EXPECT_GT(vSpine[1].m_fDistance, 0.0f);
        }
    }

    // Through the whole step on a real level: every segment crossing a whole V ends up with a spine
    // point at that V when optimisation is on.
    SBranchModel::SetBool(t.tree.pTrunks, "UV Mapping:Tiling:Optimize segments", true);
    SBranchModel::SetInt(t.tree.pTrunks, "UV Mapping:V:Style", 0);
    SBranchModel::SetCurve(t.tree.pTrunks, "UV Mapping:V:Scale", 3.3f);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 2u);
    // (The V offset of the seeds moves the range; every whole V inside it is met.)
    ASSERT_GT(vSpine.back().m_fTexV - vSpine.front().m_fTexV, 3.0f);
    for (float fWhole = std::ceil(vSpine.front().m_fTexV + 1e-3f); fWhole < vSpine.back().m_fTexV - 1e-3f;
         fWhole += 1.0f)
    {
        const bool bFound =
            std::any_of(vSpine.begin(), vSpine.end(),
                        [fWhole](const SSpinePoint& p) { return std::fabs(p.m_fTexV - fWhole) < 1e-4f; });
        EXPECT_TRUE(bFound) << fWhole << " " << ::testing::PrintToString(TilingVs(vSpine));
    }
}

// V that keeps the texture's aspect stretches along narrowing and widening segments by the skew
// correction; a segment whose two ends have one radius keeps its plain V step, from either anchor.
TEST(BranchUvTiling, SkewCorrectionStretchesOnlySegmentsThatChangeRadius)
{
    STiledTrunk t(1);
    ASSERT_NE(t.pTrunk, nullptr);
    // Point i's V step belongs to the radii of points i - 1 and i: 1 narrows, 2 keeps, 3 widens, 4 keeps.
    const std::vector<float> vRadii = {1.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    const bool abStretched[] = {false, true, false, true, false};
    auto Steps = [&](float fSkew, bool bStart)
    {
        SBranchModel::SetCurve(t.tree.pTrunks, "UV Mapping:V:Skew correction", fSkew);
        EXPECT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        SBranchLodData sLevel;
        sLevel.m_vSpine = TilingSpine({0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
        for (size_t i = 0; i < vRadii.size(); ++i)
            sLevel.m_vSpine[i].m_fRadius = vRadii[i];
        pTrunk->m_fStartRadius = 1.0f;
        pTrunk->m_fMaxRadius = 1.0f;
        SBranchUvSettings sSettings;
        sSettings.m_fUTileCount = 1.0f;
        sSettings.m_bVKeepsAspect = true;
        sSettings.m_bVAbsolute = false;
        sSettings.m_bAnchoredAtStart = bStart;
        sSettings.m_fVScale = bStart ? 1.0f : -1.0f;
        pTrunk->ComputeTiledVCoords(sLevel, sSettings);
        // The step of point i: from the point before it (start anchor) or after it (end anchor).
        std::vector<float> vSteps(vRadii.size(), 0.0f);
        for (size_t i = 1; i + 1 < vRadii.size(); ++i)
            vSteps[i] =
                std::fabs(sLevel.m_vSpine[i].m_fTexV - sLevel.m_vSpine[bStart ? i - 1 : i + 1].m_fTexV);
        return vSteps;
    };
    for (bool bStart : {true, false})
    {
        SCOPED_TRACE(bStart ? "start anchor" : "end anchor");
        const std::vector<float> vPlain = Steps(0.0f, bStart);
        const std::vector<float> vSkewed = Steps(1.0f, bStart);
        for (size_t i = 1; i + 1 < vRadii.size(); ++i)
        {
            ASSERT_GT(vPlain[i], 0.0f) << i;
            if (abStretched[i])
            {
                EXPECT_GT(vSkewed[i], vPlain[i] * 1.05f) << i;
            }
            else
            {
                EXPECT_NEAR(vSkewed[i], vPlain[i], 1e-5f) << i;
            }
        }
    }
}

// A branch that inherits its material from a tiled parent takes the UV area of the parent's last patch
// with it, and a keep-aspect V runs by that area's aspect: an area twice as wide as high doubles the V
// rate of the whole map; a parent without tiling hands on the whole map.
TEST(BranchUvTiling, AnInheritedUvAreaSetsTheVRateByItsAspect)
{
    STiledTrunk t(1);
    ASSERT_NE(t.pTrunk, nullptr);
    CAssets* pAssets = t.tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    pAssets->AddMaterial("Bark", 12);
    CAssets::SMaterial* pBark = pAssets->GetMaterial(12);
    ASSERT_NE(pBark, nullptr);
    // Area 0 is the lower half of the map: twice as wide as high.
    pBark->m_vUVAreas.push_back({"Lower", {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f}});
    ASSERT_FLOAT_EQ(pAssets->GetMaterialAspect(12, 0), 2.0f * pAssets->GetMaterialAspect(12, -10));
    CGenerator* pLimbs = t.tree.AddBranches(t.tree.pTrunks, 1, "Limbs");
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    ASSERT_FALSE(pLimbs->GetNodes().empty());
    CBranchNode* pLimb = SBranchModel::Nodes(pLimbs).front();

    // The limb's V rate after it inherited patch (12, area nArea) from the trunk.
    auto VRate = [&](int32_t nArea)
    {
        pTrunk->m_pUvTiling->m_vAssignments = {SMaterialCandidate{3, 1.0f, -10},
                                               SMaterialCandidate{12, 1.0f, nArea}};
        pLimb->m_nMaterialId = 0;
        pLimb->ComputeGeometry();
        EXPECT_EQ(pLimb->m_nMaterialId, 12);
        EXPECT_EQ(pLimb->m_nUvArea, nArea);
        SBranchLodData sLevel;
        sLevel.m_vSpine = TilingSpine({0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
        pLimb->m_fStartRadius = 0.5f;
        pLimb->m_fMaxRadius = 0.5f;
        SBranchUvSettings sSettings;
        sSettings.m_fUTileCount = 1.0f;
        sSettings.m_bVKeepsAspect = true;
        sSettings.m_bVAbsolute = false;
        sSettings.m_bAnchoredAtStart = true;
        sSettings.m_fVScale = 1.0f;
        pLimb->ComputeTiledVCoords(sLevel, sSettings);
        return pLimb->m_fVRate;
    };
    const float fWhole = VRate(-10);
    ASSERT_GT(fWhole, 0.0f);
    EXPECT_NEAR(VRate(0), 2.0f * fWhole, 1e-4f * fWhole);

    // Without a tiling record the parent hands on its own material and the whole map.
    SBranchModel::SetInt(t.tree.pTrunks, "UV Mapping:Tiling:Style", 0);
    ASSERT_TRUE(t.tree.Compute());
    pTrunk = t.tree.Trunk();
    ASSERT_EQ(pTrunk->m_pUvTiling, nullptr);
    pLimb = SBranchModel::Nodes(pLimbs).front();
    pTrunk->m_nMaterialId = 12;
    pLimb->m_nMaterialId = 0;
    pLimb->m_nUvArea = 0;
    pLimb->ComputeGeometry();
    EXPECT_EQ(pLimb->m_nMaterialId, 12);
    EXPECT_EQ(pLimb->m_nUvArea, -10);
}

// A patch whose material is one UV area of its texture shows that area: its texture coordinates lie
// within the area's corners; with the whole map (-10) the patches keep the unit square.
TEST(BranchUvTiling, PatchesOfAUvAreaShowThatArea)
{
    for (int32_t nArea : {-10, 0})
    {
        SCOPED_TRACE(nArea);
        STiledTrunk t(1);
        ASSERT_NE(t.pTrunk, nullptr);
        ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
        CAssets* pAssets = t.tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 12);
        CAssets::SMaterial* pBark = pAssets->GetMaterial(12);
        ASSERT_NE(pBark, nullptr);
        // Area 0: the lower right quarter of the map.
        pBark->m_vUVAreas.push_back({"Corner", {0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f}});
        // A whole-branch drop of the material (single mode).
        t.pTrunk->m_pUvTiling->m_vDrops = {SMaterialCandidate{12, 1.0f, nArea}};
        t.pTrunk->m_pUvTiling->m_vDropIndices = {0};
        t.tree.model.MarkAllDirty();
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        ASSERT_FALSE(pTrunk->m_pUvTiling->m_vLevels.empty());
        const std::vector<std::unique_ptr<CSkin>>& vPatches = pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins;
        ASSERT_FALSE(vPatches.empty());
        const float fMinU = nArea == 0 ? 0.5f : 0.0f;
        const float fMaxV = nArea == 0 ? 0.5f : 1.0f;
        bool bWholeMapUsed = false;
        for (const std::unique_ptr<CSkin>& pPatch : vPatches)
        {
            const SMaterialCandidate sShown = pTrunk->GetPatchSkinMaterial(*pPatch);
            EXPECT_EQ(sShown.m_nMaterial, 12);
            EXPECT_EQ(sShown.m_nUvArea, nArea);
            for (uint32_t i = 0; i < pPatch->m_uiNumVertices; ++i)
            {
                const EyeVec2 uv = pPatch->m_pVertices[i].m_vTexCoords;
                EXPECT_GE(uv.x, fMinU - 1e-3f) << i;
                EXPECT_LE(uv.x, 1.0f + 1e-3f) << i;
                EXPECT_GE(uv.y, -1e-3f) << i;
                EXPECT_LE(uv.y, fMaxV + 1e-3f) << i;
                bWholeMapUsed = bWholeMapUsed || uv.x < 0.4f || uv.y > 0.6f;
            }
        }
        EXPECT_EQ(bWholeMapUsed, nArea == -10);
    }
}

TEST(BranchUvTiling, OptimizeRemovesPointsCrowdingWholeV)
{
    STiledTrunk t(1);
    ASSERT_NE(t.pTrunk, nullptr);
    // Tolerance 0.025 (the default): 2.98 beside the whole 3.0 goes; the first two and last two
    // points are never tested as whole-V points.
    struct SCase
    {
        std::vector<float> m_vVs;
        std::vector<float> m_vKept;
    };
    const SCase aCases[] = {
        {{0.0f, 1.0f, 2.98f, 3.0f, 3.5f, 4.0f}, {0.0f, 1.0f, 3.0f, 3.5f, 4.0f}},
        {{0.0f, 0.5f, 3.0f, 3.01f, 3.5f, 4.0f}, {0.0f, 0.5f, 3.0f, 3.5f, 4.0f}},
        {{1.0f, 1.01f, 1.5f, 2.0f, 2.01f}, {1.0f, 1.01f, 1.5f, 2.0f, 2.01f}},
        {{0.0f, 0.5f, 2.0f, 2.5f, 3.0f, 4.0f}, {0.0f, 0.5f, 2.0f, 2.5f, 3.0f, 4.0f}},
    };
    for (const SCase& c : aCases)
    {
        SBranchLodData sLevel;
        std::vector<float> vLengths;
        for (size_t i = 0; i < c.m_vVs.size(); ++i)
            vLengths.push_back(static_cast<float>(i));
        sLevel.m_vSpine = TilingSpine(vLengths);
        for (size_t i = 0; i < c.m_vVs.size(); ++i)
            sLevel.m_vSpine[i].m_fTexV = c.m_vVs[i];
        t.pTrunk->OptimizeTilingSegments(sLevel);
        EXPECT_EQ(TilingVs(sLevel.m_vSpine), c.m_vKept) << c.m_vVs.size();
    }
}

TEST(BranchUvTiling, RingCountsFollowTheUTiles)
{
    STiledTrunk t(2);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    struct SCase
    {
        int32_t m_nStyle;
        float m_fTiles;
        bool m_bOptimize;
        int32_t m_nCount;
        int32_t m_nExpected;
    };
    const SCase aCases[] = {
        {2, 4.0f, true, 9, 9},
        {2, 4.0f, true, 10, 13},
        {2, 4.0f, true, 7, 9},
        {2, 1.4f, true, 10, 10},
        {2, 4.0f, false, 10, 10},
        {2, 3.0f, true, 8, 10},
        {1, 4.0f, true, 10, 13},
        // A repeating texture has no tiles to follow.
        {0, 4.0f, true, 10, 10},
    };
    for (const SCase& c : aCases)
    {
        SBranchModel::SetInt(t.tree.pTrunks, "UV Mapping:Tiling:Style", c.m_nStyle);
        SBranchModel::SetBool(t.tree.pTrunks, "UV Mapping:Tiling:Optimize segments", c.m_bOptimize);
        ASSERT_TRUE(t.tree.Compute());
        SBranchUvSettings sSettings;
        sSettings.m_fUTileCount = c.m_fTiles;
        EXPECT_EQ(t.tree.Trunk()->AlignRingCountToTiling(c.m_nCount, sSettings), c.m_nExpected)
            << c.m_nStyle << " " << c.m_fTiles << " " << c.m_nCount;
    }
}

// The rings of a tiled trunk start from the base count aligned to the U tiles once: the radial profile
// thins them from that count (they are not aligned again one by one), and a split skin blends them from
// it toward the split count along the branch.
TEST(BranchUvTiling, RingsAlongTheBranchStartFromTheAlignedBaseCount)
{
    struct SCase
    {
        int32_t m_nUTiles;
        bool m_bSplit;
        int32_t m_nProfilePreset; // of "Segments:Radial:Absolute": 1 "Max", 5 "Linear decay"
        int32_t m_nBaseCount;     // worked by hand from 20 vertices before the alignment
    };
    const SCase aCases[] = {
        // 20 + 1 rounds down to 21 = 7 x 3, plus the seam vertex.
        {3, false, 1, 22},
        {3, false, 5, 22},
        // 20 + 2 = 22 rounds down to 20 = 5 x 4, plus the seam vertex.
        {4, false, 5, 21},
        // Split over 2 tiles: 21 (20 is not one above a multiple of 2), aligned to 22 + 1.
        {2, true, 1, 23},
        {2, true, 5, 23},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.m_nUTiles << " tiles, split " << c.m_bSplit << ", preset " << c.m_nProfilePreset);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", 1);
        SBranchModel::SetBool(tree.pTrunks, "UV Mapping:Tiling:Optimize segments", true);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial:Absolute", 19.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        SBranchModel::SetProfilePreset(tree.pTrunks, "Segments:Radial:Absolute", c.m_nProfilePreset);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", static_cast<float>(c.m_nUTiles));
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", c.m_bSplit ? 1.0f : 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        ASSERT_EQ(pTrunk->m_nSplitMode, c.m_bSplit ? 2 : 1);
        ASSERT_EQ(pTrunk->ComputeRadialSegments(0.0f), 20);

        const int32_t g = c.m_nUTiles;
        int32_t nSplitCount = -1;
        int32_t f = 20;
        if (c.m_bSplit)
        {
            nSplitCount = std::max(f, 3 * g);
            while ((nSplitCount - 1) % g != 0)
                ++nSplitCount;
            f = nSplitCount;
        }
        const int32_t h = (f + g / 2) / g * g + 1;
        ASSERT_EQ(h, c.m_nBaseCount);

        const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        EXPECT_EQ(vSpine.front().m_nRingCount, c.m_nBaseCount);
        std::set<int32_t> setCounts;
        for (const SSpinePoint& rPoint : vSpine)
        {
            const float p = rPoint.m_fPercent;
            int32_t b = h;
            if (c.m_bSplit)
                b = static_cast<int32_t>(static_cast<float>(nSplitCount - h) * p + static_cast<float>(h));
            else
                b = static_cast<int32_t>(static_cast<float>(h - 4) *
                                             pTrunk->GetCurveValue(CBranchNode::eRadialAbsolute, p) +
                                         4.0f);
            EXPECT_EQ(rPoint.m_nRingCount, std::max(b, 4)) << "at " << p;
            setCounts.insert(rPoint.m_nRingCount);
        }
        // A thinning profile or a split blend gives the rings more than one count.
        EXPECT_EQ(setCounts.size() > 1, c.m_nProfilePreset != 1 || c.m_bSplit);
        EXPECT_TRUE(IndicesInside(pTrunk->m_sLod0.m_cSkin0));
    }
}

TEST(BranchUvTiling, DropsReplaceByPatchOrWholeBranchAndStayInStep)
{
    STiledTrunk t(2);
    CBranchNode* pTrunk = t.pTrunk;
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    SBranchUvTiling& rTiling = *pTrunk->m_pUvTiling;

    // No picked patch: nothing is dropped, yet the drop is answered.
    rTiling.m_nPickedPatch = -1;
    EXPECT_TRUE(pTrunk->IsCutoutAt(4));
    EXPECT_TRUE(rTiling.m_vDrops.empty());

    struct SDrop
    {
        int32_t m_nPatch;
        int32_t m_nArea;
        int32_t m_nMaterial;
    };
    for (const SDrop& d : {SDrop{2, -10, 4}, SDrop{5, 1, 6}, SDrop{2, 0, 8}})
    {
        rTiling.m_nPickedPatch = d.m_nPatch;
        rTiling.m_nPickedUvArea = d.m_nArea;
        ASSERT_TRUE(pTrunk->IsCutoutAt(d.m_nMaterial));
    }
    // The second drop on patch 2 replaced the first; order is the order of the drops.
    ASSERT_EQ(rTiling.m_vDropIndices, (std::vector<int32_t>{5, 2}));
    ASSERT_EQ(rTiling.m_vDrops.size(), 2u);
    EXPECT_EQ(rTiling.m_vDrops[0], (SMaterialCandidate{6, 1.0f, 1}));
    EXPECT_EQ(rTiling.m_vDrops[1], (SMaterialCandidate{8, 1.0f, 0}));

    // Single mode: a drop replaces all earlier ones and both lists keep one entry each.
    rTiling.m_bPerPatch = false;
    rTiling.m_nPickedUvArea = -10;
    ASSERT_TRUE(pTrunk->IsCutoutAt(9));
    EXPECT_EQ(rTiling.m_vDrops.size(), rTiling.m_vDropIndices.size());
    ASSERT_EQ(rTiling.m_vDrops.size(), 1u);
    EXPECT_EQ(rTiling.m_vDrops[0].m_nMaterial, 9);

    // Back in per-patch mode the whole-branch drop applies to no single patch.
    rTiling.m_bPerPatch = true;
    pTrunk->ResetUvTiling();
    pTrunk->ChoosePatchRowMaterial(0, 3);
    for (const SMaterialCandidate& rAssignment : rTiling.m_vAssignments)
        EXPECT_NE(rAssignment.m_nMaterial, 9);

    // A drop on a patch of the row being chosen overrides that patch.
    rTiling.m_vDrops.assign(1, SMaterialCandidate{12, 1.0f, -10});
    rTiling.m_vDropIndices.assign(1, 4);
    pTrunk->ResetUvTiling();
    pTrunk->ChoosePatchRowMaterial(0, 3);
    pTrunk->ChoosePatchRowMaterial(0, 3);
    ASSERT_EQ(rTiling.m_vAssignments.size(), 6u);
    EXPECT_EQ(rTiling.m_vAssignments[4].m_nMaterial, 12);
    EXPECT_NE(rTiling.m_vAssignments[3].m_nMaterial, 12);

    // Clearing the node's edits empties both lists; the dropped materials count as used before that.
    std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
    pTrunk->CollectKindAssets(setMaterials, setMeshes, setDisplacements, setMasks);
    EXPECT_EQ(setMaterials.count(12), 1u);
    pTrunk->ClearKindEdits();
    EXPECT_TRUE(rTiling.m_vDrops.empty());
    EXPECT_TRUE(rTiling.m_vDropIndices.empty());
}

TEST(BranchUvTiling, PickFindsThePatchUnderTheRay)
{
    STiledTrunk t(2);
    CBranchNode* pTrunk = t.pTrunk;
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    SBranchUvTiling& rTiling = *pTrunk->m_pUvTiling;
    ASSERT_FALSE(rTiling.m_vLevels[0].m_vPatchSkins.empty());
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);
    const SSpinePoint& rMiddle = vSpine[vSpine.size() / 2];
    const EyeVec3 vSide = rMiddle.m_mOrientation.GetRow(0);
    const EyeVec3 vOrigin = rMiddle.m_vPosition + vSide * (20.0f * std::max(rMiddle.m_fRadius, 0.1f));

    // Toward the branch: a patch of a row around the middle, with the UV area asked for.
    pTrunk->ApplyCutout(vOrigin, vSide * -1.0f, 3);
    ASSERT_GE(rTiling.m_nPickedPatch, 0);
    EXPECT_LT(static_cast<size_t>(rTiling.m_nPickedPatch), rTiling.m_vAssignments.size());
    EXPECT_EQ(rTiling.m_nPickedUvArea, 3);
    // The drop lands on that patch.
    const int32_t nPicked = rTiling.m_nPickedPatch;
    ASSERT_TRUE(pTrunk->IsCutoutAt(5));
    EXPECT_EQ(rTiling.m_vDropIndices.back(), nPicked);
    EXPECT_EQ(rTiling.m_vDrops.back(), (SMaterialCandidate{5, 1.0f, 3}));

    // Away from the branch: nothing is picked and the next drop adds nothing.
    pTrunk->ApplyCutout(vOrigin, vSide, 3);
    EXPECT_EQ(rTiling.m_nPickedPatch, -1);
    EXPECT_EQ(rTiling.m_nPickedUvArea, -10);
    const size_t nDrops = rTiling.m_vDrops.size();
    EXPECT_TRUE(pTrunk->IsCutoutAt(6));
    EXPECT_EQ(rTiling.m_vDrops.size(), nDrops);
}

// A drop reaches the branch through the node interface the tree window and the model's drop
// handler hold: the pick and the drop of a tiled branch, nothing for a branch without tiling or for
// a node kind without drops.
TEST(BranchUvTiling, DropsReachTheBranchThroughTheNodeInterface)
{
    struct SCase
    {
        int32_t m_nStyle;
        bool m_bTaken;
        // The drop's patch: -1 for the whole branch; a picked patch (0 or above) per patch.
        bool m_bOnPatch;
    };
    for (const SCase& c : {SCase{0, false, false}, SCase{1, true, false}, SCase{2, true, true}})
    {
        SCOPED_TRACE(c.m_nStyle);
        STiledTrunk t(c.m_nStyle);
        ASSERT_NE(t.pTrunk, nullptr);
        const std::vector<SSpinePoint>& vSpine = t.pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        const SSpinePoint& rMiddle = vSpine[vSpine.size() / 2];
        const EyeVec3 vSide = rMiddle.m_mOrientation.GetRow(0);
        const EyeVec3 vOrigin = rMiddle.m_vPosition + vSide * (20.0f * std::max(rMiddle.m_fRadius, 0.1f));

        CNode* pNode = t.pTrunk;
        pNode->ApplyCutout(vOrigin, vSide * -1.0f, 2);
        EXPECT_EQ(pNode->IsCutoutAt(7), c.m_bTaken);
        if (t.pTrunk->m_pUvTiling == nullptr)
            continue;
        const SBranchUvTiling& rTiling = *t.pTrunk->m_pUvTiling;
        ASSERT_EQ(rTiling.m_vDrops.size(), 1u);
        EXPECT_EQ(rTiling.m_vDrops.back(), (SMaterialCandidate{7, 1.0f, 2}));
        ASSERT_EQ(rTiling.m_vDropIndices.size(), 1u);
        if (c.m_bOnPatch)
        {
            EXPECT_GE(rTiling.m_vDropIndices.back(), 0);
            EXPECT_EQ(rTiling.m_vDropIndices.back(), rTiling.m_nPickedPatch);
        }
        else
        {
            EXPECT_EQ(rTiling.m_vDropIndices.back(), -1);
        }
    }
    // The tree's ground node takes no drops.
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CNode* pGround = tree.Trunk()->GetParentNode();
    ASSERT_NE(pGround, nullptr);
    pGround->ApplyCutout(EyeVec3(0.0f, 0.0f, 10.0f), EyeVec3(0.0f, 0.0f, -1.0f), -10);
    EXPECT_FALSE(pGround->IsCutoutAt(7));
}

// A branch of start radius 0 has U tiles of no width: V that keeps the tiles' aspect divides by that
// width. In single mode that width divides as 1: V stays finite and runs one V per unit of length (V
// scale 1); a per-patch layout still ends; a branch with a radius gets a V run.
TEST(BranchUvTiling, ZeroStartRadiusKeepsVFinite)
{
    struct SCase
    {
        int32_t m_nStyle;
        float m_fRadius;
    };
    for (const SCase& c : {SCase{1, 1.0f}, SCase{1, 0.0f}, SCase{2, 1.0f}, SCase{2, 0.0f}})
    {
        SCOPED_TRACE(::testing::Message() << c.m_nStyle << " " << c.m_fRadius);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", c.m_nStyle);
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:V:Style", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", c.m_fRadius);
        // Without the kill ratio a branch of no radius keeps its spine.
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
        tree.Compute();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_fStartRadius, c.m_fRadius);
        const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        EXPECT_TRUE(std::isfinite(pTrunk->m_fVRate));
        for (const SSpinePoint& rPoint : vSpine)
            EXPECT_TRUE(std::isfinite(rPoint.m_fTexV)) << rPoint.m_fTexV;
        const float fRun = std::fabs(vSpine.back().m_fTexV - vSpine.front().m_fTexV);
        if (c.m_fRadius > 0.0f)
        {
            EXPECT_GT(fRun, 0.5f);
        }
        else if (c.m_nStyle == 1)
        {
            const float fLength = vSpine.back().m_fDistance - vSpine.front().m_fDistance;
            ASSERT_GT(fLength, 1.0f);
            EXPECT_NEAR(fRun, fLength, 1e-3f * fLength);
            EXPECT_NEAR(std::fabs(pTrunk->m_fVRate), fLength, 1e-3f * fLength);
        }
        if (pTrunk->m_pUvTiling != nullptr && c.m_nStyle == 2)
        {
            EXPECT_FALSE(pTrunk->m_pUvTiling->m_vAssignments.empty());
        }
    }
}

TEST(BranchUvTiling, TheSameSeedChoosesTheSameRows)
{
    STiledTrunk t(2);
    CBranchNode* pTrunk = t.pTrunk;
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    SBranchUvTiling& rTiling = *pTrunk->m_pUvTiling;
    auto Rows = [&]()
    {
        pTrunk->ResetUvTiling();
        rTiling.m_vOther = {SMaterialCandidate{3, 1.0f, -10}, SMaterialCandidate{5, 2.0f, -10}};
        rTiling.m_fOtherTotal = 3.0f;
        rTiling.m_vFirst = {SMaterialCandidate{7, 1.0f, -10}};
        rTiling.m_fFirstTotal = 1.0f;
        std::vector<int32_t> vRows;
        for (int i = 0; i < 12; ++i)
        {
            pTrunk->ChoosePatchRowMaterial(0, 2);
            vRows.push_back(rTiling.m_vAssignments.back().m_nMaterial);
        }
        return vRows;
    };
    const std::vector<int32_t> vFirst = Rows();
    EXPECT_EQ(Rows(), vFirst);
    // The first row takes the 'First' material, every later row one of the others.
    EXPECT_EQ(vFirst.front(), 7);
    for (size_t i = 1; i < vFirst.size(); ++i)
        EXPECT_TRUE(vFirst[i] == 3 || vFirst[i] == 5) << i;
    // Levels above 0 replay the aspects of level 0.
    rTiling.m_nRowCursor = 0;
    EXPECT_FLOAT_EQ(pTrunk->ChoosePatchRowMaterial(1, 2), rTiling.m_vRowAspects[0]);
}

// ---- The node record --------------------------------------------------------------------------------

TEST(BranchUvDrops, LoadReadsDropsWithDefaultsAndSkipsOthers)
{
    struct SCase
    {
        const char* m_szDrops;
        std::vector<int32_t> m_vIndices;
        std::vector<SMaterialCandidate> m_vDrops;
    };
    const SCase aCases[] = {
        {"<Drop Material=\"4\" UvArea=\"2\" Index=\"2\"/><Drop Material=\"6\" UvArea=\"-10\" Index=\"5\"/>",
         {2, 5},
         {{4, 1.0f, 2}, {6, 1.0f, -10}}},
        // No index, or a negative one: skipped.
        {"<Drop Material=\"4\" UvArea=\"2\" Index=\"-1\"/><Drop Material=\"5\" UvArea=\"2\"/>", {}, {}},
        // No material: 0; no UV area: the whole map.
        {"<Drop Index=\"3\"/>", {3}, {{0, 1.0f, -10}}},
        // Other children are skipped; "Drops" is not "Drop".
        {"<Other Index=\"1\"/><Drops Index=\"1\"/><Drop Material=\"7\" UvArea=\"0\" Index=\"1\"/>",
         {1},
         {{7, 1.0f, 0}}},
        // A whole-branch drop comes back as one.
        {"<Drop Material=\"9\" UvArea=\"-10\" Index=\"-1\" WholeBranch=\"1\"/>", {-1}, {{9, 1.0f, -10}}},
    };
    for (const SCase& c : aCases)
    {
        SBranchModel tree;
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        // Earlier drops are replaced by the loaded ones.
        pTrunk->m_pUvTiling = std::make_unique<SBranchUvTiling>();
        pTrunk->m_pUvTiling->m_vDrops.assign(2, SMaterialCandidate{99, 1.0f, -10});
        pTrunk->m_pUvTiling->m_vDropIndices.assign(2, 8);

        EyeMasterXMLInterface xml;
        xml.NewDocument("Object", "");
        pTrunk->Save(&xml);
        ASSERT_TRUE(xml.EnterChild("UvDrops"));
        xml.Parent();
        std::string strText = xml.SaveToString();
        const size_t nStart = strText.find("<UvDrops>");
        const size_t nEnd = strText.find("</UvDrops>");
        ASSERT_NE(nStart, std::string::npos);
        ASSERT_NE(nEnd, std::string::npos);
        strText.replace(nStart, nEnd + 10 - nStart, std::string("<UvDrops>") + c.m_szDrops + "</UvDrops>");
        EyeMasterXMLInterface xmlIn;
        ASSERT_TRUE(xmlIn.LoadFromString(strText));
        pTrunk->Load(&xmlIn);
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        EXPECT_EQ(pTrunk->m_pUvTiling->m_vDropIndices, c.m_vIndices) << c.m_szDrops;
        EXPECT_EQ(pTrunk->m_pUvTiling->m_vDrops, c.m_vDrops) << c.m_szDrops;
        EXPECT_TRUE(pTrunk->m_bNeedsCompute);
    }
}

TEST(BranchUvDrops, SaveWritesTheBlockOnlyWithDropIndices)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    auto HasBlock = [pTrunk]()
    {
        EyeMasterXMLInterface xml;
        xml.NewDocument("Object", "");
        pTrunk->Save(&xml);
        return xml.EnterChild("UvDrops");
    };
    pTrunk->m_pUvTiling.reset();
    EXPECT_FALSE(HasBlock());
    pTrunk->m_pUvTiling = std::make_unique<SBranchUvTiling>();
    EXPECT_FALSE(HasBlock());
    pTrunk->m_pUvTiling->m_vDrops = {SMaterialCandidate{4, 1.0f, 2}};
    pTrunk->m_pUvTiling->m_vDropIndices = {2, 7};
    EXPECT_TRUE(HasBlock());

    // A longer index list writes only the pairs there are, attributes in order.
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    pTrunk->Save(&xml);
    const std::string strText = xml.SaveToString();
    EXPECT_NE(strText.find("<Drop Material=\"4\" UvArea=\"2\" Index=\"2\""), std::string::npos) << strText;
    EXPECT_EQ(strText.find("Index=\"7\""), std::string::npos);
}

TEST(BranchUvDrops, OlderDerivedPositionsMapToCurrentRecords)
{
    CBranchNode cNode;
    struct SCase
    {
        int32_t m_nOld;
        int32_t m_nNew;
    };
    for (const SCase& c :
         {SCase{-1, -1}, SCase{0, 0}, SCase{54, 54}, SCase{55, -1}, SCase{56, -1}, SCase{57, 55},
          SCase{60, 58}, SCase{61, -1}, SCase{62, -1}, SCase{63, 59}, SCase{64, 60}, SCase{260, 256}})
        EXPECT_EQ(cNode.MapLegacyPropertyIndex(c.m_nOld), c.m_nNew) << c.m_nOld;
}

class BranchUvDropsFile : public CTreeDocumentTestBase
{
};

TEST_F(BranchUvDropsFile, DropsSurviveSaveOpenSave)
{
    CGenerator* pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunks, nullptr);
    SBranchModel::SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
    SBranchModel::SetInt(pTrunks, "UV Mapping:Tiling:Style", 2);
    CGenerator* pLimbs = AddGenerator("Branch", pTrunks, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    SBranchModel::SetCurve(pLimbs, "Generation:Frequency", 2.0f);
    SBranchModel::SetInt(pLimbs, "UV Mapping:Tiling:Style", 1);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());

    ASSERT_FALSE(pTrunks->GetNodes().empty());
    ASSERT_FALSE(pLimbs->GetNodes().empty());
    CBranchNode* pTrunk = static_cast<CBranchNode*>(pTrunks->GetNodes().front());
    CBranchNode* pLimb = static_cast<CBranchNode*>(pLimbs->GetNodes().front());
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    ASSERT_NE(pLimb->m_pUvTiling, nullptr);
    for (const auto& [nPatch, nMaterial] : {std::pair{2, 4}, std::pair{5, 6}})
    {
        pTrunk->m_pUvTiling->m_nPickedPatch = nPatch;
        pTrunk->m_pUvTiling->m_nPickedUvArea = nPatch == 5 ? 1 : -10;
        ASSERT_TRUE(pTrunk->IsCutoutAt(nMaterial));
    }
    ASSERT_TRUE(pLimb->IsCutoutAt(8));
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());

    const std::string strFirst = Path("drops.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strFirstText = WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strFirst)));
    EXPECT_NE(strFirstText.find("<UvDrops>"), std::string::npos);

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    const std::string strSecond = Path("drops-copy.gxm");
    ASSERT_TRUE(rCopy.Save(strSecond, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    EXPECT_EQ(FirstDifference(strFirstText, WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strSecond)))),
              "");

    CGenerator* pTrunksCopy = FindGeneratorByName(rCopy, "Trunk");
    CGenerator* pLimbsCopy = FindGeneratorByName(rCopy, "Limbs");
    ASSERT_NE(pTrunksCopy, nullptr);
    ASSERT_NE(pLimbsCopy, nullptr);
    ASSERT_FALSE(pTrunksCopy->GetNodes().empty());
    const CBranchNode* pTrunkCopy = static_cast<CBranchNode*>(pTrunksCopy->GetNodes().front());
    ASSERT_NE(pTrunkCopy->m_pUvTiling, nullptr);
    EXPECT_EQ(pTrunkCopy->m_pUvTiling->m_vDropIndices, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(pTrunkCopy->m_pUvTiling->m_vDrops,
              (std::vector<SMaterialCandidate>{{4, 1.0f, -10}, {6, 1.0f, 1}}));
    // The whole-branch drop of the limb comes back too.
    ASSERT_FALSE(pLimbsCopy->GetNodes().empty());
    const CBranchNode* pLimbCopy = static_cast<CBranchNode*>(pLimbsCopy->GetNodes().front());
    ASSERT_NE(pLimbCopy->m_pUvTiling, nullptr);
    ASSERT_EQ(pLimbCopy->m_pUvTiling->m_vDrops.size(), 1u);
    EXPECT_EQ(pLimbCopy->m_pUvTiling->m_vDrops[0].m_nMaterial, 8);
}
} // namespace
} // namespace BranchTest
