/*
 * Draws three coloured axis lines with their letters into a small square viewport, using
 * fixed-function OpenGL. Draw decides whether the tripod belongs in the current pass and display
 * mode, and sets aside the shader program and the enable flags before it hands over to DrawTripod.
 * DrawTripod takes its square from ComputeViewport, builds a small camera from the view's own
 * axes, and puts matrices, depth range and viewport back when it is done. The display mode is the
 * lower of the view's setting and the window's.
 */
#include "scene/Axis.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTextureText.h"
#include "eye/ViewState.h"

#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
const uint8_t c_aAxisClassGuid[16] = {0xD1, 0x48, 0x4A, 0x8F, 0x45, 0x9A, 0x26, 0x47,
                                      0xAF, 0xD6, 0xED, 0x3C, 0x14, 0x10, 0x22, 0xC3};

// The letters, shared by every tripod (the font is the program's one bitmap font).
EyeTextureText& AxisLabel()
{
    // Built at the first call and then kept, so size and alignment are set again before the
    // letters are drawn.
    static EyeTextureText s_cLabel;
    return s_cLabel;
}
} // namespace

CAxis::CAxis(CTreeModel* pModel) : m_pModel(pModel)
{
    SetName("Axis");
    // An inverted box: no radius and nothing to frame.
    SetBoundingBox(EyeBounds(EyeVec3(1.0f, 1.0f, 1.0f), EyeVec3(-1.0f, -1.0f, -1.0f)));
}

CAxis::~CAxis() = default;

EyeGuid CAxis::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aAxisClassGuid);
}

std::string CAxis::GetClassName() const
{
    return "Axis";
}

bool CAxis::ContributesToBounds()
{
    return false;
}

bool CAxis::WantsFrontOfChildList()
{
    return true;
}

bool CAxis::Supports3DRendering()
{
    return true;
}

int CAxis::GetDisplayMode(const SViewState& rView) const
{
    const int nMode = rView.m_n3dIconsMode;
    // The window can lower the view's mode but not raise it: a view at 2 in a window at 1 gives 1,
    // and the tripod then shows only while it is selected.
    return m_fnDisplayMode ? std::min(nMode, m_fnDisplayMode()) : nMode;
}

bool CAxis::IsDrawnInMode(int nMode) const
{
    return nMode == 2 || (nMode == 1 && IsSelected());
}

SAxisViewport CAxis::ComputeViewport(const int32_t anViewport[4], float fLineWidth)
{
    SAxisViewport sViewport;
    const int a = static_cast<int>(fLineWidth * 65.0f);
    sViewport.m_nSize = a;
    // In a view of 800 by 600 at (0, 0) with line width 1, a is 65: x is 800 - 130 + 13 = 683 and
    // y is 600 - 65 - 16 = 519. The square ends 52 pixels short of the right edge and 16 below the
    // top.
    sViewport.m_nX = anViewport[0] + anViewport[2] - 2 * a + static_cast<int>(0.2f * static_cast<float>(a));
    sViewport.m_nY = anViewport[1] + anViewport[3] - a - static_cast<int>(0.25f * static_cast<float>(a));
    return sViewport;
}

void CAxis::Draw(SViewState* pView, bool bPicking)
{
    // The tripod goes into the geometry pass of the view itself, never into picks, shadows, square
    // captures or finished images.
    if (bPicking || pView == nullptr || pView->m_nObjectPass != 0 || pView->m_bPickRender ||
        pView->m_bShadowRender || pView->m_bOffscreenSquareRender)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsBeautyRender() || g_pSysApp->IsRenderingImage()))
        return;
    if (!IsDrawnInMode(GetDisplayMode(*pView)))
        return;
    GLint nProgram = 0;
    // The attribute stack does not hold the current program, so it is read here and bound again by
    // hand at the end.
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    DrawTripod(pView);
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(nProgram));
}

void CAxis::DrawTripod(SViewState* pView)
{
    const float fLineWidth = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const SAxisViewport sSquare = ComputeViewport(pView->m_anViewport, fLineWidth);
    // This leaves before anything is pushed, so there is nothing to undo.
    if (sSquare.m_nSize <= 0)
        return;
    glViewport(sSquare.m_nX, sSquare.m_nY, sSquare.m_nSize, sSquare.m_nSize);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double dNear = 2.0;
    const double dFar = pView->m_fNearPlane > 0.0f ? 2.0 * (double(pView->m_fFarPlane) / double(pView->m_fNearPlane))
                                                    : 100.0;
    // With a half angle of 10 degrees the square shows about 0.55 to either side at a distance of
    // 3.1: the lines of 0.28 reach about halfway, and the letters at 0.36 stay inside.
    const double dTop = dNear * std::tan(10.0 * 3.14159265358979323846 / 180.0);
    glFrustum(-dTop, dTop, -dTop, dTop, dNear, std::max(dFar, dNear + 1.0));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The camera's axes turn the world into the view, 3.1 in front of the eye.
    const float* R = pView->m_afRight;
    const float* U = pView->m_afUp;
    const float* D = pView->m_afDirection;
    // OpenGL reads the array column by column, so right, up and the reversed direction are the
    // rows. A world point p becomes (R.p, U.p, -D.p), with what lies ahead on negative Z.
    const float afCamera[16] = {R[0], U[0], -D[0], 0.0f, R[1], U[1], -D[1], 0.0f,
                                R[2], U[2], -D[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Its inverse turns a letter back to face the viewer.
    const float afFacing[16] = {R[0], R[1], R[2], 0.0f, U[0], U[1], U[2], 0.0f,
                                -D[0], -D[1], -D[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The rotation is multiplied last and so acts on the vertices first: the tripod turns about
    // its own origin and is then moved back.
    glTranslatef(0.0f, 0.0f, -3.1f);
    glMultMatrixf(afCamera);

    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthRange(0.0, 0.01);
    const float afColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    glBegin(GL_LINES);
    for (int i = 0; i < 3; ++i)
    {
        float afEnd[3] = {0.0f, 0.0f, 0.0f};
        afEnd[i] = 0.28f;
        glColor4f(afColors[i][0], afColors[i][1], afColors[i][2], 0.7f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3fv(afEnd);
    }
    glEnd();

    EyeTextureText& rLabel = AxisLabel();
    rLabel.SetSize(10.0f);
    rLabel.SetAlignment(4);
    EyeTextureText::BeginText(true);
    const char* aszLetters[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
        glColor4f(afColors[i][0], afColors[i][1], afColors[i][2], 0.7f);
        glPushMatrix();
        float afAt[3] = {0.0f, 0.0f, 0.0f};
        afAt[i] = 0.36f;
        glTranslatef(afAt[0], afAt[1], afAt[2]);
        glMultMatrixf(afFacing);
        glScalef(0.016f, 0.016f, 0.016f);
        rLabel.Draw(aszLetters[i]);
        glPopMatrix();
    }
    glPopAttrib();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The attribute groups pushed above leave out viewport and depth range, so both are reset by
    // hand.
    glDepthRange(0.0, 1.0);
    glViewport(pView->m_anViewport[0], pView->m_anViewport[1], pView->m_anViewport[2], pView->m_anViewport[3]);
}
