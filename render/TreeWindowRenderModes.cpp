// Render modes of the tree window: the menus listing the ".fx" files of the application's and the
// user's render-mode folders, the choice of one, and offscreen images drawn with a temporary one.
#include "render/TreeWindow.h"

#include "eye/ConstantBuffer.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QOpenGLFramebufferObject>
#include <QStandardPaths>

namespace
{
constexpr uint32_t c_uiShadowsFlag = 0x800;
constexpr uint32_t c_uiViewportExtras = 0x20 | 0x40 | 0x80 | 0x100;

QString ApplicationRenderModeFolder()
{
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return QDir::cleanPath(QString::fromStdString(strApp) + "/../render_modes");
}

QString UserRenderModeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/render_modes/";
}

// Readable entries of a folder, no links, by name with letter case ignored: the menu, Ctrl+digit and
// the model's default render mode then agree on every machine, whatever order the file system lists.
QFileInfoList ListFolder(const QString& strFolder, QDir::Filters eKinds)
{
    return QDir(strFolder).entryInfoList(eKinds | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                         QDir::Name | QDir::IgnoreCase);
}

bool IsRenderModeFile(const QFileInfo& cInfo)
{
    return cInfo.isFile() && cInfo.suffix().compare("fx", Qt::CaseInsensitive) == 0;
}

// The menu text of a render-mode file: leading underscores off, the others blanks, no extension.
QString RenderModeLabel(const QString& strFileName)
{
    QString strLabel = strFileName;
    while (strLabel.startsWith('_'))
        strLabel.remove(0, 1);
    strLabel.replace('_', ' ');
    const int nDot = strLabel.lastIndexOf('.');
    if (nDot >= 0 && strLabel.mid(nDot + 1).compare("fx", Qt::CaseInsensitive) == 0)
        strLabel.truncate(nDot);
    return strLabel;
}
} // namespace

bool CTreeWindow::StoreRenderMode(const std::string& strFile)
{
    const bool bLightmapBefore = m_cTreeModel.m_bLightmapRenderMode;
    m_cTreeModel.SetRenderMode(strFile);
    return m_cTreeModel.m_bLightmapRenderMode != bLightmapBefore;
}

void CTreeWindow::BuildRenderModeMenu(QMenu* pMenu, bool bUserFolder, QString strFolder)
{
    if (pMenu == nullptr)
        return;
    const QString strBase = bUserFolder ? UserRenderModeFolder() : ApplicationRenderModeFolder();
    const bool bTopLevel = strFolder.isEmpty();
    if (bTopLevel)
        strFolder = QDir(strBase).absolutePath();
    if (!QFileInfo::exists(strFolder))
        return;
    const QDir cBase(strBase);
    int nShortcut = bUserFolder ? 999 : 1;
    bool bSeparatorPending = bUserFolder && bTopLevel;
    const QString strCurrent = QString::fromStdString(m_cTreeModel.m_strRenderMode);

    for (const QFileInfo& cInfo : ListFolder(strFolder, QDir::Files))
    {
        if (!IsRenderModeFile(cInfo))
            continue;
        QString strLabel = RenderModeLabel(cInfo.fileName());
        if (bTopLevel && nShortcut < 9)
            strLabel += "\tCtrl+" + QString::number(nShortcut++);
        const QString strRelative = cBase.relativeFilePath(cInfo.absoluteFilePath());
        if (bSeparatorPending)
        {
            pMenu->addSeparator();
            bSeparatorPending = false;
        }
        QAction* pAction = pMenu->addAction(strLabel);
        pAction->setData(strRelative);
        pAction->setCheckable(true);
        pAction->setChecked(strRelative == strCurrent);
        connect(pAction, &QAction::triggered, this, &CTreeWindow::SlotSetRenderMode);
    }

    bool bFirstFolder = true;
    for (const QFileInfo& cInfo : ListFolder(strFolder, QDir::Dirs))
    {
        if (bTopLevel && bFirstFolder)
        {
            pMenu->addSeparator();
            bSeparatorPending = false;
        }
        bFirstFolder = false;
        QString strTitle = cInfo.fileName();
        while (strTitle.startsWith('_'))
            strTitle.remove(0, 1);
        QMenu* pSubMenu = pMenu->addMenu(strTitle);
        BuildRenderModeMenu(pSubMenu, bUserFolder, cInfo.absoluteFilePath());
    }
}

void CTreeWindow::SlotNewRenderModeMenu()
{
    QMenu cMenu;
    BuildRenderModeMenu(&cMenu, false, QString());
    BuildRenderModeMenu(&cMenu, true, QString());
    if (cMenu.exec(QCursor::pos()) == nullptr)
    {
        // Closed without a choice: edited render-mode files are compiled again.
        m_cTreeModel.m_bRenderModesDirty = true;
        RequestRedraw();
    }
}

void CTreeWindow::SlotSetRenderMode()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    if (StoreRenderMode(pAction->data().toString().toStdString()))
    {
        m_cTreeModel.SetNeedsCompute();
        m_cTreeModel.m_bInvalidateRendering = true;
    }
    m_cTreeModel.m_bRenderModesDirty = true;
    RequestRedraw();
}

void CTreeWindow::SetRenderModeByIndex(int nIndex)
{
    const QString strFolder = ApplicationRenderModeFolder();
    int nCount = 0;
    for (const QFileInfo& cInfo : ListFolder(strFolder, QDir::Files | QDir::Dirs))
    {
        if (!IsRenderModeFile(cInfo))
            continue;
        if (nCount++ != nIndex)
            continue;
        if (StoreRenderMode(QDir(strFolder).relativeFilePath(cInfo.absoluteFilePath()).toStdString()))
            m_cTreeModel.SetNeedsCompute();
        m_cTreeModel.m_bRenderModesDirty = true;
        RequestRedraw();
        return;
    }
}

void CTreeWindow::RenderImageWithRenderMode(uint32_t uiWidth, uint32_t uiHeight, bool bKeepGround,
                                            bool bShadows, const std::string& strRenderMode,
                                            bool bOverrideBackground, const float* pafColor,
                                            QOpenGLFramebufferObject* pTarget)
{
    CTreeModel& rModel = m_cTreeModel;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;

    // The wind is drawn as the view draws it: a timeline that drives the wind keeps driving it, so an
    // image sequence over the timeline follows the timeline's wind curve.
    const uint32_t uiFlagsBefore = rModel.m_uiDrawFlags;
    uint32_t uiFlags = uiFlagsBefore & ~(c_uiViewportExtras | c_uiShadowsFlag);
    if (bShadows)
        uiFlags |= c_uiShadowsFlag;
    rModel.m_uiDrawFlags = uiFlags;
    if ((uiFlags & c_uiShadowsFlag) != (uiFlagsBefore & c_uiShadowsFlag))
        m_bShadowBufferDirty = true;

    EyeProperty* pStyle = m_vProperties[ePropBackgroundStyle];
    const int32_t nStyleBefore = pStyle->GetInt();
    float afBackgroundBefore[4];
    std::copy(rSystem.m_afBackgroundColor, rSystem.m_afBackgroundColor + 4, afBackgroundBefore);
    // The chosen colour goes to the display system alone (the document's colour property stays), and
    // a background image the active view shows is switched off for the image and back on after it.
    const bool bOverride = bOverrideBackground && pafColor != nullptr;
    const bool bToggleBackground =
        bOverride && rSystem.GetProjection(rSystem.m_nActiveView)->m_bShowBackground;
    if (bOverride)
    {
        pStyle->SetInt(1);
        rSystem.SetBackgroundColor(pafColor);
        if (bToggleBackground)
            rSystem.ToggleBackground();
    }

    const int32_t nWidthBefore = m_nWidth, nHeightBefore = m_nHeight;
    const bool bGroundAllowedBefore = rSystem.m_bGroundAllowed;
    rSystem.m_bGroundAllowed = bGroundAllowedBefore && bKeepGround;
    rSystem.m_bBackgroundOverride = bOverrideBackground;
    const std::string strModeBefore = rModel.m_strRenderMode;
    if (!strRenderMode.empty() && strRenderMode != strModeBefore)
    {
        StoreRenderMode(strRenderMode);
        rModel.BuildRenderModeShaders();
    }

    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (pTarget != nullptr)
        pTarget->bind();
    SetSize(int32_t(uiWidth), int32_t(uiHeight));
    // Nothing shows selected in the image: the scene's light, wind object and cameras, then every
    // object of the model (links and forces included). The user's selection comes back afterwards.
    std::vector<EyeSandboxIcon*> vSelected;
    for (EyeSandboxIcon* pSingleton :
         {static_cast<EyeSandboxIcon*>(rModel.m_pLight), static_cast<EyeSandboxIcon*>(rModel.m_pFan)})
        if (pSingleton != nullptr && pSingleton->IsSelected())
            vSelected.push_back(pSingleton);
    rSystem.CollectSceneCameras();
    for (Eye3dCamera* pCamera : rSystem.m_vSceneCameras)
        if (pCamera->IsSelected())
            vSelected.push_back(pCamera);
    for (EyeDisplayObject* pObject : rSystem.m_vRootObjects)
        if (pObject->IsSelected())
            vSelected.push_back(pObject);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode != nullptr && pNode->IsSelected())
                vSelected.push_back(pNode);
    }
    for (CForceObject* pForce : rModel.m_vForces)
        if (pForce->IsSelected())
            vSelected.push_back(pForce);
    for (CLink* pLink : rModel.m_vLinks)
        if (pLink->IsSelected())
            vSelected.push_back(pLink);
    for (EyeSandboxIcon* pSingleton :
         {static_cast<EyeSandboxIcon*>(rModel.m_pLight), static_cast<EyeSandboxIcon*>(rModel.m_pFan)})
        if (pSingleton != nullptr)
            pSingleton->SetSelected(false);
    rSystem.CollectSceneCameras();
    for (Eye3dCamera* pCamera : rSystem.m_vSceneCameras)
        pCamera->SetSelected(false);
    rModel.SetAllSelected(false, true);
    rSystem.DeselectAll();
    rSystem.GetEditTools()->ClearBends();

    m_bRenderingImage = true;
    Render();

    g_cConstantBuffer.Set4(386, 0.0f, 0.0f, 0.0f, 0.0f);
    rModel.m_uiDrawFlags = uiFlagsBefore;
    if ((uiFlags & c_uiShadowsFlag) != (uiFlagsBefore & c_uiShadowsFlag))
        m_bShadowBufferDirty = true;
    pStyle->SetInt(nStyleBefore);
    rSystem.m_bGroundAllowed = bGroundAllowedBefore;
    rSystem.m_bBackgroundOverride = false;
    rSystem.SetBackgroundColor(afBackgroundBefore);
    m_bRenderingImage = false;
    if (bToggleBackground)
        rSystem.ToggleBackground();
    if (rModel.m_strRenderMode != strModeBefore)
    {
        StoreRenderMode(strModeBefore);
        rModel.BuildRenderModeShaders();
    }
    // The selection the user had before the image (duplicates from the several lists are harmless).
    for (EyeSandboxIcon* pObject : vSelected)
        if (!pObject->IsSelected())
            pObject->SetSelected(true);
    if (!vSelected.empty())
        rSystem.UpdateManipulators();
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (pTarget != nullptr)
        pTarget->bind();
    SetSize(nWidthBefore, nHeightBefore);
}
