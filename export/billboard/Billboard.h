#pragma once
// Billboards of a game export: flat cards that show pictures of the tree rendered from several sides
// (and from above). The views are fitted around the exported geometry, packed into one square image,
// rendered once per material map, outlined on the opacity picture, and added to the export as one
// object named "Billboard" under the billboard material.

#include "assets/Assets.h"
#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CExportContext;
class CTreeDocument;
class CTreeModel;
struct SExportHierarchy;
struct SExportOptions;

// One billboard view (one card of the finished export).
struct SBillboardView
{
    EyeVec3 m_vCenter;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    uint8_t m_bTopDown = 0;
    // x, y, width, height of the view's picture in the billboard image, as fractions of its side; y
    // counts from the bottom row.
    float m_vAtlasRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Outline points (u to the right, v upwards, fractions of the view rectangle) and their triangles.
    std::vector<EyeVec2> m_vOutline;
    std::vector<int32_t> m_vOutlineIndices;
    EyeVec3 m_vDirection;
    EyeVec3 m_vRight;
    EyeVec3 m_vUp;
    float m_fDepth = 0.0f;
};

// One rectangle given to a packer: its size, two values the packer does not read, a size exponent, a
// strip flag, and, once placed, x, y, width and height as fractions of the packed square.
struct SPackRect
{
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_afUser[2] = {0.0f, 0.0f};
    float m_fPower = 1.0f;
    uint8_t m_bStrip = 0;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fPackedWidth = 0.0f;
    float m_fPackedHeight = 0.0f;
};

// A node of the packing tree.
struct SPackNode
{
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    SPackNode* m_apChildren[2] = {nullptr, nullptr};
    bool m_bUsed = false;

    // Places the rectangle in the node or its subtree (splitting a free node); fSide is the side of the
    // packed square. False when it does not fit.
    static bool Insert(SPackNode* pNode, SPackRect& rRect, float fSide);
};
// The pool the packing nodes come from, in blocks of 100; emptied after each packing.
SPackNode* AllocatePackNode();
void ClearPackNodes();
// The packers' process-wide scaling base: -1 (off) except while a packer that scales sets it.
extern float g_fPackScalingBase;

// Packs the rectangles into the smallest square found (grown by 1.25 until they fit, then refined by
// 50 bisections) and writes each rectangle's normalised place and size.
void PackBillboardRects(std::vector<SPackRect>& vRects);

// The material maps a billboard renders: name, render-mode shader file and clear colour of map k.
const char* GetBillboardMapShader(int nMap);
const float* GetBillboardMapClearColor(int nMap);
// Puts the opacity map (1) first, once, whatever the list held.
void OrderBillboardMaps(std::vector<int>& vMaps);

// The most views a billboard has: the rows of the lightmap corner-weight table.
constexpr int c_nMaxBillboardViews = 12;
// The side views (and the view from above when the options ask for it), not yet fitted; at most
// c_nMaxBillboardViews in all.
void SetUpBillboardViews(const SExportOptions& sOptions, std::vector<SBillboardView>& vViews);
// The number of side views SetUpBillboardViews gives for the options (what the runtime files record).
int GetBillboardSideViewCount(const SExportOptions& sOptions);
// Fits every view around the points of the object tree; false (views emptied) when there is no
// geometry. fTopHeight places the top card between the ground (0) and the top of the tree (1).
bool FitBillboardViews(const SExportHierarchy& rRoot, float fTopHeight, std::vector<SBillboardView>& vViews);
// Packs the views' rectangles and gives each its picture rectangle in an image of nSide pixels, 5
// pixels inside its packed place.
void PlaceBillboardViews(std::vector<SBillboardView>& vViews, int nSide);

// Outline of the covered pixels of a bit mask (bit y * width + x in 32-bit words, row 0 at the bottom):
// three points on each side, shrunk towards the covered pixels, and four triangles over them. Nothing
// when no pixel is covered.
void TraceBillboardOutline(const std::vector<uint32_t>& vMask, int nWidth, int nHeight, int nPointsPerSide,
                           std::vector<EyeVec2>& vPoints, std::vector<int32_t>& vIndices);
// Whether the segment from a to b (fractions of the mask) meets a covered pixel.
bool BillboardSegmentTouches(const std::vector<uint32_t>& vMask, int nWidth, int nHeight, const EyeVec2& a,
                             const EyeVec2& b);

void ClearBillboardViews(std::vector<SBillboardView>& vViews);

// The model's switches for billboard rendering while it lives: draw flags 543 (leaves 1 and 2,
// branches 4, fronds 8, flag 16, zones and meshes 512; no overlays), billboard rendering on, the full
// level of detail, the wind at rest; the image-capture switch of the window showing the model on;
// without texture variations, the materials' colour variation off. The end puts the flags, switches,
// level choice and render mode back, sets the depth test to GL_LESS and asks for a redraw.
class CBillboardRenderScope
{
  public:
    explicit CBillboardRenderScope(CTreeModel& rModel, bool bTextureVariations = true);
    ~CBillboardRenderScope();
    CBillboardRenderScope(const CBillboardRenderScope&) = delete;
    CBillboardRenderScope& operator=(const CBillboardRenderScope&) = delete;

  private:
    CTreeModel& m_rModel;
    uint32_t m_uiDrawFlags;
    std::string m_strRenderMode;
    bool m_bBillboard;
    int32_t m_nLodPreviewMode;
    float m_fLodManualPosition;
    CTreeDocument* m_pWindow;
    bool m_bWindowRenderingImage = false;
};

// Renders the billboard images (opacity first) for the context's model and fills the material (id
// 9999, name baseName + "_Billboard_Mat", one enabled map per written image) and the views. False when
// cancelled before the start or when there is no geometry (maps and views emptied then).
bool GenerateBillboardImages(CExportContext& rContext, const std::string& strBaseName, std::vector<int>& vMaps,
                             CAssets::SMaterial& rMaterial, std::vector<SBillboardView>& vViews);

// The billboard material (id 9999) and the "Billboard" object with one card per view, appended as the
// last child of the context's root.
void AddBillboardsToExport(CExportContext& rContext, const std::string& strBaseName, const std::vector<int>& vMaps);
// The export's base name for the billboard: the file name of the path without folder and extension.
std::string BillboardBaseName(const std::string& strPath);
// The same from views already rendered: the card geometry only.
void AddBillboardCards(CExportContext& rContext, std::vector<SBillboardView>& vViews);
