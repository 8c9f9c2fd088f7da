// The images the tree window draws its gauges and wind with: the files of the application's data folder,
// or, when the folder lacks "StrengthIndicator.tga", "StrengthIndicatorOutline.tga" or
// "game_wind_noise.tga", the same images painted at run time (WindowImages.h).
#include "render/TreeWindow.h"

#include "platform/OpenGL.h"
#include "render/ImageTexture.h"
#include "render/WindowImages.h"

#include <QImage>


uint32_t CTreeWindow::BindWindowImage(int nImage)
{
    const EyeTexture* apLoaded[3] = {&m_cSliderTexture, &m_cSliderOutlineTexture, &m_cNoiseTexture};
    if (nImage < 0 || nImage > 2)
        return 0;
    if (apLoaded[nImage]->IsLoaded())
    {
        apLoaded[nImage]->Bind();
        return apLoaded[nImage]->GetTextureName();
    }
    uint32_t& ruiName = m_auiPaintedTextures[nImage];
    if (ruiName == 0)
        ruiName =
            UploadImageTexture(nImage == 2 ? PaintWindNoise() : PaintGaugeHandle(nImage == 1), nImage == 2);
    glBindTexture(GL_TEXTURE_2D, ruiName);
    return ruiName;
}

void CTreeWindow::ReleaseWindowImages()
{
    for (uint32_t& ruiName : m_auiPaintedTextures)
    {
        if (ruiName != 0)
            glDeleteTextures(1, &ruiName);
        ruiName = 0;
    }
}
