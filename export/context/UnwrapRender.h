#pragma once
// Rendering the materials of the unwrap groups into the unwrapped texture space: one image per
// material map and atlas page, or per map and UDIM tile, drawn with the texture-preview program and
// the geometry's own texture coordinates as positions; uncovered texels are filled from the nearest
// covered one. Then the export's materials are pointed at the new files.

#include "assets/Assets.h"
#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CExportContext;
class QImage;

// The export driver's progress report and cancel question, which sit above this layer: the driver
// fills them when the library loads. Null entries report nothing and never cancel.
struct SUnwrapProgressHooks
{
    void (*m_pfnSetProgress)(const char* szMessage, float fFraction) = nullptr;
    bool (*m_pfnCheckCancel)() = nullptr;
};
extern SUnwrapProgressHooks g_sUnwrapProgressHooks;

// Set by the branch-mesh node while it bakes its stitches (and only then): the renderer prints each map
// name and "Streaking maps...".
extern bool g_bReportStitchBake;

// Renders one atlas page (bAtlas, vImageSize pixels) or every UDIM tile of page nPage and writes the
// TIFF files into the temporary folder, named from the file stem of strPath. Runs on the GUI thread
// with the shared OpenGL context; does nothing (with a warning) without one.
void RenderUnwrappedTextures(CExportContext& rContext, bool bAtlas, const EyeVec2& vImageSize,
                             const std::string& strPath, int nPage, bool bDisplacement);

// The branch-mesh "Save Image" bake (m_bBakeSingleNode and m_bBakeBranchMesh set): every batch gets
// a group of its own on one page, the first batch's drawn first, each spanning the whole image, and
// the maps (with the displacement image) are written at m_vBakeImageSize next to strPath, in the
// options' texture format.
void RenderBranchMeshBakeTextures(CExportContext& rContext, const std::string& strPath);

// Binds the textures of the material (a missing id gets a default entry; ids of 0 or less draw with
// the built-in "Default" material) for pass nPass and fills the texture-preview program's inputs;
// records the material and its variants in m_mapUnwrapMaterials.
void SetupUnwrapMaterialPass(CExportContext& rContext, int32_t nMaterial, int nPass, int nCombined,
                             bool bSecondPart, bool bDisplacement, bool bDisplacementPass);

// Every pixel of the 32-bit image takes the colour of its nearest covered pixel (the table of
// ComputeNearestCoveredPixels over a coverage image of the same size).
void FillFromNearestCoveredPixels(QImage& rImage, const std::vector<int32_t>& vNearest);

// A page image the renderer left out as one plain colour (IsDroppableUniformColor): its colour, so
// that materials take the colour instead of naming a file that was never written. False for a file
// that exists or was not left out.
bool FindDroppedUnwrapColor(const std::string& strFile, EyeVec3& rColor);

// The map name of pass n (0 .. 11 the material maps, 12 "VertexDisplacement").
const char* GetUnwrapPassMapName(int nPass);
// Whether a page image that is one colour throughout may be left out: "Opacity" never; maps with a
// neutral value when within 3 of it in every channel, the others within 3 of black or of white.
bool IsDroppableUniformColor(int nPass, uint32_t uiRgb);
