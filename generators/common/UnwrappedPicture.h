#pragma once
// Flat pictures of unwrapped skins in a view's 2D overlay, drawn through the model's render-mode
// programs: a stitch's band picture and the mesh converter's tiles. Each vertex lands at its
// unwrapped place (u, v), the first two values of its side record, inside a rectangle of the view.
// Immediate-mode OpenGL on the GUI thread, in the current context.

#include <cstdint>

class CSkin;
class CTreeModel;

// Where a picture goes: (x, y) its lower left corner in view pixels, w x h its size.
struct SUnwrappedRect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// How the vertices reach the programs.
enum class EUnwrappedVertices
{
    // The place rides in the LOD data too (so that a level-of-detail slide leaves it) with the blend
    // weight in its w; no wind, unpainted.
    ePlaceOnly,
    // The vertex as the skin holds it (LOD data, wind words, anchor), its normalised height (the first
    // generator value of its side record) as the depth, white: for the programs with the conversion
    // switch on, which leave wind and levels of detail out and take the blend weight from the wind words.
    eWholeVertex,
};

// While it lives, the constant block draws flat pictures: its first matrix is the picture's projection,
// the eye matrix the identity and depth shadows off (neither the scene's fog nor its shadow map falls
// on a picture); the block's three matrices, the shadow strength and the blend-layer value come back
// when it goes.
class CUnwrappedPictureBlock
{
  public:
    explicit CUnwrappedPictureBlock(const float afProjection[16]);
    ~CUnwrappedPictureBlock();
    CUnwrappedPictureBlock(const CUnwrappedPictureBlock&) = delete;
    CUnwrappedPictureBlock& operator=(const CUnwrappedPictureBlock&) = delete;

  private:
    float m_afMatrices[48];
    float m_fShadowStrength = 0.0f;
    float m_fBlendLayer = 0.0f;
};

// The triangles of rSkin at their unwrapped places inside rRect.
void DrawUnwrappedSkin(const CSkin& rSkin, const SUnwrappedRect& rRect, EUnwrappedVertices eVertices);

// One layer of a picture in material nMaterial. A background layer (bBlend false) goes through
// render-mode program 0 with the blend-layer value 0; a blend layer through program 1 with the value
// 1.0, alpha blending (source alpha over the colour, alpha added) and the masks nMaskBottom and
// nMaskTop on the lower and upper mask units (white where none is chosen). Face culling, alpha and
// depth tests end off; the program is unbound.
void DrawUnwrappedLayer(CTreeModel* pModel, int32_t nMaterial, const CSkin& rSkin,
                        const SUnwrappedRect& rRect, EUnwrappedVertices eVertices, bool bBlend,
                        int32_t nMaskBottom = -1, int32_t nMaskTop = -1);
