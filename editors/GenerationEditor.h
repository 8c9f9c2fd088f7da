#pragma once
// CGenerationEditor: the node-graph view of the generators of one tree model. Every generator is a
// round icon; levels of the generator graph are rows (portrait) or columns (landscape); links are
// S-curves from a parent generator to each child. It is a display system drawn by a
// CDisplaySystemWidget inside the "Generation" dock; it never owns the model, the widget or the
// generators. Layout space: x along a level (4 units per column), y = 4 x level; view space equals
// layout space in portrait and shows a layout point (x, y) at (y, -x) in landscape.

#include "eye/EyeGrid.h"
#include "eye/EyeMath.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"
#include "eye/QtGuiLayer.h"
#include "model/tree/AssetDrop.h"

#include <QObject>
#include <QString>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

class CCollisionObject;
class CForceObject;
class CGenerator;
class CTreeModel;
class QAction;
class QByteArray;
class QColor;
class CMiniColorDialog;
class QCursor;
class QMenu;
class QOpenGLWidget;
class QSettings;
class QWidget;

// One drop target of the row under the mouse while generators are dragged.
struct SDropSlot
{
    // Min x, min y, max x, max y in layout space.
    SGridBox m_cRect;
    // 2 before the first icon, 1 between two icons (or the whole empty row), 0 after the last.
    int32_t m_nSide = 1;
    // Insertion index in the row.
    int32_t m_nIndex = 0;
};

// The 12 bytes an asset pane puts into a drag (asset kind, row in its pane, id in the library): the
// record the tree window reads too.
using SAssetPayload = SAssetDrop;

// One force marker drawn in the current frame.
struct SForceMarker
{
    // View-space rectangle of the marker quad.
    SGridBox m_cRect;
    CForceObject* m_pForce = nullptr;
};

// The editor's images, in the order they are loaded.
enum EGenerationEditorTexture
{
    eGenTexGround,
    eGenTexShadow,
    eGenTexRing,
    eGenTexLink,
    eGenTexHighlight,
    eGenTexArrow,
    eGenTexHandDrawn,
    eGenTexTarget,
    eGenTexNotHandDrawnSource,
    eGenTexHidden,
    eGenTexDrop,
    eGenTexGroupTop,
    eGenTexGroupTopSelected,
    eGenTexGroupBottom,
    eGenTexGroupBottomSelected,
    eGenTexMeshForce,
    eGenTexMeshForceHover,
    eGenTexForce,
    eGenTexForceHover,
    eGenTexCollision,
    eGenTexCollisionHover,
    eGenTexCrosshair,
    eGenTexObjectSelected,
    eGenTexInactive,
    eGenTexDot,
    eGenTexBlank,
    eGenTexBorder,
    eGenTexNote,
    eGenTexWarning,
    eGenTexError,
    eGenTexBeta,
    eGenTexLock,
    eGenTexCount
};

// File names of the editor's images under the application folder + "/../app_data/", in load order.
const char* GenerationEditorTextureFile(int nIndex);

class CGenerationEditor : public QObject, public CQtGuiLayer
{
    Q_OBJECT

  public:
    CGenerationEditor();
    ~CGenerationEditor() override;
    CGenerationEditor(const CGenerationEditor&) = delete;
    CGenerationEditor& operator=(const CGenerationEditor&) = delete;

    // Framework identity.
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    // Display-system operations the widget calls.
    void InitializeGL() override;
    // Deletes the editor's own GL objects of the widget's context (the plain white texture).
    void ReleaseGraphics() override;
    void Render() override;
    // The base operation, then the grid's map size and a fit of the view's aspect.
    void SetSize(int32_t nWidth, int32_t nHeight) override;
    void Activate() override;
    // Kind 0 (and every other kind) frames the whole graph.
    void Zoom(int32_t nKind) override;
    void OnKeyPress(QKeyEvent* pEvent) override;

    // Attaches the model of the active tree window (null detaches), lays out and frames it.
    void SetTreeModel(CTreeModel* pModel);
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }
    void SetWidget(QOpenGLWidget* pWidget) { m_pWidget = pWidget; }
    QOpenGLWidget* GetWidget() const { return m_pWidget; }
    // "GPU: vendor renderer,  OpenGL: version" of the view's context; empty until the view initialised.
    const std::string& GetGraphicsDescription() const { return m_strGpuInfo; }
    // The next draw frames the graph.
    void SetFitViewPending() { m_bFitViewPending = true; }
    bool IsFitViewPending() const { return m_bFitViewPending; }

    // Layout (GenerationEditorLayout.cpp) ---------------------------------------------------------
    // Target positions of every visible generator, the layout bounds, the collapse positions, the
    // order values and the leaf-only-descendants flags. Does nothing without a model.
    void LayoutGenerators();
    // Levels from the links, the list order by level, then a layout animated over 0.2 s.
    void ArrangeGenerators();
    // Reorders one level of the model's generator list by the list position of each parent.
    void SortLevelByParent(int nLevel);
    // Renumbers "m_nOrderValue" level by level, left to right.
    void UpdateOrderValues();
    // Frames the layout bounds in the grid.
    void ZoomAll();
    // Advances the arrange animation; true while it runs.
    bool Animate();
    // Chooses portrait or landscape so that the layout's long side lies along the view's.
    void UpdateAutoOrientation();
    // "m_bHasDescendants" of every generator: whether at least one link has it as parent end.
    void UpdateHasDescendants();
    // True when the model holds a generator of a legacy kind; sets *pbSpine / *pbLeaf for the
    // selected ones (never clears them).
    bool FindLegacyGenerators(bool* pbSpine, bool* pbLeaf);
    const SGridBox& GetLayoutBounds() const { return m_cLayoutBounds; }
    float GetAnimFraction() const { return m_fAnimFraction; }
    // Layout space to view space and back, in the current orientation.
    static EyeVec2 LayoutToView(const EyeVec2& v);
    static EyeVec2 ViewToLayout(const EyeVec2& v);

    // Commands -------------------------------------------------------------------------------------
    // Flips the hidden flag of the selected generators (and of collapsed ones' descendants),
    // forces and collision objects.
    void ToggleVisibility();
    // Whether the model has a selected generator.
    bool HasSelectedGenerators() const;

    // Generator commands (GenerationEditorCommands.cpp) ----------------------------------------------
    // A generator of node template i: under the first selected generator that takes children, else
    // unlinked on the level row under the mouse (level 1 at least). Selected and revealed.
    void AddDefaultGenerator(int nTemplate);
    void AddChildGenerator(int nTemplate);
    // Links m_pHoverGenerator below the last selected generator (model order) of a higher level that
    // takes children ("link creation"); nothing when the hovered generator is selected itself.
    void LinkSelectedToHover();
    // Moves the view only as far as needed to show every selected icon.
    void RevealSelected();
    // Replaces a leaf generator by one of the node kind (its class name): the new one takes the old
    // one's level, place, settings, parent link and children; the old one is deleted. One undo step;
    // nothing (and no undo record) when no template has that kind or the user keeps the node edits.
    // Returns the new generator or null.
    CGenerator* ConvertLeafGenerator(CGenerator* pGenerator, const std::string& strKind);
    // Every batched-leaf generator becomes a leaf-mesh generator.
    void ConvertBatchedLeafGenerators();
    // The selected generators (a snapshot taken first) become generators of the kind.
    void ConvertSelectedGenerators(const std::string& strKind);
    // Writes the property clipboard into the selected generators (bTest: only whether any value fits).
    bool PasteProperties(bool bTest);
    // Deletes the selected generators (the Tree generator refuses) and links; with bSceneObjects also
    // the tree window's other selected scene objects. Always true.
    bool DeleteSelected(bool bSceneObjects = true);
    // Duplicates the selection through the document; a collapsed generator takes its subtree along.
    void DuplicateSelected();
    // Level moves (one level per command, refused with a warning where a link forbids it) and moves
    // of one place along the level. Each is one undo step.
    void MoveSelectedDown();
    void MoveSelectedUp();
    void MoveSelectedLeft();
    void MoveSelectedRight();
    // Clears the own foreground or background icon colour of the selected generators.
    void ResetIconColors(bool bForeground);
    // The variance commands: 0 clear, 1 uniform, 2 gaussian, 3 cohesive, 4 blended.
    void ApplyVarianceCommand(int nCommand);
    // Randomizes the selected generators (every generator when only the Tree generator or nothing is
    // selected). One undo step.
    void Randomize();

    // Menus (GenerationEditorMenus.cpp) --------------------------------------------------------------
    // Each Build fills a menu as it is shown; each Show builds a fresh menu and runs it at the cursor.
    void BuildGeneratorMenu(QMenu* pMenu, bool bFromDock);
    void BuildEmptySpaceMenu(QMenu* pMenu, bool bFromDock);
    void BuildForcesMenu(QMenu* pMenu);
    void BuildCollisionMenu(QMenu* pMenu);
    void ShowGeneratorMenu(bool bFromDock);
    void ShowEmptySpaceMenu(bool bFromDock);
    void ShowForcesMenu();
    void ShowCollisionMenu();
    // Runs a menu at the cursor; tests replace how it runs.
    void RunMenu(QMenu* pMenu);

    // Templates (GenerationEditorTemplates.cpp) ------------------------------------------------------
    // The templates menu of a folder (empty: m_strTemplateFolder); the top level adds the default
    // generators and "From file...".
    void BuildTemplateMenu(QMenu* pMenu, QString strFolder);
    void ShowTemplateMenu();
    // Loads a template file under the selection (under the Tree generator when nothing is selected).
    void LoadTemplateFile(const std::string& strPath);
    void SetTemplateFolder(const QString& strFolder) { m_strTemplateFolder = strFolder; }
    // Menu titles of a template file and of a template folder.
    static QString TemplateFileTitle(const QString& strFileName);
    static QString TemplateFolderTitle(const QString& strFolderName);
    // A template file name the save command writes: ".gxt" added unless it ends so (any case).
    static QString TemplateSavePath(const QString& strChosen);
    // Set by tests: the menus run through this instead of QMenu::exec (null: exec).
    void (*m_pfnRunMenu)(QMenu*) = nullptr;

    // Rendering (GenerationEditorRender.cpp, GenerationEditorDraw.cpp) ------------------------------
    void LoadFont();
    // Binds image nIndex of m_acTextures, or the plain white texture when that image is not loaded,
    // so that the quad shows its vertex colour.
    void BindEditorTexture(int nIndex);
    // Binds the generator's kind icon, or the plain white texture when the kind has none loaded.
    void BindGeneratorIcon(CGenerator* pGenerator);
    // The 1 x 1 opaque white texture of the current context, made on the first call after the
    // context started; texture object 0 stays the context's default texture.
    unsigned int WhiteTexture();
    // The bound texture on a quad of width fSize and height fSize x fAspect centred on a layout
    // point, upright in both orientations; its view rectangle goes to m_cLastQuad.
    void DrawIconQuad(const float* pPoint, float fSize, float fAspect, float fRotation);
    void DrawLinks();
    void DrawLinkCurve(const float* pFrom, const float* pTo);
    void DrawGenerator(CGenerator* pGenerator);
    void DrawName(CGenerator* pGenerator);
    void DrawDraggedName(CGenerator* pGenerator, const float* pPoint, float fAlpha);
    void DrawForceMarkers();
    void DrawForcesIcon();
    void DrawCollisionIcon();
    // The Forces or Collision icon: its picture (the hover picture follows it), count and label.
    void DrawSceneObjectIcon(const EyeVec2& x, bool bSelected, size_t nCount, int nTexture,
                             const char* szLabel);
    void DrawOverlays();
    void DrawDragLinks();
    void DrawDragFeedback();
    // Points of the link curve from p to q (layout space) for u units per pixel; nMinimum points at
    // least, density points per 1/u units of length.
    static std::vector<EyeVec2> LinkCurvePoints(const EyeVec2& p, const EyeVec2& q, float fUnitsPerPixel,
                                                float fDensity, int nMinimum);
    // The statistics line under an icon for times mode 1 to 3 ("" for 0 and other modes).
    static std::string StatisticsText(int nMode, float fComputeMs, float fPerNodeMs, int64_t nPolygons);
    // "Total: %s" with the node count grouped in thousands.
    static std::string TotalText(int64_t nNodes);

    // Settings -------------------------------------------------------------------------------------
    // Reads the class-wide settings from the store; absent keys keep their values, out-of-range
    // values fall back to the defaults.
    void ReadSettings(QSettings& rSettings);
    // Writes the orientation pair (and the older pair's removal) and the style, name and times keys.
    static void WriteSettings(QSettings& rSettings, int nTimesMode);
    // The defaults of the class-wide settings.
    static void ResetSettings();
    int GetTimesMode() const { return m_eTimesMode; }
    void SetTimesMode(int nMode);

    static bool s_bLandscape;
    static bool s_bAutoOrient;
    static bool s_bShowAllNames;
    static bool s_bCompact;

  public slots:
    void BackgroundColorChanged(QColor cColor);
    void ForegroundColorChanged(QColor cColor);
    void SlotZoomAll();
    void SlotAddTemplate();
    void SlotAddDefault();
    void SlotArrangeGenerators();
    void SlotOrganize();
    void SlotToggleVisibility();
    void SlotMoveUp();
    void SlotMoveDown();
    void SlotMoveLeft();
    void SlotMoveRight();
    void SlotRename();
    void SlotSaveAsTemplate();
    void SlotAddTemplateFromFile();
    void SlotSelectForce();
    void SlotToggleForceVisibility();
    void SlotToggleMeshForceVisibility();
    void SlotSelectCollisionObject();
    void SlotAddCollisionSphere();
    void SlotAddCollisionCapsule();
    void SlotToggleCollisionObjectVisibility();
    void SlotGenerateCollisionPrimitives();
    void SlotAddForce();
    void SlotAddMeshForce();
    void SlotAddGeneratorMeshForce();
    void SlotCut();
    void SlotCopy();
    void SlotPaste();
    void SlotPasteInto();
    // The property clipboard into the selected generators (the Tree generator when none is), one
    // "Paste" undo step; each value goes to the property of its name and kind.
    void SlotPasteProperties();
    void SlotDuplicate();
    void SlotTarget();
    void SlotToggleLock();
    void SlotConvertToHandDrawn();
    void SlotClearNodeEdits();
    void SlotClearFreehandEdits();
    void SlotRandomize();
    void SlotClearVariances();
    void SlotUniformVariances();
    void SlotGaussianVariances();
    void SlotCohesiveVariances();
    void SlotBlendedVariances();
    void SlotDelete();
    void SlotSelectAllLike();
    void SlotSelectAllLikeLevel();
    void SlotSelectAllLikeSameColor();
    void SlotSelectAllDescendants();
    void SlotSelectAllLikeDescendants();
    void SlotSelectAllLikeDescendantsSameColor();
    void SlotSelectNodesWithEdits();
    void SlotSelectAndRevealHiddenNodes();
    void SlotConvertToLeafMesh();
    void SlotConvertToBatchedLeaf();
    void SlotClearHandDrawn();
    void SlotAddToForce();
    void SlotRemoveFromForce();
    void SlotReplaceInForce();
    void SlotShowAllNames();
    void SlotShowSelectedNames();
    void SlotSetForegroundColor();
    void SlotSetBackgroundColor();
    void SlotResetForegroundColor();
    void SlotResetBackgroundColor();
    void SlotStandard();
    void SlotCompact();
    void SlotTimes();
    // Asks how the selected legacy generators are upgraded and upgrades them (one undo step); nothing
    // without a selected legacy generator. A batch run takes the dialog's defaults without asking.
    void SlotUpgradeLegacyGenerators();

  public:
    // Mouse, hover, dragging and dropping
    // (GenerationEditorMouse.cpp, GenerationEditorDrag.cpp)
    // A drag counts as moved when x or y differ from the press by more than 3 pixels.
    bool HasDragMoved() const
    {
        return std::abs(m_cMouse.GetX() - m_cMouseAtPress.GetX()) > 3 ||
               std::abs(m_cMouse.GetY() - m_cMouseAtPress.GetY()) > 3;
    }
    EyeMouseState m_cMouse;
    EyeMouseState m_cMouseAtPress;
    CGenerator* m_pHoverGenerator = nullptr;
    EyeVec2 m_vPressPosition;
    int32_t m_nDropLevel = 0;
    bool m_bGeneratorPressed = false;
    CGenerator* m_pPressedGenerator = nullptr;
    std::map<CGenerator*, EyeVec2> m_mapDragged;
    int32_t m_nDragLevel = 0;
    std::vector<SDropSlot> m_vDropSlots;
    bool m_bDropIntoGenerator = false;
    bool m_bHandCursor = false;
    bool m_bHoverSceneIcon = false;
    CGenerator* m_pHoverMessageGenerator = nullptr;
    const SForceMarker* m_pHoverForceMarker = nullptr;
    static bool s_bContextMenuIdle;

    // Framework mouse, drag and focus operations (GenerationEditorMouse.cpp).
    void OnMouseDown(EyeMouseState* pMouse) override;
    void OnMouseUp(EyeMouseState* pMouse) override;
    // True when the editor must be redrawn.
    bool OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool* pResetReference) override;
    void OnMouseDoubleClick(EyeMouseState* pMouse) override;
    void OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta) override;
    // A press in progress is given up: its release may go elsewhere now.
    void OnFocusOut(QFocusEvent* pEvent) override;
    void OnLeave(QEvent* pEvent) override;
    // An asset dragged over the editor from another pane: hover and drop row follow it.
    void OnDragMove(QDragMoveEvent* pEvent) override;
    // An asset dropped on a generator icon (GenerationEditorAssetDrop.cpp).
    void OnDrop(QDropEvent* pEvent) override;
    // The drop's payload (the first MIME format's data) given to a target generator; other sizes
    // than 12 bytes and unknown kinds are ignored.
    void DropAsset(const QByteArray& aData, CGenerator* pTarget);
    static bool ReadAssetPayload(const QByteArray& aData, SAssetPayload& rPayload);
    void DropMaterial(const SAssetPayload& sPayload, CGenerator* pTarget);
    void DropMesh(const SAssetPayload& sPayload, CGenerator* pTarget);
    void DropDisplacement(const SAssetPayload& sPayload, CGenerator* pTarget);
    // Set by tests: picks from the choice menu of a drop instead of running it (null: exec).
    QAction* (*m_pfnChooseMenu)(QMenu*) = nullptr;

    // Selects the first generator within 1 unit of the mouse (toggles with Ctrl or Shift), else a
    // link; true when a generator was selected and no drag runs. bClearFirst deselects everything
    // first unless Ctrl or Shift is held.
    bool ClickSelect(bool bClearFirst);
    // Selects the first link whose segment passes within 5 pixels of the mouse (or whose midpoint
    // lies within 0.2); true when one was selected.
    bool PickLink();

    // Hover state and cursor from the grid's mouse; true when anything drawn changed.
    bool UpdateHover();
    // The level row under the mouse; true when it changed (the drop slots follow while dragging).
    bool UpdateDropLevel();
    // The row of a level coordinate (layout y): trunc((c + 2) / 4), truncated toward zero.
    static int32_t DropLevelAt(float fLevelCoordinate);
    // Starts dragging the pressed generator with its descendants (mouse in layout space); the Tree
    // generator never moves.
    void BeginDrag(float x, float y);
    // Forgets the drag, the drop slots and the pressed generator.
    void EndDrag();
    // The drop targets of the row under the mouse.
    void UpdateDropSlots();
    // The topmost force marker whose rectangle holds the view point.
    void UpdateHoverForceMarker(const float* pView);
    // Selects the generators inside a layout rectangle (x0, y0, x1, y1), else the links whose
    // midpoint lies inside; adds to the selection.
    void SelectInRect(const float* pRect);
    // Lands the dragged generators at a layout point: in a row slot (level and place change), on a
    // generator that takes children (linked below it) or nowhere (they glide back). One undo step.
    void DropDragged(const float* pPoint);
    bool IsDragged(CGenerator* pGenerator) const { return m_mapDragged.count(pGenerator) != 0; }
    // After an undo or redo restored generators and links: no press or hover is left, every level's
    // list order follows the restored order values, and the graph is laid out again.
    void RestoreAfterUndo();

    // The tests place the view through the grid itself.
    friend class CGenerationEditorTestAccess;

    SForceMarker m_sHoverForceMarker;
    // The press was given up (focus lost, release never reported): its release only ends it.
    bool m_bPressAbandoned = false;

  private:
    EyeVec2 ShownPosition(CGenerator* pGenerator) const;
    EyeVec2 MouseInLayout(EyeMouseState* pMouse);
    bool IsInsideView(EyeMouseState* pMouse);
    void SetWidgetCursor(const QCursor& cCursor);
    void ReleaseLeft(EyeMouseState* pMouse);
    void AbandonPress();
    void ForgetGoneGenerators();
    int32_t CountSelectedGenerators() const;
    void StartArrangeAnimation();
    // Records every generator of the levels for undo, and every dragged one.
    void RecordLevelsForUndo(const std::set<int32_t>& setLevels, const char* szAction);
    // The levels a drop by nDelta levels touches: where the dragged ones are, where they go, and the
    // rows below those.
    std::set<int32_t> DraggedLevels(int32_t nDelta) const;
    // The model's generator list after a row drop at insertion index nIndex.
    std::vector<CGenerator*> RowDropOrder(int32_t nIndex, int32_t nDelta) const;
    void FinishDrop(int nUpdateFlags);
    // Every icon stays where it shows; the dragged ones glide back from the point.
    void SendDraggedBack(const EyeVec2& vPoint);
    void ReportRefusedDrop(CGenerator* pTarget, CGenerator* pDragged, CGenerator* pParent);
    // A generator of node template i on the level, uniquely named, recorded as created.
    CGenerator* CreateDefaultGenerator(int nTemplate, int32_t nLevel);
    void MoveSelectedAlongLevel(bool bRight);
    // The value of the entry chosen among (value, text) entries: the only one at once, else from a
    // menu at the cursor; -1 when none is chosen.
    int ChooseAssetProperty(const std::vector<std::pair<int, QString>>& vChoices);
    // The drop target and, when it is selected, every selected generator of its kind.
    std::vector<CGenerator*> DropTargets(CGenerator* pTarget) const;
    // Arrow keys: 0 parent, 1 next sibling, 2 previous sibling (both wrapping), 4 first child.
    void StepSelection(int nMode);
    // The force or collision object a menu action names (by identity), null when it is gone.
    CForceObject* ForceOfAction(QObject* pSender) const;
    CCollisionObject* CollisionObjectOfAction(QObject* pSender) const;
    // The "like" selections: bLevel on the reference's level only, bColor with its icon colours,
    // bDescendants among the selected generators' descendants.
    void SelectLike(bool bLevel, bool bColor, bool bDescendants);
    void ChangeForceMembership(int nMode);
    void PickIconColor(bool bForeground);
    void AddViewBlock(QMenu* pMenu);

  public:
    // End of the mouse block

  private:
    // Layout helpers.
    void LayoutCompact();
    void LayoutStandard();
    // The frame's parts.
    void DrawFrameBackground();
    void DrawEmptyScreen();
    void DrawRubberBand();
    // Text at a view point with the given anchor.
    void DrawTextAt(float x, float y, const std::string& strText, float fMaxWidth = 0.0f);
    bool IsSelectedLook(CGenerator* pGenerator) const;

    EyeGrid m_cGrid;
    EyeTexture m_acTextures[eGenTexCount];
    // The plain white texture (0 until made in the widget's context).
    unsigned int m_uiWhiteTexture = 0;
    CTreeModel* m_pTreeModel = nullptr;
    EyeTextureText m_cFont;
    SGridBox m_cLayoutBounds;
    bool m_bFitViewPending = true;
    QString m_strTemplateFolder;
    double m_dAnimStart = 0.0;
    double m_dAnimEnd = 0.0;
    float m_fAnimFraction = 1.0f;
    QOpenGLWidget* m_pWidget = nullptr;
    QCursor* m_pCursorPoint = nullptr;
    QCursor* m_pCursorGrab = nullptr;
    EyeVec2 m_vForcesIconPos = EyeVec2(-1.98f, -1.875f);
    EyeVec2 m_vCollisionIconPos = EyeVec2(1.98f, -1.875f);
    float m_fLineWidth = 1.0f;
    std::string m_strGpuInfo;
    SGridBox m_cLastQuad;
    std::vector<SForceMarker> m_vForceMarkers;
    // The colour picker that edits the selected generators' icon colours; made on first use.
    CMiniColorDialog* m_pColorDialog = nullptr;
    // Set while the picker opened for icon colours has recorded its undo step: every colour picked
    // until it closes belongs to that one step.
    bool m_bIconColorStepOpen = false;
    // True when an icon colour change is to record an undo step (not a later pick of an open picker).
    bool IconColorRecordsUndo() const;
    int32_t m_eTimesMode = 0;
};
