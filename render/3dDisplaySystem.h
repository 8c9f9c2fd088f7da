#pragma once
// C3dDisplaySystem: the 3D renderer of one tree window. It keeps the root scene objects, four views
// (each a grid, a view record and a projection), the layout that arranges them in the window and the
// render-state settings, and draws a frame: every view of the layout with its background, the scene
// objects in two passes, the grid and the label, then the borders between the views.
//
// Views: 0 upper left (xy plane), 1 lower left (xz plane), 2 upper right (perspective), 3 lower right
// (yz plane). Window coordinates have their origin at the bottom left.

#include "eye/EyeMath.h"
#include "eye/EyeMouseState.h"
#include "render/EditTools.h"
#include "render/ScreenSpaceTranslation.h"
#include "render/TransformManipulator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CControlPoint;
class CNode;
class CProjection;
class CSceneCamera;
class CTreeModel;
class EyeDisplayObject;
class EyeGrid;
class EyeSandboxIcon;
struct SViewState;

enum ELayout : int32_t
{
    LO_ONE = 0,
    LO_FOUR = 1,
    LO_TWO_HORIZONTAL = 2,
    LO_TWO_VERTICAL = 3
};

// A view rectangle in window pixels.
struct SViewRect
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SViewRect&) const = default;
};

class C3dDisplaySystem
{
  public:
    // pOwner reports the display system's messages; it may be null.
    explicit C3dDisplaySystem(EyeSandboxIcon* pOwner);
    virtual ~C3dDisplaySystem();
    C3dDisplaySystem(const C3dDisplaySystem&) = delete;
    C3dDisplaySystem& operator=(const C3dDisplaySystem&) = delete;

    // Draws the whole window.
    virtual void DrawFrame();
    // Draws every root object into the bound n x n target for the window's shadow pass.
    virtual void DrawShadowCasters(int32_t n, const float* pafLightMatrix);
    // Stores the size and aspect; sets line smoothing, normal rescaling, smooth shading and two-sided
    // lighting in the current context.
    virtual void Resize(uint32_t uiWidth, uint32_t uiHeight);
    virtual void ReleaseGraphics();
    // True when a projection's per-frame step asks for a redraw.
    virtual bool Animate();
    virtual void InitializeGraphics();
    // The edit tools' vertex selection follows the ray-cast target node; then the gizmo is rebuilt.
    virtual void RefreshVertexTarget(int32_t a, int32_t b);
    virtual void RemoveObject(EyeDisplayObject* pObject);
    virtual void AddObject(EyeDisplayObject* pObject);
    virtual void ForgetObject(EyeDisplayObject* pObject);
    virtual void GetObjects(std::vector<EyeDisplayObject*>& vObjects);

    void SetLayout(int32_t nLayout);
    // The view under a window position.
    int32_t DetermineProjection(const EyeMouseState& cMouse);
    // A window position in the active view's coordinates (unchanged outside the layout).
    void ConvertMouseToProjectionCoordinates(const EyeMouseState& cMouse, int32_t& rx, int32_t& ry);
    float GetSplitterY() const;
    // The rectangle, place and count of a view in the current layout; false when the layout does not
    // show it.
    bool GetViewRect(int32_t nView, SViewRect& rRect, int32_t& rnPlace, int32_t& rnViews) const;
    SViewState* GetActiveViewState() const { return m_apViewStates[m_nActiveView]; }
    class Eye3dCamera* GetActiveCamera() const;
    int32_t GetActiveProjectionKind() const;
    CProjection* GetProjection(int32_t nView) const { return m_apProjections[nView]; }
    SViewState* GetViewState(int32_t nView) const { return m_apViewStates[nView]; }
    EyeGrid* GetGrid(int32_t nView) const { return m_apGrids[nView]; }
    void SetBackgroundColor(const float* pafColor);
    void SetBorderColor(const float* pafColor);
    void SetIconMode(int32_t nMode);
    void SetIconScale(float fScale);
    // Icon scale, world size (automatic far x 0.01 x scale) and mode into the four view records.
    void ApplyIconSettings();
    void SetApplyToAllGrids(bool bAll) { m_bApplyToAllGrids = bAll; }
    void SetCaptureCamera(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY);
    void ForwardCaptureCameraMotion(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy);
    // Grid settings reach every grid with apply-to-all, else the active view's grid; the half a setter
    // does not change is taken from the active grid.
    void SetGridShown(bool bShown);
    bool IsActiveGridShown() const;
    void SetGridStyle(int32_t nStyle);
    void SetGridSpacing(int32_t nSpacing);
    void SetTranslationSnap(bool bOn);
    void SetTranslationSnapSpacing(float fSpacing);
    void SetRotationSnap(bool bOn);
    void SetRotationSnapUnits(float fUnits);
    void SetScaleSnap(bool bOn);
    void SetScaleSnapUnits(float fUnits);
    // Always all four grids.
    void SetGridColor(const std::array<float, 4>& afColor);
    // Every root object and descendant that is a camera.
    void CollectSceneCameras();
    void DeselectAll();
    // The selected objects that are scene objects (forces, collision objects, ...), hidden subtrees
    // included.
    void CollectSelectedSceneObjects(std::vector<EyeDisplayObject*>& vObjects);
    // True while the edit tools or the scene-object mover drag: the application keeps value widgets
    // from taking the drag.
    bool IsDragging() const;
    // Space held in the window drives the camera, unless a freehand tool other than hand drawing and
    // click placing is on.
    bool IsSpaceNavigation() const;
    // Rebuilds the gizmo for the selection (and the anchors of selected nodes) in the active view and
    // refreshes the edit tools' handles.
    void UpdateManipulators();
    // The edit tools' hover test at the stored mouse position; true when the hover changed.
    bool UpdateToolHover();
    // True when the edit tools deleted their selected vertices (the window tries this before deleting
    // selected objects).
    bool DeleteToolSelection();
    // Views looking through the camera get a plane (orthographic camera) or a perspective projection.
    void ResetViewsOfCamera(class Eye3dCamera* pCamera);

    // The scene box of the root objects (tree model included); a default box when nothing has size.
    EyeBounds ComputeSceneBounds();
    // Automatic planes from the scene's diagonal (near 0.001, far 12 times), then ApplyClipPlanes.
    void UpdateAutomaticClipPlanes();
    // Clip planes of the four views from the scene size (automatic), or the manual planes.
    void ApplyClipPlanes();
    // The scene's unit scale changed by fFactor: every projection scales, the planes follow.
    void ScaleViews(double dFactor);
    // Frames the scene in all four views or in the active one; nothing when the active view is locked.
    void ZoomAll(bool bAllViews = true);
    // Frames the selected objects (and the current edit node or the selected generators' geometry).
    void ZoomSelected(bool bAllViews);
    // Replaces a view's projection by a new one of the kind (0 to 3, or 4 without a camera); other
    // kinds leave it and print an error.
    void SetViewProjection(int32_t nView, int32_t nKind);
    // Switches the active view to the kind; kind 4 looks through pCamera or the first scene camera.
    void SetProjectionType(int32_t nKind, class Eye3dCamera* pCamera, const char* szFbxCamera);
    // Looks through the scene camera whose handle (its index among the scene cameras) is uiHandle.
    void SetCameraByPointer(uint32_t uiHandle);
    // 0 copy, 1 paste, 2 reset the active projection's camera; then a redraw.
    void CameraCommand(int32_t nCommand);
    void ToggleBackground();
    // Whether navigation may reach the active projection: a view through a "Frozen" camera becomes a
    // perspective view placed at the camera; a "Locked" camera refuses.
    bool DetachCameraView();
    // The ray under the stored mouse position through the active view, near and far end.
    void GetMouseRay(float* pafNear, float* pafFar);
    // The pivot from the active projection's mouse position and the picked depth.
    void UpdatePivotFromDepth();
    void FocusOnPivot();

    // Picking. The request is served by the next frame (DrawFrame), in the active view.
    enum EPickRequest : int32_t
    {
        ePickNone = 0,
        ePickSelect = 1,
        ePickSceneObjectPress = 2,
        ePickSpacePress = 3,
        ePickSpaceHover = 4,
        ePickDropHover = 5,
        ePickPivot = 6
    };
    // Renders the pick target for the pending request in the current view and acts on the result.
    void PickPass();
    void PickInFourViews(const SViewRect& rRect);
    // Draws an object and its children for the depth pick.
    void DepthPickObject(EyeDisplayObject* pObject);
    // Drops the shared pick target (its GL objects go with the current context); for the owner's
    // destructor and tests.
    static void ReleasePickTarget();
    // The shared target goes stale when the display system that made it goes away.
    static void MarkPickTargetStale(const C3dDisplaySystem* pOwner);

    // Mouse routing: the window's mouse input reaches splitters, view choice, pick requests and the
    // active projection's navigation.
    void OnMouseDown(EyeMouseState* pMouse);
    void OnMouseDoubleClick(EyeMouseState* pMouse);
    bool OnMouseUp(EyeMouseState* pMouse);
    // True when a redraw is needed; rbJump is set for moves of more than 300 pixels in x.
    bool OnMouseMove(EyeMouseState* pMouse, float dx, float dy, bool& rbJump, float fMouseScale);
    void OnMouseWheel(EyeMouseState* pMouse, int16_t nDelta);
    // Whether the mouse is on a splitter of the layout; sets the cursor, and the drag mode unless
    // bTestOnly.
    bool TestSplitter(const EyeMouseState& cMouse, bool bTestOnly);
    // Whether the mouse (the stored one when null) is over the active view's label.
    bool IsOverViewLabel(const EyeMouseState* pMouse);
    void SetHandleCursor(int32_t nHandle);
    // Selects the objects (and their parts) that lie strictly inside the box.
    void BoxSelect(EyeDisplayObject* pObject, const EyeMatrix4& cParent, const EyeBounds& cBox);
    const EyeMouseState& GetMouseState() const { return m_cMouse; }
    // The edit tools; the owning window hands them its tree model.
    CEditTools* GetEditTools() const { return m_pEditTools.get(); }
    // Starts dragging the pressed scene object (with the other selected forces) in the plane facing
    // the viewer; lights, the wind object, geometry forces and unselected forces stop the mover.
    void BeginSceneObjectDrag(EyeDisplayObject* pPicked);

    // The views in the window's record: clip planes, projection kinds, grids, projections and the
    // active view. Loading replaces the projections unless an undo snapshot is being restored.
    void Save(class EyeMasterXMLInterface* pXml);
    void Load(class EyeMasterXMLInterface* pXml);

    // Background: the pending image, the constants of the background program and its drawing.
    void LoadEnvironmentMap(CProjection* pProjection);
    void DrawBackground(CProjection* pProjection);
    void SetupBackgroundConstants(SViewState* pState);
    void SetPanoramaAdjustments(float fContrast, float fBrightness, float fRotation);

    // Frame steps.
    void SetupRenderState();
    void BuildDefaultStateList();
    void SetViewportWithSafeFrame(int32_t x, int32_t y, int32_t w, int32_t h, bool bWithFrame);
    void FillViewport();
    void BeginWindowOverlay();
    void DrawViewScene();
    void DrawScene();
    void DrawObject(EyeDisplayObject* pObject, SViewState* pState, bool bHelpers, int32_t nPass);
    void UpdateWorldMatrices(EyeDisplayObject* pObject, const EyeMatrix4& cParent);
    void DrawObjectOverlays();
    // The tree model's collision objects and scene cameras, read from the model at every use (they
    // come and go with its edits, undo steps and files): drawn, picked and given their matrices like
    // the root objects.
    std::vector<EyeDisplayObject*> GetModelSceneObjects() const;

    // Draws the scene as the scene camera sees it into the current viewport of the pixel size (the
    // camera's preview), without the camera itself.
    void DrawThroughSceneCamera(CSceneCamera* pCamera, int32_t nWidth, int32_t nHeight);

    // The preview's view state and projections (perspective, orthographic), made on first use.
    std::unique_ptr<SViewState> m_pPreviewState;
    std::unique_ptr<CProjection> m_pPreviewProjections[2];
    void DrawObjectsForView(SViewState* pState);
    void DrawSingleView();
    void DrawFourViews();
    void DrawTwoViewsOverUnder();
    void DrawTwoViewsSideBySide();
    void DrawFourViewBorders();

    // Viewport aids: the height ruler with its scale figure, the ground disc under the tree and the
    // pivot marker after a pivot pick.
    void DrawHeightIndicator();
    void DrawGround(SViewState* pState);
    void DrawPivotMarker();
    // The border of an inset view whose lower left corner is pixel (x, y), nWidth x nHeight pixels, in
    // a window of uiWindowWidth x uiWindowHeight: leaves a pixel-exact 2D overlay over the whole window
    // (viewport, scissor box and matrices) with depth test, scissor test and lighting off and black.
    static void DrawInsetOutline(int x, int y, unsigned uiWindowWidth, unsigned uiWindowHeight, int nWidth,
                                 int nHeight);
    // The model's annotation segments (its debug arrows) with their points and labels.
    void DrawAnnotationSegments();
    // Binds the figure texture beside the height ruler (the small animal or the standing person).
    void BindFigure(bool bSmall);
    void ReleaseViewportAids();
    // What the height ruler shows for a tree box: ruler position, tick heights (every grid spacing
    // strictly below the top), which figure stands beside it and the height text.
    struct SHeightRuler
    {
        float m_fHeight = 0.0f;
        float m_fX = 0.0f;
        float m_fTickEnd = 0.0f;
        std::vector<float> m_vTicks;
        bool m_bSmallFigure = false;
        std::string m_strLabel;
    };
    static SHeightRuler LayoutHeightRuler(const EyeBounds& cTree, float fSpacing, float fSizeIndicator);
    // Rim vertices of the ground disc for its extents' largest size: 20 to 1000.
    static int32_t GroundRimVertexCount(float fSize);
    // Whether the height ruler is drawn into the current view now (all the conditions that hide it).
    bool IsHeightIndicatorDrawn() const;

    // Settings and state (defaults as constructed).
    EyeBounds m_boxScene;
    float m_fAutomaticNear = 0.1f;
    float m_fAutomaticFar = 100.0f;
    bool m_bAutomaticPlanes = true;
    float m_fManualNear = 0.1f;
    float m_fManualFar = 100.0f;
    float m_fNearScale = 1.0f;
    float m_fFarScale = 1.0f;
    // Visibility optimisations the window's settings allow ("General Rendering:Frustum culling",
    // "General Rendering:Level of detail").
    bool m_bFrustumCulling = true;
    bool m_bLevelOfDetail = true;
    // 0 common render states, 1 none, 2 common with the default list applied again at the end.
    int32_t m_nRenderStateMode = 0;
    uint32_t m_uiDefaultStateList = 0;
    bool m_bLighting = false;
    bool m_bWireframe = false;
    bool m_bTextureMapping = true;
    bool m_bBlending = true;
    bool m_bBackfaceCulling = false;
    float m_fLineWidth = 1.0f;
    bool m_bLineSmooth = true;
    bool m_bAlphaTest = true;
    float m_fPointSize = 2.0f;
    bool m_bPointSmooth = true;
    bool m_bHeadlight = true;
    float m_afHeadlightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    float m_afHeadlightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_afHeadlightSpecular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bool m_bTwoSidedLighting = false;
    float m_afGlobalAmbient[4] = {0.05f, 0.05f, 0.05f, 1.0f};
    bool m_bSeparateSpecular = false;
    bool m_bShadowDraw = false;
    bool m_bStencilMarking = false;
    std::vector<EyeDisplayObject*> m_vRootObjects;
    int32_t m_nSelectedCount = 0;
    int32_t m_nWidth = 1;
    int32_t m_nHeight = 1;
    double m_dAspect = 1.0;
    bool m_bViewsChanged = false;
    bool m_bPrintSceneGraph = false;
    bool m_bObjectsAdded = false;
    float m_fZoomSelectedBias = 1.0f;
    EyeSandboxIcon* m_pOwner;
    int32_t m_nPickRequest = 0;
    int32_t m_nLayout = LO_ONE;
    int32_t m_nPreviousLayout = LO_FOUR;
    float m_fSplitterX = 0.5f;
    float m_fSplitterY = 0.5f;
    uint16_t m_uiBorderHalfWidth = 2;
    float m_afBorderColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_afBackgroundColor[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    EyeGrid* m_apGrids[4] = {};
    SViewState* m_apViewStates[4] = {};
    CProjection* m_apProjections[4] = {};
    int32_t m_nActiveView = 2;
    int32_t m_nCurrentView = 2;
    int32_t m_nMouseView = 2;
    int32_t m_nSingleView = 2;
    // 0 always, 1 only with several views, 2 never.
    int32_t m_nLabelMode = 0;
    bool m_bShowOverlay = true;
    CTreeModel* m_pTreeModel = nullptr;
    bool m_bShowLights = false;
    bool m_bShowAxisObjects = true;
    bool m_bStrokeInProgress = false;

    // Click placing and hand-drawn strokes (Space + left press on the tree). The pick pass starts
    // them at the picked point; mouse moves add stroke points and the release ends the stroke.
    // A click place on the picked node (records "Click place" for it first).
    void ClickPlace(EyeDisplayObject* pObject);
    // A freehand stroke on the picked node, or on the ground plane under the start node when nothing
    // that takes strokes is picked.
    void BeginFreehandStroke(EyeDisplayObject* pObject);
    // A stroke that continues the hand-drawn curve of the control point's owner.
    void BeginHandDrawnExtension(CControlPoint* pPoint);
    // One mouse move of a stroke, in projection coordinates: the mouse ray's point on the stroke plane
    // is appended when it lies farther than the minimum step from the last point.
    void AddStrokePoint(int32_t x, int32_t y);
    // The release (or a lost release): the freehand target finishes its stroke and the state clears.
    void EndStroke();
    // The plane through a, b and c: unit normal (b - a) x (c - a) and distance -(n . a); answers the
    // normal's length before it was made unit (the plane is left unnormalised when that is 0).
    static float PlaneFromThreePoints(float* pafPlane, const float* a, const float* b, const float* c);
    // The ray (origin, then unit direction) against a plane facing it: false when the plane faces away
    // or lies parallel (n . direction >= 0) or the hit lies behind the origin.
    static bool IntersectRayPlane(const float* pafRay, const float* pafPlane, float* pafPoint);
    // The window ray through a point in projection coordinates of the active view; false when the
    // view's matrices do not invert.
    bool RayThroughProjectionPoint(int32_t x, int32_t y, float* pafRay);
    CNode* m_pStrokeTargetNode = nullptr;
    float m_fStrokeSpinePosition = -1.0f;
    float m_fStrokeSecondParameter = 0.0f;
    int32_t m_nStrokeSide = 0;
    float m_afStrokeStart[3] = {0.0f, 0.0f, 0.0f};
    float m_afStrokePlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    std::vector<EyeVec3> m_vStrokePoints;
    float m_fStrokeMinimumStep = 0.1f;
    int32_t m_nStrokeMouseOffsetX = 0;
    int32_t m_nStrokeMouseOffsetY = 0;
    CNode* m_pFreehandTargetNode = nullptr;
    // The surface group the next click place uses (the click-place tool's current group).
    int32_t m_nClickPlaceGroup = 1;
    float m_fFogStart = 1.0f;
    float m_fFogExponent = 1.0f;
    // The owner's "Viewport:Show overlay" and its lighting hook (ambient colours into the model).
    std::function<bool()> m_fnShowOverlay;
    int32_t m_n3dIconsMode = 2;
    float m_f3dIconScale = 1.0f;
    bool m_bApplyToAllGrids = true;
    std::vector<class Eye3dCamera*> m_vSceneCameras;
    std::function<void()> m_fnLightingHook;

    // Mouse routing state.
    EyeMouseState m_cMouse;
    // 0 both splitters, 1 horizontal line, 2 vertical line, 3 hovering a multi-view layout, 4 released.
    int32_t m_nSplitterDragMode = 4;
    bool m_bSplitterMoved = false;
    bool m_bClickWithoutDrag = false;
    bool m_bSuppressClickSelection = false;
    // The cursor shape last chosen (Qt::CursorShape values; -1 the application's size-all cursor,
    // -2 its rotate cursor) and the owner's hook that shows it.
    int32_t m_nCursorShape = 0;
    std::function<void(int32_t)> m_fnSetCursor;
    // The owner's space navigation (Space held in the tree window); unset, IsSpaceNavigation applies
    // the window's rule itself.
    std::function<bool()> m_fnIsSpaceNavigation;
    // The gizmo of the selected objects and the snapping its drags use (copied from the active grid
    // at every press), and the editing tools. Both see mouse input before picking and navigation do.
    // Held by pointer so that a window can put in tools of its own; never null.
    std::unique_ptr<CTransformManipulator> m_pTransformManipulator;
    SSnapSettings m_sSnapSettings;
    std::unique_ptr<CEditTools> m_pEditTools;

    // Moves pressed scene objects with the mouse.
    CScreenSpaceTranslation m_cSceneObjectMover;

    // Pick results.
    EyeDisplayObject* m_pPickedObject = nullptr;
    float m_fPickedDepth = 1.0f;
    int32_t m_nPickX = 0;
    int32_t m_nPickY = 0;
    EyeSandboxIcon* m_pClickedObject = nullptr;
    CNode* m_pRayCastTargetNode = nullptr;
    bool m_bRayCastTarget = false;
    bool m_bPivotValid = false;
    EyeVec3 m_vPivot;
    bool m_bDrawPivotMarker = false;
    // Set when a click picked a light or the wind object and the gizmo turned to rotating; the
    // window's frame shows the gizmo's mode in its settings and clears it.
    bool m_bManipulatorPicked = false;
    // The owner window's focus mode: 1 while it waits for a navigation-focus click (the pivot marker
    // then draws cyan instead of yellow).
    int32_t m_nFocusMode = 0;
    // What the last tree pick found (generator or null, node or null) and its window depth.
    class CGenerator* m_pPickedGenerator = nullptr;
    CNode* m_pPickedNode = nullptr;
    float m_fTreeDepth = 1.0f;

    // Background.
    // 0 ambient light, 1 solid colour, 2 full frame, 3 letterboxed, 4 stretched, 5 spherical panorama.
    int32_t m_nBackgroundStyle = 0;
    // Image to load at the next frame; "-*-" drops the current one.
    std::string m_strPendingImage;
    uint32_t m_uiBackgroundTexture = 0;
    int32_t m_nImageWidth = 1;
    int32_t m_nImageHeight = 1;
    uint32_t m_uiDefaultBackgroundTexture = 0;
    float m_fPanoramaBrightness = 0.0f;
    float m_fPanoramaContrast = 0.0f;
    float m_fPanoramaRotation = 0.0f;

    // Viewport aids.
    bool m_bShowHeightIndicator = true;
    bool m_bShowGround = true;
    // Off for an image render that leaves the ground out.
    bool m_bGroundAllowed = true;
    // Set while an image render replaces the background colour: no height ruler then.
    bool m_bBackgroundOverride = false;
    // The ground disc's box; the window's shadow pass sets it from the tree (empty until then).
    EyeBounds m_boxGround;
    // Figures beside the height ruler: the loaded images, or painted ones when the files are missing.
    std::unique_ptr<class EyeTexture> m_pManTexture;
    std::unique_ptr<class EyeTexture> m_pSquirrelTexture;
    uint32_t m_auiPaintedFigures[2] = {0, 0};
    std::unique_ptr<class EyeTextureText> m_pLabelText;
    // The owner's boxed overlay text queue (window x, y, size, alignment, colour, text).
    std::function<void(float, float, float, int32_t, const float*, const std::string&)> m_fnAddBoxedText;

  private:
    // The tree pick of the pick pass: G, N and the depth of the tree under the stored mouse position.
    void TreePick(bool bSelect);
    // The depth pick of the root objects, then of vExtra.
    void ScenePick(const std::vector<EyeDisplayObject*>& vExtra);
    void SetCursorShape(int32_t nShape);
    // The grids a grid setter reaches.
    template <typename TFunction> void ForTargetGrids(TFunction fnApply);
    // Runs the per-view sequence for one view.
    void DrawView(int32_t nView);
    void Report(const char* szText);
};
