// Aids the display system draws into a view besides the scene objects: a height ruler beside the tree
// with a figure for scale and the tree's height as text, a ground disc that fades from the tree's
// foot to its rim and catches the tree's shadow, and the pivot marker of the frame that picked a pivot.
#include "render/3dDisplaySystem.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeGrid.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"
#include "eye/ViewState.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/ImageTexture.h"
#include "render/WindowImages.h"
#include "render/OrthoProjection.h"
#include "render/Projection.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Ticks of a ruler far taller than its grid spacing would be a solid bar: it stops after this many.
constexpr int32_t c_nMaxRulerTicks = 10000;
// Multisampling entered core GL with version 1.3; on an older context the call is skipped.
void SetAlphaToCoverage(bool bOn)
{
    if (GLEW_VERSION_1_3)
        bOn ? glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE) : glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

// Colour is blended as usual by source alpha, but alpha is summed: 0.5 drawn over 0.25 leaves
// 0.75. Transparent drawing thus never lowers the alpha already in the target.
void BlendOver()
{
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
}
} // namespace

// Computes the ruler without touching GL or the object's state. The height is the top of the box
// above z = 0, not the box's own extent. Ticks lie strictly below the top, so a height of 3 with
// spacing 1 has ticks at 1 and 2 only.
C3dDisplaySystem::SHeightRuler C3dDisplaySystem::LayoutHeightRuler(const EyeBounds& cTree, float fSpacing,
                                                                   float fSizeIndicator)
{
    SHeightRuler r;
    r.m_fHeight = cTree.vMax.z;
    // With a size indicator of 6 the limit is 5.1, so a tree of height 4 gets the small figure.
    // The ruler then also stands closer: at spacing 1 it is 0.0375 from the box instead of 0.15.
    r.m_bSmallFigure = r.m_fHeight < 0.85f * fSizeIndicator;
    const float k = r.m_bSmallFigure ? 0.5f : 2.0f;
    r.m_fX = cTree.vMax.x + fSpacing * 0.075f * k;
    r.m_fTickEnd = r.m_fX + fSpacing * 0.075f;
    // A spacing of 0 or less has no ticks (there would be no end to them).
    if (fSpacing > 0.0f)
        for (int32_t i = 1; i <= c_nMaxRulerTicks && float(i) * fSpacing < r.m_fHeight; ++i)
            r.m_vTicks.push_back(float(i) * fSpacing);
    char szLabel[64];
    std::snprintf(szLabel, sizeof(szLabel), "%4.2f", double(r.m_fHeight));
    r.m_strLabel = szLabel;
    return r;
}

// Gives five vertices per unit of size, kept between 20 and 1000: size 10 gives 50, size 2 gives
// 20 and anything from 200 up gives 1000. The negated comparison also sends NaN to 20. DrawGround
// divides by the count less one, so the minimum matters.
int32_t C3dDisplaySystem::GroundRimVertexCount(float fSize)
{
    const float n = fSize * 5.0f;
    // Guards the float-to-int conversion of an unbounded or undefined size.
    if (!(n >= 20.0f))
        return 20;
    return n >= 1000.0f ? 1000 : std::clamp(int32_t(n), 20, 1000);
}

// The model is tested first because the later checks use it. Images, beauty renders and CXYPlane
// views go without the ruler, as does a tree with no valid bounds.
bool C3dDisplaySystem::IsHeightIndicatorDrawn() const
{
    if (m_pTreeModel == nullptr || m_pTreeModel->m_bSuppressHeightIndicator || !m_bShowHeightIndicator ||
        m_bBackgroundOverride)
        return false;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()))
        return false;
    if (dynamic_cast<const CXYPlane*>(m_apProjections[m_nCurrentView]) != nullptr)
        return false;
    return m_pTreeModel->GetBoundingBox().IsValid();
}

void C3dDisplaySystem::DrawHeightIndicator()
{
    if (!IsHeightIndicatorDrawn())
        return;
    const EyeBounds B = m_pTreeModel->GetBoundingBox();
    EyeGrid* pGrid = m_apGrids[m_nActiveView];
    const float s = float(pGrid->GetSpacing());
    const float L = g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f;
    const std::array<float, 4> afColor = pGrid->GetGridColor();
    const SHeightRuler r = LayoutHeightRuler(B, s, L);

    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_TRANSFORM_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    SetAlphaToCoverage(false);
    BlendOver();
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(2.0f);
    // What follows is fixed-function drawing, which a program still bound would take over.
    UnbindShaderProgram();
    glColor4fv(afColor.data());

    glBegin(GL_LINES);
    glVertex3f(r.m_fX, 0.0f, 0.0f);
    glVertex3f(r.m_fX, 0.0f, r.m_fHeight);
    for (float z : r.m_vTicks)
    {
        glVertex3f(r.m_fX, 0.0f, z);
        glVertex3f(r.m_fTickEnd, 0.0f, z);
    }
    glEnd();
    // The line width cannot change between glBegin and glEnd, so the thicker ground line from the
    // origin to the ruler needs a batch of its own.
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(r.m_fX, 0.0f, 0.0f);
    glEnd();

    // The ruler's top is projected with the matrices kept in the view state. The result is in
    // window pixels and is used further down, after the GL matrices have been replaced for the
    // text.
    SViewState* pState = m_apViewStates[m_nCurrentView];
    double adTop[3] = {0.0, 0.0, 0.0};
    gluProject(double(r.m_fX), 0.0, double(r.m_fHeight), pState->m_adModelview, pState->m_adProjection,
               pState->m_anViewport, &adTop[0], &adTop[1], &adTop[2]);

    // A size indicator of 0 or less leaves out the height text as well as the figure.
    if (L > 0.0f)
    {
        // The view's right vector is flattened onto the ground, so the figure turns about z to
        // face the viewer but stays upright. A right vector of (0, 1) turns it by 90 degrees.
        float rx = pState->m_afRight[0], ry = pState->m_afRight[1];
        const float fLength = std::sqrt(rx * rx + ry * ry);
        if (fLength > 0.0f)
        {
            rx /= fLength;
            ry /= fLength;
        }
        const float a = std::atan2(ry, rx);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(r.m_fX, 0.0f, 0.0f);
        glRotatef(a * 57.29578f, 0.0f, 0.0f, 1.0f);
        // The quad's transparent parts would otherwise write depth and hide what is drawn behind
        // them later.
        glDepthMask(GL_FALSE);
        glColor4fv(afColor.data());
        glEnable(GL_TEXTURE_2D);
        BindFigure(r.m_bSmallFigure);
        // The quad is half as wide as it is high and reaches slightly below the ground. For L = 6
        // it is about 6.35 high, from -0.21 to 6.14, and about 3.17 wide, shifted left by 0.27.
        const float F = L / 0.945f, w = F * 0.5f, c = w * 0.084f;
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-c, 0.0f, -0.033f * F);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(-c, 0.0f, 0.967f * F);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(w - c, 0.0f, 0.967f * F);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(w - c, 0.0f, -0.033f * F);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDepthMask(GL_TRUE);
        glPopMatrix();

        // The height text at the ruler's top, in the view's pixels.
        CProjection* pProjection = m_apProjections[m_nCurrentView];
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluOrtho2D(0.0, double(pProjection->m_uiWidth), 0.0, double(pProjection->m_uiHeight));
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        if (!m_pLabelText)
            m_pLabelText = std::make_unique<EyeTextureText>();
        EyeTextureText::BeginText(true);
        // Projected positions include the viewport's origin, while this projection starts at the
        // view's own corner. In a viewport starting at x = 400, a top at 650 is drawn at 250.
        glTranslatef(float(adTop[0]) - float(pState->m_anViewport[0]), float(adTop[1]) - float(pState->m_anViewport[1]),
                     0.0f);
        m_pLabelText->SetAlignment(10);
        m_pLabelText->SetSize(12.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        m_pLabelText->Draw(r.m_strLabel);
        // glPopAttrib does not restore matrices, so each push needs its own pop under the matching
        // matrix mode.
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    glPopAttrib();
}

// Prefers the loaded image. Otherwise the figure is painted and uploaded on first use and its name
// kept, with slot 1 for the small figure and 0 for the other, until ReleaseViewportAids deletes
// it.
void C3dDisplaySystem::BindFigure(bool bSmall)
{
    std::unique_ptr<EyeTexture>& rpLoaded = bSmall ? m_pSquirrelTexture : m_pManTexture;
    if (rpLoaded && rpLoaded->IsLoaded())
    {
        rpLoaded->Bind();
        return;
    }
    uint32_t& ruiPainted = m_auiPaintedFigures[bSmall ? 1 : 0];
    if (ruiPainted == 0)
        ruiPainted = UploadImageTexture(PaintHeightFigure(bSmall), false);
    glBindTexture(GL_TEXTURE_2D, ruiPainted);
}

void C3dDisplaySystem::DrawGround(SViewState* pState)
{
    if (!m_bGroundAllowed || !m_bShowGround)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    SetAlphaToCoverage(false);
    BlendOver();
    // Pushes the disc slightly back in depth, so that geometry lying on the ground plane does not
    // flicker against it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);

    // Without valid bounds the radius stays 0, all vertices fall on one point and nothing shows.
    float cx = 0.0f, cy = 0.0f, R = 0.0f;
    if (m_boxGround.IsValid())
    {
        const EyeVec3 vCentre = m_boxGround.GetCenter(), vSize = m_boxGround.GetSize();
        cx = vCentre.x;
        cy = vCentre.y;
        // The largest of the three extents counts, so a tall, slim tree still gets a wide disc. A
        // box of 4 x 5 x 10 gives R = 10, a rim at radius 30 and 50 rim vertices.
        R = std::max({vSize.x, vSize.y, vSize.z});
    }

    float* c = g_cConstantBuffer.m_afValues;
    // SetupBackgroundConstants sets this register to 1 for a solid background, so it is kept and
    // put back at the end.
    const float fSaved416 = c[416];
    SetupBackgroundConstants(pState);
    const bool bProgram = m_pTreeModel != nullptr && m_pTreeModel->m_pShaderTable &&
                          BindShaderProgram(m_pTreeModel->m_pShaderTable->m_sGround);
    if (bProgram)
    {
        const int32_t n = GroundRimVertexCount(R);
        glBegin(GL_TRIANGLE_FAN);
        // Writing attribute 0 emits the vertex, so attribute 4 has to be set before it. Its values
        // of 1 at the centre and 0 at the rim are interpolated across the disc.
        glVertexAttrib4f(4, 1.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(0, cx, cy, 0.0f, 1.0f);
        for (int32_t i = 0; i < n; ++i)
        {
            // Dividing by n - 1 puts the last vertex at a full turn, on top of the first, which
            // closes the fan.
            const float a = float(i) / float(n - 1) * 6.2831855f;
            glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
            glVertexAttrib4f(0, cx + 3.0f * R * std::cos(a), cy + 3.0f * R * std::sin(a), 0.0f, 1.0f);
        }
        glEnd();
    }
    UnbindShaderProgram();
    glPopAttrib();
    c[416] = fSaved416;
}

// Draws lines from the pivot to the four corners of the ground box at z = 0, twice: a wide
// coloured pass, then a narrower white one that leaves a coloured edge of about one pixel on each
// side.
void C3dDisplaySystem::DrawPivotMarker()
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_CULL_FACE);
    SetAlphaToCoverage(false);
    BlendOver();
    UnbindShaderProgram();
    // The coloured pass writes no depth; otherwise the white lines, at the same depth, could fail
    // the depth test.
    glDepthMask(GL_FALSE);
    const EyeVec3& p = m_vPivot;
    const EyeVec3 &a = m_boxGround.vMin, &b = m_boxGround.vMax;
    const float afCorners[4][2] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
    auto Lines = [&]
    {
        glBegin(GL_LINES);
        for (const auto& rCorner : afCorners)
        {
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(rCorner[0], rCorner[1], 0.0f);
        }
        glEnd();
    };
    // Focus mode 1 shows cyan edges, any other mode yellow.
    if (m_nFocusMode == 1)
        glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    else
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glLineWidth(4.0f);
    Lines();
    glDepthMask(GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(2.0f);
    Lines();
    glPopAttrib();
}

// Needs the GL context that owns the textures to be current. Names are reset to 0, so a second
// call does nothing and BindFigure can paint the figures again.
void C3dDisplaySystem::ReleaseViewportAids()
{
    for (uint32_t& ruiName : m_auiPaintedFigures)
    {
        if (ruiName != 0)
            glDeleteTextures(1, &ruiName);
        ruiName = 0;
    }
}

void C3dDisplaySystem::DrawAnnotationSegments()
{
    if (m_pTreeModel == nullptr || !m_pTreeModel->m_bShowDebugArrows)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT |
                 GL_POINT_BIT);
    UnbindShaderProgram();
    BlendOver();
    // Without the depth test the segments show through the tree. Later ones cover earlier ones, so
    // list order decides what is on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    SViewState* pState = m_apViewStates[m_nCurrentView];
    for (const SDebugArrow& rSegment : m_pTreeModel->m_vDebugArrows)
    {
        const EyeVec3 P = rSegment.m_vStart, Q = rSegment.m_vStart + rSegment.m_vVector;
        const float* pafColor = rSegment.m_afColor;
        glDisable(GL_TEXTURE_2D);
        auto Segment = [&] {
            glBegin(GL_LINES);
            glVertex3f(P.x, P.y, P.z);
            glVertex3f(Q.x, Q.y, Q.z);
            glEnd();
        };
        auto Point = [&] {
            glBegin(GL_POINTS);
            glVertex3f(P.x, P.y, P.z);
            glEnd();
        };
        // A black outline under the coloured line and point keeps them readable on any background.
        glLineWidth(rSegment.m_fLineWidth + 3.0f);
        // Three extra pixels of width leave about 1.5 on each side. The outline takes the
        // segment's alpha, so both fade together.
        glColor4f(0.0f, 0.0f, 0.0f, pafColor[3]);
        Segment();
        glLineWidth(rSegment.m_fLineWidth);
        glColor4fv(pafColor);
        Segment();
        glPointSize(rSegment.m_fPointSize + 3.0f);
        glColor4f(0.0f, 0.0f, 0.0f, pafColor[3]);
        Point();
        glPointSize(rSegment.m_fPointSize);
        glColor4fv(pafColor);
        Point();
        if (rSegment.m_strLabel.empty() || !m_fnAddBoxedText)
            continue;
        // Both ends are projected to window pixels because the label is placed at the segment's
        // end, and the side it points to on screen chooses between alignment 3 and 5.
        double adP[3] = {}, adQ[3] = {};
        gluProject(P.x, P.y, P.z, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &adP[0],
                   &adP[1], &adP[2]);
        gluProject(Q.x, Q.y, Q.z, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &adQ[0],
                   &adQ[1], &adQ[2]);
        m_fnAddBoxedText(float(adQ[0]), float(adQ[1]), 18.0f, adQ[0] > adP[0] ? 3 : 5, rSegment.m_afLabelColor,
                         rSegment.m_strLabel);
    }
    glDepthMask(GL_TRUE);
    glPopAttrib();
}

// Takes the rectangle in window pixels with y counted from the bottom. The viewport, scissor box,
// both matrices and the disabled states are not restored, so whatever is drawn next must set its
// own.
void C3dDisplaySystem::DrawInsetOutline(int x, int y, unsigned uiWindowWidth, unsigned uiWindowHeight, int nWidth,
                                        int nHeight)
{
    glViewport(0, 0, GLsizei(uiWindowWidth), GLsizei(uiWindowHeight));
    glScissor(0, 0, GLsizei(uiWindowWidth), GLsizei(uiWindowHeight));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, double(uiWindowWidth), 0.0, double(uiWindowHeight));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    const float x0 = float(x), y0 = float(y), x1 = float(x + nWidth), y1 = float(y + nHeight);
    // GL_LINES takes vertices in pairs, so each corner appears twice, once for each side that
    // meets there.
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glVertex2f(x0, y1);
    glVertex2f(x0, y0);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glEnd();
}
