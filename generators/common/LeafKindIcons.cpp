// Painted icons of the leaf kinds and the Targa writer that stores them.

#include "generators/common/LeafKindIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// Full white keeps the glyph neutral for the later tint, while the grey 150 stays distinct on top
// of a white fill, so veins, seams and patch edges remain readable.
const QColor c_cGlyph(255, 255, 255);
const QColor c_cDetail(150, 150, 150);

// A leaf of length 1 along +y from the origin (its stalk end), widest a little below the middle.
QPainterPath UnitLeaf()
{
    // One cubic runs up the right edge to the tip and the second runs back down the left edge with
    // the control points mirrored. At the middle of a curve x is 0.375 * (0.42 + 0.46) = 0.33 and
    // y is 0.425, so the leaf is about 0.66 wide for a length of 1.
    QPainterPath cPath;
    cPath.moveTo(0.0, 0.0);
    cPath.cubicTo(0.42, 0.18, 0.46, 0.62, 0.0, 1.0);
    cPath.cubicTo(-0.46, 0.62, -0.42, 0.18, 0.0, 0.0);
    cPath.closeSubpath();
    return cPath;
}

// Moves the unit leaf to its stalk end (x, y) in pixels, turned by fDegrees (0: pointing up) and
// scaled to fLength pixels.
QTransform LeafPlacement(qreal x, qreal y, qreal fDegrees, qreal fLength)
{
    // Qt applies the call made last to a point first, so a point is scaled, then turned, then
    // moved. The extra 180 degrees is needed because y grows downward in the image: without it the
    // unit leaf's tip would point down. Positive angles lean to the right. For the leaf mesh icon
    // (start 20.48, 47.36, length 47.36, 40 degrees) the tip lands near (50.9, 11.1).
    QTransform cTransform;
    cTransform.translate(x, y);
    cTransform.rotate(180.0 + fDegrees);
    cTransform.scale(fLength, fLength);
    return cTransform;
}

void DrawLeaf(QPainter& rPainter, const QTransform& cPlace, bool bFilled, bool bVeins)
{
    // The path is mapped here instead of setting the transform on the painter, because the painter
    // would then scale the pen widths by the leaf length as well.
    const QPainterPath cLeaf = cPlace.map(UnitLeaf());
    if (bFilled)
    {
        rPainter.setPen(Qt::NoPen);
        rPainter.setBrush(c_cGlyph);
    }
    else
    {
        rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        rPainter.setBrush(Qt::NoBrush);
    }
    rPainter.drawPath(cLeaf);
    if (!bVeins)
        return;
    rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap));
    // The midrib stops short of both the stalk end and the tip, which keeps the round pen caps off
    // the two points of the outline.
    rPainter.drawLine(cPlace.map(QPointF(0.0, 0.04)), cPlace.map(QPointF(0.0, 0.9)));
    for (qreal t : {0.3, 0.5, 0.7})
    {
        // The side veins get shorter toward the tip: the reach is 0.24 at t = 0.3, 0.2112 at 0.5
        // and 0.1824 at 0.7, in units of the leaf length. Each vein ends 0.14 further up than it
        // starts, so the pairs form a V open to the tip.
        const qreal fReach = 0.24 * (1.0 - 0.6 * (t - 0.3));
        rPainter.drawLine(cPlace.map(QPointF(0.0, t)), cPlace.map(QPointF(fReach, t + 0.14)));
        rPainter.drawLine(cPlace.map(QPointF(0.0, t)), cPlace.map(QPointF(-fReach, t + 0.14)));
    }
}

// The outline of a zone seen from a slant: a ring round the area, a radius line from its centre.
void DrawZoneRing(QPainter& rPainter, qreal s)
{
    rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    rPainter.setBrush(Qt::NoBrush);
    // The horizontal radius 0.42 and the centre 0.5 add up to the 0.92 at which the radius line
    // below ends, so the line just meets the ring. Change these together.
    rPainter.drawEllipse(QPointF(0.5 * s, 0.66 * s), 0.42 * s, 0.24 * s);
    rPainter.setPen(QPen(c_cGlyph, 2.0, Qt::SolidLine, Qt::RoundCap));
    rPainter.drawLine(QPointF(0.5 * s, 0.66 * s), QPointF(0.92 * s, 0.66 * s));
}

void DrawStalk(QPainter& rPainter, const QPointF& cFrom, const QPointF& cTo)
{
    rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap));
    rPainter.drawLine(cFrom, cTo);
}
} // namespace

const std::vector<SLeafKindIcon>& GetLeafKindIcons()
{
    // Built once on the first call and kept until the program ends, so callers may hold the
    // reference. Entry i carries glyph number i; a new icon needs an entry here and a case in
    // PaintLeafKindIcon, otherwise it is painted as the leaf card.
    static const std::vector<SLeafKindIcon> s_vIcons = {
        {"generator_leaf_mesh.tga", 0}, {"generator_leaf.tga", 1}, {"generator_leaf_batch.tga", 2},
        {"generator_leaf_card.tga", 3}, {"generator_cap.tga", 4},  {"generator_new_frond.tga", 5},
        {"generator_fin.tga", 6},       {"generator_zone.tga", 7}, {"generator_zone_mesh.tga", 8}};
    return s_vIcons;
}

QImage PaintTransparentImage(int nWidth, int nHeight, QImage::Format eFormat,
                             const std::function<void(QPainter&)>& fnPaint)
{
    QImage cImage(nWidth, nHeight, eFormat);
    // A new QImage has uninitialised pixels, so the fill must come before any painting.
    cImage.fill(Qt::transparent);
    QPainter cPainter(&cImage);
    cPainter.setRenderHint(QPainter::Antialiasing, true);
    // The callback runs to its end inside this call, so a lambda may capture the caller's locals
    // by reference. An empty function object throws std::bad_function_call.
    fnPaint(cPainter);
    // The painter has to let go of the image before it is returned, since the return value is
    // formed before the local painter would be destroyed.
    cPainter.end();
    return cImage;
}

// All coordinates are fractions of the side length s, so the shapes follow c_nLeafKindIconSize,
// but the pen widths are fixed in pixels and do not. A number outside 0 to 8 gives the leaf card.
QImage PaintLeafKindIcon(int nGlyph)
{
    const qreal s = c_nLeafKindIconSize;
    // Painting happens in the premultiplied format that Qt's raster painter blends in directly;
    // the straight alpha promised to callers is made at the end.
    const QImage cImage = PaintTransparentImage(
        c_nLeafKindIconSize, c_nLeafKindIconSize, QImage::Format_ARGB32_Premultiplied,
        [nGlyph, s](QPainter& rPainter)
        {
            switch (nGlyph)
            {
            case 0: // Leaf mesh: a full leaf with its veins on a short stalk.
                // The stalk's end and the leaf's placement are the same point, which is what joins
                // the two. The other icons with stalks rely on this too, so move both together.
                DrawStalk(rPainter, QPointF(0.2 * s, 0.86 * s), QPointF(0.32 * s, 0.74 * s));
                DrawLeaf(rPainter, LeafPlacement(0.32 * s, 0.74 * s, 40.0, 0.74 * s), true, true);
                break;
            case 1: // Leaf: the outline of a plain leaf.
                DrawStalk(rPainter, QPointF(0.22 * s, 0.86 * s), QPointF(0.32 * s, 0.76 * s));
                DrawLeaf(rPainter, LeafPlacement(0.32 * s, 0.76 * s, 40.0, 0.7 * s), false, false);
                break;
            case 2: // Batched leaves: three leaves from one twig.
                DrawStalk(rPainter, QPointF(0.5 * s, 0.94 * s), QPointF(0.5 * s, 0.6 * s));
                // All three leaves start at the top of the twig. The middle one is longer (0.54
                // against 0.42) and is drawn last, so it covers the inner parts of the two side
                // leaves.
                DrawLeaf(rPainter, LeafPlacement(0.5 * s, 0.6 * s, -55.0, 0.42 * s), true, true);
                DrawLeaf(rPainter, LeafPlacement(0.5 * s, 0.6 * s, 55.0, 0.42 * s), true, true);
                DrawLeaf(rPainter, LeafPlacement(0.5 * s, 0.6 * s, 0.0, 0.54 * s), true, true);
                break;
            case 4: // Cap: the end of a branch closed by a dome.
            {
                rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawLine(QPointF(0.3 * s, 0.94 * s), QPointF(0.3 * s, 0.5 * s));
                rPainter.drawLine(QPointF(0.7 * s, 0.94 * s), QPointF(0.7 * s, 0.5 * s));
                QPainterPath cDome;
                // The dome starts 0.04 * s, about 2.6 pixels, outside each branch line, so it
                // overhangs the branch like a lid. The curve does not reach its control points at
                // 0.12: its top is at 0.215 * s.
                cDome.moveTo(0.26 * s, 0.5 * s);
                cDome.cubicTo(0.26 * s, 0.12 * s, 0.74 * s, 0.12 * s, 0.74 * s, 0.5 * s);
                cDome.closeSubpath();
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cGlyph);
                rPainter.drawPath(cDome);
                // Drawn after the dome so that the grey seam between cap and branch shows on the
                // white fill.
                rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.3 * s, 0.5 * s), QPointF(0.7 * s, 0.5 * s));
                break;
            }
            case 5: // Frond: a curved midrib with leaflets on both sides, shorter toward the tip.
            {
                QPainterPath cRib;
                cRib.moveTo(0.2 * s, 0.9 * s);
                cRib.cubicTo(0.45 * s, 0.6 * s, 0.6 * s, 0.35 * s, 0.82 * s, 0.12 * s);
                rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawPath(cRib);
                // Leaflets: strokes leaning toward the tip, one on each side of the rib.
                rPainter.setPen(QPen(c_cGlyph, 5.0, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 6; ++i)
                {
                    // The six strokes start at t = 0.12 to 0.82. On a single cubic pointAtPercent
                    // takes t as the curve parameter, not as a share of the arc length, so the
                    // spacing along the rib is not exactly even.
                    const qreal t = 0.12 + 0.14 * i;
                    const QPointF cAt = cRib.pointAtPercent(t);
                    // A second point slightly ahead gives the rib's direction by difference. The
                    // limit keeps the argument inside the range that pointAtPercent accepts; with
                    // six strokes the largest value is 0.84.
                    const QPointF cAhead = cRib.pointAtPercent(std::min(t + 0.02, 1.0));
                    QPointF d = cAhead - cAt;
                    const qreal fLength = std::hypot(d.x(), d.y());
                    // Two coinciding points give no direction, and the division below would be by
                    // zero.
                    if (fLength <= 0.0)
                        continue;
                    d /= fLength;
                    const QPointF n(-d.y(), d.x());
                    // The reach falls from 0.3 * 64 = 19.2 pixels at the first pair to 0.125 * 64
                    // = 8 pixels at the sixth. As n and d are perpendicular unit vectors and 0.8²
                    // + 0.6² = 1, each stroke is exactly fReach long.
                    const qreal fReach = (0.3 - 0.035 * i) * s;
                    rPainter.drawLine(cAt, cAt + (n * 0.8 + d * 0.6) * fReach);
                    rPainter.drawLine(cAt, cAt + (n * -0.8 + d * 0.6) * fReach);
                }
                break;
            }
            case 6: // Fin: a branch with flat plates standing out of its side.
            {
                rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawLine(QPointF(0.36 * s, 0.94 * s), QPointF(0.36 * s, 0.06 * s));
                rPainter.drawLine(QPointF(0.54 * s, 0.94 * s), QPointF(0.54 * s, 0.06 * s));
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cGlyph);
                for (int i = 0; i < 3; ++i)
                {
                    // The plates start at 0.2, 0.46 and 0.72 of the height. Each is 0.16 high
                    // where it meets the right branch line at x = 0.54, which leaves gaps of 0.1
                    // between them.
                    const qreal y = (0.2 + 0.26 * i) * s;
                    QPainterPath cFin;
                    cFin.moveTo(0.54 * s, y);
                    cFin.cubicTo(0.74 * s, y - 0.04 * s, 0.9 * s, y + 0.06 * s, 0.86 * s, y + 0.14 * s);
                    cFin.lineTo(0.54 * s, y + 0.16 * s);
                    cFin.closeSubpath();
                    rPainter.drawPath(cFin);
                }
                break;
            }
            case 7: // Zone: the outlined area on its disc, with shoots growing out of it.
            {
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cDetail);
                // The grey disc is painted first and is smaller than the ring (0.34 by 0.18
                // against 0.42 by 0.24), so a transparent band remains between them and the shoots
                // lie on top.
                rPainter.drawEllipse(QPointF(0.5 * s, 0.66 * s), 0.34 * s, 0.18 * s);
                DrawZoneRing(rPainter, s);
                DrawStalk(rPainter, QPointF(0.34 * s, 0.66 * s), QPointF(0.28 * s, 0.36 * s));
                DrawStalk(rPainter, QPointF(0.5 * s, 0.72 * s), QPointF(0.52 * s, 0.3 * s));
                DrawLeaf(rPainter, LeafPlacement(0.28 * s, 0.36 * s, -20.0, 0.26 * s), true, false);
                DrawLeaf(rPainter, LeafPlacement(0.52 * s, 0.3 * s, 15.0, 0.28 * s), true, false);
                break;
            }
            case 8: // Zone with meshes: the outlined area covered by a domed patch of triangles.
            {
                QPainterPath cPatch;
                cPatch.moveTo(0.14 * s, 0.66 * s);
                cPatch.cubicTo(0.2 * s, 0.16 * s, 0.8 * s, 0.16 * s, 0.86 * s, 0.66 * s);
                cPatch.cubicTo(0.7 * s, 0.8 * s, 0.3 * s, 0.8 * s, 0.14 * s, 0.66 * s);
                cPatch.closeSubpath();
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cGlyph);
                rPainter.drawPath(cPatch);
                // The patch's edges: two rows of triangles between three bands.
                rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                rPainter.setBrush(Qt::NoBrush);
                // The bands have 4, 3 and 2 points, each one fewer than the band below. The loops
                // tie each upper point i to the lower points i and i + 1, which closes the
                // triangles and keeps i + 1 inside the lower array.
                const QPointF aLow[] = {
                    {0.22 * s, 0.66 * s}, {0.4 * s, 0.72 * s}, {0.6 * s, 0.72 * s}, {0.78 * s, 0.66 * s}};
                const QPointF aMid[] = {{0.3 * s, 0.5 * s}, {0.5 * s, 0.54 * s}, {0.7 * s, 0.5 * s}};
                const QPointF aTop[] = {{0.4 * s, 0.36 * s}, {0.6 * s, 0.36 * s}};
                rPainter.drawPolyline(aLow, 4);
                rPainter.drawPolyline(aMid, 3);
                rPainter.drawPolyline(aTop, 2);
                for (int i = 0; i < 3; ++i)
                {
                    rPainter.drawLine(aLow[i], aMid[i]);
                    rPainter.drawLine(aMid[i], aLow[i + 1]);
                }
                for (int i = 0; i < 2; ++i)
                {
                    rPainter.drawLine(aMid[i], aTop[i]);
                    rPainter.drawLine(aTop[i], aMid[i + 1]);
                }
                // The ring comes last so that its front edge and radius line lie over the patch.
                DrawZoneRing(rPainter, s);
                break;
            }
            case 3: // Leaf card: a flat card with a leaf on it.
            default:
                // Square caps and mitred joins keep the card's corners sharp, unlike the round
                // pens of the other glyphs. The leaf runs from 0.82 up to 0.2, inside the frame
                // from 0.1 to 0.9.
                rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawRect(QRectF(0.1 * s, 0.1 * s, 0.8 * s, 0.8 * s));
                DrawLeaf(rPainter, LeafPlacement(0.5 * s, 0.82 * s, 0.0, 0.62 * s), true, true);
                break;
            }
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}

bool WriteTargaImage(const QImage& cImage, const std::string& strFile)
{
    // The header stores width and height in 16 bits each, so a larger side would be cut off
    // silently.
    if (cImage.isNull() || cImage.width() > 0xFFFF || cImage.height() > 0xFFFF)
        return false;
    const int w = cImage.width(), h = cImage.height();
    // Uncompressed true colour, 32 bits per pixel with 8 alpha bits, origin at the bottom left.
    std::array<unsigned char, 18> aHeader{};
    aHeader[2] = 2;
    // Both sizes are stored low byte first: a width of 300 becomes 44 and 1.
    aHeader[12] = static_cast<unsigned char>(w & 0xFF);
    aHeader[13] = static_cast<unsigned char>(w >> 8);
    aHeader[14] = static_cast<unsigned char>(h & 0xFF);
    aHeader[15] = static_cast<unsigned char>(h >> 8);
    aHeader[16] = 32;
    // The low four bits give the number of alpha bits. The origin bits stay 0, meaning bottom
    // left, and that is why the rows are written bottom first below.
    aHeader[17] = 8;
    return WriteBgraImageFile(std::vector<unsigned char>(aHeader.begin(), aHeader.end()), cImage, true,
                              strFile);
}

// The header is taken by value and the pixels are appended to it, so the whole file goes out in
// one write. A null image adds no pixels, leaving just the header.
bool WriteBgraImageFile(std::vector<unsigned char> vData, const QImage& cImage, bool bBottomRowFirst,
                        const std::string& strFile)
{
    // The QRgb access below needs 32-bit ARGB pixels, and the conversion also turns premultiplied
    // colours back into straight ones.
    const QImage cPixels = cImage.convertToFormat(QImage::Format_ARGB32);
    const int w = cPixels.width(), h = cPixels.height();
    vData.reserve(vData.size() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    for (int i = 0; i < h; ++i)
    {
        // With 64 rows and bBottomRowFirst set, the first pass reads row 63 and the last one row
        // 0.
        const int y = bBottomRowFirst ? h - 1 - i : i;
        const QRgb* pRow = reinterpret_cast<const QRgb*>(cPixels.constScanLine(y));
        for (int x = 0; x < w; ++x)
        {
            // Writing the channels one by one fixes the byte order in the file whatever the byte
            // order of the machine.
            vData.push_back(static_cast<unsigned char>(qBlue(pRow[x])));
            vData.push_back(static_cast<unsigned char>(qGreen(pRow[x])));
            vData.push_back(static_cast<unsigned char>(qRed(pRow[x])));
            vData.push_back(static_cast<unsigned char>(qAlpha(pRow[x])));
        }
    }
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(strFile.c_str(), "wb"), &std::fclose);
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(vData.data(), 1, vData.size(), pFile.get()) == vData.size();
    // release() hands the file over so that the smart pointer does not close it a second time. The
    // result of fclose counts because buffered bytes may only reach the disk there, and it stands
    // first so that the file is closed even after a short write. A failed write can leave a
    // partial file behind.
    return std::fclose(pFile.release()) == 0 && bWritten;
}
