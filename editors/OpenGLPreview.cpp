// The asset preview: fixed-function drawing of materials, meshes, grey images and texture maps in a
// small GL widget, with orbit, turn, zoom and pan by mouse; and the push button that wears one.
#include "platform/QtOpenGL.h"

#include "editors/OpenGLPreview.h"

#include "editors/PropertyRow.h"
#include "export/ExportManager.h"
#include "eye/ConstantBuffer.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeMath.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

// Shared by every preview of the process. DrawMesh reads it outside the compiled display list, so
// a change needs a repaint but no rebuild of the mesh.
bool COpenGLPreview::s_bShowAlignmentHelp = false;

namespace
{
// The square from (-1, -1) to (1, 1) with the whole texture on it.
void DrawUnitQuad()
{
    // The corners run from -1 to 1 and know nothing of the image's shape. DrawImage and DrawMap
    // set an orthographic box and a zoom first, and these give the picture its proportions.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// Default behind s_pfnStartGL; the result is GLEW's own code, where GLEW_OK means success.
unsigned StartGlew()
{
    // Must be set before glewInit, which reads it while it looks up the entry points.
    glewExperimental = GL_TRUE;
    return glewInit();
}

// The active display system as a tree window. The result is null without an application or when
// another kind of display is active, so callers test it: DrawMaterial and DrawMap then draw no
// asset, and BuildMeshList falls back to triangles.
CTreeWindow* CurrentTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

float LineWidth()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

// The vertex of a mesh level at the barycentric weights of the triangle at index offset k.
EyeVec3 Barycentric(const SMeshData& rLevel, uint32_t k, const float w[3])
{
    EyeVec3 p(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Both the index offset and the vertex number come from asset data, so each is checked
        // before use. A bad one ends the sum early and returns what was added so far, which is the
        // origin when the first corner is already out of range. With weights 0.5, 0.5, 0 and valid
        // corners the result is the middle of the first edge.
        if (k + uint32_t(i) >= rLevel.m_vIndices.size())
            return p;
        const uint32_t v = rLevel.m_vIndices[k + uint32_t(i)];
        if (v >= rLevel.m_vVertices.size())
            return p;
        p = p + rLevel.m_vVertices[v].m_vPosition * w[i];
    }
    return p;
}

// Registers of the texture-preview program (float indices into the constant block): switches
// (normal map, alpha part, variations off), tint (w: one over the normal strength), variation, and
// the adjustment blocks of the shown map, the normal map and the custom map.
constexpr int c_nPreviewSwitches = 4 * 150;
constexpr int c_nPreviewTint = 4 * 151;
constexpr int c_nPreviewVariation = 4 * 152;
// Three blocks of 16 floats start here, at float 4 * 154 = 616, and end at float 663.
// BindMapPreviewProgram presets all three and then lets the shown map write from the first one.
constexpr int c_nPreviewAdjustments = 4 * 154;

// The material preview's sample meshes: the sphere, the card and the base.
const char* const c_aszSampleMeshes[3] = {"material_tex.skd", "material_notex.skd", "material_base.skd"};

// The path is relative to the executable, so it does not depend on the working directory. The
// trailing slash is needed because the mesh file names are appended directly.
std::string DefaultSampleFolder()
{
    return (QCoreApplication::applicationDirPath() + "/../app_data/Asset Bars/").toStdString();
}
} // namespace

// Asks the main window for a cursor by the name of the getter, which keeps this code free of the
// window's class. The getter has to be invokable through Qt's meta-object system and return a
// QCursor pointer. If there is no main window, no such method, or a null result, the standard
// cursor shape is used.
QCursor MainWindowCursor(const char* szGetter, Qt::CursorShape eFallback)
{
    QCursor* pCursor = nullptr;
    // The direct connection makes the call synchronous, which is what allows a return value to be
    // collected.
    if (QObject* pMain = GetMainWindow())
        QMetaObject::invokeMethod(pMain, szGetter, Qt::DirectConnection, Q_RETURN_ARG(QCursor*, pCursor));
    return pCursor != nullptr ? *pCursor : QCursor(eFallback);
}

// Shared by every preview of the process and loaded at the first material paint. The batches live
// as long as the process: their buffers belong to the shared GL context, which is gone by the time
// static objects are destroyed.
struct COpenGLPreview::SSampleMeshes
{
    CGpuBatch* m_apBatches[3] = {new CGpuBatch(1024, 1024), new CGpuBatch(1024, 1024),
                                 new CGpuBatch(1024, 1024)};
    std::string m_strFolder = DefaultSampleFolder();
    // Set at the first attempt to load, whether or not the files were found; SetSampleMeshFolder
    // clears it to ask for another attempt.
    bool m_bLoaded = false;
};

// Created on first use and deliberately not deleted, so no destructor runs at process exit, when
// the GL context can no longer release the buffers.
COpenGLPreview::SSampleMeshes& COpenGLPreview::Samples()
{
    static SSampleMeshes* s_pSamples = new SSampleMeshes;
    return *s_pSamples;
}

// A replaceable hook for starting the GL entry points. initializeGL calls it, and a null pointer
// counts as success, so any replacement must be set before the widget is first shown.
unsigned (*COpenGLPreview::s_pfnStartGL)() = &StartGlew;

COpenGLPreview::COpenGLPreview(QWidget* pParent) : QOpenGLWidget(pParent)
{
    // The drawing relies on display lists, glBegin and the matrix stacks, which a core profile
    // context does not offer. The format has to be set before the widget creates its context.
    setFormat(CompatibilitySurfaceFormat());
    QSizePolicy cPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    cPolicy.setHeightForWidth(false);
    setSizePolicy(cPolicy);
}

// Cleanup needs the widget's context to be current. If GL never started there is nothing to
// delete. The framebuffer, help texture and text object are reset by hand here, because the
// automatic destruction of members would happen after doneCurrent. m_pAsset is not deleted; it
// belongs to the caller.
COpenGLPreview::~COpenGLPreview()
{
    // The GL objects go with the widget's own context.
    if (m_bGLReady && context() != nullptr)
    {
        makeCurrent();
        if (m_uiGLObject != 0 && m_bHasList)
            glDeleteLists(m_uiGLObject, 1);
        else if (m_uiGLObject != 0)
            glDeleteTextures(1, &m_uiGLObject);
        m_pThumbnailFbo.reset();
        m_pAlignmentHelpTexture.reset();
        m_pText.reset();
        doneCurrent();
    }
}

// Drops the cached display list or texture. m_bHasList decides which delete call fits the id,
// since both kinds share m_uiGLObject, so it may be cleared only after the deletion. The function
// makes the context current itself and can be called outside painting. Marking the widget dirty
// makes the next paint build a new object.
void COpenGLPreview::ReleaseGLObject()
{
    if (m_uiGLObject != 0 && m_bGLReady && context() != nullptr)
    {
        makeCurrent();
        if (m_bHasList)
            glDeleteLists(m_uiGLObject, 1);
        else
            glDeleteTextures(1, &m_uiGLObject);
        doneCurrent();
    }
    m_uiGLObject = 0;
    m_bHasList = false;
    m_bDirty = true;
}

// Call this before m_pAsset is replaced, as the setters do: m_eKind decides what type the untyped
// asset pointer is cast to, so the two must change together within one call.
void COpenGLPreview::SetKind(int eKind)
{
    // The cached object is a display list for meshes and a texture for images: a change of kind
    // lets it go.
    if (eKind != m_eKind)
        ReleaseGLObject();
    m_eKind = eKind;
}

// The meaning of m_afView depends on the kind. For images and maps the first three values are
// zoom, horizontal pan and vertical pan, so the identity matrix gives zoom 1 and pan 0, 0. For
// meshes all nine form a rotation. For materials the first two are orbit angles, which
// DefaultMaterialView overwrites.
void COpenGLPreview::SetIdentityView()
{
    static const float c_afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(c_afIdentity, c_afIdentity + 9, m_afView);
}

// Orbit angles in radians: the turn around the vertical axis and the angle from it. In
// DrawMaterial's formula these give an eye at about (0, 2.72, 0.47), looking at (0, 0, 0.9), so
// slightly upwards.
void COpenGLPreview::DefaultMaterialView()
{
    m_afView[0] = -1.5707964f;
    m_afView[1] = -1.7278761f;
}

// Stores the whole 3 by 3 rotation. The two turns do not commute, so swapping them would change
// the starting view.
void COpenGLPreview::DefaultMeshView()
{
    EyeMatrix3 M;
    M.RotateZ(30.0f);
    M.RotateX(-30.0f);
    std::copy(M.Data(), M.Data() + 9, m_afView);
}

// The pointer is kept without taking ownership and must stay valid while it is shown; null is
// allowed and leaves the checkerboard empty. No dirty mark is needed, because a material is drawn
// from the shared sample meshes and not from the cached GL object.
void COpenGLPreview::SetMaterial(CAssets::SMaterial* pMaterial)
{
    SetKind(eKindMaterial);
    m_pAsset = pMaterial;
    DefaultMaterialView();
    QSizePolicy cPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Materials ask for a height that follows the width. heightForWidth finds no image size for
    // this kind and answers with the width itself, which makes the preview square.
    cPolicy.setHeightForWidth(true);
    setSizePolicy(cPolicy);
    updateGeometry();
    update();
}

// Marks the list dirty even when the pointer is unchanged, because the levels behind it may differ
// and the vertex colours are compiled into the list. The view goes back to the default; the level
// chosen through SetLod is kept.
void COpenGLPreview::SetMesh(CAssets::SMesh* pMesh, bool bShowColors)
{
    SetKind(eKindMesh);
    m_pAsset = pMesh;
    m_bDirty = true;
    DefaultMeshView();
    m_bVertexColors = bShowColors;
    updateGeometry();
    update();
}

// Any number is accepted here. BuildMeshList checks it against the mesh's levels and builds
// nothing when it is out of range. The view is left alone, so the user can compare levels from the
// same angle.
void COpenGLPreview::SetLod(int nLod)
{
    if (nLod != m_nLod)
        m_bDirty = true;
    m_nLod = nLod;
    update();
}

// Shared by displacements and masks. The dirty mark forces DrawImage to upload the pixels again
// even if the same asset is set twice, since the image behind the pointer may have changed.
void COpenGLPreview::SetImageAsset(int eKind, void* pAsset)
{
    SetKind(eKind);
    m_pAsset = pAsset;
    m_bDirty = true;
    SetIdentityView();
    updateGeometry();
    update();
}

void COpenGLPreview::SetDisplacement(CAssets::SRoughness* pDisplacement)
{
    SetImageAsset(eKindDisplacement, pDisplacement);
}

void COpenGLPreview::SetMask(CAssets::SMask* pMask)
{
    SetImageAsset(eKindMask, pMask);
}

namespace
{
// The preview's map order (Height before Custom, AO last) against the library's slots.
const int c_anSlots[12] = {CAssets::eMapColor,           CAssets::eMapOpacity,          CAssets::eMapNormal,
                           CAssets::eMapGloss,           CAssets::eMapSpecular,         CAssets::eMapMetallic,
                           CAssets::eMapSubsurfaceColor, CAssets::eMapSubsurfaceAmount, CAssets::eMapHeight,
                           CAssets::eMapCustom,          CAssets::eMapCustom2,          CAssets::eMapAO};
} // namespace

// Reverse lookup in c_anSlots. A slot that is not in the table gives 0, the position of the colour
// map, so the result is a usable index for SetMap in every case.
int COpenGLPreview::MapIndexOfSlot(int nSlot)
{
    for (int i = 0; i < 12; ++i)
        if (c_anSlots[i] == nSlot)
            return i;
    return 0;
}

// nMapIndex counts in the preview's own order, not in library slots; MapIndexOfSlot converts. An
// index outside 0 to 11 is accepted and shown as the colour map by DrawMap. The textures belong to
// the material, so nothing cached here has to be marked dirty.
void COpenGLPreview::SetMap(CAssets::SMaterial* pMaterial, int nMapIndex, bool bTint)
{
    SetKind(eKindMap);
    m_pAsset = pMaterial;
    m_nMapIndex = nMapIndex;
    m_bTint = bTint;
    SetIdentityView();
    QSizePolicy cPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    cPolicy.setHeightForWidth(false);
    setSizePolicy(cPolicy);
    updateGeometry();
    update();
}

// Has an effect for maps alone, so SetMap has to come first, as in COpenGLPushButton::ShowMap.
// From then on DrawMap computes the zoom at each paint.
void COpenGLPreview::EnableAutoFit()
{
    if (m_eKind == eKindMap)
        m_bAutoFit = true;
}

// For callers that changed the data behind the current asset pointer: a plain update would redraw
// the cached list or texture.
void COpenGLPreview::Refresh()
{
    m_bDirty = true;
    update();
}

// A hidden widget or one without an asset answers with the width, a square.
int COpenGLPreview::heightForWidth(int w) const
{
    if (isHidden() || m_pAsset == nullptr)
        return w;
    int nWidth = 0, nHeight = 0;
    if (m_eKind == eKindDisplacement)
    {
        // The displacement's shape counts whether or not its image is loaded.
        const auto* p = static_cast<const CAssets::SRoughness*>(m_pAsset);
        nWidth = p->m_nImageWidth, nHeight = p->m_nImageHeight;
    }
    else if (m_eKind == eKindMask)
    {
        const auto* p = static_cast<const CAssets::SMask*>(m_pAsset);
        // A mask's size counts for one mask type and only with loaded pixels; otherwise the sizes
        // stay 0 and the square below applies.
        if (p->m_eType == 2 && p->m_pfImage != nullptr)
            nWidth = p->m_nImageWidth, nHeight = p->m_nImageHeight;
    }
    if (nWidth <= 0 || nHeight <= 0)
        return w;
    const float r = float(nHeight) / float(nWidth);
    // Tall images get extra height, wide ones do not lose any. At width 100 an image of 200 by 400
    // asks for 200, while one of 400 by 200 asks for 100 and is fitted inside the square when
    // drawn. The 0.5 rounds to the nearest pixel.
    return int(float(w) * std::max(r, 1.0f) + 0.5f);
}

// ---------------------------------------------------------------------------------------------
// GL set-up

void COpenGLPreview::initializeGL()
{
    // Without the GL entry points nothing below may run: the widget then shows nothing at all.
    const unsigned uiResult = s_pfnStartGL != nullptr ? s_pfnStartGL() : GLEW_OK;
    if (uiResult != GLEW_OK)
    {
        const GLubyte* pText = glewGetErrorString(GLenum(uiResult));
        // The error text may be null when the start hook returns a code GLEW does not know, and a
        // null must not reach the %s.
        EyePrintf(g_pSysApp, "<error> GLEW initialization failed: %s\n",
                  pText != nullptr ? reinterpret_cast<const char*>(pText) : "");
        m_bGLReady = false;
        return;
    }
    // glewInit can leave an error flag behind even when it succeeds; reading it once keeps it from
    // being blamed on a later call.
    glGetError();
    m_bGLReady = true;
    // These objects are created here and not in the constructor because they hold GL resources and
    // need the widget's context.
    m_pAlignmentHelpTexture = std::make_unique<EyeTexture>();
    m_pText = std::make_unique<EyeTextureText>();
    if (!m_pAlignmentHelpTexture->IsLoaded())
        m_pAlignmentHelpTexture->Load(
            (QCoreApplication::applicationDirPath() + "/../app_data/Asset Bars/mesh_visual_aids.tga").toStdString(),
            false);
}

// Drawing takes its size from these two fields and not from width() and height(), which lets
// GrabThumbnail substitute its own size for one paint.
void COpenGLPreview::resizeGL(int w, int h)
{
    m_nWidth = w;
    m_nHeight = h;
}

// The largest centred square, so that projections with aspect 1 are not distorted. A widget of 300
// by 200 gets a viewport of 200 by 200 starting at x = 50, y = 0.
void COpenGLPreview::SquareViewport()
{
    const int s = std::min(m_nWidth, m_nHeight);
    glViewport((m_nWidth - s) / 2, (m_nHeight - s) / 2, s, s);
}

// Draws in the range -1 to 1, so the projection has to be the identity when it is called; paintGL
// leaves it so before it dispatches. The triangles do not share one winding and would partly
// vanish with face culling on, which DisableShading has switched off.
void COpenGLPreview::DrawErrorMark()
{
    static const float c_afTriangles[7][6] = {
        {-1, 1, -0.3f, 1, -0.3f, 0},  {-1, -1, -0.3f, -1, -0.3f, 0}, {1, 1, 0.3f, 1, 0.3f, 0},
        {1, -1, 0.3f, -1, 0.3f, 0},   {0.3f, 1, 0.3f, -1, -0.3f, 0}, {-0.3f, 1, -0.3f, 0, 0, 0.5f},
        {-0.3f, -1, -0.3f, 0, 0, -0.5f}};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(0.4f, 0.6f, 1.0f);
    glColor4f(0.8f, 0.2f, 0.2f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const auto& t : c_afTriangles)
        for (int i = 0; i < 3; ++i)
            glVertex2f(t[2 * i], t[2 * i + 1]);
    glEnd();
    glPopMatrix();
}

// Runs in two stages: a checkerboard in pixel coordinates, then the asset chosen by m_eKind, which
// sets its own projection and viewport. GrabThumbnail also calls this directly with its
// framebuffer bound, so the code must not assume that Qt prepared the target.
void COpenGLPreview::paintGL()
{
    if (!m_bGLReady)
        return;
    // Saves the enable switches and the lighting state. The compiled mesh list and the draw
    // methods switch lighting, depth test, blending and colour material without undoing each one,
    // and the pop at the end restores them.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    DisableShading();

    const bool bLightBackground = m_eKind == eKindDisplacement && m_pAsset != nullptr;
    const float fClear = bLightBackground ? 0.92f : 0.45f;
    const float fChecker = bLightBackground ? 0.82f : 0.55f;
    glClearColor(fClear, fClear, fClear, 1.0f);
    glViewport(0, 0, m_nWidth, m_nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel here, shifted by one, so the checker cells can be given as whole
    // numbers.
    glOrtho(-1.0, double(m_nWidth - 1), -1.0, double(m_nHeight - 1), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Cells are 7 pixels wide. A width of 70 gives 10 columns; the cells whose column and row add
    // up to an odd number get the second grey, the others keep the clear colour.
    const int nColumns = int(float(m_nWidth) / 7.0f + 0.5f), nRows = int(float(m_nHeight) / 7.0f + 0.5f);
    glColor4f(fChecker, fChecker, fChecker, 1.0f);
    glBegin(GL_QUADS);
    for (int j = 0; j < nRows; ++j)
        for (int i = 0; i < nColumns; ++i)
            if ((i + j) % 2 == 1)
            {
                glVertex2i(7 * i, 7 * j);
                glVertex2i(7 * i + 7, 7 * j);
                glVertex2i(7 * i + 7, 7 * j + 7);
                glVertex2i(7 * i, 7 * j + 7);
            }
    glEnd();
    // Both matrices go back to the identity because DrawErrorMark can be the first thing drawn and
    // sets no projection of its own.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // While the export progress is visible no asset is drawn, just the checkerboard, so no meshes
    // or textures are built or updated from here during that time.
    if (!CExportManager::Instance()->IsProgressVisible())
    {
        switch (m_eKind)
        {
        case eKindMaterial:
            DrawMaterial();
            break;
        case eKindMesh:
            DrawMesh();
            break;
        case eKindDisplacement:
            if (m_pAsset != nullptr)
            {
                const auto* p = static_cast<const CAssets::SRoughness*>(m_pAsset);
                DrawImage(p->m_pfImage, p->m_nImageWidth, p->m_nImageHeight, p->m_strFilename);
            }
            break;
        case eKindMask:
            if (m_pAsset != nullptr)
            {
                const auto* p = static_cast<const CAssets::SMask*>(m_pAsset);
                DrawImage(p->m_pfImage, p->m_nImageWidth, p->m_nImageHeight, p->m_strFilename);
            }
            break;
        case eKindMap:
            DrawMap();
            break;
        default:
            break;
        }
    }
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------
// Material

void COpenGLPreview::DrawMaterial()
{
    SquareViewport();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.001, 10.0);
    const float a = m_afView[0], p = m_afView[1];
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(2.75 * std::cos(a) * std::sin(p), 2.75 * std::sin(a) * std::sin(p), 2.75 * std::cos(p) + 0.9, 0.0,
              0.0, 0.9, 0.0, 0.0, 1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    auto* pMaterial = static_cast<CAssets::SMaterial*>(m_pAsset);
    CTreeWindow* pWindow = CurrentTreeWindow();
    if (pMaterial != nullptr && pWindow != nullptr)
    {
        SSampleMeshes& rSamples = Samples();
        if (!rSamples.m_bLoaded)
        {
            // Set before the loop so that missing files are tried once and not again at every
            // repaint. The batches that failed stay empty and are skipped below.
            rSamples.m_bLoaded = true;
            for (int i = 0; i < 3; ++i)
                if (LoadSampleMesh(rSamples.m_strFolder + c_aszSampleMeshes[i], *rSamples.m_apBatches[i]))
                    rSamples.m_apBatches[i]->UploadIfEnabled();
        }
        // The same eye as in gluLookAt above, handed to the shader constants. A change to the
        // orbit formula has to be made in both places, or the shading would no longer match the
        // view.
        const float afEye[3] = {2.75f * std::cos(a) * std::sin(p), 2.75f * std::sin(a) * std::sin(p),
                                2.75f * std::cos(p) + 0.9f};
        // The sphere with the material as it is, the card with its colour map replaced and the tiling
        // stretched, the base with the library's plain textures.
        const bool abSingleMap[3] = {false, true, false}, abPlain[3] = {false, false, true};
        for (int i = 0; i < 3; ++i)
        {
            CGpuBatch& rBatch = *rSamples.m_apBatches[i];
            if (rBatch.IsEmpty())
                continue;
            // The constants differ per mesh, so they are set before each draw and not once for the
            // loop.
            pWindow->m_cTreeModel.SetMaterialPreviewConstants(pMaterial->m_nID, abSingleMap[i], abPlain[i],
                                                              afEye);
            rBatch.BindVertexAttributes();
            rBatch.BindIndexBuffer();
            rBatch.Draw();
            rBatch.UnbindIndexBuffer();
            rBatch.EndDraw();
        }
        // The fixed-function drawing elsewhere in the widget needs the program gone and texture
        // unit 0 active, since the material may have left another unit selected.
        UnbindShaderProgram();
        glActiveTexture(GL_TEXTURE0);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The batch is cleared first, so after any failure it is empty and not holding an earlier mesh. A
// file that reads well but yields no geometry also counts as a failure. Uploading to the GPU is
// left to the caller.
bool COpenGLPreview::LoadSampleMesh(const std::string& strFile, CGpuBatch& rBatch)
{
    rBatch.Clear();
    if (!QFileInfo::exists(QString::fromStdString(strFile)))
        return false;
    CSkin cSkin;
    if (!cSkin.ReadBinaryFile(strFile))
        return false;
    rBatch.AppendSkin(&cSkin, 0, false);
    return !rBatch.IsEmpty();
}

// An empty folder name selects the default one, and a missing trailing slash is added because file
// names are appended directly. Nothing is read here: the batches are emptied and the next material
// paint loads them, when a GL context is current.
void COpenGLPreview::SetSampleMeshFolder(const QString& strFolder)
{
    SSampleMeshes& rSamples = Samples();
    rSamples.m_strFolder = strFolder.isEmpty()
                               ? DefaultSampleFolder()
                               : (strFolder.endsWith('/') ? strFolder : strFolder + '/').toStdString();
    rSamples.m_bLoaded = false;
    for (CGpuBatch* pBatch : rSamples.m_apBatches)
        pBatch->Clear();
}

// Gives 0 for a number outside 0 to 2 and for a mesh that is not loaded yet; asking does not
// trigger the loading.
int COpenGLPreview::SampleMeshVertexCount(int nMesh)
{
    return nMesh >= 0 && nMesh < 3 ? int(Samples().m_apBatches[nMesh]->GetVertexCount()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Mesh

void COpenGLPreview::BuildMeshList()
{
    if (m_bHasList && m_uiGLObject != 0)
        glDeleteLists(m_uiGLObject, 1);
    m_uiGLObject = 0;
    m_bHasList = false;
    // Cleared before the tests below, so a level that cannot be built is not tried again at each
    // paint. m_bHasList stays false in that case and tells DrawMesh that there is nothing to
    // replay.
    m_bDirty = false;
    const auto* pMesh = static_cast<const CAssets::SMesh*>(m_pAsset);
    if (pMesh == nullptr || m_nLod < 0 || m_nLod >= int(pMesh->m_vLods.size()) ||
        pMesh->m_vLods[size_t(m_nLod)].m_vIndices.empty())
        return;
    ++m_nMeshBuilds;
    const SMeshData& rLevel = pMesh->m_vLods[size_t(m_nLod)];
    m_uiGLObject = glGenLists(1);
    m_bHasList = true;
    glNewList(m_uiGLObject, GL_COMPILE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    const float afWhite[4] = {1, 1, 1, 1}, afAmbient[4] = {0.25f, 0.25f, 0.25f, 1}, afNone[4] = {0, 0, 0, 0};
    const float afBlack[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, afWhite);
    glLightfv(GL_LIGHT0, GL_AMBIENT, afAmbient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    if (m_bVertexColors)
    {
        // The colour-material mode is chosen before it is enabled; in the other order the current
        // colour would briefly be written to the default parameters.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }

    // Framing from level 0 when it has vertices, so that switching levels keeps the frame.
    const SMeshData& rFrame = !pMesh->m_vLods.empty() && !pMesh->m_vLods[0].m_vVertices.empty()
                                  ? pMesh->m_vLods[0]
                                  : rLevel;
    // Starting from inverted limits makes the first vertex set both ends. With no vertices they
    // stay inverted, and bValid turns false.
    float afMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, afMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const SMeshVertex& v : rFrame.m_vVertices)
        for (int i = 0; i < 3; ++i)
        {
            afMin[i] = std::min(afMin[i], v.m_vPosition[i]);
            afMax[i] = std::max(afMax[i], v.m_vPosition[i]);
        }
    bool bValid = true;
    for (int i = 0; i < 3; ++i)
        bValid = bValid && afMin[i] != FLT_MAX && afMax[i] != -FLT_MAX && afMin[i] <= afMax[i];
    EyeVec3 c(0.0f, 0.0f, 0.0f);
    m_fMeshExtent = 0.0f;
    if (bValid)
    {
        c = EyeVec3(0.5f * (afMin[0] + afMax[0]), 0.5f * (afMin[1] + afMax[1]), 0.5f * (afMin[2] + afMax[2]));
        m_fMeshExtent = std::max({afMax[0] - afMin[0], afMax[1] - afMin[1], afMax[2] - afMin[2]});
    }
    // d is the largest squared distance from the box centre, so dividing by its root puts every
    // framing vertex within radius 1. For a box of 4 by 2 by 2 with a vertex in a corner, d is 4 +
    // 1 + 1 = 6 and the scale is about 0.41. A zero distance gives scale 0 instead of a division
    // by zero.
    float d = 0.0f;
    for (const SMeshVertex& v : rFrame.m_vVertices)
    {
        const EyeVec3 e = v.m_vPosition - c;
        d = std::max(d, e.x * e.x + e.y * e.y + e.z * e.z);
    }
    const float k = d > 0.0f ? 1.0f / std::sqrt(d) : 0.0f;
    // The calls apply to vertices in reverse: first the centre moves to the origin, then the scale
    // is applied. m_vOrigin is the model's own origin after the same two steps, kept so that
    // DrawMesh can place the axes outside this matrix.
    glPushMatrix();
    glScalef(k, k, k);
    glTranslatef(-c.x, -c.y, -c.z);
    for (int i = 0; i < 3; ++i)
        m_vOrigin[i] = -k * c[i];

    if (m_bVertexColors)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
    // Pushes the filled faces slightly back in depth, so the wireframe drawn over the same
    // positions is not broken up by them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.5f, 1.0f);
    CTreeWindow* pWindow = CurrentTreeWindow();
    // The choice between quads and triangles is compiled in and is taken from the tree model at
    // the time of the build. The quad indices are a separate array and may be empty even though
    // the triangle array is not; the list then holds no faces but can still hold anchors and
    // references.
    const bool bQuads = pWindow != nullptr && pWindow->m_cTreeModel.UseQuadsForMeshes();
    const std::vector<uint32_t>& vFaces = bQuads ? rLevel.m_vQuadIndices : rLevel.m_vIndices;
    const auto Faces = [&](bool bFull)
    {
        glBegin(bQuads ? GL_QUADS : GL_TRIANGLES);
        const size_t uiCorners = bQuads ? 4 : 3;
        for (size_t i = 0; i + uiCorners <= vFaces.size(); ++i)
        {
            const uint32_t n = vFaces[i];
            if (n >= rLevel.m_vVertices.size())
                continue;
            const SMeshVertex& v = rLevel.m_vVertices[n];
            if (bFull)
            {
                if (m_bVertexColors)
                    glColor3f(v.m_vColor.x, v.m_vColor.y, v.m_vColor.z);
                glNormal3f(v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z);
            }
            glVertex3f(v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z);
        }
        glEnd();
    };
    if (!vFaces.empty())
    {
        Faces(true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (m_bScribed)
        {
            glDisable(GL_LIGHTING);
            // The lines lie at the same positions as the faces, so equal depth has to pass as
            // well.
            glDepthFunc(GL_LEQUAL);
            glColor4f(0, 0, 0, 1);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glEnable(GL_LINE_SMOOTH);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
            glEnable(GL_BLEND);
            // Alpha is added and not blended, so smoothed line edges cannot lower the alpha of the
            // framebuffer. Otherwise the widget could turn partly transparent when Qt composes it
            // with the window.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
            Faces(false);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);

    // Anchors and leaf references: dim through the mesh, bright where they are in front.
    const auto TwoPasses = [&](const std::function<void()>& fnDraw)
    {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glColor4f(0, 1, 0, 0.35f);
        fnDraw();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glColor4f(0, 1, 0, 1);
        fnDraw();
    };
    if (!rLevel.m_vAnchors.empty())
        TwoPasses(
            [&]
            {
                glBegin(GL_POINTS);
                for (const TMeshAnchorRecord& a : rLevel.m_vAnchors)
                {
                    int32_t nOffset = 0;
                    float w[3];
                    // The record is raw storage: an index offset at the start and three weights
                    // from position 8. Copying avoids reading through a pointer of another type or
                    // a misaligned one.
                    std::memcpy(&nOffset, a.data(), 4);
                    std::memcpy(w, a.data() + 8, 12);
                    // A negative offset marks a record without a usable triangle. It must be
                    // dropped before the cast to unsigned, which would turn it into a huge index.
                    if (nOffset < 0)
                        continue;
                    const EyeVec3 p = Barycentric(rLevel, uint32_t(nOffset), w);
                    glVertex3f(p.x, p.y, p.z);
                }
                glEnd();
            });
    if (!rLevel.m_vLeafReferences.empty())
    {
        // The axes are 5 percent of the mesh's largest side, in model units: 0.5 for a mesh 10
        // units long. They are drawn under the framing scale and so keep the same proportion to
        // the mesh. Each row of the rotation is one axis, in red, green and blue.
        const float L = 0.05f * m_fMeshExtent;
        glPointSize(12.0f);
        glLineWidth(2.0f);
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            if (nPass == 0)
            {
                glDisable(GL_DEPTH_TEST);
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
            }
            else
            {
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
            }
            for (const SMeshLeafReference& r : rLevel.m_vLeafReferences)
            {
                const EyeVec3& p = r.m_vPosition;
                glBegin(GL_LINES);
                const float afColors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
                for (int i = 0; i < 3; ++i)
                {
                    glColor4fv(afColors[i]);
                    glVertex3f(p.x, p.y, p.z);
                    glVertex3f(p.x + L * r.m_mRotation[i][0], p.y + L * r.m_mRotation[i][1],
                               p.z + L * r.m_mRotation[i][2]);
                }
                glEnd();
                glColor4f(0, 1, 0, 1);
                glBegin(GL_POINTS);
                glVertex3f(p.x, p.y, p.z);
                glEnd();
            }
        }
    }
    glPopMatrix();
    glEndList();
}

// Rebuilds the list if needed, then replays it under the orbit camera or shows the UV layout
// instead. The rebuild happens here and not in the setters because a GL context is current during
// painting.
void COpenGLPreview::DrawMesh()
{
    SquareViewport();
    glDisable(GL_TEXTURE_2D);
    const float w = LineWidth();
    glLineWidth(w);
    glPointSize(12.0f * w);
    if (m_bDirty)
        BuildMeshList();
    const auto* pMesh = static_cast<const CAssets::SMesh*>(m_pAsset);
    if (!m_bHasList)
    {
        // The error mark means that a file was named for this level but gave no geometry. A level
        // without a file name and a collection stay blank, as does a level number out of range.
        if (pMesh != nullptr && m_nLod >= 0 && m_nLod < int(pMesh->m_vLods.size()) &&
            !pMesh->m_vLods[size_t(m_nLod)].m_strFilename.empty() && !pMesh->m_bCollection)
            DrawErrorMark();
        return;
    }
    if (m_bShowUniqueUVs)
        DrawUniqueUVs();
    else
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The mesh was scaled to radius 1 and the eye stands 2 pi, about 6.28, away. Such a sphere
        // covers about 9.2 degrees to each side, just inside the 10 degrees of half the field of
        // view, so no turn cuts the mesh off.
        gluPerspective(20.0, 1.0, 0.01, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const double s = -2.0 * M_PI;
        // Row two of the view matrix is the viewing direction, taken backwards for the eye
        // position, and row three is the up direction. The rows must stay orthonormal for the
        // distance to hold, which mouseMoveEvent takes care of.
        gluLookAt(s * m_afView[3], s * m_afView[4], s * m_afView[5], 0, 0, 0, m_afView[6], m_afView[7], m_afView[8]);
        if (m_bLit)
            glEnable(GL_LIGHTING);
        if (m_bCullBackfaces)
            glEnable(GL_CULL_FACE);
        if (GLEW_VERSION_1_3)
            glEnable(GL_MULTISAMPLE);
        glCallList(m_uiGLObject);
        // Depth test off as well, so the three axes show through the mesh from any side. They
        // start at the model's origin, which may lie well away from the centre of the frame.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        const float* o = m_vOrigin;
        glBegin(GL_LINES);
        glColor4f(1, 0, 0, 1);
        glVertex3fv(o);
        glVertex3f(o[0] + 0.25f, o[1], o[2]);
        glColor4f(0, 1, 0, 1);
        glVertex3fv(o);
        glVertex3f(o[0], o[1] + 0.25f, o[2]);
        glColor4f(0, 0, 1, 1);
        glVertex3fv(o);
        glVertex3f(o[0], o[1], o[2] + 0.25f);
        glEnd();
        if (s_bShowAlignmentHelp && m_pAlignmentHelpTexture != nullptr)
        {
            glColor4f(0, 0, 0, 0.5f);
            // The help image is a flat card that has to be visible from behind too.
            glDisable(GL_CULL_FACE);
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
            m_pAlignmentHelpTexture->Bind();
            glBegin(GL_QUADS);
            glTexCoord2f(1, 1);
            glVertex3f(o[0] + 1, o[1] + 2, o[2]);
            glTexCoord2f(0, 1);
            glVertex3f(o[0] - 1, o[1] + 2, o[2]);
            glTexCoord2f(0, 0);
            glVertex3f(o[0] - 1, o[1] - 2, o[2]);
            glTexCoord2f(1, 0);
            glVertex3f(o[0] + 1, o[1] - 2, o[2]);
            glEnd();
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
    }
    if (pMesh != nullptr && !pMesh->m_bLightmapUVs)
        DrawOverlapWarning();
}

// Replaces the checkerboard with black and draws the second texture coordinate set as wireframe
// over the full widget. If the level is missing or has no indices, the black background is what
// remains.
void COpenGLPreview::DrawUniqueUVs()
{
    glViewport(0, 0, m_nWidth, m_nHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto* pMesh = static_cast<const CAssets::SMesh*>(m_pAsset);
    if (pMesh == nullptr || m_nLod < 0 || m_nLod >= int(pMesh->m_vLods.size()))
        return;
    const SMeshData& rLevel = pMesh->m_vLods[size_t(m_nLod)];
    if (rLevel.m_vIndices.empty())
        return;
    // The polygon bit brings the fill mode back at the end; without it the quads of later drawing
    // would come out as outlines.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    float umin = FLT_MAX, umax = -FLT_MAX, vmin = FLT_MAX, vmax = -FLT_MAX;
    for (uint32_t n : rLevel.m_vIndices)
        if (n < rLevel.m_vVertices.size())
        {
            const EyeVec2& t = rLevel.m_vVertices[n].m_vTexCoords2;
            umin = std::min(umin, t.x), umax = std::max(umax, t.x);
            vmin = std::min(vmin, t.y), vmax = std::max(vmax, t.y);
        }
    // The larger of the two ranges is used for both directions, so u and v keep the same scale.
    // With u from 0 to 2 and v from 0 to 1 the box is 2 by 2, with the layout in its lower half.
    const float fSize = std::max(umax - umin, vmax - vmin);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(umin, umin + fSize, vmin, vmin + fSize);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 3 <= rLevel.m_vIndices.size(); ++i)
    {
        const uint32_t n = rLevel.m_vIndices[i];
        if (n < rLevel.m_vVertices.size())
            glVertex2f(rLevel.m_vVertices[n].m_vTexCoords2.x, rLevel.m_vVertices[n].m_vTexCoords2.y);
    }
    glEnd();
    glPopAttrib();
}

// Draws over whatever the mesh view or the UV view left, which is why it sets its own viewport,
// matrices and pixel coordinates and is called last. The strip's height and the text size follow
// the application's line width: 25 pixels and size 15 at width 1, 50 and 30 at width 2.
void COpenGLPreview::DrawOverlapWarning()
{
    const float w = LineWidth();
    glPushAttrib(GL_ENABLE_BIT);
    glViewport(0, 0, m_nWidth, m_nHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, m_nWidth, 0, m_nHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 0.5f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(float(m_nWidth), 0);
    glVertex2f(float(m_nWidth), float(int(25.0f * w)));
    glVertex2f(0, float(int(25.0f * w)));
    glEnd();
    // The text is drawn from a texture, unlike the plain strip before it.
    glEnable(GL_TEXTURE_2D);
    if (m_pText != nullptr)
    {
        m_pText->SetSize(15.0f * w);
        EyeTextureText::BeginText(true);
        glColor4f(1.0f, 0.6f, 0.2f, 1.0f);
        m_pText->SetAlignment(10);
        glTranslatef(0.5f * float(m_nWidth), 5.0f * w, 0.0f);
        m_pText->Draw("Overlapping UVs present, may not work with lightmaps");
    }
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------
// Images and maps

void COpenGLPreview::FitHalfExtents(int w, int h, float fImageWidth, float fImageHeight, float& rfHx, float& rfHy)
{
    const float cy = float(h) / fImageHeight, cx = float(w) / fImageWidth;
    if (cy > cx)
        rfHx = 1.0f, rfHy = cy / cx;
    else
        rfHx = cx / cy, rfHy = 1.0f;
}

// Zooms long, narrow maps until their short side fills the widget, and leaves milder shapes whole.
// A map of 1024 by 128 in a widget of 256 by 256 has fx = 0.25 and fy = 2, so the ratio 8 becomes
// the zoom. A ratio of exactly 3 already zooms. Both arguments must be positive.
float COpenGLPreview::AutoFitZoom(float fx, float fy)
{
    const float r = std::max(fx, fy) / std::min(fx, fy);
    return r < 3.0f ? 1.0f : r;
}

// Pan is stored as a fraction of the half extent, before zoom. With half extent 1 and zoom 2 the
// limit is (2 - 1) / 1 / 2 = 0.5, which in DrawMap's transform brings the image edge exactly to
// the widget edge. If the zoomed image is smaller than the box the limit is 0 and it stays
// centred. The zoom must be at least 1, so callers raise it first.
void COpenGLPreview::ClampPan(float fHx, float fHy)
{
    const float z = m_afView[0];
    const float lx = std::max(z - fHx, 0.0f) / fHx / z, ly = std::max(z - fHy, 0.0f) / fHy / z;
    m_afView[1] = std::clamp(m_afView[1], -lx, lx);
    m_afView[2] = std::clamp(m_afView[2], -ly, ly);
}

void COpenGLPreview::DrawImage(const float* pfImage, int nWidth, int nHeight, const std::string& strFilename)
{
    if (pfImage == nullptr || nWidth <= 0 || nHeight <= 0)
    {
        // No file name means that nothing was chosen, and the checkerboard stays empty; a name
        // without pixels is a failed load and gets the mark.
        if (!strFilename.empty())
        {
            SquareViewport();
            DrawErrorMark();
        }
        return;
    }
    // The upload runs once and then again whenever m_bDirty is set. The pixels are converted from
    // float to one byte: values outside 0 to 1 are clamped and the fraction is cut off, so 0.5
    // becomes 127. The texture id is reused, which keeps repeated refreshes from creating new
    // textures.
    if (m_uiGLObject == 0 || m_bDirty)
    {
        std::vector<uint8_t> vBytes(size_t(nWidth) * size_t(nHeight));
        for (size_t i = 0; i < vBytes.size(); ++i)
            vBytes[i] = uint8_t(std::clamp(pfImage[i], 0.0f, 1.0f) * 255.0f);
        if (m_uiGLObject == 0)
            glGenTextures(1, &m_uiGLObject);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPushAttrib(GL_PIXEL_MODE_BIT);
        glBindTexture(GL_TEXTURE_2D, m_uiGLObject);
        // Rows of one-byte pixels have no padding. With the default alignment of 4 a row of 5
        // pixels would be read as 8 bytes, skewing the image and running past the buffer. The
        // client attribute push restores the old setting.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 1, nWidth, nHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE, vBytes.data());
        glPopAttrib();
        glPopClientAttrib();
        m_bDirty = false;
    }
    float hx = 1.0f, hy = 1.0f;
    FitHalfExtents(m_nWidth, m_nHeight, float(nWidth), float(nHeight), hx, hy);
    m_afView[0] = std::max(m_afView[0], 1.0f);
    ClampPan(hx, hy);
    const float z = m_afView[0];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-hx, hx, -hy, hy, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(hx * m_afView[1], hy * m_afView[2], 0.0f);
    glScalef(z, z, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_uiGLObject);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    DrawUnitQuad();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Brings GL to a plain state whatever was drawn before. The program switches are tested against
// the driver's extensions, because the entry points and enums do not exist without them.
void COpenGLPreview::DisableShading()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_NORMALIZE);
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (GLEW_VERSION_2_0)
        glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_MATERIAL);
}

// Prepares the model's preview shader for one map. False means that the program is not available
// and nothing was changed, so DrawMap falls back to fixed-function texturing; after true the quad
// has to be given through vertex attributes.
bool COpenGLPreview::BindMapPreviewProgram(CTreeModel& rModel, uint32_t uiTexture,
                                           const CAssets::SMaterialMap& rMap, bool bNormalMap,
                                           bool bAlphaPart, const EyeVec3& vTint)
{
    if (!rModel.m_pShaderTable || !rModel.m_pShaderTable->m_sTexturePreview.IsValid())
        return false;
    // The model's texture-preview program shows the map with its adjustments (levels, invert,
    // contrast, ranges) and the normal map's strength, as the material draws it.
    g_cConstantBuffer.SetTexture(uiTexture, 0, false, false);
    float* c = g_cConstantBuffer.m_afValues;
    c[c_nPreviewSwitches] = bNormalMap ? 1.0f : 0.0f;
    c[c_nPreviewSwitches + 1] = bAlphaPart ? 1.0f : 0.0f;
    c[c_nPreviewSwitches + 2] = 1.0f; // no colour variation
    c[c_nPreviewSwitches + 3] = 0.0f;
    c[c_nPreviewTint] = vTint.x;
    c[c_nPreviewTint + 1] = vTint.y;
    c[c_nPreviewTint + 2] = vTint.z;
    c[c_nPreviewTint + 3] = 1.0f; // the normal map's tilt as stored
    g_cConstantBuffer.Set4(c_nPreviewVariation, 0.0f, 0.0f, 0.0f, 0.0f);
    // Each block starts as a 4 by 4 identity: positions 0, 5, 10 and 15 are 1. The shown map then
    // writes its own values from the first block on, and blocks it does not touch keep this
    // neutral content instead of leftovers from an earlier draw.
    for (int nBlock = 0; nBlock < 3; ++nBlock)
        for (int i = 0; i < 16; ++i)
            c[c_nPreviewAdjustments + 16 * nBlock + i] = i % 5 == 0 ? 1.0f : 0.0f;
    rMap.GetShaderAdjustments(c + c_nPreviewAdjustments, true, bAlphaPart);
    // Comes after all the register writes above, so that the values are in place by then.
    SetDefaultShaderConstants(&rModel);
    return true;
}

void COpenGLPreview::DrawMap()
{
    auto* pMaterial = static_cast<CAssets::SMaterial*>(m_pAsset);
    CTreeWindow* pWindow = CurrentTreeWindow();
    if (pMaterial == nullptr || pWindow == nullptr)
        return;
    const int nSlot = m_nMapIndex >= 0 && m_nMapIndex < 12 ? c_anSlots[m_nMapIndex] : CAssets::eMapColor;
    const CAssets::SMaterialMap& rMap = pMaterial->m_aMaps[nSlot];
    if ((rMap.m_uiFlags & CAssets::c_uiLoadFailed) != 0)
    {
        DrawErrorMark();
        return;
    }
    CAssets* pAssets = pWindow->m_cTreeModel.GetAssets();
    // Must run before the texture ids are read below, since it may bring the material's textures
    // up to date.
    if (pAssets != nullptr)
        pAssets->UpdateMaterialTextures(*pMaterial);
    // The combined texture that holds the map, and whether the map is its alpha part.
    int nTexture = 0;
    bool bAlphaPart = false;
    // Two maps can share one texture, one in the colour channels and one in alpha. The first
    // texture that contains the slot is taken. If none does, texture 0 and its colour part remain
    // selected.
    for (int t = 0; t < CAssets::eTexCount; ++t)
    {
        int nRgb = -1, nAlpha = -1;
        CAssets::GetCombinedMaps(t, nRgb, nAlpha);
        if (nRgb == nSlot || nAlpha == nSlot)
        {
            nTexture = t;
            bAlphaPart = nAlpha == nSlot;
            break;
        }
    }
    // Pixels of the widget per unit of the map's size. An unknown size gives 1 and so avoids a
    // division by zero.
    const float fx = rMap.m_fTexSizeX > 0.0f ? float(m_nWidth) / rMap.m_fTexSizeX : 1.0f;
    const float fy = rMap.m_fTexSizeY > 0.0f ? float(m_nHeight) / rMap.m_fTexSizeY : 1.0f;
    // With auto-fit on, the zoom is computed anew at each paint and replaces what the wheel or a
    // drag stored; panning still works within ClampPan's limits.
    if (m_bAutoFit)
        m_afView[0] = AutoFitZoom(fx, fy);
    const float hx = fy > fx ? 1.0f : fx / fy, hy = fy > fx ? fy / fx : 1.0f;
    m_afView[0] = std::max(m_afView[0], 1.0f);
    ClampPan(hx, hy);
    const float z = m_afView[0];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-hx, hx, -hy, hy, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Scale first in code means that the pan is multiplied by the zoom. mouseMoveEvent divides by
    // the zoom for this reason, and the map then follows the pointer at any magnification.
    glScalef(z, z, 1.0f);
    glTranslatef(hx * m_afView[1], hy * m_afView[2], 0.0f);

    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pMaterial->m_auiTextures[nTexture]);
    // Clamped to the edge texels: clamping to the border would blend black into the outer texel of
    // every map, a dark frame that swallows small textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    EyeVec3 vTint(1.0f, 1.0f, 1.0f);
    if (m_bTint)
        vTint = bAlphaPart ? EyeVec3(rMap.m_vColor.x, rMap.m_vColor.x, rMap.m_vColor.x) : rMap.m_vColor;

    CTreeModel& rModel = pWindow->m_cTreeModel;
    if (BindMapPreviewProgram(rModel, pMaterial->m_auiTextures[nTexture], rMap, nSlot == CAssets::eMapNormal,
                              bAlphaPart, vTint))
    {
        static const float c_afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        glBegin(GL_QUADS);
        for (const auto& v : c_afCorners)
        {
            glVertexAttrib4f(4, 0.5f * (v[0] + 1.0f), 0.5f * (v[1] + 1.0f), 0.0f, 0.0f);
            glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
            // Attribute 0 has to come last: setting it emits the vertex with the values of the
            // other attributes at that moment. The second factor above maps the corners from -1..1
            // to texture coordinates 0..1.
            glVertexAttrib4f(0, v[0], v[1], 0.0f, 1.0f);
        }
        glEnd();
    }
    else
    {
        // Without the model's programs: fixed-function texturing, the colour part as it is, the alpha
        // part as grey, times the tint.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, bAlphaPart ? GL_SRC_ALPHA : GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
        glColor4f(vTint.x, vTint.y, vTint.z, 1.0f);
        DrawUnitQuad();
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The wrap mode is stored in the texture object, which belongs to the material and outlives
    // this paint. Without the reset to repeat, the clamping would stay in force wherever else the
    // texture is drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    UnbindShaderProgram();
}

// ---------------------------------------------------------------------------------------------
// Thumbnail

QPixmap COpenGLPreview::GrabThumbnail()
{
    makeCurrent();
    if (!m_bGLReady)
    {
        doneCurrent();
        return QPixmap();
    }
    if (m_pThumbnailFbo == nullptr)
    {
        QOpenGLFramebufferObjectFormat cFormat;
        cFormat.setMipmap(false);
        cFormat.setSamples(0);
        cFormat.setAttachment(QOpenGLFramebufferObject::Depth);
        cFormat.setTextureTarget(GL_TEXTURE_2D);
        cFormat.setInternalTextureFormat(GL_RGBA);
        m_pThumbnailFbo = std::make_unique<QOpenGLFramebufferObject>(50, 50, cFormat);
        m_pThumbnailImage = std::make_unique<QImage>(50, 50, QImage::Format_ARGB32);
    }
    m_pThumbnailFbo->bind();
    glPixelStorei(GL_PACK_ROW_LENGTH, 50);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // paintGL takes its size from these fields, so they are replaced for one paint and put back
    // afterwards. Leaving 50 in them would shrink the widget's next repaint.
    const int nWidth = m_nWidth, nHeight = m_nHeight;
    m_nWidth = 50, m_nHeight = 50;
    paintGL();
    glFinish();
    // BGRA bytes match the memory layout of a 32-bit ARGB image on little-endian machines, so no
    // conversion is needed.
    glReadPixels(0, 0, 50, 50, GL_BGRA, GL_UNSIGNED_BYTE, m_pThumbnailImage->bits());
    glFinish();
    m_nWidth = nWidth, m_nHeight = nHeight;
    // Back to the GL defaults, as other code in this context expects them.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL rows run bottom-up: the image is turned top side up.
    for (int i = 0; i < 25; ++i)
        std::swap_ranges(m_pThumbnailImage->scanLine(i), m_pThumbnailImage->scanLine(i) + 200,
                         m_pThumbnailImage->scanLine(49 - i));
    m_pThumbnailFbo->release();
    doneCurrent();
    return QPixmap::fromImage(*m_pThumbnailImage);
}

// ---------------------------------------------------------------------------------------------
// Mouse and wheel

void COpenGLPreview::mousePressEvent(QMouseEvent* pEvent)
{
    // Recorded for every button before the early return, so that the first move measures from the
    // press and does not jump.
    m_ptLastMouse = pEvent->pos();
    if (pEvent->button() != Qt::RightButton || m_eKind != eKindMesh)
        return;
    QMenu cMenu(this);
    struct SEntry
    {
        const char* szText;
        bool* pbValue;
    };
    const SEntry aEntries[4] = {{"Lit", &m_bLit},
                                {"Cull backfaces", &m_bCullBackfaces},
                                {"Scribed", &m_bScribed},
                                {"Show unique uvs", &m_bShowUniqueUVs}};
    for (const SEntry& e : aEntries)
    {
        QAction* pAction = cMenu.addAction(e.szText);
        pAction->setCheckable(true);
        pAction->setChecked(*e.pbValue);
    }
    QAction* pChosen = cMenu.exec(pEvent->globalPos());
    if (pChosen == nullptr)
        return;
    // The actions were added in the order of aEntries, so the position in the menu is also the
    // index of the flag. Anything added to the menu has to keep that match.
    const int nIndex = int(cMenu.actions().indexOf(pChosen));
    if (nIndex < 0 || nIndex >= 4)
        return;
    *aEntries[nIndex].pbValue = !*aEntries[nIndex].pbValue;
    // The wireframe is part of the compiled geometry.
    if (aEntries[nIndex].pbValue == &m_bScribed)
        m_bDirty = true;
    update();
}

// Without mouse tracking, move events arrive while a button is held. Each step is measured from
// the previous event, and the effect depends on the kind: orbit for materials, turn for meshes,
// zoom or pan for images and maps.
void COpenGLPreview::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint d = pEvent->pos() - m_ptLastMouse;
    m_ptLastMouse = pEvent->pos();
    const float dx = float(d.x()), dy = float(d.y());
    if (m_eKind == eKindMaterial)
    {
        setCursor(MainWindowCursor("GetRotateCursor", Qt::ClosedHandCursor));
        m_afView[0] -= 0.01f * dx;
        // The limits keep the eye away from the vertical axis, where its direction would line up
        // with the up vector and gluLookAt would have no defined orientation.
        m_afView[1] = std::clamp(m_afView[1] + 0.01f * dy, -2.3561945f, -0.31415927f);
    }
    else if (m_eKind == eKindMesh)
    {
        setCursor(MainWindowCursor("GetRotateCursor", Qt::ClosedHandCursor));
        EyeMatrix3 M;
        std::copy(m_afView, m_afView + 9, M.Data());
        M.RotateX(-0.5f * dy);
        M.RotateZ(-0.5f * dx);
        // Small rounding errors add up over many moves; without this step the matrix would slowly
        // skew, and the camera distance in DrawMesh with it.
        M.Orthonormalize();
        std::copy(M.Data(), M.Data() + 9, m_afView);
    }
    else
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        const Qt::MouseButtons eButtons = pEvent->buttons();
        const bool bLeft = (eButtons & Qt::LeftButton) != 0, bMiddle = (eButtons & Qt::MiddleButton) != 0;
        // Both buttons together are tested first, since either one alone means panning. A drag of
        // 50 pixels changes the zoom by 0.5, and it cannot fall below 1, the whole image.
        if (bLeft && bMiddle)
        {
            setCursor(Qt::SizeVerCursor);
            const float fStep = 0.01f * dy;
            m_afView[0] = std::max(1.0f, m_afView[0] + (bReverseZoom ? -fStep : fStep));
        }
        else if (bLeft || bMiddle)
        {
            setCursor(MainWindowCursor("GetSizeAllCursor", Qt::SizeAllCursor));
            const float z = std::max(m_afView[0], 1.0f);
            // The visible width is 2 half extents, hence the factor 2, and the division by zoom
            // cancels the scaling in DrawMap. In a widget 200 wide at zoom 2, a drag of 10 pixels
            // adds 10 * 1 / 200 = 0.05, which moves the map by 10 pixels. The range is not checked
            // here; ClampPan does that at the next paint.
            const float f = (bReversePan ? -2.0f : 2.0f) / z;
            m_afView[1] += dx * f / float(std::max(width(), 1));
            // Subtracted because Qt counts y downwards and GL upwards.
            m_afView[2] -= dy * f / float(std::max(height(), 1));
        }
    }
    update();
}

void COpenGLPreview::mouseReleaseEvent(QMouseEvent*)
{
    setCursor(Qt::ArrowCursor);
    update();
}

// Resets the view. The identity covers images and maps; materials and meshes then put their own
// defaults over it.
void COpenGLPreview::mouseDoubleClickEvent(QMouseEvent*)
{
    SetIdentityView();
    if (m_eKind == eKindMaterial)
        DefaultMaterialView();
    else if (m_eKind == eKindMesh)
        DefaultMeshView();
    update();
}

void COpenGLPreview::wheelEvent(QWheelEvent* pEvent)
{
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    // One usual wheel notch is 120, which gives a step of -0.12: turning the wheel forward zooms
    // out unless the navigation option reverses it.
    float fStep = float(pEvent->angleDelta().y()) * -0.001f;
    if (bReverseZoom)
        fStep = -fStep;
    // Relies on the numeric order of the kind constants: those from eKindDisplacement on use the
    // first view value as a zoom. For a mesh or a material that same value is a matrix element or
    // an angle and must not be changed here.
    if (m_eKind >= eKindDisplacement)
        m_afView[0] = std::max(1.0f, m_afView[0] + fStep);
    update();
}

// ---------------------------------------------------------------------------------------------
// The button

COpenGLPushButton::COpenGLPushButton(QWidget* pParent) : QPushButton(pParent)
{
    setObjectName("OpenGLPushButton");
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    setContentsMargins(4, 4, 4, 4);
    m_pPreview = new COpenGLPreview(this);
    pLayout->addWidget(m_pPreview);
    // Clicks have to reach the button beneath; the event filter is a second barrier, so that the
    // preview's own zoom and pan handlers do not run inside a button.
    m_pPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pPreview->setFocusPolicy(Qt::NoFocus);
    m_pPreview->hide();
    m_pPreview->installEventFilter(this);
}

COpenGLPushButton::~COpenGLPushButton() = default;

void COpenGLPushButton::UpdatePreview()
{
    if (m_pPreview->isVisible())
        m_pPreview->update();
}

void COpenGLPushButton::SetAcceptFileDrops(bool bAccept)
{
    setAcceptDrops(bAccept);
    // The preview covers most of the button and receives the drag events there, so both widgets
    // have to accept drops; eventFilter passes the preview's events on.
    m_pPreview->setAcceptDrops(bAccept);
    m_bAcceptFileDrops = bAccept;
}

// Returns the preview so that the caller can adjust it further, or null when the button is
// disabled, which callers have to test. SetMap comes before EnableAutoFit, which checks the kind
// that SetMap stores.
COpenGLPreview* COpenGLPushButton::ShowMap(CAssets::SMaterial* pMaterial, int nMapIndex)
{
    if (!isEnabled())
    {
        m_pPreview->hide();
        return nullptr;
    }
    m_pPreview->show();
    m_pPreview->SetMap(pMaterial, nMapIndex, true);
    m_pPreview->EnableAutoFit();
    return m_pPreview;
}

// Decides by the name alone and does not open the file. The text after the last dot is compared in
// lower case, so "bark.v2.PNG" passes as "png"; a name without a dot gives an empty extension and
// is refused.
bool COpenGLPushButton::IsDroppableImage(const QString& strFilename)
{
    const int nDot = strFilename.lastIndexOf('.');
    const QString strExtension = nDot < 0 ? QString() : strFilename.mid(nDot + 1).toLower();
    static const QStringList c_astrImages = {"bmp", "gif", "jpg", "jpeg", "png", "tga", "tif", "tiff"};
    return c_astrImages.contains(strExtension);
}

// True stops the event before the preview sees it, false lets it through. Mouse and wheel events
// are swallowed, drags are handed to the button's own handlers when file drops are on, and
// everything else, painting included, goes its normal way.
bool COpenGLPushButton::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pPreview)
        return false;
    switch (pEvent->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    case QEvent::DragEnter:
        if (!m_bAcceptFileDrops)
            return false;
        dragEnterEvent(static_cast<QDragEnterEvent*>(pEvent));
        return true;
    case QEvent::Drop:
        if (!m_bAcceptFileDrops)
            return false;
        dropEvent(static_cast<QDropEvent*>(pEvent));
        return true;
    default:
        return false;
    }
}

// Looks at the first file of the drag and ignores the others. A drag that is not accepted here
// shows the refusing cursor. An address that is not a local file gives an empty name and fails the
// extension test.
void COpenGLPushButton::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!m_bAcceptFileDrops || !pEvent->mimeData()->hasUrls() || pEvent->mimeData()->urls().isEmpty())
        return;
    if (IsDroppableImage(pEvent->mimeData()->urls().first().toLocalFile()))
        pEvent->acceptProposedAction();
}

void COpenGLPushButton::dropEvent(QDropEvent* pEvent)
{
    if (!m_bAcceptFileDrops || !pEvent->mimeData()->hasUrls() || pEvent->mimeData()->urls().isEmpty())
        return;
    // Reports the first file through the signal and loads nothing itself. The extension was tested
    // when the drag entered, so receivers get the name without a second check here.
    emit FileDropped(pEvent->mimeData()->urls().first().toLocalFile());
    pEvent->acceptProposedAction();
}
