// Fronds built from a mesh asset: the mesh's y runs along the frond and its x across it onto the ribs;
// both faces double the vertices; a mesh without width or without length along the frond says so.

#include "tests/generators/frond/FrondTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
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

namespace
{
// The middle column (x = 0) of a 5-column grid mesh: one vertex per row, in row order.
std::vector<const SSkinVertex*> MiddleColumn(const CSkin& rSkin, uint32_t nRows)
{
    std::vector<const SSkinVertex*> v;
    for (uint32_t r = 0; r < nRows; ++r)
        v.push_back(&rSkin.m_pVertices[r * 5u + 2u]);
    return v;
}

// A mesh whose rows run from y = 0.5 to 2: the wind weight runs along the mesh level's own length, from
// its first row (0) to its last (1), while the place along the frond is y over the mesh's length.
TEST(FrondMesh, TheWindWeightRunsAlongTheMeshLevelsOwnLength)
{
    SFrondModel tree;
    AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.5f, 2.0f);
    SFrondModel::SetProfilePreset(tree.pFronds, "Wind:Amount", KindCurvePreset("Linear growth"));
    CFrondNode* pFrond = ComputeMeshFrond(tree, false);
    ASSERT_NE(pFrond, nullptr);
    ASSERT_EQ(pFrond->m_nMeshId, c_nMeshId);
    const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
    ASSERT_EQ(rSkin.m_uiNumVertices, 30u);
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t c = 0; c < 5; ++c)
        {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const SSkinVertex& v = rSkin.m_pVertices[r * 5 + c];
            const float t = static_cast<float>(r) / 5.0f;
            // The weight at t, turned over on the positive rib's side (negative x); the cross curve
            // (linear) scales it by the distance from the spine, the boost adds nothing.
            const float fSide = c < 2 ? -1.0f : 1.0f;
            const float q = std::fabs(static_cast<float>(c) - 2.0f) / 2.0f;
            EXPECT_NEAR(v.m_fWindExtraZ, fSide * t, 1e-4f);
            EXPECT_NEAR(v.m_vWindExtraXY.y, fSide * t * q, 1e-4f);
            // The place along the frond is y over the mesh's length (1.5).
            const float y = 0.5f + 1.5f * t;
            EXPECT_NEAR(rSkin.m_pVertexExtras[r * 5 + c].m_afGeneratorData0[0], y / 1.5f, 1e-4f);
        }
}

// Rows past the mesh's length run on beyond the frond's tip at the same spacing as the rows on it,
// wherever the frond starts on its trunk.
TEST(FrondMesh, PastTheTipTheMeshKeepsItsProportions)
{
    for (const float fStart : {0.0f, 0.5f})
    {
        SCOPED_TRACE(fStart);
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pFronds, "Shape:Boundary:Start", fStart);
        // Rows at y = 0.5, 0.8 ... 2 on a mesh 1.5 long: the last two lie past the tip (u 1.13, 1.33).
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.5f, 2.0f);
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
        const float L = vSpine.back().m_fDistance - vSpine.front().m_fDistance;
        ASSERT_NEAR(vSpine.front().m_fDistance, fStart * 6.0f, 0.05f);
        const std::vector<const SSkinVertex*> vColumn = MiddleColumn(pFrond->m_sLevel0.m_cFront, 6);
        // The straight trunk: every row 0.3 / 1.5 of the frond's length from the one before, up the trunk.
        for (size_t r = 1; r < vColumn.size(); ++r)
        {
            const EyeVec3 d = vColumn[r]->m_vPosition - vColumn[r - 1]->m_vPosition;
            EXPECT_NEAR(d.Length(), 0.2f * L, 1e-3f * L) << r;
            EXPECT_GT(d.z, 0.0f) << r;
        }
        EXPECT_GT(vColumn.back()->m_vPosition.z, vSpine.back().m_vPosition.z + 0.3f * L);
    }
}

// The tip row of a mesh on a bent stalk takes the frond's last spine point itself: its place and its
// axis (which the wind direction key carries), not the axis of the point before it.
TEST(FrondMesh, TheTipRowTakesTheLastSpinePointsAxis)
{
    SFrondModel tree;
    CGenerator* pStalks = tree.AddBranches(tree.pTrunks, 1, "Stalks");
    SFrondModel::SetCurve(pStalks, "Spine:Length:Absolute", 3.0f);
    SFrondModel::SetCurve(pStalks, "Spine:Length:+ % of parent", 0.0f);
    SFrondModel::SetCurve(pStalks, "Spine:Noise:Early:Amount", 0.5f);
    CGenerator* pFronds = tree.AddFronds(pStalks);
    AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(pFronds->GetNodes().empty());
    static_cast<CFrondNode*>(pFronds->GetNodes().front())->SetSecondValue(0, c_nMeshId);
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = static_cast<CFrondNode*>(pFronds->GetNodes().front());
    ASSERT_EQ(pFrond->m_nMeshId, c_nMeshId);
    const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
    ASSERT_GE(vSpine.size(), 3u);
    const float fLast = QuantizeDirectionKey(vSpine.back().m_mOrientation.GetRow(2).Normalized());
    const float fBefore =
        QuantizeDirectionKey(vSpine[vSpine.size() - 2].m_mOrientation.GetRow(2).Normalized());
    // The stalk bends: its last two points point different ways.
    ASSERT_NE(fLast, fBefore);
    const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
    ASSERT_EQ(rSkin.m_uiNumVertices, 30u);
    for (uint32_t c = 0; c < 5; ++c)
    {
        const SSkinVertex& v = rSkin.m_pVertices[25 + c];
        EXPECT_EQ(v.m_vWindExtraXY.x, fLast) << c;
        EXPECT_EQ(v.m_vAnchor, vSpine.back().m_vPosition) << c;
    }
    EXPECT_LT((rSkin.m_pVertices[27].m_vPosition - vSpine.back().m_vPosition).Length(), 1e-4f);
}

// A mesh that offers no level (no resolution while the frond has no child generators) gives way to the
// built-in card: the node's mesh becomes the built-in one, the card is laid along the spine and across
// the ribs like any mesh, its texture across and along it; a mesh at full resolution is used itself.
TEST(FrondMesh, AMeshWithoutAUsableLevelGivesWayToTheBuiltInCard)
{
    const SMeshData& rCard = CFrondNode::GetBuiltInFrondMesh().m_vLods.front();
    ASSERT_FALSE(rCard.m_vVertices.empty());
    for (const bool bResolution : {true, false})
    {
        SCOPED_TRACE(bResolution ? "resolution" : "no resolution");
        SFrondModel tree;
        AddGridMesh(*tree.model.GetAssets(), 0.5f, 0.0f, 1.0f);
        if (!bResolution)
            SFrondModel::SetProfilePreset(tree.pFronds, "Material:Mesh:Resolution", KindCurvePreset("Min"));
        CFrondNode* pFrond = ComputeMeshFrond(tree, false);
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bValidPosition);
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        if (bResolution)
        {
            EXPECT_EQ(pFrond->m_nMeshId, c_nMeshId);
            EXPECT_EQ(rSkin.m_uiNumVertices, 30u);
            continue;
        }
        EXPECT_EQ(pFrond->m_nMeshId, CFrondNode::c_nBuiltInMesh);
        ASSERT_EQ(rSkin.m_uiNumVertices, rCard.m_vVertices.size());
        ASSERT_EQ(rSkin.m_uiNumIndices, rCard.m_vIndices.size());
        EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
        // The card spans the frond: its corners on the first and last spine points' rib tips, its
        // texture from (0, 0) to (1, 1).
        const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
        const uint32_t n = rSkin.m_uiNumVertices;
        const SSkinVertex& rFirst = rSkin.m_pVertices[0];
        const SSkinVertex& rLast = rSkin.m_pVertices[n - 1];
        EXPECT_LT((rFirst.m_vPosition - vSpine.front().m_vRibPositive.back().m_vPosition).Length(), 1e-3f);
        EXPECT_LT((rLast.m_vPosition - vSpine.back().m_vRibNegative.back().m_vPosition).Length(), 1e-3f);
        EXPECT_EQ(rFirst.m_vTexCoords, EyeVec2(0.0f, 0.0f));
        EXPECT_EQ(rLast.m_vTexCoords, EyeVec2(1.0f, 1.0f));
        // Every face looks off the frond like the flat surface's.
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_NEAR(
                std::fabs(rSkin.m_pVertices[i].m_vNormal.Dot(vSpine.front().m_mOrientation.GetRow(0))), 1.0f,
                1e-3f)
                << i;
        // The front faces wind toward their normals.
        for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
        {
            const EyeVec3 a = rSkin.m_pVertices[rSkin.m_pIndices[t]].m_vPosition;
            const EyeVec3 b = rSkin.m_pVertices[rSkin.m_pIndices[t + 1]].m_vPosition;
            const EyeVec3 c = rSkin.m_pVertices[rSkin.m_pIndices[t + 2]].m_vPosition;
            EXPECT_GT((b - a).Cross(c - a).Dot(rSkin.m_pVertices[rSkin.m_pIndices[t]].m_vNormal), 0.0f) << t;
        }
    }
}
} // namespace

namespace
{
// The export batches of a frond carry its mesh, front and back, so that exporters keep mesh fronds apart
// from flat ones of the same material; a flat frond's carry none.
TEST(FrondMesh, TheExportBatchesCarryTheFrondsMesh)
{
    for (const bool bMesh : {false, true})
    {
        SCOPED_TRACE(bMesh ? "mesh frond" : "flat frond");
        SFrondModel tree;
        CAssets& rAssets = *tree.model.GetAssets();
        rAssets.AddMaterial("Frond", 0);
        rAssets.AddMaterial("Frond back", 7);
        rAssets.GetMaterial(0)->m_nBackMaterialID = 7;
        AddGridMesh(rAssets, 0.5f, 0.0f, 1.0f);
        CFrondNode* pFrond =
            bMesh ? ComputeMeshFrond(tree, false) : (tree.Compute() ? tree.Frond() : nullptr);
        ASSERT_NE(pFrond, nullptr);
        ASSERT_TRUE(pFrond->m_bHasBackside);
        ASSERT_EQ(pFrond->m_nMeshId, bMesh ? c_nMeshId : 0);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        std::vector<const SExportBatch*> vBatches;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_pNode == pFrond)
                vBatches.push_back(&rBatch);
        ASSERT_EQ(vBatches.size(), 2u);
        EXPECT_EQ(vBatches[0]->m_pSkin, &pFrond->m_sLevel0.m_cFront);
        EXPECT_EQ(vBatches[1]->m_pSkin, &pFrond->m_sLevel0.m_cBack);
        EXPECT_EQ(vBatches[1]->m_nMaterial, 7);
        for (const SExportBatch* pBatch : vBatches)
            EXPECT_EQ(pBatch->m_nMeshId, bMesh ? c_nMeshId : 0) << pBatch->m_nPart;
    }
}
} // namespace
