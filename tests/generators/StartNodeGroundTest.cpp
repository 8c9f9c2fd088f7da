// The root's ground disk: its segment count (clamped for huge radii), the two skins it rebuilds on every
// compute, their upload into the root generator's overlay batches, the placement projection, the
// ground-plane ray queries and the three dials.

#include "StartNodeTestSupport.h"

#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/GpuBatch.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/SplineProperty.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/GeneratorTestKinds.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace StartNodeTest;

namespace
{
void ExpectNearVec(const EyeVec3& v, const EyeVec3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}

// A root graph whose shape values are set before its compute.
struct SGroundFixture : SRootGraph
{
    void Shape(double dRadius, double dSink, double dRoll)
    {
        SetReal(CStartNode::eShapeRadius, dRadius);
        SetReal(CStartNode::eShapeSink, dSink);
        SetReal(CStartNode::eShapeRoll, dRoll);
        m_pRoot->ComputeNode();
    }
    // A stick generator linked below the root whose placement range is [fFirst, fLast].
    CGenerator* AddChildGenerator(float fFirst, float fLast)
    {
        CTestStickNode* pTemplate = new CTestStickNode;
        m_pModel->AddNodeTemplate(pTemplate);
        CGenerator* pChild = new CGenerator(m_pModel, pTemplate);
        m_pModel->AddGenerator(pChild);
        m_pModel->CreateLink(m_pGenerator, pChild);
        EXPECT_NE(pChild->m_pFirstProperty, nullptr);
        EXPECT_NE(pChild->m_pLastProperty, nullptr);
        if (pChild->m_pFirstProperty != nullptr && pChild->m_pLastProperty != nullptr)
        {
            pChild->m_pFirstProperty->m_fValue = fFirst;
            pChild->m_pLastProperty->m_fValue = fLast;
        }
        return pChild;
    }
};
} // namespace

TEST(StartNodeGround, SegmentCountFollowsTheRadiusBetweenItsFloorAndCap)
{
    struct SCase
    {
        float m_fRadius;
        int32_t m_nSegments;
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const SCase aCases[] = {
        {10.0f, 1024},
        {0.0f, 1024},
        {-5.0f, 1024},
        {99.2f, 1024},
        {99.3f, 1025},
        {200.0f, 2032},
        {1000.0f, 10032},
        {1635.0f, 16382},
        {1635.25f, 16384},
        {1700.0f, CStartNode::c_nMaxGroundSegments},
        {1e9f, CStartNode::c_nMaxGroundSegments},
        {3e38f, CStartNode::c_nMaxGroundSegments},
        {fNaN, 1024},
        {std::numeric_limits<float>::infinity(), CStartNode::c_nMaxGroundSegments},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(CStartNode::GroundSegmentCount(c.m_fRadius), c.m_nSegments) << c.m_fRadius;
}

TEST(StartNodeGround, ComputeBuildsTheOutlineAndTheFilledDisk)
{
    SGroundFixture g;
    g.Shape(10.0, 0.0, 0.0);
    CStartNode& r = *g.m_pRoot;
    EXPECT_FLOAT_EQ(r.m_fRadius, 10.0f);
    const uint32_t n = 1024;
    ASSERT_EQ(r.m_cRingSkin.m_uiNumVertices, n + 2);
    ASSERT_EQ(r.m_cRingSkin.m_uiNumIndices, 2 * n + 2);
    ASSERT_EQ(r.m_cDiskSkin.m_uiNumVertices, n + 1);
    ASSERT_EQ(r.m_cDiskSkin.m_uiNumIndices, 3 * (n - 1));

    ExpectNearVec(r.m_cRingSkin.m_pVertices[0].m_vPosition, EyeVec3(10, 0, 0));
    ExpectNearVec(r.m_cRingSkin.m_pVertices[256].m_vPosition, EyeVec3(0, 10, 0));
    ExpectNearVec(r.m_cRingSkin.m_pVertices[n].m_vPosition, EyeVec3(10, 0, 0));
    ExpectNearVec(r.m_cRingSkin.m_pVertices[n + 1].m_vPosition, EyeVec3(0, 0, 0));
    ExpectNearVec(r.m_cDiskSkin.m_pVertices[512].m_vPosition, EyeVec3(-10, 0, 0));

    // Outline: line pairs around the ring, then the radius from the centre to the start.
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[0], 0u);
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[1], 1u);
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[2 * n - 2], n - 1);
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[2 * n - 1], n);
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[2 * n], n + 1);
    EXPECT_EQ(r.m_cRingSkin.m_pIndices[2 * n + 1], 0u);
    // Disk: a fan from the last ring vertex.
    const uint32_t* pDisk = r.m_cDiskSkin.m_pIndices;
    EXPECT_EQ(pDisk[0], n);
    EXPECT_EQ(pDisk[1], 0u);
    EXPECT_EQ(pDisk[2], 1u);
    EXPECT_EQ(pDisk[3 * (n - 1) - 3], n);
    EXPECT_EQ(pDisk[3 * (n - 1) - 1], n - 1);

    const SSkinVertex& v = r.m_cDiskSkin.m_pVertices[100];
    ExpectNearVec(v.m_vNormal, EyeVec3(0, 0, 1));
    ExpectNearVec(v.m_vBinormal, EyeVec3(0, 1, 0));
    ExpectNearVec(v.m_vTangent, EyeVec3(1, 0, 0));
    EXPECT_EQ(v.m_fAmbientOcclusion, 1.0f);
    EXPECT_EQ(v.m_fLodDataW, 1.0f);
    for (float fWord : v.m_sBranchWind.m_afWords)
        EXPECT_EQ(fWord, 0.0f);
}

TEST(StartNodeGround, SinkRollAndSizeMoveTheDisk)
{
    SGroundFixture g;
    g.m_pRoot->SetSizeScalar(2.0f);
    g.Shape(10.0, 3.0, 1.0);
    CStartNode& r = *g.m_pRoot;
    EXPECT_FLOAT_EQ(r.m_fRadius, 20.0f);
    const uint32_t n = static_cast<uint32_t>(CStartNode::GroundSegmentCount(20.0f));
    EXPECT_EQ(r.m_cRingSkin.m_uiNumVertices, n + 2);
    // Roll 1 starts the ring half a turn round; the sink lowers everything, the centre too.
    ExpectNearVec(r.m_cRingSkin.m_pVertices[0].m_vPosition, EyeVec3(-20, 0, -3));
    ExpectNearVec(r.m_cRingSkin.m_pVertices[n + 1].m_vPosition, EyeVec3(0, 0, -3));
}

TEST(StartNodeGround, AHugeRadiusKeepsTheDiskToTheCap)
{
    SGroundFixture g;
    g.Shape(1e30, 0.0, 0.0);
    const uint32_t n = CStartNode::c_nMaxGroundSegments;
    EXPECT_EQ(g.m_pRoot->m_cRingSkin.m_uiNumVertices, n + 2);
    EXPECT_EQ(g.m_pRoot->m_cDiskSkin.m_uiNumIndices, 3 * (n - 1));
}

TEST(StartNodeGround, DiskColourFollowsVertexColoursOrTheWindMode)
{
    CScopedAppState cApp;
    SGroundFixture g;
    g.SetReal(CStartNode::eVertexColorRed, 1.0);
    g.SetReal(CStartNode::eVertexColorGreen, 0.5);
    g.SetReal(CStartNode::eVertexColorBlue, 0.0);
    struct SCase
    {
        bool m_bVertexColors;
        int m_nWindMode;
        uint32_t m_uColor;
        EyeVec3 m_vColor;
    };
    const SCase aCases[] = {{true, 9, 0xFF0080FFu, EyeVec3(1.0f, 0.5f, 0.0f)},
                            {true, 8, 0xFF0080FFu, EyeVec3(1.0f, 0.5f, 0.0f)},
                            {false, 8, 0xFFFF0000u, EyeVec3(0.0f, 0.0f, 1.0f)},
                            {false, 3, 0xFF000000u, EyeVec3(0.0f, 0.0f, 0.0f)}};
    for (const SCase& c : aCases)
    {
        g.m_pModel->m_bComputeVertexColors = c.m_bVertexColors;
        g.m_pModel->m_sWindState.SetMode(c.m_nWindMode);
        g.m_pRoot->ComputeNode();
        EXPECT_EQ(g.m_pRoot->m_cDiskSkin.m_pVertices[7].m_uiColor, c.m_uColor)
            << c.m_bVertexColors << " " << c.m_nWindMode;
        EXPECT_EQ(g.m_pRoot->m_cRingSkin.m_pVertices[1025].m_uiColor, c.m_uColor);
        // The colour a child asks of its parent through the node interface is the same choice.
        CNode* pAsNode = g.m_pRoot;
        for (float fPlace : {0.0f, 0.7f})
            ExpectNearVec(pAsNode->GetReferencePoint(fPlace, -1, false), c.m_vColor);
    }
}

TEST(StartNodeGround, AttachmentsLieOnTheDiskInTheRootsOwnCoordinates)
{
    SGroundFixture g;
    g.Shape(10.0, 2.0, 1.0);
    struct SCase
    {
        float a, t;
        EyeVec3 m_vPosition;
    };
    // Roll 1 turns the angle by half a turn.
    const SCase aCases[] = {{0.0f, 0.0f, EyeVec3(0, 0, -2)},
                            {0.0f, 0.37f, EyeVec3(0, 0, -2)},
                            {1.0f, 0.0f, EyeVec3(-10, 0, -2)},
                            {0.5f, 0.25f, EyeVec3(0, -5, -2)},
                            {0.5f, 0.5f, EyeVec3(5, 0, -2)}};
    for (const SCase& c : aCases)
    {
        EyeVec3 v;
        EyeMatrix3 m0, m1;
        float fPath = 7.0f, fRadius = 7.0f;
        ASSERT_TRUE(
            g.m_pRoot->AttachChild(c.a, c.t, -1, v, m0, m1, fPath, fRadius, nullptr, 0, nullptr, true));
        ExpectNearVec(v, c.m_vPosition);
        EXPECT_EQ(fPath, 0.0f);
        EXPECT_EQ(fRadius, -1.0f);
        EXPECT_EQ(m0, m1);
    }
}

TEST(StartNodeGround, PointsOnTheDiskProjectToPlacementsWhilePlacing)
{
    SGroundFixture g;
    g.Shape(10.0, 2.0, 0.0);
    g.m_pModel->m_uiDrawFlags = 0x200u;
    struct SCase
    {
        EyeVec3 m_vPoint;
        bool m_bResult;
        float m_fRadial;
        float m_fAngle;
    };
    const SCase aCases[] = {
        {EyeVec3(5, 0, -2), true, 0.5f, 0.0f},
        {EyeVec3(0, 5, -2), true, 0.5f, 0.25f},
        {EyeVec3(-2.5f, 0, -2), true, 0.25f, 0.5f},
        {EyeVec3(0, -8, -2), true, 0.8f, -0.25f},
        // Exactly on the rim is outside: the test is strict.
        {EyeVec3(10, 0, -2), false, -1.0f, 0.0f},
        {EyeVec3(11, 0, -2), false, -1.0f, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        float fRadial = 9.0f, fAngle = 9.0f;
        int32_t nExtra = 9;
        EXPECT_EQ(g.m_pRoot->FindSpinePositionNear(c.m_vPoint, fRadial, fAngle, nExtra, EyeVec3(), EyeVec3(),
                                                   EyeVec3()),
                  c.m_bResult);
        EXPECT_NEAR(fRadial, c.m_fRadial, 1e-5f);
        EXPECT_NEAR(fAngle, c.m_fAngle, 1e-5f);
        EXPECT_EQ(nExtra, 0);
    }
    // Roll turns the angle back: a point at +Y is a quarter turn less round from a start at -X.
    g.SetReal(CStartNode::eShapeRoll, 1.0);
    float fRadial = 0.0f, fAngle = 0.0f;
    int32_t nExtra = 0;
    ASSERT_TRUE(g.m_pRoot->FindSpinePositionNear(EyeVec3(0, 5, -2), fRadial, fAngle, nExtra, EyeVec3(),
                                                 EyeVec3(), EyeVec3()));
    EXPECT_NEAR(fAngle, -0.25f, 1e-5f);

    // Without the placement drawing nothing projects.
    g.m_pModel->m_uiDrawFlags = 0u;
    EXPECT_FALSE(g.m_pRoot->FindSpinePositionNear(EyeVec3(5, 0, -2), fRadial, fAngle, nExtra, EyeVec3(),
                                                  EyeVec3(), EyeVec3()));
    EXPECT_EQ(fRadial, -1.0f);
}

TEST(StartNodeGround, RaysMeetTheGroundPlaneBelowTheSink)
{
    SGroundFixture g;
    g.Shape(10.0, 2.0, 0.0);
    CNode& r = *g.m_pRoot;
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    auto Ray = [&](const EyeVec3& vOrigin, const EyeVec3& vDirection)
    { return r.IntersectRay(vOrigin, vDirection, sVertex, sExtra, 1e9f, -1, 0.0f); };
    auto Skin = [&](const EyeVec3& vOrigin, const EyeVec3& vDirection)
    { return r.IntersectSkin(vOrigin, vDirection, sVertex, sExtra, 0u, 1.0f, nullptr); };
    ASSERT_TRUE(Ray(EyeVec3(1, 1, 8), EyeVec3(0, 0, -1)));
    ExpectNearVec(sVertex.m_vPosition, EyeVec3(1, 1, -2));
    // Away from the plane: only the query that tries both ways hits, behind the origin.
    EXPECT_FALSE(Ray(EyeVec3(1, 1, 8), EyeVec3(0, 0, 1)));
    ASSERT_TRUE(Skin(EyeVec3(1, 1, 8), EyeVec3(0, 0, 1)));
    ExpectNearVec(sVertex.m_vPosition, EyeVec3(1, 1, -2));
    // Below the plane looking down: the reversed ray comes first.
    ASSERT_TRUE(Skin(EyeVec3(0, 0, -5), EyeVec3(0, 0, -1)));
    ExpectNearVec(sVertex.m_vPosition, EyeVec3(0, 0, -2));
    // Parallel rays miss in both.
    EXPECT_FALSE(Ray(EyeVec3(0, 0, 5), EyeVec3(1, 0, 0)));
    EXPECT_FALSE(Skin(EyeVec3(0, 0, 5), EyeVec3(1, 0, 0)));
}

TEST(StartNodeGround, TheFullSurfaceQueriesAnswerTheGroundsOwnFrame)
{
    // What a child welding to the ground asks: the hit with the plane's frame, not a vertex facing the ray.
    SGroundFixture g;
    g.Shape(10.0, 2.0, 0.0);
    CNode& r = *g.m_pRoot;
    struct SCase
    {
        bool bBothWays;
        EyeVec3 vOrigin;
        EyeVec3 vDirection;
        bool bHit;
    };
    const SCase aCases[] = {
        {false, EyeVec3(1, 1, 8), EyeVec3(0.6f, 0, -0.8f), true},
        {false, EyeVec3(1, 1, 8), EyeVec3(0, 0, 1), false},
        {true, EyeVec3(1, 1, 8), EyeVec3(0.6f, 0, 0.8f), true},
        {true, EyeVec3(0, 0, 5), EyeVec3(1, 0, 0), false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.vDirection.z);
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        const bool bHit = c.bBothWays
                              ? r.IntersectSkin(c.vOrigin, c.vDirection, sVertex, sExtra, 7u, 1.0f, nullptr)
                              : r.IntersectRay(c.vOrigin, c.vDirection, sVertex, sExtra, 1e9f, -1, 0.0f);
        ASSERT_EQ(bHit, c.bHit);
        if (!bHit)
            continue;
        EXPECT_NEAR(sVertex.m_vPosition.z, -2.0f, 1e-5f);
        EXPECT_NEAR(sVertex.m_vPosition.x, c.bBothWays ? 1.0f - 7.5f : 1.0f + 7.5f, 1e-4f);
        ExpectNearVec(sVertex.m_vNormal, EyeVec3(0, 0, 1));
        ExpectNearVec(sVertex.m_vBinormal, EyeVec3(0, 1, 0));
        ExpectNearVec(sVertex.m_vTangent, EyeVec3(1, 0, 0));
    }
}

class StartNodeGroundUpload : public CGLTest
{
};

TEST_F(StartNodeGroundUpload, PutsTheOutlineAndDiskIntoTheOverlayBatches)
{
    SGroundFixture g;
    g.Shape(10.0, 0.0, 0.0);
    CGenerator& rGenerator = *g.m_pGenerator;
    rGenerator.ResizeGeometryBatches(1);
    rGenerator.m_vGeometryBatches[0].resize(1);
    g.m_pRoot->m_bNeedsCompute = false;
    g.m_pRoot->m_bNeedsGeometry = false;
    g.m_pRoot->UploadGeometry(0, 0, 0, 1, true);
    ASSERT_NE(g.m_pRoot->m_cRingSkin.m_pBatch, nullptr);
    ASSERT_NE(g.m_pRoot->m_cDiskSkin.m_pBatch, nullptr);
    EXPECT_EQ(g.m_pRoot->m_cRingSkin.m_pBatch->m_nKind, eGeometryOverlayLines);
    EXPECT_TRUE(g.m_pRoot->m_cRingSkin.m_pBatch->m_bDrawAsLines);
    EXPECT_EQ(g.m_pRoot->m_cDiskSkin.m_pBatch->m_nKind, eGeometryDarkOverlay);
    EXPECT_TRUE(g.m_pRoot->m_bGeometryUploaded);

    // A disk of radius 0 is computed but never uploaded.
    SGroundFixture h;
    h.Shape(0.0, 0.0, 0.0);
    h.m_pGenerator->ResizeGeometryBatches(1);
    h.m_pGenerator->m_vGeometryBatches[0].resize(1);
    h.m_pRoot->m_bNeedsCompute = false;
    h.m_pRoot->m_bNeedsGeometry = false;
    h.m_pRoot->UploadGeometry(0, 0, 0, 1, true);
    EXPECT_EQ(h.m_pRoot->m_cRingSkin.m_pBatch, nullptr);
    EXPECT_FALSE(h.m_pRoot->m_bGeometryUploaded);
}

TEST(StartNodeGround, ThreeDialsEditRadiusRollAndSink)
{
    SGroundFixture g;
    g.Shape(10.0, 2.0, 0.5);
    std::vector<void*> vSlots(2, nullptr);
    CNode* pAsNode = g.m_pRoot;
    pAsNode->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 5u);
    EXPECT_EQ(g.m_pRoot->m_nFirstManipulator, 2);
    // The viewport owns the records; a first drag scale the root leaves alone keeps its value.
    std::vector<SManipulator> vRecords(vSlots.size());
    for (SManipulator& r : vRecords)
        r.m_afDragScale[0] = 7.0f;
    for (size_t i = 0; i < vSlots.size(); ++i)
        vSlots[i] = &vRecords[i];
    pAsNode->PlaceManipulators(vSlots);

    struct SDialCase
    {
        const char* m_szName;
        int32_t m_nRecord;
        uint8_t m_uDragFlag;
        uint8_t m_uDialFlag;
        float m_afDrag[2];
        float m_fInner, m_fOuter;
        float m_fStart, m_fEnd;
    };
    const SDialCase aDials[] = {
        {"Radius", CStartNode::eShapeRadius, 0, 1, {7.0f, 1.0f}, 1.6f, 1.9f, -0.3141593f, 0.3141593f},
        {"Roll", CStartNode::eShapeRoll, 1, 0, {7.0f, -500.0f}, 1.0f, 1.5f, -1.0995574f, 1.0995574f},
        {"Sink", CStartNode::eShapeSink, 0, 1, {-5.0f, 1.0f}, 0.5f, 0.8f, 1.0995574f, 1.5707964f},
    };
    for (int i = 0; i < 3; ++i)
    {
        const SDialCase& d = aDials[i];
        const SManipulator& m = vRecords[static_cast<size_t>(2 + i)];
        EXPECT_EQ(m.m_strName, d.m_szName);
        EXPECT_EQ(m.m_pOwner, g.m_pRoot);
        EXPECT_EQ(m.m_nKind, 4);
        EXPECT_EQ(m.m_pProperty, nullptr);
        EXPECT_EQ(m.m_nValueIndex, d.m_nRecord) << d.m_szName;
        EXPECT_EQ(m.m_uActive, d.m_uDragFlag) << d.m_szName;
        EXPECT_EQ(m.m_uDialMode, d.m_uDialFlag) << d.m_szName;
        EXPECT_EQ(m.m_uSecondFlag, 0);
        EXPECT_FLOAT_EQ(m.m_fSize, 1.0f);
        EXPECT_FLOAT_EQ(m.m_afDragScale[0], d.m_afDrag[0]) << d.m_szName;
        EXPECT_FLOAT_EQ(m.m_afDragScale[1], d.m_afDrag[1]) << d.m_szName;
        EXPECT_FLOAT_EQ(m.m_fInnerRadius, d.m_fInner);
        EXPECT_FLOAT_EQ(m.m_fOuterRadius, d.m_fOuter);
        EXPECT_FLOAT_EQ(m.m_fStartAngle, d.m_fStart);
        EXPECT_FLOAT_EQ(m.m_fEndAngle, d.m_fEnd);
        EXPECT_FLOAT_EQ(m.m_fHandleWidth, 0.015f);
        EXPECT_EQ(m.m_nSegments, 24);
        ExpectNearVec(m.m_vPosition, EyeVec3(0, 0, -2));
    }
    // Roll 0.5 turns the dials' frame a quarter turn about Z; the sink dial has no further turn, the
    // other two are turned a quarter about Y on top.
    ExpectNearVec(vRecords[4].m_matFrame.GetRow(0), EyeVec3(0, 1, 0));
    ExpectNearVec(vRecords[4].m_matFrame.GetRow(2), EyeVec3(0, 0, 1));
    ExpectNearVec(vRecords[2].m_matFrame.GetRow(1), EyeVec3(-1, 0, 0));
    EXPECT_NEAR(std::fabs(vRecords[2].m_matFrame.GetRow(2).z), 0.0f, 1e-5f);
    // Slots ahead of the root's first index are not touched.
    EXPECT_EQ(vRecords[0].m_pOwner, nullptr);

    // A list too short for the dials, or a slot without a record, stops the filling with the records
    // already filled kept.
    for (size_t nCut : {4u, 3u})
    {
        std::vector<SManipulator> vShort(5);
        std::vector<void*> vShortSlots(5, nullptr);
        for (size_t i = 0; i < nCut; ++i)
            vShortSlots[i] = &vShort[i];
        if (nCut == 4)
            vShortSlots.resize(4);
        pAsNode->PlaceManipulators(vShortSlots);
        EXPECT_EQ(vShort[2].m_strName, "Radius");
        EXPECT_EQ(vShort[3].m_strName, nCut == 4 ? "Roll" : "");
        EXPECT_EQ(vShort[4].m_strName, "");
    }
}

TEST(StartNodeGround, EditOverlayTakesTheRangeOfTheSelectedShownChildGenerators)
{
    SGroundFixture g;
    g.Shape(10.0, 0.0, 0.0);
    CGenerator* pOuter = g.AddChildGenerator(0.2f, 0.7f);
    CGenerator* pInner = g.AddChildGenerator(0.1f, 0.5f);
    float fStart = -1.0f;
    float fEnd = -1.0f;
    EXPECT_FALSE(g.m_pRoot->GetSelectedChildRange(fStart, fEnd));

    pOuter->SetSelected(true);
    ASSERT_TRUE(g.m_pRoot->GetSelectedChildRange(fStart, fEnd));
    EXPECT_FLOAT_EQ(fStart, 0.2f);
    EXPECT_FLOAT_EQ(fEnd, 0.7f);

    // Two selected children: the range covering both.
    pInner->SetSelected(true);
    ASSERT_TRUE(g.m_pRoot->GetSelectedChildRange(fStart, fEnd));
    EXPECT_FLOAT_EQ(fStart, 0.1f);
    EXPECT_FLOAT_EQ(fEnd, 0.7f);

    // A hidden child shows no range.
    pOuter->SetHidden(true);
    ASSERT_TRUE(g.m_pRoot->GetSelectedChildRange(fStart, fEnd));
    EXPECT_FLOAT_EQ(fStart, 0.1f);
    EXPECT_FLOAT_EQ(fEnd, 0.5f);
    pInner->SetSelected(false);
    EXPECT_FALSE(g.m_pRoot->GetSelectedChildRange(fStart, fEnd));
}

namespace
{
constexpr int kRangeSize = 200;

// Draws into an offscreen framebuffer of kRangeSize pixels with identity matrices: the ground plane is
// the view's plane and the root's centre is the middle pixel.
class StartNodeRangeDraw : public TGLFramebufferTest<kRangeSize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<kRangeSize>::SetUp();
        glUseProgram(0);
        Clear();
    }
    static void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};
} // namespace

TEST_F(StartNodeRangeDraw, TheSelectedChildsRangeLightsARingOfTheDisk)
{
    SGroundFixture g;
    // A disk of radius 0.5: the range 0.2 .. 0.7 covers the radii 0.1 to about 0.38 (the last band
    // reaches a step past the end).
    g.Shape(0.5, 0.0, 0.0);
    CGenerator* pChild = g.AddChildGenerator(0.2f, 0.7f);
    const std::array<int, 3> aBlack{0, 0, 0};
    const std::array<int, 3> aGreen{157, 192, 114};

    // Nothing while no child generator is selected.
    g.m_pRoot->DrawSelectedChildRange(1);
    EXPECT_EQ(FramebufferPixel(125, 100), aBlack);

    pChild->SetSelected(true);
    g.m_pRoot->DrawSelectedChildRange(1);
    for (const auto& [x, y] : {std::pair{125, 100}, std::pair{100, 125}, std::pair{70, 100}})
    {
        const std::array<int, 3> a = FramebufferPixel(x, y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[static_cast<size_t>(i)], aGreen[static_cast<size_t>(i)], 2) << x << " " << y;
    }
    // Inside the start of the range and outside its end the disk stays clear.
    EXPECT_EQ(FramebufferPixel(100, 100), aBlack);
    EXPECT_EQ(FramebufferPixel(105, 100), aBlack);
    EXPECT_EQ(FramebufferPixel(145, 100), aBlack);

    // The model's overlay pass reaches the root.
    Clear();
    CNode* pFormerRoot = g.m_pModel->m_pRootNode;
    g.m_pModel->m_pRootNode = g.m_pRoot;
    SViewState sView;
    sView.m_nObjectPass = 1;
    g.m_pModel->Draw(&sView, false);
    const std::array<int, 3> a = FramebufferPixel(125, 100);
    EXPECT_NEAR(a[1], aGreen[1], 2);
    EXPECT_EQ(FramebufferPixel(145, 100), aBlack);
    g.m_pModel->m_pRootNode = pFormerRoot;
}

// The edit tools reach the disk's range highlight through the node interface: the rings light up
// unless the range is empty or the draw is off, and the last flag suppresses them.
TEST_F(StartNodeRangeDraw, EditToolsDrawTheRangeThroughTheNodeInterface)
{
    SGroundFixture g;
    g.Shape(0.5, 0.0, 0.0);
    CNode* pNode = g.m_pRoot;
    const std::array<int, 3> aBlack{0, 0, 0};
    struct SCase
    {
        bool m_bDraw;
        float m_fEnd;
        bool m_bSuppress;
        bool m_bLit;
    };
    for (const SCase& c : {SCase{true, 0.7f, false, true}, SCase{false, 0.7f, false, false},
                           SCase{true, 0.7f, true, false}, SCase{true, 0.2f, false, false}})
    {
        Clear();
        pNode->DrawEditOverlay(0, c.m_bDraw, 0.2f, c.m_fEnd, 0.5f, 1.0f, 1.0f, nullptr, 0, c.m_bSuppress);
        EXPECT_EQ(FramebufferPixel(125, 100) != aBlack, c.m_bLit)
            << c.m_bDraw << " " << c.m_fEnd << " " << c.m_bSuppress;
    }
}

TEST(StartNodeGround, RootRecordRoundTripsAndRebuildsTheSameDisk)
{
    SGroundFixture g;
    g.Shape(25.0, 1.5, 0.25);
    g.m_pRoot->m_mapTreeInfo = {{"Author", "Ada"}, {"Species", "Quercus"}};
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    g.m_pRoot->Save(&xml);

    SGroundFixture h;
    h.SetReal(CStartNode::eShapeRadius, 25.0);
    h.SetReal(CStartNode::eShapeSink, 1.5);
    h.SetReal(CStartNode::eShapeRoll, 0.25);
    h.m_pRoot->Load(&xml);
    EXPECT_FLOAT_EQ(h.m_pRoot->m_fRadius, 25.0f);
    EXPECT_EQ(h.m_pRoot->m_mapTreeInfo, g.m_pRoot->m_mapTreeInfo);
    h.m_pRoot->ComputeNode();
    ASSERT_EQ(h.m_pRoot->m_cRingSkin.m_uiNumVertices, g.m_pRoot->m_cRingSkin.m_uiNumVertices);
    for (uint32_t k : {0u, 17u, 300u})
        ExpectNearVec(h.m_pRoot->m_cRingSkin.m_pVertices[k].m_vPosition,
                      g.m_pRoot->m_cRingSkin.m_pVertices[k].m_vPosition);
}
