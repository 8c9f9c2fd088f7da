// The viewport's right-click menu: geometry from templates, forces, collision objects and scene
// cameras, selection, clipboard, what is shown, render modes, zooming, visibility, the gizmo, the
// layout, the active view's projection and camera, navigation and the window's properties. A click on
// the active view's label shows only the projection entries.

#include "assets/Assets.h"
#include "assets/FbxSceneLoader.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dCamera.h"
#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"
#include "render/EditTools.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/SceneCamera.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

// Empty until some other code assigns it. BuildContextMenu tests it before use and leaves out the
// template menu while it is empty.
std::function<void(QMenu*)> CTreeWindow::s_fnBuildTemplateMenu;

namespace
{
// The slot is given as SLOT(...) text and is matched by name at run time, so a misspelt slot still
// compiles and the entry then does nothing. The menu owns the action that is returned; callers use
// the pointer to enable or disable the entry.
QAction* Entry(QMenu* pMenu, const QString& strText, QObject* pReceiver, const char* szSlot,
               const QVariant& vData = QVariant())
{
    QAction* pAction = pMenu->addAction(strText);
    // An entry without a value keeps an invalid variant. The values 0 and false are valid and are
    // stored.
    if (vData.isValid())
        pAction->setData(vData);
    QObject::connect(pAction, SIGNAL(triggered()), pReceiver, szSlot);
    return pAction;
}

QAction* Checkable(QMenu* pMenu, const QString& strText, QObject* pReceiver, const char* szSlot,
                   const QVariant& vData, bool bChecked)
{
    QAction* pAction = Entry(pMenu, strText, pReceiver, szSlot, vData);
    pAction->setCheckable(true);
    // The slot is already connected here, but setChecked() does not emit triggered(), so building
    // the menu runs no command.
    pAction->setChecked(bChecked);
    return pAction;
}

QVariant ObjectData(const void* pObject)
{
    // The address travels as a 64-bit number, which identifies the object among the model's
    // objects. The value 0 remains free for the "All" entries, as no object has that address.
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(pObject)));
}
} // namespace

// Fills both the short menu of a click on the view label and the "Viewport" submenu of the full
// menu. The numbers given as data are decoded by SlotViewport and SlotCameraProjection, so they
// have to change together with those slots.
void CTreeWindow::AddProjectionEntries(QMenu* pMenu)
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CProjection* pActive = rSystem.m_apProjections[rSystem.m_nActiveView];
    const int32_t nKind = pActive->GetKind();
    Eye3dCamera* pCamera = pActive->GetCamera();
    // The kind alone does not settle it, so the type of the camera is checked as well before the
    // entry is marked.
    const bool bDemo = nKind == eProjectionCamera && dynamic_cast<CDemoCamera*>(pCamera) != nullptr;
    static const char* const c_aszKinds[] = {"Perspective", "XY Plane", "XZ Plane", "YZ Plane"};
    // The counter is at once the index of the label, the data for the slot and the projection kind
    // it is compared with, so the order of the labels must follow the values of the kinds.
    for (int k = 0; k < 4; ++k)
        Checkable(pMenu, c_aszKinds[k], this, SLOT(SlotViewport()), k, nKind == k);
    Checkable(pMenu, "Demo camera", this, SLOT(SlotViewport()), 4, bDemo);
    if (m_pFbxCameraScene && m_pFbxCameraScene->GetCameraCount() > 0)
    {
        pMenu->addSeparator();
        // SlotViewport takes the 6 off again: the third camera, i = 2, is sent as 8.
        for (int32_t i = 0; i < m_pFbxCameraScene->GetCameraCount(); ++i)
            Entry(pMenu, QString::fromStdString(m_pFbxCameraScene->GetCameraName(i)), this,
                  SLOT(SlotViewport()), 6 + i);
    }
    if (nKind == eProjectionPerspective)
    {
        // The two variants differ in their label alone and call the same slot, which takes its
        // settings from the active view. Views of other kinds offer neither.
        pMenu->addSeparator();
        Entry(pMenu, "Drop new perspective camera here", this, SLOT(SlotDropCamera()));
    }
    else if (nKind >= eProjectionXYPlane && nKind <= eProjectionYZPlane)
    {
        pMenu->addSeparator();
        Entry(pMenu, "Drop new orthographic camera here", this, SLOT(SlotDropCamera()));
    }
    if (!m_cTreeModel.m_vSceneCameras.empty())
    {
        pMenu->addSeparator();
        // Null when the active view does not look through a scene camera, in which case no camera
        // below gets a check mark.
        auto* pThrough = dynamic_cast<CSceneCameraProjection*>(pActive);
        for (size_t i = 0; i < m_cTreeModel.m_vSceneCameras.size(); ++i)
        {
            // The entry carries the position in the model's list and not the pointer, so
            // SlotCameraProjection can look the camera up again and ignore an index that has none.
            // A camera without a display object is still listed, with an empty label.
            CSceneCamera* pSceneCamera = m_cTreeModel.m_vSceneCameras[i];
            EyeDisplayObject* pObject = GetSceneCameraObject(pSceneCamera);
            Checkable(pMenu, QString::fromStdString(pObject != nullptr ? pObject->GetName() : std::string()),
                      this, SLOT(SlotCameraProjection()), static_cast<int>(i),
                      pThrough != nullptr && pThrough->GetSceneCamera() == pSceneCamera);
        }
    }
    pMenu->addSeparator();
    Checkable(pMenu, "Lock camera", this, SLOT(SlotToggleViewLock()), QVariant(), pActive->m_bLocked);
    // A locked view allows neither saving nor restoring; restoring also needs a camera saved
    // earlier.
    Entry(pMenu, "Save camera", this, SLOT(SlotSaveCamera()))->setEnabled(!pActive->m_bLocked);
    Entry(pMenu, "Restore camera", this, SLOT(SlotRestoreCamera()))
        ->setEnabled(pActive->HasSavedCamera() && !pActive->m_bLocked);
    pMenu->addSeparator();
    // The entry is worded as "disable", so its check mark is the opposite of the flag.
    Checkable(pMenu, "Disable background image", this, SLOT(SlotViewportDisableBackground()), QVariant(),
              !pActive->m_bShowBackground);
}

// Builds the whole menu from the present state of the window; check marks and greyed entries are
// fixed here and do not follow later changes. Data values stand for commands in the receiving
// slots, so an entry's number matters more than its place in the menu.
void CTreeWindow::BuildContextMenu(QMenu* pMenu)
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    if (rSystem.IsOverViewLabel(nullptr))
    {
        AddProjectionEntries(pMenu);
        return;
    }
    CTreeModel& rModel = m_cTreeModel;
    std::vector<EyeDisplayObject*> vSelected;
    // Refreshes the selection counts that the conditions below read, so it has to come before
    // them.
    rModel.UpdateCounts(vSelected, false);
    const int32_t nSelectedObjects = rModel.GetSelectedObjectCount();
    const int32_t nEditMode = GetEditMode();

    // Geometry from templates, in generator editing while only generators (or nothing) are selected.
    if (nEditMode == 0 && s_fnBuildTemplateMenu && rModel.m_nSelectedGenerators == nSelectedObjects)
    {
        // The condition above holds when no other kind of object is selected, and also for 0 == 0.
        // Two generators and a force give 2 against 3, and the submenu is left out.
        QMenu* pTemplates = nullptr;
        if (rModel.m_nSelectedGenerators > 0)
            pTemplates = pMenu->addMenu("Add geometry to selected");
        else
        {
            // Building the menu changes the selection here: with nothing selected, the tree
            // generator is selected so that the template has a generator to go to. This happens
            // even if the user then closes the menu without a choice. The application is told
            // afterwards, when the new selection is in place.
            if (CGenerator* pTree = rModel.FindTreeGenerator())
                pTree->SetSelected(true);
            pTemplates = pMenu->addMenu("Add geometry");
            if (g_pSysApp != nullptr)
                g_pSysApp->SelectionChanged(false);
        }
        s_fnBuildTemplateMenu(pTemplates);
        pMenu->addSeparator();
    }

    QMenu* pForces = pMenu->addMenu("Add force");
    // Type 6 is skipped in the list because it has its own submenu below, where a mesh can be
    // chosen with it.
    for (int32_t nType = 0; nType <= 10; ++nType)
        if (nType != 6)
            Entry(pForces, GetForceTypeName(nType), this, SLOT(SlotAddForce()), nType);
    QMenu* pGeometry = pForces->addMenu("Geometry");
    Entry(pGeometry, "No specified mesh", this, SLOT(SlotAddForce()), 6);
    if (CAssets* pAssets = rModel.GetAssets())
    {
        std::vector<std::pair<std::string, int32_t>> vMeshes;
        pAssets->GetMeshNames(vMeshes);
        if (!vMeshes.empty())
            pGeometry->addSeparator();
        // The types end at 10, so 11 and up stand for meshes by their position in the list: the
        // third one is sent as 13. The number that GetMeshNames pairs with the name is not used.
        for (size_t i = 0; i < vMeshes.size(); ++i)
            Entry(pGeometry, QString::fromStdString(vMeshes[i].first), this, SLOT(SlotAddForce()),
                  static_cast<int>(11 + i));
    }
    QMenu* pCollision = pMenu->addMenu("Add collision object");
    Entry(pCollision, "Sphere", this, SLOT(SlotAddCollisionSphere()));
    Entry(pCollision, "Capsule", this, SLOT(SlotAddCollisionCapsule()));
    QMenu* pCameras = pMenu->addMenu("Add scene camera");
    Entry(pCameras, "Drop a camera here", this, SLOT(SlotDropCamera()));
    pCameras->addSeparator();
    Entry(pCameras, "Perspective", this, SLOT(SlotAddCameraPerspective()));
    Entry(pCameras, "Orthographic", this, SLOT(SlotAddCameraOrtho()));
    pMenu->addSeparator();

    QMenu* pSelect = pMenu->addMenu("Select");
    // The part after the tab is shown in the shortcut column and binds no key. The position in the
    // array is the data for SlotSelectAction, so a new order would change what the entries do.
    static const char* const c_aszWalks[] = {"Parent\tDown", "Next sibling\tRight", "Previous sibling\tLeft",
                                             "All siblings", "Child\tUp",           "All children",
                                             "Descendants"};
    for (int i = 0; i < 7; ++i)
        Entry(pSelect, c_aszWalks[i], this, SLOT(SlotSelectAction()), i);
    pSelect->addSeparator();
    pMenu->addSeparator();

    // Cutting, copying and duplicating are offered for forces and collision objects; a selection
    // of generators alone leaves them grey.
    const bool bSceneObjectsSelected = rModel.m_nSelectedForces > 0 || rModel.m_nSelectedCollisionObjects > 0;
    Entry(pMenu, "Cut\tCtrl+X", this, SLOT(SlotCut()))->setEnabled(bSceneObjectsSelected);
    Entry(pMenu, "Copy\tCtrl+C", this, SLOT(SlotCopy()))->setEnabled(bSceneObjectsSelected);
    Entry(pMenu, "Paste\tCtrl+V", this, SLOT(SlotPaste()))->setEnabled(g_cClipboard.IsValid());
    Entry(pMenu, "Duplicate\tCtrl+D", this, SLOT(SlotDuplicate()))->setEnabled(bSceneObjectsSelected);

    QMenu* pSelectForces = pSelect->addMenu("Forces");
    if (!rModel.m_vForces.empty())
    {
        // The plain 0 means all forces, while the entries below send the address of a single one.
        Entry(pSelectForces, "All", this, SLOT(SlotSelectForce()), 0);
        pSelectForces->addSeparator();
    }
    for (CForceObject* pForce : rModel.m_vForces)
        Checkable(pSelectForces, QString::fromStdString(pForce->GetName()), this, SLOT(SlotSelectForce()),
                  ObjectData(pForce), pForce->IsSelected());
    QMenu* pSelectCollision = pSelect->addMenu("Collision Objects");
    if (!rModel.m_vCollisionObjects.empty())
    {
        Entry(pSelectCollision, "All", this, SLOT(SlotSelectCollisionObject()), 0);
        pSelectCollision->addSeparator();
    }
    for (CCollisionObject* pObject : rModel.m_vCollisionObjects)
        Checkable(pSelectCollision, QString::fromStdString(pObject->GetName()), this,
                  SLOT(SlotSelectCollisionObject()), ObjectData(pObject), pObject->IsSelected());

    pMenu->addSeparator();
    QMenu* pShow = pMenu->addMenu("Show");
    // A value may combine several bits: Leaves is 3, that is 1 and 2 together. The entry is
    // checked as soon as one of them is set, so draw flags of 2 already mark it.
    static const std::pair<const char*, uint32_t> c_aShown[] = {{"Leaves", 3},     {"Fronds", 8},
                                                                {"Branches", 4},   {"Zones / Meshes", 512},
                                                                {"Targets", 1024}, {"Proxies", 4096}};
    for (const auto& [szName, uiBits] : c_aShown)
        Checkable(pShow, szName, this, SLOT(SlotToggleDrawFlag()), static_cast<uint>(uiBits),
                  (rModel.m_uiDrawFlags & uiBits) != 0);
    pShow->addSeparator();
    static const std::pair<const char*, uint32_t> c_aExtras[] = {
        {"Bones", 32}, {"Normals", 256}, {"Disable two sided rendering", 2097152}};
    for (const auto& [szName, uiBit] : c_aExtras)
        Checkable(pShow, szName, this, SLOT(SlotToggleDrawFlag()), static_cast<uint>(uiBit),
                  (rModel.m_uiDrawFlags & uiBit) != 0);

    QMenu* pRenderModes = pMenu->addMenu("Render mode");
    BuildRenderModeMenu(pRenderModes, false, QString());
    BuildRenderModeMenu(pRenderModes, true, QString());
    pMenu->addSeparator();

    const bool bAnySelected = nSelectedObjects > 0;
    QMenu* pZoom = pMenu->addMenu("Zoom");
    Entry(pZoom, "All", this, SLOT(SlotZoomAll()), false);
    Entry(pZoom, "All (all views)", this, SLOT(SlotZoomAll()), true);
    Entry(pZoom, "Selected", this, SLOT(SlotZoomSelected()), false)->setEnabled(bAnySelected);
    Entry(pZoom, "Selected (all views)", this, SLOT(SlotZoomSelected()), true)->setEnabled(bAnySelected);
    pZoom->addSeparator();
    CProjection* pActive = rSystem.m_apProjections[rSystem.m_nActiveView];
    // The active projection itself decides which of the three camera commands are possible at the
    // moment.
    Entry(pZoom, "Copy camera", this, SLOT(SlotCamera()), 0)->setEnabled(pActive->CanCopyCamera());
    Entry(pZoom, "Paste camera", this, SLOT(SlotCamera()), 1)->setEnabled(pActive->CanPasteCamera());
    Entry(pZoom, "Reset camera\t>", this, SLOT(SlotCamera()), 2)->setEnabled(pActive->CanResetCamera());

    QMenu* pVisibility = pMenu->addMenu("Visibility");
    Entry(pVisibility, "Toggle selected\tH", this, SLOT(SlotVisibilityAction()), 0)->setEnabled(bAnySelected);
    Entry(pVisibility, "Show all", this, SLOT(SlotVisibilityAction()), 2);

    QMenu* pGizmo = pMenu->addMenu("Manipulator");
    Entry(pGizmo, "Translate", this, SLOT(SlotTranslate()));
    Entry(pGizmo, "Scale", this, SLOT(SlotScale()));
    Entry(pGizmo, "Rotate", this, SLOT(SlotRotate()));
    pMenu->addSeparator();

    QMenu* pWindow = pMenu->addMenu("Window");
    QMenu* pLayout = pWindow->addMenu("Layout");
    static const char* const c_aszLayouts[] = {"One", "Four", "Two (over under)", "Two (side by side)"};
    // The property's value is the index into the labels above, and SlotLayout writes the same
    // value back. Centring the splitter uses -1 to stay clear of the layouts 0 to 3.
    const int32_t nLayout = m_vProperties[ePropLayout]->GetInt();
    for (int i = 0; i < 4; ++i)
        Checkable(pLayout, c_aszLayouts[i], this, SLOT(SlotLayout()), i, nLayout == i);
    pLayout->addSeparator();
    Entry(pLayout, "Center window splitter", this, SLOT(SlotLayout()), -1);
    AddProjectionEntries(pWindow->addMenu("Viewport"));

    QMenu* pNavigation = pWindow->addMenu("Navigation");
    Eye3dCamera* pCamera = pActive->GetCamera();
    // Without a camera the three entries are shown grey. With a camera that has no navigation
    // property they stay enabled but none is checked.
    EyeProperty* pNavigationType = pCamera != nullptr ? pCamera->GetNavigationTypeProperty() : nullptr;
    static const char* const c_aszNavigation[] = {"Standard", "Trackball", "Traveler"};
    for (int i = 0; i < 3; ++i)
        Checkable(pNavigation, c_aszNavigation[i], this, SLOT(SlotNavigation()), i,
                  pNavigationType != nullptr && pNavigationType->GetInt() == i)
            ->setEnabled(pCamera != nullptr);
    pWindow->addSeparator();
    Entry(pWindow, "Properties...", this, SLOT(SlotWindowProperties()));
}

void CTreeWindow::ShowContextMenu()
{
    // A new menu is built for each click, so it shows the present state. It can live on the stack
    // because exec() returns after the menu has closed and the chosen slot has run; the slot's
    // sender() is therefore still alive.
    QMenu cMenu;
    BuildContextMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}
