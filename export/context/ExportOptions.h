#pragma once
// SExportOptions: every choice of one export run. The option dialogs, option files and the command
// line fill it; the export context copies it at construction and every pass reads that copy.

#include <string>

struct SExportOptions
{
    // The defaults of a new record.
    SExportOptions() = default;

    bool m_bGame = false;
    // Level of detail being collected; written while the nodes add their batches.
    int m_nCurrentLod = 0;
    bool m_bSelectedOnly = false;
    bool m_bInclude3dGeometry = true;
    bool m_bIncludeBones = false;
    bool m_bIncludeBranchSpines = false;
    bool m_bIncludeLeafReferences = false;
    bool m_bIncludeLightmapUVs = true;
    // Blend geometry: 0 exclude, 1 include in the same object, 2 separate objects ("_Blend").
    int m_nVertexBlends = 1;
    // 0 highest only, 1 all levels, 2 levels and billboard, 3 billboard only.
    int m_eLodMode = 0;
    bool m_bIgnoreSmoothLod = false;
    // 0 generator hierarchy, 1 material, 2 geometry type, 3 engine layout.
    int m_eGrouping = 0;
    int m_nGroupHierarchyLevel = 2;
    bool m_bTransformSwapYZ = false;
    bool m_bTransformFlipX = false;
    bool m_bTransformFlipY = false;
    bool m_bTransformFlipZ = false;
    // Uniform scale; the context multiplies the unit factor into its copy.
    float m_fTransformScale = 1.0f;
    std::string m_strTextureSaveFormat = "PNG";
    int m_nTextureMaxSize = -1;
    int m_nTextureAtlasSize = 2048;
    int m_nTextureBillboardSize = 2048;
    int m_nTextureBillboardCount = 8;
    bool m_bTextureBillboardTopDown = true;
    float m_fBillboardTopDownHeight = 0.5f;
    bool m_bTextureUnwrapUVs = false;
    bool m_bAtlasNonWrapping = false;
    bool m_bAtlas = false;
    bool m_bTextureUnwrapSplitMergedMaterials = false;
    bool m_bTextureUnwrapAllowVWrapping = false;
    bool m_bTextureUnwrapAllowSeparateAtlases = true;
    bool m_bTextureFlipV = false;
    bool m_bTextureFlipOpacity = false;
    bool m_bTextureFlipNormalG = false;
    bool m_bTextureVariations = true;
    bool m_bTextureSkipWriting = false;
    bool m_bBonesSmooth = true;
    std::string m_strTexturePacking;
    bool m_bAnimationGrowth = false;
    bool m_bAnimationWind = false;
    bool m_bAnimationWindLoop = false;
    bool m_bAnimationWindGusting = true;
    bool m_bAnimationVelocities = false;
    // 0 the current strength, 1 a custom strength, 2 the timeline's wind.
    int m_nAnimationWindStrengthFrom = 0;
    float m_fAnimationWindStrength = 0.0f;
    float m_fAnimationLength = 0.0f;
    float m_fAnimationFPS = 0.0f;
    bool m_bWindQuality = false;
    int m_nCacheFBXFormat = 1;
    bool m_bCacheFBXCompatible = false;
    bool m_bCacheFBXFilePerFrame = false;
    int m_nFBXAxis = 0;
    // 0 none; k > 0 converts to length unit k - 1.
    int m_nConvertUnit = 0;
    bool m_bCacheAlembicExtraAttributes = false;
    int m_nCacheAlembicLeafRefs = 0;
    float m_fWindInstanceScale = 0.0f;
    std::string m_strVertexPacking;
    std::string m_strBillboardVertexPacking;
    int m_nColorRed = 2;
    int m_nColorGreen = 3;
    int m_nColorBlue = 4;
    int m_nColorAlpha = 1;
    bool m_bShowSummary = false;
    bool m_bAdvanceWind = true;
};
