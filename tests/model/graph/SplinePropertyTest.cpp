/*
 * Checks the curve-driven property by setting its fields on a newly built one and comparing what
 * sampling, saving, loading and copying give with values worked out in the tests. Every fixture
 * pairs the property with an owning container, whose dirty flag shows whether a change was
 * notified. Sampling reads a shared random table through a stream position that the caller holds,
 * so the expected results are computed from the same table and the position is checked afterwards.
 * Parent and profile curves are made on first use, which two tests provoke from several threads at
 * once. The load tests feed small XML texts straight to the property, and the last test covers the
 * rebuilding of lower-level parent curves.
 */
#include "model/graph/SplineProperty.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeXMLInterface.h"
#include "model/geometry/GradientNoise.h"
#include "support/CurveFixtures.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The least a container needs to hold a property; the tests use it to watch the dirty flag and to
// look the property up by name.
class CCurveOwner : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x5B11E001;
        return guid;
    }
    std::string GetClassName() const override { return "CurveOwner"; }
};

// A fresh property of a fresh owner, the owner's dirty flag cleared.
struct SFixture
{
    // Update runs after the property is added, so a dirty owner later in a test can only come from
    // what that test did.
    SFixture() : pCurve(AddSplineProperty(&owner, "Shape:Length")) { owner.Update(); }
    // Declared before pCurve because members are initialised in declaration order and the property
    // is added to an owner that must already exist.
    CCurveOwner owner;
    // Points at the property registered with the owner; the fixture never deletes it.
    CSplineProperty* pCurve;
};

// Independent evaluation of the polar Gaussian term for a stream position.
float ExpectedGaussian(SRandomStream nStart, float fVariance)
{
    // A draw reads the entry after the stream position: 4242 reads 4243, and 9999 steps to 10000,
    // which wraps to entry 0.
    uint32_t i = nStart + 1;
    if (i > 9999u)
        i = 0;
    // Unlike the stream step above, this wrap lands on 1 and not on 0: 10000 becomes 1, while 9999
    // stays as it is.
    auto Wrap = [](uint32_t m)
    {
        while (m > 9999u)
            m -= 9999u;
        return m;
    };
    // Each pass tries one pair of table entries until a pair is accepted. From position 4242, i is
    // 4243: the first pass pairs entries 4243 and 4770, the second 4377 and 4771. Only the first
    // pass reads entry i itself.
    for (uint32_t k = 0;; ++k)
    {
        const float u = k == 0 ? g_afRandomTable[i] : g_afRandomTable[Wrap(i + 133 + k)];
        const float w = g_afRandomTable[Wrap(i + 527 + k)];
        // Maps a table value from 0..1 to -1..1, so that a and b form a point in a square around
        // the origin.
        const float a = 2.0f * u - 1.0f;
        const float b = 2.0f * w - 1.0f;
        const float s = a * a + b * b;
        // The polar method takes only points inside the unit circle; s = 0 is refused too, since
        // the logarithm and the division both fail there. The accepted normal deviate is divided
        // by 3.5, so a draw of 3.5 standard deviations gives exactly the variance.
        if (s < 1.0f && s > 0.0f)
            return a * std::sqrt(-2.0f * std::log(s) / s) / 3.5f * fVariance;
    }
}

// Returns the property's saved record as text, so that a test can search it for elements that must
// or must not be there.
std::string SaveToText(CSplineProperty* pCurve)
{
    EyeXMLInterface xml;
    xml.NewDocument("SplineProperty", "");
    pCurve->Save(&xml);
    return xml.SaveToString();
}
} // namespace

TEST(SplinePropertyTest, NewPropertyHasTheDocumentedDefaults)
{
    SFixture f;
    CSplineProperty* p = f.pCurve;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsSplineProperty());
    EXPECT_EQ(p->GetType(), EyeProperty::eReal);
    EXPECT_TRUE(p->m_bPersistent);
    EXPECT_EQ(p->m_fValue, 1.0f);
    EXPECT_EQ(p->m_fVariance, 0.0f);
    EXPECT_TRUE(p->m_bUseValue);
    EXPECT_FALSE(p->m_bUseVariance);
    EXPECT_FALSE(p->m_bUseParentCurves);
    EXPECT_FALSE(p->m_bUseProfileCurve);
    EXPECT_FALSE(p->m_bIntegerValued);
    EXPECT_EQ(p->m_nEnabledCombo, 0);
    EXPECT_EQ(p->m_nForceBehaviorID, -1);
    EXPECT_TRUE(p->m_vParentCurves.empty());
    EXPECT_EQ(p->m_pProfileCurve, nullptr);
    // Both start at 0, a value the property does not return, so the checks below prove that the
    // outputs are written even though the call returns 0.
    float fMin = 0.0f;
    float fMax = 0.0f;
    EXPECT_EQ(p->GetValueClamp(fMin, fMax), 0);
    EXPECT_EQ(fMin, -FLT_MAX);
    EXPECT_EQ(fMax, FLT_MAX);
    EXPECT_EQ(f.owner.FindProperty("Shape:Length"), p);
}

// Runs one table of settings through SampleValue and rebuilds each expected result from the random
// table. Every case checks two things: the value returned, and how far the stream moved.
TEST(SplinePropertyTest, SampleValueFollowsItsSettings)
{
    struct SCase
    {
        const char* szName;
        float fValue, fVariance, fCurve;
        bool bUseVariance, bNoVariance, bInteger, bClampProduct;
        int eDistribution;
        float fOutliers;
        SRandomStream nStream;
        // When false, SampleValue gets a null stream, and the variance then adds nothing even
        // though it is switched on.
        bool bStream;
        // Expected random term: 0 none, 1 uniform, 2 Gaussian, 5 the sign of the uniform draw.
        int nTerm;
        // Stream positions used up, 0 or 1. A Gaussian draw counts as 1 however many pairs it has
        // to try.
        int nAdvance;
    };
    const SCase aCases[] = {
        {"plain value times curve", 1.0f, 0.0f, 0.7f, false, false, false, false, 0, 0.0f, 17, true, 0, 0},
        {"variance off draws nothing", 2.0f, 0.5f, 1.0f, false, false, false, false, 0, 0.0f, 17, true, 0, 0},
        {"no stream, no term", 2.0f, 0.5f, 1.0f, true, false, false, false, 0, 0.0f, 17, false, 0, 0},
        {"uniform term", 2.0f, 0.5f, 0.5f, true, false, false, false, 0, 0.0f, 17, true, 1, 1},
        {"uniform after 9999 reads entry 0", 2.0f, 0.5f, 1.0f, true, false, false, false, 0, 0.0f, 9999, true,
         1, 1},
        {"Gaussian term", 1.0f, 0.7f, 1.0f, true, false, false, false, 1, 0.0f, 4242, true, 2, 1},
        {"Gaussian after 9999", 1.0f, 0.7f, 1.0f, true, false, false, false, 1, 0.0f, 9999, true, 2, 1},
        {"unknown distribution gives no term", 1.0f, 0.7f, 1.0f, true, false, false, false, 2, 0.0f, 5, true,
         0, 0},
        {"no-variance switch", 1.0f, 0.7f, 1.0f, true, true, false, false, 0, 0.0f, 5, true, 0, 0},
        {"integer adds a half", 2.4f, 0.0f, 1.0f, false, false, true, false, 0, 0.0f, 5, true, 0, 0},
        {"curve product clamped", 3.0f, 0.0f, 1.5f, false, false, false, true, 0, 0.0f, 5, true, 0, 0},
        {"negative product clamped", 3.0f, 0.0f, -2.0f, false, false, false, true, 0, 0.0f, 5, true, 0, 0},
        {"full outliers push to the sign", 1.0f, 0.3f, 1.0f, true, false, false, false, 0, 1.0f, 100, true, 5,
         1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // A new property for each case, so that no switch set by an earlier row carries over.
        SFixture f;
        CSplineProperty* p = f.pCurve;
        p->m_fValue = c.fValue;
        p->m_fVariance = c.fVariance;
        p->m_bUseVariance = c.bUseVariance;
        p->m_bNoVariance = c.bNoVariance;
        p->m_bIntegerValued = c.bInteger;
        p->m_bClampParentProduct = c.bClampProduct;
        p->m_eDistribution = c.eDistribution;
        p->m_fOutliers = c.fOutliers;
        // SampleValue moves the stream it is given, so it gets a copy and c.nStream stays the
        // starting point for the expected values.
        SRandomStream stream = c.nStream;
        const float fResult =
            p->SampleValue(c.fCurve, 0.3f, 0.6f, 1.0f, c.bStream ? &stream : nullptr, nullptr);

        // The clamp acts on the curve factor before the value multiplies it: 1.5 becomes 1 and
        // gives 3.0, and -2.0 becomes 0 and gives 0.
        float fCurve = c.fCurve;
        if (c.bClampProduct)
            fCurve = std::min(std::max(fCurve, 0.0f), 1.0f);
        float fExpected = fCurve * c.fValue;
        const uint32_t nNext = c.nStream + 1 > 9999u ? 0u : c.nStream + 1;
        switch (c.nTerm)
        {
        case 1:
            // The variance is added after the product and is not scaled by the curve: value 2,
            // curve 0.5 and variance 0.5 give 1.0 plus or minus up to 0.5.
            fExpected += c.fVariance * (2.0f * g_afRandomTable[nNext] - 1.0f);
            break;
        case 2:
            fExpected += ExpectedGaussian(c.nStream, c.fVariance);
            break;
        case 5:
            // With outliers at 1 only the sign of the draw counts, so value 1 and variance 0.3
            // give either 1.3 or 0.7. A draw of exactly zero counts as positive.
            fExpected += (2.0f * g_afRandomTable[nNext] - 1.0f) >= 0.0f ? c.fVariance : -c.fVariance;
            break;
        default:
            break;
        }
        // The half makes a later truncation round to nearest: 2.4 becomes 2.9, which truncates to
        // 2.
        if (c.bInteger)
            fExpected += 0.5f;
        EXPECT_FLOAT_EQ(fResult, fExpected);
        // A sample without a random term must leave the stream where it was, or switching one
        // property's variance off would shift the draws of whatever shares the stream.
        const SRandomStream nExpectedStream = c.nAdvance == 0 ? c.nStream : nNext;
        EXPECT_EQ(stream, nExpectedStream);
    }
}

TEST(SplinePropertyTest, OutliersPushNegativeTermsToMinusVariance)
{
    // Find a stream position whose uniform draw is negative and one whose draw is positive.
    SRandomStream nNegative = 0;
    // Looks one entry ahead because SampleValue steps the stream before it reads. A table value
    // below 0.5 maps to a negative draw.
    while (g_afRandomTable[nNegative + 1] >= 0.5f)
        ++nNegative;
    SRandomStream nPositive = 0;
    while (g_afRandomTable[nPositive + 1] < 0.5f)
        ++nPositive;
    SFixture f;
    // With a value of 0 the result is the random term alone, so it must be exactly minus or plus
    // the variance.
    f.pCurve->m_fValue = 0.0f;
    f.pCurve->m_fVariance = 0.25f;
    f.pCurve->m_bUseVariance = 1;
    f.pCurve->m_fOutliers = 1.0f;
    EXPECT_FLOAT_EQ(f.pCurve->SampleValue(1.0f, 0, 0, 0, &nNegative, nullptr), -0.25f);
    EXPECT_FLOAT_EQ(f.pCurve->SampleValue(1.0f, 0, 0, 0, &nPositive, nullptr), 0.25f);
}

// Compares the sampled value with the noise evaluated by hand, once with cohesion replacing the
// random draw entirely and once with a partial blend.
TEST(SplinePropertyTest, CohesionBlendsTheNoiseIntoTheRandomTerm)
{
    CGradientNoise noise;
    noise.m_nSeed = 777;
    for (float fCohesion : {1.0f, 0.4f})
    {
        // Distribution 2 has no random term of its own, so those rounds show the noise share
        // alone.
        for (int eDistribution : {0, 2})
        {
            SCOPED_TRACE(testing::Message() << "cohesion " << fCohesion << " distribution " << eDistribution);
            SFixture f;
            CSplineProperty* p = f.pCurve;
            p->m_fValue = 1.5f;
            p->m_fVariance = 0.4f;
            p->m_bUseVariance = 1;
            p->m_eDistribution = eDistribution;
            p->m_fCohesion = fCohesion;
            p->m_fCohesionScale = 2.0f;
            p->m_fCohesionOffset = 0.25f;
            SRandomStream stream = 50;
            const float fResult = p->SampleValue(1.0f, 0.3f, 0.7f, 1.5f, &stream, &noise);
            // The noise is read at scaled and shifted coordinates: 2 * 0.3 + 1.5 = 2.1 for the
            // first, and 1.5 + 0.25 + 2 * 0.7 = 3.15 for the second, where the cohesion offset
            // enters.
            const float n =
                noise.GetNoise2D(2.0f * 0.3f + 1.5f, 1.5f + 0.25f + 2.0f * 0.7f) * noise.m_fOutputScale;
            // Entry 51 is the one after stream position 50.
            const float h = eDistribution == 0 ? 0.4f * (2.0f * g_afRandomTable[51] - 1.0f) : 0.0f;
            // Cohesion weighs the noise against the draw. At 1 the draw h drops out; at 0.4 the
            // noise n / 0.6 is scaled by 0.4 * 0.4 = 0.16 and h by 0.6.
            const float fExpected = 1.5f + n / 0.6f * 0.4f * fCohesion + (1.0f - fCohesion) * h;
            EXPECT_FLOAT_EQ(fResult, fExpected);
            // Zero noise would let the comparison hold even if the property ignored it.
            EXPECT_NE(n, 0.0f);
        }
    }
}

TEST(SplinePropertyTest, NotifyChangedClampsAndDirtiesTheOwner)
{
    SFixture f;
    CSplineProperty* p = f.pCurve;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = 2.0f;
    p->m_fVarianceMin = 0.0f;
    p->m_fVarianceMax = 0.5f;
    // Writing the fields directly neither clamps nor notifies, so 3 and -1 stay out of range until
    // NotifyChanged brings them to 2 and 0.
    p->m_fValue = 3.0f;
    p->m_fVariance = -1.0f;
    ASSERT_FALSE(f.owner.IsDirty());
    p->NotifyChanged();
    EXPECT_EQ(p->m_fValue, 2.0f);
    EXPECT_EQ(p->m_fVariance, 0.0f);
    EXPECT_TRUE(f.owner.IsDirty());
    EXPECT_TRUE(p->m_bModified);

    // Equal values do not notify; a different one does.
    f.owner.Update();
    // 2 is the value the clamp left behind, so this assignment changes nothing.
    p->SetValue(2.0f);
    EXPECT_FALSE(f.owner.IsDirty());
    p->SetValue(1.0f);
    EXPECT_TRUE(f.owner.IsDirty());
    // Clears the flag that SetValue raised, so that the next checks see the combo alone; its
    // default is 0, which makes the first call a repeat.
    f.owner.Update();
    p->SetEnabledCombo(0);
    EXPECT_FALSE(f.owner.IsDirty());
    p->SetEnabledCombo(2);
    EXPECT_TRUE(f.owner.IsDirty());
    EXPECT_EQ(p->m_nEnabledCombo, 2);
}

// Follows the list of parent curves as it grows, then the search for the first curve that differs
// from the flat one.
TEST(SplinePropertyTest, CurvesAppearLazilyAndAreNeverRemoved)
{
    SFixture f;
    CSplineProperty* p = f.pCurve;
    p->EnsureParentCurve();
    ASSERT_EQ(p->m_vParentCurves.size(), 1u);
    // "Linear growth": y = x.
    EXPECT_NEAR(EvaluateCurve(&p->m_vParentCurves[0], 0.3f), 0.3f, 1e-4f);
    p->EnsureParentCurve();
    EXPECT_EQ(p->m_vParentCurves.size(), 1u);
    // Growing keeps curve 0 and adds flat curves at height one, not further linear ones.
    p->EnsureParentCurveCount(3);
    ASSERT_EQ(p->m_vParentCurves.size(), 3u);
    EXPECT_TRUE(p->m_vParentCurves[2].IsFlatOne());
    // A smaller count is a lower bound already met, so nothing is dropped.
    p->EnsureParentCurveCount(2);
    EXPECT_EQ(p->m_vParentCurves.size(), 3u);

    int nIndex = -1;
    EXPECT_EQ(&p->FindFirstCustomParentCurve(nIndex, 3), &p->m_vParentCurves[0]);
    EXPECT_EQ(nIndex, 0);
    // Preset 1 is the flat curve at one, which the search passes over. With curves 0 and 1 both
    // flat, curve 2 becomes the first custom one.
    p->m_vParentCurves[0].SetPreset(1);
    p->m_vParentCurves[2].SetPreset(2);
    EXPECT_EQ(&p->FindFirstCustomParentCurve(nIndex, 3), &p->m_vParentCurves[2]);
    EXPECT_EQ(nIndex, 2);
    // The last argument limits how many curves are searched. Curve 2 lies outside a limit of 2,
    // and with no custom curve found the answer falls back to index 0.
    EXPECT_EQ(&p->FindFirstCustomParentCurve(nIndex, 2), &p->m_vParentCurves[0]);
    EXPECT_EQ(nIndex, 0);
    EXPECT_EQ(&p->FindFirstCustomParentCurve(nIndex, 0), &p->m_vParentCurves[0]);

    // The search returns a reference, so on an empty list it has to make a curve: a single flat
    // one, although four were asked for.
    SFixture g;
    EyeBezierSpline* pFound = &g.pCurve->FindFirstCustomParentCurve(nIndex, 4);
    ASSERT_EQ(g.pCurve->m_vParentCurves.size(), 1u);
    EXPECT_EQ(pFound, &g.pCurve->m_vParentCurves[0]);
    EXPECT_EQ(nIndex, 0);
    EXPECT_TRUE(g.pCurve->m_vParentCurves[0].IsFlatOne());
}

TEST(SplinePropertyTest, ConcurrentFirstUseCreatesOneProfileCurve)
{
    // First use happens once per property, so a new property in each round gives the threads
    // another chance to collide.
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        SFixture f;
        // One slot per iteration, so the threads never write to the same element.
        std::vector<EyeBezierSpline*> vSeen(64, nullptr);
#pragma omp parallel for num_threads(8)
        for (int i = 0; i < 64; ++i)
        {
            f.pCurve->EnsureProfileCurve();
            vSeen[static_cast<size_t>(i)] = f.pCurve->m_pProfileCurve;
        }
        // A second curve made by a competing thread would show up here as a pointer that differs
        // from the one kept.
        for (EyeBezierSpline* pSeen : vSeen)
            EXPECT_EQ(pSeen, f.pCurve->m_pProfileCurve);
        EXPECT_TRUE(f.pCurve->m_pProfileCurve->IsFlatOne());
    }
}

// Threads that find the profile curve made by another thread find it whole: its control points and
// handles are those of the preset, and every thread has the one curve the property keeps.
TEST(SplinePropertyTest, ConcurrentFirstUseSeesTheWholePresetCurve)
{
    // Built before any thread starts and only read afterwards, so all threads can compare against
    // it without locking.
    EyeBezierSpline cMax;
    cMax.SetPreset(1);
    auto SameAsPreset = [&cMax](const EyeBezierSpline& rCurve)
    {
        const EyeBezierSpline::TControlPoints& vPoints = rCurve.GetControlPoints();
        const EyeBezierSpline::TControlPoints& vExpected = cMax.GetControlPoints();
        // The sizes are compared first, since the loops below index both curves with the same
        // counter.
        if (vPoints.size() != vExpected.size() ||
            rCurve.GetHandlePoints().size() != cMax.GetHandlePoints().size())
            return false;
        for (size_t i = 0; i < vPoints.size(); ++i)
        {
            if (!(vPoints[i].m_vPosition == vExpected[i].m_vPosition) ||
                !(vPoints[i].m_vTangent == vExpected[i].m_vTangent) ||
                vPoints[i].m_fTangentLength != vExpected[i].m_fTangentLength)
                return false;
        }
        for (size_t i = 0; i < cMax.GetHandlePoints().size(); ++i)
        {
            if (!(rCurve.GetHandlePoints()[i] == cMax.GetHandlePoints()[i]))
                return false;
        }
        return true;
    };
    constexpr int c_nThreads = 8;
    for (int nRound = 0; nRound < 200; ++nRound)
    {
        SFixture f;
        std::vector<const EyeBezierSpline*> vSeen(c_nThreads, nullptr);
        // Holds int and not bool because std::vector<bool> packs its entries into shared words,
        // and threads writing neighbouring ones would race.
        std::vector<int> vWhole(c_nThreads, 0);
        int nTeam = 0;
#pragma omp parallel num_threads(c_nThreads)
        {
            const int nThread = omp_get_thread_num();
#pragma omp single
            // The runtime may grant fewer threads than requested, so the real team size is kept
            // for the checks after the region.
            nTeam = omp_get_num_threads();
            // All threads ask at once, half through each entry point.
#pragma omp barrier
            const EyeBezierSpline* pCurve = nullptr;
            if (nThread % 2 == 0)
            {
                pCurve = &f.pCurve->GetProfileSpline();
            }
            else
            {
                f.pCurve->EnsureProfileCurve();
                pCurve = f.pCurve->m_pProfileCurve;
            }
            vSeen[static_cast<size_t>(nThread)] = pCurve;
            // The comparison runs inside the parallel region, right after the pointer is obtained.
            // Once the threads have joined, a curve published before it was filled would look
            // complete.
            vWhole[static_cast<size_t>(nThread)] = pCurve != nullptr && SameAsPreset(*pCurve) ? 1 : 0;
        }
        const EyeBezierSpline* pKept = f.pCurve->m_pProfileCurve;
        ASSERT_NE(pKept, nullptr);
        // A team of one would pass every check below without any concurrent use.
        ASSERT_GT(nTeam, 1);
        // Stops at the real team size, because slots of threads that never started still hold
        // their null initial values.
        for (int i = 0; i < nTeam; ++i)
        {
            EXPECT_EQ(vSeen[static_cast<size_t>(i)], pKept) << "round " << nRound << ", thread " << i;
            EXPECT_EQ(vWhole[static_cast<size_t>(i)], 1) << "round " << nRound << ", thread " << i;
        }
        // Asking again makes no second curve.
        EXPECT_EQ(&f.pCurve->GetProfileSpline(), pKept);
        EXPECT_TRUE(SameAsPreset(*pKept));
    }
}

TEST(SplinePropertyTest, ProfileQueriesWithAndWithoutAProfileCurve)
{
    SFixture f;
    CSplineProperty* p = f.pCurve;
    EXPECT_EQ(p->EvaluateProfileCurve(0.5f), 0.0f);
    // The marker 42 shows that without a profile curve the vector is left untouched, not cleared
    // or filled with zeros.
    std::vector<float> vPositions = {42.0f};
    p->GetProfileDistribution(4, vPositions);
    EXPECT_EQ(vPositions, std::vector<float>{42.0f});
    SRandomStream stream = 12;
    float afResult[2] = {-1.0f, -1.0f};
    EXPECT_FALSE(p->RandomProfileSample(stream, afResult));
    // A failed draw uses up no random number and leaves the result array as it was.
    EXPECT_EQ(stream, 12u);
    EXPECT_EQ(afResult[0], -1.0f);

    p->SetProfileCurve(FlatCurve(2.0f));
    EXPECT_NEAR(p->EvaluateProfileCurve(0.5f), 2.0f, 1e-4f);
    p->m_bClampProfile = 1;
    EXPECT_NEAR(p->EvaluateProfileCurve(0.5f), 1.0f, 1e-6f);
    const EyeBezierSpline cAdd = FlatCurve(-1.5f);
    // The extra curve is added before the clamp: 2 - 1.5 = 0.5. Clamping first would give 1 - 1.5,
    // which ends at 0.
    EXPECT_NEAR(p->EvaluateProfileCurve(0.5f, &cAdd), 0.5f, 1e-4f);

    p->GetProfileSpline().SetPreset(1);
    p->GetProfileDistribution(4, vPositions);
    // Four intervals have five boundaries, and a flat weight spaces them evenly at 0, 0.25, 0.5,
    // 0.75 and 1.
    ASSERT_EQ(vPositions.size(), 5u);
    for (size_t i = 0; i < vPositions.size(); ++i)
        EXPECT_NEAR(vPositions[i], 0.25f * static_cast<float>(i), 0.01f);

    EXPECT_TRUE(p->RandomProfileSample(stream, afResult));
    // One successful draw moves the stream by one, from 12 to 13, and entry 13 decides the
    // position.
    EXPECT_EQ(stream, 13u);
    EXPECT_GE(afResult[0], 0.0f);
    EXPECT_LE(afResult[0], 1.0f);
    // A flat weight draws the position of the table value.
    EXPECT_NEAR(afResult[0], g_afRandomTable[13], 0.01f);

    // No weight at all draws nothing.
    p->GetProfileSpline().SetPreset(2);
    SRandomStream keep = 77;
    EXPECT_FALSE(p->RandomProfileSample(keep, afResult));
}

// Covers three forms of Assign: a full source, a source without a profile curve, and the reduced
// copy made while the global upgrade flag is set.
TEST(SplinePropertyTest, AssignCopiesCurvesAndSwitches)
{
    SFixture source;
    SFixture target;
    CSplineProperty* s = source.pCurve;
    CSplineProperty* t = target.pCurve;
    s->m_fValue = 4.0f;
    s->m_fVariance = 0.5f;
    s->m_fValueMin = 1.0f;
    s->m_fCohesion = 0.3f;
    s->m_bUseVariance = 1;
    s->m_bUseParentCurves = 1;
    s->m_bEnabled = 1;
    s->m_bWindCurve = 1;
    s->m_nEnabledCombo = 2;
    s->m_eDistribution = 1;
    s->EnsureParentCurveCount(2);
    s->SetProfileCurve(FlatCurve(0.25f));

    t->Assign(*s);
    EXPECT_EQ(t->m_fValue, 4.0f);
    EXPECT_EQ(t->m_fVariance, 0.5f);
    EXPECT_EQ(t->m_fValueMin, 1.0f);
    EXPECT_EQ(t->m_fCohesion, 0.3f);
    EXPECT_TRUE(t->m_bUseVariance);
    EXPECT_TRUE(t->m_bUseParentCurves);
    EXPECT_TRUE(t->m_bEnabled);
    EXPECT_EQ(t->m_nEnabledCombo, 2);
    EXPECT_EQ(t->m_vParentCurves.size(), 2u);
    ASSERT_NE(t->m_pProfileCurve, nullptr);
    // The target gets a curve object of its own, so editing one profile leaves the other
    // unchanged.
    EXPECT_NE(t->m_pProfileCurve, s->m_pProfileCurve);
    EXPECT_NEAR(t->EvaluateProfileCurve(0.5f), 0.25f, 1e-4f);
    // Never copied: the wind switch and the distribution.
    EXPECT_FALSE(t->m_bWindCurve);
    EXPECT_EQ(t->m_eDistribution, 0);

    // A source without profile leaves the target's profile alone.
    SFixture bare;
    t->Assign(*bare.pCurve);
    ASSERT_NE(t->m_pProfileCurve, nullptr);
    EXPECT_NEAR(t->EvaluateProfileCurve(0.5f), 0.25f, 1e-4f);
    // Parent curves behave differently from the profile: the source's empty list replaces the
    // target's two curves.
    EXPECT_EQ(t->m_vParentCurves.size(), 0u);

    // While legacy generators are upgraded only values, curves and the enabled state travel.
    SFixture legacy;
    // The flag is global, so it is lowered right after the one call; left set, it would also
    // reduce the assignments of later tests.
    g_bUpgradingLegacyGenerators = true;
    legacy.pCurve->Assign(*s);
    g_bUpgradingLegacyGenerators = false;
    EXPECT_EQ(legacy.pCurve->m_fValue, 4.0f);
    // The source's minimum of 1 did not travel; this is still the default of a new property.
    EXPECT_EQ(legacy.pCurve->m_fValueMin, -FLT_MAX);
    EXPECT_FALSE(legacy.pCurve->m_bUseVariance);
    EXPECT_EQ(legacy.pCurve->m_fCohesion, 0.0f);
    EXPECT_TRUE(legacy.pCurve->m_bEnabled);
    EXPECT_EQ(legacy.pCurve->m_nEnabledCombo, 2);
}

TEST(SplinePropertyTest, DocumentRecordRoundTrip)
{
    SFixture f;
    CSplineProperty* p = f.pCurve;
    // These switches decide which parts of the record are written, so each part whose round trip
    // is checked has to be on.
    p->m_bUseVariance = 1;
    p->m_bUseEnabled = 1;
    p->m_bUseEnabledCombo = 1;
    p->m_bUseParentCurves = 1;
    p->m_bUseProfileCurve = 1;
    // Carries more digits than a float holds; the exact comparison after loading passes only if
    // the text keeps enough of them to restore the same float.
    p->m_fValue = 0.123456789f;
    p->m_fVariance = 0.75f;
    p->m_bEnabled = 1;
    p->m_fCohesion = 0.5f;
    p->m_fOutliers = 0.25f;
    p->m_fCohesionScale = 3.0f;
    p->m_fCohesionOffset = -1.5f;
    p->m_eDistribution = 1;
    p->m_nForceBehaviorID = 7;
    p->m_nEnabledCombo = 2;
    p->EnsureParentCurveCount(2);
    p->m_vParentCurves[1] = FlatCurve(0.4f);
    EyeBezierSpline cDrawn = FlatCurve(0.5f);
    // A drawn curve takes exactly 1000 samples. This sawtooth climbs from 0 to 0.096 and restarts
    // every 97 samples, so misplaced samples would change the evaluated heights.
    std::vector<float> vHeights(1000);
    for (int i = 0; i < 1000; ++i)
        vHeights[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i % 97);
    ASSERT_TRUE(cDrawn.SetDrawnSamples(vHeights));
    p->SetProfileCurve(cDrawn);
    ASSERT_TRUE(p->m_pProfileCurve->IsFrozen());

    EyeXMLInterface xml;
    xml.NewDocument("SplineProperty", "");
    p->Save(&xml);
    const std::string strText = xml.SaveToString();

    SFixture g;
    CSplineProperty* q = g.pCurve;
    // The reader is given the same switches before Load, since a property with its parent curves
    // off, for example, skips the stored ones.
    q->m_bUseVariance = 1;
    q->m_bUseEnabled = 1;
    q->m_bUseEnabledCombo = 1;
    q->m_bUseParentCurves = 1;
    q->m_bUseProfileCurve = 1;
    EyeXMLInterface in;
    ASSERT_TRUE(in.LoadFromString(strText));
    q->Load(&in);

    EXPECT_EQ(q->m_fValue, p->m_fValue);
    EXPECT_EQ(q->m_fVariance, 0.75f);
    EXPECT_TRUE(q->m_bEnabled);
    EXPECT_EQ(q->m_fCohesion, 0.5f);
    EXPECT_EQ(q->m_fOutliers, 0.25f);
    EXPECT_EQ(q->m_fCohesionScale, 3.0f);
    EXPECT_EQ(q->m_fCohesionOffset, -1.5f);
    EXPECT_EQ(q->m_eDistribution, 1);
    EXPECT_EQ(q->m_nForceBehaviorID, 7);
    EXPECT_EQ(q->m_nEnabledCombo, 2);
    ASSERT_EQ(q->m_vParentCurves.size(), 2u);
    EXPECT_NEAR(EvaluateCurve(&q->m_vParentCurves[1], 0.5f), 0.4f, 1e-4f);
    EXPECT_TRUE(q->m_vParentCurves[0].IsFlatOne());
    ASSERT_NE(q->m_pProfileCurve, nullptr);
    EXPECT_TRUE(q->m_pProfileCurve->IsFrozen());
    // The positions include 0.5555, which falls between two samples, so values in between must
    // match as well.
    for (float x : {0.0f, 0.2f, 0.5555f, 0.9f})
        EXPECT_NEAR(EvaluateCurve(q->m_pProfileCurve, x), EvaluateCurve(p->m_pProfileCurve, x), 1e-6f) << x;
    // Loading notifies: the owner recomputes.
    EXPECT_TRUE(g.owner.IsDirty());
}

TEST(SplinePropertyTest, RecordsOfUnusedPartsAreWrittenOrSkippedAsTheSwitchesSay)
{
    SFixture f;
    // Negative cohesion and outliers count as unused, so neither element is written.
    f.pCurve->m_fCohesion = -0.5f;
    f.pCurve->m_fOutliers = -1.0f;
    const std::string strText = SaveToText(f.pCurve);
    EXPECT_EQ(strText.find("<Variance>"), std::string::npos);
    EXPECT_EQ(strText.find("<Enabled>"), std::string::npos);
    EXPECT_EQ(strText.find("<Cohesion>"), std::string::npos);
    EXPECT_EQ(strText.find("<Outliers>"), std::string::npos);
    EXPECT_EQ(strText.find("ProfileSpline"), std::string::npos);
    // Parent curves off: the compound element is still written, with no curve.
    EXPECT_NE(strText.find("CompoundParentSpline Count=\"0\""), std::string::npos);

    // A property whose parent curves are off does not read them.
    SFixture g;
    // One curve exists beforehand while the text holds three; the count staying at 1 shows that
    // they were skipped, although the value beside them was read.
    g.pCurve->EnsureParentCurve();
    EyeXMLInterface in;
    ASSERT_TRUE(in.LoadFromString("<SplineProperty><Value>2</Value><CompoundParentSpline Count=\"3\">"
                                  "<Spline/><Spline/><Spline/></CompoundParentSpline></SplineProperty>"));
    g.pCurve->Load(&in);
    EXPECT_EQ(g.pCurve->m_vParentCurves.size(), 1u);
    EXPECT_EQ(g.pCurve->m_fValue, 2.0f);
    EXPECT_EQ(g.pCurve->m_fCohesion, 0.0f);
}

TEST(SplinePropertyTest, CompoundParentCurvesGrowToTheStoredCount)
{
    struct SCase
    {
        const char* szXml;
        // Curves expected after loading into a property that already has one.
        size_t nCurves;
    };
    // The stored count can only raise the number of curves, so a count of 0, no count or no
    // element leaves the one already there. ParentLevel is an index and not a count: level 2 needs
    // curves 0, 1 and 2, hence three.
    const SCase aCases[] = {
        {"<SplineProperty><CompoundParentSpline "
         "Count=\"3\"><Spline><ControlPoint><X>0</X><Y>0.5</Y></ControlPoint>"
         "<ControlPoint><X>1</X><Y>0.5</Y></ControlPoint></Spline><Other/><Spline/><Spline/></"
         "CompoundParentSpline>"
         "</SplineProperty>",
         3},
        {"<SplineProperty><CompoundParentSpline Count=\"0\"/></SplineProperty>", 1},
        {"<SplineProperty><CompoundParentSpline/></SplineProperty>", 1},
        {"<SplineProperty/>", 1},
        {"<SplineProperty><ParentLevel>2</ParentLevel><ParentSpline/></SplineProperty>", 3},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szXml);
        SFixture f;
        f.pCurve->m_bUseParentCurves = 1;
        f.pCurve->EnsureParentCurveCount(1);
        EyeXMLInterface in;
        ASSERT_TRUE(in.LoadFromString(c.szXml));
        f.pCurve->Load(&in);
        EXPECT_EQ(f.pCurve->m_vParentCurves.size(), c.nCurves);
    }

    // The first stored curve went to curve 0, skipping the element that is not a "Spline".
    SFixture f;
    // This property starts without any curve, so Load also has to create the one it fills.
    f.pCurve->m_bUseParentCurves = 1;
    EyeXMLInterface in;
    ASSERT_TRUE(in.LoadFromString(aCases[0].szXml));
    f.pCurve->Load(&in);
    EXPECT_NEAR(EvaluateCurve(&f.pCurve->m_vParentCurves[0], 0.3f), 0.5f, 1e-4f);
}

// Feeds a negative level and counts of two billion: each must be refused with an error message
// before it can index or allocate anything.
TEST(SplinePropertyTest, DamagedParentCurveCountsLeaveTheCurvesAlone)
{
    for (const char* szXml :
         {"<SplineProperty><ParentLevel>-4</ParentLevel><ParentSpline/></SplineProperty>",
          "<SplineProperty><ParentLevel>2000000000</ParentLevel><ParentSpline/></SplineProperty>",
          "<SplineProperty><CompoundParentSpline "
          "Count=\"2000000000\"><Spline/></CompoundParentSpline></SplineProperty>"})
    {
        SCOPED_TRACE(szXml);
        SFixture f;
        f.pCurve->m_bUseParentCurves = 1;
        f.pCurve->EnsureParentCurveCount(2);
        EyeXMLInterface in;
        ASSERT_TRUE(in.LoadFromString(szXml));
        // Must exist before Load runs, because the error message is read back from it.
        CCapturedOutput output(false);
        f.pCurve->Load(&in);
        EXPECT_EQ(f.pCurve->m_vParentCurves.size(), 2u);
        EXPECT_NE(output.Text().find("<error>"), std::string::npos);
    }
}

TEST(SplinePropertyTest, DrawnCurveNeedsExactlyAThousandNumbers)
{
    // Holds 999 numbers, one short of a full drawn curve.
    std::string strNumbers;
    for (int i = 0; i < 999; ++i)
        strNumbers += "0.5 ";
    // The control points lie at 0.2 and the drawn numbers at 0.5, so the evaluated height tells
    // which of the two the property ended up using.
    const std::string strXml =
        "<SplineProperty><ProfileSpline DrawMode=\"true\"><ControlPoint><X>0</X><Y>0.2</Y>"
        "</ControlPoint><ControlPoint><X>1</X><Y>0.2</Y></ControlPoint><DrawnCurve>" +
        strNumbers + "</DrawnCurve></ProfileSpline></SplineProperty>";
    SFixture f;
    f.pCurve->m_bUseProfileCurve = 1;
    EyeXMLInterface in;
    ASSERT_TRUE(in.LoadFromString(strXml));
    CCapturedOutput output(false);
    f.pCurve->Load(&in);
    EXPECT_NE(output.Text().find("doh!"), std::string::npos);
    ASSERT_NE(f.pCurve->m_pProfileCurve, nullptr);
    // The incomplete drawing is dropped, and the curve falls back to its control points instead of
    // being lost.
    EXPECT_FALSE(f.pCurve->m_pProfileCurve->IsFrozen());
    EXPECT_NEAR(f.pCurve->EvaluateProfileCurve(0.5f), 0.2f, 1e-4f);

    // One more number, written with an exponent and a spaced sign, makes it a drawn curve.
    const std::string strGood = "<SplineProperty><ProfileSpline DrawMode=\"true\"><DrawnCurve>5e-1\t" +
                                strNumbers + "</DrawnCurve></ProfileSpline></SplineProperty>";
    SFixture g;
    g.pCurve->m_bUseProfileCurve = 1;
    EyeXMLInterface good;
    ASSERT_TRUE(good.LoadFromString(strGood));
    g.pCurve->Load(&good);
    ASSERT_NE(g.pCurve->m_pProfileCurve, nullptr);
    EXPECT_TRUE(g.pCurve->m_pProfileCurve->IsFrozen());
    // Position 0 reads the first sample, the one written as 5e-1, so 0.5 shows that the exponent
    // form was understood.
    EXPECT_NEAR(g.pCurve->EvaluateProfileCurve(0.0f), 0.5f, 1e-6f);
}

// The results below follow 1 - scale * (1 - y), with y the height on the last curve and negative
// results raised to 0. Outside generation properties a negative scale mirrors the curve and its
// size sets the depth.
TEST(SplinePropertyTest, LegacyCascadeRebuildsTheLowerLevels)
{
    // A falling line (1 at 0, 0 at 1) on the last of two curves.
    auto Falling = []()
    {
        EyeBezierSpline cCurve;
        // Both tangents point along the line from (0, 1) to (1, 0), which keeps the Bezier curve
        // straight.
        cCurve.AddControlPoint(EyeVec2(0.0f, 1.0f), EyeVec2(1.0f, -1.0f), 0.2f);
        cCurve.AddControlPoint(EyeVec2(1.0f, 0.0f), EyeVec2(1.0f, -1.0f), 0.2f);
        return cCurve;
    };
    {
        SFixture f;
        f.pCurve->SetName("Shape:Length");
        f.pCurve->EnsureParentCurveCount(2);
        f.pCurve->m_vParentCurves[1] = Falling();
        f.pCurve->ApplyParentCascade(-1.0f, false);
        // Mirrored left to right: rising.
        for (float x : {0.1f, 0.5f, 0.9f})
            EXPECT_NEAR(EvaluateCurve(&f.pCurve->m_vParentCurves[0], x),
                        EvaluateCurve(&f.pCurve->m_vParentCurves[1], 1.0f - x), 0.02f)
                << x;
    }
    {
        SFixture f;
        f.pCurve->EnsureParentCurveCount(2);
        f.pCurve->m_vParentCurves[1] = Falling();
        // At the right end y is 0, so the height is 1 - 0.5 * 1 = 0.5; at the left end y is 1 and
        // the height stays 1.
        f.pCurve->ApplyParentCascade(0.5f, false);
        // Forward, half as deep: 1 at 0, 0.5 at 1.
        EXPECT_NEAR(EvaluateCurve(&f.pCurve->m_vParentCurves[0], 0.0f), 1.0f, 1e-3f);
        EXPECT_NEAR(EvaluateCurve(&f.pCurve->m_vParentCurves[0], 1.0f), 0.5f, 1e-3f);
        // The last curve itself is unchanged.
        EXPECT_NEAR(EvaluateCurve(&f.pCurve->m_vParentCurves[1], 1.0f), 0.0f, 1e-3f);
    }
    {
        // Generation properties always cascade forward; a negative height becomes 0.
        SFixture f;
        f.pCurve->EnsureParentCurveCount(2);
        f.pCurve->m_vParentCurves[1] = Falling();
        // The sign is not used for mirroring here, so it enters the formula: 1 - (-2) * 1 = 3 at
        // the right end, with no upper limit at 1.
        f.pCurve->ApplyParentCascade(-2.0f, true);
        const auto& vPoints = f.pCurve->m_vParentCurves[0].GetControlPoints();
        ASSERT_EQ(vPoints.size(), 2u);
        EXPECT_EQ(vPoints[0].m_vPosition.x, 0.0f);
        EXPECT_FLOAT_EQ(vPoints[0].m_vPosition.y, 1.0f);
        EXPECT_FLOAT_EQ(vPoints[1].m_vPosition.y, 3.0f);
    }
    {
        SFixture f;
        f.pCurve->EnsureParentCurveCount(2);
        f.pCurve->m_vParentCurves[1] = Falling();
        f.pCurve->ApplyParentCascade(2.0f, false);
        const auto& vPoints = f.pCurve->m_vParentCurves[0].GetControlPoints();
        ASSERT_EQ(vPoints.size(), 2u);
        // 1 - 2 * 1 = -1 would lie below the axis, so the height is raised to 0.
        EXPECT_EQ(vPoints[1].m_vPosition.y, 0.0f);
    }
}
