// A generator's bindings to the scene's forces: kept position by position in step with the scene's
// force list and with the nodes' own bindings, the reaction to an edited force, and the small
// queries of the property bar and the node growth.
#include "model/graph/Generator.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ProgramConstants.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <utility>

namespace
{
// Presets of the strength curves (EyeBezierSpline::SetPreset).
constexpr int c_nPresetMax = 1;
constexpr int c_nPresetLinearGrowth = 4;
constexpr float c_fDefaultStrength = 0.25f;

bool KeepsStoredValues()
{
    return g_pSysApp != nullptr && (g_pSysApp->IsLoadingDocument() || g_pSysApp->IsRestoringUndo());
}

// The strength property of a new binding: "Forces:" + name, labelled "Forces:Forces:" + name.
CSplineProperty* CreateStrengthProperty(CGenerator& rGenerator, CForceObject* pForce,
                                        const std::string& strName)
{
    CSplineProperty* pProperty = AddSplineProperty(&rGenerator, rGenerator.m_strForcePrefix + strName);
    if (pProperty == nullptr)
        return nullptr;
    pProperty->SetLabel(rGenerator.m_strForcePrefix + g_strForcesGroup + strName);
    pProperty->m_bEditable = 1;
    pProperty->m_bNotifies = 1;
    pProperty->m_bUseValue = 1;
    pProperty->m_bUseVariance = 1;
    pProperty->m_bUseParentCurves = 1;
    pProperty->m_bUseProfileCurve = 1;
    pProperty->m_bUseEnabled = 1;
    // Switching the force on or off rebuilds the property bar.
    pProperty->m_bForceCurve = 1;
    if (!KeepsStoredValues())
        pProperty->m_bEnabled = rGenerator.IsSelected() ? 1 : 0;
    pProperty->m_vParentCurves.clear();
    pProperty->EnsureParentCurveCount(1);
    pProperty->m_vParentCurves.front().SetPreset(c_nPresetMax);
    pProperty->EnsureProfileCurve();
    pProperty->m_pProfileCurve->SetPreset(
        pForce->GetForceType() == c_nForceTypeKnockout ? c_nPresetMax : c_nPresetLinearGrowth);
    pProperty->m_fValue = c_fDefaultStrength;
    pProperty->NotifyChanged();
    pProperty->m_bModified = 1;
    return pProperty;
}
} // namespace

void CGenerator::SyncForces(const std::vector<CForceObject*>& vForces)
{
    // A binding released below deletes its strength property: rows of the property bar bound to it
    // let go first.
    ReleaseRowsOfStaleBindings(vForces);

    // Keep the bindings that still match the list position by position; rename the renamed ones.
    size_t i = 0;
    while (i < m_vGeneratorForces.size())
    {
        SGeneratorForce& rBinding = m_vGeneratorForces[i];
        if (i >= vForces.size() || vForces[i] == nullptr || vForces[i]->m_guid != rBinding.m_guidForce)
        {
            // The nodes the force acted on grow again without it.
            if (rBinding.IsEnabled())
                InvalidateAllNodes();
            if (rBinding.m_pStrengthProperty != nullptr)
                DeleteProperty(rBinding.m_pStrengthProperty);
            m_vGeneratorForces.erase(m_vGeneratorForces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const std::string strName = vForces[i]->GetName();
        if (strName != rBinding.m_strForceName)
        {
            rBinding.m_strForceName = strName;
            if (rBinding.m_pStrengthProperty != nullptr)
            {
                rBinding.m_pStrengthProperty->SetName(rBinding.m_strPrefix + strName);
                rBinding.m_pStrengthProperty->SetLabel(rBinding.m_strPrefix + g_strForcesGroup + strName);
            }
            for (CNode* pNode : m_vNodes)
                pNode->RenameForceProperty(static_cast<int32_t>(i), strName);
        }
        ++i;
    }

    for (CNode* pNode : m_vNodes)
        pNode->RemoveStaleForceBindings(vForces);

    for (size_t f = m_vGeneratorForces.size(); f < vForces.size(); ++f)
    {
        CForceObject* pForce = vForces[f];
        if (pForce == nullptr)
            continue;
        const bool bAllowed = m_pAllowForcesProperty != nullptr && m_pAllowForcesProperty->GetBool() &&
                              !(m_pTemplateNode != nullptr && m_pTemplateNode->IsStartNode());

        SGeneratorForce sBinding;
        sBinding.m_pOwner = this;
        sBinding.m_strPrefix = m_strForcePrefix;
        sBinding.Bind(pForce);
        sBinding.m_pStrengthProperty = CreateStrengthProperty(*this, pForce, sBinding.m_strForceName);
        m_vGeneratorForces.push_back(sBinding);

        CSplineProperty* pStrength = sBinding.m_pStrengthProperty;
        const bool bEnabled = pStrength != nullptr && pStrength->m_bEnabled && bAllowed;
        const int32_t nPosition = static_cast<int32_t>(m_vGeneratorForces.size() - 1);
        for (CNode* pNode : m_vNodes)
        {
            pNode->AddForceBinding(pForce, bEnabled);
            const float x = EvaluatePropertyForParent(pNode, pStrength, &pNode->m_uiForceRandom, 0.0f);
            if (pStrength != nullptr)
                pStrength->EnsureProfileCurve();
            pNode->SetForceBinding(nPosition, bEnabled, x,
                                   pStrength != nullptr ? pStrength->m_pProfileCurve.Get() : nullptr);
        }
    }
}

void CGenerator::ReleaseRowsOfStaleBindings(const std::vector<CForceObject*>& vForces)
{
    if (g_sNodeServices.m_pfnReleaseShownProperties == nullptr)
        return;
    // Bindings that match the list position by position all stay; from the first one that does not,
    // SyncForces may release bindings, so the bar lets go of the generator's rows.
    size_t nStale = 0;
    while (nStale < m_vGeneratorForces.size() && nStale < vForces.size() && vForces[nStale] != nullptr &&
           vForces[nStale]->m_guid == m_vGeneratorForces[nStale].m_guidForce)
        ++nStale;
    if (nStale == m_vGeneratorForces.size())
        return;
    g_sNodeServices.m_pfnReleaseShownProperties(this, false);
}

void CGenerator::OnForceChanged(CForceObject* pForce)
{
    bool bNodeNeedsCompute = false;
    size_t nBinding = m_vGeneratorForces.size();
    for (size_t i = 0; i < m_vGeneratorForces.size(); ++i)
    {
        if (m_vGeneratorForces[i].m_pForce == pForce)
        {
            nBinding = i;
            break;
        }
    }

    if (nBinding < m_vGeneratorForces.size() && pForce != nullptr)
    {
        // A Geometry force built from this generator's nodes does not act back on them.
        if (!pForce->UsesNodeAsGeometry(this))
        {
            for (CNode* pNode : m_vNodes)
            {
                pNode->OnForceChanged(static_cast<int32_t>(nBinding));
                bNodeNeedsCompute = bNodeNeedsCompute || pNode->m_bNeedsCompute;
            }
        }

        CSplineProperty* pStrength = m_vGeneratorForces[nBinding].m_pStrengthProperty;
        if (pForce->GetForceType() == c_nForceTypeGeometry && pStrength != nullptr)
        {
            std::vector<std::pair<int32_t, std::string>> vSets;
            pForce->GetBehaviorSets(vSets);
            bool bKnown = false;
            for (const std::pair<int32_t, std::string>& set : vSets)
                bKnown = bKnown || set.first == pStrength->m_nForceBehaviorID;
            // A chosen row that was deleted falls back to the first row, and says so; the user's switch
            // stays as it is, so that deleting a row never silently turns a binding off.
            if (!bKnown)
            {
                if (pStrength->m_nForceBehaviorID != -1)
                    EyePrintf(g_pSysApp,
                              "<error>[INTERNAL] behavior ID not found. Please save your work and exit.\n");
                pStrength->m_nForceBehaviorID = vSets.empty() ? -1 : vSets.front().first;
            }
        }
    }

    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched())
    {
        bool bAnyEnabled = false;
        for (const SGeneratorForce& rBinding : m_vGeneratorForces)
            bAnyEnabled = bAnyEnabled || rBinding.IsEnabled();
        if (bAnyEnabled)
        {
            m_bNodesChanged = true;
            if (m_pTreeModel != nullptr)
                m_pTreeModel->SetNeedsCompute();
        }
    }
    if (bNodeNeedsCompute && m_pTreeModel != nullptr)
        m_pTreeModel->InvalidatePrepassGenerators(this);
}

void CGenerator::MarkForcesInUse()
{
    for (const SGeneratorForce& rBinding : m_vGeneratorForces)
    {
        if (rBinding.IsEnabled() && rBinding.m_pForce != nullptr)
            rBinding.m_pForce->m_bInUse = true;
    }
}

float CGenerator::EvaluateForceCurve(uint32_t nBinding, float x) const
{
    if (nBinding >= m_vGeneratorForces.size() || m_vGeneratorForces[nBinding].m_pStrengthProperty == nullptr)
        return 1.0f;
    CSplineProperty* pStrength = m_vGeneratorForces[nBinding].m_pStrengthProperty;
    pStrength->EnsureProfileCurve();
    return EvaluateCurve(pStrength->m_pProfileCurve, x);
}

CSplineProperty* CGenerator::GetForceProperty(int32_t nBinding) const
{
    if (nBinding < 0 || static_cast<size_t>(nBinding) >= m_vGeneratorForces.size())
        return nullptr;
    return m_vGeneratorForces[static_cast<size_t>(nBinding)].m_pStrengthProperty;
}

CForceObject* CGenerator::FindForceByName(const std::string& strName) const
{
    for (const SGeneratorForce& rBinding : m_vGeneratorForces)
    {
        if (rBinding.m_pForce != nullptr && rBinding.m_pForce->GetName() == strName)
            return rBinding.m_pForce;
    }
    return nullptr;
}

uint32_t CGenerator::GetForceColorByName(const std::string& strName) const
{
    CForceObject* pForce = FindForceByName(strName);
    if (pForce == nullptr)
        return 0xFFFFFFFFu;
    EyeProperty* pColor = pForce->FindProperty("Force:Color");
    return pColor != nullptr ? pColor->GetColor() : 0xFFFFFFFFu;
}

void CGenerator::SelectForceByName(const std::string& strName)
{
    CForceObject* pForce = FindForceByName(strName);
    if (pForce == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    pForce->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}
