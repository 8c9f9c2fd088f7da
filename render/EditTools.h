#pragma once
// CEditTools: the editing tools of one tree window's viewport (generator, node and freehand editing,
// the freehand tools, the handles nodes offer for their values). The display system owns one and
// forwards the active view's drawing, the mouse, the wheel, removed scene objects and edit-node
// changes to it.
//
// The tools hold the window's edit mode (the application answers its edit-mode query from the
// current tree window's tools), the freehand tool and the tool settings the keys and the wheel step
// (bend size, bend handles, the node handles' visibility, the vertex falloff). The ring dials and
// arrows the edited nodes offer (drawn by the window's node manipulators) are hovered and dragged
// here: in node editing a drag changes the bound node value of every selected node of the same type,
// in generator editing the value of the edit node's generator. In freehand editing the bend gizmo
// (ring, rotation circles, slide, size and twist handles) bends the edit node, the brush paints its
// layers, and the vertex tool picks vertices of its mesh and lets the transform manipulator move them
// through the window's edit helper.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CEditHelper;
class CNode;
class EyeProperty;
class CNodeManipulators;
struct SManipulator;
class CTreeModel;
class EyeDisplayObject;
struct SVertexEdits;
struct SViewState;

class CEditTools
{
  public:
    // Reads the stored settings ("preferences/ad_gizmo", "preferences/bend_gizmo").
    CEditTools();
    // Writes them back: the last tools destroyed decide the stored values.
    virtual ~CEditTools();
    CEditTools(const CEditTools&) = delete;
    CEditTools& operator=(const CEditTools&) = delete;

    // Freehand tools.
    enum EFreehandTool : uint32_t
    {
        eBend = 0,
        ePaint = 1,
        eVertex = 2,
        eHandDraw = 3,
        eClickPlace = 4
    };

    void SetTreeModel(CTreeModel* pModel) { m_pTreeModel = pModel; }
    // The scene object that carries the vertex selection for the transform manipulator.
    void SetEditHelper(CEditHelper* pHelper) { m_pEditHelper = pHelper; }
    CEditHelper* GetEditHelper() const { return m_pEditHelper; }
    // The window's records of the handles the edited nodes offer.
    void SetNodeHandles(CNodeManipulators* pHandles) { m_pNodeHandles = pHandles; }
    // The nodes whose handles show: none while the handles are hidden or in freehand editing; in node
    // editing the selected nodes, unless the edit node's handle kind is 1 or 3; else the edit node.
    void CollectHandleNodes(std::vector<CNode*>& vNodes) const;
    // Whether a node handle is drawn and can be picked: in node editing only the edit node's handles
    // are (the other selected nodes follow the dragged one by property), and only handles that drive
    // a property.
    bool IsHandleShown(const SManipulator& rRecord) const;
    // The record under the mouse (-1 none) and, while it is dragged, "%s: %4.2f" of its value.
    int32_t GetHoveredNodeHandle() const { return m_nHoveredRecord; }
    std::string GetStatusText() const;

    // The window's viewport size in pixels, from its resize.
    void SetViewportSize(int32_t nWidth, int32_t nHeight)
    {
        m_nViewportWidth = nWidth;
        m_nViewportHeight = nHeight;
    }
    int32_t GetViewportWidth() const { return m_nViewportWidth; }
    int32_t GetViewportHeight() const { return m_nViewportHeight; }

    // 0 generator edit, 1 node edit, 2 freehand edit.
    int32_t GetEditMode() const { return m_nEditMode; }
    // The tree model's edit node, or null.
    CNode* GetActiveNode() const;
    uint32_t GetFreehandTool() const { return m_uiFreehandTool; }
    // Stores the tool; the edit helper lets go of the vertex edits it carried.
    void SetFreehandTool(uint32_t uiTool);
    // The click-place list a click on a node places into: the forced list when one is set, else one
    // chosen from how the edit node's generator hangs under the clicked node's (0: place nothing).
    int32_t GetClickList(CNode* pClicked);
    // A list every click places into (0 chooses automatically).
    void SetForcedClickList(int32_t nList) { m_nForcedClickList = nList; }
    int32_t GetForcedClickList() const { return m_nForcedClickList; }
    virtual bool IsVertexToolActive() const;
    // Bend or paint tool on an edit node: the transform manipulator neither draws nor drags then.
    bool IsBendOrPaintToolActive() const;
    // Paint, hand-draw or click-place tool with Space held: a release is no selection click then.
    bool IsSpaceClickTool() const;
    // An edit node and Space held: the right button paints.
    bool CanPaintWithRightButton() const;
    // A handle drag or a paint stroke is in progress.
    virtual bool IsDragging() const { return m_bDragging || m_bPainting; }

    // Mode switches; each only asks for a redraw when the mode is already the requested one.
    // Generator editing: the control points go, the selection is cleared and the edit node's generator
    // is selected.
    virtual void EnterGeneratorEdit();
    // Node editing: the selection is cleared; unless bKeepSelection, the edit node becomes the model's
    // ray-cast target again and is selected.
    virtual void EnterNodeEdit(bool bKeepSelection);
    // Freehand editing: the selection is cleared, the edit node is targeted and selected.
    virtual void EnterFreehandEdit();
    // Rebuilds the handles for the selection (null: the edit node alone).
    virtual void Refresh(const std::vector<EyeDisplayObject*>* pObjects, int32_t x, int32_t y,
                         SViewState* pView);
    // An object leaves the scene: its handles go.
    virtual void RemoveHandlesOf(EyeDisplayObject* pObject);
    // The edit node changed: the vertex selection follows it.
    virtual void BindEditHelper(CNode* pNode);

    // Drawing into the active view.
    virtual void Draw(SViewState* pView, bool bActiveView);
    // Hover test at a window position; true when what is hovered changed.
    virtual bool Hover(int32_t x, int32_t y, SViewState* pView);
    // A left press in view coordinates: true when a handle was grabbed.
    virtual bool BeginDrag(SViewState* pView, int32_t x, int32_t y);
    // Shows the property a handle edits in the property bar, by its label (none without a property).
    void RevealHandleProperty(const SManipulator* pRecord);
    // The property a node handle drives now: its node-level property in node editing; in generator
    // editing the generator's property of its record index, else the strength of its generator force
    // entry; null without one (the handle is then inactive).
    EyeProperty* GetHandleProperty(const SManipulator* pRecord) const;
    // Generator editing: adds the drag's world amount (its screen amount for a handle that asks for
    // it) to the property the handle drives (clamped by the property) and shows its label and the
    // requested value in the status text.
    void ApplyPropertyDelta(const SManipulator& rRecord, float fWorldAmount, float fScreenAmount);
    // The status text's value during a drag: "%s: %4.2f" of label and value.
    void SetValueText(const std::string& strLabel, float fValue);
    // The display system reports whether the left button is held with each mouse move: a drag step
    // without it changes no node value.
    void SetLeftButtonHeld(bool bHeld) { m_bLeftButtonHeld = bHeld; }
    // What a node offers handles as: 0 most geometry nodes, 1 batched leaves, 2 spines and leaves,
    // 3 cages, mesh converters, stitches, subdivision, targets and the base node (no handles).
    static int32_t GetHandleKind(CNode* pNode);
    // A move with a button held: true when a tool changed something.
    virtual bool Drag(SViewState* pView, int32_t x, int32_t y, float dx, float dy);
    // A release: true when a handle drag ended.
    virtual bool EndDrag();
    virtual void BeginPaint();
    virtual void EndPaint();
    // A release after the transform manipulator moved vertices: the edit is kept.
    virtual void BakeVertexManipulation();
    // A click of the vertex tool in the pick pass: true when vertices were picked.
    virtual bool PickVertices(int32_t x, int32_t y, SViewState* pView);
    // True when selected vertices were deleted.
    virtual bool DeleteSelectedVertices();
    // The selected vertices of the current mesh edits, in node or freehand editing with the vertex tool.
    virtual int32_t GetSelectedVertexCount() const;
    // The skins of the edit node the vertex tool may edit: their number (0 without an edit node or for
    // a kind without vertex edits) and the node's name of skin i ("Error" outside them, empty without an
    // edit node).
    int32_t GetVertexMeshCount() const;
    std::string GetVertexMeshName(int32_t nIndex) const;
    // The display system's vertex-target refresh: the edit helper follows the node (a and b are the
    // caller's and unused here).
    virtual void RefreshVertexTarget(CNode* pNode, int32_t a, int32_t b);
    // Freehand editing with the bend tool (the wheel with Ctrl sizes the bend).
    virtual bool IsBendToolActive() const;
    // An edit node and Space held: the right button paints.
    virtual bool IsSpaceToolActive() const { return CanPaintWithRightButton(); }
    // Drops every bend gizmo and forgets the current bend and its node.
    virtual void ClearBends();
    // A bend gizmo is current, and whether one of its values is being dragged: hovering then shows
    // the size-all cursor instead of the transform manipulator's handles.
    virtual bool HasCurrentBend() const { return m_bBendGizmoVisible; }
    virtual bool IsBendDragging() const { return m_bDragging && m_uiActiveBendHandle != 0; }

    // The bend gizmo of the bend tool: the bend ring at the bend end, the slide handle (the bend
    // region along the spine), the size handle beside the ring and the twist arc. Rotation circles
    // show only with the rotate gizmo flag.
    enum EBendHandle : uint32_t
    {
        eBendRing = 1,
        eBendRotateX = 2,
        eBendRotateY = 4,
        eBendRotateZ = 8,
        eBendSlide = 16,
        eBendSize = 32,
        eBendTwist = 64,
        // The move handle at the edit node's attachment on its parent: along the parent it moves the
        // node ("Common:Position"), across it turns the node around the parent ("Common:Rotation").
        eMoveHandle = 128
    };
    // Places the move handle (node editing, or the bend tool): hidden without an edit node on a parent
    // that has a spine there.
    void PlaceMoveHandle(const SViewState& rView);
    // The help text of a gizmo handle's flag bit (the bend gizmo's and the move handle's); null for
    // other bits.
    static const char* GetHandleHelpText(uint32_t uiFlag);
    bool IsMoveHandleVisible() const { return m_bMoveHandleVisible; }
    const EyeVec3& GetMoveHandlePosition() const { return m_vMoveHandlePosition; }
    // Places the handles on the edit node (hidden without one, another tool or a node that takes no
    // bends); while dragging the bend start stays where the drag found it.
    void UpdateBendGizmo(const SViewState* pView, bool bDragging);
    // The bend cursor of the edit node moved by nStep within [0, count]; the gizmo shows that bend.
    void StepBendIndex(int32_t nStep);
    // The edit node's bends are dropped.
    void ClearNodeBends();
    // "- None -", "No bends" or "Bend: %d of %d" for the edit node.
    std::string GetBendIndexText() const;
    // Clamps to [0, 1].
    void SetBendCurvature(float fCurvature);
    float GetBendCurvature() const { return m_fBendCurvature; }
    float GetBendStart() const { return m_fBendStart; }
    float GetBendEnd() const { return m_fBendEnd; }
    void SetRotateGizmo(bool bShown);
    uint32_t GetHoveredBendHandle() const { return m_uiHoveredBendHandle; }
    uint32_t GetVisibleBendHandles() const { return m_uiVisibleBendHandles; }
    static bool IsRotateGizmoShown() { return s_bRotateGizmoShown; }
    // The rotation circles' centre (the bend start on the spine), their frame (rows X, Y, Z: world
    // axes, or along the spine in local space) and the world points of circle 0 (X), 1 (Y), 2 (Z).
    const EyeVec3& GetBendStartPosition() const { return m_vBendStartPosition; }
    const EyeMatrix3& GetRotationHandleFrame() const { return m_matRotationHandles; }
    const std::vector<EyeVec3>& GetRotationCircle(int32_t nAxis) const { return m_avRotationWorld[nAxis]; }
    const EyeVec3& GetBendEndPosition() const { return m_vBendEndPosition; }
    const EyeVec3& GetSizeHandlePosition() const { return m_vSizeHandlePosition; }
    // The unit world direction from the bend end to the middle of the twist arc.
    const EyeVec3& GetTwistAxis() const { return m_vTwistAxis; }
    float GetBendRingUnitsPerPixel() const { return m_fUnitsPerPixel; }
    // The help text of the gizmo handle under the pointer (empty without one); rbHint is always
    // cleared.
    virtual std::string GetHoverText(bool& rbHint);
    // The text of the window's hover tip: the hover text while no drag is in progress and Space is
    // not held, else empty.
    std::string GetHoverTipText();
    // Wheel with the vertex tool and Space held: a delta of 120 scales the soft-selection radius by
    // 1.12 up or 0.88 down.
    virtual void ScaleVertexFalloff(float fDelta, bool bManipulating);
    // Wheel with the bend tool and Ctrl held; the "[" and "]" keys: size + step x 0.01.
    virtual void AdjustBendSize(float fStep);
    // The "[" and "]" keys (-1, +1): the bend size.
    void AdjustToolValue(float fStep) { AdjustBendSize(fStep); }
    // Clamps to [0, 1].
    void SetBendSize(float fSize);
    float GetBendSize() const { return m_fBendSize; }
    // The S key: the bend handles shown or hidden until the next hover; answers the new state.
    bool ToggleBendHandles();
    bool ToggleOption() { return ToggleBendHandles(); }
    bool AreBendHandlesShown() const { return m_bBendHandlesShown; }
    // The A key: the node property handles hidden or shown.
    void ToggleArtDirectorGizmo() { m_nArtDirectorGizmoHidden = m_nArtDirectorGizmoHidden != 0 ? 0 : 1; }
    bool IsArtDirectorGizmoHidden() const { return m_nArtDirectorGizmoHidden != 0; }
    float GetVertexFalloffDistance() const { return m_fVertexFalloffDistance; }
    // Not below 0; the soft selection follows.
    void SetVertexFalloffDistance(float fDistance);

    // ---- The paint brush ----
    // The brush's three handles.
    enum EBrushHandle : uint32_t
    {
        eBrushSize = 256,
        eBrushFalloff = 512,
        eBrushStrength = 1024
    };
    // Paint layers and modes of the brush panel.
    enum EPaintLayer : uint32_t
    {
        eLayerDisplacement = 0,
        eLayerFeatures = 1,
        eLayerColors = 2
    };
    enum EPaintMode : uint32_t
    {
        ePaintAdd = 0,
        ePaintSmooth = 1,
        ePaintSet = 2
    };
    // Clamp to [0, 1].
    void SetBrushSize(float fSize);
    void SetBrushFalloff(float fFalloff);
    void SetBrushStrength(float fStrength);
    float GetBrushSize() const { return m_fBrushSize; }
    float GetBrushFalloff() const { return m_fBrushFalloff; }
    float GetBrushStrength() const { return m_fBrushStrength; }
    void SetPaintLayer(uint32_t uiLayer) { m_uiPaintLayer = uiLayer; }
    uint32_t GetPaintLayer() const { return m_uiPaintLayer; }
    void SetPaintMode(uint32_t uiMode) { m_uiPaintMode = uiMode; }
    uint32_t GetPaintMode() const { return m_uiPaintMode; }
    // The value and the colour painted in set mode, and the colour channels (bits red, green, blue).
    void SetPaintSetValue(float fValue) { m_fSetValue = fValue; }
    void SetPaintSetColor(float r, float g, float b);
    void SetPaintColorChannels(uint32_t uiChannels) { m_uiColorChannels = uiChannels; }
    float GetPaintSetValue() const { return m_fSetValue; }
    // Channel 0 red, 1 green, 2 blue.
    float GetPaintSetColor(int32_t nChannel) const { return m_afSetColor[nChannel]; }
    uint32_t GetPaintColorChannels() const { return m_uiColorChannels; }
    // The press that starts a stroke came from the right button: the stroke subtracts.
    void SetRightButtonHeld(bool bHeld) { m_bRightButtonHeld = bHeld; }
    // Puts the brush on the edit node's surface under a window position; false (no brush) off it.
    bool PlaceBrush(int32_t x, int32_t y, SViewState* pView);
    bool IsPainting() const { return m_bPainting; }
    bool IsBrushOnSurface() const { return m_bBrushOnSurface; }
    const EyeVec3& GetBrushPosition() const { return m_vBrushPosition; }
    float GetBrushRadius() const { return m_fBrushRadius; }
    uint32_t GetHoveredBrushHandle() const { return m_uiHoveredBrushHandle; }
    // The strength one dab hands to the node: 0.025 x the brush strength, negative for the right button.
    float GetDabStrength() const;
    // Frees the current layer's map of the edit node (all three colour maps for the colour layer).
    void ClearPaintLayer();

    // ---- The vertex tool ----
    // The mesh edits of the edit node for the vertex mesh and level of detail, created on demand;
    // null without an edit node that takes vertex edits.
    SVertexEdits* GetCurrentMeshEdits() const;
    // The index of the mesh the vertex tool edits; outside [0, mesh count) it becomes 0.
    void SetVertexMesh(int32_t nMesh);
    int32_t GetVertexMesh() const { return m_nVertexMesh; }
    void SetVertexFalloffCurve(uint32_t uiCurve);
    uint32_t GetVertexFalloffCurve() const { return m_uiVertexFalloffCurve; }
    void SetSoftSelection(bool bOn);
    bool GetSoftSelection() const;
    // The pane's texts: "None" without mesh edits, else their title and report.
    std::string GetVertexSelectionTitle() const;
    std::string GetVertexReport() const;
    // Empty when the model has vertex colours, else how to get them.
    std::string GetVertexColorMessage() const;
    bool AreVertexColorsEnabled() const;
    // The pane's "Clear all" and "Clear selected".
    void ClearAllVertexEdits();
    void ClearSelectedVertexEdits();
    // The node keeps a vertex-edit slot per mesh and level of detail.
    void RebindVertexEdits();
    bool IsVertexHovered() const { return m_bVertexHovered; }

  protected:
    // The edit node becomes the model's ray-cast target and is selected.
    void TargetAndSelectEditNode();

    CTreeModel* m_pTreeModel = nullptr;
    CEditHelper* m_pEditHelper = nullptr;
    int32_t m_nForcedClickList = 0;
    uint32_t m_uiFreehandTool = eBend;
    int32_t m_nEditMode = 0;
    int32_t m_nViewportWidth = 0;
    int32_t m_nViewportHeight = 0;
    bool m_bDragging = false;
    int32_t m_nArtDirectorGizmoHidden = 0;
    float m_fBendSize = 0.25f;
    bool m_bBendHandlesShown = true;
    float m_fVertexFalloffDistance = 1.0f;
    // The bend gizmo's three rotation handles shown, for every window alike (kept in the settings).
    static bool s_bRotateGizmoShown;

  private:
    // The brush's share of the hover, drag and draw.
    bool BrushHover(int32_t x, int32_t y, SViewState* pView);
    // The brush handle under a window position (0 none), from the last draw.
    uint32_t BrushHandleAt(float x, float y) const;
    bool PaintStep(SViewState* pView, int32_t x, int32_t y);
    bool BrushHandleDrag(SViewState* pView, float dx, float dy);
    void DrawBrush(const SViewState& rView);
    // The edit node when it takes paint.
    CNode* PaintNode() const;
    // The vertex tool's share.
    bool VertexHover(int32_t x, int32_t y, SViewState* pView);
    void DrawVertexEdits(const SViewState& rView);
    // The helper holds the current mesh edits (placed on their selection when bPlace), or none.
    void HandEditsToHelper(SVertexEdits* pEdits, bool bPlace);
    // Puts the helper on the selection of the edits, as the start of the next move.
    void PlaceHelper(SVertexEdits* pEdits);
    // The helper lets go of edits that are no longer the edit node's current ones (undo, a new node).
    void ValidateHelperEdits();

    bool m_bPainting = false;
    bool m_bBrushOnSurface = false;
    bool m_bRightButtonHeld = false;
    float m_fBrushSize = 0.275f;
    float m_fBrushFalloff = 0.5f;
    float m_fBrushStrength = 0.5f;
    EyeVec3 m_vBrushPosition;
    EyeVec3 m_vBrushNormal;
    float m_fBrushRadius = 0.0f;
    uint32_t m_uiPaintMode = ePaintAdd;
    uint32_t m_uiPaintLayer = eLayerDisplacement;
    float m_fSetValue = 0.0f;
    float m_afSetColor[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_uiColorChannels = 7;
    CNode* m_pBrushNode = nullptr;
    uint32_t m_uiHoveredBrushHandle = 0;
    uint32_t m_uiActiveBrushHandle = 0;
    // The window polygons of the three brush handles from the last draw (strips).
    std::vector<EyeVec2> m_avBrushPolygons[3];
    // Window points of the brush centre and of the strength bar's ends, from the last draw.
    EyeVec2 m_vBrushCenterWindow;
    EyeVec2 m_avStrengthBarWindow[2];
    uint32_t m_uiVertexFalloffCurve = 0;
    bool m_bVertexHovered = false;
    int32_t m_nVertexMesh = 0;
    int32_t m_nLevelOfDetail = 0;

    // The bend gizmo's share of the hover, press, drag and draw.
    bool BendHover(int32_t x, int32_t y, const SViewState& rView);
    bool BendBeginDrag(const SViewState& rView, int32_t x, int32_t y);
    bool BendDrag(const SViewState& rView, int32_t x, int32_t y);
    void DrawBendGizmo(const SViewState& rView);
    // The edit node when the bend tool works on it now.
    CNode* BendNode() const;
    bool MoveHandleHover(int32_t x, int32_t y, const SViewState& rView);
    bool MoveHandleDrag(const SViewState& rView, int32_t x, int32_t y);
    void BeginMoveHandleDrag(const SViewState& rView, int32_t x, int32_t y);
    void DrawMoveHandle(const SViewState& rView);
    bool m_bMoveHandleVisible = false;
    EyeVec3 m_vMoveHandlePosition;
    // Unit world directions along the parent (toward its tip) and across it, and the parent's length.
    EyeVec3 m_vMoveAlong;
    EyeVec3 m_vMoveSampleAhead;
    EyeVec3 m_vMoveSampleBehind;
    EyeVec3 m_vMoveAcross;
    float m_fMoveParentLength = 1.0f;
    int32_t m_nPreviousDragX = 0;
    int32_t m_nPreviousDragY = 0;
    // The spine fraction under a window position (-1 without one).
    float SpineFractionAt(const SViewState& rView, float x, float y) const;

    float m_fBendStart = 0.4f;
    float m_fBendEnd = 0.6f;
    float m_fBendCurvature = 0.25f;
    bool m_bBendGizmoVisible = false;
    bool m_bReloadBend = false;
    bool m_bFirstDragStep = false;
    uint32_t m_uiHoveredBendHandle = 0;
    uint32_t m_uiActiveBendHandle = 0;
    uint32_t m_uiVisibleBendHandles = 0;
    EyeVec3 m_vBendStartPosition;
    EyeVec3 m_vBendEndPosition;
    EyeVec3 m_vBendAnchor;
    EyeVec3 m_vSizeHandlePosition;
    EyeVec3 m_vTwistAxis;
    float m_afBendDragPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_fSlideReference = 0.0f;
    float m_fSlideStart = 0.0f;
    float m_fSlideEnd = 0.0f;
    float m_fSizeReference = 0.0f;
    float m_fSizeEnd = 0.0f;
    int32_t m_nDragStartX = 0;
    int32_t m_nDragStartY = 0;
    float m_fUnitsPerPixel = 0.01f;
    // The three rotation circles: their frame, the frame and inverse of the one being dragged, the
    // scene units per pixel at their centre, and their world and window points (X, Y, Z).
    EyeMatrix3 m_matRotationHandles;
    EyeMatrix3 m_matRotationFrame;
    float m_fRotationUnitsPerPixel = 0.0f;
    std::vector<EyeVec3> m_avRotationWorld[3];
    std::vector<EyeVec2> m_avRotationWindow[3];
    // Places the circles around the bend start in the view (window points up to the first that does
    // not project).
    void PlaceRotationCircles(const SViewState& rView);
    // The rotation circle under a window position (0 none); sets the drag line from the picked rim
    // segment.
    uint32_t PickRotationCircle(const SViewState& rView, const EyeVec2& vMouse);
    void DrawRotationCircles(const SViewState& rView);
    // The drag line through two window points (each at the middle of its near and far points), from the
    // second to the first.
    bool SetDragLine(const SViewState& rView, const EyeVec2& vFirst, const EyeVec2& vSecond);
    // The drag line's point under the mouse at the first drag step, and whether the next step takes it.
    EyeVec3 m_vDragStartPoint;
    bool m_bCaptureDragStart = true;
    bool m_bLeftButtonHeld = true;
    // The move handle's drag line scale (a tenth of the parent's length) and the units per pixel at it.
    float m_fMoveLineScale = 2.5f;
    float m_fMoveScale = 0.0f;
    EyeVec3 m_avMoveCrossLine[2];
    EyeVec3 m_vPreviousCrossPoint;
    // A node handle drag began on the model's edit node: its end lets the model refresh.
    bool m_bNodeManipulation = false;
    // The bend region along the spine in window coordinates, for the slide handle's picking.
    std::vector<EyeVec2> m_vBendCurve;

    // The handle records are those of the nodes being edited now (a node removed since the last
    // frame leaves its records behind until the next one).
    bool AreHandlesCurrent() const;
    // Records "node manipulation" for the nodes of the handle list and for pAlso (null: none) when the
    // list does not hold it.
    void RecordHandleNodesUndo(CNode* pAlso);
    // The record at an index when it can be dragged now.
    const SManipulator* DraggableRecord(int32_t nRecord) const;
    // The point of the drag line closest to the ray through a window position.
    bool PointOnDragLine(const SViewState& rView, float x, float y, EyeVec3& rPoint) const;

    CNodeManipulators* m_pNodeHandles = nullptr;
    int32_t m_nHoveredRecord = -1;
    // The world line a drag is measured along, from the hovered record's window segment.
    EyeVec3 m_avDragLine[2];
    EyeVec3 m_vPreviousDragPoint;
    std::string m_strValueLabel;
    float m_fValue = 0.0f;
    bool m_bValueShown = false;
};
