// The application services the main window offers to the rest of the program through EyeSysApp.
// Services that act on parts of a tree window the program does not have yet (its 3D display system,
// edit modes, manipulators, panes) answer as EyeSysApp does; those are not overridden here.
#include "app/Analytics.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/PathHelpers.h"
#include "app/TextFormat.h"
#include "assets/FbxSceneLoader.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "editors/TimelineDock.h"
#include "eye/EyePropertyContainer.h"
#include "eye/ViewState.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "platform/QtOpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "widgets/MessageConsole.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <embree3/rtcore.h>
#include <mutex>
#include <omp.h>

EyeGuid MainWindow::CreateGuid()
{
    return EyeGuid::CreateRandom();
}

void MainWindow::SelectionChanged(bool bRebuildNow)
{
    m_bSelectionPending = true;
    m_bStatusPending = true;
    if (bRebuildNow)
    {
        // The property bar takes the active tree window's selection now instead of at the next pass.
        m_bPropertyBarRebuild = false;
        m_bAssetPanesPending = true;
        m_bSelectionPending = false;
        if (m_pPropertyBar != nullptr && !m_bClosing)
            m_pPropertyBar->SetObjects(GetPropertyBarObjects(), false);
    }
    ScheduleIdle(1);
}

void MainWindow::RequestPropertyBarUpdate(bool bRebuild, bool bImmediate)
{
    if (m_bBatchMode)
        return;
    if (bImmediate)
    {
        if (m_pPropertyBar != nullptr && !m_bClosing)
        {
            if (bRebuild)
                m_pPropertyBar->RebuildRows();
            else
                m_pPropertyBar->RefreshValues();
        }
        return;
    }
    // The rows may name properties that change before the next pass: they are not painted until then.
    if (bRebuild && m_pPropertyBar != nullptr)
        m_pPropertyBar->GetToolbox()->m_bRebuildPending = true;
    m_bPropertyBarRebuild = m_bPropertyBarRebuild || bRebuild;
    m_bPropertyBarPending = true;
    ScheduleIdle(1);
}

void MainWindow::RequestFullRedraw()
{
    m_bViewRefreshPending = true;
    ScheduleIdleDraw(1);
}

void MainWindow::RequestRedraw()
{
    if (m_bBatchMode)
        return;
    m_nRedrawFlags = 1;
    ScheduleIdleDraw(1);
}

void MainWindow::RequestUpdate(int nFlags)
{
    m_nRedrawFlags |= static_cast<std::uint8_t>(nFlags);
    m_bEditorUpdatePending = true;
    ScheduleIdle(1);
}

void MainWindow::RequestStatusUpdate()
{
    m_bStatusPending = true;
    ScheduleIdle(1);
}

void MainWindow::RequestMeshPaneRefresh(int nValue)
{
    m_bMeshPaneRefreshPending = true;
    m_bMeshPaneRefreshFull = nValue != 0;
    ScheduleIdle(1);
}

void MainWindow::ShowWindowProperties()
{
    SetAllSelected(false);
    // The property bar then lists the window's own settings.
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
        pTreeWindow->SetSelected(true);
    if (m_pPropertyBarDock != nullptr)
    {
        m_pPropertyBarDock->show();
        m_pPropertyBarDock->raise();
    }
}

void MainWindow::SetPropertyBarFilter(const std::string& strFilter)
{
    m_strStatusText = strFilter;
    m_strPendingPropertyFilter = strFilter;
    m_bPropertyFilterPending = true;
    ScheduleIdle(1);
}

void MainWindow::ShowPropertyGroup(const std::string& strPropertyName)
{
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->ShowProperty(strPropertyName);
    RequestPropertyBarUpdate(false, false);
}

void MainWindow::SetBatchMode(bool bBatchMode)
{
    m_bBatchMode = bBatchMode;
}

void MainWindow::RenameSelected()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return;
    std::vector<EyeDisplayObject*> vSelected;
    pTreeWindow->m_cTreeModel.UpdateCounts(vSelected, false);
    if (vSelected.empty())
        return;

    const bool bSingle = vSelected.size() == 1;
    QInputDialog cDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint);
    cDialog.setWindowTitle("Rename Selected");
    cDialog.setLabelText(bSingle ? "New name" : "New name (multiple selected)");
    cDialog.setTextValue(bSingle ? QString::fromStdString(vSelected.front()->GetName()) : QString());
    if (cDialog.exec() == QDialog::Accepted && !cDialog.textValue().isEmpty())
    {
        // Several objects keep distinct names: the first takes the name, the others are numbered
        // from 2 on.
        const std::vector<std::string> vNames =
            NumberedNames(cDialog.textValue().toStdString(), vSelected.size());
        for (size_t i = 0; i < vSelected.size(); ++i)
        {
            AddUndo(vSelected[i], "rename", false);
            vSelected[i]->SetName(vNames[i]);
        }
    }
    SelectionChanged(false);
    RequestFullRedraw();
    RequestPropertyBarUpdate(true, false);
}

float MainWindow::GetSizeIndicator()
{
    return m_sPreferences.m_fSizeIndicator;
}

void MainWindow::StepTimeline(int32_t nFrames)
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return;
    if (m_pTimelineDock != nullptr)
    {
        // The dock steps from the window's own frame and range.
        m_pTimelineDock->UpdateFromDocument();
        m_pTimelineDock->StepFrames(nFrames);
        RequestRedraw();
        return;
    }
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    const int64_t nLast = int64_t(rModel.m_sTimelineData.m_uiEndFrame);
    const int64_t nFrame =
        std::min(std::max(int64_t(0), int64_t(rModel.m_sTimelineData.m_uiCurrentFrame) + nFrames), nLast);
    rModel.SetTimelineTime(uint32_t(nFrame));
    SetFbxSceneFrame(pTreeWindow->GetFbxCameraScene(), int32_t(nFrame));
    RefreshTimeline();
    RequestRedraw();
}

void MainWindow::GetTimelineFrameRange(uint32_t& ruiFirst, uint32_t& ruiLast)
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (m_pTimelineDock == nullptr || pTreeWindow == nullptr)
        return;
    // The dock shows this window's end frame once it has refreshed from it.
    m_pTimelineDock->UpdateFromDocument();
    ruiFirst = 0;
    ruiLast = m_pTimelineDock->GetLastFrame();
}

void MainWindow::SetTimelineFrame(int32_t nFrame)
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (m_pTimelineDock == nullptr || pTreeWindow == nullptr)
        return;
    m_pTimelineDock->UpdateFromDocument();
    m_pTimelineDock->SetFrame(uint32_t(std::max(int32_t(0), nFrame)));
}

void MainWindow::RefreshTimeline()
{
    if (m_pTimelineDock != nullptr && !m_bClosing)
        m_pTimelineDock->UpdateFromDocument();
}

void MainWindow::RefreshPropertyBar()
{
    // A pending update may still name the properties of a window that is going away: it is dropped,
    // and the bar is rebuilt from the current selection in the next pass (not while the program
    // closes).
    if (m_pPropertyBarTimer != nullptr)
        m_pPropertyBarTimer->stop();
    m_bPropertyBarPending = false;
    m_bPropertyBarRebuild = false;
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->SetObjects({}, false);
    if (!m_bClosing)
        RequestPropertyBarUpdate(true, false);
}

float MainWindow::GetTexelDensityTarget()
{
    return m_sPreferences.m_fTexelDensityTarget;
}

void MainWindow::ScheduleDegradationRecovery()
{
    if (m_pDegradationTimer == nullptr)
    {
        m_pDegradationTimer = new QTimer(this);
        m_pDegradationTimer->setObjectName("DegradationTimer");
        m_pDegradationTimer->setSingleShot(true);
        connect(m_pDegradationTimer, &QTimer::timeout, this,
                &MainWindow::SlotRecoverFromInteractiveDegradation);
    }
    if (!m_pDegradationTimer->isActive())
        m_pDegradationTimer->start(2);
}

void MainWindow::SlotRecoverFromInteractiveDegradation()
{
    // Full detail returns only once the navigation drag has ended.
    if (IsNavigating(0) || IsNavigating(1))
        ScheduleDegradationRecovery();
    else
        RequestRedraw();
}

int MainWindow::GetShadowSampleCount()
{
    static const int c_anCounts[] = {1, 5, 9, 17, 25};
    const int nChoice = m_sPreferences.m_nShadowSamples;
    return nChoice >= 0 && nChoice < 5 ? c_anCounts[nChoice] : 1;
}

void MainWindow::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

bool MainWindow::GetWarnAboutNodeEditLosses()
{
    return m_sPreferences.m_bWarnAboutNodeEditLosses;
}

bool MainWindow::GetHighlightSelectedGeneratorsNodes()
{
    return m_sPreferences.m_bHighlightSelectedGeneratorsNodes;
}

bool MainWindow::GetUseSliders()
{
    return m_sPreferences.m_bUseSliders;
}

void MainWindow::ToggleUseSliders()
{
    m_sPreferences.m_bUseSliders = !m_sPreferences.m_bUseSliders;
    RequestPropertyBarUpdate(true, false);
}

namespace
{
// The thread count of "all processors": the processors this process may run on, unless the user's
// environment names a count ("OMP_NUM_THREADS", its first entry), which every later switch keeps.
int AllProcessorsThreadCount()
{
    if (const char* szCount = std::getenv("OMP_NUM_THREADS"); szCount != nullptr)
    {
        char* pEnd = nullptr;
        const long nCount = std::strtol(szCount, &pEnd, 10);
        if (pEnd != szCount && nCount > 0)
            return static_cast<int>(std::min<long>(nCount, 1L << 16));
    }
    return std::max(1, omp_get_num_procs());
}
} // namespace

void MainWindow::SetMultithreading(bool bOn)
{
    omp_set_num_threads(bOn && m_sPreferences.m_bMultithreading ? AllProcessorsThreadCount() : 1);
}

// A reserved query without callers that the application answers with true.
bool MainWindow::Reserved21()
{
    return true;
}

void MainWindow::NotifyCurvePropertyChanged(const std::string& strPropertyName)
{
    // Bit 0x10 of the model's highlight word follows the value being changed: set for a shape-control
    // value, cleared for any other, so that the sphere of an earlier drag does not show in a later one.
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
    {
        int32_t& rnWord = pTreeWindow->m_cTreeModel.m_nNodeDrawOption;
        if (strPropertyName.find("Shape Control:") != std::string::npos)
            rnWord |= 16;
        else
            rnWord &= ~16;
    }
}

float MainWindow::GetLineWidth()
{
    return 2.0f * m_sPreferences.m_fDisplayScaling + 1.0f;
}

int MainWindow::ResolveNodeGeneratorConflict(const std::string& strMessage, const std::string& strDetail)
{
    // A batch run has nobody to ask; it leaves the conflict alone, as a cancel does.
    if (m_bBatchMode)
        return 3;
    QMessageBox cBox(QMessageBox::Warning, "Resolve Node/Generator Conflict",
                     QString::fromStdString(strMessage), QMessageBox::NoButton, this);
    cBox.setInformativeText(QString::fromStdString(strDetail));
    QPushButton* apButtons[] = {
        cBox.addButton("Generator", QMessageBox::AcceptRole),
        cBox.addButton("Generator (clearing the conflicting node edit)", QMessageBox::AcceptRole),
        cBox.addButton("Node", QMessageBox::AcceptRole),
        cBox.addButton("Cancel", QMessageBox::RejectRole),
    };
    AskInsideEdit(cBox);
    for (int i = 0; i < 3; ++i)
        if (cBox.clickedButton() == apButtons[i])
            return i;
    return 3;
}

void MainWindow::AskInsideEdit(QMessageBox& rBox)
{
    // The box's own event loop runs idle passes; they leave the edit's open undo step alone.
    ++m_nQuestionsInsideEdits;
    rBox.exec();
    --m_nQuestionsInsideEdits;
}

bool MainWindow::ConfirmNodeEditLoss(int nCount)
{
    if (m_bBatchMode || !m_sPreferences.m_bWarnAboutNodeEditLosses)
        return true;
    const QString strText =
        nCount == 1
            ? QString("Warning: this action will result in the loss of 1 node/freehand edit.")
            : QString("Warning: this action will result in the loss of %1 node/freehand edits.").arg(nCount);
    QMessageBox cBox(QMessageBox::Warning, "Confirm Node Edit Loss", strText, QMessageBox::NoButton, this);
    cBox.setInformativeText("Continue?");
    QPushButton* pAlwaysYes = cBox.addButton("Always Yes", QMessageBox::AcceptRole);
    QPushButton* pYes = cBox.addButton("Yes", QMessageBox::AcceptRole);
    cBox.addButton("No", QMessageBox::RejectRole);
    AskInsideEdit(cBox);
    if (cBox.clickedButton() == pAlwaysYes)
    {
        m_sPreferences.m_bWarnAboutNodeEditLosses = false;
        return true;
    }
    return cBox.clickedButton() == pYes;
}

int MainWindow::GetFanVisibility()
{
    return m_sPreferences.m_nFanVisibility;
}

void MainWindow::SetFanVisibility(int nVisibility)
{
    m_sPreferences.m_nFanVisibility = nVisibility;
    UpdateActions();
}

bool MainWindow::WarnUnsupportedExport(int nKind)
{
    // Batch exports warn too: the batch tree window is the current one there.
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr || nKind < 0 || nKind > 3)
        return false;
    const uint8_t uBit = static_cast<uint8_t>(1u << nKind);
    if ((pTreeWindow->m_uExportWarnings & uBit) != 0)
        return true;
    pTreeWindow->m_uExportWarnings |= uBit;
    static const char* const c_apWarnings[] = {
        "<warning>Exporting of camera facing geometry not supported in this version.\n",
        "<warning>Exporting of proxies not supported in this version.\n",
        nullptr,
        "<warning>Quads not supported in this version, reverting to triangles.\n",
    };
    if (c_apWarnings[nKind] != nullptr)
        EyePrintf(this, "%s", c_apWarnings[nKind]);
    return false;
}

int MainWindow::GetControlScheme()
{
    return m_sPreferences.m_eControlScheme;
}

void MainWindow::Print(const std::string& strText)
{
    // One lock serialises the messages of OpenMP worker threads. It is recursive: an alert box shown
    // for one message runs an event loop in which the same thread may print again.
    static std::recursive_mutex s_cOutputMutex;
    std::lock_guard<std::recursive_mutex> cLock(s_cOutputMutex);
    CConsoleView* pConsole = GetConsole();
    if (m_bBatchMode || pConsole == nullptr)
    {
        std::fputs(strText.c_str(), stdout);
        std::fflush(stdout);
    }
    else
        pConsole->AppendText(strText);
}

bool MainWindow::IsBatchMode()
{
    return m_bBatchMode;
}

namespace
{
// A favourites list is property names joined by "|"; names are compared whole, never as parts of
// another name ("Skin:Radius" is not in "Skin:Radius scale").
std::vector<std::string> SplitFavorites(const std::string& strList)
{
    std::vector<std::string> vNames;
    size_t nFrom = 0;
    while (nFrom <= strList.size())
    {
        const size_t nBar = std::min(strList.find('|', nFrom), strList.size());
        if (nBar > nFrom)
            vNames.push_back(strList.substr(nFrom, nBar - nFrom));
        nFrom = nBar + 1;
    }
    return vNames;
}

std::string JoinFavorites(const std::vector<std::string>& vNames)
{
    std::string strList;
    for (const std::string& strName : vNames)
        strList += (strList.empty() ? "" : "|") + strName;
    return strList;
}
} // namespace

void MainWindow::AddFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName)
{
    std::vector<std::string> vNames = SplitFavorites(m_mapFavorites[strClassName]);
    if (!strPropertyName.empty() && std::find(vNames.begin(), vNames.end(), strPropertyName) == vNames.end())
        vNames.push_back(strPropertyName);
    // Joining again also drops the empty entries a stored list may end with.
    m_mapFavorites[strClassName] = JoinFavorites(vNames);
    if (m_mapFavorites[strClassName].empty())
        m_mapFavorites.erase(strClassName);
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->RefreshFavorites();
    RequestPropertyBarUpdate(true, false);
}

void MainWindow::RemoveFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName)
{
    auto it = m_mapFavorites.find(strClassName);
    if (it != m_mapFavorites.end())
    {
        std::vector<std::string> vNames = SplitFavorites(it->second);
        vNames.erase(std::remove(vNames.begin(), vNames.end(), strPropertyName), vNames.end());
        it->second = JoinFavorites(vNames);
        if (it->second.empty())
            m_mapFavorites.erase(it);
    }
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->RefreshFavorites();
    RequestPropertyBarUpdate(true, false);
}

void MainWindow::ClearFavoriteProperties(const std::string& strClassName)
{
    m_mapFavorites.erase(strClassName);
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->RefreshFavorites();
    RequestPropertyBarUpdate(true, false);
}

std::string MainWindow::GetFavoriteProperties(const std::string& strClassName) const
{
    auto it = m_mapFavorites.find(strClassName);
    return it == m_mapFavorites.end() ? std::string() : it->second;
}

void MainWindow::LoadFavoriteProperties()
{
    QSettings cSettings;
    cSettings.beginGroup(g_strFavoritesGroup);
    for (const QString& strClass : cSettings.childKeys())
    {
        const std::string strList = cSettings.value(strClass).toString().toStdString();
        if (!strList.empty())
            m_mapFavorites[strClass.toStdString()] = strList;
    }
}

// Only classes that still have favourites are stored; cleared ones leave the group.
void MainWindow::SaveFavoriteProperties() const
{
    QSettings cSettings;
    cSettings.remove(g_strFavoritesGroup);
    cSettings.beginGroup(g_strFavoritesGroup);
    for (const auto& [strClass, strList] : m_mapFavorites)
        cSettings.setValue(QString::fromStdString(strClass), QString::fromStdString(strList));
}

void MainWindow::AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated)
{
    // Batch runs record nothing: there is no active tree window then.
    // The curve properties of the material set pane stand for the asset library the pane edits.
    if (auto* pPane = dynamic_cast<CAssetMaterialSetPane*>(pObject); pPane != nullptr)
        pObject = pPane->GetAssets();
    // So does the material pane's season curve.
    if (auto* pPane = dynamic_cast<CAssetMaterialPane*>(pObject); pPane != nullptr)
        pObject = pPane->GetAssets();
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
        pTreeWindow->AddUndo(dynamic_cast<EyePropertyContainer*>(pObject), strActionName, bCreated);
}

void MainWindow::RevertToLastUndoState()
{
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
    {
        pTreeWindow->m_cTreeModel.SetAllSelected(false, true);
        pTreeWindow->RevertToLastUndoState();
    }
    SelectionChanged(false);
    RequestPropertyBarUpdate(true, false);
    RequestRedraw();
}

// The document-state queries answer for the current document, the one being opened included.
bool MainWindow::IsReadingModelFile()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr && pTreeWindow->IsLoadingFile();
}

bool MainWindow::IsSavingDocument()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr && pTreeWindow->IsSerializing();
}

bool MainWindow::IsLoadingDocument()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr && pTreeWindow->IsLoading();
}

bool MainWindow::IsRestoringUndo()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr && pTreeWindow->IsRestoringUndo();
}

std::string MainWindow::GetRestoringUndoName()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr ? pTreeWindow->GetRestoringUndoName() : std::string();
}

bool MainWindow::IsRenderingImage()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    return pTreeWindow != nullptr && pTreeWindow->m_bRenderingImage;
}

bool MainWindow::IsLocalManipulatorSpace()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    return pTreeWindow != nullptr && pTreeWindow->IsManipulatorLocal();
}

void MainWindow::RequestManipulatorUpdate()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
        pTreeWindow->m_bManipulatorRebuildRequested = true;
}

int MainWindow::GetEditMode()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    return pTreeWindow != nullptr ? pTreeWindow->GetEditMode() : 0;
}

void MainWindow::SetEditMode(int nMode)
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr || pTreeWindow->GetEditMode() == nMode)
        return;
    if (nMode == 0)
        pTreeWindow->SlotGeneratorEdit();
    else if (nMode == 1)
        pTreeWindow->SlotNodeEdit();
    else if (nMode == 2)
        pTreeWindow->SlotFreehandEdit();
}

void MainWindow::EnterGeneratorEditMode()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->SlotGeneratorEdit();
}

void MainWindow::EnterNodeEditMode()
{
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
        pTreeWindow->SlotNodeEdit();
}

EyeVec3 MainWindow::GetViewDirection()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    const C3dDisplaySystem* pSystem = pTreeWindow != nullptr ? pTreeWindow->Get3dDisplaySystem() : nullptr;
    const SViewState* pView = pSystem != nullptr ? pSystem->GetActiveViewState() : nullptr;
    if (pView == nullptr)
        return EyeVec3(0.0f, 1.0f, 0.0f);
    return EyeVec3(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
}

void MainWindow::NotifyPropertyEdited()
{
    // A compute deferred while a value was dragged runs now that the edit is complete.
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
        pTreeWindow->m_cTreeModel.OnPropertyEdited();
}

bool MainWindow::IsAutosaving()
{
    return m_bAutosaving;
}

std::string MainWindow::GetApplicationFolder()
{
    return m_strAppFolder;
}

std::string MainWindow::GetPathBaseFolder()
{
    const CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow != nullptr && !pTreeWindow->GetFileName().empty())
        return GetAbsoluteFolder(pTreeWindow->GetFileName());
    return m_strAppFolder;
}

std::string MainWindow::MakeRelativePath(const std::string& strPath)
{
    return ::MakeRelativePath(strPath, GetPathBaseFolder());
}

std::string MainWindow::MakeAbsolutePath(const std::string& strPath)
{
    return ::MakeAbsolutePath(strPath, GetPathBaseFolder());
}

bool MainWindow::CopyFile(const std::string& strFrom, const std::string& strTo)
{
    return QFile::copy(QString::fromStdString(strFrom), QString::fromStdString(strTo));
}

unsigned char* MainWindow::ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                         int nNewWidth, int nNewHeight)
{
    if (pPixels == nullptr || nWidth <= 0 || nHeight <= 0 || nNewWidth <= 0 || nNewHeight <= 0 ||
        nChannels < 3)
        return nullptr;

    // The first three bytes of a pixel go into an opaque colour image in their own order; a fourth
    // byte is scaled separately as a grey image.
    const bool bAlpha = nChannels >= 4;
    QImage cColour(nWidth, nHeight, QImage::Format_RGB32);
    QImage cAlpha;
    if (bAlpha)
        cAlpha = QImage(nWidth, nHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < nHeight; ++y)
    {
        QRgb* pLine = reinterpret_cast<QRgb*>(cColour.scanLine(y));
        uchar* pAlphaLine = bAlpha ? cAlpha.scanLine(y) : nullptr;
        for (int x = 0; x < nWidth; ++x)
        {
            const unsigned char* pPixel = pPixels + (static_cast<size_t>(y) * nWidth + x) * nChannels;
            pLine[x] = qRgb(pPixel[0], pPixel[1], pPixel[2]);
            if (pAlphaLine != nullptr)
                pAlphaLine[x] = pPixel[3];
        }
    }
    // Smooth scaling may hand back another pixel format; the reading below expects the original ones.
    cColour = cColour.scaled(nNewWidth, nNewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    if (bAlpha)
        cAlpha = cAlpha.scaled(nNewWidth, nNewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_Grayscale8);

    const int nOutChannels = bAlpha ? 4 : 3;
    unsigned char* pResult = new unsigned char[static_cast<size_t>(nNewWidth) * nNewHeight * nOutChannels];
    unsigned char* pOut = pResult;
    for (int y = 0; y < nNewHeight; ++y)
    {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(cColour.constScanLine(y));
        const uchar* pAlphaLine = bAlpha ? cAlpha.constScanLine(y) : nullptr;
        for (int x = 0; x < nNewWidth; ++x)
        {
            *pOut++ = static_cast<unsigned char>(qRed(pLine[x]));
            *pOut++ = static_cast<unsigned char>(qGreen(pLine[x]));
            *pOut++ = static_cast<unsigned char>(qBlue(pLine[x]));
            if (pAlphaLine != nullptr)
                *pOut++ = pAlphaLine[x];
        }
    }
    return pResult;
}

float MainWindow::GetElapsedSeconds()
{
    return m_cTimer.GetMillisecondsSinceStart() / 1000.0f;
}

EyeProperty* MainWindow::CreateRowProperty(int nType, EyePropertyContainer* pOwner,
                                           const std::string& strName, bool)
{
    // Only generators' tables have application-made columns.
    if (dynamic_cast<CGenerator*>(pOwner) == nullptr)
        return nullptr;
    return CreateGeneratorRowProperty(nType, pOwner, strName);
}

namespace
{
// The ray tracer reports errors through this callback; they are ignored.
void IgnoreRayTracingError(void*, RTCError, const char*) {}
} // namespace

RTCDeviceTy* MainWindow::GetRayTracingDevice()
{
    std::call_once(m_cRayTracingDeviceOnce,
                   [this]
                   {
                       m_pRayTracingDevice = rtcNewDevice("");
                       if (m_pRayTracingDevice != nullptr)
                           rtcSetDeviceErrorFunction(m_pRayTracingDevice, IgnoreRayTracingError, nullptr);
                   });
    return m_pRayTracingDevice;
}

bool MainWindow::UseBackgroundComputing()
{
    return m_sPreferences.m_bUseBackgroundComputing;
}

void MainWindow::ReportLaunch()
{
    std::string strVendor;
    std::string strRenderer;
    if (MakeSharedGLContextCurrent())
    {
        if (const GLubyte* pVendor = glGetString(GL_VENDOR))
            strVendor = reinterpret_cast<const char*>(pVendor);
        if (const GLubyte* pRenderer = glGetString(GL_RENDERER))
            strRenderer = reinterpret_cast<const char*>(pRenderer);
    }
    CAnalytics::Instance(this)->SendLaunchReport(strVendor, strRenderer);
}

int MainWindow::GetWindMode()
{
    CTreeWindow* pTreeWindow = m_bBatchMode ? m_pBatchTreeWindow : GetActiveTreeWindow();
    if (pTreeWindow == nullptr || pTreeWindow->m_cTreeModel.m_pFan == nullptr)
        return 9;
    return pTreeWindow->m_cTreeModel.m_pFan->GetWindMode();
}
