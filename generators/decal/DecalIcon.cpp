// The decal kind's icon, painted with QPainter.

#include "generators/decal/DecalIcon.h"

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
const QColor c_cGlyph(255, 255, 255);
const QColor c_cDetail(150, 150, 150);

// A band across the trunk from y0 to y1 (fractions of the icon), its edges bowed down the way a line
// round a trunk seen from the front bows, between x0 and x1.
QPainterPath WrappedBand(qreal s, qreal x0, qreal x1, qreal y0, qreal y1, qreal fBow)
{
    const qreal xm = 0.5 * (x0 + x1);
    QPainterPath cPath;
    cPath.moveTo(x0 * s, y0 * s);
    cPath.quadTo(xm * s, (y0 + 2.0 * fBow) * s, x1 * s, y0 * s);
    cPath.lineTo(x1 * s, y1 * s);
    cPath.quadTo(xm * s, (y1 + 2.0 * fBow) * s, x0 * s, y1 * s);
    cPath.closeSubpath();
    return cPath;
}
} // namespace

QImage PaintDecalIcon()
{
    const qreal s = c_nDecalIconSize;
    const QImage cImage = PaintTransparentImage(
        c_nDecalIconSize, c_nDecalIconSize, QImage::Format_ARGB32_Premultiplied,
        [s](QPainter& rPainter)
        {
            // The trunk's outline, front on.
            rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            rPainter.setBrush(Qt::NoBrush);
            rPainter.drawLine(QPointF(0.16 * s, 0.94 * s), QPointF(0.16 * s, 0.06 * s));
            rPainter.drawLine(QPointF(0.84 * s, 0.94 * s), QPointF(0.84 * s, 0.06 * s));
            // The patch on the bark, bowed with the trunk's surface.
            rPainter.setPen(Qt::NoPen);
            rPainter.setBrush(c_cGlyph);
            rPainter.drawPath(WrappedBand(s, 0.28, 0.72, 0.26, 0.66, 0.06));
            // Its picture: lines across it that follow the bow.
            rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap));
            rPainter.setBrush(Qt::NoBrush);
            for (const qreal y : {0.38, 0.48, 0.58})
            {
                QPainterPath cLine;
                cLine.moveTo(0.34 * s, y * s);
                cLine.quadTo(0.5 * s, (y + 0.12) * s, 0.66 * s, y * s);
                rPainter.drawPath(cLine);
            }
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}
