/*
 * Pins down the output of a configurable noise sampler, from its default fields to the exact bits
 * of its samples. A row of plain numbers becomes a sampler through MakeNoise, which also refreshes
 * the two derived fields, the 3D transform and the fractal bounding; tests that set fields by hand
 * must call the same Update methods when those inputs change. The checks work on three levels:
 * stored settings, single kernels called with already scaled coordinates, and the public entry
 * points that scale, transform and layer them. Expected values come from fixed tables, from
 * formulas rebuilt in the test, or from a second run of the sampler.
 */
#include "model/geometry/GradientNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Enum settings are held as plain integers so that table rows stay short; MakeNoise casts them.
// Rows are initialised by position, so reordering the members would silently shift the meaning of
// every table below.
struct SNoiseSetup
{
    const char* pszName;
    int32_t nSeed;
    float fFrequency;
    int32_t nNoiseType;
    int32_t nFractalType;
    int32_t nOctaves;
    int32_t nRotation;
    int32_t nCellularDistance;
    int32_t nCellularReturn;
};

// Settings without a member in the row, such as lacunarity, gain and cellular jitter, keep the
// defaults of CGradientNoise. The two Update calls have to follow the fields they read.
CGradientNoise MakeNoise(const SNoiseSetup& s)
{
    CGradientNoise cNoise;
    cNoise.m_nSeed = s.nSeed;
    cNoise.m_fFrequency = s.fFrequency;
    cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(s.nNoiseType);
    cNoise.m_eRotationType3D = static_cast<CGradientNoise::ERotationType3D>(s.nRotation);
    // Needs both the noise type and the rotation set above. With rotation 0, type 0 yields
    // transform 3 but type 2 yields 0, so an earlier call would work from the default type.
    cNoise.UpdateTransformType3D();
    cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(s.nFractalType);
    cNoise.m_nOctaves = s.nOctaves;
    // Derived from gain and octave count. Gain stays at its default 0.5, so a row with 3 octaves
    // stores 1 / (1 + 0.5 + 0.25) = 1 / 1.75.
    cNoise.UpdateFractalBounding();
    cNoise.m_eCellularDistance = static_cast<CGradientNoise::ECellularDistance>(s.nCellularDistance);
    cNoise.m_eCellularReturn = static_cast<CGradientNoise::ECellularReturn>(s.nCellularReturn);
    return cNoise;
}

// One row per noise type 0 to 5, all with fractal type 0. A sample is therefore a single kernel
// call, and the octave column has no influence on it.
const SNoiseSetup k_asKinds[] = {
    {"opensimplex2", 1337, 1.4f, 0, 0, 3, 0, 1, 1}, {"opensimplex2s", 99, 0.8f, 1, 0, 3, 0, 1, 1},
    {"cellular", 1337, 1.4f, 2, 0, 3, 0, 1, 1},     {"perlin", -17, 1.4f, 3, 0, 3, 0, 1, 1},
    {"valuecubic", 1337, 1.4f, 4, 0, 3, 0, 1, 1},   {"value", 1337, 1.4f, 5, 0, 3, 0, 1, 1},
};
} // namespace

TEST(NoiseTest, DefaultsAreTheSystemConfiguration)
{
    CGradientNoise cNoise;
    EXPECT_EQ(cNoise.m_nSeed, 1337);
    EXPECT_FLOAT_EQ(cNoise.m_fFrequency, 1.4f);
    EXPECT_EQ(cNoise.m_eNoiseType, 4);
    EXPECT_EQ(cNoise.m_eRotationType3D, 0);
    // Agrees with the rule for rotation 0 and noise type 4, so a default object can be sampled in
    // 3D without calling UpdateTransformType3D first.
    EXPECT_EQ(cNoise.m_eTransformType3D, 0);
    EXPECT_EQ(cNoise.m_eFractalType, 0);
    EXPECT_EQ(cNoise.m_nOctaves, 3);
    EXPECT_FLOAT_EQ(cNoise.m_fLacunarity, 2.0f);
    EXPECT_FLOAT_EQ(cNoise.m_fGain, 0.5f);
    EXPECT_FLOAT_EQ(cNoise.m_fWeightedStrength, 0.0f);
    EXPECT_FLOAT_EQ(cNoise.m_fPingPongStrength, 2.0f);
    // Already matches the default 3 octaves at gain 0.5, whose weights add up to 1 + 0.5 + 0.25 =
    // 1.75. No UpdateFractalBounding call is needed until one of the two changes.
    EXPECT_FLOAT_EQ(cNoise.m_fFractalBounding, 1 / 1.75f);
    EXPECT_EQ(cNoise.m_eCellularDistance, 1);
    EXPECT_EQ(cNoise.m_eCellularReturn, 1);
    EXPECT_FLOAT_EQ(cNoise.m_fCellularJitter, 1.0f);
    EXPECT_EQ(cNoise.m_eDomainWarpType, 0);
    EXPECT_EQ(cNoise.m_eWarpTransformType3D, 3);
    EXPECT_FLOAT_EQ(cNoise.m_fDomainWarpAmp, 1.0f);
    EXPECT_FLOAT_EQ(cNoise.m_fOutputScale, 0.9f);
    // Nineteen 32-bit fields and nothing else.
    EXPECT_EQ(sizeof(CGradientNoise), 19u * 4u);
}

// The bounding is the reciprocal of the summed octave weights, so that layered octaves stay within
// the range of a single one.
TEST(NoiseTest, FractalBoundingFollowsGainAndOctaves)
{
    struct SCase
    {
        float fGain;
        int32_t nOctaves;
        float fBounding;
    };
    // The weights are powers of the gain's magnitude: -0.5 with 2 octaves gives 1 / (1 + 0.5), the
    // same as +0.5. Gain 0.25 with 3 octaves sums 1 + 0.25 + 0.0625 = 1.3125. Zero octaves give 1,
    // as one octave does, and not a division by zero.
    const SCase aCases[] = {
        {0.5f, 3, 1 / 1.75f}, {0.5f, 2, 1 / 1.5f},     {0.5f, 1, 1.0f},  {0.5f, 0, 1.0f},
        {-0.5f, 2, 1 / 1.5f}, {0.25f, 3, 1 / 1.3125f}, {1.0f, 4, 0.25f},
    };
    for (const SCase& c : aCases)
    {
        CGradientNoise cNoise;
        cNoise.m_fGain = c.fGain;
        cNoise.m_nOctaves = c.nOctaves;
        // The bounding is a stored field, so writing gain or octaves alone leaves the old value in
        // place.
        cNoise.UpdateFractalBounding();
        EXPECT_FLOAT_EQ(cNoise.m_fFractalBounding, c.fBounding)
            << "gain " << c.fGain << " octaves " << c.nOctaves;
    }
}

// An explicit rotation (1 or 2) decides the transform whatever the noise type. With rotation 0 the
// type decides, and only the simplex types 0 and 1 get transform 3.
TEST(NoiseTest, TransformFollowsRotationAndType)
{
    // Rows: rotation 0, 1, 2; columns: noise types 0 to 5.
    const int32_t aanExpected[3][6] = {{3, 3, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}};
    for (int32_t nRotation = 0; nRotation < 3; nRotation++)
    {
        for (int32_t nType = 0; nType < 6; nType++)
        {
            CGradientNoise cNoise;
            cNoise.m_eRotationType3D = static_cast<CGradientNoise::ERotationType3D>(nRotation);
            cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(nType);
            // Without this call the field would keep its default 0, which happens to be right for
            // just the last four columns of the first row.
            cNoise.UpdateTransformType3D();
            EXPECT_EQ(cNoise.m_eTransformType3D, aanExpected[nRotation][nType])
                << "rotation " << nRotation << " type " << nType;
        }
    }
}

// Reference samples of the FastNoiseLite library with the same settings: a seed must give the same
// field as there. Samples are GetNoise2D(0.3, 0.7), GetNoise2D(-2.5, 10.25), GetNoise3D(0.3, 0.7, -1.1).
TEST(NoiseTest, SamplesMatchTheReferenceFields)
{
    struct SCase
    {
        SNoiseSetup s;
        float afExpected[3];
    };
    // The plain kinds come with variations: other cellular distance and return modes, the three
    // summing fractals 1 to 3, and rotations 1 and 2. Seeds and frequencies differ between rows
    // too, so a setting that is ignored shows up as a wrong number.
    const SCase aCases[] = {
        {{"default", 1337, 1.4f, 4, 0, 3, 0, 1, 1}, {-0.00444585737f, -0.0851520598f, -0.146943256f}},
        {{"generator", 777, 1.4f, 4, 0, 3, 0, 1, 1}, {0.192401007f, 0.00727316085f, -0.00425472064f}},
        {{"two-octave", 42, 1.304f, 4, 1, 2, 0, 1, 1}, {-0.0769037604f, 0.0477181524f, 0.260193139f}},
        {{"opensimplex2", 1337, 1.4f, 0, 0, 3, 0, 1, 1}, {0.649388254f, 0.556549489f, 0.0539870299f}},
        {{"opensimplex2s", 99, 0.8f, 1, 0, 3, 0, 1, 1}, {0.322772801f, -0.745172739f, 0.0945883319f}},
        {{"cellular", 1337, 1.4f, 2, 0, 3, 0, 1, 1}, {-0.883299112f, -0.841403484f, -0.895153403f}},
        {{"cellular-euclid-d2add", 5, 1.4f, 2, 0, 3, 0, 0, 3}, {-0.311446786f, -0.166856527f, -0.315994859f}},
        {{"cellular-cellvalue", 5, 1.4f, 2, 0, 3, 0, 1, 0}, {0.590583146f, 0.584027946f, -0.666774631f}},
        {{"perlin", -17, 1.4f, 3, 0, 3, 0, 1, 1}, {0.0662980303f, -0.569479764f, -0.153088734f}},
        {{"value", 1337, 1.4f, 5, 0, 3, 0, 1, 1}, {0.0213455502f, -0.124308594f, -0.336883664f}},
        {{"perlin-ridged", 3, 1.4f, 3, 2, 4, 0, 1, 1}, {0.673307478f, 0.0855335742f, 0.707342207f}},
        {{"perlin-pingpong", 3, 1.4f, 3, 3, 3, 0, 1, 1}, {-0.318315923f, -0.099957265f, -0.493561983f}},
        {{"perlin-fbm-xyrot", 8, 1.4f, 3, 1, 3, 1, 1, 1}, {0.245451033f, 0.0980736911f, 0.324449718f}},
        {{"value-xzrot", 8, 1.4f, 5, 0, 3, 2, 1, 1}, {-0.0274730027f, -0.107783228f, 0.337157845f}},
    };
    for (const SCase& c : aCases)
    {
        const CGradientNoise cNoise = MakeNoise(c.s);
        // EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place. Exact bits
        // are demanded separately in ThreeDimensionalSamplesKeepTheirBits.
        EXPECT_FLOAT_EQ(cNoise.GetNoise2D(0.3f, 0.7f), c.afExpected[0]) << c.s.pszName;
        EXPECT_FLOAT_EQ(cNoise.GetNoise2D(-2.5f, 10.25f), c.afExpected[1]) << c.s.pszName;
        EXPECT_FLOAT_EQ(cNoise.GetNoise3D(0.3f, 0.7f, -1.1f), c.afExpected[2]) << c.s.pszName;
    }
}

// Fills one array serially and one from an OpenMP loop, then compares them exactly. A sampler that
// kept mutable state between calls could give values that depend on the order of the calls.
TEST(NoiseTest, SameSettingsGiveSameValuesOnEveryThread)
{
    for (const SNoiseSetup& s : k_asKinds)
    {
        const CGradientNoise cNoise = MakeNoise(s);
        const int nCount = 4000;
        // Two slots per point: 2 * i holds the 2D sample and 2 * i + 1 the 3D one. Each iteration
        // writes its own slots only, so the parallel loop needs no lock.
        std::vector<float> vSerial(nCount * 2), vParallel(nCount * 2);
        for (int i = 0; i < nCount; i++)
        {
            // The path runs from x = -300 to about 392 and from y = 12 down to about -352, so
            // negative and positive coordinates are both covered.
            const float x = i * 0.173f - 300.0f, y = i * -0.091f + 12.0f, z = i * 0.057f;
            vSerial[i * 2] = cNoise.GetNoise2D(x, y);
            vSerial[i * 2 + 1] = cNoise.GetNoise3D(x, y, z);
        }
#pragma omp parallel for schedule(dynamic, 7)
        for (int i = 0; i < nCount; i++)
        {
            // These expressions have to stay the same as in the serial loop, because the
            // comparison below is exact and a differently rounded coordinate would count as a
            // failure.
            const float x = i * 0.173f - 300.0f, y = i * -0.091f + 12.0f, z = i * 0.057f;
            vParallel[i * 2] = cNoise.GetNoise2D(x, y);
            vParallel[i * 2 + 1] = cNoise.GetNoise3D(x, y, z);
        }
        // Vector comparison uses == on each float, so a NaN in either array would fail too, as NaN
        // is unequal to itself.
        EXPECT_EQ(vSerial, vParallel) << s.pszName;

        // A copy samples the same field; another seed a different one.
        const CGradientNoise cCopy = cNoise;
        CGradientNoise cOther = cNoise;
        cOther.m_nSeed = cNoise.m_nSeed + 1;
        int nDifferent = 0;
        for (int i = 0; i < 50; i++)
        {
            EXPECT_EQ(cCopy.GetNoise2D(i * 0.31f, i * 0.77f), cNoise.GetNoise2D(i * 0.31f, i * 0.77f));
            if (cOther.GetNoise2D(i * 0.31f, i * 0.77f) != cNoise.GetNoise2D(i * 0.31f, i * 0.77f))
                nDifferent++;
        }
        // Not all 50 points have to differ. At i = 0 the point is the origin, and Perlin noise is
        // zero at lattice points for any seed.
        EXPECT_GT(nDifferent, 40) << s.pszName;
    }
}

// Tracks the smallest and largest single-kernel sample over 20000 points. The limits catch a wrong
// normalisation factor, and the required spread catches a field that is nearly constant.
TEST(NoiseTest, SingleSamplesStayNearUnitRangeAndVary)
{
    for (const SNoiseSetup& s : k_asKinds)
    {
        const CGradientNoise cNoise = MakeNoise(s);
        // The starting values lie outside the expected range on the wrong side, so the first
        // sample replaces both the minimum and the maximum.
        float fMin2 = 10, fMax2 = -10, fMin3 = 10, fMax3 = -10;
        for (int i = 0; i < 20000; i++)
        {
            // x and y swing within 40 at different rates while y also drifts up by 0.01 per step
            // and z climbs from -100 to about 160, so the points keep reaching new cells.
            const float x = std::sin(i * 0.7f) * 40.0f, y = std::cos(i * 1.3f) * 40.0f + i * 0.01f,
                        z = i * 0.013f - 100.0f;
            const float f2 = cNoise.GetNoise2D(x, y), f3 = cNoise.GetNoise3D(x, y, z);
            fMin2 = std::min(fMin2, f2);
            fMax2 = std::max(fMax2, f2);
            fMin3 = std::min(fMin3, f3);
            fMax3 = std::max(fMax3, f3);
        }
        EXPECT_GE(fMin2, -1.0f) << s.pszName;
        EXPECT_LE(fMax2, 1.0f) << s.pszName;
        EXPECT_GE(fMin3, -1.0f) << s.pszName;
        EXPECT_LE(fMax3, 1.0f) << s.pszName;
        // The field really varies over a good part of the range.
        EXPECT_GT(fMax2 - fMin2, 0.5f) << s.pszName;
        EXPECT_GT(fMax3 - fMin3, 0.5f) << s.pszName;
    }
}

TEST(NoiseTest, ZeroOctavesGiveZeroForEveryFractal)
{
    // Types 1 to 3 are the fractals that sum octaves. Types 4 and 5 sample a single kernel and are
    // covered by the domain warp test.
    for (int32_t nFractal = 1; nFractal <= 3; nFractal++)
    {
        CGradientNoise cNoise;
        cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(nFractal);
        cNoise.m_nOctaves = 0;
        // With zero octaves the bounding becomes 1, so the zeros expected below come from an empty
        // sum and not from a zero factor.
        cNoise.UpdateFractalBounding();
        for (int i = 0; i < 20; i++)
        {
            const float x = i * 1.37f, y = i * -0.53f, z = i * 0.29f;
            EXPECT_EQ(cNoise.GetNoise2D(x, y), 0.0f);
            EXPECT_EQ(cNoise.GetNoise3D(x, y, z), 0.0f);
        }
        // Called directly, each fractal function runs whatever m_eFractalType says, so all three
        // are checked in every round.
        EXPECT_EQ(cNoise.FractalFbm2D(0.4f, 0.6f), 0.0f);
        EXPECT_EQ(cNoise.FractalRidged2D(0.4f, 0.6f), 0.0f);
        EXPECT_EQ(cNoise.FractalPingPong2D(0.4f, 0.6f), 0.0f);
        // A negative count has to behave like zero. The bounding is deliberately left as it was,
        // since no octave is added that could use it.
        cNoise.m_nOctaves = -2;
        EXPECT_EQ(cNoise.GetNoise2D(0.4f, 0.6f), 0.0f);
    }
}

// The samplers treat fractal types 4 and 5 like type 0. Both sides must then take the same path,
// hence the exact comparison.
TEST(NoiseTest, DomainWarpFractalsSampleLikeNoFractal)
{
    for (const SNoiseSetup& s : k_asKinds)
    {
        CGradientNoise cPlain = MakeNoise(s);
        for (int32_t nFractal : {4, 5})
        {
            CGradientNoise cWarp = cPlain;
            cWarp.m_eFractalType = static_cast<CGradientNoise::EFractalType>(nFractal);
            for (int i = 0; i < 20; i++)
            {
                const float x = i * 0.77f - 3, y = i * 0.19f, z = i * -0.41f;
                EXPECT_EQ(cWarp.GetNoise2D(x, y), cPlain.GetNoise2D(x, y)) << s.pszName;
                EXPECT_EQ(cWarp.GetNoise3D(x, y, z), cPlain.GetNoise3D(x, y, z)) << s.pszName;
            }
        }
    }
}

TEST(NoiseTest, UnknownNoiseTypeGivesZero)
{
    // Valid types run from 0 to 5, so these are the first value past the end, one far past it and
    // one below the start.
    for (int32_t nType : {6, 17, -1})
    {
        for (int32_t nFractal : {0, 1, 2})
        {
            CGradientNoise cNoise;
            cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(nType);
            cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(nFractal);
            // Ridged sums 1 - 2|n| per octave, so a zero kernel gives the bounded sum of ones.
            const float fExpected = nFractal == 2 ? 1.0f : 0.0f;
            // For the ridged case the three default octaves give (1 + 0.5 + 0.25) / 1.75 = 1. The
            // quotient is rounded, so the comparison allows for that.
            EXPECT_FLOAT_EQ(cNoise.GetNoise2D(0.3f, 0.9f), fExpected);
            EXPECT_FLOAT_EQ(cNoise.GetNoise3D(0.3f, 0.9f, 1.7f), fExpected);
        }
        CGradientNoise cNoise;
        cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(nType);
        // Calls the kernel selection directly, without frequency, skew or fractal, so the zero is
        // shown to come from there.
        EXPECT_EQ(cNoise.SingleNoise2D(5, 0.3f, 0.9f), 0.0f);
        EXPECT_EQ(cNoise.SingleNoise3D(5, 0.3f, 0.9f, 2.0f), 0.0f);
    }
}

// m_fOutputScale is only stored. If a sampler multiplied by it, the results would differ by a
// factor of 5 / 0.9 wherever the noise is not zero.
TEST(NoiseTest, OutputScaleIsNeverApplied)
{
    CGradientNoise cNoise;
    CGradientNoise cScaled = cNoise;
    cScaled.m_fOutputScale = 5.0f;
    for (int i = 0; i < 20; i++)
    {
        const float x = i * 0.37f, y = i * 0.11f, z = i * 0.83f;
        EXPECT_EQ(cScaled.GetNoise2D(x, y), cNoise.GetNoise2D(x, y));
        EXPECT_EQ(cScaled.GetNoise3D(x, y, z), cNoise.GetNoise3D(x, y, z));
    }
}

// Rebuilds by hand what GetNoise2D and GetNoise3D do before calling a kernel: multiply by the
// frequency first, then skew or rotate for the simplex types. The kernels themselves expect
// coordinates that are already prepared.
TEST(NoiseTest, EntryPointsScaleSkewAndTransformAsTheKernelsExpect)
{
    const float x = 0.83f, y = -2.21f, z = 3.4f;
    for (const SNoiseSetup& s : k_asKinds)
    {
        const CGradientNoise cNoise = MakeNoise(s);
        const float fx = x * cNoise.m_fFrequency, fy = y * cNoise.m_fFrequency, fz = z * cNoise.m_fFrequency;
        const bool bSimplex = s.nNoiseType == 0 || s.nNoiseType == 1;

        // 2D: only the simplex types skew by (sqrt(3) - 1) / 2.
        float sx = fx, sy = fy;
        if (bSimplex)
        {
            // For the first row fx = 1.162 and fy = -3.094, so t = -1.932 * 0.3660254 = -0.707 and
            // the skewed point is about (0.455, -3.801).
            const float t = (fx + fy) * 0.3660254f;
            sx += t;
            sy += t;
        }
        EXPECT_FLOAT_EQ(cNoise.GetNoise2D(x, y), cNoise.SingleNoise2D(cNoise.m_nSeed, sx, sy)) << s.pszName;

        // 3D: only the simplex types rotate (transform 3) by default.
        float rx = fx, ry = fy, rz = fz;
        if (bSimplex)
        {
            // Half a turn about the diagonal x = y = z, which keeps the sum of the coordinates. In
            // the first row (1.162, -3.094, 4.76) sums to 2.828, r is 1.885 and the result is
            // about (0.723, 4.979, -2.875).
            const float r = (fx + fy + fz) * (2.0f / 3.0f);
            rx = r - fx;
            ry = r - fy;
            rz = r - fz;
        }
        EXPECT_FLOAT_EQ(cNoise.GetNoise3D(x, y, z), cNoise.SingleNoise3D(cNoise.m_nSeed, rx, ry, rz))
            << s.pszName;
    }
}

TEST(NoiseTest, FractalSumsLayerOctavesWithRisingSeeds)
{
    CGradientNoise cNoise; // ValueCubic: no skew
    cNoise.m_nSeed = 321;
    cNoise.m_nOctaves = 2;
    cNoise.UpdateFractalBounding();
    const float x = 1.7f, y = -0.4f;
    const float fx = x * cNoise.m_fFrequency, fy = y * cNoise.m_fFrequency;
    const float n0 = cNoise.SingleNoise2D(321, fx, fy);
    // The next octave takes the next seed and coordinates multiplied by the default lacunarity of
    // 2.
    const float n1 = cNoise.SingleNoise2D(322, fx * 2, fy * 2);
    const float fBound = 1 / 1.5f;

    cNoise.m_eFractalType = CGradientNoise::FRACTAL_FBM;
    // The first octave weighs 1 / 1.5 and the second half of that, so the weights 2/3 and 1/3 add
    // up to one.
    EXPECT_FLOAT_EQ(cNoise.GetNoise2D(x, y), n0 * fBound + n1 * fBound * 0.5f);
    // The fractal functions take coordinates already multiplied by the frequency, unlike
    // GetNoise2D, which does it itself.
    EXPECT_FLOAT_EQ(cNoise.FractalFbm2D(fx, fy), cNoise.GetNoise2D(x, y));

    cNoise.m_eFractalType = CGradientNoise::FRACTAL_RIDGED;
    // 1 - 2|n| turns zero crossings into ridges: n = 0 gives 1, and n = 1 or n = -1 gives -1.
    const float fRidged = (1 - 2 * std::fabs(n0)) * fBound + (1 - 2 * std::fabs(n1)) * fBound * 0.5f;
    EXPECT_FLOAT_EQ(cNoise.GetNoise2D(x, y), fRidged);
    EXPECT_FLOAT_EQ(cNoise.FractalRidged2D(fx, fy), fRidged);

    // Ping-pong folds (n + 1) * strength into 0..1..0.
    auto Fold = [](float t)
    {
        // Removes whole periods of 2. For t = 3.2 the cast gives 1, t becomes 1.2 and the result
        // is 0.8. Truncation equals floor here because t is not negative for n of at least -1.
        t -= static_cast<int>(t * 0.5f) * 2;
        return t < 1 ? t : 2 - t;
    };
    cNoise.m_eFractalType = CGradientNoise::FRACTAL_PINGPONG;
    // The factor 2 inside Fold is the default ping-pong strength, and the one outside maps 0..1 to
    // -1..1. For n = 0.5, t = 3 folds to 1 and gives 1; for n = 0, t = 2 folds to 0 and gives -1.
    const float fPing =
        (Fold((n0 + 1) * 2) - 0.5f) * 2 * fBound + (Fold((n1 + 1) * 2) - 0.5f) * 2 * fBound * 0.5f;
    EXPECT_FLOAT_EQ(cNoise.GetNoise2D(x, y), fPing);
    EXPECT_FLOAT_EQ(cNoise.FractalPingPong2D(fx, fy), fPing);

    // The same in 3D.
    cNoise.m_eFractalType = CGradientNoise::FRACTAL_FBM;
    const float z = 0.9f, fz = z * cNoise.m_fFrequency;
    EXPECT_FLOAT_EQ(cNoise.GetNoise3D(x, y, z),
                    cNoise.SingleNoise3D(321, fx, fy, fz) * fBound +
                        cNoise.SingleNoise3D(322, fx * 2, fy * 2, fz * 2) * fBound * 0.5f);
}

// Twenty thousand 3D samples per kind, near the origin and far out, folded into one 64-bit
// fingerprint of their bits: a faster kernel must give exactly the values the reference one did.
TEST(NoiseTest, ThreeDimensionalSamplesKeepTheirBits)
{
    struct SCase
    {
        int32_t nNoiseType;
        int32_t nFractalType;
        uint64_t uiFingerprint;
    };
    // Fingerprints belong to their position as well as their settings, because the seed below is
    // computed from the row index. Reordering or inserting rows changes the expected values.
    const SCase aCases[] = {
        {4, 0, 0x2a0b2675b94a88aeull}, {4, 1, 0xacf7bcc01f8cbc35ull}, {4, 2, 0x2601ec7cca0735d6ull},
        {5, 1, 0x40becf2a2ac3297bull}, {3, 1, 0xd5d6aecf01563b18ull},
    };
    for (size_t k = 0; k < std::size(aCases); ++k)
    {
        const SCase& c = aCases[k];
        CGradientNoise cNoise;
        // Gives seeds 1337, 1354, 1371, 1388 and 1405 for the five rows.
        cNoise.m_nSeed = 1337 + 17 * static_cast<int32_t>(k);
        cNoise.m_fFrequency = 1.4f;
        cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(c.nNoiseType);
        cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(c.nFractalType);
        cNoise.m_nOctaves = 4;
        cNoise.UpdateTransformType3D();
        cNoise.UpdateFractalBounding();
        uint64_t uiHash = 1469598103934665603ull;
        // The generator restarts for each row and relies on unsigned 32-bit wraparound, so every
        // row samples the same points on every run.
        uint32_t uiState = 12345;
        for (int i = 0; i < 20000; ++i)
        {
            float afPoint[3];
            for (float& f : afPoint)
            {
                uiState = uiState * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly, and dividing by 2 to the power of 24
                // gives 0 to just below 1. The first 10000 points then lie within 10 of the
                // origin, the rest within 100000.
                f = (static_cast<float>(uiState >> 8) / 16777216.0f - 0.5f) * (i < 10000 ? 20.0f : 2.0e5f);
            }
            const float fValue = cNoise.GetNoise3D(afPoint[0], afPoint[1], afPoint[2]);
            uint32_t uiBits = 0;
            // Copies the bit pattern without breaking aliasing rules. Hashing bits also tells -0.0
            // from 0.0, which == would not.
            std::memcpy(&uiBits, &fValue, sizeof(uiBits));
            // Multiplying after each xor makes the result depend on the order of the samples, so
            // two swapped values are noticed too.
            uiHash = (uiHash ^ uiBits) * 1099511628211ull;
        }
        EXPECT_EQ(uiHash, c.uiFingerprint) << "noise " << c.nNoiseType << ", fractal " << c.nFractalType;
    }
}

// Many points at once give every point's own sample bit for bit, for the lane path (cubic value noise
// without a transform, alone or summed) and for the settings it hands to the point-by-point sampler:
// in-range points, exact integers (negative ones floor one below), coordinates past the lattice range,
// NaN and infinities, and counts that do not fill the last group of lanes.
TEST(NoiseTest, ManyPointsAtOnceMatchEachPointAlone)
{
    struct SCase
    {
        int32_t nNoiseType;
        int32_t nFractalType;
        int32_t nOctaves;
        int32_t nRotation;
        float fWeightedStrength;
    };
    // The last three rows leave the cubic kernel without a transform: rotation 1 sets a transform,
    // and types 5 and 0 are other kernels. Zero octaves and fractal type 4, which samples like
    // none, are included for the cubic kernel.
    const SCase aCases[] = {
        {4, 0, 3, 0, 0.0f}, {4, 1, 2, 0, 0.0f}, {4, 1, 5, 0, 0.6f}, {4, 1, 0, 0, 0.0f}, {4, 4, 3, 0, 0.0f},
        {4, 2, 3, 0, 0.0f}, {4, 3, 3, 0, 0.0f}, {4, 1, 2, 1, 0.0f}, {5, 1, 2, 0, 0.0f}, {0, 1, 2, 0, 0.0f},
    };
    std::vector<float> vX, vY, vZ;
    uint32_t uiState = 777;
    for (int i = 0; i < 4003; ++i)
    {
        float afPoint[3];
        for (float& f : afPoint)
        {
            uiState = uiState * 1664525u + 1013904223u;
            // Three bands: 2000 points within 10 of the origin, 1500 within 100000 and 503 within
            // 2e9. Multiplied by the frequency 1.304, the outermost reach 2.6e9, more than a
            // 32-bit integer holds.
            const float fRange = i < 2000 ? 20.0f : (i < 3500 ? 2.0e5f : 4.0e9f);
            f = (static_cast<float>(uiState >> 8) / 16777216.0f - 0.5f) * fRange;
        }
        if (i % 7 == 0)
            afPoint[i % 3] = std::floor(afPoint[i % 3]);
        vX.push_back(afPoint[0]);
        vY.push_back(afPoint[1]);
        vZ.push_back(afPoint[2]);
    }
    const float afOdd[] = {NAN, INFINITY, -INFINITY, -3.0f, -0.0f, 1.0e9f, -1.0e9f, 3.0e9f};
    // Spreads the odd values over points 10 to 17, cycling through x, y and z: NaN goes to x of
    // point 10, infinity to y of point 11. Their neighbours stay ordinary, and only the count of
    // 4003 reaches them.
    for (size_t k = 0; k < std::size(afOdd); ++k)
        (k % 3 == 0 ? vX : (k % 3 == 1 ? vY : vZ))[10 + k] = afOdd[k];

    for (const SCase& c : aCases)
    {
        CGradientNoise cNoise;
        cNoise.m_nSeed = 4321;
        cNoise.m_fFrequency = 1.304f;
        cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(c.nNoiseType);
        cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(c.nFractalType);
        cNoise.m_eRotationType3D = static_cast<CGradientNoise::ERotationType3D>(c.nRotation);
        cNoise.m_nOctaves = c.nOctaves;
        cNoise.m_fWeightedStrength = c.fWeightedStrength;
        cNoise.UpdateTransformType3D();
        cNoise.UpdateFractalBounding();
        for (const int32_t nCount : {0, 1, 7, 8, 9, 4003})
        {
            // The extra element is a guard behind the last result. The fill value also exposes a
            // result that was never written, since it would differ from the point's own sample.
            std::vector<float> vOut(static_cast<size_t>(nCount) + 1, 12345.0f);
            cNoise.GetNoise3D(vX.data(), vY.data(), vZ.data(), vOut.data(), nCount);
            int nDiffering = 0;
            for (int32_t i = 0; i < nCount; ++i)
            {
                const float fAlone = cNoise.GetNoise3D(vX[i], vY[i], vZ[i]);
                // Comparing bytes lets a NaN match the same NaN and separates -0.0 from 0.0.
                // Differences are counted so that a broken path prints one message and not
                // thousands.
                nDiffering += std::memcmp(&fAlone, &vOut[static_cast<size_t>(i)], sizeof(float)) != 0 ? 1 : 0;
            }
            EXPECT_EQ(nDiffering, 0) << "noise " << c.nNoiseType << ", fractal " << c.nFractalType << ", octaves "
                                     << c.nOctaves << ", rotation " << c.nRotation << ", count " << nCount;
            EXPECT_EQ(vOut.back(), 12345.0f) << "written past the count " << nCount;
        }
    }
}
