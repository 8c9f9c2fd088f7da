#pragma once
// CTreeWindow: the document window of one open tree. It is the tree document (undo buffer, file input
// and output, the embedded model), the display system its viewport widget shows, a Qt object for its
// slots and the container of the window's user settings: the window properties, which the property bar
// shows when the window itself is selected and the model file stores in its "Window" record.

#include "model/file/TreeDocument.h"
#include "model/graph/GrovixBaseObject.h"

#include "eye/EyeMath.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"

#include <QObject>
#include <QPoint>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class C3dDisplaySystem;
class CDemoCamera;
class CFbxSceneLoader;
class CViewGizmos;
class CEditHelper;
class CNodeManipulators;
class CDisplaySystemGroupWidget;
class QDialog;
class CForceObject;
class QAction;
class QCursor;
class QPushButton;
class QWidget;
class CProjection;
class CSceneCamera;
class EyeMasterXMLInterface;
class EyeProperty;
class EyeTransform;
class QMenu;
class QAction;
class QOpenGLFramebufferObject;
class QTimer;
class CEditTools;

// One queued text of the status overlay, in window pixels from the bottom left.
struct SOverlayText
{
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    int32_t m_nAlignment = 0;
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_fSize = 12.0f;
    std::string m_strText;
};

// A rectangle in window pixels; empty while min lies above max.
struct SOverlayRect
{
    float m_fLeft = 3.4028235e38f;
    float m_fBottom = 3.4028235e38f;
    float m_fRight = -3.4028235e38f;
    float m_fTop = -3.4028235e38f;
    void SetEmpty() { *this = SOverlayRect(); }
    bool IsEmpty() const { return m_fLeft > m_fRight || m_fBottom > m_fTop; }
    bool Contains(float x, float y) const
    {
        return x >= m_fLeft && x <= m_fRight && y >= m_fBottom && y <= m_fTop;
    }
    void Include(float x, float y)
    {
        m_fLeft = std::min(m_fLeft, x);
        m_fRight = std::max(m_fRight, x);
        m_fBottom = std::min(m_fBottom, y);
        m_fTop = std::max(m_fTop, y);
    }
};

class CTreeWindow : public QObject, public CGrovixBaseObject, public CTreeDocument
{
    Q_OBJECT

  public:
    // The model and the edit tools follow a change of the window's selection.
    void OnSelectionChanged() override;

  public:
    // Positions in the window property table (m_vProperties). Entries 8 to 13 are never created.
    enum EWindowProperty : int
    {
        ePropIcons3d = 0,               // "General Rendering:3D icons"
        ePropIconScale = 1,             // "General Rendering:3D icon scale"
        ePropNormalsScale = 2,          // "General Rendering:Normals scale"
        ePropFrustumCulling = 3,        // "General Rendering:Frustum culling"
        ePropLevelOfDetail = 4,         // "General Rendering:Level of detail"
        ePropInitialize = 5,            // "General Rendering:Initialize"
        ePropAnisotropicFiltering = 6,  // "General Rendering:Anisotropic filtering"
        ePropLighting = 7,              // "General Rendering:Render States:Lighting"
        ePropWireframe = 14,            // "General Rendering:Render States:Wireframe"
        ePropTextureMapping = 15,       // "General Rendering:Render States:Texture mapping"
        ePropBlending = 16,             // "General Rendering:Render States:Blending"
        ePropBackfaceCulling = 17,      // "General Rendering:Render States:Backface culling"
        ePropLineWidth = 18,            // "General Rendering:Render States:Line width"
        ePropLineSmooth = 19,           // "General Rendering:Render States:Line smooth"
        ePropPointSize = 20,            // "General Rendering:Render States:Point size"
        ePropPointSmooth = 21,          // "General Rendering:Render States:Point smooth"
        ePropAlphaTest = 22,            // "General Rendering:Render States:Alpha test"
        ePropAlphaTestValue = 23,       // "General Rendering:Alpha test value"
        ePropTransparency = 24,         // "General Rendering:Transparency"
        ePropManipulatorMode = 25,      // "Manipulator:Mode"
        ePropManipulatorSpace = 26,     // "Manipulator:Coordinate system"
        ePropManipulatorShowText = 27,  // "Manipulator:Show text"
        ePropManipulatorSmooth = 28,    // "Manipulator:Smooth lines"
        ePropManipulatorScale = 29,     // "Manipulator:Size scale"
        ePropAutomaticPlanes = 30,      // "Frustum:Automatic clipping planes"
        ePropUpdatePlanesNow = 31,      // "Frustum:Update automatic planes now"
        ePropManualNear = 32,           // "Frustum:Manual near clipping plane"
        ePropManualFar = 33,            // "Frustum:Manual far clipping plane"
        ePropNearScale = 34,            // "Frustum:Near clipping plane scale"
        ePropFarScale = 35,             // "Frustum:Far clipping plane scale"
        ePropLayout = 36,               // "Viewport:Layout"
        ePropBackgroundColor = 37,      // "Viewport:Background:Color"
        ePropGridLinesColor = 38,       // "Viewport:Grid lines color"
        ePropLabelColor = 39,           // "Viewport:Label color"
        ePropShowLabels = 40,           // "Viewport:Show labels"
        ePropShowLight = 41,            // "Viewport:Show light"
        ePropShowOverlay = 42,          // "Viewport:Show overlay"
        ePropResetToDefaults = 43,      // "Viewport:Reset to defaults"
        ePropShowGrid = 44,             // "Viewport:Show grid"
        ePropGridLineStyle = 45,        // "Viewport:Grid:Line style"
        ePropTranslationSnap = 46,      // "Viewport:Grid:Translation snap enabled"
        ePropTranslationSpacing = 47,   // "Viewport:Grid:Translation snap spacing"
        ePropGridSpacing = 48,          // "Viewport:Grid spacing"
        ePropRotationSnap = 49,         // "Viewport:Grid:Rotation snap enabled"
        ePropRotationUnits = 50,        // "Viewport:Grid:Rotation snap units"
        ePropScaleSnap = 51,            // "Viewport:Grid:Scale snap enabled"
        ePropScaleUnits = 52,           // "Viewport:Grid:Scale snap units"
        ePropApplyToAllGrids = 53,      // "Viewport:Grid:Apply changes to all projections"
        ePropHoverObject = 54,          // "Hover:Object"
        ePropHoverX = 55,               // "Hover:X"
        ePropHoverY = 56,               // "Hover:Y"
        ePropHoverXPercent = 57,        // "Hover:X percent"
        ePropHoverYPercent = 58,        // "Hover:Y percent"
        ePropPrintSceneGraph = 59,      // "Miscellaneous:Print scene graph"
        ePropZoomSelectedBias = 60,     // "Miscellaneous:Zoom selected bias"
        ePropCheckGLErrors = 61,        // "Miscellaneous:Check for OpenGL errors on each object"
        ePropShowGround = 62,           // "Viewport:Show ground"
        ePropConserveMemory = 63,       // "General Rendering:Conserve graphics card memory"
        ePropReportVertices = 64,       // "Viewport:Report vertices"
        ePropUserConstant1X = 65,       // "User Shader Constant 1:X" (Y, Z, W follow)
        ePropUserConstant2X = 69,       // "User Shader Constant 2:X" (Y, Z, W follow)
        ePropShowHeight = 73,           // "Viewport:Show height"
        ePropCameraFbxFile = 74,        // "Viewport:Camera FBX file"
        ePropShowAxisIndicator = 75,    // "Viewport:Show axis indicator"
        ePropBackgroundImage = 76,      // "Viewport:Background:Image"
        ePropBackgroundStyle = 77,      // "Viewport:Background:Style"
        ePropFogStart = 78,             // "Frustum:Fog start"
        ePropFogExponent = 79,          // "Frustum:Fog exponent"
        ePropSafeFrameShow = 80,        // "Screenshot Safe Frame:Show"
        ePropSafeFrameWidth = 81,       // "Screenshot Safe Frame:Width"
        ePropSafeFrameHeight = 82,      // "Screenshot Safe Frame:Height"
        ePropAssistEnabled = 83,        // "Screenshot Assist:Enabled"
        ePropAssistSeed = 84,           // "Screenshot Assist:Seed"
        ePropAssistVariationHue = 85,   // "Screenshot Assist:Variations:Hue" (to 88 "...:Chance")
        ePropAssistBoostHue = 89,       // "Screenshot Assist:Boosts:Hue" (to 92 "...:Normal")
        ePropLightmapView = 93,         // "Viewport:Lightmap view %"
        ePropSequenceLeftX = 94,        // "Sequence Camera:Left X" (to 97 "Right Y")
        ePropPanoramaBrightness = 98,   // "Viewport:Background:Panorama Adjustments:Brightness"
        ePropPanoramaContrast = 99,     // "Viewport:Background:Panorama Adjustments:Contrast"
        ePropPanoramaRotation = 100,    // "Viewport:Background:Panorama Adjustments:Rotation"
        ePropCaptureStyle = 101,        // "Capture Camera:Style"
        ePropCaptureLeftX = 102,        // "Capture Camera:Left X"
        ePropCaptureLeftY = 103,        // "Capture Camera:Left Y"
        ePropCaptureMiddleX = 104,      // "Capture Camera:Middle X"
        ePropCaptureMiddleY = 105,      // "Capture Camera:Middle Y"
        ePropCaptureLightAzimuth = 106, // "Capture Camera:Light azimuth"
        ePropCaptureLightPitch = 107,   // "Capture Camera:Light pitch"
        ePropForceDebug = 108,          // "Force debug:Enabled"
        eWindowPropertyCount = 109,
    };

    // A window with a new, empty model, untitled.
    CTreeWindow();
    ~CTreeWindow() override;
    CTreeWindow(const CTreeWindow&) = delete;
    CTreeWindow& operator=(const CTreeWindow&) = delete;

    // The document's file operations stay visible beside the record overrides below.
    using CTreeDocument::Load;
    using CTreeDocument::Save;

    // True when the manipulator works in local space ("Manipulator:Coordinate system" 2).
    virtual bool IsManipulatorLocal();
    // 0 generator edit, 1 node edit, 2 freehand edit (the edit tools' mode).
    int32_t GetEditMode() const;

    // Framework identity.
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetHelpFile() const override;

    // The window's own block in its "Window" record: the model's record, then the toolbar memories.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // Applies the changed window properties.
    void Compute() override;
    // The two button properties.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;

    // Display-system side.
    // The host's GL context exists: the light, the wind object, the axis object and the model make
    // their drawing resources; the window asks for a frame and for the model's ambient occlusion,
    // which the frame bakes.
    void InitializeGL() override;
    // Right after InitializeGL: the textures the frame and the overlay use.
    void InitResources() override;
    // Stores the size and the aspect ratio.
    void SetSize(int32_t nWidth, int32_t nHeight) override;
    // Activation only asks for a redraw.
    void Activate() override;
    bool ReservedQuery16() override;
    bool ReservedQuery17() override;
    void SetRedrawPending(int32_t nPending) override;
    // The frame clears its views itself: the viewport widget does not clear before it.
    bool ClearsOwnBackground() override;
    // "Viewport:Background:Color" as four floats 0..1.
    std::array<float, 4> GetBackgroundColor() override;
    // One frame: light and transparency constants, the model's render pass for the active view, the
    // depth shadows, the 3D display system's frame, then the status overlay.
    void Render() override;
    // The ambient colours and intensity of the model's light into the model's constants.
    void UpdateAmbientLighting();
    // (Re)creates the square depth texture and the framebuffer the shadow pass renders into.
    void CreateShadowBuffer();
    // The shadow map's side: the light's request, at most the driver's limit (said once when it cuts).
    static int32_t LimitShadowMapSize(int32_t nRequested, int32_t nLimit);
    // The cut has been told (once per run of the program).
    static bool s_bShadowMapCutTold;
    // The largest shadow map side the graphics driver can hold; empty asks the driver itself.
    std::function<int32_t()> m_fnShadowSizeLimit;
    // Writes the shadow constants and, with a ready buffer, renders the tree's depth from the light.
    void RenderShadowMap();
    // Idle step: advances cameras, the tree fade and the capture camera; true while anything moves.
    // Clears the model's one-shot animation request.
    bool Animate();
    // Turns the scene light by the capture camera's pitch and azimuth rates over the given seconds.
    void TurnCaptureLight(float fSeconds);

    // Status overlay: the flat pass over the views at the end of every frame.
    void DrawStatusOverlay();
    // A stroke begun on the tree in this frame's pick pass becomes a hand-drawn node (and, when
    // needed, its generator); the display system's stroke then feeds that node.
    void CompleteHandDrawnStroke();
    // The polygon statistics panel in the top-left corner; answers the y just below it.
    float DrawPolygonStatistics();
    // The square of the lightmap layout preview in the lower-left corner of a W x H window: it spans
    // rfLow..rfHigh in x and y for the "Viewport:Lightmap view %" fraction v.
    static void GetLightmapPreviewSquare(float W, float H, float v, float& rfLow, float& rfHigh);
    // The lightmap view's preview square (the model's unwrapped layout is drawn into it) with its
    // layout texts, which it also queues for reading back.
    void DrawLightmapPreview();
    // The model's warning lines, centred at the bottom, the last line lowest; also kept for reading
    // back in m_vDrawnWarningLines.
    void DrawWarningLines(float T);
    // The current generation message as a badge at the right edge, standing at height y.
    void DrawMessageBadge(float y);
    // The current generation message of the window's message list: its id (-2: nothing to show), its
    // index and the number of messages. Set by the message list; null shows no badge.
    std::function<void(int32_t& rnId, int32_t& rnIndex, int32_t& rnCount)> m_fnCurrentMessage;
    // The message list's icon-only check box clears it: the badge then shows no text.
    static bool s_bShowMessageText;
    // The hover tip: the help text of the edit tools' handle under the pointer, shown 500 ms after the
    // last frame drawn while it stays; empty hides it. The seam answers empty while no handle is
    // under the pointer, a handle is dragged or the space bar is held.
    void DrawHoverTip(float T);
    std::function<std::string()> m_fnHoverTipText;
    std::string m_strDrawnHoverTip;
    // What the last frame's overlay drew of these texts (warning lines, badge, lightmap layout).
    std::vector<SOverlayText> m_vDrawnWarningLines;
    std::string m_strDrawnBadgeText;
    std::vector<SOverlayText> m_vDrawnLightmapTexts;
    // Draws the overlay queue on one background and each boxed text on its own; answers the top of
    // the overlay queue's background (0 when both queues are empty).
    float DrawOverlayTexts(const float* pafColor, float fMargin, bool bTrackStatusBox);
    void AddOverlayText(float x, float y, float fSize, int32_t nAlignment, const float* pafColor,
                        const std::string& strText);
    void AddBoxedOverlayText(float x, float y, float fSize, int32_t nAlignment, const float* pafColor,
                             const std::string& strText);
    void ClearOverlayTexts();
    // The level-of-detail gauge at the left edge and its menu button; publishes their rectangles.
    void DrawLodSlider(float fStatisticsBottom);
    // The wind strength and gust gauge at the right edge; publishes the rectangles of its parts.
    void DrawWindWidget();
    // The level-of-detail position for a window y over the gauge: 0 at the top, 1 at the bottom.
    float LodPositionAtY(float y) const;
    // Queues the status lines of the overlay's first block (compute line at the bottom right, further
    // lines above it) at text size fSize.
    void QueueStatusLines(float fSize);
    // The overlay texts of the last statistics panel (labels and values, in queue order).
    const std::vector<SOverlayText>& GetOverlayTexts() const { return m_vOverlayTexts; }

    // Render modes: menus from the render-mode folders and the choice of one.
    void BuildRenderModeMenu(QMenu* pMenu, bool bUserFolder, QString strFolder);
    // Chooses the index-th render-mode file of the application folder's top level.
    void SetRenderModeByIndex(int nIndex);
    // One frame of an image sequence: with the capture style "Sequence render" the view moves and the
    // light turns by the capture rates times the frame's seconds times 10; otherwise nothing.
    void AdvanceCaptureCamera(float fSeconds);
    // One frame into target (or the current framebuffer) at the given size with a temporary render
    // mode, shadows and background; everything is restored afterwards.
    void RenderImageWithRenderMode(uint32_t uiWidth, uint32_t uiHeight, bool bKeepGround, bool bShadows,
                                   const std::string& strRenderMode, bool bOverrideBackground,
                                   const float* pafColor, QOpenGLFramebufferObject* pTarget);

    // Wind menu: its entries (data words 0-10 and 100-104) and the choice of one.
    void BuildWindMenu(QMenu* pMenu);
    // "Always", "When wind is on" and "Never" (data 3, 4, 5), the current preference checked.
    void AddFanEntries(QMenu* pMenu);
    void ApplyWindMenuChoice(int nChoice);

  public slots:
    // The three edit modes, held by the display system's edit tools: node editing of the edit node
    // (or the first node of the first selected generator), generator editing of its generator, and
    // freehand editing of the edit node.
    void SlotNodeEdit();
    void SlotGeneratorEdit();
    void SlotFreehandEdit();
    void SlotNewRenderModeMenu();
    void SlotSetRenderMode();
    void SlotHoverTimer();
    void SlotNewWindMenu();
    void SlotWindMenuResult();


    // ---- Toolbar, window slots and pop-up menus --------------------------------------------------
  public:
    // Fills the host's ribbon with the window's button groups, puts the six draw-flag actions on the
    // host's (hidden) tool bar and the Ctrl+1..9 render-mode shortcuts on the host, and applies the
    // stored compression preference. Called once, before the host is shown.
    void CreateToolbar(CDisplaySystemGroupWidget* pHost);
    // Writes the window's state into the buttons: tool icon, edit mode, compute style, fast edit and
    // the draw-flag actions. Programmatic check changes reach no slot meanwhile.
    void UpdateToolbar() override;
    // Labels (expanded) or icons only (compressed); stores the preference.
    void ApplyToolbarCompression();
    // Exactly the button of the model's preview resolution is checked.
    void UpdateResolutionButtons();
    // A background image that names the old gradient picture goes while no image style is chosen.
    void ClearLegacyGradientImage();
    // The window's message dialog reads the messages of the current selection again.
    void RefreshMessages();
    // The display system's tool hover is brought up to date; true when it changed.
    bool UpdateToolHover();
    // The property bar rebuilds at the next idle pass.
    void RequestPropertyRefresh();
    // Appends the window's selected objects, each once: the light, wind and axis objects, the scene
    // objects, then the model's selection (with its collision objects and scene cameras). The property bar edits what it
    // gives; the message dialog reads the messages of a new selection in the idle pass that follows it.
    void GetSelectedObjects(std::vector<EyeDisplayObject*>& vObjects);
    // The window's delete (Delete key, delete slot): the edit tools' own item alone when they have one,
    // else the selected scene objects and then the model's selection.
    void DeleteSelection();
    // The selected forces, collision objects, anchors and scene cameras leave the views (a scene
    // camera's views get a default projection).
    void DeleteSelectedSceneObjects() override;
    bool SetRenderingImage(bool bRendering) override
    {
        const bool bBefore = m_bRenderingImage;
        m_bRenderingImage = bRendering;
        return bBefore;
    }
    // Generator -> node -> freehand -> generator.
    void CycleEditMode();
    // A geometry force shaped by the selected generators, one undo step "new force".
    CForceObject* CreateForceFromGenerators(bool bAtPlacementPoint);
    // Menu icons of the force kinds (tinted when uColor is not 0), camera and collision kinds.
    static void SetForceActionIcon(QAction* pAction, int nKind, uint32_t uColor);
    static void SetCameraActionIcon(QAction* pAction, bool bOrthographic);
    static void SetCollisionActionIcon(QAction* pAction, bool bCapsule);
    // The light, level-of-detail and generator-force pop-up menus.
    void ShowLightMenu();
    void ShowLodMenu();
    void OfferGeneratorForces();
    // Builders of the pop-up menus, shared by the slots and the tests (each fills pMenu).
    void BuildShowMenu(QMenu* pMenu);
    void BuildForcesMenu(QMenu* pMenu);
    void BuildCollisionObjectsMenu(QMenu* pMenu);
    void BuildCameraMenu(QMenu* pMenu);
    void BuildWindowMenu(QMenu* pMenu);
    void BuildResolutionMenu(QMenu* pMenu);
    void BuildTransformMenu(QMenu* pMenu);
    void BuildLightMenu(QMenu* pMenu);
    void BuildLodMenu(QMenu* pMenu);
    // Applies a chosen entry of the gizmo, leaf-collision, light and LOD menus (null: dismissed).
    void ApplyGizmoMenuChoice(QAction* pChosen);
    void ApplyCollisionMenuChoice(QAction* pChosen);
    void ApplyLightMenuChoice(QAction* pChosen);
    void ApplyLodMenuChoice(QAction* pChosen);
    void BuildGizmoMenu(QMenu* pMenu);
    void BuildCollisionMenu(QMenu* pMenu);
    // The window's own share of a press, release, move and wheel turn before the display system's:
    // the level-of-detail and wind menus, the corner light button, the message badge and the normals
    // scale wheel. True when the event was the window's.
    bool WindowMouseDown(EyeMouseState* pMouse);
    bool WindowMouseUp(EyeMouseState* pMouse);
    bool WindowMouseMove(EyeMouseState* pMouse);
    bool WindowMouseWheel(int32_t nDelta);
    // V with the left button turns the light, G the wind object; G with the navigation button changes
    // the wind strength. True when the move was one of these drags.
    bool WindowDrag(EyeMouseState* pMouse, EyeVec2 vDelta);
    // Turns an object about the world origin by a pointer drag: only the larger of dx and dy counts (dy
    // on a tie); dx yaws about the world z axis by dx degrees (twice with Shift), dy pitches about the
    // horizontal axis across the object's point vLocalPoint by dy / 4 degrees.
    static void RotateObjectByDrag(EyeTransform* pObject, const EyeVec3& vLocalPoint, float dx, float dy,
                                   bool bShift);
    // The message list, refreshed, centred on the mouse cursor.
    void ShowMessageDialog();
    // Hit tests of the overlay's controls (window pixels from the bottom left).
    bool IsOverMessageBadge(float x, float y) const;
    bool IsOverCornerLightButton(float x, float y) const;
    // Render-mode shortcut target: index 0 to 8 from Ctrl+1 to Ctrl+9.
    void SelectRenderModeShortcut(int nIndex) { SetRenderModeByIndex(nIndex); }

    // Toolbar widgets (owned by the host through Qt parenthood; null before CreateToolbar).
    enum EToolbarButton : int
    {
        eButtonRender, eButtonShow, eButtonZoom, eButtonTarget, eButtonForces, eButtonCollisionObjects,
        eButtonWind, eButtonLight, eButtonCameras, eButtonResolutionMenu, eButtonHigh, eButtonMedium,
        eButtonLow, eButtonDraft, eButtonGenerators, eButtonNodes, eButtonFreehand, eButtonComputeStyle,
        eButtonAdd, eButtonVisibility, eButtonGizmo, eButtonSeason, eButtonFastEdit, eButtonTool,
        eButtonWindow, eButtonAO, eButtonCollision, eButtonExport, eButtonCollapse, eToolbarButtonCount
    };
    QPushButton* m_apToolbarButtons[eToolbarButtonCount] = {};
    QPushButton* GetToolbarButton(int nButton) const
    {
        return nButton >= 0 && nButton < eToolbarButtonCount ? m_apToolbarButtons[nButton] : nullptr;
    }
    // Leaves, Fronds, Branches, Zones / Meshes, Proxies, Targets.
    QAction* m_apDrawFlagActions[6] = {};
    CDisplaySystemGroupWidget* m_pToolbarHost = nullptr;
    // The window's message list (made by the application with the host) and how it reads the messages
    // of the current selection again; the badge's m_fnCurrentMessage asks it for its current message.
    QDialog* m_pMessageDialog = nullptr;
    std::function<void()> m_fnRefreshMessages;
    std::unique_ptr<QCursor> m_pTargetCursor;
    // The cursor over the view; none for the view's own.
    void SetViewCursor(const QCursor* pCursor);
    // The season popup, made on first use with the Season button as parent and kept; the editing
    // tools register how it is made and shown.
    QWidget* m_pSeasonSelector = nullptr;
    static QWidget* (*s_pfnCreateSeasonSelector)(QWidget* pParent);
    static void (*s_pfnPopUpSeasonSelector)(QWidget* pSelector, QPoint cPosition,
                                            const std::string& strTitle);
    void PopUpSeasonSelector(QPoint cPosition, const std::string& strTitle);
    bool m_bCompressedToolbar = false;
    bool m_bUpdatingToolbar = false;
    bool m_bUpdatingModeButtons = false;
    bool m_bBeautyRender = false;
    // The message badge's icons: error, warning, note.
    EyeTexture m_acMessageIcons[3];
    // The icon the last badge showed (0 error, 1 warning, 2 note; -1 none).
    int32_t m_nDrawnBadgeIcon = -1;

  public slots:
    void SlotAllowNodeEditing();
    void SlotRename();
    void SlotToggleExtras(bool bState = true);
    void SlotToggleHighlighting(bool bState = true);
    void SlotAddSceneObject();
    void SlotAddForce();
    void SlotAddForceFromGenerators();
    void SlotAddCollisionSphere();
    void SlotAddCollisionCapsule();
    void SlotToggleForces(bool bState = true);
    void SlotToggleCollisionObjects(bool bState = true);
    void SlotToggleWind(bool bState = true);
    void SlotTranslate();
    void SlotScale();
    void SlotRotate();
    void SlotSelect();
    void SlotDelete();
    void SlotToggleLowDetailNav();
    void SlotToggleInteractiveDegradation();
    void SlotToggleDisableCompute();
    void SlotEditDegradation();
    void SlotEditInteractiveDegradation();
    void SlotDegradationButton(bool bState = true);
    void SlotWindowProperties(bool bShow = true);
    void SlotSelectionStyleResult();
    void SlotTransformMenu();
    void SlotScribed(bool bState = true);
    void SlotConvertToHandDrawn();
    void SlotCut();
    void SlotCopy();
    void SlotPaste();
    void SlotDuplicate();
    void SlotWindowMenu();
    void ToggleOverlay();
    void ToggleLight();
    void ToggleHeightIndicator();
    void ToggleAxisIndicator();
    void ToggleGrid();
    void ToggleGroundShadow();
    void SlotSelectBackgroundImage();
    void SlotClearBackgroundImage();
    void SlotEditBackground();
    void SlotResolutionMenu();
    void SlotHighResolution();
    void SlotMediumResolution();
    void SlotLowResolution();
    void SlotDraftResolution();
    void SlotNewResolution();
    void SlotNewShowMenu();
    void SlotNewSelectionMenu();
    void SlotNewForcesMenu();
    void SlotNewCollisionObjectsMenu();
    void SlotNewLightMenu();
    void SlotNewCameraMenu();
    void SlotSeason();
    void SlotGizmo();
    void SlotSeasonMouse();
    void SlotAddGeometry();
    void SlotAO();
    void SlotFastEdit(bool bState = true);
    void SlotCompress();
    void SlotToggleDrawFlag();
    void SlotCollision();
    void SlotExport();
    void SlotTexturesFinishedStreaming();
    void SlotAddSceneAnchor();
    void SlotToggleCameras(bool bState = true);
    void SlotToggleBeautyRender();
    void SlotComputeStyle();
    // ---- end of the toolbar, slots and menus block -----------------------------------------------

  public:
    void ReleaseGraphics() override;
    // Mouse input goes through the 3D display system's mouse routing.
    void OnMouseDown(EyeMouseState* pMouse) override;
    void OnMouseUp(EyeMouseState* pMouse) override;
    void OnMouseDoubleClick(EyeMouseState* pMouse) override;
    void OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta) override;
    bool OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool* pResetReference) override;

    // Small window operations -------------------------------------------------------------------
    // Once after the host widget is shown: the views' border colour.
    void OnWindowShown() override;
    // Ends any gizmo drag and any edit-tool handle drag; the rest of that mouse gesture is then ignored
    // until its release. Called before an undo or redo restores the document.
    void EndDrags() override;
    // The cursor position becomes the display system's mouse position, and the tools' hover follows.
    void OnFocusIn(QFocusEvent* pEvent) override;
    // The drawn normals' length: far clip plane x 0.00025 x "General Rendering:Normals scale".
    float GetNormalsLength();
    // Removes the display objects of the list from the display system, then rebuilds the gizmo.
    void RemoveObjects(const std::vector<EyeBase*>& vObjects);

    // A press inside the lightmap layout preview selects the object owning the triangle under the
    // pointer (Control adds to the selection); true when the press was over the preview's triangles.
    bool SelectFromLightmapPreview(float x, float y, bool bControl);
    // Set by a press the lightmap preview took, until its release.
    bool m_bLightmapPicking = false;

    // Bend focus and the tree fade --------------------------------------------------------------
    // Asked by the model's drawing: a bend gizmo holds the focus (being dragged, or current while
    // Space is up). A drag resets the fade so the tree shows at full strength while it is bent.
    bool IsBendFocusActive();
    // A bend gizmo is current, none is being dragged and Space is up.
    static bool IsBendActive(const CEditTools& rTools);
    // Space held, unless freehand editing with a tool other than hand drawing and click placing.
    bool IsSpaceNavigation() const;
    float GetFadeValue() const { return m_fFadeValue; }
    // How much the model's drawing is darkened: 0.35 x (1 - fade value) while the bend focus is active.
    float GetDrawDimming();
    // Starts the quarter-second fade towards 0 (bPinned) or back to 1.
    void StartTreeFade(bool bPinned);
    // A drag whose release will not arrive (the view lost the focus) ends as the release would end it.
    void OnFocusOut(QFocusEvent* pEvent) override;
    // The gizmo's and the edit tools' keys; a release rebuilds the gizmo and the tools' hover.
    void OnKeyPress(QKeyEvent* pEvent) override;
    void OnKeyRelease(QKeyEvent* pEvent) override;
    // An asset dragged from an asset pane and dropped on the view: a 12-byte payload is checked and
    // applied by the model to the object under the cursor (a branch that takes UV areas first offers
    // the material's areas); a mesh dropped on empty space offers a geometry force made from it.
    void OnDrop(QDropEvent* pEvent) override;
    // A drag moving over the view hovers the object under it (scene objects included), so that the
    // drop knows its target.
    void OnDragMove(QDragMoveEvent* pEvent) override;
    // Shows a drop's menu and answers the chosen entry (null: none); tests replace it.
    static std::function<QAction*(QMenu&)> s_fnChooseDropMenuEntry;
    // The gizmo's mode (0 none, 1 translate, 2 rotate, 3 scale); the mode already chosen chosen again
    // turns the gizmo off while it has targets, unless bForce.
    void SetManipulatorMode(int32_t nMode, bool bForce);
    C3dDisplaySystem* Get3dDisplaySystem() const { return m_p3dDisplaySystem.get(); }
    // The scene objects are the 3D display system's root objects.
    std::vector<EyeDisplayObject*>* GetRootObjectList() override;
    void GetObjects(std::vector<EyeDisplayObject*>& vObjects) override;
    void AddDisplayObject(EyeDisplayObject* pObject) override;
    // Adds a force as one undo step "new force": codes 0 to 10 make a force of that kind named after
    // it; 11 and above a Geometry force on the mesh asset at position code - 11 of the library's mesh
    // list, named after the mesh. Null when the model made none.
    CForceObject* CreateForce(int32_t nCode);
    void ForgetObject(EyeDisplayObject* pObject) override;
    // The manipulators of the nodes being edited, drawn over every view.
    CNodeManipulators* GetNodeManipulators() const { return m_pNodeManipulators.get(); }
    // The window's anchors and axis tripod.
    CViewGizmos* GetGizmos() const { return m_pGizmos.get(); }

    // "General Rendering:Conserve graphics card memory"; false before the table is filled.
    bool IsConservingGraphicsMemory();
    // "Viewport:Show overlay".
    bool IsOverlayShown();
    // The property at a table entry; null for entries that are not created.
    EyeProperty* GetWindowProperty(int nEntry) const;
    // The scene of "Viewport:Camera FBX file" that FBX camera views look through; empty when none.
    std::unique_ptr<CFbxSceneLoader>& GetFbxCameraScene() { return m_pFbxCameraScene; }

    // Data ------------------------------------------------------------------------------------------
    // The window property table, indexed by EWindowProperty. The properties belong to the container
    // (whose own list is EyePropertyContainer::m_vProperties).
    std::vector<EyeProperty*> m_vProperties;
    // Pixel size of the window and its width / height ratio.
    int32_t m_nWidth = 1;
    int32_t m_nHeight = 1;
    double m_dAspect = 1.0;
    // A frame was asked for; the host widget reads it.
    bool m_bRedrawPending = false;
    // Toolbar memories, stored with the document.
    bool m_bRememberedLowDetailNav = true;
    bool m_bRememberedDegradation = false;
    int32_t m_nRememberedExtras = 32;
    // Set while the window renders an offscreen image.
    bool m_bRenderingImage = false;
    // Export features the window has warned about, one bit per feature number (0 to 3).
    uint8_t m_uExportWarnings = 0;
    // The overlay's text renderer, the handle images of the gauges and the wind noise.
    EyeTextureText m_cLabelText;
    EyeTexture m_cSliderTexture;
    EyeTexture m_cSliderOutlineTexture;
    EyeTexture m_cNoiseTexture;
    // Depth shadows: framebuffer and depth texture names (0 = none), texels per side, state.
    uint32_t m_uiShadowFramebuffer = 0;
    uint32_t m_uiShadowTexture = 0;
    int32_t m_nShadowSize = 1024;
    bool m_bShadowBufferReady = true;
    bool m_bShadowBufferDirty = true;
    // Tree fade (end time in application seconds, -1 = none).
    float m_fFadeTarget = 1.0f;
    float m_fFadeStart = 1.0f;
    float m_fFadeValue = 1.0f;
    float m_fFadeEndTime = -1.0f;
    // Application time of the last interactive capture-camera step (-1 = not started).
    float m_fLastCaptureTime = -1.0f;
    // Set through the application: the next frame rebuilds the manipulators.
    bool m_bManipulatorRebuildRequested = false;
    // Status overlay state.
    SOverlayRect m_rStatusBox;
    SOverlayRect m_rMessageBadge;
    bool m_bMessageBadgeHovered = false;
    bool m_bHoverTipReady = false;
    // Level-of-detail gauge, in window pixels from the bottom left.
    float m_fLodGaugeBottom = 0.0f;
    float m_fLodGaugeTop = 0.0f;
    float m_fLodMarkerY = 0.0f;
    SOverlayRect m_rLodSliderArea;
    SOverlayRect m_rLodThumb;
    SOverlayRect m_rLodMenuButton;
    bool m_bLodThumbHovered = false;
    bool m_bLodMenuButtonHovered = false;
    bool m_bLodThumbDragging = false;
    // Wind gauge.
    SOverlayRect m_rWindWidget;
    SOverlayRect m_rWindStrengthHandle;
    SOverlayRect m_rWindGustHandle;
    SOverlayRect m_rWindFrequencyHandle;
    SOverlayRect m_rWindVarianceBand;
    float m_fWindTop = 0.0f;
    float m_fWindBottom = 0.0f;
    float m_fWindStrengthY = 0.0f;
    float m_fWindGustY = 0.0f;
    float m_fWindFrequencyY = 0.0f;
    float m_fWindBandLow = 0.0f;
    float m_fWindBandHigh = 0.0f;
    bool m_bWindStrengthHovered = false;
    bool m_bWindGustHovered = false;
    bool m_bWindFrequencyHovered = false;
    bool m_bWindBandHovered = false;


    // Window commands, context menu, key map, selection navigation and view commands ---------------
  public:
    // The scripted commands ("SetCameraByName (string)" ... "Zoom selected") and their execution.
    const std::vector<std::string>& GetCommandNames() override;
    bool ExecuteCommand(const std::string& strName, const std::vector<int32_t>& vArguments) override;
    std::string GetPropertyDescription(EyeProperty* pProperty) override;
    std::string GetFileFilter(EyeProperty* pProperty) override;
    // "Rendering", "Viewport" and "Interaction".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext) override;
    // The window size; with bApplySafeFrame and the safe frame shown, the height follows its aspect.
    void GetSize(int32_t* pWidth, int32_t* pHeight, bool bApplySafeFrame) override;
    // 0 frames everything, 1 the selection, in all views; other kinds are refused.
    void Zoom(int32_t nKind) override;
    // Where a new scene object goes: the point of the placement ray nearest the model's centre, moved
    // up to the ground when it lies below it; the origin for a ray without length.
    EyeVec3 ComputePlacementPoint() const;
    // The modal dialog of the collision-object generation, then the generation when confirmed.
    void GenerateCollisionObjects();
    // Looks through a scene camera in the single layout, remembering what it replaces.
    void ViewThroughSceneCamera(CSceneCamera* pCamera);
    // Puts back the projection (and layout) ViewThroughSceneCamera replaced.
    void EndViewThroughSceneCamera();
    // The viewport's right-click menu (the view-label menu while the pointer is over the label).
    void ShowContextMenu();
    // Fills the menu ShowContextMenu runs (separate so the menu can be inspected).
    void BuildContextMenu(QMenu* pMenu);
    // Adds the projection and camera entries of the active view.
    void AddProjectionEntries(QMenu* pMenu);

    // Fills the context menu's template submenu; set by the application while it has a generation
    // editor (the submenu is left out without one).
    static std::function<void(QMenu*)> s_fnBuildTemplateMenu;

    // A removed object leaves the display system; the edit node's removal ends its edits.
    void OnObjectRemoved(EyeBase* pObject) override;
    // Window operations the main window and the scene objects call.
    // One undo step with the text; the icons and every view follow the scene's new scale.
    void ScaleScene(float fFactor, const std::string& strUndoText);
    // "Viewport:Background:Style" back to 0 (ambient light).
    void ResetBackgroundStyle();
    // "General Rendering:Transparency".
    int32_t GetTransparencyMode();
    CProjection* GetActiveProjection() const;
    // The edit tools' freehand tool in node and freehand editing; 5 in generator editing.
    int32_t GetFreehandTool() const;
    void SetGeneratorEditMode() { SlotGeneratorEdit(); }
    void SetNodeEditMode() { SlotNodeEdit(); }
    // The camera file the views can look through (its cameras are loaded by the setting's change).
    void SetCameraFbxFile(const std::string& strPath);
    void RemoveAllControlPoints();

    // Near and far point of the last click ray (the placement ray).
    EyeVec3 m_avPlacementRay[2];
    // Stores the display system's mouse ray under the pointer as the placement ray.
    void StorePlacementRay();
    // True while no context menu of any tree window is open: a menu is modal, and a press that reaches
    // a window while one runs opens no second one.
    static bool s_bContextMenuIdle;
    // Looking through a scene camera: the projection taken out of the active view (owned while
    // saved), and the layout it left.
    std::unique_ptr<CProjection> m_pSavedProjection;
    bool m_bLeftMultiView = false;
    int32_t m_nSavedLayout = 0;
    int32_t m_nSavedActiveView = 0;
    // 1 while the navigation focus waits for a click on the model.
    int32_t m_nPickMode = 0;

  public slots:
    void SlotSelection();
    void SlotSelectAction();
    void SlotSelectForce();
    void SlotSelectCollisionObject();
    void SlotSelectCamera();
    void SlotVisibilityMenu();
    void SlotVisibilityAction(bool bState = true);
    void SlotComputeFocus();
    void SlotComputeFocusSiblings();
    void SlotComputeFocusAncestors();
    void SlotEndComputeFocus();
    void SlotAddCameraPerspective();
    void SlotAddCameraOrtho();
    void SlotDropCamera();
    void SlotCameraProjection();
    void SlotCamera();
    void SlotNavigation();
    void SlotNavigationFocus();
    void SlotLayout();
    void SlotViewport();
    void SlotViewportDisableBackground();
    void SlotSaveCamera();
    void SlotRestoreCamera();
    void SlotToggleViewLock();
    void SlotZoomAll();
    void SlotZoomSelected();
    void SlotZoomResult();
    void SlotZoomSmart();

  private:
    // Keys 6 and 7: every eligible force or every collision object shown, or all hidden.
    void ToggleForcesTogether();
    void ToggleCollisionObjectsTogether();
    void SelectFocusNode(int32_t nMode);
    void AddSceneCamera(bool bOrthographic);

  private:
    // The model's forces are scene objects of this window: every force that came into the model
    // (created, read from a file, restored by an undo step) joins the window's root objects.
    void SyncForceObjects();

    std::vector<SOverlayText> m_vOverlayTexts;
    std::vector<SOverlayText> m_vBoxedOverlayTexts;
    QTimer* m_pHoverTimer = nullptr;
    // Painted stand-ins for handle and noise images missing from the application's data folder.
    uint32_t m_auiPaintedTextures[3] = {};
    // Binds the fill (0), outline (1) or noise (2) image; answers the GL name bound.
    uint32_t BindWindowImage(int nImage);
    void ReleaseWindowImages();
    void DrawSafeFrame();
    // The overlay's gauges under the left button: true when the event was theirs.
    bool OverlayMouseDown(float x, float y);
    // bButtonsUp: no mouse button is held. True when the gauges keep the move; rbRedraw when it changed
    // what they show.
    bool OverlayMouseMove(float x, float y, bool bButtonsUp, bool& rbRedraw);
    bool OverlayMouseUp();
    // Set when the node a drag works on is removed: moves are ignored, and the next release only clears it.
    bool m_bIgnoreUntilRelease = false;
    // A left press taken by a gauge (so its release is too).
    bool m_bOverlayPressed = false;
    bool m_bWindStrengthDragging = false;
    bool m_bWindGustDragging = false;
    bool m_bWindFrequencyDragging = false;
    bool m_bWindBandDragging = false;
    // Pointer y minus the dragged wind handle's y at the press; the band drag's last pointer y.
    float m_fWindGrabOffset = 0.0f;
    float m_fWindBandLastY = 0.0f;
    bool IsWindGaugeDragging() const
    {
        return m_bWindStrengthDragging || m_bWindGustDragging || m_bWindFrequencyDragging || m_bWindBandDragging;
    }
    void StopWindGaugeDrags();
    // One undo step per drag: the object a drag changes is recorded before its first change only.
    void RecordDragUndo(EyeBase* pObject, const std::string& strName);
    EyeBase* m_pDragUndoObject = nullptr;
    // Pointer y minus the thumb's y at the press.
    float m_fLodGrabOffset = 0.0f;
    // Stores a render-mode file as the model's current one and updates the flags that follow its name;
    // answers whether the lightmap view changed.
    bool StoreRenderMode(const std::string& strFile);
    // The automatic demo camera, flown by the idle step while the display system animates.
    std::unique_ptr<CDemoCamera> m_pDemoCamera;
    // The loaded "Viewport:Camera FBX file" scene (owned; empty when none).
    std::unique_ptr<CFbxSceneLoader> m_pFbxCameraScene;
    // Replaces the camera scene with the file the setting names now.
    void LoadCameraFile();
    // The window's 3D renderer: four views, their projections and cameras.
    std::unique_ptr<C3dDisplaySystem> m_p3dDisplaySystem;
    // The anchors of the selected nodes and the axis tripod, drawn by the display system.
    std::unique_ptr<CViewGizmos> m_pGizmos;
    std::unique_ptr<CNodeManipulators> m_pNodeManipulators;
    // The scene object the transform manipulator moves for the vertex tool's selection.
    std::unique_ptr<CEditHelper> m_pEditHelper;
    // Animate without clearing the model's one-shot animation request.
    bool AnimateStep();
    // Creates the window properties in their list order, with defaults, limits and choices.
    void CreateWindowProperties();
    // The construction defaults of "Viewport:Reset to defaults".
    void ResetViewportDefaults();
};
