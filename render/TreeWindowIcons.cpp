/*
 * Paints small button and menu pictures with QPainter and can save them as PNG files. A name is
 * looked up first in a table of painting callbacks, then in a list of force file names whose index
 * selects a glyph. Either way Paint supplies a cleared image and a fresh painter, so a callback
 * can rely on the default state and need not restore what it changes. The list of names is built
 * from the same two tables, so each listed name has a painter behind it.
 */
#include "render/TreeWindowIcons.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>
#include <map>

namespace
{
const QColor c_cInk(52, 62, 78);
const QColor c_cGlyph(236, 236, 236);

// Runs one callback on a new square image. The coordinates in the callbacks are absolute pixels
// laid out for a side of 32, so another nSide would crop them or leave a margin, not scale them.
QImage Paint(const std::function<void(QPainter&)>& fnPaint, int nSide = 32)
{
    QImage cImage(nSide, nSide, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the untouched parts would show
    // noise instead of being transparent.
    cImage.fill(Qt::transparent);
    QPainter p(&cImage);
    p.setRenderHint(QPainter::Antialiasing);
    fnPaint(p);
    return cImage;
}

// Round caps and joins keep the ends of thick lines and the corners of zigzags soft. A cap reaches
// half the width past the end point, which matters for lines that end near the border.
QPen Pen(const QColor& c, double fWidth)
{
    return QPen(c, fWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An arrow from a to b with a filled head.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& c, double fWidth, double fHead = 6.0)
{
    p.setPen(Pen(c, fWidth));
    const QPointF d = b - a;
    // The lower bound avoids a division by zero when a and b coincide; u is then the zero vector
    // and the head collapses to a point.
    const double fLength = std::max(1e-6, std::hypot(d.x(), d.y()));
    const QPointF u = d / fLength, n(-u.y(), u.x());
    // The shaft stops short of the tip, or its round cap would blunt the point, yet runs a little
    // into the head so that no gap shows. For (3, 10) to (28, 10) with a head of 8 it ends at x =
    // 21.6, while the base corners of the head lie at (20, 14.8) and (20, 5.2).
    p.drawLine(a, b - u * fHead * 0.8);
    QPolygonF cHead;
    cHead << b << b - u * fHead + n * fHead * 0.6 << b - u * fHead - n * fHead * 0.6;
    p.setBrush(c);
    p.setPen(Pen(c, 1.0));
    p.drawPolygon(cHead);
    // Drops the fill so that shapes drawn after an arrow stay outlines. The pen is not put back:
    // it stays at width 1 in the arrow's colour, so a caller that goes on drawing must set its
    // own.
    p.setBrush(Qt::NoBrush);
}

// Draws the lids first, then iris and pupil on top. bHalf adds a red stroke across the finished
// eye, so it has to come last.
void Eye(QPainter& p, bool bHalf)
{
    QPainterPath cShape;
    cShape.moveTo(3, 16);
    // A quadratic curve reaches only halfway to its control point, so the lids peak at y = 9.5 and
    // y = 22.5. That just encloses the iris, which spans 10 to 22.
    cShape.quadTo(16, 3, 29, 16);
    cShape.quadTo(16, 29, 3, 16);
    p.setPen(Pen(c_cInk, 2.0));
    p.setBrush(Qt::white);
    p.drawPath(cShape);
    p.setBrush(QColor(70, 130, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 16), 6, 6);
    p.setBrush(c_cInk);
    p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
    if (bHalf)
    {
        p.setPen(Pen(QColor(200, 60, 50), 2.5));
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
    }
}

// The stem at (5, 27), the tip at (28, 4) and the vein all lie on the same diagonal. The gradient
// runs along it too, from cFront at the stem to cBack at the tip.
void Leaf(QPainter& p, QColor cFront, QColor cBack)
{
    QPainterPath cLeaf;
    cLeaf.moveTo(5, 27);
    cLeaf.cubicTo(4, 10, 16, 4, 28, 4);
    cLeaf.cubicTo(28, 18, 20, 28, 5, 27);
    QLinearGradient g(5, 27, 28, 4);
    g.setColorAt(0.0, cFront);
    g.setColorAt(1.0, cBack);
    p.setBrush(g);
    p.setPen(Pen(c_cInk, 1.5));
    p.drawPath(cLeaf);
    p.drawLine(QPointF(5, 27), QPointF(22, 10));
}

// Fakes a lit ball with a radial gradient whose centre is moved up and to the left, which puts the
// highlight there.
void Sphere(QPainter& p, QPointF c, double r, QColor cLight, QColor cDark)
{
    // The rim point farthest from the shifted centre is about 1.57 r away, so a gradient radius of
    // 1.6 r lets the colour come close to cDark at the lower right without reaching it early. With
    // c = (16, 16) and r = 12 the gradient is centred at (11.2, 11.2) with radius 19.2.
    QRadialGradient g(c - QPointF(r * 0.4, r * 0.4), r * 1.6);
    g.setColorAt(0.0, cLight);
    g.setColorAt(1.0, cDark);
    p.setBrush(g);
    p.setPen(Pen(c_cInk, 1.2));
    p.drawEllipse(c, r, r);
}

// Both kinds share the body and differ in the lens: parallel sides, 8 pixels high throughout, for
// bOrtho, and otherwise a funnel that opens from 4 to 14 pixels.
void Camera(QPainter& p, bool bOrtho)
{
    p.setPen(Pen(c_cInk, 1.5));
    p.setBrush(QColor(90, 100, 115));
    p.drawRoundedRect(QRectF(3, 10, 18, 14), 2, 2);
    QPolygonF cLens;
    if (bOrtho)
        cLens << QPointF(21, 13) << QPointF(29, 13) << QPointF(29, 21) << QPointF(21, 21);
    else
        cLens << QPointF(21, 15) << QPointF(29, 10) << QPointF(29, 24) << QPointF(21, 19);
    p.setBrush(QColor(150, 170, 190));
    p.drawPolygon(cLens);
    p.setBrush(QColor(200, 60, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(7, 14), 1.6, 1.6);
}

// The light glyphs of the force kinds.
void ForceGlyph(QPainter& p, int nKind)
{
    // The usual glyph state is set before the switch; a case that needs another width or a fill
    // changes it for itself. The case numbers are the indices of c_aszForceFiles, so the two must
    // keep the same order.
    const QPen cPen = Pen(c_cGlyph, 2.5);
    p.setPen(cPen);
    p.setBrush(Qt::NoBrush);
    switch (nKind)
    {
    case 0: // direction
        Arrow(p, QPointF(4, 26), QPointF(27, 5), c_cGlyph, 3.0, 8.0);
        break;
    case 1: // magnet
    {
        QPainterPath c;
        c.moveTo(8, 4);
        c.lineTo(8, 17);
        // Qt measures arc angles counter-clockwise from three o'clock. Starting at 180 and
        // sweeping 180 runs from (8, 17) through the bottom at (16, 25) to (24, 17), where the
        // right leg goes up.
        c.arcTo(QRectF(8, 9, 16, 16), 180, 180);
        c.lineTo(24, 4);
        p.setPen(Pen(c_cGlyph, 5.0));
        p.drawPath(c);
        break;
    }
    case 2: // gnarl
    {
        QPolygonF c;
        c << QPointF(4, 26) << QPointF(10, 12) << QPointF(15, 22) << QPointF(20, 7) << QPointF(28, 16);
        p.drawPolyline(c);
        break;
    }
    case 3: // twist
    {
        QPainterPath c;
        c.moveTo(16, 16);
        for (int i = 1; i <= 60; ++i)
        {
            // Angle and radius grow together, which gives evenly spaced windings. The last step
            // reaches 13.2 for both: about 2.1 turns, and a radius that still fits the 16 pixels
            // from centre to border.
            const double a = i * 0.22, r = i * 0.22;
            c.lineTo(16 + r * std::cos(a), 16 + r * std::sin(a));
        }
        p.drawPath(c);
        break;
    }
    case 4: // curl
    {
        QPainterPath c;
        c.moveTo(3, 22);
        for (int i = 0; i <= 80; ++i)
        {
            // The angle makes two full turns while the centre moves 26 pixels to the right. The
            // sideways swing is at times faster than that drift, so the line runs backwards and
            // closes into loops instead of a plain wave.
            const double t = i / 80.0, a = t * 4.0 * M_PI;
            c.lineTo(3 + 26 * t + 4 * std::cos(a + M_PI), 18 - 6 * std::sin(a));
        }
        p.drawPath(c);
        break;
    }
    case 5: // planar
    {
        QPolygonF c;
        c << QPointF(3, 22) << QPointF(13, 14) << QPointF(29, 14) << QPointF(19, 22);
        p.drawPolygon(c);
        // The tail sits at (16, 18), the middle of the parallelogram, so the arrow reads as the
        // normal of the plane. It is drawn last because it changes the pen.
        Arrow(p, QPointF(16, 18), QPointF(16, 3), c_cGlyph, 2.5, 6.0);
        break;
    }
    case 6: // geometry: a triangle mesh
    {
        QPolygonF c;
        c << QPointF(4, 26) << QPointF(16, 4) << QPointF(28, 26);
        p.drawPolygon(c);
        p.setPen(Pen(c_cGlyph, 1.8));
        // The three inner lines join the midpoints of the outer edges, for example (10, 15)
        // between (4, 26) and (16, 4), and split the triangle into four.
        p.drawLine(QPointF(10, 15), QPointF(22, 15));
        p.drawLine(QPointF(10, 15), QPointF(16, 26));
        p.drawLine(QPointF(22, 15), QPointF(16, 26));
        break;
    }
    case 7: // return: a U-turn
    {
        QPainterPath c;
        c.moveTo(24, 28);
        c.lineTo(24, 14);
        // Sweeps from the right end (24, 14) over the top to the left end (8, 14), where the line
        // down continues without a break.
        c.arcTo(QRectF(8, 6, 16, 16), 0, 180);
        c.lineTo(8, 20);
        p.drawPath(c);
        Arrow(p, QPointF(8, 18), QPointF(8, 28), c_cGlyph, 2.5, 7.0);
        break;
    }
    case 8: // season light: a sun
        p.setBrush(c_cGlyph);
        p.drawEllipse(QPointF(16, 16), 6, 6);
        for (int i = 0; i < 8; ++i)
        {
            // Eight rays at 45 degree steps. They start at radius 9, outside the disc of radius 6,
            // so a gap stays visible between disc and rays.
            const double a = i * M_PI / 4.0;
            p.drawLine(QPointF(16 + 9 * std::cos(a), 16 + 9 * std::sin(a)),
                       QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
        }
        break;
    case 9: // season wind: streaks and a leaf
        for (int i = 0; i < 3; ++i)
        {
            QPainterPath c;
            const double y = 8 + i * 8;
            c.moveTo(3, y);
            // Control points on opposite sides of y bend each streak into a flat S; the rows lie
            // at y = 8, 16 and 24.
            c.cubicTo(12, y - 4, 18, y + 4, 26, y);
            p.drawPath(c);
        }
        break;
    case 10: // knockout
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    default:
        break;
    }
}

using TPainter = std::function<void(QPainter&)>;

// Maps a file name to its callback. The table is built on the first call and kept for the life of
// the program, so the returned reference and iterators into it stay valid.
const std::map<std::string, TPainter>& Painters()
{
    // The map sorts by key, so the order of the entries below has no effect on the order of the
    // names. Of two entries with the same key only the first would be kept.
    static const std::map<std::string, TPainter> s_mPainters = {
        {"render_icon.png",
         [](QPainter& p) { Sphere(p, QPointF(16, 16), 12, QColor(255, 240, 200), QColor(190, 90, 40)); }},
        {"show_icon.png", [](QPainter& p) { Eye(p, false); }},
        {"edit_visibility_icon.png", [](QPainter& p) { Eye(p, true); }},
        {"zoom_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 3.0));
             p.setBrush(QColor(220, 235, 250));
             p.drawEllipse(QPointF(13, 13), 9, 9);
             p.setPen(Pen(c_cInk, 5.0));
             p.drawLine(QPointF(20, 20), QPointF(28, 28));
         }},
        {"view_target_icon.png",
         [](QPainter& p)
         {
             // No brush is set here: a fresh painter does not fill, so the circles stay rings.
             p.setPen(Pen(QColor(200, 50, 40), 2.0));
             p.drawEllipse(QPointF(16, 16), 10, 10);
             p.drawEllipse(QPointF(16, 16), 4, 4);
             p.drawLine(QPointF(16, 1), QPointF(16, 9));
             p.drawLine(QPointF(16, 23), QPointF(16, 31));
             p.drawLine(QPointF(1, 16), QPointF(9, 16));
             p.drawLine(QPointF(23, 16), QPointF(31, 16));
         }},
        {"forces_icon.png",
         [](QPainter& p)
         {
             Arrow(p, QPointF(3, 10), QPointF(28, 10), QColor(60, 120, 200), 3.0, 8.0);
             Arrow(p, QPointF(3, 22), QPointF(22, 22), QColor(60, 120, 200), 3.0, 8.0);
         }},
        {"collision_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 1.5));
             // The alpha of 200 lets the first ball show through the second where they overlap.
             p.setBrush(QColor(230, 120, 60, 200));
             p.drawEllipse(QPointF(12, 17), 9, 9);
             p.setBrush(QColor(70, 140, 210, 200));
             p.drawEllipse(QPointF(21, 14), 9, 9);
         }},
        {"wind_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(QColor(80, 150, 210), 2.8));
             for (int i = 0; i < 3; ++i)
             {
                 QPainterPath c;
                 const double y = 8 + i * 8;
                 c.moveTo(3, y);
                 // The end moves in by 4 pixels per row, to x = 28, 24 and 20, so the streaks get
                 // shorter downwards.
                 c.cubicTo(14, y - 5, 18, y + 5, 28 - i * 4, y);
                 p.drawPath(c);
             }
         }},
        {"light_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(QColor(220, 150, 20), 2.5));
             for (int i = 0; i < 8; ++i)
             {
                 const double a = i * M_PI / 4.0;
                 p.drawLine(QPointF(16 + 10 * std::cos(a), 16 + 10 * std::sin(a)),
                            QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a)));
             }
             // Sphere sets its own pen and brush, so the ray pen above does not affect the ball's
             // outline.
             Sphere(p, QPointF(16, 16), 7, QColor(255, 250, 200), QColor(240, 180, 30));
         }},
        {"scene_camera_icon.png", [](QPainter& p) { Camera(p, false); }},
        {"camera_central.png", [](QPainter& p) { Camera(p, false); }},
        {"camera_ortho.png", [](QPainter& p) { Camera(p, true); }},
        {"resolution_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 1.5));
             const int aSides[3] = {14, 9, 5};
             double x = 2;
             for (int s : aSides)
             {
                 p.setBrush(QColor(120, 170, 90));
                 // Subtracting the side from 28 stands the squares on one base line, since y grows
                 // downwards. The first starts at x = 2 and the second at 2 + 14 + 2 = 18.
                 p.drawRect(QRectF(x, 28 - s, s, s));
                 x += s + 2;
             }
         }},
        {"generator_mode_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             p.drawLine(QPointF(16, 26), QPointF(8, 8));
             p.drawLine(QPointF(16, 26), QPointF(24, 8));
             p.setBrush(QColor(90, 160, 90));
             // The discs come after the lines so that they cover the line ends at their centres.
             p.drawEllipse(QPointF(16, 26), 4, 4);
             p.setBrush(QColor(90, 140, 210));
             p.drawEllipse(QPointF(8, 8), 4, 4);
             p.drawEllipse(QPointF(24, 8), 4, 4);
         }},
        {"generator.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 1.5));
             p.setBrush(QColor(235, 235, 235));
             p.drawRoundedRect(QRectF(4, 6, 24, 20), 5, 5);
             p.setPen(Pen(QColor(110, 80, 50), 2.5));
             p.drawLine(QPointF(16, 23), QPointF(16, 10));
             p.drawLine(QPointF(16, 15), QPointF(22, 10));
         }},
        {"node_edit_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(QColor(110, 80, 50), 3.5));
             p.drawLine(QPointF(8, 29), QPointF(14, 6));
             p.drawLine(QPointF(12, 15), QPointF(26, 8));
             p.setPen(Pen(c_cInk, 1.5));
             p.setBrush(QColor(250, 220, 40));
             p.drawEllipse(QPointF(12, 15), 4, 4);
         }},
        {"Freehand_mode_icon.png",
         [](QPainter& p)
         {
             // The pencil is drawn upright around the origin and turned by the painter. Rotation
             // is clockwise on screen, so the tip at (0, 14) lands near (6, 26), at the lower
             // left.
             p.translate(16, 16);
             p.rotate(45);
             p.setPen(Pen(c_cInk, 1.5));
             p.setBrush(QColor(240, 190, 60));
             p.drawRect(QRectF(-4, -13, 8, 20));
             QPolygonF cTip;
             cTip << QPointF(-4, 7) << QPointF(4, 7) << QPointF(0, 14);
             p.setBrush(QColor(240, 220, 180));
             p.drawPolygon(cTip);
         }},
        {"edit_gizmo_icon.png",
         [](QPainter& p)
         {
             Arrow(p, QPointF(10, 24), QPointF(29, 24), QColor(210, 50, 40), 2.5, 6.0);
             Arrow(p, QPointF(10, 24), QPointF(10, 3), QColor(50, 110, 220), 2.5, 6.0);
             Arrow(p, QPointF(10, 24), QPointF(21, 13), QColor(40, 170, 60), 2.5, 6.0);
         }},
        {"edit_season_icon.png", [](QPainter& p) { Leaf(p, QColor(70, 160, 60), QColor(230, 130, 30)); }},
        {"leaf_collision_icon.png",
         [](QPainter& p)
         {
             Leaf(p, QColor(70, 160, 60), QColor(120, 190, 80));
             p.setPen(Pen(QColor(200, 50, 40), 3.0));
             p.drawLine(QPointF(18, 18), QPointF(29, 29));
             p.drawLine(QPointF(29, 18), QPointF(18, 29));
         }},
        {"ao_icon.png",
         [](QPainter& p) { Sphere(p, QPointF(16, 16), 12, QColor(250, 250, 250), QColor(40, 40, 40)); }},
        {"export_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             p.setBrush(QColor(200, 170, 120));
             p.drawRect(QRectF(3, 12, 18, 16));
             Arrow(p, QPointF(12, 20), QPointF(29, 4), QColor(40, 150, 60), 3.0, 8.0);
         }},
        {"focus_icon.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.5));
             for (int i = 0; i < 4; ++i)
             {
                 // The two low bits of i pick the signs and so the corner. For i = 0 the corner is
                 // (4, 4), and its two strokes run inwards to (10, 4) and (4, 10).
                 const double sx = (i & 1) ? 1 : -1, sy = (i & 2) ? 1 : -1;
                 const QPointF c(16 + sx * 12, 16 + sy * 12);
                 p.drawLine(c, c - QPointF(sx * 6, 0));
                 p.drawLine(c, c - QPointF(0, sy * 6));
             }
             p.setBrush(QColor(240, 150, 30));
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(16, 16), 4, 4);
         }},
        {"tree_window_properties.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             for (int i = 0; i < 3; ++i)
             {
                 // The remainder puts the slider knobs at x = 9, 16 and 9 on the rows y = 7, 16
                 // and 25.
                 const double y = 7 + i * 9, x = 9 + ((i * 7) % 14);
                 p.drawLine(QPointF(4, y), QPointF(28, y));
                 p.setBrush(QColor(90, 140, 210));
                 p.drawRect(QRectF(x - 3, y - 3, 6, 6));
             }
         }},
        {"big_checked.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(4, 4, 24, 24), 4, 4);
             p.setPen(Pen(QColor(40, 150, 60), 4.0));
             p.drawPolyline(QPolygonF() << QPointF(9, 16) << QPointF(14, 22) << QPointF(24, 9));
         }},
        {"big_unchecked.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(4, 4, 24, 24), 4, 4);
         }},
        {"arrow_left.png",
         [](QPainter& p)
         {
             p.setPen(Qt::NoPen);
             p.setBrush(c_cInk);
             p.drawPolygon(QPolygonF() << QPointF(22, 6) << QPointF(8, 16) << QPointF(22, 26));
         }},
        {"arrow_right.png",
         [](QPainter& p)
         {
             p.setPen(Qt::NoPen);
             p.setBrush(c_cInk);
             p.drawPolygon(QPolygonF() << QPointF(10, 6) << QPointF(24, 16) << QPointF(10, 26));
         }},
        {"translate.png",
         [](QPainter& p)
         {
             Arrow(p, QPointF(16, 16), QPointF(16, 2), c_cInk, 2.5);
             Arrow(p, QPointF(16, 16), QPointF(16, 30), c_cInk, 2.5);
             Arrow(p, QPointF(16, 16), QPointF(2, 16), c_cInk, 2.5);
             Arrow(p, QPointF(16, 16), QPointF(30, 16), c_cInk, 2.5);
         }},
        {"rotate.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.8));
             // drawArc counts in sixteenths of a degree, hence the factor 16. The arc runs
             // counter-clockwise from the top to three o'clock and leaves the upper right quarter
             // open for the arrow head.
             p.drawArc(QRectF(5, 5, 22, 22), 90 * 16, 270 * 16);
             Arrow(p, QPointF(10, 5.5), QPointF(17, 5.5), c_cInk, 2.8, 7.0);
         }},
        {"scale.png",
         [](QPainter& p)
         {
             p.setPen(Pen(c_cInk, 2.0));
             p.drawRect(QRectF(3, 15, 14, 14));
             Arrow(p, QPointF(12, 20), QPointF(29, 3), c_cInk, 2.5, 7.0);
         }},
        {"selection_only.png",
         [](QPainter& p)
         {
             QPen cPen = Pen(c_cInk, 2.0);
             // Dash lengths are multiples of the pen width, so 2.0 means 4 pixels here. The
             // pointer below needs a new pen, or its outline would be dashed as well.
             cPen.setDashPattern({2.0, 2.0});
             p.setPen(cPen);
             p.drawRect(QRectF(4, 4, 20, 20));
             QPolygonF cPointer;
             cPointer << QPointF(16, 14) << QPointF(16, 30) << QPointF(20, 26) << QPointF(24, 31)
                      << QPointF(26, 29) << QPointF(22, 24) << QPointF(28, 23);
             p.setPen(Pen(c_cInk, 1.2));
             p.setBrush(Qt::white);
             p.drawPolygon(cPointer);
         }},
        {"collision_sphere.png",
         [](QPainter& p) { Sphere(p, QPointF(16, 16), 12, QColor(200, 225, 250), QColor(60, 110, 190)); }},
        {"collision_capsule.png",
         [](QPainter& p)
         {
             QLinearGradient g(6, 0, 26, 0);
             g.setColorAt(0.0, QColor(200, 225, 250));
             g.setColorAt(1.0, QColor(60, 110, 190));
             p.setBrush(g);
             p.setPen(Pen(c_cInk, 1.2));
             // A corner radius of half the 16 pixel width turns both ends into half circles.
             p.drawRoundedRect(QRectF(8, 2, 16, 28), 8, 8);
         }},
    };
    return s_mPainters;
}

// The position in this array is the kind that ForceGlyph gets. A new entry needs its case there,
// and the array size and the loop bound in PaintTreeWindowIcon must grow with it.
const char* const c_aszForceFiles[11] = {"force-direction.png",  "force-magnet.png",  "force-gnarl.png",
                                         "force-twist.png",      "force-curl.png",    "force-planar.png",
                                         "force-mesh.png",       "force-return.png",  "force-seasonlight.png",
                                         "force-seasonwind.png", "force-knockout.png"};
} // namespace

const std::vector<std::string>& GetTreeWindowIconNames()
{
    // Filled once, on the first call, from the sorted map and then the force files in array order.
    // Sorting is by character code, so the one name with a capital first letter leads the list.
    static const std::vector<std::string> s_vNames = []
    {
        std::vector<std::string> v;
        for (const auto& r : Painters())
            v.push_back(r.first);
        for (const char* sz : c_aszForceFiles)
            v.push_back(sz);
        return v;
    }();
    return s_vNames;
}

QImage PaintTreeWindowIcon(const std::string& strFile)
{
    // The match is exact, including case and the extension; a path in front of the name would not
    // be found.
    const auto it = Painters().find(strFile);
    if (it != Painters().end())
        return Paint(it->second);
    // Force names are not keys of the map, so they are tried only after it. The index is captured
    // by value and passed on as the kind: "force-gnarl.png" is found at 2 and draws case 2.
    for (int i = 0; i < 11; ++i)
        if (strFile == c_aszForceFiles[i])
            return Paint([i](QPainter& p) { ForceGlyph(p, i); });
    return QImage();
}

int WriteTreeWindowIcons(const std::string& strFolder, std::vector<std::string>* pvWritten)
{
    const QDir cFolder(QString::fromStdString(strFolder));
    // mkpath also succeeds when the folder already exists. If it fails nothing can be written, so
    // every name counts as a failure and pvWritten stays untouched.
    if (!QDir().mkpath(cFolder.path()))
        return int(GetTreeWindowIconNames().size());
    int nFailures = 0;
    for (const std::string& strName : GetTreeWindowIconNames())
    {
        const QString strPath = cFolder.filePath(QString::fromStdString(strName));
        // One failed picture does not stop the others. Saving a null image fails too, so a name
        // without a painter would be counted here.
        if (!PaintTreeWindowIcon(strName).save(strPath, "PNG"))
        {
            ++nFailures;
            continue;
        }
        // The list is optional. Paths are appended after whatever it already holds, so a caller
        // that wants only this run's files must pass an empty one.
        if (pvWritten != nullptr)
            pvWritten->push_back(strPath.toStdString());
    }
    return nFailures;
}
