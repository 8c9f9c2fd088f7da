#pragma once
// Unwrapped texture layout: the batches of an export are grouped (by material, geometry type or
// generator, node, sub-material and atlas page), each group is measured, turned and sized, and the
// groups are placed either one per UDIM tile or packed into square atlas pages. The placement maps a
// batch's texture coordinate into the unwrapped texture space; the vertex writers apply it and the
// unwrapped-texture renderer draws with it.

#include "assets/Assets.h"
#include "eye/EyeMath.h"
#include "model/tree/TimelineData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CExportContext;
class CGenerator;
struct SExportBatch;
struct SPackRect;
struct SSkinVertexExtra;

// The key of one unwrap group. Its order is the order in which groups are visited, numbered and drawn.
struct SUnwrapGroupKey
{
    int32_t m_nPass = 0;
    int32_t m_nMaterial = 0;
    // The geometry type, the generator's identity, a scene object's identity, or 0.
    uint64_t m_uiClass = 0;
    // The node's (or scene object's) identity when its geometry has a region of its own, else 0.
    uint64_t m_uiInstance = 0;
    int32_t m_nSubMaterial = 0;
    int32_t m_nAtlas = 0;

    // Lexicographic over pass, material, class, sub-material, atlas and last the instance.
    bool operator<(const SUnwrapGroupKey& rOther) const;
    bool operator==(const SUnwrapGroupKey& rOther) const;
    // "material_class_instance_submaterial_atlas" ("%d_%x_%x_%d_%d", identities as the hexadecimal of
    // their low 32 bits); names the user's adjustments of the group. The pass is not part of it.
    std::string GetText() const;
};

// One unwrap group. The fields up to m_vSize are laid out like SPackRect, so the packers take a group
// as a rectangle (ToPackRect / FromPackRect copy between the two).
struct SUnwrapGroup
{
    // Size of the group's rectangle: relative while laying out, pixels of a UDIM tile, packing size in
    // the atlas and lightmap packers.
    EyeVec2 m_vLayoutSize = EyeVec2(1.0f, 1.0f);
    // Lightmap pass only: the relative size before packing.
    EyeVec2 m_vRelativeSize = EyeVec2(0.0f, 0.0f);
    // Exponent of the atlas packer's size equalisation.
    float m_fPackPower = 1.0f;
    // A vertical strip across the whole height of its page (the texture wraps in V).
    uint8_t m_bFullHeight = 0;
    // Lower-left corner and size of the group's rectangle in its page, fractions of the page.
    EyeVec2 m_vPosition = EyeVec2(0.0f, 0.0f);
    EyeVec2 m_vSize = EyeVec2(0.0f, 0.0f);
    // The user's adjustment: offset added after placement, scale and rotation (radians) about the
    // rectangle's centre, and a flag kept with them.
    EyeVec2 m_vAdjustOffset = EyeVec2(0.0f, 0.0f);
    EyeVec2 m_vAdjustScale = EyeVec2(1.0f, 1.0f);
    float m_fAdjustAngle = 0.0f;
    uint8_t m_bAdjustFlag = 0;
    // The group's batches (not owned).
    std::vector<SExportBatch*> m_vBatches;
    // Bounds of the group's texture coordinates in its turned frame.
    EyeVec2 m_vMin = EyeVec2(3.402823466e+38f, 3.402823466e+38f);
    EyeVec2 m_vMax = EyeVec2(-3.402823466e+38f, -3.402823466e+38f);
    float m_fLightmapScalar = 1.0f;
    // Scale of the group's control row.
    float m_fScale = 1.0f;
    float m_fArea = 0.0f;
    // Turn of the texture coordinates (radians) that gives the smallest bounds.
    float m_fAngle = 0.0f;
    // 1001 and up in UDIM layouts; 0 in atlas layouts.
    int32_t m_nUdimTile = 0;
    // The group holds one node's geometry only.
    uint8_t m_bUnwrapped = 0;
    // No sub-material and a material without an opacity map.
    uint8_t m_bOpaque = 0;
};

using TUnwrapGroups = std::map<SUnwrapGroupKey, SUnwrapGroup>;
// The user's manual atlas adjustments, keyed by the unwrap group's key text.
using TAtlasAdjustments = std::map<std::string, SAtlasAdjustment>;

// The user's unwrap choices of a mesh export (the unwrapped-mesh dialog fills them; the defaults are
// the dialog's command-line defaults): layout, size, how far sizes follow the textures rather than the
// surface area (0..1), the control mode (0 geometry type, 1 material, 2 generator) and per control row
// whether its geometry is unwrapped per node and its scale.
struct SUnwrapSettings
{
    bool m_bAtlas = true;
    int32_t m_nSize = 2048;
    float m_fFavor = 0.25f;
    int32_t m_nControlMode = 0;
    std::vector<uint8_t> m_vRowUnwrapped;
    std::vector<float> m_vRowScale;
    std::map<const CGenerator*, int32_t> m_mapGeneratorRows;

    // A row outside the table reads as "Stacked" with scale 1.0.
    bool IsRowUnwrapped(int nRow) const;
    float GetRowScale(int nRow) const;
    // The generator's row; 0 for a generator without one.
    int GetGeneratorRow(const CGenerator* pGenerator) const;
};

// Fills the settings from the unwrapped-mesh dialog. Set by the dialog's code when it registers; while
// none is set an export uses the defaults of SUnwrapSettings.
using TUnwrapSettingsReader = void (*)(SUnwrapSettings& rSettings);
extern TUnwrapSettingsReader g_pfnReadUnwrapSettings;

// Renders one atlas page (bAtlas, at vImageSize pixels) or every UDIM tile of a page into files named
// from strPath, as the unwrapped-texture renderer registers it; null while no renderer is built in.
using TUnwrapRenderer = void (*)(CExportContext& rContext, bool bAtlas, const EyeVec2& vImageSize,
                                 const std::string& strPath, int nPage, bool bDisplacement);
extern TUnwrapRenderer g_pfnRenderUnwrappedTextures;

// The key of the batch's group. With bInsert the group is found or made, takes the control row's scale
// and the per-node flag, and the batch is appended to it. bPlain (callers pass m_bGame) leaves the
// user's unwrap settings out.
void ComputeUnwrappedUVs(CExportContext& rContext, SUnwrapGroupKey& rKey, SExportBatch& rBatch, bool bInsert,
                         bool bPlain, int nPass);

// Copies the adjustment of every group whose key text has an entry over the group's adjustment fields
// (X, Y the offset, ScaleX, ScaleY the scale, Rotation the angle).
void ApplyUnwrapAdjustments(TUnwrapGroups& rGroups, const TAtlasAdjustments& rAdjustments);

// ExportUnwrappedTextures and the packer functions (PackUnwrapAtlas to FromPackRect) use the export
// framework (progress, questions) and the billboard packing nodes, so they are defined in the export
// folder (export/UnwrapLayoutRun.cpp, export/UnwrapLayoutPacking.cpp); nothing in the context folder
// calls them.

// Lays the groups of the context's batches out (with vOthers, the batches of all those contexts
// together in this context's map) and, unless bLayoutOnly, renders the unwrapped textures. False when
// cancelled or refused (tiles above the largest side a tile may have).
bool ExportUnwrappedTextures(CExportContext& rContext, const std::string& strPath,
                             const std::vector<CExportContext*>* pOthers, bool bDisplacement,
                             bool bLayoutOnly, TAtlasAdjustments* pAdjustments);

// The run's own folder for its rendered unwrap textures (made on first use, kept in the context's
// temporary files and removed with them), so that two exports at once never share a file; empty, with
// a message, when it cannot be made.
std::string UnwrapImageFolder(CExportContext& rContext);

// The material step after rendering: in mesh exports every map of every material refers to its
// unwrapped texture (a map whose atlas page was not written, being uniform, is switched off); in game exports
// with an atlas the materials drawn into a page are replaced by the page's material (id 10 page + 23456, or +
// 12345 for the one-sided kind when merged materials are split) and m_mapMaterialRemap sends their ids there.
// vContexts are the run's contexts.
void ApplyUnwrappedMaterials(CExportContext& rContext, const std::string& strPath,
                             const std::vector<CExportContext*>& vContexts);
// The unwrapped texture a material refers to for map nMap: the base name, the material's atlas page,
// "_" and the map's name for maps above 0, in UDIM layouts "." and the tile ("<UDIM>" for tile -1),
// and ".tif". Empty while no unwrapped textures are made.
std::string GetUnwrappedTextureFileName(const CExportContext& rContext, const CAssets::SMaterial& rMaterial,
                                        int nMap, int nTile);

// The unwrapped coordinate of (u, v) of a batch in the group; fSideOffset is the u offset kept in the
// vertex's side record (UnwrapSideOffset; subtracted for per-node branch groups).
EyeVec2 MapUnwrappedUV(const SUnwrapGroup& rGroup, const SExportBatch& rBatch, const EyeVec2& vTexCoord,
                       float fSideOffset);
// The u offset of a vertex's texture ring that per-node branch groups take off u: the first u of its
// ring, kept in the side record.
float UnwrapSideOffset(const SSkinVertexExtra& rExtra);
// Whether the group takes the side record's u offset off the coordinates of the batch.
bool UsesUnwrapSideOffset(const SUnwrapGroup& rGroup, const SExportBatch& rBatch);
// The same for a coordinate already offset and turned into the group's frame (steps from the bounds on).
EyeVec2 PlaceUnwrappedUV(const SUnwrapGroup& rGroup, float x, float y);

// The group of a batch when the export unwraps its textures (its key computed as the vertex writers
// do: no insert, plain = m_bGame, pass 0); null when it has none or the export does not unwrap.
const SUnwrapGroup* FindUnwrapGroup(CExportContext& rContext, const SExportBatch& rBatch);
// The placement of a leaf mesh's texture coordinate (prototypes of leaf references): the batch's offset
// added, turned, normalised into the bounds and put into the tile or the cell; the user's adjustments
// are not applied (one prototype serves every reference).
EyeVec2 MapLeafMeshUnwrappedUV(const SUnwrapGroup& rGroup, const SExportBatch& rBatch,
                               const EyeVec2& vTexCoord);

// Packs the groups of page nPage into one square page; writes m_vPosition, m_vSize, m_fPackPower and,
// in game exports, the quantised m_vLayoutSize. The page size is always (1, 1).
void PackUnwrapAtlas(CExportContext& rContext, EyeVec2& rPageSize, int nPage);

// The rectangle order of the unwrap and lightmap packers: strips first (the wider, then the taller,
// then the larger area first), then the other rectangles (the taller, then the larger area first).
bool PackRectBefore(const SPackRect& a, const SPackRect& b);
bool PackRectBefore(const SUnwrapGroup& a, const SUnwrapGroup& b);
// Copies between a group's first fields and a packer rectangle.
void ToPackRect(const SUnwrapGroup& rGroup, SPackRect& rRect);
void FromPackRect(const SPackRect& rRect, SUnwrapGroup& rGroup);

// The largest side a UDIM tile may have: tiles are drawn inside one framebuffer of this side.
constexpr int c_nMaxUdimTileSide = 8192;
// The number of UDIM tiles from which the user is asked before they are rendered.
constexpr int c_nUdimQuestionTiles = 9999;
