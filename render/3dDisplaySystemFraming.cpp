// Framing, clip planes, projection switching and the navigation pivot of the 3D display system.

#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "render/CentralProjection.h"
#include "render/OrthoProjection.h"
#include "render/Projection.h"

#include <GL/glu.h>

namespace
{
// The box to frame when nothing in the scene has a size.
const EyeBounds c_boxDefaultScene(EyeVec3(-20, -20, -5), EyeVec3(20, 20, 50));

float BoxSize(const EyeBounds& b)
{
    const EyeVec3 v = b.GetSize();
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Every axis without extent gets 0.1 on both sides.
void WidenFlatAxes(EyeBounds& b)
{
    // The test is exact equality, so an axis with even a tiny extent stays as it is. A single
    // point becomes a cube with sides of 0.2 and a diagonal of about 0.35, which keeps distances
    // derived from the diagonal above zero.
    for (int i = 0; i < 3; ++i)
        if (b.vMin[i] == b.vMax[i])
        {
            b.vMin[i] -= 0.1f;
            b.vMax[i] += 0.1f;
        }
}

EyeVec3 NormalizedUnlessZero(const EyeVec3& v)
{
    const float f = v.Length();
    return f != 0.0f ? v * (1.0f / f) : v;
}

// The object with the largest sum of box extents among those that count for bounds; null when none
// has a positive sum.
EyeDisplayObject* LargestObject(const std::vector<EyeDisplayObject*>& vObjects)
{
    // The sum favours long objects over compact ones: extents of 1, 1 and 10 add up to 12 and beat
    // a cube of 3, whose sum is 9. The comparison is strict, so the first of equal objects wins.
    EyeDisplayObject* pLargest = nullptr;
    float fLargest = 0.0f;
    for (EyeDisplayObject* pObject : vObjects)
    {
        if (!pObject->ContributesToBounds())
            continue;
        if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject);
            pForce != nullptr && pForce->GetForceType() != c_nForceTypeGeometry)
            continue;
        const EyeBounds b = pObject->GetBoundingBox();
        if (!b.IsValid())
            continue;
        const EyeVec3 v = b.GetSize();
        const float fSum = v.x + v.y + v.z;
        if (fSum > fLargest)
        {
            fLargest = fSum;
            pLargest = pObject;
        }
    }
    return pLargest;
}

// Unprojects a window point through a view record; false when the matrices do not invert.
bool Unproject(const SViewState& s, double x, double y, double z, EyeVec3& rPoint)
{
    // In window coordinates z is depth, usually 0 at the near plane and 1 at the far plane. rPoint
    // is written only on success.
    double ax = 0, ay = 0, az = 0;
    if (gluUnProject(x, y, z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &ax, &ay, &az) != GL_TRUE)
        return false;
    rPoint = EyeVec3(float(ax), float(ay), float(az));
    return true;
}
} // namespace

// Merges the boxes of the root objects. When no root yields a valid box the default scene box is
// returned, and otherwise flat axes are widened, so callers can use the centre and diagonal
// without a validity check.
EyeBounds C3dDisplaySystem::ComputeSceneBounds()
{
    EyeBounds cBox;
    for (EyeDisplayObject* pObject : m_vRootObjects)
    {
        // A tree model's own box is merged as it is; every other root adds to cBox itself,
        // starting from an identity parent matrix.
        if (CTreeModel* pModel = dynamic_cast<CTreeModel*>(pObject); pModel != nullptr)
        {
            const EyeBounds cModel = pModel->GetBoundingBox();
            if (cModel.IsValid())
                cBox.Include(cModel);
            continue;
        }
        EyeMatrix4 cWorld;
        cWorld.SetIdentity();
        pObject->ComputeWorldBounds(cBox, cWorld, false);
    }
    if (!cBox.IsValid())
        return c_boxDefaultScene;
    WidenFlatAxes(cBox);
    return cBox;
}

// Both distances are fixed multiples of the scene diagonal: a diagonal of 50 gives 0.05 and 600.
// With no root objects the previous scene box and distances stay, and the view records aren't
// touched.
void C3dDisplaySystem::UpdateAutomaticClipPlanes()
{
    if (m_vRootObjects.empty())
        return;
    m_boxScene = ComputeSceneBounds();
    const float fDiagonal = m_boxScene.GetSize().Length();
    m_fAutomaticNear = 0.001f * fDiagonal;
    m_fAutomaticFar = 12.0f * fDiagonal;
    ApplyClipPlanes();
}

// The scales are factors on the automatic distances alone; manual distances are used unchanged. An
// automatic near distance of 0.05 with a near scale of 2 puts 0.1 into each view record.
void C3dDisplaySystem::ApplyClipPlanes()
{
    for (SViewState* pState : m_apViewStates)
    {
        pState->m_bAutomaticPlanes = m_bAutomaticPlanes;
        pState->m_fNearPlane = m_bAutomaticPlanes ? m_fNearScale * m_fAutomaticNear : m_fManualNear;
        pState->m_fFarPlane = m_bAutomaticPlanes ? m_fFarScale * m_fAutomaticFar : m_fManualFar;
    }
}

// Every projection is scaled, not just the active one. The scene is measured again afterwards
// because the automatic planes depend on its size.
void C3dDisplaySystem::ScaleViews(double dFactor)
{
    for (CProjection* pProjection : m_apProjections)
        pProjection->ScaleScene(static_cast<float>(dFactor));
    if (!m_vRootObjects.empty())
        UpdateAutomaticClipPlanes();
    ApplyClipPlanes();
}

// The lock of the active view decides for the whole call, even when all four views are to be
// framed. The box and axes are worked out once, and each framed projection gets the extents before
// it zooms.
void C3dDisplaySystem::ZoomAll(bool bAllViews)
{
    if (m_apProjections[m_nActiveView]->m_bLocked)
        return;
    m_boxScene = ComputeSceneBounds();
    EyeVec3 vRight(1, -1, 0), vUp(0.25f, 0.25f, 1);
    std::vector<EyeDisplayObject*> vAll;
    for (EyeDisplayObject* pObject : m_vRootObjects)
        pObject->CollectDescendants(vAll, false);
    if (m_vRootObjects.empty() || vAll.empty())
    {
        // Nothing to measure: a wide view of the default box.
        const EyeVec3 c = m_boxScene.GetCenter(), h = m_boxScene.GetSize() * 2.5f;
        // h serves as half the new extent, so the box grows to five times its size about its
        // centre. The default box becomes one from (-100, -100, -115) to (100, 100, 160).
        m_boxScene = EyeBounds(c - h, c + h);
    }
    else if (EyeDisplayObject* pLargest = LargestObject(vAll))
    {
        // The largest object's framing axes; of its right axis only the height counts, the view
        // always looks across the scene's diagonal.
        EyeVec3 vObjectRight, vObjectUp;
        pLargest->GetZoomAxes(vObjectRight, vObjectUp);
        const float e = 0.1f * BoxSize(m_boxScene);
        // Normalizing cancels the factor e, so just the directions remain. A right axis without
        // height gives (0.707, -0.707, 0).
        vRight = NormalizedUnlessZero(EyeVec3(1, -1, vObjectRight.z) * e);
        // The factor 20 pulls the up axis towards the vertical: (0, 1, 1) turns into about (0,
        // 0.05, 1).
        vUp = NormalizedUnlessZero(EyeVec3(vObjectUp.x, vObjectUp.y, 20.0f * vObjectUp.z) * e);
    }
    for (int v = 0; v < 4; ++v)
    {
        if (!bAllViews && v != m_nActiveView)
            continue;
        m_apProjections[v]->SetExtents(m_boxScene);
        m_apProjections[v]->ZoomExtents(vRight, vUp, m_fZoomSelectedBias);
    }
    m_bViewsChanged = true;
    if (!m_vRootObjects.empty() && !IsLoadingDocument())
    {
        const float fDiagonal = m_boxScene.GetSize().Length();
        m_fAutomaticNear = 0.001f * fDiagonal;
        m_fAutomaticFar = 12.0f * fDiagonal;
    }
    ApplyIconSettings();
    RequestRedraw();
}

// The box to frame joins the selected objects with the tree model's edited node or selected
// generators. When none of them has a valid box no view moves, although the scene box has been
// measured anew.
void C3dDisplaySystem::ZoomSelected(bool bAllViews)
{
    if (m_apProjections[m_nActiveView]->m_bLocked)
        return;
    m_boxScene = ComputeSceneBounds();
    std::vector<EyeDisplayObject*> vSelected;
    for (EyeDisplayObject* pObject : m_vRootObjects)
        pObject->CollectSelected(vSelected);
    EyeBounds cBox;
    for (EyeDisplayObject* pObject : vSelected)
    {
        const EyeBounds b = pObject->GetBounds(false);
        if (b.IsValid())
            cBox.Include(b);
    }
    if (m_pTreeModel != nullptr)
    {
        // The node being edited (the clicked one), or else the geometry of the selected generators.
        const CNode* pEditNode = m_pTreeModel->m_pRayCastTarget;
        const EyeBounds b =
            pEditNode != nullptr ? pEditNode->GetBoundingBox() : m_pTreeModel->GetSelectedGeneratorBounds();
        if (b.IsValid())
            cBox.Include(b);
    }
    if (!cBox.IsValid())
        return;
    WidenFlatAxes(cBox);
    EyeVec3 vRight(1, 0, 0), vUp(0, 1, 2);
    if (EyeDisplayObject* pLargest = LargestObject(vSelected))
    {
        // The largest selected object's framing axes, turned with the first selected object.
        pLargest->GetZoomAxes(vRight, vUp);
        const float e = 0.1f * BoxSize(cBox);
        // A largest object exists only if vSelected has entries, so front() is valid here.
        const EyeMatrix4 cWorld = vSelected.front()->GetWorldMatrix();
        vRight = NormalizedUnlessZero(cWorld.TransformVector(vRight * e));
        vUp = NormalizedUnlessZero(cWorld.TransformVector(vUp * e));
    }
    if (!m_vRootObjects.empty())
    {
        // The clip distances come from the whole scene and not from cBox, so they don't shrink
        // with a small selection.
        const float fDiagonal = m_boxScene.GetSize().Length();
        m_fAutomaticNear = 0.001f * fDiagonal;
        m_fAutomaticFar = 12.0f * fDiagonal;
    }
    for (int v = 0; v < 4; ++v)
        if (bAllViews || v == m_nActiveView)
            m_apProjections[v]->ZoomBox(cBox, vRight, vUp, m_fZoomSelectedBias);
    m_bViewsChanged = true;
}

// A view number outside 0 to 3 is ignored. The new projection takes over the view's grid and view
// record while the old one is deleted, so pointers to it must not be kept across this call.
void C3dDisplaySystem::SetViewProjection(int32_t nView, int32_t nKind)
{
    if (nView < 0 || nView > 3)
        return;
    CProjection*& rpProjection = m_apProjections[nView];
    const bool bShowBackground = rpProjection->m_bShowBackground;
    CProjection* pNew = nullptr;
    switch (nKind)
    {
    case eProjectionPerspective:
        pNew = new CPerspective(m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionXYPlane:
        pNew = new CXYPlane(m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionXZPlane:
        pNew = new CXZPlane(m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionYZPlane:
        pNew = new CYZPlane(m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionCamera:
        pNew = new CCamera(nullptr, m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionSceneCamera:
        pNew = new CSceneCameraProjection(m_apGrids[nView], m_apViewStates[nView]);
        break;
    case eProjectionFbxCamera:
        pNew = new CFbxCamera(m_apGrids[nView], m_apViewStates[nView]);
        break;
    default:
        EyePrintf(g_pSysApp, "<error>Invalid projection type (projection unchanged).");
        break;
    }
    if (pNew != nullptr)
    {
        delete rpProjection;
        rpProjection = pNew;
        if (nKind == eProjectionPerspective && !IsRestoringUndo())
        {
            // The new view starts framed.
            const int32_t nActive = m_nActiveView;
            // ZoomSelected and ZoomAll take their lock and target from the active view, so nView
            // stands in for it during the framing.
            m_nActiveView = nView;
            if (m_nSelectedCount > 0)
                ZoomSelected(false);
            else
                ZoomAll(false);
            m_nActiveView = nActive;
        }
    }
    rpProjection->m_bShowBackground = bShowBackground;
    rpProjection->SetExtents(ComputeSceneBounds());
}

// Asking for the current kind does nothing, except for two camera kinds, where the same kind can
// still mean another camera. Extents and background flag are read before the old projection is
// deleted and given to the new one at the end.
void C3dDisplaySystem::SetProjectionType(int32_t nKind, Eye3dCamera* pCamera, const char* szFbxCamera)
{
    const int32_t v = m_nActiveView;
    CProjection*& rpProjection = m_apProjections[v];
    const int32_t nCurrent = rpProjection->GetKind();
    if (nKind == nCurrent && nKind != eProjectionCamera && nKind != eProjectionFbxCamera)
        return;
    const EyeBounds cExtents = rpProjection->GetExtents();
    const bool bShowBackground = rpProjection->m_bShowBackground;
    auto Replace = [&](CProjection* pNew)
    {
        delete rpProjection;
        rpProjection = pNew;
    };
    auto FrameActive = [this]
    {
        if (m_nSelectedCount > 0)
            ZoomSelected(false);
        else
            ZoomAll(false);
    };
    switch (nKind)
    {
    case eProjectionPerspective:
        Replace(new CPerspective(m_apGrids[v], m_apViewStates[v]));
        FrameActive();
        break;
    case eProjectionXYPlane:
        Replace(new CXYPlane(m_apGrids[v], m_apViewStates[v]));
        break;
    case eProjectionXZPlane:
        Replace(new CXZPlane(m_apGrids[v], m_apViewStates[v]));
        break;
    case eProjectionYZPlane:
        Replace(new CYZPlane(m_apGrids[v], m_apViewStates[v]));
        break;
    case eProjectionCamera:
        if (pCamera != nullptr)
            Replace(new CCamera(pCamera, m_apGrids[v], m_apViewStates[v]));
        else
        {
            // No camera was passed in: the first scene camera is used, unless the view is already
            // of the camera kind and stays. A scene without cameras falls back to a perspective
            // view framed on everything.
            CollectSceneCameras();
            if (!m_vSceneCameras.empty())
            {
                if (nCurrent != eProjectionCamera)
                    Replace(new CCamera(m_vSceneCameras.front(), m_apGrids[v], m_apViewStates[v]));
            }
            else
            {
                if (nCurrent != eProjectionPerspective)
                    Replace(new CPerspective(m_apGrids[v], m_apViewStates[v]));
                ZoomAll(false);
            }
        }
        break;
    case eProjectionFbxCamera:
        Replace(new CFbxCamera(m_apGrids[v], m_apViewStates[v]));
        rpProjection->SetFbxCameraName(szFbxCamera != nullptr ? szFbxCamera : "");
        break;
    default:
        // The scene-camera projection is made by the tree window's camera menu with its camera.
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Invalid projection type [%d]\n", nKind);
        return;
    }
    rpProjection->m_bShowBackground = bShowBackground;
    rpProjection->SetExtents(cExtents);
}

// The handle is an index into m_vSceneCameras, not an address. With three cameras in the list 0 to
// 2 are accepted; a larger number is reported and changes nothing.
void C3dDisplaySystem::SetCameraByPointer(uint32_t uiHandle)
{
    CollectSceneCameras();
    if (uiHandle < m_vSceneCameras.size())
    {
        SetProjectionType(eProjectionCamera, m_vSceneCameras[uiHandle], nullptr);
        return;
    }
    if (m_pOwner != nullptr)
        m_pOwner->ReportError("Camera not found (projection unchanged)\n");
    else
        EyePrintf(g_pSysApp, "Camera not found (projection unchanged)\n");
}

void C3dDisplaySystem::CameraCommand(int32_t nCommand)
{
    CProjection* pProjection = m_apProjections[m_nActiveView];
    switch (nCommand)
    {
    case 0:
        pProjection->CopyCamera();
        break;
    case 1:
        pProjection->PasteCamera();
        break;
    case 2:
        pProjection->ResetCamera();
        break;
    default:
        break;
    }
    RequestRedraw();
}

void C3dDisplaySystem::ToggleBackground()
{
    CProjection* pProjection = m_apProjections[m_nActiveView];
    pProjection->m_bShowBackground = !pProjection->m_bShowBackground;
}

// The result says whether navigation may move the active view. Without a camera it is true at
// once; otherwise IsFrozen decides: 1 swaps in a perspective view, 2 forbids the movement, and any
// other value keeps the camera view. After a true result callers must fetch the projection again,
// since it may have been replaced.
bool C3dDisplaySystem::DetachCameraView()
{
    CProjection* pProjection = m_apProjections[m_nActiveView];
    Eye3dCamera* pCamera = pProjection->GetKind() == eProjectionCamera ? pProjection->GetCamera() : nullptr;
    if (pCamera == nullptr)
        return true;
    switch (pCamera->IsFrozen())
    {
    case 1:
    {
        // A frozen camera stays; the view becomes a perspective view that starts where it was.
        EyeMatrix4 cTransform;
        cTransform.SetIdentity();
        // The matrix is read before the switch, because SetViewProjection deletes the projection.
        // pCamera is used again after that, so it has to outlive the projection that returned it.
        pCamera->GetMatrix(cTransform);
        SetViewProjection(m_nActiveView, eProjectionPerspective);
        CProjection* pNew = m_apProjections[m_nActiveView];
        pNew->ZoomExtents(EyeVec3(1, 0, 0), EyeVec3(0, 0, 1), 1.0f);
        if (Eye3dCamera* pOwn = pNew->GetCamera(); pOwn != nullptr)
        {
            pOwn->SetFromMatrix(cTransform);
            pOwn->CopyFrom(pCamera);
        }
        return true;
    }
    case 2:
        return false;
    default:
        return true;
    }
}

// Unprojects the mouse position at depth 0 and depth 1, the two ends of the ray. Both arrays need
// room for three floats and are filled in every case: on failure the ray runs along the y axis
// from -10 to 10.
void C3dDisplaySystem::GetMouseRay(float* pafNear, float* pafFar)
{
    const SViewState& s = *m_apViewStates[m_nActiveView];
    const EyeVec2 p = m_cMouse.GetPosition();
    EyeVec3 vNear, vFar;
    if (!Unproject(s, p.x, p.y, 0.0, vNear) || !Unproject(s, p.x, p.y, 1.0, vFar))
    {
        EyePrintf(g_pSysApp, "<warning> Failed to compute automatic force location\n");
        vNear = EyeVec3(0, -10, 0);
        vFar = EyeVec3(0, 10, 0);
    }
    for (int i = 0; i < 3; ++i)
    {
        pafNear[i] = vNear[i];
        pafFar[i] = vFar[i];
    }
}

// Turns the picked depth under the mouse into a scene point, which becomes the pivot of all view
// records, not just the active one. On failure the previous pivot and its valid flag stay.
void C3dDisplaySystem::UpdatePivotFromDepth()
{
    const CProjection* pProjection = m_apProjections[m_nActiveView];
    const SViewState& s = *m_apViewStates[m_nActiveView];
    EyeVec3 vPoint;
    // The projection's mouse position is in view pixels; the record's viewport places the view.
    if (!Unproject(s, pProjection->m_nMouseX + s.m_anViewport[0], pProjection->m_nMouseY + s.m_anViewport[1],
                   m_fPickedDepth, vPoint))
        return;
    m_bPivotValid = true;
    m_vPivot = vPoint;
    for (SViewState* pState : m_apViewStates)
        for (int i = 0; i < 3; ++i)
            pState->m_afPivot[i] = vPoint[i];
}

// Doesn't check m_bPivotValid itself; OnMouseDoubleClick does so before calling.
void C3dDisplaySystem::FocusOnPivot()
{
    m_apProjections[m_nActiveView]->FocusOnPoint(m_vPivot);
}
