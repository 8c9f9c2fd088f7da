// What a spine generator's settings decide about its rows and its icon: the count style and range of
// a node's own segment and bone curves, and the icon the shared template binds for its generator.

#include "tests/generators/spine/SpineTestSupport.h"

#include "model/graph/NodeKindSupport.h"

#include <cfloat>

using namespace SpineTest;

namespace
{
const CSplineProperty* NodeRowCurve(CSpineNode* pNode, const char* szName)
{
    EyeProperty* pProperty = pNode->FindProperty(szName);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return nullptr;
    return static_cast<const CSplineProperty*>(pProperty);
}
} // namespace

TEST(SpineNodeRows, NodeCurvesTakeTheCountStyleAndRangeOfTheSegmentStyle)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    pNode->RefreshNodeProperties();
    ASSERT_TRUE(pNode->m_bHasNodeProperties);
    const struct
    {
        int32_t nStyle;
        bool bLengthCount;
        float fLengthMin;
        bool bRadialCount;
        float fRadialMin;
    } aCases[] = {{0, false, 0.0f, false, 0.0f},
                  {1, false, 0.0f, true, 1.0f},
                  {2, true, 1.0f, false, 0.0f},
                  {3, true, 1.0f, true, 1.0f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        // Switch away first so that every case is a change.
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", (c.nStyle + 1) % 4);
        ASSERT_TRUE(tree.Compute());
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        const CSplineProperty* pLength = NodeRowCurve(pNode, "Segments:Length");
        ASSERT_NE(pLength, nullptr);
        EXPECT_EQ(static_cast<bool>(pLength->m_bIntegerValued), c.bLengthCount);
        EXPECT_EQ(pLength->m_fValueMin, c.fLengthMin);
        EXPECT_EQ(pLength->m_fValueMax, FLT_MAX);
        const CSplineProperty* pRadial = NodeRowCurve(pNode, "Segments:Radial");
        ASSERT_NE(pRadial, nullptr);
        EXPECT_EQ(static_cast<bool>(pRadial->m_bIntegerValued), c.bRadialCount);
        EXPECT_EQ(pRadial->m_fValueMin, c.fRadialMin);
        EXPECT_EQ(pRadial->m_fValueMax, FLT_MAX);
    }
    // The bone count: a count from 0 unless the bone style is relative, with no upper limit either way.
    const struct
    {
        int32_t nBoneStyle;
        bool bCount;
    } aBoneCases[] = {{1, false}, {0, true}};
    for (const auto& c : aBoneCases)
    {
        SCOPED_TRACE(c.nBoneStyle);
        SSpineModel::SetInt(tree.pTrunks, "Physics:Bone style", c.nBoneStyle);
        ASSERT_TRUE(tree.Compute());
        const CSplineProperty* pBones = NodeRowCurve(pNode, "Physics:Bones");
        ASSERT_NE(pBones, nullptr);
        EXPECT_EQ(static_cast<bool>(pBones->m_bIntegerValued), c.bCount);
        EXPECT_EQ(pBones->m_fValueMin, 0.0f);
        EXPECT_EQ(pBones->m_fValueMax, FLT_MAX);
    }
}

TEST(SpineNodeRows, TheTemplateBindsTheIconItsGeneratorsGeometryChooses)
{
    SSpineModel tree;
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    ASSERT_NE(pTemplate, nullptr);
    const struct
    {
        bool bBranch;
        bool bFrond;
        bool bLeafStyle;
    } aCases[] = {{true, false, false}, {true, true, false}, {true, true, true},
                  {false, false, false}, {false, true, false}, {false, true, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.bBranch << c.bFrond << c.bLeafStyle);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", c.bBranch);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c.bFrond);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Leaf style fronds", c.bLeafStyle);
        EyeTexture* pExpected = BindKindIcon(CSpineNode::GetIconFile(c.bBranch, c.bFrond, c.bLeafStyle));
        ASSERT_NE(pExpected, nullptr);
        EXPECT_EQ(pTemplate->GetIconTexture(tree.pTrunks), pExpected);
        // A node of the generator answers the same through its own generator.
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(pNode->GetIconTexture(), pExpected);
    }
    // Without a generator the template falls back to the branch icon.
    EXPECT_EQ(pTemplate->GetIconTexture(nullptr), BindKindIcon(CSpineNode::GetIconFile(true, false, false)));
}
