// Billboard images: every view of the tree is rendered with an orthographic camera into its place of
// one square offscreen image, once per material map, with the viewport's render-mode shaders. The
// opacity picture comes first; it gives the other maps their coverage (for edge padding) and every
// view its outline.

#include "export/billboard/Billboard.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ImagePadding.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <QOpenGLFramebufferObject>

#include <FreeImage.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

namespace
{
// The window that shows the model: the document of the model, else the active one.
CTreeDocument* BillboardWindow(CTreeModel& rModel)
{
    CTreeDocument* pDocument = CExportManager::Instance()->FindDocumentOfModel(&rModel);
    if (pDocument == nullptr && g_pSysApp != nullptr)
        pDocument = dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem());
    return pDocument;
}
} // namespace

CBillboardRenderScope::CBillboardRenderScope(CTreeModel& rModel, bool bTextureVariations)
    : m_rModel(rModel), m_uiDrawFlags(rModel.m_uiDrawFlags), m_strRenderMode(rModel.m_strRenderMode),
      m_bBillboard(rModel.m_bBillboardRender), m_nLodPreviewMode(rModel.m_nLodPreviewMode),
      m_fLodManualPosition(rModel.m_fLodManualPosition), m_pWindow(BillboardWindow(rModel))
{
    // The window captures an image: its helpers and overlays stay out of the pictures.
    if (m_pWindow != nullptr)
        m_bWindowRenderingImage = m_pWindow->SetRenderingImage(true);
    // Without texture variations the export has no variant materials: the pictures show none.
    g_fMaterialVariationOff = bTextureVariations ? 0.0f : 1.0f;
    // Leaves, branches, fronds, zones and meshes; no bones, hints, normals, targets or proxies.
    m_rModel.m_uiDrawFlags = 543;
    m_rModel.m_bBillboardRender = true;
    // The pictures show the full detail in every view: a level chosen from the view's distance
    // would give each card another level (or, past the last one, nothing at all).
    m_rModel.m_nLodPreviewMode = 0;
    m_rModel.m_fLodManualPosition = 0.0f;
    // The pictures show the tree at rest.
    m_rModel.ResetWindSimulation(true);
}

CBillboardRenderScope::~CBillboardRenderScope()
{
    g_fMaterialVariationOff = 0.0f;
    if (m_pWindow != nullptr)
        m_pWindow->SetRenderingImage(m_bWindowRenderingImage);
    m_rModel.m_uiDrawFlags = m_uiDrawFlags;
    m_rModel.m_bBillboardRender = m_bBillboard;
    m_rModel.m_nLodPreviewMode = m_nLodPreviewMode;
    m_rModel.m_fLodManualPosition = m_fLodManualPosition;
    if (m_rModel.m_strRenderMode != m_strRenderMode)
    {
        m_rModel.SetRenderMode(m_strRenderMode);
        m_rModel.BuildRenderModeShaders();
    }
    glDepthFunc(GL_LESS);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

namespace
{
// Draws the model for one view into its rectangle of the bound square target of nSide pixels.
void DrawBillboardView(CTreeModel& rModel, const SBillboardView& rView, float fTopHeight, int nSide)
{
    const float W = rView.m_fWidth, H = rView.m_fHeight, D = rView.m_fDepth;
    EyeMatrix4 cProjection;
    cProjection.Ortho(-0.5f * W, 0.5f * W, -0.5f * H, 0.5f * H, D, 3.0f * D);
    EyeMatrix4 cView;
    cView.LookAt(rView.m_vCenter - rView.m_vDirection * (2.0f * D), rView.m_vCenter, rView.m_vUp);
    EyeMatrix4 cInverse = cView;
    cInverse.Invert();

    SViewState s;
    const EyeVec3 vEye = rView.m_vCenter - rView.m_vDirection * (2.0f * D);
    for (int k = 0; k < 3; ++k)
    {
        s.m_afEye[k] = vEye[k];
        s.m_afDirection[k] = rView.m_vDirection[k];
        s.m_afRight[k] = rView.m_vRight[k];
        s.m_afUp[k] = rView.m_vUp[k];
    }
    std::copy(cView.Data(), cView.Data() + 16, s.m_afViewMatrix);
    std::copy(cInverse.Data(), cInverse.Data() + 16, s.m_afInverseViewMatrix);
    std::copy(cProjection.Data(), cProjection.Data() + 16, s.m_afProjectionMatrix);
    s.m_fNearPlane = D;
    s.m_fFarPlane = 3.0f * D;
    s.m_bAutomaticPlanes = false;
    s.m_bOrthographic = true;
    s.m_bOffscreenSquareRender = true;
    s.m_bLeaveOutSceneObjects = true;
    s.m_bNoAnimation = true;
    s.m_fDepthReference = fTopHeight;
    const float* r = rView.m_vAtlasRect;
    const int anViewport[4] = {int(float(nSide) * r[0]), int(float(nSide) * r[1]), int(float(nSide) * r[2]),
                               int(float(nSide) * r[3])};
    std::copy(anViewport, anViewport + 4, s.m_anViewport);
    std::copy(anViewport, anViewport + 4, s.m_anViewRectangle);
    s.m_auiViewSize[0] = uint32_t(std::max(anViewport[2], 0));
    s.m_auiViewSize[1] = uint32_t(std::max(anViewport[3], 0));
    s.m_nObjectPass = 0;

    g_cConstantBuffer.SetMatrix(0, NavigationMultiply(cProjection, cView).Data());
    g_cConstantBuffer.SetMatrix(32, s.m_afViewMatrix);
    glViewport(anViewport[0], anViewport[1], anViewport[2], anViewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(cProjection.Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(cView.Data());
    rModel.RenderPass(&s);
    rModel.Draw(&s, false);
    // Geometry forces included in the model or occluding it, each under its own matrix. The view
    // state left the scene objects out of the model's drawing; these are drawn on purpose.
    SViewState sForces = s;
    sForces.m_bLeaveOutSceneObjects = false;
    for (CForceObject* pForce : rModel.m_vForces)
    {
        if (pForce == nullptr || pForce->GetForceType() != eForceGeometry)
            continue;
        EyeProperty* pInclude = pForce->FindProperty("Mesh:Include in model");
        EyeProperty* pOccluder = pForce->FindProperty("Mesh:Ambient occluder");
        if (!((pInclude != nullptr && pInclude->GetBool()) || (pOccluder != nullptr && pOccluder->GetBool())))
            continue;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(pForce->GetLocalMatrix().Data());
        pForce->Draw(&sForces, false);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

// The 24-bit BGR rows read back (row 0 at the bottom) as a bitmap whose scan line y is row y.
FIBITMAP* BillboardBitmap(std::vector<uint8_t>& vPixels, int nSide)
{
    return FreeImage_ConvertFromRawBits(vPixels.data(), nSide, nSide, nSide * 3, 24, FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
}

// The 100 x 100 coverage mask of a view's picture in the opacity image: cut out, scaled with
// Catmull-Rom filtering, a pixel covered when its blue byte exceeds 3.
std::vector<uint32_t> BillboardViewMask(FIBITMAP* pImage, int nSide, const SBillboardView& rView)
{
    constexpr int c_nMask = 100;
    std::vector<uint32_t> vMask((c_nMask * c_nMask + 31) / 32, 0u);
    const float* r = rView.m_vAtlasRect;
    const auto Pixel = [nSide](float f)
    { return static_cast<int>(float(nSide) * std::clamp(f, 0.0f, 1.0f)); };
    const int nLeft = Pixel(r[0]), nRight = Pixel(r[0] + r[2]);
    const int nTop = Pixel(1.0f - (r[1] + r[3])), nBottom = Pixel(1.0f - r[1]);
    if (pImage == nullptr || nRight <= nLeft || nBottom <= nTop)
        return vMask;
    FIBITMAP* pCut = FreeImage_Copy(pImage, nLeft, nTop, nRight, nBottom);
    FIBITMAP* pSmall =
        pCut != nullptr ? FreeImage_Rescale(pCut, c_nMask, c_nMask, FILTER_CATMULLROM) : nullptr;
    if (pSmall != nullptr)
    {
        const int nBytes = static_cast<int>(FreeImage_GetBPP(pSmall) / 8);
        for (int y = 0; y < c_nMask; ++y)
        {
            const BYTE* pRow = FreeImage_GetScanLine(pSmall, y);
            for (int x = 0; x < c_nMask; ++x)
                if (pRow[x * nBytes + FI_RGBA_BLUE] > 3)
                {
                    const size_t uiBit = static_cast<size_t>(y * c_nMask + x);
                    vMask[uiBit / 32] |= 1u << (uiBit % 32);
                }
        }
    }
    for (FIBITMAP* p : {pSmall, pCut})
        if (p != nullptr)
            FreeImage_Unload(p);
    return vMask;
}

// The run's own folder for its billboard images, made on first use and kept in the context's
// temporary files; the system's temporary folder when it cannot be made.
std::string BillboardImageFolder(CExportContext& rContext)
{
    for (const std::string& strFile : rContext.m_vTemporaryFiles)
        if (QFileInfo(QString::fromStdString(strFile)).fileName().startsWith("grovix-billboard-") &&
            QFileInfo(QString::fromStdString(strFile)).isDir())
            return strFile;
    QTemporaryDir cFolder(QDir::tempPath() + "/grovix-billboard-XXXXXX");
    if (!cFolder.isValid())
        return QDir::tempPath().toStdString();
    cFolder.setAutoRemove(false);
    const std::string strFolder = QDir::cleanPath(cFolder.path()).toStdString();
    rContext.m_vTemporaryFiles.insert(rContext.m_vTemporaryFiles.begin(), strFolder);
    return strFolder;
}
} // namespace

bool GenerateBillboardImages(CExportContext& rContext, const std::string& strBaseName,
                             std::vector<int>& vMaps, CAssets::SMaterial& rMaterial,
                             std::vector<SBillboardView>& vViews)
{
    CExportManager* pManager = CExportManager::Instance();
    if (pManager->CheckCancel())
    {
        vMaps.clear();
        return false;
    }
    pManager->SetProgress("Generating billboards", 0.0f);
    rMaterial = CAssets::SMaterial();
    rMaterial.m_nID = 9999;
    rMaterial.m_strName = strBaseName + "_Billboard_Mat";
    const SExportOptions& o = rContext.m_sOptions;
    SetUpBillboardViews(o, vViews);
    if (!FitBillboardViews(rContext.m_sRoot, o.m_fBillboardTopDownHeight, vViews))
    {
        vMaps.clear();
        return false;
    }
    // A side outside what a framebuffer holds would fail to render: it is kept within 16 .. 8192.
    const int S = std::clamp(o.m_nTextureBillboardSize, 16, 8192);
    PlaceBillboardViews(vViews, S);

    CTreeModel* pModel = rContext.m_pModel;
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (pModel == nullptr || QOpenGLContext::currentContext() == nullptr)
    {
        // Without a model or an OpenGL context no picture can be rendered: no billboard at all.
        if (g_pSysApp != nullptr)
            EyePrintf(g_pSysApp, "<warning> Billboards need OpenGL rendering, which is not available; "
                                 "the export has no billboard.\n");
        ClearBillboardViews(vViews);
        vMaps.clear();
        return false;
    }

    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    cFormat.setInternalTextureFormat(GL_RGBA8);
    cFormat.setSamples(0);
    cFormat.setMipmap(false);
    QOpenGLFramebufferObject cTarget(S, S, cFormat);
    const auto Bind = [&cTarget]()
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        cTarget.bind();
    };
    Bind();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPixelStorei(GL_PACK_ROW_LENGTH, S);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    bool bRendered = true;
    {
        CBillboardRenderScope cScope(*pModel, o.m_bTextureVariations);
        OrderBillboardMaps(vMaps);
        const size_t uiPixels = static_cast<size_t>(S) * static_cast<size_t>(S);
        std::vector<uint8_t> vColor(3 * uiPixels), vCoverage(4 * uiPixels, 0);
        // The opacity pass's coverage (its green byte) as the padding reads it; its rows are the rows
        // read back, as the bitmaps' scan lines are.
        const QImage cCoverage(vCoverage.data(), S, S, 4 * S, QImage::Format_RGB32);
        std::vector<int32_t> vNearest;
        // The images go to a folder of their own per export, so that two exports running at once
        // never write into each other's pictures; the folder is listed first so that the context
        // removes it after the files it holds.
        const std::string strFolder = BillboardImageFolder(rContext);
        for (size_t j = 0; j < vMaps.size(); ++j)
        {
            const int k = vMaps[j];
            if (k < 0 || k >= CAssets::eMapCount)
                continue;
            if (pManager->CheckCancel())
                break;
            pManager->SetProgress("Generating billboards", float(j) / float(vMaps.size()));
            pModel->SetRenderMode(GetBillboardMapShader(k));
            if (!pModel->BuildRenderModeShaders())
            {
                // The build has reported its error; a picture drawn without programs would be empty.
                // The export fails as the tree's own failed build does.
                if (g_pSysApp != nullptr)
                    EyePrintf(g_pSysApp,
                              "<error> The billboard images could not be rendered: the render "
                              "mode \"%s\" failed to build.\n",
                              pModel->m_strRenderMode.c_str());
                rContext.m_bRenderingFailed = true;
                bRendered = false;
                break;
            }
            Bind();
            const float* afClear = GetBillboardMapClearColor(k);
            glClearColor(afClear[0], afClear[1], afClear[2], afClear[3]);
            glViewport(0, 0, S, S);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glEnable(GL_TEXTURE_2D);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            // Right after its programs were rebuilt, the model's first two passes do not reliably show
            // it when it was never drawn in a window (a batch run on the off-screen platform): the
            // first card came out with other shading and the second empty. Two unseen passes go
            // first, so that every card shows the same model.
            if (!vViews.empty())
            {
                for (int nWarmUp = 0; nWarmUp < 2; ++nWarmUp)
                    DrawBillboardView(*pModel, vViews.front(), o.m_fBillboardTopDownHeight, S);
                Bind();
                glViewport(0, 0, S, S);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            for (const SBillboardView& rView : vViews)
                DrawBillboardView(*pModel, rView, o.m_fBillboardTopDownHeight, S);
            glFinish();
            if (k == CAssets::eMapOpacity)
            {
                glReadPixels(0, 0, S, S, GL_BGRA, GL_UNSIGNED_BYTE, vCoverage.data());
                ComputeNearestCoveredPixels(cCoverage, vNearest);
            }
            glReadPixels(0, 0, S, S, GL_BGR, GL_UNSIGNED_BYTE, vColor.data());
            FIBITMAP* pImage = BillboardBitmap(vColor, S);
            if (k != CAssets::eMapOpacity)
                PadImageEdges(pImage, cCoverage, vNearest);
            else
                for (SBillboardView& rView : vViews)
                    TraceBillboardOutline(BillboardViewMask(pImage, S, rView), 100, 100, 3, rView.m_vOutline,
                                          rView.m_vOutlineIndices);
            const std::string strPath = strFolder + "/Billboard_" + GetMaterialMapName(k) + ".tif";
            // An uncompressed TIFF.
            const bool bSaved =
                pImage != nullptr && FreeImage_Save(FIF_TIFF, pImage, strPath.c_str(), TIFF_NONE) != FALSE;
            if (pImage != nullptr)
                FreeImage_Unload(pImage);
            if (!bSaved)
            {
                if (g_pSysApp != nullptr)
                    EyePrintf(g_pSysApp, "<warning> The billboard image \"%s\" could not be written.\n",
                              strPath.c_str());
                continue;
            }
            rContext.m_vTemporaryFiles.push_back(strPath);
            CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[k];
            rMap.m_uiFlags |= CAssets::c_uiTexEnabled;
            rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
            rMap.m_strTexFilename = strPath;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    cTarget.release();
    if (!bRendered)
    {
        ClearBillboardViews(vViews);
        vMaps.clear();
    }
    return bRendered;
}
