// An extension joins the ring of the branch it continues: the parent's tip ring, or for a reversed
// extension (one that continues a root-standing trunk from its base down) the trunk's base ring. Its
// ring count, its first ring's vertices and the relief continuity all read that ring.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A trunk with a ring count of its own, continued by one extension with a different count of its own.
struct SJoinedExtension
{
    explicit SJoinedExtension(int32_t nExtend)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        SBranchModel::SetInt(tree.pTrunks, "Segments:Radial:Absolute", 9);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(pExtensions, "Segments:Radial:Absolute", 5);
        SBranchModel::SetCurve(pExtensions, "Segments:Radial: + Relative", 0.0f);
    }
    CBranchNode* Extension()
    {
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumVertices > 0)
                return pNode;
        return nullptr;
    }
    SBranchModel tree;
    CGenerator* pExtensions = nullptr;
};
} // namespace

TEST(BranchExtensionJoin, TheFirstRingIsTheRingItContinues)
{
    struct SCase
    {
        int32_t m_nExtend;
        bool m_bReversed; // continues from the trunk's base
    };
    for (const SCase& c : {SCase{1, false}, SCase{7, true}})
    {
        SCOPED_TRACE(c.m_nExtend);
        SJoinedExtension t(c.m_nExtend);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pExtension = t.Extension();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(pExtension->m_nPlacementCode == -5, c.m_bReversed);
        const std::vector<SSpinePoint>& vTrunk = pTrunk->m_sLod0.m_vSpine;
        ASSERT_FALSE(vTrunk.empty());
        if (c.m_bReversed)
        {
            ASSERT_FALSE(pTrunk->m_sLod0.m_vReversedSpine.empty());
        }
        // The continued ring: the trunk's base ring for a reversed extension, else its tip ring.
        const SSpinePoint& rJoint = c.m_bReversed ? vTrunk.front() : vTrunk.back();
        const std::vector<SSpinePoint>& vOwn = pExtension->m_sLod0.m_vSpine;
        ASSERT_FALSE(vOwn.empty());
        const SSpinePoint& rFirst = vOwn.front();
        // The ring count follows the continued ring, not the extension's own setting.
        EXPECT_EQ(rFirst.m_nRingCount, rJoint.m_nRingCount);
        EXPECT_NE(rFirst.m_nRingCount, 6);
        // Its vertices sit on that ring's vertices.
        const CSkin& rOwnSkin = pExtension->m_sLod0.m_cSkin0;
        const CSkin& rTrunkSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_LE(static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount), rOwnSkin.m_uiNumVertices);
        ASSERT_LE(static_cast<uint32_t>(rJoint.m_nRingStart + rJoint.m_nRingCount),
                  rTrunkSkin.m_uiNumVertices);
        for (int32_t i = 0; i < rFirst.m_nRingCount; ++i)
        {
            const SSkinVertex& a = rOwnSkin.m_pVertices[rFirst.m_nRingStart + i];
            const SSkinVertex& b = rTrunkSkin.m_pVertices[rJoint.m_nRingStart + i];
            EXPECT_EQ(a.m_vPosition, b.m_vPosition) << i;
            // The joint shares one frame.
            EXPECT_LT((a.m_vNormal - b.m_vNormal).Length(), 1e-5f) << i;
        }
    }
}
