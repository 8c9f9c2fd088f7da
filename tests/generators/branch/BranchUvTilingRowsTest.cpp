// Patch rows of the "0-1 patches" tiling through the whole compute: the material of each row from the
// end anchor, drops on the picked row, inserted spine points blended as spine points blend, the
// growing texture of single mode, and extensions of a tiled or split branch.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "generators/spine/SpineNode.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/UvPatchProperty.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace BranchTest
{
namespace
{
// Stands in for the application: generator table rows get their curve and UV-patch cells.
class CRowsApp : public CStandInApp
{
  public:
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr ? CreateGeneratorRowProperty(nType, pOwner, strName)
                                                          : nullptr;
    }
};

// The trunk's "Materials:Branch" rows: one material per row, weight 1, the rows in vFirst marked 'First'.
void SetBranchMaterials(CGenerator* pGenerator, const std::vector<int32_t>& vMaterials,
                        const std::set<int32_t>& vFirst)
{
    EyeProperty* pProperty = pGenerator->FindProperty("Materials:Branch");
    ASSERT_NE(pProperty, nullptr);
    ASSERT_TRUE(pProperty->IsMultiProperty());
    EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
    while (pList->GetRowCount() < vMaterials.size())
        ASSERT_NE(pList->AddRow(), nullptr);
    for (size_t i = 0; i < vMaterials.size(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        ASSERT_GE(vRow.size(), 3u);
        EyePropertyValue value;
        value.SetInt(vMaterials[i]);
        vRow[0]->SetValue(value);
        if (vRow[1]->IsSplineProperty())
            static_cast<CSplineProperty*>(vRow[1])->SetValue(1.0f);
        CUvPatchProperty* pPatch = dynamic_cast<CUvPatchProperty*>(vRow[2]);
        ASSERT_NE(pPatch, nullptr);
        pPatch->m_eVSetting = vFirst.count(static_cast<int32_t>(i)) != 0 ? 1 : 0;
    }
}

// A trunk 10 long in "use all assigned materials" tiling with V anchored at the start or the end,
// materials 3 (plain) and 7 (marked 'First').
struct SRowTrunk
{
    explicit SRowTrunk(bool bEndAnchor)
    {
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 3);
        pAssets->AddMaterial("Tip", 7);
        pAssets->AddMaterial("Dropped", 9);
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", 2);
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:V:Anchor", bEndAnchor ? 1 : 0);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        tree.pTrunks->UpdateMaterialChoices({{"Bark", 3}, {"Tip", 7}, {"Dropped", 9}});
        SetBranchMaterials(tree.pTrunks, {3, 7}, {1});
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
    }
    CRowsApp app;
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};

// The material a surface answers for the UV cell (row, column), asked as any child asks a surface.
int32_t CellMaterial(const CNode& rSurface, int32_t nRow, int32_t nColumn)
{
    SMaterialCandidate sCell{-1, 0.0f, -1};
    rSurface.GetRingRange(sCell, nRow, nColumn);
    return sCell.m_nMaterial;
}

// Material shown by every patch row (tile V), with whether all patches of the row agree.
std::map<int32_t, std::set<int32_t>> RowMaterials(const CBranchNode& rTrunk)
{
    std::map<int32_t, std::set<int32_t>> mapRows;
    for (const std::unique_ptr<CSkin>& pPatch : rTrunk.m_pUvTiling->m_vLevels[0].m_vPatchSkins)
        mapRows[pPatch->m_iTileV].insert(rTrunk.GetPatchSkinMaterial(*pPatch).m_nMaterial);
    return mapRows;
}
} // namespace

TEST(BranchUvTilingRows, TheFirstChosenRowTakesTheFirstMaterialAtEitherAnchor)
{
    for (bool bEnd : {false, true})
    {
        SCOPED_TRACE(bEnd ? "end anchor" : "start anchor");
        SRowTrunk t(bEnd);
        ASSERT_NE(t.pTrunk, nullptr);
        ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
        EXPECT_EQ(t.pTrunk->m_pUvTiling->m_bDropFirst, bEnd);
        ASSERT_FALSE(t.pTrunk->m_pUvTiling->m_vFirst.empty());
        const std::map<int32_t, std::set<int32_t>> mapRows = RowMaterials(*t.pTrunk);
        ASSERT_GE(mapRows.size(), 3u);
        // The row at the tip (end anchor) or at the base (start anchor) shows 'First', every other row
        // the plain material; each row shows one material all around.
        const int32_t nFirstRow = bEnd ? mapRows.rbegin()->first : mapRows.begin()->first;
        for (const auto& [nRow, setMaterials] : mapRows)
            EXPECT_EQ(setMaterials, (std::set<int32_t>{nRow == nFirstRow ? 7 : 3})) << nRow;
        if (bEnd)
        {
            // V 1 at the tip: the tip row is the cell below it.
            EXPECT_EQ(nFirstRow, 0);
        }
        // What the branch shows its children is the tip row's material.
        EXPECT_EQ(t.pTrunk->GetPatchAssignment(-1).m_nMaterial, bEnd ? 7 : 3);
    }
}

TEST(BranchUvTilingRows, ADropLandsOnThePickedRowAtEitherAnchor)
{
    for (bool bEnd : {false, true})
    {
        SCOPED_TRACE(bEnd ? "end anchor" : "start anchor");
        SRowTrunk t(bEnd);
        ASSERT_NE(t.pTrunk, nullptr);
        ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
        const std::vector<SSpinePoint>& vSpine = t.pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 4u);
        // Aim at the middle of a segment a quarter up the branch, from the side.
        const size_t i = vSpine.size() / 4;
        const SSpinePoint& a = vSpine[i];
        const SSpinePoint& b = vSpine[i + 1];
        const float fV = (a.m_fTexV + b.m_fTexV) / 2.0f;
        const int32_t nRow = static_cast<int32_t>(std::floor(fV));
        const EyeVec3 vCentre = (a.m_vPosition + b.m_vPosition) * 0.5f;
        const EyeVec3 vSide = a.m_mOrientation.GetRow(0);
        t.pTrunk->ApplyCutout(vCentre + vSide * 20.0f, vSide * -1.0f, -10);
        ASSERT_GE(t.pTrunk->m_pUvTiling->m_nPickedPatch, 0);
        ASSERT_TRUE(t.pTrunk->IsCutoutAt(9));
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        // Exactly one patch shows the dropped material, in the row that was aimed at.
        std::vector<int32_t> vDroppedRows;
        for (const std::unique_ptr<CSkin>& pPatch : pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins)
            if (pTrunk->GetPatchSkinMaterial(*pPatch).m_nMaterial == 9)
                vDroppedRows.push_back(pPatch->m_iTileV);
        EXPECT_EQ(vDroppedRows, std::vector<int32_t>{nRow});
    }
}

// A point inserted at a whole V is the spine point between its neighbours as spine points blend: the
// wind data follows the wind mode (packed words of the legacy modes are not blended number by number).
TEST(BranchUvTilingRows, InsertedPointsBlendTheirWindDataByTheWindMode)
{
    SRowTrunk t(false);
    ASSERT_NE(t.pTrunk, nullptr);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    SBranchUvSettings sSettings;
    sSettings.m_fUTileCount = 1.0f;
    sSettings.m_bAnchoredAtStart = true;
    t.pTrunk->m_fStartRadius = 1.0f / (2.0f * std::numbers::pi_v<float>);
    t.pTrunk->m_pWeld.reset();
    // A legacy wind mode: packed words, and words that only the first point's data keeps.
    t.tree.model.m_sWindState.m_nMode = 0;
    const int nMode = CTreeModel::GetWindMode(t.pTrunk->GetTreeModel());
    ASSERT_EQ(nMode, 0);

    std::vector<SSpinePoint> vSpine(2);
    for (size_t i = 0; i < 2; ++i)
    {
        vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, 1.6f * static_cast<float>(i));
        vSpine[i].m_fDistance = 1.6f * static_cast<float>(i);
        vSpine[i].m_fPercent = static_cast<float>(i);
        vSpine[i].m_fRadius = 0.5f;
        vSpine[i].m_uiColor = i == 0 ? 0xFF102030u : 0xFF80A0C0u;
        for (int k = 0; k < 12; ++k)
            vSpine[i].m_sBranchWind[k] = 1421.0f + 37.5f * static_cast<float>(k) + 300.25f * static_cast<float>(i);
    }
    const std::vector<SSpinePoint> vOld = vSpine;
    t.pTrunk->ResetUvTiling();
    t.pTrunk->ComputePatchRowVCoords(vSpine, 0, sSettings);
    // One point at length 1 (V 1) between the two.
    ASSERT_EQ(vSpine.size(), 3u);
    const float f = 1.0f / 1.6f;
    SSpinePoint sExpected;
    SSpinePoint::Interpolate(sExpected, vOld[0], vOld[1], f, nMode);
    EXPECT_NEAR(vSpine[1].m_fDistance, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(vSpine[1].m_fTexV, 1.0f);
    bool bLinearDiffers = false;
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_FLOAT_EQ(vSpine[1].m_sBranchWind[k], sExpected.m_sBranchWind[k]) << k;
        const float fLinear = vOld[0].m_sBranchWind[k] + (vOld[1].m_sBranchWind[k] - vOld[0].m_sBranchWind[k]) * f;
        bLinearDiffers = bLinearDiffers || std::fabs(fLinear - sExpected.m_sBranchWind[k]) > 1e-3f;
    }
    // (The fixture is one where the plain blend of every number would be wrong.)
    EXPECT_TRUE(bLinearDiffers);
    EXPECT_EQ(vSpine[1].m_uiColor, sExpected.m_uiColor);
}
} // namespace BranchTest

namespace BranchTest
{
// Single mode: a growth frame slides V by the part of the full-grown tip V not grown yet, and the
// points at whole V are inserted after that slide, so they sit at whole V of the shown texture.
TEST(BranchUvTilingRows, TheGrowingTextureSlidesBeforeWholeVPointsAreInserted)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", 1);
    SBranchModel::SetBool(tree.pTrunks, "UV Mapping:Tiling:Optimize segments", true);
    SBranchModel::SetBool(tree.pTrunks, "Growth:Mapping:Animate texture", true);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:Tiling:V tolerance", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:V:Pinch", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    ASSERT_FALSE(pTrunk->m_pUvTiling->m_bPerPatch);

    // Half grown, full-grown tip V 2.6: V slides by 1.3.
    if (pTrunk->m_pGrowth == nullptr)
        pTrunk->m_pGrowth = std::make_unique<SBranchGrowthState>();
    pTrunk->m_pGrowth->m_fFullTipV = 2.6f;
    pTrunk->m_pGrowth->m_fShownFraction = 0.5f;
    pTrunk->m_uFlagsA |= 64u;
    // "Relative" V from the base: 0.3 per unit of length.
    SBranchUvSettings sSettings;
    sSettings.m_fUTileCount = 1.0f;
    sSettings.m_fVScale = 4.0f;
    sSettings.m_bAnchoredAtStart = true;
    std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    vSpine.assign(6, SSpinePoint());
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, 2.0f * static_cast<float>(i));
        vSpine[i].m_fDistance = 2.0f * static_cast<float>(i);
        vSpine[i].m_fPercent = static_cast<float>(i) / 5.0f;
        vSpine[i].m_fRadius = 0.5f;
    }
    pTrunk->PrepareUvTiling(sSettings, pTrunk->m_sLod0, 0);
    pTrunk->m_uFlagsA &= static_cast<uint8_t>(~64u);
    ASSERT_GE(vSpine.size(), 6u);
    EXPECT_NEAR(vSpine.front().m_fTexV, 1.3f, 1e-4f);
    EXPECT_NEAR(vSpine.back().m_fTexV, 4.3f, 1e-4f);
    for (const SSpinePoint& rPoint : vSpine)
        EXPECT_NEAR(rPoint.m_fTexV, 1.3f + 0.3f * rPoint.m_fDistance, 1e-4f) << rPoint.m_fDistance;
    // The shown whole V values 2, 3 and 4 each have a point.
    for (float fWhole : {2.0f, 3.0f, 4.0f})
        EXPECT_TRUE(std::any_of(vSpine.begin(), vSpine.end(), [fWhole](const SSpinePoint& p)
                                { return std::fabs(p.m_fTexV - fWhole) < 1e-5f; }))
            << fWhole;
}

// An extension that takes on a tiled branch's tiling runs one V per V tile of that branch, whatever its
// own length and the branch's V rate. One material for the whole trunk sets a V tile length of its own
// (its start radius around over the U tiles); rows of patches leave it at 1.
TEST(BranchUvTilingRows, ATiledExtensionRunsOneVPerParentVTile)
{
    for (int32_t nStyle : {1, 2})
    {
        SCOPED_TRACE(nStyle == 1 ? "one material" : "rows of patches");
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", nStyle);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        SBranchModel::SetProfilePreset(tree.pTrunks, "Skin:Radius:Absolute", 1);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 4.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(pExtensions, "UV Mapping:V:Style", 1);
        SBranchModel::SetCurve(pExtensions, "UV Mapping:V:Pinch", 0.0f);
        SBranchModel::SetCurve(pExtensions, "UV Mapping:V:Skew correction", 0.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        const float fTile = pTrunk->GetCutoutScale();
        ASSERT_GT(fTile, 0.0f);
        if (nStyle == 1)
        {
            // A start radius of 1 around one U tile of an aspect-1 material.
            SBranchUvSettings sSettings;
            pTrunk->GetWindSettings(sSettings);
            EXPECT_NEAR(fTile,
                        pTrunk->m_fStartRadius * 2.0f * std::numbers::pi_v<float> / sSettings.m_fUTileCount,
                        1e-4f);
            ASSERT_GT(std::fabs(fTile - 1.0f), 0.5f);
        }
        else
        {
            EXPECT_FLOAT_EQ(fTile, 1.0f);
        }
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        ASSERT_NE(pExtension->m_pUvTiling, nullptr);
        const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        // V starts where the trunk's V ends and grows by the length over the trunk's V tile length.
        EXPECT_NEAR(vSpine.front().m_fTexV,
                    pTrunk->m_sLod0.m_vSpine.back().m_fTexV + vSpine.front().m_fDistance / fTile, 1e-3f);
        for (size_t i = 1; i < vSpine.size(); ++i)
            EXPECT_NEAR(vSpine[i].m_fTexV - vSpine[i - 1].m_fTexV,
                        (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance) / fTile, 1e-3f)
                << i;
    }
}
} // namespace BranchTest

namespace BranchTest
{
// The UV cell answer of a tiled branch: the patch in the cell, rows past either end of the grid read the
// row at the other end, U wraps around; a welded limb's blend patches show what the trunk shows there.
TEST(BranchUvTilingRows, CellsAnswerTheirPatchAndBlendPatchesShowTheSurfaceCell)
{
    SRowTrunk t(false);
    ASSERT_NE(t.pTrunk, nullptr);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    const std::map<int32_t, std::set<int32_t>> mapRows = RowMaterials(*t.pTrunk);
    ASSERT_GE(mapRows.size(), 3u);
    const int32_t nFirst = mapRows.begin()->first;
    const int32_t nLast = mapRows.rbegin()->first;
    // Start anchor: the base row shows 'First' (7), the others 3.
    EXPECT_EQ(CellMaterial(*t.pTrunk, nFirst, 0), 7);
    EXPECT_EQ(CellMaterial(*t.pTrunk, nLast, 0), 3);
    EXPECT_EQ(CellMaterial(*t.pTrunk, nLast + 1, 0), 7);
    EXPECT_EQ(CellMaterial(*t.pTrunk, nFirst - 1, 0), 3);
    EXPECT_EQ(CellMaterial(*t.pTrunk, nFirst, -1), 7);

    // Limbs welded low on the trunk.
    CGenerator* pLimbs = t.tree.AddBranches(t.tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    SBranchModel::SetInt(pLimbs, "UV Mapping:Tiling:Style", 1);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    size_t nBlendPatches = 0;
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
    {
        if (pLimb->m_pUvTiling == nullptr || pLimb->m_pUvTiling->m_vLevels.empty())
            continue;
        const SBranchUvTilingLevel& rEntry = pLimb->m_pUvTiling->m_vLevels[0];
        ASSERT_EQ(rEntry.m_vBlendAssignments.size(), rEntry.m_vBlendPatchSkins.size());
        for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
        {
            const CSkin& rPatch = *rEntry.m_vBlendPatchSkins[i];
            const int32_t nShown = CellMaterial(*pTrunk, rPatch.m_iTileV, rPatch.m_iTileU);
            EXPECT_EQ(rEntry.m_vBlendAssignments[i].m_nMaterial, nShown) << i;
            EXPECT_TRUE(nShown == 3 || nShown == 7) << nShown;
            ++nBlendPatches;
        }
    }
    EXPECT_GT(nBlendPatches, 0u);
}
} // namespace BranchTest

namespace BranchTest
{
// What a tiled branch answers for a UV cell before its cells exist: its own material while the record
// holds no per-level lists at all (as without a record), none once level 0 is there but holds no
// patches; a cell with a patch answers that patch's material.
TEST(BranchUvTilingRows, ACellBeforeTheCutIsTheBranchsOwnMaterial)
{
    SRowTrunk t(false);
    ASSERT_NE(t.pTrunk, nullptr);
    ASSERT_NE(t.pTrunk->m_pUvTiling, nullptr);
    ASSERT_FALSE(t.pTrunk->m_pUvTiling->m_vLevels.empty());
    const std::vector<std::unique_ptr<CSkin>>& vPatches = t.pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins;
    ASSERT_FALSE(vPatches.empty());
    const int32_t nRow = vPatches.front()->m_iTileV;
    const int32_t nColumn = vPatches.front()->m_iTileU;
    const int32_t nPatchMaterial = t.pTrunk->GetPatchSkinMaterial(*vPatches.front()).m_nMaterial;
    t.pTrunk->m_nMaterialId = 5;
    ASSERT_NE(nPatchMaterial, 5);

    enum class EState
    {
        eCut,
        eNoRecord,
        eNoLevels,
        eNoPatches
    };
    struct SCase
    {
        const char* szName;
        EState eState;
        SMaterialCandidate sExpected;
    };
    const SCase aCases[] = {
        {"cut into patches", EState::eCut, {nPatchMaterial, 1.0f, -10}},
        {"no record", EState::eNoRecord, {5, 1.0f, -10}},
        {"a record without per-level lists", EState::eNoLevels, {5, 1.0f, -10}},
        {"level 0 without patches", EState::eNoPatches, {0, 1.0f, -10}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::unique_ptr<SBranchUvTiling> pKept;
        std::vector<SBranchUvTilingLevel> vKeptLevels;
        if (c.eState == EState::eNoRecord)
            pKept = std::move(t.pTrunk->m_pUvTiling);
        else if (c.eState == EState::eNoLevels)
            vKeptLevels = std::move(t.pTrunk->m_pUvTiling->m_vLevels);
        else if (c.eState == EState::eNoPatches)
        {
            vKeptLevels = std::move(t.pTrunk->m_pUvTiling->m_vLevels);
            t.pTrunk->m_pUvTiling->m_vLevels.resize(1);
        }
        SMaterialCandidate sCell{-1, 0.0f, -1};
        t.pTrunk->GetRingRange(sCell, nRow, nColumn);
        EXPECT_EQ(sCell, c.sExpected);
        if (pKept != nullptr)
            t.pTrunk->m_pUvTiling = std::move(pKept);
        if (!vKeptLevels.empty())
            t.pTrunk->m_pUvTiling->m_vLevels = std::move(vKeptLevels);
    }
}
} // namespace BranchTest

namespace BranchTest
{
// An extension with "Automatic" V takes what its parent shows at its end as its only candidate: the
// last patch's material of a tiled parent, none when the parent holds no patch assignment yet.
TEST(BranchUvTilingRows, AnAutomaticExtensionTakesWhatItsParentShows)
{
    SRowTrunk t(false);
    SBranchModel::SetProfilePreset(t.tree.pTrunks, "Skin:Radius:Absolute", 1);
    CGenerator* pExtensions = t.tree.AddBranches(t.tree.pTrunks, 1, "Extensions");
    SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    CBranchNode* pExtension = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
        if (pNode->IsExtensionNode())
            pExtension = pNode;
    ASSERT_NE(pExtension, nullptr);
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    ASSERT_NE(pExtension->m_pUvTiling, nullptr);
    ASSERT_FALSE(pTrunk->m_pUvTiling->m_vAssignments.empty());
    pExtension->ResetUvTiling();
    ASSERT_EQ(pExtension->m_pUvTiling->m_vOther.size(), 1u);
    EXPECT_EQ(pExtension->m_pUvTiling->m_vOther[0], (SMaterialCandidate{3, 1.0f, -10}));
    EXPECT_TRUE(pExtension->m_pUvTiling->m_vFirst.empty());
    // A parent with no patch assignment shows no material (not its whole-branch default).
    pTrunk->m_pUvTiling->m_bPerPatch = false;
    pTrunk->m_pUvTiling->m_sDefault = SMaterialCandidate{7, 1.0f, -10};
    pTrunk->m_pUvTiling->m_vAssignments.clear();
    pExtension->ResetUvTiling();
    ASSERT_EQ(pExtension->m_pUvTiling->m_vOther.size(), 1u);
    EXPECT_EQ(pExtension->m_pUvTiling->m_vOther[0].m_nMaterial, 0);
}
} // namespace BranchTest

namespace BranchTest
{
// Levels above 0 replay the rows of level 0: building a further level leaves level 0's patch
// assignments as they were, also for rows laid out from the tip on a welded trunk (whose weld adds one
// more choice at level 0), and the further level shows the same material in every cell.
TEST(BranchUvTilingRows, AFurtherLevelKeepsTheLevelZeroAssignments)
{
    for (bool bWelded : {false, true})
    {
        SCOPED_TRACE(bWelded ? "welded" : "not welded");
        SRowTrunk t(true);
        SBranchModel::SetBool(t.tree.pTrunks, "Skin:Welding:Enabled", bWelded);
        t.tree.model.m_bLodEnabled = true;
        t.tree.model.m_nLodCount = 2;
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        ASSERT_EQ(pTrunk->m_pWeld != nullptr, bWelded);
        ASSERT_TRUE(pTrunk->m_pUvTiling->m_bDropFirst);
        ASSERT_GE(pTrunk->m_pUvTiling->m_vLevels.size(), 2u);
        const std::vector<SMaterialCandidate> vLevelZero = pTrunk->m_pUvTiling->m_vAssignments;
        const std::map<int32_t, std::set<int32_t>> mapRows = RowMaterials(*pTrunk);
        ASSERT_GE(mapRows.size(), 3u);

        t.tree.model.ComputeLods();

        ASSERT_EQ(pTrunk->m_vLods.size(), 1u);
        ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
        EXPECT_EQ(pTrunk->m_pUvTiling->m_vAssignments, vLevelZero);
        const SBranchUvTilingLevel& rLevelOne = pTrunk->m_pUvTiling->m_vLevels[1];
        ASSERT_FALSE(rLevelOne.m_vPatchSkins.empty());
        for (const std::unique_ptr<CSkin>& pPatch : rLevelOne.m_vPatchSkins)
        {
            const auto it = mapRows.find(pPatch->m_iTileV);
            ASSERT_NE(it, mapRows.end()) << pPatch->m_iTileV;
            EXPECT_EQ(it->second.count(pTrunk->GetPatchSkinMaterial(*pPatch).m_nMaterial), 1u)
                << pPatch->m_iTileV;
        }
    }
}

// What a branch's surface shows where an "Automatic" extension leaves it is the surface's answer for its
// own materials collection: a tiled branch its last patch (material and UV area), none when it holds no
// patch assignment, an untiled branch and an extension its own material (whole map).
TEST(BranchUvTilingRows, TheSurfaceEndMaterialIsTheSurfacesAnswerForItsCollection)
{
    SRowTrunk t(false);
    SBranchModel::SetProfilePreset(t.tree.pTrunks, "Skin:Radius:Absolute", 1);
    CGenerator* pFirst = t.tree.AddBranches(t.tree.pTrunks, 1, "Extensions");
    SBranchModel::SetInt(pFirst, "Generation:Shared:Extend parent", 1);
    SBranchModel::SetCurve(pFirst, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pFirst, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetProfilePreset(pFirst, "Skin:Radius:Absolute", 1);
    CGenerator* pSecond = t.tree.AddBranches(pFirst, 1, "Second extensions");
    SBranchModel::SetInt(pSecond, "Generation:Shared:Extend parent", 1);
    SBranchModel::SetCurve(pSecond, "Spine:Length:Absolute", 2.0f);
    SBranchModel::SetCurve(pSecond, "Spine:Length:+ % of parent", 0.0f);
    ASSERT_TRUE(t.tree.Compute());
    auto ExtensionOf = [](CGenerator* pGenerator)
    {
        for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
            if (pNode->IsExtensionNode() && pNode->m_pUvTiling != nullptr)
                return pNode;
        return static_cast<CBranchNode*>(nullptr);
    };
    CBranchNode* pTrunk = t.tree.Trunk();
    CBranchNode* pExtension = ExtensionOf(pFirst);
    CBranchNode* pOuter = ExtensionOf(pSecond);
    ASSERT_NE(pExtension, nullptr);
    ASSERT_NE(pOuter, nullptr);
    ASSERT_EQ(pOuter->GetParentNode(), pExtension);
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);

    struct SCase
    {
        const char* szName;
        CBranchNode* pSurface;
        CBranchNode* pAsking;
        // The surface's state: a tiling record (per patch or not) with these assignments, its material.
        bool bTiled;
        bool bPerPatch;
        std::vector<SMaterialCandidate> vAssignments;
        int32_t nMaterial;
        SMaterialCandidate sExpected;
    };
    const SCase aCases[] = {
        {"tiled, rows of patches",
         pTrunk,
         pExtension,
         true,
         true,
         {{3, 1.0f, -10}, {7, 0.5f, 2}},
         5,
         {7, 1.0f, 2}},
        {"tiled, one material, none assigned", pTrunk, pExtension, true, false, {}, 5, {0, 1.0f, -10}},
        {"untiled", pTrunk, pExtension, false, false, {}, 5, {5, 1.0f, -10}},
        {"an extension", pExtension, pOuter, true, false, {{7, 1.0f, 2}}, 5, {5, 1.0f, -10}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::unique_ptr<SBranchUvTiling> pKept;
        if (!c.bTiled)
            pKept = std::move(c.pSurface->m_pUvTiling);
        else
        {
            ASSERT_NE(c.pSurface->m_pUvTiling, nullptr);
            c.pSurface->m_pUvTiling->m_bPerPatch = c.bPerPatch;
            c.pSurface->m_pUvTiling->m_sDefault = SMaterialCandidate{9, 1.0f, -10};
            c.pSurface->m_pUvTiling->m_vAssignments = c.vAssignments;
        }
        c.pSurface->m_nMaterialId = c.nMaterial;
        c.pAsking->ResetUvTiling();
        ASSERT_EQ(c.pAsking->m_pUvTiling->m_vOther.size(), 1u);
        EXPECT_EQ(c.pAsking->m_pUvTiling->m_vOther[0], c.sExpected);
        EXPECT_TRUE(c.pAsking->m_pUvTiling->m_vFirst.empty());
        if (pKept != nullptr)
            c.pSurface->m_pUvTiling = std::move(pKept);
    }
}
} // namespace BranchTest

namespace BranchTest
{
// A tiled limb on a spine generator asks the stem what it shows: the limb's materials left to the parent
// (material 0) take the stem's branch material, which the stem also answers for every UV cell of its
// skin (what a blend patch shows there).
TEST(BranchUvTilingRows, TiledLimbsOnASpineGeneratorTakeTheStemsMaterial)
{
    for (int32_t nStyle : {1, 2})
    {
        SCOPED_TRACE(nStyle);
        CRowsApp app;
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Generation:Frequency", 0.0f);
        CGenerator* pStems = tree.AddGeneratorOf<CSpineNode>(tree.model.FindTreeGenerator(), "Stem");
        SBranchModel::SetCurve(pStems, "Generation:Frequency", 1.0f);
        SBranchModel::Curve(pStems, "Spine:Length")->SetVariance(0.0f);
        SBranchModel::FixSeedsFrom(pStems, 4321);
        CGenerator* pLimbs = tree.AddBranches(pStems, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.15f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetInt(pLimbs, "UV Mapping:Tiling:Style", nStyle);
        tree.model.GetAssets()->AddMaterial("Bark", 4);
        pLimbs->UpdateMaterialChoices({{"Bark", 4}});
        SetBranchMaterials(pLimbs, {0, 4}, {});
        ASSERT_TRUE(tree.Compute());
        const std::vector<CNode*>& vStems = pStems->GetNodes();
        ASSERT_EQ(vStems.size(), 1u);
        CSpineNode* pStem = static_cast<CSpineNode*>(vStems.front());
        // The stem's resolved material (its own list is left at none in this model).
        pStem->m_nBranchMaterial = 5;
        EXPECT_EQ(CellMaterial(*pStem, 0, 0), 5);
        EXPECT_EQ(CellMaterial(*pStem, -3, 7), 5);
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            SCOPED_TRACE(pLimb->m_fStartPercent);
            ASSERT_NE(pLimb->m_pUvTiling, nullptr);
            pLimb->ResetUvTiling();
            std::vector<int32_t> vMaterials;
            for (const SMaterialCandidate& rCandidate : pLimb->m_pUvTiling->m_vOther)
            {
                vMaterials.push_back(rCandidate.m_nMaterial);
                EXPECT_EQ(rCandidate.m_nUvArea, -10);
            }
            EXPECT_EQ(vMaterials, (std::vector<int32_t>{5, 4}));
        }
    }
}
} // namespace BranchTest

namespace BranchTest
{
// A shell over a welded limb copies the limb's blend skin, which lies on the trunk: its blend patches
// show the trunk's cells (not the covered limb's material), and a cell that names no material takes what
// the trunk shows for the limb's collection, the material of the shell's untiled blend skin.
TEST(BranchUvTilingRows, AShellsBlendPatchesShowTheSurfaceUnderTheCoveredBranch)
{
    SRowTrunk t(false);
    CAssets* pAssets = t.tree.model.GetAssets();
    pAssets->AddMaterial("Moss", 4);
    CGenerator* pLimbs = t.tree.AddBranches(t.tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    pLimbs->UpdateMaterialChoices({{"Bark", 3}, {"Tip", 7}, {"Dropped", 9}, {"Moss", 4}});
    SetBranchMaterials(pLimbs, {4}, {});
    CGenerator* pShells = t.tree.AddBranches(pLimbs, 1, "Shells");
    SBranchModel::SetBool(pShells, "Decorator:Enabled", true);
    SBranchModel::SetCurve(pShells, "Decorator:Position", 1.0f);
    SBranchModel::Curve(pShells, "Decorator:Position")->SetVariance(0.0f);
    SBranchModel::SetCurve(pShells, "Decorator:Scale", 1.5f);
    ASSERT_TRUE(t.tree.Compute());
    CBranchNode* pTrunk = t.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);

    size_t nShells = 0;
    for (CBranchNode* pShell : SBranchModel::Nodes(pShells))
    {
        CNode* pLimb = pShell->GetParentNode();
        ASSERT_NE(pLimb, nullptr);
        ASSERT_EQ(pLimb->GetParentNode(), pTrunk);
        if (pShell->m_sLod0.m_cSkin1.m_uiNumIndices < 3)
            continue;
        SCOPED_TRACE(static_cast<CBranchNode*>(pLimb)->m_fStartPercent);
        ASSERT_EQ(static_cast<CBranchNode*>(pLimb)->m_nMaterialId, 4);
        EXPECT_EQ(pShell->GetBlendParent(), pTrunk);
        const int32_t nUntiled = pShell->GetBlendMaterial();
        EXPECT_TRUE(nUntiled == 3 || nUntiled == 7) << nUntiled;
        pShell->m_pUvTiling = std::make_unique<SBranchUvTiling>();
        pShell->m_pUvTiling->m_vLevels.resize(1);
        pShell->m_pUvTiling->m_bPerPatch = false;
        for (bool bTrunkCells : {true, false})
        {
            SCOPED_TRACE(bTrunkCells ? "the trunk's cells" : "no trunk cells");
            std::vector<std::unique_ptr<CSkin>> vKept;
            if (!bTrunkCells)
                vKept = std::move(pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins);
            pShell->CutSkinIntoPatches(pShell->m_sLod0, 0);
            ASSERT_NE(pShell->m_pUvTiling, nullptr);
            const SBranchUvTilingLevel& rEntry = pShell->m_pUvTiling->m_vLevels[0];
            ASSERT_FALSE(rEntry.m_vBlendPatchSkins.empty());
            ASSERT_EQ(rEntry.m_vBlendAssignments.size(), rEntry.m_vBlendPatchSkins.size());
            for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
            {
                const CSkin& rPatch = *rEntry.m_vBlendPatchSkins[i];
                const int32_t nShown =
                    bTrunkCells ? CellMaterial(*pTrunk, rPatch.m_iTileV, rPatch.m_iTileU) : nUntiled;
                EXPECT_EQ(rEntry.m_vBlendAssignments[i].m_nMaterial, nShown) << i;
                EXPECT_NE(rEntry.m_vBlendAssignments[i].m_nMaterial, 4) << i;
            }
            if (!bTrunkCells)
                pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins = std::move(vKept);
        }
        ++nShells;
    }
    EXPECT_GT(nShells, 0u);
}
} // namespace BranchTest

namespace BranchTest
{
// Limbs cut into patch rows and then made decorators keep no patches: patches replace a branch's skins
// in drawing and export, so patches left over would show the old limb instead of the shell. Their
// dropped materials stay in the record.
TEST(BranchUvTilingRows, ALimbMadeADecoratorKeepsNoPatches)
{
    SRowTrunk t(false);
    CGenerator* pLimbs = t.tree.AddBranches(t.tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetInt(pLimbs, "UV Mapping:Tiling:Style", 2);
    pLimbs->UpdateMaterialChoices({{"Bark", 3}, {"Tip", 7}, {"Dropped", 9}});
    SetBranchMaterials(pLimbs, {3, 7}, {1});
    ASSERT_TRUE(t.tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pLimb : vLimbs)
    {
        ASSERT_NE(pLimb->m_pUvTiling, nullptr);
        ASSERT_FALSE(pLimb->m_pUvTiling->m_vLevels.empty());
        ASSERT_FALSE(pLimb->m_pUvTiling->m_vLevels[0].m_vPatchSkins.empty());
        pLimb->m_pUvTiling->m_vDrops.push_back(SMaterialCandidate{9, 1.0f, -10});
        pLimb->m_pUvTiling->m_vDropIndices.push_back(0);
    }

    SBranchModel::SetBool(pLimbs, "Decorator:Enabled", true);
    ASSERT_TRUE(t.tree.Compute());
    vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pLimb : vLimbs)
    {
        ASSERT_NE(pLimb->m_pUvTiling, nullptr);
        EXPECT_EQ(pLimb->m_pUvTiling->m_vDrops.size(), 1u);
        for (const SBranchUvTilingLevel& rEntry : pLimb->m_pUvTiling->m_vLevels)
        {
            EXPECT_TRUE(rEntry.m_vPatchSkins.empty());
            EXPECT_TRUE(rEntry.m_vBlendPatchSkins.empty());
        }
    }
}
} // namespace BranchTest
