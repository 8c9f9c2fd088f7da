// The tree window's scripted commands, property descriptions and tabs, its size for image output,
// the placement point of new scene objects, the view and scene-camera commands, and the dialog of the
// collision-object generation.

#include "assets/FbxSceneLoader.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeImage.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dCamera.h"
#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"
#include "render/CollisionObjectDialog.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/Projection.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "scene/SceneCamera.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QFocusEvent>
#include <QIcon>

#include <map>

namespace
{
// The keys are full property names, groups and name joined by colons, and they must match
// EyeProperty::GetName() letter for letter. A property renamed without its key loses its text
// here, and GetPropertyDescription then falls back to the document's answer.
const std::map<std::string, std::string>& PropertyDescriptions()
{
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays good and an iterator from one call can be compared with end() from the next, as
    // GetPropertyDescription does.
    static const std::map<std::string, std::string> s_mapDescriptions = {
        {"General Rendering:3D icons", "Determines when 3D icons are rendered"},
        {"General Rendering:3D icon scale", "Scales the size of all 3D icons"},
        {"General Rendering:Frustum culling", "Enables optimizations based on visibility"},
        {"General Rendering:Level of detail",
         "Enables Level-of-Detail optimizations for those objects that use it"},
        {"General Rendering:Initialize", "Controls which render states are reset per frame"},
        {"General Rendering:Render States:Lighting", "Enables lighting"},
        {"General Rendering:Render States:Wireframe", "Enables wireframe (lines only) rendering"},
        {"General Rendering:Render States:Texture mapping", "Enables texture mapping"},
        {"General Rendering:Render States:Blending", "Enables blending (a must for transparency)"},
        {"General Rendering:Render States:Backface culling",
         "Enables rendering optimizations based on polygon visibility"},
        {"General Rendering:Render States:Line width", "Controls the width of lines"},
        {"General Rendering:Render States:Line smooth", "Enables anti-aliasing for lines"},
        {"General Rendering:Render States:Point size", "Controls the size of points"},
        {"General Rendering:Render States:Point smooth", "Enables anti-aliasing for points"},
        {"General Rendering:Render States:Alpha test", "Enables alpha testing"},
        {"General Rendering:Alpha test value", "Sets the value used for the alpha test"},
        {"Manipulator:Mode", "Sets the type of mouse-controlled manipulation currently in use"},
        {"Manipulator:Coordinate system",
         "Sets the coordinate system used for mouse-controlled manipulation"},
        {"Manipulator:Show text", "Enables text displaying transformation information on the manipulator"},
        {"Manipulator:Smooth lines", "Enables anti-aliasing of manipulator lines"},
        {"Manipulator:Size scale", "Controls the size of the manipulator"},
        {"Frustum:Automatic clipping planes", "Determines how near and far clipping planes are computed"},
        {"Frustum:Update automatic planes now",
         "Resets the automatic near and far clipping planes based on current scene extents"},
        {"Frustum:Manual near clipping plane", "User controlled near clipping plane value"},
        {"Frustum:Manual far clipping plane", "User controlled far clipping plane value"},
        {"Frustum:Near clipping plane scale", "Multiplier used on the automatically computed near clipping "
                                              "plane (should stay near 1.0 for most scenes)"},
        {"Frustum:Far clipping plane scale", "Multiplier used on the automatically computed far clipping "
                                             "plane (should stay near 1.0 for most scenes)"},
        {"Viewport:Layout", "Determines the number of viewports visible"},
        {"Viewport:Background:Color", "Sets the background color"},
        {"Viewport:Grid lines color", "Sets the grid color"},
        {"Viewport:Label color", "Sets the color of the viewport labels"},
        {"Viewport:Show labels", "Controls when viewports are labelled"},
        {"Viewport:Show grid", "Enables the rendering of grid lines"},
        {"Viewport:Grid:Line style", "Sets the style used for the grid"},
        {"Viewport:Grid:Translation snap enabled", "Enables translation snapping"},
        {"Viewport:Grid:Translation snap spacing", "Smallest unit of movement when snapping is enabled"},
        {"Viewport:Grid spacing", "Number of snap units between each grid line"},
        {"Viewport:Grid:Rotation snap enabled", "Enables rotation snapping"},
        {"Viewport:Grid:Rotation snap units", "Smallest degrees of rotation when snap is enabled"},
        {"Viewport:Grid:Scale snap enabled", "Enables scale snapping"},
        {"Viewport:Grid:Scale snap units", "Smallest amount of scaling when snap is enabled"},
        {"Viewport:Grid:Apply changes to all projections",
         "When enabled, changes go to all viewports -- not just the active one"},
        {"Hover:Object", "The object under the pointer"},
        {"Hover:X", "The X coordinate of the pointer relative to the window (measured in pixels)"},
        {"Hover:Y", "The Y coordinate of the pointer relative to the window (measured in pixels)"},
        {"Hover:X percent",
         "The X coordinate of the pointer relative to the window (a percentage in the range [0.0, 1.0])"},
        {"Hover:Y percent",
         "The Y coordinate of the pointer relative to the window (a percentage in the range [0.0, 1.0])"},
        {"Miscellaneous:Print scene graph", "Prints the scene graph to the console each frame"},
        {"Miscellaneous:Zoom selected bias",
         "Scales how far away cameras are placed from target objects during zoom operations"},
        {"Miscellaneous:Check for OpenGL errors on each object",
         "Enables OpenGL error checking per object (incurring a performance penalty)"},
    };
    return s_mapDescriptions;
}

// The data word of the action that sent the running slot, or null when the sender is no action.
QAction* SenderAction(QObject* pSender)
{
    // sender() is null when a slot is called directly and not through a signal, and qobject_cast
    // passes that null on. Slots therefore test the result before they read data() from it.
    return qobject_cast<QAction*>(pSender);
}

// Most commands below change the display system directly and then end with this call. Without an
// application object the change stands and the redraw request is dropped.
void RedrawCommandViews()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
} // namespace

// Commands -----------------------------------------------------------------------------------------------

const std::vector<std::string>& CTreeWindow::GetCommandNames()
{
    // The text in parentheses describes the argument for the reader of the list. ExecuteCommand
    // compares with the bare name, so "SetCameraByPointer (unsigned int)" is run as
    // "SetCameraByPointer".
    static const std::vector<std::string> s_vCommands = {"SetCameraByName (string)",
                                                         "SetCameraByPointer (unsigned int)",
                                                         "Perspective",
                                                         "XY plane",
                                                         "XZ plane",
                                                         "YZ plane",
                                                         "Zoom all",
                                                         "Zoom selected"};
    return s_vCommands;
}

bool CTreeWindow::ExecuteCommand(const std::string& strName, const std::vector<int32_t>& vArguments)
{
    // The branches compare whole, case-sensitive names. A new command needs both a branch here and
    // an entry in GetCommandNames, since nothing ties the two lists together.
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    bool bResult = false;
    if (strName == "SetCameraByName")
    {
        // The argument is the index of a scene camera of the model (a script passes its number); a
        // camera that does not exist is a failure.
        if (vArguments.size() != 1)
            ReportError("SetCameraByName expects one argument (%d were passed in).\n",
                        static_cast<int>(vArguments.size()));
        else if (m_cTreeModel.GetSceneCamera(vArguments[0]) == nullptr)
            ReportError("SetCameraByName: no scene camera %d.\n", vArguments[0]);
        else
        {
            // GetSceneCamera has already found a camera under this number, so a negative or too
            // large index that the model does not know ends in the error branch and does not reach
            // the cast to unsigned.
            rSystem.SetCameraByPointer(static_cast<uint32_t>(vArguments[0]));
            bResult = true;
        }
    }
    else if (strName == "SetCameraByPointer")
    {
        if (vArguments.size() != 1)
            ReportError("SetCameraByPointer expects one argument (%d were passed in).\n",
                        static_cast<int>(vArguments.size()));
        else
        {
            rSystem.SetCameraByPointer(static_cast<uint32_t>(vArguments[0]));
            bResult = true;
        }
    }
    else if (strName == "Perspective")
        rSystem.SetProjectionType(eProjectionPerspective, nullptr, nullptr);
    else if (strName == "XY plane")
        rSystem.SetProjectionType(eProjectionXYPlane, nullptr, nullptr);
    else if (strName == "XZ plane")
        rSystem.SetProjectionType(eProjectionXZPlane, nullptr, nullptr);
    else if (strName == "YZ plane")
        rSystem.SetProjectionType(eProjectionYZPlane, nullptr, nullptr);
    else if (strName == "Zoom all")
        rSystem.ZoomAll(true);
    else if (strName == "Zoom selected")
        rSystem.ZoomSelected(false);
    else
        ReportError("Command not recognized ('%s').\n", strName.c_str());
    // The request is made after whichever branch ran, a reported error included, so a new branch
    // need not ask for its own redraw.
    RedrawCommandViews();
    return bResult;
}

// The window's own table is asked first, so an entry there wins over the document's text for the
// same property. A null property or a name without an entry goes on to the document class.
std::string CTreeWindow::GetPropertyDescription(EyeProperty* pProperty)
{
    if (pProperty != nullptr)
    {
        const auto it = PropertyDescriptions().find(pProperty->GetName());
        if (it != PropertyDescriptions().end())
            return it->second;
    }
    return CTreeDocument::GetPropertyDescription(pProperty);
}

std::string CTreeWindow::GetFileFilter(EyeProperty* pProperty)
{
    // The background image is the one property here that gets a filter. Other names, and a null
    // property, get an empty string.
    if (pProperty != nullptr && pProperty->GetName() == "Viewport:Background:Image")
        return EyeImage::GetFileFilter();
    return std::string();
}

void CTreeWindow::GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>*)
{
    // The caller's vector is emptied first, so tabs that were already in it are lost. The second
    // text of a tab holds beginnings of property names separated by bars, such as "Frustum:" for
    // "Frustum:Manual near clipping plane". The property list passed in is not looked at, so the
    // tabs are the same for any selection of properties.
    vTabs.clear();
    vTabs.push_back({"Rendering", "General Rendering:|Shadow Mapping:|Frustum:|Misc", "", ""});
    vTabs.push_back({"Viewport", "Viewport:|Screenshot", "", ""});
    vTabs.push_back({"Interaction", "Manipulator:|Hand Draw", "", ""});
}

// The document supplies the size, and the safe frame then replaces the height alone, so that width
// to height equals the ratio of the two safe frame properties. With a width of 1000 and a safe
// frame of 200 by 100 the ratio is 2 and the height becomes 500.
void CTreeWindow::GetSize(int32_t* pWidth, int32_t* pHeight, bool bApplySafeFrame)
{
    CTreeDocument::GetSize(pWidth, pHeight, bApplySafeFrame);
    // Both pointers are needed because the new height is worked out from the width. The check for
    // an empty property list must come before the indexed reads below, which would otherwise run
    // past the end of the vector.
    if (!bApplySafeFrame || pWidth == nullptr || pHeight == nullptr || m_vProperties.empty())
        return;
    EyeProperty* pShow = m_vProperties[ePropSafeFrameShow];
    if (pShow == nullptr || !pShow->GetBool())
        return;
    // Held as doubles so that the ratio keeps its fraction: 4 by 3 gives 1.33, where whole numbers
    // would give 1.
    const double w = m_vProperties[ePropSafeFrameWidth]->GetInt();
    const double h = m_vProperties[ePropSafeFrameHeight]->GetInt();
    // A zero or negative side leaves the document's height in place, which also keeps the
    // divisions away from zero. The cast drops the fraction, so the height is rounded down.
    if (h > 0.0 && w > 0.0)
        *pHeight = static_cast<int32_t>(*pWidth / (w / h));
}

// Kind 0 frames the whole scene and kind 1 the selection. The argument true is what the menu's
// "all views" entries send too, so both kinds act on more than the active view. Any other kind
// reports an error and returns before the redraw, with no view touched.
void CTreeWindow::Zoom(int32_t nKind)
{
    if (nKind == 0)
        m_p3dDisplaySystem->ZoomAll(true);
    else if (nKind == 1)
        m_p3dDisplaySystem->ZoomSelected(true);
    else
    {
        ReportError("Invalid zoom type (navigation state unchanged)\n");
        return;
    }
    RedrawCommandViews();
}

// Finds the point on the line through A and B that lies nearest to the centre of the model's
// bounding box, so a new object appears under the placement ray at about the model's depth. For A
// = (0, 0, 10), B = (10, 0, 0) and the centre (10, 0, 4), the dot product is 160 and the squared
// length 200, so the factor is 0.8 and the point is (8, 0, 2).
EyeVec3 CTreeWindow::ComputePlacementPoint() const
{
    const EyeVec3& A = m_avPlacementRay[0];
    const EyeVec3& B = m_avPlacementRay[1];
    const EyeVec3 vAB = B - A;
    const float fLengthSquared = vAB.LengthSquared();
    // When both ends coincide there is no direction to follow and the division below would be by
    // zero, so the origin is used.
    if (fLengthSquared <= 0.0f)
        return EyeVec3(0.0f, 0.0f, 0.0f);
    const EyeBounds cBox = m_cTreeModel.GetBoundingBox();
    // A model without a valid box is treated as if it were centred on the origin.
    const EyeVec3 C = cBox.IsValid() ? cBox.GetCenter() : EyeVec3(0.0f, 0.0f, 0.0f);
    // The factor is not limited to the range 0 to 1, so the point may lie before A or beyond B.
    EyeVec3 X = A + vAB * ((C - A).Dot(vAB) / fLengthSquared);
    // A point below z = 0 is moved along the same line to where it crosses that plane. With the
    // ray from (0, 0, 10) to (10, 0, 0) and the centre (20, 0, 4), the factor 1.3 gives (13, 0,
    // -3), which becomes (10, 0, 0). A line of constant z has no such crossing; the first test
    // leaves its point as it is and avoids a division by zero.
    if (B.z != A.z && X.z < 0.0f)
        X = A + vAB * (-A.z / (B.z - A.z));
    return X;
}

void CTreeWindow::OnObjectRemoved(EyeBase* pObject)
{
    CTreeDocument::OnObjectRemoved(pObject);
    // Objects that are not display objects skip this step, but they can still be the ray cast
    // target tested below.
    if (EyeDisplayObject* pDisplayObject = dynamic_cast<EyeDisplayObject*>(pObject))
    {
        m_p3dDisplaySystem->RemoveObject(pDisplayObject);
        m_p3dDisplaySystem->ForgetObject(pDisplayObject);
    }
    // The null test matters because a model without a ray cast target would otherwise match a null
    // object. The cast brings both sides to the same base type before the addresses are compared.
    if (pObject != nullptr && pObject == static_cast<EyeBase*>(m_cTreeModel.m_pRayCastTarget))
    {
        // A drag on the node that is gone goes no further: its moves are ignored and its release only
        // ends it.
        m_bIgnoreUntilRelease = true;
        m_p3dDisplaySystem->GetEditTools()->ClearBends();
        m_cTreeModel.SetRayCastTarget(nullptr);
    }
}

// Window operations ------------------------------------------------------------------------------------

void CTreeWindow::ScaleScene(float fFactor, const std::string& strUndoText)
{
    // The undo entry is recorded before anything changes, so the icon scale and the views still
    // have their old values at that moment.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, strUndoText, false);
    EyeProperty* pScale = m_vProperties[ePropIconScale];
    // The factor is applied to the present value and does not replace it: an icon scale of 2 with
    // a factor of 0.5 becomes 1. The views get the same factor below, which keeps the icons in
    // step with the scene.
    pScale->SetReal(pScale->GetReal() * fFactor);
    // The class name in front calls the container's version directly, without virtual dispatch, so
    // an override of Update further down the hierarchy is not run.
    EyePropertyContainer::Update();
    m_p3dDisplaySystem->ScaleViews(fFactor);
    RedrawCommandViews();
}

void CTreeWindow::ResetBackgroundStyle()
{
    m_vProperties[ePropBackgroundStyle]->SetInt(0);
    EyePropertyContainer::Update();
}

int32_t CTreeWindow::GetTransparencyMode()
{
    return m_vProperties[ePropTransparency]->GetInt();
}

CProjection* CTreeWindow::GetActiveProjection() const
{
    // The array in the display system keeps ownership. Don't hold the pointer across commands:
    // SlotCameraProjection deletes the active view's projection and puts another in its place.
    return m_p3dDisplaySystem->m_apProjections[m_p3dDisplaySystem->m_nActiveView];
}

int32_t CTreeWindow::GetFreehandTool() const
{
    // Edit mode 0 is generator editing, where the edit tools are not asked and the fixed value 5
    // is reported. In the other modes the tool chosen in the edit tools is returned.
    return GetEditMode() == 0 ? 5
                              : static_cast<int32_t>(m_p3dDisplaySystem->GetEditTools()->GetFreehandTool());
}

void CTreeWindow::SetCameraFbxFile(const std::string& strPath)
{
    m_vProperties[ePropCameraFbxFile]->SetString(strPath);
    EyePropertyContainer::Update();
}

void CTreeWindow::RemoveAllControlPoints()
{
    m_cTreeModel.RemoveControlPoints(nullptr, true);
}

// Collision objects --------------------------------------------------------------------------------------

void CTreeWindow::GenerateCollisionObjects()
{
    // The dialog and its form live on the stack, which works because exec() does not return until
    // the dialog is closed.
    QDialog cDialog(nullptr, Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    Ui_CollisionObjectDialog cForm;
    cForm.setupUi(&cDialog);
    cDialog.setWindowIcon(QIcon(":/APP_ICON"));
    // The model keeps the settings between calls, so the dialog opens with the values that were
    // last accepted.
    cForm.LoadSettings(m_cTreeModel.m_sCollisionGenerationSettings);
    if (cDialog.exec() != QDialog::Accepted)
        return;
    // Reached after acceptance only, so cancelling leaves the model's settings untouched and
    // generates nothing. The settings must be stored before the next call, which is given none of
    // its own.
    cForm.StoreSettings(m_cTreeModel.m_sCollisionGenerationSettings);
    m_cTreeModel.GenerateCollisionObjects();
}

// Scene cameras ------------------------------------------------------------------------------------------

void CTreeWindow::AddSceneCamera(bool bOrthographic)
{
    // The display system draws and picks the model's cameras from the model's list.
    CSceneCamera* pCamera = m_cTreeModel.CreateSceneCamera(bOrthographic);
    // The camera is already part of the model at this point. When it has no display object it
    // stays there, but it is neither placed nor selected.
    EyeDisplayObject* pObject = GetSceneCameraObject(pCamera);
    if (pObject == nullptr)
        return;
    // The old selection is cleared before the new camera is selected; in the other order the
    // camera would lose its selection again.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    // Placement goes through the transform, so an object that is not a transform keeps the
    // position it was created with.
    if (EyeTransform* pTransform = dynamic_cast<EyeTransform*>(pObject))
        pTransform->SetTranslation(ComputePlacementPoint());
    pObject->SetSelected(true);
}

void CTreeWindow::SlotAddCameraPerspective()
{
    AddSceneCamera(false);
}

void CTreeWindow::SlotAddCameraOrtho()
{
    AddSceneCamera(true);
}

void CTreeWindow::SlotDropCamera()
{
    CSceneCamera* pCamera = m_cTreeModel.CreateSceneCamera(true);
    EyeDisplayObject* pObject = GetSceneCameraObject(pCamera);
    if (pObject == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    const int32_t nActive = m_p3dDisplaySystem->m_nActiveView;
    // Unlike AddSceneCamera, which uses the placement ray, the active view's own projection sets
    // up the new camera, with the model's box at hand. The entries for dropping a perspective and
    // an orthographic camera both arrive in this slot, and the view decides the outcome.
    m_p3dDisplaySystem->GetProjection(nActive)->MatchSceneCamera(pCamera, m_cTreeModel.GetBoundingBox());
    pObject->SetSelected(true);
    RedrawCommandViews();
}

// Replaces the active view's projection by one that looks through a scene camera. The action's
// data is the position of the camera in the model's list, as AddProjectionEntries writes it.
void CTreeWindow::SlotCameraProjection()
{
    QAction* pAction = SenderAction(sender());
    if (pAction == nullptr)
        return;
    CSceneCamera* pCamera = m_cTreeModel.GetSceneCamera(pAction->data().toInt());
    if (pCamera == nullptr)
        return;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    const int32_t v = rSystem.m_nActiveView;
    // Read before the swap because the old projection, which holds the flag, is deleted below. The
    // user's choice about the background image thus survives the change.
    const bool bShowBackground = rSystem.m_apProjections[v]->m_bShowBackground;
    // The new projection works on the grid and view state of the same view, and it is complete
    // before the old one is deleted, so the array entry is not left dangling in between.
    auto* pNew = new CSceneCameraProjection(rSystem.GetGrid(v), rSystem.GetViewState(v));
    pNew->SetSceneCamera(pCamera);
    pNew->m_bShowBackground = bShowBackground;
    delete rSystem.m_apProjections[v];
    rSystem.m_apProjections[v] = pNew;
    // The array was written directly, past SetProjectionType, so the display system has to be told
    // of the change through this flag.
    rSystem.m_bViewsChanged = true;
    RedrawCommandViews();
}

// Shows a scene camera in a single view for a time. EndViewThroughSceneCamera is the counterpart
// that brings back the layout, the active view and the projection remembered here. A null camera
// changes nothing, so a look already in progress goes on.
void CTreeWindow::ViewThroughSceneCamera(CSceneCamera* pCamera)
{
    if (pCamera == nullptr)
        return;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    // A second look before the view came back keeps the first saved state: that is the view to return to.
    const bool bFirstLook = m_pSavedProjection == nullptr;
    if (bFirstLook)
    {
        if (rSystem.m_nLayout != LO_ONE)
        {
            // The layout and the active view are noted before SetLayout runs, since that call may
            // change both.
            m_bLeftMultiView = true;
            m_nSavedLayout = rSystem.m_nLayout;
            m_nSavedActiveView = rSystem.m_nActiveView;
            rSystem.SetLayout(LO_ONE);
        }
        else
            m_bLeftMultiView = false;
    }
    // Read after the layout change, because the active view may be a different one by now.
    const int32_t v = rSystem.m_nActiveView;
    auto* pNew = new CSceneCameraProjection(rSystem.GetGrid(v), rSystem.GetViewState(v));
    pNew->SetSceneCamera(pCamera);
    // On the first look the view's old projection is kept, and m_pSavedProjection becomes its
    // owner. On a further look the view holds the temporary projection of the look before, which
    // nobody needs again and which is deleted.
    if (bFirstLook)
        m_pSavedProjection.reset(rSystem.m_apProjections[v]);
    else
        delete rSystem.m_apProjections[v];
    rSystem.m_apProjections[v] = pNew;
    rSystem.m_bViewsChanged = true;
}

void CTreeWindow::EndViewThroughSceneCamera()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    // The layout is restored first and the active view after it, so that the saved index is not
    // overwritten by the layout change. The projection below then goes to the view that is active
    // at that point.
    if (m_bLeftMultiView)
    {
        rSystem.SetLayout(m_nSavedLayout);
        rSystem.m_nActiveView = m_nSavedActiveView;
    }
    if (m_pSavedProjection)
    {
        const int32_t v = rSystem.m_nActiveView;
        // The temporary projection is deleted before its entry is overwritten. release() then
        // hands the saved projection back to the array; with get() it would have two owners and be
        // deleted by the reset below.
        delete rSystem.m_apProjections[v];
        rSystem.m_apProjections[v] = m_pSavedProjection.release();
    }
    m_pSavedProjection.reset();
    m_bLeftMultiView = false;
    // Set even when there was nothing to restore; a call without a look in progress does no more
    // than this.
    rSystem.m_bViewsChanged = true;
}

// View commands ------------------------------------------------------------------------------------------

void CTreeWindow::SlotCamera()
{
    // The menu sends 0 to copy the camera, 1 to paste it and 2 to reset it.
    if (QAction* pAction = SenderAction(sender()))
        m_p3dDisplaySystem->CameraCommand(pAction->data().toInt());
    RedrawCommandViews();
}

void CTreeWindow::SlotNavigation()
{
    QAction* pAction = SenderAction(sender());
    if (pAction == nullptr)
        return;
    CProjection* pProjection = m_p3dDisplaySystem->m_apProjections[m_p3dDisplaySystem->m_nActiveView];
    Eye3dCamera* pCamera = pProjection->GetCamera();
    // Neither a camera nor a navigation property is guaranteed for a projection. If one is missing
    // the command does nothing; the menu greys out its navigation entries when the camera is
    // missing.
    if (pCamera == nullptr)
        return;
    if (EyeProperty* pType = pCamera->GetNavigationTypeProperty())
        pType->SetInt(pAction->data().toInt());
}

void CTreeWindow::SlotNavigationFocus()
{
    // With a current bend the pivot is known and the view turns to it at once. Otherwise the slot
    // merely requests a pick of the pivot, so the focus does not change yet when it returns.
    if (m_p3dDisplaySystem->GetEditTools()->HasCurrentBend())
        m_p3dDisplaySystem->FocusOnPivot();
    else
    {
        m_nPickMode = 1;
        m_p3dDisplaySystem->m_nPickRequest = C3dDisplaySystem::ePickPivot;
    }
    RedrawCommandViews();
}

void CTreeWindow::SlotLayout()
{
    QAction* pAction = SenderAction(sender());
    if (pAction == nullptr)
        return;
    const int32_t nData = pAction->data().toInt();
    // The value -1 marks the entry that centres the splitters and is no layout. The two positions
    // are fractions, 0.5 being the middle, and as they are written directly the change flag has to
    // be set by hand.
    if (nData == -1)
    {
        m_p3dDisplaySystem->m_fSplitterX = 0.5f;
        m_p3dDisplaySystem->m_fSplitterY = 0.5f;
        m_p3dDisplaySystem->m_bViewsChanged = true;
    }
    else
    {
        // The layout is set through its property and not on the display system, so the check mark
        // in the menu, which reads this property, agrees with it.
        m_vProperties[ePropLayout]->SetInt(nData);
        EyePropertyContainer::Update();
    }
}

// The action's data selects the projection: 0 to 3 are passed on as the projection kind itself, 4
// is the demo camera, and from 6 on it is a camera of the FBX scene. Other values, and the -1 that
// stands for a missing action, change no projection. The numbers must agree with those in
// AddProjectionEntries.
void CTreeWindow::SlotViewport()
{
    QAction* pAction = SenderAction(sender());
    const int32_t nData = pAction != nullptr ? pAction->data().toInt() : -1;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    if (nData >= 0 && nData <= 3)
        rSystem.SetProjectionType(nData, nullptr, nullptr);
    else if (nData == 4)
        rSystem.SetProjectionType(eProjectionCamera, m_pDemoCamera.get(), nullptr);
    else if (nData >= 6 && m_pFbxCameraScene)
    {
        // Undoes the offset added by the menu: data 8 means index 2, the third camera of the file.
        const int32_t nIndex = nData - 6;
        // The count is tested again here because the index comes from the action and not from the
        // scene itself.
        if (nIndex < m_pFbxCameraScene->GetCameraCount())
        {
            // The local copy keeps the characters behind c_str() alive for the whole call.
            const std::string strName = m_pFbxCameraScene->GetCameraName(nIndex);
            rSystem.SetProjectionType(eProjectionFbxCamera, m_pDemoCamera.get(), strName.c_str());
        }
    }
    RedrawCommandViews();
}

void CTreeWindow::SlotViewportDisableBackground()
{
    m_p3dDisplaySystem->ToggleBackground();
    RedrawCommandViews();
}

void CTreeWindow::SlotSaveCamera()
{
    m_p3dDisplaySystem->m_apProjections[m_p3dDisplaySystem->m_nActiveView]->SaveCamera();
    RedrawCommandViews();
}

void CTreeWindow::SlotRestoreCamera()
{
    m_p3dDisplaySystem->m_apProjections[m_p3dDisplaySystem->m_nActiveView]->RestoreCamera();
    RedrawCommandViews();
}

void CTreeWindow::SlotToggleViewLock()
{
    CProjection* pProjection = m_p3dDisplaySystem->m_apProjections[m_p3dDisplaySystem->m_nActiveView];
    pProjection->m_bLocked = !pProjection->m_bLocked;
    RedrawCommandViews();
}

void CTreeWindow::SlotZoomAll()
{
    QAction* pAction = SenderAction(sender());
    // The data tells whether all views are zoomed or the active one alone. Without an action the
    // answer is false, the smaller change.
    m_p3dDisplaySystem->ZoomAll(pAction != nullptr && pAction->data().toBool());
    RedrawCommandViews();
}

void CTreeWindow::SlotZoomSelected()
{
    QAction* pAction = SenderAction(sender());
    m_p3dDisplaySystem->ZoomSelected(pAction != nullptr && pAction->data().toBool());
    RedrawCommandViews();
}

void CTreeWindow::SlotZoomResult()
{
    QAction* pAction = SenderAction(sender());
    // The flag means something else here than in SlotZoomAll: it chooses between the whole scene
    // (true, or no action) and the selection (false). Both cases pass false and so do not zoom all
    // views.
    if (pAction == nullptr || pAction->data().toBool())
        m_p3dDisplaySystem->ZoomAll(false);
    else
        m_p3dDisplaySystem->ZoomSelected(false);
    RedrawCommandViews();
}

void CTreeWindow::SlotZoomSmart()
{
    const CTreeModel& m = m_cTreeModel;
    // One selected object of any of these five kinds is enough to zoom to the selection; with a
    // sum of 0 the whole scene is shown. The counts are used as the model holds them and are not
    // refreshed here.
    if (m.m_nSelectedGenerators + m.m_nSelectedNodes + m.m_nSelectedForces + m.m_nSelectedCollisionObjects +
            m.m_nSelectedControlPoints !=
        0)
        m_p3dDisplaySystem->ZoomSelected(false);
    else
        m_p3dDisplaySystem->ZoomAll(false);
    RedrawCommandViews();
}

// ---------------------------------------------------------------------------------------------
// Small window operations

void CTreeWindow::OnWindowShown()
{
    const float c_afBorder[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    m_p3dDisplaySystem->SetBorderColor(c_afBorder);
}

// Stops a running drag of the manipulator and of the edit tools. The two are asked separately, so
// both are ended if both are active. The flags at the end change only if something was stopped;
// otherwise a later gesture would be ignored for no reason.
void CTreeWindow::EndDrags()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    bool bEnded = false;
    if (rSystem.m_pTransformManipulator->IsDragging())
    {
        rSystem.m_pTransformManipulator->EndDrag();
        bEnded = true;
    }
    if (rSystem.GetEditTools()->IsDragging())
    {
        rSystem.GetEditTools()->EndDrag();
        bEnded = true;
    }
    // The rest of the gesture moves nothing: its moves are ignored and its release only ends it.
    if (bEnded)
    {
        rSystem.m_bClickWithoutDrag = false;
        m_bIgnoreUntilRelease = true;
    }
}

void CTreeWindow::OnFocusIn(QFocusEvent* pEvent)
{
    CTreeDocument::OnFocusIn(pEvent);
    // Focus that a press brings keeps the pointer where the view's own mouse events put it: the press
    // lands on the handle hovered there, and the system cursor need not have caught up with it.
    if (pEvent != nullptr && pEvent->reason() == Qt::MouseFocusReason)
        return;
    // The cursor position can be translated only with a view at hand, so without a toolbar host or
    // its view the mouse state stays as it was.
    QWidget* pView = m_pToolbarHost != nullptr ? m_pToolbarHost->GetView() : nullptr;
    if (pView == nullptr)
        return;
    // The display system's mouse position counts from the bottom.
    const QPoint cLocal = pView->mapFromGlobal(QCursor::pos());
    EyeMouseState cMouse;
    // Starts from a copy of the present state, so that the position is replaced and the rest of
    // the mouse state is carried over.
    cMouse.Assign(m_p3dDisplaySystem->GetMouseState());
    // Widget coordinates count from the top, so y is turned round: in a view 600 high, a cursor at
    // y = 100 becomes 500.
    cMouse.SetPosition(EyeVec2(float(cLocal.x()), float(m_nHeight - cLocal.y())));
    m_p3dDisplaySystem->m_cMouse.Assign(cMouse);
    if (m_p3dDisplaySystem->UpdateToolHover())
        RequestRedraw();
}

float CTreeWindow::GetNormalsLength()
{
    const SViewState* pView = m_p3dDisplaySystem->GetActiveViewState();
    const float fFar = pView != nullptr ? pView->m_fFarPlane : 100.0f;
    // The length grows with the far plane, so normals stay visible in large scenes. A far plane of
    // 4000 and a scale of 2 give 4000 * 0.00025 * 2 = 2. Without an active view state the far
    // plane counts as 100, which at scale 1 gives 0.025.
    return fFar * 0.00025f * float(m_vProperties[ePropNormalsScale]->GetReal());
}

void CTreeWindow::RemoveObjects(const std::vector<EyeBase*>& vObjects)
{
    // Entries that are no display objects, null ones included, are passed over. The manipulators
    // are updated once after the loop, when the whole group is out of the display system, and not
    // for each object.
    for (EyeBase* pObject : vObjects)
        if (EyeDisplayObject* pDisplay = dynamic_cast<EyeDisplayObject*>(pObject))
            m_p3dDisplaySystem->RemoveObject(pDisplay);
    m_p3dDisplaySystem->UpdateManipulators();
}
