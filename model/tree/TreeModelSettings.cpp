// Settings of a tree that live as properties of its Tree generator: the root node's value handler
// passes each changed value to one of these setters, which keeps a copy the compute and draw code
// read quickly. Also the small state switches of the tree window and the generation editor.

#include "model/tree/TreeModel.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/RayCast.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"

#include <cfloat>
#include <tuple>

int32_t g_nSelectionStyle = 0;

void CTreeModel::SetLeafCullTolerance(float fTolerance)
{
    m_fLeafCullTolerance = fTolerance;
}

void CTreeModel::SetLeafSpreadFactor(float fFactor)
{
    m_fLeafSpreadFactor = fFactor;
}

void CTreeModel::SetAutomaticLeafCollision(int32_t nMode)
{
    // Culled and moved leaves come back before the new mode applies (not for the stored settings a
    // model takes over, which keep the leaves as they were saved).
    if (!m_bApplyingRootSettings)
    {
        RestoreCulledLeaves();
        RestoreLeafPositions();
    }
    m_nAutomaticLeafCollision = nMode;
}

void CTreeModel::SetLeafCollisionStyle(int32_t nStyle)
{
    if (!m_bApplyingRootSettings)
    {
        RestoreCulledLeaves();
        RestoreLeafPositions();
    }
    m_nLeafCollisionStyle = nStyle;
}

void CTreeModel::SetAutomaticProxyCollision(bool bAutomatic)
{
    m_bAutomaticProxyCollision = bAutomatic;
    if (bAutomatic)
        CullProxies();
    else if (!m_bApplyingRootSettings)
        RestoreProxies();
}

void CTreeModel::SetProxyCollisionScale(float fScale, bool bCullNow)
{
    m_fProxySpacing = fScale;
    if (bCullNow)
        CullProxies();
}

void CTreeModel::SetComputeVertexColors(bool bCompute)
{
    m_bComputeVertexColors = bCompute;
    MarkAllDirty();
    RequestRedraw();
}

bool CTreeModel::IsSmartSave() const
{
    CGenerator* pTree = FindTreeGenerator();
    EyeProperty* pEmbed = pTree != nullptr ? pTree->FindProperty("File:Embed geometry") : nullptr;
    // The option is on by default: without it the model is written in full.
    return pEmbed != nullptr && !pEmbed->GetBool();
}

void CTreeModel::ResetDegradationState(const decltype(m_sDegradation)& /*rSettings*/, bool bMarkDirty)
{
    m_sDegradation.m_bEnabled = false;
    m_sDegradation.m_bWhileNavigating = false;
    if (bMarkDirty)
        MarkAllDirty();
    m_bInvalidateRendering = true;
    RequestRedraw();
}

void CTreeModel::SetDrawFlags(uint32_t uiFlags)
{
    m_uiDrawFlags = uiFlags;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->UpdateActions();
    }
}

void CTreeModel::SetSelectionStyle(int32_t nStyle)
{
    if (nStyle == g_nSelectionStyle)
        return;
    g_nSelectionStyle = nStyle;
    m_bOutlineDirty = true;
    RequestRedraw();
}

int32_t CTreeModel::GetSelectionStyle()
{
    return g_nSelectionStyle;
}

void CTreeModel::ToggleDisableCompute()
{
    m_bComputeDisabled = !m_bComputeDisabled;
    if (!m_bComputeDisabled)
        MarkAllDirty();
    RequestRedraw();
}

void CTreeModel::ToggleComputeStyle()
{
    if (m_eComputeStyle == 1)
    {
        // A running time-sliced pass is abandoned.
        m_bDeferredCompute = false;
        m_bNeedsCompute = true;
        RequestRedraw();
        m_eComputeStyle = 0;
    }
    else
        m_eComputeStyle = 1;
    MarkAllDirty();
    InvalidateRendering();
    RequestRedraw();
}

void CTreeModel::SetAllSelected(bool bSelected, bool bClearModelFirst)
{
    if (bClearModelFirst)
        EyeSandboxIcon::SetSelected(false);
    SetSelectedRecursive(bSelected);
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->SetSelected(bSelected);
    for (CLink* pLink : m_vLinks)
        pLink->SetSelected(bSelected);
    for (CForceObject* pForce : m_vForces)
        pForce->SetSelected(bSelected);
    for (CCollisionObject* pObject : m_vCollisionObjects)
        if (EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject))
            pFramework->SetSelected(bSelected);
    for (CSceneCamera* pCamera : m_vSceneCameras)
        if (EyeDisplayObject* pFramework = GetSceneCameraObject(pCamera))
            pFramework->SetSelected(bSelected);
    for (CControlPoint* pPoint : m_vControlPoints)
        if (pPoint != nullptr)
            pPoint->SetSelected(bSelected);
}

void CTreeModel::SetHoverObject(EyeBase* pObject)
{
    EyeBase* pPrevious = m_pHoverObject;
    const bool bSpaceNavigation = g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
    if (bSpaceNavigation)
    {
        // While the Space key navigates only hand-editable nodes of unlocked generators are hovered.
        CNode* pNode = dynamic_cast<CNode*>(pObject);
        CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
        if (pNode == nullptr || !pNode->CanBeHandDrawn() || pGenerator == nullptr ||
            !pGenerator->m_bHandDrawnSource)
            pObject = nullptr;
    }
    m_pHoverObject = pObject;
    if (pObject == pPrevious)
        return;
    m_bHoverChanged = true;
}

void CTreeModel::SetRayCastTarget(CNode* pNode)
{
    if (pNode == m_pRayCastTarget)
        return;
    // The scene is released whenever it exists: a target forgotten when its node was destroyed may
    // have left it built over the freed skin.
    if (m_pRayCast)
        m_pRayCast->Release();
    if (pNode != nullptr)
    {
        if (!m_pRayCast)
            m_pRayCast = std::shared_ptr<CRayCast>(new CRayCast(),
                                                   [](CRayCast* p)
                                                   {
                                                       p->Release();
                                                       delete p;
                                                   });
        if (CSkin* pSkin = pNode->GetSkin(0, 0))
            m_pRayCast->Build(pSkin);
    }
    m_bRayCastTargetChanged = true;
    m_bOutlineDirty = true;
    m_pRayCastTarget = pNode;
    if (g_pSysApp != nullptr && g_pSysApp->GetActiveDisplaySystem() != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    if (pNode == nullptr)
        m_vRayCastTargetPoints.clear();
    RequestRedraw();
}

bool CTreeModel::IntersectRayCastTarget(const float afRay[6], SRayHit& rHit) const
{
    if (m_pRayCastTarget == nullptr || !m_pRayCast)
        return false;
    const EyeVec3 vOrigin{afRay[0], afRay[1], afRay[2]};
    const EyeVec3 vDirection{afRay[3], afRay[4], afRay[5]};
    return m_pRayCast->Intersect(vOrigin, vDirection, rHit, FLT_MAX);
}

void CTreeModel::OnRootNodeNotify()
{
    // The root node reports its changes here; the model keeps nothing that depends on them.
}

void CTreeModel::SetQuadsForBranches(bool bQuads)
{
    m_bUseQuadsForBranches = bQuads;
    MarkAllDirty();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestMeshPaneRefresh(1);
    }
}

void CTreeModel::SetQuadsForSubdivision(bool bQuads)
{
    m_bUseQuadsForSubdivision = bQuads;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    SetNeedsCompute();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestMeshPaneRefresh(1);
    }
}

namespace
{
CSplineProperty* AsCurve(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}
} // namespace

void CTreeModel::UpdateDynamicLodSettings()
{
    if (m_pRootNode == nullptr)
        return;
    // The levels are built again from the new settings at the next LOD step.
    m_bPostComputeDue = true;
    const int32_t nOldCount = m_nLodCount;
    if (EyeProperty* pNumber = FindRootRecordProperty("Dynamic LOD:Number"))
        m_nLodCount = pNumber->GetInt();

    // The grow-scale curve also gives its value.
    const std::tuple<const char*, EyeBezierSpline*, float*> aCurves[] = {
        {"Dynamic LOD:Branches", &m_cLodBranchesCurve, nullptr},
        {"Dynamic LOD:Decorations", &m_cLodDecorationsCurve, nullptr},
        {"Dynamic LOD:Leaves", &m_cLodLeavesCurve, nullptr},
        {"Dynamic LOD:Fronds", &m_cLodFrondsCurve, nullptr},
        {"Dynamic LOD:Leaf Settings:Grow scale", &m_cLodGrowScaleCurve, &m_fLodGrowScale},
    };
    for (const auto& [szName, pCopy, pValue] : aCurves)
    {
        CSplineProperty* pCurve = AsCurve(FindRootRecordProperty(szName));
        if (pCurve == nullptr)
            continue;
        *pCopy = pCurve->GetProfileSpline();
        if (pValue != nullptr)
            *pValue = pCurve->m_fValue;
    }

    if (EyeProperty* pEnabled = FindRootRecordProperty("Dynamic LOD:Enabled"))
    {
        pEnabled->Refresh();
        m_bLodEnabled = pEnabled->GetBool();
    }
    if (EyeProperty* pSeed = FindRootRecordProperty("Dynamic LOD:Leaf Settings:Seed"))
        m_nLodSeed = pSeed->GetInt();
    if (EyeProperty* pJumble = FindRootRecordProperty("Dynamic LOD:Leaf Settings:Jumble"))
        m_fLodJumble = static_cast<float>(pJumble->GetReal());

    if (!m_bLodEnabled)
        m_nLodCount = 1;
    if (m_nLodCount != nOldCount)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        InvalidateRendering();
        // A Geometry force's mesh has one display copy per level.
        for (CForceObject* pForce : m_vForces)
            pForce->SetDisplayLodCount(m_nLodCount);
    }
    m_bPostComputeDue = true;
    RequestRedraw();
}

void CTreeModel::ApplyRootNodeSettings()
{
    if (m_pRootNode == nullptr)
        return;
    // The root node's own reaction to each stored value, as stored state: the model takes its copies,
    // while the actions of an edit (culling, restoring, the idle step) stay with the user's edits.
    m_bApplyingRootSettings = true;
    const int32_t nRecords = static_cast<int32_t>(m_pRootNode->GetPropertyRecords().size());
    for (int32_t i = 0; i < nRecords; ++i)
        m_pRootNode->ReapplyDerivedValue(i);
    m_bApplyingRootSettings = false;
    UpdateDynamicLodSettings();
}
