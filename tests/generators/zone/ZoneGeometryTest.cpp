// The outline of a zone (ring and disc) and the triangle list of a zone mesh: weights from how the
// triangles face the node's forces and from their areas, highest first, and the share of the list the
// force influence keeps.

#include "generators/zone/ZoneNode.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeFactory.h"
#include "support/HeadlessApp.h"

namespace
{
// A force pushing along one fixed direction.
class CPushForce : public CForceObject
{
  public:
    explicit CPushForce(const EyeVec3& vDirection) : CForceObject(nullptr), m_vDirection(vDirection)
    {
        FindProperty("Force:Type")->SetInt(0);
        FindProperty("Force:Align strength")->SetReal(1.0);
    }
    void ApplyForce(int32_t, int32_t, float, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                    const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut, int32_t) override
    {
        rvOut += m_vDirection;
    }
    EyeVec3 m_vDirection;
};

// Three triangles of a zone mesh facing +z (area 2), +x (area 0.5) and -z (area 1), in this order.
void FillThreeTriangles(CZoneNode& rZone)
{
    rZone.m_vMeshSkins.assign(1, CSkin());
    CSkin& rSkin = rZone.m_vMeshSkins.front();
    const EyeVec3 aCorners[9] = {{0, 0, 0},  {2, 0, 0},           {0, 2, 0},            // up, area 2
                                 {5, 0, 0},  {5, 1, 0},           {5, 0, 1},            // +x, area 0.5
                                 {0, 0, -1}, {0, 1.4142135f, -1}, {1.4142135f, 0, -1}}; // down, area 1
    rSkin.ResizeVertices(9);
    rSkin.ResizeTriangleIndices(9);
    for (uint32_t i = 0; i < 9; ++i)
    {
        rSkin.m_pVertices[i] = SSkinVertex();
        rSkin.m_pVertices[i].m_vPosition = aCorners[i];
        rSkin.m_pIndices[i] = i;
    }
    rSkin.SetAnchor(EyeVec3(), false);
    rZone.m_matStartFrame.SetIdentity();
}

std::vector<uint32_t> FirstIndices(const CZoneNode& rZone)
{
    std::vector<uint32_t> v;
    for (const SZoneTriangle& t : rZone.m_vTriangles)
        v.push_back(t.m_uiFirstIndex);
    return v;
}
} // namespace

TEST(ZoneTriangles, ForcesAndAreasWeighAndThinTheList)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bForce;
        float m_fInfluence;
        bool m_bAreas;
        std::vector<uint32_t> m_vExpected;
    };
    const SCase aCases[] = {
        {"no force keeps every triangle in mesh order", false, 0.5f, false, {0, 3, 6}},
        {"influence 0 drops the one facing away", true, 0.0f, false, {0, 3}},
        {"influence 1 keeps only the one facing the force", true, 1.0f, false, {0}},
        {"halfway keeps half of the others", true, 0.5f, false, {0}},
        {"areas alone rank by size", false, 0.0f, true, {0, 6, 3}},
        {"areas with the force", true, 0.0f, true, {0, 3}},
    };
    CPushForce cUp(EyeVec3(0, 0, 1));
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        CZoneNode cZone;
        FillThreeTriangles(cZone);
        cZone.m_bAllowForces = true;
        if (c.m_bForce)
            cZone.AddForceBinding(&cUp, true);
        cZone.m_aNodeValues[CZoneNode::eForceInfluence].SetFloat(c.m_fInfluence);
        cZone.m_aNodeValues[CZoneNode::eAreaInfluence].SetBool(c.m_bAreas);
        cZone.BuildTriangleList();
        EXPECT_EQ(FirstIndices(cZone), c.m_vExpected);
        EXPECT_NEAR(cZone.m_fArea, 3.5f, 1e-5f);
        if (c.m_bAreas && !c.m_bForce)
        {
            ASSERT_EQ(cZone.m_vTriangles.size(), 3u);
            EXPECT_NEAR(cZone.m_vTriangles[1].m_fWeight, 0.5f, 1e-5f);
        }
    }
}

TEST(ZoneOutline, RingAndDiscFollowTheRadius)
{
    struct SCase
    {
        float m_fRadius;
        uint32_t m_uiSegments;
    };
    for (const SCase& c : {SCase{0.0001f, 256}, SCase{20.0f, 256}, SCase{25.0f, 282}})
    {
        SCOPED_TRACE(c.m_fRadius);
        CZoneNode cZone;
        cZone.m_fRadius = c.m_fRadius;
        cZone.m_vCentre = EyeVec3(1, 2, 3);
        cZone.m_matStartFrame.SetIdentity();
        cZone.m_matStartFrame.RotateX(90.0f);
        cZone.BuildOutlineSkins();
        const uint32_t N = c.m_uiSegments;
        const CSkin& rRing = cZone.m_cRingSkin;
        const CSkin& rDisc = cZone.m_cDiscSkin;
        ASSERT_EQ(rRing.m_uiNumVertices, N + 2);
        ASSERT_EQ(rRing.m_uiNumIndices, 2 * N + 2);
        ASSERT_EQ(rDisc.m_uiNumVertices, N + 1);
        ASSERT_EQ(rDisc.m_uiNumIndices, 3 * (N - 1));
        // The last pair joins the centre to the first ring vertex, which lies along the frame's X axis.
        EXPECT_EQ(rRing.m_pIndices[2 * N], N + 1);
        EXPECT_EQ(rRing.m_pIndices[2 * N + 1], 0u);
        EXPECT_EQ(rRing.m_pVertices[N + 1].m_vPosition, cZone.m_vCentre);
        const EyeVec3 vFirst = rRing.m_pVertices[0].m_vPosition - cZone.m_vCentre;
        EXPECT_NEAR(vFirst.Dot(cZone.m_matStartFrame.GetRow(0)), c.m_fRadius,
                    1e-4f * std::max(1.0f, c.m_fRadius));
        // Every ring vertex on the circle in the frame's plane; the fan turns about the closing vertex.
        for (uint32_t j = 0; j <= N; ++j)
        {
            const EyeVec3 d = rRing.m_pVertices[j].m_vPosition - cZone.m_vCentre;
            EXPECT_NEAR(d.Length(), c.m_fRadius, 1e-4f * std::max(1.0f, c.m_fRadius));
            EXPECT_NEAR(d.Dot(cZone.m_matStartFrame.GetRow(2)), 0.0f, 1e-4f);
        }
        EXPECT_EQ(rDisc.m_pIndices[0], N);
        EXPECT_EQ(rDisc.m_pIndices[3 * (N - 1) - 1], N - 1);
    }
}

TEST(ZoneSurface, RaysHitTheMeshWithinTwentyTimesTheirLength)
{
    CZoneNode cZone;
    FillThreeTriangles(cZone);
    struct SCase
    {
        const char* m_szName;
        bool m_bMeshMode;
        float m_fAccept;
        bool m_bHit;
    };
    const SCase aCases[] = {{"a near hit", true, 1.0f, true},
                            {"a hit farther than twenty lengths", true, 0.4f, false},
                            {"an outline has no surface", false, 1.0f, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        cZone.m_bMeshMode = c.m_bMeshMode;
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        // Straight down from ten units above the first triangle.
        const bool bHit = cZone.IntersectRay(EyeVec3(0.5f, 0.5f, 10.0f), EyeVec3(0.0f, 0.0f, -1.0f), sVertex,
                                             sExtra, c.m_fAccept, -1, 0.0f);
        EXPECT_EQ(bHit, c.m_bHit);
        if (bHit)
        {
            EXPECT_NEAR(sVertex.m_vPosition.z, 0.0f, 1e-4f);
        }
    }
}

// A zone is never culled itself, and a zone that finds no place leaves the culls below it alone (a
// placed zone shows its whole subtree again: ZoneTest.APlacedZoneClearsTheCullsBelowIt).
TEST(ZoneCulling, AZoneWithoutAPlaceKeepsTheCullsBelowIt)
{
    CZoneNode* pZone = new CZoneNode;
    CNode* pLeaf = CNodeFactory::CreateNode("Leaf Mesh");
    CNode* pDeeper = CNodeFactory::CreateNode("Leaf Mesh");
    ASSERT_NE(pLeaf, nullptr);
    ASSERT_NE(pDeeper, nullptr);
    pLeaf->LinkTo(pZone, true);
    pDeeper->LinkTo(pLeaf, true);
    pZone->SetCulled(true);
    EXPECT_FALSE(pLeaf->IsCulled()) << "culling the zone leaves its children alone";
    pLeaf->SetCulled(true);
    pDeeper->SetCulled(true);
    {
        // Without a parent the zone finds no place.
        CCapturedOutput cQuiet(false);
        pZone->ComputeNode();
    }
    EXPECT_FALSE(pZone->m_bValidPosition);
    EXPECT_TRUE(pLeaf->IsCulled());
    EXPECT_TRUE(pDeeper->IsCulled());
    pZone->DeleteSubtree(false, true);
}
