// The region point helpers' pictures, painted with QPainter.

#include "generators/conversion/TopoHelperIcons.h"

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace
{
const QColor c_cHelperGlyph(255, 255, 255);
const QColor c_cHelperRim(0, 0, 0, 210);
const QColor c_cHelperDisc(0, 0, 0, 80);

// The strokes of one mark's glyph, in icon units (0 to 1, y down).
QPainterPath HelperGlyph(int nMark, qreal s)
{
    QPainterPath cPath;
    const auto P = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    if (nMark == 0)
    {
        // T: the bar and the stem.
        cPath.moveTo(P(0.31, 0.3));
        cPath.lineTo(P(0.69, 0.3));
        cPath.moveTo(P(0.5, 0.3));
        cPath.lineTo(P(0.5, 0.72));
    }
    else if (nMark == 1)
    {
        // B: the stem, the small upper bowl and the wider lower one.
        cPath.moveTo(P(0.37, 0.28));
        cPath.lineTo(P(0.37, 0.72));
        cPath.moveTo(P(0.37, 0.28));
        cPath.lineTo(P(0.52, 0.28));
        cPath.cubicTo(P(0.66, 0.28), P(0.66, 0.49), P(0.52, 0.49));
        cPath.lineTo(P(0.37, 0.49));
        cPath.moveTo(P(0.52, 0.49));
        cPath.lineTo(P(0.55, 0.49));
        cPath.cubicTo(P(0.7, 0.49), P(0.7, 0.72), P(0.55, 0.72));
        cPath.lineTo(P(0.37, 0.72));
    }
    else
    {
        // The custom point: a cross-hair whose four ticks leave a gap round the centre.
        for (const auto& [x0, y0, x1, y1] :
             {std::array<qreal, 4>{0.5, 0.06, 0.5, 0.34}, std::array<qreal, 4>{0.5, 0.66, 0.5, 0.94},
              std::array<qreal, 4>{0.06, 0.5, 0.34, 0.5}, std::array<qreal, 4>{0.66, 0.5, 0.94, 0.5}})
        {
            cPath.moveTo(P(x0, y0));
            cPath.lineTo(P(x1, y1));
        }
    }
    return cPath;
}
} // namespace

const std::vector<STopoHelperIcon>& GetTopoHelperIcons()
{
    static const std::vector<STopoHelperIcon> s_vIcons = {
        {"HelperTop.png", 0}, {"HelperBottom.png", 1}, {"ControlPoint.png", 2}};
    return s_vIcons;
}

QImage PaintTopoHelperIcon(int nMark)
{
    const qreal s = c_nTopoHelperIconSize;
    const QImage cImage = PaintTransparentImage(
        c_nTopoHelperIconSize, c_nTopoHelperIconSize, QImage::Format_ARGB32_Premultiplied,
        [nMark, s](QPainter& rPainter)
        {
            const bool bLetter = nMark == 0 || nMark == 1;
            const QPointF c(0.5 * s, 0.5 * s);
            const qreal fRing = (bLetter ? 0.4 : 0.3) * s;
            const qreal fRingWidth = 0.065 * s;
            const qreal fGlyphWidth = (nMark == 0 ? 0.11 : 0.095) * s;
            const qreal fRim = 0.06 * s;
            const QPainterPath cGlyph = HelperGlyph(nMark, s);
            // The faint disc the glyph sits on.
            rPainter.setPen(Qt::NoPen);
            rPainter.setBrush(c_cHelperDisc);
            rPainter.drawEllipse(c, fRing, fRing);
            // Every stroke's dark rim first, so that no rim crosses a white stroke.
            rPainter.setBrush(Qt::NoBrush);
            rPainter.setPen(QPen(c_cHelperRim, fRingWidth + fRim));
            rPainter.drawEllipse(c, fRing, fRing);
            rPainter.setPen(
                QPen(c_cHelperRim, fGlyphWidth + fRim, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            rPainter.drawPath(cGlyph);
            if (!bLetter)
            {
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cHelperRim);
                rPainter.drawEllipse(c, 0.1 * s + 0.5 * fRim, 0.1 * s + 0.5 * fRim);
            }
            rPainter.setBrush(Qt::NoBrush);
            rPainter.setPen(QPen(c_cHelperGlyph, fRingWidth));
            rPainter.drawEllipse(c, fRing, fRing);
            rPainter.setPen(QPen(c_cHelperGlyph, fGlyphWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            rPainter.drawPath(cGlyph);
            if (!bLetter)
            {
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cHelperGlyph);
                rPainter.drawEllipse(c, 0.1 * s, 0.1 * s);
            }
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}
