// The background of the views: the background image (loaded once per chosen file into a linear
// half-float texture), the background constants of the shared constant block and the background draw.

#include "render/3dDisplaySystem.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeGrid.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/Projection.h"

#include <FreeImage.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{
// Doubles from 1, so 1000 gives 1024, 1024 stays as it is, and 0 or less gives 1.
int32_t NextPowerOfTwoAtLeast(int32_t n)
{
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The image as linear float RGB at power-of-two size; null when it cannot be read.
FIBITMAP* LoadLinearImage(const std::string& strPath, int32_t& rnWidth, int32_t& rnHeight)
{
    // The bitmap is owned by this function until it is returned; then the caller must unload it.
    FIBITMAP* pImage = LoadImageFileWithinBudget(strPath.c_str());
    if (pImage == nullptr)
        return nullptr;
    if (FreeImage_GetImageType(pImage) != FIT_RGBF)
    {
        // The conversion makes a new bitmap, so the source is unloaded whether or not the
        // conversion worked.
        FIBITMAP* pFloat = FreeImage_ConvertToRGBF(pImage);
        FreeImage_Unload(pImage);
        pImage = pFloat;
        if (pImage == nullptr)
            return nullptr;
    }
    rnWidth = static_cast<int32_t>(FreeImage_GetWidth(pImage));
    rnHeight = static_cast<int32_t>(FreeImage_GetHeight(pImage));
    // The file suffix alone decides the colour space: hdr and exr values are taken as linear
    // already, and all others are decoded from sRGB.
    const std::string strSuffix = QFileInfo(QString::fromStdString(strPath)).suffix().toLower().toStdString();
    const bool bLinear = strSuffix == "hdr" || strSuffix == "exr";
    const int32_t nHeight = rnHeight, nWidth = rnWidth;
#pragma omp parallel for
    // Each pass touches only its own row, which lets the rows run in parallel.
    for (int32_t y = 0; y < nHeight; ++y)
    {
        FIRGBF* pRow = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(pImage, y));
        for (int32_t x = 0; x < nWidth; ++x)
        {
            // The limit of 65000 stays below the largest finite half float, 65504, because the
            // texture is stored as GL_RGB16F and larger values could turn into infinity there.
            float* apf[3] = {&pRow[x].red, &pRow[x].green, &pRow[x].blue};
            for (float* pf : apf)
            {
                *pf = std::clamp(*pf, 0.0f, 65000.0f);
                if (!bLinear)
                    *pf = SrgbToLinear(*pf);
            }
        }
    }
    // Scaling comes after the sRGB decoding, so the filter blends linear light. The reported width
    // and height stay those of the file: a 1000 x 600 image becomes a 1024 x 1024 bitmap but still
    // reports 1000 and 600, which SetupBackgroundConstants needs for the true aspect ratio. A
    // failed rescale returns null like a failed read.
    const int32_t nTargetWidth = NextPowerOfTwoAtLeast(rnWidth), nTargetHeight = NextPowerOfTwoAtLeast(rnHeight);
    if (nTargetWidth != rnWidth || nTargetHeight != rnHeight)
    {
        FIBITMAP* pScaled = FreeImage_Rescale(pImage, nTargetWidth, nTargetHeight, FILTER_BILINEAR);
        FreeImage_Unload(pImage);
        pImage = pScaled;
    }
    return pImage;
}

const float c_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

// Only stores the values; they take effect when SetupBackgroundConstants next runs. The rotation
// is in radians, and a contrast of 0 is neutral.
void C3dDisplaySystem::SetPanoramaAdjustments(float fContrast, float fBrightness, float fRotation)
{
    m_fPanoramaContrast = fContrast;
    m_fPanoramaBrightness = fBrightness;
    m_fPanoramaRotation = fRotation;
}

// Besides loading a pending image, this draws the background on every call, whether or not there
// was anything to load. It needs a current GL context.
void C3dDisplaySystem::LoadEnvironmentMap(CProjection* pProjection)
{
    if (!m_strPendingImage.empty())
    {
        // The old texture goes before the new file is tried. If loading fails, the name stays 0
        // and SetupBackgroundConstants falls back to the default background texture.
        if (m_uiBackgroundTexture != 0)
            glDeleteTextures(1, &m_uiBackgroundTexture);
        m_uiBackgroundTexture = 0;
        m_nImageWidth = m_nImageHeight = 1;
        for (int nAttempt = 0; nAttempt < 2; ++nAttempt)
        {
            // The path is first tried as given. Only when that fails is it extended, and the first
            // success ends the loop.
            if (nAttempt == 1)
            {
                // A light preset named by its path below the application's data folder.
                const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string();
                m_strPendingImage = strFolder + "/../app_data/light_presets/" + m_strPendingImage;
            }
            int32_t nWidth = 1, nHeight = 1;
            FIBITMAP* pImage = LoadLinearImage(m_strPendingImage, nWidth, nHeight);
            if (pImage == nullptr)
                continue;
            m_nImageWidth = nWidth;
            m_nImageHeight = nHeight;
            glGenTextures(1, &m_uiBackgroundTexture);
            glBindTexture(GL_TEXTURE_2D, m_uiBackgroundTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            if (GLEW_EXT_texture_filter_anisotropic)
            {
                float fAnisotropy = 1.0f;
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fAnisotropy);
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, fAnisotropy);
            }
            // Rows are tightly packed floats whatever FreeImage's pitch.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // GL counts the row length in pixels, while the pitch is in bytes. An FIRGBF takes 12
            // bytes, so a pitch of 12288 gives 1024.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, int(FreeImage_GetPitch(pImage) / sizeof(FIRGBF)));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, int(FreeImage_GetWidth(pImage)),
                         int(FreeImage_GetHeight(pImage)), 0, GL_RGB, GL_FLOAT, FreeImage_GetBits(pImage));
            // Back to the default, or later texture uploads would read their rows with this
            // image's length.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
            // glTexImage2D has copied the pixels by now, so the bitmap can go.
            FreeImage_Unload(pImage);
            break;
        }
        // Cleared after a failure too, so an unreadable file is not tried again on every frame.
        m_strPendingImage.clear();
    }
    DrawBackground(pProjection);
}

// Fills the registers that the background and the ground programs share. It overwrites registers
// that others use, 416 among them, so DrawBackground and DrawGround save what they need before
// calling it.
void C3dDisplaySystem::SetupBackgroundConstants(SViewState* pState)
{
    CConstantBuffer& c = g_cConstantBuffer;
    // Orthographic views use style 1, the solid colour, whatever style is chosen.
    const int32_t nStyle = pState->m_bOrthographic ? 1 : m_nBackgroundStyle;
    c.SetMatrix(178, c_afIdentity);
    if (nStyle > 1 && m_uiBackgroundTexture != 0)
    {
        c.SetTexture(m_uiBackgroundTexture, 0, false, true);
        glBindTexture(GL_TEXTURE_2D, m_uiBackgroundTexture);
        // The image repeats sideways, so a rotated panorama has no gap, but is clamped vertically
        // so that its top and bottom rows do not bleed into each other. This replaces the vertical
        // repeat set at loading.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        c.m_afValues[187] = m_fPanoramaBrightness;
        // Maps contrast to a factor around 1, with a steeper slope above zero: -0.5 gives 0.5, 0
        // gives 1 and 0.5 gives 3.
        c.m_afValues[183] = m_fPanoramaContrast < 0.0f ? 1.0f + m_fPanoramaContrast : 1.0f + 4.0f * m_fPanoramaContrast;
    }
    else
        c.SetTexture(m_uiDefaultBackgroundTexture, 0, false, true);
    c.SetMatrix(194, c_afIdentity);
    c.m_afValues[173] = 0.0f;
    // Converts radians to full turns, so a rotation of 3.1415927 becomes 0.5.
    c.m_afValues[174] = m_fPanoramaRotation / 6.2831855f;

    float fScaleX = 1.0f, fScaleY = 1.0f;
    if (nStyle == 5)
    {
        // Style 5 uses a negative horizontal scale and the image's height over its width: a 1024 x
        // 512 image gives -1 and 0.5. Style 4 skips both branches and keeps 1 and 1.
        fScaleX = -1.0f;
        fScaleY = float(m_nImageHeight) / float(std::max(m_nImageWidth, 1));
    }
    else if (nStyle != 4)
    {
        // Compares the view with the image on each axis and divides by the smaller ratio, which
        // makes that axis 1. A 1600 x 900 view of a 1000 x 1000 image has ratios 1.6 and 0.9,
        // giving scales of about 1.78 and 1. Style 2 then divides by the larger one instead,
        // giving 1 and about 0.56.
        float cy = float(pState->m_auiViewSize[1]) / float(std::max(m_nImageHeight, 1));
        float dx = float(pState->m_auiViewSize[0]) / float(std::max(m_nImageWidth, 1));
        if (cy > dx)
        {
            cy /= dx;
            dx = 1.0f;
        }
        else
        {
            dx /= cy;
            cy = 1.0f;
        }
        const float m = std::max(cy, dx);
        fScaleX = nStyle == 2 ? dx / m : dx;
        fScaleY = nStyle == 2 ? cy / m : cy;
    }
    c.m_afValues[175] = fScaleX;
    c.m_afValues[176] = fScaleY;

    // Only the colour channels are decoded; alpha is linear already. Register 426 gets the linear
    // colour, while 450 gets the colour as it was set.
    const float afLinear[4] = {SrgbToLinear(m_afBackgroundColor[0]), SrgbToLinear(m_afBackgroundColor[1]),
                               SrgbToLinear(m_afBackgroundColor[2]), m_afBackgroundColor[3]};
    c.Set4(426, afLinear);
    if (nStyle != 0)
    {
        c.Set4(110, afLinear);
        c.Set4(114, afLinear);
        c.Set4(118, afLinear);
    }
    c.Set4(450, m_afBackgroundColor);
    // Labels stay readable: light on a dark solid background, dark otherwise.
    const bool bDark = nStyle == 1 && afLinear[0] < 0.13f;
    // Must follow the block above, which has just written the linear colour to 118 for every style
    // except 0; style 1 replaces it.
    if (nStyle == 1)
    {
        c.Set4(118, -1.0f, -1.0f, -1.0f, 0.0f);
        c.m_afValues[416] = 1.0f;
    }
    // The label colours go to every projection, not only to the one being drawn.
    for (CProjection* pProjection : m_apProjections)
    {
        const float afLabel[4] = {bDark ? 0.75f : 0.25f, bDark ? 0.75f : 0.25f, bDark ? 0.75f : 0.25f, 1.0f};
        const float afActive[4] = {bDark ? 0.8f : 0.25f, bDark ? 0.8f : 0.25f, bDark ? 0.5f : 0.15f, 1.0f};
        std::copy(afLabel, afLabel + 4, pProjection->m_vecLabelColor);
        std::copy(afActive, afActive + 4, pProjection->m_vecActiveLabelColor);
    }
}

void C3dDisplaySystem::DrawBackground(CProjection* pProjection)
{
    // Returns before the matrix registers are written, so a view with a hidden background leaves
    // the constants as they were.
    if (!pProjection->m_bShowBackground)
        return;
    SViewState* s = pProjection->m_pViewState;
    CConstantBuffer& c = g_cConstantBuffer;
    const EyeMatrix4 cViewProjection =
        NavigationMultiply(EyeMatrix4(s->m_afProjectionMatrix), EyeMatrix4(s->m_afViewMatrix));
    c.SetMatrix(0, cViewProjection.Data());
    c.SetMatrix(32, s->m_afViewMatrix);
    // The model's light for this view: its shadow transform, shadow map and environment.
    if (m_pTreeModel != nullptr)
        m_pTreeModel->UpdateLightMatrices(s);

    // Registers the background borrows, put back afterwards.
    float afSaved98[3], afSaved110[12], afSaved123[4];
    // The end positions are exclusive: these lines keep registers 98 to 100, 110 to 121 and 123 to
    // 126. They must run before the orthographic fill and SetupBackgroundConstants, which
    // overwrite them.
    std::copy(c.m_afValues + 98, c.m_afValues + 101, afSaved98);
    std::copy(c.m_afValues + 110, c.m_afValues + 122, afSaved110);
    std::copy(c.m_afValues + 123, c.m_afValues + 127, afSaved123);
    const float fSaved416 = c.m_afValues[416];
    if (s->m_bOrthographic)
    {
        std::fill(c.m_afValues + 98, c.m_afValues + 101, 0.0f);
        c.m_afValues[101] = 1.0f;
        std::fill(c.m_afValues + 123, c.m_afValues + 127, 0.0f);
    }
    SetupBackgroundConstants(s);
    const bool bProgram = m_pTreeModel != nullptr && m_pTreeModel->m_pShaderTable &&
                          BindShaderProgram(m_pTreeModel->m_pShaderTable->m_sEnvironment);

    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_CULL_FACE);
    // The background writes no depth, so scene objects drawn later are not hidden by it.
    glDepthMask(GL_FALSE);
    if (!bProgram)
    {
        // Without the model's program the background is the solid colour.
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor4fv(m_afBackgroundColor);
    }
    if (s->m_bOrthographic)
    {
        // The grid's visible rectangle is given in view space. The inverse view matrix carries its
        // corners into the world, so that the view transform brings them back to fill the view
        // from whichever side it looks.
        const SGridBox& b = pProjection->m_pGrid->GetView();
        const float x0 = b.fMinX, y0 = b.fMinY, x1 = b.fMaxX, y1 = b.fMaxY;
        const EyeMatrix4 cInverse(s->m_afInverseViewMatrix);
        glBegin(GL_QUADS);
        for (const EyeVec3& v : {EyeVec3(x0, y0, 0), EyeVec3(x1, y0, 0), EyeVec3(x1, y1, 0), EyeVec3(x0, y1, 0)})
        {
            const EyeVec3 w = cInverse.TransformPoint(v);
            glVertex3f(w.x, w.y, w.z);
        }
        glEnd();
    }
    else
    {
        // A cube around the eye, well inside the clip planes.
        const float g = (s->m_fNearPlane + s->m_fFarPlane) * 0.25f;
        // The bits of a corner number choose the signs: 4 is x, 2 is y and 1 is z, so corner 5
        // lies at (g, -g, g). Culling is off, so the winding of the faces does not matter. With
        // planes at 1 and 1001, g is 250.5 and the corners are about 434 away, short of the far
        // plane.
        static const int c_aanFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        glBegin(GL_QUADS);
        for (const auto& anFace : c_aanFaces)
            for (int nCorner : anFace)
                glVertex3f(nCorner & 4 ? g : -g, nCorner & 2 ? g : -g, nCorner & 1 ? g : -g);
        glEnd();
    }
    glDepthMask(GL_TRUE);
    glPopAttrib();
    UnbindShaderProgram();

    std::copy(afSaved98, afSaved98 + 3, c.m_afValues + 98);
    std::copy(afSaved110, afSaved110 + 12, c.m_afValues + 110);
    // Registers 123 to 126 were changed only for an orthographic view, so only then are they put
    // back.
    if (s->m_bOrthographic)
        std::copy(afSaved123, afSaved123 + 4, c.m_afValues + 123);
    c.m_afValues[416] = fSaved416;
    // Register 101 is not saved; it is left at 1 after each background, whatever it held before.
    c.m_afValues[101] = 1.0f;
}
