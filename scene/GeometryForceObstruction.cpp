// Geometry forces: the obstruction solver. One growth step of a node that meets an obstructing surface
// looks ahead, is deflected away from every surface of the node's super-scene, may follow the nearest
// surface with a noisy heading and bounce off it, has its end point pushed out of the surface, and
// reports whether it was obstructed, bent too far, or gave up.

#include "scene/GeometryForce.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fRadToDeg = 57.29578f;
// Upper bound for the iteration count whatever the settings ask for, and the default when a force
// has no such property.
constexpr int32_t c_nMaxDeflectionIterations = 30;
// Limits how many surfaces lying behind one another a single iteration can gather.
constexpr int32_t c_nMaxCastsPerIteration = 10;

EyeVec3 Unit(const EyeVec3& v)
{
    return v.Normalized();
}

// Degrees between two vectors; 0 when either is zero.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos yields NaN; the two tests
    // below catch both ends.
    const float q = a.Dot(b) / fLengths;
    if (q >= 1.0f)
        return 0.0f;
    if (q <= -1.0f)
        return 180.0f;
    return std::acos(q) * c_fRadToDeg;
}

// The direction of a step of length L from vPosition that ends on the plane with normal n through
// vPlanePoint, heading for the projection of vToward onto that plane.
EyeVec3 StepAlongPlane(const EyeVec3& vPosition, const EyeVec3& n, const EyeVec3& vPlanePoint,
                       const EyeVec3& vToward, float L)
{
    // P is the foot of the perpendicular from the position onto the plane, Q the same for the
    // target. The step's end is looked for on the line from P to Q.
    const EyeVec3 P = vPosition - n * (vPosition - vPlanePoint).Dot(n);
    const EyeVec3 Q = vToward - n * (vToward - vPlanePoint).Dot(n);
    const EyeVec3 t = Unit(Q - P);
    // Pythagoras: a step of 5 from 3 above the plane ends 4 along it from P. If the plane is
    // farther away than the step, the difference is negative; fabs keeps the root real, and the
    // result is then just a direction leaning towards the plane.
    const float s = std::sqrt(std::fabs(L * L - (vPosition - P).LengthSquared()));
    return Unit(P + t * s - vPosition);
}

// The four cyclic octave tables (5, 10, 20 and 40 values) summed at o in [0, 1).
float OctaveNoise(const float afTables[c_nOctaveNoiseTableSize], float o)
{
    static const int c_anSizes[4] = {5, 10, 20, 40};
    // Each offset is the sum of the sizes before it, so the four tables lie end to end in 75
    // values.
    static const int c_anOffsets[4] = {0, 5, 15, 35};
    float fSum = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const int m = c_anSizes[k];
        const float* t = afTables + c_anOffsets[k];
        // Linear blend between neighbours, with the last value leading back to the first: o = 0.95
        // in the table of 5 gives x = 4.75, so three quarters of the way from t[4] to t[0]. The
        // noise thus has no jump where o wraps.
        const float x = o * static_cast<float>(m);
        int i = EyeTruncToInt(x);
        if (i >= m || i < 0)
            i = 0;
        int j = i + 1;
        if (j >= m)
            j = 0;
        fSum += t[i] + (t[j] - t[i]) * (x - static_cast<float>(i));
    }
    return fSum;
}

// v turned about the unit axis n by the angle (right-handed).
EyeVec3 RotateAbout(const EyeVec3& v, const EyeVec3& n, float fDegrees)
{
    const float a = fDegrees / c_fRadToDeg;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // Rodrigues' rotation formula; it holds only for an n of length 1.
    return v * c + n.Cross(v) * s + n * (n.Dot(v) * (1.0f - c));
}
} // namespace

// Tells whether any listed force has a scene with geometry in it. Solve needs this because a
// closest-point query that finds nothing looks the same for "far enough away" and "no surface at
// all".
bool CGeometryForce::HasSurface(const SBranchSolverSettings& rContext) const
{
    for (CForceObject* pListed : rContext.m_vObstructionForces)
    {
        const CGeometryForce* pForce = dynamic_cast<const CGeometryForce*>(pListed);
        if (pForce != nullptr && pForce->GetForceScene() != nullptr &&
            (pForce->GetMeshGeometryId() != -1 || pForce->GetSceneGeometryCount() > 0))
            return true;
    }
    return false;
}

// Entry for a generator with its own solver settings: the step is tested against all scenes of the
// super-scene, not just this force's. The settings go on by reference, so the kept flag and the
// bounce values that Solve writes reach the caller. Negative radii count as 0.
int32_t CGeometryForce::SolveObstruction(const EyeVec3& vEntryDirection, const EyeVec3& vPosition,
                                         EyeVec3& rvDirection, float fStep, float fRadius, float fRadiusNext,
                                         float, SBranchSolverSettings& rSettings, bool& rbHit,
                                         bool& rbTooBent, EyeVec3* pHitPoint)
{
    if (!m_bGeneratorSource && m_nMeshGeometryId == -1)
        return 0;
    if (!rSettings.m_pSuperScene || rSettings.m_pSuperScene->m_vScenes.empty())
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL] Superscene not initialized for obstruction.\n");
        return 0;
    }
    return Solve(rSettings.m_pSuperScene->m_vScenes, vEntryDirection, vPosition, rvDirection, fStep,
                 std::max(fRadius, 0.0f), std::max(fRadiusNext, 0.0f), rSettings, rbHit, rbTooBent,
                 pHitPoint);
}

// Solves against this force alone, with limits read from its own properties. The context is local,
// so its kept flag is lost, as is the too-bent flag; the caller sees the return value, rbHit and
// the new direction.
int32_t CGeometryForce::SolveAlone(const EyeVec3& vEntryDirection, const EyeVec3& vPosition,
                                   EyeVec3& rvDirection, float fStep, float fRadius, float fRadiusNext,
                                   bool& rbHit)
{
    if ((!m_bGeneratorSource && m_nMeshGeometryId == -1) || m_pForceScene == nullptr)
        return 0;
    SBranchSolverSettings sContext;
    EyeProperty* pIterations = FindProperty("Mesh:Max iterations");
    EyeProperty* pAngle = FindProperty("Mesh:Max angle");
    EyeProperty* pGiveUp = FindProperty("Mesh:Give up action");
    sContext.m_nMaxIterations = pIterations != nullptr ? pIterations->GetInt() : c_nMaxDeflectionIterations;
    // The property is a fraction of a half turn: 0.5 means 90 degrees.
    sContext.m_fDeflectionLimit = (pAngle != nullptr ? static_cast<float>(pAngle->GetReal()) : 0.5f) * 180.0f;
    sContext.m_nGiveUpAction = pGiveUp != nullptr ? pGiveUp->GetInt() : SBranchSolverSettings::c_nGiveUpKeep;
    sContext.m_fToleranceFactor = 0.9f;
    // Zero strength skips the whole follow and bounce block in Solve, so this context needs no
    // noise tables or random streams.
    sContext.m_fFollowStrength = 0.0f;
    sContext.m_nLookAhead = 0;
    sContext.m_bTopLevel = true;
    sContext.m_bSkipBackfaces = false;
    // Closest-point queries go through this list, so with one entry they see this force's surface
    // and no other.
    sContext.m_vObstructionForces.assign(1, this);
    bool bTooBent = false;
    return Solve({m_pForceScene}, vEntryDirection, vPosition, rvDirection, fStep, std::max(fRadius, 0.0f),
                 std::max(fRadiusNext, 0.0f), sContext, rbHit, bTooBent, nullptr);
}

// Returns 0 for a free step, 1 for one that was bent successfully or met something while looking
// ahead, and otherwise the give-up action. rvDirection is both input and output and stays changed
// even when the solver gives up. vReference is not altered; bending is measured against it.
int32_t CGeometryForce::Solve(const std::vector<RTCSceneTy*>& vScenes, const EyeVec3& vReference,
                              const EyeVec3& vPosition, EyeVec3& rvDirection, float L, float fStartRadius,
                              float fEndRadius, SBranchSolverSettings& rContext, bool& rbObstructed,
                              bool& rbTooBent, EyeVec3* pDebugPoint)
{
    int32_t nResult = 0;
    const bool bFrontOnly = rContext.m_bSkipBackfaces;
    const int32_t nGiveUp = rContext.m_nGiveUpAction;
    const float fLimit = rContext.m_fDeflectionLimit;
    const float fTolerance = rContext.m_fToleranceFactor;
    bool bDebugWritten = false;
    // Keeps just the first point found, and ignores the look-ahead calls.
    auto Debug = [&](const EyeVec3& v)
    {
        if (rContext.m_bTopLevel && pDebugPoint != nullptr && !bDebugWritten)
        {
            *pDebugPoint = v;
            bDebugWritten = true;
        }
    };
    // Each place that fails the step goes through here, so that the kept flag and the returned
    // action agree.
    auto GiveUp = [&]()
    {
        if (nGiveUp == SBranchSolverSettings::c_nGiveUpKeep)
            rContext.m_bKept = true;
        return nGiveUp;
    };

    // Look ahead: solve longer steps first and lean on what they found, the farthest the least.
    if (rContext.m_bTopLevel)
    {
        const int32_t f = rContext.m_nLookAhead;
        // With f = 2 the first pass solves a step of 3L and blends it in by 1/3, the second one of
        // 2L by 1/2. The nearest comes last and so has the final and strongest say.
        for (int32_t n = f; n >= 1; --n)
        {
            SBranchSolverSettings sCopy = rContext;
            // Clearing the flag in the copy stops the recursion after one level, and also switches
            // off the push-out and the debug point for the longer steps.
            sCopy.m_bTopLevel = false;
            EyeVec3 d = rvDirection;
            bool bLocalTooBent = false;
            if (Solve(vScenes, vReference, vPosition, d, static_cast<float>(n + 1) * L, fStartRadius,
                      fEndRadius, sCopy, rbObstructed, bLocalTooBent, nullptr) != 0)
                nResult = 1;
            const float w = 1.0f - static_cast<float>(n) / static_cast<float>(f + 1);
            rvDirection = Unit(rvDirection + (d - rvDirection) * w);
        }
    }

    // Iterative deflection away from every surface the step meets.
    const int32_t I = std::min(rContext.m_nMaxIterations, c_nMaxDeflectionIterations);
    bool bDeflected = false;
    bool bBackFacesOnly = false;
    bool bFrontHit = false;
    int32_t nTotalHits = 0;
    if (I > 1)
    {
        for (int32_t k = 1; k < I; ++k)
        {
            int32_t nPreviousPrimitive = -1;
            int32_t nPreviousGeometry = -1;
            int32_t j = 0;
            EyeVec3 vCandidates;
            EyeVec3 vNormals;
            // Every iteration casts the current direction from the start of the step.
            EyeVec3 o = vPosition;
            for (int nCast = 0; nCast < c_nMaxCastsPerIteration; ++nCast)
            {
                EyeVec3 h;
                EyeVec3 n;
                int32_t nGeometry = -1;
                int32_t nPrimitive = -1;
                if (!CastScenes(vScenes, o, rvDirection, &h, &n, nullptr, nullptr, nullptr, &nGeometry,
                                &nPrimitive, bFrontOnly))
                    break;
                // Starts the next cast slightly behind this hit, by a hundredth of the step, so
                // that the ray gets through to the surface behind it.
                o = h + rvDirection * (L * 0.01f);
                // The same triangle met twice means the ray isn't getting away from it; going on
                // would count its normal again.
                if (nPrimitive == nPreviousPrimitive && nGeometry == nPreviousGeometry && !bBackFacesOnly)
                    break;
                nPreviousPrimitive = nPrimitive;
                nPreviousGeometry = nGeometry;
                // The surface lies beyond this step.
                if (!((vPosition - h).Length() < fEndRadius * fTolerance + L))
                    break;
                Debug(h);
                if (rvDirection.Dot(n) >= 0.0f)
                {
                    if (bFrontOnly)
                    {
                        bBackFacesOnly = true;
                        continue;
                    }
                    // Turns the normal to the side the node is on, so that the offset and the push
                    // go back towards the node when it meets a surface from behind.
                    n = -n;
                }
                else
                    bFrontHit = true;
                // The plane is lifted off the surface by the start radius, so the step aims to end
                // that far from it rather than on it.
                vCandidates += StepAlongPlane(vPosition, n, h + n * fStartRadius, h, L);
                vNormals += n;
                ++j;
            }
            // Nothing within reach in the current direction: the deflection has settled.
            if (j == 0)
                break;
            const float fCount = static_cast<float>(j);
            const EyeVec3 c = Unit(vCandidates / fCount);
            const EyeVec3 m = Unit(vNormals / fCount);
            // Later iterations lean more and more on the surface normal.
            const float g = static_cast<float>(k - 1) / static_cast<float>(I);
            rvDirection = Unit(c + (m - c) * g);
            // Reversal turns an angle a into 180 - a. With a limit of 90, a direction 120 degrees
            // off comes back at 60. With a limit of 60, one at 100 becomes 80 and is still too
            // far, which the tests at the end deal with.
            if (AngleBetween(vReference, rvDirection) > fLimit)
                rvDirection = -rvDirection;
            bDeflected = true;
            nTotalHits += j;
        }
        if (bBackFacesOnly && !bFrontHit)
        {
            rbObstructed = false;
            return nResult;
        }
    }

    // Follow the nearest surface, with a noisy heading, and perhaps bounce off it.
    EyeVec3 E = vPosition + rvDirection * L;
    bool bSkipPushOut = false;
    // The radius must be above zero because the weight below divides by it.
    if (rContext.m_fFollowStrength > 0.0f && fStartRadius > 0.0f)
    {
        EyeVec3 c;
        // No surface anywhere near means there is nothing to be pushed out of, so that stage is
        // skipped as well.
        if (!FindClosestPoint(E, c, &rContext, FLT_MAX))
            bSkipPushOut = true;
        else
        {
            const float x = std::min(((E - c).Length() - fStartRadius) / (fStartRadius * 0.5f), 1.0f);
            // The pull is full up to one start radius from the surface and gone at one and a half:
            // at 1.25 radii x = 0.5 and w = 0.25. The square makes it fade quickly.
            const float w = (1.0f - std::max(x, 0.0f)) * (1.0f - std::max(x, 0.0f));
            EyeVec3 nf;
            EyeVec3 vBinormal;
            // The closest-point query returns no frame, so a ray towards that point fetches the
            // normal and the second attribute, used as heading. Back faces are accepted, as the
            // end point may lie on either side.
            if (CastScenes(vScenes, E, Unit(c - E), nullptr, &nf, nullptr, &vBinormal, nullptr, nullptr,
                           nullptr, false))
            {
                float o = rContext.m_fT * rContext.m_fFollowNoiseTurbulence * rContext.m_fNoiseTurbulenceAt;
                // Keeps the fractional part, which OctaveNoise requires; floor also handles
                // negative values, so -0.2 becomes 0.8.
                o -= std::floor(o);
                const float fNoise = OctaveNoise(rContext.m_aafNoiseTables[0], o);
                const float fAngle = rContext.m_fFollowAngle +
                                     fNoise * rContext.m_fNoiseAmountAt * rContext.m_fFollowNoiseAmount;
                if (fAngle != 0.0f)
                    vBinormal = RotateAbout(vBinormal, nf, fAngle);
                rvDirection = Unit(rvDirection + vBinormal * (rContext.m_fFollowStrength * w));
                // The end point has to follow the new direction, since the push-out below starts
                // from it.
                E = vPosition + rvDirection * L;
            }
            // A new bounce can start only once the last one is used up, and very close to the
            // surface: w > 0.9 means within about 1.03 start radii.
            if (rContext.m_fBounceChance > 0.0f && rContext.m_fBounceAmount <= 0.0f && w > 0.9f)
            {
                SRandomStream& rStream = rContext.m_auiNoiseStreams[1];
                float fAmount = 0.0f;
                if (NextRandom(rStream) < rContext.m_fChanceAt * rContext.m_fBounceChance)
                {
                    // The second number is drawn only when the first one allows a bounce. Changing
                    // the number or order of draws changes what later steps get from this stream.
                    const float r = NextRandom(rStream);
                    const float fStrength = rContext.m_fBounceStrength;
                    // The strength lies between lo and the full value: strength 2 with variation
                    // 0.25 gives 1.5 to 2.
                    const float lo = fStrength - fStrength * rContext.m_fBounceVariation;
                    fAmount = std::max(lo + (fStrength - lo) * r, 0.0f) * rContext.m_fStrengthAt;
                }
                rContext.m_fBounceAmount = fAmount;
                rContext.m_fBounceRecoveryStep =
                    fAmount * rContext.m_fBounceRecovery * rContext.m_fRecoveryAt * 0.05f;
            }
        }
    }

    // Push the end point out of the surface.
    bool bClear = nTotalHits == 0 || fStartRadius < L * 0.1f;
    if (rContext.m_bTopLevel && !bSkipPushOut)
    {
        // Only surface points closer than the clearance matter, so the query looks no farther; none
        // there means the end point is clear (when there is a surface at all).
        const float fClearance = fEndRadius * fTolerance;
        const bool bHasSurface = HasSurface(rContext);
        EyeVec3 c;
        for (int32_t nPush = 0; nPush < I && bHasSurface; ++nPush)
        {
            // Tested again after each push, because moving away from one surface can bring the end
            // point close to another. If the pushes run out, bClear keeps its earlier value.
            if (!FindClosestPoint(E, c, &rContext, fClearance) || !((E - c).Length() < fClearance))
            {
                bClear = true;
                break;
            }
            Debug(c);
            bDeflected = true;
            // Points from the surface to the end point, whichever side that is on, so no face
            // normal is needed.
            const EyeVec3 v = Unit(E - c);
            rvDirection = StepAlongPlane(vPosition, v, c + v * fStartRadius, c, L);
            E = vPosition + rvDirection * L;
        }
    }

    // The outcome.
    if (!bDeflected && bClear)
    {
        // Unobstructed (or what the look-ahead found).
    }
    else if (!rContext.m_bTopLevel)
        nResult = 1;
    else if (bClear)
    {
        if (AngleBetween(vReference, rvDirection) > fLimit)
        {
            rbTooBent = true;
            nResult = GiveUp();
            // Actions above 1 end the solve at once, without the checks below.
            if (nResult > 1)
                return nResult;
        }
        else
            nResult = 1;
    }
    else
    {
        nResult = GiveUp();
        if (nResult > 1)
            return nResult;
    }

    // Final check: the solved step must not run into a surface, nor bend beyond the limit.
    EyeVec3 h;
    // Made for unobstructed steps too, as averaging several surfaces or blending in the look-ahead
    // can turn the step into something not yet tested.
    if (CastScenes(vScenes, vPosition, rvDirection, &h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   bFrontOnly) &&
        (h - vPosition).Length() < L)
        nResult = GiveUp();
    if (AngleBetween(vReference, rvDirection) > fLimit)
    {
        rbTooBent = true;
        nResult = GiveUp();
    }
    // Set for result 1 only; it is not cleared here, so a value from a look-ahead call remains.
    if (nResult == 1)
        rbObstructed = true;
    return nResult;
}
