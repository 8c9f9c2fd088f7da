#pragma once
// Texture packing: a definition file names a packing shader and up to sixteen output textures; for
// every exported material each output is rendered from the material's maps with that shader, looked
// at, and written as an image file, kept as a single colour, or dropped.

#include "assets/Assets.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CExportContext;
struct SMapImage;
struct SPackedTexture;

// What the definition asks of one output's content.
enum ETexturePackingType
{
    ePackingAuto,
    ePackingColor,
    ePackingTexture,
    ePackingFullTexture
};

struct STexturePackingOutput
{
    // Absent outputs are skipped too.
    bool m_bSkip = true;
    std::string m_strSuffix;
    // 0 plain mipmaps, 1 alpha is opacity, 2 the colour is a normal.
    int m_nMipmapMode = 0;
    ETexturePackingType m_eType = ePackingAuto;
};

struct STexturePackingDefinition
{
    std::string m_strShader;
    bool m_bForceTextures = false;
    // One more than the highest output element present (0 when none).
    int m_nOutputs = 0;
    std::array<STexturePackingOutput, 16> m_aOutputs;
};

// Reads a definition file; false when it cannot be read or its root is not "GrovixTexturePacker".
bool ReadTexturePackingFile(const std::string& strPath, STexturePackingDefinition& rDefinition);
// The definition of that name: the user's "texture_packing" folder first, then the application's.
bool FindTexturePackingDefinition(const std::string& strName, STexturePackingDefinition& rDefinition);

// What one rendered output shows. The reference is the first pixel, in row order from row 0, whose
// material opacity is at least 0.3333; zero when there is none.
struct SPackedImageAnalysis
{
    bool m_bRedVaries = false;
    bool m_bGreenOrBlueVaries = false;
    bool m_bAlphaVaries = false;
    bool m_bHasReference = false;
    uint8_t m_auiReference[4] = {0, 0, 0, 0}; // R, G, B, A
};
// pBgra: W x H pixels, 4 bytes each in B, G, R, A order, row 0 first; rOpacity the colour-and-opacity
// input whose alpha is the material's opacity.
SPackedImageAnalysis AnalysePackedImage(const uint8_t* pBgra, int nWidth, int nHeight,
                                        const SMapImage& rOpacity, ETexturePackingType eType);

// The pass constants of output k for the material (registers 98.z, 98.w, 99.x, 99.y of the block).
void SetTexturePackingConstants(int nOutput, const CAssets::SMaterial& rMaterial);
void ClearTexturePackingConstants();

// Packs the material's maps into the textures of the options' definition, written beside targetPath;
// results gets one record per output index up to the highest defined. False when no definition could
// be read or its shader not built. Needs a current OpenGL context.
bool PackMaterialTextures(CExportContext& rContext, const CAssets::SMaterial& rMaterial,
                          const std::string& strTargetPath, std::vector<SPackedTexture>& rResults,
                          bool bForceTextures, std::vector<std::string>* pSuffixes);
// The files PackMaterialTextures would write beside strTargetPath for the context's materials as they
// stand: one per output of the options' definition and exported material (billboard materials only when
// the levels of detail include billboards, the others unless the export holds billboards only). An
// output that comes out a single colour is kept as that colour, so the export may write fewer. Empty
// when no texture is written or the definition cannot be read.
std::vector<std::string> PlannedPackedTextureFiles(const CExportContext& rContext,
                                                   const std::string& strTargetPath);
