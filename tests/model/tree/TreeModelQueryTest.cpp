// Graph and selection queries of the tree model on a small generator graph.

#include "tests/model/tree/TreeModelQueryFixture.h"

#include <cfloat>

namespace
{
// Tree -> A -> B -> C, Tree -> D, A -> E (links created in this order).
class CTreeModelQueryTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        // The order of these calls is the order of the links, and the expected lists in the tests
        // depend on it.
        m_pA = AddGenerator(m_cBranchKind, m_pTree, "A");
        m_pB = AddGenerator(m_cBranchKind, m_pA, "B");
        m_pC = AddGenerator(m_cBranchKind, m_pB, "C");
        m_pD = AddGenerator(m_cBranchKind, m_pTree, "D");
        m_pE = AddGenerator(m_cBranchKind, m_pA, "E");
        // Starts the flags at false, so that a true one found later was set by the walk under
        // test.
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            pGenerator->m_bHasDescendants = false;
    }

    // The generator names of a list, space-separated.
    static std::string Names(const std::vector<CGenerator*>& vGenerators)
    {
        // An empty list gives an empty string and a null entry gives "null", so a missing parent
        // can be compared as text too.
        std::string strNames;
        for (CGenerator* pGenerator : vGenerators)
            strNames +=
                (strNames.empty() ? "" : " ") + (pGenerator != nullptr ? pGenerator->GetName() : "null");
        return strNames;
    }

    // Returns the first match, or null if there is none. The null answer lets a test check that a
    // generator was deleted without touching its old pointer.
    CGenerator* ByName(const std::string& strName)
    {
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        {
            if (pGenerator->GetName() == strName)
                return pGenerator;
        }
        return nullptr;
    }

    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    CGenerator* m_pC = nullptr;
    CGenerator* m_pD = nullptr;
    CGenerator* m_pE = nullptr;
};

// Expected relatives of one generator, as names separated by spaces in the order the model must
// list them. An empty string means none, except for the single parent, where "null" does.
struct SGraphCase
{
    const char* m_szGenerator;
    const char* m_szChildren;
    const char* m_szParents;
    const char* m_szDescendants;
    const char* m_szAncestors;
    const char* m_szParent;
};

TEST_F(CTreeModelQueryTest, GraphWalksFollowTheLinksInLinkOrder)
{
    // SetUp adds the tree generator without a name, and ByName needs one to find it.
    m_pTree->SetName("Tree");
    // The descendants of Tree are its children A and D, then A's children B and E, then C below B.
    // Ancestors run from the nearest upwards, so C gives B, A, Tree.
    const SGraphCase aCases[] = {
        {"Tree", "A D", "", "A D B E C", "", "null"}, {"A", "B E", "Tree", "B E C", "Tree", "Tree"},
        {"B", "C", "A", "C", "A Tree", "A"},          {"C", "", "B", "", "B A Tree", "B"},
        {"D", "", "Tree", "", "Tree", "Tree"},        {"E", "", "A", "", "A Tree", "A"},
    };
    for (const SGraphCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szGenerator);
        CGenerator* pGenerator = ByName(rCase.m_szGenerator);
        // Ends the test here, since the generator is used in all the calls that follow.
        ASSERT_NE(pGenerator, nullptr);
        std::vector<CGenerator*> vChildren, vParents, vDescendants, vAncestors;
        m_pModel->GetChildren(pGenerator, vChildren);
        m_pModel->GetParents(pGenerator, vParents);
        m_pModel->GetDescendants(pGenerator, vDescendants);
        m_pModel->GetAncestors(pGenerator, vAncestors);
        EXPECT_EQ(Names(vChildren), rCase.m_szChildren);
        EXPECT_EQ(Names(vParents), rCase.m_szParents);
        EXPECT_EQ(Names(vDescendants), rCase.m_szDescendants);
        EXPECT_EQ(Names(vAncestors), rCase.m_szAncestors);
        EXPECT_EQ(Names({m_pModel->GetParent(pGenerator)}), rCase.m_szParent);
        // HasParent has to agree with GetParent: false for Tree alone.
        EXPECT_EQ(m_pModel->HasParent(pGenerator), std::string(rCase.m_szParent) != "null");
    }
}

TEST_F(CTreeModelQueryTest, ListsAreAppendedToNotCleared)
{
    // E is in the list beforehand and stays in front. The children of A then add B and E, and the
    // descendants of B add C. E appears twice because entries already in the list are not filtered
    // out.
    std::vector<CGenerator*> vList = {m_pE};
    m_pModel->GetChildren(m_pA, vList);
    m_pModel->GetDescendants(m_pB, vList);
    EXPECT_EQ(Names(vList), "E B E C");
}

TEST_F(CTreeModelQueryTest, DescendantWalkMarksEveryGeneratorWithChildrenAndNoLeaf)
{
    std::vector<CGenerator*> vDescendants;
    m_pModel->GetDescendants(m_pTree, vDescendants);
    // Six generators are in the model, and the walk from the top lists all but the starting one.
    EXPECT_EQ(vDescendants.size(), m_pModel->m_vGenerators.size() - 1);
    EXPECT_TRUE(m_pTree->m_bHasDescendants);
    EXPECT_TRUE(m_pA->m_bHasDescendants);
    EXPECT_TRUE(m_pB->m_bHasDescendants);
    EXPECT_FALSE(m_pC->m_bHasDescendants);
    EXPECT_FALSE(m_pD->m_bHasDescendants);
    EXPECT_FALSE(m_pE->m_bHasDescendants);
}

TEST_F(CTreeModelQueryTest, UnlinkedGeneratorHasNoRelativesAndKeepsItsFlag)
{
    CGenerator* pLonely = AddGenerator(m_cBranchKind, nullptr, "Lonely");
    // Set beforehand to show that a walk finding no children leaves the flag alone instead of
    // clearing it.
    pLonely->m_bHasDescendants = true;
    // One list serves all four calls. As they append, an entry from any of them would still be
    // there at the end.
    std::vector<CGenerator*> vOut;
    m_pModel->GetChildren(pLonely, vOut);
    m_pModel->GetParents(pLonely, vOut);
    m_pModel->GetDescendants(pLonely, vOut);
    m_pModel->GetAncestors(pLonely, vOut);
    std::vector<CLink*> vLinks;
    m_pModel->GetLinksFrom(pLonely, vLinks);
    m_pModel->GetLinksInto(pLonely, vLinks);
    EXPECT_TRUE(vOut.empty());
    EXPECT_TRUE(vLinks.empty());
    EXPECT_EQ(m_pModel->GetParent(pLonely), nullptr);
    EXPECT_FALSE(m_pModel->HasParent(pLonely));
    EXPECT_TRUE(pLonely->m_bHasDescendants);
}

TEST_F(CTreeModelQueryTest, LinkQueriesListTheLinksAtEachEnd)
{
    std::vector<CLink*> vFromA, vIntoB, vIntoTree;
    m_pModel->GetLinksFrom(m_pA, vFromA);
    m_pModel->GetLinksInto(m_pB, vIntoB);
    m_pModel->GetLinksInto(m_pTree, vIntoTree);
    // D was added between B and E but hangs on the tree generator, so A has just the two links, in
    // the order they were made.
    ASSERT_EQ(vFromA.size(), 2u);
    EXPECT_EQ(vFromA[0]->GetChild(), m_pB);
    EXPECT_EQ(vFromA[1]->GetChild(), m_pE);
    ASSERT_EQ(vIntoB.size(), 1u);
    EXPECT_EQ(vIntoB[0]->GetParent(), m_pA);
    EXPECT_TRUE(vIntoTree.empty());
}

TEST_F(CTreeModelQueryTest, DescendantWalkEndsOnACycleOfLinks)
{
    // A damaged file: C links back to A.
    CLink* pBack = new CLink(m_pModel.get());
    pBack->SetParent(m_pC);
    pBack->SetChild(m_pA);
    // The link goes straight into the model's list, without CreateLink.
    m_pModel->m_vLinks.push_back(pBack);
    std::vector<CGenerator*> vDescendants;
    m_pModel->GetDescendants(m_pA, vDescendants);
    // From A the walk finds B and E, then C, and through the extra link A itself. A is listed once
    // as its own descendant, and the walk does not go round again.
    EXPECT_EQ(Names(vDescendants), "B E C A");
}

// B has the stitch generator S below it and X has it above, so both count. S itself does not, as
// its neighbours B and X are branch kinds; A is two links away and C is only a sibling.
TEST_F(CTreeModelQueryTest, StitchNeighbourIsAChildOrAParentMadeFromTheStitchTemplate)
{
    CGenerator* pStitch = AddGenerator(m_cStitchKind, m_pB, "S");
    CGenerator* pOnStitch = AddGenerator(m_cBranchKind, pStitch, "X");
    const struct
    {
        CGenerator* m_pGenerator;
        bool m_bExpected;
    } aCases[] = {{m_pB, true}, {pOnStitch, true}, {pStitch, false}, {m_pA, false}, {m_pC, false}};
    for (const auto& rCase : aCases)
        EXPECT_EQ(m_pModel->HasStitchNeighbour(rCase.m_pGenerator), rCase.m_bExpected)
            << rCase.m_pGenerator->GetName();
}

TEST_F(CTreeModelQueryTest, TargetGeneratorsAreTheSelectionOrTheGeneratorAlone)
{
    m_pA->SetSelected(true);
    m_pD->SetSelected(true);
    std::vector<CGenerator*> vSelected;
    m_pModel->GetSelectedGenerators(vSelected);
    EXPECT_EQ(Names(vSelected), "A D");

    // C is put in first to show that the targets are appended.
    std::vector<CGenerator*> vTargets = {m_pC};
    // B is not selected, so it is the only target although A and D are selected.
    m_pModel->CollectTargetGenerators(m_pB, vTargets);
    EXPECT_EQ(Names(vTargets), "B C");

    vTargets.clear();
    // D belongs to the selection, so the whole selection is taken, in the model's order rather
    // than with D in front.
    m_pModel->CollectTargetGenerators(m_pD, vTargets);
    EXPECT_EQ(Names(vTargets), "A D");
}

TEST_F(CTreeModelQueryTest, SelectedGeneratorBoundsUniteTheValidNodeBoxes)
{
    const EyeBounds cEmpty = m_pModel->GetSelectedGeneratorBounds();
    // With nothing selected the box is inside out, the minimum at the largest float and the
    // maximum at its negative, so the first real box united with it replaces both.
    EXPECT_EQ(cEmpty.vMin.x, FLT_MAX);
    EXPECT_EQ(cEmpty.vMax.z, -FLT_MAX);

    CNode* pA1 = AddNode(m_pA, m_pRoot);
    CNode* pA2 = AddNode(m_pA, m_pRoot);
    CNode* pB1 = AddNode(m_pB, pA1);
    pA1->SetBoundingBox(EyeBounds({0, 0, 0}, {1, 1, 1}));
    pA2->SetBoundingBox(EyeBounds({-2, 0.5f, 0}, {0, 1, 3}));
    // B1 hangs below A1, but its generator is not selected, so its far-away box must not widen the
    // result.
    pB1->SetBoundingBox(EyeBounds({5, 5, 5}, {6, 6, 6}));
    m_pA->SetSelected(true);
    const EyeBounds cBox = m_pModel->GetSelectedGeneratorBounds();
    // The boxes of A1 and A2 unite to x from -2 to 1, y from 0 to 1 and z from 0 to 3.
    EXPECT_EQ(cBox, EyeBounds({-2, 0, 0}, {1, 1, 3}));
}

TEST_F(CTreeModelQueryTest, SelectedObjectsAreCollectedDepthFirstWithTheirSideEffects)
{
    // One selected node whose kind needs a prepass is enough to set m_bSelectionHasSubdivision.
    m_cBranchKind.m_bNeedsPrepass = true;
    // Nodes are selected in node edit mode (in generator edit mode their generator is).
    m_pApp->m_nEditMode = 1;
    CNode* pA1 = AddNode(m_pA, m_pRoot);
    CNode* pB1 = AddNode(m_pB, pA1);
    CNode* pA2 = AddNode(m_pA, m_pRoot);
    CNode* pC1 = AddNode(m_pC, pB1);
    // The nodes are selected in the reverse of the order expected below, so the result can only
    // follow the tree: A1, then C1 deep below it, then A2.
    pC1->SetSelected(true);
    pA2->SetSelected(true);
    pA1->SetSelected(true);

    std::vector<EyeDisplayObject*> vSelected;
    m_pModel->CollectSelectedObjects(m_pRoot, vSelected);
    ASSERT_EQ(vSelected.size(), 3u);
    EXPECT_EQ(vSelected[0], pA1);
    EXPECT_EQ(vSelected[1], pC1);
    EXPECT_EQ(vSelected[2], pA2);
    EXPECT_TRUE(m_pModel->m_bSelectionHasSubdivision);
    // The root is not selected yet, and branch nodes do not set this flag.
    EXPECT_FALSE(m_pModel->m_bSelectionHasCageOrRoot);

    m_pRoot->SetSelected(true);
    // The call appends, so the earlier three entries have to go before the root can be expected in
    // front.
    vSelected.clear();
    m_pModel->CollectSelectedObjects(m_pRoot, vSelected);
    EXPECT_EQ(vSelected.front(), m_pRoot);
    EXPECT_TRUE(m_pModel->m_bSelectionHasCageOrRoot);

    // An unselected node is its own target; a selected one brings the whole node selection.
    std::vector<CNode*> vTargets;
    m_pModel->CollectTargetNodes(pB1, vTargets);
    ASSERT_EQ(vTargets.size(), 1u);
    EXPECT_EQ(vTargets[0], pB1);
    vTargets.clear();
    m_pModel->CollectTargetNodes(pC1, vTargets);
    // The selection is now the root, A1, C1 and A2.
    EXPECT_EQ(vTargets.size(), 4u);
}

TEST_F(CTreeModelQueryTest, TargetForcesAreTheSelectedForcesOrTheForceAlone)
{
    CForceObject* pF1 = AddForce("F1", 0);
    CForceObject* pF2 = AddForce("F2", 0);
    CForceObject* pF3 = AddForce("F3", 0);
    pF1->SetSelected(true);
    pF3->SetSelected(true);
    std::vector<CForceObject*> vTargets;
    m_pModel->CollectTargetForces(pF2, vTargets);
    EXPECT_EQ(vTargets, std::vector<CForceObject*>({pF2}));
    vTargets.clear();
    m_pModel->CollectTargetForces(pF3, vTargets);
    // F3 was asked for, but the selected forces come in the order of the model's list.
    EXPECT_EQ(vTargets, std::vector<CForceObject*>({pF1, pF3}));
}

TEST_F(CTreeModelQueryTest, NodeTemplateLookupByIndexAndClassName)
{
    const uint32_t nCount = m_pModel->GetNodeTemplateCount();
    ASSERT_GT(nCount, 0u);
    EXPECT_EQ(m_pModel->GetNodeTemplate(nCount - 1), m_pModel->m_vNodeTemplates.back());
    // The stitch template does not exist until TemplateOf is called on the next line, so the same
    // name is looked up before and after.
    EXPECT_EQ(m_pModel->FindNodeTemplateByClassName("TestStitch"), nullptr);
    CNode* pStitch = TemplateOf(m_cStitchKind);
    EXPECT_EQ(m_pModel->FindNodeTemplateByClassName("TestStitch"), pStitch);
    // The class name is compared with regard to case.
    EXPECT_EQ(m_pModel->FindNodeTemplateByClassName("teststitch"), nullptr);

    const uint32_t nNewCount = m_pModel->GetNodeTemplateCount();
    const struct
    {
        unsigned int m_uIndex;
        // The index as the message prints it, which is signed: the largest unsigned value appears
        // as -1.
        int m_nShown;
    } aOutOfRange[] = {{nNewCount, static_cast<int>(nNewCount)}, {static_cast<unsigned int>(-1), -1}};
    // The first case is one past the last valid index, so the upper bound itself must be refused.
    for (const auto& rCase : aOutOfRange)
    {
        m_pApp->BeginCapture();
        EXPECT_EQ(m_pModel->GetNodeTemplate(rCase.m_uIndex), nullptr);
        EXPECT_EQ(m_pApp->EndCapture(),
                  "<error>[INTERNAL ERROR - CTreeModel::GetNodeTemplate( )]Node template "
                  "index out of range (" +
                      std::to_string(rCase.m_nShown) + " not int [0, " + std::to_string(nNewCount) + "))");
    }
}

TEST_F(CTreeModelQueryTest, EditHelpersPreferTheRayCastTarget)
{
    CNode* pA1 = AddNode(m_pA, m_pRoot);
    CNode* pB1 = AddNode(m_pB, pA1);
    // The nodes' generators have to be in the compute order, because GetEditNode goes through it
    // to find a selected generator.
    m_pModel->RebuildGeneratorOrder();
    EXPECT_EQ(m_pModel->GetEditGenerator(), nullptr);
    EXPECT_EQ(m_pModel->GetEditNode(), nullptr);

    // The first selected generator in compute order that has nodes gives its first node.
    m_pB->SetSelected(true);
    // D is selected as well but has no nodes, so it cannot supply the edit node.
    m_pD->SetSelected(true);
    EXPECT_EQ(m_pModel->GetEditNode(), pB1);
    m_pApp->m_nEditMode = 1;
    pB1->SetSelected(true);
    EXPECT_EQ(m_pModel->GetEditGenerator(), m_pB);

    // Points at a node of A while B is still selected, so both answers must switch to the target's
    // node and generator.
    m_pModel->m_pRayCastTarget = pA1;
    EXPECT_EQ(m_pModel->GetEditGenerator(), m_pA);
    EXPECT_EQ(m_pModel->GetEditNode(), pA1);
    m_pModel->m_pRayCastTarget = nullptr;
}

TEST_F(CTreeModelQueryTest, SceneCameraLookupsRejectIndicesOutsideTheList)
{
    // The model has no scene cameras here, so even index 0 lies outside the list.
    EXPECT_EQ(m_pModel->GetSceneCamera(0), nullptr);
    EXPECT_EQ(m_pModel->GetSceneCamera(-1), nullptr);
    EXPECT_EQ(m_pModel->GetSceneCameraIndex(nullptr), -1);
}

TEST_F(CTreeModelQueryTest, CulledFaceCountsAreHiddenWhileAReducedLevelIsShown)
{
    m_pModel->m_nCollisionRemovedLeafFaces = 12;
    m_pModel->m_nCollisionRemovedFrondFaces = 7;
    const struct
    {
        bool m_bLod;
        int32_t m_nCount;
        int32_t m_nShown;
        // The expected leaf count. It falls to 0 only in the third case, where levels are enabled,
        // there is more than one and the shown one is not the first. Each other case fails one of
        // these conditions and keeps the 12.
        int32_t m_nLeaves;
    } aCases[] = {{false, 1, 0, 12}, {true, 3, 0, 12}, {true, 3, 1, 0}, {true, 1, 1, 12}, {false, 3, 2, 12}};
    for (const auto& rCase : aCases)
    {
        m_pModel->m_bLodEnabled = rCase.m_bLod;
        m_pModel->m_nLodCount = rCase.m_nCount;
        m_pModel->m_nShownLod = rCase.m_nShown;
        EXPECT_EQ(m_pModel->GetCollisionCulledLeafFaces(), rCase.m_nLeaves);
        // Fronds are hidden under the same conditions as leaves, so their 7 follows from the leaf
        // column.
        EXPECT_EQ(m_pModel->GetCollisionCulledFrondFaces(), rCase.m_nLeaves == 0 ? 0 : 7);
    }
}

TEST_F(CTreeModelQueryTest, SelectedObjectCountSumsTheCounters)
{
    m_pModel->m_nSelectedGenerators = 2;
    m_pModel->m_nSelectedNodes = 3;
    m_pModel->m_nSelectedControlPoints = 1;
    m_pModel->m_nSelectedActiveControlPoints = 1;
    // Each counter adds its full value: 2 + 3 + 1 + 1.
    EXPECT_EQ(m_pModel->GetSelectedObjectCount(), 7);
}

// The Tree kind with the root node's file and lightmap records.
class CTreeModelRootValueTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        // The records are set up before the base SetUp, which already makes the tree template and
        // the root node; their value arrays are sized from these records.
        SPropertyRecord sResolution;
        sResolution.m_strName = "Lightmap:Target resolution";
        sResolution.m_eType = EyeProperty::eInteger;
        SPropertyRecord sEmbed;
        sEmbed.m_strName = "File:Embed geometry";
        sEmbed.m_eType = EyeProperty::eBoolean;
        // The order fixes the slots the tests write to: 0 for the resolution and 1 for the embed
        // option.
        m_cTreeKind.m_vRecords = {sResolution, sEmbed};
        m_cTreeKind.IndexRecords();
        CTreeModelTest::SetUp();
    }
};

TEST_F(CTreeModelRootValueTest, TextureResolutionMapsTheChoiceToPixels)
{
    // Choices 0 to 8 double from 16 upwards, so choice 5 gives 16 times 32, or 512. Anything
    // outside that range, here 9 and -1, gives 128, the same as choice 3.
    const std::pair<int32_t, int32_t> aCases[] = {{0, 16},   {1, 32},  {2, 64},   {3, 128},
                                                  {4, 256},  {5, 512}, {6, 1024}, {7, 2048},
                                                  {8, 4096}, {9, 128}, {-1, 128}};
    for (const auto& rCase : aCases)
    {
        // Writes the derived value directly, so no compute is needed before the query.
        m_pRoot->m_pDerivedValues[0].SetInt(rCase.first);
        EXPECT_EQ(m_pModel->GetTextureResolution(), rCase.second) << "choice " << rCase.first;
    }
}

TEST_F(CTreeModelRootValueTest, EmbeddedGeometryIsTheRootNodeOption)
{
    // Both states are tried, so a fixed answer could not pass.
    m_pRoot->m_pDerivedValues[1].SetBool(true);
    EXPECT_TRUE(m_pModel->IsGeometryEmbedded());
    m_pRoot->m_pDerivedValues[1].SetBool(false);
    EXPECT_FALSE(m_pModel->IsGeometryEmbedded());
}

// Collapse repair after a file was read.
TEST_F(CTreeModelQueryTest, RepairDropsGeneratorsHiddenByAVanishedCollapseWithTheirLinks)
{
    // B claims to be hidden by a collapse, but nothing above it is collapsed (the collapsed ancestor
    // was deleted): B goes, with its links.
    m_pB->m_bHiddenByCollapse = true;
    // Below a collapsed D a new generator becomes hidden by the collapse.
    m_pD->m_bCollapsed = true;
    CGenerator* pUnderD = AddGenerator(m_cBranchKind, m_pD, "UnderD");
    // A stray generator of fade policy 2 that was never linked.
    CGenerator* pStray = AddGenerator(m_cBranchKind, nullptr, "Stray");
    // The policy and the missing link history together mark this generator for removal. C also
    // ends up without a parent, yet it stays.
    pStray->m_eFadePolicy = 2;
    pStray->m_bEverBeenLinked = false;
    // A collapsed generator without children loses its collapse.
    m_pE->m_bCollapsed = true;
    // The flag contradicts the graph, as E has no children; the repair has to correct it along
    // with the collapse.
    m_pE->m_bHasDescendants = true;

    // Six links at this point: the five from SetUp and the one from D to UnderD.
    const size_t nLinks = m_pModel->m_vLinks.size();
    m_pModel->RepairCollapsedGenerators();

    // Searched by name because the repair deletes the generator, after which m_pB must not be
    // followed.
    EXPECT_EQ(ByName("B"), nullptr);
    EXPECT_EQ(ByName("Stray"), nullptr);
    // The links from A to B and from B to C go with B, which leaves four.
    EXPECT_EQ(m_pModel->m_vLinks.size(), nLinks - 2);
    for (CLink* pLink : m_pModel->m_vLinks)
    {
        EXPECT_NE(pLink->GetParent()->GetName(), "B");
        EXPECT_NE(pLink->GetChild()->GetName(), "B");
    }
    EXPECT_TRUE(pUnderD->m_bHiddenByCollapse);
    EXPECT_TRUE(m_pD->m_bCollapsed);
    // SetUp had cleared this flag, so the repair itself must have found UnderD below D.
    EXPECT_TRUE(m_pD->m_bHasDescendants);
    EXPECT_FALSE(m_pE->m_bCollapsed);
    EXPECT_FALSE(m_pE->m_bHasDescendants);
    // C lost its parent link but stays.
    EXPECT_NE(ByName("C"), nullptr);
}

// Adds two generators of a kind with a collision style property and one of a kind without it, so a
// test can see that all the fronds change and the other generator does not.
class CTreeModelFrondTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp may run first here, because the frond template is made only by the
        // AddGenerator calls below, after the records are in place.
        CTreeModelTest::SetUp();
        m_cFrondKind.m_strName = "Frond";
        SPropertyRecord sStyle;
        sStyle.m_strName = "Collision:Style";
        sStyle.m_eType = EyeProperty::eInteger;
        // Puts the upper limit well above 1 and 3, the two styles the test works with.
        sStyle.m_fMax = 10.0f;
        m_cFrondKind.m_vRecords = {sStyle};
        // The base SetUp indexes only its own six kinds, so this one has to be indexed here.
        m_cFrondKind.IndexRecords();
        m_pFronds[0] = AddGenerator(m_cFrondKind, m_pTree, "Fronds 1");
        m_pFronds[1] = AddGenerator(m_cFrondKind, m_pTree, "Fronds 2");
        m_pOther = AddGenerator(m_cBranchKind, m_pTree, "Branches");
    }

    SQueryKind m_cFrondKind;
    CGenerator* m_pFronds[2] = {};
    CGenerator* m_pOther = nullptr;
};

TEST_F(CTreeModelFrondTest, OldFilesGetTheNewFrondCollisionStyle)
{
    const struct
    {
        // Versions 8.0 and 8.1 are upgraded, including 8.1.3 with its third part. From 8.2 on the
        // style is kept, as it is for the older 7.5 and for a plain "8" without a second number.
        const char* m_szVersion;
        bool m_bUpgraded;
    } aCases[] = {{"8.0", true},  {"8.1", true},  {"8.1.3", true}, {"8.2", false},
                  {"9.0", false}, {"7.5", false}, {"8", false}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szVersion);
        for (CGenerator* pFronds : m_pFronds)
        {
            ASSERT_NE(pFronds->FindProperty("Collision:Style"), nullptr);
            // Set back for each version, since an upgraded case leaves 3 behind and would spoil
            // the next check.
            pFronds->FindProperty("Collision:Style")->SetInt(1);
        }
        m_pModel->UpgradeFrondCollisionStyle(rCase.m_szVersion);
        for (CGenerator* pFronds : m_pFronds)
            EXPECT_EQ(pFronds->FindProperty("Collision:Style")->GetInt(), rCase.m_bUpgraded ? 3 : 1);
    }
    // The upgrade must not give the property to a generator whose kind lacks it.
    EXPECT_EQ(m_pOther->FindProperty("Collision:Style"), nullptr);
}
} // namespace
