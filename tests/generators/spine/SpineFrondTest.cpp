// Spine fronds: the frond range of the samples, cross-sections of the shape count, strips between them and
// copies fanned around the spine.

#include "tests/generators/spine/SpineTestSupport.h"

#include <cmath>

using namespace SpineTest;

namespace
{
float FrondCopyAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float c = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.2957795f;
}
} // namespace

TEST(SpineFronds, SheetsCopiesAndStrips)
{
    struct SCase
    {
        int nCount;
        float fStart;
        float fEnd;
    };
    const SCase aCases[] = {{1, 0.0f, 1.0f}, {3, 0.0f, 1.0f}, {2, 0.3f, 0.8f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nCount);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
        // "Absolute" segments: 4 frond-shape segments give cross-sections of 5 vertices.
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", 3);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Frond shape", 4.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Count", static_cast<float>(c.nCount));
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Spacing", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Start", c.fStart);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:End", c.fEnd);
        for (const char* szName : {"Frond:Start", "Frond:End", "Frond:Spacing"})
            if (CSplineProperty* pCurve = SSpineModel::Curve(tree.pTrunks, szName))
                pCurve->SetVariance(0.0f);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        const SSpinePart& rPart = *pNode->m_vLods.at(0)->m_apParts[0];
        ASSERT_NE(rPart.m_pFrondSkin, nullptr);
        const CSkin& rSkin = *rPart.m_pFrondSkin;
        const std::vector<SSpinePoint>& v = rPart.m_vPoints;
        EXPECT_EQ(rPart.m_uiFrondShapeCount, 5u);
        EXPECT_EQ(rPart.m_uiFrondCount, static_cast<uint32_t>(c.nCount));
        ASSERT_LT(rPart.m_uiFrondStart, rPart.m_uiFrondEnd);
        // The range's samples sit at the frond's start and end.
        EXPECT_NEAR(v[rPart.m_uiFrondStart].m_fPercent, c.fStart, 0.02f);
        EXPECT_NEAR(v[rPart.m_uiFrondEnd].m_fPercent, c.fEnd, 0.02f);
        const uint32_t uiKept = rPart.m_uiFrondEnd - rPart.m_uiFrondStart + 1 - rPart.m_uiFrondSkipped;
        const uint32_t V = 5 * uiKept;
        EXPECT_EQ(rSkin.m_uiNumVertices, V * static_cast<uint32_t>(c.nCount));
        EXPECT_EQ(rSkin.m_uiNumIndices, (6 * 5 - 6) * (uiKept - 1) * static_cast<uint32_t>(c.nCount));
        for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
            ASSERT_LT(rSkin.m_pIndices[i], rSkin.m_uiNumVertices);
        // The first strip: (c0, d0, c1), (d1, c1, d0).
        const uint32_t c0 = static_cast<uint32_t>(v[rPart.m_uiFrondStart].m_nFrondStart);
        ASSERT_GE(rSkin.m_uiNumIndices, 6u);
        EXPECT_EQ(rSkin.m_pIndices[0], c0);
        EXPECT_EQ(rSkin.m_pIndices[1], c0 + 5);
        EXPECT_EQ(rSkin.m_pIndices[2], c0 + 1);
        EXPECT_EQ(rSkin.m_pIndices[3], c0 + 6);
        // The middle vertex of an odd cross-section lies on the spine.
        const SSpinePoint& rSample = v[rPart.m_uiFrondStart + 1];
        if (!rSample.m_bFrondSkipped)
            EXPECT_LT((rSkin.m_pVertices[rSample.m_nFrondStart + 2].m_vPosition - rSample.m_vPosition).Length(), 1e-3f);
        // Copies stand 180 / count degrees apart about the spine.
        for (int i = 1; i < c.nCount; ++i)
        {
            const EyeVec3 a = rSkin.m_pVertices[c0].m_vPosition - v[rPart.m_uiFrondStart].m_vPosition;
            const EyeVec3 b = rSkin.m_pVertices[V * static_cast<uint32_t>(i) + c0].m_vPosition -
                              v[rPart.m_uiFrondStart].m_vPosition;
            EXPECT_NEAR(FrondCopyAngle(a, b), 180.0f / static_cast<float>(c.nCount) * static_cast<float>(i), 0.5f);
        }
        // The fronds go with the node's skins.
        std::vector<CSkin*> vSkins;
        pNode->CollectSkins(0, vSkins);
        EXPECT_NE(std::find(vSkins.begin(), vSkins.end(), rPart.m_pFrondSkin.get()), vSkins.end());
    }
}

TEST(SpineFronds, FrondsOffLeaveNoSheet)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    ASSERT_TRUE(tree.Compute());
    ASSERT_NE(tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin, nullptr);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin, nullptr);
}
