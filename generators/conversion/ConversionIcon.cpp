// The mesh converter kind's icon, painted with QPainter.

#include "generators/conversion/ConversionIcon.h"

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
const QColor c_cGlyph(255, 255, 255);
const QColor c_cDetail(150, 150, 150);
} // namespace

QImage PaintConversionIcon()
{
    const qreal s = c_nConversionIconSize;
    const QImage cImage = PaintTransparentImage(
        c_nConversionIconSize, c_nConversionIconSize, QImage::Format_ARGB32_Premultiplied,
        [s](QPainter& rPainter)
        {
            // The scanned trunk's uneven outline above and below the region.
            rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            rPainter.setBrush(Qt::NoBrush);
            for (const qreal fSide : {-1.0, 1.0})
            {
                QPainterPath cLower;
                cLower.moveTo((0.5 + fSide * 0.34) * s, 0.94 * s);
                cLower.quadTo((0.5 + fSide * 0.22) * s, 0.86 * s, (0.5 + fSide * 0.26) * s, 0.74 * s);
                rPainter.drawPath(cLower);
                QPainterPath cUpper;
                cUpper.moveTo((0.5 + fSide * 0.24) * s, 0.26 * s);
                cUpper.quadTo((0.5 + fSide * 0.18) * s, 0.16 * s, (0.5 + fSide * 0.2) * s, 0.06 * s);
                rPainter.drawPath(cUpper);
            }
            // The converted piece between the dots: a straight, filled band.
            rPainter.setPen(Qt::NoPen);
            rPainter.setBrush(c_cGlyph);
            rPainter.drawRect(QRectF(0.28 * s, 0.34 * s, 0.44 * s, 0.32 * s));
            // Its tiling texture: rows across it.
            rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::FlatCap));
            for (const qreal y : {0.42, 0.5, 0.58})
                rPainter.drawLine(QPointF(0.32 * s, y * s), QPointF(0.68 * s, y * s));
            // The two region dots at the piece's ends.
            rPainter.setPen(Qt::NoPen);
            rPainter.setBrush(c_cGlyph);
            rPainter.drawEllipse(QPointF(0.5 * s, 0.3 * s), 0.06 * s, 0.06 * s);
            rPainter.drawEllipse(QPointF(0.5 * s, 0.7 * s), 0.06 * s, 0.06 * s);
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}
