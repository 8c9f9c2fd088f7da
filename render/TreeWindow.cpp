// The tree window: construction, identity, its document block and how changed window settings take
// effect. The property table itself is in TreeWindowProperties.cpp.
#include "render/TreeWindow.h"

#include "scene/SceneCamera.h"

#include "assets/FbxSceneLoader.h"
#include "assets/TextureFiltering.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/conversion/TopoHelper.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/OpenGL.h"
#include "render/3dCamera.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/Projection.h"
#include "render/TransformManipulator.h"
#include "scene/Anchor.h"
#include "scene/Axis.h"
#include "scene/NodeManipulators.h"

#include "eye/Eye3dCamera.h"
#include "render/EditHelper.h"
#include "render/EditTools.h"
#include "scene/CollisionObject.h"
#include "scene/Fan.h"

#include <QAction>
#include <QCursor>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>

#include <algorithm>
#include <unordered_set>

// Ties one document window together: it holds the tree model, the display system that renders it
// and the handles laid over the views, and passes input, settings and commands between them.
// Settings live in properties indexed by enum, and Compute carries their changes to the renderer
// and the model. Toolbar and menu slots flip properties or model flags, or start an edit, and ask
// for a redraw. Mouse events are offered to the window's own controls first and reach the display
// system when none of them takes the event. The display system must forget registered objects
// before their owner deletes them.
CTreeWindow::CTreeWindow() : QObject(nullptr)
{
    SetName("New Grovix");
    // The list gets its full length of null entries first, so that each property has a slot at its
    // enum value. Compute checks only the length and then uses the entries directly, so an entry
    // left null would crash there.
    m_vProperties.assign(eWindowPropertyCount, nullptr);
    CreateWindowProperties();
    m_p3dDisplaySystem = std::make_unique<C3dDisplaySystem>(static_cast<EyeSandboxIcon*>(this));
    m_p3dDisplaySystem->m_pTreeModel = &m_cTreeModel;
    m_p3dDisplaySystem->GetEditTools()->SetTreeModel(&m_cTreeModel);
    // The hover tip shows the help text of the edit tools' handle under the pointer.
    m_fnHoverTipText = [this] { return m_p3dDisplaySystem->GetEditTools()->GetHoverTipText(); };
    m_p3dDisplaySystem->m_fnShowOverlay = [this] { return IsOverlayShown(); };
    // Every view loads the light's ambient colours into the model between its two object passes.
    m_p3dDisplaySystem->m_fnLightingHook = [this] { UpdateAmbientLighting(); };
    m_p3dDisplaySystem->m_fnAddBoxedText = [this](float x, float y, float fSize, int32_t nAlignment,
                                                  const float* pafColor, const std::string& strText)
    { AddBoxedOverlayText(x, y, fSize, nAlignment, pafColor, strText); };
    m_p3dDisplaySystem->AddObject(&m_cTreeModel);
    m_cTreeModel.m_pDrawDimmingContext = this;
    // A lambda without captures converts to a plain function pointer, so the window travels in the
    // separate context pointer. The callback casts it back to CTreeWindow, hence the context must
    // hold exactly that pointer: the class has several bases, and a pointer to one of them can
    // have a different address.
    m_cTreeModel.m_pfnDrawDimming = [](void* pWindow)
    { return static_cast<CTreeWindow*>(pWindow)->GetDrawDimming(); };
    // The model's light sets up the views' fixed-function light and can be picked and turned.
    m_p3dDisplaySystem->AddObject(m_cTreeModel.GetLightObject());
    // The wind object draws its fan gizmo over the views.
    m_p3dDisplaySystem->AddObject(GetFanObject(m_cTreeModel.m_pFan));
    // Both callbacks look up the display system when they are called, so it has to exist before
    // the gizmos are built and for as long as they add or remove objects.
    m_pGizmos = std::make_unique<CViewGizmos>(
        &m_cTreeModel, [this](EyeDisplayObject* p) { m_p3dDisplaySystem->AddObject(p); },
        [this](EyeDisplayObject* p) { m_p3dDisplaySystem->RemoveObject(p); });
    // The mode is asked for at each call, so the switch that Compute stores in m_bShowAxisObjects
    // takes effect without telling the axis.
    m_pGizmos->GetAxis()->m_fnDisplayMode = [this] { return m_p3dDisplaySystem->m_bShowAxisObjects ? 2 : 0; };
    m_cTreeModel.m_pAxisObject = m_pGizmos->GetAxis();
    m_pDemoCamera = std::make_unique<CDemoCamera>();
    // The edited nodes' dials and arrows: the selected nodes in node edit mode, else the edit node.
    m_pNodeManipulators = std::make_unique<CNodeManipulators>(
        [this](std::vector<CNode*>& vNodes)
        {
            // The A key hides the node handles; the edit tools say whose show.
            m_p3dDisplaySystem->GetEditTools()->CollectHandleNodes(vNodes);
        });
    m_pNodeManipulators->SetRecordFilter([this](const SManipulator& r)
                                         { return m_p3dDisplaySystem->GetEditTools()->IsHandleShown(r); });
    m_p3dDisplaySystem->AddObject(m_pNodeManipulators.get());
    // In node editing the edit tools drag the values these handles stand for.
    m_p3dDisplaySystem->GetEditTools()->SetNodeHandles(m_pNodeManipulators.get());
    // The vertex tool's selection is moved through the edit helper.
    m_pEditHelper = std::make_unique<CEditHelper>();
    m_p3dDisplaySystem->AddObject(m_pEditHelper.get());
    m_p3dDisplaySystem->GetEditTools()->SetEditHelper(m_pEditHelper.get());
    // Scene cameras preview what they see through the active window's renderer.
    CSceneCamera::s_pfnDrawThroughCamera = [](CSceneCamera* pCamera, int32_t nWidth, int32_t nHeight)
    {
        CTreeWindow* pWindow =
            g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
        if (pWindow != nullptr && pWindow->m_p3dDisplaySystem)
            pWindow->m_p3dDisplaySystem->DrawThroughSceneCamera(pCamera, nWidth, nHeight);
    };
}

// The order matters: first everything outside that points into this window lets go, then the
// helpers it points to are released, and the OpenGL objects and the property list come last. The
// members themselves are destroyed only after this body, so the display system and the model can
// still be used throughout.
CTreeWindow::~CTreeWindow()
{
    // The property bar lets go of this window's properties before they are deleted.
    if (g_pSysApp != nullptr)
        g_pSysApp->RefreshPropertyBar();
    // The light and the wind object belong to the model: the display system only forgets them.
    m_p3dDisplaySystem->ForgetObject(m_cTreeModel.GetLightObject());
    m_p3dDisplaySystem->ForgetObject(GetFanObject(m_cTreeModel.m_pFan));
    m_p3dDisplaySystem->ForgetObject(m_pNodeManipulators.get());
    // The axis belongs to m_pGizmos, so the model must not keep the pointer while the members are
    // torn down.
    m_cTreeModel.m_pAxisObject = nullptr;
    // The edit tools and the display system both hold the helper's plain pointer. Both drop it
    // before the reset deletes the helper.
    m_p3dDisplaySystem->GetEditTools()->SetEditHelper(nullptr);
    m_p3dDisplaySystem->ForgetObject(m_pEditHelper.get());
    m_pEditHelper.reset();
    // Control points outlive the display system (their nodes belong to the model, which the document
    // base deletes later): they no longer tell this window when they go. The root list holds only
    // live points, since every point leaves it when it is deleted.
    for (EyeDisplayObject* pObject : m_p3dDisplaySystem->m_vRootObjects)
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject);
            pPoint != nullptr && pPoint->m_pDisplaySystem == this)
            pPoint->m_pDisplaySystem = nullptr;
        else if (CTopoHelper* pHelper = dynamic_cast<CTopoHelper*>(pObject);
                 pHelper != nullptr && pHelper->m_pDisplaySystem == this)
            pHelper->m_pDisplaySystem = nullptr;
    // The host view makes its context current while it deletes the window: the shadow buffer goes
    // with the window instead of staying behind in the shared context for every closed tab.
    if (m_uiShadowFramebuffer != 0)
        glDeleteFramebuffers(1, &m_uiShadowFramebuffer);
    if (m_uiShadowTexture != 0)
        glDeleteTextures(1, &m_uiShadowTexture);
    // The properties belong to the container, which deletes them after this.
    m_vProperties.clear();
}

// ---------------------------------------------------------------------------------------------
// Scene objects

std::vector<EyeDisplayObject*>* CTreeWindow::GetRootObjectList()
{
    return &m_p3dDisplaySystem->m_vRootObjects;
}

void CTreeWindow::GetObjects(std::vector<EyeDisplayObject*>& vObjects)
{
    m_p3dDisplaySystem->GetObjects(vObjects);
}

void CTreeWindow::AddDisplayObject(EyeDisplayObject* pObject)
{
    m_p3dDisplaySystem->AddObject(pObject);
}

// Codes below eForceTypeCount name a force type. Higher ones name a geometry force with a ready
// mesh: eForceTypeCount + 2 takes entry 2 of the mesh list. The force is placed, named and
// computed before its undo step is recorded, and the generators are bound to it only after that.
// Returns null when the model creates no force.
CForceObject* CTreeWindow::CreateForce(int32_t nCode)
{
    // The generators as they were before: their bindings to the new force belong to the same step.
    if (g_pSysApp != nullptr)
    {
        for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
            g_pSysApp->AddUndo(pGenerator, "new force", false);
    }
    CForceObject* pForce = m_cTreeModel.CreateForce(nCode < eForceTypeCount ? nCode : eForceGeometry);
    if (pForce == nullptr)
        return nullptr;
    pForce->SetTranslation(ComputePlacementPoint());
    AddDisplayObject(pForce);
    std::string strName = GetForceTypeName(pForce->GetForceType());
    if (nCode >= eForceTypeCount)
    {
        TAssetNameList vMeshes;
        GetMeshNames(m_cTreeModel.GetAssets(), vMeshes);
        const size_t nEntry = static_cast<size_t>(nCode - eForceTypeCount);
        // A mesh entry beyond the list, for example because an asset is gone, leaves a plain
        // geometry force with its type's name. Otherwise the force takes the mesh's name, and its
        // property gets the value paired with that name, which need not equal the position in the
        // list.
        if (nEntry < vMeshes.size())
        {
            strName = vMeshes[nEntry].first;
            pForce->SetMeshChoices(vMeshes);
            if (pForce->m_pMeshProperty != nullptr)
                pForce->m_pMeshProperty->SetInt(vMeshes[nEntry].second);
        }
    }
    // The type is the force's own from the start: the next compute keeps the name given here.
    pForce->Update();
    pForce->SetName(strName);
    // Recorded only now, so that the step holds the force with its place, mesh and name. The flag
    // is true for the new object and false for the generators, which existed before.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pForce, "new force", true);
    // Every generator binds itself now, switched on where it is selected.
    for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
        pGenerator->SyncForces(m_cTreeModel.m_vForces);
    m_cTreeModel.MarkForcesChanged();
    return pForce;
}

void CTreeWindow::ForgetObject(EyeDisplayObject* pObject)
{
    m_p3dDisplaySystem->ForgetObject(pObject);
}

// ---------------------------------------------------------------------------------------------
// Identity

EyeGuid CTreeWindow::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xBF, 0xB3, 0xA2, 0xC6, 0x74, 0xA2, 0xB1, 0x4B,
                                               0x82, 0x71, 0xF0, 0x16, 0xB2, 0x2D, 0x26, 0x29};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CTreeWindow::GetClassName() const
{
    return "Tree Window";
}

std::string CTreeWindow::GetHelpFile() const
{
    return "Scene_Graph_Renderer_User_Manual.chm";
}

// Asks the property and not the manipulator, whose own value follows only in the next Compute. 2
// is the local space; 0 and 1 are global and parent.
bool CTreeWindow::IsManipulatorLocal()
{
    EyeProperty* pSpace = GetWindowProperty(ePropManipulatorSpace);
    return pSpace != nullptr && pSpace->GetInt() == 2;
}

int32_t CTreeWindow::GetEditMode() const
{
    return m_p3dDisplaySystem->GetEditTools()->GetEditMode();
}

// Enters node editing, or only refreshes the handles and the toolbar when that mode is already on.
// The guard keeps out calls that come from setting the mode buttons themselves.
void CTreeWindow::SlotNodeEdit()
{
    if (m_bUpdatingModeButtons)
        return;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    if (GetEditMode() != 1)
    {
        // Read before the mode changes, so that the node edited until now is the one that ends up
        // selected. The model and the display system each keep the ray cast target, and both must
        // name the same node; without a node the target is switched off.
        CNode* pNode = m_cTreeModel.GetEditNode();
        rSystem.GetEditTools()->EnterNodeEdit(false);
        if (pNode != nullptr)
            pNode->SetSelected(true);
        m_cTreeModel.SetRayCastTarget(pNode);
        rSystem.m_pRayCastTargetNode = pNode;
        rSystem.m_bRayCastTarget = pNode != nullptr;
    }
    rSystem.UpdateManipulators();
    UpdateToolbar();
    RequestRedraw();
}

// Returns to generator editing. When the mode is already on, or the buttons are just being
// updated, only the toolbar is refreshed, which puts a button the click has changed back in line
// with the mode.
void CTreeWindow::SlotGeneratorEdit()
{
    if (m_bUpdatingModeButtons || GetEditMode() == 0)
    {
        UpdateToolbar();
        return;
    }
    CNode* pEditNode = m_cTreeModel.GetEditNode();
    CGenerator* pGenerator = pEditNode != nullptr ? pEditNode->GetGenerator() : nullptr;
    // Without an edit node the first generator that holds a selected node is taken. The break
    // leaves only the inner loop; the outer one ends because its condition also tests pGenerator.
    // The search has to come before EnterGeneratorEdit, since it reads the selection of the node
    // mode.
    for (size_t g = 0; pGenerator == nullptr && g < m_cTreeModel.m_vGenerators.size(); ++g)
        for (CNode* pNode : m_cTreeModel.m_vGenerators[g]->GetNodes())
            if (pNode != nullptr && pNode->IsSelected())
            {
                pGenerator = m_cTreeModel.m_vGenerators[g];
                break;
            }
    m_p3dDisplaySystem->GetEditTools()->EnterGeneratorEdit();
    if (pGenerator != nullptr)
    {
        pGenerator->SetSelected(true);
        m_cTreeModel.SetRayCastTarget(pEditNode);
    }
    m_p3dDisplaySystem->UpdateManipulators();
    UpdateToolbar();
    RequestRedraw();
}

// Enters freehand editing with the edit node selected and set as ray cast target. Unlike in
// SlotNodeEdit, the target is set before the mode is entered, so the tool finds it in place from
// the start.
void CTreeWindow::SlotFreehandEdit()
{
    if (m_bUpdatingModeButtons)
        return;
    if (GetEditMode() == 2)
    {
        UpdateToolbar();
        return;
    }
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CNode* pNode = m_cTreeModel.GetEditNode();
    if (pNode != nullptr)
        pNode->SetSelected(true);
    m_cTreeModel.SetRayCastTarget(pNode);
    rSystem.m_pRayCastTargetNode = pNode;
    rSystem.m_bRayCastTarget = pNode != nullptr;
    rSystem.GetEditTools()->EnterFreehandEdit();
    UpdateToolbar();
}

// The guarded way to a window property: null for an index out of range and, once the destructor
// has cleared the list, for every index. Callers test the result, which lets them run before the
// properties exist.
EyeProperty* CTreeWindow::GetWindowProperty(int nEntry) const
{
    if (nEntry < 0 || static_cast<size_t>(nEntry) >= m_vProperties.size())
        return nullptr;
    return m_vProperties[static_cast<size_t>(nEntry)];
}

// ---------------------------------------------------------------------------------------------
// Document block

void CTreeWindow::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    CTreeDocument::Save(pXml);
    m_p3dDisplaySystem->Save(pXml);
    pXml->WriteBool("RestoreLowDetailNavState", m_bRememberedLowDetailNav);
    pXml->WriteBool("RestoreInteractiveDegradationState", m_bRememberedDegradation);
    pXml->WriteInt("RestoreExtras", m_nRememberedExtras);
}

// Reads the parts in the order Save writes them: the document, the display system, then the
// remembered toolbar states. Those are what SlotDegradationButton and SlotToggleExtras bring back,
// so something switched off before saving can return as it was after loading.
void CTreeWindow::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    CTreeDocument::Load(pXml);
    m_p3dDisplaySystem->Load(pXml);
    m_bRememberedLowDetailNav = pXml->ReadBool("RestoreLowDetailNavState", m_bRememberedLowDetailNav);
    m_bRememberedDegradation = pXml->ReadBool("RestoreInteractiveDegradationState", m_bRememberedDegradation);
    m_nRememberedExtras = pXml->ReadInt("RestoreExtras", m_nRememberedExtras);
}

// ---------------------------------------------------------------------------------------------
// Window properties

void CTreeWindow::Compute()
{
    if (m_vProperties.size() < eWindowPropertyCount)
        return;
    auto Modified = [this](int nEntry) { return m_vProperties[static_cast<size_t>(nEntry)]->IsModified(); };
    auto Bool = [this](int nEntry) { return m_vProperties[static_cast<size_t>(nEntry)]->GetBool(); };
    auto Int = [this](int nEntry) { return m_vProperties[static_cast<size_t>(nEntry)]->GetInt(); };
    auto Real = [this](int nEntry) { return float(m_vProperties[static_cast<size_t>(nEntry)]->GetReal()); };
    // Colours are packed with red in the lowest byte and alpha in the highest. 0xFF0080FF gives
    // red 1.0, green 0.502, blue 0.0 and alpha 1.0.
    auto Color = [this](int nEntry)
    {
        const uint32_t u = m_vProperties[static_cast<size_t>(nEntry)]->GetColor();
        return std::array<float, 4>{float(u & 0xFFu) / 255.0f, float((u >> 8) & 0xFFu) / 255.0f,
                                    float((u >> 16) & 0xFFu) / 255.0f, float((u >> 24) & 0xFFu) / 255.0f};
    };
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    const bool bLoading = IsLoadingDocument();

    if (Modified(ePropGridLineStyle) && !bLoading)
        rSystem.SetGridStyle(Int(ePropGridLineStyle));
    if (Modified(ePropShowGrid) && !bLoading)
        rSystem.SetGridShown(Bool(ePropShowGrid));
    // The comparison matters because mouse handling copies the display system's layout into this
    // property. Such an echo marks a change without asking for a new layout.
    if (Modified(ePropLayout) && rSystem.m_nLayout != Int(ePropLayout))
        rSystem.SetLayout(Int(ePropLayout));
    CTransformManipulator& rManipulator = *rSystem.m_pTransformManipulator;
    if (Modified(ePropManipulatorMode))
    {
        // Indexed by the mode setting: 0 select, 1 translate, 2 rotate, 3 scale, the numbers the
        // toolbar slots pass to SetManipulatorMode. A value outside this range gives mask 0, which
        // means no gizmo.
        static constexpr uint32_t c_auiModeMasks[4] = {0, CTransformManipulator::c_uiTranslateMask,
                                                       CTransformManipulator::c_uiRotateMask,
                                                       CTransformManipulator::c_uiScaleMask};
        const int32_t nMode = Int(ePropManipulatorMode);
        rManipulator.SetModeMask(nMode >= 0 && nMode <= 3 ? c_auiModeMasks[nMode] : 0);
        m_vProperties[ePropLayout]->SetInt(rSystem.m_nLayout);
        rSystem.UpdateManipulators();
        rSystem.m_bViewsChanged = true;
    }
    if (Modified(ePropManipulatorSpace))
    {
        rManipulator.m_nCoordinateSystem = Int(ePropManipulatorSpace);
        rSystem.UpdateManipulators();
    }
    if (Modified(ePropManipulatorShowText))
    {
        rManipulator.m_bShowText = Bool(ePropManipulatorShowText);
        rSystem.UpdateManipulators();
    }
    if (Modified(ePropManipulatorSmooth))
    {
        rManipulator.m_bSmoothLines = Bool(ePropManipulatorSmooth);
        rSystem.UpdateManipulators();
    }
    if (Modified(ePropManipulatorScale))
    {
        // The model keeps the plain value, while the manipulator stores three quarters of it: a
        // setting of 2.0 leaves 2.0 in the model and 1.5 in the gizmo.
        m_cTreeModel.m_fManipulatorSizeScale = Real(ePropManipulatorScale);
        rManipulator.SetSizeScale(Real(ePropManipulatorScale));
        rSystem.UpdateManipulators();
    }
    if (Modified(ePropPrintSceneGraph))
        rSystem.m_bPrintSceneGraph = Bool(ePropPrintSceneGraph);
    if (Modified(ePropZoomSelectedBias))
        rSystem.m_fZoomSelectedBias = Real(ePropZoomSelectedBias);
    if (Modified(ePropNearScale))
        rSystem.m_fNearScale = Real(ePropNearScale);
    if (Modified(ePropFarScale))
        rSystem.m_fFarScale = Real(ePropFarScale);
    if (Modified(ePropManualNear))
        rSystem.m_fManualNear = Real(ePropManualNear);
    if (Modified(ePropManualFar))
        rSystem.m_fManualFar = Real(ePropManualFar);
    if (Modified(ePropAutomaticPlanes))
        rSystem.m_bAutomaticPlanes = Bool(ePropAutomaticPlanes);
    if (Modified(ePropBackgroundColor))
        rSystem.SetBackgroundColor(Color(ePropBackgroundColor).data());
    if (Modified(ePropGridLinesColor))
        rSystem.SetGridColor(Color(ePropGridLinesColor));
    // Like the grid's style and visibility above, snapping and grid spacing are not passed on
    // while a document loads. A new setting of this kind needs the same choice: inside this block
    // it is ignored during loading, outside it is applied.
    if (!bLoading)
    {
        if (Modified(ePropTranslationSnap))
            rSystem.SetTranslationSnap(Bool(ePropTranslationSnap));
        if (Modified(ePropTranslationSpacing))
            rSystem.SetTranslationSnapSpacing(Real(ePropTranslationSpacing));
        if (Modified(ePropGridSpacing))
            rSystem.SetGridSpacing(Int(ePropGridSpacing));
        if (Modified(ePropRotationSnap))
            rSystem.SetRotationSnap(Bool(ePropRotationSnap));
        if (Modified(ePropRotationUnits))
            rSystem.SetRotationSnapUnits(Real(ePropRotationUnits));
        if (Modified(ePropScaleSnap))
            rSystem.SetScaleSnap(Bool(ePropScaleSnap));
        if (Modified(ePropScaleUnits))
            rSystem.SetScaleSnapUnits(Real(ePropScaleUnits));
    }
    if (Modified(ePropApplyToAllGrids))
        rSystem.SetApplyToAllGrids(Bool(ePropApplyToAllGrids));
    if (Modified(ePropIcons3d))
        rSystem.SetIconMode(Int(ePropIcons3d));
    if (Modified(ePropIconScale))
        rSystem.SetIconScale(Real(ePropIconScale));
    if (Modified(ePropInitialize))
        rSystem.m_nRenderStateMode = Int(ePropInitialize);
    if (Modified(ePropLighting))
        rSystem.m_bLighting = Bool(ePropLighting);
    if (Modified(ePropWireframe))
        rSystem.m_bWireframe = Bool(ePropWireframe);
    if (Modified(ePropTextureMapping))
        rSystem.m_bTextureMapping = Bool(ePropTextureMapping);
    if (Modified(ePropBackfaceCulling))
    {
        rSystem.m_bBackfaceCulling = Bool(ePropBackfaceCulling);
        // Materials set culling per draw: the model tells them it is forced.
        m_cTreeModel.m_bForceBackfaceCulling = rSystem.m_bBackfaceCulling;
    }
    if (Modified(ePropLineWidth))
        rSystem.m_fLineWidth = Real(ePropLineWidth);
    if (Modified(ePropLineSmooth))
        rSystem.m_bLineSmooth = Bool(ePropLineSmooth);
    if (Modified(ePropPointSize))
        rSystem.m_fPointSize = Real(ePropPointSize);
    if (Modified(ePropPointSmooth))
        rSystem.m_bPointSmooth = Bool(ePropPointSmooth);
    if (Modified(ePropFrustumCulling))
        rSystem.m_bFrustumCulling = Bool(ePropFrustumCulling);
    if (Modified(ePropLevelOfDetail))
        rSystem.m_bLevelOfDetail = Bool(ePropLevelOfDetail);
    // Steps through the four components by adding to the X entry, so the entries of each constant
    // must stay next to each other and in order in the enum.
    for (int i = 0; i < 4; ++i)
    {
        if (Modified(ePropUserConstant1X + i))
            m_cTreeModel.m_afUserShaderConstant1[i] = Real(ePropUserConstant1X + i);
        if (Modified(ePropUserConstant2X + i))
            m_cTreeModel.m_afUserShaderConstant2[i] = Real(ePropUserConstant2X + i);
    }

    if (Modified(ePropConserveMemory) && m_cTreeModel.m_pRootNode != nullptr)
    {
        // Geometry is kept in other buffers now: everything is built again.
        m_cTreeModel.MarkAllDirty();
        RequestRedraw();
    }
    if (Modified(ePropBackgroundImage))
    {
        // An empty image drops the current one at the next frame.
        const std::string strImage = m_vProperties[ePropBackgroundImage]->GetString();
        m_p3dDisplaySystem->m_strPendingImage = strImage.empty() ? std::string("-*-") : strImage;
    }
    if (Modified(ePropAssistEnabled))
    {
        m_cTreeModel.m_bRenderModesDirty = true;
        RequestRedraw();
    }
    if (Modified(ePropShowLabels))
        rSystem.m_nLabelMode = Int(ePropShowLabels);
    if (Modified(ePropShowLight))
        rSystem.m_bShowLights = Bool(ePropShowLight);
    // The vertex report can be edited only while the overlay is shown.
    if (Modified(ePropShowOverlay))
        m_vProperties[ePropReportVertices]->SetEditable(m_vProperties[ePropShowOverlay]->GetBool());
    if (Modified(ePropShowAxisIndicator))
        rSystem.m_bShowAxisObjects = Bool(ePropShowAxisIndicator);
    if (Modified(ePropShowHeight))
        rSystem.m_bShowHeightIndicator = Bool(ePropShowHeight);
    if (Modified(ePropCameraFbxFile))
        LoadCameraFile();
    if (Modified(ePropShowGround))
        rSystem.m_bShowGround = Bool(ePropShowGround);
    if (Modified(ePropFogStart))
        rSystem.m_fFogStart = Real(ePropFogStart);
    if (Modified(ePropFogExponent))
        rSystem.m_fFogExponent = Real(ePropFogExponent);
    // A change to one of the five values sends all five, since the display system takes the
    // capture motion as a whole. The flag is true only for style 1, the interactive one; style 2
    // is driven by AdvanceCaptureCamera.
    if (Modified(ePropCaptureStyle) || Modified(ePropCaptureLeftX) || Modified(ePropCaptureLeftY) ||
        Modified(ePropCaptureMiddleX) || Modified(ePropCaptureMiddleY))
        rSystem.SetCaptureCamera(Int(ePropCaptureStyle) == 1, Real(ePropCaptureLeftX),
                                 Real(ePropCaptureLeftY), Real(ePropCaptureMiddleX),
                                 Real(ePropCaptureMiddleY));
    if (Modified(ePropForceDebug))
    {
        // The arrows come from the branch walks, which annotate only while the switch is on: a
        // change computes the tree again so that the arrows appear or go.
        const bool bForceDebug = Bool(ePropForceDebug);
        // Compared before the flag is overwritten. The property can count as modified with the
        // same value, and then the whole tree need not be built again.
        const bool bChanged = m_cTreeModel.m_bShowDebugArrows != bForceDebug;
        m_cTreeModel.m_bShowDebugArrows = bForceDebug;
        m_cTreeModel.m_bSpineDebugging = bForceDebug;
        if (bChanged && m_cTreeModel.m_pRootNode != nullptr)
            m_cTreeModel.MarkAllDirty();
    }

    // Automatic clipping planes make the scales and the update button apply; manual ones the planes.
    const bool bAutomatic = m_vProperties[ePropAutomaticPlanes]->GetBool();
    // Exactly one of the two groups can be edited at a time, and this is set on each call, so it
    // is right even when the switch itself has not changed.
    m_vProperties[ePropUpdatePlanesNow]->SetEditable(bAutomatic);
    m_vProperties[ePropNearScale]->SetEditable(bAutomatic);
    m_vProperties[ePropFarScale]->SetEditable(bAutomatic);
    m_vProperties[ePropManualNear]->SetEditable(!bAutomatic);
    m_vProperties[ePropManualFar]->SetEditable(!bAutomatic);
    // The material textures' anisotropic filtering; the next render pass applies a change.
    SetTextureAnisotropyLevel(m_cTreeModel.GetAssets(), Int(ePropAnisotropicFiltering));
    RequestRedraw();
}

// Replaces the imported camera scene by the one the property names. The old scene is deleted in
// each case; then the new file is loaded and its first camera shown, or, with an empty name, the
// views are taken off the old cameras. A file that cannot be opened or read gives an error message
// and leaves no scene.
void CTreeWindow::LoadCameraFile()
{
    // A batch run draws no view: the camera file is not read (the setting itself is kept).
    if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode())
        return;
    // Remembered before the scene is deleted, because the last branch needs to know whether there
    // was one. With neither an old scene nor a file name there is nothing to do, not even a
    // redraw.
    const bool bHadScene = m_pFbxCameraScene != nullptr;
    const std::string strFile = m_vProperties[ePropCameraFbxFile]->GetString();
    if (!bHadScene && strFile.empty())
        return;
    DeleteFbxScene(m_pFbxCameraScene);
    if (!strFile.empty())
    {
        // Opening and importing can fail separately. A scene that opened but did not import is
        // deleted again, so a scene that remains after this has been read completely.
        CreateFbxScene(m_pFbxCameraScene, strFile);
        if (!m_pFbxCameraScene)
            EyePrintf(g_pSysApp, "<error>Camera file [%s] could not be opened; no camera is imported.\n",
                      strFile.c_str());
        else if (!m_pFbxCameraScene->ImportScene())
        {
            EyePrintf(g_pSysApp, "<error>Camera file [%s] could not be read (%s); no camera is imported.\n",
                      strFile.c_str(), m_pFbxCameraScene->GetImportError().c_str());
            DeleteFbxScene(m_pFbxCameraScene);
        }
        else
        {
            CFbxSceneLoader& rScene = *m_pFbxCameraScene;
            // These problems do not stop the import: they are listed as warnings, and the first
            // camera is still used when there is one.
            for (const std::string& strProblem : rScene.GetCameraProblems())
                EyePrintf(g_pSysApp, "<warning>Camera file [%s]: %s.\n", strFile.c_str(), strProblem.c_str());
            if (rScene.GetCameraCount() > 0)
            {
                const std::string strCamera = rScene.GetCameraName(0);
                rScene.SetCurrentCamera(strCamera.c_str());
                m_p3dDisplaySystem->SetProjectionType(eProjectionFbxCamera, m_pDemoCamera.get(),
                                                      strCamera.c_str());
            }
            else
                EyePrintf(g_pSysApp, "<warning>Camera file [%s] holds no camera.\n", strFile.c_str());
            if (rScene.GetAnimStackCount() > 0)
                rScene.SelectAnimStack(0);
            // The scene starts at the timeline's frame.
            SetFbxSceneFrame(m_pFbxCameraScene, int32_t(m_cTreeModel.m_sTimelineData.m_uiCurrentFrame));
        }
    }
    else if (bHadScene)
    {
        // Clearing the file: views that looked through its cameras become perspective views again.
        C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
        // SetProjectionType takes no view index, so each view concerned is made the active one for
        // its call. The user's active view is saved first and put back after the loop; otherwise
        // view 3 could stay active without a click.
        const int32_t nActive = rSystem.m_nActiveView;
        for (int32_t v = 0; v < 4; ++v)
        {
            if (rSystem.GetProjection(v) == nullptr ||
                rSystem.GetProjection(v)->GetKind() != eProjectionFbxCamera)
                continue;
            rSystem.m_nActiveView = v;
            rSystem.SetProjectionType(eProjectionPerspective, nullptr, nullptr);
        }
        rSystem.m_nActiveView = nActive;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RefreshTimeline();
    RequestRedraw();
}

// The flag is cleared after the step and not before it, because the step may still have to see the
// request. Clearing it here also keeps one computation from asking for idle passes for ever.
bool CTreeWindow::Animate()
{
    const bool bAnimating = AnimateStep();
    // The model's one-shot request for one more idle pass is served by this step.
    m_cTreeModel.m_bComputedSinceDraw = false;
    return bAnimating;
}

// One idle step: moves the views, the demo camera, the tree fade and, for interactive capture, the
// light. Returns true while something still moves, which tells the caller that further steps are
// wanted. Without an application the clock stands at 0.
bool CTreeWindow::AnimateStep()
{
    const auto Now = [] { return g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f; };
    CTreeModel& rModel = m_cTreeModel;
    bool bAnimating = m_p3dDisplaySystem->Animate();
    // A pending anchor refresh is served by the next frame.
    if (m_pGizmos != nullptr && m_pGizmos->IsAnchorRefreshPending())
        RequestRedraw();
    if (bAnimating)
    {
        m_pDemoCamera->Animate(Now(), rModel.GetBoundingBox());
        RequestRedraw();
    }

    // The tree fade moves linearly over the last quarter second before its end time.
    if (m_fFadeEndTime >= Now())
    {
        // The factor runs from 0 to 1 over the quarter second: 0.125 seconds before the end it is
        // 0.125 * 4 = 0.5, so a fade from 1.0 to 0.2 stands at 0.6. Past the end the target is set
        // exactly, so no rounding error of the last step remains.
        m_fFadeValue =
            m_fFadeStart + (m_fFadeTarget - m_fFadeStart) * ((Now() - (m_fFadeEndTime - 0.25f)) * 4.0f);
        bAnimating = true;
    }
    else
        m_fFadeValue = m_fFadeTarget;
    if (rModel.IsFanWindActive() || rModel.IsAnimating() || double(m_fFadeEndTime) > double(Now()))
        bAnimating = true;

    if (m_vProperties[ePropCaptureStyle]->GetInt() != 1)
    {
        // A negative time marks that no step came before. It is reset whenever the style is not
        // interactive, so a later start does not turn the light by the whole pause in one jump.
        m_fLastCaptureTime = -1.0f;
        return bAnimating;
    }
    // Interactive capture: the light turns by the pitch and azimuth rates (tenths of a degree per
    // second per unit).
    std::fill(std::begin(rModel.m_afUserShaderConstant1), std::end(rModel.m_afUserShaderConstant1), 0.0f);
    // The first interactive step only notes the time, since there is no interval to turn by yet.
    // It returns true so that a second step follows.
    if (m_fLastCaptureTime < 0.0f)
    {
        m_fLastCaptureTime = Now();
        return true;
    }
    TurnCaptureLight(Now() - m_fLastCaptureTime);
    m_fLastCaptureTime = Now();
    return true;
}

// Shared by the interactive capture and the sequence capture; only the time span passed in
// differs. Half a second at a pitch rate of 3 gives RotateX(0.5 * 3 * 10) = RotateX(15). A model
// without a light object is left alone.
void CTreeWindow::TurnCaptureLight(float fSeconds)
{
    EyeTransform* pLight = m_cTreeModel.GetLightObject();
    if (pLight == nullptr)
        return;
    const EyeAxisAngle cRotation = pLight->GetRotation();
    EyeMatrix3 M;
    M.RotateAxisAngle(cRotation);
    EyeMatrix3 Rx;
    Rx.RotateX(fSeconds * float(m_vProperties[ePropCaptureLightPitch]->GetReal()) * 10.0f);
    EyeMatrix3 Rz;
    Rz.RotateZ(fSeconds * float(m_vProperties[ePropCaptureLightAzimuth]->GetReal()) * 10.0f);
    // The present rotation is extended by the pitch and then by the azimuth. Matrix products
    // depend on their order, so exchanging the two lines would turn the light differently as soon
    // as both rates are in use.
    M = Rx.Multiply(M);
    M = Rz.Multiply(M);
    const EyeAxisAngle cResult = M.ToAxisAngle();
    pLight->SetRotation(cResult.vAxis, cResult.fAngle);
}

// Advances a captured sequence by one frame's time and acts only for capture style 2. The time
// comes from the caller and not from the clock, so the motion per frame stays the same however
// long a frame takes to render.
void CTreeWindow::AdvanceCaptureCamera(float fSeconds)
{
    if (m_vProperties.size() < eWindowPropertyCount || m_vProperties[ePropCaptureStyle]->GetInt() != 2)
        return;
    // A sequence moves the view and turns the light by the capture rates over one frame's time, the
    // way the interactive style does over the time between two idle steps.
    const float k = fSeconds * 10.0f;
    m_p3dDisplaySystem->ForwardCaptureCameraMotion(k * float(m_vProperties[ePropCaptureLeftX]->GetReal()),
                                                   k * float(m_vProperties[ePropCaptureLeftY]->GetReal()),
                                                   k * float(m_vProperties[ePropCaptureMiddleX]->GetReal()),
                                                   k * float(m_vProperties[ePropCaptureMiddleY]->GetReal()));
    TurnCaptureLight(fSeconds);
    RequestRedraw();
}

// Handles the two properties that act as buttons. They are recognised by their pointers, not by a
// value, and the ordinary settings take effect in Compute instead.
void CTreeWindow::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty == nullptr || m_vProperties.size() < eWindowPropertyCount)
        return;
    if (pProperty == m_vProperties[ePropResetToDefaults])
        ResetViewportDefaults();
    else if (pProperty == m_vProperties[ePropUpdatePlanesNow])
    {
        // The scene is measured again: the planes fit what the scene holds now.
        m_p3dDisplaySystem->UpdateAutomaticClipPlanes();
        RequestRedraw();
    }
}

// Names the same two button properties that OnPropertyChanged acts on. A new button has to be
// added in both places.
bool CTreeWindow::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr || m_vProperties.size() < eWindowPropertyCount)
        return false;
    return pProperty == m_vProperties[ePropUpdatePlanesNow] ||
           pProperty == m_vProperties[ePropResetToDefaults];
}

bool CTreeWindow::IsConservingGraphicsMemory()
{
    EyeProperty* pConserve = GetWindowProperty(ePropConserveMemory);
    return pConserve != nullptr && pConserve->GetBool();
}

bool CTreeWindow::IsOverlayShown()
{
    EyeProperty* pOverlay = GetWindowProperty(ePropShowOverlay);
    return pOverlay != nullptr && pOverlay->GetBool();
}

// ---------------------------------------------------------------------------------------------
// Display system

void CTreeWindow::ReleaseGraphics()
{
    // The context is current here: the window's own GL objects go with it.
    if (m_uiShadowFramebuffer != 0)
        glDeleteFramebuffers(1, &m_uiShadowFramebuffer);
    if (m_uiShadowTexture != 0)
        glDeleteTextures(1, &m_uiShadowTexture);
    // With the names at 0 the destructor does not delete them a second time; by then the driver
    // could have given the same numbers to other objects. The model's copy of the texture name is
    // cleared for the same reason.
    m_uiShadowFramebuffer = 0;
    m_uiShadowTexture = 0;
    m_cTreeModel.m_uiShadowTexture = 0;
    m_bShadowBufferDirty = true;
    ReleaseWindowImages();
    m_p3dDisplaySystem->ReleaseGraphics();
    CTreeDocument::ReleaseGraphics();
}

// Static, so it holds for all windows: while one is inside ShowContextMenu, a further press in
// this or another window opens no second menu.
bool CTreeWindow::s_bContextMenuIdle = true;

// Keeps the ray under the pointer as two points, near and far, for commands that run once the
// pointer has moved on.
void CTreeWindow::StorePlacementRay()
{
    float afNear[3] = {}, afFar[3] = {};
    m_p3dDisplaySystem->GetMouseRay(afNear, afFar);
    m_avPlacementRay[0] = EyeVec3(afNear[0], afNear[1], afNear[2]);
    m_avPlacementRay[1] = EyeVec3(afFar[0], afFar[1], afFar[2]);
}

// Offers a press to its takers in a fixed order, and the first one that accepts it ends the
// routing: the view's label, a waiting focus pick, the window's controls, the lightmap preview,
// the overlay, and at last the display system. Mode 0 is the left button and mode 2 the right. A
// control added above an existing one takes its presses away.
void CTreeWindow::OnMouseDown(EyeMouseState* pMouse)
{
    // Each press starts a new drag, and with it a new undo step.
    m_pDragUndoObject = nullptr;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    // A press the view first sees on a move (its own event went to a pop-up or another window) is not
    // where the user pressed: it grabs no handle, starts no navigation, pick or menu, and the gesture
    // moves nothing until its release. This also keeps a gesture that an undo ended from starting again
    // when its release and press are only found on later moves.
    if (pMouse->GetUserValue(c_nUnreportedButtonValue) != 0)
    {
        m_bIgnoreUntilRelease = true;
        return;
    }
    // A left press on the active view's name label opens the menu of that view's projection.
    if (pMouse->GetMode() == 0 && rSystem.IsOverViewLabel(pMouse) && s_bContextMenuIdle)
    {
        // This path returns before the display system's own OnMouseDown, so its mouse state is set
        // here.
        rSystem.m_cMouse.Assign(*pMouse);
        s_bContextMenuIdle = false;
        ShowContextMenu();
        s_bContextMenuIdle = true;
        return;
    }
    if (m_nPickMode == 1)
    {
        // The focus pick: the press glides the view to the surface point under the pointer, when there
        // is one, and its release selects nothing.
        if (rSystem.m_bPivotValid)
            rSystem.FocusOnPivot();
        // The pick mode ends with this press whether or not a surface point was found, and the
        // normal cursor comes back with it.
        rSystem.m_bClickWithoutDrag = false;
        m_nPickMode = 0;
        SetViewCursor(nullptr);
        RequestRedraw();
        return;
    }
    // The window's overlay controls come first; the rest goes through the display system's routing.
    if (WindowMouseDown(pMouse))
        return;
    // Read from the keyboard at this moment; the preview gets it together with the position and
    // decides what a click with Control means.
    const bool bControl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    if (pMouse->GetMode() == 0 &&
        SelectFromLightmapPreview(float(pMouse->GetX()), float(pMouse->GetY()), bControl))
        return;
    if (pMouse->GetMode() == 0 && OverlayMouseDown(float(pMouse->GetX()), float(pMouse->GetY())))
        return;
    rSystem.OnMouseDown(pMouse);
    // The window's layout setting follows the display system's, which a click on a view can change (a
    // setting the next compute has yet to apply is kept).
    if (EyeProperty* pLayout = GetWindowProperty(ePropLayout))
        if (!pLayout->IsModified() && pLayout->GetInt() != rSystem.m_nLayout)
            pLayout->SetInt(rSystem.m_nLayout);
    // The right button opens the viewport menu, unless it navigates (Alt in the second control scheme)
    // or paints with the freehand tool. Commands that place something put it where the user clicked.
    if (pMouse->GetMode() == 2 && s_bContextMenuIdle && !rSystem.GetEditTools()->IsSpaceToolActive() &&
        !(g_pSysApp != nullptr && g_pSysApp->IsNavigationModifierDown()))
    {
        s_bContextMenuIdle = false;
        // Must come before the menu opens: choosing a command moves the pointer, and the ray would
        // then go through the menu entry and not through the place that was clicked.
        StorePlacementRay();
        ShowContextMenu();
        s_bContextMenuIdle = true;
    }
}

// Mirrors the order of OnMouseDown, so that whoever took the press also gets the release. The
// display system sees only releases whose press went to it; otherwise a click on a control could
// select something in the scene.
void CTreeWindow::OnMouseUp(EyeMouseState* pMouse)
{
    // Cleared before the early returns, so the next drag starts its own undo step whichever way
    // this one ends.
    m_pDragUndoObject = nullptr;
    if (m_bIgnoreUntilRelease)
    {
        m_bIgnoreUntilRelease = false;
        RequestRedraw();
        return;
    }
    if (WindowMouseUp(pMouse))
    {
        RequestRedraw();
        return;
    }
    if (m_bLightmapPicking)
    {
        m_bLightmapPicking = false;
        return;
    }
    if (pMouse->GetMode() == 0 && OverlayMouseUp())
    {
        RequestRedraw();
        return;
    }
    m_p3dDisplaySystem->OnMouseUp(pMouse);
}

// Ends a gesture whose release the window may never see because the focus has gone. When neither
// the gizmo, the display system nor a stroke is busy, nothing is done.
void CTreeWindow::OnFocusOut(QFocusEvent* pEvent)
{
    CTreeDocument::OnFocusOut(pEvent);
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    if (!rSystem.m_pTransformManipulator->IsDragging() && !rSystem.IsDragging() &&
        !rSystem.m_bStrokeInProgress)
        return;
    // What the drag did so far stays, as the one undo step its press recorded; the release is no click.
    EyeMouseState cRelease;
    // The release is made up from the display system's last mouse state, so it happens where the
    // pointer was last seen, with mode 0 for the left button. It goes straight to the display
    // system and past this window's OnMouseUp, whose controls have no part in the drag.
    cRelease.Assign(rSystem.GetMouseState());
    cRelease.SetMode(0);
    rSystem.m_bClickWithoutDrag = false;
    rSystem.OnMouseUp(&cRelease);
    rSystem.m_bStrokeInProgress = false;
    RequestRedraw();
}

void CTreeWindow::OnMouseDoubleClick(EyeMouseState* pMouse)
{
    // Over the wind gauge a double click on the variance band starts a gust at once; anywhere else on
    // the gauge it does nothing.
    const float x = float(pMouse->GetX()), y = float(pMouse->GetY());
    if (m_cTreeModel.IsFanWindActive() && m_rWindWidget.Contains(x, y))
    {
        if (m_bWindBandHovered)
        {
            m_cTreeModel.m_sWindState.TriggerGust();
            RequestRedraw();
        }
        return;
    }
    // The presses that make up the double click may have started a drag of these controls. It is
    // stopped here so that the next move does not carry it on.
    m_bLodThumbDragging = false;
    StopWindGaugeDrags();
    m_p3dDisplaySystem->OnMouseDoubleClick(pMouse);
    if (EyeProperty* pLayout = GetWindowProperty(ePropLayout))
        pLayout->SetInt(m_p3dDisplaySystem->m_nLayout);
}

// The display system takes a 16-bit step. Clamping first keeps the direction: 40000 becomes 32767,
// while a bare cast would turn it negative.
void CTreeWindow::OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta)
{
    if (WindowMouseWheel(nDelta))
        return;
    m_p3dDisplaySystem->OnMouseWheel(pMouse, int16_t(std::clamp(nDelta, -32768, 32767)));
}

// A null cursor restores the view's normal one. Without a toolbar host or its view the call does
// nothing.
void CTreeWindow::SetViewCursor(const QCursor* pCursor)
{
    QWidget* pView = m_pToolbarHost != nullptr ? m_pToolbarHost->GetView() : nullptr;
    if (pView == nullptr)
        return;
    if (pCursor != nullptr)
        pView->setCursor(*pCursor);
    else
        pView->unsetCursor();
}

// Returns whether a redraw is needed. The routing follows the press: an ignored gesture, space
// navigation and the focus pick come before the window's controls, and the display system is last.
// pResetReference may be null, and it is only ever set to true here, so the caller has to start it
// at false.
bool CTreeWindow::OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool* pResetReference)
{
    if (m_bIgnoreUntilRelease)
        return false;
    // Updated ahead of the other branches, so the status box knows of the pointer during
    // navigation and picking too.
    m_cTreeModel.m_bPointerOverStatusBox =
        !m_rStatusBox.IsEmpty() && m_rStatusBox.Contains(float(pMouse->GetX()), float(pMouse->GetY()));
    if (IsSpaceNavigation() && !m_p3dDisplaySystem->m_bStrokeInProgress)
    {
        // Space held: every move asks the next frame for what of the tree is under the pointer, so that it
        // shows as the hover and gives the orbit its pivot. A press's pick that the next frame has not
        // served yet (a stroke's start) is kept.
        C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
        if (rSystem.m_nPickRequest == C3dDisplaySystem::ePickNone)
            rSystem.m_nPickRequest = C3dDisplaySystem::ePickSpaceHover;
        bool bJump = false;
        const bool bRedraw = rSystem.OnMouseMove(pMouse, vDelta.x, vDelta.y, bJump, 1.0f);
        if (bJump && pResetReference != nullptr)
            *pResetReference = true;
        return bRedraw;
    }
    if (m_nPickMode == 1)
    {
        // While the focus pick waits for its press, every move asks the next frame for the surface
        // point under the pointer, and the pointer is the target.
        C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
        rSystem.m_nPickRequest = C3dDisplaySystem::ePickPivot;
        bool bJump = false;
        rSystem.OnMouseMove(pMouse, vDelta.x, vDelta.y, bJump, 1.0f);
        if (m_pTargetCursor != nullptr)
            SetViewCursor(m_pTargetCursor.get());
        return true;
    }
    // The result is kept and joined to the later ones, so a badge that changes still gets its
    // redraw when the overlay or the display system reports none.
    const bool bBadgeChanged = WindowMouseMove(pMouse);
    const bool bButtonsUp = !pMouse->IsButtonDown(0) && !pMouse->IsButtonDown(1) && !pMouse->IsButtonDown(2);
    bool bOverlayRedraw = false;
    if (OverlayMouseMove(float(pMouse->GetX()), float(pMouse->GetY()), bButtonsUp, bOverlayRedraw))
        return bOverlayRedraw || bBadgeChanged;
    // A press the lightmap preview took moves nothing until its release.
    if (m_bLightmapPicking)
        return false;
    if (WindowDrag(pMouse, vDelta))
        return true;
    bool bJump = false;
    CEditTools& rTools = *m_p3dDisplaySystem->GetEditTools();
    // The state is read on both sides of the move because the move itself can engage or release
    // the bend. Only the change starts a fade; starting one on each move would set the quarter
    // second back again and again.
    const bool bBendBefore = IsBendActive(rTools);
    const bool bRedraw =
        m_p3dDisplaySystem->OnMouseMove(pMouse, vDelta.x, vDelta.y, bJump, 1.0f) || bBadgeChanged;
    // The tree fades back while a bend gizmo engages, and returns when it lets go.
    const bool bBendAfter = IsBendActive(rTools);
    if (bBendAfter != bBendBefore)
        StartTreeFade(bBendAfter);
    if (bJump && pResetReference != nullptr)
        *pResetReference = true;
    return bRedraw;
}

// The display system never gets a size below 1, while the window's own members keep the values as
// given. A size of 800 by 400 gives the ratio 2.0; 800 by 0 resizes the display system to 800 by 1
// and leaves the ratio and the edit tools' size as they were.
void CTreeWindow::SetSize(int32_t nWidth, int32_t nHeight)
{
    CTreeDocument::SetSize(nWidth, nHeight);
    m_p3dDisplaySystem->Resize(uint32_t(std::max(nWidth, 1)), uint32_t(std::max(nHeight, 1)));
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // A window without height keeps its last ratio instead of an infinite or undefined one.
    if (nHeight != 0)
    {
        m_dAspect = static_cast<double>(nWidth) / static_cast<double>(nHeight);
        m_p3dDisplaySystem->GetEditTools()->SetViewportSize(nWidth, nHeight);
    }
}

void CTreeWindow::Activate()
{
    RequestRedraw();
}

bool CTreeWindow::ReservedQuery16()
{
    return true;
}

bool CTreeWindow::ClearsOwnBackground()
{
    return true;
}

bool CTreeWindow::ReservedQuery17()
{
    return true;
}

void CTreeWindow::SetRedrawPending(int32_t)
{
    m_bRedrawPending = true;
}

std::array<float, 4> CTreeWindow::GetBackgroundColor()
{
    EyeProperty* pColor = GetWindowProperty(ePropBackgroundColor);
    // Without the property a fixed colour is used, unpacked in the same byte order as in Compute:
    // the lowest byte 0x6F becomes red 111 / 255 = 0.435, and the highest, 0xFF, gives alpha 1.0.
    const uint32_t uColor = pColor != nullptr ? pColor->GetColor() : 0xFF8E7E6Fu;
    return {static_cast<float>(uColor & 0xFFu) / 255.0f, static_cast<float>((uColor >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((uColor >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((uColor >> 24) & 0xFFu) / 255.0f};
}

// ---------------------------------------------------------------------------------------------
// Window slots reached from the toolbar, the pop-up menus and the keys

namespace
{
void RequestStatusAndRedraw()
{
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestStatusUpdate();
        g_pSysApp->RequestRedraw();
    }
}

// Hidden directly or by isolation.
bool IsHiddenObject(EyeDisplayObject* pObject)
{
    return pObject->IsHiddenOrIsolated();
}

// Shows the whole group when any of it is hidden, else hides it all.
void ToggleGroupShown(const std::vector<EyeDisplayObject*>& vGroup)
{
    // Decided once for the group before the loop changes anything. With three objects and one of
    // them hidden, all three are shown; only when none is hidden are they all hidden. An empty
    // group changes nothing. When showing, the isolation flag has to go too, since it hides an
    // object by itself.
    const bool bAnyHidden = std::any_of(vGroup.begin(), vGroup.end(), IsHiddenObject);
    for (EyeDisplayObject* pObject : vGroup)
    {
        pObject->SetHidden(!bAnyHidden);
        if (!bAnyHidden)
            continue;
        pObject->SetIsolateHidden(false);
    }
}

// The Tree generator's Boolean property; null without one.
EyeProperty* TreeSwitch(CTreeModel& rModel, const char* szName)
{
    CGenerator* pTree = rModel.FindTreeGenerator();
    return pTree != nullptr ? pTree->FindProperty(szName) : nullptr;
}

void InvokeMainWindowSlot(const char* szSlot)
{
    // Finds the slot by name, so the main window's class need not be known here. The direct
    // connection runs it before this call returns. Without an application, or when it is no
    // QObject, nothing happens.
    if (QObject* pMain = g_pSysApp != nullptr ? dynamic_cast<QObject*>(g_pSysApp) : nullptr)
        QMetaObject::invokeMethod(pMain, szSlot, Qt::DirectConnection);
}
} // namespace

// Switches between generator editing and node editing; from freehand editing it also goes back to
// the generators.
void CTreeWindow::SlotAllowNodeEditing()
{
    if (GetEditMode() != 0)
    {
        // SlotGeneratorEdit does nothing while the guard is set, so the guard is lifted for the
        // call. The old value is put back, and not simply true or false, because the slot can be
        // reached with the guard in either state.
        const bool bGuard = m_bUpdatingModeButtons;
        m_bUpdatingModeButtons = false;
        SlotGeneratorEdit();
        m_bUpdatingModeButtons = bGuard;
    }
    else
        SlotNodeEdit();
    UpdateToolbar();
    m_p3dDisplaySystem->UpdateManipulators();
    m_p3dDisplaySystem->UpdateToolHover();
    RequestRedraw();
}

// Goes round the modes in the order generator, node, freehand, generator. It uses the same slots
// as the buttons, so the selection and the ray cast target follow in the same way.
void CTreeWindow::CycleEditMode()
{
    switch (GetEditMode())
    {
    case 0:
        SlotNodeEdit();
        break;
    case 1:
        SlotFreehandEdit();
        break;
    default:
        SlotGeneratorEdit();
        break;
    }
}

void CTreeWindow::SlotRename()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RenameSelected();
}

// The action that sent the signal carries the flag in its data. Called in some other way there is
// no sender, and the slot returns.
void CTreeWindow::SlotToggleDrawFlag()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    // Forgets the set kept by SlotToggleExtras, so a flag changed by hand is not overruled by an
    // older set later. The XOR flips each bit the action names and leaves the others.
    m_nRememberedExtras = 0;
    m_cTreeModel.SetDrawFlags(m_cTreeModel.m_uiDrawFlags ^ pAction->data().toUInt());
    UpdateToolbar();
    RequestStatusAndRedraw();
}

// Switches the four extra draw flags off together and brings the same ones back. Flags of 1 + 64 +
// 128 leave 192 remembered and 1 drawn; the next call gives 193 again. With nothing remembered,
// flag 32 is switched on.
void CTreeWindow::SlotToggleExtras(bool)
{
    if (m_bUpdatingToolbar)
        return;
    constexpr uint32_t c_uiExtras = 32 + 64 + 128 + 256;
    uint32_t uiFlags = m_cTreeModel.m_uiDrawFlags;
    if ((uiFlags & c_uiExtras) != 0)
    {
        m_nRememberedExtras = int32_t(uiFlags & c_uiExtras);
        uiFlags &= ~c_uiExtras;
    }
    else
    {
        if (m_nRememberedExtras == 0)
            m_nRememberedExtras = 32;
        uiFlags |= uint32_t(m_nRememberedExtras);
    }
    m_cTreeModel.SetDrawFlags(uiFlags);
    RequestStatusAndRedraw();
}

// Flips the model's own flag and ignores the button's state. Calls that arrive while the toolbar
// is being updated are dropped, because setting a button from code can fire the same signal and
// would flip the flag back.
void CTreeWindow::SlotToggleHighlighting(bool)
{
    if (m_bUpdatingToolbar)
        return;
    m_cTreeModel.m_bSelectionHighlighting = !m_cTreeModel.m_bSelectionHighlighting;
    m_cTreeModel.m_bOutlineDirty = true;
    m_cTreeModel.SetControlPointsVisible();
    RequestRedraw();
}

// The action's data is the code that CreateForce takes, a force type or a mesh entry. It goes on
// unchanged, so the menu has to number its entries in that way.
void CTreeWindow::SlotAddForce()
{
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    CreateForce(pAction->data().toInt());
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CTreeWindow::SlotAddForceFromGenerators()
{
    CreateForceFromGenerators(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RenameSelected();
}

// Builds a geometry force whose source is the generators selected at the call. The new force ends
// up as the only selected object when an application is present, which is what the rename in
// SlotAddForceFromGenerators relies on. The caller chooses between the placement point and the
// force's own default position.
CForceObject* CTreeWindow::CreateForceFromGenerators(bool bAtPlacementPoint)
{
    std::vector<CGenerator*> vGenerators;
    // Has to come before the selection is cleared below; afterwards the list would be empty.
    m_cTreeModel.GetSelectedGenerators(vGenerators);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SetAllSelected(false);
        for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
            g_pSysApp->AddUndo(pGenerator, "new force", false);
    }
    CForceObject* pForce = m_cTreeModel.CreateForce(eForceGeometry);
    if (pForce == nullptr)
        return nullptr;
    if (bAtPlacementPoint)
        pForce->SetTranslation(ComputePlacementPoint());
    AddDisplayObject(pForce);
    pForce->Update();
    // One selected generator lends its name to the force. With none or several the name is
    // "generators", and in both cases it is made unique in the model.
    const std::string strName = vGenerators.size() == 1 ? vGenerators.front()->GetName() : "generators";
    pForce->SetName(m_cTreeModel.MakeUniqueObjectName(strName, pForce));
    // The source is switched and computed before the generators are handed over, so that the force
    // already works from generators when it receives them. The undo step follows once all of this
    // is in place.
    if (pForce->m_pSourceProperty != nullptr)
        pForce->m_pSourceProperty->SetInt(eForceSourceGenerators);
    pForce->Update();
    pForce->SetGenerators(vGenerators);
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pForce, "new force", true);
    for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
        pGenerator->SyncForces(m_cTreeModel.m_vForces);
    m_cTreeModel.MarkForcesChanged();
    // The new force is left selected: the property bar shows it and the rename that follows names it.
    pForce->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    return pForce;
}

// Creates a sphere or a capsule at the origin, both with the size 5. They differ in the flag and
// the last vector, which is (0, 0, 5) for a capsule and zero for a sphere. The old selection is
// cleared first, so the new object is selected alone, and the undo step is recorded when it is
// complete.
static void AddCollisionObject(CTreeWindow* pWindow, bool bCapsule)
{
    CTreeModel& rModel = pWindow->m_cTreeModel;
    CCollisionObject* pObject = rModel.CreateCollisionObject();
    if (pObject == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    pObject->SetName(rModel.MakeUniqueCollisionName(bCapsule ? "Capsule" : "Sphere"));
    pObject->SetSelected(true);
    pObject->SetShape(EyeVec3(0, 0, 0), 5.0f, bCapsule, EyeVec3(0, 0, bCapsule ? 5.0f : 0.0f));
    pObject->SetSelected(true);
    pWindow->AddDisplayObject(pObject);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->AddUndo(pObject, "new collision object", true);
        g_pSysApp->SelectionChanged(false);
    }
}

void CTreeWindow::SlotAddCollisionSphere()
{
    AddCollisionObject(this, false);
}

void CTreeWindow::SlotAddCollisionCapsule()
{
    AddCollisionObject(this, true);
}

// Forces that stand for generators, and geometry forces included in the model, stay out of the
// group: this button neither hides them nor counts them when it decides between showing and
// hiding.
void CTreeWindow::SlotToggleForces(bool)
{
    if (m_bUpdatingToolbar)
        return;
    std::vector<EyeDisplayObject*> vGroup;
    for (CForceObject* pForce : m_cTreeModel.m_vForces)
    {
        if (pForce->GetForceType() == eForceGeometry)
        {
            if (pForce->m_eSource == eForceSourceGenerators)
                continue;
            if (pForce->m_pIncludeInModelProperty != nullptr && pForce->m_pIncludeInModelProperty->GetBool())
                continue;
        }
        vGroup.push_back(pForce);
    }
    ToggleGroupShown(vGroup);
    RequestStatusAndRedraw();
}

void CTreeWindow::SlotToggleCollisionObjects(bool)
{
    if (m_bUpdatingToolbar)
        return;
    ToggleGroupShown(std::vector<EyeDisplayObject*>(m_cTreeModel.m_vCollisionObjects.begin(),
                                                    m_cTreeModel.m_vCollisionObjects.end()));
    RequestStatusAndRedraw();
}

void CTreeWindow::SlotToggleCameras(bool)
{
    if (m_bUpdatingToolbar)
        return;
    ToggleGroupShown(std::vector<EyeDisplayObject*>(m_cTreeModel.m_vSceneCameras.begin(),
                                                    m_cTreeModel.m_vSceneCameras.end()));
    RequestStatusAndRedraw();
}

void CTreeWindow::SlotToggleWind(bool)
{
    if (m_bUpdatingToolbar)
        return;
    if (m_cTreeModel.m_pFan != nullptr)
        m_cTreeModel.m_pFan->ToggleEnabled();
    RequestStatusAndRedraw();
}

void CTreeWindow::SlotSelect()
{
    SetManipulatorMode(0, false);
    RequestStatusAndRedraw();
}

void CTreeWindow::SlotTranslate()
{
    SetManipulatorMode(1, false);
    RequestStatusAndRedraw();
    UpdateToolbar();
}

void CTreeWindow::SlotRotate()
{
    SetManipulatorMode(2, false);
    RequestStatusAndRedraw();
    UpdateToolbar();
}

void CTreeWindow::SlotScale()
{
    SetManipulatorMode(3, false);
    RequestStatusAndRedraw();
    UpdateToolbar();
}

void CTreeWindow::SlotDelete()
{
    DeleteSelection();
}

// The edit tools come first: when they delete something of their own, the scene's selection stays.
// Otherwise the collision thread is stopped before objects go, as it could still be using them.
// The display system then forgets the selected objects, and only after that does the model delete
// them, so no view is left with a pointer to a deleted object.
void CTreeWindow::DeleteSelection()
{
    if (m_p3dDisplaySystem->DeleteToolSelection())
        return;
    m_cTreeModel.StopCollisionThread();
    DeleteSelectedSceneObjects();
    m_cTreeModel.DeleteSelection();
    m_p3dDisplaySystem->GetEditTools()->ClearBends();
    UpdateToolbar();
}

// Prepares the deletion and deletes nothing itself: the selected forces, collision objects and
// cameras leave the display system while their pointers are still valid.
void CTreeWindow::DeleteSelectedSceneObjects()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    bool bForces = false;
    for (CForceObject* pForce : m_cTreeModel.m_vForces)
        if (pForce->IsSelected())
        {
            rSystem.ForgetObject(pForce);
            bForces = true;
        }
    // The tree was computed under the forces that now go, so it is marked for a new compute, once
    // for all of them. Collision objects and cameras do not cause this here.
    if (bForces)
    {
        if (m_cTreeModel.m_pRootNode != nullptr)
            m_cTreeModel.m_pRootNode->Invalidate();
        m_cTreeModel.SetNeedsCompute();
    }
    for (CCollisionObject* pObject : m_cTreeModel.m_vCollisionObjects)
        if (pObject->IsSelected())
            rSystem.ForgetObject(pObject);
    rSystem.CollectSceneCameras();
    // The camera list is collected anew and then copied, so the loop is not disturbed when the
    // display system changes its own list while cameras leave it. A view that looks through a
    // deleted camera is reset along with it.
    const std::vector<Eye3dCamera*> vCameras = rSystem.m_vSceneCameras;
    for (Eye3dCamera* pCamera : vCameras)
        if (pCamera->IsSelected())
        {
            rSystem.ForgetObject(pCamera);
            rSystem.ResetViewsOfCamera(pCamera);
        }
}

// Appends the selected objects to the caller's list: the light, the fan and the axis first, then
// the scene's objects, then what the model adds. The light and the fan may be missing, hence the
// null test.
void CTreeWindow::GetSelectedObjects(std::vector<EyeDisplayObject*>& vObjects)
{
    for (EyeDisplayObject* pSingleton : {m_cTreeModel.GetLightObject(), GetFanObject(m_cTreeModel.m_pFan),
                                         static_cast<EyeDisplayObject*>(m_pGizmos->GetAxis())})
        if (pSingleton != nullptr && pSingleton->IsSelected())
            vObjects.push_back(pSingleton);
    std::vector<EyeDisplayObject*> vScene;
    m_p3dDisplaySystem->CollectSelectedSceneObjects(vScene);
    vObjects.insert(vObjects.end(), vScene.begin(), vScene.end());
    m_cTreeModel.UpdateCounts(vObjects, false);
    // The model lists its forces, collision objects and cameras again: each object once, in the order
    // first met.
    std::unordered_set<EyeDisplayObject*> setSeen;
    // An insert that finds the pointer already in the set reports false, and that entry is
    // removed. The list A, B, A, C, B becomes A, B, C. The set is captured by reference because
    // remove_if may copy the predicate, and each copy must see the same set. Entries the caller
    // had put in before count as well.
    vObjects.erase(std::remove_if(vObjects.begin(), vObjects.end(),
                                  [&setSeen](EyeDisplayObject* p) { return !setSeen.insert(p).second; }),
                   vObjects.end());
}

void CTreeWindow::SlotToggleLowDetailNav()
{
    if (EyeProperty* pProperty = TreeSwitch(m_cTreeModel, "Interactive Degradation:Low detail navigation"))
    {
        pProperty->SetBool(!pProperty->GetBool());
        // The qualified name calls the container's own Update and bypasses an override in the
        // generator's class. The generator exists here, since the property was found through it.
        m_cTreeModel.FindTreeGenerator()->EyePropertyContainer::Update();
    }
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestStatusUpdate();
    }
}

// Flips the generator's switch and applies it, then updates the toolbar, the property bar and the
// status, which show the same state. Without a Tree generator only the displays are refreshed.
void CTreeWindow::SlotToggleInteractiveDegradation()
{
    if (EyeProperty* pProperty = TreeSwitch(m_cTreeModel, "Interactive Degradation:Enabled"))
    {
        pProperty->SetBool(!pProperty->GetBool());
        m_cTreeModel.FindTreeGenerator()->EyePropertyContainer::Update();
    }
    UpdateToolbar();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestStatusUpdate();
    }
}

void CTreeWindow::SlotFastEdit(bool)
{
    if (m_bUpdatingToolbar)
        return;
    SlotToggleInteractiveDegradation();
}

// One button for two switches. If either is on, both states are remembered and both are switched
// off; if both are off, the remembered states return. Enabled on with low detail off becomes off
// and off, and the next press gives on and off again. Both properties must exist, otherwise
// nothing is changed.
void CTreeWindow::SlotDegradationButton(bool)
{
    if (m_bUpdatingToolbar)
        return;
    EyeProperty* pEnabled = TreeSwitch(m_cTreeModel, "Interactive Degradation:Enabled");
    EyeProperty* pLowDetail = TreeSwitch(m_cTreeModel, "Interactive Degradation:Low detail navigation");
    if (pEnabled == nullptr || pLowDetail == nullptr)
        return;
    if (pEnabled->GetBool() || pLowDetail->GetBool())
    {
        m_bRememberedDegradation = pEnabled->GetBool();
        m_bRememberedLowDetailNav = pLowDetail->GetBool();
        pEnabled->SetBool(false);
        pLowDetail->SetBool(false);
    }
    else
    {
        pLowDetail->SetBool(m_bRememberedLowDetailNav);
        pEnabled->SetBool(m_bRememberedDegradation);
    }
    m_cTreeModel.FindTreeGenerator()->EyePropertyContainer::Update();
    UpdateToolbar();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestStatusUpdate();
    }
}

void CTreeWindow::SlotToggleDisableCompute()
{
    m_cTreeModel.ToggleDisableCompute();
}

// Shows the Tree generator alone in the property bar, narrowed by the filter. The selection is
// changed object by object and reported once at the end, so the bar is told only about the final
// state. Without a Tree generator the filter is set and the selection ends up empty.
static void EditTreeGenerator(CTreeWindow* pWindow, const char* szFilter)
{
    if (g_pSysApp == nullptr)
        return;
    g_pSysApp->SetPropertyBarFilter(szFilter);
    g_pSysApp->SetAllSelected(false);
    if (CGenerator* pTree = pWindow->m_cTreeModel.FindTreeGenerator())
        pTree->SetSelected(true);
    g_pSysApp->SelectionChanged(false);
}

void CTreeWindow::SlotEditDegradation()
{
    EditTreeGenerator(this, "Degradation:");
}

void CTreeWindow::SlotEditInteractiveDegradation()
{
    // The leading space is part of the filter: it occurs in property names such as "Interactive
    // Degradation:Enabled" but not at the start of a name that begins with "Degradation:".
    EditTreeGenerator(this, " Degradation:");
}

// Only switching on has an effect; the call with false, when the button is released, is ignored.
void CTreeWindow::SlotWindowProperties(bool bShow)
{
    if (bShow && g_pSysApp != nullptr)
        g_pSysApp->ShowWindowProperties();
}

void CTreeWindow::SlotScribed(bool)
{
    m_cTreeModel.m_bScribedRenderMode = !m_cTreeModel.m_bScribedRenderMode;
    RequestRedraw();
}

void CTreeWindow::SlotConvertToHandDrawn()
{
    m_cTreeModel.ConvertSelectionToHandDrawn();
}

void CTreeWindow::SlotCut()
{
    CopySelection(nullptr, true);
}

void CTreeWindow::SlotCopy()
{
    CopySelection(nullptr, false);
}

void CTreeWindow::SlotPaste()
{
    Paste(nullptr);
}

void CTreeWindow::SlotDuplicate()
{
    Duplicate();
}

// The bool window property flips.
static void ToggleWindowSwitch(CTreeWindow* pWindow, int nEntry)
{
    EyeProperty* pProperty = pWindow->GetWindowProperty(nEntry);
    if (pProperty == nullptr)
        return;
    // The property is refreshed before it is read, so the flip starts from its present value. The
    // container's Update then handles the change; the keys and menus that use this function need
    // no code of their own for it.
    pProperty->Refresh();
    pProperty->SetBool(!pProperty->GetBool());
    pWindow->EyePropertyContainer::Update();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeWindow::ToggleOverlay()
{
    ToggleWindowSwitch(this, ePropShowOverlay);
}

void CTreeWindow::ToggleLight()
{
    ToggleWindowSwitch(this, ePropShowLight);
}

void CTreeWindow::ToggleHeightIndicator()
{
    ToggleWindowSwitch(this, ePropShowHeight);
}

void CTreeWindow::ToggleAxisIndicator()
{
    ToggleWindowSwitch(this, ePropShowAxisIndicator);
}

void CTreeWindow::ToggleGrid()
{
    ToggleWindowSwitch(this, ePropShowGrid);
}

void CTreeWindow::ToggleGroundShadow()
{
    ToggleWindowSwitch(this, ePropShowGround);
}

// A lower level means more detail: 0.0 is the high resolution and 1.0 the draft, with medium and
// low at about a third and two thirds. The buttons are updated after the model, because they show
// the level it has now.
static void SetResolution(CTreeWindow* pWindow, float fLevel)
{
    pWindow->m_cTreeModel.SetPreviewResolution(fLevel);
    pWindow->UpdateResolutionButtons();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTreeWindow::SlotHighResolution()
{
    SetResolution(this, 0.0f);
}

void CTreeWindow::SlotMediumResolution()
{
    SetResolution(this, 0.333f);
}

void CTreeWindow::SlotLowResolution()
{
    SetResolution(this, 0.667f);
}

void CTreeWindow::SlotDraftResolution()
{
    SetResolution(this, 1.0f);
}

// Hooks for the season selector, null until something sets them. Both are needed, and
// PopUpSeasonSelector does nothing while one is missing.
QWidget* (*CTreeWindow::s_pfnCreateSeasonSelector)(QWidget*) = nullptr;
void (*CTreeWindow::s_pfnPopUpSeasonSelector)(QWidget*, QPoint, const std::string&) = nullptr;

void CTreeWindow::PopUpSeasonSelector(QPoint cPosition, const std::string& strTitle)
{
    if (s_pfnCreateSeasonSelector == nullptr || s_pfnPopUpSeasonSelector == nullptr)
        return;
    // Created at the first use and kept, so later calls show the same widget. It gets the
    // toolbar's season button as its parent, which can be null when there is no such button.
    if (m_pSeasonSelector == nullptr)
        m_pSeasonSelector = s_pfnCreateSeasonSelector(GetToolbarButton(eButtonSeason));
    if (m_pSeasonSelector != nullptr)
        s_pfnPopUpSeasonSelector(m_pSeasonSelector, cPosition, strTitle);
}

// Opens the selector under its toolbar button, in screen coordinates, and without a title. When
// the button does not exist, the pointer's position is used. SlotSeasonMouse always opens it at
// the pointer and gives it a title.
void CTreeWindow::SlotSeason()
{
    QPushButton* pButton = GetToolbarButton(eButtonSeason);
    const QPoint cCorner =
        pButton != nullptr ? pButton->mapToGlobal(pButton->rect().bottomLeft()) : QCursor::pos();
    PopUpSeasonSelector(cCorner, std::string());
}

void CTreeWindow::SlotSeasonMouse()
{
    PopUpSeasonSelector(QCursor::pos(), "Season");
}

// Opens the main window's dialog below the Add button, or at the pointer when there is no button.
// The slot is called by name with a QPoint, so its name and parameter type must match exactly; a
// mismatch shows only at run time. The direct connection means the call returns after the slot has
// finished.
void CTreeWindow::SlotAddGeometry()
{
    if (QObject* pMain = g_pSysApp != nullptr ? dynamic_cast<QObject*>(g_pSysApp) : nullptr)
    {
        QPushButton* pButton = GetToolbarButton(eButtonAdd);
        const QPoint cCorner =
            pButton != nullptr ? pButton->mapToGlobal(pButton->rect().bottomLeft()) : QCursor::pos();
        QMetaObject::invokeMethod(pMain, "ShowAddTemplateDialog", Qt::DirectConnection,
                                  Q_ARG(QPoint, cCorner));
    }
}

void CTreeWindow::SlotAO()
{
    InvokeMainWindowSlot("SlotComputeAmbientOcclusion");
}

void CTreeWindow::SlotExport()
{
    InvokeMainWindowSlot("SlotExportSelected");
}

void CTreeWindow::SlotTexturesFinishedStreaming() {}

void CTreeWindow::SlotAddSceneAnchor() {}

void CTreeWindow::SlotToggleBeautyRender()
{
    m_bBeautyRender = !m_bBeautyRender;
    RequestRedraw();
}

void CTreeWindow::SlotComputeStyle()
{
    m_cTreeModel.ToggleComputeStyle();
    UpdateToolbar();
}
