/*
 * Builds the main window's form in a single pass: window settings, actions, menus, status bar, two
 * docks, and the connection that lets Exit close the window. Two file-local helpers make most of
 * the actions, and setupUi stores each result in a public member of Ui_MainWindow, through which
 * the main window reaches it later. Actions have to exist before the menu section, because the
 * menus only refer to them. The main window's own setup then uses these members as anchors and
 * signal sources, inserting further entries before actionOpen for instance, so setupUi must have
 * run by then.
 */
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
// The window becomes the action's parent and deletes it, so callers keep a plain pointer. Leaving
// out cShortcut passes an empty key sequence, which means no shortcut. A shortcut works only once
// the action has been added to a widget, here through a menu; being a child of the window is not
// enough.
QAction* CreateAction(QMainWindow* pWindow, const char* pName, const QString& strText,
                      const QKeySequence& cShortcut = QKeySequence())
{
    QAction* pAction = new QAction(strText, pWindow);
    pAction->setObjectName(pName);
    pAction->setShortcut(cShortcut);
    return pAction;
}

// A checkable action flips its state each time it is triggered and passes the new state along with
// the signal. It starts unchecked, so an entry that should begin checked needs its own setChecked
// call.
QAction* CreateCheckableAction(QMainWindow* pWindow, const char* pName, const QString& strText)
{
    QAction* pAction = CreateAction(pWindow, pName, strText);
    pAction->setCheckable(true);
    return pAction;
}
} // namespace

// Meant to run once per form, with a non-null window. The members are null before the call, which
// is why GetGenerationEditor tests dockGenerationEditor first. A second call would build another
// set of objects with the same names and point the members at those.
void Ui_MainWindow::setupUi(QMainWindow* pMainWindow)
{
    // A name the window already has is kept, so code that looked it up or styled it by that name
    // still matches.
    if (pMainWindow->objectName().isEmpty())
        pMainWindow->setObjectName("MainWindow");
    pMainWindow->resize(928, 910);
    pMainWindow->setWindowTitle("Grovix Vurudiz");
    // Applies to the tabs shown when docks are stacked on one another.
    pMainWindow->setTabShape(QTabWidget::Rounded);
    pMainWindow->setDockNestingEnabled(true);
    // setDockOptions replaces the whole option set, including the nesting just enabled, so
    // AllowNestedDocks has to be listed here again. Dropping it from this list would turn nesting
    // off in spite of the call before.
    pMainWindow->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                                QMainWindow::AllowTabbedDocks);

    // Actions.
    actionOpen = CreateAction(pMainWindow, "actionOpen", "&Open...", QKeySequence("Ctrl+O"));
    actionOpen->setToolTip("Open a new Grovix file");
    actionClose = CreateAction(pMainWindow, "actionClose", "&Close", QKeySequence("Ctrl+W"));
    actionSave = CreateAction(pMainWindow, "actionSave", "&Save", QKeySequence("Ctrl+S"));
    // The letter after the ampersand is the entry's keyboard mnemonic, and the save entries each
    // use a different one: S for Save, V here, A for Save as, W for Save with assets. A new File
    // entry should take a letter not yet used in that menu, or the key will only cycle between the
    // matches.
    actionSaveIncremental = CreateAction(pMainWindow, "actionSaveIncremental", "Sa&ve incremental");
    actionSaveAs = CreateAction(pMainWindow, "actionSaveAs", "S&ave as...", QKeySequence("Ctrl+Shift+S"));
    actionSaveAsWithAssets = CreateAction(pMainWindow, "actionSaveAsWithAssets", "Save as &with assets...",
                                          QKeySequence("Ctrl+Alt+Shift+S"));
    actionImport_tree_parts =
        CreateAction(pMainWindow, "actionImport_tree_parts", "Import tree parts...", QKeySequence("Ctrl+I"));
    actionImport_material_asset =
        CreateAction(pMainWindow, "actionImport_material_asset", "Import material asset...");
    actionImport_mesh_asset = CreateAction(pMainWindow, "actionImport_mesh_asset", "Import mesh asset...");
    actionImport_camera_from_FBX =
        CreateAction(pMainWindow, "actionImport_camera_from_FBX", "Import camera from FBX...");
    actionOpen_compute_disabled =
        CreateAction(pMainWindow, "actionOpen_compute_disabled", "Open (compute disabled)...");
    actionExport = CreateAction(pMainWindow, "actionExport", "&Export mesh...", QKeySequence("Ctrl+E"));
    actionExportSelected = CreateAction(pMainWindow, "actionExportSelected", "Ex&port selected as mesh...");
    actionExport_world_building_data =
        CreateAction(pMainWindow, "actionExport_world_building_data", "Export world building data...");
    actionRender_photo =
        CreateAction(pMainWindow, "actionRender_photo", "Render photo...", QKeySequence("F9"));
    actionExport_image = CreateAction(pMainWindow, "actionExport_image", "Export image...");
    actionExport_material =
        CreateAction(pMainWindow, "actionExport_material", "Export material...", QKeySequence("F10"));
    actionExport_image_sequence =
        CreateAction(pMainWindow, "actionExport_image_sequence", "Export image sequence...");
    // A single plain action that marks the place of the recent files in the menu; it gets no
    // submenu and no handler here.
    actionRecentFiles = new QAction("&Recent files", pMainWindow);
    actionRecentFiles->setObjectName("actionRecentFiles");
    actionExit = new QAction("E&xit", pMainWindow);
    actionExit->setObjectName("actionExit");
    actionExit->setToolTip("Exit the Grovix Vurudiz application");
    // On macOS, Qt moves an action with this role into the application menu. An explicit role does
    // not depend on Qt's matching of the entry's text, which translation could defeat. Roles
    // should be set before the action reaches the menu bar, another reason for creating actions
    // ahead of menus.
    actionExit->setMenuRole(QAction::QuitRole);

    // Shortcuts written as text are the same on each platform, except that Qt reads Ctrl as the
    // Command key on macOS. Redo therefore stays on Y, where the standard redo key would vary by
    // platform.
    actionUndo = CreateAction(pMainWindow, "actionUndo", "&Undo", QKeySequence("Ctrl+Z"));
    actionRedo = CreateAction(pMainWindow, "actionRedo", "&Redo", QKeySequence("Ctrl+Y"));
    // Selection history has its own pair of commands, on the same letters as undo and redo but
    // with Alt. Alt with a letter also opens the menus in the bar (F, E, T, W and H), so Z and Y
    // are free, while those five would clash.
    actionUndo_selection =
        CreateAction(pMainWindow, "actionUndo_selection", "U&ndo selection", QKeySequence("Alt+Z"));
    actionRedo_selection =
        CreateAction(pMainWindow, "actionRedo_selection", "R&edo selection", QKeySequence("Alt+Y"));
    actionTree_info = CreateAction(pMainWindow, "actionTree_info", "&Tree info...");
    actionPreferences = CreateAction(pMainWindow, "actionPreferences", "&Preferences...");
    actionPreferences->setMenuRole(QAction::PreferencesRole);

    actionGenerate_collision_primitives =
        CreateAction(pMainWindow, "actionGenerate_collision_primitives", "&Generate collision objects...");
    // A bare letter without a modifier: pressing O anywhere in the window triggers it, unless the
    // focused widget claims the key for itself, as a text field does while typing. Ctrl+O is a
    // different sequence and still reaches Open.
    actionCompute_ambient_occlusion = CreateAction(pMainWindow, "actionCompute_ambient_occlusion",
                                                   "&Render ambient occlusion", QKeySequence(Qt::Key_O));
    actionClear_ambient_occlusion =
        CreateAction(pMainWindow, "actionClear_ambient_occlusion", "C&lear ambient occlusion");
    actionCreate_Geometry_Force_from_selected_generators =
        CreateAction(pMainWindow, "actionCreate_Geometry_Force_from_selected_generators",
                     "Create geometry force from selected generators");
    actionScene_unit_conversion =
        CreateAction(pMainWindow, "actionScene_unit_conversion", "&Scene unit conversion...");
    actionArbitrary_scene_scale =
        CreateAction(pMainWindow, "actionArbitrary_scene_scale", "&Arbitrary scene scale...");
    actionWind_wizard = CreateAction(pMainWindow, "actionWind_wizard", "Wind wizard...");
    actionRemove_unused_assets =
        CreateAction(pMainWindow, "actionRemove_unused_assets", "Remove unused assets");
    actionReset_lightmap_scalars =
        CreateAction(pMainWindow, "actionReset_lightmap_scalars", "Reset lightmap scalars");

    actionEdit_Tree_Window_properties =
        CreateAction(pMainWindow, "actionEdit_Tree_Window_properties", "Edit Tree Window properties...");
    // The three screen modes are not joined in an action group, so checking one leaves the marks
    // of the others alone. Code that switches modes has to set all three; Normal is the one
    // checked at the start.
    actionNormal = CreateCheckableAction(pMainWindow, "actionNormal", "Normal");
    actionNormal->setChecked(true);
    actionFullscreen_2 = CreateCheckableAction(pMainWindow, "actionFullscreen_2", "Full screen");
    actionFullscreen_no_bars =
        CreateCheckableAction(pMainWindow, "actionFullscreen_no_bars", "Full screen, no bars");
    // The check marks of the dock entries begin cleared and are not tied to any dock's visibility
    // in this form, not even for the two docks created below.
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
    // Not checkable, unlike the dock entries before it: triggering it is a plain command without
    // an on or off state.
    actionScript_editor = new QAction("Rules", pMainWindow);
    actionScript_editor->setObjectName("actionScript_editor");
    // Despite its prefix this is an action, not a menu. As with the others, the object name
    // repeats the member name, so renaming one calls for renaming the other and any lookup by that
    // string.
    m_pwMenuResetLayout = CreateAction(pMainWindow, "m_pwMenuResetLayout", "&Reset layout...");

    actionUser_manual = CreateAction(pMainWindow, "actionUser_manual", "&User manual...", QKeySequence("F1"));
    actionVideo_tutorials = CreateAction(pMainWindow, "actionVideo_tutorials", "Video tutorials...");
    actionAbout_Grovix_Vurudiz =
        CreateAction(pMainWindow, "actionAbout_Grovix_Vurudiz", "&About Grovix Vurudiz...");
    actionAbout_Grovix_Vurudiz->setMenuRole(QAction::AboutRole);
    actionShop_for_tree_models_2 =
        CreateAction(pMainWindow, "actionShop_for_tree_models_2", "&Shop for models...");
    actionSupport_for_UE4_integration_issues = CreateAction(
        pMainWindow, "actionSupport_for_UE4_integration_issues", "Support for UE4 integration issues...");
    actionSupport_for_modeling_issues =
        CreateAction(pMainWindow, "actionSupport_for_modeling_issues", "Support for modeling issues...");
    actionCheck_for_updates = CreateAction(pMainWindow, "actionCheck_for_updates", "&Check for updates...");
    actionFollow_us_on_Twitter_2 =
        CreateAction(pMainWindow, "actionFollow_us_on_Twitter_2", "Follow us on Twitter...");
    actionYouTube_channel_2 = CreateAction(pMainWindow, "actionYouTube_channel_2", "YouTube channel...");
    actionFacebook_2 = CreateAction(pMainWindow, "actionFacebook_2", "Facebook...");
    actionWebSite = CreateAction(pMainWindow, "actionWebSite", "vurudiz.grovix.example...");

    // Menus.
    menuBar = new QMenuBar(pMainWindow);
    menuBar->setObjectName("menuBar");
    // Only a starting size, as wide as the window's initial 928 pixels. Once the bar is installed,
    // the window's layout sets its geometry.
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

    // Entries appear in the order they are added. actionOpen is also an anchor:
    // SetUpGenerationEditorActions inserts New before it, then New from sketch before it, which
    // gives New, New from sketch, Open. If Open were not in this menu, both would land at the end.
    menuFile->addAction(actionOpen);
    menuFile->addAction(actionClose);
    menuFile->addSeparator();
    menuFile->addAction(actionSave);
    menuFile->addAction(actionSaveIncremental);
    menuFile->addAction(actionSaveAs);
    menuFile->addAction(actionSaveAsWithAssets);
    menuFile->addSeparator();
    menuFile->addAction(actionImport_tree_parts);
    menuFile->addAction(actionImport_material_asset);
    menuFile->addAction(actionImport_mesh_asset);
    menuFile->addAction(actionImport_camera_from_FBX);
    menuFile->addSeparator();
    menuFile->addAction(actionExport);
    menuFile->addAction(actionExportSelected);
    menuFile->addAction(actionExport_world_building_data);
    menuFile->addSeparator();
    menuFile->addAction(actionRender_photo);
    menuFile->addAction(actionExport_image);
    menuFile->addAction(actionExport_material);
    menuFile->addAction(actionExport_image_sequence);
    menuFile->addSeparator();
    // The submenu takes its position from this call, between two separators, and is owned by the
    // File menu. Opening with compute disabled is offered only here, apart from the ordinary Open.
    menuAdvanced = menuFile->addMenu("Advanced");
    menuAdvanced->setObjectName("menuAdvanced");
    menuAdvanced->addAction(actionOpen_compute_disabled);
    menuFile->addSeparator();
    menuFile->addAction(actionRecentFiles);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);
    menuEdit->addSeparator();
    menuEdit->addAction(actionUndo_selection);
    menuEdit->addAction(actionRedo_selection);
    menuEdit->addSeparator();
    menuEdit->addAction(actionTree_info);
    menuEdit->addAction(actionPreferences);

    menuTools->addAction(actionGenerate_collision_primitives);
    menuTools->addSeparator();
    menuTools->addAction(actionCompute_ambient_occlusion);
    menuTools->addAction(actionClear_ambient_occlusion);
    menuTools->addSeparator();
    menuTools->addAction(actionCreate_Geometry_Force_from_selected_generators);
    menuTools->addSeparator();
    menuTools->addAction(actionScene_unit_conversion);
    menuTools->addAction(actionArbitrary_scene_scale);
    menuTools->addSeparator();
    menuTools->addAction(actionWind_wizard);
    // addSeparator returns the separator's own action. It is kept because it has no object name to
    // be found by, and it can serve as an anchor for inserting entries.
    separatorAfterWizards = menuTools->addSeparator();
    menuTools->addAction(actionRemove_unused_assets);
    menuTools->addSeparator();
    menuTools->addAction(actionReset_lightmap_scalars);

    menuWindow->addAction(actionEdit_Tree_Window_properties);
    menuWindow->addSeparator();
    menuFullscreen = menuWindow->addMenu("Fullscreen");
    menuFullscreen->setObjectName("menuFullscreen");
    menuFullscreen->addAction(actionNormal);
    menuFullscreen->addAction(actionFullscreen_2);
    menuFullscreen->addAction(actionFullscreen_no_bars);
    menuWindow->addSeparator();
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
    menuWindow->addSeparator();
    menuWindow->addAction(m_pwMenuResetLayout);

    menuHelp->addAction(actionUser_manual);
    menuHelp->addAction(actionVideo_tutorials);
    menuHelp->addAction(actionAbout_Grovix_Vurudiz);
    menuHelp->addAction(actionShop_for_tree_models_2);
    menuHelp->addAction(actionSupport_for_UE4_integration_issues);
    menuHelp->addAction(actionSupport_for_modeling_issues);
    menuHelp->addAction(actionCheck_for_updates);
    menuHelp->addSeparator();
    menuHelp->addAction(actionFollow_us_on_Twitter_2);
    menuHelp->addAction(actionYouTube_channel_2);
    menuHelp->addAction(actionFacebook_2);
    menuHelp->addAction(actionWebSite);
    // The window takes ownership of the bar and would delete one installed earlier.
    pMainWindow->setMenuBar(menuBar);

    // Status bar: a thin strip carrying the size grip.
    statusBar = new QStatusBar(pMainWindow);
    statusBar->setObjectName("statusBar");
    statusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Equal minimum and maximum heights pin the strip at 6 pixels whatever its size hint asks for,
    // too low for readable message text.
    statusBar->setMinimumHeight(6);
    statusBar->setMaximumHeight(6);
    statusBar->setSizeGripEnabled(true);
    pMainWindow->setStatusBar(statusBar);

    // The output console.
    dockOutput = new QDockWidget(pMainWindow);
    // QMainWindow saves and restores dock layouts by object name. Changing this name would make a
    // previously saved layout lose track of the dock.
    dockOutput->setObjectName("dockOutput");
    dockOutput->setWindowTitle("Output");
    dockOutput->setMinimumSize(89, 113);
    dockOutput->setFloating(false);
    // Created without a parent; setWidget below hands it to the dock, which then owns it together
    // with the layout and the console.
    dockOutputContents = new QWidget();
    dockOutputContents->setObjectName("dockOutputContents");
    verticalLayout = new QVBoxLayout(dockOutputContents);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(6);
    // No margin except 4 pixels at the bottom, so the console fills the dock up to its other
    // edges.
    verticalLayout->setContentsMargins(0, 0, 0, 4);
    textOutput = new CConsoleView(dockOutputContents);
    textOutput->setObjectName("textOutput");
    verticalLayout->addWidget(textOutput);
    // Comes after the layout has been installed on the contents, as Qt requires; a widget given
    // its layout only afterwards may not become visible.
    dockOutput->setWidget(dockOutputContents);
    pMainWindow->addDockWidget(Qt::RightDockWidgetArea, dockOutput);

    // The generation editor's dock; the main window builds the editor into it (SetUp).
    dockGenerationEditor = new CGenerationEditorDockWidget(pMainWindow);
    // This name, too, identifies the dock in a saved window layout.
    dockGenerationEditor->setObjectName("dockGenerationEditor");
    dockGenerationEditor->setWindowTitle("Generation");
    // Lets the dock itself receive drag and drop events; which data it takes is up to its own
    // event handlers.
    dockGenerationEditor->setAcceptDrops(true);
    // Shares the right-hand area with the output dock, added after it and so placed next to it,
    // not stacked as a tab. The user can still drag the two into tabs, since tabbed docks are
    // allowed.
    pMainWindow->addDockWidget(Qt::RightDockWidgetArea, dockGenerationEditor);

    // Exit goes through close, so the window's close event runs and can still refuse. This is the
    // only action the form connects; the others do nothing when triggered until other code
    // connects to them.
    QObject::connect(actionExit, &QAction::triggered, pMainWindow, &QMainWindow::close);
}
