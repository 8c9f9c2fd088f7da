// The patch a wrap or a cut takes out of its parent: on an upright cylinder of radius 1 with rows every
// 4/7 of a unit and the stitch at height 3 (P1 at 3.5), the two rows reaching above height 3 leave the
// parent; a cut keeps what lies below height 3 and ends in a closed cut line round the cylinder there, a
// wrap keeps both sides of that line up to height 3.5 and is cut again at each of its segment heights.

#include "generators/stitch/StitchJoin.h"

#include "model/geometry/RegionCapture.h"

#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace
{
SStitchJoinFrame PatchFrame()
{
    SStitchJoinFrame s;
    s.m_vCenter = EyeVec3(0, 0, 3.0f);
    s.m_vP0 = s.m_vCenter;
    s.m_vP1 = EyeVec3(0, 0, 3.5f);
    PlaneFromNormalAndPoint(s.m_aPlanes[0], EyeVec3(0, 0, 1), s.m_vP0);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    PlaneFromNormalAndPoint(s.m_aPlanes[2], EyeVec3(0, 0, -1), s.m_vP1);
    s.m_fHeight = 0.5f;
    s.m_fClearance = 1.2f;
    return s;
}

uint32_t Degenerate(const CSkin& rSkin)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
        n += rSkin.m_pIndices[i] == 0 && rSkin.m_pIndices[i + 1] == 0 && rSkin.m_pIndices[i + 2] == 0 ? 1 : 0;
    return n;
}

// The total length of the patch's open edges lying at one height.
float OpenEdgeLengthAt(const CSkin& rSkin, float fHeight)
{
    std::map<std::pair<uint32_t, uint32_t>, int> mapEdges;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t a = rSkin.m_pIndices[i + k], b = rSkin.m_pIndices[i + (k + 1) % 3];
            ++mapEdges[{std::min(a, b), std::max(a, b)}];
        }
    float fLength = 0.0f;
    for (const auto& [e, n] : mapEdges)
    {
        const EyeVec3& a = rSkin.m_pVertices[e.first].m_vPosition;
        const EyeVec3& b = rSkin.m_pVertices[e.second].m_vPosition;
        if (n == 1 && std::fabs(a.z - fHeight) < 1e-4f && std::fabs(b.z - fHeight) < 1e-4f)
            fLength += (a - b).Length();
    }
    return fLength;
}

bool HasVertexAt(const CSkin& rSkin, float fHeight)
{
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        if (std::fabs(rSkin.m_pVertices[i].m_vPosition.z - fHeight) < 1e-4f)
            return true;
    return false;
}

TEST(StitchPatch, WrapAndCutTakeTheRowsAboveTheStitch)
{
    // The perimeter of the 16-sided cross-section.
    const float fRound = 16.0f * 2.0f * std::sin(3.14159265f / 16.0f);
    const float fRowBelow = 4.0f * 5.0f / 7.0f;
    struct SCase
    {
        const char* szName;
        bool bWrap;
        std::vector<float> vFractions;
        float fTop;
        std::vector<float> vCutHeights;
        float fClosedLineAt;
    };
    const SCase aCases[] = {
        {"cut", false, {}, 3.0f, {3.0f}, 3.0f},
        {"wrap", true, {}, 3.5f, {3.0f, 3.5f}, 3.5f},
        {"wrap in three segments",
         true,
         {1.0f / 3.0f, 2.0f / 3.0f},
         3.5f,
         {3.0f, 3.0f + 0.5f / 3.0f, 3.0f + 1.0f / 3.0f, 3.5f},
         3.5f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CylinderTest::SCylinder sCylinder;
        sCylinder.m_fLength = 4.0f;
        sCylinder.m_nSegments = 16;
        sCylinder.m_nRows = 7;
        CSkin cParent;
        CylinderTest::MakeCylinderSkin(sCylinder, cParent);
        const uint32_t nTriangles = cParent.GetTriangleCount();
        CSkin cPatch;
        EXPECT_EQ(CutParentPatch(PatchFrame(), cParent, c.bWrap, c.vFractions, cPatch), 64);
        EXPECT_EQ(Degenerate(cParent), 64u);
        EXPECT_EQ(cParent.GetTriangleCount(), nTriangles);
        ASSERT_GT(cPatch.m_uiNumIndices, 0u);
        float fLow = FLT_MAX, fHigh = -FLT_MAX;
        for (uint32_t i = 0; i < cPatch.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = cPatch.m_pVertices[i];
            fLow = std::min(fLow, v.m_vPosition.z);
            fHigh = std::max(fHigh, v.m_vPosition.z);
            // On the cylinder's faces: between the apothem of the cross-section and its corners.
            const float r = std::hypot(v.m_vPosition.x, v.m_vPosition.y);
            EXPECT_GE(r, std::cos(3.14159265f / 16.0f) - 1e-4f);
            EXPECT_LE(r, 1.0f + 1e-4f);
            EXPECT_EQ(v.m_fLodDataW, 1.0f);
            EXPECT_EQ(v.m_vLodPosition, v.m_vPosition);
        }
        EXPECT_NEAR(fLow, fRowBelow, 1e-4f);
        EXPECT_NEAR(fHigh, c.fTop, 1e-4f);
        for (float fHeight : c.vCutHeights)
            EXPECT_TRUE(HasVertexAt(cPatch, fHeight)) << fHeight;
        // The patch ends in one closed line round the cylinder.
        EXPECT_NEAR(OpenEdgeLengthAt(cPatch, c.fClosedLineAt), fRound, 1e-3f);
    }
}

// The snap loop: with P1 below the next row (height 3.2), the row reaching above height 3 closes a loop of
// its 16 upper vertices at height 20/7 + 4/7 (the seam's two copies count as one); the parent is not cut.
TEST(StitchPatch, SnapLoopRunsRoundTheRowAboveTheStitch)
{
    CylinderTest::SCylinder sCylinder;
    sCylinder.m_fLength = 4.0f;
    sCylinder.m_nSegments = 16;
    sCylinder.m_nRows = 7;
    CSkin cParent;
    CylinderTest::MakeCylinderSkin(sCylinder, cParent);
    SStitchJoinFrame s = PatchFrame();
    s.m_vP1 = EyeVec3(0, 0, 3.2f);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    struct SCase
    {
        const char* szName;
        float fClearance;
        size_t nLoop;
    };
    for (const SCase& c : {SCase{"round the row", 1.2f, 16u}, SCase{"clearance inside the parent", 0.5f, 0u}})
    {
        SCOPED_TRACE(c.szName);
        s.m_fClearance = c.fClearance;
        std::vector<SSkinVertex> vLoop;
        FindSnapLoop(s, cParent, vLoop);
        ASSERT_EQ(vLoop.size(), c.nLoop);
        for (const SSkinVertex& v : vLoop)
        {
            EXPECT_NEAR(v.m_vPosition.z, 4.0f * 6.0f / 7.0f, 1e-4f);
            EXPECT_NEAR(std::hypot(v.m_vPosition.x, v.m_vPosition.y), 1.0f, 1e-4f);
        }
        // Neighbours on the loop are neighbours round the cylinder.
        for (size_t i = 0; i < vLoop.size(); ++i)
            EXPECT_NEAR((vLoop[i].m_vPosition - vLoop[(i + 1) % vLoop.size()].m_vPosition).Length(),
                        2.0f * std::sin(3.14159265f / 16.0f), 1e-3f);
        EXPECT_EQ(Degenerate(cParent), 0u);
    }
}

// The bake patch: region slices along the axis from height 1 to 2 (the tube of radius 1) and the stitch's
// top at height 3. The patch runs from the row below the slices up to height 3, where it ends in a closed
// cut line round the cylinder; the rows above height 3 leave the parent without being kept.
TEST(StitchPatch, BakePatchRunsFromTheRegionUpToTheStitch)
{
    CylinderTest::SCylinder sCylinder;
    sCylinder.m_fLength = 4.0f;
    sCylinder.m_nSegments = 16;
    sCylinder.m_nRows = 7;
    CSkin cParent;
    CylinderTest::MakeCylinderSkin(sCylinder, cParent);
    SStitchJoinFrame s = PatchFrame();
    s.m_vP0 = EyeVec3(0, 0, 2.5f);
    s.m_vP1 = s.m_vCenter;
    PlaneFromNormalAndPoint(s.m_aPlanes[0], EyeVec3(0, 0, 1), s.m_vP0);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    std::vector<SRegionSlice> vSlices(3);
    for (size_t i = 0; i < vSlices.size(); ++i)
    {
        SRegionSlice& r = vSlices[i];
        r.m_vPosition = EyeVec3(0, 0, 1.0f + 0.5f * static_cast<float>(i));
        r.m_vDirection = EyeVec3(0, 0, 1);
        r.m_afPlane[3] = -r.m_vPosition.z;
        r.m_fRadius = 1.0f;
    }
    RecomputeSliceLengths(vSlices);
    CSkin cPatch;
    std::vector<EyeVec3> vCut;
    const int nRemoved = CutParentPatchForBake(s, cParent, vSlices, 1.2f, cPatch, vCut);
    // Rows from 4/7 to 20/7 are near the slices or cross height 3; the row above 3 is only removed.
    EXPECT_EQ(nRemoved, static_cast<int>(Degenerate(cParent)));
    EXPECT_GT(nRemoved, 0);
    ASSERT_GT(cPatch.m_uiNumIndices, 0u);
    float fLow = FLT_MAX, fHigh = -FLT_MAX;
    for (uint32_t i = 0; i < cPatch.m_uiNumVertices; ++i)
    {
        fLow = std::min(fLow, cPatch.m_pVertices[i].m_vPosition.z);
        fHigh = std::max(fHigh, cPatch.m_pVertices[i].m_vPosition.z);
        EXPECT_EQ(cPatch.m_pVertexExtras[i].m_vTexCoords2, cPatch.m_pVertices[i].m_vTexCoords);
    }
    EXPECT_LE(fLow, 1.0f);
    EXPECT_NEAR(fHigh, 3.0f, 1e-4f);
    ASSERT_FALSE(vCut.empty());
    for (const EyeVec3& p : vCut)
        EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    const float fRound = 16.0f * 2.0f * std::sin(3.14159265f / 16.0f);
    EXPECT_NEAR(OpenEdgeLengthAt(cPatch, 3.0f), fRound, 1e-3f);
    // The cut line closes into the loop the child is stitched to.
    SLoopSearch sSearch;
    sSearch.m_vCentre = EyeVec3(0, 0, 2.95f);
    sSearch.m_vReference = EyeVec3(1, 0, 0);
    sSearch.m_vAxis = EyeVec3(0, 0, 1);
    std::vector<SSkinVertex> vLoop;
    float fTolerance = 0.0f;
    ASSERT_TRUE(FindStitchLoop(sSearch, vCut, cPatch, vLoop, fTolerance));
    EXPECT_GE(vLoop.size(), 17u);
    for (const SSkinVertex& v : vLoop)
        EXPECT_NEAR(v.m_vPosition.z, 3.0f, 1e-4f);
}

// A parent wholly below the stitch loses nothing and gives no patch.
TEST(StitchPatch, NothingAboveTheStitchNothingTaken)
{
    CylinderTest::SCylinder sCylinder;
    sCylinder.m_fLength = 2.5f;
    CSkin cParent;
    CylinderTest::MakeCylinderSkin(sCylinder, cParent);
    for (bool bWrap : {false, true})
    {
        CSkin cPatch;
        EXPECT_EQ(CutParentPatch(PatchFrame(), cParent, bWrap, {}, cPatch), 0);
        EXPECT_EQ(cPatch.m_uiNumIndices, 0u);
        EXPECT_EQ(Degenerate(cParent), 0u);
    }
}
} // namespace
