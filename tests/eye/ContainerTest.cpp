/*
 * Tests a property container through CTestContainer, whose counters and callbacks show when
 * computing and notification happen. In the usual path a setter marks the property modified and
 * the container dirty, and the next read or Update computes once and clears both. A driving
 * property takes another path: its setter calls the container's handler at once and leaves the
 * container clean. Further tests pin down lookup, order, naming, release and deletion. The
 * property subclasses report through pointers to locals of the test, so those locals must outlive
 * the container.
 */
#include "EyeCoreTestObjects.h"
#include "eye/EyeMultiProperty.h"
#include "support/HeadlessApp.h"
#include <gtest/gtest.h>

TEST(ContainerTest, ValueChangeDirtiesOnceAndComputesOnceBeforeTheNextRead)
{
    CTestContainer container;
    EyeProperty* pWidth = container.CreateProperty("Width", EyeProperty::eReal, true);
    EyeProperty* pHeight = container.CreateProperty("Height", EyeProperty::eReal, true);
    // Uses up the pending work from creation, so the count starts at a known 1 and the later steps
    // can be counted from there.
    container.Update();
    ASSERT_EQ(container.m_nComputeCount, 1);

    pWidth->SetReal(2.0);
    // The second write comes while the container is already dirty. It must neither compute nor
    // list the property twice: the later compute sees one "Width" and the value 3.0.
    pWidth->SetReal(3.0);
    EXPECT_TRUE(container.IsDirty());
    EXPECT_EQ(container.m_nComputeCount, 1); // nothing computed yet

    // Any read of the container computes once, and Compute sees exactly the changed property.
    EXPECT_EQ(pHeight->GetReal(), 0.0);
    // Reading Height was enough to compute, though Width is what changed: being dirty belongs to
    // the container, not to the single property.
    EXPECT_EQ(container.m_nComputeCount, 2);
    EXPECT_EQ(container.m_vModifiedAtCompute, std::vector<std::string>{"Width"});
    EXPECT_FALSE(container.IsDirty());
    EXPECT_EQ(pWidth->GetReal(), 3.0);
    EXPECT_EQ(container.m_nComputeCount, 2);
    EXPECT_FALSE(pWidth->IsModified());
    EXPECT_FALSE(pHeight->IsModified());
}

TEST(ContainerTest, ReadInsideComputeDoesNotNestAndChangesInsideComputeLeaveItClean)
{
    CTestContainer container;
    EyeProperty* pInput = container.CreateProperty("Input", EyeProperty::eReal, true);
    EyeProperty* pOutput = container.CreateProperty("Output", EyeProperty::eReal, true);
    // The callback reads one property and writes another while the container is still computing.
    // If that read started a compute, the callback would call itself without end; if the write
    // dirtied the container, the next read would compute again.
    container.m_fnOnCompute = [&] { pOutput->SetReal(pInput->GetReal() * 2.0); };
    container.Update();
    const int nComputes = container.m_nComputeCount;

    pInput->SetReal(4.0);
    // This one read triggers the compute and returns its result: 4.0 goes in, the callback stores
    // 4.0 * 2.0, and 8.0 comes back with the count up by one.
    EXPECT_EQ(pOutput->GetReal(), 8.0);
    EXPECT_EQ(container.m_nComputeCount, nComputes + 1);
    EXPECT_FALSE(container.IsDirty());
    EXPECT_FALSE(pOutput->IsModified());
}

TEST(ContainerTest, DrivingPropertyRunsOnPropertyChangedAndLeavesTheContainerClean)
{
    CTestContainer container;
    EyeProperty* pReset =
        container.CreateProperty("Transform:Translation:Reset translation", EyeProperty::eBoolean, false);
    EyeProperty* pX = container.CreateProperty("Transform:Translation:X", EyeProperty::eReal, true);
    // The container decides which property is driving. From here NotifyContainer answers true for
    // pReset and false for pX.
    container.m_pDriving = pReset;
    EXPECT_TRUE(pReset->NotifyContainer());
    EXPECT_FALSE(pX->NotifyContainer());
    container.Update();
    const int nComputes = container.m_nComputeCount;

    pReset->SetBool(true);
    EXPECT_EQ(container.m_nPropertyChangedCount, 1);
    // This was recorded while the handler ran, so the container was clean during the dispatch and
    // not just after it.
    EXPECT_FALSE(container.m_bDirtyWhenChanged);
    EXPECT_FALSE(container.IsDirty());
    // No compute has run since the write, so nothing has cleared the flag yet.
    EXPECT_TRUE(pReset->m_bModified);
    EXPECT_EQ(container.m_nComputeCount, nComputes);

    // What the handler changes reports its own change.
    pX->SetReal(5.0);
    // Settles the change of X to 5.0. Otherwise the dirty state checked below could stem from this
    // write instead of the one in the handler.
    container.Update();
    container.m_fnOnChanged = [&](EyeProperty*) { pX->SetReal(0.0); };
    pReset->SetBool(false);
    EXPECT_EQ(container.m_nPropertyChangedCount, 2);
    // Must be checked before X is read, because the read computes and cleans the container. The
    // count of 2 above also shows that the handler's write to X did not call the handler again.
    EXPECT_TRUE(container.IsDirty());
    EXPECT_EQ(pX->GetReal(), 0.0);
}

TEST(ContainerTest, Lookup)
{
    CTestContainer container;
    EyeProperty* pFirst = container.CreateProperty("Shape:Length", EyeProperty::eReal, true);
    // A second property with the same name is accepted and kept as a separate object. Lookup by
    // name then returns the one created first.
    EyeProperty* pSecond = container.CreateProperty("Shape:Length", EyeProperty::eReal, true);
    EyeProperty* pLabelled = container.CreateProperty("Generation:First", EyeProperty::eReal, true);
    pLabelled->SetLabel("Generation:Shared:Boundaries:First");
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(container.FindProperty("Shape:Length"), pFirst);
    // A match must be exact: a different case, a mere prefix or a trailing space finds nothing.
    EXPECT_EQ(container.FindProperty("shape:length"), nullptr);
    EXPECT_EQ(container.FindProperty("Shape:Len"), nullptr);
    EXPECT_EQ(container.FindProperty("Shape:Length "), nullptr);
    EXPECT_EQ(container.FindPropertyByLabel("Generation:Shared:Boundaries:First"), pLabelled);
    // No label was set on pFirst, so its name answers for the label.
    EXPECT_EQ(container.FindPropertyByLabel("Shape:Length"), pFirst);
    EXPECT_EQ(container.GetPropertyCount(), 3u);
    EXPECT_EQ(container.GetProperty(2), pLabelled);
    // The name counts as taken here because another property, pFirst, holds it. On the next line
    // the property asked about is the sole holder, which does not count against it.
    EXPECT_FALSE(container.IsNameFree(pSecond, "Shape:Length"));
    EXPECT_TRUE(container.IsNameFree(pLabelled, "Generation:First"));
}

TEST(ContainerTest, SortedListIsByteOrder)
{
    CTestContainer container;
    for (const char* szName : {"branch", "Branch:Length", "Branch", "apple", "Zone", "B"})
        container.CreateProperty(szName, EyeProperty::eReal, true);
    std::vector<EyeProperty*> vSorted;
    container.GetProperties(vSorted, true);
    std::vector<std::string> vNames;
    for (EyeProperty* pProperty : vSorted)
        vNames.push_back(pProperty->GetName());
    // Upper case sorts before lower case, as 'Z' (0x5A) is below 'a' (0x61), and a name sorts
    // before its own extensions, as "Branch" before "Branch:Length".
    EXPECT_EQ(vNames, (std::vector<std::string>{"B", "Branch", "Branch:Length", "Zone", "apple", "branch"}));
    // The list itself keeps creation order.
    EXPECT_EQ(PropertyNames(container),
              (std::vector<std::string>{"branch", "Branch:Length", "Branch", "apple", "Zone", "B"}));
}

TEST(ContainerTest, MoveProperty)
{
    struct SCase
    {
        const char* szCase;
        int nFrom; // -1: a property of another container
        // The position the property has after the move. Moving B from 1 to 2 takes it out, leaving
        // A, C, D, and puts it back at 2: A, C, B, D. With four properties 3 is the last valid
        // index, and 4 is refused.
        int nIndex;
        std::vector<std::string> vExpected;
        // Empty where the move must succeed silently. The refused moves must leave the order
        // untouched as well as print this text.
        std::string strMessage;
    };
    const SCase aCases[] = {
        {"to the end", 0, 3, {"B", "C", "D", "A"}, ""},
        {"to the front", 2, 0, {"C", "A", "B", "D"}, ""},
        {"forward by one", 1, 2, {"A", "C", "B", "D"}, ""},
        {"own position", 1, 1, {"A", "B", "C", "D"}, ""},
        {"index too large",
         0,
         4,
         {"A", "B", "C", "D"},
         "<warning>Could not move property [A] in list. Index passed [4] is out of range.\n"},
        {"negative index",
         0,
         -1,
         {"A", "B", "C", "D"},
         "<warning>Could not move property [A] in list. Index passed [-1] is out of range.\n"},
        {"not in the list",
         -1,
         1,
         {"A", "B", "C", "D"},
         "<warning>Property [Stranger] could not be found in current list of properties\n"},
    };
    for (const SCase& c : aCases)
    {
        // Built anew for each case, so that one move does not change the starting order of the
        // next.
        CTestContainer container;
        CTestContainer other;
        std::vector<EyeProperty*> vProperties;
        for (const char* szName : {"A", "B", "C", "D"})
            vProperties.push_back(container.CreateProperty(szName, EyeProperty::eInteger, true));
        EyeProperty* pStranger = other.CreateProperty("Stranger", EyeProperty::eInteger, true);
        CCapturedOutput output(false);
        container.MoveProperty(c.nFrom < 0 ? pStranger : vProperties[c.nFrom], c.nIndex);
        EXPECT_EQ(PropertyNames(container), c.vExpected) << c.szCase;
        EXPECT_EQ(output.Text(), c.strMessage) << c.szCase;
    }
}

TEST(ContainerTest, DeleteProperty)
{
    CTestContainer container;
    EyeProperty* pA = container.CreateProperty("A", EyeProperty::eReal, true);
    container.CreateProperty("B", EyeProperty::eReal, true);
    // The container owns its properties and frees this one, so pA dangles from here on.
    container.DeleteProperty(pA);
    EXPECT_EQ(PropertyNames(container), std::vector<std::string>{"B"});

    CCapturedOutput output(false);
    // Null is reported and ignored; the count below shows that B is still in the list.
    container.DeleteProperty(nullptr);
    EXPECT_EQ(output.Text(), "<warning> EyePropertyContainer - NULL passed to DeleteProperty\n");
    EXPECT_EQ(container.GetPropertyCount(), 1u);
}

TEST(ContainerTest, DefaultAnswers)
{
    CTestContainer container;
    EyeProperty* pThis = container.CreateProperty("Reserved:This", EyeProperty::eContainerObject, false);
    EyeProperty* pOther = container.CreateProperty("Other", EyeProperty::eFilename, true);
    EXPECT_EQ(container.GetPropertyDescription(pThis), "Object pointer to this object");
    EXPECT_EQ(container.GetPropertyDescription(pOther), "");
    EXPECT_EQ(container.GetFileFilter(pOther), "");
    EXPECT_TRUE(container.IsPropertyVisible(pOther));
    EXPECT_EQ(container.GetDefaultColor(), 0xFF000000u);
    EXPECT_EQ(container.GetTypeName(), "TestContainer");
}

TEST(ContainerTest, IndexedMultiPropertyNaming)
{
    struct SCase
    {
        const char* szName;
        std::string strFirstCell;
    };
    // A cell's name is the table's name, a colon, the part after the table name's last colon, a
    // space and the row number from 0. "A:B:Forces" thus gives "A:B:Forces:Forces 0", while
    // "Materials" has no colon and is repeated whole.
    const SCase aCases[] = {
        {"Generation:Masks", "Generation:Masks:Masks 0"},
        {"Materials", "Materials:Materials 0"},
        {"A:B:Forces", "A:B:Forces:Forces 0"},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container;
        EyeMultiProperty* pTable =
            container.CreateIndexedMultiProperty(c.szName, EyeProperty::eInteger, true);
        ASSERT_NE(pTable, nullptr);
        EXPECT_TRUE(pTable->m_bValid) << c.szName;
        EyeProperty* pCell = pTable->AddRow();
        ASSERT_NE(pCell, nullptr) << c.szName;
        EXPECT_EQ(pCell->GetName(), c.strFirstCell);
        EXPECT_EQ(pCell->GetType(), EyeProperty::eInteger);
    }
}

namespace
{
// Records, while it is destroyed, whether it still sees its container.
class CWatchedProperty : public EyeProperty
{
  public:
    // The flag belongs to the caller and is written in the destructor, so it must live longer than
    // the property.
    CWatchedProperty(EyePropertyContainer* pContainer, bool* pSawContainer)
        : EyeProperty("Watched", pContainer, eReal, true), m_pSawContainer(pSawContainer)
    {
    }
    ~CWatchedProperty() override
    {
        *m_pSawContainer = GetContainer() != nullptr;
        SetReal(9.0); // must not reach the half-destroyed container
    }
    bool* m_pSawContainer;
};
} // namespace

TEST(ContainerTest, DestroyingTheContainerDeletesPropertiesWithoutReports)
{
    // Starts true, so the test also fails if the destructor never runs. It stands outside the
    // inner block because it is written when that block destroys the container.
    bool bSawContainer = true;
    {
        CTestContainer container;
        container.AddProperty(new CWatchedProperty(&container, &bSawContainer));
        container.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    }
    // False means the container had detached the property before deleting it, which is why the
    // write in the destructor has nowhere to report to.
    EXPECT_FALSE(bSawContainer);
}

namespace
{
class CReleaseCountingProperty : public EyeProperty
{
public:
    CReleaseCountingProperty(EyePropertyContainer* pContainer, const char* szName, int* pReleases)
        : EyeProperty(szName, pContainer, eInteger, true), m_pReleases(pReleases)
    {
    }
    // Counts calls into an int outside the object, so the count can still be read after the
    // property is deleted.
    void Release() override { ++*m_pReleases; }
    int* m_pReleases;
};
} // namespace

TEST(ContainerTest, ReleaseReachesEveryPropertyAndPrecedesDeletion)
{
    int nReleasesA = 0;
    int nReleasesB = 0;
    CTestContainer container;
    EyeProperty* pA = new CReleaseCountingProperty(&container, "A", &nReleasesA);
    container.AddProperty(pA);
    container.AddProperty(new CReleaseCountingProperty(&container, "B", &nReleasesB));
    container.Release();
    EXPECT_EQ(nReleasesA, 1);
    EXPECT_EQ(nReleasesB, 1);
    // Deleting calls Release once more even though the property was released before, so A goes
    // from 1 to 2. An override of Release must therefore bear repeated calls.
    container.DeleteProperty(pA);
    EXPECT_EQ(nReleasesA, 2);
    EXPECT_EQ(PropertyNames(container), std::vector<std::string>{"B"});
}

namespace
{
// Records when it is destroyed.
class CDeletionWatchedProperty : public EyeProperty
{
  public:
    CDeletionWatchedProperty(EyePropertyContainer* pContainer, bool* pDestroyed)
        : EyeProperty("Reset", pContainer, eBoolean, false), m_pDestroyed(pDestroyed)
    {
    }
    // Tells the test the moment the object is really freed, which may come later than its removal
    // from the list.
    ~CDeletionWatchedProperty() override { *m_pDestroyed = true; }
    bool* m_pDestroyed;
};
} // namespace

// SetBool is still running on the property when the handler deletes it, so freeing it there would
// leave the setter working on a dead object. The container unlists it at once and frees it when
// the dispatch is over.
TEST(ContainerTest, DrivingPropertyDeletedByItsHandlerOutlivesTheDispatch)
{
    bool bDestroyed = false;
    // Starts true, so that a handler that never ran cannot pass for a delayed deletion.
    bool bDestroyedInHandler = true;
    CTestContainer container;
    EyeProperty* pReset = new CDeletionWatchedProperty(&container, &bDestroyed);
    container.AddProperty(pReset);
    container.CreateProperty("Other", EyeProperty::eReal, true);
    container.m_pDriving = pReset;
    container.m_fnOnChanged = [&](EyeProperty* pProperty)
    {
        // Cleared before the deletion, so the container does not keep a pointer to a freed
        // property.
        container.m_pDriving = nullptr;
        container.DeleteProperty(pProperty);
        // Off the list at once, so a fresh property may take its name.
        EXPECT_EQ(PropertyNames(container), std::vector<std::string>{"Other"});
        container.CreateProperty("Reset", EyeProperty::eBoolean, false);
        // Copies the flag while the handler is still running; after SetBool returns it is expected
        // to be true.
        bDestroyedInHandler = bDestroyed;
    };
    pReset->SetBool(true);
    EXPECT_EQ(container.m_nPropertyChangedCount, 1);
    EXPECT_FALSE(bDestroyedInHandler);
    EXPECT_TRUE(bDestroyed);
    // The new "Reset" comes after "Other" because it was appended, not put in the old one's place.
    EXPECT_EQ(PropertyNames(container), (std::vector<std::string>{"Other", "Reset"}));

    // Outside a dispatch deleting is immediate as before.
    bDestroyed = false;
    EyeProperty* pPlain = new CDeletionWatchedProperty(&container, &bDestroyed);
    container.AddProperty(pPlain);
    container.DeleteProperty(pPlain);
    EXPECT_TRUE(bDestroyed);
}
