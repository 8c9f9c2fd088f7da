// The force object: its defaults and property-bar view per kind, renaming on a type change, the
// vector each kind gives a point and the attenuation over distance, container forces, the bindings
// every generator keeps, and a sample model bent by a force, saved and read back, and computed at
// several thread counts.

#include "model/graph/ForceObject.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeXMLInterface.h"
#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "scene/ForceDrawing.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using TestSupport::CSampleReadApp;

// Each component is checked on its own within an absolute 1e-5 and without stopping the test, so
// one wrong vector reports all its wrong components. Callers that loop over a table pass the row's
// text in strWhat, as the failing line alone would not tell the rows apart.
void ExpectVec(const EyeVec3& v, const EyeVec3& e, const std::string& strWhat)
{
    EXPECT_NEAR(v.x, e.x, 1e-5f) << strWhat;
    EXPECT_NEAR(v.y, e.y, 1e-5f) << strWhat;
    EXPECT_NEAR(v.z, e.z, 1e-5f) << strWhat;
}

// A force of one kind on its own (no model), computed and prepared as a compute pass leaves it.
std::unique_ptr<CForceObject> MakeForce(int32_t nType)
{
    // The kind is set before Update() and PrepareCompute(), so both see the final type. A test
    // that changes a property on the returned force must call Update() again before it evaluates.
    auto pForce = std::make_unique<CForceObject>(nullptr);
    pForce->m_pTypeProperty->SetInt(nType);
    pForce->Update();
    pForce->PrepareCompute();
    return pForce;
}

// A Geometry force whose inside is an axis-aligned box: a container stand-in without a ray scene.
class CBoxContainer : public CForceObject
{
  public:
    // The name is set last, and through the base class explicitly, so it goes straight to
    // EyeDisplayObject and not through an override in CForceObject. ResolveContainerForces finds
    // the box by this name.
    explicit CBoxContainer(const std::string& strName) : CForceObject(nullptr)
    {
        m_pTypeProperty->SetInt(eForceGeometry);
        Update();
        EyeDisplayObject::SetName(strName);
    }
    // The comparisons are strict: a point on a face, such as x = 1, counts as outside. The second
    // argument plays no part here, so the answer depends on the point alone.
    bool IsInside(const EyeVec3& p, float) override
    {
        return std::fabs(p.x) < 1.0f && std::fabs(p.y) < 1.0f && std::fabs(p.z) < 1.0f;
    }
};

// Collects full property paths such as "Mesh:Material:Color", in the order GetProperties lists
// them, and keeps those that IsPropertyVisible accepts for the force's current settings. The
// settings must have been applied with Update() beforehand.
std::vector<std::string> VisibleNames(CForceObject& rForce)
{
    std::vector<std::string> vNames;
    std::vector<EyeProperty*> vProperties;
    rForce.GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
    {
        if (rForce.IsPropertyVisible(pProperty))
            vNames.push_back(pProperty->GetName());
    }
    return vNames;
}

// Matches the whole path, so a visible "Mesh:Material:Color" does not make "Mesh:Mesh" or a bare
// group name count as present.
bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}
} // namespace

// ---- Properties --------------------------------------------------------------------------------------

TEST(ForceObject, NewForcesCarryTheDefaultsAndTheColourCycle)
{
    // All five forces are compared with one another and not with fixed colours, so the result does
    // not depend on how many forces were made before this test or on where in the cycle the first
    // one starts.
    std::vector<std::unique_ptr<CForceObject>> vForces;
    for (int i = 0; i < 5; ++i)
        vForces.push_back(std::make_unique<CForceObject>(nullptr));
    CForceObject& f = *vForces.front();
    const struct
    {
        const char* m_szName;
        double m_dValue;
    } aReals[] = {{"Force:Strength", 0.5},
                  {"Force:Align strength", 0.0},
                  {"Force:Indicator scale", 1.0},
                  {"Attenuation:Distance", 15.0},
                  {"Attenuation:Falloff distance", 5.0},
                  {"Attenuation:Align:Distance", 1.0},
                  {"Attenuation:Align:Falloff distance", 0.5},
                  {"Mesh:Max angle", 0.5},
                  {"Mesh:Material:Lightmap:Scale", 1.0}};
    for (const auto& r : aReals)
    {
        // A missing property ends the test here, before the next line would dereference a null
        // pointer.
        ASSERT_NE(f.FindProperty(r.m_szName), nullptr) << r.m_szName;
        EXPECT_DOUBLE_EQ(f.FindProperty(r.m_szName)->GetReal(), r.m_dValue) << r.m_szName;
    }
    EXPECT_EQ(f.FindProperty("Animation:Duration")->GetInt(), 300);
    EXPECT_EQ(f.FindProperty("Mesh:Max iterations")->GetInt(), 30);
    EXPECT_EQ(f.FindProperty("Mesh:Force action")->GetInt(), eForceActionNone);
    EXPECT_EQ(f.FindProperty("Mesh:Mesh")->GetInt(), 0);
    EXPECT_TRUE(f.FindProperty("Force:Enabled")->GetBool());
    // Name and label differ for this property: lookups use "Mesh:Source", while the label puts it
    // under "Geometry".
    EXPECT_EQ(f.FindProperty("Mesh:Source")->GetLabel(), "Geometry:Source");
    EXPECT_EQ(f.m_pActionsProperty->GetRowCount(), 0u);
    EXPECT_EQ(f.GetClassName(), "Force");
    // Four colours in turn: the fifth force has the first one's.
    EXPECT_EQ(vForces[4]->FindProperty("Force:Color")->GetColor(), f.FindProperty("Force:Color")->GetColor());
    EXPECT_NE(vForces[1]->FindProperty("Force:Color")->GetColor(), f.FindProperty("Force:Color")->GetColor());
    // A falloff longer than the distance starts at 0.
    f.m_pFalloffDistanceProperty->SetReal(20.0);
    // The falloff begins at distance minus falloff distance: 15 - 5 = 10 with the defaults, but 15
    // - 20 = -5 here, which is held at 0. The end stays at the attenuation distance, 15.
    f.Update();
    EXPECT_FLOAT_EQ(f.m_fFalloffStart, 0.0f);
    EXPECT_FLOAT_EQ(f.m_fFalloffEnd, 15.0f);
}

TEST(ForceObject, ThePropertyBarShowsWhatEachKindUses)
{
    // One row per kind and source, with the groups of properties expected to be visible for that
    // pair.
    struct SCase
    {
        int32_t m_nType;
        int32_t m_nSource;
        bool m_bSource, m_bMeshGroup, m_bSelect, m_bActions;
    };
    std::vector<SCase> vCases;
    // Every kind but Geometry expects none of the four groups. The loop runs to eForceTypeCount,
    // so a kind added to the enumeration is held to the same expectation until it gets a row of
    // its own.
    for (int32_t t = 0; t < eForceTypeCount; ++t)
        if (t != eForceGeometry)
            vCases.push_back({t, 0, false, false, false, false});
    // Geometry appears once per source because the source swaps two groups: a mesh asset shows the
    // mesh and material settings, while generators show the generator selection instead. Source
    // and actions are visible for both.
    vCases.push_back({eForceGeometry, eForceSourceMeshAsset, true, true, false, true});
    vCases.push_back({eForceGeometry, eForceSourceGenerators, true, false, true, true});
    for (const SCase& c : vCases)
    {
        SCOPED_TRACE(std::string(GetForceTypeName(c.m_nType)) + " source " + std::to_string(c.m_nSource));
        CForceObject f(nullptr);
        f.m_pTypeProperty->SetInt(c.m_nType);
        f.m_pSourceProperty->SetInt(c.m_nSource);
        // The "Behavior:Actions:Set 0:..." properties belong to a row. Without one, the checks
        // that the hidden ID stays invisible would pass for want of anything to find.
        f.m_pActionsProperty->AddRow();
        f.Update();
        const std::vector<std::string> v = VisibleNames(f);
        EXPECT_EQ(Contains(v, "Mesh:Source"), c.m_bSource);
        for (const char* sz :
             {"Mesh:Mesh", "Mesh:Material:Color", "Mesh:Material:Material", "Mesh:Include in model",
              "Mesh:Ambient occluder", "Mesh:Level of detail", "Mesh:Material:Lightmap:Scale"})
            EXPECT_EQ(Contains(v, sz), c.m_bMeshGroup) << sz;
        EXPECT_EQ(Contains(v, "Geometry:Select generators"), c.m_bSelect);
        EXPECT_EQ(Contains(v, "Behavior:Actions"), c.m_bActions);
        EXPECT_EQ(Contains(v, "Behavior:Actions:Set 0:Force"), c.m_bActions);
        // Never shown, whatever the kind.
        for (const char* sz : {"Behavior:Actions:Set 0:Hidden ID", "Mesh:Force action", "Mesh:Collide action",
                               "Mesh:Keep action", "Mesh:Max iterations", "Mesh:Max angle",
                               "Mesh:Give up action", "Mesh:Obstruction distance"})
            EXPECT_FALSE(Contains(v, sz)) << sz;
        for (const char* sz :
             {"Force:Enabled", "Force:Type", "Force:Strength", "Behavior:Debug", "Attenuation:Type",
              "Animation:Profile", "Attenuation:Container forces:Include"})
            EXPECT_TRUE(Contains(v, sz)) << sz;
        // Asks the force directly about one property, so visibility is also checked apart from
        // what GetProperties chooses to list.
        EXPECT_EQ(f.IsPropertyVisible(f.m_pSourceProperty), c.m_bSource);
    }
}

TEST(ForceObject, AttenuationSettingsDecideWhatIsEditable)
{
    // The first three flags describe the ordinary attenuation fields and the last two the align
    // fields. Each set has its own falloff and distance.
    struct SCase
    {
        int32_t m_nType, m_nAlign;
        bool m_bFalloff, m_bDistance, m_bIndicator, m_bAlignFalloff, m_bAlignDistance;
    };
    // None locks both distances. Hard needs a distance but has no ramp, so only its falloff is
    // locked. The last two rows give Hard to one side and a ramp to the other, which shows a
    // falloff field that follows the wrong type.
    const SCase aCases[] = {
        {eAttenuationNone, eAttenuationNone, false, false, false, false, false},
        {eAttenuationLinear, eAttenuationLinear, true, true, true, true, true},
        {eAttenuationHard, eAttenuationQuadratic, false, true, true, true, true},
        {eAttenuationLinear, eAttenuationHard, true, true, true, false, true},
    };
    for (const SCase& c : aCases)
    {
        CForceObject f(nullptr);
        f.m_pAttenuationTypeProperty->SetInt(c.m_nType);
        f.m_pAlignTypeProperty->SetInt(c.m_nAlign);
        f.Update();
        EXPECT_EQ(f.m_pFalloffDistanceProperty->m_bEditable != 0, c.m_bFalloff) << c.m_nType;
        EXPECT_EQ(f.m_pAttenuationDistanceProperty->m_bEditable != 0, c.m_bDistance) << c.m_nType;
        EXPECT_EQ(f.m_pIndicatorProperty->m_bEditable != 0, c.m_bIndicator) << c.m_nType;
        EXPECT_EQ(f.m_pAlignFalloffDistanceProperty->m_bEditable != 0, c.m_bAlignFalloff) << c.m_nAlign;
        EXPECT_EQ(f.m_pAlignDistanceProperty->m_bEditable != 0, c.m_bAlignDistance) << c.m_nAlign;
    }
}

TEST(ForceObject, BehaviourRowsGetIdsNamesAndUniqueNames)
{
    CForceObject f(nullptr);
    f.m_pTypeProperty->SetInt(eForceGeometry);
    f.Update();
    f.m_pActionsProperty->AddRow();
    f.Update();
    // The columns of a behaviour row are 0 for the ID, 1 for the name, 2 for the force action and
    // 3 for the collide action. The other tests address them by the same indices.
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 0)->GetInt(), 0);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 1)->GetString(), "Behavior 1");
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 2)->GetInt(), eForceActionAttract);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 3)->GetInt(), eCollideObstruct);
    f.m_pActionsProperty->AddRow();
    f.Update();
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 0)->GetInt(), 1);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 1)->GetString(), "Behavior 2");
    // Removing row 0 moves the row with ID 1 to index 0. The new row then sits at index 1 but must
    // get ID 2: an ID taken from its index would repeat the 1 still in use. The default name
    // follows the ID, here 2 + 1 = 3.
    f.m_pActionsProperty->RemoveRow(0);
    f.m_pActionsProperty->AddRow();
    f.Update();
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 0)->GetInt(), 2);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 1)->GetString(), "Behavior 3");

    // Renaming a row to another row's name numbers it.
    f.m_pActionsProperty->GetChild(0, 1)->SetString("Vine 9");
    f.Update();
    // The clash is resolved in Update(), on the row just edited. A trailing number is counted on
    // from its value, so "Vine 9" becomes "Vine 10" and not "Vine 9 2"; row 0 keeps its name.
    f.m_pActionsProperty->GetChild(1, 1)->SetString("Vine 9");
    f.Update();
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 1)->GetString(), "Vine 10");
    // The rows are called "Vine 9" and "Vine 10" at this point, so plain "Vine" is free and comes
    // back unchanged. Once row 0 takes it, the next free name starts at 2.
    EXPECT_EQ(f.MakeUniqueBehaviorName("Vine", 5), "Vine");
    f.m_pActionsProperty->GetChild(0, 1)->SetString("Vine");
    f.Update();
    EXPECT_EQ(f.MakeUniqueBehaviorName("Vine", 1), "Vine 2");

    // Generators name rows by ID: an unknown ID falls back to the first row.
    f.PrepareCompute();
    // After the removal above, the rows hold IDs 1 and 2, so ID 2 is found at index 1. This shows
    // that the lookup goes by ID and not by position; -1 and 77 match no row and give index 0.
    EXPECT_EQ(f.FindBehaviorIndex(2), 1);
    EXPECT_EQ(f.FindBehaviorIndex(-1), 0);
    EXPECT_EQ(f.FindBehaviorIndex(77), 0);
}

TEST(ForceObject, ChangingTheTypeRenamesTheForceUnlessItWasRead)
{
    // Declared before the document so that it is destroyed after it: locals go in reverse order of
    // declaration. The other tests that use an application and a document keep this order.
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CForceObject* pFirst = rModel.CreateForce(eForceDirection);
    pFirst->Update();
    EXPECT_EQ(pFirst->GetName(), "Force");
    // Setting the property alone does not rename the force; the new name appears with the Update()
    // that notices the change of type. The same step sets m_bReloadModels.
    pFirst->m_pTypeProperty->SetInt(eForceMagnet);
    pFirst->Update();
    EXPECT_EQ(pFirst->GetName(), "Magnet");
    EXPECT_TRUE(pFirst->m_bReloadModels);
    // The first force already holds "Magnet", so the model gives the second one a number to keep
    // names distinct. Generators look up their bindings by force name.
    CForceObject* pSecond = rModel.CreateForce(eForceMagnet);
    pSecond->Update();
    EXPECT_EQ(pSecond->GetName(), "Magnet 2");
    // A record read from a file keeps its stored name although its type was set by the read.
    EyeMasterXMLInterface xml;
    // The smallest record that counts as the newer format: one "fmv2" flag. GoToBase() returns to
    // the root so that Load() starts reading there.
    xml.NewDocument("Extra", "");
    xml.WriteBool("fmv2", true);
    xml.GoToBase();
    pSecond->Load(&xml);
    EXPECT_TRUE(pSecond->m_bBehaviorsV2);
    pSecond->EyeDisplayObject::SetName("Stored");
    // This is the same kind of edit that renamed the first force. After Load() the next Update()
    // accepts the new type but leaves the name, or opening a file would overwrite the names stored
    // in it.
    pSecond->m_pTypeProperty->SetInt(eForceTwist);
    pSecond->Update();
    EXPECT_EQ(pSecond->GetName(), "Stored");
    EXPECT_EQ(pSecond->GetForceType(), eForceTwist);
}

// A new lightmap scale of a mesh force makes the model's unwrapped lightmap layout stale; another edit
// leaves it alone.
TEST(ForceObject, ANewLightmapScaleMakesTheLightmapLayoutStale)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CForceObject* pForce = rModel.CreateForce(eForceGeometry);
    pForce->Update();
    for (const char* szProperty : {"Force:Strength", "Mesh:Material:Lightmap:Scale"})
    {
        // Cleared in each round, after the creating Update(), so the flag seen below can only come
        // from this one edit. The value 2.0 differs from both defaults, 0.5 and 1.0, and is
        // therefore a real change for either property.
        rModel.m_bUnwrapStale = false;
        pForce->FindProperty(szProperty)->SetReal(2.0);
        pForce->Update();
        EXPECT_EQ(rModel.m_bUnwrapStale, std::string(szProperty) == "Mesh:Material:Lightmap:Scale")
            << szProperty;
    }
}

// ---- Evaluation ----------------------------------------------------------------------------------------

TEST(ForceObject, EachKindGivesItsVector)
{
    // An unrotated force at the origin points along -Z with its side axis along -X; Force:Strength is
    // the default 0.5, no attenuation.
    const EyeMatrix3 I;
    // The fields follow the arguments of ApplyForce. m_fStrength is what the caller passes and is
    // multiplied by Force:Strength when m_nAlign is 0: the season wind row gives 2.0 * 0.5 = 1.0
    // along -Z.
    struct SCase
    {
        int32_t m_nType;
        int m_nAlign, m_nAxis;
        float m_fStrength;
        EyeVec3 m_vReference, m_vPoint, m_vTarget, m_vExpected;
    };
    // Direction ignores the point. Magnet pulls toward the origin by a unit vector, so (3, 0, 0)
    // gives -0.5 and not -1.5, and a point on the origin gives zero because there is no direction
    // to take. Return normalises the target in the same way. In the knockout rows the limit itself
    // is outside: at 2.0 * 0.5 = 1 a right angle is knocked out but the exact opposite is not, and
    // at 1.0 * 0.5 = 0.5 an angle of 45 degrees is, but a right angle is not.
    const SCase aCases[] = {
        {eForceDirection, 0, 2, 1.0f, {}, {5, 5, 5}, {}, {0, 0, -0.5f}},
        {eForceSeasonWind, 0, 2, 2.0f, {}, {1, 0, 0}, {}, {0, 0, -1.0f}},
        {eForceMagnet, 0, 2, 1.0f, {}, {3, 0, 0}, {}, {-0.5f, 0, 0}},
        {eForceMagnet, 0, 2, 1.0f, {}, {0, 0, 0}, {}, {0, 0, 0}},
        {eForceGnarl, 0, 0, 1.0f, {}, {1, 1, 1}, {}, {0, 0.5f, 0}},
        {eForceGnarl, 0, 2, 1.0f, {}, {1, 1, 1}, {}, {0, 0, 0}},
        {eForceTwist, 0, 0, 1.0f, {}, {1, 1, 1}, {}, {0, 0.5f, 0}},
        {eForceTwist, 0, 2, 1.0f, {}, {1, 1, 1}, {}, {0, 0, 0}},
        {eForceCurl, 0, 2, 1.0f, {}, {1, 1, 1}, {}, {0, -0.5f, 0}},
        {eForcePlanar, 0, 0, 1.0f, {}, {1, 1, 1}, {}, {0.5f, 0, 0}},
        {eForcePlanar, 0, 2, 1.0f, {}, {1, 1, 1}, {}, {0, 0, 0}},
        {eForceReturn, 0, 2, 1.0f, {}, {1, 1, 1}, {0, 2, 0}, {0, 0.5f, 0}},
        {eForceSeasonLight, 0, 2, 1.0f, {0, 0, 4}, {9, 9, 9}, {}, {0, 0, -0.5f}},
        // Alignment: the caller's align strength stands alone (no Force:Strength).
        {eForceDirection, 1, 2, 0.8f, {}, {5, 5, 5}, {}, {0, 0, -0.8f}},
        // Planar alignment: w = p x d; a growth axis at equal angles to w and -w takes -w.
        {eForcePlanar, 1, 0, 1.0f, {}, {1, 1, 1}, {}, {0, -1, 0}},
        // Knockout: 1 in x when the test direction lies within the share the strength gives.
        {eForceKnockout, 0, 2, 2.0f, {}, {}, {1, 0, 0}, {1, 0, 0}},
        {eForceKnockout, 0, 2, 2.0f, {}, {}, {0, 0, 1}, {0, 0, 0}},
        {eForceKnockout, 0, 2, 1.0f, {}, {}, {0, 0, -1}, {1, 0, 0}},
        {eForceKnockout, 0, 2, 1.0f, {}, {}, {0.7071f, 0, -0.7071f}, {1, 0, 0}},
        // The mend: strength 1 from the node is 0.5 after the force's own strength, so a direction at
        // right angles to the force is no longer knocked out.
        {eForceKnockout, 0, 2, 1.0f, {}, {}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const SCase& c : aCases)
    {
        const std::string strWhat = std::string(GetForceTypeName(c.m_nType)) + " align " +
                                    std::to_string(c.m_nAlign) + " axis " + std::to_string(c.m_nAxis);
        // A new force for each row, so nothing prepared for one kind carries over to the next.
        std::unique_ptr<CForceObject> pForce = MakeForce(c.m_nType);
        // Must start at zero, since ApplyForce adds to it. The rows that expect a zero vector
        // depend on this.
        EyeVec3 vResult;
        pForce->ApplyForce(c.m_nAlign, c.m_nAxis, c.m_fStrength, c.m_vReference, I, c.m_vPoint, I,
                           c.m_vTarget, EyeVec3(), vResult, 0);
        ExpectVec(vResult, c.m_vExpected, strWhat);
    }
}

TEST(ForceObject, DisabledOrZeroStrengthForcesAndGeometryWithoutRowsAddNothing)
{
    const EyeMatrix3 I;
    // The answer is added to what the caller holds.
    std::unique_ptr<CForceObject> pForce = MakeForce(eForceDirection);
    // Starting from (1, 1, 1) separates adding from overwriting: the force contributes (0, 0,
    // -0.5), so z becomes 0.5 while x and y stay 1.
    EyeVec3 v(1, 1, 1);
    pForce->ApplyForce(0, 2, 1.0f, {}, I, {}, I, {}, {}, v, 0);
    ExpectVec(v, {1, 1, 0.5f}, "added");
    v = EyeVec3(1, 1, 1);
    pForce->ApplyForce(0, 2, 0.0f, {}, I, {}, I, {}, {}, v, 0);
    ExpectVec(v, {1, 1, 1}, "strength 0");
    // Checked in align mode, where Force:Strength takes no part and the caller's 1.0 would count
    // in full. The unchanged vector therefore comes from the enabled flag and not from a zero
    // strength.
    pForce->m_pEnabledProperty->SetBool(false);
    pForce->Update();
    v = EyeVec3(1, 1, 1);
    pForce->ApplyForce(1, 2, 1.0f, {}, I, {}, I, {}, {}, v, 0);
    ExpectVec(v, {1, 1, 1}, "disabled");

    // A Geometry force takes its action from a behaviour row. With no rows there is nothing to
    // apply, and the call must return without touching the result.
    std::unique_ptr<CForceObject> pGeometry = MakeForce(eForceGeometry);
    v = EyeVec3(1, 1, 1);
    pGeometry->ApplyForce(0, 2, 1.0f, {}, I, {}, I, {}, {}, v, 0);
    ExpectVec(v, {1, 1, 1}, "no behaviour rows");
}

TEST(ForceObject, AttenuationFollowsTheDistance)
{
    struct SCase
    {
        int32_t m_nType;
        float m_fDistance;
        bool m_bNoneGivesZero;
        float m_fExpected;
    };
    // With the defaults the ramp runs from 10 to 15. At 12.5 linear gives (15 - 12.5) / 5 = 0.5,
    // and quadratic squares that to 0.25. Hard still gives 1 at exactly 15 and drops to 0 just
    // beyond. None gives 1 at any distance, unless the caller asks for 0 through m_bNoneGivesZero.
    const SCase aCases[] = {
        {eAttenuationLinear, 5.0f, false, 1.0f},    {eAttenuationLinear, 10.0f, false, 1.0f},
        {eAttenuationLinear, 12.5f, false, 0.5f},   {eAttenuationLinear, 15.0f, false, 0.0f},
        {eAttenuationLinear, 40.0f, false, 0.0f},   {eAttenuationQuadratic, 12.5f, false, 0.25f},
        {eAttenuationQuadratic, 2.0f, false, 1.0f}, {eAttenuationHard, 15.0f, false, 1.0f},
        {eAttenuationHard, 15.01f, false, 0.0f},    {eAttenuationNone, 1000.0f, false, 1.0f},
        {eAttenuationNone, 1.0f, true, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        CForceObject f(nullptr);
        f.m_pAttenuationTypeProperty->SetInt(c.m_nType);
        f.Update();
        EXPECT_NEAR(f.Attenuate(false, c.m_fDistance, c.m_bNoneGivesZero), c.m_fExpected, 1e-5f)
            << c.m_nType << " at " << c.m_fDistance;
    }
    // The align settings are their own: distance 1, falloff 0.5.
    CForceObject f(nullptr);
    // The first argument of Attenuate selects the align settings. Their ramp runs from 1 - 0.5 =
    // 0.5 to 1, so 0.75 gives (1 - 0.75) / 0.5 = 0.5. The ordinary settings are unaffected by the
    // align type and still give 1 at that distance.
    f.m_pAlignTypeProperty->SetInt(eAttenuationLinear);
    f.Update();
    EXPECT_NEAR(f.Attenuate(true, 0.75f, false), 0.5f, 1e-5f);
    EXPECT_NEAR(f.Attenuate(false, 0.75f, false), 1.0f, 1e-5f);

    // ApplyForce attenuates over the distance from the force's origin.
    std::unique_ptr<CForceObject> pForce = MakeForce(eForceDirection);
    pForce->m_pAttenuationTypeProperty->SetInt(eAttenuationLinear);
    pForce->Update();
    const EyeMatrix3 I;
    EyeVec3 v;
    // The point lies 12.5 from the origin, half way down the ramp, so the result is 0.5 from
    // Force:Strength times 0.5 from the attenuation, along -Z.
    pForce->ApplyForce(0, 2, 1.0f, {}, I, {12.5f, 0, 0}, I, {}, {}, v, 0);
    ExpectVec(v, {0, 0, -0.25f}, "half way through the falloff");
}

TEST(ForceObject, ContainersWeighOneInsideAndZeroOutside)
{
    CBoxContainer cBox("Box");
    CForceObject cNotGeometry(nullptr);
    cNotGeometry.EyeDisplayObject::SetName("Boxy");
    std::vector<CForceObject*> vList = {&cBox, &cNotGeometry};
    std::vector<CForceObject*> vResolved;
    // Blanks inside the text do not keep it from matching "Box". The second force, "Boxy", is not
    // a Geometry force and must not appear in the result.
    ResolveContainerForces(vList, "Bo  x", vResolved, nullptr);
    EXPECT_EQ(vResolved, std::vector<CForceObject*>{&cBox});
    // Emptied before each further call, so a hit left from the previous one cannot be taken for an
    // answer of the next.
    vResolved.clear();
    ResolveContainerForces(vList, "", vResolved, nullptr);
    EXPECT_TRUE(vResolved.empty());
    vResolved.clear();
    // The last argument is a force to leave out. The name matches, yet the result is empty, which
    // keeps a force from becoming its own container.
    ResolveContainerForces(vList, "Box", vResolved, &cBox);
    EXPECT_TRUE(vResolved.empty());

    const EyeMatrix3 I;
    struct SCase
    {
        bool m_bInclude;
        EyeVec3 m_vPoint;
        float m_fExpectedZ;
    };
    // An include container gives weight 1 inside and 0 outside, and an exclude container the
    // reverse. Full weight leaves the plain -0.5 of Force:Strength along -Z.
    const SCase aCases[] = {{true, {0.5f, 0, 0}, -0.5f},
                            {true, {5, 0, 0}, 0.0f},
                            {false, {0.5f, 0, 0}, 0.0f},
                            {false, {5, 0, 0}, -0.5f}};
    for (const SCase& c : aCases)
    {
        std::unique_ptr<CForceObject> pForce = MakeForce(eForceDirection);
        // Containers replace the distance attenuation: a hard falloff at 1 would otherwise cut the far point.
        pForce->m_pAttenuationTypeProperty->SetInt(eAttenuationHard);
        pForce->m_pAttenuationDistanceProperty->SetReal(1.0);
        // The container is then put into the list directly, without going through a name. The list
        // holds a plain pointer, which stays valid because cBox is declared outside the loop and
        // outlives each pForce.
        pForce->Update();
        (c.m_bInclude ? pForce->m_vIncludeForces : pForce->m_vExcludeForces).push_back(&cBox);
        EyeVec3 v;
        pForce->ApplyForce(0, 2, 1.0f, {}, I, c.m_vPoint, I, {}, {}, v, 0);
        EXPECT_NEAR(v.z, c.m_fExpectedZ, 1e-6f)
            << (c.m_bInclude ? "include" : "exclude") << " x " << c.m_vPoint.x;
    }
    // The origin would be inside almost any shape, but a force of another kind has no inside, so
    // its weight is 0 there too.
    EXPECT_FLOAT_EQ(cNotGeometry.GetContainerWeight(EyeVec3()), 0.0f);
}

TEST(ForceObject, RingsAndModelScaleFollowTheirDistances)
{
    // The segment count rises more slowly than the radius: a ring ten times as large goes from 24
    // to 100, and a further twenty times only from 100 to 400.
    EXPECT_EQ(ForceRingSegmentCount(0.5f), 24);
    EXPECT_EQ(ForceRingSegmentCount(5.0f), 100);
    EXPECT_EQ(ForceRingSegmentCount(100.0f), 400);
    // Doubling the second argument at the same distance must double the drawn size exactly in
    // proportion.
    EXPECT_FLOAT_EQ(ForceDrawScale(6.0f, 2.0f), 2.0f * ForceDrawScale(6.0f, 1.0f));
}

// ---- A sample model with forces -------------------------------------------------------------------------

namespace
{
// Every skin vertex position of the model, generator by generator and node by node.
std::vector<EyeVec3> CollectPositions(CTreeModel& rModel)
{
    // The walk order is fixed, so index i means the same vertex in two computations of the same
    // tree. That holds only while both have the same number of vertices, which the tests assert
    // before comparing. Nodes without one of the four skins are skipped.
    std::vector<EyeVec3> vPositions;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                    for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                        vPositions.push_back(pSkin->m_pVertices[v].m_vPosition);
    return vPositions;
}

// Binds every generator to the model's forces as a render pass does, with every binding switched on.
void BindEverywhere(CTreeModel& rModel)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        // SyncForces comes first because it makes the bindings that the inner loop changes; before
        // it, a new force has none. The generator's Update() comes last, after the edits to its
        // properties.
        pGenerator->SyncForces(rModel.m_vForces);
        for (SGeneratorForce& rBinding : pGenerator->m_vGeneratorForces)
        {
            // The enabled flag and the value are separate. A binding starts with a default value,
            // 0.25 for a knockout force, so the value is raised to 1 as well for a clear effect.
            rBinding.m_pStrengthProperty->m_bEnabled = 1;
            rBinding.m_pStrengthProperty->SetValue(1.0f);
        }
        pGenerator->Update();
    }
}

// Compares only as far as the shorter list and gives 0 when either is empty. A small result
// therefore means "the same" only if the caller has already checked that the sizes agree.
float LargestMove(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
{
    float fMax = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        fMax = std::max(fMax, (a[i] - b[i]).Length());
    return fMax;
}

void Recompute(CTreeModel& rModel)
{
    // Rewinds the shared random index so that each computation draws the same numbers from the
    // start. Without this, two trees could differ through their random values, and the comparisons
    // would no longer show the effect of the force alone.
    g_nNodeRandomIndex = 0;
    rModel.ApplyDirtyObjects();
    // Marks everything after the pending edits have been applied, so ComputeModel() rebuilds the
    // whole tree and not just the objects touched since the last pass.
    rModel.MarkAllDirty();
    EXPECT_TRUE(rModel.ComputeModel());
}
} // namespace

TEST(ForceObjectModel, EveryGeneratorKeepsABindingNamedAfterTheForce)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    ASSERT_GT(rModel.m_vGenerators.size(), 2u);
    CForceObject* pForce = rModel.CreateForce(eForceKnockout);
    pForce->Update();
    // Fatal, because the property paths looked up below are built from this name.
    ASSERT_EQ(pForce->GetName(), "Knockout");
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SyncForces(rModel.m_vForces);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        SCOPED_TRACE(pGenerator->GetName());
        EyeProperty* pBinding = pGenerator->FindProperty("Forces:Knockout");
        ASSERT_NE(pBinding, nullptr);
        // The static_cast below does no check of its own, so a binding of another property class
        // has to end the test here.
        ASSERT_TRUE(pBinding->IsSplineProperty());
        EXPECT_EQ(pBinding->GetLabel(), "Forces:Forces:Knockout");
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBinding);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, 0.25f);
        // A knockout force's profile is constant.
        EXPECT_FLOAT_EQ(pCurve->EvaluateProfileCurve(0.0f), 1.0f);
    }
    // Renaming the force renames every binding at the next synchronisation.
    pForce->SetName("Cut");
    // SetName only flags the change on the model. The bindings keep the old path until each
    // generator runs SyncForces, and then the old path must be gone, which tells a rename from a
    // second binding added beside the first.
    EXPECT_TRUE(rModel.m_bForcesChanged);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        pGenerator->SyncForces(rModel.m_vForces);
        EXPECT_NE(pGenerator->FindProperty("Forces:Cut"), nullptr) << pGenerator->GetName();
        EXPECT_EQ(pGenerator->FindProperty("Forces:Knockout"), nullptr) << pGenerator->GetName();
    }
}

TEST(ForceObjectModel, ADirectionForceBendsTheTreeAndTheModelSavesAndReadsBackTheSame)
{
    // Lives outside the inner block because the saved file must still exist when the second half
    // opens it; the folder is removed when the test ends.
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strFile = QDir(cFolder.path()).filePath("bent.gxm").toStdString();
    std::vector<EyeVec3> vBent;
    {
        // Application, document and model all end with this block. Only the file and vBent reach
        // the second half, so the tree read back cannot draw on anything left in memory.
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
        CTreeModel& rModel = cDocument.m_cTreeModel;
        const std::vector<EyeVec3> vStraight = CollectPositions(rModel);
        ASSERT_GT(vStraight.size(), 100u);

        // A direction force blowing along +X.
        CForceObject* pForce = rModel.CreateForce(eForceDirection);
        // An unrotated force points along -Z. Turning that by 90 degrees about +Y gives -X, which
        // is the direction asserted after the computation and the side toward which the vertices
        // must move.
        pForce->SetRotation(EyeVec3(0, 1, 0), 90.0f);
        pForce->m_pStrengthProperty->SetReal(2.0);
        pForce->SetName("Wind");
        pForce->Update();
        BindEverywhere(rModel);
        Recompute(rModel);
        ExpectVec(pForce->m_vDirection, {-1, 0, 0}, "direction after the rotation");
        vBent = CollectPositions(rModel);
        // The force may move vertices but must not change their number; otherwise index i would no
        // longer stand for the same vertex in both lists.
        ASSERT_EQ(vBent.size(), vStraight.size());
        EXPECT_GT(LargestMove(vBent, vStraight), 0.5f) << "the force bends the branches";
        // These are sums and are not divided by the count. Both lists have the same length, so
        // comparing the sums gives the same answer as comparing the means.
        float fMeanX = 0.0f, fMeanStraightX = 0.0f;
        for (size_t i = 0; i < vBent.size(); ++i)
        {
            fMeanX += vBent[i].x;
            fMeanStraightX += vStraight[i].x;
        }
        EXPECT_LT(fMeanX, fMeanStraightX) << "toward -X, the force's direction";

        // The application points at the document only for the duration of the save. It is reset
        // afterwards because cDocument is destroyed before cApp, which would otherwise keep a
        // pointer to a dead object.
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.Save(strFile, false, false));
        cApp.m_pDocument = nullptr;
    }
    // Read back: the same force and, computed, the same tree.
    CSampleReadApp cApp;
    CTreeDocument cRead;
    cApp.m_pDocument = &cRead;
    ASSERT_TRUE(cRead.Open(strFile, false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rRead = cRead.m_cTreeModel;
    ASSERT_EQ(rRead.m_vForces.size(), 1u);
    CForceObject* pRead = rRead.m_vForces.front();
    EXPECT_EQ(pRead->GetName(), "Wind");
    EXPECT_EQ(pRead->GetForceType(), eForceDirection);
    EXPECT_DOUBLE_EQ(pRead->m_pStrengthProperty->GetReal(), 2.0);
    EXPECT_TRUE(pRead->m_bBehaviorsV2);
    // No SyncForces is called here: opening the file alone must bring back the binding under the
    // force's name, with its enabled flag still set.
    for (CGenerator* pGenerator : rRead.m_vGenerators)
    {
        EyeProperty* pBinding = pGenerator->FindProperty("Forces:Wind");
        ASSERT_NE(pBinding, nullptr) << pGenerator->GetName();
        EXPECT_TRUE(static_cast<CSplineProperty*>(pBinding)->m_bEnabled) << pGenerator->GetName();
    }
    // Starts the random index from zero just as the first half did, so the only remaining
    // differences are small rounding ones, for which 1e-4 leaves room.
    Recompute(rRead);
    const std::vector<EyeVec3> vRead = CollectPositions(rRead);
    ASSERT_EQ(vRead.size(), vBent.size());
    EXPECT_LT(LargestMove(vRead, vBent), 1e-4f);
}

TEST(ForceObjectModel, AForcedTreeIsTheSameAtOneAndEightThreads)
{
    std::vector<EyeVec3> avPositions[2];
    // omp_set_num_threads stays in effect after the test, so the earlier limit is kept and put
    // back once both runs are done.
    const int nPrevious = omp_get_max_threads();
    for (int i = 0; i < 2; ++i)
    {
        // Set before the sample is opened, since opening it already computes the model; the whole
        // run then uses the chosen limit.
        omp_set_num_threads(i == 0 ? 1 : 8);
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
        CTreeModel& rModel = cDocument.m_cTreeModel;
        CForceObject* pDirection = rModel.CreateForce(eForceDirection);
        pDirection->SetRotation(EyeVec3(1, 0, 0), 60.0f);
        CForceObject* pMagnet = rModel.CreateForce(eForceMagnet);
        pMagnet->SetTranslation(EyeVec3(10, 0, 20));
        // Gives the magnet a share that varies from point to point: with the default falloff of 5
        // the ramp runs from 35 to 40. Two forces also mean that each result is a sum of several
        // contributions.
        pMagnet->m_pAttenuationTypeProperty->SetInt(eAttenuationLinear);
        pMagnet->m_pAttenuationDistanceProperty->SetReal(40.0);
        pDirection->Update();
        pMagnet->Update();
        BindEverywhere(rModel);
        Recompute(rModel);
        avPositions[i] = CollectPositions(rModel);
    }
    omp_set_num_threads(nPrevious);
    ASSERT_GT(avPositions[0].size(), 100u);
    ASSERT_EQ(avPositions[0].size(), avPositions[1].size());
    // Compared exactly and not within a tolerance, because a sum taken in another order or a
    // random number drawn by another thread may change only the last bits. The loop ends at the
    // first difference.
    bool bSame = true;
    for (size_t v = 0; v < avPositions[0].size() && bSame; ++v)
        bSame = avPositions[0][v] == avPositions[1][v];
    EXPECT_TRUE(bSame);
}

TEST(ForceObject, ScalingTheSceneScalesDistancesAndPlace)
{
    // The two kinds differ in one respect: a Geometry force has a size of its own, so its uniform
    // scale grows with the scene, while a magnet's stays at 1.
    for (const int32_t nType : {eForceMagnet, eForceGeometry})
    {
        CForceObject f(nullptr);
        f.m_pTypeProperty->SetInt(nType);
        f.SetTranslation(EyeVec3(1, 2, 3));
        f.Update();
        // Doubles the default distances 15, 5, 1 and 0.5 along with the position. The Update()
        // that follows carries the new distance into m_fFalloffEnd, which must then read 30.
        f.Scale(2.0f);
        f.Update();
        EXPECT_DOUBLE_EQ(f.m_pAttenuationDistanceProperty->GetReal(), 30.0) << nType;
        EXPECT_DOUBLE_EQ(f.m_pFalloffDistanceProperty->GetReal(), 10.0) << nType;
        EXPECT_DOUBLE_EQ(f.m_pAlignDistanceProperty->GetReal(), 2.0) << nType;
        EXPECT_DOUBLE_EQ(f.m_pAlignFalloffDistanceProperty->GetReal(), 1.0) << nType;
        ExpectVec(f.GetTranslation(), {2, 4, 6}, "translation");
        EXPECT_FLOAT_EQ(f.m_fFalloffEnd, 30.0f);
        EXPECT_FLOAT_EQ(f.GetTransformProperty(EyeTransform::eScaleUniform)->GetReal(),
                        nType == eForceGeometry ? 2.0f : 1.0f);
        // Selecting a hidden force shows it again.
        f.SetHidden(true);
        f.SetSelected(true);
        EXPECT_FALSE(f.IsHidden());
    }
}

TEST(ForceObject, ARecordOfTheEarlierFormatSeedsTheFirstBehaviourOnce)
{
    CForceObject f(nullptr);
    f.m_pTypeProperty->SetInt(eForceGeometry);
    // Both rows exist before the load, so the conversion has rows to rebuild and can show that
    // only the first one receives the old actions.
    f.m_pActionsProperty->AddRow();
    f.m_pActionsProperty->AddRow();
    f.Update();
    // Read from a record without "fmv2" with two rows, whose legacy actions are Avoid and Prune.
    EyeMasterXMLInterface xml;
    xml.NewDocument("Extra", "");
    f.Load(&xml);
    EXPECT_FALSE(f.m_bBehaviorsV2);
    // The legacy actions are set after Load() and before Update(), because it is Update() that
    // finds m_bBehaviorsV2 false and converts. Once converted, the flag is true and later updates
    // leave the rows alone.
    f.m_pLegacyForceActionProperty->SetInt(eForceActionAvoid);
    f.m_pLegacyCollideActionProperty->SetInt(eCollidePrune);
    f.Update();
    // Both rows come back fresh, with new IDs; only the first takes the legacy actions.
    ASSERT_EQ(f.m_pActionsProperty->GetRowCount(), 2u);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 2)->GetInt(), eForceActionAvoid);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 3)->GetInt(), eCollidePrune);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 0)->GetInt(), 0);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 2)->GetInt(), eForceActionAttract);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 3)->GetInt(), eCollideObstruct);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 0)->GetInt(), 1);
    EXPECT_EQ(f.m_pActionsProperty->GetChild(1, 1)->GetString(), "Behavior 2");
    EXPECT_TRUE(f.m_bBehaviorsV2);
    // Saved, the record says "fmv2"; read back, nothing is converted again.
    EyeMasterXMLInterface cSaved;
    cSaved.NewDocument("Extra", "");
    f.Save(&cSaved);
    cSaved.GoToBase();
    EXPECT_TRUE(cSaved.ReadBool("fmv2", false));
    // Row 0 now holds Attract, and the legacy action is then set to None. A second conversion
    // would copy None into the row, so finding Attract after Update() shows that the "fmv2" record
    // prevented it.
    f.m_pActionsProperty->GetChild(0, 2)->SetInt(eForceActionAttract);
    f.Load(&cSaved);
    f.m_pLegacyForceActionProperty->SetInt(eForceActionNone);
    f.Update();
    EXPECT_EQ(f.m_pActionsProperty->GetChild(0, 2)->GetInt(), eForceActionAttract);
}
