// Levels of detail of a tree of branches: every level above 0 is a resampled spine with a coarser
// skin, or empty and hidden where the model's level pass removed the branch.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <memory>

using namespace BranchTest;

namespace
{
TEST(BranchLod, LevelsGetCoarserOrAreDropped)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 6, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    // Segments and rings fall linearly over the levels; the model keeps fewer branches at each level.
    for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
        for (int32_t nRecord :
             {CBranchNode::eDynamicLodLengthSegments, CBranchNode::eDynamicLodRadialSegments})
            pGenerator->GetPropertyCurve(static_cast<uint32_t>(nRecord))->SetPreset(5);
    tree.model.m_cLodBranchesCurve.SetPreset(5);
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();

    std::vector<CBranchNode*> vNodes = SBranchModel::Nodes(pLimbs);
    vNodes.push_back(tree.Trunk());
    int nDropped = 0;
    int nCoarser = 0;
    for (CBranchNode* pNode : vNodes)
    {
        ASSERT_EQ(pNode->m_vLods.size(), 2u);
        EXPECT_TRUE(pNode->m_bValidPosition);
        for (int32_t nLod = 1; nLod <= 2; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const SNodeLodState* pState = tree.model.GetNodeLodState(pNode, nLod);
            ASSERT_NE(pState, nullptr);
            const SBranchLodData& rLevel = *pNode->GetLodRecord(nLod);
            const SBranchLodData& rFiner = *pNode->GetLodRecord(nLod - 1);
            EXPECT_EQ(pNode->IsLodDegenerate(nLod), pState->m_bRemoved);
            EXPECT_EQ(rLevel.m_cSkin1.m_uiNumVertices, 0u);
            std::vector<CSkin*> vSkins;
            pNode->CollectSkins(nLod, vSkins);
            if (pState->m_bRemoved)
            {
                ++nDropped;
                EXPECT_TRUE(rLevel.m_vSpine.empty());
                EXPECT_EQ(rLevel.m_cSkin0.m_uiNumVertices, 0u);
                EXPECT_TRUE(vSkins.empty());
                continue;
            }
            ASSERT_GE(rLevel.m_vSpine.size(), 2u);
            EXPECT_GT(rLevel.m_cSkin0.m_uiNumIndices, 0u);
            EXPECT_TRUE(IndicesInside(rLevel.m_cSkin0));
            ASSERT_EQ(vSkins.size(), 1u);
            EXPECT_EQ(vSkins.front(), &rLevel.m_cSkin0);
            if (!pNode->IsLodDegenerate(nLod - 1) && rFiner.m_cSkin0.m_uiNumVertices > 0)
            {
                EXPECT_LE(rLevel.m_cSkin0.m_uiNumVertices, rFiner.m_cSkin0.m_uiNumVertices);
                if (rLevel.m_cSkin0.m_uiNumVertices < rFiner.m_cSkin0.m_uiNumVertices)
                    ++nCoarser;
            }
            // The level starts and ends where the full spine does.
            EXPECT_LT(
                (rLevel.m_vSpine.front().m_vPosition - pNode->m_sLod0.m_vSpine.front().m_vPosition).Length(),
                1e-4f);
            EXPECT_LT(
                (rLevel.m_vSpine.back().m_vPosition - pNode->m_sLod0.m_vSpine.back().m_vPosition).Length(),
                1e-3f);
        }
    }
    // The falling curves thin the limbs out and reduce what stays.
    EXPECT_GT(nDropped, 0);
    EXPECT_GT(nCoarser, 0);

    // A new compute empties the levels with the rest of the geometry of a branch that loses its place.
    tree.Trunk()->ClearGeometry();
    EXPECT_EQ(tree.Trunk()->GetLodRecord(1)->m_cSkin0.m_uiNumVertices, 0u);
}
// Where the model drops a branch at a level, the finer level fades toward its stored targets: every
// ring vertex of the finer level morphs onto its own spine point. Where the branch stays, the finer
// level keeps its vertices in place.
TEST(BranchLod, DroppedLevelMorphsTheFinerLevelOntoItsSpine)
{
    for (float fSink : {0.0f, 0.4f})
    {
        SCOPED_TRACE(fSink);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 6, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        pLimbs->m_pSinkProperty->SetValue(fSink);
        for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
            pGenerator->GetPropertyCurve(static_cast<uint32_t>(CBranchNode::eDynamicLodRadialSegments))
                ->SetPreset(5);
        tree.model.m_cLodBranchesCurve.SetPreset(5);
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 3;
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();

        int nMorphed = 0;
        int nKept = 0;
        std::vector<CBranchNode*> vNodes = SBranchModel::Nodes(pLimbs);
        vNodes.push_back(tree.Trunk());
        for (CBranchNode* pNode : vNodes)
        {
            // Level 2 refreshes level 1's targets after level 1 refreshed level 0's: level 1's
            // targets are final, level 0's were last written by level 1.
            for (int32_t nLod = 1; nLod <= 2; ++nLod)
            {
                SCOPED_TRACE(nLod);
                const SNodeLodState* pState = tree.model.GetNodeLodState(pNode, nLod);
                ASSERT_NE(pState, nullptr);
                const SBranchLodData& rFiner = *pNode->GetLodRecord(nLod - 1);
                if ((rFiner.m_uFlags & 1u) != 0 || rFiner.m_cSkin0.m_uiNumVertices == 0)
                    continue;
                const CSkin& rSkin = rFiner.m_cSkin0;
                for (const SSpinePoint& rPoint : rFiner.m_vSpine)
                    for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
                    {
                        const uint32_t e = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                        ASSERT_LT(e, rSkin.m_uiNumVertices);
                        const SSkinVertex& rVertex = rSkin.m_pVertices[e];
                        const EyeVec3 vExpected =
                            pState->m_bRemoved ? rPoint.m_vPosition : rVertex.m_vPosition;
                        ASSERT_LT((rVertex.m_vLodPosition - vExpected).Length(), 1e-4f)
                            << "vertex " << e
                            << (pState->m_bRemoved ? " of a dropped level" : " of a kept level");
                    }
                // The branch has width: morphing onto the spine moves its vertices.
                if (pState->m_bRemoved)
                {
                    ++nMorphed;
                    EXPECT_GT(
                        (rSkin.m_pVertices[0].m_vLodPosition - rSkin.m_pVertices[0].m_vPosition).Length(),
                        1e-3f);
                }
                else
                    ++nKept;
            }
        }
        EXPECT_GT(nMorphed, 0);
        EXPECT_GT(nKept, 0);
    }
}

// The model's morph flag decides whether a level's refresh touches the finer level: with it, a dropped
// level is hidden and the finer level morphs onto its spine, a kept level is shown and the finer level
// stays in place; without it (the model's last pass over stitched children) the level is only emptied
// or rebuilt, its hidden bit and the finer level's morph targets stay as they were.
TEST(BranchLod, TheMorphFlagDecidesWhetherTheFinerLevelMorphs)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 2;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // The state the model decided for level 1; the test sets its two switches (no stitch kind here
    // hands the flag off).
    SNodeLodState* pState = const_cast<SNodeLodState*>(tree.model.GetNodeLodState(pTrunk, 1));
    ASSERT_NE(pState, nullptr);
    SBranchLodData& rLevel = *pTrunk->GetLodRecord(1);
    SBranchLodData& rFiner = *pTrunk->GetLodRecord(0);
    ASSERT_EQ(rFiner.m_uFlags & 1u, 0u);
    const EyeVec3 vMarker(0.0f, 0.0f, 50.0f);

    struct SCase
    {
        bool m_bRemoved;
        bool m_bFlag;
        // The level's hidden bit before the refresh (the opposite of what a refresh with the flag writes).
        bool m_bHiddenBefore;
        bool m_bHiddenAfter;
        // Where the finer level's ring vertices morph to: 0 the marker left there, 1 their spine point,
        // 2 their own position.
        int m_nFinerTarget;
    };
    const SCase aCases[] = {
        {true, true, false, true, 1},
        {true, false, false, false, 0},
        {false, true, true, false, 2},
        {false, false, true, true, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << "removed " << c.m_bRemoved << " flag " << c.m_bFlag);
        pState->m_bRemoved = c.m_bRemoved;
        pState->m_bFlag = c.m_bFlag;
        rLevel.m_uFlags = static_cast<uint8_t>(c.m_bHiddenBefore ? 1u : 0u);
        CSkin& rSkin = rFiner.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            rSkin.m_pVertices[i].m_vLodPosition = rSkin.m_pVertices[i].m_vPosition + vMarker;

        pTrunk->ComputeLod(1);

        EXPECT_EQ((rLevel.m_uFlags & 1u) != 0, c.m_bHiddenAfter);
        EXPECT_EQ(rLevel.m_vSpine.empty(), c.m_bRemoved);
        EXPECT_EQ(rLevel.m_cSkin0.m_uiNumVertices == 0, c.m_bRemoved);
        EXPECT_EQ(rLevel.m_cSkin1.m_uiNumVertices, 0u);
        EXPECT_TRUE(pTrunk->m_bValidPosition);
        for (const SSpinePoint& rPoint : rFiner.m_vSpine)
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const uint32_t e = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                ASSERT_LT(e, rSkin.m_uiNumVertices);
                const SSkinVertex& rVertex = rSkin.m_pVertices[e];
                const EyeVec3 vExpected = c.m_nFinerTarget == 0   ? rVertex.m_vPosition + vMarker
                                          : c.m_nFinerTarget == 1 ? rPoint.m_vPosition
                                                                  : rVertex.m_vPosition;
                ASSERT_LT((rVertex.m_vLodPosition - vExpected).Length(), 1e-4f) << "vertex " << e;
            }
    }
}
} // namespace

namespace
{
// A trunk tiled in "0-1 patches" draws its patch skins in place of its skin: they morph like the skin.
// A dropped coarser level sends every patch vertex to the target its build stored (a spine point of
// the finer level); a kept level leaves them in place; without the morph flag they keep what they had.
TEST(BranchLod, PatchSkinsOfATiledBranchMorphWithTheLevel)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", 2);
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 2;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pUvTiling, nullptr);
    ASSERT_FALSE(pTrunk->m_pUvTiling->m_vLevels.empty());
    std::vector<std::unique_ptr<CSkin>>& vPatches = pTrunk->m_pUvTiling->m_vLevels[0].m_vPatchSkins;
    ASSERT_GT(vPatches.size(), 1u);
    SNodeLodState* pState = const_cast<SNodeLodState*>(tree.model.GetNodeLodState(pTrunk, 1));
    ASSERT_NE(pState, nullptr);
    SBranchLodData& rFiner = *pTrunk->GetLodRecord(0);
    ASSERT_EQ(rFiner.m_uFlags & 1u, 0u);
    const EyeVec3 vMarker(0.0f, 0.0f, 50.0f);

    struct SCase
    {
        bool m_bRemoved;
        bool m_bFlag;
        // 0 the marker left there, 1 the stored target, 2 the vertex's own position.
        int m_nTarget;
    };
    for (const SCase& c : {SCase{true, true, 1}, SCase{true, false, 0}, SCase{false, true, 2},
                           SCase{false, false, 0}, SCase{true, true, 1}})
    {
        SCOPED_TRACE(::testing::Message() << "removed " << c.m_bRemoved << " flag " << c.m_bFlag);
        pState->m_bRemoved = c.m_bRemoved;
        pState->m_bFlag = c.m_bFlag;
        for (std::unique_ptr<CSkin>& pPatch : vPatches)
            for (uint32_t i = 0; i < pPatch->m_uiNumVertices; ++i)
                pPatch->m_pVertices[i].m_vLodPosition = pPatch->m_pVertices[i].m_vPosition + vMarker;

        pTrunk->ComputeLod(1);

        size_t nVertices = 0, nMoved = 0;
        for (const std::unique_ptr<CSkin>& pPatch : vPatches)
            for (uint32_t i = 0; i < pPatch->m_uiNumVertices; ++i)
            {
                const SSkinVertex& rVertex = pPatch->m_pVertices[i];
                const float* pStored = pPatch->m_pVertexExtras[i].m_afGeneratorData3;
                const EyeVec3 vStored(pStored[0], pStored[1], pStored[2]);
                const EyeVec3 vExpected = c.m_nTarget == 0   ? rVertex.m_vPosition + vMarker
                                          : c.m_nTarget == 1 ? vStored
                                                             : rVertex.m_vPosition;
                ASSERT_LT((rVertex.m_vLodPosition - vExpected).Length(), 1e-4f) << "vertex " << i;
                if (c.m_nTarget == 1)
                {
                    // The stored target is a point of the finer level's spine: the patch shrinks onto it.
                    float fNearest = FLT_MAX;
                    for (const SSpinePoint& rPoint : rFiner.m_vSpine)
                        fNearest = std::min(fNearest, (rPoint.m_vPosition - vStored).Length());
                    ASSERT_LT(fNearest, 1e-3f) << "vertex " << i;
                    nMoved += (vStored - rVertex.m_vPosition).Length() > 1e-3f ? 1u : 0u;
                }
                ++nVertices;
            }
        EXPECT_GT(nVertices, 0u);
        if (c.m_nTarget == 1)
        {
            EXPECT_GT(nMoved, nVertices / 2);
        }
    }
}
} // namespace
