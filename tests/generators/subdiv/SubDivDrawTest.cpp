// What a subdivision branch draws besides its skins: the placement range of a child generator along its
// ring samples (nothing for an empty range, markers fading from the marked place, the path from the
// node's start to the child) and the cage of a detached node, shown only when it is detached.

#include "generators/subdiv/SubDivNode.h"
#include "support/StandInApp.h"
#include "tests/generators/subdiv/SubDivTestSupport.h"

namespace
{
using SubDivTest::SCagedSubDivs;

// The edit mode and the held keys the overlays ask about.
class CDrawApp : public CStandInApp
{
  public:
    int GetEditMode() override { return m_nEditMode; }
    bool IsKeyDown(char cKey) override { return cKey == ' ' && m_bSpace; }
    int m_nEditMode = 0;
    bool m_bSpace = false;
};

struct SDrawTree : SCagedSubDivs
{
    SDrawTree()
    {
        Straighten(pTrunks, 10.0f, 1.0f, 5);
        SetInt(pCages, "Subdivision:Level", 1);
    }
};

TEST(SubDivDraw, PlacementRangeMarkersAndPathFollowTheRingSamples)
{
    SDrawTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Node(tree.pTrunks);
    const std::vector<SSpinePoint>& v = pTrunk->m_sRings.m_vSamples;
    ASSERT_EQ(v.size(), 6u);

    std::vector<std::pair<EyeVec3, float>> vMarkers;
    std::vector<EyeVec3> vPath;
    pTrunk->GetPlacementRangeMarkers(0.3f, 0.3f, 0.5f, 0.2f, 1.0f, vMarkers);
    pTrunk->GetPlacementRangePath(0.3f, 0.3f, 0.5f, nullptr, vPath);
    EXPECT_TRUE(vMarkers.empty() && vPath.empty()) << "an empty range draws nothing";

    // Range 0.2 .. 0.8, marked in its middle: markers around 0.5, the largest there, all on the spine.
    pTrunk->GetPlacementRangeMarkers(0.2f, 0.8f, 0.5f, 0.3f, 1.0f, vMarkers);
    ASSERT_GE(vMarkers.size(), 3u);
    const EyeVec3 vMiddle = v.front().m_vPosition + (v.back().m_vPosition - v.front().m_vPosition) * 0.5f;
    EXPECT_NEAR((vMarkers.front().first - vMiddle).Length(), 0.0f, 1e-3f);
    for (const auto& [vPoint, fScale] : vMarkers)
    {
        EXPECT_LE(fScale, vMarkers.front().second + 1e-6f);
        EXPECT_GT(fScale, 0.0f);
        const EyeVec3 d = vPoint - v.front().m_vPosition;
        EXPECT_NEAR(d.Cross((v.back().m_vPosition - v.front().m_vPosition).Normalized()).Length(), 0.0f,
                    1e-3f);
    }

    // The path: the node's start, every sample below the marked place, then the last sample (no child).
    pTrunk->GetPlacementRangePath(0.0f, 1.0f, 0.5f, nullptr, vPath);
    ASSERT_EQ(vPath.size(), 1u + 3u + 1u);
    EXPECT_NEAR((vPath.front() - pTrunk->m_vecStart).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((vPath[3] - v[2].m_vPosition).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((vPath.back() - v.back().m_vPosition).Length(), 0.0f, 1e-5f);
}

TEST(SubDivDraw, TheCageOfADetachedNodeShowsWithItsFlagWhenSelectedEditedOrSpaceHeld)
{
    CDrawApp cApp;
    SDrawTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Node(tree.pTrunks);
    const uint32_t uiFlag = CSubDivNode::c_uiDrawFlagDetachedCages;
    struct SCase
    {
        bool bDetached;
        uint32_t uiFlags;
        bool bSelected;
        int nEditMode;
        bool bSpace;
        bool bShown;
    };
    const SCase aCases[] = {
        {false, uiFlag, true, 1, true, false},  {true, 0u, true, 1, true, false},
        {true, uiFlag, false, 0, false, false}, {true, uiFlag, true, 0, false, true},
        {true, uiFlag, false, 1, false, true},  {true, uiFlag, false, 0, true, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.bDetached << c.uiFlags << c.bSelected << c.nEditMode << c.bSpace);
        pTrunk->m_bAttachmentRefused = c.bDetached;
        tree.pTrunks->SetSelected(false);
        pTrunk->SetSelected(c.bSelected);
        cApp.m_nEditMode = c.nEditMode;
        cApp.m_bSpace = c.bSpace;
        EXPECT_EQ(pTrunk->ShowsDetachedCage(c.uiFlags), c.bShown);
    }
}

// The pick pass fills a detached node's cage faces, four corners a face, so the cage can be clicked; an
// attached, hidden or deleted node sends nothing.
TEST(SubDivDraw, ADetachedNodesCageIsPickable)
{
    SDrawTree tree;
    ASSERT_TRUE(tree.Compute());
    CSubDivNode* pTrunk = tree.Node(tree.pTrunks);
    ASSERT_FALSE(pTrunk->m_sCage.m_vFaces.empty());
    struct SCase
    {
        bool bDetached;
        bool bHidden;
        bool bDeleted;
        bool bPickable;
    };
    const SCase aCases[] = {{true, false, false, true},
                            {false, false, false, false},
                            {true, true, false, false},
                            {true, false, true, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bDetached << c.bHidden << c.bDeleted);
        pTrunk->m_bAttachmentRefused = c.bDetached;
        pTrunk->SetHidden(c.bHidden);
        pTrunk->m_bDeleted = c.bDeleted;
        std::vector<EyeVec3> vCorners;
        pTrunk->GetPickQuadCorners(vCorners);
        if (!c.bPickable)
        {
            EXPECT_TRUE(vCorners.empty());
            continue;
        }
        ASSERT_EQ(vCorners.size(), 4u * pTrunk->m_sCage.m_vFaces.size());
        for (size_t i = 0; i < vCorners.size(); ++i)
            EXPECT_NEAR(
                (vCorners[i] - pTrunk->m_sCage.m_vFaces[i / 4].m_aCorners[i % 4].m_vPosition).Length(), 0.0f,
                1e-6f);
    }
    pTrunk->SetHidden(false);
    pTrunk->m_bDeleted = false;
}
} // namespace
