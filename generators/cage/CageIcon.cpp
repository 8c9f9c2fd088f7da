// The cage kind's icon, painted with QPainter.

#include "generators/cage/CageIcon.h"

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
const QColor c_cGlyph(255, 255, 255);
const QColor c_cDetail(170, 170, 170);
} // namespace

QImage PaintCageIcon()
{
    const qreal s = c_nCageIconSize;
    // Painting happens on a premultiplied image, and the result is converted at the end to the
    // straight alpha the header promises.
    const QImage cImage = PaintTransparentImage(
        c_nCageIconSize, c_nCageIconSize, QImage::Format_ARGB32_Premultiplied,
        [s](QPainter& rPainter)
        {
            rPainter.setRenderHint(QPainter::Antialiasing, true);
            // The control lattice: a square of three by three quads, thin and grey.
            const qreal a = 0.12 * s, b = 0.88 * s;
            // At 64 pixels the square runs from 7.68 to 56.32, so the four lines each way lie
            // about 16.2 pixels apart.
            const qreal fStep = (b - a) / 3.0;
            rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::FlatCap));
            rPainter.setBrush(Qt::NoBrush);
            for (int i = 0; i <= 3; ++i)
            {
                const qreal t = a + fStep * i;
                rPainter.drawLine(QPointF(t, a), QPointF(t, b));
                rPainter.drawLine(QPointF(a, t), QPointF(b, t));
            }
            // The smooth surface inside it: a rounded, filled outline through the inner points.
            QPainterPath cSurface;
            // Four Bezier quarters form the outline. A handle length of about 0.55 would give a
            // near circle; 0.62 pushes the diagonals out to about 0.73 r per axis instead of 0.71,
            // towards a rounded square.
            const qreal m = 0.5 * s, r = 0.29 * s, k = 0.62;
            cSurface.moveTo(m, m - r);
            cSurface.cubicTo(m + k * r, m - r, m + r, m - k * r, m + r, m);
            cSurface.cubicTo(m + r, m + k * r, m + k * r, m + r, m, m + r);
            cSurface.cubicTo(m - k * r, m + r, m - r, m + k * r, m - r, m);
            cSurface.cubicTo(m - r, m - k * r, m - k * r, m - r, m, m - r);
            rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            rPainter.drawPath(cSurface);
            // The lattice's control points.
            rPainter.setPen(Qt::NoPen);
            // The brush is set only now, after the path is drawn, so the surface is stroked as an
            // outline. The points come last and cover the line crossings; their radius of 3.2
            // pixels keeps the outer ones inside the image.
            rPainter.setBrush(c_cGlyph);
            for (int i = 0; i <= 3; ++i)
                for (int j = 0; j <= 3; ++j)
                    rPainter.drawEllipse(QPointF(a + fStep * i, a + fStep * j), 0.05 * s, 0.05 * s);
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}
