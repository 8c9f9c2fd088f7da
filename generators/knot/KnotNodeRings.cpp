// The rings of a knot's three parts, laid on the parent's surface: the outer bulge from the outer radius
// in to the inner one (with its rolled lip), the inner slope down to the core radius and the core closing
// the hole. Every ring vertex is the parent's surface vertex under a ray cast straight down at its place,
// lifted off the surface by the part's offset.

#include "generators/knot/KnotNode.h"

#include "assets/Assets.h"
#include "model/geometry/GradientNoise.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeValue.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
constexpr float c_fRingsPi = 3.14159265f;
// Scales each noise sample before its amount is applied, in all three parts alike. The parts meet
// only while they use the same factor.
constexpr float c_fAmplitude = 0.9f;

// t isn't clamped, so a value outside 0..1 goes past a or b.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

EyeVec3 Unit(const EyeVec3& v)
{
    return v.Normalized();
}

// The 2D sample at (x, y); the source applies its frequency.
float Noise2(const SKnotNoise& rNoise, float x, float y)
{
    return rNoise.m_pNoise->GetNoise2D(x, y);
}

float Noise3(const SKnotNoise& rNoise, const EyeVec3& p)
{
    return rNoise.m_pNoise->GetNoise3D(p.x, p.y, p.z);
}

// Where one ring vertex goes: its planar offset (x, y) before the rotation, and its lift along the
// surface normal n given the hit position p.
struct SRingProfile
{
    // t runs from 0 at the first ring to 1 at the last, and phi is the angle round the ring. x
    // ends up along the parent's v and y along its u.
    std::function<EyeVec2(int32_t i, float t, float phi)> m_fnOffset;
    // The returned position replaces the hit position, so the function has to include p itself and
    // not just the lift.
    std::function<EyeVec3(int32_t i, int32_t j, float t, const EyeVec3& n, const EyeVec3& p)> m_fnDisplace;
    // The part's own texture coordinates of a laid vertex (none: the parent's at the hit stay).
    std::function<void(float t, int32_t j, float phi, EyeVec2& rTexCoords)> m_fnTexCoords;
};
} // namespace

// Slice and ring counts of a part at LOD value x.
static void KnotCounts(const CKnotNode& rKnot, int32_t nRingsRecord, float x, int32_t& rnSlices,
                       int32_t& rnRings)
{
    // The counts include the repeated seam slice and both end rings. A value of 12 slices with
    // resolution 1 and an LOD factor of 0.5 gives 13 * 0.5 = 6.5, cut to 6.
    const float res = rKnot.GetCurveValue(CKnotNode::eResolution, 0.0f);
    const float ls = rKnot.GetCurveValue(CKnotNode::eLodSliceSegments, x);
    const float lr = rKnot.GetCurveValue(CKnotNode::eLodRingSegments, x);
    rnSlices = static_cast<int32_t>(static_cast<float>(rKnot.GetValueInt(CKnotNode::eSlices) + 1) * res * ls);
    // Four slices are three different corners plus the repeated one, the least that encloses an
    // area.
    if (rnSlices < 4)
        rnSlices = 4;
    // Two rings are the least that span a surface, and they keep the division by N - 1 in
    // LayKnotRings from being by zero.
    rnRings = static_cast<int32_t>(static_cast<float>(rKnot.GetValueInt(nRingsRecord) + 1) * res * lr);
    if (rnRings < 2)
        rnRings = 2;
}

// Lays N rings of S slices: false when a surface point or its ray fails (the knot then loses its place,
// with the message for where it sits on the parent).
static bool LayKnotRings(CKnotNode& rKnot, const SKnotShape& rShape, SKnotLodGeometry& rLevel,
                         std::vector<SKnotRing>& vRings, int32_t N, int32_t S, bool bWithHint,
                         const SRingProfile& rProfile)
{
    // For each vertex the planar offset is turned by the knot's rotation and added to the start in
    // u and v. AttachChild then gives the surface point there, a ray finds the parent's vertex,
    // and the profile lifts it.
    CNode* pParent = rKnot.GetParentNode();
    const float r = std::max(rKnot.m_fParentRadius, 0.0f);
    const float uStart = rKnot.GetKnotStartU();
    const float vStart = rKnot.m_fAngleStartPercent + rKnot.GetCommonEditFloat(CNode::eEditRotation);
    EyeMatrix3 M;
    M.RotateZ(rShape.m_fRotation);
    vRings.resize(static_cast<size_t>(N));
    // The lists are resized but not cleared, so old vertices can remain until the loop overwrites
    // them. They are to be used only after a return of true.
    for (SKnotRing& rRing : vRings)
    {
        rRing.m_vVertices.resize(static_cast<size_t>(S));
        rRing.m_vExtras.resize(static_cast<size_t>(S));
    }
    // The hint limits the ray to the place found for the knot. Inner and core pass true; the outer
    // rings pass false and search with index -1 and an accept distance of 0.
    const int32_t nHint = bWithHint ? rKnot.m_sPlacementHint.m_nIndex : -1;
    const float fHintDistance = bWithHint ? rKnot.m_sPlacementHint.m_fDistance : 0.0f;
    const float fAccept = bWithHint ? 1.5f * r : 0.0f;
    bool bFailed = false;
    for (int32_t i = 0; i < N && !bFailed; ++i)
    {
        // N and S come from KnotCounts, so neither N - 1 nor S - 1 is zero.
        const float t = static_cast<float>(i) / static_cast<float>(N - 1);
        for (int32_t j = 0; j < S; ++j)
        {
            // The last slice lands on the first again: S = 5 gives 0, 90, 180, 270 and 360
            // degrees.
            const float phi = 2.0f * c_fRingsPi * static_cast<float>(j) / static_cast<float>(S - 1);
            const EyeVec2 o = rProfile.m_fnOffset(i, t, phi);
            // Just the upper left 2 x 2 part of the matrix is needed, because the offset lies in
            // the plane of the surface.
            const float xr = o.x * M(0, 0) + o.y * M(1, 0);
            const float yr = o.x * M(0, 1) + o.y * M(1, 1);
            // The ratio converts y from the scale of v to that of u; x is used for v as it is.
            const float u = uStart + yr * rShape.m_fUvRatio;
            const float v = vStart + xr;
            EyeVec3 P;
            EyeMatrix3 F, matAttach;
            float fPath = 0.0f;
            float fRadius = 0.0f;
            if (!pParent->AttachChild(u, v, -1, P, F, matAttach, fPath, fRadius, nullptr, rKnot.m_uiSeedId,
                                      nullptr, false))
            {
                bFailed = true;
                break;
            }
            // Row 1 of the surface frame is the normal, along which the ray runs and the vertex is
            // lifted.
            const EyeVec3 n = Unit(F.GetRow(1));
            SSkinVertex& rVertex = vRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)];
            SSkinVertexExtra& rExtra = vRings[static_cast<size_t>(i)].m_vExtras[static_cast<size_t>(j)];
            rVertex = SSkinVertex();
            rExtra = SSkinVertexExtra();
            // The ray starts five parent radii above the surface point, so with r = 0.2 it starts
            // 1.0 away and comes in from outside. It fills the vertex and its extras from the
            // parent, including the texture coordinates the parts build on.
            if (!pParent->IntersectRay(P + n * (5.0f * r), n * -1.0f, rVertex, rExtra, fAccept, nHint,
                                       fHintDistance))
            {
                bFailed = true;
                break;
            }
            // By now the hit vertex is stored in the ring; the outer profile reads it back from
            // there for its last ring.
            rVertex.m_vPosition = rProfile.m_fnDisplace(i, j, t, n, rVertex.m_vPosition);
            // Has to follow the ray, which fills rExtra, and replaces the generator data with the
            // knot's own during a growth step.
            if (rKnot.m_bGrowthStep && rKnot.m_pGrowth)
                std::copy(std::begin(rKnot.m_pGrowth->m_afGrowthData),
                          std::end(rKnot.m_pGrowth->m_afGrowthData), rExtra.m_afGeneratorData0);
        }
    }
    // One failed vertex gives up the whole knot: ResetSkins is called on the level, not on this
    // part alone, so no knot with a missing part is left.
    if (bFailed)
    {
        rKnot.m_bValidPosition = false;
        // A start of 0.8 gives 65, 0.1 gives 66, and anything from 0.25 to 0.75 gives 64.
        rKnot.AddMessage(uStart > 0.75f ? 65 : uStart < 0.25f ? 66 : 64);
        rLevel.ResetSkins();
        return false;
    }
    // A second pass, run once all vertices are laid. The function gets the parent's coordinates at
    // the hit and may change or replace them.
    if (rProfile.m_fnTexCoords)
        for (int32_t i = 0; i < N; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(N - 1);
            for (int32_t j = 0; j < S; ++j)
                rProfile.m_fnTexCoords(
                    t, j, 2.0f * c_fRingsPi * static_cast<float>(j) / static_cast<float>(S - 1),
                    vRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)].m_vTexCoords);
        }
    return true;
}

// Steps every part starts with: no tiles, no material, and a parent that can carry a knot.
static bool StartKnotPart(CKnotNode& rKnot, SKnotLodGeometry& rLevel,
                          std::vector<std::unique_ptr<CSkin>>& vTiles)
{
    // Cleared before the parent is tested, so a part that can't be built doesn't keep the tiles of
    // the last build.
    vTiles.clear();
    CNode* pParent = rKnot.GetParentNode();
    // Written as a negated comparison so that a length that isn't a number is turned down too.
    if (pParent == nullptr || !(pParent->GetLength() > 0.0f))
    {
        rKnot.m_bValidPosition = false;
        rLevel.ResetSkins();
        return false;
    }
    return true;
}

// The material of a material list with the node's edit and season; none (negative) becomes 0.
static int32_t KnotPartMaterial(CKnotNode& rKnot, int32_t nRecord)
{
    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    GetEditedSeasonMaterial(rKnot.m_aNodeValues[nRecord], &rKnot, nRecord, rKnot.m_vEdits, 0, nMaterial,
                            nMesh, true);
    return std::max(nMaterial, 0);
}

// Has to run before BuildInnerRings: it fills rResult with the core point, the u range and the
// texture width. It also sets the anchor that the handles are placed on and the knot's extent.
bool CKnotNode::BuildOuterRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                                const SKnotNoise& rNoise, SKnotOuterResult& rResult)
{
    // Emptied along with the outer tiles, so the material list can't outlast them.
    rLevel.m_vOuterTileMaterials.clear();
    m_nOuterMaterial = 0;
    if (!StartKnotPart(*this, rLevel, rLevel.m_vOuterTiles))
        return false;
    CNode* pParent = GetParentNode();
    // The rim shows the parent's own surface material.
    SMaterialCandidate sSurface;
    pParent->GetRingRange(sSurface, 0, 0);
    m_nOuterMaterial = std::max(sSurface.m_nMaterial, 0);

    const float r = std::max(m_fParentRadius, 0.0f);
    rLevel.m_cOuter.SetAnchor(EyeVec3(), false);
    // The centre ray from the start, straight down onto the parent.
    const EyeVec3 ns = Unit(m_matStartFrame.GetRow(1));
    SSkinVertex sCentre;
    SSkinVertexExtra sCentreExtra;
    // Uses the placement hint, unlike the rings that follow, to make sure the centre lies on the
    // part of the parent where the knot was placed.
    if (!pParent->IntersectRay(m_vecStart + ns * (5.0f * r), ns * -1.0f, sCentre, sCentreExtra, 1.5f * r,
                               m_sPlacementHint.m_nIndex, m_sPlacementHint.m_fDistance))
    {
        m_bValidPosition = false;
        // Even without a hit the anchor gets a defined place, the knot's start.
        m_vAnchor = m_vecStart;
        m_fExtent = 0.0f;
        AddMessage(64);
        rLevel.ResetSkins();
        return false;
    }
    const EyeVec3 C = sCentre.m_vPosition;
    // Both points lie on the centre normal. The anchor takes the higher offset: 0.1 for the outer
    // part and -0.2 for the core put it 0.1 above the surface, clear of a sunken core.
    rResult.m_vCorePoint = C + ns * rShape.m_fCoreOffset;
    m_vAnchor = C + ns * std::max(rShape.m_fOuterOffset, rShape.m_fCoreOffset);

    int32_t S = 0, N = 0;
    KnotCounts(*this, eRingsOuter, x, S, N);
    const float a = c_fAmplitude;
    const float Ro = rShape.m_fOuterSize, Ri = rShape.m_fInnerSize;
    const float Ais = rShape.m_fInnerNoiseAmount, Fis = rShape.m_fInnerNoiseScale;
    const float Aos = rShape.m_afOuterNoise[0], Fos = rShape.m_afOuterNoise[1];
    const float Aoo = rShape.m_afOuterNoise[2], Foo = rShape.m_afOuterNoise[3];
    const float So = rShape.m_fOuterScale, Si = rShape.m_fInnerScale;
    const float Ho = rShape.m_fOuterOffset;
    const EyeVec2 o2 = rNoise.m_vOffset2;

    // Holds the last ring as it is before the lip moves it, one entry per slice, for the closing
    // ring.
    std::vector<SSkinVertex> vPreLip(static_cast<size_t>(S));
    SRingProfile sProfile;
    // The radius goes from the outer size at t = 0 to the inner size at t = 1. The inner noise and
    // Si grow with t, so the outer edge doesn't feel them and the last ring matches the first ring
    // of the inner part.
    sProfile.m_fnOffset = [&](int32_t, float t, float phi)
    {
        const float c = std::cos(phi), s = std::sin(phi);
        // Noise is sampled on a circle, by cosine and sine instead of the angle, so that the first
        // and last slice get the same value and the ring closes.
        const float rho = Lerp(Ro, Ri, t) *
                          (1.0f + a * Ais * t * Noise2(rNoise, c * Fis + o2.x, s * Fis + o2.y)) *
                          (1.0f + a * Aos * Noise2(rNoise, Fos * c, Fos * s));
        // Narrowing x widens y by half as much towards the rim: So = 0.8 gives x a factor of 0.8
        // and y one of 1.1 at t = 1.
        return EyeVec2(c * rho * So * Lerp(1.0f, Si, t), s * rho * (1.0f + (1.0f - So) * t * 0.5f));
    };
    sProfile.m_fnDisplace = [&](int32_t i, int32_t j, float t, const EyeVec3& n, const EyeVec3& p)
    {
        // The bump noise is weighted by t, so it is zero at the outer edge and full at the rim.
        // The hit position p is sampled rather than the slice number, which keeps the bumps in
        // place when the counts change.
        EyeVec3 q = p + n * (Ho * GetCurveValue(eOuterOffset, t) *
                             (1.0f + (a * Noise3(rNoise, p * Foo) + 0.6f) * t * Aoo));
        if (i == N - 1)
        {
            // Copies the whole hit vertex from the ring being laid, then gives it the position
            // before the lip. The order matters: q is changed a few lines below.
            vPreLip[static_cast<size_t>(j)] =
                m_vOuterRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)];
            vPreLip[static_cast<size_t>(j)].m_vPosition = q;
        }
        // The lip rolls the rim halfway between outward and up.
        const EyeVec3 d = Unit(Unit(q - C) + n);
        // Adds the outward direction from the centre to the normal. If the two are at right
        // angles, the lip moves at 45 degrees.
        q += d * (rShape.m_fLip * GetCurveValue(eOuterLip, t));
        // One vertex of the outer edge stands for the whole ring, with a quarter added as margin.
        // m_vAnchor must be set by now.
        if (i == 0 && j == 0)
            m_fExtent = 1.25f * (m_vAnchor - q).Length();
        return q;
    };
    if (!LayKnotRings(*this, rShape, rLevel, m_vOuterRings, N, S, false, sProfile))
        return false;

    // A lip is closed by a ring back at the rim's unrolled place, its texture drawn towards the centre's.
    const bool bLipRing = rShape.m_fLip > 0.0f && Ri > 0.0f;
    if (bLipRing)
    {
        // Copies the last ring with its extras, so the closing ring differs just in position and
        // texture coordinates.
        SKnotRing sClosing = m_vOuterRings.back();
        for (int32_t j = 0; j < S; ++j)
        {
            SSkinVertex& rVertex = sClosing.m_vVertices[static_cast<size_t>(j)];
            const EyeVec3 vPreLipPosition = vPreLip[static_cast<size_t>(j)].m_vPosition;
            // f is how far the lip moved this vertex and k is the distance from the outer edge to
            // the centre. With f = 0.1 and k = 0.5 the texture coordinates move a fifth of the way
            // to the centre's; k = 0 leaves them alone.
            const float f = (rVertex.m_vPosition - vPreLipPosition).Length();
            const float k = (m_vOuterRings[0].m_vVertices[static_cast<size_t>(j)].m_vPosition - C).Length();
            rVertex.m_vPosition = vPreLipPosition;
            if (k > 0.0f)
                rVertex.m_vTexCoords =
                    rVertex.m_vTexCoords + (sCentre.m_vTexCoords - rVertex.m_vTexCoords) * (f / k);
        }
        m_vOuterRings.push_back(std::move(sClosing));
    }

    // The first ring's texture u unwrapped across the parent's seam.
    SKnotRing& rFirst = m_vOuterRings[0];
    const EyeVec2 vRange = rFirst.m_vExtras[0].m_vSpineRange;
    const float Wp = vRange.y - vRange.x;
    // Both limits start at slice 0, which isn't shifted; the other slices are moved to follow it.
    rResult.m_fULow = rResult.m_fUHigh = rFirst.m_vVertices[0].m_vTexCoords.x;
    for (int32_t j = 1; j < S; ++j)
    {
        // The previous u is already unwrapped, so a shift carries on along the ring. With a width
        // of 1, a 0.95 followed by 0.05 becomes 1.05, and a next value of 0.1 becomes 1.1.
        float& rU = rFirst.m_vVertices[static_cast<size_t>(j)].m_vTexCoords.x;
        const float uPrevious = rFirst.m_vVertices[static_cast<size_t>(j - 1)].m_vTexCoords.x;
        // A jump of more than half a turn is taken for the parent's seam, not for real distance. A
        // width of 0 turns the unwrapping off.
        if (Wp > 0.0f && std::fabs(rU - uPrevious) > Wp * 0.5f)
            rU = uPrevious > rU ? rU + Wp : rU - Wp;
        rResult.m_fULow = std::min(rResult.m_fULow, rU);
        rResult.m_fUHigh = std::max(rResult.m_fUHigh, rU);
    }
    // The inner part repeats its texture by how many texture widths the rim spans.
    rResult.m_fTextureWidth = rResult.m_fUHigh - rResult.m_fULow;

    // The later rings are shifted into the u range of the first one, so the texture runs on
    // without a jump. The frames of the first ring stay the parent's, which hides the edge.
    BuildSkinFromRings(rLevel.m_cOuter, m_vOuterRings, true, true, false, bLipRing, rResult.m_fULow,
                       rResult.m_fUHigh);
    FinishPart(0, rLevel, nLod);
    return true;
}

// Starts where the outer part's rim was before its lip and ends where the core begins. At t = 0
// and t = 1 its formulas must give the same positions as its neighbours, or gaps open between the
// parts.
bool CKnotNode::BuildInnerRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                                const SKnotNoise& rNoise, const SKnotOuterResult& rOuter)
{
    m_nInnerMaterial = 0;
    m_nInnerUvArea = -10;
    if (!StartKnotPart(*this, rLevel, rLevel.m_vInnerTiles))
        return false;
    m_nInnerMaterial = KnotPartMaterial(*this, eMaterialInner);
    m_nInnerUvArea = GetSecondValueByRow(0);

    const float r = std::max(m_fParentRadius, 0.0f);
    const bool bRingStyle = m_aNodeValues[eInnerUvStyle].GetChoice(m_vEdits, false) == 1;
    // Rounded to a whole number of at least 1: a scale of 2 and a width of 1.3 give 2.6 + 0.5, cut
    // to 3. In ring style a whole number lets the texture meet itself at the seam.
    const int32_t m =
        std::max(1, static_cast<int32_t>(GetValueFloat(eInnerUvScale) * rOuter.m_fTextureWidth + 0.5f));
    const float fUOffset = GetValueFloat(eInnerUvU);
    const float fVOffset = GetValueFloat(eInnerUvV);
    const float Ri = rShape.m_fInnerSize, Rc = rShape.m_fCoreSize;
    // Stays 1 unless ring style is chosen and both lengths below are positive.
    float fu = 1.0f;
    if (bRingStyle)
    {
        CTreeModel* pModel = GetTreeModel();
        const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
        float fAspect = pAssets != nullptr ? pAssets->GetMaterialAspect(m_nInnerMaterial, -10) : 1.0f;
        // The aspect is divided by below, so 0 is replaced by 1.
        if (fAspect == 0.0f)
            fAspect = 1.0f;
        const float fArc = 0.5f * rShape.m_fCurvature + rShape.m_fTunnelLength;
        const float fCirc = (Rc + Ri) * 0.5f * r * 2.0f * c_fRingsPi * 2.0f * c_fRingsPi;
        if (fArc > 0.0f && fCirc > 0.0f)
            fu = fArc / fCirc / fAspect;
    }

    int32_t S = 0, N = 0;
    KnotCounts(*this, eRingsInner, x, S, N);
    const float a = c_fAmplitude;
    const float Ais = rShape.m_fInnerNoiseAmount, Fis = rShape.m_fInnerNoiseScale;
    const float Acs = rShape.m_afCoreNoise[0], Fcs = rShape.m_afCoreNoise[1];
    const float Aco = rShape.m_afCoreNoise[2], Fco = rShape.m_afCoreNoise[3];
    const float Aos = rShape.m_afOuterNoise[0], Fos = rShape.m_afOuterNoise[1];
    const float Aoo = rShape.m_afOuterNoise[2], Foo = rShape.m_afOuterNoise[3];
    const float So = rShape.m_fOuterScale, Si = rShape.m_fInnerScale;
    // The height that the outer part has at t = 1, before noise and lip, so the two meet at the
    // rim.
    const float fRimOffset = rShape.m_fOuterOffset * GetCurveValue(eOuterOffset, 1.0f);
    const float Hc = rShape.m_fCoreOffset;
    const EyeVec2 o2 = rNoise.m_vOffset2;
    const EyeVec3 o3 = rNoise.m_vOffset3;

    SRingProfile sProfile;
    // The noise changes over from the rim's to the core's along the slope, as the radius does. The
    // outer noise applies in full throughout, because both neighbours have it too.
    sProfile.m_fnOffset = [&](int32_t, float t, float phi)
    {
        const float c = std::cos(phi), s = std::sin(phi);
        const float fInner = a * Ais * Noise2(rNoise, c * Fis + o2.x, s * Fis + o2.y);
        const float fCore = a * Acs * Noise2(rNoise, c * Fcs + o3.x, s * Fcs + o3.y);
        const float rho = Lerp(Ri, Rc, t) * (1.0f + Lerp(fInner, fCore, t)) *
                          (1.0f + a * Aos * Noise2(rNoise, Fos * c, Fos * s));
        return EyeVec2(rho * c * So * Si,
                       (1.0f + (1.0f - So) * 0.5f) * rho * s * (1.0f + (1.0f - Si) * t * 0.5f));
    };
    sProfile.m_fnDisplace = [&](int32_t, int32_t, float t, const EyeVec3& n, const EyeVec3& p)
    {
        // The two bump amounts fade against each other: at t = 0 just the outer noise acts and at
        // t = 1 just the core's, with the same o3 shift that the core part uses.
        const float h = Lerp(fRimOffset, Hc, t);
        return p + n * (h * (1.0f + (1.0f - t) * Aoo * (a * Noise3(rNoise, p * Foo) + 0.6f) +
                             t * Aco * (a * Noise3(rNoise, p * Fco + o3) + 0.6f)));
    };
    sProfile.m_fnTexCoords = [&](float t, int32_t j, float, EyeVec2& rTex)
    {
        // Ring style replaces the parent's coordinates with u down the slope and v once round the
        // ring; offset and repeat then apply to either style.
        if (bRingStyle)
            rTex = EyeVec2(t * fu, static_cast<float>(j) / static_cast<float>(S - 1));
        rTex = EyeVec2(fUOffset + static_cast<float>(m) * rTex.x, fVOffset + static_cast<float>(m) * rTex.y);
    };
    if (!LayKnotRings(*this, rShape, rLevel, m_vInnerRings, N, S, true, sProfile))
        return false;
    // The slope bows out, towards the core point by the overlap, most in its middle.
    const float K = rShape.m_fCurvature;
    if (K > 0.0f)
    {
        auto Position = [this](int32_t i, int32_t j) -> EyeVec3&
        { return m_vInnerRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)].m_vPosition; };
        // The first and last ring are left out, as they are shared with the outer part and the
        // core.
        for (int32_t i = 1; i < N - 1; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(N - 1);
            // Works in place, which is sound because the neighbours read, ring i + 1 and slice j +
            // 1, have not been moved yet. Going through the slices or rings backwards would change
            // the result.
            for (int32_t j = 0; j < S - 1; ++j)
            {
                const EyeVec3 p = Position(i, j);
                const EyeVec3 va = Unit(Position(i + 1, j) - p);
                const EyeVec3 vb = Unit(Position(i, j + 1) - p);
                const EyeVec3 vc = Unit(vb.Cross(va));
                const EyeVec3 vd = Unit(rOuter.m_vCorePoint - p);
                // Turns the push from the surface normal towards the core point, more so further
                // down: t = 0.25 and an overlap of 0.5 give sqrt(0.25) * 0.5 = 0.25 of the way.
                const EyeVec3 ve = Unit(vc + (vd - vc) * (std::sqrt(t) * rShape.m_fOverlap));
                // The sine makes the push strongest halfway, where it is the full curvature, and
                // lets it fade towards both ends.
                Position(i, j) = p + ve * (std::sin(c_fRingsPi * t) * K);
            }
            // The loop stops before the repeated slice, so it is copied from slice 0 to keep the
            // ring closed.
            Position(i, S - 1) = Position(i, 0);
        }
    }

    // Wrapping is off, so the two u limits aren't read.
    BuildSkinFromRings(rLevel.m_cInner, m_vInnerRings, false, false, bRingStyle, false, 0.0f, 0.0f);
    FinishPart(1, rLevel, nLod);
    return true;
}

// Its first ring repeats the last ring of the inner part, and the last one shrinks to a point over
// the centre.
bool CKnotNode::BuildCoreRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                               const SKnotNoise& rNoise)
{
    m_nCoreMaterial = 0;
    m_nCoreUvArea = -10;
    if (!StartKnotPart(*this, rLevel, rLevel.m_vCoreTiles))
        return false;
    m_nCoreMaterial = KnotPartMaterial(*this, eMaterialCore);
    m_nCoreUvArea = GetSecondValueByRow(1);

    const bool bRingStyle = m_aNodeValues[eCoreUvStyle].GetChoice(m_vEdits, false) == 1;
    // In ring style a larger scale would take the disc's coordinates outside 0..1.
    float sc = GetValueFloat(eCoreUvScale);
    if (bRingStyle)
        sc = std::min(1.0f, sc);
    const float fUOffset = GetValueFloat(eCoreUvU);
    const float fVOffset = GetValueFloat(eCoreUvV);

    int32_t S = 0, N = 0;
    KnotCounts(*this, eRingsCore, x, S, N);
    const float a = c_fAmplitude;
    const float Acs = rShape.m_afCoreNoise[0], Fcs = rShape.m_afCoreNoise[1];
    const float Aco = rShape.m_afCoreNoise[2], Fco = rShape.m_afCoreNoise[3];
    const float Aos = rShape.m_afOuterNoise[0], Fos = rShape.m_afOuterNoise[1];
    const float So = rShape.m_fOuterScale, Si = rShape.m_fInnerScale;
    const float Rc = rShape.m_fCoreSize, Hc = rShape.m_fCoreOffset;
    const EyeVec3 o3 = rNoise.m_vOffset3;

    SRingProfile sProfile;
    // At t = 1 the radius is 0 and all slices fall together. The core noise fades with it, while
    // the factors for x and y are those the inner part reaches at its end.
    sProfile.m_fnOffset = [&](int32_t, float t, float phi)
    {
        const float c = std::cos(phi), s = std::sin(phi);
        const float rho = Lerp(Rc, 0.0f, t) *
                          (1.0f + (1.0f - t) * a * Acs * Noise2(rNoise, c * Fcs + o3.x, s * Fcs + o3.y)) *
                          (1.0f + a * Aos * Noise2(rNoise, Fos * c, Fos * s));
        return EyeVec2(rho * c * So * Si,
                       (1.0f + (1.0f - So) * 0.5f) * rho * s * (1.0f + (1.0f - Si) * 0.5f));
    };
    // Doesn't depend on t: the whole core lies at one height, roughened by the noise at the hit
    // position.
    sProfile.m_fnDisplace = [&](int32_t, int32_t, float, const EyeVec3& n, const EyeVec3& p)
    { return p + n * (Hc * (1.0f + (a * Noise3(rNoise, p * Fco + o3) + 0.6f) * Aco)); };
    sProfile.m_fnTexCoords = [&](float t, int32_t, float phi, EyeVec2& rTex)
    {
        // Lays the texture as a disc round (0.5, 0.5): with a scale of 1 the rim at angle 0 has u
        // = 1 and the centre 0.5. The U and V offsets don't apply in this style.
        if (bRingStyle)
            rTex = EyeVec2(((1.0f - t) * std::cos(phi) * sc + 1.0f) * 0.5f,
                           ((1.0f - t) * std::sin(phi) * sc + 1.0f) * 0.5f);
        else
            rTex = EyeVec2((fUOffset + rTex.x) * sc, (fVOffset + rTex.y) * sc);
    };
    if (!LayKnotRings(*this, rShape, rLevel, m_vCoreRings, N, S, true, sProfile))
        return false;
    // The last ring is a single point, from which no frame can be worked out, so bCloseLastRing
    // gives it the mean frame of the ring before.
    BuildSkinFromRings(rLevel.m_cCore, m_vCoreRings, false, false, false, true, 0.0f, 0.0f);
    FinishPart(2, rLevel, nLod);
    return true;
}
