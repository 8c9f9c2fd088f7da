#pragma once
// The GPU geometry of a generator: per level-of-detail row, buckets of batches keyed by geometry kind
// and material, the statistics record the batches are counted into, and the drawing services the
// generator draws its batches through. Those services (shader programs per geometry kind, draw
// material, the shared draw state of the display) belong to the display system and the tree model's
// render records, which sit above the model: they register their implementations in
// g_sBatchDrawServices; until they do, the defaults draw with the fixed-function pipeline.

#include "eye/EyeMath.h"
#include "model/geometry/GpuBatch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CTreeModel;

// Geometry kinds the generator treats specially (the node kinds choose the numbers they add).
enum EGeometryKind : int32_t
{
    eGeometryBranch = 0,
    eGeometryBlendedBranch = 1,
    eGeometryEditOnly = 2,
    eGeometrySubdivisionBranch = 3,
    eGeometryCap = 4,
    eGeometrySubdivisionCap = 5,
    eGeometryFrond = 6,
    eGeometryZone = 15,
    eGeometryOverlayLines = 16,
    eGeometryDarkOverlay = 17,
    eGeometryProxy = 18,
    eGeometryBlendedSecond = 21,
    eGeometryKindCount = 22
};

// Draw passes of DrawGeometryBatches (the tree model's codes).
enum EBatchPass : int32_t
{
    eBatchPassRender = 0,
    eBatchPassSelectionFill = 1,
    eBatchPassHighlightFill = 2,
    eBatchPassPick = 3,
    eBatchPassDepth = 4,
    eBatchPassWireframe = 7,
    eBatchPassSelectionOutline = 8,
    eBatchPassHighlightOutline = 9,
    eBatchPassCurrentNode = 10
};

// The shader program slots of a geometry kind's render record.
enum EBatchProgram : int32_t
{
    eBatchProgramRender = 0,
    eBatchProgramDepth = 1,
    eBatchProgramSolid = 2
};

// Positions of the index lists in CGpuBatch::m_aHighlightLists.
enum EBatchList : int32_t
{
    eBatchListSelection = 0,
    eBatchListHighlight = 1,
    eBatchListCurrentNode = 2
};

// A batch's place in a bucket: ordered by kind (signed), then by material id (unsigned).
struct SGeometryBatchKey
{
    int32_t m_nKind = 0;
    // Material id of the asset library, 0 = none.
    uint32_t m_uiMaterial = 0;

    friend bool operator<(const SGeometryBatchKey& a, const SGeometryBatchKey& b)
    {
        if (a.m_nKind != b.m_nKind)
            return a.m_nKind < b.m_nKind;
        return a.m_uiMaterial < b.m_uiMaterial;
    }
};

using TGeometryBatchBucket = std::map<SGeometryBatchKey, std::unique_ptr<CGpuBatch>>;
// One row per level of detail; a rebuilt row holds exactly one bucket.
using TGeometryBatchRow = std::vector<TGeometryBatchBucket>;
using TGeometryBatchTable = std::vector<TGeometryBatchRow>;

// The counts of a set of generators: per geometry kind a primitive count and primitive type, and the
// proxies, bones, cages and bounds of what was counted. A default record is in the reset state.
struct SGeometryStatistics
{
    int32_t m_anPrimitives[eGeometryKindCount] = {};
    // The OpenGL primitive of each kind (4 triangles, 7 quads).
    int32_t m_anPrimitiveModes[eGeometryKindCount] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                                      4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    int32_t m_nProxies = 0;
    int32_t m_nBones = 0;
    float m_fCages = 0.0f;
    EyeBounds m_cBounds;
};

// The four statistics blocks a batched-leaf generator hands to its batched node
// (CNode::CollectBatchedLeafGeometry receives the address of this record).
struct SBatchedLeafStatistics
{
    SGeometryStatistics* m_pModel = nullptr;
    SGeometryStatistics* m_pSelection = nullptr;
    void* m_pThird = nullptr;
    void* m_pFourth = nullptr;
};

// What drawing the batches needs from the display system and the tree model's render records.
// Every entry may be left null; the default noted beside it then applies.
struct SBatchDrawServices
{
    // Binds the program of a kind's render record (EBatchProgram); default: no program (fixed
    // function), answering false.
    bool (*m_pfnBindKindProgram)(CTreeModel* pModel, int32_t nKind, int32_t eProgram) = nullptr;
    // The draw layer of a kind's render record; default 0.
    int32_t (*m_pfnGetKindDrawLayer)(CTreeModel* pModel, int32_t nKind) = nullptr;
    // The kind's visibility mask meets the model's draw flags; default true.
    bool (*m_pfnIsKindVisible)(CTreeModel* pModel, int32_t nKind) = nullptr;
    // The model hides the overlay kinds 16 and 17; default false.
    bool (*m_pfnHidesOverlayGeometry)(CTreeModel* pModel) = nullptr;
    // The model's presentation flag that suppresses overlay geometry while drawing; default false.
    bool (*m_pfnSuppressesOverlays)(CTreeModel* pModel) = nullptr;
    // The vertex-colour switch handed to CGpuBatch::AppendSkin; default false.
    bool (*m_pfnUsesVertexColors)(CTreeModel* pModel) = nullptr;
    // Sets up the shader parameters of a material for the next draw (CTreeModel::SetDrawMaterial);
    // default nothing.
    void (*m_pfnSetDrawMaterial)(CTreeModel* pModel, uint32_t uiMaterial, int32_t nKind) = nullptr;
    // Neutral material parameters for edit-only geometry (CAssets::SetDefaultMaterialParameters);
    // default nothing.
    void (*m_pfnSetDefaultMaterialParameters)(CTreeModel* pModel) = nullptr;
    // The display's current material value, kept and restored around a draw; default a value of
    // the services' own.
    int32_t (*m_pfnGetMaterialValue)() = nullptr;
    void (*m_pfnSetMaterialValue)(int32_t nValue) = nullptr;
    // The display's draw colour (RGBA); default glColor4fv.
    void (*m_pfnSetDrawColor)(const float afColor[4]) = nullptr;
    // The pick colour of the pick pass (RGBA from the pick index bytes); the other pick-pass shader
    // constants are reset with it. Default glColor4fv.
    void (*m_pfnSetPickColor)(const float afColor[4]) = nullptr;
    // The display's pick-through state; default nothing.
    void (*m_pfnSetPickThrough)(bool bPickThrough) = nullptr;
    // The display uses alpha-to-coverage; default false.
    bool (*m_pfnUsesAlphaToCoverage)() = nullptr;
    // The "preferences/SelectionStyle" setting; default 0.
    int32_t (*m_pfnGetSelectionStyle)() = nullptr;
};

extern SBatchDrawServices g_sBatchDrawServices;
