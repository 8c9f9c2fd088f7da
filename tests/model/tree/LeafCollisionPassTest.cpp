// The leaf-collision records on small fixtures: the face, sphere and pair tests, the culling rules of
// the pass within and across groups, against branch meshes and by cluster planes, cancelling, and the
// application of the marks to nodes and shared skins.

#include "tests/support/GeneratorTestKinds.h"

#include "model/geometry/SkinVertex.h"
#include "model/tree/LeafCollisionGroups.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace
{
using TQuadCorners = std::array<EyeVec3, 4>;

// Leaf A lies in the plane y = 0, leaf B in the plane x = 0; B's edges pass through A at (0, 0, +-0.5).
const TQuadCorners c_aFlatLeaf = {EyeVec3(-1, 0, -1), EyeVec3(1, 0, -1), EyeVec3(1, 0, 1), EyeVec3(-1, 0, 1)};
const TQuadCorners c_aCrossLeaf = {EyeVec3(0, -1, -0.5f), EyeVec3(0, 1, -0.5f), EyeVec3(0, 1, 0.5f),
                                   EyeVec3(0, -1, 0.5f)};

TQuadCorners Shifted(const TQuadCorners& a, const EyeVec3& v)
{
    return {a[0] + v, a[1] + v, a[2] + v, a[3] + v};
}

// Owns the vertex and index arrays the records point into.
class CCollisionLeafStore
{
  public:
    // A record of one quad leaf drawn as two triangles (or as one quad), every vertex anchored at vAnchor.
    SLeafCollisionItem Add(const TQuadCorners& aCorners, const EyeVec3& vAnchor, float fWeight,
                           bool bQuads = false)
    {
        m_dMeshes.emplace_back();
        SMesh& r = m_dMeshes.back();
        for (const EyeVec3& v : aCorners)
        {
            SSkinVertex s;
            s.m_vPosition = v;
            s.m_vNormal = EyeVec3(0, 0, 1);
            s.m_vAnchor = vAnchor;
            r.vVertices.push_back(s);
        }
        r.vIndices = bQuads ? std::vector<uint32_t>{0, 1, 2, 3} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
        SLeafCollisionItem sItem;
        sItem.m_sBounds.SetEmpty();
        for (const EyeVec3& v : aCorners)
            sItem.m_sBounds.Include(v);
        sItem.m_fWeight = fWeight;
        sItem.m_nIndexCount = static_cast<int32_t>(r.vIndices.size());
        sItem.m_pVertices = r.vVertices.data();
        sItem.m_pIndices = r.vIndices.data();
        sItem.m_bQuads = bQuads ? 1 : 0;
        return sItem;
    }
    // A run of branch mesh: the triangles of the quad.
    SCollisionObstacle AddObstacle(const TQuadCorners& aCorners, CNode* pOwner)
    {
        SLeafCollisionItem s = Add(aCorners, EyeVec3(), 0.0f);
        SCollisionObstacle o;
        o.m_uiFirstIndex = 0;
        o.m_uiEndIndex = 6;
        o.m_sBounds = s.m_sBounds;
        o.m_pVertices = s.m_pVertices;
        o.m_pIndices = s.m_pIndices;
        o.m_pOwner = pOwner;
        return o;
    }

  private:
    struct SMesh
    {
        std::vector<SSkinVertex> vVertices;
        std::vector<uint32_t> vIndices;
    };
    std::deque<SMesh> m_dMeshes;
};

// Stand-ins for the nodes the records name: distinct addresses only compared by the pass.
struct SCollisionNodes
{
    CTestStickNode aNodes[4];
    CNode* operator[](size_t i) { return &aNodes[i]; }
};

std::vector<SLeafCollisionItem>& GroupItems(SLeafCollisionContext& rContext, float fKey)
{
    return rContext.m_mapGroups[EyeVec3(fKey, 0, 0)].m_vItems;
}

// The culled flags of a group's items, in the order the pass left them (sorted by weight).
std::vector<int> CulledFlags(SLeafCollisionContext& rContext, float fKey)
{
    std::vector<int> v;
    for (const SLeafCollisionItem& r : GroupItems(rContext, fKey))
        v.push_back(r.IsCulled() ? 1 : 0);
    return v;
}

void RunCulling(SLeafCollisionContext& rContext, int32_t nQuality, float fClusterScale = 0.0f)
{
    SLeafCollisionSettings s;
    s.m_nQuality = nQuality;
    s.m_fClusterPlaneScale = fClusterScale;
    CLeafCollisionCancel cNever;
    CullCollidingLeaves(rContext, s, cNever);
}
} // namespace

TEST(LeafCollisionTests, FaceTestCountsHitsBeyondTheAnchorTolerance)
{
    CCollisionLeafStore cStore;
    struct SCase
    {
        TQuadCorners aOther;
        EyeVec3 vAnchor;
        float fTolerance;
        bool bQuads;
        bool bHit;
    };
    // The crossing hits lie 0.5 from the origin; anchored at (0, 0, 0.45) one is 0.05 away, one 0.95.
    const SCase aCases[] = {
        {c_aCrossLeaf, EyeVec3(), 0.0f, false, true},
        {c_aCrossLeaf, EyeVec3(), 0.49f, false, true},
        {c_aCrossLeaf, EyeVec3(), 0.5f, false, false}, // exactly at the tolerance: no hit
        {c_aCrossLeaf, EyeVec3(0, 0, 0.45f), 0.5f, false, true},
        {c_aCrossLeaf, EyeVec3(0, 0, 0.45f), 0.96f, false, false},
        {c_aCrossLeaf, EyeVec3(), 0.0f, true, true},
        {Shifted(c_aCrossLeaf, EyeVec3(3, 0, 0)), EyeVec3(), 0.0f, false, false},
        {Shifted(c_aFlatLeaf, EyeVec3(0, 0.5f, 0)), EyeVec3(), 0.0f, false, false},
    };
    for (const SCase& c : aCases)
    {
        const SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, c.vAnchor, 1.0f, c.bQuads);
        const SLeafCollisionItem b = cStore.Add(c.aOther, c.vAnchor, 1.0f, c.bQuads);
        EXPECT_EQ(LeafCollisionExactTest(c.fTolerance, SCollisionFaces::Of(a), SCollisionFaces::Of(b), false,
                                         false, false),
                  c.bHit)
            << c.fTolerance << " quads " << c.bQuads;
        // Either side first: the test runs both ways.
        EXPECT_EQ(LeafCollisionExactTest(c.fTolerance, SCollisionFaces::Of(b), SCollisionFaces::Of(a), false,
                                         false, false),
                  c.bHit);
    }
    // A frond side measures from the origin, not from its anchor.
    const SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(0, 0, 0.45f), 1.0f);
    const SLeafCollisionItem b = cStore.Add(c_aCrossLeaf, EyeVec3(0, 0, 0.45f), 1.0f);
    EXPECT_TRUE(
        LeafCollisionExactTest(0.9f, SCollisionFaces::Of(a), SCollisionFaces::Of(b), false, false, false));
    EXPECT_FALSE(
        LeafCollisionExactTest(0.9f, SCollisionFaces::Of(a), SCollisionFaces::Of(b), false, true, true));
}

TEST(LeafCollisionTests, SphereAndPairTestsByMode)
{
    CCollisionLeafStore cStore;
    // Two unit-radius leaves (corners sqrt(2) from their centres) with centres d apart.
    struct SCase
    {
        float fDistance;
        float fFactor;
        bool bHit;
    };
    const SCase aCases[] = {{2.0f, 1.0f, true}, {2.9f, 1.0f, false}, {2.0f, 0.5f, false}, {1.0f, 0.5f, true}};
    for (const SCase& c : aCases)
    {
        const SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
        const SLeafCollisionItem b =
            cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(0, c.fDistance, 0)), EyeVec3(), 1.0f);
        // The spheres reach sqrt(2) from each centre, wherever the leaves stand.
        EXPECT_EQ(LeafCollisionSphereTest(c.fFactor, SCollisionFaces::Of(a), SCollisionFaces::Of(b)),
                  c.fDistance < 2.0f * std::sqrt(2.0f) * c.fFactor)
            << c.fDistance;
        EXPECT_EQ(LeafCollisionSphereTest(c.fFactor, SCollisionFaces::Of(a), SCollisionFaces::Of(b)), c.bHit);
        const SLeafCollisionItem aFar =
            cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(100, 100, 100)), EyeVec3(), 1.0f);
        const SLeafCollisionItem bFar =
            cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(100, 100 + c.fDistance, 100)), EyeVec3(), 1.0f);
        EXPECT_EQ(LeafCollisionSphereTest(c.fFactor, SCollisionFaces::Of(aFar), SCollisionFaces::Of(bFar)),
                  c.bHit);
    }
    // A mesh without indices never collides.
    SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    SLeafCollisionItem b = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    b.m_nIndexCount = 0;
    EXPECT_FALSE(LeafCollisionSphereTest(10.0f, SCollisionFaces::Of(a), SCollisionFaces::Of(b)));

    // Pair modes: crossing leaves hit by faces; spheres 3 apart miss with factor 1; mixed never tests.
    SLeafCollisionItem c = cStore.Add(c_aCrossLeaf, EyeVec3(), 1.0f);
    a.m_fSphereFactor = 1.0f;
    EXPECT_TRUE(LeafCollisionPairTest(a, c, false));
    c.m_bSpherical = 1;
    EXPECT_FALSE(LeafCollisionPairTest(a, c, false));
    EXPECT_FALSE(LeafCollisionPairTest(c, a, false));
    a.m_bSpherical = 1;
    EXPECT_TRUE(LeafCollisionPairTest(a, c, false));
    SLeafCollisionItem d = cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(0, 3, 0)), EyeVec3(), 1.0f);
    EXPECT_FALSE(LeafCollisionPairTest(a, d, true));
    a.m_fSphereFactor = 1.1f;
    // The global switch makes every record spherical; the first record's factor counts.
    EXPECT_TRUE(LeafCollisionPairTest(a, d, true));
    EXPECT_FALSE(LeafCollisionPairTest(d, a, true));
}

TEST(LeafCollisionTests, WithinGroupRules)
{
    CCollisionLeafStore cStore;
    SCollisionNodes cNodes;
    struct SCase
    {
        const char* szName;
        float fWeightA, fWeightB;
        float fAnchorA, fAnchorB;
        CNode *pOwnerA, *pOwnerB;
        CNode *pNodeA, *pNodeB;
        uint8_t bIgnoreSiblings, bProtectedA, bProtectedB, bIgnoreParentA;
        // Culled flags of A and B.
        int nCulledA, nCulledB;
    };
    CNode* p0 = cNodes[0];
    CNode* p1 = cNodes[1];
    CNode* p2 = cNodes[2];
    const SCase aCases[] = {
        {"lower weight culled", 0.8f, 0.3f, 0, 0, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 0, 1},
        {"lower weight culled, other order", 0.3f, 0.8f, 0, 0, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 1, 0},
        {"equal weight: higher anchor culled", 0.5f, 0.5f, 2, 1, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 1, 0},
        {"equal weight: higher anchor culled, B", 0.5f, 0.5f, 1, 2, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 0,
         1},
        {"weights 0 never tested", 0, 0, 0, 0, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {"one weight 0 is tested", 0.0f, 0.4f, 0, 0, p0, p1, nullptr, nullptr, 0, 0, 0, 0, 1, 0},
        {"ignore siblings, same owner", 0.8f, 0.3f, 0, 0, p0, p0, nullptr, nullptr, 1, 0, 0, 0, 0, 0},
        {"ignore siblings, other owner", 0.8f, 0.3f, 0, 0, p0, p1, nullptr, nullptr, 1, 0, 0, 0, 0, 1},
        {"siblings without the rule", 0.8f, 0.3f, 0, 0, p0, p0, nullptr, nullptr, 0, 0, 0, 0, 0, 1},
        {"ignore parent: B is A's owner", 0.8f, 0.3f, 0, 0, p0, p1, nullptr, p0, 0, 0, 0, 1, 0, 0},
        {"parent without the rule", 0.8f, 0.3f, 0, 0, p0, p1, nullptr, p0, 0, 0, 0, 0, 0, 1},
        {"ignore parent, B not the owner", 0.8f, 0.3f, 0, 0, p0, p1, nullptr, p2, 0, 0, 0, 1, 0, 1},
        {"protected A outlives a heavier B", 0.1f, 0.9f, 0, 0, p0, p1, nullptr, nullptr, 0, 1, 0, 0, 0, 1},
        {"protected B outlives a heavier A", 0.9f, 0.1f, 0, 0, p0, p1, nullptr, nullptr, 0, 0, 1, 0, 1, 0},
        {"two protected never meet", 0.9f, 0.1f, 0, 0, p0, p1, nullptr, nullptr, 0, 1, 1, 0, 0, 0},
    };
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(0, 0, c.fAnchorA), c.fWeightA);
        SLeafCollisionItem b = cStore.Add(c_aCrossLeaf, EyeVec3(0, 0, c.fAnchorB), c.fWeightB);
        a.m_pOwner = c.pOwnerA;
        b.m_pOwner = c.pOwnerB;
        a.m_pNode = c.pNodeA;
        b.m_pNode = c.pNodeB;
        // The style is the generator's: both leaves ignore their siblings or neither does.
        a.m_bIgnoreSiblings = c.bIgnoreSiblings;
        b.m_bIgnoreSiblings = c.bIgnoreSiblings;
        a.m_bKnockOutOthersOnly = c.bProtectedA;
        b.m_bKnockOutOthersOnly = c.bProtectedB;
        a.m_bIgnoreParent = c.bIgnoreParentA;
        GroupItems(sContext, 0).push_back(a);
        GroupItems(sContext, 0).push_back(b);
        RunCulling(sContext, 1);
        int nA = -1, nB = -1;
        for (const SLeafCollisionItem& r : GroupItems(sContext, 0))
        {
            (r.m_pVertices == a.m_pVertices ? nA : nB) = r.IsCulled() ? 1 : 0;
            EXPECT_EQ(r.m_bCulledAcrossGroups, 0) << c.szName;
        }
        EXPECT_EQ(nA, c.nCulledA) << c.szName;
        EXPECT_EQ(nB, c.nCulledB) << c.szName;
    }
}

TEST(LeafCollisionTests, GroupOrderAndBoxes)
{
    CCollisionLeafStore cStore;
    SLeafCollisionContext sContext;
    // Sorted by weight, then by anchor height; the group box leaves out invalid boxes.
    std::vector<SLeafCollisionItem>& v = GroupItems(sContext, 0);
    v.push_back(cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(10, 0, 0)), EyeVec3(0, 0, 1), 0.2f));
    v.push_back(cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(20, 0, 0)), EyeVec3(0, 0, 3), 0.2f));
    v.push_back(cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(30, 0, 0)), EyeVec3(0, 0, 2), 0.7f));
    SLeafCollisionItem sEmpty = cStore.Add(c_aFlatLeaf, EyeVec3(), 0.1f);
    sEmpty.m_sBounds.SetEmpty();
    v.push_back(sEmpty);
    RunCulling(sContext, 1);
    std::vector<float> vOrder;
    for (const SLeafCollisionItem& r : v)
        vOrder.push_back(r.m_sBounds.IsValid() ? r.m_sBounds.GetCenter().x : -1.0f);
    EXPECT_EQ(vOrder, (std::vector<float>{30.0f, 20.0f, 10.0f, -1.0f}));
    const EyeBounds& rBox = sContext.m_mapGroups.begin()->second.m_sBounds;
    EXPECT_EQ(rBox.vMin, EyeVec3(9, 0, -1));
    EXPECT_EQ(rBox.vMax, EyeVec3(31, 0, 1));
    EXPECT_EQ(CulledFlags(sContext, 0), (std::vector<int>{0, 0, 0, 0}));
}

TEST(LeafCollisionTests, AcrossGroupsByQuality)
{
    CCollisionLeafStore cStore;
    struct SCase
    {
        int32_t nQuality;
        uint8_t bProtectedA;
        // Culled flags of the heavier leaf A (group 0) and the lighter B (group 1).
        int nCulledA, nCulledB;
    };
    const SCase aCases[] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 0, 1, 1},
                            {3, 0, 0, 1}, {1, 1, 0, 1}, {3, 1, 0, 1}};
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(), 0.9f);
        a.m_bKnockOutOthersOnly = c.bProtectedA;
        GroupItems(sContext, 0).push_back(a);
        GroupItems(sContext, 1).push_back(cStore.Add(c_aCrossLeaf, EyeVec3(), 0.2f));
        RunCulling(sContext, c.nQuality);
        EXPECT_EQ(CulledFlags(sContext, 0), std::vector<int>{c.nCulledA}) << c.nQuality;
        EXPECT_EQ(CulledFlags(sContext, 1), std::vector<int>{c.nCulledB}) << c.nQuality;
        for (float fKey : {0.0f, 1.0f})
            EXPECT_EQ(GroupItems(sContext, fKey)[0].m_bCulledByOverlap, 0);
    }
    // Groups whose boxes do not meet are not compared.
    SLeafCollisionContext sApart;
    GroupItems(sApart, 0).push_back(cStore.Add(c_aFlatLeaf, EyeVec3(), 0.9f));
    GroupItems(sApart, 1).push_back(cStore.Add(Shifted(c_aCrossLeaf, EyeVec3(5, 0, 0)), EyeVec3(), 0.2f));
    RunCulling(sApart, 3);
    EXPECT_EQ(CulledFlags(sApart, 0), std::vector<int>{0});
    EXPECT_EQ(CulledFlags(sApart, 1), std::vector<int>{0});
}

TEST(LeafCollisionTests, BranchObstaclesFromMediumQuality)
{
    CCollisionLeafStore cStore;
    SCollisionNodes cNodes;
    // The leaf crosses a run of branch mesh; its anchor lies far from the crossing.
    struct SCase
    {
        int32_t nQuality;
        CNode* pObstacleOwner;
        uint8_t bIgnoreParent, bFrond, bProtected, bSpherical;
        int nCulled;
    };
    const SCase aCases[] = {
        {1, cNodes[1], 0, 0, 0, 0, 0}, {2, cNodes[1], 0, 0, 0, 0, 1}, {3, cNodes[1], 0, 0, 0, 0, 1},
        {2, cNodes[0], 1, 0, 0, 0, 0}, {2, cNodes[0], 0, 0, 0, 0, 1}, {2, cNodes[1], 1, 0, 0, 0, 1},
        {2, cNodes[1], 0, 1, 0, 0, 0}, {2, cNodes[1], 0, 0, 1, 0, 0}, {2, cNodes[1], 0, 0, 0, 1, 0},
    };
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        SLeafCollisionItem a = cStore.Add(c_aFlatLeaf, EyeVec3(0, 0, -5), 0.5f);
        a.m_pOwner = cNodes[0];
        a.m_bIgnoreParent = c.bIgnoreParent;
        a.m_bFrond = c.bFrond;
        a.m_bKnockOutOthersOnly = c.bProtected;
        a.m_bSpherical = c.bSpherical;
        GroupItems(sContext, 0).push_back(a);
        sContext.m_vObstacles.push_back(cStore.AddObstacle(c_aCrossLeaf, c.pObstacleOwner));
        // A second run far away never reaches the group's list.
        sContext.m_vObstacles.push_back(
            cStore.AddObstacle(Shifted(c_aCrossLeaf, EyeVec3(9, 9, 9)), cNodes[1]));
        RunCulling(sContext, c.nQuality);
        EXPECT_EQ(CulledFlags(sContext, 0), std::vector<int>{c.nCulled})
            << c.nQuality << " ignore parent " << int(c.bIgnoreParent) << " frond " << int(c.bFrond);
        EXPECT_EQ(sContext.m_mapGroups.begin()->second.m_vObstacles.size(), c.nQuality > 1 ? 1u : 0u);
    }
}

TEST(LeafCollisionTests, ClusterPlanesThinCloseFootprints)
{
    CCollisionLeafStore cStore;
    // Two leaves side by side in one plane, 1.5 apart in x; their footprints (half-diagonal 1 in x and y)
    // meet when 1.5 < 1 x scale + 1.
    struct SCase
    {
        float fScale;
        float fWeightB;
        float fHeightB;
        int nCulledA, nCulledB;
    };
    const SCase aCases[] = {
        {0.0f, 0.2f, 0.0f, 0, 0},                            // off
        {0.4f, 0.2f, 0.0f, 0, 0},                            // 1.5 > 1.4
        {0.6f, 0.2f, 0.0f, 0, 1},                            // 1.5 < 1.6: the lighter one goes
        {0.6f, 0.9f, 0.0f, 1, 0},                            // A is the lighter one
        {0.6f, 0.5f, -0.5f, 0, 1},                           // equal weights: the lower centre goes
        {0.6f, 0.5f, 0.5f, 1, 0},  {0.6f, 0.5f, 0.0f, 1, 0}, // equally high: A
    };
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        GroupItems(sContext, 0).push_back(cStore.Add(c_aFlatLeaf, EyeVec3(), 0.5f));
        GroupItems(sContext, 1)
            .push_back(
                cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(1.5f, 0.0f, c.fHeightB)), EyeVec3(), c.fWeightB));
        RunCulling(sContext, 0, c.fScale);
        EXPECT_EQ(CulledFlags(sContext, 0), std::vector<int>{c.nCulledA}) << c.fScale << " " << c.fWeightB;
        EXPECT_EQ(CulledFlags(sContext, 1), std::vector<int>{c.nCulledB}) << c.fScale << " " << c.fWeightB;
    }
    // Far enough apart nothing happens: 3 > 1.6.
    SLeafCollisionContext sApart;
    GroupItems(sApart, 0).push_back(cStore.Add(c_aFlatLeaf, EyeVec3(), 0.5f));
    GroupItems(sApart, 0).push_back(cStore.Add(Shifted(c_aFlatLeaf, EyeVec3(3, 0, 0)), EyeVec3(), 0.2f));
    RunCulling(sApart, 0, 0.6f);
    EXPECT_EQ(CulledFlags(sApart, 0), (std::vector<int>{0, 0}));
}

TEST(LeafCollisionTests, CancelledPassLeavesTheRest)
{
    CCollisionLeafStore cStore;
    SLeafCollisionContext sContext;
    GroupItems(sContext, 0).push_back(cStore.Add(c_aFlatLeaf, EyeVec3(), 0.9f));
    GroupItems(sContext, 0).push_back(cStore.Add(c_aCrossLeaf, EyeVec3(), 0.2f));
    int nAsked = 0;
    CLeafCollisionCancel cCancel(
        [&nAsked]
        {
            ++nAsked;
            return true;
        });
    SLeafCollisionSettings s;
    s.m_nQuality = 3;
    CullCollidingLeaves(sContext, s, cCancel);
    EXPECT_TRUE(cCancel.IsCancelled());
    EXPECT_EQ(CulledFlags(sContext, 0), (std::vector<int>{0, 0}));
    // Once seen the cancel is remembered: the flag is not asked again.
    const int nBefore = nAsked;
    EXPECT_TRUE(cCancel.Check());
    EXPECT_EQ(nAsked, nBefore);
    // The same records without a cancel do collide.
    RunCulling(sContext, 3);
    EXPECT_EQ(CulledFlags(sContext, 0), (std::vector<int>{0, 1}));
}

namespace
{
// Records what the pass asks of a culled node.
class CCullRecordingNode : public CTestStickNode
{
  public:
    void SetCulled(bool bCulled) override
    {
        m_bCulled = bCulled;
        ++m_nCullCalls;
    }
    void ClearSkinVertexData() override { ++m_nClears; }
    int m_nCullCalls = 0;
    int m_nClears = 0;
};
} // namespace

TEST(LeafCollisionTests, ApplyCullsNodesCollapsesSharedLeavesAndCounts)
{
    CCollisionLeafStore cStore;
    CCullRecordingNode cLeaf, cOwner, cKept, cFrondOwner;
    SLeafCollisionContext sContext;
    std::vector<SLeafCollisionItem>& v = GroupItems(sContext, 0);
    // A culled leaf node (two triangles) that takes its parent.
    SLeafCollisionItem sNode = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    sNode.m_pNode = &cLeaf;
    sNode.m_pOwner = &cOwner;
    sNode.m_bTakeParent = 1;
    sNode.m_bCulledByOverlap = 1;
    v.push_back(sNode);
    // A culled leaf inside a shared skin (one quad).
    SLeafCollisionItem sShared = cStore.Add(c_aCrossLeaf, EyeVec3(1, 2, 3), 1.0f, true);
    sShared.m_bCulledAcrossGroups = 1;
    v.push_back(sShared);
    // A culled frond record: counted apart, its owner cleared.
    SLeafCollisionItem sFrond = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    sFrond.m_bFrond = 1;
    sFrond.m_pOwner = &cFrondOwner;
    sFrond.m_bCulledByOverlap = 1;
    v.push_back(sFrond);
    // A surviving leaf.
    SLeafCollisionItem sKept = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    sKept.m_pNode = &cKept;
    v.push_back(sKept);

    int32_t nLeafFaces = 0, nFrondFaces = 0;
    CLeafCollisionCancel cNever;
    ApplyLeafCollision(sContext, nLeafFaces, nFrondFaces, cNever);
    EXPECT_EQ(nLeafFaces, 3); // two triangles and one quad
    EXPECT_EQ(nFrondFaces, 2);
    EXPECT_TRUE(cLeaf.IsCulled());
    EXPECT_EQ(cLeaf.m_nCullCalls, 1);
    EXPECT_EQ(cLeaf.m_nClears, 1);
    EXPECT_EQ(cOwner.m_nClears, 1);
    EXPECT_EQ(cFrondOwner.m_nClears, 1);
    EXPECT_EQ(cKept.m_nCullCalls + cKept.m_nClears, 0);
    for (int i = 0; i < 4; ++i)
    {
        const SSkinVertex& r = sShared.m_pVertices[i];
        EXPECT_EQ(r.m_vPosition, EyeVec3());
        EXPECT_EQ(r.m_vNormal, EyeVec3());
        EXPECT_EQ(r.m_fWindExtraZ, 0.0f);
        EXPECT_EQ(r.m_vWindExtraXY.x + r.m_vWindExtraXY.y, 0.0f);
        // The anchor's position stays; only its fourth component goes.
        EXPECT_EQ(r.m_vAnchor, EyeVec3(1, 2, 3));
    }
    // The surviving leaf keeps its vertices.
    EXPECT_EQ(sKept.m_pVertices[0].m_vPosition, c_aFlatLeaf[0]);

    // A cancelled application applies nothing.
    CCullRecordingNode cLate;
    SLeafCollisionContext sLate;
    SLeafCollisionItem sLateItem = cStore.Add(c_aFlatLeaf, EyeVec3(), 1.0f);
    sLateItem.m_pNode = &cLate;
    sLateItem.m_bCulledByOverlap = 1;
    GroupItems(sLate, 0).push_back(sLateItem);
    CLeafCollisionCancel cAlways([] { return true; });
    cAlways.Check();
    int32_t nLate = 0;
    ApplyLeafCollision(sLate, nLate, nFrondFaces, cAlways);
    EXPECT_EQ(nLate, 0);
    EXPECT_EQ(cLate.m_nCullCalls, 0);
}

TEST(LeafCollisionTests, CountsAreTheSameOnOneAndOnEightThreads)
{
    // Twelve groups of crossing leaf pairs and stacked leaves, some near a branch, counted at every
    // quality with one OpenMP thread and with eight.
    struct SResult
    {
        std::vector<int> vFlags;
        int32_t nLeafFaces = 0;
        int32_t nFrondFaces = 0;
        bool operator==(const SResult& r) const
        {
            return vFlags == r.vFlags && nLeafFaces == r.nLeafFaces && nFrondFaces == r.nFrondFaces;
        }
    };
    CCollisionLeafStore cStore;
    SCollisionNodes cNodes;
    auto Run = [&](int nThreads, int32_t nQuality)
    {
        SLeafCollisionContext sContext;
        for (int g = 0; g < 12; ++g)
        {
            const EyeVec3 vAt(static_cast<float>(g % 4) * 1.5f, static_cast<float>(g / 4) * 1.5f, 0.0f);
            std::vector<SLeafCollisionItem>& v = GroupItems(sContext, static_cast<float>(g));
            v.push_back(cStore.Add(Shifted(c_aFlatLeaf, vAt), vAt, 0.3f + 0.05f * static_cast<float>(g)));
            v.push_back(cStore.Add(Shifted(c_aCrossLeaf, vAt), vAt, 0.6f));
            SLeafCollisionItem sFrond = cStore.Add(Shifted(c_aFlatLeaf, vAt + EyeVec3(0.2f, 0.3f, 0.1f)), vAt, 0.4f);
            sFrond.m_bFrond = (g % 3 == 0) ? 1 : 0;
            v.push_back(sFrond);
        }
        sContext.m_vObstacles.push_back(cStore.AddObstacle(Shifted(c_aCrossLeaf, EyeVec3(0.5f, 0, 0)), cNodes[0]));
        const int nBefore = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        RunCulling(sContext, nQuality, nQuality == 3 ? 0.35f : 0.0f);
        SResult sResult;
        CLeafCollisionCancel cNever;
        ApplyLeafCollision(sContext, sResult.nLeafFaces, sResult.nFrondFaces, cNever);
        omp_set_num_threads(nBefore);
        for (int g = 0; g < 12; ++g)
        {
            const std::vector<int> vGroup = CulledFlags(sContext, static_cast<float>(g));
            sResult.vFlags.insert(sResult.vFlags.end(), vGroup.begin(), vGroup.end());
        }
        return sResult;
    };
    for (int32_t nQuality = 1; nQuality <= 3; ++nQuality)
    {
        const SResult sOne = Run(1, nQuality);
        const SResult sEight = Run(8, nQuality);
        EXPECT_GT(sOne.nLeafFaces, 0) << nQuality;
        EXPECT_EQ(sOne.vFlags, sEight.vFlags) << nQuality;
        EXPECT_EQ(sOne.nLeafFaces, sEight.nLeafFaces) << nQuality;
        EXPECT_EQ(sOne.nFrondFaces, sEight.nFrondFaces) << nQuality;
    }
}
