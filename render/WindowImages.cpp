// The images the tree window and its height ruler draw with, painted from code: the gauge handles
// ("StrengthIndicator.tga" and its outline), the wind noise tile ("game_wind_noise.tga") and the two
// scale figures ("man.tga", "squirrel.tga"). grovix_make_window_images writes them into the
// application's data folder; a window whose data folder lacks them paints them at run time.
#include "render/WindowImages.h"

#include "generators/common/LeafKindIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <random>

namespace
{
constexpr int c_nHandleSize = 64;
constexpr int c_nNoiseSize = 64;
constexpr int c_nFigureSize = 128;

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

} // namespace

QImage PaintGaugeHandle(bool bOutline)
{
    return PaintTransparentImage(
        c_nHandleSize, c_nHandleSize, QImage::Format_RGBA8888,
        [bOutline](QPainter& rPainter)
        {
            if (bOutline)
            {
                rPainter.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                rPainter.setBrush(Qt::NoBrush);
            }
            else
            {
                rPainter.setPen(Qt::NoPen);
                // White with a soft shade towards the bottom: the draw colour tints it.
                QLinearGradient cShade(0.0, 0.0, 0.0, c_nHandleSize);
                cShade.setColorAt(0.0, QColor(255, 255, 255));
                cShade.setColorAt(1.0, QColor(200, 200, 200));
                rPainter.setBrush(cShade);
            }
            rPainter.drawPath(HandleShape());
            // Three grip lines across the body of the filled handle.
            if (!bOutline)
            {
                rPainter.setPen(QPen(QColor(150, 150, 150), 2.0));
                for (int i = 0; i < 3; ++i)
                {
                    const qreal x = (0.5 + 0.12 * i) * c_nHandleSize;
                    rPainter.drawLine(QPointF(x, 0.3 * c_nHandleSize), QPointF(x, 0.7 * c_nHandleSize));
                }
            }
        });
}

// Smooth tiling value noise from a fixed seed: the same image at every start.
QImage PaintWindNoise()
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

// The figures stand on the bottom edge of their image and fill its height (the ruler's quad puts the
// image's bottom 3.3 % of the figure height below the ground): a standing person, and a small animal
// for trees shorter than the person.
QImage PaintHeightFigure(bool bSmall)
{
    return PaintTransparentImage(
        c_nFigureSize / 2, c_nFigureSize, QImage::Format_RGBA8888,
        [bSmall](QPainter& rPainter)
        {
            rPainter.setPen(Qt::NoPen);
            rPainter.setBrush(Qt::white);
            const qreal w = c_nFigureSize / 2, h = c_nFigureSize;
            const qreal fGround = h * 0.967;
            if (!bSmall)
            {
                // Head, body, arms and legs of a person seen from the front.
                rPainter.drawEllipse(QPointF(0.5 * w, 0.1 * h), 0.085 * h, 0.085 * h);
                QPainterPath cBody;
                cBody.addRoundedRect(QRectF(0.3 * w, 0.2 * h, 0.4 * w, 0.38 * h), 0.08 * w, 0.08 * w);
                cBody.addRoundedRect(QRectF(0.12 * w, 0.21 * h, 0.14 * w, 0.34 * h), 0.06 * w, 0.06 * w);
                cBody.addRoundedRect(QRectF(0.74 * w, 0.21 * h, 0.14 * w, 0.34 * h), 0.06 * w, 0.06 * w);
                cBody.addRoundedRect(QRectF(0.31 * w, 0.55 * h, 0.17 * w, fGround - 0.55 * h), 0.06 * w,
                                     0.06 * w);
                cBody.addRoundedRect(QRectF(0.52 * w, 0.55 * h, 0.17 * w, fGround - 0.55 * h), 0.06 * w,
                                     0.06 * w);
                rPainter.drawPath(cBody.simplified());
            }
            else
            {
                // A small animal sitting upright with a bushy tail, in the lower half of the image.
                rPainter.drawEllipse(QPointF(0.55 * w, fGround - 0.3 * h), 0.16 * w, 0.06 * h);
                rPainter.drawEllipse(QPointF(0.45 * w, fGround - 0.12 * h), 0.2 * w, 0.12 * h);
                rPainter.drawEllipse(QPointF(0.8 * w, fGround - 0.22 * h), 0.14 * w, 0.2 * h);
                rPainter.drawRect(QRectF(0.3 * w, fGround - 0.04 * h, 0.35 * w, 0.04 * h));
            }
        });
}

const std::vector<SWindowImage>& GetWindowImages()
{
    static const std::vector<SWindowImage> s_vImages = {
        {"StrengthIndicator.tga", [] { return PaintGaugeHandle(false); }},
        {"StrengthIndicatorOutline.tga", [] { return PaintGaugeHandle(true); }},
        {"game_wind_noise.tga", [] { return PaintWindNoise(); }},
        {"man.tga", [] { return PaintHeightFigure(false); }},
        {"squirrel.tga", [] { return PaintHeightFigure(true); }},
    };
    return s_vImages;
}

int WriteWindowImages(const std::string& strFolder, std::vector<std::string>* pvWritten)
{
    int nFailures = 0;
    for (const SWindowImage& rImage : GetWindowImages())
    {
        const std::string strFile = strFolder + "/" + rImage.m_szFile;
        if (WriteTargaImage(rImage.m_fnPaint(), strFile))
        {
            if (pvWritten != nullptr)
                pvWritten->push_back(strFile);
        }
        else
            ++nFailures;
    }
    return nFailures;
}
