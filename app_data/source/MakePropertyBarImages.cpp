// Draws the property bar's and the curve editor's small pictures into "app_data/Property Bar/": the
// parent-level and presets marks, the pin, the randomize die, the variance mark, the paint brush's
// three layer marks, the freehand pane's bend, hand-draw, click-place and vertex tools, a table
// entry's delete button, the start panel's button pictures
// ("unselected_*.png") and one thumbnail per built-in curve shape (drawn from the shapes themselves);
// and the asset panes' button pictures and the mesh preview's alignment aid into "app_data/Asset Bars/".
// They can be made again at any time:
//   grovix_make_property_bar_images <app_data folder>

#include "eye/EyeBezierSpline.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <QFile>

#include <cstdio>
#include <string>

namespace
{
const QColor c_cInk(200, 205, 210);
const QColor c_cCurve(157, 192, 113);

QImage NewImage(int nWidth, int nHeight)
{
    QImage img(nWidth, nHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

void Begin(QPainter& rPainter, const QColor& cColor, float fWidth)
{
    rPainter.setRenderHint(QPainter::Antialiasing);
    QPen cPen(cColor);
    cPen.setWidthF(fWidth);
    cPen.setCapStyle(Qt::RoundCap);
    cPen.setJoinStyle(Qt::RoundJoin);
    rPainter.setPen(cPen);
    rPainter.setBrush(Qt::NoBrush);
}

// The curve of a built-in shape across the rectangle (y up).
void DrawShape(QPainter& rPainter, int nPreset, const QRectF& rc)
{
    EyeBezierSpline cCurve;
    cCurve.SetPreset(nPreset);
    QPainterPath cPath;
    const int nSteps = 48;
    for (int i = 0; i <= nSteps; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(nSteps);
        float y = EvaluateCurve(&cCurve, x);
        y = std::min(1.0f, std::max(0.0f, y));
        const QPointF pt(rc.left() + x * rc.width(), rc.bottom() - y * rc.height());
        if (i == 0)
            cPath.moveTo(pt);
        else
            cPath.lineTo(pt);
    }
    rPainter.drawPath(cPath);
}

// Two stacked curves with a small arrow: the curve of a parent level.
QImage ParentCurve()
{
    QImage img = NewImage(20, 20);
    QPainter p(&img);
    Begin(p, c_cInk, 1.4f);
    p.drawLine(QPointF(3, 3), QPointF(3, 17));
    p.drawLine(QPointF(3, 17), QPointF(17, 17));
    Begin(p, c_cCurve, 1.8f);
    DrawShape(p, 10, QRectF(5, 4, 12, 11));
    Begin(p, c_cInk, 1.2f);
    p.drawLine(QPointF(7, 1.5), QPointF(3, 1.5));
    return img;
}

// Three small shapes side by side: the presets list.
QImage Presets()
{
    QImage img = NewImage(24, 16);
    QPainter p(&img);
    Begin(p, c_cCurve, 1.4f);
    DrawShape(p, 4, QRectF(1, 3, 6, 10));
    DrawShape(p, 11, QRectF(9, 3, 6, 10));
    DrawShape(p, 7, QRectF(17, 3, 6, 10));
    return img;
}

QImage Pin()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.5f);
    p.setBrush(QColor(200, 60, 50));
    p.drawEllipse(QPointF(10, 5.5), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 8), QPointF(2.5, 13.5));
    return img;
}

QImage RandomizeButton()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, QColor(60, 60, 60), 1.0f);
    p.setBrush(QColor(236, 236, 230));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    for (const QPointF& pt : {QPointF(5, 5), QPointF(8, 8), QPointF(11, 11), QPointF(11, 5), QPointF(5, 11)})
        p.drawEllipse(pt, 1.3, 1.3);
    return img;
}

// A plus over a minus, drawn at the left of a spin box that shows a Variance.
QImage VarianceIcon()
{
    QImage img = NewImage(10, 16);
    QPainter p(&img);
    Begin(p, QColor(240, 240, 240), 1.3f);
    p.drawLine(QPointF(2, 6), QPointF(8, 6));
    p.drawLine(QPointF(5, 3), QPointF(5, 9));
    p.drawLine(QPointF(2, 12), QPointF(8, 12));
    return img;
}

QImage PresetIcon(int nPreset)
{
    QImage img = NewImage(24, 16);
    QPainter p(&img);
    Begin(p, QColor(90, 90, 90), 1.0f);
    p.drawRect(QRectF(0.5, 0.5, 23, 15));
    Begin(p, c_cCurve, 1.6f);
    DrawShape(p, nPreset, QRectF(2, 2, 20, 12));
    return img;
}

// The paint brush's layer marks, drawn at the brush in the viewport: a dark disk so that they read
// on any bark, with the layer's sign in it.
void BrushBadge(QPainter& rPainter)
{
    rPainter.setRenderHint(QPainter::Antialiasing);
    rPainter.setPen(QPen(QColor(20, 20, 20, 200), 1.5));
    rPainter.setBrush(QColor(40, 44, 48, 170));
    rPainter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
}

// Displacement: a surface line pushed up into a bump, with an arrow.
QImage DisplacementBrushIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    Begin(p, QColor(240, 240, 240), 2.0f);
    QPainterPath cSurface;
    cSurface.moveTo(5, 23);
    cSurface.lineTo(10, 23);
    cSurface.cubicTo(12, 23, 13, 15, 16, 15);
    cSurface.cubicTo(19, 15, 20, 23, 22, 23);
    cSurface.lineTo(27, 23);
    p.drawPath(cSurface);
    Begin(p, QColor(120, 190, 255), 2.0f);
    p.drawLine(QPointF(16, 12), QPointF(16, 5));
    p.drawLine(QPointF(16, 5), QPointF(13, 8));
    p.drawLine(QPointF(16, 5), QPointF(19, 8));
    return img;
}

// Features: a patch of mesh with its corners marked.
QImage FeaturesBrushIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    const QPointF a(8, 22), b(16, 8), c(24, 22), d(16, 26);
    Begin(p, QColor(220, 220, 220), 1.4f);
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.drawLine(c, a);
    p.drawLine(a, d);
    p.drawLine(d, c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    for (const QPointF& q : {a, b, c, d})
        p.drawEllipse(q, 2.6, 2.6);
    return img;
}

// Colours: three overlapping drops of red, green and blue.
QImage ColorBrushIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 70, 60, 220));
    p.drawEllipse(QPointF(12, 13), 6, 6);
    p.setBrush(QColor(80, 200, 90, 220));
    p.drawEllipse(QPointF(20, 13), 6, 6);
    p.setBrush(QColor(70, 130, 240, 220));
    p.drawEllipse(QPointF(16, 20), 6, 6);
    return img;
}
// Bend: a branch line curved by a hand-drawn arc, with the arrow of the pull.
QImage BendBrushIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    Begin(p, QColor(196, 160, 112), 2.6f);
    QPainterPath cBranch;
    cBranch.moveTo(10, 26);
    cBranch.cubicTo(10, 18, 14, 11, 24, 8);
    p.drawPath(cBranch);
    Begin(p, QColor(120, 190, 255), 1.8f);
    p.drawLine(QPointF(17, 20), QPointF(24, 16));
    p.drawLine(QPointF(24, 16), QPointF(20, 15));
    p.drawLine(QPointF(24, 16), QPointF(22, 19.5));
    return img;
}

// Hand draw: a pencil at the end of the stroke it draws.
QImage HandDrawIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    Begin(p, c_cCurve, 2.0f);
    QPainterPath cStroke;
    cStroke.moveTo(6, 25);
    cStroke.cubicTo(9, 18, 12, 24, 15, 19);
    p.drawPath(cStroke);
    p.save();
    p.translate(15, 19);
    p.rotate(-45.0);
    Begin(p, QColor(40, 40, 40), 1.0f);
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(2, -2.5, 11, 5));
    p.setBrush(QColor(235, 215, 180));
    p.drawPolygon(QPolygonF({QPointF(2, -2.5), QPointF(2, 2.5), QPointF(-2, 0)}));
    p.setBrush(QColor(230, 120, 130));
    p.drawRect(QRectF(13, -2.5, 2.5, 5));
    p.restore();
    return img;
}

// Click place: a pointer's tip on a target where a generator is placed.
QImage ClickPlaceIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    Begin(p, QColor(126, 176, 84), 1.8f);
    p.drawEllipse(QPointF(13, 13), 6, 6);
    p.drawLine(QPointF(13, 4.5), QPointF(13, 7.5));
    p.drawLine(QPointF(13, 18.5), QPointF(13, 21.5));
    p.drawLine(QPointF(4.5, 13), QPointF(7.5, 13));
    p.drawLine(QPointF(18.5, 13), QPointF(21.5, 13));
    Begin(p, QColor(30, 30, 30), 1.0f);
    p.setBrush(QColor(245, 245, 245));
    p.drawPolygon(QPolygonF({QPointF(14, 14), QPointF(14, 27), QPointF(17.5, 23.5), QPointF(20, 28.5),
                             QPointF(22, 27.5), QPointF(19.5, 22.5), QPointF(24, 22)}));
    return img;
}

// Vertex edit: a mesh corner pulled out of its place, the selected vertex bright.
QImage VertexBrushIcon()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    BrushBadge(p);
    const QPointF a(7, 23), b(16, 25), c(25, 21), d(18, 9);
    Begin(p, QColor(220, 220, 220), 1.4f);
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.drawLine(a, d);
    p.drawLine(b, d);
    p.drawLine(c, d);
    Begin(p, QColor(120, 190, 255), 1.2f);
    p.drawLine(QPointF(16, 16), d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    for (const QPointF& q : {a, b, c})
        p.drawEllipse(q, 2.0, 2.0);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(d, 3.2, 3.2);
    return img;
}

// The delete button of a table entry's row (14 x 16, drawn for the dark toolbox): a cross in a ring.
QImage PropertyDelete()
{
    QImage img = NewImage(14, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.2f);
    p.drawEllipse(QPointF(7, 8), 5.5, 5.5);
    Begin(p, QColor(225, 110, 100), 1.6f);
    p.drawLine(QPointF(4.8, 5.8), QPointF(9.2, 10.2));
    p.drawLine(QPointF(9.2, 5.8), QPointF(4.8, 10.2));
    return img;
}

// The start panel's button pictures, 22 x 25 like the buttons' icon size, each a small pictogram
// of its command.
const QColor c_cLeaf(126, 176, 84);
const QColor c_cBark(150, 110, 70);
const QColor c_cAccent(230, 190, 80);
// The start panel is light: its pictures are drawn darker than the toolbox's.
const QColor c_cPanelInk(95, 100, 108);

QImage StartIcon(const std::string& strName)
{
    QImage img = NewImage(22, 25);
    QPainter p(&img);
    Begin(p, c_cPanelInk, 1.5f);
    if (strName == "fan")
    {
        // Three blades round a hub.
        p.setBrush(c_cPanelInk);
        for (int i = 0; i < 3; ++i)
        {
            p.save();
            p.translate(11, 12.5);
            p.rotate(120.0 * i);
            p.drawEllipse(QPointF(0, -5), 2.5, 4.5);
            p.restore();
        }
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(11, 12.5), 1.8, 1.8);
    }
    else if (strName == "light")
    {
        // A sun: a disc and its rays.
        Begin(p, c_cAccent, 1.5f);
        p.setBrush(c_cAccent);
        p.drawEllipse(QPointF(11, 12.5), 4, 4);
        for (int i = 0; i < 8; ++i)
        {
            p.save();
            p.translate(11, 12.5);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -6.5), QPointF(0, -9));
            p.restore();
        }
    }
    else if (strName == "tree")
    {
        Begin(p, c_cBark, 2.5f);
        p.drawLine(QPointF(11, 22), QPointF(11, 13));
        Begin(p, c_cLeaf, 1.0f);
        p.setBrush(c_cLeaf);
        p.drawEllipse(QPointF(11, 9), 7, 6.5);
    }
    else if (strName == "window")
    {
        p.drawRect(QRectF(2.5, 5.5, 17, 14));
        p.setBrush(c_cPanelInk);
        p.drawRect(QRectF(2.5, 5.5, 17, 3));
    }
    else if (strName == "wind_wizard")
    {
        // Wind lines and a spark.
        p.drawLine(QPointF(2, 9), QPointF(14, 9));
        p.drawLine(QPointF(2, 13), QPointF(17, 13));
        p.drawLine(QPointF(2, 17), QPointF(12, 17));
        Begin(p, c_cAccent, 1.3f);
        p.drawLine(QPointF(18, 3), QPointF(18, 9));
        p.drawLine(QPointF(15, 6), QPointF(21, 6));
    }
    else if (strName == "ao")
    {
        // A sphere darkening towards its underside.
        QRadialGradient cShade(QPointF(8.5, 9.5), 10);
        cShade.setColorAt(0.0, QColor(240, 240, 240));
        cShade.setColorAt(1.0, QColor(60, 60, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(cShade);
        p.drawEllipse(QPointF(11, 12.5), 7.5, 7.5);
    }
    else if (strName == "randomize")
    {
        Begin(p, QColor(60, 60, 60), 1.0f);
        p.setBrush(QColor(236, 236, 230));
        p.drawRoundedRect(QRectF(3.5, 6, 15, 15), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        for (const QPointF& pt : {QPointF(7.5, 10), QPointF(11, 13.5), QPointF(14.5, 17)})
            p.drawEllipse(pt, 1.4, 1.4);
    }
    else if (strName == "export")
    {
        // A tray with an arrow leaving it.
        p.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(3, 21), QPointF(19, 21), QPointF(19, 14)}));
        Begin(p, c_cLeaf, 1.8f);
        p.drawLine(QPointF(11, 17), QPointF(11, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(11, 4), QPointF(15, 8)}));
    }
    else if (strName == "new")
    {
        p.drawPolygon(QPolygonF({QPointF(4.5, 3.5), QPointF(13.5, 3.5), QPointF(17.5, 7.5),
                                 QPointF(17.5, 21.5), QPointF(4.5, 21.5)}));
        Begin(p, c_cLeaf, 1.8f);
        p.drawLine(QPointF(11, 10), QPointF(11, 18));
        p.drawLine(QPointF(7, 14), QPointF(15, 14));
    }
    else if (strName == "open")
    {
        // A folder.
        p.setBrush(c_cAccent.darker(140));
        p.drawPolygon(QPolygonF({QPointF(2.5, 7.5), QPointF(8.5, 7.5), QPointF(10.5, 9.5), QPointF(19.5, 9.5),
                                 QPointF(19.5, 20.5), QPointF(2.5, 20.5)}));
        p.setBrush(c_cAccent);
        p.drawPolygon(
            QPolygonF({QPointF(2.5, 20.5), QPointF(5.5, 12.5), QPointF(21, 12.5), QPointF(19.5, 20.5)}));
    }
    else if (strName == "browse")
    {
        // Four thumbnails, one of them a tree.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(2.5 + (i % 2) * 9, 4.5 + (i / 2) * 9, 7, 7));
        Begin(p, c_cLeaf, 1.0f);
        p.setBrush(c_cLeaf);
        p.drawEllipse(QPointF(6, 7.5), 2.2, 2.2);
    }
    else if (strName == "documentation")
    {
        // An open book.
        p.drawPolyline(QPolygonF({QPointF(11, 7), QPointF(7, 5), QPointF(2.5, 5.5), QPointF(2.5, 19.5),
                                  QPointF(7, 19), QPointF(11, 21)}));
        p.drawPolyline(QPolygonF({QPointF(11, 7), QPointF(15, 5), QPointF(19.5, 5.5), QPointF(19.5, 19.5),
                                  QPointF(15, 19), QPointF(11, 21)}));
        p.drawLine(QPointF(11, 7), QPointF(11, 21));
    }
    else if (strName == "video_tutorials")
    {
        p.drawRoundedRect(QRectF(2.5, 5.5, 17, 13), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(c_cLeaf);
        p.drawPolygon(QPolygonF({QPointF(9, 8.5), QPointF(15, 12), QPointF(9, 15.5)}));
    }
    else if (strName == "forum")
    {
        // Two speech bubbles.
        p.drawRoundedRect(QRectF(2.5, 4.5, 12, 8), 3, 3);
        p.drawLine(QPointF(5, 12.5), QPointF(4, 15.5));
        Begin(p, c_cLeaf, 1.5f);
        p.drawRoundedRect(QRectF(7.5, 11.5, 12, 8), 3, 3);
        p.drawLine(QPointF(17, 19.5), QPointF(18, 22.5));
    }
    else if (strName == "shop")
    {
        // A shopping bag.
        p.setBrush(c_cAccent);
        p.drawRect(QRectF(4.5, 9.5, 13, 12));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 4.5, 7, 9), 0, 180 * 16);
    }
    return img;
}

// The start panel's pictures by name (without "unselected_" and ".png").
const char* const c_aszStartIcons[] = {
    "fan", "light", "tree",   "window",        "wind_wizard",     "ao",    "randomize", "export",
    "new", "open",  "browse", "documentation", "video_tutorials", "forum", "shop"};

// The resource names of the shapes that have a picture in the presets list.
struct SPresetIcon
{
    int m_nPreset;
    const char* m_szName;
};
const SPresetIcon c_aPresetIcons[] = {
    {1, "PRESET_MAX"},          {2, "PRESET_MIN"},        {4, "PRESET_LINEAR_GROWTH"},
    {5, "PRESET_LINEAR_DECAY"}, {6, "PRESET_EXP_GROWTH"}, {7, "PRESET_EXP_DECAY"},
    {8, "PRESET_RISE"},         {9, "PRESET_DROOP"},      {10, "PRESET_ROUND"},
    {11, "PRESET_BELL"},        {12, "PRESET_S_CURVE"},   {13, "PRESET_CONICAL"},
    {14, "PRESET_FADE_IN_OUT"},
};

// The asset panes' buttons (16 x 16, drawn for the dark panes like the property bar's pictures).
// Drag: a hand's pointer over a small card, the asset being carried onto the model.
QImage AssetDrag()
{
    QImage img = NewImage(32, 32);
    QPainter p(&img);
    Begin(p, c_cInk, 1.6f);
    p.setBrush(QColor(157, 192, 113, 110));
    p.drawRoundedRect(QRectF(3, 3, 17, 17), 3, 3);
    p.setBrush(c_cInk);
    QPolygonF cArrow;
    cArrow << QPointF(13, 12) << QPointF(28, 19) << QPointF(21.5, 21) << QPointF(25.5, 28.5)
           << QPointF(23, 29.5) << QPointF(19, 22.5) << QPointF(14, 27);
    p.drawPolygon(cArrow);
    return img;
}

// Copy/paste: two overlapping sheets.
QImage AssetCopyPaste()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.2f);
    p.setBrush(QColor(70, 75, 82));
    p.drawRect(QRectF(1.5, 1.5, 8.5, 10));
    p.setBrush(QColor(110, 116, 124));
    p.drawRect(QRectF(6, 4.5, 8.5, 10));
    return img;
}

// Export: an arrow leaving a tray.
QImage AssetExport()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.5f);
    p.drawPolyline(QPolygonF() << QPointF(2, 9) << QPointF(2, 14) << QPointF(14, 14) << QPointF(14, 9));
    Begin(p, c_cCurve, 1.8f);
    p.drawLine(QPointF(8, 11), QPointF(8, 2));
    p.drawPolyline(QPolygonF() << QPointF(4.5, 5.5) << QPointF(8, 2) << QPointF(11.5, 5.5));
    return img;
}

// Go to: an arrow pointing right into a box, the asset shown in its own pane.
QImage AssetGoTo()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.3f);
    p.drawRoundedRect(QRectF(7.5, 2.5, 7, 11), 2, 2);
    Begin(p, c_cCurve, 1.8f);
    p.drawLine(QPointF(1.5, 8), QPointF(11, 8));
    p.drawPolyline(QPolygonF() << QPointF(7.5, 4.5) << QPointF(11, 8) << QPointF(7.5, 11.5));
    return img;
}

// Mirror: a dashed axis with a shape and its reflection.
QImage AssetMirror()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    QPen cAxis(c_cInk, 1.0, Qt::DashLine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(cAxis);
    p.drawLine(QPointF(8, 1), QPointF(8, 15));
    Begin(p, c_cInk, 1.2f);
    p.setBrush(QColor(157, 192, 113));
    p.drawPolygon(QPolygonF() << QPointF(6.5, 3) << QPointF(6.5, 13) << QPointF(1.5, 13));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF() << QPointF(9.5, 3) << QPointF(9.5, 13) << QPointF(14.5, 13));
    return img;
}

// Move up and down in a list: a filled arrow head.
QImage AssetMove(bool bUp)
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    Begin(p, c_cInk, 1.0f);
    p.setBrush(c_cInk);
    QPolygonF cHead;
    if (bUp)
        cHead << QPointF(8, 3.5) << QPointF(13.5, 11.5) << QPointF(2.5, 11.5);
    else
        cHead << QPointF(8, 12.5) << QPointF(13.5, 4.5) << QPointF(2.5, 4.5);
    p.drawPolygon(cHead);
    return img;
}

// The colour dialog's "last colour" button: a faded curved undo arrow.
QImage AssetUndoFaded()
{
    QImage img = NewImage(16, 16);
    QPainter p(&img);
    const QColor cFaded(200, 205, 210, 120);
    Begin(p, cFaded, 1.6f);
    QPainterPath cArc;
    cArc.moveTo(4, 7);
    cArc.cubicTo(QPointF(6, 2.5), QPointF(13.5, 3), QPointF(13, 9));
    cArc.cubicTo(QPointF(12.5, 12.5), QPointF(9, 13.5), QPointF(6.5, 12.5));
    p.drawPath(cArc);
    p.setBrush(cFaded);
    p.drawPolygon(QPolygonF() << QPointF(1.5, 3.5) << QPointF(6.5, 6) << QPointF(2.5, 9.5));
    return img;
}

// The mesh preview's alignment aid (the quad two wide and four high behind a mesh): a light frame
// with a centre line, the base line a quarter up and faint cells, on a clear ground.
QImage MeshVisualAids()
{
    const int w = 128, h = 256;
    QImage img = NewImage(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    for (int i = 1; i < 8; ++i)
        p.drawLine(QPointF(i * w / 8.0, 0), QPointF(i * w / 8.0, h));
    for (int j = 1; j < 16; ++j)
        p.drawLine(QPointF(0, j * h / 16.0), QPointF(w, j * h / 16.0));
    p.setPen(QPen(QColor(255, 255, 255, 110), 2.0));
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    p.setPen(QPen(QColor(157, 192, 113, 200), 2.0));
    p.drawLine(QPointF(w / 2.0, 0), QPointF(w / 2.0, h));
    p.setPen(QPen(QColor(230, 190, 80, 200), 2.0));
    p.drawLine(QPointF(0, h * 0.5), QPointF(w, h * 0.5));
    return img;
}

// An uncompressed 32-bit Targa file, rows from the bottom; whether it was written.
bool SaveTarga(const QImage& img, const QString& strFile)
{
    const QImage cImage = img.convertToFormat(QImage::Format_ARGB32);
    QFile cFile(strFile);
    if (!cFile.open(QIODevice::WriteOnly))
        return false;
    unsigned char aHeader[18] = {};
    aHeader[2] = 2;
    aHeader[12] = static_cast<unsigned char>(cImage.width() & 0xFF);
    aHeader[13] = static_cast<unsigned char>(cImage.width() >> 8);
    aHeader[14] = static_cast<unsigned char>(cImage.height() & 0xFF);
    aHeader[15] = static_cast<unsigned char>(cImage.height() >> 8);
    aHeader[16] = 32;
    aHeader[17] = 8;
    bool bOk = cFile.write(reinterpret_cast<const char*>(aHeader), 18) == 18;
    for (int y = cImage.height() - 1; bOk && y >= 0; --y)
    {
        // ARGB32 in memory is B, G, R, A on this little-endian machine: Targa's own order.
        const qint64 nBytes = qint64(cImage.width()) * 4;
        bOk = cFile.write(reinterpret_cast<const char*>(cImage.constScanLine(y)), nBytes) == nBytes;
    }
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_property_bar_images <app_data folder>\n");
        return 2;
    }
    const QString strFolder = QString::fromLocal8Bit(argv[1]) + "/Property Bar/";
    QDir().mkpath(strFolder + "Presets");
    int nFailures = 0;
    auto Write = [&nFailures](const QImage& img, const QString& strFile)
    {
        if (img.save(strFile, "PNG"))
            std::printf("%s\n", strFile.toLocal8Bit().constData());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.toLocal8Bit().constData());
            ++nFailures;
        }
    };
    Write(ParentCurve(), strFolder + "ParentCurve.png");
    Write(Presets(), strFolder + "Presets.png");
    Write(Pin(), strFolder + "pin.png");
    Write(RandomizeButton(), strFolder + "RandomizeButton.png");
    Write(VarianceIcon(), strFolder + "VarianceIcon.png");
    Write(DisplacementBrushIcon(), strFolder + "displacement_brush_icon.png");
    Write(FeaturesBrushIcon(), strFolder + "vertex_edit_icon.png");
    Write(ColorBrushIcon(), strFolder + "vertexcolor_brush_icon.png");
    Write(BendBrushIcon(), strFolder + "bend_brush_icon.png");
    Write(HandDrawIcon(), strFolder + "hand_draw_icon.png");
    Write(ClickPlaceIcon(), strFolder + "click_place_icon.png");
    Write(VertexBrushIcon(), strFolder + "vertex_brush_icon.png");
    Write(PropertyDelete(), strFolder + "Property_Delete_dark.png");
    for (const char* szName : c_aszStartIcons)
        Write(StartIcon(szName), strFolder + "unselected_" + szName + ".png");
    for (const SPresetIcon& rIcon : c_aPresetIcons)
        Write(PresetIcon(rIcon.m_nPreset), strFolder + "Presets/" + rIcon.m_szName + ".png");

    const QString strBars = QString::fromLocal8Bit(argv[1]) + "/Asset Bars/";
    QDir().mkpath(strBars);
    Write(AssetDrag(), strBars + "drag.png");
    Write(AssetCopyPaste(), strBars + "copy_paste.png");
    Write(AssetExport(), strBars + "export.png");
    Write(AssetGoTo(), strBars + "goto.png");
    Write(AssetMirror(), strBars + "Mirror.png");
    Write(AssetMove(true), strBars + "move_up.png");
    Write(AssetMove(false), strBars + "move_down.png");
    Write(AssetUndoFaded(), strBars + "undo_faded.png");
    if (SaveTarga(MeshVisualAids(), strBars + "mesh_visual_aids.tga"))
        std::printf("%s\n", (strBars + "mesh_visual_aids.tga").toLocal8Bit().constData());
    else
    {
        std::fprintf(stderr, "cannot write %smesh_visual_aids.tga\n", strBars.toLocal8Bit().constData());
        ++nFailures;
    }
    return nFailures == 0 ? 0 : 1;
}
