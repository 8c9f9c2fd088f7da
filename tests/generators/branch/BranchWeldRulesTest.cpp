// Welds onto spine-generator parents, the choice between the parent's own surface search and its
// ray-cast scene, and the small rules of the surface weld: the lean and lift by start angle, the inner
// ring's texture scale, ring misses of drawn branches and wide paint grids.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/spine/SpineNode.h"
#include "model/geometry/GpuBatch.h"
#include "model/graph/FreehandData.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace BranchTest;

namespace
{
// The distance from a point to the closest point of a node's level-0 skin.
float DistanceToSkinOf(CNode* pNode, const EyeVec3& vPoint)
{
    EyeVec3 vClosest;
    float fDistance = -1.0f;
    uint32_t uiTriangle = 0;
    pNode->FindClosestSkinPoint(vPoint, vClosest, fDistance, uiTriangle);
    return fDistance;
}

// Every vertex of the three weld rings lies on the node's skin.
void ExpectRingsOnSkinOf(CNode* pSurface, const SBranchWeldData& rWeld)
{
    for (const std::vector<SSkinVertex>* pRing : {&rWeld.m_vOuter, &rWeld.m_vMiddle, &rWeld.m_vInner})
        for (size_t k = 0; k < pRing->size(); ++k)
        {
            const float fDistance = DistanceToSkinOf(pSurface, (*pRing)[k].m_vPosition);
            EXPECT_GE(fDistance, 0.0f) << k;
            EXPECT_LT(fDistance, 1e-3f) << k;
        }
}

// The weld rings of a branch as computed once more from its start before the weld, with or without
// the parent's ray-cast scene.
struct SWeldRings
{
    std::vector<SSkinVertex> vOuter, vMiddle, vInner;
    EyeVec3 vCentre, vStart;
    bool bWelded = false;
};
SWeldRings RecomputeWeld(CBranchNode* pLimb, bool bScene)
{
    pLimb->m_vecStart = pLimb->m_pWeld->m_vSavedStart;
    pLimb->m_uFlagsA |= 1u;
    pLimb->ComputeWeld(bScene);
    SWeldRings s;
    s.bWelded = (pLimb->m_uFlagsA & 1u) != 0 && pLimb->m_pWeld != nullptr && pLimb->m_pWeld->m_bValid;
    if (pLimb->m_pWeld != nullptr)
    {
        s.vOuter = pLimb->m_pWeld->m_vOuter;
        s.vMiddle = pLimb->m_pWeld->m_vMiddle;
        s.vInner = pLimb->m_pWeld->m_vInner;
        s.vCentre = pLimb->m_pWeld->m_vCentre;
    }
    s.vStart = pLimb->m_vecStart;
    return s;
}

void ExpectSameRings(const std::vector<SSkinVertex>& a, const std::vector<SSkinVertex>& b, float fTolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
    {
        EXPECT_LT((a[k].m_vPosition - b[k].m_vPosition).Length(), fTolerance) << k;
        EXPECT_NEAR(a[k].m_vTexCoords.x, b[k].m_vTexCoords.x, 1e-3f) << k;
        EXPECT_NEAR(a[k].m_vTexCoords.y, b[k].m_vTexCoords.y, 1e-3f) << k;
    }
}

// A spine-generator stem 20 long (no forks unless asked) with nLimbs welded branches on it.
struct SStemWithLimbs
{
    explicit SStemWithLimbs(int nLimbs, float fFork = 0.0f)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Generation:Frequency", 0.0f);
        pStem = tree.AddGeneratorOf<CSpineNode>(tree.model.FindTreeGenerator(), "Stem");
        SBranchModel::SetCurve(pStem, "Generation:Frequency", 1.0f);
        SBranchModel::Curve(pStem, "Spine:Length")->SetVariance(0.0f);
        SBranchModel::SetCurve(pStem, "Bifurcation:Chance", fFork);
        SBranchModel::FixSeedsFrom(pStem, 4321);
        pLimbs = tree.AddBranches(pStem, nLimbs, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.15f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Blend:Texture", 0.5f);
    }
    CSpineNode* Stem() const
    {
        const std::vector<CNode*>& vNodes = pStem->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CSpineNode*>(vNodes.front());
    }
    SBranchModel tree;
    CGenerator* pStem = nullptr;
    CGenerator* pLimbs = nullptr;
};
} // namespace

// A branch on a spine generator welds like one on a branch: its start moves onto the stem's skin and
// its three rings lie on that skin.
TEST(BranchWeldRules, BranchesOnASpineGeneratorWeldOntoItsSkin)
{
    SStemWithLimbs t(3);
    ASSERT_TRUE(t.tree.Compute());
    CSpineNode* pStem = t.Stem();
    ASSERT_NE(pStem, nullptr);
    ASSERT_FALSE(pStem->m_bBifurcated);
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
    ASSERT_EQ(vLimbs.size(), 3u);
    for (CBranchNode* pLimb : vLimbs)
    {
        SCOPED_TRACE(pLimb->m_fStartPercent);
        EXPECT_NE(pLimb->m_uFlagsA & 1u, 0u);
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        EXPECT_TRUE(pLimb->m_pWeld->m_bValid);
        ASSERT_GE(pLimb->m_pWeld->m_vOuter.size(), 3u);
        EXPECT_LT(DistanceToSkinOf(pStem, pLimb->m_pWeld->m_vCentre), 1e-3f);
        ExpectRingsOnSkinOf(pStem, *pLimb->m_pWeld);
        EXPECT_TRUE(pLimb->HasWeldRingsInSkin(pLimb->m_sLod0));
    }
}

// The parent's ray-cast scene is built only when it has more than 15 children to share it; with fewer,
// every query is the parent's own search. Both give the same weld.
TEST(BranchWeldRules, RayCastSceneOnlyForParentsOfManyChildren)
{
    const struct
    {
        const char* szName;
        bool bForceRays;
        int nLimbs;
        bool bSceneBuilt;
    } aCases[] = {{"SurfaceFewChildren", false, 3, false},
                  {"SurfaceManyChildren", false, 16, true},
                  {"RaysFewChildren", true, 3, false},
                  {"RaysManyChildren", true, 16, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SWeldedLimbsTree t(0.5f);
        SBranchModel::SetCurve(t.pLimbs, "Generation:Frequency", static_cast<float>(c.nLimbs));
        SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:Absolute", 0.15f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetBool(t.pLimbs, "Skin:Welding:Force ray casts", c.bForceRays);
        // Across the trunk's axis, so that rays along the limbs meet it.
        SBranchModel::SetCurve(t.pLimbs, "Spine:Orientation:Start angle", 0.5f);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetChildren().size(), static_cast<size_t>(c.nLimbs));
        EXPECT_EQ(pTrunk->m_cRayCast.IsBuilt(), c.bSceneBuilt);
        const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
        ASSERT_GE(vLimbs.size(), 3u);
        // The same welds through the scene and through the trunk's own search.
        for (size_t i = 0; i < 3; ++i)
        {
            CBranchNode* pLimb = vLimbs[i];
            const SWeldRings sOwn = RecomputeWeld(pLimb, false);
            const SWeldRings sScene = RecomputeWeld(pLimb, true);
            ASSERT_TRUE(sOwn.bWelded);
            ASSERT_TRUE(sScene.bWelded);
            EXPECT_LT((sOwn.vCentre - sScene.vCentre).Length(), 1e-4f);
            EXPECT_LT((sOwn.vStart - sScene.vStart).Length(), 1e-4f);
            ExpectSameRings(sOwn.vOuter, sScene.vOuter, 1e-4f);
            ExpectSameRings(sOwn.vMiddle, sScene.vMiddle, 1e-4f);
            ExpectSameRings(sOwn.vInner, sScene.vInner, 1e-4f);
        }
    }
}

// The lean and the lift of the start: at 90 degrees the lean is 0 and the start rises along the
// branch's outward axis only; below 90 it also shifts along the third axis, above 90 against it.
TEST(BranchWeldRules, StartAngleSetsTheLeanAndTheLift)
{
    const struct
    {
        float fStartAngle;
        float fDegrees;
    } aCases[] = {{0.5f, 90.0f}, {1.0f / 3.0f, 60.0f}, {2.0f / 3.0f, 120.0f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fDegrees);
        SWeldedLimbsTree t(0.5f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:Absolute", 0.15f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetCurve(t.pLimbs, "Spine:Orientation:Start angle", c.fStartAngle);
        SBranchModel::Curve(t.pLimbs, "Spine:Orientation:Start angle")->SetVariance(0.0f);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Welding:Offset", 0.5f);
        ASSERT_TRUE(t.tree.Compute());
        const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            const float a = std::clamp(pLimb->ComputeStartAngle(), 0.0f, 180.0f);
            ASSERT_NEAR(a, c.fDegrees, 1e-2f);
            const SBranchWeldData& rWeld = *pLimb->m_pWeld;
            const float fLean = (std::fabs(a - 90.0f) / 90.0f) * (std::fabs(a - 90.0f) / 90.0f);
            EXPECT_NEAR(rWeld.m_fLean, fLean, 1e-5f);
            const float R0 = pLimb->m_fStartRadius * pLimb->EvaluateProfileAt(0.0f);
            const EyeVec3 F1 = pLimb->m_matStartFrame.GetRow(1).Normalized();
            const EyeVec3 F2 = pLimb->m_matStartFrame.GetRow(2).Normalized();
            const EyeVec3 vLift = pLimb->m_vecStart - rWeld.m_vCentre;
            const float fAlongF2 = a < 90.0f ? 2.0f * 0.5f * R0 * (1.0f - a / 90.0f)
                                             : -2.0f * 0.5f * R0 * (a - 90.0f) / 90.0f;
            EXPECT_NEAR(vLift.Dot(F1), 0.5f * R0, 1e-4f);
            EXPECT_NEAR(vLift.Dot(F2), fAlongF2, 1e-4f);
            EXPECT_NEAR(vLift.Dot(pLimb->m_matStartFrame.GetRow(0).Normalized()), 0.0f, 1e-4f);
        }
    }
}

// The inner ring keeps its hits' texture coordinates at a texture scale of 1; other scales move them
// about the centre's by the scale.
TEST(BranchWeldRules, InnerRingTextureScale)
{
    SWeldedLimbsTree t(0.5f);
    SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:Absolute", 0.15f);
    SBranchModel::SetCurve(t.pLimbs, "Skin:Radius:+ % of parent", 0.0f);
    std::vector<EyeVec2> vScale1;
    for (float fScale : {1.0f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(fScale);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Welding:Blend:Texture scale", fScale);
        ASSERT_TRUE(t.tree.Compute());
        CBranchNode* pTrunk = t.tree.Trunk();
        const std::vector<CBranchNode*> vLimbs = t.WeldedLimbs();
        ASSERT_FALSE(vLimbs.empty());
        CBranchNode* pLimb = vLimbs.front();
        // The trunk's texture coordinates where a ray along the limb's outward axis meets it.
        const EyeVec3 F1 = pLimb->m_matStartFrame.GetRow(1).Normalized();
        auto TrunkUv = [&](const EyeVec3& vPoint)
        {
            SSkinVertex sVertex;
            SSkinVertexExtra sExtra;
            EXPECT_TRUE(
                pTrunk->IntersectRay(vPoint + F1 * 0.05f, F1 * -1.0f, sVertex, sExtra, FLT_MAX, -1, 0.0f));
            return sVertex.m_vTexCoords;
        };
        ASSERT_NE(pLimb->m_pWeld, nullptr);
        SWeldRings s;
        s.vInner = pLimb->m_pWeld->m_vInner;
        s.vCentre = pLimb->m_pWeld->m_vCentre;
        ASSERT_FALSE(s.vInner.empty());
        const EyeVec2 vCentre = TrunkUv(s.vCentre);
        // The U period of the trunk's rings, for hits the seam repair moved by a period.
        const EyeVec2 vRange = pLimb->m_pWeld->m_vOuterExtras.front().m_vSpineRange;
        const float D = vRange.y - vRange.x;
        for (size_t k = 0; k < s.vInner.size(); ++k)
        {
            const EyeVec2 vHit = TrunkUv(s.vInner[k].m_vPosition);
            if (fScale == 1.0f)
            {
                float du = s.vInner[k].m_vTexCoords.x - vHit.x;
                if (D > 0.0f)
                    du -= D * std::round(du / D);
                EXPECT_NEAR(du, 0.0f, 1e-3f) << k;
                EXPECT_NEAR(s.vInner[k].m_vTexCoords.y, vHit.y, 1e-3f) << k;
                vScale1.push_back(s.vInner[k].m_vTexCoords);
            }
            else
            {
                ASSERT_EQ(vScale1.size(), s.vInner.size());
                const EyeVec2 vExpected = vCentre + (vScale1[k] - vCentre) * fScale;
                float du = s.vInner[k].m_vTexCoords.x - vExpected.x;
                if (D > 0.0f)
                    du -= D * std::round(du / D);
                EXPECT_NEAR(du, 0.0f, 1e-3f) << k;
                EXPECT_NEAR(s.vInner[k].m_vTexCoords.y, vExpected.y, 1e-3f) << k;
            }
        }
    }
}

// A drawn branch whose outer ring ray misses the parent loses its weld: message 28 low on the parent,
// 29 high on it, 30 in between; it keeps its drawn spine and skin.
TEST(BranchWeldRules, DrawnBranchRingMissNamesWhereItSits)
{
    const struct
    {
        float fPlace;
        float fUpper;
        float fLower;
        int32_t nMessage;
    } aCases[] = {{0.05f, 0.0f, 200.0f, 28}, {0.95f, 200.0f, 0.0f, 29}, {0.5f, 200.0f, 0.0f, 30}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nMessage);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Generation:First", c.fPlace);
        SBranchModel::SetCurve(pLimbs, "Generation:Last", c.fPlace);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Spread:Upper scale", c.fUpper);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Spread:Lower scale", c.fLower);
        ASSERT_TRUE(tree.Compute());
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_EQ(vLimbs.size(), 1u);
        CBranchNode* pLimb = vLimbs.front();
        ASSERT_NEAR(pLimb->m_fStartPercent, c.fPlace, 1e-3f);
        pLimb->m_pHandDrawn = new SHandDrawnData();
        pLimb->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
        pLimb->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 4.0f / 3.0f, 0.0f),
                                                            EyeVec3(0.0f, 8.0f / 3.0f, 0.0f), EyeVec3(0.0f, 4.0f, 0.0f)};
        pLimb->Invalidate();
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(pLimb->m_uFlagsA & 1u, 0u);
        EXPECT_EQ(pLimb->m_pWeld, nullptr);
        for (int32_t nMessage : {28, 29, 30})
            EXPECT_EQ(HasMessage(pLimbs, pLimb, nMessage), nMessage == c.nMessage) << nMessage;
        ASSERT_NE(pLimb->m_pControlPoints, nullptr);
        EXPECT_EQ(pLimb->m_pControlPoints->m_nFitIndex, 0);
        EXPECT_FALSE(pLimb->m_vSpine.empty());
        EXPECT_GT(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    }
}

// A paint grid wider than tall is read column by column, each column holding the grid's rows: the
// corners, the middle of an edge and a bilinear point come from their own cells, and a grid shorter
// than its sizes is not read at all.
TEST(BranchWeldRules, WidePaintGridSamplesItsOwnCells)
{
    SPaintLayer sMap;
    sMap.m_nWidth = 5;
    sMap.m_nHeight = 2;
    // Cell (column c, row r) holds 10 c + r.
    for (int32_t x = 0; x < sMap.m_nWidth; ++x)
        for (int32_t y = 0; y < sMap.m_nHeight; ++y)
            sMap.m_vData.push_back(10.0f * static_cast<float>(x) + static_cast<float>(y));
    const struct
    {
        float u, v, fExpected;
    } aCases[] = {{0.0f, 0.0f, 0.0f},   {1.0f, 0.0f, 40.0f},  {0.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 41.0f},
                  {0.5f, 0.0f, 20.0f},  {0.5f, 1.0f, 21.0f},  {0.125f, 0.5f, 5.5f}, {0.875f, 0.25f, 35.25f},
                  {0.999f, 0.999f, 41.0f}};
    for (const auto& c : aCases)
        EXPECT_NEAR(SamplePaintedMap(sMap, c.u, c.v), c.fExpected, 1e-3f) << c.u << " " << c.v;
    // A grid whose data falls short of its sizes reads as unpainted.
    SPaintLayer sShort = sMap;
    sShort.m_vData.resize(static_cast<size_t>(sMap.m_nWidth) * 2 - 1);
    sShort.m_nHeight = 5;
    sShort.m_nWidth = 2;
    EXPECT_FLOAT_EQ(SamplePaintedMap(sShort, 1.0f, 1.0f), 0.0f);
    sShort.m_nHeight = 2;
    sShort.m_nWidth = 5;
    EXPECT_FLOAT_EQ(SamplePaintedMap(sShort, 1.0f, 1.0f), 0.0f);
}

// A branch welded onto a spine-generator stem gets the blend skin a branch parent gives it: its weld
// rings go around the weld centre (each vertex off the centre by about the ring's half-width, not
// strung along the stem), so the gap between the outer and inner rings is open and the blend edge
// sets the row count F; the blend skin has X (F + 1) - 1 vertices, or none at a blend amount of 0.
TEST(BranchWeldRules, BranchesOnASpineGeneratorGetTheirBlendSkin)
{
    for (float fBlend : {0.0f, 0.5f, 2.0f, 5.0f})
    {
        SCOPED_TRACE(fBlend);
        SStemWithLimbs t(3);
        SBranchModel::SetCurve(t.pLimbs, "Skin:Welding:Blend:Texture", fBlend);
        ASSERT_TRUE(t.tree.Compute());
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
        ASSERT_EQ(vLimbs.size(), 3u);
        for (CBranchNode* pLimb : vLimbs)
        {
            SCOPED_TRACE(pLimb->m_fStartPercent);
            ASSERT_TRUE(pLimb->WeldsIntoParent());
            const SBranchWeldData& rWeld = *pLimb->m_pWeld;
            const SBranchLodData& rLevel = pLimb->m_sLod0;
            const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
            const int32_t W = rWeld.m_nSkinStartIndex;
            const int32_t X = static_cast<int32_t>(rWeld.m_vOuter.size());
            ASSERT_GE(W, 1);
            ASSERT_GE(X, 3);
            ASSERT_GE(vSpine.size(), static_cast<size_t>(W) + 2);
            const float r0 = pLimb->m_fStartRadius;
            const float fHalfWidth = std::min(pLimb->m_fParentRadius, r0);
            float c = FLT_MAX;
            for (int32_t k = 0; k < X; ++k)
            {
                const SSkinVertex& rOuter = rWeld.m_vOuter[static_cast<size_t>(k)];
                EXPECT_GT((rOuter.m_vPosition - rWeld.m_vCentre).Length(), 0.25f * fHalfWidth)
                    << "vertex " << k;
                c = std::min(
                    c, (rOuter.m_vPosition - rWeld.m_vInner[static_cast<size_t>(k)].m_vPosition).Length());
            }
            const CSkin& rBlend = rLevel.m_cSkin1;
            if (fBlend == 0.0f)
            {
                EXPECT_EQ(rBlend.m_uiNumVertices, 0u);
                continue;
            }
            // The widest reach of the weld region, read after the build pulled ring 0 in by 1 % of r0:
            // the edge lies between the two reaches it can have had.
            float b = 0.0f;
            const SSkinVertex* pSkin = rLevel.m_cSkin0.m_pVertices;
            for (int32_t k = 0; k < X; ++k)
                b = std::max(b, (pSkin[vSpine[static_cast<size_t>(W)].m_nRingStart + k].m_vPosition -
                                 pSkin[vSpine[0].m_nRingStart + k].m_vPosition)
                                    .Length());
            ASSERT_GT(b, 0.02f * r0);
            auto Rows = [W](float fEdge)
            {
                for (int32_t i = 0; i < W; ++i)
                    if (fEdge <= static_cast<float>(i) / static_cast<float>(W))
                        return i + 1;
                return W + 1;
            };
            const int32_t F = Rows(c / (b + 0.01f * r0) * fBlend);
            ASSERT_EQ(Rows(c / (b - 0.01f * r0) * fBlend), F) << "the edge lies on a row boundary";
            ASSERT_GE(F, 2);
            EXPECT_EQ(rBlend.m_uiNumVertices, static_cast<uint32_t>(X * (F + 1) - 1));
            EXPECT_TRUE(IndicesInside(rBlend));
            EXPECT_GT(rBlend.m_uiNumIndices, static_cast<uint32_t>(6 * (F - 2) * (X - 1)));
            // Row 0 lies on the parent in its texture and fully opaque.
            for (int32_t k = 0; k < X; ++k)
            {
                EXPECT_FLOAT_EQ(rBlend.m_pVertices[k].m_fLodDataW, 1.0f);
                EXPECT_LT(
                    (rBlend.m_pVertices[k].m_vTexCoords - rWeld.m_vOuter[static_cast<size_t>(k)].m_vTexCoords)
                        .Length(),
                    1e-5f);
            }
        }
    }
}

// A limb welded on a spine-generator stem blends into the stem's bark: the stem answers its branch
// material for its collection, and the limb's weld blend skin shows it in the drawn batches and in the
// exported batch (with the limb's own skin in the limb's material beside it).
TEST(BranchWeldRules, ABlendSkinOnASpineStemShowsTheStemsBranchMaterial)
{
    SStemWithLimbs t(3);
    t.tree.model.GetAssets()->AddMaterial("Stem bark", 5);
    ASSERT_TRUE(t.tree.Compute());
    CSpineNode* pStem = t.Stem();
    ASSERT_NE(pStem, nullptr);
    // The stem's resolved material (its own list is left at none in this model).
    pStem->m_nBranchMaterial = 5;
    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
    ASSERT_EQ(vLimbs.size(), 3u);
    for (CBranchNode* pLimb : vLimbs)
    {
        SCOPED_TRACE(pLimb->m_fStartPercent);
        ASSERT_TRUE(pLimb->WeldsIntoParent());
        CSkin& rBlend = pLimb->m_sLod0.m_cSkin1;
        ASSERT_GT(rBlend.m_uiNumVertices, 0u);
        ASSERT_NE(pLimb->m_nMaterialId, 5);
        EXPECT_EQ(pLimb->GetBlendMaterial(), 5);

        // Export: the limb's skin in its own material, and its blend skin as a batch of its own in the
        // stem's material.
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = 0;
        CExportContext cContext(&t.tree.model, sOptions);
        pLimb->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 2u);
        const SExportBatch& rSkinBatch = cContext.m_vBatches.front();
        EXPECT_EQ(rSkinBatch.m_pSkin, &pLimb->m_sLod0.m_cSkin0);
        EXPECT_EQ(rSkinBatch.m_nMaterial, pLimb->m_nMaterialId);
        const SExportBatch& rBlendBatch = cContext.m_vBatches.back();
        EXPECT_EQ(rBlendBatch.m_pSkin, &rBlend);
        EXPECT_EQ(rBlendBatch.m_bBlendCopy, 1);
        EXPECT_EQ(rBlendBatch.m_nMaterial, 5);

        // Drawing: the blend skin goes to the blend batch of the stem's material.
        t.pLimbs->ResizeGeometryBatches(1);
        for (TGeometryBatchRow& rRow : t.pLimbs->m_vGeometryBatches)
            rRow.resize(1);
        pLimb->m_bShown = true;
        pLimb->m_bGeometryUploaded = false;
        rBlend.m_pBatch = nullptr;
        pLimb->UploadGeometry(0, 0, 0, 1, true);
        const TGeometryBatchBucket& rBucket = t.pLimbs->m_vGeometryBatches.at(0).at(0);
        const auto it = rBucket.find(SGeometryBatchKey{1, 5u});
        ASSERT_NE(it, rBucket.end());
        EXPECT_FALSE(it->second->IsEmpty());
        EXPECT_EQ(rBlend.m_pBatch, it->second.get());
        for (const auto& rEntry : rBucket)
        {
            if (rEntry.first.m_nKind == 1)
            {
                EXPECT_EQ(rEntry.first.m_uiMaterial, 5u);
            }
        }
    }
}
