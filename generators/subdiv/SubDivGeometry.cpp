/*
 * Builds the quad cage of a branch in steps that feed each other: a spine of points and frames,
 * ring samples taken from it, ring vertices, and then faces with an optional attachment band and
 * an end cap. SSubDivRings and SSubDivCage carry the state from step to step, so the steps have to
 * run in that order. A child branch claims faces of its parent's cage, either on the side or at
 * the end cap, and gives them back by number. A build counter in the cage tells whether those
 * numbers still mean the same faces. Random draws come from seeded streams, so the order and count
 * of draws are part of a branch's shape.
 */
#include "generators/subdiv/SubDivGeometry.h"

#include "eye/EyeBezierSpline.h"
#include "eye/PolylineFit.h"
#include "eye/RandomTable.h"
#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fTwoPi = 2.0f * c_fPi;
constexpr float c_fDegrees = 180.0f / c_fPi;
constexpr float c_fRadians = c_fPi / 180.0f;
// Bounds on counts read from property values: a damaged or absurd value must not ask for millions of
// points (the property ranges stay far below them).
constexpr int32_t c_nMostSpinePoints = 65536;
constexpr int32_t c_nMostRingSamples = 65536;
// The bound is even, so rounding an odd radial count up after the clamp cannot pass it: 1023
// becomes 1024 and 1024 stays.
constexpr int32_t c_nMostRadial = 1024;
// FlareSum walks the whole flare list for every cage vertex, so this count multiplies the cost of
// the cage as well as its memory.
constexpr int32_t c_nMostFlares = 1024;
constexpr int32_t c_nMostCapRings = 256;
// The smallest ring radius, as a share of the start radius.
constexpr float c_fLeastRingShare = 0.01f;

bool IsFinite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const EyeMatrix3& m)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The angle between two directions in degrees: 0 when either has no length or the cosine is 1 or
// more, 180 when it is -1 or less.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (!(fLengths > 0.0f))
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can put the cosine of parallel directions slightly above 1, where acos has no
    // answer. The negated test also sends a NaN cosine to 0.
    if (!(c < 1.0f))
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fDegrees;
}

// v turned about the unit axis by the angle (radians).
EyeVec3 RotateAbout(const EyeVec3& v, const EyeVec3& vAxis, float fRadians)
{
    const float c = std::cos(fRadians);
    const float s = std::sin(fRadians);
    // Rodrigues' rotation formula; it holds for an axis of length 1. Turning (1, 0, 0) by 90
    // degrees about (0, 0, 1) leaves the cross product (0, 1, 0) times 1 and drops the two cosine
    // terms to (0, 1, 0).
    return v * c + vAxis.Cross(v) * s + vAxis * (vAxis.Dot(v) * (1.0f - c));
}

// Turns every row of the frame about the common normal of vFrom and vTo so that vFrom comes onto vTo,
// when they differ by more than fThreshold degrees; then orthonormalises. Opposite directions turn
// about the frame's first row.
void TurnFrame(EyeMatrix3& M, const EyeVec3& vFrom, const EyeVec3& vTo, float fThreshold)
{
    const float fAngle = AngleBetween(vFrom, vTo);
    if (!(fAngle > fThreshold))
        return;
    EyeVec3 vAxis = vFrom.Cross(vTo);
    // A zero normal at this point means opposite directions, because parallel ones gave an angle
    // of 0 and have returned above. Any axis across the direction would serve for the half turn;
    // the first row is used so the outcome is repeatable.
    if (vAxis.Normalize() == 0.0f)
    {
        vAxis = M.GetRow(0);
        if (vAxis.Normalize() == 0.0f)
            return;
    }
    for (int r = 0; r < 3; ++r)
        M.SetRow(r, RotateAbout(M.GetRow(r), vAxis, fAngle * c_fRadians));
    // The spine walks turn the same frame again and again, so the rounding of each turn is removed
    // here before it can build up into skewed or scaled axes.
    M.Orthonormalize();
}

// Maps a draw of 0 to 1 onto -1 to 1. It advances the stream, so adding, dropping or reordering
// calls changes every value drawn after them.
float Signed(SRandomStream& stream)
{
    return 2.0f * NextRandom(stream) - 1.0f;
}

EyeVec3 Lerp(const EyeVec3& a, const EyeVec3& b, float t)
{
    return a + (b - a) * t;
}

// The flare set's raw value (before the contribution profile) at a ring angle (radians), a distance
// along the branch and its fraction.
float FlareSum(const std::vector<SSpineFlare>& vFlares, const SSubDivFlareInput& rIn, float fAngle,
               float fDistance, float t)
{
    float fSum = 0.0f;
    // The twist counts whole turns over the branch: a twist of 0.5 looks up the flares half a turn
    // further round at the tip (t = 1) and a quarter turn at the middle.
    const float a = fAngle + rIn.m_fTwist * t * c_fTwoPi;
    for (const SSpineFlare& rFlare : vFlares)
    {
        // Brings the difference into half a turn either way, so a flare close to angle 0 also
        // reaches the columns just before a full turn. For a = 6.2 and a centre of 0.1 the
        // difference 6.1 becomes -0.18, a distance of 0.18 instead of 6.1.
        float d = std::fmod(a - rFlare.m_fCentre, c_fTwoPi);
        if (d > c_fPi)
            d -= c_fTwoPi;
        else if (d < -c_fPi)
            d += c_fTwoPi;
        d = std::fabs(d);
        // The width is the reach to one side of the centre, so a flare spans twice its width. The
        // height test keeps the division below from dividing by zero.
        if (!(rFlare.m_fWidth > d) || rFlare.m_fHeight == 0.0f)
            continue;
        // Fades the flare in a straight line from full at the start of the branch to nothing at
        // the flare's height; beyond that height the flare is skipped.
        const float q = 1.0f - fDistance / rFlare.m_fHeight;
        if (!(q > 0.0f))
            continue;
        const float fAcross = d / rFlare.m_fWidth;
        // With both profiles at 1 and no pinch, a point halfway across and halfway up a flare of
        // length 2 gets (1 - 0.5) * 2 * 0.5 = 0.5. The pinch is taken off inside the flare's
        // width, so near the edge the term can turn negative and pull the surface in.
        fSum += ((1.0f - fAcross) * rIn.m_sLength.At(fAcross) - rIn.m_fPinch) * rFlare.m_fLength *
                rIn.m_sHeight.At(std::clamp(fDistance / rFlare.m_fHeight, 0.0f, 1.0f)) * q;
    }
    return fSum;
}

// Fills the flare list from the seed. The draws are taken in a fixed order: the start angle, one
// weight for each flare, then width, height and length flare by flare. A change to that order
// gives existing seeds other flares.
void GenerateFlares(const SSubDivFlareInput& rIn, float fSizeScalar, std::vector<SSpineFlare>& vFlares)
{
    vFlares.clear();
    const int32_t c = std::min(rIn.m_nNumber, c_nMostFlares);
    if (c <= 0)
        return;
    SRandomStream stream = 0;
    ReduceSeed(stream, rIn.m_uiSeed);
    const float fStart = NextRandom(stream) * c_fTwoPi;
    std::vector<float> vWeights(static_cast<size_t>(c));
    for (float& w : vWeights)
        w = 0.1f + 0.9f * NextRandom(stream);
    vFlares.resize(static_cast<size_t>(c));
    for (SSpineFlare& rFlare : vFlares)
    {
        // A width of 0.5 makes neighbouring flares just meet when they are evenly spaced: with 4
        // flares it reaches 0.5 * 360 / 4 = 45 degrees to each side, which is 90 degrees for each
        // flare.
        rFlare.m_fWidth = (rIn.m_fWidth + rIn.m_fWidthOffset + Signed(stream) * rIn.m_fWidthVariance) *
                          c_fTwoPi / static_cast<float>(c);
        // A large variance may draw a height below zero. It is held at 0, which FlareSum skips.
        rFlare.m_fHeight = std::max(0.0f, rIn.m_fNodeHeight * fSizeScalar + rIn.m_fHeight * fSizeScalar +
                                              Signed(stream) * rIn.m_fHeightVariance * fSizeScalar);
        rFlare.m_fLength = rIn.m_fNodeLength + rIn.m_fLength + Signed(stream) * rIn.m_fLengthVariance;
    }
    // Sorted weights rise with j just as the even places j / c do, so the blend below keeps the
    // flares in order round the branch.
    std::sort(vWeights.begin(), vWeights.end());
    for (int32_t j = 0; j < c; ++j)
    {
        const float w = vWeights[static_cast<size_t>(j)];
        // A balance of 1 gives even spacing and 0 gives the random weights. For 4 flares, j = 1, a
        // weight of 0.4 and a balance of 0.5 the place is 0.5 * (0.25 - 0.4) + 0.4 = 0.325 of a
        // turn, or 117 degrees past the random start.
        float fAngle =
            (rIn.m_fBalance * (static_cast<float>(j) / static_cast<float>(c) - w) + w) * c_fTwoPi + fStart;
        if (fAngle > c_fTwoPi)
            fAngle -= c_fTwoPi;
        vFlares[static_cast<size_t>(j)].m_fCentre = fAngle;
    }
}

// Without a map the answer is 0.5, the neutral height: the callers subtract 0.5 from a sample, so
// a missing map displaces nothing by itself.
float SampleMap(const std::function<float(float, float)>& fnMap, float u, float v)
{
    return fnMap ? fnMap(u, v) : 0.5f;
}

// The position stays undisplaced here. The vertex's displacement travels along as m_vAfterOffset,
// and the wind weights and side are filled in afterwards by SetWind.
SCageCorner CornerOf(const SCageVertex& rVertex)
{
    SCageCorner c;
    c.m_vPosition = rVertex.m_vPosition;
    c.m_vAfterOffset = rVertex.m_vDisplacement;
    c.m_fRelax = rVertex.m_fRelax;
    c.m_vTexCoords = rVertex.m_vBaseTexCoords;
    return c;
}

void SetWind(SCageCorner& rCorner, const float afWeights[2], float t)
{
    rCorner.m_afWind[0] = afWeights[0];
    rCorner.m_afWind[1] = afWeights[1];
    rCorner.m_afWind[2] = 0.0f;
    rCorner.m_afWind[3] = 0.0f;
    rCorner.m_fSide = t;
}

// The length of the closed loop, with the edge from the last vertex back to the first included. An
// empty loop gives 0, which the callers must not divide by.
float Perimeter(const std::vector<SCageLoopVertex>& vLoop)
{
    float P = 0.0f;
    for (size_t i = 0; i < vLoop.size(); ++i)
        P += (vLoop[(i + 1) % vLoop.size()].m_vPosition - vLoop[i].m_vPosition).Length();
    return P;
}

// Evens out a jagged join by shifting the first ring towards a smoothed line between the opening
// and the second ring. It relies on the face order of BuildSubDivCageFaces: faces 0 to C - 1 are
// the attachment band and faces C to 2C - 1 the first ring band, column for column.
void RelaxOpening(SSubDivCage& rCage, size_t C)
{
    std::vector<SCageQuad>& vFaces = rCage.m_vFaces;
    if (C == 0 || vFaces.size() < 2 * C)
        return;
    // Midpoints between each opening vertex and the second ring's vertex of its column.
    std::vector<EyeVec3> vMid(C);
    EyeVec3 vMean;
    for (size_t l = 0; l < C; ++l)
    {
        // Corner 2 of an attachment face is the opening's vertex, and corner 1 of the band face
        // above it is the second ring's vertex of the same column.
        vMid[l] = (vFaces[l].m_aCorners[2].m_vPosition + vFaces[C + l].m_aCorners[1].m_vPosition) * 0.5f;
        vMean += vMid[l];
    }
    vMean = vMean / static_cast<float>(C);
    std::vector<float> vDistance(C);
    float lo = 3.4028235e38f;
    float hi = -3.4028235e38f;
    for (size_t l = 0; l < C; ++l)
    {
        vDistance[l] = (vMid[l] - vMean).Length();
        lo = std::min(lo, vDistance[l]);
        hi = std::max(hi, vDistance[l]);
    }
    // Even midpoints (up to rounding) leave the first ring where it is.
    if (!(hi - lo > 1e-5f * hi))
        return;
    // Weights grow with how far a midpoint's distance lies from the middle of the range. Distances
    // from 1 to 3 give v = 2: the nearest and the furthest midpoint get a weight of 0.5, one at
    // distance 2 gets 0 and stays still. v is above 0 here, since hi is above lo and lo is a
    // length.
    const float v = (lo + hi) * 0.5f;
    std::vector<float> vWeight(C);
    for (size_t l = 0; l < C; ++l)
        vWeight[l] = std::fabs(vDistance[l] - v) / v;
    std::vector<EyeVec3> vNext(C);
    for (int nPass = 0; nPass < 10; ++nPass)
    {
        // A pass reads vMid and writes vNext, so a midpoint is averaged from neighbours of the
        // same pass whatever the column order. The weights are not recomputed between passes.
        for (size_t l = 0; l < C; ++l)
        {
            const EyeVec3 vAverage = (vMid[(l + C - 1) % C] + vMid[(l + 1) % C]) * 0.5f;
            vNext[l] = vMid[l] + (vAverage - vMid[l]) * vWeight[l];
        }
        vMid.swap(vNext);
    }
    // Moves a first-ring corner (and the band corner at the same vertex) onto the smoothed midpoint.
    auto Pull = [](SCageCorner& rRing, const SCageCorner& rOpening, SCageCorner& rBand, const EyeVec3& m,
                   float fFallback) -> float
    {
        // F says where the midpoint lies between the opening (0) and the ring (1), and V is
        // blended to match so the texture does not stretch. With distances of 1 to the opening and
        // 3 to the ring, F is 0.25: an opening V of 0 and a ring V of 1 give 0.25.
        const float dO = (rOpening.m_vPosition - m).Length();
        const float dR = (rRing.m_vPosition - m).Length();
        const float F = dO + dR > 0.0f ? dO / (dO + dR) : fFallback;
        const EyeVec3 vOffset = m - rRing.m_vPosition;
        const float fV = rOpening.m_vTexCoords.y + (rRing.m_vTexCoords.y - rOpening.m_vTexCoords.y) * F;
        // The ring's position is left alone and the shift is stored beside it. The band corner
        // must get the same shift and V, or the attachment face and the band above it would part
        // at this vertex.
        rRing.m_vBeforeOffset = vOffset;
        rRing.m_vTexCoords.y = fV;
        rBand.m_vBeforeOffset = vOffset;
        rBand.m_vTexCoords.y = fV;
        return F;
    };
    for (size_t l = 0; l < C; ++l)
    {
        SCageQuad& rFace = vFaces[l];
        SCageQuad& rBand = vFaces[C + l];
        const float F = Pull(rFace.m_aCorners[1], rFace.m_aCorners[2], rBand.m_aCorners[2], vMid[l], 1.0f);
        // Columns l and l + 1 share this face, so the second pull takes the next midpoint. If both
        // of its distances are 0 it falls back on the first pull's share; the first pull falls
        // back on 1, which keeps the ring's own V.
        Pull(rFace.m_aCorners[0], rFace.m_aCorners[3], rBand.m_aCorners[3], vMid[(l + 1) % C], F);
    }
}

// Closes the tip: the last ring is pushed into shape, then come one or three lip rings on skin 0,
// and then inner rings with a centre on skin 1. The band faces have to exist already, because
// their tip corners supply the positions, texture coordinates and wind that the cap continues.
void BuildEndCap(const SSubDivFaceInput& rIn, const SSubDivRings& rRings, SSubDivCage& rCage)
{
    const std::vector<SSpinePoint>& vSamples = rRings.m_vSamples;
    const size_t S = vSamples.size();
    if (S < 2 || rCage.m_nLastBandFace < 0)
        return;
    const SSpinePoint& T = vSamples[S - 1];
    const SSpinePoint& T1 = vSamples[S - 2];
    const int32_t n = T.m_nRingCount;
    if (n < 1)
        return;
    const SSubDivCapInput& rCap = rIn.m_sCap;
    const float fSpan = (T.m_vPosition - T1.m_vPosition).Length();
    const EyeVec3 e = (T.m_vPosition - T1.m_vPosition).Normalized();
    const float M = T.m_fRadius;
    // The V gained per unit of length over the last band. The cap goes on at the same rate, so the
    // texture runs over the edge without a jump in scale. Two tip samples at the same place have
    // no rate, and 1 stands in.
    const float g = fSpan > 0.0f ? (T.m_fTexVBase - T1.m_fTexVBase) / fSpan : 1.0f;
    const float fBorder = std::clamp(rCap.m_fBorder, 0.0f, 1.0f);
    const float O = rCap.m_fOffset;
    // The lip scales with the border, so without a border it is 0 and a single border ring is
    // built.
    const float fLip = rCap.m_fLip * M * fBorder;
    const float fSharp = rCap.m_fLipSharpness;
    const float fPhi = rCap.m_fAngle * c_fTwoPi;
    const float Q = rCap.m_fSlope * M;
    const float h = std::clamp(rCap.m_fCoverage, 0.0f, 1.0f);
    const float fChi = rCap.m_fTexAngle * c_fTwoPi;
    const float A = rCap.m_fDisplacementAmount * M * rCap.m_sDisplacementAmount.At(0.0f);
    const float fPsi = rCap.m_fDisplacementAngle * c_fTwoPi;
    const float fTile = rCap.m_fDisplacementTile;
    const float fRelax = rCap.m_fRelaxScale * M * rCap.m_sRelaxScale.At(1.0f);
    std::vector<SCageQuad>& vFaces = rCage.m_vFaces;
    const size_t nBand = static_cast<size_t>(rCage.m_nLastBandFace);
    const size_t un = static_cast<size_t>(n);
    const auto Angle = [n](size_t k) { return static_cast<float>(k) / static_cast<float>(n) * c_fTwoPi; };

    // The tip ring pushed along the end direction by the cap's displacement map and slope.
    std::vector<EyeVec3> vTip(un + 1);
    // Runs one column past the ring. Column n lies where column 0 does but belongs to the seam,
    // whose U is a full turn further on.
    for (size_t k = 0; k <= un; ++k)
    {
        const float th = Angle(k);
        const float x = std::cos(th) * h * fTile + rCap.m_fDisplacementUOffset;
        const float y = std::sin(th) * h * fTile + rCap.m_fDisplacementVOffset;
        const float u = x * std::cos(fPsi) - y * std::sin(fPsi);
        const float v = x * std::sin(fPsi) + y * std::cos(fPsi);
        const float m = SampleMap(rCap.m_fnDisplacementMap, u, v);
        // The slope tilts the tip: the column at the cap's angle is pushed by the full Q, the
        // opposite one by 0 and those a quarter turn away by half of Q. A map sample of 0.5 adds
        // nothing.
        const float fPush = A * (m - 0.5f) + (std::cos(th - fPhi) + 1.0f) * 0.5f * Q;
        SCageCorner* pCorner =
            k < un ? &vFaces[nBand + k].m_aCorners[1] : &vFaces[nBand + un - 1].m_aCorners[0];
        pCorner->m_vPosition += e * fPush;
        pCorner->m_vTexCoords.y += fPush * g;
        if (k > 0 && k < un)
        {
            // The face before shares this vertex as its corner 0. It gets the finished values
            // copied rather than pushed on its own, so the two faces meet exactly. Columns 0 and n
            // are left out because the seam parts them.
            SCageCorner& rOther = vFaces[nBand + k - 1].m_aCorners[0];
            rOther.m_vPosition = pCorner->m_vPosition;
            rOther.m_vTexCoords.y = pCorner->m_vTexCoords.y;
        }
        vTip[k] = pCorner->m_vPosition;
        // The vertex arrays follow the corners, because the attach and continue functions read a
        // parent's vertices and would otherwise join on to the tip as it was before the push.
        SCageVertex& rVertex = k < un ? rCage.m_vVertices[static_cast<size_t>(T.m_nRingStart) + k]
                                      : rCage.m_vSeamVertices[S - 1];
        rVertex.m_vPosition = pCorner->m_vPosition;
        rVertex.m_vBaseTexCoords.y = pCorner->m_vTexCoords.y;
    }
    EyeVec3 vCentre;
    // The average leaves out column n, which would count the vertex of column 0 twice. The
    // displacement is included so the centre sits in the middle of the displaced rim.
    for (size_t k = 0; k < un; ++k)
        vCentre += vTip[k] + vFaces[nBand + k].m_aCorners[1].m_vAfterOffset;
    vCentre = vCentre / static_cast<float>(n);
    rCage.m_vCapCentre = vCentre;

    // Lip rings: ring 0 is the tip ring.
    const int32_t R = fLip != 0.0f ? 3 : 1;
    std::vector<std::vector<EyeVec3>> vRings(static_cast<size_t>(R + 1), std::vector<EyeVec3>(un + 1));
    std::vector<std::vector<float>> vWalked(static_cast<size_t>(R + 1), std::vector<float>(un + 1, 0.0f));
    vRings[0] = vTip;
    for (int32_t i = 1; i <= R; ++i)
    {
        // The share of the border a ring lies at. With three rings the shares are 1/3, 2/3 and 1.
        // A raised lip with a sharpness of 0.5 moves them to 1/6, 5/6 and 1, so the lip gets
        // steeper sides and a broader top; a sunken lip keeps the even spacing.
        float a = static_cast<float>(i) / static_cast<float>(R);
        if (fLip > 0.0f && i == 1)
            a *= 1.0f - fSharp;
        if (fLip > 0.0f && i == 2)
            a += (1.0f - a) * fSharp;
        for (size_t k = 0; k < un; ++k)
        {
            EyeVec3 p = vTip[k] + (vCentre - vTip[k]) * (fBorder * a) + e * (a * M * O);
            if (R == 3 && (i == 1 || i == 2))
                p += e * fLip;
            vRings[static_cast<size_t>(i)][k] = p;
        }
        // Column n repeats column 0, so faces can read column k + 1 without wrapping the index.
        vRings[static_cast<size_t>(i)][un] = vRings[static_cast<size_t>(i)][0];
        // Length walked from the tip ring inwards along each column. Multiplied by g it becomes
        // the V added to the lip corners.
        for (size_t k = 0; k <= un; ++k)
            vWalked[static_cast<size_t>(i)][k] =
                vWalked[static_cast<size_t>(i - 1)][k] +
                (vRings[static_cast<size_t>(i)][k] - vRings[static_cast<size_t>(i - 1)][k]).Length();
    }
    for (int32_t i = 1; i <= R; ++i)
    {
        if (i == R)
            rCage.m_nCapCentreFace = static_cast<int32_t>(vFaces.size());
        for (size_t k = 0; k < un; ++k)
        {
            // The band face is looked up again for each new face, because the push_back below may
            // move the vector's storage. The corner data must be copied out before that call.
            const SCageQuad& rBand = vFaces[nBand + k];
            SCageQuad sFace;
            sFace.m_pSource = rBand.m_pSource;
            sFace.m_nSkin = 0;
            // The same corner order as the ring bands: corners 0 and 1 on the ring further along,
            // 2 and 3 on the ring before it. This keeps lip faces wound the same way as the
            // branch.
            const size_t aColumn[4] = {k + 1, k, k, k + 1};
            const int32_t aRing[4] = {i, i, i - 1, i - 1};
            for (int c = 0; c < 4; ++c)
            {
                const SCageCorner& rTip = rBand.m_aCorners[aColumn[c] == k ? 1 : 0];
                SCageCorner& r = sFace.m_aCorners[c];
                r = rTip;
                r.m_vPosition = vRings[static_cast<size_t>(aRing[c])][aColumn[c]];
                r.m_vBeforeOffset = EyeVec3();
                r.m_vTexCoords.y += g * vWalked[static_cast<size_t>(aRing[c])][aColumn[c]];
                r.m_fRelax = fRelax;
                r.m_fSide = 1.0f;
            }
            vFaces.push_back(sFace);
            // A flag for each face keeps m_vBandFlags as long as m_vFaces, and 0 stops
            // AttachSubDivChild from claiming a cap face. Cap faces get no entry in m_vSubdFaces,
            // so a face number may lie beyond that array.
            rCage.m_vBandFlags.push_back(0);
        }
    }

    // Inner cap rings and the centre go to the cap skin (skin 1), texture coordinates laid over the cap.
    const size_t nLastLip = static_cast<size_t>(rCage.m_nCapCentreFace);
    const int32_t K = std::clamp(rCap.m_nCapRings - 1, 0, c_nMostCapRings);
    const EyeVec3 vInner = vCentre + e * (O * M);
    const std::vector<EyeVec3>& L = vRings[static_cast<size_t>(R)];
    // Fills a cap corner except for its position and wind; q runs from 0 at the lip to 1 at the
    // centre. The texture is a disc round (0.5, 0.5): at full coverage and angle 0 the rim maps to
    // (1, 0.5) and q = 0.5 to (0.75, 0.5). The displacement fades to 0 at the centre, so the
    // columns can meet in one point.
    const auto Cap = [&](size_t k, float q, SCageCorner& r)
    {
        const float th = Angle(k) + fChi;
        r.m_vTexCoords = EyeVec2(((h * (1.0f - q) * std::cos(th)) + 1.0f) * 0.5f,
                                 ((h * (1.0f - q) * std::sin(th)) + 1.0f) * 0.5f);
        const SCageQuad& rLip = vFaces[nLastLip + k % un];
        r.m_vAfterOffset = rLip.m_aCorners[1].m_vAfterOffset * (1.0f - q);
        r.m_vBeforeOffset = EyeVec3();
        r.m_fRelax = fRelax;
        r.m_fSide = 1.0f;
    };
    const auto Wind = [&](size_t k, SCageCorner& r)
    {
        const SCageCorner& rBand = vFaces[nBand + std::min(k, un - 1)].m_aCorners[1];
        std::copy(std::begin(rBand.m_afWind), std::end(rBand.m_afWind), r.m_afWind);
    };
    for (int32_t r = 1; r <= K; ++r)
    {
        // q1 is the ring's inner edge and q0 its outer one. With K = 3 the rings end at 0.25, 0.5
        // and 0.75, and the quads below close the last quarter.
        const float q1 = static_cast<float>(r) / static_cast<float>(K + 1);
        const float q0 = static_cast<float>(r - 1) / static_cast<float>(K + 1);
        for (size_t k = 0; k < un; ++k)
        {
            SCageQuad sFace;
            sFace.m_pSource = vFaces[nBand].m_pSource;
            sFace.m_nSkin = 1;
            const size_t aColumn[4] = {k + 1, k, k, k + 1};
            const float aQ[4] = {q1, q1, q0, q0};
            for (int c = 0; c < 4; ++c)
            {
                SCageCorner& rc = sFace.m_aCorners[c];
                rc.m_vPosition = Lerp(L[aColumn[c]], vInner, aQ[c]);
                Cap(aColumn[c], aQ[c], rc);
                Wind(k, rc);
            }
            vFaces.push_back(sFace);
            rCage.m_vBandFlags.push_back(0);
        }
    }
    if (n != 1)
    {
        // The ring the closing quads start from. Without inner rings K is 0, so this is 0 and they
        // start right at the lip.
        const float qI = static_cast<float>(K) / static_cast<float>(K + 1);
        // One quad spans two columns and the centre, so a ring of 8 closes with 4 quads at k = 0,
        // 2, 4 and 6. The last one reads column 8, the repeat of column 0.
        for (size_t k = 0; k + 1 < un; k += 2)
        {
            SCageQuad sFace;
            sFace.m_pSource = vFaces[nBand].m_pSource;
            sFace.m_nSkin = 1;
            const size_t aColumn[4] = {k + 2, 0, k, k + 1};
            for (int c = 0; c < 4; ++c)
            {
                SCageCorner& rc = sFace.m_aCorners[c];
                if (c == 1)
                {
                    rc.m_vPosition = vInner;
                    rc.m_vTexCoords = EyeVec2(0.5f, 0.5f);
                    rc.m_fRelax = fRelax;
                    rc.m_fSide = 1.0f;
                }
                else
                {
                    rc.m_vPosition = Lerp(L[aColumn[c]], vInner, qI);
                    Cap(aColumn[c], qI, rc);
                }
                Wind(k, rc);
            }
            vFaces.push_back(sFace);
            rCage.m_vBandFlags.push_back(0);
        }
    }
}
} // namespace

// An edit curve wins over the plain curve, which is still handed to the evaluation beside it. The
// constant counts when there is neither.
float SSubDivProfile::At(float t) const
{
    if (m_pEditCurve != nullptr)
        return EvaluateCurve(m_pEditCurve, t, m_pCurve);
    if (m_pCurve != nullptr)
        return EvaluateCurve(m_pCurve, t);
    return m_fConstant;
}

// Empties the points and the length. The start radius and the count of invalid collision codes
// stay, so they can still be read after a failed build.
void SSubDivSpine::Clear()
{
    m_vPoints.clear();
    m_fLength = 0.0f;
}

// Leaves m_uBuild and m_fBaseUTiles as they are. The counter must not start over, because
// ReleaseSubDivFaces compares it to decide whether claimed face numbers still belong to the
// present faces.
void SSubDivCage::Clear()
{
    m_vVertices.clear();
    m_vSeamVertices.clear();
    m_vFlares.clear();
    m_vOpeningDisplacement.clear();
    m_fOpeningBaseV = 0.0f;
    m_cBounds.SetEmpty();
    m_vFaces.clear();
    m_vBandFlags.clear();
    m_vSubdFaces.clear();
    m_nLastBandFace = -1;
    m_nCapCentreFace = -1;
    m_vCapCentre = EyeVec3();
}

float SubDivStartAngle(float fValue)
{
    const float fAngle = fValue * 180.0f;
    // This comparison fails for NaN alone, which std::clamp would hand through unchanged.
    if (!(fAngle == fAngle))
        return 0.0f;
    return std::clamp(fAngle, 0.0f, 180.0f);
}

// A negative parent radius means there is no parent. Under a parent the result is capped at the
// parent's radius: a share of 0.5 of a radius of 2 gives 1, while a share of 1.5 gives 2. Without
// one, the relative value is taken as the radius itself.
float SubDivStartRadius(bool bRelative, float fAbsolute, float fRelative, float fParentRadius)
{
    if (!bRelative)
        return fParentRadius >= 0.0f ? std::min(fParentRadius, fAbsolute) : fAbsolute;
    if (fParentRadius < 0.0f)
        return fRelative;
    return std::min(fRelative * fParentRadius, fParentRadius);
}

// A relative length is a share of the parent's length, taken back to unscaled units: half of 10
// under a size scalar of 2 gives 2.5. Negative values count by their size. A scalar of 0 gives a
// length of 0, which BuildSubDivSpine refuses.
float SubDivSpineLength(bool bRelative, bool bHasParent, float fLength, float fPercent, float fParentLength,
                        float fParentSizeScalar)
{
    if (bRelative && bHasParent)
    {
        if (fParentSizeScalar == 0.0f)
            return 0.0f;
        return std::max(0.0f, fParentLength * std::fabs(fPercent)) / fParentSizeScalar;
    }
    return std::max(0.0f, std::fabs(fLength));
}

// Walks the spine point by point: bend the frame by return, forces and roll, store it, disturb it,
// then step one segment along its third axis. Returns false with an empty spine for unusable input
// or when a collision answers 4.
bool BuildSubDivSpine(const SSubDivSpineInput& rIn, SSubDivSpine& rSpine)
{
    rSpine.m_nInvalidCollisionCodes = 0;
    rSpine.m_fStartRadius = rIn.m_fStartRadius;
    const float fLength = rIn.m_fLength;
    // A length that is not a positive finite number, or a start that is not a place, grows nothing.
    if (!(fLength > 0.0f) || !std::isfinite(fLength) || !IsFinite(rIn.m_vStart) || !IsFinite(rIn.m_matStart))
    {
        rSpine.Clear();
        return false;
    }
    // At least 2 points, because n - 1 divides the length and the fractions below. A length of 10
    // with 5 points gives segments of 2.5.
    const int32_t n = std::clamp(rIn.m_nAccuracy, 2, c_nMostSpinePoints);
    rSpine.m_fLength = fLength;
    const float fTipRadius = std::max(0.0f, rIn.m_fStartRadius * rIn.m_sRadius.At(1.0f));
    const float fSegment = fLength / static_cast<float>(n - 1);
    EyeVec3 p = rIn.m_vStart;
    EyeMatrix3 M = rIn.m_matStart;
    const float fTheta = rIn.m_fStartAngle;
    // Moves the start out along the frame's second axis, by the full radius at a start angle of 0
    // and not at all at 90 degrees. It has to come before RotateX, which turns that axis away.
    if (rIn.m_bOnSubdivisionParent)
        p += M.GetRow(1).Normalized() * (rIn.m_fStartRadius * std::fabs(std::cos(fTheta * c_fRadians)));
    M.RotateX(-fTheta);
    const float fRoll = rIn.m_fRoll;
    // The roll at the start is turned in once, here. The walk applies the difference from c0,
    // which is 0 at the first point, so the start is not rolled twice.
    const float c0 = rIn.m_sRoll.At(0.0f);
    if (fRoll != 0.0f)
        M.RotateZ(fRoll * 180.0f * c0);
    float D = rIn.m_fDisturbance * 45.0f;
    float J = rIn.m_fJinkAmount * 90.0f;
    // The fourth power makes low settings rare: 0.5 becomes 0.0625.
    float F = std::pow(rIn.m_fJinkFrequency, 4.0f);
    const float R = rIn.m_fReturn;
    // The least number of points between jinks, about a tenth of the length. For 26 points it is
    // 0.1 * 25 + 1 = 3.5, cut to 3, and with nLastJink starting at 0 the first jink can come at
    // point 4.
    const int32_t nGap = EyeTruncToInt(fLength * 0.1f / fSegment + 1.0f);
    if (!rIn.m_bPerturbance)
        D = J = F = 0.0f;
    // Disturbance and jinks draw from separate streams. The expressions below that use both
    // therefore give the same value whichever operand is evaluated first.
    SRandomStream A = 0;
    SRandomStream B = 0;
    ReduceSeed(A, rIn.m_uiSeed);
    ReduceSeed(B, rIn.m_uiSeed * 7u);
    rSpine.m_vPoints.resize(static_cast<size_t>(n));
    p -= M.GetRow(2) * rIn.m_fSink;
    const EyeVec3 vStartZ = rIn.m_matStart.GetRow(2);
    const EyeVec3 vInitial = M.GetRow(2);
    const SSubDivForces& rForces = rIn.m_sForces;
    const bool bForces = rForces.m_nCount > 0;
    int32_t nLastJink = 0;
    bool bStopped = false;
    for (int32_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        SSpinePoint& rPoint = rSpine.m_vPoints[static_cast<size_t>(i)];
        rPoint.m_vPosition = p;
        float fJink = 0.0f;
        // Drawn at every point, even where no jink can follow, so the place of later draws in the
        // stream does not depend on earlier outcomes.
        const float fDraw = NextRandom(B);
        if (rIn.m_sJinkFrequency.At(t) * F > fDraw && i > nGap + nLastJink)
        {
            fJink = rIn.m_sJinkAmount.At(t) * J;
            nLastJink = i;
        }
        const EyeVec3 d0 = M.GetRow(2);
        // The return pulls the direction back towards the one the branch started with; a negative
        // value drives it away. Forces add to the same sum, and the frame is then turned once to
        // the combined direction.
        EyeVec3 d = d0 + vInitial * (R * rIn.m_sReturn.At(t));
        if (!bStopped && rForces.m_fnApply)
            for (int32_t j = 0; j < rForces.m_nCount; ++j)
                d += rForces.m_fnApply(j, t, p, M, vInitial, vStartZ);
        d.Normalize();
        TurnFrame(M, d0, d, 0.0001f);
        if (fRoll != 0.0f)
            M.RotateZ((rIn.m_sRoll.At(t) - c0) * fRoll * 180.0f);
        // The frame is stored before the disturbance turns it. The disturbance bends the segment
        // that leaves this point, and the next point is the first to show it.
        rPoint.m_mOrientation = M;
        const float e = rIn.m_sDisturbance.At(t);
        const float aY = Signed(A) * D * e + Signed(B) * fJink;
        const float aX = Signed(A) * D * e + Signed(B) * fJink;
        M.RotateY(aY);
        M.RotateX(aX);
        EyeVec3 q = p + M.GetRow(2) * fSegment;
        if (bForces && !bStopped && rForces.m_fnCollide)
        {
            // ds goes into the collision call and may come back changed. Code 1 turns the frame to
            // it, 2 ends forces and collisions while the walk goes on to its last point, 4 throws
            // the spine away, and 0 and 3 change nothing. Other codes are counted and ignored.
            EyeVec3 ds = M.GetRow(2);
            bool bBent = false;
            const float r = rIn.m_fStartRadius * rIn.m_sRadius.At(t);
            for (int32_t j = 0; j < rForces.m_nCount && !bStopped; ++j)
            {
                const float cr = rIn.m_fCollisionRadiusScale * rIn.m_sCollisionRadiusScale.At(t) * r;
                const int32_t nCode = rForces.m_fnCollide(j, d0, p, ds, fSegment, cr, fTipRadius,
                                                          static_cast<float>(i) * fSegment);
                switch (nCode)
                {
                case 0:
                case 3:
                    break;
                case 1:
                    bBent = true;
                    TurnFrame(M, M.GetRow(2), ds, 0.0001f);
                    break;
                case 2:
                    bStopped = true;
                    break;
                case 4:
                    rSpine.Clear();
                    return false;
                default:
                    ++rSpine.m_nInvalidCollisionCodes;
                    break;
                }
            }
            // The step was worked out with the old direction, so after a bend it has to be taken
            // again from the same point.
            if (bBent)
                q = p + M.GetRow(2) * fSegment;
        }
        p = q;
    }
    return true;
}

// Follows a drawn Bezier path instead of growing freely: sample the path, space the samples,
// record the turn from each frame to the next, then replay those turns from the node's start with
// forces and disturbance on top. Too short a path or one with a non-finite point returns false
// before the spine or the path output is touched.
bool BuildSubDivDrawnSpine(const SSubDivSpineInput& rIn, const SSubDivDrawnInput& rDrawn,
                           SSubDivSpine& rSpine, SSubDivDrawnPath& rPath)
{
    const std::vector<EyeVec3>& P = rDrawn.m_vControlPath;
    const size_t N = P.size();
    if (N < 2)
        return false;
    for (const EyeVec3& v : P)
        if (!IsFinite(v))
            return false;
    rSpine.m_nInvalidCollisionCodes = 0;
    const int32_t m = std::clamp(rIn.m_nAccuracy, 2, c_nMostSpinePoints);
    const size_t um = static_cast<size_t>(m);
    // Samples of the Bezier chain.
    std::vector<EyeVec3> vSamples(um);
    const float fLast = static_cast<float>(N - 1);
    for (size_t j = 0; j < um; ++j)
    {
        const float u = static_cast<float>(j) / static_cast<float>(m - 1);
        // Picks the Bezier segment, whose control points start at multiples of 3. With 7 points
        // there are 2 segments: u = 0.75 gives b = 3, which covers 0.5 to 1 of the path, so t
        // below is (0.75 - 0.5) / 0.5 = 0.5. At u = 1, b is 6 and the last point is taken as it
        // is.
        const size_t b = 3 * static_cast<size_t>(EyeTruncToInt(u * static_cast<float>(N / 3)));
        // A path that is not 3k + 1 points long ends where its last whole segment ends.
        if (b >= N - 1 || b + 3 > N - 1)
        {
            vSamples[j] = P[std::min(b, N - 1)];
            continue;
        }
        const float b0 = static_cast<float>(b) / fLast;
        const float t = (u - b0) / (static_cast<float>(b + 3) / fLast - b0);
        const float s = 1.0f - t;
        vSamples[j] = P[b] * (s * s * s) + P[b + 1] * (3.0f * t * s * s) + P[b + 2] * (3.0f * t * t * s) +
                      P[b + 3] * (t * t * t);
    }
    std::vector<EyeVec3>& r = rPath.m_vResampled;
    rSpine.m_fLength = ResamplePolyline(vSamples, r, -1);
    // The loops below index r up to um, so a resampled path of another length is cut, or padded
    // with its last sample. Padding makes segments of length 0, which the frame loop copes with.
    if (r.size() != um)
        r.resize(um, vSamples.back());
    // Frames transported along the path, and the turn from each to the next.
    std::vector<EyeMatrix3> F(um);
    EyeMatrix3 cFrame = rDrawn.m_matPlacement;
    for (size_t i = 0; i + 1 < um; ++i)
    {
        const EyeVec3 d = (r[i + 1] - r[i]).Normalized();
        const EyeVec3 z = cFrame.GetRow(2);
        // A repeated point has no direction, and a nearly straight run would give a cross product
        // close to 0 and a random axis. In both cases the frame before is carried on.
        if (d.LengthSquared() == 0.0f || z.LengthSquared() == 0.0f || AngleBetween(z, d) < 0.001f)
            F[i] = cFrame;
        else
        {
            const EyeVec3 Y = d.Cross(z).Normalized();
            const EyeVec3 X = Y.Cross(d).Normalized();
            F[i] = EyeMatrix3(X, Y, d);
            // Crossing with the changing third axis can flip the frame over where the path bends
            // back. When the first axis lands more than 90 degrees from the one before, half a
            // turn about the path puts it back.
            if (i >= 1 && AngleBetween(F[i - 1].GetRow(0), X) > 90.0f)
                F[i].RotateZ(180.0f);
        }
        cFrame = F[i];
    }
    F[um - 1] = F[um - 2];
    rPath.m_matFirstFrame = F[0];
    std::vector<EyeMatrix3> T(um);
    for (size_t i = 1; i + 1 < um; ++i)
    {
        // The turn from frame i - 1 to frame i in the local terms of the former. Being relative,
        // it can be replayed on a frame that the disturbance has already bent.
        T[i] = F[i - 1].GetInverse().Multiply(F[i]);
        T[i].Orthonormalize();
    }

    // The walk.
    rSpine.m_fStartRadius = rIn.m_fStartRadius;
    EyeMatrix3 M = F[0];
    EyeVec3 p = rIn.m_vStart;
    float D = rIn.m_fDisturbance * 45.0f;
    float J = rIn.m_fJinkAmount * 90.0f;
    // The frequency is used as given here, without the fourth power and the least gap that
    // BuildSubDivSpine applies.
    float Fj = rIn.m_fJinkFrequency;
    if (!rIn.m_bPerturbance)
        D = J = Fj = 0.0f;
    SRandomStream A = 0;
    SRandomStream B = 0;
    ReduceSeed(A, rIn.m_uiSeed);
    ReduceSeed(B, rIn.m_uiSeed * 7u);
    const float fRoll = rIn.m_fRoll;
    const float c0 = rIn.m_sRoll.At(0.0f);
    const SSubDivForces& rForces = rIn.m_sForces;
    rSpine.m_vPoints.resize(um);
    for (size_t i = 0; i < um; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(m - 1);
        SSpinePoint& rPoint = rSpine.m_vPoints[i];
        rPoint.m_vPosition = p;
        float fJink = 0.0f;
        if (rIn.m_sJinkFrequency.At(t) * Fj > NextRandom(B))
            fJink = rIn.m_sJinkAmount.At(t) * J;
        if (rForces.m_nCount > 0 && rForces.m_fnApply)
        {
            const EyeVec3 d0 = M.GetRow(2);
            EyeVec3 d = d0;
            for (int32_t j = 0; j < rForces.m_nCount; ++j)
                d += rForces.m_fnApply(j, t, p, M, F[0].GetRow(2), rIn.m_matStart.GetRow(2));
            d.Normalize();
            TurnFrame(M, d0, d, 0.0001f);
        }
        rPoint.m_mOrientation = M;
        const float e = rIn.m_sDisturbance.At(t);
        const float aY = Signed(A) * D * e + Signed(B) * fJink;
        const float aX = Signed(A) * D * e + Signed(B) * fJink;
        M.RotateY(aY);
        M.RotateX(aX);
        // The path's turn comes after the disturbance and is kept in M, so a disturbance at one
        // point swings the whole rest of the path with it.
        M = M.Multiply(T[i]);
        // The spacing of the resampled path gives the step, so the walk keeps the drawn length.
        // The last point has no next one and takes no step.
        const float h = i + 1 < um ? (r[i] - r[i + 1]).Length() : 0.0f;
        p = p + M.GetRow(2) * h;
    }
    // Frames again along the walked positions, with the roll as it changes along the spine.
    std::vector<SSpinePoint>& vPoints = rSpine.m_vPoints;
    EyeMatrix3& m0 = vPoints[0].m_mOrientation;
    m0 = EyeMatrix3(m0.GetRow(0).Normalized(), m0.GetRow(1).Normalized(), m0.GetRow(2).Normalized());
    EyeVec3 X = m0.GetRow(0);
    for (size_t i = 0; i + 1 < um; ++i)
    {
        EyeMatrix3& rOrientation = vPoints[i].m_mOrientation;
        // The walk moved the points, so their frames are rebuilt from the real direction to the
        // next point. Crossing with the previous first axis keeps the twist between neighbours
        // small.
        if (i >= 1)
        {
            const EyeVec3 d = (vPoints[i + 1].m_vPosition - vPoints[i].m_vPosition).Normalized();
            const EyeVec3 Y = d.Cross(X).Normalized();
            rOrientation = EyeMatrix3(Y.Cross(d).Normalized(), Y, d);
        }
        if (fRoll != 0.0f)
        {
            const float t = static_cast<float>(i) / static_cast<float>(m - 1);
            rOrientation.RotateZ((rIn.m_sRoll.At(t) - c0) * fRoll * 180.0f);
        }
        // Taken after the roll, so the roll at one point carries over into the frames that follow
        // and adds up along the spine.
        X = rOrientation.GetRow(0).Normalized();
    }
    vPoints[um - 1].m_mOrientation = vPoints[um - 2].m_mOrientation;
    return true;
}

int32_t SubDivRingCount(bool bAbsolute, float fAbsoluteCount, float fRelativeDensity, float fSpineLength,
                        float fSizeScalar)
{
    float fCount = 2.0f;
    if (bAbsolute)
        fCount = std::max(2.0f, fAbsoluteCount);
    else
    {
        // For a density of 6 on a spine of length 180 with a size scalar of 2 this gives L = 90
        // and 6 * 90 * 0.04 = 21.6, cut to 21 rings. A scalar of 0 counts as no length and gives
        // 2.
        const float L = fSizeScalar != 0.0f ? fSpineLength / fSizeScalar : 0.0f;
        fCount = std::max(2.0f, fRelativeDensity * L * 0.04f);
    }
    if (!(fCount == fCount))
        return 2;
    return std::clamp(EyeTruncToInt(fCount), 2, c_nMostRingSamples);
}

void BuildSubDivRingSamples(const SSubDivSpine& rSpine, const SSubDivRingInput& rIn, SSubDivRings& rRings)
{
    std::vector<SSpinePoint>& vSamples = rRings.m_vSamples;
    vSamples.clear();
    rRings.m_fLength = 0.0f;
    const std::vector<SSpinePoint>& vSpine = rSpine.m_vPoints;
    if (vSpine.empty())
        return;
    std::vector<float> vFractions;
    for (float f : rIn.m_vFractions)
        if (std::isfinite(f))
            vFractions.push_back(f);
    // The rings need a base and a tip at least, so with fewer than two usable fractions the two
    // ends stand in.
    if (vFractions.size() < 2)
        vFractions = {0.0f, 1.0f};
    // Over a subdivision parent the first two rings sit just off the parent's surface.
    const float L = rSpine.m_fLength;
    const float R = rIn.m_fParentRadius;
    if (rIn.m_bOnSubdivisionParent && L > 0.0f && R > 0.0f)
    {
        // With a length of 10, a parent radius of 1 and a smoothing of 0.5 the first ring sits at
        // o = 0.05 and the second at h = 0.1. Fractions below 0.1 + 0.025 = 0.125 are dropped, so
        // no ring crowds or precedes those two.
        const float k = std::max(rIn.m_fIntersectionSmooth, 0.0f);
        const float o = std::min(k * R / L, 1.0f);
        const float h = std::min(
            std::max(k * R + 0.05f * R, R * std::max(2.0f * rIn.m_fIntersectionSmooth, 0.0f)) / L, 1.0f);
        const float fBelow = h + (h - o) / 2.0f;
        std::vector<float> vKept = {o, h};
        for (float f : vFractions)
            if (!(f < fBelow))
                vKept.push_back(f);
        vFractions.swap(vKept);
    }
    const size_t n = vSpine.size();
    vSamples.resize(vFractions.size());
    for (size_t s = 0; s < vFractions.size(); ++s)
    {
        const float f = vFractions[s];
        // The place among the spine points: fraction 0.3 on 5 points gives 1.2, so points 1 and 2
        // are blended with a weight of 0.2. The index is held to the last point, where both ends
        // are the same and the weight has no effect.
        const float e = static_cast<float>(n - 1) * f;
        const float fFloor = std::floor(e);
        const size_t i0 = std::min(n - 1, static_cast<size_t>(std::max(0.0f, fFloor)));
        const size_t i1 = std::min(n - 1, i0 + 1);
        const float w = e - fFloor;
        SSpinePoint& rSample = vSamples[s];
        rSample = SSpinePoint();
        EyeMatrix3 m;
        // Blending the nine numbers of two frames does not leave a rotation, hence the
        // orthonormalising that follows.
        for (int c = 0; c < 9; ++c)
            m[c] = vSpine[i0].m_mOrientation[c] +
                   (vSpine[i1].m_mOrientation[c] - vSpine[i0].m_mOrientation[c]) * w;
        m.Orthonormalize();
        rSample.m_mOrientation = m;
        rSample.m_vPosition = Lerp(vSpine[i0].m_vPosition, vSpine[i1].m_vPosition, w);
        if (s > 0)
            rRings.m_fLength += (rSample.m_vPosition - vSamples[s - 1].m_vPosition).Length();
        // Measured along the straight lines between rings and starting at 0 on the first ring,
        // even when that ring's fraction is above 0.
        rSample.m_fDistance = rRings.m_fLength;
        rSample.m_fPercent = f;
    }
    // Frame smoothing.
    if (vSamples.size() > 2)
    {
        std::vector<EyeMatrix3> vFrames(vSamples.size());
        for (int nPass = 0; nPass < 5; ++nPass)
        {
            // The frames are copied before each pass, so the average does not mix old and new
            // neighbours. The first and last frame are not smoothed, which keeps the join and the
            // tip as the spine left them.
            for (size_t s = 0; s < vSamples.size(); ++s)
                vFrames[s] = vSamples[s].m_mOrientation;
            for (size_t s = 1; s + 1 < vSamples.size(); ++s)
            {
                EyeMatrix3 m;
                for (int c = 0; c < 9; ++c)
                    m[c] = (vFrames[s - 1][c] + vFrames[s + 1][c]) * 0.5f;
                m.Orthonormalize();
                vSamples[s].m_mOrientation = m;
            }
        }
    }
    // Legacy wind.
    rRings.m_nWindLevel = 0;
    std::fill(std::begin(rRings.m_afLegacyWind), std::end(rRings.m_afLegacyWind), 0.0f);
    if (!rIn.m_bLegacyWind)
        return;
    rRings.m_nWindLevel = rIn.m_nParentWindLevel;
    // A branch adds a wind level of its own up to level 2. Otherwise it passes on its parent's
    // four values unchanged, in the branch at the end.
    if (rIn.m_bWindApply && rIn.m_nParentWindLevel < 2)
    {
        ++rRings.m_nWindLevel;
        const float fPhi = rIn.m_fWindRotation * c_fTwoPi;
        EyeVec3 vSum;
        for (const SSpinePoint& rSample : vSamples)
            vSum += rSample.m_mOrientation.GetRow(0) * std::cos(fPhi) +
                    rSample.m_mOrientation.GetRow(1) * std::sin(fPhi);
        vSum.Normalize();
        // Packs a direction into one number: x as a whole number from 0 to 100, y in the first two
        // decimals and z in the next two. (0, 1, 0) gives 50 + 0.99 + 0.005 = 50.995. The factor
        // 0.99 holds y and z to 99, so they cannot carry into the part above.
        const float fPacked = std::floor((vSum.y * 0.99f + 1.0f) * 0.5f * 100.0f) / 100.0f +
                              std::floor((vSum.x + 1.0f) * 0.5f * 100.0f) +
                              std::floor((vSum.z * 0.99f + 1.0f) * 0.5f * 100.0f) / 10000.0f;
        float* w = rRings.m_afLegacyWind;
        size_t nWeight = 0;
        // Level 1 uses the first pair of values for itself. Level 2 keeps the parent's pair there
        // and puts its own weight and direction in the second pair, so nWeight must point at 2.
        if (rRings.m_nWindLevel == 1)
        {
            w[0] = rIn.m_fWindWeight;
            w[1] = fPacked;
            w[2] = 0.0f;
            w[3] = 0.0f;
        }
        else
        {
            w[0] = rIn.m_afParentWind[0];
            w[1] = rIn.m_afParentWind[1];
            w[2] = rIn.m_fWindWeight;
            w[3] = fPacked;
            nWeight = 2;
        }
        const float fRotation = std::fabs(rIn.m_fWindRotation);
        const float fFraction = fRotation - std::floor(fRotation);
        for (SSpinePoint& rSample : vSamples)
        {
            std::copy(w, w + 4, rSample.m_sBranchWind);
            const float fWeight = w[nWeight] * std::max(0.0f, rIn.m_sWindWeight.At(rSample.m_fPercent));
            // The weight goes in as thousandths and the rotation's fraction behind the point: 0.5
            // with a rotation of 0.25 is stored as 500.25. BuildSubDivCageFaces cuts off the
            // fraction and divides by 1000 to get 0.5 back, so the two must change together.
            rSample.m_sBranchWind[nWeight] = std::trunc(fWeight * 1000.0f) + fFraction;
        }
    }
    else
        for (SSpinePoint& rSample : vSamples)
            std::copy(std::begin(rIn.m_afParentWind), std::end(rIn.m_afParentWind), rSample.m_sBranchWind);
}

// Places the vertices of every ring with their displacement, relaxation and texture coordinates,
// and fills radius, V and ring index into the samples. BuildSubDivCageFaces reads both. Nothing is
// connected yet, and without samples or a positive start radius the vertex arrays stay empty.
void BuildSubDivCageRings(const SSubDivCageInput& rIn, SSubDivRings& rRings, SSubDivCage& rCage)
{
    rCage.m_vVertices.clear();
    rCage.m_vSeamVertices.clear();
    rCage.m_vOpeningDisplacement.clear();
    rCage.m_fOpeningBaseV = 0.0f;
    rCage.m_cBounds.SetEmpty();
    std::vector<SSpinePoint>& vSamples = rRings.m_vSamples;
    const size_t S = vSamples.size();
    GenerateFlares(rIn.m_sFlares, rIn.m_fSizeScalar, rCage.m_vFlares);
    // A branch without a radius has no cage: its rings would be points, which the cage refuses for
    // the whole surface it joins.
    if (S == 0 || !(rIn.m_fStartRadius > 0.0f))
        return;
    const std::vector<SCageLoopVertex>& vOpening = rIn.m_vOpening;
    // Without an opening the count is made even, since the end cap closes two columns with one
    // quad: 3 becomes 4. With an opening the ring takes the opening's count, so the attachment
    // band can join vertex to vertex.
    int32_t N = std::clamp(rIn.m_nRadial, 3, c_nMostRadial);
    N += N % 2;
    if (!vOpening.empty())
        N = static_cast<int32_t>(std::min<size_t>(vOpening.size(), static_cast<size_t>(c_nMostRadial)));
    const size_t uN = static_cast<size_t>(N);
    const float s = rIn.m_fSizeScalar;
    const float fInverseScale = s != 0.0f ? 1.0f / s : 0.0f;
    const SSubDivTexCoords& rTex = rIn.m_sTexCoords;

    // Per-sample radius and base V.
    for (size_t i = 0; i < S; ++i)
    {
        SSpinePoint& rSample = vSamples[i];
        const float t = rSample.m_fPercent;
        rSample.m_nRingStart = static_cast<int32_t>(i * uN);
        rSample.m_nRingCount = N;
        // A ring keeps a sliver of the start radius where the profile reaches 0 (a tapering branch's
        // tip): rings of one point make quads without area, which the cage refuses.
        rSample.m_fRadius = std::max(c_fLeastRingShare, rIn.m_sRadius.At(t)) * rIn.m_fStartRadius;
        rSample.m_fUnscaledRadius = rSample.m_fRadius;
        // Relative V depends on the fraction of the branch, absolute V on real length: a distance
        // of 10 with 2 tiles gives 10 * 2 * 0.075 = 1.5.
        if (rTex.m_bVRelative)
            rSample.m_fTexVBase = rIn.m_sVTile.At(t) * t * rTex.m_fVTiles + rTex.m_fMinusVOffset;
        else
            rSample.m_fTexVBase = rSample.m_fDistance * rTex.m_fVTiles * 0.075f + rTex.m_fMinusVOffset;
    }

    // The rings' start angle: the first ring turned onto the opening's edges.
    float fAlpha = 0.0f;
    if (!vOpening.empty())
    {
        const SSpinePoint& r0 = vSamples[0];
        const EyeVec3 X = r0.m_mOrientation.GetRow(0);
        const EyeVec3 Y = r0.m_mOrientation.GetRow(1);
        std::vector<EyeVec3> vRing(uN);
        for (size_t i = 0; i < uN; ++i)
        {
            const float th = static_cast<float>(i) / static_cast<float>(N) * c_fTwoPi;
            vRing[i] = r0.m_vPosition + (X * std::cos(th) + Y * std::sin(th)) * r0.m_fRadius;
        }
        // Three ring vertices give the ring's plane. The opening is projected onto it so that its
        // edges can be compared with the ring's as angles within one plane.
        EyeVec3 vNormal = (vRing[1 % uN] - vRing[0]).Cross(vRing[2 % uN] - vRing[0]);
        vNormal.Normalize();
        const float d = -vNormal.Dot(vRing[0]);
        std::vector<EyeVec3> vProjected(uN);
        for (size_t i = 0; i < uN; ++i)
        {
            const EyeVec3& p = vOpening[i].m_vPosition;
            vProjected[i] = p - vNormal * (vNormal.Dot(p) + d);
        }
        const EyeVec3 Yn = rIn.m_vStartY.Normalized();
        float fSum = 0.0f;
        for (size_t i = 0; i < uN; ++i)
        {
            const size_t j = (i + 1) % uN;
            const EyeVec3 a = (vProjected[j] - vProjected[i]).Normalized();
            const EyeVec3 b = (vRing[j] - vRing[i]).Normalized();
            float fAngle = AngleBetween(a, b);
            // AngleBetween has no sign, so the side is read from the start frame's second axis.
            // Without it, edges turned either way would add up instead of cancelling in the
            // average.
            if (b.Cross(a).Dot(Yn) < 0.0f)
                fAngle = -fAngle;
            fSum += fAngle;
        }
        fAlpha = fSum / static_cast<float>(N);
        // The average turn of the edges lines the ring up with the opening as a whole, so the
        // attachment band is not twisted. A hand-drawn branch gets a further quarter turn.
        if (rIn.m_bHandDrawn)
            fAlpha += 90.0f;
    }

    // Texture repetitions around the branch.
    float fUTiles = rTex.m_fUTiles;
    // Unless the count is fixed, it grows with the square root of the unscaled radius: 2 tiles
    // become 4 at a radius of 4.
    if (!rTex.m_bUFixed)
        fUTiles *= std::sqrt(std::max(0.0f, rIn.m_fStartRadius * fInverseScale));
    // A whole number of repetitions makes the texture meet itself at the seam; 2.6 becomes 3. A
    // count of 0 would give the whole ring a single U, so it becomes 1, as does a non-finite one.
    fUTiles = std::floor(fUTiles + 0.5f);
    if (fUTiles == 0.0f || !std::isfinite(fUTiles))
        fUTiles = 1.0f;
    rCage.m_fBaseUTiles = fUTiles;

    rCage.m_vVertices.resize(S * uN);
    rCage.m_vSeamVertices.resize(S);
    const SSubDivFlareInput& rFlares = rIn.m_sFlares;
    const bool bFlares = !rCage.m_vFlares.empty();
    float fLowest = 3.4028235e38f;
    float fHighest = -3.4028235e38f;
    SRandomStream jitter = 0;
    for (size_t i = 0; i < S; ++i)
    {
        const SSpinePoint& rSample = vSamples[i];
        const float t = rSample.m_fPercent;
        const float fRadius = rSample.m_fRadius;
        const EyeVec3 X = rSample.m_mOrientation.GetRow(0);
        const EyeVec3 Y = rSample.m_mOrientation.GetRow(1);
        const float Tz = rSample.m_mOrientation.GetRow(2).z;
        // The squeeze fades as the branch runs along the z axis: with a dampening of 1 a branch
        // pointing straight along z is not squeezed at all.
        const float fSqueeze =
            rIn.m_fSqueeze > 0.0f
                ? rIn.m_fSqueeze * rIn.m_sSqueeze.At(t) *
                      (1.0f - rIn.m_fSqueezeDampening * rIn.m_sSqueezeDampening.At(t) * std::fabs(Tz))
                : 0.0f;
        const float fJitter =
            rIn.m_fDisplacementDirectionOffset * 2.0f * rIn.m_sDisplacementDirectionOffset.At(t);
        const float fAmount = rIn.m_fDisplacementAmount * rIn.m_sDisplacementAmount.At(t) * fRadius;
        const float fContribution = bFlares ? rFlares.m_sContribution.At(t) : 0.0f;
        // On a branch without an opening the relaxation grows from 0 at the base with the square
        // root of t: 0.5 at a quarter of the length. With an opening it has its full share from
        // the base on, so the join is relaxed too.
        float fRelax = fRadius * (vOpening.empty() ? std::sqrt(std::max(0.0f, t)) : 1.0f);
        fRelax *= rIn.m_fRelaxScale * rIn.m_sRelaxScale.At(t);
        for (size_t k = 0; k <= uN; ++k)
        {
            // The extra column is the seam vertex of the ring. It lies on column 0 but has a U
            // that is a full set of tiles larger.
            SCageVertex& rVertex = k < uN ? rCage.m_vVertices[i * uN + k] : rCage.m_vSeamVertices[i];
            rVertex = SCageVertex();
            const float f = static_cast<float>(k) / static_cast<float>(N);
            const float th = (f * 360.0f + fAlpha) * c_fRadians;
            const EyeVec3 vOut = X * std::cos(th) + Y * std::sin(th);
            EyeVec3 p = rSample.m_vPosition + vOut * fRadius;
            rVertex.m_vDirection = vOut.Normalized();
            if (fSqueeze != 0.0f)
            {
                // Squeezes in x and y alone, towards the ring's centre, so heights stay.
                // m_vDirection is stored before this and still points straight out from the ring.
                p.x += (rSample.m_vPosition.x - p.x) * fSqueeze;
                p.y += (rSample.m_vPosition.y - p.y) * fSqueeze;
            }
            rVertex.m_vPosition = p;
            const float v = rSample.m_fTexVBase;
            const float u = f * fUTiles + rTex.m_fUOffset + rTex.m_fTwist * v;
            rVertex.m_vBaseTexCoords = EyeVec2(u, v);
            // With the override the map is laid over the plain ring and length fractions,
            // otherwise over the branch's texture coordinates with their tiles, offset and twist.
            const float du =
                (rIn.m_bDisplacementOverride ? f : u) * static_cast<float>(rIn.m_nDisplacementUTile) +
                rIn.m_fDisplacementUOffset;
            const float dv =
                rIn.m_fDisplacementVTile * (rIn.m_bDisplacementOverride ? t : v) - rIn.m_fDisplacementVOffset;
            const float m = SampleMap(rIn.m_fnDisplacementMap, du, dv);
            if (i == 0 && k == 0)
            {
                // The jitter stream is seeded once, from the map's sample at the first vertex, so
                // this must come before the first draw below. A non-finite sample has no integer
                // value and seeds with 0.
                const float fSeed = std::isfinite(m) ? m * 100000.0f : 0.0f;
                ReduceSeed(jitter, static_cast<uint32_t>(EyeTruncToInt(fSeed)) % 9999u);
            }
            EyeVec3 vDirection = rVertex.m_vDirection;
            vDirection.x += Signed(jitter) * fJitter;
            vDirection.y += Signed(jitter) * fJitter;
            vDirection.z += Signed(jitter) * fJitter;
            vDirection.Normalize();
            rVertex.m_vDisplacement = vDirection * ((m - 0.5f + rIn.m_fDisplacementOffset) * fAmount);
            if (bFlares)
            {
                const float fSum = FlareSum(rCage.m_vFlares, rFlares, f * c_fTwoPi, rSample.m_fDistance, t);
                if (!rFlares.m_bInternal)
                    rVertex.m_vDisplacement += rVertex.m_vDirection * (fSum * fContribution * fRadius);
                else
                {
                    // Internal flares need the lowest and highest sum of the whole surface, so
                    // this loop gathers them and a second one applies them.
                    fLowest = std::min(fLowest, fSum);
                    fHighest = std::max(fHighest, fSum);
                }
            }
            rVertex.m_fRelax = fRelax;
            // The bounds cover the undisplaced positions.
            rCage.m_cBounds.Include(p);
        }
    }
    // Internal flares pull the surface in everywhere but on the flares.
    if (bFlares && rFlares.m_bInternal && fLowest < fHighest)
        for (size_t i = 0; i < S; ++i)
        {
            const SSpinePoint& rSample = vSamples[i];
            const float t = rSample.m_fPercent;
            const float fScale = rSample.m_fRadius * rFlares.m_sContribution.At(t);
            for (size_t k = 0; k <= uN; ++k)
            {
                SCageVertex& rVertex = k < uN ? rCage.m_vVertices[i * uN + k] : rCage.m_vSeamVertices[i];
                const float f = static_cast<float>(k) / static_cast<float>(N);
                const float fSum = FlareSum(rCage.m_vFlares, rFlares, f * c_fTwoPi, rSample.m_fDistance, t);
                // Runs from -1 at the lowest sum to 0 at the highest. For sums between 0 and 2 a
                // vertex with 1 gets -0.5, so it is pulled in by half the scaled radius while the
                // flare's crest stays in place.
                const float q = (fSum - fLowest) / (fHighest - fLowest) - 1.0f;
                rVertex.m_vDisplacement += rVertex.m_vDirection * (q * fScale);
            }
        }
    if (vOpening.empty())
        return;
    // The texture V of the opening, continuing the branch's V below its first ring.
    const float P = Perimeter(vOpening);
    // The slope divides by the distance between the first two rings. When there is none, the
    // opening's V stays at the 0 set on entry.
    if (S >= 2 && vSamples[1].m_fDistance > vSamples[0].m_fDistance)
    {
        float fSlope = (vSamples[1].m_fTexVBase - vSamples[0].m_fTexVBase) /
                       (vSamples[1].m_fDistance - vSamples[0].m_fDistance);
        // Scales the slope by the opening's perimeter against the first ring's circumference, so
        // an opening wider than the ring stretches V along with U.
        if (vSamples[0].m_fRadius > 0.0f)
            fSlope *= P / (c_fTwoPi * vSamples[0].m_fRadius);
        fSlope *= rIn.m_fTextureDensity;
        EyeVec3 vMean;
        for (const SCageLoopVertex& r : vOpening)
            vMean += r.m_vPosition;
        vMean = vMean / static_cast<float>(vOpening.size());
        // Goes back from the first ring by the distance to the opening's middle: a V of 1, a
        // distance of 2 and a slope of 0.25 give 0.5.
        rCage.m_fOpeningBaseV = vSamples[0].m_fTexVBase - (vMean - vSamples[0].m_vPosition).Length() * fSlope;
    }
    // The displacement of the opening's vertices (no jitter).
    const float t1 = S >= 2 ? vSamples[1].m_fPercent : 0.0f;
    const float fAmount0 =
        rIn.m_fDisplacementAmount * rIn.m_sDisplacementAmount.At(0.0f) * vSamples[0].m_fRadius;
    rCage.m_vOpeningDisplacement.resize(uN);
    for (size_t i = 0; i < uN; ++i)
    {
        const SCageVertex& rRing = rCage.m_vVertices[i];
        const float du = (rIn.m_bDisplacementOverride ? static_cast<float>(i) / static_cast<float>(N)
                                                      : rRing.m_vBaseTexCoords.x) *
                             static_cast<float>(rIn.m_nDisplacementUTile) +
                         rIn.m_fDisplacementUOffset;
        const float dv = (rIn.m_bDisplacementOverride ? -(rIn.m_fDisplacementVTile * t1)
                                                      : rIn.m_fDisplacementVTile * rCage.m_fOpeningBaseV) -
                         rIn.m_fDisplacementVOffset;
        const float m = SampleMap(rIn.m_fnDisplacementMap, du, dv);
        rCage.m_vOpeningDisplacement[i] =
            rRing.m_vDirection * ((m - 0.5f + rIn.m_fDisplacementOffset) * fAmount0);
    }
}

// Connects the ring vertices of BuildSubDivCageRings into quads: the attachment band first when
// there is one, then the ring bands from base to tip, then the cap. Each band face gets a matching
// m_vSubdFaces entry of vertex numbers, at the same index.
void BuildSubDivCageFaces(const SSubDivFaceInput& rIn, const SSubDivCageInput& rCageIn,
                          const SSubDivRings& rRings, SSubDivCage& rCage, CNode* pSource)
{
    rCage.m_vFaces.clear();
    rCage.m_vBandFlags.clear();
    rCage.m_vSubdFaces.clear();
    rCage.m_nLastBandFace = -1;
    rCage.m_nCapCentreFace = -1;
    // Counted up before the early returns, so claims on the former faces become stale even when
    // this build ends without faces.
    ++rCage.m_uBuild;
    const std::vector<SSpinePoint>& vSamples = rRings.m_vSamples;
    const size_t S = vSamples.size();
    if (S < 2 || rCage.m_vVertices.empty())
        return;
    const int32_t N = vSamples[0].m_nRingCount;
    const size_t uN = static_cast<size_t>(std::max(N, 0));
    if (uN == 0 || rCage.m_vVertices.size() < S * uN || rCage.m_vSeamVertices.size() < S)
        return;
    const std::vector<SCageLoopVertex>& vOpening = rCageIn.m_vOpening;
    // The band joins opening and ring one to one, so a different vertex count, as when the opening
    // is larger than the radial bound, leaves the branch unattached.
    const bool bAttach = !vOpening.empty() && !rIn.m_bDetached && vOpening.size() == uN &&
                         rCage.m_vOpeningDisplacement.size() == uN;
    const size_t C = bAttach ? uN : 0;
    // With 5 rings of 8 vertices and an opening there are 4 * 8 + 8 = 40 faces. C shifts the ring
    // bands behind the attachment band, which is why their index starts at C.
    const size_t nFaces = (S - 1) * uN + C;
    rCage.m_vFaces.resize(nFaces);
    rCage.m_vBandFlags.assign(nFaces, 1);
    rCage.m_vSubdFaces.resize(nFaces);

    // Wind weights of every sample.
    std::vector<std::array<float, 2>> vWind(S);
    for (size_t s = 0; s < S; ++s)
        for (int w = 0; w < 2; ++w)
        {
            float f = vSamples[s].m_sBranchWind[w == 0 ? 0 : 2];
            // Undoes the packing of BuildSubDivRingSamples: 500.25 loses its fraction and becomes
            // 0.5.
            if (rIn.m_bLegacyWind)
                f = (f - (f - std::trunc(f))) / 1000.0f;
            vWind[s][static_cast<size_t>(w)] = f;
        }

    // Ring bands.
    for (size_t j = 0; j + 1 < S; ++j)
    {
        const size_t a = static_cast<size_t>(vSamples[j].m_nRingStart);
        const size_t b = static_cast<size_t>(vSamples[j + 1].m_nRingStart);
        if (j + 2 == S)
            rCage.m_nLastBandFace = static_cast<int32_t>(C + j * uN);
        for (size_t k = 0; k < uN; ++k)
        {
            const bool bClosing = k + 1 == uN;
            const size_t k1 = bClosing ? 0 : k + 1;
            SCageQuad& rFace = rCage.m_vFaces[C + j * uN + k];
            rFace.m_pSource = pSource;
            rFace.m_nSkin = 0;
            rFace.m_bUsed = true;
            // Corners 0 and 1 lie on the ring nearer the tip, 2 and 3 on the ring nearer the base.
            // The relaxing, the cap and the attaching of children all pick corners by this order.
            rFace.m_aCorners[0] = CornerOf(rCage.m_vVertices[b + k1]);
            rFace.m_aCorners[1] = CornerOf(rCage.m_vVertices[b + k]);
            rFace.m_aCorners[2] = CornerOf(rCage.m_vVertices[a + k]);
            rFace.m_aCorners[3] = CornerOf(rCage.m_vVertices[a + k1]);
            if (bClosing)
            {
                // The last face ends on column 0, whose U belongs to the start of the texture.
                // With the seam's U the face covers its one step of texture instead of running
                // back across the full width. The vertex numbers below still use column 0, so the
                // surface itself stays closed.
                rFace.m_aCorners[0].m_vTexCoords.x = rCage.m_vSeamVertices[j + 1].m_vBaseTexCoords.x;
                rFace.m_aCorners[3].m_vTexCoords.x = rCage.m_vSeamVertices[j].m_vBaseTexCoords.x;
            }
            SetWind(rFace.m_aCorners[0], vWind[j + 1].data(), vSamples[j + 1].m_fPercent);
            SetWind(rFace.m_aCorners[1], vWind[j + 1].data(), vSamples[j + 1].m_fPercent);
            SetWind(rFace.m_aCorners[2], vWind[j].data(), vSamples[j].m_fPercent);
            SetWind(rFace.m_aCorners[3], vWind[j].data(), vSamples[j].m_fPercent);
            SSubdFace& rSubd = rCage.m_vSubdFaces[C + j * uN + k];
            rSubd.m_anCorners[0] = static_cast<int32_t>(b + k1);
            rSubd.m_anCorners[1] = static_cast<int32_t>(b + k);
            rSubd.m_anCorners[2] = static_cast<int32_t>(a + k);
            rSubd.m_anCorners[3] = static_cast<int32_t>(a + k1);
            rSubd.m_bEnabled = true;
        }
    }

    // The attachment band between the opening and the first ring.
    if (bAttach)
    {
        // The opening's vertices go behind the ring vertices, so the ring indices in the samples
        // stay valid. q is the number of the first of them.
        const size_t q = rCage.m_vVertices.size();
        for (size_t l = 0; l < C; ++l)
        {
            SCageVertex sVertex;
            sVertex.m_vPosition = vOpening[l].m_vPosition;
            sVertex.m_vBaseTexCoords = vOpening[l].m_vTexCoords;
            sVertex.m_vDisplacement = rCage.m_vOpeningDisplacement[l];
            rCage.m_vVertices.push_back(sVertex);
        }
        const float fOpeningV = rCage.m_fOpeningBaseV;
        for (size_t l = 0; l < C; ++l)
        {
            const size_t l1 = (l + 1) % C;
            const SCageQuad& rBand = rCage.m_vFaces[C + l];
            SCageQuad& rFace = rCage.m_vFaces[l];
            rFace.m_pSource = pSource;
            rFace.m_nSkin = 0;
            rFace.m_bUsed = true;
            // A flag of 0 keeps children off the attachment band; AttachSubDivChild fails when its
            // circle touches such a face.
            rCage.m_vBandFlags[l] = 0;
            // Copies the lower corners of the band face above, so the ring bands must be finished
            // by now. The opening's corners then take over the relaxation and U of the ring corner
            // in their column.
            rFace.m_aCorners[0] = rBand.m_aCorners[3];
            rFace.m_aCorners[1] = rBand.m_aCorners[2];
            SCageCorner& r2 = rFace.m_aCorners[2];
            SCageCorner& r3 = rFace.m_aCorners[3];
            r2 = SCageCorner();
            r3 = SCageCorner();
            r2.m_vPosition = vOpening[l].m_vPosition;
            r3.m_vPosition = vOpening[l1].m_vPosition;
            r2.m_vAfterOffset = rCage.m_vOpeningDisplacement[l];
            r3.m_vAfterOffset = rCage.m_vOpeningDisplacement[l1];
            r2.m_fRelax = rFace.m_aCorners[1].m_fRelax;
            r3.m_fRelax = rFace.m_aCorners[0].m_fRelax;
            r2.m_vTexCoords = EyeVec2(rFace.m_aCorners[1].m_vTexCoords.x, fOpeningV);
            r3.m_vTexCoords = EyeVec2(rFace.m_aCorners[0].m_vTexCoords.x, fOpeningV);
            const float afNone[2] = {0.0f, 0.0f};
            SetWind(rFace.m_aCorners[0], vWind[0].data(), 0.0f);
            SetWind(rFace.m_aCorners[1], vWind[0].data(), 0.0f);
            // The opening lies on the parent and gets no wind of this branch, while the ring end
            // takes the first sample's weights. The band stretches between the two.
            SetWind(r2, afNone, 0.0f);
            SetWind(r3, afNone, 0.0f);
            SSubdFace& rSubd = rCage.m_vSubdFaces[l];
            rSubd.m_anCorners[0] = static_cast<int32_t>(l1);
            rSubd.m_anCorners[1] = static_cast<int32_t>(l);
            rSubd.m_anCorners[2] = static_cast<int32_t>(q + l);
            rSubd.m_anCorners[3] = static_cast<int32_t>(q + l1);
            rSubd.m_bEnabled = true;
        }
        // Runs after both bands exist, because it moves the corners they share, and before the
        // cap, which adds faces behind them.
        RelaxOpening(rCage, C);
        // The opening's u spread by arc length between the first and the last face's.
        const float P = Perimeter(vOpening);
        if (P > 0.0f)
        {
            const float U0 = rCage.m_vFaces[0].m_aCorners[2].m_vTexCoords.x;
            const float U1 = rCage.m_vFaces[C - 1].m_aCorners[3].m_vTexCoords.x;
            float fWalked = 0.0f;
            for (size_t l = 0; l < C; ++l)
            {
                // Spreads U by length walked, so unequal opening edges do not squash the texture:
                // after 1 of a perimeter of 4 it is a quarter of the way from U0 to U1. The two
                // end values are not rewritten; they carry the seam.
                if (l > 0)
                    rCage.m_vFaces[l].m_aCorners[2].m_vTexCoords.x = U0 + (U1 - U0) * fWalked / P;
                fWalked += (vOpening[(l + 1) % C].m_vPosition - vOpening[l].m_vPosition).Length();
                if (l + 1 < C)
                    rCage.m_vFaces[l].m_aCorners[3].m_vTexCoords.x = U0 + (U1 - U0) * fWalked / P;
            }
        }
    }
    // Comes last because it appends its faces. The indices of the bands, and the match between
    // m_vFaces and m_vSubdFaces, hold for the part before it.
    BuildEndCap(rIn, rRings, rCage);
}

// Cuts a hole for a child into the parent's cage: find the face under the start, claim the faces
// within the child's radius, and return their outline as an ordered loop. Answers 0 when done, 4
// when the parent cannot be joined this way, and 1 when no usable opening was found. rvStart is
// moved onto the surface as soon as a face is hit, even if a later step answers 1.
int32_t AttachSubDivChild(SSubDivCage& rParent, bool bParentUnderCage, bool bParentDetached, EyeVec3& rvStart,
                          const EyeMatrix3& matStart, float fRadius, float fUpper, float fLower,
                          SSubDivAttachment& rOut)
{
    rOut.m_vClaimedFaces.clear();
    rOut.m_uParentBuild = rParent.m_uBuild;
    if (!bParentUnderCage || bParentDetached)
        return 4;
    rOut.m_fParentBaseUTiles = rParent.m_fBaseUTiles;
    std::vector<SCageQuad>& vFaces = rParent.m_vFaces;
    const size_t nFaces = std::min({vFaces.size(), rParent.m_vBandFlags.size()});
    // A face can be claimed while no other child holds it and it belongs to a ring band;
    // attachment and cap faces have a flag of 0.
    const auto Free = [&](size_t f) { return vFaces[f].m_bUsed && rParent.m_vBandFlags[f] != 0; };
    const EyeVec3 P0 = rvStart;
    const EyeVec3 n = matStart.GetRow(1);
    if (!IsFinite(P0) || !IsFinite(n) || !std::isfinite(fRadius))
        return 1;

    // The face under the start, along the start frame's second axis.
    size_t h = nFaces;
    EyeVec3 P;
    for (size_t f = 0; f < nFaces && h == nFaces; ++f)
    {
        if (!Free(f))
            continue;
        const SCageCorner* c = vFaces[f].m_aCorners;
        // Splits the quad along the diagonal from corner 2 to corner 0. The first free face that
        // is hit, in face order, ends the search.
        const EyeVec3 aTriangles[2][3] = {{c[2].m_vPosition, c[1].m_vPosition, c[0].m_vPosition},
                                          {c[2].m_vPosition, c[0].m_vPosition, c[3].m_vPosition}};
        for (const auto& tri : aTriangles)
        {
            float t = 0.0f;
            float u = 0.0f;
            float v = 0.0f;
            if (IntersectRayTriangle(P0, n, tri[0], tri[1], tri[2], t, u, v) != 0)
            {
                h = f;
                P = tri[0] * (1.0f - u - v) + tri[1] * u + tri[2] * v;
                break;
            }
        }
    }
    if (h == nFaces)
        return 1;
    rvStart = P;
    const SCageCorner* ch = vFaces[h].m_aCorners;
    // e1 runs round the parent, from column k + 1 to column k, and e2 along it towards its base.
    // Both average two opposite edges of the hit face.
    const EyeVec3 e1 =
        ((ch[1].m_vPosition - ch[0].m_vPosition) + (ch[2].m_vPosition - ch[3].m_vPosition)).Normalized();
    const EyeVec3 e2 =
        ((ch[3].m_vPosition - ch[0].m_vPosition) + (ch[2].m_vPosition - ch[1].m_vPosition)).Normalized();
    EyeVec3 vPlane = n;
    if (vPlane.Length() > 0.0f)
        vPlane.Normalize();
    const float dPlane = -vPlane.Dot(P);
    const auto Project = [&](const EyeVec3& c) { return c - vPlane * (vPlane.Dot(c) + dPlane); };

    // The faces the spread circle touches.
    std::vector<size_t> vCandidates;
    for (size_t f = 0; f < vFaces.size(); ++f)
    {
        const SCageCorner* c = vFaces[f].m_aCorners;
        EyeVec3 vNormal =
            (c[0].m_vPosition - c[2].m_vPosition).Cross(c[1].m_vPosition - c[2].m_vPosition).Normalized() +
            (c[3].m_vPosition - c[2].m_vPosition).Cross(c[0].m_vPosition - c[2].m_vPosition);
        vNormal.Normalize();
        // Leaves out faces turned more than about 75 degrees away from the start axis, such as the
        // far side of the parent, which the projection below would lay on top of the near side.
        if (vNormal.Dot(n) < 0.25f)
            continue;
        EyeVec3 p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = Project(c[k].m_vPosition);
        bool bTouched = false;
        for (int k = 0; k < 4 && !bTouched; ++k)
        {
            EyeVec3 q;
            const float fDistance = DistanceToSegment(P, p[k], p[(k + 1) % 4], q);
            const float s = (P - q).Normalized().Dot(e2);
            // s is positive where the edge lies on the tip side of the start, so fUpper widens the
            // circle there and fLower widens it on the base side. Straight towards the tip with
            // fUpper = 0.5 the radius counts 1.5 times.
            const float fSpread = s <= 0.0f ? 1.0f - s * fLower : 1.0f + s * fUpper;
            if (!(fSpread * fRadius <= fDistance))
                bTouched = true;
        }
        if (!bTouched)
            continue;
        // A touched face that is taken or is not a ring band makes the whole attachment fail.
        // Nothing has been reserved up to here, so the parent is unchanged.
        if (f >= nFaces || !Free(f) || f >= rParent.m_vSubdFaces.size())
            return 1;
        vCandidates.push_back(f);
    }
    // A small circle can lie inside one face without reaching its edges; the face that was hit is
    // then the whole opening.
    if (vCandidates.empty())
        vCandidates.push_back(h);
    if (h >= rParent.m_vSubdFaces.size())
        return 1;

    // Reserve, and keep the edges that belong to exactly one reserved face.
    std::set<std::pair<int32_t, int32_t>> setEdges;
    std::map<int32_t, int32_t> mapUses;
    for (size_t f : vCandidates)
    {
        vFaces[f].m_bUsed = false;
        SSubdFace& rSubd = rParent.m_vSubdFaces[f];
        rSubd.m_bEnabled = false;
        rOut.m_vClaimedFaces.push_back(static_cast<int32_t>(f));
        for (int k = 0; k < 4; ++k)
        {
            const int32_t a = rSubd.m_anCorners[k];
            const int32_t b = rSubd.m_anCorners[(k + 1) % 4];
            const std::pair<int32_t, int32_t> sEdge(std::min(a, b), std::max(a, b));
            // The second visit to an edge removes it, so inner edges cancel and the outline
            // remains. Two neighbouring faces bring 8 edges, the shared one drops out and 6 are
            // left. Sorting the two numbers makes both directions of an edge the same key.
            if (!setEdges.erase(sEdge))
                setEdges.insert(sEdge);
            ++mapUses[a];
        }
    }
    const auto Vertex = [&](int32_t v) -> const SCageVertex*
    {
        return v >= 0 && static_cast<size_t>(v) < rParent.m_vVertices.size()
                   ? &rParent.m_vVertices[static_cast<size_t>(v)]
                   : nullptr;
    };

    // The loop starts at the boundary vertex lying furthest along e1.
    rOut.m_fOpeningAngle = 0.0f;
    int32_t nStart = -1;
    float fBest = -10.0f;
    for (const auto& [v, nUses] : mapUses)
    {
        const SCageVertex* pVertex = Vertex(v);
        // A vertex used by four claimed faces lies inside the hole and cannot be on the outline.
        if (nUses >= 4 || pVertex == nullptr)
            continue;
        EyeVec3 w = Project(pVertex->m_vPosition) - P;
        w.Normalize();
        const float a = w.Dot(e1);
        if (!(a > fBest))
            continue;
        fBest = a;
        nStart = v;
        float fAngle = AngleBetween(w, e1);
        if (w.Cross(e1).Dot(n) > 0.0f)
            fAngle = -fAngle;
        rOut.m_fOpeningAngle = fAngle;
    }
    // From here on an answer of 1 leaves the faces reserved. They are listed in m_vClaimedFaces,
    // so ReleaseSubDivFaces can give them back.
    if (nStart < 0)
        return 1;
    std::vector<std::pair<int32_t, int32_t>> vAtStart;
    for (const auto& sEdge : setEdges)
        if (sEdge.first == nStart || sEdge.second == nStart)
            vAtStart.push_back(sEdge);
    // A plain outline has exactly two edges at a vertex. More would mean that it touches itself
    // there and has no single way round.
    if (vAtStart.size() != 2)
        return 1;
    const auto Other = [](const std::pair<int32_t, int32_t>& e, int32_t v)
    { return e.first == v ? e.second : e.first; };
    const SCageVertex* pS = Vertex(nStart);
    const SCageVertex* pA = Vertex(Other(vAtStart[0], nStart));
    const SCageVertex* pB = Vertex(Other(vAtStart[1], nStart));
    if (pS == nullptr || pA == nullptr || pB == nullptr)
        return 1;
    const float fA = (pA->m_vPosition - pS->m_vPosition).Normalized().Dot(e2);
    const float fB = (pB->m_vPosition - pS->m_vPosition).Normalized().Dot(e2);
    // Sets out along the edge that leads more towards the parent's base, so loops on different
    // parents run the same way round and match the order of the child's ring.
    std::pair<int32_t, int32_t> sEdge = fA > fB ? vAtStart[0] : vAtStart[1];
    const auto LoopVertex = [](const SCageVertex& r)
    {
        SCageLoopVertex s;
        s.m_vPosition = r.m_vPosition;
        s.m_vTexCoords = r.m_vBaseTexCoords;
        return s;
    };
    rOut.m_vOpening.clear();
    rOut.m_vOpening.push_back(LoopVertex(*pS));
    int32_t nCurrent = nStart;
    for (;;)
    {
        const int32_t nNext = Other(sEdge, nCurrent);
        if (nNext == nStart)
            break;
        const SCageVertex* pNext = Vertex(nNext);
        if (pNext == nullptr)
            break;
        rOut.m_vOpening.push_back(LoopVertex(*pNext));
        // The edge just walked is removed, so the search for the next edge at this vertex cannot
        // turn back. The walk ends at the start vertex, or where no edge goes on.
        setEdges.erase(sEdge);
        nCurrent = nNext;
        auto it = std::find_if(setEdges.begin(), setEdges.end(),
                               [&](const auto& e) { return e.first == nCurrent || e.second == nCurrent; });
        if (it == setEdges.end())
            break;
        sEdge = *it;
    }
    return 0;
}

// Claims the parent's end cap for a branch that continues it. No opening loop is made;
// ContinueSubDivParentRing joins the two rings instead. The first loop checks the whole cap before
// the second takes it, so a refused claim changes no face.
int32_t ExtendSubDivParent(SSubDivCage& rParent, const SSubDivRings& rParentRings, SSubDivAttachment& rOut)
{
    rOut.m_vOpening.clear();
    rOut.m_vClaimedFaces.clear();
    rOut.m_uParentBuild = rParent.m_uBuild;
    rOut.m_fParentBaseUTiles = rParent.m_fBaseUTiles;
    rOut.m_fOpeningAngle = 0.0f;
    const std::vector<SSpinePoint>& vSamples = rParentRings.m_vSamples;
    if (vSamples.size() < 2 || rParent.m_nLastBandFace < 0 || vSamples.back().m_nRingCount <= 0)
        return 1;
    // The cap begins right after the last ring band: its first face plus one face for each column.
    const size_t uFirst =
        static_cast<size_t>(rParent.m_nLastBandFace) + static_cast<size_t>(vSamples.back().m_nRingCount);
    if (uFirst > rParent.m_vFaces.size())
        return 1;
    // A cap another extension holds stays with it.
    for (size_t f = uFirst; f < rParent.m_vFaces.size(); ++f)
        if (!rParent.m_vFaces[f].m_bUsed)
            return 1;
    for (size_t f = uFirst; f < rParent.m_vFaces.size(); ++f)
    {
        rParent.m_vFaces[f].m_bUsed = false;
        if (f < rParent.m_vSubdFaces.size())
            rParent.m_vSubdFaces[f].m_bEnabled = false;
        rOut.m_vClaimedFaces.push_back(static_cast<int32_t>(f));
    }
    return 0;
}

// Lets a branch start on its parent's last ring. It needs the ring vertices of both cages and must
// run before the branch's BuildSubDivCageFaces, which copies vertices into corners. A different
// ring count returns false with nothing changed.
bool ContinueSubDivParentRing(const SSubDivCage& rParent, const SSubDivRings& rParentRings,
                              SSubDivRings& rRings, SSubDivCage& rCage)
{
    const std::vector<SSpinePoint>& vParent = rParentRings.m_vSamples;
    std::vector<SSpinePoint>& vSamples = rRings.m_vSamples;
    if (vParent.empty() || vSamples.empty() || rCage.m_vSeamVertices.empty() ||
        rParent.m_vSeamVertices.size() < vParent.size())
        return false;
    const SSpinePoint& rEnd = vParent.back();
    const int32_t N = vSamples.front().m_nRingCount;
    if (N <= 0 || rEnd.m_nRingCount != N || rEnd.m_nRingStart < 0 ||
        static_cast<size_t>(rEnd.m_nRingStart + N) > rParent.m_vVertices.size() ||
        static_cast<size_t>(vSamples.front().m_nRingStart + N) > rCage.m_vVertices.size())
        return false;
    // Shifts the branch's V to go on from the parent's tip: if the parent ends at 3.2 and the
    // branch starts at 0, its V rises by 3.2 throughout. The shift comes before the copy below, or
    // the parent's vertices would be shifted as well.
    const float dV = rEnd.m_fTexVBase - vSamples.front().m_fTexVBase;
    for (SSpinePoint& rSample : vSamples)
        rSample.m_fTexVBase += dV;
    for (SCageVertex& rVertex : rCage.m_vVertices)
        rVertex.m_vBaseTexCoords.y += dV;
    for (SCageVertex& rVertex : rCage.m_vSeamVertices)
        rVertex.m_vBaseTexCoords.y += dV;
    const size_t uFrom = static_cast<size_t>(rEnd.m_nRingStart);
    const size_t uTo = static_cast<size_t>(vSamples.front().m_nRingStart);
    // Whole vertices are copied, with displacement and relaxation, so both surfaces stay together
    // after these are applied and not just at the bare positions.
    for (size_t k = 0; k < static_cast<size_t>(N); ++k)
        rCage.m_vVertices[uTo + k] = rParent.m_vVertices[uFrom + k];
    rCage.m_vSeamVertices.front() = rParent.m_vSeamVertices[vParent.size() - 1];
    vSamples.front().m_fTexVBase = rEnd.m_fTexVBase;
    return true;
}

void ReleaseSubDivFaces(SSubDivCage& rParent, SSubDivAttachment& rAttachment)
{
    // After a rebuild of the parent the numbers would point at other faces, perhaps held by
    // another child. The claims are then merely forgotten, since a rebuilt ring band starts out
    // unclaimed.
    if (rAttachment.m_uParentBuild == rParent.m_uBuild)
        for (int32_t f : rAttachment.m_vClaimedFaces)
            if (f >= 0 && static_cast<size_t>(f) < rParent.m_vFaces.size())
            {
                // End-cap faces have no subdivision-face entry.
                if (static_cast<size_t>(f) < rParent.m_vSubdFaces.size())
                    rParent.m_vSubdFaces[static_cast<size_t>(f)].m_bEnabled = true;
                rParent.m_vFaces[static_cast<size_t>(f)].m_bUsed = true;
            }
    // An empty list makes a second release harmless: it could otherwise free faces that another
    // child has claimed in the meantime.
    rAttachment.m_vClaimedFaces.clear();
}
