// The images the tree window draws its gauges and wind with. When the application's data folder has
// no "StrengthIndicator.tga", "StrengthIndicatorOutline.tga" or "game_wind_noise.tga", the window
// paints its own: a rounded arrow-shaped handle, its outline and a fixed-seed noise tile.
#include "render/TreeWindow.h"

#include "platform/OpenGL.h"
#include "render/ImageTexture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <random>

namespace
{
constexpr int c_nHandleSize = 64;
constexpr int c_nNoiseSize = 64;

// The handle: a rounded body with a point towards the left, as the gauges' thumbs point at their bar.
QPainterPath HandleShape()
{
    const qreal s = c_nHandleSize;
    QPainterPath cPath;
    cPath.moveTo(0.04 * s, 0.5 * s);
    cPath.lineTo(0.34 * s, 0.1 * s);
    cPath.lineTo(0.82 * s, 0.1 * s);
    cPath.quadTo(0.96 * s, 0.1 * s, 0.96 * s, 0.24 * s);
    cPath.lineTo(0.96 * s, 0.76 * s);
    cPath.quadTo(0.96 * s, 0.9 * s, 0.82 * s, 0.9 * s);
    cPath.lineTo(0.34 * s, 0.9 * s);
    cPath.closeSubpath();
    return cPath;
}

QImage PaintHandle(bool bOutline)
{
    QImage cImage(c_nHandleSize, c_nHandleSize, QImage::Format_RGBA8888);
    cImage.fill(Qt::transparent);
    QPainter cPainter(&cImage);
    cPainter.setRenderHint(QPainter::Antialiasing, true);
    if (bOutline)
    {
        cPainter.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        cPainter.setBrush(Qt::NoBrush);
    }
    else
    {
        cPainter.setPen(Qt::NoPen);
        // White with a soft shade towards the bottom: the draw colour tints it.
        QLinearGradient cShade(0.0, 0.0, 0.0, c_nHandleSize);
        cShade.setColorAt(0.0, QColor(255, 255, 255));
        cShade.setColorAt(1.0, QColor(200, 200, 200));
        cPainter.setBrush(cShade);
    }
    cPainter.drawPath(HandleShape());
    // Three grip lines across the body of the filled handle.
    if (!bOutline)
    {
        cPainter.setPen(QPen(QColor(150, 150, 150), 2.0));
        for (int i = 0; i < 3; ++i)
        {
            const qreal x = (0.5 + 0.12 * i) * c_nHandleSize;
            cPainter.drawLine(QPointF(x, 0.3 * c_nHandleSize), QPointF(x, 0.7 * c_nHandleSize));
        }
    }
    cPainter.end();
    return cImage;
}

// Smooth tiling value noise from a fixed seed: the same image at every start.
QImage PaintNoise()
{
    constexpr int c_nCells = 8;
    std::mt19937 cRandom(1234567u);
    std::uniform_int_distribution<int> cByte(0, 255);
    int aaanLattice[4][c_nCells][c_nCells];
    for (auto& rChannel : aaanLattice)
        for (auto& rRow : rChannel)
            for (int& rValue : rRow)
                rValue = cByte(cRandom);
    QImage cImage(c_nNoiseSize, c_nNoiseSize, QImage::Format_RGBA8888);
    const float fCell = float(c_nNoiseSize) / float(c_nCells);
    for (int y = 0; y < c_nNoiseSize; ++y)
        for (int x = 0; x < c_nNoiseSize; ++x)
        {
            const float fx = float(x) / fCell, fy = float(y) / fCell;
            const int x0 = int(fx) % c_nCells, y0 = int(fy) % c_nCells;
            const int x1 = (x0 + 1) % c_nCells, y1 = (y0 + 1) % c_nCells;
            float tx = fx - float(int(fx)), ty = fy - float(int(fy));
            tx = tx * tx * (3.0f - 2.0f * tx);
            ty = ty * ty * (3.0f - 2.0f * ty);
            int anValues[4];
            for (int k = 0; k < 4; ++k)
            {
                const float a = float(aaanLattice[k][y0][x0]) * (1.0f - tx) + float(aaanLattice[k][y0][x1]) * tx;
                const float b = float(aaanLattice[k][y1][x0]) * (1.0f - tx) + float(aaanLattice[k][y1][x1]) * tx;
                anValues[k] = int(a * (1.0f - ty) + b * ty + 0.5f);
            }
            cImage.setPixel(x, y, qRgba(anValues[0], anValues[1], anValues[2], anValues[3]));
        }
    return cImage;
}
} // namespace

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
        ruiName = UploadImageTexture(nImage == 2 ? PaintNoise() : PaintHandle(nImage == 1), nImage == 2);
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
