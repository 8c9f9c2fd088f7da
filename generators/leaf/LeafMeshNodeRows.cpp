// Which leaf-mesh generator rows the property bar shows.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>

bool CLeafMeshNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                               const TGeneratorProperties& vGeneratorProperties,
                                               bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    auto Record = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    {
        return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord]
                                                                          : nullptr;
    };
    const std::string& strName = pProperty->GetName();
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    if (pProperty == Record(eOrientationStyle))
        return false;
    if (pProperty == Record(eKeepFailedWelds) && Record(eWeld) != nullptr)
    {
        pProperty->Refresh();
        pProperty->SetEditable(Record(eWeld)->GetBool());
    }
    if (pProperty == Record(eInitialOrientation))
    {
        if (Record(eFlip) != nullptr)
        {
            pProperty->Refresh();
            pProperty->SetEditable(!Record(eFlip)->GetBool());
        }
        if (m_nAnchorIndex != -1)
            return false;
    }
    for (int32_t nHidden :
         {eSizeIncrease, eMeshLod, eWindScalar, eWindGroup, eWindSeed, eWindLock, eWindCross})
        if (pProperty == Record(nHidden))
            return false;

    // The per-mode wind rows of the active wind mode only.
    static const int32_t c_anGames[] = {eWindGamesWeight, eWindGamesCross, eWindGamesLock};
    static const int32_t c_anVfx[] = {eWindVfxWeight, eWindVfxCross, eWindVfxGroup, eWindVfxLock};
    static const int32_t c_anLumberyard[] = {eWindLumberyardWeight, eWindLumberyardCross};
    static const int32_t c_anLegacy[] = {eWindLegacyWeight, eWindLegacyCross, eWindLegacyLock};
    auto In = [&](const auto& anRecords)
    {
        return std::any_of(std::begin(anRecords), std::end(anRecords),
                           [&](int32_t r) { return pProperty == Record(r); });
    };
    const bool bGames = In(c_anGames), bVfx = In(c_anVfx), bLumberyard = In(c_anLumberyard),
               bLegacy = In(c_anLegacy);
    if (!bGames && !bVfx && !bLumberyard && !bLegacy)
        return true;
    const int nMode = g_pSysApp != nullptr ? g_pSysApp->GetWindMode() : 9;
    if (nMode == 6)
        return bGames;
    if (nMode == 7)
        return bVfx;
    if (nMode == 8)
        return bLumberyard;
    return bLegacy;
}

namespace
{
CSplineProperty* CurveRow(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}
} // namespace

void CLeafMeshNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                              int32_t nWindMode)
{
    int32_t nWeight = -1;
    if (nWindMode == 7)
        nWeight = eWindVfxWeight;
    else if (nWindMode == 6)
        nWeight = eWindGamesWeight;
    else if (nWindMode >= 0 && nWindMode <= 5)
        nWeight = eWindLegacyWeight;
    else if (nWindMode == 8)
        nWeight = eWindLumberyardWeight;
    if (nWeight < 0 || static_cast<size_t>(nWeight + 1) >= vGeneratorProperties.size())
        return;
    if (CSplineProperty* pWeight = CurveRow(vGeneratorProperties[static_cast<size_t>(nWeight)]))
    {
        pWeight->SetValue(1.0f);
        pWeight->SetVariance(0.0f);
        pWeight->EnsureParentCurve();
        pWeight->m_vParentCurves.front().SetPreset(1);
        EyeBezierSpline& rProfile = pWeight->GetProfileSpline();
        rProfile.Clear();
        rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
        rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(0.25f, 1.0f), 0.75f);
        pWeight->NotifyChanged();
    }
    // The cross row is the weight row's neighbour in every mode's set.
    if (CSplineProperty* pCross = CurveRow(vGeneratorProperties[static_cast<size_t>(nWeight + 1)]))
    {
        pCross->GetProfileSpline().SetPreset(2);
        pCross->NotifyChanged();
    }
}

void CLeafMeshNode::SyncGeneratorProperties(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return;
    auto Row = [pGenerator](int32_t nRecord)
    { return pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)); };
    if (CSplineProperty* pScalar = CurveRow(Row(eWindScalar)))
        for (int32_t r : {eWindVfxWeight, eWindGamesWeight, eWindLegacyWeight, eWindLumberyardWeight})
            if (CSplineProperty* pTarget = CurveRow(Row(r)))
                pTarget->Assign(*pScalar);
    if (CSplineProperty* pCross = CurveRow(Row(eWindCross)))
        for (int32_t r : {eWindVfxCross, eWindGamesCross, eWindLegacyCross, eWindLumberyardCross})
            if (CSplineProperty* pTarget = CurveRow(Row(r)))
                pTarget->Assign(*pCross);
    if (EyeProperty* pGroup = Row(eWindGroup))
        if (EyeProperty* pTarget = Row(eWindVfxGroup))
            pTarget->SetInt(pGroup->GetInt());
    if (EyeProperty* pLock = Row(eWindLock))
        for (int32_t r : {eWindVfxLock, eWindGamesLock, eWindLegacyLock})
            if (EyeProperty* pTarget = Row(r))
                pTarget->SetBool(pLock->GetBool());
}
