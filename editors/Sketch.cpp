// The sketch surface: stroke input, hover, pan and zoom, smoothing of finished strokes and drawing.
#include "platform/QtOpenGL.h"

#include "editors/Sketch.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"
#include "platform/GLContext.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSizePolicy>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Mouse events are turned into sketch units and drive a tree of strokes that hangs from a fixed
// ground line. A press hit-tests the tree and starts a child on the stroke found, moves add points
// to it, and the release smooths and measures it. Hit testing and painting both walk the tree from
// the ground line down, so a stroke must hang there to be seen or picked. The hover fields are
// shared: moves refresh them, a new stroke takes its parent and start from them, and painting
// rings them. Painting relies on the view that the grid sets up.
constexpr float c_fTwoPi = 6.28318530718f;
// A stroke is hovered within this distance; points of a stroke are more than this far apart.
constexpr float c_fPickDistance = 1.0f;
// Being above zero, this also guarantees that the direction from the last point to a new one has a
// length to normalize.
constexpr float c_fPointSpacing = 1.0f;

EyeVec2 Unit(EyeVec2 v)
{
    v.Normalize();
    return v;
}

// The direction turned 90 degrees clockwise.
EyeVec2 ClockwiseNormal(const EyeVec2& d)
{
    // Drawing straight up, (0, 1), gives (1, 0), which points right; the ground line's direction
    // (1, 0) gives the (0, -1) stored in its points.
    return {d.y, -d.x};
}

EyeVec2 PointPosition(const SSketchPoint& p)
{
    return {p.x, p.y};
}

// The ground line never passes through FinishStroke, so its arc lengths (0 and 20), fractions (0
// and 1) and length are filled in by hand. HitTest needs them to compute a position. Its level 0
// makes the strokes started on it level 1.
std::unique_ptr<SSketchStroke> MakeGroundLine()
{
    auto pGround = std::make_unique<SSketchStroke>();
    pGround->m_vPoints.push_back({-10.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f});
    pGround->m_vPoints.push_back({10.0f, 0.0f, 0.0f, -1.0f, 20.0f, 1.0f});
    pGround->m_fLength = 20.0f;
    pGround->m_nLevel = 0;
    return pGround;
}
} // namespace

CSketch::CSketch(QWidget* pParent) : QOpenGLWidget(pParent), m_pGroundLine(MakeGroundLine())
{
    QSurfaceFormat cFormat = CompatibilitySurfaceFormat();
    cFormat.setDepthBufferSize(24);
    cFormat.setStencilBufferSize(8);
    cFormat.setAlphaBufferSize(8);
    // The format has to be set before the widget creates its context; later changes would not
    // reach it.
    setFormat(cFormat);
    QSizePolicy cPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    cPolicy.setHeightForWidth(true);
    setSizePolicy(cPolicy);
    // Without tracking, Qt sends moves only while a button is held, and the hover would not follow
    // the free mouse.
    setMouseTracking(true);
}

CSketch::~CSketch()
{
    // The textures are GL objects of the shared contexts.
    if (context() != nullptr)
        makeCurrent();
    m_cPaperTexture.Release();
    m_cGraphiteTexture.Release();
    m_cImageTexture.Release();
}

EyeVec2 CSketch::WindowToSketch(const QPoint& cPixel)
{
    // Qt counts rows from the top, the grid from the bottom: in a window 400 high, row 100 becomes
    // 300. The grid keeps the converted position, which is then read back.
    m_cGrid.PixelToGrid(float(cPixel.x()), float(m_nHeight - cPixel.y()));
    return m_cGrid.GetMouse();
}

// ---------------------------------------------------------------------------------------------
// Strokes

void CSketch::HitTest()
{
    // A std::function, because the lambda has to call itself for the children. A parent is tested
    // before its children.
    const std::function<void(SSketchStroke&)> fnVisit = [&](SSketchStroke& rStroke)
    {
        const std::vector<SSketchPoint>& vPoints = rStroke.m_vPoints;
        auto fnTake = [&](const EyeVec2& vClosest, float fDistance, float fPosition, int32_t nSegment)
        {
            // The limit itself is excluded: a stroke exactly 1 unit away is not hovered.
            if (fDistance >= c_fPickDistance)
                return;
            // The rival is the current hover point measured from the present mouse position, so a
            // hover from an earlier call still competes. At equal distance the later candidate
            // wins, so a branch beats its parent at the point where it starts.
            if (m_pHoveredStroke != nullptr && fDistance > (m_vMouse - m_vHoverPoint).Length())
                return;
            m_pHoveredStroke = &rStroke;
            m_vHoverPoint = vClosest;
            m_fHoverPosition = fPosition;
            m_nHoverSegment = nSegment;
        };
        // A stroke of one point has no segment for the loop below, so the point itself is the
        // candidate.
        if (vPoints.size() == 1)
        {
            const EyeVec2 p = PointPosition(vPoints.front());
            fnTake(p, (m_vMouse - p).Length(), 0.0f, 0);
        }
        // Written as i + 1 < size because size - 1 would wrap around for an empty stroke.
        for (size_t i = 0; i + 1 < vPoints.size(); ++i)
        {
            const EyeVec2 a = PointPosition(vPoints[i]);
            const EyeVec2 b = PointPosition(vPoints[i + 1]);
            const EyeVec2 ab = b - a;
            const float fSquared = ab.Dot(ab);
            // Projects the mouse onto the segment and clamps to its ends. On the ground line from
            // (-10, 0) to (10, 0) with the mouse at (5, 0.5), f = 300 / 400 = 0.75, the closest
            // point is (5, 0) and the distance 0.5.
            const float f =
                fSquared > 0.0f ? std::clamp((m_vMouse - a).Dot(ab) / fSquared, 0.0f, 1.0f) : 0.0f;
            const EyeVec2 c = a + ab * f;
            float fPosition = 0.0f;
            const float fSegment = std::sqrt(fSquared);
            // A segment without length would divide by zero, and a stroke without a measured
            // length has no usable t values; both give position 0. Otherwise t is interpolated
            // between the segment's ends, 0.75 in the example above.
            if (fSegment > 0.0f && rStroke.m_fLength != 0.0f)
                fPosition = vPoints[i].t + (a - c).Length() / fSegment * (vPoints[i + 1].t - vPoints[i].t);
            fnTake(c, (m_vMouse - c).Length(), fPosition, int32_t(i));
        }
        for (const std::unique_ptr<SSketchStroke>& pChild : rStroke.m_vChildren)
            fnVisit(*pChild);
    };
    fnVisit(*m_pGroundLine);
}

bool CSketch::StartStroke()
{
    HitTest();
    if (m_pHoveredStroke == nullptr)
        return false;
    auto pStroke = std::make_unique<SSketchStroke>();
    pStroke->m_pParent = m_pHoveredStroke;
    pStroke->m_nParentSegment = m_nHoverSegment;
    pStroke->m_nLevel = m_pHoveredStroke->m_nLevel + 1;
    pStroke->m_fPosition = m_fHoverPosition;
    // On the ground the position is the distance from its middle over its half length.
    if (m_pHoveredStroke == m_pGroundLine.get())
        pStroke->m_fPosition = std::fabs(m_fHoverPosition - 0.5f) * 2.0f;
    // The first point is the hover point, not the mouse, so the stroke touches its parent. Its
    // normal (1, 0) is a placeholder until ExtendStroke adds a second point.
    pStroke->m_vPoints.push_back({m_vHoverPoint.x, m_vHoverPoint.y, 1.0f, 0.0f, 0.0f, 0.0f});
    // The raw pointer is taken before the move empties pStroke. It stays valid when the list of
    // children grows, because the list holds pointers and the strokes themselves do not move.
    m_pCurrentStroke = pStroke.get();
    m_pHoveredStroke->m_vChildren.push_back(std::move(pStroke));
    return true;
}

void CSketch::ExtendStroke()
{
    if (m_pCurrentStroke == nullptr || m_pCurrentStroke->m_vPoints.empty())
        return;
    std::vector<SSketchPoint>& vPoints = m_pCurrentStroke->m_vPoints;
    const EyeVec2 vLast = PointPosition(vPoints.back());
    if ((m_vMouse - vLast).Length() <= c_fPointSpacing)
        return;
    const EyeVec2 vNormal = ClockwiseNormal(Unit(m_vMouse - vLast));
    // The last point now lies between two segments: its normal follows the chord through it.
    EyeVec2 vLastNormal = vNormal;
    // With points (0, 0) and (0, 2) and the mouse at (2, 2), the new point gets the normal (0,
    // -1), while the corner at (0, 2) follows the chord (2, 2) and gets about (0.71, -0.71).
    if (vPoints.size() >= 2)
        vLastNormal = ClockwiseNormal(Unit(m_vMouse - PointPosition(vPoints[vPoints.size() - 2])));
    vPoints.back().nx = vLastNormal.x;
    vPoints.back().ny = vLastNormal.y;
    vPoints.push_back({m_vMouse.x, m_vMouse.y, vNormal.x, vNormal.y, 0.0f, 0.0f});
}

void CSketch::FinishStroke()
{
    SSketchStroke* pStroke = m_pCurrentStroke;
    // Cleared before anything else, so later moves cannot extend a finished stroke.
    m_pCurrentStroke = nullptr;
    if (pStroke == nullptr)
        return;
    TSketchCurve& vFinal = pStroke->m_vFinalLine;
    vFinal.clear();
    for (const SSketchPoint& p : pStroke->m_vPoints)
        vFinal.push_back(PointPosition(p));
    SmoothStroke(vFinal);
    // The first line is a copy taken between the two passes; the final line goes on to the second
    // pass.
    pStroke->m_vFirstLine = vFinal;
    SmoothStroke(vFinal);
    float s = 0.0f;
    for (size_t i = 0; i < vFinal.size(); ++i)
    {
        if (i > 0)
            s += (vFinal[i] - vFinal[i - 1]).Length();
        // Lengths are measured along the smoothed line but stored in the raw points. This works
        // because smoothing keeps the number and order of points, so index i means the same sample
        // in both.
        pStroke->m_vPoints[i].s = s;
    }
    pStroke->m_fLength = s;
    // A stroke of one point has length 0; its t values stay 0 instead of being divided by zero.
    if (s > 0.0f)
        for (SSketchPoint& p : pStroke->m_vPoints)
            p.t = p.s / s;
}

void CSketch::SmoothStroke(TSketchCurve& vPoints)
{
    const int n = int(vPoints.size());
    // The means are taken from a copy, otherwise points already smoothed would feed into the ones
    // after them.
    const TSketchCurve vSource = vPoints;
    // The window reaches a fifth of the points to each side, and the first and last third blend
    // back to the raw points. With 15 points, w = 3 and a = 5. Below five points w is 0, each mean
    // is the point itself and the curve stays as it is.
    const int w = n / 5;
    const int a = n / 3;
    for (int i = 0; i < n; ++i)
    {
        EyeVec2 vMean;
        int nCount = 0;
        for (int j = std::max(0, i - w); j <= std::min(n - 1, i + w); ++j)
        {
            vMean += vSource[size_t(j)];
            ++nCount;
        }
        vMean = vMean / float(nCount);
        float b = 0.0f;
        if (a > 0)
        {
            if (i < a)
                b = 1.0f - float(i) / float(a);
            else if (i > n - a)
                b = 1.0f - float(n - 1 - i) / float(a);
        }
        // b is the share of the raw point. With 15 points, the first and last have b = 1 and do
        // not move, which keeps a stroke attached to its parent; point 4 has b = 0.2 and point 7
        // is the plain mean.
        vPoints[size_t(i)] = vMean + (vSource[size_t(i)] - vMean) * b;
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CSketch::mousePressEvent(QMouseEvent* pEvent)
{
    m_vMouse = WindowToSketch(pEvent->pos());
    m_cScreen = pEvent->pos();
    m_vPreviousMouse = m_vMouse;
    m_cPreviousScreen = m_cScreen;
    // A second button pressed while a stroke is drawn leaves that stroke alone.
    if (pEvent->button() == Qt::LeftButton && m_pCurrentStroke == nullptr && StartStroke())
        update();
}

void CSketch::mouseMoveEvent(QMouseEvent* pEvent)
{
    m_vMouse = WindowToSketch(pEvent->pos());
    m_cScreen = pEvent->pos();
    // Panning is tested first, so with both buttons held the view moves and the current stroke
    // waits.
    if (pEvent->buttons() & Qt::MiddleButton)
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        const QPoint d = m_cScreen - m_cPreviousScreen;
        if (bReversePan)
            m_cGrid.Pan(float(-d.x()), float(d.y()));
        else
            m_cGrid.Pan(float(d.x()), float(-d.y()));
        update();
    }
    else if ((pEvent->buttons() & Qt::LeftButton) && m_pCurrentStroke != nullptr)
    {
        const size_t nBefore = m_pCurrentStroke->m_vPoints.size();
        ExtendStroke();
        // Moves within the point spacing add nothing, so they cause no repaint.
        if (m_pCurrentStroke->m_vPoints.size() != nBefore)
            update();
    }
    else
    {
        const SSketchStroke* pBefore = m_pHoveredStroke;
        const EyeVec2 vBefore = m_vHoverPoint;
        // HitTest only replaces a hover and does not drop one, so it is cleared here; otherwise a
        // stroke would stay lit after the mouse had left it.
        m_pHoveredStroke = nullptr;
        HitTest();
        if (m_pHoveredStroke != pBefore || !(m_vHoverPoint == vBefore))
            update();
    }
    // Updated last, because the pan above needs the position of the previous event.
    m_vPreviousMouse = m_vMouse;
    m_cPreviousScreen = m_cScreen;
}

void CSketch::mouseReleaseEvent(QMouseEvent*)
{
    if (m_pCurrentStroke != nullptr)
        FinishStroke();
    setCursor(Qt::ArrowCursor);
    update();
}

// Qt's default handler would pass the second press of a double click on to mousePressEvent; this
// override keeps it from starting a stroke.
void CSketch::mouseDoubleClickEvent(QMouseEvent*)
{
    update();
}

void CSketch::wheelEvent(QWheelEvent* pEvent)
{
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    // A common wheel notch reports 120, which gives a zoom step of 30; fractions are cut off
    // toward zero.
    int z = int(float(pEvent->angleDelta().y()) * 0.25f);
    if (bReverseZoom)
        z = -z;
    m_cGrid.Zoom(0.0f, float(z));
    update();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CSketch::initializeGL()
{
    // GLEW's function pointers are null until it is initialized, and paintGL calls this one.
    if (glBlendFuncSeparate == nullptr)
        InitializeGlew();
    m_cGrid.ResetView();
    m_cGrid.SetClipPlanes(-1.0f, 1.0f);
    m_cGrid.SetMapSize(10, 10);
    m_cGrid.SetTransSnap(false, 1.0f);
    m_cGrid.SetRotSnap(false, 15.0f);
    m_cGrid.SetScaleSnap(false, 0.1f);
    m_cGrid.SetDensity(1.0f);
    m_cGrid.SetSpacing(10);
    m_cGrid.SetUnitsScale(1.0f);
    m_cGrid.SetGridColor({0.0f, 0.0f, 0.0f, 0.05f});
    m_cGrid.SetGridType(0);
    m_cGrid.SetEnableRendering(true);
    m_cGrid.SetZoomThreshold(2.0f);
    // The starting view spans the whole ground line, a little below it and 100 units above.
    m_cGrid.ZoomToBox(SGridBox(-10.0f, -1.0f, 10.0f, 100.0f), 0.0f, 0.0f);
    m_cGrid.ApplyAspect();
    const std::string strFolder =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/sketch/";
    // Qt may call initializeGL again for a new context; a texture that is already loaded is kept.
    if (!m_cPaperTexture.IsLoaded())
        m_cPaperTexture.Load(strFolder + "paper.dds", true);
    if (!m_cGraphiteTexture.IsLoaded())
        m_cGraphiteTexture.Load(strFolder + "graphite.tga", true);
}

void CSketch::resizeGL(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_cGrid.SetMapSize(nWidth, nHeight);
    // The view keeps its content whole in the new aspect.
    m_cGrid.ApplyAspect();
}

void CSketch::paintGL()
{
    // The paper's projection divides by the height.
    if (m_nHeight == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // What follows is fixed-function drawing, which a bound shader program would override.
    glUseProgram(0);
    glViewport(0, 0, m_nWidth, m_nHeight);
    glClearColor(0.83137256f, 0.8156863f, 0.74509805f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Paper over the whole window, kept square.
    const double fHalf = double(m_nWidth) / (2.0 * double(m_nHeight));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is the window's height: 800 by 400 shows x from -1 to 1, 400 by 400 from -0.5 to
    // 0.5.
    glOrtho(-fHalf, fHalf, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m_cPaperTexture.Bind())
    {
        glEnable(GL_TEXTURE_2D);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(1.0f, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);

    // The image and strokes below are given in sketch units with no matrix set for them here, so
    // they depend on the view the grid loads. The paper's own projection must therefore be
    // finished before this call.
    m_cGrid.Draw();

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

    // The reference image stands on its bottom middle.
    if (m_cImageTexture.Bind())
    {
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        glPushMatrix();
        // Moving before scaling keeps the bottom middle at the image position whatever the scale.
        glTranslatef(m_fImageX, m_fImageY, 0.0f);
        glScalef(m_fImageScale, m_fImageScale, m_fImageScale);
        const float w = m_fImageWidth * 0.5f;
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-w, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(w, m_fImageHeight);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-w, m_fImageHeight);
        glEnd();
        glPopMatrix();
    }

    m_cGraphiteTexture.Bind();
    const std::function<void(const SSketchStroke&)> fnDraw = [&](const SSketchStroke& rStroke)
    {
        DrawStroke(rStroke);
        for (const std::unique_ptr<SSketchStroke>& pChild : rStroke.m_vChildren)
            fnDraw(*pChild);
    };
    fnDraw(*m_pGroundLine);

    if (m_pHoveredStroke != nullptr)
    {
        glLineWidth(2.0f);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glEnable(GL_LINE_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_LINE_STRIP);
        // Step 32 repeats the angle of step 0 and closes the ring.
        for (int i = 0; i <= 32; ++i)
        {
            const float a = float(i) * c_fTwoPi / 32.0f;
            glVertex2f(m_vHoverPoint.x + 1.5f * std::cos(a), m_vHoverPoint.y + 1.5f * std::sin(a));
        }
        glEnd();
    }
    glPopAttrib();
}

void CSketch::DrawStroke(const SSketchStroke& rStroke)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    const std::vector<SSketchPoint>& vPoints = rStroke.m_vPoints;
    if (vPoints.size() == 1)
    {
        const SSketchPoint& p = vPoints.front();
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(p.x, p.y);
        for (int i = 0; i <= 32; ++i)
        {
            const float a = float(i) * c_fTwoPi / 32.0f;
            glVertex2f(p.x + 0.8f * std::cos(a), p.y + 0.8f * std::sin(a));
        }
        glEnd();
        // A soft rim; with blending off it shows solid.
        glBegin(GL_QUADS);
        for (int i = 0; i < 32; ++i)
        {
            const float a0 = float(i) * c_fTwoPi / 32.0f;
            const float a1 = float(i + 1) * c_fTwoPi / 32.0f;
            glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
            glVertex2f(p.x + 0.8f * std::cos(a0), p.y + 0.8f * std::sin(a0));
            glColor4f(0.2f, 0.2f, 0.2f, 0.0f);
            glVertex2f(p.x + std::cos(a0), p.y + std::sin(a0));
            glVertex2f(p.x + std::cos(a1), p.y + std::sin(a1));
            glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
            glVertex2f(p.x + 0.8f * std::cos(a1), p.y + 0.8f * std::sin(a1));
        }
        glEnd();
    }
    else
    {
        // Each point gives a pair of vertices 0.3 to either side along its normal, so the line is
        // 0.6 wide. Neighbouring segments share the pair at their joint, which leaves no gap at
        // corners.
        glBegin(GL_QUAD_STRIP);
        for (const SSketchPoint& p : vPoints)
        {
            glVertex2f(p.x - 0.3f * p.nx, p.y - 0.3f * p.ny);
            glVertex2f(p.x + 0.3f * p.nx, p.y + 0.3f * p.ny);
        }
        glEnd();
    }
    const auto fnLine = [](const TSketchCurve& vLine, float r, float g, float b)
    {
        glColor4f(r, g, b, 1.0f);
        glBegin(GL_LINE_STRIP);
        for (const EyeVec2& v : vLine)
            glVertex2f(v.x, v.y);
        glEnd();
    };
    // Both curves are empty while a stroke is being drawn, and stay so for the ground line, so
    // only finished strokes show them: blue after one pass, red after two.
    if (rStroke.m_vFirstLine.size() == vPoints.size() && !vPoints.empty())
        fnLine(rStroke.m_vFirstLine, 0.0f, 0.0f, 1.0f);
    if (rStroke.m_vFinalLine.size() == vPoints.size() && !vPoints.empty())
        fnLine(rStroke.m_vFinalLine, 1.0f, 0.0f, 0.0f);
}

bool CSketch::LoadBackgroundImage(const std::string& strFile)
{
    // Before the surface has a context of its own the texture is made in the shared one.
    if (context() != nullptr)
        makeCurrent();
    else if (QOpenGLContext::currentContext() == nullptr && g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    // The texture cache may still hold a picture whose file has gone since.
    EyeTexture cTexture;
    // A trial load into a local texture, so the outcome is known before the member texture is
    // touched. The tests run from left to right: no load is tried without a file and a current
    // context.
    const bool bLoaded = QFileInfo::exists(QString::fromStdString(strFile)) &&
                         QOpenGLContext::currentContext() != nullptr && cTexture.Load(strFile, true);
    if (!bLoaded)
    {
        EyePrintf(g_pSysApp, "<error> Failed to load '%s'.\n", strFile.c_str());
        // Nothing is drawn until another file loads.
        m_cImageTexture.Release();
        return false;
    }
    m_cImageTexture.Release();
    m_cImageTexture.Load(strFile, false);
    m_strImageFile = strFile;
    // Guards the division by the width. A picture of 800 by 600 becomes 40 wide and 40 * 600 / 800
    // = 30 high.
    if (m_cImageTexture.GetWidth() > 0)
    {
        m_fImageWidth = 40.0f;
        m_fImageHeight = 40.0f * float(m_cImageTexture.GetHeight()) / float(m_cImageTexture.GetWidth());
        m_fImageX = 0.0f;
        m_fImageY = 0.0f;
        m_fImageScale = 1.0f;
    }
    return true;
}
