// The generation editor's painted images.
#include "editors/GenerationEditorImages.h"

#include "generators/common/LeafKindIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace
{
// Side in pixels of the square icons; GroupLayer uses half of it as its height. The painters draw
// with literal coordinates around a centre of (32, 32), so a new value here would change the
// canvas but not scale or re-centre the drawings on it.
constexpr int c_nIcon = 64;

// Gives the coloured images one pixel format with 8-bit alpha, so a painter may leave pixels
// untouched or draw them half transparent. PaintHandCursor doesn't come through here because it
// needs a 1-bit result.
QImage Paint(int nWidth, int nHeight, const std::function<void(QPainter&)>& fnPaint)
{
    return PaintTransparentImage(nWidth, nHeight, QImage::Format_ARGB32, fnPaint);
}

// Shorthand for a c_nIcon by c_nIcon canvas. Painters passed to it work in coordinates from 0 to
// 64 on both axes.
QImage Square(const std::function<void(QPainter&)>& fnPaint)
{
    return Paint(c_nIcon, c_nIcon, fnPaint);
}

// A soft disc: full alpha up to fInner of the radius, fading to nothing at the edge.
QImage SoftDisc(double fInner, int nAlpha)
{
    return Square(
        [=](QPainter& p)
        {
            QRadialGradient g(QPointF(32, 32), 32);
            g.setColorAt(0.0, QColor(255, 255, 255, nAlpha));
            // Equal alpha at 0.0 and fInner makes a flat core, and the fade starts after it. With
            // fInner 0.45 the core reaches 0.45 * 32 = 14.4 pixels from the centre, then alpha
            // falls evenly to 0 at 32. The colour stays white throughout, so just the transparency
            // changes.
            g.setColorAt(fInner, QColor(255, 255, 255, nAlpha));
            g.setColorAt(1.0, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(32, 32), 32, 32);
        });
}

// A glowing ring around the icon's edge.
QImage GlowRing(double fRadius, double fWidth)
{
    return Square(
        [=](QPainter& p)
        {
            QRadialGradient g(QPointF(32, 32), 32);
            // Gradient stops are fractions of the 32-pixel radius, so the pixel arguments are
            // scaled first. GlowRing(28, 6) gives r = 0.875 and w = 0.1875: the glow begins at
            // 0.6875, which is 22 pixels out, and peaks at 28.
            const double r = fRadius / 32.0, w = fWidth / 32.0;
            g.setColorAt(0.0, QColor(255, 255, 255, 0));
            g.setColorAt(std::max(0.0, r - w), QColor(255, 255, 255, 0));
            g.setColorAt(r, QColor(255, 255, 255, 255));
            // Stops must lie between 0 and 1, hence the clamps. For GlowRing(28, 6) r + w is
            // 1.0625 and becomes 1.0, so the outer fade takes the 4 pixels left up to the edge
            // instead of 6.
            g.setColorAt(std::min(1.0, r + w), QColor(255, 255, 255, 0));
            g.setColorAt(1.0, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(32, 32), 32, 32);
        });
}

// The pen is centred on the circle, so the stroke reaches fRadius + fWidth / 2. Ring(29, 4) and
// Ring(29.5, 3) both end at 31, one pixel inside the canvas; a sum above 32 would be cut off at
// the sides.
QImage Ring(double fRadius, double fWidth)
{
    return Square(
        [=](QPainter& p)
        {
            p.setPen(QPen(Qt::white, fWidth));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(32, 32), fRadius, fRadius);
        });
}

// Round caps lengthen a line by half the pen width at both ends, which matters when placing end
// points: a 6-pixel line reaches 3 pixels beyond its coordinates.
QPen WhitePen(double fWidth)
{
    return QPen(Qt::white, fWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A pencil leaning to the right, its tip at the bottom left, inside a box of side s at (x, y).
void DrawPencil(QPainter& p, double x, double y, double s, const QColor& cColor)
{
    // Transform, pen and brush all change below. The restore at the end lets a caller go on
    // drawing in plain icon coordinates, as the crossed-out pencil does with its circle and bar.
    p.save();
    // Moving the origin to the middle of the box first makes the rotation turn the pencil about
    // its own centre. The body is then built upright with its tip down, and the clockwise 45
    // degrees swing that tip to the bottom left.
    p.translate(x + s / 2, y + s / 2);
    p.rotate(45.0);
    p.setPen(QPen(QColor(40, 40, 40), s * 0.06));
    p.setBrush(cColor);
    // Width and length follow s, so the pencil scales with its box. For s = 44 the length is 39.6:
    // the tip lies 19.8 below the centre before the turn, and about 14 left of and 14 below it
    // afterwards.
    const double w = s * 0.22, l = s * 0.9;
    QPainterPath cBody;
    cBody.moveTo(-w / 2, -l / 2);
    cBody.lineTo(w / 2, -l / 2);
    cBody.lineTo(w / 2, l / 4);
    cBody.lineTo(0, l / 2);
    cBody.lineTo(-w / 2, l / 4);
    cBody.closeSubpath();
    p.drawPath(cBody);
    p.restore();
}

// The collapsed group stack: a flat ellipse edge; bTop the upper, thinner layer.
QImage GroupLayer(bool bTop, bool bSelected)
{
    // The canvas is 64 by 32, and both layers are centred on x = 32. With the 2-pixel outline the
    // upper layer ends at y = 14 (4 + 9 + 1) and the lower one starts at y = 14 (15 - 1), so laid
    // over each other at the same place they meet without overlapping. Moving one means moving the
    // other.
    return Paint(c_nIcon, c_nIcon / 2,
                 [=](QPainter& p)
                 {
                     const QColor c = bSelected ? QColor(255, 230, 60) : QColor(240, 240, 240);
                     p.setPen(QPen(QColor(30, 30, 30, 200), 2.0));
                     p.setBrush(c);
                     if (bTop)
                         p.drawRoundedRect(QRectF(10, 4, 44, 9), 4.5, 4.5);
                     else
                         p.drawRoundedRect(QRectF(6, 15, 52, 10), 5, 5);
                 });
}

// Three curved strokes blowing to the right: the Forces icon.
QImage ForceIcon(bool bHover)
{
    return Square(
        [=](QPainter& p)
        {
            p.setPen(Qt::NoPen);
            p.setBrush(bHover ? QColor(255, 240, 120) : QColor(220, 228, 236));
            p.drawEllipse(QPointF(32, 32), 30, 30);
            p.setPen(QPen(QColor(40, 60, 80), 5.0, Qt::SolidLine, Qt::RoundCap));
            // drawPath fills open paths too, so the disc's brush has to be dropped before the
            // strokes are drawn.
            p.setBrush(Qt::NoBrush);
            for (int i = 0; i < 3; ++i)
            {
                // Baselines fall at y = 20, 32 and 44, evenly spread about the icon's centre. The
                // quadTo then hooks the end of the stroke upwards, to 9 pixels above its baseline.
                const double y = 20 + 12 * i;
                QPainterPath cStroke;
                cStroke.moveTo(12, y);
                cStroke.cubicTo(24, y - 6, 34, y + 6, 46, y);
                cStroke.quadTo(54, y - 4, 50, y - 9);
                p.drawPath(cStroke);
            }
        });
}

// A ball hitting a wall: the Collision icon.
QImage CollisionIcon(bool bHover)
{
    return Square(
        [=](QPainter& p)
        {
            p.setPen(Qt::NoPen);
            p.setBrush(bHover ? QColor(255, 240, 120) : QColor(220, 228, 236));
            p.drawEllipse(QPointF(32, 32), 30, 30);
            p.setBrush(QColor(40, 60, 80));
            p.drawRect(QRectF(42, 14, 6, 36));
            // The gradient's centre is 4 pixels left of and above the ball's centre at (28, 32),
            // which makes the ball look lit from the top left. Parts of the ball more than 14
            // pixels from the highlight keep the darker end colour.
            QRadialGradient g(QPointF(24, 28), 14);
            g.setColorAt(0.0, QColor(250, 250, 250));
            g.setColorAt(1.0, QColor(90, 110, 130));
            p.setBrush(g);
            // The ball's right side is at 28 + 11 = 39 and the wall starts at 42, which leaves a
            // 3-pixel gap between them.
            p.drawEllipse(QPointF(28, 32), 11, 11);
        });
}

// A round badge of its own colour with a white sign.
QImage MessageBadge(int nKind)
{
    return Square(
        [=](QPainter& p)
        {
            p.setPen(QPen(QColor(20, 20, 20), 3.0));
            QFont cFont("DejaVu Sans");
            cFont.setBold(true);
            // A pixel size, unlike a point size, doesn't depend on the resolution of the paint
            // device, so the sign keeps its proportion to the badge.
            cFont.setPixelSize(40);
            p.setFont(cFont);
            // The warning is the one kind that isn't round. It returns early, because the code
            // after this block would paint a disc over the triangle.
            if (nKind == 1)
            {
                // Warning: a yellow triangle.
                QPainterPath cTriangle;
                cTriangle.moveTo(32, 4);
                cTriangle.lineTo(61, 58);
                cTriangle.lineTo(3, 58);
                cTriangle.closeSubpath();
                p.setBrush(QColor(250, 200, 30));
                p.drawPath(cTriangle);
                // Text takes its colour from the pen. The box below starts at y = 14, which
                // centres the sign at y = 36, in the wider part of the triangle.
                p.setPen(QColor(20, 20, 20));
                p.drawText(QRectF(0, 14, 64, 44), Qt::AlignCenter, "!");
                return;
            }
            // Kind 0 is the blue "i"; any value other than 0 and 1 gives the red "x", for which
            // the table passes 2.
            p.setBrush(nKind == 0 ? QColor(60, 130, 220) : QColor(215, 45, 40));
            p.drawEllipse(QPointF(32, 32), 29, 29);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, nKind == 0 ? "i" : "x");
        });
}

// Centres the text on a 64 by 64 canvas whatever its length, so text wider than that at nPixels
// loses its ends. The lambda holds the pointer and not a copy of the text; the callers pass
// literals, which live as long as the program.
QImage TextGlyph(const char* szText, int nPixels, const QColor& cColor)
{
    return Square(
        [=](QPainter& p)
        {
            QFont cFont("DejaVu Sans");
            cFont.setBold(true);
            cFont.setPixelSize(nPixels);
            p.setFont(cFont);
            p.setPen(cColor);
            p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, szText);
        });
}

// Paints on a 24 by 24 canvas, so its coordinates don't compare with those of the 64-pixel icons.
// The kinds are plain numbers that must agree with the calls in Images(). Kind 4 has no label of
// its own and takes the default branch, the upward arrow, as would any unknown number.
QImage RibbonIcon(int nKind)
{
    return Paint(24, 24,
                 [=](QPainter& p)
                 {
                     const QColor cInk(60, 70, 84);
                     p.setPen(QPen(cInk, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                     switch (nKind)
                     {
                     case 0: // add
                         p.setPen(QPen(QColor(40, 140, 60), 4.0, Qt::SolidLine, Qt::RoundCap));
                         p.drawLine(QPointF(12, 4), QPointF(12, 20));
                         p.drawLine(QPointF(4, 12), QPointF(20, 12));
                         break;
                     case 1: // actions: a lightning bolt
                     {
                         QPainterPath c;
                         c.moveTo(14, 2);
                         c.lineTo(6, 13);
                         c.lineTo(12, 13);
                         c.lineTo(9, 22);
                         c.lineTo(18, 10);
                         c.lineTo(12, 10);
                         c.closeSubpath();
                         p.setPen(QPen(cInk, 1.0));
                         p.setBrush(QColor(240, 190, 40));
                         p.drawPath(c);
                         break;
                     }
                     case 2: // randomize: a die
                         p.setPen(QPen(cInk, 2.0));
                         p.setBrush(Qt::white);
                         p.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
                         p.setBrush(cInk);
                         // Without a pen the pips keep their radius of exactly 2; the outline pen
                         // would make them a pixel larger all round.
                         p.setPen(Qt::NoPen);
                         for (const QPointF& c : {QPointF(8, 8), QPointF(12, 12), QPointF(16, 16)})
                             p.drawEllipse(c, 2, 2);
                         break;
                     case 3: // options: three sliders
                         for (int i = 0; i < 3; ++i)
                         {
                             // Rails lie at y = 6, 12 and 18. The middle knob sits at x = 15 and
                             // the outer two at x = 8. Pen and brush are set anew in each pass
                             // because the rail needs a pen and the knob must have none.
                             const double y = 6 + 6 * i;
                             p.setPen(QPen(cInk, 2.0, Qt::SolidLine, Qt::RoundCap));
                             p.drawLine(QPointF(3, y), QPointF(21, y));
                             p.setPen(Qt::NoPen);
                             p.setBrush(QColor(90, 130, 200));
                             p.drawEllipse(QPointF(i == 1 ? 15 : 8, y), 3, 3);
                         }
                         break;
                     case 5: // draw into: a target
                         p.setPen(QPen(QColor(200, 50, 40), 2.0));
                         p.setBrush(Qt::white);
                         p.drawEllipse(QPointF(12, 12), 9, 9);
                         p.setBrush(QColor(200, 50, 40));
                         p.drawEllipse(QPointF(12, 12), 4, 4);
                         p.setPen(QPen(cInk, 2.0, Qt::SolidLine, Qt::RoundCap));
                         // The four hairs cross the outer circle, which lies 3 pixels from the
                         // canvas edge, and their end points stop short of the inner disc, whose
                         // edge is 8 pixels in.
                         p.drawLine(QPointF(12, 1), QPointF(12, 6));
                         p.drawLine(QPointF(12, 18), QPointF(12, 23));
                         p.drawLine(QPointF(1, 12), QPointF(6, 12));
                         p.drawLine(QPointF(18, 12), QPointF(23, 12));
                         break;
                     case 6: // lock: a padlock
                         p.setPen(QPen(cInk, 2.5));
                         p.setBrush(Qt::NoBrush);
                         // Qt counts arc angles in sixteenths of a degree, anticlockwise from
                         // three o'clock, so 180 * 16 draws the upper half of the ellipse. That
                         // half ends at y = 9, the middle of the rectangle, where the two straight
                         // legs take over down to the body at y = 11.
                         p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
                         p.drawLine(QPointF(7, 9), QPointF(7, 11));
                         p.drawLine(QPointF(17, 9), QPointF(17, 11));
                         p.setPen(QPen(cInk, 1.0));
                         p.setBrush(QColor(230, 180, 50));
                         // Painted after the shackle, so that the body covers the lower ends of
                         // its legs.
                         p.drawRoundedRect(QRectF(4, 11, 16, 11), 2, 2);
                         p.setBrush(cInk);
                         p.drawEllipse(QPointF(12, 16), 1.5, 1.5);
                         break;
                     default: // upgrade: an arrow up
                     {
                         QPainterPath c;
                         c.moveTo(12, 2);
                         c.lineTo(21, 12);
                         c.lineTo(15, 12);
                         c.lineTo(15, 22);
                         c.lineTo(9, 22);
                         c.lineTo(9, 12);
                         c.lineTo(3, 12);
                         c.closeSubpath();
                         p.setPen(QPen(cInk, 1.0));
                         p.setBrush(QColor(60, 170, 90));
                         p.drawPath(c);
                         break;
                     }
                     }
                 });
}

// The hand's outline as a path in a 32-pixel box, the index fingertip at (5, 0).
QPainterPath HandShape(bool bGrab)
{
    QPainterPath c;
    // The two poses differ in the fingers alone and share palm and thumb. Pointing has the index
    // finger running from y = 0 to 16 with the others starting at 8 to 10; grabbing pulls them all
    // to short stubs starting at 5 or 6.
    if (!bGrab)
    {
        c.addRoundedRect(QRectF(3, 0, 5, 16), 2.5, 2.5); // index finger
        c.addRoundedRect(QRectF(8, 8, 5, 10), 2.5, 2.5);
        c.addRoundedRect(QRectF(13, 9, 5, 10), 2.5, 2.5);
        c.addRoundedRect(QRectF(18, 10, 5, 10), 2.5, 2.5);
    }
    else
    {
        c.addRoundedRect(QRectF(3, 6, 5, 8), 2.5, 2.5);
        c.addRoundedRect(QRectF(8, 5, 5, 9), 2.5, 2.5);
        c.addRoundedRect(QRectF(13, 5, 5, 9), 2.5, 2.5);
        c.addRoundedRect(QRectF(18, 6, 5, 8), 2.5, 2.5);
    }
    c.addRoundedRect(QRectF(3, 12, 20, 14), 5, 5); // palm
    QPainterPath cThumb;
    cThumb.moveTo(3, 16);
    cThumb.lineTo(0, 12);
    cThumb.lineTo(0, 15);
    cThumb.lineTo(4, 22);
    cThumb.closeSubpath();
    c.addPath(cThumb);
    return c.simplified();
}

// A branch kind's glyph: a stem forking into limbs; nVariant 0 plain, 1 subdivided (dots on the
// forks), 2 the spine alone, 3 with small side twigs (the decorator).
QImage BranchGlyph(int nVariant)
{
    return Square(
        [=](QPainter& p)
        {
            // The lone spine gets a slightly wider pen, since it has no limbs to fill the icon.
            p.setPen(WhitePen(nVariant == 2 ? 7.0 : 6.0));
            p.setBrush(Qt::NoBrush);
            // The spine is a single S-shaped curve and returns before the stem and limbs that the
            // other variants share.
            if (nVariant == 2)
            {
                QPainterPath c;
                c.moveTo(32, 56);
                c.cubicTo(26, 40, 40, 26, 32, 8);
                p.drawPath(c);
                return;
            }
            p.drawLine(QPointF(32, 56), QPointF(32, 34));
            p.drawLine(QPointF(32, 34), QPointF(18, 14));
            p.drawLine(QPointF(32, 34), QPointF(46, 14));
            p.drawLine(QPointF(32, 42), QPointF(48, 32));
            // Dots go on the three limb ends and on the main fork at (32, 34); the lower fork at
            // (32, 42) has none. They are 9 pixels across against 6 for the limbs, so they stand
            // out by 1.5 on either side.
            if (nVariant == 1)
            {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                for (const QPointF& c : {QPointF(18, 14), QPointF(46, 14), QPointF(48, 32), QPointF(32, 34)})
                    p.drawEllipse(c, 4.5, 4.5);
            }
            else if (nVariant == 3)
            {
                // Half the limb width marks these as side twigs. Their starting points lie within
                // the thickness of the limbs or the stem, so no gap shows at the joint; moving a
                // limb means moving its twig as well.
                p.setPen(WhitePen(3.0));
                p.drawLine(QPointF(24, 25), QPointF(16, 26));
                p.drawLine(QPointF(40, 25), QPointF(48, 24));
                p.drawLine(QPointF(32, 48), QPointF(22, 44));
            }
        });
}

// The single table behind both the listing and the writing of the images. An entry pairs a file
// name, relative to the output folder, with a function that paints the picture when called, so
// building the table paints nothing. The extension decides how the file is written, and a repeated
// name would overwrite the earlier file. To add an image, add an entry here.
const std::vector<SGenerationEditorImage>& Images()
{
    // Built on the first call and kept until the program ends, so references to it and its entries
    // stay valid.
    static const std::vector<SGenerationEditorImage> s_vImages = {
        {"generation_ground.png",
         []
         {
             return Paint(256, 64,
                          [](QPainter& p)
                          {
                              // The gradient spans the full height while the shape starts at y =
                              // 10, so its top edge isn't quite invisible: 10 / 64 is 0.156, which
                              // gives an alpha of about 42. It reaches 200 at y = 48 and is opaque
                              // at the bottom.
                              QLinearGradient g(0, 0, 0, 64);
                              g.setColorAt(0.0, QColor(255, 255, 255, 0));
                              g.setColorAt(0.75, QColor(255, 255, 255, 200));
                              g.setColorAt(1.0, QColor(255, 255, 255, 255));
                              p.setPen(Qt::NoPen);
                              p.setBrush(g);
                              QPainterPath c;
                              c.addRoundedRect(QRectF(0, 10, 256, 54), 24, 24);
                              p.drawPath(c);
                          });
         }},
        {"generator_shadow.png", [] { return SoftDisc(0.45, 255); }},
        {"generator_ring.png", [] { return Ring(29, 4); }},
        {"generator_link.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     // The 8-pixel outline is centred on radius 26 and so covers 22 to 30, leaving
                     // a white disc of radius 22.
                     p.setPen(QPen(QColor(60, 70, 84), 8.0));
                     p.setBrush(Qt::white);
                     p.drawEllipse(QPointF(32, 32), 26, 26);
                 });
         }},
        {"generator_highlight.tga", [] { return GlowRing(28, 6); }},
        {"arrow.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     QPainterPath c;
                     c.moveTo(32, 60);
                     c.lineTo(4, 8);
                     // This notch lies 12 pixels below the two barbs at y = 8 and turns the
                     // triangle into an arrowhead pointing down.
                     c.lineTo(32, 20);
                     c.lineTo(60, 8);
                     c.closeSubpath();
                     p.setPen(Qt::NoPen);
                     p.setBrush(Qt::white);
                     p.drawPath(c);
                 });
         }},
        {"generator_hand-drawn.png",
         [] { return Square([](QPainter& p) { DrawPencil(p, 22, 22, 22, QColor(250, 250, 250)); }); }},
        {"generator_target.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(QPen(QColor(200, 30, 30), 3.0));
                     p.setBrush(Qt::white);
                     p.drawEllipse(QPointF(32, 32), 10, 10);
                     p.setBrush(QColor(200, 30, 30));
                     p.drawEllipse(QPointF(32, 32), 4, 4);
                 });
         }},
        {"generator_not_hand_drawn_source.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     // The pencil comes first so that the red sign lies on top of it.
                     DrawPencil(p, 10, 10, 44, QColor(230, 230, 230));
                     p.setPen(QPen(QColor(210, 40, 40), 7.0, Qt::SolidLine, Qt::RoundCap));
                     p.setBrush(Qt::NoBrush);
                     p.drawEllipse(QPointF(32, 32), 24, 24);
                     // The bar's ends are 17 pixels from the centre on both axes, about 24 along
                     // the diagonal, which puts them on the circle of radius 24.
                     p.drawLine(QPointF(15, 15), QPointF(49, 49));
                 });
         }},
        {"generator_hidden.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(255, 255, 255, 110));
                     p.drawEllipse(QPointF(32, 32), 29, 29);
                     p.setPen(WhitePen(6.0));
                     // The slash reaches about 25.5 pixels from the centre plus 3 for the round
                     // cap, so it stays just inside the faint disc of radius 29.
                     p.drawLine(QPointF(14, 50), QPointF(50, 14));
                 });
         }},
        {"generator_drop.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(WhitePen(5.0));
                     p.drawLine(QPointF(32, 6), QPointF(32, 58));
                     p.setPen(Qt::NoPen);
                     p.setBrush(Qt::white);
                     QPainterPath c;
                     c.moveTo(22, 4);
                     c.lineTo(42, 4);
                     c.lineTo(32, 16);
                     c.closeSubpath();
                     // A second moveTo starts a separate triangle in the same path. The upper one
                     // points down and the lower one up, towards each other along the line.
                     c.moveTo(22, 60);
                     c.lineTo(42, 60);
                     c.lineTo(32, 48);
                     c.closeSubpath();
                     p.drawPath(c);
                 });
         }},
        {"generator_group_top.png", [] { return GroupLayer(true, false); }},
        {"generator_group_top_selected.png", [] { return GroupLayer(true, true); }},
        {"generator_group_bottom.png", [] { return GroupLayer(false, false); }},
        {"generator_group_bottom_selected.png", [] { return GroupLayer(false, true); }},
        {"mesh_force_icon.png", [] { return ForceIcon(false); }},
        {"mesh_force_icon_hover.png", [] { return ForceIcon(true); }},
        {"force_icon.png", [] { return ForceIcon(false); }},
        {"force_icon_hover.png", [] { return ForceIcon(true); }},
        {"collision_object_icon.png", [] { return CollisionIcon(false); }},
        {"collision_object_icon_hover.png", [] { return CollisionIcon(true); }},
        {"generator_crosshair.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(WhitePen(4.0));
                     p.setBrush(Qt::NoBrush);
                     p.drawEllipse(QPointF(32, 32), 24, 24);
                     // The hairs cross the circle and stop at 20 and 44. With their round caps of
                     // 2 pixels that leaves an opening of 20 pixels in the middle.
                     p.drawLine(QPointF(32, 2), QPointF(32, 20));
                     p.drawLine(QPointF(32, 44), QPointF(32, 62));
                     p.drawLine(QPointF(2, 32), QPointF(20, 32));
                     p.drawLine(QPointF(44, 32), QPointF(62, 32));
                 });
         }},
        {"object_selected.png", [] { return GlowRing(29, 5); }},
        {"zzz.tga", [] { return TextGlyph("z z", 26, Qt::white); }},
        {"dot.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(QPen(QColor(20, 20, 20), 6.0));
                     p.setBrush(Qt::white);
                     p.drawEllipse(QPointF(32, 32), 26, 26);
                 });
         }},
        {"generator_blank.tga",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(Qt::NoPen);
                     p.setBrush(Qt::white);
                     // generator_border.tga covers radii 28 to 31, so this edge at 30.5 falls
                     // under that ring when the two are stacked at the same size. Shrinking the
                     // disc below 28 would open a gap between them.
                     p.drawEllipse(QPointF(32, 32), 30.5, 30.5);
                 });
         }},
        {"generator_border.tga", [] { return Ring(29.5, 3.0); }},
        // The application icon: the pictures of templates and trees that have none of their own.
        {"grovix.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(58, 74, 92));
                     p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
                     p.setBrush(QColor(120, 78, 44));
                     QPainterPath cTrunk;
                     cTrunk.moveTo(28, 56);
                     cTrunk.lineTo(36, 56);
                     cTrunk.lineTo(34, 30);
                     cTrunk.lineTo(30, 30);
                     cTrunk.closeSubpath();
                     p.drawPath(cTrunk);
                     p.setBrush(QColor(96, 168, 72));
                     // The crown reaches down to y = 39 and is painted after the trunk, hiding the
                     // trunk's top at y = 30. The lighter patch comes last, as a highlight on the
                     // crown's upper left.
                     p.drawEllipse(QPointF(32, 24), 18, 15);
                     p.setBrush(QColor(132, 196, 92));
                     p.drawEllipse(QPointF(26, 20), 8, 7);
                 });
         }},
        {"Property Bar/Note.png", [] { return MessageBadge(0); }},
        {"Property Bar/warning.png", [] { return MessageBadge(1); }},
        {"Property Bar/error.png", [] { return MessageBadge(2); }},
        {"beta_overlay.png", [] { return TextGlyph("beta", 16, QColor(255, 255, 255)); }},
        {"lock_overlay.png",
         []
         {
             return Square(
                 [](QPainter& p)
                 {
                     p.setPen(QPen(Qt::white, 4.0));
                     p.setBrush(Qt::NoBrush);
                     // The upper half of the ellipse ends at y = 38, exactly where the body
                     // starts, so this shackle needs no straight legs.
                     p.drawArc(QRectF(38, 30, 14, 16), 0, 180 * 16);
                     p.setPen(Qt::NoPen);
                     p.setBrush(Qt::white);
                     p.drawRoundedRect(QRectF(35, 38, 20, 16), 3, 3);
                 });
         }},
        {"generator_branch_node.tga", [] { return BranchGlyph(0); }},
        {"generator_branches_subd.tga", [] { return BranchGlyph(1); }},
        {"generator_branch_spine.tga", [] { return BranchGlyph(2); }},
        {"generator_branch_node_decorator.tga", [] { return BranchGlyph(3); }},
        {"Tree Window ToolBar/edit_add_icon.png", [] { return RibbonIcon(0); }},
        {"Generation ToolBar/actions.png", [] { return RibbonIcon(1); }},
        {"Generation ToolBar/randomize.png", [] { return RibbonIcon(2); }},
        {"Generation ToolBar/options.png", [] { return RibbonIcon(3); }},
        {"Generation ToolBar/Upgrade.png", [] { return RibbonIcon(4); }},
        {"Generation ToolBar/target.png", [] { return RibbonIcon(5); }},
        {"Generation ToolBar/lock.png", [] { return RibbonIcon(6); }},
        {"Generation ToolBar/hand_point.bmp", [] { return PaintHandCursor(false, false); }},
        {"Generation ToolBar/hand_point_mask.bmp", [] { return PaintHandCursor(false, true); }},
        {"Generation ToolBar/hand_grab.bmp", [] { return PaintHandCursor(true, false); }},
        {"Generation ToolBar/hand_grab_mask.bmp", [] { return PaintHandCursor(true, true); }},
    };
    return s_vImages;
}
} // namespace

// Lets a caller list the images or paint single ones through m_fnPaint without writing files. It
// is the same table that WriteGenerationEditorImages walks, returned by reference and not copied.
const std::vector<SGenerationEditorImage>& GetGenerationEditorImages()
{
    return Images();
}

// Draws the hand once in colour, then derives a 1-bit picture from its alpha. With bMask the whole
// hand is black; without it just the outline is, and the inside is white like the background. The
// mask is what tells those two whites apart, so both pictures must come from the same HandShape.
QImage PaintHandCursor(bool bGrab, bool bMask)
{
    QImage cShape(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the alpha test below relies on everything outside
    // the hand being 0.
    cShape.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read back through cShape.
        QPainter p(&cShape);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(HandShape(bGrab));
    }
    // The bounds are tested first because pixel() is not valid outside the image. Positions beyond
    // the border count as outside the hand, so a hand pixel in row 0, such as the pointing
    // fingertip, still gets its outline.
    auto Inside = [&cShape](int x, int y)
    { return x >= 0 && y >= 0 && x < 32 && y < 32 && qAlpha(cShape.pixel(x, y)) >= 128; };
    QImage cOut(32, 32, QImage::Format_Mono);
    // A mono image stores indices into this two-entry table, so the fill(0) and setPixel(x, y, 1)
    // below pass an index, not a colour: 0 is white and 1 is black.
    cOut.setColor(0, qRgb(255, 255, 255));
    cOut.setColor(1, qRgb(0, 0, 0));
    cOut.fill(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            if (!Inside(x, y))
                continue;
            // A hand pixel is on the outline when one of its four direct neighbours is outside.
            // Diagonal neighbours don't count, which keeps the line thin at the corners.
            const bool bEdge =
                !Inside(x - 1, y) || !Inside(x + 1, y) || !Inside(x, y - 1) || !Inside(x, y + 1);
            if (bMask || bEdge)
                cOut.setPixel(x, y, 1);
        }
    return cOut;
}

// Writes the whole table below strFolder, replacing files of the same name, and returns how many
// could not be written, so 0 means success. A failure doesn't stop the loop. pvWritten may be
// null; otherwise the paths written are appended in table order, and entries already in it stay.
int WriteGenerationEditorImages(const std::string& strFolder, std::vector<std::string>* pvWritten)
{
    int nFailures = 0;
    for (const SGenerationEditorImage& rImage : Images())
    {
        // The parts are joined with a plain slash, so an empty strFolder yields paths from the
        // root, such as "/arrow.png".
        const QString strFile = QString::fromStdString(strFolder) + "/" + rImage.m_szFile;
        // Some names contain a subfolder, such as "Property Bar/Note.png", and saving doesn't
        // create folders. mkpath makes the missing levels and does no harm when they already
        // exist.
        QDir().mkpath(QFileInfo(strFile).absolutePath());
        const QImage cImage = rImage.m_fnPaint();
        const bool bTarga = strFile.endsWith(".tga", Qt::CaseInsensitive);
        // Qt has no writer for Targa, so those files go through WriteTargaImage. For the rest
        // save() picks the format from the extension, and a name with an extension it can't write
        // would count as a failure.
        const bool bWritten = bTarga ? WriteTargaImage(cImage, strFile.toStdString()) : cImage.save(strFile);
        if (!bWritten)
            ++nFailures;
        else if (pvWritten != nullptr)
            pvWritten->push_back(strFile.toStdString());
    }
    return nFailures;
}
