// The bone query of kinds without bones of their own: they ask their parent at their own start plus
// position edit, not clamped, with their own seed id, whatever position they are asked for.

#include "generators/leaf/LeafMeshNode.h"
#include "generators/leaf/LeafNode.h"
#include "tests/support/NodeTestKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// A parent that remembers where it was asked and answers a fixed bone id.
class CBoneRecordingParent : public CTestNode
{
  public:
    CBoneRecordingParent() : CTestNode(DefaultTestKindConfig()) {}
    int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId) override
    {
        m_fAskedAt = fPosition;
        m_uiAskedSeed = uiSeedId;
        ++m_nAsked;
        return 41;
    }
    float m_fAskedAt = -100.0f;
    uint32_t m_uiAskedSeed = 0;
    int m_nAsked = 0;
};
} // namespace

TEST(NodeBoneQuery, KindsWithoutBonesAskTheirParentAtTheirUnclampedStart)
{
    struct SKind
    {
        const char* m_pName;
        std::function<CNode*()> m_fnMake;
    };
    const SKind aKinds[] = {
        {"default", [] { return static_cast<CNode*>(new CTestNode(DefaultTestKindConfig())); }},
        {"leaf mesh", [] { return static_cast<CNode*>(new CLeafMeshNode); }},
        {"leaf", [] { return static_cast<CNode*>(new CLeafNode); }},
    };
    struct SCase
    {
        float m_fStart;
        float m_fEdit;
        float m_fExpected;
    };
    // Past the end, below the start, and inside: the parent is asked at start + edit as it is.
    const SCase aCases[] = {{0.9f, 0.3f, 1.2f}, {0.2f, -1.0f, -0.8f}, {0.4f, 0.25f, 0.65f}, {0.7f, 0.0f, 0.7f}};
    for (const SKind& rKind : aKinds)
        for (const SCase& c : aCases)
        {
            SCOPED_TRACE(std::string(rKind.m_pName) + " start " + std::to_string(c.m_fStart) + " edit " +
                         std::to_string(c.m_fEdit));
            CBoneRecordingParent* pParent = new CBoneRecordingParent;
            CNode* pChild = rKind.m_fnMake();
            pParent->AddChild(pChild, true);
            pChild->m_uiSeedId = 77;
            pChild->m_fAbsoluteStartPercent = c.m_fStart;
            pChild->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(c.m_fEdit);
            // The position and seed the child is asked with do not matter.
            EXPECT_EQ(pChild->FindSpinePointAt(0.5f, 3), 41);
            EXPECT_EQ(pParent->m_nAsked, 1);
            EXPECT_FLOAT_EQ(pParent->m_fAskedAt, c.m_fExpected);
            EXPECT_EQ(pParent->m_uiAskedSeed, 77u);
            pParent->DeleteSubtree(false, false); // deletes the child, then the parent
        }

    // Without a parent node the answer is the root bone 0.
    CTestNode cAlone(DefaultTestKindConfig());
    cAlone.m_fAbsoluteStartPercent = 0.5f;
    EXPECT_EQ(cAlone.FindSpinePointAt(0.5f, 0), 0);
}
