// The generation editor's OpenGL side: resources made when the view's context starts, the order in
// which one frame is drawn, the background, the empty screen, the rubber band and the two drawing
// primitives (icon quad and anchored text).
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <QBitmap>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QPalette>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Paints the tree's generators as one immediate-mode OpenGL frame. InitializeGL runs first, with
// the context current, and fills the textures, font, cursors and white texel that Render uses on
// each frame. Render sets fixed-function state and works back to front, because depth testing is
// off and later drawing covers earlier. A texture is bound before its quad is drawn, with the
// white texel standing in where an image did not load. The table here is indexed by the eGenTex
// values, so its order must follow theirs.
const char* const c_aszTextureFiles[eGenTexCount] = {
    "generation_ground.png",
    "generator_shadow.png",
    "generator_ring.png",
    "generator_link.png",
    "generator_highlight.tga",
    "arrow.png",
    "generator_hand-drawn.png",
    "generator_target.png",
    "generator_not_hand_drawn_source.png",
    "generator_hidden.png",
    "generator_drop.png",
    "generator_group_top.png",
    "generator_group_top_selected.png",
    "generator_group_bottom.png",
    "generator_group_bottom_selected.png",
    "mesh_force_icon.png",
    "mesh_force_icon_hover.png",
    "force_icon.png",
    "force_icon_hover.png",
    "collision_object_icon.png",
    "collision_object_icon_hover.png",
    "generator_crosshair.png",
    "object_selected.png",
    "zzz.tga",
    "dot.png",
    "generator_blank.tga",
    "generator_border.tga",
    "Property Bar/Note.png",
    "Property Bar/warning.png",
    "Property Bar/error.png",
    "beta_overlay.png",
    "lock_overlay.png",
};

std::string RenderApplicationFolder()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
}

// The caller owns the result, which is never null: if either the image or the mask fails to load,
// the stock pointing hand is returned instead.
QCursor* LoadHandCursor(const QString& strFolder, const char* szImage, const char* szMask)
{
    const QBitmap cImage(strFolder + szImage);
    const QBitmap cMask(strFolder + szMask);
    if (cImage.isNull() || cMask.isNull())
        return new QCursor(Qt::PointingHandCursor);
    return new QCursor(cImage, cMask, 5, 0);
}
} // namespace

const char* GenerationEditorTextureFile(int nIndex)
{
    return nIndex >= 0 && nIndex < eGenTexCount ? c_aszTextureFiles[nIndex] : nullptr;
}

// May run again for a new context: the old cursors are deleted before new ones are made, and
// LoadFont forgets the old white texture. The context must be current, since LoadFont ends by
// creating a GL texture.
void CGenerationEditor::InitializeGL()
{
    m_cGrid.ResetView();
    m_cGrid.SetClipPlanes(-1.0f, 1.0f);
    m_cGrid.ApplyAspect();
    m_cGrid.SetTransSnap(false, 1.0f);
    m_cGrid.SetRotSnap(false, 15.0f);
    m_cGrid.SetScaleSnap(false, 0.1f);
    m_cGrid.SetDensity(1.0f);
    m_cGrid.SetSpacing(5);
    m_cGrid.SetUnitsScale(1.0f);
    m_cGrid.SetGridColor({1.0f, 1.0f, 1.0f, 0.0f});
    m_cGrid.SetZoomThreshold(2.0f);
    m_cGrid.ZoomToBox(SGridBox(-10.0f, -3.0f, 10.0f, 30.0f), 0.0f, 0.0f);

    const std::string strData = RenderApplicationFolder() + "/../app_data/";
    for (int i = 0; i < eGenTexCount; ++i)
        m_acTextures[i].Load(strData + c_aszTextureFiles[i], true);

    LoadFont();

    const QString strQtData = QString::fromStdString(strData);
    delete m_pCursorPoint;
    delete m_pCursorGrab;
    m_pCursorPoint = LoadHandCursor(strQtData, "Generation ToolBar/hand_point.bmp",
                                    "Generation ToolBar/hand_point_mask.bmp");
    m_pCursorGrab = LoadHandCursor(strQtData, "Generation ToolBar/hand_grab.bmp",
                                   "Generation ToolBar/hand_grab_mask.bmp");

    const QString strApp = QString::fromStdString(RenderApplicationFolder());
    // The Games sub-folder wins when it exists. Otherwise the plain templates folder is taken
    // untested; BuildTemplateMenu checks that it exists.
    m_strTemplateFolder = QDir(strApp + "/../templates/Games").exists() ? strApp + "/../templates/Games"
                                                                        : strApp + "/../templates";
}

void CGenerationEditor::LoadFont()
{
    const std::string strPath = RenderApplicationFolder() + "/../app_data/verdana_large.fnt";
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        EyePrintf(g_pSysApp, "<error>Font load failure - failed to load file '%s' [%s]\n", strPath.c_str(),
                  std::strerror(errno));
    else
    {
        // Starting at -1 sends a failed seek down the same error path as a failed ftell or an
        // empty file, because the test below lets only sizes above zero through.
        long nSize = -1;
        if (std::fseek(pFile, 0, SEEK_END) == 0)
            nSize = std::ftell(pFile);
        if (nSize <= 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
            EyePrintf(g_pSysApp, "<error>Font load failure - file seek failed on '%s' [%s]\n",
                      strPath.c_str(), std::strerror(errno));
        else
        {
            std::vector<unsigned char> vBytes(static_cast<size_t>(nSize));
            const size_t nRead = std::fread(vBytes.data(), 1, vBytes.size(), pFile);
            if (nRead < vBytes.size())
                EyePrintf(g_pSysApp, "<error>Font load failure - only read %d of %d from %s [%s]\n",
                          static_cast<int>(nRead), static_cast<int>(nSize), strPath.c_str(),
                          std::strerror(errno));
            else if (EyeTextureText::InitFont(vBytes.data(), static_cast<int32_t>(vBytes.size())))
                m_cFont.SetShadow(false);
        }
        std::fclose(pFile);
    }

    auto GlText = [](GLenum eName)
    {
        const GLubyte* p = glGetString(eName);
        return p != nullptr ? reinterpret_cast<const char*>(p) : "";
    };
    char szInfo[512];
    std::snprintf(szInfo, sizeof(szInfo), "GPU: %s %s,  OpenGL: %s", GlText(GL_VENDOR), GlText(GL_RENDERER),
                  GlText(GL_VERSION));
    m_strGpuInfo = szInfo;

    // A context started afresh has no white texture yet (its old name belonged to the old context).
    m_uiWhiteTexture = 0;
    WhiteTexture();
}

// One opaque white texel, made on first use. Under GL's default modulate mode white leaves the
// current glColor unchanged, so a quad without its image shows as a flat coloured rectangle.
unsigned int CGenerationEditor::WhiteTexture()
{
    if (m_uiWhiteTexture != 0)
        return m_uiWhiteTexture;
    static const unsigned char s_aucWhite[4] = {255, 255, 255, 255};
    // The earlier binding is put back at the end, so a caller in the middle of drawing keeps its
    // texture even when this call creates the texel.
    GLint nBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, s_aucWhite);
    glBindTexture(GL_TEXTURE_2D, GLuint(nBound));
    m_uiWhiteTexture = uiName;
    return m_uiWhiteTexture;
}

void CGenerationEditor::BindEditorTexture(int nIndex)
{
    const bool bLoaded = nIndex >= 0 && nIndex < eGenTexCount && m_acTextures[nIndex].IsLoaded();
    if (bLoaded)
        m_acTextures[nIndex].Bind();
    else
        glBindTexture(GL_TEXTURE_2D, WhiteTexture());
}

// The generator binds its own icon, so the outcome is read back from GL: a binding of 0 means no
// texture, and white takes its place.
void CGenerationEditor::BindGeneratorIcon(CGenerator* pGenerator)
{
    pGenerator->BindIconTexture();
    GLint nBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    if (nBound == 0)
        glBindTexture(GL_TEXTURE_2D, WhiteTexture());
}

// Needs the owning context current, since the texture name belongs to it. Zeroing the name makes a
// second call harmless and lets WhiteTexture start afresh.
void CGenerationEditor::ReleaseGraphics()
{
    if (m_uiWhiteTexture != 0)
    {
        const GLuint uiName = m_uiWhiteTexture;
        glDeleteTextures(1, &uiName);
        m_uiWhiteTexture = 0;
    }
    CQtGuiLayer::ReleaseGraphics();
}

void CGenerationEditor::Render()
{
    // Markers belong to one frame; without the clear, old ones would still be listed when
    // DrawForceMarkers runs.
    m_vForceMarkers.clear();
    if (g_pSysApp != nullptr)
        m_fLineWidth = g_pSysApp->GetLineWidth();
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    if (m_pWidget != nullptr && QOpenGLContext::currentContext() != m_pWidget->context())
        m_pWidget->makeCurrent();
    // Program 0 selects the fixed-function pipeline, which the glBegin, glColor and matrix calls
    // rely on.
    glUseProgram(0);
    glViewport(0, 0, nWidth, nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (s_bAutoOrient)
        UpdateAutoOrientation();
    m_vForcesIconPos = EyeVec2(-1.98f, -1.875f);
    m_vCollisionIconPos = EyeVec2(1.98f, -1.875f);

    const QColor cWindow = m_pWidget != nullptr ? m_pWidget->palette().color(QPalette::Window)
                                                : QPalette().color(QPalette::Window);
    if (m_pTreeModel != nullptr)
        glClearColor(141.0f / 255.0f, 158.0f / 255.0f, 176.0f / 255.0f, 1.0f);
    else
        glClearColor(static_cast<float>(cWindow.redF()), static_cast<float>(cWindow.greenF()),
                     static_cast<float>(cWindow.blueF()), 1.0f);
    // glClear obeys the scissor box, so a box left on would keep part of the old frame on screen.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);

    // Saves just the enable flags. Blend function, line width, colour and texture binding are not
    // covered and keep their last values after glPopAttrib.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, but alpha itself is added: over the cleared 1, a source of
    // 0.35 gives 1.35, clamped to 1 in a normalised framebuffer, so translucent drawing leaves the
    // view opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);

    if (m_bFitViewPending)
    {
        m_bFitViewPending = false;
        ZoomAll();
    }
    if (m_pTreeModel == nullptr)
    {
        // The box is 1.1 times the widget: 800 by 600 gives -440..440 by -330..330. It grows with
        // the widget, so the message keeps about the same size on screen.
        const float fW = 0.55f * static_cast<float>(nWidth), fH = 0.55f * static_cast<float>(nHeight);
        if (fW > 0.0f && fH > 0.0f)
            m_cGrid.ZoomToBoxWithMargin(SGridBox(-fW, -fH, fW, fH));
    }
    m_cGrid.Draw();

    if (m_pTreeModel != nullptr)
    {
        DrawFrameBackground();
        m_cFont.SetSize(0.75f);
        glEnable(GL_TEXTURE_2D);
        BindEditorTexture(eGenTexShadow);
        // Shadows get their own pass before links and icons; drawn together with each generator,
        // one shadow could darken a neighbour's icon.
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        {
            if (pGenerator->m_bDragged || !pGenerator->GetGraphMarkFlag())
                continue;
            const EyeVec2 p = pGenerator->GetGraphPosition(m_fAnimFraction);
            glColor4f(0.3f, 0.5f, 0.65f, 1.0f);
            // Three passes deepen the shadow: where the texture's alpha is 0.3, coverage becomes 1
            // - 0.7 * 0.7 * 0.7, about 0.66. DrawIconQuad reads two floats from &p.x, so y must
            // directly follow x in EyeVec2.
            for (int i = 0; i < 3; ++i)
                DrawIconQuad(&p.x, 3.0f, 1.0f, 0.0f);
        }
        DrawLinks();
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            DrawGenerator(pGenerator);
        m_cFont.SetSize(0.75f);
        m_cFont.SetAlignment(10);
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            DrawName(pGenerator);
        DrawForceMarkers();
        DrawForcesIcon();
        DrawCollisionIcon();
        DrawOverlays();
    }
    else
        DrawEmptyScreen();

    DrawRubberBand();
    glPopAttrib();
}

// Fills the negative side of the axis, below y = 0 or, in landscape, left of x = 0. A view of y
// from -3 to 30 gets a band from -3 to 0; a view that starts at 0 or above gets none.
void CGenerationEditor::DrawFrameBackground()
{
    const SGridBox& v = m_cGrid.GetView();
    glDisable(GL_TEXTURE_2D);
    glColor4f(110.0f / 255.0f, 125.0f / 255.0f, 144.0f / 255.0f, 1.0f);
    if (!s_bLandscape && v.fMinY < 0.0f)
    {
        glBegin(GL_QUADS);
        glVertex2f(v.fMinX, v.fMinY);
        glVertex2f(v.fMaxX, v.fMinY);
        glVertex2f(v.fMaxX, 0.0f);
        glVertex2f(v.fMinX, 0.0f);
        glEnd();
    }
    else if (s_bLandscape && v.fMinX < 0.0f)
    {
        glBegin(GL_QUADS);
        glVertex2f(v.fMinX, v.fMinY);
        glVertex2f(0.0f, v.fMinY);
        glVertex2f(0.0f, v.fMaxY);
        glVertex2f(v.fMinX, v.fMaxY);
        glEnd();
    }

    // The ground strip under the Tree generator, the same in both orientations.
    glEnable(GL_TEXTURE_2D);
    BindEditorTexture(eGenTexGround);
    glColor4f(1.0f, 1.0f, 1.0f, 0.35f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-5.0f, -2.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(5.0f, -2.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(5.0f, 0.5f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-5.0f, 0.5f);
    glEnd();
}

void CGenerationEditor::DrawEmptyScreen()
{
    const QColor cWindow = m_pWidget != nullptr ? m_pWidget->palette().color(QPalette::Window)
                                                : QPalette().color(QPalette::Window);
    // Length of the RGB vector, 0 for black to about 1.73 for white. Grey 50 of 255 gives 0.34 and
    // its brightness is doubled to 100; grey 240 gives 1.63 and is halved to 120.
    const float fLength =
        static_cast<float>(std::sqrt(cWindow.redF() * cWindow.redF() + cWindow.greenF() * cWindow.greenF() +
                                     cWindow.blueF() * cWindow.blueF()));
    const QColor cText = fLength < 0.5f ? cWindow.lighter(200) : cWindow.darker(200);
    m_cFont.SetAlignment(10);
    m_cFont.SetSize(20.0f);
    glColor4f(static_cast<float>(cText.redF()), static_cast<float>(cText.greenF()),
              static_cast<float>(cText.blueF()), 1.0f);
    // y grows upwards, so the second call, 25 units higher, gives the line that is read first.
    DrawTextAt(0.0f, 0.0f, "to view its generators.");
    DrawTextAt(0.0f, 25.0f, "Please load or create a tree");
}

// The loop pairs the x of one corner with the y of the other, so the drag may go in any direction.
void CGenerationEditor::DrawRubberBand()
{
    const int32_t nMode = m_cGrid.GetDragMode();
    if (nMode != 1 && nMode != 2)
        return;
    const EyeVec2 a = m_vPressPosition;
    const EyeVec2 b = m_cGrid.GetMouse();
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f * m_fLineWidth);
    if (nMode == 1)
        glColor4f(0.8f, 0.8f, 0.8f, 0.8f);
    else
        glColor4f(1.0f, 1.0f, 0.0f, 0.8f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, a.y);
    glVertex2f(b.x, b.y);
    glVertex2f(a.x, b.y);
    glEnd();
    // Put back by hand, because glPopAttrib in Render does not restore the line width.
    glLineWidth(m_fLineWidth);
}

// Draws the bound texture tinted by the current glColor, so the caller sets both first. pPoint is
// in layout coordinates and is converted here. fSize is the full width and fAspect is height over
// width: size 2 with aspect 0.5 is 2 wide and 1 high.
void CGenerationEditor::DrawIconQuad(const float* pPoint, float fSize, float fAspect, float fRotation)
{
    glEnable(GL_TEXTURE_2D);
    // These settings stay with the bound texture object. Without clamping, filtering at the rim
    // could blend in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const float hw = fSize / 2.0f;
    const float hh = hw * fAspect;
    const EyeVec2 v = LayoutToView(EyeVec2(pPoint[0], pPoint[1]));
    m_cLastQuad = SGridBox(v.x - hh, v.y - hh, v.x + hh, v.y + hh);
    glPushMatrix();
    // Translating before rotating turns the quad about its own centre instead of swinging it
    // around the view's origin.
    glTranslatef(v.x, v.y, 0.0f);
    if (fRotation != 0.0f)
        glRotatef(fRotation, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-hw, -hh);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-hw, hh);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(hw, hh);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(hw, -hh);
    glEnd();
    glPopMatrix();
}

// x and y are view coordinates, unlike the point given to DrawIconQuad. Size, alignment and colour
// are whatever was set last.
void CGenerationEditor::DrawTextAt(float x, float y, const std::string& strText, float fMaxWidth)
{
    EyeTextureText::BeginText(true);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    m_cFont.SetKeepTransform(false);
    m_cFont.DrawText(fMaxWidth, strText);
    glPopMatrix();
}
