/*
 * Draws a skin flat by placing its vertices at their unwrapped coordinates inside a rectangle of
 * the view. DrawUnwrappedLayer needs a CUnwrappedPictureBlock alive around it: the block supplies
 * the projection in the shared constants, and its destructor restores the blend-layer value that
 * each layer overwrites. A layer binds masks, material, GL state and program in that order, then
 * hands the triangles to DrawUnwrappedSkin. The block covers constants only, so GL state changed
 * by a layer is not put back by it.
 */
#include "generators/common/UnwrappedPicture.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeMath.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>

namespace
{
constexpr int c_nEyeMatrix = 32;
// An index in floats, four to a vector: 4 * 94 + 1 = 377 is the second float of vector 94.
constexpr int c_nShadowStrength = 4 * 94 + 1;
} // namespace

CUnwrappedPictureBlock::CUnwrappedPictureBlock(const float afProjection[16])
{
    float* c = g_cConstantBuffer.m_afValues;
    // Saved before the SetMatrix calls below overwrite it: floats 0 to 47 hold three matrices of
    // 16.
    std::copy(c, c + 48, m_afMatrices);
    m_fShadowStrength = c[c_nShadowStrength];
    m_fBlendLayer = c[c_nBlendLayerFloat];
    g_cConstantBuffer.SetMatrix(0, afProjection);
    EyeMatrix4 cIdentity;
    cIdentity.SetIdentity();
    g_cConstantBuffer.SetMatrix(c_nEyeMatrix, cIdentity.Data());
    c[c_nShadowStrength] = 0.0f;
    c[c_nBlendLayerFloat] = 0.0f;
}

CUnwrappedPictureBlock::~CUnwrappedPictureBlock()
{
    float* c = g_cConstantBuffer.m_afValues;
    std::copy(m_afMatrices, m_afMatrices + 48, c);
    c[c_nShadowStrength] = m_fShadowStrength;
    c[c_nBlendLayerFloat] = m_fBlendLayer;
}

void DrawUnwrappedSkin(const CSkin& rSkin, const SUnwrappedRect& rRect, EUnwrappedVertices eVertices)
{
    if (rSkin.m_pVertices == nullptr || rSkin.m_pVertexExtras == nullptr || rSkin.m_pIndices == nullptr)
        return;
    const bool bWhole = eVertices == EUnwrappedVertices::eWholeVertex;
    glBegin(GL_TRIANGLES);
    // Leaves out an incomplete last triangle: 8 indices draw 6.
    const uint32_t uiEnd = rSkin.m_uiNumIndices / 3 * 3;
    for (uint32_t k = 0; k < uiEnd; ++k)
    {
        const uint32_t i = rSkin.m_pIndices[k];
        if (i >= rSkin.m_uiNumVertices)
            continue;
        const SSkinVertex& v = rSkin.m_pVertices[i];
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        const EyeVec2 uv = rExtra.m_vTexCoords2;
        // With x = 10 and w = 200, a u of 0.25 lands at 60. Nothing is clamped, so coordinates
        // outside 0 to 1 fall outside the rectangle.
        const float x = rRect.x + uv.x * rRect.w, y = rRect.y + uv.y * rRect.h;
        glVertexAttrib4f(1, v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z, 0.0f);
        glVertexAttrib4f(2, v.m_vBinormal.x, v.m_vBinormal.y, v.m_vBinormal.z, 0.0f);
        glVertexAttrib3f(3, v.m_vTangent.x, v.m_vTangent.y, v.m_vTangent.z);
        glVertexAttrib4f(4, v.m_vTexCoords.x, v.m_vTexCoords.y, 0.0f, 0.0f);
        if (bWhole)
        {
            const float* w = v.m_sBranchWind.m_afWords;
            glVertexAttrib4f(5, v.m_vLodPosition.x, v.m_vLodPosition.y, v.m_vLodPosition.z, v.m_fLodDataW);
            // Spreads the first twelve wind words over attributes 6 to 8, four each: attribute 7
            // takes words 4 to 7.
            for (GLuint a = 0; a < 3; ++a)
                glVertexAttrib4f(6 + a, w[4 * a], w[4 * a + 1], w[4 * a + 2], w[4 * a + 3]);
            glVertexAttrib4f(9, v.m_vAnchor.x, v.m_vAnchor.y, v.m_vAnchor.z, v.m_fWindExtraZ);
            glVertexAttrib4f(10, 0.0f, 0.0f, 0.0f, 0.0f);
            glVertexAttrib4f(11, 1.0f, 1.0f, 1.0f, 1.0f);
            // Attribute 0 comes last in both branches because setting it emits the vertex with
            // whatever the other attributes hold at that moment.
            glVertexAttrib4f(0, x, y, rExtra.m_afGeneratorData0[0], 1.0f);
        }
        else
        {
            glVertexAttrib4f(5, x, y, 0.0f, v.m_fLodDataW);
            for (GLuint a = 6; a <= 9; ++a)
                glVertexAttrib4f(a, 0.0f, 0.0f, 0.0f, 0.0f);
            glVertexAttrib4f(10, 0.0f, 0.0f, 0.0f, 0.0f);
            glVertexAttrib4f(11, 0.0f, 0.0f, 0.0f, 0.0f);
            glVertexAttrib4f(0, x, y, 0.0f, 1.0f);
        }
    }
    glEnd();
    // What is drawn next takes the attributes' defaults again.
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
    for (GLuint a = 6; a <= 9; ++a)
        glVertexAttrib4f(a, 0.0f, 0.0f, 0.0f, 1.0f);
}

void DrawUnwrappedLayer(CTreeModel* pModel, int32_t nMaterial, const CSkin& rSkin,
                        const SUnwrappedRect& rRect, EUnwrappedVertices eVertices, bool bBlend,
                        int32_t nMaskBottom, int32_t nMaskTop)
{
    float* c = g_cConstantBuffer.m_afValues;
    c[c_nBlendLayerFloat] = bBlend ? 1.0f : 0.0f;
    if (bBlend)
    {
        // A mask that is not chosen reads white: it leaves the blend weight as it is. The masks go on
        // before the material: a mask's first load leaves its own texture on unit 0.
        CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
        const uint32_t uiWhite = pAssets != nullptr ? pAssets->GetDefaultTexture(CAssets::eDefaultWhite) : 0u;
        if (uiWhite != 0)
        {
            g_cConstantBuffer.SetTexture(uiWhite, 9, false, false);
            g_cConstantBuffer.SetTexture(uiWhite, 10, false, false);
        }
        // Follows the white binding, which would otherwise replace a chosen mask.
        BindBlendMaskTexture(nMaskBottom, 0);
        BindBlendMaskTexture(nMaskTop, 1);
    }
    // A negative material id, such as -1, is drawn with material 0.
    if (g_sBatchDrawServices.m_pfnSetDrawMaterial != nullptr && pModel != nullptr)
        g_sBatchDrawServices.m_pfnSetDrawMaterial(pModel, static_cast<uint32_t>(std::max(nMaterial, 0)), 0);
    // The material's sidedness does not apply to a flat picture whose triangles may face either way.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    if (bBlend)
    {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_BLEND);
        // The alpha channel adds up instead of being blended: a layer alpha of 0.25 over 0.5 mixes
        // the colours 25 to 75 and leaves an alpha of 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    }
    else
        glDisable(GL_BLEND);
    // When the program does not bind, the layer is skipped, but the GL state set above stays
    // changed.
    if (BindModelShader(pModel, bBlend ? 1 : 0, false, false, false))
    {
        DrawUnwrappedSkin(rSkin, rRect, eVertices);
        UnbindModelShader();
    }
    glDisable(GL_BLEND);
}
