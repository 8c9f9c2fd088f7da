// Games-wind weights per branch level, and the preview resolution of the tree window.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ChainLength.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <set>

// Weights branch levels 1 to 4 by length, so that a level with longer chains gets a smaller
// weight, and applies a changed preview resolution. The length comes from a recursive walk that
// carries the running sum down and returns the longest total: a node of length 10 with children of
// 4 and 5 gives 15. A null or unselectable node ends its chain with the sum so far, a frond adds
// no length though its children are still walked, and a negative length counts as 0.
float GetMaxChainLength(CNode* pNode, float fStart)
{
    if (pNode == nullptr || !pNode->IsSelectable(true))
        return fStart;
    const float s = fStart + (pNode->IsFrondKind() ? 0.0f : std::max(0.0f, pNode->GetLength()));
    float fLongest = s;
    for (EyeDisplayObject* pChild : pNode->GetChildren())
        if (pChild != nullptr && pChild->IsNode())
            fLongest = std::max(fLongest, GetMaxChainLength(static_cast<CNode*>(pChild), s));
    return fLongest;
}

float CTreeModel::GetPathLength(CNode* pNode, float fStart)
{
    return GetMaxChainLength(pNode, fStart);
}

// A non-null pafLongest needs room for four floats. Each level's length is stored there, 0 for a
// level without nodes, even when its curves are then left alone.
void CTreeModel::UpdateLevelScaleCurves(int nStyle, float* pafLongest)
{
    for (int32_t nLevel = 1; nLevel <= 4; ++nLevel)
    {
        float fLongest = 0.0f;
        std::vector<CGenerator*> vLevelGenerators;
        for (CGenerator* pGenerator : m_vComputeOrder)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                if (pNode == nullptr || !pNode->IsSelectable(true) || pNode->GetWindLevel() != nLevel)
                    continue;
                if (std::find(vLevelGenerators.begin(), vLevelGenerators.end(), pGenerator) ==
                    vLevelGenerators.end())
                    vLevelGenerators.push_back(pGenerator);
                // Measured from the node itself, so the lengths of its parents are not in the sum.
                fLongest = std::max(fLongest, GetPathLength(pNode, 0.0f));
            }
        if (pafLongest != nullptr)
            pafLongest[nLevel - 1] = fLongest;
        if (!(fLongest > 0.0f))
            continue;
        for (CGenerator* pGenerator : vLevelGenerators)
        {
            CNode* pTemplate = pGenerator->GetTemplateNode();
            if (pTemplate == nullptr)
                continue;
            const int32_t nAmount = pTemplate->GetLevelScaleRecord();
            // A negative index means there is no such property; it must be caught before the cast
            // to unsigned makes it a huge index.
            if (nAmount < 0)
                continue;
            EyeProperty* pProperty = pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nAmount));
            if (pProperty == nullptr || !pProperty->IsSplineProperty())
                continue;
            CSplineProperty* pWeight = static_cast<CSplineProperty*>(pProperty);
            // The weight is 20 divided by the longest chain: 10 gives 2, 40 gives 0.5. Levels
            // without length were skipped above, which keeps the divisor above 0.
            pWeight->SetValue(1.0f / (fLongest * 0.05f));
            pWeight->EnsureProfileCurve();
            EyeBezierSpline& rCurve = *pWeight->m_pProfileCurve;
            if (nStyle == 0)
                rCurve.SetPreset(4);
            else
                rCurve = EyeBezierSpline(0.0f, nStyle == 1 ? 0.2f : 0.3f, 1.0f, 0.0f);
            if (rCurve.GetControlPointCount() < 2)
                rCurve.SetPreset(1);
            const int32_t nStyleRecord = pTemplate->GetLevelSwitchRecord();
            if (nStyleRecord >= 0)
                if (EyeProperty* pStyle = pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nStyleRecord)))
                    pStyle->SetInt(1);
        }
    }
}

void CTreeModel::SetPreviewResolution(float fValue)
{
    if (fValue == m_fPreviewResolution)
        return;
    // The thread is stopped before the model state below changes.
    StopCollisionThread();
    if (m_bDeferredCompute)
    {
        m_bDeferredCompute = false;
        m_bNeedsCompute = true;
        RequestRedraw();
    }
    SetRayCastTarget(nullptr);
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    m_fPreviewResolution = fValue;
    MarkAllDirty();
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    RequestRedraw();
}
