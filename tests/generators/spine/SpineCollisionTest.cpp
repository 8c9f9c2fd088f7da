// Collisions of the spine's growth: each answer of a force's collision test (nothing, deflect, prune,
// stop, remove, an unknown code) and what the spine makes of it.

#include "tests/generators/spine/SpineTestSupport.h"

#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeHandData.h"

#include <cmath>

using namespace SpineTest;

namespace
{
// A geometry force that answers one collision code from a distance along the spine on and records
// what the spine asked it.
class CSpineWallForce : public CForceObject
{
  public:
    CSpineWallForce(CTreeModel* pModel, int32_t nAnswer, float fFrom, const EyeVec3& vBend)
        : CForceObject(pModel), m_nAnswer(nAnswer), m_fFrom(fFrom), m_vBend(vBend)
    {
        FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
        FindProperty("Force:Enabled")->SetBool(true);
    }
    int32_t TestCollision(const EyeVec3&, const EyeVec3&, EyeVec3& rvDirection, float fStep, float, float,
                          float fDistance, int32_t, bool&, bool&) override
    {
        ++m_nCalls;
        m_vDistances.push_back(fDistance);
        m_fStep = fStep;
        if (fDistance < m_fFrom)
            return 0;
        if (m_nAnswer == 1)
            rvDirection = m_vBend;
        return m_nAnswer;
    }
    int32_t m_nAnswer;
    float m_fFrom;
    EyeVec3 m_vBend;
    int m_nCalls = 0;
    float m_fStep = 0.0f;
    std::vector<float> m_vDistances;
};

// The positions of the main spine.
std::vector<EyeVec3> SpineWallPositions(const CSpineNode& rNode)
{
    std::vector<EyeVec3> v;
    if (rNode.m_apSpines[0] != nullptr)
        for (const SSpinePoint& rPoint : *rNode.m_apSpines[0])
            v.push_back(rPoint.m_vPosition);
    return v;
}

float SpineWallLargestGap(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
{
    float fGap = a.size() == b.size() ? 0.0f : 1e30f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        fGap = std::max(fGap, (a[i] - b[i]).Length());
    return fGap;
}
} // namespace

TEST(SpineCollisions, EachAnswerOfTheCollisionTestShapesTheSpine)
{
    SSpineModel tree;
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 11);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 10.0f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<EyeVec3> vPlain = SpineWallPositions(*pTrunk);
    ASSERT_EQ(vPlain.size(), 11u);
    const float fPlainLength = pTrunk->m_fSpineLength;
    const float s = fPlainLength / 10.0f;
    const EyeVec3 vUp = (vPlain[1] - vPlain[0]).Normalized();
    // A bend direction across the growth.
    const EyeVec3 vAcross = std::fabs(vUp.x) < 0.9f ? vUp.Cross(EyeVec3(1.0f, 0.0f, 0.0f)).Normalized()
                                                    : EyeVec3(0.0f, 1.0f, 0.0f);

    struct SCase
    {
        int32_t nAnswer;
        int nCalls;          // tests made along the arm
        bool bSpine;         // the spine survives
        bool bSameAsPlain;   // every point where it was without the force
        float fBrokenAt;     // break spot, -1 for none
        float fLengthFactor; // spine length against the plain one
    };
    // The force answers from point 5 (half way) on.
    const SCase aCases[] = {
        {0, 11, true, true, -1.0f, 1.0f}, {1, 11, true, false, -1.0f, 1.0f}, {3, 6, true, true, 0.6f, 1.0f},
        {2, 11, true, true, -1.0f, 0.5f}, {4, 6, false, false, -1.0f, 0.0f}, {9, 11, true, true, -1.0f, 1.0f},
    };
    for (const SCase& c : aCases)
    {
        CSpineWallForce cForce(&tree.model, c.nAnswer, 5.0f * s - 1e-3f, vAcross);
        SNodeForce sBinding;
        sBinding.m_pForce = &cForce;
        sBinding.m_fStrength = 1.0f;
        sBinding.m_bDefaultEnabled = true;
        pTrunk->m_vForces.assign(1, sBinding);
        pTrunk->m_bAllowForces = true;
        pTrunk->ComputeNode();

        EXPECT_EQ(cForce.m_nCalls, c.nCalls) << c.nAnswer;
        ASSERT_FALSE(cForce.m_vDistances.empty());
        EXPECT_NEAR(cForce.m_fStep, s, 1e-4f) << c.nAnswer;
        for (size_t i = 0; i < cForce.m_vDistances.size(); ++i)
            EXPECT_NEAR(cForce.m_vDistances[i], static_cast<float>(i) * s, 1e-3f) << c.nAnswer << " " << i;

        const std::vector<EyeVec3> v = SpineWallPositions(*pTrunk);
        EXPECT_EQ(pTrunk->m_bValidPosition, c.bSpine) << c.nAnswer;
        if (!c.bSpine)
        {
            EXPECT_TRUE(v.empty()) << c.nAnswer;
            EXPECT_EQ(pTrunk->m_fSpineLength, 0.0f);
            continue;
        }
        ASSERT_EQ(v.size(), 11u) << c.nAnswer;
        if (c.bSameAsPlain)
            EXPECT_LT(SpineWallLargestGap(v, vPlain), 1e-4f) << c.nAnswer;
        else
        {
            // Deflected: the points up to the deflecting one stay, the next steps go across.
            EXPECT_LT((v[5] - vPlain[5]).Length(), 1e-4f);
            EXPECT_LT(((v[6] - v[5]) - vAcross * s).Length(), 1e-3f);
            EXPECT_LT(((v[10] - v[9]) - vAcross * s).Length(), 1e-3f);
        }
        EXPECT_EQ(pTrunk->m_asBreak[0].m_bBroken, c.fBrokenAt >= 0.0f) << c.nAnswer;
        if (c.fBrokenAt >= 0.0f)
        {
            EXPECT_NEAR(pTrunk->m_asBreak[0].m_fSpot, c.fBrokenAt, 1e-5f) << c.nAnswer;
        }
        EXPECT_NEAR(pTrunk->m_fSpineLength, fPlainLength * c.fLengthFactor, 1e-3f) << c.nAnswer;
        if (c.nAnswer == 2)
        {
            // Only the first prune cuts, though the force answers it at every later point too.
            EXPECT_NEAR(pTrunk->m_afArmCut[0], 0.5f, 1e-6f);
            EXPECT_NEAR(pTrunk->m_fNodeLength, pTrunk->m_fSpineLength, 1e-5f);
        }
    }
    pTrunk->m_vForces.clear();
}

TEST(SpineCollisions, ADrawnSpineReactsToTheCollisionTestsAlongItsPath)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetInt(tree.pTrunks, "Segments:Accuracy", 11);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // A straight drawn line of length 10 in the start frame.
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {
        EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 10.0f / 3.0f), EyeVec3(0.0f, 0.0f, 20.0f / 3.0f),
        EyeVec3(0.0f, 0.0f, 10.0f)};
    pTrunk->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    const float fDrawnLength = pTrunk->m_fSpineLength;
    ASSERT_GT(fDrawnLength, 0.0f);
    const float s = fDrawnLength / 10.0f;

    struct SCase
    {
        int32_t nAnswer;
        int nCalls;    // tests made along the path
        bool bSpine;   // the spine survives
        float fArmCut; // recorded prune place, -1 for none
    };
    // The force answers from point 5 on; a prune is recorded at every such point (the last one counts:
    // point 9, since the last point's step and so its distance along the path are 0) and the drawn
    // length stays; a stop ends the tests; a removal clears the spine.
    const SCase aCases[] = {
        {0, 11, true, -1.0f}, {3, 6, true, -1.0f}, {2, 11, true, 0.9f}, {4, 6, false, -1.0f}};
    for (const SCase& c : aCases)
    {
        CSpineWallForce cForce(&tree.model, c.nAnswer, 5.0f * s - 1e-3f, EyeVec3(1.0f, 0.0f, 0.0f));
        SNodeForce sBinding;
        sBinding.m_pForce = &cForce;
        sBinding.m_fStrength = 1.0f;
        sBinding.m_bDefaultEnabled = true;
        pTrunk->m_vForces.assign(1, sBinding);
        pTrunk->m_bAllowForces = true;
        pTrunk->ComputeNode();
        EXPECT_EQ(cForce.m_nCalls, c.nCalls) << c.nAnswer;
        const std::vector<EyeVec3> v = SpineWallPositions(*pTrunk);
        EXPECT_EQ(!v.empty(), c.bSpine) << c.nAnswer;
        // A removed spine leaves the node without a place.
        EXPECT_EQ(pTrunk->m_bValidPosition, c.bSpine) << c.nAnswer;
        if (!c.bSpine)
            continue;
        EXPECT_NEAR(pTrunk->m_afArmCut[0], c.fArmCut, 1e-5f) << c.nAnswer;
        EXPECT_NEAR(pTrunk->m_fSpineLength, fDrawnLength, 1e-4f) << c.nAnswer;
    }
    // A node its placement rejected grows no drawn spine either.
    pTrunk->m_vForces.clear();
    pTrunk->m_bRejected = true;
    pTrunk->ComputeNode();
    EXPECT_TRUE(SpineWallPositions(*pTrunk).empty());
    EXPECT_FALSE(pTrunk->m_bValidPosition);
    pTrunk->m_bRejected = false;
}
