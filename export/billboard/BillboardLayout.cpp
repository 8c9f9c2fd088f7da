// Billboard layout: the views and their fit around the geometry, the packing of their pictures into
// one square, the map order, and the outline of each picture's covered pixels.

#include "export/billboard/Billboard.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportHierarchy.h"
#include "export/context/ExportOptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numeric>

// Lays out flat pictures of a model. View frames are built first, then fitted to the geometry,
// then packed into one square; the order matters, as fitting reads the frames' axes and placing
// reads the fitted widths and heights. Packing searches for a small square by trial, rebuilding a
// tree of free areas for each attempt. That tree lives in a file-wide node pool, which with the
// scaling base is shared state, so one packing has to finish before another begins. The outline
// code stands apart and works from a bit mask of covered pixels.
float g_fPackScalingBase = -1.0f;

namespace
{
constexpr int c_nPackBlock = 100;
// Growing this vector moves the block pointers but not the blocks, so the child pointers held in
// nodes stay valid until ClearPackNodes.
std::vector<std::unique_ptr<SPackNode[]>> g_vPackBlocks;
// Starts at "block full" so that the first allocation creates a block instead of calling back() on
// an empty vector.
int g_nPackUsedInBlock = c_nPackBlock;

struct SBillboardMap
{
    const char* m_szShader;
    float m_afClear[4];
};
// Indexed directly by the CAssets map number, so the rows must keep that enum's order. A map added
// to the enum without a row here would get a null shader name.
const SBillboardMap c_asBillboardMaps[CAssets::eMapCount] = {
    {"_Material/____Color.fx", {0, 0, 0, 0}},
    {"_Material/____Opacity.fx", {0, 0, 0, 0}},
    {"_Material/___Normal.fx", {0.5f, 0.5f, 1, 0}},
    {"_Material/___Gloss.fx", {0.2f, 0.2f, 0.2f, 0}},
    {"_Material/___Reflectance.fx", {0, 0, 0, 0}},
    {"_Material/__Metallic.fx", {0, 0, 0, 0}},
    {"_Material/__Subsurface.fx", {0, 0, 0, 0}},
    {"Other/Billboard_Subsurface_Amount.fx", {1, 1, 1, 0}},
    {"___AO.fx", {0, 0, 0, 0}},
    {"Other/Depth.fx", {1, 1, 1, 0}},
    {"_Material/Custom.fx", {1, 1, 1, 0}},
    {"_Material/Custom2.fx", {0, 0, 0, 0}},
};

// Tries to place every rectangle in an empty square of side fSide. Positions are written into the
// rectangles as they are placed, so after a failure some hold results of the failed attempt and
// must not be read.
bool TrialPack(std::vector<SPackRect*>& vSorted, float fSide)
{
    // Frees the nodes of the previous trial; a root or child pointer kept from it dangles from
    // here on.
    ClearPackNodes();
    SPackNode* pRoot = AllocatePackNode();
    pRoot->m_fWidth = pRoot->m_fHeight = fSide;
    for (SPackRect* pRect : vSorted)
        if (!SPackNode::Insert(pRoot, *pRect, fSide))
            return false;
    return true;
}

struct SRange
{
    // The range starts inside out, so the first Grow sets both ends. If nothing is added, max
    // minus min stays negative, which is how FitBillboardViews recognises a view without geometry.
    float m_fMin = FLT_MAX;
    float m_fMax = -FLT_MAX;
    void Grow(float f)
    {
        m_fMin = std::min(m_fMin, f);
        m_fMax = std::max(m_fMax, f);
    }
};

struct SViewRanges
{
    SRange m_sRight, m_sUp, m_sDirection;
};

// Projects the vertices of an object and, recursively, of its children on the axes of each view.
// vRanges must have one entry per view. The radius is measured from the origin and kept squared,
// so plain vertices need no square root.
void GrowRanges(const SExportHierarchy& rObject, std::vector<SBillboardView>& vViews,
                std::vector<SViewRanges>& vRanges, float& rfRadiusSquared)
{
    for (const SExportVertex& v : rObject.m_vVertices)
    {
        if (v.m_eGeometryType == eExportCameraFacingLeaves)
        {
            // The card turns to face the viewer: it may reach r from its anchor to any side.
            const EyeVec3& c = v.m_vAnchor;
            const float r = v.m_vPosition.Length();
            for (size_t i = 0; i < vViews.size(); ++i)
            {
                const float fRight = c.Dot(vViews[i].m_vRight), fUp = c.Dot(vViews[i].m_vUp),
                            fDirection = c.Dot(vViews[i].m_vDirection);
                // With the anchor at 3 along the right axis and r = 2, the range grows to cover 1
                // to 5.
                vRanges[i].m_sRight.Grow(fRight - r), vRanges[i].m_sRight.Grow(fRight + r);
                vRanges[i].m_sUp.Grow(fUp - r), vRanges[i].m_sUp.Grow(fUp + r);
                vRanges[i].m_sDirection.Grow(fDirection - r), vRanges[i].m_sDirection.Grow(fDirection + r);
            }
            // By the triangle inequality no turn of the card can take it further from the origin
            // than the anchor's distance plus r.
            rfRadiusSquared = std::max(rfRadiusSquared, (r + c.Length()) * (r + c.Length()));
            continue;
        }
        const EyeVec3 p = v.m_vAnchor + v.m_vPosition;
        for (size_t i = 0; i < vViews.size(); ++i)
        {
            vRanges[i].m_sRight.Grow(p.Dot(vViews[i].m_vRight));
            vRanges[i].m_sUp.Grow(p.Dot(vViews[i].m_vUp));
            vRanges[i].m_sDirection.Grow(p.Dot(vViews[i].m_vDirection));
        }
        rfRadiusSquared = std::max(rfRadiusSquared, p.LengthSquared());
    }
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
        if (pChild != nullptr)
            GrowRanges(*pChild, vViews, vRanges, rfRadiusSquared);
}

// Reads one pixel of a mask stored row by row, 32 pixels to a word, lowest bit first, with no
// padding between rows. At width 10, pixel (3, 4) is bit 43: word 1, bit 11. Pixels outside the
// picture or past the end of the mask count as uncovered.
bool MaskBit(const std::vector<uint32_t>& vMask, int nWidth, int nHeight, int x, int y)
{
    // Must come before the casts below, which would turn a negative coordinate into a huge index.
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight)
        return false;
    const size_t uiBit = static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x);
    return uiBit / 32 < vMask.size() && ((vMask[uiBit / 32] >> (uiBit % 32)) & 1u) != 0;
}
} // namespace

// Packing ------------------------------------------------------------------------------------------------------
SPackNode* AllocatePackNode()
{
    if (g_nPackUsedInBlock >= c_nPackBlock)
    {
        g_vPackBlocks.push_back(std::make_unique<SPackNode[]>(c_nPackBlock));
        g_nPackUsedInBlock = 0;
    }
    SPackNode* pNode = &g_vPackBlocks.back()[g_nPackUsedInBlock++];
    *pNode = SPackNode();
    return pNode;
}

void ClearPackNodes()
{
    // Destroys every node handed out so far, so no SPackNode pointer may be used after this.
    g_vPackBlocks.clear();
    // Marks the block as full again, because the next allocation finds no block to take a node
    // from.
    g_nPackUsedInBlock = c_nPackBlock;
}

// Places a rectangle in the free area of pNode, splitting it until a node matches the rectangle.
// An untouched area needs at most two splits: a 4 x 3 rectangle in a 10 x 10 node first cuts off a
// 10 x 3 row, then a 4 x 3 cell from that row. On success the result is stored as fractions of
// fSide.
bool SPackNode::Insert(SPackNode* pNode, SPackRect& rRect, float fSide)
{
    if (pNode == nullptr || pNode->m_bUsed)
        return false;
    float fWidth = rRect.m_fWidth, fHeight = rRect.m_fHeight;
    if (g_fPackScalingBase > 0.0f && !rRect.m_bStrip)
    {
        const float m = std::max(fWidth, fHeight) / g_fPackScalingBase;
        if (m > 0.0f)
        {
            // The longer side becomes base * m^power, with proportions kept. With base 2, a longer
            // side of 8 and power 0.5, m is 4, the scale 2 / 4 = 0.5 and the side 4. The
            // rectangle's own size is left alone, so each recursive call arrives at the same
            // scaled size.
            const float fScale = std::pow(m, rRect.m_fPower) / m;
            fWidth *= fScale;
            fHeight *= fScale;
        }
    }
    // A strip takes the whole height of the node it lands in; its width alone decides whether it
    // fits.
    if (rRect.m_bStrip)
        fHeight = pNode->m_fHeight;
    // Also prunes: a split node too small for the rectangle is rejected without visiting its
    // children.
    if (pNode->m_fWidth < fWidth || (pNode->m_fHeight < fHeight && !rRect.m_bStrip))
        return false;
    // Children are created in pairs, so testing the first is enough. A split node holds no
    // rectangle itself; its area belongs to its children.
    if (pNode->m_apChildren[0] != nullptr)
        return Insert(pNode->m_apChildren[0], rRect, fSide) || Insert(pNode->m_apChildren[1], rRect, fSide);
    const double dLeftWidth = double(pNode->m_fWidth) - double(fWidth);
    const double dLeftHeight = double(pNode->m_fHeight) - double(fHeight);
    // The child cut to size gets exactly fWidth or fHeight, so its remainder is zero on the next
    // call; the tolerance absorbs rounding elsewhere.
    if ((rRect.m_bStrip && dLeftWidth < 1e-9) || (dLeftWidth < 1e-9 && dLeftHeight < 1e-9))
    {
        pNode->m_bUsed = true;
        rRect.m_fX = pNode->m_fX / fSide;
        rRect.m_fY = pNode->m_fY / fSide;
        rRect.m_fPackedWidth = pNode->m_fWidth / fSide;
        rRect.m_fPackedHeight = pNode->m_fHeight / fSide;
        return true;
    }
    SPackNode* pFirst = AllocatePackNode();
    SPackNode* pSecond = AllocatePackNode();
    pNode->m_apChildren[0] = pFirst;
    pNode->m_apChildren[1] = pSecond;
    // Cuts across the direction with more room left, which keeps the larger remainder in one
    // piece. In the 10 x 10 example 6 is left in width and 7 in height, so the cut runs
    // horizontally and leaves 10 x 7 free.
    if (rRect.m_bStrip || dLeftWidth > dLeftHeight)
    {
        pFirst->m_fX = pNode->m_fX, pFirst->m_fY = pNode->m_fY;
        pFirst->m_fWidth = fWidth, pFirst->m_fHeight = pNode->m_fHeight;
        pSecond->m_fX = pNode->m_fX + fWidth, pSecond->m_fY = pNode->m_fY;
        pSecond->m_fWidth = pNode->m_fWidth - fWidth, pSecond->m_fHeight = pNode->m_fHeight;
    }
    else
    {
        pFirst->m_fX = pNode->m_fX, pFirst->m_fY = pNode->m_fY;
        pFirst->m_fWidth = pNode->m_fWidth, pFirst->m_fHeight = fHeight;
        pSecond->m_fX = pNode->m_fX, pSecond->m_fY = pNode->m_fY + fHeight;
        pSecond->m_fWidth = pNode->m_fWidth, pSecond->m_fHeight = pNode->m_fHeight - fHeight;
    }
    // The first child has the rectangle's exact size in the cut direction, so this call either
    // uses it or cuts the other direction.
    return Insert(pFirst, rRect, fSide);
}

// Finds a small square that holds all rectangles and leaves their positions and sizes as fractions
// of its side. It first enlarges the side until a trial succeeds, then bisects between the last
// bounds.
void PackBillboardRects(std::vector<SPackRect>& vRects)
{
    g_fPackScalingBase = -1.0f;
    std::vector<SPackRect*> vSorted;
    float A = 0.0f;
    for (SPackRect& r : vRects)
    {
        // The pointers refer to the caller's elements: sorting leaves the caller's order untouched
        // and results land in the right entries, provided vRects is not resized meanwhile.
        vSorted.push_back(&r);
        A = std::max({A, r.m_fWidth, r.m_fHeight});
    }
    if (vSorted.empty() || !(A > 0.0f) || !std::isfinite(A))
    {
        // Nothing of any size to place: every rectangle sits at the corner with no size.
        for (SPackRect& r : vRects)
            r.m_fX = r.m_fY = r.m_fPackedWidth = r.m_fPackedHeight = 0.0f;
        return;
    }
    // Tallest first, and among equal heights the larger area, so small pieces fill the gaps left
    // by big ones. The stable sort keeps equal rectangles in input order, which makes the layout
    // repeatable.
    std::stable_sort(vSorted.begin(), vSorted.end(),
                     [](const SPackRect* a, const SPackRect* b)
                     {
                         if (a->m_fHeight != b->m_fHeight)
                             return a->m_fHeight > b->m_fHeight;
                         return a->m_fWidth * a->m_fHeight > b->m_fWidth * b->m_fHeight;
                     });
    // No square smaller than the longest side can hold that rectangle, so this is a lower bound
    // that needs no trial.
    float fLow = A;
    float fHigh = 1.25f * A;
    // With a longest side of 8 the trials run at 10, 12.5, 15.625 and so on. On exit fHigh is a
    // side that packs, and the bisection keeps that true.
    while (!TrialPack(vSorted, fHigh))
    {
        fLow = fHigh;
        fHigh *= 1.25f;
    }
    bool bPlaced = true;
    // Fifty halvings take the gap below float precision, where the middle coincides with one of
    // the bounds.
    for (int nStep = 0; nStep < 50; ++nStep)
    {
        const float fMiddle = 0.5f * (fLow + fHigh);
        bPlaced = TrialPack(vSorted, fMiddle);
        if (bPlaced)
            fHigh = fMiddle;
        else
            fLow = fMiddle;
    }
    // The last trial failed and left partial results in the rectangles. Packing again at fHigh,
    // which is known to succeed, restores a complete set.
    if (!bPlaced)
        TrialPack(vSorted, fHigh);
    g_fPackScalingBase = -1.0f;
    ClearPackNodes();
}

// Maps ----------------------------------------------------------------------------------------------------------
const char* GetBillboardMapShader(int nMap)
{
    return nMap >= 0 && nMap < CAssets::eMapCount ? c_asBillboardMaps[nMap].m_szShader : "";
}

const float* GetBillboardMapClearColor(int nMap)
{
    static const float s_afNone[4] = {0, 0, 0, 0};
    return nMap >= 0 && nMap < CAssets::eMapCount ? c_asBillboardMaps[nMap].m_afClear : s_afNone;
}

// Moves the opacity map to the front, adding it if absent; the others keep their order. Colour,
// opacity, normal becomes opacity, colour, normal.
void OrderBillboardMaps(std::vector<int>& vMaps)
{
    const auto it = std::find(vMaps.begin(), vMaps.end(), static_cast<int>(CAssets::eMapOpacity));
    if (it != vMaps.end())
        vMaps.erase(it);
    vMaps.insert(vMaps.begin(), static_cast<int>(CAssets::eMapOpacity));
}

// Views ----------------------------------------------------------------------------------------------------------
void SetUpBillboardViews(const SExportOptions& sOptions, std::vector<SBillboardView>& vViews)
{
    vViews.clear();
    // Every view takes its lightmap blend from the table of corner weights, which has twelve rows:
    // the side views are limited so that the views, the top view included, never outnumber it.
    const int nTop = sOptions.m_bTextureBillboardTopDown ? 1 : 0;
    // A count of zero or less gives no side views, and the loop is skipped, so the division by n
    // is never reached with zero.
    const int n = std::clamp(sOptions.m_nTextureBillboardCount, 0, c_nMaxBillboardViews - nTop);
    const double dPi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i)
    {
        // Views are spread evenly over a full turn. View 0 looks along -X with +Y to its right; of
        // four views, view 1 looks along -Y with -X to its right. In every view, the top one
        // included, right cross up is the reverse of the direction; a new view should keep this,
        // or its picture comes out mirrored.
        const double a = 2.0 * dPi * double(i) / double(n);
        SBillboardView v;
        v.m_vDirection = EyeVec3(float(std::cos(dPi + a)), float(std::sin(dPi + a)), 0.0f);
        v.m_vRight = EyeVec3(float(std::cos(a + 0.5 * dPi)), float(std::sin(a + 0.5 * dPi)), 0.0f);
        v.m_vUp = EyeVec3(0.0f, 0.0f, 1.0f);
        vViews.push_back(v);
    }
    if (sOptions.m_bTextureBillboardTopDown)
    {
        SBillboardView v;
        v.m_vDirection = EyeVec3(0.0f, 0.0f, -1.0f);
        v.m_vRight = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_vUp = EyeVec3(-1.0f, 0.0f, 0.0f);
        // Makes FitBillboardViews move this view's centre along its direction.
        v.m_bTopDown = 1;
        vViews.push_back(v);
    }
}

// Gives each view its size, centre and depth from the geometry's extent. If there are no views, or
// one has no geometry, the list is cleared and false returned. A width or height of exactly zero
// still counts as geometry.
bool FitBillboardViews(const SExportHierarchy& rRoot, float fTopHeight, std::vector<SBillboardView>& vViews)
{
    std::vector<SViewRanges> vRanges(vViews.size());
    // Seeding the direction range with zero makes it include the origin's plane; the other two
    // ranges cover the geometry alone.
    for (SViewRanges& r : vRanges)
        r.m_sDirection.m_fMin = r.m_sDirection.m_fMax = 0.0f;
    float fRadiusSquared = 0.0f;
    GrowRanges(rRoot, vViews, vRanges, fRadiusSquared);
    bool bEmpty = vViews.empty();
    for (size_t i = 0; i < vViews.size(); ++i)
    {
        SBillboardView& v = vViews[i];
        const SViewRanges& r = vRanges[i];
        v.m_fWidth = r.m_sRight.m_fMax - r.m_sRight.m_fMin;
        v.m_fHeight = r.m_sUp.m_fMax - r.m_sUp.m_fMin;
        // The midpoints along right and up put the centre in the plane through the origin; a side
        // view gets no offset along its direction.
        v.m_vCenter = v.m_vRight * (0.5f * (r.m_sRight.m_fMin + r.m_sRight.m_fMax)) +
                      v.m_vUp * (0.5f * (r.m_sUp.m_fMin + r.m_sUp.m_fMax));
        // The top view looks down, so its range runs from minus the highest z to minus the lowest.
        // For geometry from z = 0 to 10 that is -10 to 0; fTopHeight 0.25 gives -2.5 along the
        // direction, a centre at z = 2.5. Zero means the bottom and one the top.
        if (v.m_bTopDown)
            v.m_vCenter += v.m_vDirection * ((r.m_sDirection.m_fMin - r.m_sDirection.m_fMax) * fTopHeight +
                                             r.m_sDirection.m_fMax);
        // The diameter of the sphere around the origin that encloses the geometry, the same for
        // every view.
        v.m_fDepth = 2.0f * std::sqrt(fRadiusSquared);
        bEmpty = bEmpty || v.m_fWidth < 0.0f || v.m_fHeight < 0.0f;
    }
    if (bEmpty)
        vViews.clear();
    return !bEmpty;
}

// Expects views already fitted. Stores x, y, width and height as fractions of the square, inset by
// five pixels on each side so that neighbouring pictures stay apart. At nSide 1000 a picture at x
// = 0.5 with width 0.25 becomes 0.505 and 0.24. An nSide of zero or less leaves out the margin.
void PlaceBillboardViews(std::vector<SBillboardView>& vViews, int nSide)
{
    std::vector<SPackRect> vRects(vViews.size());
    for (size_t i = 0; i < vViews.size(); ++i)
    {
        vRects[i].m_fWidth = vViews[i].m_fWidth;
        vRects[i].m_fHeight = vViews[i].m_fHeight;
    }
    PackBillboardRects(vRects);
    const float fPixel = nSide > 0 ? 1.0f / float(nSide) : 0.0f;
    for (size_t i = 0; i < vViews.size(); ++i)
    {
        float* r = vViews[i].m_vAtlasRect;
        r[0] = vRects[i].m_fX + 5.0f * fPixel;
        r[1] = vRects[i].m_fY + 5.0f * fPixel;
        r[2] = vRects[i].m_fPackedWidth - 10.0f * fPixel;
        r[3] = vRects[i].m_fPackedHeight - 10.0f * fPixel;
    }
}

void ClearBillboardViews(std::vector<SBillboardView>& vViews)
{
    vViews.clear();
}

// Outline ---------------------------------------------------------------------------------------------------------
bool BillboardSegmentTouches(const std::vector<uint32_t>& vMask, int nWidth, int nHeight, const EyeVec2& a,
                             const EyeVec2& b)
{
    // A coordinate of 1 maps to the column or row just past the picture, which MaskBit reads as
    // uncovered. A line from 0 to 1 thus visits every pixel of its row or column despite leaving
    // out the last.
    int x0 = static_cast<int>(a.x * float(nWidth) + 0.5f), y0 = static_cast<int>(a.y * float(nHeight) + 0.5f);
    int x1 = static_cast<int>(b.x * float(nWidth) + 0.5f), y1 = static_cast<int>(b.y * float(nHeight) + 0.5f);
    const bool bSteep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (bSteep)
    {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Bresenham along the major axis, the last pixel left out.
    const int dx = x1 - x0, dy = std::abs(y1 - y0), nStep = y0 < y1 ? 1 : -1;
    int nError = dx / 2;
    int y = y0;
    // From (0, 0) to (4, 2) the walk visits (0, 0), (1, 0), (2, 1) and (3, 1).
    for (int x = x0; x < x1; ++x)
    {
        // For a steep line x and y were exchanged above, so they are exchanged back for the read.
        if (bSteep ? MaskBit(vMask, nWidth, nHeight, y, x) : MaskBit(vMask, nWidth, nHeight, x, y))
            return true;
        nError -= dy;
        if (nError < 0)
        {
            y += nStep;
            nError += dx;
        }
    }
    return false;
}

// Builds a mesh of two point columns that close in on the covered pixels from left and right,
// joined by triangles. Both outputs stay empty when the mask has no covered pixels or fewer than
// two points per side are asked for.
void TraceBillboardOutline(const std::vector<uint32_t>& vMask, int nWidth, int nHeight, int nPointsPerSide,
                           std::vector<EyeVec2>& vPoints, std::vector<int32_t>& vIndices)
{
    vPoints.clear();
    vIndices.clear();
    if (nWidth <= 0 || nHeight <= 0 || nPointsPerSide < 2)
        return;
    // One pixel of the longer side serves as the step both ways. In a 200 x 100 picture it is
    // 0.005, half a row, so rows are tested twice but none is skipped.
    const float f = 1.0f / float(std::max(nWidth, nHeight));
    const int nSteps = static_cast<int>(std::ceil(1.0f / f));
    const auto Touches = [&](const EyeVec2& a, const EyeVec2& b)
    { return BillboardSegmentTouches(vMask, nWidth, nHeight, a, b); };
    // The first line from each edge inwards that meets a covered pixel.
    float fTop = -1.0f, fBottom = 2.0f, fRight = -1.0f, fLeft = 2.0f;
    for (int i = 0; i <= nSteps && fTop < 0.0f; ++i)
        if (Touches(EyeVec2(0.0f, 1.0f - float(i) * f), EyeVec2(1.0f, 1.0f - float(i) * f)))
            fTop = 1.0f - float(i) * f;
    for (int i = 0; i <= nSteps && fBottom > 1.0f; ++i)
        if (Touches(EyeVec2(0.0f, float(i) * f), EyeVec2(1.0f, float(i) * f)))
            fBottom = float(i) * f;
    for (int i = 0; i <= nSteps && fRight < 0.0f; ++i)
        if (Touches(EyeVec2(1.0f - float(i) * f, 0.0f), EyeVec2(1.0f - float(i) * f, 1.0f)))
            fRight = 1.0f - float(i) * f;
    for (int i = 0; i <= nSteps && fLeft > 1.0f; ++i)
        if (Touches(EyeVec2(float(i) * f, 0.0f), EyeVec2(float(i) * f, 1.0f)))
            fLeft = float(i) * f;
    if (fTop < fBottom || fRight < fLeft)
        return;

    // The left points take indices 0 to n - 1 and the right ones n to 2n - 1, both from bottom to
    // top. The march and the triangles rely on this order.
    const int n = nPointsPerSide;
    for (int nSide = 0; nSide < 2; ++nSide)
        for (int k = 0; k < n; ++k)
            vPoints.emplace_back(nSide == 0 ? fLeft : fRight,
                                 fBottom + float(k) / float(n - 1) * (fTop - fBottom));
    // Each side's points march inwards while the side's segments stay clear of covered pixels. A
    // segment's walk leaves out its last pixel, so a lone column of covered pixels can slip past a
    // point of the right side: the march ends at the opposite side's line (and always inside the
    // view), so the outline keeps every covered pixel between its sides.
    for (int nSide = 0; nSide < 2; ++nSide)
    {
        const float fMove = nSide == 0 ? f : -f;
        bool bMoved = true;
        // Passes repeat until no point moves, since a blocked point may become free once its
        // neighbour has moved. Moves go inwards only and are bounded, so the loop ends.
        while (bMoved)
        {
            bMoved = false;
            for (int k = 0; k < n; ++k)
            {
                EyeVec2& p = vPoints[static_cast<size_t>(nSide * n + k)];
                const EyeVec2 vTry(p.x + fMove, p.y);
                if (vTry.x < 0.0f || vTry.x > 1.0f || (nSide == 0 ? vTry.x > fRight : vTry.x < fLeft))
                    continue;
                // The neighbour may already have moved in this pass; its current position is the
                // one that counts, as points are updated in place.
                if (k > 0 && Touches(vPoints[static_cast<size_t>(nSide * n + k - 1)], vTry))
                    continue;
                if (k + 1 < n && Touches(vTry, vPoints[static_cast<size_t>(nSide * n + k + 1)]))
                    continue;
                p = vTry;
                bMoved = true;
            }
        }
    }
    // Each pair of levels forms a quad of two triangles with the same winding, 6 * (n - 1) indices
    // in all. For n = 2 they are 0, 2, 1 and 1, 2, 3.
    for (int k = 0; k + 1 < n; ++k)
    {
        const int32_t aTriangles[6] = {k, n + k, k + 1, k + 1, n + k, n + k + 1};
        vIndices.insert(vIndices.end(), aTriangles, aTriangles + 6);
    }
}
