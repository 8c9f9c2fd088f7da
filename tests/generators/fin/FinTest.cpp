// Fins on an upright trunk: placement onto the trunk's surface (protrusions stand out, peeling bark
// lies on the bark), the flip, fold and curl, mesh levels, levels of detail, the failure message, the
// property table, the model-file record, the export batch, the collision item and the handles.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportHierarchy.h"
#include "generators/common/KindRecords.h"
#include "generators/common/Manipulator.h"
#include "generators/fin/FinNode.h"
#include "generators/frond/FrondNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/FreehandData.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/MessageTable.h"
#include "render/EditTools.h"

#include <pugixml.hpp>

#include <QRegExp>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace
{
// A trunk 6 long and 1 in radius standing up along z, with a fin generator on it.
struct SFinModel : BranchTest::SBranchModel
{
    explicit SFinModel(int nFins = 6)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        pFins = AddGeneratorOf<CFinNode>(pTrunks, "Fins");
        FixSeeds(pFins);
        SetCurve(pFins, "Generation:Frequency", static_cast<float>(nFins));
        SetCurve(pFins, "Fins:Size", 0.3f);
        SetBool(pFins, "Fins:Flip", false);
    }

    std::vector<CFinNode*> Fins() const
    {
        std::vector<CFinNode*> vFins;
        for (CNode* pNode : pFins->GetNodes())
            vFins.push_back(static_cast<CFinNode*>(pNode));
        return vFins;
    }

    CGenerator* pFins = nullptr;
};

// The distance of a point from the upright axis through a point.
float AxisDistance(const EyeVec3& v, const EyeVec3& vAxis)
{
    return std::sqrt((v.x - vAxis.x) * (v.x - vAxis.x) + (v.y - vAxis.y) * (v.y - vAxis.y));
}

std::vector<EyeVec3> Positions(const CSkin& rSkin)
{
    std::vector<EyeVec3> v;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vPosition);
    return v;
}

TEST(Fin, FinsSitOnTheTrunksSurface)
{
    struct SCase
    {
        const char* szStyle;
        int nStyle;
        bool bStandsOut;
        // The direction the free end of the fin (the plate's far row) takes along the upright trunk.
        float fFreeEnd;
    } aCases[] = {
        {"protrusion", 0, true, 0.0f}, {"peeling up", 1, false, 1.0f}, {"peeling down", 2, false, -1.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szStyle);
        SFinModel tree;
        SFinModel::SetInt(tree.pFins, "Orientation:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        CNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<CFinNode*> vFins = tree.Fins();
        ASSERT_EQ(vFins.size(), 6u);
        for (CFinNode* pFin : vFins)
        {
            ASSERT_TRUE(pFin->m_bValidPosition);
            const CSkin& rSkin = pFin->m_sLevel0.m_cSkin;
            // The built-in plate of 5 x 5 vertices, two triangles per cell.
            ASSERT_EQ(rSkin.m_uiNumVertices, 25u);
            ASSERT_EQ(rSkin.m_uiNumIndices, 16u * 6u);
            EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
            float fNear = 1e9f;
            float fFar = 0.0f;
            for (const EyeVec3& v : Positions(rSkin))
            {
                EXPECT_GE(v.z, -0.01f);
                EXPECT_LE(v.z, 6.01f);
                fNear = std::min(fNear, AxisDistance(v, pTrunk->GetStartPosition()));
                fFar = std::max(fFar, AxisDistance(v, pTrunk->GetStartPosition()));
            }
            // The base lies on the bark (the trunk tapers from a radius of 1 at its foot); a protrusion
            // reaches well out of it, bark stays close to it.
            EXPECT_GT(fNear, 0.3f);
            EXPECT_LT(fNear, 1.05f);
            if (c.bStandsOut)
                EXPECT_GT(fFar - fNear, 0.5f);
            else
                EXPECT_LT(fFar - fNear, 0.4f);
            if (c.fFreeEnd != 0.0f)
            {
                // The far row (vertices 20-24) lies up or down the trunk from the base row (0-4), and the
                // faces look out of the bark.
                const float dz = rSkin.m_pVertices[22].m_vPosition.z - rSkin.m_pVertices[2].m_vPosition.z;
                EXPECT_GT(dz * c.fFreeEnd, 0.01f);
                const EyeVec3 vOut = rSkin.m_pVertices[12].m_vPosition - pTrunk->GetStartPosition();
                EXPECT_GT(rSkin.m_pVertices[12].m_vNormal.Dot(EyeVec3(vOut.x, vOut.y, 0.0f)), 0.0f);
            }
            // The node stands at the middle of its fin, inside its box.
            const EyeBounds cBox = pFin->GetBoundingBox();
            EXPECT_TRUE(cBox.IsValid());
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_GE(pFin->m_vecStart[a], cBox.vMin[a] - 1e-4f);
                EXPECT_LE(pFin->m_vecStart[a], cBox.vMax[a] + 1e-4f);
            }
        }
    }
}

// A rolled fin turns on the bark about the trunk's outward normal: its footprint (the base row of the
// plate) and its vertex frames turn the same way, by about the roll, and a positive roll turns both
// counter-clockwise seen from outside, as the Roll handle drags it.
TEST(Fin, RollTurnsTheFootprintAndTheFramesTogether)
{
    struct SBuilt
    {
        EyeVec3 vRow, vTangent, vBinormal, vOut;
    };
    auto Build = [](float fRoll)
    {
        SFinModel tree(1);
        SFinModel::SetCurve(tree.pFins, "Orientation:Roll", fRoll);
        SFinModel::SetCurve(tree.pFins, "Deformation:Vertex:Amount", 0.0f);
        EXPECT_TRUE(tree.Compute());
        SBuilt s;
        const std::vector<CFinNode*> vFins = tree.Fins();
        if (vFins.size() != 1u || vFins.front()->m_sLevel0.m_cSkin.m_uiNumVertices != 25u)
        {
            ADD_FAILURE() << "one fin of the built-in plate";
            return s;
        }
        const CSkin& rSkin = vFins.front()->m_sLevel0.m_cSkin;
        const EyeVec3 vMiddle = rSkin.m_pVertices[2].m_vPosition;
        const EyeVec3 vAxis = tree.Trunk()->GetStartPosition();
        s.vOut = EyeVec3(vMiddle.x - vAxis.x, vMiddle.y - vAxis.y, 0.0f);
        s.vOut = s.vOut * (1.0f / s.vOut.Length());
        // Flatten onto the bark's tangent plane at the fin's foot.
        auto Flat = [&s](const EyeVec3& v)
        {
            const EyeVec3 w = v - s.vOut * v.Dot(s.vOut);
            return w * (1.0f / w.Length());
        };
        s.vRow = Flat(rSkin.m_pVertices[3].m_vPosition - rSkin.m_pVertices[1].m_vPosition);
        s.vTangent = Flat(rSkin.m_pVertices[2].m_vTangent);
        s.vBinormal = Flat(rSkin.m_pVertices[2].m_vNormal);
        return s;
    };
    const SBuilt sPlain = Build(0.0f);
    // The signed turn from the unrolled to the rolled direction about the outward normal, in degrees.
    auto Turn = [](const EyeVec3& a, const EyeVec3& b, const EyeVec3& n)
    { return std::atan2(a.Cross(b).Dot(n), a.Dot(b)) * 180.0f / 3.14159265f; };
    for (float fRoll : {0.25f, -0.2f})
    {
        SCOPED_TRACE(fRoll);
        const SBuilt sRolled = Build(fRoll);
        const float fPositions = Turn(sPlain.vRow, sRolled.vRow, sPlain.vOut);
        const float fTangents = Turn(sPlain.vTangent, sRolled.vTangent, sPlain.vOut);
        const float fNormals = Turn(sPlain.vBinormal, sRolled.vBinormal, sPlain.vOut);
        const float fWanted = fRoll * 180.0f;
        // The around and along scales differ a little (1.18 along), the curved bark a little more.
        EXPECT_NEAR(fPositions, fWanted, 12.0f);
        EXPECT_NEAR(fTangents, fWanted, 3.0f);
        EXPECT_NEAR(fNormals, fWanted, 3.0f);
        // The rolled row still runs along the rolled tangent.
        EXPECT_GT(std::fabs(sRolled.vRow.Dot(sRolled.vTangent)), 0.95f);
    }
}

TEST(Fin, FlipFoldAndCurlChangeTheFin)
{
    SFinModel base;
    ASSERT_TRUE(base.Compute());
    const std::vector<EyeVec3> vPlain = Positions(base.Fins().front()->m_sLevel0.m_cSkin);
    ASSERT_FALSE(vPlain.empty());
    struct SCase
    {
        const char* szName;
        float fFold;
        float fCurl;
    } aCases[] = {{"fold", 0.5f, 0.0f}, {"curl", 0.0f, 0.5f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFinModel tree;
        SFinModel::SetCurve(tree.pFins, "Deformation:Fold", c.fFold);
        SFinModel::SetCurve(tree.pFins, "Deformation:Curl", c.fCurl);
        ASSERT_TRUE(tree.Compute());
        const std::vector<EyeVec3> vBent = Positions(tree.Fins().front()->m_sLevel0.m_cSkin);
        ASSERT_EQ(vBent.size(), vPlain.size());
        float fMoved = 0.0f;
        for (size_t i = 0; i < vBent.size(); ++i)
        {
            fMoved = std::max(fMoved, (vBent[i] - vPlain[i]).Length());
            EXPECT_TRUE(std::isfinite(vBent[i].x) && std::isfinite(vBent[i].y) && std::isfinite(vBent[i].z));
        }
        EXPECT_GT(fMoved, 0.01f);
    }
    // A flipped fin mirrors the mesh and reverses the winding.
    SFinModel flipped;
    SFinModel::SetBool(flipped.pFins, "Fins:Flip", true);
    ASSERT_TRUE(flipped.Compute());
    const std::vector<CFinNode*> vFlipped = flipped.Fins();
    size_t nFlipped = vFlipped.size();
    for (size_t i = 0; i < vFlipped.size(); ++i)
        if (vFlipped[i]->m_bFlipped)
            nFlipped = i;
    ASSERT_LT(nFlipped, vFlipped.size()) << "the random flip picks about half of six fins";
    const CSkin& rFlipped = vFlipped[nFlipped]->m_sLevel0.m_cSkin;
    const CSkin& rPlain = base.Fins()[nFlipped]->m_sLevel0.m_cSkin;
    ASSERT_EQ(rFlipped.m_uiNumIndices, rPlain.m_uiNumIndices);
    EXPECT_EQ(rFlipped.m_pIndices[0], rPlain.m_pIndices[0]);
    EXPECT_EQ(rFlipped.m_pIndices[1], rPlain.m_pIndices[2]);
    EXPECT_EQ(rFlipped.m_pIndices[2], rPlain.m_pIndices[1]);
}

TEST(Fin, PuffinessTurnsTheNormalsAwayFromTheFinsMiddle)
{
    // The fin's own outward spread of its normals, summed over its vertices.
    auto Spread = [](const CFinNode& rFin)
    {
        const CSkin& rSkin = rFin.m_sLevel0.m_cSkin;
        EyeBounds cBox;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            cBox.Include(rSkin.m_pVertices[i].m_vPosition);
        float fSum = 0.0f;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            EyeVec3 d = rSkin.m_pVertices[i].m_vPosition - cBox.GetCenter();
            if (d.Length() > 0.0f)
                fSum += rSkin.m_pVertices[i].m_vNormal.Dot(d * (1.0f / d.Length()));
        }
        return fSum;
    };
    SFinModel flat;
    ASSERT_TRUE(flat.Compute());
    SFinModel puffed;
    SFinModel::SetCurve(puffed.pFins, "Lighting:Puffiness", 1.0f);
    ASSERT_TRUE(puffed.Compute());
    const CFinNode& rFlat = *flat.Fins().front();
    const CFinNode& rPuffed = *puffed.Fins().front();
    ASSERT_EQ(rFlat.m_sLevel0.m_cSkin.m_uiNumVertices, rPuffed.m_sLevel0.m_cSkin.m_uiNumVertices);
    EXPECT_GT(Spread(rPuffed), Spread(rFlat) + 1.0f);
    // The positions stay.
    for (uint32_t i = 0; i < rFlat.m_sLevel0.m_cSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(rFlat.m_sLevel0.m_cSkin.m_pVertices[i].m_vPosition,
                  rPuffed.m_sLevel0.m_cSkin.m_pVertices[i].m_vPosition);
}

TEST(Fin, MeshLevelIsFullDetailAtFullSizeForAnyLevelCount)
{
    for (int32_t nLevels : {1, 2, 3, 4, 6})
    {
        SCOPED_TRACE(nLevels);
        // Full detail (curve value 1) gives level 0; the lowest detail the last level; monotone between.
        EXPECT_EQ(CFinNode::ChooseFinMeshLevel(nLevels, 1.0f, 1.0f, 0, false), 0);
        EXPECT_EQ(CFinNode::ChooseFinMeshLevel(nLevels, 1.0f, 0.0f, 0, false), nLevels - 1);
        int32_t nPrevious = 0;
        for (float p = 1.0f; p >= 0.0f; p -= 0.05f)
        {
            const int32_t n = CFinNode::ChooseFinMeshLevel(nLevels, 1.0f, p, 0, false);
            EXPECT_GE(n, nPrevious);
            nPrevious = n;
        }
        // The offset shifts toward coarser levels, within the levels there are.
        EXPECT_EQ(CFinNode::ChooseFinMeshLevel(nLevels, 1.0f, 1.0f, 1, false), std::min(1, nLevels - 1));
    }
    // No resolution: three levels take the built-in mesh whatever the children; other counts only while
    // every child generator is hidden.
    const struct
    {
        int32_t nLevels;
        float c;
        bool bHidden;
        int32_t nExpected;
    } aNoResolution[] = {{3, 0.0f, true, -2}, {3, 0.0f, false, -2}, {3, -0.5f, false, -2},
                         {2, 0.0f, true, -2}, {2, 0.0f, false, 0},  {4, -1.0f, false, 0}};
    for (const auto& c : aNoResolution)
        EXPECT_EQ(CFinNode::ChooseFinMeshLevel(c.nLevels, c.c, 1.0f, 0, c.bHidden), c.nExpected)
            << c.nLevels << " " << c.c << " " << c.bHidden;
}

TEST(Fin, LowerLevelsAndTheirFade)
{
    SFinModel tree;
    ASSERT_TRUE(tree.Compute());
    CFinNode* pFin = tree.Fins().front();
    for (int32_t nCount : {0, 1})
    {
        pFin->SetLodCount(nCount);
        EXPECT_EQ(pFin->GetLevel(1), nullptr);
    }
    pFin->SetLodCount(3);
    ASSERT_NE(pFin->GetLevel(2), nullptr);
    const EyeVec3 vStart = pFin->m_vecStart;
    pFin->ComputeLod(0);
    pFin->ComputeLod(1);
    pFin->ComputeLod(2);
    for (int32_t k : {0, 1, 2})
    {
        SCOPED_TRACE(k);
        const SFinLodLevel* pLevel = pFin->GetLevel(k);
        ASSERT_FALSE(pLevel->m_bSkipped);
        ASSERT_GT(pLevel->m_cSkin.m_uiNumVertices, 0u);
        // A kept level stays where it is while it fades.
        for (uint32_t i = 0; i < pLevel->m_cSkin.m_uiNumVertices; ++i)
            EXPECT_EQ(pLevel->m_cSkin.m_pVertices[i].m_vLodPosition,
                      pLevel->m_cSkin.m_pVertices[i].m_vPosition);
    }
    // Lower levels build from coarser mesh levels and leave the node where the full level put it.
    EXPECT_LE(pFin->GetLevel(2)->m_cSkin.m_uiNumVertices, pFin->GetLevel(0)->m_cSkin.m_uiNumVertices);
    EXPECT_EQ(pFin->m_vecStart, vStart);

    // Where the parent drops its fins at a level, the fin leaves that level and the finer level shrinks
    // into the fin's base as it fades; the levels above stay put.
    CBranchNode* pTrunk = tree.Trunk();
    pTrunk->SetLodCount(3);
    ASSERT_NE(pTrunk->GetLodRecord(2), nullptr);
    pTrunk->GetLodRecord(2)->m_uFlags |= 1u;
    for (int32_t k : {0, 1, 2})
        pFin->ComputeLod(k);
    EXPECT_TRUE(pFin->GetLevel(2)->m_bSkipped);
    const SFinLodLevel* pFading = pFin->GetLevel(1);
    ASSERT_FALSE(pFading->m_bSkipped);
    ASSERT_GT(pFading->m_cSkin.m_uiNumVertices, 0u);
    for (uint32_t i = 0; i < pFading->m_cSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(pFading->m_cSkin.m_pVertices[i].m_vLodPosition, pFin->m_vAttachPoint) << i;
    const CSkin& rFull = pFin->GetLevel(0)->m_cSkin;
    for (uint32_t i = 0; i < rFull.m_uiNumVertices; ++i)
        EXPECT_EQ(rFull.m_pVertices[i].m_vLodPosition, rFull.m_pVertices[i].m_vPosition) << i;
    pTrunk->GetLodRecord(2)->m_uFlags &= static_cast<uint8_t>(~1u);

    // A level built while the full level is empty is skipped and empty.
    pFin->m_sLevel0.m_cSkin.Reset();
    pFin->ComputeLod(1);
    EXPECT_TRUE(pFin->GetLevel(1)->m_bSkipped);
    EXPECT_EQ(pFin->GetLevel(1)->m_cSkin.m_uiNumVertices, 0u);
}

// A lower level of a fin lands on the parent's skin of the same level: a trunk whose level-1 skin
// stands farther out carries the level-1 fins out with it, while the full level stays on the full skin.
TEST(Fin, LowerLevelsLandOnTheParentsSkinOfTheirLevel)
{
    SFinModel tree;
    SFinModel::SetInt(tree.pFins, "Orientation:Style", 1);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    CFinNode* pFin = tree.Fins().front();
    const EyeVec3 vAxis = pTrunk->GetStartPosition();
    pTrunk->SetLodCount(2);
    CSkin* pCoarse = pTrunk->GetSkin(1, 0);
    ASSERT_NE(pCoarse, nullptr);
    *pCoarse = *pTrunk->GetSkin(0, 0);
    ASSERT_GT(pCoarse->m_uiNumIndices, 0u);
    constexpr float c_fWiden = 1.25f;
    for (uint32_t i = 0; i < pCoarse->m_uiNumVertices; ++i)
    {
        EyeVec3& v = pCoarse->m_pVertices[i].m_vPosition;
        v = EyeVec3(vAxis.x + (v.x - vAxis.x) * c_fWiden, vAxis.y + (v.y - vAxis.y) * c_fWiden, v.z);
    }
    pFin->SetLodCount(2);
    pFin->ComputeLod(0);
    pFin->ComputeLod(1);
    const CSkin& rFull = pFin->GetLevel(0)->m_cSkin;
    const CSkin& rLow = pFin->GetLevel(1)->m_cSkin;
    ASSERT_GT(rLow.m_uiNumVertices, 0u);
    ASSERT_EQ(rLow.m_uiNumVertices, rFull.m_uiNumVertices);
    // The base row of the fin (vertices 0-4) sits on the bark of its own level.
    for (uint32_t i = 0; i < 5; ++i)
    {
        const float fFull = AxisDistance(rFull.m_pVertices[i].m_vPosition, vAxis);
        const float fLow = AxisDistance(rLow.m_pVertices[i].m_vPosition, vAxis);
        EXPECT_NEAR(fLow / fFull, c_fWiden, 0.08f) << i;
    }
    // A parent without that level keeps the fin on its full skin.
    pCoarse->Reset();
    pFin->ComputeLod(1);
    ASSERT_EQ(pFin->GetLevel(1)->m_cSkin.m_uiNumVertices, rFull.m_uiNumVertices);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(AxisDistance(pFin->GetLevel(1)->m_cSkin.m_pVertices[i].m_vPosition, vAxis),
                    AxisDistance(rFull.m_pVertices[i].m_vPosition, vAxis), 1e-3f)
            << i;
}

// The distance of a point from the nearest triangle of a skin.
float DistanceToSkin(const EyeVec3& p, const CSkin& rSkin)
{
    float fBest = 1e30f;
    for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
    {
        const EyeVec3 a = rSkin.m_pVertices[rSkin.m_pIndices[t]].m_vPosition;
        const EyeVec3 b = rSkin.m_pVertices[rSkin.m_pIndices[t + 1]].m_vPosition;
        const EyeVec3 c = rSkin.m_pVertices[rSkin.m_pIndices[t + 2]].m_vPosition;
        // The closest point of the triangle: inside its plane when the projection falls inside, else
        // on the nearest edge.
        const EyeVec3 n = (b - a).Cross(c - a);
        const float fArea = n.Length();
        if (!(fArea > 0.0f))
            continue;
        const EyeVec3 u = n * (1.0f / fArea);
        const EyeVec3 q = p - u * (p - a).Dot(u);
        const bool bInside = (b - a).Cross(q - a).Dot(n) >= 0.0f && (c - b).Cross(q - b).Dot(n) >= 0.0f &&
                             (a - c).Cross(q - c).Dot(n) >= 0.0f;
        if (bInside)
        {
            fBest = std::min(fBest, (p - q).Length());
            continue;
        }
        for (const auto& [e0, e1] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)})
        {
            const EyeVec3 d = e1 - e0;
            const float s = std::clamp((p - e0).Dot(d) / d.Dot(d), 0.0f, 1.0f);
            fBest = std::min(fBest, (p - (e0 + d * s)).Length());
        }
    }
    return fBest;
}

// The tree model's level-of-detail pass ranks fins with the decorations: with the Decorations curve at
// "Max" every fin keeps every level, built from coarser mesh levels and standing on the trunk's own
// skin of that level; with "Linear decay" fewer fins stay halfway down and none at the end, and a fin
// that leaves a level shrinks into its base on the level before.
TEST(FinLod, TheTreeModelsPassBuildsTheFinsLowerLevels)
{
    for (const char* szCurve : {"Max", "Linear decay"})
    {
        SCOPED_TRACE(szCurve);
        const bool bKept = std::string(szCurve) == "Max";
        SFinModel tree;
        SFinModel::SetInt(tree.pFins, "Orientation:Style", 1);
        // The trunk's lower levels have fewer sides, so that their bark lies apart from the full one.
        tree.pTrunks->GetPropertyCurve(static_cast<uint32_t>(CBranchNode::eDynamicLodRadialSegments))
            ->SetPreset(KindCurvePreset("Linear decay"));
        tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset("Max"));
        tree.model.m_cLodDecorationsCurve.SetPreset(KindCurvePreset(szCurve));
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 3;
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();
        CBranchNode* pTrunk = tree.Trunk();
        const std::vector<CFinNode*> vFins = tree.Fins();
        ASSERT_EQ(vFins.size(), 6u);
        size_t anKept[3] = {0, 0, 0};
        for (CFinNode* pFin : vFins)
        {
            for (int32_t k : {0, 1, 2})
            {
                SCOPED_TRACE(k);
                const SFinLodLevel* pLevel = pFin->GetLevel(k);
                ASSERT_NE(pLevel, nullptr);
                if (pLevel->m_bSkipped)
                    continue;
                ++anKept[k];
                ASSERT_GT(pLevel->m_cSkin.m_uiNumVertices, 0u);
                // The base row of the fin (the first row of the built-in square plate of this level)
                // lies on the trunk's skin of the same level.
                const CSkin* pBark = pTrunk->GetSkin(k, 0);
                ASSERT_NE(pBark, nullptr);
                ASSERT_GT(pBark->m_uiNumIndices, 0u);
                const uint32_t uiColumns = static_cast<uint32_t>(
                    std::lround(std::sqrt(static_cast<double>(pLevel->m_cSkin.m_uiNumVertices))));
                ASSERT_EQ(uiColumns * uiColumns, pLevel->m_cSkin.m_uiNumVertices);
                for (uint32_t i = 0; i < uiColumns; ++i)
                    EXPECT_LT(DistanceToSkin(pLevel->m_cSkin.m_pVertices[i].m_vPosition, *pBark), 2e-3f) << i;
                std::vector<CSkin*> vSkins;
                pFin->CollectSkins(k, vSkins);
                EXPECT_EQ(vSkins.size(), 1u);
            }
            // A fin that leaves the next level shrinks into its base on the one before.
            for (int32_t k : {1, 2})
            {
                const SFinLodLevel* pFiner = pFin->GetLevel(k - 1);
                if (!pFin->GetLevel(k)->m_bSkipped || pFiner->m_bSkipped)
                    continue;
                for (uint32_t i = 0; i < pFiner->m_cSkin.m_uiNumVertices; ++i)
                    EXPECT_EQ(pFiner->m_cSkin.m_pVertices[i].m_vLodPosition, pFin->m_vAttachPoint) << k;
            }
        }
        EXPECT_EQ(anKept[0], vFins.size());
        if (bKept)
        {
            EXPECT_EQ(anKept[1], vFins.size());
            EXPECT_EQ(anKept[2], vFins.size());
            // The lower levels take the coarser levels of the plate.
            const CFinNode* pFin = vFins.front();
            EXPECT_LT(pFin->m_vLowerLevels[1]->m_cSkin.m_uiNumVertices,
                      pFin->m_sLevel0.m_cSkin.m_uiNumVertices);
        }
        else
        {
            EXPECT_GT(anKept[1], 0u);
            EXPECT_LT(anKept[1], vFins.size());
            EXPECT_EQ(anKept[2], 0u);
        }
    }
}

// The curl rolls a point onto its circle, weighted by the distance from the base up to one unit: a mesh
// longer than one unit stays on the circle instead of being thrown past it.
TEST(Fin, CurlHoldsLongMeshesOnTheirCircle)
{
    const float C = 0.5f;
    const float R = 1.0f / (2.0f * 3.14159265f * C);
    struct SCase
    {
        float y;
        float fWeight;
    } aCases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.75f, 1.0f}, {3.0f, 1.0f}, {-2.5f, 1.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.y);
        float fBend = 0.0f;
        const EyeVec3 p(0.2f, c.y, 0.0f);
        const EyeVec3 q = CFinNode::CurlFinPoint(p, std::fabs(c.y), C, fBend);
        const float theta = 2.0f * 3.14159265f * C * std::fabs(c.y);
        const float s = c.y > 0.0f ? 1.0f : -1.0f;
        const EyeVec3 vArc(0.2f, s * R * std::sin(theta), R * (1.0f - std::cos(theta)));
        const EyeVec3 vExpected = p + (vArc - p) * c.fWeight;
        EXPECT_NEAR(q.x, vExpected.x, 1e-5f);
        EXPECT_NEAR(q.y, vExpected.y, 1e-4f);
        EXPECT_NEAR(q.z, vExpected.z, 1e-4f);
        EXPECT_NEAR(fBend, (s * theta * 57.29578f - 45.0f * C) * c.fWeight, 1e-2f);
        if (c.fWeight == 1.0f)
            EXPECT_NEAR((q - EyeVec3(0.2f, 0.0f, R)).Length(), R, 1e-4f);
    }
    float fBend = 1.0f;
    EXPECT_EQ(CFinNode::CurlFinPoint(EyeVec3(1.0f, 2.0f, 3.0f), 2.0f, 0.0f, fBend),
              EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(fBend, 0.0f);

    // On the trunk: a strip three units long, curled, stays around the bark it stands on.
    SFinModel tree(4);
    ASSERT_NE(tree.model.GetAssets(), nullptr);
    const unsigned nIndex = tree.model.GetAssets()->AddMesh("Long strip", 61);
    SMeshInfo& rMesh = tree.model.GetAssets()->GetMeshes()[nIndex];
    rMesh.m_vLods.resize(1);
    SMeshData& rLevel = rMesh.m_vLods.front();
    for (int j = 0; j <= 6; ++j)
        for (float x : {-0.25f, 0.25f})
        {
            SMeshVertex v;
            v.m_vPosition = EyeVec3(x, 0.5f * static_cast<float>(j), 0.0f);
            v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            rLevel.m_vVertices.push_back(v);
        }
    for (uint32_t j = 0; j < 6; ++j)
        rLevel.m_vIndices.insert(rLevel.m_vIndices.end(),
                                 {2 * j, 2 * j + 1, 2 * j + 3, 2 * j, 2 * j + 3, 2 * j + 2});
    SFinModel::SetCurve(tree.pFins, "Deformation:Curl", C);
    ASSERT_TRUE(tree.Compute());
    for (CFinNode* pFin : tree.Fins())
    {
        pFin->SetSecondValue(0, 61);
        pFin->InvalidateGeometry();
    }
    ASSERT_TRUE(tree.Compute());
    for (CFinNode* pFin : tree.Fins())
    {
        ASSERT_TRUE(pFin->m_bValidPosition);
        const CSkin& rSkin = pFin->m_sLevel0.m_cSkin;
        ASSERT_EQ(rSkin.m_uiNumVertices, 14u);
        // Rows 2 apart (one turn of the circle at this curl) land on the same place once the curl has
        // full hold: the rows at y = 2 and 3 on those at 0 and 1, so the strip rolls up instead of
        // reaching past the bark's other side.
        const std::pair<uint32_t, uint32_t> aSame[] = {{8, 0}, {9, 1}, {12, 4}, {13, 5}};
        for (const auto& [a, b] : aSame)
            EXPECT_LT((rSkin.m_pVertices[a].m_vPosition - rSkin.m_pVertices[b].m_vPosition).Length(), 1e-3f)
                << a << " " << b;
        // Half a turn on, the row stands off the base by the circle's diameter across the fin.
        EXPECT_GT((rSkin.m_pVertices[6].m_vPosition - rSkin.m_pVertices[0].m_vPosition).Length(), 0.05f);
    }
}

TEST(Fin, AFinThatFindsNoSurfaceFailsWithItsMessage)
{
    SFinModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Fins().empty());
    // Without the trunk's skin the rays of the fins' vertices find no surface to land on.
    CSkin* pTrunkSkin = tree.Trunk()->GetSkin(0, 0);
    ASSERT_NE(pTrunkSkin, nullptr);
    pTrunkSkin->Reset();
    for (CFinNode* pFin : tree.Fins())
    {
        ASSERT_TRUE(pFin->m_bValidPosition);
        pFin->ComputeGeometry();
        tree.pFins->m_cMessages.Collect();
        EXPECT_FALSE(pFin->m_bValidPosition);
        EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 0u);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pFins, pFin, 56));
        // The failed fin stays at its place on the trunk, not at the origin.
        EXPECT_GT(pFin->m_vecStart.Length(), 1.0f);
    }
}

TEST(Fin, PropertyTableAndVisibility)
{
    CFinNode cFin;
    cFin.BuildPropertyRecords();
    const TPropertyRecords& vRecords = GetFinPropertyRecords();
    ASSERT_EQ(vRecords.size(), 46u);
    const std::vector<int32_t>& vOrder = cFin.GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 46u);
    const int32_t anOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  12, 13, 14, 9,  10, 11, 15,
                               36, 16, 17, 25, 18, 19, 20, 21, 23, 22, 24, 26, 27, 28, 29, 32,
                               31, 37, 38, 39, 40, 41, 42, 43, 44, 45, 33, 34, 35, 30};
    EXPECT_EQ(vOrder, std::vector<int32_t>(std::begin(anOrder), std::end(anOrder)));
    const struct
    {
        int32_t nRecord;
        const char* szName;
    } aNames[] = {{CFinNode::eSize, "Fins:Size"},
                  {CFinNode::eType, "Fins:Type"},
                  {CFinNode::eCurl, "Deformation:Curl"},
                  {CFinNode::ePuffiness, "Lighting:Puffiness"},
                  {CFinNode::eMeshLod, "Fins:Resolution:Mesh LOD"},
                  {CFinNode::eLodMeshIndex, "Dynamic LOD:Mesh index"},
                  {CFinNode::eMeshContribution, "Vertex Color:Mesh contribution"}};
    for (const auto& r : aNames)
        EXPECT_EQ(vRecords[static_cast<size_t>(r.nRecord)].m_strName, r.szName);
    EXPECT_EQ(cFin.GetRandomSeedNames(), (std::vector<std::string>{"Random Seeds:Fins", "Random Seeds:LOD",
                                                                   "Random Seeds:Vertex colors"}));

    SFinModel tree;
    ASSERT_TRUE(tree.Compute());
    tree.model.m_bComputeVertexColors = false;
    const TGeneratorProperties& vProperties = tree.pFins->GetDerivedProperties();
    CNode* pTemplate = tree.Fins().front();
    for (const char* szHidden : {"Fins:Blend", "Growth:Transitions:Orientation style",
                                 "Fins:Resolution:Mesh LOD", "Vertex Color:Red:Value"})
    {
        EyeProperty* pProperty = tree.pFins->FindProperty(szHidden);
        ASSERT_NE(pProperty, nullptr) << szHidden;
        EXPECT_FALSE(pTemplate->IsGeneratorPropertyVisible(pProperty, vProperties, true)) << szHidden;
    }
    for (const char* szShown : {"Fins:Size", "Deformation:Fold", "Lighting:Puffiness"})
        EXPECT_TRUE(
            pTemplate->IsGeneratorPropertyVisible(tree.pFins->FindProperty(szShown), vProperties, true))
            << szShown;
    tree.model.m_bComputeVertexColors = true;
    EXPECT_TRUE(pTemplate->IsGeneratorPropertyVisible(tree.pFins->FindProperty("Vertex Color:Red:Value"),
                                                      vProperties, true));

    // Every record is on one of the property bar's tabs (the bar matches a tab's filter as a pattern).
    std::vector<SPropertyTab> vTabs;
    cFin.GetPropertyTabs(vTabs, nullptr);
    for (const SPropertyRecord& rRecord : vRecords)
    {
        const QString strName = QString::fromStdString(rRecord.m_strName);
        bool bOnTab = false;
        for (const SPropertyTab& rTab : vTabs)
            bOnTab =
                bOnTab ||
                QRegExp(QString::fromStdString(rTab.m_strFilter), Qt::CaseInsensitive).indexIn(strName) >= 0;
        EXPECT_TRUE(bOnTab) << rRecord.m_strName;
    }

    // The mesh the node uses.
    struct
    {
        int32_t nAlt;
        int32_t nExpected;
    } aAlt[] = {{0, 7}, {-1, 0}, {-2, -2}, {12, 12}};
    for (const auto& a : aAlt)
    {
        cFin.m_nSecondaryValue = 7;
        cFin.SetSecondValue(0, a.nAlt);
        EXPECT_EQ(cFin.GetMaterialSetIndex(0), a.nExpected) << a.nAlt;
    }
}

// Every record's curves (parent-level and profile presets, 0 for none) and what a change of its value
// rebuilds: 'r' the node, 'g' its geometry, '-' nothing.
TEST(Fin, EveryRecordHasItsCurvesAndChangeKind)
{
    CFinNode cFin;
    cFin.BuildPropertyRecords();
    const TPropertyRecords& vRecords = GetFinPropertyRecords();
    ASSERT_EQ(vRecords.size(), 46u);
    const struct
    {
        int32_t nRecord;
        int32_t nParentPreset;
        int32_t nProfilePreset;
        char cChange;
    } aRecords[] = {
        {0, 1, 0, 'r'},   {1, 1, 0, 'r'},   {2, 0, 0, 'g'},   {3, 0, 0, 'g'},  {4, 0, 0, 'r'},
        {5, 1, 0, 'r'},   {6, 1, 0, 'r'},   {7, 1, 1, 'r'},   {8, 1, 0, 'r'},  {9, 1, 0, 'r'},
        {10, 1, 0, 'r'},  {11, 1, 0, 'r'},  {12, 1, 4, 'r'},  {13, 1, 0, 'r'}, {14, 0, 0, 'r'},
        {15, 1, 0, 'r'},  {16, 1, 6, 'g'},  {17, 1, 4, 'r'},  {18, 0, 0, 'r'}, {19, 1, 12, 'r'},
        {20, 1, 12, 'r'}, {21, 1, 12, 'r'}, {22, 1, 0, 'r'},  {23, 0, 0, 'r'}, {24, 1, 0, 'r'},
        {25, 0, 12, 'r'}, {26, 1, 0, 'g'},  {27, 1, 0, 'g'},  {28, 1, 4, 'g'}, {29, 1, 4, 'g'},
        {30, 1, 0, 'r'},  {31, 1, 0, 'g'},  {32, 0, 22, 'r'}, {33, 0, 0, 'r'}, {34, 1, 0, '-'},
        {35, 0, 0, '-'},  {36, 1, 1, 'r'},  {37, 1, 0, 'r'},  {38, 0, 5, '-'}, {39, 0, 0, 'r'},
        {40, 1, 1, 'r'},  {41, 0, 0, 'r'},  {42, 1, 1, 'r'},  {43, 0, 0, 'r'}, {44, 1, 1, 'r'},
        {45, 1, 1, 'r'},
    };
    for (const auto& r : aRecords)
    {
        SCOPED_TRACE(r.nRecord);
        const SPropertyRecord& rRecord = vRecords[static_cast<size_t>(r.nRecord)];
        EXPECT_EQ(rRecord.m_bParentCurves, r.nParentPreset != 0);
        if (r.nParentPreset != 0)
            EXPECT_EQ(rRecord.m_nParentCurvePreset, r.nParentPreset);
        EXPECT_EQ(rRecord.m_bProfileCurve, r.nProfilePreset != 0);
        if (r.nProfilePreset != 0)
            EXPECT_EQ(rRecord.m_nProfilePreset, r.nProfilePreset);
        EXPECT_EQ(rRecord.m_bRecomputeNode, r.cChange == 'r');
        EXPECT_EQ(rRecord.m_bRecomputeGeometry, r.cChange == 'g');
    }
    EXPECT_EQ(vRecords[CFinNode::eRippleScale].m_nProfilePreset, KindCurvePreset("Exp growth"));
}

// Fins on limbs: every item goes under the trunk's start (the fin's grandparent), the same key the fronds
// use, and each box reaches from the fin's vertices down to where they sit on the limb.
TEST(Fin, CollisionItemsGoUnderTheGrandparentAndReachTheSurface)
{
    SFinModel tree(0);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    SFinModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SFinModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pFins = tree.AddGeneratorOf<CFinNode>(pLimbs, "Limb fins");
    tree.FixSeeds(pFins);
    SFinModel::SetCurve(pFins, "Generation:Frequency", 2.0f);
    SFinModel::SetCurve(pFins, "Fins:Size", 0.3f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pFins->GetNodes().size(), 6u);
    SLeafCollisionContext sContext;
    for (CNode* pNode : pFins->GetNodes())
        pNode->ComputeLeafCollision(&sContext);
    ASSERT_EQ(sContext.m_mapGroups.size(), 1u);
    EXPECT_EQ(sContext.m_mapGroups.begin()->first, tree.Trunk()->GetStartPosition());
    const std::vector<SLeafCollisionItem>& vItems = sContext.m_mapGroups.begin()->second.m_vItems;
    ASSERT_EQ(vItems.size(), 6u);
    auto Inside = [](const EyeBounds& b, const EyeVec3& v)
    {
        const float e = 1e-5f;
        return v.x >= b.vMin.x - e && v.y >= b.vMin.y - e && v.z >= b.vMin.z - e && v.x <= b.vMax.x + e &&
               v.y <= b.vMax.y + e && v.z <= b.vMax.z + e;
    };
    for (const SLeafCollisionItem& rItem : vItems)
    {
        const CSkin& rSkin = static_cast<CFinNode*>(rItem.m_pNode)->m_sLevel0.m_cSkin;
        ASSERT_GT(rSkin.m_uiNumIndices, 0u);
        EyeBounds cPositions;
        cPositions.SetEmpty();
        for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[rSkin.m_pIndices[i]];
            cPositions.Include(v.m_vPosition);
            EXPECT_TRUE(Inside(rItem.m_sBounds, v.m_vPosition));
            EXPECT_TRUE(Inside(rItem.m_sBounds, v.m_vAnchor));
        }
        // The anchors widen the box beyond the vertices alone (a fin stands off the surface).
        EXPECT_GT((rItem.m_sBounds.GetSize() - cPositions.GetSize()).Length(), 1e-4f);
    }
}

// At full collision quality the branches are obstacles: a fin stands on its parent's bark and is never
// knocked out by it, while it still collides with what it does not grow on.
TEST(Fin, AFinIsNotKnockedOutByTheBarkItStandsOn)
{
    SFinModel tree;
    // No pivot allowance: every touch of another surface counts, the bark under the fin's base too.
    SFinModel::SetCurve(tree.pFins, "Collision:Pivot threshold", 0.0f);
    ASSERT_TRUE(tree.Compute());
    SLeafCollisionContext sContext;
    for (CFinNode* pFin : tree.Fins())
        pFin->ComputeLeafCollision(&sContext);
    ASSERT_EQ(sContext.m_mapGroups.size(), 1u);
    for (const SLeafCollisionItem& rItem : sContext.m_mapGroups.begin()->second.m_vItems)
    {
        EXPECT_EQ(rItem.m_bIgnoreParent, 1);
        EXPECT_EQ(rItem.m_pOwner, tree.Trunk());
        EXPECT_EQ(rItem.m_bSpherical, 0);
        EXPECT_EQ(rItem.m_bQuads, 0);
        EXPECT_EQ(rItem.m_nFirstIndex, 0);
        EXPECT_FLOAT_EQ(rItem.m_fSphereFactor, 0.1f);
    }
    tree.model.m_eCollisionQuality = 2;
    tree.model.ComputeLeafCollision();
    for (CFinNode* pFin : tree.Fins())
    {
        EXPECT_FALSE(pFin->m_bCulled);
        ASSERT_GT(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 0u);
        EXPECT_FALSE(pFin->m_sLevel0.m_cSkin.m_pVertices[0].m_vNormal == EyeVec3());
    }
}

TEST(Fin, ExportBatchCollisionItemAndHandles)
{
    SFinModel tree;
    ASSERT_TRUE(tree.Compute());
    CFinNode* pFin = tree.Fins().front();
    ASSERT_TRUE(pFin->m_bHasSkin);

    // Export: one batch of the fins' own geometry type, never the fronds'.
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    pFin->CollectExportBatches(&cContext);
    ASSERT_EQ(cContext.m_vBatches.size(), 1u);
    EXPECT_EQ(cContext.m_vBatches.front().m_eGeometryType, eExportMeshes);
    EXPECT_EQ(cContext.m_vBatches.front().m_pSkin, &pFin->m_sLevel0.m_cSkin);

    // Collision: an item under the trunk's parent's place, none with "Nothing".
    for (int nStyle : {0, 2, 3})
    {
        SCOPED_TRACE(nStyle);
        SFinModel::SetInt(tree.pFins, "Collision:Style", nStyle);
        ASSERT_TRUE(tree.Compute());
        pFin = tree.Fins().front();
        SLeafCollisionContext sCollision;
        pFin->ComputeLeafCollision(&sCollision);
        size_t nItems = 0;
        for (const auto& rGroup : sCollision.m_mapGroups)
            nItems += rGroup.second.m_vItems.size();
        EXPECT_EQ(nItems, nStyle == 3 ? 0u : 1u);
        EXPECT_EQ(pFin->NeedsRecompute(), nStyle == 0);
        if (nItems == 1)
        {
            const SLeafCollisionItem& rItem = sCollision.m_mapGroups.begin()->second.m_vItems.front();
            EXPECT_EQ(rItem.m_pNode, pFin);
            EXPECT_EQ(rItem.m_bKnockOutOthersOnly, nStyle == 2 ? 1 : 0);
            EXPECT_TRUE(rItem.m_sBounds.IsValid());
        }
    }

    // Handles: seven, or as many as the list holds with a warning.
    std::vector<SManipulator> vList(7);
    pFin->m_nFirstManipulator = 0;
    pFin->BuildFinManipulators(vList);
    const char* aszNames[] = {"Start angle", "Roll", "Size", "Fold", "Curl", "Position", "Rotation"};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(vList[i].m_strName, aszNames[i]);
        EXPECT_EQ(vList[i].m_pOwner, pFin);
        EXPECT_EQ(vList[i].m_nKind, i == 5 ? 5 : 4);
    }
    std::vector<SManipulator> vShort(3);
    pFin->BuildFinManipulators(vShort);
    EXPECT_EQ(vShort[2].m_strName, "Size");
}
} // namespace

namespace
{
// The game's raw XML carries the fins' wind as it carries the fronds': the fin vertices' non-branch wind
// lists hold their direction key, their distance along the fin and their ripple, not zeros.
TEST(Fin, TheGameRawXmlCarriesTheFinsWind)
{
    SFinModel tree;
    SFinModel::SetCurve(tree.pFins, "Wind:Ripple scale", 0.5f);
    ASSERT_TRUE(tree.Compute());
    // The (distance along, ripple) pairs the fins' vertices carry, rounded as the document writes them.
    const auto Key = [](float a, float b)
    { return std::pair(std::lround(a * 1000.0f), std::lround(b * 1000.0f)); };
    std::set<std::pair<long, long>> setSkin;
    for (CFinNode* pFin : tree.Fins())
    {
        const CSkin& rSkin = pFin->m_sLevel0.m_cSkin;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            setSkin.insert(Key(rSkin.m_pVertices[i].m_fWindExtraZ, rSkin.m_pVertices[i].m_vWindExtraXY.y));
    }
    ASSERT_GT(setSkin.size(), 2u);

    QTemporaryDir cFolder;
    SExportOptions sOptions;
    sOptions.m_bGame = true;
    sOptions.m_nGroupHierarchyLevel = 0;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    cContext.CollectMaterials(nullptr);
    const std::string strPath = cFolder.filePath("game.xml").toStdString();
    testing::internal::CaptureStdout();
    const bool bWritten = cContext.Export(strPath);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
    const auto Values = [](const pugi::xml_node& cNode, const char* szList)
    {
        std::vector<double> v;
        std::istringstream cStream(cNode.child_value(szList));
        for (double d = 0.0; cStream >> d;)
            v.push_back(d);
        return v;
    };
    size_t nFinVertices = 0;
    std::set<std::pair<long, long>> setWritten;
    for (const pugi::xpath_node& n : cDocument.select_nodes("//Object/Vertices"))
    {
        const pugi::xml_node cVertices = n.node();
        const std::vector<double> vTypes = Values(cVertices, "GeometryType");
        const std::vector<double> vX = Values(cVertices, "WindNonBranchX");
        const std::vector<double> vY = Values(cVertices, "WindNonBranchY");
        const std::vector<double> vZ = Values(cVertices, "WindNonBranchZ");
        ASSERT_EQ(vX.size(), vTypes.size());
        ASSERT_EQ(vY.size(), vTypes.size());
        ASSERT_EQ(vZ.size(), vTypes.size());
        for (size_t i = 0; i < vTypes.size(); ++i)
        {
            if (vTypes[i] != eExportMeshes)
                continue;
            ++nFinVertices;
            EXPECT_NE(vX[i], 0.0) << i;
            setWritten.insert(Key(static_cast<float>(vY[i]), static_cast<float>(vZ[i])));
        }
    }
    EXPECT_GT(nFinVertices, 0u);
    EXPECT_EQ(setWritten, setSkin);
}
} // namespace

// The season position runs with the timeline's season times the time scale, clamped to the season, and
// the seasonal curl bends the fin only as the season moves on.
// Exported wind frames move the fins with their trunk: in a visual-effects wind frame the fins' vertices
// leave their rest places, as the trunk's do, and follow it rather than stand in the air.
TEST(Fin, FinsSwayWithTheirTrunkInExportedWindFrames)
{
    SFinModel tree;
    tree.model.m_sWindState.SetVfxParams(SVfxWindParams());
    tree.SetWindMode(c_nWindModeVfx);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Fins().empty());

    SExportOptions o;
    o.m_bAnimationWind = true;
    o.m_fAnimationFPS = 10.0f;
    o.m_fAnimationLength = 1.0f;
    o.m_fAnimationWindStrength = 0.8f;
    CExportContext cContext(&tree.model, o);
    ASSERT_TRUE(cContext.BeginWindAnimation(1.0f, 1.0f));
    tree.Trunk()->CollectExportBatches(&cContext);
    const size_t uiTrunkBatches = cContext.m_vBatches.size();
    ASSERT_GT(uiTrunkBatches, 0u);
    for (CFinNode* pFin : tree.Fins())
        pFin->CollectExportBatches(&cContext);
    ASSERT_GT(cContext.m_vBatches.size(), uiTrunkBatches);

    // The largest move of an object's vertices from their rest places in the current frame.
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    const auto LargestMove = [&](size_t uiFirst, size_t uiEnd)
    {
        float fMove = 0.0f;
        for (size_t b = uiFirst; b < uiEnd; ++b)
        {
            SExportHierarchy sObject;
            sObject.AddBatchGeometry(cContext.m_vBatches[b], cContext);
            EXPECT_FALSE(sObject.m_vVertices.empty());
            std::vector<float> vPositions;
            EXPECT_TRUE(cContext.ComputeWindFrame(0, sObject, 1, afInstance, vPositions, nullptr));
            EXPECT_EQ(vPositions.size(), 3 * sObject.m_vVertices.size());
            for (size_t i = 0; i < sObject.m_vVertices.size() && 3 * i + 2 < vPositions.size(); ++i)
            {
                const SExportVertex& v = sObject.m_vVertices[i];
                const EyeVec3 vRest = v.m_vAnchor + v.m_vPosition;
                const EyeVec3 vMoved(vPositions[3 * i], vPositions[3 * i + 1], vPositions[3 * i + 2]);
                EXPECT_TRUE(std::isfinite(vMoved.x) && std::isfinite(vMoved.y) && std::isfinite(vMoved.z));
                fMove = std::max(fMove, (vMoved - vRest).Length());
            }
        }
        return fMove;
    };
    const float fTrunkMove = LargestMove(0, uiTrunkBatches);
    const float fFinMove = LargestMove(uiTrunkBatches, cContext.m_vBatches.size());
    ASSERT_GT(fTrunkMove, 1e-3f);
    EXPECT_GT(fFinMove, 0.05f * fTrunkMove);
    // A fin sits on the trunk and moves no farther than its tip does, give or take its own ripple.
    EXPECT_LT(fFinMove, 2.0f * fTrunkMove + 0.1f);
}

TEST(Fin, TheSeasonPositionDrivesTheSeasonalCurl)
{
    SFinModel tree;
    for (const char* szName : {"Season:Start offset", "Season:Time scale"})
        SFinModel::Curve(tree.pFins, szName)->SetVariance(0.0f);
    SFinModel::SetCurve(tree.pFins, "Season:Time scale", 1.5f);
    SFinModel::SetCurve(tree.pFins, "Season:Curl", 0.5f);
    auto At = [&](float fSeason)
    {
        tree.model.m_sTimelineData.m_fSeason = fSeason;
        tree.model.MarkAllDirty();
        EXPECT_TRUE(tree.Compute());
        CFinNode* pFin = tree.Fins().front();
        return std::make_pair(pFin->GetSeasonState().m_fSeasonPosition, Positions(pFin->m_sLevel0.m_cSkin));
    };
    const auto [fStart, vStart] = At(0.0f);
    const auto [fLater, vLater] = At(0.2f);
    const auto [fEnd, vEnd] = At(5.0f);
    EXPECT_GE(fStart, 0.0f);
    EXPECT_LE(fStart, 0.5f);
    EXPECT_NEAR(fLater - fStart, 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(fEnd, 1.0f);
    ASSERT_EQ(vLater.size(), vStart.size());
    ASSERT_EQ(vEnd.size(), vStart.size());
    float fMoved = 0.0f;
    for (size_t i = 0; i < vStart.size(); ++i)
        fMoved = std::max(fMoved, (vEnd[i] - vStart[i]).Length());
    EXPECT_GT(fMoved, 0.01f) << "the seasonal curl bends the fin";

    // Without a seasonal curl the season leaves the fin as it is.
    SFinModel::SetCurve(tree.pFins, "Season:Curl", 0.0f);
    const auto [fPlainStart, vPlainStart] = At(0.0f);
    const auto [fPlainEnd, vPlainEnd] = At(5.0f);
    EXPECT_EQ(vPlainEnd, vPlainStart);
    EXPECT_LT(fPlainStart, fPlainEnd);
}

// Growth playback: before its start a fin is hidden and empty; once grown it has its full mesh; part way
// it stands smaller than when fully grown.
TEST(Fin, GrowthPlaybackShowsAFinFromItsStartAndGrowsIt)
{
    SFinModel tree(1);
    // The tree computed as fully grown; then growth frames play from the root.
    tree.model.m_sTimelineData.m_bGrowth = true;
    tree.model.m_sTimelineData.m_fGrowthFrame = 1.0e7f;
    ASSERT_TRUE(tree.Compute());
    CFinNode* pFin = tree.Fins().front();
    ASSERT_NE(pFin->m_pGrowth, nullptr);
    auto Extent = [](const CSkin& rSkin)
    {
        EyeBounds b;
        b.SetEmpty();
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            b.Include(rSkin.m_pVertices[i].m_vPosition);
        return b.IsValid() ? b.GetSize().Length() : 0.0f;
    };
    auto PlayAt = [&](float fTime)
    {
        tree.model.m_sTimelineData.m_fGrowthFrame = fTime;
        tree.model.GenerateBreadthFirst();
    };

    PlayAt(0.0f);
    EXPECT_TRUE(pFin->m_bGrowthHidden);
    EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 0u);

    PlayAt(1.0e7f);
    EXPECT_FALSE(pFin->m_bGrowthHidden);
    EXPECT_FLOAT_EQ(pFin->m_pGrowth->m_fGrowthFraction, 1.0f);
    const uint32_t nFull = pFin->m_sLevel0.m_cSkin.m_uiNumVertices;
    ASSERT_GT(nFull, 0u);
    const float fGrown = Extent(pFin->m_sLevel0.m_cSkin);
    ASSERT_GT(fGrown, 0.0f);

    // Halfway through the fin's own growth: the time at which the fraction first passes a half.
    float fLow = 0.0f, fHigh = 1.0e7f;
    for (int i = 0; i < 60; ++i)
    {
        const float fMiddle = 0.5f * (fLow + fHigh);
        PlayAt(fMiddle);
        (pFin->m_bGrowthHidden || pFin->m_pGrowth->m_fGrowthFraction < 0.5f ? fLow : fHigh) = fMiddle;
    }
    PlayAt(fHigh);
    ASSERT_FALSE(pFin->m_bGrowthHidden);
    EXPECT_GT(pFin->m_pGrowth->m_fGrowthFraction, 0.0f);
    EXPECT_LT(pFin->m_pGrowth->m_fGrowthFraction, 1.0f);
    EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, nFull);
    EXPECT_LT(Extent(pFin->m_sLevel0.m_cSkin), fGrown);
}

// The vertex tool lists the skins of the edit node by the node's own names: a fin has one, a frond its
// front and back; outside them the name is "Error", without an edit node there is none.
TEST(Fin, TheVertexToolNamesTheSkinsOfFinsAndFronds)
{
    SFinModel tree;
    ASSERT_TRUE(tree.Compute());
    CFrondNode cFrond;
    CEditTools cTools;
    cTools.SetTreeModel(&tree.model);
    struct SCase
    {
        const char* szKind;
        CNode* pNode;
        std::vector<std::string> vNames;
    } aCases[] = {{"fin", tree.Fins().front(), {"Fin"}}, {"frond", &cFrond, {"Front", "Back"}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szKind);
        tree.model.m_pRayCastTarget = c.pNode;
        ASSERT_EQ(cTools.GetVertexMeshCount(), static_cast<int32_t>(c.vNames.size()));
        for (size_t i = 0; i < c.vNames.size(); ++i)
            EXPECT_EQ(cTools.GetVertexMeshName(static_cast<int32_t>(i)), c.vNames[i]);
        EXPECT_EQ(cTools.GetVertexMeshName(static_cast<int32_t>(c.vNames.size())), "Error");
        EXPECT_EQ(cTools.GetVertexMeshName(-1), "Error");
    }
    tree.model.m_pRayCastTarget = nullptr;
    CEditTools cNoModel;
    EXPECT_EQ(cNoModel.GetVertexMeshCount(), 0);
    EXPECT_EQ(cNoModel.GetVertexMeshName(0), "");
}

// Stored vertex edits reach every level a fin builds, each bound to that level's skin and moving its
// vertex along the vertex frame; edits made for another vertex count are reset with message 102.
TEST(Fin, StoredVertexEditsMoveEveryLevelAndAChangedCountResetsThem)
{
    SFinModel tree;
    tree.model.m_nLodCount = 2;
    ASSERT_TRUE(tree.Compute());
    CFinNode* pFin = tree.Fins().front();
    pFin->SetLodCount(2);
    pFin->ComputeLod(1);
    const CSkin* apSkins[2] = {&pFin->GetLevel(0)->m_cSkin, &pFin->GetLevel(1)->m_cSkin};
    std::vector<SSkinVertex> avBuilt[2];
    for (int32_t k = 0; k < 2; ++k)
    {
        ASSERT_GT(apSkins[k]->m_uiNumVertices, 4u) << k;
        avBuilt[k].assign(apSkins[k]->m_pVertices, apSkins[k]->m_pVertices + apSkins[k]->m_uiNumVertices);
    }
    pFin->EnsureVertexEditTable();
    const float afMoves[2] = {0.5f, 0.25f};
    for (int32_t k = 0; k < 2; ++k)
    {
        SVertexEdits* pEdits = pFin->GetMeshEdits(0, k, true);
        ASSERT_NE(pEdits, nullptr) << k;
        pEdits->BindToMesh(pFin, pFin->GetSkin(k, 0), 0, static_cast<uint32_t>(k));
        ASSERT_EQ(pEdits->m_aMoves.size(), avBuilt[k].size());
        pEdits->m_aMoves[3] = EyeVec3(0.0f, 0.0f, afMoves[k]);
        pEdits->m_bEdited = true;
    }
    tree.pFins->m_cMessages.Clear();
    pFin->ComputeGeometry();
    pFin->ComputeLod(1);
    tree.pFins->m_cMessages.Collect();
    EXPECT_FALSE(BranchTest::HasMessage(tree.pFins, pFin, 102));
    for (int32_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        const CSkin& rSkin = pFin->GetLevel(k)->m_cSkin;
        EXPECT_EQ(pFin->GetMeshEdits(0, k, false)->m_pSkin, &rSkin);
        ASSERT_EQ(rSkin.m_uiNumVertices, avBuilt[k].size());
        // The edited vertex moved off its built place by the move's length; the others stayed.
        EXPECT_NEAR((rSkin.m_pVertices[3].m_vPosition - avBuilt[k][3].m_vPosition).Length(), afMoves[k],
                    1e-3f);
        EXPECT_LT((rSkin.m_pVertices[0].m_vPosition - avBuilt[k][0].m_vPosition).Length(), 1e-5f);
    }

    // Edits made for another vertex count: the fin is built as it is, and the user is told.
    SVertexEdits* pFull = pFin->GetMeshEdits(0, 0, false);
    pFull->m_aMoves.push_back(EyeVec3(0.0f, 0.0f, 1.0f));
    pFull->m_aSelection.emplace_back();
    pFin->ComputeGeometry();
    tree.pFins->m_cMessages.Collect();
    EXPECT_TRUE(BranchTest::HasMessage(tree.pFins, pFin, 102));
    EXPECT_FALSE(pFull->m_bEdited);
    const CSkin& rReset = pFin->GetLevel(0)->m_cSkin;
    ASSERT_EQ(rReset.m_uiNumVertices, avBuilt[0].size());
    EXPECT_LT((rReset.m_pVertices[3].m_vPosition - avBuilt[0][3].m_vPosition).Length(), 1e-5f);
}
