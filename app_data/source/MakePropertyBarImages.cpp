// Draws the property bar's and the curve editor's small pictures into "app_data/Property Bar/": the
// parent-level and presets marks, the pin, the randomize die, the variance mark, the paint brush's
// three layer marks and one thumbnail per built-in curve shape (drawn from the shapes themselves). They
// can be made again at any time:
//   grovix_make_property_bar_images <app_data folder>

#include "eye/EyeBezierSpline.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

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

// The resource names of the shapes that have a picture in the presets list.
struct SPresetIcon
{
    int m_nPreset;
    const char* m_szName;
};
const SPresetIcon c_aPresetIcons[] = {
    {1, "PRESET_MAX"},          {2, "PRESET_MIN"},       {4, "PRESET_LINEAR_GROWTH"},
    {5, "PRESET_LINEAR_DECAY"}, {6, "PRESET_EXP_GROWTH"}, {7, "PRESET_EXP_DECAY"},
    {8, "PRESET_RISE"},         {9, "PRESET_DROOP"},      {10, "PRESET_ROUND"},
    {11, "PRESET_BELL"},        {12, "PRESET_S_CURVE"},   {13, "PRESET_CONICAL"},
    {14, "PRESET_FADE_IN_OUT"},
};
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
    for (const SPresetIcon& rIcon : c_aPresetIcons)
        Write(PresetIcon(rIcon.m_nPreset), strFolder + "Presets/" + rIcon.m_szName + ".png");
    return nFailures == 0 ? 0 : 1;
}
