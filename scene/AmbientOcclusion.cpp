/*
 * Estimates how open to the outside each point in and around a tree is, by drawing the tree's
 * depth from 64 directions and testing a grid of cells against those images. BuildOcclusionVolume
 * runs the steps in order: box, views, depth rendering, depth conversion, silhouette widening,
 * filling and smoothing. The views are tiles of one square framebuffer, and the steps share the
 * same tile layout and the same near and far planes. Quality 0 fills a volume kept in this object,
 * which ComputeOcclusionStatistics later samples at skin vertices; other qualities fill the
 * model's own volume.
 */
#include "scene/AmbientOcclusion.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/geometry/Skin.h"
#include "model/graph/ForceObject.h"
#include "platform/QtOpenGL.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr int c_nViews = 64;
// The 64 views fill 8 rows of 8 tiles, so a framebuffer side must be at least 8 tile sides.
// RenderDepth, ConvertOcclusionDepth and FillOcclusionVolume all derive a tile's place from this
// number.
constexpr int c_nTilesPerRow = 8;
// Compared with converted depths, where the far plane is 1: nearer values count as tree, the rest
// as empty background.
constexpr float c_fBackground = 0.999f;

// c = a * b for column-major 4x4 matrices.
void MultiplyColumnMajor(const float* a, const float* b, float* c)
{
    for (int nColumn = 0; nColumn < 4; ++nColumn)
        for (int nRow = 0; nRow < 4; ++nRow)
        {
            float f = 0.0f;
            for (int k = 0; k < 4; ++k)
                f += a[k * 4 + nRow] * b[nColumn * 4 + k];
            c[nColumn * 4 + nRow] = f;
        }
}

float LinearDepth(float d, float n, float f)
{
    return 2.0f * n / (f + n - (f - n) * d);
}

// The trilinear openness and (unnormalised) direction at grid coordinates g of an N³ volume; points
// outside take the edge cells and extrapolate.
void SampleVolume(const std::vector<SOcclusionCell>& vVolume, int32_t N, const float g[3], float& rfOpen,
                  EyeVec3& rvDirection)
{
    int i[3];
    float f[3];
    for (int a = 0; a < 3; ++a)
    {
        // A box that is flat along an axis makes the caller divide by zero; such a coordinate
        // falls back to the first cell.
        const float fCoordinate = std::isfinite(g[a]) ? g[a] : 0.0f;
        // The lower cell stops at N - 2 so that its upper neighbour exists, which needs N of at
        // least 2. With N = 32, g = 32.5 gives cell 30 and fraction 2.5, so the weights are -1.5
        // and 2.5; a negative g gives cell 0 and fraction 0.
        i[a] = std::clamp(EyeTruncToInt(fCoordinate), 0, N - 2);
        f[a] = std::max(fCoordinate - float(i[a]), 0.0f);
    }
    rfOpen = 0.0f;
    rvDirection = EyeVec3();
    for (int c = 0; c < 8; ++c)
    {
        // The three bits of c pick one of the eight surrounding cells; their weights add up to 1.
        const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        const float w = (dx ? f[0] : 1.0f - f[0]) * (dy ? f[1] : 1.0f - f[1]) * (dz ? f[2] : 1.0f - f[2]);
        const SOcclusionCell& rCell =
            vVolume[size_t(i[0] + dx) + size_t(N) * (size_t(i[1] + dy) + size_t(N) * size_t(i[2] + dz))];
        rfOpen += rCell.m_fOpenness * w;
        rvDirection = rvDirection + rCell.m_vDirection * w;
    }
}

// A force without the property counts as switched off.
bool IsOn(CForceObject* pForce, const char* szName)
{
    EyeProperty* pProperty = pForce->FindProperty(szName);
    return pProperty != nullptr && pProperty->GetBool();
}

// The model's switches for the occlusion views, set for the rendering and restored at its end.
class COcclusionRenderScope
{
  public:
    // The members copy the model's settings before the body changes them. The shown level is saved
    // too, though it is the view loop in RenderDepth that sets it.
    COcclusionRenderScope(CTreeModel& rModel, bool bLodPass)
        : m_rModel(rModel), m_uiDrawFlags(rModel.m_uiDrawFlags), m_nShownLod(rModel.m_nShownLod),
          m_bOcclusion(rModel.m_bOcclusionRender), m_bOffscreen(rModel.m_bOffscreenRender),
          m_bForceLod0(rModel.m_bForceLod0)
    {
        // Leaves, branches, fronds, zones and meshes; no bones, hints, normals, targets or proxies.
        m_rModel.m_uiDrawFlags = 543;
        m_rModel.m_bOcclusionRender = true;
        m_rModel.m_bOffscreenRender = true;
        // The level-of-detail pass forces the finest level; a bake keeps whatever the model had.
        m_rModel.m_bForceLod0 = bLodPass || m_bForceLod0;
        m_rModel.ResetWindSimulation(true);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    ~COcclusionRenderScope()
    {
        m_rModel.m_uiDrawFlags = m_uiDrawFlags;
        m_rModel.m_nShownLod = m_nShownLod;
        m_rModel.m_bOcclusionRender = m_bOcclusion;
        m_rModel.m_bOffscreenRender = m_bOffscreen;
        m_rModel.m_bForceLod0 = m_bForceLod0;
        glDepthFunc(GL_LESS);
    }
    // A copy would restore the settings a second time, at a moment of its own.
    COcclusionRenderScope(const COcclusionRenderScope&) = delete;
    COcclusionRenderScope& operator=(const COcclusionRenderScope&) = delete;

  private:
    CTreeModel& m_rModel;
    uint32_t m_uiDrawFlags;
    int32_t m_nShownLod;
    bool m_bOcclusion;
    bool m_bOffscreen;
    bool m_bForceLod0;
};

// Runs during static initialisation and hands the model code a way to create this class without
// naming it. The bool exists to give the lambda a variable to initialise. The created object comes
// from a plain new, so whoever calls the factory owns it.
const bool s_bOcclusionRegistered = []()
{
    GetModelServiceFactories().m_pfnCreateOcclusion = [](CTreeModel* pModel) -> CModelOcclusion*
    { return new CAmbientOcclusion(pModel); };
    return true;
}();
} // namespace

// In each row the first number is 8 times the second, which matches 8 tiles side by side; keep
// that ratio when adding a level.
SOcclusionQuality GetOcclusionQuality(int32_t nQuality)
{
    switch (nQuality)
    {
    case 2:
        return {512, 64, 64, 1};
    case 3:
        return {1024, 128, 128, 2};
    case 4:
        return {2048, 256, 256, 3};
    default:
        // 0 (level of detail) and 1 share the smallest settings; an unknown level takes them too.
        return {512, 64, 32, 1};
    }
}

// Widens the bounds by one N-th of their size on each side, so the outer cells lie off the tree: a
// size of 10 with N = 32 grows by 0.3125 a side to 10.625. Invalid bounds count as a box without
// size. The outputs are written even when the result is false, which means there is practically no
// extent to look at.
bool GetOcclusionBox(const EyeBounds& cTree, int32_t N, EyeVec3& rvMin, EyeVec3& rvExtent)
{
    EyeVec3 vMin, vExtent;
    if (cTree.IsValid())
    {
        vMin = cTree.vMin;
        vExtent = cTree.vMax - cTree.vMin;
    }
    const EyeVec3 vWiden = N > 0 ? vExtent * (1.0f / float(N)) : EyeVec3();
    rvMin = vMin - vWiden;
    rvExtent = vExtent + vWiden * 2.0f;
    return rvExtent.Length() >= 1e-9f;
}

// Places orthographic cameras around the box, all looking at its centre C, and fits each one's
// planes to the eight corners. The distance R is the whole diagonal: the eyes stay at least 0.75 R
// from C while the corners lie within 0.5 R, so the near plane is positive, as LinearDepth needs.
std::vector<SOcclusionView> MakeOcclusionViews(int32_t nQuality, const EyeVec3& vMin, const EyeVec3& vExtent)
{
    std::vector<SOcclusionView> vViews(c_nViews);
    const EyeVec3 vMax = vMin + vExtent;
    const EyeVec3 C = vMin + vExtent * 0.5f;
    const float R = vExtent.Length();
    const EyeVec3 S(C.x, C.y, vMin.z + R * 0.25f);
    // The golden angle, about 2.4 radians or 137.5 degrees: turning by it from view to view
    // spreads the eyes evenly without lining them up.
    const float fGolden = float((3.0 - std::sqrt(5.0)) * M_PI);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < c_nViews; ++i)
    {
        SOcclusionView& v = vViews[size_t(i)];
        EyeVec3 vEye;
        if (nQuality >= 1)
        {
            // Runs from about -0.992 to -0.008, so every eye lies on the half of the sphere above
            // S. At i = 0 the circle's radius m is still about 0.12, so no view looks straight
            // down and the cross product with the z axis below has a length.
            const float l = (float(i) + 0.5f) / float(c_nViews) - 1.0f;
            const float m = std::sqrt(1.0f - l * l);
            const float a = float(i) * fGolden;
            vEye = EyeVec3(S.x + R * m * std::cos(a), S.y + R * m * std::sin(a), S.z - R * l);
        }
        else
        {
            // Rings of 21, 22 and 21 views above, level with and below the centre.
            const int nRing = i < 21 ? 0 : (i < 43 ? 1 : 2);
            const int nFirst = nRing == 0 ? 0 : (nRing == 1 ? 21 : 43);
            const int n = nRing == 1 ? 22 : 21;
            const float fAngle = 2.0f * float(M_PI) * float(i - nFirst) / float(n);
            // The outer rings stand two box heights above and below the centre, so these views
            // also see the tree from underneath.
            const float fHeight = C.z + (nRing == 0 ? 2.0f : (nRing == 1 ? 0.0f : -2.0f)) * vExtent.z;
            vEye = EyeVec3(C.x + R * std::cos(fAngle), C.y + R * std::sin(fAngle), fHeight);
        }
        const EyeVec3 vForward = (C - vEye).Normalized();
        const EyeVec3 vRight = vForward.Cross(EyeVec3(0.0f, 0.0f, 1.0f)).Normalized();
        const EyeVec3 vUp = vRight.Cross(vForward).Normalized();
        EyeMatrix4 cModelview;
        cModelview.LookAt(vEye, C, vUp);
        float afRange[3][2] = {{FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}};
        // The bits of k choose the corner: k = 5 is max x, min y, max z. The ranges are measured
        // from the eye along the view's own axes, so the box just fills its tile and the depth
        // range is no longer than needed.
        for (int k = 0; k < 8; ++k)
        {
            const EyeVec3 vCorner((k & 1) ? vMax.x : vMin.x, (k & 2) ? vMax.y : vMin.y,
                                  (k & 4) ? vMax.z : vMin.z);
            const EyeVec3 d = vCorner - vEye;
            const float afDot[3] = {d.Dot(vRight), d.Dot(vUp), d.Dot(vForward)};
            for (int a = 0; a < 3; ++a)
            {
                afRange[a][0] = std::min(afRange[a][0], afDot[a]);
                afRange[a][1] = std::max(afRange[a][1], afDot[a]);
            }
        }
        EyeMatrix4 cProjection;
        cProjection.Ortho(afRange[0][0], afRange[0][1], afRange[1][0], afRange[1][1], afRange[2][0],
                          afRange[2][1]);
        v.m_fNear = afRange[2][0];
        v.m_fFar = afRange[2][1];
        v.m_vEye = vEye;
        v.m_vForward = vForward;
        std::copy(cModelview.Data(), cModelview.Data() + 16, v.m_afModelview);
        std::copy(cProjection.Data(), cProjection.Data() + 16, v.m_afProjection);
        MultiplyColumnMajor(v.m_afProjection, v.m_afModelview, v.m_afProjectionModelview);
    }
    return vViews;
}

// Converts the image in place, tile by tile, because each view has its own near and far plane. It
// must run exactly once, before any comparison with cell depths. With tiles of 64 pixels, view 10
// starts at x = 128, y = 64; the tiles do not overlap, so threads write separate pixels.
void ConvertOcclusionDepth(std::vector<float>& vDepth, const std::vector<SOcclusionView>& vViews,
                           int32_t nFramebufferSide, int32_t nTileSide)
{
    const int nViews = int(vViews.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nViews; ++i)
    {
        const float n = vViews[size_t(i)].m_fNear, f = vViews[size_t(i)].m_fFar;
        const int x0 = (i % c_nTilesPerRow) * nTileSide, y0 = (i / c_nTilesPerRow) * nTileSide;
        for (int y = y0; y < y0 + nTileSide; ++y)
            for (int x = x0; x < x0 + nTileSide; ++x)
            {
                float& d = vDepth[size_t(y) * size_t(nFramebufferSide) + size_t(x)];
                d = LinearDepth(d, n, f);
            }
    }
}

// Gives background pixels the nearest depth among their 3 x 3 neighbours, twice, so outlines grow
// by up to two pixels and thin gaps close. Pixels that already show the tree are not changed.
void WidenOcclusionSilhouettes(std::vector<float>& vDepth, int32_t nFramebufferSide)
{
    const int S = nFramebufferSide;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // Reading from a copy limits the growth to one pixel a pass and makes the result
        // independent of the order in which rows are handled.
        const std::vector<float> vCopy = vDepth;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
            {
                float& d = vDepth[size_t(y) * size_t(S) + size_t(x)];
                if (!(d > c_fBackground))
                    continue;
                // The window includes the pixel itself, so one with no nearer neighbour keeps its
                // value.
                float fNearest = FLT_MAX;
                for (int v = std::max(y - 1, 0); v <= std::min(y + 1, S - 1); ++v)
                    for (int u = std::max(x - 1, 0); u <= std::min(x + 1, S - 1); ++u)
                        fNearest = std::min(fNearest, vCopy[size_t(v) * size_t(S) + size_t(u)]);
                d = fNearest;
            }
    }
}

namespace
{
// std::round (halves away from zero) without the library call, to the same bits: below 2^23 the
// distance to the truncated value is exact, and anything larger (or not finite) is its own rounding.
// Written without branches, so that a loop of them runs lane by lane.
inline float RoundHalfAway(float x)
{
    const bool bSmall = std::fabs(x) < 8388608.0f;
    // Larger or non-finite values are swapped for 0 first, since converting them to int32_t may be
    // undefined.
    const float t = float(int32_t(bSmall ? x : 0.0f));
    const float d = x - t;
    // For -2.5, t is -2 and d is -0.5, which gives -3. The copysign keeps the sign of a zero: -0.3
    // becomes -0, as std::round returns it.
    const float r = d >= 0.5f ? t + 1.0f : (d <= -0.5f ? t - 1.0f : std::copysign(t, x));
    return bSmall ? r : x;
}
} // namespace

// Projects every cell into every view and compares its depth with the image there. The cells are
// points from vMin to vMin + vExtent with both ends included, hence N - 1 steps;
// ComputeOcclusionStatistics maps positions back with the same N - 1. They are stored with x
// running fastest, then y, then z. vDepth must already be converted by ConvertOcclusionDepth.
void FillOcclusionVolume(std::vector<SOcclusionCell>& vVolume, int32_t N, const EyeVec3& vMin,
                         const EyeVec3& vExtent, const std::vector<SOcclusionView>& vViews,
                         const std::vector<float>& vDepth, int32_t nFramebufferSide, int32_t nTileSide)
{
    vVolume.assign(size_t(N) * size_t(N) * size_t(N), SOcclusionCell());
    if (N <= 0)
        return;
    const EyeVec3 vStep = N > 1 ? vExtent * (1.0f / float(N - 1)) : EyeVec3();
    const int nViews = int(vViews.size());
    const int64_t nRows = int64_t(N) * N;
    // The cells' x coordinates, the same for every row.
    std::vector<float> vX(static_cast<size_t>(N));
    for (int x = 0; x < N; ++x)
        vX[size_t(x)] = vMin.x + float(x) * vStep.x;
    // One row of cells (along x) at a time, view by view: a view's depth tile stays in the cache for
    // the whole row. Each cell still counts and sums its views in view order, so the volume is the
    // same as a cell-by-cell walk would make it.
#pragma omp parallel
    {
        // Declared inside the parallel region, so each thread has its own buffers; they are reset
        // or overwritten for each row.
        std::vector<int> vCovering(static_cast<size_t>(N)), vSeeing(static_cast<size_t>(N));
        std::vector<EyeVec3> vSum(static_cast<size_t>(N));
        std::vector<float> vCell(static_cast<size_t>(N));
        std::vector<int> vPixel(static_cast<size_t>(N));
        const float* pX = vX.data();
        float* pCell = vCell.data();
        int* pPixel = vPixel.data();
#pragma omp for schedule(static)
        for (int64_t r = 0; r < nRows; ++r)
        {
            // With N = 32, row 70 is y = 6, z = 2.
            const int y = int(r % N), z = int(r / N);
            const float py = vMin.y + float(y) * vStep.y, pz = vMin.z + float(z) * vStep.z;
            std::fill(vCovering.begin(), vCovering.end(), 0);
            std::fill(vSeeing.begin(), vSeeing.end(), 0);
            std::fill(vSum.begin(), vSum.end(), EyeVec3());
            for (int i = 0; i < nViews; ++i)
            {
                const SOcclusionView& v = vViews[size_t(i)];
                const float* m = v.m_afProjectionModelview;
                // The row's constant terms of the clip coordinates (the point's w is 1).
                float b[3], c[3], d[3];
                for (int k = 0; k < 3; ++k)
                {
                    b[k] = m[4 + k] * py;
                    c[k] = m[8 + k] * pz;
                    d[k] = m[12 + k] * 1.0f;
                }
                const float n = v.m_fNear, f = v.m_fFar;
                const EyeVec3 vForward = v.m_vForward;
                // First pixel of the view's tile. The pixel offsets added later step by whole
                // framebuffer rows, not tile rows.
                const float* pTile = vDepth.data() + size_t((i / c_nTilesPerRow) * nTileSide) * size_t(nFramebufferSide) +
                                     size_t((i % c_nTilesPerRow) * nTileSide);
                // First every cell's pixel and depth in this view (lane by lane, the same operations
                // as one cell at a time), then the look-ups.
#pragma omp simd
                for (int x = 0; x < N; ++x)
                {
                    const float px = pX[x];
                    const float clip0 = m[0] * px + b[0] + c[0] + d[0];
                    const float clip1 = m[1] * px + b[1] + c[1] + d[1];
                    const float clip2 = m[2] * px + b[2] + c[2] + d[2];
                    // Clip -1 to 1 becomes pixel 0 to the tile side, rounded to the nearest. With
                    // 64 pixels, 0 gives 32 and 1 gives 64, which the clamp brings back to 63; it
                    // also keeps cells at the edge from reading a neighbouring tile.
                    const int nX = std::clamp(EyeTruncToInt((clip0 * 0.5f + 0.5f) * float(nTileSide) + 0.5f), 0,
                                              nTileSide - 1);
                    const int nY = std::clamp(EyeTruncToInt((clip1 * 0.5f + 0.5f) * float(nTileSide) + 0.5f), 0,
                                              nTileSide - 1);
                    // Rounds the cell's window depth to multiples of 1 / 2^24 before it goes
                    // through the same conversion as the image, so the two can be compared
                    // directly.
                    const float fWindow = RoundHalfAway((clip2 + 1.0f) * 0.5f * 16777216.0f) / 16777216.0f;
                    pCell[x] = LinearDepth(fWindow, n, f);
                    pPixel[x] = nY * nFramebufferSide + nX;
                }
                for (int x = 0; x < N; ++x)
                {
                    const float fImage = pTile[pPixel[x]];
                    // Two separate counts: views in which the tree covers this pixel, and views in
                    // which nothing lies in front of the cell. A background pixel normally adds to
                    // the second but not the first, so the seeing count can exceed the covering
                    // one.
                    if (fImage < c_fBackground)
                        ++vCovering[size_t(x)];
                    if (fImage >= pCell[x])
                    {
                        ++vSeeing[size_t(x)];
                        vSum[size_t(x)] = vSum[size_t(x)] + vForward;
                    }
                }
            }
            for (int x = 0; x < N; ++x)
            {
                SOcclusionCell& rCell = vVolume[size_t(x) + size_t(N) * size_t(r)];
                // No view has any tree at this cell's pixel: it is fully open, and the division
                // below is avoided.
                if (vCovering[size_t(x)] == 0)
                    rCell.m_fOpenness = 1.0f;
                else
                {
                    // A soft step over the visible share. With 40 covering and 10 seeing views the
                    // share is 10 * 1.1 / 40 = 0.275 and the openness about 0.33. A share of 0
                    // gives about 0.02, one third gives 0.5 and 1 gives nearly 1; the clamp takes
                    // care of ratios above 1.
                    const float fVisible =
                        std::clamp(float(vSeeing[size_t(x)]) * 1.1f / float(vCovering[size_t(x)]), 0.0f, 1.0f);
                    rCell.m_fOpenness = 1.0f - 1.0f / (std::exp(12.0f * fVisible - 4.0f) + 1.0f);
                }
                // The views' forward vectors were summed, so the direction points away from the
                // eyes that see the cell, not towards them.
                rCell.m_vDirection = vSum[size_t(x)].Normalized();
            }
        }
    }
}

// Averages each cell with its neighbours, up to 27 inside the volume and 8 at a corner. Each pass
// reads a copy, so cells already smoothed do not feed into their neighbours within the same pass.
void SmoothOcclusionVolume(std::vector<SOcclusionCell>& vVolume, int32_t N, int32_t nPasses)
{
    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        const std::vector<SOcclusionCell> vCopy = vVolume;
#pragma omp parallel for schedule(static)
        for (int z = 0; z < N; ++z)
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x)
                {
                    float fWeights = 0.0f, fOpen = 0.0f;
                    EyeVec3 vDirection;
                    for (int c = std::max(z - 1, 0); c <= std::min(z + 1, N - 1); ++c)
                        for (int b = std::max(y - 1, 0); b <= std::min(y + 1, N - 1); ++b)
                            for (int a = std::max(x - 1, 0); a <= std::min(x + 1, N - 1); ++a)
                            {
                                const SOcclusionCell& r =
                                    vCopy[size_t(a) + size_t(N) * (size_t(b) + size_t(N) * size_t(c))];
                                // Open cells weigh more: openness 1 has weight 1, 0 has 0.5 and
                                // 0.25 has the least, 0.4375. As no weight is zero, the division
                                // by their sum is defined.
                                const float t = (r.m_fOpenness - 0.25f) * (r.m_fOpenness - 0.25f) + 0.4375f;
                                fWeights += t;
                                fOpen += r.m_fOpenness * t;
                                vDirection = vDirection + r.m_vDirection * t;
                            }
                    SOcclusionCell& rCell =
                        vVolume[size_t(x) + size_t(N) * (size_t(y) + size_t(N) * size_t(z))];
                    rCell.m_fOpenness = fOpen / fWeights;
                    // Scaled back to unit length, so the sum need not be divided by the weights
                    // first.
                    rCell.m_vDirection = vDirection.Normalized();
                }
    }
}

// ---------------------------------------------------------------------------------------------

CAmbientOcclusion::CAmbientOcclusion(CTreeModel* pModel) : m_pModel(pModel) {}

// Draws all views into one offscreen target and reads its depth back in a single call. The failure
// exits lie before the first push of OpenGL state, so they have nothing to restore, and they leave
// vDepth as it was. On success the pushes are undone in reverse order at the end.
bool CAmbientOcclusion::RenderDepth(const SOcclusionQuality& sQuality,
                                    const std::vector<SOcclusionView>& vViews, bool bLodPass,
                                    std::vector<float>& vDepth)
{
    CTreeModel& rModel = *m_pModel;
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (QOpenGLContext::currentContext() == nullptr)
    {
        // The level-of-detail pass goes on without its volume (every vertex counts as open); a bake
        // that was asked for is told.
        if (!bLodPass)
            EyePrintf(g_pSysApp,
                      "<warning> Ambient occlusion needs OpenGL rendering, which is not available; "
                      "the tree keeps no occlusion.\n");
        return false;
    }
    // The views draw with the model's programs. The level-of-detail pass runs inside a compute and
    // never builds them (a build may ask the user about a shader error): without them it goes on with
    // every vertex open.
    if (rModel.m_bRenderModesDirty || !rModel.m_pShaderTable)
    {
        // This exit is silent, like the one above for this pass.
        if (bLodPass)
            return false;
        rModel.BuildRenderModeShaders();
    }
    const int S = sQuality.m_nFramebufferSide, T = sQuality.m_nTileSide;
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setMipmap(false);
    cFormat.setSamples(0);
    cFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    cFormat.setTextureTarget(GL_TEXTURE_2D);
    cFormat.setInternalTextureFormat(GL_RGBA);
    QOpenGLFramebufferObject cTarget(S, S, cFormat);
    if (!cTarget.isValid())
    {
        EyePrintf(g_pSysApp, "<error>The ambient-occlusion framebuffer (%d x %d) could not be made.\n", S, S);
        return false;
    }
    // Called again before each view and before the read-back, so that whatever the model's drawing
    // left bound does not receive the next tile.
    const auto Bind = [&cTarget]()
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        cTarget.bind();
    };
    // Describes rows of S values without padding, the layout of vDepth. It is set again just
    // before glReadPixels in case drawing changed it.
    const auto PixelStore = [S]()
    {
        glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, S);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    };
    Bind();
    // Has to come before the pixel settings are changed, so that the caller's values are the ones
    // saved.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    PixelStore();
    glViewport(0, 0, S, S);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    // Leaves and other open surfaces must leave depth whichever side faces the view.
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (rModel.m_bRebuildGeneratorBatches)
        rModel.RebuildGeneratorBatches(0, false);
    {
        // The inner block ends after the read-back, and with it the model gets its own draw
        // settings back.
        COcclusionRenderScope cScope(rModel, bLodPass);
        for (int i = 0; i < int(vViews.size()); ++i)
        {
            const SOcclusionView& v = vViews[size_t(i)];
            Bind();
            // The same tile position that ConvertOcclusionDepth and FillOcclusionVolume work out
            // from i; the three must agree.
            const int anViewport[4] = {(i % c_nTilesPerRow) * T, (i / c_nTilesPerRow) * T, T, T};
            glViewport(anViewport[0], anViewport[1], T, T);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(v.m_afProjection);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(v.m_afModelview);
            glDepthFunc(GL_LESS);
            // Fragments failing the alpha test write no depth, so the cut-away parts of a textured
            // leaf do not block the view.
            glEnable(GL_ALPHA_TEST);
            // Set for each view, so a level chosen during one draw does not carry over to the
            // next.
            rModel.m_nShownLod = 0;

            SViewState s;
            EyeMatrix4 cInverse(v.m_afModelview);
            cInverse.Invert();
            // The view record does not hold these two axes; they are derived exactly as in
            // MakeOcclusionViews, so they match the modelview matrix.
            const EyeVec3 vRight = v.m_vForward.Cross(EyeVec3(0.0f, 0.0f, 1.0f)).Normalized();
            const EyeVec3 vUp = vRight.Cross(v.m_vForward).Normalized();
            for (int k = 0; k < 3; ++k)
            {
                s.m_afEye[k] = v.m_vEye[k];
                s.m_afDirection[k] = v.m_vForward[k];
                s.m_afRight[k] = vRight[k];
                s.m_afUp[k] = vUp[k];
            }
            std::copy(v.m_afModelview, v.m_afModelview + 16, s.m_afViewMatrix);
            std::copy(cInverse.Data(), cInverse.Data() + 16, s.m_afInverseViewMatrix);
            std::copy(v.m_afProjection, v.m_afProjection + 16, s.m_afProjectionMatrix);
            s.m_fNearPlane = v.m_fNear;
            s.m_fFarPlane = v.m_fFar;
            // The planes must stay those of the view, because the depths read back are later
            // converted with its near and far values.
            s.m_bAutomaticPlanes = false;
            s.m_bOrthographic = true;
            s.m_bOffscreenSquareRender = true;
            s.m_bLeaveOutSceneObjects = true;
            s.m_bNoAnimation = true;
            std::copy(anViewport, anViewport + 4, s.m_anViewport);
            std::copy(anViewport, anViewport + 4, s.m_anViewRectangle);
            s.m_auiViewSize[0] = uint32_t(T);
            s.m_auiViewSize[1] = uint32_t(T);
            // The matrices go to the constant buffer as well as to the OpenGL matrix stacks loaded
            // above; the stacks also carry each force's local matrix below.
            g_cConstantBuffer.SetMatrix(0, v.m_afProjectionModelview);
            g_cConstantBuffer.SetMatrix(32, s.m_afViewMatrix);
            // The model draws as it stands: the views must not compute it anew in the middle of an
            // export or of its level-of-detail pass (which both build the volume).
            rModel.Draw(&s, false);
            // Geometry forces that are part of the model or occlude it.
            for (CForceObject* pForce : rModel.m_vForces)
            {
                if (pForce == nullptr ||
                    !(IsOn(pForce, "Mesh:Include in model") || IsOn(pForce, "Mesh:Ambient occluder")))
                    continue;
                glPushMatrix();
                glMultMatrixf(pForce->GetLocalMatrix().Data());
                pForce->Draw(&s, false);
                glPopMatrix();
            }
            glFlush();
        }
        Bind();
        glFinish();
        PixelStore();
        glViewport(0, 0, S, S);
        // Starts as far plane throughout, so pixels that the read does not fill count as
        // background.
        vDepth.assign(size_t(S) * size_t(S), 1.0f);
        glReadPixels(0, 0, S, S, GL_DEPTH_COMPONENT, GL_FLOAT, vDepth.data());
        glFinish();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
    cTarget.release();
    return true;
}

// The target depends on the quality: 0 writes to this object's level-of-detail volume, other
// values to the model's.
void CAmbientOcclusion::BuildOcclusionVolume(int nQuality)
{
    CTreeModel& rModel = *m_pModel;
    const bool bLodPass = nQuality == 0;
    const SOcclusionQuality sQuality = GetOcclusionQuality(nQuality);
    const int32_t N = sQuality.m_nGridSize;
    std::vector<SOcclusionCell>& vVolume = bLodPass ? m_vLodOcclusionVolume : rModel.m_vOcclusionVolume;
    // The grid size is set and the volume emptied before any early exit. After a failure the size
    // therefore no longer matches N cubed, which is how ComputeOcclusionStatistics tells that
    // there is no volume.
    if (bLodPass)
        m_nLodOcclusionGridSize = N;
    else
        rModel.m_nOcclusionGridSize = N;
    vVolume.clear();
    EyeVec3 vMin, vExtent;
    if (rModel.m_pRootNode == nullptr || !GetOcclusionBox(rModel.GetBoundingBox(), N, vMin, vExtent))
        return;

    const std::vector<SOcclusionView> vViews = MakeOcclusionViews(nQuality, vMin, vExtent);
    std::vector<float> vDepth;
    if (!RenderDepth(sQuality, vViews, bLodPass, vDepth))
        return;
    // The order matters: widening tests for background in converted depths, filling compares
    // against the widened image, and smoothing needs the finished cells.
    ConvertOcclusionDepth(vDepth, vViews, sQuality.m_nFramebufferSide, sQuality.m_nTileSide);
    WidenOcclusionSilhouettes(vDepth, sQuality.m_nFramebufferSide);
    FillOcclusionVolume(vVolume, N, vMin, vExtent, vViews, vDepth, sQuality.m_nFramebufferSide,
                        sQuality.m_nTileSide);
    SmoothOcclusionVolume(vVolume, N, sQuality.m_nSmoothingPasses);
    // The box is kept for this pass because ComputeOcclusionStatistics needs it to turn vertex
    // positions into grid coordinates.
    if (bLodPass)
    {
        m_vLodMin = vMin;
        m_vLodExtent = vExtent;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Samples the level-of-detail volume at each skin vertex and condenses the results into a range, a
// mean, a centre and three directions. Without a usable volume every vertex counts as fully open
// and has no direction.
void CAmbientOcclusion::ComputeOcclusionStatistics(SOcclusionStatistics& rStatistics,
                                                   const std::vector<CSkin*>& vSkins)
{
    const int32_t N = m_nLodOcclusionGridSize;
    const bool bVolume = N >= 2 && m_vLodOcclusionVolume.size() == size_t(N) * size_t(N) * size_t(N);
    float fMin = FLT_MAX, fMax = 0.0f, fSum = 0.0f;
    EyeVec3 vDirectionSum, vSum3, vSum6, vSum2;
    double dWeight3 = 0.0, dWeight6 = 0.0, dWeight2 = 0.0;
    uint64_t nCount = 0;
    // The samples of one skin are taken in parallel, then summed in vertex order: the result does not
    // depend on the thread count, and no worker waits for another.
    std::vector<float> vOpen;
    std::vector<EyeVec3> vDirections;
    for (const CSkin* pSkin : vSkins)
    {
        if (pSkin == nullptr || pSkin->m_pVertices == nullptr)
            continue;
        const int64_t nVertices = int64_t(pSkin->m_uiNumVertices);
        // Reset for each skin, which also provides the values used when there is no volume.
        vOpen.assign(size_t(nVertices), 1.0f);
        vDirections.assign(size_t(nVertices), EyeVec3());
        if (bVolume)
        {
#pragma omp parallel for schedule(static) if (nVertices > 4096)
            for (int64_t v = 0; v < nVertices; ++v)
            {
                const EyeVec3& p = pSkin->m_pVertices[v].m_vPosition;
                // The box's near side maps to 0 and its far side to N - 1; with N = 32 the middle
                // lands on 15.5, halfway between two cells.
                const float g[3] = {(p.x - m_vLodMin.x) / m_vLodExtent.x * float(N - 1),
                                    (p.y - m_vLodMin.y) / m_vLodExtent.y * float(N - 1),
                                    (p.z - m_vLodMin.z) / m_vLodExtent.z * float(N - 1)};
                EyeVec3 D;
                SampleVolume(m_vLodOcclusionVolume, N, g, vOpen[size_t(v)], D);
                vDirections[size_t(v)] = D.Normalized();
            }
        }
        for (int64_t v = 0; v < nVertices; ++v)
        {
            const EyeVec3& p = pSkin->m_pVertices[v].m_vPosition;
            const float a = vOpen[size_t(v)];
            // Three weights for three centres: a3 favours open vertices, a6 the most open ones, b2
            // the hidden ones. An openness of 0.5 gives 0.125, about 0.016 and 0.25.
            const float a3 = a * a * a, a6 = a3 * a3, b2 = (1.0f - a) * (1.0f - a);
            fMin = std::min(fMin, a);
            fMax = std::max(fMax, a);
            fSum += a;
            vDirectionSum = vDirectionSum + vDirections[size_t(v)] * a;
            vSum3 = vSum3 + p * a3;
            vSum6 = vSum6 + p * a6;
            vSum2 = vSum2 + p * b2;
            dWeight3 += a3;
            dWeight6 += a6;
            dWeight2 += b2;
            ++nCount;
        }
    }
    rStatistics = SOcclusionStatistics();
    // Without vertices the mean would divide by zero, so fixed values are returned.
    if (nCount == 0)
    {
        rStatistics.m_fMinOpenness = 1.0f;
        rStatistics.m_fMaxOpenness = 1.0f;
        rStatistics.m_fMeanOpenness = -1.0f;
        rStatistics.m_vOpenDirection = EyeVec3(0.0f, 0.0f, 1.0f);
        rStatistics.m_vSecondDirection = EyeVec3(0.0f, 0.0f, 1.0f);
        rStatistics.m_vThirdDirection = EyeVec3(0.0f, 0.0f, -1.0f);
        return;
    }
    // A total weight of zero gives the zero vector. This happens to c2 when every vertex is fully
    // open, since b2 is then 0 for all of them.
    auto Centre = [](const EyeVec3& vSum, double dWeight)
    { return dWeight > 0.0 ? vSum * float(1.0 / dWeight) : EyeVec3(); };
    const EyeVec3 c3 = Centre(vSum3, dWeight3), c6 = Centre(vSum6, dWeight6), c2 = Centre(vSum2, dWeight2);
    rStatistics.m_fMinOpenness = fMin;
    rStatistics.m_fMaxOpenness = fMax;
    rStatistics.m_fMeanOpenness = fSum / float(nCount);
    rStatistics.m_vCentre = c3;
    rStatistics.m_vOpenDirection = vDirectionSum.Normalized();
    // Points from the centre of the open vertices towards that of the most open ones; the third
    // direction points from the same centre towards the hidden vertices.
    rStatistics.m_vSecondDirection = (c6 - c3).Normalized();
    rStatistics.m_vThirdDirection = (c2 - c3).Normalized();
}
