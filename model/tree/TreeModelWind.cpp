// The tree model's side of the wind: the extents it gathers for the wind state after a compute, and
// what the wind toolbar, the wind object and the fan ask of the model's wind.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cstdlib>

void CTreeModel::UpdateWind()
{
    float afSum[3] = {0.0f, 0.0f, 0.0f};
    int32_t nCount = 0;
    std::fill(std::begin(m_afTreeExtents), std::end(m_afTreeExtents), 0.0f);
    m_fLeafExtent = 0.0f;
    if (m_pRootNode != nullptr)
        m_pRootNode->AccumulateTreeExtents(afSum, nCount, m_afTreeExtents, m_fLeafExtent);
    // The leaves of batched-leaf generators live in their one driver node, outside the node tree.
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
        if (pTemplate != nullptr && pTemplate->IsBatched() && pGenerator->m_pBatchedNode != nullptr)
            pGenerator->m_pBatchedNode->ExtendBatchedLeafRadius(m_fLeafExtent);
    }
    float afAverage[3] = {0.0f, 0.0f, 0.0f};
    if (nCount != 0)
        for (int i = 0; i < 3; ++i)
            afAverage[i] = afSum[i] * (1.0f / float(nCount));
    for (float& fExtent : m_afTreeExtents)
    {
        if (fExtent == 0.0f)
            fExtent = 1.0f;
    }

    SWindState& rState = m_sWindState;
    const int nMode = rState.m_nMode;
    if (nMode == c_nWindModeVfx)
    {
        SVfxWindParams& rParams = rState.GetVfxParams();
        std::copy(std::begin(m_afTreeExtents), std::end(m_afTreeExtents), rParams.m_afLevelScales);
        rState.SetVfxParams(rParams);
    }
    else if (nMode == c_nWindModeSdk)
    {
        SSdkWindParams& rParams = rState.GetSdkParams();
        // An empty tree keeps the bounds the block had: the shaders never see the empty-box sentinels.
        const EyeBounds cBox = GetBoundingBox();
        if (cBox.IsValid())
            for (int i = 0; i < 3; ++i)
            {
                rParams.m_afTreeBoundsMin[i] = cBox.vMin[i];
                rParams.m_afTreeBoundsMax[i] = cBox.vMax[i];
            }
        rState.SetSdkParams(rParams);
    }
    else if (nMode >= 0 && nMode <= 5)
    {
        // The legacy wind bends about the mean start point of the trunks.
        SLegacyWindParams& rParams = rState.GetLegacyParams();
        std::copy(afAverage, afAverage + 3, rParams.m_afFrondStyleBranchAnchor);
        rParams.m_fMaxBranchLength = m_afTreeExtents[0];
        rState.SetLegacyParams(rParams);
    }
    m_bWindUpdateDue = false;
}

void CTreeModel::RefreshRoot()
{
    if (m_pRootNode != nullptr)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator != nullptr)
                pGenerator->ApplyWindMode();
        SetNeedsCompute();
        m_pRootNode->ResetWindPropertyEdits();
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

bool CTreeModel::IsFanWindActive()
{
    EyeDisplayObject* pWind = GetFanObject(m_pFan);
    if (pWind == nullptr || m_sTimelineData.m_bWind)
        return false;
    EyeProperty* pEnabled = pWind->FindProperty("Settings:Enabled");
    return pEnabled != nullptr && pEnabled->GetBool();
}

int CTreeModel::GetWindMode(const CTreeModel* pModel)
{
    if (pModel != nullptr)
        return pModel->m_sWindState.m_nMode;
    // Outside a model (a kind's shared template node): the active window's mode.
    return g_pSysApp != nullptr ? g_pSysApp->GetWindMode() : c_nWindModeOff;
}

float CTreeModel::GetCurrentWindStrength(bool& rbTimeline)
{
    rbTimeline = m_sTimelineData.m_bWind && m_sTimelineData.m_pWindCurve != nullptr;
    if (!rbTimeline)
        return m_sWindState.m_fEffectiveStrength;
    const uint32_t uiEnd = m_sTimelineData.m_uiEndFrame;
    const float t = uiEnd == 0 ? 0.0f : float(m_sTimelineData.m_uiCurrentFrame) / float(uiEnd);
    return m_sTimelineData.m_pWindCurve->EvaluateProfileCurve(t);
}

const SWindState& CTreeModel::AdvanceFrameWind(bool bLightmapMode, SWindState& rReplay)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    CSplineProperty* pWindCurve = m_sTimelineData.m_pWindCurve;
    if (!m_sTimelineData.m_bWind || pWindCurve == nullptr)
    {
        bool bEnabled = false;
        if (EyeDisplayObject* pWind = GetFanObject(m_pFan))
        {
            EyeProperty* pEnabled = pWind->FindProperty("Settings:Enabled");
            bEnabled = !bLightmapMode && pEnabled != nullptr && pEnabled->GetBool();
        }
        // During a capture the wind follows the capture clock; a stopped clock keeps it where it is.
        if (!m_bWindCapture)
            AdvanceWindState(m_sWindState, g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f,
                             bEnabled);
        else if (m_bWindCaptureClock)
            AdvanceWindState(m_sWindState, m_fCaptureTime, bEnabled);
        return m_sWindState;
    }

    // The timeline drives the wind: the object's settings are replayed on a copy from the start of the
    // timeline up to its current frame, so the clock-driven state is left as it is.
    const int nModeBefore = m_sWindState.m_nMode;
    if (rTable.m_pfnFanWindMode != nullptr && m_pFan != nullptr)
        m_sWindState.SetMode(rTable.m_pfnFanWindMode(m_pFan));
    if (rTable.m_pfnApplyFanToWindState != nullptr && m_pFan != nullptr)
        rTable.m_pfnApplyFanToWindState(m_pFan, m_sWindState);
    rReplay = m_sWindState;
    ResetWindRuntime(rReplay);
    float fFps = static_cast<float>(std::atof(m_sTimelineData.m_strPlaybackFPS.c_str()));
    if (!(fFps >= 0.00001f))
        fFps = 30.0f;
    rReplay.DisableGusting();
    rReplay.SetStrength(pWindCurve->EvaluateProfileCurve(0.0f));
    SimulateWindSpan(rReplay, 0.0f, 4.0f, 1.0f / fFps);
    const uint32_t uiEnd = m_sTimelineData.m_uiEndFrame;
    for (uint32_t i = 0; i <= m_sTimelineData.m_uiCurrentFrame; ++i)
    {
        const float t = uiEnd == 0 ? 0.0f : float(i) / float(uiEnd);
        rReplay.DisableGusting();
        rReplay.SetStrengthImmediate(pWindCurve->EvaluateProfileCurve(t));
        AdvanceWindState(rReplay, float(i) / fFps, true);
    }
    // The replay never switches the wind of a model without wind on.
    if (nModeBefore == c_nWindModeOff)
        m_sWindState.SetMode(c_nWindModeOff);
    return rReplay;
}

void CTreeModel::BeginWindCapture()
{
    ResetWindRuntime(m_sWindState);
    SimulateWindSpan(m_sWindState, 0.0f, 4.0f, 1.0f / 30.0f);
    m_fCaptureTime = m_sWindState.m_fTime;
    m_bWindCapture = m_bWindCaptureClock = true;
}

void CTreeModel::AdvanceCaptureTime(float fSeconds)
{
    m_fCaptureTime += fSeconds;
}

void CTreeModel::EndWindCapture()
{
    m_bWindCapture = m_bWindCaptureClock = false;
}
