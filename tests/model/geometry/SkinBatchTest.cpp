#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SkinTest;

namespace
{
SSkinVertex CopyBatchVertex(const CGpuBatch& cBatch, std::uint32_t uiIndex)
{
    SSkinVertex v;
    std::memcpy(static_cast<void*>(&v), cBatch.m_aVertices.data() + uiIndex * sizeof(SSkinVertex), sizeof(v));
    return v;
}

void SetBatchVertex(CGpuBatch& cBatch, std::uint32_t uiIndex, const SSkinVertex& v)
{
    std::memcpy(cBatch.m_aVertices.data() + uiIndex * sizeof(SSkinVertex), &v, sizeof(v));
}
} // namespace

TEST(SkinBatch, ReadBackTakesTheAnimatedFieldsFromTheMergedStream)
{
    CSkin cFirst;
    CSkin cSecond;
    MakeUnitSquare(cFirst);
    MakeUnitSquare(cSecond);
    cSecond.m_pVertices[1].m_uiColor = 0x01020304u;
    CGpuBatch cBatch(16, 16);
    cBatch.AppendSkin(&cFirst, 1, false);
    cBatch.AppendSkin(&cSecond, 2, false);
    cSecond.m_pBatch = &cBatch;
    ASSERT_EQ(cSecond.m_uiBatchVertexStart, 4u);

    // Something (wind baking, ambient occlusion) rewrote the second skin's vertices in the stream.
    SSkinVertex v = CopyBatchVertex(cBatch, 5);
    v.m_vPosition = EyeVec3(7, 8, 9);
    v.m_fAmbientOcclusion = 0.25f;
    v.m_vNormal = EyeVec3(0, 1, 0);
    v.m_vWindExtraXY = EyeVec2(3, 4);
    v.m_sBranchWind.m_afWords[6] = 6.5f;
    v.m_fWindExtraZ = 5.0f;
    v.m_vTexCoords = EyeVec2(0.9f, 0.9f);
    v.m_vTangent = EyeVec3(0, 0, 1);
    v.m_uiColor = 0xFFFFFFFFu;
    SetBatchVertex(cBatch, 5, v);
    SSkinVertex w = CopyBatchVertex(cBatch, 0);
    w.m_vPosition = EyeVec3(-1, -1, -1);
    SetBatchVertex(cBatch, 0, w);

    cSecond.ReadBackFromBatch();
    const SSkinVertex& r = cSecond.m_pVertices[1];
    EXPECT_EQ(r.m_vPosition, EyeVec3(7, 8, 9));
    EXPECT_EQ(r.m_fAmbientOcclusion, 0.25f);
    EXPECT_EQ(r.m_vNormal, EyeVec3(0, 1, 0));
    EXPECT_EQ(r.m_vWindExtraXY, EyeVec2(3, 4));
    EXPECT_EQ(r.m_sBranchWind.m_afWords[6], 6.5f);
    EXPECT_EQ(r.m_fWindExtraZ, 5.0f);
    // Fields the batch does not animate stay.
    EXPECT_EQ(r.m_vTexCoords, EyeVec2(1, 0));
    EXPECT_EQ(r.m_vTangent, EyeVec3(1, 0, 0));
    EXPECT_EQ(r.m_uiColor, 0x01020304u);
    // Only the skin's own range is read.
    EXPECT_EQ(cSecond.m_pVertices[0].m_vPosition, EyeVec3(0, 0, 0));
    EXPECT_EQ(cFirst.m_pVertices[0].m_vPosition, EyeVec3(0, 0, 0));

    // Without a batch nothing happens.
    CSkin cLoose;
    MakeUnitSquare(cLoose);
    cLoose.m_uiBatchVertexEnd = 4;
    cLoose.ReadBackFromBatch();
    EXPECT_EQ(cLoose.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0));
}

TEST(SkinBatch, ReadBackStaysInsideASkinThatShrank)
{
    CSkin cSkin;
    FillSkin(cSkin, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)}, {0, 1, 2});
    CGpuBatch cBatch(16, 16);
    CSkin cLarger;
    MakeUnitSquare(cLarger);
    cLarger.AppendVertices({MakeVertex(2, 2, 2)}, {});
    cBatch.AppendSkin(&cLarger, 0, false);

    // The skin records a range of five vertices but holds three, in a block of exactly three slots
    // followed by its side records.
    cSkin.m_pBatch = &cBatch;
    cSkin.m_uiBatchVertexStart = 0;
    cSkin.m_uiBatchVertexEnd = 5;
    ASSERT_EQ(cSkin.m_uiVertexCapacity, 3u);
    cSkin.m_pVertexExtras[0].m_uiBoneId = 77;
    cSkin.ReadBackFromBatch();
    EXPECT_EQ(cSkin.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0));
    EXPECT_EQ(cSkin.m_pVertexExtras[0].m_uiBoneId, 77u);
    const std::array<float, 4> aReset = {0, 0, 1, 1};
    EXPECT_EQ(cSkin.m_pVertexExtras[0].m_vAmbientOcclusion, aReset);

    // A range beyond the batch's vertices reads nothing.
    cSkin.m_uiBatchVertexStart = 9;
    cSkin.m_uiBatchVertexEnd = 12;
    cSkin.ReadBackFromBatch();
    EXPECT_EQ(cSkin.m_pVertices[0].m_vPosition, EyeVec3(0, 0, 0));
}
