// What a spine hands over besides its geometry: the bone records of a level, the copy of material rows
// and texture-coordinate settings between two generators, and the placement-range highlight along the
// spine (the path to a child and the swept markers).

#include "tests/generators/spine/SpineTestSupport.h"

#include "eye/EyeMultiProperty.h"

#include <cmath>

using namespace SpineTest;

// Runs small computed spine models and plain property containers through the calls by which a
// spine node passes data on. The node's results are compared with its own level, part and point
// data instead of fixed figures, so most tests need Compute to succeed first. The transfer tests
// work on properties alone and go through one helper, which calls a node that belongs to no
// generator. Output lists are handed in by the caller, and several checks depend on whether a call
// appends to such a list or replaces it.
TEST(SpineOverlay, BonesOfALevelAreCopiedInPartOrder)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_FALSE(pNode->m_vLods.empty());
    const std::vector<SBone>& vOwn = pNode->m_vLods[0]->m_apParts[0]->m_vBones;
    ASSERT_FALSE(vOwn.empty());
    std::vector<SBone> vBones(1);
    // The id marks an entry that was there before the call. If the list were cleared or written
    // from index 0, this value would be gone.
    vBones[0].m_nId = -7;
    static_cast<CNode*>(pNode)->CollectBones(0, vBones);
    ASSERT_EQ(vBones.size(), 1u + vOwn.size()) << "appended after what the list held";
    EXPECT_EQ(vBones[0].m_nId, -7);
    for (size_t i = 0; i < vOwn.size(); ++i)
    {
        EXPECT_EQ(vBones[1 + i].m_nId, vOwn[i].m_nId) << i;
        EXPECT_EQ(vBones[1 + i].m_vEnd, vOwn[i].m_vEnd) << i;
    }
    // No level 1 and a hidden node give nothing.
    vBones.clear();
    pNode->CollectBones(1, vBones);
    // A negative level has to be turned away like one past the end, before it is used as an index.
    pNode->CollectBones(-1, vBones);
    EXPECT_TRUE(vBones.empty());
    // Level 0 gave bones above, so an empty list after this can only come from the hidden flag.
    pNode->SetHidden(true);
    pNode->CollectBones(0, vBones);
    EXPECT_TRUE(vBones.empty());
}

namespace
{
// The spine's copy of material settings, asked through the node slot of a kind instance.
void SpineOverlayTransfer(EyePropertyContainer* pSource, EyePropertyContainer* pTarget, bool bWithTexCoords)
{
    // The instance serves only to reach the method. Both containers come in as arguments, so the
    // outcome rests on their properties and not on a computed node.
    const CSpineNode cKind;
    const CNode& rNode = cKind;
    rNode.DescribeMaterialGroups(pSource, pTarget, bWithTexCoords);
}

// An object with the three geometry switches and material tables (material and weight columns).
class CSpineOverlayRows : public EyePropertyContainer
{
  public:
    // Each material cell gets nBase + 10 * table + row, so a copied value tells which table and
    // row it came from. With base 100, row 1 of the frond table (index 2) holds 100 + 20 + 1 =
    // 121.
    CSpineOverlayRows(const bool abOn[3], size_t nRows, int32_t nBase)
    {
        SetName("Rows");
        const char* aszSwitches[3] = {"Geometry Types:Branch", "Geometry Types:Cap", "Geometry Types:Frond"};
        const char* aszTables[3] = {"Materials:Branch", "Materials:Cap", "Materials:Frond"};
        for (int k = 0; k < 3; ++k)
        {
            CreateProperty(aszSwitches[k], EyeProperty::eInteger, true)->SetInt(abOn[k] ? 1 : 0);
            // Column 0 is the material and column 1 the weight, which is the order GetChild(row,
            // column) uses below. Weights are left as AddRow makes them.
            apTables[k] = CreateMultiProperty(aszTables[k], {":%d:Material", ":%d:Weight"},
                                              {EyeProperty::eInteger, EyeProperty::eReal}, true);
            for (size_t i = 0; i < nRows; ++i)
            {
                apTables[k]->AddRow();
                apTables[k]->GetChild(static_cast<int>(i), 0)->SetInt(nBase + 10 * k + static_cast<int32_t>(i));
            }
        }
    }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "SpineOverlayRows"; }
    // Same order as abOn and the name arrays: branch, cap, frond.
    EyeMultiProperty* apTables[3] = {nullptr, nullptr, nullptr};
};
} // namespace

TEST(SpineOverlay, MaterialRowsGoToEmptyListsOfTypesThatAreOn)
{
    // Caps are off here, yet the source's cap table still gets two rows. An empty cap table in the
    // target is therefore due to the switch and not to a lack of rows to copy.
    const bool abSource[3] = {true, false, true};
    // With every switch off in the target, the branch rows that still arrive show that the
    // source's switches decide.
    const bool abAny[3] = {false, false, false};
    CSpineOverlayRows cSource(abSource, 2, 100);
    CSpineOverlayRows cTarget(abAny, 0, 0);
    // A target list that already has rows keeps them.
    cTarget.apTables[2]->AddRow();
    cTarget.apTables[2]->GetChild(0, 0)->SetInt(99);
    SpineOverlayTransfer(&cSource, &cTarget, false);
    ASSERT_EQ(cTarget.apTables[0]->GetRowCount(), 2u);
    EXPECT_EQ(cTarget.apTables[0]->GetChild(0, 0)->GetInt(), 100);
    EXPECT_EQ(cTarget.apTables[0]->GetChild(1, 0)->GetInt(), 101);
    EXPECT_EQ(cTarget.apTables[1]->GetRowCount(), 0u) << "caps are off in the source";
    ASSERT_EQ(cTarget.apTables[2]->GetRowCount(), 1u);
    EXPECT_EQ(cTarget.apTables[2]->GetChild(0, 0)->GetInt(), 99);
    // Into an emptied frond list the frond rows go as well.
    cTarget.apTables[2]->RemoveRow(0);
    SpineOverlayTransfer(&cSource, &cTarget, false);
    ASSERT_EQ(cTarget.apTables[2]->GetRowCount(), 2u);
    // 100 + 10 * 2 + 1: frond table, second row.
    EXPECT_EQ(cTarget.apTables[2]->GetChild(1, 0)->GetInt(), 121);
}

TEST(SpineOverlay, TextureSettingsFollowTheSourcesBaseStyle)
{
    SSpineModel tree;
    CGenerator* pTarget = tree.AddSpines(tree.pTrunks, 1, "Target");
    CGenerator* pSource = tree.pTrunks;
    struct SStyleCase
    {
        int nStyle;
        bool bU;
        bool bV;
        int nTargetStyle;
    };
    // "Absolute" (3) copies neither tile and leaves the target's style.
    const SStyleCase aCases[] = {{0, true, true, 0}, {1, true, false, 1}, {2, false, true, 2}, {3, false, false, 1}};
    for (const SStyleCase& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        SSpineModel::SetInt(pSource, "Texture Coordinates:Base:Style", c.nStyle);
        SSpineModel::SetCurve(pSource, "Texture Coordinates:Base:U tile", 3.0f);
        SSpineModel::SetCurve(pSource, "Texture Coordinates:Base:V tile", 4.0f);
        SSpineModel::SetCurve(pSource, "Texture Coordinates:Detail:U tile", 6.0f);
        // The target is put back to style 1 and tiles of 1 before every transfer. A value left
        // from the previous case would otherwise pass for a copied one, and style 3 expects
        // exactly this 1 to survive.
        SSpineModel::SetInt(pTarget, "Texture Coordinates:Base:Style", 1);
        SSpineModel::SetCurve(pTarget, "Texture Coordinates:Base:U tile", 1.0f);
        SSpineModel::SetCurve(pTarget, "Texture Coordinates:Base:V tile", 1.0f);
        SSpineModel::SetCurve(pTarget, "Texture Coordinates:Detail:U tile", 1.0f);
        SpineOverlayTransfer(pSource, pTarget, true);
        EXPECT_EQ(pTarget->FindProperty("Texture Coordinates:Base:Style")->GetInt(), c.nTargetStyle);
        EXPECT_EQ(SSpineModel::Curve(pTarget, "Texture Coordinates:Base:U tile")->m_fValue, c.bU ? 3.0f : 1.0f);
        EXPECT_EQ(SSpineModel::Curve(pTarget, "Texture Coordinates:Base:V tile")->m_fValue, c.bV ? 4.0f : 1.0f);
        // The detail layer's tile is expected in every case: the base style restricts only the
        // base tiles.
        EXPECT_EQ(SSpineModel::Curve(pTarget, "Texture Coordinates:Detail:U tile")->m_fValue, 6.0f);
    }
    // Without the flag no texture setting moves.
    SSpineModel::SetCurve(pTarget, "Texture Coordinates:Detail:U tile", 2.0f);
    SpineOverlayTransfer(pSource, pTarget, false);
    EXPECT_EQ(SSpineModel::Curve(pTarget, "Texture Coordinates:Detail:U tile")->m_fValue, 2.0f);
}

TEST(SpineOverlay, ThePlacementPathRunsFromTheStartToThePositionAndTheChild)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    CNode* pChild = vLimbs.front();
    // A reference into the node's own part. It stays valid because nothing recomputes the tree in
    // this test.
    const std::vector<SSpinePoint>& vPoints = pNode->m_vLods[0]->m_apParts[0]->m_vPoints;
    struct SCase
    {
        float fStart;
        float fEnd;
        float fPosition;
    };
    for (const SCase& c : {SCase{0.0f, 1.0f, 0.5f}, SCase{0.2f, 0.6f, 0.5f}, SCase{0.0f, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.fStart << ".." << c.fEnd << " at " << c.fPosition);
        std::vector<std::vector<EyeVec3>> vPaths;
        pNode->GetPlacementRangePaths(c.fStart, c.fEnd, c.fPosition, pChild, vPaths);
        ASSERT_EQ(vPaths.size(), 1u);
        // The position is relative to the range, not to the spine. For the range 0.2 .. 0.6 and
        // position 0.5 this is 0.2 + 0.4 * 0.5 = 0.4 of the spine.
        const float o = c.fStart + (c.fEnd - c.fStart) * c.fPosition;
        size_t nBelow = 0;
        for (const SSpinePoint& rPoint : vPoints)
            nBelow += rPoint.m_fPercent < o ? 1u : 0u;
        // The path goes on to the child only if some spine point lies at or past the position. The
        // comparison above is strict, so a point exactly at the position is not counted and the
        // child's start takes its place.
        const bool bToChild = nBelow < vPoints.size();
        // One entry for the start, one for each point below the position, and one for the child if
        // it is reached.
        ASSERT_EQ(vPaths[0].size(), 1u + nBelow + (bToChild ? 1u : 0u));
        EXPECT_EQ(vPaths[0].front(), pNode->GetStartPosition());
        if (bToChild)
        {
            EXPECT_EQ(vPaths[0].back(), pChild->GetStartPosition());
        }
    }
    // An empty range draws nothing.
    std::vector<std::vector<EyeVec3>> vPaths;
    pNode->GetPlacementRangePaths(0.4f, 0.4f, 0.5f, pChild, vPaths);
    EXPECT_TRUE(vPaths.empty());
}

TEST(SpineOverlay, SweptMarkersShrinkWithTheFalloffAndStopAtZero)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_GT(pNode->m_fGeometryLength, 0.0f);
    // With a radius of zero, full size and empty would be the same number and the count of zeros
    // below would say nothing.
    ASSERT_GT(pNode->m_fBaseRadius, 0.0f);
    std::vector<std::pair<EyeVec3, float>> vMarkers;
    // Hardness 1 gives an exponent of 0: every marker inside the falloff has full size.
    pNode->GetPlacementRangeMarkers(0.0f, 1.0f, 0.5f, 0.2f, 1.0f, vMarkers);
    ASSERT_FALSE(vMarkers.empty());
    const float fFull = 0.5f * pNode->m_fBaseRadius;
    size_t nZero = 0;
    for (const std::pair<EyeVec3, float>& rMarker : vMarkers)
    {
        EXPECT_TRUE(std::fabs(rMarker.second - fFull) < 1e-5f || rMarker.second == 0.0f) << rMarker.second;
        nZero += rMarker.second == 0.0f ? 1u : 0u;
    }
    // Each direction ends with its first empty marker.
    EXPECT_EQ(nZero, 2u);
    // The first marker sits at the range's position.
    EyeVec3 vCentre;
    // The range is 0 .. 1, so position 0.5 is also 0.5 along the spine and can be passed on
    // unchanged.
    ASSERT_TRUE(pNode->FindPlacementPoint(0, 0.5f, vCentre));
    EXPECT_LT((vMarkers.front().first - vCentre).Length(), 1e-5f);
    EXPECT_NEAR(vMarkers.front().second, fFull, 1e-5f);

    // A softer edge: markers shrink away from the position.
    pNode->GetPlacementRangeMarkers(0.0f, 1.0f, 0.5f, 0.5f, 0.0f, vMarkers);
    // The list still held the first call's markers when it was passed in. Reading index 0 as the
    // new centre marker needs the call to replace them.
    ASSERT_GE(vMarkers.size(), 3u);
    EXPECT_GT(vMarkers[0].second, vMarkers[1].second);
    EXPECT_GE(vMarkers[1].second, vMarkers[2].second);
}

TEST(SpineOverlay, ARejectedNodeHandsOverNoSkinsOrBones)
{
    SSpineModel tree;
    // Bones are asked for explicitly so that the accepted pass has a count above zero to compare
    // with.
    SSpineModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    // The accepted pass comes first and proves that there are skins and bones to hold back.
    // Without it, a node that never had them would satisfy the rejected pass.
    for (const bool bRejected : {false, true})
    {
        SCOPED_TRACE(bRejected);
        pNode->SetRejected(bRejected);
        std::vector<CSkin*> vSkins;
        pNode->CollectSkins(0, vSkins);
        EXPECT_EQ(vSkins.empty(), bRejected);
        EXPECT_EQ(pNode->GetBoneCount(0) == 0, bRejected);
    }
}
