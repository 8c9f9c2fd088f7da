#pragma once
#include "app/AppPreferences.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTimer.h"
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAssetDisplacementPane;
class CAssetMaskPane;
class CAssetMaterialPane;
class CAssetMaterialSetPane;
class CAssetMeshPane;
class CConsoleView;
class CRenderModeImageDialog;
class CRenderPhotoDialog;
class CDisplaySystemGroupWidget;
class CDisplaySystemWidget;
class CGenerationEditor;
class CMiniColorDialog;
class CPropertyBar;
class QColor;
class CSplineEditorDialog;
class CTimelineDockWidget;
class EyeProperty;
class QPoint;
class CTreeModel;
class CTreeWindow;
class QCursor;
class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLineEdit;
class QMdiArea;
class QElapsedTimer;
class QMdiSubWindow;
class QMessageBox;
class QOffscreenSurface;
class QOpenGLContext;
class QSize;
class QSurfaceFormat;
class QTabBar;
class QTimer;
class Ui_MainWindow;
struct SNavigationInput;

// The one top-level window of the program and the one implementation of EyeSysApp. Interactively it
// hosts the tabbed document area and the docks; in batch mode (command-line export and test runs) it
// builds no user interface at all, prints to the standard output and offers an offscreen OpenGL
// context. Deferred work runs from two single-shot timers (the idle and the draw pass).
//
// The class is large; its parts live in MainWindow.cpp (construction, docks, close), MainWindowIdle.cpp
// (scheduling and application events), MainWindowServices.cpp (the EyeSysApp services),
// MainWindowInput.cpp (input state and gestures), MainWindowTreeWindows.cpp (tree-window lookup and
// OpenGL contexts), MainWindowFiles.cpp (opening model files, recent files, titles and file dialogs)
// and MainWindowSave.cpp (saving, closing, save-and-exit, autosave and backup recovery).
class MainWindow : public QMainWindow, public EyeSysApp
{
    Q_OBJECT
    // The image and photo dialogs keep the idle passes suspended while they run their file dialogs.
    friend class CRenderModeImageDialog;
    friend class CRenderPhotoDialog;

  public:
    MainWindow(bool bInteractive, bool bShowStartDialog, QWidget* pParent = nullptr);
    ~MainWindow() override;

    // --- EyeSysApp ------------------------------------------------------------------------------
    EyeGuid CreateGuid() override;
    void SelectionChanged(bool bRebuildNow) override;
    void SetAllSelected(bool bSelected) override;
    void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate) override;
    // The timeline dock shows the active tree window's timeline.
    void RefreshTimeline() override;
    void RequestFullRedraw() override;
    void RequestRedraw() override;
    void RequestUpdate(int nFlags) override;
    void RequestStatusUpdate() override;
    void MakeGLContextCurrent() override;
    void RequestMeshPaneRefresh(int nValue) override;
    // The material pane's previews draw the material's new textures.
    void RequestMaterialPaneRefresh() override;
    bool CanUseBufferedRendering() override;
    void ReportRenderingFailure(const std::string& strReason) override;
    void ShowWindowProperties() override;
    bool IsRenderingImage() override;
    // A scene camera's "Export:Export material...", "Render:Export image..." and "Render:Render photo...".
    void RenderMaterialImage(CSceneCamera* pCamera) override;
    void RenderImage(CSceneCamera* pCamera) override;
    void RenderPhoto(CSceneCamera* pCamera) override;
    // The image dialog objects (0 screenshot, 1 material and camera images, 2 sequences) and the photo
    // dialog, each made on first use.
    CRenderModeImageDialog* GetImageDialog(int nObject);
    CRenderPhotoDialog* GetPhotoDialog();
    bool IsLocalManipulatorSpace() override;
    // The current tree window rebuilds its manipulators for the selection at its next frame.
    void RequestManipulatorUpdate() override;
    // The current tree window's edit mode (0 generator, 1 node, 2 freehand; 0 without a window) and
    // the switch to another one through that window's edit-mode slots.
    int GetEditMode() override;
    void SetEditMode(int nMode) override;
    void EnterGeneratorEditMode() override;
    void EnterNodeEditMode() override;
    // The look direction the active view of the active tree window recorded when it last drew;
    // (0, 1, 0) without a tree window.
    EyeVec3 GetViewDirection() override;
    void NotifyPropertyEdited() override;
    void SetPropertyBarFilter(const std::string& strFilter) override;
    void ShowPropertyGroup(const std::string& strPropertyName) override;
    void SetBatchMode(bool bBatchMode) override;
    // Asks for one new name for the active tree window's selected objects; each renamed object is
    // recorded for undo first.
    void RenameSelected() override;
    void LayoutGenerationEditor() override;
    void UpdateActions() override;
    float GetSizeIndicator() override;
    float GetTexelDensityTarget() override;
    void RefreshPropertyBar() override;
    // The wind mode of the active tree window's wind object (in batch runs the batch tree's); 9 without.
    int GetWindMode() override;
    void ScheduleDegradationRecovery() override;
    int GetShadowSampleCount() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool GetWarnAboutNodeEditLosses() override;
    bool GetHighlightSelectedGeneratorsNodes() override;
    bool GetUseSliders() override;
    void ToggleUseSliders() override;
    bool IsDraggingValue() override;
    // The active tree window's edit tools test their hover again at the mouse position.
    void UpdateToolHover() override;
    // The tool state changed outside the freehand pane: the property bar's pane re-reads it.
    void UpdateFreehandPanel() override;
    // A compute the active tree model put off runs now: the model is flagged and a redraw requested.
    void ReleaseDeferredCompute() override;
    void SetMultithreading(bool bOn) override;
    bool Reserved21() override;
    // A changed "Shape Control:" curve asks the active model's next draw to show the node shapes.
    void NotifyCurvePropertyChanged(const std::string& strPropertyName) override;
    float GetLineWidth() override;
    int ResolveNodeGeneratorConflict(const std::string& strMessage, const std::string& strDetail) override;
    bool ConfirmNodeEditLoss(int nCount) override;
    // Shows a question an edit asks before it goes on; the edit stays one undo step while it waits.
    void AskInsideEdit(QMessageBox& rBox);
    int GetFanVisibility() override;
    void SetFanVisibility(int nVisibility) override;
    // Whether the current tree window has warned about the export feature (0 camera-facing geometry,
    // 1 proxies, 2 silent, 3 quads) already; the first call per window and feature prints the warning
    // and answers false.
    bool WarnUnsupportedExport(int nKind) override;
    int GetControlScheme() override;
    bool IsRotateGesture() override;
    bool IsPanGesture(bool bAlsoWithoutModifier) override;
    bool IsZoomGesture(bool bAlsoWithoutModifier) override;
    bool IsNavigationModifierDown() override;
    bool UsesModifierNavigation() override;
    bool UsesMiddleButtonNavigation() override;
    void Print(const std::string& strText) override;
    bool IsBatchMode() override;
    // Favourite properties per object class, kept as the "|"-separated list the "Favorites" tab of the
    // property bar filters with; stored under "PropertyFavorites" between runs.
    void AddFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName) override;
    void RemoveFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName) override;
    void ClearFavoriteProperties(const std::string& strClassName) override;
    std::string GetPropertyBarTab() override;
    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override;
    void RevertToLastUndoState() override;
    bool IsReadingModelFile() override;
    bool IsSavingDocument() override;
    bool IsLoadingDocument() override;
    bool IsRestoringUndo() override;
    std::string GetRestoringUndoName() override;
    bool IsAutosaving() override;
    std::string GetApplicationFolder() override;
    std::string MakeRelativePath(const std::string& strPath) override;
    std::string MakeAbsolutePath(const std::string& strPath) override;
    bool CopyFile(const std::string& strFrom, const std::string& strTo) override;
    unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                 int nNewWidth, int nNewHeight) override;
    float GetElapsedSeconds() override;
    // The cells of generator table rows: curve (22) and UV-patch (23) columns; null for other owners.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool bPersistent) override;
    EyeDisplaySystem* GetActiveDisplaySystem() override;
    bool IsControlDown() override;
    bool IsShiftDown() override;
    bool IsAltDown() override;
    bool IsNavigating(int nKind) override;
    bool IsKeyDown(char cKey) override;
    bool IsSpaceDown() override;
    // The active tree window's drawn-normals length (1 without one).
    float GetNormalsLength() override;
    // The program's one ray-tracing device, made by the first call (on any thread): a run that casts no
    // rays (most command-line exports) never starts the ray tracer.
    RTCDeviceTy* GetRayTracingDevice() override;
    // Whether a call has made the ray-tracing device yet.
    bool HasRayTracingDevice() const { return m_pRayTracingDevice != nullptr; }
    bool UseBackgroundComputing() override;

    // --- Idle and draw scheduling ------------------------------------------------------------------
    // Arm the single-shot idle or draw timer unless it runs already (an earlier deadline is kept).
    // Nothing happens in batch mode, while the window closes, or on an OpenMP worker thread.
    void ScheduleIdle(float fDelayMs);
    void ScheduleIdleDraw(float fDelayMs);
    void SchedulePropertyBarRedraw(float fDelayMs);
    Q_INVOKABLE void ScheduledPropertyBarRedraw();

    // --- Tree windows and OpenGL contexts ----------------------------------------------------------
    // Batch mode: the batch tree window; otherwise the window being loaded (when asked for), else the
    // tree window of the document area's current sub-window; null when there is none.
    CTreeWindow* GetCurrentTreeWindow(bool bIncludeLoading);
    CTreeWindow* FindTreeWindowOfModel(CTreeModel* pModel);
    // The tree windows of the document area's sub-windows in creation order (none in batch mode).
    std::vector<CTreeWindow*> GetOpenTreeWindows() const;
    // Shows a new tree window in a new maximised sub-window of the document area, with focus; answers
    // its display widget.
    CDisplaySystemGroupWidget* AddTreeWindowWidget(CTreeWindow* pTreeWindow);
    // Makes the program's shared OpenGL context current (created with an offscreen surface on first
    // use); its objects are visible to every view. Answers whether the switch succeeded.
    bool MakeSharedGLContextCurrent();

    // --- Model files and command-line jobs ---------------------------------------------------------
    // Opens a model file into a new tree window (in batch mode: the batch tree window, without a
    // widget). With bAsNew the tree stays untitled. A file that cannot be opened leaves no window and
    // leaves the recent-file list. Answers whether the model was opened.
    bool OpenModelFile(const QString& strPath, bool bAsNew, bool bComputeDisabled);
    // The open dialog started in the samples folder.
    void BrowseSamples();
    // Opens the web page whose address the setting strKey holds (the start panel's Help buttons).

    // The current tree forgets its file: the next save asks for a name.
    void MarkCurrentTreeUntitled();
    // Saves the active tree under its own name; an untitled tree or an autosave copy asks for a name.
    // Answers whether the tree was written.
    Q_INVOKABLE bool Save();
    // Asks for a name and saves the active tree under it (with bWithAssets, the asset files are copied
    // beside it). Answers whether the tree was written.
    bool SaveAs(bool bWithAssets);
    // Asks the next idle pass to save the active tree and close the program; the program ends with
    // status 0 only when the save succeeded.
    Q_INVOKABLE void SaveAndExit();
    // Asks about unsaved changes of the active tree; true when it may be closed.
    bool ConfirmClose();
    // The exit status a save-and-exit asked for; false when none was asked for.
    bool GetRequestedExitStatus(int& rStatus) const;
    // (Re)arms the autosave timer from the preferences; a disabled autosave or an interval of less
    // than a millisecond leaves it stopped.
    void RestartAutosaveTimer();
    // Offers to open the autosave copy a previous run left behind.
    void OfferBackupRecovery();
    // Export of the batch tree; false when nothing was exported.
    Q_INVOKABLE bool ExportCommandLineTree(const std::string& strFile, const std::string& strOptionsFilename,
                                           bool bGame);
    // New seeds for every generator of the batch tree: nSeed -1 draws freely, any other seed gives
    // the same tree every time.
    Q_INVOKABLE void RandomizeCommandLineTree(int nSeed);
    // One property of the named generator of the batch tree, set from text.
    Q_INVOKABLE void EditCommandLineTreeProperty(const std::string& strGenerator,
                                                 const std::string& strProperty, const std::string& strValue);
    // Test-data dump of the batch tree into a folder; false when nothing was written.
    Q_INVOKABLE bool ExportTestData(const std::string& strDirectory, int iVersion);
    // The four render-mode images of the batch tree as it stands, saved as strFilename + image name +
    // ".png"; false when one could not be rendered or saved.
    Q_INVOKABLE bool ExportTestImages(const QString& strFilename, int iVersion);

    // --- Recent files, titles and remembered file dialogs ------------------------------------------
    void SetCurrentFile(const QString& strPath);
    Q_INVOKABLE void UpdateRecentFileMenu();
    // The last step of the interactive construction.
    void CompleteStartup();
    // Prints the generation editor's graphics description to the console: at once when its view has
    // initialised, otherwise after the view's first frame.
    void PrintGraphicsDescription();
    // nOptions are QFileDialog::Options. An empty result means the user cancelled.
    Q_INVOKABLE QString GetOpenFileNameRemembered(QWidget* pParent, const QString& strCaption,
                                                  const QString& strFilter, const QString& strDefaultPath,
                                                  int nOptions = 0);
    Q_INVOKABLE QStringList GetOpenFileNamesRemembered(QWidget* pParent, const QString& strCaption,
                                                       const QString& strFilter,
                                                       const QString& strDefaultPath, int nOptions = 0);
    Q_INVOKABLE QString GetSaveFileNameRemembered(QWidget* pParent, const QString& strCaption,
                                                  const QString& strFilter, const QString& strDefaultPath,
                                                  int nOptions = 0, QString* pSelectedFilter = nullptr);
    // The image-job flag of texture bakes: while it is set the idle and draw passes do nothing.
    Q_INVOKABLE void SetImageJobRunning(bool bRunning) { m_bImageDialogRunning = bRunning; }
    Q_INVOKABLE bool IsImageJobRunning() const { return m_bImageDialogRunning; }
    // Cursors of the viewport's manipulators, built on first request and owned by the window.
    Q_INVOKABLE QCursor* GetRotateCursor();
    Q_INVOKABLE QCursor* GetSizeAllCursor();
    // The cursor a display system asks for: a Qt::CursorShape value, -1 the size-all cursor, -2 the
    // rotate cursor.
    QCursor CursorForShape(int32_t nShape);

    // --- Access for main and the program's other parts ---------------------------------------------
    SAppPreferences& GetPreferences() { return m_sPreferences; }
    // Set by the preferences' "Clear Shader Cache": the close deletes the shader cache file instead
    // of writing it.
    bool m_bClearShaderCacheOnExit = false;
    // The favourite list of an object class ("|"-separated full property names); empty without one.
    std::string GetFavoriteProperties(const std::string& strClassName) const;
    // The output console; null in batch mode.
    CConsoleView* GetConsole() const;
    // The program's one property bar; null in batch runs.
    CPropertyBar* GetPropertyBar() const { return m_pPropertyBar; }
    class CScriptPane* GetScriptPane() const { return m_pScriptPane; }
    // The program's one generation editor; null in batch runs.
    CGenerationEditor* GetGenerationEditor() const;
    // Opens the one curve editor dialog for curve properties (created on first use): nMode 1 the
    // parent curves, 2 the profile curve; the dialog's corner goes to ptGlobal. Nothing in batch runs.
    void ShowSplineEditor(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal,
                          float fXMin, float fXMax, int nParentLevel);
    // The curve editor dialog; null until it is first opened.
    CSplineEditorDialog* GetSplineEditorDialog() const { return m_pSplineEditorDialog; }
    // The generation editor's actions of the main window's menus (the growth wizard, New...) and its
    // message pop-up.
    void SetUpGenerationEditorActions();
    // After a compute: the message pop-up, when shown, lists the new messages.
    void RefreshMessageDialog() override;
    // The document area; null in batch mode.
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    // Shows and raises the dock of the output console.
    void ShowConsoleDock();
    // Moves the active tree window's timeline frame by a number of frames, within 0 .. its end frame;
    // the window's camera scene follows the frame and the views are redrawn.
    void StepTimeline(int32_t nFrames);
    // The first and last frame of the timeline (of the active tree window); both are left unchanged
    // without a timeline dock or a tree window.
    void GetTimelineFrameRange(uint32_t& ruiFirst, uint32_t& ruiLast);
    // Moves the timeline's current frame to the frame (clamped to its range), as the dock's slider
    // does: the model's timeline time, the window's camera scene and the dock follow. Nothing
    // without a timeline dock or a tree window.
    void SetTimelineFrame(int32_t nFrame);

    // Watches every event of the application (installed on the application object interactively):
    // held mouse buttons and printable keys, Tab to switch the edit mode, file-open events.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    // The asset docks' previews: made once in the docks; each shows the first asset of its kind of the
    // tree window (nothing for null). A paint of a preview looks its record up again first; the mesh
    // preview rebuilds its geometry when the mesh pane is asked to refresh.
    static constexpr int c_nAssetPreviews = 4;
    void CreateAssetPreviews();
    void ShowAssetPreviews(CTreeWindow* pTreeWindow);
    // Hands every asset pane the model of the active tree window (none without one).
    void RefreshAssetPanes(CTreeWindow* pTreeWindow);
    // The same for the current tree window.
    void RefreshAssetPanes() override;
    // Hands the current tree's model (or none) to the material set pane only; nothing in batch mode.
    void RefreshMaterialSetPane();
    // Shows and raises the pane of the asset with the asset chosen in its name combo: kind 1 material
    // (the material set pane for a set), 2 mesh, 3 displacement, 4 mask; nValue is the asset's position
    // when bByIndex, else its id. Nothing in batch mode, without a current tree or for an unknown id.
    void SelectAsset(int nKind, int nValue, bool bByIndex) override;
    // The mesh pane opens the cut-out editor on its current mesh, tracing the material (-1: the mesh's own).
    void EditCutout(int nMaterialID);
    bool FilterAssetPreviewEvent(QObject* pWatched, QEvent* pEvent);
    void RefreshMeshPreview();

    // The window's compact colour picker (made on first use), shown at the screen position with the
    // title and start colour; its changes go to the receiver's slot (a SLOT() signature) until it hides.
    // Invokable: the property rows reach it through the meta-object system.
    Q_INVOKABLE void ShowMiniColorDialog(const QString& strTitle, const QColor& cColor, QObject* pReceiver,
                                         const char* szSlot, const QPoint& ptScreen);
    // The picker, null before its first use.
    CMiniColorDialog* GetMiniColorDialog() const;

  public slots:
    void OnIdle();
    // Runs the wind wizard of the active tree window's wind object.
    void SlotWindWizard();
    // "Growth wizard...": batched leaves become leaf meshes, growth is animated and the chosen style
    // applied to the active model, as one undo step.
    void SlotGrowthWizard();
    // "New from sketch...": a new untitled tree window, then the sketch pad on its model; a
    // cancelled sketch leaves the empty window open.
    void SlotNewFromSketch();
    // "New...": the start dialog; its check box is stored as "ShowNewOnStart" whichever way it closes.
    void fileNew();
    // The start dialog when it is wanted: an interactive window, the setting "ShowNewOnStart" on, and
    // the environment variable GROVIX_NO_START_DIALOG unset (test runs set it). bStartUp: the first
    // call at start-up, which also needs no model on the command line.
    void ShowStartDialogIfWanted(bool bStartUp);
    // Once per run, while no tree is open (behind the start dialog): draws the small shipped sapling in
    // a hidden view, so that the shader programs of the default render mode are built, and the driver
    // has prepared them for a tree's frame, before the user's first model shows; the status bar says
    // so meanwhile. The programs go to the cache file when the preferences keep it.
    void WarmUpTreePrograms();
    // The add-geometry pop-up (made on first use) at a global point.
    void ShowAddTemplateDialog(QPoint cGlobal);
    // Resets every lightmap scalar of the current tree window's model.
    void SlotResetLightmapScalars();
    // Undo and redo the newest step of the active tree window's document; the views, the property
    // bar and the generation editor follow the restored objects.
    void SlotUndo();
    void SlotRedo();
    // Bakes the current tree's ambient occlusion at its light's quality (volume and vertices), or
    // clears it back to fully open.
    void SlotComputeAmbientOcclusion();
    void SlotClearAmbientOcclusion();
    // The usage report of the start of work: OpenGL vendor and renderer of the shared context.
    void ReportLaunch();
    void OnIdleDraw();
    // The active sub-window changed: the generation editor shows its model (none without one).
    void WindowActivated();
    void SlotRearrangeTab(int nFrom, int nTo);
    void DockingBarsChanged(bool bVisible);
    void SlotToggleVisibilityAndRaise();
    void SlotRecentFile();
    void SlotRecoverFromInteractiveDegradation();
    void fileOpen();
    void fileOpenComputeDisabled();
    void fileImport();
    void SlotSave();
    void SlotSaveAs();
    void SlotSaveAsWithAssets();
    void SlotSaveIncremental();
    void SlotClose();
    void SlotCloseTab(int nWhich);
    void SlotAutoSave();
    // The File menu's export commands: the mesh export of the current tree (bSelected: its selection
    // only) and the game export, whose variant the triggering action's text and data tell.
    void SlotExport(bool bSelected);
    void SlotExportSelected();
    void SlotGameExport();
    // World-building data of the current tree: the form's three settings, then the target file.
    void SlotExportGxf();
    // The export command other windows offer: the game export entry, or the mesh export without game
    // formats.
    void TriggerDefaultExport();
    // Opens the manual's page of the object's kind at the property's anchor.
    void ShowPropertyHelp(EyePropertyContainer* pObject, const std::string& strProperty);
    // The address ShowPropertyHelp opens.
    static QString PropertyHelpUrl(EyePropertyContainer* pObject, const std::string& strProperty);

    // --- Edit and view commands --------------------------------------------------------------------
    // Steps the active tree's selection history back or forward.
    void UndoSelection();
    void RedoSelection();
    // The current tree window's own settings in the property bar.
    void SlotShowWindowProperties();
    // Toggles the draw-flag bits the sending action carries as its data.
    void SlotDrawFlag();
    // The current tree window's view switches, each turned to its other state (no menu entry calls
    // these; scripts and other windows reach them by name).
    void SlotToggleAxisIndicator();
    void SlotToggleGrid();
    void SlotToggleGroundShadow();
    void SlotToggleHeightIndicator();
    void SlotToggleLight();
    void SlotToggleOverlay();
    // The current tree window's extras (the debug draw flags) hidden, or shown again as they were.
    void SlotToggleExtras();
    // When the wind object is drawn: always, only with wind on, never.
    void SlotFanAlways();
    void SlotFanWhenWindIsOn();
    void SlotFanNever();

    // --- Model commands ----------------------------------------------------------------------------
    // The tree information of the active tree in its dialog; an accepted dialog is one undo step.
    void TreeInfo();
    // Each chosen FBX file becomes the current tree window's camera file in turn.
    void SlotImportCamera();
    // Commands whose work this build does not offer yet; their entries are disabled.
    void ImportMaterialAsset();
    void ImportMeshAsset();
    void SlotGenerateCollsionPrimitives();
    void SlotCreateGeometryForce();
    void SlotRemoveUnusedAssets();
    // A collection mesh made of the current tree's selected generators and included Geometry forces.
    void CreateCollectionFromSelection();
    void SlotRenderPhoto();
    void SlotScreenshot();
    void SlotExportMaterial();
    void SlotImageSequence();
    // Scale the current tree and its scene by a typed factor, or by the ratio of two length units; one
    // undo step each.
    void SlotArbitrarySceneScale();
    void SlotSceneUnitConversion();

    // --- Preferences, theme, layout and full screen ------------------------------------------------
    // The preferences dialog on page iPage; OK copies the controls into the record and applies them.
    void slotPreferences(int iPage = 0);
    // Font, style sheet scaled by the display scaling, and the document area's background.
    void SlotChangeTheme(int iForce);
    // The docks return to their built-in arrangement at the next start.
    void ResetLayout();
    // Normal, full screen or full screen without docks, from the sending action's data; without a
    // sender the next mode in turn.
    void ToggleFullscreen();

    // --- Help, web links, About and updates --------------------------------------------------------
    void Help();
    void SearchHelp();
    void SlotWebSite();
    void SlotShopForTrees();
    void SlotVideoTutorials();
    void SlotYouTube();
    void SlotFacebook();
    void SlotTwitter();
    void SlotUE4Issues();
    void SlotUE4ModelingIssues();
    void SystemInformation();
    void SlotAbout();
    // Prepares the version request and answers a reply; this program never sends it (see README).
    void CheckForUpdates(bool bAuto = false);

  protected:
    bool event(QEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    // Alt+Return or Alt+Enter cycles the full-screen modes; ";" applies the theme again.
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    // No context menu on dock titles or the dock area.
    QMenu* createPopupMenu() override;

  public:
    // The address the help search of strText opens: blanks become "+", everything else is encoded.
    static QString HelpSearchUrl(const QString& strText);
    // Opens an address in the user's web browser; nothing is reported when none opens.
    static void OpenUrl(const std::string& strAddress);
    // The full-screen mode: 0 normal, 1 full screen, 2 full screen without docks.
    int GetFullscreenMode() const { return m_nFullscreenMode; }
    // Why a menu command is disabled in this build; empty for commands that work.
    static QString DisabledActionReason(const QString& strObjectName);
    // Scales the current tree, its scene objects and the tree window's own scene settings by fFactor,
    // recorded as one undo step under strUndoName; then redraws and frames the scene.
    void ScaleCurrentScene(float fFactor, const std::string& strUndoName);
    // Writes the compiler project of the current tree ("temp.gxc" in a new temporary folder) and runs
    // the compiler on it; the results are copied beside the model file. Answers false in every case.
    Q_INVOKABLE bool CompileTree();

  private:
    // Runs an image dialog object for the active tree window, kind nKind, with an optional camera.
    void RunImageDialog(int nObject, int nKind, CSceneCamera* pCamera, const char* pUsage);
    void RunPhotoDialog(CSceneCamera* pCamera);
    QPointer<CRenderModeImageDialog> m_apImageDialogs[3];
    QPointer<CRenderPhotoDialog> m_pPhotoDialog;
    CSplineEditorDialog* m_pSplineEditorDialog = nullptr;
    void ConnectActions();
    void StepSelection(bool bForward);
    void SetFanVisibilityFromMenu(int nVisibility);
    int m_nFullscreenMode = 0;
    bool m_bUpdateCheckQuiet = false;
    // Shown and in front of its tab group (a dock behind another tab counts as hidden).
    static bool IsDockShown(const QDockWidget* pDock);
    void BuildInteractive();
    QDockWidget* CreateDock(const char* pObjectName, const QString& strTitle, const QSize& cInitialSize);
    void ConnectDockToggle(QAction* pAction, QDockWidget* pDock);
    void ApplyThreadCount();
    void ConnectFileActions();
    // Wires the export actions and adds the game-export entries before the mesh export.
    void ConnectExportActions();
    // The save dialog of an export: proposes the current tree's name with the selected filter's
    // extension; answers the chosen path (empty when cancelled) and updates the selected filter.
    // The question before an export replaces files beside its target that the user did not name; true:
    // replace them.
    bool AskToReplaceFiles(const QStringList& astrFiles);
    QString ChooseExportTarget(CTreeWindow* pTreeWindow, const QString& strFilter,
                               QString& rstrSelectedFilter);
    void RearrangePendingTabBar();
    SNavigationInput GetNavigationInput() const;
    QCursor* LoadCursor(const char* pImage, const char* pMask, int nHotX, int nHotY, int nFallbackShape);
    void ClearInputState();
    // The folder stored file names are relative to: that of the current tree's model file, or the
    // application folder for an untitled tree or none.
    std::string GetPathBaseFolder();
    void LoadFavoriteProperties();
    void SaveFavoriteProperties() const;
    // The tree window services act on: none in batch mode, else the current one (loading included).
    CTreeWindow* GetActiveTreeWindow();
    // The open dialog of model files, then an open of each chosen file.
    void OpenChosenModelFiles(const QString& strDefaultPath, bool bComputeDisabled);
    // The current sub-window of the document area, or the newest one when the area has no current one.
    QMdiSubWindow* GetClosingCandidate() const;
    // One console line for a finished file step: strDone ("Saved", "Exported" ...), the file and the
    // time it took since cStarted.
    void ReportFileStep(const char* pDone, const QString& strFile, const QElapsedTimer& cStarted);
    // The title of an untitled tree's sub-window pFor, numbered past those the other sub-windows show.
    QString UntitledTreeTitle(const QMdiSubWindow* pFor) const;
    // The sub-window whose tree was opened from strPath (the same file by another spelling too), or null.
    QMdiSubWindow* FindSubWindowOfFile(const QString& strPath) const;
    // Deletes a sub-window and the tree window it shows.
    void DeleteSubWindow(QMdiSubWindow* pSubWindow);
    // Warns about mesh assets whose files are neither embedded nor on disk; false when the user keeps
    // the tree open.
    bool ConfirmMissingMeshFiles(CTreeWindow& rTreeWindow);
    // The view of the document area's active sub-window and the tree window it shows (either may be
    // null): what the idle and draw passes work on.
    CDisplaySystemWidget* FindActiveView(CTreeWindow*& rpTreeWindow) const;
    // Runs the animation step of every tree window in the document area; true when any animates.
    bool AnimateAllTreeWindows();
    // The undo and redo entries name the steps they would restore; disabled with nothing to restore.
    void UpdateUndoActions();
    // The common part of undo and redo.
    void RestoreUndoStep(bool bRedo);
    // Keeps the generation editor on the active model, runs its animation and redraws it when asked.
    void GenerationEditorIdleStep(bool bRedraw);
    // The "Properties" dock: the property bar with the main window's start-panel actions and the
    // favourites of this window.
    QDockWidget* CreatePropertyBar();
    // The idle pass's part for the property bar: a changed selection sets its objects, a requested
    // update rebuilds its rows or refreshes their values.
    void PropertyBarIdleStep(bool bSelectionChanged);
    // The selected objects of the active tree window that have properties, in selection order.
    std::vector<EyePropertyContainer*> GetPropertyBarObjects();

    std::unique_ptr<Ui_MainWindow> m_pForm;
    std::string m_strAppFolder;
    QTimer* m_pIdleTimer = nullptr;
    QTimer* m_pDrawTimer = nullptr;
    QTimer* m_pDegradationTimer = nullptr;
    QTimer* m_pPropertyBarTimer = nullptr;
    bool m_bSelectionPending = false;
    bool m_bViewRefreshPending = false;
    SAppPreferences m_sPreferences;
    std::uint8_t m_nRedrawFlags = 0;
    bool m_bEditorUpdatePending = false;
    EyeTimer m_cTimer;
    bool m_bPropertyBarPending = false;
    bool m_bPropertyBarRebuild = false;
    bool m_bStatusPending = false;
    bool m_bLayoutReset = false;
    bool m_bAutosaving = false;
    // The start-of-work usage report goes out at the first idle pass with a tree window.
    bool m_bLaunchReportDue = true;
    bool m_bImageDialogRunning = false; // an image, photo or file dialog runs: idle passes do nothing
    // Questions asked in the middle of an edit that wait for their answer: the edit's undo step stays open.
    int m_nQuestionsInsideEdits = 0;
    QPointer<QTabBar> m_pPendingTabBar;
    // The tab titles of m_pPendingTabBar in the order the move left them: a layout pass before the
    // idle pass sets the bar back to the dock layout's order.
    QStringList m_astrPendingTabOrder;
    bool m_bMeshPaneRefreshPending = false;
    bool m_bMeshPaneRefreshFull = false;
    QCursor* m_pRotateCursor = nullptr;
    QCursor* m_pSizeAllCursor = nullptr;
    QLineEdit* m_pSearchHelpEdit = nullptr;
    CTreeWindow* m_pLoadingTreeWindow = nullptr;
    // The shader warm-up ran (or is running) in this window.
    bool m_bTreeProgramsWarmedUp = false;
    CTreeWindow* m_pBatchTreeWindow = nullptr;
    // The game-export entry of the File menu (the mesh export when no game format is registered) and
    // its quick twin (null without game formats).
    QAction* m_pDefaultExportAction = nullptr;
    QAction* m_pQuickGameExportAction = nullptr;
    QTimer* m_pAutosaveTimer = nullptr;
    bool m_bSaveAndExit = false;
    bool m_bRepaintNow = false;
    bool m_bExitStatusRequested = false;
    int m_nRequestedExitStatus = 0;
    bool m_bAssetPanesPending = false;
    std::string m_strStatusText;
    bool m_bClosing = false;
    // A tree window is being deleted: it releases OpenGL objects only where a context was made.
    bool m_bReleasingTreeWindow = false;
    std::string m_strVersion;
    std::string m_strProductLine;
    bool m_abKeyDown[128] = {};
    bool m_abButtonDown[3] = {};
    bool m_bImmediateMode = false;
    bool m_bBatchMode = false;
    bool m_bConstructing = true;
    bool m_bShowStartDialog = true;
    bool m_bPreferencesReset = false;
    RTCDeviceTy* m_pRayTracingDevice = nullptr;
    std::once_flag m_cRayTracingDeviceOnce;

    // The document area and the docks whose contents come with their own editors.
    QMdiArea* m_pMdiArea = nullptr;
    QDockWidget* m_pPropertyBarDock = nullptr;
    CPropertyBar* m_pPropertyBar = nullptr;
    // A filter the program asked the property bar for, applied by the next idle pass.
    std::string m_strPendingPropertyFilter;
    bool m_bPropertyFilterPending = false;
    QDockWidget* m_pMaterialPaneDock = nullptr;
    QDockWidget* m_pMaterialSetPaneDock = nullptr;
    QDockWidget* m_pMeshPaneDock = nullptr;
    CAssetMaterialPane* m_pMaterialPane = nullptr;
    CAssetMaterialSetPane* m_pMaterialSetPane = nullptr;
    CAssetMeshPane* m_pMeshPane = nullptr;
    QDockWidget* m_pMaskPaneDock = nullptr;
    QDockWidget* m_pDisplacementPaneDock = nullptr;
    CAssetMaskPane* m_pMaskPane = nullptr;
    CAssetDisplacementPane* m_pDisplacementPane = nullptr;
    // The asset docks' previews (material, mesh, displacement, mask), their name labels and the
    // records they show.
    class COpenGLPreview* m_apAssetPreviews[c_nAssetPreviews] = {};
    class QLabel* m_apAssetPreviewLabels[c_nAssetPreviews] = {};
    void* m_apAssetPreviewShown[c_nAssetPreviews] = {};
    CTimelineDockWidget* m_pTimelineDock = nullptr;
    // The rule-script dock; it shows the active window's script.
    class CScriptPane* m_pScriptPane = nullptr;
    // The generation-message pop-up (made with the generation editor's actions).
    class CAddTemplateDialog* m_pAddTemplateDialog = nullptr;

    // The shared OpenGL context and its offscreen surface, created on first use.
    QOpenGLContext* m_pSharedContext = nullptr;
    QOffscreenSurface* m_pSharedSurface = nullptr;

    // Favourite property lists by object class name.
    std::map<std::string, std::string> m_mapFavorites;

    // The recent-file actions of the last rebuild of the File menu.
    QList<QAction*> m_apRecentFileActions;
};

// The surface format of every tree-window view and of the shared context: the compatibility
// profile, multisampling from the preference m_nSamples (1, 2, 3 give 2, 4, 8 samples, any other
// value none), 24-bit depth, 8-bit stencil and alpha, double buffering, swap interval 1.
QSurfaceFormat GetSurfaceFormat(MainWindow* pMainWindow);

// Delivers at once, through the application, a left-button release at (0, 0) with no buttons held,
// so that every watcher of mouse state sees the buttons as released.
void SendLeftButtonRelease(QWidget* pWidget);
