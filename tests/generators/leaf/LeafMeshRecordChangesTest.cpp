// What a node-level edit of a leaf mesh sets in motion, record by record: a record of the whole node
// invalidates the leaf, a geometry-only record rebuilds its geometry where it stands, and a record that
// shapes the rows asks a selected leaf's property bar to be rebuilt.

#include "tests/generators/common/NodeEditSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LeafMeshTest;

namespace
{
struct SLeafRecordCase
{
    int32_t nRecord;
    const char* szName;
    bool bWholeNode;  // N: the leaf is placed and built again
    bool bGeometry;   // G alone: only its geometry is rebuilt
    bool bRefreshBar; // B: a selected leaf's rows are rebuilt
};

const SLeafRecordCase c_aLeafRecordCases[] = {
    {CLeafMeshNode::eSize, "Leaves:Size", true, true, false},
    {CLeafMeshNode::eWeld, "Leaves:Weld", true, true, true},
    {CLeafMeshNode::eForceAlignStyle, "Forces:Align:Style", true, true, true},
    {CLeafMeshNode::eWindScalar, "Wind:Scalar", false, true, false},
    {CLeafMeshNode::eSeasonDroop, "Season:Droop", false, true, false},
    {CLeafMeshNode::eWindLegacyWeight, "Wind:Legacy UE4/Tessary:Weight", false, true, false},
    {CLeafMeshNode::eCollisionWeight, "Collision:Weight", false, false, false},
};

// Gives the node row of the record another value, the way the property bar does.
void EditRow(CLeafMeshNode* pLeaf, int32_t nRecord)
{
    EyeProperty* pRow = pLeaf->GetNodeRow(nRecord);
    ASSERT_NE(pRow, nullptr) << nRecord;
    if (pRow->IsSplineProperty())
        static_cast<CSplineProperty*>(pRow)->SetValue(0.5f);
    else
        pRow->SetInt(pRow->GetInt() == 1 ? 2 : 1);
    pLeaf->EyePropertyContainer::Update();
}
} // namespace

TEST(LeafMeshRecordChanges, EachRecordInvalidatesWhatItChangesAndRefreshesTheRowsItShapes)
{
    for (const SLeafRecordCase& c : c_aLeafRecordCases)
        for (bool bSelected : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.szName << (bSelected ? " selected" : ""));
            SLeafModel tree(1);
            ASSERT_TRUE(tree.Compute());
            CLeafMeshNode* pLeaf = tree.Leaves().at(0);
            ASSERT_EQ(pLeaf->GetPropertyRecords()[static_cast<size_t>(c.nRecord)].m_strName, c.szName);
            pLeaf->RefreshNodeProperties();
            ASSERT_TRUE(pLeaf->m_bHasNodeProperties);
            if (bSelected)
                pLeaf->ToggleSelected();
            ASSERT_EQ(pLeaf->IsSelected(), bSelected);
            ASSERT_FALSE(pLeaf->m_bNeedsCompute);
            ASSERT_FALSE(pLeaf->m_bNeedsGeometry);
            NodeEditTest::CBarRequestApp cApp;
            EditRow(pLeaf, c.nRecord);
            EXPECT_FALSE(pLeaf->m_aNodeValues[c.nRecord].IsUnedited());
            EXPECT_EQ(pLeaf->m_bNeedsCompute, c.bWholeNode);
            EXPECT_EQ(pLeaf->m_bNeedsGeometry, c.bWholeNode || c.bGeometry);
            const std::vector<std::pair<bool, bool>> vExpected =
                c.bRefreshBar && bSelected ? std::vector<std::pair<bool, bool>>{{true, false}}
                                           : std::vector<std::pair<bool, bool>>{};
            EXPECT_EQ(cApp.m_vRequests, vExpected);
        }
}

// A geometry-only edit rebuilds the leaf where it stands: the next compute builds its skin again from the
// edited value but does not place it anew.
TEST(LeafMeshRecordChanges, AGeometryOnlyEditRebuildsTheSkinWithoutPlacingTheLeafAgain)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    const std::vector<uint32_t> vBefore = tree.SkinWords();
    ASSERT_FALSE(vBefore.empty());
    // Placing the leaf would write its parent radius again; the geometry step leaves it alone.
    pLeaf->m_fParentRadius2 = -7.0f;
    EditRow(pLeaf, CLeafMeshNode::eWindLegacyWeight);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pLeaf->m_bNeedsGeometry);
    EXPECT_EQ(pLeaf->m_fParentRadius2, -7.0f);
    EXPECT_NE(tree.SkinWords(), vBefore);

    // A whole-node edit places it again.
    EditRow(pLeaf, CLeafMeshNode::eSize);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NE(pLeaf->m_fParentRadius2, -7.0f);
}
