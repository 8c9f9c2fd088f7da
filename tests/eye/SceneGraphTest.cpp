/*
 * Exercises the scene graph with small trees of test objects: linking and unlinking, ancestor and
 * descendant walks, world matrices and world bounds. The graph is kept twice, as a parent pointer
 * in the child and as a child list in the parent, and the bool passed to LinkTo, AddChild and
 * RemoveChild decides whether the other half follows. Several tests pass false to put the halves
 * out of step and then put them right before the objects are destroyed. Objects count their
 * notifications in members such as m_nChildrenChanged, which a test resets to 0 after its setup so
 * that later checks see just the step in question.
 */
#include "eye/EyeDisplayObject.h"
#include "eye/EyeInput.h"
#include "support/VectorChecks.h"
#include "tests/eye/SceneGraphTestObjects.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ObjectList = std::vector<EyeDisplayObject*>;

void ExpectBoundsNear(const EyeBounds& cActual, const EyeBounds& cExpected, float fTolerance = 1e-5f)
{
    ExpectVecNear(cActual.vMin, cExpected.vMin, fTolerance);
    ExpectVecNear(cActual.vMax, cExpected.vMax, fTolerance);
}

std::string Names(const ObjectList& vObjects)
{
    // Gives the names in list order with one space between them, so a single string comparison
    // checks both membership and order; an empty list gives an empty string. Each pointer is
    // dereferenced, so a list with a deleted object must not be passed.
    std::string strNames;
    for (EyeDisplayObject* pObject : vObjects)
        strNames += (strNames.empty() ? "" : " ") + pObject->GetName();
    return strNames;
}

std::string ChildNames(const EyeDisplayObject& cObject)
{
    return Names(cObject.GetChildren());
}
} // namespace

TEST(SceneGraphTest, NewObjectIsAnUnlinkedRootWithDefaultAnswers)
{
    CTestObject cObject("A", false);
    EXPECT_EQ(cObject.GetParent(), nullptr);
    EXPECT_EQ(cObject.GetChildCount(), 0);
    EXPECT_EQ(cObject.GetChild(0), nullptr);
    EXPECT_FALSE(cObject.IsDetached());
    EXPECT_EQ(cObject.GetBoundingRadius(), FLT_MAX);
    EXPECT_FALSE(cObject.IsHidden());
    EXPECT_TRUE(cObject.IsMatrixDirty());
    EXPECT_EQ(cObject.GetPropertyCount(), 0u);
    EXPECT_FALSE(cObject.Supports3DRendering());
    // The qualified name calls the base class version without virtual dispatch, so an override in
    // the test class cannot supply the answer.
    EXPECT_FALSE(cObject.EyeDisplayObject::SkipsChildTraversal());
    EXPECT_FALSE(cObject.EyeDisplayObject::WantsFrontOfChildList());
    EXPECT_FALSE(cObject.IsNode());
    EXPECT_EQ(cObject.GetObjectCategory(), 4);
    EXPECT_EQ(cObject.GetIconScale(), EyeVec2(1.0f, 1.0f));
    EXPECT_EQ(cObject.GetLocalMatrix(), EyeMatrix4());
    EXPECT_EQ(cObject.GetParentMatrix(), EyeMatrix4());
}

TEST(SceneGraphTest, ColourIsPalerWhileHiddenOrIsolated)
{
    CTestObject cObject("A", false);
    const float* pColor = cObject.GetColor();
    EXPECT_FLOAT_EQ(pColor[0], 0.5f);
    EXPECT_FLOAT_EQ(pColor[1], 0.75f);
    EXPECT_FLOAT_EQ(pColor[2], 1.0f);
    EXPECT_FLOAT_EQ(pColor[3], 1.0f);
    cObject.SetIsolateHidden(true);
    pColor = cObject.GetColor();
    EXPECT_FLOAT_EQ(pColor[0], 0.75f);
    // Halfway from 0.75 to white would be 0.875, so a colour computed by averaging would not pass
    // this comparison.
    EXPECT_FLOAT_EQ(pColor[1], 0.87f);
    EXPECT_FLOAT_EQ(pColor[2], 1.0f);
    EXPECT_FLOAT_EQ(pColor[3], 1.0f);
}

TEST(SceneGraphTest, InputObjectsKeepTheirColourAndStayOutOfBounds)
{
    CTestInput cInput("Generator");
    for (bool bHidden : {false, true})
    {
        cInput.SetHidden(bHidden);
        const float* pColor = cInput.GetColor();
        EXPECT_FLOAT_EQ(pColor[0], 1.0f);
        EXPECT_FLOAT_EQ(pColor[1], 0.5f);
        EXPECT_FLOAT_EQ(pColor[2], 0.5f);
        EXPECT_FLOAT_EQ(pColor[3], 1.0f);
    }
    EXPECT_EQ(cInput.GetObjectCategory(), 2);
    EXPECT_FALSE(cInput.ContributesToBounds());

    // An input object's box never reaches the world bounds, but its children's do.
    cInput.SetHidden(false);
    cInput.SetBoundingBox(EyeBounds({-9, -9, -9}, {9, 9, 9}));
    CTestObject cChild("Child", false);
    cChild.SetBoundingBox(EyeBounds({1, 1, 1}, {2, 2, 2}));
    cInput.AddChild(&cChild, true);
    EyeBounds cAccumulator;
    EyeMatrix4 cWorld;
    // The accumulator grows from an empty box. The child adds its origin (0, 0, 0) and its box up
    // to (2, 2, 2); the oversized box of cInput would show up as -9 and 9 if it were counted.
    cInput.ComputeWorldBounds(cAccumulator, cWorld, false);
    ExpectBoundsNear(cAccumulator, EyeBounds({0, 0, 0}, {2, 2, 2}));
}

// Linking refuses to make an object its own ancestor; the graph stays as it was.
TEST(SceneGraphTest, RefusesLinksThatWouldMakeACycle)
{
    struct SCase
    {
        const char* szName;
        // Object and new parent, by index into A, B, C (chain A <- B <- C: A is the root).
        int nObject, nParent;
        bool bAddChild; // through AddChild on the parent instead of LinkTo on the object
        const char* szMessage;
    };
    const SCase aCases[] = {
        {"parent under child", 0, 1, false,
         "<warning>A - Linking A to B would create an invalid scene graph (no link created)\n<flush>"},
        {"root under grandchild", 0, 2, false,
         "<warning>A - Linking A to C would create an invalid scene graph (no link created)\n<flush>"},
        {"child adds its parent", 1, 2, true,
         "<warning>C - Adding B to C would create an invalid scene graph (no link created)\n<flush>"},
        {"grandchild adds the root", 0, 2, true,
         "<warning>C - Adding A to C would create an invalid scene graph (no link created)\n<flush>"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTestObject cA("A", false), cB("B", false), cC("C", false);
        cB.LinkTo(&cA, true);
        cC.LinkTo(&cB, true);
        CTestObject* apObjects[] = {&cA, &cB, &cC};
        // Building the chain has already raised the counters, so they are cleared to let the
        // checks below see notifications from the refused call alone.
        for (CTestObject* pObject : apObjects)
            pObject->m_nChildrenChanged = 0;

        CCapturedOutput cOutput(false);
        if (c.bAddChild)
            apObjects[c.nParent]->AddChild(apObjects[c.nObject], true);
        else
            apObjects[c.nObject]->LinkTo(apObjects[c.nParent], true);
        // The whole captured text has to match, so exactly one warning is written. It opens with
        // the object the method was called on: the would-be child for LinkTo, the would-be parent
        // for AddChild.
        EXPECT_EQ(cOutput.Text(), c.szMessage);

        EXPECT_EQ(cA.GetParent(), nullptr);
        EXPECT_EQ(cB.GetParent(), &cA);
        EXPECT_EQ(cC.GetParent(), &cB);
        EXPECT_EQ(ChildNames(cA), "B");
        EXPECT_EQ(ChildNames(cB), "C");
        EXPECT_EQ(ChildNames(cC), "");
        for (CTestObject* pObject : apObjects)
            EXPECT_EQ(pObject->m_nChildrenChanged, 0) << pObject->GetName();
    }
}

TEST(SceneGraphTest, LinkingToItselfOrTheCurrentParentChangesNothing)
{
    CTestObject cA("A", false), cB("B", false);
    cB.LinkTo(&cA, true);
    cA.m_nChildrenChanged = cB.m_nChildrenChanged = 0;
    CCapturedOutput cOutput(false);
    // These three calls are dropped silently, unlike a link that would make a cycle. Linking to
    // the current parent also sends no notification, whereas repeating AddChild for an existing
    // child sends one.
    cB.LinkTo(&cB, true);
    cB.LinkTo(&cA, true);
    cA.AddChild(&cA, true);
    EXPECT_EQ(cOutput.Text(), "");
    EXPECT_EQ(cB.GetParent(), &cA);
    EXPECT_EQ(ChildNames(cA), "B");
    EXPECT_EQ(cA.m_nChildrenChanged, 0);
    EXPECT_EQ(cB.m_nChildrenChanged, 0);
}

TEST(SceneGraphTest, AddChildLinksAndNotifiesBothSides)
{
    CTestObject cParent("P", false), cChild("C", false);
    cParent.AddChild(&cChild, true);
    EXPECT_EQ(cChild.GetParent(), &cParent);
    EXPECT_EQ(ChildNames(cParent), "C");
    EXPECT_GE(cParent.m_nChildrenChanged, 1);
    EXPECT_GE(cChild.m_nChildrenChanged, 1);

    // Adding it again neither duplicates it nor stays silent.
    cParent.m_nChildrenChanged = 0;
    cParent.AddChild(&cChild, true);
    EXPECT_EQ(ChildNames(cParent), "C");
    EXPECT_EQ(cParent.m_nChildrenChanged, 1);
}

TEST(SceneGraphTest, ListOnlyAndPointerOnlyOperations)
{
    CTestObject cParent("P", false), cChild("C", false);
    // AddChild without link: the list changes, the parent pointer does not.
    cParent.AddChild(&cChild, false);
    EXPECT_EQ(ChildNames(cParent), "C");
    EXPECT_EQ(cChild.GetParent(), nullptr);
    cParent.RemoveChild(&cChild, false);
    EXPECT_EQ(cParent.GetChildCount(), 0);

    // LinkTo without link: the pointer changes, the lists do not.
    cChild.LinkTo(&cParent, false);
    EXPECT_EQ(cChild.GetParent(), &cParent);
    EXPECT_EQ(cParent.GetChildCount(), 0);
    // RemoveChild of an object that is not in the list does nothing.
    cParent.m_nChildrenChanged = 0;
    // The list decides: P is the parent but does not list C, so even with unlink requested the
    // pointer stays.
    cParent.RemoveChild(&cChild, true);
    EXPECT_EQ(cChild.GetParent(), &cParent);
    EXPECT_EQ(cParent.m_nChildrenChanged, 0);
    // Clears the pointer by hand, as no list entry exists that could be removed along with it.
    cChild.LinkTo(nullptr, false);
}

TEST(SceneGraphTest, RemoveChildWithUnlinkMakesARoot)
{
    CTestObject cParent("P", false), cA("A", false), cB("B", false);
    cParent.AddChild(&cA, true);
    cParent.AddChild(&cB, true);
    cParent.m_nChildrenChanged = 0;
    cParent.RemoveChild(&cA, true);
    EXPECT_EQ(cA.GetParent(), nullptr);
    EXPECT_EQ(ChildNames(cParent), "B");
    EXPECT_EQ(cParent.m_nChildrenChanged, 1);

    // Without unlink the child keeps its parent pointer.
    cParent.RemoveChild(&cB, false);
    EXPECT_EQ(cParent.GetChildCount(), 0);
    EXPECT_EQ(cB.GetParent(), &cParent);
    cB.LinkTo(nullptr, false);
}

TEST(SceneGraphTest, ReparentingMovesTheChildBetweenLists)
{
    struct SCase
    {
        const char* szName;
        void (*pfnMove)(CTestObject& cChild, CTestObject& cNewParent);
    };
    const SCase aCases[] = {
        {"LinkTo", [](CTestObject& cChild, CTestObject& cNewParent) { cChild.LinkTo(&cNewParent, true); }},
        {"AddChild",
         [](CTestObject& cChild, CTestObject& cNewParent) { cNewParent.AddChild(&cChild, true); }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTestObject cOld("Old", false), cNew("New", false), cChild("C", false), cSibling("S", false);
        cOld.AddChild(&cChild, true);
        cOld.AddChild(&cSibling, true);
        cNew.AddChild(&cSibling, false); // a list-only entry, to see that C goes to the end
        cOld.m_nChildrenChanged = cNew.m_nChildrenChanged = cChild.m_nChildrenChanged = 0;

        c.pfnMove(cChild, cNew);

        EXPECT_EQ(cChild.GetParent(), &cNew);
        EXPECT_EQ(ChildNames(cOld), "S");
        EXPECT_EQ(ChildNames(cNew), "S C");
        EXPECT_GE(cOld.m_nChildrenChanged, 1);
        EXPECT_GE(cNew.m_nChildrenChanged, 1);
        EXPECT_GE(cChild.m_nChildrenChanged, 1);
        // cSibling has cOld as its parent and is destroyed before cNew, so the extra entry would
        // be left pointing at a destroyed object if it were not removed here.
        cNew.RemoveChild(&cSibling, false);
    }
}

TEST(SceneGraphTest, LinkingToNullMakesARootAndLeavesTheOldList)
{
    CTestObject cParent("P", false), cChild("C", false);
    cChild.LinkTo(&cParent, true);
    ASSERT_EQ(ChildNames(cParent), "C");
    cChild.LinkTo(nullptr, true);
    EXPECT_EQ(cChild.GetParent(), nullptr);
    EXPECT_EQ(cParent.GetChildCount(), 0);
}

TEST(SceneGraphTest, LinkingUnderAListedChildTakesItOutFirst)
{
    // P lists C without being its parent; linking P under C takes C out of P's list and unlinks it.
    CTestObject cP("P", false), cC("C", false), cOther("X", false);
    cP.AddChild(&cC, false);
    // C's pointer leads to X, so walking up from C never meets P and the link below is not refused
    // as a cycle, even though P lists C.
    cC.LinkTo(&cOther, false);
    cP.LinkTo(&cC, true);
    EXPECT_EQ(cP.GetParent(), &cC);
    // Taking C out of P's list clears its parent pointer although that pointed to X. Without the
    // removal P and C would each list the other, and a walk down the children would not end.
    EXPECT_EQ(cC.GetParent(), nullptr);
    EXPECT_EQ(ChildNames(cP), "");
    EXPECT_EQ(ChildNames(cC), "P");
}

TEST(SceneGraphTest, FrontWantingChildrenGoFirstUnlessADocumentLoads)
{
    std::unique_ptr<CRecordingApp> pApp(CRecordingApp::Create());
    for (bool bLoading : {false, true})
    {
        SCOPED_TRACE(bLoading ? "loading" : "editing");
        pApp->m_bLoading = bLoading;
        CTestObject cParent("P", false), cA("A", false), cB("B", false), cAnchor("Anchor", false);
        // Set before the object is added, because its place in the list is chosen on insertion. It
        // is added last, so ending up first shows that it was put ahead of A and B.
        cAnchor.m_bWantsFront = true;
        cParent.AddChild(&cA, true);
        cParent.AddChild(&cB, true);
        cParent.AddChild(&cAnchor, true);
        EXPECT_EQ(ChildNames(cParent), bLoading ? "A B Anchor" : "Anchor A B");
        EXPECT_EQ(cAnchor.GetParent(), &cParent);
    }
}

TEST(SceneGraphTest, GetChildAndAncestors)
{
    CTestObject cRoot("Root", false), cMid("Mid", false), cLeaf("Leaf", false), cOther("Other", false);
    cMid.LinkTo(&cRoot, true);
    cLeaf.LinkTo(&cMid, true);
    cOther.LinkTo(&cMid, true);
    EXPECT_EQ(cMid.GetChildCount(), 2);
    EXPECT_EQ(cMid.GetChild(0), &cLeaf);
    EXPECT_EQ(cMid.GetChild(1), &cOther);
    // Both 2, one past the end, and -1 give null instead of reading outside the list.
    EXPECT_EQ(cMid.GetChild(2), nullptr);
    EXPECT_EQ(cMid.GetChild(-1), nullptr);

    ObjectList vAncestors;
    cLeaf.GetAncestors(vAncestors);
    EXPECT_EQ(Names(vAncestors), "Root Mid");
    // The vector still holds Root and Mid here, so an empty result shows that GetAncestors clears
    // it before filling it. Ancestors come root first and leave out the object itself.
    cRoot.GetAncestors(vAncestors);
    EXPECT_TRUE(vAncestors.empty());
}

TEST(SceneGraphTest, DeletingAParentLeavesItsChildrenAsRoots)
{
    CTestObject cGrand("G", false), cA("A", false), cB("B", false);
    auto pParent = std::make_unique<CTestObject>("P", false);
    pParent->LinkTo(&cGrand, true);
    cA.LinkTo(pParent.get(), true);
    cB.LinkTo(pParent.get(), true);
    cGrand.m_nChildrenChanged = 0;
    pParent.reset();
    EXPECT_EQ(cA.GetParent(), nullptr);
    EXPECT_EQ(cB.GetParent(), nullptr);
    EXPECT_EQ(cGrand.GetChildCount(), 0);
    // One notification for losing P; releasing A and B does not reach the grandparent.
    EXPECT_EQ(cGrand.m_nChildrenChanged, 1);
}

TEST(SceneGraphTest, DeletingADetachedObjectLeavesItsParentsListAlone)
{
    CTestObject cParent("P", false);
    auto pChild = std::make_unique<CTestObject>("C", false);
    EyeDisplayObject* pRaw = pChild.get();
    pChild->LinkTo(&cParent, true);
    pChild->SetDetached(true);
    EXPECT_TRUE(pChild->IsDetached());
    cParent.m_nChildrenChanged = 0;
    pChild.reset();
    // The list now holds the address of a deleted object. Counting is allowed, but ChildNames
    // would read through it, and RemoveChild must be given false, since unlinking would write to
    // the object.
    EXPECT_EQ(cParent.GetChildCount(), 1);
    EXPECT_EQ(cParent.m_nChildrenChanged, 0);
    // The owner deleting the subtree maintains the list itself (the pointer is only compared).
    cParent.RemoveChild(pRaw, false);
    EXPECT_EQ(cParent.GetChildCount(), 0);
}

// World matrices multiply the object's matrix by its ancestors': p_world = p * M_self * M_parent * ...
TEST(SceneGraphTest, WorldMatrixThroughAParentChain)
{
    CTestObject cRoot("Root"), cMid("Mid"), cPlain("Plain", false), cLeaf("Leaf");
    cPlain.m_bHasTransform = false;
    cMid.LinkTo(&cRoot, true);
    cPlain.LinkTo(&cMid, true);
    cLeaf.LinkTo(&cPlain, true);
    cRoot.SetTranslation(EyeVec3(10, 0, 0));
    // Set after the translation but applied before it: x = 1 becomes 1 * 2 + 10 = 12, not (1 + 10)
    // * 2 = 22.
    cRoot.SetScale(EyeVec3(2, 2, 2));
    cMid.SetRotation(EyeVec3(0, 0, 1), 90.0f);
    cLeaf.SetTranslation(EyeVec3(1, 0, 0));

    struct SCase
    {
        EyeDisplayObject* pObject;
        EyeVec3 vLocal;
        EyeVec3 vWorld;
    };
    // For the last row, leaf point (0, 1, 0) moves to (1, 1, 0), passes Plain unchanged, turns to
    // (-1, 1, 0) in Mid, doubles to (-2, 2, 0) and shifts to (8, 2, 0) in Root. Multiplying in the
    // other order would give a different point.
    const SCase aCases[] = {
        {&cRoot, {1, 0, 0}, {12, 0, 0}},
        {&cMid, {1, 0, 0}, {10, 2, 0}},
        // An object without a transform passes its parent's matrix through.
        {&cPlain, {1, 0, 0}, {10, 2, 0}},
        {&cLeaf, {0, 0, 0}, {10, 2, 0}},
        {&cLeaf, {0, 1, 0}, {8, 2, 0}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pObject->GetName());
        ExpectVecNear(c.pObject->GetWorldMatrix().TransformPoint(c.vLocal), c.vWorld);
    }

    // A change high up reaches the leaf's world matrix and is announced to the whole subtree.
    cLeaf.m_nTransformChangedFromParent = 0;
    cRoot.SetTranslation(EyeVec3(0, 0, 5));
    // Root is three levels up and Plain has no transform, so the announcement has to pass through
    // an object that has no matrix of its own.
    EXPECT_GE(cLeaf.m_nTransformChangedFromParent, 1);
    // The leaf's origin goes to (1, 0, 0), (0, 1, 0), (0, 2, 0) and then up by 5. Root keeps its
    // scale, and a stale matrix would still give (10, 2, 0).
    ExpectVecNear(cLeaf.GetWorldMatrix().TransformPoint(EyeVec3(0, 0, 0)), EyeVec3(0, 2, 5));
}

TEST(SceneGraphTest, WorldBoxOfOneObject)
{
    CTestObject cRoot("Root"), cChild("Child");
    cChild.LinkTo(&cRoot, true);
    cRoot.SetTranslation(EyeVec3(5, 0, 0));
    cChild.SetRotation(EyeVec3(0, 0, 1), 90.0f);

    // Empty box: the origin alone when asked for, otherwise the empty box unchanged.
    ExpectBoundsNear(cChild.GetBounds(true), EyeBounds({5, 0, 0}, {5, 0, 0}));
    EXPECT_EQ(cChild.GetBounds(false), EyeBounds());

    cChild.SetBoundingBox(EyeBounds({1, 0, 0}, {2, 1, 1}));
    // Rotated by 90 about z: x in [1, 2] -> y in [1, 2]; y in [0, 1] -> x in [-1, 0].
    ExpectBoundsNear(cChild.GetBounds(false), EyeBounds({4, 1, 0}, {5, 2, 1}));
    // The origin (5, 0, 0) lowers the y minimum from 1 to 0; x and z already contain it.
    ExpectBoundsNear(cChild.GetBounds(true), EyeBounds({4, 0, 0}, {5, 2, 1}));
}

TEST(SceneGraphTest, SubtreeBoundsSkipHiddenBoxesButVisitTheirChildren)
{
    CTestObject cRoot("Root"), cGroup("Group"), cVisible("Visible"), cNoBounds("NoBounds"), cEmpty("Empty");
    cGroup.LinkTo(&cRoot, true);
    cVisible.LinkTo(&cGroup, true);
    cNoBounds.LinkTo(&cGroup, true);
    cEmpty.LinkTo(&cRoot, true);
    cRoot.SetTranslation(EyeVec3(100, 0, 0));
    cGroup.SetTranslation(EyeVec3(0, 10, 0));
    cVisible.SetTranslation(EyeVec3(0, 0, 1));
    cRoot.SetBoundingBox(EyeBounds({-1, -1, -1}, {1, 1, 1}));
    // The boxes of 50 and 70 are far larger than the rest, so counting either by mistake would be
    // plain in the result.
    cGroup.SetBoundingBox(EyeBounds({-50, -50, -50}, {50, 50, 50}));
    cVisible.SetBoundingBox(EyeBounds({1, 1, 1}, {2, 2, 2}));
    cNoBounds.SetBoundingBox(EyeBounds({-70, -70, -70}, {70, 70, 70}));
    cNoBounds.m_bContributes = false;
    // Hides Group's own box, yet its translation of 10 on y still applies to the children below
    // it.
    cGroup.SetHidden(true);

    EyeBounds cAccumulator;
    EyeMatrix4 cWorld;
    cRoot.ComputeWorldBounds(cAccumulator, cWorld, false);
    // Root box around (100, 0, 0); the visible child at (100, 10, 1) + its box, with the origins of the
    // children (always included below the top) at (100, 10, 1). The empty child adds its origin only
    // when its box is valid, which it is not.
    ExpectBoundsNear(cAccumulator, EyeBounds({99, -1, -1}, {102, 12, 3}));
    // The caller's matrix receives the root's own matrix.
    ExpectVecNear(cWorld.GetTranslation(), EyeVec3(100, 0, 0));

    // A root that skips its children adds only its own box.
    cRoot.m_bSkipsChildren = true;
    EyeBounds cOwnOnly;
    // A fresh identity, because cWorld now holds Root's matrix and would be multiplied in again,
    // moving the box to around x = 200. The accumulator is new too, as the earlier, larger box
    // would hide the difference.
    EyeMatrix4 cIdentity;
    cRoot.ComputeWorldBounds(cOwnOnly, cIdentity, false);
    ExpectBoundsNear(cOwnOnly, EyeBounds({99, -1, -1}, {101, 1, 1}));
}

TEST(SceneGraphTest, SubtreeBoundsIncludeChildOriginsAndHonourTheCallersMatrix)
{
    CTestObject cRoot("Root"), cChild("Child");
    cChild.LinkTo(&cRoot, true);
    cChild.SetTranslation(EyeVec3(0, 0, 3));
    cRoot.SetBoundingBox(EyeBounds({1, 1, 1}, {2, 2, 2}));
    cChild.SetBoundingBox(EyeBounds({1, 1, 1}, {2, 2, 2}));

    struct SCase
    {
        const char* szName;
        bool bIncludeOrigin;
        EyeVec3 vParentTranslation;
        EyeBounds cExpected;
    };
    // The child's box lies at (1, 1, 4) to (2, 2, 5) and its origin at (0, 0, 3), so with Root's
    // box the minimum is (0, 0, 1). Root's origin lowers z to 0, and the parent matrix adds 10 to
    // x.
    const SCase aCases[] = {
        // The child always includes its origin (0, 0, 3); the top object only when asked.
        {"without origin", false, {0, 0, 0}, EyeBounds({0, 0, 1}, {2, 2, 5})},
        {"with origin", true, {0, 0, 0}, EyeBounds({0, 0, 0}, {2, 2, 5})},
        {"under a parent matrix", false, {10, 0, 0}, EyeBounds({10, 0, 1}, {12, 2, 5})},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        EyeBounds cAccumulator;
        // Built anew in each pass, since the call writes Root's world matrix into it.
        EyeMatrix4 cWorld;
        cWorld.SetTranslation(c.vParentTranslation);
        cRoot.ComputeWorldBounds(cAccumulator, cWorld, c.bIncludeOrigin);
        ExpectBoundsNear(cAccumulator, c.cExpected);
    }
}

TEST(SceneGraphTest, CollectDescendantsSkipsHiddenObjectsAndInactiveHiddenSubtrees)
{
    // Root ─ A (hidden) ─ A1
    //      └ B (hidden, inactive) ─ B1
    //      └ C ─ C1 (isolated)
    CTestObject cRoot("Root", false), cA("A", false), cA1("A1", false), cB("B", false), cB1("B1", false),
        cC("C", false), cC1("C1", false);
    cA.LinkTo(&cRoot, true);
    cA1.LinkTo(&cA, true);
    cB.LinkTo(&cRoot, true);
    cB1.LinkTo(&cB, true);
    cC.LinkTo(&cRoot, true);
    cC1.LinkTo(&cC, true);
    cA.SetHidden(true);
    cB.SetHidden(true);
    // Hidden alone drops just the object, as A and A1 show; hidden and inactive together cut off
    // the subtree, so B1 is missing although it is not hidden itself.
    cB.m_bInactive = true;
    cC1.SetIsolateHidden(true);

    ObjectList vAll;
    cRoot.CollectDescendants(vAll, false);
    // Depth first, each parent ahead of its children and siblings in list order, starting with the
    // object itself.
    EXPECT_EQ(Names(vAll), "Root A A1 B B1 C C1");
    ObjectList vVisible;
    cRoot.CollectDescendants(vVisible, true);
    EXPECT_EQ(Names(vVisible), "Root A1 C");
}

TEST(SceneGraphTest, SelectionWalksTheWholeSubtree)
{
    CTestObject cRoot("Root", false), cA("A", false), cA1("A1", false), cB("B", false);
    cA.LinkTo(&cRoot, true);
    cA1.LinkTo(&cA, true);
    cB.LinkTo(&cRoot, true);
    // Hiding A has no effect on the selection: A and A1 are still set and collected below.
    cA.SetHidden(true);

    cA.SetSelectedRecursive(true);
    ObjectList vSelected;
    cRoot.CollectSelected(vSelected);
    EXPECT_EQ(Names(vSelected), "A A1");

    cRoot.SetSelectedRecursive(true);
    vSelected.clear();
    cRoot.CollectSelected(vSelected);
    EXPECT_EQ(Names(vSelected), "Root A A1 B");

    cRoot.SetSelectedRecursive(false);
    vSelected.clear();
    cRoot.CollectSelected(vSelected);
    EXPECT_TRUE(vSelected.empty());
}

TEST(SceneGraphTest, DisplayMatrixIsStoredOnlyForObjectsWithATransform)
{
    CTestObject cParent("P", false), cChild("C", false), cPlain("Plain", false);
    cPlain.m_bHasTransform = false;
    cChild.LinkTo(&cParent, true);
    EyeMatrix4 cMatrix;
    cMatrix.SetTranslation(EyeVec3(1, 2, 3));
    cParent.SetLocalMatrix(cMatrix);
    EXPECT_EQ(cParent.GetLocalMatrix(), cMatrix);
    EXPECT_EQ(cChild.GetParentMatrix(), cMatrix);
    EXPECT_EQ(cChild.GetLocalMatrix(), EyeMatrix4());
    // Without a transform the matrix is dropped, and GetLocalMatrix goes on answering the
    // identity.
    cPlain.SetLocalMatrix(cMatrix);
    EXPECT_EQ(cPlain.GetLocalMatrix(), EyeMatrix4());
}
