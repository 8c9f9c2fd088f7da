// The test-data dump of a batch run: the per-generator statistics in "Info.txt" and the four
// diagnostic render-mode images of the whole tree and of its branches, each with four side views.

#include "app/MainWindow.h"
#include "app/TestDataDump.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeProperty.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/graph/ForceObject.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"
#include "render/TreeWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLFramebufferObject>
#include <QTextStream>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Side in pixels of each square image. The four side views share it, so each gets 512 by 512.
constexpr int c_nTestImageSide = 1024;

// A property the object does not have counts as off, so callers need not check for it first. The
// object itself must not be null.
bool IsOn(EyePropertyContainer* pObject, const char* szName)
{
    EyeProperty* pProperty = pObject->FindProperty(szName);
    return pProperty != nullptr && pProperty->GetBool();
}

// Mesh forces that are part of the model or occlude it are drawn with it.
bool DrawsWithTheModel(CForceObject* pForce)
{
    // The caller passes entries of the force list unchecked, so a null one is turned away here.
    if (pForce == nullptr)
        return false;
    // The type is tested before the two mesh switches, so they are read only for forces of type 6.
    // Either switch is enough.
    EyeProperty* pType = pForce->FindProperty("Force:Type");
    return pType != nullptr && pType->GetInt() == 6 &&
           (IsOn(pForce, "Mesh:Include in model") || IsOn(pForce, "Mesh:Ambient occluder"));
}
} // namespace

// Returns true only if both image sets were written in full. A failure to create the text file
// does not change the result. The window, directory and context are checked before the model is
// prepared, so a refused call writes nothing.
bool MainWindow::ExportTestData(const std::string& strDirectory, int iVersion)
{
    if (m_pBatchTreeWindow == nullptr)
    {
        std::printf("<grovix error> Tree not loaded\n");
        std::fflush(stdout);
        return false;
    }
    if (!QFileInfo(QString::fromStdString(strDirectory)).isDir())
    {
        std::printf("<grovix error> Path is not a valid directory\n");
        std::fflush(stdout);
        return false;
    }
    iVersion = std::max(iVersion, 0);
    CTreeModel& rModel = m_pBatchTreeWindow->m_cTreeModel;
    if (!MakeSharedGLContextCurrent())
    {
        std::printf("<grovix error> Unable to create an OpenGL context for the test data.\n");
        std::fflush(stdout);
        return false;
    }
    if (!rModel.PrepareBatchExport(m_pBatchTreeWindow))
        return false;

    // A file that cannot be created leaves the images still to write.
    QFile cInfo(QString::fromStdString(strDirectory) + "/Info.txt");
    // Truncate replaces the text of an earlier dump in the same directory.
    if (cInfo.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
    {
        QTextStream cStream(&cInfo);
        cStream << QString::fromStdString(rModel.GetTestDataText());
    }
    cInfo.close();

    // The words go in directly: a batch run draws nothing else.
    rModel.m_uiDrawFlags = c_uiTestDumpFullFlags;
    // Each result is kept in its own variable so that the branch set is still drawn when the full
    // set fails. Joining the two calls with && would skip the second.
    const bool bFull = ExportTestImages(QString::fromStdString(strDirectory) + "/Full_", iVersion);
    rModel.m_uiDrawFlags = c_uiTestDumpBranchFlags;
    const bool bBranches = ExportTestImages(QString::fromStdString(strDirectory) + "/Branches_", iVersion);
    return bFull && bBranches;
}

// Draws each render mode into an off-screen target, reads it back and saves it. strFilename is a
// path prefix, completed by the mode's image name and ".png". One failed save makes the result
// false, but the remaining modes are still written.
bool MainWindow::ExportTestImages(const QString& strFilename, int)
{
    if (m_pBatchTreeWindow == nullptr || !MakeSharedGLContextCurrent())
        return false;
    CTreeModel& rModel = m_pBatchTreeWindow->m_cTreeModel;
    const int S = c_nTestImageSide;
    QOpenGLFramebufferObjectFormat cFormat;
    // glReadPixels cannot read from a multisampled frame buffer, so the target has a single
    // sample.
    cFormat.setSamples(0);
    cFormat.setMipmap(false);
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    cFormat.setTextureTarget(GL_TEXTURE_2D);
    cFormat.setInternalTextureFormat(GL_RGBA);
    QOpenGLFramebufferObject cTarget(S, S, cFormat);
    if (!cTarget.isValid())
    {
        std::printf("<grovix error> Unable to create the frame buffer of the test images.\n");
        std::fflush(stdout);
        return false;
    }
    cTarget.bind();
    // Saves the enable switches only. The pop at the end must match it, so a return added in
    // between would leave the attribute stack unbalanced.
    glPushAttrib(GL_ENABLE_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);

    // The capture state of billboard rendering: no wind motion, no overlay kinds. The batch run ends
    // after the dump, so nothing is restored.
    rModel.m_bBillboardRender = true;
    rModel.ResetWindSimulation(true);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    // One bitmap serves all modes, each overwriting the last after it is saved. It has 24 bits per
    // pixel, so the target's alpha is not kept. If the allocation fails, nothing is saved and the
    // result is false.
    FIBITMAP* pImage = FreeImage_Allocate(S, S, 24, 0, 0, 0);
    const STestDumpFraming sFrame = TestDumpFraming(rModel.GetBoundingBox());
    const float R = sFrame.m_fRadius;
    const float E = sFrame.m_fExtent;
    bool bAll = pImage != nullptr;
    for (const std::string& strMode : TestDumpRenderModes())
    {
        rModel.SetRenderMode(strMode);
        // The context and the target are bound again after calls into the model, so that drawing
        // lands in cTarget whatever those calls left bound.
        MakeSharedGLContextCurrent();
        rModel.BuildRenderModeShaders();
        MakeSharedGLContextCurrent();
        cTarget.bind();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Cleared once per mode, not per view: glClear ignores the viewport and would wipe the
        // quadrants already drawn.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int j = 0; j < 4; ++j)
        {
            // Quarter turns about the vertical axis: j = 0 looks along +X, 1 along +Y, 2 along -X
            // and 3 along -Y.
            const float a = static_cast<float>(j) * 2.0f * 3.14159265358979f * 0.25f;
            const EyeVec3 vDirection{std::cos(a), std::sin(a), 0.0f};
            // The eye stands 2R from the centre and the planes lie at R and 3R, so the depth range
            // reaches R to either side of the centre. With R = 10 the eye is 20 away and depths 10
            // to 30 are kept. Changing one of these distances means changing the others.
            const EyeVec3 vEye = sFrame.m_vCenter - vDirection * (2.0f * R);
            const EyeVec3 vUp{0.0f, 0.0f, 1.0f};
            EyeMatrix4 cProjection;
            cProjection.Ortho(-E, E, -E, E, R, 3.0f * R);
            EyeMatrix4 cView;
            cView.LookAt(vEye, sFrame.m_vCenter, vUp);
            EyeMatrix4 cInverse = cView;
            cInverse.Invert();

            SViewState s;
            // The cross product of direction and up. For j = 0 that is (1,0,0) x (0,0,1) =
            // (0,-1,0), which the formula gives too.
            const EyeVec3 vRight{std::sin(a), -std::cos(a), 0.0f};
            for (int k = 0; k < 3; ++k)
            {
                s.m_afEye[k] = vEye[k];
                s.m_afDirection[k] = vDirection[k];
                s.m_afRight[k] = vRight[k];
                s.m_afUp[k] = vUp[k];
            }
            std::copy(cView.Data(), cView.Data() + 16, s.m_afViewMatrix);
            std::copy(cInverse.Data(), cInverse.Data() + 16, s.m_afInverseViewMatrix);
            std::copy(cProjection.Data(), cProjection.Data() + 16, s.m_afProjectionMatrix);
            s.m_fNearPlane = R;
            s.m_fFarPlane = 3.0f * R;
            s.m_bAutomaticPlanes = false;
            s.m_bOrthographic = true;
            int nX = 0, nY = 0;
            TestDumpQuadrant(j, nX, nY);
            const int anViewport[4] = {nX, nY, S / 2, S / 2};
            std::copy(anViewport, anViewport + 4, s.m_anViewport);
            std::copy(anViewport, anViewport + 4, s.m_anViewRectangle);
            s.m_auiViewSize[0] = s.m_auiViewSize[1] = static_cast<uint32_t>(S / 2);

            // The same matrices go to the constant buffer and to the fixed-function stacks below,
            // so that both ways of drawing agree. The combined matrix starts at 0, the view matrix
            // alone at 32.
            g_cConstantBuffer.SetMatrix(0, NavigationMultiply(cProjection, cView).Data());
            g_cConstantBuffer.SetMatrix(32, s.m_afViewMatrix);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(cProjection.Data());
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(cView.Data());
            glViewport(nX, nY, S / 2, S / 2);
            MakeSharedGLContextCurrent();
            cTarget.bind();
            rModel.RenderPass(&s);
            MakeSharedGLContextCurrent();
            cTarget.bind();
            rModel.Draw(&s, false);
            for (CForceObject* pForce : rModel.m_vForces)
            {
                if (!DrawsWithTheModel(pForce))
                    continue;
                // Each force is drawn in its own local space, and the pop keeps its matrix from
                // carrying over to the next one.
                glPushMatrix();
                glMultMatrixf(pForce->GetLocalMatrix().Data());
                pForce->Draw(&s, false);
                glPopMatrix();
            }
        }
        if (pImage == nullptr)
            continue;
        glFinish();
        glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, S);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        // FreeImage pads rows to four bytes, while an alignment of 1 packs them without gaps. The
        // two agree here because a row is 1024 * 3 = 3072 bytes, a multiple of four. A side of
        // 1023 would give 3069 against 3072 and skew the image.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glViewport(0, 0, S, S);
        // Rows bottom-up, as FreeImage keeps them.
        glReadPixels(0, 0, S, S, GL_BGR, GL_UNSIGNED_BYTE, FreeImage_GetBits(pImage));
        glFinish();
        const QByteArray strPath =
            (strFilename + QString::fromStdString(TestDumpImageName(strMode)) + ".png").toUtf8();
        // An image that cannot be saved is skipped.
        const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(strPath.constData());
        if (eFormat == FIF_UNKNOWN || !FreeImage_Save(eFormat, pImage, strPath.constData(), 2048))
            bAll = false;
    }
    if (pImage != nullptr)
        FreeImage_Unload(pImage);
    glPopAttrib();
    cTarget.release();
    return bAll;
}
