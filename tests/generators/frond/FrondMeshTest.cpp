// Fronds built from a mesh asset: the mesh's y runs along the frond and its x across it onto the ribs;
// both faces double the vertices; a mesh without width or without length along the frond says so.

#include "tests/generators/frond/FrondTestSupport.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace FrondTest;

namespace
{
constexpr int32_t c_nMeshId = 41;

// A flat grid of nColumns x nRows vertices spanning x in [-fHalfWidth, fHalfWidth] and y in [fY0, fY1].
void FillGrid(SMeshData& rLevel, float fHalfWidth, float fY0, float fY1, int nColumns, int nRows)
{
    rLevel.m_cExtents.SetEmpty();
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nColumns; ++c)
        {
            SMeshVertex sVertex;
            sVertex.m_vPosition = EyeVec3(fHalfWidth * (2.0f * static_cast<float>(c) / (nColumns - 1) - 1.0f),
                                          fY0 + (fY1 - fY0) * static_cast<float>(r) / (nRows - 1), 0.0f);
            sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            sVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            sVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            rLevel.m_vVertices.push_back(sVertex);
            rLevel.m_cExtents.Include(sVertex.m_vPosition);
        }
    for (int r = 0; r + 1 < nRows; ++r)
        for (int c = 0; c + 1 < nColumns; ++c)
        {
            const uint32_t a = static_cast<uint32_t>(r * nColumns + c);
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(),
                                     {a, a + 1, a + nColumns, a + 1, a + nColumns + 1, a + nColumns});
        }
}

// A 5 x 6 grid mesh; every further level is a coarser grid of 2 x (level + 2) vertices.
void AddGridMesh(CAssets& rAssets, float fHalfWidth, float fY0, float fY1, int nLevels = 1)
{
    const unsigned nIndex = rAssets.AddMesh("Frond grid", c_nMeshId);
    SMeshInfo& rMesh = rAssets.GetMeshes()[nIndex];
    rMesh.m_vLods.resize(static_cast<size_t>(nLevels));
    FillGrid(rMesh.m_vLods.front(), fHalfWidth, fY0, fY1, 5, 6);
    for (int l = 1; l < nLevels; ++l)
        FillGrid(rMesh.m_vLods[static_cast<size_t>(l)], fHalfWidth, fY0, fY1, 2, l + 2);
}

CFrondNode* ComputeMeshFrond(SFrondModel& rTree, bool bTwoSided)
{
    SFrondModel::SetBool(rTree.pFronds, "Material:Two sided", bTwoSided);
    EXPECT_TRUE(rTree.Compute());
    CFrondNode* pFrond = rTree.Frond();
    if (pFrond == nullptr)
        return nullptr;
    // The node's own mesh choice of its material row.
    pFrond->SetSecondValue(0, c_nMeshId);
    EXPECT_TRUE(rTree.Compute());
    return rTree.Frond();
}

TEST(FrondMesh, TheMeshIsLaidAlongTheSpineAndAcrossTheRibs)
{
    for (const bool bTwoSided : {false, true})
    {
        SCOPED_TRACE(bTwoSided);
        SFrondModel tree;
        ASSERT_NE(tree.model.GetAssets(), nullptr);
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
        CFrondNode* pFrond = ComputeMeshFrond(tree, bTwoSided);
        ASSERT_NE(pFrond, nullptr);
        ASSERT_EQ(pFrond->m_nMeshId, c_nMeshId);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        const uint32_t nSides = bTwoSided ? 2u : 1u;
        EXPECT_EQ(rSkin.m_uiNumVertices, nSides * 30u);
        EXPECT_EQ(rSkin.m_uiNumIndices, nSides * 5u * 4u * 6u);
        EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
        // The mesh is as wide as long: so is the frond.
        const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
        const float L = vSpine.back().m_fDistance - vSpine.front().m_fDistance;
        EXPECT_NEAR(pFrond->m_fMaxWidth, L, 1e-3f * L);
        // The mesh's middle column runs along the spine, its ends on the first and last spine points;
        // its edge columns lie on the rib tips (negative x on the positive rib).
        EXPECT_LT((rSkin.m_pVertices[2].m_vPosition - vSpine.front().m_vPosition).Length(), 1e-3f);
        EXPECT_LT((rSkin.m_pVertices[27].m_vPosition - vSpine.back().m_vPosition).Length(), 1e-3f);
        EXPECT_LT(
            (rSkin.m_pVertices[0].m_vPosition - vSpine.front().m_vRibPositive.back().m_vPosition).Length(),
            1e-3f);
        EXPECT_LT(
            (rSkin.m_pVertices[4].m_vPosition - vSpine.front().m_vRibNegative.back().m_vPosition).Length(),
            1e-3f);
        // Every normal stands off the flat frond's surface, and a back face turns the other way.
        for (uint32_t i = 0; i < 30; ++i)
        {
            EXPECT_NEAR(
                std::fabs(rSkin.m_pVertices[i].m_vNormal.Dot(vSpine.front().m_mOrientation.GetRow(0))), 1.0f,
                1e-3f);
            if (bTwoSided)
            {
                EXPECT_NEAR(rSkin.m_pVertices[i].m_vNormal.Dot(rSkin.m_pVertices[30 + i].m_vNormal), -1.0f,
                            1e-3f);
            }
        }
    }
}

TEST(FrondMesh, AMeshWithoutWidthOrLengthRaisesItsMessage)
{
    const struct
    {
        const char* szName;
        float fHalfWidth;
        float fY0;
        float fY1;
        int32_t nMessage;
    } aCases[] = {{"NoWidth", 0.0f, 0.0f, 1.0f, 60}, {"NothingAlong", 0.5f, -1.0f, 0.0f, 61}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        ASSERT_NE(tree.model.GetAssets(), nullptr);
        AddGridMesh(*tree.model.GetAssets(), c.fHalfWidth, c.fY0, c.fY1);
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pFronds, pFrond, c.nMessage));
        EXPECT_FALSE(pFrond->m_bValidPosition);
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
    }
}
} // namespace

namespace
{
TMeshAnchorRecord AnchorRecord(int32_t nTriangle, float fParameter, int32_t nGroup)
{
    TMeshAnchorRecord r{};
    const float afPoint[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const float afDirection[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(r.data(), &nTriangle, 4);
    std::memcpy(r.data() + 4, &fParameter, 4);
    std::memcpy(r.data() + 8, afPoint, 12);
    std::memcpy(r.data() + 20, afDirection, 12);
    std::memcpy(r.data() + 32, &nGroup, 4);
    return r;
}

// Children placed on the frond's mesh anchors: one per anchor inside the generator's window, each on
// its anchor's triangle of the built frond.
TEST(FrondMesh, ChildrenSitOnTheFrondsAnchors)
{
    SFrondModel tree;
    ASSERT_NE(tree.model.GetAssets(), nullptr);
    AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
    SMeshData& rLevel = tree.model.GetAssets()->GetMeshes().back().m_vLods.front();
    // Three anchors along the frond, on the triangles that start at index positions 0, 24 and 96.
    rLevel.m_vAnchors = {AnchorRecord(0, 0.1f, 0), AnchorRecord(24, 0.5f, 0), AnchorRecord(96, 0.9f, 0)};
    CFrondNode* pFrond = ComputeMeshFrond(tree, false);
    ASSERT_NE(pFrond, nullptr);
    ASSERT_EQ(pFrond->m_nMeshId, c_nMeshId);
    CGenerator* pChildren = tree.AddBranches(tree.pFronds, 1, "On fronds");
    SFrondModel::SetCurve(pChildren, "Spine:Length:Absolute", 0.5f);
    SFrondModel::SetCurve(pChildren, "Spine:Length:+ % of parent", 0.0f);
    SFrondModel::SetCurve(pChildren, "Generation:Last", 0.6f);
    // A radius of their own: a frond gives its children none.
    SFrondModel::SetCurve(pChildren, "Skin:Radius:Absolute", 0.05f);
    SFrondModel::SetCurve(pChildren, "Skin:Radius:+ % of parent", 0.0f);
    ASSERT_TRUE(tree.Compute());
    pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    // The window [0, 0.6] holds the first two anchors.
    ASSERT_EQ(pChildren->GetNodes().size(), 2u);
    const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
    for (CNode* pChild : pChildren->GetNodes())
    {
        ASSERT_TRUE(pChild->m_nAnchorIndex == 0 || pChild->m_nAnchorIndex == 1);
        const uint32_t t = pChild->m_nAnchorIndex == 0 ? 0u : 24u;
        const EyeVec3 vCentre = (rSkin.m_pVertices[rSkin.m_pIndices[t]].m_vPosition +
                                 rSkin.m_pVertices[rSkin.m_pIndices[t + 1]].m_vPosition +
                                 rSkin.m_pVertices[rSkin.m_pIndices[t + 2]].m_vPosition) *
                                (1.0f / 3.0f);
        EXPECT_TRUE(pChild->m_bValidPosition);
        EXPECT_TRUE(pChild->m_bHasSkin);
        EXPECT_LT((pChild->GetStartPosition() - vCentre).Length(), 1e-3f) << pChild->m_nAnchorIndex;
    }
}
} // namespace

namespace
{
// Parent puffiness bends a mesh frond's normals away from the ancestor point its anchor names: fully
// at amount 1 with the curve flat at 1, half way at 0.5, and not at all with the anchor "None".
TEST(FrondMesh, ParentPuffinessTurnsTheNormalsAwayFromTheAnchor)
{
    SFrondModel plain;
    AddGridMesh(*plain.model.GetAssets(), 0.5f, 0.0f, 1.0f);
    CFrondNode* pPlain = ComputeMeshFrond(plain, false);
    ASSERT_NE(pPlain, nullptr);
    const CSkin& rPlain = pPlain->m_sLevel0.m_cFront;
    ASSERT_EQ(rPlain.m_uiNumVertices, 30u);
    struct SCase
    {
        const char* szName;
        float fAmount;
        int nAnchor;
        float fShare; // of the angle between the plain normal and the outward direction
    } aCases[] = {{"full", 1.0f, 5, 1.0f}, {"half", 0.5f, 5, 0.5f}, {"no anchor", 1.0f, 4, 0.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
        SFrondModel::SetCurve(tree.pFronds, "Lighting:Parent Puffiness:Amount", c.fAmount);
        SFrondModel::SetInt(tree.pFronds, "Lighting:Parent Puffiness:Anchor", c.nAnchor);
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        ASSERT_EQ(rSkin.m_uiNumVertices, rPlain.m_uiNumVertices);
        EyeVec3 P;
        const bool bAnchor = pFrond->FindAncestorByDepthFraction(c.nAnchor, P, 0.0f, 0.0f);
        ASSERT_EQ(bAnchor, c.nAnchor != 4);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const EyeVec3 n0 = rPlain.m_pVertices[i].m_vNormal;
            const EyeVec3 n = rSkin.m_pVertices[i].m_vNormal;
            EXPECT_EQ(rSkin.m_pVertices[i].m_vPosition, rPlain.m_pVertices[i].m_vPosition) << i;
            if (!bAnchor)
            {
                EXPECT_LT((n - n0).Length(), 1e-6f) << i;
                continue;
            }
            // A vertex on the point itself borrows the direction of the one before it.
            const EyeVec3 e = rSkin.m_pVertices[i].m_vPosition - P;
            if (e.LengthSquared() < 0.001f * pFrond->m_fMaxWidth)
                continue;
            const EyeVec3 d = e.Normalized();
            const float fFull = std::acos(std::clamp(n0.Normalized().Dot(d), -1.0f, 1.0f));
            const float fLeft = std::acos(std::clamp(n.Normalized().Dot(d), -1.0f, 1.0f));
            EXPECT_NEAR(fLeft, fFull * (1.0f - c.fShare), 2e-3f) << i;
            // The frame turns as a whole.
            EXPECT_NEAR(n.Dot(rSkin.m_pVertices[i].m_vTangent), n0.Dot(rPlain.m_pVertices[i].m_vTangent),
                        1e-4f)
                << i;
        }
    }
}

TEST(FrondMesh, MeshFrondsTakeTheirVertexColours)
{
    const struct
    {
        const char* szName;
        int nMeshStyle;
        float fContribution;
        uint32_t uiExpected;
    } aCases[] = {
        // Only the channel values: red at half, green and blue off.
        {"values", 0, 0.0f, 0xFF000080u},
        // "Add" with a full contribution: the white mesh vertex drives every channel to 1.
        {"add the mesh", 1, 1.0f, 0xFFFFFFFFu},
        // "Interpolate" half way toward the white mesh vertex.
        {"interpolate", 0, 0.5f, 0xFF8080BFu},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        tree.model.m_bComputeVertexColors = true;
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
        for (const char* szStyle :
             {"Vertex Color:Red:Style", "Vertex Color:Green:Style", "Vertex Color:Blue:Style"})
            SFrondModel::SetInt(tree.pFronds, szStyle, 0);
        SFrondModel::SetCurve(tree.pFronds, "Vertex Color:Red:Value", 0.5f);
        SFrondModel::SetInt(tree.pFronds, "Vertex Color:Mesh Asset:Style", c.nMeshStyle);
        SFrondModel::SetCurve(tree.pFronds, "Vertex Color:Mesh Asset:Contribution", c.fContribution);
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        ASSERT_EQ(rSkin.m_uiNumVertices, 30u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            EXPECT_EQ(rSkin.m_pVertices[i].m_uiColor, c.uiExpected) << i;
    }
}
TEST(FrondMesh, AMeshOfSeveralLevelsGivesFullDetailAtFullSize)
{
    for (const int nLevels : {2, 3, 4})
    {
        SCOPED_TRACE(nLevels);
        SFrondModel tree;
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f, nLevels);
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 30u);
        EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumIndices, 5u * 4u * 6u);
    }
}
} // namespace
