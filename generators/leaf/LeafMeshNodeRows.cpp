// Which leaf-mesh generator rows the property bar shows.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <iterator>

bool CLeafMeshNode::IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                               bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    auto Record = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    { return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord] : nullptr; };
    const std::string& strName = pProperty->GetName();
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && !pModel->m_bComputeVertexColors && strName.find("Vertex Color:") != std::string::npos)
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
    for (int32_t nHidden : {eSizeIncrease, eMeshLod, eWindScalar, eWindGroup, eWindSeed, eWindLock, eWindCross})
        if (pProperty == Record(nHidden))
            return false;

    // The per-mode wind rows of the active wind mode only.
    static const int32_t c_anGames[] = {eWindGamesWeight, eWindGamesCross, eWindGamesLock};
    static const int32_t c_anVfx[] = {eWindVfxWeight, eWindVfxCross, eWindVfxGroup, eWindVfxLock};
    static const int32_t c_anLumberyard[] = {eWindLumberyardWeight, eWindLumberyardCross};
    static const int32_t c_anLegacy[] = {eWindLegacyWeight, eWindLegacyCross, eWindLegacyLock};
    auto In = [&](const auto& anRecords)
    { return std::any_of(std::begin(anRecords), std::end(anRecords), [&](int32_t r) { return pProperty == Record(r); }); };
    const bool bGames = In(c_anGames), bVfx = In(c_anVfx), bLumberyard = In(c_anLumberyard), bLegacy = In(c_anLegacy);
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
