#include "support/NodeTestKinds.h"
#include "support/VectorChecks.h"

#include "model/geometry/Skin.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeServices.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// A skin of one triangle with distinct normals, binormals and tangents per vertex.
void MakeTriangleSkin(CSkin& rSkin)
{
    std::vector<SSkinVertex> vVertices(3);
    vVertices[0].m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    vVertices[1].m_vPosition = EyeVec3(3.0f, 0.0f, 0.0f);
    vVertices[2].m_vPosition = EyeVec3(0.0f, 6.0f, 0.0f);
    for (SSkinVertex& rVertex : vVertices)
    {
        rVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        rVertex.m_vBinormal = EyeVec3(1.0f, 0.0f, 0.0f);
        rVertex.m_vTangent = EyeVec3(0.0f, 1.0f, 0.0f);
    }
    rSkin.AppendVertices(vVertices, {0, 1, 2});
}

// A kind whose level-0 skin is one triangle.
class CMeshTestNode : public CTestNode
{
  public:
    using CTestNode::CTestNode;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override
    {
        return nLod == 0 && nSkin == 0 ? &m_cSkin : nullptr;
    }
    float GetMeshAttachRadius() override { return 0.75f; }
    CSkin m_cSkin;
};

// A geometry force that reports being built from a given generator.
class CGeometryForce : public CForceObject
{
  public:
    using CForceObject::CForceObject;
    bool UsesNodeAsGeometry(const CGenerator* pGenerator) override { return pGenerator == m_pUses; }
    void GetGenerators(std::vector<CGenerator*>& vGenerators) override { vGenerators.push_back(m_pMember); }
    const CGenerator* m_pUses = nullptr;
    CGenerator* m_pMember = nullptr;
};
} // namespace

TEST(NodePlacementTest, StartFramesAlongTheParentFollowPercentAngleAndEdits)
{
    // position fraction, angle in turns, position edit, rotation edit -> start height and x axis angle.
    struct SCase
    {
        float m_fPercent;
        float m_fAngle;
        float m_fPositionEdit;
        float m_fRotationEdit;
        float m_fExpectedPercent;
        float m_fExpectedTurns;
    };
    const SCase aCases[] = {
        {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f},       {0.25f, 0.25f, 0.0f, 0.0f, 0.25f, 0.25f},
        {1.3f, 0.0f, -0.5f, 0.0f, 0.8f, 0.0f},      {1.8f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {-0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      {0.4f, 0.75f, 0.0f, 0.5f, 0.4f, 1.25f},
        {0.6f, -0.125f, 0.1f, 0.0f, 0.7f, -0.125f},
    };
    for (const SCase& c : aCases)
    {
        STrunkGraph g;
        CTestNode* pNode = g.m_pTrunkNode;
        pNode->m_fAbsoluteStartPercent = c.m_fPercent;
        pNode->m_fAngleStartPercent = c.m_fAngle;
        if (c.m_fPositionEdit != 0.0f)
            pNode->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(c.m_fPositionEdit);
        if (c.m_fRotationEdit != 0.0f)
            pNode->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(c.m_fRotationEdit);
        const std::string strCase = std::to_string(c.m_fPercent) + " " + std::to_string(c.m_fAngle);
        ASSERT_TRUE(pNode->ComputeStartFrame(nullptr)) << strCase;
        EXPECT_TRUE(pNode->m_bValidPosition);
        EXPECT_FLOAT_EQ(pNode->m_fStartPercent, c.m_fExpectedPercent) << strCase;
        ExpectVecNear(pNode->m_vecStart, EyeVec3(0.0f, 0.0f, 10.0f * c.m_fExpectedPercent), 1e-4f, strCase);
        const float fRadians = 2.0f * c_fPi * c.m_fExpectedTurns;
        ExpectVecNear(pNode->m_matStartFrame.GetRow(0), EyeVec3(std::cos(fRadians), std::sin(fRadians), 0.0f),
                      1e-4f, strCase);
        ExpectVecNear(pNode->m_matStartFrame.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-5f, strCase);
        // The parent's radius at the start and its copy.
        EXPECT_FLOAT_EQ(pNode->m_fParentRadius, 1.0f - 0.5f * c.m_fExpectedPercent) << strCase;
        EXPECT_FLOAT_EQ(pNode->m_fParentRadius2, pNode->m_fParentRadius) << strCase;
        EXPECT_FLOAT_EQ(pNode->m_fPathValue, c.m_fExpectedPercent) << strCase;
    }
}

TEST(NodePlacementTest, PositionAndAnchorEditsMoveAndTurnTheStart)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    pNode->m_fAbsoluteStartPercent = 0.5f;
    pNode->m_fAngleStartPercent = 0.25f; // x axis along +y
    pNode->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(2.0f);
    pNode->EnsureCommonEdit(CNode::eEditZ).SetOffsetFloat(1.0f);
    ASSERT_TRUE(pNode->ComputeStartFrame(nullptr));
    // x = 2 along the turned x axis (+y), z = 1 along +z.
    ExpectVecNear(pNode->m_vecStart, EyeVec3(0.0f, 2.0f, 6.0f), 1e-4f, "x, z edits");

    // An anchor offset without an angle moves the point but leaves the frame.
    pNode->EnsureCommonEdit(CNode::eEditAnchorY).SetOffsetFloat(3.0f);
    ASSERT_TRUE(pNode->ComputeStartFrame(nullptr));
    ExpectVecNear(pNode->m_vecStart, EyeVec3(-3.0f, 2.0f, 6.0f), 1e-4f, "anchor y");
    ExpectVecNear(pNode->m_matStartFrame.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-5f, "no turn");

    // An anchor angle of 90 degrees about the (unnormalised) x axis turns the start frame only.
    pNode->EnsureCommonEdit(CNode::eEditAnchorAxisX).SetOffsetFloat(2.0f);
    pNode->EnsureCommonEdit(CNode::eEditAnchorAngle).SetOffsetFloat(90.0f);
    ASSERT_TRUE(pNode->ComputeStartFrame(nullptr));
    ExpectVecNear(pNode->m_vecStart, EyeVec3(-3.0f, 2.0f, 6.0f), 1e-4f, "anchor angle keeps the point");
    ExpectVecNear(pNode->m_matAttachFrame.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-5f,
                  "attach frame unrotated");
    // The new z row is the old frame's rows combined by the rotation's z row: (0, -1, 0) in the old frame.
    ExpectVecNear(pNode->m_matStartFrame.GetRow(2), pNode->m_matAttachFrame.GetRow(1) * -1.0f, 1e-5f,
                  "turned z");
}

TEST(NodePlacementTest, AttachmentFailuresAndShortParentsLeaveNoValidPosition)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    ASSERT_TRUE(pNode->ComputeStartFrame(nullptr));

    g.m_pRootConfig->m_bAttachSucceeds = false;
    EXPECT_FALSE(pNode->ComputeStartFrame(nullptr));
    EXPECT_FALSE(pNode->m_bValidPosition);

    // At the parent's end the node is valid even when the attachment then fails.
    pNode->m_bAtParentEnd = true;
    EXPECT_TRUE(pNode->ComputeStartFrame(nullptr));
    EXPECT_FLOAT_EQ(pNode->m_fAbsoluteStartPercent, 1.0f);
    EXPECT_FLOAT_EQ(pNode->m_fRelativeStartPercent, 1.0f);
    EXPECT_FLOAT_EQ(pNode->m_fRelativeStartPercentForParentCurve, 1.0f);
    pNode->m_bAtParentEnd = false;
    g.m_pRootConfig->m_bAttachSucceeds = true;

    g.m_pRootConfig->m_fLength = 0.0f;
    EXPECT_FALSE(pNode->ComputeStartFrame(nullptr));
    EXPECT_FALSE(pNode->m_bValidPosition);

    // A root-level node whose parent is no node.
    CCapturedOutput cOutput(false);
    g.m_pRootNode->m_bValidPosition = true;
    EXPECT_FALSE(g.m_pRootNode->ComputeStartFrame(nullptr));
    EXPECT_FALSE(g.m_pRootNode->m_bValidPosition);
    EXPECT_NE(cOutput.Text().find("<error>Attempting to compute node with no parent\n"), std::string::npos);
}

TEST(NodePlacementTest, PlacementByParentCopiesTheParentsStartAndOnlyMovesByXYZ)
{
    STrunkGraph g;
    CTestNode* pParent = g.m_pTrunkNode;
    ASSERT_TRUE(pParent->ComputeStartFrame(nullptr));
    auto pConfig = std::make_shared<STestKindConfig>();
    CTestNode* pChild = new CTestNode(pConfig);
    pChild->SetGenerator(g.m_pBranch);
    g.m_pBranch->AddNode(pChild);
    pParent->AddChild(pChild, true);
    pChild->m_bParentGeneration = true;
    pChild->EnsureCommonEdit(CNode::eEditY).SetOffsetFloat(1.5f);
    pChild->EnsureCommonEdit(CNode::eEditAnchorX).SetOffsetFloat(9.0f);
    pChild->m_fParentRadius = 0.125f;
    ASSERT_TRUE(pChild->ComputeStartFrame(nullptr));
    ExpectVecNear(pChild->m_vecStart, pParent->m_vecStart + pParent->m_matStartFrame.GetRow(1) * 1.5f, 1e-5f,
                  "by parent");
    EXPECT_EQ(pChild->m_matStartFrame, pParent->m_matStartFrame);
    EXPECT_FLOAT_EQ(pChild->m_fParentRadius, 0.125f);
}

TEST(NodePlacementTest, MeshTrianglePlacementInterpolatesAndChecksTheIndexPosition)
{
    STestGraph g;
    // The trunk kind carries a one-triangle skin.
    auto pMeshConfig = std::make_shared<STestKindConfig>();
    CMeshTestNode* pParent = new CMeshTestNode(pMeshConfig);
    MakeTriangleSkin(pParent->m_cSkin);
    pParent->SetGenerator(g.m_pTrunk);
    g.m_pTrunk->AddNode(pParent);
    g.m_pRootNode->AddChild(pParent, true);
    CTestNode* pChild = new CTestNode(std::make_shared<STestKindConfig>());
    pChild->SetGenerator(g.m_pBranch);
    g.m_pBranch->AddNode(pChild);
    pParent->AddChild(pChild, true);

    pChild->m_bOnParentMesh = true;
    pChild->m_nAnchorIndex = 0;
    pChild->m_fAbsoluteStartPercent = 0.25f; // weight of vertex 1
    pChild->m_fRelativeStartPercent = 0.5f;  // weight of vertex 2
    ASSERT_TRUE(pChild->ComputeStartFrame(nullptr));
    ExpectVecNear(pChild->m_vecStart, EyeVec3(0.75f, 3.0f, 0.0f), 1e-5f, "barycentric");
    ExpectVecNear(pChild->m_matStartFrame.GetRow(0), EyeVec3(1.0f, 0.0f, 0.0f), 1e-6f, "binormal row");
    ExpectVecNear(pChild->m_matStartFrame.GetRow(1), EyeVec3(0.0f, 0.0f, 1.0f), 1e-6f, "normal row");
    ExpectVecNear(pChild->m_matStartFrame.GetRow(2), EyeVec3(0.0f, 1.0f, 0.0f), 1e-6f, "tangent row");
    EXPECT_EQ(pChild->m_matAttachFrame, pChild->m_matStartFrame);
    EXPECT_FLOAT_EQ(pChild->m_fParentRadius, 0.75f);

    // With three indices, the first index position 1 (= count - 2) is refused; negative positions too.
    for (int32_t nAnchor : {1, 2, -1})
    {
        pChild->m_nAnchorIndex = nAnchor;
        EXPECT_FALSE(pChild->ComputeStartFrame(nullptr)) << nAnchor;
        EXPECT_FALSE(pChild->m_bValidPosition) << nAnchor;
    }
    // A vertex number past the vertex list is refused as well.
    pParent->m_cSkin.m_pIndices[2] = 40;
    pChild->m_nAnchorIndex = 0;
    EXPECT_FALSE(pChild->ComputeStartFrame(nullptr));
}

TEST(NodePlacementTest, WithTheGrowthTimelineANeverComputedNodeIsNotPlaced)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    g.m_pModel->m_sTimelineData.m_bGrowth = true;
    pNode->m_nComputeMarker = CNode::c_nNeverComputed;
    EXPECT_FALSE(pNode->ComputeStartFrame(nullptr));
    // After its first update the node is placed normally.
    pNode->Invalidate();
    pNode->Update(0);
    EXPECT_EQ(pNode->m_nComputeMarker, 0);
    EXPECT_TRUE(pNode->m_bValidPosition);
    g.m_pModel->m_sTimelineData.m_bGrowth = false;
}

TEST(NodePlacementTest, AGeometryForceOfTheNodesOwnGeneratorRefusesThePlacement)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    ASSERT_TRUE(pNode->ComputeStartFrame(nullptr));
    CGeometryForce cForce(g.m_pModel);
    cForce.m_pUses = g.m_pTrunk;
    cForce.m_pMember = g.m_pTrunk;
    pNode->AddForceBinding(&cForce, true);

    g.m_pTrunk->m_cMessages.Collect();
    EXPECT_FALSE(pNode->ComputeStartFrame(nullptr));
    EXPECT_TRUE(pNode->m_bValidPosition); // left as it was
    g.m_pTrunk->m_cMessages.Collect();
    ASSERT_EQ(g.m_pTrunk->m_cMessages.m_vMessages.size(), 1u);
    EXPECT_EQ(g.m_pTrunk->m_cMessages.m_vMessages[0].m_nMessage, 100);

    // The force's generators include an ancestor of the node's generator: message 101.
    cForce.m_pMember = g.m_pRoot;
    pNode->AddMessage(-1);
    EXPECT_FALSE(pNode->ComputeStartFrame(nullptr));
    g.m_pTrunk->m_cMessages.Collect();
    ASSERT_EQ(g.m_pTrunk->m_cMessages.m_vMessages.size(), 1u);
    EXPECT_EQ(g.m_pTrunk->m_cMessages.m_vMessages[0].m_nMessage, 101);

    // A binding switched off by the node's edit, or forces not allowed, do not count.
    pNode->m_vForces[0].m_bDefaultEnabled = false;
    EXPECT_TRUE(pNode->ComputeStartFrame(nullptr));
    pNode->m_vForces[0].m_bDefaultEnabled = true;
    pNode->m_bAllowForces = false;
    EXPECT_TRUE(pNode->ComputeStartFrame(nullptr));
    pNode->m_vForces.clear();
}

TEST(NodePlacementTest, ChainOffsetsAndExtensionChainsFollowTheParent)
{
    STrunkGraph g;
    CTestNode* pNode = g.m_pTrunkNode;
    g.m_pRootNode->m_fChainOffset = 2.5f;
    g.m_pRootNode->m_bExtensionChain = false;
    pNode->m_bAtParentEnd = true;
    pNode->m_nPlacementCode = -5;
    pNode->ComputeStartFrame(nullptr);
    EXPECT_TRUE(pNode->m_bExtensionChain);
    EXPECT_FLOAT_EQ(pNode->m_fChainOffset, 2.5f);
    pNode->m_nPlacementCode = 0;
    pNode->ComputeStartFrame(nullptr);
    EXPECT_FALSE(pNode->m_bExtensionChain);
    g.m_pRootNode->m_bExtensionChain = true;
    pNode->ComputeStartFrame(nullptr);
    EXPECT_TRUE(pNode->m_bExtensionChain);
    pNode->m_bAtParentEnd = false;
    pNode->ComputeStartFrame(nullptr);
    EXPECT_FALSE(pNode->m_bExtensionChain);
}

TEST(NodePlacementTest, HierarchySeedsWeighSeedIdsByLevel)
{
    struct SCase
    {
        std::vector<uint32_t> m_vSeedIds; // node first, then its ancestors
        uint32_t m_uiExpected;
    };
    const SCase aCases[] = {
        {{0}, 100000u},
        {{4, 0, 7}, 5u * 100000u + 1u * 33333u + 8u * 11111u},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         2u * (100000u + 33333u + 11111u + 3703u + 1234u + 411u + 137u + 45u + 15u + 5u + 1u + 1u + 1u)},
        // Sums wrap in 32 bits: 50001 x 100000 = 5000100000 - 2^32.
        {{50000}, 705132704u},
    };
    for (const SCase& c : aCases)
    {
        auto pConfig = std::make_shared<STestKindConfig>();
        std::vector<std::unique_ptr<CTestNode>> vChain;
        for (size_t i = 0; i < c.m_vSeedIds.size(); ++i)
        {
            vChain.push_back(std::make_unique<CTestNode>(pConfig));
            vChain.back()->m_uiSeedId = c.m_vSeedIds[i];
            if (i > 0)
                vChain[i]->AddChild(vChain[i - 1].get(), true);
        }
        EXPECT_EQ(vChain.front()->GetHierarchySeed(), c.m_uiExpected) << c.m_vSeedIds.size();
        // Unlink before the chain is destroyed, child first.
        for (size_t i = 0; i + 1 < vChain.size(); ++i)
            vChain[i + 1]->RemoveChild(vChain[i].get(), true);
    }
}

TEST(NodePlacementTest, SizeScalarsRunDownTheSubtreeUntilNothingChanges)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    std::vector<CTestNode*> vBranches = ChildNodes(pTrunk);
    for (CTestNode* pBranch : vBranches)
        EXPECT_FLOAT_EQ(pBranch->GetSizeScalar(), 1.0f);

    // Local 1 plus an edit of 2 under an inherited 0.5 gives 1.5 to the children.
    pTrunk->m_fInheritedSizeScalar = 0.5f;
    pTrunk->EnsureCommonEdit(CNode::eEditSizeScalar).SetOffsetFloat(2.0f);
    EXPECT_FLOAT_EQ(pTrunk->GetSizeScalar(), 1.5f);
    pTrunk->PropagateSizeScalar(pTrunk->GetSizeScalar());
    for (CTestNode* pBranch : vBranches)
    {
        EXPECT_FLOAT_EQ(pBranch->m_fInheritedSizeScalar, 1.5f);
        EXPECT_FLOAT_EQ(pBranch->GetSizeScalar(), 1.5f);
        EXPECT_TRUE(pBranch->m_bNeedsCompute);
    }

    // Setting an equal inherited value changes nothing and invalidates nothing.
    g.RunPass(1);
    ASSERT_FALSE(vBranches[0]->m_bNeedsCompute);
    vBranches[0]->SetInheritedSizeScalar(1.5f);
    EXPECT_FALSE(vBranches[0]->m_bNeedsCompute);
    vBranches[0]->SetSizeScalar(2.0f);
    EXPECT_FLOAT_EQ(vBranches[0]->GetBaseSizeScalar(), 2.0f);
    EXPECT_FLOAT_EQ(vBranches[0]->GetSizeScalar(), 3.0f);
    EXPECT_TRUE(vBranches[0]->m_bNeedsCompute);
    // The effective sink scales with the size.
    vBranches[0]->SetSink(0.25f);
    vBranches[0]->EnsureCommonEdit(CNode::eEditSink).SetOffsetFloat(0.25f);
    EXPECT_FLOAT_EQ(vBranches[0]->GetEffectiveSink(), 1.5f);
}

TEST(NodePlacementTest, FrameHelpersTurnRowsTowardTargets)
{
    // Rotating the identity so that x goes onto y.
    EyeMatrix3 m;
    RotateByVectorToVector(EyeVec3(0.0f, 2.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f), m);
    ExpectVecNear(m.GetRow(0), EyeVec3(0.0f, 1.0f, 0.0f), 1e-5f, "x onto y");
    ExpectVecNear(m.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-5f, "z stays");
    // Opposite vectors turn half a turn; zero vectors and tiny angles change nothing.
    EyeMatrix3 o;
    RotateByVectorToVector(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f), o);
    ExpectVecNear(o.GetRow(0), EyeVec3(-1.0f, 0.0f, 0.0f), 1e-5f, "half turn");
    EyeMatrix3 z;
    RotateByVectorToVector(EyeVec3(), EyeVec3(1.0f, 0.0f, 0.0f), z);
    RotateByVectorToVector(EyeVec3(1.0f, 1e-7f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f), z);
    EXPECT_EQ(z, EyeMatrix3());

    // Rolling about z brings the x row toward the target's projection, the smaller way round.
    EyeMatrix3 r;
    RollFrameTowardVector(EyeVec3(0.0f, -1.0f, 5.0f), r.GetRow(0), r.GetRow(2), r);
    ExpectVecNear(r.GetRow(0), EyeVec3(0.0f, -1.0f, 0.0f), 1e-5f, "roll");
    ExpectVecNear(r.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-5f, "axis stays");
}

TEST(NodePlacementTest, RotateVectorTowardsTurnsTheFramedSourceByAFraction)
{
    // A frame already turned a quarter turn about z: its local x lies along world y.
    EyeMatrix3 matStart;
    matStart.RotateZ(90.0f);
    const EyeVec3 vSource(1.0f, 0.0f, 0.0f);
    const EyeVec3 vTarget(0.0f, 0.0f, 3.0f);
    struct SCase
    {
        float m_fFraction;
        float m_fDegreesToTarget; // the angle left between source * frame and the target
    };
    const SCase aCases[] = {{0.0f, 90.0f}, {0.5f, 45.0f}, {1.0f, 0.0f}, {0.25f, 67.5f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_fFraction);
        EyeMatrix3 m = matStart;
        RotateVectorTowards(vTarget, vSource, c.m_fFraction, m);
        const EyeVec3 v = m.TransformVector(vSource);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(std::acos(std::clamp(v.Dot(vTarget.Normalized()), -1.0f, 1.0f)) * 57.2957795f,
                    c.m_fDegreesToTarget, 1e-2f);
        // The rows turn together: the frame stays orthonormal.
        EXPECT_NEAR(m.GetRow(0).Dot(m.GetRow(1)), 0.0f, 1e-5f);
        EXPECT_NEAR(m.GetRow(2).Length(), 1.0f, 1e-5f);
        // The world source direction (1, 0, 0) is not what turns: the framed one is.
        EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    }
    // Parallel vectors, zero vectors and tiny angles change nothing.
    for (const EyeVec3& t : {EyeVec3(0.0f, 5.0f, 0.0f), EyeVec3(), EyeVec3(1e-7f, 1.0f, 0.0f)})
    {
        EyeMatrix3 m = matStart;
        RotateVectorTowards(t, vSource, 1.0f, m);
        EXPECT_EQ(m, matStart);
    }
    // Opposite vectors turn the framed source over, keeping the frame a rotation.
    EyeMatrix3 o = matStart;
    RotateVectorTowards(EyeVec3(0.0f, -1.0f, 0.0f), vSource, 1.0f, o);
    ExpectVecNear(o.TransformVector(vSource), EyeVec3(0.0f, -1.0f, 0.0f), 1e-5f, "half turn");
    EXPECT_NEAR(o.GetRow(0).Cross(o.GetRow(1)).Dot(o.GetRow(2)), 1.0f, 1e-5f);
}
