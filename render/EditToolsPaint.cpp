// The freehand paint brush: it sits on the edit node's surface under the mouse while Space is held,
// paints the chosen layer (displacement, features or colours) while a button is held, and shows
// three handles (size ring, falloff ring, strength bar) that are dragged when Space is up.

#include "render/EditTools.h"

#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/ImageTexture.h"
#include "scene/NodeManipulators.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Without an application object Space counts as up, so hovering falls through to the handle test
// instead of moving the brush.
bool SpaceDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
}

EyeVec3 Vec3(const float* p)
{
    return EyeVec3(p[0], p[1], p[2]);
}

// The ray through a window position: origin on the near plane, unit direction.
bool WindowRay(const SViewState& rView, float x, float y, float afRay[6])
{
    // Window depth 0 is the near plane and depth 1 the far plane, so the difference of the two
    // unprojected points is the viewing direction through that pixel.
    double n[3] = {}, f[3] = {};
    if (gluUnProject(x, y, 0.0, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &n[0], &n[1],
                     &n[2]) != GL_TRUE ||
        gluUnProject(x, y, 1.0, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &f[0], &f[1],
                     &f[2]) != GL_TRUE)
        return false;
    EyeVec3 d(float(f[0] - n[0]), float(f[1] - n[1]), float(f[2] - n[2]));
    // Written as a negated comparison so that a NaN length is rejected together with a zero one,
    // before Normalize divides by it.
    if (!(d.Length() > 0.0f))
        return false;
    d.Normalize();
    afRay[0] = float(n[0]);
    afRay[1] = float(n[1]);
    afRay[2] = float(n[2]);
    afRay[3] = d.x;
    afRay[4] = d.y;
    afRay[5] = d.z;
    return true;
}

// Gives window coordinates in the same system that WindowRay takes. rOut keeps its former value
// when the projection fails.
bool PaintToWindow(const SViewState& rView, const EyeVec3& p, EyeVec2& rOut)
{
    double w[3] = {};
    if (gluProject(p.x, p.y, p.z, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &w[0], &w[1],
                   &w[2]) != GL_TRUE)
        return false;
    rOut = EyeVec2(float(w[0]), float(w[1]));
    return true;
}

// Each side value is the signed area that p forms with one edge. The point is inside when no two
// signs differ, so either winding is accepted, and a point on an edge, with value 0, counts as
// inside.
bool InPaintTriangle(const EyeVec2& p, const EyeVec2& a, const EyeVec2& b, const EyeVec2& c)
{
    auto Side = [](const EyeVec2& u, const EyeVec2& v, const EyeVec2& w)
    { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
    const float d1 = Side(p, a, b), d2 = Side(p, b, c), d3 = Side(p, c, a);
    return !((d1 < 0.0f || d2 < 0.0f || d3 < 0.0f) && (d1 > 0.0f || d2 > 0.0f || d3 > 0.0f));
}

// Reads v as a triangle strip: points 0,1,2 form the first triangle, then 1,2,3 and so on. The
// winding alternates along a strip, which is why the triangle test must accept both. Fewer than
// three points contain nothing.
bool InStrip(const std::vector<EyeVec2>& v, const EyeVec2& p)
{
    // Adding 2 to k, rather than subtracting it from the unsigned size, keeps an empty vector from
    // wrapping round to a huge bound.
    for (size_t k = 0; k + 2 < v.size(); ++k)
        if (InPaintTriangle(p, v[k], v[k + 1], v[k + 2]))
            return true;
    return false;
}

// The picture of a paint layer drawn at the brush, loaded once per layer; a picture that fails to load
// (or whose texture went with its context) is tried again at the next draw.
GLuint LayerIcon(uint32_t uiLayer)
{
    static const char* const c_aszFiles[3] = {"/../app_data/Property Bar/displacement_brush_icon.png",
                                              "/../app_data/Property Bar/vertex_edit_icon.png",
                                              "/../app_data/Property Bar/vertexcolor_brush_icon.png"};
    static GLuint s_auiTextures[3] = {0, 0, 0};
    if (uiLayer > 2)
        return 0;
    GLuint& rTexture = s_auiTextures[uiLayer];
    if (rTexture != 0 && glIsTexture(rTexture) == GL_TRUE)
        return rTexture;
    rTexture = 0;
    const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    QImage cImage(QString::fromStdString(strFolder + c_aszFiles[uiLayer]));
    if (cImage.isNull())
        return 0;
    rTexture = UploadImageTexture(cImage.convertToFormat(QImage::Format_RGBA8888), false);
    return rTexture;
}

// The in-surface axes of the brush: Z turned onto the normal, rolled towards the view's up.
void BrushAxes(const EyeVec3& vNormal, const SViewState& rView, EyeVec3& rX, EyeVec3& rY)
{
    EyeVec3 vUp = Vec3(rView.m_afUp);
    rY = vUp - vNormal * vUp.Dot(vNormal);
    // When the normal runs along the view's up, nothing usable is left after the projection, so
    // the view's right direction takes its place.
    if (rY.Length() < 1e-5f)
    {
        const EyeVec3 vRight = Vec3(rView.m_afRight);
        rY = vRight - vNormal * vRight.Dot(vNormal);
    }
    if (rY.Length() > 0.0f)
        rY.Normalize();
    rX = rY.Cross(vNormal);
    if (rX.Length() > 0.0f)
        rX.Normalize();
}

// A window movement along a window direction: its length, signed by the direction.
float SignedAmount(float dx, float dy, const EyeVec2& vDirection)
{
    const float fLength = std::hypot(dx, dy);
    const float fDot = dx * vDirection.x + dy * vDirection.y;
    return fDot > 0.0f ? fLength : (fDot < 0.0f ? -fLength : 0.0f);
}
} // namespace

// The range 0 to 1 is relied on when drawing and painting, and the clamp lets BrushHandleDrag add
// any movement without checking for the ends.
void CEditTools::SetBrushSize(float fSize)
{
    m_fBrushSize = std::clamp(fSize, 0.0f, 1.0f);
}

void CEditTools::SetBrushFalloff(float fFalloff)
{
    m_fBrushFalloff = std::clamp(fFalloff, 0.0f, 1.0f);
}

void CEditTools::SetBrushStrength(float fStrength)
{
    m_fBrushStrength = std::clamp(fStrength, 0.0f, 1.0f);
}

void CEditTools::SetPaintSetColor(float r, float g, float b)
{
    m_afSetColor[0] = r;
    m_afSetColor[1] = g;
    m_afSetColor[2] = b;
}

// The amount handed to PaintLayers for one step. A strength of 0.8 gives 0.02, or -0.02 while the
// right button is held.
float CEditTools::GetDabStrength() const
{
    const float f = m_fBrushStrength * 0.025f;
    return m_bRightButtonHeld ? -f : f;
}

// The common guard of the brush methods: the active node counts only if it has a paint surface,
// otherwise the result is null and the callers do nothing.
CNode* CEditTools::PaintNode() const
{
    CNode* pNode = GetActiveNode();
    return pNode != nullptr && pNode->GetPaintSurface() != nullptr ? pNode : nullptr;
}

// Casts the mouse ray at the tree model and stores position, normal, radius and node together once
// every step has succeeded. On a miss the old values remain but m_bBrushOnSurface is false, so
// that flag must be tested before they are used.
bool CEditTools::PlaceBrush(int32_t x, int32_t y, SViewState* pView)
{
    CNode* pNode = PaintNode();
    if (pNode == nullptr || pView == nullptr)
        return false;
    m_bBrushOnSurface = false;
    float afRay[6];
    SRayHit sHit;
    if (!WindowRay(*pView, float(x), float(y), afRay) || !m_pTreeModel->IntersectRayCastTarget(afRay, sHit))
        return false;
    float u = 0.0f, v = 0.0f, fAspect = 1.0f;
    if (!pNode->MapHitToLayer(&sHit, sHit.m_fU, sHit.m_fV, u, v, fAspect))
        return false;
    EyeVec3 vNormal;
    const float fRadius = pNode->GetBendDistance(v, sHit.m_vPosition, vNormal);
    // If no usable normal came back with the bend distance, the geometric normal of the hit stands
    // in, because BrushAxes needs a unit vector.
    if (!(vNormal.Length() > 0.0f))
    {
        vNormal = sHit.m_vGeometricNormal;
        if (vNormal.Length() > 0.0f)
            vNormal.Normalize();
    }
    m_vBrushPosition = sHit.m_vPosition;
    m_vBrushNormal = vNormal;
    m_fBrushRadius = fRadius;
    m_pBrushNode = pNode;
    m_bBrushOnSurface = true;
    return true;
}

void CEditTools::BeginPaint()
{
    CNode* pNode = PaintNode();
    if (m_nEditMode != 2 || m_uiFreehandTool != ePaint || pNode == nullptr)
        return;
    // The undo entry is taken here, before the first step changes the layers, and not in
    // PaintStep, so one press of the button makes one entry however many steps follow.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pNode, "Paint action", false);
    m_bPainting = true;
}

// The right button flag is cleared too; left set, it would make GetDabStrength negative for the
// next stroke.
void CEditTools::EndPaint()
{
    m_bPainting = false;
    m_bRightButtonHeld = false;
}

bool CEditTools::PaintStep(SViewState* pView, int32_t x, int32_t y)
{
    CNode* pNode = PaintNode();
    if (pNode == nullptr || pView == nullptr)
        return m_bPainting;
    // x and y are relative to the viewport here, while gluUnProject wants window coordinates, so
    // the viewport origin is added first.
    const float fx = float(x + pView->m_anViewport[0]), fy = float(y + pView->m_anViewport[1]);
    PlaceBrush(int32_t(fx), int32_t(fy), pView);
    float afRay[6];
    SRayHit sHit;
    if (WindowRay(*pView, fx, fy, afRay) && m_pTreeModel->IntersectRayCastTarget(afRay, sHit))
    {
        // The size 0 to 1 is scaled to at most 0.25, the same factor DrawBrush uses for the ring,
        // so a change to one must be made to the other as well.
        pNode->PaintLayers(&sHit, sHit.m_fU, sHit.m_fV, m_fBrushSize * 0.25f, m_fBrushFalloff, GetDabStrength(),
                           m_fSetValue, m_afSetColor, m_uiColorChannels, int32_t(m_uiPaintLayer),
                           int32_t(m_uiPaintMode));
        RequestRedraw();
    }
    return true;
}

void CEditTools::ClearPaintLayer()
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || pNode->m_pFreeHand == nullptr)
        return;
    // The redo snapshot keeps what was painted.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pNode, "Paint action", false);
    SPaintLayer* aLayers = pNode->m_pFreeHand->m_aPaintLayers;
    // clear() alone keeps the capacity, hence shrink_to_fit to ask for the memory back. Width and
    // height go to 0 with the data so that the size never describes samples that are gone.
    auto Free = [](SPaintLayer& r)
    {
        r.m_vData.clear();
        r.m_vData.shrink_to_fit();
        r.m_nWidth = 0;
        r.m_nHeight = 0;
    };
    if (m_uiPaintLayer == eLayerDisplacement)
        Free(aLayers[SFreeHandData::ePaintDisplacement]);
    else if (m_uiPaintLayer == eLayerFeatures)
        Free(aLayers[SFreeHandData::ePaintVertices]);
    else
        for (int i : {SFreeHandData::ePaintRed, SFreeHandData::ePaintGreen, SFreeHandData::ePaintBlue})
            Free(aLayers[i]);
    pNode->Invalidate();
    RequestRedraw();
}

// The result tells whether something visible changed: the brush moved, appeared or vanished, or
// the highlighted handle is a different one.
bool CEditTools::BrushHover(int32_t x, int32_t y, SViewState* pView)
{
    const uint32_t uiBefore = m_uiHoveredBrushHandle;
    m_uiHoveredBrushHandle = 0;
    if (m_uiFreehandTool != ePaint || m_nEditMode != 2 || PaintNode() == nullptr)
        return uiBefore != 0;
    if (SpaceDown())
    {
        // The brush follows the mouse over the surface.
        const EyeVec3 vBefore = m_vBrushPosition;
        const bool bWasOn = m_bBrushOnSurface;
        PlaceBrush(x, y, pView);
        // A handle highlighted before Space went down has just been reset to 0, which is itself a
        // visible change.
        return bWasOn != m_bBrushOnSurface || !(vBefore == m_vBrushPosition) || uiBefore != 0;
    }
    m_uiHoveredBrushHandle = BrushHandleAt(float(x), float(y));
    return m_uiHoveredBrushHandle != uiBefore;
}

// Tests against the window polygons left by the last DrawBrush, so the answer matches what is on
// screen. DrawBrush leaves the strength polygon empty while Space is held or a stroke is running,
// and the bar cannot be hit then.
uint32_t CEditTools::BrushHandleAt(float x, float y) const
{
    if (!m_bBrushOnSurface || m_uiFreehandTool != ePaint || m_nEditMode != 2 || PaintNode() == nullptr)
        return 0;
    const EyeVec2 p{x, y};
    // The later handle wins where they overlap: size, falloff, then strength.
    const uint32_t auiFlags[3] = {eBrushSize, eBrushFalloff, eBrushStrength};
    uint32_t uiFound = 0;
    for (int i = 0; i < 3; ++i)
        if (InStrip(m_avBrushPolygons[i], p))
            uiFound = auiFlags[i];
    return uiFound;
}

bool CEditTools::BrushHandleDrag(SViewState* /*pView*/, float dx, float dy)
{
    if (m_uiActiveBrushHandle == 0 || PaintNode() == nullptr)
        return false;
    // The mouse delta comes in window directions (y grows upwards).
    const float wx = dx, wy = dy;
    if (m_uiActiveBrushHandle == eBrushStrength)
    {
        const EyeVec2 vBar = m_avStrengthBarWindow[1] - m_avStrengthBarWindow[0];
        // A pixel is worth 0.002, so 500 pixels span the full range. Moving (30,40) towards the
        // tip is 50 pixels and raises a strength of 0.5 to 0.6.
        SetBrushStrength(m_fBrushStrength + SignedAmount(wx, wy, vBar) * 0.002f);
    }
    else
    {
        // Across the ring: outwards from the brush centre enlarges the ring.
        const EyeVec2 vOut =
            EyeVec2(float(m_nPreviousDragX), float(m_nPreviousDragY)) - m_vBrushCenterWindow;
        const float s = SignedAmount(wx, wy, vOut);
        if (m_uiActiveBrushHandle == eBrushSize)
            SetBrushSize(m_fBrushSize + s * 0.002f);
        else
            SetBrushFalloff(m_fBrushFalloff - s * 0.002f);
    }
    // Advanced after vOut was taken, so each movement is judged from the point where it began.
    m_nPreviousDragX += int32_t(wx);
    m_nPreviousDragY += int32_t(wy);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    RequestRedraw();
    return true;
}

void CEditTools::DrawBrush(const SViewState& rView)
{
    // Emptied before the early return, so a brush that is not drawn leaves no handles behind that
    // the mouse could still hit.
    for (std::vector<EyeVec2>& v : m_avBrushPolygons)
        v.clear();
    if ((m_nEditMode != 1 && m_nEditMode != 2) || m_uiFreehandTool != ePaint || PaintNode() == nullptr ||
        !m_bBrushOnSurface)
        return;
    EyeVec3 vX, vY;
    BrushAxes(m_vBrushNormal, rView, vX, vY);
    // A quarter of the circumference of a circle with the brush radius, scaled by the size: radius
    // 2 and size 0.5 give about 1.57. With falloff 0.2 the inner ring is 0.8 * 1.57 * 0.95, about
    // 1.19; the 0.95 keeps it inside the size ring even at falloff 0.
    const float R = m_fBrushRadius * m_fBrushSize * 2.0f * std::numbers::pi_v<float> * 0.25f;
    const float Rf = (1.0f - m_fBrushFalloff) * R * 0.95f;
    // Ten pixels in world units at the brush, which keeps the grab bands and the icon the same
    // size on screen at any zoom.
    const float L = 10.0f * CNodeManipulators::UnitsPerPixel(m_vBrushPosition, rView);
    const bool bSpace = SpaceDown();
    (void)PaintToWindow(rView, m_vBrushPosition, m_vBrushCenterWindow);

    // Every return above comes before this push, so it stays paired with the pop at the end.
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT);
    // The drawing below uses glBegin, glColor and the texture environment, which a bound shader
    // program would override.
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);

    auto Ring = [&](float fRadius, uint32_t uiFlag, std::vector<EyeVec2>& rPolygon)
    {
        auto Point = [&](int i, float r)
        {
            // Dividing by 63 puts point 63 at the same angle as point 0. The hit polygon is an
            // open strip and needs that repeated point to close its band.
            const float a = float(i) / 63.0f * 2.0f * std::numbers::pi_v<float>;
            return m_vBrushPosition + (vX * std::cos(a) + vY * std::sin(a)) * r;
        };
        const bool bHovered = m_uiHoveredBrushHandle == uiFlag && !bSpace;
        // The wide pass goes first and the narrow blue one over it, leaving an outline about 2
        // pixels wide on each side, black or, when hovered, yellow. With the depth test off, the
        // drawing order alone decides what is on top.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            glLineWidth(nPass == 0 ? 7.0f : 3.0f);
            if (nPass == 0)
                bHovered ? glColor4f(1.0f, 1.0f, 0.0f, 1.0f) : glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            else
                glColor4f(0.447f, 0.733f, 1.0f, 1.0f);
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < 64; ++i)
            {
                const EyeVec3 p = Point(i, fRadius);
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
        for (int i = 0; i < 64; ++i)
        {
            // Inner and outer points are pushed in turn, L to either side of the drawn line, which
            // is the order InStrip needs to see a band about 20 pixels wide.
            EyeVec2 a, b;
            if (!PaintToWindow(rView, Point(i, fRadius - L), a))
                continue;
            rPolygon.push_back(a);
            if (PaintToWindow(rView, Point(i, fRadius + L), b))
                rPolygon.push_back(b);
        }
    };
    Ring(R, eBrushSize, m_avBrushPolygons[0]);
    Ring(Rf, eBrushFalloff, m_avBrushPolygons[1]);

    if (!m_bPainting && !bSpace)
    {
        // The bar starts on the diagonal, R times the square root of 2 from the centre and so
        // outside the size ring. For R = 10 and strength 0.5 the base lies at 14.1, the knob at
        // 19.1 and the tip at 24.1.
        const EyeVec3 B = m_vBrushPosition + (vX + vY) * R;
        EyeVec3 u = B - m_vBrushPosition;
        if (u.Length() > 0.0f)
            u.Normalize();
        const EyeVec3 T = B + u * R, K = B + u * (m_fBrushStrength * R);
        const bool bHovered = m_uiHoveredBrushHandle == eBrushStrength;
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            glLineWidth(nPass == 0 ? 7.0f : 3.0f);
            if (nPass == 0)
                bHovered ? glColor4f(1.0f, 1.0f, 0.0f, 1.0f) : glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            else
                glColor4f(0.447f, 0.733f, 1.0f, 1.0f);
            glBegin(GL_LINES);
            glVertex3f(B.x, B.y, B.z);
            glVertex3f(T.x, T.y, T.z);
            glEnd();
            glPointSize(nPass == 0 ? 15.0f : 11.0f);
            glBegin(GL_POINTS);
            glVertex3f(B.x, B.y, B.z);
            glVertex3f(T.x, T.y, T.z);
            glEnd();
            glPointSize(nPass == 0 ? 20.0f : 16.0f);
            glBegin(GL_POINTS);
            glVertex3f(K.x, K.y, K.z);
            glEnd();
        }
        // The bar from its base to the knob, widened by L, is the strength handle.
        const EyeVec3 aCorners[4] = {B - vX * L - vY * L, B - vX * L + vY * L, K + vX * L - vY * L,
                                     K + vX * L + vY * L};
        for (const EyeVec3& c : aCorners)
        {
            EyeVec2 w;
            if (PaintToWindow(rView, c, w))
                m_avBrushPolygons[2].push_back(w);
        }
        (void)PaintToWindow(rView, B, m_avStrengthBarWindow[0]);
        (void)PaintToWindow(rView, T, m_avStrengthBarWindow[1]);

        // The layer being painted, as a picture 40 pixels across on the brush, facing the view.
        if (const GLuint uiIcon = LayerIcon(m_uiPaintLayer); uiIcon != 0)
        {
            const EyeVec3 vRight = Vec3(rView.m_afRight) * (2.0f * L), vUp = Vec3(rView.m_afUp) * (2.0f * L);
            const EyeVec3& P = m_vBrushPosition;
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, uiIcon);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            // GL_MODULATE multiplies the picture by the current colour, so white is needed to show
            // it unchanged after the blue of the bar.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glBegin(GL_QUADS);
            const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : afCorners)
            {
                const EyeVec3 q = P + vRight * c[0] + vUp * c[1];
                // Maps the corner range -1 to 1 onto texture coordinates 0 to 1.
                glTexCoord2f(0.5f * (c[0] + 1.0f), 0.5f * (c[1] + 1.0f));
                glVertex3f(q.x, q.y, q.z);
            }
            glEnd();
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
    }
    glPopAttrib();
}
