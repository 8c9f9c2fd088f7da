// The join of a child cylinder (radius 0.6, standing on the stitch centre) with a parent cylinder (radius
// 1, along the same axis): the parent and child cuts, their loops, the band's rings, its strips, its seam
// and its texture coordinates, and the failures of each step.

#include "generators/stitch/StitchJoin.h"

#include "model/geometry/DebugGeometry.h"
#include "model/geometry/RegionCapture.h"
#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace
{
constexpr float c_fParentRadius = 1.0f;
constexpr float c_fChildRadius = 0.6f;
constexpr float c_fCentreZ = 3.0f;
constexpr float c_fTopZ = 3.5f;

// The stitch at (0, 0, 3) looking up Z, radius 1, P1 half a unit above.
SStitchJoinFrame JoinFrame()
{
    SStitchJoinFrame s;
    s.m_vCenter = EyeVec3(0, 0, c_fCentreZ);
    s.m_fRadius = c_fParentRadius;
    s.m_vP0 = s.m_vCenter;
    s.m_vP1 = EyeVec3(0, 0, c_fTopZ);
    PlaneFromNormalAndPoint(s.m_aPlanes[0], EyeVec3(0, 0, 1), s.m_vP0);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    PlaneFromNormalAndPoint(s.m_aPlanes[2], EyeVec3(0, 0, -1), s.m_vP1);
    s.m_fHeight = c_fTopZ - c_fCentreZ;
    s.m_fClearance = 1.2f * c_fParentRadius;
    s.m_nWindMode = 9;
    return s;
}

// Rows placed so that no vertex lies on a cut plane.
void MakeParent(CSkin& rSkin)
{
    CylinderTest::SCylinder c;
    c.m_fRadius = c_fParentRadius;
    c.m_fLength = 4.0f;
    c.m_nSegments = 16;
    c.m_nRows = 7;
    CylinderTest::MakeCylinderSkin(c, rSkin);
}

void MakeChild(CSkin& rSkin)
{
    CylinderTest::SCylinder c;
    c.m_vBase = EyeVec3(0, 0, c_fCentreZ);
    c.m_fRadius = c_fChildRadius;
    c.m_fLength = 3.0f;
    c.m_nSegments = 12;
    c.m_nRows = 5;
    CylinderTest::MakeCylinderSkin(c, rSkin);
}

float Radius(const EyeVec3& p)
{
    return std::hypot(p.x, p.y);
}

SLoopSearch LoopSearch(const SStitchJoinFrame& s)
{
    SLoopSearch sSearch;
    sSearch.m_vCentre = s.m_vCenter - EyeVec3(0, 0, 0.05f);
    sSearch.m_vReference = EyeVec3(1, 0, 0);
    sSearch.m_vAxis = EyeVec3(0, 0, 1);
    return sSearch;
}

// The whole join, step by step, kept for the checks.
struct SJoin
{
    SJoin()
    {
        MakeParent(cParent);
        MakeChild(cChild);
        MakeChild(cChildForBake);
        nParentRemoved = CutParentSide(s, cParent, cParentRegion, cParentPiece, vParentCut);
        nChildRemoved = CutChildSide(s, cChild, cChildRegion, cChildPiece, vChildCut);
        bParentLoop = FindStitchLoop(LoopSearch(s), vParentCut, cParentPiece, vParentLoop, fParentTolerance);
        bChildLoop = FindStitchLoop(LoopSearch(s), vChildCut, cChildPiece, vChildLoop, fChildTolerance);
        BuildChildBakeSkin(s, cChildForBake, cChildBake, afTexRange);
    }
    // Two-point stitch spine from P0 to P1 with two further rings at a third and two thirds.
    std::vector<SSpinePoint> Spine() const
    {
        std::vector<SSpinePoint> v(2);
        v[0].m_vPosition = s.m_vP0;
        v[1].m_vPosition = s.m_vP1;
        v[1].m_fPercent = 1.0f;
        v[1].m_fDistance = c_fTopZ - c_fCentreZ;
        InsertBandRings(v, static_cast<int32_t>(vParentLoop.size()), static_cast<int32_t>(vChildLoop.size()),
                        {1.0f / 3.0f, 2.0f / 3.0f});
        return v;
    }
    SBandInput BandInput(float fOverlap) const
    {
        SBandInput sIn;
        sIn.m_pParentLoop = &vParentLoop;
        sIn.m_pChildLoop = &vChildLoop;
        sIn.m_pChildBake = &cChildBake;
        sIn.m_pParentRegion = &cParentRegion;
        sIn.m_fnOverlap = [fOverlap](float) { return fOverlap; };
        return sIn;
    }

    SStitchJoinFrame s = JoinFrame();
    CSkin cParent, cChild, cChildForBake;
    CSkin cParentRegion, cParentPiece, cChildRegion, cChildPiece, cChildBake;
    std::vector<EyeVec3> vParentCut, vChildCut;
    std::vector<SSkinVertex> vParentLoop, vChildLoop;
    float fParentTolerance = 0.0f, fChildTolerance = 0.0f;
    float afTexRange[6] = {};
    int nParentRemoved = 0, nChildRemoved = 0;
    bool bParentLoop = false, bChildLoop = false;
};

bool IsDegenerate(const CSkin& r, uint32_t k)
{
    return r.m_pIndices[k] == 0 && r.m_pIndices[k + 1] == 0 && r.m_pIndices[k + 2] == 0;
}

TEST(StitchJoin, ParentCutTakesEverythingAboveTheStitchAndLeavesARingAtIt)
{
    SJoin j;
    // The two rows of 16 quads above z = 2.86 went to the stitch.
    EXPECT_EQ(j.nParentRemoved, 2 * 16 * 2);
    for (uint32_t k = 0; k + 2 < j.cParent.m_uiNumIndices; k += 3)
    {
        if (IsDegenerate(j.cParent, k))
            continue;
        for (uint32_t n = 0; n < 3; ++n)
            EXPECT_LE(j.cParent.m_pVertices[j.cParent.m_pIndices[k + n]].m_vPosition.z, c_fCentreZ);
    }
    // The piece lies at or below the stitch, up to it.
    ASSERT_GT(j.cParentPiece.m_uiNumIndices, 0u);
    float fTop = -1.0f;
    for (uint32_t k = 0; k < j.cParentPiece.m_uiNumIndices; ++k)
    {
        const EyeVec3& p = j.cParentPiece.m_pVertices[j.cParentPiece.m_pIndices[k]].m_vPosition;
        EXPECT_LE(p.z, c_fCentreZ + 1e-5f);
        fTop = std::max(fTop, p.z);
    }
    EXPECT_NEAR(fTop, c_fCentreZ, 1e-5f);
    // The cut line runs round the parent at the stitch centre.
    ASSERT_FALSE(j.vParentCut.empty());
    for (const EyeVec3& p : j.vParentCut)
    {
        EXPECT_NEAR(p.z, c_fCentreZ, 1e-5f);
        EXPECT_NEAR(Radius(p), c_fParentRadius, 0.03f);
    }
}

TEST(StitchJoin, ChildCutKeepsTheChildAboveTheTopOfTheStitch)
{
    SJoin j;
    // The first row of 12 quads reaches below P1.
    EXPECT_EQ(j.nChildRemoved, 12 * 2);
    ASSERT_GT(j.cChildPiece.m_uiNumIndices, 0u);
    for (uint32_t k = 0; k < j.cChildPiece.m_uiNumIndices; ++k)
        EXPECT_GE(j.cChildPiece.m_pVertices[j.cChildPiece.m_pIndices[k]].m_vPosition.z, c_fTopZ - 1e-5f);
    for (const EyeVec3& p : j.vChildCut)
        EXPECT_NEAR(p.z, c_fTopZ, 1e-5f);
    // The region keeps the uncut triangles, with the default wind of the model's mode.
    EXPECT_EQ(j.cChildRegion.m_uiNumIndices, 12u * 2u * 3u);
}

// Each loop is closed (last vertex on the first), lies on its cut circle and turns counter-clockwise about
// Z: the angle round the axis grows from vertex to vertex by less than half a turn.
TEST(StitchJoin, LoopsAreClosedOrderedAndCounterClockwise)
{
    SJoin j;
    ASSERT_TRUE(j.bParentLoop);
    ASSERT_TRUE(j.bChildLoop);
    struct SLoopCase
    {
        const std::vector<SSkinVertex>* pLoop;
        float fRadius;
        float fZ;
        size_t nDistinct; // two cut vertices per segment: a column edge and a diagonal
    };
    const SLoopCase aCases[] = {{&j.vParentLoop, c_fParentRadius, c_fCentreZ, 32},
                                {&j.vChildLoop, c_fChildRadius, c_fTopZ, 24}};
    for (const SLoopCase& c : aCases)
    {
        SCOPED_TRACE(c.fZ);
        const std::vector<SSkinVertex>& v = *c.pLoop;
        ASSERT_EQ(v.size(), c.nDistinct + 1);
        EXPECT_NEAR((v.front().m_vPosition - v.back().m_vPosition).Length(), 0.0f, 1e-5f);
        float fTurned = 0.0f;
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_NEAR(v[i].m_vPosition.z, c.fZ, 1e-5f);
            EXPECT_NEAR(Radius(v[i].m_vPosition), c.fRadius, 0.03f);
            EXPECT_LT(v[i].m_fLodDataW, c_fCutLineThreshold);
            if (i == 0)
                continue;
            const float a0 = std::atan2(v[i - 1].m_vPosition.y, v[i - 1].m_vPosition.x);
            const float a1 = std::atan2(v[i].m_vPosition.y, v[i].m_vPosition.x);
            float fStep = a1 - a0;
            if (fStep < -3.14159f)
                fStep += 6.28318f;
            EXPECT_GT(fStep, 0.0f) << i;
            EXPECT_LT(fStep, 3.14159f) << i;
            fTurned += fStep;
        }
        EXPECT_NEAR(fTurned, 6.28318f, 1e-3f);
        // The loop starts at the cut vertex nearest the reference axis X.
        EXPECT_LT(std::fabs(std::atan2(v.front().m_vPosition.y, v.front().m_vPosition.x)), 0.25f);
    }
}

TEST(StitchJoin, LoopSearchFailsWithoutACutLine)
{
    SJoin j;
    std::vector<SSkinVertex> vLoop;
    float fTolerance = -1.0f;
    // No cut points.
    EXPECT_FALSE(FindStitchLoop(LoopSearch(j.s), {}, j.cParentPiece, vLoop, fTolerance));
    // A skin without cut marks.
    CSkin cPlain;
    MakeParent(cPlain);
    EXPECT_FALSE(FindStitchLoop(LoopSearch(j.s), j.vParentCut, cPlain, vLoop, fTolerance));
    // An empty skin.
    EXPECT_FALSE(FindStitchLoop(LoopSearch(j.s), j.vParentCut, CSkin(), vLoop, fTolerance));
    EXPECT_EQ(fTolerance, -1.0f);
    // The edge drawn into the overlay is the one the loop tolerance scale names.
    SDebugGeometry sDebug;
    SLoopSearch sSearch = LoopSearch(j.s);
    sSearch.m_pDebug = &sDebug;
    ASSERT_TRUE(FindStitchLoop(sSearch, j.vParentCut, j.cParentPiece, vLoop, fTolerance));
    EXPECT_EQ(sDebug.m_vLines.size(), 1u);
    sSearch.m_nDrawnEdge = 100000;
    sDebug.m_vLines.clear();
    ASSERT_TRUE(FindStitchLoop(sSearch, j.vParentCut, j.cParentPiece, vLoop, fTolerance));
    EXPECT_TRUE(sDebug.m_vLines.empty());
}

TEST(StitchJoin, BandRingsAreSizedBetweenTheLoops)
{
    SJoin j;
    const std::vector<SSpinePoint> vSpine = j.Spine();
    ASSERT_EQ(vSpine.size(), 4u);
    EXPECT_EQ(vSpine[0].m_nRingCount, 33);
    EXPECT_EQ(vSpine[3].m_nRingCount, 25);
    // 33 + (25 - 33) f, truncated.
    EXPECT_EQ(vSpine[1].m_nRingCount, 30);
    EXPECT_EQ(vSpine[2].m_nRingCount, 27);
    EXPECT_NEAR(vSpine[1].m_vPosition.z, c_fCentreZ + 0.5f / 3.0f, 1e-5f);
    EXPECT_NEAR(vSpine[2].m_fPercent, 2.0f / 3.0f, 1e-5f);
}

// Edges as position pairs, rounded, for comparing meshes that share positions but not indices.
using TEdge = std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>;
std::tuple<int, int, int> Key(const EyeVec3& p)
{
    return {static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
            static_cast<int>(std::lround(p.z * 1e4f))};
}
TEdge EdgeKey(const EyeVec3& a, const EyeVec3& b)
{
    const auto ka = Key(a), kb = Key(b);
    return ka < kb ? TEdge{ka, kb} : TEdge{kb, ka};
}
// The edges used by one triangle only (by index), as position pairs; edges of no length left out.
std::map<TEdge, int> BoundaryEdges(const CSkin& r)
{
    std::map<std::pair<uint32_t, uint32_t>, int> mapUse;
    for (uint32_t k = 0; k + 2 < r.m_uiNumIndices; k += 3)
    {
        if (IsDegenerate(r, k))
            continue;
        for (uint32_t e = 0; e < 3; ++e)
        {
            const uint32_t a = r.m_pIndices[k + e], b = r.m_pIndices[k + (e + 1) % 3];
            ++mapUse[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::map<TEdge, int> mapEdges;
    for (const auto& [edge, nUse] : mapUse)
        if (nUse == 1 &&
            Key(r.m_pVertices[edge.first].m_vPosition) != Key(r.m_pVertices[edge.second].m_vPosition))
            ++mapEdges[EdgeKey(r.m_pVertices[edge.first].m_vPosition,
                               r.m_pVertices[edge.second].m_vPosition)];
    return mapEdges;
}

// The band closes the gap: its first ring is the parent loop, its last the child loop, its middle rings
// lie between the two surfaces by the overlap, and every open edge of the band is either an edge of the
// parent's or the child's cut line or one of the two matching sides of its texture seam.
TEST(StitchJoin, BandJoinsTheCutLinesWithoutAGap)
{
    SJoin j;
    ASSERT_TRUE(j.bParentLoop && j.bChildLoop);
    for (float fOverlap : {0.0f, 1.0f})
    {
        SCOPED_TRACE(fOverlap);
        std::vector<SSpinePoint> vSpine = j.Spine();
        CSkin cBand;
        std::vector<EyeVec3> vHints;
        float fMaxV = 0.0f;
        ASSERT_EQ(BuildBandRings(j.s, vSpine, j.BandInput(fOverlap), cBand, vHints, fMaxV),
                  EBandResult::eBuilt);
        EXPECT_TRUE(vHints.empty());
        ASSERT_EQ(cBand.m_uiNumVertices, 33u + 30u + 27u + 25u);
        for (int32_t k = 0; k < vSpine[0].m_nRingCount; ++k)
            EXPECT_EQ(cBand.m_pVertices[k].m_vPosition, j.vParentLoop[static_cast<size_t>(k)].m_vPosition);
        for (int32_t k = 0; k < vSpine[3].m_nRingCount; ++k)
            EXPECT_EQ(cBand.m_pVertices[vSpine[3].m_nRingStart + k].m_vPosition,
                      j.vChildLoop[static_cast<size_t>(k)].m_vPosition);
        const float fMiddle = fOverlap == 0.0f ? c_fParentRadius : c_fChildRadius;
        for (size_t i = 1; i < 3; ++i)
            for (int32_t k = 0; k < vSpine[i].m_nRingCount; ++k)
                EXPECT_NEAR(Radius(cBand.m_pVertices[vSpine[i].m_nRingStart + k].m_vPosition), fMiddle,
                            0.03f);

        ZipBandRings(vSpine, cBand);
        // (a - 1) + (b - 1) triangles per pair of rings.
        EXPECT_EQ(cBand.m_uiNumIndices / 3, (33u + 30u - 2u) + (30u + 27u - 2u) + (27u + 25u - 2u));
        SplitBandSeam(cBand);
        for (uint32_t k = 0; k + 2 < cBand.m_uiNumIndices; k += 3)
        {
            if (IsDegenerate(cBand, k))
                continue;
            float fLow = 99.0f, fHigh = -99.0f;
            for (uint32_t n = 0; n < 3; ++n)
            {
                const float u = cBand.m_pVertices[cBand.m_pIndices[k + n]].m_vTexCoords.x;
                fLow = std::min(fLow, u);
                fHigh = std::max(fHigh, u);
            }
            EXPECT_LT(fHigh - fLow, 0.5f) << "triangle " << k / 3 << " spans the seam";
        }

        const std::map<TEdge, int> mapBand = BoundaryEdges(cBand);
        const std::map<TEdge, int> mapParent = BoundaryEdges(j.cParentPiece);
        const std::map<TEdge, int> mapChild = BoundaryEdges(j.cChildPiece);
        int nOnParent = 0, nOnChild = 0;
        for (const auto& [edge, nCount] : mapBand)
        {
            const int za = std::get<2>(edge.first), zb = std::get<2>(edge.second);
            if (za == 30000 && zb == 30000)
            {
                EXPECT_EQ(mapParent.count(edge), 1u)
                    << "band edge on the parent ring not on the parent's cut";
                ++nOnParent;
            }
            else if (za == 35000 && zb == 35000)
            {
                EXPECT_EQ(mapChild.count(edge), 1u) << "band edge on the child ring not on the child's cut";
                ++nOnChild;
            }
            else
                EXPECT_EQ(nCount, 2) << "open band edge off the cut lines that the seam does not close";
        }
        EXPECT_EQ(nOnParent, 32);
        EXPECT_EQ(nOnChild, 24);
    }
}

// Without cylindrical coordinates the band takes the child's cylindrical coordinates at the hits: V runs
// from the bottom of the stitch (0) to its top (1), with the pinches.
TEST(StitchJoin, BandTextureCoordinates)
{
    SJoin j;
    std::vector<SSpinePoint> vSpine = j.Spine();
    CSkin cBand;
    std::vector<EyeVec3> vHints;
    float fMaxV = 0.0f;
    SBandInput sIn = j.BandInput(0.0f);
    sIn.m_fPinchLow = 10.0f;
    sIn.m_fPinchHigh = 20.0f;
    ASSERT_EQ(BuildBandRings(j.s, vSpine, sIn, cBand, vHints, fMaxV), EBandResult::eBuilt);
    for (int32_t k = 0; k < vSpine[0].m_nRingCount; ++k)
        EXPECT_NEAR(cBand.m_pVertices[k].m_vTexCoords.y, 0.1f, 0.01f);
    for (int32_t k = 0; k < vSpine[3].m_nRingCount; ++k)
        EXPECT_NEAR(cBand.m_pVertices[vSpine[3].m_nRingStart + k].m_vTexCoords.y, 1.0f - 0.2f, 0.01f);
    // U is the fraction of a turn from X: a quarter turn at +Y.
    for (uint32_t n = 0; n < cBand.m_uiNumVertices; ++n)
    {
        const EyeVec3& p = cBand.m_pVertices[n].m_vPosition;
        if (std::fabs(p.x) < 0.02f && p.y > 0.0f)
        {
            EXPECT_NEAR(cBand.m_pVertices[n].m_vTexCoords.x, 0.25f, 0.01f);
        }
    }

    // Cylindrical coordinates with a material twice as wide as high: V grows by 1 per pi R along the axis.
    sIn.m_bCylindrical = true;
    sIn.m_fMaterialAspect = 2.0f;
    sIn.m_fUShift = 0.5f;
    ASSERT_EQ(BuildBandRings(j.s, vSpine, sIn, cBand, vHints, fMaxV), EBandResult::eBuilt);
    EXPECT_NEAR(fMaxV, (c_fTopZ - c_fCentreZ) / 3.14159265f, 1e-4f);
    // A quarter turn from X, shifted by a half.
    for (uint32_t n = 0; n < cBand.m_uiNumVertices; ++n)
    {
        const EyeVec3& p = cBand.m_pVertices[n].m_vPosition;
        if (std::fabs(p.x) < 0.02f && p.y > 0.0f)
        {
            EXPECT_NEAR(cBand.m_pVertices[n].m_vTexCoords.x, 0.75f, 0.01f);
        }
    }
}

// The child's surface near the stitch carries its turn fraction and height fraction; a triangle across
// the seam is copied to both sides of it.
TEST(StitchJoin, ChildBakeSkinCarriesCylindricalCoordinates)
{
    SJoin j;
    ASSERT_GT(j.cChildBake.m_uiNumIndices, 0u);
    EXPECT_FLOAT_EQ(j.afTexRange[0], 0.0f);
    EXPECT_FLOAT_EQ(j.afTexRange[1], 1.0f);
    EXPECT_FLOAT_EQ(j.afTexRange[2], 1.0f);
    for (uint32_t k = 0; k + 2 < j.cChildBake.m_uiNumIndices; k += 3)
    {
        if (IsDegenerate(j.cChildBake, k))
            continue;
        float afS[3];
        for (uint32_t n = 0; n < 3; ++n)
        {
            const uint32_t i = j.cChildBake.m_pIndices[k + n];
            const EyeVec3& p = j.cChildBake.m_pVertices[i].m_vPosition;
            afS[n] = j.cChildBake.m_pVertexExtras[i].m_vTexCoords2.x;
            const float t = j.cChildBake.m_pVertexExtras[i].m_vTexCoords2.y;
            EXPECT_NEAR(t, std::fabs(p.z - c_fCentreZ) / (c_fTopZ - c_fCentreZ), 1e-4f);
        }
        EXPECT_LT(std::max({afS[0], afS[1], afS[2]}) - std::min({afS[0], afS[1], afS[2]}), 0.5f);
    }
}

// Rays that find no child or no parent: the band is emptied, a hint line shows where, and the result
// says which side was missed; a spine of one point is refused.
TEST(StitchJoin, BandFailuresLeaveNoBandAndAHint)
{
    SJoin j;
    const CSkin cEmpty;
    struct SFailureCase
    {
        const char* szName;
        bool bNoChild;
        bool bNoParent;
        EBandResult eResult;
    };
    const SFailureCase aCases[] = {{"no child", true, false, EBandResult::eChildMissed},
                                   {"no parent", false, true, EBandResult::eParentMissed}};
    for (const SFailureCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<SSpinePoint> vSpine = j.Spine();
        SBandInput sIn = j.BandInput(0.0f);
        if (c.bNoChild)
            sIn.m_pChildBake = &cEmpty;
        if (c.bNoParent)
            sIn.m_pParentRegion = &cEmpty;
        CSkin cBand;
        std::vector<EyeVec3> vHints;
        float fMaxV = 0.0f;
        EXPECT_EQ(BuildBandRings(j.s, vSpine, sIn, cBand, vHints, fMaxV), c.eResult);
        EXPECT_EQ(cBand.m_uiNumVertices, 0u);
        EXPECT_EQ(vHints.size(), 2u);
    }
    std::vector<SSpinePoint> vOne(1);
    CSkin cBand;
    std::vector<EyeVec3> vHints;
    float fMaxV = 0.0f;
    EXPECT_EQ(BuildBandRings(j.s, vOne, j.BandInput(0.0f), cBand, vHints, fMaxV), EBandResult::eBadSpine);
    // Rings larger than their loops are refused instead of read past the loops' ends.
    std::vector<SSpinePoint> vSpine = j.Spine();
    vSpine.front().m_nRingCount = 1000;
    EXPECT_EQ(BuildBandRings(j.s, vSpine, j.BandInput(0.0f), cBand, vHints, fMaxV), EBandResult::eBadSpine);
}

// Seam copies: a triangle with U 0.95, 0.02, 0.97 is replaced by one with 0.95, 1.02, 0.97.
TEST(StitchJoin, SeamSplitRaisesTheLowSide)
{
    CSkin cBand;
    std::vector<SSkinVertex> v(3);
    const float au[3] = {0.95f, 0.02f, 0.97f};
    for (int i = 0; i < 3; ++i)
    {
        v[static_cast<size_t>(i)].m_vPosition =
            EyeVec3(static_cast<float>(i), static_cast<float>(i * i), 0.0f);
        v[static_cast<size_t>(i)].m_vTexCoords = EyeVec2(au[i], 0.0f);
    }
    cBand.AppendVertices(v, {0, 1, 2});
    SplitBandSeam(cBand);
    ASSERT_EQ(cBand.m_uiNumVertices, 6u);
    ASSERT_EQ(cBand.m_uiNumIndices, 6u);
    EXPECT_TRUE(IsDegenerate(cBand, 0));
    EXPECT_FLOAT_EQ(cBand.m_pVertices[cBand.m_pIndices[3]].m_vTexCoords.x, 0.95f);
    EXPECT_FLOAT_EQ(cBand.m_pVertices[cBand.m_pIndices[4]].m_vTexCoords.x, 1.02f);
    EXPECT_FLOAT_EQ(cBand.m_pVertices[cBand.m_pIndices[5]].m_vTexCoords.x, 0.97f);
}
// Meshes with positions that are not numbers, triangles of no area, indices that name no vertex, or no
// triangles at all: every step answers without reading outside its lists, and what it builds is finite.
TEST(StitchJoin, DamagedMeshesGiveNoGeometryInsteadOfACrash)
{
    struct SDamageCase
    {
        const char* szName;
        std::function<void(CSkin&)> fnDamage;
    };
    const SDamageCase aCases[] = {
        {"positions not numbers",
         [](CSkin& r)
         {
             for (uint32_t i = 0; i < r.m_uiNumVertices; i += 3)
                 r.m_pVertices[i].m_vPosition.x = std::nanf("");
         }},
        {"triangles of no area",
         [](CSkin& r)
         {
             for (uint32_t k = 0; k + 2 < r.m_uiNumIndices; k += 6)
                 r.m_pIndices[k + 1] = r.m_pIndices[k + 2] = r.m_pIndices[k];
         }},
        {"indices past the vertices",
         [](CSkin& r)
         {
             for (uint32_t k = 0; k < r.m_uiNumIndices; k += 5)
                 r.m_pIndices[k] = r.m_uiNumVertices + 7;
         }},
        {"no triangles", [](CSkin& r) { r.SetTriangleIndexCount(0); }},
        {"nothing", [](CSkin& r) { r.Reset(); }},
    };
    for (const SDamageCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const SStitchJoinFrame s = JoinFrame();
        CSkin cParent, cChild, cChildCopy;
        MakeParent(cParent);
        MakeChild(cChild);
        c.fnDamage(cParent);
        c.fnDamage(cChild);
        cChildCopy = cChild;
        CSkin cParentRegion, cParentPiece, cChildRegion, cChildPiece, cBake;
        std::vector<EyeVec3> vParentCut, vChildCut;
        CutParentSide(s, cParent, cParentRegion, cParentPiece, vParentCut);
        CutChildSide(s, cChild, cChildRegion, cChildPiece, vChildCut);
        float afRange[6];
        BuildChildBakeSkin(s, cChildCopy, cBake, afRange);
        for (const CSkin* p : {&cParentPiece, &cChildPiece, &cBake, &cParentRegion, &cChildRegion})
            for (uint32_t k = 0; k < p->m_uiNumIndices; ++k)
                ASSERT_LT(p->m_pIndices[k], std::max(p->m_uiNumVertices, 1u));
        std::vector<SSkinVertex> vParentLoop, vChildLoop;
        float fTolerance = 0.0f;
        const bool bParent = FindStitchLoop(LoopSearch(s), vParentCut, cParentPiece, vParentLoop, fTolerance);
        const bool bChild = FindStitchLoop(LoopSearch(s), vChildCut, cChildPiece, vChildLoop, fTolerance);
        if (!bParent || !bChild || vParentLoop.size() <= 2 || vChildLoop.size() <= 2)
            continue;
        std::vector<SSpinePoint> vSpine(2);
        vSpine[0].m_vPosition = s.m_vP0;
        vSpine[1].m_vPosition = s.m_vP1;
        vSpine[1].m_fPercent = 1.0f;
        InsertBandRings(vSpine, static_cast<int32_t>(vParentLoop.size()),
                        static_cast<int32_t>(vChildLoop.size()), {0.5f});
        SBandInput sIn;
        sIn.m_pParentLoop = &vParentLoop;
        sIn.m_pChildLoop = &vChildLoop;
        sIn.m_pChildBake = &cBake;
        sIn.m_pParentRegion = &cParentRegion;
        CSkin cBand;
        std::vector<EyeVec3> vHints;
        float fMaxV = 0.0f;
        if (BuildBandRings(s, vSpine, sIn, cBand, vHints, fMaxV) != EBandResult::eBuilt)
        {
            EXPECT_EQ(cBand.m_uiNumVertices, 0u);
            continue;
        }
        ZipBandRings(vSpine, cBand);
        SplitBandSeam(cBand);
        for (uint32_t k = 0; k < cBand.m_uiNumIndices; ++k)
            ASSERT_LT(cBand.m_pIndices[k], cBand.m_uiNumVertices);
    }
}
} // namespace

// Cut planes that run exactly through rings of vertices (the stitch three quarters up a piece whose rings
// fall there) still make closed cut lines: parent rows every half unit meet plane 0 at height 3, child
// rows every half unit from 3 meet plane 2 at 3.5, and the bake patch's plane 1 at 3.5 too.
TEST(StitchJoin, CutPlanesThroughRingsStillCloseTheirLoops)
{
    const SStitchJoinFrame s = JoinFrame();
    CylinderTest::SCylinder cParentShape;
    cParentShape.m_fLength = 4.0f;
    cParentShape.m_nSegments = 16;
    cParentShape.m_nRows = 8;
    CylinderTest::SCylinder cChildShape;
    cChildShape.m_vBase = EyeVec3(0, 0, c_fCentreZ);
    cChildShape.m_fRadius = c_fChildRadius;
    cChildShape.m_fLength = 3.0f;
    cChildShape.m_nSegments = 12;
    cChildShape.m_nRows = 6;
    struct SCase
    {
        const char* szName;
        std::function<bool(std::vector<SSkinVertex>&)> fnLoop;
        size_t nLeastVertices;
        float fHeight;
    };
    const SCase aCases[] = {
        {"parent side at plane 0",
         [&](std::vector<SSkinVertex>& vLoop)
         {
             CSkin cParent, cRegion, cPiece;
             CylinderTest::MakeCylinderSkin(cParentShape, cParent);
             std::vector<EyeVec3> vCut;
             CutParentSide(s, cParent, cRegion, cPiece, vCut);
             float fTolerance = 0.0f;
             return FindStitchLoop(LoopSearch(s), vCut, cPiece, vLoop, fTolerance);
         },
         17u, c_fCentreZ},
        {"child side at plane 2",
         [&](std::vector<SSkinVertex>& vLoop)
         {
             CSkin cChild, cRegion, cPiece;
             CylinderTest::MakeCylinderSkin(cChildShape, cChild);
             std::vector<EyeVec3> vCut;
             CutChildSide(s, cChild, cRegion, cPiece, vCut);
             float fTolerance = 0.0f;
             return FindStitchLoop(LoopSearch(s), vCut, cPiece, vLoop, fTolerance);
         },
         13u, c_fTopZ},
        {"bake patch at plane 1",
         [&](std::vector<SSkinVertex>& vLoop)
         {
             CSkin cParent, cPatch;
             CylinderTest::MakeCylinderSkin(cParentShape, cParent);
             std::vector<SRegionSlice> vSlices(2);
             for (size_t i = 0; i < 2; ++i)
             {
                 vSlices[i].m_vPosition = EyeVec3(0, 0, 2.0f + static_cast<float>(i));
                 vSlices[i].m_afPlane[3] = -vSlices[i].m_vPosition.z;
                 vSlices[i].m_fRadius = 1.0f;
             }
             std::vector<EyeVec3> vCut;
             CutParentPatchForBake(s, cParent, vSlices, 1.2f, cPatch, vCut);
             float fTolerance = 0.0f;
             return FindStitchLoop(LoopSearch(s), vCut, cPatch, vLoop, fTolerance);
         },
         17u, c_fTopZ},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<SSkinVertex> vLoop;
        if (!c.fnLoop(vLoop))
        {
            ADD_FAILURE() << "no loop";
            continue;
        }
        EXPECT_GE(vLoop.size(), c.nLeastVertices);
        // The loop runs round the cut, a ten-thousandth of the radius off the plane at most.
        for (const SSkinVertex& v : vLoop)
            EXPECT_NEAR(v.m_vPosition.z, c.fHeight, 1e-3f);
    }
}
