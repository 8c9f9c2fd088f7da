// Links name themselves after their two ends, and a link that goes takes the child generator's nodes
// with it and has the parent's nodes computed again.

#include "model/graph/Link.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

// Drives links by hand between two stick generators of a small test tree. One test sets the ends
// in both orders and reads the name after each step; the other releases a link that has a child
// but no parent and counts the nodes left in both generators.
TEST(LinkTest, TheNameFollowsTheEndsInTheOrderTheyAreSet)
{
    STestTree tree;
    CGenerator* pA = tree.AddSticks(tree.pRootGenerator);
    CGenerator* pB = tree.AddSticks(tree.pRootGenerator);
    pA->SetName("A");
    pB->SetName("B");
    struct SCase
    {
        CGenerator* m_pFirst;
        bool m_bFirstIsParent;
        const char* m_szAfterFirst;
        const char* m_szAfterBoth;
    };
    // A parent alone already brings the arrow, a child alone does not; both orders must end in the
    // same name.
    const SCase aCases[] = {{pA, true, "A->", "A->B"}, {pB, false, "B", "A->B"}};
    for (const SCase& c : aCases)
    {
        CLink cLink(&tree.model);
        EXPECT_EQ(cLink.GetParent(), nullptr);
        EXPECT_EQ(cLink.GetChild(), nullptr);
        EXPECT_EQ(cLink.GetName(), "undefined");
        if (c.m_bFirstIsParent)
            cLink.SetParent(pA);
        else
            cLink.SetChild(pB);
        EXPECT_EQ(cLink.GetName(), c.m_szAfterFirst);
        if (c.m_bFirstIsParent)
            cLink.SetChild(pB);
        else
            cLink.SetParent(pA);
        EXPECT_EQ(cLink.GetName(), c.m_szAfterBoth);
        EXPECT_EQ(cLink.GetParent(), pA);
        EXPECT_EQ(cLink.GetChild(), pB);
        EXPECT_EQ(cLink.GetClassName(), "Link");
    }
}

TEST(LinkTest, ReleasingALinkWithOnlyAChildDeletesTheChildsNodes)
{
    STestTree tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator);
    CGenerator* pOther = tree.AddSticks(tree.pRootGenerator);
    // Both generators get a node, so pOther can show that the deletion stays with the link's own
    // child.
    for (CGenerator* pGenerator : {pSticks, pOther})
    {
        // The qualified call runs the container's own Update and bypasses any override.
        pGenerator->EyePropertyContainer::Update();
        CNode* pNode = pGenerator->CreateNode(1);
        pNode->SetGenerator(pGenerator);
        pGenerator->AddNode(pNode);
    }
    // Makes sure that the zero found later comes from a deletion.
    ASSERT_EQ(pSticks->GetNodes().size(), 1u);
    CLink* pLink = new CLink(&tree.model);
    pLink->SetChild(pSticks);
    pLink->Release();
    delete pLink;
    EXPECT_EQ(pSticks->GetNodes().size(), 0u);
    EXPECT_EQ(pOther->GetNodes().size(), 1u);
}
