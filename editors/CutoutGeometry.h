#pragma once
// The geometry of the cut-out mesh editor, free of widgets and OpenGL: the bit grids of a texture's
// opaque texels and of the painted mask, the straightening band that maps a curved strip of the
// texture onto the unit square, the outline generation from the opacity, the mesh build (mirroring,
// triangulation, trimming, snapping, tessellation, welding) and the writing of a built cut-out into a
// mesh level. Coordinates are those of the straightened unit square unless said otherwise.

#include "eye/EyeMath.h"

#include <cstdint>
#include <vector>

struct SMeshData;

// A grid of bits over the unit square, row-major with row 0 at v = 0: bit (column c, row r) is bit
// r * width + c counted from the lowest bit of word 0. The alpha grid sets opaque texels; the mask
// sets the cells that are kept.
struct SCutoutBitGrid
{
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint32_t> m_vWords;

    // Every bit set (bFill) or clear.
    void Resize(int32_t nWidth, int32_t nHeight, bool bFill = false);
    void Clear() { Resize(0, 0); }
    bool IsEmpty() const { return m_nWidth <= 0 || m_nHeight <= 0; }
    // False outside the grid.
    bool Get(int32_t nColumn, int32_t nRow) const;
    void Set(int32_t nColumn, int32_t nRow, bool bValue);
    // Whether any bit is set / clear.
    bool AnySet() const;
    bool AnyClear() const;
};

// Whether the segment between two points of the unit square meets a set cell of the grid (a
// Bresenham walk over the cells from the end with the smaller major coordinate, that end's cell
// included and the other's not; cells outside the grid are skipped).
bool SegmentHitsOpaque(const EyeVec3& a, const EyeVec3& b, const SCutoutBitGrid& rGrid);

// Merges points that agree within 1e-6 in every coordinate, renumbers the indices and keeps only the
// points the indices use, in the order of their first use.
void WeldVertices(std::vector<EyeVec3>& vPoints, std::vector<uint32_t>& vIndices);

// The straightening band: five handles in the texture square (base, the centre line's points at
// parameters 1/4 and 3/4, top, and the width handle whose distance from the base is the half width)
// and the centre line and both edges sampled by arc length, 32 points each.
class CStraightenBand
{
  public:
    static constexpr int c_nSamples = 32;
    enum EHandle : int
    {
        eBase,
        eFirst,
        eSecond,
        eTop,
        eWidth,
        eHandleCount
    };

    // The whole texture.
    CStraightenBand();
    void Reset();
    // The ten floats (x, y of each handle) a mesh level stores, and back (z 0).
    void GetHandles(float afOut[10]) const;
    void SetHandles(const float afIn[10]);

    // Rebuilds the polylines and the straightened aspect from the handles, measuring in a space whose x
    // is stretched by the material aspect, and puts the width handle back on the perpendicular at the
    // base. A centre line of no length keeps the previous polylines and aspect.
    void Update(float fMaterialAspect);
    // The texture point of a point of the straightened square (v in [0, 1]; u may leave [0, 1]).
    EyeVec3 Map(const EyeVec3& vPoint) const;
    // Whether the band is the whole texture.
    bool IsIdentity() const;
    // A straight spine from base to top with the curve points at its quarters, the width kept.
    void MakeLinear(float fMaterialAspect);
    // Width over height of the straightened texture.
    float GetAspect() const { return m_fAspect; }

    // The cubic through Q0 and Q3 that passes Q1 at t = 1/4 and Q2 at t = 3/4, resampled at 32 points
    // evenly spaced along its 100-sample chord length; its length into pfLength when given.
    static void SampleBezierByArcLength(const EyeVec3 avQ[4], EyeVec3 avOut[c_nSamples], float* pfLength);

    // The triangles (three indices each, by the position of their first index) whose linear texture
    // mapping strays from the band's curved one: level 0 none, 3 all, 1 and 2 by the anchor and edge
    // tolerances of "Low" and "High". The flagged triangles' indices go into pOut in ascending order.
    bool FindTrianglesNeedingPoints(int nLevel, const std::vector<EyeVec3>& vVertices,
                                    const std::vector<uint32_t>& vIndices,
                                    const std::vector<EyeVec3>& vAnchors, std::vector<uint32_t>* pOut) const;

    EyeVec3 m_avHandles[eHandleCount];
    EyeVec3 m_avCentre[c_nSamples];
    EyeVec3 m_avRight[c_nSamples];
    EyeVec3 m_avLeft[c_nSamples];

  private:
    float m_fAspect = 1.0f;
};

// A texture's opacity as the editor reads it: adjusted values 0 to 1, row-major, row 0 at v = 0.
struct SCutoutOpacity
{
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<float> m_vValues;
    bool IsEmpty() const { return m_nWidth <= 0 || m_nHeight <= 0; }
    // Bilinear, clamped to the texture's edge.
    float Sample(float fU, float fV) const;
};

// The opacity map's adjustments (the 16 values of CAssets::SMaterialMap::GetShaderAdjustments) applied
// to one opacity value, as the texture preview shows it.
float AdjustOpacity(float fValue, const float afAdjustments[16]);
// The same adjustments applied to a colour (red, green, blue in [0, 1]), as the preview shader applies a
// map's block to its texel.
void AdjustColor(const float afIn[3], const float afAdjustments[16], float afOut[3]);

// The alpha grid of the straightened texture: nHeight rows, trunc(nHeight x the band's aspect)
// columns, a bit set where the opacity at the texel's centre is above 10 / 255. With pMask, masked
// cells count as clear. Empty without opacity.
void BuildAlphaGrid(const SCutoutOpacity& rOpacity, const CStraightenBand& rBand, int32_t nHeight,
                    const SCutoutBitGrid* pMask, SCutoutBitGrid& rOut);

// The number of outline points the generation slider (0 to 10000) asks for: 4 to 20.
int CutoutPointCount(int nSlider);

// Outline generation from a coarse grid (height 128, mask applied), a fine grid (height 512, mask
// applied) and the trimming grid (height 512, no mask; used by the adaptive method). Returns false,
// changing nothing, when the coarse grid is empty. Sets rbPivot and rvPivot when an opaque cell was seen
// in the lowest rows.
bool GenerateCutoutOutline(bool bAdaptive, bool bCentre, int nCount, const SCutoutBitGrid& rCoarse,
                           const SCutoutBitGrid& rFine, const SCutoutBitGrid& rTrim, bool& rbPivot,
                           EyeVec3& rvPivot, std::vector<EyeVec3>& vOutline);

// What a mesh build reads.
struct SCutoutBuildInput
{
    // The outline points without the pivot.
    std::vector<EyeVec3> m_vPoints;
    bool m_bMirror = false;
    // Kept cells (n x n); an empty grid keeps everything.
    SCutoutBitGrid m_cMask;
    // Opaque texels; an empty grid trims nothing.
    const SCutoutBitGrid* m_pAlpha = nullptr;
    int m_nSnapSlider = 0;
    int m_nTessellationSlider = 0;
    bool m_bGridTessellation = false;
    // The straightened aspect (width over height).
    float m_fAspect = 1.0f;
};

// What a mesh build gives: the final mesh and the two it shows (the tessellated one is empty without
// tessellation).
struct SCutoutBuildResult
{
    std::vector<EyeVec3> m_vPoints;
    std::vector<uint32_t> m_vIndices;
    std::vector<EyeVec3> m_vTriangulatedPoints;
    std::vector<uint32_t> m_vTriangulatedIndices;
    std::vector<EyeVec3> m_vTessellatedPoints;
    std::vector<uint32_t> m_vTessellatedIndices;
};

void BuildCutoutMesh(const SCutoutBuildInput& rInput, SCutoutBuildResult& rResult);

// The editable state of a cut-out that a mesh level stores.
struct SCutoutEdit
{
    EyeVec3 m_vPivot{0.5f, 0.25f, 0.0f};
    std::vector<EyeVec3> m_vPoints;
    // Kept cells, n x n.
    SCutoutBitGrid m_cMask;
    // n x n colours, bytes R, G, B, A.
    std::vector<uint32_t> m_vColors;
    // Pairs: anchor point, direction point.
    std::vector<EyeVec3> m_vAnchors;
    std::vector<int32_t> m_vAnchorIds;
    std::vector<int32_t> m_vAnchorSides;
    CStraightenBand m_cBand;
};

// Reads the cut-out fields of a level into the edit state (the band's handles only; Update follows).
void ReadCutoutEdit(const SMeshData& rLevel, SCutoutEdit& rEdit);

// Stores the edit and the built mesh (vP, vT) into the level: the cut-out fields, then vertices with
// texture coordinates through the band and colours from the colour grid, the back copy when
// double-sided, tangent frames, anchor records, boxes and the scale that makes the radius 1.
void StoreCutoutLevel(const SCutoutEdit& rEdit, const std::vector<EyeVec3>& vP,
                      const std::vector<uint32_t>& vT, bool bTwoSided, float fTessellation,
                      float fSnapTolerance, SMeshData& rLevel);
