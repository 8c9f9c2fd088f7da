// The regular branch skin: one ring of vertices per level-of-detail spine point, normals and tangent
// frames, texture coordinates, displacement, triangle strips or quads, and the hand-off of the finished
// skins to the generator's GPU batches.

#include "generators/branch/BranchNode.h"

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "model/geometry/GradientNoise.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include <omp.h>

namespace
{
constexpr float c_fTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int32_t c_nMessageSinkCollision = 22;
constexpr int32_t c_nMessageWeldAndSink = 52;
constexpr int32_t c_nMessageUOffsetTwistOff = 48;
constexpr int32_t c_nMessageLeftRadialSegment = 25;

constexpr float c_fMostTexCoord = 1.0e6f;

// The U tile count as a divisor: fractional counts stay, only 0 and non-finite counts fall back to 1.
float UTileDivisor(const SBranchUvSettings& sSettings)
{
    const float t = sSettings.m_fUTileCount;
    return t != 0.0f && std::isfinite(t) ? t : 1.0f;
}

// The smallest skin whose rings a thread team started for them shares: below it starting and joining
// the team costs more than the rings themselves (a tree's trunk of a few thousand vertices computes
// faster on its own thread, and on a busy machine a team waits for every one of its threads to be
// scheduled).
constexpr uint32_t c_uiBranchSkinParallelVertices = 16384;

// The vertices of a skin worth one more thread for its ring loops: a ring loop takes 15 to 60
// nanoseconds a vertex, and a share handed to a sleeping worker of the node update starts tens of
// microseconds later, so the rings of a trunk or a branch of a few thousand vertices are faster on
// their own thread; those of bigger skins go to the update's waiting workers (the last nodes of a
// level use the whole team that way).
constexpr uint32_t c_uiBranchSkinVerticesPerThread = 4096;

// The noise defaults of the displacement layers.
CGradientNoise MakeDisplacementNoise(int32_t nSeed)
{
    CGradientNoise cNoise;
    cNoise.m_nSeed = nSeed;
    cNoise.m_fFrequency = 1.304f;
    cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(4);
    cNoise.m_eFractalType = static_cast<CGradientNoise::EFractalType>(1);
    cNoise.m_nOctaves = 2;
    cNoise.m_fLacunarity = 2.0f;
    cNoise.m_fGain = 0.5f;
    cNoise.m_fPingPongStrength = 2.0f;
    cNoise.UpdateFractalBounding();
    cNoise.m_fOutputScale = 1.4f;
    return cNoise;
}

EyeVec3 NormalizedOrSame(const EyeVec3& v)
{
    EyeVec3 n = v;
    n.Normalize();
    return n;
}

// The frame terms one ring's vertices share.
struct SRingFrameInputs
{
    // The normal of a vertex whose differences are parallel: toward the ring's first vertex.
    EyeVec3 m_vFallback;
    // The light seam reduction: normals pulled toward the spine direction by the weight.
    EyeVec3 m_vAxis;
    bool m_bSeamReduction = false;
    float m_fSeamWeight = 0.0f;
    bool m_bReversed = false;
};

typedef float TFourF __attribute__((vector_size(16)));
typedef int32_t TFourI __attribute__((vector_size(16)));

inline TFourF SqrtFour(const TFourF& v)
{
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    TFourF r;
    for (int i = 0; i < 4; ++i)
        r[i] = std::sqrt(v[i]);
    return r;
#endif
}

// EyeVec3::Normalize on four vectors at once: each lane divides by its length unless that is 0.
// Answers where the length was 0 (-1 in those lanes).
inline TFourI NormalizeFour(TFourF& x, TFourF& y, TFourF& z)
{
    const TFourF l = SqrtFour(x * x + y * y + z * z);
    const TFourI vZero = l == 0.0f;
    x = vZero ? x : x / l;
    y = vZero ? y : y / l;
    z = vZero ? z : z / l;
    return vZero;
}

// The normals, binormals and tangents of one ring from the around-ring differences T and the
// along-branch differences L, four vertices at a time with each lane doing the operations of the
// vertex-by-vertex frame in their order, so that the frames are bit for bit the same. pWork holds,
// by component blocks of nPadded floats (a multiple of 4): T, L, then room for the normals, binormals
// and unit tangents.
void ComputeRingFrames(const SRingFrameInputs& sInputs, float* pWork, size_t nPadded)
{
    auto Load = [](const float* p) { TFourF v; std::memcpy(&v, p, sizeof(v)); return v; };
    auto Store = [](float* p, const TFourF& v) { std::memcpy(p, &v, sizeof(v)); };
    const size_t P = nPadded;
    float* pT = pWork;
    float* pL = pT + 3 * P;
    float* pN = pL + 3 * P;
    float* pB = pN + 3 * P;
    float* pU = pB + 3 * P;
    for (size_t q = 0; q < P; q += 4)
    {
        const TFourF tx = Load(pT + q), ty = Load(pT + P + q), tz = Load(pT + 2 * P + q);
        const TFourF lx = Load(pL + q), ly = Load(pL + P + q), lz = Load(pL + 2 * P + q);
        TFourF nx = ty * lz - tz * ly;
        TFourF ny = tz * lx - tx * lz;
        TFourF nz = tx * ly - ty * lx;
        const TFourI vFlat = NormalizeFour(nx, ny, nz);
        nx = vFlat ? TFourF{} + sInputs.m_vFallback.x : nx;
        ny = vFlat ? TFourF{} + sInputs.m_vFallback.y : ny;
        nz = vFlat ? TFourF{} + sInputs.m_vFallback.z : nz;
        if (sInputs.m_bSeamReduction)
        {
            const float y = sInputs.m_fSeamWeight;
            const EyeVec3& a = sInputs.m_vAxis;
            nx = a.x + (nx - a.x) * y;
            ny = a.y + (ny - a.y) * y;
            nz = a.z + (nz - a.z) * y;
        }
        TFourF bx = ny * tz - nz * ty;
        TFourF by = nz * tx - nx * tz;
        TFourF bz = nx * ty - ny * tx;
        NormalizeFour(bx, by, bz);
        TFourF ux = tx, uy = ty, uz = tz;
        NormalizeFour(ux, uy, uz);
        // The reversed ring order turns the around-ring tangent: the frame turns back outward.
        if (sInputs.m_bReversed)
        {
            nx = -nx;
            ny = -ny;
            nz = -nz;
            bx = -bx;
            by = -by;
            bz = -bz;
        }
        Store(pN + q, nx);
        Store(pN + P + q, ny);
        Store(pN + 2 * P + q, nz);
        Store(pB + q, bx);
        Store(pB + P + q, by);
        Store(pB + 2 * P + q, bz);
        Store(pU + q, ux);
        Store(pU + P + q, uy);
        Store(pU + 2 * P + q, uz);
    }
}

// The values of one ring vertex count k = 0 .. n - 1: cos and sin of the angle 2 pi k / (n - 1) and the
// flare noise there.
struct SRingTable
{
    int32_t m_nCount = 0;
    std::vector<float> m_vCos;
    std::vector<float> m_vSin;
    std::vector<float> m_vFlare;
};

const SRingTable* FindRingTable(const std::vector<SRingTable>& vTables, int32_t nCount)
{
    for (const SRingTable& rTable : vTables)
        if (rTable.m_nCount == nCount)
            return &rTable;
    return nullptr;
}

// A triangle strip fed one index at a time (the skin's strip state).
void FeedStrip(CSkin& rSkin, uint32_t uiIndex, uint32_t& ruiWrite)
{
    rSkin.AddStripIndex(uiIndex, ruiWrite);
}
} // namespace

// The displacement settings of one skin build.
struct SDisplacementSettings
{
    float m_fAmount = 0.0f;
    float m_fLengthAmount = 0.0f;
    float m_fFineAmount = 0.0f;
    float m_fFineScale = 0.0f;
    float m_fUScale = 0.0f;
    float m_fVScale = 0.0f;
    float m_fLengthToRadius = 0.0f;
    int32_t m_nSource = -2;
    // A map source: 0 samples by the vertex's texture coordinates, 1 by ring fraction and length
    // fraction; the assets that hold the maps and the material whose height map id -3 names.
    int32_t m_nMapping = 0;
    const CAssets* m_pAssets = nullptr;
    int32_t m_nMaterial = 0;
    // The user's painted displacement (null without one). The brush paints at the ring fraction
    // measured the way the ring runs on the surface: on a reversed extension, whose rings are stored
    // the other way round, the map is read at 1 - u of the stored fraction u.
    const SPaintLayer* m_pPainted = nullptr;
    bool m_bPaintedMirrored = false;
    // An extension joins the last ring of the branch it continues over the continuity length: that
    // branch's level spine and skin (null when there is nothing to join).
    const SSpinePoint* m_pParentEnd = nullptr;
    const CSkin* m_pParentSkin = nullptr;
    float m_fContinuityLength = 0.0f;
    CGradientNoise m_cNoise1;
    CGradientNoise m_cNoise2;
    // The sharpness curves of the noise and of the fine noise (null: read as 1).
    const EyeBezierSpline* m_pSharpnessCurve = nullptr;
    const EyeBezierSpline* m_pFineSharpnessCurve = nullptr;
    float m_afFineOffsets[2] = {};
    // Per ring: the radial, length and fine amounts with their curves at the ring's length fraction.
    std::vector<float> m_vRingAmounts;
    std::vector<float> m_vRingLengthAmounts;
    std::vector<float> m_vRingFineAmounts;
    // Per ring of a welded branch, up to the weld's skin start ring W: b / W, fading the relief into
    // the weld (empty: no weld zone).
    std::vector<float> m_vRingWeldFractions;
    // While a growth frame builds the skin: the shift of the relief along the branch ((1 - grown
    // fraction) x length-to-radius ratio x V scale, with "Growth:Mapping:Animate displacement") and of the
    // painted map's V (1 - grown fraction).
    float m_fGrowthShift = 0.0f;
    float m_fPaintShift = 0.0f;
    // A SubD skin keeps its vertices and adds the relief to the cage's per-vertex sums (null: the
    // vertices move).
    std::vector<EyeVec3>* m_pCageSums = nullptr;
    // A point between rings (a feature vertex): its weld fade (1: none).
    float m_fSampleWeldFraction = 1.0f;
};

namespace
{
// The cosine and sine of the angle 2 pi j / (n - 1) of each vertex j of a ring of n vertices, in pairs.
// Each thread keeps the tables of the counts it met (skins have a few counts each, a tree a few dozen);
// the answer holds until the thread asks again.
const float* RingAngles(int32_t nRing)
{
    struct STable
    {
        int32_t m_nCount;
        std::vector<float> m_vAngles;
    };
    thread_local std::vector<STable> tvTables;
    std::vector<STable>& vTables = tvTables;
    for (const STable& rTable : vTables)
        if (rTable.m_nCount == nRing)
            return rTable.m_vAngles.data();
    if (vTables.size() >= 64)
        vTables.clear();
    STable& rTable = vTables.emplace_back();
    rTable.m_nCount = nRing;
    rTable.m_vAngles.resize(2 * static_cast<size_t>(std::max(nRing, 0)));
    for (int32_t j = 0; j < nRing; ++j)
    {
        const float fTheta = c_fTwoPi * (static_cast<float>(j) / static_cast<float>(nRing - 1));
        rTable.m_vAngles[2 * static_cast<size_t>(j)] = std::cos(fTheta);
        rTable.m_vAngles[2 * static_cast<size_t>(j) + 1] = std::sin(fTheta);
    }
    return rTable.m_vAngles.data();
}

// The noise samples DisplaceSkinVertex reads for the nRing vertices of one ring (length fraction t,
// radial amount h), three per vertex: radial, length and fine, each where that vertex would take it
// and 0 where it takes none. pAngles holds each vertex's cosine and sine.
void SampleRingNoise(const SDisplacementSettings& rSettings, float t, float h, const float* pAngles,
                     int32_t nRing, std::vector<float>& vNoise)
{
    const size_t n = static_cast<size_t>(std::max(nRing, 0));
    thread_local std::vector<float> tvX, tvY, tvZ, tvOut;
    std::vector<float>& vX = tvX;
    std::vector<float>& vY = tvY;
    std::vector<float>& vZ = tvZ;
    std::vector<float>& vOut = tvOut;
    vNoise.assign(3 * n, 0.0f);
    vX.resize(n);
    vY.resize(n);
    vZ.resize(n);
    vOut.resize(n);
    auto Sample = [&](const CGradientNoise& cNoise, size_t c)
    {
        cNoise.GetNoise3D(vX.data(), vY.data(), vZ.data(), vOut.data(), static_cast<int32_t>(n));
        for (size_t j = 0; j < n; ++j)
            vNoise[3 * j + c] = vOut[j];
    };
    const bool bRadial = rSettings.m_nSource == -2 && h != 0.0f;
    const bool bLength = rSettings.m_nSource == -2 && rSettings.m_fLengthAmount != 0.0f;
    if (bRadial || bLength)
    {
        const float w = rSettings.m_fUScale * rSettings.m_fVScale * t * rSettings.m_fLengthToRadius +
                        rSettings.m_fGrowthShift;
        for (size_t j = 0; j < n; ++j)
        {
            vX[j] = pAngles[2 * j] * rSettings.m_fUScale;
            vY[j] = pAngles[2 * j + 1] * rSettings.m_fUScale;
            vZ[j] = w;
        }
        if (bRadial)
            Sample(rSettings.m_cNoise1, 0);
        if (bLength)
            Sample(rSettings.m_cNoise2, 1);
    }
    if (rSettings.m_fFineAmount != 0.0f)
    {
        const float fScale = rSettings.m_fFineScale;
        const float z = fScale * t * rSettings.m_fLengthToRadius;
        for (size_t j = 0; j < n; ++j)
        {
            vX[j] = pAngles[2 * j] * fScale + rSettings.m_afFineOffsets[0];
            vY[j] = pAngles[2 * j + 1] * fScale + rSettings.m_afFineOffsets[1];
            vZ[j] = z;
        }
        Sample(rSettings.m_cNoise1, 2);
    }
}
} // namespace

float CBranchNode::FillDisplacementSettings(SDisplacementSettings& rSettings, bool bExtension)
{
    rSettings.m_fAmount = GetValueFloat(eDisplacementAmount);
    rSettings.m_fLengthAmount = GetValueFloat(eDisplacementLengthAmount);
    rSettings.m_fFineAmount = GetValueFloat(eDisplacementFineAmount);
    rSettings.m_fFineScale = GetValueFloat(eDisplacementFineScale);
    rSettings.m_fUScale = GetValueFloat(eDisplacementUScale);
    rSettings.m_fVScale = GetValueFloat(eDisplacementVScale);
    rSettings.m_fLengthToRadius = m_fStartRadius > 0.0f ? m_fSpineLength / m_fStartRadius : 0.0f;
    rSettings.m_nSource = GetValueInt(eDisplacementSource);
    rSettings.m_nMapping = GetValueChoice(eDisplacementMapping);
    rSettings.m_nMaterial = m_nMaterialId;
    if (CTreeModel* pModel = GetTreeModel())
        rSettings.m_pAssets = pModel->GetAssets();
    if (bExtension)
    {
        // An extension scales its relief against the branch it continues.
        const float fScale = GetValueFloat(eExtensionDisplacementScale);
        rSettings.m_fAmount *= fScale;
        rSettings.m_fLengthAmount *= fScale;
    }
    const int32_t nSeed = GetValueInt(eDisplacementSeed);
    rSettings.m_cNoise1 = MakeDisplacementNoise(nSeed);
    rSettings.m_cNoise2 = MakeDisplacementNoise(nSeed + 444);
    rSettings.m_pSharpnessCurve = FindValueCurve(eDisplacementSharpness);
    rSettings.m_pFineSharpnessCurve = FindValueCurve(eDisplacementFineSharpness);
    SRandomStream stream = 0;
    ReduceSeed(stream, static_cast<uint32_t>(nSeed));
    rSettings.m_afFineOffsets[0] = NextRandom(stream) * 2000.0f - 1000.0f;
    rSettings.m_afFineOffsets[1] = NextRandom(stream) * 2000.0f - 1000.0f;
    return 3.0f * m_fStartRadius;
}

void CBranchNode::FillFlareSettings(SFlareSettings& rSettings)
{
    rSettings = SFlareSettings();
    rSettings.m_fHeight = GetValueFloat(eFlaresHeight);
    rSettings.m_fRadius = rSettings.m_fHeight != 0.0f ? GetValueFloat(eFlaresRadius) : 0.0f;
    rSettings.m_fAngle = GetValueFloat(eFlaresAngle);
    if (rSettings.m_fRadius == 0.0f)
    {
        rSettings.m_fHeight = 0.0f;
        return;
    }
    rSettings.m_fNoiseScale = GetValueFloat(eFlaresNoiseScale);
    rSettings.m_fPinch = GetValueFloat(eFlaresPinch);
    // Welded onto a parent with a radius, the flares pinch fully into the weld.
    if (m_pWeld != nullptr && (m_uFlagsA & 1u) != 0 && m_pWeld->m_bHasRadius)
        rSettings.m_fPinch = 1.0f;
    rSettings.m_nSeed = GetValueInt(eFlaresSeed);
}

void CBranchNode::FillShapeSettings(SShapeSettings& rSettings)
{
    rSettings = SShapeSettings();
    rSettings.m_fAmount = GetValueFloat(eDisplacementShapeAmount);
    rSettings.m_fTwist = GetValueFloat(eDisplacementShapeTwist);
    rSettings.m_fScale = GetValueFloat(eDisplacementShapeScale);
    if (rSettings.m_fAmount != 0.0f)
        rSettings.m_nSeed = GetValueInt(eDisplacementShapeSeed);
}

CGradientNoise CBranchNode::MakeRingNoise(int32_t nSeed)
{
    CGradientNoise cNoise;
    cNoise.m_nSeed = nSeed;
    cNoise.m_fFrequency = 1.4f;
    cNoise.m_eNoiseType = static_cast<CGradientNoise::ENoiseType>(4);
    cNoise.m_nOctaves = 3;
    cNoise.m_fLacunarity = 2.0f;
    cNoise.m_fGain = 0.5f;
    cNoise.m_fPingPongStrength = 2.0f;
    cNoise.UpdateFractalBounding();
    return cNoise;
}

bool CBranchNode::ScalesRingRadii() const
{
    // A growth frame scales the full-grown radii by the growth scale, unless it gave an extension's
    // spine its grown radii already.
    return (m_uFlagsA & 64u) != 0 && (m_pGrowth == nullptr || !m_pGrowth->m_bExtensionRadii);
}

CBranchNode::SFlareRing CBranchNode::GetFlareRing(const SFlareSettings& rFlares, float p) const
{
    SFlareRing sRing;
    if (rFlares.m_fRadius == 0.0f)
        return sRing;
    sRing.m_fD = rFlares.m_fHeight != 0.0f ? std::min(p / rFlares.m_fHeight, 1.0f) : 0.0f;
    sRing.m_fE = 0.5f - 0.5f * GetCurveValue(eFlaresPinch, sRing.m_fD) * rFlares.m_fPinch;
    sRing.m_fHeightCurve = GetCurveValue(eFlaresHeight, sRing.m_fD);
    return sRing;
}

float CBranchNode::GetFlareNoise(const SFlareSettings& rFlares, const CGradientNoise& rNoise, float u)
{
    if (rFlares.m_fRadius == 0.0f)
        return 0.0f;
    const float fPhi = (u + rFlares.m_fAngle) * c_fTwoPi;
    return rNoise.GetNoise2D(std::cos(fPhi) * rFlares.m_fNoiseScale, std::sin(fPhi) * rFlares.m_fNoiseScale);
}

namespace
{
// The flare term itself, for the ring loop to inline.
inline float FlareTerm(const SFlareSettings& rFlares, const CBranchNode::SFlareRing& rRing, float q, float r)
{
    if (rFlares.m_fRadius == 0.0f)
        return r;
    const float J = q * 0.9f * 0.5f * (1.0f - rRing.m_fE) + rRing.m_fE;
    return r + rRing.m_fHeightCurve * J * rFlares.m_fRadius * r * (1.0f - rRing.m_fD);
}
} // namespace

float CBranchNode::ApplyFlareTerm(const SFlareSettings& rFlares, const SFlareRing& rRing, float q, float r)
{
    return FlareTerm(rFlares, rRing, q, r);
}

float CBranchNode::ApplyFlaresToRadius(const SFlareSettings& rFlares, const CGradientNoise& rNoise, float p,
                                       float u, float r) const
{
    if (rFlares.m_fRadius == 0.0f)
        return r;
    return ApplyFlareTerm(rFlares, GetFlareRing(rFlares, p), GetFlareNoise(rFlares, rNoise, u), r);
}

float CBranchNode::ApplyShapeToRadius(const SShapeSettings& rShape, const CGradientNoise& rNoise, float fCurve,
                                      float p, float u, float r0, float r)
{
    if (rShape.m_fAmount == 0.0f)
        return r;
    const float fPsi = p * rShape.m_fTwist + c_fTwoPi * u;
    const float q = rNoise.GetNoise2D(std::cos(fPsi) * rShape.m_fScale, std::sin(fPsi) * rShape.m_fScale);
    return r + fCurve * (q * 0.9f + 0.39f) * rShape.m_fAmount * r0;
}

bool CBranchNode::GetSquashLine(float a, float b, const EyeMatrix3& matFrame, float t, float w, EyeVec3& rvLine,
                                float& rfShare) const
{
    if (!(a > 0.0f))
        return false;
    EyeMatrix3 matSquash = matFrame;
    matSquash.RotateZ(GetCurveValue(eSquashRotate, t) * b);
    rvLine = matSquash.GetRow(0);
    rfShare = a * (GetCurveValue(eSquashAmount, t) * w);
    return true;
}

void CBranchNode::SquashToward(EyeVec3& rvPosition, const EyeVec3& C, const EyeVec3& A, float fShare)
{
    const float fA = A.Dot(A);
    if (fA == 0.0f)
        return;
    const EyeVec3 vProjection = C + A * ((rvPosition - C).Dot(A) / fA);
    rvPosition = rvPosition + (vProjection - rvPosition) * fShare;
}

bool CBranchNode::SquashSkinVertex(SSkinVertex& rVertex, float a, float b, const EyeVec3& C, const SSpinePoint& q,
                                   float t, float w) const
{
    EyeVec3 A;
    float fShare = 0.0f;
    if (!GetSquashLine(a, b, q.m_mOrientation, t, w, A, fShare))
        return false;
    SquashToward(rVertex.m_vPosition, C, A, fShare);
    return true;
}

// ---- Ring counts and texture settings --------------------------------------------------------------------

void CBranchNode::WeldExtensionRing(SBranchLodData& rLevel)
{
    if (!IsExtensionNode())
        return;
    CSkin& rSkin = rLevel.m_cSkin0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || pParent->IsStitchAttached() || rLevel.m_vSpine.empty())
        return;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pParentSkin = nullptr;
    if (!GetContinuedLevel(GetLodIndex(rLevel), pSpine, pParentSkin) || pParentSkin == nullptr)
        return;
    const SSpinePoint& rOwn = rLevel.m_vSpine.front();
    const SSpinePoint& rEnd = pSpine->back();
    const int32_t n = rEnd.m_nRingCount;
    if (n <= 0 || n != rOwn.m_nRingCount || rOwn.m_nRingStart < 0 || rEnd.m_nRingStart < 0 ||
        static_cast<uint32_t>(rOwn.m_nRingStart + n) > rSkin.m_uiNumVertices ||
        static_cast<uint32_t>(rEnd.m_nRingStart + n) > pParentSkin->m_uiNumVertices)
        return;
    const bool bCopyAll = m_bSiblingExtensions;
    const bool bSplitParent = pParent->GetExtensionCount() > 1;
    auto Mean = [](const EyeVec3& a, const EyeVec3& b)
    {
        const EyeVec3 m = (a + b) * 0.5f;
        return m.Length() > 0.0f ? m.Normalized() : m;
    };
    for (int32_t i = 0; i < n; ++i)
    {
        SSkinVertex& rVertex = rSkin.m_pVertices[rOwn.m_nRingStart + i];
        SSkinVertex& rParent = pParentSkin->m_pVertices[rEnd.m_nRingStart + i];
        rVertex.m_vPosition = rParent.m_vPosition;
        rVertex.m_vLodPosition = rParent.m_vLodPosition;
        if (bCopyAll || (bSplitParent && (i == 0 || i == n - 1)))
        {
            // Several extensions share the ring (or it is a split's seam): the parent's frames stay.
            rVertex.m_vNormal = rParent.m_vNormal;
            rVertex.m_vBinormal = rParent.m_vBinormal;
            rVertex.m_vTangent = rParent.m_vTangent;
            continue;
        }
        const EyeVec3 vNormal = Mean(rVertex.m_vNormal, rParent.m_vNormal);
        const EyeVec3 vBinormal = Mean(rVertex.m_vBinormal, rParent.m_vBinormal);
        const EyeVec3 vTangent = Mean(rVertex.m_vTangent, rParent.m_vTangent);
        rVertex.m_vNormal = rParent.m_vNormal = vNormal;
        rVertex.m_vBinormal = rParent.m_vBinormal = vBinormal;
        rVertex.m_vTangent = rParent.m_vTangent = vTangent;
    }
}

void CBranchNode::SnapSkinToParent(SBranchLodData& rLevel)
{
    CNode* pParent = GetParentNode();
    float fBlend = 0.0f, fReach = 0.0f, fLimit = 0.0f;
    if (pParent == nullptr || !pParent->GetStitchRange(fBlend, fReach, fLimit))
        return;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    // A reach of no length pulls nothing (and would divide by 0).
    if (vSpine.empty() || !(fReach > 0.0f))
        return;
    const float fStart = vSpine.front().m_fDistance;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const SSpinePoint& rPoint = vSpine[i];
        const float fAlong = rPoint.m_fDistance - fStart;
        if (fAlong > fReach)
            break;
        const float t = pParent->MapStitchPosition(fAlong / fReach);
        const int32_t n = rPoint.m_nRingCount;
        const int32_t s = rPoint.m_nRingStart;
        if (s < 0 || n <= 0 || static_cast<uint32_t>(s + n) > rSkin.m_uiNumVertices)
            continue;
            // Each iteration writes its own vertex; the parent's skin is only read.
#pragma omp parallel for schedule(static) if (omp_get_level() == 0 &&                                        \
                                              rSkin.m_uiNumVertices >= c_uiBranchSkinParallelVertices)
        for (int32_t k = 0; k < n; ++k)
        {
            SSkinVertex& rVertex = rSkin.m_pVertices[s + k];
            EyeVec3 vDirection = rVertex.m_vPosition - rPoint.m_vPosition;
            // A vertex on its spine point (a ring of radius 0) has no direction to cast along.
            if (vDirection.Normalize() == 0.0f)
                continue;
            // This ring's spine point first, then the earlier ones back to the base.
            for (size_t j = i + 1; j-- > 0;)
            {
                const EyeVec3& vFrom = vSpine[j].m_vPosition;
                SSkinVertex sHit;
                SSkinVertexExtra sHitExtra;
                if (!pParent->IntersectSkin(vFrom, vDirection, sHit, sHitExtra, m_uiSeedId, m_fStartRadius,
                                            nullptr))
                    continue;
                const EyeVec3 vHit = sHit.m_vPosition;
                if (!((vHit - vFrom).Length() < fLimit))
                    continue;
                rVertex.m_vPosition =
                    rVertex.m_vPosition +
                    ((vHit - vFrom) * (1.0f - fBlend) + rPoint.m_vPosition - rVertex.m_vPosition) * t;
                break;
            }
        }
    }
}

int32_t CBranchNode::GetLodIndex(const SBranchLodData& rLevel) const
{
    for (size_t i = 0; i < m_vLods.size(); ++i)
        if (m_vLods[i].get() == &rLevel)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

bool CBranchNode::GetContinuedLevel(int32_t nLevel, std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin)
{
    rpSpine = nullptr;
    rpSkin = nullptr;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    if (pParent->IsBranchKind())
    {
        CBranchNode* pBranch = static_cast<CBranchNode*>(pParent);
        SBranchLodData* pLevel = pBranch->GetLodRecord(nLevel);
        if (pLevel == nullptr)
            return false;
        // The whole spine, the spine from the tip down, or the limb of a split parent.
        rpSpine = const_cast<std::vector<SSpinePoint>*>(pBranch->GetLevelExtensionSpine(m_nPlacementCode, nLevel));
        rpSkin = &pLevel->m_cSkin0;
    }
    else
    {
        pParent->GetSpineAndSkin(rpSpine, rpSkin);
        if (m_nPlacementCode == -5)
        {
            std::vector<SSpinePoint>* pReversed = nullptr;
            bool bThin = false, bBroken = false;
            if (pParent->GetExtensionCandidate(-5, pReversed, bThin, bBroken) && pReversed != nullptr)
                rpSpine = pReversed;
        }
    }
    return rpSpine != nullptr && !rpSpine->empty();
}

int32_t CBranchNode::ComputeRadialSegments(float fLodValue, int32_t nLevel)
{
    const float s = GetSizeScalar();
    // An infinite radius asks for no relative segments: the count stays that of the absolute value.
    float c = s == 0.0f ? 0.0f : std::sqrt(std::max(m_fStartRadius / s, 0.0f));
    if (!std::isfinite(c))
        c = 0.0f;
    const int32_t b = GenerationMode::ClampToInt(
        static_cast<long long>(EyeTruncToInt(GetValueFloat(eRadialRelative) * c * c_fTwoPi)) +
        GetValueInt(eRadialAbsolute) + 1);
    int32_t n = std::max(4, EyeTruncToInt(
                                GetCurveValue(eDynamicLodRadialSegments, fLodValue) * static_cast<float>(b)));
    if (IsExtensionNode())
    {
        // The ring this extension continues: the parent's tip, or its base for a reversed extension.
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        if (GetContinuedLevel(nLevel, pSpine, pSkin))
            n = pSpine->back().m_nRingCount;
        return std::max(4, n);
    }
    return std::max(
        4, EyeTruncToInt(GetCurveValue(eResolutionRadial, 0.0f) * static_cast<float>(n)));
}

void CBranchNode::GetWindSettings(SBranchUvSettings& rSettings)
{
    const float fScale = GetSizeScalar();
    const float k = fScale != 0.0f ? 1.0f / fScale : 0.0f;
    rSettings.m_nExtensionStyle = GetValueChoice(eUvExtensionStyle);
    rSettings.m_nUAbsolute = GetValueInt(eUvUAbsolute);
    rSettings.m_fURelative = GetValueFloat(eUvURelative);
    rSettings.m_fUOffset = GetValueFloat(eUvUOffset);
    rSettings.m_fTwist = GetValueFloat(eUvUTwistAmount);
    if (GetValueBool(eUvUTwistRandomFlip) && m_uiSeedId % 2u == 0u)
        rSettings.m_fTwist = -rSettings.m_fTwist;
    rSettings.m_fRadiusBasis = m_fStartRadius;
    rSettings.m_bVAbsolute = GetValueChoice(eUvVStyle) == 0;
    rSettings.m_fVScale = GetValueFloat(eUvVScale);
    rSettings.m_fVOffset = -GetValueFloat(eUvVOffset);
    rSettings.m_bVKeepsAspect = GetValueChoice(eUvVStyle) == 1;

    CNode* pParent = GetParentNode();
    if (GetValueBool(eUvFractionalEnable))
    {
        // "Auto" keeps the texel size of the parent's base ring: a thinner branch shows a share of a tile.
        float e = 1.0f;
        if (GetValueBool(eUvFractionalAuto) && pParent != nullptr)
        {
            float fRadius = 0.0f, fSpan = 0.0f;
            pParent->GetSpineTip(fRadius, fSpan);
            if (fRadius > 0.0f)
                e = m_fStartRadius / fRadius * fSpan;
        }
        rSettings.m_fURelative = GetValueFloat(eUvFractionalValue) * e;
        rSettings.m_fUTileCount = rSettings.m_fURelative;
    }
    else
    {
        rSettings.m_fUTileCount =
            std::max(1.0f, std::floor(std::sqrt(std::max(k * rSettings.m_fRadiusBasis, 0.0f)) *
                                          rSettings.m_fURelative +
                                      static_cast<float>(rSettings.m_nUAbsolute) + 0.5f));
    }
    rSettings.m_bAnchoredAtStart = GetValueChoice(eUvVAnchor) == 0;
    if (!rSettings.m_bAnchoredAtStart)
        rSettings.m_fVScale = -rSettings.m_fVScale;
    const int32_t nStyle = GetValueChoice(eUvStyle);
    if (nStyle == 1 || nStyle == 2)
    {
        rSettings.m_fURelative = 1.0f;
        rSettings.m_fTwist = 0.0f;
        rSettings.m_fUOffset = 0.0f;
        rSettings.m_fUTileCount = 1.0f;
        if (nStyle == 2)
        {
            rSettings.m_fVScale = 1.0f;
            rSettings.m_fVOffset = 0.0f;
            if (GetValueBool(eSpineLengthMatchOneVTile))
                rSettings.m_bVKeepsAspect = true;
        }
    }
    if (GetValueChoice(eUvTilingStyle) != 0 && GetValueBool(eUvTilingOptimizeSegments))
    {
        rSettings.m_fUOffset = 0.0f;
        rSettings.m_fTwist = 0.0f;
    }
    // Cutout meshes sit on whole texture tiles: a shifted or twisted U would cut them apart.
    if (GetValueBool(eFeaturesMeshEnabled))
    {
        CTreeModel* pModel = GetTreeModel();
        std::vector<int32_t> vCutouts;
        if (pModel != nullptr && pModel->GetAssets() != nullptr)
            pModel->GetAssets()->GetCutoutMeshIds(m_nMaterialId, -10, vCutouts);
        if (!vCutouts.empty() && vCutouts.front() != -3)
        {
            if (rSettings.m_fUOffset != 0.0f || rSettings.m_fTwist != 0.0f)
                AddMessage(c_nMessageUOffsetTwistOff);
            rSettings.m_fUOffset = 0.0f;
            rSettings.m_fTwist = 0.0f;
        }
    }
    if (IsExtensionNode() && pParent != nullptr)
        ContinueParentUvSettings(rSettings, pParent);
    else if (pParent != nullptr && pParent->IsStitchKind() && rSettings.m_nExtensionStyle == 0)
        // A stitch's child continues the band it grows from (a stitch without a band keeps out of it).
        pParent->GetWindSettings(rSettings);
    // Ring counts and patch counts come from the U tile count: a value that is not finite counts as one
    // tile, and no count goes past what a ring can hold.
    constexpr float c_fMostUTiles = 100000.0f;
    rSettings.m_fUTileCount = std::isfinite(rSettings.m_fUTileCount)
                                  ? std::clamp(rSettings.m_fUTileCount, -c_fMostUTiles, c_fMostUTiles)
                                  : 1.0f;
    for (float* pValue :
         {&rSettings.m_fURelative, &rSettings.m_fUOffset, &rSettings.m_fTwist, &rSettings.m_fVOffset})
        if (!std::isfinite(*pValue))
            *pValue = 0.0f;
    if (!std::isfinite(rSettings.m_fVScale))
        rSettings.m_fVScale = 1.0f;
}

void CBranchNode::ContinueParentUvSettings(SBranchUvSettings& rSettings, CNode* pParent)
{
    const int32_t nStyle = rSettings.m_nExtensionStyle;
    if (nStyle < 0 || nStyle > 2)
        return;
    // The end ring of the geometry this extension continues (level 0): its first and last vertices.
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    const SSkinVertex* pFirst = nullptr;
    const SSkinVertex* pLast = nullptr;
    if (GetContinuedLevel(0, pSpine, pSkin) && pSkin != nullptr && pSkin->m_uiNumVertices > 0)
    {
        const SSpinePoint& rEnd = pSpine->back();
        if (rEnd.m_nRingStart >= 0 && rEnd.m_nRingCount > 0 &&
            static_cast<uint32_t>(rEnd.m_nRingStart + rEnd.m_nRingCount) <= pSkin->m_uiNumVertices)
        {
            pFirst = &pSkin->m_pVertices[rEnd.m_nRingStart];
            pLast = &pSkin->m_pVertices[rEnd.m_nRingStart + rEnd.m_nRingCount - 1];
        }
    }
    if (nStyle == 0)
    {
        // Automatic: the parent's mapping, U continued from its end ring, V stretched to this length.
        pParent->GetWindSettings(rSettings);
        rSettings.m_fUTileCount = pFirst != nullptr ? pLast->m_vTexCoords.x - pFirst->m_vTexCoords.x : 1.0f;
        rSettings.m_fUOffset = pFirst != nullptr ? pFirst->m_vTexCoords.x : 0.0f;
        const float lp = pParent->GetLength();
        if (rSettings.m_bVAbsolute && rSettings.m_nExtensionStyle == 0 && lp > 0.0f)
            rSettings.m_fVScale = GetLength() * rSettings.m_fVScale / lp;
        return;
    }
    if (nStyle == 1)
    {
        // Manual (match): the own mapping shifted onto the end ring.
        if (pFirst != nullptr)
        {
            rSettings.m_fUOffset += pFirst->m_vTexCoords.x;
            rSettings.m_fVOffset += pLast->m_vTexCoords.y;
        }
        return;
    }
    // Manual (match u only): the parent's U mapping, the own V shifted onto the end ring.
    SBranchUvSettings sParent;
    pParent->GetWindSettings(sParent);
    rSettings.m_fUTileCount = sParent.m_fUTileCount;
    rSettings.m_fURelative = sParent.m_fURelative;
    rSettings.m_bURelativeIsAbsolute = sParent.m_bURelativeIsAbsolute;
    rSettings.m_fTwist = sParent.m_fTwist;
    rSettings.m_fRadiusBasis = sParent.m_fRadiusBasis;
    rSettings.m_nUAbsolute = sParent.m_nUAbsolute;
    if (pFirst != nullptr)
    {
        rSettings.m_fUOffset = pFirst->m_vTexCoords.x;
        rSettings.m_fVOffset += pLast->m_vTexCoords.y;
    }
}

// ---- Skin
// ----------------------------------------------------------------------------------------------------

void CBranchNode::BuildSkin(SBranchLodData& rLevel, float fLodValue)
{
    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    ChooseSplitMode(sSettings);
    rLevel.m_avHalfSpines[0].clear();
    rLevel.m_avHalfSpines[1].clear();
    int32_t nLevel = 0;
    for (size_t i = 0; i < m_vLods.size(); ++i)
        if (m_vLods[i].get() == &rLevel)
            nLevel = static_cast<int32_t>(i) + 1;
    if (m_pUvTiling != nullptr)
        PrepareUvTiling(sSettings, rLevel, nLevel);
    BuildSkinRings(rLevel, fLodValue, sSettings);
    if (CNode* pParent = GetParentNode(); pParent != nullptr && pParent->IsStitchAttached())
        SnapSkinToParent(rLevel);
    // A drawing given a new reference starts over from it: its freehand bends go, once.
    if (m_pHandDrawn != nullptr && m_pHandDrawn->m_bCorrectStartAngle && &rLevel == &m_sLod0)
    {
        m_pHandDrawn->m_bCorrectStartAngle = false;
        ClearBends();
    }
    ComputeSkinTexCoords(rLevel, sSettings);
    FinishWeldRings(rLevel);
    if (m_nSplitMode == 2)
        BuildSplitSkin(rLevel, sSettings);
    ComputeSkinFrames(rLevel);
    CTreeModel* pModel = GetTreeModel();
    const bool bQuads = (m_uFlagsA & 8u) != 0 || (pModel != nullptr && pModel->UseQuadsForBranches());
    if (!bQuads)
        rLevel.m_cSkin0.ClearQuadIndices(false);
    if (!UsesFeatureSkin(rLevel))
    {
        BuildSkinTriangles(rLevel);
        ApplyVertexEdits(rLevel, 0, nLevel, eVertexEditRingFrames);
    }
    else if (!BuildFeatureSkin(rLevel, nLevel, fLodValue))
        return;
    // A feature-vertex skin has no ring layout to follow: its own triangles are paired into quads.
    if (bQuads && UsesFeatureSkin(rLevel))
        rLevel.m_cSkin0.BuildQuadIndices();
    else if (bQuads)
        BuildSkinQuads(rLevel);
    // The reversed rings of a reversed extension face outward again with the winding turned.
    if (IsReversedExtension() && !UsesFeatureSkin(rLevel))
        rLevel.m_cSkin0.FlipWinding();
    WeldExtensionRing(rLevel);
    // The node's own first level stands for its skin, whatever its start radius: a branch on a parent's
    // tip starts at radius 0 yet has rings of vertices and stays selectable.
    if (&rLevel == &m_sLod0)
        m_bHasSkin = true;
    BuildWeldBlendSkin(rLevel);
    if ((m_uFlagsA & 1u) != 0)
        ApplyVertexEdits(rLevel, 1, nLevel, eVertexEditNoFrames);

    // Sink: the whole branch moves back along its first segment into the parent.
    const float fSink = IsExtensionNode() ? 0.0f : GetEffectiveSink();
    EyeVec3 vSunk;
    if (fSink != 0.0f && rLevel.m_vSpine.size() >= 2)
    {
        if ((m_uFlagsA & 128u) != 0)
            AddMessage(c_nMessageSinkCollision);
        if (GetValueBool(eWeldingEnabled) && m_pWeld != nullptr)
            AddMessage(c_nMessageWeldAndSink);
        const EyeVec3 vOffset = rLevel.m_vSpine[1].m_mOrientation.GetRow(2) * fSink;
        vSunk = vOffset;
        rLevel.m_cSkin0.Translate(vOffset);
        rLevel.m_cSkin1.Translate(vOffset);
        for (SSpinePoint& rPoint : rLevel.m_vSpine)
            rPoint.m_vPosition = rPoint.m_vPosition - vOffset;
        for (std::vector<SSpinePoint>& vHalf : rLevel.m_avHalfSpines)
            for (SSpinePoint& rPoint : vHalf)
                rPoint.m_vPosition = rPoint.m_vPosition - vOffset;
        if (fLodValue == 0.0f && (m_uFlagsA & 64u) == 0)
        {
            const EyeBounds cBox = GetBoundingBox();
            if (cBox.IsValid())
                SetBoundingBox(EyeBounds(cBox.vMin - vOffset, cBox.vMax - vOffset));
        }
    }
    StoreLodTargets(rLevel, vSunk);
    if (m_pUvTiling != nullptr)
        CutSkinIntoPatches(rLevel, nLevel);
    BuildReversedSpine(rLevel);
}

void CBranchNode::StoreLodTargets(SBranchLodData& rLevel, const EyeVec3& vSunk)
{
    // Where a vertex goes when the next coarser level drops the branch: its ring centre, moved with
    // the sink like the skin, so that the branch shrinks onto its spine as it fades out.
    for (CSkin* pSkin : {&rLevel.m_cSkin0, &rLevel.m_cSkin1})
    {
        if (pSkin->m_pVertexExtras == nullptr)
            continue;
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            SSkinVertexExtra& rExtra = pSkin->m_pVertexExtras[i];
            for (int c = 0; c < 3; ++c)
                rExtra.m_afGeneratorData3[c] = rExtra.m_afGeneratorData0[c];
            rExtra.m_afGeneratorData3[0] -= vSunk.x;
            rExtra.m_afGeneratorData3[1] -= vSunk.y;
            rExtra.m_afGeneratorData3[2] -= vSunk.z;
        }
    }
}

void CBranchNode::BuildSkinRings(SBranchLodData& rLevel, float fLodValue, const SBranchUvSettings& sSettings)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    rSkin.SetAnchor(m_vecStart, false);

    const int32_t nLevel = GetLodIndex(rLevel);
    int32_t f = ComputeRadialSegments(fLodValue, nLevel);
    CTreeModel* pModel = GetTreeModel();
    const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    const bool bSubD = (m_uFlagsA & 8u) != 0;
    // A split skin needs rings whose vertex count minus one divides into the U tiles of its limbs: the
    // base count grows to the first such count, and the rings blend toward it along the branch.
    int32_t nSplitCount = -1;
    if (m_nSplitMode == 2)
    {
        const int32_t g = std::max(EyeTruncToInt(sSettings.m_fUTileCount + 0.5f), 1);
        nSplitCount = std::max(f, 3 * g);
        while ((nSplitCount - 1) % g != 0)
            ++nSplitCount;
        if (!IsExtensionNode() && f < nSplitCount)
            f = nSplitCount;
    }
    // A SubD skin has odd rings; a SubD branch attached to its parent's cage starts with one ring
    // vertex per attachment record (plus the seam copy), so its first ring meets the loop vertex for
    // vertex.
    const int32_t N = bSubD && !IsExtensionNode() && m_pSubD != nullptr
                          ? static_cast<int32_t>(m_pSubD->m_vAttachments.size())
                          : 0;
    if (bSubD)
    {
        if (f % 2 == 0)
            ++f;
        if (N > 0)
            f = N + 1;
    }
    // The tiling alignment applies to the base count once.
    int32_t h = AlignRingCountToTiling(f, sSettings);
    // A parent that hands its children a stitch ring is the rings' source: the first ring has one
    // vertex per stitch ring vertex plus the seam copy, and every ring places its vertices at the
    // parent's angles. A parent that fails to hand over its ring leaves the regular rings; the feature
    // skin asks again under its failure guard and drops the level.
    std::vector<SSkinVertex> vStitchRing;
    const CNode* pRingSource = nullptr;
    if (const CNode* pParent = GetParentNode(); pParent != nullptr && pParent->HasStitchSeams())
    {
        try
        {
            pParent->CopyStitchData(nLevel, vStitchRing);
        }
        catch (...)
        {
            vStitchRing.clear();
        }
        if (!vStitchRing.empty())
        {
            h = static_cast<int32_t>(vStitchRing.size()) + 1;
            pRingSource = pParent;
        }
    }

    // Ring counts along the spine.
    uint32_t uiTotal = 0;
    for (SSpinePoint& rPoint : vSpine)
    {
        const int32_t j = static_cast<int32_t>(&rPoint - vSpine.data());
        float t = GetCurveValue(eRadialAbsolute, rPoint.m_fPercent);
        // The first ring meets the stitch ring vertex for vertex.
        if (j == 0 && pRingSource != nullptr)
            t = 1.0f;
        // A welding branch thins its rings by the level's radial profile too (its weld rings keep the
        // outer ring's count).
        if ((m_uFlagsA & 1u) != 0)
            t *= GetCurveValue(eDynamicLodRadialSegments, fLodValue);
        int32_t c = bSubD && N > 0 && j < 2 ? N + 1 : h;
        if (!bSubD)
        {
            int32_t b =
                m_nSplitMode == 2 ? h : EyeTruncToInt(static_cast<float>(h - 4) * t + 4.0f);
            if (nSplitCount >= 0)
                b = EyeTruncToInt(static_cast<float>(nSplitCount - b) * rPoint.m_fPercent +
                                                  static_cast<float>(b));
            // An extension's first ring continues its parent's last one vertex for vertex.
            if (j == 0 && t != 1.0f && IsExtensionNode())
                AddMessage(c_nMessageLeftRadialSegment);
            c = std::max(b, 4);
        }
        if (bSubD || bQuads)
        {
            c = std::max(c, 4);
            if (N > 0 ? (c - (N - 1)) % 2 != 0 : (c - h) % 2 != 0)
                ++c;
        }
        c = GetWeldRingCount(j, c);
        rPoint.m_nRingCount = c;
        rPoint.m_nRingStart = static_cast<int32_t>(uiTotal);
        uiTotal += static_cast<uint32_t>(c);
    }
    rSkin.ResizeVertices(uiTotal);

    // A SubD skin does not roll; attached to a cage it turns its rings to fit the attachment loop best
    // (bisection of the ring's start angle against the loop).
    const float fRoll = bSubD ? 0.0f : GetValueFloat(eSkinRoll) * 180.0f;
    float fRollOffset = 0.0f;
    if (N > 0 && !m_sLod0.m_vSpine.empty())
    {
        std::vector<EyeVec3> vLoop;
        vLoop.reserve(static_cast<size_t>(N));
        for (const SBranchCageAttachment& rAttachment : m_pSubD->m_vAttachments)
            vLoop.push_back(rAttachment.m_vPosition);
        const SSpinePoint& rFirst = m_sLod0.m_vSpine.front();
        auto Error = [&](float fAngle) { return MeasureRingFit(fAngle, 0.0f, rFirst, vLoop, N + 1); };
        float fLow = -179.5f, fHigh = 179.5f;
        float fLowError = Error(fLow), fHighError = Error(fHigh);
        for (int nStep = 0; nStep < 8; ++nStep)
        {
            const float fMid = (fLow + fHigh) * 0.5f;
            if (fLowError > fHighError)
            {
                fLowError = Error(fMid);
                fLow = fMid;
            }
            else
            {
                fHighError = Error(fMid);
                fHigh = fMid;
            }
        }
        fRollOffset = fLowError < fHighError ? fLow : fHigh;
    }
    const float fSquash = std::min(GetValueFloat(eSquashAmount), 0.999f);
    const float fSquashRotate = GetValueFloat(eSquashRotate) * 180.0f;
    const float fMargin = 0.75f * (std::fabs(GetValueFloat(eDisplacementAmount)) +
                                   std::fabs(GetValueFloat(eDisplacementFineAmount)));

    // Flares and shape displacement of the ring radius.
    SFlareSettings sFlares;
    FillFlareSettings(sFlares);
    SShapeSettings sShape;
    FillShapeSettings(sShape);
    const float fFlareRadius = sFlares.m_fRadius;
    const float fShapeAmount = sShape.m_fAmount;
    const CGradientNoise cFlareNoise = MakeRingNoise(sFlares.m_nSeed);
    const CGradientNoise cShapeNoise = MakeRingNoise(sShape.m_nSeed);
    const float fBinormalW =
        static_cast<float>(static_cast<uint32_t>(m_iPlacementSeed)) * (1.0f / 2147483648.0f);

    const int32_t nPoints = static_cast<int32_t>(vSpine.size());
    const bool bReversed = IsReversedExtension();
    // A growth frame scales the full-grown radii by the growth scale, unless it gave an extension's
    // spine its grown radii already.
    const bool bScaleRadii = ScalesRingRadii();
    EyeBounds cNodeBox = GetBoundingBox();
    // Each ring's box goes to its own slot and the node's box takes them in after the loop: a lock
    // per ring would be one lock for every branch that builds its rings at the same time.
    std::vector<EyeBounds> vRingBoxes(static_cast<size_t>(std::max(nPoints, 0)));
    // The ring terms that depend on the ring fraction alone (the direction around the ring and the
    // flare noise), once per ring vertex count: every ring of that count shares them.
    std::vector<SRingTable> vRingTables;
    for (const SSpinePoint& rPoint : vSpine)
        if (FindRingTable(vRingTables, rPoint.m_nRingCount) == nullptr && rPoint.m_nRingCount > 0)
        {
            SRingTable& rTable = vRingTables.emplace_back();
            rTable.m_nCount = rPoint.m_nRingCount;
            for (int32_t k = 0; k < rTable.m_nCount; ++k)
            {
                const float u = static_cast<float>(k) / static_cast<float>(rTable.m_nCount - 1);
                const float fTheta = c_fTwoPi * u;
                rTable.m_vCos.push_back(std::cos(fTheta));
                rTable.m_vSin.push_back(std::sin(fTheta));
                rTable.m_vFlare.push_back(GetFlareNoise(sFlares, cFlareNoise, u));
            }
        }
    // Every ring writes its own vertices and box slot.
    ParallelForOnIdleWorkers(
        nPoints, rSkin.m_uiNumVertices, c_uiBranchSkinVerticesPerThread, c_uiBranchSkinParallelVertices,
        [&](int32_t j)
        {
            const SSpinePoint& rPoint = vSpine[static_cast<size_t>(j)];
            const SRingTable* pTable = FindRingTable(vRingTables, rPoint.m_nRingCount);
            EyeMatrix3 F = rPoint.m_mOrientation;
            if (fRoll != 0.0f)
                F.RotateZ(fRoll);
            if (fRollOffset != 0.0f)
                F.RotateZ(fRollOffset);
            const EyeVec3 vRight = F.GetRow(0);
            const EyeVec3 vUp = F.GetRow(1);
            const int32_t n = rPoint.m_nRingCount;
            const int32_t s = rPoint.m_nRingStart;
            const float p = rPoint.m_fPercent;
            // The flare, shape and squash terms that depend only on the ring's place along the branch.
            const SFlareRing sFlareRing = GetFlareRing(sFlares, p);
            const float fShapeCurve =
                fShapeAmount != 0.0f ? GetCurveValue(eDisplacementShapeAmount, p) : 0.0f;
            EyeVec3 vSquashLine;
            float fSquashHere = 0.0f;
            const bool bSquash = GetSquashLine(fSquash, fSquashRotate, rPoint.m_mOrientation, p, 1.0f,
                                               vSquashLine, fSquashHere);
            // With a stitch ring source the texture ring fraction moves toward the parent's angle by the
            // weight of the stitch's pull at this ring's length along the branch.
            const float fStitchPull =
                pRingSource != nullptr ? pRingSource->GetStitchFalloff(rPoint.m_fDistance) : 0.0f;
            EyeBounds cRing;
            for (int32_t k = 0; k < n; ++k)
            {
                const float fRingFraction = static_cast<float>(k) / static_cast<float>(n - 1);
                float u = fRingFraction;
                float fCos = 0.0f, fSin = 0.0f, fFlareNoise = 0.0f;
                if (pRingSource != nullptr)
                {
                    const float fTheta = pRingSource->GetStitchWeight(nLevel, k, fRingFraction, n);
                    u += fStitchPull * (fTheta / c_fTwoPi - u);
                    fCos = std::cos(fTheta);
                    fSin = std::sin(fTheta);
                    if (fFlareRadius != 0.0f)
                        fFlareNoise = GetFlareNoise(sFlares, cFlareNoise, u);
                }
                else
                {
                    fCos = pTable->m_vCos[static_cast<size_t>(k)];
                    fSin = pTable->m_vSin[static_cast<size_t>(k)];
                    fFlareNoise = pTable->m_vFlare[static_cast<size_t>(k)];
                }
                float r = bScaleRadii ? rPoint.m_fRadius * m_fGrowthScale : rPoint.m_fRadius;
                if (fFlareRadius != 0.0f)
                    r = FlareTerm(sFlares, sFlareRing, fFlareNoise, r);
                // Without a shape amount the radius stays as it is.
                if (fShapeAmount != 0.0f)
                    r = ApplyShapeToRadius(sShape, cShapeNoise, fShapeCurve, p, u, rPoint.m_fRadius, r);
                EyeVec3 vPosition = rPoint.m_vPosition + vRight * (r * fCos) + vUp * (r * fSin);
                if (bSquash)
                    SquashToward(vPosition, rPoint.m_vPosition, vSquashLine, fSquashHere);
                // A reversed extension runs down its frame's turned axes: its rings go the other way round
                // so that vertex i of its first ring meets vertex i of the base ring it continues.
                const int32_t v = bReversed ? s + n - 1 - k : s + k;
                SSkinVertex& rVertex = rSkin.m_pVertices[v];
                rVertex.m_vPosition = vPosition;
                rVertex.m_fAmbientOcclusion = 1.0f;
                // The block comes from a raw resize: the words no later pass writes take the vertex
                // defaults, so the stream and whole-vertex comparisons never see leftover memory.
                rVertex.m_fNormalW = 0.0f;
                rVertex.m_fBinormalW = fBinormalW;
                rVertex.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
                rVertex.m_fLodDataW = 1.0f;
                rVertex.m_vAnchor = EyeVec3();
                rVertex.m_fWindExtraZ = 0.0f;
                rVertex.m_uiPickIndex = 0;
                rVertex.m_uiColor = rPoint.m_uiColor;
                SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[v];
                rExtra.Reset();
                rExtra.m_uiBoneId = 0;
                // Ring fraction and texture ring fraction; the ring's U range follows with the texture pass.
                rExtra.m_afGeneratorData1[0] = fRingFraction;
                rExtra.m_afGeneratorData1[1] = u;
                rExtra.m_afGeneratorData0[0] = rPoint.m_vPosition.x;
                rExtra.m_afGeneratorData0[1] = rPoint.m_vPosition.y;
                rExtra.m_afGeneratorData0[2] = rPoint.m_vPosition.z;
                rExtra.m_fBoneParameter = p;
                cRing.Include(vPosition);
            }
            if (cRing.IsValid())
            {
                cRing.vMin -= EyeVec3(fMargin, fMargin, fMargin);
                cRing.vMax += EyeVec3(fMargin, fMargin, fMargin);
                vRingBoxes[static_cast<size_t>(j)] = cRing;
            }
        });
    for (const EyeBounds& rRing : vRingBoxes)
        if (rRing.IsValid())
            cNodeBox.Include(rRing);
    if (&rLevel == &m_sLod0)
        SetBoundingBox(cNodeBox);
    BlendWeldRings(rLevel);

    // "Skin:Smooth" pulls each inner ring toward its neighbours where the spine bends.
    const float fSmooth = GetValueFloat(eSkinSmooth);
    if (fSmooth > 0.0f && nPoints >= 3)
    {
        for (int32_t j = 1; j < nPoints - 1; ++j)
        {
            const SSpinePoint& rPrevious = vSpine[static_cast<size_t>(j - 1)];
            const SSpinePoint& rPoint = vSpine[static_cast<size_t>(j)];
            const SSpinePoint& rNext = vSpine[static_cast<size_t>(j + 1)];
            const EyeVec3 a = NormalizedOrSame(rPoint.m_vPosition - rPrevious.m_vPosition);
            const EyeVec3 e = NormalizedOrSame(rNext.m_vPosition - rPoint.m_vPosition);
            const float fBend = std::sqrt(std::clamp(1.0f - (a.Dot(e) + 1.0f) / 2.0f, 0.0f, 1.0f));
            EyeVec3 g = e - a;
            const float fG = g.Length();
            if (fG == 0.0f)
                continue;
            g = g * (1.0f / fG);
            auto Sample = [&rSkin](const SSpinePoint& rRing, float t)
            {
                const int32_t n = rRing.m_nRingCount;
                const float x = static_cast<float>(n - 1) * t;
                const int32_t i0 = std::min(static_cast<int32_t>(x), n - 1);
                const int32_t i1 = std::min(i0 + 1, n - 1);
                const EyeVec3& v0 = rSkin.m_pVertices[rRing.m_nRingStart + i0].m_vPosition;
                const EyeVec3& v1 = rSkin.m_pVertices[rRing.m_nRingStart + i1].m_vPosition;
                return v0 + (v1 - v0) * (x - static_cast<float>(i0));
            };
            const int32_t n = rPoint.m_nRingCount;
            for (int32_t k = 0; k < n; ++k)
            {
                const float t = static_cast<float>(k) / static_cast<float>(n - 1);
                SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + k];
                const EyeVec3 vMean = (Sample(rPrevious, t) + Sample(rNext, t)) * 0.5f;
                const EyeVec3 d = NormalizedOrSame(rVertex.m_vPosition - rPoint.m_vPosition);
                const float fWeight = ((g.Dot(d) + 1.0f) * 0.25f + 0.5f) * fBend * fSmooth;
                rVertex.m_vPosition = rVertex.m_vPosition + (vMean - rVertex.m_vPosition) * fWeight;
            }
        }
    }
}

void CBranchNode::ComputeSkinFrames(SBranchLodData& rLevel)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t N = static_cast<int32_t>(vSpine.size());
    if (N == 0)
        return;
    const float fLambda = GetValueFloat(eSkinLightSeamReduction);
    const float fLast = vSpine.back().m_fDistance;
    const bool bReversed = IsReversedExtension();
    // Every ring writes the frames of its own vertices and reads only positions.
    ParallelForOnIdleWorkers(
        N, rSkin.m_uiNumVertices, c_uiBranchSkinVerticesPerThread, c_uiBranchSkinParallelVertices,
        [&](int32_t i)
        {
            const SSpinePoint& rPoint = vSpine[static_cast<size_t>(i)];
            const int32_t nPrevious = i == 0 ? 0 : i - 1;
            const int32_t nNext = i == 0 ? std::min(1, N - 1) : (i == N - 1 ? i : i + 1);
            const SSpinePoint& rPrevious = vSpine[static_cast<size_t>(nPrevious)];
            const SSpinePoint& rNext = vSpine[static_cast<size_t>(nNext)];
            const EyeVec3 a = NormalizedOrSame(rNext.m_vPosition - rPrevious.m_vPosition);
            const float m = fLast > 0.0f ? rPoint.m_fDistance / fLast : 0.0f;
            const float c = GetCurveValue(eSkinLightSeamReduction, m);
            const int32_t n = rPoint.m_nRingCount;
            const int32_t s = rPoint.m_nRingStart;
            const int32_t nFollowing = i + 1 < N ? vSpine[static_cast<size_t>(i + 1)].m_nRingCount : 0;
            const int32_t K = std::max(n, nFollowing);
            if (K <= 0)
                return;
            // The around-ring and along-branch differences of every frame first, then the frames four at
            // a time, then the frames written in order (a vertex some frames share keeps the last).
            const size_t nPadded = (static_cast<size_t>(K) + 3u) & ~size_t(3);
            thread_local std::vector<float> tvWork;
            thread_local std::vector<int32_t> tvTargets;
            std::vector<float>& vWork = tvWork;
            std::vector<int32_t>& vTargets = tvTargets;
            vWork.assign(15 * nPadded, 0.0f);
            vTargets.resize(static_cast<size_t>(K));
            int32_t* pTargets = vTargets.data();
            float* pT = vWork.data();
            float* pL = pT + 3 * nPadded;
            for (int32_t k = 0; k < K; ++k)
            {
                const float t = static_cast<float>(k) / static_cast<float>(K - 1);
                const int32_t j = static_cast<int32_t>(static_cast<float>(n - 1) * t + 0.5f);
                pTargets[k] = s + j;
                EyeVec3 T;
                if (rPoint.m_fRadius != 0.0f)
                {
                    if (j > 0 && j < n - 1)
                        T = rSkin.m_pVertices[s + j + 1].m_vPosition -
                            rSkin.m_pVertices[s + j - 1].m_vPosition;
                    else
                        T = rSkin.m_pVertices[s + 1].m_vPosition - rSkin.m_pVertices[s + n - 2].m_vPosition;
                }
                else
                {
                    EyeMatrix3 matTurned = rPoint.m_mOrientation;
                    matTurned.RotateZ(360.0f * t);
                    T = matTurned.GetRow(1);
                }
                const int32_t nNextIndex =
                    rNext.m_nRingStart +
                    static_cast<int32_t>(static_cast<float>(rNext.m_nRingCount - 1) * t + 0.5f);
                const int32_t nPreviousIndex =
                    rPrevious.m_nRingStart +
                    static_cast<int32_t>(static_cast<float>(rPrevious.m_nRingCount - 1) * t + 0.5f);
                const EyeVec3 L =
                    rSkin.m_pVertices[nNextIndex].m_vPosition - rSkin.m_pVertices[nPreviousIndex].m_vPosition;
                for (int e = 0; e < 3; ++e)
                {
                    pT[static_cast<size_t>(e) * nPadded + static_cast<size_t>(k)] = T[e];
                    pL[static_cast<size_t>(e) * nPadded + static_cast<size_t>(k)] = L[e];
                }
            }
            SRingFrameInputs sInputs;
            sInputs.m_vFallback = NormalizedOrSame(rSkin.m_pVertices[s].m_vPosition - rPoint.m_vPosition);
            sInputs.m_vAxis = a;
            sInputs.m_bSeamReduction = fLambda > 0.0f;
            sInputs.m_fSeamWeight = sInputs.m_bSeamReduction ? (fLambda * m + 1.0f - fLambda) * c : 0.0f;
            sInputs.m_bReversed = bReversed;
            ComputeRingFrames(sInputs, vWork.data(), nPadded);
            const float* pN = pL + 3 * nPadded;
            const float* pB = pN + 3 * nPadded;
            const float* pU = pB + 3 * nPadded;
            for (int32_t k = 0; k < K; ++k)
            {
                const size_t q = static_cast<size_t>(k);
                SSkinVertex& rVertex = rSkin.m_pVertices[pTargets[q]];
                rVertex.m_vNormal = EyeVec3(pN[q], pN[nPadded + q], pN[2 * nPadded + q]);
                rVertex.m_vBinormal = EyeVec3(pB[q], pB[nPadded + q], pB[2 * nPadded + q]);
                rVertex.m_vTangent = EyeVec3(pU[q], pU[nPadded + q], pU[2 * nPadded + q]);
            }
        });
    BlendWeldFrames(rLevel);
    SmoothExtensionNormals(rLevel);
}

float CBranchNode::BoundTexCoord(float f)
{
    return std::isnan(f) ? 0.0f : std::clamp(f, -c_fMostTexCoord, c_fMostTexCoord);
}

void CBranchNode::ComputeTiledVCoords(SBranchLodData& rLevel, const SBranchUvSettings& sSettings)
{
    m_fVRate = 1.0f;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t n = static_cast<int32_t>(vSpine.size());
    if (n == 0)
        return;

    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    float e = pAssets != nullptr ? pAssets->GetMaterialAspect(m_nMaterialId, m_nUvArea) : 1.0f;
    if (!(e > 0.0f))
        e = 1.0f;
    // An extension with automatic V on a parent that leaves its children's skins alone continues the
    // texture of the branch it extends: V runs on from the parent's last V, at the parent's rate, in
    // the direction the parent's V grows (toward the base for a reversed extension).
    CNode* pParent = GetParentNode();
    bool bExtension = IsExtensionNode() && sSettings.m_nExtensionStyle <= 0 && pParent != nullptr &&
                      !pParent->IsStitchInFirstModes();
    const std::vector<SSpinePoint>* pParentSpine = nullptr;
    if (bExtension)
    {
        std::vector<SSpinePoint>* pContinued = nullptr;
        CSkin* pContinuedSkin = nullptr;
        if (GetContinuedLevel(0, pContinued, pContinuedSkin))
            pParentSpine = pContinued;
    }
    const float fParentV = pParentSpine != nullptr ? pParentSpine->back().m_fTexV : 0.0f;
    float f = sSettings.m_fVScale;
    if (pParentSpine != nullptr)
    {
        const float fParentRun = pParentSpine->back().m_fTexV - pParentSpine->front().m_fTexV;
        if ((fParentRun < 0.0f && f > 0.0f) || (fParentRun > 0.0f && f < 0.0f))
            f = -f;
    }
    float g = vSpine.back().m_fDistance - vSpine.front().m_fDistance;
    float kappa = GetValueFloat(eUvVSkewCorrection);
    float H = m_fMaxRadius;
    float m = 1.0f;
    // A tiled extension runs one V per V tile of the branch it continues.
    const bool bTiledExtension = bExtension && m_pUvTiling != nullptr;
    if (bTiledExtension)
    {
        pParent->GetTipFrame(H, kappa);
        m = 1.0f;
        g = pParent->GetCutoutScale();
        if (g == 0.0f || !std::isfinite(g))
            g = 1.0f;
    }
    else if (bExtension)
    {
        // The basis of the extension chain's first branch, its V rate and its chain length.
        pParent->GetTipFrame(H, kappa);
        m = pParent->GetEndScale() * f;
        g = pParent->GetEndPathValue();
        if (g == 0.0f)
            g = 1.0f;
    }
    else if (sSettings.m_bVKeepsAspect)
    {
        if (kappa <= 0.0f)
            H = m_fStartRadius;
        // The width of one U tile divides the length; a width of 0 (a branch of start radius 0, on its
        // parent's tip) divides as 1, so V keeps finite and still runs along the branch.
        const float fTile = H * c_fTwoPi / UTileDivisor(sSettings) / e;
        m = g / (fTile != 0.0f && std::isfinite(fTile) ? fTile : 1.0f) * f;
        if (g == 0.0f)
            g = 1.0f;
    }
    m_fVRate = sSettings.m_bAnchoredAtStart || bExtension ? m : -m;

    // V per spine point.
    const float o = 1.0f - GetValueFloat(eUvVPinch) / 1000.0f;
    if (GetValueBool(eSpineLengthMatchOneVTile))
    {
        // One V tile over the branch; an extension of a stitch starts it at the V where the stitch ends.
        const float l = bExtension && pParentSpine != nullptr && pParent->HasStitchSeams() ? fParentV : 0.0f;
        for (SSpinePoint& rPoint : vSpine)
            rPoint.m_fTexV = rPoint.m_fTexVBase =
                BoundTexCoord(std::clamp((1.0f - l) * rPoint.m_fPercent + l, 0.0f, 1.0f) * o);
    }
    else if (sSettings.m_bAnchoredAtStart || bExtension)
    {
        const float fFirstV = bExtension ? fParentV : sSettings.m_fVOffset;
        for (int32_t i = 0; i < n; ++i)
        {
            SSpinePoint& rPoint = vSpine[static_cast<size_t>(i)];
            const float w = i == 0 ? rPoint.m_fDistance
                                   : rPoint.m_fDistance - vSpine[static_cast<size_t>(i - 1)].m_fDistance;
            const float fPrevious = i == 0 ? fFirstV : vSpine[static_cast<size_t>(i - 1)].m_fTexV;
            float V = 0.0f;
            if (sSettings.m_bVAbsolute)
            {
                V = GetCurveValue(eUvVScale, rPoint.m_fPercent) * rPoint.m_fPercent * f +
                    (bExtension ? fParentV : 0.0f) + sSettings.m_fVOffset;
            }
            else if (sSettings.m_bVKeepsAspect)
            {
                float C = 1.0f;
                if (kappa > 0.0f && i > 0)
                {
                    const float D = rPoint.m_fRadius;
                    const float E = vSpine[static_cast<size_t>(i - 1)].m_fRadius;
                    const float Fd = std::sqrt(w * w + (E - D) * (E - D));
                    const float G = (D + E) / 2.0f;
                    const float fCurve = GetCurveValue(eUvVSkewCorrection, rPoint.m_fPercent);
                    // Narrowing or widening segments stretch V; a segment of one radius keeps it.
                    if (D < E && w > 0.0f && G > 0.0f)
                        C = fCurve * kappa * ((Fd / w) * (H / G) - 1.0f) + 1.0f;
                    else if (D > E && Fd > 0.0f && G > 0.0f)
                        C = fCurve * kappa * ((w / Fd) * (H / G) - 1.0f) + 1.0f;
                }
                V = (g != 0.0f ? w / g : 0.0f) * m * C + fPrevious;
            }
            else
            {
                V = w * f * 0.075f + fPrevious;
            }
            if (i > 0)
                V = (V - vSpine[0].m_fTexV) * o + vSpine[0].m_fTexV;
            V = BoundTexCoord(V);
            rPoint.m_fTexV = V;
            rPoint.m_fTexVBase = V;
        }
    }
    else
    {
        const float pLast = vSpine.back().m_fPercent;
        for (int32_t i = n - 1; i >= 0; --i)
        {
            SSpinePoint& rPoint = vSpine[static_cast<size_t>(i)];
            const float B =
                i == n - 1 ? 0.0f : vSpine[static_cast<size_t>(i + 1)].m_fDistance - rPoint.m_fDistance;
            const float fNext =
                i == n - 1 ? sSettings.m_fVOffset : vSpine[static_cast<size_t>(i + 1)].m_fTexV;
            float V = 0.0f;
            if (sSettings.m_bVAbsolute)
            {
                V = (rPoint.m_fPercent - pLast) * f + pLast + sSettings.m_fVOffset;
            }
            else if (sSettings.m_bVKeepsAspect)
            {
                float C = 1.0f;
                if (kappa > 0.0f && i > 0)
                {
                    const float D = rPoint.m_fRadius;
                    const float E = vSpine[static_cast<size_t>(i - 1)].m_fRadius;
                    const float Fd = std::sqrt(B * B + (D - E) * (D - E));
                    const float G = (D + E) / 2.0f;
                    const float fCurve = GetCurveValue(eUvVSkewCorrection, rPoint.m_fPercent);
                    if (D > E && Fd > 0.0f && G > 0.0f)
                        C = fCurve * kappa * ((H / G) * (B / Fd) - 1.0f) + 1.0f;
                    else if (D < E && B > 0.0f && G > 0.0f)
                        C = fCurve * kappa * ((Fd / B) * (H / G) - 1.0f) + 1.0f;
                }
                V = (g != 0.0f ? B / g : 0.0f) * m * C + fNext;
            }
            else
            {
                V = fNext - B * f * 0.075f;
            }
            V = BoundTexCoord(V);
            rPoint.m_fTexV = V;
            rPoint.m_fTexVBase = V;
            rPoint.m_fTexVDetail = 0.0f;
        }
    }

    // An extension hands on the rate of its own tip: the chain's length over one V tile at its last
    // segment's mean radius.
    if (bExtension && !bTiledExtension && n >= 2)
    {
        const float r =
            (vSpine[static_cast<size_t>(n - 2)].m_fRadius + vSpine[static_cast<size_t>(n - 1)].m_fRadius) /
            2.0f;
        const float fTile = r * c_fTwoPi / UTileDivisor(sSettings) / e;
        m_fVRate = fTile != 0.0f ? g / fTile * f : 0.0f;
    }

    // The texture slides out with a growing tip (level 0, before whole-V points are inserted).
    if (&rLevel == &m_sLod0)
        ApplyGrowthTextureShift(vSpine);

    // The spine length of one V tile, which extensions of a tiled branch continue from.
    if (m_pUvTiling != nullptr)
    {
        const float fTile = m_fStartRadius * c_fTwoPi / UTileDivisor(sSettings) / e;
        m_pUvTiling->m_fVTileLength = fTile > 0.0f && e > 0.0f ? fTile : 1.0f;
    }
}

bool CBranchNode::FillLevelDisplacement(SBranchLodData& rLevel, SDisplacementSettings& rSettings, bool bCageSums)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t n = static_cast<int32_t>(vSpine.size());
    const float fContinuityLength = FillDisplacementSettings(rSettings, IsExtensionNode());
    if (m_pFreeHand != nullptr)
    {
        const SPaintLayer& rPainted = m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement];
        if (rPainted.m_nWidth > 0 && rPainted.m_nHeight > 0 &&
            rPainted.m_vData.size() >=
                static_cast<size_t>(rPainted.m_nWidth) * static_cast<size_t>(rPainted.m_nHeight))
            rSettings.m_pPainted = &rPainted;
        rSettings.m_bPaintedMirrored = IsReversedExtension();
    }
    if ((m_uFlagsA & 64u) != 0 && m_pGrowth != nullptr)
    {
        const float fUngrown = 1.0f - m_pGrowth->m_fShownFraction;
        rSettings.m_fPaintShift = fUngrown;
        if (GetValueBool(eGrowthAnimateDisplacement))
            rSettings.m_fGrowthShift =
                fUngrown * rSettings.m_fLengthToRadius * rSettings.m_fVScale;
    }
    const bool bSubdSkin = (m_uFlagsA & 8u) != 0;
    if (bSubdSkin && bCageSums && &rLevel == &m_sLod0)
    {
        if (m_pSubD == nullptr)
            m_pSubD = std::make_unique<SBranchSubDData>();
        m_pSubD->m_vVertexSums.assign(rSkin.m_uiNumVertices, EyeVec3());
        rSettings.m_pCageSums = &m_pSubD->m_vVertexSums;
    }
    rSettings.m_fContinuityLength = fContinuityLength;
    if (IsExtensionNode() && rSettings.m_fContinuityLength > 0.0f)
    {
        // The same level of the branch this one continues (its base ring for a reversed extension).
        CNode* pParent = GetParentNode();
        std::vector<SSpinePoint>* pParentSpine = nullptr;
        CSkin* pParentSkin = nullptr;
        if (pParent != nullptr && pParent->IsBranchKind() &&
            GetContinuedLevel(GetLodIndex(rLevel), pParentSpine, pParentSkin))
        {
            if (pParentSkin->m_uiNumVertices > 0)
            {
                const SSpinePoint& rEnd = pParentSpine->back();
                if (rEnd.m_nRingStart >= 0 && rEnd.m_nRingCount > 0 &&
                    static_cast<uint32_t>(rEnd.m_nRingStart + rEnd.m_nRingCount) <=
                        pParentSkin->m_uiNumVertices)
                {
                    rSettings.m_pParentEnd = &rEnd;
                    rSettings.m_pParentSkin = pParentSkin;
                }
            }
        }
    }
    const bool bDisplace = rSettings.m_fAmount != 0.0f || rSettings.m_fLengthAmount != 0.0f ||
                           rSettings.m_fFineAmount != 0.0f || rSettings.m_pPainted != nullptr ||
                           rSettings.m_pParentEnd != nullptr;
    // The weld zone: the rings up to the weld's skin start ring, relief fading in toward it.
    const bool bWelding = (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr;
    if (bDisplace && bWelding)
    {
        const int32_t W = std::max(m_pWeld->m_nSkinStartIndex, 0);
        for (int32_t b = 0; b < n; ++b)
            rSettings.m_vRingWeldFractions.push_back(b > W ? 1.0f
                                                         : W > 0
                                                             ? static_cast<float>(b) / static_cast<float>(W)
                                                             : 0.0f);
    }
    if (bDisplace)
    {
        for (const SSpinePoint& rPoint : vSpine)
        {
            const float t = rPoint.m_fPercent;
            rSettings.m_vRingAmounts.push_back(GetCurveValue(eDisplacementAmount, t) *
                                                   rSettings.m_fAmount);
            rSettings.m_vRingLengthAmounts.push_back(rSettings.m_fLengthAmount != 0.0f
                                                             ? GetCurveValue(eDisplacementLengthAmount, t) *
                                                                   rSettings.m_fLengthAmount
                                                             : 0.0f);
            rSettings.m_vRingFineAmounts.push_back(rSettings.m_fFineAmount != 0.0f
                                                           ? GetCurveValue(eDisplacementFineAmount, t) *
                                                                 rSettings.m_fFineAmount
                                                           : 0.0f);
        }
    }

    return bDisplace;
}

std::shared_ptr<SDisplacementSettings> CBranchNode::MakeFeatureDisplacement(SBranchLodData& rLevel)
{
    auto pSettings = std::make_shared<SDisplacementSettings>();
    if (!FillLevelDisplacement(rLevel, *pSettings, false))
        return nullptr;
    return pSettings;
}

void CBranchNode::DisplaceFeatureVertex(SSkinVertex& rVertex, const SSpinePoint& rSample, float u,
                                        float fWeldFraction, SDisplacementSettings& rSettings) const
{
    rSettings.m_fSampleWeldFraction = fWeldFraction;
    const float fTheta = c_fTwoPi * u;
    DisplaceSkinVertex(rVertex, rSample, -1, u, std::cos(fTheta), std::sin(fTheta), rSettings, -1);
}

void CBranchNode::ComputeSkinTexCoords(SBranchLodData& rLevel, const SBranchUvSettings& sSettings,
                                       bool bStopAfterUv, bool bVOnly)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    const int32_t n = static_cast<int32_t>(vSpine.size());
    if (n == 0)
        return;
    // With a tiling record the tiling step has laid out V already.
    if (m_pUvTiling == nullptr)
        ComputeTiledVCoords(rLevel, sSettings);
    // The twist of an extension turns from the V where the branch it continues ends.
    float fTwistBaseV = 0.0f;
    if (IsExtensionNode())
    {
        std::vector<SSpinePoint>* pContinued = nullptr;
        CSkin* pContinuedSkin = nullptr;
        if (GetContinuedLevel(0, pContinued, pContinuedSkin) && pContinuedSkin != nullptr)
            fTwistBaseV = pContinued->back().m_fTexV;
    }
    if (bStopAfterUv)
    {
        // U and V only: the rings keep their positions and everything else they carry.
        const uint32_t nVertices = rSkin.m_uiNumVertices;
        for (const SSpinePoint& rPoint : vSpine)
        {
            const int32_t nRing = rPoint.m_nRingCount;
            if (rPoint.m_nRingStart < 0 || nRing < 2 ||
                static_cast<uint32_t>(rPoint.m_nRingStart + nRing) > nVertices)
                continue;
            for (int32_t j = 0; j < nRing; ++j)
            {
                EyeVec2& rTexCoords = rSkin.m_pVertices[rPoint.m_nRingStart + j].m_vTexCoords;
                rTexCoords.y = rPoint.m_fTexV;
                if (!bVOnly)
                    rTexCoords.x = BoundTexCoord(
                        static_cast<float>(j) / static_cast<float>(nRing - 1) * sSettings.m_fUTileCount +
                        sSettings.m_fUOffset + sSettings.m_fTwist * (rPoint.m_fTexV - fTwistBaseV));
            }
        }
        return;
    }

    // Displacement settings of this build.
    SDisplacementSettings sDisplacement;
    const bool bDisplace = FillLevelDisplacement(rLevel, sDisplacement, true);
    const bool bSubdSkin = (m_uFlagsA & 8u) != 0;
    const bool bWelding = (m_uFlagsA & 1u) != 0 && m_pWeld != nullptr;

    // U and V per vertex, then displacement, the seam copy, LOD position and wind data per ring; every
    // ring writes its own vertices.
    ParallelForOnIdleWorkers(
        n, rSkin.m_uiNumVertices, c_uiBranchSkinVerticesPerThread, c_uiBranchSkinParallelVertices,
        [&](int32_t b)
        {
            const SSpinePoint& rPoint = vSpine[static_cast<size_t>(b)];
            const int32_t nRing = rPoint.m_nRingCount;
            const int32_t s = rPoint.m_nRingStart;
            // Rings of one vertex count share the angles round them.
            const float* pAngles = bDisplace ? RingAngles(nRing) : nullptr;
            const bool bDisplaceRing =
                bDisplace && (!bWelding || b > 0) && (!bSubdSkin || sDisplacement.m_pCageSums != nullptr);
            // The ring's noise samples, taken together.
            thread_local std::vector<float> tvNoise;
            std::vector<float>& vNoise = tvNoise;
            if (bDisplaceRing)
                SampleRingNoise(sDisplacement, rPoint.m_fPercent,
                                sDisplacement.m_vRingAmounts[static_cast<size_t>(b)], pAngles, nRing, vNoise);
            for (int32_t j = 0; j < nRing; ++j)
            {
                SSkinVertex& rVertex = rSkin.m_pVertices[s + j];
                const float u = static_cast<float>(j) / static_cast<float>(nRing - 1);
                rVertex.m_vTexCoords =
                    EyeVec2(BoundTexCoord(u * sSettings.m_fUTileCount + sSettings.m_fUOffset +
                                          sSettings.m_fTwist * (rPoint.m_fTexV - fTwistBaseV)),
                            rPoint.m_fTexV);
                if (bDisplaceRing)
                    DisplaceSkinVertex(rVertex, rPoint, b, u, pAngles[2 * static_cast<size_t>(j)],
                                       pAngles[2 * static_cast<size_t>(j) + 1], sDisplacement, s + j,
                                       &vNoise[3 * static_cast<size_t>(j)]);
            }
            // The seam duplicate sits on the ring's first vertex.
            rSkin.m_pVertices[s + nRing - 1].m_vPosition = rSkin.m_pVertices[s].m_vPosition;
            rSkin.m_pVertices[s + nRing - 1].m_vTexCoords.y = rSkin.m_pVertices[s].m_vTexCoords.y;
            for (int32_t j = 0; j < nRing; ++j)
            {
                SSkinVertex& rVertex = rSkin.m_pVertices[s + j];
                rVertex.m_vLodPosition = rVertex.m_vPosition;
                std::copy(std::begin(rPoint.m_sBranchWind), std::end(rPoint.m_sBranchWind),
                          std::begin(rVertex.m_sBranchWind.m_afWords));
                rSkin.m_pVertexExtras[s + j].m_vAltCoords = EyeVec2(
                    rSkin.m_pVertices[s].m_vTexCoords.x, rSkin.m_pVertices[s + nRing - 1].m_vTexCoords.x);
                // The ring's U range, read by hits on the skin (brush mapping, welds of children).
                rSkin.m_pVertexExtras[s + j].m_vSpineRange = rSkin.m_pVertexExtras[s + j].m_vAltCoords;
            }
        });
}

void CBranchNode::DisplaceSkinVertex(SSkinVertex& rVertex, const SSpinePoint& rPoint, int32_t nRing, float u,
                                     float fCos, float fSin, const SDisplacementSettings& rSettings,
                                     int32_t nCageIndex, const float* pNoise) const
{
    const float t = rPoint.m_fPercent;
    auto Sharp = [this, &rSettings](int32_t nRecord, float fNoise, float fScale)
    {
        const EyeBezierSpline* pCurve =
            nRecord == eDisplacementSharpness ? rSettings.m_pSharpnessCurve : rSettings.m_pFineSharpnessCurve;
        const float x = (fNoise * fScale + 0.81f) / 1.62f;
        return (pCurve != nullptr ? ReadValueCurve(nRecord, pCurve, x) : 1.0f) * 1.62f - 0.81f;
    };

    // A point between rings reads the amount profiles at its own length percentage.
    const bool bBetween = nRing < 0;
    const size_t r = bBetween ? 0u : static_cast<size_t>(nRing);
    const float h = bBetween ? GetCurveValue(eDisplacementAmount, t) * rSettings.m_fAmount
                             : rSettings.m_vRingAmounts[r];
    float o = 0.0f;
    float l = 0.0f;
    if (rSettings.m_nSource == -2)
    {
        const float w = rSettings.m_fUScale * rSettings.m_fVScale * t * rSettings.m_fLengthToRadius +
                        rSettings.m_fGrowthShift;
        if (h != 0.0f)
            o = Sharp(eDisplacementSharpness,
                      pNoise != nullptr ? pNoise[0]
                                        : rSettings.m_cNoise1.GetNoise3D(fCos * rSettings.m_fUScale,
                                                                         fSin * rSettings.m_fUScale, w),
                      rSettings.m_cNoise1.m_fOutputScale);
        if (rSettings.m_fLengthAmount != 0.0f)
            l = Sharp(eDisplacementSharpness,
                      pNoise != nullptr ? pNoise[1]
                                        : rSettings.m_cNoise2.GetNoise3D(fCos * rSettings.m_fUScale,
                                                                         fSin * rSettings.m_fUScale, w),
                      rSettings.m_cNoise2.m_fOutputScale);
    }
    else
    {
        // A displacement map: fitted to the geometry, or laid like the texture (through the sharpness
        // curve) so that tiled textures and relief stay aligned. Without the assets the map reads flat.
        auto Map = [&rSettings](float fU, float fV)
        {
            return rSettings.m_pAssets != nullptr ? rSettings.m_pAssets->SampleDisplacement(
                                                        rSettings.m_nSource, rSettings.m_nMaterial, fU, fV)
                                                  : 0.5f;
        };
        if (rSettings.m_nMapping == 1)
            o = Map(u * rSettings.m_fUScale, rSettings.m_fVScale * t) - 0.5f;
        else
            o = GetCurveValue(eDisplacementSharpness, Map(rVertex.m_vTexCoords.x, rVertex.m_vTexCoords.y)) -
                0.5f;
    }
    o *= h;
    if (rSettings.m_fFineAmount != 0.0f)
    {
        const float fScale = rSettings.m_fFineScale;
        const float g = pNoise != nullptr ? pNoise[2]
                                          : rSettings.m_cNoise1.GetNoise3D(
                                                fCos * fScale + rSettings.m_afFineOffsets[0],
                                                fSin * fScale + rSettings.m_afFineOffsets[1],
                                                fScale * t * rSettings.m_fLengthToRadius);
        o += Sharp(eDisplacementFineSharpness, g, rSettings.m_cNoise1.m_fOutputScale) *
             (bBetween ? GetCurveValue(eDisplacementFineAmount, t) * rSettings.m_fFineAmount
                       : rSettings.m_vRingFineAmounts[r]);
    }
    l *= bBetween ? (rSettings.m_fLengthAmount != 0.0f
                         ? GetCurveValue(eDisplacementLengthAmount, t) * rSettings.m_fLengthAmount
                         : 0.0f)
                  : rSettings.m_vRingLengthAmounts[r];
    if (bBetween)
    {
        o *= rSettings.m_fSampleWeldFraction;
        l *= rSettings.m_fSampleWeldFraction;
    }
    else if (!rSettings.m_vRingWeldFractions.empty())
    {
        o *= rSettings.m_vRingWeldFractions[r];
        l *= rSettings.m_vRingWeldFractions[r];
    }
    float f = 1.0f + o;
    const float tPainted = t + rSettings.m_fPaintShift;
    if (rSettings.m_pPainted != nullptr && tPainted >= 0.0f && tPainted <= 1.0f)
        f += SamplePaintedMap(*rSettings.m_pPainted, rSettings.m_bPaintedMirrored ? 1.0f - u : u, tPainted);
    EyeVec3 d = rVertex.m_vPosition - rPoint.m_vPosition;
    const float Dl = d.Length();
    if (Dl > 0.0f)
        d = d * (1.0f / Dl);
    const float k = (f - 1.0f) * rPoint.m_fDisplacementScale + 1.0f;
    float Dr = Dl * k;
    float E = k * l;
    if (rSettings.m_pParentEnd != nullptr)
    {
        // Near its base an extension takes the radius and axial offset of the parent's last ring at
        // the same ring fraction, blending to its own over the continuity length.
        const SSpinePoint& rEnd = *rSettings.m_pParentEnd;
        const int32_t nIndex =
            rEnd.m_nRingStart + static_cast<int32_t>(static_cast<float>(rEnd.m_nRingCount - 1) * u + 0.5f);
        const EyeVec3 G = rSettings.m_pParentSkin->m_pVertices[nIndex].m_vPosition;
        const float I = (rEnd.m_vPosition - G).Length();
        const float J = std::min(rPoint.m_fDistance / rSettings.m_fContinuityLength, 1.0f);
        const float K = 1.0f / (1.0f + std::exp(-(12.0f * J - 6.0f)));
        EyeVec3 vAxis = rEnd.m_mOrientation.GetRow(2);
        vAxis.Normalize();
        const float O = std::fabs((G - rEnd.m_vPosition).Dot(vAxis));
        Dr = I + (Dr - I) * K;
        E = O + (E - O) * K;
    }
    if (rSettings.m_pCageSums != nullptr)
    {
        // Every vertex owns its entry: the parallel rings never write one entry twice.
        if (nCageIndex >= 0 && static_cast<size_t>(nCageIndex) < rSettings.m_pCageSums->size())
            (*rSettings.m_pCageSums)[static_cast<size_t>(nCageIndex)] =
                (*rSettings.m_pCageSums)[static_cast<size_t>(nCageIndex)] + d * Dr + rPoint.m_vPosition -
                rVertex.m_vPosition;
        return;
    }
    rVertex.m_vPosition = rPoint.m_vPosition + d * Dr + rPoint.m_mOrientation.GetRow(2) * E;
}

float SamplePaintedMap(const SPaintLayer& rMap, float u, float v)
{
    const int32_t W = rMap.m_nWidth;
    const int32_t H = rMap.m_nHeight;
    if (W <= 0 || H <= 0 || rMap.m_vData.size() < static_cast<size_t>(W) * static_cast<size_t>(H))
        return 0.0f;
    const int32_t c = std::clamp(static_cast<int32_t>((static_cast<float>(W) - 0.5f) * u), 0, W - 1);
    const int32_t r = std::clamp(static_cast<int32_t>((static_cast<float>(H) - 0.5f) * v), 0, H - 1);
    const int32_t c1 = std::min(c + 1, W - 1);
    const int32_t r1 = std::min(r + 1, H - 1);
    const float fc = u * static_cast<float>(W - 1) - static_cast<float>(c);
    const float fr = v * static_cast<float>(H - 1) - static_cast<float>(r);
    // Column-major: every column holds the map's H rows.
    auto Value = [&rMap, H](int32_t nColumn, int32_t nRow) {
        return rMap
            .m_vData[static_cast<size_t>(nColumn) * static_cast<size_t>(H) + static_cast<size_t>(nRow)];
    };
    const float a = Value(c, r) + (Value(c1, r) - Value(c, r)) * fc;
    const float b = Value(c, r1) + (Value(c1, r1) - Value(c, r1)) * fc;
    return a + (b - a) * fr;
}

// ---- Index lists
// ------------------------------------------------------------------------------------------------

void CBranchNode::BuildSkinTriangles(SBranchLodData& rLevel)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    uint32_t uiReserve = 0;
    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
        uiReserve += 3u * static_cast<uint32_t>(vSpine[j].m_nRingCount + vSpine[j + 1].m_nRingCount - 2);
    rSkin.ResizeTriangleIndices(uiReserve);
    uint32_t uiWrite = 0;
    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
    {
        vSpine[j].m_uiFirstIndex = uiWrite;
        rSkin.ResetIdPair();
        const int32_t c0 = vSpine[j].m_nRingCount;
        const int32_t c1 = vSpine[j + 1].m_nRingCount;
        const int32_t n = std::max(c0, c1);
        for (int32_t k = 0; k < n; ++k)
        {
            const float x = static_cast<float>(k) / static_cast<float>(n - 1);
            const uint32_t a = static_cast<uint32_t>(
                vSpine[j].m_nRingStart + static_cast<int32_t>(static_cast<float>(c0 - 1) * x + 0.5f));
            const uint32_t b = static_cast<uint32_t>(
                vSpine[j + 1].m_nRingStart + static_cast<int32_t>(static_cast<float>(c1 - 1) * x + 0.5f));
            FeedStrip(rSkin, b, uiWrite);
            FeedStrip(rSkin, a, uiWrite);
        }
    }
    if (!vSpine.empty())
        vSpine.back().m_uiFirstIndex = uiWrite;
    rSkin.SetTriangleIndexCount(uiWrite);
}

void CBranchNode::BuildSkinQuads(SBranchLodData& rLevel)
{
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    uint32_t uiQuads = 0;
    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
    {
        const int32_t nSmall = std::min(vSpine[j].m_nRingCount, vSpine[j + 1].m_nRingCount);
        const int32_t nBig = std::max(vSpine[j].m_nRingCount, vSpine[j + 1].m_nRingCount);
        uiQuads += static_cast<uint32_t>(nSmall + (nBig - nSmall) / 2 - 1);
    }
    rSkin.ResizeQuadIndices(4u * uiQuads);
    const bool bSubD = (m_uFlagsA & 8u) != 0;
    uint32_t uiWrite = 0;
    for (size_t j = 0; j + 1 < vSpine.size(); ++j)
    {
        const int32_t cLow = vSpine[j].m_nRingCount;
        const int32_t cHigh = vSpine[j + 1].m_nRingCount;
        const bool bUpperLarger = cHigh > cLow;
        const int32_t nSmall = std::min(cLow, cHigh);
        const int32_t nBig = std::max(cLow, cHigh);
        const int32_t h = (nBig - nSmall) / 2;
        const int32_t q = nSmall + h - 1;
        uint32_t l =
            static_cast<uint32_t>(bUpperLarger ? vSpine[j].m_nRingStart : vSpine[j + 1].m_nRingStart);
        uint32_t o =
            static_cast<uint32_t>(bUpperLarger ? vSpine[j + 1].m_nRingStart : vSpine[j].m_nRingStart);
        // u counts in steps of 1/q: the quad is wide while u > 1, i.e. U > q. Exact integers keep the
        // last quad of a band inside its rings whatever the ring counts.
        int32_t U = 2 * h;
        const EyeVec3 X = vSpine[j].m_mOrientation.GetRow(0);
        for (int32_t i = 0; i < q; ++i)
        {
            const bool bWide = U > q;
            uint32_t aQuad[4];
            if (bUpperLarger)
            {
                if (bWide)
                    aQuad[0] = o + 2, aQuad[1] = o + 1, aQuad[2] = o, aQuad[3] = l;
                else
                    aQuad[0] = o + 1, aQuad[1] = o, aQuad[2] = l, aQuad[3] = l + 1;
            }
            else
            {
                if (bWide)
                    aQuad[0] = l, aQuad[1] = o, aQuad[2] = o + 1, aQuad[3] = o + 2;
                else
                    aQuad[0] = l + 1, aQuad[1] = l, aQuad[2] = o, aQuad[3] = o + 1;
            }
            if (bWide)
            {
                o += 2;
                U += h - q;
            }
            else
            {
                o += 1;
                l += 1;
                U += h;
            }
            if (!bSubD)
            {
                const float fFirst = std::fabs(
                    (rSkin.m_pVertices[aQuad[1]].m_vPosition - rSkin.m_pVertices[aQuad[3]].m_vPosition)
                        .Dot(X));
                const float fSecond = std::fabs(
                    (rSkin.m_pVertices[aQuad[0]].m_vPosition - rSkin.m_pVertices[aQuad[2]].m_vPosition)
                        .Dot(X));
                if (fFirst > fSecond)
                {
                    const uint32_t uiFirst = aQuad[0];
                    aQuad[0] = aQuad[1];
                    aQuad[1] = aQuad[2];
                    aQuad[2] = aQuad[3];
                    aQuad[3] = uiFirst;
                }
            }
            for (uint32_t v : aQuad)
                rSkin.m_pQuadIndices[uiWrite++] = v;
        }
    }
    // Triangles from the quads: (q0, q1, q3) and (q3, q1, q2).
    rSkin.ResizeTriangleIndices(6u * uiQuads);
    for (uint32_t i = 0; i < uiQuads; ++i)
    {
        const uint32_t* pQuad = rSkin.m_pQuadIndices + 4u * i;
        uint32_t* pTriangles = rSkin.m_pIndices + 6u * i;
        pTriangles[0] = pQuad[0];
        pTriangles[1] = pQuad[1];
        pTriangles[2] = pQuad[3];
        pTriangles[3] = pQuad[3];
        pTriangles[4] = pQuad[1];
        pTriangles[5] = pQuad[2];
    }
}

// ---- Hand-off to the generator's batches
// ---------------------------------------------------------------------

void CBranchNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                 bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bExcluded || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    // Each batch row is one level of detail: the row's level record is uploaded into it.
    SBranchLodData* pLevel = GetLodRecord(nRow);
    if (pLevel == nullptr || (pLevel->m_uFlags & 1u) != 0)
        return;
    // A tiled branch shows its patch skins, each in its patch's material, in place of its skins.
    if (m_pUvTiling != nullptr && static_cast<size_t>(nRow) < m_pUvTiling->m_vLevels.size() &&
        !m_pUvTiling->m_vLevels[static_cast<size_t>(nRow)].m_vPatchSkins.empty())
    {
        AddTilingPatchesToBatches(nNodeIndex, nRow, nBucket, nRow);
        m_bGeometryUploaded = true;
        return;
    }
    const int32_t nCollection = IsExtensionNode() ? eMaterialsExtension : eMaterialsBranch;
    const uint32_t uiMaterial = static_cast<uint32_t>(m_nMaterialId);
    const int32_t nBones =
        GetValueBool(eDecoratorEnabled) ? 0 : static_cast<int32_t>(pLevel->m_vBones.size());
    CSkin& rSkin0 = pLevel->m_cSkin0;
    bool bAdded = false;
    if (rSkin0.m_uiNumVertices > 0 || nBones > 0)
    {
        rSkin0.SetBounds(GetBoundingBox());
        // Triangles a stitch cut out of the skin (made degenerate) draw nothing and are not counted.
        int32_t nCut = 0;
        for (uint32_t i = 0; i + 2 < rSkin0.m_uiNumIndices; i += 3)
            nCut += rSkin0.m_pIndices[i] == 0 && rSkin0.m_pIndices[i + 1] == 0 &&
                    rSkin0.m_pIndices[i + 2] == 0;
        m_pGenerator->AddToGeometryBatch(GetValueChoice(eSkinType) == 3 ? 2 : 0,
                                         static_cast<uint32_t>(nNodeIndex), nCollection, nRow, nBucket,
                                         uiMaterial, &rSkin0, 0, nBones, nCut);
        bAdded = true;
    }
    // The weld blend skin shows the parent's surface material.
    if (pLevel->m_cSkin1.m_uiNumVertices > 0)
    {
        pLevel->m_cSkin1.SetBounds(GetBoundingBox());
        const int32_t nMaterial = GetBlendMaterial();
        m_pGenerator->AddToGeometryBatch(1, static_cast<uint32_t>(nNodeIndex), eMaterialsBranch, nRow,
                                         nBucket, static_cast<uint32_t>(nMaterial), &pLevel->m_cSkin1, 0, 0,
                                         0);
    }
    if (!bAdded)
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), eMaterialsBranch, nRow,
                                         nBucket, uiMaterial, nullptr, 0, nBones, 0);
    m_bGeometryUploaded = true;
}

void CBranchNode::CollectGeometryBatches(int32_t /*nRow*/, std::vector<CSkin*>& vSkins)
{
    if (m_sLod0.m_cSkin0.m_uiNumVertices > 0)
        vSkins.push_back(&m_sLod0.m_cSkin0);
    if (m_sLod0.m_cSkin1.m_uiNumVertices > 0)
        vSkins.push_back(&m_sLod0.m_cSkin1);
}

void CBranchNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    SBranchLodData* pLevel = GetLodRecord(nLod);
    if (m_bDeleted || m_bExcluded || pLevel == nullptr)
        return;
    if (!bIncludeHidden && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    // A tiled branch draws its patch skins.
    if (m_pUvTiling != nullptr && nLod >= 0 && static_cast<size_t>(nLod) < m_pUvTiling->m_vLevels.size() &&
        !m_pUvTiling->m_vLevels[static_cast<size_t>(nLod)].m_vPatchSkins.empty())
    {
        for (std::unique_ptr<CSkin>& pPatch : m_pUvTiling->m_vLevels[static_cast<size_t>(nLod)].m_vPatchSkins)
            if (pPatch->m_uiNumVertices > 0)
                vSkins.push_back(pPatch.get());
        return;
    }
    if (pLevel->m_cSkin0.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cSkin0);
}

void CBranchNode::GatherSpineData(std::vector<EyeVec3>& vPoints)
{
    if (!IsHidden() && !m_bDeleted && !m_sLod0.m_vSpine.empty() && GetParentNode() != nullptr)
        vPoints.push_back(m_sLod0.m_vSpine.front().m_vPosition);
    CNode::GatherSpineData(vPoints);
}

void CBranchNode::ExtendBounds(EyeBounds& rBox)
{
    CNode::ExtendBounds(rBox);
    if (IsVisibleInTree(false) && (m_sLod0.m_uFlags & 1u) == 0 && m_sLod0.m_cSkin0.m_uiNumVertices > 0)
    {
        EyeBounds cSkinBox;
        m_sLod0.m_cSkin0.ComputeBounds(cSkinBox);
        rBox.Include(cSkinBox);
    }
}
