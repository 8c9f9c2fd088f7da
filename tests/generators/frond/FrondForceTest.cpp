// Forces on a frond: a stopping geometry force gives up the frond whole (no partial surface, no valid
// position); a deflecting force bends the ribs.

#include "tests/generators/frond/FrondTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/ForceObject.h"

using namespace FrondTest;

namespace
{
// A force whose collision test answers a fixed code after a number of quiet steps and whose push is a
// fixed vector: it stands in for the scene's geometry and direction forces.
class CFixedForce : public CForceObject
{
  public:
    CFixedForce(CTreeModel* pModel, int32_t nCode, int32_t nQuietSteps, const EyeVec3& vPush)
        : CForceObject(pModel), m_nCode(nCode), m_nQuietSteps(nQuietSteps), m_vPush(vPush)
    {
        SetName("Fixed");
    }
    void ApplyForce(int32_t nAlign, int32_t, float fStrength, const EyeVec3&, const EyeMatrix3&,
                    const EyeVec3&, const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut,
                    int32_t) override
    {
        if (nAlign == 0)
            rvOut += m_vPush * fStrength;
    }
    int32_t TestCollision(const EyeVec3&, const EyeVec3&, EyeVec3&, float, float, float, float fDistance,
                          int32_t, bool& rbHit, bool& rbTested) override
    {
        rbTested = true;
        rbHit = fDistance > 0.0f && m_nSteps++ >= m_nQuietSteps;
        return rbHit ? m_nCode : 0;
    }

    int32_t m_nCode;
    int32_t m_nQuietSteps;
    int32_t m_nSteps = 0;
    EyeVec3 m_vPush;
};

TEST(FrondForces, AStoppingForceGivesUpTheWholeFrond)
{
    for (const int32_t nCode : {2, 3, 4})
    {
        SCOPED_TRACE(nCode);
        SFrondModel tree;
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        // The force stops the rib of some spine point halfway along the frond.
        CFixedForce cForce(&tree.model, nCode, 200, EyeVec3());
        pFrond->m_vForces.clear();
        pFrond->AddForceBinding(&cForce, true);
        ASSERT_TRUE(pFrond->m_vForces.front().IsActive(pFrond, false));
        pFrond->ComputeNode();
        pFrond->ComputeGeometry();
        EXPECT_GT(cForce.m_nSteps, 200);
        EXPECT_FALSE(pFrond->m_bValidPosition);
        EXPECT_FALSE(pFrond->m_bHasSkin);
        EXPECT_TRUE(pFrond->m_vSpinePoints.empty());
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumIndices, 0u);
        pFrond->m_vForces.clear();
    }
}

TEST(FrondForces, APushingForceBendsTheRibs)
{
    SFrondModel tree;
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    const float fTipZ = pFrond->m_vSpinePoints[2].m_vRibPositive.back().m_vPosition.z;
    CFixedForce cForce(&tree.model, 0, 0, EyeVec3(0.0f, 0.0f, 1.0f));
    pFrond->m_vForces.clear();
    pFrond->AddForceBinding(&cForce, true);
    // Full strength along the rib (a binding without a strength curve acts at its own strength).
    EyeBezierSpline cFull;
    cFull.SetPreset(1);
    pFrond->m_vForces.front().m_fStrength = 1.0f;
    pFrond->m_vForces.front().m_pStrengthCurve = &cFull;
    pFrond->ComputeNode();
    pFrond->ComputeGeometry();
    ASSERT_TRUE(pFrond->m_bValidPosition);
    EXPECT_GT(pFrond->m_vSpinePoints[2].m_vRibPositive.back().m_vPosition.z, fTipZ + 0.1f);
    EXPECT_GT(pFrond->m_vSpinePoints[2].m_vRibNegative.back().m_vPosition.z, fTipZ + 0.1f);
    pFrond->m_vForces.clear();
}
} // namespace
