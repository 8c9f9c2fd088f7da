// Processor evaluation of the wind motion of exported points (visual-effects, legacy and Lumberyard
// modes). Every function here reads only its arguments, so the callers run them in parallel.

#include "export/context/ExportWindMotion.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportHierarchy.h"
#include "model/geometry/SkinVertex.h"
#include "model/tree/WindState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// Rounds down, so the result stays in 0 .. 1 for negative input too: -0.25 gives 0.75.
// LegacyUnpack cuts toward zero instead, so the two must not be swapped.
double FractD(double t)
{
    return t - std::floor(t);
}
float Fract(float t)
{
    return t - std::floor(t);
}

// Scales v to the length, when v has a length at all.
EyeVec3 WithLength(const EyeVec3& v, float fLength)
{
    const float f = v.Length();
    return f > 0.0f ? v * (fLength / f) : v;
}

// Rounding can push the dot product of two unit vectors just past 1, where acos would return NaN
// and spoil the whole point; hence the clamp.
float SafeAcos(float c)
{
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

EyeVec3 Vec(const float* af)
{
    return EyeVec3(af[0], af[1], af[2]);
}

// Ashima Arts / Stefan Gustavson 3D simplex noise, a sum in -1 .. 1 after the factor 42.
float Mod289(float x)
{
    return x - std::floor(x * (1.0f / 289.0f)) * 289.0f;
}
// Works on whole numbers held in floats. The largest input SimplexSum passes is 288 + 288 + 1 =
// 577, and (577 * 34 + 1) * 577 = 11320163 is still below 2^24, so nothing is rounded. Without the
// Mod289 steps large coordinates would lose that exactness.
float Permute(float x)
{
    return Mod289((x * 34.0f + 1.0f) * x);
}
float Step(float fEdge, float x)
{
    return x < fEdge ? 0.0f : 1.0f;
}
// Skews the point onto a cube lattice, finds the four corners of the tetrahedron around it, hashes
// a gradient for each corner and adds their faded contributions. The factor 42 is not applied
// here; SimplexNoise3 brings it in.
float SimplexSum(const EyeVec3& v)
{
    const float Cx = 1.0f / 6.0f, Cy = 1.0f / 3.0f;
    const float fSkew = (v.x + v.y + v.z) * Cy;
    EyeVec3 i(std::floor(v.x + fSkew), std::floor(v.y + fSkew), std::floor(v.z + fSkew));
    const float fUnskew = (i.x + i.y + i.z) * Cx;
    const EyeVec3 x0 = v - i + EyeVec3(fUnskew, fUnskew, fUnskew);
    // Ranks the components of x0 to choose the walk from the first corner to the last: i1 steps
    // along the largest component, i2 along the two largest. For x0 = (0.5, 0.3, 0.1), g = (1, 1,
    // 0) and l = (0, 0, 1), which gives i1 = (1, 0, 0) and i2 = (1, 1, 0).
    const EyeVec3 g(Step(x0.y, x0.x), Step(x0.z, x0.y), Step(x0.x, x0.z));
    const EyeVec3 l(1.0f - g.x, 1.0f - g.y, 1.0f - g.z);
    // l.zxy
    const EyeVec3 i1(std::min(g.x, l.z), std::min(g.y, l.x), std::min(g.z, l.y));
    const EyeVec3 i2(std::max(g.x, l.z), std::max(g.y, l.x), std::max(g.z, l.y));
    // Each lattice step adds one more unskew of 1/6 to the offset: 1/6, then 2/6, and for the last
    // corner -1 + 3/6 = -0.5.
    const EyeVec3 x1 = x0 - i1 + EyeVec3(Cx, Cx, Cx);
    const EyeVec3 x2 = x0 - i2 + EyeVec3(Cy, Cy, Cy);
    const EyeVec3 x3 = x0 - EyeVec3(0.5f, 0.5f, 0.5f);
    i = EyeVec3(Mod289(i.x), Mod289(i.y), Mod289(i.z));
    const float aiZ[4] = {0.0f, i1.z, i2.z, 1.0f};
    const float aiY[4] = {0.0f, i1.y, i2.y, 1.0f};
    const float aiX[4] = {0.0f, i1.x, i2.x, 1.0f};
    float p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = Permute(Permute(Permute(i.z + aiZ[k]) + i.y + aiY[k]) + i.x + aiX[k]);
    // ns = (2/7, -13/14, 1/7)
    const float nsx = 2.0f / 7.0f, nsy = -13.0f / 14.0f, nsz = 1.0f / 7.0f;
    float gx[4], gy[4], h[4];
    for (int k = 0; k < 4; ++k)
    {
        // Takes the hash modulo 49 and splits it into a column and a row of 0 .. 6, so gx and gy
        // run from -13/14 to 11/14. h is then the height over that grid cell on an octahedron.
        const float j = p[k] - 49.0f * std::floor(p[k] * nsz * nsz);
        const float fx = std::floor(j * nsz);
        const float fy = std::floor(j - 7.0f * fx);
        gx[k] = fx * nsx + nsy;
        gy[k] = fy * nsx + nsy;
        h[k] = 1.0f - std::fabs(gx[k]) - std::fabs(gy[k]);
    }
    // b0 = (x.xy, y.xy), b1 = (x.zw, y.zw); a = b + s * sh, swizzled xzyw.
    EyeVec3 aGrad[4];
    for (int k = 0; k < 4; ++k)
    {
        // sh is -1 where h is not positive and 0 elsewhere, so only cells outside the upper half
        // are folded down. With gx = gy = 11/14, h is -8/14 and both components become -3/14.
        const float sh = -Step(h[k], 0.0f);
        const float sx = std::floor(gx[k]) * 2.0f + 1.0f;
        const float sy = std::floor(gy[k]) * 2.0f + 1.0f;
        aGrad[k] = EyeVec3(gx[k] + sx * sh, gy[k] + sy * sh, h[k]);
    }
    const EyeVec3 ax[4] = {x0, x1, x2, x3};
    float fSum = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float fNorm = 1.79284291400159f - 0.85373472095314f * aGrad[k].Dot(aGrad[k]);
        const EyeVec3 vGrad = aGrad[k] * fNorm;
        // The corner's weight falls to zero at a squared distance of 0.6. The clamp must come
        // before the squaring, or far corners would return with a positive weight.
        float m = std::max(0.6f - ax[k].Dot(ax[k]), 0.0f);
        m = m * m;
        fSum += m * m * vGrad.Dot(ax[k]);
    }
    return fSum;
}

// Visual-effects helpers over one scratch record.
struct SVfxContext
{
    // A reference, so the scratch record must outlive the context and a write to its position
    // shows through here. W and vInstance are copies made at construction.
    const SVfxWindScratch& s;
    EyeVec3 W;
    EyeVec3 vInstance;

    explicit SVfxContext(const SVfxWindScratch& r)
        : s(r), W(Vec(r.m_afBlock)), vInstance(Vec(r.m_afInstance) * r.m_fInstanceScale)
    {
    }
    // Both noises answer in about 0 .. 1, so the callers can map either one to a swing with 2 * n
    // - 1.
    float Noise(const EyeVec3& p) const { return s.m_bValueNoise ? ValueNoise3(p) : SimplexNoise3(p); }
    // k runs from 1 to 4, eight floats each: level 1 starts at 20 and level 4 ends at 51, just
    // before the frond values at 52.
    const float* Level(int k) const { return s.m_afBlock + 20 + 8 * (k - 1); }
};

// Turns a level's origin into a repeatable fraction, so every point that shares the origin gets
// the same twist of the bend axis. The product is formed in double because its fraction is what
// counts.
float LevelHash(const EyeVec3& o)
{
    return static_cast<float>(FractD(double(o.x) * 1346.3 * double(o.y) + double(o.z)));
}

// Bends the segment V, which starts at O and runs along D, by one level's settings R, and returns
// the bent segment without O. E gathers the turns of the levels passed so far and is changed here,
// so the calls must run from the trunk outwards and anything needing the earlier E must be
// computed first.
EyeVec3 VfxBendLevel(const SVfxContext& c, const float* R, const EyeVec3& V, const EyeVec3& O,
                     const EyeVec3& D, float L, float r, float h, SWindMatrix3& E)
{
    const EyeVec3& W = c.W;
    const float fCos = D.Dot(W);
    const float alpha = SafeAcos(fCos);
    // Fades the steady pull to nothing when the segment points straight along or against the wind.
    const float beta = std::sqrt(std::max(0.0f, 1.0f - std::fabs(fCos)));
    // Scales the wind's shift of the noise sample: 1 for a segment pointing downwind, 0.25 across
    // the wind, 0 straight into it.
    const float k = ((fCos + 1.0f) * 0.5f) * ((fCos + 1.0f) * 0.5f);
    const EyeVec3 N = (c.vInstance + O + D * L) * R[3] + EyeVec3(R[0] + 100.0f, R[1] - 100.0f, R[2] + 55.0f) +
                      W * (R[6] * r * k);
    const float nu = c.Noise(N);
    const float fLoose = 1.0f - R[4];
    // Twists the bend axis around the segment by an amount fixed by the hash. R[4] = 1 leaves no
    // twist, 0 allows up to half a turn either way, and 0.5 gives 0.5^4 * 180 = 11.25 degrees at
    // most.
    const SWindMatrix3 T = AxisAngleMatrix(D, fLoose * fLoose * fLoose * fLoose * c_fPi * (2.0f * h - 1.0f));
    const EyeVec3 b = T.Transposed() * W.Cross(D);
    // The noise part swings both ways; the second part is the steady lean. It is negative because
    // a positive turn about W x D leads away from the wind. Both grow with r, so a ratio of 0
    // leaves the segment straight.
    const float theta = R[5] * (2.0f * nu - 1.0f) * r - R[4] * r * alpha * beta;
    const SWindMatrix3 M = AxisAngleMatrix(b, theta);
    EyeVec3 vResult = M * V;
    // A bent segment is drawn in slightly: theta = 0.5 keeps 95 percent of the length, and from 1
    // upwards it stays at 90 percent.
    const float lambda = V.Length() * (1.0f - 0.1f * std::min(std::fabs(theta), 1.0f));
    if (lambda > 0.0f)
        vResult = WithLength(vResult, lambda);
    // The returned segment has taken the turn M once, while E takes it twice for what is passed
    // through it later.
    E = M * (M * E);
    return vResult;
}

// Sways the whole model. Both noise samples depend on the instance and the block but not on P, so
// all points of one instance move in step and differ only by eta. At eta = 0 both angles vanish
// and P stays where it is.
EyeVec3 VfxSharedMotion(const SVfxContext& c, const EyeVec3& P, float eta)
{
    const float* R0 = c.s.m_afBlock + 12;
    const EyeVec3 N1 = c.vInstance + Vec(R0);
    const float nu1 = c.Noise(N1);
    const EyeVec3 N2(0.5f * N1.x + 150.0f, 0.5f * N1.y + 100.0f, 0.5f * N1.z - 300.0f);
    const float nu2 = c.Noise(N2);
    const float fLength = P.Length();
    if (fLength == 0.0f)
        return P;
    const EyeVec3& W = c.W;
    const SWindMatrix3 M1 = AxisAngleMatrix(EyeVec3(0.0f, 0.0f, 1.0f), R0[6] * (2.0f * nu2 - 1.0f) * eta);
    // The axis is W x up, so this is the lean of VfxBendLevel with the up axis as the segment. A
    // vertical wind gives a zero axis, for which AxisAngleMatrix returns no turn.
    const SWindMatrix3 M2 =
        AxisAngleMatrix(EyeVec3(W.y, -W.x, 0.0f),
                        R0[5] * (2.0f * nu1 - 1.0f) * eta -
                            R0[4] * eta * SafeAcos(W.z) * std::sqrt(std::max(0.0f, 1.0f - std::fabs(W.z))));
    return WithLength(M1 * (M2 * P), fLength);
}

// Follows the chain of up to four levels that carries a point. C is the current joint after
// bending, Q the same joint at rest, and R, fRef, fRatio and fHash describe the level that will
// bend the point itself. If only r[0] is set, steps A to C are skipped and level 1 bends P around
// o[0].
EyeVec3 VfxBranchLevels(const SVfxContext& c, EyeVec3 P)
{
    const float* w = c.s.m_afWind;
    const float* ref = c.s.m_afBlock + 8;
    EyeVec3 o[4], d[4];
    float r[4], h[4];
    for (int k = 0; k < 4; ++k)
    {
        o[k] = UnpackLevelOrigin(w[k]);
        d[k] = UnpackDirection(w[k + 4]);
        // A reference of 0 switches the level off instead of dividing by it.
        r[k] = ref[k] != 0.0f ? w[k + 8] / ref[k] : 0.0f;
        h[k] = LevelHash(o[k]);
    }
    SWindMatrix3 E;
    EyeVec3 C = o[0], Q = o[0], D = d[0];
    const float* R = c.Level(1);
    float fRef = ref[0], fRatio = r[0], fHash = h[0];
    // Step A: level 1 bends the segment to the level-2 origin.
    if (r[1] != 0.0f && !(o[1] == o[0]))
    {
        // Equal origins would make a segment of no length, so such a level is passed over and the
        // previous one stays current.
        C = o[0] + VfxBendLevel(c, c.Level(1), o[1] - o[0], o[0], d[0], ref[0], r[0], h[0], E);
        D = d[1];
        Q = o[1];
        R = c.Level(2);
        fRef = ref[1], fRatio = r[1], fHash = h[1];
    }
    // Steps B and C: levels 2 and 3 bend the segments to the next origins.
    for (int k = 2; k <= 3; ++k)
    {
        if (r[k] != 0.0f && !(o[k] == o[k - 1]))
        {
            // V has to be formed before the call, which changes E; D is taken after it, so that
            // the next level starts along the direction already turned.
            const EyeVec3 V = E * (o[k] - o[k - 1]);
            C = C + VfxBendLevel(c, c.Level(k), V, C, D, ref[k - 1], r[k - 1], h[k - 1], E);
            D = E * d[k];
            Q = o[k];
            R = c.Level(k + 1);
            fRef = ref[k], fRatio = r[k], fHash = h[k];
        }
    }
    // Step D: the current level bends the point.
    if (fRatio != 0.0f)
        P = C + VfxBendLevel(c, R, E * (P - Q), C, D, fRef, fRatio, fHash, E);
    // The sway begins at a height of block[15] times the size and grows linearly from there. With
    // an inverse size of 0.1 and block[15] = 0.2, it starts at z = 2 and eta is 0.5 at z = 7. An
    // inverse size of 0 gives no shared sway.
    const float fInverseSize = c.s.m_afBlock[4];
    const float eta =
        fInverseSize > 0.0f ? std::max(0.0f, P.z - c.s.m_afBlock[15] / fInverseSize) * fInverseSize : 0.0f;
    return VfxSharedMotion(c, P, eta);
}

// Turns a frond point around its anchor, first by a noise ripple and then towards the wind, and
// restores its distance. It works on rest positions, so it has to run before VfxBranchLevels
// carries the point away.
EyeVec3 VfxFrondMotion(const SVfxContext& c, const EyeVec3& P)
{
    const float* F = c.s.m_afBlock + 52;
    const EyeVec3& A0 = c.s.m_vAnchor;
    const EyeVec3 v = P - A0;
    const float delta = v.Length();
    // A point practically on its anchor has no usable direction, and the division by delta below
    // would blow up.
    if (delta <= 0.001f)
        return P;
    const EyeVec3 u = v / delta;
    const EyeVec3 X = c.W.Cross(u);
    const float k = c.s.m_afWind[13];
    SWindMatrix3 T;
    // Nearly parallel to the wind there is no reliable axis, so T stays without a turn. Otherwise
    // the axis length |X| / delta scales the angle: |X| = 0.5 at a distance of 2 turns by a
    // quarter of it.
    if (X.Length() >= 0.1f)
        T = AxisAngleMatrix(X / delta, -(SafeAcos(c.W.Dot(u)) * F[4] * std::fabs(k)));
    const EyeVec3 o1 = UnpackLevelOrigin(c.s.m_afWind[0]);
    // F[6] chooses what the ripple follows: at 0 all points with the same level-1 origin share one
    // sample, at 1 the sample varies with the offset from the anchor.
    const EyeVec3 N = o1 * (1.0f - F[6]) + v * F[6] + Vec(F);
    const float nu = c.Noise(N);
    const SWindMatrix3 Q = AxisAngleMatrix(UnpackDirection(c.s.m_afWind[12]), F[5] * (2.0f * nu - 1.0f) * k);
    return A0 + WithLength(T * (Q * v), delta);
}

// Maps noise of 0 .. 1 to -1 .. 1 and bends it by the exponent. The sign is taken out first
// because pow of a negative base with a fractional exponent is NaN. Noise 0.75 gives 0.5, which e
// = 1.75 lowers to about 0.30.
float LeafTurbulence(float fNoise, float e)
{
    const float t = 2.0f * (fNoise - 0.5f);
    return (t < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(t), e);
}

// Turns the leaf point around its rest anchor A0 and sets it down at A1, the anchor as the
// branches moved it. All noise is sampled at A0, so leaf points sharing an anchor and wind data
// turn as one stiff piece. A point on the anchor lands exactly on A1.
EyeVec3 VfxLeafMotion(const SVfxContext& c, const float* G, const EyeVec3& P, const EyeVec3& A0,
                      const EyeVec3& A1)
{
    const float* w = c.s.m_afWind;
    const float k = w[12];
    const EyeVec3 a = UnpackDirection(w[13]);
    const float q = w[15];
    const EyeVec3 v = P - A0;
    const float delta = v.Length();
    const EyeVec3 B = c.W.Cross(a);
    // The lower bound is 0, not -1: a leaf axis pointing away from the wind counts as a quarter
    // turn at most.
    const float alpha = std::acos(std::clamp(a.Dot(c.W), 0.0f, 1.0f));
    const float nu1 = c.Noise(A0 * G[3] + EyeVec3(G[0], G[1], G[2] - q));
    const float e = 1.75f - 0.75f * c.s.m_afBlock[3];
    const float t2 = LeafTurbulence(c.Noise(A0 + EyeVec3(G[4], G[5], G[6] + q)), e);
    const float t3 = LeafTurbulence(c.Noise(A0 + EyeVec3(G[4], G[5] + q, G[6])), e);
    const SWindMatrix3 R1 = AxisAngleMatrix(B, G[8] * (4.0f * nu1 - 2.0f) * k * nu1 - alpha * k * G[7]);
    const SWindMatrix3 R2 = AxisAngleMatrix(a, 2.0f * G[9] * (2.0f * t2 - 1.0f) * k * (q + 0.5f));
    const SWindMatrix3 R3 =
        AxisAngleMatrix(EyeVec3(-a.y, a.x, 0.0f), 2.0f * G[9] * (2.0f * t3 - 1.0f) * k * (q + 0.5f));
    const EyeVec3 vTurned = delta > 0.0f ? WithLength(R3 * (R2 * (R1 * v)), delta) : EyeVec3();
    return A1 + vTurned;
}

// The record's own unpacking of a packed direction: fractions toward zero, normalised when not zero.
EyeVec3 LegacyUnpack(float fValue)
{
    const double d = fValue;
    const auto FracZ = [](double t) { return t - std::trunc(t); };
    EyeVec3 v(static_cast<float>((FracZ(d * 0.01) - 0.5) * 2.0), static_cast<float>((FracZ(d) - 0.5) * 2.0),
              static_cast<float>((FracZ(d * 100.0) - 0.5) * 2.0));
    if (v.Length() != 0.0f)
        v = v.Normalized();
    return v;
}

float Wave1(float t)
{
    const float afIn[4] = {t, 0.0f, 0.0f, 0.0f};
    float afOut[4];
    SmoothTriangleWave4(afIn, afOut);
    return afOut[0];
}

// Option bytes of the record.
enum ELegacyRecordOption
{
    // Positions in the bytes that LoadOptions fills. The two branch levels take 2 .. 7 and 8 ..
    // 13, the two leaf groups 15 .. 19 and 20 .. 24, so a change here must be matched there.
    eRecGlobal = 0,
    eRecPreserve = 1,
    eRecBranch1 = 2, // 6 per level: simple, directional, directional frond, turbulence, whip, complex
    eRecLeaf1 = 15,  // 5 per group: ripple normal, ripple computed, tumble, twitch, occlusion
    eRecFrondOneSided = 25,
    eRecFrondTwoSided = 26,
};

// Returns the offset one branch level adds to a point, not the new position. Only the
// directional-frond case reads vPosition, because its pull depends on where the point stands.
EyeVec3 LegacyBranchLevel(const LegacyWindRecord& rec, int nLevel, const EyeVec3& vPosition)
{
    const float* b = rec.m_afBlock;
    const float* P = b + 16 + 8 * nLevel;
    const float* G = rec.m_aafLevels[nLevel];
    const uint8_t* o = rec.m_abOptions + eRecBranch1 + 6 * nLevel;
    const bool bSimple = o[0], bDirectional = o[1], bFrond = o[2], bTurbulence = o[3], bWhip = o[4],
               bComplex = o[5];
    if (!bSimple && !bDirectional && !bFrond)
        return EyeVec3();
    const float s = b[3];
    const float t = G[5] + P[0];
    float afWave[4];
    float r = 0.0f;
    if (!bComplex)
    {
        const float afIn[4] = {t, 0.689f * t, 0.0f, 1.0f - G[0] + t};
        SmoothTriangleWave4(afIn, afWave);
        r = afWave[0] * afWave[1] + afWave[0];
    }
    else
    {
        const float afIn[4] = {t, P[3] * t, 0.5f * P[3] * t, bWhip ? 1.0f - G[0] + t : 0.0f};
        SmoothTriangleWave4(afIn, afWave);
        // Pushes the product of two waves towards its extremes so that the branch dwells there: q
        // = 0.5 becomes 0.75 and then 0.875. This share fades as b[3] nears 1, and P[2] mixes it
        // with the plain wave.
        const float q = afWave[2] * afWave[1];
        const float a = std::fabs(q);
        const float sigma = q < 0.0f ? -1.0f : 1.0f;
        r = (((1.0f - a) * q + a * sigma) * (1.0f - a) + a * sigma) * P[2] * (1.0f - s) +
            (1.0f - P[2]) * afWave[0];
    }
    if (bWhip)
        r *= P[4] * afWave[3] * G[0] + 1.0f;
    const EyeVec3 d(G[1], G[2], G[3]);
    // The simple flag is tested first and wins over the directional flags.
    if (bSimple)
    {
        const float fLength = d.Length();
        return fLength > 0.0f ? d * (G[0] * r * P[1] / fLength) : EyeVec3();
    }
    const EyeVec3 W = Vec(b);
    // Scales the pull of the wind. Turbulence takes away up to P[6] of it, whipping adds a wave
    // that grows with b[3]; with neither flag it is 1.
    const auto Adherence = [&](float fPhase)
    {
        float m = 1.0f;
        if (bTurbulence)
        {
            const float s1 = std::sin(P[6] * b[7] * 0.1f + G[4]);
            const float s2 = std::sin(fPhase);
            m = 1.0f - s1 * s1 * s2 * s2 * P[6];
        }
        if (bWhip)
            m += s * afWave[3] * P[4];
        return m;
    };
    if (bDirectional)
    {
        const float m = Adherence((rec.m_afInstance[0] + P[0] + rec.m_afInstance[1]) * 0.1f + G[4]);
        return (W * (P[5] * m) + d * (r * P[1])) * G[0];
    }
    // Swings the point first, then draws it from there towards the block's point b[4 .. 6] by the
    // fraction P[5] * m * G[0]. A fraction of 0 leaves the swing alone, and 1 would land on that
    // point.
    const EyeVec3 B = vPosition + d * (G[0] * r * P[1]);
    const float m = Adherence((2.0f * G[5] + P[0]) * 0.1f + G[4]);
    return (Vec(b + 4) - B) * (P[5] * m * G[0]) + B - vPosition;
}

// Turns a leaf point about its anchor, first around its own axis e and then around f, which
// depends on the wind, and returns the offset from the rest position as EvaluateLegacyWindVertex
// sums offsets.
EyeVec3 LegacyLeafTumble(const LegacyWindRecord& rec, const float* L, const uint8_t* o, float kappa,
                         float phi)
{
    const float* w = rec.m_afWind; // w[k] is w(k + 4)
    const EyeVec3 e(w[6], w[7], w[8]);
    const EyeVec3 a = rec.m_vAnchor;
    const EyeVec3 vRelative = rec.m_vPosition - a;
    const float delta = vRelative.Length();
    if (delta == 0.0f)
        return EyeVec3();
    const float afIn[4] = {L[3] + phi, static_cast<float>(0.75 * double(L[3]) - double(phi)),
                           static_cast<float>(0.01 * double(L[3]) + double(phi)), L[3] + phi};
    float om[4];
    SmoothTriangleWave4(afIn, om);
    const SWindMatrix3 M1 = AxisAngleMatrix(e, (om[1] * om[1] + om[0]) * kappa * L[5]);
    const EyeVec3 W = Vec(rec.m_afBlock);
    const float tau = std::clamp(e.Dot(W), -1.0f, 1.0f);
    // For an axis parallel to the wind the cross product vanishes; adding tau to z keeps f usable,
    // since e = W gives (0, 0, 1).
    EyeVec3 f = e.Cross(W);
    f.z += tau;
    f = f.Normalized();
    // A cubic approximation of acos(tau) that is exact at the ends and the middle: tau = 1 gives
    // 0, 0 gives pi / 2 and -1 gives pi.
    const float mu = c_fPi * 0.5f - (0.6981317007977321f * tau * tau + 0.8726646259971648f) * tau;
    float T = 0.0f;
    if (o[3])
    {
        const float F = L[9] + phi;
        const float afTwitch[4] = {phi * phi + F, 0.87f * F + phi, 0.0f, 0.0f};
        float tw[4];
        SmoothTriangleWave4(afTwitch, tw);
        // Moves the wave product into 0 .. 1 before pow, which cannot take a negative base with a
        // fractional exponent. A large L[8] leaves only the peaks, so the twitch comes in short
        // bursts.
        const float C = std::clamp((tw[1] * tw[0] * tw[1] + 1.0f) * 0.5f, 0.0f, 1.0f);
        T = std::pow(C, L[8]) * L[7];
    }
    const SWindMatrix3 M2 = AxisAngleMatrix(f, (mu * L[6] + (om[1] - om[0] * om[0]) * L[4] + T) * kappa);
    return (M2 * (M1 * vRelative)).Normalized() * delta + a - rec.m_vPosition;
}

// Picks the values and options of the vertex's leaf group, 12 floats and 5 bytes apart, and adds
// up the enabled ripple and tumble.
EyeVec3 LegacyLeafMotion(const LegacyWindRecord& rec)
{
    const int nGroup = rec.m_fGroup > 0.0f ? 1 : 0;
    const float* L = rec.m_afBlock + 32 + 12 * nGroup;
    const uint8_t* o = rec.m_abOptions + eRecLeaf1 + 5 * nGroup;
    const EyeVec3 W = Vec(rec.m_afBlock);
    const EyeVec3& a = rec.m_vAnchor;
    const EyeVec3& p = rec.m_vPosition;
    const float* pi = rec.m_afInstance;
    float kappa = rec.m_afWind[5]; // w9
    // Leaves on the windward side keep their full weight and those in the lee are reduced to L[2]
    // of it. With a horizontal unit wind and L[2] = 0.4, a leaf side-on to it has c = 0.5 and
    // keeps 0.7.
    if (o[4])
    {
        const float fLength = std::sqrt(a.x * a.x + a.y * a.y);
        // An anchor on the up axis faces no side of the wind: it takes the middle of the range.
        const float c = fLength > 0.0f ? (-(a.x * W.x + a.y * W.y) / fLength + 1.0f) * 0.5f : 0.5f;
        kappa = ((1.0f - c) * L[2] + c) * kappa;
    }
    EyeVec3 vOffset;
    if (o[0] || o[1])
    {
        // The ripple's phase includes the point's own position, so the surface undulates. The
        // tumble's phase below uses the anchor alone, so that a leaf turns as a whole.
        const float t =
            10.0f * (pi[0] + a.x + p.x) + 10.0f * (pi[1] + a.y + p.y) + 10.0f * (pi[2] + a.z + p.z) + L[0];
        const EyeVec3 n = o[0] ? rec.m_vNormal : EyeVec3(rec.m_afWind[9], rec.m_afWind[10], rec.m_afWind[11]);
        vOffset += n * (L[1] * Wave1(t) * kappa);
    }
    if (o[2])
    {
        const float phi = 10.0f * (pi[0] + a.x) + 10.0f * (pi[1] + a.y) + 10.0f * (pi[2] + a.z);
        vOffset += LegacyLeafTumble(rec, L, o, kappa, phi);
    }
    return vOffset;
}

// Shifts the point horizontally along the wind by an amount that rises with height, and returns
// the offset. The wave swings it, while H * b[12] adds a constant lean.
EyeVec3 LegacyGlobalMotion(const LegacyWindRecord& rec)
{
    const float* b = rec.m_afBlock;
    const EyeVec3& P = rec.m_vPosition;
    const bool bPreserve = rec.m_abOptions[eRecPreserve] != 0;
    const float fLength = bPreserve ? P.Length() : 1.0f;
    const float H = b[10];
    // A global height of 0 sways everything above the ground fully.
    const float fAbove = std::max(P.z - 0.25f * H, 0.0f);
    // With H = 8 the weight is 0 up to z = 2, 0.5 at z = 6 and 1 from z = 10. An exponent b[11] of
    // 0 makes it 1 everywhere, even at the ground, because pow(0, 0) is 1.
    const float m = H > 0.0f ? std::clamp(fAbove / H, 0.0f, 1.0f) : (fAbove > 0.0f ? 1.0f : 0.0f);
    const float p = std::pow(m, b[11]);
    const float afIn[4] = {b[8] + rec.m_afInstance[0], 0.8f * b[8] + rec.m_afInstance[1], 0.0f, 0.0f};
    float om[4];
    SmoothTriangleWave4(afIn, om);
    const float o = p * ((om[1] * om[1] + om[0]) * b[9] + H * b[12]);
    EyeVec3 vMoved(P.x + o * b[0], P.y + o * b[1], P.z);
    // Restores the distance from the origin, so the point swings down as it leans instead of being
    // stretched.
    if (bPreserve)
        vMoved = WithLength(vMoved, fLength);
    return vMoved - P;
}

// Flutters P in place, with the vertex colour as weights: y shifts the phase, z damps the vertical
// part and x scales the push along the normal.
void LumberyardDetailBending(const LumberyardWindRecord& rec, EyeVec3& P, float x)
{
    const float* c = rec.m_afBlock;
    const float* pi = rec.m_afInstance;
    const float beta = 2.0f * (pi[0] + pi[1] + pi[2]) + rec.m_vColor.y;
    // Has to be read before P.z changes below, or the vertical flutter would feed into the phase
    // of the sideways one.
    const float gamma = (P.x + P.y + P.z) * beta + c[4];
    const float gamma2 = c[4] + beta;
    const auto T = [&](float fValue, float fFactor)
    {
        // In still air x is 0, so e is 0.5 and the result |0.5 * 2 - 1| is 0: no wind, no flutter.
        const float e = (Fract(fValue * fFactor) * 2.0f - 1.0f) * c[8] * x + 0.5f;
        return std::fabs(Fract(e) * 2.0f - 1.0f);
    };
    P.z += (T(gamma2, 0.193f) + T(gamma2, 0.375f)) * (1.0f - rec.m_vColor.z) * c[6];
    const float E = T(gamma, 0.793f) + T(gamma, 1.975f);
    P.x += c[7] * rec.m_vColor.x * rec.m_vNormal.x * E;
    P.y += c[7] * rec.m_vColor.x * rec.m_vNormal.y * E;
}
} // namespace

// Matrices
// ---------------------------------------------------------------------------------------------------
EyeVec3 SWindMatrix3::operator*(const EyeVec3& v) const
{
    return EyeVec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                   m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// The right-hand matrix acts first on a vector, which is the order VfxBendLevel relies on when it
// puts a new turn in front of E.
SWindMatrix3 SWindMatrix3::operator*(const SWindMatrix3& o) const
{
    SWindMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

// For a rotation this is also the inverse.
SWindMatrix3 SWindMatrix3::Transposed() const
{
    SWindMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

SWindMatrix3 AxisAngleMatrix(const EyeVec3& vAxis, float fAngle)
{
    // The axis's length scales the turn: a rotation about its direction by the angle times its length.
    // For small turns this is the plain axis-angle form with the axis as given (I + angle x [axis]), so
    // the callers' amplitudes (a bend axis of length sin, a ripple axis over the distance) stay as they
    // are; unlike that form it stays a rotation for any length and any angle, so a short axis near a
    // quarter turn no longer collapses the matrix towards cos(angle) x I, whose sign flips the point
    // across its anchor once the length is restored. No axis, no turn; a unit axis turns by the angle.
    const float fLength = vAxis.Length();
    // Written as a negated test so that a NaN length also ends in no turn.
    if (!(fLength > 0.0f))
        return SWindMatrix3();
    const EyeVec3 a = vAxis / fLength;
    fAngle *= fLength;
    const float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    // The turn is right-handed: the axis (0, 0, 1) with a quarter turn takes x to y.
    SWindMatrix3 r;
    r.m[0][0] = c + t * a.x * a.x;
    r.m[0][1] = t * a.x * a.y - s * a.z;
    r.m[0][2] = t * a.x * a.z + s * a.y;
    r.m[1][0] = t * a.x * a.y + s * a.z;
    r.m[1][1] = c + t * a.y * a.y;
    r.m[1][2] = t * a.y * a.z - s * a.x;
    r.m[2][0] = t * a.x * a.z - s * a.y;
    r.m[2][1] = t * a.y * a.z + s * a.x;
    r.m[2][2] = c + t * a.z * a.z;
    return r;
}

// Helpers
// ----------------------------------------------------------------------------------------------------
float ValueNoise3(const EyeVec3& p)
{
    const EyeVec3 q = p * 2.4f;
    const EyeVec3 i(std::floor(q.x), std::floor(q.y), std::floor(q.z));
    const EyeVec3 f = q - i;
    // One number per cell; the corners add 1 for x, 57 for y and 113 for z, so 171 is the corner
    // opposite 0.
    const float n = i.x + 57.0f * i.y + 113.0f * i.z;
    const auto Corner = [n](float m) { return Fract(std::sin(n + m) * 43758.547f); };
    const auto Mix = [](float a, float b, float t) { return a + (b - a) * t; };
    const EyeVec3 u(f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y),
                    f.z * f.z * (3.0f - 2.0f * f.z));
    const float fLow = Mix(Mix(Corner(0), Corner(1), u.x), Mix(Corner(57), Corner(58), u.x), u.y);
    const float fHigh = Mix(Mix(Corner(113), Corner(114), u.x), Mix(Corner(170), Corner(171), u.x), u.y);
    return Mix(fLow, fHigh, u.z);
}

// Half of the usual factor 42 plus 0.5 moves the sum from -1 .. 1 to 0 .. 1, the range ValueNoise3
// has.
float SimplexNoise3(const EyeVec3& p)
{
    return 0.5f + 21.0f * SimplexSum(p);
}

// The whole part is ten times the distance from the origin, and the digits after the point hold
// the two angles. 12.5 gives a radius of 1.2, theta = 0 and phi = -pi, hence about (-1.2, 0, 0).
// Any value from 0 up to 1 unpacks to the zero point.
EyeVec3 UnpackLevelOrigin(float fValue)
{
    const double v = fValue;
    const double r = std::floor(v) / 10.0;
    const double t = FractD(v);
    const double theta = t * 2.0 * 3.14159265358979323846 - 3.14159265358979323846;
    const double phi = FractD(t * 100.0) * 2.0 * 3.14159265358979323846 - 3.14159265358979323846;
    return EyeVec3(static_cast<float>(r * std::cos(theta) * std::cos(phi)),
                   static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                   static_cast<float>(r * std::sin(phi)));
}

// A wave of period 1 with eased turning points: 0 gives -1, 0.25 gives 0 and 0.5 gives 1. Lanes
// filled with 0 therefore come out as -1, not 0, and must not be read as silent.
void SmoothTriangleWave4(const float afIn[4], float afOut[4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float t = std::fabs(Fract(afIn[k] + 0.5f) * 2.0f - 1.0f);
        afOut[k] = (t * t * (3.0f - 2.0f * t) - 0.5f) * 2.0f;
    }
}

// The numbers are relied on elsewhere: the visual-effects code takes 4 and 6 as the second leaf
// group, the legacy code treats everything above 2 as a leaf, and 0 stands still in the
// visual-effects mode.
int WindMotionKind(const SExportVertex& rVertex)
{
    switch (rVertex.m_eGeometryType)
    {
    case eExportBranches:
    case eExportSubDivBranches:
    case eExportCaps:
        return 1;
    case eExportFronds:
        return 2;
    case eExportLeaves:
        return rVertex.m_bWindLeaf2 ? 4 : 3;
    case eExportCameraFacingLeaves:
        return rVertex.m_bWindLeaf2 ? 6 : 5;
    case eExportMeshes:
        // Fins carry the frond's ripple data and follow their branch as fronds do; scene meshes
        // stand still.
        return rVertex.m_bNodeMesh ? 2 : 0;
    default:
        return 0;
    }
}

// Visual effects
// -----------------------------------------------------------------------------------------------
void SVfxWindScratch::LoadVertex(const SExportVertex& rVertex)
{
    // Makes the position absolute by adding the anchor. The record is reused from vertex to vertex
    // and evaluation overwrites this field, so it must be loaded afresh each time; the block,
    // instance and noise choice stay from the template.
    m_vPosition = rVertex.m_vAnchor + rVertex.m_vPosition;
    m_fKind = static_cast<float>(WindMotionKind(rVertex));
    m_vAnchor = rVertex.m_vAnchor;
    m_vNormal = rVertex.m_vNormal;
    m_vBinormal = rVertex.m_vBinormal;
    m_vTangent = rVertex.m_vTangent;
    m_vTexCoord = rVertex.m_vTexCoord;
    std::copy(rVertex.m_afWind, rVertex.m_afWind + 16, m_afWind);
}

// Replaces the record's position with the moved one; a kind outside 1 .. 6 leaves it at rest.
void EvaluateVfxWindVertex(SVfxWindScratch& rScratch)
{
    const int nKind = static_cast<int>(rScratch.m_fKind);
    if (nKind <= 0 || nKind > 6)
        return;
    const SVfxContext c(rScratch);
    if (nKind == 2)
        rScratch.m_vPosition = VfxBranchLevels(c, VfxFrondMotion(c, rScratch.m_vPosition));
    else if (nKind == 1)
        rScratch.m_vPosition = VfxBranchLevels(c, rScratch.m_vPosition);
    else
    {
        // Only the anchor travels through the branch levels. Sending each leaf point through them
        // would bend the leaf along with the wood.
        const EyeVec3 A1 = VfxBranchLevels(c, rScratch.m_vAnchor);
        const float* G = rScratch.m_afBlock + ((nKind == 4 || nKind == 6) ? 72 : 60);
        rScratch.m_vPosition = VfxLeafMotion(c, G, rScratch.m_vPosition, rScratch.m_vAnchor, A1);
    }
}

// Legacy
// ---------------------------------------------------------------------------------------------------------
void LegacyWindRecord::LoadVertex(const SExportVertex& rVertex)
{
    m_vPosition = rVertex.m_vAnchor + rVertex.m_vPosition;
    m_vNormal = rVertex.m_vNormal;
    m_vTangent = rVertex.m_vTangent;
    m_vTexCoord = rVertex.m_vTexCoord;
    m_vAnchor = rVertex.m_vAnchor;
    m_nKind = WindMotionKind(rVertex);
    m_fGroup = rVertex.m_bWindLeaf2 ? 1.0f : 0.0f;
    const float* w = rVertex.m_afWind;
    for (int nLevel = 0; nLevel < 2; ++nLevel)
    {
        // The first number of each pair packs two values: 1500.25 gives a weight of 1.5 and a
        // phase of 25. The second is unpacked as a direction and also kept raw as a phase.
        const float fOrigin = w[2 * nLevel], fDirection = w[2 * nLevel + 1];
        const EyeVec3 d = LegacyUnpack(fDirection);
        float* G = m_aafLevels[nLevel];
        G[0] = std::floor(fOrigin) / 1000.0f;
        G[1] = d.x;
        G[2] = d.y;
        G[3] = d.z;
        G[4] = fDirection;
        G[5] = Fract(fOrigin) * 100.0f;
    }
    // Drops the four level values, so index k here is index k + 4 in the vertex.
    std::copy(w + 4, w + 16, m_afWind);
}

// Copies the flags into the layout of ELegacyRecordOption: the first 14 as they are, a fixed 1 at
// byte 14, then 13 more from the first leaf ripple flag on. The flag array must reach that far.
void LegacyWindRecord::LoadOptions(const bool abFlags[])
{
    for (int i = 0; i < 14; ++i)
        m_abOptions[i] = abFlags[i] ? 1 : 0;
    m_abOptions[14] = 1;
    for (int i = 0; i < 13; ++i)
        m_abOptions[15 + i] = abFlags[eWindOptionLeafRippleVertexNormal1 + i] ? 1 : 0;
}

EyeVec3 EvaluateLegacyWindVertex(const LegacyWindRecord& rRecord)
{
    const LegacyWindRecord& r = rRecord;
    EyeVec3 vOffset;
    if (r.m_abOptions[eRecGlobal])
        vOffset += LegacyGlobalMotion(r);
    // The second level gets the point as the first has moved it; the other motions are taken from
    // the rest position and simply added.
    const EyeVec3 vLevel1 = LegacyBranchLevel(r, 0, r.m_vPosition);
    vOffset += vLevel1 + LegacyBranchLevel(r, 1, r.m_vPosition + vLevel1);
    const float* b = r.m_afBlock;
    const float* w = r.m_afWind; // w[k] is w(k + 4)
    // The one-sided ripple wins when both flags are set. It moves along the normal with a phase
    // from the texture coordinate, the two-sided one along a direction stored in the vertex.
    if (r.m_nKind == 2 && r.m_abOptions[eRecFrondOneSided])
    {
        const float t = r.m_vTexCoord.y * b[56] * b[58] + (r.m_vTexCoord.x < 0.5f ? 0.75f : 0.0f);
        vOffset += r.m_vNormal * (w[3] * Wave1(t) * b[57]);
    }
    else if (r.m_nKind == 2 && r.m_abOptions[eRecFrondTwoSided])
    {
        const float t = w[4] * b[56] * b[58];
        vOffset += EyeVec3(w[0], w[1], w[2]) * (w[3] * Wave1(t) * b[57]);
    }
    if (r.m_nKind > 2)
        vOffset += LegacyLeafMotion(r);
    return r.m_vPosition + vOffset;
}

// Lumberyard
// -------------------------------------------------------------------------------------------------------
void LumberyardWindRecord::LoadVertex(const SExportVertex& rVertex)
{
    m_vPosition = rVertex.m_vAnchor + rVertex.m_vPosition;
    m_vNormal = rVertex.m_vNormal;
    m_vTangent = rVertex.m_vTangent;
    m_vBinormal = rVertex.m_vBinormal;
    m_vTexCoord = rVertex.m_vTexCoord;
    m_vColor = rVertex.m_vColor;
}

// Works at 0.3 of the model's size and divides by 0.3 at the end. Flutter comes first, then the
// bend, after which the point gets back the distance from the origin it had before bending. With
// no wind every term is 0 and the rest position comes back.
EyeVec3 EvaluateLumberyardWindVertex(const LumberyardWindRecord& rRecord)
{
    const float* c = rRecord.m_afBlock;
    const float* pi = rRecord.m_afInstance;
    EyeVec3 P = rRecord.m_vPosition * 0.3f;
    float wx = c[3] * c[0] / 4.0f, wy = c[3] * c[1] / 4.0f;
    // Limits the wind softly: a length of 2 becomes 1 and 6 becomes 1.5, and it never reaches 2.
    const float fScale = 2.0f / (std::sqrt(wx * wx + wy * wy) + 2.0f);
    wx *= fScale;
    wy *= fScale;
    const float tau = std::sqrt(wx * wx + wy * wy);
    const float phi = c[9] > 0.0f ? 0.4f / (0.3f / c[9] + 1.0f) + 0.2f : 0.4f / (c[9] + 1.0f) + 0.2f;
    const float fTwoPi = 2.0f * c_fPi;
    const float l = std::sin((0.125f * pi[0] + c[4] * phi) * fTwoPi) * (0.002f * wy + 0.008f * wx);
    const float m = std::sin((1.125f * phi * c[4] + 0.125f * pi[1]) * fTwoPi) * (0.008f * wy - 0.002f * wx);
    const float u = std::sqrt((wx + l) * (wx + l) + (wy + m) * (wy + m));
    LumberyardDetailBending(rRecord, P, 0.6f * u);
    const float J = P.Length();
    const float o = 0.1f * c[5];
    // Squared, so the bend grows with the square of the height and a point at z = 0 is not
    // shifted.
    const float k = (2.0f * tau * o * P.z) * (2.0f * tau * o * P.z);
    const EyeVec3 Q((50.0f * l + wx) * o * k + P.x, (50.0f * m + wy) * o * k + P.y, P.z);
    const float fLength = Q.Length();
    // A point at the origin has no direction to scale, and the division below would fail.
    if (fLength == 0.0f)
        return EyeVec3();
    return Q * (J / 0.3f / fLength);
}
