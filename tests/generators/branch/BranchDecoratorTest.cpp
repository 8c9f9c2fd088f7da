// The decorator shell: a copy of the parent branch's rings up to "Decorator:Position", scaled about
// the spine by "Decorator:Scale", with no geometry where the copy would be too short.

#include "tests/generators/branch/BranchTestSupport.h"

namespace BranchTest
{
namespace
{
struct SDecoratedTrunk
{
    SDecoratedTrunk(float fPosition, float fScale)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        pShells = tree.AddBranches(tree.pTrunks, 1, "Shell");
        SBranchModel::SetBool(pShells, "Decorator:Enabled", true);
        SBranchModel::SetCurve(pShells, "Decorator:Position", fPosition);
        SBranchModel::Curve(pShells, "Decorator:Position")->SetVariance(0.0f);
        SBranchModel::SetCurve(pShells, "Decorator:Scale", fScale);
        pShells->EyePropertyContainer::Update();
        EXPECT_TRUE(tree.Compute());
    }
    CBranchNode* Shell() const
    {
        const std::vector<CNode*>& vNodes = pShells->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CBranchNode*>(vNodes.front());
    }
    SBranchModel tree;
    CGenerator* pShells = nullptr;
};

TEST(BranchDecorator, ShellCopiesTheParentsRingsUpToThePosition)
{
    struct SCase
    {
        float m_fPosition;
        float m_fScale;
    };
    for (const SCase& c : {SCase{1.0f, 1.0f}, SCase{1.0f, 1.2f}, SCase{0.5f, 1.0f}, SCase{0.35f, 1.5f}})
    {
        SDecoratedTrunk t(c.m_fPosition, c.m_fScale);
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pShell = t.Shell();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pShell, nullptr) << c.m_fPosition;
        const std::vector<SSpinePoint>& vParent = pTrunk->m_sLod0.m_vSpine;
        const std::vector<SSpinePoint>& vShell = pShell->m_sLod0.m_vSpine;
        ASSERT_GE(vShell.size(), 2u) << c.m_fPosition;

        // The points up to the position, and the one after it when the last ring is interpolated.
        size_t nWithin = 0;
        while (nWithin < vParent.size() && vParent[nWithin].m_fPercent <= c.m_fPosition)
            ++nWithin;
        EXPECT_TRUE(vShell.size() == nWithin || vShell.size() == nWithin + 1) << c.m_fPosition;
        uint32_t uiRings = 0;
        for (const SSpinePoint& rPoint : vShell)
            uiRings += static_cast<uint32_t>(rPoint.m_nRingCount);
        EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumVertices, uiRings) << c.m_fPosition;
        EXPECT_TRUE(IndicesInside(pShell->m_sLod0.m_cSkin0));
        EXPECT_GT(pShell->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
        EXPECT_NEAR(vShell.back().m_fPercent, 1.0f, 1e-5f);

        // Ring 0 lies on the parent's base ring pushed out by the scale at the base.
        const SSpinePoint& rBase = vShell.front();
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            const EyeVec3 vParentVertex =
                pTrunk->m_sLod0.m_cSkin0.m_pVertices[rBase.m_nRingStart + k].m_vPosition;
            const EyeVec3 vShellVertex =
                pShell->m_sLod0.m_cSkin0.m_pVertices[rBase.m_nRingStart + k].m_vPosition;
            const float fParent = (vParentVertex - rBase.m_vPosition).Length();
            const float fShell = (vShellVertex - rBase.m_vPosition).Length();
            EXPECT_NEAR(fShell, fParent * c.m_fScale, 1e-3f * std::max(fParent, 1.0f)) << k;
        }
        EXPECT_TRUE(pShell->m_bValidPosition);
    }
}

TEST(BranchDecorator, PositionZeroGivesNoGeometry)
{
    SDecoratedTrunk t(0.0f, 1.1f);
    CBranchNode* pShell = t.Shell();
    ASSERT_NE(pShell, nullptr);
    EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_FALSE(pShell->HasSpineGeometry() && pShell->m_sLod0.m_cSkin0.m_uiNumIndices > 0);
}

// A shell's coarser level follows its parent's: hidden where the parent's level is hidden, and then its
// finer level shrinks onto its spine as the level takes over; shown where the parent's is, the finer
// level keeping its own positions.
TEST(BranchDecorator, LevelsFollowTheParentsHiddenLevel)
{
    SDecoratedTrunk t(0.8f, 1.1f);
    t.tree.model.m_bLodEnabled = true;
    t.tree.model.m_nLodCount = 2;
    ASSERT_TRUE(t.tree.Compute());
    t.tree.model.ComputeLods();
    CBranchNode* pTrunk = t.tree.Trunk();
    CBranchNode* pShell = t.Shell();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pShell, nullptr);
    SBranchLodData& rLevel = *pShell->GetLodRecord(1);
    SBranchLodData& rFiner = *pShell->GetLodRecord(0);
    CSkin& rSkin = rFiner.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const EyeVec3 vMarker(0.0f, 0.0f, 50.0f);
    for (bool bParentHidden : {true, false, true})
    {
        SCOPED_TRACE(bParentHidden);
        SBranchLodData& rParentLevel = *pTrunk->GetLodRecord(1);
        rParentLevel.m_uFlags =
            static_cast<uint8_t>((rParentLevel.m_uFlags & ~1u) | (bParentHidden ? 1u : 0u));
        rLevel.m_uFlags = static_cast<uint8_t>(bParentHidden ? 0u : 1u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            rSkin.m_pVertices[i].m_vLodPosition = rSkin.m_pVertices[i].m_vPosition + vMarker;

        pShell->ComputeLod(1);

        EXPECT_EQ((rLevel.m_uFlags & 1u) != 0, bParentHidden);
        EXPECT_EQ(pShell->IsLodDegenerate(1), bParentHidden);
        size_t nChecked = 0;
        for (const SSpinePoint& rPoint : rFiner.m_vSpine)
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const uint32_t e = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                ASSERT_LT(e, rSkin.m_uiNumVertices);
                const SSkinVertex& rVertex = rSkin.m_pVertices[e];
                const EyeVec3 vExpected = bParentHidden ? rPoint.m_vPosition : rVertex.m_vPosition;
                ASSERT_LT((rVertex.m_vLodPosition - vExpected).Length(), 1e-4f) << "vertex " << e;
                ++nChecked;
            }
        EXPECT_GT(nChecked, 0u);
    }
}
} // namespace
} // namespace BranchTest
