// The messages of a stitch's mesh build, each from a model whose compute provokes it: a parent cut or a
// bake patch top that closes no loop, a bake child whose texture wraps more than once round it, and a band
// that had to stand in for a child it could not reach. Each next to the same model without the fault,
// which stays quiet.

#include "tests/generators/stitch/StitchMeshTestModel.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "model/graph/VertexEdits.h"

namespace
{
// A tube of 128 sides with slits through the height of a band or a bake stitch: the ring's rays pass
// between them, but two slits break the cut round the tube (the band's parent cut, the bake patch's top)
// where no tolerance and no single bridge closes it. The stitch builds nothing, says why and leaves the
// tube (and a band's child) whole; one slit is crossed once and the loop still closes.
TEST(StitchMessages, ACutBrokenInTwoClosesNoLoop)
{
    const struct
    {
        int32_t nStyle;
        std::vector<int32_t> vMessages;
    } aStyles[] = {
        // The child's side is not searched on an invalid band stitch: it is reported too.
        {CStitchNode::eStyleBand, {72, 73}},
        {CStitchNode::eStyleBake, {74}},
    };
    const struct
    {
        const char* szName;
        std::vector<int> vOpenColumns;
        bool bBroken;
    } aCases[] = {
        {"whole tube", {}, false},
        {"one slit", {29}, false},
        {"two slits", {29, 95}, true},
    };
    for (const auto& rStyle : aStyles)
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(std::string(c.szName) + ", style " + std::to_string(rStyle.nStyle));
            const bool bBand = rStyle.nStyle == CStitchNode::eStyleBand;
            SStitchedMeshTree tree(rStyle.nStyle, 128, c.vOpenColumns);
            ASSERT_TRUE(tree.Compute());
            PlaceStitch(tree);
            ASSERT_TRUE(tree.model.ComputeModel());
            CStitchNode& r = tree.Stitch();
            // The ring fits in every case: only the cut tells them apart.
            ASSERT_EQ(r.m_nRingMisses, 0);
            EXPECT_FALSE(MessageAfterCollect(tree.pStitches, &r, 70));
            for (int32_t nMessage : rStyle.vMessages)
                EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, nMessage), c.bBroken) << nMessage;
            EXPECT_EQ(r.m_bValidPosition, !c.bBroken);
            const SStitchLodData& rData = *r.GetLodData(0);
            if (c.bBroken)
            {
                EXPECT_EQ(DegenerateTriangles(*tree.Mesh().GetSkin(0, 0)), 0u);
                if (bBand)
                {
                    EXPECT_EQ(rData.m_cBandSkin.m_uiNumVertices, 0u);
                    EXPECT_EQ(DegenerateTriangles(*tree.Child()->GetSkin(0, 0)), 0u);
                }
                else
                {
                    EXPECT_TRUE(rData.m_vStitchLoop.empty());
                    EXPECT_EQ(r.m_aBakeSkins[0].m_uiNumIndices, 0u);
                }
            }
            else if (bBand)
            {
                EXPECT_GT(rData.m_vParentLoop.size(), 2u);
                EXPECT_GT(rData.m_cBandSkin.m_uiNumIndices, 0u);
            }
            else
            {
                EXPECT_GT(rData.m_vStitchLoop.size(), 2u);
                EXPECT_GT(r.m_aBakeSkins[0].m_uiNumIndices, 0u);
            }
        }
}

// A bake stitch's child whose texture goes round it more than once cannot be projected faithfully: the
// stitch says so and projects it all the same.
TEST(StitchMessages, ABakeChildWrappedMoreThanOnceIsReported)
{
    const struct
    {
        float fTiles;
        bool bReported;
    } aCases[] = {{1.0f, false}, {2.0f, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fTiles);
        SStitchedMeshTree tree(CStitchNode::eStyleBake);
        tree.SetCurve(tree.pChildren, "UV Mapping:U:Absolute", c.fTiles);
        tree.SetCurve(tree.pChildren, "UV Mapping:U:+ Relative", 0.0f);
        ASSERT_TRUE(tree.Compute());
        PlaceStitch(tree);
        ASSERT_TRUE(tree.model.ComputeModel());
        CStitchNode& r = tree.Stitch();
        EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, 80), c.bReported);
        EXPECT_TRUE(r.m_bValidPosition);
        EXPECT_GT(r.m_aBakeSkins[0].m_uiNumIndices, 0u);
    }
}

// A child leaving so steeply that its base stands above the stitch's top leaves some band rays without a
// child to meet: the child's loop stands in for it there, the band is built, and the rebuild pass warns
// that the stitch might have problems, with the rays it could not cast as hints.
TEST(StitchMessages, ABandThatStoodInForItsChildWarns)
{
    const struct
    {
        const char* szName;
        float fStartAngle;
        bool bWarned;
    } aCases[] = {{"along the axis", 0.5f, false}, {"steep", 0.2f, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        tree.SetCurve(tree.pChildren, "Spine:Orientation:Start angle", c.fStartAngle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, 84), c.bWarned);
        EXPECT_FALSE(MessageAfterCollect(tree.pStitches, &r, 78));
        EXPECT_TRUE(r.m_bValidPosition);
        EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
        EXPECT_EQ(r.m_vecHintPoints.empty(), !c.bWarned);
        EXPECT_EQ(r.m_vecHintPoints.size() % 2, 0u);
    }
}

// Edits made for another vertex count are reset with message 102, whether they moved vertices or only
// turned their normals.
TEST(StitchMessages, LostVertexEditsAreReported)
{
    const struct
    {
        const char* szName;
        bool bMoves;
        bool bRotations;
        bool bReported;
    } aCases[] = {
        {"no edits", false, false, false},
        {"moves", true, false, true},
        {"rotations only", false, true, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        r.EnsureVertexEditTable();
        SVertexEdits* pEdits = r.GetMeshEdits(0, 0, true);
        ASSERT_NE(pEdits, nullptr);
        // Three vertices' worth of edits: not the parent piece's count.
        pEdits->m_aSelection.resize(3);
        if (c.bMoves)
            pEdits->m_aMoves.assign(3, EyeVec3(0.1f, 0.0f, 0.0f));
        if (c.bRotations)
        {
            EyeMatrix3 M;
            M.RotateAxisAngle({EyeVec3(0.0f, 0.0f, 1.0f), 20.0f});
            pEdits->m_aRotations.assign(3, M);
        }
        pEdits->m_uiLastCount = 0;
        tree.pStitches->m_cMessages.Collect();
        r.m_bRebuildPending = true;
        r.PropagateGrowthStep(nullptr, 0.0f, false);
        EXPECT_EQ(MessageAfterCollect(tree.pStitches, &r, 102), c.bReported);
        // The record now fits the piece.
        EXPECT_EQ(pEdits->m_aSelection.size(), r.GetLodData(0)->m_cParentSkin.m_uiNumVertices);
    }
}
} // namespace
