// The UV area view: texture fit, zoom and pan, hover and corner drags in the three edit modes, and
// the fixed-function drawing of the texture, the areas and the handles.
#include "platform/QtOpenGL.h"

#include "editors/UVMeshWidget.h"

#include "editors/OpenGLPreview.h"
#include "eye/ConstantBuffer.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTextureText.h"
#include "model/geometry/TriangleHelpers.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "render/TreeWindow.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Null when the application does not exist yet or its active display system is not a CTreeWindow;
// paintGL then returns before it draws anything.
CTreeWindow* ActiveUVTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// Scale for handles and lines. FindHandle and paintGL both take it from here, so the area that
// reacts to the pointer grows with the drawn disc.
float InterfaceLineWidth()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

// The handle disc and its outline, built by the first view that paints and shared by all.
unsigned s_uiDiscList = 0;

// Must run with the view's context current, which is why paintGL calls it and not the constructor.
// The discs have radius 1; the caller scales them to size. The first list holds the filled disc,
// the one after it the outline.
void BuildDiscLists()
{
    if (s_uiDiscList != 0)
        return;
    s_uiDiscList = glGenLists(2);
    constexpr float c_fStep = 2.0f * 3.14159265f / 32.0f;
    glNewList(s_uiDiscList, GL_COMPILE);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0.0f, 0.0f);
    // 33 points for 32 segments: the last repeats the first at the full turn, since a triangle fan
    // does not close by itself.
    for (int k = 0; k <= 32; ++k)
        glVertex2f(std::cos(float(k) * c_fStep), std::sin(float(k) * c_fStep));
    glEnd();
    glEndList();
    glNewList(s_uiDiscList + 1, GL_COMPILE);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k <= 32; ++k)
        glVertex2f(std::cos(float(k) * c_fStep), std::sin(float(k) * c_fStep));
    glEnd();
    glEndList();
}

// Rotation about the z axis, counter-clockwise by the angle in degrees, of the x and y parts.
EyeVec3 TurnZ(const EyeVec3& v, float fDegrees)
{
    // 57.29578 is 180 / pi, so (1, 0) turned by 90 degrees becomes (0, 1).
    const float a = fDegrees / 57.29578f, c = std::cos(a), s = std::sin(a);
    return EyeVec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// Emits four vertices and nothing else: the caller must have a glBegin(GL_QUADS) open. The z part
// is dropped.
void Quad(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c, const EyeVec3& d)
{
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glVertex2f(c.x, c.y);
    glVertex2f(d.x, d.y);
}

void Rectangle(float x0, float y0, float x1, float y1)
{
    Quad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0});
}
} // namespace

CUVMeshWidget::CUVMeshWidget(QWidget* pParent) : QOpenGLWidget(pParent)
{
    // The format has to be set before the widget creates its context. Drawing relies on glBegin,
    // display lists and the matrix stack, which exist only in a compatibility context.
    setFormat(CompatibilitySurfaceFormat());
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is down, and the handle under the
    // pointer would not be known at the moment of the press.
    setMouseTracking(true);
}

CUVMeshWidget::~CUVMeshWidget()
{
    if (m_bGLReady && context() != nullptr)
    {
        // The text object was made in initializeGL with this context current, so it is released
        // under the same condition.
        makeCurrent();
        m_pText.reset();
        doneCurrent();
    }
}

// The pointer is kept, not owned, and is read again at every paint: the material must outlive its
// use here or be replaced by another call. Null is allowed and gives a square fit without a
// texture. Zoom, pan and corners are left as they are.
void CUVMeshWidget::SetMaterial(CAssets::SMaterial* pMaterial, bool bShowOpacity, int nOtherAreas)
{
    m_pMaterial = pMaterial;
    m_bShowOpacity = bShowOpacity;
    m_nOtherAreas = nOtherAreas;
    update();
}

void CUVMeshWidget::ResetView()
{
    m_fZoom = 1.0f;
    // A zoom step still waiting for the next paint is dropped too; otherwise it would be applied
    // on top of the reset view.
    m_fZoomChange = 0.0f;
    m_afPan[0] = m_afPan[1] = 0.0f;
    update();
}

// ---------------------------------------------------------------------------------------------
// View geometry

void CUVMeshWidget::FitFractions(float& rfFx, float& rfFy) const
{
    float tw = 1.0f, th = 1.0f;
    if (m_pMaterial != nullptr)
    {
        const EyeVec2& v = m_pMaterial->m_avTextureSizes[CAssets::eTexColorOpacity];
        if (v.x > 0.0f && v.y > 0.0f)
            tw = v.x, th = v.y;
    }
    const float W = float(width()), H = float(height());
    // Shares of the view's width and height that the texture covers at zoom 1 with its proportions
    // kept; the larger share is 1. A square texture in an 800 x 400 view gives m = 800, so 400 /
    // 800 = 0.5 across and 800 / 800 = 1 up: 400 x 400 pixels. The threshold avoids a division by
    // zero for a view without a size.
    const float m = std::max(H * tw, W * th);
    rfFx = rfFy = 1.0f;
    if (m >= 0.001f)
    {
        rfFx = H * tw / m;
        rfFy = W * th / m;
    }
}

// Turns zoom, pan and view size into the two matrices. Only paintGL calls it, so mouse handlers
// work with the matrices of the last paint, which match what the user sees, and zoom or pan
// changes become visible to them after the next one.
void CUVMeshWidget::UpdateViewMatrices()
{
    float afFit[2];
    FitFractions(afFit[0], afFit[1]);
    const float afSize[2] = {float(std::max(width(), 1)), float(std::max(height(), 1))};
    if (m_fZoomChange != 0.0f)
    {
        // The texture point at the centre stays there.
        const EyeVec3 vCentre = WindowToTexture(EyeVec3(0.5f * afSize[0], 0.5f * afSize[1], 0.0f));
        // Zoom never goes below 1, the size at which the whole texture fits the view.
        m_fZoom = std::max(1.0f, m_fZoom + m_fZoomChange);
        m_fZoomChange = 0.0f;
        const float afCentre[2] = {vCentre.x, vCentre.y};
        for (int a = 0; a < 2; ++a)
        {
            // Where the old centre point would land with the new zoom and the old pan; the pan
            // then takes back the excess. In a 400-pixel view with fit 1 and pan 0, going from
            // zoom 1 to 2 puts 0.5 at pixel 400, so the pan becomes -(400 - 200) / 400 = -0.5.
            const float s =
                afSize[a] * ((1.0f - afFit[a]) / 2.0f + m_afPan[a] + afFit[a] * m_fZoom * afCentre[a]);
            m_afPan[a] -= (s - afSize[a] / 2.0f) / afSize[a];
        }
    }
    // The pan range widens with the zoom until the texture fills the view along the axis.
    for (int a = 0; a < 2; ++a)
    {
        const float f = afFit[a];
        // t grows from 0 at zoom 1, where the pan is forced to 0, to 1 at zoom 1 / f. For f = 0.5
        // that is zoom 2, with a pan range of -0.75 to 0.25. The test for f >= 1 avoids dividing
        // by zero on the axis that is already filled.
        const float t = f >= 1.0f ? 1.0f : std::clamp((m_fZoom - 1.0f) / (1.0f / f - 1.0f), 0.0f, 1.0f);
        m_afPan[a] = std::min(m_afPan[a], t * (1.0f - f) / 2.0f);
        m_afPan[a] = std::max(m_afPan[a], t * (f * (1.0f - m_fZoom) - (1.0f - f) / 2.0f));
    }
    // translation((1 - fx) W/2, (1 - fy) H/2) . scale(fx W z, fy H z, z) . translation(px/(fx z), py/(fy z))
    m_cTextureToWindow.SetIdentity();
    m_cTextureToWindow(0, 0) = afFit[0] * afSize[0] * m_fZoom;
    m_cTextureToWindow(1, 1) = afFit[1] * afSize[1] * m_fZoom;
    m_cTextureToWindow(2, 2) = m_fZoom;
    m_cTextureToWindow.SetTranslation(EyeVec3(afSize[0] * ((1.0f - afFit[0]) / 2.0f + m_afPan[0]),
                                              afSize[1] * ((1.0f - afFit[1]) / 2.0f + m_afPan[1]), 0.0f));
    m_cWindowToTexture = m_cTextureToWindow;
    m_cWindowToTexture.Invert();
}

EyeVec3 CUVMeshWidget::TextureToWindow(const EyeVec3& v) const
{
    return m_cTextureToWindow.TransformPoint(v);
}

EyeVec3 CUVMeshWidget::WindowToTexture(const EyeVec3& v) const
{
    return m_cWindowToTexture.TransformPoint(v);
}

// ---------------------------------------------------------------------------------------------
// Mouse

EyeVec3 CUVMeshWidget::WindowPoint(const QMouseEvent* pEvent) const
{
    // Qt counts y downwards from the top; here it is flipped to count upwards from the bottom, as
    // in the projection paintGL sets up. In a view 400 high, Qt's y of 0 becomes 400.
    return EyeVec3(float(pEvent->pos().x()), float(height() - pEvent->pos().y()), 0.0f);
}

// Corners are tested before the area, so a handle lying over the area can still be grabbed. Where
// handles overlap, the lowest number wins. Distances are measured in window pixels, so the reach
// does not change with the zoom.
int CUVMeshWidget::FindHandle(const EyeVec3& vWindow) const
{
    const float fRadius = 7.0f * InterfaceLineWidth();
    for (int k = 0; k < 4; ++k)
        if ((TextureToWindow(m_avCorners[k]) - vWindow).Length() < fRadius)
            return k;
    const EyeVec3 q = WindowToTexture(vWindow);
    // The area is tested as two triangles split along the diagonal from corner 0 to corner 2.
    if (IsPointInTriangle(q, m_avCorners[0], m_avCorners[1], m_avCorners[2]) ||
        IsPointInTriangle(q, m_avCorners[0], m_avCorners[2], m_avCorners[3]))
        return c_nWholeArea;
    return c_nNoHandle;
}

void CUVMeshWidget::mousePressEvent(QMouseEvent* pEvent)
{
    m_vLastPosition = WindowPoint(pEvent);
    // Only marks the drag as begun. What is dragged was settled by the last hover move, which left
    // its result in m_nHandle; that value then stays fixed until the drag ends. A left press while
    // the middle button is held belongs to the zoom gesture instead.
    if (pEvent->button() == Qt::LeftButton && (pEvent->buttons() & Qt::MiddleButton) == 0)
        m_bDragging = true;
    update();
    pEvent->accept();
}

void CUVMeshWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Releasing any button ends the drag; the next move without the middle button looks for a
    // handle again.
    m_bDragging = false;
    update();
    pEvent->accept();
}

void CUVMeshWidget::wheelEvent(QWheelEvent* pEvent)
{
    // Steps add up here until the next paint applies them. A usual wheel notch reports 120 units,
    // so one notch changes the zoom by 0.12, downwards for a positive angle.
    m_fZoomChange -= 0.001f * float(pEvent->angleDelta().y());
    update();
    pEvent->accept();
}

// Shifts all four corners by the same step in texture units, so the shape is kept. With the clamp
// on, the step is shortened instead of each corner being cut off: for a largest x of 0.9, a step
// of 0.2 becomes 0.1.
void CUVMeshWidget::MoveArea(EyeVec3 vDelta)
{
    if (m_bClamp)
    {
        float afMin[2] = {m_avCorners[0].x, m_avCorners[0].y}, afMax[2] = {afMin[0], afMin[1]};
        for (const EyeVec3& c : m_avCorners)
        {
            afMin[0] = std::min(afMin[0], c.x), afMax[0] = std::max(afMax[0], c.x);
            afMin[1] = std::min(afMin[1], c.y), afMax[1] = std::max(afMax[1], c.y);
        }
        if (afMin[0] + vDelta.x < 0.0f)
            vDelta.x = -afMin[0];
        if (afMin[1] + vDelta.y < 0.0f)
            vDelta.y = -afMin[1];
        // The upper limits last: they win for an area wider or taller than the texture.
        if (afMax[0] + vDelta.x > 1.0f)
            vDelta.x = 1.0f - afMax[0];
        if (afMax[1] + vDelta.y > 1.0f)
            vDelta.y = 1.0f - afMax[1];
    }
    for (EyeVec3& c : m_avCorners)
        c = c + EyeVec3(vDelta.x, vDelta.y, 0.0f);
}

// Reshapes the box around corner 0, which stays put. The work is done in window pixels because a
// texture unit has different lengths along x and y when the texture is not square; right angles
// built in texture units would look skewed.
void CUVMeshWidget::DragBoxCorner(const EyeVec3& p)
{
    EyeVec3 w[4];
    for (int k = 0; k < 4; ++k)
        w[k] = TextureToWindow(m_avCorners[k]);
    // The box is kept square in window pixels; a zero-length edge or diagonal leaves it unchanged.
    if (m_nHandle == 1)
    {
        const float h = (w[3] - w[0]).Length();
        const float fLength = (p - w[0]).Length();
        if (fLength == 0.0f)
            return;
        w[1] = p;
        const EyeVec3 d = (w[1] - w[0]) / fLength;
        // The edge direction turned left by 90 degrees. With corner 0 at (0, 0), p at (0, 10) and
        // h = 5, n is (-1, 0), which puts corner 2 at (-5, 10) and corner 3 at (-5, 0).
        const EyeVec3 n(-d.y, d.x, 0.0f);
        w[2] = w[1] + n * h;
        w[3] = w[0] + n * h;
    }
    else if (m_nHandle == 3)
    {
        const float fWidth = (w[1] - w[0]).Length();
        const float fLength = (p - w[0]).Length();
        if (fLength == 0.0f)
            return;
        w[3] = p;
        const EyeVec3 e = (w[3] - w[0]) / fLength;
        // Turned right this time, as corner 1 lies on the other side of the edge from 0 to 3. The
        // width is kept while the dragged edge takes its new length.
        const EyeVec3 m(e.y, -e.x, 0.0f);
        w[1] = w[0] + m * fWidth;
        w[2] = w[3] + m * fWidth;
    }
    else if (m_nHandle == 2)
    {
        EyeVec3 r[4];
        for (int k = 1; k < 4; ++k)
            r[k] = w[k] - w[0];
        const EyeVec3 q = p - w[0];
        const float fDiagonal = r[2].Length();
        if (fDiagonal == 0.0f || q.Length() == 0.0f)
            return;
        // The edges at corner 0 turn and grow together with the diagonal: a 4 x 3 box has diagonal
        // 5, so dragging corner 2 to a distance of 10 gives s = 2 and an 8 x 6 box.
        const float s = q.Length() / fDiagonal;
        const float fTheta = (std::atan2(q.y, q.x) - std::atan2(r[2].y, r[2].x)) * 57.29578f;
        r[1] = TurnZ(r[1], fTheta) * s;
        r[3] = TurnZ(r[3], fTheta) * s;
        r[2] = q;
        // Squared again in the frame of the first edge.
        const float fPhi = std::atan2(r[1].y, r[1].x) * 57.29578f;
        for (int k = 1; k < 4; ++k)
            r[k] = TurnZ(r[k], -fPhi);
        // The diagonal's parts along and across the first edge become the two edges. A true
        // rectangle comes out unchanged; corners that did not form one are squared here, with
        // corner 2 still under the pointer.
        r[1] = EyeVec3(r[2].x, 0.0f, 0.0f);
        r[3] = EyeVec3(0.0f, r[2].y, 0.0f);
        r[1] = TurnZ(r[1], fPhi);
        r[3] = TurnZ(r[3], fPhi);
        // Set to q again so that rounding from the two turns does not shift the corner away from
        // the pointer.
        r[2] = q;
        for (int k = 1; k < 4; ++k)
            w[k] = r[k] + w[0];
    }
    for (int k = 0; k < 4; ++k)
    {
        m_avCorners[k] = WindowToTexture(w[k]);
        m_avCorners[k].z = 0.0f;
    }
}

// Takes the pointer twice, q in texture units and p in window pixels, and returns the window point
// that mouseMoveEvent stores as the last position.
EyeVec3 CUVMeshWidget::DragCorner(const EyeVec3& q, const EyeVec3& p)
{
    const int k = m_nHandle;
    if (m_eEditMode == eBox)
    {
        if (k == 0)
        {
            // The pivot moves the whole box from the next move on.
            m_nHandle = c_nWholeArea;
            emit AreaTransformed();
            return p;
        }
        DragBoxCorner(p);
        emit AreaTransformed();
        return p;
    }
    EyeVec3 t(q.x, q.y, 0.0f);
    if (m_bClamp)
        t = EyeVec3(std::clamp(t.x, 0.0f, 1.0f), std::clamp(t.y, 0.0f, 1.0f), 0.0f);
    m_avCorners[k] = t;
    if (m_eEditMode == eVertical)
    {
        // The corners sharing an edge with the dragged one take its x or its y; the opposite corner
        // completes the rectangle.
        static const int c_anTakesX[4] = {3, 2, 1, 0};
        static const int c_anTakesY[4] = {1, 0, 3, 2};
        // Example: in the unit square, dragging corner 0 to (0.2, 0.1) gives corner 3 the x 0.2
        // and corner 1 the y 0.1; corner 2 is then built from corner 1's x and corner 3's y and
        // stays at (1, 1).
        m_avCorners[c_anTakesX[k]].x = t.x;
        m_avCorners[c_anTakesY[k]].y = t.y;
        m_avCorners[(k + 2) % 4] = EyeVec3(m_avCorners[c_anTakesY[k]].x, m_avCorners[c_anTakesX[k]].y, 0.0f);
    }
    emit AreaTransformed();
    // With the clamp on, the corner may have stopped at the border while the pointer went on, so
    // the corner's own place is reported.
    return m_bClamp ? TextureToWindow(t) : p;
}

void CUVMeshWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    setCursor(Qt::ArrowCursor);
    const EyeVec3 p = WindowPoint(pEvent);
    EyeVec3 vNext = p;
    const Qt::MouseButtons eButtons = pEvent->buttons();
    // The middle button goes first: while it is held, the move pans or, with the left button as
    // well, zooms, and neither hover nor corners change.
    if ((eButtons & Qt::MiddleButton) != 0)
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        const float dx = p.x - m_vLastPosition.x, dy = p.y - m_vLastPosition.y;
        if ((eButtons & Qt::LeftButton) != 0)
        {
            setCursor(Qt::SizeVerCursor);
            m_fZoomChange += bReverseZoom ? 0.01f * dy : -0.01f * dy;
        }
        else
        {
            setCursor(MainWindowCursor("GetSizeAllCursor", Qt::SizeAllCursor));
            const float f = bReversePan ? -1.0f : 1.0f;
            // The pan is kept as a fraction of the view, so 80 pixels in a view 800 wide add 0.1.
            // The limits are applied at the next paint.
            m_afPan[0] += f * dx / float(std::max(width(), 1));
            m_afPan[1] += f * dy / float(std::max(height(), 1));
        }
    }
    else
    {
        const EyeVec3 q = WindowToTexture(p);
        if (!m_bDragging)
            m_nHandle = FindHandle(p);
        else if (m_nHandle == c_nWholeArea)
        {
            // The step is the difference of two texture points, so the area follows the pointer at
            // any zoom.
            MoveArea(q - WindowToTexture(m_vLastPosition));
            emit AreaTransformed();
        }
        else if (m_nHandle >= 0 && m_nHandle < 4)
            vNext = DragCorner(q, p);
    }
    m_vLastPosition = EyeVec3(vNext.x, vNext.y, 0.0f);
    update();
    pEvent->accept();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CUVMeshWidget::initializeGL()
{
    // Without the GL functions the flag stays false and paintGL draws nothing.
    m_bGLReady = InitializeGlew();
    if (m_bGLReady)
        m_pText = std::make_unique<EyeTextureText>();
}

void CUVMeshWidget::paintGL()
{
    CTreeWindow* pWindow = ActiveUVTreeWindow();
    if (!m_bGLReady || pWindow == nullptr)
        return;
    CTreeModel& rModel = pWindow->m_cTreeModel;
    // Comes before UpdateViewMatrices, since the fit is computed from the material's texture
    // sizes.
    if (m_pMaterial != nullptr && rModel.GetAssets() != nullptr)
        rModel.GetAssets()->UpdateMaterialTextures(*m_pMaterial);
    UpdateViewMatrices();
    const float L = InterfaceLineWidth();
    const int W = width(), H = height();

    // Matched by the glPopAttrib at the end. The early return stands before this line, so the
    // attribute stack stays balanced.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glViewport(0, 0, W, H);
    glClearColor(0.35f, 0.35f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    COpenGLPreview::DisableShading();
    glDisable(GL_BLEND);
    glDisable(GL_MULTISAMPLE);
    glEnable(GL_LINE_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one widget pixel with the origin at the bottom left, the same space as
    // WindowPoint and TextureToWindow.
    glOrtho(0.0, double(W), 0.0, double(H), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The checkerboard of 7-pixel cells.
    const int nColumns = int(float(W) / 7.0f + 0.5f), nRows = int(float(H) / 7.0f + 0.5f);
    glColor4f(0.4f, 0.4f, 0.4f, 1.0f);
    glBegin(GL_QUADS);
    for (int j = 0; j < nRows; ++j)
        for (int i = 0; i < nColumns; ++i)
            if ((i + j) % 2 == 1)
                Rectangle(float(7 * i), float(7 * j), float(7 * i + 7), float(7 * j + 7));
    glEnd();

    // The texture on the unit square.
    glMultMatrixf(m_cTextureToWindow.Data());
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_pMaterial != nullptr)
    {
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        const uint32_t uiTexture = m_pMaterial->m_auiTextures[CAssets::eTexColorOpacity];
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        const CAssets::SMaterialMap& rMap =
            m_pMaterial->m_aMaps[m_bShowOpacity ? CAssets::eMapOpacity : CAssets::eMapColor];
        static const float c_afSquare[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        if (COpenGLPreview::BindMapPreviewProgram(rModel, uiTexture, rMap, false, m_bShowOpacity,
                                                  EyeVec3(1.0f, 1.0f, 1.0f)))
        {
            glBegin(GL_QUADS);
            for (const auto& v : c_afSquare)
            {
                glVertexAttrib4f(4, v[0], v[1], 0.0f, 0.0f);
                glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
                // Attribute 0 comes last because setting it emits the vertex, with the values the
                // other attributes hold at that moment.
                glVertexAttrib4f(0, v[0], v[1], 0.0f, 1.0f);
            }
            glEnd();
            UnbindShaderProgram();
        }
        else
        {
            // Without the model's programs: the colour part as it is, or the alpha part as grey.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, m_bShowOpacity ? GL_SRC_ALPHA : GL_SRC_COLOR);
            glBegin(GL_QUADS);
            for (const auto& v : c_afSquare)
            {
                glTexCoord2f(v[0], v[1]);
                glVertex2f(v[0], v[1]);
            }
            glEnd();
            // Put back by hand, since the attribute groups pushed above do not include the texture
            // environment.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha is only added, so an overlay never lowers the alpha in the framebuffer. With the
    // colour factors, a 0.5 overlay on alpha 1 would leave 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

    // Darkened surroundings of the texture's square.
    const EyeVec3 a = TextureToWindow(EyeVec3(0, 0, 0)), b = TextureToWindow(EyeVec3(1, 1, 0));
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_QUADS);
    // The left and right strips take the full height, the other two only the width between them,
    // so no spot is darkened twice. When the texture reaches past an edge, that strip falls
    // outside the view.
    Rectangle(0.0f, 0.0f, a.x, float(H));
    Rectangle(b.x, 0.0f, float(W), float(H));
    Rectangle(a.x, 0.0f, b.x, a.y);
    Rectangle(a.x, b.y, b.x, float(H));
    glEnd();

    EyeVec3 w[4];
    for (int k = 0; k < 4; ++k)
        w[k] = TextureToWindow(m_avCorners[k]);
    // Yellow marks what a press would grab or a drag is holding: here the whole area, below a
    // single handle.
    if (m_nHandle == c_nWholeArea)
        glColor4f(1.0f, 1.0f, 0.0f, 0.3f);
    else
        glColor4f(0.0f, 1.0f, 1.0f, 0.3f);
    glBegin(GL_QUADS);
    Quad(w[3], w[2], w[1], w[0]);
    glEnd();

    // The index names the area to leave out of this pass; a negative one turns the pass off.
    if (m_pMaterial != nullptr && m_nOtherAreas >= 0)
    {
        glColor4f(0.5f, 1.0f, 1.0f, 0.2f);
        glBegin(GL_QUADS);
        for (size_t i = 0; i < m_pMaterial->m_vUVAreas.size(); ++i)
        {
            if (int(i) == m_nOtherAreas)
                continue;
            const float* c = m_pMaterial->m_vUVAreas[i].m_afCorners;
            Quad(TextureToWindow(EyeVec3(c[0], c[1], 0)), TextureToWindow(EyeVec3(c[2], c[3], 0)),
                 TextureToWindow(EyeVec3(c[4], c[5], 0)), TextureToWindow(EyeVec3(c[6], c[7], 0)));
        }
        glEnd();
    }

    // The corner handles and their numbers.
    BuildDiscLists();
    glLineWidth(1.5f * L);
    for (int k = 0; k < 4; ++k)
    {
        glPushMatrix();
        glTranslatef(w[k].x, w[k].y, 0.0f);
        // The same radius as in FindHandle; the two must change together, or the visible disc and
        // the spot that reacts would differ.
        glScalef(7.0f * L, 7.0f * L, 1.0f);
        if (k == m_nHandle)
            glColor4f(1.0f, 1.0f, 0.0f, 0.75f);
        else
            glColor4f(1.0f, 0.0f, 0.0f, 0.75f);
        glCallList(s_uiDiscList);
        glColor4f(0.1f, 0.1f, 0.1f, 0.6f);
        glCallList(s_uiDiscList + 1);
        glPopMatrix();
    }
    if (m_pText != nullptr)
    {
        m_pText->SetAlignment(4);
        m_pText->SetSize(12.0f * L);
        EyeTextureText::BeginText(true);
        glColor4f(0.9f, 0.9f, 0.9f, 0.6f);
        // A second pass, so that no handle covers the number of another.
        for (int k = 0; k < 4; ++k)
        {
            glPushMatrix();
            glTranslatef(w[k].x, w[k].y, 0.0f);
            m_pText->Draw(std::to_string(k));
            glPopMatrix();
        }
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glPopAttrib();
}
