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

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProjection;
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
    // Views looking through the camera get a plane (orthographic camera) or a perspective projection.
    void ResetViewsOfCamera(class Eye3dCamera* pCamera);

    // The scene box of the root objects (tree model included).
    EyeBounds ComputeSceneBounds();
    // Clip planes of the four views from the scene size (automatic), or the manual planes.
    void ApplyClipPlanes();
    // Frames the scene in all four views.
    void ZoomAll();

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
    void DrawObjectsForView(SViewState* pState);
    void DrawSingleView();
    void DrawFourViews();
    void DrawTwoViewsOverUnder();
    void DrawTwoViewsSideBySide();
    void DrawFourViewBorders();

    // Settings and state (defaults as constructed).
    EyeBounds m_boxScene;
    float m_fAutomaticNear = 0.1f;
    float m_fAutomaticFar = 100.0f;
    bool m_bAutomaticPlanes = true;
    float m_fManualNear = 0.1f;
    float m_fManualFar = 100.0f;
    float m_fNearScale = 1.0f;
    float m_fFarScale = 1.0f;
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
    float m_fFogStart = 1.0f;
    float m_fFogExponent = 1.0f;
    // The owner's "Viewport:Show overlay" and its lighting hook (ambient colours into the model).
    std::function<bool()> m_fnShowOverlay;
    int32_t m_n3dIconsMode = 2;
    float m_f3dIconScale = 1.0f;
    bool m_bApplyToAllGrids = true;
    std::vector<class Eye3dCamera*> m_vSceneCameras;
    std::function<void()> m_fnLightingHook;

  private:
    // The grids a grid setter reaches.
    template <typename TFunction> void ForTargetGrids(TFunction fnApply);
    // Runs the per-view sequence for one view.
    void DrawView(int32_t nView);
    void Report(const char* szText);
};
