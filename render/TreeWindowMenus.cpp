// The tree window's pop-up menus: show, selection, forces, collision objects, cameras, scene objects,
// gizmo, leaf collision, transform tool, window and resolution, the light, level-of-detail and
// generator-force menus, and the menu icons of force, camera and collision kinds. Every menu is built
// afresh, run at the cursor and carries its meaning in its actions' data words.
#include "render/TreeWindow.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "generators/spine/StartNode.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TransformManipulator.h"
#include "scene/CollisionObject.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "scene/SceneCamera.h"

#include <QAction>
#include <QColor>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace
{
// Falls back to the current directory when there is no application object, giving
// "./../app_data/Tree Window ToolBar/". The trailing slash matters because callers append a bare
// file name.
QString MenuIconFolder()
{
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return QString::fromStdString(strApp) + "/../app_data/Tree Window ToolBar/";
}

// Indexed directly by force kind, 0 to 10, so the order must follow the kind numbers. A new kind
// needs an entry here as well as wider bounds in SetForceActionIcon and in the two loops that list
// kinds.
const char* const c_aszForceIcons[11] = {"force-direction.png",  "force-magnet.png",  "force-gnarl.png",
                                         "force-twist.png",      "force-curl.png",    "force-planar.png",
                                         "force-mesh.png",       "force-return.png",  "force-seasonlight.png",
                                         "force-seasonwind.png", "force-knockout.png"};

// Text after a tab in strText is only displayed in the menu's shortcut column; it binds no key.
QAction* AddEntry(QMenu* pMenu, const QString& strText, const QVariant& vData = QVariant())
{
    QAction* pAction = pMenu->addAction(strText);
    // Without data the action's data stays an invalid variant, which toInt() reads as 0. In menus
    // decoded by number, where 0 is a real choice, every entry therefore needs its own number, and
    // inert ones use -1.
    if (vData.isValid())
        pAction->setData(vData);
    return pAction;
}

// The check mark only reflects the state at build time. Qt flips it when the entry is clicked, but
// the menu is discarded afterwards, so the model or property stays the source of truth.
QAction* AddCheckEntry(QMenu* pMenu, const QString& strText, bool bChecked,
                       const QVariant& vData = QVariant())
{
    QAction* pAction = AddEntry(pMenu, strText, vData);
    pAction->setCheckable(true);
    pAction->setChecked(bChecked);
    return pAction;
}

// Packs an object's address into a 64-bit number so a slot can tell which object its entry stands
// for. The "Select all" entries carry plain 0, which no existing object's address equals. The
// address is only good while the object lives, so it must not outlast the menu.
QVariant MenuObjectData(const void* pObject)
{
    return QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(pObject));
}

// The main window's own slot (ambient occlusion, export, renaming); nothing without one.
void InvokeMainWindow(const char* szSlot)
{
    // The cast goes sideways from the application interface to QObject and gives null if the
    // application object isn't one; the call is then skipped. The slot is looked up by its name at
    // run time, so renaming it in the main window still compiles but leaves the menu entry without
    // effect. A direct connection runs the slot before this function returns.
    if (QObject* pMain = g_pSysApp != nullptr ? dynamic_cast<QObject*>(g_pSysApp) : nullptr)
        QMetaObject::invokeMethod(pMain, szSlot, Qt::DirectConnection);
}

// Compares stored floats with menu levels by tolerance rather than equality. The levels in use lie
// at least 0.15 apart, so 0.001 cannot match two of them at once.
bool SameValue(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Icons

void CTreeWindow::SetForceActionIcon(QAction* pAction, int nKind, uint32_t uColor)
{
    // Puts the kind's picture on the action, optionally tinted. A colour of 0 means no tint. A
    // kind outside 0 to 10, or a picture that fails to load, leaves the pixmap null and the action
    // gets an empty icon.
    if (pAction == nullptr)
        return;
    QPixmap cPixmap;
    if (nKind >= 0 && nKind <= 10)
        cPixmap.load(MenuIconFolder() + c_aszForceIcons[nKind]);
    if (uColor != 0 && !cPixmap.isNull())
    {
        // Packed red low, alpha high; Qt wants 0xAARRGGBB: red and blue change places.
        const QColor cColor(int(uColor & 0xFFu), int((uColor >> 8) & 0xFFu), int((uColor >> 16) & 0xFFu),
                            int((uColor >> 24) & 0xFFu));
        // The painter is confined to this block so that it has finished with the pixmap before the
        // icon is made from it.
        QPainter cPainter(&cPixmap);
        cPainter.setPen(Qt::NoPen);
        cPainter.setBrush(cColor);
        cPainter.setOpacity(1.0);
        // SourceAtop keeps the picture's own alpha, so the full-size rectangle colours only the
        // drawn shape and leaves the transparent surroundings clear. The colour's alpha sets the
        // strength: 0xFF0000FF has red 255 and alpha 255 and replaces the shape's colour with
        // solid red, while a lower alpha lets the original show through.
        cPainter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        cPainter.drawRect(0, 0, cPixmap.width(), cPixmap.height());
    }
    pAction->setIcon(QIcon(cPixmap));
}

void CTreeWindow::SetCameraActionIcon(QAction* pAction, bool bOrthographic)
{
    if (pAction != nullptr)
        pAction->setIcon(
            QIcon(MenuIconFolder() + (bOrthographic ? "camera_ortho.png" : "camera_central.png")));
}

void CTreeWindow::SetCollisionActionIcon(QAction* pAction, bool bCapsule)
{
    if (pAction != nullptr)
        pAction->setIcon(
            QIcon(MenuIconFolder() + (bCapsule ? "collision_capsule.png" : "collision_sphere.png")));
}

// ---------------------------------------------------------------------------------------------
// Show and selection menus

void CTreeWindow::BuildShowMenu(QMenu* pMenu)
{
    // Fills a menu supplied by the caller from the current draw flags, properties and selection
    // counts. Entries that make no sense in a beauty render are disabled while it is on, not left
    // out, so the layout stays the same.
    const uint32_t uiFlags = m_cTreeModel.m_uiDrawFlags;
    pMenu->addSeparator();
    // Leaves, Fronds, Branches, Zones / Meshes, Targets, Proxies.
    for (int i : {0, 1, 2, 3, 5, 4})
        if (m_apDrawFlagActions[i] != nullptr)
        {
            // These actions belong to the window, not to the menu: adding them to a menu does not
            // transfer ownership, so they survive its destruction and their check marks must be
            // brought up to date each time. setChecked emits toggled but not triggered, so this
            // does not count as a click.
            m_apDrawFlagActions[i]->setChecked((uiFlags & m_apDrawFlagActions[i]->data().toUInt()) != 0);
            pMenu->addAction(m_apDrawFlagActions[i]);
        }
    pMenu->addSeparator();
    // Each entry's bit is used twice: to read the check mark from the draw flags and as the data
    // word for SlotToggleDrawFlag. With flags of 288, which is 256 + 32, "Normals" and "Bones" are
    // checked and the other three are not.
    struct SFlagEntry
    {
        const char* m_szText;
        uint32_t m_uiBits;
    };
    for (const SFlagEntry& r :
         {SFlagEntry{"Bones", 32}, SFlagEntry{"Hints", 128}, SFlagEntry{"Normals\tN", 256},
          SFlagEntry{"Disable two sided rendering", 2097152}, SFlagEntry{"Cages", 1048576}})
        connect(AddCheckEntry(pMenu, r.m_szText, (uiFlags & r.m_uiBits) != 0, r.m_uiBits),
                &QAction::triggered, this, &CTreeWindow::SlotToggleDrawFlag);
    connect(AddCheckEntry(pMenu, "Ground", m_vProperties[ePropShowGround]->GetBool()), &QAction::triggered,
            this, &CTreeWindow::ToggleGroundShadow);
    pMenu->addSeparator();
    connect(AddCheckEntry(pMenu, "Beauty render", m_bBeautyRender), &QAction::triggered, this,
            &CTreeWindow::SlotToggleBeautyRender);
    pMenu->addSeparator();
    QMenu* pStyle = pMenu->addMenu("Selection style");
    pStyle->setEnabled(!m_bBeautyRender);
    // Highlighting can be toggled only if at least one generator, node, force or collision object
    // is selected. SlotNewSelectionMenu applies the same test, so the two should be changed
    // together.
    const bool bAnySelected = m_cTreeModel.m_nSelectedGenerators > 0 || m_cTreeModel.m_nSelectedNodes > 0 ||
                              m_cTreeModel.m_nSelectedForces > 0 ||
                              m_cTreeModel.m_nSelectedCollisionObjects > 0;
    QAction* pHighlight = AddEntry(pStyle, "Toggle highlighting\t~,`");
    pHighlight->setEnabled(bAnySelected);
    connect(pHighlight, &QAction::triggered, this, [this] { SlotToggleHighlighting(); });
    pStyle->addSeparator();
    const int32_t nStyle = CTreeModel::GetSelectionStyle();
    // The data word is the style number itself, 0 for outline and 1 for wireframe, and
    // SlotSelectionStyleResult hands it straight to the model.
    connect(AddCheckEntry(pStyle, "Outline", nStyle == 0, 0), &QAction::triggered, this,
            &CTreeWindow::SlotSelectionStyleResult);
    connect(AddCheckEntry(pStyle, "Wireframe", nStyle == 1, 1), &QAction::triggered, this,
            &CTreeWindow::SlotSelectionStyleResult);
    pMenu->addSeparator();
    QAction* pGrid = AddCheckEntry(pMenu, "Grid", m_vProperties[ePropShowGrid]->GetBool());
    pGrid->setEnabled(!m_bBeautyRender);
    connect(pGrid, &QAction::triggered, this, &CTreeWindow::ToggleGrid);
    QAction* pHeight = AddCheckEntry(pMenu, "Height indicator", m_vProperties[ePropShowHeight]->GetBool());
    pHeight->setEnabled(!m_bBeautyRender);
    connect(pHeight, &QAction::triggered, this, &CTreeWindow::ToggleHeightIndicator);
    CEditTools* pTools = m_p3dDisplaySystem->GetEditTools();
    // The tools store whether the gizmo is hidden, so the value is inverted for the check mark.
    // The lambda then asks for the redraw itself after toggling.
    QAction* pGizmo = AddCheckEntry(pMenu, "Art director gizmo", !pTools->IsArtDirectorGizmoHidden());
    pGizmo->setEnabled(!m_bBeautyRender);
    connect(pGizmo, &QAction::triggered, this,
            [this, pTools]
            {
                pTools->ToggleArtDirectorGizmo();
                RequestRedraw();
            });
    QMenu* pOverlay = pMenu->addMenu("Overlay");
    pOverlay->setEnabled(!m_bBeautyRender);
    connect(AddCheckEntry(pOverlay, "Text", m_vProperties[ePropShowOverlay]->GetBool()), &QAction::triggered,
            this, &CTreeWindow::ToggleOverlay);
    connect(AddCheckEntry(pOverlay, "Light", m_vProperties[ePropShowLight]->GetBool()), &QAction::triggered,
            this, &CTreeWindow::ToggleLight);
    // The fan submenu is filled by the same helper as the one in BuildWindowMenu, so both menus
    // offer the same fan entries.
    AddFanEntries(pOverlay->addMenu("Show fan"));
    connect(AddCheckEntry(pOverlay, "Axis indicator", m_vProperties[ePropShowAxisIndicator]->GetBool()),
            &QAction::triggered, this, &CTreeWindow::ToggleAxisIndicator);
}

void CTreeWindow::SlotNewShowMenu()
{
    // The menu lives on the stack and exec blocks until it closes. Triggered slots run inside
    // exec, while the actions still exist; afterwards the menu and the actions it owns are
    // destroyed.
    QMenu cMenu;
    BuildShowMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotNewSelectionMenu()
{
    QMenu cMenu;
    const bool bAnySelected = m_cTreeModel.m_nSelectedGenerators > 0 || m_cTreeModel.m_nSelectedNodes > 0 ||
                              m_cTreeModel.m_nSelectedForces > 0 ||
                              m_cTreeModel.m_nSelectedCollisionObjects > 0;
    QAction* pHighlight = AddEntry(&cMenu, "Toggle highlighting\t~");
    pHighlight->setEnabled(bAnySelected);
    connect(pHighlight, &QAction::triggered, this, [this] { SlotToggleHighlighting(); });
    cMenu.addSeparator();
    const int32_t nStyle = CTreeModel::GetSelectionStyle();
    connect(AddCheckEntry(&cMenu, "Outline", nStyle == 0, 0), &QAction::triggered, this,
            &CTreeWindow::SlotSelectionStyleResult);
    connect(AddCheckEntry(&cMenu, "Wireframe", nStyle == 1, 1), &QAction::triggered, this,
            &CTreeWindow::SlotSelectionStyleResult);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotSelectionStyleResult()
{
    // Works only when called through a signal from a menu entry, because the style is read from
    // the sending action. Called directly, sender() is null and nothing changes.
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction != nullptr)
        m_cTreeModel.SetSelectionStyle(pAction->data().toInt());
}

// ---------------------------------------------------------------------------------------------
// Forces, collision objects, cameras and scene objects

void CTreeWindow::BuildForcesMenu(QMenu* pMenu)
{
    const std::vector<CForceObject*>& vForces = m_cTreeModel.m_vForces;
    if (!vForces.empty())
    {
        connect(AddEntry(pMenu, "Toggle visibility\t6"), &QAction::triggered, this,
                [this] { SlotToggleForces(); });
        pMenu->addSeparator();
    }
    // "Select all" appears only from two forces up, since with one force its own entry does the
    // same job. Its data word 0 marks it apart from the entries below, which carry object
    // addresses.
    if (vForces.size() >= 2)
    {
        // This connection is made by text and resolved at run time. If the slot is renamed, the
        // code still compiles and the entry silently stops working except for a runtime warning,
        // so search for the SLOT strings when changing names.
        connect(AddEntry(pMenu, "Select all", 0), SIGNAL(triggered()), this, SLOT(SlotSelectForce()));
        pMenu->addSeparator();
    }
    for (CForceObject* pForce : vForces)
    {
        // The entry holds the force's address, while the "Add force" entries further down hold
        // kind numbers. They go to different slots, which is what keeps the two meanings apart.
        QAction* pAction = AddEntry(pMenu, QString::fromStdString(pForce->GetName()), MenuObjectData(pForce));
        SetForceActionIcon(pAction, pForce->GetForceType(), 0);
        connect(pAction, SIGNAL(triggered()), this, SLOT(SlotSelectForce()));
    }
    if (!vForces.empty())
        pMenu->addSeparator();
    QMenu* pAdd = pMenu->addMenu("Add force");
    for (int nKind = 0; nKind <= 10; ++nKind)
    {
        // Geometry is left out of the plain list because it gets its own submenu below, where the
        // source of the mesh can be chosen.
        if (nKind == eForceGeometry)
            continue;
        QAction* pAction = AddEntry(pAdd, QString::fromStdString(GetForceTypeName(nKind)), nKind);
        SetForceActionIcon(pAction, nKind, 0);
        connect(pAction, &QAction::triggered, this, &CTreeWindow::SlotAddForce);
    }
    QMenu* pGeometry = pAdd->addMenu(QIcon(MenuIconFolder() + "force-mesh.png"), "Geometry");
    QAction* pFromGenerators = AddEntry(pGeometry, "From selected generators");
    // Disabled when no generator is selected, as there would be nothing to take the geometry from.
    pFromGenerators->setEnabled(m_cTreeModel.m_nSelectedGenerators > 0);
    connect(pFromGenerators, &QAction::triggered, this, &CTreeWindow::SlotAddForceFromGenerators);
    connect(AddEntry(pGeometry, "No specified mesh", int(eForceGeometry)), &QAction::triggered, this,
            &CTreeWindow::SlotAddForce);
    TAssetNameList vMeshes;
    GetMeshNames(m_cTreeModel.GetAssets(), vMeshes);
    if (!vMeshes.empty())
        pGeometry->addSeparator();
    // Mesh entries share SlotAddForce with the plain kinds, so their numbers start where the kinds
    // end: the first mesh carries eForceTypeCount, the third eForceTypeCount + 2. The index is the
    // position in the list from GetMeshNames, so entries must keep that order and none may be
    // skipped without keeping its number.
    for (size_t i = 0; i < vMeshes.size(); ++i)
        connect(AddEntry(pGeometry, QString::fromStdString(vMeshes[i].first), int(eForceTypeCount + i)),
                &QAction::triggered, this, &CTreeWindow::SlotAddForce);
}

void CTreeWindow::SlotNewForcesMenu()
{
    QMenu cMenu;
    BuildForcesMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::BuildCollisionObjectsMenu(QMenu* pMenu)
{
    // Laid out like the forces menu: visibility and "Select all" only when there is something to
    // act on, then one entry per object, then the ways to add more. With an empty list only the
    // add and generate entries remain.
    const std::vector<CCollisionObject*>& vObjects = m_cTreeModel.m_vCollisionObjects;
    if (!vObjects.empty())
    {
        connect(AddEntry(pMenu, "Toggle visibility\t7"), &QAction::triggered, this,
                [this] { SlotToggleCollisionObjects(); });
        pMenu->addSeparator();
    }
    if (vObjects.size() >= 2)
    {
        connect(AddEntry(pMenu, "Select all", 0), SIGNAL(triggered()), this,
                SLOT(SlotSelectCollisionObject()));
        pMenu->addSeparator();
    }
    for (CCollisionObject* pObject : vObjects)
    {
        QAction* pAction =
            AddEntry(pMenu, QString::fromStdString(pObject->GetName()), MenuObjectData(pObject));
        SetCollisionActionIcon(pAction, pObject->IsCapsule());
        connect(pAction, SIGNAL(triggered()), this, SLOT(SlotSelectCollisionObject()));
    }
    if (!vObjects.empty())
        pMenu->addSeparator();
    QMenu* pAdd = pMenu->addMenu("Add collision object");
    QAction* pSphere = AddEntry(pAdd, "Sphere");
    SetCollisionActionIcon(pSphere, false);
    connect(pSphere, &QAction::triggered, this, &CTreeWindow::SlotAddCollisionSphere);
    QAction* pCapsule = AddEntry(pAdd, "Capsule");
    SetCollisionActionIcon(pCapsule, true);
    connect(pCapsule, &QAction::triggered, this, &CTreeWindow::SlotAddCollisionCapsule);
    pMenu->addSeparator();
    connect(AddEntry(pMenu, "Generate collision objects..."), SIGNAL(triggered()), this,
            SLOT(SlotGenerateCollisionPrimitives()));
}

void CTreeWindow::SlotNewCollisionObjectsMenu()
{
    QMenu cMenu;
    BuildCollisionObjectsMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::BuildCameraMenu(QMenu* pMenu)
{
    // Follows the same pattern as the force and collision menus. Each entry carries its camera's
    // address for SlotSelectCamera, and 0 again stands for all cameras.
    const std::vector<CSceneCamera*>& vCameras = m_cTreeModel.m_vSceneCameras;
    if (!vCameras.empty())
    {
        connect(AddEntry(pMenu, "Toggle visibility"), &QAction::triggered, this,
                [this] { SlotToggleCameras(); });
        pMenu->addSeparator();
    }
    if (vCameras.size() >= 2)
    {
        connect(AddEntry(pMenu, "Select all", 0), SIGNAL(triggered()), this, SLOT(SlotSelectCamera()));
        pMenu->addSeparator();
    }
    for (CSceneCamera* pCamera : vCameras)
    {
        QAction* pAction =
            AddEntry(pMenu, QString::fromStdString(pCamera->GetName()), MenuObjectData(pCamera));
        // The icon is chosen from the camera's projection at build time; a later change shows up
        // the next time the menu is opened.
        SetCameraActionIcon(pAction, pCamera->IsOrthographic());
        connect(pAction, SIGNAL(triggered()), this, SLOT(SlotSelectCamera()));
    }
    if (!vCameras.empty())
        pMenu->addSeparator();
    QMenu* pAdd = pMenu->addMenu("Add camera");
    connect(AddEntry(pAdd, "Drop a camera here"), SIGNAL(triggered()), this, SLOT(SlotDropCamera()));
    pAdd->addSeparator();
    QAction* pPerspective = AddEntry(pAdd, "Perspective");
    SetCameraActionIcon(pPerspective, false);
    connect(pPerspective, SIGNAL(triggered()), this, SLOT(SlotAddCameraPerspective()));
    QAction* pOrtho = AddEntry(pAdd, "Ortho");
    SetCameraActionIcon(pOrtho, true);
    connect(pOrtho, SIGNAL(triggered()), this, SLOT(SlotAddCameraOrtho()));
}

void CTreeWindow::SlotNewCameraMenu()
{
    QMenu cMenu;
    BuildCameraMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotAddSceneObject()
{
    QMenu cMenu;
    // A shorter version of the add entries in BuildForcesMenu and BuildCollisionObjectsMenu,
    // without icons. The numbers must stay the same as there, because the same SlotAddForce
    // decodes them.
    QMenu* pForce = cMenu.addMenu("Add force");
    for (int nKind = 0; nKind <= 10; ++nKind)
        if (nKind != eForceGeometry)
            connect(AddEntry(pForce, QString::fromStdString(GetForceTypeName(nKind)), nKind),
                    &QAction::triggered, this, &CTreeWindow::SlotAddForce);
    QMenu* pMesh = pForce->addMenu("Mesh");
    connect(AddEntry(pMesh, "No specified mesh", int(eForceGeometry)), &QAction::triggered, this,
            &CTreeWindow::SlotAddForce);
    TAssetNameList vMeshes;
    GetMeshNames(m_cTreeModel.GetAssets(), vMeshes);
    for (size_t i = 0; i < vMeshes.size(); ++i)
        connect(AddEntry(pMesh, QString::fromStdString(vMeshes[i].first), int(eForceTypeCount + i)),
                &QAction::triggered, this, &CTreeWindow::SlotAddForce);
    QMenu* pCollision = cMenu.addMenu("Add collision object");
    connect(AddEntry(pCollision, "Sphere"), &QAction::triggered, this, &CTreeWindow::SlotAddCollisionSphere);
    connect(AddEntry(pCollision, "Capsule"), &QAction::triggered, this,
            &CTreeWindow::SlotAddCollisionCapsule);
    cMenu.exec(QCursor::pos());
}

// ---------------------------------------------------------------------------------------------
// Gizmo, leaf collision, transform tool, window and resolution menus

void CTreeWindow::BuildGizmoMenu(QMenu* pMenu)
{
    // Nothing is connected here: the entries only carry numbers, and ApplyGizmoMenuChoice acts on
    // the one that exec returns. Numbers 1 to 3 are the manipulator modes, 10 and 12 are 10 plus
    // the space value, and 20 to 22 pick an axis. A number changed here must be changed there too.
    const int32_t nMode = m_vProperties[ePropManipulatorMode]->GetInt();
    const int32_t nSpace = m_vProperties[ePropManipulatorSpace]->GetInt();
    AddCheckEntry(pMenu, "Translate\tW", nMode == 1, 1);
    AddCheckEntry(pMenu, "Rotate\tE", nMode == 2, 2);
    AddCheckEntry(pMenu, "Scale\tR", nMode == 3, 3);
    pMenu->addSeparator();
    AddCheckEntry(pMenu, "Global space\tQ (toggles)", nSpace == 0, 10);
    AddCheckEntry(pMenu, "Local space\t", nSpace == 2, 12);
    pMenu->addSeparator();
    const bool bTargets = m_p3dDisplaySystem->m_pTransformManipulator->HasTargets();
    AddEntry(pMenu, "Orient Z to look vector\tY", 20)->setEnabled(bTargets);
    AddEntry(pMenu, "Orient Y to look vector", 21)->setEnabled(bTargets);
    AddEntry(pMenu, "Orient X to look vector", 22)->setEnabled(bTargets);
    // A hint rather than a command. It is disabled so that it cannot be chosen, and -1 falls
    // outside every range ApplyGizmoMenuChoice handles.
    AddEntry(pMenu, "Hold 'T' to move object to next spot clicked", -1)->setEnabled(false);
}

void CTreeWindow::ApplyGizmoMenuChoice(QAction* pChosen)
{
    if (pChosen != nullptr)
    {
        const int nChoice = pChosen->data().toInt();
        EyeProperty* pMode = m_vProperties[ePropManipulatorMode];
        // Choosing the mode that is already active switches the manipulator off. With mode 2
        // active, "Rotate" sets 0, while "Scale" sets 3.
        if (nChoice >= 1 && nChoice <= 3)
            pMode->SetInt(pMode->GetInt() == nChoice ? 0 : nChoice);
        else if (nChoice == 10 || nChoice == 12)
            m_vProperties[ePropManipulatorSpace]->SetInt(nChoice - 10);
        else if (nChoice >= 20 && nChoice <= 22)
        {
            const SViewState* pView = m_p3dDisplaySystem->GetActiveViewState();
            // The view state's direction is negated before it is handed to the manipulator as the
            // target vector.
            const EyeVec3 vLook(-pView->m_afDirection[0], -pView->m_afDirection[1], -pView->m_afDirection[2]);
            // The order matches the entries, Z, Y, X: choice 20 takes index 0, the Z axis, and
            // choice 22 takes index 2, the X axis.
            const EyeVec3 avAxes[3] = {EyeVec3(0, 0, 1), EyeVec3(0, 1, 0), EyeVec3(1, 0, 0)};
            m_p3dDisplaySystem->m_pTransformManipulator->OrientAxisToVector(avAxes[nChoice - 20], vLook);
        }
        // The property values are set first, then the container, the property bar and the toolbar
        // are refreshed in that order, so the displays are updated after the new mode or space is
        // in place.
        EyePropertyContainer::Update();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
        UpdateToolbar();
    }
    RequestRedraw();
}

void CTreeWindow::SlotGizmo()
{
    QMenu cMenu;
    BuildGizmoMenu(&cMenu);
    // The chosen action belongs to cMenu, so it has to be evaluated before the menu goes out of
    // scope. A dismissed menu yields null, which ApplyGizmoMenuChoice accepts.
    ApplyGizmoMenuChoice(cMenu.exec(QCursor::pos()));
}

void CTreeWindow::BuildCollisionMenu(QMenu* pMenu)
{
    // Three groups share one number range: 0 to 3 for quality, 100 to 103 for overlap prevention
    // and 200 for the spherical test. The last two groups are disabled while quality is 0, "None".
    const int32_t nQuality = m_cTreeModel.m_eCollisionQuality;
    const char* const c_aszQualities[4] = {"None", "Low quality", "Medium quality", "High quality"};
    for (int i = 0; i < 4; ++i)
        AddCheckEntry(pMenu, c_aszQualities[i], nQuality == i, i);
    pMenu->addSeparator();
    QMenu* pOverlap = pMenu->addMenu("Cluster plane overlap prevention");
    pOverlap->setEnabled(nQuality != 0);
    const char* const c_aszOverlaps[4] = {"None", "Low", "Medium", "High"};
    const float c_afOverlaps[4] = {0.0f, 0.15f, 0.35f, 0.8f};
    // Each overlap entry carries its number for telling the group apart and its actual scale in
    // the "overlap" property, so the table of values is needed only here. A stored scale that
    // matches none of the four, such as 0.5, leaves them all unchecked.
    for (int i = 0; i < 4; ++i)
        AddCheckEntry(pOverlap, c_aszOverlaps[i],
                      SameValue(m_cTreeModel.m_fClusterPlaneScale, c_afOverlaps[i]), 100 + i)
            ->setProperty("overlap", c_afOverlaps[i]);
    AddCheckEntry(pMenu, "Use spherical test for leaves", m_cTreeModel.m_bSphericalTests, 200)
        ->setEnabled(nQuality != 0);
}

void CTreeWindow::ApplyCollisionMenuChoice(QAction* pChosen)
{
    if (pChosen == nullptr)
        return;
    // Picking "Medium" overlap, for example, arrives as 102 and stores the 0.35 held in the
    // action's property. The spherical test flips the model's own flag instead of reading the
    // check mark.
    const int nChoice = pChosen->data().toInt();
    if (nChoice >= 0 && nChoice <= 3)
        m_cTreeModel.m_eCollisionQuality = nChoice;
    else if (nChoice >= 100 && nChoice <= 103)
        m_cTreeModel.m_fClusterPlaneScale = pChosen->property("overlap").toFloat();
    else if (nChoice == 200)
        m_cTreeModel.m_bSphericalTests = !m_cTreeModel.m_bSphericalTests;
    else
        return;
    // Reached only after a recognised choice, so dismissing the menu does not cause everything to
    // be marked dirty. Picking the value that is already set does still mark it.
    m_cTreeModel.MarkAllDirty();
    RequestRedraw();
}

void CTreeWindow::SlotCollision()
{
    QMenu cMenu;
    BuildCollisionMenu(&cMenu);
    ApplyCollisionMenuChoice(cMenu.exec(QCursor::pos()));
}

void CTreeWindow::BuildTransformMenu(QMenu* pMenu)
{
    // Offers the same modes as the gizmo menu plus "Select" for mode 0, but each entry triggers
    // its own slot, so no data words are needed and the result of exec is ignored.
    const int32_t nMode = m_vProperties[ePropManipulatorMode]->GetInt();
    connect(AddCheckEntry(pMenu, "Select", nMode == 0), &QAction::triggered, this, &CTreeWindow::SlotSelect);
    connect(AddCheckEntry(pMenu, "Translate\tW", nMode == 1), &QAction::triggered, this,
            &CTreeWindow::SlotTranslate);
    connect(AddCheckEntry(pMenu, "Rotate\tE", nMode == 2), &QAction::triggered, this,
            &CTreeWindow::SlotRotate);
    connect(AddCheckEntry(pMenu, "Scale\tR", nMode == 3), &QAction::triggered, this, &CTreeWindow::SlotScale);
}

void CTreeWindow::SlotTransformMenu()
{
    QMenu cMenu;
    BuildTransformMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::BuildWindowMenu(QMenu* pMenu)
{
    connect(AddEntry(pMenu, "Edit window properties..."), &QAction::triggered, this,
            [this] { SlotWindowProperties(true); });
    pMenu->addSeparator();
    // Adds one checkable entry tied to a boolean property: the property gives the check mark, the
    // member function does the toggling. The property and slot must belong together, or the mark
    // would show a different setting from the one clicked.
    auto Toggle = [this, pMenu](const char* szText, int nProperty, void (CTreeWindow::*pfnSlot)())
    {
        connect(AddCheckEntry(pMenu, szText, m_vProperties[nProperty]->GetBool()), &QAction::triggered, this,
                pfnSlot);
    };
    Toggle("Overlay", ePropShowOverlay, &CTreeWindow::ToggleOverlay);
    Toggle("Light", ePropShowLight, &CTreeWindow::ToggleLight);
    AddFanEntries(pMenu->addMenu("Show fan"));
    Toggle("Axis indicator", ePropShowAxisIndicator, &CTreeWindow::ToggleAxisIndicator);
    Toggle("Height indicator", ePropShowHeight, &CTreeWindow::ToggleHeightIndicator);
    Toggle("Ground", ePropShowGround, &CTreeWindow::ToggleGroundShadow);
    Toggle("Grid", ePropShowGrid, &CTreeWindow::ToggleGrid);
    pMenu->addSeparator();
    connect(AddEntry(pMenu, "Edit background properties..."), &QAction::triggered, this,
            &CTreeWindow::SlotEditBackground);
}

void CTreeWindow::SlotWindowMenu()
{
    QMenu cMenu;
    BuildWindowMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::BuildResolutionMenu(QMenu* pMenu)
{
    // Lower numbers mean finer previews, from 0 for "High" to 1 for "Draft". The level itself is
    // the entry's data, so SlotNewResolution needs no table. A resolution between the levels, such
    // as 0.5, leaves every entry unchecked.
    const float fResolution = m_cTreeModel.m_fPreviewResolution;
    auto Entry = [this, pMenu, fResolution](const char* szText, float fLevel)
    {
        connect(AddCheckEntry(pMenu, szText, SameValue(fResolution, fLevel), fLevel), &QAction::triggered,
                this, &CTreeWindow::SlotNewResolution);
    };
    Entry("High", 0.0f);
    Entry("Medium", 0.333f);
    Entry("Low", 0.667f);
    pMenu->addSeparator();
    Entry("Draft", 1.0f);
}

void CTreeWindow::SlotResolutionMenu()
{
    QMenu cMenu;
    BuildResolutionMenu(&cMenu);
    cMenu.exec(QCursor::pos());
}

void CTreeWindow::SlotNewResolution()
{
    // The resolution menu's entries apply the level they name.
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    m_cTreeModel.SetPreviewResolution(pAction->data().toFloat());
    // The resolution buttons show the same setting, so they are refreshed after the model has
    // taken the new level.
    UpdateResolutionButtons();
    RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Light, level-of-detail and generator-force menus

void CTreeWindow::BuildLightMenu(QMenu* pMenu)
{
    // Leaves the menu empty when the model has no light. The numbers fall into three groups that
    // ApplyLightMenuChoice tells apart: negative for commands, 0 upwards for presets by position,
    // and 1000 upwards for shadow qualities.
    EyeLight* pLight = m_cTreeModel.m_pLight;
    if (pLight == nullptr)
        return;
    AddEntry(pMenu, "Edit light properties...", -1);
    QMenu* pPresets = pMenu->addMenu("Presets");
    const std::vector<SLightPreset>& vPresets = pLight->GetPresets();
    for (size_t i = 0; i < vPresets.size(); ++i)
        AddEntry(pPresets, QString::fromStdString(vPresets[i].m_strName), int(i));
    QMenu* pShadows = pMenu->addMenu("Shadows");
    EyeProperty* pQuality = pLight->FindProperty("Shadows:Quality");
    // If the light lacks the property, quality 0 is shown as the current one.
    const int32_t nQuality = pQuality != nullptr ? pQuality->GetInt() : 0;
    for (int i = 0; i < EyeLight::c_nShadowQualityCount; ++i)
        AddCheckEntry(pShadows, QString::fromStdString(EyeLight::GetShadowQualityName(i)), nQuality == i,
                      1000 + i);
    QMenu* pOcclusion = pMenu->addMenu("Ambient occlusion");
    // The key map has no key for the occlusion render, so the entry shows none.
    AddEntry(pOcclusion, "Render", -2);
    AddEntry(pOcclusion, "Clear", -3);
}

void CTreeWindow::ApplyLightMenuChoice(QAction* pChosen)
{
    EyeLight* pLight = m_cTreeModel.m_pLight;
    if (pChosen != nullptr && pLight != nullptr)
    {
        const int nChoice = pChosen->data().toInt();
        // Selecting the light brings up its properties. Everything else is deselected first, or
        // the light would only join the existing selection, and the change is announced once,
        // after both steps.
        if (nChoice == -1)
        {
            if (g_pSysApp != nullptr)
                g_pSysApp->SetAllSelected(false);
            pLight->SetSelected(true);
            if (g_pSysApp != nullptr)
                g_pSysApp->SelectionChanged(false);
        }
        else if (nChoice == -2)
            InvokeMainWindow("SlotComputeAmbientOcclusion");
        else if (nChoice == -3)
            InvokeMainWindow("SlotClearAmbientOcclusion");
        else if (nChoice >= 1000)
        {
            // The undo step is registered before the property changes, so that it can record the
            // earlier value; the preset branch keeps the same order.
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pLight, "shadow quality", false);
            if (EyeProperty* pQuality = pLight->FindProperty("Shadows:Quality"))
            {
                pQuality->SetInt(nChoice - 1000);
                // The qualified name calls the container's Update itself and bypasses any override
                // in the light's class.
                pLight->EyePropertyContainer::Update();
            }
            // Flags the shadow buffer as out of date, as it was made with the previous quality.
            m_bShadowBufferDirty = true;
        }
        else if (nChoice >= 0)
        {
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pLight, "lighting preset", false);
            pLight->ApplyPreset(nChoice);
            pLight->EyePropertyContainer::Update();
        }
    }
    RequestRedraw();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CTreeWindow::ShowLightMenu()
{
    // Stops here without a light, because BuildLightMenu would add nothing and an empty menu would
    // be run.
    if (m_cTreeModel.m_pLight == nullptr)
        return;
    QMenu cMenu;
    BuildLightMenu(&cMenu);
    ApplyLightMenuChoice(cMenu.exec(QCursor::pos()));
}

void CTreeWindow::SlotNewLightMenu()
{
    ShowLightMenu();
}

void CTreeWindow::BuildLodMenu(QMenu* pMenu)
{
    // Number 0 is the on/off switch, so the preview modes are stored one higher: mode 2, "Far",
    // carries 3. With level of detail off, only the switch is offered.
    const bool bEnabled = m_cTreeModel.m_bLodEnabled;
    AddCheckEntry(pMenu, "LOD enabled", bEnabled, 0);
    if (!bEnabled)
        return;
    pMenu->addSeparator();
    const int32_t nMode = m_cTreeModel.m_nLodPreviewMode;
    AddCheckEntry(pMenu, "Manual", nMode == 0, 1);
    QMenu* pArea = pMenu->addMenu("Screen area");
    AddCheckEntry(pArea, "Close", nMode == 1, 2);
    AddCheckEntry(pArea, "Far", nMode == 2, 3);
}

void CTreeWindow::ApplyLodMenuChoice(QAction* pChosen)
{
    // The level-of-detail switch belongs to the root node, so the root must be a start node. If it
    // is missing or of another type, the preview mode isn't changed either.
    CStartNode* pStart = dynamic_cast<CStartNode*>(m_cTreeModel.m_pRootNode);
    if (pChosen == nullptr || pStart == nullptr)
        return;
    const int nChoice = pChosen->data().toInt();
    if (nChoice == 0)
    {
        pStart->ToggleDynamicLod();
        // The model takes over the settings after the node has been toggled; the other way round
        // it would pick up the old state.
        m_cTreeModel.UpdateDynamicLodSettings();
    }
    else if (nChoice >= 1 && nChoice <= 3)
        m_cTreeModel.m_nLodPreviewMode = nChoice - 1;
}

void CTreeWindow::ShowLodMenu()
{
    QMenu cMenu;
    BuildLodMenu(&cMenu);
    ApplyLodMenuChoice(cMenu.exec(QCursor::pos()));
}

void CTreeWindow::OfferGeneratorForces()
{
    // Takes the object left by the last click and clears it at once, so the same click cannot open
    // the menu twice, even when the object turns out not to be a generator.
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(m_p3dDisplaySystem->m_pClickedObject);
    m_p3dDisplaySystem->m_pClickedObject = nullptr;
    if (pGenerator == nullptr)
        return;
    // Collects the positions of the forces whose generator set contains the clicked one. Positions
    // rather than addresses serve as data words here, so they can be checked against the list
    // after the menu closes. No menu appears if no force uses the generator.
    std::vector<int> vForces;
    for (size_t i = 0; i < m_cTreeModel.m_vForces.size(); ++i)
    {
        std::vector<CGenerator*> vSet;
        m_cTreeModel.m_vForces[i]->GetGenerators(vSet);
        if (std::find(vSet.begin(), vSet.end(), pGenerator) != vSet.end())
            vForces.push_back(int(i));
    }
    if (vForces.empty())
        return;
    QMenu cMenu;
    QPixmap cPixmap(MenuIconFolder() + "generator.png");
    if (!cPixmap.isNull())
    {
        // White is the starting value, and the colour's alpha is ignored in favour of 1.0, so the
        // generator picture is always tinted at full strength within its own outline.
        float afColor[4] = {1, 1, 1, 1};
        pGenerator->GetBackgroundIconColor(afColor);
        QPainter cPainter(&cPixmap);
        cPainter.setPen(Qt::NoPen);
        cPainter.setBrush(QColor::fromRgbF(afColor[0], afColor[1], afColor[2], 1.0));
        cPainter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        cPainter.drawRect(0, 0, cPixmap.width(), cPixmap.height());
    }
    // Serves as a heading. It can be clicked, but its -1 is treated like a dismissed menu further
    // down.
    AddEntry(&cMenu, QString("Generator '%1'").arg(QString::fromStdString(pGenerator->GetName())), -1)
        ->setIcon(QIcon(cPixmap));
    cMenu.addSeparator();
    for (int nIndex : vForces)
    {
        CForceObject* pForce = m_cTreeModel.m_vForces[size_t(nIndex)];
        QAction* pAction =
            AddEntry(&cMenu, QString("Force '%1'").arg(QString::fromStdString(pForce->GetName())), nIndex);
        EyeProperty* pColor = pForce->FindProperty("Force:Color");
        // Every entry gets the geometry picture whatever the force's kind, tinted with its
        // "Force:Color" value. A force without that property passes 0 and keeps the picture's own
        // colours.
        SetForceActionIcon(pAction, eForceGeometry, pColor != nullptr ? pColor->GetColor() : 0);
    }
    QAction* pChosen = cMenu.exec(QCursor::pos());
    const int nChoice = pChosen != nullptr ? pChosen->data().toInt() : -1;
    // exec runs its own event loop, so the index is checked against the list's present size before
    // it is used.
    if (nChoice < 0 || size_t(nChoice) >= m_cTreeModel.m_vForces.size())
        return;
    // Clear, select, then announce: the chosen force ends up as the whole selection, and listeners
    // are told only once it is complete.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    m_cTreeModel.m_vForces[size_t(nChoice)]->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    RequestRedraw();
}
