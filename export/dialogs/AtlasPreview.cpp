/*
 * Shows the unwrapped texture pages of an export context in an OpenGL view and lets the mouse
 * move, turn and scale the entries on them. The groups are copied into entries once; painting,
 * picking and dragging then work on these copies, and the edits leave only as an adjustment table.
 * Each paint draws the page, then the outlines of the selected entries, then a small hidden image
 * whose colours number the entries. Mouse clicks are answered from that image, so a pick reflects
 * the last paint, and every change of state asks for a new one.
 */
#include "export/dialogs/AtlasPreview.h"

#include "export/context/ExportContext.h"
#include "export/context/UnwrapRender.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
// Pick colours start here, so that black (nothing) and the first entries are told apart.
constexpr int c_nFirstPickId = 16;

// Offsets and angle are compared with 0 and the scales with 1, each within 0.00001, so that
// rounding left by a drag there and back does not count as an adjustment.
bool IsIdentity(const SAtlasEntry& e)
{
    const float afValues[5] = {e.X, e.Y, e.ScaleX - 1.0f, e.ScaleY - 1.0f, e.Rotation};
    return std::all_of(std::begin(afValues), std::end(afValues),
                       [](float f) { return std::fabs(f) < 0.00001f; });
}

// The pick buffer's side: the smallest power of two above a quarter of the smaller side (1 for a tiny view).
int PickSize(int nWidth, int nHeight)
{
    // For an 800 x 600 view n is 150 and the side becomes 256; an n of exactly 128 also gives 256,
    // because the loop runs on while the size equals n.
    const int n = std::min(nWidth, nHeight) / 4;
    if (n <= 0)
        return 1;
    int nSize = 1;
    while (nSize <= n)
        nSize *= 2;
    return nSize;
}
} // namespace

// Copies each unwrap group into an entry under the same key, points included, so that later edits
// do not touch the context. A group without usable batches still gets an entry, with no triangle
// lists.
TAtlasEntries AtlasEntriesOf(const CExportContext& rContext)
{
    TAtlasEntries mapEntries;
    for (const auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
    {
        SAtlasEntry e;
        e.m_nMaterial = sKey.m_nMaterial;
        e.x = rGroup.m_vPosition.x;
        e.y = rGroup.m_vPosition.y;
        e.width = rGroup.m_vSize.x;
        e.height = rGroup.m_vSize.y;
        e.X = rGroup.m_vAdjustOffset.x;
        e.Y = rGroup.m_vAdjustOffset.y;
        e.ScaleX = rGroup.m_vAdjustScale.x;
        e.ScaleY = rGroup.m_vAdjustScale.y;
        e.Rotation = rGroup.m_fAdjustAngle;
        e.fullHeight = rGroup.m_bFullHeight != 0;
        e.umin = rGroup.m_vMin.x;
        e.vmin = rGroup.m_vMin.y;
        e.umax = rGroup.m_vMax.x;
        e.vmax = rGroup.m_vMax.y;
        e.textureRotation = rGroup.m_fAngle;
        e.boundsQuad = rGroup.m_bOpaque != 0;
        for (const SExportBatch* pBatch : rGroup.m_vBatches)
        {
            if (pBatch == nullptr || pBatch->m_vExtraA.empty())
                continue;
            SAtlasTriangleList sList;
            sList.m_vOffset = pBatch->m_vTexCoordOffset;
            sList.m_vPoints = pBatch->m_vExtraA;
            sList.m_vOwnCoords = pBatch->m_vExtraB;
            // DrawEntry reads both arrays with one index, so the coordinates are brought to the
            // length of the points; missing ones are filled with default values.
            sList.m_vOwnCoords.resize(sList.m_vPoints.size());
            e.m_vLists.push_back(std::move(sList));
        }
        mapEntries.emplace(sKey, std::move(e));
    }
    return mapEntries;
}

// Takes a texture coordinate to its place on the page: turn by textureRotation, map the bounds
// onto width x height, then scale and rotate about the rectangle's centre before the position and
// the offset are added. The bounds are measured in the turned frame, so the turn has to come
// first.
EyeVec2 AtlasEntryPlace(const SAtlasEntry& e, const EyeVec2& vPoint)
{
    const float u = vPoint.x, v = vPoint.y;
    const float t = e.textureRotation;
    const float up = std::cos(t) * u - std::sin(t) * v;
    const float vp = std::cos(t) * v + std::sin(t) * u;
    const float fWidth = e.umax - e.umin, fHeight = e.vmax - e.vmin;
    // Measured from the centre, so that scaling keeps it in place: with bounds 0 to 2 and width
    // 0.5, up = 1 gives 0.25 - 0.25 = 0. Bounds without extent would divide by zero and take 0
    // before the half width is subtracted.
    const float lx = ((fWidth != 0.0f ? e.width / fWidth * (up - e.umin) : 0.0f) - e.width / 2.0f) * e.ScaleX;
    const float ly =
        ((fHeight != 0.0f ? e.height / fHeight * (vp - e.vmin) : 0.0f) - e.height / 2.0f) * e.ScaleY;
    const float r = e.Rotation;
    return EyeVec2(std::cos(r) * lx - std::sin(r) * ly + e.width / 2.0f + e.x + e.X,
                   std::cos(r) * ly + std::sin(r) * lx + e.height / 2.0f + e.y + e.Y);
}

EyeVec2 AtlasEntryCentre(const SAtlasEntry& e)
{
    // A full-height entry grows from its left edge, not about its centre, as DrawEntry draws it: x
    // 0.1, width 0.2 and ScaleX 2 cover 0.1 to 0.5, with the centre at 0.3.
    if (e.fullHeight)
        return EyeVec2(e.x + e.X + e.ScaleX * e.width / 2.0f, 0.5f);
    return EyeVec2(e.x + e.X + e.width / 2.0f, e.y + e.Y + e.height / 2.0f);
}

// Entries at their neutral values are left out, so a key missing from the result means no
// adjustment. The table is keyed by the text form of the group key.
TAtlasAdjustments AtlasEntryAdjustments(const TAtlasEntries& rEntries)
{
    TAtlasAdjustments mapAdjustments;
    for (const auto& [sKey, e] : rEntries)
        if (!IsIdentity(e))
        {
            SAtlasAdjustment& a = mapAdjustments[sKey.GetText()];
            a.m_fX = e.X;
            a.m_fY = e.Y;
            a.m_fScaleX = e.ScaleX;
            a.m_fScaleY = e.ScaleY;
            a.m_fRotation = e.Rotation;
        }
    return mapAdjustments;
}

// Gives the half extents of the view in units where the atlas runs from -1 to 1: the shorter side
// gets 1, the longer one the ratio. 800 x 400 gives rfA = 1 and rfB = 2. The 1024 cancels out, and
// sizes below 1 count as 1 so that nothing is divided by zero.
void AtlasViewAspect(int nWidth, int nHeight, float& rfA, float& rfB)
{
    float a = float(std::max(nHeight, 1)) / 1024.0f;
    float b = float(std::max(nWidth, 1)) / 1024.0f;
    if (a > b)
    {
        a = a / b;
        b = 1.0f;
    }
    else
    {
        b = b / a;
        a = 1.0f;
    }
    rfA = a;
    rfB = b;
}

// Limits the pan so that the view cannot leave the atlas's edge once the atlas is larger than the
// view; along an axis where it still fits, the limit is 0 and it stays centred. With zoom 4 and fB
// 2 the limit is 0.25: the shift is 4 * 2 * 0.25 = 2, exactly what the atlas's half width of 4 has
// beyond the view's 2. The zoom must not be 0; the mouse handlers keep it at 1 or more.
void ClampAtlasPan(float fZoom, float fA, float fB, float& rfPanX, float& rfPanY)
{
    const float fLimitX = std::max(fZoom - fB, 0.0f) / fB / fZoom;
    const float fLimitY = std::max(fZoom - fA, 0.0f) / fA / fZoom;
    rfPanX = std::clamp(rfPanX, -fLimitX, fLimitX);
    rfPanY = std::clamp(rfPanY, -fLimitY, fLimitY);
}

CAtlasPreview::CAtlasPreview(QWidget* pParent) : QOpenGLWidget(pParent)
{
    setObjectName("m_pAtlasPreview");
    // The application's compatibility-profile format; the selection outline needs a stencil.
    QSurfaceFormat cFormat = QSurfaceFormat::defaultFormat();
    if (cFormat.stencilBufferSize() < 8)
        cFormat.setStencilBufferSize(8);
    // The format has to be set before the widget creates its context; a later change would not
    // give the outline its stencil.
    setFormat(cFormat);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

CAtlasPreview::~CAtlasPreview()
{
    // The pick buffer belongs to the view's GL context.
    if (m_pPickBuffer && context() != nullptr)
    {
        makeCurrent();
        m_pPickBuffer.reset();
        doneCurrent();
    }
}

// The entries are rebuilt from the context, which drops edits not yet fetched with GetAdjustments.
// Model and context are used again at every paint and must stay alive until they are replaced. No
// repaint is requested here.
void CAtlasPreview::SetAtlas(CTreeModel* pModel, CExportContext* pContext)
{
    m_pModel = pModel;
    m_pContext = pContext;
    m_mapEntries = pContext != nullptr ? AtlasEntriesOf(*pContext) : TAtlasEntries();
}

void CAtlasPreview::SetAtlasName(const std::string& strName)
{
    m_strAtlasName = strName;
    // Dragging moves every selected entry without asking which atlas it is on, and Pick leaves
    // entries of other atlases alone. Without this, entries no longer in view would move along.
    for (auto& rEntry : m_mapEntries)
        rEntry.second.selected = false;
    update();
}

void CAtlasPreview::SetTool(int nTool)
{
    m_nTool = std::clamp(nTool, 0, 3);
    update();
}

// Replaces the caller's table. This is the way edits leave the view, as they are never written
// back to the context's groups.
void CAtlasPreview::GetAdjustments(TAtlasAdjustments& rAdjustments) const
{
    rAdjustments = AtlasEntryAdjustments(m_mapEntries);
}

void CAtlasPreview::ResetAtlasAdjustments()
{
    // Covers the entries of all atlases, not just the one on view.
    for (auto& rEntry : m_mapEntries)
    {
        SAtlasEntry& e = rEntry.second;
        e.X = e.Y = e.Rotation = 0.0f;
        e.ScaleX = e.ScaleY = 1.0f;
    }
    update();
}

QPoint CAtlasPreview::WidgetPosition(const EyeVec2& vAtlasPoint) const
{
    float a = 1.0f, b = 1.0f;
    AtlasViewAspect(width(), height(), a, b);
    // Clamped in copies, because the method is const and the pan may have been dragged past its
    // limit since the last paint.
    float fPanX = m_fPanX, fPanY = m_fPanY;
    ClampAtlasPan(m_fZoom, a, b, fPanX, fPanY);
    // Atlas units to the view's coordinates, then through scale, translation and projection.
    const float fx = m_fZoom * ((vAtlasPoint.x * 2.0f - 1.0f) + b * fPanX);
    const float fy = m_fZoom * ((vAtlasPoint.y * 2.0f - 1.0f) + a * fPanY);
    const float fNdcX = fx / b, fNdcY = fy / a;
    return QPoint(int(std::lround((fNdcX + 1.0f) * 0.5f * float(width()))),
                  int(std::lround((1.0f - fNdcY) * 0.5f * float(height()))));
}

// Ids above 0 are looked up in the context, ids of 0 or less take the model's default material.
// The lookup does not insert, so asking for a name leaves the context unchanged.
const CAssets::SMaterial* CAtlasPreview::EntryMaterial(const SAtlasEntry& rEntry) const
{
    if (rEntry.m_nMaterial > 0 && m_pContext != nullptr)
    {
        const auto it = m_pContext->m_mapMaterials.find(rEntry.m_nMaterial);
        if (it != m_pContext->m_mapMaterials.end())
            return &it->second;
        // Static, so that the returned pointer outlives the call when the context does not know
        // the id.
        static const CAssets::SMaterial s_sDefault;
        return &s_sDefault;
    }
    if (m_pModel != nullptr && m_pModel->GetAssets() != nullptr)
        return &m_pModel->GetAssets()->GetDefaultMaterial();
    return nullptr;
}

std::string CAtlasPreview::EntryAtlasName(const SAtlasEntry& rEntry) const
{
    const CAssets::SMaterial* pMaterial = EntryMaterial(rEntry);
    return pMaterial != nullptr ? pMaterial->m_strAtlasName : std::string();
}

// Draws the entry's shape in atlas coordinates of -1 to 1, for the preview program when bTextured
// is set and otherwise as plain vertices in the current colour. The textured picture, the outline
// and the pick image share it, so their shapes cannot drift apart.
void CAtlasPreview::DrawEntry(const SAtlasEntry& e, bool bTextured) const
{
    const auto Emit = [bTextured](float x, float y, const EyeVec2& vTex)
    {
        if (bTextured)
        {
            glVertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
            glVertexAttrib4f(2, 0.0f, 1.0f, 0.0f, 0.0f);
            glVertexAttrib3f(3, 1.0f, 0.0f, 0.0f);
            glVertexAttrib4f(4, vTex.x, vTex.y, 0.0f, 0.0f);
            glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
            // Attribute 0 comes last: in the compatibility profile setting it issues the vertex,
            // with whatever the other attributes hold at that moment.
            glVertexAttrib4f(0, x, y, 0.0f, 1.0f);
        }
        else
            glVertex2f(x, y);
    };
    // Spans the page from bottom to top, so the vertical position, the height, ScaleY and Rotation
    // have no effect. With x 0.25, width 0.25 and ScaleX 2 it runs from -0.5 to 0.5.
    if (e.fullHeight)
    {
        const float x0 = (e.x + e.X) * 2.0f - 1.0f;
        const float x1 = (e.ScaleX * e.width + e.x + e.X) * 2.0f - 1.0f;
        glBegin(GL_QUADS);
        Emit(x0, -1.0f, EyeVec2(e.umin, 0.0f));
        Emit(x1, -1.0f, EyeVec2(e.umax, 0.0f));
        Emit(x1, 1.0f, EyeVec2(e.umax, 1.0f));
        Emit(x0, 1.0f, EyeVec2(e.umin, 1.0f));
        glEnd();
        return;
    }
    const auto EmitPlace = [&](const EyeVec2& vPoint, const EyeVec2& vTex)
    {
        const EyeVec2 p = AtlasEntryPlace(e, vPoint);
        Emit(p.x * 2.0f - 1.0f, p.y * 2.0f - 1.0f, vTex);
    };
    if (e.boundsQuad)
    {
        // The bounds' corners live in the turned frame: turned back they are texture coordinates.
        const float c = std::cos(e.textureRotation), s = std::sin(e.textureRotation);
        const EyeVec2 avCorners[4] = {EyeVec2(e.umin, e.vmin), EyeVec2(e.umax, e.vmin),
                                      EyeVec2(e.umax, e.vmax), EyeVec2(e.umin, e.vmax)};
        glBegin(GL_QUADS);
        for (const EyeVec2& k : avCorners)
        {
            // This is the inverse of the turn in AtlasEntryPlace, which turns the point forward
            // again, so the quad lands on the entry's rectangle. At 90 degrees the corner (0, 1)
            // becomes the texture coordinate (1, 0), which is placed as (0, 1) once more.
            const EyeVec2 vTex(c * k.x + s * k.y, -s * k.x + c * k.y);
            EmitPlace(vTex, vTex);
        }
        glEnd();
        return;
    }
    glBegin(GL_TRIANGLES);
    // The points with the batch's offset decide the place, the batch's own coordinates decide what
    // is sampled there. A trailing group of fewer than three points is skipped.
    for (const SAtlasTriangleList& rList : e.m_vLists)
        for (size_t i = 0; i + 2 < rList.m_vPoints.size(); i += 3)
            for (size_t k = i; k < i + 3; ++k)
                EmitPlace(EyeVec2(rList.m_vPoints[k].x + rList.m_vOffset.x,
                                  rList.m_vPoints[k].y + rList.m_vOffset.y),
                          rList.m_vOwnCoords[k]);
    glEnd();
}

void CAtlasPreview::paintGL()
{
    if (!isVisible())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    for (GLenum eState : {GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE), GLenum(GL_DEPTH_TEST),
                          GLenum(GL_NORMALIZE), GLenum(GL_MULTISAMPLE), GLenum(GL_VERTEX_PROGRAM_ARB),
                          GLenum(GL_FRAGMENT_PROGRAM_ARB), GLenum(GL_TEXTURE_2D), GLenum(GL_ALPHA_TEST),
                          GLenum(GL_COLOR_MATERIAL), GLenum(GL_BLEND), GLenum(GL_STENCIL_TEST)})
        glDisable(eState);
    glGetError();
    glUseProgram(0);

    const int w = width(), h = height();
    const qreal fRatio = devicePixelRatioF();
    // The widget's size is in logical pixels, the viewport in device pixels: a width of 100 at a
    // ratio of 2 needs 200.
    glViewport(0, 0, GLsizei(w * fRatio), GLsizei(h * fRatio));
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    float a = 1.0f, b = 1.0f;
    AtlasViewAspect(w, h, a, b);
    // Clamps the members themselves, so an overlong drag is cut back here and the pick pass below
    // uses the same pan.
    ClampAtlasPan(m_fZoom, a, b, m_fPanX, m_fPanY);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-b, b, -a, a, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The translation reaches the points before the scale, giving zoom * (point + pan), so the pan
    // is in atlas units and does not depend on the zoom.
    glScalef(m_fZoom, m_fZoom, 1.0f);
    glTranslatef(b * m_fPanX, a * m_fPanY, 0.0f);

    // The atlas background.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();

    const bool bSeparate =
        m_pContext != nullptr && m_pContext->m_sOptions.m_bTextureUnwrapAllowSeparateAtlases;
    const auto Shown = [&](const SAtlasEntry& e)
    { return !bSeparate || EntryAtlasName(e) == m_strAtlasName; };

    glEnable(GL_TEXTURE_2D);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    // Pixels drawn while the stencil test is on are marked 1. The loop switches it on for selected
    // entries only, which leaves a mask of the selection.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    if (m_pModel != nullptr && m_pContext != nullptr)
    {
        // The shaders are built here on first need because a GL context is current during
        // painting.
        if (!m_pModel->m_pShaderTable || !m_pModel->m_pShaderTable->m_sTexturePreview.IsValid())
            m_pModel->BuildRenderModeShaders();
        for (const auto& [sKey, e] : m_mapEntries)
        {
            if (!Shown(e))
                continue;
            // The colour pass of the unwrapped-texture renderer: colour and opacity, adjusted and tinted.
            SetupUnwrapMaterialPass(*m_pContext, e.m_nMaterial, 0, CAssets::eTexColorOpacity, false, false,
                                    false);
            SetDefaultShaderConstants(m_pModel);
            if (e.selected)
                glEnable(GL_STENCIL_TEST);
            DrawEntry(e, true);
            glDisable(GL_STENCIL_TEST);
        }
    }
    // The outlines use the fixed pipeline, where glColor sets the colour; with the program still
    // bound it would be the one to decide it.
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);

    // Outlines of the selected entries, outside their own pixels.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(5.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glEnable(GL_STENCIL_TEST);
    // Only unmarked pixels are drawn, so the outer half of the 5-wide line remains, and the edges
    // between an entry's inner triangles vanish on its own marked pixels.
    glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (const auto& [sKey, e] : m_mapEntries)
        if (e.selected && Shown(e))
            DrawEntry(e, false);
    glDisable(GL_STENCIL_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The matrix mode is not among the saved attribute groups, so it is set back by hand.
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();

    // Repeated at each paint, so that the pick image follows the zoom, the pan and the entries'
    // latest places.
    RenderPickPass(a, b);
}

// Draws the entries of the current atlas as flat colours that encode their number. Without the
// aspect ratio in the projection, the square buffer holds just the centred square of the view
// whose side is the shorter one; Pick maps positions on that basis.
void CAtlasPreview::RenderPickPass(float fA, float fB)
{
    const int nSize = PickSize(width(), height());
    if (!m_pPickBuffer || m_pPickBuffer->width() != nSize)
    {
        QOpenGLFramebufferObjectFormat cFormat;
        cFormat.setMipmap(false);
        // No samples: averaging at an edge would mix two colours into the number of some other
        // entry. Blending is switched off below for the same reason.
        cFormat.setSamples(0);
        cFormat.setTextureTarget(GL_TEXTURE_2D);
        cFormat.setInternalTextureFormat(GL_RGBA);
        m_pPickBuffer = std::make_unique<QOpenGLFramebufferObject>(nSize, nSize, cFormat);
    }
    if (!m_pPickBuffer->isValid())
        return;
    m_pPickBuffer->bind();
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    glUseProgram(0);
    glViewport(0, 0, nSize, nSize);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(m_fZoom, m_fZoom, 1.0f);
    glTranslatef(fB * m_fPanX, fA * m_fPanY, 0.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (GLenum eState :
         {GLenum(GL_DEPTH_TEST), GLenum(GL_STENCIL_TEST), GLenum(GL_BLEND), GLenum(GL_TEXTURE_2D)})
        glDisable(eState);
    int i = 0;
    for (const auto& [sKey, e] : m_mapEntries)
    {
        if (EntryAtlasName(e) != m_strAtlasName)
            continue;
        // The number counts only entries that pass the name test, in map order; Pick has to count
        // in the same way. Entry 300 gets 316, stored as red 60 and green 1, and is read back as
        // 60 + 256.
        const int nId = c_nFirstPickId + i++;
        glColor4ub(GLubyte(nId & 0xFF), GLubyte((nId >> 8) & 0xFF), GLubyte((nId >> 16) & 0xFF), 255);
        DrawEntry(e, false);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    // Top row first, as widget positions count.
    m_cPickImage = m_pPickBuffer->toImage(true);
    m_pPickBuffer->release();
    // A QOpenGLWidget draws into a framebuffer object of its own, so that one is bound again for
    // whatever is drawn next.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

// Finds the entry under the position and updates the selection. Without Control the hit entry
// becomes the only one selected, and a miss clears the selection. With Control a miss changes
// nothing, and a hit is switched on when bToggle is set and flipped otherwise.
void CAtlasPreview::Pick(const QPoint& cPosition, bool bToggle)
{
    m_cLastPosition = cPosition;
    // Until a paint has filled the pick image there is nothing to ask, so the selection stays and
    // a paint is requested.
    if (m_cPickImage.isNull())
    {
        update();
        return;
    }
    const int s = std::max(std::min(width(), height()), 1);
    const int ox = std::max((width() - s) / 2, 0), oy = std::max((height() - s) / 2, 0);
    // In an 800 x 600 view the square starts at x = 100 and the image is 256 wide, so x = 400
    // gives 256 * 300 / 600 = 128. Rounding down matters left of the square: x = 99 gives -1, a
    // miss, where truncation would give column 0.
    const int px = int(std::floor(double(m_cPickImage.width()) * (cPosition.x() - ox) / s));
    const int py = int(std::floor(double(m_cPickImage.height()) * (cPosition.y() - oy) / s));
    int nId = 0;
    if (m_cPickImage.valid(px, py))
    {
        const QRgb c = m_cPickImage.pixel(px, py);
        nId = qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
    }
    const bool bControl = g_pSysApp != nullptr
                              ? g_pSysApp->IsControlDown()
                              : (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    int i = 0;
    for (auto& rItem : m_mapEntries)
    {
        SAtlasEntry& e = rItem.second;
        if (EntryAtlasName(e) != m_strAtlasName)
            continue;
        const bool bHit = nId == c_nFirstPickId + i++;
        if (!bControl)
            e.selected = bHit;
        else if (bHit)
            e.selected = bToggle ? true : !e.selected;
    }
    update();
}

void CAtlasPreview::mousePressEvent(QMouseEvent* pEvent)
{
    m_cLastPosition = pEvent->pos();
    // The pick waits for the next event, which tells a drag from a click; the two treat Control
    // differently.
    if (pEvent->button() == Qt::LeftButton)
        m_bPickPending = true;
    setFocus();
}

void CAtlasPreview::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_bPickPending)
    {
        // A drag from an entry takes it first; the drag then counts from here.
        Pick(pEvent->pos(), true);
        m_bPickPending = false;
    }
    const float s = float(std::max(std::min(width(), height()), 1));
    // Movement is measured in parts of the shorter side, with up as positive. One atlas unit
    // covers that side times the zoom in pixels, so dx / m_fZoom below keeps a moved entry under
    // the pointer.
    const float dx = float(pEvent->pos().x() - m_cLastPosition.x()) / s;
    const float dy = -float(pEvent->pos().y() - m_cLastPosition.y()) / s;
    m_cLastPosition = pEvent->pos();
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    const Qt::MouseButtons eButtons = pEvent->buttons();
    if ((eButtons & Qt::LeftButton) && (eButtons & Qt::MiddleButton))
    {
        setCursor(Qt::SizeVerCursor);
        m_fZoom = std::max(1.0f, m_fZoom + (bReverseZoom ? -0.01f : 0.01f) * dy);
    }
    else if (eButtons & Qt::MiddleButton)
    {
        setCursor(Qt::SizeAllCursor);
        // The factor 2 is there because the atlas is 2 units wide in the coordinates the pan
        // shifts.
        const float k = (bReversePan ? -2.0f : 2.0f) / m_fZoom;
        m_fPanX += k * dx;
        m_fPanY += k * dy;
    }
    else if (eButtons & Qt::LeftButton)
    {
        const float ex = dx / m_fZoom;
        for (auto& rItem : m_mapEntries)
        {
            SAtlasEntry& e = rItem.second;
            if (!e.selected)
                continue;
            // Full-height entries ignore vertical movement, which leaves them sideways moves and,
            // with the last tool, a change of width.
            const float ey = e.fullHeight ? 0.0f : dy / m_fZoom;
            switch (m_nTool)
            {
            case 0:
                e.X += ex;
                e.Y += ey;
                break;
            case 1:
                // The angle is in radians: at zoom 1, dragging up by half the shorter side adds
                // 0.5.
                e.Rotation += ey;
                break;
            case 2:
                // The guard is needed because ex can still be nonzero here and would scale both
                // directions.
                if (!e.fullHeight)
                {
                    const float m = std::fabs(ey) > std::fabs(ex) ? ey : ex;
                    e.ScaleX += 0.25f * m;
                    e.ScaleY += 0.25f * m;
                }
                break;
            default:
                e.ScaleX += 0.25f * ex;
                e.ScaleY += 0.25f * ey;
                break;
            }
        }
    }
    update();
}

void CAtlasPreview::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Still pending means that no move came in between: a click, which flips the entry under
    // Control instead of just adding it.
    if (m_bPickPending)
        Pick(pEvent->pos(), false);
    if (pEvent->button() == Qt::LeftButton)
        m_bPickPending = false;
    setCursor(Qt::ArrowCursor);
    update();
}

void CAtlasPreview::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // Qt sends this event in place of the second press, so the second click starts no pick; only
    // the first one does.
    if (pEvent->buttons() & Qt::LeftButton)
    {
        m_fZoom = 1.0f;
        m_fPanX = m_fPanY = 0.0f;
    }
    update();
}

void CAtlasPreview::wheelEvent(QWheelEvent* pEvent)
{
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    // A wheel notch of 120 changes the zoom by 0.12: from 2 to 1.88 when turned away from the
    // user, to 2.12 with the reversed option. It stops at 1, where the atlas just fits the shorter
    // side.
    const float fStep = -0.001f * float(pEvent->angleDelta().y());
    m_fZoom = std::max(1.0f, m_fZoom + (bReverseZoom ? -fStep : fStep));
    update();
}

void CAtlasPreview::keyReleaseEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key())
    {
    case Qt::Key_W:
        m_nTool = 0;
        break;
    case Qt::Key_E:
        m_nTool = 1;
        break;
    case Qt::Key_R:
        // R switches to uniform scaling first and, pressed again, between that and scaling each
        // direction by itself.
        m_nTool = m_nTool == 2 ? 3 : 2;
        break;
    default:
        QOpenGLWidget::keyReleaseEvent(pEvent);
        return;
    }
    update();
    // Sent for key presses only. SetTool does not emit it, so a listener may call SetTool in reply
    // without starting a loop.
    emit ToolChanged();
}
