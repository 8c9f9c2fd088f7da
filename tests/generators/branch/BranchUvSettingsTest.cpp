// The texture mapping a branch skin is built with: fractional U tiles (with "Auto" following the
// parent's base ring), the V rate of fractional tiles, the material's aspect in "Match one v tile",
// cutout meshes switching U offset and twist off, and extensions continuing U and V from the end ring
// of the branch they extend.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"

#include <numbers>

using namespace BranchTest;

namespace
{
// A material of the given texture aspect (width over height of its colour map).
int32_t AddAspectMaterial(CTreeModel& rModel, int32_t nId, float fAspect)
{
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMaterial("Bark", nId);
    CAssets::SMaterialMap& rMap = pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor];
    rMap.m_uiFlags = CAssets::c_uiTexEnabled;
    rMap.m_fTexSizeX = 256.0f * fAspect;
    rMap.m_fTexSizeY = 256.0f;
    return nId;
}

// A curve property set to one value on every node (no variance).
void SetFixed(CGenerator* pGenerator, const char* szName, float fValue)
{
    SBranchModel::SetCurve(pGenerator, szName, fValue);
    SBranchModel::Curve(pGenerator, szName)->SetVariance(0.0f);
    pGenerator->EyePropertyContainer::Update();
}

// Limbs of radius 0.5 on a trunk of radius 1, with fractional U tiles of 0.5.
TEST(BranchUvSettings, FractionalTilesFollowTheParentsBaseRingWithAuto)
{
    for (bool bAuto : {false, true})
    {
        SCOPED_TRACE(bAuto);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 3.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.5f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::Curve(pLimbs, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
        SBranchModel::SetBool(pLimbs, "UV Mapping:U:Fractional:Enable", true);
        SBranchModel::SetBool(pLimbs, "UV Mapping:U:Fractional:Auto", bAuto);
        SBranchModel::SetCurve(pLimbs, "UV Mapping:U:Fractional:Value", 0.5f);
        ASSERT_TRUE(tree.Compute());
        float fRadius = 0.0f, fSpan = 0.0f;
        tree.Trunk()->GetSpineTip(fRadius, fSpan);
        ASSERT_GT(fRadius, 0.0f);
        // The trunk's base ring spans its three tiles.
        ASSERT_NEAR(fSpan, 3.0f, 1e-4f);
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            SBranchUvSettings s;
            pLimb->GetWindSettings(s);
            const float fExpected = bAuto ? 0.5f * pLimb->m_fStartRadius / fRadius * fSpan : 0.5f;
            EXPECT_NEAR(s.m_fUTileCount, fExpected, 1e-5f);
            EXPECT_NEAR(s.m_fURelative, fExpected, 1e-5f);
        }
    }
}

// With V keeping the aspect, V runs at (length / tile width) where a tile is 2 pi r / U tiles wide: half
// a U tile makes V run half as fast as one tile, and a quarter tile a quarter as fast.
TEST(BranchUvSettings, FractionalTileCountsSetTheVRate)
{
    auto Rate = [](float fTiles)
    {
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:V:Style", 1);
        SBranchModel::SetBool(tree.pTrunks, "UV Mapping:U:Fractional:Enable", true);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Fractional:Value", fTiles);
        EXPECT_TRUE(tree.Compute());
        return tree.Trunk()->m_fVRate;
    };
    const float fOne = Rate(1.0f);
    ASSERT_GT(fOne, 0.0f);
    for (float fTiles : {0.5f, 0.25f, 2.0f})
        EXPECT_NEAR(Rate(fTiles) / fOne, fTiles, 1e-4f) << fTiles;
}

// "Match one v tile": the branch is one V tile long, 2 pi R / (aspect x U tiles).
TEST(BranchUvSettings, MatchOneVTileUsesTheMaterialAspect)
{
    const float c_fPi = std::numbers::pi_v<float>;
    struct SCase
    {
        float m_fAspect;
        float m_fTiles;
        float m_fLength;
    };
    for (const SCase& c :
         {SCase{1.0f, 2.0f, c_fPi}, SCase{2.0f, 2.0f, c_fPi / 2.0f}, SCase{0.5f, 1.0f, 4.0f * c_fPi}})
    {
        SCOPED_TRACE(testing::Message() << c.m_fAspect << " " << c.m_fTiles);
        SBranchModel tree;
        SBranchModel::SetBool(tree.pTrunks, "Spine:Length:Match one v tile", true);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", c.m_fTiles);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NEAR(pTrunk->m_fStartRadius, 1.0f, 1e-5f);
        pTrunk->m_nMaterialId = AddAspectMaterial(tree.model, 40, c.m_fAspect);
        EyeMatrix3 matFrame = pTrunk->m_matStartFrame;
        float fRoll = 0.0f;
        EXPECT_NEAR(pTrunk->ComputeSpineStart(matFrame, fRoll), c.m_fLength, 1e-4f);
    }
}

// A material with cutout meshes keeps U on whole tiles: U offset and twist are switched off, with
// message 48 when either was set.
TEST(BranchUvSettings, CutoutMeshesSwitchOffUOffsetAndTwist)
{
    struct SCase
    {
        bool m_bCutouts;
        bool m_bFeatures;
        float m_fOffset;
        float m_fTwist;
        bool m_bCleared;
        bool m_bMessage;
    };
    const SCase aCases[] = {
        {true, true, 0.3f, 0.0f, true, true},    {true, true, 0.0f, 0.4f, true, true},
        {true, true, 0.0f, 0.0f, true, false},   {true, false, 0.3f, 0.4f, false, false},
        {false, true, 0.3f, 0.4f, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.m_bCutouts << c.m_bFeatures << " " << c.m_fOffset << " " << c.m_fTwist);
        SBranchModel tree;
        SBranchModel::SetBool(tree.pTrunks, "Segments:Features:Mesh:Enabled", c.m_bFeatures);
        SetFixed(tree.pTrunks, "UV Mapping:U:Offset", c.m_fOffset);
        SetFixed(tree.pTrunks, "UV Mapping:U:Twist:Amount", c.m_fTwist);
        SBranchModel::SetBool(tree.pTrunks, "UV Mapping:U:Twist:Random flip", false);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        CAssets* pAssets = tree.model.GetAssets();
        const unsigned nMaterial = pAssets->AddMaterial("Bark", 50);
        pAssets->GetMaterials()[nMaterial].m_nCutoutMeshID = c.m_bCutouts ? 7 : -1;
        pTrunk->m_nMaterialId = 50;
        tree.pTrunks->m_cMessages.Clear();
        SBranchUvSettings s;
        pTrunk->GetWindSettings(s);
        tree.pTrunks->m_cMessages.Collect();
        EXPECT_FLOAT_EQ(s.m_fUOffset, c.m_bCleared ? 0.0f : c.m_fOffset);
        EXPECT_FLOAT_EQ(s.m_fTwist, c.m_bCleared ? 0.0f : c.m_fTwist);
        EXPECT_EQ(HasMessage(tree.pTrunks, pTrunk, 48), c.m_bMessage);
    }
}

// A trunk of three U tiles (offset 0.1, V offset 0.3) continued by an extension of five tiles of its own
// (U offset 0.2, V offset 0.4), for each "Override V coords for extensions" style.
TEST(BranchUvSettings, ExtensionsContinueTheEndRingTheyExtend)
{
    for (int32_t nStyle : {0, 1, 2, 3})
    {
        SCOPED_TRACE(nStyle);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 3.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        SetFixed(tree.pTrunks, "UV Mapping:U:Offset", 0.1f);
        SetFixed(tree.pTrunks, "UV Mapping:V:Offset", 0.3f);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pExtensions, "UV Mapping:U:Absolute", 5.0f);
        SBranchModel::SetCurve(pExtensions, "UV Mapping:U:+ Relative", 0.0f);
        SetFixed(pExtensions, "UV Mapping:U:Offset", 0.2f);
        SetFixed(pExtensions, "UV Mapping:V:Offset", 0.4f);
        SBranchModel::SetInt(pExtensions, "UV Mapping:V:Override V coords for extensions", nStyle);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        // The trunk's end ring.
        const SSpinePoint& rEnd = pTrunk->m_sLod0.m_vSpine.back();
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_GT(rEnd.m_nRingCount, 1);
        const EyeVec2 vFirst = rSkin.m_pVertices[rEnd.m_nRingStart].m_vTexCoords;
        const EyeVec2 vLast = rSkin.m_pVertices[rEnd.m_nRingStart + rEnd.m_nRingCount - 1].m_vTexCoords;
        ASSERT_NEAR(vLast.x - vFirst.x, 3.0f, 1e-4f);
        ASSERT_GT(std::fabs(vLast.y), 0.01f);

        SBranchUvSettings s;
        pExtension->GetWindSettings(s);
        struct SExpected
        {
            float m_fTiles;
            float m_fUOffset;
            float m_fVOffset;
        };
        const SExpected aExpected[] = {
            // Automatic: the trunk's mapping (its V offset), U from the end ring.
            {3.0f, vFirst.x, -0.3f},
            // Manual (match): the own mapping moved onto the end ring.
            {5.0f, 0.2f + vFirst.x, -0.4f + vLast.y},
            // Manual (match u only): the trunk's U tiles, U and V moved onto the end ring.
            {3.0f, vFirst.x, -0.4f + vLast.y},
            // Manual (full control): the own mapping.
            {5.0f, 0.2f, -0.4f},
        };
        const SExpected& e = aExpected[nStyle];
        EXPECT_NEAR(s.m_fUTileCount, e.m_fTiles, 1e-4f);
        EXPECT_NEAR(s.m_fUOffset, e.m_fUOffset, 1e-4f);
        EXPECT_NEAR(s.m_fVOffset, e.m_fVOffset, 1e-4f);
    }
}
} // namespace
