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
    QMenu* menuFullscreen = nullptr;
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
    QAction* actionImport_material_asset = nullptr;
    QAction* actionImport_mesh_asset = nullptr;
    QAction* actionImport_camera_from_FBX = nullptr;
    // The image commands of the current tree.
    QAction* actionRender_photo = nullptr;
    QAction* actionExport_image = nullptr;
    QAction* actionExport_material = nullptr;
    QAction* actionExport_image_sequence = nullptr;

    // Edit menu.
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;
    QAction* actionUndo_selection = nullptr;
    QAction* actionRedo_selection = nullptr;
    QAction* actionTree_info = nullptr;
    QAction* actionPreferences = nullptr;

    // Tools menu.
    QAction* actionGenerate_collision_primitives = nullptr;
    QAction* actionCreate_Geometry_Force_from_selected_generators = nullptr;
    QAction* actionScene_unit_conversion = nullptr;
    QAction* actionArbitrary_scene_scale = nullptr;
    QAction* actionRemove_unused_assets = nullptr;
    // Where the growth wizard of the generation editor's actions joins the wind wizard.
    QAction* separatorAfterWizards = nullptr;

    // Window menu: the tree window's own properties, the full-screen modes and the layout reset.
    QAction* actionEdit_Tree_Window_properties = nullptr;
    QAction* actionNormal = nullptr;
    QAction* actionFullscreen_2 = nullptr;
    QAction* actionFullscreen_no_bars = nullptr;
    QAction* m_pwMenuResetLayout = nullptr;

    // Help menu; the last four entries are hidden.
    QAction* actionUser_manual = nullptr;
    QAction* actionVideo_tutorials = nullptr;
    QAction* actionAbout_Grovix_Vurudiz = nullptr;
    QAction* actionFollow_us_on_Twitter_2 = nullptr;
    QAction* actionYouTube_channel_2 = nullptr;
    QAction* actionFacebook_2 = nullptr;
    QAction* actionWebSite = nullptr;
    QAction* actionShop_for_tree_models_2 = nullptr;
    QAction* actionSupport_for_UE4_integration_issues = nullptr;
    QAction* actionSupport_for_modeling_issues = nullptr;
    QAction* actionCheck_for_updates = nullptr;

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
