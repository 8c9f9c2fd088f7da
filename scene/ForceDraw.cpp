// Drawing of a force in a view of the tree window: the type's model and indicator, a Geometry force's
// mesh and attenuation lines, the attenuation rings and the pivot. Legacy OpenGL (display lists,
// fixed-function lighting) with shader programs off, on the GUI thread in the current context.
#include "model/graph/ForceObject.h"

#include "assets/MeshTextFile.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"
#include "scene/ForceDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws a force in a view and keeps the OpenGL display lists it needs. Draw is the entry: it
// filters out views and states in which the force must not appear, rebuilds whatever the dirty
// flags name, then draws indicator, model or mesh, attenuation helpers and pivot. Picking leaves
// early and draws the mesh overlay alone. Lists are created on first need and freed in
// ReleaseDrawing, which needs the current context. Attenuation is shown as camera-facing rings for
// most types and as lines along the surface normals for a Geometry force.
constexpr float c_fTwoPi = 6.28318530718f;

// Model and indicator files of each type, in type order (Geometry has no model of its own).
const char* const s_apszModels[eForceTypeCount][2] = {
    {"DirectionForce.gxh", "DirectionForceIndicator.gxh"},
    {"MagnetForce.gxh", "MagnetForceIndicator.gxh"},
    {"GnarlForce.gxh", "GnarlForceIndicator.gxh"},
    {"TwistForce.gxh", "TwistForceIndicator.gxh"},
    {"CurlForce.gxh", "CurlForceIndicator.gxh"},
    {"PlanarForce.gxh", "PlanarForceIndicator.gxh"},
    {nullptr, "MagnetForceIndicator.gxh"},
    {"ReturnForce.gxh", "MagnetForceIndicator.gxh"},
    {"SeasonLightForce.gxh", "MagnetForceIndicator.gxh"},
    {"DirectionForce.gxh", "DirectionForceIndicator.gxh"},
    {"knockout_force.gxh", "MagnetForceIndicator.gxh"},
};

std::string ModelFolder()
{
    // Ends in a slash, so a file name can be appended directly. Without an application object the
    // path starts at the working directory.
    return (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
           "/../app_data/Force Models/";
}

// A view that renders an image (shadow maps and square captures) draws no helpers.
bool RendersImage(const SViewState* pView)
{
    // A null view counts as not rendering an image. Draw rejects null on its own.
    return pView != nullptr && (pView->m_bShadowRender || pView->m_bOffscreenSquareRender);
}

void SetColor(const float* pafColor)
{
    glColor4fv(pafColor);
}

// A ring of radius r about the origin in the plane of two unit axes.
void DrawRing(const EyeVec3& vCentre, const EyeVec3& vX, const EyeVec3& vY, float r)
{
    const int n = ForceRingSegmentCount(r);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < n; ++i)
    {
        // The angle stops one step short of the full circle, and the line loop closes the gap.
        // With 24 segments the step is 15 degrees.
        const float a = c_fTwoPi * float(i) / float(n);
        const EyeVec3 p = vCentre + vX * (r * std::cos(a)) + vY * (r * std::sin(a));
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}
} // namespace

int ForceRingSegmentCount(float fRadius)
{
    // Twenty segments per unit of radius, within limits: radius 0.5 gives 10 and is raised to 24,
    // radius 5 gives 100, radius 30 gives 600 and is cut to 400.
    const float n = std::clamp(fRadius * 20.0f, 24.0f, 400.0f);
    return static_cast<int>(n);
}

float ForceDrawScale(float fSceneScale, float fIndicatorScale)
{
    // With a scene scale of 6 and an indicator scale of 1 this gives 0.09.
    return 0.015f * fSceneScale * fIndicatorScale;
}

bool CForceObject::Supports3DRendering()
{
    return true;
}

// Sets the colour for one of two kinds of drawing: a plain colour for the unlit indicator, or
// colour and material for the lit model.
void CForceObject::ApplyDrawColor(bool bModelPart)
{
    if (!bModelPart)
    {
        // Yellow stands for selected, and is also the fallback when there is no colour property.
        float afColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        if (!IsSelected() && m_pColorProperty != nullptr)
        {
            const uint32_t c = m_pColorProperty->GetColor();
            // The lowest byte is red and the highest is alpha: 0xFF0000FF becomes 1, 0, 0, 1.
            for (int i = 0; i < 4; ++i)
                afColor[i] = float((c >> (8 * i)) & 0xFFu) / 255.0f;
        }
        SetColor(afColor);
        return;
    }
    float afColor[4] = {0.416f, 0.5333f, 0.631f, 1.0f};
    // Selection is tested before the enabled state, so a selected force is yellow even when
    // disabled. The grey shows just on disabled forces that are not selected.
    if (IsSelected())
    {
        afColor[0] = 1.0f;
        afColor[1] = 1.0f;
        afColor[2] = 0.0f;
    }
    else if (!IsForceEnabled())
        afColor[0] = afColor[1] = afColor[2] = 0.6f;
    SetColor(afColor);
    // Lighting takes its colour from the material, so the colour is repeated there, at half
    // strength for ambient and 0.6 for diffuse.
    const float afAmbient[4] = {afColor[0] * 0.5f, afColor[1] * 0.5f, afColor[2] * 0.5f, afColor[3] * 0.5f};
    const float afDiffuse[4] = {afColor[0] * 0.6f, afColor[1] * 0.6f, afColor[2] * 0.6f, afColor[3] * 0.6f};
    const float afNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
    // Material state persists in OpenGL. Zeroing these two keeps glow or highlights of an earlier
    // object off the model.
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afNone);
}

void CForceObject::ReloadModels()
{
    // Frees the old lists first. Their ids are overwritten below and could no longer be deleted
    // afterwards.
    ReleaseDrawing();
    // Keeps an out-of-range type from reading past the table. It then uses the first or last row.
    const int32_t nType = std::clamp(GetForceType(), 0, eForceTypeCount - 1);
    const std::string strFolder = ModelFolder();
    // A Geometry force has no model file, so its model list stays 0 and its display meshes are
    // built from its own source.
    if (nType == eForceGeometry)
        BuildDisplayMeshes();
    else if (s_apszModels[nType][0] != nullptr)
        m_uiModelList = LoadModelDisplayList(strFolder + s_apszModels[nType][0]);
    m_uiIndicatorList = LoadModelDisplayList(strFolder + s_apszModels[nType][1]);
    // A cube of half-size 18 in model units. Draw multiplies it by the draw scale before using it.
    m_cIconBounds = EyeBounds(EyeVec3(-18.0f, -18.0f, -18.0f), EyeVec3(18.0f, 18.0f, 18.0f));
    m_bReloadModels = false;
}

void CForceObject::ReleaseDrawing()
{
    // Display lists belong to the context the force was drawn in; without one they went with it.
    if (QOpenGLContext::currentContext() != nullptr)
    {
        for (uint32_t* pList : {&m_uiModelList, &m_uiIndicatorList, &m_uiIndicatorLinesList})
        {
            if (*pList != 0)
                glDeleteLists(*pList, 1);
        }
        if (m_pQuadric != nullptr)
            gluDeleteQuadric(static_cast<GLUquadric*>(m_pQuadric));
    }
    // Cleared even without a context, so that a stale id is never deleted later in a context where
    // it may name another list.
    m_uiModelList = m_uiIndicatorList = m_uiIndicatorLinesList = 0;
    m_pQuadric = nullptr;
    // The attenuation lines lost their list, so they must be compiled again. m_bReloadModels is
    // left alone, and a caller that wants the models back has to set it or call ReloadModels.
    m_bIndicatorDirty = true;
}

// Early returns come before any OpenGL state is touched. The attribute push, the matrix pushes and
// their pops must stay paired on every path added further down.
void CForceObject::Draw(SViewState* pView, bool bPicking)
{
    const bool bGeometry = GetForceType() == eForceGeometry;
    const bool bImage = RendersImage(pView);
    // Views that render an image let a Geometry force through, because its mesh can be part of the
    // picture. Passes other than 0 draw no forces.
    if (pView == nullptr || (bImage && !bGeometry) || pView->m_bLeaveOutSceneObjects ||
        pView->m_nObjectPass != 0)
        return;
    // While the application renders images (billboards, material images) or shows the beauty render,
    // only a mesh that is part of the model is drawn.
    const bool bBeauty =
        g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender());
    if (bBeauty && !(bGeometry && m_pIncludeInModelProperty->GetBool()))
        return;
    if (m_pTreeModel != nullptr && m_pTreeModel->m_sDegradation.m_bWhileNavigating && g_pSysApp != nullptr &&
        g_pSysApp->IsNavigating(0))
        return;
    if (IsHiddenOrIsolated())
        return;
    // Picking ends here, so no indicator, model or pivot is drawn, and DrawMeshOverlay in turn
    // draws nothing for types other than Geometry.
    if (bPicking)
    {
        DrawMeshOverlay(pView);
        return;
    }

    // Fixed-function lighting and materials have no effect while a shader program is bound.
    glUseProgram(0);
    // Runs before the display meshes are rebuilt and the mesh is drawn, so that those steps find
    // the asset and scene prepared.
    if (m_bGeometryDirty && bGeometry)
    {
        PrepareMeshAsset();
        PrepareGeometryScene();
    }
    // A selected force made of generators shows which they are: their geometry in the highlight colour.
    if (bGeometry && m_eSource == eForceSourceGenerators && IsSelected() && m_pTreeModel != nullptr)
    {
        std::vector<CGenerator*> vGenerators;
        ResolveGeneratorSet(vGenerators);
        if (!vGenerators.empty())
        {
            const float afHighlight[4] = {1.0f, 1.0f, 0.5f, 1.0f};
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            // Replaces the current matrix with the view's, so the generators are drawn without the
            // force's own placement. The pop brings it back.
            glLoadMatrixf(pView->m_afViewMatrix);
            m_pTreeModel->DrawGeneratorsInColor(pView, vGenerators, afHighlight);
            glPopMatrix();
            // The generator drawing may leave a program bound, and the fixed-function steps below
            // need none.
            glUseProgram(0);
        }
    }
    if (m_bReloadModels)
        ReloadModels();
    if (m_bRebuildDisplayMesh)
        BuildDisplayMeshes();

    // Saves the enables, polygon, line, point, lighting and colour state that the steps below
    // change. The matching pop is at the end of the method.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT |
                 GL_CURRENT_BIT);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Created once and kept between draws. ReleaseDrawing deletes it.
    if (m_pQuadric == nullptr)
        m_pQuadric = gluNewQuadric();

    // A size of 6 stands in when there is no application object to ask.
    const float fSceneScale =
        (g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f) * pView->m_f3dIconScale;
    const float s = ForceDrawScale(fSceneScale, static_cast<float>(m_pIndicatorScaleProperty->GetReal()));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (!bGeometry)
    {
        glScalef(s, s, s);
        // The box follows the drawn size: with s at 0.09, the half-size of 18 becomes 1.62.
        SetBoundingBox(EyeBounds(m_cIconBounds.vMin * s, m_cIconBounds.vMax * s));
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    // Turns the files' y axis up to the scene's z axis. Written after the scale, it acts on the
    // vertices first.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glDisable(GL_TEXTURE_2D);

    // The indicator in the force's colour, unlit.
    const bool bIncluded = IsIncludedInModel(false);
    // A Geometry force shows this icon just when its mesh is not included in the model and it is
    // not made of generators.
    if (!bImage && m_uiIndicatorList != 0 &&
        (!bGeometry || (!bIncluded && m_eSource != eForceSourceGenerators)))
    {
        glDisable(GL_LIGHTING);
        ApplyDrawColor(false);
        if (bGeometry)
        {
            // It keeps its screen size whatever the object's own scale.
            const EyeVec3 vScale = GetScale();
            // Divides by the object's scale to cancel it. The rotation above swaps y and z, so the
            // file's y is divided by the object's z: with s 0.09 and a z scale of 3 the factor is
            // 0.03. A zero scale would divide by zero, so s is used as it is.
            glScalef(vScale.x != 0.0f ? s / vScale.x : s, vScale.z != 0.0f ? s / vScale.z : s,
                     vScale.y != 0.0f ? s / vScale.y : s);
        }
        glCallList(m_uiIndicatorList);
    }
    glPopMatrix();

    if (!bGeometry && m_uiModelList != 0)
    {
        glPushMatrix();
        glScalef(s, s, s);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        glEnable(GL_LIGHTING);
        // Lights set by other drawing would add to the model's brightness. OpenGL has at least
        // eight, and they are switched off before light 1 is set up.
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        const float afWhite[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glLightfv(GL_LIGHT1, GL_DIFFUSE, afWhite);
        glLightfv(GL_LIGHT1, GL_AMBIENT, afWhite);
        glLightfv(GL_LIGHT1, GL_SPECULAR, afWhite);
        glEnable(GL_LIGHT1);
        // The scale above also changes the length of the normals. Without this the lighting would
        // be wrong for any s other than 1.
        glEnable(GL_NORMALIZE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // With colour material on, the current colour would override the ambient and diffuse
        // values that ApplyDrawColor sets next.
        glDisable(GL_COLOR_MATERIAL);
        ApplyDrawColor(true);
        glCallList(m_uiModelList);
        glPopMatrix();
    }
    else if (bGeometry && m_eSource == eForceSourceMeshAsset)
        DrawMeshAsset(pView);

    const int32_t nAttenuation = m_pAttenuationTypeProperty->GetInt();
    const int32_t nAlign = m_pAlignTypeProperty->GetInt();
    // Either falloff is enough to ask for the helpers. With both set to none there is nothing to
    // show, whatever the indicator setting.
    if (!bImage && (nAttenuation != eAttenuationNone || nAlign != eAttenuationNone))
    {
        switch (m_pIndicatorProperty->GetInt())
        {
        case eIndicatorSelected:
            if (IsSelected())
                DrawAttenuationIndicator(pView);
            break;
        case eIndicatorAlways:
            DrawAttenuationIndicator(pView);
            break;
        case eIndicatorNever:
            break;
        default:
            // An unknown setting is reported and draws no indicator, but the pivot below still
            // appears.
            EyePrintf(g_pSysApp, "<error>Unknown force indicator type [%d].\n",
                      m_pIndicatorProperty->GetInt());
            break;
        }
    }

    if (IsSelected())
    {
        // The pivot: the local origin in world space, drawn under the view's matrix.
        EyeVec3 vPivot = GetLocalMatrix().TransformPoint(EyeVec3());
        // The point is put on the plane z = 0, straight below or above the force, and not at its
        // real height.
        vPivot.z = 0.0f;
        glPushMatrix();
        glLoadMatrixf(pView->m_afViewMatrix);
        glDisable(GL_LIGHTING);
        glPointSize(3.0f);
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(vPivot.x, vPivot.y, vPivot.z);
        glEnd();
        glPopMatrix();
    }
    glPopAttrib();
    glUseProgram(0);
}

void CForceObject::DrawAttenuationIndicator(SViewState* pView)
{
    // Needed although Draw tests the same state: a mesh included in the model is still drawn in
    // the beauty render, and its helper lines must not be.
    if (g_pSysApp != nullptr && g_pSysApp->IsBeautyRender())
        return;
    if (GetForceType() != eForceGeometry)
    {
        DrawAttenuationRings(pView);
        return;
    }
    // The lines are compiled once and replayed until the flag is set again. The same list id is
    // reused, and compiling replaces its old content.
    if (m_bIndicatorDirty)
    {
        if (m_uiIndicatorLinesList == 0)
            m_uiIndicatorLinesList = glGenLists(1);
        // Compiles without drawing. The call below draws it, in this frame as in later ones.
        glNewList(m_uiIndicatorLinesList, GL_COMPILE);
        BuildIndicatorLines();
        glEndList();
        m_bIndicatorDirty = false;
    }
    if (m_uiIndicatorLinesList != 0)
        glCallList(m_uiIndicatorLinesList);
}

void CForceObject::DrawAttenuationRings(SViewState* pView)
{
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.5f);
    // The rings face the camera: they lie in the plane of the view's own right and up axes, about the
    // force's origin in world space.
    glPushMatrix();
    glLoadMatrixf(pView->m_afViewMatrix);
    const EyeVec3 vCentre = GetLocalMatrix().TransformPoint(EyeVec3());
    const EyeVec3 vX(pView->m_afRight[0], pView->m_afRight[1], pView->m_afRight[2]);
    const EyeVec3 vY(pView->m_afUp[0], pView->m_afUp[1], pView->m_afUp[2]);
    const int32_t nAttenuation = m_pAttenuationTypeProperty->GetInt();
    if (nAttenuation != eAttenuationNone)
    {
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        // The outer ring marks where the falloff ends. Hard attenuation has this ring alone, and
        // the other kinds add one where the falloff starts. Start 2 and end 5 give rings of 40 and
        // 100 segments.
        DrawRing(vCentre, vX, vY, m_fFalloffEnd);
        if (nAttenuation != eAttenuationHard)
            DrawRing(vCentre, vX, vY, m_fFalloffStart);
    }
    const int32_t nAlign = m_pAlignTypeProperty->GetInt();
    if (nAlign != eAttenuationNone)
    {
        // Orange sets the alignment rings apart from the white attenuation rings, since both pairs
        // share one centre.
        glColor4f(1.0f, 0.5f, 0.0f, 0.5f);
        DrawRing(vCentre, vX, vY, m_fAlignFalloffEnd);
        if (nAlign != eAttenuationHard)
            DrawRing(vCentre, vX, vY, m_fAlignFalloffStart);
    }
    glPopMatrix();
    glPopAttrib();
}

// Runs between glNewList and glEndList, so its state changes and their restore are recorded in the
// list and repeated on each replay.
void CForceObject::BuildIndicatorLines()
{
    std::vector<EyeVec3> vTriangles;
    CollectIndicatorTriangles(vTriangles);
    const int32_t nAttenuation = m_pAttenuationTypeProperty->GetInt();
    const int32_t nAlign = m_pAlignTypeProperty->GetInt();
    // The lines fade out along their alpha.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_LINES);
    // Three points make a triangle, and an incomplete remainder is ignored: 7 points give two
    // triangles.
    for (size_t t = 0; t + 2 < vTriangles.size(); t += 3)
    {
        const EyeVec3& A = vTriangles[t];
        const EyeVec3& B = vTriangles[t + 1];
        const EyeVec3& C = vTriangles[t + 2];
        // The side the lines point to follows from the order of the corners. The length is 1, so
        // the falloff values below act as distances.
        const EyeVec3 m = (B - A).Cross(C - A).Normalized();
        // Draws two segments: solid from the surface to the start distance, then fading to
        // transparent at the end distance. The middle point is sent twice because GL_LINES takes
        // its vertices in pairs.
        auto Line = [&](const EyeVec3& p, float fStart, float fEnd, float r, float g, float b)
        {
            const EyeVec3 q = p + m * fStart;
            const EyeVec3 e = p + m * fEnd;
            glColor4f(r, g, b, 1.0f);
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(q.x, q.y, q.z);
            glVertex3f(q.x, q.y, q.z);
            glColor4f(r, g, b, 0.0f);
            glVertex3f(e.x, e.y, e.z);
        };
        // Starts at the centre of the triangle.
        if (nAttenuation != eAttenuationNone)
            Line((A + B + C) * (1.0f / 3.0f), m_fFalloffStart, m_fFalloffEnd, 1.0f, 1.0f, 1.0f);
        // The weights add up to 1, so the start lies on the triangle, but shifted towards C. This
        // keeps the orange line beside the white one when both are drawn.
        if (nAlign != eAttenuationNone)
            Line(A * 0.3f + B * 0.3f + C * 0.4f, m_fAlignFalloffStart, m_fAlignFalloffEnd, 1.0f, 0.5f, 0.0f);
    }
    glEnd();
    glPopAttrib();
}

void CForceObject::DrawMeshOverlay(SViewState* pView)
{
    const bool bGeometry = GetForceType() == eForceGeometry;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()) &&
        !(bGeometry && m_pIncludeInModelProperty->GetBool()))
        return;
    // Generator sources are drawn by the tree itself, and an included mesh is part of the model,
    // so neither gets an overlay.
    if (IsHiddenOrIsolated() || !bGeometry || m_eSource == eForceSourceGenerators || IsIncludedInModel(true))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // The overlay is blended, so it leaves the depth buffer alone and does not hide what is drawn
    // after it. The attribute pop restores the mask.
    glDepthMask(GL_FALSE);
    glPushMatrix();
    // The display mesh is in the force's own frame (as the export takes it): under the view, the
    // force's matrix.
    glLoadMatrixf(pView->m_afViewMatrix);
    EyeMatrix4 mForce;
    // Multiplied onto the view matrix from the right, so a vertex goes through the force's matrix
    // first and the view's second.
    GetMatrix(mForce);
    glMultMatrixf(mForce.Data());
    DrawMeshFlat(pView);
    glPopMatrix();
    glPopAttrib();
}
