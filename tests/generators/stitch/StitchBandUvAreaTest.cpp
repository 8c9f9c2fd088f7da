// The band's texture coordinates in the band material's UV area: with "Allow UV areas" on and the band
// material chosen with one of its areas, every level's band is mapped into that area's corners; with the
// whole map it keeps its own coordinates. A band is mapped once per build.

#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "assets/Assets.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/UvPatchProperty.h"

namespace
{
constexpr int32_t c_nBandMaterial = 21;

std::vector<EyeVec2> TexCoordsOf(const CSkin& rSkin)
{
    std::vector<EyeVec2> v;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vTexCoords);
    return v;
}

// The band stitch's model with a band material whose area 0 is the map's upper right quarter, chosen in
// the band material row with area nArea (-10: the whole map).
// The application that makes the material rows' cells, in place before the model is made.
struct SRowsApp
{
    KindRowsTest::CKindRowsApp m_cApp;
};

struct SAreaBandModel : SRowsApp, SStitchedChildModel
{
    SAreaBandModel(int32_t nArea, bool bAllow)
    {
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Band", c_nBandMaterial);
        pAssets->GetMaterial(c_nBandMaterial)
            ->m_vUVAreas.push_back({"Quarter", {0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f}});
        model.RefreshMaterialChoices(true, true);
        EyeMultiProperty* pList = GetMaterialListProperty(pStitches, CStitchNode::eBandMaterial);
        EXPECT_NE(pList, nullptr);
        if (pList == nullptr)
            return;
        if (pList->GetRowCount() == 0)
            pList->AddRow();
        const std::vector<EyeProperty*> vRow = pList->GetRow(0);
        EyePropertyValue value;
        value.SetInt(c_nBandMaterial);
        vRow.at(0)->SetValue(value);
        for (EyeProperty* pCell : vRow)
            if (CUvPatchProperty* pPatch = dynamic_cast<CUvPatchProperty*>(pCell))
            {
                pPatch->m_nAreaIndex = nArea;
                bPatchColumn = true;
            }
        pStitches->EyePropertyContainer::Update();
        SetInt(pStitches, "Band Region:Band Material:Allow UV areas", bAllow ? 1 : 0);
        model.m_bLodEnabled = true;
        model.m_nLodCount = 3;
    }
    bool ComputeWithLevels()
    {
        const bool bDone = Compute();
        model.ComputeLods();
        return bDone;
    }
    bool bPatchColumn = false;
};

TEST(StitchBandUvArea, EveryLevelsBandLiesInTheChosenArea)
{
    // The same stitch with areas not allowed: the band's own coordinates.
    SAreaBandModel plain(0, false);
    ASSERT_TRUE(plain.bPatchColumn);
    ASSERT_TRUE(plain.ComputeWithLevels());
    struct SCase
    {
        const char* szName;
        int32_t nArea;
        // The area's corners: the map's upper right quarter, or the whole map.
        float fU0, fV0, fScale;
    };
    for (const SCase& c :
         {SCase{"area chosen", 0, 0.5f, 0.5f, 0.5f}, SCase{"whole map", -10, 0.0f, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.szName);
        SAreaBandModel tree(c.nArea, true);
        ASSERT_TRUE(tree.ComputeWithLevels());
        CStitchNode& r = *tree.Stitch();
        ASSERT_TRUE(r.m_bValidPosition);
        EXPECT_EQ(r.m_anMaterialIds[CStitchNode::eBandMaterialId], c_nBandMaterial);
        EXPECT_EQ(r.m_nBandUvArea, c.nArea);
        int nLevels = 0;
        for (int32_t nLod = 0; nLod < 3; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const CSkin& rBand = r.GetLodData(nLod)->m_cBandSkin;
            const CSkin& rPlain = plain.Stitch()->GetLodData(nLod)->m_cBandSkin;
            ASSERT_EQ(rBand.m_uiNumVertices, rPlain.m_uiNumVertices);
            nLevels += rBand.m_uiNumVertices > 0 ? 1 : 0;
            for (uint32_t i = 0; i < rBand.m_uiNumVertices; ++i)
            {
                const EyeVec2& uv = rBand.m_pVertices[i].m_vTexCoords;
                const EyeVec2& p = rPlain.m_pVertices[i].m_vTexCoords;
                EXPECT_NEAR(uv.x, c.fU0 + c.fScale * p.x, 1e-5f) << i;
                EXPECT_NEAR(uv.y, c.fV0 + c.fScale * p.y, 1e-5f) << i;
            }
        }
        EXPECT_EQ(nLevels, 3);
    }
}

// A bone pass without a rebuild maps nothing again.
TEST(StitchBandUvArea, ABonePassWithoutARebuildMapsNothingAgain)
{
    SAreaBandModel tree(0, true);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    const std::vector<EyeVec2> vBefore = TexCoordsOf(r.GetLodData(0)->m_cBandSkin);
    ASSERT_FALSE(vBefore.empty());
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_EQ(TexCoordsOf(r.GetLodData(0)->m_cBandSkin), vBefore);
}
} // namespace
