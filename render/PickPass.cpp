// The deferred pick pass of the 3D display system: one offscreen target shared by every window, the
// tree picked by colour, scene objects by depth, and what a pick request does with the result.

#include "render/3dDisplaySystem.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeDisplaySystem.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "platform/QtOpenGL.h"
#include "render/Projection.h"
#include "scene/Axis.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"

#undef __GLEW_H__
#include <QOpenGLFramebufferObject>
#define __GLEW_H__

namespace
{
// The pick target all windows share, the display system that made it and whether it went stale.
QOpenGLFramebufferObject* s_pPickTarget = nullptr;
const C3dDisplaySystem* s_pPickTargetOwner = nullptr;
// Marking is separate from deleting: the target is released at the start of the next PickPass.
bool s_bPickTargetStale = false;

// Takes the query as a member function pointer, so the null test of the application object is
// written once; without one, no key counts as held.
bool KeyHeld(bool (EyeSysApp::*pfnQuery)())
{
    return g_pSysApp != nullptr && (g_pSysApp->*pfnQuery)();
}

// A picked object drawn in front of everything (a helper dot inside the mesh it marks) answers the
// nearest depth, which wins it the click; the pivot and a drag of it keep to the depth of the object
// itself. Other depths come back as they are.
float DepthToKeep(EyeDisplayObject* pObject, const SViewState& s, float fDepth)
{
    // Depths above 0 are real hits. Just a depth at the very front, 0 or less, goes on to be
    // replaced.
    if (pObject == nullptr || fDepth > 0.0f)
        return fDepth;
    // Projects the object's own origin to window space. If a helper dot answered 0 and its origin
    // projects to 0.42, then 0.42 is kept. A failed projection, or a result on or outside the 0 to
    // 1 range, keeps the old depth.
    const EyeVec3 p = pObject->GetWorldMatrix().GetTranslation();
    double x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(p.x, p.y, p.z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &x, &y, &z) != GL_TRUE ||
        !(z > 0.0 && z < 1.0))
        return fDepth;
    return float(z);
}
} // namespace

// Resets the pointer, owner and stale flag together, so the next PickPass finds no target and
// makes a new one. Calling it with no target does no harm, as deleting null has no effect.
void C3dDisplaySystem::ReleasePickTarget()
{
    delete s_pPickTarget;
    s_pPickTarget = nullptr;
    s_pPickTargetOwner = nullptr;
    s_bPickTargetStale = false;
}

// A call for a display system that does not own the shared target is ignored; PickPass replaces a
// target with a different owner anyway.
void C3dDisplaySystem::MarkPickTargetStale(const C3dDisplaySystem* pOwner)
{
    if (s_pPickTargetOwner == pOwner)
        s_bPickTargetStale = true;
}

// Draws one object, tests the depth under the mouse and then does the same for its children. The
// draw follows the display switches for lights, fans and axis objects, so what is switched off in
// the view cannot be picked.
void C3dDisplaySystem::DepthPickObject(EyeDisplayObject* pObject)
{
    if (!pObject->IsHiddenOrIsolated())
    {
        const bool bLight = dynamic_cast<EyeLight*>(pObject) != nullptr;
        const bool bFan = dynamic_cast<CFan*>(pObject) != nullptr;
        const bool bAxis = dynamic_cast<CAxis*>(pObject) != nullptr;
        const int nFanVisibility = g_pSysApp != nullptr ? g_pSysApp->GetFanVisibility() : 0;
        // Fan visibility 0 shows fans, 1 shows them while the tree model's wind is active, and any
        // other value hides them. Other objects pass this test regardless.
        const bool bFanShown =
            !bFan || nFanVisibility == 0 ||
            (nFanVisibility == 1 && m_pTreeModel != nullptr && m_pTreeModel->IsFanWindActive());
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(pObject->GetLocalMatrix().Data());
        if ((m_bShowLights || !bLight) && bFanShown && (m_bShowAxisObjects || !bAxis))
        {
            SViewState* pState = m_apViewStates[m_nCurrentView];
            // Both object passes are drawn before the test, so the test covers everything the
            // object draws.
            for (int32_t nPass = 0; nPass < 2; ++nPass)
            {
                pState->m_nObjectPass = nPass;
                pObject->Draw(pState, false);
            }
            EyeDisplayObject::DepthPickTest(pObject);
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // A hidden object that is still active is not drawn, but its children are visited; hidden and
    // inactive together cut off the whole branch. The descent also stops at nodes.
    if ((pObject->IsHiddenOrIsolated() && pObject->IsInactive()) || pObject->IsNode())
        return;
    // The matrix has been popped by now, so a child's local matrix is applied to the caller's
    // matrix, not on top of its parent's.
    for (EyeDisplayObject* pChild : pObject->GetChildren())
        DepthPickObject(pChild);
}

// Clears the last result before picking, so a miss leaves null pointers. Depth 1 is the far plane,
// which loses to any nearer scene object. The pick-render flag stays set on return, and PickPass
// clears it at its end.
void C3dDisplaySystem::TreePick(bool bSelect)
{
    m_pPickedGenerator = nullptr;
    m_pPickedNode = nullptr;
    m_fTreeDepth = 1.0f;
    EyeDisplaySystem::WindowToViewport(m_cMouse.GetX(), m_cMouse.GetY(), m_nPickX, m_nPickY);
    SViewState* pState = m_apViewStates[m_nCurrentView];
    pState->m_bPickRender = true;
    if (m_pTreeModel != nullptr)
        m_fTreeDepth =
            m_pTreeModel->PickPass(m_pPickedGenerator, m_pPickedNode, pState, m_nPickX, m_nPickY, bSelect);
}

// BeginDepthPick must precede the first object, and the results are read after the last one,
// because the test keeps its winner in shared state across all three groups. The caller passes
// control points or an empty list as the extra objects.
void C3dDisplaySystem::ScenePick(const std::vector<EyeDisplayObject*>& vExtra)
{
    EyeDisplayObject::BeginDepthPick(m_cMouse.GetX(), m_cMouse.GetY());
    // The tree model is left out here because TreePick handles it and returns a depth of its own
    // to compare with.
    for (EyeDisplayObject* pObject : m_vRootObjects)
        if (dynamic_cast<CTreeModel*>(pObject) == nullptr)
            DepthPickObject(pObject);
    for (EyeDisplayObject* pObject : vExtra)
        DepthPickObject(pObject);
    for (EyeDisplayObject* pObject : GetModelSceneObjects())
        DepthPickObject(pObject);
    m_pPickedObject = EyeDisplayObject::GetPickedObject();
    m_fPickedDepth = EyeDisplayObject::GetPickedDepth();
}

// Rebuilds the active quadrant's viewport and projection before picking, so the pick sees the same
// geometry as that view. The current view must be set first, as PickPass takes its view state from
// it.
void C3dDisplaySystem::PickInFourViews(const SViewRect& r)
{
    SViewState* pState = m_apViewStates[m_nActiveView];
    CProjection* pProjection = m_apProjections[m_nActiveView];
    m_nCurrentView = m_nActiveView;
    // The quadrants are numbered from the upper left across: the perspective view (2) sits first.
    static constexpr int32_t c_anPlaceOfView[4] = {1, 2, 0, 3};
    // View 2 maps to place 0, view 0 to place 1 and view 1 to place 2; the mask keeps the index
    // inside the four entries.
    pState->m_nPlaceInLayout = c_anPlaceOfView[m_nActiveView & 3];
    pState->m_nViewsInLayout = 4;
    SetupRenderState();
    SetViewportWithSafeFrame(r.x, r.y, r.w, r.h, true);
    pProjection->SetSize(uint32_t(r.w), uint32_t(r.h));
    pState->m_bShadowRender = false;
    pProjection->ApplyProjection(false);
    PickPass();
}

// Runs the pending request once: it prepares the shared target, picks the tree, the scene objects
// or both as the request needs, acts on the nearest hit and clears the request. Smaller depths are
// nearer, and on equal depths the scene object wins over the tree.
void C3dDisplaySystem::PickPass()
{
    m_pClickedObject = nullptr;
    UnbindShaderProgram();

    // One target for all windows, made again for another window or another size.
    if (s_pPickTarget != nullptr && (s_pPickTargetOwner != this || s_bPickTargetStale ||
                                     s_pPickTarget->size() != QSize(m_nWidth, m_nHeight)))
        ReleasePickTarget();
    if (s_pPickTarget == nullptr)
    {
        QOpenGLFramebufferObjectFormat cFormat;
        cFormat.setMipmap(false);
        // No multisampling: it would average colours along edges, and the tree is recognised by
        // exact colour. The depth attachment lets nearer surfaces hide farther ones.
        cFormat.setSamples(0);
        cFormat.setAttachment(QOpenGLFramebufferObject::Depth);
        cFormat.setTextureTarget(GL_TEXTURE_2D);
        cFormat.setInternalTextureFormat(GL_RGBA8);
        s_pPickTarget = new QOpenGLFramebufferObject(QSize(m_nWidth, m_nHeight), cFormat);
        s_pPickTargetOwner = this;
        s_bPickTargetStale = false;
    }
    // From here on each way out has to release the target, or later drawing would land in it
    // instead of the window.
    s_pPickTarget->bind();

    const int32_t nRequest = m_nPickRequest;
    SViewState* pState = m_apViewStates[m_nCurrentView];
    CEditTools* pTools = GetEditTools();
    if (nRequest == ePickSelect && pTools->IsVertexToolActive())
    {
        // A click of the vertex tool picks vertices of the edit node before anything else.
        EyeDisplaySystem::WindowToViewport(m_cMouse.GetX(), m_cMouse.GetY(), m_nPickX, m_nPickY);
        if (pTools->PickVertices(m_nPickX, m_nPickY, pState))
        {
            // The edit node becomes the ray-cast target, as a normal click on a node would make
            // it.
            m_pRayCastTargetNode = m_pTreeModel != nullptr ? m_pTreeModel->GetEditNode() : nullptr;
            m_bRayCastTarget = m_pRayCastTargetNode != nullptr;
            // This early exit does its own clean-up. The pick-render flag needs none, because
            // TreePick has not set it yet.
            m_nPickRequest = ePickNone;
            s_pPickTarget->release();
            UnbindShaderProgram();
            return;
        }
    }

    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Has to come before the deselection below, so that the stored selection is the one from
    // before this click.
    if (m_pTreeModel != nullptr)
        m_pTreeModel->StoreGeneratorSelection();

    const bool bPlaceKey = g_pSysApp != nullptr && g_pSysApp->IsKeyDown('T');
    // A plain click replaces the selection, so everything is cleared first. With Ctrl, Alt, Shift
    // or T held the old selection stays.
    if (nRequest == ePickSelect && !KeyHeld(&EyeSysApp::IsControlDown) && !KeyHeld(&EyeSysApp::IsAltDown) &&
        !KeyHeld(&EyeSysApp::IsShiftDown) && !bPlaceKey)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
        DeselectAll();
    }
    // The hover requests below do nothing while a stroke is being drawn, so moving the mouse does
    // not change its hover object or pivot.
    const bool bStroke = m_bStrokeInProgress;

    switch (nRequest)
    {
    case ePickSelect:
    {
        m_pRayCastTargetNode = nullptr;
        // The generators' own pickable objects (control points) take part in the depth pick.
        std::vector<EyeDisplayObject*> vPickables;
        // Without this list the control points could not be hit, since ScenePick skips the tree
        // model that supplies them.
        if (m_pTreeModel != nullptr)
            m_pTreeModel->CollectGeneratorPickables(vPickables);
        TreePick(true);
        const bool bHit = m_pPickedGenerator != nullptr || m_pPickedNode != nullptr;
        ScenePick(vPickables);
        EyeDisplayObject* pObject = m_pPickedObject;
        // A copy, because m_fPickedDepth is overwritten further down while the comparisons still
        // need the object's own depth.
        const float fObjectDepth = m_fPickedDepth;
        if (bPlaceKey)
        {
            // T held: the gizmo's targets go to the point under the mouse; the selection and the
            // ray-cast target stay.
            m_pRayCastTargetNode = m_pTreeModel != nullptr ? m_pTreeModel->m_pRayCastTarget : nullptr;
            // With the tree at 0.40 and an object at 0.55 the tree is in front and 0.40 is kept.
            // The depth must be settled before UpdatePivotFromDepth, whose pivot is then handed to
            // the manipulator.
            if (bHit && (pObject == nullptr || fObjectDepth > m_fTreeDepth))
                m_fPickedDepth = m_fTreeDepth;
            UpdatePivotFromDepth();
            float afRay[6];
            GetMouseRay(&afRay[0], &afRay[3]);
            const SViewState* pActive = m_apViewStates[m_nActiveView];
            m_pTransformManipulator->PlaceAtPoint(
                m_vPivot,
                EyeVec3(pActive->m_afDirection[0], pActive->m_afDirection[1], pActive->m_afDirection[2]),
                pObject != nullptr ? pObject : static_cast<EyeDisplayObject*>(m_pPickedNode), afRay);
            // Leaves before the selection code, but the clean-up after the switch still runs.
            break;
        }
        CNode* pCandidate = pObject == nullptr && bHit ? m_pPickedNode : nullptr;
        EyeSandboxIcon* pPicked = pObject;
        if (bHit && (pObject == nullptr || fObjectDepth > m_fTreeDepth))
        {
            // The tree is nearer than any scene object.
            const int nEditMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
            pPicked = nullptr;
            // Edit mode 0 selects generators, while 1 and above select single nodes.
            if (nEditMode < 1)
            {
                if (m_pPickedGenerator != nullptr || pCandidate == nullptr)
                    pPicked = m_pPickedGenerator;
                else
                {
                    // A node's geometry without its generator: editing switches to that node.
                    pTools->EnterNodeEdit(true);
                    pPicked = pCandidate;
                }
            }
            else if (pCandidate != nullptr)
                pPicked = pCandidate;
            m_fPickedDepth = m_fTreeDepth;
        }
        else
            m_fPickedDepth = DepthToKeep(pObject, *pState, m_fPickedDepth);
        m_pRayCastTargetNode = pCandidate;
        m_bRayCastTarget = pCandidate != nullptr;
        // Alt toggles the object, Shift adds it to the selection, and a click without either also
        // records it as the clicked object.
        if (pPicked != nullptr)
        {
            if (KeyHeld(&EyeSysApp::IsAltDown))
            {
                pPicked->SetSelected(!pPicked->IsSelected());
                // Alt on a selected object has just deselected it, so it is dropped as pick result
                // and ray-cast target too; the code below then treats the click as having hit
                // nothing.
                if (!pPicked->IsSelected())
                {
                    m_pRayCastTargetNode = nullptr;
                    m_bRayCastTarget = false;
                    pPicked = nullptr;
                }
            }
            else
            {
                if (!KeyHeld(&EyeSysApp::IsShiftDown))
                    m_pClickedObject = pPicked;
                pPicked->SetSelected(true);
            }
        }
        // The selected item is held through a more general type, so the cast gives the display
        // object or null. This also replaces the object ScenePick stored when the tree was nearer.
        m_pPickedObject = dynamic_cast<EyeDisplayObject*>(pPicked);
        if (pPicked != nullptr)
        {
            UpdatePivotFromDepth();
            if (dynamic_cast<EyeLight*>(pPicked) != nullptr || dynamic_cast<CFan*>(pPicked) != nullptr)
            {
                // Lights and the wind object are turned, not moved.
                m_pTransformManipulator->SetModeMask(CTransformManipulator::c_uiRotateMask);
                m_bManipulatorPicked = true;
                // The pivot was computed just above, yet it is marked invalid for lights and fans,
                // because a click on them leads to turning them and not to a pivot.
                m_bPivotValid = false;
            }
        }
        else
            m_bPivotValid = false;
        UpdateManipulators();
        if (g_pSysApp != nullptr)
            g_pSysApp->SelectionChanged(false);
        break;
    }
    case ePickSceneObjectPress:
        // TreePick normally converts the mouse position, but this request does not run it, so the
        // conversion and the pick-render flag below are done here.
        EyeDisplaySystem::WindowToViewport(m_cMouse.GetX(), m_cMouse.GetY(), m_nPickX, m_nPickY);
        ScenePick({});
        // The drag starts with this depth, so a helper drawn in front of everything gets the depth
        // of its own origin and not that of the near plane.
        m_fPickedDepth = DepthToKeep(m_pPickedObject, *pState, m_fPickedDepth);
        pState->m_bPickRender = true;
        BeginSceneObjectDrag(m_pPickedObject);
        break;
    case ePickSpacePress:
    {
        // A control point under the mouse continues its owner's stroke; otherwise a node that takes
        // strokes gets a click place or a new stroke.
        std::vector<EyeDisplayObject*> vPickables;
        if (m_pTreeModel != nullptr)
            m_pTreeModel->CollectGeneratorPickables(vPickables);
        ScenePick(vPickables);
        // The control point is tested before the tree is picked at all, so it wins even where a
        // part of the tree covers it.
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(m_pPickedObject))
        {
            // The pivot is set before the stroke is extended, using the depth ScenePick has just
            // stored for the control point.
            UpdatePivotFromDepth();
            BeginHandDrawnExtension(pPoint);
            break;
        }
        TreePick(true);
        if (m_pPickedNode != nullptr && m_pPickedNode->CanBeHandDrawn())
        {
            // ScenePick left its own depth in this member; the stroke or click place belongs on
            // the tree surface, so the tree's depth replaces it first.
            m_fPickedDepth = m_fTreeDepth;
            if (pTools->GetFreehandTool() == CEditTools::eClickPlace)
                ClickPlace(m_pPickedNode);
            else
                BeginFreehandStroke(m_pPickedNode);
            // The node was highlighted while hovering; once the stroke or placement has begun the
            // highlight is removed.
            if (m_pTreeModel != nullptr)
                m_pTreeModel->SetHoverObject(nullptr);
        }
        else
            m_bPivotValid = false;
        UpdatePivotFromDepth();
        break;
    }
    case ePickSpaceHover:
        if (bStroke)
            break;
        // Scene objects are not picked for this hover, so one standing in front of the tree does
        // not block it.
        TreePick(true);
        if (m_pTreeModel != nullptr)
            m_pTreeModel->SetHoverObject(m_pPickedNode);
        if (m_pPickedNode != nullptr || m_pPickedGenerator != nullptr)
        {
            m_fPickedDepth = m_fTreeDepth;
            UpdatePivotFromDepth();
        }
        else
            m_bPivotValid = false;
        break;
    case ePickDropHover:
    {
        if (bStroke)
            break;
        TreePick(true);
        const bool bHit = m_pPickedGenerator != nullptr || m_pPickedNode != nullptr;
        ScenePick({});
        // The drop goes to whatever is nearer. With the tree at 0.30 and an object at 0.25 the
        // test fails and the object is hovered instead.
        if (bHit && (m_pPickedObject == nullptr || m_fPickedDepth > m_fTreeDepth))
        {
            // Over a batched leaf the drop goes to its generator; otherwise node editing hovers the
            // node, and generator editing drops on the node and hovers its generator.
            CNode* pKind = m_pPickedNode != nullptr        ? m_pPickedNode
                           : m_pPickedGenerator != nullptr ? m_pPickedGenerator->GetTemplateNode()
                                                           : nullptr;
            const bool bBatchedLeaf = pKind != nullptr && pKind->IsBatched();
            const int nEditMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
            if (m_pTreeModel != nullptr)
            {
                if (bBatchedLeaf)
                {
                    m_pTreeModel->SetHoverObject(m_pPickedGenerator);
                    // Clears the node left by an earlier hover, so the drop does not land on a
                    // node the mouse has since moved off.
                    m_pTreeModel->m_pDropNode = nullptr;
                }
                else if (nEditMode >= 1)
                    m_pTreeModel->SetHoverObject(m_pPickedNode);
                else
                {
                    m_pTreeModel->m_pDropNode = m_pPickedNode;
                    m_pTreeModel->SetHoverObject(m_pPickedNode != nullptr ? m_pPickedNode->GetGenerator()
                                                                          : nullptr);
                }
            }
            m_fPickedDepth = m_fTreeDepth;
            UpdatePivotFromDepth();
        }
        else
        {
            // A miss passes null here, which removes the old hover object; the pivot is left alone
            // in that case.
            if (m_pTreeModel != nullptr)
                m_pTreeModel->SetHoverObject(m_pPickedObject);
            if (m_pPickedObject != nullptr)
                UpdatePivotFromDepth();
        }
        break;
    }
    case ePickPivot:
        // The one request that picks the tree without the select flag, because it looks for a
        // point on the surface to turn about and leaves the selection alone.
        TreePick(false);
        if (m_pPickedNode != nullptr || m_pPickedGenerator != nullptr)
        {
            m_bDrawPivotMarker = true;
            m_fPickedDepth = m_fTreeDepth;
            UpdatePivotFromDepth();
        }
        else
            m_bPivotValid = false;
        break;
    default:
        break;
    }

    // Ends what TreePick or the object press switched on, so the next normal draw of this view
    // does not run in pick mode.
    pState->m_bPickRender = false;
    UnbindShaderProgram();
    s_pPickTarget->release();
    // The request is used up; without this the next pass would repeat the click.
    m_nPickRequest = ePickNone;
}
