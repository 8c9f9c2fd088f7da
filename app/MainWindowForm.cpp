#include "app/MainWindowForm.h"
#include "editors/GenerationEditorDockWidget.h"
#include "widgets/MessageConsole.h"
#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{
QAction* CreateAction(QMainWindow* pWindow, const char* pName, const QString& strText,
                      const QKeySequence& cShortcut = QKeySequence())
{
    QAction* pAction = new QAction(strText, pWindow);
    pAction->setObjectName(pName);
    pAction->setShortcut(cShortcut);
    return pAction;
}

QAction* CreateCheckableAction(QMainWindow* pWindow, const char* pName, const QString& strText)
{
    QAction* pAction = CreateAction(pWindow, pName, strText);
    pAction->setCheckable(true);
    return pAction;
}
} // namespace

void Ui_MainWindow::setupUi(QMainWindow* pMainWindow)
{
    if (pMainWindow->objectName().isEmpty())
        pMainWindow->setObjectName("MainWindow");
    pMainWindow->resize(928, 910);
    pMainWindow->setWindowTitle("Grovix Vurudiz");
    pMainWindow->setTabShape(QTabWidget::Rounded);
    pMainWindow->setDockNestingEnabled(true);
    pMainWindow->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                                QMainWindow::AllowTabbedDocks);

    // Actions.
    actionOpen = CreateAction(pMainWindow, "actionOpen", "&Open...", QKeySequence("Ctrl+O"));
    actionOpen->setToolTip("Open a new Grovix file");
    actionClose = CreateAction(pMainWindow, "actionClose", "&Close", QKeySequence("Ctrl+W"));
    actionSave = CreateAction(pMainWindow, "actionSave", "&Save", QKeySequence("Ctrl+S"));
    actionSaveIncremental = CreateAction(pMainWindow, "actionSaveIncremental", "Sa&ve incremental");
    actionSaveAs = CreateAction(pMainWindow, "actionSaveAs", "S&ave as...", QKeySequence("Ctrl+Shift+S"));
    actionSaveAsWithAssets = CreateAction(pMainWindow, "actionSaveAsWithAssets", "Save as &with assets...",
                                          QKeySequence("Ctrl+Alt+Shift+S"));
    actionImport_tree_parts =
        CreateAction(pMainWindow, "actionImport_tree_parts", "Import tree parts...", QKeySequence("Ctrl+I"));
    actionOpen_compute_disabled =
        CreateAction(pMainWindow, "actionOpen_compute_disabled", "Open (compute disabled)...");
    actionExport = CreateAction(pMainWindow, "actionExport", "&Export mesh...", QKeySequence("Ctrl+E"));
    actionExportSelected = CreateAction(pMainWindow, "actionExportSelected", "Ex&port selected as mesh...");
    actionExport_world_building_data =
        CreateAction(pMainWindow, "actionExport_world_building_data", "Export world building data...");
    actionExport_world_building_data->setVisible(false);
    actionRecentFiles = new QAction("&Recent files", pMainWindow);
    actionRecentFiles->setObjectName("actionRecentFiles");
    actionExit = new QAction("E&xit", pMainWindow);
    actionExit->setObjectName("actionExit");
    actionExit->setToolTip("Exit the Grovix Vurudiz application");
    actionExit->setMenuRole(QAction::QuitRole);

    actionProperties = CreateCheckableAction(pMainWindow, "actionProperties", "&Properties");
    actionGeneration_Editor =
        CreateCheckableAction(pMainWindow, "actionGeneration_Editor", "&Generation editor");
    actionMaterials_2 = CreateCheckableAction(pMainWindow, "actionMaterials_2", "&Materials");
    actionMaterial_sets = CreateCheckableAction(pMainWindow, "actionMaterial_sets", "Material sets");
    actionMeshes_2 = CreateCheckableAction(pMainWindow, "actionMeshes_2", "M&eshes");
    actionDisplacements = CreateCheckableAction(pMainWindow, "actionDisplacements", "&Displacements");
    actionMasks = CreateCheckableAction(pMainWindow, "actionMasks", "M&asks");
    actionOutput = CreateCheckableAction(pMainWindow, "actionOutput", "&Output");
    actionTimeline = CreateCheckableAction(pMainWindow, "actionTimeline", "Timeline");
    actionScript_editor = new QAction("Rules", pMainWindow);
    actionScript_editor->setObjectName("actionScript_editor");
    actionWind_wizard = CreateAction(pMainWindow, "actionWind_wizard", "Wind wizard...");
    actionReset_lightmap_scalars =
        CreateAction(pMainWindow, "actionReset_lightmap_scalars", "Reset lightmap scalars");
    actionCompute_ambient_occlusion = CreateAction(pMainWindow, "actionCompute_ambient_occlusion",
                                                   "&Render ambient occlusion", QKeySequence(Qt::Key_O));
    actionClear_ambient_occlusion =
        CreateAction(pMainWindow, "actionClear_ambient_occlusion", "C&lear ambient occlusion");

    actionUndo = CreateAction(pMainWindow, "actionUndo", "&Undo", QKeySequence("Ctrl+Z"));
    actionRedo = CreateAction(pMainWindow, "actionRedo", "&Redo", QKeySequence("Ctrl+Y"));
    actionRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});

    // Menus.
    menuBar = new QMenuBar(pMainWindow);
    menuBar->setObjectName("menuBar");
    menuBar->setGeometry(0, 0, 928, 22);
    menuBar->setNativeMenuBar(true);
    menuFile = menuBar->addMenu("&File");
    menuFile->setObjectName("menuFile");
    menuEdit = menuBar->addMenu("&Edit");
    menuEdit->setObjectName("menuEdit");
    menuTools = menuBar->addMenu("&Tools");
    menuTools->setObjectName("menuTools");
    menuWindow = menuBar->addMenu("&Window");
    menuWindow->setObjectName("menuWindow");
    menuHelp = menuBar->addMenu("&Help ");
    menuHelp->setObjectName("menuHelp");

    menuTools->addAction(actionCompute_ambient_occlusion);
    menuTools->addAction(actionClear_ambient_occlusion);
    menuTools->addSeparator();
    menuTools->addAction(actionWind_wizard);
    menuTools->addSeparator();
    menuTools->addAction(actionReset_lightmap_scalars);

    menuFile->addAction(actionOpen);
    menuFile->addAction(actionClose);
    menuFile->addSeparator();
    menuFile->addAction(actionSave);
    menuFile->addAction(actionSaveIncremental);
    menuFile->addAction(actionSaveAs);
    menuFile->addAction(actionSaveAsWithAssets);
    menuFile->addSeparator();
    menuFile->addAction(actionImport_tree_parts);
    menuFile->addSeparator();
    menuFile->addAction(actionExport);
    menuFile->addAction(actionExportSelected);
    menuFile->addAction(actionExport_world_building_data);
    menuFile->addSeparator();
    menuAdvanced = menuFile->addMenu("Advanced");
    menuAdvanced->setObjectName("menuAdvanced");
    menuAdvanced->addAction(actionOpen_compute_disabled);
    menuFile->addSeparator();
    menuFile->addAction(actionRecentFiles);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);

    menuWindow->addAction(actionProperties);
    menuWindow->addAction(actionGeneration_Editor);
    menuAssets = menuWindow->addMenu("&Assets");
    menuAssets->setObjectName("menuAssets");
    menuAssets->addAction(actionMaterials_2);
    menuAssets->addAction(actionMaterial_sets);
    menuAssets->addAction(actionMeshes_2);
    menuAssets->addAction(actionDisplacements);
    menuAssets->addAction(actionMasks);
    menuWindow->addAction(actionOutput);
    menuWindow->addAction(actionTimeline);
    menuWindow->addAction(actionScript_editor);
    pMainWindow->setMenuBar(menuBar);

    // Status bar: a thin strip carrying the size grip.
    statusBar = new QStatusBar(pMainWindow);
    statusBar->setObjectName("statusBar");
    statusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    statusBar->setMinimumHeight(6);
    statusBar->setMaximumHeight(6);
    statusBar->setSizeGripEnabled(true);
    pMainWindow->setStatusBar(statusBar);

    // The output console.
    dockOutput = new QDockWidget(pMainWindow);
    dockOutput->setObjectName("dockOutput");
    dockOutput->setWindowTitle("Output");
    dockOutput->setMinimumSize(89, 113);
    dockOutput->setFloating(false);
    dockOutputContents = new QWidget();
    dockOutputContents->setObjectName("dockOutputContents");
    verticalLayout = new QVBoxLayout(dockOutputContents);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 4);
    textOutput = new CConsoleView(dockOutputContents);
    textOutput->setObjectName("textOutput");
    verticalLayout->addWidget(textOutput);
    dockOutput->setWidget(dockOutputContents);
    pMainWindow->addDockWidget(Qt::RightDockWidgetArea, dockOutput);

    // The generation editor's dock; the main window builds the editor into it (SetUp).
    dockGenerationEditor = new CGenerationEditorDockWidget(pMainWindow);
    dockGenerationEditor->setObjectName("dockGenerationEditor");
    dockGenerationEditor->setWindowTitle("Generation");
    dockGenerationEditor->setAcceptDrops(true);
    pMainWindow->addDockWidget(Qt::RightDockWidgetArea, dockGenerationEditor);

    QObject::connect(actionExit, &QAction::triggered, pMainWindow, &QMainWindow::close);
}
