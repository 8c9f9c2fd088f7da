// Vertex edits of a branch: moves and rotations stored for the main skin come back on every compute in
// the vertex frames of the generated mesh, a changed vertex count resets them with "Vertex edits
// lost", custom vertices switch the level to the feature-vertex skin and join it without a reset,
// and a deleted vertex is left out of every triangle.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"
#include "model/graph/VertexEdits.h"

using namespace BranchTest;

namespace
{
constexpr int32_t c_nVertexEditsLostMessage = 102;

// A computed trunk with a vertex-edit record on its main skin at level 0.
struct SEditedTrunk
{
    SEditedTrunk()
    {
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        pTrunk->EnsureVertexEditTable();
        pEdits = pTrunk->GetMeshEdits(0, 0, true);
    }
    bool Recompute()
    {
        pTrunk->Invalidate();
        return tree.model.ComputeModel();
    }
    CSkin& Skin() const { return pTrunk->m_sLod0.m_cSkin0; }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
    SVertexEdits* pEdits = nullptr;
};

// The unit frame of a vertex as the edits read it: tangent, binormal, normal made orthonormal.
EyeMatrix3 EditFrameOf(const SSkinVertex& v)
{
    EyeMatrix3 F(v.m_vTangent, v.m_vBinormal, v.m_vNormal);
    F.Orthonormalize();
    return F;
}
} // namespace

TEST(BranchVertexEdits, BranchOffersItsTwoSkins)
{
    SEditedTrunk s;
    ASSERT_NE(s.pTrunk, nullptr);
    EXPECT_TRUE(s.pTrunk->SupportsVertexEdits());
    EXPECT_EQ(s.pTrunk->GetVertexEditSkinCount(), 2);
    EXPECT_EQ(s.pTrunk->GetSkin(0, 0), &s.Skin());
    EXPECT_EQ(s.pTrunk->GetSkin(0, 1), &s.pTrunk->m_sLod0.m_cSkin1);
    // The record made by the vertex tool is bound to the main skin at once.
    ASSERT_NE(s.pEdits, nullptr);
    EXPECT_EQ(s.pEdits->m_pSkin, &s.Skin());
    EXPECT_EQ(s.pEdits->m_aMoves.size(), s.Skin().m_uiNumVertices);
}

// A move along the vertex normal and a normal rotation survive a recompute; other vertices keep
// their generated positions.
TEST(BranchVertexEdits, MovesAndRotationsComeBackOnEveryCompute)
{
    SEditedTrunk s;
    ASSERT_NE(s.pEdits, nullptr);
    const uint32_t n = s.Skin().m_uiNumVertices;
    ASSERT_GT(n, 10u);
    const std::vector<SSkinVertex> vBefore(s.Skin().m_pVertices, s.Skin().m_pVertices + n);
    const uint32_t k = n / 2;
    const uint32_t r = n / 2 + 3;
    s.pEdits->m_aMoves[k] = EyeVec3(0.0f, 0.0f, 0.25f);
    EyeMatrix3 R;
    R.RotateX(60.0f);
    s.pEdits->m_aRotations[r] = R;
    s.pEdits->m_bEdited = true;

    for (int nPass = 0; nPass < 2; ++nPass)
    {
        ASSERT_TRUE(s.Recompute());
        ASSERT_EQ(s.Skin().m_uiNumVertices, n);
        const EyeMatrix3 Fk = EditFrameOf(vBefore[k]);
        EXPECT_NEAR((s.Skin().m_pVertices[k].m_vPosition - (vBefore[k].m_vPosition + Fk.GetRow(2) * 0.25f)).Length(),
                    0.0f, 1e-4f)
            << nPass;
        EXPECT_NEAR((s.Skin().m_pVertices[r].m_vPosition - vBefore[r].m_vPosition).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((s.Skin().m_pVertices[0].m_vPosition - vBefore[0].m_vPosition).Length(), 0.0f, 1e-5f);
        // The turned normal: the third row of R times the vertex frame.
        const EyeMatrix3 Fr = EditFrameOf(vBefore[r]);
        const EyeVec3 r2 = R.GetRow(2);
        const EyeVec3 vNormal = Fr.GetRow(0) * r2.x + Fr.GetRow(1) * r2.y + Fr.GetRow(2) * r2.z;
        EXPECT_NEAR((s.Skin().m_pVertices[r].m_vNormal - vNormal).Length(), 0.0f, 1e-4f) << nPass;
        EXPECT_FALSE(HasMessage(s.tree.pTrunks, s.pTrunk, c_nVertexEditsLostMessage));
    }
}

TEST(BranchVertexEdits, ChangedVertexCountResetsTheEditsWithAMessage)
{
    SEditedTrunk s;
    ASSERT_NE(s.pEdits, nullptr);
    const uint32_t n = s.Skin().m_uiNumVertices;
    s.pEdits->m_aMoves[1] = EyeVec3(0.0f, 0.0f, 0.5f);
    s.pEdits->m_bEdited = true;
    // More vertices around every ring.
    SBranchModel::SetCurve(s.tree.pTrunks, "Segments:Radial:Absolute", 11.0f);
    ASSERT_TRUE(s.tree.model.ComputeModel());
    ASSERT_NE(s.Skin().m_uiNumVertices, n);
    EXPECT_TRUE(HasMessage(s.tree.pTrunks, s.pTrunk, c_nVertexEditsLostMessage));
    EXPECT_FALSE(s.pEdits->m_bEdited);
    EXPECT_EQ(s.pEdits->m_aMoves.size(), s.Skin().m_uiNumVertices);
    for (const EyeVec3& vMove : s.pEdits->m_aMoves)
        EXPECT_EQ(vMove, EyeVec3());
}

// A custom vertex needs the feature-vertex skin: it follows the generated points, comes in selected,
// and the moves of the generated vertices stay.
TEST(BranchVertexEdits, CustomVertexJoinsTheFeatureSkinWithoutAReset)
{
    SEditedTrunk s;
    ASSERT_NE(s.pEdits, nullptr);
    const uint32_t n = s.Skin().m_uiNumVertices;
    ASSERT_FALSE(s.pTrunk->UsesFeatureSkin(s.pTrunk->m_sLod0));
    s.pEdits->m_aMoves[2] = EyeVec3(0.0f, 0.0f, 0.1f);
    s.pEdits->AddCustomVertex(0.25f, 0.5f);
    ASSERT_TRUE(s.Recompute());

    EXPECT_TRUE((s.pTrunk->m_sLod0.m_uFlags & 4u) != 0);
    ASSERT_EQ(s.Skin().m_uiNumVertices, n + 1);
    EXPECT_EQ(s.Skin().m_uiComputedVertexCount, n);
    EXPECT_TRUE(IndicesInside(s.Skin()));
    EXPECT_FALSE(HasMessage(s.tree.pTrunks, s.pTrunk, c_nVertexEditsLostMessage));
    EXPECT_TRUE(s.pEdits->m_bEdited);
    EXPECT_EQ(s.pEdits->m_aMoves[2], EyeVec3(0.0f, 0.0f, 0.1f));
    ASSERT_EQ(s.pEdits->m_aSelection.size(), n + 1);
    EXPECT_TRUE(s.pEdits->m_aSelection[n].m_bSelected);
    // The custom vertex sits halfway up the trunk, on its surface, and some triangle uses it.
    EXPECT_NEAR(s.Skin().m_pVertexExtras[n].m_fBoneParameter, 0.5f, 1e-5f);
    bool bUsed = false;
    for (uint32_t i = 0; i < s.Skin().m_uiNumIndices; ++i)
        bUsed = bUsed || s.Skin().m_pIndices[i] == n;
    EXPECT_TRUE(bUsed);

    // A second compute binds without change.
    ASSERT_TRUE(s.Recompute());
    EXPECT_EQ(s.Skin().m_uiNumVertices, n + 1);
    EXPECT_FALSE(HasMessage(s.tree.pTrunks, s.pTrunk, c_nVertexEditsLostMessage));
}

TEST(BranchVertexEdits, DeletedVertexIsInNoTriangle)
{
    SEditedTrunk s;
    ASSERT_NE(s.pEdits, nullptr);
    s.pEdits->AddCustomVertex(0.5f, 0.5f);
    ASSERT_TRUE(s.Recompute());
    const uint32_t d = 5;
    bool bUsedBefore = false;
    for (uint32_t i = 0; i < s.Skin().m_uiNumIndices; ++i)
        bUsedBefore = bUsedBefore || s.Skin().m_pIndices[i] == d;
    ASSERT_TRUE(bUsedBefore);

    s.pEdits->m_aDeleted[d] = 1;
    ASSERT_TRUE(s.Recompute());
    for (uint32_t i = 0; i < s.Skin().m_uiNumIndices; ++i)
        EXPECT_NE(s.Skin().m_pIndices[i], d);
    EXPECT_TRUE(IndicesInside(s.Skin()));
}
