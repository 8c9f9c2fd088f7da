// The stitch's kind icons and status icons, painted with QPainter.

#include "generators/stitch/StitchIcons.h"

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
const QColor c_cGlyph(255, 255, 255);
const QColor c_cGood(40, 200, 60);
const QColor c_cBad(220, 40, 30);

// A thick upright stem with a thinner branch leaving it, the join ringed by the band.
void PaintStitchGlyph(QPainter& rPainter, qreal s, bool bInPlace)
{
    // Positions scale with s, but this width and the 3.0 of the dashed pen are plain numbers, so a
    // larger picture would get relatively thinner strokes.
    rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    rPainter.setBrush(Qt::NoBrush);
    rPainter.drawLine(QPointF(0.3 * s, 0.94 * s), QPointF(0.3 * s, 0.1 * s));
    rPainter.drawLine(QPointF(0.5 * s, 0.94 * s), QPointF(0.5 * s, 0.62 * s));
    rPainter.drawLine(QPointF(0.5 * s, 0.62 * s), QPointF(0.5 * s, 0.1 * s));
    // The branch leaves the stem's side through the band.
    rPainter.drawLine(QPointF(0.5 * s, 0.56 * s), QPointF(0.86 * s, 0.2 * s));
    rPainter.drawLine(QPointF(0.5 * s, 0.4 * s), QPointF(0.74 * s, 0.16 * s));
    rPainter.setPen(QPen(c_cGlyph, 3.0, Qt::DashLine, Qt::RoundCap));
    rPainter.drawEllipse(QPointF(0.58 * s, 0.44 * s), 0.14 * s, 0.1 * s);
    if (bInPlace)
    {
        // A marker at the stem's foot: converted where the mesh stood.
        rPainter.setPen(Qt::NoPen);
        rPainter.setBrush(c_cGlyph);
        rPainter.drawRect(QRectF(0.66 * s, 0.72 * s, 0.22 * s, 0.22 * s));
    }
}

void PaintStatus(QPainter& rPainter, qreal s, bool bGood, bool bNodeEditing)
{
    const QColor c = bGood ? c_cGood : c_cBad;
    rPainter.setPen(QPen(c, 0.08 * s));
    // The disc takes the status colour at low alpha, 40 of 255 or 110 in node editing, so the
    // opaque sign drawn last stands out against it.
    rPainter.setBrush(QColor(c.red(), c.green(), c.blue(), bNodeEditing ? 110 : 40));
    rPainter.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.4 * s, 0.4 * s);
    if (bNodeEditing)
    {
        // The node editing pair: a white ring round the disc.
        rPainter.setPen(QPen(c_cGlyph, 0.04 * s));
        rPainter.setBrush(Qt::NoBrush);
        // The ring has to clear the disc's border: that border reaches 0.4 + 0.04 = 0.44 of the
        // size, the ring covers 0.45 to 0.49, and the picture ends at 0.5.
        rPainter.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.47 * s, 0.47 * s);
    }
    // The ring may have changed the pen, so it is set again. The brush must be off because
    // drawPath fills even an open path, which would turn the tick into a solid triangle.
    rPainter.setPen(QPen(c, 0.11 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    rPainter.setBrush(Qt::NoBrush);
    if (bGood)
    {
        QPainterPath cTick;
        cTick.moveTo(0.3 * s, 0.52 * s);
        cTick.lineTo(0.45 * s, 0.67 * s);
        cTick.lineTo(0.72 * s, 0.34 * s);
        rPainter.drawPath(cTick);
    }
    else
    {
        rPainter.drawLine(QPointF(0.34 * s, 0.34 * s), QPointF(0.66 * s, 0.66 * s));
        rPainter.drawLine(QPointF(0.66 * s, 0.34 * s), QPointF(0.34 * s, 0.66 * s));
    }
}
} // namespace

const std::vector<SStitchIcon>& GetStitchIcons()
{
    static const std::vector<SStitchIcon> s_vIcons = {
        {"generator_stitch_node.tga", 0},           {"generator_stitch_node_in_place.tga", 1},
        {"generator_stitch_node_good.tga", 2},      {"generator_stitch_node_bad.tga", 3},
        {"generator_stitch_node_good_node.tga", 4}, {"generator_stitch_node_bad_node.tga", 5}};
    return s_vIcons;
}

QImage PaintStitchIcon(int nPicture)
{
    const qreal s = c_nStitchIconSize;
    const QImage cImage =
        PaintTransparentImage(c_nStitchIconSize, c_nStitchIconSize, QImage::Format_ARGB32_Premultiplied,
                              [nPicture, s](QPainter& rPainter)
                              {
                                  // There is no range check: 3 and 5 count as bad because they are
                                  // neither 2 nor 4, 6 paints the same as 5, and -1 the same as 0.
                                  if (nPicture <= 1)
                                      PaintStitchGlyph(rPainter, s, nPicture == 1);
                                  else
                                      PaintStatus(rPainter, s, nPicture == 2 || nPicture == 4, nPicture >= 4);
                              });
    // Premultiplied pixels hold colour times alpha: a green of 200 at alpha 40 is kept as about 31
    // and comes back here as about 200.
    return cImage.convertToFormat(QImage::Format_ARGB32);
}
