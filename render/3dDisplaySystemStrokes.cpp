// Click placing and hand-drawn strokes: what a Space + left press on the tree starts, the points the
// mouse adds while the button is held, and the end of a stroke.
#include "render/3dDisplaySystem.h"

#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/geometry/RayCast.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "render/Projection.h"

#include <GL/glu.h>

#include <cmath>

namespace
{
// Takes window coordinates in pixels, with z as the depth from 0 at the near plane to 1 at the far
// plane, and maps them back to world space through the matrices held in s. On failure it returns
// false and leaves pafPoint unwritten.
bool UnprojectPoint(const SViewState& s, double x, double y, double z, float* pafPoint)
{
    double ax = 0.0, ay = 0.0, az = 0.0;
    if (gluUnProject(x, y, z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &ax, &ay, &az) != GL_TRUE)
        return false;
    // An almost singular matrix can still report success with infinite or NaN results. Stopped
    // here, they can't spread into the stroke plane and the stored points.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(az))
        return false;
    pafPoint[0] = float(ax);
    pafPoint[1] = float(ay);
    pafPoint[2] = float(az);
    return true;
}

EyeVec3 Vec(const float* p)
{
    return EyeVec3(p[0], p[1], p[2]);
}

void Store(float* p, const EyeVec3& v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
} // namespace

// Stores the plane as a unit normal n and a distance d with n·p + d = 0 for points on it. The
// order of b and c sets the side the normal faces. For a (0,0,5), b (1,0,5) and c (0,1,5) the
// normal is (0,0,1), the distance -5 and the returned length 1. The length is taken before
// scaling, so 0 means that the points lie on one line.
float C3dDisplaySystem::PlaneFromThreePoints(float* pafPlane, const float* a, const float* b, const float* c)
{
    const EyeVec3 vA = Vec(a);
    EyeVec3 n = (Vec(b) - vA).Cross(Vec(c) - vA);
    const float fLength = n.Length();
    // Points on one line leave a zero normal, which IntersectRayPlane turns down because its slope
    // is then 0.
    if (fLength != 0.0f)
        n = n * (1.0f / fLength);
    Store(pafPlane, n);
    pafPlane[3] = -n.Dot(vA);
    return fLength;
}

// The ray is six floats, origin then direction. The plane is one-sided: a hit counts when the ray
// runs against the normal. With the plane (0,0,1,0), a ray from (0,0,10) along (0,0,-1) has s = -1
// and t = 10 and hits the origin, while a ray coming up from below has s = 1 and misses.
bool C3dDisplaySystem::IntersectRayPlane(const float* pafRay, const float* pafPlane, float* pafPoint)
{
    const EyeVec3 n = Vec(pafPlane);
    const EyeVec3 vOrigin = Vec(pafRay), vDirection = Vec(pafRay + 3);
    const float s = n.Dot(vDirection);
    // Written as a negated test so that a NaN slope is turned down as well as a parallel ray or
    // one that meets the back.
    if (!(s < 0.0f))
        return false;
    const float t = -(n.Dot(vOrigin) + pafPlane[3]) / s;
    // A negative t means that the origin is already behind the plane.
    if (t < 0.0f)
        return false;
    Store(pafPoint, vOrigin + vDirection * t);
    return true;
}

// Takes x and y relative to the active view's viewport. The ray starts on the near plane and its
// direction has unit length, so the t found by IntersectRayPlane is a world distance.
bool C3dDisplaySystem::RayThroughProjectionPoint(int32_t x, int32_t y, float* pafRay)
{
    const SViewState& s = *m_apViewStates[m_nActiveView];
    float afNear[3], afFar[3];
    // gluUnProject counts pixels from the window's corner, so the viewport's origin is added
    // first.
    const double dx = double(x + s.m_anViewport[0]), dy = double(y + s.m_anViewport[1]);
    if (!UnprojectPoint(s, dx, dy, 0.0, afNear) || !UnprojectPoint(s, dx, dy, 1.0, afFar))
        return false;
    EyeVec3 d = Vec(afFar) - Vec(afNear);
    const float fLength = d.Length();
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    Store(pafRay, Vec(afNear));
    Store(pafRay + 3, d);
    return true;
}

// Places one spot on the clicked node: the picked pixel and depth become a world point, that point
// becomes a place on the mesh or along the spine, and the spot goes into the edit tools' click
// list. The tree model is told last, once the node holds the spot.
void C3dDisplaySystem::ClickPlace(EyeDisplayObject* pObject)
{
    m_pStrokeTargetNode = nullptr;
    const CProjection* pProjection = m_apProjections[m_nActiveView];
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    if (!pProjection->m_bLeftDown || pNode == nullptr)
        return;
    if (!pNode->SupportsClickPlace(m_nClickPlaceGroup))
    {
        EyePrintf(g_pSysApp, "<warning>Click-placing not valid for this type of object.\n");
        return;
    }
    // Recorded before any spot is added, so this must stay ahead of the changes below.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pNode, "Click place", false);
    m_pStrokeTargetNode = pNode;
    const SViewState& s = *m_apViewStates[m_nActiveView];
    float afPoint[3];
    if (!UnprojectPoint(s, pProjection->m_nMouseX + s.m_anViewport[0],
                        pProjection->m_nMouseY + s.m_anViewport[1], m_fPickedDepth, afPoint))
        return;
    const EyeVec3 vPoint = Vec(afPoint);
    const EyeVec3 vDirection = Vec(s.m_afDirection);
    // The list the click places into follows the edit node's generator, taken once the click has
    // found its place on the node; list 0 feeds no generator, so nothing is placed into it.
    auto ClickList = [this, pNode]()
    {
        const int32_t n = GetEditTools()->GetClickList(pNode);
        if (n == 0)
            m_pStrokeTargetNode = nullptr;
        return n;
    };
    int32_t nGroup = 0;
    if (pNode->IsMeshBranch())
    {
        // From one unit in front of the picked point, so that a depth slightly behind the surface
        // still finds it.
        SRayHit sHit;
        // The ray cast data is built for this one query and released before the result is tested,
        // so that the early return on a miss doesn't leave it behind.
        pNode->BuildRayCast();
        const bool bHit = pNode->IntersectRayUnlimited(vPoint - vDirection, vDirection, sHit);
        pNode->ReleaseRayCast();
        // The order of the test matters: ClickList is not asked on a miss, and it clears the
        // target node when it returns 0.
        if (!bHit || (nGroup = ClickList()) == 0)
            return;
        pNode->AddClickSpotOnMesh(int32_t(sHit.m_uiFirstIndex), sHit.m_fU, sHit.m_fV, nGroup);
    }
    else
    {
        float fPosition = -1.0f, fSecond = 0.0f;
        int32_t nSide = 0;
        if (!pNode->FindSpinePositionNear(vPoint, fPosition, fSecond, nSide, Vec(s.m_afUp), Vec(s.m_afRight),
                                          vDirection))
        {
            m_pStrokeTargetNode = nullptr;
            return;
        }
        m_nStrokeSide = nSide;
        if ((nGroup = ClickList()) == 0)
            return;
        pNode->AddClickSpot(fPosition, fSecond, nGroup);
    }
    if (m_pTreeModel != nullptr)
        m_pTreeModel->ClickPlace(pNode->GetGenerator(), nGroup);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    }
}

// Starts a stroke in one of two ways. On a node that can be hand-drawn and is not the start node,
// it begins at the picked point in a plane parallel to the view. Otherwise, if no stroke is
// running, it begins where the mouse ray meets the ground, in an upright plane. It sets the first
// point and the plane that AddStrokePoint then draws in.
void C3dDisplaySystem::BeginFreehandStroke(EyeDisplayObject* pObject)
{
    m_pStrokeTargetNode = nullptr;
    const CProjection* pProjection = m_apProjections[m_nActiveView];
    if (!pProjection->m_bLeftDown)
    {
        m_bStrokeInProgress = false;
        m_bSuppressClickSelection = true;
        return;
    }
    const SViewState& s = *m_apViewStates[m_nActiveView];
    const double dMouseX = pProjection->m_nMouseX + s.m_anViewport[0];
    const double dMouseY = pProjection->m_nMouseY + s.m_anViewport[1];
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    float afFirst[3];
    bool bBegun = false;
    if (pNode != nullptr && pNode->CanBeHandDrawn() && !pNode->IsStartNode())
    {
        // The node is the stroke's target from the press on, even when no stroke can begin on it.
        m_pStrokeTargetNode = pNode;
        float afPoint[3];
        if (UnprojectPoint(s, dMouseX, dMouseY, m_fPickedDepth, afPoint))
        {
            for (int i = 0; i < 3; ++i)
                m_afStrokeStart[i] = afPoint[i];
            if (!pNode->FindSpinePositionNear(Vec(afPoint), m_fStrokeSpinePosition, m_fStrokeSecondParameter,
                                              m_nStrokeSide, Vec(s.m_afUp), Vec(s.m_afRight),
                                              Vec(s.m_afDirection)))
                m_pStrokeTargetNode = nullptr;
            else
            {
                // The stroke begins where a child placed at the start's spine position and turn
                // would sit, on the side the start was found on.
                EyeVec3 vSpine = Vec(afPoint);
                EyeMatrix3 matStart, matAttach;
                float fPathValue = 0.0f, fRadius = 0.0f;
                // AttachChild works on vSpine itself, so after a failed call the picked point is
                // put back.
                if (!pNode->AttachChild(m_fStrokeSpinePosition, m_fStrokeSecondParameter, -1, vSpine,
                                        matStart, matAttach, fPathValue, fRadius, nullptr, 0, nullptr,
                                        m_nStrokeSide == 2))
                    vSpine = Vec(afPoint);
                Store(afFirst, vSpine);
                float afRight[3], afUp[3];
                Store(afRight, vSpine + Vec(s.m_afRight));
                Store(afUp, vSpine + Vec(s.m_afUp));
                // Right before up makes the normal face the viewer. With the two swapped, the
                // mouse rays would meet the back of the plane and IntersectRayPlane would refuse
                // them.
                PlaneFromThreePoints(m_afStrokePlane, afFirst, afRight, afUp);
                bBegun = true;
            }
        }
    }
    else if (!m_bStrokeInProgress && m_pTreeModel != nullptr && m_pTreeModel->m_pRootNode != nullptr)
    {
        CNode* pRoot = m_pTreeModel->m_pRootNode;
        float afNear[3], afFar[3];
        if (UnprojectPoint(s, dMouseX, dMouseY, 0.0, afNear) &&
            UnprojectPoint(s, dMouseX, dMouseY, 1.0, afFar))
        {
            for (int i = 0; i < 3; ++i)
                m_afStrokeStart[i] = afFar[i];
            EyeVec3 d = Vec(afFar) - Vec(afNear);
            const float fLength = d.Length();
            if (fLength > 0.0f)
                d = d * (1.0f / fLength);
            float afRay[6];
            Store(afRay, Vec(afNear));
            Store(afRay + 3, d);
            // The ground: the start node's up axis and its sink as the distance.
            float fDistance = 0.0f;
            const EyeVec3 vUp = pRoot->GetUpVector(fDistance);
            const float afGround[4] = {vUp.x, vUp.y, vUp.z, fDistance};
            float afHit[3];
            // The ground is one-sided too, so a view from beneath it starts no stroke here.
            if (IntersectRayPlane(afRay, afGround, afHit) &&
                pRoot->FindSpinePositionNear(Vec(afHit), m_fStrokeSpinePosition, m_fStrokeSecondParameter,
                                             m_nStrokeSide, Vec(s.m_afUp), Vec(s.m_afRight),
                                             Vec(s.m_afDirection)))
            {
                m_pStrokeTargetNode = pRoot;
                for (int i = 0; i < 3; ++i)
                    afFirst[i] = afHit[i];
                float afRight[3], afUp[3];
                Store(afRight, Vec(afHit) + Vec(s.m_afRight));
                // World Z in place of the view's up keeps the plane upright when the view is
                // tilted, so the stroke can rise from the ground. In a parallel view straight down
                // the rays run along this plane, and AddStrokePoint adds nothing.
                Store(afUp, Vec(afHit) + EyeVec3(0.0f, 0.0f, 1.0f));
                PlaneFromThreePoints(m_afStrokePlane, afFirst, afRight, afUp);
                bBegun = true;
            }
        }
    }
    if (bBegun)
    {
        m_bStrokeInProgress = true;
        m_vStrokePoints.assign(1, Vec(afFirst));
        // The step and the offsets are set anew because BeginHandDrawnExtension may have left the
        // values of its own stroke.
        m_fStrokeMinimumStep = 0.1f;
        m_nStrokeMouseOffsetX = m_nStrokeMouseOffsetY = 0;
        // The stroke is drawn with the hand-draw tool, whatever freehand tool was chosen before.
        CEditTools* pTools = GetEditTools();
        // A chosen click-place tool is kept too; tools other than these two are switched.
        if (pTools->GetFreehandTool() != CEditTools::eHandDraw &&
            pTools->GetFreehandTool() != CEditTools::eClickPlace)
            pTools->SetFreehandTool(CEditTools::eHandDraw);
        pTools->EnterFreehandEdit();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
    }
    // Set whether or not a stroke began, as on the early return above.
    m_bSuppressClickSelection = true;
}

// Continues a node's existing stroke from one of its control points. Setting m_pFreehandTargetNode
// is what makes AddStrokePoint refit the node as points arrive. Without a point or an owner it
// clears that target and starts nothing.
void C3dDisplaySystem::BeginHandDrawnExtension(CControlPoint* pPoint)
{
    m_bStrokeInProgress = false;
    CNode* pOwner = pPoint != nullptr ? pPoint->m_pOwnerNode : nullptr;
    if (pOwner == nullptr)
    {
        m_pFreehandTargetNode = nullptr;
        return;
    }
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->AddUndo(pOwner, "Hand drawn extension", false);
        g_pSysApp->SetAllSelected(false);
    }
    m_bStrokeInProgress = true;
    if (m_pTreeModel != nullptr)
        m_pTreeModel->SetRayCastTarget(nullptr);
    m_pFreehandTargetNode = pOwner;
    const SViewState& s = *m_apViewStates[m_nActiveView];
    const EyeVec3 vPoint = pPoint->GetTranslation();
    float afPoint[3], afRight[3], afUp[3];
    Store(afPoint, vPoint);
    Store(afRight, vPoint + Vec(s.m_afRight));
    Store(afUp, vPoint + Vec(s.m_afUp));
    PlaneFromThreePoints(m_afStrokePlane, afPoint, afRight, afUp);
    m_vStrokePoints.clear();
    pOwner->CopyHandDrawnPoints(m_vStrokePoints);
    // The control point goes in last, because AddStrokePoint measures the minimum step from the
    // last entry.
    m_vStrokePoints.push_back(vPoint);

    // The stroke continues from the control point, not from where the mouse pressed.
    int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
    ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
    double wx = 0.0, wy = 0.0, wz = 0.0;
    m_nStrokeMouseOffsetX = m_nStrokeMouseOffsetY = 0;
    if (gluProject(vPoint.x, vPoint.y, vPoint.z, s.m_adModelview, s.m_adProjection, s.m_anViewport, &wx, &wy,
                   &wz) == GL_TRUE)
    {
        // The offset is the mouse's distance in pixels from the projected control point, rounded
        // to whole pixels. With the mouse at 210 and the point at 200.3, x gets 210 - 200 = 10.
        // AddStrokePoint subtracts it, so its first ray passes through the control point's pixel
        // and the stroke doesn't jump. If the projection fails, the offsets stay 0.
        m_nStrokeMouseOffsetX = x - int32_t(wx - s.m_anViewport[0] + 0.5);
        m_nStrokeMouseOffsetY = y - int32_t(wy - s.m_anViewport[1] + 0.5);
    }
    // The owner's step length: a tenth of its control-point spacing.
    m_fStrokeMinimumStep = pOwner->GetControlPointSpacing() * 0.1f;
    // Keep all reads of pPoint above this call, since control points are removed here.
    if (m_pTreeModel != nullptr)
        m_pTreeModel->RemoveControlPoints(nullptr, true);
    pOwner->UpdateHandDrawnStart();
}

// Casts a ray through the mouse position, less the stroke's offset, onto the stroke plane and
// keeps the hit if it is far enough from the last kept point. A ray that misses the plane adds
// nothing. Without a freehand target the points are just collected.
void C3dDisplaySystem::AddStrokePoint(int32_t x, int32_t y)
{
    float afRay[6], afHit[3];
    if (!RayThroughProjectionPoint(x - m_nStrokeMouseOffsetX, y - m_nStrokeMouseOffsetY, afRay) ||
        !IntersectRayPlane(afRay, m_afStrokePlane, afHit))
        return;
    const EyeVec3 vHit = Vec(afHit);
    // The distance runs from the last kept point, not the last mouse position, so slow movement
    // adds up until it passes the step. With a step of 0.1, a hit 0.08 away is dropped and one
    // 0.12 away is kept.
    if (!m_vStrokePoints.empty() && !((vHit - m_vStrokePoints.back()).Length() > m_fStrokeMinimumStep))
        return;
    m_vStrokePoints.push_back(vHit);
    if (CNode* pTarget = m_pFreehandTargetNode)
    {
        pTarget->FitHandDrawnStroke(m_vStrokePoints, pTarget->GetDefaultStrokeScale(),
                                    pTarget->GetDefaultStrokeStyle());
        // Only the drawn node and what grows on it compute again.
        if (m_pTreeModel != nullptr)
            m_pTreeModel->m_bNeedsCompute = true;
        RequestRedraw();
    }
}

// Finishes the node that was being refitted and clears both targets. The tree model ends the
// stroke itself when it is drawing this very node; otherwise the node rebuilds its control points.
// The collected points stay until the next stroke replaces them.
void C3dDisplaySystem::EndStroke()
{
    if (m_pFreehandTargetNode != nullptr)
    {
        if (m_pTreeModel != nullptr && m_pTreeModel->m_pDrawnNode == m_pFreehandTargetNode)
            m_pTreeModel->EndHandDrawnStroke();
        else
            m_pFreehandTargetNode->RebuildControlPoints();
        // A target left here would make AddStrokePoint refit this node with the points of a later
        // stroke.
        m_pFreehandTargetNode = nullptr;
    }
    m_pStrokeTargetNode = nullptr;
    m_bStrokeInProgress = false;
}
