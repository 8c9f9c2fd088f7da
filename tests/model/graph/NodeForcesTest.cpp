#include "support/NodeTestKinds.h"
#include "support/VectorChecks.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A force whose effect is a fixed vector; it records what it was asked.
class CTestForce : public CForceObject
{
  public:
    CTestForce(int32_t nType, const EyeVec3& vEffect) : CForceObject(nullptr), m_vEffect(vEffect)
    {
        FindProperty("Force:Type")->SetInt(nType);
        FindProperty("Force:Align strength")->SetReal(1.0);
    }
    void ApplyForce(int32_t nModeFlag, int32_t nMode, float fStrength, const EyeVec3&, const EyeMatrix3&,
                    const EyeVec3&, const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut,
                    int32_t nBehaviorSet) override
    {
        m_nCalls++;
        m_nModeFlag = nModeFlag;
        m_nMode = nMode;
        m_fStrength = fStrength;
        m_nSet = nBehaviorSet;
        rvOut += m_vEffect;
    }
    EyeVec3 m_vEffect;
    int m_nCalls = 0;
    int32_t m_nModeFlag = -1;
    int32_t m_nMode = -1;
    float m_fStrength = 0.0f;
    int32_t m_nSet = -1;
};

constexpr int32_t c_nDirection = 0;
constexpr int32_t c_nGeometry = 6;
constexpr int32_t c_nKnockout = 10;

} // namespace

TEST(NodeForcesTest, BindingsAreOnByOverrideOrDefaultAndActiveOnlyWithForcesAllowed)
{
    struct SCase
    {
        bool m_bDefault;
        bool m_bEdited;
        int16_t m_nOverride;
        bool m_bAllow;
        bool m_bExpectedOn;
        bool m_bExpectedActive;
    };
    const SCase aCases[] = {
        {true, false, 0, true, true, true},   {false, false, 0, true, false, false},
        {false, true, 1, true, true, true},   {true, true, 2, true, false, false},
        {true, true, 0, true, true, true},    {false, true, 0, true, false, false},
        {false, true, 7, true, false, false}, {true, true, 7, true, true, true},
        {true, false, 0, false, true, false}, {false, true, 1, false, true, false},
    };
    CTestForce cForce(c_nDirection, EyeVec3());
    for (const SCase& c : aCases)
    {
        CTestNode cNode(DefaultTestKindConfig());
        cNode.AddForceBinding(&cForce, c.m_bDefault);
        cNode.m_bAllowForces = c.m_bAllow;
        if (c.m_bEdited)
        {
            cNode.m_vEdits.emplace_back();
            cNode.m_vEdits.back().m_nOverride = c.m_nOverride;
            cNode.m_vForces[0].m_nEditIndex = 0;
        }
        const SNodeForce& rBinding = cNode.m_vForces[0];
        EXPECT_EQ(rBinding.IsOn(cNode.m_vEdits), c.m_bExpectedOn) << c.m_bDefault << c.m_nOverride;
        EXPECT_EQ(rBinding.IsActive(&cNode, false), c.m_bExpectedActive) << c.m_bDefault << c.m_nOverride;
        EXPECT_EQ(rBinding.IsEnabled(&cNode, false), c.m_bExpectedActive);
        EXPECT_EQ(rBinding.IsActiveWithStrength(&cNode, false), c.m_bExpectedActive);
        EXPECT_EQ(rBinding.GetDefaultEnabled(), c.m_bDefault);
    }

    // Knockout forces are active only when asked for; a disabled force is active but not enabled;
    // no align strength fails the strength test only.
    CTestForce cKnockout(c_nKnockout, EyeVec3());
    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cKnockout, true);
    cNode.AddForceBinding(&cForce, true);
    EXPECT_FALSE(cNode.m_vForces[0].IsActive(&cNode, false));
    EXPECT_TRUE(cNode.m_vForces[0].IsActive(&cNode, true));
    cForce.FindProperty("Force:Enabled")->SetBool(false);
    EXPECT_TRUE(cNode.m_vForces[1].IsActive(&cNode, false));
    EXPECT_FALSE(cNode.m_vForces[1].IsEnabled(&cNode, false));
    cForce.FindProperty("Force:Enabled")->SetBool(true);
    cForce.FindProperty("Force:Align strength")->SetReal(0.0);
    EXPECT_TRUE(cNode.m_vForces[1].IsEnabled(&cNode, false));
    EXPECT_FALSE(cNode.m_vForces[1].IsActiveWithStrength(&cNode, false));
}

TEST(NodeForcesTest, StrengthAlongTheNodeAddsTheEditAndItsProfile)
{
    CTestForce cForce(c_nDirection, EyeVec3());
    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cForce, true);
    EyeBezierSpline cStrengthCurve;
    cStrengthCurve.SetPreset(4); // linear growth
    cNode.SetForceBinding(0, true, 2.0f, &cStrengthCurve);
    const SNodeForce& rBinding = cNode.m_vForces[0];

    for (float fPosition : {0.0f, 0.3f, 1.0f})
    {
        const float fCurve = EvaluateCurve(&cStrengthCurve, fPosition);
        EXPECT_NEAR(rBinding.GetStrength(fPosition, &cNode, -1.0f), 2.0f * fCurve, 1e-6f);
    }

    // An edit offset of 0.5 without a profile: 2.5 x the strength curve.
    cNode.m_vEdits.emplace_back();
    cNode.m_vEdits[0].SetOffsetFloat(0.5f);
    cNode.m_vForces[0].m_nEditIndex = 0;
    EXPECT_NEAR(rBinding.GetStrength(0.3f, &cNode, -1.0f), 2.5f * EvaluateCurve(&cStrengthCurve, 0.3f),
                1e-6f);

    // With a profile the curve is the profile plus the strength curve.
    cNode.m_vEdits[0].m_pProfile = new EyeBezierSpline();
    cNode.m_vEdits[0].m_pProfile->SetPreset(1);
    EXPECT_NEAR(rBinding.GetStrength(0.3f, &cNode, -1.0f),
                2.5f * (1.0f + EvaluateCurve(&cStrengthCurve, 0.3f)), 1e-5f);

    // A lifetime of 0 or more applies the force's lifetime curve; -1 ignores it.
    EyeBezierSpline& rLifetime =
        static_cast<CSplineProperty*>(cForce.FindProperty("Animation:Growth:Lifetime %"))->GetProfileSpline();
    rLifetime.SetPreset(4);
    const float fPlain = rBinding.GetStrength(0.3f, &cNode, -1.0f);
    EXPECT_NEAR(rBinding.GetStrength(0.3f, &cNode, 0.5f), fPlain * EvaluateCurve(&rLifetime, 0.5f), 1e-5f);
    EXPECT_NEAR(rBinding.GetStrength(0.3f, &cNode, 0.0f), fPlain * EvaluateCurve(&rLifetime, 0.0f), 1e-6f);
    EXPECT_NE(rBinding.GetStrength(0.3f, &cNode, 0.5f), fPlain);
}

TEST(NodeForcesTest, GeometryForcesByMeshAndKnockoutTests)
{
    CTestForce cGeometry(c_nGeometry, EyeVec3());
    cGeometry.SetMeshChoices({{"Acorn", 7}});
    cGeometry.FindProperty("Mesh:Mesh")->SetInt(7);
    CTestForce cDirection(c_nDirection, EyeVec3());
    CTestForce cKnockout(c_nKnockout, EyeVec3(0.0f, 0.0f, 0.0f));
    EyeBezierSpline cCurve;
    cCurve.SetPreset(1);

    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cGeometry, true);
    cNode.AddForceBinding(&cKnockout, true);
    for (int i = 0; i < 2; ++i)
        cNode.SetForceBinding(i, true, 3.0f, &cCurve);
    EXPECT_TRUE(cNode.HasActiveForceOfType(7));
    EXPECT_FALSE(cNode.HasActiveForceOfType(-1));
    EXPECT_FALSE(cNode.HasActiveForceOfType(8));
    cNode.AddForceBinding(&cDirection, true);
    EXPECT_TRUE(cNode.HasActiveForceOfType(-1)); // any other force counts as id -1

    // A knockout result of exactly 0 does not knock the node out; above 0 does.
    EXPECT_TRUE(cNode.PassesKnockoutForces());
    EXPECT_EQ(cKnockout.m_nModeFlag, 0);
    EXPECT_EQ(cKnockout.m_nMode, 2);
    EXPECT_FLOAT_EQ(cKnockout.m_fStrength, cNode.m_vForces[1].GetStrength(0.0f, &cNode, 0.0f));
    cKnockout.m_vEffect = EyeVec3(0.01f, 0.0f, 0.0f);
    EXPECT_FALSE(cNode.PassesKnockoutForces());
    cKnockout.m_vEffect = EyeVec3(-1.0f, 5.0f, 5.0f);
    EXPECT_TRUE(cNode.PassesKnockoutForces());
    cKnockout.m_vEffect = EyeVec3(1.0f, 0.0f, 0.0f);
    // Only knockout forces are tested, and only while forces are allowed and the binding is on.
    cNode.m_bAllowForces = false;
    EXPECT_TRUE(cNode.PassesKnockoutForces());
    EXPECT_FALSE(cNode.HasActiveForceOfType(7));
    cNode.m_bAllowForces = true;
    cNode.m_vForces[1].m_bDefaultEnabled = false;
    EXPECT_TRUE(cNode.PassesKnockoutForces());

    // The in-use marks: active bindings whose force is no knockout force.
    cNode.m_vForces[1].m_bDefaultEnabled = true;
    cNode.MarkUsedForces();
    EXPECT_TRUE(cGeometry.m_bInUse);
    EXPECT_TRUE(cDirection.m_bInUse);
    EXPECT_FALSE(cKnockout.m_bInUse);
}

TEST(NodeForcesTest, StaleBindingsAreRemovedInOrderKeepingTheOthers)
{
    CTestForce a(c_nDirection, EyeVec3()), b(c_nDirection, EyeVec3()), c(c_nDirection, EyeVec3()),
        d(c_nDirection, EyeVec3());
    CTestNode cNode(DefaultTestKindConfig());
    for (CForceObject* pForce : {static_cast<CForceObject*>(&a), static_cast<CForceObject*>(&b),
                                 static_cast<CForceObject*>(&c), static_cast<CForceObject*>(&d)})
        cNode.AddForceBinding(pForce, true);
    cNode.m_vEdits.resize(2);
    cNode.m_vForces[0].m_nEditIndex = 0;
    cNode.m_vForces[3].m_nEditIndex = 1;

    // b and c were deleted from the scene.
    cNode.RemoveStaleForceBindings({&a, &d});
    ASSERT_EQ(cNode.m_vForces.size(), 2u);
    EXPECT_EQ(cNode.m_vForces[0].m_pForce, &a);
    EXPECT_EQ(cNode.m_vForces[1].m_pForce, &d);
    EXPECT_EQ(cNode.m_vForces[0].m_nEditIndex, 0);
    EXPECT_EQ(cNode.m_vForces[1].m_nEditIndex, 1);

    // Bindings beyond the list are stale too.
    cNode.RemoveStaleForceBindings({&a});
    ASSERT_EQ(cNode.m_vForces.size(), 1u);
    cNode.RemoveStaleForceBindings({});
    EXPECT_TRUE(cNode.m_vForces.empty());
    EXPECT_EQ(cNode.m_vEdits.size(), 2u); // edits of removed bindings stay
}

TEST(NodeForcesTest, ForcePropertiesShowTheEditAndKeepItThroughARename)
{
    CTestForce cForce(c_nDirection, EyeVec3());
    cForce.SetName("Wind");
    CTestForce cKnockout(c_nKnockout, EyeVec3());
    cKnockout.SetName("Cut");
    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cForce, true);
    cNode.m_vEdits.emplace_back();
    cNode.m_vEdits[0].SetOffsetFloat(0.75f);
    cNode.m_vEdits[0].m_nOverride = 2;
    cNode.m_vForces[0].m_nEditIndex = 0;

    cNode.CreateForceProperty(cNode.m_vForces[0]);
    CSplineProperty* pProperty = cNode.m_vForces[0].m_pProperty;
    ASSERT_NE(pProperty, nullptr);
    EXPECT_EQ(pProperty->GetName(), "Forces:Wind");
    EXPECT_EQ(pProperty->GetLabel(), "Forces:Forces:Wind");
    EXPECT_FALSE(pProperty->m_bPersistent);
    EXPECT_FALSE(pProperty->m_bUseVariance);
    EXPECT_FALSE(pProperty->m_bUseParentCurves);
    EXPECT_TRUE(pProperty->m_bUseProfileCurve);
    EXPECT_TRUE(pProperty->m_bUseEnabled);
    EXPECT_TRUE(pProperty->m_bUseEnabledCombo);
    EXPECT_FLOAT_EQ(pProperty->m_fValue, 0.75f);
    EXPECT_EQ(pProperty->m_nEnabledCombo, 2);
    ASSERT_NE(pProperty->m_pProfileCurve, nullptr);
    EXPECT_TRUE(pProperty->m_pProfileCurve->IsFlatZero());
    // A second call makes nothing new.
    cNode.CreateForceProperty(cNode.m_vForces[0]);
    EXPECT_EQ(cNode.m_vForces[0].m_pProperty, pProperty);

    // Bindings added once node-level properties exist get theirs at once; a knockout force has no
    // profile in use, and without an edit the value is 0 with the combo unset.
    cNode.m_bHasNodeProperties = true;
    cNode.AddForceBinding(&cKnockout, false);
    CSplineProperty* pKnockout = cNode.m_vForces[1].m_pProperty;
    ASSERT_NE(pKnockout, nullptr);
    EXPECT_FALSE(pKnockout->m_bUseProfileCurve);
    EXPECT_FLOAT_EQ(pKnockout->m_fValue, 0.0f);
    EXPECT_EQ(pKnockout->m_nEnabledCombo, -1);
    // The generator's setting then fills the unset combo: default off with the row's switch on is "on".
    pKnockout->m_bEnabled = 1;
    cNode.SetForceBinding(1, false, 1.0f, nullptr);
    EXPECT_EQ(pKnockout->m_nEnabledCombo, 1);
    // Once set it stays.
    cNode.SetForceBinding(1, true, 1.0f, nullptr);
    EXPECT_EQ(pKnockout->m_nEnabledCombo, 1);
    // Out-of-range positions are ignored.
    cNode.SetForceBinding(5, true, 9.0f, nullptr);
    cNode.RenameForceProperty(5, "X");

    cNode.RenameForceProperty(0, "Breeze");
    EXPECT_EQ(cNode.m_vForces[0].m_pProperty, pProperty);
    EXPECT_EQ(pProperty->GetName(), "Forces:Breeze");
    EXPECT_EQ(pProperty->GetLabel(), "Forces:Forces:Breeze");
    EXPECT_EQ(cNode.m_vForces[0].m_nEditIndex, 0);
}

TEST(NodeForcesTest, OnForceChangedInvalidatesOnlyNodesTheForceActsOn)
{
    CTestForce cKnockout(c_nKnockout, EyeVec3());
    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cKnockout, false);
    cNode.m_bNeedsCompute = false;
    cNode.OnForceChanged(0);
    EXPECT_FALSE(cNode.m_bNeedsCompute);
    cNode.m_vForces[0].m_bDefaultEnabled = true;
    cNode.OnForceChanged(0); // any type, knockout included
    EXPECT_TRUE(cNode.m_bNeedsCompute);
    cNode.m_bNeedsCompute = false;
    cNode.m_bAllowForces = false;
    cNode.OnForceChanged(0);
    cNode.OnForceChanged(3);
    EXPECT_FALSE(cNode.m_bNeedsCompute);
}

TEST(NodeForcesTest, AlignmentTurnsTheStartFrameTowardTheForces)
{
    // The default axes: u1 = z is turned toward the force direction.
    struct SCase
    {
        float m_fWeight;
        EyeVec3 m_vForce;
        EyeVec3 m_vExpectedZ;
    };
    const float h = std::sqrt(0.5f);
    const SCase aCases[] = {
        {1.0f, EyeVec3(0.0f, 5.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f)},
        {3.0f, EyeVec3(0.0f, 5.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f)}, // weights above 1 act as 1
        {0.5f, EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(0.0f, h, h)},       // halfway between z and y
        {1.0f, EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f)}, // cancelled forces turn nothing
    };
    for (const SCase& c : aCases)
    {
        CTestForce cForce(c_nDirection, c.m_vForce);
        CTestNode cNode(DefaultTestKindConfig());
        cNode.AddForceBinding(&cForce, true);
        EyeMatrix3 matStart;
        EyeMatrix3 matReference = matStart;
        EXPECT_TRUE(cNode.AlignStartFrameToForces(false, c.m_fWeight, nullptr, matStart, matReference));
        ExpectVecNear(matStart.GetRow(2), c.m_vExpectedZ, 1e-5f, "z row");
        EXPECT_EQ(cForce.m_nModeFlag, 1);
        EXPECT_EQ(cForce.m_nMode, 2);
        // The applied rotation is recorded: it carries the old frame onto the new one.
        EXPECT_EQ(cNode.m_matForceRotation.Multiply(EyeMatrix3()), matStart);
    }

    // Weight 0, no qualifying binding or forces not allowed: nothing changes, the recorded rotation
    // included.
    CTestForce cForce(c_nDirection, EyeVec3(0.0f, 1.0f, 0.0f));
    CTestNode cNode(DefaultTestKindConfig());
    EyeMatrix3 matMarker;
    matMarker.RotateZ(10.0f);
    cNode.m_matForceRotation = matMarker;
    EyeMatrix3 matStart, matReference;
    EXPECT_TRUE(cNode.AlignStartFrameToForces(false, 1.0f, nullptr, matStart, matReference));
    cNode.AddForceBinding(&cForce, true);
    EXPECT_TRUE(cNode.AlignStartFrameToForces(false, 0.0f, nullptr, matStart, matReference));
    cNode.m_bAllowForces = false;
    EXPECT_TRUE(cNode.AlignStartFrameToForces(false, 1.0f, nullptr, matStart, matReference));
    cForce.FindProperty("Force:Align strength")->SetReal(0.0);
    cNode.m_bAllowForces = true;
    EXPECT_TRUE(cNode.AlignStartFrameToForces(false, 1.0f, nullptr, matStart, matReference));
    EXPECT_EQ(matStart, EyeMatrix3());
    EXPECT_EQ(cNode.m_matForceRotation, matMarker);
    EXPECT_EQ(cForce.m_nCalls, 0);
}

TEST(NodeForcesTest, AlignmentWithAReferenceTurnsTheStartByTheReferencesTurn)
{
    CTestForce cForce(c_nDirection, EyeVec3(1.0f, 0.0f, 0.0f));
    CTestNode cNode(DefaultTestKindConfig());
    cNode.AddForceBinding(&cForce, true);
    // Start and reference are the same frame, turned about z by 30 degrees.
    EyeMatrix3 matReference;
    matReference.RotateZ(30.0f);
    EyeMatrix3 matStart = matReference;
    const EyeMatrix3 matStart0 = matStart;
    EXPECT_TRUE(cNode.AlignStartFrameToForces(true, 1.0f, nullptr, matStart, matReference));
    // The caller's reference is left turned: its z row points along the force.
    ExpectVecNear(matReference.GetRow(2), EyeVec3(1.0f, 0.0f, 0.0f), 1e-5f, "reference turned");
    // The start follows the reference's turn.
    for (int i = 0; i < 3; ++i)
        ExpectVecNear(matStart.GetRow(i), matReference.GetRow(i), 1e-5f, "start = reference");
    // The recorded rotation carries the old start onto the new one.
    const EyeMatrix3 matCarried = matStart0.Multiply(cNode.m_matForceRotation);
    for (int i = 0; i < 3; ++i)
        ExpectVecNear(matCarried.GetRow(i), matStart.GetRow(i), 1e-5f, "recorded rotation");
    EXPECT_EQ(cForce.m_nCalls, 1);
}
