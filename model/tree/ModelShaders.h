#pragma once
// The tree model's render-mode programs: four slots per batch kind (render mode, depth, solid, second
// solid) and six programs for loose meshes and helpers, all built from one render-mode file with
// different define blocks. Also the hooks through which the wind object and the light, which sit
// above the model, add their defines to the common prologue.

#include "eye/ShaderProgram.h"

#include <string>

class CTreeModel;

// Slots of a batch kind.
enum EModelShaderSlot : int
{
    eSlotRenderMode = 0,
    eSlotDepth = 1,
    eSlotSolid = 2,
    eSlotSecondSolid = 3,
    eSlotCount = 4
};

struct SModelShaderTable
{
    SShaderProgram m_aaKinds[22][eSlotCount];
    SShaderProgram m_sMeshRenderMode;
    SShaderProgram m_sMeshSolid;
    SShaderProgram m_sGround;
    SShaderProgram m_sTexturePreview;
    SShaderProgram m_sEnvironment;
    SShaderProgram m_sMeshRenderMode2;
    // The tone-mapping define the programs were last built with: a light whose tone mapper differs
    // makes them stale.
    std::string m_strTonemapDefine;
};

// Filled by the providing subsystems at start-up; null entries give the defaults noted.
struct SModelShaderHooks
{
    // The wind object's ten "#define GX_WIND_SHADER_MODE_..." lines; default: mode OFF set, the others 0.
    std::string (*m_pfnWindModeDefines)(CTreeModel* pModel) = nullptr;
    // The wind object learns that vertex texture fetch is not available; default nothing.
    void (*m_pfnDisableVertexTextureFetch)(CTreeModel* pModel) = nullptr;
    // The light's tone-mapping define name; default "TONEMAP_NONE".
    std::string (*m_pfnTonemapperDefine)(CTreeModel* pModel) = nullptr;
    // The model's light writes its environment values into the constant block and binds its
    // environment texture on unit 8; default nothing.
    void (*m_pfnBindLightEnvironment)(CTreeModel* pModel) = nullptr;
};

extern SModelShaderHooks g_sModelShaderHooks;

// The active tree window's navigation-pick state (0 while no pick is pending); the window writes it.
// While it is 2 the hover highlight marks the hovered object in yellow instead of white.
extern int32_t g_nNavigationPickState;

// Puts the model's program binding, draw layers, kind visibility and draw colour into the generators'
// batch-draw services (g_sBatchDrawServices); done at start-up and again by every program build.
void RegisterModelDrawServices();

// The facing matrix of the view drawn last, for the immediate-mode drawing of camera-facing leaves:
// the model's matrix while it is seen from the light (shadow pass), else its transpose.
extern float g_afFacingMatrix[16];

// The light's environment binding through the hook (nothing without a hook).
void BindLightEnvironment(CTreeModel* pModel);

// The wind mode lines with one mode set (0-9: LEGACY_CUSTOM ... OFF).
std::string FormatWindModeDefines(int nMode);

// The blend-layer switch of the constant block (float index): 1 while blend layers are drawn, which the
// blend programs (kinds 1 and 21) and the texture-preview program then take their alpha from the
// vertex's blend weight through the blend masks; 0 otherwise.
constexpr int c_nBlendLayerFloat = 4 * 153 + 1;
// The conversion switch beside it (float index): 1 while the mesh converter draws its preview tiles
// or bakes its maps. Its vertices are flat pictures of an unwrapped region (x and y the place, z the
// normalised height): the render-mode programs then place them as given (no wind, no level-of-detail
// slide, no turntable or lens), shade them unlit with no shadow or fog, as the bake writes the colour
// map, and take a blend layer's weight from the converter's blend weight (the second word of the first
// wind block) instead of the LOD data; the texture-preview program takes the same weight for the blend
// alpha of the bake. 0 otherwise.
constexpr int c_nConversionBakeFloat = 4 * 153 + 2;

// Binds a slot of a batch kind: 1 with bDepth, else 2 with either flat-colour flag, else 0.
bool BindModelShader(CTreeModel* pModel, int nKind, bool bDepth, bool bFlatColor, bool bFlatColor2);
void UnbindModelShader();
// For widgets that draw outside a tree view: registers 0-3 = current GL projection x model-view,
// registers 8-11 = identity, then binds the model's texture-preview program.
void SetDefaultShaderConstants(CTreeModel* pModel);

// Binds blend mask number nMask of the program's blend-mask list (CTreeModel::GetBlendMaskList) to
// texture unit 9 + nSlot (slot 0 the lower mask, 1 the upper); a negative or unknown number binds
// nothing. Unit 0 is active afterwards. GL thread, with the context current.
void BindBlendMaskTexture(int nMask, int nSlot);
