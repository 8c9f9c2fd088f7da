#pragma once
// The tree's occlusion volume: the model's depth is rendered from 64 directions into one offscreen
// image, and every cell of a coarse grid over the tree's bounds learns how many of the views that have
// geometry over it can see it (its openness) and from where (its open direction). The main volume
// shades the vertices (CTreeModel::ComputeVertexAmbientOcclusion); a low-resolution volume of its own
// serves the level-of-detail ranking (ComputeOcclusionStatistics).
//
// The steps after the rendering work on plain arrays and are free functions, so that they can be run
// and checked without OpenGL.

#include "eye/EyeMath.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <cstdint>
#include <vector>

// One of the 64 views: an orthographic camera on a sphere (or rings) around the tree looking at its
// centre. Matrices are column-major, as OpenGL loads them.
struct SOcclusionView
{
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    EyeVec3 m_vEye;
    EyeVec3 m_vForward;
    float m_afModelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_afProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_afProjectionModelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// What a quality level (0 to 4) renders and builds: framebuffer side, tile side (8 x 8 tiles), grid
// cells per axis and smoothing passes. Quality 0 is the level-of-detail volume.
struct SOcclusionQuality
{
    int32_t m_nFramebufferSide = 512;
    int32_t m_nTileSide = 64;
    int32_t m_nGridSize = 32;
    int32_t m_nSmoothingPasses = 1;
};
SOcclusionQuality GetOcclusionQuality(int32_t nQuality);

// The tree's box widened by one cell (its extent / N) on every side; an empty or inverted box counts
// as a point at the origin. False when the widened box has no extent.
bool GetOcclusionBox(const EyeBounds& cTree, int32_t N, EyeVec3& rvMin, EyeVec3& rvExtent);

// The 64 views over the widened box: a golden-angle spiral over the upper half sphere for qualities 1
// to 4, three rings for quality 0.
std::vector<SOcclusionView> MakeOcclusionViews(int32_t nQuality, const EyeVec3& vMin, const EyeVec3& vExtent);

// Window depth to the views' linear depth, tile by tile (1, the background, stays 1).
void ConvertOcclusionDepth(std::vector<float>& vDepth, const std::vector<SOcclusionView>& vViews,
                           int32_t nFramebufferSide, int32_t nTileSide);
// Every background pixel (above 0.999) takes the nearest depth of its 3 x 3 neighbourhood, twice.
void WidenOcclusionSilhouettes(std::vector<float>& vDepth, int32_t nFramebufferSide);
// The N³ cells from the converted depth image.
void FillOcclusionVolume(std::vector<SOcclusionCell>& vVolume, int32_t N, const EyeVec3& vMin,
                         const EyeVec3& vExtent, const std::vector<SOcclusionView>& vViews,
                         const std::vector<float>& vDepth, int32_t nFramebufferSide, int32_t nTileSide);
// Weighted 3 x 3 x 3 means of openness and direction, nPasses times.
void SmoothOcclusionVolume(std::vector<SOcclusionCell>& vVolume, int32_t N, int32_t nPasses);

class CAmbientOcclusion : public CModelOcclusion
{
  public:
    explicit CAmbientOcclusion(CTreeModel* pModel);

    // Renders the views and builds the main volume of the model (qualities 1 to 4) or the
    // level-of-detail volume (quality 0). Makes the application's context current itself; without an
    // OpenGL context it reports that and leaves the volume empty.
    void BuildOcclusionVolume(int nQuality) override;
    // Openness and open directions of the skins' vertices in the level-of-detail volume, over the box
    // that volume was built on. Before that volume exists every vertex counts as fully open.
    void ComputeOcclusionStatistics(SOcclusionStatistics& rStatistics,
                                    const std::vector<CSkin*>& vSkins) override;

    // The level-of-detail volume and the box it covers (widened).
    int32_t m_nLodOcclusionGridSize = 0;
    std::vector<SOcclusionCell> m_vLodOcclusionVolume;
    EyeVec3 m_vLodMin;
    EyeVec3 m_vLodExtent;

  private:
    // Draws the model (and the geometry forces that occlude) for each view into its tile and reads the
    // whole depth image back; false without a context.
    bool RenderDepth(const SOcclusionQuality& sQuality, const std::vector<SOcclusionView>& vViews,
                     bool bLodPass, std::vector<float>& vDepth);

    CTreeModel* m_pModel;
};
