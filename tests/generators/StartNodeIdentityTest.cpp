// The root kind's identity, its constant answers, creation, seeds, the subdivision node it owns and
// forwards to, its icon, and the ground placement of its children.

#include "StartNodeTestSupport.h"

#include "eye/EyeTexture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace StartNodeTest;

namespace
{
// The 16 bytes are copied into a vector so that gtest can compare whole identifiers and print both
// sequences when they differ.
std::vector<uint8_t> BytesOf(const EyeGuid& guid)
{
    return std::vector<uint8_t>(guid.Bytes(), guid.Bytes() + 16);
}

// The tolerance is absolute, 1e-5 per component. Turned positions and axes can leave a tiny
// residue where the exact answer is 0, and EXPECT_FLOAT_EQ, which counts representable steps,
// would reject such a residue.
void ExpectVec(const EyeVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}
} // namespace

TEST(StartNodeIdentity, NamesAndIdentifiers)
{
    CStartNode cNode;
    EXPECT_EQ(cNode.GetClassName(), "Tree");
    EXPECT_EQ(cNode.GetTypeName(), "Tree");
    EXPECT_EQ(BytesOf(cNode.GetClassGuid()),
              (std::vector<uint8_t>{0x0C, 0xED, 0x80, 0x1D, 0xC0, 0xBD, 0xA7, 0x48, 0x82, 0x8D, 0x1D, 0x6D,
                                    0xF3, 0x25, 0xD6, 0xB2}));
    // The kind identifier is a second identity with bytes of its own. Code that mixes it up with
    // the class identifier compiles, because both are EyeGuid values, so the two are pinned
    // separately.
    EXPECT_EQ(BytesOf(cNode.GetKindGuid()),
              (std::vector<uint8_t>{0xC2, 0x68, 0x1B, 0xC6, 0x75, 0x97, 0x96, 0x46, 0xB7, 0x3B, 0x20, 0x2A,
                                    0xED, 0x75, 0xAB, 0x80}));
    EXPECT_EQ(cNode.GetInstanceSize(), sizeof(CStartNode));
}

TEST(StartNodeIdentity, RootGeneratorReportsTheKindIdentifier)
{
    SRootGraph g;
    EXPECT_TRUE(g.m_pGenerator->IsRootGenerator());
    // Despite the matching method names, the generator's class identifier equals the node's kind
    // identifier and not the node's class identifier.
    EXPECT_EQ(g.m_pGenerator->GetClassGuid(), g.m_pRoot->GetKindGuid());
    EXPECT_EQ(g.m_pGenerator->GetName(), "Tree");
}

TEST(StartNodeIdentity, ToolbarTabsAreRebuiltFromScratch)
{
    CStartNode cNode;
    // Two stale entries tell clearing from appending: appending four tabs would give 6, and
    // reusing the old entries would leave "icon" and "tip" behind.
    std::vector<SPropertyTab> vTabs(2, SPropertyTab{"old", "Old:", "icon", "tip"});
    cNode.GetPropertyTabs(vTabs, nullptr);
    // This has to stop the test on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(vTabs.size(), 4u);
    const char* aszNames[] = {"Gen", "Shape", "LOD", "Collision"};
    const char* aszFilters[] = {"Generation:", "Shape:", "Dynamic LOD:", "Leaf Collision:|Proxy Collision:"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vTabs[i].m_strTabName, aszNames[i]);
        EXPECT_EQ(vTabs[i].m_strFilter, aszFilters[i]);
        EXPECT_TRUE(vTabs[i].m_strIcon.empty());
        EXPECT_TRUE(vTabs[i].m_strToolTip.empty());
    }
}

TEST(StartNodeIdentity, ConstantAnswersOfTheKind)
{
    CStartNode cNode;
    struct SCase
    {
        const char* szQuery;
        std::function<bool()> fnAnswer;
        bool bExpected;
    };
    // The lambdas let queries with different argument lists share one table. They hold cNode by
    // reference, so the table must not outlive the node.
    const std::vector<SCase> vCases = {
        {"IsStartNode", [&] { return cNode.IsStartNode(); }, true},
        {"IsRootOrZoneKind", [&] { return cNode.IsRootOrZoneKind(); }, true},
        {"AcceptsChildGenerators", [&] { return cNode.AcceptsChildGenerators(); }, true},
        {"CanBeHandDrawn", [&] { return cNode.CanBeHandDrawn(); }, true},
        {"ComputesBeforeWalk", [&] { return cNode.ComputesBeforeWalk(0); }, true},
        {"IsSelectable", [&] { return cNode.IsSelectable(true); }, true},
        {"UsesCollections", [&] { return cNode.UsesCollections(); }, false},
        {"DependsOnTimeline", [&] { return cNode.DependsOnTimeline(); }, false},
        {"IsSeedPropertyVisible", [&] { return cNode.IsSeedPropertyVisible(nullptr); }, false},
    };
    for (const SCase& c : vCases)
        EXPECT_EQ(c.fnAnswer(), c.bExpected) << c.szQuery;
    EXPECT_EQ(cNode.GetShaderKind(), 0);
    EXPECT_FLOAT_EQ(cNode.GetBaseRadius(), 0.5f);
}

TEST(StartNodeIdentity, NeverRemovedNorSelectedThroughTheNodePath)
{
    CStartNode cNode;
    // All three flags are raised together, so an IsInactive that looked at even one of them would
    // answer true.
    cNode.m_bDeleted = true;
    cNode.m_bCulled = true;
    cNode.m_bRejected = true;
    EXPECT_FALSE(cNode.IsInactive());
    // The request is accepted but leaves no trace that IsSelected can read.
    cNode.SetSelected(true);
    EXPECT_FALSE(cNode.IsSelected());
    // Selectable even without a position or skin, unlike other kinds.
    EXPECT_TRUE(cNode.IsSelectable(false));
}

TEST(StartNodeIdentity, CreatesSingleNodesAndArrays)
{
    CStartNode cTemplate;
    // The caller owns the created node and deletes it.
    CNode* pNode = cTemplate.CreateInstance(1, nullptr);
    ASSERT_NE(pNode, nullptr);
    EXPECT_NE(dynamic_cast<CStartNode*>(pNode), nullptr);
    delete pNode;

    // The result is an array of pointers to separately allocated nodes. Each node is therefore
    // deleted on its own, and the pointer array goes last with delete[].
    CNode** apNodes = cTemplate.CreateInstanceArray(3);
    ASSERT_NE(apNodes, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(dynamic_cast<CStartNode*>(apNodes[i]), nullptr);
        // Comparing with the earlier entries only covers each pair once: i = 2 is checked against
        // 0 and 1.
        for (int k = 0; k < i; ++k)
            EXPECT_NE(apNodes[i], apNodes[k]);
        EXPECT_FLOAT_EQ(static_cast<CStartNode*>(apNodes[i])->m_fRadius, 0.0f);
    }
    for (int i = 0; i < 3; ++i)
        delete apNodes[i];
    delete[] apNodes;
    // A negative count is answered with null and must not reach an array allocation.
    EXPECT_EQ(cTemplate.CreateInstanceArray(-1), nullptr);
}

TEST(StartNodeIdentity, NewNodeKeepsItsOwnDerivedValuesAndOneSeed)
{
    CStartNode cNode;
    // With 63 values the valid positions run from 0 to 62, which is the range the loop below
    // walks.
    EXPECT_EQ(cNode.m_nNumDerivedValues, 63);
    ASSERT_NE(cNode.m_pDerivedValues, nullptr);
    for (int i = 0; i < 63; ++i)
    {
        EXPECT_EQ(cNode.m_pDerivedValues[i].m_uValue, 0u);
        EXPECT_TRUE(cNode.m_pDerivedValues[i].IsUnedited());
    }
    // The pointer refers to storage inside the node.
    const char* pBegin = reinterpret_cast<const char*>(&cNode);
    const char* pValues = reinterpret_cast<const char*>(cNode.m_pDerivedValues);
    // The range is half open, since begin plus sizeof is one past the node. Because the pointer
    // leads into its own node, a bytewise copy of a node would still refer to the values of the
    // source.
    EXPECT_TRUE(pValues >= pBegin && pValues < pBegin + sizeof(CStartNode));

    ASSERT_EQ(cNode.m_aSeedValues.size(), 1u);
    // The slot is the address of the vector's element, so resizing m_aSeedValues would leave an
    // earlier answer dangling.
    EXPECT_EQ(cNode.GetSeedSlot(0), &cNode.m_aSeedValues[0]);
    // One past the end and a negative index both answer null instead of an address outside the
    // vector.
    EXPECT_EQ(cNode.GetSeedSlot(1), nullptr);
    EXPECT_EQ(cNode.GetSeedSlot(-1), nullptr);
    EXPECT_TRUE(cNode.m_mapTreeInfo.empty());
    EXPECT_FLOAT_EQ(cNode.m_fRadius, 0.0f);
}

TEST(StartNodeIdentity, GeneratorSeedsThePhysicsSlot)
{
    SRootGraph g;
    EyeProperty* pSeed = g.m_pGenerator->GetSeedProperties().front().m_pProperty;
    pSeed->SetInt(1234);
    g.m_pGenerator->AssignNodeSeeds(g.m_pRoot, false, true);
    const uint32_t uiHierarchy = g.m_pRoot->GetHierarchySeed();
    // The product is taken in 32-bit unsigned arithmetic and can wrap before the modulo, so the
    // test repeats it in the same type. A hierarchy seed of 10 gives 12340 % 9999 = 2341; the
    // result lies between 0 and 9998.
    EXPECT_EQ(g.m_pRoot->m_aSeedValues[0], (uiHierarchy * 1234u) % 9999u);
}

TEST(StartNodeIdentity, ChildAttachRadiusOfANewRootIsJustAboveZero)
{
    CStartNode cNode;
    // GetLength adds 0.001 to m_fRadius, so a root that has not been computed still answers a
    // positive length.
    EXPECT_FLOAT_EQ(cNode.GetLength(), 0.001f);
    cNode.m_fRadius = 4.0f;
    EXPECT_FLOAT_EQ(cNode.GetLength(), 4.001f);
}

TEST(StartNodeIdentity, NominalLengthIsTheGeneratorsRadius)
{
    SRootGraph g;
    g.SetReal(CStartNode::eShapeRadius, 7.5);
    // This answer follows the generator's radius row without the 0.001 that GetLength adds, and
    // needs no ComputeNode call first.
    EXPECT_FLOAT_EQ(g.m_pRoot->GetNominalLength(), 7.5f);
    // Without a generator the node answers the base length.
    CStartNode cLoose;
    EXPECT_FLOAT_EQ(cLoose.GetNominalLength(), 1.0f);
}

TEST(StartNodeIdentity, BranchWindIsTheDefaultBlockAtLevelZero)
{
    CScopedAppState app;
    SRootGraph g;
    CStartNode& cNode = *g.m_pRoot;
    SBranchWindBlock sBlock;
    // The block starts at 7 and the level at 5, so an output that the call leaves untouched cannot
    // pass for an answer.
    std::fill(std::begin(sBlock.m_afValues), std::end(sBlock.m_afValues), 7.0f);
    int32_t nLevel = 5;

    g.m_pModel->m_sWindState.SetMode(7);
    cNode.GetBranchWind(sBlock, 0.5f, 0, nLevel);
    EXPECT_EQ(nLevel, 0);
    // The block is four equal triples: k = 2 checks entries 6, 7 and 8.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(sBlock.m_afValues[3 * k], 0.0001f);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[3 * k + 1], 50.5099f);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[3 * k + 2], 0.0f);
    }

    // The block still holds the triples of the first call, so this mode has to overwrite each
    // entry with 0 rather than return early.
    g.m_pModel->m_sWindState.SetMode(9);
    cNode.GetBranchWind(sBlock, 0.5f, 0, nLevel);
    for (float f : sBlock.m_afValues)
        EXPECT_EQ(f, 0.0f);
}

TEST(StartNodeSubdivision, WithoutACageKindTheRootHasNoCage)
{
    // This must stand before the node, because the root creates its subdivision node during
    // construction.
    CScopedNoCageKind cNoCage;
    CStartNode cNode;
    EXPECT_EQ(cNode.GetCageNode(), nullptr);
    EXPECT_EQ(cNode.GetCageSize(), 0.0f);
    // Nothing is compared here; the call only has to return when there is no cage to forward to.
    cNode.DrawNode(true, 0, 0, nullptr);
}

TEST(StartNodeSubdivision, RootOwnsItsCageAndForwardsToIt)
{
    CScopedCageKind cage;
    SCageLog& log = cage.m_sLog;
    {
        // The inner scope ends the root's life before the last count is taken.
        CStartNode cNode;
        ASSERT_EQ(log.m_nCreated, 1);
        EXPECT_EQ(log.m_pRoot, &cNode);
        // The root hands over two of its record positions when it creates the cage, so renumbering
        // its rows must keep these in step.
        EXPECT_EQ(log.m_nLevelRecord, 46);
        EXPECT_EQ(log.m_nRelaxRecord, 45);
        ASSERT_NE(cNode.GetCageNode(), nullptr);
        EXPECT_EQ(cNode.GetCageNode(), cNode.m_pSubdivisionNode);
        // The cage hangs on m_pSubdivisionNode and has no parent, so a walk over the root's
        // children does not reach it. Drawing, computing and deleting it are up to the root.
        EXPECT_EQ(cNode.GetCageNode()->GetParent(), nullptr);
        EXPECT_FLOAT_EQ(cNode.GetCageSize(), 42.0f);

        // The cage draws first, then the children.
        CDrawLogNode* pChild = new CDrawLogNode(&log);
        cNode.AddChild(pChild, true);
        log.m_vEvents.clear();
        cNode.DrawNode(true, 2, 1, nullptr);
        // The numbers in the event show that the arguments arrive unchanged: true as 1, then 2 and
        // 1.
        EXPECT_EQ(log.m_vEvents, (std::vector<std::string>{"cage draw 1 2 1", "child draw"}));
        delete pChild;
        EXPECT_EQ(log.m_nDestroyed, 1);
    }
    // One count is the child deleted above and the other is the cage, which goes with the root.
    // The deleted child is not destroyed a second time, so it must have left the root's child
    // list.
    EXPECT_EQ(log.m_nDestroyed, 2);
}

TEST(StartNodeSubdivision, RootComputeRunsTheCageComputeAfterTheDisk)
{
    CScopedCageKind cage;
    SRootGraph g;
    SCageLog& log = cage.m_sLog;
    // Events recorded while the graph was built are dropped, so the list shows ComputeNode alone.
    log.m_vEvents.clear();
    g.SetReal(CStartNode::eShapeRadius, 12.0);
    g.m_pRoot->ComputeNode();
    EXPECT_EQ(log.m_vEvents, (std::vector<std::string>{"cage compute"}));
    // The disk is already rebuilt when the cage computes.
    EXPECT_FLOAT_EQ(g.m_pRoot->m_fRadius, 12.0f);
    // Nothing changed between the two calls, yet the cage computes again: the root forwards each
    // compute.
    g.m_pRoot->ComputeNode();
    EXPECT_EQ(log.m_vEvents.size(), 2u);
}

TEST(StartNodeSubdivision, GeneratorReachesTheCage)
{
    CScopedCageKind cage;
    SRootGraph g;
    CNode* pCage = g.m_pRoot->GetCageNode();
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->GetGenerator(), g.m_pGenerator);
    // Null is forwarded too, so the cage does not keep a generator that the root has let go.
    g.m_pRoot->SetGenerator(nullptr);
    EXPECT_EQ(pCage->GetGenerator(), nullptr);
    EXPECT_EQ(cage.m_sLog.m_vEvents.back(), "cage no generator");
    // The link is put back so that the graph is torn down in the state it was built in.
    g.m_pRoot->SetGenerator(g.m_pGenerator);
}

TEST(StartNodePlacement, ChildrenSitOnTheGroundDisk)
{
    CStartNode cNode;
    cNode.m_fRadius = 10.0f;
    cNode.SetDerivedFloat(CStartNode::eShapeSink, 0.5f);
    EyeVec3 vPosition;
    EyeMatrix3 matStart;
    EyeMatrix3 matAttach;
    // Both outputs start at 9, a value the call does not answer, which proves that they are
    // written.
    float fPath = 9.0f;
    float fRadius = 9.0f;

    // At the centre every angle gives the same point.
    for (float t : {0.0f, 0.3f, 0.75f})
    {
        // The first argument is a fraction of the disk radius and the second a fraction of a full
        // turn. At fraction 0 the angle drops out, and only the sink of 0.5 moves the point, down
        // to z = -0.5.
        ASSERT_TRUE(cNode.AttachChild(0.0f, t, 0, vPosition, matStart, matAttach, fPath, fRadius, nullptr, 0,
                                      nullptr, true));
        ExpectVec(vPosition, 0.0f, 0.0f, -0.5f);
    }
    EXPECT_EQ(fPath, 0.0f);
    EXPECT_EQ(fRadius, -1.0f);

    // A quarter turn at half the radius; the frame faces along the circle.
    ASSERT_TRUE(cNode.AttachChild(0.5f, 0.25f, 0, vPosition, matStart, matAttach, fPath, fRadius, nullptr, 0,
                                  nullptr, true));
    // Half of radius 10 is 5, and a quarter turn points along y.
    ExpectVec(vPosition, 0.0f, 5.0f, -0.5f);
    // Row 0 is the tangent at 90 degrees, row 1 points to the centre and row 2 points up, which
    // makes a right-handed frame.
    ExpectVec(matStart.GetRow(0), -1.0f, 0.0f, 0.0f);
    ExpectVec(matStart.GetRow(1), 0.0f, -1.0f, 0.0f);
    ExpectVec(matStart.GetRow(2), 0.0f, 0.0f, 1.0f);
    for (int r = 0; r < 3; ++r)
        ExpectVec(matAttach.GetRow(r), matStart.GetRow(r).x, matStart.GetRow(r).y, matStart.GetRow(r).z);

    // Roll 1 turns the position by half a turn and the frame by 180 degrees more.
    cNode.SetDerivedFloat(CStartNode::eShapeRoll, 1.0f);
    ASSERT_TRUE(cNode.AttachChild(1.0f, 0.0f, 0, vPosition, matStart, matAttach, fPath, fRadius, nullptr, 0,
                                  nullptr, true));
    // Angle 0 plus half a turn at the full radius lands on x = -10. The tangent there is (0, -1,
    // 0) and the inward direction is (1, 0, 0), so the rows keep the same relation to the circle
    // as before.
    ExpectVec(vPosition, -10.0f, 0.0f, -0.5f);
    ExpectVec(matStart.GetRow(0), 0.0f, -1.0f, 0.0f);
    ExpectVec(matStart.GetRow(1), 1.0f, 0.0f, 0.0f);
}

TEST(StartNodePlacement, GroundPlaneAndUnifiedOrientations)
{
    CStartNode cNode;
    cNode.SetDerivedFloat(CStartNode::eShapeSink, 2.0f);
    float fOffset = 0.0f;
    ExpectVec(cNode.GetUpVector(fOffset), 0.0f, 0.0f, 1.0f);
    // The offset is the sink with its positive sign, while AttachChild puts children at z = minus
    // the sink.
    EXPECT_FLOAT_EQ(fOffset, 2.0f);
    EXPECT_FALSE(cNode.ChildrenInheritStartFrame());
    cNode.SetDerivedInt(CStartNode::eUnifyChildOrientations, 1);
    EXPECT_TRUE(cNode.ChildrenInheritStartFrame());
}

class StartNodeIcon : public CGLTest
{
};

TEST_F(StartNodeIcon, AllRootNodesShareOneIconTexture)
{
    CStartNode cFirst;
    CStartNode cSecond;
    EyeTexture* pFirst = cFirst.GetIconTexture();
    ASSERT_NE(pFirst, nullptr);
    // One texture serves both nodes, so a node must not delete it when it goes.
    EXPECT_EQ(cSecond.GetIconTexture(), pFirst);
    EXPECT_EQ(cFirst.GetIconTexture(), pFirst);
}
