#pragma once
#include <QSize>
#include <QWidget>

class CGenerationEditorDockWidget;

class CConsoleView;
class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QVBoxLayout;

// The contents of a dock whose editor is not built into it: empty, with the size the editor's form
// gives the dock at first.
class CDockPlaceholder : public QWidget
{
  public:
    CDockPlaceholder(const QSize& cInitialSize, QWidget* pParent = nullptr)
        : QWidget(pParent), m_cInitialSize(cInitialSize)
    {
    }
    QSize sizeHint() const override { return m_cInitialSize; }

  private:
    QSize m_cInitialSize;
};

// The main window's form: the window's own settings, the menu bar with its menus, the status bar and
// the two docks the form owns (the output console and the generation editor). The objects carry the
// names other code finds them by. The document area and the remaining docks are created by the main
// window itself.
class Ui_MainWindow
{
  public:
    void setupUi(QMainWindow* pMainWindow);

    QMenuBar* menuBar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuAdvanced = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuAssets = nullptr;
    QMenu* menuHelp = nullptr;
    QStatusBar* statusBar = nullptr;

    // File menu: opening, closing, saving and importing model files, the place of the recent-file
    // entries, and Exit.
    QAction* actionOpen = nullptr;
    QAction* actionClose = nullptr;
    QAction* actionSave = nullptr;
    QAction* actionSaveIncremental = nullptr;
    QAction* actionSaveAs = nullptr;
    QAction* actionSaveAsWithAssets = nullptr;
    QAction* actionImport_tree_parts = nullptr;
    QAction* actionOpen_compute_disabled = nullptr;
    QAction* actionRecentFiles = nullptr;
    // The mesh export of the current tree and of its selection.
    QAction* actionExport = nullptr;
    QAction* actionExportSelected = nullptr;
    // The world-building export; the entry is hidden.
    QAction* actionExport_world_building_data = nullptr;
    QAction* actionExit = nullptr;
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;

    // Window menu: one checkable entry per dock.
    QAction* actionProperties = nullptr;
    QAction* actionGeneration_Editor = nullptr;
    QAction* actionMaterials_2 = nullptr;
    QAction* actionMaterial_sets = nullptr;
    QAction* actionMeshes_2 = nullptr;
    QAction* actionDisplacements = nullptr;
    QAction* actionMasks = nullptr;
    QAction* actionOutput = nullptr;
    QAction* actionTimeline = nullptr;
    QAction* actionScript_editor = nullptr;
    QAction* actionWind_wizard = nullptr;
    QAction* actionReset_lightmap_scalars = nullptr;
    QAction* actionCompute_ambient_occlusion = nullptr;
    QAction* actionClear_ambient_occlusion = nullptr;

    QDockWidget* dockOutput = nullptr;
    QWidget* dockOutputContents = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    CConsoleView* textOutput = nullptr;

    CGenerationEditorDockWidget* dockGenerationEditor = nullptr;
};
