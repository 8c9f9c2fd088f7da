// The "Save Image" bakes of the stitch, branch-mesh and mesh-converter nodes: a one-off export context
// holding only the asking node's geometry, rendered by the unwrapped-texture renderer into image files
// the user chose.

#include "export/ExportManager.h"

#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "export/context/UnwrapRender.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeTextureBakes.h"
#include "model/tree/TreeModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace
{
constexpr const char* c_szBakeFilter =
    "Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;"
    "Targa (*.tga);;TIFF (*.tif *.tiff);;";
constexpr const char* c_szBakeSelectedFilter = "Portable Network Graphics (*.png)";

bool IsBatch()
{
    return g_pSysApp == nullptr || g_pSysApp->IsBatchMode();
}

// The texture format of a bake path: the text after its last "." in upper case ("PNG", "TIF",
// "JPEG"); empty when the file name has no extension.
std::string BakeFormatOf(const std::string& strPath)
{
    const std::string strName = QFileInfo(QString::fromStdString(strPath)).fileName().toStdString();
    const size_t uiDot = strName.find_last_of('.');
    if (uiDot == std::string::npos || uiDot + 1 >= strName.size())
        return std::string();
    std::string strFormat = strName.substr(uiDot + 1);
    for (char& c : strFormat)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return strFormat;
}

// The main window's image-job flag (its idle and draw passes rest while it is set).
void SetImageJob(bool bRunning)
{
    if (QWidget* pMain = CExportManager::FindMainWindow())
        QMetaObject::invokeMethod(pMain, "SetImageJobRunning", Qt::DirectConnection, Q_ARG(bool, bRunning));
}
} // namespace

// The image formats a bake writes, by the upper-cased extension of its path.
bool IsBakeImageFormat(const std::string& strFormat)
{
    static const char* const s_aszFormats[] = {"BMP", "JPG", "JPEG", "PNG", "TGA", "TIF", "TIFF"};
    return std::any_of(std::begin(s_aszFormats), std::end(s_aszFormats),
                       [&strFormat](const char* sz) { return strFormat == sz; });
}

// The texture format of a bake path (upper case), or empty with a message when the path cannot be
// baked to: no extension, or one of no image format the bake writes.
std::string CheckBakeImagePath(const std::string& strPath)
{
    const std::string strFormat = BakeFormatOf(strPath);
    if (strFormat.empty())
    {
        EyePrintf(g_pSysApp,
                  "<error> The image \"%s\" has no file extension: choose a name ending in .bmp, .jpg, "
                  ".png, .tga or .tif; nothing was baked.\n",
                  strPath.c_str());
        return std::string();
    }
    if (!IsBakeImageFormat(strFormat))
    {
        EyePrintf(g_pSysApp,
                  "<error> Images cannot be baked as \"%s\": choose a name ending in .bmp, .jpg, .png, "
                  ".tga or .tif; nothing was baked.\n",
                  strPath.c_str());
        return std::string();
    }
    return strFormat;
}

std::string CExportManager::BakeStitchTextures(CNode* pNode, int nWidth, int nHeight)
{
    return BakeNodeTextures(0, {pNode}, nWidth, nHeight, std::string());
}

std::string CExportManager::BakeBranchMeshTextures(const std::vector<CNode*>& vNodes, int nWidth, int nHeight)
{
    return BakeNodeTextures(1, vNodes, nWidth, nHeight, std::string());
}

namespace
{
// The mesh converter's actions bake through the export manager.
const bool s_bConversionBakeRegistered = []
{
    g_pfnBakeConversionTextures = [](CNode* pNode, int nWidth, int nHeight, const std::string& strPath)
    { return CExportManager::Instance()->BakeConversionTextures(pNode, nWidth, nHeight, strPath); };
    return true;
}();

// The stitches' band material buttons reach the bake through their kind's hook.
const bool s_bStitchBakeRegistered = []()
{
    StitchTextureBake() = [](CNode* pNode, int nWidth, int nHeight)
    { return CExportManager::Instance()->BakeStitchTextures(pNode, nWidth, nHeight); };
    return true;
}();

// The branch meshes' bake buttons reach the bake through their kind's hook.
const bool s_bBranchMeshBakeRegistered = []()
{
    BranchMeshTextureBake() = [](const std::vector<CNode*>& vNodes, int nWidth, int nHeight)
    { return CExportManager::Instance()->BakeBranchMeshTextures(vNodes, nWidth, nHeight); };
    return true;
}();
} // namespace

std::string CExportManager::BakeConversionTextures(CNode* pNode, int nWidth, int nHeight,
                                                   const std::string& strPath)
{
    return BakeNodeTextures(2, {pNode}, nWidth, nHeight, strPath);
}

std::string CExportManager::BakeNodeTextures(int nKind, const std::vector<CNode*>& vNodes, int nWidth,
                                             int nHeight, const std::string& strGivenPath)
{
    CNode* pFirst = vNodes.empty() ? nullptr : vNodes.front();
    CGenerator* pGenerator = pFirst != nullptr ? pFirst->GetGenerator() : nullptr;
    CTreeModel* pModel = pGenerator != nullptr ? pGenerator->GetTreeModel() : nullptr;
    if (pModel == nullptr)
        return std::string();

    std::string strPath = strGivenPath;
    if (strPath.empty())
    {
        QWidget* pMain = FindMainWindow();
        if (IsBatch() || pMain == nullptr)
        {
            // A batch run never asks; without a file there is nothing to bake.
            EyePrintf(g_pSysApp, "<warning> Baking textures needs an image file; nothing was baked.\n");
            return std::string();
        }
        QString strChosen;
        QString strSelected = c_szBakeSelectedFilter;
        const QString strDefault = QString::fromStdString(pGenerator->GetName()) + ".png";
        QMetaObject::invokeMethod(pMain, "GetSaveFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strChosen), Q_ARG(QWidget*, pMain),
                                  Q_ARG(QString, QCoreApplication::translate("CExportManager", "Save Image")),
                                  Q_ARG(QString, QString(c_szBakeFilter)), Q_ARG(QString, strDefault),
                                  Q_ARG(int, 0), Q_ARG(QString*, &strSelected));
        strPath = strChosen.toStdString();
    }
    // A cancelled dialog, or a path that names no image format, bakes nothing.
    const std::string strFormat = strPath.empty() ? std::string() : CheckBakeImagePath(strPath);
    if (strFormat.empty())
    {
        SetImageJob(false);
        return std::string();
    }

    SetImageJob(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->BeginWaitCursor();
    m_pModel = pModel;

    SExportOptions sOptions;
    sOptions.m_bInclude3dGeometry = true;
    sOptions.m_nVertexBlends = 1;
    sOptions.m_eGrouping = 0;
    sOptions.m_nGroupHierarchyLevel = 0;
    sOptions.m_bGame = true;
    sOptions.m_strTextureSaveFormat = strFormat;

    m_pContext = new CExportContext(pModel, sOptions);
    m_pContext->m_bBakeSingleNode = 1;
    m_pContext->m_vBakeImageSize =
        EyeVec2(static_cast<float>(std::max(1, nWidth)), static_cast<float>(std::max(1, nHeight)));
    if (nKind == 1)
        m_pContext->m_bBakeBranchMesh = 1;
    else if (nKind == 2 && g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    m_strFilename = QString::fromStdString(strPath);

    for (CNode* pNode : vNodes)
        if (pNode != nullptr)
            pNode->CollectExportBatches(m_pContext);
    m_pContext->CollectMaterials(nullptr);

    if (nKind == 1)
        RenderBranchMeshBakeTextures(*m_pContext, strPath);
    else
        ExportUnwrappedTextures(*m_pContext, strPath, nullptr, nKind == 2, false, nullptr);
    m_pContext->RestoreMaterialResolutions();
    const bool bWritten = m_pContext->m_nUnwrapImagesWritten > 0;
    delete m_pContext;
    m_pContext = nullptr;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->EndWaitCursor();
        g_pSysApp->RequestRedraw();
    }
    SetImageJob(false);
    // A bake that wrote nothing (no OpenGL, a failed write) answers no file.
    if (!bWritten)
    {
        EyePrintf(g_pSysApp, "<error> The bake wrote no image to [%s].\n", strPath.c_str());
        return std::string();
    }
    return strPath;
}
