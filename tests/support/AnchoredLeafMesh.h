#pragma once
// A leaf mesh asset that carries children: the model's built-in leaf with one anchor on its first
// triangle.

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/tree/TreeModel.h"

#include <cstdint>
#include <cstring>

namespace TestSupport
{
// A mesh asset copied from the built-in leaf with one anchor in the middle of its first triangle,
// pointing toward the triangle's second corner. Answers the asset id.
inline int32_t AddAnchoredLeafMesh(CTreeModel& rModel)
{
    SMeshInfo sCopy = rModel.m_sLeafMeshUp;
    TMeshAnchorRecord aRecord{};
    const int32_t nTriangle = 0;
    const float fParameter = 0.5f;
    const float afPoint[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const float afDirection[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(aRecord.data(), &nTriangle, 4);
    std::memcpy(aRecord.data() + 4, &fParameter, 4);
    std::memcpy(aRecord.data() + 8, afPoint, 12);
    std::memcpy(aRecord.data() + 20, afDirection, 12);
    sCopy.m_vLods[0].m_vAnchors.push_back(aRecord);
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Anchored leaf", 40);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = sCopy;
    return pAssets->GetMeshes()[nIndex].m_nID;
}
} // namespace TestSupport
