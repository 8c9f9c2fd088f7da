/*
 * These tests build small transform nodes, drive them through properties and setters, and compare
 * the resulting matrices, values, flags and undo records with figures worked out by hand. A
 * written property first marks its container dirty, an update turns that into a dirty matrix, and
 * reading the matrix rebuilds it and reports the change. The setters and reset buttons mark the
 * matrix dirty directly, so many tests read it once beforehand to start from a settled state.
 * Points are row vectors throughout, with the translation in the fourth row. The last tests cover
 * the node's bounding radius and visibility flags, the ray and plane helper and the default
 * answers.
 */
#include "eye/EyeNode.h"
#include "eye/EyeProperty.h"
#include "eye/EyeTransform.h"
#include "support/VectorChecks.h"
#include "tests/eye/SceneGraphTestObjects.h"
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Absolute, not relative, which suits the small magnitudes used here. Checks on an axis or angle
// recovered from a matrix pass a looser value.
constexpr float c_fTolerance = 1e-5f;

// A transform with the requested groups, counting its change notifications.
class CTestTransform : public EyeNode
{
  public:
    // The transform groups must be created before the extra property. That keeps container index
    // and enum value equal for a full transform, with m_pOther after them at index 14.
    // bHasTransform changes only what HasTransform answers; the requested properties are created
    // either way.
    CTestTransform(bool bTranslation, bool bRotation, bool bScale, bool bHasTransform = true)
        : m_bHasTransform(bHasTransform)
    {
        SetName("Transform");
        CreateTransformProperties(bTranslation, bRotation, bScale);
        m_pOther = CreateProperty("Other:Value", EyeProperty::eReal, true);
    }
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0b3, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "TestTransform"; }
    // Lets a test own a full set of transform properties and still report that it has no
    // transform.
    bool HasTransform() override { return m_bHasTransform; }
    // Counts every call whatever its source, so a test sets the counter to zero just before the
    // step it measures.
    void OnTransformChanged(bool /*bFromParent*/) override { ++m_nTransformChanged; }

    // Reading has a side effect that many tests rely on: GetMatrix first applies pending property
    // changes and rebuilds, leaving both dirty flags clear. An object without a transform leaves
    // the local matrix at its initial identity, so that case has to call GetMatrix with a matrix
    // of its own.
    EyeMatrix4 Matrix()
    {
        EyeMatrix4 cMatrix;
        GetMatrix(cMatrix);
        return cMatrix;
    }
    // Returns the stored number as it is, without the normalising of GetRotation or the uniform
    // factor of GetScale. The group must exist, because the property pointer is null otherwise.
    float Value(ETransformProperty eProperty) { return float(GetTransformProperty(eProperty)->GetReal()); }
    // Writes one property past the vector setters. An axis keeps its length this way and the
    // uniform factor is not put back to 1. The group must exist here too.
    void SetValue(ETransformProperty eProperty, float fValue)
    {
        GetTransformProperty(eProperty)->SetReal(fValue);
    }

    bool m_bHasTransform;
    int m_nTransformChanged = 0;
    // Belongs to no transform group, so changing it must dirty the container but not the matrix.
    EyeProperty* m_pOther = nullptr;
};

// Uses EXPECT rather than ASSERT so that one failure lists all the elements that differ.
void ExpectMatrixNear(const EyeMatrix4& cActual, const EyeMatrix4& cExpected, float fTolerance = c_fTolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(cActual[i], cExpected[i], fTolerance) << "element " << i;
}

// Each of the first three rows is the image of one unit axis, and the last column is fixed at 0,
// 0, 0, 1. Rows (0,1,0), (-1,0,0), (0,0,1), for example, send the point (1,0,0) to (0,1,0), a
// quarter turn about Z.
EyeMatrix4 MatrixFromRows(const EyeVec3& vRow0, const EyeVec3& vRow1, const EyeVec3& vRow2,
                          const EyeVec3& vTranslation)
{
    const float afRows[16] = {
        vRow0.x, vRow0.y, vRow0.z, 0, vRow1.x,        vRow1.y,        vRow1.z,        0,
        vRow2.x, vRow2.y, vRow2.z, 0, vTranslation.x, vTranslation.y, vTranslation.z, 1};
    return EyeMatrix4(afRows);
}
} // namespace

TEST(TransformTest, CreatesTheRequestedGroupsInTableOrderWithTheirInitialValues)
{
    CTestTransform cTransform(true, true, true);
    static const char* const c_aszNames[] = {"Transform:Translation:X",
                                             "Transform:Translation:Y",
                                             "Transform:Translation:Z",
                                             "Transform:Translation:Reset translation",
                                             "Transform:Rotation:Axis X",
                                             "Transform:Rotation:Axis Y",
                                             "Transform:Rotation:Axis Z",
                                             "Transform:Rotation:Angle",
                                             "Transform:Rotation:Reset rotation",
                                             "Transform:Scale:X",
                                             "Transform:Scale:Y",
                                             "Transform:Scale:Z",
                                             "Transform:Scale:Uniform",
                                             "Transform:Scale:Reset scaling"};
    // The default axis is Z, (0, 0, 1), with angle 0, and all four scale factors start at 1. The
    // entries at the three reset positions are fillers, since buttons are compared as booleans.
    static const float c_afInitial[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0};
    // The container's list holds the table in order, then the test's own property.
    ASSERT_EQ(cTransform.GetPropertyCount(), 15u);
    for (int i = 0; i < EyeTransform::eTransformPropertyCount; ++i)
    {
        SCOPED_TRACE(c_aszNames[i]);
        EyeProperty* pProperty = cTransform.GetTransformProperty(EyeTransform::ETransformProperty(i));
        ASSERT_NE(pProperty, nullptr);
        // Container position and enum value must agree. The undo test further down depends on this
        // when it looks up recorded values by enum value.
        EXPECT_EQ(cTransform.GetProperty(size_t(i)), pProperty);
        EXPECT_EQ(pProperty->GetName(), c_aszNames[i]);
        EXPECT_TRUE(pProperty->m_bPersistent);
        const bool bReset = i == EyeTransform::eResetTranslation || i == EyeTransform::eResetRotation ||
                            i == EyeTransform::eResetScaling;
        EXPECT_EQ(pProperty->GetType(), bReset ? EyeProperty::eBoolean : EyeProperty::eReal);
        // Only the reset buttons are driving properties: setting one triggers an action instead of
        // storing a value that feeds the matrix.
        EXPECT_EQ(cTransform.IsDrivingProperty(pProperty), bReset);
        if (bReset)
            EXPECT_FALSE(pProperty->GetBool());
        else
            EXPECT_FLOAT_EQ(float(pProperty->GetReal()), c_afInitial[i]);
    }
    EXPECT_FALSE(cTransform.IsDrivingProperty(cTransform.m_pOther));
    EXPECT_EQ(cTransform.GetPropertyDescription(cTransform.GetTransformProperty(EyeTransform::eTranslationX)),
              "");
}

TEST(TransformTest, CreatesOnlyTheRequestedGroups)
{
    struct SCase
    {
        bool bTranslation, bRotation, bScale;
        size_t nProperties; // including the test's own property
    };
    // Translation brings 3 values and a button, rotation and scale 4 values and a button each.
    // With the test's own property, all three groups make 1 + 4 + 5 + 5 = 15.
    const SCase aCases[] = {
        {false, false, false, 1}, {true, false, false, 5}, {false, true, false, 6},
        {false, false, true, 6},  {true, true, false, 10}, {true, true, true, 15},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.bTranslation << c.bRotation << c.bScale);
        CTestTransform cTransform(c.bTranslation, c.bRotation, c.bScale);
        EXPECT_EQ(cTransform.GetPropertyCount(), c.nProperties);
        // One member stands for its group here; the count above catches a group that is only
        // partly created.
        EXPECT_EQ(cTransform.GetTransformProperty(EyeTransform::eTranslationX) != nullptr, c.bTranslation);
        EXPECT_EQ(cTransform.GetTransformProperty(EyeTransform::eRotationAngle) != nullptr, c.bRotation);
        EXPECT_EQ(cTransform.GetTransformProperty(EyeTransform::eScaleUniform) != nullptr, c.bScale);
        // Whatever the groups, a new transform is the identity.
        ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
    }
}

TEST(TransformTest, AccessorsAnswerNeutralValuesWithoutTheirGroups)
{
    CTestTransform cTransform(false, false, false);
    ExpectVecNear(cTransform.GetTranslation(), EyeVec3(0, 0, 0));
    const EyeAxisAngle cRotation = cTransform.GetRotation();
    // The fallback axis is X, not the Z that a freshly created rotation group holds. With angle 0
    // both describe the identity.
    ExpectVecNear(cRotation.vAxis, EyeVec3(1, 0, 0));
    EXPECT_EQ(cRotation.fAngle, 0.0f);
    ExpectVecNear(cTransform.GetScale(), EyeVec3(1, 1, 1));

    // Setters of missing groups change nothing and create nothing.
    cTransform.m_nTransformChanged = 0;
    cTransform.SetTranslation(EyeVec3(1, 2, 3));
    cTransform.SetRotation(EyeVec3(0, 1, 0), 30.0f);
    cTransform.SetScale(EyeVec3(2, 2, 2));
    EXPECT_EQ(cTransform.GetPropertyCount(), 1u);
    EXPECT_EQ(cTransform.m_nTransformChanged, 0);
    ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
}

TEST(TransformTest, SetTranslationMovesTheFourthRow)
{
    CTestTransform cTransform(true, true, true);
    // This read builds and caches the identity, so the later read succeeds only if SetTranslation
    // invalidated it.
    ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
    cTransform.SetTranslation(EyeVec3(1, 2, 3));
    const EyeMatrix4 cMatrix = cTransform.Matrix();
    EXPECT_FLOAT_EQ(cMatrix(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(cMatrix(3, 1), 2.0f);
    EXPECT_FLOAT_EQ(cMatrix(3, 2), 3.0f);
    EXPECT_FLOAT_EQ(cMatrix(3, 3), 1.0f);
    ExpectVecNear(cTransform.GetTranslation(), EyeVec3(1, 2, 3));
}

TEST(TransformTest, RotationAxisIsNormalisedAndAZeroAxisBecomesX)
{
    CTestTransform cTransform(false, true, false);
    // Properties written directly keep their length; GetRotation normalises.
    cTransform.SetValue(EyeTransform::eRotationAxisX, 0.0f);
    cTransform.SetValue(EyeTransform::eRotationAxisY, 0.0f);
    cTransform.SetValue(EyeTransform::eRotationAxisZ, 5.0f);
    cTransform.SetValue(EyeTransform::eRotationAngle, 90.0f);
    EyeAxisAngle cRotation = cTransform.GetRotation();
    // The stored axis (0, 0, 5) has length 5 and is divided by it on the way out.
    ExpectVecNear(cRotation.vAxis, EyeVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(cRotation.fAngle, 90.0f);

    // The setter normalises what it stores.
    cTransform.SetRotation(EyeVec3(0, 3, 4), 45.0f);
    // The vector (0, 3, 4) has length 5, so 3/5 and 4/5 are stored.
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAxisY), 0.6f);
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAxisZ), 0.8f);

    // A zero vector has no direction to normalise, so X takes its place, while the angle of 10 is
    // still stored.
    cTransform.SetRotation(EyeVec3(0, 0, 0), 10.0f);
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAxisX), 1.0f);
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAxisY), 0.0f);
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAxisZ), 0.0f);
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eRotationAngle), 10.0f);
}

TEST(TransformTest, SetScaleResetsTheUniformFactorAndGetScaleMultipliesIt)
{
    CTestTransform cTransform(false, false, true);
    cTransform.SetValue(EyeTransform::eScaleUniform, 3.0f);
    // The uniform factor multiplies each axis: 1 * 3 = 3.
    ExpectVecNear(cTransform.GetScale(), EyeVec3(3, 3, 3));
    cTransform.SetScale(EyeVec3(1, 2, 4));
    // SetScale takes the complete scale, so the old factor 3 has to go. If it stayed, GetScale
    // would answer (3, 6, 12) instead of the values just set.
    EXPECT_FLOAT_EQ(cTransform.Value(EyeTransform::eScaleUniform), 1.0f);
    ExpectVecNear(cTransform.GetScale(), EyeVec3(1, 2, 4));
}

// The matrix maps a point as p * S * R + t; each case lists points with their images worked out by
// hand (rotations turn counter-clockwise seen from the axis tip).
TEST(TransformTest, MatrixComposesScaleThenRotationThenTranslation)
{
    struct SCase
    {
        const char* szName;
        EyeVec3 vTranslation;
        EyeVec3 vAxis;
        float fAngle;
        EyeVec3 vScale;
        float fUniform;
        EyeVec3 vPoint;
        EyeVec3 vImage;
    };
    // In the case with all three parts, (1,0,0) is scaled to (2,0,0), turned to (0,2,0) and moved
    // by (1,2,3) to (1,4,3). Rotating before scaling would give (1,3,3) instead. In the case with
    // a uniform factor and a rotation, 1 * 3 * 0.5 = 1.5 along Y turns to Z, and adding 5 gives
    // 6.5. The 120 degree turn about the diagonal carries X to Y, Y to Z and Z to X.
    const SCase aCases[] = {
        {"identity", {0, 0, 0}, {0, 0, 1}, 0, {1, 1, 1}, 1, {1, 2, 3}, {1, 2, 3}},
        {"translation", {1, 2, 3}, {0, 0, 1}, 0, {1, 1, 1}, 1, {1, 1, 1}, {2, 3, 4}},
        {"z 90", {0, 0, 0}, {0, 0, 1}, 90, {1, 1, 1}, 1, {1, 0, 0}, {0, 1, 0}},
        {"x 90", {0, 0, 0}, {1, 0, 0}, 90, {1, 1, 1}, 1, {0, 1, 0}, {0, 0, 1}},
        {"y 90", {0, 0, 0}, {0, 1, 0}, 90, {1, 1, 1}, 1, {0, 0, 1}, {1, 0, 0}},
        {"unnormalised axis", {0, 0, 0}, {0, 0, 5}, 90, {1, 1, 1}, 1, {1, 0, 0}, {0, 1, 0}},
        {"diagonal axis 120", {0, 0, 0}, {1, 1, 1}, 120, {1, 1, 1}, 1, {1, 0, 0}, {0, 1, 0}},
        {"scale before rotation", {0, 0, 0}, {0, 0, 1}, 90, {2, 1, 1}, 1, {1, 0, 0}, {0, 2, 0}},
        {"scale, rotation, translation", {1, 2, 3}, {0, 0, 1}, 90, {2, 1, 1}, 1, {1, 0, 0}, {1, 4, 3}},
        {"uniform factor", {0, 0, 0}, {0, 0, 1}, 0, {1, 2, 3}, 2, {1, 1, 1}, {2, 4, 6}},
        {"uniform with rotation", {0, 0, 5}, {1, 0, 0}, 90, {1, 3, 1}, 0.5f, {0, 1, 0}, {0, 0, 6.5f}},
        {"negative angle", {0, 0, 0}, {0, 0, 1}, -90, {1, 1, 1}, 1, {1, 0, 0}, {0, -1, 0}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTestTransform cTransform(true, true, true);
        cTransform.SetTranslation(c.vTranslation);
        // The axis goes in property by property, because SetRotation would normalise it and the
        // length 5 axis would never reach the matrix code.
        cTransform.SetValue(EyeTransform::eRotationAxisX, c.vAxis.x);
        cTransform.SetValue(EyeTransform::eRotationAxisY, c.vAxis.y);
        cTransform.SetValue(EyeTransform::eRotationAxisZ, c.vAxis.z);
        cTransform.SetValue(EyeTransform::eRotationAngle, c.fAngle);
        cTransform.SetScale(c.vScale);
        // Must follow SetScale, which puts the uniform factor back to 1.
        cTransform.SetValue(EyeTransform::eScaleUniform, c.fUniform);
        const EyeMatrix4 cMatrix = cTransform.Matrix();
        ExpectVecNear(cMatrix.TransformPoint(c.vPoint), c.vImage);
        // The translation row is never scaled.
        EXPECT_FLOAT_EQ(cMatrix(3, 3), 1.0f);
        ExpectVecNear(cMatrix.GetTranslation(), c.vTranslation);
    }
}

TEST(TransformTest, ChangingAValuePropertyMarksTheContainerAndRebuildsOnRead)
{
    CTestTransform cTransform(true, true, true);
    // The first read clears the state left by construction, so the flags seen below come from the
    // edits alone.
    cTransform.Matrix();
    ASSERT_FALSE(cTransform.IsDirty());
    ASSERT_FALSE(cTransform.IsMatrixDirty());

    // Every value property rebuilds the matrix; the reset buttons and other properties do not.
    for (int i = 0; i < EyeTransform::eTransformPropertyCount; ++i)
    {
        if (i == EyeTransform::eResetTranslation || i == EyeTransform::eResetRotation ||
            i == EyeTransform::eResetScaling)
            continue;
        SCOPED_TRACE(i);
        EyeProperty* pProperty = cTransform.GetTransformProperty(EyeTransform::ETransformProperty(i));
        // Adding to the current value makes sure that it differs from what is stored, whatever the
        // property's default is.
        pProperty->SetReal(pProperty->GetReal() + 0.5);
        EXPECT_TRUE(cTransform.IsDirty());
        EXPECT_FALSE(cTransform.IsMatrixDirty()); // nothing computed yet
        // Two separate steps are checked: Update sees that a transform property changed and marks
        // the matrix, and only the following read computes it and clears the mark.
        cTransform.Update();
        EXPECT_TRUE(cTransform.IsMatrixDirty());
        cTransform.Matrix();
        EXPECT_FALSE(cTransform.IsMatrixDirty());
    }
    // The last pass ended with a matrix read, so the container is clean and this write alone makes
    // it dirty.
    cTransform.m_pOther->SetReal(7.0);
    EXPECT_TRUE(cTransform.IsDirty());
    cTransform.Update();
    EXPECT_FALSE(cTransform.IsMatrixDirty());
}

TEST(TransformTest, UniformScaleChangeReachesTheNextMatrix)
{
    CTestTransform cTransform(true, true, true);
    ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
    cTransform.SetValue(EyeTransform::eScaleUniform, 2.5f);
    EXPECT_TRUE(cTransform.IsDirty());
    // No explicit Update is needed: the read itself runs the pending one, which is why the
    // container is clean afterwards.
    const EyeMatrix4 cMatrix = cTransform.Matrix();
    EXPECT_FLOAT_EQ(cMatrix(0, 0), 2.5f);
    EXPECT_FLOAT_EQ(cMatrix(1, 1), 2.5f);
    EXPECT_FLOAT_EQ(cMatrix(2, 2), 2.5f);
    EXPECT_FALSE(cTransform.IsDirty());
}

TEST(TransformTest, SettersAndRebuildsReportTransformChanges)
{
    CTestTransform cTransform(true, true, true);
    cTransform.Matrix();
    struct SCase
    {
        const char* szName;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*pfnApply)(CTestTransform&);
    };
    const SCase aCases[] = {
        {"translation", [](CTestTransform& t) { t.SetTranslation(EyeVec3(1, 0, 0)); }},
        {"rotation", [](CTestTransform& t) { t.SetRotation(EyeVec3(0, 1, 0), 20.0f); }},
        {"scale", [](CTestTransform& t) { t.SetScale(EyeVec3(2, 1, 1)); }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        cTransform.m_nTransformChanged = 0;
        c.pfnApply(cTransform);
        // A setter writes three or four properties but reports once, and it marks the matrix dirty
        // without waiting for Update.
        EXPECT_EQ(cTransform.m_nTransformChanged, 1);
        EXPECT_TRUE(cTransform.IsMatrixDirty());
        cTransform.Matrix(); // the rebuild reports once more
        EXPECT_EQ(cTransform.m_nTransformChanged, 2);
        cTransform.Matrix(); // nothing changed: no rebuild
        EXPECT_EQ(cTransform.m_nTransformChanged, 2);
    }
}

// SetFromMatrix splits a matrix into properties. For matrices made of a rotation, positive row
// scales and a translation, the rebuilt matrix equals the given one.
TEST(TransformTest, SetFromMatrixSplitsScaleTranslationAndRotation)
{
    // The sine and the cosine of 45 degrees, used for the rotated rows below.
    const float s = std::sqrt(0.5f);
    struct SCase
    {
        const char* szName;
        EyeMatrix4 cMatrix;
        EyeVec3 vScale;
        float fUniform;
        EyeVec3 vAxis;
        float fAngle;
        // False when positive scales and a rotation cannot express the matrix, so that no equal
        // rebuild can be expected.
        bool bRoundTrip;
    };
    // Each row length must equal its own scale times the uniform factor. Lengths 2, 2, 3 are
    // stored as 2/3, 2/3, 1 with factor 3, since 2/3 * 3 = 2, and lengths 4, 4, 4 as ones with
    // factor 4. The cases with three different lengths keep them in the separate scales with
    // factor 1.
    const SCase aCases[] = {
        {"identity", EyeMatrix4(), {1, 1, 1}, 1, {1, 0, 0}, 0, true},
        {"translation",
         MatrixFromRows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, -5, 6}),
         {1, 1, 1},
         1,
         {1, 0, 0},
         0,
         true},
        {"lengths 2 2 3",
         MatrixFromRows({2, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 0}),
         {2 / 3.0f, 2 / 3.0f, 1},
         3,
         {1, 0, 0},
         0,
         true},
        {"lengths 1 2 3",
         MatrixFromRows({1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 0}),
         {1, 2, 3},
         1,
         {1, 0, 0},
         0,
         true},
        {"lengths 3 1 2",
         MatrixFromRows({3, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 0}),
         {3, 1, 2},
         1,
         {1, 0, 0},
         0,
         true},
        {"lengths 4 4 4",
         MatrixFromRows({4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {0, 0, 0}),
         {1, 1, 1},
         4,
         {1, 0, 0},
         0,
         true},
        {"z 90 with translation",
         MatrixFromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}),
         {1, 1, 1},
         1,
         {0, 0, 1},
         90,
         true},
        {"x 45 scaled 2",
         MatrixFromRows({2, 0, 0}, {0, 2 * s, 2 * s}, {0, -2 * s, 2 * s}, {0, 0, 0}),
         {1, 1, 1},
         2,
         {1, 0, 0},
         45,
         true},
        // A mirror keeps positive scales: the negated rotation rows give a 180 degree turn.
        {"mirror x",
         MatrixFromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}),
         {1, 1, 1},
         1,
         {1, 0, 0},
         180,
         false},
        // A collapsed axis: the zero row is replaced by its unit axis for the rotation.
        {"zero row",
         MatrixFromRows({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}),
         {1, 0, 1},
         1,
         {1, 0, 0},
         0,
         true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTestTransform cTransform(true, true, true);
        cTransform.m_nTransformChanged = 0;
        cTransform.SetFromMatrix(c.cMatrix);
        // Only a lower bound, so the test does not fix how many reports one split may raise.
        EXPECT_GE(cTransform.m_nTransformChanged, 1);
        ExpectVecNear(cTransform.GetTranslation(), c.cMatrix.GetTranslation());
        // The four stored values are read one by one because GetScale would return their product
        // and hide how the lengths were divided between them.
        EXPECT_NEAR(cTransform.Value(EyeTransform::eScaleX), c.vScale.x, c_fTolerance);
        EXPECT_NEAR(cTransform.Value(EyeTransform::eScaleY), c.vScale.y, c_fTolerance);
        EXPECT_NEAR(cTransform.Value(EyeTransform::eScaleZ), c.vScale.z, c_fTolerance);
        EXPECT_NEAR(cTransform.Value(EyeTransform::eScaleUniform), c.fUniform, c_fTolerance);
        const EyeAxisAngle cRotation = cTransform.GetRotation();
        ExpectVecNear(cRotation.vAxis, c.vAxis, 1e-4f);
        // The angle is in degrees, so a tiny error in the matrix elements grows by a factor of
        // about 57 compared with radians. That is why this tolerance is wider.
        EXPECT_NEAR(cRotation.fAngle, c.fAngle, 1e-3f);
        // The mirror has a negative determinant, which no rotation with positive scales can reach.
        // Negating its rows gives (1,0,0), (0,-1,0), (0,0,-1), the half turn about X expected
        // above. The zero row does come back, because its scale of 0 wipes out the substituted
        // unit row.
        if (c.bRoundTrip)
            ExpectMatrixNear(cTransform.Matrix(), c.cMatrix, 1e-5f);
    }
}

TEST(TransformTest, SetFromMatrixWritesOnlyTheGroupsTheObjectHas)
{
    // A quarter turn about Z with all rows of length 2, moved by (7, 8, 9), so each of the three
    // groups would have something to store.
    const EyeMatrix4 cMatrix = MatrixFromRows({0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {7, 8, 9});
    CTestTransform cRotationOnly(false, true, false);
    cRotationOnly.SetFromMatrix(cMatrix);
    EXPECT_EQ(cRotationOnly.GetPropertyCount(), 6u);
    // The rows still have to be divided by their length 2 before the rotation is taken, even
    // though there is no scale group to hold that 2.
    const EyeAxisAngle cRotation = cRotationOnly.GetRotation();
    ExpectVecNear(cRotation.vAxis, EyeVec3(0, 0, 1));
    EXPECT_NEAR(cRotation.fAngle, 90.0f, 1e-3f);
    // The rebuilt matrix holds only the rotation.
    ExpectMatrixNear(cRotationOnly.Matrix(), MatrixFromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}));
}

TEST(TransformTest, ObjectWithoutTransformNeverGetsAMatrix)
{
    CTestTransform cTransform(true, true, true, false);
    const EyeMatrix4 cGiven = MatrixFromRows({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 1, 1});
    // The setter works on the properties alone, so it stores the values even though the object
    // reports no transform.
    cTransform.SetTranslation(EyeVec3(5, 5, 5));
    // Starting from a matrix that is not the identity tells an untouched output apart from one
    // overwritten with the identity.
    EyeMatrix4 cMatrix = cGiven;
    cTransform.GetMatrix(cMatrix);
    EXPECT_EQ(cMatrix, cGiven);
    // Without a matrix SetFromMatrix changes nothing.
    cTransform.SetFromMatrix(cGiven);
    // The given matrix holds translation (1,1,1) and scales 2, 3, 4; seeing (5,5,5) and ones shows
    // that none of it was written.
    ExpectVecNear(cTransform.GetTranslation(), EyeVec3(5, 5, 5));
    ExpectVecNear(cTransform.GetScale(), EyeVec3(1, 1, 1));
}

// Each reset button records its undo step while the old values are still in place, then restores
// its group's defaults.
TEST(TransformTest, ResetButtonsRecordUndoBeforeRestoringTheirGroup)
{
    struct SCase
    {
        EyeTransform::ETransformProperty eReset;
        const char* szAction;
        // An inclusive run of consecutive enum values that leaves out the button itself.
        // afDefaults is indexed from eFirst, so its unused tail is never read.
        EyeTransform::ETransformProperty eFirst, eLast;
        float afDefaults[5];
    };
    const SCase aCases[] = {
        {EyeTransform::eResetTranslation,
         "reset translation",
         EyeTransform::eTranslationX,
         EyeTransform::eTranslationZ,
         {0, 0, 0}},
        {EyeTransform::eResetRotation,
         "reset rotation",
         EyeTransform::eRotationAxisX,
         EyeTransform::eRotationAngle,
         {0, 0, 1, 0}},
        {EyeTransform::eResetScaling,
         "reset scaling",
         EyeTransform::eScaleX,
         EyeTransform::eScaleUniform,
         {1, 1, 1, 1}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szAction);
        // A new recorder for each case starts with an empty undo list. It is declared before the
        // transform and therefore outlives it.
        std::unique_ptr<CRecordingApp> pApp(CRecordingApp::Create());
        CTestTransform cTransform(true, true, true);
        for (int i = 0; i < EyeTransform::eTransformPropertyCount; ++i)
        {
            EyeProperty* pProperty = cTransform.GetTransformProperty(EyeTransform::ETransformProperty(i));
            // Writes only the value properties. Setting a button here would run its reset and add
            // an undo record. The values 10 + i are all different and none equals a default of 0
            // or 1.
            if (pProperty->GetType() == EyeProperty::eReal)
                pProperty->SetReal(10.0 + i);
        }
        cTransform.Matrix();

        // Setting the button to true runs the whole reset inside this call, with no Update needed
        // before the checks.
        cTransform.GetTransformProperty(c.eReset)->SetBool(true);

        // Must stop the test on failure, since the next line takes the first record.
        ASSERT_EQ(pApp->m_vUndo.size(), 1u);
        const SRecordedUndo& cUndo = pApp->m_vUndo[0];
        EXPECT_EQ(cUndo.strAction, c.szAction);
        EXPECT_EQ(cUndo.pObject, &cTransform);
        EXPECT_FALSE(cUndo.bCreated);
        // The recorded values are in container order, which matches the enum. A record taken after
        // the reset would hold the defaults 0 or 1 instead of 10 + i.
        for (int i = c.eFirst; i <= c.eLast; ++i)
            EXPECT_FLOAT_EQ(cUndo.vValues[size_t(i)], 10.0f + i) << "undo recorded after the change of " << i;

        for (int i = 0; i < EyeTransform::eTransformPropertyCount; ++i)
        {
            EyeProperty* pProperty = cTransform.GetTransformProperty(EyeTransform::ETransformProperty(i));
            if (pProperty->GetType() != EyeProperty::eReal)
                continue;
            // For the rotation reset, index 6 is the Z axis and reads afDefaults[6 - 4] = 1, while
            // index 9, the X scale, lies outside the group and must still be 19.
            const float fExpected = (i >= c.eFirst && i <= c.eLast) ? c.afDefaults[i - c.eFirst] : 10.0f + i;
            EXPECT_FLOAT_EQ(pProperty->GetValue().GetFloat(), fExpected) << "property " << i;
        }
        EXPECT_TRUE(cTransform.IsMatrixDirty());
    }
}

TEST(TransformTest, ResetOfDefaultValuesLeavesTheContainerClean)
{
    std::unique_ptr<CRecordingApp> pApp(CRecordingApp::Create());
    CTestTransform cTransform(true, true, true);
    cTransform.Matrix();
    ASSERT_FALSE(cTransform.IsDirty());
    cTransform.GetTransformProperty(EyeTransform::eResetScaling)->SetBool(true);
    // The undo step is recorded even though each scale value already equals its default.
    EXPECT_EQ(pApp->m_vUndo.size(), 1u);
    // The button runs at once and is no value change of its own.
    EXPECT_FALSE(cTransform.IsDirty());
    // The reset marks the matrix directly, without comparing old and new values, so the next read
    // rebuilds it to the same identity.
    EXPECT_TRUE(cTransform.IsMatrixDirty());
    ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
}

TEST(TransformTest, ResetAfterEditsGivesTheIdentityAgain)
{
    CTestTransform cTransform(true, true, true);
    cTransform.SetTranslation(EyeVec3(1, 2, 3));
    cTransform.SetRotation(EyeVec3(1, 1, 0), 33.0f);
    cTransform.SetScale(EyeVec3(2, 3, 4));
    // Proves that the edits took effect; without it the final check would also pass if the setters
    // did nothing.
    ASSERT_NE(cTransform.Matrix(), EyeMatrix4());
    cTransform.GetTransformProperty(EyeTransform::eResetTranslation)->SetBool(true);
    cTransform.GetTransformProperty(EyeTransform::eResetRotation)->SetBool(true);
    cTransform.GetTransformProperty(EyeTransform::eResetScaling)->SetBool(true);
    ExpectMatrixNear(cTransform.Matrix(), EyeMatrix4());
}

TEST(TransformTest, BoundingBoxSetsTheRadiusFromTheFarthestCorner)
{
    struct SCase
    {
        const char* szName;
        EyeBounds cBounds;
        float fRadius;
    };
    // The radius is measured from the node's origin, not from the centre of the box. Each axis
    // contributes its larger magnitude: the lopsided box gives 5, 1, 1 and so the root of 25 + 1 +
    // 1 = 27, and the off-origin one the root of 16 + 25 + 36 = 77. Empty and inverted boxes have
    // no corner to measure and give 0.
    const SCase aCases[] = {
        {"unit cube", EyeBounds({-1, -1, -1}, {1, 1, 1}), std::sqrt(3.0f)},
        {"off origin", EyeBounds({1, 2, 3}, {4, 5, 6}), std::sqrt(77.0f)},
        {"lopsided", EyeBounds({-5, 0, 0}, {1, 1, 1}), std::sqrt(27.0f)},
        {"point", EyeBounds({3, 4, 0}, {3, 4, 0}), 5.0f},
        {"empty", EyeBounds(), 0.0f},
        {"inverted", EyeBounds({1, 1, 1}, {-1, -1, -1}), 0.0f},
    };
    CTestTransform cNode(false, false, false);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Start from a different box so that every case is a change.
        cNode.SetBoundingBox(EyeBounds({0, 0, 0}, {100, 0, 0}));
        // Confirms the starting radius, so a result left over from it would show up as 100.
        ASSERT_FLOAT_EQ(cNode.GetBoundingRadius(), 100.0f);
        cNode.SetBoundingBox(c.cBounds);
        EXPECT_EQ(cNode.GetBoundingBox(), c.cBounds);
        EXPECT_FLOAT_EQ(cNode.GetBoundingRadius(), c.fRadius);
    }
}

TEST(TransformTest, NewNodeHasAnEmptyBoxAndAnUnsetRadius)
{
    CTestTransform cNode(false, false, false);
    EXPECT_EQ(cNode.GetBoundingBox(), EyeBounds());
    EXPECT_FALSE(cNode.GetBoundingBox().IsValid());
    // FLT_MAX stands for a radius that has not been computed yet, which differs from the 0 of an
    // empty box set after another one.
    EXPECT_EQ(cNode.GetBoundingRadius(), FLT_MAX);
    // Setting the same (empty) box is no change: the radius stays unset.
    cNode.SetBoundingBox(EyeBounds());
    // SetBoundingBox returns without computing when the box is equal to the current one. The
    // previous test gets 0 from the same empty box only because it replaces a different box.
    EXPECT_EQ(cNode.GetBoundingRadius(), FLT_MAX);
}

TEST(TransformTest, HiddenAndIsolationFlagsAreIndependent)
{
    CTestTransform cNode(false, false, false);
    EXPECT_FALSE(cNode.IsHidden());
    EXPECT_FALSE(cNode.IsIsolateHidden());
    EXPECT_FALSE(cNode.IsHiddenOrIsolated());
    EXPECT_FALSE(cNode.IsInactive());
    EXPECT_TRUE(cNode.ContributesToBounds());

    // Isolation hides the node without touching the user's own hidden flag, so ending isolation
    // brings back whatever that flag said.
    cNode.SetIsolateHidden(true);
    EXPECT_FALSE(cNode.IsHidden());
    EXPECT_TRUE(cNode.IsHiddenOrIsolated());
    cNode.ToggleHidden();
    EXPECT_TRUE(cNode.IsHidden());
    cNode.SetIsolateHidden(false);
    // The node's own flag is still set, so lifting isolation alone does not show it.
    EXPECT_TRUE(cNode.IsHiddenOrIsolated());
    cNode.ToggleHidden();
    EXPECT_FALSE(cNode.IsHidden());
    EXPECT_FALSE(cNode.IsHiddenOrIsolated());
    cNode.SetHidden(true);
    EXPECT_TRUE(cNode.IsHidden());
    EXPECT_FALSE(cNode.IsIsolateHidden());
}

TEST(TransformTest, RayPlaneIntersection)
{
    struct SCase
    {
        const char* szName;
        float afPlane[4];
        EyeVec3 vOrigin, vDirection;
        bool bHit;
        bool bDistanceWritten;
        float fDistance;
        EyeVec3 vPoint;
    };
    // A plane (a, b, c, d) holds the points with ax + by + cz + d = 0. In the slanted case the
    // plane is y = 2 and the direction gains 1 in y per step, so the distance is 2 and the point
    // (2, 2, 0). The distance counts multiples of the direction vector, not length. A distance of
    // 0 or less is written but is no hit; a parallel ray has no distance at all.
    const SCase aCases[] = {
        {"hit from above", {0, 0, 1, 0}, {1, 2, 5}, {0, 0, -1}, true, true, 5, {1, 2, 0}},
        {"slanted hit", {0, 1, 0, -2}, {0, 0, 0}, {1, 1, 0}, true, true, 2, {2, 2, 0}},
        {"parallel", {0, 0, 1, 0}, {0, 0, 5}, {1, 0, 0}, false, false, 0, {}},
        {"plane behind", {0, 0, 1, 0}, {0, 0, 5}, {0, 0, 1}, false, true, -5, {}},
        {"origin on plane", {1, 0, 0, -3}, {3, 1, 1}, {1, 0, 0}, false, true, 0, {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Marker values that no case produces, so an output left alone can be told from one that
        // was written.
        EyeVec3 vPoint(-99, -99, -99);
        float fDistance = -99.0f;
        EXPECT_EQ(EyeRayPlaneIntersect(c.afPlane, c.vOrigin, c.vDirection, vPoint, fDistance), c.bHit);
        if (c.bDistanceWritten)
            EXPECT_FLOAT_EQ(fDistance, c.fDistance);
        else
            EXPECT_EQ(fDistance, -99.0f);
        if (c.bHit)
            ExpectVecNear(vPoint, c.vPoint);
        else
            ExpectVecNear(vPoint, EyeVec3(-99, -99, -99));
    }
}

TEST(TransformTest, DefaultAnswersOfTheTransformQuestions)
{
    CTestTransform cTransform(true, false, false);
    EXPECT_TRUE(cTransform.IsManipulable());
    EXPECT_TRUE(cTransform.RecordsManipulationUndo());
    // The qualified name bypasses the test class's override and asks the base implementation for
    // its own default.
    EXPECT_TRUE(cTransform.EyeTransform::HasTransform());
}
