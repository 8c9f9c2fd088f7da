/*
 * Runs the Classic placement algorithm on a small tree, a root of length 10 carrying one stick
 * generator, and checks how many children it places, where, and at which angles. The SClassic
 * fixture builds and computes that tree, and its Generate helper updates the generator before
 * asking the algorithm for placements, so property changes made by a test take effect first. Tests
 * that call the algorithm directly do that update themselves where they need it. Besides
 * placement, the tests cover seeding, pruning, steps, limits and their messages, change flags,
 * density changes and the helpers shared between modes. Angles are counted in turns and are not
 * wrapped into 0..1.
 */
#include "model/graph/ClassicGeneration.h"
#include "eye/EyeBezierSpline.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A root of length 10 with a stick generator below it whose Classic algorithm places on the root.
struct SClassic : STestTree
{
    // The algorithm pointer is fetched once the generator exists, then the tree is computed. The
    // closing Update leaves the change flags clear, which the change flag test relies on as its
    // starting point.
    SClassic()
    {
        pSticks = AddSticks(pRootGenerator, &pTemplate);
        // The cast is unchecked, so it holds only while the eModeClassic slot contains a
        // CGenAlgClassic.
        pClassic = static_cast<CGenAlgClassic*>(pSticks->GetAlgorithm(eModeClassic));
        Compute();
        pSticks->Update();
    }
    // Places on the root as the compute walk does (length over size scalar).
    std::vector<SPlacement> Generate(uint32_t nSeed = 11, bool* pbResult = nullptr)
    {
        // Each call starts from an empty list. A test that needs records already in the list has
        // to call the algorithm itself.
        std::vector<SPlacement> vList;
        const float fLength = pRoot->GetLength() / pRoot->GetSizeScalar();
        // Without this update, an edited style or step option would not yet have reached the
        // properties that depend on it, such as the count properties and their integer or
        // distribution options.
        pSticks->Update();
        // The return value does not mean "nothing placed". It is true when there is no usable
        // length or the step distribution is invalid, and false for normal runs, including those
        // that end with zero children.
        const bool bResult = pClassic->Generate(nSeed, vList, fLength, pRoot, &fFirst, &fLast);
        if (pbResult != nullptr)
            *pbResult = bResult;
        return vList;
    }
    // Looks a property up by its stored name, for example "Generation:Frequency", not by its label
    // "Generation:Classic:Frequency". The cast is unchecked, so the name must belong to a spline
    // property; a bool or int property must not be fetched this way.
    CSplineProperty* Curve(const char* szName)
    {
        return static_cast<CSplineProperty*>(pSticks->FindProperty(szName));
    }

    CGenerator* pSticks = nullptr;
    CTestStickNode* pTemplate = nullptr;
    CGenAlgClassic* pClassic = nullptr;
    // Both boundaries start at -1, outside the 0..1 range, so a check for 0 or 1 proves that
    // Generate wrote them.
    float fFirst = -1.0f;
    float fLast = -1.0f;
};

std::vector<float> Angles(const std::vector<SPlacement>& vList)
{
    std::vector<float> v;
    for (const SPlacement& p : vList)
        v.push_back(p.m_fAnglePercent);
    return v;
}

// The ASSERT leaves only this helper, not the calling test. It still has to come first, because
// with unequal sizes the loop could read past the end of vExpected.
void ExpectNear(const std::vector<float>& vActual, const std::vector<float>& vExpected,
                float fTolerance = 1e-5f)
{
    ASSERT_EQ(vActual.size(), vExpected.size());
    for (size_t i = 0; i < vActual.size(); ++i)
        EXPECT_NEAR(vActual[i], vExpected[i], fTolerance) << "at " << i;
}

// Compares with exact equality, since the same seed must repeat the same floats bit for bit.
// Generator, flip and anchor are left out, so a difference in those goes unnoticed here.
bool SameRecord(const SPlacement& a, const SPlacement& b)
{
    return a.m_fAbsolutePercent == b.m_fAbsolutePercent && a.m_fRelativePercent == b.m_fRelativePercent &&
           a.m_fAnglePercent == b.m_fAnglePercent && a.m_fSizeScalar == b.m_fSizeScalar &&
           a.m_fSinkAmount == b.m_fSinkAmount && a.m_bRejected == b.m_bRejected;
}
} // namespace

TEST(ClassicGenerationTest, DefaultsOfANewGenerator)
{
    // The fixture has already run a compute, so these are the defaults as they stand after the
    // algorithm has adjusted its properties once.
    SClassic c;
    EXPECT_EQ(c.pSticks->GetMode(), eModeClassic);
    EXPECT_EQ(c.pClassic->m_pStyleProperty->GetInt(), CGenAlgClassic::eStyleAbsolute);
    EXPECT_TRUE(c.pClassic->m_pBalancedProperty->GetBool());
    EXPECT_FALSE(c.pClassic->m_pStepsEnabledProperty->GetBool());
    EXPECT_FALSE(c.pClassic->m_pPerStepFrequencyProperty->GetBool());
    EXPECT_EQ(c.pClassic->m_pAlignmentProperty->GetInt(), CGenAlgClassic::eAlignNone);
    EXPECT_EQ(c.pClassic->m_pFrequencyProperty->m_fValue, 1.0f);
    EXPECT_EQ(c.pClassic->m_pStepsNumberProperty->m_fValue, 5.0f);
    EXPECT_EQ(c.pClassic->m_pSweepProperty->m_fValue, 1.0f);
    EXPECT_EQ(c.pClassic->m_pOffsetProperty->m_fValue, 0.0f);
    EXPECT_TRUE(c.pClassic->m_pFrequencyProperty->m_bProfileIsDistribution);
    EXPECT_TRUE(c.pClassic->m_pFrequencyProperty->m_bClampProfile);
    EXPECT_TRUE(c.pClassic->m_pStepsNumberProperty->m_bProfileIsDistribution);
    EXPECT_FALSE(c.pClassic->m_pStepsNumberProperty->m_bClampProfile);
    EXPECT_EQ(c.pClassic->m_pFrequencyProperty->m_fValueMin, 0.0f);
    // Orientation roll's profile is "Min", the others "Max"; every first parent curve is "Max".
    EXPECT_EQ(c.pClassic->m_pRollProperty->EvaluateProfileCurve(0.5f), 0.0f);
    EXPECT_EQ(c.pClassic->m_pSweepProperty->EvaluateProfileCurve(0.5f), 1.0f);
    EXPECT_TRUE(c.pClassic->m_pOffsetProperty->m_vParentCurves.at(0).IsFlatOne());
    // The first compute switched the count properties to the Absolute style's integer option.
    EXPECT_TRUE(c.pClassic->m_pFrequencyProperty->m_bIntegerValued);
    EXPECT_TRUE(c.pClassic->m_pStepsNumberProperty->m_bIntegerValued);
    // Stored under their names, shown under "Generation:Classic".
    EXPECT_EQ(c.pClassic->m_pFrequencyProperty->GetName(), "Generation:Frequency");
    EXPECT_EQ(c.pClassic->m_pFrequencyProperty->GetLabel(), "Generation:Classic:Frequency");
    EXPECT_EQ(c.pClassic->m_pPerStepFrequencyProperty->GetLabel(),
              "Generation:Classic:Steps:Per step frequency");
}

TEST(ClassicGenerationTest, FrequencyPlacementCountsAndAngles)
{
    struct SCase
    {
        const char* szName;
        int nStyle;
        float fFrequency;
        int nEditOffset;
        int nProngs;
        // Position along the parent, 0 at the base and 1 at the tip, from which the prongs run.
        // With one prong the value 1.0 leaves the count as it is.
        float fFork;
        size_t nCount;
    };
    // The relative case gives 10 x 16 x 0.025 = 4 children. A fork counts the part above it once
    // per prong: 4 x (0.5 + 0.5 x 2) = 6 for a fork halfway, and 3 x 2 = 6 for one at the base. An
    // edit offset is added to the count, and 3 - 5 stops at 0 instead of going negative.
    const SCase aCases[] = {
        {"absolute 1", 0, 1.0f, 0, 1, 1.0f, 1},
        {"absolute 5", 0, 5.0f, 0, 1, 1.0f, 5},
        {"absolute 4.6 rounds to 5", 0, 4.6f, 0, 1, 1.0f, 5},
        {"absolute with edit offset", 0, 3.0f, 2, 1, 1.0f, 5},
        {"edit offset below zero", 0, 3.0f, -5, 1, 1.0f, 0},
        {"relative density", 1, 16.0f, 0, 1, 1.0f, 4},
        {"fork at 0.5 scales 4 to 6", 0, 4.0f, 0, 2, 0.5f, 6},
        {"fork at the base doubles", 0, 3.0f, 0, 2, 0.0f, 6},
    };
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(k.szName);
        SClassic c;
        c.pClassic->m_pStyleProperty->SetInt(k.nStyle);
        // The style is updated before the frequency is set, so the value lands on a property that
        // already follows that style.
        c.pSticks->Update();
        c.Curve("Generation:Frequency")->SetValue(k.fFrequency);
        c.pRoot->m_nProngs = k.nProngs;
        c.pRoot->m_fForkPosition = k.fFork;
        // The edit is requested only for a nonzero offset, so the other cases run on a root whose
        // child count was not edited here.
        if (k.nEditOffset != 0)
            c.pRoot->EnsureCommonEdit(CNode::eEditNumChildren).SetOffsetInt(k.nEditOffset);
        // Starts at the opposite of the expected value, so the check below cannot pass on the
        // initial value.
        bool bResult = true;
        const std::vector<SPlacement> vList = c.Generate(11, &bResult);
        EXPECT_FALSE(bResult);
        ASSERT_EQ(vList.size(), k.nCount);
        EXPECT_EQ(c.fFirst, 0.0f);
        EXPECT_EQ(c.fLast, 1.0f);
        // On a fork the angle step comes from the count before the fork added children: frequency
        // 4 gives steps of 0.25, and the sixth child reaches 1.25. Otherwise the final count sets
        // the step, edit offset included, so 3 + 2 children are 0.2 apart. An empty list makes n
        // zero, but then the loop that divides by it does not run.
        const int n = k.nProngs > 1 ? static_cast<int>(k.fFrequency) : static_cast<int>(vList.size());
        for (size_t i = 0; i < vList.size(); ++i)
        {
            // Balanced angles step by 1 / n, also beyond one turn on a fork.
            EXPECT_NEAR(vList[i].m_fAnglePercent, static_cast<float>(i) / static_cast<float>(n), 1e-5f);
            EXPECT_GE(vList[i].m_fRelativePercent, 0.0f);
            EXPECT_LE(vList[i].m_fRelativePercent, 1.0f);
            // Equal only because the boundaries are 0 and 1 here; narrower boundaries pull the two
            // positions apart.
            EXPECT_EQ(vList[i].m_fAbsolutePercent, vList[i].m_fRelativePercent);
            EXPECT_EQ(vList[i].m_fSizeScalar, 1.0f);
            EXPECT_EQ(vList[i].m_fSinkAmount, 0.0f);
            EXPECT_EQ(vList[i].m_pGenerator, c.pSticks);
            EXPECT_FALSE(vList[i].m_bRejected);
            EXPECT_EQ(vList[i].m_nFlip, 2);
            EXPECT_EQ(vList[i].m_nAnchor, -1);
        }
    }
}

TEST(ClassicGenerationTest, NoUsableLengthPlacesNothing)
{
    SClassic c;
    c.Curve("Generation:Frequency")->SetValue(4.0f);
    // Two records are put in beforehand, so an unchanged size shows that the early return neither
    // appends to the list nor clears it.
    std::vector<SPlacement> vList(2);
    EXPECT_TRUE(c.pClassic->Generate(1, vList, 0.0f, c.pRoot, nullptr, nullptr));
    EXPECT_EQ(vList.size(), 2u);
    // A multiplier of 0 uses up the whole length, so a parent of length 10 is refused just like
    // one of length 0.
    c.pTemplate->m_fPlacementMultiplier = 0.0f;
    EXPECT_TRUE(c.pClassic->Generate(1, vList, 10.0f, c.pRoot, nullptr, nullptr));
    EXPECT_EQ(vList.size(), 2u);
    // A multiplier scales the usable length of the relative style.
    c.pTemplate->m_fPlacementMultiplier = 2.0f;
    c.pClassic->m_pStyleProperty->SetInt(CGenAlgClassic::eStyleRelative);
    c.pSticks->Update();
    c.Curve("Generation:Frequency")->SetValue(10.0f);
    // The multiplier doubles the usable length: 10 x 2 x 10 x 0.025 = 5. Without it the count
    // would be about half of that.
    EXPECT_EQ(c.Generate().size(), 5u);
}

TEST(ClassicGenerationTest, SameSeedSameRecordsAndOtherRecordsStayUntouched)
{
    SClassic c;
    // Balanced angles follow a fixed step whatever the seed, so balancing is switched off to let
    // the seed show in the records.
    c.pClassic->m_pBalancedProperty->SetBool(false);
    c.Curve("Generation:Frequency")->SetValue(8.0f);
    c.Curve("Generation:Orientation:Offset")->SetValue(0.3f);
    const std::vector<SPlacement> a = c.Generate(21);
    const std::vector<SPlacement> b = c.Generate(21);
    const std::vector<SPlacement> d = c.Generate(22);
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(SameRecord(a[i], b[i])) << i;
    // Fails only if both leading records match, so one chance match between the two seeds is
    // tolerated.
    EXPECT_FALSE(SameRecord(a[0], d[0]) && SameRecord(a[1], d[1]));

    // Records already in the list keep every field, also when the mode recentres the new ones.
    c.pClassic->m_pAlignmentProperty->SetInt(CGenAlgClassic::eAlignCentered);
    c.pSticks->Update();
    // The record gets values that recentring or pruning would visibly change. The algorithm is
    // then called directly, because the fixture's Generate would begin with an empty list.
    std::vector<SPlacement> vList(1);
    vList[0].m_fAnglePercent = 5.0f;
    vList[0].m_fAbsolutePercent = 0.9f;
    vList[0].m_bRejected = 1;
    c.Curve("Generation:Pruning")->m_vParentCurves.at(0).SetPreset(2);
    c.pSticks->Update();
    c.pClassic->Generate(21, vList, 10.0f, c.pRoot, nullptr, nullptr);
    // One record from before plus the eight new ones. New records are appended, so index 0 is
    // still the old one.
    ASSERT_EQ(vList.size(), 9u);
    EXPECT_EQ(vList[0].m_fAnglePercent, 5.0f);
    EXPECT_EQ(vList[0].m_fAbsolutePercent, 0.9f);
    EXPECT_TRUE(vList[0].m_bRejected);
    // Pruning with a zero curve rejects every new record.
    for (size_t i = 1; i < vList.size(); ++i)
        EXPECT_TRUE(vList[i].m_bRejected);
}

TEST(ClassicGenerationTest, BoundariesMapRelativeToAbsolutePositions)
{
    SClassic c;
    c.Curve("Generation:Frequency")->SetValue(6.0f);
    c.Curve("Generation:First")->SetValue(0.2f);
    c.Curve("Generation:Last")->SetValue(0.6f);
    const std::vector<SPlacement> vList = c.Generate();
    EXPECT_FLOAT_EQ(c.fFirst, 0.2f);
    EXPECT_FLOAT_EQ(c.fLast, 0.6f);
    ASSERT_EQ(vList.size(), 6u);
    // The relative position is stretched over the part between the boundaries: 0.5 becomes 0.2 +
    // 0.4 x 0.5 = 0.4.
    for (const SPlacement& p : vList)
        EXPECT_NEAR(p.m_fAbsolutePercent, 0.2f + 0.4f * p.m_fRelativePercent, 1e-6f);

    // Out of range boundaries are clamped into 0..1.
    c.Curve("Generation:First")->SetValue(-1.0f);
    c.Curve("Generation:Last")->SetValue(3.0f);
    for (const SPlacement& p : c.Generate())
    {
        EXPECT_GE(p.m_fAbsolutePercent, 0.0f);
        EXPECT_LE(p.m_fAbsolutePercent, 1.0f);
    }
}

TEST(ClassicGenerationTest, OrientationRollSweepAndAlignment)
{
    struct SCase
    {
        const char* szName;
        int nAlignment;
        float fRoll;
        float fSweep;
        bool bRefuse;
        // Expected angle of child i is roll + i x sweep / n. For the half sweep case that is 0.1 +
        // i x 0.125, so 0.1, 0.225, 0.35 and 0.475. Centring moves the middle of the range to the
        // alignment angle: 0 to 0.75 has its middle at 0.375, and with an alignment angle of 0 the
        // children run from -0.375 to 0.375.
        std::vector<float> vAngles;
    };
    // Parent frame: Y along world y, Z up, so the child frames at angle 0 lie flat: align angle 1.5 + phi.
    const SCase aCases[] = {
        {"balanced", 0, 0.0f, 1.0f, false, {0.0f, 0.25f, 0.5f, 0.75f}},
        {"half sweep plus roll", 0, 0.1f, 0.5f, false, {0.1f, 0.225f, 0.35f, 0.475f}},
        {"centred without alignment angle", 2, 0.0f, 1.0f, true, {-0.375f, -0.125f, 0.125f, 0.375f}},
        {"aligned to a refusing parent", 1, 0.0f, 1.0f, true, {0.0f, 0.25f, 0.5f, 0.75f}},
    };
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(k.szName);
        SClassic c;
        c.Curve("Generation:Frequency")->SetValue(4.0f);
        c.Curve("Generation:Orientation:Roll")->SetValue(k.fRoll);
        c.Curve("Generation:Orientation:Sweep")->SetValue(k.fSweep);
        c.pClassic->m_pAlignmentProperty->SetInt(k.nAlignment);
        // A refusing parent makes the alignment angle 0. That isolates the centring in one case
        // and makes the aligned case equal to the balanced one in the other.
        c.pRoot->m_bRefuseAttach = k.bRefuse;
        ExpectNear(Angles(c.Generate()), k.vAngles);
    }

    // Alignment adds the angle that turns the children toward world up.
    SClassic c;
    c.Curve("Generation:Frequency")->SetValue(2.0f);
    c.pClassic->m_pAlignmentProperty->SetInt(CGenAlgClassic::eAlignAlign);
    const float A = c.pClassic->ComputeAlignAngle(0.0f, c.pRoot);
    // Guards the next check: with A at 0 the expected angles would be those of a run without
    // alignment, and the test would prove nothing.
    EXPECT_NE(A, 0.0f);
    // The one angle taken at position 0 is expected for both children, which holds as long as the
    // root's frame does not turn along its length.
    ExpectNear(Angles(c.Generate()), {A, A + 0.5f});
}

TEST(ClassicGenerationTest, AlignAngleTurnsTheFrameTowardUp)
{
    SClassic c;
    CTestStickNode* pParent = c.pRoot;
    // Makes the parent answer with the matrix set below, so the test chooses the frame. The rows
    // are the X, Y and Z axes, and world up is +z.
    pParent->m_bUseAttachFrame = true;
    // Y already up: nothing to turn.
    pParent->m_matAttachFrameAnswer = EyeMatrix3(EyeVec3(1, 0, 0), EyeVec3(0, 0, 1), EyeVec3(0, -1, 0));
    // A frame that needs no turn returns plain 0, not the 1.5 that the formula 1.5 + phi would
    // give for phi = 0.
    EXPECT_EQ(c.pClassic->ComputeAlignAngle(0.3f, pParent), 0.0f);
    // Y straight down: both rolls tie at 180 degrees.
    pParent->m_matAttachFrameAnswer = EyeMatrix3(EyeVec3(1, 0, 0), EyeVec3(0, 0, -1), EyeVec3(0, 1, 0));
    // Half a turn is needed, so the result is 1.5 + 180 / 360 = 2.0.
    EXPECT_FLOAT_EQ(c.pClassic->ComputeAlignAngle(0.3f, pParent), 2.0f);
    // Refused attachment.
    pParent->m_bRefuseAttach = true;
    // The frame still points Y down and would give 2.0, so the 0 comes from the refusal alone.
    EXPECT_EQ(c.pClassic->ComputeAlignAngle(0.3f, pParent), 0.0f);
    pParent->m_bRefuseAttach = false;

    // Tilted frames: the chosen roll brings Y closest to up.
    for (float fTilt : {20.0f, 75.0f, 130.0f, -60.0f})
    {
        SCOPED_TRACE(fTilt);
        // Z lies flat in this frame, so a roll about it can bring Y exactly upright. That is why
        // the check below can ask for a height of 1 and not just for the best one reachable.
        EyeMatrix3 matFrame(EyeVec3(0, 0, -1), EyeVec3(0, 1, 0), EyeVec3(1, 0, 0));
        matFrame.RotateZ(fTilt);
        pParent->m_matAttachFrameAnswer = matFrame;
        const float fTurns = c.pClassic->ComputeAlignAngle(0.5f, pParent);
        // Undoes the 1.5 + phi form and converts turns to degrees, so 2.0 would give 180.
        const float fPhi = (fTurns - 1.5f) * 360.0f;
        EyeMatrix3 matRolled = matFrame;
        matRolled.RotateZ(fPhi);
        EXPECT_NEAR(matRolled.GetRow(1).z, 1.0f, 1e-4f);
        // Makes sure the frame really had to be turned; a roll near zero would mean the tilt had
        // left Y upright already.
        EXPECT_GT(std::fabs(fPhi), 1.0f);
    }
}

TEST(ClassicGenerationTest, StepsPerStepFrequency)
{
    SClassic c;
    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    c.pClassic->m_pPerStepFrequencyProperty->SetBool(true);
    c.Curve("Generation:Steps:Number")->SetValue(2.0f);
    c.Curve("Generation:Frequency")->SetValue(3.0f);
    c.Curve("Generation:Steps:Roll")->SetValue(0.1f);
    // Needed here because the option is checked before Generate, which would otherwise do the
    // update.
    c.pSticks->Update();
    // Per-step frequency takes the distribution option off the frequency.
    EXPECT_FALSE(c.pClassic->m_pFrequencyProperty->m_bProfileIsDistribution);
    const std::vector<SPlacement> vList = c.Generate();
    // Two steps of three children each; the frequency counts per step and is not shared out. The
    // middles of the two steps are 0.5 / 2 = 0.25 and 1.5 / 2 = 0.75.
    ASSERT_EQ(vList.size(), 6u);
    // No spread: every child sits at its step's middle.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(vList[i].m_fRelativePercent, 0.25f, 0.01f);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_NEAR(vList[i].m_fRelativePercent, 0.75f, 0.01f);
    // Balanced within the step, the second step rolled by the step roll.
    ExpectNear(Angles(vList), {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.1f, 0.1f + 1.0f / 3.0f, 0.1f + 2.0f / 3.0f});

    // The edit offset adds children to every step.
    c.pRoot->EnsureCommonEdit(CNode::eEditNumChildren).SetOffsetInt(1);
    // The offset goes into each step's count before the steps are added up: (3 + 1) x 2 = 8, not 6
    // + 1.
    EXPECT_EQ(c.Generate().size(), 8u);
}

TEST(ClassicGenerationTest, StepsShareTheTotalOut)
{
    struct SCase
    {
        const char* szName;
        float fSteps;
        float fFrequency;
        int nProngs;
        float fFork;
        std::vector<size_t> vPerStep;
    };
    // Ten over four is 2.5 per step, and 3, 2, 3, 2 is what rounding the running total 2.5, 5,
    // 7.5, 10 to 3, 5, 8, 10 gives. In the fork case each step's share is 2. The third step, with
    // its middle at 0.625, lies above the fork and takes 4, which brings the sum to 8 and leaves
    // nothing for the last step.
    const SCase aCases[] = {
        {"ten over four", 4.0f, 10.0f, 1, 1.0f, {3, 2, 3, 2}},
        {"six over three", 3.0f, 6.0f, 1, 1.0f, {2, 2, 2}},
        {"one step takes all", 1.0f, 7.0f, 1, 1.0f, {7}},
        {"fork doubles the upper steps", 4.0f, 8.0f, 2, 0.4f, {2, 2, 4, 0}},
    };
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(k.szName);
        SClassic c;
        c.pClassic->m_pStepsEnabledProperty->SetBool(true);
        c.Curve("Generation:Steps:Number")->SetValue(k.fSteps);
        c.Curve("Generation:Frequency")->SetValue(k.fFrequency);
        c.pRoot->m_nProngs = k.nProngs;
        c.pRoot->m_fForkPosition = k.fFork;
        const std::vector<SPlacement> vList = c.Generate();
        const int E = static_cast<int>(k.fSteps);
        std::vector<size_t> vCounts(static_cast<size_t>(E), 0);
        // Sorts each child into its step by cutting off the fraction: 0.625 x 4 = 2.5 falls into
        // step 2. The min keeps a position of exactly 1.0 in the last step instead of one past the
        // end.
        for (const SPlacement& p : vList)
            ++vCounts[std::min(static_cast<size_t>(p.m_fRelativePercent * static_cast<float>(E)),
                               static_cast<size_t>(E - 1))];
        EXPECT_EQ(vCounts, k.vPerStep);
    }

    // In a doubled step the children pair up on the two prongs.
    SClassic c;
    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    c.Curve("Generation:Steps:Number")->SetValue(1.0f);
    c.Curve("Generation:Frequency")->SetValue(2.0f);
    c.pRoot->m_nProngs = 2;
    c.pRoot->m_fForkPosition = 0.2f;
    const std::vector<SPlacement> vList = c.Generate();
    // Two children become four, so a doubled step may go beyond the frequency. The balanced angles
    // are 0 and 0.5, and each turns into a pair a quarter turn to either side, which puts the two
    // of a pair half a turn apart.
    ExpectNear(Angles(vList), {0.0f - 0.25f, 0.25f, 0.5f - 0.25f, 0.75f});
}

TEST(ClassicGenerationTest, StepSpreadAndStepCountEdgeCases)
{
    SClassic c;
    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    c.pClassic->m_pPerStepFrequencyProperty->SetBool(true);
    c.pClassic->m_pBalancedProperty->SetBool(false);
    c.Curve("Generation:Steps:Number")->SetValue(2.0f);
    c.Curve("Generation:Frequency")->SetValue(20.0f);
    c.Curve("Generation:Steps:Spread")->SetValue(1.0f);
    const std::vector<SPlacement> vList = c.Generate();
    // The size is asserted because the loop below indexes up to 39. Records come step by step, so
    // the first 20 belong to the lower step.
    ASSERT_EQ(vList.size(), 40u);
    // A spread of 1 keeps every child inside its own step.
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_GE(vList[i].m_fRelativePercent, 0.0f - 1e-6f);
        EXPECT_LE(vList[i].m_fRelativePercent, 0.5f + 1e-6f);
        EXPECT_GE(vList[20 + i].m_fRelativePercent, 0.5f - 1e-6f);
        EXPECT_LE(vList[20 + i].m_fRelativePercent, 1.0f + 1e-6f);
    }
    const auto [itMin, itMax] = std::minmax_element(vList.begin(), vList.begin() + 20,
                                                    [](const SPlacement& a, const SPlacement& b)
                                                    { return a.m_fRelativePercent < b.m_fRelativePercent; });
    // The bounds above would also hold if all children sat at the step's middle. Asking for a
    // range over 0.2 within a step 0.5 wide shows that the spread really scatters them.
    EXPECT_GT(itMax->m_fRelativePercent - itMin->m_fRelativePercent, 0.2f);

    // No steps: nothing placed, nothing reported.
    c.Curve("Generation:Steps:Number")->SetValue(0.0f);
    bool bResult = true;
    EXPECT_TRUE(c.Generate(11, &bResult).empty());
    // Zero steps is a valid setting and returns false, unlike a step count the distribution cannot
    // handle, which returns true with an error.
    EXPECT_FALSE(bResult);
}

TEST(ClassicGenerationTest, BaseCountBelowOneTakesTheStepPlacement)
{
    // Absolute: Frequency 0.4 gives n = 0 and the distributed steps share n = 0 children.
    SClassic c;
    c.Curve("Generation:Frequency")->SetValue(0.4f);
    EXPECT_TRUE(c.Generate().empty());
    // Relative: 10 x 3 x 0.025 gives n = 0; one step (10 x 5 x 0.025) gets int(3 / 5 + 0.5) x 1 child.
    c.pClassic->m_pStyleProperty->SetInt(CGenAlgClassic::eStyleRelative);
    c.pSticks->Update();
    // The product is 0.75, which counts as 0, so the step placement takes over although steps are
    // disabled. The default of 5 steps gives 10 x 5 x 0.025 = 1.25, so one step, and int(0.6 +
    // 0.5) = 1 child in it.
    c.Curve("Generation:Frequency")->SetValue(3.0f);
    EXPECT_EQ(c.Generate().size(), 1u);
}

// Counts from a broken file (NaN) count as 0: they neither overflow with the edit offset into a huge
// count nor make a step count of their own.
TEST(ClassicGenerationTest, NotANumberCountsAsZero)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        const char* szName;
        int nStyle;
        bool bSteps;
        bool bPerStep;
        float fFrequency;
        float fSteps;
        int nEditOffset;
        size_t nExpected;
    };
    // Converting NaN to int is undefined in C++, so it has to become 0 before an offset is added.
    // An offset of -1 then still ends at 0 children, while an offset of 2 per step over two steps
    // gives 2 x 2 = 4.
    const SCase aCases[] = {
        {"absolute frequency", CGenAlgClassic::eStyleAbsolute, false, false, fNaN, 2.0f, -1, 0},
        {"relative frequency", CGenAlgClassic::eStyleRelative, false, false, fNaN, 2.0f, -1, 0},
        {"step number", CGenAlgClassic::eStyleAbsolute, true, false, 4.0f, fNaN, 0, 0},
        {"frequency shared over steps", CGenAlgClassic::eStyleRelative, true, false, fNaN, 8.0f, -1, 0},
        {"frequency per step keeps the offset", CGenAlgClassic::eStyleAbsolute, true, true, fNaN, 2.0f, 2, 4},
    };
    for (const SCase& c : aCases)
    {
        SClassic t;
        t.pClassic->m_pStyleProperty->SetInt(c.nStyle);
        t.pClassic->m_pStepsEnabledProperty->SetBool(c.bSteps);
        t.pClassic->m_pPerStepFrequencyProperty->SetBool(c.bPerStep);
        t.pRoot->EnsureCommonEdit(CNode::eEditNumChildren).SetOffsetInt(c.nEditOffset);
        t.pSticks->Update();
        // Written straight to the field so that the NaN reaches the algorithm without passing
        // through SetValue. Here c is the test case and t the tree.
        t.Curve("Generation:Frequency")->m_fValue = c.fFrequency;
        t.Curve("Generation:Steps:Number")->m_fValue = c.fSteps;
        EXPECT_EQ(t.Generate().size(), c.nExpected) << c.szName;
    }
}

// Huge finite counts are reduced to the per-parent limit instead of asking for billions of
// placements (or positions of steps), with one warning per compute.
TEST(ClassicGenerationTest, HugeCountsAreCappedPerParent)
{
    const int nLimit = GenerationMode::c_nMaxChildrenPerParent;
    struct SCase
    {
        const char* szName;
        int nStyle;
        bool bSteps;
        bool bPerStep;
        float fFrequency;
        float fSteps;
        size_t nExpected;
    };
    // The limit holds for the parent as a whole: five steps with a huge frequency each still give
    // nLimit children in total, not five times that.
    const SCase aCases[] = {
        {"absolute frequency", CGenAlgClassic::eStyleAbsolute, false, false, 1e10f, 1e10f, size_t(nLimit)},
        {"relative frequency", CGenAlgClassic::eStyleRelative, false, false, 1e10f, 1e10f, size_t(nLimit)},
        // More steps than the curve has positions for: nothing placed, and no huge position table.
        {"absolute steps", CGenAlgClassic::eStyleAbsolute, true, false, 1e10f, 1e10f, 0},
        {"relative steps", CGenAlgClassic::eStyleRelative, true, false, 1e10f, 1e10f, 0},
        {"per step frequency and steps", CGenAlgClassic::eStyleAbsolute, true, true, 1e10f, 1e10f, 0},
        {"frequency shared over five steps", CGenAlgClassic::eStyleAbsolute, true, false, 1e10f, 5.0f,
         size_t(nLimit)},
        {"frequency per step over five steps", CGenAlgClassic::eStyleAbsolute, true, true, 1e10f, 5.0f,
         size_t(nLimit)},
    };
    const std::string strWarning = "<warning>'TestStick' asks for more than " + std::to_string(nLimit) +
                                   " children or steps on one parent; the count is reduced to " +
                                   std::to_string(nLimit) + ".\n";
    for (const SCase& c : aCases)
    {
        SClassic t;
        t.pClassic->m_pStyleProperty->SetInt(c.nStyle);
        t.pClassic->m_pStepsEnabledProperty->SetBool(c.bSteps);
        t.pClassic->m_pPerStepFrequencyProperty->SetBool(c.bPerStep);
        t.pSticks->Update();
        t.Curve("Generation:Frequency")->m_fValue = c.fFrequency;
        t.Curve("Generation:Steps:Number")->m_fValue = c.fSteps;
        // Capturing starts after the setup, so the text holds just what the three runs and the
        // PrepareCompute call write.
        CCapturedOutput output(false);
        // Two parents' worth in one compute, then a new compute.
        EXPECT_EQ(t.Generate(11).size(), c.nExpected) << c.szName;
        EXPECT_EQ(t.Generate(12).size(), c.nExpected) << c.szName;
        // Rearms the warning. Generate updates the generator on each call and the second run still
        // stays silent, so an Update alone does not do it.
        t.pSticks->PrepareCompute();
        EXPECT_EQ(t.Generate(13).size(), c.nExpected) << c.szName;
        const std::string strText = output.Text();
        size_t nWarnings = 0;
        // Searching on from one character past each match counts all occurrences of the full
        // warning text.
        for (size_t nAt = strText.find(strWarning); nAt != std::string::npos;
             nAt = strText.find(strWarning, nAt + 1))
            ++nWarnings;
        // Three runs give two warnings: one shared by seeds 11 and 12, and one for seed 13 after
        // the new compute. The cases that place nothing must warn as well.
        EXPECT_EQ(nWarnings, 2u) << c.szName << "\n" << strText;
    }
}

TEST(ClassicGenerationTest, TooManyStepsForTheDistributionIsReported)
{
    SClassic c;
    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    // The expected message still says 2000 steps, so this count was not reduced by the per-parent
    // limit. It is the distribution that cannot provide a position for that many steps.
    c.Curve("Generation:Steps:Number")->SetValue(2000.0f);
    c.Curve("Generation:Frequency")->SetValue(4000.0f);
    CCapturedOutput output(false);
    bool bResult = false;
    std::vector<SPlacement> vList = c.Generate(11, &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(vList.empty());
    // Matches only the start of the message, up to the bracket after the step count, so the
    // details that follow may change without breaking the test.
    EXPECT_NE(
        output.Text().find("<error>[INTERNAL ERROR - TestStick] Distribution of steps invalid, no children "
                           "created [steps 2000 ["),
        std::string::npos);
}

TEST(ClassicGenerationTest, FlatZeroDistributionLeavesEveryChildAtTheStart)
{
    SClassic c;
    c.Curve("Generation:Frequency")->SetValue(5.0f);
    // A distribution profile decides where the children go, not how many there are. With a flat
    // zero curve all five are still placed, at position 0.
    c.Curve("Generation:Frequency")->GetProfileSpline().SetPreset(2);
    const std::vector<SPlacement> vList = c.Generate();
    ASSERT_EQ(vList.size(), 5u);
    for (const SPlacement& p : vList)
        EXPECT_EQ(p.m_fRelativePercent, 0.0f);
}

TEST(ClassicGenerationTest, ChangeFlagsFollowTheProperties)
{
    SClassic c;
    // Nothing was changed since the fixture's Update, so all flags must be clear.
    c.pClassic->UpdateChangeFlags();
    EXPECT_FALSE(c.pClassic->GetRegenerate());
    EXPECT_FALSE(c.pClassic->GetRebuildPropertyBar());
    EXPECT_FALSE(c.pClassic->GetReplaceNodes());
    EXPECT_FALSE(c.pClassic->m_pStepsNumberProperty->m_bEditable);

    c.pClassic->m_pStyleProperty->SetInt(CGenAlgClassic::eStyleRelative);
    c.pClassic->UpdateChangeFlags();
    EXPECT_TRUE(c.pClassic->GetRegenerate());
    EXPECT_FALSE(c.pClassic->GetRebuildPropertyBar());
    EXPECT_FALSE(c.pClassic->m_pFrequencyProperty->m_bIntegerValued);
    EXPECT_FALSE(c.pClassic->m_pStepsNumberProperty->m_bIntegerValued);
    // Takes the style change as seen, so that the next flags answer for the steps option alone.
    c.pSticks->Update();

    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    c.pClassic->UpdateChangeFlags();
    // Switching steps on makes the step properties editable, so the property bar has to be
    // rebuilt; the style change above only asked for a regeneration.
    EXPECT_TRUE(c.pClassic->GetRebuildPropertyBar());
    EXPECT_TRUE(c.pClassic->m_pStepsNumberProperty->m_bEditable);
    EXPECT_TRUE(c.pClassic->m_pPerStepFrequencyProperty->m_bEditable);
    // Steps alone leave the frequency as a total spread over the parent. Only the per-step
    // frequency takes the distribution option away.
    EXPECT_TRUE(c.pClassic->m_pFrequencyProperty->m_bProfileIsDistribution);
    c.pSticks->Update();

    // Properties of other objects do not count.
    c.Curve("Generation:Sink")->SetValue(0.5f);
    c.pClassic->UpdateChangeFlags();
    EXPECT_FALSE(c.pClassic->GetRegenerate());
}

TEST(ClassicGenerationTest, DensityStepsAndClassicCount)
{
    struct SCase
    {
        const char* szName;
        int nStyle;
        bool bSteps;
        float fValue;
        bool bIncrease;
        const char* szProperty;
        float fExpected;
    };
    // In the absolute style the value is rounded before the step of one: 4.6 becomes 5 and then 6.
    // Going down stops at 0, so 0.2 does not turn negative.
    const SCase aCases[] = {
        {"absolute down", 0, false, 5.0f, false, "Generation:Frequency", 4.0f},
        {"absolute up rounds", 0, false, 4.6f, true, "Generation:Frequency", 6.0f},
        {"absolute down stops at 0", 0, false, 0.2f, false, "Generation:Frequency", 0.0f},
        {"relative down", 1, false, 10.0f, false, "Generation:Frequency", 9.0f},
        {"relative up", 1, false, 10.0f, true, "Generation:Frequency", 11.0f},
        {"per-step frequency changes the steps", 0, true, 5.0f, true, "Generation:Steps:Number", 6.0f},
    };
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(k.szName);
        SClassic c;
        c.pClassic->m_pStyleProperty->SetInt(k.nStyle);
        c.pClassic->m_pStepsEnabledProperty->SetBool(k.bSteps);
        // One flag switches on both step options, because density moves over to the number of
        // steps only when the frequency is counted per step.
        c.pClassic->m_pPerStepFrequencyProperty->SetBool(k.bSteps);
        c.Curve(k.szProperty)->m_fValue = k.fValue;
        if (k.bIncrease)
            c.pClassic->IncreaseDensity();
        else
            c.pClassic->DecreaseDensity();
        EXPECT_NEAR(c.Curve(k.szProperty)->m_fValue, k.fExpected, 1e-5f);
    }

    SClassic c;
    // Style, steps, alignment and sweep are all moved off their defaults first, so the checks
    // after the reset show that each was put back.
    c.pClassic->m_pStyleProperty->SetInt(CGenAlgClassic::eStyleRelative);
    c.pClassic->m_pStepsEnabledProperty->SetBool(true);
    c.pClassic->m_pAlignmentProperty->SetInt(CGenAlgClassic::eAlignAlign);
    c.Curve("Generation:Orientation:Sweep")->SetValue(0.25f);
    // Has to leave a setup that gives exactly the requested number, hence the absolute style with
    // steps off and the count written to the frequency.
    c.pSticks->ResetToClassicCount(7);
    EXPECT_EQ(c.pSticks->m_nMode, eModeClassic);
    EXPECT_EQ(c.pClassic->m_pFrequencyProperty->m_fValue, 7.0f);
    EXPECT_EQ(c.pClassic->m_pStyleProperty->GetInt(), CGenAlgClassic::eStyleAbsolute);
    EXPECT_FALSE(c.pClassic->m_pStepsEnabledProperty->GetBool());
    EXPECT_EQ(c.pClassic->m_pAlignmentProperty->GetInt(), CGenAlgClassic::eAlignNone);
    EXPECT_EQ(c.pClassic->m_pSweepProperty->m_fValue, 1.0f);
    c.pClassic->m_pAlignmentProperty->SetInt(CGenAlgClassic::eAlignCentered);
    c.pClassic->ResetAlign();
    EXPECT_EQ(c.pClassic->m_pAlignmentProperty->GetInt(), CGenAlgClassic::eAlignNone);
}

TEST(ClassicGenerationTest, HidesOnlyItsOwnPropertiesWhenInactive)
{
    SClassic c;
    EyeProperty* pOwn = c.pClassic->m_pStepsRollProperty;
    EyeProperty* pOther = c.pSticks->FindProperty("Generation:Sink");
    // An own property shows only with the flags false and true; changing either one hides it. A
    // property of another owner is not hidden even with both changed, since this algorithm has no
    // say over it.
    EXPECT_FALSE(c.pClassic->HidesProperty(pOwn, false, true));
    EXPECT_TRUE(c.pClassic->HidesProperty(pOwn, true, true));
    EXPECT_TRUE(c.pClassic->HidesProperty(pOwn, false, false));
    EXPECT_FALSE(c.pClassic->HidesProperty(pOther, true, false));
    EXPECT_FALSE(c.pClassic->DependsOnParentDetail());
    EXPECT_EQ(c.pClassic->GetJumbleProperty(), nullptr);
    // Null although the algorithm has a "Generation:Steps:Spread" property: that one is not
    // offered through this getter, so callers must be ready for null.
    EXPECT_EQ(c.pClassic->GetSpreadProperty(), nullptr);
}

TEST(ClassicGenerationTest, SharedHelpersOfTheModes)
{
    SClassic c;
    // Length ratio: length over size scalar over the template's nominal length.
    c.pTemplate->m_fNominalLength = 4.0f;
    // The length 10 over size scalar 1 over nominal length 4 gives 2.5. A nominal length of 0
    // falls back to a ratio of 1 instead of dividing by zero.
    EXPECT_FLOAT_EQ(c.pClassic->GetLengthRatio(c.pRoot), 2.5f);
    c.pTemplate->m_fNominalLength = 0.0f;
    EXPECT_FLOAT_EQ(c.pClassic->GetLengthRatio(c.pRoot), 1.0f);
    c.pRoot->SetSizeScalar(0.0f);
    // The nominal length is still 0 here, so a result of 0 and not 1 shows that a zero size scalar
    // takes precedence over that fallback.
    EXPECT_FLOAT_EQ(c.pClassic->GetLengthRatio(c.pRoot), 0.0f);
    c.pRoot->SetSizeScalar(1.0f);

    // Favouring the bends: nothing without bend points, positions from 0 to 1 with them.
    std::vector<float> vOut;
    CSplineProperty* pNumber = c.pClassic->m_pFrequencyProperty;
    c.pClassic->SampleFavorSplits(vOut, 0.5f, c.pRoot, pNumber, 4);
    EXPECT_TRUE(vOut.empty());
    c.pRoot->m_vBendPoints = {{0.0f, 0.0f}, {0.3f, 40.0f}, {0.7f, 10.0f}, {1.0f, 0.0f}};
    c.pClassic->SampleFavorSplits(vOut, 0.5f, c.pRoot, pNumber, 4);
    // Asserted, because front and back on an empty vector are undefined.
    ASSERT_GE(vOut.size(), 2u);
    EXPECT_EQ(vOut.front(), 0.0f);
    EXPECT_EQ(vOut.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(vOut.begin(), vOut.end()));

    // Recentring only touches the given range.
    std::vector<SPlacement> vList(4);
    vList[0].m_fAnglePercent = 9.0f;
    vList[1].m_fAnglePercent = 0.2f;
    vList[2].m_fAnglePercent = 0.6f;
    vList[3].m_fAnglePercent = 1.0f;
    // The range is half open, so records 1 to 3 are moved. Their middle is (0.2 + 1.0) / 2 = 0.6,
    // and bringing it to 0.5 takes 0.1 off each. The empty range 4 to 4 further down must change
    // nothing and read nothing past the end.
    CGenerationAlgorithm::RecentreAngles(vList, 1, 4, 0.5f);
    ExpectNear(Angles(vList), {9.0f, 0.1f, 0.5f, 0.9f});
    CGenerationAlgorithm::RecentreAngles(vList, 4, 4, 0.5f);
    ExpectNear(Angles(vList), {9.0f, 0.1f, 0.5f, 0.9f});
}

TEST(ClassicGenerationTest, StreamsStartFromTheGenerationSeed)
{
    SClassic c;
    c.pSticks->m_pGenerationSeedProperty->SetInt(5000);
    c.pSticks->Update();
    // The seed of 5000 is combined with the value passed in and reduced modulo 9999: placement and
    // size both start at 12000 % 9999 = 2001, step at 19000 % 9999 = 9001 and spiral at 96000 %
    // 9999 = 6009.
    const CGenerationAlgorithm::SStreams s = c.pClassic->StartStreams(7000);
    EXPECT_EQ(s.m_nPlacement, (5000u + 7000u) % 9999u);
    EXPECT_EQ(s.m_nSize, (5000u + 7000u) % 9999u);
    // The difference is negative and wraps around in unsigned 32-bit arithmetic before the modulo:
    // 4294965296 % 9999 = 4835. Signed arithmetic would give a different start.
    EXPECT_EQ(s.m_nSink, static_cast<uint32_t>(5000u - 7000u) % 9999u);
    EXPECT_EQ(s.m_nStep, (5000u + 14000u) % 9999u);
    EXPECT_EQ(s.m_nSpiral, (5000u + 13u * 7000u) % 9999u);
}
