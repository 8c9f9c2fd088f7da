// The curve editor's picture: background and unit square, adaptive grid, label strips for level of
// detail and wind strength, scale pivot, reference curve, variance band, shadows, the curve,
// handles, points and the selection box. Fixed-function OpenGL in an orthographic projection of the
// view rectangle.
#include "platform/OpenGL.h"

#include "editors/CurveEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "scene/Fan.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
struct SColour
{
    float r, g, b, a;
};

void SetColour(const SColour& c)
{
    glColor4f(c.r, c.g, c.b, c.a);
}

SColour FromQColor(const QColor& c)
{
    return {static_cast<float>(c.red()) / 255.0f, static_cast<float>(c.green()) / 255.0f,
            static_cast<float>(c.blue()) / 255.0f, static_cast<float>(c.alpha()) / 255.0f};
}

const SColour c_cReference{0.3f, 0.3f, 0.3f, 0.15f};
const SColour c_cPivot{0.6f, 0.6f, 0.0f, 1.0f};
const SColour c_cSelection{1.0f, 1.0f, 0.0f, 1.0f};
const SColour c_cOutline{0.0f, 0.0f, 0.0f, 0.5f};
const SColour c_cPoint{0.0f, 0.85f, 0.0f, 1.0f};
const SColour c_cPointHovered{0.0f, 1.0f, 0.0f, 1.0f};
const SColour c_cHandle{0.6f, 0.6f, 1.0f, 1.0f};
const SColour c_cHandleHovered{0.5f, 0.7f, 1.0f, 1.0f};
const SColour c_cVariance{0.7f, 1.0f, 0.8f, 0.15f};
const SColour c_cBoxSelecting{0.7f, 0.7f, 0.0f, 1.0f};
const SColour c_cBoxZooming{0.7f, 0.0f, 0.0f, 1.0f};
const SColour c_cStrip{0.35f, 0.35f, 0.35f, 1.0f};
} // namespace

// Level-of-detail labels win when both curve flags are set, and without a property the list is
// empty. DrawLabelStrips and DrawStatusText both take their positions from here, so a bar and its
// text stay together.
std::vector<SCurveLabelStrip> CBezierSplineEditor::GetLabelStrips() const
{
    std::vector<SCurveLabelStrip> vStrips;
    if (m_pProperty == nullptr)
        return vStrips;
    if (m_pProperty->m_bLodCurve)
    {
        static const float s_afX[4] = {0.0f, 0.333f, 0.667f, 1.0f};
        static const char* const s_aszLabels[4] = {"High", "Medium", "Low", "Draft"};
        for (int i = 0; i < 4; ++i)
        {
            SCurveLabelStrip cStrip;
            cStrip.fX = s_afX[i];
            // Exact float comparison: a strip is marked active only when m_fActiveLod holds the
            // very same literal. A computed 1.0f / 3.0f would not match 0.333f.
            cStrip.bActive = s_afX[i] == m_fActiveLod;
            cStrip.strLabel = std::string(s_aszLabels[i]) + (cStrip.bActive ? " (active)" : "");
            vStrips.push_back(cStrip);
        }
    }
    else if (m_pProperty->m_bWindCurve)
    {
        vStrips.push_back({0.0f, "Calm", true});
        vStrips.push_back({1.0f, "Stormy", true});
    }
    return vStrips;
}

// Samples the curve once per widget pixel over x 0..1, whatever the zoom, and uses the colour and
// line width the caller has set. The offset is added after clamping, so the shadow of a clamped
// curve keeps its shape and is merely shifted.
void CBezierSplineEditor::DrawCurveStrip(const EyeBezierSpline& cCurve, float fOffsetX, float fOffsetY,
                                         bool bClamp, bool bSetStatus)
{
    const int W = std::max(1, width());
    bool bClamped = false;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= W; ++i)
    {
        // The loop runs to i == W so that the last sample lands exactly on 1; with 400 pixels that
        // makes 401 vertices.
        const float x = std::clamp(static_cast<float>(i) / static_cast<float>(W), 0.0f, 1.0f);
        float v = EvaluateCurve(&cCurve, x);
        if (bClamp && (v < 0.0f || v > 1.0f))
        {
            v = std::clamp(v, 0.0f, 1.0f);
            bClamped = true;
        }
        glVertex2f(x + fOffsetX, v + fOffsetY);
    }
    glEnd();
    // Callers pass bSetStatus only for the real curve, so the shadow and the reference curve
    // cannot raise the message. It has to be set before DrawStatusText runs to appear in the same
    // frame.
    if (bSetStatus && bClamped)
        m_strStatus = "Curve is clamped";
}

// c is the strip width in curve units. Half of it lies on each side of fX, so the strips at 0 and
// 1 stick out of the unit square by c / 2.
void CBezierSplineEditor::DrawLabelStrips(float c)
{
    for (const SCurveLabelStrip& cStrip : GetLabelStrips())
    {
        SetColour(c_cStrip);
        glBegin(GL_QUADS);
        glVertex2f(cStrip.fX - c / 2.0f, 0.0f);
        glVertex2f(cStrip.fX + c / 2.0f, 0.0f);
        glVertex2f(cStrip.fX + c / 2.0f, 1.0f);
        glVertex2f(cStrip.fX - c / 2.0f, 1.0f);
        glEnd();
    }
    if (m_pProperty != nullptr && m_pProperty->m_bWindCurve)
        if (auto* pFan = dynamic_cast<CFan*>(m_pProperty->GetContainer()))
        {
            const float s = pFan->GetDisplayWindStrength();
            // This width stays set on return; the caller sets its own line width again afterwards.
            glLineWidth(3.0f);
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_LINES);
            glVertex2f(s, 0.0f);
            glVertex2f(s, 1.0f);
            glEnd();
        }
}

// Paints from back to front with the depth test off, so the order of the blocks decides what
// covers what: square, grid, strips, reference, variance band, shadows, curve, handles, points,
// box and finally text.
void CBezierSplineEditor::paintGL()
{
    if (width() < 1 || height() < 1)
        return;
    // GLEW's function pointers are null until glewInit has run, and that needs a current context,
    // which exists here. The pointer may still be null afterwards, hence the further checks below.
    if (glBlendFuncSeparate == nullptr)
        glewInit();
    const float t = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const float fViewW = m_fRight - m_fLeft, fViewH = m_fTop - m_fBottom;
    // The shadow offset in curve units, about two line widths. A 1 x 1 view on 400 x 300 pixels
    // with t = 1 gives 0.005, which is 2 pixels across and 1.5 down.
    const float w = 2.0f * t * std::min(fViewW, fViewH) / static_cast<float>(std::max(width(), height()));

    const QColor cWindow = palette().color(QPalette::Window);
    const SColour B = FromQColor(cWindow);
    const SColour U = FromQColor(cWindow.lighter(150));
    const SColour G{(U.r + B.r) / 2.0f, (U.g + B.g) / 2.0f, (U.b + B.b) / 2.0f, 1.0f};
    const SColour S{0.95f * B.r, 0.95f * B.g, 0.95f * B.b, 0.2f};
    SColour H{G.r / 2.0f, G.g / 2.0f, G.b / 2.0f, 1.0f};
    // The handle lines use half the grid colour unless that is too dark to see. A grid grey of 0.4
    // gives 0.2 per channel, length 0.35, so light grey replaces it; a grid grey of 0.6 gives
    // length 0.52 and is kept.
    if (std::sqrt(H.r * H.r + H.g * H.g + H.b * H.b) < 0.5f)
        H = {0.7f, 0.7f, 0.7f, 1.0f};

    // The state is set anew in each frame because the QPainter used for the text changes OpenGL
    // state behind this code. A shader program left bound would also replace the fixed-function
    // drawing, so it is unbound below.
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha is added up instead of blended, so translucent shapes do not make the widget itself
    // translucent. Alpha 0.15 over 1 stays at 1 here; the plain blend function would leave 0.8725.
    if (glBlendFuncSeparate != nullptr)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (glUseProgram != nullptr)
        glUseProgram(0);
    glLineWidth(t);

    glClearColor(B.r, B.g, B.b, B.a);
    glClear(GL_COLOR_BUFFER_BIT);
    const qreal fRatio = devicePixelRatioF();
    // The viewport is in device pixels while width() and height() are logical. At ratio 2 a 400
    // wide widget gets x = 2 and width 798, leaving one logical pixel free at the left and bottom.
    glViewport(static_cast<GLint>(fRatio), static_cast<GLint>(fRatio),
               static_cast<GLsizei>((width() - 1) * fRatio), static_cast<GLsizei>((height() - 1) * fRatio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // From here on vertices are given directly in curve units; only point sizes and line widths
    // remain in pixels.
    glOrtho(m_fLeft, m_fRight, m_fBottom, m_fTop, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    auto DrawFrameShadow = [&]()
    {
        SetColour(S);
        glLineWidth(5.0f * t);
        glBegin(GL_LINE_STRIP);
        glVertex2f(m_fLeft, m_fBottom);
        glVertex2f(m_fLeft, m_fTop - w);
        glVertex2f(m_fRight, m_fTop - w);
        glEnd();
        glLineWidth(t);
    };

    EyeBezierSpline* pCurve = GetEditedCurve();
    // With nothing to edit, only the background and the frame shadow appear, without status text.
    // The code below uses pCurve and m_pProperty unchecked, so it relies on a non-null curve
    // implying a property.
    if (m_bReadOnly || pCurve == nullptr)
    {
        DrawFrameShadow();
        return;
    }
    // A frozen curve is shown in its drawn form: the shadows, handles and points are all skipped,
    // and only the line remains.
    const bool bDrawMode = pCurve->IsFrozen();
    const bool bClamp = ClampsCurve();

    // Unit square.
    SetColour(U);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();

    // Grid: power-of-two spacing, lines at most 100 pixels apart.
    SetColour(G);
    // Smoothing would blur the straight grid lines; it is switched on again before the curves are
    // drawn.
    glDisable(GL_LINE_SMOOTH);
    float sx = 1.0f;
    // At 400 pixels for one unit the spacing halves from 1 to 0.5 to 0.25, where lines are exactly
    // 100 pixels apart. It never grows above 1, so zooming out draws the lines closer together.
    while (static_cast<float>(width()) * sx / fViewW > 100.0f)
        sx /= 2.0f;
    float sy = 1.0f;
    while (static_cast<float>(height()) * sy / fViewH > 100.0f)
        sy /= 2.0f;
    glBegin(GL_LINES);
    // Starts at the first multiple of the spacing inside the view, so the grid stays fixed to the
    // curve while panning. A left edge of -0.1 with spacing 0.25 starts at 0.
    for (float x = std::ceil(m_fLeft / sx) * sx; x < m_fRight; x += sx)
    {
        glVertex2f(x, m_fBottom);
        glVertex2f(x, m_fTop);
    }
    for (float y = std::ceil(m_fBottom / sy) * sy; y < m_fTop; y += sy)
    {
        glVertex2f(m_fLeft, y);
        glVertex2f(m_fRight, y);
    }
    glEnd();

    // 20 pixels when the view is one unit wide. The strip is fixed in curve units, so it widens on
    // zooming in: a view 0.5 wide shows it 40 pixels wide.
    const float fStrip = 20.0f / static_cast<float>(std::max(1, width()));
    DrawLabelStrips(fStrip);
    glLineWidth(t);

    if (m_bScaleMode)
    {
        SetColour(c_cPivot);
        glBegin(GL_LINES);
        glVertex2f(m_fLeft, m_fPivot);
        glVertex2f(m_fRight, m_fPivot);
        glEnd();
    }
    glEnable(GL_LINE_SMOOTH);

    if (m_bReferenceTaken || m_bScaleMode)
    {
        SetColour(c_cReference);
        DrawCurveStrip(m_cReference, 0.0f, 0.0f, bClamp, false);
        glPointSize(7.0f * t);
        glBegin(GL_POINTS);
        // The points stand at their stored positions even where the line through them is clamped.
        for (const auto& c : m_cReference.GetControlPoints())
            glVertex2f(c.m_vPosition.x, c.m_vPosition.y);
        glEnd();
    }

    // Variance band of a parent curve.
    if (!m_bProfile && !m_pProperty->m_bNoVariance && m_pProperty->m_bUseVariance)
    {
        // Half the height of the band, relative to the property's value: value 50 with variance 10
        // gives 0.2 above and below the curve. A zero value falls back to the plain variance,
        // which avoids dividing by zero.
        const float v = m_pProperty->m_fValue != 0.0f
                            ? std::fabs(m_pProperty->m_fVariance / m_pProperty->m_fValue)
                            : std::fabs(m_pProperty->m_fVariance);
        if (v > 0.0f)
        {
            SetColour(c_cVariance);
            const int W = std::max(1, width());
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i <= W; ++i)
            {
                const float x = static_cast<float>(i) / static_cast<float>(W);
                const float f = EvaluateCurve(pCurve, x);
                float lo = f - v, hi = f + v;
                // Each edge is clamped on its own, so the band flattens at the limit: a curve
                // value of 0.9 with v = 0.2 covers 0.7 to 1.
                if (bClamp)
                {
                    lo = std::clamp(lo, 0.0f, 1.0f);
                    hi = std::clamp(hi, 0.0f, 1.0f);
                }
                glVertex2f(x, lo);
                glVertex2f(x, hi);
            }
            glEnd();
        }
    }

    if (!bDrawMode)
    {
        // The shadows go down before the curve and its points so that these cover them. Everything
        // is shifted right and down by the same w.
        DrawFrameShadow();
        SetColour(S);
        glLineWidth(3.0f * t);
        DrawCurveStrip(*pCurve, w, -w, bClamp, false);
        glBegin(GL_LINES);
        for (const SCurveEditPoint& e : m_vPoints)
            if (e.bExpanded)
            {
                // One segment joins the two handles directly; the control point is not a vertex of
                // it. The visible handle lines below are built the same way and must match.
                glVertex2f(e.cIn.x + w, e.cIn.y - w);
                glVertex2f(e.cOut.x + w, e.cOut.y - w);
            }
        glEnd();
        glPointSize(10.0f * t);
        glBegin(GL_POINTS);
        for (const SCurveEditPoint& e : m_vPoints)
            for (const SCurveEditItem* pItem : {&e.cIn, &e.cOut})
                if (pItem->bVisible)
                    glVertex2f(pItem->x + w, pItem->y - w);
        glEnd();
        glPointSize(13.0f * t);
        glBegin(GL_POINTS);
        for (const SCurveEditPoint& e : m_vPoints)
            glVertex2f(e.cPoint.x + w, e.cPoint.y - w);
        glEnd();
    }

    // The curve.
    glLineWidth(t);
    QColor cLine;
    // The first matching flag decides the colour, so the order is a priority: a distribution curve
    // that is also highlighted stays yellow. For parent curves only m_bHighlightParent counts.
    if (!m_bProfile)
        cLine = m_pProperty->m_bHighlightParent ? QColor(180, 0, 180) : QColor::fromRgbF(0.616, 0.753, 0.447);
    else if (m_pProperty->m_bProfileIsDistribution)
        cLine = QColor::fromRgbF(0.9, 0.7, 0.0);
    else if (m_pProperty->m_bLodCurve)
        cLine = QColor::fromRgbF(0.8, 0.4, 0.3);
    else if (m_pProperty->m_bHighlightProfile)
        cLine = QColor(69, 106, 242);
    else if (m_pProperty->m_bWindCurve)
        cLine = QColor::fromRgbF(1.0, 1.0, 1.0);
    else if (m_bDashed)
        cLine = QColor::fromRgbF(0.616, 0.753, 0.447);
    else
        cLine = QColor::fromRgbF(0.49, 0.588, 0.647);
    glColor4f(static_cast<float>(cLine.redF()), static_cast<float>(cLine.greenF()),
              static_cast<float>(cLine.blueF()), 1.0f);
    const bool bDashed = m_bProfile && m_bDashed;
    if (bDashed)
    {
        glEnable(GL_LINE_STIPPLE);
        // The pattern is read from the lowest bit, giving 4 pixels of gap and then 12 drawn.
        // Stippling must be switched off after the curve or the handle lines would be dashed too.
        glLineStipple(1, 0xFFF0);
    }
    DrawCurveStrip(*pCurve, 0.0f, 0.0f, bClamp, true);
    if (bDashed)
        glDisable(GL_LINE_STIPPLE);

    if (!bDrawMode)
    {
        SetColour(H);
        glBegin(GL_LINES);
        for (const SCurveEditPoint& e : m_vPoints)
            if (e.bExpanded)
            {
                glVertex2f(e.cIn.x, e.cIn.y);
                glVertex2f(e.cOut.x, e.cOut.y);
            }
        glEnd();
        // Called three times with shrinking sizes to build rings: 11 for the selection, 8 for the
        // outline, 6 for the fill, so a selected handle shows a yellow rim 1.5 pixels wide at t =
        // 1. Without bFill the colour set by the caller applies.
        auto DrawHandles = [&](float fSize, bool bSelectedOnly, bool bFill)
        {
            glPointSize(fSize * t);
            glBegin(GL_POINTS);
            for (const SCurveEditPoint& e : m_vPoints)
                for (const SCurveEditItem* pItem : {&e.cIn, &e.cOut})
                {
                    if (!pItem->bVisible || (bSelectedOnly && !pItem->bSelected))
                        continue;
                    if (bFill)
                        SetColour(pItem->bHovered ? c_cHandleHovered : c_cHandle);
                    glVertex2f(pItem->x, pItem->y);
                }
            glEnd();
        };
        SetColour(c_cSelection);
        DrawHandles(11.0f, true, false);
        SetColour(c_cOutline);
        DrawHandles(8.0f, false, false);
        DrawHandles(6.0f, false, true);

        // Same layering as the handles, but drawn after them, so a control point covers a handle
        // lying at the same place.
        auto DrawPoints = [&](float fSize, bool bSelectedOnly, bool bFill)
        {
            glPointSize(fSize * t);
            glBegin(GL_POINTS);
            for (const SCurveEditPoint& e : m_vPoints)
            {
                if (bSelectedOnly && !e.cPoint.bSelected)
                    continue;
                if (bFill)
                    SetColour(e.cPoint.bHovered ? c_cPointHovered : c_cPoint);
                glVertex2f(e.cPoint.x, e.cPoint.y);
            }
            glEnd();
        };
        SetColour(c_cSelection);
        DrawPoints(14.0f, true, false);
        SetColour(c_cOutline);
        DrawPoints(11.0f, false, false);
        DrawPoints(9.0f, false, true);
    }

    if (m_bBoxActive)
    {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xFF00);
        // The Alt key is read at paint time, so the colour follows it only at the next repaint.
        SetColour(g_pSysApp != nullptr && g_pSysApp->IsAltDown() ? c_cBoxZooming : c_cBoxSelecting);
        glBegin(GL_LINE_LOOP);
        glVertex2f(m_fBoxX1, m_fBoxY1);
        glVertex2f(m_fBoxX2, m_fBoxY1);
        glVertex2f(m_fBoxX2, m_fBoxY2);
        glVertex2f(m_fBoxX1, m_fBoxY2);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }

    // Must come last: the text lies over the picture, and the painter may leave OpenGL state that
    // the drawing above does not expect.
    DrawStatusText();
}

// Labels of the strips and the status text, drawn with the widget's font over the picture.
void CBezierSplineEditor::DrawStatusText()
{
    const std::vector<SCurveLabelStrip> vStrips = GetLabelStrips();
    // Avoids opening a painter on the widget when there is nothing to write.
    if (vStrips.empty() && m_strStatus.isEmpty())
        return;
    QPainter cPainter(this);
    cPainter.setRenderHint(QPainter::TextAntialiasing);
    const bool bWind = m_pProperty != nullptr && m_pProperty->m_bWindCurve;
    for (const SCurveLabelStrip& cStrip : vStrips)
    {
        const EyeVec2 p = ToPixels(cStrip.fX, 0.0f);
        const EyeVec2 q = ToPixels(cStrip.fX, 1.0f);
        cPainter.save();
        // ToPixels counts upwards from the bottom while QPainter counts downwards, hence the
        // subtraction. After the rotation the text's x axis runs up the strip from its foot.
        cPainter.translate(p.x, static_cast<float>(height()) - p.y);
        cPainter.rotate(-90.0);
        cPainter.setPen(cStrip.bActive ? QColor(255, 255, 255) : QColor(178, 178, 178));
        QFont cFont = cPainter.font();
        // The text is as high as the strip is wide (20 pixels over a view one unit wide).
        const float fStripPixels = 20.0f / std::max(0.001f, m_fRight - m_fLeft);
        // A view one unit wide gives 14 pixels; a view 0.5 wide would give 28 and is held at 20,
        // and one 4 wide gives 3 and is raised to 8.
        cFont.setPixelSize(std::clamp(static_cast<int>(fStripPixels * 0.7f), 8, 20));
        cPainter.setFont(cFont);
        const float fLength = q.y - p.y;
        // Leaves 5 pixels free at both ends and centres the text across the strip. Right alignment
        // puts the wind labels at the top, the others start at the bottom.
        const QRectF rect(5.0, -10.0, std::max(0.0f, fLength - 10.0f), 20.0);
        cPainter.drawText(rect, (bWind ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                          QString::fromStdString(cStrip.strLabel));
        cPainter.restore();
    }
    if (!m_strStatus.isEmpty())
    {
        cPainter.setPen(QColor(255, 90, 60));
        cPainter.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop, m_strStatus);
    }
}
