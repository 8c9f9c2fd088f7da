// The stitch's rebuild after the compute: a band stitch gets its parent piece, band and child piece from
// the model's compute alone, takes exactly the triangles it replaces from the trunk and the child and gives
// them back when it no longer needs them, builds its lower levels of detail, and is the same at 1 and 8
// threads.

#include "tests/generators/stitch/StitchTestModel.h"

#include "model/graph/VertexEdits.h"

#include <omp.h>

namespace
{
bool AllLodWeightsOne(const CSkin& rSkin)
{
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        if (rSkin.m_pVertices[i].m_fLodDataW != 1.0f)
            return false;
    return true;
}

TEST(StitchRebuild, ComputeBuildsParentPieceBandAndChildPiece)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    ASSERT_TRUE(r.m_bValidPosition);
    EXPECT_FALSE(r.m_bRebuildPending);
    const SStitchLodData& rData = *r.GetLodData(0);
    for (const CSkin* pSkin : {&rData.m_cParentSkin, &rData.m_cBandSkin, &rData.m_cChildSkin})
    {
        ASSERT_GT(pSkin->m_uiNumIndices, 0u);
        EXPECT_TRUE(BranchTest::IndicesInside(*pSkin));
        EXPECT_TRUE(AllLodWeightsOne(*pSkin));
    }
    // The trunk and the child lose exactly the triangles the stitch replaces.
    const uint32_t nTrunk = DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0));
    const uint32_t nChild = DegenerateTriangles(*tree.Child()->GetSkin(0, 0));
    EXPECT_GT(nTrunk, 0u);
    EXPECT_GT(nChild, 0u);
    EXPECT_EQ(nTrunk, r.TakenTriangles(0, 0).m_vTriangles.size());
    EXPECT_EQ(nChild, r.TakenTriangles(0, 1).m_vTriangles.size());
    // The band's aspect: its height over its mean circumference.
    const float fMean = (r.m_fStitchRadius + r.m_fMinRadius) * 0.5f;
    EXPECT_NEAR(r.m_fBandAspect, (r.m_vP1 - r.m_vP0).Length() / (fMean * 2.0f * 3.14159265f), 1e-4f);
    // The level-of-detail pass and the drawing see the three pieces.
    std::vector<CSkin*> vSkins;
    r.CollectSkins(0, vSkins);
    EXPECT_EQ(vSkins.size(), 3u);
    // The trunk's surface round the stitch blends into the band.
    EXPECT_GT(r.m_aBandSkins[3].m_uiNumIndices, 0u);
    EXPECT_EQ(r.m_aBandSkins[4].m_uiNumVertices > 0, true);
    for (int32_t nMessage : {72, 73, 75, 76, 77, 78, 79, 84})
        EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, nMessage)) << nMessage;
}

// A stitch that stops building its band gives the trunk and the child their triangles back, and one that
// builds again takes no more than it replaces.
TEST(StitchRebuild, TrianglesComeBackWhenTheBandGoes)
{
    struct SCase
    {
        const char* szName;
        std::function<void(SStitchedChildModel&)> fnChange;
        bool bBand;
    };
    const SCase aCases[] = {
        {"disabled", [](SStitchedChildModel& t) { t.SetInt(t.pStitches, "Settings:Style", 3); }, false},
        {"switched off", [](SStitchedChildModel& t) { t.SetInt(t.pStitches, "Settings:Enabled", 0); }, false},
        {"built again", [](SStitchedChildModel& t) { t.SetCurve(t.pStitches, "Blend Region:Height", 0.6f); },
         true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        ASSERT_TRUE(tree.Compute());
        ASSERT_GT(DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0)), 0u);
        c.fnChange(tree);
        // Only the stitch computes again: the trunk keeps its skin as the last pass left it.
        tree.Stitch()->CNode::Invalidate();
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        const uint32_t nTrunk = DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0));
        if (c.bBand)
        {
            EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
            EXPECT_EQ(nTrunk, r.TakenTriangles(0, 0).m_vTriangles.size());
        }
        else
        {
            EXPECT_EQ(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
            EXPECT_EQ(nTrunk, 0u);
        }
    }
}

// A stitch computed again while its trunk and child keep their skins (the trunk is not computed again)
// gives their triangles back at once and takes them again in the next bone walk, no more than before; the
// trunk, cut anew, is drawn again from the next frame, and a walk that cut nothing leaves its batches be.
TEST(StitchRebuild, StitchAloneComputedAgainGivesBackAndTakesAgain)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    CNode& rTrunkNode = *tree.Trunk();
    ASSERT_NE(rTrunkNode.m_pGenerator, nullptr);
    CSkin& rTrunk = *rTrunkNode.GetSkin(0, 0);
    CSkin& rChild = *tree.Child()->GetSkin(0, 0);
    const uint32_t nTrunk = DegenerateTriangles(rTrunk);
    const uint32_t nChild = DegenerateTriangles(rChild);
    ASSERT_GT(nTrunk, 0u);
    // As a drawn frame leaves the trunk: uploaded, its batches made.
    auto Drawn = [&]
    {
        rTrunkNode.m_bGeometryUploaded = true;
        rTrunkNode.m_pGenerator->m_bBatchesDirty = false;
    };
    auto ToBeDrawnAgain = [&]
    { return !rTrunkNode.m_bGeometryUploaded && rTrunkNode.m_pGenerator->m_bBatchesDirty; };
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    Drawn();
    r.ComputeNode();
    EXPECT_EQ(DegenerateTriangles(rTrunk), 0u);
    EXPECT_EQ(DegenerateTriangles(rChild), 0u);
    EXPECT_TRUE(r.m_bRebuildPending);
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_FALSE(r.m_bRebuildPending);
    EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
    EXPECT_EQ(DegenerateTriangles(rTrunk), nTrunk);
    EXPECT_EQ(DegenerateTriangles(rChild), nChild);
    EXPECT_TRUE(ToBeDrawnAgain());
    // A walk with nothing computed since builds nothing.
    const uint32_t nBand = r.GetLodData(0)->m_cBandSkin.m_uiNumVertices;
    r.GetLodData(0)->m_cBandSkin.Reset();
    Drawn();
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_EQ(r.GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    EXPECT_GT(nBand, 0u);
    EXPECT_FALSE(ToBeDrawnAgain());
    // Nor does a stitch turned invalid keep the triangles it gave back from the view.
    r.ComputeNode();
    r.m_bValidPosition = false;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_EQ(DegenerateTriangles(rTrunk), 0u);
    EXPECT_TRUE(ToBeDrawnAgain());
    r.m_bValidPosition = true;
    r.ComputeNode();
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    ASSERT_EQ(DegenerateTriangles(rTrunk), nTrunk);
    // A rebuild on skins it already cut takes nothing twice.
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_EQ(DegenerateTriangles(rTrunk), nTrunk);
    EXPECT_EQ(r.TakenTriangles(0, 0).m_vTriangles.size(), nTrunk);
}

TEST(StitchRebuild, GivingBackOnlyToTheSameUnchangedSkin)
{
    CSkin cSkin;
    cSkin.ResizeVertices(4);
    cSkin.ResizeTriangleIndices(6);
    const uint32_t auiWhole[6] = {0, 1, 2, 1, 3, 2};
    struct SCase
    {
        const char* szName;
        std::function<void(CSkin&)> fnAfterCut;
        bool bOtherSkin;
        int32_t nRestored;
    };
    const SCase aCases[] = {
        {"unchanged", [](CSkin&) {}, false, 1},
        {"vertex count changed", [](CSkin& s) { s.ResizeVertices(5); }, false, 0},
        {"triangle no longer degenerate", [](CSkin& s) { s.m_pIndices[3] = 3; }, false, 0},
        {"another skin", [](CSkin&) {}, true, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        cSkin.ResizeVertices(4);
        std::copy(auiWhole, auiWhole + 6, cSkin.m_pIndices);
        const std::vector<uint32_t> vBefore(auiWhole, auiWhole + 6);
        std::fill(cSkin.m_pIndices + 3, cSkin.m_pIndices + 6, 0u);
        CStitchNode::STakenTriangles sTaken;
        CStitchNode::RememberTakenTriangles(sTaken, cSkin, vBefore);
        ASSERT_EQ(sTaken.m_vTriangles.size(), 1u);
        EXPECT_EQ(sTaken.m_vTriangles[0].m_uiFirstIndex, 3u);
        c.fnAfterCut(cSkin);
        CSkin cOther(cSkin);
        EXPECT_EQ(CStitchNode::GiveBackTriangles(sTaken, c.bOtherSkin ? &cOther : &cSkin), c.nRestored);
        if (c.nRestored == 1)
        {
            EXPECT_TRUE(std::equal(auiWhole, auiWhole + 6, cSkin.m_pIndices));
        }
        // Forgotten once given back (or refused).
        EXPECT_TRUE(sTaken.m_vTriangles.empty());
    }
}

TEST(StitchRebuild, WithoutAChildNothingIsBuiltAndNothingSaid)
{
    SStitchedChildModel tree;
    tree.SetCurve(tree.pChildren, "Generation:Frequency", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.Child(), nullptr);
    CStitchNode& r = *tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    EXPECT_FALSE(r.m_bValidPosition);
    EXPECT_EQ(r.GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0)), 0u);
    for (int32_t nMessage : {72, 73, 79})
        EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, nMessage)) << nMessage;
}

TEST(StitchRebuild, EveryLevelOfDetailHasItsBand)
{
    SStitchedChildModel tree;
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CStitchNode& r = *tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(r.m_bValidPosition);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 81));
    for (int32_t nLod = 0; nLod < 3; ++nLod)
    {
        SCOPED_TRACE(nLod);
        const SStitchLodData* pData = r.GetLodData(nLod);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_uFlags & 1u, 0u);
        EXPECT_FALSE(r.IsLodDegenerate(nLod));
        for (const CSkin* pSkin : {&pData->m_cParentSkin, &pData->m_cBandSkin, &pData->m_cChildSkin})
        {
            ASSERT_GT(pSkin->m_uiNumIndices, 0u);
            EXPECT_TRUE(BranchTest::IndicesInside(*pSkin));
            if (nLod > 0)
            {
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    ASSERT_EQ(pSkin->m_pVertices[i].m_vLodPosition, pSkin->m_pVertices[i].m_vPosition);
            }
        }
        // Each level's band joins that level's trunk and child: they lose what it replaces.
        EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(nLod, 0)),
                  r.TakenTriangles(nLod, 0).m_vTriangles.size());
    }
    // Levels of detail computed again take nothing more.
    tree.model.ComputeLods();
    EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(1, 0)), r.TakenTriangles(1, 0).m_vTriangles.size());
}

TEST(StitchRebuild, SameBandAtOneAndEightThreads)
{
    std::vector<EyeVec3> avBand[2];
    const int nWas = omp_get_max_threads();
    for (int k = 0; k < 2; ++k)
    {
        omp_set_num_threads(k == 0 ? 1 : 8);
        SStitchedChildModel tree;
        tree.SetCurve(tree.pStitches, "Band Region:Geometry:Segments", 3.0f);
        ASSERT_TRUE(tree.Compute());
        const CSkin& rBand = tree.Stitch()->GetLodData(0)->m_cBandSkin;
        for (uint32_t i = 0; i < rBand.m_uiNumVertices; ++i)
            avBand[k].push_back(rBand.m_pVertices[i].m_vPosition);
    }
    omp_set_num_threads(nWas);
    ASSERT_FALSE(avBand[0].empty());
    EXPECT_EQ(avBand[0], avBand[1]);
}
} // namespace

namespace
{
// Wrap and Cut stitches built by the compute: their patch of the trunk, nothing else, and the trunk loses
// exactly what the patch replaces.
TEST(StitchRebuild, WrapAndCutBuildTheirPatchOfTheTrunk)
{
    for (int32_t nStyle : {CStitchNode::eStyleWrap, CStitchNode::eStyleCut})
    {
        SCOPED_TRACE(nStyle);
        SStitchedChildModel tree;
        tree.SetInt(tree.pStitches, "Settings:Style", nStyle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        ASSERT_TRUE(r.m_bValidPosition);
        const SStitchLodData& rData = *r.GetLodData(0);
        ASSERT_GT(rData.m_cParentSkin.m_uiNumIndices, 0u);
        EXPECT_TRUE(BranchTest::IndicesInside(rData.m_cParentSkin));
        EXPECT_EQ(rData.m_cBandSkin.m_uiNumVertices, 0u);
        EXPECT_EQ(rData.m_cChildSkin.m_uiNumVertices, 0u);
        EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0)),
                  r.TakenTriangles(0, 0).m_vTriangles.size());
        EXPECT_GT(r.TakenTriangles(0, 0).m_vTriangles.size(), 0u);
        // A cut ends at the stitch's bottom plane, a wrap at its top plane.
        const SPlane& rEnd = r.m_aPlanes[nStyle == CStitchNode::eStyleCut ? 0 : 2];
        for (uint32_t i = 0; i < rData.m_cParentSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = rData.m_cParentSkin.m_pVertices[i];
            ASSERT_LE(rEnd.SignedDistance(v.m_vPosition), 1e-3f);
            ASSERT_GE(v.m_fLodDataW, 0.0f);
            ASSERT_LE(v.m_fLodDataW, 1.0f);
            // Below the bottom plane a wrap stays opaque.
            if (!r.m_aPlanes[0].IsAbove(v.m_vPosition - r.m_mFrame.GetRow(2) * (0.01f * r.m_fMinRadius)))
                ASSERT_EQ(v.m_fLodDataW, 1.0f);
        }
        std::vector<CSkin*> vSkins;
        r.CollectSkins(0, vSkins);
        EXPECT_EQ(vSkins.size(), 1u);
    }
}
} // namespace

namespace
{
// The user's vertex edits of a stitch's parent piece follow it through a rebuild; edits made for another
// vertex count are reset with message 102.
TEST(StitchRebuild, VertexEditsFollowTheParentPiece)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    // As the vertex tool starts on the stitch.
    r.EnsureVertexEditTable();
    SVertexEdits* pEdits = r.GetMeshEdits(0, 0, true);
    ASSERT_NE(pEdits, nullptr);
    // The next build binds the record to the piece.
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    const CSkin& rPiece = r.GetLodData(0)->m_cParentSkin;
    ASSERT_EQ(pEdits->m_aSelection.size(), rPiece.m_uiNumVertices);
    const EyeVec3 vBefore = rPiece.m_pVertices[0].m_vPosition;
    pEdits->m_aMoves.assign(rPiece.m_uiNumVertices, EyeVec3());
    pEdits->m_aMoves[0] = EyeVec3(0.0f, 0.0f, 0.25f);
    pEdits->m_bEdited = true;
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    EXPECT_NEAR((r.GetLodData(0)->m_cParentSkin.m_pVertices[0].m_vPosition - vBefore).Length(), 0.25f, 1e-4f);
    tree.pStitches->m_cMessages.Collect();
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 102));

    // Edits of a mesh with another vertex count.
    pEdits->m_aSelection.resize(3);
    pEdits->m_aMoves.assign(3, EyeVec3(0.1f, 0.0f, 0.0f));
    pEdits->m_uiLastCount = 0;
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, 102));
}
} // namespace

namespace
{
// A snapping stitch (a style older files carry; the style list offers it no more) finds the loop of trunk
// vertices round the opening and offers it to its child, with angles rising round it to a full turn; it
// takes nothing from the trunk.
TEST(StitchRebuild, SnappingStitchOffersTheTrunkLoop)
{
    SStitchedChildModel tree;
    tree.SetInt(tree.pStitches, "Settings:Style", CStitchNode::eStyleDisabled);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    ASSERT_FALSE(r.HasStitchSeams());
    r.SnapToParentLoop(*r.GetLodData(0), *tree.Trunk());
    ASSERT_TRUE(r.HasStitchSeams());
    std::vector<SSkinVertex> vLoop;
    r.CopyStitchData(0, vLoop);
    // The round trunk has 16 sides.
    EXPECT_EQ(vLoop.size(), 16u);
    const std::vector<float>& vAngles = r.GetLodData(0)->m_vLoopAngles;
    ASSERT_EQ(vAngles.size(), vLoop.size() + 1);
    for (size_t i = 1; i < vAngles.size(); ++i)
        EXPECT_GT(vAngles[i], vAngles[i - 1]);
    tree.pStitches->m_cMessages.Collect();
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 71));
}
} // namespace

namespace
{
// A band on existing maps is built by the compute along the stitch spine: from the trunk's cut line up to
// the ideal circle at the stitch's top, each ring's texture U running from the shift to 1 + the shift.
TEST(StitchRebuild, BandOnExistingMapsFollowsTheStitchSpine)
{
    SStitchedChildModel tree;
    tree.SetInt(tree.pStitches, "Band Region:Geometry:UV style", 1);
    EyeProperty* pShift = tree.pStitches->FindProperty("Band Region:Geometry:U shift");
    ASSERT_NE(pShift, nullptr);
    pShift->SetReal(0.25);
    tree.pStitches->EyePropertyContainer::Update();
    tree.SetCurve(tree.pStitches, "Band Region:Geometry:Segments", 2.0f);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    ASSERT_TRUE(r.m_bValidPosition);
    EXPECT_FALSE(r.m_bRebuildPending);
    const SStitchLodData& rData = *r.GetLodData(0);
    ASSERT_GT(rData.m_cBandSkin.m_uiNumIndices, 0u);
    EXPECT_TRUE(BranchTest::IndicesInside(rData.m_cBandSkin));
    // The child loop: the circle half way between the smallest and the largest ring radius at P1.
    const float fCircle = (r.m_fMinRadius + r.m_fStitchRadius) * 0.5f;
    ASSERT_GE(rData.m_vSecondLoop.size(), 3u);
    for (const SSkinVertex& v : rData.m_vSecondLoop)
        EXPECT_NEAR((v.m_vPosition - r.m_vP1).Length(), fCircle, 1e-4f);
    ASSERT_EQ(r.m_vecStitchSpine.size(), 3u);
    for (const SSpinePoint& rPoint : r.m_vecStitchSpine)
    {
        ASSERT_GT(rPoint.m_nRingCount, 1);
        EXPECT_NEAR(rData.m_cBandSkin.m_pVertices[rPoint.m_nRingStart].m_vTexCoords.x, 0.25f, 1e-6f);
        EXPECT_NEAR(
            rData.m_cBandSkin.m_pVertices[rPoint.m_nRingStart + rPoint.m_nRingCount - 1].m_vTexCoords.x,
            1.25f, 1e-6f);
    }
    // The first ring lies on the trunk's loop.
    const SSpinePoint& rFirst = r.m_vecStitchSpine.front();
    for (int32_t k = 0; k < rFirst.m_nRingCount; ++k)
        EXPECT_EQ(rData.m_cBandSkin.m_pVertices[rFirst.m_nRingStart + k].m_vPosition,
                  rData.m_vParentLoop[static_cast<size_t>(k)].m_vPosition);
    for (int32_t nMessage : {72, 77, 84})
        EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, nMessage)) << nMessage;
}
} // namespace

namespace
{
// A lower level that cannot be built (here the child has no mesh at that level) is dropped with message
// 81; the levels above it keep their band and the stitch stays valid for them.
TEST(StitchRebuild, ALevelThatCannotBeBuiltIsDroppedAlone)
{
    SStitchedChildModel tree;
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CStitchNode& r = *tree.Stitch();
    ASSERT_GT(r.GetLodData(1)->m_cBandSkin.m_uiNumIndices, 0u);
    tree.Child()->GetSkin(1, 0)->Reset();
    r.ComputeLod(1);
    r.ComputeLod(2);
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, 81));
    EXPECT_TRUE(r.m_bValidPosition);
    EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
    EXPECT_TRUE(r.IsLodDegenerate(1));
    EXPECT_TRUE(r.IsLodDegenerate(2));
    EXPECT_EQ(r.GetLodData(1)->m_cBandSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(r.GetLodData(2)->m_cBandSkin.m_uiNumVertices, 0u);
    // The trunk's level-1 mesh has its triangles back.
    EXPECT_EQ(DegenerateTriangles(*tree.Trunk()->GetSkin(1, 0)), 0u);
    std::vector<CSkin*> vDrawn;
    r.CollectGeometryBatches(0, vDrawn);
    EXPECT_EQ(vDrawn.size(), 3u);
}
} // namespace
