// A node's bindings to the scene forces: which forces act on it, how strong they are along it, the
// knockout test and the turning of the start frame toward the forces.

#include "model/graph/Node.h"

#include "eye/EyeBezierSpline.h"
#include "eye/ProgramConstants.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>

// ---- SNodeForce
// --------------------------------------------------------------------------------------------

const SNodeEdit* SNodeForce::GetEdit(const TNodeEdits& vEdits) const
{
    if (m_nEditIndex < 0 || static_cast<size_t>(m_nEditIndex) >= vEdits.size())
        return nullptr;
    return &vEdits[static_cast<size_t>(m_nEditIndex)];
}

bool SNodeForce::IsOn(const TNodeEdits& vEdits) const
{
    if (const SNodeEdit* pEdit = GetEdit(vEdits))
    {
        if (pEdit->m_nOverride == 1)
            return true;
        if (pEdit->m_nOverride == 2)
            return false;
    }
    return m_bDefaultEnabled;
}

int32_t SNodeForce::GetForceType() const
{
    return m_pForce ? m_pForce->GetForceType() : -1;
}

bool SNodeForce::IsActive(const CNode* pNode, bool bIncludeKnockout) const
{
    if (!bIncludeKnockout && GetForceType() == c_nForceTypeKnockout)
        return false;
    return IsOn(pNode->m_vEdits) && pNode->m_bAllowForces;
}

bool SNodeForce::IsEnabled(const CNode* pNode, bool bIncludeKnockout) const
{
    return m_pForce && m_pForce->IsForceEnabled() && IsActive(pNode, bIncludeKnockout);
}

bool SNodeForce::IsActiveWithStrength(const CNode* pNode, bool bIncludeKnockout) const
{
    return IsEnabled(pNode, bIncludeKnockout) && m_pForce->GetAlignStrength() > 0.0f;
}

float SNodeForce::GetStrength(float fPosition, const CNode* pNode, float fLifetime) const
{
    float s = m_fStrength;
    const EyeBezierSpline* pCurve = m_pStrengthCurve;
    const EyeBezierSpline* pSecond = nullptr;
    if (const SNodeEdit* pEdit = GetEdit(pNode->m_vEdits))
    {
        s += pEdit->GetOffsetFloat();
        if (pEdit->m_pProfile)
        {
            pCurve = pEdit->m_pProfile;
            pSecond = m_pStrengthCurve;
        }
    }
    s *= EvaluateCurve(pCurve, fPosition, pSecond);
    if (fLifetime >= 0.0f && m_pForce)
        s *= m_pForce->GetLifetimeFactor(fLifetime);
    return s;
}

// ---- Bindings from the generator ------------------------------------------------------------------------

void CNode::AddForceBinding(CForceObject* pForce, bool bDefaultEnabled)
{
    SNodeForce sBinding;
    sBinding.m_pForce = pForce;
    sBinding.m_bDefaultEnabled = bDefaultEnabled;
    if (m_bHasNodeProperties)
        CreateForceProperty(sBinding);
    m_vForces.push_back(sBinding);
    // Each binding has a handle of its own: the node's manipulator records no longer match.
    m_bManipulatorRebuild = true;
}

void CNode::SetForceBinding(int32_t nPosition, bool bDefaultEnabled, float fStrength,
                            const EyeBezierSpline* pStrengthCurve)
{
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= m_vForces.size())
        return;
    SNodeForce& rBinding = m_vForces[static_cast<size_t>(nPosition)];
    rBinding.m_fStrength = fStrength;
    rBinding.m_pStrengthCurve = pStrengthCurve;
    rBinding.m_bDefaultEnabled = bDefaultEnabled;
    CSplineProperty* pProperty = rBinding.m_pProperty;
    if (pProperty && pProperty->m_nEnabledCombo == -1)
    {
        int nCombo = 0;
        if (bDefaultEnabled && !pProperty->m_bEnabled)
            nCombo = 2;
        else if (!bDefaultEnabled && pProperty->m_bEnabled)
            nCombo = 1;
        pProperty->SetEnabledCombo(nCombo);
    }
}

void CNode::CreateForceProperty(SNodeForce& rBinding)
{
    if (rBinding.m_pProperty || !rBinding.m_pForce)
        return;
    const std::string strForceName = rBinding.m_pForce->GetName();
    CSplineProperty* pProperty = AddSplineProperty(this, g_strForcesGroup + strForceName);
    if (!pProperty)
        return;
    rBinding.m_pProperty = pProperty;
    const bool bKnockout = rBinding.GetForceType() == c_nForceTypeKnockout;

    pProperty->SetLabel("Forces:Forces:" + strForceName);
    pProperty->m_bPersistent = 0;
    pProperty->m_bUseVariance = 0;
    pProperty->m_bUseParentCurves = 0;
    pProperty->m_bUseProfileCurve = bKnockout ? 0 : 1;
    pProperty->m_bProfileIsDistribution = 0;
    pProperty->m_bUseEnabled = 1;
    pProperty->m_bForceCurve = 1; // a change of the switch rebuilds the property bar
    pProperty->m_bUseEnabledCombo = 1;
    pProperty->NotifyChanged();
    pProperty->m_bModified = 0;

    if (const SNodeEdit* pEdit = rBinding.GetEdit(m_vEdits))
    {
        pProperty->SetValue(pEdit->GetOffsetFloat());
        if (pEdit->m_pProfile)
            pProperty->SetProfileCurve(*pEdit->m_pProfile);
        else
        {
            pProperty->EnsureProfileCurve();
            pProperty->GetProfileSpline().SetPreset(2);
        }
        pProperty->SetEnabledCombo(pEdit->m_nOverride);
    }
    else
    {
        pProperty->SetValue(0.0f);
        pProperty->EnsureProfileCurve();
        pProperty->GetProfileSpline().SetPreset(2);
        // Without an edit the combo is marked unset, so that the generator's setting fills it
        // (SetForceBinding) instead of the construction value 0 reading as "default".
        pProperty->m_nEnabledCombo = -1;
    }
}

void CNode::RenameForceProperty(int32_t nPosition, const std::string& strForceName)
{
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= m_vForces.size())
        return;
    CSplineProperty* pProperty = m_vForces[static_cast<size_t>(nPosition)].m_pProperty;
    if (!pProperty)
        return;
    pProperty->SetName(g_strForcesGroup + strForceName);
    pProperty->SetLabel("Forces:Forces:" + strForceName);
}

void CNode::RemoveStaleForceBindings(const std::vector<CForceObject*>& vForces)
{
    size_t j = 0;
    while (j < m_vForces.size())
    {
        SNodeForce& rBinding = m_vForces[j];
        const bool bStale = j >= vForces.size() || !vForces[j] || !rBinding.m_pForce ||
                            vForces[j]->m_guid != rBinding.m_pForce->m_guid;
        if (!bStale)
        {
            ++j;
            continue;
        }
        if (rBinding.m_pProperty)
        {
            // A selected node shows its binding in the property bar: the bar lets go of it first.
            if (g_sNodeServices.m_pfnReleaseShownProperties)
                g_sNodeServices.m_pfnReleaseShownProperties(this, false);
            DeleteProperty(rBinding.m_pProperty);
        }
        m_vForces.erase(m_vForces.begin() + static_cast<std::ptrdiff_t>(j));
    }
}

void CNode::OnForceChanged(int32_t nPosition)
{
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= m_vForces.size())
        return;
    if (m_vForces[static_cast<size_t>(nPosition)].IsOn(m_vEdits) && m_bAllowForces)
        Invalidate();
}

void CNode::SyncForceFlagsFromGenerator()
{
    if (!m_pGenerator)
        return;
    for (SNodeForce& rBinding : m_vForces)
    {
        if (!rBinding.m_pProperty)
            continue;
        EyeProperty* pSource = m_pGenerator->FindProperty(rBinding.m_pProperty->GetName());
        if (!pSource || !pSource->IsSplineProperty())
            continue;
        rBinding.m_pProperty->m_bEnabled = static_cast<CSplineProperty*>(pSource)->m_bEnabled;
        rBinding.m_pProperty->NotifyChanged();
    }
}

void CNode::MarkUsedForces()
{
    for (SNodeForce& rBinding : m_vForces)
        if (rBinding.IsActive(this, false) && rBinding.m_pForce)
            rBinding.m_pForce->m_bInUse = true;
}

void CNode::DisableForcesProperty()
{
    if (m_apNodeProperties && m_apNodeProperties[ePropAllowForces])
        m_apNodeProperties[ePropAllowForces]->SetBool(false);
}

bool CNode::HasActiveForceOfType(int32_t nMeshId)
{
    for (const SNodeForce& rBinding : m_vForces)
    {
        if (!rBinding.IsActive(this, false) || !rBinding.m_pForce)
            continue;
        const int32_t nForceMesh =
            rBinding.GetForceType() == c_nForceTypeGeometry ? rBinding.m_pForce->GetMeshAssetId() : -1;
        if (nForceMesh == nMeshId)
            return true;
    }
    return false;
}

int32_t CNode::GetForceBehavior(size_t j) const
{
    if (m_pGenerator == nullptr || j >= m_pGenerator->m_vGeneratorForces.size())
        return 0;
    return m_pGenerator->m_vGeneratorForces[j].m_nSetIndex;
}

bool CNode::PassesKnockoutForces()
{
    if (!m_bAllowForces)
        return true;
    for (const SNodeForce& rBinding : m_vForces)
    {
        if (!rBinding.IsOn(m_vEdits) || rBinding.GetForceType() != c_nForceTypeKnockout)
            continue;
        const EyeVec3 vDirection = m_matStartFrame.GetRow(1);
        const float fStrength = rBinding.GetStrength(0.0f, this, 0.0f);
        EyeVec3 vResult;
        rBinding.m_pForce->ApplyForce(0, 2, fStrength, m_vecStart, m_matStartFrame, m_vecStart,
                                      m_matStartFrame, vDirection, vDirection, vResult, 0);
        if (vResult.x > 0.0f)
            return false;
    }
    return true;
}

bool CNode::AlignStartFrameToForces(bool bUseReference, float fWeight, CNode* pParent, EyeMatrix3& rmatStart,
                                    EyeMatrix3& rmatReference)
{
    if (fWeight == 0.0f)
        return true;
    const EyeMatrix3 matStart0 = rmatStart;
    const bool bSelfBranch = IsBranchKind();
    const bool bParentBranch = pParent && pParent->IsBranchKind();

    EyeVec3 u1, u2;
    int32_t nMode = 2;
    GetAlignmentAxes(u1, u2, nMode);
    const EyeVec3 a = rmatReference.TransformVector(u1);
    const EyeVec3 b = rmatReference.TransformVector(u2);

    EyeMatrix3 F = bUseReference ? rmatReference : rmatStart;
    if (bSelfBranch)
        F = EyeMatrix3(F.GetRow(0), -F.GetRow(2), F.GetRow(1));

    EyeVec3 vSum;
    bool bApplied = false;
    bool bProject = false;
    for (size_t i = 0; i < m_vForces.size(); ++i)
    {
        const SNodeForce& rBinding = m_vForces[i];
        CForceObject* pForce = rBinding.m_pForce;
        if (!pForce || !pForce->IsForceEnabled() || rBinding.GetForceType() == c_nForceTypeKnockout ||
            !rBinding.IsOn(m_vEdits) || !m_bAllowForces)
            continue;
        const float fAlign = pForce->GetAlignStrength();
        if (!(fAlign > 0.0f))
            continue;
        bApplied = true;
        const int32_t nSet = GetForceBehavior(i);
        EyeVec3 vOut;
        pForce->ApplyForce(1, nMode, fAlign, m_vecStart, rmatStart, m_vecStart, F, b, b, vOut, nSet);
        vSum += vOut;
        if (rBinding.GetForceType() == c_nForceTypeGeometry && pForce->GetBehaviorSetAction(nSet) == 1)
            bProject = true;
    }
    if (!bApplied)
        return true;

    vSum.Normalize();
    const float t = std::clamp(fWeight, 0.0f, 1.0f);
    EyeVec3 d = a + (vSum - a) * t;
    d.Normalize();
    if (bProject)
        ProjectOntoMesh(m_vecStart, b, d);

    const bool bRoll = bParentBranch && GetForceAlignMatchParent();
    auto Turn = [&](EyeMatrix3& rmatFrame)
    {
        if (bRoll)
            RollFrameTowardVector(d, a, b, rmatFrame);
        else
            RotateByVectorToVector(d, a, rmatFrame);
    };
    if (bUseReference)
    {
        const EyeMatrix3 matReference0 = rmatReference;
        Turn(rmatReference);
        // Delta = R x inverse(R0); S = Delta x S.
        const EyeMatrix3 matDelta = matReference0.GetInverse().Multiply(rmatReference);
        rmatStart = rmatStart.Multiply(matDelta);
    }
    else
        Turn(rmatStart);
    m_matForceRotation = matStart0.GetInverse().Multiply(rmatStart);
    return true;
}
