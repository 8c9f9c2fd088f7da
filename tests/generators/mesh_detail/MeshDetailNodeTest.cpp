// The mesh-detail generator's rows as the generator and a node show them (order, labels, defaults,
// ranges, seeds, curves, choices), the mesh override of its material list, what a changed node row
// invalidates, and which rows are hidden.

#include "generators/mesh_detail/MeshDetailNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include <cfloat>

namespace
{
using KindRowsTest::CKindRowsApp;

// A trunk with two mesh details on it.
struct SMeshDetailModel : BranchTest::SBranchModel
{
    SMeshDetailModel()
    {
        pDetails = AddGeneratorOf<CMeshDetailNode>(pTrunks, "Details");
        FixSeeds(pDetails);
        SetCurve(pDetails, "Generation:Frequency", 2.0f);
    }
    CMeshDetailNode* Detail(size_t i) const
    {
        return static_cast<CMeshDetailNode*>(pDetails->GetNodes().at(i));
    }
    CGenerator* pDetails = nullptr;
};

constexpr float c_fDetailMax = FLT_MAX;

struct SDetailRowCase
{
    const char* szName;
    const char* szLabel; // null: the name is shown
    float fDefault;
    float fMin;
    float fMax;
    int nSeed;             // 0 geometry, 1 LOD, -1 none
    const char* szParent;  // first parent curve preset, null for none
    const char* szProfile; // profile curve preset, null for none
    std::vector<std::string> vChoices;
};

// In the order the generator creates them.
const SDetailRowCase c_aDetailRows[] = {
    {"Mesh:Use actual size", nullptr, 1, 0, 1, -1, nullptr, nullptr, {}},
    {"Mesh:Scale:Absolute", nullptr, 1.0f, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Mesh:Scale:+ % of parent", nullptr, 0, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Mesh:Mesh LOD offset", nullptr, 0, -2.4f, 2.4f, -1, "Max", nullptr, {}},
    {"Mesh:Resolution", nullptr, 1.0f, 0, 1, -1, nullptr, "Resolution - aggressive", {}},
    {"Placement:Rotation:X", nullptr, 0, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Placement:Rotation:Y", nullptr, 0, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Placement:Rotation:Z", nullptr, 0, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Placement:Attach:Style",
     nullptr,
     1,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     {"None", "Sink edges until hidden, discard failures", "Sink edges until hidden, keep failures"}},
    {"Placement:Attach:Edges source",
     "Placement:Attach:Edge source",
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     {"Compute", "Vertex color - red", "Vertex color - green", "Vertex color - blue"}},
    {"Placement:Attach:Offset", nullptr, 0, -c_fDetailMax, c_fDetailMax, 0, "Max", nullptr, {}},
    {"Blend:Normals", nullptr, 0.1f, 0, c_fDetailMax, 0, nullptr, "Exp growth", {}},
    {"Blend:Flatten", nullptr, 0, 0, 1, 0, "Max", nullptr, {}},
    {"Blend:Vertex:Style",
     nullptr,
     0,
     0,
     1,
     -1,
     nullptr,
     nullptr,
     {"None", "Vertex alpha", "Vertex alpha, interior strips"}},
    {"Blend:Vertex:Distance", nullptr, 0, 0, c_fDetailMax, 0, "Max", "Linear decay", {}},
    {"Blend:Vertex:Strip shift", nullptr, 0, -1, 1, 0, "Max", nullptr, {}},
    {"Blend:Vertex:Offset", nullptr, 0, -1, 1, 0, "Max", nullptr, {}},
    {"Mesh:Material", "Material:Material", 0, 0, 1, 0, nullptr, nullptr, {}},
    {"Dynamic LOD:Weight", nullptr, 1.0f, 0, c_fDetailMax, 1, "Max", nullptr, {}},
    {"Dynamic LOD:Mesh index", nullptr, 1.0f, 0, 1, -1, nullptr, "Linear decay", {}},
};

TEST(MeshDetailSchema, GeneratorCreatesItsRowsAfterTheSeedsInOrderWithTheirSettings)
{
    CKindRowsApp cApp;
    SMeshDetailModel tree;
    const std::vector<std::string> vRows =
        KindRowsTest::RowsAfterSeeds(*tree.pDetails, "Random Seeds:Geometry", "Random Seeds:LOD");
    std::vector<std::string> vExpected;
    for (const SDetailRowCase& c : c_aDetailRows)
        vExpected.push_back(c.szName);
    EXPECT_EQ(vRows, vExpected);

    const TPropertyRecords& vRecords = tree.pDetails->GetTemplateNode()->GetPropertyRecords();
    for (const SDetailRowCase& c : c_aDetailRows)
    {
        SCOPED_TRACE(c.szName);
        EyeProperty* pRow = tree.pDetails->FindProperty(c.szName);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pRow->GetLabel(), c.szLabel != nullptr ? c.szLabel : c.szName);
        const auto itRecord = std::find_if(vRecords.begin(), vRecords.end(),
                                           [&](const SPropertyRecord& r) { return r.m_strName == c.szName; });
        ASSERT_NE(itRecord, vRecords.end());
        EXPECT_EQ(itRecord->m_nSeedIndex, c.nSeed);
        EXPECT_TRUE(itRecord->m_bPersistent);
        std::vector<std::string> vChoiceNames;
        std::vector<int32_t> vChoiceValues;
        pRow->GetChoices(vChoiceNames, vChoiceValues);
        EXPECT_EQ(vChoiceNames, c.vChoices);
        if (!pRow->IsSplineProperty())
        {
            EXPECT_EQ(pRow->GetInt(), static_cast<int>(c.fDefault));
            continue;
        }
        KindRowsTest::ExpectCurveRow(*static_cast<CSplineProperty*>(pRow), *itRecord, c.fDefault, 0.0f,
                                     c.fMin, c.fMax, c.szParent, c.szProfile);
    }
    // The LOD offset is whole mesh levels; the material list has a mesh column.
    EXPECT_TRUE(
        static_cast<CSplineProperty*>(tree.pDetails->FindProperty("Mesh:Mesh LOD offset"))->m_bIntegerValued);
    EXPECT_NE(tree.pDetails->FindProperty("Mesh:Material:0:Mesh"), nullptr);
}

// The material list's slot holds the node's mesh override: resetting the list's node edit clears it,
// while the generator's drawn value stays apart from it.
// The curve editor marks the resolution curve with its level-of-detail band and highlights the mesh
// index's profile; the weight has neither.
TEST(MeshDetailSchema, ResolutionAndLodRowsMarkTheirCurvesInTheEditor)
{
    CKindRowsApp cApp;
    SMeshDetailModel tree;
    KindRowsTest::ExpectCurveMarks(*tree.pDetails, "Mesh:Resolution", true, false);
    KindRowsTest::ExpectCurveMarks(*tree.pDetails, "Dynamic LOD:Weight", false, false);
    KindRowsTest::ExpectCurveMarks(*tree.pDetails, "Dynamic LOD:Mesh index", false, true);
}

TEST(MeshDetailSchema, ResettingTheMaterialEditClearsTheMeshOverride)
{
    CKindRowsApp cApp;
    SMeshDetailModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pDetails->GetNodes().size(), 2u);
    CMeshDetailNode* pDetail = tree.Detail(0);
    EXPECT_TRUE(pDetail->IsSecondValueEmpty(0));
    pDetail->SetSecondValueByRow(0, 5);
    pDetail->SetSecondValue(0, -1);
    EXPECT_FALSE(pDetail->IsSecondValueEmpty(0));
    pDetail->ResetDerivedEdit(CMeshDetailNode::eMaterial);
    EXPECT_EQ(pDetail->GetSecondValue(0), 0);
    EXPECT_TRUE(pDetail->IsSecondValueEmpty(0));
    EXPECT_EQ(pDetail->GetSecondValueByRow(0), 5);
}

// "Mesh:Mesh LOD offset" rebuilds only the geometry, "Dynamic LOD:Mesh index" nothing, every other row
// re-places and rebuilds the node.
TEST(MeshDetailSchema, ANodeRowChangeInvalidatesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        char cChange; // 'n' whole node, 'g' geometry, '-' nothing
    };
    const SChangeCase aCases[] = {
        {CMeshDetailNode::eMeshLodOffset, 'g'}, {CMeshDetailNode::eLodMeshIndex, '-'},
        {CMeshDetailNode::eRotationY, 'n'},     {CMeshDetailNode::eAttachStyle, 'n'},
        {CMeshDetailNode::eUseActualSize, 'n'}, {CMeshDetailNode::eBlendNormals, 'n'},
        {CMeshDetailNode::eLodWeight, 'n'},
    };
    CKindRowsApp cApp;
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        SMeshDetailModel tree;
        ASSERT_TRUE(tree.Compute());
        KindRowsTest::ExpectRowChangeEffect(*tree.Detail(0), c.nRecord, c.cChange);
    }
}

// A generator edit of the weight or the mesh-index profile reaches the details without computing them
// again.
TEST(MeshDetailSchema, GeneratorEditsOfTheLodRowsOnlyReachTheNodes)
{
    CKindRowsApp cApp;
    for (const char* szRow : {"Dynamic LOD:Weight", "Dynamic LOD:Mesh index"})
    {
        SCOPED_TRACE(szRow);
        SMeshDetailModel tree;
        ASSERT_TRUE(tree.Compute());
        tree.SetCurve(tree.pDetails, szRow, 0.4f);
        EXPECT_FALSE(tree.Detail(0)->m_bNeedsCompute);
        EXPECT_FALSE(tree.Detail(0)->m_bNeedsGeometry);
    }
    SMeshDetailModel tree;
    ASSERT_TRUE(tree.Compute());
    tree.SetCurve(tree.pDetails, "Dynamic LOD:Weight", 0.4f);
    EXPECT_FLOAT_EQ(tree.Detail(1)->GetLodScale(1), 0.4f);
}

TEST(MeshDetailRows, ForcesAndChildCountRowsStayHidden)
{
    CKindRowsApp cApp;
    SMeshDetailModel tree;
    CNode* pTemplate = tree.pDetails->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pDetails->GetDerivedProperties();
    EyeProperty* pForces = tree.pDetails->FindProperty("Forces:Allow forces");
    ASSERT_NE(pForces, nullptr);
    EXPECT_FALSE(pTemplate->IsGeneratorPropertyVisible(pForces, vProperties, true));
    EXPECT_TRUE(pTemplate->IsGeneratorPropertyVisible(tree.pDetails->FindProperty("Mesh:Resolution"),
                                                      vProperties, true));
    ASSERT_TRUE(tree.Compute());
    CMeshDetailNode* pDetail = tree.Detail(0);
    pDetail->RefreshNodeProperties();
    EyeProperty* pChildren = pDetail->FindProperty("Common:Number of children");
    ASSERT_NE(pChildren, nullptr);
    EXPECT_FALSE(pDetail->IsPropertyVisible(pChildren));
    EXPECT_TRUE(pDetail->IsPropertyVisible(pDetail->FindProperty("Blend:Flatten")));
}
// The tab list starts with "Gen" only in generator edit mode; "Material" holds the material list, whose
// label puts it in the Material group.
TEST(MeshDetailRows, TabsByEditMode)
{
    CKindRowsApp cApp;
    CMeshDetailNode cDetail;
    for (int nMode : {0, 1, 2})
    {
        SCOPED_TRACE(nMode);
        cApp.m_nEditMode = nMode;
        std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
        cDetail.GetPropertyTabs(vTabs, nullptr);
        std::vector<std::string> vNames;
        for (const SPropertyTab& rTab : vTabs)
            vNames.push_back(rTab.m_strTabName);
        std::vector<std::string> vExpected = {"Mesh", "Orientation", "Blend", "Material", "LOD"};
        if (nMode == 0)
            vExpected.insert(vExpected.begin(), "Gen");
        EXPECT_EQ(vNames, vExpected);
    }
}
} // namespace
