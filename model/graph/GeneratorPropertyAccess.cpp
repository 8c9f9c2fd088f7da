// Indexed property access of generators, the forwarding of the reporter questions to the template
// node, and the property helpers shared with nodes and the application.
#include "model/graph/GeneratorPropertyAccess.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"

namespace
{
// Index handed to SetPreset for the first parent curve of a newly made curve cell.
constexpr int c_nAccessPresetMax = 1;

// Exact comparison with no tolerance, so the smallest numeric difference counts as a change. The
// control point counts are compared first because the loop indexes both arrays by the size of the
// first.
bool SameCurve(const EyeBezierSpline& a, const EyeBezierSpline& b)
{
    if (a.IsFrozen() != b.IsFrozen() || a.GetControlPointCount() != b.GetControlPointCount())
        return false;
    // The frozen states are already known to match here, so testing one curve is enough. Samples
    // of unfrozen curves are ignored.
    if (a.IsFrozen() && a.GetSamples() != b.GetSamples())
        return false;
    const EyeBezierSpline::TControlPoints& vA = a.GetControlPoints();
    const EyeBezierSpline::TControlPoints& vB = b.GetControlPoints();
    for (size_t i = 0; i < vA.size(); ++i)
    {
        if (vA[i].m_vPosition != vB[i].m_vPosition || vA[i].m_vTangent != vB[i].m_vTangent ||
            vA[i].m_fTangentLength != vB[i].m_fTangentLength)
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Generator operations

EyeBezierSpline* CGenerator::GetPropertyCurve(uint32_t nRecord)
{
    EyeProperty* pProperty = GetPropertyByIndex(nRecord);
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return nullptr;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    // Creates the profile on demand, so that a curve property that has none yet still yields a
    // curve. The caller receives the property's own object, not a copy.
    pCurve->EnsureProfileCurve();
    return pCurve->m_pProfileCurve;
}

void CGenerator::SetPropertyInt(int32_t nValue, int32_t nRecord)
{
    // The range test must precede the element read. With three derived properties, records 0 to 2
    // pass if their entry is not null, while -1 and 3 return without any update or invalidation.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= m_vDerivedProperties.size() ||
        m_vDerivedProperties[static_cast<size_t>(nRecord)] == nullptr)
        return;
    m_vDerivedProperties[static_cast<size_t>(nRecord)]->SetInt(nValue);
    // The qualified name selects the container's Update even where a derived class overrides it.
    // The value is stored first, so both the update and the node invalidation follow the change.
    EyePropertyContainer::Update();
    InvalidateAllNodes();
}

void CGenerator::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                 const std::vector<EyeProperty*>* /*pContext*/)
{
    // Cleared up front so that a generator without a template reports no tabs instead of the
    // caller's old ones. The template is given this generator's derived properties; the context
    // argument is ignored.
    vTabs.clear();
    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->GetPropertyTabs(vTabs, &m_vDerivedProperties);
}

std::string CGenerator::GetTypeName() const
{
    if (m_pTemplateNode == nullptr)
        return GetClassName();
    return m_pTemplateNode->GetClassName();
}

std::string CGenerator::GetDetailedTypeName()
{
    // Without a template, GetTypeName in turn falls back to the generator's own class name.
    if (m_pTemplateNode == nullptr)
        return GetTypeName();
    return m_pTemplateNode->GetDetailedTypeName(&m_vDerivedProperties);
}

void CGenerator::SetWindApply(uint32_t uiMode, bool bFlag)
{
    if (m_pTemplateNode != nullptr)
        m_pTemplateNode->ApplyWindMode(m_vDerivedProperties, static_cast<int32_t>(uiMode), bFlag);
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

void CopySplinePropertyValue(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                             const std::string& strName)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    EyeProperty* pFrom = pSource->FindProperty(strName);
    EyeProperty* pTo = pTarget->FindProperty(strName);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    // One plain property in the pair is enough to take this path, so a curve copied to a non-curve
    // passes on its value alone. The source is refreshed before that value is read.
    if (!pFrom->IsSplineProperty() || !pTo->IsSplineProperty())
    {
        pFrom->Refresh();
        pTo->SetValue(pFrom->GetValue());
        return;
    }
    CSplineProperty* pFromCurve = static_cast<CSplineProperty*>(pFrom);
    CSplineProperty* pToCurve = static_cast<CSplineProperty*>(pTo);
    pToCurve->SetValue(pFromCurve->m_fValue);
    pToCurve->SetVariance(pFromCurve->m_fVariance);

    // Guarantees that front() has an element to return. This can add a curve to the source, so
    // copying is not strictly read-only for it.
    pFromCurve->EnsureParentCurve();
    const EyeBezierSpline& cParent = pFromCurve->m_vParentCurves.front();
    // The empty test comes first because front() on an empty vector is undefined. Only the first
    // parent curve is compared and passed on.
    if (pToCurve->m_vParentCurves.empty() || !SameCurve(pToCurve->m_vParentCurves.front(), cParent))
        pToCurve->SetParentCurve(cParent);

    // The profile pointer is dereferenced next, so it has to exist by then.
    pFromCurve->EnsureProfileCurve();
    const EyeBezierSpline& cProfile = *pFromCurve->m_pProfileCurve;
    if (pToCurve->m_pProfileCurve == nullptr || !SameCurve(*pToCurve->m_pProfileCurve, cProfile))
        pToCurve->SetProfileCurve(cProfile);
}

EyeProperty* CreateGeneratorRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName)
{
    if (pOwner == nullptr)
        return nullptr;
    EyeProperty* pProperty = nullptr;
    if (nType == EyeProperty::eCurve)
    {
        CSplineProperty* pCurve = AddSplineProperty(pOwner, strName);
        // A weight curve over the parent levels, without a profile; its first parent curve starts flat at 1.
        if (pCurve != nullptr)
        {
            pCurve->m_bUseParentCurves = 1;
            pCurve->m_bUseProfileCurve = 0;
            pCurve->NotifyChanged();
            // Must run before front() below, since a new property may hold no parent curve yet.
            pCurve->EnsureParentCurve();
            pCurve->m_vParentCurves.front().SetPreset(c_nAccessPresetMax);
        }
        pProperty = pCurve;
    }
    else if (nType == EyeProperty::eUvPatch)
    {
        pProperty = AddUvPatchProperty(pOwner, strName);
    }
    // Still null for an unsupported type or when adding the property failed.
    if (pProperty != nullptr)
        pProperty->m_bRowCell = 1;
    return pProperty;
}
