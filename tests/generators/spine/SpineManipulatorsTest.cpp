// The spine's handles in node edit mode: their order, labels, edited records, rings and drag scales, the
// length handle by length style, the force arrows and the warning when the list is too short.

#include "tests/generators/spine/SpineTestSupport.h"

#include "generators/common/Manipulator.h"
#include "model/graph/ForceObject.h"
#include "support/HeadlessApp.h"

#include <cmath>

using namespace SpineTest;

namespace
{
// The records of a list of nCount manipulators, from the node's first index.
struct SSpineHandles
{
    explicit SSpineHandles(size_t nCount) : m_vRecords(nCount)
    {
        for (SManipulator& r : m_vRecords)
            m_vPointers.push_back(&r);
    }
    std::vector<SManipulator> m_vRecords;
    std::vector<SManipulator*> m_vPointers;
};
} // namespace

TEST(SpineHandles, SixHandlesAndOneArrowPerForce)
{
    struct SCase
    {
        int nLengthStyle;
        const char* szLength;
        int32_t nLengthRecord;
        float fLengthDrag;
    };
    const SCase aCases[] = {{0, "Length (absolute)", 2, 100.0f}, {1, "Length (relative)", 175, 500.0f}};
    for (const SCase& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetInt(tree.pTrunks, "Spine:Length style", c.nLengthStyle);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        CForceObject cForce(&tree.model);
        cForce.SetName("Wall");
        pNode->AddForceBinding(&cForce, true);

        std::vector<void*> vList(3, nullptr);
        pNode->AddManipulators(vList);
        ASSERT_EQ(pNode->m_nFirstManipulator, 3);
        ASSERT_EQ(vList.size(), 3u + 6u + 1u);
        SSpineHandles sHandles(vList.size());
        ASSERT_TRUE(pNode->FillManipulators(sHandles.m_vPointers.data(), static_cast<int32_t>(vList.size())));
        const std::vector<SManipulator>& r = sHandles.m_vRecords;
        struct SExpected
        {
            const char* szLabel;
            int32_t nKind;
            int32_t nRecord;
            float fInner;
            int32_t nSegments;
            float fHalfArc;
            float fDrag;
        };
        const SExpected aExpected[] = {
            {"Start angle", 4, 3, 2.8f, 39, 0.3490658f, 500.0f},
            {"Start angle", 4, 3, 2.8f, 39, 0.3490658f, 500.0f},
            {"Roll", 4, 11, 1.82f, 79, 0.6981317f, -500.0f},
            {c.szLength, 4, c.nLengthRecord, 2.95f, 9, 0.0872665f, c.fLengthDrag},
            // A trunk's parent is the root node: the position arrow drags by 30 parent lengths.
            {"Position", 5, -1, 0.0f, 0, 0.0f, pNode->GetParentNode()->GetLength() * 30.0f},
            {"Rotation", 4, -1, 0.4f, 90, 1.0995574f, -500.0f},
            {"Wall", 5, 0, 0.0f, 0, 0.0f, 10.0f},
        };
        for (size_t k = 0; k < 7; ++k)
        {
            const SManipulator& m = r[3 + k];
            const SExpected& e = aExpected[k];
            SCOPED_TRACE(e.szLabel);
            EXPECT_EQ(m.m_strName, e.szLabel);
            EXPECT_EQ(m.m_pOwner, pNode);
            EXPECT_EQ(m.m_nKind, e.nKind);
            EXPECT_EQ(m.m_nValueIndex, e.nRecord);
            EXPECT_FLOAT_EQ(m.m_fInnerRadius, e.fInner);
            EXPECT_EQ(m.m_nSegments, e.nSegments);
            EXPECT_NEAR(m.m_fEndAngle, e.fHalfArc, 1e-6f);
            EXPECT_NEAR(m.m_fStartAngle, -e.fHalfArc, 1e-6f);
            EXPECT_FLOAT_EQ(m.m_afDragScale[0], e.fDrag);
        }
        // The two start-angle arcs stand 60 degrees apart about the same first axis.
        EXPECT_NEAR(r[3].m_matFrame.GetRow(1).Dot(r[4].m_matFrame.GetRow(1)), 0.5f, 1e-4f);
        EXPECT_LT((r[3].m_matFrame.GetRow(0) - r[4].m_matFrame.GetRow(0)).Length(), 1e-5f);
        EXPECT_EQ(r[7].m_vPosition, pNode->m_vecStart);

        // A list one record short: the force arrow does not fit, with the late warning.
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(pNode->FillManipulators(sHandles.m_vPointers.data(), static_cast<int32_t>(vList.size()) - 1));
        EXPECT_NE(cOutput.Text().find("Node manipulator out of bounds [" + pNode->GetName() + ", 9]"), std::string::npos)
            << cOutput.Text();
        pNode->m_vForces.clear();
    }
}

TEST(SpineHandles, ANodeWithoutSamplesOffersNone)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    pNode->m_nFirstManipulator = 5;
    std::vector<void*> vList(2, nullptr);
    pNode->AddManipulators(vList);
    EXPECT_EQ(pNode->m_nFirstManipulator, -1);
    EXPECT_EQ(vList.size(), 2u);
}
