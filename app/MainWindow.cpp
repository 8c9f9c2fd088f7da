// Construction, docks, closing and destruction of the main window.
#include "app/MainWindow.h"

#include "app/Analytics.h"
#include "app/ImageRenderThumbnail.h"
#include "app/MainWindowForm.h"
#include "app/ModelFileNames.h"
#include "app/ScriptPane.h"
#include "app/TextFormat.h"
#include "assets/Assets.h"
#include "editors/AssetDisplacementPane.h"
#include "editors/AssetMaskPane.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/AssetPaneCommon.h"
#include "editors/CurveEditorDialog.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/TimelineDock.h"
#include "export/exporters/custom/CustomExporter.h"
#include "eye/ShaderCache.h"
#include "model/file/ModelFile.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/KeyTypeahead.h"
#include "platform/QtOpenGL.h"
#include "render/CameraProjections.h"
#include "render/DirectoryView.h"
#include "render/TreeWindow.h"
#include "widgets/MdiAreaWithImage.h"
#include "widgets/MessageConsole.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <embree3/rtcore.h>
#include <omp.h>

namespace
{
constexpr char c_strStateKey[] = "MainWindow/State";
constexpr int c_nOutputDockHeight = 250;

// The display settings stored with the preferences but held by the tree windows and the message window.
SPreferenceExtras GetPreferenceExtras()
{
    SPreferenceExtras sExtras;
    sExtras.m_pSelectionStyle = &g_nSelectionStyle;
    sExtras.m_pWindowMessageStyle = &g_nWindowMessageStyle;
    sExtras.m_pWindowMessageFull = &g_bWindowMessageFull;
    return sExtras;
}

// Removes every top-level key and group of the settings store.
void ClearSettingsStore(QSettings& cSettings)
{
    for (const QString& strKey : cSettings.childKeys())
        cSettings.remove(strKey);
    for (const QString& strGroup : cSettings.childGroups())
        cSettings.remove(strGroup);
}
} // namespace

MainWindow::MainWindow(bool bInteractive, bool bShowStartDialog, QWidget* pParent)
    : QMainWindow(pParent), EyeSysApp(this), m_bBatchMode(!bInteractive), m_bShowStartDialog(bShowStartDialog)
{
    SetPreferenceDefaults(m_sPreferences);

    const QList<QScreen*> apScreens = QGuiApplication::screens();
    if (!apScreens.isEmpty())
        move(apScreens.first()->availableGeometry().topLeft());

    setAcceptDrops(true);
    setUnifiedTitleAndToolBarOnMac(true);

    // The wheel over a view through an imported camera steps this window's timeline.
    CFbxCamera::s_fnStepTimeline = [this](int32_t nFrames) { StepTimeline(nFrames); };
    // Every saved model carries a picture of itself.
    InstallModelThumbnailRenderer();
    // Keys typed while a dialog opens reach the dialog, not the window it blocks.
    if (bInteractive)
        InstallKeyTypeaheadForwarding();
    // Curve buttons of the property rows open this window's curve editor.
    SetSplineEditorOpener(
        [this](const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal)
        { ShowSplineEditor(vProperties, nMode, ptGlobal, 0.0f, 1.0f, -1); });

    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setObjectName("IdleTimer");
    m_pIdleTimer->setSingleShot(true);
    connect(m_pIdleTimer, &QTimer::timeout, this, &MainWindow::OnIdle);
    m_pDrawTimer = new QTimer(this);
    m_pDrawTimer->setObjectName("DrawTimer");
    m_pDrawTimer->setSingleShot(true);
    connect(m_pDrawTimer, &QTimer::timeout, this, &MainWindow::OnIdleDraw);

    m_cTimer.Start();
    m_strAppFolder = QCoreApplication::applicationDirPath().toStdString();
    // Batch runs leave the settings store untouched, so they make no installation identifier.
    if (!m_bBatchMode)
        InstallAnalyticsReporter(this);

    if (!m_bBatchMode)
        BuildInteractive();

    m_bConstructing = false;

    // A batch run computes every model in one go.
    if (m_bBatchMode)
        m_sPreferences.m_bUseBackgroundComputing = false;

    // The user's own export formats, interactive and batch alike.
    LoadCustomExporters(GetApplicationFolder() + "/../custom_exporters");
}

void MainWindow::BuildInteractive()
{
    m_pForm = std::make_unique<Ui_MainWindow>();
    m_pForm->setupUi(this);

    // The document area: tabbed sub-windows filling the centre; a double-click on its free part opens
    // a model file.
    m_pMdiArea = new CMdiAreaWithImage(this);
    m_pMdiArea->setObjectName("mdiArea");
    m_pMdiArea->setFrameShape(QFrame::StyledPanel);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setDocumentMode(true);
    m_pMdiArea->setTabShape(QTabWidget::Rounded);
    m_pMdiArea->setTabPosition(QTabWidget::North);
    m_pMdiArea->setTabsClosable(true);
    if (QTabBar* pTabBar = m_pMdiArea->findChild<QTabBar*>())
    {
        pTabBar->setExpanding(false);
        pTabBar->setDrawBase(false);
    }
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow*)
            {
                WindowActivated();
                // Only here, not in every idle pass: the refresh rewrites the frame box.
                RefreshTimeline();
            });
    // The theme comes before the docks, so that they are laid out once with its font and sizes.
    SlotChangeTheme(1);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // Ctrl, Shift and Alt held at start: forget every stored setting.
    const Qt::KeyboardModifiers eHeld = QGuiApplication::queryKeyboardModifiers();
    const Qt::KeyboardModifiers eAll = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    if ((eHeld & eAll) == eAll)
    {
        QSettings cSettings;
        ClearSettingsStore(cSettings);
        m_bPreferencesReset = true;
    }

    // The menu bar shares its row with the help search field.
    QWidget* pWrapper = new QWidget(this);
    pWrapper->setObjectName("MenuWrapper");
    QHBoxLayout* pWrapperLayout = new QHBoxLayout(pWrapper);
    pWrapperLayout->setContentsMargins(1, 1, 1, 1);
    pWrapperLayout->addWidget(m_pForm->menuBar, 1);
    pWrapperLayout->addWidget(new QLabel("Search Help:", pWrapper));
    m_pSearchHelpEdit = new QLineEdit(pWrapper);
    m_pSearchHelpEdit->setMinimumWidth(200);
    pWrapperLayout->addWidget(m_pSearchHelpEdit);
    setMenuWidget(pWrapper);

    // Docks, in creation order. Those whose editors come with other parts of the program hold an
    // empty contents widget until then.
    CGenerationEditorDockWidget* pGenerationDock = m_pForm->dockGenerationEditor;
    pGenerationDock->setFloating(false);
    pGenerationDock->SetUp(GetSurfaceFormat(this));
    addDockWidget(Qt::LeftDockWidgetArea, pGenerationDock);
    ConnectDockToggle(m_pForm->actionGeneration_Editor, pGenerationDock);
    // Mesh previews of the open dialog draw with the shared context.
    CDirectoryView::s_fnMakeSharedContextCurrent = [this] { return MakeSharedGLContextCurrent(); };
    // The viewport's context menu offers the generation editor's templates.
    CTreeWindow::s_fnBuildTemplateMenu = [this](QMenu* pMenu)
    {
        if (CGenerationEditor* pEditor = GetGenerationEditor())
            pEditor->BuildTemplateMenu(pMenu, QString());
    };

    m_pPropertyBarDock = CreatePropertyBar();
    splitDockWidget(pGenerationDock, m_pPropertyBarDock, Qt::Vertical);
    ConnectDockToggle(m_pForm->actionProperties, m_pPropertyBarDock);

    m_pMaterialPane = new CAssetMaterialPane(this);
    m_pMaterialPaneDock = m_pMaterialPane;
    m_pMaterialPane->SetOpenFileNamesHandler(
        [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter)
        { return GetOpenFileNamesRemembered(pParentWidget, strCaption, strFilter, QString()); });
    addDockWidget(Qt::RightDockWidgetArea, m_pMaterialPaneDock);
    ConnectDockToggle(m_pForm->actionMaterials_2, m_pMaterialPaneDock);

    QDockWidget* pOutputDock = m_pForm->dockOutput;
    pOutputDock->setFloating(false);
    pOutputDock->setFixedHeight(c_nOutputDockHeight);
    splitDockWidget(m_pMaterialPaneDock, pOutputDock, Qt::Vertical);
    if (QWidget* pParentWidget = pOutputDock->parentWidget())
        pParentWidget->resize(pParentWidget->width(), c_nOutputDockHeight);
    connect(m_pForm->actionOutput, &QAction::triggered, pOutputDock, &QDockWidget::setVisible);
    connect(pOutputDock, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);
    m_pForm->textOutput->SetShowDockHandler([this] { ShowConsoleDock(); });
    m_pForm->textOutput->SetSaveFileNameHandler(
        [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter)
        { return GetSaveFileNameRemembered(pParentWidget, strCaption, strFilter, QString()); });

    m_pMaterialSetPane = new CAssetMaterialSetPane(this);
    m_pMaterialSetPaneDock = m_pMaterialSetPane;
    tabifyDockWidget(m_pMaterialPaneDock, m_pMaterialSetPaneDock);
    SAssetPaneHost::s_fnRefreshMaterialSetPane = [this] { RefreshMaterialSetPane(); };
    ConnectDockToggle(m_pForm->actionMaterial_sets, m_pMaterialSetPaneDock);
    m_pMeshPane = new CAssetMeshPane(this);
    SAssetPaneHost::s_fnEditCutout = [this](int nMaterialID) { EditCutout(nMaterialID); };
    m_pMeshPaneDock = m_pMeshPane;
    m_pMeshPane->SetOpenFileNamesHandler(
        [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter)
        { return GetOpenFileNamesRemembered(pParentWidget, strCaption, strFilter, QString()); });
    m_pMeshPane->SetOpenFileNameHandler(
        [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter,
               const QString& strStart)
        { return GetOpenFileNameRemembered(pParentWidget, strCaption, strFilter, strStart); });
    m_pMeshPane->SetSaveFileNameHandler(
        [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter,
               const QString& strStart)
        { return GetSaveFileNameRemembered(pParentWidget, strCaption, strFilter, strStart); });
    tabifyDockWidget(m_pMaterialPaneDock, m_pMeshPaneDock);
    ConnectDockToggle(m_pForm->actionMeshes_2, m_pMeshPaneDock);
    m_pMaskPane = new CAssetMaskPane(this);
    m_pDisplacementPane = new CAssetDisplacementPane(this);
    for (CAssetImagePane* pPane :
         {static_cast<CAssetImagePane*>(m_pMaskPane), static_cast<CAssetImagePane*>(m_pDisplacementPane)})
        pPane->SetShellHandlers(
            [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter,
                   const QString& strStart)
            { return GetOpenFileNameRemembered(pParentWidget, strCaption, strFilter, strStart); },
            [this](QWidget* pParentWidget, const QString& strCaption, const QString& strFilter)
            { return GetOpenFileNamesRemembered(pParentWidget, strCaption, strFilter, QString()); },
            [this] { RefreshAssetPanes(GetActiveTreeWindow()); });
    m_pMaskPaneDock = m_pMaskPane;
    tabifyDockWidget(m_pMaterialPaneDock, m_pMaskPaneDock);
    ConnectDockToggle(m_pForm->actionMasks, m_pMaskPaneDock);
    m_pDisplacementPaneDock = m_pDisplacementPane;
    tabifyDockWidget(m_pMaterialPaneDock, m_pDisplacementPaneDock);
    ConnectDockToggle(m_pForm->actionDisplacements, m_pDisplacementPaneDock);
    CreateAssetPreviews();

    m_pTimelineDock = new CTimelineDockWidget(this);
    m_pTimelineDock->SetGrowthWizardHandler([this] { SlotGrowthWizard(); });
    m_pTimelineDock->SetCurveEditorHandler(
        [this](const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal, float fXMin,
               float fXMax, int nParentLevel)
        { ShowSplineEditor(vProperties, nMode, ptGlobal, fXMin, fXMax, nParentLevel); });
    addDockWidget(Qt::BottomDockWidgetArea, m_pTimelineDock);
    splitDockWidget(pOutputDock, m_pTimelineDock, Qt::Vertical);
    m_pTimelineDock->hide();
    connect(m_pForm->actionTimeline, &QAction::triggered, m_pTimelineDock, &QDockWidget::setVisible);
    connect(m_pTimelineDock, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);

    m_pScriptPane = new CScriptPane(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pScriptPane);
    m_pScriptPane->hide();
    ConnectDockToggle(m_pForm->actionScript_editor, m_pScriptPane);
    m_pForm->actionScript_editor->setVisible(false);
    m_pMaterialPaneDock->raise();

    pGenerationDock->show();
    showMaximized();
    showNormal();
    showMaximized();
    QCoreApplication::processEvents();
    // The maximised state is carried out by the window manager. Where none has done so (a display
    // without one), the window takes the first screen's available area itself, as it would maximised,
    // instead of staying at the small size its docks left it with (bLarger: or at a larger one).
    const auto TakeTheScreen = [this](bool bLarger)
    {
        const QList<QScreen*> apScreens = QGuiApplication::screens();
        if (apScreens.isEmpty())
            return;
        const QRect cAvailable = apScreens.first()->availableGeometry();
        const QRect cFrame = frameGeometry();
        if (cFrame.width() < cAvailable.width() || cFrame.height() < cAvailable.height() ||
            (bLarger && (cFrame.width() > cAvailable.width() || cFrame.height() > cAvailable.height())))
        {
            // Setting the geometry drops the maximised state; the window keeps it.
            setGeometry(cAvailable);
            setWindowState(windowState() | Qt::WindowMaximized);
            QCoreApplication::processEvents();
        }
    };
    TakeTheScreen(false);

    // The console keeps its start height only until the window has been laid out. Beside the
    // tallest of the asset panes, that height can make the window taller than a small screen (1280 x
    // 800): once the console may shrink, the window fits the screen.
    pOutputDock->setMinimumHeight(113);
    pOutputDock->setMaximumHeight(QWIDGETSIZE_MAX);
    QCoreApplication::processEvents();
    TakeTheScreen(true);

    // The generation editor and the property bar share the left column: the property bar, whose
    // groups and rows need the height, takes two thirds of it unless the user arranged the docks
    // otherwise (the saved state below).
    const int nColumn = pGenerationDock->height() + m_pPropertyBarDock->height();
    resizeDocks({pGenerationDock, m_pPropertyBarDock}, {nColumn / 3, nColumn - nColumn / 3}, Qt::Vertical);
    // The new sizes take effect at the next layout, which has to come while the window has its
    // screen's size: later set-up steps lay the docks out again from their minimum sizes.
    QCoreApplication::processEvents();
    restoreState(QSettings().value(c_strStateKey).toByteArray(), 0);

    LoadPreferences(m_sPreferences, GetPreferenceExtras());
    CAssets::SetTextureSizePreference(m_sPreferences.m_nMaxTextureResolution);
    LoadFavoriteProperties();
    ApplyThreadCount();
    RestartAutosaveTimer();

    FormatVersionString(m_strVersion, m_strProductLine);
    EyePrintf(this, "Grovix&reg; %s\n", m_strVersion.c_str());
    setWindowTitle(QString::fromStdString("Grovix " + m_strVersion));
    EyePrintf(this, "Copyright (c) Orv, Inc.  All rights reserved.\n");
    EyePrintf(this, "Grovix and Vurudiz are trademarks of Orv, Inc.\n");

    ConnectFileActions();
    connect(m_pForm->actionWind_wizard, &QAction::triggered, this, &MainWindow::SlotWindWizard);
    SetUpGenerationEditorActions();
    connect(m_pForm->actionReset_lightmap_scalars, &QAction::triggered, this,
            &MainWindow::SlotResetLightmapScalars);
    connect(m_pForm->actionCompute_ambient_occlusion, &QAction::triggered, this,
            &MainWindow::SlotComputeAmbientOcclusion);
    connect(m_pForm->actionClear_ambient_occlusion, &QAction::triggered, this,
            &MainWindow::SlotClearAmbientOcclusion);
    m_pMdiArea->setActivationOrder(QMdiArea::StackingOrder);
    connect(m_pSearchHelpEdit, &QLineEdit::returnPressed, this, &MainWindow::SearchHelp);
    ConnectActions();

    OfferBackupRecovery();

    qApp->installEventFilter(this);

    PrintGraphicsDescription();

    if (m_bPreferencesReset)
        EyePrintf(this, "<warning>Preferences reset.\n");

    CompleteStartup();
}

void MainWindow::PrintGraphicsDescription()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr)
        return;
    if (!pEditor->GetGraphicsDescription().empty())
    {
        EyePrintf(this, "%s\n", pEditor->GetGraphicsDescription().c_str());
        return;
    }
    QOpenGLWidget* pView = pEditor->GetWidget();
    if (pView == nullptr)
        return;
    // The view initialises when it is first shown, usually after the start-up text.
    auto pConnection = std::make_shared<QMetaObject::Connection>();
    *pConnection = connect(pView, &QOpenGLWidget::frameSwapped, this,
                           [this, pEditor, pConnection]()
                           {
                               if (pEditor->GetGraphicsDescription().empty())
                                   return;
                               disconnect(*pConnection);
                               EyePrintf(this, "%s\n", pEditor->GetGraphicsDescription().c_str());
                           });
}

QDockWidget* MainWindow::CreateDock(const char* pObjectName, const QString& strTitle,
                                    const QSize& cInitialSize)
{
    QDockWidget* pDock = new QDockWidget(strTitle, this);
    pDock->setObjectName(pObjectName);
    pDock->setFloating(false);
    QWidget* pContents = new CDockPlaceholder(cInitialSize, pDock);
    pContents->setObjectName("dockWidgetContents");
    pDock->setWidget(pContents);
    return pDock;
}

void MainWindow::ConnectDockToggle(QAction* pAction, QDockWidget* pDock)
{
    connect(pAction, &QAction::triggered, this, &MainWindow::SlotToggleVisibilityAndRaise);
    connect(pDock, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);
}

void MainWindow::ConnectFileActions()
{
    connect(m_pForm->actionUndo, &QAction::triggered, this, &MainWindow::SlotUndo);
    connect(m_pForm->actionRedo, &QAction::triggered, this, &MainWindow::SlotRedo);
    connect(m_pForm->actionOpen, &QAction::triggered, this, &MainWindow::fileOpen);
    connect(m_pForm->actionClose, &QAction::triggered, this, &MainWindow::SlotClose);
    connect(m_pForm->actionSave, &QAction::triggered, this, &MainWindow::SlotSave);
    connect(m_pForm->actionSaveIncremental, &QAction::triggered, this, &MainWindow::SlotSaveIncremental);
    connect(m_pForm->actionSaveAs, &QAction::triggered, this, &MainWindow::SlotSaveAs);
    connect(m_pForm->actionSaveAsWithAssets, &QAction::triggered, this, &MainWindow::SlotSaveAsWithAssets);
    connect(m_pForm->actionImport_tree_parts, &QAction::triggered, this, &MainWindow::fileImport);
    connect(m_pForm->actionOpen_compute_disabled, &QAction::triggered, this,
            &MainWindow::fileOpenComputeDisabled);
    ConnectExportActions();

    // A tab's close button asks about unsaved changes like the Close command; the document area's
    // own handler would close the sub-window without asking.
    if (QTabBar* pTabBar = m_pMdiArea->findChild<QTabBar*>())
    {
        disconnect(pTabBar, SIGNAL(tabCloseRequested(int)), m_pMdiArea, SLOT(_q_closeTab(int)));
        connect(pTabBar, &QTabBar::tabCloseRequested, this, &MainWindow::SlotCloseTab);
    }
}

void MainWindow::ApplyThreadCount()
{
    omp_set_num_threads(m_sPreferences.m_bMultithreading ? std::max(1, omp_get_num_procs()) : 1);
}

CConsoleView* MainWindow::GetConsole() const
{
    return m_pForm ? m_pForm->textOutput : nullptr;
}

void MainWindow::ShowConsoleDock()
{
    if (!m_pForm)
        return;
    m_pForm->dockOutput->show();
    m_pForm->dockOutput->raise();
}

void MainWindow::SlotToggleVisibilityAndRaise()
{
    if (!m_pForm)
        return;
    const QObject* pSender = sender();
    QDockWidget* pDock = nullptr;
    if (pSender == m_pForm->actionProperties)
        pDock = m_pPropertyBarDock;
    else if (pSender == m_pForm->actionGeneration_Editor)
        pDock = m_pForm->dockGenerationEditor;
    else if (pSender == m_pForm->actionMaterials_2)
        pDock = m_pMaterialPaneDock;
    else if (pSender == m_pForm->actionMaterial_sets)
        pDock = m_pMaterialSetPaneDock;
    else if (pSender == m_pForm->actionMeshes_2)
        pDock = m_pMeshPaneDock;
    else if (pSender == m_pForm->actionDisplacements)
        pDock = m_pDisplacementPaneDock;
    else if (pSender == m_pForm->actionMasks)
        pDock = m_pMaskPaneDock;
    else if (pSender == m_pForm->actionScript_editor)
        pDock = m_pScriptPane;
    if (pDock == nullptr)
        return;

    // Visibility, not the entry's check mark, decides: a hidden dock is docked and shown, a dock behind
    // another tab comes to the front.
    if (!IsDockShown(pDock))
    {
        if (pDock->isHidden())
            pDock->setFloating(false);
        pDock->show();
    }
    else
        pDock->hide();
    if (pDock->isVisible())
        pDock->raise();
}

bool MainWindow::IsDockShown(const QDockWidget* pDock)
{
    if (!pDock->isVisible())
        return false;
    // The layout moves the docks behind the current tab of a group out of sight.
    return pDock->isFloating() || (pDock->geometry().right() >= 0 && pDock->geometry().bottom() >= 0);
}

QMenu* MainWindow::createPopupMenu()
{
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* pEvent)
{
    RequestPropertyBarUpdate(true, false);

    m_bClosing = true;
    m_pIdleTimer->stop();

    // Each tree is asked about in turn; a cancelled question ends the close, and the trees closed
    // before it stay closed.
    bool bCancelled = false;
    while (QMdiSubWindow* pSubWindow = GetClosingCandidate())
    {
        m_pMdiArea->setActiveSubWindow(pSubWindow);
        if (!ConfirmClose())
        {
            bCancelled = true;
            break;
        }
        if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true))
            DeleteBackupCopy(QString::fromStdString(pTreeWindow->m_strFileName));
        DeleteSubWindow(pSubWindow);
    }

    // The stored state holds the docks as they were before a full screen without them.
    if (m_pForm && m_nFullscreenMode != 0)
        m_pForm->actionNormal->trigger();
    if (!m_bLayoutReset)
        QSettings().setValue(c_strStateKey, saveState(0));
    SavePreferences(m_sPreferences, GetPreferenceExtras());
    if (bCancelled)
    {
        m_bClosing = false;
        pEvent->ignore();
        return;
    }
    if (m_pAutosaveTimer != nullptr)
        m_pAutosaveTimer->stop();
    // The programs of the run are released in the context they are shared with. The cache file keeps
    // them for the next start unless the user turned that off or asked for the cache to be cleared.
    MakeSharedGLContextCurrent();
    ClearShaderCache(m_sPreferences.m_bCacheShadersToDisk && !m_bClearShaderCacheOnExit);
    ReleaseKindIcons();
    pEvent->accept();
}

MainWindow::~MainWindow()
{
    // The base classes hide and destroy the docks after this part of the window is gone; nothing may
    // reach it from then on.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    CFbxCamera::s_fnStepTimeline = nullptr;
    SetThumbnailRenderer(nullptr);
    CTreeWindow::s_fnBuildTemplateMenu = nullptr;
    CDirectoryView::s_fnMakeSharedContextCurrent = nullptr;
    SetSplineEditorOpener(nullptr);
    SAssetPaneHost::s_fnRefreshMaterialSetPane = nullptr;
    SAssetPaneHost::s_fnEditCutout = nullptr;
    RemoveAnalyticsReporter(this);
    // Tree windows go while the application services they may call on are still whole.
    m_bClosing = true;
    if (m_pAutosaveTimer != nullptr)
        m_pAutosaveTimer->stop();
    while (m_pMdiArea != nullptr && !m_pMdiArea->subWindowList().isEmpty())
        DeleteSubWindow(m_pMdiArea->subWindowList().last());
    delete m_pBatchTreeWindow;
    m_pBatchTreeWindow = nullptr;
    for (QDockWidget* pDock : findChildren<QDockWidget*>())
        disconnect(pDock, nullptr, this, nullptr);
    m_pIdleTimer->stop();
    m_pDrawTimer->stop();
    if (!m_bBatchMode)
        SaveFavoriteProperties();
    if (m_pRayTracingDevice != nullptr)
        rtcReleaseDevice(m_pRayTracingDevice);
    delete m_pRotateCursor;
    delete m_pSizeAllCursor;
}
