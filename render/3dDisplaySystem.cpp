/*
 * Draws a scene in one to four views of a window, each view index pairing a grid, a view state and
 * a projection that share pointers. DrawFrame drives the work: it refreshes world matrices, serves
 * a waiting pick in the active view, then hands the layout's views to DrawView, which sets up
 * render state, viewport and matrices before DrawScene walks the objects in two passes. Two
 * indices steer this: m_nActiveView is the view the user works in, m_nCurrentView the one being
 * drawn, and helpers read the latter, so it must be set before they run. Adding, removing or
 * resetting cameras replaces projections while the grids and states stay in place. The GL work
 * needs a current context.
 */
#include "render/3dDisplaySystem.h"

#include "eye/ConstantBuffer.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeGrid.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeTextureText.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/geometry/DebugGeometry.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "platform/QtOpenGL.h"
#include "render/CameraProjections.h"
#include "render/CentralProjection.h"
#include "render/OrthoProjection.h"
#include "scene/Axis.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "scene/SceneCamera.h"

#include <QFile>

#include <algorithm>
#include <cmath>

// The index of a view fixes its meaning: 0 looks at the XY plane, 1 at XZ, 2 is the perspective
// and 3 is YZ. GetViewRect, DetermineProjection, SetLayout and the drawing of split layouts rely
// on these numbers, so the switch can't be reordered alone.
C3dDisplaySystem::C3dDisplaySystem(EyeSandboxIcon* pOwner)
    : m_pOwner(pOwner), m_pTransformManipulator(std::make_unique<CTransformManipulator>()),
      m_pEditTools(std::make_unique<CEditTools>())
{
    for (int v = 0; v < 4; ++v)
    {
        EyeGrid* pGrid = new EyeGrid;
        pGrid->ResetView();
        pGrid->SetDensity(1.0f);
        pGrid->SetSpacing(10);
        pGrid->SetMapSize(100, 100);
        pGrid->ApplyAspect();
        pGrid->SetTransSnap(false, 1.0f);
        pGrid->SetRotSnap(false, 5.0f);
        pGrid->SetScaleSnap(false, 0.1f);
        pGrid->SetZoomThreshold(0.0f);
        // The grid and the state are stored before the projection is made, because the projection
        // receives both pointers. They outlive it: RemoveObject and ResetViewsOfCamera build a new
        // projection on the same pair.
        m_apGrids[v] = pGrid;
        m_apViewStates[v] = new SViewState;
        switch (v)
        {
        case 0:
            m_apProjections[v] = new CXYPlane(pGrid, m_apViewStates[v]);
            break;
        case 1:
            m_apProjections[v] = new CXZPlane(pGrid, m_apViewStates[v]);
            break;
        case 2:
            m_apProjections[v] = new CPerspective(pGrid, m_apViewStates[v]);
            break;
        default:
            m_apProjections[v] = new CYZPlane(pGrid, m_apViewStates[v]);
            break;
        }
    }
    // Zooming waits until the loop has filled the slots of all four views.
    ZoomAll();
}

// Frees the grids, states and projections held in the arrays, including projections that replaced
// the first ones. GL objects can be released only while a context is current, so each GL step
// tests for one.
C3dDisplaySystem::~C3dDisplaySystem()
{
    MarkPickTargetStale(this);
    if (QOpenGLContext::currentContext() != nullptr)
        ReleaseViewportAids();
    if (m_uiBackgroundTexture != 0 || m_uiDefaultBackgroundTexture != 0)
    {
        // Only with a context: a window that never drew made no textures.
        if (QOpenGLContext::currentContext() != nullptr)
        {
            // Either name may still be 0 here, since the outer test asks for just one of them;
            // glDeleteTextures ignores 0.
            glDeleteTextures(1, &m_uiBackgroundTexture);
            glDeleteTextures(1, &m_uiDefaultBackgroundTexture);
        }
    }
    for (int v = 0; v < 4; ++v)
    {
        delete m_apGrids[v];
        delete m_apViewStates[v];
        delete m_apProjections[v];
    }
}

// The text goes through a "%s" format, so a percent sign in a message is printed and not read as a
// format code. Without an owner the message goes to the application's output with an error tag.
void C3dDisplaySystem::Report(const char* szText)
{
    if (m_pOwner != nullptr)
        m_pOwner->ReportError("%s", szText);
    else
        EyePrintf(g_pSysApp, "<error>%s", szText);
}

// Views and layouts ---------------------------------------------------------------------------------

void C3dDisplaySystem::Resize(uint32_t uiWidth, uint32_t uiHeight)
{
    m_nWidth = int32_t(uiWidth);
    m_nHeight = int32_t(uiHeight);
    // A height of 0 gives an aspect of 1 instead of a division by zero; 800 by 600 gives about
    // 1.333.
    m_dAspect = uiHeight != 0 ? double(uiWidth) / double(uiHeight) : 1.0;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_RESCALE_NORMAL);
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

// Gives the rectangle of a view in window pixels with the origin at the bottom left, as glViewport
// expects, plus its place in the layout and the number of views. False means the view isn't part
// of the layout; r and rnPlace are then left as they were, though rnViews may already be written.
bool C3dDisplaySystem::GetViewRect(int32_t nView, SViewRect& r, int32_t& rnPlace, int32_t& rnViews) const
{
    const int32_t W = m_nWidth, H = m_nHeight, b = m_uiBorderHalfWidth;
    // The splitters are fractions of the window, cut down to whole pixels. DetermineProjection and
    // the border drawing round the same way, and they must keep doing so, or the borders and the
    // mouse would disagree with the views.
    const int32_t X = int32_t(float(W) * m_fSplitterX), Y = int32_t(float(H) * m_fSplitterY);
    switch (m_nLayout)
    {
    case LO_ONE:
        if (nView != m_nSingleView)
            return false;
        r = {0, 0, W, H};
        rnPlace = 0;
        rnViews = 1;
        return true;
    case LO_FOUR:
        rnViews = 4;
        switch (nView)
        {
        case 2:
            // Views stop one pixel beyond the border's half width. For 800 by 600, splitters at
            // 0.5 and a half width of 2, X is 400 and Y is 300: this view becomes {403, 303, 397,
            // 297}, while view 0 to its left ends at x 397.
            r = {X + b + 1, Y + b + 1, W - X - b - 1, H - Y - b - 1};
            rnPlace = 0;
            return true;
        case 0:
            r = {0, Y + b + 1, X - b - 1, H - Y - b - 1};
            rnPlace = 1;
            return true;
        case 1:
            r = {0, 0, X - b - 1, Y - b - 1};
            rnPlace = 2;
            return true;
        default:
            r = {X + b + 1, 0, W - X - b - 1, Y - b - 1};
            rnPlace = 3;
            return true;
        }
    case LO_TWO_HORIZONTAL:
        rnViews = 2;
        if (nView == 2)
        {
            r = {0, Y + b + 1, W, H - Y - b - 1};
            rnPlace = 0;
            return true;
        }
        if (nView == 3)
        {
            r = {0, 0, W, Y - b - 1};
            rnPlace = 1;
            return true;
        }
        return false;
    case LO_TWO_VERTICAL:
        rnViews = 2;
        if (nView == 2)
        {
            r = {X + b + 1, 0, W - X - b - 1, H};
            rnPlace = 0;
            return true;
        }
        if (nView == 0)
        {
            r = {0, 0, X - b - 1, H};
            rnPlace = 1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Finds the view under the mouse by comparing with the splitters alone, so a point on a border
// still belongs to a view. The mouse's y must count upwards, as in GetViewRect. With splitters at
// 400 and 300, (400, 300) gives view 2, (399, 300) view 0, (399, 299) view 1 and (400, 299) view
// 3.
int32_t C3dDisplaySystem::DetermineProjection(const EyeMouseState& cMouse)
{
    const int32_t x = cMouse.GetX(), y = cMouse.GetY();
    const int32_t X = int32_t(float(m_nWidth) * m_fSplitterX), Y = int32_t(float(m_nHeight) * m_fSplitterY);
    switch (m_nLayout)
    {
    case LO_ONE:
        return m_nSingleView;
    case LO_FOUR:
        if (x >= X)
            return y >= Y ? 2 : 3;
        return y < Y ? 1 : 0;
    case LO_TWO_HORIZONTAL:
        return y < Y ? 3 : 2;
    case LO_TWO_VERTICAL:
        return x < X ? 0 : 2;
    default:
        Report("Default reached in DetermineProjection( )\n");
        return 2;
    }
}

// Turns window coordinates into coordinates relative to the active view's corner. With the active
// view at {403, 303, 397, 297}, the point (500, 350) becomes (97, 47). On either error rx and ry
// keep the caller's values, so callers should initialise them.
void C3dDisplaySystem::ConvertMouseToProjectionCoordinates(const EyeMouseState& cMouse, int32_t& rx,
                                                           int32_t& ry)
{
    if (m_nLayout < LO_ONE || m_nLayout > LO_TWO_VERTICAL)
    {
        Report("Default reached in ConvertMouseToProjectionCoordinates( )\n");
        return;
    }
    SViewRect r;
    int32_t nPlace = 0, nViews = 0;
    // This fails when the active view isn't shown by the layout, for example view 1 while two
    // views lie above each other. A single view fills the window and needs no rectangle.
    if (m_nLayout != LO_ONE && !GetViewRect(m_nActiveView, r, nPlace, nViews))
    {
        // Indexed by the layout value, so the order of these texts must follow the layout
        // constants. The range test above keeps the index inside the table.
        const char* const aszLayouts[] = {"", " (LO_FOUR)", " (LO_TWO_HORIZONTAL)", " (LO_TWO_VERTICAL)"};
        const std::string strText = std::string("Default reached in ConvertMouseToProjectionCoordinates( )") +
                                    aszLayouts[m_nLayout] + "\n";
        Report(strText.c_str());
        return;
    }
    rx = cMouse.GetX();
    ry = cMouse.GetY();
    if (m_nLayout != LO_ONE)
    {
        rx -= r.x;
        ry -= r.y;
    }
}

// Returns pixels, not the stored fraction. Layouts without a horizontal border answer with half
// the height, and the others with the same truncated position that GetViewRect uses.
float C3dDisplaySystem::GetSplitterY() const
{
    switch (m_nLayout)
    {
    case LO_ONE:
    case LO_TWO_VERTICAL:
        return float(m_nHeight) * 0.5f;
    case LO_FOUR:
    case LO_TWO_HORIZONTAL:
        return float(int32_t(float(m_nHeight) * m_fSplitterY));
    default:
        return 0.5f;
    }
}

// Choosing the layout that is already set counts as a request too. A repeated LO_ONE takes the
// active view as the single one and remembers LO_FOUR as the previous layout; a repeated split
// layout remembers LO_ONE.
void C3dDisplaySystem::SetLayout(int32_t nLayout)
{
    const int32_t nOld = m_nLayout;
    m_nPreviousLayout = nOld;
    m_nLayout = nLayout;
    if (nLayout == nOld)
    {
        if (nLayout == LO_ONE)
        {
            m_nSingleView = m_nActiveView;
            m_nPreviousLayout = LO_FOUR;
            m_bViewsChanged = true;
            return;
        }
        m_nPreviousLayout = LO_ONE;
    }
    // The single view shows whatever was active. A split layout makes view 2 active, since that is
    // the one view present in all three of them.
    if (nLayout == LO_ONE)
        m_nSingleView = m_nActiveView;
    else
        m_nActiveView = 2;
    m_bViewsChanged = true;
}

Eye3dCamera* C3dDisplaySystem::GetActiveCamera() const
{
    return m_apProjections[m_nActiveView]->GetCamera();
}
int32_t C3dDisplaySystem::GetActiveProjectionKind() const
{
    return m_apProjections[m_nActiveView]->GetKind();
}

// Reads four floats from the pointer. The colour is kept here for clearing and filling, and also
// copied to the constant buffer, so both must be changed together.
void C3dDisplaySystem::SetBackgroundColor(const float* pafColor)
{
    std::copy(pafColor, pafColor + 4, m_afBackgroundColor);
    g_cConstantBuffer.Set4(450, pafColor);
}

void C3dDisplaySystem::SetBorderColor(const float* pafColor)
{
    std::copy(pafColor, pafColor + 4, m_afBorderColor);
}

void C3dDisplaySystem::SetIconMode(int32_t nMode)
{
    m_n3dIconsMode = nMode;
    ApplyIconSettings();
}

void C3dDisplaySystem::SetIconScale(float fScale)
{
    m_f3dIconScale = fScale;
    ApplyIconSettings();
}

// Copies the icon settings into the four view states. The world size is one hundredth of the
// automatic far distance times the scale: a distance of 500 and a scale of 2 give 10. The result
// is stored, so the setters call this after each change.
void C3dDisplaySystem::ApplyIconSettings()
{
    for (SViewState* pState : m_apViewStates)
    {
        pState->m_f3dIconScale = m_f3dIconScale;
        pState->m_f3dIconWorldSize = m_fAutomaticFar * 0.01f * m_f3dIconScale;
        pState->m_n3dIconsMode = m_n3dIconsMode;
    }
}

void C3dDisplaySystem::SetCaptureCamera(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX,
                                        float fMiddleY)
{
    for (CProjection* pProjection : m_apProjections)
        pProjection->SetCaptureCamera(bEnabled, fLeftX, fLeftY, fMiddleX, fMiddleY);
}

// Motion goes only to the projection of the view drawn last, whereas SetCaptureCamera switches the
// mode in all four.
void C3dDisplaySystem::ForwardCaptureCameraMotion(float fLeftDx, float fLeftDy, float fMiddleDx,
                                                  float fMiddleDy)
{
    m_apProjections[m_nCurrentView]->MoveCamera(fLeftDx, fLeftDy, fMiddleDx, fMiddleDy);
}

// Applies a change to the four grids or only to the active view's grid, depending on
// m_bApplyToAllGrids. The setters below share it, so that choice is made in one place.
template <typename TFunction> void C3dDisplaySystem::ForTargetGrids(TFunction fnApply)
{
    if (m_bApplyToAllGrids)
        for (EyeGrid* pGrid : m_apGrids)
            fnApply(*pGrid);
    else
        fnApply(*m_apGrids[m_nActiveView]);
}

void C3dDisplaySystem::SetGridShown(bool bShown)
{
    ForTargetGrids([&](EyeGrid& g) { g.SetEnableRendering(bShown); });
}

bool C3dDisplaySystem::IsActiveGridShown() const
{
    return m_apGrids[m_nActiveView]->IsRenderingEnabled();
}

void C3dDisplaySystem::SetGridStyle(int32_t nStyle)
{
    ForTargetGrids([&](EyeGrid& g) { g.SetGridType(nStyle); });
}

void C3dDisplaySystem::SetGridSpacing(int32_t nSpacing)
{
    ForTargetGrids([&](EyeGrid& g) { g.SetSpacing(nSpacing); });
}

// The grid takes the switch and the spacing together, so the spacing is read from the active grid
// first and passed back unchanged. When the change goes to all grids, they also take over that
// spacing: with 2 in the active grid and 5 elsewhere, all end up with 2. The rotation and scale
// setters work alike.
void C3dDisplaySystem::SetTranslationSnap(bool bOn)
{
    bool bOld = false;
    float fSpacing = 1.0f;
    m_apGrids[m_nActiveView]->GetTransSnap(bOld, fSpacing);
    ForTargetGrids([&](EyeGrid& g) { g.SetTransSnap(bOn, fSpacing); });
}

// The counterpart of SetTranslationSnap: here the on/off state is kept from the active grid and
// the spacing is new.
void C3dDisplaySystem::SetTranslationSnapSpacing(float fSpacing)
{
    bool bOn = false;
    float fOld = 1.0f;
    m_apGrids[m_nActiveView]->GetTransSnap(bOn, fOld);
    ForTargetGrids([&](EyeGrid& g) { g.SetTransSnap(bOn, fSpacing); });
}

void C3dDisplaySystem::SetRotationSnap(bool bOn)
{
    bool bOld = false;
    float fUnits = 5.0f;
    m_apGrids[m_nActiveView]->GetRotSnap(bOld, fUnits);
    ForTargetGrids([&](EyeGrid& g) { g.SetRotSnap(bOn, fUnits); });
}

void C3dDisplaySystem::SetRotationSnapUnits(float fUnits)
{
    bool bOn = false;
    float fOld = 5.0f;
    m_apGrids[m_nActiveView]->GetRotSnap(bOn, fOld);
    ForTargetGrids([&](EyeGrid& g) { g.SetRotSnap(bOn, fUnits); });
}

void C3dDisplaySystem::SetScaleSnap(bool bOn)
{
    bool bOld = false;
    float fUnits = 0.1f;
    m_apGrids[m_nActiveView]->GetScaleSnap(bOld, fUnits);
    ForTargetGrids([&](EyeGrid& g) { g.SetScaleSnap(bOn, fUnits); });
}

void C3dDisplaySystem::SetScaleSnapUnits(float fUnits)
{
    bool bOn = false;
    float fOld = 0.1f;
    m_apGrids[m_nActiveView]->GetScaleSnap(bOn, fOld);
    ForTargetGrids([&](EyeGrid& g) { g.SetScaleSnap(bOn, fUnits); });
}

// Unlike the setters above, the colour goes to all four grids whatever m_bApplyToAllGrids says.
void C3dDisplaySystem::SetGridColor(const std::array<float, 4>& afColor)
{
    for (EyeGrid* pGrid : m_apGrids)
        pGrid->SetGridColor(afColor);
}

// Rebuilds the list from the descendants of the root objects. The entries are plain pointers to
// cameras owned elsewhere, so the list is valid only until one of them is removed.
void C3dDisplaySystem::CollectSceneCameras()
{
    m_vSceneCameras.clear();
    for (EyeDisplayObject* pRoot : m_vRootObjects)
    {
        std::vector<EyeDisplayObject*> vObjects;
        pRoot->CollectDescendants(vObjects, false);
        for (EyeDisplayObject* pObject : vObjects)
            if (Eye3dCamera* pCamera = dynamic_cast<Eye3dCamera*>(pObject); pCamera != nullptr)
                m_vSceneCameras.push_back(pCamera);
    }
}

void C3dDisplaySystem::DeselectAll()
{
    for (EyeDisplayObject* pRoot : m_vRootObjects)
    {
        std::vector<EyeDisplayObject*> vObjects;
        pRoot->CollectDescendants(vObjects, false);
        for (EyeDisplayObject* pObject : vObjects)
            pObject->SetSelected(false);
    }
    // The model's generators and their nodes are not children of the model object.
    if (m_pTreeModel != nullptr)
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        {
            pGenerator->SetSelected(false);
            for (CNode* pNode : pGenerator->GetNodes())
                pNode->SetSelected(false);
        }
}

// Rebuilds the projection of each view whose state names this camera. Projection type 1 gets the
// XY plane projection and other types the perspective. Null matches the views that have no scene
// camera, and those get a perspective.
void C3dDisplaySystem::ResetViewsOfCamera(Eye3dCamera* pCamera)
{
    for (int v = 0; v < 4; ++v)
    {
        if (m_apViewStates[v]->m_pSceneCamera != pCamera)
            continue;
        // The new projection is complete before the old one is deleted, and it takes over the
        // view's grid and state.
        CProjection* pNew =
            pCamera != nullptr && pCamera->GetProjectionType() == 1
                ? static_cast<CProjection*>(new CXYPlane(m_apGrids[v], m_apViewStates[v]))
                : static_cast<CProjection*>(new CPerspective(m_apGrids[v], m_apViewStates[v]));
        delete m_apProjections[v];
        m_apProjections[v] = pNew;
    }
}

// Object list ---------------------------------------------------------------------------------------

void C3dDisplaySystem::AddObject(EyeDisplayObject* pObject)
{
    // Null is ignored, and so is an object already in the list; a second entry would be drawn
    // twice, and ForgetObject erases just one.
    if (pObject == nullptr ||
        std::find(m_vRootObjects.begin(), m_vRootObjects.end(), pObject) != m_vRootObjects.end())
        return;
    // While a document loads, objects keep the order in which they arrive. Otherwise an object may
    // ask to stand first, which also makes it draw first.
    if (IsLoadingDocument() || !pObject->WantsFrontOfChildList())
        m_vRootObjects.push_back(pObject);
    else
        m_vRootObjects.insert(m_vRootObjects.begin(), pObject);
    if (!pObject->Supports3DRendering() && !IsLoadingDocument() && !IsRestoringUndo() && m_pOwner != nullptr)
        m_pOwner->ReportWarning(
            "'%s' does not support 3D rendering but has been added to a scene graph renderer\n",
            pObject->GetName().c_str());
    // The camera is already in the list here, so it counts in the bounds it is framed on. A camera
    // that comes from a document is not framed, and so keeps its loaded position.
    if (Eye3dCamera* pCamera = dynamic_cast<Eye3dCamera*>(pObject);
        pCamera != nullptr && !IsLoadingDocument())
        pCamera->FrameBox(ComputeSceneBounds(), EyeVec3(1, -1, 0), EyeVec3(0.25f, 0.25f, 1), 1.0f);
    // The first object of a batch rebuilds the gizmo; the rest follow with the next frame.
    if (!m_bObjectsAdded)
        UpdateManipulators();
    // Also tells DrawFrame to give the projections new extents; DrawFrame clears the flag once the
    // frame is drawn.
    m_bObjectsAdded = true;
}

// Takes an object out of the scene without deleting it; that stays with the caller. If it is a
// camera, views that look through it get a new perspective, so that no projection is left with a
// pointer to it.
void C3dDisplaySystem::RemoveObject(EyeDisplayObject* pObject)
{
    // Neither the tools, the last pick nor the gizmo may keep the object.
    GetEditTools()->RemoveHandlesOf(pObject);
    // Must come before the zooming below, so that the bounds no longer count the object.
    ForgetObject(pObject);
    if (dynamic_cast<Eye3dCamera*>(pObject) == nullptr)
        return;
    for (int v = 0; v < 4; ++v)
    {
        if (m_apProjections[v]->GetCamera() != pObject)
            continue;
        // The setting lives in the projection and would be lost with it, so it is carried over to
        // the new one.
        const bool bBackground = m_apProjections[v]->m_bShowBackground;
        delete m_apProjections[v];
        m_apProjections[v] = new CPerspective(m_apGrids[v], m_apViewStates[v]);
        m_apProjections[v]->m_bShowBackground = bBackground;
        // A view that looked through the camera starts framed, except while an undo step restores
        // the scene (the restored views follow).
        if (!IsRestoringUndo())
        {
            // The zoom is aimed at view v by making it the active one for a moment. The old index
            // must be put back on the way out, or removing a camera would move the user to another
            // view.
            const int32_t nActive = m_nActiveView;
            m_nActiveView = v;
            if (m_nSelectedCount > 0)
                ZoomSelected(false);
            else
                ZoomAll(false);
            m_nActiveView = nActive;
        }
        m_apProjections[v]->SetExtents(ComputeSceneBounds());
    }
}

// Drops the pointers to an object from the last pick, the last click, the gizmo and the root list.
// It doesn't touch projections, which is why RemoveObject handles cameras itself. An object that
// isn't in the list is no error.
void C3dDisplaySystem::ForgetObject(EyeDisplayObject* pObject)
{
    // Nothing the last pick kept may point at an object that is going away.
    if (pObject != nullptr && (EyeDisplayObject::GetPickedObject() == pObject || m_pPickedObject == pObject))
    {
        EyeDisplayObject::ClearPickedObject();
        m_pPickedObject = nullptr;
    }
    if (pObject != nullptr && m_pClickedObject == static_cast<EyeSandboxIcon*>(pObject))
        m_pClickedObject = nullptr;
    // Nor the gizmo: its next press would measure a target that is no more.
    if (m_pTransformManipulator)
        m_pTransformManipulator->RemoveTarget(pObject);
    const auto it = std::find(m_vRootObjects.begin(), m_vRootObjects.end(), pObject);
    if (it != m_vRootObjects.end())
        m_vRootObjects.erase(it);
}

// Appends to the caller's vector and doesn't clear it, so lists can be joined.
void C3dDisplaySystem::GetObjects(std::vector<EyeDisplayObject*>& vObjects)
{
    vObjects.insert(vObjects.end(), m_vRootObjects.begin(), m_vRootObjects.end());
}

// Frame ---------------------------------------------------------------------------------------------

void C3dDisplaySystem::InitializeGraphics()
{
    // The texture is made once, and a repeated call keeps it. The objects further down are also
    // reused, though their files are loaded again.
    if (m_uiDefaultBackgroundTexture == 0)
    {
        // White with no opacity: the background program then shows the plain colour.
        const uint8_t aucTexels[4 * 4 * 4] = {255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255, 0,   255,
                                              255, 255, 0,   255, 255, 255, 0,   255, 255, 255, 0,   255, 255,
                                              255, 0,   255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255,
                                              0,   255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255, 0,
                                              255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255, 0};
        glGenTextures(1, &m_uiDefaultBackgroundTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiDefaultBackgroundTexture);
        // The texture has a single level. GL's default reduction filter expects mipmaps and would
        // treat it as incomplete, so a plain linear filter has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucTexels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // GLEW fills this variable when it is initialised, so that must have happened before.
    // SetupRenderState uses the result to decide whether it may ask for a separate specular
    // colour.
    m_bSeparateSpecular = GLEW_EXT_separate_specular_color != 0;
    const std::string strData =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) + "/../app_data/";
    // The label text renderer: bottom-centred, size 8.
    if (!m_pLabelText)
        m_pLabelText = std::make_unique<EyeTextureText>();
    m_pLabelText->SetAlignment(10);
    m_pLabelText->SetSize(8.0f);
    // The height ruler's figures ship in the data folder; a missing file is reported, and the ruler
    // then paints the same figure itself (BindFigure).
    if (!m_pManTexture)
        m_pManTexture = std::make_unique<EyeTexture>();
    if (!m_pSquirrelTexture)
        m_pSquirrelTexture = std::make_unique<EyeTexture>();
    m_pManTexture->Load(strData + "man.tga", true);
    m_pSquirrelTexture->Load(strData + "squirrel.tga", true);
    // The view labels draw with the program's bitmap font. The generation editor loads it at its
    // start; a window that comes first loads the same file (a second load only answers true).
    const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    QFile cFont(QString::fromStdString(strFolder + "/../app_data/verdana_large.fnt"));
    // A font file that can't be opened is passed over without a message.
    if (cFont.open(QIODevice::ReadOnly))
    {
        const QByteArray aBytes = cFont.readAll();
        EyeTextureText::InitFont(reinterpret_cast<const unsigned char*>(aBytes.constData()),
                                 int32_t(aBytes.size()));
    }
}

void C3dDisplaySystem::ReleaseGraphics()
{
    ReleaseViewportAids();
    if (m_uiDefaultStateList != 0)
        glDeleteLists(m_uiDefaultStateList, 1);
    // Zero makes SetupRenderState compile the list again when drawing resumes, perhaps in another
    // context.
    m_uiDefaultStateList = 0;
}

bool C3dDisplaySystem::Animate()
{
    bool bRedraw = false;
    // Animate is called on the left of the "or" on purpose. The other way round, the first view
    // that asks for a redraw would stop the remaining ones from advancing in that step.
    for (CProjection* pProjection : m_apProjections)
        bRedraw = pProjection->Animate() || bRedraw;
    return bRedraw;
}

void C3dDisplaySystem::DrawFrame()
{
    if (m_fnShowOverlay)
        m_bShowOverlay = m_fnShowOverlay();
    // The gizmo follows its targets from frame to frame, but not during a drag, when it is itself
    // what moves them.
    if (m_pTransformManipulator->HasTargets() && !m_pTransformManipulator->IsDragging())
        UpdateManipulators();
    glClearColor(m_afBackgroundColor[0], m_afBackgroundColor[1], m_afBackgroundColor[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // Counted anew by UpdateWorldMatrices in the loops below, so the reset has to come first.
    // RemoveObject reads the count to choose between its two zooms.
    m_nSelectedCount = 0;
    EyeMatrix4 cIdentity;
    cIdentity.SetIdentity();
    // World matrices come before the pick and the drawing, because DrawObject reads the stored
    // ones. The tree model itself is left out here, and the model's collision objects and cameras,
    // which the second loop handles, are not root objects.
    for (EyeDisplayObject* pObject : m_vRootObjects)
        if (dynamic_cast<CTreeModel*>(pObject) == nullptr)
            UpdateWorldMatrices(pObject, cIdentity);
    for (EyeDisplayObject* pObject : GetModelSceneObjects())
        UpdateWorldMatrices(pObject, cIdentity);
    ApplyClipPlanes();
    if (m_bObjectsAdded)
    {
        m_boxScene = ComputeSceneBounds();
        for (CProjection* pProjection : m_apProjections)
            pProjection->SetExtents(m_boxScene);
    }
    // Split layouts need some room, as their rectangles lose the border. At 11 pixels wide, a
    // splitter of 0.5 and a half width of 2, X is 5 and the views are 2 and 3 pixels wide. A
    // single view is drawn at any size.
    const bool bRoom = m_nWidth > 10 && m_nHeight > 10;
    if (m_nPickRequest != ePickNone)
    {
        // A pending pick is served in the active view before anything is drawn.
        const int32_t nRequest = m_nPickRequest;
        SViewRect r;
        int32_t nPlace = 0, nViews = 1;
        if (m_nLayout == LO_ONE)
        {
            SViewState* pState = m_apViewStates[m_nActiveView];
            m_nCurrentView = m_nActiveView;
            pState->m_nPlaceInLayout = 0;
            pState->m_nViewsInLayout = 1;
            SetupRenderState();
            SetViewportWithSafeFrame(0, 0, m_nWidth, m_nHeight, true);
            m_apProjections[m_nActiveView]->SetSize(uint32_t(m_nWidth), uint32_t(m_nHeight));
            pState->m_bShadowRender = false;
            m_apProjections[m_nActiveView]->ApplyProjection(false);
            PickPass();
        }
        else if (bRoom && GetViewRect(m_nActiveView, r, nPlace, nViews))
        {
            if (m_nLayout == LO_FOUR)
                PickInFourViews(r);
            else
            {
                SViewState* pState = m_apViewStates[m_nActiveView];
                m_nCurrentView = m_nActiveView;
                pState->m_nPlaceInLayout = nPlace;
                pState->m_nViewsInLayout = nViews;
                SetupRenderState();
                SetViewportWithSafeFrame(r.x, r.y, r.w, r.h, true);
                m_apProjections[m_nActiveView]->SetSize(uint32_t(r.w), uint32_t(r.h));
                pState->m_bShadowRender = false;
                m_apProjections[m_nActiveView]->ApplyProjection(false);
                PickPass();
            }
        }
        // Wipes what the pick pass left in the buffers before the visible drawing starts. The
        // views then switch the scissor test on for themselves.
        glClearColor(m_afBackgroundColor[0], m_afBackgroundColor[1], m_afBackgroundColor[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (nRequest == ePickSelect && m_nPickRequest == ePickNone && m_pTreeModel != nullptr)
            m_pTreeModel->SetRayCastTarget(m_pRayCastTargetNode);
        UpdateManipulators();
        UpdateToolHover();
    }
    glEnable(GL_SCISSOR_TEST);
    switch (m_nLayout)
    {
    case LO_ONE:
        DrawSingleView();
        break;
    case LO_FOUR:
        if (bRoom)
            DrawFourViews();
        break;
    case LO_TWO_HORIZONTAL:
        if (bRoom)
            DrawTwoViewsOverUnder();
        break;
    case LO_TWO_VERTICAL:
        if (bRoom)
            DrawTwoViewsSideBySide();
        break;
    default:
        break;
    }
    // Extents are computed once more from the scene as it stands after drawing. The flag is
    // cleared only here, so AddObject rebuilds the gizmo again for the first object of the next
    // batch.
    if (m_bObjectsAdded)
    {
        m_bObjectsAdded = false;
        m_boxScene = ComputeSceneBounds();
        for (CProjection* pProjection : m_apProjections)
            pProjection->SetExtents(m_boxScene);
    }
    // The pivot marker shows only in the frame that picked the pivot.
    m_bDrawPivotMarker = false;
}

// Draws one view from its background to its overlay, or nothing if the layout doesn't show it. The
// steps depend on each other: state and matrices must be ready before DrawViewScene, and the
// overlay comes last to lie on top.
void C3dDisplaySystem::DrawView(int32_t nView)
{
    SViewRect r;
    int32_t nPlace = 0, nViews = 1;
    if (!GetViewRect(nView, r, nPlace, nViews))
        return;
    SViewState* pState = m_apViewStates[nView];
    CProjection* pProjection = m_apProjections[nView];
    pState->m_nViewsInLayout = nViews;
    pState->m_nPlaceInLayout = nPlace;
    // Must precede the viewport call, which asks the current view's projection for its safe frame.
    m_nCurrentView = nView;
    SetViewportWithSafeFrame(r.x, r.y, r.w, r.h, true);
    pProjection->SetSize(uint32_t(r.w), uint32_t(r.h));
    pState->m_bShadowRender = false;
    SetupRenderState();
    pProjection->ApplyProjection(false);
    // The view's background (colour or image) first.
    LoadEnvironmentMap(pProjection);
    // Set again so that the scene starts from the view's own viewport and matrices, whatever the
    // background step left behind. This also turns the scissor test back on, which the default
    // state list run by SetupRenderState switches off.
    SetViewportWithSafeFrame(r.x, r.y, r.w, r.h, true);
    pProjection->ApplyProjection(false);
    DrawViewScene();
    m_apGrids[nView]->DrawAxes();
    // From here the whole rectangle is used, including the bars around a safe frame, so the offset
    // of the frame is taken back.
    CProjection::SetViewOrigin(0, 0);
    glViewport(r.x, r.y, r.w, r.h);
    glScissor(r.x, r.y, r.w, r.h);
    glEnable(GL_SCISSOR_TEST);
    // In split layouts the object overlays wait until the borders are drawn and are then painted
    // once for the window.
    if (m_nLayout == LO_ONE)
        DrawObjectOverlays();
    pProjection->DrawOverlay(nView == m_nActiveView, m_bShowOverlay && m_nLabelMode != 2);
}

void C3dDisplaySystem::DrawSingleView()
{
    DrawView(m_nActiveView);
}

void C3dDisplaySystem::DrawFourViews()
{
    // View 3 comes last and stays the current view, so its state is the one DrawObjectOverlays
    // passes on.
    for (int32_t nView : {2, 0, 1, 3})
        DrawView(nView);
    BeginWindowOverlay();
    DrawFourViewBorders();
    DrawObjectOverlays();
}

namespace
{
// Fills a rectangle in window pixels; it relies on the projection that BeginWindowOverlay sets up.
void Band(const float* pafColor, float x0, float y0, float x1, float y1)
{
    glColor4fv(pafColor);
    glRectf(x0, y0, x1, y1);
}

// Draws a grey line of brightness r through two points, or three when x2 isn't negative. The third
// point lets one call trace a corner.
void Line(float r, float x0, float y0, float x1, float y1, float x2 = -1.0f, float y2 = -1.0f)
{
    glColor4f(r, r, r, 1.0f);
    glBegin(GL_LINE_STRIP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    if (x2 >= 0.0f)
        glVertex2f(x2, y2);
    glEnd();
}

// Sets plain, unlit, untextured drawing for the borders and restores the former state when it goes
// out of scope. Clip planes are switched off as well, since they would cut the borders like the
// scene.
struct SBorderState
{
    SBorderState()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        for (int i = 0; i < 6; ++i)
            glDisable(GL_CLIP_PLANE0 + i);
        glDisable(GL_LIGHTING);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glLineWidth(1.0f);
    }
    ~SBorderState() { glPopAttrib(); }
};
} // namespace

void C3dDisplaySystem::DrawTwoViewsOverUnder()
{
    DrawView(2);
    DrawView(3);
    BeginWindowOverlay();
    {
        SBorderState sState;
        const float W = float(m_nWidth), Y = float(int32_t(float(m_nHeight) * m_fSplitterY)),
                    b = m_uiBorderHalfWidth;
        // With a height of 600, a splitter of 0.5 and a half width of 2, the band runs from 298 to
        // 302. The lower view ends at 297 and the upper one starts at 303. The white line on the
        // top edge and the black one below make it look raised.
        Band(m_afBorderColor, 0, Y - b, W, Y + b);
        Line(1.0f, 0, Y + b, W, Y + b);
        Line(0.0f, 0, Y - b, W, Y - b);
    }
    DrawObjectOverlays();
}

void C3dDisplaySystem::DrawTwoViewsSideBySide()
{
    DrawView(2);
    DrawView(0);
    BeginWindowOverlay();
    {
        SBorderState sState;
        const float H = float(m_nHeight), X = float(int32_t(float(m_nWidth) * m_fSplitterX)),
                    b = m_uiBorderHalfWidth;
        Band(m_afBorderColor, X - b, 0, X + b, H);
        Line(1.0f, X - b, 0, X - b, H);
        Line(0.0f, X + b, 0, X + b, H);
    }
    DrawObjectOverlays();
}

void C3dDisplaySystem::DrawFourViewBorders()
{
    SBorderState sState;
    const float W = float(m_nWidth), H = float(m_nHeight);
    const float X = float(int32_t(W * m_fSplitterX)), Y = float(int32_t(H * m_fSplitterY)),
                b = m_uiBorderHalfWidth;
    Band(m_afBorderColor, 0, Y - b, W, Y + b);
    Band(m_afBorderColor, X - b, 0, X + b, H);
    // The lines stop at the crossing instead of running through it, so each view is framed by its
    // own edges. White marks the top and left edges of the bands, black the bottom and right ones.
    Line(1.0f, 0, Y + b, X - b, Y + b, X - b, H);
    Line(1.0f, X + b, Y + b, W, Y + b);
    Line(1.0f, X - b, Y - b, X - b, 0);
    Line(0.0f, X + b, 0, X + b, Y - b, W, Y - b);
    Line(0.0f, 0, Y - b, X - b, Y - b);
    Line(0.0f, X + b, Y + b, X + b, H);
}

// Sets viewport and scissor to the rectangle, or to the largest centred area with the safe frame's
// aspect. An aspect of 0 or less means no frame. The frame's offset goes to SetViewOrigin,
// relative to the rectangle, and is reset to 0 when there is none.
void C3dDisplaySystem::SetViewportWithSafeFrame(int32_t x, int32_t y, int32_t w, int32_t h, bool bWithFrame)
{
    const float a = bWithFrame ? m_apProjections[m_nCurrentView]->GetSafeFrameAspect() : -1.0f;
    if (a > 0.0f)
    {
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        // The whole rectangle is first filled with a darker background; what the inner area
        // doesn't cover remains visible as bars.
        glColor4f(m_afBackgroundColor[0] * 0.85f, m_afBackgroundColor[1] * 0.85f,
                  m_afBackgroundColor[2] * 0.85f, 1.0f);
        FillViewport();
        int32_t ix = x, iy = y, iw = w, ih = h;
        if (a > float(w) / float(h))
        {
            // The frame is wider than the view, so the bars lie above and below. For 400 by 300
            // and an aspect of 2, the height is 200 and the offset 50.
            const int32_t l = int32_t(float(w) / a), d = (h - l) / 2;
            CProjection::SetViewOrigin(0, d);
            iy = y + d;
            ih = l;
        }
        else
        {
            // The frame is narrower, so the bars lie left and right. For 400 by 300 and an aspect
            // of 1, the width is 300 and the offset 50.
            const int32_t m = int32_t(float(h) * a), o = (w - m) / 2;
            CProjection::SetViewOrigin(o, 0);
            ix = x + o;
            iw = m;
        }
        glViewport(ix, iy, iw, ih);
        glScissor(ix, iy, iw, ih);
        glColor4fv(m_afBackgroundColor);
        FillViewport();
        glEnable(GL_SCISSOR_TEST);
        return;
    }
    CProjection::SetViewOrigin(0, 0);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
}

// Fills the current viewport with the current colour, which the caller sets first. Matrices and
// changed state are restored, and the matrix mode is left at model-view.
void C3dDisplaySystem::FillViewport()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    // Without this the quad would enter the depth buffer and hide scene parts behind it. The
    // pushed depth attributes bring the mask back.
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glEnd();
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Switches to drawing in pixels over the whole window, with the origin at the bottom left. The
// matrices are overwritten, not pushed, and the depth test stays off, so this belongs after the
// last view; DrawFrame turns the test on again.
void C3dDisplaySystem::BeginWindowOverlay()
{
    glDisable(GL_DEPTH_TEST);
    CProjection::SetViewOrigin(0, 0);
    glViewport(0, 0, m_nWidth, m_nHeight);
    glScissor(0, 0, m_nWidth, m_nHeight);
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, double(m_nWidth), 0.0, double(m_nHeight));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void C3dDisplaySystem::DrawViewScene()
{
    SViewState* pState = m_apViewStates[m_nCurrentView];
    pState->m_bActive = m_nCurrentView == m_nActiveView;
    // Fetched for each drawing, because the projection, and with it the camera, may have been
    // replaced since the last frame.
    pState->m_pCamera = m_apProjections[m_nCurrentView]->GetCamera();
    pState->m_bShadowRender = false;
    pState->m_bStrokeInProgress = m_bStrokeInProgress;
    // The view's transforms for the programs: projection x model-view, and the model-view.
    g_cConstantBuffer.SetMatrix(
        0, NavigationMultiply(EyeMatrix4(pState->m_afProjectionMatrix), EyeMatrix4(pState->m_afViewMatrix))
               .Data());
    g_cConstantBuffer.SetMatrix(32, pState->m_afViewMatrix);
    DrawScene();
}

void C3dDisplaySystem::DrawScene()
{
    SViewState* s = m_apViewStates[m_nCurrentView];
    float* c = g_cConstantBuffer.m_afValues;
    const float fFar = s->m_fFarPlane;
    // Fog distances derive from the far plane less 1. With a far plane of 101 and a start of 0.5,
    // fog begins at 50 and the factor is 1 / (100 - 50) = 0.02. A start of 1 would divide by zero,
    // so from there on the factor is 0.
    c[446] = m_fFogStart * (fFar - 1.0f);
    c[447] = m_fFogStart < 1.0f ? 1.0f / (fFar - 1.0f - m_fFogStart * (fFar - 1.0f)) : 0.0f;
    c[448] = m_fFogExponent;
    c[449] = 0.0f;
    if (m_bPrintSceneGraph && m_nCurrentView == m_nActiveView)
        EyePrintf(g_pSysApp, "----Scene graph begin----\n");
    if (m_pTransformManipulator->HasTargets() && !m_pTransformManipulator->IsDragging())
        UpdateManipulators();
    // Discards errors left by earlier calls, so that a later query reports only what happened
    // after this point.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    const std::vector<EyeDisplayObject*> vSceneObjects = GetModelSceneObjects();
    // Objects are visited twice, with the ground and the lighting hook between the passes. The
    // pass number reaches them through the view state, and their Draw decides what to do in each.
    // Root objects go before the model's own ones both times.
    for (EyeDisplayObject* pObject : m_vRootObjects)
        DrawObject(pObject, s, true, 0);
    for (EyeDisplayObject* pObject : vSceneObjects)
        DrawObject(pObject, s, true, 0);
    if (!m_bShadowDraw)
        DrawGround(s);
    if (m_fnLightingHook)
        m_fnLightingHook();
    for (EyeDisplayObject* pObject : m_vRootObjects)
        DrawObject(pObject, s, true, 1);
    for (EyeDisplayObject* pObject : vSceneObjects)
        DrawObject(pObject, s, true, 1);
    if (!m_bShadowDraw)
    {
        DrawHeightIndicator();
        if (m_nCurrentView == m_nActiveView && m_bDrawPivotMarker)
            DrawPivotMarker();
    }
    // The helpers that follow must not inherit a shader from the last object.
    glUseProgram(0);
    if (s->m_pCamera != nullptr)
        s->m_pCamera->DrawInView(s, m_nCurrentView);
    m_apProjections[m_nCurrentView]->DrawGrid();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    g_sDebugGeometry.DrawLines(2.0f, true);
    // A beauty render ends here and shows no tools, gizmo or annotations.
    if (g_pSysApp != nullptr && g_pSysApp->IsBeautyRender())
        return;
    const bool bActive = m_nCurrentView == m_nActiveView;
    CEditTools* pTools = GetEditTools();
    pTools->Draw(s, bActive);
    // While a bend or paint tool is active, the gizmo is left out.
    if (!pTools->IsBendOrPaintToolActive())
        m_pTransformManipulator->Draw(s, bActive);
    DrawAnnotationSegments();
}

// Draws an object and then its children for one pass. Without helpers, a light, fan or axis
// returns at once, and so its children are skipped too.
void C3dDisplaySystem::DrawObject(EyeDisplayObject* pObject, SViewState* pState, bool bHelpers, int32_t nPass)
{
    const bool bLight = dynamic_cast<EyeLight*>(pObject) != nullptr;
    const bool bFan = dynamic_cast<CFan*>(pObject) != nullptr;
    const bool bAxis = dynamic_cast<CAxis*>(pObject) != nullptr;
    if (!bHelpers && (bLight || bFan || bAxis))
        return;
    if (!pObject->IsHiddenOrIsolated())
    {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Despite its name this matrix holds the world transform, as stored by
        // UpdateWorldMatrices. It is therefore multiplied onto the view matrix alone, and popped
        // before the children are drawn, or parent transforms would count twice.
        const EyeMatrix4 cWorld = pObject->GetLocalMatrix();
        glMultMatrixf(cWorld.Data());
        const int nFanVisibility = g_pSysApp != nullptr ? g_pSysApp->GetFanVisibility() : 0;
        // A fan is shown with visibility 0, shown with 1 only while the model's fan wind is
        // active, and left out with other values.
        const bool bFanShown = !bFan || nFanVisibility == 0 ||
                               (nFanVisibility == 1 && m_pTreeModel != nullptr && m_pTreeModel->IsFanWindActive());
        if ((m_bShowLights || !bLight) && bFanShown && (m_bShowAxisObjects || !bAxis))
        {
            pState->m_nObjectPass = nPass;
            pObject->Draw(pState, false);
        }
        if (!m_bShadowDraw && pObject->IsSelected())
        {
            // Loaded afresh from the view and world matrices, so the box doesn't depend on what
            // Draw did to the matrix.
            glLoadMatrixf(NavigationMultiply(EyeMatrix4(pState->m_afViewMatrix), cWorld).Data());
            pObject->DrawBoundingBox(pState, false);
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // Hiding an object doesn't hide its children; they are skipped only if it is inactive as well,
    // or if it refuses traversal.
    if (!pObject->SkipsChildTraversal() && !(pObject->IsHiddenOrIsolated() && pObject->IsInactive()))
        for (EyeDisplayObject* pChild : pObject->GetChildren())
            DrawObject(pChild, pState, bHelpers, nPass);
    if (!m_bShadowDraw)
        pObject->AfterDraw();
}

// Stores each object's world matrix as parent times local, going down the tree: a parent moved by
// 10 along x and a child by 5 put the child at 15. It also adds to m_nSelectedCount, which the
// caller must reset, and hidden objects count as well.
void C3dDisplaySystem::UpdateWorldMatrices(EyeDisplayObject* pObject, const EyeMatrix4& cParent)
{
    if (pObject->IsSelected())
        ++m_nSelectedCount;
    EyeMatrix4 cLocal;
    // An object that leaves the matrix untouched then simply takes its parent's place.
    cLocal.SetIdentity();
    pObject->GetMatrix(cLocal);
    const EyeMatrix4 cWorld = NavigationMultiply(cParent, cLocal);
    pObject->SetLocalMatrix(cWorld);
    if (!pObject->SkipsChildTraversal())
        for (EyeDisplayObject* pChild : pObject->GetChildren())
            UpdateWorldMatrices(pChild, cWorld);
}

// Collects the display objects behind the model's collision objects and scene cameras. These
// aren't in the root list, so callers that need the full scene must walk both. Entries without a
// display object are left out, and without a model the list is empty.
std::vector<EyeDisplayObject*> C3dDisplaySystem::GetModelSceneObjects() const
{
    std::vector<EyeDisplayObject*> vObjects;
    if (m_pTreeModel == nullptr)
        return vObjects;
    for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
        if (EyeDisplayObject* p = GetCollisionObjectObject(pObject))
            vObjects.push_back(p);
    for (CSceneCamera* pCamera : m_pTreeModel->m_vSceneCameras)
        if (EyeDisplayObject* p = GetSceneCameraObject(pCamera))
            vObjects.push_back(p);
    return vObjects;
}

// Draws the scene as a scene camera sees it, using a view state of its own so the user's view
// keeps its settings. Null or an empty size does nothing.
void C3dDisplaySystem::DrawThroughSceneCamera(CSceneCamera* pCamera, int32_t nWidth, int32_t nHeight)
{
    if (pCamera == nullptr || nWidth <= 0 || nHeight <= 0)
        return;
    if (!m_pPreviewState)
        m_pPreviewState = std::make_unique<SViewState>();
    const int nKind = pCamera->IsOrthographic() ? 1 : 0;
    // One projection for each kind is made on first use and kept. Only this type is stored here,
    // which makes the cast below valid, and both kinds share the one preview state.
    if (!m_pPreviewProjections[nKind])
    {
        m_pPreviewProjections[nKind] =
            std::make_unique<CSceneCameraProjection>(m_apGrids[m_nCurrentView], m_pPreviewState.get());
        m_pPreviewState->m_bOrthographic = nKind == 1;
    }
    CSceneCameraProjection* pProjection =
        static_cast<CSceneCameraProjection*>(m_pPreviewProjections[nKind].get());
    pProjection->SetSceneCamera(pCamera);
    SViewState* pState = m_pPreviewState.get();
    // The preview draws with its own view state in place of the current view's.
    SViewState* pViewState = m_apViewStates[m_nCurrentView];
    *pState = *pViewState;
    if (nKind == 0)
    {
        pState->m_fFieldOfView = pCamera->ReadReal("Settings:FOV", 45.0f);
        pState->m_fNearPlane = pCamera->ReadReal("Settings:Near", 0.01f);
        pState->m_fFarPlane = pCamera->ReadReal("Settings:Far", 100.0f);
    }
    pState->m_bOrthographic = nKind == 1;
    pState->m_pSceneCamera = pCamera;
    pState->m_pCamera = nullptr;
    pState->m_bActive = false;
    pState->m_bShadowRender = false;
    // DrawScene finds its state through this array, so the preview state takes the slot while it
    // runs. It must be put back at the end; a return in between would leave the view drawing with
    // the preview's state.
    m_apViewStates[m_nCurrentView] = pState;
    pProjection->SetSize(uint32_t(nWidth), uint32_t(nHeight));
    SetupRenderState();
    pProjection->ApplyProjection(false);
    g_cConstantBuffer.SetMatrix(
        0, NavigationMultiply(EyeMatrix4(pState->m_afProjectionMatrix), EyeMatrix4(pState->m_afViewMatrix))
               .Data());
    g_cConstantBuffer.SetMatrix(32, pState->m_afViewMatrix);
    DrawScene();
    m_apViewStates[m_nCurrentView] = pViewState;
}

void C3dDisplaySystem::DrawObjectOverlays()
{
    for (EyeDisplayObject* pObject : m_vRootObjects)
        pObject->DrawOverlay(m_apViewStates[m_nCurrentView]);
    for (EyeDisplayObject* pObject : GetModelSceneObjects())
        pObject->DrawOverlay(m_apViewStates[m_nCurrentView]);
}

// The two passes of DrawScene for another view state, without lights, fans, axes, grid, tools or
// gizmo. It sets no viewport or matrices, so the caller has to do that first.
void C3dDisplaySystem::DrawObjectsForView(SViewState* pState)
{
    const std::vector<EyeDisplayObject*> vSceneObjects = GetModelSceneObjects();
    for (EyeDisplayObject* pObject : m_vRootObjects)
        DrawObject(pObject, pState, false, 0);
    for (EyeDisplayObject* pObject : vSceneObjects)
        DrawObject(pObject, pState, false, 0);
    if (!m_bShadowDraw)
        DrawGround(pState);
    if (m_fnLightingHook)
        m_fnLightingHook();
    for (EyeDisplayObject* pObject : m_vRootObjects)
        DrawObject(pObject, pState, false, 1);
    for (EyeDisplayObject* pObject : vSceneObjects)
        DrawObject(pObject, pState, false, 1);
}

// Draws the root objects into an n by n viewport through view 2, in the first pass only and
// without helpers. The model's collision objects and cameras are not included.
void C3dDisplaySystem::DrawShadowCasters(int32_t n, const float*)
{
    // Keeps selection boxes and AfterDraw out of this pass. It must be lowered again at the end,
    // or normal frames would lose them along with the ground.
    m_bShadowDraw = true;
    m_nSelectedCount = 0;
    EyeMatrix4 cIdentity;
    cIdentity.SetIdentity();
    for (EyeDisplayObject* pObject : m_vRootObjects)
        UpdateWorldMatrices(pObject, cIdentity);
    m_nCurrentView = 2;
    SViewState* pState = m_apViewStates[2];
    pState->m_nPlaceInLayout = 0;
    pState->m_nViewsInLayout = 1;
    // Stays set in view 2's state after this method; DrawView clears it before the next normal
    // drawing.
    pState->m_bShadowRender = true;
    CProjection::SetViewOrigin(0, 0);
    glViewport(0, 0, n, n);
    glScissor(0, 0, n, n);
    glEnable(GL_SCISSOR_TEST);
    m_apProjections[2]->SetSize(uint32_t(n), uint32_t(n));
    m_apProjections[2]->ApplyProjection(false);
    for (EyeDisplayObject* pObject : m_vRootObjects)
        DrawObject(pObject, pState, false, 0);
    m_bShadowDraw = false;
}

// Brings GL to the state the view options ask for. In mode 1 only the lights and clip planes are
// switched off and, if wanted, stencil marking is set. It may reset the model-view matrix, so
// ApplyProjection has to come afterwards.
void C3dDisplaySystem::SetupRenderState()
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
    auto Enable = [](GLenum e, bool bOn) { bOn ? glEnable(e) : glDisable(e); };
    if (m_nRenderStateMode != 1)
    {
        Enable(GL_LIGHTING, m_bLighting);
        glPolygonMode(GL_FRONT_AND_BACK, m_bWireframe ? GL_LINE : GL_FILL);
        Enable(GL_BLEND, m_bBlending);
        Enable(GL_CULL_FACE, m_bBackfaceCulling);
        Enable(GL_LINE_SMOOTH, m_bLineSmooth);
        // GL rejects a width of 0 or less and would keep the previous one, hence the lower limit;
        // the point size is treated alike.
        glLineWidth(std::max(m_fLineWidth, 1.0f));
        Enable(GL_POINT_SMOOTH, m_bPointSmooth);
        glPointSize(std::max(m_fPointSize, 1.0f));
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, m_bTwoSidedLighting ? GL_TRUE : GL_FALSE);
        Enable(GL_ALPHA_TEST, m_bAlphaTest);
        glAlphaFunc(GL_GREATER, 0.1f);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, m_afGlobalAmbient);
        if (!m_bShadowDraw)
        {
            // GL transforms a light's position by the current model-view matrix. With the identity
            // the values below are in eye space, and the final 0 makes them a direction, towards
            // the viewer.
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            if (m_bHeadlight)
            {
                const float afPosition[4] = {0, 0, 1, 0};
                const float afDirection[3] = {0, 0, -1};
                glEnable(GL_LIGHT0);
                glLightfv(GL_LIGHT0, GL_AMBIENT, m_afHeadlightAmbient);
                glLightfv(GL_LIGHT0, GL_DIFFUSE, m_afHeadlightDiffuse);
                glLightfv(GL_LIGHT0, GL_SPECULAR, m_afHeadlightSpecular);
                glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f);
                glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
                glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
                glLightfv(GL_LIGHT0, GL_POSITION, afPosition);
                glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, afDirection);
            }
        }
        if (m_uiDefaultStateList == 0)
            BuildDefaultStateList();
        // The list also switches the scissor and stencil tests off, so whatever needs them must
        // enable them after this call.
        glCallList(m_uiDefaultStateList);
        if (m_bSeparateSpecular)
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        Enable(GL_TEXTURE_2D, m_bTextureMapping);
        if (m_nRenderStateMode == 2)
            glCallList(m_uiDefaultStateList);
    }
    if (m_bStencilMarking)
    {
        // Placed after the list, which disables this test. Each fragment writes 1, even one that
        // fails the depth test, so the mark covers hidden parts too.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    }
}

// Records the fixed part of the state once, for replay by SetupRenderState. GL_COMPILE only
// records, so nothing here takes effect until the list is called.
void C3dDisplaySystem::BuildDefaultStateList()
{
    m_uiDefaultStateList = glGenLists(1);
    glNewList(m_uiDefaultStateList, GL_COMPILE);
    // Colours blend by source alpha, while alpha values add up: 0.25 over 0.5 leaves 0.75 in the
    // buffer.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDepthMask(GL_TRUE);
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_COLOR_MATERIAL);
    const float afFog[4] = {0, 0, 0, 0};
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // GL copies the four values while recording, so the local array may go out of scope before the
    // list is called.
    glFogfv(GL_FOG_COLOR, afFog);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glEndList();
}
