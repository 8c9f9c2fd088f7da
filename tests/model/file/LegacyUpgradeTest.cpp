// The upgrade of legacy generators: the property conversions as a table, and the run itself (what
// replaces what, links, companions, list order, undo and redo).

#include "model/file/LegacyUpgrade.h"
#include "model/file/TreeDocumentTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "model/graph/GeneratorPropertyAccess.h"

#include <cmath>
#include <functional>

namespace
{
// A value of a generator's property: a curve's Value, a plain property's number.
float ValueOf(CGenerator* pGenerator, const std::string& strName)
{
    // A null generator and an unknown name both end in NAN. NAN equals nothing, not even another
    // NAN, so an expectation on a mistyped property name fails instead of passing by accident.
    EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr;
    if (pProperty == nullptr)
        return NAN;
    // Curves are tested for before the type is asked, and that test is what makes the static_cast
    // valid.
    if (pProperty->IsSplineProperty())
        return static_cast<CSplineProperty*>(pProperty)->m_fValue;
    if (pProperty->GetType() == EyeProperty::eReal)
        return static_cast<float>(pProperty->GetReal());
    if (pProperty->GetType() == EyeProperty::eBoolean)
        return pProperty->GetBool() ? 1.0f : 0.0f;
    // What is neither curve, real nor boolean is read as an integer. Choices such as "Skin:Type"
    // come back this way, as 3.0f for choice 3.
    return static_cast<float>(pProperty->GetInt());
}

// NAN also stands for a property that exists but is no curve, so expecting a variance of 0 checks
// at the same time that the property is a curve.
float VarianceOf(CGenerator* pGenerator, const std::string& strName)
{
    EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr;
    return pProperty != nullptr && pProperty->IsSplineProperty()
               ? static_cast<CSplineProperty*>(pProperty)->m_fVariance
               : NAN;
}

// Sets a legacy property: a curve's Value (Variance 0), a switch, a choice or a plain number.
void Set(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(strName);
    // A fatal assertion in a helper returns from the helper alone. The calling test is marked as
    // failed but runs on with the property left unset.
    ASSERT_NE(pProperty, nullptr) << strName;
    if (pProperty->IsSplineProperty())
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->SetValue(fValue);
        pCurve->SetVariance(0.0f);
    }
    else if (pProperty->GetType() == EyeProperty::eReal)
        pProperty->SetReal(fValue);
    else if (pProperty->GetType() == EyeProperty::eBoolean)
        pProperty->SetBool(fValue != 0.0f);
    else
        pProperty->SetInt(static_cast<int32_t>(fValue));
}

// Generator tables get their weight columns, as in the program.
class CUpgradeTestApp : public CDocumentTestApp
{
  public:
    static std::unique_ptr<CDocumentTestApp> Install()
    {
        // The current app is remembered before the global is cleared, because the constructor
        // takes it as its argument. The constructor itself then runs with no app installed.
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        // The constructor is private, so std::make_unique could not call it; the object is created
        // here and handed to the caller as its owner.
        return std::unique_ptr<CDocumentTestApp>(new CUpgradeTestApp(pPrevious));
    }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool) override
    {
        // The cast decides by the owner's real type. A container that is no generator, or a null
        // owner, gets no row property.
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    explicit CUpgradeTestApp(EyeSysApp* pPrevious) : CDocumentTestApp(pPrevious) {}
};

class LegacyUpgrade : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        // The base class builds the document and a plain app; the lines below keep the document
        // and swap the app for the one that can create generator rows.
        CTreeDocumentTestBase::SetUp();
        m_pApp->m_pDocument = nullptr;
        // The old app has to be gone before Install runs. Assigning over it directly would have
        // Install read the global while the old app still lived, and would destroy that app after
        // the new one was in place.
        m_pApp.reset();
        m_pApp = CUpgradeTestApp::Install();
        // The new app starts without a document, so the one made by the base set-up is attached
        // again.
        m_pApp->m_pDocument = m_pDocument.get();
    }
    CGenerator* Tree() { return Model().FindTreeGenerator(); }
    // Upgrades the selection with the dialog's defaults unless told otherwise; the step is closed.
    void Upgrade(bool bCaps = true, bool bFronds = true, bool bExtensions = true, bool bIndividual = true)
    {
        Model().UpgradeLegacyGenerators(bCaps, bFronds, bExtensions, bIndividual);
        // Closing the step here makes the whole run one undo step, which the tests rely on when
        // they call Undo or Redo once.
        m_pDocument->FlushPendingUndo();
    }
    // The generator of that name, null when there is none (or more than one).
    CGenerator* Named(const std::string& strName)
    {
        CGenerator* pFound = nullptr;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetName() == strName)
            {
                // A second match makes the name ambiguous. If an upgrade left the legacy generator
                // in the list beside its replacement of the same name, the result would be null
                // and the test's check on it would fail.
                if (pFound != nullptr)
                    return nullptr;
                pFound = pGenerator;
            }
        return pFound;
    }
    static std::string KindOf(CGenerator* pGenerator)
    {
        // A missing generator or template node gives an empty string, so a comparison with an
        // expected kind fails with a readable message instead of crashing.
        return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr
                   ? pGenerator->GetTemplateNode()->GetClassName()
                   : std::string();
    }
    std::vector<std::string> ChildKinds(CGenerator* pGenerator)
    {
        std::vector<CGenerator*> vChildren;
        // The kinds keep the order in which the model reports the children, so comparisons with a
        // list check the order as well as the content.
        Model().GetChildren(pGenerator, vChildren);
        std::vector<std::string> v;
        for (CGenerator* pChild : vChildren)
            v.push_back(KindOf(pChild));
        return v;
    }
    // "kind:name" of every generator in list order.
    std::vector<std::string> ListOf()
    {
        std::vector<std::string> v;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            v.push_back(KindOf(pGenerator) + ":" + pGenerator->GetName());
        return v;
    }
};

// One conversion: how the legacy generator is set up (linked under the Tree generator or under a
// legacy spine) and what its replacement holds.
struct SConversionCase
{
    const char* m_szName;
    // Some inputs convert differently by position, so the position is part of the case. A start
    // angle of -0.2 becomes 0.3 on a trunk but 0.2 on a branch.
    bool m_bTrunk;
    // Runs on the legacy generator before it is selected and upgraded, so it uses the old property
    // names.
    std::function<void(CGenerator*)> m_fnSetUp;
    // Runs on the replacement, found again by name, so it uses the new property names.
    std::function<void(CGenerator*)> m_fnCheck;
};

TEST_F(LegacyUpgrade, SpinePropertiesConvertAsTheTableSays)
{
    const SConversionCase c_asCases[] = {
        {"relative length", false,
         [](CGenerator* p)
         {
             // Style 1 picks "Length %" as the source: 80 moves to the share of the parent, and
             // the absolute part must become 0 in both value and variance.
             Set(p, "Spine:Length style", 1);
             Set(p, "Spine:Length %", 80);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Length:+ % of parent"), 80.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Length:Absolute"), 0.0f);
             EXPECT_FLOAT_EQ(VarianceOf(p, "Spine:Length:Absolute"), 0.0f);
             auto* pAbsolute = static_cast<CSplineProperty*>(p->FindProperty("Spine:Length:Absolute"));
             // The absolute curve must still have a profile curve although its value is 0.
             EXPECT_NE(pAbsolute->m_pProfileCurve.Get(), nullptr);
         }},
        {"absolute length", true,
         [](CGenerator* p)
         {
             // Style 0 is the mirror of the case above: the 12 lands in the absolute part and the
             // relative part is 0.
             Set(p, "Spine:Length style", 0);
             Set(p, "Spine:Length", 12);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Length:Absolute"), 12.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Length:+ % of parent"), 0.0f);
         }},
        {"trunk start angle", true, [](CGenerator* p) { Set(p, "Spine:Start angle", -0.2f); },
         [](CGenerator* p) { EXPECT_NEAR(ValueOf(p, "Spine:Orientation:Start angle"), 0.3f, 1e-6f); }},
        {"branch start angle", false, [](CGenerator* p) { Set(p, "Spine:Start angle", -0.2f); },
         [](CGenerator* p) { EXPECT_NEAR(ValueOf(p, "Spine:Orientation:Start angle"), 0.2f, 1e-6f); }},
        {"trunk keeps an absolute radius", true,
         [](CGenerator* p)
         {
             // The same style and radius are used in the next case under a legacy parent. Here the
             // generator hangs from the Tree generator, and 0.6 is expected as an absolute radius
             // despite style 1.
             Set(p, "Branch:Radius style", 1);
             Set(p, "Branch:Radius", 0.6f);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Skin:Radius:Absolute"), 0.6f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Skin:Radius:+ % of parent"), 0.0f);
         }},
        {"branch radius relative to its parent", false,
         [](CGenerator* p)
         {
             // With a spine as parent, style 1 makes the 0.6 a share of the parent's radius and
             // leaves nothing absolute.
             Set(p, "Branch:Radius style", 1);
             Set(p, "Branch:Radius", 0.6f);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Skin:Radius:+ % of parent"), 0.6f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Skin:Radius:Absolute"), 0.0f);
             auto* pRelative = static_cast<CSplineProperty*>(p->FindProperty("Skin:Radius:+ % of parent"));
             // A relative radius has to follow the parent's curves and not a profile of its own,
             // so both flags are checked along with the value.
             EXPECT_TRUE(pRelative->m_bUseParentCurves);
             EXPECT_FALSE(pRelative->m_bUseProfileCurve);
         }},
        {"length-relative segments", false,
         [](CGenerator* p)
         {
             // Style 1 makes the length segments relative, while the radial count stays absolute.
             // The multiplier applies to both.
             Set(p, "Segments:Style", 1);
             Set(p, "Segments:Length", 50);
             Set(p, "Segments:Radial", 8);
             Set(p, "Segments:Multiplier", 2.0f);
         },
         [](CGenerator* p)
         {
             // With these inputs 50 * 0.04 * 2 gives 4. The radial count below is 8 * 2 = 16.
             EXPECT_NEAR(ValueOf(p, "Segments:Length: + Relative"), 50 * 0.04f * 2.0f, 1e-5f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Segments:Length:Absolute"), 0.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Segments:Radial:Absolute"), 16.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Segments:Radial: + Relative"), 0.0f);
         }},
        {"absolute segments round", false,
         [](CGenerator* p)
         {
             // Style 3 keeps the length count absolute. The multiplier of 1 leaves the 7
             // unchanged, so the check is on where the value goes and on the rounding flag.
             Set(p, "Segments:Style", 3);
             Set(p, "Segments:Length", 7);
             Set(p, "Segments:Multiplier", 1.0f);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Segments:Length:Absolute"), 7.0f);
             // The new property is a curve and could yield fractions; the flag marks it as
             // whole-numbered, as a segment count must be.
             EXPECT_TRUE(static_cast<CSplineProperty*>(p->FindProperty("Segments:Length:Absolute"))
                             ->m_bIntegerValued);
         }},
        {"no flares", false, [](CGenerator* p) { Set(p, "Branch:Flares:Number", 0); },
         [](CGenerator* p)
         {
             // With no flares, radius and noise scale are 0, but the pinch is still written with
             // 0.9.
             EXPECT_FLOAT_EQ(ValueOf(p, "Displacement:Flares:Radius"), 0.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Displacement:Flares:Noise scale"), 0.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Displacement:Flares:Pinch"), 0.9f);
         }},
        {"four flares", false,
         [](CGenerator* p)
         {
             // The number is a plain setting and the length a value; together, 4 flares of length
             // 0.3 must give a radius of 3.0 and a noise scale of 1.4.
             Set(p, "Branch:Flares:Number", 4);
             Set(p, "Branch:Flares:Length", 0.3f);
         },
         [](CGenerator* p)
         {
             EXPECT_NEAR(ValueOf(p, "Displacement:Flares:Radius"), 3.0f, 1e-5f);
             EXPECT_NEAR(ValueOf(p, "Displacement:Flares:Noise scale"), 1.4f, 1e-5f);
         }},
        {"perturbance", false,
         [](CGenerator* p)
         {
             // Perturbance is the switch for the two values after it. With it on, 0.2 and 0.3 give
             // a late amount of 0.3 and an early threshold of 0.7, which is one minus the jink
             // frequency.
             Set(p, "Spine:Perturbance", 1);
             Set(p, "Spine:Disturbance", 0.2f);
             Set(p, "Spine:Jink frequency", 0.3f);
         },
         [](CGenerator* p)
         {
             EXPECT_NEAR(ValueOf(p, "Spine:Noise:Late:Amount"), 0.3f, 1e-6f);
             EXPECT_NEAR(ValueOf(p, "Spine:Noise:Early:Threshold"), 0.7f, 1e-6f);
         }},
        {"no perturbance", false,
         [](CGenerator* p)
         {
             // The disturbance stays at 0.2 on purpose: with the switch off, both noise amounts
             // must be 0 whatever the disturbance holds.
             Set(p, "Spine:Perturbance", 0);
             Set(p, "Spine:Disturbance", 0.2f);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Noise:Late:Amount"), 0.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "Spine:Noise:Early:Amount"), 0.0f);
         }},
        {"no branch geometry", false, [](CGenerator* p) { Set(p, "Geometry Types:Branch", 0); },
         [](CGenerator* p) { EXPECT_EQ(ValueOf(p, "Skin:Type"), 3.0f); }},
        {"texture coordinates", false,
         [](CGenerator* p)
         {
             // Style 2 sends the U tile of 3 to the absolute part and leaves the relative part 0.
             // V is not set here, yet its style is expected to be 1.
             Set(p, "Texture Coordinates:Base:Style", 2);
             Set(p, "Texture Coordinates:Base:U tile", 3);
         },
         [](CGenerator* p)
         {
             EXPECT_FLOAT_EQ(ValueOf(p, "UV Mapping:U:Absolute"), 3.0f);
             EXPECT_FLOAT_EQ(ValueOf(p, "UV Mapping:U:+ Relative"), 0.0f);
             EXPECT_EQ(ValueOf(p, "UV Mapping:V:Style"), 1.0f);
         }},
        {"extension of the parent", false, [](CGenerator*) {},
         [](CGenerator* p) { EXPECT_EQ(ValueOf(p, "Generation:Shared:Extend parent"), 1.0f); }},
    };
    for (const SConversionCase& rCase : c_asCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        // A fresh model per case: a trunk under the Tree generator, a branch under a legacy trunk.
        TearDown();
        // The fixture is restarted by hand inside the test. The TearDown above closes the set-up
        // made by the framework, and the framework's own TearDown later closes the last one made
        // here, so the calls stay paired.
        SetUp();
        // The parent of a branch case is itself a legacy spine but is never selected, so it
        // remains a spine during the upgrade.
        CGenerator* pParent = rCase.m_bTrunk ? Tree() : AddGenerator("Spine", Tree(), "Parent");
        CGenerator* pOld = AddGenerator("Spine", pParent, "Legacy");
        // A failed assertion here ends the whole test, not just this case; the trace above names
        // the case in the message.
        ASSERT_NE(pOld, nullptr);
        rCase.m_fnSetUp(pOld);
        pOld->SetSelected(true);
        // The defaults include the extension option. The last case has an empty set-up and depends
        // on nothing but this.
        Upgrade();
        CGenerator* pNew = Named("Legacy");
        // Also guards against a legacy generator left beside its replacement, because Named
        // returns null for a name held twice.
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(KindOf(pNew), "Branch");
        rCase.m_fnCheck(pNew);
    }
}

TEST_F(LegacyUpgrade, FrondAndCapCompanionsFollowTheGeometryTypesAndOptions)
{
    struct SCase
    {
        // A companion needs both its geometry switch on the legacy generator and its option in the
        // upgrade. In the row true, true, false, true the caps option is off, so a frond is the
        // one child expected.
        bool m_bCapOn, m_bFrondOn, m_bCreateCaps, m_bCreateFronds;
        // The kinds are listed in child order, the cap before the frond.
        std::vector<std::string> m_vChildren;
    };
    const SCase c_asCases[] = {
        {true, true, true, true, {"Cap", "Frond"}},
        {false, true, true, true, {"Frond"}},
        {true, false, true, true, {"Cap"}},
        {true, true, false, true, {"Frond"}},
        {true, true, false, false, {}},
    };
    for (const SCase& c : c_asCases)
    {
        // The four flags form the trace text, so a failure in the row with the caps option off
        // shows as 1101.
        SCOPED_TRACE(std::to_string(c.m_bCapOn) + std::to_string(c.m_bFrondOn) +
                     std::to_string(c.m_bCreateCaps) + std::to_string(c.m_bCreateFronds));
        TearDown();
        SetUp();
        CGenerator* pOld = AddGenerator("Spine", Tree(), "Trunk");
        Set(pOld, "Geometry Types:Cap", c.m_bCapOn);
        Set(pOld, "Geometry Types:Frond", c.m_bFrondOn);
        // The roll is set even where no frond is expected. Where there is one it must arrive as
        // -0.75, that is 0.25 - 1, and the check below looks for this.
        Set(pOld, "Frond:Roll", 0.25f);
        pOld->SetSelected(true);
        Upgrade(c.m_bCreateCaps, c.m_bCreateFronds);
        CGenerator* pNew = Named("Trunk");
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(ChildKinds(pNew), c.m_vChildren);
        std::vector<CGenerator*> vChildren;
        Model().GetChildren(pNew, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            // One level below the branch, at the end of the list, extending any parent.
            EXPECT_EQ(pChild->GetLevel(), pNew->GetLevel() + 1);
            EXPECT_EQ(ValueOf(pChild, "Generation:Shared:Extend parent"), 1.0f);
            if (KindOf(pChild) == "Frond")
            {
                EXPECT_NEAR(ValueOf(pChild, "Shape:Roll"), -0.75f, 1e-6f);
            }
        }
        // The 2 stands for the Tree generator and the upgraded trunk; the rest are the companions.
        // A legacy generator left in the list would make the count too high.
        EXPECT_EQ(Model().m_vGenerators.size(), 2 + c.m_vChildren.size());
    }
}

TEST_F(LegacyUpgrade, LeavesBecomeLeafMeshesOrBatchedLeavesAndKeepTheirSettings)
{
    for (const bool bIndividual : {true, false})
    {
        SCOPED_TRACE(bIndividual);
        TearDown();
        SetUp();
        // The trunk is already of the new kind and is not selected, so its properties can serve as
        // a reference after the upgrade.
        CGenerator* pTrunk = AddGenerator("Branch", Tree(), "Trunk");
        CGenerator* pLeaves = AddGenerator("Leaf", pTrunk, "Leaves");
        ASSERT_NE(pLeaves, nullptr);
        Set(pLeaves, "Leaves:Size", 2.5f);
        Set(pLeaves, "Meshes:Hang", 0.25f);
        pLeaves->SetSelected(true);
        // Caps, fronds and extensions are all asked for, so the checks below prove that leaves
        // ignore them and do not merely lack the request.
        Upgrade(true, true, true, bIndividual);
        CGenerator* pNew = Named("Leaves");
        ASSERT_NE(pNew, nullptr);
        // The last option picks the replacement: single leaf meshes when it is set, batched leaves
        // when it is not.
        EXPECT_EQ(KindOf(pNew), bIndividual ? "Leaf Mesh" : "BatchedLeaf");
        EXPECT_FLOAT_EQ(ValueOf(pNew, "Leaves:Size"), 2.5f);
        EXPECT_EQ(ValueOf(pNew, "Lighting:Parent Puffiness:Anchor"), 2.0f);
        if (bIndividual)
        {
            // The old hang value turns up unchanged under a new name; it is checked for leaf
            // meshes alone.
            EXPECT_FLOAT_EQ(ValueOf(pNew, "Local Orientation:Sky influence"), 0.25f);
        }
        // The extension is never asked of leaves.
        EXPECT_EQ(ValueOf(pNew, "Generation:Shared:Extend parent"),
                  ValueOf(pTrunk, "Generation:Shared:Extend parent"));
        // The replacement has to take over the link of the legacy leaves, and its parent must
        // still be the same trunk object.
        EXPECT_EQ(Model().GetParent(pNew), pTrunk);
        // Leaves make no companions.
        EXPECT_EQ(Model().m_vGenerators.size(), 3u);
    }
}

TEST_F(LegacyUpgrade, OnlySelectedLegacyGeneratorsAreReplacedAndTheirNeighboursRelink)
{
    // Builds Tree > Trunk > Limb > Leaves, with Other beside the trunk. Trunk and limb are
    // upgraded together, so the link between them joins two generators that are both replaced.
    CGenerator* pTrunk = AddGenerator("Spine", Tree(), "Trunk");
    CGenerator* pBranch = AddGenerator("Spine", pTrunk, "Limb");
    CGenerator* pLeaves = AddGenerator("Leaf", pBranch, "Leaves");
    CGenerator* pOther = AddGenerator("Spine", Tree(), "Other");
    Set(pTrunk, "Geometry Types:Cap", 1);
    Set(pTrunk, "Geometry Types:Frond", 0);
    Set(pBranch, "Geometry Types:Cap", 0);
    // The hidden state is no property set through the table, so it is checked on its own after the
    // upgrade and again after the undo.
    pBranch->SetHidden(true);
    pTrunk->SetSelected(true);
    pBranch->SetSelected(true);
    // Counted before the upgrade, since relinking must neither lose nor double a link. The one
    // link more expected later belongs to the trunk's cap.
    const size_t nLinks = Model().m_vLinks.size();
    Upgrade();

    // Replacements stand where the legacy generators stood; the trunk's cap joins at the end.
    EXPECT_EQ(ListOf(), (std::vector<std::string>{"Tree:" + Tree()->GetName(), "Branch:Trunk", "Branch:Limb",
                                                  "Leaf:Leaves", "Spine:Other",
                                                  "Cap:" + Model().m_vGenerators.back()->GetName()}));
    // The replacements are looked up by name, because the earlier pointers stand for the legacy
    // generators.
    CGenerator* pNewTrunk = Named("Trunk");
    CGenerator* pNewLimb = Named("Limb");
    EXPECT_EQ(Model().GetParent(pNewTrunk), Tree());
    EXPECT_EQ(Model().GetParent(pNewLimb), pNewTrunk);
    // The unselected leaf generator stays and hangs from the new branch generator.
    EXPECT_EQ(Named("Leaves"), pLeaves);
    EXPECT_EQ(Model().GetParent(pLeaves), pNewLimb);
    // Comparing the pointer shows that an unselected legacy spine is left as the same object, not
    // rebuilt with the same name.
    EXPECT_EQ(Named("Other"), pOther);
    EXPECT_TRUE(pNewLimb->IsHidden());
    EXPECT_EQ(ChildKinds(pNewTrunk), (std::vector<std::string>{"Branch", "Cap"}));
    EXPECT_EQ(Model().m_vLinks.size(), nLinks + 1);

    // One undo step brings the legacy generators back, linked as before; redo upgrades again.
    ASSERT_FALSE(m_pDocument->HasPendingUndo());
    m_pDocument->Undo();
    // Tree, Trunk, Limb, Leaves and Other: the cap made by the upgrade has gone with the undo.
    EXPECT_EQ(ListOf().size(), 5u);
    // From here on each generator is looked up by name, so the checks do not depend on which
    // objects undo and redo put into the model.
    EXPECT_EQ(KindOf(Named("Trunk")), "Spine");
    EXPECT_EQ(KindOf(Named("Limb")), "Spine");
    EXPECT_EQ(Model().GetParent(Named("Limb")), Named("Trunk"));
    EXPECT_EQ(Model().GetParent(Named("Leaves")), Named("Limb"));
    EXPECT_EQ(Model().GetParent(Named("Trunk")), Tree());
    EXPECT_TRUE(Named("Limb")->IsHidden());
    EXPECT_EQ(Model().m_vLinks.size(), nLinks);
    m_pDocument->Redo();
    EXPECT_EQ(KindOf(Named("Trunk")), "Branch");
    EXPECT_EQ(KindOf(Named("Limb")), "Branch");
    EXPECT_EQ(Model().GetParent(Named("Leaves")), Named("Limb"));
    // The cap's link returns with the redo, so the count is again one above that of the legacy
    // model.
    EXPECT_EQ(Model().m_vLinks.size(), nLinks + 1);
}

TEST_F(LegacyUpgrade, WithoutSelectedLegacyGeneratorsNothingIsReplaced)
{
    // Each of the two generators meets half of the condition: this one is legacy but not selected,
    // the next is selected but not legacy.
    AddGenerator("Spine", Tree(), "Trunk");
    CGenerator* pBranch = AddGenerator("Branch", Tree(), "Modern");
    pBranch->SetSelected(true);
    const std::vector<std::string> vBefore = ListOf();
    Upgrade();
    EXPECT_EQ(ListOf(), vBefore);
    EXPECT_EQ(KindOf(Named("Modern")), "Branch");
}

TEST_F(LegacyUpgrade, CapsTakeTheMaterialOfTheNearestUpgradedAncestorsCap)
{
    // Three levels are needed so that the twig has a nearer ancestor without a material of its own
    // and a farther one with one.
    CGenerator* pTrunk = AddGenerator("Spine", Tree(), "Trunk");
    CGenerator* pLimb = AddGenerator("Spine", pTrunk, "Limb");
    CGenerator* pTwig = AddGenerator("Spine", pLimb, "Twig");
    for (CGenerator* p : {pTrunk, pLimb, pTwig})
    {
        Set(p, "Geometry Types:Cap", 1);
        Set(p, "Geometry Types:Frond", 0);
        p->SetSelected(true);
    }
    // The trunk's cap names a material of the library; the limb's cap row has none; the twig's table
    // has no rows.
    CAssets* pAssets = Model().GetAssets();
    ASSERT_NE(pAssets, nullptr);
    // AddMaterial returns a position in the list, while table rows hold IDs, so the ID is read
    // from the new entry.
    const int nBark = pAssets->GetMaterials()[pAssets->AddMaterial("Bark cap", -1)].m_nID;
    // The material was added after the generators, so their choices are refreshed before a row is
    // set to its ID.
    Model().RefreshMaterialChoices(true, true);
    auto* pTrunkCaps = static_cast<EyeMultiProperty*>(pTrunk->FindProperty("Materials:Cap"));
    auto* pLimbCaps = static_cast<EyeMultiProperty*>(pLimb->FindProperty("Materials:Cap"));
    ASSERT_TRUE(pTrunkCaps != nullptr && pTrunkCaps->IsMultiProperty());
    // Rows that the new table may already have are removed first, so that each table holds exactly
    // what the case describes.
    while (pTrunkCaps->GetRowCount() > 0)
        pTrunkCaps->RemoveRow(-1);
    while (pLimbCaps->GetRowCount() > 0)
        pLimbCaps->RemoveRow(-1);
    auto* pTwigCaps = static_cast<EyeMultiProperty*>(pTwig->FindProperty("Materials:Cap"));
    while (pTwigCaps->GetRowCount() > 0)
        pTwigCaps->RemoveRow(-1);
    pTrunkCaps->AddRow()->SetInt(nBark);
    // The value 0 stands for no material. The limb thus has a row that names nothing, which must
    // be treated like the twig's table without rows.
    pLimbCaps->AddRow()->SetInt(0);
    Upgrade();

    // Collects the material IDs from the rows of each cap below a branch. A missing cap or an
    // empty table gives an empty list, which differs from the expected single entry.
    auto CapMaterials = [&](const char* szBranch)
    {
        std::vector<CGenerator*> vChildren;
        Model().GetChildren(Named(szBranch), vChildren);
        std::vector<int> v;
        for (CGenerator* pChild : vChildren)
            if (KindOf(pChild) == "Cap")
            {
                auto* pTable = static_cast<EyeMultiProperty*>(pChild->FindProperty("Cap:Material"));
                for (size_t i = 0; i < pTable->GetRowCount(); ++i)
                    v.push_back(pTable->GetChild(static_cast<int>(i), 0)->GetInt());
            }
        return v;
    };
    // If the new ID were 0, it could not be told from the limb's empty row, and the checks below
    // would prove nothing.
    ASSERT_NE(nBark, 0);
    EXPECT_EQ(CapMaterials("Trunk"), std::vector<int>{nBark});
    // Exactly one entry is expected, so the trunk's material has to take the place of the empty
    // row and not be added after it.
    EXPECT_EQ(CapMaterials("Limb"), std::vector<int>{nBark});
    EXPECT_EQ(CapMaterials("Twig"), std::vector<int>{nBark});
}
} // namespace

namespace
{
TEST_F(LegacyUpgrade, SubdivisionBranchesBecomeSubdividedBranchesWithACapAsAsked)
{
    for (const bool bCaps : {true, false})
    {
        SCOPED_TRACE(bCaps);
        TearDown();
        SetUp();
        CGenerator* pOld = AddGenerator("SubDiv", Tree(), "Smooth");
        ASSERT_NE(pOld, nullptr);
        pOld->SetSelected(true);
        // Fronds are asked for and extensions are not. The children checked below can therefore
        // show that the frond request has no effect here.
        Upgrade(bCaps, true, false, true);
        CGenerator* pNew = Named("Smooth");
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(KindOf(pNew), "Branch");
        // The skin type tells this result from the other upgrades to the same kind: a spine
        // without branch geometry gets 3, a subdivision branch gets 1.
        EXPECT_EQ(ValueOf(pNew, "Skin:Type"), 1.0f);
        // Fronds are never made for this kind; a cap whenever caps are asked for.
        EXPECT_EQ(ChildKinds(pNew), bCaps ? std::vector<std::string>{"Cap"} : std::vector<std::string>{});
    }
}
} // namespace

namespace
{
// Legacy leaf rows (mesh, material, weight) become rows of the material alone, which carries the
// mesh as its cutout mesh; the asset change is part of the undo step.
TEST_F(LegacyUpgrade, LeafRowsHandTheirMeshesToTheirMaterials)
{
    CAssets* pAssets = Model().GetAssets();
    ASSERT_NE(pAssets, nullptr);
    // As with the materials, the mesh calls below return positions, and the IDs are taken from the
    // entries for use in the rows.
    const int nOak = pAssets->GetMaterials()[pAssets->AddMaterial("Oak leaf", -1)].m_nID;
    const int nMaple = pAssets->GetMaterials()[pAssets->AddMaterial("Maple leaf", -1)].m_nID;
    const int nCard = pAssets->GetMeshes()[pAssets->AddMesh("Card", -1)].m_nID;
    const int nCluster = pAssets->GetMeshes()[pAssets->AddMesh("Cluster", -1)].m_nID;
    Model().RefreshMaterialChoices(true, true);
    Model().RefreshMeshChoices(true, true);
    CGenerator* pTrunk = AddGenerator("Branch", Tree(), "Trunk");
    CGenerator* pOld = AddGenerator("Leaf", pTrunk, "Leaves");
    // The leaf generator did not exist at the first refresh, so the choices are refreshed again
    // before its rows are filled with IDs.
    Model().RefreshMaterialChoices(true, true);
    Model().RefreshMeshChoices(true, true);
    auto* pRows = static_cast<EyeMultiProperty*>(pOld->FindProperty("Leaves:Type"));
    ASSERT_TRUE(pRows != nullptr && pRows->IsMultiProperty());
    while (pRows->GetRowCount() > 0)
        pRows->RemoveRow(-1);
    // mesh, material, weight
    const struct
    {
        // A 0 in either column means none. The second row lacks a mesh and the third a material,
        // so both must disappear.
        int m_nMesh, m_nMaterial;
        float m_fWeight;
    } asRows[] = {{nCard, nOak, 0.5f},
                  {0, nMaple, 1.0f},
                  {nCluster, 0, 1.0f},
                  {nCluster, nOak, 0.25f},
                  {nCluster, nMaple, 0.75f}};
    for (const auto& r : asRows)
    {
        ASSERT_NE(pRows->AddRow(), nullptr);
        // AddRow appends, so the new row is the last one. Its cells are mesh, material and weight
        // in columns 0, 1 and 2.
        const int nRow = static_cast<int>(pRows->GetRowCount()) - 1;
        pRows->GetChild(nRow, 0)->SetInt(r.m_nMesh);
        pRows->GetChild(nRow, 1)->SetInt(r.m_nMaterial);
        ASSERT_TRUE(pRows->GetChild(nRow, 2)->IsSplineProperty());
        static_cast<CSplineProperty*>(pRows->GetChild(nRow, 2))->SetValue(r.m_fWeight);
    }
    // Reads a cell back before the upgrade, so that a mesh ID not taken by the table shows up here
    // and not as a wrong result later.
    ASSERT_EQ(pRows->GetChild(0, 0)->GetInt(), nCard) << "the mesh choices know the library's meshes";
    pOld->SetSelected(true);
    Upgrade();

    CGenerator* pNew = Named("Leaves");
    ASSERT_EQ(KindOf(pNew), "Leaf Mesh");
    auto* pNewRows = static_cast<EyeMultiProperty*>(pNew->FindProperty("Leaves:Type"));
    ASSERT_TRUE(pNewRows != nullptr && pNewRows->IsMultiProperty());
    // Rows without a mesh or a material go; the others keep their material and weight.
    std::vector<std::pair<int, float>> vRows;
    for (size_t i = 0; i < pNewRows->GetRowCount(); ++i)
    {
        float fWeight = NAN;
        // The weight is found by its type and not by its column, because the new rows have no mesh
        // column. A row without a curve keeps NAN and can match no expected pair.
        for (EyeProperty* pCell : pNewRows->GetRow(static_cast<int>(i)))
            if (pCell->IsSplineProperty())
                fWeight = static_cast<CSplineProperty*>(pCell)->m_fValue;
        vRows.emplace_back(pNewRows->GetChild(static_cast<int>(i), 0)->GetInt(), fWeight);
    }
    // The weights can be compared exactly because 0.5, 0.25 and 0.75 have exact float values. Oak
    // appears twice: rows naming the same material are not merged.
    EXPECT_EQ(vRows, (std::vector<std::pair<int, float>>{{nOak, 0.5f}, {nOak, 0.25f}, {nMaple, 0.75f}}));
    // The first row naming a material gives it its mesh: oak keeps the card; the cluster of oak's
    // second row went to no one, so maple's row gives it to maple.
    EXPECT_EQ(pAssets->GetMaterial(nOak)->m_nCutoutMeshID, nCard);
    EXPECT_EQ(pAssets->GetMaterial(nMaple)->m_nCutoutMeshID, nCluster);

    // One undo must reverse both the generator change and the mesh given to the material; -1 is
    // the state without a cutout mesh.
    m_pDocument->Undo();
    EXPECT_EQ(KindOf(Named("Leaves")), "Leaf");
    EXPECT_EQ(pAssets->GetMaterial(nOak)->m_nCutoutMeshID, -1) << "the library is restored with the step";
}
} // namespace
