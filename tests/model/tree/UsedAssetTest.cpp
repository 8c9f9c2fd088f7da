// Collection of the asset ids an object uses, counting of the selection, emptying the model and the
// render-data helpers.

#include "tests/model/tree/TreeModelQueryFixture.h"

#include "platform/OpenGL.h"

#include <cfloat>

namespace
{
// Checks CTreeModel's asset collection, selection counting, emptying and render-data flags by
// setting up small objects and comparing exact results. For collection, a test fills either a bare
// property container or a fixture node, runs it through SAssetSets, and compares the four id sets.
// The counting tests build a fixed tree of two generators with nodes and two forces, set selection
// flags, and then read the list and counters that UpdateCounts fills in. State that a call must
// overwrite is often given a wrong value first, so that a call doing nothing would fail.
class CAssetTestContainer : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "AssetTestContainer"; }

    // Creates an integer property that has a choice list, which is what makes collection look at
    // it. The value itself is the asset id: 5 under "Mesh:Mesh" is expected back as mesh 5, and
    // the choice texts play no part in the expectations.
    void AddChoice(const std::string& strName, int32_t nValue)
    {
        EyeProperty* pProperty = CreateProperty(strName, EyeProperty::eInteger, true);
        std::vector<std::string> vNames;
        // Twenty entries give indices 0 to 19, so the positive ids in these tests, at most 13, all
        // lie inside the list.
        for (int i = 0; i < 20; ++i)
            vNames.push_back("Asset " + std::to_string(i));
        pProperty->SetChoices(vNames);
        pProperty->SetInt(nValue);
    }
};

// Holds the four output sets of one collection. Collect may run repeatedly on the same instance
// and the ids pile up, so a test that needs a fresh result declares a new instance.
struct SAssetSets
{
    std::set<int32_t> m_setMaterials;
    std::set<int32_t> m_setMeshes;
    std::set<int32_t> m_setDisplacements;
    std::set<int32_t> m_setMasks;

    void Collect(EyePropertyContainer* pObject)
    {
        CTreeModel::CollectUsedAssets(pObject, m_setMaterials, m_setMeshes, m_setDisplacements, m_setMasks);
    }
};

// One row: a property name and value, then the ids expected in each set. The last four members are
// in the order of CollectUsedAssets' set arguments: materials, meshes, displacements, masks.
struct SAssetRuleCase
{
    const char* m_szName;
    int32_t m_nValue;
    std::set<int32_t> m_setMaterials;
    std::set<int32_t> m_setMeshes;
    std::set<int32_t> m_setDisplacements;
    std::set<int32_t> m_setMasks;
};

// Both ends of a name matter. "Mesh:Material:Material" with 3 starts like a mesh property, yet
// gives material 3 and no mesh, while "Cap:Material" has a matching ending but no listed prefix
// and gives nothing.
TEST(UsedAssetTest, ChoicePropertiesAddTheirValueToTheSetsTheirNameSelects)
{
    const SAssetRuleCase aCases[] = {
        // The prefix's closing colon may open the suffix.
        {"Mesh:Mesh", 5, {}, {5}, {}, {}},
        {"Mesh:Material:Material", 3, {3}, {}, {}, {}},
        {"Displacement:Branch:Source", 4, {}, {}, {4}, {}},
        {"Masks:Lower:Mask", 6, {}, {}, {}, {6}},
        {"Materials:Branch:2:Material", 7, {7}, {}, {}, {}},
        {"Leaves:Type:1:Geometry", 8, {}, {8}, {}, {}},
        // One name, two rows of different sets: the value goes into both.
        {"Leaves:Type:1:Material:Geometry", 9, {9}, {9}, {}, {}},
        {"Meshes:Meshes:0:Geometry", 10, {}, {10}, {}, {}},
        {"Geometry:Mesh:3:Material", 11, {11}, {}, {}, {}},
        // The suffix must come after the prefix.
        {"Source:Displacement:", 12, {}, {}, {}, {}},
        {"Cap:Material", 13, {}, {}, {}, {}},
        // Ids of 0 or less are no assets.
        {"Mesh:Mesh", 0, {}, {}, {}, {}},
        {"Mesh:Mesh", -1, {}, {}, {}, {}},
    };
    for (const SAssetRuleCase& rCase : aCases)
    {
        // The value is part of the trace because "Mesh:Mesh" occurs in three rows, with 5, 0 and
        // -1; the name alone would not tell which one failed.
        SCOPED_TRACE(std::string(rCase.m_szName) + " = " + std::to_string(rCase.m_nValue));
        // A new container and new sets for each row keep an id of one row from showing up in the
        // next.
        CAssetTestContainer cObject;
        cObject.AddChoice(rCase.m_szName, rCase.m_nValue);
        SAssetSets sSets;
        sSets.Collect(&cObject);
        EXPECT_EQ(sSets.m_setMaterials, rCase.m_setMaterials);
        EXPECT_EQ(sSets.m_setMeshes, rCase.m_setMeshes);
        EXPECT_EQ(sSets.m_setDisplacements, rCase.m_setDisplacements);
        EXPECT_EQ(sSets.m_setMasks, rCase.m_setMasks);
    }
}

TEST(UsedAssetTest, PropertiesWithoutChoicesContributeNothing)
{
    CAssetTestContainer cObject;
    // Same name and value as the first row of the rule table, where it yields mesh 5. The missing
    // choice list is the one difference, so the empty mesh set below comes from that.
    cObject.CreateProperty("Mesh:Mesh", EyeProperty::eInteger, true)->SetInt(5);
    cObject.CreateProperty("Masks:Mask", EyeProperty::eReal, true)->SetReal(3.0);
    cObject.AddChoice("Masks:Top:Mask", 2);
    // The suffix need not end the name: ":Mask" is followed by ":Other" here and 4 is still
    // collected as a mask.
    cObject.AddChoice("Masks:Top:Mask:Other", 4);
    SAssetSets sSets;
    sSets.Collect(&cObject);
    EXPECT_TRUE(sSets.m_setMeshes.empty());
    EXPECT_EQ(sSets.m_setMasks, std::set<int32_t>({2, 4}));
    // The sets are added to, not cleared.
    sSets.Collect(&cObject);
    EXPECT_EQ(sSets.m_setMasks.size(), 2u);
}

// A node kind with a per-node material choice, a material list and a displacement choice.
class CUsedAssetNodeTest : public CTreeModelTest
{
  protected:
    // Builds one node whose four derived values line up by index with the four records. The values
    // 31 to 34 are all different, so an id read from the wrong record is noticed.
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        SPropertyRecord sMaterial;
        sMaterial.m_strName = "Skin:Material";
        sMaterial.m_bAssetChoice = true;
        SPropertyRecord sList;
        sList.m_strName = "Leaves:List";
        sList.m_bMaterialList = true;
        SPropertyRecord sDisplacement;
        sDisplacement.m_strName = "Skin:Displacement";
        sDisplacement.m_bDisplacementSource = true;
        SPropertyRecord sPlain;
        sPlain.m_strName = "Skin:Plain";
        m_cAssetKind.m_strName = "AssetKind";
        m_cAssetKind.m_nMeshAssetId = 21;
        m_cAssetKind.m_vRecords = {sMaterial, sList, sDisplacement, sPlain};
        m_cAssetKind.IndexRecords();
        m_pNode = AddNode(AddGenerator(m_cAssetKind, m_pTree, "Assets"), m_pRoot);
        m_pNode->m_pDerivedValues[0].SetInt(31);
        m_pNode->m_pDerivedValues[1].SetInt(32);
        m_pNode->m_pDerivedValues[2].SetInt(33);
        // The plain record carries no asset flag, so 34 must appear in none of the sets; the exact
        // set comparisons in the tests catch it if it does.
        m_pNode->m_pDerivedValues[3].SetInt(34);
    }

    // Gives record nRecord an edit with the code.
    void Edit(int32_t nRecord, int32_t nCode)
    {
        // Each call appends an edit and points the record's value at it by position. Calling for
        // records 0, 1 and 2 in that order therefore puts their edits at m_vEdits[0], [1] and [2],
        // which a test relies on when it changes a code later.
        m_pNode->m_vEdits.emplace_back();
        m_pNode->m_vEdits.back().SetOffsetInt(nCode);
        m_pNode->m_pDerivedValues[nRecord].m_nEditIndex = static_cast<int16_t>(m_pNode->m_vEdits.size() - 1);
    }

    // Stays a member because the node still depends on it after SetUp: one test changes the mesh
    // id here and expects the existing node to follow.
    SQueryKind m_cAssetKind;
    CQueryTestNode* m_pNode = nullptr;
};

TEST_F(CUsedAssetNodeTest, NodesAddTheirMeshAndTheirPerNodeChoices)
{
    SAssetSets sSets;
    sSets.Collect(m_pNode);
    EXPECT_EQ(sSets.m_setMeshes, std::set<int32_t>({21}));
    EXPECT_EQ(sSets.m_setMaterials, std::set<int32_t>({31, 32}));
    EXPECT_EQ(sSets.m_setDisplacements, std::set<int32_t>({33}));
    EXPECT_TRUE(sSets.m_setMasks.empty());
}

// First pass: -1 drops material 31, 41 replaces 32, and -1 leaves displacement 33 in place. Second
// pass: code 0 brings 31 back, and 43 replaces 33. So -1 means opposite things for the two kinds
// of choice.
TEST_F(CUsedAssetNodeTest, NodeEditsOverrideThePerNodeChoices)
{
    // Material: -1 means no material, 0 the node's own value, anything else replaces it. Displacement:
    // -1 keeps the node's own value.
    Edit(0, -1);
    Edit(1, 41);
    Edit(2, -1);
    SAssetSets sSets;
    sSets.Collect(m_pNode);
    EXPECT_EQ(sSets.m_setMaterials, std::set<int32_t>({41}));
    EXPECT_EQ(sSets.m_setDisplacements, std::set<int32_t>({33}));

    m_pNode->m_vEdits[0].SetOffsetInt(0);
    m_pNode->m_vEdits[2].SetOffsetInt(43);
    // Needs new sets, since collection adds to what is there: displacement 33 from the first pass
    // would otherwise remain beside 43.
    SAssetSets sOther;
    sOther.Collect(m_pNode);
    EXPECT_EQ(sOther.m_setMaterials, std::set<int32_t>({31, 41}));
    EXPECT_EQ(sOther.m_setDisplacements, std::set<int32_t>({43}));
}

TEST_F(CUsedAssetNodeTest, ANodeWithoutMeshAddsNoMesh)
{
    m_cAssetKind.m_nMeshAssetId = -1;
    SAssetSets sSets;
    sSets.Collect(m_pNode);
    EXPECT_TRUE(sSets.m_setMeshes.empty());
}

// Counting the selection.
class CUsedAssetCountTest : public CTreeModelTest
{
  protected:
    // A has three nodes under the root and B, a child of A, has one node under A's first. One
    // force is of the geometry type and one is not, so the two kinds can be counted apart.
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pA = AddGenerator(m_cBranchKind, m_pTree, "A");
        m_pB = AddGenerator(m_cCageKind, m_pA, "B");
        for (int i = 0; i < 3; ++i)
            m_vNodesA.push_back(AddNode(m_pA, m_pRoot));
        m_pB1 = AddNode(m_pB, m_vNodesA[0]);
        m_pGeometry = AddForce("Geometry", c_nForceTypeGeometry);
        m_pOther = AddForce("Other", 0);
        // Nodes are selected in node edit mode (in generator edit mode their generator is).
        m_pApp->m_nEditMode = 1;
    }

    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    // In creation order, so an index here equals the node's position in A, which is what
    // m_vSelectedNodeIndices stores.
    std::vector<CQueryTestNode*> m_vNodesA;
    CQueryTestNode* m_pB1 = nullptr;
    CForceObject* m_pGeometry = nullptr;
    CForceObject* m_pOther = nullptr;
};

// The result follows the model's order, not the order of selection: node 2 is selected before node
// 1 but is listed after it.
TEST_F(CUsedAssetCountTest, CountListsForcesLinksGeneratorsThenNodes)
{
    m_pGeometry->SetSelected(true);
    m_pOther->SetSelected(true);
    CLink* pLink = m_pModel->m_vLinks.back();
    pLink->SetSelected(true);
    m_pB->SetSelected(true);
    m_vNodesA[2]->SetSelected(true);
    m_vNodesA[1]->SetSelected(true);
    // A has three nodes, so position 7 cannot be a leftover that happens to be right.
    m_pA->m_vSelectedNodeIndices = {7};

    std::vector<EyeDisplayObject*> vSelected;
    m_pModel->UpdateCounts(vSelected, false);
    const std::vector<EyeDisplayObject*> vExpected = {m_pGeometry, m_pOther,     pLink,
                                                      m_pB,        m_vNodesA[1], m_vNodesA[2]};
    EXPECT_EQ(vSelected, vExpected);
    // Counts all forces, selected or not; the selected ones have their own counters below.
    EXPECT_EQ(m_pModel->m_nForces, 2);
    EXPECT_EQ(m_pModel->m_nGeometryForces, 1);
    EXPECT_EQ(m_pModel->m_nSelectedForces, 2);
    EXPECT_EQ(m_pModel->m_nSelectedGeometryForces, 1);
    EXPECT_EQ(m_pModel->m_nSelectedOtherForces, 1);
    EXPECT_EQ(m_pModel->m_nSelectedLinks, 1);
    EXPECT_EQ(m_pModel->m_nSelectedGenerators, 1);
    EXPECT_EQ(m_pModel->m_nSelectedNodes, 2);
    // B's template computes before the walk.
    EXPECT_TRUE(m_pModel->m_bPrepassSelected);
    // A remembers the positions of its selected nodes; its stale list is replaced.
    EXPECT_EQ(m_pA->m_vSelectedNodeIndices, std::vector<uint32_t>({1, 2}));
    EXPECT_TRUE(m_pA->m_bHighlightBatches);
    // Two forces, one link, one generator and two nodes: 2 + 1 + 1 + 2 = 6.
    EXPECT_EQ(m_pModel->GetSelectedObjectCount(), 6);
}

TEST_F(CUsedAssetCountTest, GeneratorsAndNodesOnlyLeaveTheOtherCountersAtZero)
{
    m_pGeometry->SetSelected(true);
    m_pModel->m_vLinks.front()->SetSelected(true);
    m_pA->SetSelected(true);
    m_vNodesA[0]->SetSelected(true);
    // A leftover count, to show that the restricted call resets this counter and does not merely
    // skip it.
    m_pModel->m_nSelectedLinks = 5;
    std::vector<EyeDisplayObject*> vSelected;
    // With true, forces and links are left out of both the list and the counters, although one of
    // each is selected. Even m_nForces reads 0 while the model holds two forces.
    m_pModel->UpdateCounts(vSelected, true);
    EXPECT_EQ(vSelected, std::vector<EyeDisplayObject*>({m_pA, m_vNodesA[0]}));
    EXPECT_EQ(m_pModel->m_nSelectedLinks, 0);
    EXPECT_EQ(m_pModel->m_nSelectedForces, 0);
    EXPECT_EQ(m_pModel->m_nForces, 0);
    EXPECT_EQ(m_pModel->m_nSelectedGenerators, 1);
    EXPECT_EQ(m_pModel->m_nSelectedNodes, 1);
    EXPECT_FALSE(m_pModel->m_bPrepassSelected);
}

TEST_F(CUsedAssetCountTest, NothingSelectedListsNothing)
{
    m_pA->m_vSelectedNodeIndices = {2};
    std::vector<EyeDisplayObject*> vSelected;
    m_pModel->UpdateCounts(vSelected, false);
    EXPECT_TRUE(vSelected.empty());
    EXPECT_EQ(m_pModel->m_nSelectedNodes, 0);
    EXPECT_EQ(m_pModel->m_nForces, 2);
    // Generators without selected nodes keep their remembered list.
    EXPECT_EQ(m_pA->m_vSelectedNodeIndices, std::vector<uint32_t>({2}));
}

TEST_F(CUsedAssetCountTest, ForcesOfSelectedGeneratorsAndNodesAreHighlighted)
{
    // Both flags start set with nothing selected, so the first call has to clear them. Marks from
    // an earlier selection do not survive an update.
    m_pGeometry->m_bInUse = true;
    m_pOther->m_bInUse = true;
    std::vector<EyeDisplayObject*> vSelected;
    m_pModel->UpdateCounts(vSelected, false);
    EXPECT_FALSE(m_pGeometry->m_bInUse);
    EXPECT_FALSE(m_pOther->m_bInUse);

    // A selected node marks the forces it is actively bound to.
    CQueryTestNode* pNode = m_vNodesA[0];
    // The binding is complete before the count: forces allowed on the node, the force assigned,
    // and the binding enabled by default. Geometry has no binding on this node and stays unmarked.
    pNode->m_bAllowForces = true;
    pNode->m_vForces.resize(1);
    pNode->m_vForces[0].m_pForce = m_pOther;
    pNode->m_vForces[0].m_bDefaultEnabled = true;
    pNode->SetSelected(true);
    vSelected.clear();
    m_pModel->UpdateCounts(vSelected, false);
    EXPECT_TRUE(m_pOther->m_bInUse);
    EXPECT_FALSE(m_pGeometry->m_bInUse);
}

// With both arguments false, the root pointer becomes null while the generator and force lists
// keep their sizes.
TEST_F(CUsedAssetCountTest, EmptyingOnlyTheRootPointerLeavesEverythingElse)
{
    const size_t nGenerators = m_pModel->m_vGenerators.size();
    m_pModel->DeleteAllObjects(false, false);
    EXPECT_EQ(m_pModel->m_pRootNode, nullptr);
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    EXPECT_EQ(m_pModel->m_vForces.size(), 2u);
}

// Every field checked starts with a value other than its reset value, and the loop visits all
// geometry kinds, including those not touched before.
TEST(UsedAssetStatisticsTest, ResetGivesZeroCountsTrianglesAndAnEmptyBox)
{
    SModelStatistics sStatistics;
    sStatistics.m_anPrimitives[3] = 12;
    sStatistics.m_anPrimitiveModes[7] = 7;
    sStatistics.m_nBones = 4;
    sStatistics.m_nGeometryForcePrimitiveMode = 1;
    sStatistics.m_cBounds.Include(EyeVec3{1, 2, 3});
    CTreeModel::ResetStatistics(sStatistics);
    for (int i = 0; i < c_nGeometryKindCount; ++i)
    {
        EXPECT_EQ(sStatistics.m_anPrimitives[i], 0);
        EXPECT_EQ(sStatistics.m_anPrimitiveModes[i], 4);
    }
    EXPECT_EQ(sStatistics.m_nBones, 0);
    EXPECT_EQ(sStatistics.m_nGeometryForcePrimitiveMode, 4);
    // The empty box is inside out: the minimum is at FLT_MAX and the maximum at -FLT_MAX, so any
    // ordinary point included by min and max becomes both corners at once.
    EXPECT_EQ(sStatistics.m_cBounds.vMin.x, FLT_MAX);
    EXPECT_EQ(sStatistics.m_cBounds.vMax.y, -FLT_MAX);
}

TEST_F(CUsedAssetCountTest, InvalidatingRenderDataFlagsEveryGeneratorsBatches)
{
    // The entry point is a function pointer, null until OpenGL has been loaded. ASSERT ends the
    // test here in that case, before InvalidateRendering is called.
    ASSERT_NE(glUseProgram, nullptr);
    // All flags are lowered first, so finding them raised afterwards can be put down to the call.
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        pGenerator->m_bBatchesDirty = false;
    m_pModel->m_bRebuildGeneratorBatches = false;
    m_pModel->m_bDrawDataDirty = false;
    m_pModel->InvalidateRendering();
    EXPECT_TRUE(m_pModel->m_bRebuildGeneratorBatches);
    EXPECT_TRUE(m_pModel->m_bDrawDataDirty);
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        EXPECT_TRUE(pGenerator->m_bBatchesDirty);
}
} // namespace
