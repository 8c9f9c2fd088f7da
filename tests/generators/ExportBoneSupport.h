#pragma once
// What the export tests of the leaf-like kinds expect of bone ids: the id of the trunk's physics bone
// that covers a place along the trunk, read from the trunk's bone list (0, the root, without bones).

#include "generators/branch/BranchNode.h"
#include "model/geometry/Skin.h"

#include <gtest/gtest.h>

namespace ExportBoneTest
{
// The last bone of the trunk starting at or before fPlace.
inline int32_t TrunkBoneAt(const CBranchNode* pTrunk, float fPlace)
{
    int32_t nExpected = 0;
    float fStart = pTrunk->m_sLod0.m_vSpine.front().m_fPercent;
    for (const SBone& rBone : pTrunk->m_sLod0.m_vBones)
    {
        if (fStart > fPlace)
            break;
        nExpected = rBone.m_nId;
        fStart = rBone.m_fEndParameter;
    }
    return nExpected;
}

// Every vertex of the skin carries the bone id.
inline void ExpectBoneIds(const CSkin* pSkin, int32_t nBone)
{
    ASSERT_NE(pSkin, nullptr);
    ASSERT_GT(pSkin->m_uiNumVertices, 0u);
    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        EXPECT_EQ(pSkin->m_pVertexExtras[i].m_uiBoneId, static_cast<uint32_t>(nBone)) << i;
}
} // namespace ExportBoneTest
